// Headless Chromium through the browser library: a start of the engine (the "chromium"
// factory) up to its first page loaded from a loopback server, and one further page load in a
// running browser, each timed until the host's thread has the navigation's end. Skipped (an
// error in the report) when Chromium is not installed. Then a script's round trip through a
// page (EvaluateJavaScript), and a page's call of a host handler up to the host's thread.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "browser/browser.h"
#include "browser/cef/chromium/chromium_engine.h"
#include "foundation/foundation.h"
#include "foundation/system/child_process.h"
#include "foundation/system/system.h"

namespace {

constexpr const char* kServer = R"PY(
import http.server, os, sys
os.chdir(sys.argv[1])
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
os.write(4, b"%d\n" % server.server_address[1])
server.serve_forever()
)PY";

// The host: waits the library can break, each followed by its run-loop function.
std::mutex gWaitLock;
std::condition_variable gWoken;
bool gBroken = false;

bool HostWait() {
    {
        std::unique_lock<std::mutex> hold(gWaitLock);
        gWoken.wait_for(hold, std::chrono::milliseconds(20), [] { return gBroken; });
        gBroken = false;
    }
    QVBrowserRunloopCallback run = nullptr;
    void* context = nullptr;
    if (QVBrowserLibraryGetRunloopCallback(run, context) && run != nullptr) run(context);
    return true;
}

void HostBreakWait() {
    std::lock_guard<std::mutex> hold(gWaitLock);
    gBroken = true;
    gWoken.notify_all();
}

void CountCompletions(void* context, QVBrowserRef, QVBrowserNavigationEventType type,
                      QVBrowserNavigationState state, bool in_frame, const char*, const char*) {
    if (QVBrowserNavigationEnded(type, state, in_frame) &&
        state == kQVBrowserNavigationStateComplete)
        ++*static_cast<int*>(context);
}

void CountCalls(void* context, QVBrowserRef, const char*, QVBrowserListRef) {
    ++*static_cast<int*>(context);
}

// The loopback server over a folder with one page, for the whole run.
struct Site {
    std::filesystem::path folder;
    QVSPipedChild server;
    std::string page;

    Site() {
        folder =
            std::filesystem::temp_directory_path() / ("chromium_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "page.html")
            << "<html><body><h1>Bench</h1><p>" << std::string(4000, 'x') << "</p></body></html>";
        uint32_t error = 0;
        if (!QVSPipedChildStart("/usr/bin/python3", {"-c", kServer, folder.string()}, server,
                                error))
            return;
        char digits[16] = {};
        if (QVSPipeWaitReadable(server.from_child, 5000) == 1 &&
            QVSPipeRead(server.from_child, digits, sizeof digits - 1) > 0)
            page = "http://127.0.0.1:" + std::to_string(atoi(digits)) + "/page.html";
    }
    ~Site() {
        QVSPipedChildKill(server);
        QVSPipedChildClosePipes(server);
        std::filesystem::remove_all(folder);
    }
};

Site& TheSite() {
    static Site site;
    return site;
}

// One period of the library's use: started, and finished at the end.
class Library {
public:
    Library() {
        started_ = QVInitialize() && QVSInitialize() && QVBrowserLibraryInitialize();
        QVBrowserLibrarySetWaitFunction(HostWait);
        QVBrowserLibrarySetBreakWaitFunction(HostBreakWait);
    }
    ~Library() {
        if (browser_ != nullptr) QVBrowserRelease(browser_);
        QVBrowserLibraryFinalize();
        QVErrorReset();
        QVSFinalize();
        QVFinalize();
    }
    // The factory's engine started and a browser made in it.
    bool Open() {
        QVBrowserFactory* factory = nullptr;
        return started_ && QVBrowserFactoryGet("chromium", factory) &&
               QVBrowserFactoryCreateBrowser(factory, nullptr, &view_, browser_) &&
               QVBrowserSetNavigationHandler(browser_, CountCompletions, &completions_);
    }
    // The page loaded, as the host's thread learns it.
    bool Load(const std::string& url) {
        int before = completions_;
        if (!QVBrowserGoToURL(browser_, url.c_str())) return false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (completions_ == before && std::chrono::steady_clock::now() < deadline)
            (void)HostWait();
        return completions_ > before;
    }

    QVBrowserRef browser() const { return browser_; }
    // The handler's calls that reached the host's thread.
    int calls = 0;

private:
    bool started_ = false;
    int view_ = 0;
    QVBrowserRef browser_ = nullptr;
    int completions_ = 0;
};

bool Ready(benchmark::State& state) {
    std::string executable;
    if (!QVChromiumEngine::FindExecutable(executable)) {
        state.SkipWithError("Chromium is not installed");
        return false;
    }
    if (TheSite().page.empty()) {
        state.SkipWithError("no loopback server");
        return false;
    }
    return true;
}

void BM_ChromiumStartToFirstPage(benchmark::State& state) {
    if (!Ready(state)) return;
    for (auto _ : state) {
        // The library's end, which ends Chromium, belongs to the period of use too.
        Library library;
        if (!library.Open() || !library.Load(TheSite().page)) {
            state.SkipWithError("the first page did not load");
            break;
        }
    }
}
BENCHMARK(BM_ChromiumStartToFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ChromiumPageLoad(benchmark::State& state) {
    if (!Ready(state)) return;
    Library library;
    if (!library.Open()) {
        state.SkipWithError("Chromium did not start");
        return;
    }
    for (auto _ : state) {
        if (!library.Load(TheSite().page)) {
            state.SkipWithError("the page did not load");
            break;
        }
    }
}
BENCHMARK(BM_ChromiumPageLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChromiumEvaluate(benchmark::State& state) {
    if (!Ready(state)) return;
    Library library;
    if (!library.Open() || !library.Load(TheSite().page)) {
        state.SkipWithError("the page did not load");
        return;
    }
    for (auto _ : state) {
        char* result = nullptr;
        if (!QVBrowserEvaluateJavaScript(library.browser(), "2+3", result)) {
            state.SkipWithError("the script gave no answer");
            break;
        }
        QVMemoryDeallocate(result);
    }
}
BENCHMARK(BM_ChromiumEvaluate)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the script that makes the page call until the host's handler has run.
void BM_ChromiumHandlerCall(benchmark::State& state) {
    if (!Ready(state)) return;
    Library library;
    if (!library.Open() ||
        !QVBrowserSetStringProperty(library.browser(), kQVBrowserPropertyJavaScriptHandlers,
                                    "ping") ||
        !QVBrowserSetJavaScriptHandler(library.browser(), CountCalls, &library.calls) ||
        !library.Load(TheSite().page)) {
        state.SkipWithError("the page did not load");
        return;
    }
    for (auto _ : state) {
        int before = library.calls;
        char* result = nullptr;
        if (!QVBrowserEvaluateJavaScript(library.browser(), "ping(1, 'two', [3]); 1", result)) {
            state.SkipWithError("the script gave no answer");
            break;
        }
        QVMemoryDeallocate(result);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (library.calls == before && std::chrono::steady_clock::now() < deadline)
            (void)HostWait();
        if (library.calls == before) {
            state.SkipWithError("the call did not arrive");
            break;
        }
    }
}
BENCHMARK(BM_ChromiumHandlerCall)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
