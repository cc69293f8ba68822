// The BMP reader: a loader that reads the file and info headers first and the colour table and
// rows on request, every field little-endian whatever the engine's byte order.
#pragma once

#include <cstdint>

#include "engine/images/codecs/image_loader.h"

struct QVBMPInfoHeader {
    uint32_t header_size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bit_count;
    uint32_t compression;  // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
    uint32_t colors_used;
    uint32_t red_mask;
    uint32_t green_mask;
    uint32_t blue_mask;
    uint32_t alpha_mask;
};

extern "C" {

// The bitmap as a whole BMP file: the exact palette form at 1, 4 or 8 bits with its colour
// table when there is one, else 24 bits; the file size in r_size. A failed write stops it.
[[nodiscard]] bool QVImageBitmapExportBMP(const QVImageBitmap* bitmap, QVIOHandle* stream,
                                          uint64_t& r_size);

}  // extern "C"

class QVBMPImageLoader : public QVImageLoader {
public:
    using QVImageLoader::QVImageLoader;
    QVImageLoaderFormat GetFormat() const override { return kQVImageFormatBMP; }

protected:
    bool LoadHeader(uint32_t& r_width, uint32_t& r_height, int32_t& r_hot_x, int32_t& r_hot_y,
                    QVStringRef& r_name, uint32_t& r_frame_count,
                    QVImageMetadata& r_metadata) override;
    bool LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count) override;

private:
    [[nodiscard]] bool ReadColorTable(uint32_t* table, uint32_t table_size);
    [[nodiscard]] bool DecodePlain(QVImageBitmap* bitmap, const uint32_t* table);
    [[nodiscard]] bool DecodeRunLength(QVImageBitmap* bitmap, const uint32_t* table);
    [[nodiscard]] bool DecodeBitFields(QVImageBitmap* bitmap);
    uint32_t* Row(QVImageBitmap* bitmap, uint32_t y) const;

    QVBMPInfoHeader m_info = {};
    bool m_top_down = false;
    bool m_core = false;
    uint32_t m_pixel_offset = 0;  // from the file header
    uint64_t m_table_at = 0;      // where the colour table starts in the stream
};
