/*
 * Checks path builders by turning the paths they make into text and comparing that with an
 * expected string, so commands, order and coordinates are tested together. Coordinates are in
 * 1/256 pixel: the corner of pixel 3 is 768 and its centre 896. A table pairs a lambda per shape
 * with its string, and one test runs them all through the text form, which also checks the path's
 * own lengths. Further tests cover where arcs are cut, how the storage block is laid out, and how
 * references decide which path is reused.
 */
#include "engine/images/shape_path.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// "M x,y L x,y C x,y x,y x,y Z" of the path, checked against its own lengths.
std::string Describe(const QVPath* path) {
    std::string text;
    const int32_t* point = path->coordinates;
    // Takes the next x,y pair and moves on; a command that takes too many or too few pairs puts
    // the later points out of step, which the length check below then shows.
    auto pair = [&] {
        text += " " + std::to_string(point[0]) + "," + std::to_string(point[1]);
        point += 2;
    };
    // The walk stops at the end mark and not at a count, so the mark must be there. The index
    // outlives the loop for the length check.
    uint32_t command = 0;
    for (; path->commands[command] != kQVPathEnd; ++command) {
        if (!text.empty()) text += " ";
        switch (path->commands[command]) {
            case kQVPathMoveTo:
                text += "M";
                pair();
                break;
            case kQVPathLineTo:
                text += "L";
                pair();
                break;
            case kQVPathCubicTo:
                text += "C";
                pair();
                pair();
                pair();
                break;
            case kQVPathQuadraticTo:
                text += "Q";
                pair();
                pair();
                break;
            case kQVPathClose:
                text += "Z";
                break;
            default:
                text += "?";
                break;
        }
    }
    // The command count includes the end mark, and points are counted as pairs: "M L Z" has 4
    // commands and 2 points.
    uint32_t commands = 0, points = 0;
    path->GetLengths(commands, points);
    EXPECT_EQ(commands, command + 1);
    EXPECT_EQ(points, uint32_t(point - path->coordinates) / 2);
    return text;
}

// An empty expected string stands for a path that holds nothing but its end mark; building it
// still has to succeed.
struct BuilderCase {
    const char* name;
    std::function<bool(QVPath*&)> build;
    const char* expected;
};

const QVPoint kCorner[] = {{1, 1}, {5, 1}, {5, 4}};
// The fourth entry is a break. It gives no point of its own but counts in the 6 passed to the
// builder, and (10, 10) after it starts with a move.
const QVPoint kBroken[] = {{0, 0}, {4, 0}, {4, 4}, {kQVPathBreakX, 0}, {10, 10}, {12, 10}};
const QVLineSegment kSegments[] = {{0, 0, 2, 0}, {1, 1, 1, 3}};

// The flag before the path asks for pixel centres and adds 128 to line and polygon points: (1, 2)
// gives 384,640 instead of 256,512. The dot takes no flag and is a line of 2/256 pixel about its
// pixel's centre, 639 to 641 around 640.
const BuilderCase kBuilders[] = {
    {"line centred", [](QVPath*& p) { return QVPathCreateLine(1, 2, 3, 4, true, p); },
     "M 384,640 L 896,1152"},
    {"line on corners", [](QVPath*& p) { return QVPathCreateLine(1, 2, 3, 4, false, p); },
     "M 256,512 L 768,1024"},
    {"dot", [](QVPath*& p) { return QVPathCreateDot(2, 3, p); }, "M 639,896 L 641,896"},
    {"polyline centred", [](QVPath*& p) { return QVPathCreatePolyline(kCorner, 3, true, p); },
     "M 384,384 L 1408,384 L 1408,1152"},
    {"polygon closes", [](QVPath*& p) { return QVPathCreatePolygon(kCorner, 3, false, p); },
     "M 256,256 L 1280,256 L 1280,1024 Z"},
    {"polygon with a break moves once and closes once",
     [](QVPath*& p) { return QVPathCreatePolygonWithBreaks(kBroken, 6, false, p); },
     "M 0,0 L 1024,0 L 1024,1024 M 2560,2560 L 3072,2560 Z"},
    {"segments", [](QVPath*& p) { return QVPathCreateSegments(kSegments, 2, true, p); },
     "M 128,128 L 640,128 M 384,384 L 384,896"},
    {"rectangle centred on pixels",
     [](QVPath*& p) {
         // Centring pulls each side in by half a pixel: left 10 * 256 + 128 = 2688, right 30 * 256
         // - 128 = 7552.
         return QVRectToPath({10, 10, 20, 20}, true, p);
     },
     "M 2688,2688 L 7552,2688 L 7552,7552 L 2688,7552 Z"},
    {"rectangle on corners",
     [](QVPath*& p) {
         return QVRectToPath({10, 10, 20, 20}, false, p);
     },
     "M 2560,2560 L 7680,2560 L 7680,7680 L 2560,7680 Z"},
    // Half-pixel box 40 x 20, radii 8 and handles 8 * 36195 / 65536 = 4.
    {"rounded rectangle",
     [](QVPath*& p) {
         // A half pixel is 128, so the radius is 1024 and the handle 512. The path starts at 5120
         // - 1024 = 4096 on the top edge, and its first control point is 4096 + 512 = 4608.
         return QVRectToRoundRectPath({0, 0, 20, 10}, 4, false, p);
     },
     "M 4096,0 C 4608,0 5120,512 5120,1024 L 5120,1536 C 5120,2048 4608,2560 4096,2560 "
     "L 1024,2560 C 512,2560 0,2048 0,1536 L 0,1024 C 0,512 512,0 1024,0 Z"},
    // The radius is held to half the box, 19 pixels wide when centred; handles 19 * 36195 / 65536
    // = 10 half pixels.
    {"rounded rectangle centred, radius held to the box",
     [](QVPath*& p) {
         // The corners use up the whole box, so the straight sides shrink to lines of no length,
         // which are still written.
         return QVRectToRoundRectPath({0, 0, 20, 20}, 50, true, p);
     },
     "M 2560,128 C 3840,128 4992,1280 4992,2560 L 4992,2560 C 4992,3840 3840,4992 2560,4992 "
     "L 2560,4992 C 1280,4992 128,3840 128,2560 L 128,2560 C 128,1280 1280,128 2560,128 Z"},
    {"rounded rectangle of radius 0 is the rectangle",
     [](QVPath*& p) {
         return QVRectToRoundRectPath({1, 1, 2, 2}, 0, false, p);
     },
     "M 256,256 L 768,256 L 768,768 L 256,768 Z"},
    {"rounded rectangle whose handles vanish is the rectangle",
     [](QVPath*& p) {
         // The radius is held to 1 half pixel, and 36195 / 65536 of that is cut to a handle of 0.
         return QVRectToRoundRectPath({0, 0, 1, 1}, 5, false, p);
     },
     "M 0,0 L 256,0 L 256,256 L 0,256 Z"},
    {"rounded rectangle one pixel wide when centred is empty",
     [](QVPath*& p) {
         // Half a pixel off each side leaves a width of 0.
         return QVRectToRoundRectPath({0, 0, 1, 9}, 2, true, p);
     },
     ""},
    // Half-pixel centre (20, 10), radii 20 and 10, handles 11 and 5.
    {"quarter arc",
     [](QVPath*& p) {
         // Angle 0 is the right end of the ellipse and angles grow counter-clockwise on screen, so
         // 90 is the top, 2560,0.
         return QVRectToArcPath({0, 0, 20, 10}, 0, 90, false, p);
     },
     "M 5120,1280 C 5120,640 3968,0 2560,0"},
    {"arc of 45 degrees",
     [](QVPath*& p) {
         // Fractions are dropped from the end point: (20 + 14.14, 10 - 7.07) half pixels becomes
         // (34, 2), which is 4352,256.
         return QVRectToArcPath({0, 0, 20, 10}, 0, 45, false, p);
     },
     "M 5120,1280 C 5120,896 4736,512 4352,256"},
    {"arc of 400 from 450 is a closed ellipse from 90",
     [](QVPath*& p) {
         // The start wraps to 90 and the sweep is held to 360, which gives four quarter curves and
         // a close.
         return QVRectToArcPath({0, 0, 20, 10}, 450, 400, false, p);
     },
     "M 2560,0 C 1152,0 0,640 0,1280 C 0,1920 1152,2560 2560,2560 "
     "C 3968,2560 5120,1920 5120,1280 C 5120,640 3968,0 2560,0 Z"},
    {"arc centred shrinks the radii by half a pixel",
     [](QVPath*& p) {
         // The radii 20 and 10 become 19 and 9 half pixels about the same centre: 2560 + 19 * 128
         // = 4992.
         return QVRectToArcPath({0, 0, 20, 10}, 0, 90, true, p);
     },
     "M 4992,1280 C 4992,768 3840,128 2560,128"},
    {"segment returns to the centre",
     [](QVPath*& p) {
         return QVRectToSegmentPath({0, 0, 20, 10}, 0, 90, false, p);
     },
     "M 5120,1280 C 5120,640 3968,0 2560,0 L 2560,1280 Z"},
    {"arc of angle 0 is empty",
     [](QVPath*& p) {
         return QVRectToArcPath({0, 0, 20, 10}, 0, 0, false, p);
     },
     ""},
    {"segment of an empty rectangle is empty",
     [](QVPath*& p) {
         return QVRectToSegmentPath({0, 0, 0, 10}, 0, 90, false, p);
     },
     ""},
    {"rectangle of height 0 is empty",
     [](QVPath*& p) {
         return QVRectToPath({3, 3, 5, 0}, true, p);
     },
     ""},
};

TEST(ShapePathTest, BuildersWriteTheirCommandsInFixedPoint) {
    for (const BuilderCase& test : kBuilders) {
        SCOPED_TRACE(test.name);
        QVPath* path = nullptr;
        ASSERT_TRUE(test.build(path));
        EXPECT_EQ(Describe(path), test.expected);
        QVPathRelease(path);
    }
}

TEST(ShapePathTest, ArcsAreCutAtQuarterTurns) {
    // Cuts fall on multiples of 90, not at equal shares of the sweep: 30 to 120 is cut at 90 and
    // gives two curves, and 30 to 390 gives five. Even the 2 degrees from 359 need two.
    struct Case {
        int32_t start;
        uint32_t angle;
        const char* commands;
    } cases[] = {
        {30, 90, "MCC"}, {0, 270, "MCCC"}, {30, 360, "MCCCCCZ"},
        {-90, 90, "MC"}, {359, 2, "MCC"},  {90, 1000, "MCCCCZ"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.start) + " " + std::to_string(test.angle));
        QVPath* path = nullptr;
        ASSERT_TRUE(QVRectToArcPath({0, 0, 40, 40}, test.start, test.angle, false, path));
        std::string commands;
        // The command's value indexes the letters, so this relies on move, line, cubic, quadratic
        // and close being 1 to 5 in that order.
        for (const uint8_t* c = path->commands; *c != kQVPathEnd; ++c)
            commands += "?MLCQZ"[*c];
        EXPECT_EQ(commands, test.commands);
        QVPathRelease(path);
    }
    // A full turn from an odd start ends where it began.
    QVPath* path = nullptr;
    ASSERT_TRUE(QVRectToArcPath({0, 0, 40, 40}, 30, 360, false, path));
    const int32_t* c = path->coordinates;
    // One move and five curves make 1 + 5 * 3 = 16 points, so the last pair is at 30 and 31.
    // Rounding may part the ends by up to half a pixel.
    EXPECT_NEAR(c[0], c[30], 128);
    EXPECT_NEAR(c[1], c[31], 128);
    QVPathRelease(path);
}

TEST(ShapePathTest, BlockHoldsCommandsThenAlignedPairs) {
    // The end mark takes one byte more than the commands, and the sum is rounded up to 4 so that
    // the coordinates are aligned: 3 + 1 stays 4, 4 + 1 becomes 8.
    struct Case {
        uint32_t commands;
        uint32_t command_bytes;
    } cases[] = {{0, 4}, {3, 4}, {4, 8}, {5, 8}, {8, 12}};
    for (const Case& test : cases) {
        QVPath* path = nullptr;
        ASSERT_TRUE(QVPathCreateStorage(test.commands, 3, path));
        EXPECT_EQ(path->references, 1u);
        EXPECT_EQ(path->commands, reinterpret_cast<uint8_t*>(path + 1));
        EXPECT_EQ(reinterpret_cast<uint8_t*>(path->coordinates) - path->commands,
                  ptrdiff_t(test.command_bytes))
            << test.commands;
        QVPathRelease(path);
    }
}

TEST(ShapePathTest, ListsAreCopiedAsPairsWithAnEndMark) {
    uint8_t commands[] = {kQVPathMoveTo, kQVPathQuadraticTo, kQVPathLineTo, kQVPathClose};
    int32_t coordinates[] = {1, 2, 3, 4, 5, 6, 7, 8};
    QVPath* path = nullptr;
    ASSERT_TRUE(QVPathCreateFromLists(commands, 4, coordinates, 4, path));
    // Changing the caller's list after the call shows that the path has its own copy: the text
    // still ends in 7,8.
    coordinates[7] = 0;
    EXPECT_EQ(Describe(path), "M 1,2 Q 3,4 5,6 L 7,8 Z");
    QVPathRelease(path);
}

TEST(ShapePathTest, ScratchPathIsReusedOnlyWhenReleased) {
    QVPath* first = nullptr;
    ASSERT_TRUE(QVRectToPath({0, 0, 1, 1}, false, first));
    QVPathRelease(first);
    QVPath* again = nullptr;
    ASSERT_TRUE(QVRectToPath({0, 0, 2, 2}, false, again));
    EXPECT_EQ(again, first);
    // Held: the next one is new and the held path keeps its points.
    QVPath* other = nullptr;
    // The path from the call before is still referenced, so reusing it here would overwrite points
    // that its holder relies on.
    ASSERT_TRUE(QVRectToPath({0, 0, 3, 3}, false, other));
    EXPECT_NE(other, again);
    EXPECT_EQ(Describe(again), "M 0,0 L 512,0 L 512,512 L 0,512 Z");
    EXPECT_EQ(Describe(other), "M 0,0 L 768,0 L 768,768 L 0,768 Z");
    EXPECT_EQ(again->references, 1u);
    QVPathRelease(again);
    QVPathRelease(other);
    QVPath* last = nullptr;
    ASSERT_TRUE(QVRectToPath({0, 0, 4, 4}, false, last));
    // Both paths are free by now, and the one handed out again is the newer.
    EXPECT_EQ(last, other);
    QVPathRelease(last);
}

TEST(ShapePathTest, EmptyPathIsSharedAndCounted) {
    QVPath* a = nullptr;
    QVPath* b = nullptr;
    ASSERT_TRUE(QVPathCreateEmpty(a));
    // The shared path may carry references from elsewhere, so the test compares with a count taken
    // here and not with a fixed number.
    uint32_t before = a->references;
    ASSERT_TRUE(QVRectToArcPath({0, 0, 5, 5}, 0, 0, false, b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->references, before + 1);
    uint32_t commands = 0, points = 0;
    a->GetLengths(commands, points);
    EXPECT_EQ(commands, 1u);
    EXPECT_EQ(points, 0u);
    QVPathRelease(a);
    QVPathRelease(b);
}

}  // namespace
