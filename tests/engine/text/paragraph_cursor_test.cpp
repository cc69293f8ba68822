// The cursor and the selection inside one laid-out paragraph, measured in DejaVu Sans Mono (whose
// every advance is the face's own, read from the font file): selecting from points, the cursor's
// rectangle, the ranges under clicks, moves by key codes and deletes by units.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "engine/objects/font.h"
#include "engine/objects/text_style.h"
#include "engine/platform/display.h"
#include "engine/text/field.h"
#include "engine/text/line.h"
#include "engine/text/paragraph.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/foundation/unicode_data_files.h"

namespace {

// Rows of kFaceTables are read as this type, so it stands ahead of the header that is included
// inside this namespace. The tests here use the family, the em size and the first advance.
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

// The field's font is set to this size and MonoAdvance scales by it, so the expected positions
// hold only while both use the same constant.
constexpr uint16_t kSize = 12;
// In the tables below it stands for an anchor or a selection edge that is not set.
constexpr int32_t U = kQVTextUnset;

// Scales the advance from font units to pixels. An advance of 1200 units in an em of 2000 would
// give 1200 * 12 / 2000 = 7.2; the cast to double keeps the fraction that integer division would
// drop.
double MonoAdvance() {
    for (const FaceTables& face : kFaceTables)
        if (std::strcmp(face.family, "DejaVu Sans Mono") == 0)
            return double(face.first_advance) * kSize / face.units_per_em;
    // The function returns a value, so a fatal ASSERT cannot be used here; the failure is recorded
    // and the caller goes on with a zero advance.
    ADD_FAILURE() << "no DejaVu Sans Mono";
    return 0;
}

// The x of the boundary before character n of a line, as positions round.
int32_t X(int32_t n) {
    // The product is rounded, not the advance, so the error does not add up along the line. With
    // an advance of 7.2, X(3) is 21.6 rounded to 22, while three rounded advances would give 21.
    return int32_t(std::lround(n * MonoAdvance()));
}

// A point inside the left half of character n.
int32_t Inside(int32_t n) {
    // Cutting off the fraction and adding one lands just past the boundary, by one pixel at most.
    // With an advance of 7.2, character 3 starts at 21.6 and the point is 22.
    return int32_t(n * MonoAdvance()) + 1;
}

// Copies UTF-16 units, not characters: a surrogate pair or a letter with a combining accent gives
// two units, as in the u"" literals it is compared with.
std::u16string TextOf(const QVParagraph& paragraph) {
    QVStringRef text = paragraph.GetText();
    std::u16string out;
    for (uint32_t i = 0; i < QVStringGetLength(text); ++i)
        out += QVStringGetCharAtIndex(text, i);
    return out;
}

// Keeps one field on a card and one paragraph laid out in that field's font. A test sets the width
// first, then calls LayOut, since the lines are broken for the width the field has at that moment;
// after that it drives the cursor and the selection on the paragraph directly.
class ParagraphCursorTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is checked
        // here before the stack is used.
        if (HasFatalFailure()) return;
        // The modifier state is a global that outlives a test, so it is cleared both here and in
        // TearDown.
        gQVModifierState = 0;
        field = Place(AddCard(stack), new QVField, "f");
        field->SetFlags(false, kQVObjectFlagShowBorder);
        Made(field->SetTextAttributes(MadeName("DejaVu Sans Mono"), kSize, kQVTextStylePlain));
        // LayOut hands this font to the paragraph's Open, so it has to exist before the first
        // layout; TearDown releases it.
        Made(field->EnsureFont(false));
        SetLayoutWidth(400);
    }
    void TearDown() override {
        gQVModifierState = 0;
        // The paragraph has the field as its parent and was opened with the field's font, so it
        // goes before the font is released and before the base class tears down the card.
        delete paragraph;
        paragraph = nullptr;
        // The field is still null if SetUp returned early.
        if (field != nullptr) field->ReleaseFont();
        CardTest::TearDown();
    }

    // The width asked for is the room between the margins, so both margins are added to the
    // rectangle. With margins of 8 each, a width of 400 would need a rectangle of 416.
    void SetLayoutWidth(int32_t width) {
        QVRectangle rect = field->GetRect();
        rect.width = uint16_t(width + field->GetLeftMargin() + field->GetRightMargin());
        field->SetRect(rect);
    }
    // Room for n characters a line.
    void SetLayoutCharacters(int32_t n) {
        // Rounding up and adding a pixel keeps rounding from pushing out the last character, yet
        // leaves no room for one more. With an advance of 7.2, four characters need 28.8 and get
        // 30, while five would need 36.
        SetLayoutWidth(int32_t(std::ceil(n * MonoAdvance())) + 1);
    }

    // The text laid out; styling runs before the paragraph opens.
    void LayOut(const std::u16string& text,
                const std::function<void(QVParagraph&)>& style = nullptr) {
        // Tables call LayOut once for each row, so the previous paragraph is dropped here.
        // Pointers to its blocks or lines are dead afterwards.
        delete paragraph;
        paragraph = new QVParagraph;
        paragraph->SetParent(field);
        QVAutoStringRef string;
        Made(QVStringCreateWithChars(text.data(), text.size(), string.Out()));
        Made(paragraph->SetText(string));
        // The style callback works on these blocks, for example by splitting the first one, so
        // they must exist before it runs.
        Made(paragraph->ResetBlocks());
        if (style) style(*paragraph);
        Made(paragraph->Open(field->GetFont()));
        bool failed = false;
        paragraph->Layout(true, false, failed);
        ASSERT_FALSE(failed);
    }

    // TearDown releases its font but does not delete it.
    QVField* field = nullptr;
    // Owned by the fixture: LayOut replaces it and TearDown deletes it.
    QVParagraph* paragraph = nullptr;
};

// GetSelectionRange has three sources, tried here in turn: the cursor when nothing is selected,
// the stored edges, and the whole text when both whole bits are set.
TEST_F(ParagraphCursorTest, TheSelectionIsARangeWholeBitsOrTheCursor) {
    LayOut(u"ab cd");
    // Clears the redraw marks left by the layout, so that a redraw width above zero further down
    // must come from the selection change.
    paragraph->MarkLinesClean();
    paragraph->SetCursor(2);
    int32_t start = -1, end = -1;
    paragraph->GetSelectionRange(start, end);
    EXPECT_FALSE(paragraph->HasSelection());
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2);

    // The start becomes the anchor and the end the cursor.
    paragraph->SetSelection(1, 4, false, false);
    EXPECT_TRUE(paragraph->HasSelection());
    EXPECT_EQ(paragraph->GetAnchor(), 1);
    EXPECT_EQ(paragraph->GetCursor(), 4);
    EXPECT_GT(paragraph->GetLines()->GetRedrawWidth(), 0);
    paragraph->SwapSelectionAnchor();
    EXPECT_EQ(paragraph->GetAnchor(), 4);
    paragraph->SwapSelectionAnchor();
    EXPECT_EQ(paragraph->GetAnchor(), 1);

    // One whole bit alone leaves the range; both select the whole text.
    paragraph->SetSelection(3, 3, true, false);
    // The range 3 to 3 holds no character, so it is the whole bit that makes this a selection.
    EXPECT_TRUE(paragraph->HasSelection());
    EXPECT_TRUE(paragraph->IsWholeSelected());
    paragraph->GetSelectionRange(start, end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 3);
    paragraph->MarkLinesClean();
    paragraph->SetWholeSelected(true);
    // With both bits set no edges are stored; the range 0 to 5 below is worked out from the text's
    // length.
    EXPECT_EQ(paragraph->GetSelectionStart(), U);
    EXPECT_EQ(paragraph->GetSelectionEnd(), U);
    EXPECT_GT(paragraph->GetLines()->GetRedrawWidth(), 0);
    paragraph->GetSelectionRange(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
    paragraph->MarkLinesClean();
    paragraph->SetWholeSelected(true);  // no change, no redraw
    EXPECT_EQ(paragraph->GetLines()->GetRedrawWidth(), 0);
    paragraph->SetWholeSelected(false);
    EXPECT_FALSE(paragraph->HasSelection());
}

// With a fixed line height of 16 the rectangle starts one pixel below the line's top and is 14
// high. The second line's top is 16, so its rectangle starts at 17.
TEST_F(ParagraphCursorTest, TheCursorRectangleIsTwoPixelsShorterThanItsLine) {
    SetLayoutCharacters(4);
    LayOut(u"abc def");  // "abc " and "def"
    ASSERT_EQ(paragraph->CountLines(), 2u);
    // A fixed height of 0 makes the paragraph use the measured line height, which the "measured
    // lines" row expects rounded up to whole pixels.
    int32_t measured = int32_t(std::ceil(paragraph->GetLines()->GetHeight()));
    // fixed is the line height, or 0 for the measured one. part is 0 for the full height, 1 for
    // the upper half and 2 for the lower: the 14 pixels from y 1 split into 7 from 1 and 7 from 8.
    // Offsets count from the paragraph's start, so 5 is one character into "def", at X(1).
    const struct {
        const char* name;
        int32_t offset, fixed, part;
        bool insets;
        QVRectangle rect;
    } kCases[] = {
        {"the text's start", 0, 16, 0, false, {0, 1, 1, 14}},
        {"inside the first line", 3, 16, 0, false, {int16_t(X(3)), 1, 1, 14}},
        {"the upper half", 3, 16, 1, false, {int16_t(X(3)), 1, 1, 7}},
        {"the lower half", 3, 16, 2, false, {int16_t(X(3)), 8, 1, 7}},
        {"the second line", 5, 16, 0, false, {int16_t(X(1)), 17, 1, 14}},
        {"the text's end lies in the last line", 7, 16, 0, false, {int16_t(X(3)), 17, 1, 14}},
        {"measured lines",
         5,
         0,
         0,
         false,
         {int16_t(X(1)), int16_t(measured + 1), 1, uint16_t(measured - 2)}},
        {"a negative offset is the cursor's", -1, 16, 0, false, {int16_t(X(2)), 1, 1, 14}},
    };
    // Needed by the row with offset -1, which must land at X(2).
    paragraph->SetCursor(2);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        QVRectangle rect{};
        ASSERT_TRUE(paragraph->GetCursorRect(rect, c.offset, c.fixed, c.insets, c.part));
        EXPECT_EQ(rect.x, c.rect.x);
        EXPECT_EQ(rect.y, c.rect.y);
        EXPECT_EQ(rect.width, c.rect.width);
        EXPECT_EQ(rect.height, c.rect.height);
    }
}

TEST_F(ParagraphCursorTest, TheCursorRectangleTakesTheInsetsOfItsLines) {
    LayOut(u"ab", [](QVParagraph& p) {
        QVParagraphAttributes* attributes = p.EnsureAttributes();
        ASSERT_NE(attributes, nullptr);
        attributes->flags |= kQVParagraphAttrSpaceAbove | kQVParagraphAttrSpaceBelow;
        attributes->space_above = 5;
        attributes->space_below = 3;
    });
    QVRectangle rect{};
    ASSERT_TRUE(paragraph->GetCursorRect(rect, 1, 16, false, 0));
    // The space above pushes the line down by 5, and the usual pixel makes it 6. The height stays
    // 14, since the insets were not asked for.
    EXPECT_EQ(rect.y, 6);
    EXPECT_EQ(rect.height, 14);
    // The one line is the first and the last: it grows by both insets, from the paragraph's top.
    ASSERT_TRUE(paragraph->GetCursorRect(rect, 1, 16, true, 0));
    EXPECT_EQ(rect.y, 1);
    // The line's 14 pixels grow by 5 above and 3 below to 22.
    EXPECT_EQ(rect.height, 14 + 5 + 3);
    // Without lines the paragraph is laid out first.
    paragraph->DeleteLines();
    ASSERT_TRUE(paragraph->GetCursorRect(rect, 1, 16, false, 0));
    EXPECT_NE(paragraph->GetLines(), nullptr);
    EXPECT_EQ(rect.x, X(1));
    EXPECT_EQ(rect.y, 6);
}

TEST_F(ParagraphCursorTest, PositionsAndRangeExtentsFollowTheLines) {
    SetLayoutCharacters(4);
    LayOut(u"abc def");
    int32_t x = 0, top = 0;
    // The second line starts at index 4, so index 5 is one character into it, and its top is one
    // line height down.
    paragraph->GetIndexPosition(5, 16, x, top);
    EXPECT_EQ(x, X(1));
    EXPECT_EQ(top, 16);
    paragraph->GetIndexPosition(2, 16, x, top);
    EXPECT_EQ(x, X(2));
    EXPECT_EQ(top, 0);
    // A click finds the line by its band; below the last line it is the last.
    for (int32_t y : {20, 40}) {
        // The second line's band runs from 16 to 31, so 20 lies in it and 40 lies below all lines.
        // Both find its second character, index 4 + 1 = 5.
        int32_t start = -1, end = -1;
        paragraph->GetClickRange(Inside(1), y, 16, start, end, false, false);
        EXPECT_EQ(start, 5);
        EXPECT_EQ(end, 6);
    }

    // The extent joins the parts on each line. For 1 to 6 the first line gives X(1) to X(3) and
    // the second 0 to X(2), together 0 to X(3).
    const struct {
        const char* name;
        int32_t start, end;
        int32_t left, right;
    } kCases[] = {
        // The first line's right ends before its hanging space; the second starts at its left.
        {"over the wrap", 1, 6, 0, X(3)},
        {"inside the second line", 5, 6, X(1), X(2)},
        {"inside the first line", 1, 2, X(1), X(2)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The edges start at opposite extremes, so the first extent found replaces them.
        int32_t start = c.start, end = c.end, left = 32767, right = -32768;
        paragraph->GetRangeExtent(start, end, left, right);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
        // Carried into the next paragraph: less the text and its line break.
        EXPECT_EQ(start, c.start - 8);
        // The call changes start and end in place. The text has 7 characters and its break counts
        // one more, so the range 1 to 6 becomes -7 to -2.
        EXPECT_EQ(end, c.end - 8);
    }
}

TEST_F(ParagraphCursorTest, AListRangeFromTheStartTakesInItsLabel) {
    LayOut(u"ab", [](QVParagraph& p) { Made(p.SetListStyle(1)); });
    // The left edge of the line's text; the label hangs to the left of it.
    int32_t origin = paragraph->GetLineLeft(*paragraph->GetLines());
    int32_t hanging = paragraph->GetListHangingIndent();
    // With no hanging indent the two rows could not show whether the label was counted.
    ASSERT_GT(hanging, 0);
    const struct {
        int32_t start, end, left, right;
    } kCases[] = {
        {0, 2, origin - hanging, origin + X(2)},
        {1, 2, origin + X(1), origin + X(2)},
    };
    // A range from 0 reaches left over the label, while one from 1 starts at its own character.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.start);
        int32_t start = c.start, end = c.end, left = 32767, right = -32768;
        paragraph->GetRangeExtent(start, end, left, right);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
}

// The cursor stands before "f" on the second line, which starts at 4. Code 6 therefore cuts 4 to
// 6, "de", and leaves the first line alone.
TEST_F(ParagraphCursorTest, DeletingToTheLineStartStopsAtTheWrap) {
    SetLayoutCharacters(4);
    LayOut(u"abc def");
    paragraph->SetCursor(6);
    QVParagraph* deleted = nullptr;
    bool failed = false;
    EXPECT_EQ(paragraph->DeleteUnit(6, deleted, failed), 0);
    // The cut text comes back as a separate paragraph ring; the wrapper takes charge of it at
    // once, so that a failed check cannot leak it.
    QVParagraphRing owned(deleted);
    EXPECT_FALSE(failed);
    EXPECT_EQ(TextOf(*paragraph), u"abc f");
    EXPECT_EQ(paragraph->GetCursor(), 4);
}

TEST_F(ParagraphCursorTest, ClickRangesTakeCharactersWordsAndLinks) {
    LayOut(u"ab cd ef", [](QVParagraph& p) {
        // "ef" starts at 6, so after the split the second block is exactly those two characters,
        // and the link style goes on that block alone.
        Made(p.GetBlocks()->Split(6));
        Made(p.GetBlocks()->Next()->SetTextStyle(kQVTextStyleLink, true));
    });
    // The line's own width, not the field's: an x equal to it already lies past the last
    // character.
    int32_t width = paragraph->GetLines()->GetWidth();
    // word widens the range to the word or link group under the point. trailing changes what a
    // point past the line gives: the empty range 0 to 0 in place of 8 to 8.
    const struct {
        const char* name;
        int32_t x;
        bool word, trailing;
        int32_t start, end;
    } kCases[] = {
        {"a character", Inside(1), false, false, 1, 2},
        {"a character, trailing", Inside(1), false, true, 1, 2},
        {"inside a word", Inside(4), true, false, 3, 5},
        {"a word's first character", Inside(3), true, false, 3, 5},
        {"a space is an empty range", Inside(2), true, false, 2, 2},
        {"a link gives its whole group", Inside(7), true, false, 6, 8},
        {"left of the line", -3, true, false, 0, 0},
        {"past the line runs to its end", width + 5, false, false, 8, 8},
        {"past the line, trailing", width, false, true, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        int32_t start = -1, end = -1;
        paragraph->GetClickRange(c.x, 3, 16, start, end, c.word, c.trailing);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

// The result tells a caller that walks several paragraphs where to go on: -1 to the one before, 1
// to the one after, 0 when this one settles it. A point above gives -1 unless the paragraph is the
// first, and a point below gives 1 unless it is the last.
TEST_F(ParagraphCursorTest, SelectingFromPointsTakesEveryBranch) {
    constexpr uint8_t kStart = kQVParagraphStateSelectedFromStart;
    constexpr uint8_t kEnd = kQVParagraphStateSelectedToEnd;
    // Packs six bool arguments of SetSelectionFromPoint into one column; the call below unpacks
    // them.
    enum : uint8_t { kExtend = 1, kWord = 2, kWhole = 4, kFirst = 8, kLast = 16, kClear = 32 };
    // Each row holds the state before, the call and the state after (r_). When extending by words
    // the anchor moves to the far edge of its own word: above, anchor 1 in "ab" becomes 2 and
    // selects 0 to 2; below, anchor 4 in "cd" becomes 3 and selects 3 to 5. Extending backward
    // from anchor 3 to 1 ends the range at 3, but with shift the old end 4 stays.
    const struct {
        const char* name;
        int32_t cursor, anchor, start, end;
        uint8_t bits;
        int32_t x, y;  // y -1 above, 16 below
        uint8_t flags;
        int32_t direction;
        bool shift;
        int32_t result;
        int32_t r_cursor, r_anchor, r_start, r_end;
        uint8_t r_bits;
    } kCases[] = {
        {"above, cleared, first", 3, 1, 1, 4, 0, 0, -1, kClear | kFirst, 0, false,  //
         0, 0, U, U, U, 0},
        {"above, cleared", 3, 1, 1, 4, 0, 0, -1, kClear, 0, false,  //
         -1, 3, U, U, U, 0},
        {"above, kept", 3, 1, 1, 4, 0, 0, -1, 0, 0, false,  //
         -1, 3, 1, 1, 4, 0},
        {"above, extending, already from the start, first", 0, 5, 0, 5, kStart, 0, -1,
         kExtend | kFirst, 0, false,  //
         0, 0, 5, 0, 5, kStart},
        {"above, extending, already from the start", 0, 5, 0, 5, kStart, 0, -1, kExtend, 0,
         false,  //
         -1, 0, 5, U, U, 0},
        {"above, extending without an anchor", 2, U, U, U, 0, 0, -1, kExtend, 0, false,  //
         -1, 0, 5, 0, 5, kStart | kEnd},
        {"above, extending by words", 4, 1, 1, 4, 0, 0, -1, kExtend | kWord, 0, false,  //
         -1, 0, 2, 0, 2, kStart},
        {"above, extending by paragraphs", 4, 1, 1, 4, 0, 0, -1, kExtend | kWhole, 0, false,  //
         -1, 0, 5, 0, 5, kStart},
        {"below, kept, last", 3, 1, 1, 4, 0, 0, 16, kLast, 0, false,  //
         0, 3, 1, 1, 4, 0},
        {"below, kept", 3, 1, 1, 4, 0, 0, 16, 0, 0, false,  //
         1, 3, 1, 1, 4, 0},
        {"below, cleared, last", 3, 1, 1, 4, kStart, 0, 16, kClear | kLast, 0, false,  //
         0, 5, 5, 5, 5, 0},
        {"below, cleared", 3, 1, 1, 4, kStart, 0, 16, kClear, 0, false,  //
         1, 3, U, U, U, 0},
        {"below, extending, already to the end, last", 5, 0, 0, 5, kEnd, 0, 16, kExtend | kLast, 0,
         false,  //
         0, 5, 0, 0, 5, kEnd},
        {"below, extending, already to the end", 5, 0, 0, 5, kEnd, 0, 16, kExtend, 0,
         false,  //
         1, 5, 0, U, U, 0},
        {"below, extending without an anchor", 2, U, U, U, 0, 0, 16, kExtend, 0, false,  //
         1, 5, 0, 0, 5, kStart | kEnd},
        {"below, extending by words", 1, 4, 1, 4, 0, 0, 16, kExtend | kWord, 0, false,  //
         1, 5, 3, 3, 5, kEnd},
        {"below the last, extending, selects to the end", 2, 1, 1, 2, 0, 0, 16, kExtend | kLast, 0,
         false,  //
         0, 5, 1, 1, 5, kEnd},
        {"a click", 0, U, U, U, 0, Inside(3), 3, 0, 0, false,  //
         0, 3, 3, 3, 3, 0},
        {"a click by paragraphs", 0, U, U, U, 0, Inside(3), 3, kWhole, 0, false,  //
         0, 3, 0, 0, 5, 0},
        {"a click by words", 0, U, U, U, 0, Inside(4), 3, kWord, 0, false,  //
         0, 5, 3, 3, 5, 0},
        {"a click by words on a word's start", 0, U, U, U, 0, Inside(3), 3, kWord, 0, false,  //
         0, 5, 3, 3, 5, 0},
        {"extending upward without an anchor", 0, U, U, U, 0, Inside(3), 3, kExtend, -1,
         false,  //
         0, 3, 5, 3, 5, kEnd},
        {"extending downward without an anchor", 0, U, U, U, 0, Inside(3), 3, kExtend, 1,
         false,  //
         0, 3, 0, 0, 3, kStart},
        {"extending without an anchor or a direction", 0, U, U, U, 0, Inside(3), 3, kExtend, 0,
         false,  //
         0, 3, U, U, U, 0},
        {"extending forward", 2, 1, 1, 2, kStart, Inside(4), 3, kExtend, 1, false,  //
         0, 4, 1, 1, 4, 0},
        {"extending forward by words", 2, 1, 1, 2, 0, Inside(3), 3, kExtend | kWord, 1,
         false,  //
         0, 5, 1, 1, 5, 0},
        {"extending backward", 4, 3, 3, 4, 0, Inside(1), 3, kExtend, -1, false,  //
         0, 1, 3, 1, 3, 0},
        {"extending backward with shift keeps the end", 4, 3, 3, 4, 0, Inside(1), 3, kExtend, -1,
         true,  //
         0, 1, 3, 1, 4, 0},
        {"extending backward by paragraphs", 4, 3, 3, 4, 0, Inside(1), 3, kExtend | kWhole, -1,
         false,  //
         0, 0, 5, 0, 5, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new paragraph for each row, so no selection state carries over from the row before.
        LayOut(u"ab cd");
        paragraph->SetCursor(c.cursor);
        paragraph->SetAnchor(c.anchor);
        paragraph->SetSelection(c.start, c.end);
        paragraph->SetWholeBits(c.bits);
        // Shift is not an argument: it reaches the call through this global, so each row must set
        // or clear it.
        gQVModifierState = c.shift ? 1 : 0;
        int32_t y = c.y < 0 ? -1 : c.y;
        EXPECT_EQ(paragraph->SetSelectionFromPoint(c.x, y, 16, (c.flags & kExtend) != 0,
                                                   (c.flags & kWord) != 0, (c.flags & kWhole) != 0,
                                                   c.direction, (c.flags & kFirst) != 0,
                                                   (c.flags & kLast) != 0, (c.flags & kClear) != 0),
                  c.result);
        EXPECT_EQ(paragraph->GetCursor(), c.r_cursor);
        EXPECT_EQ(paragraph->GetAnchor(), c.r_anchor);
        EXPECT_EQ(paragraph->GetSelectionStart(), c.r_start);
        EXPECT_EQ(paragraph->GetSelectionEnd(), c.r_end);
        // The state is masked because just these two bits are under test.
        EXPECT_EQ(paragraph->GetState() & (kStart | kEnd), c.r_bits);
    }
}

// One move: the state before, the expected result and the state after. The result is 0 when the
// move was dealt with, and the code itself when there was nowhere left to go in this paragraph, as
// for code 24 at index 0.
struct Move {
    int32_t code, cursor;
    uint8_t affinity;
    int32_t result, r_cursor;
    uint8_t r_affinity;
};

// Latin, a Hebrew word and "e" with a combining acute accent: "ab אבג éz".
const char16_t kMixed[] = u"ab \u05D0\u05D1\u05D2 e\u0301z";

// The units of the text are "ab" at 0, a space at 2, the Hebrew word at 3 to 5, a space at 6, "e"
// with its accent at 7 and 8, and "z" at 9; the length is 10.
TEST_F(ParagraphCursorTest, LogicalMovesFollowTheCodeTable) {
    LayOut(kMixed);
    // Index 8 lies between "e" and its accent, so moves skip it: code 24 goes from 9 to 7 and code
    // 29 from 7 to 9. Word moves go from 10 to 7 and on to 3. Code 99 does nothing and still gives
    // 0, as do 41 at the start and 45 at the end.
    const Move kCases[] = {
        {24, 0, 1, 24, 0, 1},   {24, 9, 1, 0, 7, 0}, {23, 9, 1, 0, 7, 0},   {29, 7, 0, 0, 9, 1},
        {29, 10, 0, 29, 10, 0}, {28, 4, 0, 0, 5, 1}, {26, 10, 1, 0, 7, 0},  {26, 7, 1, 0, 3, 0},
        {26, 0, 1, 24, 0, 1},   {25, 7, 1, 0, 3, 0}, {31, 0, 0, 0, 2, 1},   {31, 2, 0, 0, 6, 1},
        {31, 10, 0, 29, 10, 0}, {27, 5, 1, 0, 0, 1}, {27, 0, 1, 27, 0, 1},  {32, 5, 1, 0, 10, 1},
        {32, 10, 1, 32, 10, 1}, {41, 0, 1, 0, 0, 1}, {45, 10, 1, 0, 10, 1}, {99, 5, 1, 0, 5, 1},
    };
    for (const Move& c : kCases) {
        SCOPED_TRACE(std::to_string(c.code) + " at " + std::to_string(c.cursor));
        paragraph->SetCursor(c.cursor);
        paragraph->SetAffinity(c.affinity);
        // Passing true asks for the logical move whatever the field's own setting is.
        EXPECT_EQ(paragraph->MoveCursor(c.code, true), c.result);
        EXPECT_EQ(paragraph->GetCursor(), c.r_cursor);
        EXPECT_EQ(paragraph->GetAffinity(), c.r_affinity);
    }
    // Left in a right-to-left run is a move forward: it did not move left logically.
    paragraph->SetCursor(4);
    paragraph->SetAffinity(0);
    EXPECT_EQ(paragraph->MoveCursor(23, true), 0);
    EXPECT_EQ(paragraph->GetCursor(), 3);
    // Inside the Hebrew word the flag runs opposite to the key: 0 after code 23 here, 1 after code
    // 28 below.
    EXPECT_EQ(paragraph->GetMovedLeft(), 0);
    EXPECT_EQ(paragraph->MoveCursor(28, true), 0);
    EXPECT_EQ(paragraph->GetMovedLeft(), 1);
}

TEST_F(ParagraphCursorTest, SentenceMovesStopAtSentenceBoundaries) {
    LayOut(u"One two. Three four. Five");
    // The space after a full stop belongs to the sentence before it, so the sentences start at 0,
    // 9 and 21 and the text ends at 25. From 15 code 40 goes back to 9, and from 3 code 44 goes on
    // to 9. At the text's ends the code itself comes back.
    const Move kCases[] = {
        {40, 15, 1, 0, 9, 1}, {40, 9, 1, 0, 0, 1},   {40, 0, 1, 40, 0, 1},
        {44, 3, 1, 0, 9, 1},  {44, 21, 1, 0, 25, 1}, {44, 25, 1, 44, 25, 1},
    };
    for (const Move& c : kCases) {
        SCOPED_TRACE(std::to_string(c.code) + " at " + std::to_string(c.cursor));
        paragraph->SetCursor(c.cursor);
        EXPECT_EQ(paragraph->MoveCursor(c.code, true), c.result);
        // The affinity columns of these rows are neither set nor compared.
        EXPECT_EQ(paragraph->GetCursor(), c.r_cursor);
    }
}

TEST_F(ParagraphCursorTest, VisualMovesCrossIntoRunsOfTheOtherDirection) {
    // Shown as "ab", then "גבא", then "cd".
    LayOut(u"ab\u05D0\u05D1\u05D2cd");
    // Index 2 has two places on screen, and the affinity picks one: with 1 it follows "ab", with 0
    // it is the right edge of the Hebrew. Code 28 from the first place passes the last Hebrew
    // letter to 4, then goes to 3, then to 2 at the right edge, then past "c" to 6. Code 23 from 5
    // passes the first Hebrew letter, which gives 3.
    const Move kCases[] = {
        // Right from the end of "ab" enters the Hebrew one character before its end.
        {28, 2, 1, 0, 4, 1},
        {28, 4, 1, 0, 3, 0},
        {28, 3, 0, 0, 2, 0},
        {28, 2, 0, 0, 6, 0},
        {23, 6, 0, 0, 5, 0},
        {23, 5, 0, 0, 3, 0},
        // Letters of both scripts make one word.
        {25, 5, 0, 0, 0, 0},
        {30, 2, 1, 0, 7, 1},
        {99, 4, 1, 0, 4, 1},
    };
    for (const Move& c : kCases) {
        SCOPED_TRACE(std::to_string(c.code) + " at " + std::to_string(c.cursor));
        paragraph->SetCursor(c.cursor);
        paragraph->SetAffinity(c.affinity);
        EXPECT_EQ(paragraph->MoveCursorVisually(c.code), c.result);
        EXPECT_EQ(paragraph->GetCursor(), c.r_cursor);
        EXPECT_EQ(paragraph->GetAffinity(), c.r_affinity);
    }
    // A visual field moves visually unless the logical move is asked for.
    field->SetCursorMovement(1);
    paragraph->SetCursor(2);
    paragraph->SetAffinity(1);
    // Index 2 is a start from which the two ways differ: the visual move goes to 4, the logical
    // one to 3.
    EXPECT_EQ(paragraph->MoveCursor(28, false), 0);
    EXPECT_EQ(paragraph->GetCursor(), 4);
    paragraph->SetCursor(2);
    paragraph->SetAffinity(1);
    EXPECT_EQ(paragraph->MoveCursor(28, true), 0);
    EXPECT_EQ(paragraph->GetCursor(), 3);
}

TEST_F(ParagraphCursorTest, DeletesFollowTheUnitTable) {
    const struct {
        const char* name;
        std::u16string text;
        int32_t cursor, code, result;
        std::u16string after, deleted;
        int32_t r_cursor;
    } kCases[] = {
        {"backspace at the start", u"ab", 0, 1, -1, u"ab", u"", 0},
        {"backspace takes the whole character", u"ae\u0301", 3, 1, 0, u"a", u"e\u0301", 1},
        {"backspace in Hebrew", u"\u05D0\u05D1", 2, 1, 0, u"\u05D0", u"\u05D1", 1},
        {"code 2 takes only the accent", u"ae\u0301", 3, 2, 0, u"ae", u"\u0301", 2},
        {"code 2 decomposes first", u"a\u00E9", 2, 2, 0, u"ae", u"\u0301", 2},
        {"code 2 at the start", u"ab", 0, 2, -1, u"ab", u"", 0},
        {"the previous word and its spaces", u"x ab  ", 6, 3, 0, u"x ", u"ab  ", 2},
        {"a one-letter word", u"x a", 3, 3, 0, u"x ", u"a", 2},
        {"a surrogate pair", u"a\U0001F600", 3, 3, 0, u"a", u"\U0001F600", 1},
        {"the previous word at the start", u"ab", 0, 3, -1, u"ab", u"", 0},
        {"the next character", u"ae\u0301b", 1, 4, 0, u"ab", u"e\u0301", 1},
        {"the next character at the end", u"ab", 2, 4, 1, u"ab", u"", 2},
        {"the next word", u"ab  cd", 2, 5, 0, u"ab", u"  cd", 2},
        {"the next word at the end", u"ab", 2, 5, 1, u"ab", u"", 2},
        {"to the line's start", u"abc", 2, 6, 0, u"c", u"ab", 0},
        {"to the paragraph's end", u"abc", 1, 9, 0, u"a", u"bc", 1},
        {"another code", u"abc", 1, 7, 0, u"abc", u"", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LayOut(c.text);
        paragraph->SetCursor(c.cursor);
        QVParagraph* deleted = nullptr;
        // Starts as true so that the check below proves the call clears it.
        bool failed = true;
        EXPECT_EQ(paragraph->DeleteUnit(c.code, deleted, failed), c.result);
        EXPECT_FALSE(failed);
        QVParagraphRing owned(deleted);
        EXPECT_EQ(TextOf(*paragraph), c.after);
        // No paragraph comes back when nothing was cut, so null is compared as an empty text.
        EXPECT_EQ(deleted != nullptr ? TextOf(*deleted) : u"", c.deleted);
        EXPECT_EQ(paragraph->GetCursor(), c.r_cursor);
        // The runs still tile the text.
        EXPECT_EQ(paragraph->GetBlocks()->Prev()->GetEnd(), paragraph->GetLength());
    }
}

// Code points of a field of NormalizationTest.txt ("0065 0301").
std::u16string CodePoints(const std::string& field) {
    std::u16string out;
    size_t at = 0;
    while (at < field.size()) {
        // The last number has no space after it and ends with the field.
        size_t end = field.find(' ', at);
        if (end == std::string::npos) end = field.size();
        // Two spaces in a row give an empty piece, which std::stoul would reject with an
        // exception.
        if (end > at) {
            char32_t cp = char32_t(std::stoul(field.substr(at, end - at), nullptr, 16));
            // Code points above FFFF become a surrogate pair. For 1F600 the rest is F600: its
            // upper bits 3D give D83D and its lower ten bits 200 give DE00.
            if (cp >= 0x10000) {
                cp -= 0x10000;
                out += char16_t(0xD800 + (cp >> 10));
                out += char16_t(0xDC00 + (cp & 0x3FF));
            } else {
                out += char16_t(cp);
            }
        }
        at = end + 1;
    }
    return out;
}

// Every decomposable character of the file's first part (but the Hangul syllables): code 2 after
// it leaves its decomposition less the last code point.
TEST_F(ParagraphCursorTest, CodeTwoBackspacesOneCodePointOfEachDecomposition) {
    std::string file;
    ASSERT_TRUE(ReadUnicodeFile("NormalizationTest.txt", file))
        << "NormalizationTest.txt(.bz2) is missing from " ZQ_UNICODE_DATA_DIR;
    // Stays false until a part heading is met, so lines ahead of the first heading are passed
    // over.
    bool in_part_one = false;
    for (const std::string& line : UnicodeFileLines(file)) {
        if (line.rfind("@Part", 0) == 0) {
            // rfind with position 0 can match at the line's start alone, which makes it a prefix
            // test. Any other part heading turns the flag off again.
            in_part_one = line.rfind("@Part1", 0) == 0;
            continue;
        }
        if (!in_part_one || line.empty() || line[0] == '#') continue;
        // The columns are split by semicolons. The source is the first and its canonical
        // decomposition the third, between the second and third semicolons.
        size_t first = line.find(';');
        size_t second = line.find(';', first + 1);
        size_t third = line.find(';', second + 1);
        std::u16string source = CodePoints(line.substr(0, first));
        std::u16string nfd = CodePoints(line.substr(second + 1, third - second - 1));
        // Keeps sources of a single UTF-16 unit, so sequences and characters above FFFF are left
        // out along with the Hangul syllables.
        if (source.size() != 1 || (source[0] >= 0xAC00 && source[0] <= 0xD7A3)) continue;
        // Where the last code point of the decomposition starts: two units from the end if it
        // closes with a low surrogate, otherwise one. For 00E9 the decomposition is 0065 0301, so
        // last is 1 and "xe" remains.
        size_t last =
            nfd.size() >= 2 && nfd[nfd.size() - 1] >= 0xDC00 && nfd[nfd.size() - 1] < 0xE000
                ? nfd.size() - 2
                : nfd.size() - 1;
        SCOPED_TRACE(line);
        delete paragraph;
        // Built by hand without Open or Layout, since code 2 works on the text and blocks and
        // needs no lines.
        paragraph = new QVParagraph;
        paragraph->SetParent(field);
        QVAutoStringRef string;
        // The "x" in front shows that the delete stops at the character before the cursor. It also
        // keeps the text from running empty when the decomposition is a single code point.
        std::u16string text = u"x" + source;
        Made(QVStringCreateWithChars(text.data(), text.size(), string.Out()));
        Made(paragraph->SetText(string));
        Made(paragraph->ResetBlocks());
        paragraph->SetCursor(int32_t(text.size()));
        QVParagraph* deleted = nullptr;
        bool failed = false;
        // Fatal checks end the test at the first bad line, so one fault does not report every
        // character in the file.
        ASSERT_EQ(paragraph->DeleteUnit(2, deleted, failed), 0);
        QVParagraphRing owned(deleted);
        ASSERT_FALSE(failed);
        ASSERT_EQ(TextOf(*paragraph), u"x" + nfd.substr(0, last));
        ASSERT_EQ(paragraph->GetCursor(), int32_t(1 + last));
        // The text has a single run here, so the first block's end must itself follow the new
        // length.
        ASSERT_EQ(paragraph->GetBlocks()->GetEnd(), paragraph->GetLength());
    }
}

}  // namespace

#endif  // _WIN32
