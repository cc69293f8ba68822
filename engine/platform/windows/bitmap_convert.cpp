/*
 * Moves pictures between GDI and the engine's 32-bit pixels, plays metafiles, and draws arcs and
 * pies into a context with an optional mask context beside it. QVBitmapCreateARGBSection underlies
 * the conversions: rendering a callback draws into two such sections, and handing an image to GDI
 * copies its pixels into one. QVImageToDIBSections first turns a graphics image into a
 * QVWinImageBitmap, deriving both transparency flags from the pixels, then passes it to
 * QVBitmapToDIBSections, which relies on those flags instead of scanning again. Colours stay
 * premultiplied until that last step flattens partial alpha onto white. The font and string
 * helpers at the end stand apart.
 */
#include "engine/platform/windows/bitmap_convert.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "graphics/image.h"

namespace {

constexpr uint32_t kPlaceableMagic = 0x9AC6CDD7;
constexpr uint32_t kEnhancedSignature = 0x464D4520;
constexpr size_t kPlaceableHeaderSize = 22;
constexpr double kPi = 3.14159265358979323846;

// Assembled byte by byte, little-endian, so the offset need not be aligned. Neither reader knows
// the size of the data; callers check it first.
uint16_t Read16(const uint8_t* bytes, size_t offset) {
    return uint16_t(bytes[offset] | (bytes[offset + 1] << 8));
}

uint32_t Read32(const uint8_t* bytes, size_t offset) {
    // Each byte is widened before its shift, since a byte of 0x80 or more promoted to int would
    // reach the sign bit when shifted by 24.
    return uint32_t(bytes[offset]) | (uint32_t(bytes[offset + 1]) << 8) |
           (uint32_t(bytes[offset + 2]) << 16) | (uint32_t(bytes[offset + 3]) << 24);
}

// Points rounded up from the placeable header's units, then as 96 DPI pixels in 0.01 mm.
int32_t PictureExtent(int16_t low, int16_t high, uint16_t units_per_inch) {
    if (units_per_inch == 0) return 0;
    // Adding units_per_inch - 1 makes the division round up for positive extents. An extent of
    // 1001 at 1440 units gives (72072 + 1439) / 1440 = 51 points, and then 51 * 2540 / 96 = 1349.
    int32_t points = ((int32_t(high) - low) * 72 + units_per_inch - 1) / units_per_inch;
    return points * 2540 / 96;
}

int CALLBACK WhiteRecord(HDC context, HANDLETABLE* table, const ENHMETARECORD* record, int count,
                         LPARAM) {
    // Set again before each record, because a record just played may have chosen another mix mode.
    // With R2_WHITE the pen and brush drawing comes out white whatever colours the metafile
    // selects.
    SetROP2(context, R2_WHITE);
    PlayEnhMetaFileRecord(context, table, record, UINT(count));
    // A nonzero result keeps the enumeration going; 0 would stop it after this record.
    return 1;
}

// Tells the two kinds apart by their signatures and returns an enhanced metafile the caller must
// delete, or null for data that is neither or that GDI rejects. The size tests come first, so a
// short block is not read past its end.
HENHMETAFILE MakeEnhanced(const uint8_t* bytes, size_t size) {
    if (size >= kPlaceableHeaderSize && Read32(bytes, 0) == kPlaceableMagic) {
        auto left = int16_t(Read16(bytes, 6));
        auto top = int16_t(Read16(bytes, 8));
        auto right = int16_t(Read16(bytes, 10));
        auto bottom = int16_t(Read16(bytes, 12));
        uint16_t units = Read16(bytes, 14);
        METAFILEPICT picture = {MM_ANISOTROPIC, LONG(PictureExtent(left, right, units)),
                                LONG(PictureExtent(top, bottom, units)), nullptr};
        // GDI expects the plain metafile without the placeable header, so both the pointer and the
        // size skip it. The bounds in that header survive only as the extents in picture.
        return SetWinMetaFileBits(UINT(size - kPlaceableHeaderSize), bytes + kPlaceableHeaderSize,
                                  nullptr, &picture);
    }
    if (size >= 44 && Read32(bytes, 40) == kEnhancedSignature)
        return SetEnhMetaFileBits(UINT(size), bytes);
    return nullptr;
}

// The screen's compatible context kept for every GDI rendering.
HDC RenderContext() {
    static HDC context = CreateCompatibleDC(nullptr);
    return context;
}

}  // namespace

HBITMAP QVBitmapCreateARGBSection(HDC context, uint32_t width, uint32_t height, void*& r_bits) {
    // The limit of 0x7FFF per side also keeps the byte count within 32 bits: 32767 * 32767 * 4 is
    // 4294705156, just under 2^32.
    if (width == 0 || height == 0 || width > 0x7FFF || height > 0x7FFF) return nullptr;
    BITMAPV4HEADER header = {};
    header.bV4Size = sizeof header;
    header.bV4Width = LONG(width);
    // A negative height asks GDI for top-down rows, so row 0 is at the start of the bits and y can
    // index them directly.
    header.bV4Height = -LONG(height);
    header.bV4Planes = 1;
    header.bV4BitCount = 32;
    header.bV4V4Compression = BI_BITFIELDS;
    header.bV4SizeImage = width * height * 4;
    header.bV4RedMask = 0xFF0000;
    header.bV4GreenMask = 0xFF00;
    header.bV4BlueMask = 0xFF;
    header.bV4AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(context, reinterpret_cast<BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    // r_bits is written only on success. The bits belong to the section and are gone once the
    // bitmap is deleted.
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr) DeleteObject(bitmap);
        return nullptr;
    }
    r_bits = bits;
    return bitmap;
}

void QVMetafilePlay(HDC context, HDC mask, const void* data, size_t size,
                    const QVRectangle& destination) {
    if (data == nullptr) return;
    HENHMETAFILE metafile = MakeEnhanced(static_cast<const uint8_t*>(data), size);
    if (metafile == nullptr) return;
    RECT area = {destination.x, destination.y, destination.x + int32_t(destination.width),
                 destination.y + int32_t(destination.height)};
    PlayEnhMetaFile(context, metafile, &area);
    if (mask != nullptr) {
        // WhiteRecord and the records themselves change the state of the mask context; the save
        // and restore bring its mix mode, pen, brush and the rest back for the caller.
        int saved = SaveDC(mask);
        EnumEnhMetaFile(mask, metafile, WhiteRecord, nullptr, &area);
        RestoreDC(mask, saved);
    }
    DeleteEnhMetaFile(metafile);
}

void QVDrawArcOrPie(HDC context, HDC mask, bool filled, int32_t left, int32_t top, int32_t right,
                    int32_t bottom, int32_t start, int32_t end) {
    if (start == end) return;
    if (filled) {
        // The box grows before the centre and the radials are computed, so a filled shape uses the
        // larger box throughout while an outline keeps the one given.
        right += 1;
        bottom += 1;
    }
    int32_t cx = (left + right) / 2;
    int32_t cy = (top + bottom) / 2;
    int32_t width = right - left;
    int32_t height = bottom - top;
    bool whole = start == end + 360;
    // GDI takes the ends of an arc as rays from the centre, so the point only has to lie in the
    // right direction. Scaling by the full width and height puts it outside the ellipse, which
    // loses less to rounding than a point on it. In a box of 200 by 100 centred on 0, 45 degrees
    // gives (141, -70); y is subtracted because it grows downwards.
    auto radial = [&](int32_t angle, int32_t& r_x, int32_t& r_y) {
        double radians = angle * kPi / 180;
        r_x = cx + int32_t(std::cos(radians) * width);
        r_y = cy - int32_t(std::sin(radians) * height);
    };
    int32_t sx = 0, sy = 0, ex = 0, ey = 0;
    radial(start, sx, sy);
    radial(end, ex, ey);
    // In a very small box the offsets can truncate to 0 and leave the end point on the centre,
    // where it gives no direction; moving it one down makes a ray again.
    if (ey == cy && ex == cx) ey += 1;
    for (HDC target : {context, mask}) {
        if (target == nullptr) continue;
        // A whole turn, such as start 360 and end 0, is drawn apart. Ellipse avoids the radius
        // line a pie would show, and Arc with the same point for both ends draws the complete
        // outline.
        if (whole)
            filled ? Ellipse(target, left, top, right, bottom)
                   : Arc(target, left, top, right, bottom, sx, sy, sx, sy);
        else if (filled)
            Pie(target, left, top, right, bottom, sx, sy, ex, ey);
        else
            Arc(target, left, top, right, bottom, sx, sy, ex, ey);
    }
}

// Draws the same picture twice, on black and on white: what covers the background looks the same
// in both, what lets it through differs. The callback therefore runs twice and must draw the same
// each time. The caller deletes the returned image; null means a missing callback or context, an
// unusable size or no memory.
QVWinImageBitmap* QVRenderGDIDrawingToBitmap(uint32_t width, uint32_t height,
                                             QVGDIDrawingCallback callback, void* data) {
    HDC context = RenderContext();
    if (context == nullptr || callback == nullptr) return nullptr;
    void* black_bits = nullptr;
    void* white_bits = nullptr;
    HBITMAP black = QVBitmapCreateARGBSection(context, width, height, black_bits);
    HBITMAP white = QVBitmapCreateARGBSection(context, width, height, white_bits);
    std::unique_ptr<QVWinImageBitmap> image(new (std::nothrow) QVWinImageBitmap);
    if (image != nullptr) {
        image->pixels = new (std::nothrow) uint32_t[size_t(width) * height];
        image->width = width;
        image->height = height;
        image->stride = width * 4;
    }
    // The results are checked together after all the allocations, so that a partial failure still
    // reaches the common clean-up below.
    bool made =
        black != nullptr && white != nullptr && image != nullptr && image->pixels != nullptr;
    if (made) {
        RECT all = {0, 0, LONG(width), LONG(height)};
        for (HBITMAP section : {black, white}) {
            HGDIOBJ old = SelectObject(context, section);
            FillRect(
                context, &all,
                static_cast<HBRUSH>(GetStockObject(section == black ? BLACK_BRUSH : WHITE_BRUSH)));
            callback(context, data);
            // GDI may batch its drawing; without the flush the bits read below could lack the last
            // calls.
            GdiFlush();
            // The section is taken out of the shared context here, because DeleteObject fails on a
            // bitmap that is still selected.
            SelectObject(context, old);
        }
        const auto* on_black = static_cast<const uint32_t*>(black_bits);
        const auto* on_white = static_cast<const uint32_t*>(white_bits);
        for (size_t i = 0; i < size_t(width) * height; ++i) {
            // One channel is enough, since black and white backgrounds differ equally in all
            // three. Untouched, red is 0 and 255, so alpha is 0. Red 200 at half cover gives about
            // 100 and 227: the difference is 127 and alpha 128.
            uint32_t b = (on_black[i] >> 16) & 0xFF;
            uint32_t w = (on_white[i] >> 16) & 0xFF;
            uint32_t difference = (w - b) & 0xFF;
            uint32_t alpha = (255 - difference) & 0xFF;
            // The colour seen on black is already the source multiplied by its alpha, because
            // black adds nothing; the result is premultiplied without further work.
            image->pixels[i] = (alpha << 24) | (on_black[i] & 0xFFFFFF);
            if (b != w) image->has_transparency = true;
            if (difference != 0 && difference != 255) image->has_alpha = true;
        }
    }
    if (black != nullptr) DeleteObject(black);
    if (white != nullptr) DeleteObject(white);
    return made ? image.release() : nullptr;
}

// On success the caller owns both bitmaps, and r_mask is null for an image without transparency.
// On failure neither output is written and nothing is left allocated.
bool QVBitmapToDIBSections(HDC context, const QVWinImageBitmap& image, HBITMAP& r_color,
                           HBITMAP& r_mask) {
    void* bits = nullptr;
    HBITMAP color = QVBitmapCreateARGBSection(context, image.width, image.height, bits);
    if (color == nullptr || image.pixels == nullptr) {
        if (color != nullptr) DeleteObject(color);
        return false;
    }
    auto* out = static_cast<uint32_t*>(bits);
    // Copied row by row because the image's stride may be larger than width * 4, while rows of a
    // 32-bit section are packed.
    for (uint32_t y = 0; y < image.height; ++y)
        std::memcpy(out + size_t(y) * image.width,
                    reinterpret_cast<const uint8_t*>(image.pixels) + size_t(y) * image.stride,
                    size_t(image.width) * 4);
    HBITMAP mask = nullptr;
    if (image.has_transparency) {
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colors[2];
        } info = {};
        info.header.biSize = sizeof info.header;
        info.header.biWidth = LONG(image.width);
        info.header.biHeight = -LONG(image.height);
        info.header.biPlanes = 1;
        info.header.biBitCount = 1;
        info.header.biCompression = BI_RGB;
        // One-bit rows are padded to 32 bits: a width of 33 rounds up to 64 bits, 8 bytes a row,
        // the same as row_bytes below.
        info.header.biSizeImage = ((image.width + 31) & ~31u) * image.height / 8;
        info.colors[0] = {255, 255, 255, 0};
        info.colors[1] = {0, 0, 0, 0};
        void* mask_bits = nullptr;
        mask = CreateDIBSection(context, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                &mask_bits, nullptr, 0);
        if (mask == nullptr || mask_bits == nullptr) {
            if (mask != nullptr) DeleteObject(mask);
            DeleteObject(color);
            return false;
        }
        uint32_t row_bytes = ((image.width + 7) / 8 + 3) & ~3u;
        auto* rows = static_cast<uint8_t*>(mask_bits);
        std::memset(rows, 0, size_t(row_bytes) * image.height);
        // Reads the alpha from the copied pixels, so it has to run before the flattening below
        // makes them opaque. The leftmost pixel is the high bit: x = 10 sets 0x80 >> 2 = 0x20 in
        // byte 1.
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x)
                if ((out[size_t(y) * image.width + x] >> 24) == 0)
                    rows[size_t(y) * row_bytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
    if (image.has_alpha) {
        for (size_t i = 0; i < size_t(image.width) * image.height; ++i) {
            uint32_t pixel = out[i];
            uint32_t alpha = pixel >> 24;
            if (alpha == 0) {
                // Fully transparent pixels become opaque white, the same background the partial
                // ones are blended with.
                out[i] = 0xFFFFFFFF;
            } else if (alpha != 255) {
                uint32_t back = 255 - alpha;
                auto onto = [&](uint32_t shift) {
                    // For premultiplied colour, blending onto white only adds 255 - alpha to each
                    // channel. 0x80800000 has back = 127 and becomes 0xFFFF7F7F. The minimum stops
                    // a channel larger than its alpha from spilling into the next one.
                    return std::min<uint32_t>(((pixel >> shift) & 0xFF) + back, 255) << shift;
                };
                out[i] = 0xFF000000 | onto(16) | onto(8) | onto(0);
            }
        }
    }
    r_color = color;
    r_mask = mask;
    return true;
}

bool QVImageToDIBSections(HDC context, QVGImageRef image, HBITMAP& r_color, HBITMAP& r_mask) {
    QVGRaster raster = {};
    if (image == nullptr || !QVGImageGetRaster(image, raster) || raster.width == 0 ||
        raster.height == 0 || raster.pixels == nullptr)
        return false;
    QVWinImageBitmap bitmap;
    size_t count = size_t(raster.width) * raster.height;
    // The division finds a product that wrapped where size_t has 32 bits, and the second test
    // keeps count * 4 bytes representable.
    if (count / raster.width != raster.height || count > SIZE_MAX / 4) return false;
    bitmap.pixels = new (std::nothrow) uint32_t[count];
    if (bitmap.pixels == nullptr) return false;
    bitmap.width = raster.width;
    bitmap.height = raster.height;
    bitmap.stride = raster.width * 4;
    // Premultiplied pixels as they are, opaque ones with a whole alpha, a mask as black under
    // its coverage; the flags follow what the pixels hold.
    for (uint32_t y = 0; y < raster.height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(raster.pixels) + size_t(y) * raster.stride;
        uint32_t* out = bitmap.pixels + size_t(y) * raster.width;
        for (uint32_t x = 0; x < raster.width; ++x) {
            uint32_t pixel;
            if (raster.format == kQVGRasterFormatAlphaMask) {
                // A mask has one byte per pixel; coverage 0x80 becomes 0x80000000, black at half
                // alpha.
                pixel = uint32_t(row[x]) << 24;
            } else {
                std::memcpy(&pixel, row + size_t(x) * 4, 4);
                if (raster.format == kQVGRasterFormatOpaque) pixel |= 0xFF000000;
            }
            uint32_t alpha = pixel >> 24;
            // Partial alpha sets both flags, an alpha of 0 only the first: such an image gets a
            // mask section but no flattening.
            if (alpha != 255) bitmap.has_transparency = true;
            if (alpha != 0 && alpha != 255) bitmap.has_alpha = true;
            out[x] = pixel;
        }
    }
    return QVBitmapToDIBSections(context, bitmap, r_color, r_mask);
}

int32_t QVFontHeightScaled(double factor, HFONT font) {
    LOGFONTW description = {};
    if (font == nullptr || GetObjectW(font, sizeof description, &description) == 0) return 0;
    // lfHeight is negative when it states a character height, hence the sign change: -16 with a
    // factor of 384 gives 16 * 384 / 256 = 24.
    return int32_t(-double(description.lfHeight) * factor / 256);
}

wchar_t* QVUtf8ToWideString(const char* text) {
    if (text == nullptr) return nullptr;
    // A length of -1 makes the count include the terminator, so even an empty string needs one
    // element and the result is terminated by the conversion itself.
    int count = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (count <= 0) return nullptr;
    auto* wide = new (std::nothrow) wchar_t[size_t(count)];
    if (wide != nullptr) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, count);
    return wide;
}

// Goes through UTF-16, as Windows has no direct conversion. Characters the system's ANSI code page
// lacks are replaced by its default character, so the result may not convert back.
char* QVUtf8ToAnsiString(const char* text) {
    std::unique_ptr<wchar_t[]> wide(QVUtf8ToWideString(text));
    if (wide == nullptr) return nullptr;
    int count = WideCharToMultiByte(CP_ACP, 0, wide.get(), -1, nullptr, 0, nullptr, nullptr);
    if (count <= 0) return nullptr;
    auto* ansi = new (std::nothrow) char[size_t(count)];
    if (ansi != nullptr)
        WideCharToMultiByte(CP_ACP, 0, wide.get(), -1, ansi, count, nullptr, nullptr);
    return ansi;
}
