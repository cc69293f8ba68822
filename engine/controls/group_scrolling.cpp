// Groups that scroll their children behind their own scroll bars: the offsets, the bars' place
// and ranges, the mouse on the bars, the drawing of the children inside the visible area, and
// the group's property table.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "engine/controls/button.h"
#include "engine/controls/group.h"
#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/objects/font.h"
#include "engine/objects/globals.h"
#include "engine/objects/property_access.h"
#include "engine/objects/property_types.h"
#include "engine/platform/theme.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/list.h"
#include "foundation/name.h"

namespace {

// Errors of the sharing rows: a background inside a group or while one is edited, and a
// shared group that more than one card holds.
constexpr uint32_t kGroupErrorShare = 721;
constexpr uint32_t kGroupErrorUnshare = 722;
// The colour indexes the group draws with.
constexpr uint32_t kForeIndex = 0;
constexpr uint32_t kBackIndex = 1;
constexpr uint32_t kBorderIndex = 3;
constexpr uint32_t kTopIndex = 4;
constexpr uint32_t kBottomIndex = 5;
constexpr uint16_t kDefaultLineStep = 8;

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

bool SameRect(const QVRectangle& a, const QVRectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

QVRectangle Shrunk(QVRectangle r, int32_t dw, int32_t dh) {
    r.width = uint16_t(std::max<int32_t>(0, int32_t(r.width) - dw));
    r.height = uint16_t(std::max<int32_t>(0, int32_t(r.height) - dh));
    return r;
}

// A nested group's children go along through its own SetRect.
void MoveControl(QVControl* control, int32_t dx, int32_t dy) {
    control->SetRect(QVRectOffset(control->GetRect(), dx, dy));
}

// A child moved with its group is marked changed as by a move.
constexpr uint32_t kLocationProperty = 259;
// The group's state while its "resizeControl" runs.
constexpr uint32_t kStateResizeMessage = 0x10000;

}  // namespace

// ---- Geometry -----------------------------------------------------------------------------

QVRectangle QVGroup::GetViewRect() const {
    QVRectangle r = rect_;
    if ((flags_ & kQVGroupFlagShowName) != 0) {
        // The label's ascent stands above the content.
        int32_t ascent = int32_t(QVFontGetAscent(font_));
        r = QVRectSet(r.x, r.y + ascent, r.width, std::max<int32_t>(0, r.height - ascent));
    }
    r = Shrunk(r, (flags_ & kQVGroupFlagVScrollbar) != 0 ? scrollbar_width_ : 0,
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
    QVRectangle old = rect_;
    bool resized = old.width != rectangle.width || old.height != rectangle.height;
    bool bars = bars_.h != nullptr || bars_.v != nullptr;
    bool corner_kept = int32_t(old.x) + old.width == int32_t(rectangle.x) + rectangle.width &&
                       int32_t(old.y) + old.height == int32_t(rectangle.y) + rectangle.height;
    if (controls_ == nullptr) {
        QVControl::SetRect(rectangle);
        if (bars) LayoutScrollbars();
    } else if ((state_ & kQVControlStateResizing) != 0 || corner_kept) {
        // A handle or an edge moved: the children stay where they are and the scroll takes up
        // the difference.
        if (bars) {
            hscroll_ += old.x - rectangle.x;
            vscroll_ += old.y - rectangle.y;
        }
        QVControl::SetRect(rectangle);
        if (bars) LayoutScrollbars();
        ClampContentOrigin();
    } else {
        // The content moves with the group, unscrolled while it moves and with no redraws of
        // its own.
        uint32_t opened = open_count_;
        open_count_ = 0;
        int32_t h = hscroll_, v = vscroll_;
        Scroll(true, -h, false);
        Scroll(false, -v, false);
        QVControl::SetRect(rectangle);
        int32_t dx = rectangle.x - old.x, dy = rectangle.y - old.y;
        EachChild(controls_, [&](QVControl* child) {
            MoveControl(child, dx, dy);
            child->SignalChanged(kLocationProperty);
        });
        if ((flags_ & kQVGroupFlagRectLocked) != 0)
            bounding_rect_ = QVRectOffset(bounding_rect_, dx, dy);
        if (bars) LayoutScrollbars();
        Scroll(true, h, false);
        Scroll(false, v, false);
        UpdateScrollbarRanges();
        open_count_ = opened;
    }
    if (!resized || (state_ & kStateResizeMessage) != 0 || !HasMessageHandler(gQVNameResizeControl))
        return;
    QVHeldObjectHandle self(GetHandle());
    state_ |= kStateResizeMessage;
    SendMessage(gQVNameResizeControl, nullptr);
    if (self.IsLive()) state_ &= ~kStateResizeMessage;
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

void QVGroup::MarginsChanged() {
    constexpr int16_t kDefault = 4;
    SetFlags(left_margin_ != kDefault || right_margin_ != kDefault || top_margin_ != kDefault ||
                 bottom_margin_ != kDefault,
             kQVGroupFlagMargins);
    QVRectangle before = rect_;
    ComputeMinRect(false);
    UpdateScrollbarRanges();
    if (!SameRect(before, rect_)) RedrawIfOpen();
}

void QVGroup::SetLeftMargin(QVExecContext& context, int16_t value) {
    QVControl::SetLeftMargin(context, value);
    MarginsChanged();
}

void QVGroup::SetRightMargin(QVExecContext& context, int16_t value) {
    QVControl::SetRightMargin(context, value);
    MarginsChanged();
}

void QVGroup::SetTopMargin(QVExecContext& context, int16_t value) {
    QVControl::SetTopMargin(context, value);
    MarginsChanged();
}

void QVGroup::SetBottomMargin(QVExecContext& context, int16_t value) {
    QVControl::SetBottomMargin(context, value);
    MarginsChanged();
}

void QVGroup::SetMargins(QVExecContext& context, const QVMarginsValue& value) {
    QVControl::SetMargins(context, value);
    MarginsChanged();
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

// ---- The bars ---------------------------------------------------------------------------

void QVGroup::OpenScrollbar(QVControl*& bar, bool horizontal) {
    // A group whose record held no bar for a flag makes that bar as it opens.
    if (bar == nullptr &&
        (flags_ & (horizontal ? kQVGroupFlagHScrollbar : kQVGroupFlagVScrollbar)) != 0)
        bar = MakeOwnScrollbar();
    if (bar == nullptr) return;
    bar->Open();
    scrollbar_width_ = horizontal ? bar->GetRect().height : bar->GetRect().width;
}

// ---- Drawing ------------------------------------------------------------------------------

void QVGroup::Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) {
    QVRectangle area = dirty;
    if (!isolated) {
        if (!sprite) {
            // The blend level is how transparent the group is: none is opaque.
            context.SetOpacity(
                uint8_t(uint32_t(100 - std::min<uint32_t>(GetBlendLevel(), 100)) * 255 / 100));
            context.SetFunction(GetInk());
        }
        // The children are drawn into one layer that is then blended with the group's ink.
        if (effects_ == nullptr) {
            context.Begin(!sprite && GetInk() != kQVInkSrcCopy);
        } else {
            if (!context.BeginWithEffects(*effects_, rect_)) return;
            if (context.GetGraphicsContext() != nullptr)
                area = QVRectIntersect(area, context.GetClip());
        }
    }
    QVRectangle back = QVRectIntersect(area, rect_);
    // The stack's menu bar looks like the platform's while a theme draws one.
    bool menubar = QVThemeIsActive() && IsStackMenubar() &&
                   QVThemeDrawMenubarBackground(context.GetGraphicsContext(), back, rect_,
                                                gQVMenubar != nullptr && gQVMenubar->Get() == this);
    if (!menubar && (flags_ & kQVObjectFlagOpaque) != 0) {
        // The styles' group box holds the background unless the group has a back of its own.
        uint32_t slot;
        bool own_back = FindColor(kBackIndex, slot) || FindPattern(kBackIndex, slot);
        if ((own_back || !DrawThemedBorder(context, back, false)) &&
            !QVThemeDrawWindowBackground(context.GetGraphicsContext(), back, rect_)) {
            SetForeground(context, kBackIndex, false, false, false);
            context.FillRect(back);
        }
    }
    // The children show through the content area only, where they are scrolled to; a sprite
    // has been clipped to it already.
    QVRectangle clip = sprite ? area : QVRectIntersect(area, GetViewRect());
    if (clip.width != 0 && clip.height != 0) {
        context.Save();
        context.ClipToRect(clip);
        EachChild(controls_, [&](QVControl* child) { child->DrawClipped(context, clip); });
        context.Restore();
    }
    QVRectangle own = QVRectIntersect(area, rect_);
    for (QVControl* bar : {bars_.h, bars_.v})
        if (bar != nullptr) bar->DrawClipped(context, own);
    context.SetOpacity(255);
    context.SetFunction(kQVInkSrcCopy);
    if (!DrawThemedBorder(context, QVRectIntersect(area, rect_), true)) DrawBorderAndLabel(context);
    if (!isolated) context.End();
}

bool QVGroup::IsStackMenubar() {
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(GetStackHandle());
    if (stack.Get() == nullptr || stack.Get()->GetType() != kQVObjectKindStack) return false;
    QVNameRef menubar = static_cast<QVStack*>(stack.Get())->GetMenubar();
    return menubar != nullptr && GetName() != nullptr &&
           QVNameIsEqualToCaseless(GetName(), menubar);
}

bool QVGroup::CopyShownText(QVAutoStringRef& r_text) {
    if ((flags_ & kQVGroupFlagShowName) == 0) return true;
    if (label_ != nullptr && !QVStringIsEmpty(label_)) {
        r_text = QVAutoStringRef(static_cast<QVStringRef>(QVValueRetain(label_)));
        return true;
    }
    return GetName() == nullptr || GetNameString(r_text.Out());
}

bool QVGroup::DrawThemedBorder(QVContext& context, const QVRectangle& clip, bool label_pass) {
    constexpr uint32_t kThemedBorder = kQVObjectFlagShowBorder | kQVObjectFlagThreeD;
    if (border_width_ != 2 || (flags_ & kThemedBorder) != kThemedBorder ||
        !QVThemeIsSupported(kQVThemeWidgetGroupFrame))
        return false;
    bool opaque = (flags_ & kQVObjectFlagOpaque) != 0;
    QVObject* owner = GetOwner();
    bool in_box = owner != nullptr && owner->GetType() == kQVObjectKindGroup &&
                  (owner->GetFlags() & kQVObjectFlagShowBorder) != 0;
    uint32_t kind =
        !opaque || label_pass
            ? (in_box ? kQVThemeWidgetNestedGroupFrame : kQVThemeWidgetGroupFrame)
            : (in_box ? kQVThemeWidgetNestedGroupBackground : kQVThemeWidgetGroupBackground);
    QVAutoStringRef text;
    if (!CopyShownText(text)) return true;
    bool labelled = text.Get() != nullptr && !QVStringIsEmpty(text.Get());
    int32_t w = border_width_;
    int32_t ascent = int32_t(QVFontGetAscent(font_));
    QVRectangle part = rect_;
    QVRectangle label = {0, 0, 0, 0};
    if (labelled) {
        // The frame's top runs through the label, which keeps what is under it.
        part = QVRectSet(rect_.x, rect_.y + ascent / 2, rect_.width,
                         std::max<int32_t>(0, int32_t(rect_.height) - ascent / 2 - w / 2));
        int32_t text_width =
            int32_t(QVFontMeasureText(font_, text.Get(), QVGAffineTransformMakeIdentity()));
        label = QVRectSet(rect_.x + w + 6, rect_.y + w / 2 - 2, text_width + 4,
                          ascent + int32_t(QVFontGetDescent(font_)));
    }
    if (!opaque || !label_pass)
        (void)QVThemeDrawWidget(context.GetGraphicsContext(), kind,
                                (flags_ & kQVObjectFlagDisabled) != 0, clip, part, label);
    if (label_pass && labelled) {
        SetForeground(context, kForeIndex, false, false, false);
        context.DrawText(label.x + 2, label.y + ascent, text.Get(), font_, false);
    }
    return true;
}

void QVGroup::DrawSelection(QVContext& context) {
    // The card draws the handles of its own controls only; grouped ones come from here.
    EachChild(controls_, [&](QVControl* child) {
        if (child->GetOpenCount() != 0 && child->IsShownForRedraw()) child->DrawSelection(context);
    });
    QVControl::DrawSelection(context);
}

void QVGroup::DrawBorderAndLabel(QVContext& context) {
    bool border = (flags_ & kQVObjectFlagShowBorder) != 0;
    bool threed = (flags_ & kQVObjectFlagThreeD) != 0;
    // The label, else the name, shows in a gap of the border's top.
    QVAutoStringRef text;
    if (!CopyShownText(text)) return;
    if (text.Get() == nullptr || QVStringIsEmpty(text.Get())) {
        if (!border || border_width_ == 0) return;
        if (threed)
            Draw3DBorder(context, rect_, 0, border_width_);
        else
            DrawBorder(context, rect_, border_width_);
        return;
    }
    int32_t w = border_width_;
    int32_t ascent = int32_t(QVFontGetAscent(font_));
    int32_t top = rect_.y + ascent / 2;
    int32_t height = int32_t(rect_.height) - ascent / 2;
    int32_t x0 = rect_.x + w + 6;
    int32_t x1 =
        x0 + int32_t(QVFontMeasureText(font_, text.Get(), QVGAffineTransformMakeIdentity())) + 4;
    if (border) {
        int32_t left = rect_.x;
        int32_t right = left + int32_t(rect_.width) - w / 2 - 1;
        int32_t bottom = top + height - w / 2 - 1;
        auto outline = [&](int32_t step) {
            // Open at the label's gap: from its left end round to its right end.
            QVPoint points[6] = {
                {int16_t(x0), int16_t(top + step)},
                {int16_t(left + step), int16_t(top + step)},
                {int16_t(left + step), int16_t(bottom - step)},
                {int16_t(right - step), int16_t(bottom - step)},
                {int16_t(right - step), int16_t(top + step)},
                {int16_t(x1), int16_t(top + step)},
            };
            context.DrawLines(points, 6, false);
        };
        context.SetLineAttributes(1, 0, 0, 0);
        int32_t passes = w / 2;
        if (passes == 0) {
            SetForeground(context, threed ? kBottomIndex : kBorderIndex, false, false, false);
            outline(0);
            if (threed) {
                SetForeground(context, kTopIndex, false, false, false);
                outline(1);
            }
        } else {
            SetForeground(context, threed ? kTopIndex : kBorderIndex, false, false, false);
            for (int32_t step = 0; step < passes; ++step)
                outline(step);
            if (threed) {
                // The inner edge of the bottom and right sides in the bottom colour.
                SetForeground(context, kBottomIndex, false, false, false);
                int32_t step = passes;
                QVPoint bottom_edge[2] = {{int16_t(left + step), int16_t(bottom - step)},
                                          {int16_t(right - step), int16_t(bottom - step)}};
                QVPoint right_edge[2] = {{int16_t(right - step), int16_t(bottom - step)},
                                         {int16_t(right - step), int16_t(top + step)}};
                context.DrawLines(bottom_edge, 2, false);
                context.DrawLines(right_edge, 2, false);
            }
        }
    }
    SetForeground(context, kForeIndex, false, false, false);
    context.DrawText(x0 + 2, rect_.y + ascent + w / 2 - 2, text.Get(), font_, false);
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
    // ---- The group's own rows ----
    template <uint32_t kFlag>
    static void GetFlag(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kFlag) != 0;
    }
    template <uint32_t kFlag>
    static void SetFlag(QVExecContext&, void* target, bool value) {
        QVGroup* group = Of(target);
        if (((group->GetFlags() & kFlag) != 0) == value) return;
        group->SetFlags(value, kFlag);
        group->RedrawIfOpen();
    }
    static void GetTrue(QVExecContext&, void*, bool& r_value) { r_value = true; }
    static void Ignore(QVExecContext&, void*, bool) {}
    static void SetShowName(QVExecContext&, void* target, bool value) {
        QVGroup* group = Of(target);
        if (((group->GetFlags() & kQVGroupFlagShowName) != 0) == value) return;
        group->SetFlags(value, kQVGroupFlagShowName);
        QVRectangle before = group->GetRect();
        group->ComputeMinRect(false);
        group->RedrawIfOpen();
        if (!SameRect(before, group->GetRect())) group->RedrawRect(before);
    }
    static void GetSelectGrouped(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kQVGroupFlagNoGroupedSelection) == 0;
    }
    static void SetSelectGrouped(QVExecContext&, void* target, bool value) {
        Of(target)->SetFlags(!value, kQVGroupFlagNoGroupedSelection);
    }

    // The button children in list order, radio buttons or not.
    template <typename Each>
    static void EachButton(QVGroup* group, Each each) {
        EachChild(group->controls_, [&](QVControl* child) {
            if (child->GetType() == kQVObjectKindButton) each(static_cast<QVButton*>(child));
        });
    }
    // The child a press holds is left as the press leaves it.
    static bool Grabbed(QVGroup*, QVButton* button) {
        return (button->GetState() & kQVControlStatePressed) != 0;
    }
    static void GetHilitedButton(QVExecContext&, void* target, int16_t& r_value) {
        QVPropertyTarget* t = static_cast<QVPropertyTarget*>(target);
        int16_t number = 0;
        r_value = 0;
        EachButton(Of(target), [&](QVButton* button) {
            ++number;
            if (r_value == 0 && button->IsHilited(t->part_id)) r_value = number;
        });
    }
    static void SetHilitedButton(QVExecContext&, void* target, int16_t value) {
        QVPropertyTarget* t = static_cast<QVPropertyTarget*>(target);
        QVGroup* group = Of(target);
        int16_t number = 0;
        EachButton(group, [&](QVButton* button) {
            ++number;
            if (!Grabbed(group, button)) button->SetHilite(t->part_id, number == value ? 1 : 0);
        });
    }
    static void GetHilitedButtonId(QVExecContext&, void* target, int16_t& r_value) {
        QVPropertyTarget* t = static_cast<QVPropertyTarget*>(target);
        QVButton* found = Of(target)->FindHilitedButton(t->part_id);
        r_value = found != nullptr ? int16_t(found->GetId()) : 0;
    }
    static void SetRadioBehavior(QVExecContext&, void* target, bool value) {
        QVGroup* group = Of(target);
        if (((group->GetFlags() & kQVGroupFlagRadioBehavior) != 0) == value) return;
        group->SetFlags(value, kQVGroupFlagRadioBehavior);
        uint32_t part_id = static_cast<QVPropertyTarget*>(target)->part_id;
        group->UpdateRadioHilites(part_id, group->GetFocusedChild());
        group->UpdateRadioHilites(part_id, group->GetMouseChild());
        group->RedrawIfOpen();
    }
    static void SetHilitedButtonId(QVExecContext&, void* target, int16_t value) {
        QVPropertyTarget* t = static_cast<QVPropertyTarget*>(target);
        QVGroup* group = Of(target);
        EachButton(group, [&](QVButton* button) {
            if (!Grabbed(group, button))
                button->SetHilite(t->part_id, button->GetId() == uint32_t(uint16_t(value)) ? 1 : 0);
        });
    }
    static void GetHilitedButtonName(QVExecContext& context, void* target, QVStringRef& r_value) {
        QVPropertyTarget* t = static_cast<QVPropertyTarget*>(target);
        QVButton* first = nullptr;
        EachButton(Of(target), [&](QVButton* button) {
            if (first == nullptr && button->IsHilited(t->part_id)) first = button;
        });
        r_value = nullptr;
        if (first == nullptr) {
            r_value = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
        } else if (!first->GetShortName(r_value)) {
            Fail(context);
        }
    }
    static void SetHilitedButtonName(QVExecContext&, void* target, QVStringRef value) {
        QVPropertyTarget* t = static_cast<QVPropertyTarget*>(target);
        EachButton(Of(target), [&](QVButton* button) {
            QVAutoStringRef name;
            bool same = button->GetShortName(name.Out()) &&
                        QVStringIsEqualTo(name.Get(), value, kQVStringCompareCaseless);
            button->SetHilite(t->part_id, same ? 1 : 0);
        });
    }

    static void GetLabel(QVExecContext&, void* target, QVStringRef& r_value) {
        QVStringRef label = Of(target)->label_;
        r_value =
            static_cast<QVStringRef>(QVValueRetain(label != nullptr ? label : kQVEmptyString));
    }
    static void SetLabel(QVExecContext&, void* target, QVStringRef value) {
        Of(target)->SetLabel(value);
        Of(target)->RedrawIfOpen();
    }

    // The label as UTF-16 in the host's byte order.
    static void GetUnicodeLabel(QVExecContext& context, void* target, QVDataRef& r_value) {
        QVStringRef label = Of(target)->label_ != nullptr ? Of(target)->label_ : kQVEmptyString;
        std::u16string units;
        for (uint32_t i = 0; i < QVStringGetLength(label); ++i)
            units += QVStringGetCharAtIndex(label, i);
        r_value = nullptr;
        if (!QVDataCreateWithBytes(units.data(), uint32_t(units.size() * sizeof(char16_t)),
                                   r_value))
            Fail(context);
    }
    static void SetUnicodeLabel(QVExecContext& context, void* target, QVDataRef value) {
        uint32_t length = value != nullptr ? QVDataGetLength(value) : 0;
        std::u16string units(length / sizeof(char16_t), u'\0');
        if (!units.empty()) std::memcpy(units.data(), QVDataGetBytePtr(value), units.size() * 2);
        QVAutoStringRef label;
        if (!QVStringCreateWithChars(units.data(), units.size(), label.Out())) return Fail(context);
        Of(target)->SetLabel(label.Get());
        Of(target)->RedrawIfOpen();
    }

    template <int16_t QVRectangle::*kField>
    static void GetFormatted(QVExecContext&, void* target, int16_t& r_value) {
        r_value = Of(target)->GetBoundingRect().*kField;
    }
    template <uint16_t QVRectangle::*kField>
    static void GetFormattedSize(QVExecContext&, void* target, int16_t& r_value) {
        r_value = int16_t(Of(target)->GetBoundingRect().*kField);
    }
    static void GetFormattedRect(QVExecContext&, void* target, QVRectangle& r_value) {
        r_value = Of(target)->GetBoundingRect();
    }

    // Whether the group may become, or stay, a background shared by cards: 721 inside another
    // group or while a background of its stack is edited.
    static bool MayShare(QVExecContext& context, QVGroup* group) {
        QVObject* owner = group->GetOwner();
        bool nested = owner != nullptr && owner->GetType() == kQVObjectKindGroup;
        QVObjectHandle* handle = group->GetStackHandle();
        QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
        if (handle != nullptr) handle->Release();
        bool editing = stack != nullptr && stack->GetType() == kQVObjectKindStack &&
                       static_cast<QVStack*>(stack)->GetEditedBackground() != nullptr;
        if (!nested && !editing) return true;
        context.Throw(kGroupErrorShare);
        return false;
    }
    static uint32_t CardsHolding(QVGroup* group) {
        QVObjectHandle* handle = group->GetStackHandle();
        QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
        if (handle != nullptr) handle->Release();
        if (stack == nullptr || stack->GetType() != kQVObjectKindStack) return 0;
        uint32_t count = 0;
        QVCard* first = static_cast<QVStack*>(stack)->GetCards();
        for (QVCard* card = first; card != nullptr;) {
            if (card->HasControlId(group->GetId())) ++count;
            card = static_cast<QVCard*>(card->next);
            if (card == first) break;
        }
        return count;
    }
    static QVCard* CardsOf(QVGroup* group, QVObjectHandle*& r_handle) {
        r_handle = group->GetStackHandle();
        QVObject* stack = r_handle != nullptr ? r_handle->Get() : nullptr;
        return stack != nullptr && stack->GetType() == kQVObjectKindStack
                   ? static_cast<QVStack*>(stack)->GetCards()
                   : nullptr;
    }
    static void GetCardIds(QVExecContext& context, void* target, uint32_t& r_count,
                           int32_t*& r_ids) {
        QVObjectHandle* handle = nullptr;
        QVCard* cards = CardsOf(Of(target), handle);
        uint32_t* ids = nullptr;
        r_count = 0;
        bool made = QVCardListGetIds(cards, true, Of(target)->GetId(), r_count, ids);
        if (handle != nullptr) handle->Release();
        if (!made) return Fail(context);
        // Card ids stay below 2^31: the row lists them as integers.
        r_ids = reinterpret_cast<int32_t*>(ids);
    }
    static void GetCardNames(QVExecContext& context, void* target, uint32_t& r_count,
                             QVStringRef*& r_names) {
        QVObjectHandle* handle = nullptr;
        QVCard* cards = CardsOf(Of(target), handle);
        r_count = 0;
        bool made = QVCardListGetNames(context, cards, true, Of(target)->GetId(), r_count, r_names);
        if (handle != nullptr) handle->Release();
        if (!made) Fail(context);
    }
    static void GetBackgroundBehavior(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kQVObjectFlagNoBackgroundBehavior) == 0;
    }
    static void SetBackgroundBehavior(QVExecContext& context, void* target, bool value) {
        QVGroup* group = Of(target);
        if (value && !MayShare(context, group)) return;
        group->SetFlags(!value, kQVObjectFlagNoBackgroundBehavior);
        if (value) group->SetFlags(true, kQVObjectFlagSharedBehavior);
    }
    static void GetSharedBehavior(QVExecContext&, void* target, bool& r_value) {
        QVGroup* group = Of(target);
        QVObject* owner = group->GetOwner();
        r_value = (group->GetFlags() & kQVObjectFlagSharedBehavior) != 0 &&
                  (owner == nullptr || owner->GetType() == kQVObjectKindCard);
    }
    static void SetSharedBehavior(QVExecContext& context, void* target, bool value) {
        QVGroup* group = Of(target);
        if (value && !MayShare(context, group)) return;
        if (!value && CardsHolding(group) > 1) {
            context.Throw(kGroupErrorUnshare);
            return;
        }
        group->SetFlags(value, kQVObjectFlagSharedBehavior);
    }

    static void GetBoundingBox(QVExecContext&, void* target, QVRectangle*& r_value) {
        QVGroup* group = Of(target);
        r_value =
            (group->GetFlags() & kQVGroupFlagRectLocked) != 0 ? &group->bounding_rect_ : nullptr;
    }
    static void SetBoundingBox(QVExecContext&, void* target, QVRectangle* value) {
        QVGroup* group = Of(target);
        QVRectangle before = group->GetRect();
        if (value != nullptr) {
            bool changed = (group->GetFlags() & kQVGroupFlagRectLocked) == 0 ||
                           !SameRect(group->bounding_rect_, *value);
            group->bounding_rect_ = *value;
            group->SetFlags(true, kQVGroupFlagRectLocked);
            group->UpdateScrollbarRanges();
            if (changed) group->RedrawIfOpen();
            return;
        }
        if ((group->GetFlags() & kQVGroupFlagRectLocked) == 0) return;
        group->SetFlags(false, kQVGroupFlagRectLocked);
        group->ComputeMinRect(false);
        if (!SameRect(before, group->GetRect())) group->RedrawRect(before);
        group->RedrawIfOpen();
    }
    static void GetBackSize(QVExecContext&, void* target, QVPoint& r_value) {
        const QVRectangle& r = Of(target)->GetRect();
        r_value = {int16_t(r.width), int16_t(r.height)};
    }
    static void SetBackSize(QVExecContext&, void* target, QVPoint value) {
        QVGroup* group = Of(target);
        QVRectangle to = group->GetRect();
        to.width = uint16_t(std::max<int16_t>(value.x, 0));
        to.height = uint16_t(std::max<int16_t>(value.y, 0));
        group->SetRectFromGeometry(to);
    }

    // One line for each child; with deep, a nested group's own lines follow it.
    template <bool kIds, bool kDeep>
    static bool ChildLines(QVGroup* group, QVListRef& x_lines) {
        QVControl* head = group->controls_;
        if (head == nullptr) return true;
        QVControl* child = head;
        do {
            if (kIds) {
                if (!QVListAppendFormat(x_lines, "%u", unsigned(child->GetId()))) return false;
            } else {
                QVAutoStringRef name;
                if (!child->GetShortName(name.Out()) || !QVListAppend(x_lines, name.Get()))
                    return false;
            }
            if (kDeep && child->GetType() == kQVObjectKindGroup &&
                !ChildLines<kIds, kDeep>(static_cast<QVGroup*>(child), x_lines))
                return false;
            child = static_cast<QVControl*>(child->next);
        } while (child != head);
        return true;
    }
    template <bool kIds, bool kDeep>
    static void GetChildLines(QVExecContext& context, void* target, QVStringRef& r_value) {
        r_value = nullptr;
        QVListRef lines = nullptr;
        if (!QVListCreateMutable('\n', lines)) return Fail(context);
        if (!ChildLines<kIds, kDeep>(Of(target), lines)) {
            QVValueRelease(lines);
            return Fail(context);
        }
        if (!QVListCopyAsStringAndRelease(lines, r_value)) Fail(context);
    }

    static void GetLockUpdates(QVExecContext&, void* target, bool& r_value) {
        r_value = Of(target)->lock_updates_;
    }
    static void SetLockUpdates(QVExecContext&, void* target, bool value) {
        QVGroup* group = Of(target);
        group->lock_updates_ = value;
        if (!value) group->RecomputeRect(false, true);
    }
    static void GetClipsToRect(QVExecContext&, void* target, bool& r_value) {
        r_value = Of(target)->clips_to_rect_;
    }
    static void SetClipsToRect(QVExecContext&, void* target, bool value) {
        QVGroup* group = Of(target);
        group->clips_to_rect_ = value;
        group->RecomputeRect(false, true);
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
    Row<kQVPropertyTypeBool>(315, A::GetFlag<kQVGroupFlagCantDelete>,
                             A::SetFlag<kQVGroupFlagCantDelete>),
    Row<kQVPropertyTypeBool>(551, A::GetFlag<kQVGroupFlagDontSearch>,
                             A::SetFlag<kQVGroupFlagDontSearch>),
    Row<kQVPropertyTypeBool>(395, A::GetTrue, A::Ignore),
    Row<kQVPropertyTypeBool>(391, A::GetFlag<kQVGroupFlagRadioBehavior>, A::SetRadioBehavior),
    Row<kQVPropertyTypeBool>(390, A::GetFlag<kQVGroupFlagTabGroupBehavior>,
                             A::SetFlag<kQVGroupFlagTabGroupBehavior>),
    Row<kQVPropertyTypeInt16>(392, A::GetHilitedButton, A::SetHilitedButton),
    Row<kQVPropertyTypeInt16>(393, A::GetHilitedButtonId, A::SetHilitedButtonId),
    Row<kQVPropertyTypeString>(394, A::GetHilitedButtonName, A::SetHilitedButtonName),
    Row<kQVPropertyTypeBool>(480, A::GetFlag<kQVGroupFlagShowName>, A::SetShowName),
    Row<kQVPropertyTypeString>(497, A::GetLabel, A::SetLabel),
    Row<kQVPropertyTypeData>(399, A::GetUnicodeLabel, A::SetUnicodeLabel),
    Row<kQVPropertyTypeInt32>(kHScrollProperty, A::GetHScroll, A::SetHScroll),
    Row<kQVPropertyTypeInt32>(kVScrollProperty, A::GetVScroll, A::SetVScroll),
    Row<kQVPropertyTypeBool>(kUnboundedHScrollProperty, A::GetUnboundedH, A::SetUnboundedH),
    Row<kQVPropertyTypeBool>(kUnboundedVScrollProperty, A::GetUnboundedV, A::SetUnboundedV),
    Row<kQVPropertyTypeBool>(kGroupHScrollbarProperty, A::GetHScrollbar, A::SetHScrollbar),
    Row<kQVPropertyTypeBool>(kGroupVScrollbarProperty, A::GetVScrollbar, A::SetVScrollbar),
    Row<kQVPropertyTypeUInt16>(kScrollbarWidthProperty, A::GetScrollbarWidth, A::SetScrollbarWidth),
    Row<kQVPropertyTypeInt16>(559, A::GetFormatted<&QVRectangle::x>, nullptr),
    Row<kQVPropertyTypeInt16>(562, A::GetFormattedSize<&QVRectangle::height>, nullptr),
    Row<kQVPropertyTypeInt16>(560, A::GetFormatted<&QVRectangle::y>, nullptr),
    Row<kQVPropertyTypeInt16>(561, A::GetFormattedSize<&QVRectangle::width>, nullptr),
    Row<kQVPropertyTypeRectangle>(563, A::GetFormattedRect, nullptr),
    Row<kQVPropertyTypeBool>(397, A::GetBackgroundBehavior, A::SetBackgroundBehavior),
    Row<kQVPropertyTypeBool>(402, A::GetSharedBehavior, A::SetSharedBehavior),
    Row<kQVPropertyTypeOptionalRectangle>(398, A::GetBoundingBox, A::SetBoundingBox),
    Row<kQVPropertyTypePoint>(396, A::GetBackSize, A::SetBackSize),
    Row<kQVPropertyTypeBool>(170, A::GetSelectGrouped, A::SetSelectGrouped),
    Row<kQVPropertyTypeStringListLines>(337, A::GetCardNames, nullptr),
    Row<kQVPropertyTypeIntegerListLines>(336, A::GetCardIds, nullptr),
    Row<kQVPropertyTypeString>(634, A::GetChildLines<true, true>, nullptr),
    Row<kQVPropertyTypeString>(635, A::GetChildLines<false, true>, nullptr),
    Row<kQVPropertyTypeString>(636, A::GetChildLines<true, false>, nullptr),
    Row<kQVPropertyTypeString>(637, A::GetChildLines<false, false>, nullptr),
    Row<kQVPropertyTypeBool>(36, A::GetLockUpdates, A::SetLockUpdates),
    Row<kQVPropertyTypeBool>(648, A::GetClipsToRect, A::SetClipsToRect),
};

}  // namespace

extern "C" {

const QVPropertyTable kQVGroupPropertyTable = {&kQVControlPropertyTable,
                                               uint32_t(std::size(kGroupEntries)), kGroupEntries};

}  // extern "C"

const QVPropertyTable* QVGroup::GetPropertyTable() const {
    return &kQVGroupPropertyTable;
}
