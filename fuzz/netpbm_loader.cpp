// NetPBM files through their loader: header tokens with comments anywhere, plain and binary rows.
#include "fuzz/fuzz_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzImageLoader(kQVImageFormatNetPBM, data, size);
    return 0;
}
