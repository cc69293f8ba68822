/*
 * Builds small drawing programs as bytes, plays them onto a 32 by 32 context, and checks the
 * returned status, the pixels and the graphics state left behind. Drawing collects opcodes and
 * scalars in two streams and Bytes() joins them behind a header; the fixture's Play hands the
 * result to QVGDrawingPlay. Expected pixels are either read off at a few chosen points or made by
 * Direct, which runs the equivalent context calls on a fresh context for an exact comparison.
 * Tests that loop over cases give each case its own context, so what one draws or sets cannot
 * reach the next.
 */
#include "graphics/drawing.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics_fixture.h"

namespace {

// Being constexpr, the value 32 can go into float fields inside braces, as in the default
// rectangles below; a runtime uint32_t there would be a narrowing error.
constexpr uint32_t kSide = 32;

// Writes the byte form: the header, the scalars and the opcodes, little-endian.
struct Drawing {
    std::string magic = "XJD";
    uint8_t version = 0;
    float width = kSide;
    float height = kSide;
    std::vector<float> scalars;
    std::vector<uint8_t> opcodes;

    // Op and Num feed separate streams. The way their calls are interleaved is only for reading:
    // what the player sees is the order within the opcodes and the order within the scalars. Both
    // return the drawing itself so that calls can be chained.
    Drawing& Op(std::initializer_list<uint8_t> bytes) {
        opcodes.insert(opcodes.end(), bytes);
        return *this;
    }
    Drawing& Num(std::initializer_list<float> values) {
        scalars.insert(scalars.end(), values);
        return *this;
    }
    // Shifting rather than copying memory gives the same bytes on any host. The lowest byte goes
    // first, so 16 becomes 10 00 00 00 in hex.
    static void Word(std::vector<uint8_t>& out, uint32_t word) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(word >> (8 * i)));
    }
    // The magic is at offset 0, the version at 3, the width at 4, the height at 8, the scalar
    // count at 12 and the scalars from 16; the opcode count and the opcodes follow. With both
    // streams empty that is 20 bytes. Nothing is validated here, which lets the tests write faulty
    // headers. Cases that patch bytes by index depend on these offsets.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out(magic.begin(), magic.end());
        out.push_back(version);
        // The float's bits are written as they are, so negative values and NaN reach the player
        // unchanged.
        Word(out, std::bit_cast<uint32_t>(width));
        Word(out, std::bit_cast<uint32_t>(height));
        Word(out, uint32_t(scalars.size()));
        for (float scalar : scalars)
            Word(out, std::bit_cast<uint32_t>(scalar));
        Word(out, uint32_t(opcodes.size()));
        out.insert(out.end(), opcodes.begin(), opcodes.end());
        return out;
    }
};

// Opcodes of the drawing program.
enum : uint8_t {
    // A program has to end with this opcode; running out of opcodes first is reported as
    // kQVGDrawingStatusNoOpcodeLeft. Kinds, spreads, joins, caps and counts are also bytes in this
    // stream, while coordinates, colors and widths come from the scalars.
    kEnd = 0,
    kTransform = 1,
    kFill = 2,
    kFillRule = 4,
    kStroke = 5,
    kStrokeWidth = 7,
    kJoin = 8,
    kCap = 9,
    kDashes = 10,
    kRectangle = 13,
    kCircle = 15,
    kPolyline = 18,
    kPolygon = 19,
    kPath = 20,
};
// Paint kinds and path opcodes.
enum : uint8_t { kNoPaint = 0, kSolid = 1, kLinear = 2, kRadial = 3, kConical = 4, kDefault = 5 };
// Path opcodes are numbered apart from the drawing opcodes and hold only between kPath and the 0
// that ends the path. The same byte can therefore mean two things: 13 is kClose inside a path and
// kRectangle outside it.
enum : uint8_t {
    kMove = 1,
    kLine = 2,
    kCubic = 5,
    kSmoothCubic = 6,
    kQuadratic = 7,
    kSmoothQuadratic = 8,
    kClose = 13,
};

// A red square at (2, 2) to (10, 10), and a blue one at (12, 2) to (20, 10).
Drawing TwoSquares() {
    // No end opcode is added, so a caller can append kEnd, more shapes or a faulty opcode. The
    // drawing holds 16 scalars: two colors of four and two rectangles of four.
    Drawing d;
    // The stroke is turned off once and stays off for both squares, so their edges keep the plain
    // fill colors.
    d.Op({kFill, kSolid}).Num({1, 0, 0, 1}).Op({kStroke, kNoPaint});
    d.Op({kRectangle}).Num({2, 2, 8, 8});
    d.Op({kFill, kSolid}).Num({0, 0, 1, 1}).Op({kRectangle}).Num({12, 2, 8, 8});
    return d;
}

// Gives each test a blank context of its own in m_context, and static helpers for tests that need
// further contexts. The helpers taking a context work on whichever one is passed; Pixel, Blank and
// the shorter Play use m_context.
class DrawingTest : public GraphicsTest {
protected:
    void SetUp() override {
        // The base fixture is set up before the context is made, and TearDown goes the other way
        // round, releasing the context before the base is torn down.
        GraphicsTest::SetUp();
        m_context = NewContext();
        ASSERT_NE(m_context, nullptr);
    }
    void TearDown() override {
        QVGContextRelease(m_context);
        GraphicsTest::TearDown();
    }
    // Returns null when creation fails, so callers check before drawing. Whoever calls this owns
    // the context and has to release it.
    static QVGContextRef NewContext() {
        QVGContextRef context = nullptr;
        return QVGContextCreate(kSide, kSide, true, context) ? context : nullptr;
    }
    // Copies the surface, so the result stays usable after the context is released, which Direct
    // relies on. Rows are taken as tightly packed: pixel (x, y) is at index y * kSide + x.
    static std::vector<uint32_t> Pixels(QVGContextRef context) {
        const uint32_t* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(context));
        return std::vector<uint32_t>(pixels, pixels + kSide * kSide);
    }
    // Both coordinates have to be within 0 to 31, as the index is not checked. The whole surface
    // is copied for each call, so loops over many pixels call Pixels once instead.
    uint32_t Pixel(int x, int y) const { return Pixels(m_context)[y * kSide + x]; }
    // Zero means transparent in all four channels; opaque black has a nonzero alpha and would
    // count as drawn.
    bool Blank() const {
        for (uint32_t pixel : Pixels(m_context))
            if (pixel != 0) return false;
        return true;
    }
    // Counts the saved states by walking the previous links. Equal depths before and after a play
    // show that each state pushed was popped, also when the program stopped early.
    static int Depth(QVGContextRef context) {
        int depth = 0;
        for (const QVGContextState* s = QVGContextGetState(context); s != nullptr; s = s->previous)
            ++depth;
        return depth;
    }
    QVGDrawingStatus Play(const std::vector<uint8_t>& bytes, QVGPaintRef paint = nullptr) {
        return Play(m_context, bytes, paint);
    }
    // With the default rectangles source and destination are the same 32 by 32 square, so drawing
    // coordinates are pixel coordinates.
    static QVGDrawingStatus Play(QVGContextRef context, const std::vector<uint8_t>& bytes,
                                 QVGPaintRef paint = nullptr,
                                 QVGRectangle source = {0, 0, kSide, kSide},
                                 QVGRectangle destination = {0, 0, kSide, kSide}) {
        return QVGDrawingPlay(context, bytes.data(), bytes.size(), source, destination, paint);
    }
    // The pixels of the same scene made by direct calls, drawn antialiased on a fresh context.
    static std::vector<uint32_t> Direct(const std::function<void(QVGContextRef)>& draw) {
        QVGContextRef context = NewContext();
        // An empty vector never equals the 1024 pixels of a played context, so a failure here
        // fails the comparison instead of passing quietly.
        if (context == nullptr) return {};
        QVGContextSetShouldAntialias(context, true);
        draw(context);
        std::vector<uint32_t> pixels = Pixels(context);
        QVGContextRelease(context);
        return pixels;
    }
    QVGContextRef m_context = nullptr;
};

// A pixel word has alpha in its top byte, then red, green and blue, so these are the fully opaque
// colors.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// One drawing per status, and what stays drawn: nothing for a header in error, the shapes
// before the fault otherwise.
TEST_F(DrawingTest, EachFaultStopsTheProgramKeepingWhatWasDrawn) {
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> bytes;
        QVGDrawingStatus status;
        bool squares_drawn;
    };
    // The lists are copied: an initializer list's elements do not outlive the call.
    auto squares_then = [](std::initializer_list<uint8_t> opcode_list,
                           std::initializer_list<float> scalar_list = {}) {
        std::vector<uint8_t> opcodes(opcode_list);
        std::vector<float> scalars(scalar_list);
        return [=] {
            // The extra opcodes and scalars go after those of the squares, so the player meets the
            // fault only once both squares have been drawn.
            Drawing d = TwoSquares();
            d.opcodes.insert(d.opcodes.end(), opcodes.begin(), opcodes.end());
            d.scalars.insert(d.scalars.end(), scalars.begin(), scalars.end());
            return d.Bytes();
        };
    };
    // Starts from a whole drawing that ends properly and changes one header field, so the header
    // alone can account for the status. The returned lambda captures by copy and so holds its own
    // std::function, not a reference to the caller's temporary.
    auto header = [](const std::function<void(Drawing&)>& change) {
        return [=] {
            Drawing d = TwoSquares();
            d.Op({kEnd});
            change(d);
            return d.Bytes();
        };
    };
    const Case cases[] = {
        {"a whole drawing", squares_then({kEnd}), kQVGDrawingStatusNone, true},
        {"19 bytes",
         [] {
             // With just the end opcode the drawing takes 21 bytes; cut to 19 it is one short of
             // the 20 that the header and the two counts need.
             std::vector<uint8_t> bytes = Drawing().Op({kEnd}).Bytes();
             bytes.resize(19);
             return bytes;
         },
         kQVGDrawingStatusBadLength, false},
        {"a byte after the opcodes",
         [] {
             // The length has to match exactly: a spare byte is an error even though the program
             // before it is complete.
             std::vector<uint8_t> bytes = TwoSquares().Op({kEnd}).Bytes();
             bytes.push_back(0);
             return bytes;
         },
         kQVGDrawingStatusBadLength, false},
        {"a scalar count past the end",
         [] {
             std::vector<uint8_t> bytes = TwoSquares().Op({kEnd}).Bytes();
             // Bytes 12 to 15 hold the scalar count, 16 here. Changing the lowest and highest
             // makes it 0x3F0000FF, over a billion scalars. At four bytes each that is still just
             // below 2^32, so the size is too long without wrapping.
             bytes[12] = 0xFF;
             bytes[15] = 0x3F;
             return bytes;
         },
         kQVGDrawingStatusBadLength, false},
        {"an opcode count near 2^32",
         [] {
             std::vector<uint8_t> bytes = Drawing().Bytes();
             // Without scalars the opcode count is at offset 16. At 4294967295, adding the 20
             // bytes before the opcodes in 32 bits would wrap to 19 and look like a short drawing,
             // so the length check has to hold for such counts too.
             bytes[16] = bytes[17] = bytes[18] = bytes[19] = 0xFF;
             return bytes;
         },
         kQVGDrawingStatusBadLength, false},
        {"magic", header([](Drawing& d) { d.magic = "XJE"; }), kQVGDrawingStatusBadMagic, false},
        {"version 1", header([](Drawing& d) { d.version = 1; }), kQVGDrawingStatusBadVersion,
         false},
        {"negative width", header([](Drawing& d) { d.width = -1; }), kQVGDrawingStatusNegativeWidth,
         false},
        {"negative height", header([](Drawing& d) { d.height = -0.5f; }),
         kQVGDrawingStatusNegativeHeight, false},
        {"a rectangle with three scalars left", squares_then({kRectangle}, {0, 0, 30}),
         kQVGDrawingStatusNoScalarLeft, true},
        {"no end opcode", squares_then({}), kQVGDrawingStatusNoOpcodeLeft, true},
        {"a count whose next byte is missing", squares_then({kPolyline, 0x42}),
         kQVGDrawingStatusNoOpcodeLeft, true},
        {"an unknown opcode after two shapes", squares_then({21, kEnd}),
         kQVGDrawingStatusUnknownOpcode, true},
        {"an unknown path opcode", squares_then({kPath, kMove, 14, 0}, {0, 0}),
         kQVGDrawingStatusUnknownPathOpcode, true},
        {"paint kind 6", squares_then({kFill, 6, kEnd}), kQVGDrawingStatusUnknownPaintKind, true},
        {"transform kind 2", squares_then({kTransform, 2, kEnd}),
         kQVGDrawingStatusUnknownTransformKind, true},
        {"fill rule 2", squares_then({kFillRule, 2, kEnd}), kQVGDrawingStatusBadFillRule, true},
        {"join 3", squares_then({kJoin, 3, kEnd}), kQVGDrawingStatusBadJoin, true},
        {"cap 3", squares_then({kCap, 3, kEnd}), kQVGDrawingStatusBadCap, true},
        {"spread 3", squares_then({kFill, kLinear, 3, 0, 0, kEnd}), kQVGDrawingStatusBadSpread,
         true},
        {"an odd point count", squares_then({kPolygon, 3, kEnd}, {0, 0, 1, 1, 2, 2}),
         kQVGDrawingStatusOddPointCount, true},
        {"a point count too long for the scalars", squares_then({kPolygon, 0x45, 0x02, kEnd}),
         kQVGDrawingStatusNoScalarLeft, true},
        // Counts past 32 bits, and a ramp whose five scalars a stop would wrap 32 bits.
        {"a count of many continuation bytes",
         squares_then({kDashes, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x3E, kEnd}),
         kQVGDrawingStatusNoScalarLeft, true},
        {"a ramp of 2^30 stops",
         squares_then({kFill, kLinear, 0, 0, 0x40, 0x40, 0x40, 0x40, 0x00, kEnd}, {0, 0, 0, 0, 0}),
         kQVGDrawingStatusNoScalarLeft, true},
        {"a conical gradient short of its focal radius",
         squares_then({kFill, kConical, 0, 0, 1, kEnd}, {1, 1, 1, 1, 0, 0.5f, 0.5f}),
         kQVGDrawingStatusNoScalarLeft, true},
    };
    for (const Case& c : cases) {
        QVGContextRef context = NewContext();
        ASSERT_NE(context, nullptr);
        // Taken before the play, so the comparison does not depend on how many states a new
        // context starts with.
        int depth = Depth(context);
        EXPECT_EQ(Play(context, c.bytes()), c.status) << c.what;
        EXPECT_EQ(Depth(context), depth) << c.what;
        std::vector<uint32_t> pixels = Pixels(context);
        // Row 5 crosses both squares: column 5 is inside the red one and column 15 inside the blue
        // one.
        EXPECT_EQ(pixels[5 * kSide + 5], c.squares_drawn ? kRed : 0) << c.what;
        EXPECT_EQ(pixels[5 * kSide + 15], c.squares_drawn ? kBlue : 0) << c.what;
        // Whatever stopped the program drew nothing more.
        EXPECT_EQ(pixels[20 * kSide + 20], 0u) << c.what;
        QVGContextRelease(context);
    }
}

// The count is seen in where the scalars after the dash lengths begin: a rectangle whose four
// scalars follow them lands where it should only when the count read exactly its lengths.
TEST_F(DrawingTest, VariableCountsKeepBitSixAndShiftByEight) {
    // Pairs the encoded count with the number it stands for. A byte with bit 6 set says that
    // another follows, and that bit stays in the value: 0x45, 0x02 gives 0x45 * 256 + 2 = 17666.
    // Shifting by seven instead would give 8834.
    struct Case {
        std::vector<uint8_t> count;
        uint32_t value;
    };
    const Case cases[] = {{{0x05}, 5}, {{0x00}, 0}, {{0x3F}, 63}, {{0x45, 0x02}, 0x4502}};
    for (const Case& c : cases) {
        for (bool short_of_one : {false, true}) {
            // A count of 0 has no length to leave out; the resize below would cut off the last
            // scalar of the fill color instead.
            if (short_of_one && c.value == 0) continue;
            Drawing d;
            // With the stroke off the dashes never show. They are here only to use up scalars.
            d.Op({kFill, kSolid}).Num({1, 0, 0, 1}).Op({kStroke, kNoPaint, kDashes});
            d.opcodes.insert(d.opcodes.end(), c.count.begin(), c.count.end());
            // Appends the dash lengths, each 2, after the four color scalars. For a count of 5
            // that makes 9 scalars, or 8 when one short; then the fifth length is the rectangle's
            // 20 and only three scalars remain for the four it needs.
            d.scalars.resize(d.scalars.size() + c.value - (short_of_one ? 1 : 0), 2);
            d.Op({kRectangle, kEnd}).Num({20, 20, 8, 8});
            QVGContextRef context = NewContext();
            ASSERT_NE(context, nullptr);
            // One short, the lengths take the rectangle's first scalar and the rest too few.
            EXPECT_EQ(Play(context, d.Bytes()),
                      short_of_one ? kQVGDrawingStatusNoScalarLeft : kQVGDrawingStatusNone)
                << c.value;
            EXPECT_EQ(Pixels(context)[24 * kSide + 24], short_of_one ? 0 : kRed) << c.value;
            QVGContextRelease(context);
        }
    }
}

TEST_F(DrawingTest, SmoothSegmentsReflectTheRightControlPoint) {
    struct Case {
        const char* what;
        Drawing drawing;
        std::function<void(QVGContextRef)> direct;
    };
    // Wraps bare path opcodes in a program: black fill, no stroke, kPath, the path itself, then 0
    // to end the path and kEnd to end the program. The path's scalars follow the fill color, in
    // the order they are read.
    auto fill_only = [](Drawing d) {
        Drawing out;
        out.Op({kFill, kSolid}).Num({0, 0, 0, 1}).Op({kStroke, kNoPaint, kPath});
        out.opcodes.insert(out.opcodes.end(), d.opcodes.begin(), d.opcodes.end());
        out.scalars.insert(out.scalars.end(), d.scalars.begin(), d.scalars.end());
        out.Op({0, kEnd});
        return out;
    };
    Drawing quadratics, cubic_after_quadratic, cubic_after_close;
    // A smooth quadratic stores only its end point. The control (7, 26) mirrored about (12, 16)
    // gives (17, 6), and that mirrored about (17, 16) gives (17, 26), so the second reflection
    // starts from a point that was itself derived.
    quadratics.Op({kMove, kQuadratic, kSmoothQuadratic, kSmoothQuadratic})
        .Num({2, 16, 7, 26, 12, 16, 17, 16, 22, 16});
    // A smooth cubic mirrors only the control point of a cubic. After a quadratic its first
    // control is the current point (14, 16), not the (20, 4) that mirroring (8, 28) would give.
    cubic_after_quadratic.Op({kMove, kQuadratic, kSmoothCubic})
        .Num({2, 16, 8, 28, 14, 16, 24, 4, 30, 16});
    // Closing moves the current point back to the start (10, 10) but leaves the last control point
    // (20, 2) in place. Mirroring it about the start gives the first control (0, 18) of the next
    // cubic.
    cubic_after_close.Op({kMove, kCubic, kClose, kSmoothCubic})
        .Num({10, 10, 14, 2, 20, 2, 24, 10, 26, 26, 30, 20});
    const Case cases[] = {
        {"two smooth quadratics", fill_only(quadratics),
         [](QVGContextRef c) {
             QVGContextMoveTo(c, {2, 16});
             QVGContextQuadraticTo(c, {7, 26}, {12, 16});
             QVGContextQuadraticTo(c, {17, 6}, {17, 16});
             QVGContextQuadraticTo(c, {17, 26}, {22, 16});
         }},
        {"a smooth cubic after a quadratic", fill_only(cubic_after_quadratic),
         [](QVGContextRef c) {
             QVGContextMoveTo(c, {2, 16});
             QVGContextQuadraticTo(c, {8, 28}, {14, 16});
             QVGContextCubicTo(c, {14, 16}, {24, 4}, {30, 16});
         }},
        {"a smooth cubic after a close", fill_only(cubic_after_close),
         [](QVGContextRef c) {
             QVGContextMoveTo(c, {10, 10});
             QVGContextCubicTo(c, {14, 2}, {20, 2}, {24, 10});
             QVGContextCloseSubpath(c);
             QVGContextCubicTo(c, {0, 18}, {26, 26}, {30, 20});
         }},
    };
    for (const Case& c : cases) {
        QVGContextRef context = NewContext();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(Play(context, c.drawing.Bytes()), kQVGDrawingStatusNone) << c.what;
        // The paints match those fill_only writes, so a difference in pixels can only come from
        // the path.
        std::vector<uint32_t> expected = Direct([&](QVGContextRef direct) {
            QVGContextSetFillRGBAColor(direct, 0, 0, 0, 1);
            QVGContextSetStrokeNone(direct);
            c.direct(direct);
            QVGContextFillAndStroke(direct);
        });
        EXPECT_EQ(Pixels(context), expected) << c.what;
        QVGContextRelease(context);
    }
}

// The spec's own example of the reflections, as the control points of the curves it makes:
// through (10, 10), then (30, −10), then (50, 10), checked by a stroke whose every pixel agrees.
TEST_F(DrawingTest, SmoothQuadraticsOfTheExampleUseTheReflectedPoints) {
    Drawing d;
    d.width = 60;
    d.height = 20;
    d.Op({kFill, kNoPaint, kStroke, kSolid}).Num({0, 0, 0, 1}).Op({kStrokeWidth}).Num({1});
    d.Op({kPath, kMove, kQuadratic, kSmoothQuadratic, kSmoothQuadratic, 0, kEnd})
        .Num({0, 0, 10, 10, 20, 0, 40, 0, 60, 0});
    // Played into the middle of the context at half size, so the curves above and below show.
    QVGRectangle source = {0, -10, 60, 20}, destination = {1, 6, 30, 10};
    EXPECT_EQ(Play(m_context, d.Bytes(), nullptr, source, destination), kQVGDrawingStatusNone);
    std::vector<uint32_t> expected = Direct([&](QVGContextRef c) {
        // The source maps to the destination at half size, with its top at -10 landing on 6, so
        // the drawing's y of 0 lands on 11. Points are scaled first and then shifted: (10, 10)
        // goes to (6, 16).
        QVGContextTranslateCTM(c, 1, 11);
        QVGContextScaleCTM(c, 0.5f, 0.5f);
        QVGContextSetFillNone(c);
        QVGContextSetStrokeRGBAColor(c, 0, 0, 0, 1);
        QVGContextSetStrokeWidth(c, 1);
        QVGContextMoveTo(c, {0, 0});
        QVGContextQuadraticTo(c, {10, 10}, {20, 0});
        QVGContextQuadraticTo(c, {30, -10}, {40, 0});
        QVGContextQuadraticTo(c, {50, 10}, {60, 0});
        QVGContextFillAndStroke(c);
    });
    EXPECT_EQ(Pixels(m_context), expected);
}

TEST_F(DrawingTest, TheSourceRectangleMapsOntoTheDestination) {
    // 0, 0, 100, 50 onto 10, 10, 200, 100 doubles and shifts; here at a fifth of that, so the
    // context holds it: 0, 0, 10, 5 onto 1, 1, 20, 10.
    Drawing d;
    d.width = 10;
    d.height = 5;
    d.Op({kFill, kSolid}).Num({0, 0.5f, 0, 1}).Op({kStroke, kSolid}).Num({0, 0, 1, 1});
    d.Op({kStrokeWidth}).Num({1}).Op({kRectangle}).Num({2, 1, 6, 3}).Op({kEnd});
    EXPECT_EQ(Play(m_context, d.Bytes(), nullptr, {0, 0, 10, 5}, {1, 1, 20, 10}),
              kQVGDrawingStatusNone);
    // Drawn in destination units with no transform. The rectangle at (2, 1) sized 6 by 3 doubles
    // and shifts by 1 to (5, 3) sized 12 by 6, and the stroke width has to double with it, from 1
    // to 2.
    std::vector<uint32_t> expected = Direct([](QVGContextRef c) {
        QVGContextSetFillRGBAColor(c, 0, 0.5f, 0, 1);
        QVGContextSetStrokeRGBAColor(c, 0, 0, 1, 1);
        QVGContextSetStrokeWidth(c, 2);
        QVGContextAddRectangle(c, {5, 3, 12, 6});
        QVGContextFillAndStroke(c);
    });
    EXPECT_EQ(Pixels(m_context), expected);
}

TEST_F(DrawingTest, NothingIsDrawnForAnEmptySizeOrSource) {
    struct Case {
        const char* what;
        float width, height;
        QVGRectangle source;
    };
    const float infinity = INFINITY;
    // An empty or non-finite size is not a fault: the status stays kQVGDrawingStatusNone and the
    // context is left as it was.
    const Case cases[] = {
        {"width 0", 0, kSide, {0, 0, kSide, kSide}},
        {"height 0", kSide, 0, {0, 0, kSide, kSide}},
        {"a source of width 0", kSide, kSide, {0, 0, 0, kSide}},
        {"a source of height 0", kSide, kSide, {0, 0, kSide, 0}},
        {"an infinite source", kSide, kSide, {0, 0, infinity, kSide}},
        {"a source at NaN", kSide, kSide, {std::nanf(""), 0, kSide, kSide}},
    };
    for (const Case& c : cases) {
        Drawing d = TwoSquares();
        d.width = c.width;
        d.height = c.height;
        d.Op({kEnd});
        QVGContextRef context = NewContext();
        ASSERT_NE(context, nullptr);
        // A shifted matrix tells a transform that was kept from one that was reset to identity.
        QVGContextTranslateCTM(context, 1, 0);
        QVGAffineTransform before = QVGContextGetState(context)->transform;
        EXPECT_EQ(Play(context, d.Bytes(), nullptr, c.source), kQVGDrawingStatusNone) << c.what;
        const QVGContextState* state = QVGContextGetState(context);
        // Compares the bits, so even a change that float equality would accept, such as 0 becoming
        // -0, is caught.
        EXPECT_EQ(std::memcmp(&state->transform, &before, sizeof before), 0) << c.what;
        EXPECT_TRUE(QVGContextIsValid(context)) << c.what;
        for (uint32_t pixel : Pixels(context))
            ASSERT_EQ(pixel, 0u) << c.what;
        QVGContextRelease(context);
    }
}

TEST_F(DrawingTest, TheCallersSettingsComeInAndTheStateIsRestored) {
    // No paint set: the caller's red fill and 2-wide blue stroke.
    QVGContextSetFillRGBAColor(m_context, 1, 0, 0, 1);
    QVGContextSetStrokeRGBAColor(m_context, 0, 0, 1, 1);
    QVGContextSetStrokeWidth(m_context, 2);
    QVGContextSetShouldAntialias(m_context, false);
    // Copied by value: a pointer into the context would show the state after the play on both
    // sides of the comparisons below.
    const QVGContextState before = *QVGContextGetState(m_context);
    Drawing d;
    d.Op({kRectangle}).Num({4, 4, 10, 10});
    // Then everything changed, to be undone when the drawing ends.
    d.Op({kTransform, 1}).Num({2, 0, 0, 2, 1, 1}).Op({kFill, kSolid}).Num({0, 1, 0, 1});
    // No shape follows these settings, so they can show only by leaking into the caller's state.
    d.Op({kStrokeWidth}).Num({7}).Op({kJoin, 1, kCap, 2, kFillRule, 1, kDashes, 1}).Num({3});
    d.Op({kEnd});
    EXPECT_EQ(Play(d.Bytes()), kQVGDrawingStatusNone);
    EXPECT_EQ(Pixel(8, 8), kRed);
    // The stroke is centered on the edge at x 4 and is 2 wide, so it covers x from 3 to 5 and
    // column 4 is blue.
    EXPECT_EQ(Pixel(4, 8), kBlue);
    const QVGContextState& after = *QVGContextGetState(m_context);
    EXPECT_EQ(after.fill_paint, before.fill_paint);
    EXPECT_EQ(after.stroke_width, 2);
    EXPECT_EQ(after.join_style, before.join_style);
    EXPECT_EQ(after.cap_style, before.cap_style);
    EXPECT_EQ(after.fill_rule, before.fill_rule);
    EXPECT_EQ(after.dashes, before.dashes);
    EXPECT_FALSE(after.antialias);
    EXPECT_EQ(std::memcmp(&after.transform, &before.transform, sizeof before.transform), 0);
}

TEST_F(DrawingTest, PaintKindFiveIsTheCallersDefaultPaint) {
    Drawing d;
    d.Op({kFill, kDefault, kStroke, kNoPaint, kRectangle}).Num({0, 0, 8, 8}).Op({kEnd});
    QVGPaintRef green = nullptr;
    ASSERT_TRUE(QVGSolidPaintCreateWithRGBA(0, 1, 0, 1, green));
    // The caller's own fill differs from the default paint, so a play that merely kept the fill it
    // found would show red instead of green.
    QVGContextSetFillRGBAColor(m_context, 1, 0, 0, 1);
    EXPECT_EQ(Play(d.Bytes(), green), kQVGDrawingStatusNone);
    EXPECT_EQ(Pixel(4, 4), 0xFF00FF00u);
    QVGPaintRelease(green);
    // Without one, no paint: the caller's red is not used either.
    QVGContextRef bare = NewContext();
    ASSERT_NE(bare, nullptr);
    QVGContextSetFillRGBAColor(bare, 1, 0, 0, 1);
    EXPECT_EQ(Play(bare, d.Bytes()), kQVGDrawingStatusNone);
    EXPECT_EQ(Pixels(bare)[4 * kSide + 4], 0u);
    QVGContextRelease(bare);
}

// Each shape and each gradient kind against the same calls made directly.
TEST_F(DrawingTest, ShapesAndGradientsDrawAsTheirDirectCalls) {
    struct Case {
        const char* what;
        Drawing drawing;
        std::function<void(QVGContextRef)> direct;
    };
    // Opaque red at offset 0 to opaque blue at offset 1, the same two stops that gradient() writes
    // as scalars.
    auto ramp = [](QVGGradientRampRef& r_ramp) {
        const float offsets[] = {0, 1};
        const float colors[] = {1, 0, 0, 1, 0, 0, 1, 1};
        return QVGGradientRampCreateWithFloatColors(offsets, colors, 2, r_ramp);
    };
    // Gradients are given in a unit space, from (0, 0) to (1, 0) or as a circle of radius 1, and
    // this matrix places them on the surface: (0, 0) goes to (6, 16) and (1, 0) to (26, 16).
    const QVGAffineTransform across = {20, 0, 0, 20, 6, 16};
    auto gradient = [&](uint8_t kind, uint8_t spread) {
        Drawing d;
        // The byte after the spread says that a matrix follows, and its six scalars come before
        // those of the ramp.
        d.Op({kFill, kind, spread, 1})
            .Num({across.a, across.b, across.c, across.d, across.tx, across.ty});
        // The byte counts stops, not scalars. Each stop takes five scalars, with the colors of
        // both stops first and their offsets after them.
        d.Op({2}).Num({1, 0, 0, 1, 0, 0, 1, 1, 0, 1});
        // Only a conical gradient has these: the focal point and then the focal radius, read after
        // the ramp.
        if (kind == kConical) d.Num({0.3f, 0.2f, 0.1f});
        d.Op({kStroke, kNoPaint, kRectangle}).Num({0, 0, kSide, kSide}).Op({kEnd});
        return d;
    };
    auto direct_gradient = [&](uint8_t kind, QVGGradientSpread spread) {
        return [=](QVGContextRef c) {
            QVGGradientRampRef r = nullptr;
            QVGPaintRef paint = nullptr;
            // A failed assertion returns from this lambda only, not from the test. The surface
            // then stays blank, which the check against an empty picture below reports.
            ASSERT_TRUE(ramp(r));
            bool made = kind == kLinear
                            ? QVGLinearGradientPaintCreate({0, 0}, {1, 0}, r, spread, across, paint)
                        : kind == kRadial
                            ? QVGRadialGradientPaintCreate({0, 0}, 1, r, spread, across, paint)
                            : QVGConicalGradientPaintCreate({0.3f, 0.2f}, 0.1f, {0, 0}, 1, r,
                                                            spread, across, paint);
            // Released before the assertion, whose early return would skip it. The paint is drawn
            // with after this, so it has to keep what it needs of the ramp.
            r->Release();
            ASSERT_TRUE(made);
            QVGContextSetFillPaint(c, paint);
            QVGPaintRelease(paint);
            QVGContextSetStrokeNone(c);
            QVGContextAddRectangle(c, {0, 0, kSide, kSide});
            QVGContextFillAndStroke(c);
        };
    };
    // The stroke is half transparent, so the yellow fill shows through its inner half. Filling
    // after stroking, or leaving one out, would change the pixels.
    auto outlined = [](std::initializer_list<uint8_t> ops, std::initializer_list<float> nums) {
        Drawing d;
        d.Op({kFill, kSolid}).Num({1, 1, 0, 1}).Op({kStroke, kSolid}).Num({0, 0, 1, 0.5f});
        d.Op({kStrokeWidth}).Num({1.5f}).Op(ops).Num(nums).Op({kEnd});
        return d;
    };
    auto outline = [](const std::function<void(QVGContextRef)>& add) {
        return [=](QVGContextRef c) {
            QVGContextSetFillRGBAColor(c, 1, 1, 0, 1);
            QVGContextSetStrokeRGBAColor(c, 0, 0, 1, 0.5f);
            QVGContextSetStrokeWidth(c, 1.5f);
            add(c);
            QVGContextFillAndStroke(c);
        };
    };
    // Four points for the direct calls, where the count is in points. The count in the opcodes is
    // in scalars, 8 for the same shape, which is why an odd one is a fault.
    const QVGPoint zigzag[] = {{2, 2}, {28, 6}, {4, 16}, {26, 28}};
    // Three shapes have no name among the opcodes above and are written as numbers: 14 is the
    // rounded rectangle with its two radii last, 16 the ellipse as center and radii, and 17 the
    // line as two points.
    const Case cases[] = {
        {"rectangle", outlined({kRectangle}, {3, 4, 20, 11}), outline([](QVGContextRef c) {
             QVGContextAddRectangle(c, {3, 4, 20, 11});
         })},
        {"rounded rectangle", outlined({14}, {3, 4, 24, 20, 6, 4}), outline([](QVGContextRef c) {
             QVGContextAddRoundedRectangle(c, {3, 4, 24, 20}, {6, 4});
         })},
        {"circle", outlined({kCircle}, {16, 15, 11}), outline([](QVGContextRef c) {
             QVGContextAddEllipse(c, {16, 15}, {11, 11}, 0);
         })},
        {"ellipse", outlined({16}, {16, 15, 13, 7}), outline([](QVGContextRef c) {
             QVGContextAddEllipse(c, {16, 15}, {13, 7}, 0);
         })},
        {"line", outlined({17}, {2, 3, 29, 25}), outline([](QVGContextRef c) {
             QVGContextAddLine(c, {2, 3}, {29, 25});
         })},
        {"polyline", outlined({kPolyline, 8}, {2, 2, 28, 6, 4, 16, 26, 28}),
         outline([&](QVGContextRef c) { QVGContextAddPolyline(c, zigzag, 4); })},
        {"polygon", outlined({kPolygon, 8}, {2, 2, 28, 6, 4, 16, 26, 28}),
         outline([&](QVGContextRef c) { QVGContextAddPolygon(c, zigzag, 4); })},
        {"linear gradient", gradient(kLinear, 0), direct_gradient(kLinear, 0)},
        {"reflected linear gradient", gradient(kLinear, 1), direct_gradient(kLinear, 1)},
        {"radial gradient, repeated", gradient(kRadial, 2), direct_gradient(kRadial, 2)},
        {"conical gradient", gradient(kConical, 0), direct_gradient(kConical, 0)},
    };
    for (const Case& c : cases) {
        QVGContextRef context = NewContext();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(Play(context, c.drawing.Bytes()), kQVGDrawingStatusNone) << c.what;
        std::vector<uint32_t> expected = Direct(c.direct);
        EXPECT_EQ(Pixels(context), expected) << c.what;
        // Something was drawn, not two blanks agreeing.
        EXPECT_NE(expected, std::vector<uint32_t>(kSide * kSide, 0)) << c.what;
        QVGContextRelease(context);
    }
}

TEST_F(DrawingTest, AStoppedPathIsNeitherFilledNorStroked) {
    Drawing d;
    d.Op({kFill, kSolid}).Num({1, 0, 0, 1});
    // The path has the scalars it needs and is already closed when 14 stops it, so the triangle
    // could have been filled; it has to be dropped all the same.
    d.Op({kPath, kMove, kLine, kLine, kClose, 14}).Num({0, 0, 30, 0, 30, 30});
    EXPECT_EQ(Play(d.Bytes()), kQVGDrawingStatusUnknownPathOpcode);
    EXPECT_TRUE(Blank());
    // Nor is it left as the caller's current path.
    QVGContextSetFillRGBAColor(m_context, 1, 0, 0, 1);
    // If the triangle were still the current path, this fill would paint it red.
    QVGContextFill(m_context);
    EXPECT_TRUE(Blank());
}

// A width from outside data far past the surface: the stroke covers the whole context (and
// finishes; cairo's round pen would otherwise take vertices without end).
TEST_F(DrawingTest, AStrokeWiderThanAnySurfaceCoversIt) {
    for (uint8_t join : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        Drawing d;
        d.Op({kFill, kNoPaint, kStroke, kSolid}).Num({0, 0, 1, 1}).Op({kStrokeWidth}).Num({1e13f});
        // Six scalars make three points of an open line, so the stroke has one join and two caps,
        // and both kinds of outline are built at the huge width.
        d.Op({kJoin, join, kCap, 1, kPolyline, 6}).Num({2, 2, 30, 2, 16, 30}).Op({kEnd});
        QVGContextRef context = NewContext();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(Play(context, d.Bytes()), kQVGDrawingStatusNone) << int(join);
        for (uint32_t pixel : Pixels(context))
            ASSERT_EQ(pixel, kBlue) << int(join);
        QVGContextRelease(context);
    }
}

// Dashes of 1 along a line 1e7 long repeat more often than a stroke steps through: stroked solid
// (along 1e30, from outside data, stepping would never finish); a pattern the path repeats fewer
// times keeps its gaps.
TEST_F(DrawingTest, ADashPatternTooFineForItsPathIsStrokedSolid) {
    struct Case {
        float from, to;
        bool solid;
    };
    // The pattern is 1 on and 1 off, a period of 2: the first line holds 5 million periods and is
    // stroked solid, the second 16 and keeps its gaps.
    for (Case c : {Case{-5e6f, 5e6f, true}, Case{0, kSide, false}}) {
        Drawing d;
        d.Op({kFill, kNoPaint, kStroke, kSolid}).Num({0, 0, 1, 1}).Op({kStrokeWidth}).Num({2});
        d.Op({kDashes, 2}).Num({1, 1}).Op({17}).Num({c.from, 16, c.to, 16}).Op({kEnd});
        QVGContextRef context = NewContext();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(Play(context, d.Bytes()), kQVGDrawingStatusNone) << c.from;
        std::vector<uint32_t> pixels = Pixels(context);
        bool gaps = false;
        // A stroke 2 wide along y 16 fills rows 15 and 16, so row 15 is blue from side to side
        // unless a dash leaves a gap.
        for (uint32_t x = 0; x < kSide; ++x)
            gaps = gaps || pixels[15 * kSide + x] != kBlue;
        EXPECT_EQ(gaps, !c.solid) << c.from;
        QVGContextRelease(context);
    }
}

// Round caps are built from a pen whose vertices grow with its width, so a round pen's dashes
// cost more each: 645,000 periods of a pen 8 wide keep their gaps with butt caps and are
// stroked solid with round ones (a pen millions wide over many dashes stroked for minutes).
TEST_F(DrawingTest, RoundDashesPastTheirBudgetAreStrokedSolid) {
    for (uint8_t cap : {0, 1}) {
        Drawing d;
        d.Op({kFill, kNoPaint, kStroke, kSolid}).Num({0, 0, 1, 1}).Op({kStrokeWidth}).Num({8});
        d.Op({kCap, cap, kDashes, 2}).Num({1, 30}).Op({17}).Num({-1e7f, 16, 1e7f, 16});
        d.Op({kEnd});
        QVGContextRef context = NewContext();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(Play(context, d.Bytes()), kQVGDrawingStatusNone) << int(cap);
        std::vector<uint32_t> pixels = Pixels(context);
        bool gaps = false;
        for (uint32_t x = 0; x < kSide; ++x)
            gaps = gaps || pixels[16 * kSide + x] != kBlue;
        EXPECT_EQ(gaps, cap == 0) << int(cap);
        QVGContextRelease(context);
    }
}

// Past cairo's fixed-point coordinates by far a path is not drawn (cairo crashes on some), and
// the drawing goes on: the square after it shows.
TEST_F(DrawingTest, AShapeFarPastTheRasterIsNotDrawn) {
    Drawing d;
    d.Op({kFill, kSolid}).Num({1, 0, 0, 1}).Op({kStroke, kSolid}).Num({0, 0, 1, 1});
    // The second point is the one out of range. Drawn in full, the triangle would cover pixel (4,
    // 6): at that height its left edge is near x 2.7.
    d.Op({kStrokeWidth}).Num({2}).Op({kPolygon, 6}).Num({1.5f, 2, 3.7e19f, 512, 12, 42});
    // The red fill is still set from the start, so the square needs no paint of its own; only the
    // stroke is turned off.
    d.Op({kStroke, kNoPaint, kRectangle}).Num({20, 20, 8, 8}).Op({kEnd});
    EXPECT_EQ(Play(d.Bytes()), kQVGDrawingStatusNone);
    // A skipped shape must not leave the context in error, or what the caller draws next would be
    // lost too.
    EXPECT_TRUE(QVGContextIsValid(m_context));
    EXPECT_EQ(Pixel(4, 6), 0u);
    EXPECT_EQ(Pixel(24, 24), kRed);
}

}  // namespace
