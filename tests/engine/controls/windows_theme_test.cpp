// The Windows theme over stand-in visual styles: what it answers, the widget types it draws and
// the part records its composites hand the context, and its menus.
#ifdef _WIN32

#include "engine/controls/theme/windows/windows_theme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exec/engine_settings.h"
#include "engine/images/context.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "graphics/context.h"
#include "tests/engine/platform/theme_stand_in.h"

namespace {

using theme_stand_in::kStandInLibrary;
using theme_stand_in::StandIn;

class WindowsThemeTest : public testing::Test {
protected:
    void SetUp() override {
        // The theme answers in strings.
        ASSERT_TRUE(QVInitialize());
        theme_stand_in::sStandIn = &stand_in_;
        QVWindowsThemeUseLibrary(&kStandInLibrary);
        // A fatal failure here makes gtest skip the test body, so no test runs on a theme that did
        // not load. TearDown still runs.
        ASSERT_TRUE(theme_.Load());
    }
    void TearDown() override {
        theme_.Unload();
        QVWindowsThemeUseLibrary(nullptr);
        theme_stand_in::sStandIn = nullptr;
        QVFinalize();
    }
    // The parts drawn for the record over the rectangle into a white context.
    std::vector<std::string> Draw(const QVThemeDrawInfo& info, const QVRectangle& rect) {
        stand_in_.drawn.clear();
        std::vector<uint32_t> pixels(200 * 100, 0xFFFFFFFF);
        QVGContextRef graphics = nullptr;
        // The row stride is in bytes: 200 pixels of 4 bytes make 800.
        EXPECT_TRUE(QVGContextCreateWithPixels(200, 100, 800, pixels.data(), true, graphics));
        // A method that returns a value cannot use ASSERT, so EXPECT reports the failure and this
        // check keeps the null context from being used.
        if (graphics == nullptr) return {};
        {
            // The inner scope destroys the wrapper before the graphics context under it is
            // released.
            QVContext context(graphics);
            EXPECT_TRUE(theme_.DrawWidget(context, info, rect));
        }
        QVGContextRelease(graphics);
        return stand_in_.drawn;
    }
    StandIn stand_in_;
    QVWindowsTheme theme_;
};

TEST_F(WindowsThemeTest, AnswersOfTheStyles) {
    EXPECT_EQ(theme_.GetId(), 6);
    EXPECT_EQ(theme_.GetLookAndFeel(), 5);
    // Pairs of metric number and expected answer. The table is signed because some answers are -1,
    // hence the cast where the number is passed.
    const int32_t metrics[][2] = {{0, -1}, {1, 12},  {2, 11}, {3, 2}, {4, 2},
                                  {5, -1}, {12, 20}, {11, 0}, {17, 0}};
    for (const auto& m : metrics)
        EXPECT_EQ(theme_.GetMetric(uint32_t(m[0])), m[1]) << m[0];
    EXPECT_TRUE(theme_.HasFeature(0));
    EXPECT_FALSE(theme_.HasFeature(2));
    EXPECT_EQ(theme_.GetPartRecordSize(), sizeof(QVThemePartRecord));
    for (uint32_t type : {2u, 3u, 5u, 9u, 24u, 44u, 49u, 54u, 56u, 61u})
        EXPECT_TRUE(theme_.IsWidgetSupported(type)) << type;
    for (uint32_t type : {4u, 13u, 35u, 55u, 60u})
        EXPECT_FALSE(theme_.IsWidgetSupported(type)) << type;
}

// The user's colour of the name as the list takes it ("r,g,b"), or the default without one.
std::string UserColor(const wchar_t* name, const char* fallback) {
    wchar_t text[64] = {};
    // The size goes in as bytes, not characters: 128 for 64 wide characters. The flag below admits
    // string values only, so a missing value or one of another type ends in the fallback.
    DWORD size = sizeof(text);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Colors", name, RRF_RT_REG_SZ, nullptr,
                     text, &size) != ERROR_SUCCESS ||
        text[0] == 0)
        return fallback;
    std::string color;
    // The registry separates the components by spaces, so "255 0 0" becomes "255,0,0". Narrowing
    // to char loses nothing for digits and spaces.
    for (const wchar_t* c = text; *c != 0; ++c)
        color.push_back(*c == L' ' ? ',' : char(*c));
    return color;
}

TEST_F(WindowsThemeTest, PopupListColorsOnlyForFields) {
    QVThemeDrawInfo field = {kQVThemeTypeField, 0, 0, 0, 0, nullptr, nullptr};
    // Read from the settings of the user running the test, so the comparison holds under any
    // colour scheme. The order must follow the index passed to GetPopupListColor.
    const std::string expected[] = {
        UserColor(L"MenuText", "0,0,0"), UserColor(L"MenuHilight", "255,0,0"),
        UserColor(L"Menu", "255,255,0"), UserColor(L"ButtonShadow", "155,155,155")};
    for (uint32_t which = 0; which < 4; ++which) {
        QVStringRef color = nullptr;
        ASSERT_TRUE(theme_.GetPopupListColor(field, which, color));
        EXPECT_TRUE(QVStringIsEqualToCString(color, expected[which].c_str(), kQVStringCompareExact))
            << which << " " << expected[which];
        QVValueRelease(color);
    }
    QVThemeDrawInfo button = {kQVThemeTypePushButton, 0, 0, 0, 0, nullptr, nullptr};
    QVStringRef color = nullptr;
    ASSERT_TRUE(theme_.GetPopupListColor(button, 0, color));
    // For a type other than a field the call still succeeds; an empty string says that there is no
    // colour. It is released like the others.
    EXPECT_EQ(QVStringGetLength(color), 0u);
    QVValueRelease(color);
}

TEST_F(WindowsThemeTest, PartsAndStatesOfSimpleTypes) {
    struct Case {
        uint32_t type, state;
        const char* part;  // "part state"
    };
    // Rows with two state bits fix which one wins. For type 3, pressed beats hot (state 3) and
    // disabled beats pressed (state 4).
    const Case cases[] = {
        {3, 0, "1 1"},
        {3, kQVWidgetStateDefault, "1 5"},
        {3, kQVWidgetStatePressed | kQVWidgetStateHotPart, "1 3"},
        {3, kQVWidgetStateDisabled | kQVWidgetStatePressed, "1 4"},
        {2, kQVWidgetStateHilited, "3 5"},
        {5, kQVWidgetStateHotPart | kQVWidgetStateHilited, "2 6"},
        {32, kQVWidgetStatePressed, "2 3"},
        {31, kQVWidgetStateHotWidget, "3 5"},
        {29, kQVWidgetStateHotPart, "1 10"},
        {30, kQVWidgetStateHotWidget, "1 20"},
        {52, kQVWidgetStateDisabled, "4 5"},
        {56, kQVWidgetStateDisabled, "4 4"},
    };
    for (const Case& c : cases) {
        QVThemeDrawInfo info = {c.type, c.state, 0, 0, 0, nullptr, nullptr};
        std::vector<std::string> drawn = Draw(info, {10, 10, 40, 20});
        // Fatal, because drawn[0] below needs an entry. The rectangle goes in as position and size
        // but is recorded as edges: 10,10 with 40 by 20 gives 10,10,50,30.
        ASSERT_EQ(drawn.size(), 1u) << c.type;
        EXPECT_EQ(drawn[0], std::string("? ") + c.part + " 10,10,50,30 clip 10,10,50,30") << c.type;
    }
}

TEST_F(WindowsThemeTest, ScrollbarDrawsItsPartsInOrder) {
    // No true size from the stand-in: the thumb is as long as its share of the track.
    QVScrollbarThemeValues values = {0, 0, 100, 50, 50, 10};
    // The pressed and hot bits belong to the part named here. In the long bar only the increment
    // arrow shows them, while the other parts keep their normal state.
    QVThemeDrawInfo info = {kQVThemeTypeScrollbar,
                            kQVWidgetStatePressed | kQVWidgetStateHotPart,
                            0,
                            kQVThemePartIncrementArrow,
                            kQVThemeDataScrollbarValues,
                            &values,
                            nullptr};
    // The setting is global, so it is saved and put back to leave other tests unaffected. The
    // second draw below already runs under the restored value.
    bool proportional = gQVProportionalThumbs;
    gQVProportionalThumbs = true;
    std::vector<std::string> drawn = Draw(info, {0, 0, 100, 16});
    gQVProportionalThumbs = proportional;
    // The arrows take 16 pixels at each end, leaving a track from 16 to 84, 68 long. The thumb's
    // share is one half, 34, so it ends at 50 and the rest of the track runs from there to 84. No
    // piece of track comes before the thumb because it starts at 16.
    const std::vector<std::string> expected = {
        "? 1 9 0,0,16,16 clip 0,0,16,16",      // left arrow, normal
        "? 2 1 16,0,50,16 clip 16,0,50,16",    // the thumb
        "? 4 1 50,0,84,16 clip 50,0,84,16",    // the track after
        "? 1 15 84,0,100,16 clip 84,0,100,16"  // the pressed right arrow
    };
    EXPECT_EQ(drawn, expected);
    // A bar twice as long as it is thick: the two spin halves only.
    drawn = Draw(info, {0, 0, 32, 16});
    // Two halves of 16 fill all 32 pixels, so neither thumb nor track is recorded.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], "? 4 3 0,0,16,16 clip 0,0,16,16");
    EXPECT_EQ(drawn[1], "? 3 1 16,0,32,16 clip 16,0,32,16");
}

TEST_F(WindowsThemeTest, MenusDrawThroughTheMenuClass) {
    std::vector<uint32_t> pixels(100 * 50, 0xFFFFFFFF);
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreateWithPixels(100, 50, 400, pixels.data(), true, graphics));
    stand_in_.drawn.clear();
    {
        QVContext context(graphics);
        EXPECT_TRUE(theme_.DrawMenuBackground(context, {0, 0, 100, 50}, {0, 0, 100, 50}, false));
        EXPECT_TRUE(theme_.DrawMenuBarBackground(context, {0, 0, 100, 50}, {0, 0, 100, 20}, false));
    }
    QVGContextRelease(graphics);
    // Each part is painted only within its own rectangle.
    const std::vector<std::string> expected = {"Menu 10 1 0,0,100,50 clip 0,0,100,50",
                                               "Menu 9 0 3,3,97,47 clip 3,3,97,47",
                                               "Menu 7 2 0,0,100,20 clip 0,0,100,20"};
    // The order matters: the borders cover the whole menu first, then the background goes over
    // them inset by 3 on each side. The bar comes last and takes the second rectangle passed, 20
    // high.
    EXPECT_EQ(stand_in_.drawn, expected);
    // Pixels are indexed as row times 100 plus column. Row 30 lies in the inset area, row 48 below
    // its edge at 47, and row 10 inside the bar.
    EXPECT_EQ(pixels[30 * 100 + 50], 0xFF00FF00u);  // the background
    EXPECT_EQ(pixels[48 * 100 + 50], 0xFFFF0000u);  // the borders
    EXPECT_EQ(pixels[10 * 100 + 50], 0xFF0000FFu);  // the bar
}

// Regions asked of the stand-in: the class, part, state and bounds of each.
std::vector<std::string> sRegions;

// Fits the library's region entry, a plain function pointer, which is why it records into a
// global. The region is one pixel narrower on the left and right, so a test can tell it from the
// full window rectangle. The caller receives the new region handle.
HRESULT WINAPI RegionOf(void* theme, HDC, int part, int state, const RECT* rect, HRGN* r_region) {
    sRegions.push_back(std::string(theme != nullptr ? "class " : "none ") + std::to_string(part) +
                       " " + std::to_string(state) + " " + std::to_string(rect->left) + "," +
                       std::to_string(rect->top) + "," + std::to_string(rect->right) + "," +
                       std::to_string(rect->bottom));
    *r_region = CreateRectRgn(1, 0, rect->right - 1, rect->bottom);
    return S_OK;
}

TEST_F(WindowsThemeTest, TooltipsAreShapedDrawnAndColoured) {
    ASSERT_TRUE(QVThemeIsRecentPlatform());
    EXPECT_EQ(theme_.GetTooltipExtraHeight(), 3);
    EXPECT_EQ(Draw({kQVThemeTypeTooltip, 0, 0, 0, 0, nullptr, nullptr}, {0, 0, 60, 20}),
              std::vector<std::string>{"? 1 1 0,0,60,20 clip 0,0,60,20"});
    std::vector<uint32_t> pixels(10 * 10, 0xFFFFFFFF);
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreateWithPixels(10, 10, 40, pixels.data(), true, graphics));
    {
        QVContext context(graphics);
        EXPECT_TRUE(theme_.SetTooltipTextColor(context));
        EXPECT_EQ(context.GetForeground().red, 0x0040);
        EXPECT_EQ(context.GetForeground().green, 0x0040);
        EXPECT_EQ(context.GetForeground().blue, 0x0040);
    }
    QVGContextRelease(graphics);

    EXPECT_FALSE(theme_.SetTooltipShape(nullptr, {100, 100, 60, 20}));
    // The popup is created without being shown. Its size matches the tooltip rectangle but its
    // position does not, which shows later that the region is measured from the window's corner.
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 60, 20, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) GTEST_SKIP() << "no screen: Wine makes no windows without one";
    // Without a region entry the window keeps its shape.
    EXPECT_FALSE(theme_.SetTooltipShape(window, {100, 100, 60, 20}));
    theme_.Unload();
    QVWindowsThemeLibrary shaping = kStandInLibrary;
    // Only this entry differs from the shared table, so the change from false to true below comes
    // from it alone.
    shaping.background_region = RegionOf;
    QVWindowsThemeUseLibrary(&shaping);
    ASSERT_TRUE(theme_.Load());
    sRegions.clear();
    EXPECT_TRUE(theme_.SetTooltipShape(window, {100, 100, 60, 20}));
    // The region of the window's own size, from its corner.
    EXPECT_EQ(sRegions, std::vector<std::string>{"class 1 1 0,0,60,20"});
    // GetWindowRgn copies into a region that already exists, so an empty one is made to receive
    // it.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(window, region), SIMPLEREGION);
    RECT box = {};
    GetRgnBox(region, &box);
    // A width of 60 less one pixel on each side gives 1 to 59, which proves that RegionOf's region
    // reached the window.
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.right, 59);
    DeleteObject(region);
    DestroyWindow(window);
}

// Does not use the fixture, whose SetUp requires Load to succeed.
TEST(WindowsThemeLoadTest, NoStylesNoTheme) {
    StandIn off;
    off.styles_on = false;
    theme_stand_in::sStandIn = &off;
    QVWindowsThemeUseLibrary(&kStandInLibrary);
    QVWindowsTheme theme;
    EXPECT_FALSE(theme.Load());
    // After a failed Load even the scrollbar, which the loaded theme draws, is unsupported.
    EXPECT_FALSE(theme.IsWidgetSupported(kQVThemeTypeScrollbar));
    QVWindowsThemeUseLibrary(nullptr);
    theme_stand_in::sStandIn = nullptr;
}

}  // namespace

#endif  // _WIN32
