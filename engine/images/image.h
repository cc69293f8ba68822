// What the image control makes of its pixels below the controls: window shapes, PNG data and
// drag-image DIBs.
#pragma once

#include <cstdint>

#include "engine/images/pattern.h"

#include "engine/images/context.h"
#include "engine/images/image_bitmap.h"
#include "engine/images/image_rep.h"
#include "engine/platform/geometry.h"
#include "foundation/value.h"
#include "graphics/context.h"

class QVDisplay;
struct QVCursor;

// A window's shape made from an image: with partial alpha a mask of alpha bytes, one a pixel in
// rows of the stride; otherwise a platform region of the display that made it. Whoever holds
// it frees it (`QVWindowShapeDestroy`).
struct QVWindowShape {
    uint32_t width = 0;
    uint32_t height = 0;
    // kQVWindowShapeIsRegion: a region and no mask.
    uint32_t flags = 0;
    // The width raised to a multiple of 4.
    uint32_t stride = 0;
    uint8_t* mask = nullptr;
    void* region = nullptr;
    // The display the region belongs to, which frees it.
    QVDisplay* display = nullptr;
};

constexpr uint32_t kQVWindowShapeIsRegion = 1;

extern "C" {

// The shape of a window from the premultiplied bitmap at its size: a mask with partial alpha, a
// region of the display with only whole transparency, none for an opaque bitmap or when the mask
// or region cannot be made.
QVWindowShape* QVWindowShapeCreate(QVDisplay& display, const QVImageBitmap* bitmap);
// Frees the mask and the region; none does nothing.
void QVWindowShapeDestroy(QVWindowShape* shape);
// The bitmap's premultiplied pixels as PNG data; false when it cannot be encoded.
[[nodiscard]] bool QVImageBitmapEncodePNGData(const QVImageBitmap* bitmap, QVDataRef& r_data);
// The same for pixels that are premultiplied or straight as the caller says.
[[nodiscard]] bool QVImageBitmapEncodePNG(const QVImageBitmap* bitmap, bool premultiplied,
                                          QVDataRef& r_data);

}  // extern "C"

// Windows versions as major × 65536 + minor × 256.
constexpr uint32_t kQVWindowsVersionXP = 0x50100;

struct QVTileCacheSoftwareCompositorContext {
    uint32_t* solid_row;  // one pixel per tile column, made on the first solid fill of a frame
};

extern "C" {

// The software compositor's destroy callback: frees the solid-colour row and the record.
void QVTileCacheSoftwareCompositorDestroy(void* context);

}  // extern "C"
