// The stack's coordinate spaces (stack, window, device pixels, screen), the rectangles derived
// from the stack rectangle, and how a new rectangle is taken and reported.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "engine/exec/rectangles.h"
#include "engine/objects/card.h"
#include "engine/objects/screen_lock.h"
#include "engine/platform/display.h"
#include "engine/script/property_ids.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"

namespace {

constexpr uint32_t kModePulldown = 7;
constexpr uint32_t kModeOption = 9;

// Clamped to 16 bits and truncated toward zero; NaN is 0.
int16_t PointCoordinate(float value) {
    // NaN fails both range tests, and casting NaN or an out-of-range float to int16_t is
    // undefined, so all three tests come before the cast. -3.7 becomes -3.
    if (std::isnan(value)) return 0;
    if (value <= -32768.0f) return -32768;
    if (value >= 32767.0f) return 32767;
    return int16_t(value);
}

// Because of the truncation a trip there and back need not return the same point: at a scale of
// 1.5, 3 maps to 4.5 and becomes 4, and 4 maps back to 2.67 and becomes 2.
QVPoint MapPoint(QVPoint point, QVGAffineTransform transform) {
    QVGPoint mapped = QVGPointApplyAffineTransform({float(point.x), float(point.y)}, transform);
    return {PointCoordinate(mapped.x), PointCoordinate(mapped.y)};
}

QVWindow* WindowOf(void* window) {
    return static_cast<QVWindow*>(window);
}

}  // namespace

// ---- Transforms -----------------------------------------------------------------------------

QVGAffineTransform QVStack::GetScrollTransform() const {
    return QVGAffineTransformMakeTranslation(0, -float(scroll_));
}

QVGAffineTransform QVStack::GetStackToWindowTransform() const {
    // The scroll is in stack units, so it is applied before the view. With a scroll of 10 and a
    // view scale of 2, stack y 30 becomes 20 and then 40; the other order would give 50.
    return QVGAffineTransformConcat(GetViewTransform(), GetScrollTransform());
}

QVGAffineTransform QVStack::GetStackToDeviceTransform() const {
    // The pixel scale comes last: at 2, the window point (10, 5) is the device pixel (20, 10).
    return QVGAffineTransformConcat(QVGAffineTransformMakeScale(pixel_scale_, pixel_scale_),
                                    GetStackToWindowTransform());
}

QVGAffineTransform QVStack::GetWindowOriginTransform() const {
    // While there is no window the stack's own rectangle gives the origin, so the screen mappings
    // still have an answer.
    const QVRectangle& origin = window_ != nullptr ? WindowOf(window_)->rect : rect_;
    return QVGAffineTransformMakeTranslation(float(origin.x), float(origin.y));
}

QVGAffineTransform QVStack::GetStackToScreenTransform() const {
    return QVGAffineTransformConcat(GetWindowOriginTransform(), GetStackToWindowTransform());
}

float QVStack::GetDeviceScale() const {
    QVGAffineTransform device = GetStackToDeviceTransform();
    // The larger of the two axis scales; the absolute values keep a mirrored axis from counting as
    // negative.
    return std::max(std::fabs(device.a), std::fabs(device.d));
}

QVPoint QVStack::StackToWindowPoint(QVPoint point) const {
    return MapPoint(point, GetStackToWindowTransform());
}

QVPoint QVStack::WindowToStackPoint(QVPoint point) const {
    return MapPoint(point, QVGAffineTransformInvert(GetStackToWindowTransform()));
}

QVPoint QVStack::StackToScreenPoint(QVPoint point) const {
    return MapPoint(point, GetStackToScreenTransform());
}

QVPoint QVStack::ScreenToStackPoint(QVPoint point) const {
    return MapPoint(point, QVGAffineTransformInvert(GetStackToScreenTransform()));
}

QVRectangle QVStack::StackToScreenRect(QVRectangle rectangle) const {
    return QVRectApplyAffineTransform(rectangle, GetStackToScreenTransform());
}

void QVStack::MapPointToStack(QVStack* other, int16_t& x_x, int16_t& x_y) const {
    // The screen is the space both stacks share. The point is already truncated to whole units
    // there, before the other stack maps it. With no other stack the arguments are left holding
    // screen coordinates.
    QVPoint screen = StackToScreenPoint({x_x, x_y});
    QVPoint mapped = other != nullptr ? other->ScreenToStackPoint(screen) : screen;
    x_x = mapped.x;
    x_y = mapped.y;
}

// ---- Derived rectangles -----------------------------------------------------------------------

QVRectangle QVStack::GetVisibleCardRect() const {
    QVRectangle visible = GetVisibleRect();
    // With a scroll of 20, a visible rectangle at y 0 and 400 high covers the card from y 20 to y
    // 420.
    return QVRectSet(visible.x, visible.y + scroll_, visible.width, visible.height);
}

QVRectangle QVStack::ClampToMaxSize(QVRectangle rectangle) const {
    if ((flags_ & kQVStackFlagResizable) == 0) return rectangle;
    rectangle.width = std::min(rectangle.width, max_width_);
    rectangle.height = std::min(rectangle.height, max_height_);
    return rectangle;
}

void QVStack::ConstrainSize(uint16_t& x_width, uint16_t& x_height) const {
    // The minimum is applied last and wins if the limits cross: width 500 with a maximum of 300
    // and a minimum of 400 gives 400.
    x_width = std::max(std::min(x_width, max_width_), min_width_);
    x_height = std::max(std::min(x_height, max_height_), min_height_);
}

// ---- Rectangle changes ------------------------------------------------------------------------

void QVStack::SetMinMaxHeights(uint16_t height) {
    // Equal limits leave ConstrainSize a single height it can return.
    min_height_ = max_height_ = menu_full_height_ = height;
}

void QVStack::SetRect(const QVRectangle& requested) {
    QVRectangle old = rect_;
    requested_rect_ = requested;
    QVRectangle effective = ComputeView(requested).effective;
    // This flag records a move alone; a change of size is found later by NotifyResize.
    if (effective.x != old.x || effective.y != old.y) state_ |= kQVStackStateRectChanged;
    rect_ = effective;
    menu_scroll_offset_ = 0;
    if (open_count_ != 0 && window_ != nullptr) {
        // A menu panel stays where it opened.
        if (menu_stack_ && (mode_ == kModePulldown || mode_ == kModeOption)) {
            rect_.x = old.x;
            rect_.y = old.y;
            SetMinMaxHeights(rect_.height);
        }
        // Under a screen lock the window keeps its old rectangle for now. The flag makes
        // ApplyPendingViewUpdates call ApplyRectToWindow later.
        if (QVRedrawIsScreenLocked()) {
            state_ |= kQVStackStateReplaceWindow;
            QVRedrawRequestUpdate();
        } else {
            ApplyRectToWindow();
        }
    }
    // The view is computed again because rect_ may no longer be the first result: a menu panel got
    // its old origin back.
    window_rect_ = TakeView(ComputeView(rect_));
    if (current_card_ != nullptr) NotifyResize(old.width, old.height);
}

void QVStack::NotifyResize(uint16_t old_width, uint16_t old_height) {
    QVRedrawLockScreen();
    QVRectangle card_rect = GetCardRect();
    QVCard* card = current_card_;
    // The card's present size decides whether anything is sent, so a call after a plain move sends
    // no message.
    if (card != nullptr &&
        (card->GetRect().width != card_rect.width || card->GetRect().height != card_rect.height)) {
        // The card takes its new size before the message goes out, so a handler already sees it.
        // The height sent includes the scrolled part: 400 with a scroll of 20 is reported as 420.
        card->SetSize(card_rect.width, card_rect.height);
        card->SignalChanged(kQVPropertyRectangle);
        SignalChanged(kQVPropertyRectangle);
        card->SendMessageWithFourNumbers(gQVNameResizeStack, rect_.width,
                                         int32_t(rect_.height) + scroll_, old_width, old_height);
    }
    QVRedrawUnlockScreen();
}

void QVStack::UpdateRectFromWindow(bool notify) {
    // Under a screen lock SetRect may have stored a rectangle that the window has not taken yet;
    // reading the window back then would overwrite it.
    if (QVRedrawIsScreenLocked() || (state_ & kQVStackStateApplyingRect) != 0 || open_count_ == 0 ||
        window_ == nullptr)
        return;
    QVRectangle window = WindowOf(window_)->rect;
    QVRectangle from = StackRectFromWindow(window);
    bool changed = false;
    if (from.width != 0 && from.height != 0 &&
        (from.width != rect_.width || from.height != rect_.height)) {
        uint16_t old_width = rect_.width;
        uint16_t old_height = rect_.height;
        // rect_ is updated first because NotifyResize sends its size as the new one.
        rect_.width = from.width;
        rect_.height = from.height;
        NotifyResize(old_width, uint16_t(int32_t(old_height) + scroll_));
        changed = true;
    }
    // (-1, -1): the window reported no position.
    bool placed = window.x != -1 || window.y != -1;
    if (placed && (from.x != rect_.x || from.y != rect_.y)) {
        rect_.x = from.x;
        rect_.y = from.y;
        changed = true;
        // Without notify the position is taken silently, but the child stacks are still updated
        // below.
        if (notify) {
            state_ |= kQVStackStateRectChanged;
            SignalChanged(kQVPropertyRectangle);
            if (current_card_ != nullptr)
                current_card_->SendMessageWithTwoNumbers(gQVNameMoveStack, rect_.x, rect_.y);
        }
    }
    if (changed) UpdateChildRectsFromWindows();
}

// Held by handle first: a "moveStack" handler may close stacks and change the list.
void QVStack::UpdateChildRectsFromWindows() {
    if (gQVOpenStacks == nullptr) return;
    // The first pass sizes the array and the second fills it, with held < count as the bound on
    // writing.
    uint32_t count = 0;
    QVRingListEach(gQVOpenStacks->GetNodes(), [&](QVStackListNode* node) {
        if (QVStackList::GetStackOfNode(node)->GetParentStack() == this) count += 1;
        return true;
    });
    if (count == 0) return;
    std::unique_ptr<QVObjectHandle*[]> children(new (std::nothrow) QVObjectHandle*[count]);
    if (children == nullptr) return;
    uint32_t held = 0;
    QVRingListEach(gQVOpenStacks->GetNodes(), [&](QVStackListNode* node) {
        QVStack* stack = QVStackList::GetStackOfNode(node);
        if (held < count && stack->GetParentStack() == this) {
            QVObjectHandle* handle = stack->GetHandle();
            if (handle != nullptr) {
                handle->Retain();
                children[held++] = handle;
            }
        }
        return true;
    });
    for (uint32_t i = 0; i < held; ++i) {
        // An earlier child's handler may have deleted this one, in which case Get returns null.
        // The handle was retained above, so it is released either way.
        if (QVObject* child = children[i]->Get())
            static_cast<QVStack*>(child)->UpdateRectFromWindow(true);
        children[i]->Release();
    }
}
