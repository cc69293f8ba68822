/*
 * Carries a browser's DevTools protocol over a pair of pipes: starts the child process, writes
 * JSON commands ending in a zero byte, and reads answers and events on one reader thread. Bytes
 * read go through the framer, the bounded parser and then Dispatch, which matches an answer to its
 * waiter by command id or passes an event to the listener. Callers may send without waiting, send
 * with a follow-up that runs on the reader thread, or block until the answer. The waiter table and
 * the pipe's open state are shared under wait_lock_; writing and closing the pipes go under
 * write_lock_.
 */
#include "browser/cef/chromium/devtools_pipe.h"

#include <chrono>
#include <cstring>
#include <utility>

namespace {

// The deepest nesting of arrays and objects in the text, strings skipped; stops counting past
// the bound. The JSON reader recurses through nesting, so this runs before it.
bool NestingWithinBound(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets behind it stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kQVDevToolsMaxDepth) return false;
        } else if (c == ']' || c == '}') {
            // Stray closers can take the depth below zero; that is harmless, as the parser rejects
            // the text at the first of them.
            --depth;
        }
    }
    return true;
}

// One null value that lookups return by reference for a missing member, so callers see an absent
// key and an explicit null alike.
const nlohmann::json kNoMember;

}  // namespace

// Splits the stream at zero bytes and keeps an unfinished tail for the next call. With "ab"
// pending, the bytes "c\0d\0e" give "abc" and "d", and leave "e" pending. The view handed to each
// is valid only during that call.
bool QVDevToolsFramer::Append(const char* bytes, size_t count,
                              const std::function<void(std::string_view)>& each) {
    while (count > 0) {
        const void* end = memchr(bytes, '\0', count);
        size_t length = end == nullptr ? count : size_t(static_cast<const char*>(end) - bytes);
        // The bound is on one message without its terminator: exactly max_ bytes pass, one more
        // fails. The false return ends the reader's loop, since the rest of the stream could no
        // longer be split reliably.
        if (pending_.size() + length > max_) {
            pending_.clear();
            return false;
        }
        if (end == nullptr) {
            pending_.append(bytes, length);
            return true;
        }
        // A message that lies whole in the caller's buffer is passed on without copying.
        if (pending_.empty()) {
            each(std::string_view(bytes, length));
        } else {
            pending_.append(bytes, length);
            each(pending_);
            pending_.clear();
        }
        bytes += length + 1;
        count -= length + 1;
    }
    return true;
}

const nlohmann::json& QVJsonMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return kNoMember;
    auto found = object.find(key);
    return found == object.end() ? kNoMember : *found;
}

std::string QVJsonString(const nlohmann::json& object, const char* key) {
    const nlohmann::json& member = QVJsonMember(object, key);
    return member.is_string() ? member.get<std::string>() : std::string();
}

// A number written with a fraction, such as 3.0, parses as floating point and so gives the
// fallback.
int64_t QVJsonInteger(const nlohmann::json& object, const char* key, int64_t fallback) {
    const nlohmann::json& member = QVJsonMember(object, key);
    if (member.is_number_integer()) return member.get<int64_t>();
    return fallback;
}

bool QVJsonBool(const nlohmann::json& object, const char* key, bool fallback) {
    const nlohmann::json& member = QVJsonMember(object, key);
    return member.is_boolean() ? member.get<bool>() : fallback;
}

bool QVJsonParseBounded(std::string_view text, nlohmann::json& r_value) {
    if (!NestingWithinBound(text)) return false;
    // The last argument turns exceptions off: malformed text yields a discarded value, and r_value
    // is left untouched.
    nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) return false;
    r_value = std::move(parsed);
    return true;
}

// Accepts an answer (a non-negative integer id) or an event (a method name); anything with neither
// is refused. r_message is assigned only at the end, so a refusal leaves it as it was.
bool QVDevToolsParseMessage(std::string_view text, QVDevToolsMessage& r_message) {
    if (!NestingWithinBound(text)) return false;
    nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return false;
    QVDevToolsMessage message;
    const nlohmann::json& id = QVJsonMember(parsed, "id");
    if (!id.is_null()) {
        if (!id.is_number_integer()) return false;
        message.id = id.get<int64_t>();
        if (message.id < 0) return false;
    }
    const nlohmann::json& method = QVJsonMember(parsed, "method");
    if (!method.is_null()) {
        if (!method.is_string()) return false;
        message.method = method.get<std::string>();
    }
    if (message.id < 0 && message.method.empty()) return false;
    message.session = QVJsonString(parsed, "sessionId");
    const nlohmann::json& error = QVJsonMember(parsed, "error");
    if (!error.is_null()) {
        message.failed = true;
        message.error_text = QVJsonString(error, "message");
        // A failed message thus always carries a non-empty text.
        if (message.error_text.empty()) message.error_text = "unknown error";
    }
    // Answers keep their body under "result" and events under "params"; both land in
    // message.params, and a body that is not an object is ignored.
    auto body = parsed.find(message.id >= 0 ? "result" : "params");
    if (body != parsed.end() && body->is_object()) message.params = std::move(*body);
    r_message = std::move(message);
    return true;
}

// Blocks until the browser has answered a version request or the timeout has passed. r_process is
// set only on success; on failure r_reason says why.
bool QVChromiumProcess::Start(QVChromiumStartOptions options, QVDevToolsListener* listener,
                              std::unique_ptr<QVChromiumProcess>& r_process,
                              std::string& r_reason) {
    std::unique_ptr<QVChromiumProcess> process(new QVChromiumProcess);
    process->options_ = std::move(options);
    process->listener_ = listener;
    uint32_t error = 0;
    if (!QVSPipedChildStart(process->options_.executable, process->options_.arguments,
                            process->child_, error)) {
        r_reason = "cannot start " + process->options_.executable + ": " + strerror(int(error));
        // Makes the destructor's Close return at once, which is why the cache folder is deleted
        // here.
        process->closed_ = true;
        if (!process->options_.cache_folder.empty())
            (void)QVSFolderDeleteTree(process->options_.cache_folder);
        return false;
    }
    // The thread keeps the raw pointer: moving the unique_ptr later does not move the object, and
    // Close joins the thread before the object goes.
    QVChromiumProcess* self = process.get();
    process->reader_ = std::thread([self] { self->Read(); });
    nlohmann::json version;
    std::string failure;
    if (!process->Call("Browser.getVersion", nlohmann::json::object(), std::string(),
                       process->options_.version_timeout_ms, version, failure)) {
        r_reason = process->options_.executable +
                   " did not answer: " + (failure.empty() ? std::string("no version") : failure);
        process->Close();
        return false;
    }
    process->version_ = std::move(version);
    r_process = std::move(process);
    return true;
}

QVChromiumProcess::~QVChromiumProcess() {
    Close();
}

bool QVChromiumProcess::IsOpen() {
    std::lock_guard<std::mutex> hold(wait_lock_);
    return pipe_open_ && !stopping_;
}

int64_t QVChromiumProcess::Post(const char* method, nlohmann::json params,
                                const std::string& session) {
    return Write(method, std::move(params), session, nullptr);
}

// Returns the command's id, or -1 when it could not be sent. write_lock_ is held throughout, so
// commands from different threads never interleave on the pipe. wait_lock_ is taken inside it;
// taking the two in the opposite order elsewhere could deadlock.
int64_t QVChromiumProcess::Write(const char* method, nlohmann::json params,
                                 const std::string& session, Waiter* waiter) {
    nlohmann::json command = {
        {"method", method},
        {"params", params.is_object() ? std::move(params) : nlohmann::json::object()}};
    if (!session.empty()) command["sessionId"] = session;
    std::lock_guard<std::mutex> hold(write_lock_);
    if (child_.to_child < 0) return -1;
    int64_t id = next_id_++;
    command["id"] = id;
    // Text the page controls (a URL, HTML) may hold invalid UTF-8: it is replaced, not thrown.
    std::string text = command.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text.push_back('\0');
    if (waiter != nullptr) {
        // In place before the command goes out, so a quick answer finds it.
        std::lock_guard<std::mutex> waiting(wait_lock_);
        // Read clears pipe_open_ under this same lock before it sweeps the waiters, so no waiter
        // can be added after the sweep and be left without an end.
        if (!pipe_open_) return -1;
        waiters_[id] = waiter;
    }
    uint32_t error = 0;
    if (!QVSPipeWriteAll(child_.to_child, text.data(), text.size(), error)) {
        if (waiter != nullptr) {
            std::lock_guard<std::mutex> waiting(wait_lock_);
            waiters_.erase(id);
        }
        return -1;
    }
    return id;
}

bool QVChromiumProcess::PostThen(const char* method, nlohmann::json params,
                                 const std::string& session, Answered then) {
    // On the heap because it outlives this call: once sent, it is freed on the reader thread.
    Waiter* waiter = new Waiter;
    waiter->then = std::move(then);
    if (Write(method, std::move(params), session, waiter) >= 0) return true;
    delete waiter;
    return false;
}

bool QVChromiumProcess::Call(const char* method, nlohmann::json params, const std::string& session,
                             uint32_t timeout_ms, nlohmann::json& r_result, std::string& r_error) {
    // Only the reader thread delivers answers, so waiting here on that thread would block until
    // the timeout.
    if (OnReaderThread()) {
        r_error = "a command waits for its answer on the reader thread";
        return false;
    }
    // Lives on this stack frame, so it has to leave waiters_ before the function returns, on a
    // timeout as well.
    Waiter waiter;
    int64_t id = Write(method, std::move(params), session, &waiter);
    if (id < 0) {
        r_error = "the browser has gone";
        return false;
    }
    std::unique_lock<std::mutex> hold(wait_lock_);
    // The predicate is checked before sleeping, so an answer that came between the write and this
    // wait is not missed.
    bool answered = answered_.wait_for(hold, std::chrono::milliseconds(timeout_ms),
                                       [&] { return waiter.done || !pipe_open_; });
    waiters_.erase(id);
    // An answer that arrived counts even if the pipe has closed since; without one, the error
    // tells a closed pipe from a timeout.
    if (!answered || !waiter.done) {
        r_error = answered ? "the browser has gone" : "no answer in time";
        return false;
    }
    if (waiter.failed) {
        r_error = waiter.error;
        return false;
    }
    r_result = std::move(waiter.result);
    return true;
}

void QVChromiumProcess::Read() {
    QVDevToolsFramer framer;
    std::vector<char> buffer(64 * 1024);
    bool healthy = true;
    while (healthy && !stopping_) {
        // Wakes every 100 ms even when the pipe is silent, so that the loop notices stopping_.
        int ready = QVSPipeWaitReadable(child_.from_child, 100);
        if (ready == 0) continue;
        if (ready < 0) break;
        int64_t count = QVSPipeRead(child_.from_child, buffer.data(), buffer.size());
        if (count <= 0) break;
        healthy = framer.Append(buffer.data(), size_t(count), [this](std::string_view text) {
            QVDevToolsMessage message;
            // A message we cannot read is dropped: the protocol has nothing to answer it with.
            if (QVDevToolsParseMessage(text, message)) Dispatch(message);
        });
    }
    // Follow-ups still waiting hear that no answer will come; waiters in Call wake up.
    std::vector<std::unique_ptr<Waiter>> orphans;
    {
        std::lock_guard<std::mutex> hold(wait_lock_);
        pipe_open_ = false;
        for (auto found = waiters_.begin(); found != waiters_.end();) {
            // Only waiters with a follow-up are taken; the others belong to the stack of a blocked
            // Call, which removes its own.
            if (found->second->then) {
                orphans.emplace_back(found->second);
                found = waiters_.erase(found);
            } else {
                ++found;
            }
        }
    }
    answered_.notify_all();
    // Run without the lock, so a follow-up may itself send a command, which by now fails.
    for (auto& orphan : orphans)
        orphan->then(true, nlohmann::json(), "the browser has gone");
    if (listener_ != nullptr) listener_->OnDevToolsClosed();
}

void QVChromiumProcess::Dispatch(QVDevToolsMessage& message) {
    if (message.id >= 0 && message.method.empty()) {
        Waiter* follow_up = nullptr;
        {
            std::lock_guard<std::mutex> hold(wait_lock_);
            auto found = waiters_.find(message.id);
            // Nobody waits for this id: it was sent by Post, or its Call has already timed out.
            if (found == waiters_.end()) return;
            Waiter* waiter = found->second;
            if (waiter->then) {
                // Posted with a follow-up: ours alone, run outside the lock.
                waiters_.erase(found);
                follow_up = waiter;
            } else {
                waiter->failed = message.failed;
                waiter->error = std::move(message.error_text);
                waiter->result = std::move(message.params);
                waiter->done = true;
            }
        }
        if (follow_up != nullptr) {
            // Frees the waiter after the follow-up has run; once stopping_ is set it is freed
            // without running.
            std::unique_ptr<Waiter> owned(follow_up);
            if (!stopping_) owned->then(message.failed, message.params, message.error_text);
            return;
        }
        // All are woken because every blocked Call shares this one condition, and each checks its
        // own waiter.
        answered_.notify_all();
        return;
    }
    if (listener_ != nullptr && !stopping_) listener_->OnDevToolsEvent(message);
}

// Asks the browser to quit, kills it if it outstays the timeout, then joins the reader. Must not
// run on the reader thread, which cannot join itself. A repeated call, such as the destructor's,
// does nothing.
void QVChromiumProcess::Close() {
    if (closed_) return;
    closed_ = true;
    if (child_.id > 0) {
        if (IsOpen()) (void)Post("Browser.close", nlohmann::json::object(), std::string());
        if (!QVSPipedChildWait(child_, options_.close_timeout_ms)) QVSPipedChildKill(child_);
    }
    // Set only now: earlier, IsOpen would be false and the quit command would be skipped.
    stopping_ = true;
    if (reader_.joinable()) reader_.join();
    {
        // After the join, because the reader uses from_child until it ends; under write_lock_,
        // because Write checks and uses to_child under it.
        std::lock_guard<std::mutex> writing(write_lock_);
        QVSPipedChildClosePipes(child_);
    }
    // Last, when the browser that was using the folder has exited or been killed.
    if (!options_.cache_folder.empty()) (void)QVSFolderDeleteTree(options_.cache_folder);
}
