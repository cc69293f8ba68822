// The cursor and mouse-button rules a windowing display follows: the fallback system cursors,
// the settings by system version and screen depth, the mask of a made cursor, the slowed button
// polls, the swapped buttons and finding a held click.
#include "engine/platform/cursors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/raster.h"

namespace {

TEST(CursorRulesTest, FallbackSystemCursors) {
    struct Case {
        uint32_t first;
        uint32_t last;
        uint32_t system;
    };
    const Case cases[] = {
        {0, 0, 0},       {1, 5, 32512},   {6, 6, 32514},   {7, 7, 32515},   {8, 8, 32512},
        {9, 9, 32513},   {10, 12, 32512}, {13, 13, 32515}, {14, 14, 32514}, {15, 15, 32651},
        {16, 23, 32514}, {24, 26, 32512}, {27, 28, 32640},
    };
    // Counts the numbers tried. The ranges are inclusive and add up to 29, numbers 0 to 28, so a
    // cursor added to the standard set fails the last check until a row names its fallback.
    uint32_t covered = 0;
    for (const Case& c : cases)
        for (uint32_t number = c.first; number <= c.last; ++number) {
            EXPECT_EQ(QVCursorFallbackSystemId(number), c.system) << number;
            covered += 1;
        }
    EXPECT_EQ(covered, uint32_t(kQVStandardCursorCount));
}

TEST(CursorRulesTest, SettingsFollowTheVersionAndTheScreen) {
    struct Case {
        uint32_t version;
        int32_t bits;
        int32_t limit;
        bool color;
        bool full_color;
    };
    // In these rows the limit of 128 starts at version 0x50100. Colour needs that version and more
    // than 16 bits a pixel as well, while full_color follows the version alone and is already true
    // at 0x50000.
    const Case cases[] = {
        {0x60100, 32, 128, true, true},  {0x50100, 24, 128, true, true},
        {0x50100, 16, 128, false, true}, {0x50000, 32, 32, false, true},
        {0x40000, 32, 32, false, false},
    };
    for (const Case& c : cases) {
        // The last argument, 32, is also the limit the two oldest versions are expected to give.
        QVCursorSettings settings = QVCursorChooseSettings(c.version, c.bits, 32);
        EXPECT_EQ(settings.size_limit, c.limit) << std::hex << c.version << " " << c.bits;
        EXPECT_EQ(settings.color_allowed, c.color) << std::hex << c.version << " " << c.bits;
        EXPECT_EQ(settings.full_color, c.full_color) << std::hex << c.version;
    }
}

TEST(CursorRulesTest, MaskKeepsTheScreenOnlyUnderClearPixels) {
    // 10 pixels a row cross a byte; the mask rows are padded to 2 bytes and start cleared.
    const uint32_t width = 10, height = 2;
    // Opaque black everywhere, so the mask bits that come out set can be due only to the pixels
    // changed below.
    std::vector<uint32_t> pixels(width * height, 0xFF000000);
    pixels[0] = 0x00000000;          // clear
    pixels[1] = 0x01000000;          // barely there: not clear
    pixels[9] = 0x00FFFFFF;          // clear whatever its colour
    pixels[width + 8] = 0x00000000;  // clear, second row
    // The raster points into the vector's storage and takes a row length in bytes, 10 × 4 = 40.
    QVGRaster raster = {kQVGRasterFormatPremultiplied, width, height, width * 4, pixels.data()};
    // The mask starts with alternate bits set, so a builder that only added bits and never cleared
    // the old ones would leave some of them behind.
    uint8_t mask[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    QVCursorBuildMask(raster, mask, 2);
    // The leftmost pixel is the highest bit. Pixel 1 has an alpha of 1, so its bit, 0x40, stays 0.
    EXPECT_EQ(mask[0], 0x80);
    // Pixel 9 is the second bit of the row's second byte, 0x80 >> 1 = 0x40.
    EXPECT_EQ(mask[1], 0x40);
    EXPECT_EQ(mask[2], 0x00);
    // The second row starts at byte 2, so its pixel 8 is the top bit of byte 3.
    EXPECT_EQ(mask[3], 0x80);
}

TEST(CursorRulesTest, LightPixelsWithoutColour) {
    struct Case {
        uint32_t pixel;
        bool light;
    };
    // Grey turns light between 0x7F and 0x80. Pure green and pure blue have the same average, 85,
    // yet only green is light, so the channels must be weighted and not simply averaged.
    const Case cases[] = {
        {0xFFFFFFFF, true},  {0xFF000000, false}, {0xFF808080, true},
        {0xFF7F7F7F, false}, {0xFF00FF00, true},  {0xFF0000FF, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVCursorPixelIsLight(c.pixel), c.light) << std::hex << c.pixel;
}

TEST(MouseButtonRulesTest, PollsCloserThanNineMillisecondsWait) {
    struct Case {
        double now;
        double last;
        double delay;
    };
    // Times are in seconds. A poll that comes too soon waits the full 9 ms, not what is left of
    // it: 5 ms after the last one the delay is 0.009, not 0.004.
    const Case cases[] = {
        {10.0, 0.0, 0.0},
        {10.005, 10.0, 0.009},
        {10.0, 10.0, 0.009},
        {10.0095, 10.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(QVMouseButtonPollDelay(c.now, c.last), c.delay) << c.now - c.last;
}

TEST(MouseButtonRulesTest, SwappedButtonsTradeLeftAndRight) {
    struct Case {
        uint16_t button;
        uint32_t plain;
        uint32_t swapped;
    };
    // Buttons 1, 2 and 3 become 0, 1 and 2, and swapping exchanges 0 and 2 while the middle stays.
    // Numbers outside 1 to 3 give 3 either way.
    const Case cases[] = {{1, 0, 2}, {2, 1, 1}, {3, 2, 0}, {0, 3, 3}, {7, 3, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(QVMouseButtonPhysical(c.button, false), c.plain) << c.button;
        EXPECT_EQ(QVMouseButtonPhysical(c.button, true), c.swapped) << c.button;
    }
}

TEST(MouseButtonRulesTest, FindingAHeldClick) {
    const QVHeldMouse P1 = {1, kQVHeldMousePress}, D1 = {1, kQVHeldMouseDoublePress},
                      U1 = {1, kQVHeldMouseRelease}, P3 = {3, kQVHeldMousePress},
                      U3 = {3, kQVHeldMouseRelease}, U2 = {2, kQVHeldMouseRelease},
                      M = {0, kQVHeldMouseOther};
    struct Case {
        const char* name;
        std::vector<QVHeldMouse> held;
        // 0 asks for any button.
        uint16_t button;
        bool pressed;
        bool found;
        // Positions in the held list, counted from 0; press has a meaning only if pressed is true,
        // and release only if found is.
        uint32_t press;
        uint32_t release;
    };
    // For one button, other buttons' releases are passed over: in P1, U3, U1 the click ends at 2.
    // For any button, the first release after the press ends it, so P3, U2, U3 ends at 1.
    const Case cases[] = {
        {"nothing held", {}, 1, false, false, 0, 0},
        {"a press without its release", {P1, M}, 1, true, false, 0, 0},
        {"a press and its release", {M, P1, M, U1}, 1, true, true, 1, 3},
        {"a double press counts", {D1, U1}, 1, true, true, 0, 1},
        {"right ignores a left click", {P1, U1}, 3, false, false, 0, 0},
        {"another button's release does not end it", {P1, U3, U1}, 1, true, true, 0, 2},
        {"a release before the press is not its own", {U1, P1}, 1, true, false, 1, 0},
        {"any button takes the first press", {P3, U2, U3}, 0, true, true, 0, 1},
        {"any button with only a release", {U1}, 0, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what the rows without a press expect, so the call has to write
        // false itself. The 99s are positions no row uses.
        bool pressed = true;
        uint32_t press = 99, release = 99;
        bool found = QVHeldMouseFindClick(c.held.data(), uint32_t(c.held.size()), c.button, pressed,
                                          press, release);
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(pressed, c.pressed) << c.name;
        if (c.pressed) {
            EXPECT_EQ(press, c.press) << c.name;
        }
        if (c.found) {
            EXPECT_EQ(release, c.release) << c.name;
        }
    }
}

}  // namespace
