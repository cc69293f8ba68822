// The pipe's framing and message reading, and the process over a stand-in browser written in
// Python that speaks the pipe as Chromium does (or fails to).
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/cef/chromium/devtools_pipe.h"

namespace {

// Feeds rows of bytes to the framer and the parser and compares what comes out, then starts child
// processes and checks calls, failed starts and shutdown. The process tests take their options
// from FakeBrowser, whose script reads commands on descriptor 3 and writes events and answers on
// descriptor 4. A successful answer repeats the command's method and session, which is how a test
// can tell whose answer it got. Listener records what arrives outside a call; each test declares
// it before the process pointer, so it is destroyed after the process that calls it.
TEST(DevToolsFramerTest, SplitsAtNulsAcrossReadsAndBoundsAMessage) {
    struct Case {
        const char* name;
        // Literals with a NUL inside are built with an explicit length, since the plain
        // constructor would stop at the first NUL and lose the rest.
        std::vector<std::string> reads;
        std::vector<std::string> messages;
        bool healthy;
    } cases[] = {
        {"one read, two messages", {std::string("a\0bc\0", 5)}, {"a", "bc"}, true},
        {"a message over three reads", {"ab", "cd", std::string("e\0f", 3)}, {"abcde"}, true},
        {"empty messages", {std::string("\0\0", 2)}, {"", ""}, true},
        {"no terminator yet", {"abc"}, {}, true},
        {"exactly the bound", {std::string("12345678\0", 9)}, {"12345678"}, true},
        {"one past the bound over two reads", {"12345", "6789"}, {}, false},
        {"past the bound in one read", {std::string("123456789\0x\0", 12)}, {}, false},
    };
    for (const Case& c : cases) {
        // The bound of 8 counts the bytes before the NUL: "12345678" passes, while "12345" then
        // "6789" makes nine unterminated bytes and fails on the second read.
        QVDevToolsFramer framer(8);
        std::vector<std::string> seen;
        bool healthy = true;
        // The && stops feeding after the first failure, so a framer that has refused a message is
        // not used again. Messages seen up to then are still compared, and the "x" behind the
        // overlong message must not be among them.
        for (const std::string& read : c.reads)
            healthy =
                healthy && framer.Append(read.data(), read.size(),
                                         [&](std::string_view text) { seen.emplace_back(text); });
        EXPECT_EQ(healthy, c.healthy) << c.name;
        EXPECT_EQ(seen, c.messages) << c.name;
    }
}

// A row with read false must be refused; the others give the fields expected afterwards. The
// bracket rows pin the nesting limit: the outer object and params are two levels, so 62 arrays
// inside make 64 and are read, while 63 make 65 and are refused. An error object marks the answer
// as failed even when it is empty.
TEST(DevToolsParseTest, AnswersEventsAndWhatIsRefused) {
    struct Case {
        std::string text;
        bool read;
        int64_t id;
        const char* method;
        bool failed;
    } cases[] = {
        {R"({"id":3,"result":{"product":"x"}})", true, 3, "", false},
        {R"({"id":4,"error":{"code":-32000,"message":"No target"}})", true, 4, "", true},
        {R"({"id":5,"error":{}})", true, 5, "", true},
        {R"({"method":"Page.frameNavigated","params":{"frame":{}},"sessionId":"S"})", true, -1,
         "Page.frameNavigated", false},
        {R"({"method":"X","params":[1]})", true, -1, "X", false},
        {R"({"id":"3"})", false, -1, "", false},
        {R"({"id":-1})", false, -1, "", false},
        {R"({"id":1.5})", false, -1, "", false},
        {R"({"method":7})", false, -1, "", false},
        {R"({"params":{}})", false, -1, "", false},
        {R"([1,2])", false, -1, "", false},
        {R"({"id":1,)", false, -1, "", false},
        {"", false, -1, "", false},
        {std::string("{\"id\":1,\"result\":{\"s\":\"\xff\"}}"), false, -1, "", false},
        {std::string(64, '[') + std::string(64, ']'), false, -1, "", false},
        {R"({"method":"M","params":{"a":)" + std::string(63, '[') + std::string(63, ']') + "}}",
         false, -1, "", false},
        {R"({"method":"M","params":{"a":)" + std::string(62, '[') + std::string(62, ']') + "}}",
         true, -1, "M", false},
        {R"({"method":"M","params":{"s":"[[[[\"[[[["}})", true, -1, "M", false},
    };
    for (const Case& c : cases) {
        // A fresh message for each row, so no field carries over from the row before and an event
        // has to show id -1.
        QVDevToolsMessage message;
        // A wrong verdict ends the whole test here, because the fields checked below mean nothing
        // without it. The text is cut to 80 characters to keep the bracket rows readable.
        ASSERT_EQ(QVDevToolsParseMessage(c.text, message), c.read) << c.text.substr(0, 80);
        if (!c.read) continue;
        EXPECT_EQ(message.id, c.id) << c.text;
        EXPECT_EQ(message.method, c.method) << c.text;
        EXPECT_EQ(message.failed, c.failed) << c.text;
    }
    // The error's text and the session are checked apart from the table, which has no columns for
    // them.
    QVDevToolsMessage answer;
    ASSERT_TRUE(QVDevToolsParseMessage(
        R"({"id":4,"error":{"message":"No target"},"sessionId":"S"})", answer));
    EXPECT_EQ(answer.error_text, "No target");
    EXPECT_EQ(answer.session, "S");
}

// A browser in Python: answers every command with its method name, after a pause for
// "Slow.method", never for "Silent.method", and sends an event before each answer.
constexpr const char* kFakeBrowser = R"PY(
import os, sys, json, time
mode = sys.argv[1]
if mode == "mute":
    time.sleep(30); sys.exit(0)
out = os.fdopen(4, "wb", buffering=0)
inp = os.fdopen(3, "rb", buffering=0)
if mode == "noise":
    out.write(b"not json\0" + b'{"id":99,"result":{}}\0'); 
buf = b""
while True:
    chunk = inp.read(4096)
    if not chunk:
        break
    buf += chunk
    while b"\0" in buf:
        text, buf = buf.split(b"\0", 1)
        msg = json.loads(text)
        m = msg["method"]
        if m == "Browser.close":
            if mode == "stubborn":
                continue
            sys.exit(0)
        if m == "Silent.method":
            continue
        if m == "Slow.method":
            time.sleep(0.2)
        out.write(json.dumps({"method": "Seen." + m, "params": {"id": msg["id"]}}).encode() + b"\0")
        if m == "Fail.method":
            out.write(json.dumps({"id": msg["id"], "error": {"message": "refused"}}).encode() + b"\0")
        else:
            out.write(json.dumps({"id": msg["id"], "result": {"method": m, "session": msg.get("sessionId", "")}}).encode() + b"\0")
)PY";

// Counts only events named "Seen.", the ones the script sends ahead of its answers. The fields are
// atomic so that the test may read them while callbacks arrive on another thread.
class Listener : public QVDevToolsListener {
public:
    std::atomic<int> events{0};
    std::atomic<bool> closed{false};
    void OnDevToolsEvent(const QVDevToolsMessage& event) override {
        if (event.method.rfind("Seen.", 0) == 0) ++events;
    }
    void OnDevToolsClosed() override { closed = true; }
};

QVChromiumStartOptions FakeBrowser(const char* mode, const std::string& cache = std::string()) {
    QVChromiumStartOptions options;
    options.executable = "/usr/bin/python3";
    // With -c, Python sets sys.argv[0] to "-c", so the mode has to follow the script directly to
    // be read as sys.argv[1].
    options.arguments = {"-c", kFakeBrowser, mode};
    options.cache_folder = cache;
    options.version_timeout_ms = 3000;
    options.close_timeout_ms = 300;
    return options;
}

// Makes a real folder that the tests later expect to be gone, after Close or after a failed Start.
// It uses EXPECT because the ASSERT macros return without a value and cannot stand in a function
// that returns a string.
std::string NewCacheFolder() {
    std::string folder;
    uint32_t error = 0;
    EXPECT_TRUE(QVSTemporaryFolderCreate("scoped_dir", folder, error));
    return folder;
}

TEST(ChromiumProcessTest, CommandsAreAnsweredByIdFromManyThreads) {
    if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3";
    Listener listener;
    std::string cache = NewCacheFolder();
    std::unique_ptr<QVChromiumProcess> process;
    std::string reason;
    ASSERT_TRUE(QVChromiumProcess::Start(FakeBrowser("plain", cache), &listener, process, reason))
        << reason;
    // The script echoes the method, so this shows which command Start sent to get the version.
    EXPECT_EQ(process->Version()["method"], "Browser.getVersion");

    std::vector<std::thread> callers;
    std::atomic<int> right{0};
    // Odd callers use the slow method. The script serves one command at a time, so the four pauses
    // of 0.2 s add up to about 0.8 s, well within each caller's 3000 ms.
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        callers.emplace_back([&, i] {
            nlohmann::json result;
            std::string error;
            std::string method = i % 2 ? "Slow.method" : "Quick.method";
            // Each caller has its own session, so an answer handed to the wrong caller shows even
            // between two calls of the same method.
            std::string session = "S" + std::to_string(i);
            if (process->Call(method.c_str(), nlohmann::json::object(), session, 3000, result,
                              error) &&
                result["method"] == method && result["session"] == session)
                ++right;
        });
    }
    // All callers must be joined before the count is read, and before the vector goes, since
    // destroying a joinable thread ends the program.
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(right, 8);

    nlohmann::json result;
    std::string error;
    EXPECT_FALSE(process->Call("Fail.method", nlohmann::json::object(), "", 3000, result, error));
    EXPECT_EQ(error, "refused");
    // The script never answers this one, so the call must give up by itself after 100 ms and leave
    // the pipe usable for the Post below.
    EXPECT_FALSE(process->Call("Silent.method", nlohmann::json::object(), "", 100, result, error));
    EXPECT_EQ(error, "no answer in time");
    EXPECT_GT(process->Post("Quick.method", nlohmann::json::object(), ""), 0);

    process->Close();
    EXPECT_TRUE(listener.closed);
    // Eleven is one event for the version, eight for the callers, one for Fail.method and one for
    // the posted command. Silent.method sends none, and neither does Browser.close.
    EXPECT_GE(listener.events, 11);
    EXPECT_FALSE(std::filesystem::exists(cache));
    // After Close the object still exists, and both ways of sending must report failure rather
    // than wait.
    EXPECT_EQ(process->Post("Quick.method", nlohmann::json::object(), ""), -1);
    EXPECT_FALSE(process->Call("Quick.method", nlohmann::json::object(), "", 100, result, error));
}

TEST(ChromiumProcessTest, StartUpFailsCleanly) {
    if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3";
    struct Case {
        const char* name;
        QVChromiumStartOptions options;
        const char* reason;
    } cases[] = {
        {"a missing executable", FakeBrowser("plain"), "cannot start /nonexistent/chromium"},
        {"a browser that never answers", FakeBrowser("mute"), "did not answer: no answer in time"},
        {"a browser that ends at once", FakeBrowser("plain"),
         "did not answer: the browser has gone"},
    };
    // Each row starts from working options and is then spoiled in one place, so the reason found
    // can only come from that change.
    cases[0].options.executable = "/nonexistent/chromium";
    // The mute script sleeps for 30 s; the short limit makes the version request time out quickly.
    cases[1].options.version_timeout_ms = 200;
    cases[2].options.arguments = {"-c", "import sys; sys.exit(3)"};
    for (Case& c : cases) {
        // Every row gets its own folder, as a failed Start is expected to remove the one it was
        // given.
        std::string cache = NewCacheFolder();
        c.options.cache_folder = cache;
        Listener listener;
        std::unique_ptr<QVChromiumProcess> process;
        std::string reason;
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(QVChromiumProcess::Start(c.options, &listener, process, reason)) << c.name;
        // Only a part of the reason is matched, so text around it may vary. The last two rows keep
        // a timeout apart from a browser that has ended.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        EXPECT_EQ(process, nullptr);
        EXPECT_FALSE(std::filesystem::exists(cache)) << c.name;
        // Three seconds is far below the mute script's 30 s sleep, so Start may not wait for that
        // child to finish by itself.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.name;
    }
}

TEST(ChromiumProcessTest, ABrowserThatIgnoresCloseIsEnded) {
    if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3";
    Listener listener;
    std::unique_ptr<QVChromiumProcess> process;
    std::string reason;
    // Unreadable and unasked-for messages before the answer are dropped.
    ASSERT_TRUE(QVChromiumProcess::Start(FakeBrowser("noise"), &listener, process, reason))
        << reason;
    // The clock starts after Start has returned, so only Close is measured.
    auto start = std::chrono::steady_clock::now();
    process->Close();
    EXPECT_TRUE(listener.closed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // Closing a second time must be harmless.
    process->Close();
}

}  // namespace
