// The JPEG codec over libjpeg: a loader that reads the header, markers and density first and
// the rows on request, and the encoder of baseline RGB at the "jpegquality" setting.
#pragma once

#include <cstdint>

#include "engine/images/codecs/image_loader.h"

struct QVJPEGDecoding;

// One opaque frame, turned by the EXIF orientation (the header's size already is).
class QVJPEGImageLoader : public QVImageLoader {
public:
    using QVImageLoader::QVImageLoader;
    ~QVJPEGImageLoader() override;
    QVImageLoaderFormat GetFormat() const override { return kQVImageFormatJPEG; }

protected:
    bool LoadHeader(uint32_t& r_width, uint32_t& r_height, int32_t& r_hot_x, int32_t& r_hot_y,
                    QVStringRef& r_name, uint32_t& r_frame_count,
                    QVImageMetadata& r_metadata) override;
    bool LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count) override;

private:
    QVJPEGDecoding* m_decoding = nullptr;
};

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
