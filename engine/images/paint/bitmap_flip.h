// Bitmaps turned over in place or copied turned over, the bounds of their visible pixels, and
// the packed device-independent bitmap that drag and drop carries.
#pragma once

#include <cstdint>

#include "engine/images/image_bitmap.h"
#include "foundation/value.h"

extern "C" {

// Both flags turn the bitmap by 180 degrees; nothing for none.
void QVImageBitmapFlip(QVImageBitmap* bitmap, bool horizontal, bool vertical);
void QVImageBitmapFlipHorizontal(QVImageBitmap* bitmap);
void QVImageBitmapFlipVertical(QVImageBitmap* bitmap);
void QVImageBitmapFlipBoth(QVImageBitmap* bitmap);
// New copies with the source's flags.
[[nodiscard]] bool QVImageBitmapCopyMirrored(const QVImageBitmap* bitmap, QVImageBitmap*& r_copy);
[[nodiscard]] bool QVImageBitmapCopyUpsideDown(const QVImageBitmap* bitmap, QVImageBitmap*& r_copy);
// The smallest rectangle holding every pixel whose alpha is above the threshold: the whole
// bitmap without transparency, empty when no pixel qualifies.
QVRectangle QVImageBitmapGetOpaqueBounds(const QVImageBitmap* bitmap, uint8_t threshold);

// A 108-byte top-down header with the four channel masks and the pixels as they are; with the
// old form, a 40-byte header and the pixels flattened onto white, where only transparent
// pixels carry the key colour 0x010101.
[[nodiscard]] bool QVImageBitmapEncodeAsDIB(const QVImageBitmap* bitmap, bool old_form,
                                            QVDataRef& r_data);

}  // extern "C"
