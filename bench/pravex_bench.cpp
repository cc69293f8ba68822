// The media external's transcode of a long 48 kHz stereo PCM WAV file (an hour by default;
// ZQ_PRAVEX_BENCH_SECONDS makes it shorter) through its handler table on the tests' small host:
// the stand-in's reader and writer with the worker and one progress post per sample, the
// stand-in's reading alone, and, beside them, the same file read by GStreamer's WAV parser into
// a fake sink (natively) or by Media Foundation's source reader (under Wine). Items are samples
// of 100 ms; each transcoded sample is one post.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "externals/pravex/media_platform.h"
#include "externals/pravex/pravex_entry.h"
#include "externals/pravex/standin/standin_platform.h"
#include "externals/sdk/xj.h"
#include "tests/externals/mini_host.h"

// The external's three entry points are declared here and called directly, with no library loaded
// at run time.
extern "C" const QVExternalInfo* QVExternalDescribe(void);
extern "C" bool QVExternalInitialize(const QVExternalInterface* interface);
extern "C" void QVExternalFinalize(void);

namespace {

// The writer's media type in the transcode benchmark spells these two values again as text,
// "48000" and "2", so a change here must be made there too.
constexpr uint32_t kRate = 48000;
constexpr uint32_t kChannels = 2;

// Unset, zero, negative or non-numeric text gives the default hour, as strtol returns 0 for text
// without digits. The file's length and the expected sample count both come from this value, so
// they agree.
uint32_t Seconds() {
    const char* text = std::getenv("ZQ_PRAVEX_BENCH_SECONDS");
    long seconds = text != nullptr ? std::strtol(text, nullptr, 10) : 3600;
    return seconds > 0 ? static_cast<uint32_t>(seconds) : 3600;
}

// Writes the low byte first, as RIFF files need whatever the machine's own byte order: 48000 is
// 0xBB80, so four bytes of it go out as 80 BB 00 00.
void Little(std::ofstream& out, uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The input file, written once for the program.
const std::filesystem::path& Input() {
    static const std::filesystem::path path = [] {
        std::filesystem::path made =
            std::filesystem::temp_directory_path() / "zq-pravex-bench-input.wav";
        std::ofstream out(made, std::ios::binary | std::ios::trunc);
        // Two bytes for each 16-bit value: 3600 * 48000 * 2 * 2 is 691,200,000 bytes for the
        // default hour.
        uint32_t bytes = Seconds() * kRate * kChannels * 2;
        out << "RIFF";
        // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk
        // and 8 of the data chunk's header make 36, then the sound itself.
        Little(out, 36 + bytes, 4);
        out << "WAVEfmt ";
        Little(out, 16, 4);
        // Format 1 is plain PCM. The fields after it are the channels, the rate, the bytes per
        // second (192,000), the bytes per frame (4) and the bits per value (16).
        Little(out, 1, 2);
        Little(out, kChannels, 2);
        Little(out, kRate, 4);
        Little(out, kRate * kChannels * 2, 4);
        Little(out, kChannels * 2, 2);
        Little(out, 16, 2);
        out << "data";
        Little(out, bytes, 4);
        // One second of a fixed byte pattern is built once and written repeatedly, so memory stays
        // at 192,000 bytes however long the file is.
        std::vector<char> second(kRate * kChannels * 2);
        for (size_t i = 0; i < second.size(); ++i)
            second[i] = static_cast<char>((i * 7919 + 13) & 0xFF);
        for (uint32_t s = 0; s < Seconds(); ++s)
            out.write(second.data(), static_cast<std::streamsize>(second.size()));
        ZQ_BENCH_CHECK(static_cast<bool>(out));
        // An hour of sound is 691 MB of the shared disk: gone with the program.
        std::atexit([] {
            std::error_code ignored;
            // atexit takes a plain function pointer, so the lambda can't capture the path and
            // builds it again; the name must match the one above.
            std::filesystem::remove(
                std::filesystem::temp_directory_path() / "zq-pravex-bench-input.wav", ignored);
        });
        return made;
    }();
    return path;
}

std::unique_ptr<pravex::MediaPlatform> MakeStandin() {
    return pravex::StandinPlatformCreate(pravex::StandinFaults());
}

class External {
public:
    explicit External(MiniHost& host) : host_(host) {
        pravex::PravexUsePlatformMaker(MakeStandin);
        ZQ_BENCH_CHECK(QVExternalInitialize(host.Table()));
    }
    ~External() {
        QVExternalFinalize();
        pravex::PravexUsePlatformMaker(nullptr);
    }
    // Runs one handler by name, with each argument and the result passed as text. A name not in
    // the table or a handler that returns false stops the benchmark.
    std::string Call(const char* name, std::vector<std::string> texts) {
        const QVExternalHandler* row = QVExternalDescribe()->handlers;
        // The table ends with a row whose name is null, which is also what an unknown name
        // reaches.
        while (row->name != nullptr && std::strcmp(row->name, name) != 0)
            ++row;
        ZQ_BENCH_CHECK(row->name != nullptr);
        std::vector<__QVVariable*> argv;
        for (const std::string& text : texts)
            argv.push_back(host_.MakeValue(HostValue::Text(text)));
        __QVVariable* result = host_.MakeValue({});
        ZQ_BENCH_CHECK(row->handler(argv.data(), static_cast<uint32_t>(argv.size()), result));
        // The result is turned into text before the host drops its variables, the result among
        // them.
        std::string text = ShowVariable(result);
        host_.DropVariables();
        return text;
    }

private:
    MiniHost& host_;
};

// Ten samples of 100 ms to a second: 36,000 for the default hour.
int64_t SamplesOfInput() {
    return static_cast<int64_t>(Seconds()) * 10;
}

void BM_TranscodeThroughTheStandin(benchmark::State& state) {
    std::string in = Input().string();
    std::string out = (std::filesystem::temp_directory_path() / "zq-pravex-bench-out.wav").string();
    for (auto _ : state) {
        state.PauseTiming();
        MiniHost host;
        host.me = host.AddObject("card");
        // Declared after the host, so it is destroyed first and finalises while the host still
        // exists.
        External external(host);
        external.Call("pravexCreateReader", {in});
        external.Call("pravexCreateWriter", {out});
        // The returned text names the media type in the calls that follow. The reader and the
        // writer are named by their file paths instead.
        std::string type = external.Call("pravexCreateMediaType", {});
        external.Call("pravexMediaTypeSetAttribute", {type, "major type", "media type audio"});
        external.Call("pravexMediaTypeSetAttribute", {type, "subtype", "audio format PCM"});
        external.Call("pravexMediaTypeSetAttribute", {type, "audio num channels", "2"});
        external.Call("pravexMediaTypeSetAttribute", {type, "audio samples per second", "48000"});
        external.Call("pravexMediaTypeSetAttribute", {type, "audio bits per sample", "16"});
        // The stream is added once the type has all its attributes, and before writing begins.
        external.Call("pravexAddStreamToWriter", {out, type});
        ZQ_BENCH_CHECK(external.Call("pravexWriterBeginWriting", {out}).empty());
        std::string processor = external.Call("pravexCreateVideoProcessor", {});
        state.ResumeTiming();
        // An empty result is the success case for this command, as for the two writer commands
        // checked around it.
        ZQ_BENCH_CHECK(external.Call("pravexTranscode", {in, out, processor}).empty());
        // The last posts may come after the command.
        host.RunPending();
        state.PauseTiming();
        // One post for each sample must have been delivered, which is what lets the counter below
        // report posts from the sample count.
        ZQ_BENCH_CHECK(static_cast<int64_t>(host.delivered.size()) == SamplesOfInput());
        ZQ_BENCH_CHECK(external.Call("pravexWriterFinalizeWriting", {out}).empty());
        state.ResumeTiming();
    }
    std::filesystem::remove(out);
    state.SetItemsProcessed(state.iterations() * SamplesOfInput());
    state.counters["posts"] = benchmark::Counter(
        static_cast<double>(state.iterations() * SamplesOfInput()), benchmark::Counter::kIsRate);
}
// Wall-clock time, because the work runs on a worker whose processor time the benchmark's own
// thread would not show.
BENCHMARK(BM_TranscodeThroughTheStandin)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every sample of a reader, as the worker reads them.
void ReadAll(pravex::SourceReader& reader) {
    int64_t samples = 0;
    for (;;) {
        uint32_t stream = 0;
        uint32_t flags = 0;
        int64_t time = 0;
        pravex::MediaSampleRef sample;
        ZQ_BENCH_CHECK(pravex::Succeeded(
            reader.ReadSample(pravex::kReaderAnyStream, 0, &stream, &flags, &time, &sample)));
        if (sample != nullptr) ++samples;
        if ((flags & pravex::kReadEndOfStream) != 0) break;
    }
    ZQ_BENCH_CHECK(samples > 0);
}

// Starts the platform once and opens a new reader in each iteration. The reader is gone at the end
// of its iteration, so none is left when the platform shuts down.
void ReadThrough(benchmark::State& state, std::unique_ptr<pravex::MediaPlatform> platform) {
    ZQ_BENCH_CHECK(pravex::Succeeded(platform->Startup()));
    // Asking for the path here also writes the input file if no benchmark has yet, outside the
    // timed loop.
    std::u16string path = Input().u16string();
    for (auto _ : state) {
        pravex::SourceReaderRef reader;
        ZQ_BENCH_CHECK(pravex::Succeeded(platform->CreateSourceReader(path, &reader)));
        ReadAll(*reader);
    }
    platform->Shutdown();
    state.SetItemsProcessed(state.iterations() * SamplesOfInput());
}

void BM_ReadThroughTheStandin(benchmark::State& state) {
    ReadThrough(state, MakeStandin());
}
BENCHMARK(BM_ReadThroughTheStandin)->Unit(benchmark::kMillisecond)->UseRealTime();

#if defined(_WIN32)
void BM_ReadThroughMediaFoundation(benchmark::State& state) {
    ReadThrough(state, pravex::MediaFoundationPlatformCreate());
}
BENCHMARK(BM_ReadThroughMediaFoundation)->Unit(benchmark::kMillisecond)->UseRealTime();
#else
void BM_ReadThroughGstreamersWavParser(benchmark::State& state) {
    // The time includes starting the process. Items are still counted as 100 ms samples, whatever
    // buffers the parser cuts, so the rates can be compared.
    std::string command = "gst-launch-1.0 -q filesrc location=" + Input().string() +
                          " ! wavparse ! fakesink > /dev/null 2>&1";
    for (auto _ : state)
        ZQ_BENCH_CHECK(std::system(command.c_str()) == 0);
    state.SetItemsProcessed(state.iterations() * SamplesOfInput());
}
BENCHMARK(BM_ReadThroughGstreamersWavParser)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
