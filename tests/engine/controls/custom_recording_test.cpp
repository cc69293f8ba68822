// The marks of a printed card as the printer library receives them: paths, strokes, groups,
// images, glyph runs and links, and the raster fallback for what it refuses.
#include "engine/media/printing/custom_recording_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/images/pattern.h"
#include "engine/media/printing/glyph_layout.h"
#include "engine/objects/font.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "foundation/name.h"
#include "graphics/context.h"
#include "graphics/image.h"
#include "graphics/library.h"
#include "graphics/raster.h"

namespace {

// Checks what a recording context sends to a printer backend when a card's drawing is replayed. A
// test draws into the context, sets the page mapping, then calls Replay; the backend turns the
// marks it receives into one line of text, which is compared with an expected string. The small
// text helpers fix the format of that line, so changing one changes expectations throughout. The
// backend also turns down some paints and images, which sends the context to its raster fallback,
// and it can be told to fail a glyph run.
std::string Number(double value) {
    char text[32];
    // "%g" drops trailing zeros, so 1.0 prints as "1" and 0.25 as "0.25", and keeps six
    // significant digits, which hides small float errors from the comparisons.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Writes a path in the style of SVG data. Both tables are indexed by the command's own value, so
// their order must follow the library's numbering: 2 is a move with one point, 4 a curve with
// three.
std::string PathText(const QVCustomPrinterPath& path) {
    static const char* const kNames[] = {"", "Z", "M", "L", "C", "Q"};
    static const int kPoints[] = {0, 0, 1, 1, 3, 2};
    std::string text;
    // Runs through the points of the whole path and is not reset per command, because the commands
    // share one flat array. For a move, a line and a close it goes 0, 1, 2 and stays at 2, as a
    // close takes no point.
    size_t point = 0;
    for (size_t i = 0; path.commands[i] != kQVCustomPrinterPathEnd; ++i) {
        int32_t command = path.commands[i];
        text += kNames[command];
        for (int p = 0; p < kPoints[command]; ++p, ++point)
            text += (p > 0 ? " " : "") + Number(path.points[point].x) + "," +
                    Number(path.points[point].y);
    }
    return text;
}

std::string TransformText(const QVCustomPrinterTransform& t) {
    return "[" + Number(t.xx) + " " + Number(t.xy) + " " + Number(t.yx) + " " + Number(t.yy) + " " +
           Number(t.tx) + " " + Number(t.ty) + "]";
}

std::string RectangleText(const QVCustomPrinterRectangle& r) {
    return Number(r.left) + "," + Number(r.top) + "," + Number(r.right) + "," + Number(r.bottom);
}

// Stands in for the printer library. It answers the capability questions with fixed rules and
// accepts the marks, writing the ones under test to the log; pages, anchors and bookmarks are
// accepted without a trace.
class LogBackend final : public QVCustomPrinterBackend {
public:
    void Destroy() override {}
    // Among gradients, linear ones alone are accepted; solid and pattern paints pass. The refusal
    // of a radial gradient is what the raster fallback test relies on.
    bool CanPaint(const QVCustomPrinterPaint& paint) override {
        return paint.kind != kQVCustomPrinterPaintGradient ||
               paint.gradient.kind == kQVCustomPrinterGradientLinear;
    }
    bool CanDrawImage(const QVCustomPrinterImage& image) override {
        return image.kind != kQVCustomPrinterImageGif;
    }
    bool CanGroup(const QVCustomPrinterGroup&) override { return true; }
    const char* GetError() override { return nullptr; }
    bool BeginDocument(const QVCustomPrinterDocument&) override { return true; }
    void AbandonDocument() override {}
    bool EndDocument() override { return true; }
    bool BeginPage(const QVCustomPrinterPage&) override { return true; }
    bool EndPage() override { return true; }
    bool BeginGroup(const QVCustomPrinterGroup& group) override {
        // The opacity arrives as a fraction, so it is scaled back to 0..255 and rounded: an
        // opacity of 128 arrives near 0.502 and logs as 128 again.
        Log("group(" + std::to_string(group.blend_mode) + "," +
            Number(std::round(group.opacity * 255)) + ")");
        return true;
    }
    bool EndGroup() override {
        Log("end-group");
        return true;
    }
    bool FillPath(const QVCustomPrinterPath& path, bool even_odd, const QVCustomPrinterPaint& paint,
                  const QVCustomPrinterTransform& transform,
                  const QVCustomPrinterRectangle& clip) override {
        Log("fill " + PathText(path) + (even_odd ? " eo" : "") + " " + PaintText(paint));
        // The transform and clip are kept aside instead of logged, which keeps the fill
        // expectations short. A later fill overwrites them, so they describe the last one.
        last_transform = TransformText(transform);
        last_clip = RectangleText(clip);
        return true;
    }
    bool StrokePath(const QVCustomPrinterPath& path, const QVCustomPrinterStroke& stroke,
                    const QVCustomPrinterPaint& paint, const QVCustomPrinterTransform&,
                    const QVCustomPrinterRectangle&) override {
        Log("stroke " + PathText(path) + " w" + Number(stroke.width) + " c" +
            std::to_string(stroke.cap) + " j" + std::to_string(stroke.join) + " " +
            PaintText(paint));
        return true;
    }
    bool DrawImage(const QVCustomPrinterImage& image, const QVCustomPrinterTransform& transform,
                   const QVCustomPrinterRectangle& clip) override {
        // Unlike a fill, an image logs its transform and clip in the line itself, since its
        // placement on the page is carried by nothing else.
        Log("image(" + std::to_string(image.kind) + ",#" + std::to_string(image.identity) + "," +
            std::to_string(image.width) + "x" + std::to_string(image.height) + ") " +
            TransformText(transform) + " " + RectangleText(clip));
        return true;
    }
    bool DrawGlyphs(const QVCustomPrinterGlyph*, uint32_t glyph_count, const char* text,
                    uint32_t text_length, const uint32_t* clusters, const QVCustomPrinterFont&,
                    const QVCustomPrinterPaint&, const QVCustomPrinterTransform& transform,
                    const QVCustomPrinterRectangle&) override {
        std::string entries;
        // The cluster array is read with one entry per byte of text, not per glyph or character,
        // so the loop is bounded by text_length.
        for (uint32_t i = 0; i < text_length; ++i)
            entries += (i > 0 ? " " : "") + std::to_string(clusters[i]);
        // The text is built from its pointer and length, so no closing zero is needed. The line is
        // logged before the result is returned, so a refused run shows up in the log too.
        Log("glyphs(" + std::to_string(glyph_count) + "," + std::string(text, text_length) + ",[" +
            entries + "]) " + TransformText(transform));
        return glyphs_succeed;
    }
    bool MakeAnchor(const QVCustomPrinterPoint&, const char*) override { return true; }
    bool MakeLink(const QVCustomPrinterRectangle& area, const char* target,
                  uint32_t kind) override {
        Log("link(" + std::string(target) + "," + RectangleText(area) + "," + std::to_string(kind) +
            ")");
        return true;
    }
    bool MakeBookmark(const QVCustomPrinterPoint&, const char*, uint32_t, uint8_t) override {
        return true;
    }

    // Puts "; " between entries but not before the first or after the last, so a single mark
    // compares equal to its bare text.
    void Log(const std::string& line) { log += (log.empty() ? "" : "; ") + line; }
    static std::string PaintText(const QVCustomPrinterPaint& paint) {
        switch (paint.kind) {
            case kQVCustomPrinterPaintSolid:
                return "rgb(" + Number(paint.solid.red) + "," + Number(paint.solid.green) + "," +
                       Number(paint.solid.blue) + ")";
            case kQVCustomPrinterPaintGradient:
                return "gradient(" + std::to_string(paint.gradient.kind) + "," +
                       std::to_string(paint.gradient.stop_count) + ")";
            case kQVCustomPrinterPaintPattern:
                // A pattern's own transform is part of the text because it holds the origin of the
                // tiling, which is separate from the transform of the filled path.
                return "pattern(" + std::to_string(paint.pattern.image.kind) + "," +
                       std::to_string(paint.pattern.image.width) + "x" +
                       std::to_string(paint.pattern.image.height) + ") " +
                       TransformText(paint.pattern.transform);
            default:
                return "none";
        }
    }

    std::string log;
    std::string last_transform, last_clip;
    // Set to false to make DrawGlyphs report failure; the other marks go on succeeding.
    bool glyphs_succeed = true;
};

// Starts the foundation before the graphics library and shuts them down in the opposite order.
// GoogleTest runs TearDown even when an assertion in SetUp fails.
class CustomRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        QVGFinalize();
        QVFinalize();
    }
    // Records the drawing of a 100 × 100 card placed 1:1 at the page's origin, then replays it.
    std::string Print(const std::function<void(QVContext&)>& draw) {
        LogBackend backend;
        // A fresh set of identities for each call, so the numbering in the expected text starts
        // again at #1. It and the backend are declared before the context, which holds on to them,
        // and so are destroyed after it.
        QVCustomImageIdentities identities;
        QVCustomRecordingContext context({0, 0, 100, 100}, backend, identities);
        draw(context);
        // The mapping is given after the drawing and before the replay. The page clip of 612 × 792
        // is larger than the card, so it cuts nothing and the expected clips come from the card
        // alone.
        context.SetMapping(1, 1, 0, 0, {0, 0, 612, 792});
        context.Replay();
        EXPECT_FALSE(context.InError());
        return backend.log;
    }
    // Makes an image of one colour, given as ARGB. An alpha byte other than 0xFF asks for a
    // context with transparency: 0xFF102030 gives an opaque image, 0 a masked one. The caller must
    // release the result.
    static QVGImageRef Image(uint32_t width, uint32_t height, uint32_t pixel) {
        QVGContextRef graphics = nullptr;
        EXPECT_TRUE(QVGContextCreate(width, height, (pixel >> 24) != 0xFF, graphics));
        auto pixels = static_cast<uint32_t*>(QVGContextGetPixels(graphics));
        // Fills the pixels as one run of width * height, which takes the rows to lie directly
        // after one another.
        for (uint32_t i = 0; i < width * height; ++i)
            pixels[i] = pixel;
        QVGImageRef image = nullptr;
        EXPECT_TRUE(QVGContextCreateImage(graphics, image));
        // The drawing context is finished with once the image exists, so it is released here and
        // the image alone is passed on.
        QVGContextRelease(graphics);
        return image;
    }
};

TEST_F(CustomRecordingTest, MarksBecomeTheLibrarysCalls) {
    // Static, so that the lambdas below can name the gradient without capturing it, and so that it
    // still exists when the recording is replayed.
    static const QVGradientFillStop kRamp[] = {{0, 0xFFFF0000}, {65535, 0xFF0000FF}};
    static const QVGradientFill kLinear = {3, 0, {0, 0}, {10, 0}, {0, 10}, kRamp, 2};
    struct Case {
        const char* name;
        std::function<void(QVContext&)> draw;
        std::string log;
    };
    const Case cases[] = {
        {"a filled rectangle at srcCopy and full opacity: no group",
         [](QVContext& c) {
             // Colour components run to 0xFFFF and reach the library as fractions, hence
             // rgb(1,0,0). The rectangle is x, y, width, height: {1, 2, 3, 4} has its far corner
             // at 1 + 3 = 4 and 2 + 4 = 6.
             c.SetForeground({0xFFFF, 0, 0});
             c.FillRect({1, 2, 3, 4});
         },
         "fill M1,2L4,2L4,6L1,6Z rgb(1,0,0)"},
        {"a group at half opacity",
         [](QVContext& c) {
             // Set before Begin, because the opacity belongs to the group: it appears in the
             // group's entry and the fill inside has a plain colour.
             c.SetOpacity(128);
             c.Begin(false);
             c.FillRect({0, 0, 2, 2});
             c.End();
         },
         "group(2,128); fill M0,0L2,0L2,2L0,2Z rgb(0,0,0); end-group"},
        {"a blending ink's group takes its blend mode",
         [](QVContext& c) {
             c.SetFunction(39);  // blendMultiply
             c.Begin(false);
             c.FillRect({0, 0, 2, 2});
             c.End();
         },
         "group(12,255); fill M0,0L2,0L2,2L0,2Z rgb(0,0,0); end-group"},
        {"a stroked rectangle of height 1 is a line through pixel centres",
         [](QVContext& c) {
             // Five pixels from 10 have their centres at 10.5 to 14.5, so the line is 4 long, not
             // 5. A closed outline of height 1 would run over itself.
             c.DrawRect({10, 20, 5, 1}, false);
         },
         "stroke M10.5,20.5L14.5,20.5 w1 c0 j2 rgb(0,0,0)"},
        {"a stroked rectangle of width 1 is a vertical line",
         [](QVContext& c) {
             c.DrawRect({10, 20, 1, 5}, false);
         },
         "stroke M10.5,20.5L10.5,24.5 w1 c0 j2 rgb(0,0,0)"},
        {"a wide line keeps its caps and joins",
         [](QVContext& c) {
             // Caps and joins come out in the library's own numbers: the arguments 0, 2 and 0 are
             // logged as c1 and j1, so they can't be copied into the expected text.
             c.SetLineAttributes(3, 0, 2, 0);
             // Both ends move by half a pixel to the pixel centres, so 0 to 10 becomes 0.5 to
             // 10.5.
             c.DrawLine(0, 0, 10, 0);
         },
         "stroke M0.5,0.5L10.5,0.5 w3 c1 j1 rgb(0,0,0)"},
        {"a gradient the library takes",
         [](QVContext& c) {
             c.SetGradientFill(&kLinear);
             c.FillRect({0, 0, 10, 10});
         },
         "fill M0,0L10,0L10,10L0,10Z gradient(1,2)"},
        {"a link",
         [](QVContext& c) {
             QVAutoStringRef target;
             // The assertion is allowed here because the lambda returns void. It leaves the lambda
             // alone, so Print would go on and the log would then fail to match.
             ASSERT_TRUE(QVStringCreateWithCString("#top", target.Out()));
             // The area is given as a width and height but sent as edges: 5 + 20 = 25 and 5 + 10 =
             // 15.
             c.AddLinkArea(target, {5, 5, 20, 10});
         },
         "link(#top,5,5,25,15,0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Print(c.draw), c.log);
    }
}

TEST_F(CustomRecordingTest, ARefusedGradientIsDrawnAtFourTimesTheResolution) {
    static const QVGradientFillStop kRamp[] = {{0, 0xFFFF0000}, {65535, 0xFF0000FF}};
    static const QVGradientFill kRadial = {4, 0, {5, 5}, {10, 5}, {5, 10}, kRamp, 2};
    std::string log = Print([](QVContext& c) {
        // The clip sets the size of the raster: 30 × 40 points at four pixels each way is 120 ×
        // 160. The scale of 0.25 brings that back to 30 × 40 at (10, 20).
        c.ClipToRect({10, 20, 30, 40});
        c.SetGradientFill(&kRadial);
        c.FillRect({10, 20, 30, 40});
    });
    // The clip's area as pixels, four to a point; the fill covers it whole, so its alpha is
    // only on or off.
    EXPECT_EQ(log, "image(2,#1,120x160) [0.25 0 0 0.25 10 20] 10,20,40,60");
}

TEST_F(CustomRecordingTest, PatternsAndNinePartImages) {
    uint32_t pixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFF00FF00, 0xFF0000FF};
    // The row length is in bytes: two pixels of four bytes make 8.
    QVGRaster raster{kQVGRasterFormatOpaque, 2, 2, 8, pixels};
    QVPatternRef pattern = nullptr;
    ASSERT_TRUE(QVPatternCreateWithRaster(raster, 1, 0, pattern));
    // A tiled fill sends the pattern's pixels placed at the paint's origin.
    std::string log = Print([&](QVContext& c) {
        c.SetFillStyle(kQVFillStyleTiled, pattern, 3, 4);
        c.FillRect({0, 0, 8, 8});
    });
    EXPECT_EQ(log, "fill M0,0L8,0L8,8L0,8Z pattern(1,2x2) [1 0 0 1 3 4]");
    // Released after Print has returned, so the pattern exists through both the drawing and the
    // replay.
    QVPatternRelease(pattern);
    // A nine-part image goes through the raster fallback, which stretches its centre.
    QVGImageRef image = Image(6, 6, 0xFF102030);
    log = Print([&](QVContext& c) {
        QVImageDescriptor descriptor;
        descriptor.image = image;
        // This flag makes the descriptor a nine-part image. The centre is the 2 × 2 square at (2,
        // 2), which leaves a border of 2 around it in the 6 × 6 image; at four pixels to a point
        // the raster is 24 × 24.
        descriptor.flags = kQVImageDescriptorCentre;
        descriptor.centre = {2, 2, 2, 2};
        c.DrawImage(descriptor, 0, 0, 6, 6, 10, 10);
    });
    EXPECT_EQ(log, "image(2,#1,24x24) [0.25 0 0 0.25 10 10] 10,10,16,16");
    QVGImageRelease(image);
}

TEST_F(CustomRecordingTest, CardsMapOntoThePageWithinItsClip) {
    LogBackend backend;
    QVCustomImageIdentities identities;
    // Built by hand because Print fixes the mapping at 1:1 and returns the log alone, while this
    // test needs the last transform and clip.
    QVCustomRecordingContext context({0, 0, 100, 100}, backend, identities);
    // Reaches to 110, past the card's edge at 100, so the clip has to do the cutting.
    context.FillRect({90, 90, 20, 20});
    context.SetMapping(2, 2, 72, 36, {0, 0, 200, 300});
    context.Replay();
    EXPECT_EQ(backend.last_transform, "[2 0 0 2 72 36]");
    // The card's clip (0, 0, 100, 100) on the page: 72..272 across, clamped to 200.
    EXPECT_EQ(backend.last_clip, "72,36,200,236");
}

TEST_F(CustomRecordingTest, ImagesKeepOneIdentityEach) {
    QVGImageRef opaque = Image(4, 4, 0xFF102030);
    QVGImageRef masked = Image(4, 4, 0);
    std::string log = Print([&](QVContext& c) {
        QVImageDescriptor descriptor;
        descriptor.image = opaque;
        c.DrawImage(descriptor, 0, 0, 4, 4, 10, 10);
        // The same image at another place must log #1 again, so the identity follows the image and
        // not the number of draws. The masked image is a new one and takes #2.
        c.DrawImage(descriptor, 0, 0, 4, 4, 20, 10);
        descriptor.image = masked;
        c.DrawImage(descriptor, 0, 0, 4, 4, 30, 10);
    });
    // The masked image's own group is at full opacity and source over, so it goes inline.
    EXPECT_EQ(log,
              "image(1,#1,4x4) [1 0 0 1 10 10] 10,10,14,14; "
              "image(1,#1,4x4) [1 0 0 1 20 10] 20,10,24,14; "
              "image(2,#2,4x4) [1 0 0 1 30 10] 30,10,34,14");
    QVGImageRelease(opaque);
    QVGImageRelease(masked);
}

TEST_F(CustomRecordingTest, TextGoesAsGlyphRunsWithAClusterPerByte) {
#ifdef _WIN32
    // Skipping returns from the test at once, so no font is created on Windows.
    GTEST_SKIP() << "the Windows build has no glyph layout yet";
#endif
    QVAutoNameRef name;
    ASSERT_TRUE(QVNameCreateWithNativeChars("DejaVu Sans", 11, name.Out()));
    QVFont* font = nullptr;
    ASSERT_TRUE(QVFontCreate(name, 0, 12, font));
    QVFontLinksLoad();
    std::string log = Print([&](QVContext& c) {
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithChars(u"a\u00e9", 2, text.Out()));
        // The fraction of the x position is dropped, not rounded: 10.7 is sent as 10.
        c.DrawTextSubstring(10.7f, 20, text, 0, 2, font, false, 0, 0);
    });
    // "é" takes two bytes, both of the second glyph's cluster.
    EXPECT_EQ(log, "glyphs(2,a\xc3\xa9,[0 1 1]) [1 0 0 1 10 20]");
    // A run the library refuses fails the card.
    LogBackend backend;
    // Print can't be used for this part, since it expects a replay without errors.
    backend.glyphs_succeed = false;
    QVCustomImageIdentities identities;
    {
        // The inner block destroys the context before the font it drew with is released below.
        QVCustomRecordingContext context({0, 0, 100, 100}, backend, identities);
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithCString("x", text.Out()));
        context.DrawTextSubstring(0, 10, text, 0, 1, font, false, 0, 0);
        // Recorded after the text, so it would follow the refused run in the log if the replay
        // went on.
        context.FillRect({0, 0, 5, 5});
        context.Replay();
        EXPECT_TRUE(context.InError());
    }
    // Nothing is sent after the failure.
    EXPECT_EQ(backend.log.find("fill"), std::string::npos);
    QVFontLinksRelease();
    QVFontRelease(font);
}

}  // namespace
