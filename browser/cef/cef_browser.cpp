/*
 * Carries out a browser's properties, navigation and scripts by calling the engine browser and,
 * where the page must answer, waiting for the client's result slot. Create makes the client, asks
 * the engine for a browser and waits; the engine hands that browser over on a thread of its own,
 * so it sits behind a lock and each command works on its own shared copy. Commands issued before
 * that find no engine browser and fail or do nothing. Destroy closes the engine browser and cuts
 * the client's link back before the object goes away.
 */
#include "browser/cef/cef_browser.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "browser/cef/cef_client.h"
#include "browser/library_private.h"
#include "foundation/value.h"

namespace {

// The copy comes from the library's allocator and belongs to whoever receives it; null means the
// copy failed. It is made from a C string, so text after an embedded NUL is dropped.
char* CloneOrNull(const std::string& text) {
    char* copy = nullptr;
    return QVBrowserCStringClone(text.c_str(), copy) ? copy : nullptr;
}

// The style expression of a scrollbar's page.
const char* ScrollbarStyle(bool vertical) {
    // Used both to read the style and as the left side of the assignment, so the getter and setter
    // of a bar address the same property.
    return vertical ? "document.body.style.overflowY" : "document.body.style.overflowX";
}

// The script showing ("" leaves the page's own choice) or hiding the scroll bar.
std::string ScrollbarAssignment(bool vertical, bool enabled) {
    // The longest script, the one with "hidden", is 40 characters and its terminator, so it fits.
    char script[64];
    std::snprintf(script, sizeof script, "%s = \"%s\"", ScrollbarStyle(vertical),
                  enabled ? "" : "hidden");
    return script;
}

}  // namespace

// The condition is tested before the clock, so one that already holds succeeds even with 0
// seconds. The deadline is checked only between waits, so a single long host wait can run past it.
bool QVCefWaitUntilPolled(bool (*done)(void*), void* context, int seconds) {
    // A steady clock, so that a change of the system time neither stretches nor cuts the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done(context)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // The condition may have come true during the very wait that failed, so it is asked one
        // last time.
        if (!QVBrowserWait()) return done(context);
        // A host without a wait function gives no pause of its own.
        if (!QVBrowserLibraryHasWaitFunction())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

QVCefBrowser::QVCefBrowser(std::shared_ptr<QVCefEngineState> state) : m_state(std::move(state)) {
    QVCefAddUser(*m_state);
}

QVCefBrowser::~QVCefBrowser() {
    // Balances the QVCefAddUser of the constructor, so each browser counts as one user for its
    // whole life, including the time after Destroy.
    QVCefRemoveUser(*m_state);
    m_client.reset();
    std::lock_guard<std::mutex> guard(m_engine_lock);
    m_engine_browser.reset();
}

void QVCefBrowser::Destroy() {
    std::shared_ptr<QVWebEngineBrowser> engine_browser = GetEngineBrowser();
    // Called on a local copy with no lock held: a callback that asks for the engine browser during
    // the close would otherwise block on the same mutex.
    if (engine_browser != nullptr) engine_browser->Close(true);
    // The engine can hold the client longer than this object lives, and the client was given a
    // plain pointer to it. Clearing that pointer keeps late callbacks from reaching a browser that
    // is gone.
    if (m_client != nullptr) m_client->ClearOwner();
    QVMemoryDeallocate(m_handler_text);
    // After this GetJavaScriptHandlers answers an empty string instead of reading freed text, and
    // a repeated call frees nothing twice.
    m_handler_text = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_engine_lock);
        m_engine_browser.reset();
    }
    m_client.reset();
    QVBrowser::Destroy();
}

// Returns a shared copy, so the engine browser stays alive for the caller even if Destroy drops
// the member meanwhile. The lock covers just the copy, never a call into the engine.
std::shared_ptr<QVWebEngineBrowser> QVCefBrowser::GetEngineBrowser() {
    std::lock_guard<std::mutex> guard(m_engine_lock);
    return m_engine_browser;
}

std::vector<std::string> QVCefBrowser::GetHandlerList() {
    std::lock_guard<std::mutex> guard(m_handler_lock);
    return m_handler_list;
}

bool QVCefBrowser::Create() {
    m_client = std::make_shared<QVCefClient>(this, m_state);
    // Set before the browser is requested, so the first page already counts as HTML text when its
    // callbacks arrive and GetURL answers "" for it instead of the data URL.
    m_client->SetURLKind(kQVCefInitialURL, kQVCefURLKindHTMLText);
    QVWebEngine* engine;
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        engine = m_state->engine.get();
    }
    if (engine == nullptr) return false;
    QVWebEngineWindowInfo info;
    // The platform decides: when it fills in the window info the engine makes a native window,
    // otherwise the browser is made without one.
    bool requested = PlatformConfigureWindowInfo(info)
                         ? engine->CreateWindowedBrowser(m_client, kQVCefInitialURL, info)
                         : engine->CreateBrowser(m_client, kQVCefInitialURL);
    if (!requested) return false;
    // The engine browser may never come: the wait ends with the host's or after a while.
    return QVCefWaitUntil([this]() { return GetEngineBrowser() != nullptr; }, kQVCefCreateSeconds);
}

void QVCefBrowser::OnEngineBrowserCreated(const std::shared_ptr<QVWebEngineBrowser>& browser) {
    {
        std::lock_guard<std::mutex> guard(m_engine_lock);
        if (m_engine_browser != nullptr) return;
        m_engine_browser = browser;
    }
    // Wakes the wait in Create, after the pointer is stored and the lock released, because the
    // woken condition takes the same lock to see it.
    QVBrowserBreakWait();
}

void QVCefBrowser::OnEngineBrowserClosed(QVWebEngineBrowser&) {}

bool QVCefBrowser::PostAuthRequest(const QVCefAuthChallenge& challenge,
                                   const std::shared_ptr<QVWebEngineAuthCallback>& callback) {
    return QVCefAnswerAuthRequest(*this, challenge, callback);
}

bool QVCefAnswerAuthRequest(QVCefBrowser& browser, const QVCefAuthChallenge& challenge,
                            const std::shared_ptr<QVWebEngineAuthCallback>& callback) {
    std::string user_name, password;
    // May block for as long as the platform's prompt does, on whichever thread called.
    if (!browser.PlatformGetAuthCredentials(challenge, user_name, password)) return false;
    if (user_name.empty() || password.empty()) return false;
    callback->Continue(user_name, password);
    return true;
}

// ---- Properties -----------------------------------------------------------------------------

bool QVCefBrowser::GetBoolProperty(QVBrowserProperty property, bool& r_value) {
    switch (property) {
        case kQVBrowserPropertyVerticalScrollbarEnabled:
            r_value = GetVerticalScrollbarEnabled();
            break;
        case kQVBrowserPropertyHorizontalScrollbarEnabled:
            r_value = GetHorizontalScrollbarEnabled();
            break;
        case kQVBrowserPropertyAllowNewWindows:
            r_value = GetAllowNewWindows();
            break;
        case kQVBrowserPropertyEnableContextMenu:
            r_value = GetEnableContextMenu();
            break;
        case kQVBrowserPropertyAllowUserInteraction:
            r_value = GetAllowUserInteraction();
            break;
        case kQVBrowserPropertyIsSecure:
            r_value = GetIsSecure();
            break;
        default:
            // Nothing behind the id here: a defined answer, never what the caller left.
            r_value = false;
            break;
    }
    return true;
}

bool QVCefBrowser::SetBoolProperty(QVBrowserProperty property, bool value) {
    switch (property) {
        case kQVBrowserPropertyVerticalScrollbarEnabled:
            SetVerticalScrollbarEnabled(value);
            break;
        case kQVBrowserPropertyHorizontalScrollbarEnabled:
            SetHorizontalScrollbarEnabled(value);
            break;
        case kQVBrowserPropertyAllowNewWindows:
            SetAllowNewWindows(value);
            break;
        case kQVBrowserPropertyEnableContextMenu:
            SetEnableContextMenu(value);
            break;
        case kQVBrowserPropertyAllowUserInteraction:
            SetAllowUserInteraction(value);
            break;
        // The secure state also ends up here: it can only be read, so storing to it changes
        // nothing and still answers true.
        default:
            break;
    }
    return true;
}

bool QVCefBrowser::GetStringProperty(QVBrowserProperty property, char*& r_value) {
    switch (property) {
        case kQVBrowserPropertyUrl:
            // True means the property was handled, not that there is a string: the getter gives
            // null when its copy fails, and GetHTMLText also when there is no engine browser. The
            // caller checks the pointer as well.
            r_value = GetURL();
            return true;
        case kQVBrowserPropertyHtmlText:
            r_value = GetHTMLText();
            return true;
        case kQVBrowserPropertyUserAgent:
            r_value = GetUserAgent();
            return true;
        case kQVBrowserPropertyJavaScriptHandlers:
            return GetJavaScriptHandlers(r_value);
        default:
            r_value = CloneOrNull("");
            return true;
    }
}

bool QVCefBrowser::SetStringProperty(QVBrowserProperty property, const char* value) {
    switch (property) {
        case kQVBrowserPropertyHtmlText:
            (void)SetHTMLText(value);
            return true;
        case kQVBrowserPropertyUserAgent:
            SetUserAgent(value);
            return true;
        case kQVBrowserPropertyJavaScriptHandlers:
            return SetJavaScriptHandlers(value);
        // The URL is among the ids ignored here; a page is changed through GoToURL.
        default:
            return true;
    }
}

bool QVCefBrowser::GetIntegerProperty(QVBrowserProperty, int32_t& r_value) {
    // No integer property exists at this level, so every id reads as a defined 0.
    r_value = 0;
    return true;
}

bool QVCefBrowser::SetIntegerProperty(QVBrowserProperty, int32_t) {
    return true;
}

char* QVCefBrowser::GetUserAgent() {
    return CloneOrNull(m_user_agent);
}

void QVCefBrowser::SetUserAgent(const char* user_agent) {
    // Once a client exists it may read this string from an engine thread under its owner lock, so
    // the change goes through the client. Before Create there is no such reader and a plain
    // assignment will do.
    if (m_client != nullptr)
        m_client->SetOwnerUserAgent(m_user_agent, user_agent);
    else
        m_user_agent = user_agent != nullptr ? user_agent : "";
}

char* QVCefBrowser::GetHTMLText() {
    std::shared_ptr<QVWebEngineBrowser> engine_browser = GetEngineBrowser();
    if (engine_browser == nullptr || m_client == nullptr) return nullptr;
    // The source comes into the client's result slot, as a script's answer does.
    class SourceVisitor : public QVWebEngineStringVisitor {
    public:
        // The visitor shares ownership of the client, so a source that arrives after the wait has
        // given up still finds a live object to report to.
        SourceVisitor(std::shared_ptr<QVCefClient> client, int32_t request_id)
            : m_client(std::move(client)), m_request_id(request_id) {}
        void Visit(const std::string& text) override { m_client->ReceiveText(m_request_id, text); }

    private:
        std::shared_ptr<QVCefClient> m_client;
        int32_t m_request_id;
    };
    // Must precede the request: clearing afterwards could wipe an answer that came quickly, and
    // not clearing would let an earlier answer end the wait. The id travels with the visitor and
    // returns with the text.
    int32_t request_id = m_client->ClearResult();
    engine_browser->GetMainFrameSource(std::make_shared<SourceVisitor>(m_client, request_id));
    // The flag is read with acquire ordering, so that the slot's contents are looked at only after
    // it. The outcome of the wait is dropped, since QVCefResultToText below decides whether there
    // is a text.
    QVCefResultSlot& slot = m_client->GetResultSlot();
    (void)QVCefWaitUntil([&slot]() { return slot.received.load(std::memory_order_acquire); },
                         kQVCefCreateSeconds);
    std::string text;
    if (!QVCefResultToText(*m_client, text)) return nullptr;
    return CloneOrNull(text);
}

bool QVCefBrowser::SetHTMLText(const char* html) {
    // The page then counts as HTML text, so GetURL answers "" and the made-up base URL is not
    // reported to the host.
    return LoadHTMLText(html, kQVCefHTMLTextBaseURL);
}

bool QVCefBrowser::GetVerticalScrollbarEnabled() {
    std::string text;
    if (!QVCefExecuteScript(*this, ScrollbarStyle(true)) || !QVCefResultToText(*m_client, text))
        return false;
    // Anything but "hidden" counts as shown. Enabling writes "", which reads back as true;
    // disabling writes "hidden", which reads back as false. A false can also mean that the script
    // gave no answer.
    return text != "hidden";
}

bool QVCefBrowser::GetHorizontalScrollbarEnabled() {
    std::string text;
    if (!QVCefExecuteScript(*this, ScrollbarStyle(false)) || !QVCefResultToText(*m_client, text))
        return false;
    return text != "hidden";
}

void QVCefBrowser::SetVerticalScrollbarEnabled(bool enabled) {
    (void)QVCefExecuteScript(*this, ScrollbarAssignment(true, enabled));
}

void QVCefBrowser::SetHorizontalScrollbarEnabled(bool enabled) {
    (void)QVCefExecuteScript(*this, ScrollbarAssignment(false, enabled));
}

bool QVCefBrowser::GetAllowNewWindows() {
    // The flag is atomic, so a thread other than the one setting it can read it without a lock.
    return m_allow_new_windows;
}

void QVCefBrowser::SetAllowNewWindows(bool allow) {
    m_allow_new_windows = allow;
}

bool QVCefBrowser::GetEnableContextMenu() {
    return m_enable_context_menu;
}

void QVCefBrowser::SetEnableContextMenu(bool enable) {
    m_enable_context_menu = enable;
}

char* QVCefBrowser::GetURL() {
    // The kind follows the page: after LoadHTMLText this answers "", whatever base URL was given,
    // and after a GoToURL page the real address.
    if (m_client != nullptr && m_client->GetCurrentPageKind() == kQVCefURLKindHTMLText)
        return CloneOrNull("");
    std::shared_ptr<QVWebEngineBrowser> engine_browser = GetEngineBrowser();
    return CloneOrNull(engine_browser != nullptr ? engine_browser->GetMainFrameURL() : "");
}

bool QVCefBrowser::GetIsSecure() {
    std::shared_ptr<QVWebEngineBrowser> engine_browser = GetEngineBrowser();
    return engine_browser != nullptr && engine_browser->IsSecure();
}

bool QVCefBrowser::GetAllowUserInteraction() {
    bool allow = false;
    // A platform that cannot tell counts as not allowing interaction.
    return PlatformGetAllowUserInteraction(allow) && allow;
}

void QVCefBrowser::SetAllowUserInteraction(bool allow) {
    (void)PlatformSetAllowUserInteraction(allow);
}

bool QVCefBrowser::SetJavaScriptHandlers(const char* text) {
    char* copy = nullptr;
    // Copied before anything changes, so a failure leaves the old names and text in place, and
    // passing in the stored text itself works although it is freed below. Null is taken as "".
    if (!QVBrowserCStringClone(text != nullptr ? text : "", copy)) return false;
    std::vector<std::string> names;
    // An empty text gives no names at all, not one empty name.
    if (*copy != '\0') {
        // A line feed at the end gives a last, empty name.
        const char* start = copy;
        // The terminator ends a name just as a line feed does, so the last one needs no line feed:
        // "a\nb" gives "a" and "b", while "a\n" gives "a" and "".
        for (const char* at = copy;; ++at) {
            if (*at == '\n' || *at == '\0') {
                names.emplace_back(start, static_cast<size_t>(at - start));
                if (*at == '\0') break;
                start = at + 1;
            }
        }
    }
    {
        // The names were built beforehand, so the lock covers just the move. It is released before
        // the list is sent, because GetHandlerList takes the same mutex and would block if called
        // while it is held.
        std::lock_guard<std::mutex> guard(m_handler_lock);
        m_handler_list = std::move(names);
    }
    QVCefSendHandlerList(*this);
    QVMemoryDeallocate(m_handler_text);
    m_handler_text = copy;
    return true;
}

bool QVCefBrowser::GetJavaScriptHandlers(char*& r_text) {
    // The caller gets its own copy of the text exactly as it was set, line feeds included, or ""
    // when none has been set.
    return QVBrowserCStringClone(m_handler_text != nullptr ? m_handler_text : "", r_text);
}

// ---- Commands -------------------------------------------------------------------------------

void* QVCefBrowser::GetNativeLayer() {
    void* layer = nullptr;
    return PlatformGetNativeLayer(layer) ? layer : nullptr;
}

bool QVCefBrowser::GetRect(QVBrowserRect& r_rect) {
    return PlatformGetRect(r_rect);
}

bool QVCefBrowser::SetRect(const QVBrowserRect& rect) {
    return PlatformSetRect(rect);
}

bool QVCefBrowser::GoBack() {
    std::shared_ptr<QVWebEngineBrowser> engine_browser = GetEngineBrowser();
    // Without an engine browser there is nothing to step through, and the command still answers
    // true; the three commands after this one do the same. GoToURL and LoadHTMLText answer false
    // instead.
    if (engine_browser != nullptr) engine_browser->GoBack();
    return true;
}

bool QVCefBrowser::GoForward() {
    std::shared_ptr<QVWebEngineBrowser> engine_browser = GetEngineBrowser();
    if (engine_browser != nullptr) engine_browser->GoForward();
    return true;
}

bool QVCefBrowser::Reload() {
    std::shared_ptr<QVWebEngineBrowser> engine_browser = GetEngineBrowser();
    if (engine_browser != nullptr) engine_browser->Reload();
    return true;
}

bool QVCefBrowser::StopLoading() {
    std::shared_ptr<QVWebEngineBrowser> engine_browser = GetEngineBrowser();
    if (engine_browser != nullptr) engine_browser->StopLoad();
    return true;
}

bool QVCefBrowser::GoToURL(const char* url) {
    std::shared_ptr<QVWebEngineBrowser> engine_browser = GetEngineBrowser();
    if (engine_browser == nullptr || url == nullptr || m_client == nullptr) return false;
    // Recorded before the load starts, so callbacks for the new page already find its kind.
    m_client->SetURLKind(url, kQVCefURLKindHost);
    return engine_browser->LoadURL(url);
}

bool QVCefBrowser::LoadHTMLText(const char* html, const char* base_url) {
    std::shared_ptr<QVWebEngineBrowser> engine_browser = GetEngineBrowser();
    if (engine_browser == nullptr || m_client == nullptr) return false;
    // Null or empty text becomes a minimal document, so the engine gets a page to load and the old
    // one is replaced.
    const char* text =
        html != nullptr && *html != '\0' ? html : "<html><head></head><body></body></html>";
    std::string base = base_url != nullptr ? base_url : "";
    // The kind is recorded under the very string handed to LoadString below; the two must stay
    // equal for the client to recognise the page. A null base URL is recorded as "".
    m_client->SetURLKind(base, kQVCefURLKindHTMLText);
    return engine_browser->LoadString(text, base);
}

bool QVCefBrowser::EvaluateJavaScript(const char* script, char*& r_result) {
    if (script == nullptr || m_client == nullptr) return false;
    std::string text;
    // The script has to finish first, since its answer is read from the client's result slot.
    if (!QVCefExecuteScript(*this, script) || !QVCefResultToText(*m_client, text)) return false;
    char* copy = CloneOrNull(text);
    if (copy == nullptr) return false;
    // Assigned only once everything has succeeded, so the caller's pointer is untouched on
    // failure.
    r_result = copy;
    return true;
}
