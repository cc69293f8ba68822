// The JPEG encoder over libjpeg: baseline RGB at the "jpegquality" setting, with a JFIF density.
#pragma once

#include <cstdint>

#include "engine/images/codecs/image_loader.h"

extern "C" {

// Alpha is dropped. r_count is the bytes written, set only on success.
[[nodiscard]] bool QVImageBitmapExportJPEG(const QVImageBitmap* bitmap,
                                           const QVImageMetadata* metadata, QVIOHandle* stream,
                                           uint32_t& r_count);

}  // extern "C"
