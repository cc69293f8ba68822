// The stored forms' throughput: a tagged array of 10,000 keys written and read through the
// byte-stream primitives, and a 10 MB section written and read through the record streams.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench_check.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_stream.h"
#include "engine/startup/engine.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "foundation/number.h"

namespace {

constexpr int kKeys = 10000;
constexpr uint32_t kSection = 10 * 1024 * 1024;

// Foundation must be up before the engine opens, and the destructor undoes the two in reverse.
// Each benchmark declares this as its first local, so it is destroyed last, after the array and
// value refs declared below it have gone.
struct OpenEngine {
    OpenEngine() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
    }
    ~OpenEngine() {
        QVEngineClose();
        QVFinalize();
    }
};

// Keys "key1" to "key10000", each holding a number or a short text.
QVAutoArrayRef KeyedArray() {
    QVAutoArrayRef array;
    ZQ_BENCH_CHECK(QVArrayCreateMutable(array.Out()));
    for (int i = 1; i <= kKeys; ++i) {
        // The longest key, "key10000", takes 8 characters and a terminator, so 16 bytes leave room
        // to spare.
        char key[16];
        std::snprintf(key, sizeof key, "key%d", i);
        QVAutoNameRef name;
        ZQ_BENCH_CHECK(QVNameCreateWithNativeChars(key, std::strlen(key), name.Out()));
        QVAutoNumberRef number;
        QVAutoStringRef text;
        // Even keys hold their index as a number and odd keys hold their own name as text: key1
        // stores "key1", key2 stores 2. That makes 5,000 of each, so both value kinds weigh
        // equally in the timing.
        if (i % 2 == 0) {
            ZQ_BENCH_CHECK(QVNumberCreateWithInteger(i, number.Out()));
            ZQ_BENCH_CHECK(QVArrayStoreValue(array, true, name, number));
        } else {
            ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(key, std::strlen(key), text.Out()));
            ZQ_BENCH_CHECK(QVArrayStoreValue(array, true, name, text));
        }
    }
    return array;
}

void WriteTaggedArray(benchmark::State& state) {
    OpenEngine engine;
    QVAutoArrayRef array = KeyedArray();
    for (auto _ : state) {
        // A new writer for each pass starts the output empty, so creating and closing it, and
        // growing its buffer, are part of the measured time.
        QVIOHandle* out = QVIOCreateMemoryWriter();
        benchmark::DoNotOptimize(QVIOWriteValue(array, out));
        QVIOClose(out);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(WriteTaggedArray)->Unit(benchmark::kMillisecond);

void ReadTaggedArray(benchmark::State& state) {
    OpenEngine engine;
    QVAutoArrayRef array = KeyedArray();
    QVIOHandle* out = QVIOCreateMemoryWriter();
    ZQ_BENCH_CHECK(QVIOWriteValue(array, out) == kQVIOStatusOk);
    // The bytes are copied out before the writer is closed, so the timed loop doesn't depend on
    // that handle's buffer.
    std::string bytes(static_cast<const char*>(out->GetBuffer()), size_t(out->GetLength()));
    QVIOClose(out);
    for (auto _ : state) {
        QVIOHandle* in = QVIOCreateMemoryReader(bytes.data(), bytes.size());
        // Declared inside the loop, so each pass decodes into an empty ref and letting go of the
        // decoded array counts towards the time.
        QVAutoValueRef value;
        benchmark::DoNotOptimize(QVIOReadValue(value.Out(), in));
        QVIOClose(in);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(ReadTaggedArray)->Unit(benchmark::kMillisecond);

// Records of a tag, four integers and a float each, to 10 MB.
void WriteSection(benchmark::State& state) {
    OpenEngine engine;
    for (auto _ : state) {
        QVIOHandle* out = QVIOCreateMemoryWriter();
        {
            // The enclosing braces end the stream's life before QVIOClose(out) closes the handle
            // it was given.
            QVObjectOutputStream stream(out);
            // The statuses are gathered (0 is success) and checked once, outside the writes.
            QVIOStatus failed = kQVIOStatusOk;
            // One record per 32 bytes of the section gives 10,485,760 / 32 = 327,680 records. The
            // length given to WriteTag must match the fields that follow: four 4-byte integers and
            // one 8-byte float make 24, and the step counts 8 more on top. The counter also
            // supplies the data, so the second record holds 32, 33, 34 and 35.
            for (uint32_t written = 0; written < kSection; written += 32) {
                failed |= stream.WriteTag(7, 24);
                for (uint32_t i = 0; i < 4; ++i)
                    failed |= stream.WriteUInt32(written + i);
                failed |= stream.WriteFloat64(0.5);
            }
            // Flushing comes before the check so that its own status is gathered with those of the
            // writes.
            failed |= stream.Flush(true);
            ZQ_BENCH_CHECK(failed == kQVIOStatusOk);
        }
        QVIOClose(out);
    }
    // The rate is worked out from the nominal section size, whereas ReadSection uses the length
    // really produced.
    state.SetBytesProcessed(state.iterations() * int64_t(kSection));
}
BENCHMARK(WriteSection)->Unit(benchmark::kMillisecond);

void ReadSection(benchmark::State& state) {
    OpenEngine engine;
    std::string bytes;
    {
        QVIOHandle* out = QVIOCreateMemoryWriter();
        QVObjectOutputStream stream(out);
        QVIOStatus failed = kQVIOStatusOk;
        for (uint32_t written = 0; written < kSection; written += 32) {
            failed |= stream.WriteTag(7, 24);
            for (uint32_t i = 0; i < 4; ++i)
                failed |= stream.WriteUInt32(written + i);
            failed |= stream.WriteFloat64(0.5);
        }
        // The flush must come before GetBuffer and GetLength, or whatever the stream still holds
        // would be missing from the copied bytes.
        failed |= stream.Flush(true);
        ZQ_BENCH_CHECK(failed == kQVIOStatusOk);
        bytes.assign(static_cast<const char*>(out->GetBuffer()), size_t(out->GetLength()));
        QVIOClose(out);
    }
    for (auto _ : state) {
        QVIOHandle* in = QVIOCreateMemoryReader(bytes.data(), bytes.size());
        {
            QVObjectInputStream stream(in, uint32_t(bytes.size()), true);
            uint32_t kind, length, header, value = 0, sum = 0;
            double real;
            QVIOStatus failed = kQVIOStatusOk;
            // Running out of records is the normal way out of this loop, so the status of ReadTag
            // is not gathered into failed as those of the field reads are.
            while (stream.ReadTag(kind, length, header) == kQVIOStatusOk) {
                // The mark is set after the tag and before the first field, so that the record's
                // length is counted from there. The four integers and the float use up all 24
                // bytes, which leaves the skip nothing to pass over.
                stream.Mark();
                for (uint32_t i = 0; i < 4; ++i) {
                    failed |= stream.ReadUInt32(value);
                    // The sum gives the values a use, so the reads can't be optimised away. It
                    // wraps many times over the section, which is well defined for an unsigned
                    // type.
                    sum += value;
                }
                failed |= stream.ReadFloat64(real);
                failed |= stream.SkipToRecordEnd(length);
            }
            ZQ_BENCH_CHECK(failed == kQVIOStatusOk);
            benchmark::DoNotOptimize(sum);
        }
        QVIOClose(in);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(ReadSection)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
