// The printing context: the marks, shared state records and groups a drawing leaves, and the
// raster fallback for marks a back end refuses.
#include "engine/media/printing/recording_context.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "foundation/string.h"
#include "graphics/context.h"
#include "graphics/image.h"
#include "graphics/library.h"

namespace {

// Colour channels are 16 bits wide, so 0xFFFF is full intensity and 0x8000 about half.
constexpr QVColor kRed = {0xFFFF, 0, 0};
constexpr QVColor kBlue = {0, 0, 0xFFFF};

// Renders what it is told to and draws the rest through the fallback into its own pixels.
class TestRecording : public QVRecordingContext {
public:
    explicit TestRecording(const QVRectangle& area) : QVRecordingContext(area) {}
    // The page context belongs to this object once a test stores one in it, so tests don't release
    // it themselves.
    ~TestRecording() override {
        if (page != nullptr) QVGContextRelease(page);
    }

    // Groups are refused whatever the flag says, which sends their contents through the raster
    // fallback as one picture. The flag decides for the other marks.
    bool RendersMark(const QVMark& mark) override { return renders && mark.kind != kQVMarkGroup; }
    void RenderMark(const QVMark& mark) override { rendered.push_back(mark.kind); }
    bool BeginRasterFallback(const QVRectangle& area, QVGContextRef& r_context) override {
        if (!QVGContextCreate(area.width, area.height, true, r_context)) return false;
        // Marks keep their page coordinates, while the fallback context is just as large as the
        // area. With an area at 10,4, a mark at 12,6 must land on pixel 2,2, hence the shift by
        // the negated origin.
        QVGContextTranslateCTM(r_context, -float(area.x), -float(area.y));
        // Kept because EndRasterFallback is handed a region and not the context. It is the same
        // reference as r_context, so it is released once, there.
        fallback = r_context;
        fallback_area = area;
        return true;
    }
    void EndRasterFallback(void* region) override {
        // BeginRasterFallback supplies no region, so null is what must come back.
        EXPECT_EQ(region, nullptr);
        QVGImageRef image = nullptr;
        // Without a page the pixels are dropped, but the context is still released and the
        // fallback counted. Tests that just count fallbacks rely on this.
        if (page != nullptr && fallback != nullptr && QVGContextCreateImage(fallback, image)) {
            // Drawing the image at the area's page position undoes the shift made when the
            // fallback began.
            QVGContextDrawImage(page, image,
                                {float(fallback_area.x), float(fallback_area.y),
                                 float(fallback_area.width), float(fallback_area.height)},
                                0);
            QVGImageRelease(image);
        }
        if (fallback != nullptr) QVGContextRelease(fallback);
        fallback = nullptr;
        fallbacks += 1;
    }

    bool renders = true;
    std::vector<uint32_t> rendered;
    // Null unless a test wants to see pixels; the destructor releases it.
    QVGContextRef page = nullptr;
    QVGContextRef fallback = nullptr;
    QVRectangle fallback_area = {0, 0, 0, 0};
    int fallbacks = 0;
};

// Walks one level in recording order. A nested group comes back as a single mark, and its own
// children need another call.
std::vector<const QVMark*> Children(const QVGroupMark& group) {
    std::vector<const QVMark*> marks;
    for (const QVMark* mark = group.first; mark != nullptr; mark = mark->next)
        marks.push_back(mark);
    return marks;
}

// Counts the paint records the context has made, not the marks using them: thousands of marks may
// share one record.
int PaintCount(const QVRecordingContext& context) {
    int count = 0;
    for (const QVMarkPaint* paint = context.GetPaints(); paint != nullptr; paint = paint->next)
        ++count;
    return count;
}

class RecordingContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The foundation comes up before the graphics library and goes down after it in TearDown.
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        QVGFinalize();
        QVFinalize();
    }
    // An image of the size, every pixel the premultiplied value.
    static QVGImageRef Image(uint32_t width, uint32_t height, uint32_t pixel) {
        QVGContextRef graphics = nullptr;
        // The context has an alpha channel when the pixel's top byte is anything but 0xFF:
        // 0xFF336699 makes an opaque image, 0x80000080 one with alpha.
        EXPECT_TRUE(QVGContextCreate(width, height, (pixel >> 24) != 0xFF, graphics));
        auto pixels = static_cast<uint32_t*>(QVGContextGetPixels(graphics));
        // Fills the buffer as one run of width * height values, which takes the rows to follow
        // each other without padding.
        for (uint32_t i = 0; i < width * height; ++i)
            pixels[i] = pixel;
        QVGImageRef image = nullptr;
        EXPECT_TRUE(QVGContextCreateImage(graphics, image));
        // The image outlives the context it was made from. The caller owns the result and must
        // release it.
        QVGContextRelease(graphics);
        return image;
    }
};

TEST_F(RecordingContextTest, SettersShareRecordsUntilTheyChangeSomething) {
    struct Case {
        const char* name;
        std::function<void(QVRecordingContext&)> draw;
        int paints;
    };
    // A record is edited in place until a mark uses it; after that, a real change starts a new
    // one. In the first case red goes into the unused starting record, the rectangle uses it, and
    // blue then needs a second, making 2.
    const Case cases[] = {
        {"a colour change between two rectangles",
         [](QVRecordingContext& c) {
             c.SetForeground(kRed);
             c.FillRect({0, 0, 5, 5});
             c.SetForeground(kBlue);
             c.FillRect({5, 0, 5, 5});
         },
         2},
        {"the same colour again",
         [](QVRecordingContext& c) {
             c.SetForeground(kRed);
             c.FillRect({0, 0, 5, 5});
             c.SetForeground(kRed);
             c.FillRect({5, 0, 5, 5});
         },
         1},
        {"a change before any mark is made in place",
         [](QVRecordingContext& c) {
             c.SetForeground(kRed);
             c.SetForeground(kBlue);
             c.FillRect({0, 0, 5, 5});
         },
         1},
        {"ten thousand rectangles of one colour",
         [](QVRecordingContext& c) {
             c.SetForeground(kRed);
             for (int i = 0; i < 10000; ++i)
                 c.FillRect({int16_t(i % 100), int16_t(i / 100), 1, 1});
         },
         1},
        {"a pattern style without a pattern is solid, and so no change",
         [](QVRecordingContext& c) {
             c.FillRect({0, 0, 5, 5});
             c.SetFillStyle(kQVFillStyleTiled, nullptr, 3, 4);
             c.FillRect({5, 0, 5, 5});
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new context for each case, since the paint list keeps growing for as long as a context
        // lives.
        TestRecording context({0, 0, 100, 100});
        c.draw(context);
        EXPECT_EQ(PaintCount(context), c.paints);
    }
}

TEST_F(RecordingContextTest, AStrokeChangedAfterUseStartsFromTheDefaults) {
    TestRecording context({0, 0, 100, 100});
    // Non-default values throughout, so that the checks below can tell a copy of this record from
    // a fresh one.
    context.SetLineAttributes(3, 1, 2, 1);
    context.DrawLine(0, 0, 10, 10);
    const QVMarkStroke* used = context.GetStroke();
    // The line already uses the stroke, so this makes a new record, and it is filled from the
    // defaults, not from the old one: width 3 becomes 0 and cap 2 becomes 1. Code that changes one
    // attribute after drawing must set the others again if it still wants them.
    context.SetMiterLimit(4.5);
    const QVMarkStroke* stroke = context.GetStroke();
    ASSERT_NE(stroke, used);
    EXPECT_EQ(stroke->width, 0);
    EXPECT_EQ(stroke->style, 0);
    EXPECT_EQ(stroke->cap, 1);
    EXPECT_EQ(stroke->join, 2);
    EXPECT_EQ(stroke->miter_limit, 4.5);
    // The line keeps the record it was drawn with.
    const QVMark* line = context.GetRoot()->first;
    // Recorded marks point at their record, so editing it in place after use would change lines
    // already drawn. The limit of 10.0 is the default that held when the line was drawn.
    EXPECT_EQ(line->stroke->width, 3);
    EXPECT_EQ(line->stroke->miter_limit, 10.0);
    // Dashes never compare: an unused record takes them in place, a used one is replaced.
    const uint8_t dashes[] = {2, 3};
    context.SetDashes(1, dashes, 2);
    EXPECT_EQ(context.GetStroke(), stroke);
    // An unfilled rectangle is stroked and so uses the record. That is what makes the identical
    // SetDashes call below replace it.
    context.DrawRect({0, 0, 5, 5}, false);
    context.SetDashes(1, dashes, 2);
    EXPECT_NE(context.GetStroke(), stroke);
    EXPECT_EQ(context.GetStroke()->dash_count, 2);
    // Filled marks carry no stroke, stroked ones do.
    context.FillRect({0, 0, 5, 5});
    const QVMark* fill = context.GetRoot()->last;
    EXPECT_EQ(fill->stroke, nullptr);
    EXPECT_NE(fill->paint, nullptr);
}

TEST_F(RecordingContextTest, GroupsAreRecordedOnlyWhenTheyChangeTheDrawing) {
    struct Case {
        const char* name;
        uint8_t opacity;
        uint32_t ink;
        bool force;
        bool group;
    };
    const Case cases[] = {
        {"absorbed at full opacity and srcCopy", 255, kQVInkSrcCopy, false, false},
        {"absorbed at blendSrcOver", 255, kQVInkBlendSrcOver, false, false},
        {"recorded at half opacity", 128, kQVInkSrcCopy, false, true},
        {"recorded when forced", 255, kQVInkSrcCopy, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRecording context({0, 0, 100, 100});
        // Opacity and ink must be set before Begin, which decides from them whether a group is
        // recorded.
        context.SetOpacity(c.opacity);
        context.SetFunction(c.ink);
        context.Begin(c.force);
        context.FillRect({1, 2, 3, 4});
        // End is called whether or not Begin recorded a group. For an absorbed one it must leave
        // the root open, as the next rectangle shows.
        context.End();
        context.FillRect({5, 5, 5, 5});
        auto marks = Children(*context.GetRoot());
        ASSERT_EQ(marks.size(), 2u);
        // An absorbed group leaves its rectangle directly in the root, so both outcomes give two
        // marks there and the kind of the first tells them apart.
        EXPECT_EQ(marks[0]->kind, c.group ? kQVMarkGroup : kQVMarkRectangle);
        if (c.group) {
            auto group = static_cast<const QVGroupMark*>(marks[0]);
            EXPECT_EQ(group->opacity, c.opacity);
            ASSERT_EQ(Children(*group).size(), 1u);
        }
        // The drawing after End lands in the root again.
        EXPECT_EQ(marks[1]->kind, kQVMarkRectangle);
    }
}

TEST_F(RecordingContextTest, ImagesTakeAGroupOnlyWhenTheyBlend) {
    struct Case {
        const char* name;
        uint32_t pixel;
        uint8_t opacity;
        bool group;
    };
    const Case cases[] = {
        {"opaque at srcCopy", 0xFF336699, 255, false},
        {"with alpha", 0x80000080, 255, true},
        {"opaque at half opacity", 0xFF336699, 128, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVGImageRef image = Image(4, 4, c.pixel);
        TestRecording context({0, 0, 100, 100});
        context.SetOpacity(c.opacity);
        // The clip ends at 12 while the image covers 10 to 14 each way, so 2 of its 4 pixels
        // remain across. This makes the narrowed clip visible in the recorded mark.
        context.ClipToRect({0, 0, 12, 12});
        QVImageDescriptor descriptor;
        descriptor.image = image;
        context.DrawImage(descriptor, 0, 0, 4, 4, 10, 10);
        // Released before the marks are examined; the checks below read kinds and clips and never
        // the pixels.
        QVGImageRelease(image);
        auto marks = Children(*context.GetRoot());
        ASSERT_EQ(marks.size(), 1u);
        const QVMark* mark = marks[0];
        if (c.group) {
            // The kind has to be certain before the cast, because an image mark read as a group
            // would give a meaningless first child.
            ASSERT_EQ(mark->kind, kQVMarkGroup);
            mark = static_cast<const QVGroupMark*>(mark)->first;
        }
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->kind, kQVMarkImage);
        // The destination within the clip, and the clip back as it was.
        EXPECT_EQ(mark->clip.x, 10);
        EXPECT_EQ(mark->clip.width, 2);
        // The image's narrower clip belongs to its mark alone. Had it stayed on the context, later
        // drawing would be cut to 2 pixels.
        EXPECT_EQ(context.GetClip().width, 12);
    }
}

TEST_F(RecordingContextTest, EmptyDrawingRecordsNothing) {
    TestRecording context({0, 0, 100, 100});
    QVAutoStringRef text;
    ASSERT_TRUE(QVStringCreateWithCString("Hello", text.Out()));
    context.DrawTextSubstring(0, 10, text, 2, 0, nullptr, false, 0, 0);
    context.DrawTextSubstring(0, 10, text, 4, 3, nullptr, false, 0, 0);
    context.DrawLines(nullptr, 0, false);
    // Effects that reach nowhere inside the clip: false, and no group.
    QVBitmapEffects effects;
    // The area lies wholly outside the 100 by 100 drawing. A false return means nothing was begun,
    // so no End follows.
    EXPECT_FALSE(context.BeginWithEffects(effects, {200, 200, 10, 10}));
    EXPECT_EQ(context.GetRoot()->first, nullptr);
    // Inside it they begin a group that carries them and clips to their area.
    ASSERT_TRUE(context.BeginWithEffects(effects, {90, 90, 20, 20}));
    EXPECT_EQ(context.GetClip().width, 10);
    context.End();
    // The group is in the root although nothing was drawn between its begin and End, so a group
    // with effects is not dropped for being empty.
    const QVMark* group = context.GetRoot()->first;
    ASSERT_NE(group, nullptr);
    EXPECT_NE(static_cast<const QVGroupMark*>(group)->effects, nullptr);
    // A text of one character keeps its characters and position.
    context.DrawTextSubstring(7.9f, 10, text, 1, 1, nullptr, false, 0, 0);
    auto mark = static_cast<const QVTextMark*>(context.GetRoot()->last);
    ASSERT_EQ(mark->kind, kQVMarkText);
    EXPECT_EQ(mark->x, 7);
    EXPECT_EQ(mark->length, 1);
    EXPECT_EQ(mark->characters[0], u'e');
}

TEST_F(RecordingContextTest, LinksKeepTheirTargetAsUtf8) {
    TestRecording context({0, 0, 100, 100});
    QVAutoStringRef target;
    // Four UTF-16 units become five bytes, because the last one, U+00E9, takes two in UTF-8: C3
    // A9.
    ASSERT_TRUE(QVStringCreateWithChars(u"caf\u00e9", 4, target.Out()));
    context.AddLinkArea(target, {1, 2, 30, 10});
    auto link = static_cast<const QVLinkMark*>(context.GetRoot()->first);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->kind, kQVMarkLink);
    EXPECT_EQ(std::string(link->target), "caf\xc3\xa9");
    EXPECT_EQ(link->area.width, 30);
}

// Marks the back end refuses come back as pixels: the same as drawing into a raster context.
TEST_F(RecordingContextTest, TheRasterFallbackDrawsAsARasterContextDoes) {
    // Takes the base class, so the same calls run against a raster context and a recording one.
    // The last rectangle overlaps the red one at x 10 to 17 and y 4 to 11 at half opacity, so a
    // group blended wrongly or out of order changes those pixels.
    auto draw = [](QVContext& c) {
        c.SetForeground(kRed);
        c.FillRect({2, 2, 20, 10});
        c.SetForeground(kBlue);
        c.SetLineAttributes(1, 0, 1, 2);
        c.DrawLine(0, 15, 30, 15);
        c.DrawRect({4, 18, 10, 8}, false);
        c.SetForeground({0, 0x8000, 0});
        c.FillArc({16, 16, 12, 12}, 0, 270);
        c.SetOpacity(128);
        c.Begin(false);
        c.SetForeground(kBlue);
        c.FillRect({10, 4, 8, 20});
        c.End();
    };
    QVGContextRef direct = nullptr;
    ASSERT_TRUE(QVGContextCreate(32, 32, true, direct));
    {
        // The inner scope ends this context before the pixels are read and the raster context
        // beneath it is released.
        QVContext context(direct);
        draw(context);
    }
    TestRecording recording({0, 0, 32, 32});
    // Refusing every kind of mark forces the whole drawing through the fallback, so no pixel can
    // come from anywhere else.
    recording.renders = false;
    ASSERT_TRUE(QVGContextCreate(32, 32, true, recording.page));
    draw(recording);
    // Drawing has merely recorded marks so far; the page stays blank until the replay.
    recording.Replay();
    // Makes sure the fallback really ran, so that the comparison below is about its output.
    EXPECT_GT(recording.fallbacks, 0);
    auto expected = static_cast<const uint32_t*>(QVGContextGetPixels(direct));
    auto got = static_cast<const uint32_t*>(QVGContextGetPixels(recording.page));
    int differing = 0;
    for (int i = 0; i < 32 * 32; ++i)
        if (expected[i] != got[i]) {
            // All differing pixels are counted, but just the first five are printed, so a broadly
            // wrong picture does not flood the output with up to 1024 failures.
            if (differing++ < 5)
                ADD_FAILURE() << "pixel " << i % 32 << "," << i / 32 << ": " << std::hex << got[i]
                              << " for " << expected[i];
        }
    EXPECT_EQ(differing, 0);
    QVGContextRelease(direct);
}

TEST_F(RecordingContextTest, RenderedMarksSkipTheFallback) {
    TestRecording context({0, 0, 100, 100});
    context.DrawLine(0, 0, 5, 5);
    context.FillRect({0, 0, 5, 5});
    // Half opacity makes the Begin that follows record a group; at full opacity it would be
    // absorbed and the round rectangle would be rendered directly.
    context.SetOpacity(128);
    context.Begin(false);
    context.DrawRoundRect({0, 0, 9, 9}, 4, false);
    context.End();
    // There is no page here, so the fallback's pixels are thrown away and just the calls count.
    // The round rectangle is missing from the rendered list because it is drawn as part of its
    // group's fallback.
    context.Replay();
    // Groups are always refused here: the group's pixels come through one fallback.
    EXPECT_EQ(context.rendered, (std::vector<uint32_t>{kQVMarkLine, kQVMarkRectangle}));
    EXPECT_EQ(context.fallbacks, 1);
}

}  // namespace
