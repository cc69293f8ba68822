// The signature tests of encoded image data, which the image layer and the clipboards share.
#pragma once

#include <cstdint>

extern "C" {

// PNG: more than 7 bytes and the 8-byte signature; GIF: more than 5 bytes beginning "GIF87a"
// or "GIF89a"; JPEG: more than 8 bytes, FF D8 FF, then a quantisation or Huffman table, a
// comment or any APPn marker; BMP: more than 1 byte, "BM".
[[nodiscard]] bool QVImageDataIsPNG(const uint8_t* bytes, uint32_t length);
[[nodiscard]] bool QVImageDataIsGIF(const uint8_t* bytes, uint32_t length);
[[nodiscard]] bool QVImageDataIsJPEG(const uint8_t* bytes, uint32_t length);
[[nodiscard]] bool QVImageDataIsBMP(const uint8_t* bytes, uint32_t length);

}  // extern "C"
