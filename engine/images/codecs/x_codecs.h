// The readers of X bitmaps and pixmaps: C source texts read line by line, the bitmap's size and
// hot spot from its defines and its bits from a hexadecimal array, the pixmap's colours from its
// colour lines and its pixels from quoted rows of keys.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/images/codecs/image_loader.h"

// What a "#define" line's name ends in; the suffix is cut off the name.
enum QVXBMDefine : uint32_t {
    kQVXBMDefineOther = 0,
    kQVXBMDefineWidth = 1,
    kQVXBMDefineHeight = 2,
    kQVXBMDefineHotX = 3,
    kQVXBMDefineHotY = 4,
    kQVXBMDefineFormat = 5,
    kQVXBMDefineColorCount = 6,
    kQVXBMDefineCharsPerPixel = 7,
};

// "#define name value": false unless the value is one integer.
[[nodiscard]] bool QVXBMParseDefine(const char* line, std::string& r_name, QVXBMDefine& r_code,
                                    int32_t& r_value);

class QVXBMImageLoader : public QVImageLoader {
public:
    using QVImageLoader::QVImageLoader;
    QVImageLoaderFormat GetFormat() const override { return kQVImageFormatXBM; }

protected:
    bool LoadHeader(uint32_t& r_width, uint32_t& r_height, int32_t& r_hot_x, int32_t& r_hot_y,
                    QVStringRef& r_name, uint32_t& r_frame_count,
                    QVImageMetadata& r_metadata) override;
    bool LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count) override;

private:
    static constexpr uint32_t kLineSize = 128;
    char m_line[kLineSize] = {};
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

// A colour text: "#RRGGBB", a name or "#" form the display knows, or "none" (transparent).
[[nodiscard]] bool QVXPMParseColor(std::string_view text, uint32_t& r_pixel);
// A colour line's key and the colour of its most preferred context.
[[nodiscard]] bool QVXPMParseColorLine(const char* line, uint32_t chars_per_pixel,
                                       std::string& r_key, uint32_t& r_pixel);

class QVXPMImageLoader : public QVImageLoader {
public:
    using QVImageLoader::QVImageLoader;
    QVImageLoaderFormat GetFormat() const override { return kQVImageFormatXPM; }

protected:
    bool LoadHeader(uint32_t& r_width, uint32_t& r_height, int32_t& r_hot_x, int32_t& r_hot_y,
                    QVStringRef& r_name, uint32_t& r_frame_count,
                    QVImageMetadata& r_metadata) override;
    bool LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count) override;

private:
    static constexpr uint32_t kLineSize = 2048;
    [[nodiscard]] bool ReadLine();
    char m_line[kLineSize] = {};
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_chars_per_pixel = 0;
    // Keys compared whole; the first line of a key wins.
    std::map<std::string, uint32_t, std::less<>> m_colors;
};
