// The signature tests of encoded image data.
#include "engine/platform/image_data.h"

#include <cstring>

namespace {

// A table, a Huffman table, a comment or any APPn marker: cameras start with EXIF's APP1.
bool IsFirstJPEGMarker(uint8_t marker) {
    return marker == 0xDB || marker == 0xC4 || marker == 0xFE || (marker >= 0xE0 && marker <= 0xEF);
}

}  // namespace

extern "C" {

bool QVImageDataIsPNG(const uint8_t* bytes, uint32_t length) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes != nullptr && length > 7 && std::memcmp(bytes, kSignature, 8) == 0;
}

bool QVImageDataIsGIF(const uint8_t* bytes, uint32_t length) {
    return bytes != nullptr && length > 5 &&
           (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0);
}

bool QVImageDataIsJPEG(const uint8_t* bytes, uint32_t length) {
    return bytes != nullptr && length > 8 && bytes[0] == 0xFF && bytes[1] == 0xD8 &&
           bytes[2] == 0xFF && IsFirstJPEGMarker(bytes[3]);
}

bool QVImageDataIsBMP(const uint8_t* bytes, uint32_t length) {
    return bytes != nullptr && length > 1 && bytes[0] == 'B' && bytes[1] == 'M';
}

}  // extern "C"
