// The oldest stored form of an image's pixels: run-length encoded 32-bit words, packed palette
// indexes or one bit plane a colour, with a 1-bit opacity mask; and the record that holds any
// stored form of an image (the run-length kind or encoded GIF, JPEG, PNG or drawing bytes).
#pragma once

#include <cstdint>

#include "engine/images/image_bitmap.h"

// Kind 0 is the run-length form; the others are kQVImageCompression* of the loaders.
struct QVImageCompressedBitmap {
    uint32_t kind;
    uint8_t* data;
    uint32_t size;
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    QVColor* colors;
    uint32_t color_count;
    uint8_t* mask;
    uint32_t mask_size;
    // One stream a colour when there are 1 to 8 colours.
    uint8_t** planes;
    uint32_t* plane_sizes;
};

constexpr uint32_t kQVImageCompressionRunLength = 0;

extern "C" {

[[nodiscard]] bool QVImageCompressedBitmapCreate(uint32_t kind, QVImageCompressedBitmap*& r_record);
[[nodiscard]] bool QVImageCompressedBitmapCopy(const QVImageCompressedBitmap* record,
                                               QVImageCompressedBitmap*& r_copy);
void QVImageCompressedBitmapDestroy(QVImageCompressedBitmap* record);

// Packets of a control byte (bit 7 a run, the low bits the count, 1 to 127) and a payload;
// words are written most significant byte first. The streams are new blocks of their length.
[[nodiscard]] bool QVRunLengthEncodeWords(const uint32_t* words, uint32_t count, uint8_t*& r_stream,
                                          uint32_t& r_length);
[[nodiscard]] bool QVRunLengthEncodeBytes(const uint8_t* bytes, uint32_t count, uint8_t*& r_stream,
                                          uint32_t& r_length);
// Each row padded with zeros to a multiple of 4 bytes, the whole block one byte stream.
[[nodiscard]] bool QVRunLengthEncodeRows(const uint8_t* rows, uint32_t row_bytes,
                                         uint32_t row_count, uint8_t*& r_stream,
                                         uint32_t& r_length);
// Fail when a payload runs past the stream or a count past the destination; nothing is
// written beyond the capacity.
[[nodiscard]] bool QVRunLengthDecodeWords(const uint8_t* stream, uint32_t length, uint32_t* words,
                                          uint32_t capacity);
[[nodiscard]] bool QVRunLengthDecodeBytes(const uint8_t* stream, uint32_t length, uint8_t* bytes,
                                          uint32_t capacity);
[[nodiscard]] bool QVRunLengthDecodeRows(const uint8_t* stream, uint32_t length, uint8_t* rows,
                                         uint32_t row_bytes, uint32_t row_count);

[[nodiscard]] bool QVImageBitmapCompressRunLength(const QVImageBitmap* bitmap,
                                                  QVImageCompressedBitmap*& r_record);
[[nodiscard]] bool QVImageIndexedBitmapCompressRunLength(const QVImageIndexedBitmap* indexed,
                                                         QVImageCompressedBitmap*& r_record);
// A new straight bitmap of the record's pixels.
[[nodiscard]] bool QVImageCompressedBitmapDecodeRunLength(const QVImageCompressedBitmap* record,
                                                          QVImageBitmap*& r_bitmap);
// Every pixel whose bit is set (most significant first) becomes the value.
void QVImageBitmapPaintPlane(QVImageBitmap* bitmap, const uint8_t* rows, uint32_t row_bytes,
                             uint32_t pixel);

// The bitmap in the stored form the paint compression asks for: the run-length kind for "paint"
// when no alpha is partial, GIF (dithered by the flag) for "gif", JPEG for "jpeg", else PNG.
[[nodiscard]] bool QVImageBitmapCompress(const QVImageBitmap* bitmap, bool dither,
                                         QVImageCompressedBitmap*& r_record);

}  // extern "C"
