// pathfill DATA WIDTH HEIGHT OUT.png, or pathfill --file FILE WIDTH HEIGHT OUT.png for data held
// in a file: reads DATA as SVG path data into a canvas path value,
// fills it in opaque black (antialiased, the non-zero rule) on an opaque white picture of that
// size, writes the picture as PNG and prints the path value's own path data. Data that is no
// path prints the error's message on the standard error and exits 1; bad arguments exit 2, a
// file that cannot be written 3.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/canvas/canvas.h"
#include "engine/images/codecs/image_export.h"
#include "engine/images/image_bitmap.h"
#include "engine/platform/io_handle.h"
#include "foundation/error.h"
#include "foundation/foundation.h"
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

bool ParseSize(const char* text, uint32_t& r_size) {
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value == 0 || value > 16384) return false;
    r_size = uint32_t(value);
    return true;
}

// The context's opaque pixels as PNG bytes in the file.
bool WritePng(QVGContextRef context, const char* path) {
    uint32_t width = QVGContextGetWidth(context), height = QVGContextGetHeight(context);
    QVImageBitmap* bitmap = nullptr;
    if (!QVImageBitmapCreate(width, height, bitmap)) return false;
    const uint8_t* pixels = static_cast<const uint8_t*>(QVGContextGetPixels(context));
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(reinterpret_cast<uint8_t*>(bitmap->data) + size_t(y) * bitmap->stride,
                    pixels + size_t(y) * width * 4, size_t(width) * 4);
    QVIOHandle* stream = QVIOCreateMemoryWriter();
    QVImageExportMetadata metadata = {0, 0};
    bool written =
        stream != nullptr && QVImageBitmapExportFormat(bitmap, 7, false, metadata, stream);
    QVImageBitmapDestroy(bitmap);
    void* bytes = nullptr;
    uint64_t length = 0;
    // Taking the contents closes the stream.
    if (stream != nullptr && QVIOTakeMemoryContents(stream, bytes, length) != kQVIOStatusOk)
        written = false;
    if (!written) return false;
    std::FILE* file = std::fopen(path, "wb");
    written = file != nullptr && std::fwrite(bytes, 1, size_t(length), file) == length;
    if (file != nullptr && std::fclose(file) != 0) written = false;
    QVMemoryDeallocate(bytes);
    return written;
}

int Run(const char* data, uint32_t width, uint32_t height, const char* out) {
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
    QVGContextSetShouldAntialias(context, true);
    QVGContextSetFillRule(context, kQVGFillRuleNonZero);
    QVGContextSetFillRGBAColor(context, 0, 0, 0, 1);
    QVGContextAddPath(context, QVCanvasPathGetPath(path));
    QVGContextFill(context);
    bool written = WritePng(context, out);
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
    bool from_file = argc == 6 && std::strcmp(argv[1], "--file") == 0;
    if (from_file) {
        argv += 1;
        argc -= 1;
    }
    if (argc != 5 || !ParseSize(argv[2], width) || !ParseSize(argv[3], height)) {
        std::fprintf(stderr, "usage: pathfill [--file] DATA WIDTH HEIGHT OUT.png\n");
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
    int status = Run(data.c_str(), width, height, argv[4]);
    QVCanvasModuleFinalize();
    QVGFinalize();
    QVSFinalize();
    QVFinalize();
    return status;
}
