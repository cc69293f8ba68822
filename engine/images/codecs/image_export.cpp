#include "engine/images/codecs/image_export.h"

#include "engine/images/codecs/bmp_codec.h"
#include "engine/images/codecs/codec_output.h"
#include "engine/images/codecs/netpbm_codec.h"
#include "engine/images/image.h"
#include "engine/platform/io_handle.h"
#include "engine/script/exec_context.h"
#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/name.h"

namespace {

bool WritePNG(const QVImageBitmap* bitmap, QVIOHandle* stream) {
    // STAND-IN(image-codecs): no density chunk until the PNG writer takes the metadata.
    QVDataRef data = nullptr;
    if (!QVImageBitmapEncodePNG(bitmap, false, data)) return false;
    uint32_t length = QVDataGetLength(data);
    bool written = QVIOWrite(QVDataGetBytePtr(data), 1, length, stream) == kQVIOStatusOk;
    QVValueRelease(data);
    return written;
}

uint32_t Squared(int32_t a) {
    return uint32_t(a * a);
}

// STAND-IN(image-codecs): until the colour reducer maps onto palettes, each opaque pixel takes
// the nearest web or custom colour, and an optimal palette is the exact one when the picture
// has no more colours than it may hold.
bool ReduceToPalette(const QVImageBitmap* bitmap, const QVImagePaletteSettings& settings,
                     bool keep_transparency, QVImageIndexedBitmap*& r_indexed) {
    QVImageBitmap* copy = nullptr;
    if (!QVImageBitmapCopy(bitmap, copy)) return false;
    QVImageBitmapFlattenAlpha(copy, keep_transparency);
    uint32_t reserved = keep_transparency && copy->has_transparency ? 1 : 0;
    uint32_t limit = 256 - reserved;
    if (settings.kind == kQVImagePaletteOptimal && settings.optimised_count != 0 &&
        settings.optimised_count < limit)
        limit = settings.optimised_count;
    uint32_t custom = 0;
    if (settings.kind == kQVImagePaletteCustom)
        custom = settings.color_count < limit ? settings.color_count : limit;
    bool mapped = settings.kind >= kQVImagePaletteWeb && settings.kind <= kQVImagePaletteCustom &&
                  (settings.kind != kQVImagePaletteCustom || custom > 0);
    for (uint32_t y = 0; mapped && y < copy->height; ++y) {
        uint32_t* row = QVImageBitmapRow(copy, y);
        for (uint32_t x = 0; x < copy->width; ++x) {
            uint32_t p = row[x];
            if (p >> 24 == 0) continue;
            int32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (settings.kind == kQVImagePaletteWeb) {
                row[x] = 0xFF000000u | uint32_t((r + 25) / 51 * 51) << 16 |
                         uint32_t((g + 25) / 51 * 51) << 8 | uint32_t((b + 25) / 51 * 51);
            } else if (settings.kind == kQVImagePaletteCustom) {
                uint32_t best = 0, best_distance = UINT32_MAX;
                for (uint32_t i = 0; i < custom; ++i) {
                    const QVPaletteColor& c = settings.colors[i];
                    uint32_t d = Squared(r - (c.red >> 8)) + Squared(g - (c.green >> 8)) +
                                 Squared(b - (c.blue >> 8));
                    if (d < best_distance) {
                        best_distance = d;
                        best = i;
                    }
                }
                const QVPaletteColor& c = settings.colors[best];
                row[x] = 0xFF000000u | uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 |
                         uint32_t(c.blue >> 8);
            }
        }
    }
    QVImageIndexedBitmap* indexed = nullptr;
    mapped = mapped && QVImageBitmapToIndexed(copy, indexed);
    QVImageBitmapDestroy(copy);
    if (!mapped) return false;
    uint32_t colours =
        indexed->palette_count - (QVImageIndexedBitmapHasTransparentIndex(indexed) ? 1 : 0);
    if (colours > limit) {
        QVImageIndexedBitmapDestroy(indexed);
        return false;
    }
    r_indexed = indexed;
    return true;
}

}  // namespace

extern "C" {

bool QVImageExportMetadataParse(QVExecContext& context, QVArrayRef metadata,
                                QVImageExportMetadata& r_metadata) {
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
        for (uint32_t x = 0; x < bitmap->width; ++x)
            if (mask_row[x] != 0xFFFFFFFFu) row[x] &= 0x00FFFFFFu;
    }
    QVImageBitmapCheckTransparency(bitmap);
    return true;
}

bool QVImageBitmapExportFormat(const QVImageBitmap* bitmap, uint32_t format, bool,
                               const QVImageExportMetadata&, QVIOHandle* stream) {
    if (bitmap == nullptr) return false;
    uint64_t size = 0;
    switch (format) {
        case kQVExportFormatGIF:
        case kQVExportFormatJPEG:
            // STAND-IN(image-codecs): no GIF or JPEG writer yet; the export fails.
            return false;
        case kQVExportFormatPNG:
            return WritePNG(bitmap, stream);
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
    if (format == kQVExportFormatGIF) {
        // STAND-IN(image-codecs): no GIF writer yet; the export fails.
        return false;
    }
    // STAND-IN(image-codecs): a palette PNG is written as full-colour PNG of the same pixels
    // until the PNG writer takes palettes.
    QVImageBitmap* expanded = nullptr;
    if (!QVImageIndexedBitmapToBitmap(indexed, expanded)) return false;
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
        bool keep = format == kQVExportFormatGIF || format == kQVExportFormatPNG;
        QVImageIndexedBitmap* indexed = nullptr;
        if (!ReduceToPalette(bitmap, *palette, keep, indexed)) return false;
        written = QVImageIndexedBitmapExportFormat(indexed, format, metadata, stream);
        QVImageIndexedBitmapDestroy(indexed);
    } else {
        written = QVImageBitmapExportFormat(bitmap, format, dither, metadata, stream);
    }
    uint64_t size = 0;
    return written &&
           (mask_stream == nullptr || QVImageBitmapExportPBMMask(bitmap, mask_stream, size));
}

}  // extern "C"
