// STAND-IN(phone-platform): images read from PNG and JPEG bytes, and their PNG representation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "externals/sdk/platform/objects.h"

class ZP_EXPORT ZPImage final : public ZPObject {
public:
    // None when the bytes are no image the platform reads.
    static ZPImage* MakeWithData(const void* bytes, size_t length);
    static ZPImage* MakeWithFile(const std::string& path);
    // Pixels as RGBA, 4 bytes each, rows top first.
    static ZPImage* MakeRgba(uint32_t width, uint32_t height, std::vector<uint8_t> pixels);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override;

    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    // The file it was read from; empty for one made otherwise.
    const std::string& Source() const { return source_; }
    // The image as PNG bytes; empty when it cannot be written.
    std::string PngRepresentation() const;

    // Larger images are refused: width × height at most this many pixels.
    static constexpr uint64_t kMaxPixels = uint64_t(1) << 26;

private:
    std::string source_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    std::vector<uint8_t> pixels_;
};

// An image by name from a folder of resources; none when it is missing or unreadable.
ZP_EXPORT ZPImage* ZPImageNamed(const std::string& folder, const std::string& name);
// The resource folder of the module that holds `address`: NAME.resources beside NAME.so.
ZP_EXPORT std::string ZPResourceFolder(const void* address);
