// The canvas value: its drawing properties, what reaches the context and when, the property
// stack, the canvases made by size, and the drawing operations on small canvases.
#include <bit>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>

#include "engine/canvas/canvas_private.h"
#include "engine/images/image_rep.h"
#include "engine/objects/font.h"
#include "engine/startup/engine.h"
#include "tests/engine/canvas/canvas_fixture.h"

namespace {

// Checks a canvas value against the graphics context beneath it. A setter changes the stored
// property, and the context receives it at the next push, made by QVCanvasApplyChanges or by a
// drawing call. The tests therefore look from two sides: the getters tell what is stored and
// State() what was pushed, while Pixel shows what the drawing left. SetUp gives each test an 8 by
// 8 canvas, and tests that need another size or a new canvas for each case call MakeCanvas.
// Numbers and Values hide the base class helpers of the same names.
class CanvasObjectTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check a canvas would be made on modules that did not start.
        if (HasFatalFailure()) return;
        canvas_ = MakeCanvas(8, 8);
        ASSERT_NE(canvas_.Get(), nullptr);
    }
    void TearDown() override {
        // The canvas has to go before the base class stops the canvas module; left to the
        // destructor, it would be released after the stop.
        canvas_.Reset();
        CanvasTest::TearDown();
    }

    // Lists that never come back empty-handed: with memory gone the empty list stands in, so
    // that the routines meet a list (builder code never hands them none).
    static QVAutoRef<QVProperListRef> Numbers(std::initializer_list<double> numbers) {
        return OrEmpty(CanvasTest::Numbers(numbers));
    }
    static QVAutoRef<QVProperListRef> Values(const std::vector<QVValueRef>& values) {
        return OrEmpty(CanvasTest::Values(values));
    }
    static QVAutoRef<QVProperListRef> OrEmpty(QVAutoRef<QVProperListRef> list) {
        // Reset takes over a reference, and the empty list is a shared constant, so one is
        // retained here for it to give up later.
        if (list.Get() == nullptr) list.Reset(QVValueRetain(kQVEmptyProperList));
        return list;
    }

    static QVAutoRef<QVValueRef> MakeCanvas(double width, double height) {
        QVAutoRef<QVValueRef> canvas;
        QVCanvasNewCanvasWithSize(Numbers({width, height}), &canvas.Out());
        // The message is streamed, and so taken out of the error slot, only when the check fails;
        // a successful call leaves the slot alone.
        EXPECT_NE(canvas.Get(), nullptr) << PendingMessage();
        return canvas;
    }
    QVGContextRef Context() const { return QVCanvasGetContext(canvas_); }
    // Looked up again at each call, because a save, a restore or a layer changes which state is on
    // top. Do not keep the reference across one of those.
    const QVGContextState& State() const { return *QVGContextGetState(Context()); }
    // The current state counts too, so a context with nothing saved has depth 1.
    static int Depth(QVGContextRef context) {
        int depth = 0;
        for (const QVGContextState* s = QVGContextGetState(context); s != nullptr; s = s->previous)
            ++depth;
        return depth;
    }
    std::string Name(void (*getter)(QVCanvasValueRef, QVStringRef*)) const {
        QVAutoStringRef name;
        getter(canvas_, &name.Out());
        return Text(name);
    }
    float Float(void (*getter)(QVCanvasValueRef, float*)) const {
        // Starts at -1 so that a getter that writes nothing fails the comparisons with 0 and 1.
        float value = -1;
        getter(canvas_, &value);
        return value;
    }
    // 0xAARRGGBB of the pixel.
    static uint32_t Pixel(QVValueRef canvas, uint32_t x, uint32_t y) {
        // Rows are taken to follow each other without padding: on a canvas 8 wide, pixel (2, 3) is
        // word 3 * 8 + 2 = 26. Nothing checks the range, so x and y must lie inside the canvas.
        QVGContextRef context = QVCanvasGetContext(canvas);
        return static_cast<const uint32_t*>(
            QVGContextGetPixels(context))[y * QVGContextGetWidth(context) + x];
    }
    static QVAutoRef<QVValueRef> Solid(float r, float g, float b, float a = 1) {
        QVAutoRef<QVValueRef> paint;
        QVCanvasSolidPaintMakeWithColor(Color(r, g, b, a), &paint.Out());
        return paint;
    }
    static QVAutoRef<QVValueRef> RectPath(float l, float t, float r, float b) {
        QVAutoRef<QVValueRef> path;
        QVCanvasPathMakeWithRectangle(Rect(l, t, r, b), &path.Out());
        return path;
    }
    // The returned reference is usually a temporary. It lives to the end of the full expression,
    // which covers the call it is passed to, so S("x") can stand directly in an argument list.
    static QVAutoStringRef S(const char* text) {
        QVAutoStringRef string;
        EXPECT_TRUE(QVStringCreateWithCString(text, string.Out()));
        return string;
    }

    QVAutoRef<QVValueRef> canvas_;
};

TEST_F(CanvasObjectTest, ANewCanvasHasTheDefaultProperties) {
    EXPECT_EQ(Name(QVCanvasGetFillRuleAsString), "non zero");
    EXPECT_EQ(Name(QVCanvasGetBlendModeAsString), "source over");
    EXPECT_EQ(Name(QVCanvasGetImageResizeQualityAsString), "medium");
    EXPECT_EQ(Name(QVCanvasGetJoinStyleAsString), "bevel");
    EXPECT_EQ(Name(QVCanvasGetCapStyleAsString), "butt");
    EXPECT_EQ(Float(QVCanvasGetOpacity), 1);
    EXPECT_EQ(Float(QVCanvasGetStrokeWidth), 0);
    EXPECT_EQ(Float(QVCanvasGetMiterLimit), 0);
    EXPECT_EQ(Float(QVCanvasGetDashPhase), 0);
    // Each flag starts as the opposite of the expected default, so a getter that leaves its
    // argument untouched is noticed.
    bool antialias = false, stippled = true;
    QVCanvasGetAntialias(canvas_, &antialias);
    QVCanvasGetStippled(canvas_, &stippled);
    EXPECT_TRUE(antialias);
    EXPECT_FALSE(stippled);

    QVAutoRef<QVValueRef> paint, color, font, default_font;
    QVCanvasGetPaint(canvas_, &paint.Out());
    ASSERT_EQ(QVValueGetTypeInfo(paint), kQVCanvasSolidPaintTypeInfo);
    QVCanvasSolidPaintGetColor(paint, &color.Out());
    // Compared by reference, not by components: the check holds only if making an equal colour
    // gives the same shared value.
    EXPECT_EQ(color.Get(), Color(0, 0, 0, 1).Get());
    QVCanvasGetFont(canvas_, &font.Out());
    ASSERT_TRUE(QVCanvasGetDefaultFont(default_font.Out()));
    QVValueRetain(default_font.Get());  // the default font is lent, not given
    EXPECT_EQ(font.Get(), default_font.Get());
    QVAutoRef<QVProperListRef> dashes;
    QVCanvasGetDashes(canvas_, &dashes.Out());
    EXPECT_EQ(QVProperListGetLength(dashes), 0u);
}

// Each setter with a recognised and an unknown name: whether the property changes, and whether
// the context receives it at the next push (seen by spoiling the context's own value first: an
// unknown name leaves the spoiled value).
TEST_F(CanvasObjectTest, NamedSettersChangeOnlyOnKnownNames) {
    struct Case {
        const char* what;
        void (*set)(QVStringRef, QVCanvasValueRef);
        void (*get)(QVCanvasValueRef, QVStringRef*);
        const char* name;
        const char* stored;
        // Writes straight into the context, behind the canvas's back. A known name must overwrite
        // this at the next push. An unknown one must leave it, so those cases spoil with a value
        // that differs from the stored one and then look for it: the stored fill rule is "non
        // zero", the spoiled value is even odd, and even odd must survive.
        std::function<void(QVGContextRef)> spoil;
        std::function<bool(const QVGContextState&)> pushed;
    };
    // Case does not matter, as "EVEN ODD" is accepted and reads back as "even odd", but spacing
    // does: "evenodd" and "sourceover" are unknown. An unknown name is ignored without raising an
    // error.
    const Case cases[] = {
        {"even odd in capitals", QVCanvasSetFillRuleAsString, QVCanvasGetFillRuleAsString,
         "EVEN ODD", "even odd", [](QVGContextRef c) { QVGContextSetFillRule(c, 0); },
         [](const QVGContextState& s) { return s.fill_rule == kQVGFillRuleEvenOdd; }},
        {"unknown fill rule", QVCanvasSetFillRuleAsString, QVCanvasGetFillRuleAsString, "evenodd",
         "non zero", [](QVGContextRef c) { QVGContextSetFillRule(c, 1); },
         [](const QVGContextState& s) { return s.fill_rule == kQVGFillRuleEvenOdd; }},
        {"round join", QVCanvasSetJoinStyleAsString, QVCanvasGetJoinStyleAsString, "Round", "round",
         [](QVGContextRef c) { QVGContextSetStrokeJoinStyle(c, 0); },
         [](const QVGContextState& s) { return s.join_style == kQVGJoinStyleRound; }},
        {"unknown join", QVCanvasSetJoinStyleAsString, QVCanvasGetJoinStyleAsString, "mitre",
         "bevel", [](QVGContextRef c) { QVGContextSetStrokeJoinStyle(c, 2); },
         [](const QVGContextState& s) { return s.join_style == kQVGJoinStyleMiter; }},
        {"square cap", QVCanvasSetCapStyleAsString, QVCanvasGetCapStyleAsString, "square", "square",
         [](QVGContextRef c) { QVGContextSetStrokeCapStyle(c, 0); },
         [](const QVGContextState& s) { return s.cap_style == kQVGCapStyleSquare; }},
        {"unknown cap", QVCanvasSetCapStyleAsString, QVCanvasGetCapStyleAsString, "flat", "butt",
         [](QVGContextRef c) { QVGContextSetStrokeCapStyle(c, 1); },
         [](const QVGContextState& s) { return s.cap_style == kQVGCapStyleRound; }},
        {"multiply", QVCanvasSetBlendModeAsString, QVCanvasGetBlendModeAsString, "Multiply",
         "multiply", [](QVGContextRef c) { QVGContextSetBlendMode(c, 1); },
         [](const QVGContextState& s) { return s.blend_mode == kQVGBlendModeMultiply; }},
        {"unknown blend mode", QVCanvasSetBlendModeAsString, QVCanvasGetBlendModeAsString,
         "sourceover", "source over", [](QVGContextRef c) { QVGContextSetBlendMode(c, 1); },
         [](const QVGContextState& s) { return s.blend_mode == 1; }},
    };
    for (const Case& c : cases) {
        QVAutoRef<QVValueRef> canvas = MakeCanvas(2, 2);
        QVGContextRef context = QVCanvasGetContext(canvas);
        // Pushes whatever is still waiting from the making of the canvas. Left waiting, it would
        // overwrite the spoiled value at the second push and hide whether the setter marked
        // anything.
        QVCanvasApplyChanges(canvas);
        c.spoil(context);
        c.set(S(c.name), canvas);
        EXPECT_EQ(PendingType(), "") << c.what;
        QVAutoStringRef stored;
        c.get(canvas, &stored.Out());
        EXPECT_EQ(Text(stored), c.stored) << c.what;
        QVCanvasApplyChanges(canvas);
        EXPECT_TRUE(c.pushed(*QVGContextGetState(context))) << c.what;
    }
}

TEST_F(CanvasObjectTest, NumbersAreStoredUnclampedAndLimitedByTheContext) {
    QVCanvasSetOpacity(2, canvas_);
    QVCanvasSetStrokeWidth(-3, canvas_);
    QVCanvasSetMiterLimit(4, canvas_);
    EXPECT_EQ(Float(QVCanvasGetOpacity), 2);
    EXPECT_EQ(Float(QVCanvasGetStrokeWidth), -3);
    QVCanvasApplyChanges(canvas_);
    // The canvas still answers 2, while the context holds 1: the limit is applied on the context's
    // side of the push, not by the setter.
    EXPECT_EQ(State().opacity, 1);
    EXPECT_EQ(State().miter_limit, 4);
    // Nothing dirty: the context keeps what it is given directly.
    QVGContextSetOpacity(Context(), 0.25f);
    QVCanvasApplyChanges(canvas_);
    EXPECT_EQ(State().opacity, 0.25f);
}

TEST_F(CanvasObjectTest, DashesHoldingANonNumberLeaveTheOldDashes) {
    QVCanvasSetDashes(Numbers({6, 3}), canvas_);
    QVCanvasSetDashPhase(1, canvas_);
    QVNumberRef one = nullptr;
    ASSERT_TRUE(QVNumberCreateWithReal(1, one));
    // The whole list is turned down for its one string; the valid 1 before it is not kept either.
    // Values gives up a reference to each element, so the constant string is retained first.
    QVCanvasSetDashes(Values({one, QVValueRetain(QVSTR("3"))}), canvas_);
    EXPECT_EQ(PendingType(), "");
    QVAutoRef<QVProperListRef> dashes;
    QVCanvasGetDashes(canvas_, &dashes.Out());
    EXPECT_EQ(Reals(dashes), (std::vector<double>{6, 3}));
    QVCanvasApplyChanges(canvas_);
    ASSERT_NE(State().dashes, nullptr);
    ASSERT_EQ(State().dashes->count, 2u);
    EXPECT_EQ(State().dashes->lengths[0], 6);
    // The phase is set by a call of its own, yet reaches the context in the same record as the
    // lengths, so both must be there after one push.
    EXPECT_EQ(State().dashes->phase, 1);
}

TEST_F(CanvasObjectTest, StippledRemakesOnlyASolidPaint) {
    QVAutoRef<QVValueRef> stop, gradient;
    QVCanvasGradientStopMake(0, Color(1, 0, 0), &stop.Out());
    // Values consumes one reference, and the stop variable releases its own at the end of the
    // test, hence the extra retain.
    QVCanvasGradientMakeWithRamp(0, Values({QVValueRetain(stop.Get())}), &gradient.Out());
    ASSERT_NE(gradient.Get(), nullptr) << PendingMessage();
    QVCanvasSetPaint(gradient, canvas_);
    QVCanvasApplyChanges(canvas_);
    QVCanvasSetStippled(true, canvas_);
    QVCanvasApplyChanges(canvas_);
    // The flag is stored by now, but a gradient is not made again for it, so the context keeps the
    // opaque style it was given before.
    EXPECT_EQ(State().fill_paint_style, kQVGPaintStyleOpaque);
    // The stored flag applies once the paint is set again.
    QVCanvasSetPaint(Solid(1, 0, 0), canvas_);
    QVCanvasApplyChanges(canvas_);
    EXPECT_EQ(State().fill_paint_style, kQVGPaintStyleStippled);
    // One paint serves both filling and stroking, so both styles have to follow the flag.
    EXPECT_EQ(State().stroke_paint_style, kQVGPaintStyleStippled);
}

TEST_F(CanvasObjectTest, SixSavesAndSixRestoresGiveEveryPropertyBack) {
    int depth = Depth(Context());
    for (int i = 0; i < 6; ++i) {
        // Each round saves before it changes anything, so the first state saved holds the
        // defaults: opacity 1, "non zero" and no dashes. The rounds then set opacities 0.1 to 0.6
        // and dash lengths 1 to 6, and the sixth restore must bring the defaults back.
        QVCanvasSaveState(canvas_);
        QVCanvasSetOpacity(0.1f * float(i + 1), canvas_);
        QVCanvasSetFillRuleAsString(S(i % 2 ? "non zero" : "even odd"), canvas_);
        QVCanvasSetPaint(Solid(0, 0, float(i) / 6), canvas_);
        QVCanvasSetDashes(Numbers({double(i + 1)}), canvas_);
    }
    // Saving the canvas also saves the state of its context, one for one, so the two stacks stay
    // in step.
    EXPECT_EQ(Depth(Context()), depth + 6);
    for (int i = 0; i < 6; ++i)
        QVCanvasRestoreState(canvas_);
    EXPECT_EQ(Depth(Context()), depth);
    EXPECT_EQ(Float(QVCanvasGetOpacity), 1);
    EXPECT_EQ(Name(QVCanvasGetFillRuleAsString), "non zero");
    QVAutoRef<QVProperListRef> dashes;
    QVCanvasGetDashes(canvas_, &dashes.Out());
    EXPECT_EQ(QVProperListGetLength(dashes), 0u);
    // A seventh restore changes nothing, not even the context's states.
    QVCanvasRestoreState(canvas_);
    EXPECT_EQ(Depth(Context()), depth);
    EXPECT_EQ(Float(QVCanvasGetOpacity), 1);
}

TEST_F(CanvasObjectTest, CanvasesBySize) {
    struct Case {
        std::vector<double> size;
        uint32_t width, height;
        const char* message;
    };
    // Sides are rounded up, so 10.2 becomes 11, and a single number serves for both, so {7} gives
    // 7 by 7. A wrong count raises the message QVCanvasScaleWithList uses too. The other bad sizes
    // pass the count and fail when the context is made. In the 70000 case each side is an ordinary
    // number, but the area is 4,900,000,000 pixels, more than 32 bits can count.
    const Case cases[] = {
        {{10.2, 3}, 11, 3, ""},
        {{7}, 7, 7, ""},
        {{1, 2, 3}, 0, 0, "Scale parameter must be a list of 1 or 2 numbers."},
        {{}, 0, 0, "Scale parameter must be a list of 1 or 2 numbers."},
        {{0, 4}, 0, 0, "could not create gcontext"},
        {{-2}, 0, 0, "could not create gcontext"},
        {{1e30, 1}, 0, 0, "could not create gcontext"},
        {{70000, 70000}, 0, 0, "could not create gcontext"},
        {{NAN, 1}, 0, 0, "could not create gcontext"},
    };
    for (const Case& c : cases) {
        std::vector<QVValueRef> numbers;
        // The numbers are made one by one because the Numbers helper takes an initializer list,
        // and a case holds its size in a vector.
        for (double n : c.size) {
            QVNumberRef number = nullptr;
            ASSERT_TRUE(QVNumberCreateWithReal(n, number));
            numbers.push_back(number);
        }
        QVAutoRef<QVValueRef> canvas;
        QVCanvasNewCanvasWithSize(Values(numbers), &canvas.Out());
        // Read once and kept, because reading empties the error slot and the text is needed again
        // below.
        std::string message = PendingMessage();
        EXPECT_EQ(message, c.message) << c.size.size();
        // An empty message marks a case that must succeed. The failing ones must also leave the
        // result null, and have no size to read.
        if (*c.message != 0) {
            EXPECT_EQ(canvas.Get(), nullptr);
            continue;
        }
        ASSERT_NE(canvas.Get(), nullptr);
        uint32_t width = 0, height = 0;
        QVCanvasGetPixelWidthOfCanvas(canvas, &width);
        QVCanvasGetPixelHeightOfCanvas(canvas, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST_F(CanvasObjectTest, PixelDataReadsAlphaFirst) {
    QVAutoRef<QVValueRef> canvas = MakeCanvas(2, 1);
    QVCanvasSetPaint(Solid(1, 0, 0), canvas);
    QVCanvasFillPath(RectPath(0, 0, 1, 1), canvas);
    QVAutoDataRef data;
    QVCanvasGetPixelDataOfCanvas(canvas, &data.Out());
    ASSERT_EQ(QVDataGetLength(data), 8u);
    const uint8_t* bytes = QVDataGetBytePtr(data);
    // Red comes out as alpha, red, green, blue. The context's own words are 0xAARRGGBB, which a
    // little-endian machine stores blue first, so these bytes are not simply the context's memory
    // there.
    EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{255, 255, 0, 0}));
    EXPECT_EQ(bytes[5] | bytes[6] | bytes[7], 0);
}

TEST_F(CanvasObjectTest, ThisCanvasIsTheCurrentOne) {
    QVAutoRef<QVValueRef> none;
    QVCanvasThisCanvas(&none.Out());
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_EQ(PendingMessage(), "no current canvas");
    // The returned value is what was current before; it has to be kept and handed to the matching
    // QVCanvasPopCurrent.
    QVValueRef previous = QVCanvasPushCurrent(Context());
    QVAutoRef<QVValueRef> current;
    QVCanvasThisCanvas(&current.Out());
    // The push was given a context, not a canvas value, so the result is compared with
    // QVCanvasGetCurrent and not with canvas_.
    EXPECT_EQ(current.Get(), QVCanvasGetCurrent());
    QVCanvasPretendToAssignToThisCanvas(current);
    current.Reset();
    QVCanvasPopCurrent(previous);
}

TEST_F(CanvasObjectTest, ClipBoundsAreARectangle) {
    QVCanvasClipToRect(Rect(1, 2, 5, 6), canvas_);
    QVAutoRef<QVValueRef> bounds;
    QVCanvasGetClipBounds(canvas_, &bounds.Out());
    ASSERT_NE(bounds.Get(), nullptr);
    // The clip was given by its edges 1, 2, 5, 6 and is read as origin and size, hence 5 - 1 = 4
    // and 6 - 2 = 4.
    EXPECT_EQ(Edges(bounds), (std::vector<float>{1, 2, 4, 4}));
}

// ---- Drawing operations ----

TEST_F(CanvasObjectTest, FillAtHalfOpacityCompositesOnce) {
    QVCanvasSetPaint(Solid(1, 1, 1), canvas_);
    QVCanvasSetOpacity(0.5f, canvas_);
    // Two overlapping rectangles in one fill: the overlap is not darker.
    QVAutoRef<QVValueRef> path = RectPath(0, 0, 4, 4);
    QVCanvasPathAddPath(RectPath(2, 2, 6, 6), &path.InOut());
    QVCanvasFillPath(path, canvas_);
    uint32_t single = Pixel(canvas_, 1, 1), overlap = Pixel(canvas_, 3, 3);
    EXPECT_EQ(single, overlap);
    // Half of 255 is 127.5, and the tolerance of 1 allows either rounding. Blending the overlap
    // twice would give 0.5 + 0.5 * 0.5 = 0.75, about 191.
    EXPECT_NEAR(int(single & 0xFF), 128, 1);
    // Whatever state the fill may have saved to apply the opacity must be gone again when it
    // returns.
    EXPECT_EQ(Depth(Context()), 1);
}

TEST_F(CanvasObjectTest, FillPathFillsWhatWasBuiltAndLeavesNoPath) {
    QVCanvasSetPaint(Solid(1, 1, 1), canvas_);
    QVCanvasMoveTo(Point(0, 0), canvas_);
    QVCanvasLineTo(Point(8, 0), canvas_);
    QVCanvasLineTo(Point(8, 4), canvas_);
    // The rectangle joins the path already begun and both are filled at once. The three points
    // make a triangle, closed by the fill along y = x / 2: pixel (7, 1) lies inside it, (1, 7)
    // inside the rectangle, and (1, 3) in neither.
    QVCanvasFillPath(RectPath(0, 6, 2, 8), canvas_);
    EXPECT_EQ(Pixel(canvas_, 7, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Pixel(canvas_, 1, 7) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Pixel(canvas_, 1, 3) & 0xFFFFFF, 0u);
    // A second fill in red would recolour anything still left in the path, so pixel (7, 1) staying
    // white shows that the path was used up.
    QVCanvasSetPaint(Solid(1, 0, 0), canvas_);
    QVCanvasFill(canvas_);
    EXPECT_EQ(Pixel(canvas_, 7, 1) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(CanvasObjectTest, StrokeUsesWidthAndDashes) {
    QVCanvasSetPaint(Solid(1, 1, 1), canvas_);
    QVCanvasSetStrokeWidth(2, canvas_);
    QVCanvasSetDashes(Numbers({2, 2}), canvas_);
    QVCanvasMoveTo(Point(0, 4), canvas_);
    QVCanvasLineTo(Point(8, 4), canvas_);
    QVCanvasStroke(canvas_);
    // A width of 2 around y = 4 covers rows 3 and 4. Dashes of 2 and 2 paint x from 0 to 2 and
    // from 4 to 6, so columns 0 and 4 are white and column 2 falls in a gap. Row 1 is outside the
    // width.
    EXPECT_EQ(Pixel(canvas_, 0, 3) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Pixel(canvas_, 2, 3) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(canvas_, 4, 4) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Pixel(canvas_, 4, 1) & 0xFFFFFF, 0u);
}

TEST_F(CanvasObjectTest, TransformListsAndTheirErrors) {
    QVCanvasScaleWithList(canvas_, Numbers({2}));
    QVCanvasTranslateWithList(canvas_, Numbers({1, 1}));
    QVGAffineTransform t = QVGContextGetDeviceTransform(Context());
    EXPECT_EQ(t.a, 2);
    // The translation is applied in the scaled space: moving by 1 after scaling by 2 gives 2
    // device pixels. In the other order tx would be 1.
    EXPECT_EQ(t.tx, 2);
    QVCanvasScaleWithList(canvas_, Numbers({1, 2, 3}));
    EXPECT_EQ(PendingMessage(), "Scale parameter must be a list of 1 or 2 numbers.");
    QVCanvasTranslateWithList(canvas_, Numbers({1}));
    EXPECT_EQ(PendingMessage(), "Translation parameter must be a list of 2 numbers.");
    // Lists of the wrong length raise an error and leave the transform as it was, so the scale is
    // still the 2 from the start of the test.
    EXPECT_EQ(QVGContextGetDeviceTransform(Context()).a, 2);
    // Drawn under the transform: a unit square at the origin covers (2..4, 2..4).
    QVCanvasSetPaint(Solid(1, 1, 1), canvas_);
    QVCanvasFillPath(RectPath(0, 0, 1, 1), canvas_);
    EXPECT_EQ(Pixel(canvas_, 3, 3) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Pixel(canvas_, 1, 1) & 0xFFFFFF, 0u);
}

// Clips push nothing: the antialias flag of the last push applies.
TEST_F(CanvasObjectTest, ClipsTakeTheAntialiasFlagLastPushed) {
    // Pushes the default flag, true. The false set next is then stored but not yet in the context,
    // which is the situation the clip has to meet.
    QVCanvasApplyChanges(canvas_);
    QVCanvasSetAntialias(false, canvas_);
    // The right edge at 4.5 cuts column 4 in half, so its value tells whether the clip was
    // antialiased: a hard edge would leave it either full or empty.
    QVCanvasClipToRect(Rect(0, 0, 4.5f, 8), canvas_);
    EXPECT_TRUE(State().antialias);
    QVCanvasSetPaint(Solid(1, 1, 1), canvas_);
    QVCanvasFillPath(RectPath(0, 0, 8, 8), canvas_);
    // The fill does push, so the flag reaches the context here, too late to change the clip
    // already made.
    EXPECT_FALSE(State().antialias);
    // Antialiased clip: the half-covered column is partly painted.
    uint32_t edge = Pixel(canvas_, 4, 0) & 0xFF;
    EXPECT_GT(edge, 0u);
    EXPECT_LT(edge, 255u);
    EXPECT_EQ(Pixel(canvas_, 5, 0) & 0xFF, 0u);
}

TEST_F(CanvasObjectTest, LayersWithAnOuterShadow) {
    struct Case {
        bool effect_only;
        bool source_seen;
    };
    for (Case c : {Case{true, false}, Case{false, true}}) {
        QVAutoRef<QVValueRef> canvas = MakeCanvas(16, 16);
        QVAutoRef<QVValueRef> effect;
        QVCanvasEffectMake(2, &effect.Out());
        QVCanvasEffectSetColor(Color(0, 0, 1), &effect.InOut());
        // With angle 0 the shadow moves 6 to the right: the square from 2 to 6 throws it on x from
        // 8 to 12 in the same rows. Pixel (3, 4) is therefore in the square alone and (10, 4) in
        // the shadow alone.
        QVCanvasEffectSetDistance(6, &effect.InOut());
        QVCanvasEffectSetAngle(0, &effect.InOut());
        QVCanvasEffectSetSize(0, &effect.InOut());
        if (c.effect_only)
            QVCanvasBeginEffectOnlyLayerWithEffect(effect, canvas);
        else
            QVCanvasBeginLayerWithEffect(effect, canvas);
        QVCanvasSetPaint(Solid(1, 0, 0), canvas);
        QVCanvasFillPath(RectPath(2, 2, 6, 6), canvas);
        // The effect shows on the canvas only once the layer is closed, so the pixels are read
        // after this call.
        QVCanvasEndLayer(canvas);
        uint32_t source = Pixel(canvas, 3, 4) & 0xFFFFFF;
        uint32_t shadow = Pixel(canvas, 10, 4) & 0xFFFFFF;
        EXPECT_EQ(source, c.source_seen ? 0xFF0000u : 0u) << c.effect_only;
        EXPECT_EQ(shadow, 0x0000FFu) << c.effect_only;
        // The paint set inside the layer went with it.
        QVAutoRef<QVValueRef> paint, color;
        // Each case has a new canvas, so the paint in force before the layer was the default black
        // one.
        QVCanvasGetPaint(canvas, &paint.Out());
        QVCanvasSolidPaintGetColor(paint, &color.Out());
        EXPECT_EQ(color.Get(), Color(0, 0, 0).Get());
    }
}

TEST_F(CanvasObjectTest, ColourOverlayLayer) {
    QVAutoRef<QVValueRef> effect;
    QVCanvasEffectMake(0, &effect.Out());
    QVCanvasEffectSetColor(Color(0, 1, 0), &effect.InOut());
    QVCanvasBeginLayerWithEffect(effect, canvas_);
    QVCanvasSetPaint(Solid(1, 0, 0), canvas_);
    QVCanvasFillPath(RectPath(0, 0, 4, 4), canvas_);
    QVCanvasEndLayer(canvas_);
    // The red square takes the colour of the effect, but only where the layer was drawn on; (6, 6)
    // stays empty.
    EXPECT_EQ(Pixel(canvas_, 1, 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(Pixel(canvas_, 6, 6) & 0xFFFFFF, 0u);
    // Ending with no layer open changes nothing.
    int depth = Depth(Context());
    QVCanvasEndLayer(canvas_);
    EXPECT_EQ(Depth(Context()), depth);
}

TEST_F(CanvasObjectTest, AlignmentsPackAndOthersDrawNothing) {
    const struct {
        int32_t horizontal, vertical, packed;
    } cases[] = {{-1, -1, 0}, {1, -1, 2}, {0, 0, 5}, {1, 1, 10}, {-1, 1, 8}};
    for (auto c : cases) {
        int32_t packed = -1;
        QVCanvasAlignmentEvaluate(c.horizontal, c.vertical, &packed);
        EXPECT_EQ(packed, c.packed) << c.horizontal << "," << c.vertical;
    }
    // A horizontal part of 3 unpacks to 2: no alignment, nothing pushed.
    QVCanvasSetOpacity(0.5f, canvas_);
    QVCanvasFillTextAligned(S("x"), 3, Rect(0, 0, 8, 8), canvas_);
    // The stored opacity is 0.5 by now, so the context's 1 shows that the call returned before
    // pushing anything.
    EXPECT_EQ(State().opacity, 1);
}

#ifndef _WIN32
// Text needs the engine's fonts: the engine opened over the canvas module's start, and closed
// before its stop (the graphics library, which the close stops, started again for it).
class CanvasTextTest : public CanvasObjectTest {
protected:
    void SetUp() override {
        CanvasObjectTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QVEngineOpen(0, nullptr, nullptr));
        opened_ = true;
    }
    void TearDown() override {
        if (opened_) {
            QVEngineClose();
            EXPECT_TRUE(QVGInitialize());
        }
        CanvasObjectTest::TearDown();
    }
    // Set only after the engine has opened. TearDown runs after a failed SetUp as well, and must
    // then not close an engine that never opened.
    bool opened_ = false;
};

// Aligned text against text drawn at the point the alignment must choose, in a face whose
// widths are known: every glyph of DejaVu Sans Mono advances 1233/2048 em, so "abcd" at 13
// pixels is 31.3 wide and measures 31. Centred in 100 it starts (100 - 31) / 2 = 34.5, cut to 34.
TEST_F(CanvasTextTest, AlignedTextStartsWhereItsKnownWidthPutsIt) {
    QVAutoRef<QVValueRef> font;
    QVCanvasFontMakeWithSize(S("DejaVu Sans Mono"), false, false, 13, &font.Out());
    ASSERT_NE(font.Get(), nullptr) << PendingMessage();
    QVFont* face = QVCanvasFontGetFont(font);
    // If another face were found in place of this one, the starting points below would be wrong
    // for reasons that have nothing to do with alignment. The product is 31.306, which the
    // whole-pixel cases round down to 31.
    ASSERT_NEAR(QVFontMeasureTextFloat(face, S("abcd"), QVGAffineTransformMakeIdentity()),
                4 * 1233 * 13 / 2048.0, 0.01)
        << "not the face the widths are known of";
    const float ascent = QVFontGetAscent(face), descent = QVFontGetDescent(face);
    struct Case {
        const char* what;
        int32_t horizontal, vertical;
        float left, top, right, bottom;
        float x, y;  // where the text must start, its baseline
    };
    // Right alignment starts at 100 - 31 = 69. In the box only 20 wide it starts at 20 - 31 = -11:
    // the text runs out to the left and is not held at the edge. Baselines sit one ascent below
    // the top, one descent above the bottom, or with the spare height shared equally, each cut to
    // a whole pixel.
    const Case cases[] = {
        {"centred, top", 0, -1, 0, 0, 100, 40, 34, std::trunc(ascent)},
        {"left, top, moved in", -1, -1, 5, 3, 105, 43, 5, 3 + std::trunc(ascent)},
        {"right, bottom", 1, 1, 0, 0, 100, 40, 69, std::trunc(40 - descent)},
        {"centred, middle", 0, 0, 10, 0, 110, 40, 10 + 34,
         std::trunc(ascent + (40 - (ascent + descent)) / 2)},
        {"right of a narrow box", 1, -1, 0, 0, 20, 40, -11, std::trunc(ascent)},
    };
    auto pixels = [](QVValueRef canvas) {
        QVAutoDataRef data;
        QVCanvasGetPixelDataOfCanvas(canvas, &data.Out());
        // The bytes belong to the data object, which is released when the lambda returns, so they
        // are copied out.
        const uint8_t* bytes = QVDataGetBytePtr(data);
        return std::vector<uint8_t>(bytes, bytes + QVDataGetLength(data));
    };
    for (const Case& c : cases) {
        // The same text is drawn on two equal canvases, once by alignment and once at the computed
        // point. Equal bytes mean that the alignment chose that very point.
        QVAutoRef<QVValueRef> aligned = MakeCanvas(120, 48), placed = MakeCanvas(120, 48);
        for (QVValueRef canvas : {aligned.Get(), placed.Get()})
            QVCanvasSetFont(font, canvas);
        int32_t alignment = 0;
        QVCanvasAlignmentEvaluate(c.horizontal, c.vertical, &alignment);
        QVCanvasFillTextAligned(S("abcd"), alignment, Rect(c.left, c.top, c.right, c.bottom),
                                aligned);
        QVCanvasFillText(S("abcd"), Point(c.x, c.y), placed);
        EXPECT_EQ(PendingType(), "") << c.what;
        std::vector<uint8_t> drawn = pixels(placed);
        EXPECT_EQ(pixels(aligned), drawn) << c.what;
        // Two blank canvases would also compare equal, so at least one byte must have been
        // painted.
        EXPECT_NE(drawn, std::vector<uint8_t>(drawn.size(), 0)) << c.what;
    }
}
#endif

TEST_F(CanvasObjectTest, MeasuringTheEmptyTextGivesWidthZero) {
    QVAutoRef<QVValueRef> bounds;
    QVCanvasMeasureText(S(""), canvas_, &bounds.Out());
    ASSERT_NE(bounds.Get(), nullptr);
    QVAutoRef<QVValueRef> font_value;
    QVCanvasGetFont(canvas_, &font_value.Out());
    QVFont* font = QVCanvasFontGetFont(font_value);
    std::vector<float> edges = Edges(bounds);
    EXPECT_EQ(edges[0], 0);
    EXPECT_EQ(edges[2], 0);
    // Bounds are relative to the start of the baseline with y running down, so the top is minus
    // the ascent. Even without a glyph the height is that of the font, ascent plus descent.
    EXPECT_EQ(edges[1], -QVFontGetAscent(font));
    EXPECT_EQ(edges[3], QVFontGetAscent(font) + QVFontGetDescent(font));
}

// A representation that cannot tell its size and has nothing to draw.
class SizelessRep : public QVImageRep {
public:
    uint32_t GetType() override { return kQVImageRepPixels; }
    // The size arguments are left unwritten, so a caller may use them only after a true result.
    bool GetGeometry(uint32_t&, uint32_t&) override { return false; }
};

TEST_F(CanvasObjectTest, ImagesDrawIntoTheirRectangle) {
    // Opaque red and blue, alpha first, drawn at their own size one pixel in.
    const uint8_t bytes[] = {255, 255, 0, 0, 255, 0, 0, 255};
    QVAutoDataRef data;
    ASSERT_TRUE(QVDataCreateWithBytes(bytes, sizeof bytes, data.Out()));
    QVAutoRef<QVValueRef> image, canvas = MakeCanvas(4, 1);
    QVCanvasImageMakeWithPixels(2, 1, data, &image.Out());
    ASSERT_NE(image.Get(), nullptr) << PendingMessage();
    // The destination is 2 by 1, the size of the image, so no scaling takes place and the bytes
    // can be compared exactly.
    QVCanvasDrawImage(image, Rect(1, 0, 3, 1), canvas);
    EXPECT_EQ(PendingType(), "");
    QVAutoDataRef drawn;
    QVCanvasGetPixelDataOfCanvas(canvas, &drawn.Out());
    const uint8_t* out = QVDataGetBytePtr(drawn);
    // Four bytes to a pixel: bytes 4 to 11 are pixels 1 and 2, which hold the image, and the rest
    // are pixels 0 and 3, which must stay empty.
    EXPECT_EQ(std::vector<int>(out + 4, out + 12), std::vector<int>(bytes, bytes + 8));
    EXPECT_EQ(out[0] | out[1] | out[2] | out[3] | out[12] | out[13] | out[14] | out[15], 0);

    // The right half of the image alone, stretched over the whole canvas (unfiltered, so that
    // no red comes in from beside the source rectangle).
    QVCanvasSetImageResizeQualityAsString(S("none"), canvas);
    // The source comes first and the destination last. One blue pixel is stretched to four, so
    // both ends of the canvas must be blue.
    QVCanvasDrawRectOfImage(Rect(1, 0, 2, 1), image, Rect(0, 0, 4, 1), canvas);
    EXPECT_EQ(Pixel(canvas, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(Pixel(canvas, 3, 0), 0xFF0000FFu);
}

// A compiled drawing of 4 by 4 filling itself with its default paint: drawn as an image it
// takes the canvas's paint, scaled to the destination.
TEST_F(CanvasObjectTest, ADrawingImagePaintsWithTheCanvasPaint) {
    std::vector<uint8_t> bytes = {'X', 'J', 'D', 0};
    // Appends the lowest byte first whatever the machine's own order is: 4 becomes 4, 0, 0, 0.
    auto word = [&](uint32_t w) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(w >> (8 * i)));
    };
    // Writes the bits of the float unchanged; a plain conversion to uint32_t would store its
    // rounded value instead.
    auto real = [&](float f) { word(std::bit_cast<uint32_t>(f)); };
    real(4), real(4);
    word(4);
    for (float f : {0.f, 0.f, 4.f, 4.f})
        real(f);
    // Fill with the default paint, no stroke, the rectangle, the end.
    const uint8_t opcodes[] = {2, 5, 5, 0, 13, 0};
    // The length, six bytes, goes ahead of the instructions themselves.
    word(sizeof opcodes);
    bytes.insert(bytes.end(), opcodes, opcodes + sizeof opcodes);
    QVAutoDataRef data;
    ASSERT_TRUE(QVDataCreateWithBytes(bytes.data(), bytes.size(), data.Out()));
    QVAutoRef<QVValueRef> image;
    QVCanvasImageMakeWithData(data, &image.Out());
    ASSERT_NE(image.Get(), nullptr) << PendingMessage();
    QVCanvasSetPaint(Solid(0, 1, 0), canvas_);
    QVCanvasDrawImage(image, Rect(0, 0, 6, 6), canvas_);
    EXPECT_EQ(PendingType(), "");
    EXPECT_EQ(Pixel(canvas_, 1, 1), 0xFF00FF00u);
    // The drawing is 4 by 4 and its destination 6 by 6, a scale of 1.5. Pixel (5, 5) lies beyond
    // the unscaled drawing, so it is green only if the scale was applied, and (7, 7) is outside
    // both.
    EXPECT_EQ(Pixel(canvas_, 5, 5), 0xFF00FF00u);
    EXPECT_EQ(Pixel(canvas_, 7, 7), 0u);
}

// A PNG that python3-cairo made, drawn into a rectangle of its own size, gives exactly the
// pixels cairo paints of it.
TEST_F(CanvasObjectTest, APngDrawnAtItsSizeIsCairosPaintingOfIt) {
#ifndef ZQ_CANVAS_IMAGE_REFERENCE
    GTEST_SKIP() << "no python3-cairo reference where the tests were configured";
#else
    auto read = [](const char* name) {
        std::ifstream file(std::string(ZQ_CANVAS_IMAGE_REFERENCE) + "/" + name, std::ios::binary);
        // A file that cannot be opened gives an empty vector, which the two assertions below catch
        // before anything is drawn.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
    };
    std::vector<uint8_t> png = read("picture.png"), painted = read("picture.painted");
    ASSERT_FALSE(png.empty());
    ASSERT_EQ(painted.size(), 7u * 5 * 4);
    QVAutoDataRef data;
    ASSERT_TRUE(QVDataCreateWithBytes(png.data(), png.size(), data.Out()));
    QVAutoRef<QVValueRef> image, canvas = MakeCanvas(7, 5);
    QVCanvasImageMakeWithData(data, &image.Out());
    ASSERT_NE(image.Get(), nullptr) << PendingMessage();
    QVCanvasDrawImage(image, Rect(0, 0, 7, 5), canvas);
    EXPECT_EQ(PendingType(), "");
    // Reads the context's own memory rather than the alpha-first copy, so the reference must have
    // the same byte order and unpadded rows of 7 * 4 = 28 bytes.
    const uint8_t* pixels =
        static_cast<const uint8_t*>(QVGContextGetPixels(QVCanvasGetContext(canvas)));
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + painted.size()), painted);
#endif
}

TEST_F(CanvasObjectTest, AnImageThatCannotDrawRaisesOrPaintsNothing) {
    // Representations live in foundation blocks: their release frees one.
    void* block = nullptr;
    ASSERT_TRUE(QVMemoryNew(sizeof(SizelessRep), block));
    SizelessRep* rep = new (block) SizelessRep;
    QVAutoRef<QVValueRef> image;
    ASSERT_TRUE(QVCanvasImageCreateWithImageRep(rep, image.Out()));
    // Gives up the test's own reference. The image is used further down, so it has to hold one of
    // its own.
    rep->Release();
    QVCanvasSetOpacity(0.5f, canvas_);
    QVCanvasDrawImage(image, Rect(0, 0, 8, 8), canvas_);
    EXPECT_EQ(PendingMessage(), "Unable to get image geometry.");
    // The pending opacity reached the context although the drawing failed: properties are pushed
    // even when the size cannot be told.
    EXPECT_EQ(State().opacity, 0.5f);

    // As a pattern it cannot be locked: no paint, so nothing is drawn, not the white before.
    QVCanvasSetOpacity(1, canvas_);
    QVCanvasSetPaint(Solid(1, 1, 1), canvas_);
    QVCanvasFillPath(RectPath(0, 0, 4, 8), canvas_);
    QVAutoRef<QVValueRef> pattern;
    QVCanvasPatternMakeWithImage(image, &pattern.Out());
    QVCanvasSetPaint(pattern, canvas_);
    // Covers only the right half. Had the white paint stayed in force, pixel (6, 1) would be white
    // like the left half; it stays empty and no error is raised.
    QVCanvasFillPath(RectPath(4, 0, 8, 8), canvas_);
    EXPECT_EQ(PendingType(), "");
    EXPECT_EQ(Pixel(canvas_, 1, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Pixel(canvas_, 6, 1) & 0xFFFFFF, 0u);
}

TEST_F(CanvasObjectTest, APatternIsRemadeAfterEachTransform) {
    const uint8_t bytes[] = {255, 0, 255, 0};
    QVAutoDataRef data;
    ASSERT_TRUE(QVDataCreateWithBytes(bytes, sizeof bytes, data.Out()));
    QVAutoRef<QVValueRef> image, pattern;
    QVCanvasImageMakeWithPixels(1, 1, data, &image.Out());
    QVCanvasPatternMakeWithImage(image, &pattern.Out());
    ASSERT_NE(pattern.Get(), nullptr) << PendingMessage();
    QVCanvasSetPaint(pattern, canvas_);
    QVCanvasFillPath(RectPath(0, 0, 8, 8), canvas_);
    EXPECT_EQ(Pixel(canvas_, 5, 5), 0xFF00FF00u);
    // A reference into the live payload, so each step's effect shows through it without another
    // lookup. Bit 0 is the one that asks for the paint to be made again at the next push.
    uint16_t& dirty = QVCanvasPayloadOfCanvas(canvas_).dirty;
    struct Step {
        const char* what;
        std::function<void()> run;
        bool remade;
    };
    // A pattern depends on the transform and on the resize quality, so a change of either marks
    // it. An unknown quality name changes nothing, and the stippled flag concerns solid paints,
    // not this one.
    const Step steps[] = {
        {"scale", [&] { QVCanvasScale(canvas_, 2, 2); }, true},
        {"rotate", [&] { QVCanvasRotate(canvas_, 10); }, true},
        {"translate", [&] { QVCanvasTranslate(canvas_, 1, 0); }, true},
        {"resize quality", [&] { QVCanvasSetImageResizeQualityAsString(S("none"), canvas_); },
         true},
        {"unknown resize quality",
         [&] { QVCanvasSetImageResizeQualityAsString(S("nearest"), canvas_); }, false},
        {"stippled", [&] { QVCanvasSetStippled(true, canvas_); }, false},
    };
    for (const Step& step : steps) {
        // Pushing clears the marks of the step before, so a bit found set below can come only from
        // the step just run.
        QVCanvasApplyChanges(canvas_);
        step.run();
        EXPECT_EQ((dirty & 1) != 0, step.remade) << step.what;
    }
    // A solid paint does not care for the transform.
    QVCanvasSetPaint(Solid(1, 1, 1), canvas_);
    QVCanvasApplyChanges(canvas_);
    QVCanvasScale(canvas_, 2, 2);
    // The solid paint was pushed before the scale, so the bit was clear and has to remain so.
    EXPECT_EQ(dirty & 1, 0);
}

TEST_F(CanvasObjectTest, SaveAndRestorePushNothing) {
    // Brings the context level with the canvas, so that the 0.5 set next is the only difference
    // between them.
    QVCanvasApplyChanges(canvas_);
    QVCanvasSetOpacity(0.5f, canvas_);
    QVCanvasSaveState(canvas_);
    // The save records the stored 0.5 without handing it over, so the context's saved state and
    // its current one both still hold 1.
    EXPECT_EQ(State().opacity, 1);
    QVCanvasRestoreState(canvas_);
    EXPECT_EQ(State().opacity, 1);
    // Popped: every property is pushed again at the next drawing.
    EXPECT_EQ(QVCanvasPayloadOfCanvas(canvas_).dirty, kQVCanvasDirtyAll);
    // The opacity was set before the save, so the restore returns to 0.5, while the context holds
    // 1. Marking every property is what brings the two together at the next drawing.
    EXPECT_EQ(Float(QVCanvasGetOpacity), 0.5f);
}

}  // namespace
