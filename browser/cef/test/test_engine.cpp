/*
 * Plays a web engine for tests by running queued tasks one at a time on a single thread and
 * calling the client from there. Public calls from other threads either queue a task and return,
 * or go through RunAndWait, which blocks until the task has run. A load asks the client for
 * permission, records the request's headers, updates the page and history, then reports start and
 * end. The engine's lock guards the queue and the browser list, and each browser's lock guards its
 * page state. Client callbacks run with those locks released, so a client may call back into the
 * engine or browser. Start must come before any work, since tasks posted to a stopped engine are
 * dropped.
 */
#include "browser/cef/test/test_engine.h"

#include <cstdlib>

namespace {

constexpr const char* kEngineUserAgent = "ZorquineTestEngine/1";
// Stands in for the page source when LoadString is given empty text, so GetMainFrameSource still
// returns a document.
constexpr const char* kHTMLTextFallbackSource = "<html><head></head><body></body></html>";

bool BeginsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Nine digits at most: 999999999 fits a 32-bit int, so the std::atoi in AnswerScript cannot
// overflow. A sign or a tenth digit makes the text non-decimal, and the script is then echoed as a
// string.
bool IsDecimal(const std::string& text) {
    if (text.empty() || text.size() > 9) return false;
    for (char character : text)
        if (character < '0' || character > '9') return false;
    return true;
}

}  // namespace

// The first answer counts, as with a real engine.
class QVTestAuthCallback : public QVWebEngineAuthCallback {
public:
    void Continue(const std::string& user_name, const std::string& password) override {
        Answer("continue " + user_name + " " + password);
    }
    void Cancel() override { Answer("cancel"); }
    std::string Get() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_answer;
    }

private:
    // An empty m_answer means "not answered yet". Both kinds of answer are non-empty text, so a
    // Cancel after a Continue, or the reverse, changes nothing. The lock lets the client answer
    // from a thread other than the one that reads.
    void Answer(std::string answer) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_answer.empty()) m_answer = std::move(answer);
    }
    std::mutex m_lock;
    std::string m_answer;
};

// Reads the callback again after RequestCredentials has returned, so a test can see an answer that
// the client gave late. "none" means that no request has been made yet.
std::string QVTestWebEngine::LastCredentialsAnswer() {
    std::shared_ptr<QVTestAuthCallback> callback;
    {
        // Guards just the pointer; the answer has its own lock inside the callback. The copied
        // shared pointer keeps the callback alive if another request replaces it meanwhile.
        std::lock_guard<std::mutex> guard(m_auth_lock);
        callback = m_last_auth;
    }
    if (callback == nullptr) return "none";
    std::string answer = callback->Get();
    return answer.empty() ? "pending" : answer;
}

// ---- The engine -----------------------------------------------------------------------------

QVTestWebEngine::~QVTestWebEngine() {
    // A std::thread destroyed while still joinable ends the program, so the thread is joined here
    // if the test did not shut the engine down itself.
    Shutdown();
}

// False when the engine already runs. The new thread's first step is to take m_lock, so it waits
// until the settings and m_thread are set. An engine that was shut down can be started again;
// browser ids then go on from where they were.
bool QVTestWebEngine::Start(const QVWebEngineSettings& settings) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_running) return false;
    m_settings = settings;
    m_running = true;
    m_thread = std::thread([this]() { Run(); });
    return true;
}

// Clears m_running first so that Post refuses new work, then joins while Run works off what is
// already queued. Must not be called from a task, because the engine's thread would join itself.
// Browsers still open are released without OnBeforeClose.
void QVTestWebEngine::Shutdown() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_running) return;
        m_running = false;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    std::vector<std::shared_ptr<QVTestWebEngineBrowser>> browsers;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The list is swapped out so that the browsers, and any clients they own last, are
        // destroyed after m_lock is released.
        browsers.swap(m_browsers);
        m_tasks.clear();
    }
    browsers.clear();
}

void QVTestWebEngine::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this]() { return !m_tasks.empty() || !m_running; });
        // The wait ends with an empty queue just when the engine has stopped. Testing the queue
        // rather than m_running makes the loop finish the remaining tasks before it leaves.
        if (m_tasks.empty()) break;
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // Set before the lock is released; otherwise Flush could see an empty queue while the
        // popped task is still running.
        m_busy = true;
        // Tasks call MakeBrowser and Post, which take m_lock themselves, and std::mutex is not
        // recursive.
        lock.unlock();
        task();
        lock.lock();
        m_busy = false;
        if (m_tasks.empty()) m_idle.notify_all();
    }
    // Wakes a Flush that is still waiting when the engine stops.
    m_idle.notify_all();
}

// Drops the task silently when the engine is not running, so callers that return true after
// posting promise no more than that the request was accepted.
void QVTestWebEngine::Post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_running) return;
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_all();
}

// Waits for an empty queue and no running task, which also covers follow-up tasks posted by
// earlier ones, such as a LoadURL made inside a callback. Called from a task it would wait for
// itself. A stopped engine ends the wait too.
void QVTestWebEngine::Flush() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_idle.wait(lock, [this]() { return !m_running || (m_tasks.empty() && !m_busy); });
}

// Must not be called on the engine's thread: the task would sit in the queue behind the one that
// waits for it. Since the caller blocks, tasks given here can capture its locals by reference.
void QVTestWebEngine::RunAndWait(std::function<void()> task) {
    bool done = false;
    std::mutex done_lock;
    std::condition_variable done_signal;
    Post([&]() {
        task();
        std::lock_guard<std::mutex> guard(done_lock);
        done = true;
        // Notifies while done_lock is held, so the waiter cannot see done and destroy the signal
        // before notify_all has finished with it.
        done_signal.notify_all();
    });
    std::unique_lock<std::mutex> lock(done_lock);
    done_signal.wait(lock, [&]() {
        // Checking m_running lets the call return when the engine is stopped and Post has dropped
        // the task. Taking m_lock inside done_lock cannot deadlock with the task, which takes
        // done_lock while Run holds no lock.
        std::lock_guard<std::mutex> guard(m_lock);
        return done || !m_running;
    });
}

// The list shares ownership of the browser until Shutdown. Creation through make_shared is
// required, because the browser's own methods use weak_from_this.
std::shared_ptr<QVTestWebEngineBrowser> QVTestWebEngine::MakeBrowser(
    const std::shared_ptr<QVWebEngineClient>& client) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto browser = std::make_shared<QVTestWebEngineBrowser>(*this, m_next_id++, client);
    m_browsers.push_back(browser);
    return browser;
}

// True means that the request was accepted; the browser itself arrives later through
// OnAfterCreated.
bool QVTestWebEngine::CreateBrowser(const std::shared_ptr<QVWebEngineClient>& client,
                                    const std::string& initial_url) {
    if (client == nullptr) return false;
    // Reports success but posts nothing, which lets a test play an engine whose browser never
    // arrives.
    if (m_hold_browsers) return true;
    Post([this, client, initial_url]() {
        std::shared_ptr<QVTestWebEngineBrowser> browser = MakeBrowser(client);
        // The client gets its browser before the first load starts, so it already knows it when
        // OnBeforeBrowse comes. Navigate loads directly, as this is the engine's thread, and the
        // load's callbacks belong to the same task.
        client->OnAfterCreated(browser);
        browser->Navigate(initial_url, false);
    });
    return true;
}

bool QVTestWebEngine::CreateWindowedBrowser(const std::shared_ptr<QVWebEngineClient>& client,
                                            const std::string& initial_url,
                                            const QVWebEngineWindowInfo& info) {
    if (client == nullptr) return false;
    std::function<void*(const QVWebEngineWindowInfo&)> maker;
    {
        // The maker is copied and later called without the lock, so it may use engine methods that
        // take m_lock. The information is recorded even while browsers are held, but the maker is
        // not called then.
        std::lock_guard<std::mutex> guard(m_lock);
        m_last_window_info = info;
        maker = m_window_maker;
    }
    if (m_hold_browsers) return true;
    void* window = maker != nullptr ? maker(info) : nullptr;
    Post([this, client, initial_url, window]() {
        std::shared_ptr<QVTestWebEngineBrowser> browser = MakeBrowser(client);
        // Set before OnAfterCreated, so the client can already read the window there.
        browser->SetWindowHandle(window);
        client->OnAfterCreated(browser);
        browser->Navigate(initial_url, false);
    });
    return true;
}

void QVTestWebEngine::SetWindowMaker(std::function<void*(const QVWebEngineWindowInfo&)> maker) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_window_maker = std::move(maker);
}

QVWebEngineWindowInfo QVTestWebEngine::GetLastWindowInfo() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_last_window_info;
}

std::vector<std::shared_ptr<QVTestWebEngineBrowser>> QVTestWebEngine::GetBrowsers() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_browsers;
}

std::shared_ptr<QVTestWebEngineBrowser> QVTestWebEngine::GetBrowser(int32_t id) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& browser : m_browsers)
        if (browser->GetIdentifier() == id) return browser;
    return nullptr;
}

// Does nothing, so a closed browser stays in the list and GetBrowser still finds it; its headers
// and handler names remain readable until Shutdown.
void QVTestWebEngine::Forget(int32_t) {}

// The popup shares its opener's client, which therefore gets OnAfterCreated again with a second
// browser. False for an unknown opener, a client that declines or an engine that is not running.
bool QVTestWebEngine::OpenPopup(int32_t browser_id, const std::string& url) {
    bool opened = false;
    std::shared_ptr<QVTestWebEngineBrowser> opener = GetBrowser(browser_id);
    if (opener == nullptr) return false;
    RunAndWait([&]() {
        std::shared_ptr<QVWebEngineClient> client = opener->GetClient();
        QVWebEnginePopupInfo info;
        if (!client->OnBeforePopup(*opener, url, info)) return;
        opened = true;
        std::shared_ptr<QVTestWebEngineBrowser> popup = MakeBrowser(client);
        client->OnAfterCreated(popup);
        popup->Navigate(url, false);
    });
    return opened;
}

// The client edits the caller's menu in place on the engine's thread; the caller may inspect it
// once this returns. An unknown browser leaves it untouched.
void QVTestWebEngine::ShowContextMenu(int32_t browser_id, QVWebEngineMenu& menu) {
    std::shared_ptr<QVTestWebEngineBrowser> browser = GetBrowser(browser_id);
    if (browser == nullptr) return;
    RunAndWait([&]() { browser->GetClient()->OnBeforeContextMenu(*browser, menu); });
}

bool QVTestWebEngine::Drag(int32_t browser_id) {
    std::shared_ptr<QVTestWebEngineBrowser> browser = GetBrowser(browser_id);
    bool refused = false;
    if (browser == nullptr) return false;
    RunAndWait([&]() { refused = browser->GetClient()->OnDragEnter(*browser); });
    return refused;
}

std::string QVTestWebEngine::RequestCredentials(int32_t browser_id, const std::string& host,
                                                int32_t port, const std::string& realm,
                                                const std::string& scheme,
                                                const std::string& origin) {
    std::shared_ptr<QVTestWebEngineBrowser> browser = GetBrowser(browser_id);
    std::string challenger =
        origin.empty() ? "http://" + host + ":" + std::to_string(port) : origin;
    if (browser == nullptr) return "no browser";
    auto callback = std::make_shared<QVTestAuthCallback>();
    {
        // Stored before the client is asked, so LastCredentialsAnswer refers to this request even
        // while the client is still deciding.
        std::lock_guard<std::mutex> guard(m_auth_lock);
        m_last_auth = callback;
    }
    bool answered = false;
    RunAndWait([&]() {
        answered = browser->GetClient()->GetAuthCredentials(*browser, false, challenger, host, port,
                                                            realm, scheme, callback);
    });
    if (!answered) return "refused";
    // A client that accepted may keep the callback and answer later, so an empty answer here is
    // "pending" and not a refusal.
    std::string answer = callback->Get();
    return answer.empty() ? "pending" : answer;
}

// Checks the name against the list the client last sent through SendProcessMessage. True says that
// the message was delivered to the client's side, whatever the client returned for it.
bool QVTestWebEngine::CallHandler(int32_t browser_id, const std::string& name,
                                  std::vector<QVWebEngineValue> arguments) {
    std::shared_ptr<QVTestWebEngineBrowser> browser = GetBrowser(browser_id);
    if (browser == nullptr) return false;
    std::vector<std::string> names = browser->GetHandlerNames();
    bool given = false;
    for (const std::string& known : names)
        given = given || known == name;
    if (!given) return false;
    // The message carries two arguments: the handler's name, then the call's arguments together as
    // one list.
    QVWebEngineProcessMessage message{
        "cefbrowser_js_handler",
        {QVWebEngineValue::String(name), QVWebEngineValue::List(std::move(arguments))}};
    RunAndWait([&]() { (void)browser->GetClient()->OnProcessMessageReceived(*browser, message); });
    return true;
}

void QVTestWebEngine::Navigate(int32_t browser_id, const std::string& url, bool user_gesture) {
    std::shared_ptr<QVTestWebEngineBrowser> browser = GetBrowser(browser_id);
    if (browser == nullptr) return;
    RunAndWait([&]() { browser->Navigate(url, user_gesture); });
}

// ---- Browsers -------------------------------------------------------------------------------

QVTestWebEngineBrowser::QVTestWebEngineBrowser(QVTestWebEngine& engine, int32_t id,
                                               std::shared_ptr<QVWebEngineClient> client)
    : m_engine(engine), m_id(id), m_client(std::move(client)) {}

std::string QVTestWebEngineBrowser::GetMainFrameURL() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_url;
}

// Queues the load and returns. The task holds a weak pointer so that it does not keep the browser
// alive, and Load checks again for a close that was queued earlier.
bool QVTestWebEngineBrowser::LoadURL(const std::string& url) {
    if (IsClosed()) return false;
    std::weak_ptr<QVTestWebEngineBrowser> self = weak_from_this();
    m_engine.Post([self, url]() {
        if (auto browser = self.lock()) browser->Load(url, nullptr, false);
    });
    return true;
}

bool QVTestWebEngineBrowser::LoadString(const std::string& html, const std::string& base_url) {
    if (IsClosed()) return false;
    std::weak_ptr<QVTestWebEngineBrowser> self = weak_from_this();
    m_engine.Post([self, html, base_url]() {
        // The pointer refers to the lambda's own copy of the text, which lives as long as the task
        // runs. Given text makes any base URL load, except that "test:abort/" still aborts and
        // "test:fail/" still reports its error first.
        if (auto browser = self.lock()) browser->Load(base_url, &html, false);
    });
    return true;
}

void QVTestWebEngineBrowser::GoBack() {
    std::string url;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // m_history_index counts the entries up to and including the current one. With entries a,
        // b, c and index 3, going back sets index 2 and loads b from position 1. Below 2 there is
        // nothing earlier.
        if (m_history_index < 2) return;
        m_history_index -= 1;
        url = m_history[m_history_index - 1];
    }
    std::weak_ptr<QVTestWebEngineBrowser> self = weak_from_this();
    m_engine.Post([self, url]() {
        if (auto browser = self.lock()) browser->Load(url, nullptr, false);
    });
}

void QVTestWebEngineBrowser::GoForward() {
    std::string url;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_history_index >= m_history.size()) return;
        // The entry after the current one sits at m_history_index itself: with a, b, c and index 2
        // this takes c, and the index becomes 3. Load then finds the URL already current and
        // leaves the history as it is.
        url = m_history[m_history_index];
        m_history_index += 1;
    }
    std::weak_ptr<QVTestWebEngineBrowser> self = weak_from_this();
    m_engine.Post([self, url]() {
        if (auto browser = self.lock()) browser->Load(url, nullptr, false);
    });
}

// Loads the current URL afresh. Text given to LoadString is not used again; its base URL is loaded
// like any other URL.
void QVTestWebEngineBrowser::Reload() {
    std::string url = GetMainFrameURL();
    std::weak_ptr<QVTestWebEngineBrowser> self = weak_from_this();
    m_engine.Post([self, url]() {
        if (auto browser = self.lock()) browser->Load(url, nullptr, false);
    });
}

// Runs as a task, so a close asked for inside a load callback lets that load finish reporting
// first. The flag makes OnBeforeClose come once however often Close is called.
void QVTestWebEngineBrowser::Close(bool) {
    std::weak_ptr<QVTestWebEngineBrowser> self = weak_from_this();
    m_engine.Post([self]() {
        auto browser = self.lock();
        if (browser == nullptr) return;
        {
            std::lock_guard<std::mutex> guard(browser->m_lock);
            if (browser->m_closed) return;
            browser->m_closed = true;
        }
        // Called after the lock is released, because the client may ask the browser for its URL or
        // state, which takes the same lock.
        browser->m_client->OnBeforeClose(*browser);
    });
}

bool QVTestWebEngineBrowser::IsClosed() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_closed;
}

void* QVTestWebEngineBrowser::GetWindowHandle() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_window;
}

void QVTestWebEngineBrowser::SetWindowHandle(void* window) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_window = window;
}

void QVTestWebEngineBrowser::SetSize(int32_t, int32_t) {}

// Handles two requests by name and accepts others without acting on them. The handler list
// replaces the previous one as a whole, so a message without arguments clears it.
bool QVTestWebEngineBrowser::SendProcessMessage(const QVWebEngineProcessMessage& message) {
    if (IsClosed()) return false;
    if (message.name == "cebrowser_request_set_js_handler_list") {
        std::vector<std::string> names;
        if (!message.arguments.empty())
            for (const QVWebEngineValue& name : message.arguments[0].list)
                names.push_back(name.string_value);
        std::lock_guard<std::mutex> guard(m_lock);
        m_handler_names = std::move(names);
        return true;
    }
    if (message.name == "cefbrowser_request_execute_script" && !message.arguments.empty()) {
        std::string script = message.arguments[0].string_value;
        // What follows the script is opaque to the engine and is returned with the answer, so the
        // client can match it to its request.
        std::vector<QVWebEngineValue> identifier(message.arguments.begin() + 1,
                                                 message.arguments.end());
        std::weak_ptr<QVTestWebEngineBrowser> self = weak_from_this();
        // Posted so that the answer never arrives inside the caller's own SendProcessMessage.
        m_engine.Post([self, script, identifier]() {
            if (auto browser = self.lock()) browser->AnswerScript(script, identifier);
        });
        return true;
    }
    return true;
}

void QVTestWebEngineBrowser::AnswerScript(const std::string& script,
                                          const std::vector<QVWebEngineValue>& identifier) {
    using Value = QVWebEngineValue;
    if (script == "silent") return;
    Value success = Value::Bool(true);
    Value value;
    // Looks for an assignment of the form X = "Y". It is tested before the style read below, since
    // an assignment to a style starts with the same prefix.
    size_t equals = script.find(" = \"");
    if (script == "fail") {
        success = Value::Bool(false);
        value = Value::String("");
    } else if (IsDecimal(script)) {
        value = Value::Int(std::atoi(script.c_str()));
    } else if (equals != std::string::npos && script.size() >= equals + 5 && script.back() == '"') {
        std::lock_guard<std::mutex> guard(m_lock);
        // For a = "b" the size is 7 and equals is 1, so the key is a and the value is 7 - 1 - 5 =
        // 1 character from position 5. The size test above rejects a = " with its single quote,
        // where the length would wrap below zero.
        m_styles[script.substr(0, equals)] = script.substr(equals + 4, script.size() - equals - 5);
        value = Value::String("");
    } else if (BeginsWith(script, "document.body.style.")) {
        std::lock_guard<std::mutex> guard(m_lock);
        // An expression that was never assigned gives an empty string. Other assigned names are
        // stored too, but reading them back echoes the script, as they lack this prefix.
        value = Value::String(m_styles[script]);
    } else {
        value = Value::String(script);
    }
    // The branch locks are released by now, so the client may call the browser. A request of "42"
    // followed by an identifier 7 is answered with true, 42, 7.
    QVWebEngineProcessMessage answer{"cefbrowser_result", {success, value}};
    // The request's identifier is echoed after the two values of the answer.
    answer.arguments.insert(answer.arguments.end(), identifier.begin(), identifier.end());
    (void)m_client->OnProcessMessageReceived(*this, answer);
}

// Runs behind the loads already queued, so a call right after LoadString sees the new text. The
// source is copied so that the visitor runs without the lock.
void QVTestWebEngineBrowser::GetMainFrameSource(
    const std::shared_ptr<QVWebEngineStringVisitor>& visitor) {
    std::weak_ptr<QVTestWebEngineBrowser> self = weak_from_this();
    m_engine.Post([self, visitor]() {
        auto browser = self.lock();
        if (browser == nullptr) return;
        std::string html;
        {
            std::lock_guard<std::mutex> guard(browser->m_lock);
            html = browser->m_html;
        }
        visitor->Visit(html);
    });
}

// Holds the headers of the latest permitted request for the URL; the map is empty when there was
// none or the client refused it.
QVWebEngineHeaderMap QVTestWebEngineBrowser::GetRequestHeaders(const std::string& url) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_headers.find(url);
    return found != m_headers.end() ? found->second : QVWebEngineHeaderMap{};
}

std::vector<std::string> QVTestWebEngineBrowser::GetHandlerNames() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_handler_names;
}

void QVTestWebEngineBrowser::Navigate(const std::string& url, bool user_gesture) {
    Load(url, nullptr, user_gesture);
}

// The client can stop the request at either question. Headers are recorded after
// OnBeforeResourceLoad has returned true, so a refused request leaves no new entry.
bool QVTestWebEngineBrowser::Request(const QVWebEngineFrame& frame, const std::string& url,
                                     bool user_gesture) {
    if (!m_client->OnBeforeBrowse(*this, frame, url, user_gesture, false)) return false;
    QVWebEngineHeaderMap headers = {{"Accept", "text/html"}, {"User-Agent", kEngineUserAgent}};
    if (!m_client->OnBeforeResourceLoad(*this, frame, url, headers)) return false;
    std::lock_guard<std::mutex> guard(m_lock);
    m_headers[url] = headers;
    return true;
}

void QVTestWebEngineBrowser::Load(const std::string& url, const std::string* html,
                                  bool user_gesture) {
    if (IsClosed()) return;
    QVWebEngineFrame main{1, true, url};
    if (!Request(main, url, user_gesture)) return;
    bool fails = BeginsWith(url, "test:fail/");
    bool aborts = BeginsWith(url, "test:abort/");
    bool frames = BeginsWith(url, "test:frames/");
    bool loads = html != nullptr || BeginsWith(url, "test:ok/") || frames || fails ||
                 BeginsWith(url, "data:");
    // Returns before the page state is touched: the URL, source and history stay those of the
    // previous page. The unknown-scheme case below does the same.
    if (aborts) {
        m_client->OnLoadError(*this, main, -3, "net::ERR_ABORTED", url);
        return;
    }
    if (!loads) {
        m_client->OnLoadError(*this, main, -302, "net::ERR_UNKNOWN_URL_SCHEME", url);
        return;
    }
    // No return here: a failed load still becomes the current page and goes on to report start and
    // end, the end with status 0.
    if (fails) m_client->OnLoadError(*this, main, -105, "net::ERR_NAME_NOT_RESOLVED", url);
    {
        // The page state changes before OnLoadStart, so a client that reads the URL or source in
        // that callback gets the new page.
        std::lock_guard<std::mutex> guard(m_lock);
        m_url = url;
        m_html = html != nullptr ? (html->empty() ? kHTMLTextFallbackSource : *html)
                                 : "<html><body>" + url + "</body></html>";
        // The same URL again adds no entry, which keeps Reload, GoBack and GoForward from growing
        // the history. Otherwise the forward entries are cut: a, b, c with index 2 and a load of d
        // becomes a, b, d with index 3. The empty test guards the subtraction, as the index is 0
        // just while the history is empty.
        if (m_history.empty() || m_history[m_history_index - 1] != url) {
            m_history.resize(m_history_index);
            m_history.push_back(url);
            m_history_index = m_history.size();
        }
    }
    m_client->OnLoadStart(*this, main);
    if (frames) {
        QVWebEngineFrame sub{2, false, "test:ok/sub"};
        // The sub-frame asks the client for itself; if it is refused, its start and end are
        // missing but the main frame still ends normally.
        if (Request(sub, sub.url, false)) {
            m_client->OnLoadStart(*this, sub);
            m_client->OnLoadEnd(*this, sub, 200);
        }
    }
    m_client->OnLoadEnd(*this, main, fails ? 0 : 200);
}

// ---- Menus ----------------------------------------------------------------------------------

QVWebEngineMenu::ItemType QVTestWebEngineMenu::GetTypeAt(uint32_t index) {
    return index < items.size() ? items[index].type : ItemType::kNone;
}

int32_t QVTestWebEngineMenu::GetCommandIdAt(uint32_t index) {
    return index < items.size() ? items[index].command_id : -1;
}

QVWebEngineMenu* QVTestWebEngineMenu::GetSubmenuAt(uint32_t index) {
    // The item keeps ownership, so the pointer must not be used after the item is removed, unless
    // something else shares the submenu.
    return index < items.size() ? items[index].submenu.get() : nullptr;
}

bool QVTestWebEngineMenu::RemoveAt(uint32_t index) {
    if (index >= items.size()) return false;
    // Later items move down by one: removing index 1 of three puts the third at index 1. A loop
    // that removes while counting upwards must therefore not advance after a removal.
    items.erase(items.begin() + index);
    return true;
}

// The engine comes back not yet started; until Start is called, Post drops its tasks and no
// browser is made.
std::unique_ptr<QVWebEngine> QVWebEngineCreateTest() {
    return std::make_unique<QVTestWebEngine>();
}
