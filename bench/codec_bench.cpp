// The PNG, GIF and JPEG codecs beside their libraries: decoding a 1- and a 12-megapixel PNG and
// JPEG through the loaders and through a plain library loop with the same transformations, a
// 50-frame GIF beside giflib's whole-file read alone; encoding PNG and JPEG; the optimal palette
// and the dithered mapping per megapixel at 256 and 16 colours; scaling per output megapixel at
// each quality.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "bench/bench_check.h"
#include "engine/images/codecs/gif_codec.h"
#include "engine/images/codecs/image_loader.h"
#include "engine/images/codecs/jpeg_codec.h"
#include "engine/images/codecs/png_codec.h"
#include "engine/images/paint/palette.h"
#include "engine/images/paint/resample.h"
#include "engine/platform/io_handle.h"
#include "foundation/foundation.h"
#include "graphics/library.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each benchmark that needs the foundation and graphics layers holds one of these as its first
// local, so they end after its other locals. Bitmaps are destroyed by hand before that.
struct Library {
    Library() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVGInitialize());
    }
    ~Library() {
        QVGFinalize();
        QVFinalize();
    }
};

// A photograph-like picture: smooth gradients with a little noise, opaque.
QVImageBitmap* Picture(uint32_t width, uint32_t height) {
    QVImageBitmap* bitmap = nullptr;
    ZQ_BENCH_CHECK(QVImageBitmapCreate(width, height, bitmap));
    // The generator's fixed seed gives the same picture, and so the same work, on each call.
    std::mt19937 random(7);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t noise = random() & 7;
            // In a picture 1024 wide, x = 512 gives a red of 127 plus 0 to 7 of noise. At x = 1023
            // it is 254 plus noise, and a noise of 7 makes 261, which the mask wraps to 5 instead
            // of letting it spill into the alpha bits.
            bitmap->data[size_t{y} * width + x] =
                0xFF000000 | ((x * 255 / width + noise) & 0xFF) << 16 |
                ((y * 255 / height + noise) & 0xFF) << 8 | (((x + y) / 8 + noise) & 0xFF);
        }
    QVImageBitmapCheckTransparency(bitmap);
    return bitmap;
}

// Runs the export into a memory stream, takes the buffer over from the stream and copies it into a
// vector. The buffer is then this function's to free.
template <typename Export>
Bytes Encoded(const QVImageBitmap* bitmap, Export encode) {
    QVMemoryIOHandle stream;
    uint32_t count = 0;
    ZQ_BENCH_CHECK(encode(bitmap, &stream, count));
    void* bytes = nullptr;
    uint64_t length = 0;
    ZQ_BENCH_CHECK(stream.TakeBuffer(bytes, length));
    Bytes out(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + length);
    QVMemoryDeallocate(bytes);
    return out;
}

// The picture of that size encoded once by the export, kept in the slot of its size.
template <typename Export>
const Bytes& EncodedPicture(Bytes (&files)[13], uint32_t megapixels, Export encode) {
    // The megapixel number is itself the index, so 13 slots allow for 12. A number other than 1
    // yields the 4000 × 3000 picture.
    Bytes& file = files[megapixels];
    if (file.empty()) {
        QVImageBitmap* bitmap =
            Picture(megapixels == 1 ? 1024 : 4000, megapixels == 1 ? 1024 : 3000);
        file = Encoded(bitmap, encode);
        QVImageBitmapDestroy(bitmap);
    }
    return file;
}

const Bytes& PNGFile(uint32_t megapixels) {
    // Static, so the codec and the plain library benchmark decode the very same bytes, and the
    // encoding is done only on the first call for a size.
    static Bytes files[13];
    return EncodedPicture(files, megapixels,
                          [](const QVImageBitmap* b, QVIOHandle* s, uint32_t& c) {
                              return QVImageBitmapExportPNG(b, nullptr, s, c);
                          });
}

const Bytes& JPEGFile(uint32_t megapixels) {
    static Bytes files[13];
    return EncodedPicture(files, megapixels,
                          [](const QVImageBitmap* b, QVIOHandle* s, uint32_t& c) {
                              return QVImageBitmapExportJPEG(b, nullptr, s, c);
                          });
}

// Each iteration makes a new stream and loader, so no decoded frame carries over. The frames are
// looked at before the loader is destroyed, and the stream outlives the loader.
void Decode(benchmark::State& state, const Bytes& file) {
    for (auto _ : state) {
        QVMemoryIOHandle stream(file.data(), file.size());
        QVImageLoader* loader = nullptr;
        ZQ_BENCH_CHECK(QVImageLoaderCreateForStream(&stream, loader));
        const QVImageFrame* frames = nullptr;
        uint32_t count = 0;
        ZQ_BENCH_CHECK(loader->GetFrames(frames, count));
        benchmark::DoNotOptimize(frames[0].bitmap->data);
        QVImageLoaderDestroy(loader);
    }
}

void DecodePNG(benchmark::State& state) {
    Library library;
    Decode(state, PNGFile(uint32_t(state.range(0))));
}

// libpng alone: the same expansion, filler, strip and order, with the gamma the codec sets.
void DecodePNGLibrary(benchmark::State& state) {
    // Needed for PNGFile, which may have to make and encode the picture here, before the timed
    // loop.
    Library library;
    const Bytes& file = PNGFile(uint32_t(state.range(0)));
    struct Source {
        const Bytes* file;
        size_t at;
    };
    for (auto _ : state) {
        // A new buffer each time, as each decode makes a new bitmap.
        Bytes pixels;
        Source source = {&file, 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // setjmp returns 0 at first; an error inside libpng jumps back here with another value,
        // passes over the block and reaches the clean-up below.
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_set_read_fn(png, &source, [](png_structp p, png_bytep bytes, png_size_t count) {
                auto* s = static_cast<Source*>(png_get_io_ptr(p));
                std::memcpy(bytes, s->file->data() + s->at, count);
                s->at += count;
            });
            png_read_info(png, info);
            png_set_palette_to_rgb(png);
            // Adds a fourth byte of 0xFF after each RGB triple. With the BGR order set below, a
            // pixel lies in memory as B, G, R, 0xFF, which a little-endian machine reads as the
            // word 0xFFRRGGBB.
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            png_set_strip_16(png);
            png_set_bgr(png);
            // The screen and file gammas multiply to 1, which asks for no change in the values.
            png_set_gamma(png, 2.2, 1 / 2.2);
            // Must follow the transformations and precede the row size: an RGB row of 1024 pixels
            // then counts 4096 bytes, not the 3072 of the file.
            png_read_update_info(png, info);
            size_t row = png_get_rowbytes(png, info);
            uint32_t height = png_get_image_height(png, info);
            pixels.resize(row * height);
            for (uint32_t y = 0; y < height; ++y)
                png_read_row(png, pixels.data() + y * row, nullptr);
            png_read_end(png, nullptr);
        }
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void DecodeJPEG(benchmark::State& state) {
    Library library;
    Decode(state, JPEGFile(uint32_t(state.range(0))));
}

// libjpeg alone: RGB scanlines turned into the same 32-bit words.
void DecodeJPEGLibrary(benchmark::State& state) {
    Library library;
    const Bytes& file = JPEGFile(uint32_t(state.range(0)));
    for (auto _ : state) {
        // A new buffer each time, as each decode makes a new bitmap.
        std::vector<uint32_t> pixels;
        std::vector<uint8_t> row;
        jpeg_decompress_struct decoder;
        jpeg_error_mgr errors;
        // The error manager has to be in place before the decoder is created, as creation can
        // already report errors. The standard one ends the process on a fatal error.
        decoder.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&decoder);
        jpeg_mem_src(&decoder, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&decoder, TRUE);
        // Set after the header is read, since that step fills in the defaults, and before
        // decompression starts, which fixes the output format.
        decoder.out_color_space = JCS_RGB;
        jpeg_start_decompress(&decoder);
        uint32_t width = decoder.output_width;
        pixels.resize(size_t{width} * decoder.output_height);
        row.resize(size_t{width} * 3);
        while (decoder.output_scanline < decoder.output_height) {
            // Worked out before the read, because jpeg_read_scanlines advances output_scanline.
            uint32_t* out = pixels.data() + size_t{decoder.output_scanline} * width;
            JSAMPROW rows[1] = {row.data()};
            jpeg_read_scanlines(&decoder, rows, 1);
            // The bytes 0x12, 0x34, 0x56 become 0xFF123456.
            for (uint32_t x = 0; x < width; ++x)
                out[x] = 0xFF000000u | uint32_t{row[x * 3]} << 16 | uint32_t{row[x * 3 + 1]} << 8 |
                         row[x * 3 + 2];
        }
        jpeg_finish_decompress(&decoder);
        jpeg_destroy_decompress(&decoder);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// giflib's output callback: the user data is the vector being filled, and returning the full count
// tells giflib that the write succeeded.
int AppendBytes(GifFileType* file, const GifByteType* bytes, int count) {
    static_cast<Bytes*>(file->UserData)
        ->insert(static_cast<Bytes*>(file->UserData)->end(), bytes, bytes + count);
    return count;
}

// 50 images of 200 × 150 moving over a 400 × 300 screen, each disposed to the background.
const Bytes& AnimatedGIF() {
    static Bytes file;
    // A filled vector means an earlier call has already made the animation.
    if (!file.empty()) return file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, AppendBytes, &error);
    EGifSetGifVersion(gif, true);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {GifByteType(i), GifByteType(255 - i), GifByteType(i * 7)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(gif, 400, 300, 8, 0, map);
    std::vector<GifByteType> line(200);
    for (int frame = 0; frame < 50; ++frame) {
        // A delay of 4 hundredths of a second, with colour index 0 transparent. The extension must
        // be written before the image it applies to.
        GraphicsControlBlock block = {DISPOSE_BACKGROUND, false, 4, 0};
        GifByteType extension[4];
        EGifGCBToExtension(&block, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        // The last frame, 49, starts at 196, 147 and ends at 396, 297, still inside the screen.
        EGifPutImageDesc(gif, frame * 4, frame * 3, 200, 150, false, nullptr);
        for (int y = 0; y < 150; ++y) {
            for (int x = 0; x < 200; ++x)
                line[size_t(x)] = GifByteType((x + y + frame) % 256);
            EGifPutLine(gif, line.data(), 200);
        }
    }
    // Closing writes the GIF trailer, so the bytes are complete only from here on.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return file;
}

void DecodeGIF(benchmark::State& state) {
    Library library;
    Decode(state, AnimatedGIF());
}

void DecodeGIFLibrary(benchmark::State& state) {
    // No Library is needed here: the file is both made and read by giflib alone.
    const Bytes& file = AnimatedGIF();
    struct Source {
        const Bytes* file;
        size_t at;
    };
    for (auto _ : state) {
        Source source = {&file, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(
            &source,
            [](GifFileType* f, GifByteType* bytes, int count) {
                auto* s = static_cast<Source*>(f->UserData);
                // Cut to the bytes left, so a read past the end returns a short count, which
                // giflib takes as an error.
                size_t n = std::min(size_t(count), s->file->size() - s->at);
                std::memcpy(bytes, s->file->data() + s->at, n);
                s->at += n;
                return int(n);
            },
            &error);
        // DGifSlurp unpacks every image but leaves it as palette indexes, with no colours looked
        // up and no frames laid over one another.
        ZQ_BENCH_CHECK(gif != nullptr && DGifSlurp(gif) == GIF_OK);
        benchmark::DoNotOptimize(gif->SavedImages);
        DGifCloseFile(gif, &error);
    }
}

void EncodePNG(benchmark::State& state) {
    Library library;
    QVImageBitmap* bitmap = Picture(1024, 1024);
    for (auto _ : state) {
        // A new stream for each run, so the output starts empty instead of growing from run to
        // run.
        QVMemoryIOHandle stream;
        uint32_t count = 0;
        ZQ_BENCH_CHECK(QVImageBitmapExportPNG(bitmap, nullptr, &stream, count));
    }
    // One item is one picture of 1024 × 1024, so items per second read as megapixels per second.
    state.SetItemsProcessed(int64_t(state.iterations()));
    QVImageBitmapDestroy(bitmap);
}

void EncodeJPEG(benchmark::State& state) {
    Library library;
    QVImageBitmap* bitmap = Picture(1024, 1024);
    for (auto _ : state) {
        QVMemoryIOHandle stream;
        uint32_t count = 0;
        ZQ_BENCH_CHECK(QVImageBitmapExportJPEG(bitmap, nullptr, &stream, count));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    QVImageBitmapDestroy(bitmap);
}

void OptimalPalette(benchmark::State& state) {
    Library library;
    QVImageBitmap* bitmap = Picture(1024, 1024);
    uint32_t count = uint32_t(state.range(0));
    for (auto _ : state) {
        QVColor* palette = nullptr;
        ZQ_BENCH_CHECK(QVImageBitmapMakeOptimalPalette(bitmap, count, palette));
        // Each call hands back a newly made palette, freed inside the loop and thus part of the
        // time.
        QVMemoryDeallocate(palette);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    QVImageBitmapDestroy(bitmap);
}

void DitheredMapping(benchmark::State& state) {
    Library library;
    QVImageBitmap* bitmap = Picture(1024, 1024);
    uint32_t count = uint32_t(state.range(0));
    QVColor* palette = nullptr;
    // Made once outside the loop, so only the mapping to it is timed.
    ZQ_BENCH_CHECK(QVImageBitmapMakeOptimalPalette(bitmap, count, palette));
    for (auto _ : state) {
        QVImageIndexedBitmap* indexed = nullptr;
        ZQ_BENCH_CHECK(QVImageBitmapQuantize(bitmap, palette, count, true, false, indexed));
        QVImageIndexedBitmapDestroy(indexed);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    QVMemoryDeallocate(palette);
    QVImageBitmapDestroy(bitmap);
}

// 1024 × 1024 out of a 1536 × 768 source: each run makes one output megapixel.
void Scale(benchmark::State& state) {
    Library library;
    // The width shrinks to two thirds and the height grows by a third, so one run covers scaling
    // both down and up.
    QVImageBitmap* bitmap = Picture(1536, 768);
    for (auto _ : state) {
        QVImageBitmap* scaled = nullptr;
        ZQ_BENCH_CHECK(QVImageBitmapScale(bitmap, 1024, 1024, uint32_t(state.range(0)), scaled));
        QVImageBitmapDestroy(scaled);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    QVImageBitmapDestroy(bitmap);
}

}  // namespace

// The arguments are megapixels and double as slot numbers in the file tables, so they can't go
// above 12.
BENCHMARK(DecodePNG)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodePNGLibrary)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeJPEG)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeJPEGLibrary)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeGIF)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeGIFLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodePNG)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeJPEG)->Unit(benchmark::kMillisecond);
// The argument is the number of colours in the palette.
BENCHMARK(OptimalPalette)->Arg(256)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(DitheredMapping)->Arg(256)->Arg(16)->Unit(benchmark::kMillisecond);
// The argument is passed on as the scaling quality.
BENCHMARK(Scale)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
