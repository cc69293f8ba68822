// The web engine as the browser layer sees it: the commands the browser object gives an engine
// browser, and the callbacks through which an engine reports what happens in it. The browser
// object and its client are written once over these classes; each engine (the headless
// Chromium process, the Windows binding, the test engine) implements them.
//
// Threads: every callback of QVWebEngineClient runs on a thread of the engine, never on the
// thread that calls the browser library; commands may be given from either. Strings are UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// ---- Values of process messages -------------------------------------------------------------

// A value of a process message's argument list: the scalar kinds, strings, and nested lists and
// dictionaries (entries in their own order). Binary data has no counterpart in the browser
// library's lists; it is carried so that a receiver can refuse it.
struct QVWebEngineEntry;

struct QVWebEngineValue {
    enum class Type : uint8_t { kNull, kBool, kInt, kDouble, kString, kBinary, kList, kDictionary };
    Type type = Type::kNull;
    bool bool_value = false;
    int32_t int_value = 0;
    double double_value = 0.0;
    std::string string_value;  // also the bytes of binary data
    std::vector<QVWebEngineValue> list;
    std::vector<QVWebEngineEntry> dictionary;

    static QVWebEngineValue Bool(bool value);
    static QVWebEngineValue Int(int32_t value);
    static QVWebEngineValue Double(double value);
    static QVWebEngineValue String(std::string value);
    static QVWebEngineValue List(std::vector<QVWebEngineValue> items);
};

// A dictionary entry; a struct of its own, since a pair cannot hold the value's incomplete type
// under every standard library.
struct QVWebEngineEntry {
    QVWebEngineEntry(std::string entry_key, QVWebEngineValue entry_value)
        : key(std::move(entry_key)), value(std::move(entry_value)) {}
    std::string key;
    QVWebEngineValue value;
};

// A named message between the browser and the side that runs the pages' scripts.
struct QVWebEngineProcessMessage {
    std::string name;
    std::vector<QVWebEngineValue> arguments;
};

// ---- What a callback is told ----------------------------------------------------------------

// A frame of an engine browser at the moment of the callback.
struct QVWebEngineFrame {
    int64_t id = 0;
    bool is_main = false;
    // The frame's current URL.
    std::string url;
};

// The request headers of a resource load, in order; a name may occur more than once.
using QVWebEngineHeaderMap = std::vector<std::pair<std::string, std::string>>;

// How a window that a page opens is made, filled in by OnBeforePopup.
struct QVWebEnginePopupInfo {
    bool windowless = false;
    // The native window the popup belongs to, or null.
    void* parent_window = nullptr;
};

// A context menu as the engine built it, edited in place by the client.
class QVWebEngineMenu {
public:
    enum class ItemType : uint8_t { kNone, kCommand, kCheck, kRadio, kSeparator, kSubmenu };
    virtual ~QVWebEngineMenu() = default;
    virtual uint32_t GetCount() = 0;
    virtual ItemType GetTypeAt(uint32_t index) = 0;
    virtual int32_t GetCommandIdAt(uint32_t index) = 0;
    // The submenu of a submenu item, owned by the menu; null for other items.
    virtual QVWebEngineMenu* GetSubmenuAt(uint32_t index) = 0;
    // Removes the item; the later items move down by one.
    virtual bool RemoveAt(uint32_t index) = 0;
    virtual void Clear() = 0;
};

// The answer to an authentication request, given once, from any thread.
class QVWebEngineAuthCallback {
public:
    virtual ~QVWebEngineAuthCallback() = default;
    virtual void Continue(const std::string& user_name, const std::string& password) = 0;
    virtual void Cancel() = 0;
};

// Receives the main frame's source once, on an engine thread.
class QVWebEngineStringVisitor {
public:
    virtual ~QVWebEngineStringVisitor() = default;
    virtual void Visit(const std::string& text) = 0;
};

// ---- The engine browser: commands -----------------------------------------------------------

class QVWebEngineBrowser {
public:
    virtual ~QVWebEngineBrowser() = default;
    // Unique among the engine's browsers; never 0.
    virtual int32_t GetIdentifier() = 0;
    // The main frame's current URL ("" before the first commit).
    virtual std::string GetMainFrameURL() = 0;
    // The main frame loads the URL.
    [[nodiscard]] virtual bool LoadURL(const std::string& url) = 0;
    // The main frame shows the HTML text as the document of the base URL.
    [[nodiscard]] virtual bool LoadString(const std::string& html, const std::string& base_url) = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void Reload() = 0;
    virtual void StopLoad() = 0;
    // Closes the browser; OnBeforeClose follows. With force, pages are not asked.
    virtual void Close(bool force) = 0;
    // Sends the message to the side that runs the browser's scripts; false when it cannot be
    // sent (no such side). Answers come back through OnProcessMessageReceived. That side
    // understands "cebrowser_request_set_js_handler_list" (argument 0: the list of handler
    // names the pages may call; each call comes back as "cefbrowser_js_handler" with the name
    // and the list of the call's arguments) and "cefbrowser_request_execute_script" (argument
    // 0: the script; answered by "cefbrowser_result" with the success flag and the value as an
    // integer or a string).
    [[nodiscard]] virtual bool SendProcessMessage(const QVWebEngineProcessMessage& message) = 0;
    // The size of the page in pixels.
    virtual void SetSize(int32_t width, int32_t height) = 0;
    // Whether the page now shown came over a secure connection.
    virtual bool IsSecure() = 0;
    // Hands the main frame's HTML source to the visitor when the engine has it.
    virtual void GetMainFrameSource(const std::shared_ptr<QVWebEngineStringVisitor>& visitor) = 0;
    // The native window of the browser, or null (headless engines have none).
    virtual void* GetWindowHandle() = 0;
};

// ---- The client: callbacks ------------------------------------------------------------------

class QVWebEngineClient {
public:
    virtual ~QVWebEngineClient() = default;

    // Life span. OnBeforePopup: true lets the window open, made as the info says.
    [[nodiscard]] virtual bool OnBeforePopup(QVWebEngineBrowser& browser,
                                             const std::string& target_url,
                                             QVWebEnginePopupInfo& r_info) = 0;
    // Every engine browser made with this client, the first one and the popups after it.
    virtual void OnAfterCreated(const std::shared_ptr<QVWebEngineBrowser>& browser) = 0;
    virtual void OnBeforeClose(QVWebEngineBrowser& browser) = 0;

    // Requests. OnBeforeBrowse: true lets the navigation go on, false cancels it.
    [[nodiscard]] virtual bool OnBeforeBrowse(QVWebEngineBrowser& browser,
                                              const QVWebEngineFrame& frame, const std::string& url,
                                              bool user_gesture, bool is_redirect) = 0;
    // True lets the request go on with the headers as left in r_headers, false cancels it.
    [[nodiscard]] virtual bool OnBeforeResourceLoad(QVWebEngineBrowser& browser,
                                                    const QVWebEngineFrame& frame,
                                                    const std::string& url,
                                                    QVWebEngineHeaderMap& r_headers) = 0;
    // True when the callback will be answered (now or later); false cancels the request. The
    // origin is the challenger's URL ("https://host:port", the port only where it was given).
    [[nodiscard]] virtual bool GetAuthCredentials(
        QVWebEngineBrowser& browser, bool is_proxy, const std::string& origin,
        const std::string& host, int32_t port, const std::string& realm, const std::string& scheme,
        const std::shared_ptr<QVWebEngineAuthCallback>& callback) = 0;

    // Loads of one frame: OnLoadStart at the commit, OnLoadEnd when it has loaded; a load that
    // fails reports OnLoadError (the engine's error code and text) before its OnLoadStart.
    virtual void OnLoadStart(QVWebEngineBrowser& browser, const QVWebEngineFrame& frame) = 0;
    virtual void OnLoadEnd(QVWebEngineBrowser& browser, const QVWebEngineFrame& frame,
                           int32_t http_status) = 0;
    virtual void OnLoadError(QVWebEngineBrowser& browser, const QVWebEngineFrame& frame,
                             int32_t error_code, const std::string& error_text,
                             const std::string& failed_url) = 0;

    // The menu about to be shown, edited in place.
    virtual void OnBeforeContextMenu(QVWebEngineBrowser& browser, QVWebEngineMenu& menu) = 0;
    // True refuses the drag.
    [[nodiscard]] virtual bool OnDragEnter(QVWebEngineBrowser& browser) = 0;
    // True when the message was handled.
    [[nodiscard]] virtual bool OnProcessMessageReceived(
        QVWebEngineBrowser& browser, const QVWebEngineProcessMessage& message) = 0;
};

// ---- The engine -----------------------------------------------------------------------------

// Where an engine browser's own native window goes, for a browser that has a parent window.
struct QVWebEngineWindowInfo {
    void* parent_window = nullptr;
    uint32_t style = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Windowless rendering: the engine paints offscreen and makes no window.
    bool windowless = true;
};

// How an engine is started: its cache folder and the switches of its processes.
struct QVWebEngineSettings {
    std::string cache_path;
    // Switches without the leading dashes ("enable-media-stream").
    std::vector<std::string> switches;
    // The engine keeps its own sandbox; an engine goes without only where the system cannot
    // give one (a process running as root).
    bool sandbox = true;
};

// One started engine (a process tree of its own). Start is called once; Shutdown ends it and
// every browser still open.
class QVWebEngine {
public:
    virtual ~QVWebEngine() = default;
    [[nodiscard]] virtual bool Start(const QVWebEngineSettings& settings) = 0;
    virtual void Shutdown() = 0;
    // Asks for a browser showing the URL first; false when the request is refused. The browser
    // arrives through the client's OnAfterCreated, on an engine thread. The engine keeps the
    // client while any of its browsers is open.
    [[nodiscard]] virtual bool CreateBrowser(const std::shared_ptr<QVWebEngineClient>& client,
                                             const std::string& initial_url) = 0;
    // The same with the browser's window made as the information says; an engine without
    // windows of its own makes a browser as CreateBrowser does.
    [[nodiscard]] virtual bool CreateWindowedBrowser(
        const std::shared_ptr<QVWebEngineClient>& client, const std::string& initial_url,
        const QVWebEngineWindowInfo& info) {
        (void)info;
        return CreateBrowser(client, initial_url);
    }
};

// The engines that can be made here; each answers null when it cannot exist on this system.
// Made by the factory of the browser library, one per period of use.
std::unique_ptr<QVWebEngine> QVWebEngineCreateChromium();
std::unique_ptr<QVWebEngine> QVWebEngineCreateTest();
// The engine library bound from "./Externals/CEF/libcef" in `library_folder` (the program's
// folder when empty); null when it or any of its entry points is missing.
std::unique_ptr<QVWebEngine> QVWebEngineCreateWindows(const std::string& library_folder);
