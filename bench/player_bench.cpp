// The Linux platform player: opening a movie to its first frame (the goal is under 0.5 s) and
// frames copied out through the lock-bitmap operation, over a Theora movie that gst-launch-1.0
// makes once beside the benchmark.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_check.h"
#include "engine/platform/posix/linux_player.h"
#include "foundation/foundation.h"
#include "foundation/string.h"

namespace {

// 320 by 240 at 25 frames a second, four seconds.
const std::string& MoviePath() {
    // A function-local static, so the movie is made on the first call and later calls return the
    // same path. The process id in the name keeps two runs at once from writing the same file.
    static const std::string path = [] {
        std::string made = (std::filesystem::temp_directory_path() /
                            ("zq-player-bench-" + std::to_string(getpid()) + ".ogv"))
                               .string();
        std::string command =
            "gst-launch-1.0 -q videotestsrc num-buffers=100 ! "
            "video/x-raw,width=320,height=240,framerate=25/1 ! theoraenc ! oggmux ! filesink "
            "location='" +
            made + "' >/dev/null 2>&1";
        // A missing tool or plugin makes the command's status nonzero and stops the benchmark
        // here, rather than at a player that can't open its file.
        ZQ_BENCH_CHECK(std::system(command.c_str()) == 0);
        return made;
    }();
    return path;
}

struct Foundation {
    Foundation() { ZQ_BENCH_CHECK(QVInitialize()); }
    ~Foundation() {
        std::error_code ignored;
        std::filesystem::remove(MoviePath(), ignored);
        QVFinalize();
    }
};

void EnsureFoundation() {
    // Both benchmarks call this first; the static makes the foundation start once and stay up
    // between them.
    static Foundation foundation;
}

bool Open(QVLinuxPlayer& player, QVStringRef path) {
    player.SetProperty(kQVPlatformPlayerPropertyFilename, kQVPlatformPropertyTypeStringIn, &path);
    // Starts as true, so a property call that leaves the value untouched counts as a failed load.
    bool failed = true;
    player.GetProperty(kQVPlatformPlayerPropertyLoadError, kQVPlatformPropertyTypeBool, &failed);
    return !failed;
}

void BM_OpenToFirstFrame(benchmark::State& state) {
    EnsureFoundation();
    QVStringRef path = nullptr;
    ZQ_BENCH_CHECK(QVStringCreateWithCString(MoviePath().c_str(), path));
    for (auto _ : state) {
        // The player is created and released inside the timed loop, so each iteration pays for
        // creation, load, first frame and teardown.
        QVLinuxPlayer* player = QVLinuxPlayer::Create();
        ZQ_BENCH_CHECK(player != nullptr);
        ZQ_BENCH_CHECK(Open(*player, path));
        QVImageBitmap* frame = nullptr;
        ZQ_BENCH_CHECK(player->LockBitmap(QVPlatformPlayerSize{320, 240}, frame));
        player->UnlockBitmap(frame);
        player->Release();
    }
    QVValueRelease(path);
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond);

// Frames at the movie's size and at twice it, as a hi-dpi window asks.
void BM_LockBitmap(benchmark::State& state) {
    EnsureFoundation();
    QVStringRef path = nullptr;
    ZQ_BENCH_CHECK(QVStringCreateWithCString(MoviePath().c_str(), path));
    // One player serves every iteration, which keeps the opening out of the time measured.
    QVLinuxPlayer* player = QVLinuxPlayer::Create();
    ZQ_BENCH_CHECK(player != nullptr && Open(*player, path));
    // The argument is 1 or 2: 2 asks for 640 by 480 from the 320 by 240 movie.
    int32_t scale = int32_t(state.range(0));
    for (auto _ : state) {
        QVImageBitmap* frame = nullptr;
        ZQ_BENCH_CHECK(player->LockBitmap(QVPlatformPlayerSize{320 * scale, 240 * scale}, frame));
        benchmark::DoNotOptimize(frame->data[0]);
        player->UnlockBitmap(frame);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    player->Release();
    QVValueRelease(path);
}
BENCHMARK(BM_LockBitmap)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
