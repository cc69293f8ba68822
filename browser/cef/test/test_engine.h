// The test engine: a documented device that plays a web engine on a thread of its own, with
// scripted callbacks, so that the browser object and its client can be driven without a real
// engine. Loads by URL:
//   "test:ok/NAME"      load start and load end of the main frame;
//   "test:frames/NAME"  load start of the main frame, load start and end of the sub-frame
//                       "test:ok/sub", load end of the main frame;
//   "test:fail/NAME"    load error -105 "net::ERR_NAME_NOT_RESOLVED", then load start and end;
//   "test:abort/NAME"   load error -3 "net::ERR_ABORTED" alone;
//   "data:..." and HTML text load as "test:ok/" does; any other URL is error -302.
// A windowed browser's window is the one the tests' maker made, or none.
// Each load asks OnBeforeBrowse and OnBeforeResourceLoad first (the engine's own request
// header is "User-Agent: ZorquineTestEngine/1"). Popups, menus, drags, credentials and
// handler calls happen when a test asks for them. The script side answers a script that is a
// decimal number with that integer, "fail" with a failure, "silent" never, the scrollbar
// style expressions with the style last assigned, and anything else with its own text.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser/cef/web_engine.h"

class QVTestWebEngine;

class QVTestWebEngineBrowser : public QVWebEngineBrowser,
                               public std::enable_shared_from_this<QVTestWebEngineBrowser> {
public:
    QVTestWebEngineBrowser(QVTestWebEngine& engine, int32_t id,
                           std::shared_ptr<QVWebEngineClient> client);

    int32_t GetIdentifier() override { return m_id; }
    std::string GetMainFrameURL() override;
    bool LoadURL(const std::string& url) override;
    bool LoadString(const std::string& html, const std::string& base_url) override;
    void GoBack() override;
    void GoForward() override;
    void Reload() override;
    void StopLoad() override {}
    void Close(bool force) override;
    bool SendProcessMessage(const QVWebEngineProcessMessage& message) override;
    void SetSize(int32_t width, int32_t height) override;
    bool IsSecure() override { return false; }
    void GetMainFrameSource(const std::shared_ptr<QVWebEngineStringVisitor>& visitor) override;
    void* GetWindowHandle() override;
    void SetWindowHandle(void* window);

    // On the engine's thread: a load as a user's click would start it.
    void Navigate(const std::string& url, bool user_gesture);

    // What the tests read: the headers of each request by URL, the handler names, whether the
    // browser closed, the page size.
    QVWebEngineHeaderMap GetRequestHeaders(const std::string& url);
    std::vector<std::string> GetHandlerNames();
    bool IsClosed();
    std::shared_ptr<QVWebEngineClient> GetClient() { return m_client; }

private:
    void Load(const std::string& url, const std::string* html, bool user_gesture);
    bool Request(const QVWebEngineFrame& frame, const std::string& url, bool user_gesture);
    void AnswerScript(const std::string& script, const std::vector<QVWebEngineValue>& identifier);

    QVTestWebEngine& m_engine;
    const int32_t m_id;
    std::shared_ptr<QVWebEngineClient> m_client;
    std::mutex m_lock;
    std::string m_url;
    std::string m_html;
    std::vector<std::string> m_history;
    size_t m_history_index = 0;
    std::map<std::string, QVWebEngineHeaderMap> m_headers;
    std::vector<std::string> m_handler_names;
    std::map<std::string, std::string> m_styles;
    bool m_closed = false;
    void* m_window = nullptr;
};

class QVTestWebEngine : public QVWebEngine {
public:
    QVTestWebEngine() = default;
    ~QVTestWebEngine() override;
    bool Start(const QVWebEngineSettings& settings) override;
    void Shutdown() override;
    bool CreateBrowser(const std::shared_ptr<QVWebEngineClient>& client,
                       const std::string& initial_url) override;
    // Records the information and makes the window through the tests' maker, if any.
    bool CreateWindowedBrowser(const std::shared_ptr<QVWebEngineClient>& client,
                               const std::string& initial_url,
                               const QVWebEngineWindowInfo& info) override;
    // Makes a browser's window on the thread that asks for the browser (a window belongs to
    // the thread that made it); null for none.
    void SetWindowMaker(std::function<void*(const QVWebEngineWindowInfo&)> maker);
    // The information of the latest windowed browser asked for.
    QVWebEngineWindowInfo GetLastWindowInfo();

    // Runs the task on the engine's thread, after those posted before.
    void Post(std::function<void()> task);
    // Returns once every task posted so far has run.
    void Flush();
    // Runs the task on the engine's thread and returns once it has run.
    void RunAndWait(std::function<void()> task);

    // Browsers in the order they were made, popups included.
    std::vector<std::shared_ptr<QVTestWebEngineBrowser>> GetBrowsers();
    std::shared_ptr<QVTestWebEngineBrowser> GetBrowser(int32_t id);
    const QVWebEngineSettings& GetSettings() const { return m_settings; }
    // Browsers asked for from now on never arrive.
    void HoldBrowsers(bool hold) { m_hold_browsers = hold; }

    // Test requests, each run on the engine's thread.
    // The page of the browser opens a window on the URL; whether the client let it open.
    bool OpenPopup(int32_t browser_id, const std::string& url);
    // The menu as the client left it.
    void ShowContextMenu(int32_t browser_id, QVWebEngineMenu& menu);
    bool Drag(int32_t browser_id);
    // "continue USER PASSWORD", "cancel", "pending" while the client has not answered, or
    // "refused" when the client answered false.
    // Without an origin, "http://HOST:PORT" is the challenger's.
    std::string RequestCredentials(int32_t browser_id, const std::string& host, int32_t port,
                                   const std::string& realm, const std::string& scheme,
                                   const std::string& origin = std::string());
    // The answer of the latest request for credentials so far.
    std::string LastCredentialsAnswer();
    // The page calls a handler it was given; false when the name was not given.
    bool CallHandler(int32_t browser_id, const std::string& name,
                     std::vector<QVWebEngineValue> arguments);
    void Navigate(int32_t browser_id, const std::string& url, bool user_gesture);

    std::shared_ptr<QVTestWebEngineBrowser> MakeBrowser(
        const std::shared_ptr<QVWebEngineClient>& client);
    void Forget(int32_t id);

private:
    void Run();

    QVWebEngineSettings m_settings;
    std::mutex m_auth_lock;
    std::shared_ptr<class QVTestAuthCallback> m_last_auth;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks;
    bool m_running = false;
    bool m_busy = false;
    std::thread m_thread;
    int32_t m_next_id = 1;
    std::vector<std::shared_ptr<QVTestWebEngineBrowser>> m_browsers;
    bool m_hold_browsers = false;
    std::function<void*(const QVWebEngineWindowInfo&)> m_window_maker;
    QVWebEngineWindowInfo m_last_window_info;
};

// A menu of the tests' own: items with their type, command id and submenu.
class QVTestWebEngineMenu : public QVWebEngineMenu {
public:
    struct Item {
        ItemType type;
        int32_t command_id;
        std::shared_ptr<QVTestWebEngineMenu> submenu;
    };
    std::vector<Item> items;

    uint32_t GetCount() override { return static_cast<uint32_t>(items.size()); }
    ItemType GetTypeAt(uint32_t index) override;
    int32_t GetCommandIdAt(uint32_t index) override;
    QVWebEngineMenu* GetSubmenuAt(uint32_t index) override;
    bool RemoveAt(uint32_t index) override;
    void Clear() override { items.clear(); }
};
