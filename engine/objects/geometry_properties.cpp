// Moving and resizing an object through its geometry properties.
#include <algorithm>

#include "engine/objects/control.h"
#include "engine/objects/globals.h"
#include "engine/objects/object.h"
#include "engine/platform/display.h"

namespace {

// New coordinates are worked out in 32 bits; stored, they stay on their side of the card
// instead of wrapping round to the other.
int16_t Coordinate(int32_t value) {
    return int16_t(std::clamp<int32_t>(value, -32768, 32767));
}

uint16_t Extent(int32_t value) {
    return uint16_t(std::clamp<int32_t>(value, 0, 65535));
}

bool Contains(const QVRectangle& r, QVPoint point) {
    return point.x >= r.x && point.x < r.x + int32_t(r.width) && point.y >= r.y &&
           point.y < r.y + int32_t(r.height);
}

bool Equal(const QVRectangle& a, const QVRectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The x of a width change that keeps the centre: half the difference, rounded down.
int32_t Recentred(int32_t x, int32_t old_width, int32_t new_width) {
    return x + ((old_width - new_width) >> 1);
}

}  // namespace

QVRectangle QVObject::GetGeometryRect(bool effective) const {
    return effective ? GetEffectiveRect(true) : rect_;
}

void QVObject::SetRectFromProperty(QVExecContext&, bool effective, int32_t x, int32_t y,
                                   int32_t width, int32_t height) {
    if (effective) {
        QVRectangle shown = GetEffectiveRect(true);
        x += rect_.x - shown.x;
        y += rect_.y - shown.y;
        width += int32_t(rect_.width) - int32_t(shown.width);
        height += int32_t(rect_.height) - int32_t(shown.height);
    }
    QVRectangle next = {Coordinate(x), Coordinate(y), Extent(width), Extent(height)};
    QVRectangle old = rect_;
    if (Equal(next, old)) return;
    QVPoint mouse = gQVDisplay != nullptr ? gQVDisplay->GetMousePosition() : QVPoint{0, 0};
    bool was_inside = Contains(old, mouse);
    bool now_inside = Contains(next, mouse);
    if (GetType() < kQVObjectKindGroup) {
        ApplyRect(next);
    } else if (auto control = dynamic_cast<QVControl*>(this)) {
        control->SetRectFromGeometry(next);
    } else {
        ApplyRect(next);
    }
    // Moved onto or off the pointer: the enter and leave messages are sent again.
    if (was_inside != now_inside) UpdateAfterVisibilityChange(false, false);
}

namespace {

void SetWidthOf(QVObject& object, QVExecContext& context, bool effective, uint16_t value) {
    QVRectangle r = object.GetGeometryRect(effective);
    int32_t width = value < 2 ? 1 : value;
    int32_t x = r.x;
    if ((object.GetFlags() & kQVObjectFlagLockLocation) == 0) x = Recentred(x, r.width, width);
    object.SetRectFromProperty(context, effective, x, r.y, width, r.height);
}

void SetHeightOf(QVObject& object, QVExecContext& context, bool effective, uint16_t value) {
    QVRectangle r = object.GetGeometryRect(effective);
    int32_t height = value < 2 ? 1 : value;
    int32_t y = r.y;
    if ((object.GetFlags() & kQVObjectFlagLockLocation) == 0) y = Recentred(y, r.height, height);
    object.SetRectFromProperty(context, effective, r.x, y, r.width, height);
}

}  // namespace

void QVObject::SetWidth(QVExecContext& context, uint16_t value) {
    SetWidthOf(*this, context, false, value);
}

void QVObject::SetEffectiveWidth(QVExecContext& context, uint16_t value) {
    SetWidthOf(*this, context, true, value);
}

void QVObject::SetHeight(QVExecContext& context, uint16_t value) {
    SetHeightOf(*this, context, false, value);
}

void QVObject::SetEffectiveHeight(QVExecContext& context, uint16_t value) {
    SetHeightOf(*this, context, true, value);
}

void QVObject::SetRectProperty(QVExecContext& context, QVRectangle value) {
    SetRectFromProperty(context, false, value.x, value.y, value.width, value.height);
}

void QVObject::SetEffectiveRectProperty(QVExecContext& context, QVRectangle value) {
    SetRectFromProperty(context, true, value.x, value.y, value.width, value.height);
}

void QVControl::SetRectFromGeometry(const QVRectangle& rectangle) {
    bool size_changed = rectangle.width != rect_.width || rectangle.height != rect_.height;
    SetRectAndRedraw(rectangle, size_changed);
    ResizeParentGroup();
}
