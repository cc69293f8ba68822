// imageconvert [--mask FILE] [--write-mask FILE] [--palette PALETTE] [--dither] [--hex] INPUT
// FORMAT OUTPUT: reads a picture file as an import does (a NetPBM picture takes its mask file),
// prints "WIDTH,HEIGHT hot X,Y name NAME" (on the standard error when OUTPUT is "-"), and writes
// the picture as an export does in the format (a format word of the import and export commands, or
// a format code), with its opacity as a PBM mask beside it when asked. PALETTE is "web",
// "optimal:N" or "custom:RRGGBB,..." (colours in hexadecimal). OUTPUT "-" is the standard output,
// and a mask file "-" follows it there;
// --hex writes them as hexadecimal text, 32 bytes a line. Exit status 1 when a file cannot be read
// or written, 2 when the input is no picture, 3 when the export fails, 4 for bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/images/codecs/image_export.h"
#include "engine/images/codecs/image_loader.h"
#include "engine/images/codecs/legacy_storage.h"
#include "engine/images/image_codecs.h"
#include "engine/platform/io_handle.h"
#include "foundation/foundation.h"
#include "graphics/library.h"

namespace {

bool ReadFile(const char* path, std::string& r_bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    char buffer[65536];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        r_bytes.append(buffer, count);
    bool read = std::ferror(file) == 0;
    std::fclose(file);
    return read;
}

bool WriteFile(const char* path, QVMemoryIOHandle& stream, bool hex) {
    bool to_standard_output = std::strcmp(path, "-") == 0;
    std::FILE* file = to_standard_output ? stdout : std::fopen(path, "wb");
    if (file == nullptr) return false;
    size_t length = size_t(stream.GetLength());
    const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
    bool written = true;
    for (size_t i = 0; hex && i < length; ++i)
        written = std::fprintf(file, i % 32 == 31 || i + 1 == length ? "%02x\n" : "%02x",
                               unsigned(bytes[i])) > 0 &&
                  written;
    if (!hex) written = std::fwrite(bytes, 1, length, file) == length;
    written = (to_standard_output ? std::fflush(file) : std::fclose(file)) == 0 && written;
    return written;
}

// The format words of the import and export commands.
bool FormatCode(const std::string& word, uint32_t& r_code) {
    static const struct {
        const char* word;
        uint32_t code;
    } kWords[] = {
        {"gif", 4},   {"jpeg", 5},  {"paint", 6}, {"pbm", 6},   {"pgm", 6},
        {"pnm", 6},   {"ppm", 6},   {"mask", 6},  {"png", 7},   {"raw", 17},
        {"argb", 18}, {"abgr", 19}, {"rgba", 20}, {"bgra", 21}, {"bmp", 27},
    };
    for (const auto& entry : kWords)
        if (word == entry.word) {
            r_code = entry.code;
            return true;
        }
    char* end = nullptr;
    unsigned long code = std::strtoul(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || code > 255) return false;
    r_code = uint32_t(code);
    return true;
}

bool ParsePalette(const std::string& text, QVImagePaletteSettings& r_palette,
                  std::vector<QVPaletteColor>& r_colours) {
    r_palette = {};
    if (text == "web") {
        r_palette.kind = kQVImagePaletteWeb;
        return true;
    }
    if (text.rfind("optimal:", 0) == 0) {
        r_palette.kind = kQVImagePaletteOptimal;
        r_palette.optimised_count = uint32_t(std::strtoul(text.c_str() + 8, nullptr, 10));
        return r_palette.optimised_count >= 1 && r_palette.optimised_count <= 256;
    }
    if (text.rfind("custom:", 0) != 0) return false;
    for (size_t at = 7; at < text.size(); at += 7) {
        std::string digits = text.substr(at, 6);
        char* end = nullptr;
        unsigned long rgb = std::strtoul(digits.c_str(), &end, 16);
        if (digits.size() != 6 || *end != '\0') return false;
        r_colours.push_back({uint16_t((rgb >> 16 & 0xFF) * 257), uint16_t((rgb >> 8 & 0xFF) * 257),
                             uint16_t((rgb & 0xFF) * 257)});
    }
    r_palette.kind = kQVImagePaletteCustom;
    r_palette.colors = r_colours.data();
    r_palette.color_count = uint32_t(r_colours.size());
    return !r_colours.empty() && r_colours.size() <= 256;
}

// The first frame of a record's encoded bytes; a drawing has none.
bool RecordBitmap(const QVImageCompressedBitmap* record, QVImageBitmap*& r_bitmap) {
    QVImageFrame* frames = nullptr;
    uint32_t count = 0;
    if (!QVImageDecodeFramesFromData(record->data, record->size, frames, count) || count == 0)
        return false;
    r_bitmap = frames[0].bitmap;
    frames[0].bitmap = nullptr;
    QVImageFramesFree(frames, count);
    return true;
}

void PrintName(std::FILE* to, QVStringRef name) {
    for (uint32_t i = 0; name != nullptr && i < QVStringGetLength(name); ++i)
        std::fputc(QVStringGetNativeCharAtIndex(name, i), to);
}

int Usage() {
    std::fputs(
        "usage: imageconvert [--mask FILE] [--write-mask FILE] [--palette PALETTE] "
        "[--dither] [--hex] INPUT FORMAT OUTPUT\n",
        stderr);
    return 4;
}

int Convert(int argc, char** argv) {
    const char *mask_path = nullptr, *write_mask_path = nullptr;
    std::string palette_text;
    bool dither = false, hex = false;
    int at = 1;
    for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
        std::string option = argv[at];
        if (option == "--dither") {
            dither = true;
        } else if (option == "--hex") {
            hex = true;
        } else if (at + 1 < argc && option == "--mask") {
            mask_path = argv[++at];
        } else if (at + 1 < argc && option == "--write-mask") {
            write_mask_path = argv[++at];
        } else if (at + 1 < argc && option == "--palette") {
            palette_text = argv[++at];
        } else {
            return Usage();
        }
    }
    uint32_t format = 0;
    QVImagePaletteSettings palette = {};
    std::vector<QVPaletteColor> colours;
    if (argc - at != 3 || !FormatCode(argv[at + 1], format) ||
        (!palette_text.empty() && !ParsePalette(palette_text, palette, colours)))
        return Usage();
    std::string input, mask;
    if (!ReadFile(argv[at], input) || (mask_path != nullptr && !ReadFile(mask_path, mask))) {
        std::fprintf(stderr, "imageconvert: cannot read %s\n",
                     input.empty() && mask.empty() ? argv[at] : mask_path);
        return 1;
    }
    QVMemoryIOHandle stream(input.data(), input.size());
    QVMemoryIOHandle mask_stream(mask.data(), mask.size());
    int32_t hot_x = 1, hot_y = 1;
    QVStringRef name = nullptr;
    QVImageCompressedBitmap* record = nullptr;
    QVImageBitmap* bitmap = nullptr;
    if (!QVImageDecodeStream(&stream, mask_path != nullptr ? &mask_stream : nullptr, hot_x, hot_y,
                             name, record, bitmap)) {
        std::fprintf(stderr, "imageconvert: %s is no picture\n", argv[at]);
        return 2;
    }
    bool decoded = record == nullptr || RecordBitmap(record, bitmap);
    QVImageCompressedBitmapDestroy(record);
    if (!decoded) {
        QVValueRelease(name);
        std::fprintf(stderr, "imageconvert: %s is no picture\n", argv[at]);
        return 2;
    }
    std::FILE* summary = std::strcmp(argv[at + 2], "-") == 0 ? stderr : stdout;
    std::fprintf(summary, "%u,%u hot %d,%d name ", bitmap->width, bitmap->height, hot_x, hot_y);
    PrintName(summary, name);
    std::fputc('\n', summary);
    std::fflush(summary);
    QVValueRelease(name);
    QVMemoryIOHandle out, mask_out;
    QVImageExportMetadata metadata = {0, 0};
    bool exported = QVImageExport(bitmap, format, palette.kind != 0 ? &palette : nullptr, dither,
                                  metadata, &out, write_mask_path != nullptr ? &mask_out : nullptr);
    QVImageBitmapDestroy(bitmap);
    if (!exported) {
        std::fputs("imageconvert: the export failed\n", stderr);
        return 3;
    }
    if (!WriteFile(argv[at + 2], out, hex) ||
        (write_mask_path != nullptr && !WriteFile(write_mask_path, mask_out, hex))) {
        std::fputs("imageconvert: cannot write the output\n", stderr);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!QVInitialize() || !QVGInitialize()) return 1;
    int status = Convert(argc, argv);
    QVGFinalize();
    QVFinalize();
    return status;
}
