// The native theme: the parts a menu's background is drawn with (both builds); on Windows the
// visual styles loaded from stand-ins and from the system's library, reloaded, and drawing menu
// parts into graphics contexts.
#include "engine/platform/theme.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/context.h"
#include "tests/graphics/graphics_fixture.h"

#ifdef _WIN32
#include "tests/engine/platform/theme_stand_in.h"
#endif

namespace {

std::string Show(const QVRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

TEST(ThemeTest, MenuBackgroundParts) {
    struct Case {
        const char* name;
        QVRectangle rect;
        bool gutter;
        std::vector<std::string> parts;  // "part state rect"
    };
    const Case cases[] = {
        {"plain", {10, 20, 100, 50}, false, {"10 1 10,20,100,50", "9 0 13,23,94,44"}},
        {"with a gutter",
         {0, 0, 120, 40},
         true,
         {"10 1 0,0,120,40", "9 0 3,3,114,34", "13 0 3,3,28,34"}},
        // Too small for the borders: the inner parts are empty, never wrapped around.
        {"narrower than the borders",
         {5, 5, 4, 2},
         true,
         {"10 1 5,5,4,2", "9 0 8,8,0,0", "13 0 8,8,28,0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVThemePart parts[3];
        const QVRectangle clip = {1, 2, 3, 4};
        uint32_t count = QVThemeMenuBackgroundParts(clip, c.rect, c.gutter, parts);
        ASSERT_EQ(count, c.parts.size());
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(std::to_string(parts[i].part) + " " + std::to_string(parts[i].state) + " " +
                          Show(parts[i].rect),
                      c.parts[i]);
            EXPECT_EQ(Show(parts[i].clip), Show(clip));
        }
    }
}

// Every group frame kind is the button class's group box, in its disabled state or not; other
// kinds have no part.
TEST(ThemeTest, GroupFramesAreTheGroupBoxPart) {
    struct Case {
        uint32_t kind;
        bool disabled;
        bool drawn;
        int32_t state;
    } cases[] = {
        {56, false, true, 1}, {57, true, true, 4},   {58, false, true, 1},
        {59, false, true, 1}, {55, false, false, 0}, {60, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        QVThemePart part = {};
        bool made = QVThemeWidgetPart(c.kind, c.disabled, {0, 0, 50, 50}, {1, 2, 30, 20},
                                      {5, 0, 10, 8}, part);
        ASSERT_EQ(made, c.drawn);
        if (!made) continue;
        EXPECT_EQ(part.part, 4);
        EXPECT_EQ(part.state, c.state);
        EXPECT_EQ(Show(part.rect), "1,2,30,20");
        EXPECT_EQ(Show(part.clip), "0,0,50,50");
        EXPECT_EQ(Show(part.excluded), "5,0,10,8");
    }
}

// A menu bar is one part of the menu class, active or not; no platform draws a window's
// background.
TEST(ThemeTest, MenubarIsOnePartActiveOrNot) {
    for (bool active : {true, false}) {
        QVThemePart part = QVThemeMenubarPart({1, 2, 3, 4}, {0, 0, 60, 20}, active);
        EXPECT_EQ(part.part, 7);
        EXPECT_EQ(part.state, active ? 1 : 2);
        EXPECT_EQ(Show(part.rect), "0,0,60,20");
        EXPECT_EQ(Show(part.clip), "1,2,3,4");
        EXPECT_EQ(Show(part.excluded), "0,0,0,0");
    }
    EXPECT_FALSE(QVThemeDrawWindowBackground(nullptr, {0, 0, 10, 10}, {0, 0, 10, 10}));
}

#ifndef _WIN32

TEST(ThemeTest, TheNeutralPlatformHasNone) {
    EXPECT_FALSE(QVThemeDrawMenubarBackground(nullptr, {0, 0, 10, 10}, {0, 0, 10, 10}, true));
    EXPECT_FALSE(QVThemeIsSupported(56));
    EXPECT_FALSE(QVThemeDrawWidget(nullptr, 56, false, {0, 0, 10, 10}, {0, 0, 10, 10}, {}));
    EXPECT_FALSE(QVThemeLoad());
    EXPECT_FALSE(QVThemeIsActive());
    EXPECT_FALSE(QVThemeDrawsMenus());
    EXPECT_FALSE(QVThemeReload());
    EXPECT_FALSE(QVThemeDrawMenuBackground(nullptr, {0, 0, 10, 10}, {0, 0, 10, 10}, false));
}

#else

using namespace theme_stand_in;

class WindowsThemeTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        sStandIn = &stand_in_;
        QVWindowsThemeUseLibrary(&kStandInLibrary);
    }
    void TearDown() override {
        QVWindowsThemeUseLibrary(nullptr);
        sStandIn = nullptr;
        if (context_ != nullptr) QVGContextRelease(context_);
        GraphicsTest::TearDown();
    }

    // A context over white pixels of the size.
    QVGContextRef Surface(uint32_t width, uint32_t height) {
        pixels_.assign(size_t(width) * height, 0xFFFFFFFF);
        width_ = width;
        EXPECT_TRUE(
            QVGContextCreateWithPixels(width, height, width * 4, pixels_.data(), true, context_));
        return context_;
    }
    // 0xRRGGBB of a pixel, alpha left out.
    uint32_t At(uint32_t x, uint32_t y) const { return pixels_[size_t(y) * width_ + x] & 0xFFFFFF; }

    StandIn stand_in_;
    QVGContextRef context_ = nullptr;
    std::vector<uint32_t> pixels_;
    uint32_t width_ = 0;
};

TEST_F(WindowsThemeTest, LoadsWhenTheButtonClassOpens) {
    struct Case {
        const char* name;
        bool styles_on;
        bool menus;
        bool active;
        bool draws_menus;
    };
    const Case cases[] = {
        {"styles on", true, true, true, true},
        {"styles on without a menu class", true, false, true, false},
        {"styles off", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stand_in_ = StandIn();
        stand_in_.styles_on = c.styles_on;
        stand_in_.menus = c.menus;
        EXPECT_EQ(QVThemeLoad(), c.active);
        EXPECT_EQ(QVThemeIsActive(), c.active);
        EXPECT_EQ(QVThemeDrawsMenus(), c.draws_menus);
        // The menu class first (the system is 6.0 or later), then the one that decides.
        ASSERT_EQ(stand_in_.opened.size(), 2u);
        EXPECT_EQ(stand_in_.opened[0], L"Menu");
        EXPECT_EQ(stand_in_.opened[1], L"Button");
        // Loading again does nothing while loaded.
        EXPECT_EQ(QVThemeLoad(), c.active);
        EXPECT_EQ(stand_in_.opened.size(), c.active ? 2u : 4u);
        // A failed load keeps no class open; unloading closes every one.
        if (!c.active) {
            EXPECT_EQ(stand_in_.open_handles, 0);
        }
        QVThemeUnload();
        EXPECT_EQ(stand_in_.open_handles, 0);
        EXPECT_FALSE(QVThemeIsActive());
        EXPECT_FALSE(QVThemeDrawsMenus());
    }
}

TEST_F(WindowsThemeTest, ReloadOpensTheClassesAgainOnlyWhenLoaded) {
    EXPECT_FALSE(QVThemeReload());
    EXPECT_TRUE(stand_in_.opened.empty());
    ASSERT_TRUE(QVThemeLoad());
    EXPECT_TRUE(QVThemeReload());
    EXPECT_EQ(stand_in_.opened.size(), 4u);
    EXPECT_EQ(stand_in_.open_handles, 2);
    // Styles switched off meanwhile: the reload fails and leaves nothing loaded.
    stand_in_.styles_on = false;
    EXPECT_FALSE(QVThemeReload());
    EXPECT_FALSE(QVThemeIsActive());
    EXPECT_EQ(stand_in_.open_handles, 0);
}

TEST_F(WindowsThemeTest, MenuBackgroundDrawsItsPartsInDevicePixels) {
    QVGContextRef context = Surface(100, 40);
    EXPECT_FALSE(QVThemeDrawMenuBackground(context, {0, 0, 60, 40}, {0, 0, 60, 40}, false));
    ASSERT_TRUE(QVThemeLoad());
    // Scaled by 2 and moved: the parts are asked for in device pixels, each clipped to its
    // rectangle.
    QVGContextTranslateCTM(context, 4, 2);
    QVGContextScaleCTM(context, 2, 2);
    ASSERT_TRUE(QVThemeDrawMenuBackground(context, {0, 0, 100, 100}, {0, 0, 40, 15}, true));
    ASSERT_EQ(stand_in_.drawn.size(), 3u);
    EXPECT_EQ(stand_in_.drawn[0], "Menu 10 1 4,2,84,32 clip 4,2,84,32");
    EXPECT_EQ(stand_in_.drawn[1], "Menu 9 0 10,8,78,26 clip 10,8,78,26");
    EXPECT_EQ(stand_in_.drawn[2], "Menu 13 0 10,8,66,26 clip 10,8,66,26");
    // The border outside the background, the background, the gutter over it, nothing beyond.
    EXPECT_EQ(At(5, 20), 0xFF0000u);
    EXPECT_EQ(At(80, 20), 0xFF0000u);
    EXPECT_EQ(At(70, 20), 0x00FF00u);
    EXPECT_EQ(At(20, 20), 0x0000FFu);
    EXPECT_EQ(At(90, 20), 0xFFFFFFu);
    EXPECT_EQ(At(2, 1), 0xFFFFFFu);
    // A clip cuts what is drawn; one outside the rectangle draws nothing and still answers.
    stand_in_.drawn.clear();
    QVGContextResetCTM(context);
    ASSERT_TRUE(QVThemeDrawMenuBackground(context, {0, 30, 60, 10}, {0, 0, 60, 40}, false));
    ASSERT_EQ(stand_in_.drawn.size(), 2u);
    EXPECT_EQ(stand_in_.drawn[0], "Menu 10 1 0,0,60,40 clip 0,30,60,40");
    stand_in_.drawn.clear();
    EXPECT_TRUE(QVThemeDrawMenuBackground(context, {100, 100, 5, 5}, {0, 0, 60, 40}, false));
    EXPECT_TRUE(stand_in_.drawn.empty());
}

TEST_F(WindowsThemeTest, GroupBoxLeavesItsLabelUnpainted) {
    QVGContextRef context = Surface(60, 40);
    EXPECT_FALSE(QVThemeIsSupported(56));
    EXPECT_FALSE(QVThemeDrawWidget(context, 56, false, {0, 0, 60, 40}, {0, 0, 60, 40}, {}));
    ASSERT_TRUE(QVThemeLoad());
    EXPECT_TRUE(QVThemeIsSupported(56));
    EXPECT_FALSE(QVThemeIsSupported(55));
    ASSERT_TRUE(
        QVThemeDrawWidget(context, 57, true, {0, 0, 60, 40}, {0, 5, 60, 35}, {10, 0, 20, 12}));
    ASSERT_EQ(stand_in_.drawn.size(), 1u);
    EXPECT_EQ(stand_in_.drawn[0], "? 4 4 0,5,60,40 clip 0,5,60,40");
    EXPECT_EQ(At(5, 20), 0x0000FFu);
    EXPECT_EQ(At(40, 8), 0x0000FFu);
    // The label's box keeps what was under it.
    EXPECT_EQ(At(15, 8), 0xFFFFFFu);
    EXPECT_EQ(At(5, 2), 0xFFFFFFu);
}

TEST_F(WindowsThemeTest, TheSystemsLibraryDecidesByItsButtonClass) {
    QVWindowsThemeUseLibrary(nullptr);
    // What the system's own library says, asked directly.
    HMODULE library = LoadLibraryA("UxTheme.dll");
    bool on = false, menus = false;
    if (library != nullptr) {
        auto open = reinterpret_cast<void*(WINAPI*)(HWND, LPCWSTR)>(
            reinterpret_cast<void*>(GetProcAddress(library, "OpenThemeData")));
        auto close = reinterpret_cast<HRESULT(WINAPI*)(void*)>(
            reinterpret_cast<void*>(GetProcAddress(library, "CloseThemeData")));
        for (auto [name, flag] : {std::pair{L"Button", &on}, std::pair{L"Menu", &menus}}) {
            void* theme = open != nullptr ? open(nullptr, name) : nullptr;
            *flag = theme != nullptr;
            if (theme != nullptr && close != nullptr) close(theme);
        }
        FreeLibrary(library);
    }
    EXPECT_EQ(QVThemeLoad(), on);
    EXPECT_EQ(QVThemeIsActive(), on);
    EXPECT_EQ(QVThemeDrawsMenus(), on && menus);
    if (!QVThemeDrawsMenus()) return;
    // Its menu frame paints the panel's edge opaque over a transparent surface.
    QVGContextRef context = Surface(80, 60);
    pixels_.assign(pixels_.size(), 0);
    ASSERT_TRUE(QVThemeDrawMenuBackground(context, {0, 0, 80, 60}, {0, 0, 80, 60}, false));
    EXPECT_EQ(pixels_[30 * 80 + 0] >> 24, 0xFFu);
    EXPECT_EQ(pixels_[30 * 80 + 40] >> 24, 0xFFu);
    EXPECT_TRUE(QVThemeReload());
    QVThemeUnload();
}

#endif

}  // namespace
