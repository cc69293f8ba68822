// SVG path data: the bytes are the path text; what reads is measured, then drawn into a small
// context, so that the path's own operations meet whatever numbers the text held.
#include "graphics/svg_path.h"
#include "foundation/foundation.h"
#include "fuzz/fuzz_input.h"
#include "graphics/context.h"
#include "graphics/library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    static const bool graphics = QVGInitialize();
    if (!graphics) std::abort();
    QVGPathRef path = nullptr;
    QVGSvgPathError error;
    if (!QVGPathCreateWithSvgData(reinterpret_cast<const char*>(data), uint32_t(size), path,
                                  error)) {
        // A reason always comes with a position inside the text.
        if (error.reason != nullptr && error.position > size + 1) std::abort();
        QVErrorReset();
        return 0;
    }
    QVGRectangle bounds;
    // Only the run matters here, not what it answers.
    (void)QVGPathGetBounds(path, bounds);
    QVGContextRef context = nullptr;
    if (QVGContextCreate(16, 16, true, context)) {
        QVGContextAddPath(context, path);
        QVGContextFill(context);
        QVGContextRelease(context);
    }
    QVGPathRelease(path);
    QVErrorReset();
    return 0;
}
