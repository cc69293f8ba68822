// The field's blinking text cursor: where it stands on the card, scrolling the text to show
// it, hiding and drawing it; and where the paragraphs lie, kept from one query to the next so
// that a long text is not summed from its first paragraph each time.
#include <algorithm>
#include <iterator>

#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/look.h"
#include "engine/objects/object.h"
#include "engine/text/field.h"
#include "engine/text/paragraph.h"

// Keeps one text cursor for all fields and a few cached paragraph positions, and turns between
// text positions, heights and card coordinates. UpdateCursor takes the old rectangles down, finds
// the paragraph through its mark and hands one or two rectangles to PlaceCursor, which scrolls,
// clips and stores them in gQVTextCursor; DrawCursor later paints what is stored there. Mouse and
// scroll queries go the other way, from a height to a paragraph, through the same marks. Since a
// mark moves with each lookup, neighbouring queries are cheap, but marks must be dropped when
// paragraphs go away or change height.
QVTextCursor gQVTextCursor;

namespace {

using QVLook::kLookMacintosh;
using QVLook::kLookWindows;
// A drag hovers over the field.
constexpr uint32_t kStateDragOver = 0x00100000;
// The list a button shows as its menu.
constexpr uint32_t kStateMenuList = 0x01000000;
constexpr uint32_t kInkXor = 6;
constexpr uint32_t kInkDifference = 49;

bool IsEmpty(const QVRectangle& r) {
    return r.width == 0 || r.height == 0;
}

}  // namespace

// ---- Where the paragraphs lie -------------------------------------------------------------

QVParagraphMarks gQVParagraphMarks;

// A mark keeps its paragraph's pointer from one call to the next, so a paragraph about to go away
// must be passed here first. Clearing the whole mark also drops its field, and the next lookup
// starts from the first paragraph.
void QVFieldForgetParagraph(const QVParagraph* paragraph) {
    for (QVParagraphMark& mark : gQVParagraphMarks.marks)
        if (mark.paragraph == paragraph) mark = QVParagraphMark{};
}

// GetParagraphMark notices a different first paragraph but not a changed height, so this has to
// run when heights change; otherwise the kept sum stays wrong for the paragraphs after it.
void QVField::ForgetParagraphTops() const {
    for (QVParagraphMark& mark : gQVParagraphMarks.marks)
        if (mark.field == this) mark = QVParagraphMark{};
}

// The result refers to a slot in the shared array and not to a copy: later lookups move it, and
// another field may take the slot over. Its paragraph is null when the field has no paragraphs.
QVParagraphMark& QVField::GetParagraphMark() const {
    QVParagraphMark* found = nullptr;
    for (QVParagraphMark& mark : gQVParagraphMarks.marks)
        if (mark.field == this) found = &mark;
    if (found == nullptr) {
        found = &gQVParagraphMarks.marks[gQVParagraphMarks.next];
        // Slots are handed out in turn, so a field without a mark replaces the one placed longest
        // ago, however recently that was used.
        gQVParagraphMarks.next = (gQVParagraphMarks.next + 1) % std::size(gQVParagraphMarks.marks);
    }
    // From the first paragraph when nothing is kept or the ring is another.
    if (found->field != this || found->paragraph == nullptr || found->head != paragraphs_)
        *found = QVParagraphMark{this, paragraphs_, paragraphs_, 0, 0};
    return *found;
}

const QVParagraphMark& QVField::MarkParagraph(int32_t index) const {
    QVParagraphMark& mark = GetParagraphMark();
    if (mark.paragraph == nullptr) return mark;
    // The first paragraph is nearer than the mark.
    if (index < mark.index - index) mark = QVParagraphMark{this, paragraphs_, paragraphs_, 0, 0};
    // Going back, the step comes before the subtraction, because above counts the paragraphs
    // before the mark's own. With the mark at 10, index 6 walks back four steps, while index 4 has
    // already restarted at the first paragraph (4 < 10 - 4).
    while (mark.index > index && mark.index > 0) {
        mark.paragraph = mark.paragraph->Prev();
        mark.above -= mark.paragraph->GetHeight(line_height_);
        mark.index -= 1;
    }
    while (mark.index < index && mark.paragraph->Next() != paragraphs_) {
        mark.above += mark.paragraph->GetHeight(line_height_);
        mark.paragraph = mark.paragraph->Next();
        mark.index += 1;
    }
    return mark;
}

// Measured from the text origin, so it is negative for a paragraph scrolled off the top: margin 8,
// scroll 100 and 250 above give 158, and 50 above gives -42.
int32_t QVField::GetParagraphTop(int32_t index) const {
    return top_margin_ - vscroll_ + MarkParagraph(index).above;
}

// The height counts from the first paragraph's top, without margin or scroll. A height above the
// text gives the first paragraph, one below it the last.
QVParagraph* QVField::FindParagraphAtHeight(int32_t height, int32_t& r_index,
                                            int32_t& r_above) const {
    QVParagraphMark& mark = GetParagraphMark();
    r_index = r_above = 0;
    if (mark.paragraph == nullptr) return nullptr;
    while (mark.above > height && mark.index > 0) {
        mark.paragraph = mark.paragraph->Prev();
        mark.above -= mark.paragraph->GetHeight(line_height_);
        mark.index -= 1;
    }
    for (;;) {
        int32_t below = mark.above + mark.paragraph->GetHeight(line_height_);
        // A paragraph's bottom edge belongs to the next one: with paragraphs 20 high, height 39
        // gives index 1 and height 40 gives index 2, with 40 above.
        if (below > height || mark.paragraph->Next() == paragraphs_) break;
        mark.above = below;
        mark.paragraph = mark.paragraph->Next();
        mark.index += 1;
    }
    r_index = mark.index;
    r_above = mark.above;
    return mark.paragraph;
}

int32_t QVField::GetOffsetAtScroll(int32_t height) const {
    int32_t index = 0, above = 0;
    if (FindParagraphAtHeight(height, index, above) == nullptr) return 0;
    return OffsetOf(TextPosition{index, 0});
}

// ---- The cursor ---------------------------------------------------------------------------

namespace {

// A combo box's entry field is redrawn whole: its button draws around it.
void RedrawCursorArea(QVField& field, const QVRectangle& rectangle) {
    QVObject* owner = field.GetOwner();
    // For a button's field the rectangle is not looked at, so even an empty one redraws the whole
    // field.
    if (owner != nullptr && owner->GetType() == kQVObjectKindButton)
        field.RedrawAll();
    else if (!IsEmpty(rectangle))
        field.RedrawRect(rectangle);
}

}  // namespace

void QVField::HideCursor() {
    if (open_count_ == 0 || gQVTextCursor.field != this) return;
    bool list = (flags_ & kQVFieldFlagListBehavior) != 0;
    // A list goes on even when shown is false, so its frame's rectangles are redrawn and the field
    // lets go of the cursor in that case too.
    if (!gQVTextCursor.shown && !list) return;
    gQVTextCursor.shown = false;
    gQVTextCursor.field = nullptr;
    for (const QVRectangle& rectangle : gQVTextCursor.rectangles)
        RedrawCursorArea(*this, rectangle);
}

// Works from the selection's end, or from the composition's own cursor while one is under way:
// start 10 and cursor 3 look up offset 13. With scroll set, the text moves even in a field that
// has no focus, since PlaceCursor tests focus only after scrolling.
void QVField::UpdateCursor(bool scroll, bool remember_x) {
    if (open_count_ == 0 || paragraphs_ == nullptr) return;
    // Where the cursor stood is drawn again without it.
    if (gQVTextCursor.field == this) {
        for (QVRectangle& rectangle : gQVTextCursor.rectangles) {
            if (gQVTextCursor.shown) RedrawCursorArea(*this, rectangle);
            rectangle = QVRectangle{};
        }
    }
    TextPosition at = selection_end_;
    if (IsComposing()) at = PositionOf(gQVComposition.start + gQVComposition.cursor);
    const QVParagraphMark& mark = MarkParagraph(at.paragraph);
    QVParagraph* paragraph = mark.paragraph;
    int32_t top = top_margin_ - vscroll_ + mark.above;
    // The paragraph found may be an earlier one than asked for, and the offset may lie past its
    // end; the cursor then stands at the end.
    int32_t offset = std::min(at.offset, paragraph->GetLength());
    QVRectangle rectangle{};
    if ((flags_ & kQVFieldFlagListBehavior) != 0) {
        if (paragraph->GetCursorRect(rectangle, offset, line_height_, true, 0))
            PlaceCursor(scroll, remember_x, rectangle, top, true);
        return;
    }
    QVRectangle lower{};
    // Both parts are fetched before either is placed, so a failure leaves no half cursor.
    if (!paragraph->GetCursorRect(rectangle, offset, line_height_, false, 1) ||
        !paragraph->GetCursorRect(lower, offset, line_height_, false, 2))
        return;
    // The primary part goes last so that its scrolling and its goal_x are the ones that stay.
    PlaceCursor(scroll, remember_x, lower, top, false);
    // The first placing may have scrolled: the top follows.
    top = GetParagraphTop(at.paragraph);
    PlaceCursor(scroll, remember_x, rectangle, top, true);
}

// Takes a rectangle in the paragraph's coordinates, with paragraph_top counted from the text
// origin, and turns it into card coordinates. The order matters: scroll first, then correct x and
// y by the scroll, then clip and store.
void QVField::PlaceCursor(bool scroll, bool remember_x, QVRectangle rectangle,
                          int32_t paragraph_top, bool primary) {
    const bool list = (flags_ & kQVFieldFlagListBehavior) != 0;
    int32_t x = rectangle.x;
    int32_t y = rectangle.y;
    int32_t width = rectangle.width;
    int32_t height = rectangle.height;
    if (list) {
        // The focus frame reaches over the line's edges.
        int32_t grow = gQVLookAndFeel == kLookWindows ? 1 : 2;
        y -= grow;
        height += 2 * grow;
    }
    // Taken before the origin is added, so the remembered column does not depend on the field's
    // place on the card.
    if (remember_x) gQVTextCursor.goal_x = int16_t(x);
    x += GetTextOriginX();
    y += paragraph_top + GetTextOriginY();
    const QVRectangle content = GetContentRect();
    if (scroll) {
        const int32_t bottom = content.y + int32_t(content.height);
        int32_t before = vscroll_;
        if (y < content.y + 1 && bottom - (content.y + 1) > 0) {
            // The cursor stands below its line's top: a scroll that would hide no more than
            // the top margin goes to the top, else the first line never shows its margin.
            int32_t amount = y - (content.y + 1);
            // With a top margin of 8, a scroll of 40 and an amount of -35, 5 would remain, so the
            // amount becomes -40 and the text goes fully to its top.
            if (vscroll_ + amount <= top_margin_) amount = -vscroll_;
            (void)ScrollVertically(amount, true);
        } else if (y + height > bottom) {
            (void)ScrollVertically(y + height - bottom, true);
        }
        // Corrects by the scroll that really took place, which need not be the amount asked for.
        y -= vscroll_ - before;
        if (!list) {
            const int32_t left = content.x + left_margin_ - 2;
            const int32_t right = content.x + int32_t(content.width);
            before = hscroll_;
            if (x < left) {
                (void)ScrollHorizontally(x - left, true);
            } else if (x + width > right) {
                (void)ScrollHorizontally(x + width - right, true);
            } else {
                // Scrolled further than the text reaches: back, never past the start.
                int32_t text_right = right_margin_ + text_width_ + border_width_ + left_margin_ +
                                     rect_.x - hscroll_ - 4;
                // With right at 300, text_right at 260 and a scroll of 25, the gap is 40 but only
                // 25 is taken back, which ends at 0.
                if (text_right < right)
                    (void)ScrollHorizontally(-std::min(right - text_right, hscroll_), true);
            }
            x -= hscroll_ - before;
        }
        UpdateScrollbarRanges(true);
    }
    const bool focused = (state_ & (kQVObjectStateFocused | kStateDragOver)) != 0;
    if (!focused) return;
    if (!list && (flags_ & kQVFieldFlagLockText) != 0) return;
    if (gQVLookAndFeel == kLookMacintosh && HasSelection()) return;
    QVRectangle shown = QVRectIntersect(QVRectSet(x, y, width, height), content);
    // When this happens to the lower part, the primary one placed after it can still set shown
    // again.
    if (IsEmpty(shown) || open_count_ == 0) {
        gQVTextCursor.shown = false;
        return;
    }
    if (list) {
        int32_t inset = gQVLookAndFeel == kLookWindows ? 2 : 1;
        // A list's frame spans the content whatever the line's own width: a content width of 100
        // with an inset of 2 leaves 96.
        shown.x = int16_t(content.x + inset);
        shown.width = uint16_t(std::max(0, int32_t(content.width) - 2 * inset));
    }
    gQVTextCursor.rectangles[primary ? 0 : 1] = shown;
    gQVTextCursor.field = this;
    gQVTextCursor.shown = true;
    RedrawCursorArea(*this, shown);
}

// Paints the stored rectangles without asking which field they belong to or whether shown is set,
// so the caller must have settled both.
void QVField::DrawCursor(QVContext& context) {
    SetForeground(context, 0, false, false, false);
    if ((flags_ & kQVFieldFlagListBehavior) != 0) {
        QVParagraph* paragraph = MarkParagraph(selection_end_.paragraph).paragraph;
        if (paragraph == nullptr || paragraph->GetLength() == 0 ||
            gQVLookAndFeel == kLookMacintosh || (state_ & kStateMenuList) != 0)
            return;
        const bool dotted = gQVLookAndFeel == kLookWindows;
        if (dotted) {
            static const uint8_t kDots[] = {1, 1};
            context.SetDashes(0, kDots, 2);
            // White dots on black ones, inverted into what is under them.
            context.SetForeground(QVContext::GetWhiteColor());
            context.SetBackground(QVContext::GetBlackColor());
            context.SetFunction(kInkXor);
        }
        for (const QVRectangle& rectangle : gQVTextCursor.rectangles)
            if (!IsEmpty(rectangle)) context.DrawRect(rectangle, true);
        // Ink and dashes are put back so that later drawing in the same context is not inverted or
        // dotted.
        if (dotted) {
            context.SetFunction(kQVInkSrcCopy);
            context.SetDashes(0, nullptr, 0);
        }
        return;
    }
    // White under a difference ink shows over any background.
    context.Begin(true);
    context.SetFunction(kInkDifference);
    context.SetForeground(QVContext::GetWhiteColor());
    for (const QVRectangle& rectangle : gQVTextCursor.rectangles) {
        if (IsEmpty(rectangle)) continue;
        // Only the rectangle's left edge is drawn, and the last point is inside it: y 10 and
        // height 12 run from 10 to 21.
        QVPoint line[2] = {{rectangle.x, rectangle.y},
                           {rectangle.x, int16_t(rectangle.y + rectangle.height - 1)}};
        context.DrawLines(line, 2, false);
    }
    context.End();
    context.SetFunction(kQVInkSrcCopy);
}

// Leaves goal_x alone, so bringing the selection into view does not change the remembered column.
void QVField::ShowSelection() {
    UpdateCursor(true, false);
}

// Undoes the sum that places a paragraph: origin, margin and scroll are taken off the mouse's y to
// get a height, which picks the paragraph, and the rest picks the line within it.
int32_t QVField::GetIndexAtMouse() {
    if (open_count_ == 0 || paragraphs_ == nullptr) return 0;
    const QVPoint mouse = QVMousePosition();
    const int32_t text_top = GetTextOriginY() + top_margin_ - vscroll_;
    int32_t index = 0, above = 0;
    QVParagraph* paragraph = FindParagraphAtHeight(mouse.y - text_top, index, above);
    // Left of a line is its start; below the text, the last line.
    int32_t x = std::max(0, mouse.x - GetTextOriginX());
    // Keeps y inside the paragraph: a point 200 down, in a last paragraph 30 high with 60 above
    // it, becomes 29.
    int32_t y = std::clamp(mouse.y - text_top - above, 0,
                           std::max(0, paragraph->GetHeight(line_height_) - 1));
    int32_t start = 0, end = 0;
    paragraph->GetClickRange(x, y, line_height_, start, end, false, false);
    return OffsetOf(TextPosition{index, std::min(start, paragraph->GetLength())});
}
