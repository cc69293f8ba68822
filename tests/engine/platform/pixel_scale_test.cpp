// Logical and device pixels: the scale of a DPI and the rounding of conversions.
#include "engine/platform/pixel_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Compares field by field, so that a failure names the component that differs.
void ExpectRect(QVRectangle actual, QVRectangle expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
}

// The larger of the two values decides: 120 / 96 is 1.25 and 144 / 96 is 1.5. Two zeros give 1,
// since a scale of 0 could not be divided by when converting back.
TEST(PixelScaleTest, TheLargerDpiOverNinetySix) {
    EXPECT_FLOAT_EQ(QVPixelScaleFromDpi(120, 96), 1.25f);
    EXPECT_FLOAT_EQ(QVPixelScaleFromDpi(96, 144), 1.5f);
    EXPECT_FLOAT_EQ(QVPixelScaleFromDpi(96, 96), 1);
    EXPECT_FLOAT_EQ(QVPixelScaleFromDpi(0, 0), 1);
}

TEST(PixelScaleTest, RectanglesRoundDownToTheScreenAndUpToLogicalPixels) {
    struct Case {
        float scale;
        QVRectangle in;
        QVRectangle to_screen;
        QVRectangle to_logical;
    };
    // Position and size are scaled separately, not as edges. At 1.25 the x of -3 becomes -3.75 and
    // rounds down to -4, and the width 10 becomes 12.5 and then 12. Towards logical pixels, 7 /
    // 1.25 is 5.6 and rounds up to 6, while -2.4 rounds up to -2. In the last row 60000 and -60000
    // are held to the signed 16-bit range and the width 80000 to 65535.
    const Case cases[] = {
        {1.5f, {1, 1, 3, 3}, {1, 1, 4, 4}, {1, 1, 2, 2}},
        {1.25f, {-3, 5, 10, 7}, {-4, 6, 12, 8}, {-2, 4, 8, 6}},
        {1, {-3, 5, 10, 7}, {-3, 5, 10, 7}, {-3, 5, 10, 7}},
        {2, {30000, -30000, 40000, 1}, {32767, -32768, 65535, 2}, {15000, -15000, 20000, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        ExpectRect(QVPixelLogicalToScreenRect(c.in, c.scale), c.to_screen);
        ExpectRect(QVPixelScreenToLogicalRect(c.in, c.scale), c.to_logical);
    }
}

TEST(PixelScaleTest, PointsAreClampedAndTruncatedTowardZero) {
    struct Case {
        float scale;
        QVPoint in;
        QVPoint to_screen;
        QVPoint to_logical;
    };
    // Unlike the rectangles, points drop the fraction: -3 at 1.25 is -3.75 and becomes -3, not -4.
    // At 1.5, 30000 would be 45000 and stops at 32767.
    const Case cases[] = {
        {1.25f, {3, -3}, {3, -3}, {2, -2}},
        {1.5f, {30000, -30000}, {32767, -32768}, {20000, -20000}},
        {1, {7, -7}, {7, -7}, {7, -7}},
    };
    for (const Case& c : cases) {
        QVPoint screen = QVPixelLogicalToScreenPoint(c.in, c.scale);
        QVPoint logical = QVPixelScreenToLogicalPoint(c.in, c.scale);
        EXPECT_EQ(screen.x, c.to_screen.x);
        EXPECT_EQ(screen.y, c.to_screen.y);
        EXPECT_EQ(logical.x, c.to_logical.x);
        EXPECT_EQ(logical.y, c.to_logical.y);
    }
}

TEST(PixelScaleTest, FloatRectanglesRoundEachComponentAndClamp) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        QVGRectangle in;
        QVRectangle up;
        QVRectangle down;
    };
    // Positions are held to -32768..32767 and sizes to 0..65535, so a width of -5 becomes 0. NaN
    // has to be caught before the conversion, because turning it into an integer is undefined in
    // C++; it gives 0.
    const Case cases[] = {
        {{0.5f, -0.5f, 2.25f, 3}, {1, 0, 3, 3}, {0, -1, 2, 3}},
        {{-40000.5f, 40000, -5, 70000}, {-32768, 32767, 0, 65535}, {-32768, 32767, 0, 65535}},
        {{nan, 1, nan, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        ExpectRect(QVRectFromGRectangleRoundUp(c.in), c.up);
        ExpectRect(QVRectFromGRectangleRoundDown(c.in), c.down);
    }
    // The same products rounded both ways: 1.5 gives 2 or 1, and 4.5 gives 5 or 4.
    ExpectRect(QVRectangleScaleCeil({1, 1, 3, 3}, 1.5f), {2, 2, 5, 5});
    ExpectRect(QVRectangleScaleFloor({1, 1, 3, 3}, 1.5f), {1, 1, 4, 4});
}

TEST(PixelScaleTest, ThePrimaryMonitorComesFirst) {
    // The primary monitor is read last here yet must take index 0. The others take 1 and 2 in
    // reading order, and the unreadable one uses up no index, which leaves record 3 over.
    const QVMonitorReading monitors[] = {
        {true, false, {1024, 0, 800, 600}, {1024, 0, 800, 560}, 1.5f},
        {false, false, {0, 0, 1, 1}, {0, 0, 1, 1}, 1},
        {true, false, {-640, 0, 640, 480}, {-640, 0, 640, 440}, 1},
        {true, true, {0, 0, 1024, 768}, {0, 0, 1024, 728}, 1.25f},
    };
    for (bool hidden : {false, true}) {
        QVDisplayInfo displays[4];
        QVDisplayListFromMonitors(monitors, 4, 4, hidden, displays);
        EXPECT_EQ(displays[0].index, 0u);
        EXPECT_EQ(displays[0].viewport.width, 1024);
        EXPECT_FLOAT_EQ(displays[0].pixel_scale, 1.25f);
        EXPECT_EQ(displays[1].index, 1u);
        EXPECT_EQ(displays[1].viewport.x, 1024);
        EXPECT_EQ(displays[2].index, 2u);
        EXPECT_EQ(displays[2].viewport.x, -640);
        // The unreadable monitor leaves its record zero-filled.
        EXPECT_EQ(displays[3].viewport.width, 0);
        // With the flag set the work area is the full height of the monitor, 768, instead of the
        // 728 that was read.
        EXPECT_EQ(displays[0].work_area.height, hidden ? 768 : 728);
        EXPECT_EQ(displays[2].work_area.height, hidden ? 480 : 440);
    }
    // Without a primary monitor the last one is past the count and index 0 stays empty.
    const QVMonitorReading two[] = {
        {true, false, {10, 0, 5, 5}, {10, 0, 5, 5}, 1},
        {true, false, {20, 0, 5, 5}, {20, 0, 5, 5}, 1},
    };
    QVDisplayInfo displays[2];
    QVDisplayListFromMonitors(two, 2, 2, false, displays);
    EXPECT_EQ(displays[1].viewport.x, 10);
    EXPECT_EQ(displays[0].viewport.width, 0);
}

TEST(PixelScaleTest, ScriptsCannotChangeScaling) {
    EXPECT_FALSE(QVPlatformCanSetPixelScaling());
    EXPECT_FALSE(QVPlatformCanSetPixelScale());
    EXPECT_EQ(QVPlatformGetSystemPixelScale(), 1);
}

}  // namespace
