// The pixel blend combiners: a rectangle of 32-bit premultiplied source pixels (0xAARRGGBB)
// blended into a rectangle of destination pixels, row by row, by one of the 50 inks at an
// opacity. The compositor blends whole tiles with them; the paint tools call the straight-alpha
// source over directly.
#pragma once

#include <cstdint>

// Strides are in bytes; the destination's may be negative (rows going up).
typedef void (*QVSurfaceCombiner)(uint32_t* destination, int32_t destination_stride,
                                  const uint32_t* source, uint32_t source_stride, uint32_t width,
                                  uint32_t height, uint8_t opacity);

constexpr uint32_t kQVSurfaceCombinerCount = 50;

// For destinations whose alpha is always full (window surfaces), indexed by ink.
extern const QVSurfaceCombiner kQVSurfaceCombinersOpaque[kQVSurfaceCombinerCount];
// For destinations with an alpha of their own, indexed by ink.
extern const QVSurfaceCombiner kQVSurfaceCombiners[kQVSurfaceCombinerCount];

// The opaque table's combiner of an ink. Inks come from stack files: one past the table takes
// "srcCopy", as the drawing context draws any such ink as source over.
QVSurfaceCombiner QVSurfaceCombinerOpaqueForInk(uint32_t ink);

// Source over for a source whose colour is not premultiplied, onto premultiplied pixels: the
// source's alpha (scaled by the opacity below 255) weighs its colour against the destination's,
// and the result's alpha is that of a premultiplied source over. Pixels of alpha 0 are skipped.
void QVSurfaceCombineStraightOver(uint32_t* destination, int32_t destination_stride,
                                  const uint32_t* source, uint32_t source_stride, uint32_t width,
                                  uint32_t height, uint8_t opacity);
