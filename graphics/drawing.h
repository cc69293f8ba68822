// Compiled vector drawings: a little-endian byte form ("XJD", version 0, the natural width and
// height, an array of float scalars and an array of opcode bytes) played into a drawing context.
// The bytes come from outside (stack files, image data), so every read is bounded by the arrays
// the header declares, and the first fault stops the program with a status.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/context.h"
#include "graphics/geometry.h"
#include "graphics/paint.h"

// The first fault a drawing met; 0 while all is well.
typedef uint32_t QVGDrawingStatus;
enum : QVGDrawingStatus {
    kQVGDrawingStatusNone = 0,
    kQVGDrawingStatusBadLength = 1,  // too short, an array past the end, or bytes left over
    kQVGDrawingStatusBadMagic = 2,
    kQVGDrawingStatusBadVersion = 3,
    kQVGDrawingStatusNegativeWidth = 4,
    kQVGDrawingStatusNegativeHeight = 5,
    kQVGDrawingStatusNoScalarLeft = 6,
    kQVGDrawingStatusNoOpcodeLeft = 7,
    kQVGDrawingStatusUnknownOpcode = 8,
    kQVGDrawingStatusUnknownPathOpcode = 9,
    kQVGDrawingStatusUnknownPaintKind = 10,
    kQVGDrawingStatusUnknownTransformKind = 11,
    kQVGDrawingStatusBadFillRule = 12,
    kQVGDrawingStatusBadJoin = 13,
    kQVGDrawingStatusBadCap = 14,
    kQVGDrawingStatusBadSpread = 15,
    kQVGDrawingStatusOddPointCount = 16,
};

// The header's fields; the arrays point into the caller's bytes (scalars unaligned, as 4-byte
// little-endian floats).
struct QVGDrawingHeader {
    float width;
    float height;
    const uint8_t* scalars;
    uint32_t scalar_count;
    const uint8_t* opcodes;
    uint32_t opcode_count;
};

// The header of the bytes: status 1 to 5 for a header in error (checked in that order).
[[nodiscard]] QVGDrawingStatus QVGDrawingReadHeader(const void* bytes, size_t length,
                                                    QVGDrawingHeader& r_header);

// QVGDrawingRender's work, answering the status the program stopped with.
[[nodiscard]] QVGDrawingStatus QVGDrawingPlay(QVGContextRef context, const void* bytes,
                                              size_t length, QVGRectangle source,
                                              QVGRectangle destination, QVGPaintRef default_paint);

extern "C" {

// Plays the drawing's source rectangle (in drawing units) onto the destination (in the
// context's user space), with the default paint (or none) for paint kind 5. The context's
// state is as before afterwards; faults in the bytes only stop the drawing.
void QVGDrawingRender(QVGContextRef context, const void* bytes, uint32_t length,
                      QVGRectangle source, QVGRectangle destination, QVGPaintRef default_paint);

}  // extern "C"
