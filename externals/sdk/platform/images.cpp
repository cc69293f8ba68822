/*
 * Decodes PNG or JPEG bytes into one common form, RGBA with four bytes a pixel, and writes that
 * form back as PNG. Bytes from memory or a file reach MakeWithData, which tries the PNG reader
 * first, then the JPEG one, and hands the pixels to MakeRgba to build the object. Both readers
 * check the pixel limit before they allocate the pixel buffer. Failures come back as a null image
 * or an empty string.
 */
#include "externals/sdk/platform/images.h"

#include <dlfcn.h>

#include <csetjmp>
#include <cstdio>
#include <new>

#include <jpeglib.h>
#include <png.h>

namespace {

bool ReadPng(const void* bytes, size_t length, uint32_t& r_width, uint32_t& r_height,
             std::vector<uint8_t>& r_pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, length)) return false;
    // Multiplied in 64 bits, because 65536 x 65536 would wrap to 0 in 32 bits and pass. 8192 x
    // 8192 is exactly the limit and is accepted.
    if (uint64_t(image.width) * image.height > ZPImage::kMaxPixels) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    r_pixels.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, r_pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    r_width = image.width;
    r_height = image.height;
    return true;
}

// The manager must stay the first member: JpegFail casts libjpeg's pointer to it back to the whole
// struct to reach the jump buffer.
struct JpegFailure {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default ends the process; the jump
// lands at the setjmp in ReadJpeg instead.
void JpegFail(j_common_ptr info) {
    longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

bool ReadJpeg(const void* bytes, size_t length, uint32_t& r_width, uint32_t& r_height,
              std::vector<uint8_t>& r_pixels) {
    if (length < 3 || static_cast<const uint8_t*>(bytes)[0] != 0xFF ||
        static_cast<const uint8_t*>(bytes)[1] != 0xD8)
        return false;
    jpeg_decompress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = JpegFail;
    failure.manager.emit_message = JpegQuiet;
    // Kept outside the jump's reach: nothing that needs destroying lives in this frame.
    static thread_local std::vector<uint8_t> row;
    // Set before jpeg_create_decompress, which can already fail. The info struct was zeroed above,
    // so destroying it is valid even then.
    if (setjmp(failure.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, static_cast<const unsigned char*>(bytes),
                 static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    if (uint64_t(info.image_width) * info.image_height > ZPImage::kMaxPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    r_width = info.output_width;
    r_height = info.output_height;
    // Prefilled with 255 because the loop below writes only the three colour bytes, which leaves
    // each alpha byte opaque.
    r_pixels.assign(size_t(r_width) * r_height * 4, 255);
    row.resize(size_t(r_width) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        // Read before the call below, which advances output_scanline.
        size_t y = info.output_scanline;
        jpeg_read_scanlines(&info, rows, 1);
        for (size_t x = 0; x < r_width; ++x)
            for (int c = 0; c < 3; ++c)
                r_pixels[(y * r_width + x) * 4 + c] = row[x * 3 + c];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

ZPImage* ZPImage::MakeWithData(const void* bytes, size_t length) {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    if (bytes == nullptr || length == 0) return nullptr;
    if (!ReadPng(bytes, length, width, height, pixels) &&
        !ReadJpeg(bytes, length, width, height, pixels))
        return nullptr;
    return MakeRgba(width, height, std::move(pixels));
}

ZPImage* ZPImage::MakeWithFile(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    std::string bytes;
    char buffer[65536];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() < (size_t(1) << 28))
        bytes.append(buffer, got);
    fclose(file);
    ZPImage* image = MakeWithData(bytes.data(), bytes.size());
    // Only images loaded through here carry a source path; MakeRgba leaves it empty.
    if (image != nullptr) image->source_ = path;
    return image;
}

ZPImage* ZPImage::MakeRgba(uint32_t width, uint32_t height, std::vector<uint8_t> pixels) {
    if (pixels.size() != size_t(width) * height * 4) return nullptr;
    ZPImage* image = new (std::nothrow) ZPImage;
    if (image == nullptr) return nullptr;
    image->width_ = width;
    image->height_ = height;
    image->pixels_ = std::move(pixels);
    return image;
}

std::string ZPImage::Description() const {
    return "<image " + std::to_string(width_) + "x" + std::to_string(height_) + ">";
}

std::string ZPImage::PngRepresentation() const {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width_;
    image.height = height_;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call has no buffer and only asks for a sufficient size; the second writes and sets
    // the real length, to which the string is then cut.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels_.data(), 0, nullptr))
        return "";
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels_.data(), 0, nullptr))
        return "";
    out.resize(size);
    return out;
}

ZPImage* ZPImageNamed(const std::string& folder, const std::string& name) {
    return ZPImage::MakeWithFile(folder + "/" + name);
}

std::string ZPResourceFolder(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return ".";
    std::string path = info.dli_fname;
    // Only a dot after the last slash starts an extension: /app/game.so gives /app/game.resources,
    // while /v1.2/game keeps its folder name and gives /v1.2/game.resources.
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
    return path + ".resources";
}
