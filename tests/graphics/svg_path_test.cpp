// SVG path data: the instructions each text makes, implicit commands, relative points, smooth
// curves' reflected controls, and the reasons and positions of texts that are no path data.
#include "graphics/svg_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "graphics/context.h"
#include "graphics_fixture.h"

namespace {

using SvgPathTest = GraphicsTest;

// The walk as text: one letter per instruction (M, L, C, Q, Z) followed by its points.
bool Describe(void* context, QVGPathInstruction instruction, const QVGPoint* points,
              uint32_t count) {
    auto& out = *static_cast<std::string*>(context);
    static const char kLetters[] = "-MLCQZ";
    if (instruction == kQVGPathInstructionEnd) return true;
    out += kLetters[instruction];
    for (uint32_t i = 0; i < count; ++i) {
        char point[64];
        std::snprintf(point, sizeof point, " %g,%g", points[i].x, points[i].y);
        out += point;
    }
    out += ';';
    return true;
}

TEST_F(SvgPathTest, TextsMakeTheirInstructions) {
    const struct {
        const char* text;
        const char* walk;
    } cases[] = {
        {"", ""},
        {"M10 20 L40 20", "M 10,20;L 40,20;"},
        // A relative move, then implicit relative lines.
        {"m 10 10 20 20", "M 10,10;L 30,30;"},
        {"M0 0 10 0 10 10", "M 0,0;L 10,0;L 10,10;"},
        {"M10-5", "M 10,-5;"},
        {"M1,2 h 3 v 4 H 0 V 0", "M 1,2;L 4,2;L 4,6;L 0,6;L 0,0;"},
        // After a close the current point is the subpath's start again.
        {"M0 0 L5 5 Z l 1 1", "M 0,0;L 5,5;Z;M 0,0;L 1,1;"},
        // A smooth cubic after no cubic starts at the current point; after one it reflects
        // the last control point.
        {"M0 0 S 10 10 20 20", "M 0,0;C 0,0 10,10 20,20;"},
        {"M0 0 C 0 10 10 10 10 0 S 20 -10 20 0", "M 0,0;C 0,10 10,10 10,0;C 10,-10 20,-10 20,0;"},
        {"M0 0 T 10 10", "M 0,0;Q 0,0 10,10;"},
        {"M0 0 Q 5 10 10 0 t 10 0", "M 0,0;Q 5,10 10,0;Q 15,-10 20,0;"},
        {"M0 0 c 1 1 2 2 3 3", "M 0,0;C 1,1 2,2 3,3;"},
        {"\tM 1 1\r\n", "M 1,1;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QVGPathRef path = nullptr;
        QVGSvgPathError error;
        ASSERT_TRUE(QVGPathCreateWithSvgData(c.text, uint32_t(std::strlen(c.text)), path, error));
        std::string walk;
        EXPECT_TRUE(QVGPathIterate(path, Describe, &walk));
        EXPECT_EQ(walk, c.walk);
        QVGPathRelease(path);
    }
}

TEST_F(SvgPathTest, AnArcEndsAtItsEndPoint) {
    const char text[] = "M0 0 A 10 10 0 0 1 20 0";
    QVGPathRef path = nullptr;
    QVGSvgPathError error;
    ASSERT_TRUE(QVGPathCreateWithSvgData(text, sizeof text - 1, path, error));
    QVGRectangle bounds;
    ASSERT_TRUE(QVGPathGetBounds(path, bounds));
    EXPECT_FLOAT_EQ(bounds.x, 0);
    EXPECT_FLOAT_EQ(bounds.width, 20);
    QVGPathRelease(path);
}

TEST_F(SvgPathTest, TextsThatAreNoPathData) {
    const struct {
        const char* text;
        const char* reason;
        uint32_t position;
    } cases[] = {
        {"   ", "Path must begin with moveto command", 4},
        {"L 10 10", "Path must begin with moveto command", 2},
        {"10 20", "Path must begin with moveto command", 1},
        {"M 0 0 Z 5 5", "Path command character expected", 9},
        {"M 10,,20", "Expected number value", 6},
        {"M 1e999 0", "Expected number value", 2},
        // Beyond a float's range, though within a double's.
        {"M 0 0 L 1e39 0", "Expected number value", 8},
        {"M 0 0 L 0 -4e38", "Expected number value", 11},
        {"M 0", "Expected number value", 4},
        {"M 0 0 X", "Expected number value", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QVGPathRef path = nullptr;
        QVGSvgPathError error;
        EXPECT_FALSE(QVGPathCreateWithSvgData(c.text, uint32_t(std::strlen(c.text)), path, error));
        EXPECT_EQ(path, nullptr);
        ASSERT_NE(error.reason, nullptr);
        EXPECT_STREQ(error.reason, c.reason);
        EXPECT_EQ(error.position, c.position);
    }
}

// Arcs whose end points or scaled radii leave the float range: the path goes invalid (no path,
// no reason) or stays finite, and its arcs are a bounded number of pieces.
TEST_F(SvgPathTest, ArcsBeyondTheFloatRange) {
    const struct {
        const char* text;
        bool made;
    } cases[] = {
        // A relative end point past the float range.
        {"M 3e38 0 a 1 1 0 0 1 3e38 0", false},
        {"M -3.4e38 -3.4e38 A 1 1 0 0 1 3.4e38 3.4e38", false},
        // Radii scaled to the chord of an end point at infinity.
        {"M0 0 A1 3 0 0 1-3.4e38 -3.4e38 A 1 1 0 0 1 3.4e38 3.4e38", false},
        {"M0 0 A 1e38 1e38 0 1 1 1 0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QVGPathRef path = nullptr;
        QVGSvgPathError error;
        EXPECT_EQ(QVGPathCreateWithSvgData(c.text, uint32_t(std::strlen(c.text)), path, error),
                  c.made);
        EXPECT_EQ(error.reason, nullptr);
        if (path == nullptr) continue;
        QVGRectangle bounds;
        ASSERT_TRUE(QVGPathGetBounds(path, bounds));
        EXPECT_TRUE(std::isfinite(bounds.width) && std::isfinite(bounds.height));
        QVGPathRelease(path);
    }
}

// What fuzzing found: each regression input reads, measures and fills.
TEST_F(SvgPathTest, FuzzRegressionInputs) {
    for (const auto& entry :
         std::filesystem::directory_iterator(ZQ_TEST_DATA_DIR "/fuzz/svg_path")) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        QVGPathRef path = nullptr;
        QVGSvgPathError error;
        if (!QVGPathCreateWithSvgData(text.data(), uint32_t(text.size()), path, error)) {
            QVErrorReset();
            continue;
        }
        QVGRectangle bounds;
        (void)QVGPathGetBounds(path, bounds);  // only the run matters
        QVGContextRef context = nullptr;
        ASSERT_TRUE(QVGContextCreate(16, 16, true, context));
        QVGContextAddPath(context, path);
        QVGContextFill(context);
        QVGContextRelease(context);
        QVGPathRelease(path);
    }
}

TEST_F(SvgPathTest, TheTextEndsAtItsFirstNul) {
    const char text[] = "M1 2\0garbage";
    QVGPathRef path = nullptr;
    QVGSvgPathError error;
    ASSERT_TRUE(QVGPathCreateWithSvgData(text, sizeof text - 1, path, error));
    std::string walk;
    EXPECT_TRUE(QVGPathIterate(path, Describe, &walk));
    EXPECT_EQ(walk, "M 1,2;");
    QVGPathRelease(path);
}

}  // namespace
