/*
 * Reads a PNG into a 32-bit bitmap and writes bitmaps as PNG, all through libpng. LoadHeader
 * creates the read structures and takes the stream up to the first pixel data; LoadFrames must
 * follow on the same loader, as ReadPixels goes on with the same structures and stream position.
 * libpng reports errors by a long jump, so each function that makes it read or write sets its own
 * setjmp, and what needs freeing is held outside that function: in the loader, in Encoding or by
 * the caller. Export tries a palette first and takes full colour when the bitmap does not convert.
 */
#include "engine/images/codecs/png_codec.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "engine/exec/engine_settings.h"
#include "engine/images/image_codecs.h"
#include "engine/platform/color_space.h"
#include "engine/platform/display.h"
#include "engine/platform/io_handle.h"
#include "foundation/value.h"

namespace {

// A short or failed read ends in png_error, which does not return but jumps to the setjmp of
// LoadHeader or ReadPixels. The size check keeps the 32-bit cast from cutting the count.
void ReadFromStream(png_structp png, png_bytep bytes, png_size_t count) {
    auto* stream = static_cast<QVIOHandle*>(png_get_io_ptr(png));
    if (count > UINT32_MAX ||
        QVIOReadExact(bytes, static_cast<uint32_t>(count), stream) != kQVIOStatusOk)
        png_error(png, "pnglib read error");
}

// What the write callback gets from libpng: the target stream, not owned, and the bytes written so
// far, which become the caller's r_count.
struct Writer {
    QVIOHandle* stream;
    uint32_t total;
};

void WriteToStream(png_structp png, png_bytep bytes, png_size_t count) {
    auto* writer = static_cast<Writer*>(png_get_io_ptr(png));
    // Written as a subtraction so that the sum cannot wrap: output past the 32-bit range fails
    // instead of giving a small, wrong total.
    if (count > UINT32_MAX - writer->total ||
        !writer->stream->Write(bytes, static_cast<uint32_t>(count)))
        png_error(png, "pnglib write error");
    writer->total += static_cast<uint32_t>(count);
}

// Does nothing, but has to be there: given no flush function, libpng falls back on its stdio one
// and would treat the stream as a FILE.
void FlushStream(png_structp) {}

uint8_t* RowBytes(const QVImageBitmap* bitmap, uint32_t y) {
    return reinterpret_cast<uint8_t*>(bitmap->data) + size_t{y} * bitmap->stride;
}

// The most pixels one side may have: the library refuses a larger header before allocating.
constexpr uint32_t kSideLimit = uint32_t(kQVImageDecodeByteLimit / 4);

// The colour space the file describes, first match of iCCP, sRGB, cHRM with gAMA; false for
// none of them.
bool DescribeColourSpace(png_structp png, png_infop info, QVColorSpaceInfo& r_space) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) != 0) {
        r_space.kind = kQVColorSpaceEmbeddedProfile;
        // The profile still belongs to info, so r_space may be used only while info lives.
        r_space.profile = profile;
        r_space.profile_size = length;
        return true;
    }
    int intent = 0;
    if (png_get_sRGB(png, info, &intent) != 0) {
        r_space.kind = kQVColorSpaceStandardRGB;
        r_space.intent = uint32_t(intent);
        return true;
    }
    double gamma = 0;
    // Both chunks are needed. With only one of them there is no full description, and ReadPixels
    // corrects by gamma alone.
    if (png_get_valid(png, info, PNG_INFO_cHRM) != 0 && png_get_gAMA(png, info, &gamma) != 0) {
        r_space.kind = kQVColorSpaceCalibratedRGB;
        png_get_cHRM(png, info, &r_space.white_x, &r_space.white_y, &r_space.red_x, &r_space.red_y,
                     &r_space.green_x, &r_space.green_y, &r_space.blue_x, &r_space.blue_y);
        r_space.gamma = gamma;
        return true;
    }
    return false;
}

// A script may set any "screengamma"; libpng refuses what is not a gamma (and would fail the
// whole read or write), so such a value corrects nothing and writes no gAMA.
bool UsableScreenGamma() {
    return gQVScreenGamma >= 0.01 && gQVScreenGamma <= 100;
}

// The parts both encoders share: gAMA from the screen gamma and pHYs from a density.
void SetCommonChunks(png_structp png, png_infop info, const QVImageMetadata* metadata) {
    // A screen gamma of 2.2 is written as 1 / 2.2, about 0.4545.
    if (UsableScreenGamma()) png_set_gAMA(png, info, 1.0 / gQVScreenGamma);
    // The density is per inch and pHYs counts per metre: 72 / 0.0254 is 2834.6, cut to 2834, which
    // LoadHeader rounds back to 72.
    if (metadata != nullptr && (metadata->flags & kQVImageMetadataHasDensity) != 0 &&
        metadata->density > 0) {
        // PNG's largest value, and a bound on the cast.
        auto per_metre =
            static_cast<png_uint_32>(std::min(metadata->density / 0.0254, 2147483647.0));
        png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
    }
}

// The write structure's state outside the frame setjmp returns to.
struct Encoding {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Writer writer = {nullptr, 0};
    // Runs when the export function returns, after success or failure. It also copes with a Begin
    // that stopped half way, since libpng accepts null structures here.
    ~Encoding() { png_destroy_write_struct(&png, &info); }
    bool Begin(QVIOHandle* stream) {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png == nullptr) return false;
        info = png_create_info_struct(png);
        writer.stream = stream;
        return info != nullptr;
    }
};

bool WriteIndexed(Encoding& e, const QVImageIndexedBitmap* indexed,
                  const QVImageMetadata* metadata) {
    // An error in the libpng calls below, a failed stream write included, comes back here as a
    // second return from setjmp. The locals after it have no destructors that the jump could skip.
    if (setjmp(png_jmpbuf(e.png))) return false;
    png_set_write_fn(e.png, &e.writer, WriteToStream, FlushStream);
    png_set_IHDR(e.png, e.info, indexed->width, indexed->height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    SetCommonChunks(e.png, e.info, metadata);
    png_color colours[256];
    png_byte alphas[256];
    uint32_t count = indexed->palette_count > 256 ? 256 : indexed->palette_count;
    for (uint32_t i = 0; i < count; ++i) {
        // Palette channels hold 16 bits and PNG's hold 8, so the high byte is kept: 0x80FF becomes
        // 0x80.
        colours[i] = {png_byte(indexed->palette[i].red >> 8),
                      png_byte(indexed->palette[i].green >> 8),
                      png_byte(indexed->palette[i].blue >> 8)};
        alphas[i] = i == indexed->transparent_index ? 0 : 255;
    }
    png_set_PLTE(e.png, e.info, colours, int(count));
    if (QVImageIndexedBitmapHasTransparentIndex(indexed))
        png_set_tRNS(e.png, e.info, alphas, int(count), nullptr);
    png_write_info(e.png, e.info);
    for (uint32_t y = 0; y < indexed->height; ++y)
        png_write_row(e.png, indexed->data + size_t{y} * indexed->stride);
    png_write_end(e.png, e.info);
    return true;
}

bool WriteFullColour(Encoding& e, const QVImageBitmap* bitmap, const QVImageMetadata* metadata) {
    if (setjmp(png_jmpbuf(e.png))) return false;
    png_set_write_fn(e.png, &e.writer, WriteToStream, FlushStream);
    bool alpha = bitmap->has_transparency;
    png_set_IHDR(e.png, e.info, bitmap->width, bitmap->height, 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    SetCommonChunks(e.png, e.info, metadata);
    png_write_info(e.png, e.info);
    // The transforms come after png_write_info, which hands libpng the colour type that the filler
    // call looks at. Rows go in as they stand, four bytes a pixel, and the filler setting makes
    // libpng drop the fourth.
    if (!alpha) png_set_filler(e.png, 0, PNG_FILLER_AFTER);
    png_set_bgr(e.png);
    for (uint32_t y = 0; y < bitmap->height; ++y)
        png_write_row(e.png, RowBytes(bitmap, y));
    png_write_end(e.png, e.info);
    return true;
}

}  // namespace

QVPNGImageLoader::~QVPNGImageLoader() {
    png_destroy_read_struct(&m_png, &m_info, &m_end);
}

bool QVPNGImageLoader::LoadHeader(uint32_t& r_width, uint32_t& r_height, int32_t& r_hot_x,
                                  int32_t& r_hot_y, QVStringRef&, uint32_t& r_frame_count,
                                  QVImageMetadata& r_metadata) {
    m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (m_png == nullptr) return false;
    m_info = png_create_info_struct(m_png);
    m_end = png_create_info_struct(m_png);
    if (m_info == nullptr || m_end == nullptr) return false;
    // Good only until LoadHeader returns, as a jump into a finished function is undefined;
    // ReadPixels therefore sets its own.
    if (setjmp(png_jmpbuf(m_png))) return false;
    png_set_read_fn(m_png, GetStream(), ReadFromStream);
    png_set_user_limits(m_png, kSideLimit, kSideLimit);
    // A damaged ancillary chunk (pHYs, gAMA) still says what it says; critical ones fail.
    png_set_crc_action(m_png, PNG_CRC_DEFAULT, PNG_CRC_QUIET_USE);
    png_read_info(m_png, m_info);
    png_uint_32 width = 0, height = 0;
    int interlace = 0;
    png_get_IHDR(m_png, m_info, &width, &height, &m_bit_depth, &m_color_type, &interlace, nullptr,
                 nullptr);
    // Each side may pass the limit above while the product does not. In 64 bits it cannot
    // overflow, since PNG sides stay below 2^31.
    if (uint64_t{width} * height * 4 > kQVImageDecodeByteLimit) return false;
    png_uint_32 x_per_metre = 0, y_per_metre = 0;
    int unit = 0;
    // Only the horizontal density is kept, rounded to a whole number per inch: 2835 per metre is
    // 72.009, so 72. Without the metre unit, pHYs tells just the shape of a pixel.
    if (png_get_pHYs(m_png, m_info, &x_per_metre, &y_per_metre, &unit) != 0 &&
        unit == PNG_RESOLUTION_METER && x_per_metre != 0)  // a density of 0 says nothing
        r_metadata = {kQVImageMetadataHasDensity, std::floor(x_per_metre * 0.0254 + 0.5)};
    r_width = width;
    r_height = height;
    r_hot_x = 0;
    r_hot_y = 0;
    r_frame_count = 1;
    return true;
}

// Asks libpng for the transforms that bring any colour type and depth to four bytes a pixel, blue
// first, then reads the rows straight into the bitmap. The bitmap stays the caller's, on failure
// too.
bool QVPNGImageLoader::ReadPixels(QVImageBitmap* bitmap) {
    if (setjmp(png_jmpbuf(m_png))) return false;
    // Gives 7 passes for an interlaced file and 1 otherwise.
    int passes = png_set_interlace_handling(m_png);
    bool has_trns = png_get_valid(m_png, m_info, PNG_INFO_tRNS) != 0;
    if (m_color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(m_png);
    // Grey, with or without alpha. Samples below 8 bits are scaled and not just widened: a 4-bit
    // 15 becomes 255.
    if ((m_color_type & PNG_COLOR_MASK_COLOR) == 0) {
        if (m_bit_depth < 8) png_set_expand_gray_1_2_4_to_8(m_png);
        png_set_gray_to_rgb(m_png);
    }
    if (has_trns) {
        png_set_tRNS_to_alpha(m_png);
        bitmap->has_transparency = true;
    }
    if ((m_color_type & PNG_COLOR_MASK_ALPHA) != 0) {
        bitmap->has_transparency = true;
        bitmap->has_alpha = true;
    } else if (!has_trns) {
        png_set_filler(m_png, 0xFF, PNG_FILLER_AFTER);
    }
    if (m_bit_depth == 16) png_set_strip_16(m_png);
    png_set_bgr(m_png);

    QVColorSpaceInfo space = {};
    QVDisplay* display = QVDisplay::GetCurrent();
    // Kept in the loader, so that a long jump out of the rows does not lose it.
    if (display != nullptr && DescribeColourSpace(m_png, m_info, space)) {
        m_transform = display->CreateColorTransform(&space);
        m_display = display;
    }
    // Only without a transform, or the colours would be corrected twice. A file with no gAMA
    // counts as 0.45: at a screen gamma of 2.2 the product is 0.99, so hardly anything changes.
    if (m_transform == nullptr && UsableScreenGamma()) {
        double file_gamma = 0.45;
        if (png_get_gAMA(m_png, m_info, &file_gamma) == 0) file_gamma = 0.45;
        png_set_gamma(m_png, gQVScreenGamma, file_gamma);
    }
    // From here the row size is that of the transformed rows. The test after it keeps png_read_row
    // from writing a row of another size than the bitmap's: 10 pixels must be 40 bytes.
    png_read_update_info(m_png, m_info);
    if (png_get_rowbytes(m_png, m_info) != size_t{bitmap->width} * 4) return false;
    // Each pass goes over the same rows and adds its own pixels, so what earlier passes left in
    // the bitmap must stay.
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < bitmap->height; ++y)
            png_read_row(m_png, RowBytes(bitmap, y), nullptr);
    // Reads on to the end chunk, so a file cut off after its last row fails too.
    png_read_end(m_png, m_end);
    if (m_transform != nullptr) {
        QVGRaster raster;
        QVImageBitmapGetRaster(bitmap, false, raster);
        // A transform that fails leaves the plain pixels.
        static_cast<void>(m_display->TransformImageColors(m_transform, &raster));
    }
    return true;
}

bool QVPNGImageLoader::LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count) {
    uint32_t width = 0, height = 0;
    if (m_png == nullptr || !GetGeometry(width, height)) return false;
    QVImageBitmap* bitmap = nullptr;
    if (!QVImageBitmapCreate(width, height, bitmap)) return false;
    void* block = nullptr;
    bool read = ReadPixels(bitmap);
    // Freed here and not in ReadPixels, which a jump may leave after the transform was made.
    if (m_transform != nullptr) m_display->DestroyColorTransform(m_transform);
    m_transform = nullptr;
    // Until the frame array exists the bitmap is owned here, so both failures destroy it;
    // afterwards it goes to the caller inside the array.
    if (!read || !QVMemoryNewArrayNoCount(1, sizeof(QVImageFrame), block)) {
        QVImageBitmapDestroy(bitmap);
        return false;
    }
    // A palette's tRNS may hold partial alphas, and a key may match no pixel.
    if (png_get_valid(m_png, m_info, PNG_INFO_tRNS) != 0) QVImageBitmapCheckTransparency(bitmap);
    auto* frames = static_cast<QVImageFrame*>(block);
    frames[0] = {bitmap, 0, 1, 1};
    r_frames = frames;
    r_count = 1;
    return true;
}

extern "C" {

bool QVImageIndexedBitmapExportPNG(const QVImageIndexedBitmap* indexed,
                                   const QVImageMetadata* metadata, QVIOHandle* stream,
                                   uint32_t& r_count) {
    Encoding encoding;
    if (indexed == nullptr || !encoding.Begin(stream) || !WriteIndexed(encoding, indexed, metadata))
        return false;
    r_count = encoding.writer.total;
    return true;
}

bool QVImageBitmapExportPNG(const QVImageBitmap* bitmap, const QVImageMetadata* metadata,
                            QVIOHandle* stream, uint32_t& r_count) {
    if (bitmap == nullptr) return false;
    QVImageIndexedBitmap* indexed = nullptr;
    // Once the palette form exists, its result is final: a failed write may have left part of a
    // PNG in the stream, so full colour is not tried after it.
    if (QVImageBitmapToIndexed(bitmap, indexed)) {
        bool written = QVImageIndexedBitmapExportPNG(indexed, metadata, stream, r_count);
        QVImageIndexedBitmapDestroy(indexed);
        return written;
    }
    Encoding encoding;
    if (!encoding.Begin(stream) || !WriteFullColour(encoding, bitmap, metadata)) return false;
    r_count = encoding.writer.total;
    return true;
}

}  // extern "C"
