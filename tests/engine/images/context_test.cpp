/*
 * Checks a QVContext by what it records and by what it paints. Two recorders feed the same
 * callback: one logs the calls made on the context, the other the calls the context makes on the
 * graphics library, and a test joins the lines and compares them with an expected string. Contexts
 * made over null have no surface and serve the recording tests, while others draw into small
 * bitmaps whose pixels or graphics state are read back. A recorder writes into a vector declared
 * before its context, so the vector outlives it. Contexts that borrow a graphics context sit in an
 * inner block, which ends them before that graphics context is released.
 */
#include "engine/images/context.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/images/image_rep.h"
#include "engine/images/pattern.h"
#include "foundation/foundation.h"
#include "graphics/library.h"

namespace {

// Takes either recorder's lines. The user data must be a vector of strings that lives as long as
// the recorder is in use; the line is copied into it, so the caller's buffer may be reused.
void Record(void* user_data, const char* line) {
    static_cast<std::vector<std::string>*>(user_data)->push_back(line);
}

class ContextTest : public ::testing::Test {
protected:
    // The foundation comes up before the graphics library and goes down after it.
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        QVGFinalize();
        QVFinalize();
    }
};

// Restore brings back the graphics state (and so the foreground colour) but not what the
// context records: the ink, the opacity and the lines stay as last set.
TEST_F(ContextTest, RecordsEachCallAndRestoresOnlyTheGraphicsState) {
    std::vector<std::string> lines;
    // With no graphics context behind it, the context still records, keeps its state and answers a
    // depth of 32.
    QVContext context(Record, &lines);
    EXPECT_EQ(context.GetGraphicsContext(), nullptr);
    EXPECT_EQ(context.GetDepth(), 32u);
    context.SetFunction(3);
    context.SetForeground({1, 2, 3});
    context.Save();
    context.SetFunction(29);
    context.SetOpacity(128);
    context.SetForeground({4, 5, 6});
    context.SetLineAttributes(2, 1, 0, 0);
    const uint8_t dashes[2] = {4, 2};
    context.SetDashes(1, dashes, 2);
    context.ClipToRect({1, 2, 3, 4});
    context.FillRect({0, 0, 10, 10});
    context.DrawRect({-5, 0, 10, 10}, true);
    context.Restore();
    // Ink 29 and opacity 128 were set after the save and outlive the restore, while the foreground
    // goes back to the {1, 2, 3} set before it.
    EXPECT_EQ(context.GetFunction(), 29u);
    EXPECT_EQ(context.GetOpacity(), 128);
    EXPECT_EQ(context.GetForeground().blue, 3);
    uint16_t width;
    uint32_t style, cap, join;
    context.GetLineAttributes(width, style, cap, join);
    EXPECT_EQ(width, 2);
    // A restore without a save changes nothing.
    context.Restore();
    EXPECT_EQ(context.GetForeground().blue, 3);
    // Calls appear in order and the getters leave no line. The inset flag is written out as a
    // word, and the unmatched second Restore is recorded too, although it changes nothing.
    std::vector<std::string> expected = {"SetFunction 3",
                                         "SetForeground 1,2,3",
                                         "Save",
                                         "SetFunction 29",
                                         "SetOpacity 128",
                                         "SetForeground 4,5,6",
                                         "SetLineAttributes 2,1,0,0",
                                         "SetDashes 1 4,2",
                                         "ClipToRect 1,2,3,4",
                                         "FillRect 0,0,10,10",
                                         "DrawRect -5,0,10,10 inset",
                                         "Restore",
                                         "Restore"};
    EXPECT_EQ(lines, expected);
}

TEST_F(ContextTest, DrawsIntoAGraphicsContextWithinTheClip) {
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreate(8, 8, true, graphics));
    {
        // The block ends the context before the pixels are read and the graphics context is
        // released.
        QVContext context(graphics);
        context.SetForeground({0xFFFF, 0, 0});
        context.Save();
        context.ClipToRect({0, 0, 4, 8});
        // The fill asks for 8 columns, but the clip passes columns 0 to 3, so pixel 3 turns red
        // and pixel 4 stays 0.
        context.FillRect({0, 0, 8, 2});
        context.Restore();
        // The origin moves what is drawn; the restored clip lets it reach the right half.
        context.SetOrigin(4, 4);
        context.FillRect({2, 2, 1, 1});
    }
    auto pixels = static_cast<const uint32_t*>(QVGContextGetPixels(graphics));
    // Counted in pixels, not bytes: the bitmap is 8 wide. The masks below drop the top byte, so
    // just the colour is compared.
    uint32_t stride = 8;
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[3] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[4], 0u);
    // The origin (4, 4) plus the rectangle's corner (2, 2) gives pixel (6, 6). Its neighbour at
    // (5, 5) must stay untouched.
    EXPECT_EQ(pixels[6 * stride + 6] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[5 * stride + 5], 0u);
    QVGContextRelease(graphics);
}

// A tiled fill repeats the pattern from its origin; the context holds the pattern while its
// recorded style keeps it (a restore leaves the record), and gives it back after.
TEST_F(ContextTest, TiledFillsRepeatThePatternFromItsOrigin) {
    // Two pixels: green then blue.
    uint32_t tile[2] = {0xFF00FF00u, 0xFF0000FFu};
    // The 8 is the bytes in a row, two pixels of 4 bytes each.
    QVGRaster raster{kQVGRasterFormatOpaque, 2, 1, 8, tile};
    QVPatternRef pattern = nullptr;
    ASSERT_TRUE(QVPatternCreateWithRaster(raster, 1, 0, pattern));
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreate(6, 1, true, graphics));
    {
        QVContext context(graphics);
        context.Save();
        context.SetFillStyle(kQVFillStyleTiled, pattern, 1, 0);
        // One reference is the test's own, the other is held by the context's recorded fill style.
        EXPECT_EQ(pattern->references, 2);
        context.Save();
        context.FillRect({0, 0, 6, 1});
        context.Restore();
        context.Restore();
        EXPECT_EQ(pattern->references, 2);
        // Sets the same pattern while it is already held. The references must still balance, so
        // that the count is back to 1 once the context is gone.
        context.SetFillStyle(kQVFillStyleTiled, pattern, 0, 0);
    }
    EXPECT_EQ(pattern->references, 1);
    auto pixels = static_cast<const uint32_t*>(QVGContextGetPixels(graphics));
    std::vector<uint32_t> row(pixels, pixels + 6);
    for (uint32_t& pixel : row)
        pixel &= 0xFFFFFF;
    // The pattern's origin is x = 1, so column 1 shows the tile's first pixel, green, and column 0
    // shows the one before it, which wraps round to blue.
    EXPECT_EQ(row, (std::vector<uint32_t>{0xFF, 0xFF00, 0xFF, 0xFF00, 0xFF, 0xFF00}));
    QVGContextRelease(graphics);
    QVPatternRelease(pattern);
}

}  // namespace

namespace {

// No lines give an empty string, which is how a case says that nothing may reach the library.
std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "; ") + line;
    return text;
}

// What the context asks of the graphics library for one drawing call, after a setup whose
// own calls are not kept.
struct GeometryCase {
    const char* name;
    // May be null when the context's starting state will do; Graphics tests it before the call.
    std::function<void(QVContext&)> setup;
    std::function<void(QVContext&)> draw;
    const char* expected;
};

// The recorder is attached between setup and draw, and that keeps the setup's calls out of the
// result. The context is new for each case, so no state passes from one to the next.
std::string Graphics(const GeometryCase& test) {
    std::vector<std::string> lines;
    QVContext context(nullptr);
    if (test.setup) test.setup(context);
    context.SetGraphicsRecorder(Record, &lines);
    test.draw(context);
    return Join(lines);
}

// Gives a setup that sets the line width, with style 0, cap 1 and join 0. The width is captured by
// value because the closure outlives this call.
auto Width(uint16_t width) {
    return [width](QVContext& c) { c.SetLineAttributes(width, 0, 1, 0); };
}

const QVPoint kTriangle[] = {{0, 0}, {4, 0}, {0, 4}};
const QVLineSegment kTwoSegments[] = {{0, 0, 4, 0}, {2, 1, 2, 5}};
const QVRectangle kTwoRects[] = {{0, 0, 2, 2}, {5, 5, 1, 3}};

// Expected strings use the library's coordinates. Strokes of lines go through pixel centres
// (+0.5), polygons move by 0.25, and segments and lists of rectangles stay on the corners. Curves
// are worked out in doubled integers and halved at the end, so their results fall on half pixels.
const GeometryCase kGeometry[] = {
    {"stroke of width 0 runs through the edge pixels", Width(0),
     [](QVContext& c) {
         // A width of 0 counts as one pixel here: half a pixel comes off each side, so the corner
         // moves to 10.5 and the size becomes 20 - 1 = 19.
         c.DrawRect({10, 10, 20, 20}, false);
     },
     "BeginPath; AddRectangle 10.5,10.5,19,19; Stroke"},
    {"stroke of width 0 inside the same", Width(0),
     [](QVContext& c) {
         c.DrawRect({10, 10, 20, 20}, true);
     },
     "BeginPath; AddRectangle 10.5,10.5,19,19; Stroke"},
    {"wide stroke inside", Width(4),
     [](QVContext& c) {
         // The inset is half the line width: 2 off each side gives corner 12 and size 16. Without
         // the inside flag, as in the next case, a wide stroke straddles the rectangle's edge.
         c.DrawRect({10, 10, 20, 20}, true);
     },
     "BeginPath; AddRectangle 12,12,16,16; Stroke"},
    {"wide stroke on the edge", Width(4),
     [](QVContext& c) {
         c.DrawRect({10, 10, 20, 20}, false);
     },
     "BeginPath; AddRectangle 10,10,20,20; Stroke"},
    {"fill of the integer rectangle", Width(4),
     [](QVContext& c) {
         c.FillRect({10, 10, 20, 20}, false);
     },
     "BeginPath; AddRectangle 10,10,20,20; Fill"},
    {"fill inside a hairline", Width(0),
     [](QVContext& c) {
         c.FillRect({10, 10, 20, 20}, true);
     },
     "BeginPath; AddRectangle 10.5,10.5,19,19; Fill"},
    {"an inset past the middle leaves nothing, never less", Width(8),
     [](QVContext& c) {
         // Half of width 8 is 4, and 2 - 8 and 3 - 8 are both negative, so the size is held at 0
         // while the corner still moves to 4,4.
         c.FillRect({0, 0, 2, 3}, true);
     },
     "BeginPath; AddRectangle 4,4,0,0; Fill"},
    {"a line through pixel centres", nullptr, [](QVContext& c) { c.DrawLine(1, 2, 3, 4); },
     "BeginPath; MoveTo 1.5,2.5; LineTo 3.5,4.5; Stroke"},
    {"one point is a dot", nullptr,
     [](QVContext& c) {
         // A path of one point has no length to stroke, so a dot is added instead. The join, cap
         // and miter limit it needs are set between Save and Restore and do not leak into later
         // strokes.
         QVPoint point = {3, 4};
         c.DrawLines(&point, 1, false);
     },
     "Save; SetStrokeJoinStyle 2; SetStrokeCapStyle 0; SetStrokeMiterLimit 4; BeginPath; "
     "AddDot 3.5,4.5; Stroke; Restore"},
    {"closed lines through pixel centres", nullptr,
     [](QVContext& c) { c.DrawLines(kTriangle, 3, true); },
     "BeginPath; MoveTo 0.5,0.5; LineTo 4.5,0.5; LineTo 0.5,4.5; CloseSubpath; Stroke"},
    {"segments on corners, one stroke", nullptr,
     [](QVContext& c) { c.DrawSegments(kTwoSegments, 2); },
     "BeginPath; MoveTo 0,0; LineTo 4,0; MoveTo 2,1; LineTo 2,5; Stroke"},
    {"rectangles on corners, one fill", nullptr, [](QVContext& c) { c.FillRects(kTwoRects, 2); },
     "BeginPath; AddRectangle 0,0,2,2; AddRectangle 5,5,1,3; Fill"},
    {"polygons a quarter pixel in", nullptr, [](QVContext& c) { c.FillPolygon(kTriangle, 3); },
     "BeginPath; MoveTo 0.25,0.25; LineTo 4.25,0.25; LineTo 0.25,4.25; CloseSubpath; Fill"},
    // Doubled: box 40 x 20, corner 8, handles 8 * 36195 / 65536 = 4.
    {"rounded rectangle filled", nullptr,
     [](QVContext& c) {
         // The corner 8 is a diameter: the straight top edge ends at 20 - 4 = 16. The doubled
         // handle 4.42 is cut to 4, which is 2 when halved, so the first control point is 16 + 2 =
         // 18.
         c.FillRoundRect({0, 0, 20, 10}, 8, false);
     },
     "BeginPath; MoveTo 16,0; CubicTo 18,0 20,2 20,4; LineTo 20,6; CubicTo 20,8 18,10 16,10; "
     "LineTo 4,10; CubicTo 2,10 0,8 0,6; LineTo 0,4; CubicTo 0,2 2,0 4,0; CloseSubpath; Fill"},
    // Inset half a pixel: doubled box 1, 1, 38 x 18.
    {"rounded rectangle stroked as a hairline", Width(0),
     [](QVContext& c) {
         c.DrawRoundRect({0, 0, 20, 10}, 8, false);
     },
     "BeginPath; MoveTo 15.5,0.5; CubicTo 17.5,0.5 19.5,2.5 19.5,4.5; LineTo 19.5,5.5; "
     "CubicTo 19.5,7.5 17.5,9.5 15.5,9.5; LineTo 4.5,9.5; CubicTo 2.5,9.5 0.5,7.5 0.5,5.5; "
     "LineTo 0.5,4.5; CubicTo 0.5,2.5 2.5,0.5 4.5,0.5; CloseSubpath; Stroke"},
    {"rounded corners are held to half the sides", nullptr,
     [](QVContext& c) {
         // Each axis is held on its own. The doubled box is 40 x 8, so the corner 60 becomes 20
         // across and 4 down. The handles are then 11 and 2 doubled, or 5.5 and 1, which gives
         // 15.5,0 and 20,1.
         c.FillRoundRect({0, 0, 20, 4}, 60, false);
     },
     "BeginPath; MoveTo 10,0; CubicTo 15.5,0 20,1 20,2; LineTo 20,2; CubicTo 20,3 15.5,4 10,4; "
     "LineTo 10,4; CubicTo 4.5,4 0,3 0,2; LineTo 0,2; CubicTo 0,1 4.5,0 10,0; CloseSubpath; Fill"},
    // Doubled centre (20, 10), radii 20 and 10, handles 11 and 5.
    {"quarter arc", Width(2),
     [](QVContext& c) {
         // Angle 0 is the right-hand end, and the angles grow anticlockwise on the screen: the
         // curve runs from 20,5 to the top at 10,0.
         c.DrawArc({0, 0, 20, 10}, 0, 90, false);
     },
     "BeginPath; MoveTo 20,5; CubicTo 20,2.5 15.5,0 10,0; Stroke"},
    {"arc of 0 adds nothing", Width(2),
     [](QVContext& c) {
         // The path is still begun and stroked, but it has no point in it.
         c.DrawArc({0, 0, 20, 10}, 0, 0, false);
     },
     "BeginPath; Stroke"},
    {"arc of 400 from 450 is a closed turn from 90", Width(2),
     [](QVContext& c) {
         // The start 450 is reduced to 90, the top of the ellipse, and the extent 400 is held to
         // 360. That makes four quarter curves, and the full turn is closed where the partial arcs
         // above and below stay open.
         c.DrawArc({0, 0, 20, 10}, 450, 400, false);
     },
     "BeginPath; MoveTo 10,0; CubicTo 4.5,0 0,2.5 0,5; CubicTo 0,7.5 4.5,10 10,10; "
     "CubicTo 15.5,10 20,7.5 20,5; CubicTo 20,2.5 15.5,0 10,0; CloseSubpath; Stroke"},
    {"a piece shorter than a quarter", Width(2),
     [](QVContext& c) {
         // In doubled units the centre is 20,20 and the radius 20, so the point at 45 degrees is
         // 34.14,5.86. It is cut to 34,5 and halved to 17,2.5.
         c.DrawArc({0, 0, 20, 20}, 0, 45, false);
     },
     "BeginPath; MoveTo 20,10; CubicTo 20,7.5 18.5,4.5 17,2.5; Stroke"},
    {"filled arcs are pies", nullptr,
     [](QVContext& c) {
         // The pie is the arc above with a line to the ellipse's centre, 10,5, before it closes.
         // DrawSegment below strokes the same outline.
         c.FillArc({0, 0, 20, 10}, 0, 90, false);
     },
     "BeginPath; MoveTo 20,5; CubicTo 20,2.5 15.5,0 10,0; LineTo 10,5; CloseSubpath; Fill"},
    {"segments are stroked pies", Width(2),
     [](QVContext& c) {
         c.DrawSegment({0, 0, 20, 10}, 0, 90, false);
     },
     "BeginPath; MoveTo 20,5; CubicTo 20,2.5 15.5,0 10,0; LineTo 10,5; CloseSubpath; Stroke"},
    {"engine paths in half pixels", nullptr,
     [](QVContext& c) {
         QVPath* path = nullptr;
         // The inset flag moves the corners in by half a pixel, from 1 and 3 to 1.5 and 2.5. The
         // path belongs to the test, which releases it after drawing.
         ASSERT_TRUE(QVRectToPath({1, 1, 2, 2}, true, path));
         c.DrawPath(path);
         QVPathRelease(path);
     },
     "BeginPath; MoveTo 1.5,1.5; LineTo 2.5,1.5; LineTo 2.5,2.5; LineTo 1.5,2.5; CloseSubpath; "
     "Stroke"},
    {"engine paths filled even-odd", nullptr,
     [](QVContext& c) {
         // The 9 is not a known command: it takes no points and adds nothing to the path. The
         // others use 1, 2 and 3 points, the 6 passed below.
         uint8_t commands[] = {kQVPathMoveTo, kQVPathQuadraticTo, kQVPathCubicTo, 9, kQVPathClose};
         // Coordinates are in 256ths of a pixel and go down to the half pixel below. 383 holds two
         // whole halves and becomes 1; -129 is just past one half below zero and becomes -1, not
         // -0.5.
         int32_t points[] = {256, 0, 512, 383, 768, 0, 0, 0, 0, 0, -256, -129};
         QVPath* path = nullptr;
         ASSERT_TRUE(QVPathCreateFromLists(commands, 5, points, 6, path));
         // Even-odd is set between Save and Restore, so later fills keep the rule they had.
         c.FillPath(path, true);
         QVPathRelease(path);
     },
     "Save; SetFillRule 1; BeginPath; MoveTo 1,0; QuadraticTo 2,1 3,0; CubicTo 0,0 0,0 -1,-1; "
     "CloseSubpath; Fill; Restore"},
    {"line attributes: cap flags dropped, styles mapped", nullptr,
     [](QVContext& c) { c.SetLineAttributes(3, 0, 2 | 4 | 8, 1); },
     "SetStrokeWidth 3; SetStrokeCapStyle 1; SetStrokeJoinStyle 2"},
    {"unknown cap and join leave the library's", nullptr,
     [](QVContext& c) { c.SetLineAttributes(0, 2, 0, 7); }, "SetStrokeWidth 0"},
    {"dashes wait for the dashed style; zero lengths are short", nullptr,
     [](QVContext& c) {
         const uint8_t lengths[] = {4, 0, 2};
         // Nothing is sent yet, because the line style is not dashed. The lengths are kept and go
         // out with the next SetLineAttributes that asks for style 1, where the length 0 is sent
         // as 0.01.
         c.SetDashes(3, lengths, 3);
         c.SetLineAttributes(1, 1, 1, 2);
     },
     "SetStrokeWidth 1; SetStrokeCapStyle 0; SetStrokeDashes 3 4,0.01,2; SetStrokeJoinStyle 0"},
    {"dashes of a dashed line go at once", [](QVContext& c) { c.SetLineAttributes(1, 1, 0, 9); },
     [](QVContext& c) {
         const uint8_t lengths[] = {1, 1};
         c.SetDashes(0, lengths, 2);
         // A count of 0 with a null list takes the dashes away, sent as an offset with no lengths.
         c.SetDashes(0, nullptr, 0);
     },
     "SetStrokeDashes 0 1,1; SetStrokeDashes 0"},
};

TEST_F(ContextTest, GeometryReachesTheLibraryAsFloats) {
    for (const GeometryCase& test : kGeometry) {
        // Names the case in a failure message, since every case fails on the same line.
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Graphics(test), test.expected);
    }
}

}  // namespace

namespace {

TEST_F(ContextTest, InksSelectTheirBlendModes) {
    struct Case {
        // Inks and library modes are numbered differently, so the pairs are spelled out. Inks with
        // no mode of their own, such as 255 and 4096, fall back to mode 2, the same as ink 3.
        uint32_t ink;
        int32_t mode;
    } cases[] = {{0, 0},   {1, 29},  {3, 2},   {6, 10}, {15, 43}, {16, 2},  {17, 2},
                 {26, 0},  {27, 52}, {28, 53}, {29, 2}, {30, 6},  {37, 10}, {38, 12},
                 {46, 21}, {47, 20}, {49, 23}, {50, 2}, {255, 2}, {4096, 2}};
    for (const Case& test : cases) {
        std::vector<std::string> lines;
        QVContext context(nullptr);
        context.SetGraphicsRecorder(Record, &lines);
        context.SetFunction(test.ink);
        // The context gives back the ink as it was set, even where the library was sent the
        // fallback mode.
        EXPECT_EQ(context.GetFunction(), test.ink);
        EXPECT_EQ(Join(lines), "SetBlendMode " + std::to_string(test.mode)) << test.ink;
    }
}

// The pixels each ink paints, against cairo's operators (ink_vectors.py).
TEST_F(ContextTest, InksPaintAsCairoDoes) {
    std::ifstream in(std::string(ZQ_TEST_DATA_DIR) + "/images/ink_pixels.txt");
    // Without this a missing file would give no lines, and the loop would pass without testing
    // anything.
    ASSERT_TRUE(in.good());
    std::string line;
    while (std::getline(in, line)) {
        // A line holds the ink in decimal, then four hexadecimal pixels: the destination, the
        // source, and what the left and right pixels must become.
        uint32_t ink = 0, destination = 0, source = 0, left = 0, right = 0;
        ASSERT_EQ(
            std::sscanf(line.c_str(), "%u %x %x %x %x", &ink, &destination, &source, &left, &right),
            5);
        // Over the test's own pixels, which the library cannot take for clear.
        uint32_t pixels[2] = {destination, destination};
        {
            // The bitmap is the two pixels above, 2 x 1 with 8 bytes to a row. The block ends the
            // context before they are compared.
            QVContext context(2, 1, 8, pixels, true);
            ASSERT_NE(context.GetGContext(), nullptr);
            context.SetFunction(ink);
            // Widens 8 bits to 16 by repeating the byte: 0x80 * 257 = 0x8080 and 0xFF * 257 =
            // 0xFFFF. The source's top byte is not used.
            auto channel = [&](int shift) { return uint16_t(((source >> shift) & 0xFF) * 257); };
            context.SetForeground({channel(16), channel(8), channel(0)});
            // Covers the left pixel alone; the right one shows what the ink does outside the
            // shape.
            context.FillRect({0, 0, 1, 1});
        }
        char got[32], wanted[32];
        std::snprintf(got, sizeof got, "%08X %08X", pixels[0], pixels[1]);
        std::snprintf(wanted, sizeof wanted, "%08X %08X", left, right);
        EXPECT_STREQ(got, wanted) << line;
    }
}

// One DrawImage call: describe changes a fresh descriptor, sx to sh give the source part, dx and
// dy its destination. The number that ends each DrawImage or DrawRectOfImage line is the
// descriptor's filter. When a source part starts at 2,1 and goes to 5,6, the image itself is
// placed at 3,5 so that the part lands there.
struct ImageCase {
    const char* name;
    std::function<void(QVImageDescriptor&)> describe;
    int16_t sx, sy;
    uint16_t sw, sh;
    int16_t dx, dy;
    const char* expected;
};

// A 10 x 8 image whose centre {3, 2, 4, 3} stretches.
const ImageCase kImages[] = {
    {"whole image at its place", [](QVImageDescriptor&) {}, 0, 0, 4, 4, 5, 6,
     "Save; DrawImage 5,6,10,8 0; Restore"},
    {"a part is clipped, the image placed by it", [](QVImageDescriptor& d) { d.filter = 3; }, 2, 1,
     4, 5, 5, 6, "Save; ClipToRect 5,6,4,5; DrawImage 3,5,10,8 3; Restore"},
    {"transform about the image's corner",
     [](QVImageDescriptor& d) {
         // The matrix is applied about the destination corner: move to 5,6, transform, move back.
         // Without the two moves the mirroring would be about the context's origin.
         d.flags = kQVImageDescriptorTransform;
         d.transform = {-1, 0, 0, 1, 0, 0};
     },
     0, 0, 10, 8, 5, 6,
     "Save; TranslateCTM 5,6; ConcatCTM -1,0,0,1,0,0; TranslateCTM -5,-6; DrawImage 5,6,10,8 0; "
     "Restore"},
    {"scale 0 draws as 1; scale 2 halves",
     [](QVImageDescriptor& d) {
         // The descriptor's scale divides: 2 becomes a factor of 0.5. A 0 is taken as 1, which
         // avoids dividing by zero.
         d.x_scale = 0;
         d.y_scale = 2;
     },
     0, 0, 10, 8, 1, 1,
     "Save; TranslateCTM 1,1; ScaleCTM 1,0.5; TranslateCTM -1,-1; DrawImage 1,1,10,8 0; Restore"},
    {"nine parts around the centre",
     [](QVImageDescriptor& d) {
         // The centre splits the columns into 3, 4 and 3 and the rows into 2, 3 and 3. Parts go
         // row by row from the top left, and each destination is its source moved by 5,6.
         d.flags = kQVImageDescriptorCentre;
         d.centre = {3, 2, 4, 3};
     },
     0, 0, 10, 8, 5, 6,
     "Save; DrawRectOfImage 0,0,3,2 5,6,3,2 0; DrawRectOfImage 3,0,4,2 8,6,4,2 0; "
     "DrawRectOfImage 7,0,3,2 12,6,3,2 0; DrawRectOfImage 0,2,3,3 5,8,3,3 0; "
     "DrawRectOfImage 3,2,4,3 8,8,4,3 0; DrawRectOfImage 7,2,3,3 12,8,3,3 0; "
     "DrawRectOfImage 0,5,3,3 5,11,3,3 0; DrawRectOfImage 3,5,4,3 8,11,4,3 0; "
     "DrawRectOfImage 7,5,3,3 12,11,3,3 0; Restore"},
    // Twice as wide: the centre grows by 10, the borders stay.
    {"nine parts stretched by the transform, a fractional centre grown outward",
     [](QVImageDescriptor& d) {
         // The centre runs from 3.5 to 6.7 and grows to 3 and 7, a width of 4. The doubled image
         // is 20 wide, so with borders of 3 and 3 the centre takes 14 and the right border starts
         // at 17. The scale is used up in these sizes, so no ConcatCTM is expected.
         d.flags = kQVImageDescriptorCentre | kQVImageDescriptorTransform;
         d.transform = {2, 0, 0, 1, 0, 0};
         d.centre = {3.5f, 2, 3.2f, 3};
     },
     0, 0, 10, 8, 0, 0,
     "Save; DrawRectOfImage 0,0,3,2 0,0,3,2 0; DrawRectOfImage 3,0,4,2 3,0,14,2 0; "
     "DrawRectOfImage 7,0,3,2 17,0,3,2 0; DrawRectOfImage 0,2,3,3 0,2,3,3 0; "
     "DrawRectOfImage 3,2,4,3 3,2,14,3 0; DrawRectOfImage 7,2,3,3 17,2,3,3 0; "
     "DrawRectOfImage 0,5,3,3 0,5,3,3 0; DrawRectOfImage 3,5,4,3 3,5,14,3 0; "
     "DrawRectOfImage 7,5,3,3 17,5,3,3 0; Restore"},
    {"a rotated nine-part image is drawn whole",
     [](QVImageDescriptor& d) {
         // The transform flag is not set, so the matrix is not sent to the library, yet its
         // rotation still rules out drawing in nine parts.
         d.flags = kQVImageDescriptorCentre;
         d.transform = {0, 1, -1, 0, 0, 0};
         d.centre = {3, 2, 4, 3};
     },
     0, 0, 10, 8, 0, 0, "Save; DrawImage 0,0,10,8 0; Restore"},
};

TEST_F(ContextTest, ImagesAreDrawnWholeOrInNineParts) {
    std::vector<uint32_t> pixels(10 * 8, 0xFF000000u);
    // 40 is the bytes in a row, 10 pixels of 4.
    QVGRaster raster{kQVGRasterFormatOpaque, 10, 8, 40, pixels.data()};
    QVGImageRef image = nullptr;
    ASSERT_TRUE(QVGImageCreateWithRaster(raster, image));
    for (const ImageCase& test : kImages) {
        SCOPED_TRACE(test.name);
        // Made anew for each case, so a flag or matrix set by one describe cannot reach the next.
        QVImageDescriptor descriptor;
        descriptor.image = image;
        test.describe(descriptor);
        std::vector<std::string> lines;
        QVContext context(nullptr);
        context.SetGraphicsRecorder(Record, &lines);
        context.DrawImage(descriptor, test.sx, test.sy, test.sw, test.sh, test.dx, test.dy);
        EXPECT_EQ(Join(lines), test.expected);
    }
    QVGImageRelease(image);
}

TEST_F(ContextTest, GradientsBecomeLibraryPaints) {
    const QVGradientFillStop ramp[] = {{0, 0xFF000000u}, {65535, 0xFFFFFFFFu}};
    struct Case {
        // Packed bits: the low four choose the gradient, 1 << 6 mirrors and 1 << 7 wraps. Kinds 3
        // to 9 become library kinds 0 to 6, 1 and 12 also give 0, and kind 0 sets no gradient at
        // all.
        uint32_t kind;
        // With no stops there is nothing to blend, and no call is expected.
        uint32_t stops;
        const char* expected;
    } cases[] = {
        {3, 2, "SetGradient 0 2 10,0,0,20,5,6 0 1"},
        {4 | (1 << 4), 2, "SetGradient 1 2 10,0,0,20,5,6 2 1"},
        {5 | (1 << 6), 2, "SetGradient 2 2 10,0,0,20,5,6 0 mirror 1"},
        {6 | (1 << 7), 2, "SetGradient 3 2 10,0,0,20,5,6 0 wrap 1"},
        {7, 2, "SetGradient 4 2 10,0,0,20,5,6 0 1"},
        {8, 2, "SetGradient 5 2 10,0,0,20,5,6 0 1"},
        {9 | (2 << 4), 2, "SetGradient 6 2 10,0,0,20,5,6 0 1"},
        {1, 2, "SetGradient 0 2 10,0,0,20,5,6 0 1"},
        {12, 2, "SetGradient 0 2 10,0,0,20,5,6 0 1"},
        {0, 2, ""},
        {3, 0, ""},
    };
    for (const Case& test : cases) {
        // The three points become the matrix in the expected text: from {5, 6} the first axis
        // reaches {15, 6}, which is 10,0, the second reaches {5, 26}, which is 0,20, and the
        // origin 5,6 comes last.
        QVGradientFill gradient = {test.kind, 1, {5, 6}, {15, 6}, {5, 26}, ramp, test.stops};
        std::vector<std::string> lines;
        QVContext context(nullptr);
        context.SetGraphicsRecorder(Record, &lines);
        context.SetGradientFill(&gradient);
        EXPECT_EQ(Join(lines), test.expected) << test.kind;
    }
    QVContext context(nullptr);
    // A null gradient must be accepted, here on a context that has neither a graphics context nor
    // a recorder.
    context.SetGradientFill(nullptr);
}

// A device transform between whole pixels keeps antialiasing on whatever the quality asks.
TEST_F(ContextTest, FractionalDeviceTransformsForceAntialiasing) {
    struct Case {
        float scale;
        float offset;
        bool forced;
    } cases[] = {{1, 0, false}, {2, 3, false}, {1.5f, 0, true}, {1, 0.5f, true}};
    // The offset is applied inside the scale, so scale 2 with offset 3 moves by 6 whole pixels and
    // forces nothing. A scale of 1.5 puts coordinate 1 at 1.5, and an offset of 0.5 puts every
    // whole coordinate between pixels.
    for (const Case& test : cases) {
        QVGContextRef graphics = nullptr;
        ASSERT_TRUE(QVGContextCreate(4, 4, true, graphics));
        QVGContextScaleCTM(graphics, test.scale, test.scale);
        QVGContextTranslateCTM(graphics, test.offset, 0);
        {
            QVContext context(graphics);
            EXPECT_EQ(context.IsAntialiasForced(), test.forced) << test.scale << test.offset;
            context.SetQuality(0);
            // Quality 0 turns antialiasing off unless it is forced. Quality 1 turns it on either
            // way, and SetAntialias(false) is held to the same rule as quality 0.
            EXPECT_EQ(QVGContextGetState(graphics)->antialias, test.forced);
            context.SetQuality(1);
            EXPECT_TRUE(QVGContextGetState(graphics)->antialias);
            context.SetAntialias(false);
            EXPECT_EQ(QVGContextGetState(graphics)->antialias, test.forced);
        }
        QVGContextRelease(graphics);
    }
}

TEST_F(ContextTest, ClipsSnapToDevicePixelsAndReadBackClamped) {
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreate(16, 16, true, graphics));
    QVGContextScaleCTM(graphics, 2, 2);
    // The offset is scaled too, so a point x lands on the device at 2x + 0.5.
    QVGContextTranslateCTM(graphics, 0.25f, 0);
    {
        std::vector<std::string> lines;
        QVContext context(graphics);
        context.Save();
        // Attached after the Save, so the clip is the one line recorded.
        context.SetGraphicsRecorder(Record, &lines);
        // {1, 1, 3, 3} lands on {2.5, 2, 6, 6}: grown to {2, 2, 7, 6} and mapped back.
        context.SetClipToRect({1, 1, 3, 3});
        EXPECT_EQ(Join(lines), "SetClipToRect 0.75,1,3.5,3");
        // The clip read back covers 0.75 to 4.25 across. Grown to whole numbers that is 0 to 5,
        // hence the width 5.
        QVRectangle clip = context.GetClip();
        EXPECT_EQ(clip.x, 0);
        EXPECT_EQ(clip.y, 1);
        EXPECT_EQ(clip.width, 5);
        EXPECT_EQ(clip.height, 3);
        // Takes the clip off the shared graphics context, which the next block uses again.
        context.Restore();
    }
    QVGContextResetCTM(graphics);
    // The bitmap's corner is now at 40000,-40000 in the context's coordinates, beyond what 16 bits
    // can hold, so the position is held to 32767 and -32768. The width stays 16.
    QVGContextTranslateCTM(graphics, -40000, 40000);
    {
        QVContext context(graphics);
        QVRectangle clip = context.GetClip();
        EXPECT_EQ(clip.x, 32767);
        EXPECT_EQ(clip.y, -32768);
        EXPECT_EQ(clip.width, 16);
    }
    QVGContextRelease(graphics);
}

TEST_F(ContextTest, KindsStateAndAnswersOfANewContext) {
    QVContext ordinary(nullptr);
    QVSnapshotContext snapshot(uint32_t(4), uint32_t(4), true);
    EXPECT_EQ(ordinary.GetKind(), kQVContextKindOrdinary);
    EXPECT_EQ(snapshot.GetKind(), kQVContextKindSnapshot);
    EXPECT_NE(snapshot.GetGContext(), nullptr);
    const QVContextInterface& face = snapshot;
    EXPECT_EQ(face.GetDepth(), 32u);
    EXPECT_EQ(face.GetLightGrayColor().red, 0xC0C0);
    EXPECT_EQ(QVContext::GetGrayColor().green, 0x8080);
    // Starting from 9, which is none of the expected answers, shows that the getter writes all
    // four values.
    uint16_t width = 9;
    uint32_t style = 9, cap = 9, join = 9;
    ordinary.GetLineAttributes(width, style, cap, join);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(style, 0u);
    EXPECT_EQ(cap, 1u);
    EXPECT_EQ(join, 2u);
    EXPECT_EQ(ordinary.GetMiterLimit(), 0);
    EXPECT_EQ(ordinary.GetFillStyle(), kQVFillStyleSolid);
    EXPECT_EQ(ordinary.GetBackground().red, 0);
    EXPECT_FALSE(ordinary.DrawTheme(9, nullptr));
    EXPECT_TRUE(ordinary.SetOpaqueHint(true));
    EXPECT_EQ(ordinary.TakePrintMask(), nullptr);
    QVGContextRef locked = nullptr;
    ASSERT_TRUE(snapshot.LockGContext(locked));
    EXPECT_EQ(locked, snapshot.GetGContext());
    // Opacity set while the context is locked must be undone by the unlock, so the state reads 1
    // again below.
    QVGContextSetOpacity(locked, 0.5f);
    snapshot.UnlockGContext(locked);
    EXPECT_EQ(QVGContextGetState(locked)->opacity, 1.0f);
}

}  // namespace

namespace {

// Fonts of fixed metrics that tell what they were asked to draw.
class FakeFonts : public QVContextFonts {
public:
    // Writes down the position, the range and the two flags; the graphics context, text and font
    // are ignored. A flag adds its word only when set.
    void DrawTextSubstring(QVGContextRef, float x, float y, QVStringRef, uint32_t start,
                           uint32_t length, const QVFont*, bool right_to_left,
                           bool breaking) override {
        char line[96];
        std::snprintf(line, sizeof line, "draw %g,%g %u,%u%s%s", double(x), double(y),
                      unsigned(start), unsigned(length), right_to_left ? " rtl" : "",
                      breaking ? " broken" : "");
        calls.push_back(line);
    }
    int32_t MeasureTextSubstring(const QVFont*, QVStringRef, uint32_t, uint32_t length,
                                 const QVGAffineTransform&) override {
        // Seven units a character whatever the font or text, so a background box's width can be
        // worked out by hand.
        return int32_t(length) * 7;
    }
    float GetAscent(const QVFont*) override { return 9.5f; }
    float GetDescent(const QVFont*) override { return 3.25f; }
    std::vector<std::string> calls;
};

TEST_F(ContextTest, TextRangesDrawOverABackgroundBoxWhenAsked) {
    FakeFonts fonts;
    QVContextFonts* saved = gQVContextFonts;
    // Contexts find their fonts through this global. The fake lives on this test's stack, so the
    // earlier value is put back at the end.
    gQVContextFonts = &fonts;
    QVStringRef text = nullptr;
    ASSERT_TRUE(QVStringCreateWithCString("abcdef", text));
    // Any record stands for a font here: the fake never reads it.
    const QVFont* font = reinterpret_cast<const QVFont*>(&fonts);
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreate(8, 8, true, graphics));
    {
        std::vector<std::string> lines;
        QVContext context(graphics);
        context.SetBackground({0x1200, 0x3400, 0x5600});
        context.SetForeground({0xFFFF, 0, 0});
        // Attached after the two colours are set, so the lines start with the text call.
        context.SetRecorder(Record, &lines);
        // The box starts at 10.75 across and 20 - 9.5 = 10.5 down, is 3 * 7 = 21 wide and 9.5 +
        // 3.25 = 12.75 high. Fractions are dropped, which gives 10,10,21,12. It is filled in the
        // background colour, 0x1200 being 4608.
        context.DrawTextSubstring(10.75f, 20, text, 1, 3, font, true, 1, 1);
        // The box: 3 characters of 7, from the ascent above the baseline to the descent below.
        EXPECT_EQ(Join(lines),
                  "DrawTextSubstring 10.75,20 1,3 image; Save; SetForeground 4608,13312,22016; "
                  "FillRect 10,10,21,12; Restore");
        // The box borrowed the foreground between Save and Restore, so red is back.
        EXPECT_EQ(context.GetForeground().red, 0xFFFF);
        lines.clear();
        // The whole text goes the same way as a range, 0 to 6, and without the flag there is no
        // box.
        context.DrawText(2.5f, 4, text, font, false, 0, 0);
        EXPECT_EQ(Join(lines), "DrawTextSubstring 2.5,4 0,6");
        // A range beyond the text draws nothing.
        context.DrawTextSubstring(0, 0, text, 4, 3, font, false, 0, 0);
    }
    // Two calls, not three: the range 4 + 3 passes the end of the 6 characters and never reaches
    // the fonts.
    EXPECT_EQ(Join(fonts.calls), "draw 10.75,20 1,3 rtl broken; draw 2.5,4 0,6");
    QVGContextRelease(graphics);
    QVValueRelease(text);
    gQVContextFonts = saved;
}

// A printing context gets the stored bytes of PNG, GIF and JPEG data to embed; other formats
// and other representations give none, and clear what the descriptor held.
TEST_F(ContextTest, DescriptorsCarryTheStoredBytesOfDataImages) {
    // Twelve bytes are enough here, because the format is told from the opening bytes and the
    // image is not decoded.
    const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    const uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0};
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1};
    const uint8_t bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0};
    struct Case {
        const char* what;
        const uint8_t* bytes;
        uint32_t length;
        int32_t kind;
    } cases[] = {
        {"PNG", png, sizeof png, kQVImageDescriptorDataPNG},
        {"GIF", gif, sizeof gif, kQVImageDescriptorDataGIF},
        {"JPEG", jpeg, sizeof jpeg, kQVImageDescriptorDataJPEG},
        {"BMP", bmp, sizeof bmp, kQVImageDescriptorDataNone},
    };
    const uint8_t other = 0;
    for (const Case& test : cases) {
        QVImageRepRef rep = nullptr;
        ASSERT_TRUE(QVImageRepCreateWithBytes(test.bytes, test.length, rep));
        QVImageDescriptor descriptor;
        // Filled with stale values first, so the BMP case shows that all three fields are cleared
        // and not just left alone.
        descriptor.data_kind = 9;
        descriptor.data = &other;
        descriptor.data_length = 1;
        QVImageDescriptorSetEncodedData(descriptor, rep);
        EXPECT_EQ(descriptor.data_kind, test.kind) << test.what;
        if (test.kind == kQVImageDescriptorDataNone) {
            EXPECT_EQ(descriptor.data, nullptr) << test.what;
            EXPECT_EQ(descriptor.data_length, 0u) << test.what;
        } else {
            // An ASSERT, since the comparison below reads that many bytes from the descriptor.
            ASSERT_EQ(descriptor.data_length, test.length) << test.what;
            EXPECT_EQ(std::memcmp(descriptor.data, test.bytes, test.length), 0) << test.what;
        }
        QVImageRepRelease(rep);
    }
    // Pixels and a vector drawing have no file bytes to embed; nor has no representation.
    QVDataRef data = nullptr;
    const uint32_t pixel = 0xFF102030;
    ASSERT_TRUE(QVDataCreateWithBytes(reinterpret_cast<const uint8_t*>(&pixel), 4, data));
    QVImageRepRef pixels = nullptr;
    ASSERT_TRUE(QVImageRepCreateWithPixels(data, 1, 1, 0, true, pixels));
    // The test gives up its own reference as soon as the representation is made.
    QVValueRelease(data);
    const uint8_t drawing[] = {'X',  'J', 'D', 0, 0, 0, 0x80, 0x3F, 0, 0, 0x80,
                               0x3F, 0,   0,   0, 0, 1, 0,    0,    0, 0};
    QVImageRepRef vector = nullptr;
    ASSERT_TRUE(QVImageRepCreateWithDrawing(drawing, sizeof drawing, vector));
    // The null entry checks that having no representation is accepted and clears the descriptor as
    // the other two do.
    for (QVImageRepRef rep : {pixels, vector, QVImageRepRef(nullptr)}) {
        QVImageDescriptor descriptor;
        descriptor.data_kind = kQVImageDescriptorDataPNG;
        descriptor.data = &other;
        descriptor.data_length = 1;
        QVImageDescriptorSetEncodedData(descriptor, rep);
        EXPECT_EQ(descriptor.data_kind, kQVImageDescriptorDataNone);
        EXPECT_EQ(descriptor.data, nullptr);
        EXPECT_EQ(descriptor.data_length, 0u);
    }
    QVImageRepRelease(pixels);
    QVImageRepRelease(vector);
}

}  // namespace
