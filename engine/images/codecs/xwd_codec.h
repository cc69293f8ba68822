// The X window dump reader: 25 big-endian header fields, the window name, a colour table and
// rows of 1, 4, 8, 16, 24 or 32 bits a pixel. Also the loader of streams no signature names.
#pragma once

#include <cstdint>

#include "engine/images/codecs/image_loader.h"

struct QVXWDHeader {
    uint32_t header_size;
    uint32_t version;
    uint32_t depth;
    uint32_t width;
    uint32_t height;
    uint32_t byte_order;  // 1: most significant byte first
    uint32_t bits_per_pixel;
    uint32_t bytes_per_line;
    uint32_t red_mask;
    uint32_t green_mask;
    uint32_t blue_mask;
    uint32_t color_count;
};

class QVXWDImageLoader : public QVImageLoader {
public:
    using QVImageLoader::QVImageLoader;
    QVImageLoaderFormat GetFormat() const override { return kQVImageFormatXWD; }

protected:
    bool LoadHeader(uint32_t& r_width, uint32_t& r_height, int32_t& r_hot_x, int32_t& r_hot_y,
                    QVStringRef& r_name, uint32_t& r_frame_count,
                    QVImageMetadata& r_metadata) override;
    bool LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count) override;

private:
    QVXWDHeader m_header = {};
};
