// A field's own scroll bars and its scroll offsets: where the bars lie inside the border, how
// far the text scrolls, the thumbs that show it, and the scrolling rows of the field's table.
#include <algorithm>
#include <iterator>

#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/objects/globals.h"
#include "engine/objects/property_access.h"
#include "engine/objects/property_types.h"
#include "engine/script/exec_context.h"
#include "engine/script/static_names.h"
#include "engine/text/field.h"
#include "engine/text/paragraph.h"
#include "engine/text/scrollbar_width_row.h"

namespace {

// Bits of flags_ that say which bars the field has. They are kept apart from the bar pointers,
// since Open makes a missing bar when its bit is set.
constexpr uint32_t kFlagHScrollbar = 0x400000;
constexpr uint32_t kFlagVScrollbar = 0x800000;
// These numbers name the rows of the table below; the two scroll numbers are also what Scroll
// signals as changed.
constexpr uint32_t kHScrollProperty = 564;
constexpr uint32_t kVScrollProperty = 565;
constexpr uint32_t kHScrollbarProperty = 566;
constexpr uint32_t kVScrollbarProperty = 567;
constexpr uint32_t kScrollbarWidthProperty = 570;

}  // namespace

// ---- The bars follow the field ------------------------------------------------------------

void QVField::SetRect(const QVRectangle& rectangle) {
    // Taken before the base call, which replaces rect_. The comparison below needs the old width,
    // because a change of position or height alone does not move the line breaks.
    const uint16_t width = rect_.width;
    QVControl::SetRect(rectangle);
    if (scroll_bars_.h != nullptr || scroll_bars_.v != nullptr) LayoutScrollbars();
    // Dragged in edit mode: laid out as it is next drawn, not at every step of the drag.
    if ((state_ & kQVObjectStateDragging) != 0)
        relayout_pending_ = true;
    else if (width != rect_.width)
        ComputeExtents(true);
    // The cursor is placed from the field's rectangle, so one that is showing has to move along
    // with it.
    if (gQVTextCursor.field == this && gQVTextCursor.shown) UpdateCursor(false, false);
}

void QVField::SetShowBorder(QVExecContext& context, bool value) {
    QVControl::SetShowBorder(context, value);
    // Scroll reads the border flag to decide how much is visible, so the limits change even when
    // the field keeps its size.
    RelayoutScrolling();
}

void QVField::SetBorderWidth(QVExecContext& context, uint16_t value) {
    QVControl::SetBorderWidth(context, value);
    // The bars are placed from border_width_, so they move before the text is laid out again.
    if (scroll_bars_.h != nullptr || scroll_bars_.v != nullptr) LayoutScrollbars();
    RelayoutScrolling();
}

void QVField::SetDisabled(QVExecContext& context, bool value) {
    QVControl::SetDisabled(context, value);
    SyncScrollbarFlags();
    RelayoutAfterSetter();
}

// Brings both bars up to the current look and feel, places them along the far edges of the field,
// then refreshes their thumbs. Either pointer may be null; that bar is skipped. It runs again
// after any change of the field's rectangle or border width.
void QVField::LayoutScrollbars() {
    QVControl* bars[] = {scroll_bars_.h, scroll_bars_.v};
    // The bars' border follows the look and feel, their inside keeping its size; a width left
    // at one of the usual two takes the thickness a bar has after its border changed (only
    // then, or a script could never set 16 while the bars are 20 thick).
    uint8_t bar_border = gQVLookAndFeel == 5 ? 0 : 2;
    for (int i = 0; i < 2; ++i) {
        QVControl* bar = bars[i];
        if (bar == nullptr || bar->GetBorderWidth() == bar_border) continue;
        // Growing the rectangle by the border's change on each side keeps the inside as it was.
        // Going from border 2 to 0 gives grow -2, so a bar 20 thick becomes 20 - 4 = 16.
        int32_t grow = int32_t(bar_border) - bar->GetBorderWidth();
        QVRectangle r = bar->GetRect();
        QVExecContext context;
        bar->SetBorderWidth(context, bar_border);
        bar->SetRect(QVRectSet(r.x - grow, r.y - grow, std::max(0, r.width + 2 * grow),
                               std::max(0, r.height + 2 * grow)));
        int32_t thickness = i == 0 ? bar->GetRect().height : bar->GetRect().width;
        // Both the stored width and the new thickness must be one of the usual two, so a width a
        // script chose, such as 24, stays as it is.
        if ((scrollbar_width_ == 16 || scrollbar_width_ == 20) &&
            (thickness == 16 || thickness == 20))
            scrollbar_width_ = uint16_t(thickness);
    }
    // The inset is one less than the border, so the bars lie over the border's innermost pixel.
    // With border 1 they reach the field's outer edge; without a border the inset would be -1,
    // hence the separate case.
    QVRectangle area = border_width_ == 0 ? rect_ : QVRectInset(rect_, border_width_ - 1);
    int32_t width = scrollbar_width_;
    int32_t shadow = (flags_ & kQVObjectFlagShadow) != 0 ? shadow_offset_ : 0;
    bool both = scroll_bars_.h != nullptr && scroll_bars_.v != nullptr;
    for (int i = 0; i < 2; ++i) {
        if (bars[i] == nullptr) continue;
        bool horizontal = i == 0;
        int32_t start = horizontal ? area.x : area.y;
        // The bar sits against the far edge: in an area 200 wide at x 0 with bars 16 thick, the
        // vertical one starts at x 184.
        int32_t across = horizontal ? area.y + area.height - width : area.x + area.width - width;
        int32_t length = horizontal ? area.width : area.height;
        if (shadow != 0) {
            // The bar stays clear of the shadow.
            if (shadow < 0)
                start += shadow;
            else
                across -= shadow;
            // With a negative shadow the start has moved back by the same amount, so the
            // subtraction lengthens the bar and its far end stays put. With a positive one the bar
            // ends that much earlier, and never gets a negative length.
            length = shadow >= length ? 0 : length - shadow;
        }
        // The two bars share the corner pixel.
        if (both) length = std::max(0, length - (width - 1));
        bars[i]->SetRect(horizontal ? QVRectSet(start, across, length, width)
                                    : QVRectSet(across, start, width, length));
    }
    // A new layout can change how much text is visible, so the thumbs and the scroll limits are
    // brought up to date last.
    UpdateScrollbarRanges(false);
}

// ---- Scrolling ----------------------------------------------------------------------------

bool QVField::Scroll(bool horizontal, int32_t amount, bool redraw) {
    // A reference, so the clamped value written below lands in the field. The amount is relative
    // to the present offset; an amount of 0 only clamps an offset that the text or the field has
    // outgrown.
    int32_t& offset = horizontal ? hscroll_ : vscroll_;
    int32_t old = offset;
    int32_t value = offset + amount;
    QVRectangle r = GetContentRect();
    int32_t extent = horizontal ? r.width : r.height;
    // How many pixels of text count as in view along this axis. It depends on the border, and it
    // sets the furthest offset allowed.
    int32_t visible;
    if (border_width_ == 0) {
        visible = extent - 1;
    } else if (border_width_ == 1 || (flags_ & kQVObjectFlagShowBorder) != 0) {
        visible = extent;
    } else {
        // Without its border the field shows the pixels the border would cover.
        bool other_bar = (flags_ & (horizontal ? kFlagVScrollbar : kFlagHScrollbar)) != 0;
        visible = extent + (other_bar ? 2 : 4);
        r = QVRectSet(r.x - 2, r.y - 2, r.width, r.height);
        // What is redrawn keeps inside the Macintosh focus ring.
        if (!horizontal && (state_ & kQVObjectStateFocused) != 0 &&
            (extra_flags_ & kQVObjectExtraHideFocusBorder) == 0 && gQVLookAndFeel == 4)
            r = QVRectInset(r, 1);
    }
    // The scrollable length of the text with its margins. With text 300 high, margins of 8 and 8
    // and 100 visible, the limit is 304 and the largest offset is 204, so a request for 250 gives
    // 204.
    int32_t limit = horizontal ? left_margin_ + right_margin_ + text_width_ - 4
                               : text_height_ + top_margin_ + bottom_margin_ - 12;
    // A text shorter than the view is caught here first; otherwise limit - visible would be
    // negative and become the offset.
    if (value < 0 || limit < visible)
        value = 0;
    else if (value > limit - visible)
        value = limit - visible;
    // With nothing moved there is no redraw and no message, which lets other methods call this
    // freely just to clamp.
    if (value == old) return true;
    // Stored before the cursor, the redraw and the message, all of which have to see the new
    // offset.
    offset = value;
    if (gQVTextCursor.field == this) UpdateCursor(false, false);
    if (open_count_ != 0 && redraw) RedrawRect(r);
    SignalChanged(horizontal ? kHScrollProperty : kVScrollProperty);
    // The scroll is already done when the message goes out. An error in its handler makes the
    // result false but does not put the old offset back.
    return SendMessageWithNumber(gQVNameScrollbarDrag, value) != kQVExecStatusError;
}

bool QVField::ScrollHorizontally(int32_t amount, bool redraw) {
    return Scroll(true, amount, redraw);
}

bool QVField::ScrollVertically(int32_t amount, bool redraw) {
    return Scroll(false, amount, redraw);
}

// Takes the thumbs' positions over into the field, the opposite direction to
// UpdateScrollbarRanges. The cursor is hidden before the text moves under it and placed again once
// both axes are done.
void QVField::ApplyScrollbars() {
    HideCursor();
    QVScrollbarValues values;
    // Scroll wants a difference, so the present offset is subtracted: a thumb at 120 with the text
    // at 100 scrolls by 20. A fraction in the thumb position is cut off.
    if (scroll_bars_.h != nullptr && scroll_bars_.h->GetScrollbarValues(values))
        Scroll(true, int32_t(values.thumb_position) - hscroll_, true);
    if (scroll_bars_.v != nullptr && scroll_bars_.v->GetScrollbarValues(values))
        Scroll(false, int32_t(values.thumb_position) - vscroll_, true);
    UpdateCursor(false, true);
}

void QVField::UpdateScrollbarRanges() {
    UpdateScrollbarRanges(false);
}

// Sets each bar's thumb from the field's offsets and sizes. Without bars it returns before any
// clamping is done.
void QVField::UpdateScrollbarRanges(bool position_only) {
    if (scroll_bars_.h == nullptr && scroll_bars_.v == nullptr) return;
    QVRectangle r = GetContentRect();
    double line = GetEffectiveTextHeight();
    for (int i = 0; i < 2; ++i) {
        QVControl* bar = i == 0 ? scroll_bars_.h : scroll_bars_.v;
        if (bar == nullptr) continue;
        bool horizontal = i == 0;
        // Clamps the offset first, so the thumb is never set from a stale one. If that changes the
        // offset, Scroll still signals the change and sends its message, but draws nothing.
        Scroll(horizontal, 0, false);
        int32_t end = horizontal ? right_margin_ + text_width_ + left_margin_ - 8
                                 : text_height_ + top_margin_ + bottom_margin_ - 12;
        // Small texts can make the sum negative, and the bar's range starts at 0.
        end = std::max(0, end);
        int32_t visible = horizontal ? r.width : r.height;
        // Text the field shows whole gives a thumb over the whole bar.
        bool whole = visible > end;
        // With 100 visible and an end of 304 the thumb is 100 long in a range of 304. With an end
        // of 80 it is 80 long at position 0 and fills the range.
        double size = whole ? end : visible;
        double position = whole ? 0 : (horizontal ? hscroll_ : vscroll_);
        // The thumb's size is passed a second time after the line height, and the range runs from
        // 0 to end.
        bar->SetScrollbarValues({position, size, line, size, 0, double(end)}, position_only);
    }
}

// A name of its own without arguments, because the scroll bar width row below takes it as a member
// pointer and calls it after a change.
void QVField::RelayoutScrolling() {
    RelayoutKeepingScroll();
}

// ---- Opening, the mouse -------------------------------------------------------------------

uint32_t QVField::Open() {
    // The returned count tells a first opening, 1, from a repeated one. The bars are opened along
    // each time, and Close closes them in step.
    uint32_t count = QVControl::Open();
    for (int i = 0; i < 2; ++i) {
        bool horizontal = i == 0;
        // A reference to the member pointer, so a bar made here is kept by the field.
        QVControl*& bar = horizontal ? scroll_bars_.h : scroll_bars_.v;
        if ((flags_ & (horizontal ? kFlagHScrollbar : kFlagVScrollbar)) == 0) continue;
        // A copied or read field makes its bars as it first opens.
        if (bar == nullptr) bar = MakeOwnScrollbar();
        // A bar that could not be made is left out, and the field opens without it.
        if (bar == nullptr) continue;
        bar->Open();
    }
    // Done after the loop, since the length of each bar depends on whether the other exists, and
    // before the text opens.
    if (count == 1 && (scroll_bars_.h != nullptr || scroll_bars_.v != nullptr)) LayoutScrollbars();
    OpenText(count);
    return count;
}

void QVField::Close() {
    // Extra calls on a closed field do nothing, so the count cannot fall below zero.
    if (open_count_ == 0) return;
    // Only the last close leaves the text, and it does so while the field still counts as open.
    if (open_count_ == 1) LeaveText();
    HideCursor();
    // The shared cursor must not go on pointing at a field that is closing.
    if (gQVTextCursor.field == this) gQVTextCursor = QVTextCursor{};
    ForgetParagraphTops();
    CloseText();
    // A bar may have been made without being opened, so its own count is checked first. The base
    // closes last, after everything that relies on the field being open.
    for (QVControl* bar : {scroll_bars_.v, scroll_bars_.h})
        if (bar != nullptr && bar->GetOpenCount() > 0) bar->Close();
    QVControl::Close();
}

bool QVField::MouseMove(int16_t x, int16_t y) {
    // While an import is under way the field takes no pointer movement, not even for its bars.
    if (importing_) return false;
    // The bars are asked before the text in each mouse handler here. A pointer over a bar has left
    // the text, so that state is ended too.
    if (ScrollbarsMouseMove(x, y, scroll_bars_.h, scroll_bars_.v)) {
        LeaveText();
        return true;
    }
    return PointerMove(x, y);
}

bool QVField::MouseDown(uint16_t button) {
    if (ScrollbarsMouseDown(button, scroll_bars_.h, scroll_bars_.v)) return true;
    return PointerDown(button);
}

bool QVField::MouseUp(uint16_t button, bool release) {
    if (ScrollbarsMouseUp(button, scroll_bars_.h, scroll_bars_.v)) {
        // All three flags have to be set; a list that lacks one keeps its selection when its bar
        // is released.
        const uint32_t armed =
            uint32_t(kQVFieldFlagListBehavior) | kQVFieldFlagAutoArm | kQVFieldFlagLockText;
        if ((flags_ & armed) == armed && GetEffectiveTool() == kQVToolBrowse &&
            GetParagraphs() != nullptr) {
            // The menu's focus follows the scroll: the line after the first one in view.
            const int32_t top = GetContentRect().y - (GetTextOriginY() + top_margin_ - vscroll_);
            int32_t index = 0, above = 0;
            QVParagraph* first = FindParagraphAtHeight(std::max(0, top), index, above);
            // In a ring the last paragraph's next is the first one. The index therefore moves on
            // only while a following line exists.
            if (first != nullptr && first->Next() != GetParagraphs()) ++index;
            selection_start_ = selection_end_ = TextPosition{index, 0};
        }
        return true;
    }
    return PointerUp(button, release);
}

bool QVField::DoubleDown(uint16_t button) {
    if (ScrollbarsDoubleDown(button, scroll_bars_.h, scroll_bars_.v)) return true;
    return PointerDoubleDown(button);
}

bool QVField::DoubleUp(uint16_t button) {
    if (ScrollbarsDoubleUp(button, scroll_bars_.h, scroll_bars_.v)) return true;
    return PointerDoubleUp(button);
}

void QVField::LoseMouseFocus() {
    for (QVControl* bar : {scroll_bars_.h, scroll_bars_.v})
        if (bar != nullptr) bar->LoseMouseFocus();
    EndPointerTracking();
    QVControl::LoseMouseFocus();
}

// Drops the pointers to an object that is going away, so later layout and mouse calls do not reach
// it. Nothing is deleted here.
void QVField::ForgetObject(QVObject* object) {
    if (object == scroll_bars_.h) scroll_bars_.h = nullptr;
    if (object == scroll_bars_.v) scroll_bars_.v = nullptr;
}

// The helper changes the flag and the bar pointers and reports through changed; setting a bar to
// what it already is costs no layout.
void QVField::SetOwnScrollbar(bool horizontal, bool on) {
    bool changed = false;
    (void)SetScrollbarFlag(horizontal ? kHScrollbarProperty : kVScrollbarProperty, on,
                           scrollbar_width_, scroll_bars_.h, scroll_bars_.v, changed);
    if (changed) RelayoutScrolling();
}

// ---- The scrolling rows of the property table ---------------------------------------------

struct QVFieldScrollPropertyAccess {
    // The casts are unchecked, so the rows that use this may only be reached with a target whose
    // object is a field.
    static QVField* Of(void* target) {
        return static_cast<QVField*>(static_cast<QVPropertyTarget*>(target)->object);
    }
    // Both scroll setters end here. An open field scrolls within its limits; a closed one has no
    // laid out text to clamp against and just stores the number.
    static void SetScroll(QVExecContext& context, QVField* field, bool horizontal, int32_t value) {
        int32_t& offset = horizontal ? field->hscroll_ : field->vscroll_;
        if (field->GetOpenCount() == 0) {
            // Kept as given, as the current card's; the field clamps it once it opens and lays
            // out.
            offset = value;
            // Only the vertical offset is recorded for the card.
            if (!horizontal) field->RecordScrollFor(field->ShownCardId());
            return;
        }
        // The limits are those of the text as it is now.
        field->ComputeExtents(false);
        // Starts as success; the setter reports failure by writing 0.
        uint32_t status = 1;
        if (horizontal)
            field->SetHScroll(status, offset, value);
        else
            field->SetVScroll(status, offset, value);
        // An error already in the context, say from a handler of the scroll message, is kept and
        // not replaced by the plain status.
        if (status == 0 && !context.HasError()) context.SetStatus(kQVExecStatusError);
    }
    static void GetHScroll(QVExecContext&, void* target, int32_t& r_value) {
        r_value = Of(target)->hscroll_;
    }
    static void SetHScroll(QVExecContext& context, void* target, int32_t value) {
        SetScroll(context, Of(target), true, value);
    }
    static void GetVScroll(QVExecContext&, void* target, int32_t& r_value) {
        r_value = Of(target)->vscroll_;
    }
    static void SetVScroll(QVExecContext& context, void* target, int32_t value) {
        SetScroll(context, Of(target), false, value);
    }
    static void SetBar(QVField* field, bool horizontal, bool value) {
        field->SetOwnScrollbar(horizontal, value);
    }
    static void GetHScrollbar(QVExecContext&, void* target, bool& r_value) {
        // Answers from the flag, not the pointer, so a field that has not opened yet and has no
        // bar made still reports it.
        r_value = (Of(target)->GetFlags() & kFlagHScrollbar) != 0;
    }
    static void SetHScrollbar(QVExecContext&, void* target, bool value) {
        SetBar(Of(target), true, value);
    }
    static void GetVScrollbar(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kFlagVScrollbar) != 0;
    }
    static void SetVScrollbar(QVExecContext&, void* target, bool value) {
        SetBar(Of(target), false, value);
    }
    using ScrollbarWidth =
        QVScrollbarWidthRow<QVField, &QVField::scrollbar_width_, &QVField::RelayoutScrolling>;
};

namespace {

using A = QVFieldScrollPropertyAccess;
using namespace QVPropertyRows;

// Each row ties a property number to its getter and setter. The type given to the row has to match
// the value type of those functions.
const QVPropertyEntry kFieldScrollEntries[] = {
    Row<kQVPropertyTypeInt32>(kHScrollProperty, A::GetHScroll, A::SetHScroll),
    Row<kQVPropertyTypeInt32>(kVScrollProperty, A::GetVScroll, A::SetVScroll),
    Row<kQVPropertyTypeBool>(kHScrollbarProperty, A::GetHScrollbar, A::SetHScrollbar),
    Row<kQVPropertyTypeBool>(kVScrollbarProperty, A::GetVScrollbar, A::SetVScrollbar),
    Row<kQVPropertyTypeUInt16>(kScrollbarWidthProperty, A::ScrollbarWidth::Get,
                               A::ScrollbarWidth::Set),
};

}  // namespace

extern "C" {

// The field's scrolling rows, parent the control table.
const QVPropertyTable kQVFieldScrollPropertyTable = {
    &kQVControlPropertyTable, uint32_t(std::size(kFieldScrollEntries)), kFieldScrollEntries};

}  // extern "C"
