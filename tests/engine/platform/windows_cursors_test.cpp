// The Windows display's cursors and mouse state under Wine: the standard cursors from system
// cursors or images, made cursors with their hot spot and without colour on a shallow screen,
// slowed button polls and their abort, and taking held clicks. Cases that need windows are
// skipped without a screen; the display tests run them with one.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/platform/platform_clients.h"
#include "engine/platform/windows/display.h"
#include "tests/engine/platform/fake_window_input.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

// What the windows ask of the engine, as each test answers it.
FakeWindowInput sInput;

// The image the stand-in of the controls makes a cursor of: its id, pixels and hot spot.
uint32_t sImageId = 0;
std::vector<uint32_t> sImagePixels;
QVDisplay* sDisplay = nullptr;

QVCursor* MakeImageCursor(uint32_t id) {
    if (id != sImageId || sDisplay == nullptr) return nullptr;
    QVGRaster raster = {kQVGRasterFormatPremultiplied, 32, 32, 32 * 4, sImagePixels.data()};
    return sDisplay->MakeCursor(&raster, 5, 7);
}

uint32_t sStackCursorResets = 0;

class WindowsCursorTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        saved_client_ = gQVPlatformClients.display;
        gQVPlatformClients.display = &images_;
        sDisplay = &display_;
        sImageId = 0;
        // A white square with a clear border, so the mask has both kinds of pixels.
        sImagePixels.assign(32 * 32, 0);
        for (uint32_t y = 4; y < 28; ++y)
            for (uint32_t x = 4; x < 28; ++x)
                sImagePixels[y * 32 + x] = 0xFFFFFFFF;
        ASSERT_TRUE(display_.Open());
        if (display_.GetHiddenWindow() == nullptr) {
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
            GTEST_SKIP() << "no screen: Wine makes no windows without one";
        }
    }
    void TearDown() override {
        gQVPlatformClients.display = saved_client_;
        sDisplay = nullptr;
        SystemTest::TearDown();
    }

    // The hot spot and whether the cursor has colour, false when it has no icon record.
    static bool Describe(uintptr_t handle, POINT& r_hot, bool& r_color) {
        ICONINFO info = {};
        if (!GetIconInfo(reinterpret_cast<HICON>(handle), &info)) return false;
        r_hot = {LONG(info.xHotspot), LONG(info.yHotspot)};
        r_color = info.hbmColor != nullptr;
        if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
        if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
        return true;
    }

    QVWindowsDisplay display_;
    // Cursors of the test's image; the stacks' cursor resets are counted.
    class CursorImages final : public QVDisplayClient {
    public:
        QVCursor* MakeImageCursor(uint32_t id) override { return ::MakeImageCursor(id); }
        void ResetStackCursors() override { sStackCursorResets += 1; }
    } images_;
    QVDisplayClient* saved_client_ = nullptr;
};

TEST_F(WindowsCursorTest, HelpCursorIsTheSystemOneOrTheImage) {
    sStackCursorResets = 0;
    display_.ResetCursors();
    QVCursor* help = display_.GetStandardCursor(kQVCursorHelp);
    EXPECT_EQ(help->kind, uint32_t(kQVCursorKindSystem));
    EXPECT_EQ(help->value, 32651u);
    EXPECT_EQ(display_.GetStandardCursor(kQVCursorNone)->kind, uint32_t(kQVCursorKindHidden));
    EXPECT_EQ(sStackCursorResets, 1u);

    sImageId = kQVCursorHelp;
    display_.ResetCursors();
    ASSERT_EQ(help->kind, uint32_t(kQVCursorKindMade));
    POINT hot;
    bool color = false;
    ASSERT_TRUE(Describe(help->value, hot, color));
    EXPECT_EQ(hot.x, 5);
    EXPECT_EQ(hot.y, 7);
    EXPECT_TRUE(color);
    // Without the image again the made cursor goes and the system one is back.
    sImageId = 0;
    display_.ResetCursors();
    EXPECT_EQ(help->kind, uint32_t(kQVCursorKindSystem));
}

TEST_F(WindowsCursorTest, MadeCursorsKeepTheirHotSpotAndLoseColourOnAShallowScreen) {
    QVGRaster raster = {kQVGRasterFormatPremultiplied, 32, 32, 32 * 4, sImagePixels.data()};
    for (int32_t bits : {32, 16}) {
        display_.SetScreenBitsForCursors(bits);
        display_.ResetCursors();
        EXPECT_EQ(gQVCursorSettings.color_allowed, bits >= 24);
        QVCursor* made = display_.MakeCursor(&raster, 9, 3);
        ASSERT_NE(made, nullptr);
        EXPECT_FALSE(display_.IsStandardCursor(made));
        POINT hot;
        bool color = false;
        ASSERT_TRUE(Describe(made->value, hot, color)) << bits;
        EXPECT_EQ(hot.x, 9);
        EXPECT_EQ(hot.y, 3);
        EXPECT_EQ(color, bits >= 24) << bits;
        display_.FreeCursor(made);
    }
    EXPECT_EQ(display_.MakeCursor(nullptr, 0, 0), nullptr);
    // A hot spot outside the bitmap is kept inside it.
    display_.SetScreenBitsForCursors(32);
    display_.ResetCursors();
    QVCursor* outside = display_.MakeCursor(&raster, 40, -2);
    ASSERT_NE(outside, nullptr);
    POINT hot;
    bool color = false;
    ASSERT_TRUE(Describe(outside->value, hot, color));
    EXPECT_EQ(hot.x, 31);
    EXPECT_EQ(hot.y, 0);
    display_.FreeCursor(outside);
}

// ---- Polling the buttons and taking clicks ----------------------------------------------------

uint32_t sTurns = 0;
bool sQuitOnTurn = false;

void CountTurn(void*) {
    sTurns += 1;
    if (sQuitOnTurn) gQVQuitting = 1;
}

class WindowsMouseTest : public WindowsCursorTest {
protected:
    void SetUp() override {
        WindowsCursorTest::SetUp();
        if (IsSkipped()) return;
        saved_input_ = gQVPlatformClients.window_input;
        sInput = FakeWindowInput{};
        gQVPlatformClients.window_input = &sInput;
        window_ = CreateWindowExW(0, L"QVWinClassW", L"mouse", WS_OVERLAPPEDWINDOW, 40, 40, 200,
                                  200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        sWindow = window_;
        // The window is a stack's, so its mouse messages are held while nothing dispatches.
        sInput.find_stack = [](void* window) {
            return window == sWindow ? reinterpret_cast<QVObject*>(&sWindow) : nullptr;
        };
        sTurns = 0;
        sQuitOnTurn = false;
        action_ = display_.AddRunloopAction(CountTurn, nullptr);
    }
    void TearDown() override {
        if (action_ != nullptr) display_.RemoveRunloopAction(action_);
        if (window_ != nullptr) {
            DestroyWindow(window_);
            gQVPlatformClients.window_input = saved_input_;
        }
        gQVQuitting = 0;
        WindowsCursorTest::TearDown();
    }

    // The held button messages; moves may be held beside them.
    uint32_t HeldButtons() const {
        uint32_t count = 0;
        for (QVSavedInput* entry = display_.GetSavedInput(); entry != nullptr; entry = entry->next)
            if (entry->message >= WM_LBUTTONDOWN && entry->message <= WM_MBUTTONDBLCLK) count += 1;
        return count;
    }

    static inline HWND sWindow = nullptr;
    HWND window_ = nullptr;
    QVWindowInputClient* saved_input_ = nullptr;
    QVRunloopAction* action_ = nullptr;
};

TEST_F(WindowsMouseTest, ClosePollsWaitAndAnAbortEndsTheWait) {
    bool aborted = true;
    (void)display_.GetMouseButtonState(1, aborted);
    EXPECT_FALSE(aborted);
    // The second poll follows at once: it waits, and the wait's turns run the actions.
    uint32_t turns = sTurns;
    (void)display_.GetMouseButtonState(1, aborted);
    EXPECT_FALSE(aborted);
    EXPECT_GT(sTurns, turns);

    sQuitOnTurn = true;
    EXPECT_FALSE(display_.GetMouseButtonState(0, aborted));
    EXPECT_TRUE(aborted);
}

TEST_F(WindowsMouseTest, HeldClicksAreTakenWhenTheirReleaseArrives) {
    PostMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 12));
    bool aborted = true;
    EXPECT_FALSE(display_.GetMouseClick(1, aborted));
    EXPECT_FALSE(aborted);
    EXPECT_EQ(HeldButtons(), 1u);
    EXPECT_NE(QVWindowsButtonsDown() & 1, 0);

    PostMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(11, 13));
    // The right button ignores the left click, which stays held.
    EXPECT_FALSE(display_.GetMouseClick(3, aborted));
    EXPECT_EQ(HeldButtons(), 2u);
    EXPECT_TRUE(display_.GetMouseClick(1, aborted));
    EXPECT_EQ(HeldButtons(), 0u);
    EXPECT_EQ(QVWindowsButtonsDown() & 1, 0);
    QVPoint point;
    display_.GetClickStackAndLocation(point);
    EXPECT_EQ(point.x, 11);
    EXPECT_EQ(point.y, 13);
}

// The live keys give way to a simulated event's modifiers while a script simulates input.
TEST_F(WindowsMouseTest, SimulatedInputAnswersItsModifiers) {
    uint16_t live = display_.QueryModifiers();
    {
        QVSimulatedInputScope scope(&display_, uint16_t(live ^ 2));
        EXPECT_EQ(display_.QueryModifiers(), uint16_t(live ^ 2));
    }
    EXPECT_EQ(display_.QueryModifiers(), live);
}

}  // namespace

#endif  // _WIN32
