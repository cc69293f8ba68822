// The system telling the engine's hidden window that its theme or colours changed, under Wine
// with a screen: loaded visual styles load again and every open stack is drawn anew. Skipped
// without a screen.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/platform/theme.h"
#include "engine/platform/windows/display.h"
#include "graphics/region.h"
#include "tests/engine/objects/control_fixture.h"
#include "tests/engine/platform/theme_stand_in.h"

namespace {

class WindowsThemeReloadTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        QVWindowsDisplay* display = QVWindowsDisplay::Get();
        if (display == nullptr || display->GetHiddenWindow() == nullptr) {
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
            GTEST_SKIP() << "no screen: Wine makes no windows without one";
        }
        // Set only once a screen is known to exist, so TearDown can tell from it whether there is
        // anything to undo.
        hidden_ = display->GetHiddenWindow();
        theme_stand_in::sStandIn = &stand_in_;
        QVWindowsThemeUseLibrary(&theme_stand_in::kStandInLibrary);
        ASSERT_EQ(stack->OpenInMode({0, 0, 0, 0}, 1, nullptr, 0, 0), 1u);
        Pump();
    }
    void TearDown() override {
        if (hidden_ != nullptr) {
            stack->Close();
            QVWindowsThemeUseLibrary(nullptr);
            theme_stand_in::sStandIn = nullptr;
        }
        ControlTest::TearDown();
    }

    static void Pump() {
        MSG message;
        for (int turn = 0; turn < 20; ++turn) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(5);
        }
    }

    HWND StackWindow() const {
        auto* window = static_cast<QVWindow*>(stack->GetWindowRecord());
        return window != nullptr ? static_cast<HWND>(window->native) : nullptr;
    }
    // Whether the whole card waits to be drawn again.
    bool WholeStackDirty() const {
        // No region means nothing waits. Otherwise its bounding box must start at 0, 0 and have
        // the card's size; the stack's position on the screen plays no part.
        QVGRegionRef region = stack->GetUpdateRegion();
        if (region == nullptr) return false;
        QVGIntegerRectangle bounds = QVGRegionGetBounds(region);
        QVRectangle card = stack->GetRect();
        return bounds.x == 0 && bounds.y == 0 && bounds.width == card.width &&
               bounds.height == card.height;
    }
    void ForgetDirt() {
        if (QVGRegionRef region = stack->GetUpdateRegion()) (void)QVGRegionSetEmpty(region);
    }

    theme_stand_in::StandIn stand_in_;
    HWND hidden_ = nullptr;
};

// Only the hidden window acts on the message, and only when styles were loaded. With styles
// switched off, two classes are still opened, but the theme ends inactive with no handle open and
// the stack is redrawn all the same.
TEST_F(WindowsThemeReloadTest, TheHiddenWindowReloadsLoadedStylesAndRedrawsEveryStack) {
    ASSERT_NE(StackWindow(), nullptr);
    struct Case {
        const char* name;
        UINT message;
        bool loaded;
        bool to_hidden_window;
        bool styles_on_after;
        // What the message leads to.
        size_t classes_opened;
        bool active_after;
        bool redrawn;
    };
    const Case cases[] = {
        {"theme changed", WM_THEMECHANGED, true, true, true, 2, true, true},
        {"colours changed", WM_SYSCOLORCHANGE, true, true, true, 2, true, true},
        {"styles switched off", WM_THEMECHANGED, true, true, false, 2, false, true},
        {"to a stack's own window", WM_THEMECHANGED, true, false, true, 0, true, false},
        {"without loaded styles", WM_SYSCOLORCHANGE, false, true, true, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stand_in_ = theme_stand_in::StandIn();
        if (c.loaded) {
            ASSERT_TRUE(QVThemeLoad());
        }
        // Loading opened classes too; forgetting them leaves only those the message opens.
        stand_in_.opened.clear();
        // Changed only after the load, which has to succeed first.
        stand_in_.styles_on = c.styles_on_after;
        ForgetDirt();
        // A message sent to a window of the same thread is handled before the call returns. The
        // checks follow without pumping, as painting could use up the update region.
        SendMessageW(c.to_hidden_window ? hidden_ : StackWindow(), c.message, 0, 0);
        EXPECT_EQ(stand_in_.opened.size(), c.classes_opened);
        EXPECT_EQ(QVThemeIsActive(), c.active_after);
        // Nothing stays open of styles that did not load again.
        if (!c.active_after) {
            EXPECT_EQ(stand_in_.open_handles, 0);
        }
        EXPECT_EQ(WholeStackDirty(), c.redrawn);
        QVThemeUnload();
        Pump();
    }
}

}  // namespace

#endif  // _WIN32
