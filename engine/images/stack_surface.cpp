// The surfaces' image composite: a drawing context clipped to the destination.
#include "engine/images/stack_surface.h"

#include <algorithm>
#include <cmath>

#include "engine/images/context.h"
#include "graphics/context.h"
#include "graphics/image.h"

// Returns true when there is nothing to draw as well as after drawing; false means that no drawing
// context could be had.
bool QVStackSurface::CompositeImage(const QVGRectangle& x_destination, QVGImageRef image,
                                    const QVGRectangle& x_source, float opacity,
                                    QVGBlendMode mode) {
    // The negated comparisons also turn away NaN sizes, which a plain "<= 0" would let through to
    // the divisions below.
    if (image == nullptr || !(x_destination.width > 0) || !(x_destination.height > 0) ||
        !(x_source.width > 0) || !(x_source.height > 0))
        return true;
    // Only the part of the source inside the image is drawn: "copy" outside it would clear.
    float scale_x = x_destination.width / x_source.width;
    float scale_y = x_destination.height / x_source.height;
    float image_width = float(QVGImageGetWidth(image)),
          image_height = float(QVGImageGetHeight(image));
    float source_left = std::max(x_source.x, 0.0f), source_top = std::max(x_source.y, 0.0f);
    float source_right = std::min(x_source.x + x_source.width, image_width);
    float source_bottom = std::min(x_source.y + x_source.height, image_height);
    if (!(source_right > source_left) || !(source_bottom > source_top)) return true;
    QVGRectangle source = {source_left, source_top, source_right - source_left,
                           source_bottom - source_top};
    // Moves the destination by as much as the source was cut, scaled. A source from -10 with width
    // 50, drawn 100 wide at 0, has scale 2; in an image 40 wide it becomes 0 to 40, drawn at 20
    // with width 80.
    QVGRectangle destination = {x_destination.x + (source_left - x_source.x) * scale_x,
                                x_destination.y + (source_top - x_source.y) * scale_y,
                                source.width * scale_x, source.height * scale_y};
    // The lock takes whole pixels, so the area is rounded outwards: 10.5 with width 20 locks 10 to
    // 31.
    float left = std::floor(destination.x), top = std::floor(destination.y);
    float right = std::ceil(destination.x + destination.width);
    float bottom = std::ceil(destination.y + destination.height);
    QVGIntegerRectangle covering = {int32_t(left), int32_t(top), uint32_t(right - left),
                                    uint32_t(bottom - top)};
    QVContext* context = nullptr;
    if (!LockGraphics(covering, context) || context == nullptr) return false;
    QVGContextRef graphics = context->GetGraphicsContext();
    // The save and restore keep the clip, blend mode and opacity from staying in the context after
    // this image.
    QVGContextSave(graphics);
    QVGContextClipToRect(graphics, destination);
    QVGContextSetBlendMode(graphics, mode);
    QVGContextSetOpacity(graphics, opacity);
    QVGContextDrawRectOfImage(graphics, image, source, destination, kQVGImageFilterNone);
    QVGContextRestore(graphics);
    UnlockGraphics(context);
    return true;
}
