// The field's text cursor: where it stands on the card, the scrolling that brings it into
// view, when it is not shown, how it is hidden and drawn; and the paragraph tops the cursor and
// the drawing find from where the last query stopped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/images/context.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/text/field.h"
#include "tests/engine/objects/control_fixture.h"

namespace {

constexpr uint32_t kBorderWidth = 275;
constexpr uint32_t kShowBorder = 227;

std::string RectText(const QVRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

void RecordCall(void* user_data, const char* line) {
    static_cast<std::vector<std::string>*>(user_data)->push_back(line);
}

// A field f at 10,150 200 by 100 (border 2, margins 8, a fixed line height) holding 30 lines
// "line 0" to "line 29", on the open current card.
class FieldCursorTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        saved_look = gQVLookAndFeel;
        gQVLookAndFeel = 2;
        ASSERT_TRUE(stack->SetCurrentCard(card, false, false));
        field = Add<QVField>("f", {10, 150, 200, 100});
        EXPECT_EQ(Set(field, kBorderWidth, "2"), "");
        EXPECT_EQ(Set(field, kShowBorder, "true"), "");
        card->Open();
        std::string text;
        for (int i = 0; i < 30; ++i)
            text += "line " + std::to_string(i) + (i < 29 ? "\n" : "");
        QVAutoStringRef string;
        ASSERT_TRUE(QVStringCreateWithNativeChars(text.data(), text.size(), string.Out()));
        QVParagraph* ring = nullptr;
        ASSERT_TRUE(field->ParagraphsFromText(string, ring));
        field->SetParagraphs(ring);
        h = field->GetLineHeight();
        ASSERT_GT(h, 2);
        Take();
    }
    void TearDown() override {
        gQVLookAndFeel = saved_look;
        ControlTest::TearDown();
    }

    void Focus(bool on) { field->SetStateFlags(on, kQVObjectStateFocused); }

    // The cursor at the start of a line (from 0).
    void PutCursorAt(int32_t line, int32_t offset = 0) {
        int32_t at = 0;
        for (int32_t i = 0; i < line; ++i)
            at += int32_t(("line " + std::to_string(i)).size()) + 1;
        field->SelectRange(at + offset, at + offset);
    }

    bool Shown() const { return gQVTextCursor.field == field && gQVTextCursor.shown; }

    uint32_t saved_look = 2;
    Recorded<QVField>* field = nullptr;
    int32_t h = 0;
};

// The text origin is at y 146 (150 + 2 - 6): line k's top is 146 + 8 - vScroll + k * h, and its
// cursor stands one pixel below, two pixels shorter than the line, in two halves.
TEST_F(FieldCursorTest, PlacesBothHalvesOnTheLine) {
    Focus(true);
    PutCursorAt(3);
    field->UpdateCursor(false, false);
    ASSERT_TRUE(Shown());
    const int32_t top = 146 + 8 + 3 * h + 1;
    const int32_t half = (h - 2) / 2;
    EXPECT_EQ(RectText(gQVTextCursor.rectangles[0]),
              "18," + std::to_string(top) + ",1," + std::to_string(half));
    EXPECT_EQ(RectText(gQVTextCursor.rectangles[1]),
              "18," + std::to_string(top + half) + ",1," + std::to_string(half));
    // Remembering keeps the x from the text's left for Up and Down.
    gQVTextCursor.goal_x = 99;
    field->UpdateCursor(false, true);
    EXPECT_EQ(gQVTextCursor.goal_x, 0);

    field->HideCursor();
    EXPECT_EQ(gQVTextCursor.field, nullptr);
    EXPECT_FALSE(gQVTextCursor.shown);
}

// What keeps the cursor off the screen: no focus, locked text, a selection under the Macintosh
// look, a cursor scrolled out of the content without the scroll flag, a closed field.
TEST_F(FieldCursorTest, WhenNotShown) {
    struct Case {
        const char* what;
        bool focus;
        bool lock;
        uint32_t look;
        bool selection;
        int32_t line;
        bool shown;
    } cases[] = {
        {"plain", true, false, 2, false, 0, true},
        {"no focus", false, false, 2, false, 0, false},
        {"locked", true, true, 2, false, 0, false},
        {"selection, Macintosh", true, false, 4, true, 0, false},
        {"selection, Motif", true, false, 2, true, 0, true},
        {"below the content", true, false, 2, false, 25, false},
    };
    for (const Case& c : cases) {
        gQVTextCursor = QVTextCursor{};
        Focus(c.focus);
        field->SetFlags(c.lock, kQVFieldFlagLockText);
        gQVLookAndFeel = c.look;
        PutCursorAt(c.line);
        if (c.selection) field->SelectRange(0, 3);
        field->UpdateCursor(false, false);
        EXPECT_EQ(Shown(), c.shown) << c.what;
    }
    field->SetFlags(false, kQVFieldFlagLockText);
    gQVLookAndFeel = 2;
    PutCursorAt(1);
    field->UpdateCursor(false, false);
    ASSERT_TRUE(Shown());
    // Closing takes the cursor with it.
    card->Close();
    EXPECT_EQ(gQVTextCursor.field, nullptr);
    card->Open();
}

// With the scroll flag the text scrolls until the cursor is inside the content (152 to 248):
// down until its bottom is the content's bottom, up until its top is one below the content's
// top (or to the top when only the margin would be hidden); each move tells "scrollbarDrag".
TEST_F(FieldCursorTest, ScrollsIntoView) {
    Focus(true);
    PutCursorAt(20);
    field->UpdateCursor(true, false);
    const int32_t top = 146 + 8 + 20 * h + 1;
    const int32_t bottom = top + 2 * ((h - 2) / 2);
    const int32_t v = bottom - 248;
    EXPECT_EQ(field->GetVScroll(), v);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(gQVTextCursor.rectangles[1].y + gQVTextCursor.rectangles[1].height, 248);
    EXPECT_EQ(Take(), std::vector<std::string>{"f:scrollbarDrag " + std::to_string(v)});

    // Up: the lower half is placed first and brought in, then the upper half. The first line's
    // cursor at 155 - vScroll would come to 153 at vScroll 2, hiding part of the top margin only:
    // the text goes to the top instead, the cursor at 155.
    PutCursorAt(0);
    field->UpdateCursor(true, false);
    EXPECT_EQ(field->GetVScroll(), 0);
    EXPECT_EQ(gQVTextCursor.rectangles[0].y, 155);
    const int32_t half = (h - 2) / 2;
    EXPECT_EQ(Take(), (std::vector<std::string>{"f:scrollbarDrag " + std::to_string(2 + half),
                                                "f:scrollbarDrag 0"}));

    // A cursor already in view moves nothing.
    PutCursorAt(1);
    field->UpdateCursor(true, false);
    EXPECT_EQ(field->GetVScroll(), 0);
    EXPECT_TRUE(Take().empty());
}

// Across: a cursor past the content's right scrolls left by the excess, one left of the text
// area scrolls back to it, and text that ends left of the content's edge scrolls back too.
TEST_F(FieldCursorTest, ScrollsAcross) {
    constexpr uint32_t kDontWrap = 552;
    EXPECT_EQ(Set(field, kDontWrap, "true"), "");
    QVParagraph* ring = nullptr;
    std::string long_line = "short\n" + std::string(300, 'x');
    QVAutoStringRef string;
    ASSERT_TRUE(QVStringCreateWithNativeChars(long_line.data(), long_line.size(), string.Out()));
    ASSERT_TRUE(field->ParagraphsFromText(string, ring));
    field->SetParagraphs(ring);
    if (field->GetTextWidth() == 0)
        GTEST_SKIP() << "text measures 0 without a platform font system";
    ASSERT_GT(field->GetTextWidth(), 400);
    Focus(true);
    field->SelectRange(6 + 300, 6 + 300);
    field->UpdateCursor(true, false);
    ASSERT_GT(field->GetHScroll(), 0);
    ASSERT_TRUE(Shown());
    // The content's right edge is 208: the cursor ends there.
    EXPECT_EQ(gQVTextCursor.rectangles[0].x + gQVTextCursor.rectangles[0].width, 208);
    field->SelectRange(0, 0);
    field->UpdateCursor(true, false);
    EXPECT_EQ(field->GetHScroll(), 0);
    EXPECT_EQ(gQVTextCursor.rectangles[0].x, 18);
}

// Scrolling moves a shown cursor with the text.
TEST_F(FieldCursorTest, FollowsTheScroll) {
    Focus(true);
    PutCursorAt(4);
    field->UpdateCursor(false, false);
    ASSERT_TRUE(Shown());
    const int32_t before = gQVTextCursor.rectangles[0].y;
    (void)field->ScrollVertically(h, false);
    EXPECT_EQ(field->GetVScroll(), h);
    EXPECT_EQ(gQVTextCursor.rectangles[0].y, before - h);
}

// A list field's cursor is the frame of the focused line across the content, 1 pixel in
// (2 under "Windows 95"), reaching 2 pixels above and below the line's cursor (1).
TEST_F(FieldCursorTest, ListFieldFrame) {
    field->SetFlags(true, kQVFieldFlagListBehavior | kQVFieldFlagLockText);
    Focus(true);
    PutCursorAt(2);
    field->UpdateCursor(false, false);
    ASSERT_TRUE(Shown());
    // Content 12,152 196 by 96; the line's cursor from top + 1, h - 2 tall.
    const int32_t top = 146 + 8 + 2 * h + 1;
    EXPECT_EQ(RectText(gQVTextCursor.rectangles[0]),
              "13," + std::to_string(top - 2) + ",194," + std::to_string(h + 2));
    gQVLookAndFeel = 5;
    field->UpdateCursor(false, false);
    EXPECT_EQ(RectText(gQVTextCursor.rectangles[0]),
              "14," + std::to_string(top - 1) + ",192," + std::to_string(h));

    // Drawn as frames: dotted under "Windows 95", plain under the others.
    std::vector<std::string> calls;
    QVContext context(RecordCall, &calls);
    field->DrawCursor(context);
    std::string drawn;
    for (const std::string& call : calls)
        drawn += call + "; ";
    EXPECT_NE(drawn.find("SetDashes"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("DrawRect 14," + std::to_string(top - 1)), std::string::npos) << drawn;
    calls.clear();
    gQVLookAndFeel = 2;
    field->DrawCursor(context);
    drawn.clear();
    for (const std::string& call : calls)
        drawn += call + "; ";
    EXPECT_EQ(drawn.find("SetDashes"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("DrawRect"), std::string::npos) << drawn;
}

// A text field's cursor is a 1-pixel line per half, white under a difference ink in a layer.
TEST_F(FieldCursorTest, DrawsALineInALayer) {
    Focus(true);
    PutCursorAt(0);
    field->UpdateCursor(false, false);
    std::vector<std::string> calls;
    QVContext context(RecordCall, &calls);
    field->DrawCursor(context);
    std::string drawn;
    for (const std::string& call : calls)
        drawn += call + "; ";
    const int32_t half = (h - 2) / 2;
    const std::string first = "18,155 18," + std::to_string(155 + half - 1);
    const std::string second =
        "18," + std::to_string(155 + half) + " 18," + std::to_string(155 + 2 * half - 1);
    EXPECT_NE(drawn.find("SetFunction 49"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find(first), std::string::npos) << drawn;
    EXPECT_NE(drawn.find(second), std::string::npos) << drawn;
    EXPECT_LT(drawn.find("Begin"), drawn.find(first)) << drawn;
    EXPECT_LT(drawn.find(second), drawn.find("End")) << drawn;
    EXPECT_EQ(calls.back(), "SetFunction 3");
}

// The offset under the mouse: the line's start left of it, its end right of it, the first line
// above the text and the last below it; scrolled text moves under the mouse.
TEST_F(FieldCursorTest, IndexAtMouse) {
    ASSERT_NE(gQVDisplay, nullptr);
    if (field->GetTextWidth() == 0)
        GTEST_SKIP() << "text measures 0 without a platform font system";
    const QVPoint saved = gQVDisplay->GetMousePosition();
    // "line 0" to "line 9" take 7 characters each with their line feeds, "line 10" on 8.
    struct Case {
        int32_t x, y;
        int32_t vscroll;
        int32_t index;
    } cases[] = {
        {0, 154 + 3 * h + h / 2, 0, 21},
        {400, 154 + 3 * h + h / 2, 0, 27},
        {18, 154 + h / 2, 0, 0},
        {18, 0, 0, 0},
        {400, 1000, 0, 7 * 10 + 8 * 20 - 1},
        {0, 154 + h / 2, 2 * h, 14},
    };
    for (const Case& c : cases) {
        field->SelectRange(0, 0);
        (void)field->ScrollVertically(c.vscroll - field->GetVScroll(), false);
        ASSERT_EQ(field->GetVScroll(), c.vscroll);
        gQVDisplay->SetMousePosition(QVPoint{int16_t(c.x), int16_t(c.y)});
        EXPECT_EQ(field->GetIndexAtMouse(), c.index) << c.x << "," << c.y;
    }
    gQVDisplay->SetMousePosition(saved);
}

// Showing the selection scrolls its end into view, with or without the focus.
TEST_F(FieldCursorTest, ShowSelectionScrolls) {
    PutCursorAt(25);
    field->ShowSelection();
    const int32_t bottom = 146 + 8 + 25 * h + 1 + 2 * ((h - 2) / 2);
    EXPECT_EQ(field->GetVScroll(), bottom - 248);
    EXPECT_FALSE(Shown());
}

// Tops asked in any order, or found by height, equal the sum from the first paragraph.
TEST_F(FieldCursorTest, ParagraphTops) {
    (void)field->ScrollVertically(10, false);
    const int32_t v = field->GetVScroll();
    for (int32_t index : {5, 2, 19, 0, 29, 28, 7}) {
        EXPECT_EQ(field->GetParagraphTop(index), 8 - v + index * h) << index;
    }
    // Past the last: the last paragraph's.
    EXPECT_EQ(field->GetParagraphTop(40), 8 - v + 29 * h);
    struct Case {
        int32_t height;
        int32_t above;
    } cases[] = {{0, 0},         {h - 1, 0}, {h, h},           {10 * h + 3, 10 * h},
                 {3 * h, 3 * h}, {-5, 0},    {100 * h, 29 * h}};
    for (const Case& c : cases) {
        int32_t index = -1, above = -1;
        QVParagraph* paragraph = field->FindParagraphAtHeight(c.height, index, above);
        ASSERT_NE(paragraph, nullptr);
        EXPECT_EQ(above, c.above) << c.height;
        EXPECT_EQ(index, c.above / h) << c.height;
        EXPECT_EQ(field->GetParagraphTop(c.above / h), 8 - v + c.above) << c.height;
    }
    // Paragraphs deleted without a new layout take the mark that names them along: the next
    // query starts from the first paragraph (line 20 is the 17th after lines 17 to 19 went).
    int32_t index = 0, above = 0;
    ASSERT_NE(field->FindParagraphAtHeight(20 * h, index, above), nullptr);
    ASSERT_EQ(index, 20);
    field->DeleteRange(7 * 10 + 8 * 7, 7 * 10 + 8 * 10);
    EXPECT_EQ(field->GetParagraphTop(17), 8 - v + 17 * h);
    // The joined paragraph measures again once laid out.
    field->ComputeExtents(false);
    QVParagraph* paragraph = field->FindParagraphAtHeight(17 * h, index, above);
    ASSERT_NE(paragraph, nullptr);
    EXPECT_EQ(index, 17);
    EXPECT_EQ(paragraph->GetLength(), 7);
    // A new text starts the tops again.
    QVParagraph* ring = nullptr;
    ASSERT_TRUE(field->ParagraphsFromText(QVSTR("a\nb"), ring));
    field->SetParagraphs(ring);
    EXPECT_EQ(field->GetParagraphTop(1), 8 - field->GetVScroll() + h);
}

}  // namespace
