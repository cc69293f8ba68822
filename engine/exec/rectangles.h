// Rectangle arithmetic on the engine's 16-bit rectangles.
// A rectangle is empty when its width or height is 0.
#pragma once

#include <cstdint>

#include "engine/script/geometry.h"

extern "C" {

QVRectangle QVRectSet(int32_t x, int32_t y, int32_t width, int32_t height);
// Shrinks on every side (a negative amount grows); an extent smaller than twice the amount is 0.
QVRectangle QVRectInset(QVRectangle rectangle, int32_t amount);
// An empty operand is the result; rectangles that do not overlap give an empty one.
QVRectangle QVRectIntersect(QVRectangle first, QVRectangle second);
// An empty operand gives the other.
QVRectangle QVRectUnion(QVRectangle first, QVRectangle second);
// Left and top edges inside, right and bottom edges outside.
[[nodiscard]] bool QVRectContainsPoint(QVRectangle rectangle, QVPoint point);
// Both corners included: the extents are the differences plus 1.
QVRectangle QVRectFromPoints(QVPoint first, QVPoint second);
// A rectangle of the size centred in the other.
QVRectangle QVRectCenterSize(QVRectangle outer, uint32_t width, uint32_t height);
// Whether the first lies wholly inside the second.
[[nodiscard]] bool QVRectIsInside(QVRectangle inner, QVRectangle outer);
// Whether the two overlap, a zero extent of the first counting as 1 and the first moved back one
// pixel on an axis where it starts before the second.
[[nodiscard]] bool QVRectOverlapsWidened(QVRectangle first, QVRectangle second);
// Cut to the bounds; an axis on which the two do not meet gets extent 0.
QVRectangle QVRectClipTo(QVRectangle rectangle, int32_t x, int32_t y, int32_t width,
                         int32_t height);
QVRectangle QVRectOffset(QVRectangle rectangle, int32_t dx, int32_t dy);
// Moves the rectangle, keeping its size, to lie within the bounds as far as it can (the left and
// top edges win when it is larger).
QVRectangle QVRectMoveInside(QVRectangle rectangle, QVRectangle bounds);
// Every field times a positive factor (kept in the 16-bit ranges), or divided by -factor,
// truncating, for a negative one. The float scaling of the stack view keeps the name
// QVRectScale, so this integer form has one of its own.
QVRectangle QVRectScaleInteger(QVRectangle rectangle, int32_t factor);

}  // extern "C"
