// What the image loader targets share: the bytes as a stream read by one format's loader, its
// header first, and its frames only when the picture it names is small enough to allocate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/images/codecs/image_loader.h"
#include "engine/platform/io_handle.h"
#include "fuzz/fuzz_input.h"

// An animated format gives a frame per image, each the size of the header's picture; its
// frames all copy the picture, so its limit is lower.
inline void FuzzImageLoader(QVImageLoaderFormat format, const uint8_t* data, size_t size,
                            bool animated = false) {
    FuzzStartFoundation();
    QVMemoryIOHandle stream(data, size);
    QVImageLoader* loader = nullptr;
    if (!QVImageLoaderCreateForFormat(&stream, format, loader)) std::abort();
    uint32_t width = 0, height = 0;
    // A short input may name a huge picture, which the fuzzer's memory limit would report
    // before the decoder finds the data missing.
    uint64_t limit = uint64_t{1} << (animated ? 16 : 20);
    if (loader->GetGeometry(width, height) && uint64_t{width} * height <= limit) {
        const QVImageFrame* frames = nullptr;
        uint32_t count = 0;
        if (loader->GetFrames(frames, count)) {
            if (count == 0 || (count != 1 && !animated)) std::abort();
            for (uint32_t i = 0; i < count; ++i)
                if (frames[i].bitmap->width != width || frames[i].bitmap->height != height)
                    std::abort();
        }
    }
    QVImageLoaderDestroy(loader);
    QVErrorReset();
}
