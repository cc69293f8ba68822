/*
 * Writes a bitmap to a stream in the format a numeric code selects, optionally reducing it to a
 * palette first. QVImageExport is the full path: with palette settings it builds an indexed bitmap
 * and hands it to the indexed dispatcher, otherwise it goes straight to the bitmap dispatcher. The
 * indexed dispatcher writes GIF, PNG and packed indexes itself and expands the pixels for the
 * bitmap dispatcher in every other case. An optional mask follows on a second stream, only once
 * the picture is written. Temporary bitmaps made on the way are freed here.
 */
#include "engine/images/codecs/image_export.h"

#include <algorithm>

#include "engine/images/codecs/bmp_codec.h"
#include "engine/images/codecs/codec_output.h"
#include "engine/images/codecs/gif_codec.h"
#include "engine/images/codecs/jpeg_codec.h"
#include "engine/images/codecs/netpbm_codec.h"
#include "engine/images/codecs/png_codec.h"
#include "engine/images/image.h"
#include "engine/images/paint/palette.h"
#include "engine/platform/io_handle.h"
#include "engine/script/exec_context.h"
#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/name.h"

namespace {

// Translates the export flag into the codecs' own flag. Without a density the result stays zeroed,
// so the writers see no flag set.
QVImageMetadata MetadataOf(const QVImageExportMetadata& metadata) {
    QVImageMetadata written{};
    if ((metadata.flags & kQVImageExportHasDensity) != 0) {
        written.flags = kQVImageMetadataHasDensity;
        written.density = metadata.density;
    }
    return written;
}

// The settings' palette: the web colours, the best of the picture, or the custom ones.
bool ReduceToPalette(const QVImageBitmap* bitmap, const QVImagePaletteSettings& settings,
                     bool dither, bool keep_transparency, QVImageIndexedBitmap*& r_indexed) {
    uint32_t count = 0;
    QVColor* custom = nullptr;
    if (settings.kind == kQVImagePaletteWeb) {
        // Six levels for each of red, green and blue: 6 × 6 × 6 = 216 colours. No colour array is
        // passed for this kind, and `custom` stays null.
        count = 216;
    } else if (settings.kind == kQVImagePaletteOptimal) {
        count = settings.optimised_count;
    } else if (settings.kind == kQVImagePaletteCustom) {
        // An index is one byte, so 300 custom colours are cut to the first 256. An empty or
        // missing list fails here, before anything is allocated.
        count = std::min<uint32_t>(settings.color_count, 256);
        if (count == 0 || settings.colors == nullptr) return false;
        void* block = nullptr;
        if (!QVMemoryAllocate(sizeof(QVColor) * count, block)) return false;
        custom = static_cast<QVColor*>(block);
        for (uint32_t i = 0; i < count; ++i)
            custom[i] =
                QVColor{settings.colors[i].red, settings.colors[i].green, settings.colors[i].blue};
    }
    bool made = QVImageBitmapToIndexedWithSettings(bitmap, uint32_t(settings.kind), custom, count,
                                                   dither, keep_transparency, r_indexed);
    QVMemoryDeallocate(custom);
    return made;
}

}  // namespace

extern "C" {

bool QVImageExportMetadataParse(QVExecContext& context, QVArrayRef metadata,
                                QVImageExportMetadata& r_metadata) {
    // Cleared first so that a structure used before doesn't keep an old density. Other flag bits
    // survive, which means the caller must have initialised `flags`; `density` is meaningful only
    // while the flag is set.
    r_metadata.flags &= ~kQVImageExportHasDensity;
    QVValueRef value = nullptr;
    double density = 0;
    if (metadata != nullptr && QVArrayFetchValue(metadata, false, QVNAME("density"), value) &&
        context.ConvertToReal(value, density)) {
        r_metadata.flags |= kQVImageExportHasDensity;
        r_metadata.density = density;
    }
    return true;
}

bool QVImageFormatIsRawPixels(uint32_t format) {
    // The range test relies on the codes from raw to BGRA staying consecutive; the indexes code
    // lies outside them and is tested by itself.
    return (format >= kQVExportFormatRaw && format <= kQVExportFormatBGRA) ||
           format == kQVExportFormatIndexes;
}

bool QVImageBitmapApplyPixelMask(QVImageBitmap* bitmap, const QVImageBitmap* mask) {
    if (bitmap == nullptr || mask == nullptr || bitmap->width != mask->width ||
        bitmap->height != mask->height)
        return false;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = QVImageBitmapRow(bitmap, y);
        const uint32_t* mask_row = QVImageBitmapRow(mask, y);
        // Only 0xFFFFFFFF keeps a pixel. Under any other mask value the top byte, the alpha, is
        // cleared: 0xFF336699 becomes 0x00336699.
        for (uint32_t x = 0; x < bitmap->width; ++x)
            if (mask_row[x] != 0xFFFFFFFFu) row[x] &= 0x00FFFFFFu;
    }
    // Runs after the last row because the loop may have changed the alpha of any pixel.
    QVImageBitmapCheckTransparency(bitmap);
    return true;
}

bool QVImageBitmapExportFormat(const QVImageBitmap* bitmap, uint32_t format, bool dither,
                               const QVImageExportMetadata& metadata, QVIOHandle* stream) {
    if (bitmap == nullptr) return false;
    // The writers report a byte count through `size` or `count`; both are dropped, and only
    // success is passed on. Of these writers, JPEG and PNG alone receive the metadata.
    uint64_t size = 0;
    uint32_t count = 0;
    QVImageMetadata written = MetadataOf(metadata);
    switch (format) {
        case kQVExportFormatGIF:
            return QVImageBitmapExportGIF(bitmap, dither, stream, count);
        case kQVExportFormatJPEG:
            return QVImageBitmapExportJPEG(bitmap, &written, stream, count);
        case kQVExportFormatPNG:
            return QVImageBitmapExportPNG(bitmap, &written, stream, count);
        case kQVExportFormatARGB:
        case kQVExportFormatABGR:
        case kQVExportFormatRGBA:
        case kQVExportFormatBGRA:
            return QVImageBitmapExportRawPixels(bitmap, format, stream, size);
        case kQVExportFormatIndexes:
            return QVImageBitmapExportPaletteIndexes(bitmap, stream, size);
        case kQVExportFormatBMP:
            return QVImageBitmapExportBMP(bitmap, stream, size);
        default:
            return QVImageBitmapExportPPM(bitmap, stream, size);
    }
}

bool QVImageIndexedBitmapExportFormat(const QVImageIndexedBitmap* indexed, uint32_t format,
                                      const QVImageExportMetadata& metadata, QVIOHandle* stream) {
    if (indexed == nullptr) return false;
    if (format == kQVExportFormatIndexes) {
        uint64_t size = 0;
        return QVImageIndexedBitmapExportIndexes(indexed, stream, size);
    }
    uint32_t count = 0;
    if (format == kQVExportFormatGIF) return QVImageIndexedBitmapExportGIF(indexed, stream, count);
    if (format == kQVExportFormatPNG) {
        QVImageMetadata written = MetadataOf(metadata);
        return QVImageIndexedBitmapExportPNG(indexed, &written, stream, count);
    }
    // Every other format takes the pixels the indexes stand for.
    QVImageBitmap* expanded = nullptr;
    if (!QVImageIndexedBitmapToBitmap(indexed, expanded)) return false;
    // Dithering is off because the pixels already hold palette colours. The expanded copy is freed
    // whether or not the write succeeds.
    bool written = QVImageBitmapExportFormat(expanded, format, false, metadata, stream);
    QVImageBitmapDestroy(expanded);
    return written;
}

bool QVImageExport(const QVImageBitmap* bitmap, uint32_t format,
                   const QVImagePaletteSettings* palette, bool dither,
                   const QVImageExportMetadata& metadata, QVIOHandle* stream,
                   QVIOHandle* mask_stream) {
    if (bitmap == nullptr) return false;
    bool written = false;
    if (palette != nullptr && palette->kind != kQVImagePaletteNone) {
        // GIF and PNG are written from the indexed form with its transparency. A JPEG with a web
        // palette, for instance, gets `keep` false, is reduced, expanded again and then written.
        bool keep = format == kQVExportFormatGIF || format == kQVExportFormatPNG;
        QVImageIndexedBitmap* indexed = nullptr;
        // A failed reduction returns before either stream has been written to.
        if (!ReduceToPalette(bitmap, *palette, dither, keep, indexed)) return false;
        written = QVImageIndexedBitmapExportFormat(indexed, format, metadata, stream);
        QVImageIndexedBitmapDestroy(indexed);
    } else {
        written = QVImageBitmapExportFormat(bitmap, format, dither, metadata, stream);
    }
    uint64_t size = 0;
    // The mask is taken from the original bitmap, not the reduced one, so it still holds
    // transparency that the reduction dropped. The short circuit leaves the mask stream untouched
    // after a failed write.
    return written &&
           (mask_stream == nullptr || QVImageBitmapExportPBMMask(bitmap, mask_stream, size));
}

}  // extern "C"
