// GIF files through their loader: screens, colour maps, extensions and images of any disposal.
#include "fuzz/fuzz_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzImageLoader(kQVImageFormatGIF, data, size, true);
    return 0;
}
