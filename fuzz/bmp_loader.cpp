// BMP files through their loader: headers, colour tables, plain, run-length and bit-field rows.
#include "fuzz/fuzz_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzImageLoader(kQVImageFormatBMP, data, size);
    return 0;
}
