// Writing a bitmap in an export format: the dispatch by format code over the writers, the
// reduction to a palette that scripts ask for, the mask file beside it, and the metadata an
// export carries.
#pragma once

#include <cstdint>

#include "engine/images/image_bitmap.h"
#include "engine/images/palette_settings.h"
#include "foundation/value.h"

class QVExecContext;
class QVIOHandle;

// The export format codes of the import and export commands' format words.
enum : uint32_t {
    kQVExportFormatGIF = 4,
    kQVExportFormatJPEG = 5,
    kQVExportFormatPaint = 6,  // also "pbm", "pgm", "pnm", "ppm", "mask"
    kQVExportFormatPNG = 7,
    kQVExportFormatRaw = 17,
    kQVExportFormatARGB = 18,
    kQVExportFormatABGR = 19,
    kQVExportFormatRGBA = 20,
    kQVExportFormatBGRA = 21,
    kQVExportFormatIndexes = 26,
    kQVExportFormatBMP = 27,
};

struct QVImageExportMetadata {
    uint32_t flags;  // kQVImageExportHasDensity
    double density;
};

constexpr uint32_t kQVImageExportHasDensity = 1;

extern "C" {

// The "density" of the array when it converts to a number; anything else gives no density.
// Always succeeds.
[[nodiscard]] bool QVImageExportMetadataParse(QVExecContext& context, QVArrayRef metadata,
                                              QVImageExportMetadata& r_metadata);
// 17 to 21 and 26: pixels without a header.
[[nodiscard]] bool QVImageFormatIsRawPixels(uint32_t format);

// Every pixel whose mask pixel is not opaque white becomes transparent (its colour kept);
// false when the sizes differ.
[[nodiscard]] bool QVImageBitmapApplyPixelMask(QVImageBitmap* bitmap, const QVImageBitmap* mask);

// The bitmap in the format of the code: 4 GIF (dithered by the flag), 5 JPEG, 7 PNG, 18 to 21
// raw pixels, 26 packed indexes, 27 BMP, any other code binary PPM.
[[nodiscard]] bool QVImageBitmapExportFormat(const QVImageBitmap* bitmap, uint32_t format,
                                             bool dither, const QVImageExportMetadata& metadata,
                                             QVIOHandle* stream);
// A palette form: 4 GIF, 7 palette PNG, 26 packed indexes; any other code writes the expanded
// pixels without dithering.
[[nodiscard]] bool QVImageIndexedBitmapExportFormat(const QVImageIndexedBitmap* indexed,
                                                    uint32_t format,
                                                    const QVImageExportMetadata& metadata,
                                                    QVIOHandle* stream);
// With palette settings of a kind other than none the bitmap is reduced to that palette first
// (transparency kept only for GIF and PNG); after a successful write the mask stream, when
// given, gets the opacity as a PBM mask.
[[nodiscard]] bool QVImageExport(const QVImageBitmap* bitmap, uint32_t format,
                                 const QVImagePaletteSettings* palette, bool dither,
                                 const QVImageExportMetadata& metadata, QVIOHandle* stream,
                                 QVIOHandle* mask_stream);

}  // extern "C"
