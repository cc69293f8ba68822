// The GIF codec: animations this test writes through giflib (disposals, transparent indexes,
// local maps, interlace, images beyond the screen) against ImageMagick's coalesced frames where
// it is installed, the frame count that needs the whole file, and the encoder's files read back
// by the loader and by giftext.
#include "engine/images/codecs/gif_codec.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/images/codecs/image_loader.h"
#include "engine/platform/io_handle.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One image of an animation as the test wants it written. Indexes lie row by row, width × height
// of them. The delay counts hundredths of a second, as the format stores it: 5 comes back from the
// loader as a duration of 50.
struct Image {
    int left, top, width, height;
    std::vector<uint8_t> indexes;
    std::vector<GifColorType> local;  // none: the global map
    int disposal = 0;
    int transparent = NO_TRANSPARENT_COLOR;
    int delay = 0;
    bool interlace = false;
    bool control = true;
};

// Only the rectangle and the indexes are set here. The rest keeps its defaults: no local map,
// disposal 0, nothing transparent, no delay, rows in order.
Image Img(int left, int top, int width, int height, std::vector<uint8_t> indexes) {
    Image image;
    image.left = left, image.top = top, image.width = width, image.height = height;
    image.indexes = std::move(indexes);
    return image;
}

// The screen may be larger or smaller than its images reach; Write passes both on as they are, so
// a test can place an image partly outside.
struct Animation {
    int width, height;
    std::vector<GifColorType> global;
    std::vector<Image> images;
};

// giflib's output callback. UserData is the pointer handed to EGifOpen, the byte vector in Write,
// and returning the full count tells giflib that the write succeeded.
int Append(GifFileType* file, const GifByteType* bytes, int count) {
    auto* out = static_cast<Bytes*>(file->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

// Returns a map the caller frees, or null for no colours, which giflib takes as no map at all.
// giflib makes maps only of a power of two entries, so the list is filled up with black: six
// colours become eight, one colour becomes two.
ColorMapObject* Map(const std::vector<GifColorType>& colours) {
    if (colours.empty()) return nullptr;
    int size = 2;
    while (size < int(colours.size()))
        size *= 2;
    std::vector<GifColorType> padded = colours;
    padded.resize(size_t(size), GifColorType{0, 0, 0});
    return GifMakeMapObject(size, padded.data());
}

// Written image by image through giflib's own encoder.
Bytes Write(const Animation& a) {
    // The buffer must outlive the gif handle, which holds its address, and it is complete only
    // after EGifCloseFile has written the trailer.
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, Append, &error);
    // Version 89a, because the graphics control extensions below belong to that version.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = Map(a.global);
    EGifPutScreenDesc(gif, a.width, a.height, 8, 0, global);
    for (const Image& image : a.images) {
        if (image.control) {
            // Disposal, user input, delay and transparent index, in giflib's field order. The
            // extension has to come before the image descriptor, since it applies to the image
            // that follows it.
            GraphicsControlBlock block = {image.disposal, false, image.delay, image.transparent};
            GifByteType extension[4];
            EGifGCBToExtension(&block, extension);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        }
        ColorMapObject* local = Map(image.local);
        EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, image.interlace,
                         local);
        // giflib's line calls store the rows in the order they are given, even for an image
        // flagged interlaced, so the order of the passes is made here.
        std::vector<int> order;
        if (image.interlace) {
            // Four passes: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd
            // from 1. Six rows go out as 0, 4, 2, 1, 3, 5.
            for (int start : {0, 4, 2, 1})
                for (int y = start; y < image.height; y += start == 0   ? 8
                                                           : start == 4 ? 8
                                                           : start == 2 ? 4
                                                                        : 2)
                    order.push_back(y);
        } else {
            for (int y = 0; y < image.height; ++y)
                order.push_back(y);
        }
        for (int y : order)
            EGifPutLine(gif, const_cast<GifByteType*>(&image.indexes[size_t(y * image.width)]),
                        image.width);
        // giflib keeps its own copy of a map it is given, so the local one can go after each image
        // and the global one after the close.
        GifFreeMapObject(local);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    return out;
}

// Indexes below modulo that differ along a row and shift from row to row, so swapped or displaced
// rows show up. With width 4 and modulo 4 the first row is 0, 3, 2, 1 and the second 1, 0, 3, 2.
std::vector<uint8_t> Pattern(int width, int height, int modulo) {
    std::vector<uint8_t> out;
    for (int i = 0; i < width * height; ++i)
        out.push_back(uint8_t((i * 7 + i / width) % modulo));
    return out;
}

// Indexes 0 to 3 are red, green, blue and white; the pixel values expected below rely on this
// order. Written to a file, the six entries take eight places, 24 bytes.
const std::vector<GifColorType> kGlobal = {{255, 0, 0},     {0, 255, 0},  {0, 0, 255},
                                           {255, 255, 255}, {10, 20, 30}, {200, 100, 0}};

// The shell's own lookup answers through its exit status, 0 when the tool is found; its output is
// thrown away.
bool HaveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The caller removes the file once the tool has read it.
std::string TempFile(const Bytes& bytes, const char* suffix) {
    // Unique across the test processes that run side by side (rand() is the same in each).
    static std::random_device device;
    std::string name = std::string("/tmp/zq-gif-") + std::to_string(device()) + suffix;
    FILE* out = std::fopen(name.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return name;
}

// The command's raw output, zero bytes included. A command that cannot start or exits with an
// error gives an empty result even if it printed something, so an empty result can stand for
// failure.
Bytes RunAndRead(const std::string& command) {
    Bytes out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    uint8_t buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.insert(out.end(), buffer, buffer + got);
    if (pclose(pipe) != 0) out.clear();
    return out;
}

// Load and Free belong together: the bitmaps Load returns are the test's to release, and the
// durations it collects stay until Free clears them.
class GIFCodecTest : public GraphicsTest {
protected:
    // Every frame, or none when the loader fails.
    std::vector<QVImageBitmap*> Load(const Bytes& file) {
        std::vector<QVImageBitmap*> out;
        // The stream reads from the caller's bytes and is declared before the loader that uses it,
        // so it lives until the loader is destroyed.
        QVMemoryIOHandle stream(file.data(), file.size());
        QVImageLoader* loader = nullptr;
        if (!QVImageLoaderCreateForStream(&stream, loader)) return out;
        QVImageFrame* frames = nullptr;
        uint32_t count = 0;
        if (loader->TakeFrames(frames, count)) {
            for (uint32_t i = 0; i < count; ++i) {
                out.push_back(frames[i].bitmap);
                // Durations are appended, one per frame. A second Load without a Free between them
                // would leave the earlier file's durations in front.
                durations_.push_back(frames[i].duration);
                // The bitmap now belongs to the returned list. Clearing the pointer keeps the
                // release of the frame array from reaching it.
                frames[i].bitmap = nullptr;
            }
            QVImageFramesFree(frames, count);
        }
        QVImageLoaderDestroy(loader);
        return out;
    }
    void Free(std::vector<QVImageBitmap*>& frames) {
        for (QVImageBitmap* b : frames)
            QVImageBitmapDestroy(b);
        frames.clear();
        durations_.clear();
    }
    // The encoded file, or nothing when the encoder fails. TakeBuffer hands over the stream's
    // memory, which is copied and then deallocated here, and the encoder's reported count has to
    // match the bytes really written.
    Bytes Export(const QVImageBitmap* bitmap, bool dither) {
        QVMemoryIOHandle stream;
        uint32_t count = 0;
        if (!QVImageBitmapExportGIF(bitmap, dither, &stream, count)) return {};
        void* bytes = nullptr;
        uint64_t length = 0;
        if (!stream.TakeBuffer(bytes, length)) return {};
        Bytes out(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + length);
        QVMemoryDeallocate(bytes);
        EXPECT_EQ(count, out.size());
        return out;
    }
    std::vector<uint32_t> durations_;
};

// Straight BGRA words as RGBA bytes, transparent pixels all zero as ImageMagick gives them.
Bytes AsRGBA(const QVImageBitmap* b) {
    Bytes out;
    // Reads the pixels as one run of words, which relies on rows that follow each other without
    // padding.
    for (uint32_t i = 0; i < b->width * b->height; ++i) {
        uint32_t p = b->data[i];
        if (p >> 24 == 0) p = 0;
        out.insert(out.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    }
    return out;
}

// A disposal acts after its own image has been shown, so its effect is seen only in the next
// frame. The cases that test disposals 2 and 3 therefore follow them with an image over the same
// rectangle, whose transparent index lets the result show through.
TEST_F(GIFCodecTest, AnimationsMatchCoalescedFrames) {
    Image base = Img(0, 0, 8, 6, Pattern(8, 6, 6));
    Image small = Img(2, 1, 4, 3, Pattern(4, 3, 4));
    // Works on a copy, so base and small stay unchanged for the other cases. A transparent index
    // of -1 is giflib's NO_TRANSPARENT_COLOR.
    auto with = [](Image image, int disposal, int transparent) {
        image.disposal = disposal;
        image.transparent = transparent;
        return image;
    };
    Image local = small;
    local.local = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {250, 240, 230}};
    Image interlaced = Img(0, 0, 8, 6, Pattern(8, 6, 5));
    interlaced.interlace = true;
    // Where ImageMagick differs on purpose (a disposal of 0 overlays, the uncovered screen is
    // the background colour) the next test says what the frames hold.
    struct Case {
        const char* name;
        Animation animation;
    } cases[] = {
        {"disposal 1 overlays", {8, 6, kGlobal, {with(base, 1, -1), with(small, 1, 3), small}}},
        {"disposal 2 clears the rectangle",
         {8, 6, kGlobal, {with(base, 1, -1), with(small, 2, 3), with(small, 1, 0)}}},
        {"disposal 3 restores",
         {8, 6, kGlobal, {with(base, 1, -1), with(small, 3, 2), with(small, 3, 1), small}}},
        {"local maps", {8, 6, kGlobal, {with(base, 1, -1), with(local, 1, 0)}}},
        {"interlaced", {8, 6, kGlobal, {interlaced}}},
    };
    // Without the tool only the number of frames is checked.
    bool magick = HaveTool("convert-im6.q16");
    for (const Case& c : cases) {
        Bytes file = Write(c.animation);
        std::vector<QVImageBitmap*> frames = Load(file);
        ASSERT_EQ(frames.size(), c.animation.images.size()) << c.name;
        if (magick) {
            std::string name = TempFile(file, ".gif");
            // Coalescing turns each image into a full screen, and the raw output lays the frames
            // end to end at four bytes a pixel. An 8 × 6 screen gives 192 bytes a frame, so three
            // frames give 576.
            Bytes want = RunAndRead("convert-im6.q16 " + name + " -coalesce -depth 8 rgba:-");
            std::remove(name.c_str());
            Bytes got;
            for (QVImageBitmap* frame : frames) {
                Bytes one = AsRGBA(frame);
                got.insert(got.end(), one.begin(), one.end());
            }
            // ImageMagick keeps the colour of transparent pixels: compare them by alpha alone.
            ASSERT_EQ(got.size(), want.size()) << c.name;
            for (size_t i = 0; i < got.size(); i += 4) {
                if (want[i + 3] == 0) {
                    EXPECT_EQ(got[i + 3], 0) << c.name << " pixel " << i / 4;
                    continue;
                }
                EXPECT_EQ(Bytes(got.begin() + long(i), got.begin() + long(i) + 4),
                          Bytes(want.begin() + long(i), want.begin() + long(i) + 4))
                    << c.name << " pixel " << i / 4;
            }
        }
        Free(frames);
    }
}

TEST_F(GIFCodecTest, ImagesWithoutColoursOrBeyondTheScreenDrawNothing) {
    Image base = Img(0, 0, 4, 4, Pattern(4, 4, 4));
    base.disposal = 1;
    // Columns and rows 2 to 5 on a screen of 4: the part that would fit is not drawn either.
    Image beyond = Img(2, 2, 4, 4, std::vector<uint8_t>(16, 2));
    Image delayed = base;
    delayed.delay = 5;
    // A frame beyond the screen is still a frame, a copy of the screen as it stands.
    std::vector<QVImageBitmap*> frames = Load(Write({4, 4, kGlobal, {base, beyond, delayed}}));
    ASSERT_EQ(frames.size(), 3u);
    // 64 bytes are the whole 4 × 4 frame at four bytes a pixel.
    EXPECT_EQ(std::memcmp(frames[0]->data, frames[1]->data, 64), 0);
    EXPECT_EQ(durations_, (std::vector<uint32_t>{0, 0, 50}));
    Free(frames);
    // After a disposal of 0 a transparent index clears its pixels; what no image covers is
    // transparent.
    Image first = Img(0, 0, 4, 4, std::vector<uint8_t>(16, 1));
    // Index 3 is transparent and lies on the diagonal, at (1,1) and (2,2) of the screen; the other
    // two pixels are index 0, red. The first image is green and leaves column 4 of the screen
    // uncovered.
    Image second = Img(1, 1, 2, 2, {3, 0, 0, 3});
    second.transparent = 3;
    frames = Load(Write({5, 4, kGlobal, {first, second}}));
    ASSERT_EQ(frames.size(), 2u);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 5; ++x) {
            uint32_t want = x == 4 ? 0 : 0xFF00FF00;
            if (x >= 1 && x <= 2 && y >= 1 && y <= 2) want = x == y ? 0 : 0xFFFF0000;
            EXPECT_EQ(frames[0]->data[y * 5 + x], x == 4 ? 0 : 0xFF00FF00) << x << "," << y;
            EXPECT_EQ(frames[1]->data[y * 5 + x], want) << x << "," << y;
        }
    Free(frames);
    // No global map and no local one: the image's pixels are transparent.
    // giflib writes no image without a map: the global one is taken out afterwards.
    Bytes bare = Write({3, 2, {{1, 2, 3}, {4, 5, 6}}, {Img(0, 0, 3, 2, Pattern(3, 2, 2))}});
    // Byte 10 holds the screen's flags, after the 6-byte signature and the 4 bytes of size. The
    // top bit says that a global map follows, and low bits of 0 mean two entries, so the map is
    // the 6 bytes from 13 to 18. Flag and bytes must go together, or the rest of the file would be
    // read out of step.
    ASSERT_EQ(bare[10] & 0x87, 0x80);
    bare[10] &= 0x7F;
    bare.erase(bare.begin() + 13, bare.begin() + 19);
    frames = Load(bare);
    ASSERT_EQ(frames.size(), 1u);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(frames[0]->data[i], 0u) << i;
    EXPECT_TRUE(frames[0]->has_transparency);
    Free(frames);
}

TEST_F(GIFCodecTest, FramesDrawOnlyInsideTheCanvas) {
    const uint8_t colours[6] = {255, 0, 0, 0, 0, 255};
    const uint8_t raster[4] = {0, 1, 2, 3};  // red, blue, beyond the colours, transparent
    struct Case {
        const char* name;
        int32_t left, top;
        bool overlay;
        // The 2 × 2 raster at column 1 puts red and blue in the first row and indexes 2 and 3 in
        // the second. Index 2 has no colour and becomes transparent even in an overlay; index 3 is
        // cleared or, in an overlay, left green. A frame that sticks out on either side is dropped
        // whole, not clipped.
        std::vector<uint32_t> want;  // the 3 × 2 canvas, first filled with 0xFF00FF00
    } cases[] = {
        {"inside", 1, 0, false, {0xFF00FF00, 0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0, 0}},
        {"overlay keeps what the transparent index covers",
         1,
         0,
         true,
         {0xFF00FF00, 0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0, 0xFF00FF00}},
        {"beyond the right edge", 2, 0, false, std::vector<uint32_t>(6, 0xFF00FF00)},
        {"left of the canvas", -1, 0, false, std::vector<uint32_t>(6, 0xFF00FF00)},
    };
    for (const Case& c : cases) {
        QVImageBitmap* canvas = nullptr;
        ASSERT_TRUE(QVImageBitmapCreate(3, 2, canvas));
        QVImageBitmapFill(canvas, 0xFF00FF00);
        QVImageBitmapDrawGIFFrame(canvas, raster, c.left, c.top, 2, 2, colours, 2, 3, c.overlay);
        EXPECT_EQ(std::vector<uint32_t>(canvas->data, canvas->data + 6), c.want) << c.name;
        QVImageBitmapDestroy(canvas);
    }
}

TEST_F(GIFCodecTest, TheFrameCountNeedsTheWholeFile) {
    Image image = Img(0, 0, 4, 4, Pattern(4, 4, 4));
    Bytes file = Write({4, 4, kGlobal, {image, image, image}});
    QVMemoryIOHandle stream(file.data(), file.size());
    QVImageLoader* loader = nullptr;
    ASSERT_TRUE(QVImageLoaderCreateForStream(&stream, loader));
    // The count starts at a value the file does not have, so the check passes only if the call
    // sets it.
    uint32_t width = 0, height = 0, count = 99;
    ASSERT_TRUE(loader->GetGeometry(width, height));
    EXPECT_EQ(width, 4u);
    ASSERT_TRUE(loader->GetFrameCount(count));
    EXPECT_EQ(count, 3u);
    QVImageLoaderDestroy(loader);
    // The header opens the decoder: a global map cut short fails it.
    Bytes cut(file.begin(), file.begin() + 16);
    QVMemoryIOHandle short_stream(cut.data(), cut.size());
    ASSERT_TRUE(QVImageLoaderCreateForStream(&short_stream, loader));
    EXPECT_FALSE(loader->GetGeometry(width, height));
    QVImageLoaderDestroy(loader);
    // A screen whose frames would pass the decode limit is refused before any is made.
    Bytes huge = file;
    // Bytes 6 to 9 are the screen's width and height, low byte first, so both become 65535. One
    // such frame would need about 17 GB at four bytes a pixel.
    huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;
    EXPECT_TRUE(Load(huge).empty());
}

// The bytes are checked against the file layout first and then read back, so an encoder and a
// loader that share the same mistake do not pass unnoticed.
TEST_F(GIFCodecTest, EncodedFilesCarryTheirPaletteAndTransparency) {
    struct Case {
        const char* name;
        std::vector<uint32_t> pixels;  // 3 × 2
        uint32_t map_entries;
        bool transparent;
    } cases[] = {
        {"two colours",
         {0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000},
         2,
         false},
        {"three colours",
         {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000},
         4,
         false},
        {"with a transparent pixel",
         {0xFFFF0000, 0x00000000, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000},
         4,
         true},
        {"partial alpha through the default palette",
         {0x80FF0000, 0xFF0000FF, 0xFF00FF00, 0xFF0000FF, 0x00FF0000, 0xFF123456},
         256,
         true},
    };
    bool giftext = HaveTool("giftext");
    for (const Case& c : cases) {
        QVImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(QVImageBitmapCreate(3, 2, bitmap));
        // Six pixels of four bytes; the flags are worked out afterwards because the encoder's
        // choice of palette and version is tested against these pixels.
        std::memcpy(bitmap->data, c.pixels.data(), 24);
        QVImageBitmapCheckTransparency(bitmap);
        Bytes file = Export(bitmap, true);
        ASSERT_GT(file.size(), 13u) << c.name;
        EXPECT_EQ(std::string(file.begin(), file.begin() + 6), c.transparent ? "GIF89a" : "GIF87a")
            << c.name;
        uint8_t flags = file[10];
        EXPECT_EQ(flags & 0x80, 0x80) << c.name;
        // The low three bits n stand for 2 << n entries: 1 for a map of four. Bits 4 to 6, the
        // colour resolution, must hold the same n.
        EXPECT_EQ(2u << (flags & 7), c.map_entries) << c.name;
        EXPECT_EQ(uint32_t(((flags >> 4) & 7) + 1), (flags & 7) + 1u) << c.name;
        // The map's entries after the colours are black; a transparent one white.
        if (c.map_entries == 4 && !c.transparent) {
            // Entry 3 of the map, three bytes per entry: three colours leave this one unused.
            EXPECT_EQ(file[13 + 9], 0);
            EXPECT_EQ(file[13 + 10], 0);
            EXPECT_EQ(file[13 + 11], 0);
        }
        // A map of four ends at 13 + 12 = 25. There 0x21 0xF9 opens a graphics control extension,
        // which must be present exactly when a pixel is transparent.
        size_t after_map = 13 + 3 * size_t{c.map_entries};
        EXPECT_EQ(file[after_map] == 0x21 && file[after_map + 1] == 0xF9, c.transparent) << c.name;
        if (c.transparent) {
            // Counted from the extension's start, byte 3 holds the flags, with bit 0 for
            // transparency, bytes 4 and 5 the delay and byte 6 the transparent index.
            uint8_t index = file[after_map + 6];
            EXPECT_EQ(file[after_map + 3] & 1, 1) << c.name;
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(file[13 + 3 * size_t{index} + size_t(k)], 255) << c.name;
        }
        if (giftext) {
            std::string name = TempFile(file, ".gif");
            EXPECT_FALSE(RunAndRead("giftext " + name).empty()) << c.name;
            std::remove(name.c_str());
        }
        std::vector<QVImageBitmap*> back = Load(file);
        ASSERT_EQ(back.size(), 1u) << c.name;
        // Pixels come back exactly only when the palette was made from their own colours. Through
        // the default palette they may change, so there only the transparency of pixel 4 is
        // compared.
        if (c.map_entries != 256)
            for (uint32_t i = 0; i < 6; ++i) {
                // A transparent pixel comes back as 0, whatever colour it had.
                uint32_t want = c.pixels[i] >> 24 == 0 ? 0 : c.pixels[i];
                EXPECT_EQ(back[0]->data[i], want) << c.name << " " << i;
            }
        EXPECT_EQ(back[0]->data[4] >> 24 == 0, c.pixels[4] >> 24 == 0) << c.name;
        Free(back);
        QVImageBitmapDestroy(bitmap);
    }
    // A stream that refuses its bytes fails the encoder.
    struct Refusing : QVMemoryIOHandle {
        bool Write(const void*, uint32_t) override { return false; }
    } refusing;
    QVImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(QVImageBitmapCreate(2, 2, bitmap));
    uint32_t count = 7;
    EXPECT_FALSE(QVImageBitmapExportGIF(bitmap, false, &refusing, count));
    // A failed export leaves the caller's count as it was.
    EXPECT_EQ(count, 7u);
    QVImageBitmapDestroy(bitmap);
}

}  // namespace
