// Graphics: their property rules, outline points, rescaling, records, hit tests and drawing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/controls/graphic.h"
#include "engine/images/context.h"
#include "engine/objects/font.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"
#include "engine/script/property_ids.h"
#include "foundation/memory_testing.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/objects/stream_vectors.h"
#include "tests/engine/objects/watched_stack.h"

namespace {

// Tests graphics by setting properties and reading back the text, the rectangle, the saved bytes,
// the hit result or the drawing calls. Most tests are tables: a loop makes a new graphic for a
// row, applies its settings in the listed order and compares the outcome, so one row does not
// disturb the next. The record tests save a graphic, load the bytes again, and then shorten or
// damage them. The drawing tests run on a context that reports its calls as lines of text. The
// redraw test swaps in a stack that tells which rectangles it is asked to redraw.
enum : uint32_t {
    kLineSize = 286,
    kPolySides = 293,
    kRoundEnds = 296,
    kAngle = 445,
    kShowName = 480,
    kLabel = 497,
    kDontResize = 522,
    kPoints = 523,
    kRelativePoints = 524,
    kStartAngle = 525,
    kArcAngle = 526,
    kArrowSize = 528,
    kMarkerDrawn = 529,
    kMarkerFilled = 530,
    kMarkerLineSize = 531,
    kMarkerPoints = 532,
    kDashes = 533,
    kStartArrow = 534,
    kEndArrow = 535,
    kFillRule = 537,
    kEditMode = 538,
    kCapStyle = 539,
    kJoinStyle = 540,
    kMiterLimit = 541,
    kFillGradient = 654,
};

// Main with a card One holding nothing; each case makes its own graphic at 10,20 by 100,50.
class GraphicTest : public TwoCardTest {
protected:
    void SetUp() override {
        TwoCardTest::SetUp();
        // The base SetUp may have failed with an assertion, which does not stop this function by
        // itself; StartOnOne needs what the base set up.
        if (HasFatalFailure()) return;
        StartOnOne();
    }

    // Adds one more graphic to the card, so a table leaves several behind, by default under the
    // same name. Expected corners such as 110,70 come from the size given here.
    QVGraphic* Make(const char* name = "g") {
        QVGraphic* graphic = Place(one, new QVGraphic, name);
        graphic->ApplyRect(QVRectangle{10, 20, 100, 50});
        return graphic;
    }
};

TEST_F(GraphicTest, PropertiesFollowTheirRules) {
    // Angles wrap while spans clamp: a start angle of 400 reads 40, but an arc angle of 400 reads
    // 360 and one of -5 reads 0. Values that are too small are raised to the least allowed: 1
    // polygon side to 3, a miter limit of 0.25 to 1.
    struct Case {
        const char* name;
        // The order counts. Runs are closed both when points are set on a filled polygon and when
        // a polygon that has points is filled, and the table has a row for either order.
        std::vector<std::pair<uint32_t, const char*>> sets;
        uint32_t property;
        // Asks for the effective value, which a graphic has without it being set: corners as
        // points, or the name as label. Relative points count from the points box at 11,21, so the
        // corner 10,20 reads -1,-1 and 110,70 reads 99,49.
        bool effective;
        const char* reads;
        // Null when the last set should succeed. A refused set leaves the old value: after dashes
        // of 4, a dash of 256 fails and 4 still reads.
        const char* last_set_fails = nullptr;  // the error of the last set
    } cases[] = {
        {"a new graphic's style", {}, kQVPropertyStyle, false, "rectangle"},
        {"text is a rectangle without a line showing its name",
         {{kQVPropertyStyle, "text"}},
         kQVPropertyStyle,
         false,
         "text"},
        {"text has no line", {{kQVPropertyStyle, "text"}}, kLineSize, false, "0"},
        {"text shows its name", {{kQVPropertyStyle, "text"}}, kShowName, false, "true"},
        {"a line makes text a rectangle again",
         {{kQVPropertyStyle, "text"}, {kLineSize, "1"}},
         kQVPropertyStyle,
         false,
         "rectangle"},
        {"arc is an oval", {{kQVPropertyStyle, "arc"}}, kQVPropertyStyle, false, "oval"},
        {"arc spans 90 degrees", {{kQVPropertyStyle, "arc"}}, kArcAngle, false, "90"},
        {"angle -1", {{kAngle, "-1"}}, kAngle, false, "359"},
        {"angle 720", {{kAngle, "720"}}, kAngle, false, "0"},
        {"an oval's angle is its start angle",
         {{kQVPropertyStyle, "oval"}, {kAngle, "-30"}},
         kStartAngle,
         false,
         "330"},
        {"startangle 400", {{kStartAngle, "400"}}, kStartAngle, false, "40"},
        {"arcangle 400", {{kArcAngle, "400"}}, kArcAngle, false, "360"},
        {"arcangle -5", {{kArcAngle, "-5"}}, kArcAngle, false, "0"},
        {"polysides 1", {{kPolySides, "1"}}, kPolySides, false, "3"},
        {"polysides 3", {{kPolySides, "3"}}, kPolySides, false, "3"},
        {"miterlimit below 1", {{kMiterLimit, "0.25"}}, kMiterLimit, false, "1"},
        {"capstyle", {{kCapStyle, "square"}}, kCapStyle, false, "square"},
        {"butt caps clear roundends", {{kCapStyle, "butt"}}, kRoundEnds, false, "false"},
        {"joinstyle", {{kJoinStyle, "bevel"}}, kJoinStyle, false, "bevel"},
        {"fillrule", {{kFillRule, "evenodd"}}, kFillRule, false, "evenodd"},
        {"no edit tool without gradients", {{kEditMode, "fillgradient"}}, kEditMode, false, "none"},
        {"no fill gradient", {}, kFillGradient, false, ""},
        {"a rectangle's points are empty", {}, kPoints, false, ""},
        {"a rectangle's effective points are its corners",
         {},
         kPoints,
         true,
         "10,20\n110,20\n110,70\n10,70"},
        // The points box lies inside the rectangle by the half line plus one.
        {"effective relative points", {}, kRelativePoints, true, "-1,-1\n99,-1\n99,49\n-1,49"},
        {"a filled polygon closes its run",
         {{kQVPropertyStyle, "polygon"},
          {kQVPropertyFilled, "true"},
          {kPoints, "0,0\n10,0\n10,10"}},
         kPoints,
         false,
         "0,0\n10,0\n10,10\n0,0"},
        {"filling a polygon closes every run",
         {{kQVPropertyStyle, "polygon"},
          {kPoints, "0,0\n10,0\n10,10\n\n20,20\n30,20\n30,30"},
          {kQVPropertyOpaque, "true"}},
         kPoints,
         false,
         "0,0\n10,0\n10,10\n0,0\n\n20,20\n30,20\n30,30\n20,20"},
        {"a line's rectangle follows its points",
         {{kQVPropertyStyle, "line"}, {kPoints, "20,30\n60,50"}},
         kQVPropertyRectangle,
         false,
         "19,29,61,51"},
        // An end arrow of size 3 on a line of 1: 3 + (11 >> 3) + 2 = 6 on each side.
        {"an end arrow grows the rectangle",
         {{kQVPropertyStyle, "line"}, {kPoints, "20,30\n60,50"}, {kEndArrow, "true"}},
         kQVPropertyRectangle,
         false,
         "14,24,66,56"},
        {"relative points are taken from the points box",
         {{kQVPropertyStyle, "line"}, {kRelativePoints, "0,0\n40,20"}},
         kPoints,
         false,
         "11,21\n51,41"},
        {"dashes keep a zero among others", {{kDashes, "3,0"}}, kDashes, false, "3,0"},
        {"dashes of zeros are none", {{kDashes, "3,0"}, {kDashes, "0,0"}}, kDashes, false, ""},
        {"a dash above 255", {{kDashes, "4"}, {kDashes, "256"}}, kDashes, false, "4", "error 233"},
        {"marker points turn markers on",
         {{kQVPropertyStyle, "polygon"}, {kMarkerPoints, "-1,-1\n1,1"}},
         kMarkerDrawn,
         false,
         "true"},
        {"no marker points turn them off",
         {{kMarkerPoints, "-1,-1\n1,1"}, {kMarkerPoints, ""}},
         kMarkerDrawn,
         false,
         "false"},
        {"filled markers are closed",
         {{kMarkerFilled, "true"}, {kMarkerPoints, "0,0\n2,0\n2,2"}},
         kMarkerPoints,
         false,
         "0,0\n2,0\n2,2\n0,0"},
        {"the label", {{kLabel, "Hi"}}, kLabel, false, "Hi"},
        {"the effective label is the name", {}, kLabel, true, "g"},
        {"the text is the label", {{kQVPropertyText, "There"}}, kLabel, false, "There"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVGraphic* graphic = Make();
        for (size_t i = 0; i < c.sets.size(); ++i) {
            bool last = i + 1 == c.sets.size();
            // An error is expected of the last set alone; the ones before it prepare the graphic
            // and must succeed.
            std::string expected = last && c.last_set_fails != nullptr ? c.last_set_fails : "";
            EXPECT_EQ(Set(graphic, c.sets[i].first, c.sets[i].second), expected) << i;
        }
        EXPECT_EQ(Get(graphic, c.property, 0, c.effective), c.reads);
    }
}

// The rectangle of a point style is its points' box grown by what the stroke, the arrows and the
// markers paint outside it; the points box of that rectangle is the box again.
TEST_F(GraphicTest, TheRectangleHoldsWhatIsPaintedAroundThePoints) {
    // Rectangles read as left, top, right and bottom. With a line of 4, round joins give an outset
    // of 4 / 2 + 1 = 3, so 20,30 becomes 17,27. Miter joins multiply the half line by the miter
    // limit, here 10, and 2 * 10 + 1 = 21 gives -1,9.
    struct Case {
        const char* name;
        // Square caps reach out by the diagonal of the half line: 2 * 1.41 + 1 = 3.83, taken up to
        // 4. With miter joins of limit 2 the factors multiply: 2 * 2 * 1.41 + 1 = 6.66, taken up
        // to 7, hence 13,23.
        std::vector<std::pair<uint32_t, const char*>> sets;
        const char* points;
        // Markers widen each side by their own reach on that side. Their points go from -3,-1 to
        // 5,2 and a further 3 is added all round: the left edge is 20 - 3 - 3 = 14 and the bottom
        // edge 50 + 2 + 3 = 55.
        const char* rect;
        // False where more than the outset went into the rectangle: the points of the small
        // polygon span 2 by 1, but its rectangle is held at 8 by 8, so taking the outset off does
        // not lead back to the points.
        bool inverse = true;
    } cases[] = {
        {"half the line and one", {{kQVPropertyStyle, "polygon"}}, "20,30\n60,50", "19,29,61,51"},
        {"miter joins reach the miter limit",
         {{kQVPropertyStyle, "polygon"}, {kLineSize, "4"}, {kJoinStyle, "miter"}},
         "20,30\n60,50",
         "-1,9,81,71"},
        {"round joins do not",
         {{kQVPropertyStyle, "polygon"}, {kLineSize, "4"}},
         "20,30\n60,50",
         "17,27,63,53"},
        {"square caps reach the diagonal",
         {{kQVPropertyStyle, "line"}, {kLineSize, "4"}, {kCapStyle, "square"}},
         "20,30\n60,50",
         "16,26,64,54"},
        {"square caps of a miter stroke",
         {{kQVPropertyStyle, "curve"},
          {kLineSize, "4"},
          {kJoinStyle, "miter"},
          {kMiterLimit, "2"},
          {kCapStyle, "square"}},
         "20,30\n60,50",
         "13,23,67,57"},
        {"an arrow takes its extent",
         {{kQVPropertyStyle, "line"}, {kLineSize, "4"}, {kStartArrow, "true"}},
         "20,30\n60,50",
         "10,20,70,60"},
        {"no line, no outset",
         {{kQVPropertyStyle, "line"}, {kLineSize, "0"}},
         "20,30\n60,50",
         "20,30,60,50"},
        {"a small polygon is 8 by 8",
         {{kQVPropertyStyle, "polygon"}},
         "20,30\n22,31",
         "17,27,25,35",
         false},
        {"markers grow it by their extent and half their line",
         {{kQVPropertyStyle, "polygon"}, {kMarkerLineSize, "3"}, {kMarkerPoints, "-3,-1\n5,2"}},
         "20,30\n60,50",
         "14,26,68,55"},
        {"dontresize keeps the rectangle",
         {{kQVPropertyStyle, "line"}, {kDontResize, "true"}},
         "20,30\n60,50",
         "10,20,110,70"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVGraphic* graphic = Make();
        for (const auto& [property, value] : c.sets)
            EXPECT_EQ(Set(graphic, property, value), "") << property;
        // Set after the line, caps, arrows and markers, so that the rectangle is worked out with
        // those in place.
        EXPECT_EQ(Set(graphic, kPoints, c.points), "");
        EXPECT_EQ(Get(graphic, kQVPropertyRectangle), c.rect);
        // With dontresize the rectangle has no relation to the points, so there is nothing to
        // invert.
        if (!c.inverse || (graphic->GetFlags() & kQVGraphicFlagDontResize) != 0) continue;
        // Points from 20,30 to 60,50 span 40 by 20. The outset taken off here has to be the one
        // that was added, whatever the line, caps and arrows made it.
        QVRectangle box = graphic->GetPointsBox(graphic->GetRect());
        EXPECT_EQ(box.x, 20);
        EXPECT_EQ(box.y, 30);
        EXPECT_EQ(box.width, 40);
        EXPECT_EQ(box.height, 20);
    }
}

// A list longer than 65535 points, or one a filled polygon's closing would make longer, is
// refused with 896 and the graphic keeps what it had.
TEST_F(GraphicTest, PointListsStopAt65535Points) {
    // One point past the limit, so the list is refused for its own length.
    std::string many;
    for (uint32_t i = 0; i < 65536; ++i)
        many += std::to_string(i % 100) + "," + std::to_string(i % 7) + "\n";
    // Exactly at the limit. The pairs all differ, from 0,0 to 34,655, so the run does not end
    // where it began and closing it would take a 65536th point.
    std::string full;
    for (uint32_t i = 0; i < 65535; ++i)
        full += std::to_string(i % 100) + "," + std::to_string(i / 100) + "\n";
    struct Case {
        const char* name;
        uint32_t property;
        // The filled row gets the list that fits by itself; the point added to close the run is
        // what takes it over the limit.
        bool filled;
        const std::string* list;
    } cases[] = {
        {"points", kPoints, false, &many},
        {"marker points", kMarkerPoints, false, &many},
        {"a filled polygon's closed run", kPoints, true, &full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVGraphic* graphic = Make();
        EXPECT_EQ(Set(graphic, kQVPropertyStyle, "polygon"), "");
        EXPECT_EQ(Set(graphic, c.property, "1,2\n3,4"), "");
        // Filled before the old list is read, because filling may itself add a closing point to
        // that list.
        if (c.filled) {
            EXPECT_EQ(Set(graphic, kQVPropertyFilled, "true"), "");
        }
        std::string before = Get(graphic, c.property);
        EXPECT_EQ(Set(graphic, c.property, c.list->c_str()), "error 896");
        // The old list has to survive whole; a refused set may not leave part of the new points
        // behind.
        EXPECT_EQ(Get(graphic, c.property), before);
    }
    // The last point of a full list may already close its run.
    QVGraphic* graphic = Make();
    EXPECT_EQ(Set(graphic, kQVPropertyStyle, "polygon"), "");
    // Unfilled, the same full list is accepted, as no closing point is needed.
    EXPECT_EQ(Set(graphic, kPoints, full.c_str()), "");
    // Filling has to close the run and finds no room, so here it is the fill that is refused, and
    // the flag must still read false afterwards.
    EXPECT_EQ(Set(graphic, kQVPropertyFilled, "true"), "error 896");
    EXPECT_EQ(Get(graphic, kQVPropertyFilled), "false");
}

// The effective points of regular polygons and ovals, as python3's math makes them.
TEST_F(GraphicTest, OutlinePointsMatchTheirFormulas) {
    // A line of the data holds a shape, its rectangle and two numbers, for ovals a filled flag as
    // well, then a colon and the points as x,y parted by blanks.
    std::ifstream file(ZQ_TEST_DATA_DIR "/graphic/outline_points.txt");
    ASSERT_TRUE(file.good());
    std::string line;
    uint32_t checked = 0;
    while (std::getline(file, line)) {
        SCOPED_TRACE(line.substr(0, line.find(':')));
        std::istringstream words(line.substr(0, line.find(':')));
        std::string shape;
        // a and b depend on the shape: sides and angle for a regular polygon, start angle and arc
        // angle otherwise. filled starts at 0 because only oval lines carry it.
        int32_t left, top, width, height, a, b, filled = 0;
        words >> shape >> left >> top >> width >> height >> a >> b;
        if (shape == "oval") words >> filled;
        std::string expected;
        std::istringstream points(line.substr(line.find(':') + 1));
        // The points are joined with line breaks, the form in which the property reads.
        for (std::string point; points >> point;)
            expected += (expected.empty() ? "" : "\n") + point;
        QVGraphic* graphic = Make();
        // The casts narrow to the 16-bit types named here, so the numbers in the data have to fit
        // them.
        graphic->ApplyRect(
            QVRectangle{int16_t(left), int16_t(top), uint16_t(width), uint16_t(height)});
        EXPECT_EQ(Set(graphic, kQVPropertyStyle, shape.c_str()), "");
        if (shape == "regular") {
            EXPECT_EQ(Set(graphic, kPolySides, std::to_string(a).c_str()), "");
            EXPECT_EQ(Set(graphic, kAngle, std::to_string(b).c_str()), "");
        } else {
            EXPECT_EQ(Set(graphic, kStartAngle, std::to_string(a).c_str()), "");
            EXPECT_EQ(Set(graphic, kArcAngle, std::to_string(b).c_str()), "");
            EXPECT_EQ(Set(graphic, kQVPropertyFilled, filled != 0 ? "true" : "false"), "");
        }
        // The effective points are asked for, as these shapes get their outline from the rectangle
        // and angles and not from a list set on them.
        EXPECT_EQ(Get(graphic, kPoints, 0, true), expected);
        ++checked;
    }
    // Without this a data file with no lines would pass with nothing compared.
    EXPECT_GT(checked, 0u);
}

TEST_F(GraphicTest, ResizingScalesFromOneSourceWithoutDrift) {
    QVGraphic* graphic = Make();
    ASSERT_EQ(Set(graphic, kQVPropertyStyle, "polygon"), "");
    // Two runs, parted by the empty line, with uneven coordinates, so that scaling them involves
    // rounding.
    ASSERT_EQ(Set(graphic, kPoints, "20,30\n57,31\n90,75\n\n41,66\n23,70"), "");
    std::string points = Get(graphic, kPoints);
    QVRectangle rect = graphic->GetRect();
    // Ten resizes in a row, measured from the first rectangle: the last adds 70 to the width and
    // 30 to the height. If one resize scaled the rounded points of the one before, the errors
    // would add up.
    for (int32_t step = 1; step <= 10; ++step)
        graphic->SetRect(QVRectangle{int16_t(rect.x + step), rect.y,
                                     uint16_t(rect.width + 7 * step),
                                     uint16_t(rect.height + 3 * step)});
    // Makes sure that the resizes changed the points, or the comparison after the return would
    // prove nothing.
    EXPECT_NE(Get(graphic, kPoints), points);
    // The separator stays where it was.
    EXPECT_NE(Get(graphic, kPoints).find("\n\n"), std::string::npos);
    // At the first size again the source is scaled by one, so the points must match to the pixel.
    graphic->SetRect(rect);
    EXPECT_EQ(Get(graphic, kPoints), points);
    // A move keeps the size: every point follows, the scale source unused.
    graphic->SetRect(
        QVRectangle{int16_t(rect.x + 5), int16_t(rect.y - 5), rect.width, rect.height});
    EXPECT_EQ(Get(graphic, kPoints), "25,25\n62,26\n95,70\n\n46,61\n28,65");

    // Two points on one vertical line: the second moves by one in the source, whose box grows
    // by one, so a wider graphic gives the line a width.
    QVGraphic* line = Make("line");
    ASSERT_EQ(Set(line, kQVPropertyStyle, "line"), "");
    ASSERT_EQ(Set(line, kPoints, "40,30\n40,90"), "");
    QVRectangle before = line->GetRect();
    line->SetRect(QVRectangle{before.x, before.y, uint16_t(before.width + 20), before.height});
    ASSERT_NE(line->GetScaleSource(), nullptr);
    // Source coordinates count from the corner of the box. Both points share one x, so without
    // this step the box would be 0 wide and give nothing to scale by.
    EXPECT_EQ(line->GetScaleSource()[1].x, 1);
    EXPECT_EQ(line->GetScaleBox().width, 1);
    // The points box is now 20 wide. The second point sits at 1 in a source 1 wide, so it lands at
    // 40 + 20 = 60, while the first stays at 40.
    EXPECT_EQ(Get(line, kPoints), "40,30\n60,90");
    // Setting the points drops the source.
    ASSERT_EQ(Set(line, kPoints, "40,30\n40,90"), "");
    // A source kept from the old points would bring those back at the next resize.
    EXPECT_EQ(line->GetScaleSource(), nullptr);

    // A flip mirrors the source in its box.
    QVGraphic* flipped = Make("flipped");
    ASSERT_EQ(Set(flipped, kQVPropertyStyle, "line"), "");
    ASSERT_EQ(Set(flipped, kPoints, "20,30\n60,50"), "");
    QVRectangle at = flipped->GetRect();
    // One pixel more is enough of a resize to make the scale source, which gives the flip
    // something to mirror.
    flipped->SetRect(QVRectangle{at.x, at.y, uint16_t(at.width + 1), at.height});
    flipped->FlipHorizontally();
    // Returning to the first size shows the mirrored source without rounding: the x values 20 and
    // 60 have changed places, the y values have not.
    flipped->SetRect(at);
    EXPECT_EQ(Get(flipped, kPoints), "60,30\n20,50");
    flipped->FlipVertically();
    // The graphic already has the size of at, and the source comes into play when the size
    // changes, so the second flip is made visible by going out one pixel and back.
    flipped->SetRect(QVRectangle{at.x, at.y, uint16_t(at.width + 1), at.height});
    flipped->SetRect(at);
    EXPECT_EQ(Get(flipped, kPoints), "60,50\n20,30");
}

// A copy keeps the settings and lists, not the scale source.
TEST_F(GraphicTest, ACopyKeepsWhatTheGraphicHolds) {
    QVGraphic* graphic = Make();
    for (const auto& [property, value] :
         std::vector<std::pair<uint32_t, const char*>>{{kQVPropertyStyle, "polygon"},
                                                       {kPoints, "20,30\n60,30\n60,60"},
                                                       {kMarkerPoints, "-1,-1\n1,1"},
                                                       {kDashes, "5,3"},
                                                       {kLabel, "Copied"},
                                                       {kLineSize, "3"}})
        EXPECT_EQ(Set(graphic, property, value), "") << property;
    QVRectangle rect = graphic->GetRect();
    // Doubling the width makes a scale source, as asserted next, so that finding none in the copy
    // means something.
    graphic->SetRect(QVRectangle{rect.x, rect.y, uint16_t(rect.width * 2), rect.height});
    ASSERT_NE(graphic->GetScaleSource(), nullptr);
    std::unique_ptr<QVControl> copy(graphic->Clone(stack));
    ASSERT_NE(copy, nullptr);
    auto copied = static_cast<QVGraphic*>(copy.get());
    // The casts give the braced list a single element type, which constants of different
    // enumerations would not.
    for (uint32_t property : {uint32_t(kPoints), uint32_t(kMarkerPoints), uint32_t(kDashes),
                              uint32_t(kLabel), uint32_t(kLineSize), uint32_t(kQVPropertyStyle)})
        EXPECT_EQ(Get(copied, property), Get(graphic, property)) << property;
    // The copy holds the points as scaled so far; a later resize of it starts from those.
    EXPECT_EQ(copied->GetScaleSource(), nullptr);
}

// ---- Records -----------------------------------------------------------------------------------

void SetPoints(QVGraphic& graphic, std::initializer_list<QVPoint> points) {
    std::vector<QVPoint> list(points);
    // An assertion that fails here leaves this helper only; the test that called it runs on.
    ASSERT_EQ(graphic.SetPoints(list.data(), uint32_t(list.size()), false),
              QVGraphicListResult::kDone);
}

TEST_F(GraphicTest, RecordsHaveTheirLayout) {
    // Read once, on the first use, and looked up by case name.
    static const std::map<std::string, std::string> vectors = [] {
        return ReadByteVectors(ZQ_TEST_DATA_DIR "/../engine/controls/graphic_vectors.txt");
    }();
    // The order is the numbering of the styles: the loop below passes the place in this list on as
    // the style code.
    const char* const styles[] = {"rectangle", "roundrect", "polygon", "curve",
                                  "oval",      "regular",   "line"};
    // more adds settings after the common ones and may be empty. The offsets go into the write
    // state, not into the graphic.
    struct Case {
        std::string name;
        uint32_t version;
        uint32_t style;
        std::function<void(QVGraphic&)> more;
        int16_t offset_x = 0, offset_y = 0;
    };
    std::vector<Case> cases;
    // Seven styles in four versions make 28 plain records with names such as "curve-2700". Each
    // name has to be present in the vector file.
    for (uint32_t style = 0; style < 7; ++style)
        for (uint32_t version : {1400u, 2700u, 7000u, 8100u})
            cases.push_back({std::string(styles[style]) + "-" + std::to_string(version), version,
                             style, nullptr});
    auto dashes_label = [](QVGraphic& g) {
        // The zero stands between other dashes and so is kept, and 200 is more than a signed byte
        // can hold.
        const int32_t dashes[] = {3, 0, 200};
        ASSERT_EQ(g.SetDashes(dashes, 3), QVGraphicListResult::kDone);
        g.SetLabel(QVSTR("Hi"));
    };
    cases.push_back({"line-offsets-8100", 8100, kQVGraphicStyleLine,
                     [](QVGraphic& g) {
                         // The points go near both ends of the 16-bit range: 32765 is closer to
                         // 32767 than the offset of 5 used with it, and -32768 is the lowest value
                         // there is.
                         SetPoints(g, {{12, 22}, {-32768, -32768}, {32765, 50}});
                     },
                     5, 7});
    // dashes_label is captured by reference, which works because it lives until the end of the
    // test, longer than the calls made in the loop.
    cases.push_back({"line-dashes-label-7000", 7000, kQVGraphicStyleLine, [&](QVGraphic& g) {
                         dashes_label(g);
                         g.ChangeFlag(kQVGraphicFlagShowName, true);
                     }});
    cases.push_back({"line-dashes-label-2700", 2700, kQVGraphicStyleLine, dashes_label});
    cases.push_back({"polygon-markers-8100", 8100, kQVGraphicStylePolygon, [](QVGraphic& g) {
                         g.SetMarkerLineSize(2);
                         // The marker list ends where it starts, so its run is closed already.
                         const QVPoint markers[] = {{-2, -2}, {2, -2}, {2, 2}, {-2, -2}};
                         ASSERT_EQ(g.SetMarkerPoints(markers, 4), QVGraphicListResult::kDone);
                     }});
    cases.push_back({"oval-extended-8100", 8100, kQVGraphicStyleOval, [](QVGraphic& g) {
                         g.SetStartAngle(30);
                         g.SetArcAngle(90);
                         // 2.5 has a fraction, so a layout that kept the limit as a whole number
                         // would not match.
                         g.SetMiterLimit(2.5);
                         QVExecContext context;
                         g.SetMargins(context, QVMarginsValue{1, 1, 2, 3, 4});
                     }});
    cases.push_back({"regular-angle-8100", 8100, kQVGraphicStyleRegular, [](QVGraphic& g) {
                         g.SetAngleValue(45);
                         g.SetPolySides(6);
                     }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = vectors.find(c.name);
        // A case without a vector ends the test here, since found is dereferenced next.
        ASSERT_NE(found, vectors.end());
        const std::string& layout = found->second;
        QVGraphic made;
        // The expected bytes stand for a graphic with just these values, so a change to the name,
        // id, rectangle or points calls for new vectors.
        ASSERT_TRUE(made.SetNameCString("b"));
        made.SetId(5);
        made.ApplyRect(QVRectangle{10, 20, 30, 40});
        made.SetStyleCode(c.style);
        // Asked after the style code is set, as the answer depends on it.
        if (made.HasPointStyle()) SetPoints(made, {{12, 22}, {30, 40}, {20, 50}});
        // Runs last, so a case such as line-offsets can replace the common points.
        if (c.more) c.more(made);
        QVStackWriteState write_state;
        write_state.offset_x = c.offset_x;
        write_state.offset_y = c.offset_y;
        MemoryWriter out;
        ASSERT_EQ(made.Save(out.Get(), 0, false, c.version, write_state), kQVIOStatusOk);
        // Compared as hex text, so that a mismatch can be read in the failure message.
        EXPECT_EQ(Hex(out.Bytes()), Hex(layout));
        EXPECT_EQ(out.Bytes().size(), layout.size());

        // Read back (after the tag the registry reads), the same bytes come out again; the
        // byte after the record is left for the next.
        QVGraphic read;
        QVStackReadState read_state;
        MemoryReader in(layout.substr(1) + "\x02");
        ASSERT_EQ(read.Load(in.Get(), c.version, read_state), kQVIOStatusOk);
        // Starts at 0, so the 2 must come from the stream. A load that took one byte too many or
        // too few would show here.
        uint8_t next = 0;
        EXPECT_EQ(QVIOReadUInt8(next, in.Get()), kQVIOStatusOk);
        EXPECT_EQ(next, 2);
        EXPECT_EQ(read.GetArrowSize(), 3);
        // The flag comes back from version 2700 on; the records of version 1400 load without it.
        EXPECT_EQ((read.GetFlags() & kQVGraphicFlagAntialiased) != 0, c.version >= 2700);
        if (c.offset_x == 0 && c.offset_y == 0) {
            // Below 2700 the flag was never written; set again, the bytes are the same.
            read.ChangeFlag(kQVGraphicFlagAntialiased, true);
            MemoryWriter again;
            // A new state without offsets, in line with the condition above: records written with
            // offsets take no part in this comparison.
            QVStackWriteState again_state;
            ASSERT_EQ(read.Save(again.Get(), 0, false, c.version, again_state), kQVIOStatusOk);
            EXPECT_EQ(Hex(again.Bytes()), Hex(layout));
        }
        // Cuts the record at each length short of the whole. With cut at 1 the stream is empty,
        // because the tag is not part of what Load reads.
        for (size_t cut = 1; cut < layout.size(); ++cut) {
            // A new graphic for each cut, as a load that fails may already have filled some
            // fields.
            QVGraphic partial;
            QVStackReadState partial_state;
            MemoryReader cut_in(layout.substr(1, cut - 1));
            EXPECT_NE(partial.Load(cut_in.Get(), c.version, partial_state), kQVIOStatusOk)
                << "cut at " << cut;
        }
    }
}

// Old records: point styles take arrow size 3 up to 1400 and read dashes whatever the flag
// below it; a dash list of zeros is dropped.
TEST_F(GraphicTest, OldRecordsReadByTheirRules) {
    QVGraphic made;
    ASSERT_TRUE(made.SetNameCString("b"));
    made.SetStyleCode(kQVGraphicStyleLine);
    SetPoints(made, {{1, 2}, {3, 4}});
    // 9 is set so that the 3 expected below cannot be this value simply read back.
    made.SetArrowSize(9);
    QVStackWriteState write_state;
    MemoryWriter out;
    // Saved as 1400, the record has no dash fields, so the rows for 1300 can append them by hand
    // as the tail.
    ASSERT_EQ(made.Save(out.Get(), 0, false, 1400, write_state), kQVIOStatusOk);
    std::string bytes = out.Bytes().substr(1);
    struct Case {
        const char* name;
        uint32_t version;
        // Two bytes of count, high byte first, then one byte for each dash: "\0\2\4\0" is two
        // dashes, 4 and 0. The length is passed along because a plain C string would end at the
        // first zero byte.
        std::string tail;
        uint16_t arrow;
        uint16_t dashes;
    } cases[] = {
        {"1400 keeps no dash fields", 1400, "", 3, 0},
        {"1300 reads a dash count of 0", 1300, std::string("\0\0", 2), 3, 0},
        {"1300 drops zero dashes", 1300, std::string("\0\2\0\0", 4), 3, 0},
        {"1300 reads dashes without the flag", 1300, std::string("\0\2\4\0", 4), 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVGraphic read;
        QVStackReadState state;
        MemoryReader in(bytes + c.tail + "\x02");
        ASSERT_EQ(read.Load(in.Get(), c.version, state), kQVIOStatusOk);
        EXPECT_EQ(read.GetArrowSize(), c.arrow);
        EXPECT_EQ(read.GetDashCount(), c.dashes);
        // The flag has to agree with the dashes left after reading, so dropping a list of zeros
        // must leave it clear as well.
        EXPECT_EQ((read.GetFlags() & kQVGraphicFlagDashes) != 0, c.dashes != 0);
        EXPECT_EQ(Get(&read, kPoints), "1,2\n3,4");
    }
}

// A damaged count fails the read with status 2 before anything is allocated for it.
TEST_F(GraphicTest, DamagedCountsFailTheRead) {
    QVGraphic made;
    ASSERT_TRUE(made.SetNameCString("b"));
    made.SetStyleCode(kQVGraphicStylePolygon);
    // The number of points, markers and dashes set here enters the positions computed below; a
    // change to one means a change to the other.
    SetPoints(made, {{1, 2}, {3, 4}, {5, 1}});
    const QVPoint markers[] = {{0, 0}, {1, 1}};
    ASSERT_EQ(made.SetMarkerPoints(markers, 2), QVGraphicListResult::kDone);
    const int32_t dashes[] = {2, 2};
    ASSERT_EQ(made.SetDashes(dashes, 2), QVGraphicListResult::kDone);
    QVStackWriteState write_state;
    MemoryWriter out;
    ASSERT_EQ(made.Save(out.Get(), 0, false, 8100, write_state), kQVIOStatusOk);
    // A byte of the next record follows.
    std::string good = out.Bytes().substr(1) + "\x02";
    // The counts sit after the angle, line size and marker line size; the points' after the
    // markers and the arrow size; the dashes' after the points.
    size_t common = good.size() - 1 - (3 * 2 + 2 + 2 * 4 + 2 + 2 + 3 * 4 + 2 + 2);
    // The sum taken off above is 36 bytes: 6 for three numbers, 10 for the markers with their
    // count, 2 for the arrow size, 14 for the points and 4 for the dashes. Counting from the end
    // makes the length of the fields in front, the name included, irrelevant.
    size_t marker_count = common + 6;
    size_t point_count = marker_count + 2 + 2 * 4 + 2;
    size_t dash_count = point_count + 2 + 3 * 4;
    struct Case {
        const char* name;
        size_t at;
        // Read as signed 16-bit numbers, 0xFFFF is -1, 0x8000 is -32768 and 0xFFFE is -2. The
        // positive counts ask for more than the record holds: 0x4000 points of 4 bytes would be
        // 65536 bytes.
        uint16_t count;
    } cases[] = {
        {"negative marker count", marker_count, 0xFFFF},
        {"marker count past the record", marker_count, 0x7FFF},
        {"negative point count", point_count, 0x8000},
        {"point count past the record", point_count, 0x4000},
        {"negative dash count", dash_count, 0xFFFE},
        {"dash count past the record", dash_count, 0x0100},
    };
    {
        // The undamaged record has to load first; that ties the failures below to the two bytes
        // changed in each case.
        QVGraphic read;
        QVStackReadState state;
        MemoryReader in(good);
        ASSERT_EQ(read.Load(in.Get(), 8100, state), kQVIOStatusOk);
        EXPECT_EQ(read.GetPointCount(), 3u);
        EXPECT_EQ(read.GetMarkerPointCount(), 2u);
        EXPECT_EQ(read.GetDashCount(), 2u);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = good;
        // The count is stored with its high byte first.
        bad[c.at] = char(c.count >> 8);
        bad[c.at + 1] = char(c.count & 0xFF);
        QVGraphic read;
        QVStackReadState state;
        MemoryReader in(bad);
        // Reset right before the load, after the strings are built, so that the largest request
        // measured is the load's.
        QVMemoryResetLargestRequest();
        EXPECT_EQ(read.Load(in.Get(), 8100, state), kQVIOStatusError);
        // Far below what the damaged point counts would ask for: 0x7FFF points of 4 bytes are
        // 131068 bytes.
        EXPECT_LT(QVMemoryLargestRequest(), 4096u);
    }
}

// ---- Hit tests ---------------------------------------------------------------------------------

TEST_F(GraphicTest, HitTestsFollowTheShape) {
    // A line of 6 covers x from 10 to 15, so 15,25 hits and 16,26 lies in the hole. On the right
    // the frame starts at 110 - 6 = 104.
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, const char*>> sets;
        // The line from 20,30 to 100,60 passes through 60,45: a probe 3 below it still hits, one 6
        // below misses. For the oval with a line of 25, half the height is 25 and does not exceed
        // 25 + 1, so its middle is hit.
        std::vector<std::pair<QVPoint, bool>> points;
    } cases[] = {
        {"an unfilled rectangle's frame",
         {},
         {{{10, 20}, true}, {{60, 45}, false}, {{109, 45}, true}, {{5, 5}, false}}},
        {"a filled rectangle", {{kQVPropertyFilled, "true"}}, {{{60, 45}, true}}},
        {"a thick frame",
         {{kLineSize, "6"}},
         {{{15, 25}, true}, {{16, 26}, false}, {{104, 45}, true}}},
        {"an oval's ring",
         {{kQVPropertyStyle, "oval"}},
         {{{60, 45}, false}, {{11, 46}, true}, {{11, 21}, false}, {{60, 21}, true}}},
        // Half the height is not above the line and one: no hole is left inside.
        {"an oval whose line fills it",
         {{kQVPropertyStyle, "oval"}, {kLineSize, "25"}},
         {{{60, 45}, true}, {{11, 21}, false}}},
        {"a filled oval",
         {{kQVPropertyStyle, "oval"}, {kQVPropertyFilled, "true"}},
         {{{60, 45}, true}, {{11, 21}, false}}},
        {"a line within its width",
         {{kQVPropertyStyle, "line"}, {kPoints, "20,30\n100,60"}},
         {{{60, 45}, true}, {{60, 48}, true}, {{60, 51}, false}, {{21, 59}, false}}},
        {"a polygon's inside only when filled",
         {{kQVPropertyStyle, "polygon"}, {kPoints, "20,30\n100,30\n100,60\n20,60\n20,30"}},
         {{{60, 45}, false}, {{21, 31}, true}}},
        {"a filled polygon",
         {{kQVPropertyStyle, "polygon"},
          {kPoints, "20,30\n100,30\n100,60\n20,60\n20,30"},
          {kQVPropertyFilled, "true"}},
         {{{60, 45}, true}}},
        {"a regular polygon's vertices",
         {{kQVPropertyStyle, "regular"}},
         {{{60, 45}, false}, {{108, 45}, true}}},
        {"a filled regular polygon",
         {{kQVPropertyStyle, "regular"}, {kQVPropertyFilled, "true"}},
         {{{60, 45}, true}, {{12, 22}, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVGraphic* graphic = Make();
        for (const auto& [property, value] : c.sets)
            EXPECT_EQ(Set(graphic, property, value), "") << property;
        for (const auto& [point, hit] : c.points)
            EXPECT_EQ(graphic->HitTest(QVRectangle{point.x, point.y, 1, 1}), hit)
                << point.x << "," << point.y;
    }
    // Narrower than 5, an oval is hit anywhere in its rectangle.
    QVGraphic* thin = Make("thin");
    ASSERT_EQ(Set(thin, kQVPropertyStyle, "oval"), "");
    // 10,20 is the corner of the rectangle, outside the curve of an oval, so a hit there shows
    // that the curve is not looked at.
    thin->ApplyRect(QVRectangle{10, 20, 4, 50});
    EXPECT_TRUE(thin->HitTest(QVRectangle{10, 20, 1, 1}));
    // A wide probe always hits a graphic it overlaps.
    QVGraphic* frame = Make("frame");
    // The middle of an unfilled frame is missed by a probe of 1 by 1, as the first row of the
    // table shows, but hit by one of 4 by 4.
    EXPECT_TRUE(frame->HitTest(QVRectangle{50, 40, 4, 4}));
}

// ---- Drawing -----------------------------------------------------------------------------------

void Record(void* data, const char* line) {
    // data is the vector handed to QVContext together with this function, so it has to outlive the
    // context.
    static_cast<std::vector<std::string>*>(data)->push_back(line);
}

// The prefix is matched at the start of a line only. A short one gathers related calls: "Fill"
// takes in FillRect, FillPolygon and FillPath, which lets the even-odd row show that nothing else
// was filled.
std::string Calls(const std::vector<std::string>& lines, const char* prefix) {
    std::string out;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) out += (out.empty() ? "" : "|") + line;
    return out;
}

TEST_F(GraphicTest, EachStyleDrawsItsShape) {
    // The regular polygon worked out: the points box of the graphic is 11,21 with 98 by 48, its
    // centre 60,45, so the four vertices touch its edges at x 11 and 109 and y 21 and 69.
    struct Case {
        const char* name;
        // The arrow's tip lies its extent of 6 beyond the end of the line, at 60 + 6 = 66. Markers
        // are drawn relative to their vertex: -2,-2 at the vertex 20,30 starts at 18,28.
        std::vector<std::pair<uint32_t, const char*>> sets;
        const char* call;  // the calls that begin so, joined by |
        // Null where it is enough that such a call was made; its numbers are then not compared.
        const char* expected;
    } cases[] = {
        {"a rectangle", {{kQVPropertyFilled, "true"}}, "FillRect", "FillRect 10,20,100,50"},
        {"a roundrect", {{kQVPropertyStyle, "roundrect"}}, "DrawRoundRect", nullptr},
        {"an arc", {{kQVPropertyStyle, "arc"}}, "DrawArc", nullptr},
        {"a filled arc is a pie",
         {{kQVPropertyStyle, "arc"}, {kQVPropertyFilled, "true"}},
         "DrawSegment",
         nullptr},
        {"a regular polygon",
         {{kQVPropertyStyle, "regular"}},
         "DrawLines",
         "DrawLines 109,45 60,69 11,45 60,21 closed"},
        {"runs of a curve",
         {{kQVPropertyStyle, "curve"}, {kPoints, "20,30\n40,30\n\n50,50"}},
         "DrawLines",
         // A run of one point is a dot under round caps.
         "DrawLines 20,30 40,30|DrawLines 50,50"},
        {"an arrowed line",
         {{kQVPropertyStyle, "line"}, {kPoints, "20,30\n60,30"}, {kEndArrow, "true"}},
         "FillPolygon",
         // The arrow extent is 3 + (11 >> 3) + 2 = 6.
         "FillPolygon 66,30 56,34 56,26"},
        {"dashes",
         {{kQVPropertyStyle, "line"}, {kPoints, "20,30\n60,30"}, {kDashes, "4,2"}},
         "SetDashes",
         nullptr},
        {"markers at every vertex",
         {{kQVPropertyStyle, "polygon"},
          {kPoints, "20,30\n60,30\n60,60"},
          {kMarkerPoints, "-2,-2\n2,2"}},
         "DrawLines",
         "DrawLines 20,30 60,30 60,60|DrawLines 18,28 22,32|DrawLines 58,28 62,32|"
         "DrawLines 58,58 62,62"},
        {"a label", {{kQVPropertyStyle, "text"}, {kLabel, "Hi"}}, "DrawText", nullptr},
        // Without a fill rule each run of three points or more is its own polygon; a run on one
        // line fills nothing.
        {"runs filled one by one",
         {{kQVPropertyStyle, "curve"},
          {kPoints, "20,30\n40,30\n40,50\n\n60,30\n70,40\n80,30\n\n20,60\n30,60\n40,60"},
          {kQVPropertyFilled, "true"}},
         "FillPolygon",
         "FillPolygon 20,30 40,30 40,50|FillPolygon 60,30 70,40 80,30"},
        {"an even-odd rule fills all runs as one path",
         {{kQVPropertyStyle, "curve"},
          {kPoints, "20,30\n40,30\n40,50\n\n60,30\n70,40\n80,30"},
          {kFillRule, "evenodd"},
          {kQVPropertyFilled, "true"}},
         "Fill",
         "FillPath evenodd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVGraphic* graphic = Make();
        for (const auto& [property, value] : c.sets)
            EXPECT_EQ(Set(graphic, property, value), "") << property;
        std::vector<std::string> lines;
        // Declared after lines, so it is destroyed first and has no chance to report into a vector
        // that is gone.
        QVContext context(Record, &lines);
        graphic->Draw(context, graphic->GetRect(), false, false);
        std::string calls = Calls(lines, c.call);
        // For the rows without an expected text this is the check on the drawing itself.
        EXPECT_FALSE(calls.empty());
        if (c.expected != nullptr) {
            EXPECT_EQ(calls, c.expected);
        }
    }
}

// The label's lines stand one line height apart around the middle of the margins, each centred
// (or pushed to the right margin), and its underline and strikeout follow each line.
TEST_F(GraphicTest, LabelLinesAreSpacedAlignedAndUnderlined) {
    struct Case {
        const char* name;
        const char* align;
        const char* style;
    } cases[] = {
        {"centred and underlined", "center", "underline"},
        {"right and struck out", "right", "strikeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVGraphic* graphic = Make();
        for (const auto& [property, value] :
             std::vector<std::pair<uint32_t, const char*>>{{kQVPropertyStyle, "text"},
                                                           {kLabel, "Hi\nthere"},
                                                           {kQVPropertyTextAlign, c.align},
                                                           {kQVPropertyTextStyle, c.style}})
            EXPECT_EQ(Set(graphic, property, value), "") << property;
        std::vector<std::string> lines;
        QVContext context(Record, &lines);
        graphic->Draw(context, graphic->GetRect(), false, false);
        std::vector<std::pair<int, int>> texts;
        std::vector<std::pair<int, int>> from, to;
        for (const std::string& line : lines) {
            int x1, y1, x2, y2;
            // sscanf returns the number of values read, so 2 means that the line was a DrawText
            // call with its position.
            if (std::sscanf(line.c_str(), "DrawText %d,%d", &x1, &y1) == 2)
                texts.push_back({x1, y1});
            // A DrawLines call does not match, as its s stands where a number is expected.
            if (std::sscanf(line.c_str(), "DrawLine %d,%d %d,%d", &x1, &y1, &x2, &y2) == 4) {
                from.push_back({x1, y1});
                to.push_back({x2, y2});
            }
        }
        // Two label lines give two texts and one underline or strikeout for each; the checks below
        // index both lists.
        ASSERT_EQ(texts.size(), 2u);
        ASSERT_EQ(from.size(), 2u);
        const QVFont* font = graphic->GetFont();
        float ascent = QVFontGetAscent(font);
        float height = ascent + QVFontGetDescent(font) + QVFontGetLeading(font);
        // The positions are read as whole numbers while the font's measures are not, so a pixel of
        // rounding is allowed.
        EXPECT_NEAR(texts[1].second - texts[0].second, height, 1);
        // The two lines sit around the middle of the rectangle within its margins of 4.
        double middle = 20 + 4 + (50 - 4 - 4) / 2;
        // The text positions are baselines. The mean of two baselines less the ascent is half a
        // line below the top of the first line, and another half line leads to the middle of the
        // two-line block.
        EXPECT_NEAR((texts[0].second + texts[1].second) / 2.0 - ascent + height / 2, middle,
                    height / 2 + 1);
        // Style and alignment come in fixed pairs, so this flag also tells the centred case from
        // the right-aligned one.
        bool underline = std::string(c.style) == "underline";
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(from[i].first, texts[i].first);
            // An underline lies one pixel below the baseline; a strikeout lies above it by half
            // the ascent, both cut to whole numbers.
            EXPECT_EQ(from[i].second,
                      underline ? texts[i].second + 1 : texts[i].second - int(ascent) / 2);
            EXPECT_EQ(to[i].second, from[i].second);
            // Margins of 4 leave x from 14 to 106. Centred, the gap on the left equals the one on
            // the right to within a pixel; pushed right, the line ends at 108, two past the
            // margin.
            int right = to[i].first;
            if (underline)
                // Centred: as much room left as right within the margins.
                EXPECT_NEAR((texts[i].first - 14) - (106 - right), 0, 1);
            else
                EXPECT_EQ(right, 10 + 100 - 4 + 2);
        }
    }
}

// ---- The edit tool -----------------------------------------------------------------------------

std::vector<std::string>* sRedrawn = nullptr;

// Gives x, y, width and height, unlike the rectangle property, which reads as four edges.
std::string RectText(const QVRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// The card is open and the stack tells what it is asked to redraw.
class GraphicRedrawTest : public GraphicTest {
protected:
    void SetUp() override {
        GraphicTest::SetUp();
        if (HasFatalFailure()) return;
        // The hook is a static member and the lambda captures nothing, so it reaches the list of
        // the running test through sRedrawn and passes over calls while that is null.
        WatchedStack::watch_redraw = [](const QVRectangle& rectangle) {
            if (sRedrawn != nullptr) sRedrawn->push_back(RectText(rectangle));
        };
        sRedrawn = &redrawn;
    }
    void TearDown() override {
        // The hook and the pointer go before the base is torn down, so a redraw asked for during
        // that is not written to the list.
        WatchedStack::Reset();
        sRedrawn = nullptr;
        GraphicTest::TearDown();
    }
    // Puts a watched stack in place of the fixture's own. nothrow turns a failed allocation into
    // null, which is reported as false instead of an exception.
    bool CreateStack(QVStack*& r_stack) override {
        r_stack = new (std::nothrow) WatchedStack;
        return r_stack != nullptr;
    }

    std::vector<std::string> redrawn;
};

// Handles stand out of the shape, so a move or resize draws their old and new places again.
TEST_F(GraphicRedrawTest, EditHandlesAreRedrawnWhereTheShapeWasAndIs) {
    QVGraphic* graphic = Make();
    for (const auto& [property, value] :
         std::vector<std::pair<uint32_t, const char*>>{{kQVPropertyStyle, "polygon"},
                                                       {kPoints, "20,30\n60,30\n60,60"},
                                                       {kEditMode, "polygon"}})
        ASSERT_EQ(Set(graphic, property, value), "") << property;
    one->Open();
    // The loop below calls through this pointer, so a graphic without its tool has to end the test
    // here.
    ASSERT_NE(graphic->GetEditTool(), nullptr);
    QVRectangle at = graphic->GetRect();
    // The first target moves the graphic at the same size; the second keeps its place and doubles
    // its width.
    for (QVRectangle to : {QVRectangle{int16_t(at.x + 30), int16_t(at.y + 10), at.width, at.height},
                           QVRectangle{at.x, at.y, uint16_t(at.width * 2), at.height}}) {
        QVRectangle before = graphic->GetEditTool()->GetHandlesRect();
        // Drops the redraws of the setup and of the return at the end of the last round, so that
        // what is found belongs to this change.
        redrawn.clear();
        graphic->SetRect(to);
        QVRectangle after = graphic->GetEditTool()->GetHandlesRect();
        // If both places were the same, a single redraw would satisfy both searches below.
        EXPECT_NE(RectText(before), RectText(after));
        // Joined into one text that serves the searches and, when one fails, the message.
        std::string all;
        for (const std::string& r : redrawn)
            all += r + "; ";
        EXPECT_NE(all.find(RectText(before)), std::string::npos) << all;
        EXPECT_NE(all.find(RectText(after)), std::string::npos) << all;
        // Back to the start, so that the second change also begins from the rectangle it was
        // worked out from.
        graphic->SetRect(at);
    }
    // The test opened the card itself, so it closes it before the fixture is torn down.
    one->Close();
}

}  // namespace
