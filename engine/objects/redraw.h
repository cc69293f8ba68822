// Redraw requests meet the stacks here: the stack that shows a control, and the device
// rectangles of stack areas. What a request asks of that stack goes to its stack base
// (engine/objects/stack_base.h).
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"
#include "graphics/context.h"
#include "graphics/geometry.h"

class QVContext;
class QVObject;
class QVTileCache;

extern "C" {

// The device rectangle covering a stack rectangle mapped through the transform (floor of the
// origin, ceiling of the far edges); width and height stop at 2147483647.
QVGIntegerRectangle QVRectToDeviceRect(const QVRectangle& rectangle,
                                       const QVGAffineTransform& transform);

}  // extern "C"

// The transform without its translation, for rectangles in a sprite's own coordinates.
inline QVGAffineTransform QVRedrawWithoutTranslation(QVGAffineTransform transform) {
    transform.tx = 0;
    transform.ty = 0;
    return transform;
}

// The stack an object is shown in, or none; valid while the object lives.
QVObject* QVRedrawStackOf(QVObject* object);

typedef bool (*QVLayerDrawFunction)(QVObject* object, QVContext& context, const QVRectangle& dirty);
// A tile cache's layer callback: draws the object's part of the device region through a
// drawing context over the graphics context, in stack coordinates (a sprite's without the
// translation).
bool QVLayerCallbackWithContext(QVLayerDrawFunction draw, QVObject* object, QVGContextRef graphics,
                                const QVGIntegerRectangle& region, bool sprite);
