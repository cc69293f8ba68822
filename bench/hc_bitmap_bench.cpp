// The HyperCard bitmap decoder in MB/s of decoded plane: card-sized and large pictures encoded
// with literal rows, byte runs under each XOR row mode, and repeated and pattern rows; and
// TestBitmap's card picture when the stack is beside the repository.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "engine/images/codecs/hc_bitmap.h"
#include "foundation/foundation.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Library {
    Library() { ZQ_BENCH_CHECK(QVInitialize()); }
    ~Library() { QVFinalize(); }
};

// Rows of a picture width pixels wide: each row under the mode given, made of byte opcodes
// (4 literal bytes at a time, with a zero or two ahead now and then) so that every row is
// transformed; mode 0 mixes literal, repeated and pattern rows.
Bytes Encode(uint32_t width, uint32_t height, uint8_t mode) {
    uint32_t row = ((width + 31) / 8) & ~3u;
    std::mt19937 random(11);
    Bytes out;
    if (mode != 0) out.push_back(mode);
    for (uint32_t y = 0; y < height; ++y) {
        if (mode == 0 && y % 4 == 1) {
            out.insert(out.end(), {0xA2, 0x85});
            ++y;
            continue;
        }
        if (mode == 0 && y % 4 == 3) {
            out.push_back(0x84);
            continue;
        }
        if (mode == 0) {
            out.push_back(0x80);
            for (uint32_t i = 0; i < row; ++i)
                out.push_back(uint8_t(random()));
            continue;
        }
        for (uint32_t i = 0; i < row;) {
            uint32_t zeros = (random() & 7) == 0 && row - i > 6 ? 2 : 0;
            uint32_t copy = std::min<uint32_t>(4, row - i - zeros);
            out.push_back(uint8_t(copy << 4 | zeros));
            for (uint32_t k = 0; k < copy; ++k)
                out.push_back(uint8_t(random()));
            i += zeros + copy;
        }
    }
    return out;
}

void Decode(benchmark::State& state, const Bytes& data, uint32_t width, uint32_t height) {
    QVHcBitmapState tables;
    for (auto _ : state) {
        QVHcPlane plane;
        ZQ_BENCH_CHECK(QVHcDecodeBitmap(data.data(), uint32_t(data.size()), width, height, tables,
                                        nullptr, plane));
        benchmark::DoNotOptimize(plane.bits);
        std::free(plane.bits);
    }
    uint64_t plane = uint64_t(((width + 31) / 8) & ~3u) * height;
    state.SetBytesProcessed(int64_t(plane * state.iterations()));
    state.counters["encoded"] = double(data.size());
}

// range(0): the row mode (0 for the row opcodes); range(1): 0 a 512 × 342 card, 1 2048 × 2048.
void BM_HcDecode(benchmark::State& state) {
    Library library;
    uint32_t width = state.range(1) ? 2048 : 512, height = state.range(1) ? 2048 : 342;
    Bytes data = Encode(width, height, uint8_t(state.range(0)));
    Decode(state, data, width, height);
}
BENCHMARK(BM_HcDecode)
    ->ArgsProduct({{0, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F}, {0, 1}})
    ->ArgNames({"mode", "large"});

uint32_t Big32(const Bytes& d, size_t at) {
    return uint32_t{d[at]} << 24 | uint32_t{d[at + 1]} << 16 | uint32_t{d[at + 2]} << 8 | d[at + 3];
}

// The image data of the stack's last BMAP block, at the rectangle it gives.
void BM_HcDecodeTestBitmap(benchmark::State& state) {
    Library library;
    std::string path = std::string(ZQ_HYPERCARD_DATA_DIR) + "/TestBitmap.stack";
    std::ifstream file(path, std::ios::binary);
    Bytes stack(std::istreambuf_iterator<char>(file), {});
    size_t block = 0, size = 0;
    for (size_t at = 0; at + 12 <= stack.size();) {
        uint32_t length = Big32(stack, at);
        if (length < 12 || length > stack.size() - at) break;
        if (std::string(stack.begin() + at + 4, stack.begin() + at + 8) == "BMAP") {
            block = at;
            size = length;
        }
        at += length;
    }
    if (size < 64) {
        state.SkipWithError("no TestBitmap.stack");
        return;
    }
    auto edge = [&](size_t at) { return int32_t(int16_t(stack[at] << 8 | stack[at + 1])); };
    int32_t left = edge(block + 42) & ~31;
    auto width = uint32_t((edge(block + 46) - left + 31) & ~31);
    auto height = uint32_t(edge(block + 44) - edge(block + 40));
    size_t data = block + 64 + Big32(stack, block + 56);
    ZQ_BENCH_CHECK(data <= block + size);
    Decode(state, Bytes(stack.begin() + data, stack.begin() + block + size), width, height);
}
BENCHMARK(BM_HcDecodeTestBitmap);

}  // namespace

BENCHMARK_MAIN();
