// The decoders behind the frame decoder: GIF (every image composed on the logical screen) over
// giflib and JPEG over libjpeg, each from encoded bytes held in memory, and the JPEG steps that
// read its EXIF orientation and ICC profile and turn the pixels by that orientation.
#pragma once

#include <cstdint>

#include "engine/images/image_bitmap.h"

extern "C" {

// One full-canvas frame per image of the file, in file order; false for bad or short data.
// The most decoded pixel bytes one image may make, all its frames together: a small file can
// declare a huge canvas or many frames, and is refused before they are allocated.
constexpr uint64_t kQVImageDecodeByteLimit = uint64_t{1} << 30;

[[nodiscard]] bool QVImageDecodeGIF(const uint8_t* bytes, uint32_t length, QVImageFrame*& r_frames,
                                    uint32_t& r_count);
// One opaque frame; false for data libjpeg cannot decode.
[[nodiscard]] bool QVImageDecodeJPEG(const uint8_t* bytes, uint32_t length, QVImageFrame*& r_frames,
                                     uint32_t& r_count);

// The orientation (tag 274) of the first directory of an APP1 marker's data ("Exif", two zero
// bytes, then a TIFF header in either byte order); false when the marker gives none.
[[nodiscard]] bool QVJPEGExifOrientation(const uint8_t* marker, uint32_t length,
                                         uint16_t& r_orientation);

// One APP2 marker's data as the profile joiner reads it.
struct QVJPEGMarker {
    const uint8_t* data;
    uint32_t length;
};
// The "ICC_PROFILE" chunks of the markers joined in sequence order, in a QVMemoryAllocate block;
// false when the chunks disagree on their count, one is missing or repeats, or none holds bytes.
[[nodiscard]] bool QVJPEGJoinICCProfile(const QVJPEGMarker* markers, uint32_t count,
                                        uint8_t*& r_profile, uint32_t& r_length);

// Turns the bitmap in place by an EXIF orientation (1 to 8; others change nothing); false when
// the transposed pixels cannot be allocated, the bitmap then unchanged.
[[nodiscard]] bool QVImageBitmapApplyExifOrientation(uint32_t orientation, QVImageBitmap* bitmap);

}  // extern "C"
