// The browser library's "chromium" factory end to end: a browser made by the library loads
// pages from a loopback server in the real Chromium (skipped when it is not installed), and its
// navigation events reach this thread through the library's run-loop function, in order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "browser/cef/chromium/chromium_engine.h"
#include "foundation/foundation.h"
#include "foundation/system/child_process.h"
#include "foundation/system/system.h"

namespace {

// Binding port 0 lets the system pick a free port, and the constructor already listens before the
// number goes out on descriptor 4. Whoever has read the number from the child's pipe can therefore
// connect at once.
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

// The host's side: waits that end early when the library breaks them, each followed by the
// library's run-loop function, as the engine's event loop runs it.
std::mutex gWaitLock;
std::condition_variable gWoken;
// Guarded by gWaitLock. It remembers a break that comes while nobody is waiting, so the next wait
// ends at once instead of losing it.
bool gBroken = false;

void RunLoopTurn() {
    QVBrowserRunloopCallback run = nullptr;
    void* context = nullptr;
    if (QVBrowserLibraryGetRunloopCallback(run, context) && run != nullptr) run(context);
}

// One turn of the host's loop. It is both the wait function given to the library and the step the
// tests call themselves to make progress.
bool HostWait() {
    {
        // The inner scope drops the lock before the run-loop turn. A callback that broke the wait
        // would otherwise lock the same non-recursive mutex twice on this thread.
        std::unique_lock<std::mutex> hold(gWaitLock);
        // Without a break the wait still ends after 20 ms, so the run-loop function keeps being
        // called.
        gWoken.wait_for(hold, std::chrono::milliseconds(20), [] { return gBroken; });
        gBroken = false;
    }
    RunLoopTurn();
    return true;
}

void HostBreakWait() {
    std::lock_guard<std::mutex> hold(gWaitLock);
    gBroken = true;
    gWoken.notify_all();
}

// The context is the fixture's events_. The push takes no lock, so it relies on events arriving on
// the thread that runs the loop.
void RecordEvent(void* context, QVBrowserRef, QVBrowserNavigationEventType type,
                 QVBrowserNavigationState state, bool in_frame, const char* url,
                 const char* error) {
    static_cast<std::vector<std::string>*>(context)->push_back(
        QVBrowserNavigationEventLine(type, state, in_frame, url, error));
}

// A loopback port nothing listens on: one the system just gave and took back.
int FreePort() {
    // The child closes its socket before it exits, and the wait for that exit comes before the
    // return, so the port is no longer held by the probe. If the child cannot start or writes
    // nothing, the result is 0.
    QVSPipedChild probe;
    uint32_t error = 0;
    if (!QVSPipedChildStart("/usr/bin/python3",
                            {"-c",
                             "import os,socket;s=socket.socket();s.bind(('127.0.0.1',0));"
                             "os.write(4,str(s.getsockname()[1]).encode());s.close()"},
                            probe, error))
        return 0;
    // Zeroed and read to one byte less than its size, so the text is terminated for atoi.
    char digits[16] = {};
    if (QVSPipeWaitReadable(probe.from_child, 5000) == 1)
        (void)QVSPipeRead(probe.from_child, digits, sizeof digits - 1);
    (void)QVSPipedChildWait(probe, 5000);
    QVSPipedChildClosePipes(probe);
    return atoi(digits);
}

class ChromiumLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string executable;
        // A skip leaves SetUp here, but TearDown still runs. That is why the cleanup checks
        // initialised_ and site_.
        if (!QVChromiumEngine::FindExecutable(executable))
            GTEST_SKIP() << "Chromium is not installed (no chromium on the PATH)";
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVSInitialize());
        initialised_ = true;
        // The process id keeps the directories of test runs going on at the same time apart.
        site_ = std::filesystem::temp_directory_path() /
                ("chromium_library_" + std::to_string(getpid()));
        std::filesystem::create_directories(site_);
        std::ofstream(site_ / "page.html")
            << "<html><body>main<iframe src=\"sub.html\"></iframe></body></html>";
        std::ofstream(site_ / "sub.html") << "<html><body>sub</body></html>";
        uint32_t error = 0;
        ASSERT_TRUE(QVSPipedChildStart("/usr/bin/python3", {"-c", kServer, site_.string()}, server_,
                                       error));
        char digits[16] = {};
        ASSERT_EQ(QVSPipeWaitReadable(server_.from_child, 5000), 1);
        ASSERT_GT(QVSPipeRead(server_.from_child, digits, sizeof digits - 1), 0);
        base_ = "http://127.0.0.1:" + std::to_string(atoi(digits));

        ASSERT_TRUE(QVBrowserLibraryInitialize());
        QVBrowserLibrarySetWaitFunction(HostWait);
        QVBrowserLibrarySetBreakWaitFunction(HostBreakWait);
        QVBrowserFactory* factory = nullptr;
        ASSERT_TRUE(QVBrowserFactoryGet("Chromium", factory));
        ASSERT_TRUE(QVBrowserFactoryCreateBrowser(factory, nullptr, &view_, browser_));
        ASSERT_TRUE(QVBrowserSetNavigationHandler(browser_, RecordEvent, &events_));
    }
    void TearDown() override {
        // The browser goes before the library that made it, and the library before the foundation
        // layers, the reverse of SetUp.
        if (browser_ != nullptr) QVBrowserRelease(browser_);
        if (initialised_) {
            // The wait hooks are removed only afterwards, so any wait made while finalising still
            // finds them.
            QVBrowserLibraryFinalize();
            QVBrowserLibrarySetWaitFunction(nullptr);
            QVBrowserLibrarySetBreakWaitFunction(nullptr);
            QVErrorReset();
            QVSFinalize();
            QVFinalize();
        }
        QVSPipedChildKill(server_);
        QVSPipedChildClosePipes(server_);
        if (!site_.empty()) std::filesystem::remove_all(site_);
    }
    // Runs the host's loop until a main-frame navigation ends (complete, failed or unhandled).
    bool RunUntilNavigationEnds() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            (void)HostWait();
            // The whole list is scanned on each turn, so the caller must clear events_ first or an
            // earlier navigation's end would count. Only prefixes are compared, and lines for
            // subframes start with "frame ", so they cannot end the loop.
            for (const std::string& event : events_)
                if (event.rfind("navigate complete", 0) == 0 ||
                    event.rfind("navigate failed", 0) == 0 ||
                    event.rfind("navigate unhandled", 0) == 0)
                    return true;
        }
        return false;
    }
    std::string StringProperty(QVBrowserProperty property) {
        // The caller owns the returned text and frees it after copying. A null shows up as
        // "(null)", which keeps it distinct from an empty string.
        char* text = nullptr;
        EXPECT_TRUE(QVBrowserGetStringProperty(browser_, property, text));
        std::string copy = text != nullptr ? text : "(null)";
        QVMemoryDeallocate(text);
        return copy;
    }

    bool initialised_ = false;
    std::filesystem::path site_;
    QVSPipedChild server_;
    std::string base_;
    int view_ = 0;
    QVBrowserRef browser_ = nullptr;
    std::vector<std::string> events_;
};

TEST_F(ChromiumLibraryTest, NavigationEventsReachTheHostInOrder) {
    std::string page = base_ + "/page.html", sub = base_ + "/sub.html";
    std::string refused = "http://127.0.0.1:" + std::to_string(FreePort()) + "/x.html";
    struct Case {
        std::string url;
        // The complete list in order. The refused load has no begin lines because it fails before
        // any document is committed.
        std::vector<std::string> events;
    } cases[] = {
        {page,
         {"navigate begin " + page, "documentLoad begin " + page, "frame documentLoad begin " + sub,
          "frame documentLoad complete " + sub, "documentLoad complete " + page,
          "navigate complete " + page}},
        {refused,
         {"documentLoad failed " + refused + " (net::ERR_CONNECTION_REFUSED)",
          "navigate failed " + refused + " (net::ERR_CONNECTION_REFUSED)"}},
        {"foo://bar/x", {"navigate unhandled foo://bar/x"}},
    };
    for (const Case& c : cases) {
        // Leftover lines would satisfy RunUntilNavigationEnds at once and spoil the comparison
        // below.
        events_.clear();
        ASSERT_TRUE(QVBrowserGoToURL(browser_, c.url.c_str()));
        ASSERT_TRUE(RunUntilNavigationEnds()) << c.url;
        EXPECT_EQ(events_, c.events) << c.url;
    }
    // The page shown is still the refused one's error page: the unhandled link changed nothing.
    EXPECT_EQ(StringProperty(kQVBrowserPropertyUrl), "chrome-error://chromewebdata/");
}

TEST_F(ChromiumLibraryTest, HtmlTextLoadsSilentlyAndScriptsAnswer) {
    ASSERT_TRUE(
        QVBrowserSetStringProperty(browser_, kQVBrowserPropertyHtmlText, "<p id=x>hello</p>"));
    char* result = nullptr;
    // The text's load raises nothing; the script waits for its answer through the host's wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string text;
    // The script may still run in the previous document, where the element is missing and the
    // answer is "not yet". It is asked again until the text's own document answers or ten seconds
    // pass.
    while (std::chrono::steady_clock::now() < deadline) {
        (void)HostWait();
        ASSERT_TRUE(QVBrowserEvaluateJavaScript(
            browser_, "document.getElementById('x') ? 'found' : 'not yet'", result));
        text = result;
        QVMemoryDeallocate(result);
        if (text == "found") break;
    }
    EXPECT_EQ(text, "found");
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(events_.empty()) << events_.front();
    EXPECT_EQ(StringProperty(kQVBrowserPropertyUrl), "");
    // A number comes back as its text, here "42".
    ASSERT_TRUE(QVBrowserEvaluateJavaScript(browser_, "6 * 7", result));
    EXPECT_STREQ(result, "42");
    QVMemoryDeallocate(result);
}

}  // namespace
