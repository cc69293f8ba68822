// The version-5 DIB that goes on a clipboard beside an encoded image, for programs that read
// only bitmaps.
#pragma once

#include "foundation/value.h"

extern "C" {

// The DIB of the first frame of PNG, GIF or JPEG data; false when it cannot be decoded or the
// frame is too large.
[[nodiscard]] bool QVImageDataCopyDIB(QVDataRef encoded, QVDataRef& r_dib);

}  // extern "C"

class QVClipboardImageConverter;

// The clipboards' image converter, making that DIB.
QVClipboardImageConverter* QVImageClipboardConverter();
