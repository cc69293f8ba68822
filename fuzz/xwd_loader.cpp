// X window dumps through their loader: the header, name, colour table and rows.
#include "fuzz/fuzz_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzImageLoader(kQVImageFormatXWD, data, size);
    return 0;
}
