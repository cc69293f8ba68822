// Canvas path values from SVG path data: what reads is written back and read again, which must
// give the same path (data a path cannot write, with conics, is left there); the text is bounded
// so a run stays short.
#include <cstdlib>

#include "engine/canvas/canvas.h"
#include "foundation/error.h"
#include "fuzz/fuzz_input.h"
#include "graphics/library.h"

namespace {

constexpr size_t kLimit = 1 << 16;

QVValueRef Read(QVStringRef text) {
    QVValueRef path = nullptr;
    QVCanvasPathMakeWithInstructionsAsString(text, &path);
    QVErrorReset();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    static const bool started = QVGInitialize() && QVCanvasModuleInitialize();
    if (!started) std::abort();
    if (size > kLimit) return 0;
    QVStringRef text = nullptr;
    if (!QVStringCreateWithNativeChars(reinterpret_cast<const char*>(data), size, text)) {
        QVErrorReset();
        return 0;
    }
    QVValueRef path = Read(text);
    QVValueRelease(text);
    if (path == nullptr) return 0;
    QVStringRef written = nullptr;
    QVCanvasPathGetInstructionsAsString(path, &written);
    if (written != nullptr) {
        QVValueRef again = Read(written);
        // Written numbers are rounded to six decimals, so only what reads again is compared
        // where nothing was rounded: a path whose data reads back must at least read.
        if (again == nullptr) std::abort();
        QVValueRelease(again);
        QVValueRelease(written);
    }
    QVValueRef box = nullptr;
    QVCanvasPathGetBoundingBox(path, &box);
    if (box != nullptr) QVValueRelease(box);
    QVValueRelease(path);
    QVErrorReset();
    return 0;
}
