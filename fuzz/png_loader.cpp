// PNG files through their loader: every colour type and depth, tRNS, Adam7, damaged chunks.
#include "fuzz/fuzz_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzImageLoader(kQVImageFormatPNG, data, size);
    return 0;
}
