// The theme engine open makes on Windows, under Wine with a screen: the system's visual styles
// load as the engine opens, the look and feel becomes the one the theme emulates, and a menu
// panel's card is drawn with the styles' own menu parts. Skipped without a screen.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/images/context.h"
#include "engine/objects/globals.h"
#include "engine/platform/theme.h"
#include "engine/platform/windows/display.h"
#include "graphics/context.h"
#include "tests/engine/objects/control_fixture.h"
#include "tests/support/native_theme_aside.h"

namespace {

// Whether the system's styles library opens the class, asked of it directly.
bool SystemOpensClass(const wchar_t* name) {
    HMODULE library = LoadLibraryA("UxTheme.dll");
    if (library == nullptr) return false;
    auto open = reinterpret_cast<void*(WINAPI*)(HWND, LPCWSTR)>(
        reinterpret_cast<void*>(GetProcAddress(library, "OpenThemeData")));
    auto close = reinterpret_cast<HRESULT(WINAPI*)(void*)>(
        reinterpret_cast<void*>(GetProcAddress(library, "CloseThemeData")));
    void* theme = open != nullptr ? open(nullptr, name) : nullptr;
    if (theme != nullptr && close != nullptr) close(theme);
    FreeLibrary(library);
    return theme != nullptr;
}

class WindowsEngineThemeTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        QVWindowsDisplay* display = QVWindowsDisplay::Get();
        if (display == nullptr || display->GetHiddenWindow() == nullptr) {
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
            GTEST_SKIP() << "no screen: Wine makes no windows without one";
        }
    }

    // The panel drawn whole into white pixels.
    std::vector<uint32_t> Render(QVStack* panel) {
        QVRectangle r = panel->GetRect();
        std::vector<uint32_t> pixels(size_t(r.width) * r.height, 0xFFFFFFFF);
        QVGContextRef graphics = nullptr;
        EXPECT_TRUE(QVGContextCreateWithPixels(r.width, r.height, r.width * 4u, pixels.data(), true,
                                               graphics));
        if (graphics == nullptr) return pixels;
        {
            QVContext context(graphics);
            panel->Render(&context, {0, 0, r.width, r.height});
        }
        QVGContextRelease(graphics);
        return pixels;
    }
};

TEST_F(WindowsEngineThemeTest, EngineOpenLoadsTheStylesThatDrawMenuPanels) {
    // Wine's own theme is on in a new prefix; the fixture set the styles engine open loaded
    // aside, and they load again as they did.
    ASSERT_TRUE(SystemOpensClass(L"Button"));
    EXPECT_TRUE(LastEngineOpenTheme().loaded);
    EXPECT_EQ(LastEngineOpenTheme().look, 5u);
    ASSERT_TRUE(QVThemeLoad());
    EXPECT_TRUE(QVThemeIsActive());
    ASSERT_EQ(QVThemeDrawsMenus(), SystemOpensClass(L"Menu"));
    if (!QVThemeDrawsMenus()) GTEST_SKIP() << "the styles have no menu class";

    QVStack* panel = NewMainStack("Panel");
    panel->SetupAsMenu(nullptr, 120, 80);
    ASSERT_EQ(panel->OpenInMode({100, 0, 80, 20}, 7, nullptr, 0, 0), 1u);
    const std::vector<uint32_t> themed = Render(panel);
    QVThemeUnload();
    const std::vector<uint32_t> plain = Render(panel);
    panel->Close();
    ASSERT_EQ(themed.size(), plain.size());
    // The styles' menu parts cover the panel opaquely, and their frame is not the engine's.
    uint32_t width = panel->GetRect().width;
    size_t middle = size_t(themed.size() / width / 2) * width;
    EXPECT_EQ(themed[middle] >> 24, 0xFFu);
    EXPECT_EQ(themed[middle + width / 2] >> 24, 0xFFu);
    bool edge_differs = false;
    for (uint32_t x = 0; x < 3; ++x)
        edge_differs = edge_differs || themed[middle + x] != plain[middle + x];
    EXPECT_TRUE(edge_differs) << std::hex << themed[middle] << " " << plain[middle];
}

}  // namespace

#endif  // _WIN32
