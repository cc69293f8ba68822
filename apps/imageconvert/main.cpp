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
#include <new>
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
    // Sized once: a picture of megabytes is not copied as it grows.
    long length = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    bool read = length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (read) {
        r_bytes.resize(size_t(length));
        read = std::fread(r_bytes.data(), 1, r_bytes.size(), file) == r_bytes.size();
    }
    std::fclose(file);
    return read;
}

// A stream that writes through to a file as the writers go, so that a large picture is never
// held whole in memory; it only writes.
class FileWriter : public QVIOHandle {
public:
    explicit FileWriter(std::FILE* file) : m_file(file) {}
    void Close() override {}
    bool IsExhausted() override { return false; }
    bool Read(void*, uint32_t, uint32_t& r_read) override {
        r_read = 0;
        return false;
    }
    bool Write(const void* bytes, uint32_t count) override {
        if (std::fwrite(bytes, 1, count, m_file) != count) return false;
        m_length += count;
        return true;
    }
    bool Seek(int64_t, int32_t) override { return false; }
    bool Truncate() override { return false; }
    bool Flush() override { return std::fflush(m_file) == 0; }
    bool Sync() override { return true; }
    bool PutBack(uint8_t) override { return false; }
    uint64_t Tell() override { return m_length; }
    void* GetBuffer() override { return m_file; }
    uint64_t GetLength() override { return m_length; }
    bool TakeBuffer(void*&, uint64_t&) override { return false; }

private:
    std::FILE* m_file;
    uint64_t m_length = 0;
};

// An output file, the standard output for "-"; the bytes go straight to it, or as hexadecimal
// text (32 bytes a line) once they are all there.
class Output {
public:
    Output(const char* path, bool hex) : m_path(path), m_hex(hex) {
        m_standard = std::strcmp(path, "-") == 0;
        m_file = m_standard ? stdout : std::fopen(path, "wb");
        if (m_file != nullptr) m_writer = new (std::nothrow) FileWriter(m_file);
    }
    ~Output() {
        delete m_writer;
        if (m_file != nullptr && !m_standard) std::fclose(m_file);
    }
    bool IsOpen() const { return m_writer != nullptr; }
    // A failed export leaves no half-written file.
    void Discard() {
        if (m_standard || m_file == nullptr) return;
        std::fclose(m_file);
        m_file = nullptr;
        std::remove(m_path);
    }
    QVIOHandle* Stream() { return m_hex ? static_cast<QVIOHandle*>(&m_memory) : m_writer; }
    bool Finish() {
        size_t length = size_t(m_memory.GetLength());
        const auto* bytes = static_cast<const uint8_t*>(m_memory.GetBuffer());
        bool written = true;
        for (size_t i = 0; m_hex && i < length; ++i)
            written = std::fprintf(m_file, i % 32 == 31 || i + 1 == length ? "%02x\n" : "%02x",
                                   unsigned(bytes[i])) > 0 &&
                      written;
        written = std::fflush(m_file) == 0 && written;
        if (!m_standard) {
            written = std::fclose(m_file) == 0 && written;
            m_file = nullptr;
        }
        return written;
    }

private:
    const char* m_path;
    bool m_hex;
    bool m_standard = false;
    std::FILE* m_file = nullptr;
    FileWriter* m_writer = nullptr;
    QVMemoryIOHandle m_memory;
};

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
    Output out(argv[at + 2], hex),
        mask_out(write_mask_path != nullptr ? write_mask_path : "-", hex);
    if (!out.IsOpen() || !mask_out.IsOpen()) {
        QVImageBitmapDestroy(bitmap);
        std::fputs("imageconvert: cannot write the output\n", stderr);
        return 1;
    }
    QVImageExportMetadata metadata = {0, 0};
    bool exported =
        QVImageExport(bitmap, format, palette.kind != 0 ? &palette : nullptr, dither, metadata,
                      out.Stream(), write_mask_path != nullptr ? mask_out.Stream() : nullptr);
    QVImageBitmapDestroy(bitmap);
    if (!exported) {
        out.Discard();
        if (write_mask_path != nullptr) mask_out.Discard();
        std::fputs("imageconvert: the export failed\n", stderr);
        return 3;
    }
    if (!out.Finish() || (write_mask_path != nullptr && !mask_out.Finish())) {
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
