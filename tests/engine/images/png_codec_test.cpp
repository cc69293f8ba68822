// The PNG codec over files this test puts together with zlib: every colour type and depth,
// tRNS keys and palettes, Adam7 and pHYs, each against the test's own reading of the samples;
// gamma against libpng's own correction; damaged files; and the encoder's files read back,
// checked by pngcheck where it is installed.
#include "engine/images/codecs/png_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/exec/engine_settings.h"
#include "engine/platform/io_handle.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Most significant byte first, the order PNG uses for its integers.
void Put32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// The length counts the data alone, while the CRC covers the type and the data but not the length.
void Chunk(Bytes& out, const char* type, const Bytes& data) {
    Put32(out, uint32_t(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

// A picture as the file holds it: samples per pixel at the file's depth, before any expansion.
struct Picture {
    uint32_t width, height;
    int depth, colour_type;
    std::vector<std::vector<uint16_t>> pixels;  // row-major, channels per pixel
    Bytes palette;                              // RGB triples
    Bytes trns;                                 // raw tRNS chunk data
    bool interlaced = false;
    // Pixels per metre across; 0 leaves pHYs out.
    uint32_t per_metre = 0;
    uint32_t gamma = 0;  // gAMA × 100000, 0 for none
};

// A palette pixel (type 3) has one sample, its index; the default stands for type 6, RGBA.
int Channels(int colour_type) {
    switch (colour_type) {
        case 0:
            return 1;
        case 2:
            return 3;
        case 3:
            return 1;
        case 4:
            return 2;
        default:
            return 4;
    }
}

// One filtered row (filter 0) of the listed pixels, packed at the depth.
void PackRow(const Picture& p, const std::vector<uint32_t>& indexes, Bytes& out) {
    out.push_back(0);
    int channels = Channels(p.colour_type);
    // Samples of whole bytes need no packing; 16-bit ones go high byte first.
    if (p.depth >= 8) {
        for (uint32_t i : indexes)
            for (int c = 0; c < channels; ++c) {
                uint16_t v = p.pixels[i][size_t(c)];
                if (p.depth == 16) out.push_back(uint8_t(v >> 8));
                out.push_back(uint8_t(v));
            }
        return;
    }
    // PNG allows depths below 8 only for grey and palette pixels, so there is one sample per
    // pixel. The first pixel takes the highest bits: at depth 2 the shifts are 6, 4, 2, 0.
    uint32_t bit = 0;
    uint8_t byte = 0;
    for (uint32_t i : indexes) {
        byte |= uint8_t(p.pixels[i][0] << (8 - p.depth - bit));
        bit += uint32_t(p.depth);
        // Depths 1, 2 and 4 divide 8, so the count lands exactly on 8 and no sample straddles two
        // bytes.
        if (bit == 8) {
            out.push_back(byte);
            byte = 0;
            bit = 0;
        }
    }
    // Each row starts on a byte boundary, so a part-filled last byte is written with zeros below:
    // 13 pixels at depth 1 take 2 bytes.
    if (bit != 0) out.push_back(byte);
}

// Builds the filtered rows first, then the chunks around them. Chunk order matters: gAMA has to
// precede PLTE, tRNS has to follow PLTE, and all of these come before IDAT.
Bytes Encode(const Picture& p) {
    Bytes raw;
    if (!p.interlaced) {
        for (uint32_t y = 0; y < p.height; ++y) {
            std::vector<uint32_t> row;
            for (uint32_t x = 0; x < p.width; ++x)
                row.push_back(y * p.width + x);
            PackRow(p, row, raw);
        }
    } else {
        // The Adam7 passes, each as first column, first row, column step and row step.
        static const uint32_t kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& pass : kPass) {
            // A pass without columns contributes nothing, not even filter bytes. A pass without
            // rows needs no check, as its loop does not run.
            if (pass[0] >= p.width) continue;
            for (uint32_t y = pass[1]; y < p.height; y += pass[3]) {
                std::vector<uint32_t> row;
                for (uint32_t x = pass[0]; x < p.width; x += pass[2])
                    row.push_back(y * p.width + x);
                PackRow(p, row, raw);
            }
        }
    }
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Put32(ihdr, p.width);
    Put32(ihdr, p.height);
    // After the depth and colour type come the compression and filter methods, both 0, and the
    // interlace flag.
    ihdr.insert(ihdr.end(),
                {uint8_t(p.depth), uint8_t(p.colour_type), 0, 0, uint8_t(p.interlaced ? 1 : 0)});
    Chunk(out, "IHDR", ihdr);
    if (p.gamma != 0) {
        Bytes gama;
        Put32(gama, p.gamma);
        Chunk(out, "gAMA", gama);
    }
    if (p.per_metre != 0) {
        Bytes phys;
        Put32(phys, p.per_metre);
        // The vertical density is twice the horizontal, so a loader that read the wrong one would
        // give a different result.
        Put32(phys, p.per_metre * 2);
        phys.push_back(1);
        Chunk(out, "pHYs", phys);
    }
    if (!p.palette.empty()) Chunk(out, "PLTE", p.palette);
    if (!p.trns.empty()) Chunk(out, "tRNS", p.trns);
    // compressBound gives the largest size the output can have; compress then sets size to the
    // real length, and the buffer is cut to it.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes packed(size);
    compress(packed.data(), &size, raw.data(), uLong(raw.size()));
    packed.resize(size);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    return out;
}

// A key sample takes two bytes in tRNS at every depth, high byte first; at is a byte offset, so
// the RGB keys sit at 0, 2 and 4.
uint16_t Key(const Bytes& trns, size_t at) {
    return uint16_t(trns[at] << 8 | trns[at + 1]);
}

// What the loader must make of a pixel: 8-bit straight BGRA as a host word.
uint32_t Expected(const Picture& p, uint32_t i) {
    const std::vector<uint16_t>& s = p.pixels[i];
    // 16-bit samples lose their low byte: 0x12FF becomes 0x12. Small ones are stretched to the
    // full range: at depth 2 the factor is 255 / 3 = 85, so 2 becomes 170.
    auto eight = [&](uint16_t v) -> uint32_t {
        if (p.depth == 16) return v >> 8;
        if (p.depth == 8) return v;
        return v * 255u / ((1u << p.depth) - 1);  // bit replication of libpng's expansion
    };
    uint32_t r, g, b, a = 255;
    switch (p.colour_type) {
        case 0:
            r = g = b = eight(s[0]);
            // The key is compared with the sample at the file's depth, before reduction, so 16-bit
            // samples that share only a high byte do not match it.
            if (!p.trns.empty() && s[0] == Key(p.trns, 0)) a = 0;
            break;
        case 2:
            r = eight(s[0]), g = eight(s[1]), b = eight(s[2]);
            if (!p.trns.empty() && s[0] == Key(p.trns, 0) && s[1] == Key(p.trns, 2) &&
                s[2] == Key(p.trns, 4))
                a = 0;
            break;
        case 3:
            r = p.palette[s[0] * 3u], g = p.palette[s[0] * 3u + 1], b = p.palette[s[0] * 3u + 2];
            // tRNS may be shorter than the palette; entries past its end keep the alpha of 255.
            if (s[0] < p.trns.size()) a = p.trns[s[0]];
            break;
        case 4:
            r = g = b = eight(s[0]);
            a = eight(s[1]);
            break;
        default:
            r = eight(s[0]), g = eight(s[1]), b = eight(s[2]);
            a = eight(s[3]);
    }
    return a << 24 | r << 16 | g << 8 | b;
}

// Samples that reach every value of small depths and spread over large ones.
Picture Make(uint32_t width, uint32_t height, int depth, int colour_type) {
    Picture p{width, height, depth, colour_type, {}, {}, {}};
    uint32_t top = colour_type == 3 ? (1u << depth) - 1 : (1u << depth) - 1;
    int channels = Channels(colour_type);
    // Each channel has its own step (7, 20, 33, 46) and offset (0, 5, 10, 15), so swapped channels
    // show. At 8 bits, RGB pixel 4 is 28, 85, 142.
    for (uint32_t i = 0; i < width * height; ++i) {
        std::vector<uint16_t> s;
        for (int c = 0; c < channels; ++c)
            s.push_back(uint16_t((i * (7u + 13u * uint32_t(c)) + uint32_t(c) * 5u) % (top + 1)));
        p.pixels.push_back(s);
    }
    // The palette has an entry for every index the depth can express. Values wrap at 256: entry 7
    // is 283 - 256 = 27, then 192 and 50.
    if (colour_type == 3)
        for (uint32_t e = 0; e <= top; ++e)
            p.palette.insert(p.palette.end(),
                             {uint8_t(e * 40 + 3), uint8_t(255 - e * 9), uint8_t(e * e + 1)});
    return p;
}

// Shared helpers for decoding from memory, comparing with Expected and encoding to memory. A
// bitmap that Load returns belongs to the caller, who destroys it.
class PNGCodecTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // The screen gamma is a global that some tests change, so it is set again before each one.
        // ExpectPixels compares uncorrected samples and relies on 2.2: with a file gamma of 0.45
        // the product is 0.99, near enough to 1 for libpng to leave samples alone.
        gQVScreenGamma = 2.2;
    }
    // The loader's only frame, or none when it fails.
    QVImageBitmap* Load(const Bytes& file, QVImageMetadata* r_metadata = nullptr) {
        QVMemoryIOHandle stream(file.data(), file.size());
        QVImageLoader* loader = nullptr;
        if (!QVImageLoaderCreateForStream(&stream, loader)) return nullptr;
        EXPECT_EQ(loader->GetFormat(), kQVImageFormatPNG);
        QVImageFrame* frames = nullptr;
        uint32_t count = 0;
        bool loaded = loader->TakeFrames(frames, count);
        if (loaded && r_metadata != nullptr) {
            EXPECT_TRUE(loader->GetMetadata(*r_metadata));
        }
        // Destroyed before the result is looked at, so a failed load releases the loader too.
        QVImageLoaderDestroy(loader);
        if (!loaded) return nullptr;
        EXPECT_EQ(count, 1u);
        QVImageBitmap* bitmap = frames[0].bitmap;
        // Detaches the bitmap from its frame, so that freeing the frames leaves it to the caller.
        frames[0].bitmap = nullptr;
        QVImageFramesFree(frames, count);
        return bitmap;
    }
    // The stride is in bytes, so the row is found through a byte pointer before indexing whole
    // pixels. The word has the same layout as Expected's result.
    static uint32_t Pixel(const QVImageBitmap* b, uint32_t x, uint32_t y) {
        return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(b->data) +
                                                 size_t{y} * b->stride)[x];
    }
    // A failed ASSERT leaves only this function, so the calling test still goes on to its next
    // case.
    void ExpectPixels(const Picture& p, const std::string& name) {
        QVImageBitmap* bitmap = Load(Encode(p));
        ASSERT_NE(bitmap, nullptr) << name;
        ASSERT_EQ(bitmap->width, p.width) << name;
        ASSERT_EQ(bitmap->height, p.height) << name;
        // transparent records an alpha below 255, partial an alpha strictly between 0 and 255.
        bool transparent = false, partial = false;
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < p.width; ++x) {
                uint32_t want = Expected(p, y * p.width + x);
                transparent |= want >> 24 != 255;
                partial |= want >> 24 != 255 && want >> 24 != 0;
                ASSERT_EQ(Pixel(bitmap, x, y), want) << name << " at " << x << "," << y;
            }
        // Bit 4 of the colour type means the file carries an alpha channel (types 4 and 6). Both
        // flags are then expected whatever the alpha values are; for other types they follow from
        // the pixels.
        bool alpha_type = (p.colour_type & 4) != 0;
        EXPECT_EQ(bitmap->has_transparency, transparent || alpha_type) << name;
        EXPECT_EQ(bitmap->has_alpha, partial || alpha_type) << name;
        QVImageBitmapDestroy(bitmap);
    }
    // Writes through the encoder into memory.
    Bytes Export(const QVImageBitmap* bitmap, const QVImageMetadata* metadata) {
        // An empty result means that the encoder or the stream failed.
        QVMemoryIOHandle stream;
        uint32_t count = 0;
        if (!QVImageBitmapExportPNG(bitmap, metadata, &stream, count)) return {};
        void* bytes = nullptr;
        uint64_t length = 0;
        if (!stream.TakeBuffer(bytes, length)) return {};
        Bytes out(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + length);
        // TakeBuffer hands the buffer over, so it is freed here once its bytes are copied.
        QVMemoryDeallocate(bytes);
        EXPECT_EQ(count, out.size());
        return out;
    }
};

TEST_F(PNGCodecTest, EveryColourTypeAndDepthDecodesToEightBitBGRA) {
    // These are the fifteen pairs of colour type and depth that PNG permits.
    struct Case {
        int colour_type, depth;
    } cases[] = {{0, 1},  {0, 2}, {0, 4},  {0, 8}, {0, 16}, {4, 8}, {4, 16}, {2, 8},
                 {2, 16}, {6, 8}, {6, 16}, {3, 1}, {3, 2},  {3, 4}, {3, 8}};
    for (const Case& c : cases)
        for (bool interlaced : {false, true}) {
            // Neither side is a multiple of 8, so rows of small samples end inside a byte (13
            // pixels at depth 2 are 26 bits) and the Adam7 passes are cut off unevenly.
            Picture p = Make(13, 11, c.depth, c.colour_type);
            p.interlaced = interlaced;
            ExpectPixels(p, "type " + std::to_string(c.colour_type) + " depth " +
                                std::to_string(c.depth) + (interlaced ? " Adam7" : ""));
        }
}

TEST_F(PNGCodecTest, TransparencyChunksBecomeAlpha) {
    // Palettes with tRNS: short (entries past it opaque), only 0 and 255, partial alphas.
    struct PaletteCase {
        const char* name;
        int depth;
        Bytes trns;
    } palettes[] = {{"short tRNS", 2, {0}},
                    {"binary tRNS", 4, {255, 0, 255, 0}},
                    {"partial tRNS", 8, {0, 1, 128, 254, 255}}};
    for (const PaletteCase& c : palettes) {
        // The picture has 63 pixels, enough for the partial case: pixel 37 has index 37 × 7 = 259,
        // which wraps to 3, and that entry's alpha is 254.
        Picture p = Make(9, 7, c.depth, 3);
        p.trns = c.trns;
        ExpectPixels(p, c.name);
    }
    // Keys: grey at 8 and 16 bits, RGB at 8 and 16 bits, each one sample's value.
    struct KeyCase {
        const char* name;
        int colour_type, depth;
    } keys[] = {
        {"grey 2", 0, 2}, {"grey 8", 0, 8}, {"grey 16", 0, 16}, {"rgb 8", 2, 8}, {"rgb 16", 2, 16}};
    for (const KeyCase& c : keys) {
        Picture p = Make(9, 7, c.depth, c.colour_type);
        // Pixel 4 supplies the key, so at least one pixel matches. For 8-bit RGB its samples 28,
        // 85, 142 become the bytes 0, 28, 0, 85, 0, 142; for 2-bit grey the sample is 28 mod 4 =
        // 0, which every fourth pixel shares.
        const std::vector<uint16_t>& hit = p.pixels[4];
        for (uint16_t sample : hit) {
            p.trns.push_back(uint8_t(sample >> 8));
            p.trns.push_back(uint8_t(sample));
        }
        ExpectPixels(p, c.name);
    }
}

TEST_F(PNGCodecTest, DensityComesFromPhysInMetres) {
    struct {
        uint32_t per_metre;
        double density;
    } cases[] = {{2835, 72}, {3780, 96}, {1, 0}};
    // Densities come back per inch as whole numbers: 2835 × 0.0254 is 72.009, giving 72. One pixel
    // per metre gives 0, yet the flag is still set because the chunk is there.
    for (const auto& c : cases) {
        Picture p = Make(2, 2, 8, 2);
        p.per_metre = c.per_metre;
        QVImageMetadata metadata = {0, 0};
        QVImageBitmap* bitmap = Load(Encode(p), &metadata);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(metadata.flags, kQVImageMetadataHasDensity);
        EXPECT_EQ(metadata.density, c.density) << c.per_metre;
        QVImageBitmapDestroy(bitmap);
    }
}

// libpng's own reading with the same transformations and gamma, for a file gamma of 0.35.
Bytes LibraryRead(const Bytes& file, double screen_gamma, double default_gamma) {
    struct Source {
        const Bytes* file;
        size_t at;
    } source = {&file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    // With no handlers given, a libpng error jumps back here with a nonzero value, which skips the
    // reading and goes on to the cleanup.
    if (setjmp(png_jmpbuf(png)) == 0) {
        // libpng takes a plain function pointer, so the lambda captures nothing and reaches the
        // file and its position through the io pointer.
        png_set_read_fn(png, &source, [](png_structp p, png_bytep bytes, png_size_t count) {
            auto* s = static_cast<Source*>(png_get_io_ptr(p));
            std::memcpy(bytes, s->file->data() + s->at, count);
            s->at += count;
        });
        png_read_info(png, info);
        // The filler makes each RGB pixel four bytes with alpha 255, and the swap puts blue first,
        // which is the bitmap's byte order.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(png);
        double gamma = default_gamma;
        // Leaves gamma untouched when the file has no gAMA chunk, so the default stands.
        png_get_gAMA(png, info, &gamma);
        png_set_gamma(png, screen_gamma, gamma);
        // Has to follow the transformations and precede the row size: only then does a row of 16
        // pixels count 64 bytes instead of 48.
        png_read_update_info(png, info);
        size_t row = png_get_rowbytes(png, info);
        out.resize(row * png_get_image_height(png, info));
        for (uint32_t y = 0; y < png_get_image_height(png, info); ++y)
            png_read_row(png, out.data() + y * row, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

TEST_F(PNGCodecTest, GammaCorrectsFromTheFileToTheScreen) {
    struct {
        uint32_t file_gamma;
        double screen;
    } cases[] = {{35000, 2.2}, {0, 2.2}, {45455, 1.8}, {0, 1.0}};
    for (const auto& c : cases) {
        Picture p = Make(16, 16, 8, 2);
        p.gamma = c.file_gamma;
        gQVScreenGamma = c.screen;
        Bytes file = Encode(p);
        // 0.45 is the gamma the loader is held to for a file without gAMA.
        Bytes want = LibraryRead(file, c.screen, 0.45);
        QVImageBitmap* bitmap = Load(file);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_EQ(want.size(), size_t{16} * 16 * 4);
        // One comparison covers the whole picture, which relies on rows of 16 × 4 = 64 bytes with
        // no padding between them.
        EXPECT_EQ(std::memcmp(bitmap->data, want.data(), want.size()), 0)
            << c.file_gamma << " to " << c.screen;
        QVImageBitmapDestroy(bitmap);
    }
    // The file gamma of 0.35 does change pixels at the default screen.
    gQVScreenGamma = 2.2;
    Picture p = Make(16, 16, 8, 2);
    p.gamma = 35000;
    QVImageBitmap* bitmap = Load(Encode(p));
    ASSERT_NE(bitmap, nullptr);
    // Expected knows nothing of gamma, so one differing pixel proves that a correction took place.
    // Without this the comparisons above could pass with no correction on either side.
    bool changed = false;
    for (uint32_t i = 0; i < 256 && !changed; ++i)
        changed = Pixel(bitmap, i % 16, i / 16) != Expected(p, i);
    EXPECT_TRUE(changed);
    QVImageBitmapDestroy(bitmap);
}

TEST_F(PNGCodecTest, DamagedFilesFailCleanly) {
    Bytes good = Encode(Make(20, 20, 8, 6));
    Bytes truncated(good.begin(), good.begin() + long(good.size() / 2));
    Bytes bad_crc = good;
    // The signature takes 8 bytes, the length and type 4 each and the IHDR data 13, so the CRC
    // starts at 29.
    bad_crc[29] ^= 0x55;  // IHDR's CRC
    Picture huge = Make(1, 1, 8, 2);
    Bytes oversized = Encode(huge);
    // IHDR of 100000 × 100000 with its CRC made again.
    Bytes header(oversized.begin() + 12, oversized.begin() + 29);
    // header holds the type and data, bytes 12 to 28 of the file, so the width is at 4 and the
    // height at 8. 100000 is 0x000186A0. The CRC is recomputed so that the size, not a checksum
    // error, is what the loader has to refuse.
    header[4] = header[8] = 0;
    header[5] = header[9] = 0x01;
    header[6] = header[10] = 0x86;
    header[7] = header[11] = 0xA0;
    std::copy(header.begin(), header.end(), oversized.begin() + 12);
    uint32_t crc = uint32_t(crc32(0, header.data(), uInt(header.size())));
    for (int i = 0; i < 4; ++i)
        oversized[size_t(29 + i)] = uint8_t(crc >> (24 - 8 * i));
    Bytes signature_only(good.begin(), good.begin() + 8);
    for (const Bytes* file : {&truncated, &bad_crc, &oversized, &signature_only})
        EXPECT_EQ(Load(*file), nullptr) << file->size();
}

bool HaveTool(const char* tool) {
    // The shell's command -v exits with 0 only when it finds the tool.
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// pngcheck's verdict of the bytes, or true when pngcheck is missing.
bool PassesPngcheck(const Bytes& file) {
    if (!HaveTool("pngcheck")) return true;
    // A writable array, because mkstemp replaces the X's in place with the name it picked.
    char name[] = "/tmp/zq-png-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return false;
    FILE* out = fdopen(fd, "wb");
    std::fwrite(file.data(), 1, file.size(), out);
    // Flushes the data and closes the descriptor too, so pngcheck sees the complete file.
    std::fclose(out);
    bool ok = std::system((std::string("pngcheck -q ") + name + " >/dev/null").c_str()) == 0;
    std::remove(name);
    return ok;
}

// The data of the first chunk of the type, empty when there is none.
Bytes FindChunk(const Bytes& file, const char* type) {
    // Starts past the 8-byte signature. Each chunk adds 12 bytes to its data: length, type and
    // CRC.
    for (size_t at = 8; at + 12 <= file.size();) {
        uint32_t length =
            uint32_t(file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]);
        if (std::memcmp(&file[at + 4], type, 4) == 0)
            return Bytes(file.begin() + long(at + 8), file.begin() + long(at + 8 + length));
        at += 12 + length;
    }
    return {};
}

uint32_t Big32(const Bytes& b, size_t at) {
    return uint32_t(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
}

TEST_F(PNGCodecTest, EncoderChoosesPaletteRGBOrRGBA) {
    struct Case {
        const char* name;
        std::vector<uint32_t> pixels;  // 4 × 2
        int colour_type;
        // Left empty when the entries are not compared one by one; with colour type 3 that selects
        // the check of the transparent entry instead.
        Bytes palette;
        Bytes trns;
    } cases[] = {
        {"three opaque colours",
         {0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000,
          0xFFFF0000},
         3,
         {255, 0, 0, 0, 255, 0, 0, 0, 255},
         {}},
        {"with transparent pixels",
         {0xFF102030, 0x00000000, 0xFF102030, 0x00FFFFFF, 0xFF405060, 0xFF405060, 0x00000000,
          0xFF102030},
         3,
         {},
         {}},
        {"partial alpha", {0x80FF0000, 0xFF00FF00, 0, 0, 0, 0, 0, 0}, 6, {}, {}},
    };
    for (const Case& c : cases) {
        QVImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(QVImageBitmapCreate(4, 2, bitmap));
        std::memcpy(bitmap->data, c.pixels.data(), 32);
        QVImageBitmapCheckTransparency(bitmap);
        Bytes file = Export(bitmap, nullptr);
        ASSERT_FALSE(file.empty()) << c.name;
        EXPECT_TRUE(PassesPngcheck(file)) << c.name;
        Bytes ihdr = FindChunk(file, "IHDR");
        // Width and height fill the first 8 bytes of IHDR; the depth and colour type follow.
        EXPECT_EQ(ihdr[8], 8) << c.name;
        EXPECT_EQ(ihdr[9], c.colour_type) << c.name;
        // 100000 / 2.2 is 45454.5, rounded up.
        EXPECT_EQ(Big32(FindChunk(file, "gAMA"), 0), 45455u) << c.name;
        if (!c.palette.empty()) {
            EXPECT_EQ(FindChunk(file, "PLTE"), c.palette) << c.name;
        }
        if (c.colour_type == 3 && c.palette.empty()) {
            // The transparent entry is white with alpha 0, the others opaque.
            Bytes plte = FindChunk(file, "PLTE"), trns = FindChunk(file, "tRNS");
            ASSERT_EQ(trns.size() * 3, plte.size()) << c.name;
            // The pixels 0x00000000 and 0x00FFFFFF differ in colour but are both fully
            // transparent, and they have to share a single entry.
            uint32_t zeros = 0;
            for (size_t i = 0; i < trns.size(); ++i) {
                if (trns[i] == 0) {
                    ++zeros;
                    // The AND of the three bytes is 255 only when each of them is 255.
                    EXPECT_EQ(plte[i * 3] & plte[i * 3 + 1] & plte[i * 3 + 2], 255);
                } else {
                    EXPECT_EQ(trns[i], 255);
                }
            }
            EXPECT_EQ(zeros, 1u);
        } else {
            EXPECT_TRUE(FindChunk(file, "tRNS").empty()) << c.name;
        }
        QVImageBitmap* back = Load(file);
        ASSERT_NE(back, nullptr) << c.name;
        for (uint32_t i = 0; i < 8; ++i) {
            // The colour of a fully transparent pixel need not survive, so it is taken from the
            // picture read back and only the alpha of 0 is really checked.
            uint32_t want =
                c.pixels[i] >> 24 == 0 ? Pixel(back, i % 4, i / 4) & 0x00FFFFFF : c.pixels[i];
            EXPECT_EQ(Pixel(back, i % 4, i / 4), want) << c.name << " " << i;
        }
        QVImageBitmapDestroy(back);
        QVImageBitmapDestroy(bitmap);
    }
}

TEST_F(PNGCodecTest, EncoderWritesDensityAndGamma) {
    QVImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(QVImageBitmapCreate(300, 20, bitmap));
    // The product wraps at 32 bits and the shift leaves 24, so only colour bits vary and alpha
    // stays 255. Opaque pixels with too many colours must give colour type 2.
    for (uint32_t i = 0; i < 6000; ++i)
        bitmap->data[i] = 0xFF000000 | i * 2654435761u >> 8;  // too many colours for a palette
    QVImageBitmapCheckTransparency(bitmap);
    QVImageMetadata metadata = {kQVImageMetadataHasDensity, 72};
    gQVScreenGamma = 1.8;
    Bytes file = Export(bitmap, &metadata);
    EXPECT_TRUE(PassesPngcheck(file));
    EXPECT_EQ(FindChunk(file, "IHDR")[9], 2);
    Bytes phys = FindChunk(file, "pHYs");
    ASSERT_EQ(phys.size(), 9u);
    // 72 / 0.0254 is 2834.6, cut to 2834 rather than rounded.
    EXPECT_EQ(Big32(phys, 0), 2834u);
    EXPECT_EQ(Big32(phys, 4), 2834u);
    EXPECT_EQ(phys[8], 1);
    // 100000 / 1.8 is 55555.6, which is rounded, unlike the density.
    EXPECT_EQ(Big32(FindChunk(file, "gAMA"), 0), 55556u);
    // A density past what pHYs holds is written as its largest value.
    QVImageMetadata huge = {kQVImageMetadataHasDensity, 1e12};
    EXPECT_EQ(Big32(FindChunk(Export(bitmap, &huge), "pHYs"), 0), 2147483647u);
    QVImageBitmap* back = Load(file);
    ASSERT_NE(back, nullptr);
    // The screen gamma is still 1.8, and 0.55556 × 1.8 is about 1, so reading back corrects
    // nothing and the pixels match exactly.
    EXPECT_EQ(std::memcmp(back->data, bitmap->data, 6000 * 4), 0);
    QVImageBitmapDestroy(back);
    // A screen gamma that is no gamma neither corrects nor writes one.
    for (double nonsense : {0.0, -2.2, 1e9}) {
        gQVScreenGamma = nonsense;
        Bytes plain = Export(bitmap, nullptr);
        ASSERT_FALSE(plain.empty()) << nonsense;
        EXPECT_TRUE(FindChunk(plain, "gAMA").empty()) << nonsense;
        QVImageBitmap* read = Load(plain);
        ASSERT_NE(read, nullptr) << nonsense;
        EXPECT_EQ(std::memcmp(read->data, bitmap->data, 6000 * 4), 0) << nonsense;
        QVImageBitmapDestroy(read);
    }
    // The loop leaves its last value in the global.
    gQVScreenGamma = 2.2;
    // A failing stream fails the encoder.
    struct Refusing : QVMemoryIOHandle {
        bool Write(const void*, uint32_t) override { return false; }
    } refusing;
    // The 7 is a marker: a failed export must leave the caller's count as it was.
    uint32_t count = 7;
    EXPECT_FALSE(QVImageBitmapExportPNG(bitmap, nullptr, &refusing, count));
    EXPECT_EQ(count, 7u);
    QVImageBitmapDestroy(bitmap);
}

}  // namespace
