// What the image loader targets share: the bytes as a stream read by one format's loader, its
// header first, and its frames only when the picture it names is small enough to allocate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/images/codecs/image_loader.h"
#include "engine/platform/io_handle.h"
#include "fuzz/fuzz_input.h"

inline void FuzzImageLoader(QVImageLoaderFormat format, const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    QVMemoryIOHandle stream(data, size);
    QVImageLoader* loader = nullptr;
    if (!QVImageLoaderCreateForFormat(&stream, format, loader)) std::abort();
    uint32_t width = 0, height = 0;
    // A short input may name a huge picture, which the fuzzer's memory limit would report
    // before the decoder finds the data missing.
    if (loader->GetGeometry(width, height) && uint64_t{width} * height <= (uint64_t{1} << 20)) {
        const QVImageFrame* frames = nullptr;
        uint32_t count = 0;
        if (loader->GetFrames(frames, count)) {
            const QVImageBitmap* bitmap = frames[0].bitmap;
            if (count != 1 || bitmap->width != width || bitmap->height != height) std::abort();
        }
    }
    QVImageLoaderDestroy(loader);
    QVErrorReset();
}
