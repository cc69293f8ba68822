// The PNG codec over libpng: a loader that reads every colour type and depth into 8-bit BGRA
// rows, colour-managed by the display or gamma-corrected to the screen, and the encoders of
// full-colour and palette-index bitmaps.
#pragma once

#include <png.h>

#include <cstdint>

#include "engine/images/codecs/image_loader.h"

class QVDisplay;
struct QVColorTransform;

class QVPNGImageLoader : public QVImageLoader {
public:
    using QVImageLoader::QVImageLoader;
    ~QVPNGImageLoader() override;
    QVImageLoaderFormat GetFormat() const override { return kQVImageFormatPNG; }

protected:
    bool LoadHeader(uint32_t& r_width, uint32_t& r_height, int32_t& r_hot_x, int32_t& r_hot_y,
                    QVStringRef& r_name, uint32_t& r_frame_count,
                    QVImageMetadata& r_metadata) override;
    bool LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count) override;

private:
    [[nodiscard]] bool ReadPixels(QVImageBitmap* bitmap);

    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    png_infop m_end = nullptr;
    QVDisplay* m_display = nullptr;
    QVColorTransform* m_transform = nullptr;
    int m_bit_depth = 0;
    int m_color_type = 0;
};

extern "C" {

// A bitmap that converts exactly to a palette goes as an 8-bit palette PNG, any other as RGB,
// or RGBA with transparency; a density in the metadata becomes pHYs. r_count is the bytes
// written, set only on success.
[[nodiscard]] bool QVImageBitmapExportPNG(const QVImageBitmap* bitmap,
                                          const QVImageMetadata* metadata, QVIOHandle* stream,
                                          uint32_t& r_count);
// Indexes always 8 bits deep; a transparent index gets alpha 0 in tRNS, every other entry 255.
[[nodiscard]] bool QVImageIndexedBitmapExportPNG(const QVImageIndexedBitmap* indexed,
                                                 const QVImageMetadata* metadata,
                                                 QVIOHandle* stream, uint32_t& r_count);

}  // extern "C"
