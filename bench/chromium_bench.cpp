// Headless Chromium over its pipe: a start of the browser process up to its first page loaded
// from a loopback server, and one further page load in a running browser. Skipped (an error
// in the report) when Chromium is not installed.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "browser/cef/chromium/chromium_engine.h"
#include "foundation/system/child_process.h"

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

// Counts the main frame's load ends.
class LoadCounter : public QVWebEngineClient {
public:
    std::mutex lock;
    std::condition_variable changed;
    std::shared_ptr<QVWebEngineBrowser> browser;
    int loads = 0;

    bool WaitFor(int count) {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(10), [&] { return loads >= count; });
    }
    bool WaitForBrowser() {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(10), [&] { return browser != nullptr; });
    }
    bool OnBeforePopup(QVWebEngineBrowser&, const std::string&, QVWebEnginePopupInfo&) override {
        return false;
    }
    void OnAfterCreated(const std::shared_ptr<QVWebEngineBrowser>& made) override {
        std::lock_guard<std::mutex> hold(lock);
        browser = made;
        changed.notify_all();
    }
    void OnBeforeClose(QVWebEngineBrowser&) override {}
    bool OnBeforeBrowse(QVWebEngineBrowser&, const QVWebEngineFrame&, const std::string&, bool,
                        bool) override {
        return true;
    }
    bool OnBeforeResourceLoad(QVWebEngineBrowser&, const QVWebEngineFrame&, const std::string&,
                              QVWebEngineHeaderMap&) override {
        return true;
    }
    bool GetAuthCredentials(QVWebEngineBrowser&, bool, const std::string&, int32_t,
                            const std::string&, const std::string&,
                            const std::shared_ptr<QVWebEngineAuthCallback>&) override {
        return false;
    }
    void OnLoadStart(QVWebEngineBrowser&, const QVWebEngineFrame&) override {}
    void OnLoadEnd(QVWebEngineBrowser&, const QVWebEngineFrame& frame, int32_t) override {
        if (!frame.is_main || frame.url.rfind("http:", 0) != 0) return;
        std::lock_guard<std::mutex> hold(lock);
        ++loads;
        changed.notify_all();
    }
    void OnLoadError(QVWebEngineBrowser&, const QVWebEngineFrame&, int32_t, const std::string&,
                     const std::string&) override {}
    void OnBeforeContextMenu(QVWebEngineBrowser&, QVWebEngineMenu&) override {}
    bool OnDragEnter(QVWebEngineBrowser&) override { return true; }
    bool OnProcessMessageReceived(QVWebEngineBrowser&, const QVWebEngineProcessMessage&) override {
        return true;
    }
};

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
        QVChromiumEngine engine;
        auto client = std::make_shared<LoadCounter>();
        if (!engine.Start(QVWebEngineSettings()) ||
            !engine.CreateBrowser(client, "data:text/html;charset=utf-8,") ||
            !client->WaitForBrowser() || !client->browser->LoadURL(TheSite().page) ||
            !client->WaitFor(1)) {
            state.SkipWithError("the first page did not load");
            break;
        }
        // The shutdown belongs to the period of use too.
        engine.Shutdown();
    }
}
BENCHMARK(BM_ChromiumStartToFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ChromiumPageLoad(benchmark::State& state) {
    if (!Ready(state)) return;
    QVChromiumEngine engine;
    auto client = std::make_shared<LoadCounter>();
    if (!engine.Start(QVWebEngineSettings()) ||
        !engine.CreateBrowser(client, "data:text/html;charset=utf-8,") ||
        !client->WaitForBrowser()) {
        state.SkipWithError("Chromium did not start");
        return;
    }
    int loads = 0;
    for (auto _ : state) {
        if (!client->browser->LoadURL(TheSite().page) || !client->WaitFor(++loads)) {
            state.SkipWithError("the page did not load");
            break;
        }
    }
    engine.Shutdown();
}
BENCHMARK(BM_ChromiumPageLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
