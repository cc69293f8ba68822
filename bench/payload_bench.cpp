// The embedded project: the payload reader's rate over a generated 20 MB project (zlib's own
// inflate rate beside it), the writer's over the same 20 MB (zlib's deflate beside it), and the
// time engine open takes from the start to "openCard" for a project that holds the main stack
// and those 20 MB.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "bench/bench_check.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/stacks/payload_reader.h"
#include "engine/stacks/payload_writer.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_file.h"
#include "engine/stacks/standalone_startup.h"
#include "engine/startup/engine.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kProjectBytes = 20 * 1024 * 1024;

struct Project {
    fs::path folder;
    std::string payload;     // the stored words
    std::string inflatable;  // the same project unchained, for zlib alone
    size_t inflated = 0;
};

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Text-like data that deflates about as well as scripts and stack files do.
std::string Filler(size_t length) {
    static const char* const kWords[] = {"put ", "the ",   "card ", "field ", "into ",
                                         "of ",  "stack ", "1 ",    "end ",   "repeat\n",
                                         "if ",  "then\n", "it ",   "with ",  "button "};
    std::mt19937 random(5);
    std::string text;
    text.reserve(length);
    while (text.size() < length)
        text += kWords[random() % 15];
    text.resize(length);
    return text;
}

// A main stack of one card whose openCard ends the start-up, then 20 MB of font map.
const Project& MakeProject() {
    static Project project;
    if (!project.payload.empty()) return project;
    project.folder = fs::temp_directory_path() / ("zq-payload-bench-" + std::to_string(::getpid()));
    fs::create_directories(project.folder);
    ZQ_BENCH_CHECK(QVInitialize());
    ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
    QVStack* stack = nullptr;
    ZQ_BENCH_CHECK(QVStackCreate(stack));
    ZQ_BENCH_CHECK(stack->SetNameCString("Bench"));
    stack->SetOwner(QVDispatcherGet());
    QVDispatcherGet()->AppendStack(stack);
    auto card = new QVCard;
    card->SetId(stack->AllocateObjectId());
    stack->AddCard(card);
    stack->SetScriptString(
        QVSTR("on openCard\n global gOpened\n put true into gOpened\nend openCard"));
    QVAutoStringRef path;
    ZQ_BENCH_CHECK(
        QVStringCreateWithCString((project.folder / "main.qv").string().c_str(), path.Out()));
    ZQ_BENCH_CHECK(QVDispatcherSaveStack(stack, path, -1) == 0);
    QVEngineClose();
    QVFinalize();
    std::ofstream(project.folder / "filler", std::ios::binary) << Filler(kProjectBytes);
    std::string command = "cd '" + project.folder.string() +
                          "' && python3 '" ZQ_SOURCE_DIR
                          "/scripts/make-project' --dat -o project.dat main=main.qv "
                          "raw=11:filler";
    if (std::system(command.c_str()) != 0) std::abort();
    project.payload = Bytes(project.folder / "project.dat");
    // The inflater's own input: each stored word exclusive-or the next, the last one dropped.
    size_t words = project.payload.size() / 4;
    project.inflatable.resize((words - 1) * 4);
    for (size_t i = 0; i + 4 < words * 4; ++i)
        project.inflatable[i] = char(project.payload[i] ^ project.payload[i + 4]);
    project.inflated = kProjectBytes + fs::file_size(project.folder / "main.qv");
    return project;
}

bool SkipSection(void*, const uint8_t*, uint32_t, uint32_t length, QVIOHandle* body) {
    return body->Seek(length, 1);
}

void PayloadReaderRate(benchmark::State& state) {
    const Project& project = MakeProject();
    ZQ_BENCH_CHECK(QVInitialize());
    for (auto _ : state) {
        QVPayloadReader* reader = nullptr;
        ZQ_BENCH_CHECK(QVPayloadReaderCreate(SkipSection, nullptr, reader));
        ZQ_BENCH_CHECK(
            reader->AddMemoryBlock(project.payload.data(), uint32_t(project.payload.size()), true));
        benchmark::DoNotOptimize(reader->ReadSections());
        QVPayloadReaderDestroy(reader);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * project.inflated));
    QVFinalize();
}
BENCHMARK(PayloadReaderRate)->Unit(benchmark::kMillisecond);

// zlib alone over the same stream: the limit the reader's rate is measured against.
void ZlibInflateRate(benchmark::State& state) {
    const Project& project = MakeProject();
    std::string out(65536, '\0');
    for (auto _ : state) {
        z_stream stream = {};
        inflateInit2(&stream, -15);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(project.inflatable.data()));
        stream.avail_in = uInt(project.inflatable.size());
        int status = Z_OK;
        while (status == Z_OK) {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            status = inflate(&stream, Z_NO_FLUSH);
        }
        inflateEnd(&stream);
        benchmark::DoNotOptimize(status);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * project.inflated));
}
BENCHMARK(ZlibInflateRate)->Unit(benchmark::kMillisecond);

// The writer over 20 MB of text-like bytes in one section: framing, deflate and chaining.
void PayloadWriterRate(benchmark::State& state) {
    static const std::string filler = Filler(kProjectBytes);
    ZQ_BENCH_CHECK(QVInitialize());
    for (auto _ : state) {
        QVPayloadWriter* writer = nullptr;
        ZQ_BENCH_CHECK(QVPayloadWriterCreate(writer));
        ZQ_BENCH_CHECK(writer->AddSection(11, filler.data(), uint32_t(filler.size())));
        benchmark::DoNotOptimize(writer->Finish());
        QVPayloadWriterDestroy(writer);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * filler.size()));
    QVFinalize();
}
BENCHMARK(PayloadWriterRate)->Unit(benchmark::kMillisecond);

// zlib's raw deflate alone at the writer's level over the same bytes.
void ZlibDeflateRate(benchmark::State& state) {
    static const std::string filler = Filler(kProjectBytes);
    std::string out(compressBound(uLong(filler.size())), '\0');
    for (auto _ : state) {
        z_stream stream = {};
        deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(filler.data()));
        stream.avail_in = uInt(filler.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        benchmark::DoNotOptimize(deflate(&stream, Z_FINISH));
        deflateEnd(&stream);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * filler.size()));
}
BENCHMARK(ZlibDeflateRate)->Unit(benchmark::kMillisecond);

// Engine open with the project as the standalone's: the sections, "startUp" and the main
// stack's open messages up to "openCard".
void StartToOpenCard(benchmark::State& state) {
    const Project& project = MakeProject();
    std::string file = (project.folder / "project.dat").string();
    ZQ_BENCH_CHECK(QVInitialize());
    gQVStandaloneProject.source = kQVStandaloneProjectInFile;
    gQVStandaloneProject.file = file.c_str();
    gQVStandaloneProject.length = project.payload.size();
    gQVEngineStartup = QVStandaloneStartup;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QVEngineOpen(0, nullptr, nullptr));
        state.PauseTiming();
        QVEngineClose();
        state.ResumeTiming();
    }
    gQVEngineStartup = nullptr;
    gQVStandaloneProject = QVStandaloneProject();
    QVFinalize();
}
BENCHMARK(StartToOpenCard)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
