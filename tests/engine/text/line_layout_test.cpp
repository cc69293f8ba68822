// Lines laid out in DejaVu Sans Mono, whose every advance is the face's own (read from the font
// file) scaled to the size: where lines break, where tab segments stand and how wide lines are.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/exec/engine_settings.h"
#include "engine/images/context.h"
#include "engine/objects/font.h"
#include "engine/objects/text_style.h"
#include "engine/text/field.h"
#include "engine/text/line.h"
#include "engine/text/paragraph.h"
#include "engine/text/segment.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Row type of kFaceTables, which comes from the header included below, inside this namespace; the
// struct has to stand before that include. MonoAdvance reads the family, the units per em and the
// first advance.
struct FaceTables {
    const char* family;
    int32_t units_per_em;
    int32_t win_ascent;
    int32_t win_descent;
    int32_t line_gap;
    int32_t average_width;
    int32_t first_advance;
};
struct FaceShape {
    const char* family;
    const char16_t* text;
    const char* advances;
};

#include "tests/graphics/face_references.h"

// Goes both into the field's text attributes and into MonoAdvance, so the two agree. The literal
// pixel numbers in the tests, such as the default tab stop at 57 or the offsets 29 and 58, hold
// for this size alone.
constexpr uint16_t kSize = 12;

// The advance of every character of the monospaced face at the test's size.
double MonoAdvance() {
    // Font units are scaled to pixels without rounding. An advance is about 7.2 pixels, so eight
    // characters measure about 57.8, not 8 * 7 or 8 * 8; rounding here would put long lines off by
    // several pixels.
    for (const FaceTables& face : kFaceTables)
        if (std::strcmp(face.family, "DejaVu Sans Mono") == 0)
            return double(face.first_advance) * kSize / face.units_per_em;
    // Recorded as a non-fatal failure, since the fatal macros need a function returning void. The
    // zero makes the later width checks fail too.
    ADD_FAILURE() << "no DejaVu Sans Mono";
    return 0;
}

// A measure of base pixels plus a number of characters, rounded up as lines round.
struct Span {
    // Pixels that are whole by nature, such as a tab stop, stand apart from text measured in
    // advances. The width {40, 2} is 40 + 14.4 = 54.4, which Pixels gives as 55.
    int32_t base;
    int32_t characters;
    // The sum is rounded once. Rounding each character first would make {0, 8} 64 pixels instead
    // of 58.
    int32_t Pixels() const { return int32_t(std::ceil(base + characters * MonoAdvance())); }
};

// The edges are counted from the left of the line before the alignment offset is added: a centred
// line still has its segment at 0 and carries its shift in the offset.
struct SegmentPlace {
    Span left, right;
};

struct LaidLine {
    // Counted in UTF-16 units and including what hangs or breaks at the end: "ab" with a vertical
    // tab is three long but two characters wide.
    int32_t start, length;
    Span width;
    std::vector<SegmentPlace> segments;
    int32_t offset = 0;  // by the text alignment
};

// Fixture with a borderless field on a card and one paragraph parented to it. The paragraph takes
// its width, tab stops, direction and alignment from the field, so a test sets those first and
// lays out afterwards.
class LineLayoutTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A fatal failure in the base SetUp leaves that function only. Going on would place a
        // field on a stack that may not exist.
        if (HasFatalFailure()) return;
        field = Place(AddCard(stack), new QVField, "f");
        field->SetFlags(false, kQVObjectFlagShowBorder);
        Made(field->SetTextAttributes(MadeName("DejaVu Sans Mono"), kSize, kQVTextStylePlain));
        // The font has to exist before a paragraph is opened with GetFont; TearDown gives it back.
        Made(field->EnsureFont(false));
    }
    void TearDown() override {
        // The paragraph goes before the font it was opened with is released and before the base
        // class takes the field down.
        delete paragraph;
        paragraph = nullptr;
        // Null when SetUp stopped early.
        if (field != nullptr) field->ReleaseFont();
        CardTest::TearDown();
    }

    // The width the text gets is the field's less its margins.
    void SetLayoutWidth(int32_t width) {
        // The margins are added so that the text is left exactly the asked width. Lines already
        // laid out do not change until the next layout. Width plus margins has to fit in 16 bits,
        // as the cast would cut a larger sum.
        QVRectangle rect = field->GetRect();
        rect.width = uint16_t(width + field->GetLeftMargin() + field->GetRightMargin());
        field->SetRect(rect);
    }

    // Builds a fresh paragraph in the order layout needs: parent, text, blocks over that text,
    // font, lines. Pointers to lines, segments or blocks of the previous paragraph dangle after
    // the call. The closing assertion returns from this helper only, so the calling test goes on
    // after a failed layout.
    void LayOut(const std::u16string& text) {
        delete paragraph;
        paragraph = new QVParagraph;
        paragraph->SetParent(field);
        QVAutoStringRef string;
        Made(QVStringCreateWithChars(text.data(), text.size(), string.Out()));
        Made(paragraph->SetText(string));
        Made(paragraph->ResetBlocks());
        Made(paragraph->Open(field->GetFont()));
        bool failed = false;
        paragraph->Layout(true, false, failed);
        ASSERT_FALSE(failed);
    }

    // Turns the whole layout into one string, so a single comparison shows each line that differs.
    // The first line of "aaa bbb ccc" at eight characters reads "[0+8 w58 o0 0..58]". The format
    // has to stay the same as in the overload for expected lines.
    std::string Describe() const {
        std::string out;
        QVLine* line = paragraph->GetLines();
        if (line == nullptr) return "no lines";
        // Lines form a ring, so the walk ends on coming back to the head, not on null. The null
        // check above is needed because the body runs before the test.
        do {
            int32_t start = 0, length = 0;
            line->GetRange(start, length);
            out += "[" + std::to_string(start) + "+" + std::to_string(length) + " w" +
                   std::to_string(line->GetWidth()) + " o" + std::to_string(line->GetOffset());
            // The end is tested after printing, so the last segment is included and a line with
            // one segment prints it once.
            for (QVSegment* segment = line->GetFirstSegment();; segment = segment->Next()) {
                out += " " + std::to_string(segment->GetLeft()) + ".." +
                       std::to_string(segment->GetRight());
                if (segment == line->GetLastSegment()) break;
            }
            out += "]";
            line = line->Next();
        } while (line != paragraph->GetLines());
        return out;
    }

    // Expected lines go through Span::Pixels, so the table can be written in characters and still
    // be compared with whole pixels.
    static std::string Describe(const std::vector<LaidLine>& lines) {
        std::string out;
        for (const LaidLine& line : lines) {
            out += "[" + std::to_string(line.start) + "+" + std::to_string(line.length) + " w" +
                   std::to_string(line.width.Pixels()) + " o" + std::to_string(line.offset);
            for (const SegmentPlace& segment : line.segments)
                out += " " + std::to_string(segment.left.Pixels()) + ".." +
                       std::to_string(segment.right.Pixels());
            out += "]";
        }
        return out;
    }

    // Set by SetUp and still null if the base set-up failed; TearDown releases its font but does
    // not delete it.
    QVField* field = nullptr;
    // Owned by the fixture. A test that builds its own paragraph stores it here so that TearDown
    // deletes it; replacing one by hand without deleting it first would leak it.
    QVParagraph* paragraph = nullptr;
};

// The cases share one field, so the loop sets every property the table names on each turn; a
// property left over from the case before would change the breaks or the offsets.
TEST_F(LineLayoutTest, LinesBreakAndSegmentsStandWhereTheRulesSay) {
    const struct {
        // Shown through the trace when a comparison fails, as the layout strings alone do not tell
        // which rule was under test.
        const char* name;
        std::u16string text;
        int32_t width;  // in characters, plus one pixel
        // With {40} the stops are 40, 80 and so on; with {30, 50} the last difference, 20, repeats
        // and gives 70. An empty list leaves the field's default of eight spaces, int(57.8) = 57.
        // With {8, 8} the interval is zero: "a" ends at 7.2, rounded up to 8, and the tab moves
        // one pixel on to 9.
        std::vector<uint16_t> stops;
        // Cells are taken by count, not by position: "abcdefgh" is about 58 pixels wide, yet the
        // next cell starts at its stop, 30, and ends at 60. Without the grid a tab looks for a
        // stop beyond the text before it.
        bool grid;
        // 1 lays the line out from the right. "ab", a tab and "cd" take 40 + 14.4, so 55 pixels:
        // the first segment, 0 to 40, mirrors to 15 to 55 and the second, 40 to 55, to 0 to 15.
        // The cases with -1 run left to right.
        int32_t direction;
        // Hanging spaces count in both length and width. "aa" and three spaces make a line five
        // characters wide where three fit, because a break cannot put the spaces at the head of
        // the next line.
        std::vector<LaidLine> lines;
        // Ten characters give a layout width of 73 and "ab" rounds up to 15, leaving 58 free:
        // value 1 shifts the line by 29, value 2 by 58.
        uint32_t align = 0;  // the field's text alignment
        // One entry a segment. In {0, 2} the second is right aligned, so "bc" makes its segment
        // run from 40 to the next stop at 80 instead of ending after the text.
        std::vector<int32_t> tab_align = {};
    } kCases[] = {
        {"words wrap before the word that does not fit",
         u"aaa bbb ccc",
         8,
         {},
         false,
         -1,
         {{0, 8, {0, 8}, {{{0, 0}, {0, 8}}}}, {8, 3, {0, 3}, {{{0, 0}, {0, 3}}}}}},
        {"a word longer than the width stays on its line",
         u"abcdefghijkl mn",
         5,
         {},
         false,
         -1,
         {{0, 13, {0, 13}, {{{0, 0}, {0, 13}}}}, {13, 2, {0, 2}, {{{0, 0}, {0, 2}}}}}},
        {"spaces at the break hang at the line's end",
         u"aa   bb",
         3,
         {},
         false,
         -1,
         {{0, 5, {0, 5}, {{{0, 0}, {0, 5}}}}, {5, 2, {0, 2}, {{{0, 0}, {0, 2}}}}}},
        {"no break beside a no-break space",
         u"aa\u00A0bb cc",
         4,
         {},
         false,
         -1,
         {{0, 6, {0, 6}, {{{0, 0}, {0, 6}}}}, {6, 2, {0, 2}, {{{0, 0}, {0, 2}}}}}},
        {"a vertical tab breaks though all fits",
         u"ab\vcd",
         40,
         {},
         false,
         -1,
         {{0, 3, {0, 2}, {{{0, 0}, {0, 2}}}}, {3, 2, {0, 2}, {{{0, 0}, {0, 2}}}}}},
        {"one stop repeats at its interval",
         u"a\tb\tc",
         40,
         {40},
         false,
         -1,
         {{0, 5, {80, 1}, {{{0, 0}, {40, 0}}, {{40, 0}, {80, 0}}, {{80, 0}, {80, 1}}}}}},
        {"two stops repeat at their difference",
         u"a\tb\tc\td",
         40,
         {30, 50},
         false,
         -1,
         {{0,
           7,
           {70, 1},
           {{{0, 0}, {30, 0}}, {{30, 0}, {50, 0}}, {{50, 0}, {70, 0}}, {{70, 0}, {70, 1}}}}}},
        {"the field's default stop is eight spaces",
         u"a\tb",
         40,
         {},
         false,
         -1,
         {{0, 3, {57, 1}, {{{0, 0}, {57, 0}}, {{57, 0}, {57, 1}}}}}},
        {"a text ending with a tab has an empty last segment",
         u"ab\t",
         40,
         {40},
         false,
         -1,
         {{0, 3, {40, 0}, {{{0, 0}, {40, 0}}, {{40, 0}, {40, 0}}}}}},
        {"a segment after a tab too wide for the rest goes down whole",
         u"ab\tcdefgh",
         8,
         {40},
         false,
         -1,
         {{0, 3, {40, 0}, {{{0, 0}, {40, 0}}}}, {3, 6, {0, 6}, {{{0, 0}, {0, 6}}}}}},
        {"in grid mode stop n is the n-th entry, however wide the cell",
         u"abcdefgh\tb",
         40,
         {30},
         true,
         -1,
         {{0, 10, {60, 0}, {{{0, 0}, {30, 0}}, {{30, 0}, {60, 0}}}}}},
        {"a repeated last grid stop makes a table a pixel narrower",
         u"a\tb",
         40,
         {50, 50},
         true,
         -1,
         {{0, 3, {49, 0}, {{{0, 0}, {50, 0}}, {{50, 0}, {50, 0}}}}}},
        {"a grid stop equal to the position moves a pixel right",
         u"a\tb",
         40,
         {8},
         true,
         -1,
         {{0, 3, {16, 0}, {{{0, 0}, {9, 0}}, {{9, 0}, {16, 0}}}}}},
        {"stops without an interval stop at the position, a pixel right",
         u"a\tb",
         40,
         {8, 8},
         false,
         -1,
         {{0, 3, {9, 1}, {{{0, 0}, {9, 0}}, {{9, 0}, {9, 1}}}}}},
        {"a centred line is offset by half the free width",
         u"ab",
         10,
         {},
         false,
         -1,
         {{0, 2, {0, 2}, {{{0, 0}, {0, 2}}}, 29}},
         1},
        {"a right aligned line by all of it",
         u"ab",
         10,
         {},
         false,
         -1,
         {{0, 2, {0, 2}, {{{0, 0}, {0, 2}}}, 58}},
         2},
        {"a right aligned tab stop keeps the last segment's right at the stop",
         u"a\tbc",
         40,
         {40},
         false,
         -1,
         {{0, 4, {80, 0}, {{{0, 0}, {40, 0}}, {{40, 0}, {80, 0}}}}},
         0,
         {0, 2}},
        {"a right-to-left field mirrors its segments",
         u"ab\tcd",
         40,
         {40},
         false,
         1,
         {{0, 5, {40, 2}, {{{15, 0}, {40, 2}}, {{0, 0}, {15, 0}}}}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The cut fraction plus one pixel lets exactly that many characters fit: eight need 57.8
        // and get 58, a ninth would need 65.
        SetLayoutWidth(int32_t(c.width * MonoAdvance()) + 1);
        // An empty list is passed as null with a count of zero, which also clears the stops of the
        // case before.
        Made(field->SetTabStops(c.stops.empty() ? nullptr : c.stops.data(),
                                uint16_t(c.stops.size())));
        // Sets or clears the grid flag by the case, so a grid case does not leak into the next.
        field->SetFlags(c.grid, kQVFieldFlagVGrid);
        field->SetTextDirection(c.direction);
        Made(field->SetTabAlignments(c.tab_align.empty() ? nullptr : c.tab_align.data(),
                                     uint16_t(c.tab_align.size())));
        // The alignment bits are cleared before the new value is put in at bit 9. Setting flags
        // only adds bits: for alignment 0 the next call adds none, and a 2 from an earlier case
        // would stay.
        field->SetFlags(false, kQVObjectFlagTextAlign);
        field->SetFlags(true, c.align << 9);
        // Last, since the layout reads all the settings above.
        LayOut(c.text);
        EXPECT_EQ(Describe(), Describe(c.lines));
    }
}

TEST_F(LineLayoutTest, HitsAndPositionsFollowTheCharacters) {
    // 58 pixels wide: "aaa bbb " fills the first line and "ccc" starts the second at index 8.
    SetLayoutWidth(int32_t(8 * MonoAdvance()) + 1);
    LayOut(u"aaa bbb ccc");
    double a = MonoAdvance();
    QVLine* first = paragraph->GetLines();
    QVLine* second = first->Next();
    // Positions are exact multiples of the advance, not whole pixels, hence the float comparison.
    // Index 8 is left out as it belongs to the second line.
    for (int32_t offset = 0; offset <= 7; ++offset)
        EXPECT_FLOAT_EQ(first->GetXOfIndex(offset, false), float(offset * a)) << offset;
    const struct {
        // Points into the present paragraph, so the table has to be used up before the next LayOut
        // deletes it.
        QVLine* line;
        double x;  // in characters
        bool trailing;
        int32_t offset;
    } kHits[] = {
        // The nearer boundary, or the one left of x when trailing.
        {first, 2.6, false, 3},
        {first, 2.4, false, 2},
        {first, 2.6, true, 2},
        {first, 0, false, 0},
        // Past the end of a wrapped line lands before its last character, the hanging space.
        {first, 30, false, 7},
        // Past the end of the text lands at its end.
        {second, 30, false, 11},
        {second, 1.5 + 0.01, false, 10},
    };
    // The x in characters is turned into the nearest pixel. 2.6 becomes 19, right of the middle
    // between 2 and 3 at 18.06, so 3; 2.4 becomes 17, so 2. Results count from the paragraph's
    // start: x = 11 on the second line is nearest its second boundary, 8 + 2 = 10.
    for (const auto& hit : kHits)
        EXPECT_EQ(hit.line->GetIndexAtX(int32_t(std::lround(hit.x * a)), hit.trailing, false),
                  hit.offset)
            << hit.x << (hit.trailing ? " trailing" : "");

    // A tab reaches its segment's right edge: a click on its left half lands before it, one
    // right of the middle between the segments at the next one.
    const uint16_t stops[] = {40};
    // The width is still 58, and 40 plus two characters is 54.4, so the text stays on one line.
    Made(field->SetTabStops(stops, 1));
    LayOut(u"ab\tcd");
    QVLine* line = paragraph->GetLines();
    // The tab covers about 14.4 to 40 with its middle near 27: 20 falls before it and gives index
    // 2, 35 after it and gives 3.
    EXPECT_EQ(line->GetIndexAtX(20, false, false), 2);
    EXPECT_EQ(line->GetIndexAtX(35, false, false), 3);
    EXPECT_FLOAT_EQ(line->GetXOfIndex(3, false), 40.0f);
    EXPECT_FLOAT_EQ(line->GetXOfIndex(4, false), float(40 + a));
}

TEST_F(LineLayoutTest, HeightsPagesAndTheDirtyRectangleCountLines) {
    // Four lines: "aaa ", "bbb ", "ccc ", "ddd".
    SetLayoutWidth(int32_t(4 * MonoAdvance()) + 1);
    LayOut(u"aaa bbb ccc ddd");
    // Fatal, because the checks below step through the lines with Next.
    ASSERT_EQ(paragraph->CountLines(), 4u);
    // The argument is a fixed height for each line, so the result does not depend on the font: 4 *
    // 16.
    EXPECT_EQ(paragraph->GetHeight(16), 64);
    const struct {
        // An index on a break counts with the line it ends: 4 is still one line, 5 reaches the
        // second. An index beyond the text, 99, gives the whole height.
        int32_t offset, height;
    } kHeights[] = {{0, 16}, {4, 16}, {5, 32}, {12, 48}, {15, 64}, {99, 64}};
    for (const auto& c : kHeights)
        EXPECT_EQ(paragraph->GetHeightToIndex(c.offset, 16), c.height) << c.offset;
    // Index 6 lies in "bbb ", so start moves back to 4 and end comes out as 8, one past the line's
    // space.
    int32_t start = 6, end = 0;
    paragraph->GetLineRange(start, end);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 8);
    EXPECT_EQ(paragraph->GetLineHeightAt(6, 16), 16);

    // A page of 40 pixels takes two lines and resumes at the third.
    int32_t remaining = 40, characters = 0;
    QVLine* line = nullptr;
    // False says that lines are left over. Two lines take 32 of the 40 pixels, 8 remain, and the 8
    // characters are "aaa bbb ".
    EXPECT_FALSE(paragraph->FitLinesInHeight(16, remaining, line, characters));
    EXPECT_EQ(line, paragraph->GetLines()->Next()->Next());
    EXPECT_EQ(remaining, 8);
    EXPECT_EQ(characters, 8);
    // A new page renews the height alone. The line and the character count carry over from the
    // first call, so the last two lines bring the count from 8 to 15, and the null line marks the
    // end.
    remaining = 40;
    EXPECT_TRUE(paragraph->FitLinesInHeight(16, remaining, line, characters));
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(remaining, 8);
    EXPECT_EQ(characters, 15);

    // A fresh layout marks every line; marking a range marks its lines only.
    QVRectangle dirty;
    paragraph->GetDirtyRect(dirty, 20);
    // The hanging space counts, so the widest line is four characters, 29 pixels, though "ddd" has
    // three.
    int32_t widest = int32_t(std::ceil(4 * MonoAdvance()));
    EXPECT_EQ(dirty.x, 0);
    EXPECT_EQ(dirty.y, 0);
    EXPECT_EQ(dirty.width, widest);
    EXPECT_EQ(dirty.height, 80);
    paragraph->MarkLinesClean();
    paragraph->GetDirtyRect(dirty, 20);
    EXPECT_EQ(dirty.width * dirty.height, 0);
    // Index 5 lies on the second line and 9 on the third, so the rectangle starts one line down
    // and is two lines high.
    paragraph->MarkRangeForRedraw(5, 9);
    paragraph->GetDirtyRect(dirty, 20);
    EXPECT_EQ(dirty.y, 20);
    EXPECT_EQ(dirty.height, 40);
    EXPECT_EQ(dirty.width, widest);
    // A line taller than the fixed height spills above its place.
    int32_t measured = int32_t(std::ceil(paragraph->GetLines()->GetHeight()));
    // The spill below exists only if the real line is taller than the ten pixels given to it.
    ASSERT_GT(measured, 10);
    paragraph->GetDirtyRect(dirty, 10);
    // The second line's place starts at 10 and the rectangle starts above it by the missing
    // height. The bottom stays at 30, the end of the third line's place, so the spill goes upwards
    // only.
    EXPECT_EQ(dirty.y, 10 - (measured - 10));
    EXPECT_EQ(dirty.y + dirty.height, 30);

    // A hidden paragraph is no height and is used up whole by a page.
    QVParagraphAttributes* attributes = paragraph->EnsureAttributes();
    ASSERT_NE(attributes, nullptr);
    // Set straight in the record without a new layout: the lines are still there, yet the height
    // must already be 0.
    attributes->flags |= kQVParagraphAttrHidden;
    EXPECT_EQ(paragraph->GetHeight(16), 0);
    remaining = 5;
    line = nullptr;
    // The five pixels left would not hold a line of 16, but a hidden paragraph takes nothing, so
    // the answer is that all fitted and the page keeps its rest.
    EXPECT_TRUE(paragraph->CountLinesInHeight(16, remaining, line));
    EXPECT_EQ(remaining, 5);
}

TEST_F(LineLayoutTest, ARelaidLineRedrawsWhatTheWiderOfTheTwoCovered) {
    SetLayoutWidth(int32_t(8 * MonoAdvance()) + 1);
    LayOut(u"aaa bbb ccc");
    float a = float(MonoAdvance());
    // Cleaned first, so that any redraw width seen below comes from the edit and the new layout.
    paragraph->MarkLinesClean();
    // "ccc" loses a letter: its line keeps the old width to redraw.
    Made(paragraph->DeleteRange(10, 11, kQVDeleteModeNothing));
    bool failed = false;
    paragraph->Layout(false, true, failed);
    ASSERT_FALSE(failed);
    // Fetched after the layout rather than held across it, so it is a line of the new layout.
    QVLine* second = paragraph->GetLines()->Next();
    // The text is now two characters wide, but the redraw has to cover three, or the pixels of the
    // deleted letter would stay on the screen.
    EXPECT_FLOAT_EQ(second->GetExactWidth(), 2 * a);
    EXPECT_FLOAT_EQ(second->GetRedrawWidth(), 3 * a);
    // One as wide as before redraws its own width.
    EXPECT_FLOAT_EQ(paragraph->GetLines()->GetRedrawWidth(), 8 * a);
    // A marked line redraws at least a pixel, a clean one nothing.
    LayOut(u"");
    // An empty text still has one line, of zero width, which is what the minimum of one pixel is
    // for.
    QVLine* empty = paragraph->GetLines();
    empty->MarkClean();
    EXPECT_EQ(empty->GetRedrawWidth(), 0.0f);
    empty->MarkForRedraw();
    EXPECT_EQ(empty->GetRedrawWidth(), 1.0f);
}

TEST_F(LineLayoutTest, IdeographsBreakBetweenEachOtherInsideAndOutsideTheBasicPlane) {
    const struct {
        const char* name;
        std::u16string text;
        // Ranges count UTF-16 units: a character beyond the basic plane is a surrogate pair, so
        // its lines start at 0, 2 and 4.
        int32_t unit;  // code units a character
    } kCases[] = {
        {"CJK unified ideographs", u"\u4E00\u4E8C\u4E09", 1},
        {"CJK extension B", u"\U00020000\U00020001\U00020002", 2},
        {"emoji", u"\U0001F600\U0001F601\U0001F602", 2},
    };
    // Nothing fits a pixel: each character goes on a line of its own, never cut in two.
    SetLayoutWidth(1);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LayOut(c.text);
        // Fatal, since the loop below relies on three lines.
        ASSERT_EQ(paragraph->CountLines(), 3u);
        QVLine* line = paragraph->GetLines();
        for (int32_t i = 0; i < 3; ++i, line = line->Next()) {
            int32_t start = 0, length = 0;
            line->GetRange(start, length);
            // A break inside a surrogate pair would show here as an odd start or a length of 1.
            EXPECT_EQ(start, i * c.unit);
            EXPECT_EQ(length, c.unit);
        }
    }
}

TEST_F(LineLayoutTest, RightToLeftRunsStandInVisualOrder) {
    SetLayoutWidth(400);
    field->SetTextDirection(1);
    LayOut(u"abc!");
    double a = MonoAdvance();
    // Latin in a right-to-left paragraph is level 2, the closing "!" takes the paragraph's
    // level 1: it shows left of "abc".
    const struct {
        // Rows follow the text's logical order, while the visual index and x tell where the run
        // stands: "abc" comes first in the text but second on screen, one character from the left.
        int32_t index, size;
        uint8_t level;
        uint16_t visual;
        double x;  // in characters
    } kRuns[] = {{0, 3, 2, 1, 1}, {3, 1, 1, 0, 0}};
    // The paragraph began with one block over the whole text; the layout split it where the level
    // changes.
    QVBlock* block = paragraph->GetBlocks();
    for (const auto& run : kRuns) {
        SCOPED_TRACE(run.index);
        EXPECT_EQ(block->GetIndex(), run.index);
        EXPECT_EQ(block->GetSize(), run.size);
        EXPECT_EQ(block->GetLevel(), run.level);
        EXPECT_EQ(block->GetVisualIndex(), run.visual);
        EXPECT_FLOAT_EQ(block->GetX(), float(run.x * a));
        block = block->Next();
    }
    // Back at the head after two steps, so the ring has exactly the two runs.
    EXPECT_EQ(block, paragraph->GetBlocks());
    QVLine* line = paragraph->GetLines();
    QVSegment* segment = line->GetFirstSegment();
    // Right aligned by the direction: the content ends at the segment's right.
    EXPECT_EQ(segment->GetAlignment(), kQVSegmentAlignRight);
    float content_left = segment->GetContentLeft();
    EXPECT_FLOAT_EQ(content_left, float(segment->GetRight() - 4 * a));
    // "!" takes the first character's width and "a" the second, so index 1 is two advances from
    // the left.
    EXPECT_FLOAT_EQ(line->GetXOfIndex(1, false), float(content_left + 2 * a));
    // The right-to-left run starts at its right.
    EXPECT_FLOAT_EQ(line->GetXOfIndex(3, true), float(content_left + a));
    // 2.6 advances less one for the "!" is 1.6 into "abc", nearer to 2 than to 1.
    EXPECT_EQ(line->GetIndexAtX(int32_t(std::lround(content_left + 2.6 * a)), false, false), 2);
    // Left of the "!" is the text's logical end.
    EXPECT_EQ(line->GetIndexAtX(int32_t(std::lround(content_left + 0.3 * a)), false, false), 4);
    QVBlock* abc = paragraph->GetBlocks();
    // The visual neighbour to the left is the block that follows in the text. At either end the
    // search gives null and does not wrap as the ring does.
    EXPECT_EQ(abc->FindVisualPrevious(), abc->Next());
    EXPECT_EQ(abc->Next()->FindVisualPrevious(), nullptr);
    EXPECT_EQ(abc->Next()->FindVisualNext(), abc);
    EXPECT_EQ(abc->FindVisualNext(), nullptr);
}

TEST_F(LineLayoutTest, ADrawnParagraphLogsItsPartsInOrder) {
    SetLayoutWidth(400);
    const uint16_t stops[] = {40};
    Made(field->SetTabStops(stops, 1));
    // "ab<tab>" then a flagged "cd", with "b<tab>c" selected and "cd" found.
    paragraph = new QVParagraph;
    // Built by hand instead of with LayOut, because the split and the flag have to come between
    // resetting the blocks and the layout.
    paragraph->SetParent(field);
    QVAutoStringRef text;
    Made(QVStringCreateWithChars(u"ab\tcd", 5, text.Out()));
    Made(paragraph->SetText(text));
    Made(paragraph->ResetBlocks());
    // Makes "cd" a block of its own, so the flag on it leaves "ab" alone.
    Made(paragraph->GetBlocks()->Split(3));
    paragraph->GetBlocks()->Next()->SetFlagged(true);
    Made(paragraph->Open(field->GetFont()));
    bool failed = false;
    paragraph->Layout(true, false, failed);
    ASSERT_FALSE(failed);
    // The end is exclusive: characters 1 to 3 are "b", the tab and "c".
    paragraph->SetSelection(1, 4);

    std::string log;
    // The callback gets each drawing command as text. The lambda captures nothing and reaches the
    // log through the data pointer; the newline is added there, and the filter below relies on it.
    QVContext context(
        [](void* data, const char* line) {
            *static_cast<std::string*>(data) += std::string(line) + "\n";
        },
        &log);
    QVParagraphDrawing drawing;
    drawing.x = 10;
    drawing.y = 20;
    // Ascent and descent add up to 16, the same line height that is passed to GetHeight below.
    drawing.fixed_ascent = 12;
    drawing.fixed_descent = 4;
    drawing.found_start = 3;
    drawing.found_end = 5;
    drawing.layout_width = 400;
    drawing.height = paragraph->GetHeight(16);
    drawing.area_x = 10;
    drawing.area_width = 400;
    drawing.text_style = kQVTextStylePlain;
    paragraph->Draw(context, drawing);
    // The fill style that follows every colour is left out.
    std::string shown;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at) + 1;
        std::string line = log.substr(at, end - at);
        if (line != "SetFillStyle 0\n") shown += line;
        at = end;
    }
    // The baseline is 20 + 12 - 1; "b<tab>" reaches the first segment's right edge at 40, the
    // second segment starts at 50.
    EXPECT_EQ(shown, R"(Save
SetForeground 0,0,32896
FillRect 17,20,33,16
FillRect 50,20,8,16
SetForeground 0,0,0
SetForeground 0,0,0
DrawText 10,31 a
SetForeground 49344,49344,49344
DrawText 17,31 b
SetForeground 0,0,0
SetForeground 0,0,0
SetForeground 0,0,0
DrawText 57,31 d
SetForeground 49344,49344,49344
DrawText 50,31 c
SetForeground 0,0,0
SetForeground 0,0,0
SetForeground 65280,0,0
SetAntialias 1
SetLineAttributes 2,0,0,0
SetDashes 0 3,2
DrawLines 50,32 65,32
SetDashes 0 
SetLineAttributes 0,0,0,0
SetAntialias 0
SetForeground 0,0,0
SetForeground 0,0,0
DrawRect 50,20,14,16 inset
Restore
SetForeground 0,0,0
)");
}

TEST_F(LineLayoutTest, RunsDrawTheirLinksDecorationsAndSharedBoxes) {
    SetLayoutWidth(400);
    // A link "ab", then "cd" and "ef" in one box, "ef" underlined.
    paragraph = new QVParagraph;
    paragraph->SetParent(field);
    QVAutoStringRef text, go;
    Made(QVStringCreateWithChars(u"abcdef", 6, text.Out()));
    Made(QVStringCreateWithChars(u"go", 2, go.Out()));
    Made(paragraph->SetText(text));
    Made(paragraph->ResetBlocks());
    QVBlock* link = paragraph->GetBlocks();
    Made(link->Split(2));
    // Split counts from the paragraph's start, not the block's: 4 is the index that the last block
    // is checked for below.
    Made(link->Next()->Split(4));
    Made(link->SetTextStyle(kQVTextStylePlain | kQVTextStyleLink, true));
    Made(link->SetLinkText(go));
    Made(link->Next()->SetTextStyle(kQVTextStylePlain | kQVTextStyleBox, true));
    // The blocks form a ring, so the one before the first is the last, "ef".
    Made(link->Prev()->SetTextStyle(kQVTextStylePlain | kQVTextStyleBox | kQVTextStyleUnderline,
                                    true));
    Made(paragraph->Open(field->GetFont()));
    bool failed = false;
    paragraph->Layout(true, false, failed);
    ASSERT_FALSE(failed);
    ASSERT_EQ(paragraph->GetBlocks()->Prev()->GetIndex(), 4);

    std::string log;
    QVContext context(
        [](void* data, const char* line) {
            std::string shown(line);
            if (shown != "SetFillStyle 0") *static_cast<std::string*>(data) += shown + "\n";
        },
        &log);
    QVFont* font = field->GetFont();
    // Taken from the font, as a line drawn directly has no fixed height. Ascent plus descent is
    // rounded up as one sum, as rounding each could add a pixel.
    int32_t ascent = int32_t(std::ceil(QVFontGetAscent(font)));
    int32_t height = int32_t(std::ceil(QVFontGetAscent(font) + QVFontGetDescent(font)));
    int32_t thickness = int32_t(std::ceil(QVFontGetAscent(font) / 16));
    // The underlines in the expected text are written one pixel high, so another font or size has
    // to stop here.
    ASSERT_EQ(thickness, 1);
    // A process-wide setting, turned on so that the link gets its underline and put back at once
    // so that other tests see the old value.
    bool underline_links = gQVUnderlineLinks;
    gQVUnderlineLinks = true;
    paragraph->GetLines()->Draw(context, 10, 30, kQVTextUnset, kQVTextUnset, kQVTextStylePlain);
    gQVUnderlineLinks = underline_links;
    auto rect = [](int32_t x, int32_t y, int32_t w, int32_t h) {
        return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
               std::to_string(h);
    };
    auto color = [](const QVColor& c) {
        return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
    };
    // The pieces start at whole pixels of 10 + n advances; boxes span a pixel either side and
    // show only their outer edges.
    int32_t cd = 10 + int32_t(2 * MonoAdvance()), ef = 10 + int32_t(4 * MonoAdvance());
    // 14.4 rounded up to 15, the length of an underline; "cd" and "ef" start at the rounded-down
    // 24 and 38.
    int32_t two = int32_t(std::ceil(2 * MonoAdvance()));
    // 14 plus a pixel on both sides. The box of "cd" covers 23 to 39 but is clipped at 38, that of
    // "ef" covers 37 to 53 but is clipped from 38: the edges where they meet are cut off, and the
    // two look like one box.
    int32_t box = int32_t(2 * MonoAdvance()) + 2;
    std::string expected =
        "SetForeground " + color(gQVLinkColor) + "\n" + "DrawText 10,30 ab\n" + "FillRect " +
        rect(10, 31, two, 1) + "\n" + "SetForeground 0,0,0\n" + "AddLink " +
        rect(9, 30 - ascent, int32_t(2 * MonoAdvance()) + 3, height) + " go\n" +
        "SetForeground 0,0,0\n" + "DrawText " + std::to_string(cd) + ",30 cd\n" + "Save\n" +
        "ClipToRect " + rect(cd - 1, 30 - ascent, box - 1, height) + "\n" +
        "SetForeground 0,0,0\n" + "SetLineAttributes 1,0,0,0\n" + "DrawRect " +
        rect(cd - 1, 30 - ascent, box, height) + " inset\n" + "Restore\n" +
        "SetForeground 0,0,0\n" + "SetForeground 0,0,0\n" + "DrawText " + std::to_string(ef) +
        ",30 ef\n" + "FillRect " + rect(ef, 31, two, 1) + "\n" + "Save\n" + "ClipToRect " +
        rect(ef, 30 - ascent, box - 1, height) + "\n" + "SetForeground 0,0,0\n" +
        "SetLineAttributes 1,0,0,0\n" + "DrawRect " + rect(ef - 1, 30 - ascent, box, height) +
        " inset\n" + "Restore\n" + "SetForeground 0,0,0\n";
    EXPECT_EQ(log, expected);
}

TEST_F(LineLayoutTest, GridLinesStandAtTheStopsAndRepeatToTheFieldsEdge) {
    SetLayoutWidth(300);
    const uint16_t stops[] = {50, 100};
    Made(field->SetTabStops(stops, 2));
    field->SetFlags(true, kQVFieldFlagVGrid);
    LayOut(u"a\tb");
    std::string log;
    QVContext context(
        [](void* data, const char* line) {
            // Rectangles are logged as x, y, width, height, so a width of one reads ",1,". The x
            // starts after the nine characters of "FillRect " and ends at the first comma.
            std::string shown(line);
            // The one-pixel columns only.
            if (shown.rfind("FillRect", 0) == 0 && shown.find(",1,") != std::string::npos)
                *static_cast<std::string*>(data) += shown.substr(9, shown.find(',') - 9) + " ";
        },
        &log);
    QVParagraphDrawing drawing;
    drawing.x = 10;
    drawing.layout_width = 300;
    drawing.height = paragraph->GetHeight(0);
    drawing.area_x = 10;
    drawing.area_width = 300;
    drawing.text_style = kQVTextStylePlain;
    paragraph->Draw(context, drawing);
    // At stop - 1 from the padded left, then every 50 pixels to the field's right edge.
    std::string expected;
    // The columns go on to the edge of the field itself, which is wider than the layout width by
    // the margins.
    int32_t right = 10 + field->GetRect().width;
    for (int32_t at = 50; 9 + at < right; at += 50)
        expected += std::to_string(9 + at) + " ";
    EXPECT_EQ(log, expected);
    // Pins the first two columns as literals, 10 + 50 - 1 and 10 + 100 - 1, so the check does not
    // rest on the loop alone.
    EXPECT_EQ(log.substr(0, 7), "59 109 ");
}

TEST_F(LineLayoutTest, AListParagraphDrawsItsBulletAndACompositionItsMarks) {
    SetLayoutWidth(400);
    LayOut(u"abcd");
    Made(paragraph->SetListStyle(kQVListStyleDisc));
    bool failed = false;
    // LayOut ran before the style was set; the text gets the list's indent from this second
    // layout.
    paragraph->Layout(true, false, failed);
    ASSERT_FALSE(failed);
    std::vector<std::string> log;
    QVContext context(
        [](void* data, const char* line) {
            static_cast<std::vector<std::string>*>(data)->push_back(line);
        },
        &log);
    QVParagraphDrawing drawing;
    drawing.x = 10;
    drawing.fixed_ascent = 12;
    drawing.fixed_descent = 4;
    // The clause, index 0 to 1, lies within the composition, 0 to 2, so both underlines start at
    // the same x.
    drawing.composition_start = 0;
    drawing.composition_end = 2;
    drawing.clause_start = 0;
    drawing.clause_end = 1;
    drawing.layout_width = 400;
    drawing.height = paragraph->GetHeight(16);
    drawing.area_x = 10;
    drawing.area_width = 400;
    drawing.text_style = kQVTextStylePlain;
    paragraph->Draw(context, drawing);
    // The text hangs by eight spaces; the bullet stands in the indent on the baseline 0 + 12 - 1,
    // the composition is underlined grey and its clause black along the line's last row.
    double a = MonoAdvance();
    // 10 plus 57, the cut width of eight spaces.
    int32_t origin = 10 + int32_t(8 * a);
    // Row 15 is 0 + 12 + 4 - 1. With the origin at 67, one character ends at 74 and two at 81.
    auto at = [&](int32_t characters) {
        return std::to_string(origin + int32_t(characters * a)) + ",15";
    };
    // Only the relative order is asked for: commands in between are passed over, so a further
    // colour setting does not break the test.
    const std::vector<std::string> kInOrder = {
        "DrawText 10,11 ?",
        "DrawText " + std::to_string(origin) + ",11 abcd",
        "SetForeground 32896,32896,32896",
        "SetLineAttributes 1,0,0,0",
        "DrawLines " + at(0) + " " + at(2),
        "SetForeground 0,0,0",
        "SetLineAttributes 2,0,0,0",
        "DrawLines " + at(0) + " " + at(1),
        "SetLineAttributes 0,0,0,0",
    };
    // Moves on each time the awaited command turns up. One that is missing or out of order stops
    // it, and it then points at the entry named in the message.
    size_t next = 0;
    for (const std::string& line : log)
        if (next < kInOrder.size() && line == kInOrder[next]) ++next;
    std::string shown;
    for (const std::string& line : log)
        shown += line + "\n";
    EXPECT_EQ(next, kInOrder.size())
        << "missing: " << kInOrder[std::min(next, kInOrder.size() - 1)] << "\n"
        << shown;
}

}  // namespace

#endif
