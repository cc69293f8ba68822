// Lines laid out in DejaVu Sans Mono, whose every advance is the face's own (read from the font
// file) scaled to the size: where lines break, where tab segments stand and how wide lines are.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/objects/font.h"
#include "engine/objects/text_style.h"
#include "engine/text/field.h"
#include "engine/text/line.h"
#include "engine/text/paragraph.h"
#include "engine/text/segment.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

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

constexpr uint16_t kSize = 12;

// The advance of every character of the monospaced face at the test's size.
double MonoAdvance() {
    for (const FaceTables& face : kFaceTables)
        if (std::strcmp(face.family, "DejaVu Sans Mono") == 0)
            return double(face.first_advance) * kSize / face.units_per_em;
    ADD_FAILURE() << "no DejaVu Sans Mono";
    return 0;
}

// A measure of base pixels plus a number of characters, rounded up as lines round.
struct Span {
    int32_t base;
    int32_t characters;
    int32_t Pixels() const { return int32_t(std::ceil(base + characters * MonoAdvance())); }
};

struct SegmentPlace {
    Span left, right;
};

struct LaidLine {
    int32_t start, length;
    Span width;
    std::vector<SegmentPlace> segments;
};

class LineLayoutTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        field = Place(AddCard(stack), new QVField, "f");
        field->SetFlags(false, kQVObjectFlagShowBorder);
        Made(field->SetTextAttributes(MadeName("DejaVu Sans Mono"), kSize, kQVTextStylePlain));
        Made(field->EnsureFont(false));
    }
    void TearDown() override {
        delete paragraph;
        paragraph = nullptr;
        if (field != nullptr) field->ReleaseFont();
        CardTest::TearDown();
    }

    // The width the text gets is the field's less its margins.
    void SetLayoutWidth(int32_t width) {
        QVRectangle rect = field->GetRect();
        rect.width = uint16_t(width + field->GetLeftMargin() + field->GetRightMargin());
        field->SetRect(rect);
    }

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

    std::string Describe() const {
        std::string out;
        QVLine* line = paragraph->GetLines();
        if (line == nullptr) return "no lines";
        do {
            int32_t start = 0, length = 0;
            line->GetRange(start, length);
            out += "[" + std::to_string(start) + "+" + std::to_string(length) + " w" +
                   std::to_string(line->GetWidth());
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

    static std::string Describe(const std::vector<LaidLine>& lines) {
        std::string out;
        for (const LaidLine& line : lines) {
            out += "[" + std::to_string(line.start) + "+" + std::to_string(line.length) + " w" +
                   std::to_string(line.width.Pixels());
            for (const SegmentPlace& segment : line.segments)
                out += " " + std::to_string(segment.left.Pixels()) + ".." +
                       std::to_string(segment.right.Pixels());
            out += "]";
        }
        return out;
    }

    QVField* field = nullptr;
    QVParagraph* paragraph = nullptr;
};

TEST_F(LineLayoutTest, LinesBreakAndSegmentsStandWhereTheRulesSay) {
    const struct {
        const char* name;
        std::u16string text;
        int32_t width;  // in characters, plus one pixel
        std::vector<uint16_t> stops;
        bool grid;
        int32_t direction;
        std::vector<LaidLine> lines;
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
        SetLayoutWidth(int32_t(c.width * MonoAdvance()) + 1);
        Made(field->SetTabStops(c.stops.empty() ? nullptr : c.stops.data(),
                                uint16_t(c.stops.size())));
        field->SetFlags(c.grid, kQVFieldFlagVGrid);
        field->SetTextDirection(c.direction);
        LayOut(c.text);
        EXPECT_EQ(Describe(), Describe(c.lines));
    }
}

TEST_F(LineLayoutTest, HitsAndPositionsFollowTheCharacters) {
    SetLayoutWidth(int32_t(8 * MonoAdvance()) + 1);
    LayOut(u"aaa bbb ccc");
    double a = MonoAdvance();
    QVLine* first = paragraph->GetLines();
    QVLine* second = first->Next();
    for (int32_t offset = 0; offset <= 7; ++offset)
        EXPECT_FLOAT_EQ(first->GetXOfIndex(offset, false), float(offset * a)) << offset;
    const struct {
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
    for (const auto& hit : kHits)
        EXPECT_EQ(hit.line->GetIndexAtX(int32_t(std::lround(hit.x * a)), hit.trailing, false),
                  hit.offset)
            << hit.x << (hit.trailing ? " trailing" : "");
}

TEST_F(LineLayoutTest, HeightsPagesAndTheDirtyRectangleCountLines) {
    // Four lines: "aaa ", "bbb ", "ccc ", "ddd".
    SetLayoutWidth(int32_t(4 * MonoAdvance()) + 1);
    LayOut(u"aaa bbb ccc ddd");
    ASSERT_EQ(paragraph->CountLines(), 4u);
    EXPECT_EQ(paragraph->GetHeight(16), 64);
    const struct {
        int32_t offset, height;
    } kHeights[] = {{0, 16}, {4, 16}, {5, 32}, {12, 48}, {15, 64}, {99, 64}};
    for (const auto& c : kHeights)
        EXPECT_EQ(paragraph->GetHeightToIndex(c.offset, 16), c.height) << c.offset;
    int32_t start = 6, end = 0;
    paragraph->GetLineRange(start, end);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 8);
    EXPECT_EQ(paragraph->GetLineHeightAt(6, 16), 16);

    // A page of 40 pixels takes two lines and resumes at the third.
    int32_t remaining = 40, characters = 0;
    QVLine* line = nullptr;
    EXPECT_FALSE(paragraph->FitLinesInHeight(16, remaining, line, characters));
    EXPECT_EQ(line, paragraph->GetLines()->Next()->Next());
    EXPECT_EQ(remaining, 8);
    EXPECT_EQ(characters, 8);
    remaining = 40;
    EXPECT_TRUE(paragraph->FitLinesInHeight(16, remaining, line, characters));
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(remaining, 8);
    EXPECT_EQ(characters, 15);

    // A fresh layout marks every line; marking a range marks its lines only.
    QVRectangle dirty;
    paragraph->GetDirtyRect(dirty, 20);
    int32_t widest = int32_t(std::ceil(4 * MonoAdvance()));
    EXPECT_EQ(dirty.x, 0);
    EXPECT_EQ(dirty.y, 0);
    EXPECT_EQ(dirty.width, widest);
    EXPECT_EQ(dirty.height, 80);
    paragraph->MarkLinesClean();
    paragraph->GetDirtyRect(dirty, 20);
    EXPECT_EQ(dirty.width * dirty.height, 0);
    paragraph->MarkRangeForRedraw(5, 9);
    paragraph->GetDirtyRect(dirty, 20);
    EXPECT_EQ(dirty.y, 20);
    EXPECT_EQ(dirty.height, 40);
    EXPECT_EQ(dirty.width, widest);
    // A line taller than the fixed height spills above its place.
    int32_t measured = int32_t(std::ceil(paragraph->GetLines()->GetHeight()));
    ASSERT_GT(measured, 10);
    paragraph->GetDirtyRect(dirty, 10);
    EXPECT_EQ(dirty.y, 10 - (measured - 10));
    EXPECT_EQ(dirty.y + dirty.height, 30);

    // A hidden paragraph is no height and is used up whole by a page.
    QVParagraphAttributes* attributes = paragraph->EnsureAttributes();
    ASSERT_NE(attributes, nullptr);
    attributes->flags |= kQVParagraphAttrHidden;
    EXPECT_EQ(paragraph->GetHeight(16), 0);
    remaining = 5;
    line = nullptr;
    EXPECT_TRUE(paragraph->CountLinesInHeight(16, remaining, line));
    EXPECT_EQ(remaining, 5);
}

}  // namespace

#endif
