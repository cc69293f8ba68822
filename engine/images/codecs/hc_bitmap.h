// HyperCard pictures: the compressed bitmaps of BMAP blocks, ICON and CURS resources, held as
// 1-bit planes between parsing and building, and the 32-bit bitmap an image is made of.
#pragma once

#include <cstdint>

#include "engine/images/codecs/legacy_storage.h"
#include "engine/images/image_bitmap.h"
#include "engine/platform/geometry.h"
#include "foundation/value.h"

// What the decoder and the parsers keep from one picture to the next. The engine owns one for
// the life of the process: the pattern table carries over from bitmap to bitmap and from import
// to import; the importer sets the places back to 0, 0 before it walks a resource fork.
struct QVHcBitmapState {
    uint8_t pattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    uint16_t icon_x = 0;
    uint16_t icon_y = 0;
    uint16_t cursor_x = 0;
    uint16_t cursor_y = 0;
};

// Where the decoder's lines go (the importer's hcImportStat); each call is one whole line.
class QVHcReportSink {
public:
    virtual ~QVHcReportSink() = default;
    virtual void Report(const char* line) = 0;
};

// A 1-bit plane, rows from the top, the most significant bit of a byte leftmost; set bits are
// black (an image plane) or inside the picture (a mask plane). The record that holds it frees
// it (std::free).
struct QVHcPlane {
    uint8_t* bits = nullptr;
    uint32_t row_bytes = 0;
    uint32_t rows = 0;
};

// Decodes the encoded data of width × height pixels into a new zero-filled plane of height rows
// of ⌈width ÷ 32⌉ × 4 bytes, which the caller frees (std::free). Writes past the image are
// dropped and reading stops at the end of the data; an unknown opcode, an overrun and data that
// end early are reported and leave the rows written so far. The pattern table is the state's.
// False only when the plane cannot be allocated (none then).
[[nodiscard]] bool QVHcDecodeBitmap(const uint8_t* data, uint32_t size, uint32_t width,
                                    uint32_t height, QVHcBitmapState& x_state, QVHcReportSink* sink,
                                    QVHcPlane& r_plane);

// A picture's pixels ready for an image control, which the importer makes from the template
// image: its id, rectangle, visibility, name, hot spot and the compressed content.
struct QVHcImageContent {
    uint32_t id = 0;
    QVRectangle rectangle = {0, 0, 0, 0};
    bool visible = true;
    QVNameRef name = nullptr;  // a reference of the content's
    int16_t x_hot = 1;
    int16_t y_hot = 1;
    QVImageCompressedBitmap* record = nullptr;  // the content's; give it to the image control

    QVHcImageContent() = default;
    QVHcImageContent(const QVHcImageContent&) = delete;
    QVHcImageContent& operator=(const QVHcImageContent&) = delete;
    ~QVHcImageContent();
};

// One card or background picture, icon or cursor.
class QVHcBitmap {
public:
    QVHcBitmap();
    virtual ~QVHcBitmap();
    QVHcBitmap(const QVHcBitmap&) = delete;
    QVHcBitmap& operator=(const QVHcBitmap&) = delete;

    // A BMAP block whole (its 12-byte head included) of the file's format version (1 or 2):
    // the id, the rectangles on 32-pixel boundaries and the decoded planes. False, with nothing
    // decoded, when the block is too short for its fields or its mask data run past it; a plane
    // that cannot be allocated is left out (true). The importer raises its id counter by `id`.
    [[nodiscard]] bool ParseBmap(const uint8_t* block, uint32_t size, uint32_t version,
                                 QVHcBitmapState& x_state, QVHcReportSink* sink);
    // An ICON resource's bytes: 32 rows of 4 bytes at the next free icon place, which moves on
    // (16 icons a row). False when the resource holds fewer than 128 bytes (the place stays).
    [[nodiscard]] bool ParseIcon(uint32_t id, QVNameRef name, const uint8_t* bytes, uint32_t size,
                                 QVHcBitmapState& x_state);
    // A CURS resource's bytes: image, mask and hot spot (vertical at 64, horizontal at 66) at
    // the next free cursor place (32 cursors a row). False when it holds fewer than 68 bytes.
    [[nodiscard]] bool ParseCursor(uint32_t id, QVNameRef name, const uint8_t* bytes, uint32_t size,
                                   QVHcBitmapState& x_state);

    // The composed pixels: opaque black where the image is set, opaque white inside the mask
    // elsewhere, transparent outside it, over the union of the rectangles (written back into
    // `image_rect`). False with no image plane or when the bitmap cannot be made; the planes
    // are freed either way.
    [[nodiscard]] bool BuildBitmap(QVImageBitmap*& r_bitmap);
    // BuildBitmap compressed as the paint compression asks (dithered when `dither`), with what
    // the image control takes from the record. False as BuildBitmap, or when compressing fails.
    [[nodiscard]] bool BuildImage(bool dither, QVHcImageContent& r_content);

    uint32_t id = 0;
    QVRectangle image_rect = {0, 0, 0, 0};
    QVRectangle mask_rect = {0, 0, 0, 0};
    uint8_t visible = 1;  // the card or background builder sets it
    QVHcPlane mask;
    QVHcPlane image;
    QVNameRef name;  // a reference of the record's, the empty name by default
    int16_t x_hot = 1;
    int16_t y_hot = 1;
};
