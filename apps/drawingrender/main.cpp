// drawingrender FILE WIDTH HEIGHT OUT.png: plays the compiled drawing held in FILE, the whole of
// it (source 0, 0 and its own width and height), onto the whole of an opaque white picture of
// that size, with opaque black as the drawing's default paint, and writes the picture as PNG.
// Prints the drawing's own size and the status its program stopped with (0 when it ran to its
// end; a drawing in error still writes what it drew). Bad arguments exit 2; a file that cannot
// be read or written, 3.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/common/picture_output.h"
#include "engine/images/codecs/image_export.h"
#include "engine/images/image_bitmap.h"
#include "engine/platform/io_handle.h"
#include "foundation/foundation.h"
#include "graphics/context.h"
#include "graphics/drawing.h"
#include "graphics/library.h"
#include "graphics/paint.h"

namespace {

// Drawings larger than this are not a picture anyone renders from the command line.
constexpr uint64_t kLongestFile = uint64_t(256) << 20;

bool ReadFile(const char* path, std::string& r_data) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0 &&
           r_data.size() <= kLongestFile)
        r_data.append(buffer, count);
    bool read = std::ferror(file) == 0 && r_data.size() <= kLongestFile;
    std::fclose(file);
    return read;
}

int Run(const std::string& drawing, uint32_t width, uint32_t height, const char* out) {
    QVGContextRef context = nullptr;
    if (!QVGContextCreate(width, height, false, context)) return 3;
    QVGRectangle whole = {0, 0, float(width), float(height)};
    QVGContextSetFillRGBAColor(context, 1, 1, 1, 1);
    QVGContextAddRectangle(context, whole);
    QVGContextFill(context);
    QVGPaintRef black = nullptr;
    if (!QVGSolidPaintCreateWithRGBA(0, 0, 0, 1, black)) {
        QVGContextRelease(context);
        return 3;
    }
    QVGDrawingHeader header;
    // A header in error is reported as the player meets it; its size is then 0 by 0.
    (void)QVGDrawingReadHeader(drawing.data(), drawing.size(), header);
    QVGDrawingStatus status = QVGDrawingPlay(context, drawing.data(), drawing.size(),
                                             {0, 0, header.width, header.height}, whole, black);
    QVGPaintRelease(black);
    std::printf("size %g %g\nstatus %u\n", double(header.width), double(header.height),
                unsigned(status));
    bool written = WriteContextAsPng(context, out);
    QVGContextRelease(context);
    if (!written) {
        std::fprintf(stderr, "drawingrender: cannot write %s\n", out);
        return 3;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t width = 0, height = 0;
    if (argc != 5 || !ParsePictureSize(argv[2], width) || !ParsePictureSize(argv[3], height)) {
        std::fprintf(stderr, "usage: drawingrender FILE WIDTH HEIGHT OUT.png\n");
        return 2;
    }
    std::string drawing;
    if (!ReadFile(argv[1], drawing)) {
        std::fprintf(stderr, "drawingrender: cannot read %s\n", argv[1]);
        return 3;
    }
    if (!QVInitialize() || !QVGInitialize()) {
        std::fprintf(stderr, "drawingrender: cannot start\n");
        return 3;
    }
    int status = Run(drawing, width, height, argv[4]);
    QVGFinalize();
    QVFinalize();
    return status;
}
