// HyperCard pictures: the first byte chooses a BMAP block (version 1 or 2), an ICON or a CURS
// resource, or bare encoded data with a width and height of its own; every picture is built.
#include <algorithm>
#include <cstdlib>

#include "engine/images/codecs/hc_bitmap.h"
#include "fuzz/fuzz_input.h"

namespace {

class Discard : public QVHcReportSink {
public:
    void Report(const char*) override {}
};

// Pictures past this many pixels a side are left alone: the planes a side of 65535 allows are
// fine to allocate but slow to fill for every input.
constexpr int32_t kSide = 2048;

// Both rectangles {top, left, bottom, right} and the span they make together.
bool Within(const uint8_t* edges) {
    auto at = [edges](int i) { return int32_t(int16_t((edges[2 * i] << 8) | edges[2 * i + 1])); };
    int32_t top = std::min(at(0), at(4)), left = std::min(at(1), at(5));
    int32_t bottom = std::max(at(2), at(6)), right = std::max(at(3), at(7));
    return bottom - top <= kSide && right - left <= kSide;
}

void Build(QVHcBitmap& bitmap) {
    QVImageBitmap* pixels = nullptr;
    if (bitmap.BuildBitmap(pixels)) QVImageBitmapDestroy(pixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    if (size < 1 || size > 65536) return 0;
    uint8_t selector = data[0];
    const uint8_t* body = data + 1;
    auto length = uint32_t(size - 1);
    QVHcBitmapState state;
    Discard sink;
    QVHcBitmap bitmap;
    switch (selector % 4) {
        case 0: {
            uint32_t version = selector & 4 ? 1 : 2;
            uint32_t rects = version == 1 ? 28 : 32;
            if (length >= rects + 16 && !Within(body + rects)) return 0;
            if (bitmap.ParseBmap(body, length, version, state, &sink)) Build(bitmap);
            break;
        }
        case 1:
            // Two icons: the second at the next place.
            if (bitmap.ParseIcon(1, nullptr, body, length, state)) Build(bitmap);
            if (bitmap.ParseIcon(2, nullptr, body, length, state)) Build(bitmap);
            break;
        case 2:
            if (bitmap.ParseCursor(1, nullptr, body, length, state)) {
                QVHcImageContent content;
                (void)bitmap.BuildImage(true, content);
            }
            break;
        default: {
            if (length < 4) return 0;
            uint32_t width = ((body[0] << 8) | body[1]) % (kSide + 1);
            uint32_t height = ((body[2] << 8) | body[3]) % (kSide + 1);
            QVHcPlane plane;
            if (QVHcDecodeBitmap(body + 4, length - 4, width, height, state, &sink, plane))
                std::free(plane.bits);
            break;
        }
    }
    return 0;
}
