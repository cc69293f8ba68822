// XBM files through their loader: the C source text read line by line.
#include "fuzz/fuzz_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzImageLoader(kQVImageFormatXBM, data, size);
    return 0;
}
