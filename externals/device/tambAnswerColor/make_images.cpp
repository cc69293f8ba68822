// Writes the picker's three images into its resource folder: the hue-saturation field (hue
// rising to the right, saturation to the top, at full brightness) and the two selector marks.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "externals/sdk/platform/images.h"
#include "externals/sdk/platform/views.h"

namespace {

// Encodes RGBA pixels, four bytes each in rows of width, as PNG and writes the file. False means
// the image could not be made, the file could not be opened, or the bytes did not all reach it.
bool Write(const std::string& path, uint32_t width, uint32_t height, std::vector<uint8_t> pixels) {
    ZPImage* image = ZPImage::MakeRgba(width, height, std::move(pixels));
    if (image == nullptr) return false;
    std::string png = image->PngRepresentation();
    image->Release();
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = fwrite(png.data(), 1, png.size(), file) == png.size();
    // fclose stands first so the file is closed even after a short write, and its result counts
    // because buffered bytes may fail only when flushed. An empty encoding is a failure too.
    return fclose(file) == 0 && written && !png.empty();
}

// A mark: an opaque ring (or bar outline) on transparent pixels.
std::vector<uint8_t> Mark(uint32_t width, uint32_t height, bool ring) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 0);
    // For the 15 by 15 ring the centre is 7, 7 and the radius 6. Pixels less than 1 from that
    // circle are lit, so row 7 has columns 1 and 13.
    double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0, radius = width / 2.0 - 1.5;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            bool on = ring ? std::abs(std::hypot(x - cx, y - cy) - radius) < 1.0
                           : x == 0 || x + 1 == width || y == 0 || y + 1 == height;
            if (!on) continue;
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = p[1] = p[2] = ring ? 255 : 0;
            p[3] = 255;
        }
    }
    return pixels;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    const uint32_t size = 256;
    std::vector<uint8_t> field(size_t(size) * size * 4);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0;
            // Column 0 is hue 0 and column 255 hue 1; row 0 is full saturation and row 255 none,
            // the same directions the picker uses to turn a touch into a colour.
            ZPColor::HsbToRgb(x / double(size - 1), 1 - y / double(size - 1), 1, r, g, b);
            uint8_t* p = &field[(size_t(y) * size + x) * 4];
            p[0] = static_cast<uint8_t>(r * 255 + 0.5);
            p[1] = static_cast<uint8_t>(g * 255 + 0.5);
            p[2] = static_cast<uint8_t>(b * 255 + 0.5);
            p[3] = 255;
        }
    }
    bool ok = Write(folder + "/HueSaturationGradient.png", size, size, std::move(field)) &&
              Write(folder + "/CrosshairSelector.png", 15, 15, Mark(15, 15, true)) &&
              Write(folder + "/HorizontalSelector.png", 9, 41, Mark(9, 41, false));
    if (!ok) fprintf(stderr, "%s: could not write the images in %s\n", argv[0], folder.c_str());
    return ok ? 0 : 1;
}
