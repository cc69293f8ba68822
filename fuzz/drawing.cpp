// Compiled drawings: the bytes are played whole into a small context with a default paint, then
// a corner of them stretched over it, so that every opcode meets whatever its operands held.
#include "graphics/drawing.h"
#include "foundation/foundation.h"
#include "fuzz/fuzz_input.h"
#include "graphics/context.h"
#include "graphics/library.h"
#include "graphics/paint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    static const bool graphics = QVGInitialize();
    if (!graphics) std::abort();
    QVGDrawingHeader header;
    QVGDrawingStatus read = QVGDrawingReadHeader(data, size, header);
    QVGContextRef context = nullptr;
    QVGPaintRef paint = nullptr;
    if (QVGContextCreate(16, 16, true, context) && QVGSolidPaintCreateWithRGBA(0, 0, 0, 1, paint)) {
        QVGDrawingStatus whole =
            QVGDrawingPlay(context, data, size, {0, 0, 16, 16}, {0, 0, 16, 16}, paint);
        // A header in error is the status of every play; a good one never turns into one.
        if (read != kQVGDrawingStatusNone && whole != read) std::abort();
        if (read == kQVGDrawingStatusNone && whole >= 1 && whole <= 5) std::abort();
        if (whole > kQVGDrawingStatusOddPointCount) std::abort();
        (void)QVGDrawingPlay(context, data, size, {1, 1, 2, 2}, {0, 0, 16, 16}, nullptr);
        // The player leaves the state as it found it, the base alone, unless a drawing failed
        // in the raster library: a context that fails stays invalid and restores nothing.
        if (QVGContextIsValid(context) && QVGContextGetState(context)->previous != nullptr)
            std::abort();
    }
    if (paint != nullptr) QVGPaintRelease(paint);
    if (context != nullptr) QVGContextRelease(context);
    QVErrorReset();
    return 0;
}
