// Groups that scroll their children behind their own scroll bars: the offsets, the bars' place
// and ranges, the mouse on the bars, the drawing of the children inside the visible area, and
// the scrolling rows of the group's property table.
#include <algorithm>
#include <iterator>
#include <utility>

#include "engine/controls/group.h"
#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/objects/property_access.h"
#include "engine/objects/property_types.h"
#include "engine/script/exec_context.h"
#include "engine/script/static_names.h"

namespace {

constexpr uint32_t kBackIndex = 1;
constexpr uint16_t kDefaultLineStep = 8;

bool IsGroup(const QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindGroup;
}

template <typename Operation>
void EachChild(QVControl* head, Operation operation) {
    if (head == nullptr) return;
    QVControl* child = head;
    do {
        QVControl* next = static_cast<QVControl*>(child->next);
        operation(child);
        child = next;
    } while (child != head);
}

bool Contains(const QVControl* bar, const QVRectangle& point) {
    if (bar == nullptr) return false;
    const QVRectangle& r = bar->GetRect();
    return point.x >= r.x && point.x < r.x + r.width && point.y >= r.y && point.y < r.y + r.height;
}

QVRectangle Shrunk(QVRectangle r, int32_t dw, int32_t dh) {
    r.width = uint16_t(std::max<int32_t>(0, int32_t(r.width) - dw));
    r.height = uint16_t(std::max<int32_t>(0, int32_t(r.height) - dh));
    return r;
}

// The control moves with whatever it holds: a nested group's children go along.
void MoveControl(QVControl* control, int32_t dx, int32_t dy) {
    control->SetRect(QVRectOffset(control->GetRect(), dx, dy));
    if (IsGroup(control))
        EachChild(static_cast<QVGroup*>(control)->GetControls(),
                  [&](QVControl* child) { MoveControl(child, dx, dy); });
}

}  // namespace

// ---- Geometry -----------------------------------------------------------------------------

QVRectangle QVGroup::GetViewRect() const {
    QVRectangle r = Shrunk(rect_, (flags_ & kQVGroupFlagVScrollbar) != 0 ? scrollbar_width_ : 0,
                           (flags_ & kQVGroupFlagHScrollbar) != 0 ? scrollbar_width_ : 0);
    if ((flags_ & kQVObjectFlagShowBorder) != 0) r = QVRectInset(r, border_width_);
    return r;
}

QVRectangle QVGroup::GetBoundingRect() const {
    if ((flags_ & kQVGroupFlagRectLocked) != 0) return bounding_rect_;
    QVRectangle box = {int16_t(rect_.x + left_margin_), int16_t(rect_.y + top_margin_), 0, 0};
    EachChild(controls_, [&](QVControl* child) {
        if (!child->IsVisible(false)) return;
        box = box.width == 0 ? child->GetRect() : QVRectUnion(box, child->GetRect());
    });
    box = QVRectSet(box.x - left_margin_, box.y - top_margin_,
                    box.width + left_margin_ + right_margin_,
                    box.height + top_margin_ + bottom_margin_);
    if ((flags_ & kQVObjectFlagShowBorder) != 0) box = QVRectInset(box, -int32_t(border_width_));
    return box;
}

void QVGroup::SetRect(const QVRectangle& rectangle) {
    // STAND-IN(groups): the children stay where they are as the group moves; only the bars
    // follow it.
    QVControl::SetRect(rectangle);
    if (bars_.h != nullptr || bars_.v != nullptr) LayoutScrollbars();
}

void QVGroup::SetShowBorder(QVExecContext& context, bool value) {
    QVControl::SetShowBorder(context, value);
    if (bars_.h != nullptr || bars_.v != nullptr) LayoutScrollbars();
}

void QVGroup::SetBorderWidth(QVExecContext& context, uint16_t value) {
    QVControl::SetBorderWidth(context, value);
    if (bars_.h != nullptr || bars_.v != nullptr) LayoutScrollbars();
}

void QVGroup::SetDisabled(QVExecContext& context, bool value) {
    QVControl::SetDisabled(context, value);
    for (QVControl* bar : {bars_.h, bars_.v}) {
        if (bar == nullptr) continue;
        for (uint32_t flag : {kQVObjectFlagThreeD, kQVObjectFlagOpaque, kQVObjectFlagDisabled})
            bar->SetFlags((flags_ & flag) != 0, flag);
    }
}

void QVGroup::ClampContentOrigin() {
    if ((bars_.h == nullptr && bars_.v == nullptr) || (flags_ & kQVGroupFlagRectLocked) != 0)
        return;
    QVRectangle bounds = GetBoundingRect();
    int32_t dx = std::max<int32_t>(0, bounds.x - rect_.x);
    int32_t dy = std::max<int32_t>(0, bounds.y - rect_.y);
    if (dx == 0 && dy == 0) return;
    EachChild(controls_, [&](QVControl* child) { MoveControl(child, -dx, -dy); });
    // The thumbs measure the content where it now lies.
    UpdateScrollbarRanges();
}

// ---- Scrolling ----------------------------------------------------------------------------

bool QVGroup::Scroll(bool horizontal, int32_t amount, bool redraw) {
    int32_t& offset = horizontal ? hscroll_ : vscroll_;
    int32_t value = offset + amount;
    uint32_t bar_flag = horizontal ? kQVGroupFlagHScrollbar : kQVGroupFlagVScrollbar;
    uint32_t unbounded = horizontal ? kQVGroupFlagUnboundedHScroll : kQVGroupFlagUnboundedVScroll;
    if ((flags_ & bar_flag) != 0 || (flags_ & unbounded) == 0) {
        QVRectangle view = GetViewRect();
        QVRectangle bounds = GetBoundingRect();
        int32_t visible = horizontal ? view.width : view.height;
        int32_t extent = horizontal ? bounds.width : bounds.height;
        if (value < 0 || extent < visible)
            value = 0;
        else if (value > extent - visible)
            value = extent - visible;
    }
    if (value == offset) return true;
    int32_t delta = value - offset;
    offset = value;
    EachChild(controls_, [&](QVControl* child) {
        MoveControl(child, horizontal ? -delta : 0, horizontal ? 0 : -delta);
    });
    if ((flags_ & kQVGroupFlagRectLocked) != 0)
        bounding_rect_ =
            QVRectOffset(bounding_rect_, horizontal ? -delta : 0, horizontal ? 0 : -delta);
    if (open_count_ == 0) return true;
    if (redraw) RedrawAll();
    return SendMessageWithNumber(gQVNameScrollbarDrag, value) != kQVExecStatusError;
}

bool QVGroup::ScrollHorizontally(int32_t amount, bool redraw) {
    return Scroll(true, amount, redraw);
}

bool QVGroup::ScrollVertically(int32_t amount, bool redraw) {
    return Scroll(false, amount, redraw);
}

void QVGroup::ApplyScrollbars() {
    QVScrollbarValues values;
    if (bars_.h != nullptr && bars_.h->GetScrollbarValues(values))
        Scroll(true, int32_t(values.thumb_position) - hscroll_, true);
    if (bars_.v != nullptr && bars_.v->GetScrollbarValues(values))
        Scroll(false, int32_t(values.thumb_position) - vscroll_, true);
}

void QVGroup::LayoutScrollbars() {
    QVRectangle area = rect_;
    if ((flags_ & kQVObjectFlagShowBorder) != 0) area = QVRectInset(area, border_width_);
    int32_t width = scrollbar_width_;
    bool both = bars_.h != nullptr && bars_.v != nullptr;
    if (bars_.h != nullptr) {
        int32_t length = both ? area.width - width + 1 : area.width;
        bars_.h->SetRect(
            QVRectSet(area.x, area.y + area.height - width, std::max(0, length), width));
    }
    if (bars_.v != nullptr) {
        int32_t length = both ? area.height - width + 1 : area.height;
        bars_.v->SetRect(
            QVRectSet(area.x + area.width - width, area.y, width, std::max(0, length)));
    }
    UpdateScrollbarRanges();
}

void QVGroup::UpdateScrollbarRanges() {
    // Without bars the offsets are the ones scrolling left, whatever the children's box says.
    if (bars_.h == nullptr && bars_.v == nullptr) return;
    QVRectangle bounds = GetBoundingRect();
    QVRectangle area = Shrunk(rect_, bars_.v != nullptr ? scrollbar_width_ : 0,
                              bars_.h != nullptr ? scrollbar_width_ : 0);
    uint16_t text_height = GetEffectiveTextHeight();
    double line = text_height != 0 ? text_height : kDefaultLineStep;
    hscroll_ = std::max<int32_t>(0, area.x - bounds.x);
    vscroll_ = std::max<int32_t>(0, area.y - bounds.y);
    struct Axis {
        QVControl* bar;
        int32_t scroll;
        int32_t visible;
        int32_t content_end;
    } axes[] = {
        {bars_.h, hscroll_, area.width, bounds.x + bounds.width - area.x},
        {bars_.v, vscroll_, area.height, bounds.y + bounds.height - area.y},
    };
    for (const Axis& axis : axes) {
        if (axis.bar == nullptr) continue;
        QVScrollbarValues values = {double(axis.scroll),
                                    double(axis.visible),
                                    line,
                                    double(axis.visible),
                                    0,
                                    double(axis.scroll + std::max(axis.visible, axis.content_end))};
        axis.bar->SetScrollbarValues(values, false);
    }
}

// ---- The mouse ----------------------------------------------------------------------------

bool QVGroup::MouseMove(int16_t x, int16_t y) {
    if (ScrollbarsMouseMove(x, y, bars_.h, bars_.v)) return true;
    return QVControl::MouseMove(x, y);
}

bool QVGroup::MouseDown(uint16_t button) {
    if (ScrollbarsMouseDown(button, bars_.h, bars_.v)) return true;
    return QVControl::MouseDown(button);
}

bool QVGroup::MouseUp(uint16_t button, bool release) {
    if (ScrollbarsMouseUp(button, bars_.h, bars_.v)) return true;
    return QVControl::MouseUp(button, release);
}

bool QVGroup::DoubleDown(uint16_t button) {
    if (ScrollbarsDoubleDown(button, bars_.h, bars_.v)) return true;
    return QVControl::DoubleDown(button);
}

bool QVGroup::DoubleUp(uint16_t button) {
    if (ScrollbarsDoubleUp(button, bars_.h, bars_.v)) return true;
    return QVControl::DoubleUp(button);
}

void QVGroup::LoseMouseFocus() {
    for (QVControl* bar : {bars_.h, bars_.v})
        if (bar != nullptr) bar->LoseMouseFocus();
    QVControl::LoseMouseFocus();
}

bool QVGroup::HitTest(const QVRectangle& rectangle) {
    if (IsShownForHitTest() &&
        (((flags_ & kQVGroupFlagHScrollbar) != 0 && Contains(bars_.h, rectangle)) ||
         ((flags_ & kQVGroupFlagVScrollbar) != 0 && Contains(bars_.v, rectangle))))
        return true;
    return QVControl::HitTest(rectangle);
}

void QVGroup::OpenScrollbar(QVControl*& bar, bool horizontal) {
    // A group read from a record keeps the flags only: it makes its bars as it opens.
    if (bar == nullptr &&
        (flags_ & (horizontal ? kQVGroupFlagHScrollbar : kQVGroupFlagVScrollbar)) != 0)
        bar = MakeOwnScrollbar();
    if (bar == nullptr) return;
    bar->Open();
    scrollbar_width_ = horizontal ? bar->GetRect().height : bar->GetRect().width;
}

// ---- Drawing ------------------------------------------------------------------------------

void QVGroup::Draw(QVContext& context, const QVRectangle& dirty, bool, bool) {
    if ((flags_ & kQVObjectFlagOpaque) != 0) {
        SetForeground(context, kBackIndex, false, false, false);
        context.FillRect(QVRectIntersect(dirty, rect_));
    }
    // The children show through the visible area only, where they are scrolled to.
    QVRectangle clip = QVRectIntersect(dirty, GetViewRect());
    if (clip.width != 0 && clip.height != 0) {
        context.Save();
        context.ClipToRect(clip);
        EachChild(controls_, [&](QVControl* child) { child->DrawClipped(context, clip); });
        context.Restore();
    }
    QVRectangle own = QVRectIntersect(dirty, rect_);
    for (QVControl* bar : {bars_.h, bars_.v})
        if (bar != nullptr) bar->DrawClipped(context, own);
    if ((flags_ & kQVObjectFlagShowBorder) == 0 || border_width_ == 0) return;
    if ((flags_ & kQVObjectFlagThreeD) != 0)
        Draw3DBorder(context, rect_, 0, border_width_);
    else
        DrawBorder(context, rect_, border_width_);
}

// ---- The scrolling rows of the property table ---------------------------------------------

constexpr uint32_t kGroupHScrollbarProperty = 566;
constexpr uint32_t kGroupVScrollbarProperty = 567;

struct QVGroupPropertyAccess {
    static QVGroup* Of(void* target) {
        return static_cast<QVGroup*>(static_cast<QVPropertyTarget*>(target)->object);
    }
    static void Fail(QVExecContext& context) {
        if (!context.HasError()) context.SetStatus(kQVExecStatusError);
    }
    static void SetScroll(QVExecContext& context, QVGroup* group, bool horizontal, int32_t value) {
        uint32_t status = 1;
        int32_t current = horizontal ? group->hscroll_ : group->vscroll_;
        if (group->GetOpenCount() == 0) {
            // Closed, the children move all the same, so that they stay where the offset says.
            group->Scroll(horizontal, value - current, false);
        } else if (horizontal) {
            group->SetHScroll(status, current, value);
        } else {
            group->SetVScroll(status, current, value);
        }
        group->ClampContentOrigin();
        if (status == 0) Fail(context);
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
    static void SetUnbounded(QVGroup* group, bool horizontal, bool value) {
        uint32_t flag = horizontal ? kQVGroupFlagUnboundedHScroll : kQVGroupFlagUnboundedVScroll;
        if (((group->GetFlags() & flag) != 0) == value) return;
        group->SetFlags(value, flag);
        // Back within the content once bounded again.
        if (!value && group->GetOpenCount() != 0) group->Scroll(horizontal, 0, false);
        group->RedrawIfOpen();
    }
    static void GetUnboundedH(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kQVGroupFlagUnboundedHScroll) != 0;
    }
    static void SetUnboundedH(QVExecContext&, void* target, bool value) {
        SetUnbounded(Of(target), true, value);
    }
    static void GetUnboundedV(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kQVGroupFlagUnboundedVScroll) != 0;
    }
    static void SetUnboundedV(QVExecContext&, void* target, bool value) {
        SetUnbounded(Of(target), false, value);
    }
    static void SetBar(QVGroup* group, bool horizontal, bool value) {
        bool changed = false;
        group->SetScrollbarFlag(horizontal ? kGroupHScrollbarProperty : kGroupVScrollbarProperty,
                                value, group->scrollbar_width_, group->bars_.h, group->bars_.v,
                                changed);
        if (!changed) return;
        group->ClampContentOrigin();
        group->RedrawIfOpen();
    }
    static void GetHScrollbar(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kQVGroupFlagHScrollbar) != 0;
    }
    static void SetHScrollbar(QVExecContext&, void* target, bool value) {
        SetBar(Of(target), true, value);
    }
    static void GetVScrollbar(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kQVGroupFlagVScrollbar) != 0;
    }
    static void SetVScrollbar(QVExecContext&, void* target, bool value) {
        SetBar(Of(target), false, value);
    }
    static void GetScrollbarWidth(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->scrollbar_width_;
    }
    static void SetScrollbarWidth(QVExecContext&, void* target, uint16_t value) {
        QVGroup* group = Of(target);
        if (value == group->scrollbar_width_) return;
        uint32_t status = 1;
        group->QVControl::SetScrollbarWidth(status, group->scrollbar_width_, value);
        group->RedrawIfOpen();
    }
};

namespace {

using A = QVGroupPropertyAccess;
using namespace QVPropertyRows;

constexpr uint32_t kHScrollProperty = 564;
constexpr uint32_t kVScrollProperty = 565;
constexpr uint32_t kScrollbarWidthProperty = 570;
constexpr uint32_t kUnboundedHScrollProperty = 401;
constexpr uint32_t kUnboundedVScrollProperty = 400;

const QVPropertyEntry kGroupEntries[] = {
    Row<kQVPropertyTypeInt32>(kHScrollProperty, A::GetHScroll, A::SetHScroll),
    Row<kQVPropertyTypeInt32>(kVScrollProperty, A::GetVScroll, A::SetVScroll),
    Row<kQVPropertyTypeBool>(kUnboundedHScrollProperty, A::GetUnboundedH, A::SetUnboundedH),
    Row<kQVPropertyTypeBool>(kUnboundedVScrollProperty, A::GetUnboundedV, A::SetUnboundedV),
    Row<kQVPropertyTypeBool>(kGroupHScrollbarProperty, A::GetHScrollbar, A::SetHScrollbar),
    Row<kQVPropertyTypeBool>(kGroupVScrollbarProperty, A::GetVScrollbar, A::SetVScrollbar),
    Row<kQVPropertyTypeUInt16>(kScrollbarWidthProperty, A::GetScrollbarWidth, A::SetScrollbarWidth),
};

}  // namespace

extern "C" {

const QVPropertyTable kQVGroupPropertyTable = {&kQVControlPropertyTable,
                                               uint32_t(std::size(kGroupEntries)), kGroupEntries};

}  // extern "C"

const QVPropertyTable* QVGroup::GetPropertyTable() const {
    return &kQVGroupPropertyTable;
}
