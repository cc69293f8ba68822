// Groups that scroll their children behind their own scroll bars: the offsets, the bars' place
// and ranges, the mouse on the bars and the drawing of the children inside the visible area.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "engine/controls/button.h"
#include "engine/controls/group.h"
#include "engine/controls/group_children.h"
#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/objects/font.h"
#include "engine/objects/globals.h"
#include "engine/objects/look.h"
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

// Scrolls a group by moving its children: an offset is kept for each axis, and a change of offset
// shifts the children's own rectangles the other way, so nothing is translated at drawing time.
// Dragging a bar and moving the group both go through Scroll. LayoutScrollbars places the bars and
// ends in UpdateScrollbarRanges, which works the offsets out again from where the content lies. A
// locked bounding rectangle does not follow the children by itself, so code that moves them has to
// shift it too. Drawing clips the children to the view rectangle, then adds bars, border and
// label.
constexpr uint16_t kDefaultLineStep = 8;

// The subtraction is done in 32 bits and stopped at 0 because the sizes are unsigned 16-bit: a
// rectangle 10 wide less a bar of 16 gives 0, where a plain cast of -6 would give 65530. The
// corner stays, so the space comes off the right and the bottom, where the bars lie.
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
    // The flags decide here, not the bar pointers, so room is kept for a bar that has not been
    // made yet. A rectangle of 200 by 100 with an ascent of 12 and a vertical bar of 16 leaves 184
    // by 88 before the border comes off.
    r = Shrunk(r, (flags_ & kQVGroupFlagVScrollbar) != 0 ? scrollbar_width_ : 0,
               (flags_ & kQVGroupFlagHScrollbar) != 0 ? scrollbar_width_ : 0);
    if ((flags_ & kQVObjectFlagShowBorder) != 0) r = QVRectInset(r, border_width_);
    return r;
}

// Unless it is locked, the box is measured afresh on each call, so it starts left of or above the
// group once the content is scrolled, and UpdateScrollbarRanges reads the offsets from that.
// Without a visible child it sits at the group's corner and is as large as the margins, plus a
// shown border.
QVRectangle QVGroup::GetBoundingRect() const {
    if ((flags_ & kQVGroupFlagRectLocked) != 0) return bounding_rect_;
    QVRectangle box = {int16_t(rect_.x + left_margin_), int16_t(rect_.y + top_margin_), 0, 0};
    QVGroupEachChild(controls_, [&](QVControl* child) {
        if (!child->IsVisible(false)) return;
        // A width of 0 marks that no child has been taken yet. The first one replaces the box
        // instead of joining it, so that the starting corner does not count as content.
        box = box.width == 0 ? child->GetRect() : QVRectUnion(box, child->GetRect());
    });
    box = QVRectSet(box.x - left_margin_, box.y - top_margin_,
                    box.width + left_margin_ + right_margin_,
                    box.height + top_margin_ + bottom_margin_);
    if ((flags_ & kQVObjectFlagShowBorder) != 0) box = QVRectInset(box, -int32_t(border_width_));
    return box;
}

// Chooses between three cases: without children just the rectangle changes; during a resize, or
// when the bottom right corner stays put, the children keep their places; otherwise they move
// along. Going from 10,10 at 100 by 50 to 0,0 at 110 by 60 keeps the corner at 110,60, so it
// counts as a dragged edge.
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
        // While the count is 0, Scroll returns before it redraws or sends its message, so scripts
        // do not see the offsets go to 0 and back. The count has to be put back at the end of this
        // branch, or the group would pass for closed.
        open_count_ = 0;
        // Copies, because Scroll writes the fields. Scrolling forward again after the move limits
        // the offsets to the new view: an offset of 200 comes back as 150 when a larger view
        // leaves only 150 to scroll.
        int32_t h = hscroll_, v = vscroll_;
        Scroll(true, -h, false);
        Scroll(false, -v, false);
        QVControl::SetRect(rectangle);
        int32_t dx = rectangle.x - old.x, dy = rectangle.y - old.y;
        QVGroupEachChild(controls_, [&](QVControl* child) {
            MoveControl(child, dx, dy);
            child->SignalChanged(kLocationProperty);
        });
        // A locked box is a stored value and must be carried along by hand; an unlocked one is
        // derived from the children, which have already moved.
        if ((flags_ & kQVGroupFlagRectLocked) != 0)
            bounding_rect_ = QVRectOffset(bounding_rect_, dx, dy);
        if (bars) LayoutScrollbars();
        Scroll(true, h, false);
        Scroll(false, v, false);
        // LayoutScrollbars set the ranges while the offsets were 0, so the thumbs need them again
        // for the offsets put back.
        UpdateScrollbarRanges();
        open_count_ = opened;
    }
    // The state bit keeps the handler from starting itself again: a script that sizes the group
    // from inside its handler comes back here with the bit set, and no second message goes out. A
    // plain move sends none either.
    if (!resized || (state_ & kStateResizeMessage) != 0 || !HasMessageHandler(gQVNameResizeControl))
        return;
    // The handler may delete the group. The handle is held across the message so that the state is
    // touched afterwards only if the object still exists.
    QVHeldObjectHandle self(GetHandle());
    state_ |= kStateResizeMessage;
    SendMessage(gQVNameResizeControl, nullptr);
    if (self.IsLive()) state_ &= ~kStateResizeMessage;
}

// Closes a gap between the group's left or top edge and the content. With the group at x 10 and
// the box at 25, the children move 15 to the left; a box that starts at or before the edge, as
// scrolled content does, gives 0 and stays.
void QVGroup::ClampContentOrigin() {
    if ((bars_.h == nullptr && bars_.v == nullptr) || (flags_ & kQVGroupFlagRectLocked) != 0)
        return;
    QVRectangle bounds = GetBoundingRect();
    int32_t dx = std::max<int32_t>(0, bounds.x - rect_.x);
    int32_t dy = std::max<int32_t>(0, bounds.y - rect_.y);
    if (dx == 0 && dy == 0) return;
    QVGroupEachChild(controls_, [&](QVControl* child) { MoveControl(child, -dx, -dy); });
    // The thumbs measure the content where it now lies.
    UpdateScrollbarRanges();
}

// ---- Scrolling ----------------------------------------------------------------------------

bool QVGroup::Scroll(bool horizontal, int32_t amount, bool redraw) {
    // A reference, so that the assignment further down writes the field of the chosen axis. The
    // result is true also when nothing moves or the group is closed; false comes only from a
    // message that ended in an error.
    int32_t& offset = horizontal ? hscroll_ : vscroll_;
    int32_t value = offset + amount;
    uint32_t bar_flag = horizontal ? kQVGroupFlagHScrollbar : kQVGroupFlagVScrollbar;
    uint32_t unbounded = horizontal ? kQVGroupFlagUnboundedHScroll : kQVGroupFlagUnboundedVScroll;
    // A bar's flag overrules the unbounded one: an axis goes without limits only when it is marked
    // unbounded and has no bar.
    if ((flags_ & bar_flag) != 0 || (flags_ & unbounded) == 0) {
        QVRectangle view = GetViewRect();
        QVRectangle bounds = GetBoundingRect();
        int32_t visible = horizontal ? view.width : view.height;
        int32_t extent = horizontal ? bounds.width : bounds.height;
        // Content 300 wide behind a view of 100 keeps the offset within 0 to 200: from 150, an
        // amount of 80 asks for 230 and gets 200. Content smaller than the view goes back to 0.
        if (value < 0 || extent < visible)
            value = 0;
        else if (value > extent - visible)
            value = extent - visible;
    }
    if (value == offset) return true;
    // The children move by the step left after limiting, not by the amount asked. The offset grows
    // as they go left or up, hence the minus signs below.
    int32_t delta = value - offset;
    offset = value;
    QVGroupEachChild(controls_, [&](QVControl* child) {
        MoveControl(child, horizontal ? -delta : 0, horizontal ? 0 : -delta);
    });
    if ((flags_ & kQVGroupFlagRectLocked) != 0)
        bounding_rect_ =
            QVRectOffset(bounding_rect_, horizontal ? -delta : 0, horizontal ? 0 : -delta);
    // An open group sends the message even when redraw is false, so a caller that wants neither
    // sets the open count to 0 first, as SetRect does.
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

// The way from the bars to the content. A thumb's position is an absolute offset, so the present
// one is taken off to get the amount Scroll expects; fractions are cut, and a thumb at 37.8 over
// an offset of 30 scrolls by 7.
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
        // With both bars each one stops short of the corner, but for one shared pixel: an area 200
        // wide with bars of 16 gives a length of 185, while the vertical bar starts at 184.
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

// Works backwards from the layout: an offset is how far the content's box starts before the
// group's edge, and it replaces whatever hscroll_ and vscroll_ held. Content that starts inside
// the group counts as unscrolled.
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
        // The range ends at the offset plus the larger of the view and the content's end, counted
        // from the edge. Content 300 long, scrolled by 50 behind a view of 100, ends at 250 and
        // gives 300; unscrolled content that ends at 60 gives 100, the view itself.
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
    // One thickness serves both bars: a horizontal bar gives its height, a vertical one its width,
    // and the bar opened last decides. The view and the layout are computed from it.
    scrollbar_width_ = horizontal ? bar->GetRect().height : bar->GetRect().width;
}

// ---- Drawing ------------------------------------------------------------------------------

void QVGroup::Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) {
    QVRectangle area = dirty;
    if (!isolated) {
        // A blend level of 40 gives an opacity of 60 * 255 / 100 = 153. Levels above 100 count as
        // 100, which keeps the unsigned subtraction from wrapping.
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
        bool own_back = FindColor(QVLook::kBack, slot) || FindPattern(QVLook::kBack, slot);
        if ((own_back || !DrawThemedBorder(context, back, false)) &&
            !QVThemeDrawWindowBackground(context.GetGraphicsContext(), back, rect_)) {
            SetForeground(context, QVLook::kBack, false, false, false);
            context.FillRect(back);
        }
    }
    // The children show through the content area only, where they are scrolled to; a sprite
    // has been clipped to it already.
    QVRectangle clip = sprite ? area : QVRectIntersect(area, GetViewRect());
    if (clip.width != 0 && clip.height != 0) {
        // The clip is saved and restored because the bars, the border and the label lie outside
        // the view and would be cut off by it.
        context.Save();
        context.ClipToRect(clip);
        QVGroupEachChild(controls_, [&](QVControl* child) { child->DrawClipped(context, clip); });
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
    // GetStackHandle hands over a reference, so it is adopted and given back when the handle goes
    // out of scope.
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(GetStackHandle());
    if (stack.Get() == nullptr || stack.Get()->GetType() != kQVObjectKindStack) return false;
    QVNameRef menubar = static_cast<QVStack*>(stack.Get())->GetMenubar();
    return menubar != nullptr && GetName() != nullptr &&
           QVNameIsEqualToCaseless(GetName(), menubar);
}

// False means that the name could not be copied, not that there is nothing to show: a group that
// hides its name or has none returns true and leaves r_text as it was. Callers therefore test the
// text as well.
bool QVGroup::CopyShownText(QVAutoStringRef& r_text) {
    if ((flags_ & kQVGroupFlagShowName) == 0) return true;
    if (label_ != nullptr && !QVStringIsEmpty(label_)) {
        r_text = QVAutoStringRef(static_cast<QVStringRef>(QVValueRetain(label_)));
        return true;
    }
    return GetName() == nullptr || GetNameString(r_text.Out());
}

// False tells the caller to draw the border itself; the theme serves only a 3D border of exactly 2
// pixels. True also covers a name that could not be copied, in which case nothing is drawn.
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
        // The label keeps 2 pixels free on either side of the text, hence the 4 here and the 2
        // when it is drawn. The text lands where DrawBorderAndLabel puts it, so it does not jump
        // when a theme comes or goes.
        label = QVRectSet(rect_.x + w + 6, rect_.y + w / 2 - 2, text_width + 4,
                          ascent + int32_t(QVFontGetDescent(font_)));
    }
    if (!opaque || !label_pass)
        (void)QVThemeDrawWidget(context.GetGraphicsContext(), kind,
                                (flags_ & kQVObjectFlagDisabled) != 0, clip, part, label);
    if (label_pass && labelled) {
        SetForeground(context, QVLook::kFore, false, false, false);
        context.DrawText(label.x + 2, label.y + ascent, text.Get(), font_, false);
    }
    return true;
}

void QVGroup::DrawSelection(QVContext& context) {
    // The card draws the handles of its own controls only; grouped ones come from here.
    QVGroupEachChild(controls_, [&](QVControl* child) {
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
    // The top line runs through the middle of the label: an ascent of 12 puts it 6 below the
    // group's top, and the height shrinks by the same 6 so that the bottom does not move.
    int32_t top = rect_.y + ascent / 2;
    int32_t height = int32_t(rect_.height) - ascent / 2;
    // With the group at x 20, a border of 2 and text 50 wide, the gap runs from 28 to 82 and the
    // text from 30 to 80.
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
        // The border is built from one-pixel outlines, each a pixel further in. A width of 1 gives
        // 0 passes and takes the branch below; a width of 4 gives outlines at steps 0 and 1, and a
        // 3D border adds its inner edges at step 2.
        int32_t passes = w / 2;
        if (passes == 0) {
            SetForeground(context, threed ? QVLook::kBottom : QVLook::kBorder, false, false, false);
            outline(0);
            if (threed) {
                SetForeground(context, QVLook::kTop, false, false, false);
                outline(1);
            }
        } else {
            SetForeground(context, threed ? QVLook::kTop : QVLook::kBorder, false, false, false);
            for (int32_t step = 0; step < passes; ++step)
                outline(step);
            if (threed) {
                // The inner edge of the bottom and right sides in the bottom colour.
                SetForeground(context, QVLook::kBottom, false, false, false);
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
    SetForeground(context, QVLook::kFore, false, false, false);
    context.DrawText(x0 + 2, rect_.y + ascent + w / 2 - 2, text.Get(), font_, false);
}
