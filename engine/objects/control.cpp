// The control base: construction, copying, opening and closing, focus and keys, the lookups, and
// the defaults that the control classes override.
#include "engine/objects/control.h"

#include <algorithm>
#include <cstdio>

#include "engine/images/bitmap_effects.h"
#include "engine/objects/globals.h"
#include "engine/objects/group_base.h"
#include "engine/objects/look.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/visitor.h"
#include "engine/platform/display.h"
#include "engine/script/layer_calls.h"
#include "engine/script/number_scan.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"

namespace {

// The engine's size unit: new controls are 16 by 4 of them.
constexpr uint16_t kSizeUnit = 8;
constexpr uint16_t kFocusBorderWidth = 2;
using QVLook::kLookMotif;

// Key codes that click a focused control.
constexpr uint32_t kKeySpace = 32;
constexpr uint32_t kKeyReturn = 65293;
constexpr uint32_t kKeyKeypadEnter = 65421;

// Gives each direct child the parent as owner, and each child's children the child.
class ReownVisitor : public QVObjectVisitor {
public:
    // The parent is only borrowed, for the length of one visit.
    explicit ReownVisitor(QVObject* parent) : parent_(parent) {}
    bool OnObject(QVObject* object) override {
        object->SetOwner(parent_);
        // A group passes itself on as the owner of its own children, which carries the change down
        // through every level of nesting.
        if (object->GetType() == kQVObjectKindGroup)
            static_cast<QVControl*>(object)->ReownChildren();
        return true;
    }

private:
    QVObject* parent_;
};

}  // namespace

QVControl::QVControl() {
    // A new control is 128 by 32, placed just outside the top left corner.
    rect_ = {-1, -1, uint16_t(16 * kSizeUnit), uint16_t(4 * kSizeUnit)};
    ResetLayer();
}

QVControl::QVControl(const QVControl& source)
    : QVObject(source),
      layer_mode_hint_(source.layer_mode_hint_),
      has_layer_clip_(source.has_layer_clip_),
      left_margin_(source.left_margin_),
      right_margin_(source.right_margin_),
      top_margin_(source.top_margin_),
      bottom_margin_(source.bottom_margin_),
      layer_clip_rect_(source.layer_clip_rect_) {
    // A copy that cannot have the effects goes without them.
    if (!QVBitmapEffectsCopy(source.effects_, effects_)) effects_ = nullptr;
    // Focus stays with the source. The layer state is reset as well, so the copy does not start
    // with the source's layer id.
    state_ &= ~kQVObjectStateFocused;
    ResetLayer();
}

// The hover handle and any running move are dropped first, as both refer to this control. The
// closing loop then undoes every open still outstanding, and the effects are freed last. Inside
// this destructor Close means QVControl's version, so a derived class that needs its own closing
// steps must take them in its own destructor.
QVControl::~QVControl() {
    QVObjectHandleClearIfGoneOrObject(gQVHoverControl, this);
    if (gQVDisplay != nullptr) gQVDisplay->StopMove(this, false);
    // Closed here, while the control is still a control.
    while (open_count_ != 0)
        Close();
    QVBitmapEffectsFree(effects_);
    effects_ = nullptr;
}

// Takes over the effects passed in and frees the old ones; null leaves the control without any.
// Passing the present effects has to be a no-op, since they would otherwise be freed and then
// kept.
void QVControl::AdoptEffects(QVBitmapEffects* effects) {
    if (effects == effects_) return;
    QVBitmapEffectsFree(effects_);
    effects_ = effects;
    layer_changed_ = true;
}

void QVControl::ResetLayer() {
    layer_mode_ = kQVLayerModeStatic;
    layer_opaque_ = false;
    layer_sprite_ = false;
    layer_changed_ = true;
    layer_id_ = 0;
}

uint32_t QVControl::Open() {
    if (open_count_ == 0) {
        // Only the first of several nested opens resets anything. The bit that keeps the layer is
        // part of the mask below, so it survives and still counts at the next opening.
        if ((state_ & kQVControlStateKeepLayer) == 0) ResetLayer();
        state_ &=
            kQVObjectStateNoMessages | 0x2 | kQVObjectStateSelected | kQVControlStateKeepLayer;
    }
    return QVObject::Open();
}

void QVControl::Close() {
    // Tested before the base class closes, while a count of 1 still marks the last close. An
    // earlier close of a control opened several times leaves the hover handle alone.
    if (open_count_ == 1 && gQVHoverControl != nullptr && gQVHoverControl->Get() == this)
        QVObjectHandleClear(gQVHoverControl);
    QVObject::Close();
}

// ---- Focus and keys -------------------------------------------------------------------------

void QVControl::KeyFocusIn() {
    if ((flags_ & kQVObjectFlagTraversalOn) == 0) return;
    state_ |= kQVObjectStateFocused;
    // The width is asked for after the focus bit is set, because it is 0 without focus.
    RedrawWithMargin(GetFocusBorderWidth());
    SendMessage(gQVNameFocusIn, nullptr);
}

void QVControl::KeyFocusOut() {
    if ((state_ & kQVObjectStateFocused) == 0) return;
    // Taken while the control still has focus. Once the bit is cleared the width would be 0, and
    // the redraw would miss the border that has to be wiped.
    uint16_t width = GetFocusBorderWidth();
    state_ &= ~kQVObjectStateFocused;
    RedrawWithMargin(width);
    SendMessage(gQVNameFocusOut, nullptr);
}

uint16_t QVControl::GetFocusBorderWidth() const {
    if ((state_ & kQVObjectStateFocused) == 0 || gQVLookAndFeel != kLookMotif ||
        (extra_flags_ & kQVObjectExtraHideFocusBorder) != 0)
        return 0;
    return kFocusBorderWidth;
}

// The base class has the first say. Of the keys it leaves, space, return and keypad enter act as a
// click by sending mouseUp with button 1; all others are reported as not handled.
bool QVControl::KeyDown(QVStringRef text, uint32_t key) {
    if (QVObject::KeyDown(text, key)) return true;
    if (key != kKeySpace && key != kKeyReturn && key != kKeyKeypadEnter) return false;
    SendMessageWithNumber(gQVNameMouseUp, 1);
    return true;
}

// ---- Lookups and hit tests ------------------------------------------------------------------

bool QVControl::IsOfKind(uint32_t kind) const {
    return kind == kQVObjectKindAnyControl || kind == GetType();
}

uint32_t QVControl::GetEffectiveTool() {
    // The adopted handle is released when the function returns. A control that has no stack is
    // treated as being under the browse tool.
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(GetStackHandle());
    return stack.Get() != nullptr ? QVStackEffectiveTool(stack.Get(), this) : kQVToolBrowse;
}

bool QVControl::IsShownForHitTest() {
    return (flags_ & kQVObjectFlagVisible) != 0 || QVStackShowsInvisibleObjects(this);
}

bool QVControl::IsOrContains(QVObject* object) {
    return object == this;
}

// The fallback for a class without a clone of its own: it logs the id and returns null, so callers
// must be ready for null.
QVControl* QVControl::Clone(QVObject*) {
    std::fprintf(stderr, "Control: ERROR tried to clone control id %d\n", int(id_));
    return nullptr;
}

QVControl* QVControl::FindByNumber(uint32_t kind, uint32_t& x_counter) {
    if (!IsOfKind(kind)) return nullptr;
    // The counter is the number of matching controls still to skip: starting at 2, it passes two
    // and returns the third. Other kinds leave it alone. On the match itself it wraps below zero,
    // so it must not be used afterwards.
    return x_counter-- == 0 ? this : nullptr;
}

QVControl* QVControl::FindByName(uint32_t kind, QVStringRef name) {
    if (!IsOfKind(kind)) return nullptr;
    return QVNameMatchesObjectReference(QVNameGetString(GetName()), GetType(), name) ? this
                                                                                     : nullptr;
}

QVControl* QVControl::FindById(uint32_t kind, uint32_t id, bool alternate) {
    if (!IsOfKind(kind)) return nullptr;
    // The condition covers both comparisons before the choice is made, so the second id counts
    // only when the caller asks for it.
    return id == id_ || (alternate && id == alt_id_) ? this : nullptr;
}

// Counts this control before comparing it with stop, so the stop control is included and the total
// is its number counted from 1. The result tells the caller to end the walk, even if the kind did
// not match.
bool QVControl::CountOfType(uint32_t kind, QVObject* stop, uint32_t& x_counter) {
    if (IsOfKind(kind)) x_counter += 1;
    return stop == this;
}

bool QVControl::HitTest(const QVRectangle& rectangle) {
    if (!IsShownForHitTest()) return false;
    int32_t left = std::max<int32_t>(rectangle.x, rect_.x);
    int32_t top = std::max<int32_t>(rectangle.y, rect_.y);
    int32_t right = std::min<int32_t>(rectangle.x + rectangle.width, rect_.x + rect_.width);
    int32_t bottom = std::min<int32_t>(rectangle.y + rectangle.height, rect_.y + rect_.height);
    // The overlap must have an area, so touching edges are no hit. A control at x 10 with width 20
    // ends at 30, and a point at x 30 gives left 30 and right 30, which fails.
    return right > left && bottom > top;
}

QVControl* QVControl::FindControlAt(int16_t x, int16_t y) {
    if (!IsShownForHitTest()) return nullptr;
    // A disabled control is passed over only under the browse tool; with other tools it can still
    // be found.
    if ((flags_ & kQVObjectFlagDisabled) != 0 && GetEffectiveTool() == kQVToolBrowse)
        return nullptr;
    return HitTest(QVRectangle{x, y, 1, 1}) ? this : nullptr;
}

// With a focus border of 2, a rectangle of 10, 10, 100, 40 becomes 8, 8, 104, 44. The effects work
// on the grown rectangle, so they reach out from the border and not from the control's edge.
QVRectangle QVControl::GetDrawnRect() {
    int32_t grow = GetFocusBorderWidth();
    QVRectangle drawn = {int16_t(rect_.x - grow), int16_t(rect_.y - grow),
                         uint16_t(rect_.width + 2 * grow), uint16_t(rect_.height + 2 * grow)};
    return effects_ != nullptr ? effects_->GetEffectiveRect(drawn) : drawn;
}

// State 1 is disabled and wins over everything else, 2 is pressed with the mouse inside, and 0 is
// the rest. A pressed control therefore goes back to 0 while the mouse is outside it.
void QVControl::FillThemeInfo(QVThemeDrawInfo& x_info) {
    if ((flags_ & kQVObjectFlagDisabled) != 0)
        x_info.state = 1;
    else if ((state_ & kQVControlStatePressed) != 0 && (state_ & kQVObjectStateSelected) == 0 &&
             HitTest(QVRectangle{mouse_x_, mouse_y_, 1, 1}))
        x_info.state = 2;
    else
        x_info.state = 0;
    x_info.part = 0;
    x_info.data_kind = 0;
    x_info.data = nullptr;
    x_info.control = this;
}

// ---- Defaults the control classes override --------------------------------------------------

void QVControl::InstallAccelerator(QVObject*) {}
void QVControl::RemoveAccelerator(QVObject*) {}

void* QVControl::GetCardData(uint32_t, bool) {
    return nullptr;
}

// The pointer passed in is neither kept nor freed here.
void QVControl::SetCardData(uint32_t, void*) {}
void QVControl::PurgeCardData() {}
void QVControl::CollapseCardData() {}

bool QVControl::ScrollHorizontally(int32_t, bool) {
    return true;
}

bool QVControl::ScrollVertically(int32_t, bool) {
    return true;
}

void QVControl::ApplyScrollbars() {}
void QVControl::LayoutScrollbars() {}
void QVControl::UpdateScrollbarRanges() {}
void QVControl::FlipHorizontally() {}
void QVControl::FlipVertically() {}
void QVControl::ForgetObject(QVObject*) {}

// ---- Setters that change the layer ----------------------------------------------------------

void QVControl::SetShowBorder(QVExecContext& context, bool value) {
    QVObject::SetShowBorder(context, value);
    // This and the setters below mark the layer after the base setter has run, whether or not it
    // reported an error.
    layer_changed_ = true;
}

void QVControl::SetShowFocusBorder(QVExecContext& context, bool value) {
    QVObject::SetShowFocusBorder(context, value);
    layer_changed_ = true;
}

void QVControl::SetOpaque(QVExecContext& context, bool value) {
    QVObject::SetOpaque(context, value);
    layer_changed_ = true;
}

void QVControl::SetShadow(QVExecContext& context, const QVShadowValue& value) {
    QVObject::SetShadow(context, value);
    layer_changed_ = true;
}

void QVControl::SetInk(QVExecContext& context, uint32_t value) {
    QVObject::SetInk(context, value);
    layer_changed_ = true;
}

// ---- Structure ------------------------------------------------------------------------------

void QVControl::ReownChildren() {
    // Without a handle the children keep the owner they have.
    if (GetHandle() == nullptr) return;
    ReownVisitor visitor(this);
    VisitChildren(0, 0, visitor);
}

void QVControl::ResizeParentGroup() {
    // Does nothing when the owner is not a group, as for a control placed directly on a card.
    if (QVGroupBase* group = QVAsGroup(GetOwner())) group->FollowChild(*this);
}
