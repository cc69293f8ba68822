// pathfill [OPTIONS] DATA WIDTH HEIGHT OUT.png, or pathfill [OPTIONS] --file FILE WIDTH HEIGHT
// OUT.png for data held in a file: reads DATA as SVG path data into a canvas path value, draws it
// through a canvas over an opaque white picture of that size, writes the picture as PNG and
// prints the path value's own path data. The canvas fills the path in opaque black (antialiased,
// the non-zero rule) unless told otherwise: --color R,G,B,A (each 0 to 1) sets its paint,
// --opacity X its opacity, --dash LIST (lengths joined by commas) its dashes, and --stroke WIDTH
// strokes the path at that width instead of filling it. Data that is no path prints the error's
// message on the standard error and exits 1; bad arguments exit 2, a file that cannot be
// written 3.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apps/common/picture_output.h"
#include "engine/canvas/canvas.h"
#include "engine/images/codecs/image_export.h"
#include "engine/images/image_bitmap.h"
#include "engine/platform/io_handle.h"
#include "foundation/error.h"
#include "foundation/foundation.h"
#include "foundation/number.h"
#include "foundation/string_convert.h"
#include "foundation/system/system.h"
#include "graphics/library.h"

namespace {

std::string Utf8(QVStringRef text) {
    char* bytes = nullptr;
    size_t count = 0;
    if (text == nullptr || !QVStringConvertToUTF8(text, bytes, count)) return "";
    std::string result(bytes, count);
    QVMemoryDeallocate(bytes);
    return result;
}

bool ReadFile(const char* path, std::string& r_data) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        r_data.append(buffer, count);
    bool read = std::ferror(file) == 0;
    std::fclose(file);
    return read;
}

// What the options ask of the canvas.
struct Drawing {
    float color[4] = {0, 0, 0, 1};
    float opacity = 1;
    bool stroke = false;
    float stroke_width = 0;
    std::vector<double> dashes;
};

// Numbers joined by commas, at least one.
bool ParseNumbers(const char* text, std::vector<double>& r_numbers) {
    r_numbers.clear();
    const char* at = text;
    for (;;) {
        char* end = nullptr;
        double value = std::strtod(at, &end);
        if (end == at) return false;
        r_numbers.push_back(value);
        if (*end == '\0') return true;
        if (*end != ',') return false;
        at = end + 1;
    }
}

bool ParseOption(const char* name, const char* value, Drawing& x_drawing) {
    std::vector<double> numbers;
    if (!ParseNumbers(value, numbers)) return false;
    if (std::strcmp(name, "--color") == 0 && numbers.size() == 4) {
        for (int i = 0; i < 4; ++i)
            x_drawing.color[i] = float(numbers[i]);
    } else if (std::strcmp(name, "--opacity") == 0 && numbers.size() == 1) {
        x_drawing.opacity = float(numbers[0]);
    } else if (std::strcmp(name, "--stroke") == 0 && numbers.size() == 1) {
        x_drawing.stroke = true;
        x_drawing.stroke_width = float(numbers[0]);
    } else if (std::strcmp(name, "--dash") == 0) {
        x_drawing.dashes = numbers;
    } else {
        return false;
    }
    return true;
}

// The drawing's properties on a canvas over the context, then the path filled or stroked.
bool DrawThroughCanvas(QVGContextRef context, QVValueRef path, const Drawing& drawing) {
    QVValueRef canvas = nullptr;
    if (!QVCanvasCreate(context, canvas)) return false;
    QVValueRef color = nullptr, paint = nullptr;
    QVCanvasColorMakeRGBA(drawing.color[0], drawing.color[1], drawing.color[2], drawing.color[3],
                          &color);
    if (color != nullptr) QVCanvasSolidPaintMakeWithColor(color, &paint);
    if (paint != nullptr) QVCanvasSetPaint(paint, canvas);
    QVCanvasSetOpacity(drawing.opacity, canvas);
    QVCanvasSetStrokeWidth(drawing.stroke_width, canvas);
    std::vector<QVValueRef> lengths;
    for (double length : drawing.dashes) {
        QVNumberRef number = nullptr;
        if (QVNumberCreateWithReal(length, number)) lengths.push_back(number);
    }
    QVProperListRef dashes = nullptr;
    if (QVProperListCreate(lengths.data(), uint32_t(lengths.size()), dashes)) {
        QVCanvasSetDashes(dashes, canvas);
        QVValueRelease(dashes);
    }
    for (QVValueRef number : lengths)
        QVValueRelease(number);
    if (drawing.stroke)
        QVCanvasStrokePath(path, canvas);
    else
        QVCanvasFillPath(path, canvas);
    bool drawn = paint != nullptr;
    if (paint != nullptr) QVValueRelease(paint);
    if (color != nullptr) QVValueRelease(color);
    QVValueRelease(canvas);
    return drawn;
}

int Run(const char* data, uint32_t width, uint32_t height, const char* out,
        const Drawing& drawing) {
    QVStringRef text = nullptr;
    if (!QVStringCreateWithCString(data, text)) return 3;
    QVValueRef path = nullptr;
    QVCanvasPathMakeWithInstructionsAsString(text, &path);
    QVValueRelease(text);
    if (path == nullptr) {
        QVErrorRef error = nullptr;
        if (QVErrorCatch(error)) {
            std::fprintf(stderr, "%s\n", Utf8(QVErrorGetMessage(error)).c_str());
            QVValueRelease(error);
        } else {
            std::fprintf(stderr, "pathfill: the path could not be made\n");
        }
        return 1;
    }
    QVGContextRef context = nullptr;
    if (!QVGContextCreate(width, height, false, context)) {
        QVValueRelease(path);
        return 3;
    }
    QVGPathRef background = nullptr;
    if (QVGPathCreateMutable(background)) {
        QVGPathAddRectangle(background, QVGRectangle{0, 0, float(width), float(height)});
        QVGContextSetFillRGBAColor(context, 1, 1, 1, 1);
        QVGContextAddPath(context, background);
        QVGContextFill(context);
        QVGPathRelease(background);
    }
    if (!DrawThroughCanvas(context, path, drawing)) {
        QVGContextRelease(context);
        QVValueRelease(path);
        std::fprintf(stderr, "pathfill: the canvas could not draw\n");
        return 3;
    }
    bool written = WriteContextAsPng(context, out);
    QVGContextRelease(context);
    QVStringRef written_data = nullptr;
    QVCanvasPathGetInstructionsAsString(path, &written_data);
    QVValueRelease(path);
    // A path with conics has no path data: nothing to print.
    if (written_data != nullptr) {
        std::printf("%s\n", Utf8(written_data).c_str());
        QVValueRelease(written_data);
    }
    QVErrorReset();
    if (!written) {
        std::fprintf(stderr, "pathfill: cannot write %s\n", out);
        return 3;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t width = 0, height = 0;
    std::string data;
    Drawing drawing;
    while (argc >= 3 && std::strncmp(argv[1], "--", 2) == 0 &&
           std::strcmp(argv[1], "--file") != 0) {
        if (!ParseOption(argv[1], argv[2], drawing)) {
            std::fprintf(stderr, "pathfill: bad option %s %s\n", argv[1], argv[2]);
            return 2;
        }
        argv += 2;
        argc -= 2;
    }
    bool from_file = argc == 6 && std::strcmp(argv[1], "--file") == 0;
    if (from_file) {
        argv += 1;
        argc -= 1;
    }
    if (argc != 5 || !ParsePictureSize(argv[2], width) || !ParsePictureSize(argv[3], height)) {
        std::fprintf(stderr,
                     "usage: pathfill [--color R,G,B,A] [--opacity X] [--stroke WIDTH] "
                     "[--dash LIST] [--file] DATA WIDTH HEIGHT OUT.png\n");
        return 2;
    }
    if (from_file) {
        data.clear();
    } else {
        data = argv[1];
    }
    if (from_file && !ReadFile(argv[1], data)) {
        std::fprintf(stderr, "pathfill: cannot read %s\n", argv[1]);
        return 3;
    }
    if (!QVInitialize() || !QVSInitialize() || !QVGInitialize() || !QVCanvasModuleInitialize()) {
        std::fprintf(stderr, "pathfill: cannot start\n");
        return 3;
    }
    int status = Run(data.c_str(), width, height, argv[4], drawing);
    QVCanvasModuleFinalize();
    QVGFinalize();
    QVSFinalize();
    QVFinalize();
    return status;
}
