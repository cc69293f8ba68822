// Chromium's remote-debugging pipe: NUL-terminated JSON messages, commands with ids one way,
// answers carrying the same ids and events the other way. The process owns one reader thread
// that answers waiting commands and hands every event to a listener.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/system/child_process.h"

// Bounds on what the pipe may bring: a message longer than this ends the connection (a page's
// own text reaches us through events, so this is outside input), and so does JSON nested
// deeper than the protocol ever nests.
inline constexpr size_t kQVDevToolsMaxMessage = 64u << 20;
inline constexpr int kQVDevToolsMaxDepth = 64;

// One message read from the pipe. An answer has an id; an event has a method; `session` names
// the attached target ("" for the browser itself).
struct QVDevToolsMessage {
    int64_t id = -1;
    std::string method;
    std::string session;
    nlohmann::json params;  // an event's parameters, or an answer's result
    bool failed = false;    // an answer carrying an error
    std::string error_text;
};

// Splits the byte stream at NULs. False once a message outgrows the bound: the stream cannot
// be trusted after that.
class QVDevToolsFramer {
public:
    explicit QVDevToolsFramer(size_t max_message = kQVDevToolsMaxMessage) : max_(max_message) {}
    [[nodiscard]] bool Append(const char* bytes, size_t count,
                              const std::function<void(std::string_view)>& each);

private:
    size_t max_;
    std::string pending_;
};

// Reads one message. False for text that is not a JSON object, is nested too deeply, or has
// fields of the wrong kinds (an id that is no integer, a method that is no string).
[[nodiscard]] bool QVDevToolsParseMessage(std::string_view text, QVDevToolsMessage& r_message);

// Reads JSON that a page made (a handler call's arguments) under the same nesting bound.
[[nodiscard]] bool QVJsonParseBounded(std::string_view text, nlohmann::json& r_value);

// Reads a string member of an object, "" when it is missing or of another kind; the protocol's
// fields reach the back end only through such readers, so a malformed event never throws.
std::string QVJsonString(const nlohmann::json& object, const char* key);
int64_t QVJsonInteger(const nlohmann::json& object, const char* key, int64_t fallback);
bool QVJsonBool(const nlohmann::json& object, const char* key, bool fallback);
const nlohmann::json& QVJsonMember(const nlohmann::json& object, const char* key);

// What the reader thread tells: each event in the order it came, and the end of the pipe.
class QVDevToolsListener {
public:
    virtual ~QVDevToolsListener() = default;
    virtual void OnDevToolsEvent(const QVDevToolsMessage& event) = 0;
    virtual void OnDevToolsClosed() = 0;
};

struct QVChromiumStartOptions {
    std::string executable;
    std::vector<std::string> arguments;
    // The user-data folder: made before the start, removed after the end.
    std::string cache_folder;
    uint32_t version_timeout_ms = 10000;
    uint32_t close_timeout_ms = 5000;
};

class QVChromiumProcess {
public:
    // Starts the process and its reader thread and asks for the browser's version. False with
    // a reason when the executable cannot be started or does not answer in time; the process
    // is ended and the cache folder removed then.
    [[nodiscard]] static bool Start(QVChromiumStartOptions options, QVDevToolsListener* listener,
                                    std::unique_ptr<QVChromiumProcess>& r_process,
                                    std::string& r_reason);
    ~QVChromiumProcess();
    QVChromiumProcess(const QVChromiumProcess&) = delete;
    QVChromiumProcess& operator=(const QVChromiumProcess&) = delete;

    // Writes a command without waiting for its answer (any thread, the reader's included);
    // its id, or -1 when the pipe is gone.
    int64_t Post(const char* method, nlohmann::json params, const std::string& session);
    // What an answer tells a command posted with a follow-up: on the reader thread, when the
    // answer comes, or with `failed` set and "the browser has gone" when the pipe ends first.
    typedef std::function<void(bool failed, const nlohmann::json& result, const std::string& error)>
        Answered;
    // Writes a command whose answer runs `then` (any thread); false when the pipe is gone,
    // and `then` is not run.
    bool PostThen(const char* method, nlohmann::json params, const std::string& session,
                  Answered then);
    // Writes a command and waits for its answer, at most `timeout_ms`. False on time-out, an
    // error answer (its text in r_error) or the end of the pipe. Never on the reader thread,
    // which alone could read the answer.
    [[nodiscard]] bool Call(const char* method, nlohmann::json params, const std::string& session,
                            uint32_t timeout_ms, nlohmann::json& r_result, std::string& r_error);
    bool OnReaderThread() const { return std::this_thread::get_id() == reader_.get_id(); }
    // The browser's answer to Browser.getVersion.
    const nlohmann::json& Version() const { return version_; }
    // Asks the browser to close, waits for its end (ended by force after the time-out), stops
    // the reader and removes the cache folder. Runs once; later calls do nothing. Never from
    // one of the process's own events, whose thread it waits for.
    void Close();
    bool IsOpen();

private:
    QVChromiumProcess() = default;
    void Read();
    struct Waiter {
        bool done = false;
        bool failed = false;
        std::string error;
        nlohmann::json result;
        Answered then;
    };
    void Dispatch(QVDevToolsMessage& message);
    int64_t Write(const char* method, nlohmann::json params, const std::string& session,
                  Waiter* waiter);

    QVChromiumStartOptions options_;
    QVDevToolsListener* listener_ = nullptr;
    QVSPipedChild child_;
    std::thread reader_;
    std::mutex write_lock_;
    int64_t next_id_ = 1;
    std::mutex wait_lock_;
    std::condition_variable answered_;
    std::map<int64_t, Waiter*> waiters_;
    bool pipe_open_ = true;
    std::atomic<bool> stopping_{false};
    bool closed_ = false;
    nlohmann::json version_;
};
