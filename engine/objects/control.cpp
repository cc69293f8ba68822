// The control base: construction, copying, opening and closing, and the lookups.
#include "engine/objects/control.h"

#include <algorithm>
#include <cstdio>

#include "engine/objects/globals.h"
#include "engine/objects/visitor.h"
#include "engine/script/layer_calls.h"
#include "engine/script/number_scan.h"
#include "engine/script/object_handle.h"

namespace {

// The engine's size unit: new controls are 16 by 4 of them.
constexpr uint16_t kSizeUnit = 8;

// Gives each direct child the parent as owner, and each child's children the child.
class ReownVisitor : public QVObjectVisitor {
public:
    explicit ReownVisitor(QVObject* parent) : parent_(parent) {}
    bool OnObject(QVObject* object) override {
        object->SetOwner(parent_);
        if (object->GetType() == kQVObjectKindGroup)
            static_cast<QVControl*>(object)->ReownChildren();
        return true;
    }

private:
    QVObject* parent_;
};

}  // namespace

QVControl::QVControl() {
    rect_ = {-1, -1, uint16_t(16 * kSizeUnit), uint16_t(4 * kSizeUnit)};
    ResetLayer();
}

QVControl::QVControl(const QVControl& source)
    : QVObject(source),
      left_margin_(source.left_margin_),
      right_margin_(source.right_margin_),
      top_margin_(source.top_margin_),
      bottom_margin_(source.bottom_margin_),
      layer_mode_hint_(source.layer_mode_hint_),
      has_layer_clip_(source.has_layer_clip_),
      layer_clip_rect_(source.layer_clip_rect_) {
    state_ &= ~kQVObjectStateFocused;
    ResetLayer();
}

QVControl::~QVControl() {
    QVObjectHandleClearIfGoneOrObject(gQVHoverControl, this);
    // Closed here, while the control is still a control.
    while (open_count_ != 0)
        Close();
}

void QVControl::ResetLayer() {
    layer_mode_ = layer_mode_hint_;
    layer_changed_ = true;
}

uint32_t QVControl::Open() {
    if (open_count_ == 0) {
        if ((state_ & kQVControlStateKeepLayer) == 0) ResetLayer();
        state_ &=
            kQVObjectStateNoMessages | 0x2 | kQVObjectStateSelected | kQVControlStateKeepLayer;
    }
    return QVObject::Open();
}

void QVControl::Close() {
    if (open_count_ == 1 && gQVHoverControl != nullptr && gQVHoverControl->Get() == this)
        QVObjectHandleClear(gQVHoverControl);
    QVObject::Close();
}

bool QVControl::IsOfKind(uint32_t kind) const {
    return kind == kQVObjectKindAnyControl || kind == GetType();
}

bool QVControl::IsOrContains(QVObject* object) {
    return object == this;
}

QVControl* QVControl::Clone(QVObject*) {
    std::fprintf(stderr, "Control: ERROR tried to clone control id %d\n", int(id_));
    return nullptr;
}

QVControl* QVControl::FindByNumber(uint32_t kind, uint32_t& x_counter) {
    if (!IsOfKind(kind)) return nullptr;
    return x_counter-- == 0 ? this : nullptr;
}

QVControl* QVControl::FindByName(uint32_t kind, QVStringRef name) {
    if (!IsOfKind(kind)) return nullptr;
    return QVNameMatchesObjectReference(QVNameGetString(GetName()), GetType(), name) ? this
                                                                                     : nullptr;
}

QVControl* QVControl::FindById(uint32_t kind, uint32_t id, bool alternate) {
    if (!IsOfKind(kind)) return nullptr;
    return id == id_ || (alternate && id == alt_id_) ? this : nullptr;
}

bool QVControl::CountOfType(uint32_t kind, QVObject* stop, uint32_t& x_counter) {
    if (IsOfKind(kind)) x_counter += 1;
    return stop == this;
}

bool QVControl::HitTest(const QVRectangle& rectangle) {
    if ((flags_ & kQVObjectFlagVisible) == 0 && !gQVStackCalls.shows_invisible_objects(this))
        return false;
    int32_t left = std::max<int32_t>(rectangle.x, rect_.x);
    int32_t top = std::max<int32_t>(rectangle.y, rect_.y);
    int32_t right = std::min<int32_t>(rectangle.x + rectangle.width, rect_.x + rect_.width);
    int32_t bottom = std::min<int32_t>(rectangle.y + rectangle.height, rect_.y + rect_.height);
    return right > left && bottom > top;
}

void QVControl::PurgeCardData() {}

QVControl* QVControl::FindControlAt(int16_t x, int16_t y) {
    if ((flags_ & kQVObjectFlagVisible) == 0 && !gQVStackCalls.shows_invisible_objects(this))
        return nullptr;
    // STAND-IN(objects): the browse tool is always in effect until tools exist.
    if ((flags_ & kQVObjectFlagDisabled) != 0) return nullptr;
    return HitTest(QVRectangle{x, y, 1, 1}) ? this : nullptr;
}

void QVControl::ReownChildren() {
    if (GetHandle() == nullptr) return;
    ReownVisitor visitor(this);
    VisitChildren(0, 0, visitor);
}
