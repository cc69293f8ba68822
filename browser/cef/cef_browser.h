// The browser object over a web engine: properties, navigation and scripts through the engine
// browser, with the client that turns the engine's callbacks into the library's events.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "browser/cef/cef_engine.h"
#include "browser/cef/web_engine.h"

class QVCefClient;

// The page every browser shows first.
constexpr const char* kQVCefInitialURL = "data:text/html;charset=utf-8,";
// The base URL of HTML text set as a property: the reserved top-level name never resolves.
constexpr const char* kQVCefHTMLTextBaseURL = "http://qv-html.invalid/";
// How long Create waits for the engine browser.
constexpr int kQVCefCreateSeconds = 10;

class QVCefBrowser : public QVBrowser {
public:
    explicit QVCefBrowser(std::shared_ptr<QVCefEngineState> state);
    ~QVCefBrowser() override;

    void Destroy() override;
    void* GetNativeLayer() override;
    bool GetRect(QVBrowserRect& r_rect) override;
    bool SetRect(const QVBrowserRect& rect) override;
    bool GetBoolProperty(QVBrowserProperty property, bool& r_value) override;
    bool SetBoolProperty(QVBrowserProperty property, bool value) override;
    bool GetStringProperty(QVBrowserProperty property, char*& r_value) override;
    bool SetStringProperty(QVBrowserProperty property, const char* value) override;
    bool GetIntegerProperty(QVBrowserProperty property, int32_t& r_value) override;
    bool SetIntegerProperty(QVBrowserProperty property, int32_t value) override;
    bool GoBack() override;
    bool GoForward() override;
    bool GoToURL(const char* url) override;
    bool LoadHTMLText(const char* html, const char* base_url) override;
    bool StopLoading() override;
    bool Reload() override;
    bool EvaluateJavaScript(const char* script, char*& r_result) override;

    virtual char* GetUserAgent();
    virtual char* GetHTMLText();
    virtual bool SetHTMLText(const char* html);
    virtual bool GetVerticalScrollbarEnabled();
    virtual void SetVerticalScrollbarEnabled(bool enabled);
    virtual bool GetHorizontalScrollbarEnabled();
    virtual void SetHorizontalScrollbarEnabled(bool enabled);
    virtual void SetUserAgent(const char* user_agent);
    virtual bool GetAllowNewWindows();
    virtual void SetAllowNewWindows(bool allow);
    virtual bool GetEnableContextMenu();
    virtual void SetEnableContextMenu(bool enable);
    virtual char* GetURL();
    virtual bool GetIsSecure();
    virtual bool GetAllowUserInteraction();
    virtual void SetAllowUserInteraction(bool allow);
    virtual bool SetJavaScriptHandlers(const char* text);
    virtual bool GetJavaScriptHandlers(char*& r_text);

    virtual bool PlatformGetRect(QVBrowserRect& r_rect) = 0;
    virtual bool PlatformSetRect(const QVBrowserRect& rect) = 0;
    virtual bool PlatformGetNativeLayer(void*& r_layer) = 0;
    virtual bool PlatformGetAuthCredentials(const QVCefAuthChallenge& challenge,
                                            std::string& r_user_name, std::string& r_password) = 0;
    virtual bool PlatformGetAllowUserInteraction(bool& r_allow) = 0;
    virtual bool PlatformSetAllowUserInteraction(bool allow) = 0;
    // The native window the engine browser is to make; false for a browser without one.
    virtual bool PlatformConfigureWindowInfo(QVWebEngineWindowInfo& r_info) {
        (void)r_info;
        return false;
    }

    // From an engine thread: the first engine browser is kept.
    virtual void OnEngineBrowserCreated(const std::shared_ptr<QVWebEngineBrowser>& browser);
    virtual void OnEngineBrowserClosed(QVWebEngineBrowser& browser);
    // From an engine thread: the request is answered now or later (true), or refused. Here
    // the platform's prompt is asked at once; a browser that delivers its events on the engine
    // thread asks there, so that no engine thread waits for the user.
    [[nodiscard]] virtual bool PostAuthRequest(
        const QVCefAuthChallenge& challenge,
        const std::shared_ptr<QVWebEngineAuthCallback>& callback);

    // Makes the engine browser and waits for it (at most kQVCefCreateSeconds, and no longer
    // than the host's wait lets it).
    [[nodiscard]] bool Create();

    std::shared_ptr<QVWebEngineBrowser> GetEngineBrowser();
    const std::shared_ptr<QVCefClient>& GetClient() const { return m_client; }
    QVCefEngineState& GetState() { return *m_state; }
    // Read by the client under its owner lock.
    const std::string& GetUserAgentText() const { return m_user_agent; }
    std::vector<std::string> GetHandlerList();

private:
    std::shared_ptr<QVCefEngineState> m_state;
    std::mutex m_engine_lock;
    std::shared_ptr<QVWebEngineBrowser> m_engine_browser;
    std::shared_ptr<QVCefClient> m_client;
    std::string m_user_agent;
    char* m_handler_text = nullptr;
    std::mutex m_handler_lock;
    std::vector<std::string> m_handler_list;
    std::atomic<bool> m_enable_context_menu{true};
    std::atomic<bool> m_allow_new_windows{false};
};

// The browser made by the factory here: headless, its events queued by the engine's threads
// and delivered on the engine thread, in order, by a run-loop action of the library.
QVCefBrowser* QVCefBrowserMake(std::shared_ptr<QVCefEngineState> state, void* parent_view);

// Asks the platform's prompt and gives the callback its answer when both a user name and a
// password came back; false (the callback untouched) otherwise.
[[nodiscard]] bool QVCefAnswerAuthRequest(QVCefBrowser& browser,
                                          const QVCefAuthChallenge& challenge,
                                          const std::shared_ptr<QVWebEngineAuthCallback>& callback);

// Waits through the host's wait function until done() holds, the host's wait answers false or
// the seconds have passed; whether done() holds at the end.
template <typename Done>
bool QVCefWaitUntil(Done done, int seconds);
bool QVCefWaitUntilPolled(bool (*done)(void*), void* context, int seconds);

template <typename Done>
bool QVCefWaitUntil(Done done, int seconds) {
    return QVCefWaitUntilPolled([](void* context) { return (*static_cast<Done*>(context))(); },
                                &done, seconds);
}
