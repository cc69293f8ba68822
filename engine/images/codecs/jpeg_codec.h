// The JPEG encoder over libjpeg: baseline RGB at the "jpegquality" setting, with a JFIF density.
#pragma once

#include <cstdint>

#include "engine/images/codecs/image_loader.h"

extern "C" {

// The one opaque frame of a JPEG in memory, and the JFIF density when the file gives one.
[[nodiscard]] bool QVImageDecodeJPEGWithMetadata(const uint8_t* bytes, uint32_t length,
                                                 QVImageFrame*& r_frames, uint32_t& r_count,
                                                 QVImageMetadata& r_metadata);

// Alpha is dropped. r_count is the bytes written, set only on success.
[[nodiscard]] bool QVImageBitmapExportJPEG(const QVImageBitmap* bitmap,
                                           const QVImageMetadata* metadata, QVIOHandle* stream,
                                           uint32_t& r_count);

}  // extern "C"
