// Image data: the first byte chooses the form. Even: the rest is encoded image data, decoded
// through a representation, locked and drawn into a small context. Odd: the next four bytes are
// a width and a height (16 bits each) and a format byte follows, then raw pixels.
#include <cstring>

#include "engine/images/image_bitmap.h"
#include "engine/images/image_rep.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "fuzz/fuzz_input.h"
#include "graphics/library.h"

namespace {

// Pixels a decoded image may hold here: a short input may name a huge image, which the decoder
// would allocate for before it finds the data missing, and the fuzzer's memory limit would report.
constexpr uint64_t kPixelLimit = uint64_t{1} << 18;

uint32_t BigEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// The size a JPEG's first frame header names; none found counts as too large.
uint64_t JPEGPixels(const uint8_t* bytes, size_t size) {
    size_t at = 2;
    while (at + 9 <= size && bytes[at] == 0xFF) {
        uint8_t marker = bytes[at + 1];
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame)
            return uint64_t(bytes[at + 5] << 8 | bytes[at + 6]) *
                   (bytes[at + 7] << 8 | bytes[at + 8]);
        at += 2 + size_t(bytes[at + 2] << 8 | bytes[at + 3]);
    }
    return UINT64_MAX;
}

// The size a PNG header (the IHDR chunk comes first), a GIF's screen or a JPEG's frame names,
// or false when it is too large.
bool FitsTheLimit(const uint8_t* bytes, size_t size) {
    if (size >= 10 && std::memcmp(bytes, "GIF8", 4) == 0)
        return uint64_t(bytes[6] | bytes[7] << 8) * (bytes[8] | bytes[9] << 8) <= kPixelLimit;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return JPEGPixels(bytes, size) <= kPixelLimit;
    if (size < 24 || !QVImageDataIsPNG(bytes, uint32_t(size))) return true;
    return uint64_t{BigEndian32(bytes + 16)} * BigEndian32(bytes + 20) <= kPixelLimit;
}

void Exercise(QVImageRepRef rep) {
    uint32_t width = 0, height = 0;
    if (!QVImageRepGetGeometry(rep, width, height)) return;
    float density = 0;
    // Refusals are fine here: only crashes and leaks count.
    (void)QVImageRepGetDensity(rep, density);
    QVImageBitmap* bitmap = nullptr;
    if (QVImageRepLockBitmap(rep, 0, 72, bitmap)) QVImageRepUnlockBitmap(rep, 0, bitmap);
    QVGContextRef context = nullptr;
    if (!QVGContextCreate(16, 16, true, context)) return;
    QVGRectangle source = {0, 0, float(width), float(height)};
    (void)QVImageRepRender(rep, context, 0, source, {-2, 3, 11, 7}, 0, nullptr);
    QVGContextRelease(context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    static const bool graphics = QVGInitialize();
    if (!graphics) std::abort();
    if (size == 0) return 0;
    QVImageRepRef rep = nullptr;
    if ((data[0] & 1) == 0) {
        if (!FitsTheLimit(data + 1, size - 1)) return 0;
        QVAutoDataRef bytes;
        if (!QVDataCreateWithBytes(data + 1, uint32_t(size - 1), bytes.Out())) return 0;
        if (!QVImageRepCreateWithData(bytes, rep)) rep = nullptr;
    } else if (size >= 6) {
        int32_t width = data[1] | data[2] << 8, height = data[3] | data[4] << 8;
        if (uint64_t(width) * uint64_t(height) > kPixelLimit) return 0;
        QVAutoDataRef bytes;
        if (!QVDataCreateWithBytes(data + 6, uint32_t(size - 6), bytes.Out())) return 0;
        if (!QVImageRepCreateWithPixels(bytes, width, height, data[5] & 7, data[5] & 8, rep))
            rep = nullptr;
    }
    if (rep != nullptr) {
        Exercise(rep);
        QVImageRepRelease(rep);
    }
    QVErrorReset();
    return 0;
}
