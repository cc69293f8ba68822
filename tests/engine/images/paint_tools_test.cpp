// The paint tools on an editable bitmap, driven by press, move and release as the image hands
// them on: each case is a sequence of events and the picture it must leave, drawn as rows of
// characters ('.' the background, '#' the paint, ' ' transparent).
#include "engine/images/paint/paint_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/exec/engine_settings.h"
#include "engine/images/image_rep.h"
#include "engine/images/pattern.h"
#include "engine/platform/display.h"

namespace {

// Opaque grey and opaque green, alpha in the top byte. The green equals the brush and pen colour
// that PaintSettings installs, so a painted pixel can be compared by exact value.
constexpr uint32_t kBackground = 0xFF808080;
constexpr uint32_t kPaint = 0xFF00FF00;
// Where the image lies on its card.
constexpr QVRectangle kImageRect = {10, 20, 12, 5};

// A stamp of opaque pixels, hot spot 1-based.
struct TestStamp {
    std::vector<uint32_t> pixels;
    uint32_t width;
    uint32_t height;
    int32_t hot_x;
    int32_t hot_y;
};

TestStamp MakeStamp(uint32_t width, uint32_t height, int32_t hot_x, int32_t hot_y) {
    // The stamp's pixels are black, yet the expected pictures show the brush colour: a stamp gives
    // the shape and not the colour.
    return {std::vector<uint32_t>(size_t{width} * height, 0xFF000000), width, height, hot_x, hot_y};
}

// Stands in for the image's owner: it answers the tools' questions from public fields that a test
// sets, and records the calls made to it so that the test can check them after the events have
// run.
class FakeClient : public QVPaintClient {
public:
    uint32_t GetPaintTool() override { return tool; }
    bool GetPaintStamp(uint32_t, QVPaintStamp& r_stamp) override {
        // Without a stamp the call is refused and the output left as it was. One case relies on
        // this to show that a brush with no stamp leaves the picture unchanged.
        if (stamp == nullptr) return false;
        // The raster points straight into the stamp's vector, so the TestStamp must outlive the
        // event sequence. Its row length is in bytes, four to a pixel; the cast is there because
        // the raster takes a non-const pointer.
        r_stamp = {{kQVGRasterFormatPremultiplied, stamp->width, stamp->height, stamp->width * 4,
                    const_cast<uint32_t*>(stamp->pixels.data())},
                   stamp->hot_x,
                   stamp->hot_y};
        return true;
    }
    void PushPaintUndo() override { ++undo_pushes; }
    void RedrawPaintArea(const QVRectangle& area) override { redraws.push_back(area); }
    void SnapPaintPoint(int16_t&, int16_t&) override {}
    // The pen never gets a pattern here, so outlines are drawn in a plain colour even when a test
    // sets a brush pattern.
    QVPattern* GetPaintPattern(bool pen) override { return pen ? nullptr : brush_pattern; }
    void GrabPaintPointer(bool grab) override {
        // Counts the grabs but not the releases, while the flag keeps the latest state. A test can
        // thus tell one long hold from several short ones.
        grabs += grab ? 1 : 0;
        grabbed = grab;
    }
    bool IsScriptDragging() override { return script_dragging; }

    uint32_t tool = kQVPaintToolBrush;
    bool script_dragging = false;
    uint32_t grabs = 0;
    bool grabbed = false;
    QVPattern* brush_pattern = nullptr;
    // Borrowed from the test, like the pattern above; the client frees neither of them.
    const TestStamp* stamp = nullptr;
    uint32_t undo_pushes = 0;
    std::vector<QVRectangle> redraws;
};

// Settings the tools read, put back after each test.
class PaintSettings {
public:
    // The initialiser list copies the globals before the body overwrites them, so the saved values
    // are the ones from before the test. Declare this object first in a test and change single
    // settings after it, or the constructor undoes those changes.
    PaintSettings()
        : brush_(gQVBrushColor),
          pen_(gQVPenColor),
          line_size_(gQVLineSize),
          filled_(gQVFilled),
          centered_(gQVCentered),
          modifiers_(gQVModifierState),
          slices_(gQVSlices),
          sides_(gQVPolySides),
          arc_(gQVArcAngle),
          start_(gQVStartAngle) {
        gQVBrushColor = {0, 0xFFFF, 0};
        // Pen and brush share one colour, so that outlines and fills both appear as '#' in a
        // picture. The test that must tell them apart changes the pen afterwards.
        gQVPenColor = {0, 0xFFFF, 0};
        gQVLineSize = 1;
        gQVFilled = false;
        gQVCentered = false;
        gQVModifierState = 0;
        // Sixteen slices of a full turn are 22.5 degrees each, the step to which Shift turns lines
        // and the first vertex of a regular polygon.
        gQVSlices = 16;
        gQVPolySides = 4;
        gQVArcAngle = 360;
        gQVStartAngle = 0;
    }
    // Being a destructor, this also runs when a failed ASSERT leaves the test early, so changed
    // settings do not leak into the next test.
    ~PaintSettings() {
        gQVBrushColor = brush_;
        gQVPenColor = pen_;
        gQVLineSize = line_size_;
        gQVFilled = filled_;
        gQVCentered = centered_;
        gQVModifierState = modifiers_;
        gQVSlices = slices_;
        gQVPolySides = sides_;
        gQVArcAngle = arc_;
        gQVStartAngle = start_;
    }

private:
    QVColor brush_, pen_;
    uint16_t line_size_;
    bool filled_, centered_;
    uint32_t modifiers_;
    uint16_t slices_, sides_, arc_, start_;
};

// d press, m move, u release, D double press, U its release; points in image coordinates.
struct Event {
    char kind;
    int16_t x;
    int16_t y;
    // Button 1 paints and 3 erases in the cases below. Events that leave it out use 1, so a
    // right-button sequence has to name 3 on the press and on the release.
    uint16_t button = 1;
};

// Owns one mutable image rep placed at kImageRect's corner, plays events into it and reads the
// result back. Tests reach the rep through the public field for calls that are not pointer events,
// such as undo or selection commands.
class EditableBitmap {
public:
    explicit EditableBitmap(uint32_t width = kImageRect.width, uint32_t height = kImageRect.height,
                            uint32_t fill = kBackground) {
        QVImageBitmap* start = nullptr;
        EXPECT_TRUE(QVImageBitmapCreate(width, height, start));
        QVImageBitmapFill(start, fill);
        QVImageRepRef made = nullptr;
        EXPECT_TRUE(QVImageRepCreateMutable(nullptr, start, made));
        // The starting bitmap has served its purpose once the rep is made. From here on the pixels
        // are read and written through the rep's own bitmap.
        QVImageBitmapDestroy(start);
        rep = static_cast<QVImageRepMutable*>(made);
        // The rectangle takes the size passed in, not kImageRect's, so one card unit stays one
        // pixel for bitmaps of another size, such as the 40 by 40 one of the polygon test.
        rep->SetRect({kImageRect.x, kImageRect.y, uint16_t(width), uint16_t(height)});
    }
    ~EditableBitmap() { QVImageRepRelease(rep); }

    void Run(FakeClient& client, const std::vector<Event>& events) {
        for (const Event& e : events) {
            // Events are written in image coordinates, while the rep takes card coordinates: the
            // point 3, 2 is sent as 13, 22. Negative values are allowed and give a point left of
            // or above the image.
            int16_t x = int16_t(e.x + kImageRect.x), y = int16_t(e.y + kImageRect.y);
            switch (e.kind) {
                case 'm':
                    (void)rep->MouseMove(client, x, y);
                    break;
                // A press carries no point of its own, so the pointer is moved there first. The
                // release and the double press do not do this: the coordinates written with 'u',
                // 'D' and 'U' are ignored, and a sequence needs an 'm' first if the pointer is to
                // be elsewhere by then.
                case 'd':
                    (void)rep->MouseMove(client, x, y);
                    (void)rep->MouseDown(client, e.button);
                    break;
                case 'u':
                    (void)rep->MouseUp(client, e.button);
                    break;
                case 'D':
                    (void)rep->DoubleDown(client, e.button);
                    break;
                case 'U':
                    (void)rep->DoubleUp(client, e.button);
                    break;
            }
        }
    }

    uint32_t Pixel(uint32_t x, uint32_t y) const {
        return QVImageBitmapGetPixel(rep->GetBitmap(), x, y);
    }

    // The bitmap as rows of characters.
    std::string Picture() const {
        std::string text;
        const QVImageBitmap* bitmap = rep->GetBitmap();
        for (uint32_t y = 0; y < bitmap->height; ++y) {
            for (uint32_t x = 0; x < bitmap->width; ++x) {
                uint32_t pixel = Pixel(x, y);
                // A pixel of some unexpected colour becomes '?', so a blend or a wrong channel
                // shows up as a mismatch instead of passing for paint or background. Transparent
                // means the whole value is zero, not just its alpha.
                text += pixel == kBackground ? '.' : pixel == kPaint ? '#' : pixel == 0 ? ' ' : '?';
            }
            text += '\n';
        }
        return text;
    }

    QVImageRepMutable* rep = nullptr;
};

std::string Rows(std::initializer_list<const char*> rows) {
    std::string text;
    for (const char* row : rows) {
        // Each row ends in a newline, the last one included, because Picture writes them that way
        // and the two strings are compared whole.
        text += row;
        text += '\n';
    }
    return text;
}

// With the hot spot 2 of a bar three wide, a stamp at column x covers x - 1 to x + 1. A drag from
// 2 to 8 therefore paints columns 1 to 9, because the brush also stamps the columns between the
// two events. The spray stamps at the events alone: columns 0 to 2 and 8 to 10, with a gap
// between.
TEST(PaintToolsTest, StrokesLeaveThePicture) {
    PaintSettings settings;
    // Three pixels wide with the hot spot in the middle.
    TestStamp bar = MakeStamp(3, 1, 2, 1);
    // Two by two with the hot spot at its top left.
    TestStamp block = MakeStamp(2, 2, 1, 1);
    struct Case {
        const char* what;
        uint32_t tool;
        const TestStamp* stamp;
        std::vector<Event> events;
        std::string expected;
    };
    const Case cases[] = {
        {"a brush click stamps once on the hot spot",
         kQVPaintToolBrush,
         &bar,
         {{'d', 3, 2}, {'u', 3, 2}},
         Rows({"............", "............", "..###.......", "............", "............"})},
        {"a brush drag to the right",
         kQVPaintToolBrush,
         &bar,
         {{'d', 2, 2}, {'m', 8, 2}, {'u', 8, 2}},
         Rows({"............", "............", ".#########..", "............", "............"})},
        {"the same drag to the left paints the same row",
         kQVPaintToolBrush,
         &bar,
         {{'d', 8, 2}, {'m', 2, 2}, {'u', 2, 2}},
         Rows({"............", "............", ".#########..", "............", "............"})},
        {"a diagonal drag steps one row a column",
         kQVPaintToolBrush,
         &block,
         {{'d', 1, 0}, {'m', 4, 3}, {'u', 4, 3}},
         Rows({".##.........", ".###........", "..###.......", "...###......", "....##......"})},
        {"a stamp over the edge is cut off",
         kQVPaintToolBrush,
         &block,
         {{'d', 11, 4}, {'u', 11, 4}},
         Rows({"............", "............", "............", "............", "...........#"})},
        {"the right button brushes transparency",
         kQVPaintToolBrush,
         &bar,
         {{'d', 3, 1, 3}, {'m', 5, 1}, {'u', 5, 1, 3}},
         Rows({"............", "..     .....", "............", "............", "............"})},
        {"the eraser clears",
         kQVPaintToolEraser,
         &block,
         {{'d', 0, 0}, {'u', 0, 0}},
         Rows({"  ..........", "  ..........", "............", "............", "............"})},
        {"a spray stamps once an event, however far apart",
         kQVPaintToolSpray,
         &bar,
         {{'d', 1, 3}, {'m', 9, 3}, {'u', 9, 3}},
         Rows({"............", "............", "............", "###.....###.", "............"})},
        {"a tool without a stamp paints nothing",
         kQVPaintToolBrush,
         nullptr,
         {{'d', 3, 2}, {'m', 6, 2}, {'u', 6, 2}},
         Rows({"............", "............", "............", "............", "............"})},
    };
    for (const Case& c : cases) {
        // A fresh bitmap and client for each case, so neither paint nor the count of undo steps
        // carries over.
        EditableBitmap bitmap;
        FakeClient client;
        client.tool = c.tool;
        client.stamp = c.stamp;
        bitmap.Run(client, c.events);
        EXPECT_EQ(bitmap.Picture(), c.expected) << c.what;
        EXPECT_FALSE(bitmap.rep->IsTracking()) << c.what;
        // One undo step for a whole action, however many moves it had. The tool without a stamp
        // pushes one as well, although it leaves no mark.
        EXPECT_EQ(client.undo_pushes, 1u) << c.what;
    }
}

TEST(PaintToolsTest, ThePencilDrawsOnePixelLines) {
    PaintSettings settings;
    EditableBitmap bitmap;
    FakeClient client;
    client.tool = kQVPaintToolPencil;
    // The second stretch runs diagonally from 4, 1 to 6, 3 and adds one pixel a row; the shared
    // corner at 4, 1 belongs to both stretches.
    bitmap.Run(client, {{'d', 1, 1}, {'m', 4, 1}, {'m', 6, 3}, {'u', 6, 3}});
    EXPECT_EQ(bitmap.Picture(), Rows({"............", ".####.......", ".....#......",
                                      "......#.....", "............"}));
}

// A wall one unit of blue away from the seed's value stops the fill.
TEST(PaintToolsTest, TheBucketFillsExactlyTheConnectedValue) {
    PaintSettings settings;
    // Adding 1 changes the blue byte from 0x80 to 0x81, the smallest difference two colours can
    // have. A fill with any tolerance would run through this wall.
    constexpr uint32_t kNear = kBackground + 1;
    struct Case {
        const char* what;
        uint16_t button;
        uint32_t fill;
    };
    const Case cases[] = {
        {"brush colour", 1, kPaint},
        {"the right button makes it transparent", 3, 0},
    };
    for (const Case& c : cases) {
        EditableBitmap bitmap;
        QVImageBitmap* pixels = bitmap.rep->GetBitmap();
        // A wall one unit of blue away, with a pocket of the fill's value beyond it.
        for (uint32_t y = 0; y < pixels->height; ++y)
            QVImageBitmapSetPixel(pixels, 6, y, kNear);
        FakeClient client;
        client.tool = kQVPaintToolBucket;
        bitmap.Run(client, {{'d', 2, 2, c.button}, {'u', 2, 2, c.button}});
        for (uint32_t y = 0; y < pixels->height; ++y)
            for (uint32_t x = 0; x < pixels->width; ++x) {
                // Columns 0 to 5 take the fill and column 6 keeps the wall. Columns 7 to 11 have
                // the very value that was filled but are cut off from the seed, so they must stay
                // as they were.
                uint32_t expected = x < 6 ? c.fill : x == 6 ? kNear : kBackground;
                EXPECT_EQ(bitmap.Pixel(x, y), expected) << c.what << " at " << x << "," << y;
            }
    }
}

// Corridors one pixel wide winding through the whole bitmap: a run-table of fixed size runs
// out here long before the fill does.
TEST(PaintToolsTest, TheBucketFillsARaggedRegionCompletely) {
    // Every even column is a corridor of 2048 pixels, and there are 1024 of them. The fill has to
    // follow one path of about two million pixels, turning at alternate ends.
    constexpr uint32_t kSide = 2048;
    constexpr uint32_t kWall = 0xFF000000;
    QVImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(QVImageBitmapCreate(kSide, kSide, bitmap));
    QVImageBitmapFill(bitmap, kBackground);
    // Walls in every odd column, open at the bottom and top in turn: one corridor winding
    // through every even column.
    for (uint32_t x = 1; x < kSide; x += 2)
        for (uint32_t y = 0; y < kSide; ++y)
            if (!((x / 2) % 2 == 0 ? y == kSide - 1 : y == 0))
                QVImageBitmapSetPixel(bitmap, x, y, kWall);
    QVPaintMask mask;
    ASSERT_TRUE(QVPaintMaskCreate(kSide, kSide, mask));
    // The seed is the top of the first corridor. The fill only marks the mask here; the bitmap
    // keeps its colours, which is why the loop below can still tell corridor from wall by reading
    // it.
    ASSERT_TRUE(QVPaintFloodFill(bitmap, 0, 0, mask));
    // Wrong pixels are counted and checked once at the end, so a failure gives two totals instead
    // of up to four million messages.
    uint64_t missed = 0, wrong = 0;
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            bool open = QVImageBitmapGetPixel(bitmap, x, y) == kBackground;
            // The mask holds one byte a pixel with rows kSide bytes apart. 255 marks a filled
            // pixel and 0 an untouched one; any other value counts as an error on either side.
            uint8_t mark = mask.bytes[size_t{y} * kSide + x];
            if (open && mark != 255) ++missed;
            if (!open && mark != 0) ++wrong;
        }
    EXPECT_EQ(missed, 0u);
    EXPECT_EQ(wrong, 0u);
    QVPaintMaskDestroy(mask);
    QVImageBitmapDestroy(bitmap);
}

TEST(PaintToolsTest, FloodFillRefusesASeedOutside) {
    QVImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(QVImageBitmapCreate(4, 4, bitmap));
    QVPaintMask mask;
    ASSERT_TRUE(QVPaintMaskCreate(4, 4, mask));
    // In a 4 by 4 bitmap the valid coordinates are 0 to 3, so 4 is the first one outside. Each
    // axis is tried by itself with the other coordinate valid.
    EXPECT_FALSE(QVPaintFloodFill(bitmap, 4, 0, mask));
    EXPECT_FALSE(QVPaintFloodFill(bitmap, 0, 4, mask));
    QVPaintMaskDestroy(mask);
    QVImageBitmapDestroy(bitmap);
}

// Both ends of a drag belong to the shape: from 1, 0 to 5, 3 gives five columns and four rows.
// Centred, the press at 5, 2 and the release at 7, 3 reach 2 and 1 to each side, so columns 3 to 7
// and rows 1 to 3. With Shift, the drag from 1, 1 to 9, 3 keeps its shorter side and becomes 3 by
// 3.
TEST(PaintToolsTest, ShapesLeaveThePicture) {
    struct Case {
        const char* what;
        uint32_t tool;
        uint16_t line_size;
        bool filled;
        std::vector<Event> events;
        std::string expected;
        // The last two members have defaults, so a case without modifier keys or centring can
        // leave them out.
        uint32_t modifiers = 0;
        bool centered = false;
    };
    // For the oval, row 0 lies 2 above the centre of a height whose half is 2.5. That leaves 0.6
    // of the half width 5.5, or 3.3 pixels to each side of column 5: columns 2 to 8. One row
    // further in, the reach is just over 5 and all 11 columns are covered.
    const Case cases[] = {
        {"a rectangle outline",
         kQVPaintToolRectangle,
         1,
         false,
         {{'d', 1, 0}, {'m', 3, 2}, {'m', 5, 3}, {'u', 5, 3}},
         Rows({".#####......", ".#...#......", ".#...#......", ".#####......", "............"})},
        {"a filled rectangle without an outline",
         kQVPaintToolRectangle,
         0,
         true,
         {{'d', 1, 1}, {'m', 4, 3}, {'u', 4, 3}},
         Rows({"............", ".####.......", ".####.......", ".####.......", "............"})},
        {"a rectangle of line size 0, not filled, leaves no mark",
         kQVPaintToolRectangle,
         0,
         false,
         {{'d', 1, 1}, {'m', 4, 3}, {'u', 4, 3}},
         Rows({"............", "............", "............", "............", "............"})},
        {"a line of line size 0 is one pixel wide",
         kQVPaintToolLine,
         0,
         false,
         {{'d', 1, 2}, {'m', 5, 4}, {'m', 8, 2}, {'u', 8, 2}},
         Rows({"............", "............", ".########...", "............", "............"})},
        {"centred, the press is the middle",
         kQVPaintToolRectangle,
         0,
         true,
         {{'d', 5, 2}, {'m', 7, 3}, {'u', 7, 3}},
         Rows({"............", "...#####....", "...#####....", "...#####....", "............"}),
         0,
         true},
        {"Shift makes the rectangle square",
         kQVPaintToolRectangle,
         0,
         true,
         {{'d', 1, 1}, {'m', 9, 3}, {'u', 9, 3}},
         Rows({"............", ".###........", ".###........", ".###........", "............"}),
         1},
        {"Shift turns a line to the nearest slice",
         kQVPaintToolLine,
         1,
         false,
         {{'d', 1, 3}, {'m', 9, 4}, {'u', 9, 4}},
         Rows({"............", "............", "............", ".#########..", "............"}),
         1},
        {"a rectangle in erase mode leaves no mark",
         kQVPaintToolRectangle,
         1,
         true,
         {{'d', 1, 1, 3}, {'m', 6, 3}, {'u', 6, 3, 3}},
         Rows({"............", "............", "............", "............", "............"})},
        // The ellipse through 11 × 5 pixels covers the pixels whose centres lie inside it.
        {"a filled oval",
         kQVPaintToolOval,
         0,
         true,
         {{'d', 0, 0}, {'m', 10, 4}, {'u', 10, 4}},
         Rows({"..#######...", "###########.", "###########.", "###########.", "..#######..."})},
    };
    for (const Case& c : cases) {
        // Built inside the loop, and before the case's own values are set: each case starts from
        // the common settings, and the globals are put back before the next one.
        PaintSettings settings;
        gQVLineSize = c.line_size;
        gQVFilled = c.filled;
        gQVModifierState = c.modifiers;
        gQVCentered = c.centered;
        EditableBitmap bitmap;
        FakeClient client;
        client.tool = c.tool;
        bitmap.Run(client, c.events);
        EXPECT_EQ(bitmap.Picture(), c.expected) << c.what;
        EXPECT_FALSE(bitmap.rep->IsTracking()) << c.what;
    }
}

// Every preview is erased before the next: only the shape at the release stays.
TEST(PaintToolsTest, APreviewIsErasedByTheNext) {
    PaintSettings settings;
    gQVFilled = true;
    gQVLineSize = 0;
    EditableBitmap bitmap;
    FakeClient client;
    client.tool = kQVPaintToolRectangle;
    // The first preview covers columns 1 to 10 and rows 1 to 4, far more than the final 3 by 2
    // rectangle. Anything left of it would show outside the small one.
    bitmap.Run(client, {{'d', 1, 1}, {'m', 10, 4}, {'m', 3, 2}, {'u', 3, 2}});
    EXPECT_EQ(bitmap.Picture(), Rows({"............", ".###........", ".###........",
                                      "............", "............"}));
}

// A curve is the path through every point the pointer passed.
TEST(PaintToolsTest, ACurveFollowsThePointer) {
    PaintSettings settings;
    EditableBitmap bitmap;
    FakeClient client;
    client.tool = kQVPaintToolCurve;
    // A straight line from press to release would cut across from 1, 1 to 9, 3. The expected steps
    // appear only if both points in between are kept.
    bitmap.Run(client, {{'d', 1, 1}, {'m', 5, 1}, {'m', 5, 3}, {'m', 9, 3}, {'u', 9, 3}});
    EXPECT_FALSE(bitmap.rep->IsTracking());
    EXPECT_EQ(bitmap.Picture(), Rows({"............", ".#####......", ".....#......",
                                      ".....#####..", "............"}));
}

// With Alt the outline takes the brush colour instead of the pen's.
TEST(PaintToolsTest, AltStrokesWithTheBrush) {
    PaintSettings settings;
    // The pen turns red while the brush stays green, so the colour of the line tells which of the
    // two drew it.
    gQVPenColor = {0xFFFF, 0, 0};
    struct Case {
        uint32_t modifiers;
        uint32_t expected;
    };
    // The modifier value 4 stands for Alt here, and 0 for no key at all.
    for (const Case& c : {Case{0, 0xFFFF0000u}, Case{4, kPaint}}) {
        gQVModifierState = c.modifiers;
        EditableBitmap bitmap;
        FakeClient client;
        client.tool = kQVPaintToolLine;
        bitmap.Run(client, {{'d', 1, 1}, {'m', 6, 1}, {'u', 6, 1}});
        // Column 3 lies in the middle of the line from 1 to 6, away from how its ends are drawn.
        EXPECT_EQ(bitmap.Pixel(3, 1), c.expected) << c.modifiers;
    }
}

// A brush pattern paints its own pixels, tiled from the bitmap's corner.
TEST(PaintToolsTest, TheBrushPaintsItsPattern) {
    PaintSettings settings;
    // The tile is two pixels wide, blue then red, with a row of 8 bytes. Tiling from the bitmap's
    // corner puts blue on even columns and red on odd ones, so the stamp on columns 2 to 4 comes
    // out blue, red, blue. Tiling from the stamp's own corner would give the same here, as it
    // starts on an even column.
    uint32_t tile[2] = {0xFF0000FF, 0xFFFF0000};
    QVPatternRef pattern = nullptr;
    ASSERT_TRUE(
        QVPatternCreateWithRaster({kQVGRasterFormatPremultiplied, 2, 1, 8, tile}, 1, 0, pattern));
    TestStamp bar = MakeStamp(3, 1, 2, 1);
    EditableBitmap bitmap;
    FakeClient client;
    client.stamp = &bar;
    client.brush_pattern = pattern;
    bitmap.Run(client, {{'d', 3, 2}, {'u', 3, 2}});
    EXPECT_EQ(bitmap.Pixel(2, 2), 0xFF0000FFu);
    EXPECT_EQ(bitmap.Pixel(3, 2), 0xFFFF0000u);
    EXPECT_EQ(bitmap.Pixel(4, 2), 0xFF0000FFu);
    // The first column past the stamp: the pattern shows through the stamp's shape and does not
    // spill beyond it.
    EXPECT_EQ(bitmap.Pixel(5, 2), kBackground);
    QVPatternRelease(pattern);
}

// A move with a paint tool lets the selection go, its floating pixels composited.
TEST(PaintToolsTest, AMoveDropsTheSelection) {
    PaintSettings settings;
    EditableBitmap bitmap;
    QVImageBitmap* pasted = nullptr;
    ASSERT_TRUE(QVImageBitmapCreate(2, 1, pasted));
    // Straight: half transparent white.
    QVImageBitmapFill(pasted, 0x80FFFFFF);
    QVImageBitmapCheckTransparency(pasted);
    // Pasting leaves the pixels floating as a selection above the picture. The test's own bitmap
    // is destroyed straight after, before the selection is composited.
    ASSERT_TRUE(bitmap.rep->PasteBitmap(pasted));
    QVImageBitmapDestroy(pasted);
    FakeClient client;
    client.tool = kQVPaintToolPencil;
    // A single move without a press is enough, since it comes from a tool other than select.
    bitmap.Run(client, {{'m', 0, 0}});
    EXPECT_FALSE(bitmap.rep->HasSelection());
    // Centred in the 12 × 5 bitmap: columns 5 and 6 of row 2, white over grey by half.
    EXPECT_EQ(bitmap.Pixel(5, 2), 0xFFC0C0C0u);
    EXPECT_EQ(bitmap.Pixel(6, 2), 0xFFC0C0C0u);
    EXPECT_EQ(bitmap.Pixel(4, 2), kBackground);
    ASSERT_FALSE(client.redraws.empty());
    // Redraw areas are reported in card coordinates: column 5 of an image that lies at x 10 gives
    // 15.
    EXPECT_EQ(client.redraws.back().x, kImageRect.x + 5);
}

// With Shift and 16 slices the first vertex turns to the nearest multiple of 22.5 degrees.
TEST(PaintToolsTest, ARegularPolygonWithShiftSnapsItsFirstVertex) {
    PaintSettings settings;
    gQVModifierState = 1;
    gQVPolySides = 4;
    struct Case {
        int16_t dx;
        int16_t dy;
        double snapped_degrees;
    };
    // The drag 10, 3 points at about 16.7 degrees, nearer to 22.5 than to 0. The drag 10, 1 is at
    // 5.7 and falls to 0, 6, 8 is at 53.1 and goes to 45, and -9, 2 is at 167.5 and goes to 157.5.
    const Case cases[] = {{10, 3, 22.5}, {10, 1, 0}, {6, 8, 45}, {-9, 2, 157.5}};
    for (const Case& c : cases) {
        // The default 12 by 5 bitmap could not hold these shapes: the radius goes past 10 pixels
        // around the centre 20, 20.
        EditableBitmap bitmap(40, 40);
        FakeClient client;
        client.tool = kQVPaintToolRegular;
        bitmap.Run(client, {{'d', 20, 20},
                            {'m', int16_t(20 + c.dx), int16_t(20 + c.dy)},
                            {'u', int16_t(20 + c.dx), int16_t(20 + c.dy)}});
        double radius = std::hypot(double(c.dx), double(c.dy));
        double angle = c.snapped_degrees * std::numbers::pi / 180;
        // The turned vertex keeps the drag's distance from the centre. For 10, 3 the radius is
        // 10.44 and the offsets at 22.5 degrees are 9.65 and 3.995, cut to 9 and 3, so the vertex
        // is at 29, 23. Cutting the offset before adding the centre rounds toward the centre on
        // both sides; flooring would differ for the negative offset of -9, 2.
        int32_t vx = 20 + int32_t(std::trunc(radius * std::cos(angle)));
        int32_t vy = 20 + int32_t(std::trunc(radius * std::sin(angle)));
        EXPECT_EQ(bitmap.Pixel(uint32_t(vx), uint32_t(vy)), kPaint)
            << c.dx << "," << c.dy << " vertex " << vx << "," << vy;
        // The centre stays unpainted: the polygon is not filled.
        EXPECT_EQ(bitmap.Pixel(20, 20), kBackground);
    }
}

// A click on the first point closes the polygon; its edges stay and so does the closing one.
TEST(PaintToolsTest, APolygonClosesOnItsFirstPoint) {
    PaintSettings settings;
    EditableBitmap bitmap;
    FakeClient client;
    client.tool = kQVPaintToolPolygon;
    // Each press and release adds a corner, and the shape goes on being tracked between clicks.
    // The last press lands exactly on the starting point 1, 1, which ends the polygon and keeps
    // the closing edge down column 1.
    bitmap.Run(client, {{'d', 1, 1},
                        {'u', 1, 1},
                        {'m', 8, 1},
                        {'d', 8, 1},
                        {'u', 8, 1},
                        {'m', 8, 3},
                        {'d', 8, 3},
                        {'u', 8, 3},
                        {'m', 1, 3},
                        {'d', 1, 3},
                        {'u', 1, 3},
                        {'m', 1, 1},
                        {'d', 1, 1},
                        {'u', 1, 1}});
    EXPECT_FALSE(bitmap.rep->IsTracking());
    EXPECT_EQ(bitmap.Picture(), Rows({"............", ".########...", ".#......#...",
                                      ".########...", "............"}));
}

TEST(PaintToolsTest, ADoubleClickFinishesAPolygon) {
    PaintSettings settings;
    EditableBitmap bitmap;
    FakeClient client;
    client.tool = kQVPaintToolPolygon;
    // The move to 6, 1 is needed because the double press has no point of its own. The result is a
    // single edge, not a closed shape, yet the tool counts as finished.
    bitmap.Run(client, {{'d', 1, 1}, {'u', 1, 1}, {'m', 6, 1}, {'D', 6, 1}, {'U', 6, 1}});
    EXPECT_FALSE(bitmap.rep->IsTracking());
    EXPECT_EQ(bitmap.Picture(), Rows({"............", ".######.....", "............",
                                      "............", "............"}));
}

// The polygon holds the pointer from its first press until it is finished, however that
// comes.
TEST(PaintToolsTest, APolygonHoldsThePointerUntilItEnds) {
    struct Case {
        const char* what;
        std::vector<Event> finish;
    };
    const Case cases[] = {
        {"a click on the first point", {{'m', 1, 1}, {'d', 1, 1}, {'u', 1, 1}}},
        {"a double click", {{'m', 6, 3}, {'D', 6, 3}, {'U', 6, 3}}},
        {"the other button", {{'m', 6, 3}, {'d', 6, 3, 3}, {'u', 6, 3, 3}}},
    };
    for (const Case& c : cases) {
        PaintSettings settings;
        EditableBitmap bitmap;
        FakeClient client;
        client.tool = kQVPaintToolPolygon;
        // Two corners are set first and the polygon is left open, so each way of finishing starts
        // from the same state.
        bitmap.Run(client, {{'d', 1, 1}, {'u', 1, 1}, {'m', 6, 1}, {'d', 6, 1}, {'u', 6, 1}});
        EXPECT_TRUE(client.grabbed) << c.what;
        // The second press must not grab again: one grab covers the whole polygon.
        EXPECT_EQ(client.grabs, 1u) << c.what;
        bitmap.Run(client, c.finish);
        EXPECT_FALSE(bitmap.rep->IsTracking()) << c.what;
        EXPECT_FALSE(client.grabbed) << c.what;
    }
    // A tool change in the middle lets the pointer go too; other tools never hold it.
    PaintSettings settings;
    EditableBitmap bitmap;
    FakeClient client;
    client.tool = kQVPaintToolPolygon;
    bitmap.Run(client, {{'d', 1, 1}, {'u', 1, 1}});
    // Ends the polygon from outside the event sequence, with one corner set and no button down.
    bitmap.rep->EndToolIfTracking(client);
    EXPECT_FALSE(client.grabbed);
    client.tool = kQVPaintToolLine;
    // The polygon above has already grabbed once, so the count is cleared to measure the line tool
    // alone.
    client.grabs = 0;
    bitmap.Run(client, {{'d', 1, 1}, {'m', 4, 1}, {'u', 4, 1}});
    EXPECT_EQ(client.grabs, 0u);
}

// The drag command takes no snapshot to erase previews with: the moves on its way leave no
// mark and the release draws the shape once, the picture a drag by hand leaves.
TEST(PaintToolsTest, AScriptedDragLeavesWhatADragByHandLeaves) {
    struct Case {
        const char* what;
        uint32_t tool;
        std::vector<Event> events;
        std::string expected;
    };
    // The moves on the way go well beyond the final shape, for example to 9, 4 for a rectangle
    // that ends at 4, 3. A preview drawn and not erased would therefore leave pixels outside the
    // expected picture.
    const Case cases[] = {
        {"rectangle",
         kQVPaintToolRectangle,
         {{'d', 1, 1}, {'m', 9, 4}, {'m', 6, 3}, {'m', 4, 3}, {'u', 4, 3}},
         Rows({"............", ".####.......", ".#..#.......", ".####.......", "............"})},
        {"line",
         kQVPaintToolLine,
         {{'d', 1, 0}, {'m', 10, 4}, {'m', 10, 0}, {'m', 7, 2}, {'u', 7, 2}},
         Rows({".##.........", "...###......", "......##....", "............", "............"})},
        {"polygon",
         kQVPaintToolPolygon,
         {{'d', 1, 1},
          {'u', 1, 1},
          {'m', 10, 4},
          {'m', 6, 1},
          {'d', 6, 1},
          {'u', 6, 1},
          {'m', 2, 4},
          {'m', 6, 3},
          {'D', 6, 3},
          {'U', 6, 3}},
         Rows({"............", ".######.....", "......#.....", "......#.....", "............"})},
    };
    for (const Case& c : cases) {
        // Index 0 holds the picture drawn by hand and index 1 the scripted one. Both are compared
        // with the same rows, so a failure names the mode that went wrong.
        std::string pictures[2];
        for (int scripted = 0; scripted < 2; ++scripted) {
            PaintSettings settings;
            EditableBitmap bitmap;
            FakeClient client;
            client.tool = c.tool;
            client.script_dragging = scripted != 0;
            bitmap.Run(client, c.events);
            EXPECT_FALSE(bitmap.rep->IsTracking()) << c.what;
            pictures[scripted] = bitmap.Picture();
        }
        EXPECT_EQ(pictures[0], c.expected) << c.what << " by hand";
        EXPECT_EQ(pictures[1], c.expected) << c.what << " scripted";
    }
}

// Undo changes the bitmap with the one before the last action; a second undo redoes it.
TEST(PaintToolsTest, UndoExchangesTheBitmaps) {
    PaintSettings settings;
    TestStamp bar = MakeStamp(3, 1, 2, 1);
    EditableBitmap bitmap;
    FakeClient client;
    client.stamp = &bar;
    bitmap.Run(client, {{'d', 3, 2}, {'u', 3, 2}});
    std::string painted = bitmap.Picture();
    std::string blank =
        Rows({"............", "............", "............", "............", "............"});
    // Without this the test could pass with nothing painted, since undo would then swap two equal
    // pictures.
    ASSERT_NE(painted, blank);
    EXPECT_TRUE(bitmap.rep->Undo());
    EXPECT_EQ(bitmap.Picture(), blank);
    EXPECT_TRUE(bitmap.rep->Undo());
    EXPECT_EQ(bitmap.Picture(), painted);
    // Once the stored bitmap is given up, there is nothing left to exchange and Undo reports
    // false.
    bitmap.rep->FreeUndo();
    EXPECT_FALSE(bitmap.rep->Undo());
}

TEST(PaintToolsTest, UndoWaitsForTheActionToEnd) {
    PaintSettings settings;
    TestStamp bar = MakeStamp(3, 1, 2, 1);
    EditableBitmap bitmap;
    FakeClient client;
    client.stamp = &bar;
    bitmap.Run(client, {{'d', 3, 2}});
    // The button is still down, so the action is open and undo is refused. The same call succeeds
    // after the release, which shows that the refusal did not lose the undo step.
    EXPECT_FALSE(bitmap.rep->Undo());
    bitmap.Run(client, {{'u', 3, 2}});
    EXPECT_TRUE(bitmap.rep->Undo());
}

// The undo step is pushed while the bitmap reports itself locked.
class LockWatchingClient : public FakeClient {
public:
    void PushPaintUndo() override {
        FakeClient::PushPaintUndo();
        // The lock has to be read during the callback: it is gone again by the time the events
        // have run, as the test checks at its end. The null test lets the client be used before a
        // rep is assigned.
        locked_during_push = rep != nullptr && rep->IsLocked();
    }
    QVImageRepMutable* rep = nullptr;
    bool locked_during_push = false;
};

TEST(PaintToolsTest, TheUndoPushLocksTheBitmap) {
    PaintSettings settings;
    EditableBitmap bitmap;
    LockWatchingClient client;
    // Must be set before the events run, because the push comes while they are played.
    client.rep = bitmap.rep;
    client.tool = kQVPaintToolPencil;
    bitmap.Run(client, {{'d', 1, 1}, {'u', 1, 1}});
    EXPECT_TRUE(client.locked_during_push);
    EXPECT_FALSE(bitmap.rep->IsLocked());
}

}  // namespace

namespace {

class SelectClient : public FakeClient {
public:
    SelectClient() { tool = kQVPaintToolSelect; }
    // The parameter hides the field of the same name, so the field is reached through this. It
    // stays 0 until a tool is restored.
    void RestorePaintTool(uint32_t restored) override { this->restored = restored; }
    uint32_t restored = 0;
};

// A 3 × 3 painted square in the corner of an otherwise grey bitmap.
void PaintCorner(EditableBitmap& bitmap) {
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            QVImageBitmapSetPixel(bitmap.rep->GetBitmap(), x, y, kPaint);
}

// The square lies on columns 0 to 2 and rows 0 to 2, and the drag from 1, 1 to 4, 2 puts it at 3,
// 1. A plain move leaves a transparent hole at the old place; with Control the paint there stays,
// so the square appears twice.
TEST(SelectToolTest, DraggingMovesOrWithControlCopies) {
    struct Case {
        const char* what;
        uint32_t modifiers;
        std::string expected;
    };
    const Case cases[] = {
        {"moved", 0,
         Rows({"   .........", "   ###......", "   ###......", "...###......", "............"})},
        {"copied with Control", 2,
         Rows({"###.........", "######......", "######......", "...###......", "............"})},
    };
    for (const Case& c : cases) {
        PaintSettings settings;
        EditableBitmap bitmap;
        PaintCorner(bitmap);
        SelectClient client;
        // Select the square, then drag it 3 right and 1 down.
        bitmap.Run(client, {{'d', 0, 0}, {'m', 2, 2}, {'u', 2, 2}});
        ASSERT_TRUE(bitmap.rep->HasSelection()) << c.what;
        // Control is held for the second drag alone. The selecting drag before it runs without
        // modifiers, and the key is let go again before the drop.
        gQVModifierState = c.modifiers;
        bitmap.Run(client, {{'d', 1, 1}, {'m', 4, 2}, {'u', 4, 2}});
        gQVModifierState = 0;
        // After the release the pixels still float above the picture; they become part of it only
        // when the selection is dropped.
        EXPECT_TRUE(bitmap.rep->IsFloating()) << c.what;
        // A move with another tool drops it where it floats.
        client.tool = kQVPaintToolPencil;
        bitmap.Run(client, {{'m', 11, 4}});
        EXPECT_FALSE(bitmap.rep->HasSelection()) << c.what;
        EXPECT_EQ(bitmap.Picture(), c.expected) << c.what;
    }
}

TEST(SelectToolTest, AClickWithoutDraggingDropsTheSelection) {
    PaintSettings settings;
    EditableBitmap bitmap;
    SelectClient client;
    // The press alone already makes a selection, and it is the release that judges its size and
    // drops it.
    bitmap.Run(client, {{'d', 4, 2}});
    EXPECT_TRUE(bitmap.rep->HasSelection());
    bitmap.Run(client, {{'u', 4, 2}});
    EXPECT_FALSE(bitmap.rep->HasSelection());
    // Two pixels high is still too small.
    bitmap.Run(client, {{'d', 1, 1}, {'m', 6, 2}, {'u', 6, 2}});
    EXPECT_FALSE(bitmap.rep->HasSelection());
}

TEST(SelectToolTest, ShiftSizesASquare) {
    PaintSettings settings;
    EditableBitmap bitmap;
    SelectClient client;
    gQVModifierState = 1;
    // The drag spans 9 columns and 4 rows, both ends counted. The shorter side wins, giving 4 by 4
    // from the press at 1, 0.
    bitmap.Run(client, {{'d', 1, 0}, {'m', 9, 3}, {'u', 9, 3}});
    ASSERT_TRUE(bitmap.rep->HasSelection());
    const QVRectangle& selection = bitmap.rep->GetSelection();
    EXPECT_EQ(selection.x, 1);
    EXPECT_EQ(selection.y, 0);
    EXPECT_EQ(selection.width, 4);
    EXPECT_EQ(selection.height, 4);
}

// A selection of select all or paste: a press outside it brings the earlier tool back and
// starts nothing new.
TEST(SelectToolTest, APressOutsideSelectAllRestoresTheTool) {
    PaintSettings settings;
    EditableBitmap bitmap;
    bitmap.rep->SelectAll();
    // The tool to restore is static, shared by all mutable reps and not part of this one. The last
    // check of the test, that it is back to 0, also keeps the value from reaching later tests.
    QVImageRepMutable::SetToolToRestore(kQVPaintToolBrush);
    SelectClient client;
    // Column -3 is card x 7, left of the image that starts at 10, so the press falls outside the
    // selection and outside the image.
    bitmap.Run(client, {{'d', -3, 2}, {'u', -3, 2}});
    EXPECT_EQ(client.restored, kQVPaintToolBrush);
    EXPECT_FALSE(bitmap.rep->HasSelection());
    EXPECT_EQ(QVImageRepMutable::GetToolToRestore(), 0u);
}

// A lifted selection turns and flips on its own: the rest of the picture stays, and dropping
// it (a move with another tool) lays the turned pixels where they float.
TEST(SelectToolTest, AFloatingSelectionTurnsAndFlips) {
    struct Case {
        const char* what;
        int32_t angle;  // 0: a flip
        bool horizontal;
        std::string expected;
    };
    // The selection holds a short L of paint in the top-left 3 x 3 ("###", "#..", "..."),
    // moved 4 right: at 4, 0.
    const Case cases[] = {
        {"mirrored", 0, true,
         Rows({"   .###.....", "   ...#.....", "   .........", "............", "............"})},
        {"upside down", 0, false,
         Rows({"   .........", "   .#.......", "   .###.....", "............", "............"})},
        {"turned a quarter", 90, false,
         Rows({"   .#.......", "   .#.......", "   .##......", "............", "............"})},
        {"turned half", 180, false,
         Rows({"   .........", "   ...#.....", "   .###.....", "............", "............"})},
    };
    for (const Case& c : cases) {
        PaintSettings settings;
        EditableBitmap bitmap;
        QVImageBitmap* pixels = bitmap.rep->GetBitmap();
        for (uint32_t i = 0; i < 3; ++i)
            QVImageBitmapSetPixel(pixels, i, 0, kPaint);
        QVImageBitmapSetPixel(pixels, 0, 1, kPaint);
        SelectClient client;
        bitmap.Run(client, {{'d', 0, 0}, {'m', 2, 2}, {'u', 2, 2}});
        // This drag lifts the selection and moves it 4 to the right. Flipping or turning it here
        // acts on the floating pixels and not on the whole picture.
        bitmap.Run(client, {{'d', 1, 1}, {'m', 5, 1}, {'u', 5, 1}});
        ASSERT_TRUE(bitmap.rep->IsFloating()) << c.what;
        if (c.angle == 0) {
            ASSERT_TRUE(bitmap.rep->FlipSelection(c.horizontal)) << c.what;
        } else {
            uint32_t width = 0, height = 0;
            ASSERT_TRUE(bitmap.rep->RotateSelection(c.angle, false, false, width, height))
                << c.what;
            // A floating selection leaves the image its size.
            EXPECT_EQ(width, kImageRect.width) << c.what;
            EXPECT_EQ(height, kImageRect.height) << c.what;
        }
        EXPECT_TRUE(bitmap.rep->IsFloating()) << c.what;
        const QVRectangle& selection = bitmap.rep->GetSelection();
        // The selection is square, so turning it about its middle leaves the corner at 4, 0.
        EXPECT_EQ(selection.x, 4) << c.what;
        EXPECT_EQ(selection.y, 0) << c.what;
        client.tool = kQVPaintToolPencil;
        // The move goes to a corner away from the selection and has no press, so the pencil drops
        // the pixels without drawing any of its own.
        bitmap.Run(client, {{'m', 11, 4}});
        EXPECT_FALSE(bitmap.rep->HasSelection()) << c.what;
        EXPECT_EQ(bitmap.Picture(), c.expected) << c.what;
    }
}

// A selection dragged against an edge stays inside the image.
TEST(SelectToolTest, ADraggedSelectionStaysInside) {
    PaintSettings settings;
    EditableBitmap bitmap;
    PaintCorner(bitmap);
    SelectClient client;
    bitmap.Run(client, {{'d', 0, 0}, {'m', 2, 2}, {'u', 2, 2}});
    bitmap.Run(client, {{'d', 1, 1}, {'m', 30, 1}});
    // The image is 12 wide and the selection 3, so 9 is the furthest left edge that still fits.
    // The drag asked for 29.
    EXPECT_EQ(bitmap.rep->GetSelection().x, 9);
    // The anchor stopped with the selection: one pixel back from there moves it back one.
    bitmap.Run(client, {{'m', 9, 1}, {'u', 9, 1}});
    const QVRectangle& selection = bitmap.rep->GetSelection();
    EXPECT_EQ(selection.x, 8);
    EXPECT_EQ(selection.y, 0);
}

}  // namespace
