// The engine over the real Chromium (skipped when it is not installed), loading pages from a
// small HTTP server on the loopback that the tests start and that reports each request's path
// and "User-Agent" header. One Chromium serves every test; each test opens its own browser.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "browser/cef/chromium/chromium_engine.h"
#include "foundation/system/child_process.h"

namespace {

// Serves the folder named by its argument on a free loopback port, which it writes first to
// descriptor 4, then one line per request: the path and the "User-Agent" header.
constexpr const char* kServer = R"PY(
import http.server, os, sys
os.chdir(sys.argv[1])
report = os.fdopen(4, "w", buffering=1)
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        report.write("%s %s\n" % (self.path, self.headers.get("User-Agent", "")))
        if self.path.startswith("/private"):
            # Basic authentication as anna:secret ("YW0cUPouJQAxZJB=").
            if self.headers.get("Authorization") != "Basic YW0cUPouJQAxZJB=":
                self.send_response(401)
                self.send_header("WWW-Authenticate", 'Basic realm="Attic"')
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.path = "/sub.html"
        super().do_GET()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
report.write("%d\n" % server.server_address[1])
server.serve_forever()
)PY";

// Each callback turns into one line of text in events, and the test thread waits on that log. The
// engine may call back while a test is waiting, so the records are kept under one lock.
class TestClient : public QVWebEngineClient {
public:
    // Not recursive: a callback must let go of it before calling Add, and a test body must not
    // call WaitFor, Events or Clear while it holds it.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> events;
    // The first browser created for this client. The shared pointer keeps the object usable until
    // TearDown drops it.
    std::shared_ptr<QVWebEngineBrowser> browser;
    // Empty leaves the request headers as Chromium made them; otherwise OnBeforeResourceLoad puts
    // this in their place.
    std::string user_agent;
    std::vector<QVWebEngineProcessMessage> messages;
    bool closed = false;

    // Takes the lock itself and wakes every waiter, so callers store whatever belongs to the event
    // first and add the event last.
    void Add(std::string event) {
        std::lock_guard<std::mutex> hold(lock);
        events.push_back(std::move(event));
        changed.notify_all();
    }
    // Waits until an event starts with the prefix; false after the time-out.
    bool WaitFor(const std::string& prefix, int seconds = 10) {
        // The whole log is searched at each wake, so an event that came before the call counts
        // too. A test therefore calls Clear before each new step, or an old "end main" would
        // satisfy the next wait.
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(seconds), [&] {
            for (const std::string& event : events)
                if (event.rfind(prefix, 0) == 0) return true;
            return false;
        });
    }
    // Returns a copy, so a test can compare the log while later callbacks still append to it.
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> hold(lock);
        return events;
    }
    // Drops what was recorded but keeps the browsers and the settings a test made (user_agent,
    // auth_user, allow_popups). auth_asked also stays, so the test that reads it clears it by
    // hand.
    void Clear() {
        std::lock_guard<std::mutex> hold(lock);
        events.clear();
        messages.clear();
        statuses.clear();
    }
    // The word stands between spaces in the event text, which lets a test pick out the events of
    // frames by searching for " frame ".
    static std::string Where(const QVWebEngineFrame& frame) {
        return frame.is_main ? "main" : "frame";
    }

    bool allow_popups = false;
    // Any browser created after the first one. OnBeforeBrowse compares addresses with it to tell
    // the popup's navigations from the main browser's.
    std::shared_ptr<QVWebEngineBrowser> popup;

    bool OnBeforePopup(QVWebEngineBrowser&, const std::string& url,
                       QVWebEnginePopupInfo&) override {
        // Recorded before the answer is chosen, so a refused popup leaves its event as well. Add
        // must come before the lock below, which it would otherwise wait for forever.
        Add("popup " + url);
        std::lock_guard<std::mutex> hold(lock);
        return allow_popups;
    }
    void OnAfterCreated(const std::shared_ptr<QVWebEngineBrowser>& made) override {
        // Kept outside the block so that the event can be added once the lock is released.
        bool first;
        {
            std::lock_guard<std::mutex> hold(lock);
            first = browser == nullptr;
            if (first)
                browser = made;
            else
                popup = made;
        }
        // Comes after the pointer is stored: a test woken by "created" can use client->browser at
        // once.
        Add(first ? "created" : "created popup");
    }
    // The main browser and a popup leave the same "closed" event; nothing in the text tells them
    // apart.
    void OnBeforeClose(QVWebEngineBrowser&) override {
        {
            std::lock_guard<std::mutex> hold(lock);
            closed = true;
        }
        Add("closed");
    }
    // A popup's first page opens in the browser itself, and the popup closes, as the browser
    // object's client does it.
    bool OnBeforeBrowse(QVWebEngineBrowser& asking, const QVWebEngineFrame&, const std::string& url,
                        bool gesture, bool) override {
        // Both pointers are copied under the lock and used without it, since LoadURL and Close can
        // lead to further callbacks that take the lock. The copies also keep both browsers alive
        // through the calls.
        std::shared_ptr<QVWebEngineBrowser> main, opened;
        {
            std::lock_guard<std::mutex> hold(lock);
            main = browser;
            opened = popup;
        }
        // Navigations of the main browser go ahead and leave no event, as do those that come
        // before a popup is known.
        if (opened == nullptr || &asking != opened.get()) return true;
        // Added before LoadURL, so the log shows "popup browse" ahead of the "start main" that the
        // load brings about. The " gesture" ending appears only when the user caused the
        // navigation.
        Add("popup browse " + url + (gesture ? " gesture" : ""));
        EXPECT_TRUE(main->LoadURL(url));
        opened->Close(true);
        return true;
    }
    bool OnBeforeResourceLoad(QVWebEngineBrowser&, const QVWebEngineFrame&, const std::string&,
                              QVWebEngineHeaderMap& headers) override {
        std::lock_guard<std::mutex> hold(lock);
        if (user_agent.empty()) return true;
        // Every entry with exactly this name goes, then one is appended, so the request carries a
        // single "User-Agent". erase returns the entry after the removed one, so the loop steps
        // forward only when it keeps an entry.
        for (auto header = headers.begin(); header != headers.end();)
            header = header->first == "User-Agent" ? headers.erase(header) : header + 1;
        headers.emplace_back("User-Agent", user_agent);
        return true;
    }
    // Credentials to give, or none to refuse; what was asked.
    std::string auth_user;
    std::string auth_asked;
    bool GetAuthCredentials(QVWebEngineBrowser&, bool is_proxy, const std::string&,
                            const std::string& host, int32_t port, const std::string& realm,
                            const std::string& scheme,
                            const std::shared_ptr<QVWebEngineAuthCallback>& callback) override {
        std::lock_guard<std::mutex> hold(lock);
        // Written before the choice below, so a refused challenge can be checked as well as an
        // answered one.
        auth_asked = std::string(is_proxy ? "proxy " : "") + host + ":" + std::to_string(port) +
                     " " + realm + " " + scheme;
        if (auth_user.empty()) return false;
        // The password is fixed to the one the server's script accepts; with the user "anna" the
        // pair matches its expected header.
        callback->Continue(auth_user, "secret");
        return true;
    }
    void OnLoadStart(QVWebEngineBrowser&, const QVWebEngineFrame& frame) override {
        Add("start " + Where(frame) + " " + frame.url);
    }
    // One status for each finished load, in the order the frames ended: a page with one iframe
    // gives the frame's status first, then its own.
    std::vector<int32_t> statuses;
    void OnLoadEnd(QVWebEngineBrowser&, const QVWebEngineFrame& frame, int32_t status) override {
        {
            std::lock_guard<std::mutex> hold(lock);
            // Stored before the "end" event is added, so a test woken by that event finds the
            // status in place.
            statuses.push_back(status);
        }
        Add("end " + Where(frame) + " " + frame.url);
    }
    void OnLoadError(QVWebEngineBrowser&, const QVWebEngineFrame& frame, int32_t code,
                     const std::string& text, const std::string& url) override {
        Add("error " + Where(frame) + " " + std::to_string(code) + " " + text + " " + url);
    }
    void OnBeforeContextMenu(QVWebEngineBrowser&, QVWebEngineMenu&) override {}
    bool OnDragEnter(QVWebEngineBrowser&) override { return true; }
    bool OnProcessMessageReceived(QVWebEngineBrowser&,
                                  const QVWebEngineProcessMessage& message) override {
        {
            std::lock_guard<std::mutex> hold(lock);
            // As with the statuses, the message is stored before its event, so WaitFor("message
            // ...") guarantees that there is an entry to read.
            messages.push_back(message);
        }
        Add("message " + message.name);
        return true;
    }
};

// The suite's set-up cannot itself fail or skip a test here, so it returns early and leaves null
// pointers or a zero port behind. SetUp turns those into a skip or a failed assertion for each
// test.
class ChromiumEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string executable;
        // Leaves everything null; SetUp makes the same check and skips, and the suite's tear-down
        // passes over null pointers.
        if (!QVChromiumEngine::FindExecutable(executable)) return;
        // The process number in the name keeps two runs at the same time out of each other's
        // folder.
        site_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                          ("chromium_site_" + std::to_string(getpid())));
        std::filesystem::create_directories(*site_);
        // Each temporary stream closes at the end of its statement, so the file is complete before
        // the server can be asked for it.
        std::ofstream(*site_ / "page.html")
            << "<html><body>main<iframe src=\"sub.html\"></iframe></body></html>";
        std::ofstream(*site_ / "sub.html") << "<html><body>sub</body></html>";
        // The script opens the window while the page loads, with no click, so the popup's
        // navigation is reported without a gesture.
        std::ofstream(*site_ / "open.html")
            << "<html><body><script>window.open('/sub.html')</script></body></html>";
        // Makes two calls: the first mixes a whole number, a text and a list holding a flag, a
        // fraction and an object; the second passes null alone.
        std::ofstream(*site_ / "call.html")
            << "<html><body><script>hello(1, 'two', [true, 2.5, {\"k\": 'v'}]); "
               "hello(null);</script></body></html>";
        uint32_t error = 0;
        server_ = new QVSPipedChild;
        // With "-c" the folder becomes sys.argv[1] in the script. If the start fails, engine_
        // stays null and each test stops at SetUp's assertion.
        if (!QVSPipedChildStart("/usr/bin/python3", {"-c", kServer, site_->string()}, *server_,
                                error))
            return;
        // The port is the first line the server writes. After a time-out the line is empty, atoi
        // gives 0, and SetUp refuses to run with that port. The pages written below need the
        // number, so they cannot move above this.
        std::string line = ReadServerLine(5000);
        port_ = atoi(line.c_str());
        // A frame of another site: localhost is not 127.0.0.1.
        std::ofstream(*site_ / "cross.html")
            << "<html><body>main<iframe src=\"http://localhost:" << port_
            << "/sub.html\"></iframe></body></html>";
        // The main page calls once its frame, which tries to call first, has loaded.
        const char* main_call = "onload=\"setTimeout(function(){hello('main')},200)\"";
        // The frame's script calls while it loads; the main page calls 200 milliseconds after the
        // frame's load event. A call that slipped through from the frame would thus arrive first.
        std::ofstream(*site_ / "crosscall.html")
            << "<html><body><iframe src=\"http://localhost:" << port_ << "/call.html\" "
            << main_call << "></iframe></body></html>";
        // The same page with the frame on the main page's own host, so that being of the same site
        // is shown to make no difference.
        std::ofstream(*site_ / "samecall.html")
            << "<html><body><iframe src=\"call.html\" " << main_call << "></iframe></body></html>";
        engine_ = new QVChromiumEngine;
        QVWebEngineSettings settings;
        settings.switches = {"enable-media-stream"};
        if (!engine_->Start(settings)) {
            // The reason is copied before the engine that holds it is deleted; SetUp prints it
            // when it finds engine_ null.
            start_failure_ = engine_->failure();
            delete engine_;
            engine_ = nullptr;
        }
    }
    // Chromium goes first, then the server it loads from, then the folder the server works in.
    // Deleting a null engine does nothing, so a skipped suite can run through here too.
    static void TearDownTestSuite() {
        delete engine_;
        engine_ = nullptr;
        if (server_ != nullptr) {
            // The script serves forever and does not end by itself, so it has to be killed before
            // its pipes are closed.
            QVSPipedChildKill(*server_);
            QVSPipedChildClosePipes(*server_);
            delete server_;
            server_ = nullptr;
        }
        if (site_ != nullptr) {
            std::filesystem::remove_all(*site_);
            delete site_;
            site_ = nullptr;
        }
    }
    // One line the server reported, or "" after the time-out.
    static std::string ReadServerLine(uint32_t timeout_ms) {
        // Holds what was read past the returned line, because one read can bring several lines or
        // part of one. From "/a X\n/b" the call returns "/a X" and keeps "/b" for the next. Being
        // static, it carries over from test to test until SetUp empties it.
        static std::string pending;
        for (;;) {
            size_t end = pending.find('\n');
            if (end != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                return line;
            }
            // The time-out holds for each wait, not for the whole line, so a line that arrives in
            // pieces can take longer. A time-out, a failed wait and a closed pipe all give the
            // same empty text.
            if (QVSPipeWaitReadable(server_->from_child, timeout_ms) != 1) return std::string();
            char buffer[1024];
            int64_t count = QVSPipeRead(server_->from_child, buffer, sizeof buffer);
            if (count <= 0) return std::string();
            pending.append(buffer, size_t(count));
        }
    }
    void SetUp() override {
        std::string executable;
        if (!QVChromiumEngine::FindExecutable(executable))
            GTEST_SKIP() << "Chromium is not installed (no chromium on the PATH)";
        // The engine was found but did not start, or the server did not: this is a failure and not
        // a skip.
        ASSERT_NE(engine_, nullptr) << start_failure_;
        ASSERT_GT(port_, 0);
        client_ = std::make_shared<TestClient>();
        ASSERT_TRUE(engine_->CreateBrowser(client_, "data:text/html;charset=utf-8,"));
        // Until this event the client has no browser, and the tests use client_->browser without
        // checking it.
        ASSERT_TRUE(client_->WaitFor("created"));
        // The first page's replayed end, then quiet.
        client_->WaitFor("end main data:", 2);
        // Tests compare the log exactly or look at its first entry, so the events of the starting
        // page must be gone.
        client_->Clear();
        // A zero time-out takes only what is already there. This discards requests reported during
        // earlier tests, which could otherwise be read as this test's own.
        while (!ReadServerLine(0).empty()) {
        }
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after SetUp skipped or failed, when there may be no client
        // or no browser yet.
        if (client_ == nullptr || client_->browser == nullptr) return;
        client_->browser->Close(true);
        EXPECT_TRUE(client_->WaitFor("closed", 5));
        client_->browser.reset();
    }
    // The path must begin with "/". The numeric address matters: the tests use "localhost" with
    // the same port as a different site.
    std::string Url(const char* path) { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // The suite owns these raw pointers: made in SetUpTestSuite, freed in TearDownTestSuite, and
    // null when the set-up did not get that far.
    static std::filesystem::path* site_;
    static QVSPipedChild* server_;
    // Zero until the server has reported its port.
    static int port_;
    static QVChromiumEngine* engine_;
    static std::string start_failure_;
    std::shared_ptr<TestClient> client_;
};

std::filesystem::path* ChromiumEngineTest::site_ = nullptr;
QVSPipedChild* ChromiumEngineTest::server_ = nullptr;
int ChromiumEngineTest::port_ = 0;
QVChromiumEngine* ChromiumEngineTest::engine_ = nullptr;
std::string ChromiumEngineTest::start_failure_;

TEST_F(ChromiumEngineTest, APageWithAnIframeLoadsInOrder) {
    std::string page = Url("/page.html"), sub = Url("/sub.html");
    ASSERT_TRUE(client_->browser->LoadURL(page));
    ASSERT_TRUE(client_->WaitFor("end main"));
    // The whole log is compared, so an extra or repeated event fails as well. The frame's start
    // and end must both fall inside the main page's.
    EXPECT_EQ(client_->Events(),
              (std::vector<std::string>{"start main " + page, "start frame " + sub,
                                        "end frame " + sub, "end main " + page}));
    EXPECT_EQ(client_->browser->GetMainFrameURL(), page);
    {
        std::lock_guard<std::mutex> hold(client_->lock);
        // One for the frame and one for the page.
        EXPECT_EQ(client_->statuses, (std::vector<int32_t>{200, 200}));
    }
    // A page the server does not have still loads (its error page), with its status.
    client_->Clear();
    ASSERT_TRUE(client_->browser->LoadURL(Url("/missing.html")));
    ASSERT_TRUE(client_->WaitFor("end main"));
    std::lock_guard<std::mutex> hold(client_->lock);
    EXPECT_EQ(client_->statuses, (std::vector<int32_t>{404}));
    EXPECT_FALSE(client_->browser->IsSecure());
}

TEST_F(ChromiumEngineTest, AFrameOfAnotherSiteLoadsAsAFrame) {
    // localhost and 127.0.0.1 are different sites: the frame runs in a process of its own.
    std::string page = Url("/cross.html");
    std::string sub = "http://localhost:" + std::to_string(port_) + "/sub.html";
    ASSERT_TRUE(client_->browser->LoadURL(page));
    ASSERT_TRUE(client_->WaitFor("end main"));
    // Waited for separately, because the order of the two ends is not part of this test. Only the
    // frame's own two events and the main page's start coming first are checked.
    ASSERT_TRUE(client_->WaitFor("end frame", 5));
    std::vector<std::string> seen = client_->Events();
    std::vector<std::string> frames;
    for (const std::string& event : seen)
        if (event.find(" frame ") != std::string::npos) frames.push_back(event);
    EXPECT_EQ(frames, (std::vector<std::string>{"start frame " + sub, "end frame " + sub}));
    EXPECT_EQ(seen.front(), "start main " + page);
}

TEST_F(ChromiumEngineTest, OnlyTheMainFrameCallsTheHandlers) {
    // The names form a list that is itself the message's first argument. It is sent once, before
    // any page, and must hold for both pages of the loop.
    QVWebEngineProcessMessage list{"cebrowser_request_set_js_handler_list",
                                   {QVWebEngineValue::List({QVWebEngineValue::String("hello")})}};
    ASSERT_TRUE(client_->browser->SendProcessMessage(list));
    // A frame of another site, and one of the same site: neither reaches the host.
    for (const char* page : {"/crosscall.html", "/samecall.html"}) {
        client_->Clear();
        ASSERT_TRUE(client_->browser->LoadURL(Url(page)));
        ASSERT_TRUE(client_->WaitFor("end main")) << page;
        // The main page calls only after a delay, so the end of the load is not enough to wait
        // for.
        ASSERT_TRUE(client_->WaitFor("message cefbrowser_js_handler")) << page;
        std::lock_guard<std::mutex> hold(client_->lock);
        ASSERT_FALSE(client_->messages.empty()) << page;
        // Argument 0 is the handler's name and argument 1 the list of what the page passed. The
        // frame's first call passes three values and the main page's one, so a size of 1 and the
        // text "main" show that the frame's earlier call was not delivered.
        const QVWebEngineValue& arguments = client_->messages[0].arguments.at(1);
        ASSERT_EQ(arguments.list.size(), 1u) << page;
        EXPECT_EQ(arguments.list[0].string_value, "main") << page;
    }
}

TEST_F(ChromiumEngineTest, FailuresComeBeforeTheErrorPageAndAbortsAlone) {
    // A port nothing listens on: one the system just gave and took back.
    QVSPipedChild probe;
    uint32_t error = 0;
    // The child binds port 0, which makes the system choose a free one, writes the number to
    // descriptor 4 and closes the socket without ever listening.
    ASSERT_TRUE(QVSPipedChildStart("/usr/bin/python3",
                                   {"-c",
                                    "import os,socket;s=socket.socket();s.bind(('127.0.0.1',0));"
                                    "os.write(4,str(s.getsockname()[1]).encode());s.close()"},
                                   probe, error));
    // All zeros, and the read below leaves the last byte alone, so the digits always end in a zero
    // byte.
    char digits[16] = {};
    ASSERT_EQ(QVSPipeWaitReadable(probe.from_child, 5000), 1);
    ASSERT_GT(QVSPipeRead(probe.from_child, digits, sizeof digits - 1), 0);
    // Once the child has ended, its socket is gone and the port refuses connections.
    ASSERT_TRUE(QVSPipedChildWait(probe, 5000));
    QVSPipedChildClosePipes(probe);
    std::string refused = "http://127.0.0.1:" + std::string(digits) + "/x.html";

    // awaited is the last event the case needs. A refused connection goes on to show an error
    // page, so its end is awaited; the unknown scheme is aborted and brings nothing after the
    // error.
    struct Case {
        std::string url;
        std::string awaited;
        std::vector<std::string> expected;
    } cases[] = {
        {refused,
         "end main",
         {"error main -102 net::ERR_CONNECTION_REFUSED " + refused,
          "start main chrome-error://chromewebdata/", "end main chrome-error://chromewebdata/"}},
        {"foo://bar/x", "error", {"error main -302 net::ERR_ABORTED foo://bar/x"}},
    };
    for (const Case& c : cases) {
        client_->Clear();
        ASSERT_TRUE(client_->browser->LoadURL(c.url));
        ASSERT_TRUE(client_->WaitFor(c.awaited)) << c.url;
        std::vector<std::string> seen = client_->Events();
        // The error page retries on its own later; only what came first counts.
        if (seen.size() > c.expected.size()) seen.resize(c.expected.size());
        EXPECT_EQ(seen, c.expected) << c.url;
    }
}

TEST_F(ChromiumEngineTest, TextIsServedForItsBaseURLAndScriptsAnswer) {
    // Names under ".invalid" are reserved never to resolve, so a load with status 200 can only
    // come from the given text. The two escaped bytes are one accented letter in UTF-8, to show
    // that the text keeps its encoding both ways.
    ASSERT_TRUE(client_->browser->LoadString("<html><body><p>hi \xc3\xa9</p></body></html>",
                                             "http://qv-html.invalid/"));
    ASSERT_TRUE(client_->WaitFor("end main"));
    EXPECT_EQ(client_->Events(), (std::vector<std::string>{"start main http://qv-html.invalid/",
                                                           "end main http://qv-html.invalid/"}));
    {
        std::lock_guard<std::mutex> hold(client_->lock);
        EXPECT_EQ(client_->statuses, (std::vector<int32_t>{200}));
    }
    // Whole numbers that fit in 32 bits come back as kInt, and other successful values as their
    // text. So 2 ** 31, which is 2147483648 and one above the largest, is text, while -(2 ** 31)
    // still fits. A thrown error, undefined and an object that cannot become text count as
    // failures with an empty text.
    struct Case {
        const char* script;
        bool success;
        QVWebEngineValue::Type type;
        const char* text;
        // Compared in every case, so it is 0 wherever the answer is not a kInt, just as text is
        // empty wherever it is one.
        int32_t number;
    } cases[] = {
        {"document.body.innerText", true, QVWebEngineValue::Type::kString, "hi \xc3\xa9", 0},
        {"2 + 3", true, QVWebEngineValue::Type::kInt, "", 5},
        {"1 / 4", true, QVWebEngineValue::Type::kString, "0.25", 0},
        {"throw new Error('no')", false, QVWebEngineValue::Type::kString, "", 0},
        {"undefined", false, QVWebEngineValue::Type::kString, "", 0},
        {"'abc'", true, QVWebEngineValue::Type::kString, "abc", 0},
        {"[1, 'a']", true, QVWebEngineValue::Type::kString, "1,a", 0},
        {"({})", true, QVWebEngineValue::Type::kString, "[object Object]", 0},
        {"({toString() { return 'own'; }})", true, QVWebEngineValue::Type::kString, "own", 0},
        {"Object.create(null)", false, QVWebEngineValue::Type::kString, "", 0},
        {"null", true, QVWebEngineValue::Type::kString, "null", 0},
        {"true", true, QVWebEngineValue::Type::kString, "true", 0},
        {"-0", true, QVWebEngineValue::Type::kInt, "", 0},
        {"0/0", true, QVWebEngineValue::Type::kString, "NaN", 0},
        {"2 ** 31", true, QVWebEngineValue::Type::kString, "2147483648", 0},
        {"-(2 ** 31)", true, QVWebEngineValue::Type::kInt, "", INT32_MIN},
        {"12n", true, QVWebEngineValue::Type::kString, "12", 0},
        {"Symbol('s')", true, QVWebEngineValue::Type::kString, "Symbol(s)", 0},
    };
    for (const Case& c : cases) {
        client_->Clear();
        // The request's identifier comes back after the two values.
        QVWebEngineProcessMessage run{
            "cefbrowser_request_execute_script",
            {QVWebEngineValue::String(c.script), QVWebEngineValue::Int(77)}};
        ASSERT_TRUE(client_->browser->SendProcessMessage(run));
        ASSERT_TRUE(client_->WaitFor("message cefbrowser_result")) << c.script;
        // Held to the end of the turn, because result refers into the client's message list.
        std::lock_guard<std::mutex> hold(client_->lock);
        const QVWebEngineProcessMessage& result = client_->messages.at(0);
        // Success, value and the identifier sent with the request. The checks below index all
        // three, so a wrong count has to stop the test here.
        ASSERT_EQ(result.arguments.size(), 3u);
        EXPECT_EQ(result.arguments[2].int_value, 77) << c.script;
        EXPECT_EQ(result.arguments[0].bool_value, c.success) << c.script;
        EXPECT_EQ(result.arguments[1].type, c.type) << c.script;
        EXPECT_EQ(result.arguments[1].string_value, c.text) << c.script;
        EXPECT_EQ(result.arguments[1].int_value, c.number) << c.script;
    }
    // The source may be delivered after GetMainFrameSource has returned, so the visitor has a lock
    // and a signal of its own.
    struct SourceVisitor : QVWebEngineStringVisitor {
        std::mutex lock;
        std::condition_variable seen;
        bool visited = false;
        std::string text;
        void Visit(const std::string& source) override {
            std::lock_guard<std::mutex> hold(lock);
            text = source;
            visited = true;
            seen.notify_all();
        }
    };
    auto visitor = std::make_shared<SourceVisitor>();
    client_->browser->GetMainFrameSource(visitor);
    // The wait releases this lock while it sleeps. Testing visited rather than the signal alone
    // also covers a visit that happened before the wait began.
    std::unique_lock<std::mutex> hold(visitor->lock);
    ASSERT_TRUE(
        visitor->seen.wait_for(hold, std::chrono::seconds(5), [&] { return visitor->visited; }));
    EXPECT_NE(visitor->text.find("<p>hi \xc3\xa9</p>"), std::string::npos) << visitor->text;
}

TEST_F(ChromiumEngineTest, TheServerSeesTheUserAgentTheClientSets) {
    // seen is a part of the reported line. With no agent set, only a piece of Chromium's own
    // header is looked for, since the rest depends on the installed version.
    struct Case {
        const char* agent;
        const char* seen;
    } cases[] = {{"", "HeadlessChrome/"}, {"Zorquine/1.0 (test)", "Zorquine/1.0 (test)"}};
    int turn = 0;
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> hold(client_->lock);
            client_->user_agent = c.agent;
        }
        client_->Clear();
        // A path of its own each time, so that no cached copy stands in for the request.
        std::string path = "/sub.html?turn=" + std::to_string(++turn);
        ASSERT_TRUE(client_->browser->LoadURL(Url(path.c_str())));
        ASSERT_TRUE(client_->WaitFor("end main"));
        std::string line;
        // Other requests may be reported in between, so lines are passed over until one is for
        // this path. The added space keeps "turn=1" from matching "turn=10". An empty line means
        // the time-out and ends the search.
        do {
            line = ReadServerLine(2000);
        } while (!line.empty() && line.rfind(path + " ", 0) != 0);
        ASSERT_FALSE(line.empty()) << c.agent;
        EXPECT_NE(line.find(c.seen), std::string::npos) << line;
        if (c.agent[0] != '\0') {
            // The exact comparison shows that the client's agent replaced Chromium's and was not
            // added to it.
            EXPECT_EQ(line, path + " " + c.agent);
        }
    }
}

// Follows the arguments of a page's call through the conversion to engine values, nested ones
// included.
TEST_F(ChromiumEngineTest, PagesCallTheHandlersOfTheList) {
    QVWebEngineProcessMessage list{"cebrowser_request_set_js_handler_list",
                                   {QVWebEngineValue::List({QVWebEngineValue::String("hello")})}};
    ASSERT_TRUE(client_->browser->SendProcessMessage(list));
    ASSERT_TRUE(client_->browser->LoadURL(Url("/call.html")));
    ASSERT_TRUE(client_->WaitFor("end main"));
    ASSERT_TRUE(client_->WaitFor("message cefbrowser_js_handler"));
    std::lock_guard<std::mutex> hold(client_->lock);
    // One message for each call of the page, in the order of the calls.
    ASSERT_EQ(client_->messages.size(), 2u);
    const QVWebEngineProcessMessage& call = client_->messages[0];
    ASSERT_EQ(call.arguments.size(), 2u);
    EXPECT_EQ(call.arguments[0].string_value, "hello");
    const std::vector<QVWebEngineValue>& args = call.arguments[1].list;
    ASSERT_EQ(args.size(), 3u);
    // Script numbers have a single type; 1 must arrive as an integer, while the 2.5 further down
    // arrives as a double.
    EXPECT_EQ(args[0].type, QVWebEngineValue::Type::kInt);
    EXPECT_EQ(args[0].int_value, 1);
    EXPECT_EQ(args[1].string_value, "two");
    ASSERT_EQ(args[2].list.size(), 3u);
    EXPECT_EQ(args[2].list[0].type, QVWebEngineValue::Type::kBool);
    // 2.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(args[2].list[1].double_value, 2.5);
    ASSERT_EQ(args[2].list[2].dictionary.size(), 1u);
    EXPECT_EQ(args[2].list[2].dictionary[0].key, "k");
    // A null argument arrives as null, for the receiver to refuse.
    EXPECT_EQ(client_->messages[1].arguments[1].list.at(0).type, QVWebEngineValue::Type::kNull);
}

TEST_F(ChromiumEngineTest, ChallengesAreAnsweredOrRefused) {
    struct Case {
        const char* user;
        const char* first_event;
    };
    // Refused first: once given, Chromium keeps the credentials for the realm and asks no more.
    // A refused challenge leaves the empty 401 answer, which Chromium shows as its error page.
    const Case cases[] = {{"", "error main -379 net::ERR_HTTP_RESPONSE_CODE_FAILURE "},
                          {"anna", "start main "}};
    // Gives each case an address of its own; the server asks for credentials for any path that
    // begins with "/private".
    int turn = 0;
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> hold(client_->lock);
            client_->auth_user = c.user;
            // Without this, the second case could pass on the text the first one left.
            client_->auth_asked.clear();
        }
        client_->Clear();
        std::string url = Url(("/private?turn=" + std::to_string(++turn)).c_str());
        ASSERT_TRUE(client_->browser->LoadURL(url));
        // Both cases reach this event: the refused one through the end of the error page, the
        // answered one through the page itself.
        ASSERT_TRUE(client_->WaitFor("end main")) << c.user;
        std::lock_guard<std::mutex> hold(client_->lock);
        EXPECT_EQ(client_->auth_asked, "127.0.0.1:" + std::to_string(port_) + " Attic basic")
            << c.user;
        ASSERT_FALSE(client_->events.empty());
        // The first event decides: a refusal must begin with the error for this address, an
        // accepted answer with a normal start and no error before it.
        EXPECT_EQ(client_->events.front(), c.first_event + url) << c.user;
    }
}

TEST_F(ChromiumEngineTest, HistoryStepsBackAndForwardAndReloads) {
    // The two queries make two history entries out of the same file.
    std::string first = Url("/sub.html?first"), second = Url("/sub.html?second");
    for (const std::string& url : {first, second}) {
        client_->Clear();
        ASSERT_TRUE(client_->browser->LoadURL(url));
        ASSERT_TRUE(client_->WaitFor("end main " + url));
    }
    // The steps build on each other. The history is the initial page, first, second, and the
    // browser stands at the third: back to the second entry, back to the initial page, forward
    // twice to the third, then a reload in place. Reordering the rows changes where each one
    // lands.
    struct Step {
        const char* name;
        void (QVWebEngineBrowser::*command)();
        std::string lands_on;
    } steps[] = {
        {"back", &QVWebEngineBrowser::GoBack, first},
        {"back again, past the first page: the initial page", &QVWebEngineBrowser::GoBack,
         "data:text/html;charset=utf-8,"},
        {"forward", &QVWebEngineBrowser::GoForward, first},
        {"forward", &QVWebEngineBrowser::GoForward, second},
        {"reload", &QVWebEngineBrowser::Reload, second},
    };
    for (const Step& step : steps) {
        client_->Clear();
        (client_->browser.get()->*step.command)();
        ASSERT_TRUE(client_->WaitFor("end main " + step.lands_on)) << step.name;
        EXPECT_EQ(client_->browser->GetMainFrameURL(), step.lands_on) << step.name;
    }
    // At the end of the history a step forward goes nowhere.
    client_->Clear();
    client_->browser->GoForward();
    // Absence can only be shown by waiting, so a passing run spends the whole second here.
    EXPECT_FALSE(client_->WaitFor("start", 1));
}

TEST_F(ChromiumEngineTest, AWindowAPageOpensLoadsInTheBrowserOrIsRefused) {
    std::string sub = Url("/sub.html");
    // The refused round goes first, while the client has no popup yet.
    for (bool allow : {false, true}) {
        {
            std::lock_guard<std::mutex> hold(client_->lock);
            client_->allow_popups = allow;
        }
        client_->Clear();
        ASSERT_TRUE(client_->browser->LoadURL(Url("/open.html")));
        ASSERT_TRUE(client_->WaitFor("popup ")) << allow;
        if (!allow) {
            // Lets the refusing page finish before the next turn clears the log, so that its end
            // is not taken for an event of the second round.
            ASSERT_TRUE(client_->WaitFor("end main")) << allow;
            continue;
        }
        // The popup's address loads in the main browser, sent there by OnBeforeBrowse.
        ASSERT_TRUE(client_->WaitFor("end main " + sub));
        ASSERT_TRUE(client_->WaitFor("closed"));
        std::vector<std::string> seen = client_->Events();
        // A missing event gets the position after the last one. A missing "popup browse" would
        // pass the first comparison but fail the second, where nothing can come later.
        auto position = [&](const std::string& event) {
            return std::find(seen.begin(), seen.end(), event) - seen.begin();
        };
        // A script opened it, without a gesture.
        EXPECT_LT(position("created popup"), position("popup browse " + sub));
        EXPECT_LT(position("popup browse " + sub), position("start main " + sub));
        std::lock_guard<std::mutex> hold(client_->lock);
        // Only the popup closed: the browser itself is open.
        EXPECT_EQ(client_->browser->GetMainFrameURL(), sub);
        client_->closed = false;
    }
}

TEST(ChromiumEngineStartTest, ShutdownEndsTheBrowsersStillOpen) {
    std::string executable;
    if (!QVChromiumEngine::FindExecutable(executable))
        GTEST_SKIP() << "Chromium is not installed (no chromium on the PATH)";
    QVChromiumEngine engine;
    ASSERT_TRUE(engine.Start(QVWebEngineSettings())) << engine.failure();
    auto client = std::make_shared<TestClient>();
    ASSERT_TRUE(engine.CreateBrowser(client, "about:blank"));
    ASSERT_TRUE(client->WaitFor("created"));
    // A reference of the test's own, to use the browser object after the engine has shut down.
    std::shared_ptr<QVWebEngineBrowser> browser = client->browser;
    engine.Shutdown();
    // Zero seconds: the event must already be in the log when Shutdown returns.
    EXPECT_TRUE(client->WaitFor("closed", 0));
    // The browser outlives the engine: its commands fail, and nothing waits for an answer.
    EXPECT_FALSE(browser->LoadURL("about:blank"));
    EXPECT_FALSE(browser->SendProcessMessage(
        {"cefbrowser_request_execute_script", {QVWebEngineValue::String("1")}}));
    // Needs no lock, unlike a visitor of a live browser: the visit is expected before
    // GetMainFrameSource returns, and the count is read right after it.
    struct Visitor : QVWebEngineStringVisitor {
        int visits = 0;
        void Visit(const std::string&) override { ++visits; }
    };
    auto visitor = std::make_shared<Visitor>();
    browser->GetMainFrameSource(visitor);
    // Exactly one visit, even with no Chromium to ask, so a caller waiting for the source is not
    // left hanging.
    EXPECT_EQ(visitor->visits, 1);
    // These return nothing to check; the test only needs them to come back without the engine.
    browser->GoBack();
    browser->Close(true);
    EXPECT_FALSE(engine.CreateBrowser(client, "about:blank"));
}

TEST(ChromiumEngineStartTest, TheCommandLineKeepsTheSandboxUnlessRunningAsRoot) {
    const std::vector<std::string> common = {"--headless=new", "--remote-debugging-pipe",
                                             "--no-first-run", "--no-default-browser-check",
                                             "--disable-gpu"};
    // added lists the switches expected after the common ones. "--enable-media-stream" is there
    // once whether or not the settings name it, and "x=1", "a b" and the empty name are dropped
    // while "lang" stays.
    struct Case {
        const char* name;
        std::vector<std::string> switches;
        bool sandbox;
        bool superuser;
        std::vector<std::string> added;
    } cases[] = {
        {"a user", {"enable-media-stream"}, true, false, {"--enable-media-stream"}},
        {"a user whose settings ask for no sandbox", {}, false, false, {"--enable-media-stream"}},
        {"root", {"enable-media-stream"}, true, true, {"--enable-media-stream"}},
        {"switches that are not plain names",
         {"x=1", "a b", "", "lang"},
         true,
         false,
         {"--lang", "--enable-media-stream"}},
    };
    for (const Case& c : cases) {
        QVWebEngineSettings settings;
        settings.switches = c.switches;
        settings.sandbox = c.sandbox;
        // The lists are compared whole, so the order counts: common switches, the settings' own,
        // the profile folder, "--no-sandbox" for root, and the first page last.
        std::vector<std::string> expected = common;
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        expected.push_back("--user-data-dir=/tmp/scoped_dirX");
        // Only running as root adds this switch; the settings' sandbox value changes nothing, as
        // the second case shows.
        if (c.superuser) expected.push_back("--no-sandbox");
        expected.push_back("about:blank");
        EXPECT_EQ(QVChromiumEngine::Arguments(settings, "/tmp/scoped_dirX", c.superuser), expected)
            << c.name;
    }
}

TEST(ChromiumEngineStartTest, AMissingExecutableFailsTheStartCleanly) {
    std::string folder;
    ASSERT_TRUE(QVSProgramFolder(folder));
    // The engine also looks beside the program, so emptying the PATH would not hide a chromium
    // that stands there.
    if (QVSFileIsExecutable(folder + "/chromium"))
        GTEST_SKIP() << "a chromium stands beside the tests";
    const char* saved = getenv("PATH");
    // Copied before the change, because setenv may invalidate the text that getenv pointed to.
    std::string old_path = saved == nullptr ? "" : saved;
    setenv("PATH", "/nonexistent", 1);
    QVChromiumEngine engine;
    std::string cache;
    uint32_t error = 0;
    // A cache folder of the test's own, handed to the engine through the settings and removed by
    // the test at the end.
    ASSERT_TRUE(QVSTemporaryFolderCreate("scoped_dir", cache, error));
    QVWebEngineSettings settings;
    settings.cache_path = cache;
    // An expectation, not an assertion, so the PATH is put back on the next line even when this
    // fails.
    EXPECT_FALSE(engine.Start(settings));
    setenv("PATH", old_path.c_str(), 1);
    EXPECT_EQ(engine.failure(), "no chromium beside the program or on the PATH");
    EXPECT_FALSE(engine.CreateBrowser(std::make_shared<TestClient>(), "about:blank"));
    // Shutting down an engine that never started must simply return.
    engine.Shutdown();
    std::filesystem::remove_all(cache);
}

}  // namespace
