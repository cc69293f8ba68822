/*
 * Clears areas of 32-bit rasters and applies 8-bit masks to them. QVRasterApplyMask clips the mask
 * to the raster, zeroes everything outside the overlap, then sends each remaining row to the plain
 * or the block-wise row routine. Both compute pixels through Masked, so they agree as long as
 * pixels and mask share no memory.
 */
#include "engine/platform/raster_mask.h"

#include <algorithm>
#include <cstring>

namespace {

// The mask value replaces the pixel's top byte instead of combining with it: a top byte of 0x40
// under mask 0x80 becomes 0x80.
inline uint32_t Masked(uint32_t pixel, uint32_t m) {
    return (m << 24) | (uint32_t{QVGPremultiplyChannel((pixel >> 16) & 0xFF, m)} << 16) |
           (uint32_t{QVGPremultiplyChannel((pixel >> 8) & 0xFF, m)} << 8) |
           QVGPremultiplyChannel(pixel & 0xFF, m);
}

uint8_t* Row(const QVGRaster& raster, uint32_t y) {
    return static_cast<uint8_t*>(raster.pixels) + size_t(y) * raster.stride;
}

void ClearRows(const QVGRaster& raster, uint32_t top, uint32_t bottom, uint32_t left,
               uint32_t right) {
    for (uint32_t y = top; y < bottom; ++y)
        std::memset(Row(raster, y) + size_t(left) * 4, 0, size_t(right - left) * 4);
}

// The two ranges do not share a byte, so the wide path may read ahead.
bool Apart(const uint32_t* pixels, const uint8_t* mask, uint32_t count) {
    // Pixels take four bytes and mask entries one. With 8 pixels at address 100, the pixels end
    // before 132, so a mask at 92 or 132 passes and one at 131 fails.
    auto p = reinterpret_cast<uintptr_t>(pixels);
    auto m = reinterpret_cast<uintptr_t>(mask);
    return m + count <= p || p + size_t(count) * 4 <= m;
}

}  // namespace

extern "C" {

void QVRasterClearRect(const QVGRaster& raster, QVGIntegerRectangle rectangle) {
    if (raster.pixels == nullptr) return;
    // After clipping to the raster the origin cannot be negative, which the unsigned casts below
    // rely on.
    QVGIntegerRectangle area =
        QVGIntegerRectangleIntersection(rectangle, {0, 0, raster.width, raster.height});
    if (area.width == 0 || area.height == 0) return;
    ClearRows(raster, uint32_t(area.y), uint32_t(area.y) + area.height, uint32_t(area.x),
              uint32_t(area.x) + area.width);
}

void QVMaskRowApply(uint32_t* pixels, const uint8_t* mask, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        pixels[i] = Masked(pixels[i], mask[i]);
}

void QVMaskRowApplyWide(uint32_t* pixels, const uint8_t* mask, uint32_t count) {
    uint32_t i = 0;
    // Works on local copies, eight pixels at a time; 19 pixels make two blocks and leave 3 for the
    // plain routine.
    for (; i + 8 <= count; i += 8) {
        uint32_t block[8];
        uint8_t alpha[8];
        std::memcpy(block, pixels + i, sizeof block);
        std::memcpy(alpha, mask + i, sizeof alpha);
        for (uint32_t k = 0; k < 8; ++k)
            block[k] = Masked(block[k], alpha[k]);
        std::memcpy(pixels + i, block, sizeof block);
    }
    QVMaskRowApply(pixels + i, mask + i, count - i);
}

void QVRasterApplyMask(QVGRaster& x_raster, const QVMaskRaster& mask, int32_t x, int32_t y) {
    // Set even when there are no pixels to change.
    x_raster.format = kQVGRasterFormatPremultiplied;
    if (x_raster.pixels == nullptr) return;
    QVGIntegerRectangle inside = QVGIntegerRectangleIntersection(
        {x, y, mask.width, mask.height}, {0, 0, x_raster.width, x_raster.height});
    // Without an overlap or mask bytes, nothing shows through, so the whole raster is zeroed.
    if (inside.width == 0 || inside.height == 0 || mask.bytes == nullptr) {
        ClearRows(x_raster, 0, x_raster.height, 0, x_raster.width);
        return;
    }
    uint32_t left = uint32_t(inside.x);
    uint32_t top = uint32_t(inside.y);
    uint32_t right = left + inside.width;
    uint32_t bottom = top + inside.height;
    // For a 10 by 10 raster and a 4 by 4 mask at (-1, 3), this clears rows 0 to 2 and 7 to 9, then
    // columns 3 to 9 of the rows between.
    ClearRows(x_raster, 0, top, 0, x_raster.width);
    ClearRows(x_raster, bottom, x_raster.height, 0, x_raster.width);
    ClearRows(x_raster, top, bottom, 0, left);
    ClearRows(x_raster, top, bottom, right, x_raster.width);
    for (uint32_t row = top; row < bottom; ++row) {
        auto* pixels = reinterpret_cast<uint32_t*>(Row(x_raster, row)) + left;
        // Converts raster to mask coordinates: with that offset, raster row 3, column 0 reads mask
        // row 0, column 1.
        const uint8_t* alpha =
            mask.bytes + size_t(int64_t(row) - y) * mask.stride + size_t(int64_t(left) - x);
        if (inside.width > 7 && Apart(pixels, alpha, inside.width))
            QVMaskRowApplyWide(pixels, alpha, inside.width);
        else
            QVMaskRowApply(pixels, alpha, inside.width);
    }
}

}  // extern "C"
