// Where an image's pixels come from when it names them: files and urls, and the density
// variants of one picture whose file names differ by a suffix before the extension.
#pragma once

#include <cstdint>

#include "engine/images/image_rep.h"
#include "foundation/value.h"

class QVObject;

extern "C" {

// The scale a density suffix ("@high", "@2x" ...) names; false for any other text.
[[nodiscard]] bool QVImageDensityScaleForSuffix(QVStringRef suffix, float& r_scale);
// The suffixes of the scale, first the one a variant is keyed by; false for a scale not in the
// table (scales match only exactly). The plain name is the empty suffix.
[[nodiscard]] bool QVImageDensitySuffixesForScale(float scale, const char* const*& r_suffixes,
                                                  uint32_t& r_count);
// Index of the variant for the wanted scale among scales in ascending order: the smallest not
// below it, else the largest.
uint32_t QVImageDensityChooseVariant(const float* scales, uint32_t count, float wanted);

// The listed representation keyed by the path (one more reference), else a new file one.
[[nodiscard]] bool QVImageRepFindOrCreateWithPath(QVStringRef path, QVImageRepRef& r_rep);
// A path naming one variant ("photo@2x.png") gives that variant, none when its file is missing;
// any other gives the set of the variants there are, none when there is none. False only for an
// empty path or when memory runs out; r_rep is none then too.
[[nodiscard]] bool QVImageRepCreateWithResolvedPath(QVStringRef path, QVImageRepRef& r_rep);
// What an image's file name shows: "file:" and "binfile:" dropped; an http, https or ftp url
// shared by its exact text; else a path (QVImageRepFromPath). None when nothing is found.
[[nodiscard]] bool QVImageRepFromSource(QVStringRef text, QVObject* stack, QVImageRepRef& r_rep);
// An absolute path as it stands; a relative one in the folder of the stack's file, then from
// the current folder; nothing for a relative path when the stack has no file.
[[nodiscard]] bool QVImageRepFromPath(QVStringRef path, QVObject* stack, QVImageRepRef& r_rep);
// The relative path joined to the folder: its leading "/" dropped, one "/" between them unless
// the folder ends with one or is a drive ("C:"); an empty path gives the folder, an empty folder
// the path.
[[nodiscard]] bool QVWidgetResolveResourcePath(QVStringRef folder, QVStringRef path,
                                               QVStringRef& r_path);
// The path in the resource folder of the builder module whose code is running, else in the
// application's resources folder; false when there is neither.
[[nodiscard]] bool QVImageRepResolveResourcePath(QVStringRef path, QVStringRef& r_path);
// A path resolved as above, with its variants.
[[nodiscard]] bool QVImageRepFromResourcePath(QVStringRef path, QVImageRepRef& r_rep);
// Decodes frame 0 at the density and lets it go, so that the decoded frame waits in the cache.
void QVImageRepPrepareAtDensity(QVImageRepRef rep, float density);
// The variants of a density set and their scales (not retained); false for other kinds.
[[nodiscard]] bool QVImageRepGetVariants(QVImageRepRef rep, const QVImageRepRef*& r_variants,
                                         const float*& r_scales, uint32_t& r_count);

}  // extern "C"
