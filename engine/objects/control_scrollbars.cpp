// The own scroll bars of fields and groups: making and removing them as hScrollbar and
// vScrollbar change, passing the mouse to them while they are pressed or under it, and the
// shared hScroll, vScroll and scrollbarWidth setters. The field and group keep the bars and lay
// them out; the bars are real scrollbars that never stand on the message path.
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/native_theme.h"
#include "engine/objects/redraw.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/templates.h"
#include "engine/script/static_names.h"

// Routes a control's mouse events to its horizontal and vertical bar and builds or drops those
// bars. A press inside a shown bar sets that bar's tracking bit in state_, and until the release
// clears it, moves go to that bar wherever the point is. ApplyScrollbars runs after the bar has
// had its press, tracked move or release. The bar pointers and widths belong to the caller and
// come in as parameters, by reference where a method replaces them.
uint16_t gQVScrollbarWidth = 20;

namespace {

constexpr uint32_t kHScrollbarProperty = 566;
constexpr uint32_t kFlagHScrollbar = 0x400000;
constexpr uint32_t kFlagVScrollbar = 0x800000;
constexpr uint32_t kStateTrackingH = 0x4000;
constexpr uint32_t kStateTrackingV = 0x8000;

// The right and bottom edges are outside: a bar at x 10 with width 20 covers 10 to 29. A bar that
// was never made contains nothing.
bool Contains(const QVControl* bar, int16_t x, int16_t y) {
    if (bar == nullptr) return false;
    const QVRectangle& r = bar->GetRect();
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

}  // namespace

QVOwnScrollbars::~QVOwnScrollbars() {
    delete h;
    delete v;
}

bool QVControl::GetScrollbarValues(QVScrollbarValues&) const {
    return false;
}

void QVControl::SetScrollbarValues(const QVScrollbarValues&, bool) {}

// Clones the scrollbar template and gives the copy the owner's three-D and disabled flags. The
// result is null without a template or when the clone fails, so callers must test it.
QVControl* QVControl::MakeOwnScrollbar() {
    auto scrollbar_template = static_cast<QVControl*>(QVTemplateGet(kQVTemplateScrollbar));
    if (scrollbar_template == nullptr) return nullptr;
    QVControl* bar = scrollbar_template->Clone(this);
    if (bar == nullptr) return nullptr;
    bar->SetOwner(this);
    bar->SetFlags(false, kQVObjectFlagTraversalOn);
    bar->SetFlags((flags_ & kQVObjectFlagThreeD) != 0, kQVObjectFlagThreeD);
    bar->SetFlags((flags_ & kQVObjectFlagDisabled) != 0, kQVObjectFlagDisabled);
    bar->SetReceivesMessages(false);
    return bar;
}

// True means that the move was a bar's. Tracking is tested before the rectangles, so a drag goes
// on when the point leaves the bar.
bool QVControl::ScrollbarsMouseMove(int16_t x, int16_t y, QVControl* h, QVControl* v) {
    if ((state_ & (kStateTrackingH | kStateTrackingV)) != 0) {
        QVControl* tracked = (state_ & kStateTrackingH) != 0 && h != nullptr ? h : v;
        if (tracked != nullptr) tracked->MouseMove(x, y);
        ApplyScrollbars();
        // The content follows the thumb at once, not at the next redraw.
        if (QVStackBase* stack = QVAsStack(QVRedrawStackOf(this))) stack->PushUpdates();
        mouse_x_ = x;
        mouse_y_ = y;
        SendMessageWithTwoNumbers(gQVNameMouseMove, x, y);
        return true;
    }
    // A bar counts only while its flag is set, and not at all while the control is selected.
    bool over = (state_ & kQVObjectStateSelected) == 0 &&
                (((flags_ & kFlagHScrollbar) != 0 && Contains(h, x, y)) ||
                 ((flags_ & kFlagVScrollbar) != 0 && Contains(v, x, y)));
    // A field's bars work in the browse tool only; a group's in every tool.
    if (over && GetType() != kQVObjectKindGroup && GetEffectiveTool() != kQVToolBrowse)
        over = false;
    if (!over) {
        // The point is over neither usable bar, so both drop their hover before the caller handles
        // the move itself.
        if (h != nullptr) h->LoseMouseFocus();
        if (v != nullptr) v->LoseMouseFocus();
        return false;
    }
    if (QVThemeTracksHover()) {
        // The bar under the point shows its hovered part; the other one none.
        QVControl* under = (flags_ & kFlagHScrollbar) != 0 && Contains(h, x, y) ? h : v;
        // One of the bars holds the point here, so when the test for h fails it is v, and under
        // cannot be null.
        QVControl* other = under == h ? v : h;
        if (other != nullptr) other->LoseMouseFocus();
        under->MouseMove(x, y);
    }
    // ScrollbarsPress tests these stored coordinates, because a press brings a button but no
    // position.
    mouse_x_ = x;
    mouse_y_ = y;
    QVNameRef message = QVDispatcherDropTargetActive() ? gQVNameDragMove : gQVNameMouseMove;
    QVObject* target = this;
    // A group's move is reported to the current card, or to the group itself when there is none.
    if (GetType() == kQVObjectKindGroup) {
        QVObject* card = AsCurrentCard(QVRedrawStackOf(this));
        if (card != nullptr) target = card;
    }
    target->SendMessageWithTwoNumbers(message, x, y);
    return true;
}

bool QVControl::ScrollbarsPress(uint16_t button, QVControl* h, QVControl* v, bool twice) {
    struct Bar {
        QVControl* bar;
        uint32_t flag;
        uint32_t tracking;
    } bars[] = {{h, kFlagHScrollbar, kStateTrackingH}, {v, kFlagVScrollbar, kStateTrackingV}};
    // The same rule as for the moves: the editing tools' press on a field is the field's.
    if (GetType() != kQVObjectKindGroup && GetEffectiveTool() != kQVToolBrowse) return false;
    // The horizontal bar is tried first, so it wins a point that lies in both.
    for (const Bar& b : bars) {
        if ((flags_ & b.flag) == 0 || !Contains(b.bar, mouse_x_, mouse_y_)) continue;
        state_ |= b.tracking;
        if (twice) {
            b.bar->DoubleDown(button);
        } else {
            // MouseDown carries no position, so the bar is told the point first.
            b.bar->MouseMove(mouse_x_, mouse_y_);
            b.bar->MouseDown(button);
        }
        ApplyScrollbars();
        return true;
    }
    return false;
}

// Ends the drag that ScrollbarsPress began, wherever the point is now. False means that no bar was
// tracked and the release is the caller's.
bool QVControl::ScrollbarsRelease(uint16_t button, QVControl* h, QVControl* v, bool twice) {
    QVControl* bar;
    if ((state_ & kStateTrackingH) != 0) {
        // Cleared before the bar gets the release, so a move arriving meanwhile no longer counts
        // as a drag.
        state_ &= ~kStateTrackingH;
        bar = h;
    } else if ((state_ & kStateTrackingV) != 0) {
        state_ &= ~kStateTrackingV;
        bar = v;
    } else {
        return false;
    }
    if (bar != nullptr) {
        if (twice)
            bar->DoubleUp(button);
        else
            bar->MouseUp(button, false);
    }
    ApplyScrollbars();
    return true;
}

bool QVControl::ScrollbarsMouseDown(uint16_t button, QVControl* h, QVControl* v) {
    return ScrollbarsPress(button, h, v, false);
}

bool QVControl::ScrollbarsDoubleDown(uint16_t button, QVControl* h, QVControl* v) {
    return ScrollbarsPress(button, h, v, true);
}

bool QVControl::ScrollbarsMouseUp(uint16_t button, QVControl* h, QVControl* v) {
    return ScrollbarsRelease(button, h, v, false);
}

bool QVControl::ScrollbarsDoubleUp(uint16_t button, QVControl* h, QVControl* v) {
    return ScrollbarsRelease(button, h, v, true);
}

// Reuses a bar that exists. A closed control just gets the bar object; scrolling, opening and
// layout wait for an open one.
void QVControl::SetUpOwnScrollbar(bool horizontal, QVControl*& x_bar, uint16_t& x_width) {
    if (x_bar == nullptr) x_bar = MakeOwnScrollbar();
    if (x_bar != nullptr && GetOpenCount() > 0) {
        // Puts the content at an offset the new bar can show.
        if (horizontal)
            ScrollHorizontally(0, true);
        else
            ScrollVertically(0, true);
        x_bar->Open();
        QVRectangle r = x_bar->GetRect();
        if (horizontal) {
            x_width = r.height;
            // Makes the bar one unit wider than tall, 21 by 20 for a height of 20, before
            // LayoutScrollbars runs.
            r.width = uint16_t(r.height + 1);
            x_bar->SetRect(r);
        } else {
            x_width = r.width;
        }
        LayoutScrollbars();
    }
    layer_changed_ = true;
}

void QVControl::RemoveOwnScrollbar(QVControl*& x_bar) {
    delete x_bar;
    // Nulled before the layout, which must not meet the deleted bar through the owner's pointer.
    x_bar = nullptr;
    if (GetOpenCount() > 0) LayoutScrollbars();
    layer_changed_ = true;
}

// Follows the flag as it already stands in flags_, whereas SetScrollbarFlag changes the flag
// itself.
void QVControl::UpdateHScrollbar(uint32_t&, QVControl*& x_bar, uint16_t& x_width) {
    if ((flags_ & kFlagHScrollbar) != 0)
        SetUpOwnScrollbar(true, x_bar, x_width);
    else
        RemoveOwnScrollbar(x_bar);
}

void QVControl::UpdateVScrollbar(uint32_t&, QVControl*& x_bar, uint16_t& x_width) {
    if ((flags_ & kFlagVScrollbar) != 0)
        SetUpOwnScrollbar(false, x_bar, x_width);
    else
        RemoveOwnScrollbar(x_bar);
}

// Any property other than the horizontal one is taken as the vertical. Setting the present value
// reports no change and leaves the bar alone.
bool QVControl::SetScrollbarFlag(uint32_t property, bool on, uint16_t& x_width, QVControl*& x_h,
                                 QVControl*& x_v, bool& r_changed) {
    bool horizontal = property == kHScrollbarProperty;
    uint32_t flag = horizontal ? kFlagHScrollbar : kFlagVScrollbar;
    r_changed = ((flags_ & flag) != 0) != on;
    if (!r_changed) return true;
    SetFlags(on, flag);
    QVControl*& bar = horizontal ? x_h : x_v;
    if (on) {
        SetUpOwnScrollbar(horizontal, bar, x_width);
    } else {
        // A bar removed in the middle of a drag must not leave its bit set, or later moves would
        // still be taken as tracked.
        state_ &= ~(horizontal ? kStateTrackingH : kStateTrackingV);
        RemoveOwnScrollbar(bar);
    }
    return true;
}

// Scrolling takes a distance, not a position: from 30 to a wanted 100 it is 70, and to a wanted 10
// it is -20. A closed control is left as it is.
void QVControl::SetHScroll(uint32_t& x_status, int32_t current, int32_t wanted) {
    if (GetOpenCount() == 0) return;
    if (!ScrollHorizontally(wanted - current, true)) x_status = 0;
    UpdateScrollbarRanges();
}

void QVControl::SetVScroll(uint32_t& x_status, int32_t current, int32_t wanted) {
    if (GetOpenCount() == 0) return;
    if (!ScrollVertically(wanted - current, true)) x_status = 0;
    UpdateScrollbarRanges();
}

void QVControl::SetScrollbarWidth(uint32_t&, uint16_t& x_slot, uint16_t width) {
    x_slot = width;
    LayoutScrollbars();
}

void QVControl::RedrawIfOpen() {
    if (GetOpenCount() > 0) RedrawAll();
}
