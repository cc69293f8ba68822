// JPEG files through their loader: markers, EXIF and ICC chunks, scans cut short.
#include "fuzz/fuzz_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzImageLoader(kQVImageFormatJPEG, data, size);
    return 0;
}
