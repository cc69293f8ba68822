// The client an engine browser calls on the engine's threads: load callbacks become the
// library's navigation and document-load events, new windows open in the browser itself, the
// user agent goes into every request, credentials are asked of the host, the context menu is
// filtered, drags are refused and the script side's answers are taken.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "browser/browser_list.h"
#include "browser/cef/cef_engine.h"
#include "browser/cef/web_engine.h"

class QVCefBrowser;

// How a URL came to be loaded: the host asked for it, the host loaded HTML text with it as the
// base URL (or it is the first empty page), or a user's gesture led to it.
enum QVCefURLKind : int32_t {
    kQVCefURLKindNone = 0,
    kQVCefURLKindHost = 1,
    kQVCefURLKindHTMLText = 2,
    kQVCefURLKindUserGesture = 3,
};

// The one answer of the script side a browser waits for.
// The values are written before the flag is set (release) and read after it is seen (acquire).
struct QVCefResultSlot {
    std::atomic<bool> received{false};
    // The request the slot waits for; an answer naming another one is ignored.
    int32_t request_id = 0;
    bool success = false;
    // 3 integer, 5 string.
    int32_t value_type = 0;
    std::string string_value;
    int32_t integer_value = 0;
};

class QVCefClient : public QVWebEngineClient {
public:
    QVCefClient(QVCefBrowser* owner, std::shared_ptr<QVCefEngineState> state);

    bool OnBeforePopup(QVWebEngineBrowser& browser, const std::string& target_url,
                       QVWebEnginePopupInfo& r_info) override;
    void OnAfterCreated(const std::shared_ptr<QVWebEngineBrowser>& browser) override;
    void OnBeforeClose(QVWebEngineBrowser& browser) override;
    bool OnBeforeBrowse(QVWebEngineBrowser& browser, const QVWebEngineFrame& frame,
                        const std::string& url, bool user_gesture, bool is_redirect) override;
    bool OnBeforeResourceLoad(QVWebEngineBrowser& browser, const QVWebEngineFrame& frame,
                              const std::string& url, QVWebEngineHeaderMap& r_headers) override;
    bool GetAuthCredentials(QVWebEngineBrowser& browser, bool is_proxy, const std::string& origin,
                            const std::string& host, int32_t port, const std::string& realm,
                            const std::string& scheme,
                            const std::shared_ptr<QVWebEngineAuthCallback>& callback) override;
    void OnLoadStart(QVWebEngineBrowser& browser, const QVWebEngineFrame& frame) override;
    void OnLoadEnd(QVWebEngineBrowser& browser, const QVWebEngineFrame& frame,
                   int32_t http_status) override;
    void OnLoadError(QVWebEngineBrowser& browser, const QVWebEngineFrame& frame, int32_t error_code,
                     const std::string& error_text, const std::string& failed_url) override;
    void OnBeforeContextMenu(QVWebEngineBrowser& browser, QVWebEngineMenu& menu) override;
    bool OnDragEnter(QVWebEngineBrowser& browser) override;
    bool OnProcessMessageReceived(QVWebEngineBrowser& browser,
                                  const QVWebEngineProcessMessage& message) override;

    // The browser's Destroy: no callback reaches it after this returns.
    void ClearOwner();
    // Replaces the owner's user agent while no callback reads it.
    void SetOwnerUserAgent(std::string& x_user_agent, const char* user_agent);
    void SetURLKind(const std::string& url, QVCefURLKind kind);
    QVCefURLKind GetCurrentPageKind();
    std::string GetLastResourceURL();
    QVCefResultSlot& GetResultSlot() { return m_result; }
    // Empties the slot for a new request; its identifier.
    int32_t ClearResult();
    // A text answering the request, as a string result; ignored for another request.
    void ReceiveText(int32_t request_id, const std::string& text);
    int32_t GetMainBrowserId() const { return m_main_browser_id; }
    int32_t GetPopupBrowserId() const { return m_popup_browser_id; }

private:
    struct FrameError {
        std::string failed_url;
        std::string error_text;
        int32_t error_code;
    };
    QVCefURLKind LookUpKind(const std::string& url);

    std::shared_ptr<QVCefEngineState> m_state;
    std::atomic<int32_t> m_main_browser_id{0};
    std::atomic<int32_t> m_popup_browser_id{0};
    std::mutex m_owner_lock;
    QVCefBrowser* m_owner;
    QVCefResultSlot m_result;
    int32_t m_last_request_id = 0;
    std::mutex m_result_lock;
    std::mutex m_tables_lock;
    std::map<int64_t, FrameError> m_frame_errors;
    std::map<std::string, QVCefURLKind> m_url_kinds;
    std::string m_last_resource_url;
    QVCefURLKind m_current_page_kind = kQVCefURLKindNone;
};

// Keeps editing commands and spelling suggestions only, without doubled or trailing
// separators; emptied submenus go.
void QVCefFilterContextMenu(QVWebEngineMenu& menu);

// The script side's value lists as the library's lists; null for a value without a
// counterpart (null, binary data) at any depth.
QVBrowserListRef QVCefListToBrowserList(const std::vector<QVWebEngineValue>& list);
QVBrowserDictionaryRef QVCefDictionaryToBrowserDictionary(
    const std::vector<QVWebEngineEntry>& dictionary);

// The handler names to the script side of the browser's engine browser.
bool QVCefSendHandlerList(QVCefBrowser& browser);
// Clears the slot, sends the message and waits for the answer; false when it cannot be sent.
[[nodiscard]] bool QVCefSendAndWait(QVCefBrowser& browser,
                                    const QVWebEngineProcessMessage& message);
[[nodiscard]] bool QVCefExecuteScript(QVCefBrowser& browser, const std::string& script);
// The slot's answer as text: a string, or an integer written in decimal; false for a failure
// or another kind of value.
[[nodiscard]] bool QVCefResultToText(QVCefClient& client, std::string& r_text);
