// Redraw requests meet the stacks here: what a request asks of the stack that shows the control
// (its update region, its tile cache, its transform to device pixels and its visible area) and
// of the open stacks when the deferred redraw runs. The stacks layer fills the table; until it
// does, no stack has an update region, a tile cache or a window.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"
#include "graphics/context.h"
#include "graphics/geometry.h"

class QVContext;
class QVObject;
class QVTileCache;

struct QVRedrawStackCalls {
    // Adds the rectangle (stack coordinates) to the stack's update region.
    void (*dirty_rect)(QVObject* stack, const QVRectangle& rectangle);
    // The whole stack is to be redrawn.
    void (*dirty_all)(QVObject* stack);
    // The stack's tile cache, or none.
    QVTileCache* (*get_tile_cache)(QVObject* stack);
    QVGAffineTransform (*get_stack_to_device_transform)(QVObject* stack);
    // The part of the card the window shows, in stack coordinates.
    QVRectangle (*get_visible_rect)(QVObject* stack);
    // The open stacks front to back: the first after none, none after the last.
    QVObject* (*next_open_stack)(QVObject* after);
    // A stack whose window change waited for the unlock is re-shown: true; otherwise false.
    bool (*reshow_deferred_window)(QVObject* stack);
    // The stack pushes its pending updates to its window.
    void (*apply_updates)(QVObject* stack);
};

extern "C" {

extern QVRedrawStackCalls gQVRedrawStackCalls;
// Puts back the answers of a layer that has no stacks.
void QVRedrawStackCallsReset(void);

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

// The colour of an index (0 fore ... 7 focus) an object draws with: its own, else its owners'.
QVColor QVObjectResolveColor(QVObject* object, uint32_t index);

typedef bool (*QVLayerDrawFunction)(QVObject* object, QVContext& context, const QVRectangle& dirty);
// A tile cache's layer callback: draws the object's part of the device region through a
// drawing context over the graphics context, in stack coordinates (a sprite's without the
// translation).
bool QVLayerCallbackWithContext(QVLayerDrawFunction draw, QVObject* object, QVGContextRef graphics,
                                const QVGIntegerRectangle& region, bool sprite);
