// Pixel work of the images layer per megapixel (premultiplying and back, flattening, the
// transparency scan, the exact palette conversion), the legacy run-length streams in bytes a
// second, and the representation list at 10,000 entries: finding by key, touching and purging.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "engine/images/codecs/legacy_storage.h"
#include "engine/images/image_rep.h"
#include "foundation/data.h"
#include "foundation/foundation.h"
#include "foundation/string.h"
#include "graphics/library.h"

namespace {

// Measures bitmap operations, run-length coding and the representation list. Each benchmark
// declares a local Images first, so the libraries outlive whatever it creates afterwards. Inputs
// come from generators with fixed seeds, which gives every run the same data. The pixel benchmarks
// take their picture from Megapixel or Paletted and report through PerMegapixel, while the coding
// ones start from PaintedWords, directly or through PaintedBytes. Listed fills the list for
// FindByKey and Touch; Purge builds representations of its own.
constexpr uint32_t kSide = 1024;  // a megapixel

// The foundation comes up before graphics and the representation lists, and goes down last. Each
// benchmark call makes its own, so a full start and stop surrounds every run but is not timed.
struct Images {
    Images() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVGInitialize());
        ZQ_BENCH_CHECK(QVImageRepListsInit());
    }
    ~Images() {
        QVGFinalize();
        QVFinalize();
    }
};

// Random colours under every alpha but 1..254 until the last pixel, which is partial: the
// scan must read the whole bitmap.
QVImageBitmap* Megapixel(bool partial) {
    QVImageBitmap* bitmap = nullptr;
    ZQ_BENCH_CHECK(QVImageBitmapCreate(kSide, kSide, bitmap));
    std::mt19937 random(3);
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
        // A partial picture draws its alpha from 0 to 255. Otherwise the low random bit times 255
        // gives either 0 or 255.
        uint32_t alpha = partial ? random() & 0xFF : (random() & 1) * 255;
        bitmap->data[i] = alpha << 24 | (random() & 0xFFFFFF);
    }
    bitmap->data[kSide * kSide - 1] = 0x80FFFFFF;
    // The pixels were written straight into data, so the bitmap's transparency state is worked out
    // again before it is handed over. The caller destroys the bitmap.
    QVImageBitmapCheckTransparency(bitmap);
    return bitmap;
}

// One pass handles one bitmap of 1024 by 1024, so items are megapixels and bytes are 4,194,304 a
// pass.
void PerMegapixel(benchmark::State& state) {
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void Premultiply(benchmark::State& state) {
    Images images;
    QVImageBitmap* bitmap = Megapixel(true);
    for (auto _ : state) {
        QVImageBitmapPremultiply(bitmap);
        benchmark::DoNotOptimize(bitmap->data[7]);
    }
    PerMegapixel(state);
    QVImageBitmapDestroy(bitmap);
}

void Unpremultiply(benchmark::State& state) {
    Images images;
    QVImageBitmap* bitmap = Megapixel(true);
    QVImageBitmapPremultiply(bitmap);
    for (auto _ : state) {
        QVImageBitmapUnpremultiply(bitmap);
        benchmark::DoNotOptimize(bitmap->data[7]);
    }
    PerMegapixel(state);
    QVImageBitmapDestroy(bitmap);
}

void Flatten(benchmark::State& state) {
    Images images;
    QVImageBitmap* source = Megapixel(true);
    QVImageBitmap* bitmap = nullptr;
    ZQ_BENCH_CHECK(QVImageBitmapCopy(source, bitmap));
    for (auto _ : state) {
        // Flattening overwrites the alpha it works on, so the original pixels are copied back
        // before each pass, with the clock stopped to keep that copy out of the figure.
        state.PauseTiming();
        QVImageBitmapCopyRegion(source, bitmap, 0, 0, 0, 0, kSide, kSide);
        state.ResumeTiming();
        QVImageBitmapFlattenAlpha(bitmap, false);
        benchmark::DoNotOptimize(bitmap->data[7]);
    }
    PerMegapixel(state);
    QVImageBitmapDestroy(bitmap);
    QVImageBitmapDestroy(source);
}

void TransparencyScan(benchmark::State& state) {
    Images images;
    QVImageBitmap* bitmap = Megapixel(false);
    for (auto _ : state) {
        QVImageBitmapCheckTransparency(bitmap);
        benchmark::DoNotOptimize(bitmap->has_alpha);
    }
    PerMegapixel(state);
    QVImageBitmapDestroy(bitmap);
}

// 256 colours, the worst case of the chains.
QVImageBitmap* Paletted() {
    QVImageBitmap* bitmap = nullptr;
    ZQ_BENCH_CHECK(QVImageBitmapCreate(kSide, kSide, bitmap));
    std::mt19937 random(5);
    // Multiplying by 0x010101 repeats the random byte in all three colour channels: 0x2A becomes
    // 0x2A2A2A. The picture therefore holds opaque greys and cannot exceed 256 colours.
    for (uint32_t i = 0; i < kSide * kSide; ++i)
        bitmap->data[i] = 0xFF000000 | ((random() & 0xFF) * 0x010101);
    QVImageBitmapCheckTransparency(bitmap);
    return bitmap;
}

void ToIndexed(benchmark::State& state) {
    Images images;
    QVImageBitmap* bitmap = Paletted();
    for (auto _ : state) {
        QVImageIndexedBitmap* indexed = nullptr;
        ZQ_BENCH_CHECK(QVImageBitmapToIndexed(bitmap, indexed));
        // Each conversion yields a new indexed bitmap that the caller must destroy, so its
        // allocation and release count in the time.
        QVImageIndexedBitmapDestroy(indexed);
    }
    PerMegapixel(state);
    QVImageBitmapDestroy(bitmap);
}

// Rows of runs and noise, as painted pictures are.
std::vector<uint32_t> PaintedWords() {
    std::vector<uint32_t> words(kSide * kSide);
    std::mt19937 random(9);
    // The outer loop has no step of its own: the inner one advances i, and its second condition
    // cuts the last run off at the end of the vector.
    for (size_t i = 0; i < words.size();) {
        uint32_t value = 0xFF000000 | (random() & 0xFFFFFF);
        size_t length = 1 + random() % 24;
        // About one word in four is xored with its position in the run, which is at most 23. At
        // position 5, 0xFF102030 becomes 0xFF102035; at position 0 the word stays as it is.
        for (size_t k = 0; k < length && i < words.size(); ++k, ++i)
            words[i] = random() % 4 == 0 ? value ^ uint32_t(k) : value;
    }
    return words;
}

void EncodeWords(benchmark::State& state) {
    Images images;
    std::vector<uint32_t> words = PaintedWords();
    for (auto _ : state) {
        uint8_t* stream = nullptr;
        uint32_t length = 0;
        ZQ_BENCH_CHECK(
            QVRunLengthEncodeWords(words.data(), uint32_t(words.size()), stream, length));
        // The encoder allocates the stream and the caller frees it, so every pass pays for both.
        QVMemoryDeallocate(stream);
    }
    // The rate counts the unpacked words at four bytes each, not the length of the stream, so
    // encoding and decoding can be compared.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(words.size()) * 4);
}

void DecodeWords(benchmark::State& state) {
    Images images;
    std::vector<uint32_t> words = PaintedWords();
    uint8_t* stream = nullptr;
    uint32_t length = 0;
    // The stream is encoded once before timing, and the decoder is told to produce exactly as many
    // words as went in.
    ZQ_BENCH_CHECK(QVRunLengthEncodeWords(words.data(), uint32_t(words.size()), stream, length));
    std::vector<uint32_t> out(words.size());
    for (auto _ : state)
        ZQ_BENCH_CHECK(QVRunLengthDecodeWords(stream, length, out.data(), uint32_t(out.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(words.size()) * 4);
    QVMemoryDeallocate(stream);
}

std::vector<uint8_t> PaintedBytes() {
    std::vector<uint32_t> words = PaintedWords();
    std::vector<uint8_t> bytes(words.size());
    // The cast keeps bits 20 to 27: 0xFF5A1234 gives 0xF5. The upper half is always F, so there
    // are at most 16 different bytes. The noise in PaintedWords reaches only the lowest five bits
    // and is shifted out, which leaves the runs unbroken.
    for (size_t i = 0; i < words.size(); ++i)
        bytes[i] = uint8_t(words[i] >> 20);
    return bytes;
}

void EncodeBytes(benchmark::State& state) {
    Images images;
    std::vector<uint8_t> bytes = PaintedBytes();
    for (auto _ : state) {
        uint8_t* stream = nullptr;
        uint32_t length = 0;
        ZQ_BENCH_CHECK(
            QVRunLengthEncodeBytes(bytes.data(), uint32_t(bytes.size()), stream, length));
        QVMemoryDeallocate(stream);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void DecodeBytes(benchmark::State& state) {
    Images images;
    std::vector<uint8_t> bytes = PaintedBytes();
    uint8_t* stream = nullptr;
    uint32_t length = 0;
    ZQ_BENCH_CHECK(QVRunLengthEncodeBytes(bytes.data(), uint32_t(bytes.size()), stream, length));
    std::vector<uint8_t> out(bytes.size());
    for (auto _ : state)
        ZQ_BENCH_CHECK(QVRunLengthDecodeBytes(stream, length, out.data(), uint32_t(out.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    QVMemoryDeallocate(stream);
}

constexpr uint32_t kEntries = 10000;

// 10,000 listed file representations of 1 by 1 pixels, by key.
struct Listed {
    Listed() {
        for (uint32_t i = 0; i < kEntries; ++i) {
            QVStringRef path = nullptr;
            std::string text = "/pictures/" + std::to_string(i) + ".png";
            ZQ_BENCH_CHECK(QVStringCreateWithCString(text.c_str(), path));
            QVImageRepRef rep = nullptr;
            ZQ_BENCH_CHECK(QVImageRepCreateWithStackPath(path, nullptr, rep));
            // The two vectors run in step, so keys[i] is the path of reps[i]. Both references are
            // held until the destructor releases them.
            keys.push_back(path);
            reps.push_back(rep);
        }
    }
    ~Listed() {
        for (QVImageRepRef rep : reps)
            QVImageRepRelease(rep);
        for (QVStringRef key : keys)
            QVValueRelease(key);
    }
    std::vector<QVStringRef> keys;
    std::vector<QVImageRepRef> reps;
};

void FindByKey(benchmark::State& state) {
    Images images;
    Listed listed;
    uint32_t i = 0;
    for (auto _ : state) {
        // The oldest half: long walks.
        benchmark::DoNotOptimize(QVImageRepFind(listed.keys[i % (kEntries / 2)]));
        // With the modulus at the lookup, the index cycles through keys 0 to 4,999.
        ++i;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void Touch(benchmark::State& state) {
    Images images;
    Listed listed;
    uint32_t i = 0;
    for (auto _ : state) {
        // 7919 shares no factor with 10,000, so the first 10,000 passes touch each entry once in
        // scattered order: 0, 7919, 5838, 3757. Once the 32-bit product wraps the sequence shifts,
        // but the index stays in range. The cast requires every listed representation to be a
        // purgeable one.
        static_cast<QVPurgeableImageRep*>(listed.reps[(i * 7919) % kEntries])->Touch();
        ++i;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Raw-pixel representations with cached frames, purged to an empty budget and cached again.
void Purge(benchmark::State& state) {
    Images images;
    std::vector<QVImageRepRef> reps;
    const uint32_t pixel = 0xFF102030;
    QVDataRef data = nullptr;
    // All the representations are made from this single four-byte pixel, and the local reference
    // is dropped once the last one exists.
    ZQ_BENCH_CHECK(QVDataCreateWithBytes(reinterpret_cast<const uint8_t*>(&pixel), 4, data));
    for (uint32_t i = 0; i < kEntries; ++i) {
        QVImageRepRef rep = nullptr;
        ZQ_BENCH_CHECK(QVImageRepCreateWithPixels(data, 1, 1, 0, false, rep));
        reps.push_back(rep);
    }
    QVValueRelease(data);
    QVImageRepCache& cache = QVImageRepCacheGet();
    for (auto _ : state) {
        // The previous purge left the cache empty, so each frame is locked again to bring it back.
        // Unlocking it at once leaves it cached but not in use, which lets the purge drop it. The
        // clock stands still meanwhile.
        state.PauseTiming();
        for (QVImageRepRef rep : reps) {
            QVGImageFrame frame{};
            ZQ_BENCH_CHECK(QVImageRepLockImageFrame(rep, 0, 1, frame));
            QVImageRepUnlockImageFrame(rep, 0, frame);
        }
        state.ResumeTiming();
        cache.Purge(false);
        // A total of zero proves that the pass dropped every cached frame; a frame left locked or
        // kept would stop the benchmark here.
        ZQ_BENCH_CHECK(cache.total == 0);
    }
    // One pass purges the whole set, so items are representations, not calls to Purge.
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
    for (QVImageRepRef rep : reps)
        QVImageRepRelease(rep);
}

}  // namespace

BENCHMARK(Premultiply)->Unit(benchmark::kMicrosecond);
BENCHMARK(Unpremultiply)->Unit(benchmark::kMicrosecond);
BENCHMARK(Flatten)->Unit(benchmark::kMicrosecond);
BENCHMARK(TransparencyScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(ToIndexed)->Unit(benchmark::kMicrosecond);
BENCHMARK(EncodeWords)->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodeWords)->Unit(benchmark::kMicrosecond);
BENCHMARK(EncodeBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodeBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(FindByKey)->Unit(benchmark::kMicrosecond);
// A single touch is short, so this one keeps the default unit of nanoseconds.
BENCHMARK(Touch);
BENCHMARK(Purge)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
