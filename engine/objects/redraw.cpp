// The stack that shows an object, and the device rectangles of stack areas.
#include "engine/objects/redraw.h"

#include <cmath>
#include <cstdint>

#include "engine/images/context.h"
#include "engine/objects/object.h"
#include "engine/objects/stack_base.h"
#include "engine/script/object_handle.h"

namespace {

// A float edge as a 32-bit device coordinate.
int64_t Clamp32(double value) {
    if (!(value == value)) return 0;
    if (value < double(INT32_MIN)) return INT32_MIN;
    if (value > double(INT32_MAX)) return INT32_MAX;
    return int64_t(value);
}

}  // namespace

extern "C" {

QVGIntegerRectangle QVRectToDeviceRect(const QVRectangle& rectangle,
                                       const QVGAffineTransform& transform) {
    if (rectangle.width == 0 || rectangle.height == 0) return {0, 0, 0, 0};
    QVGRectangle mapped = QVGRectangleApplyAffineTransform(
        {float(rectangle.x), float(rectangle.y), float(rectangle.width), float(rectangle.height)},
        transform);
    int64_t left = Clamp32(std::floor(double(mapped.x)));
    int64_t top = Clamp32(std::floor(double(mapped.y)));
    int64_t right = Clamp32(std::ceil(double(mapped.x) + double(mapped.width)));
    int64_t bottom = Clamp32(std::ceil(double(mapped.y) + double(mapped.height)));
    int64_t width = right - left;
    int64_t height = bottom - top;
    if (width > INT32_MAX) width = INT32_MAX;
    if (height > INT32_MAX) height = INT32_MAX;
    return {int32_t(left), int32_t(top), uint32_t(width < 0 ? 0 : width),
            uint32_t(height < 0 ? 0 : height)};
}

}  // extern "C"

QVObject* QVRedrawStackOf(QVObject* object) {
    if (object == nullptr) return nullptr;
    QVObjectHandle* handle = object->GetStackHandle();
    if (handle == nullptr) return nullptr;
    QVObject* stack = handle->Get();
    // The stack outlives the object it holds, so the caller may use it without the handle.
    handle->Release();
    return stack;
}

bool QVLayerCallbackWithContext(QVLayerDrawFunction draw, QVObject* object, QVGContextRef graphics,
                                const QVGIntegerRectangle& region, bool sprite) {
    QVGAffineTransform transform = QVStackDeviceTransform(QVRedrawStackOf(object));
    if (sprite) transform = QVRedrawWithoutTranslation(transform);
    QVGContextSave(graphics);
    QVGContextConcatCTM(graphics, transform);
    bool drawn;
    {
        QVContext context(graphics);
        QVGRectangle dirty = QVGRectangleApplyAffineTransform(
            {float(region.x), float(region.y), float(region.width), float(region.height)},
            QVGAffineTransformInvert(transform));
        drawn = draw(object, context, QVRectFromGRectangle(dirty));
    }
    QVGContextRestore(graphics);
    return drawn;
}
