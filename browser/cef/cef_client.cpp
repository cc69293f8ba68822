/*
 * Turns the engine's callbacks into calls on the owning browser, and carries script requests out
 * and their answers back. Callbacks that use the owner hold m_owner_lock while they do, so once
 * ClearOwner returns none of them is still using it and later ones find null. Load state lives in
 * tables keyed by URL and by frame: an error noted by OnLoadError is reported and removed by
 * OnLoadEnd. Where the owner's and the tables' locks are both needed, the owner's is taken first,
 * and new code must keep that order. A script request clears a numbered result slot, sends its
 * message, and waits until the answer with that number fills the slot.
 */
#include "browser/cef/cef_client.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "browser/cef/cef_browser.h"
#include "browser/library_private.h"
#include "foundation/value.h"

namespace {

constexpr int32_t kErrorAborted = -3;
constexpr int32_t kErrorUnknownScheme = -302;
// How long a script's answer is waited for.
constexpr int kResultSeconds = 10;

// The position in this table is what travels in the challenge and goes to QVCefFormatAuthTexts, so
// reordering entries changes their meaning there: "ntlm" is 2. The comparison is exact, and lower
// case is expected.
const char* const kAuthSchemes[] = {"basic", "digest", "ntlm", "negotiate", "spdyproxy"};

bool EqualCaseless(const std::string& left, const char* right) {
    return QVBrowserCStringEqualCaseless(left.c_str(), right);
}

}  // namespace

QVCefClient::QVCefClient(QVCefBrowser* owner, std::shared_ptr<QVCefEngineState> state)
    : m_state(std::move(state)), m_owner(owner) {}

// Taking the lock makes this wait for a callback that is using the owner, so the owner may go away
// after it returns. It must not be called from inside such a callback, which already holds the
// lock.
void QVCefClient::ClearOwner() {
    std::lock_guard<std::mutex> guard(m_owner_lock);
    m_owner = nullptr;
}

// The string is changed under the lock that OnBeforeResourceLoad holds while it reads the owner's
// user agent, so a request does not see it half written. Null clears it.
void QVCefClient::SetOwnerUserAgent(std::string& x_user_agent, const char* user_agent) {
    std::lock_guard<std::mutex> guard(m_owner_lock);
    x_user_agent = user_agent != nullptr ? user_agent : "";
}

void QVCefClient::SetURLKind(const std::string& url, QVCefURLKind kind) {
    std::lock_guard<std::mutex> guard(m_tables_lock);
    m_url_kinds[url] = kind;
}

// Takes no lock itself: the caller must hold m_tables_lock. A URL without an entry gives
// kQVCefURLKindNone.
QVCefURLKind QVCefClient::LookUpKind(const std::string& url) {
    auto found = m_url_kinds.find(url);
    return found != m_url_kinds.end() ? found->second : kQVCefURLKindNone;
}

QVCefURLKind QVCefClient::GetCurrentPageKind() {
    std::lock_guard<std::mutex> guard(m_tables_lock);
    return m_current_page_kind;
}

std::string QVCefClient::GetLastResourceURL() {
    std::lock_guard<std::mutex> guard(m_tables_lock);
    return m_last_resource_url;
}

// Opens the slot for a new request and returns the number its answer must carry. Whatever an
// earlier request left in the slot is dropped.
int32_t QVCefClient::ClearResult() {
    std::lock_guard<std::mutex> guard(m_result_lock);
    m_result.received.store(false, std::memory_order_release);
    m_result.success = false;
    m_result.value_type = 0;
    m_result.integer_value = 0;
    m_result.string_value.clear();
    // Numbers wrap from 2147483647 to 1, because adding one to the largest signed value is
    // undefined.
    m_last_request_id = m_last_request_id == INT32_MAX ? 1 : m_last_request_id + 1;
    m_result.request_id = m_last_request_id;
    return m_last_request_id;
}

void QVCefClient::ReceiveText(int32_t request_id, const std::string& text) {
    {
        std::lock_guard<std::mutex> guard(m_result_lock);
        // Only the first answer to the current request is taken. If the wait for request 7 ended
        // and request 8 has begun, a late text for 7 stops here.
        if (request_id != m_result.request_id || m_result.received.load(std::memory_order_acquire))
            return;
        m_result.success = true;
        m_result.string_value = text;
        m_result.value_type = 5;
        // This store must come last. A reader that sees received as true through an acquire load
        // also sees the fields written before it, which lets the waiting side read the slot
        // without the lock.
        m_result.received.store(true, std::memory_order_release);
    }
    QVBrowserBreakWait();
}

// ---- Life span ------------------------------------------------------------------------------

bool QVCefClient::OnBeforePopup(QVWebEngineBrowser& browser, const std::string&,
                                QVWebEnginePopupInfo& r_info) {
    std::lock_guard<std::mutex> guard(m_owner_lock);
    if (m_owner == nullptr) return false;
    // The popup gets no window of its own because it serves only to learn the URL: OnBeforeBrowse
    // passes that to the owner and closes the popup.
    r_info.windowless = true;
    r_info.parent_window = browser.GetWindowHandle();
    return true;
}

void QVCefClient::OnAfterCreated(const std::shared_ptr<QVWebEngineBrowser>& browser) {
    bool orphan = false;
    {
        std::lock_guard<std::mutex> guard(m_owner_lock);
        // The first browser created becomes the main one and the rest count as popups. Only the
        // latest popup's identifier is kept.
        if (m_main_browser_id == 0) {
            m_main_browser_id = browser->GetIdentifier();
            if (m_owner != nullptr)
                m_owner->OnEngineBrowserCreated(browser);
            else
                orphan = true;
        } else {
            m_popup_browser_id = browser->GetIdentifier();
        }
    }
    // An orphan is counted too, before it is closed, so that the QVCefRemoveUser in OnBeforeClose
    // has a matching add.
    QVCefAddUser(*m_state);
    // A browser whose owner gave up waiting for it would otherwise stay open unseen.
    if (orphan) browser->Close(true);
}

void QVCefClient::OnBeforeClose(QVWebEngineBrowser& browser) {
    {
        std::lock_guard<std::mutex> guard(m_owner_lock);
        if (m_owner != nullptr) m_owner->OnEngineBrowserClosed(browser);
    }
    QVCefRemoveUser(*m_state);
}

// ---- Requests -------------------------------------------------------------------------------

bool QVCefClient::OnBeforeBrowse(QVWebEngineBrowser& browser, const QVWebEngineFrame&,
                                 const std::string& url, bool user_gesture, bool) {
    std::lock_guard<std::mutex> guard(m_owner_lock);
    if (m_owner == nullptr) return false;
    int32_t popup = m_popup_browser_id;
    // Zero means that no popup has been created yet.
    if (popup != 0 && browser.GetIdentifier() == popup) {
        // A window the page opened: its page comes into this browser instead.
        if (!m_owner->GoToURL(url.c_str())) {
            // Nothing to add: the page stays as it was.
        }
        browser.Close(true);
        return true;
    }
    // The kind is noted before the load starts, so OnLoadStart can find it under the same URL.
    // OnLoadEnd removes it again.
    if (user_gesture) SetURLKind(url, kQVCefURLKindUserGesture);
    return true;
}

bool QVCefClient::OnBeforeResourceLoad(QVWebEngineBrowser&, const QVWebEngineFrame&,
                                       const std::string& url, QVWebEngineHeaderMap& r_headers) {
    std::lock_guard<std::mutex> guard(m_owner_lock);
    if (m_owner == nullptr) return false;
    {
        std::lock_guard<std::mutex> tables(m_tables_lock);
        // A page given as HTML text returns early: its URL does not become the last resource URL,
        // and its headers stay as they are.
        if (LookUpKind(url) == kQVCefURLKindHTMLText) return true;
        m_last_resource_url = url;
    }
    const std::string& user_agent = m_owner->GetUserAgentText();
    if (!user_agent.empty()) {
        // Every spelling of the header is removed, so that exactly one is left after the append.
        // The index stays put after an erase because the next header slides into its place: in
        // Accept, User-Agent, user-agent, Host, index 1 is erased twice and then holds Host.
        for (size_t index = 0; index < r_headers.size();) {
            if (EqualCaseless(r_headers[index].first, "User-Agent"))
                r_headers.erase(r_headers.begin() + static_cast<std::ptrdiff_t>(index));
            else
                index += 1;
        }
        r_headers.emplace_back("User-Agent", user_agent);
    }
    return true;
}

bool QVCefClient::GetAuthCredentials(QVWebEngineBrowser&, bool is_proxy, const std::string& origin,
                                     const std::string& host, int32_t port,
                                     const std::string& realm, const std::string& scheme,
                                     const std::shared_ptr<QVWebEngineAuthCallback>& callback) {
    std::lock_guard<std::mutex> guard(m_owner_lock);
    // Without an owner the browser is closing: the request is cancelled, never left open.
    if (m_owner == nullptr) return false;
    uint32_t index = 0;
    while (index < std::size(kAuthSchemes) && scheme != kAuthSchemes[index])
        index += 1;
    // A scheme outside the table is refused, since there would be no index to describe it by.
    if (index == std::size(kAuthSchemes)) return false;
    // The challenge's own host and port are shown, never those of another resource.
    QVCefAuthChallenge challenge{is_proxy, host, port, realm, index, origin, {}};
    if (!QVCefFormatAuthTexts(origin, realm, index, challenge.texts)) return false;
    // The texts must be filled in before this, because the browser may copy the challenge and show
    // it later. The queued browser does so, which keeps a prompt from running while m_owner_lock
    // is held.
    return m_owner->PostAuthRequest(challenge, callback);
}

// ---- Loads ----------------------------------------------------------------------------------

void QVCefClient::OnLoadStart(QVWebEngineBrowser&, const QVWebEngineFrame& frame) {
    std::lock_guard<std::mutex> guard(m_owner_lock);
    if (m_owner == nullptr) return;
    // The handler names are sent again at each load start, whichever frame it is for, and before
    // the owner hears of the load.
    QVCefSendHandlerList(*m_owner);
    std::string url;
    bool has_error;
    QVCefURLKind kind;
    {
        std::lock_guard<std::mutex> tables(m_tables_lock);
        // An error noted for this frame means that the start belongs to the failed URL. It raises
        // no begin event and leaves the current page's kind alone, and the entry stays for
        // OnLoadEnd to report.
        auto error = m_frame_errors.find(frame.id);
        has_error = error != m_frame_errors.end();
        url = has_error ? error->second.failed_url : frame.url;
        kind = LookUpKind(url);
        if (frame.is_main && !has_error) m_current_page_kind = kind;
    }
    // HTML text in the main frame raises no load events, here or in OnLoadEnd. The same kind in a
    // subframe is still reported.
    if (frame.is_main && kind == kQVCefURLKindHTMLText) return;
    if (has_error) return;
    // A main frame load reports navigation first and then document, and OnLoadEnd reports them in
    // reverse, so the document events nest inside the navigation events. A subframe raises
    // document events only.
    if (frame.is_main) m_owner->OnNavigationBegin(false, url.c_str());
    m_owner->OnDocumentLoadBegin(!frame.is_main, url.c_str());
}

void QVCefClient::OnLoadEnd(QVWebEngineBrowser&, const QVWebEngineFrame& frame, int32_t) {
    std::lock_guard<std::mutex> guard(m_owner_lock);
    if (m_owner == nullptr) return;
    std::string url;
    bool has_error;
    FrameError error;
    QVCefURLKind kind;
    {
        std::lock_guard<std::mutex> tables(m_tables_lock);
        auto found = m_frame_errors.find(frame.id);
        has_error = found != m_frame_errors.end();
        if (has_error) {
            error = found->second;
            // The entry is copied and erased at once, or the frame's next load would be taken for
            // a failed one as well.
            m_frame_errors.erase(found);
        }
        url = has_error ? error.failed_url : frame.url;
        kind = LookUpKind(url);
        // The kind is read before its entry goes. It holds for one load, so loading the URL again
        // later starts without it.
        m_url_kinds.erase(url);
    }
    if (frame.is_main && kind == kQVCefURLKindHTMLText) return;
    if (!has_error) {
        m_owner->OnDocumentLoadComplete(!frame.is_main, url.c_str());
        if (frame.is_main) m_owner->OnNavigationComplete(false, url.c_str());
    } else {
        m_owner->OnDocumentLoadFailed(!frame.is_main, url.c_str(), error.error_text.c_str());
        if (frame.is_main)
            m_owner->OnNavigationFailed(false, url.c_str(), error.error_text.c_str());
    }
}

void QVCefClient::OnLoadError(QVWebEngineBrowser&, const QVWebEngineFrame& frame,
                              int32_t error_code, const std::string& error_text,
                              const std::string& failed_url) {
    // A scheme the engine does not know is handed to the owner at once as unhandled. It leaves no
    // entry in the error table, so OnLoadEnd does not report it as a failure.
    if (error_code == kErrorUnknownScheme) {
        std::lock_guard<std::mutex> guard(m_owner_lock);
        if (m_owner != nullptr)
            m_owner->OnNavigationRequestUnhandled(!frame.is_main, failed_url.c_str());
        return;
    }
    // An aborted load leaves no entry either, and so raises no failure event.
    if (error_code == kErrorAborted) return;
    std::lock_guard<std::mutex> tables(m_tables_lock);
    // The failure is only stored here, and the owner hears of it in OnLoadEnd. A second error for
    // the same frame replaces the first.
    m_frame_errors[frame.id] = {failed_url, error_text, error_code};
}

// ---- Menus, drags and messages --------------------------------------------------------------

void QVCefFilterContextMenu(QVWebEngineMenu& menu) {
    using ItemType = QVWebEngineMenu::ItemType;
    uint32_t count = menu.GetCount();
    ItemType last = ItemType::kNone;
    uint32_t index = 0;
    // The index moves on only past an item that stays, and count shrinks with each removal. From
    // 110, separator, 130, separator, 113 the item 130 goes, then the second separator because the
    // last kept item is a separator, leaving 110, separator, 113.
    while (index < count) {
        ItemType type = menu.GetTypeAt(index);
        bool keep;
        if (type == ItemType::kSubmenu) {
            QVWebEngineMenu* submenu = menu.GetSubmenuAt(index);
            // The submenu is filtered first, because whether it stays depends on what is left in
            // it: an empty one is removed.
            if (submenu != nullptr) QVCefFilterContextMenu(*submenu);
            keep = submenu != nullptr && submenu->GetCount() > 0;
        } else if (type == ItemType::kSeparator) {
            keep = last != ItemType::kSeparator;
        } else {
            int32_t id = menu.GetCommandIdAt(index);
            // Undo to select all, and the spelling suggestions.
            keep = (id >= 110 && id <= 116) || (id >= 200 && id <= 206);
        }
        // An item that could not be removed is treated as kept. Without moving past it the loop
        // would not end.
        if (!keep && menu.RemoveAt(index)) {
            count -= 1;
            continue;
        }
        last = type;
        index += 1;
    }
    // A separator is judged by what comes before it, so one that ends up last can be dropped only
    // after the loop.
    if (last == ItemType::kSeparator && count > 0) (void)menu.RemoveAt(count - 1);
}

void QVCefClient::OnBeforeContextMenu(QVWebEngineBrowser&, QVWebEngineMenu& menu) {
    std::lock_guard<std::mutex> guard(m_owner_lock);
    if (m_owner == nullptr) return;
    if (m_owner->GetEnableContextMenu())
        QVCefFilterContextMenu(menu);
    else
        menu.Clear();
}

bool QVCefClient::OnDragEnter(QVWebEngineBrowser&) {
    return true;
}

bool QVCefClient::OnProcessMessageReceived(QVWebEngineBrowser&,
                                           const QVWebEngineProcessMessage& message) {
    using Type = QVWebEngineValue::Type;
    // The arguments are success, value and, optionally, the request's number, which is the one
    // QVCefSendAndWait appended to its message.
    if (message.name == "cefbrowser_result") {
        if (message.arguments.size() >= 2) {
            const QVWebEngineValue& success = message.arguments[0];
            const QVWebEngineValue& value = message.arguments[1];
            std::lock_guard<std::mutex> guard(m_result_lock);
            // An answer to a request whose wait ended must not answer the next one; an answer
            // without an identifier is taken for the latest request.
            bool stale = message.arguments.size() >= 3 &&
                         (message.arguments[2].type != Type::kInt ||
                          message.arguments[2].int_value != m_result.request_id);
            bool already = m_result.received.load(std::memory_order_acquire);
            // A value that is neither integer nor string leaves the slot open, so the waiting side
            // goes on until an accepted answer comes or its time runs out.
            if (!stale && !already && (value.type == Type::kInt || value.type == Type::kString)) {
                m_result.success = success.type == Type::kBool && success.bool_value;
                if (value.type == Type::kInt) {
                    m_result.integer_value = value.int_value;
                    m_result.value_type = 3;
                } else {
                    m_result.string_value = value.string_value;
                    m_result.value_type = 5;
                }
                m_result.received.store(true, std::memory_order_release);
            }
        }
        // The wake-up comes after the lock is released and also for a dropped answer. That does no
        // harm, because the waiting side tests received again.
        QVBrowserBreakWait();
        return true;
    }
    if (message.name == "cefbrowser_js_handler") {
        std::lock_guard<std::mutex> guard(m_owner_lock);
        // A malformed call, or one without an owner, still returns true: the message is known by
        // its name and is simply dropped.
        if (m_owner == nullptr || message.arguments.size() < 2) return true;
        const QVWebEngineValue& name = message.arguments[0];
        const QVWebEngineValue& arguments = message.arguments[1];
        if (name.type != Type::kString || arguments.type != Type::kList) return true;
        // Only the names the host gave may reach its handler, whatever the page sends.
        std::vector<std::string> names = m_owner->GetHandlerList();
        if (std::find(names.begin(), names.end(), name.string_value) == names.end()) return true;
        QVBrowserListRef list = QVCefListToBrowserList(arguments.list);
        // The conversion is all or nothing, so a list with an unsupported value or too deep a
        // nesting does not reach the handler at all.
        if (list == nullptr) return true;
        m_owner->OnJavaScriptCall(name.string_value.c_str(), list);
        // This gives back the reference from the conversion. A browser that delivers the call
        // later must have taken its own during the call.
        list->Release();
        return true;
    }
    return false;
}

// ---- Values ---------------------------------------------------------------------------------

namespace {

// Limits the recursion, since the nesting depth comes from the message. The outermost container
// has depth 0, so depth 64 is still converted, and depth 65 makes the whole conversion fail.
constexpr uint32_t kMaximumDepth = 64;

QVBrowserListRef ListFrom(const std::vector<QVWebEngineValue>& items, uint32_t depth);
QVBrowserDictionaryRef DictionaryFrom(const std::vector<QVWebEngineEntry>& entries, uint32_t depth);

// Handles the value types once for both containers: the store knows the place, an index or a key,
// and this function picks the setter. False means that nothing usable was stored, and the caller
// then gives up its whole container.
template <typename Store>
bool StoreValue(const QVWebEngineValue& value, uint32_t depth, Store store) {
    using Type = QVWebEngineValue::Type;
    switch (value.type) {
        case Type::kBool:
            return store.Boolean(value.bool_value);
        case Type::kInt:
            return store.Integer(value.int_value);
        case Type::kDouble:
            return store.Double(value.double_value);
        case Type::kString:
            return store.String(value.string_value.c_str());
        case Type::kList: {
            QVBrowserListRef list = ListFrom(value.list, depth + 1);
            bool stored = list != nullptr && store.List(list);
            // The nested container is released whether or not it was stored, as this function's
            // own reference is no longer needed.
            if (list != nullptr) list->Release();
            return stored;
        }
        case Type::kDictionary: {
            QVBrowserDictionaryRef dictionary = DictionaryFrom(value.dictionary, depth + 1);
            bool stored = dictionary != nullptr && store.Dictionary(dictionary);
            if (dictionary != nullptr) dictionary->Release();
            return stored;
        }
        default:
            return false;
    }
}

struct ListStore {
    QVBrowserListRef list;
    uint32_t index;
    bool Boolean(bool value) { return QVBrowserListSetBoolean(list, index, value); }
    bool Integer(int32_t value) { return QVBrowserListSetInteger(list, index, value); }
    bool Double(double value) { return QVBrowserListSetDouble(list, index, value); }
    bool String(const char* value) { return QVBrowserListSetUTF8String(list, index, value); }
    bool List(QVBrowserListRef value) { return QVBrowserListSetList(list, index, value); }
    bool Dictionary(QVBrowserDictionaryRef value) {
        return QVBrowserListSetDictionary(list, index, value);
    }
};

struct DictionaryStore {
    QVBrowserDictionaryRef dictionary;
    // Borrowed from the entry being converted, so a store must not outlive that entry.
    const char* key;
    bool Boolean(bool value) { return QVBrowserDictionarySetBoolean(dictionary, key, value); }
    bool Integer(int32_t value) { return QVBrowserDictionarySetInteger(dictionary, key, value); }
    bool Double(double value) { return QVBrowserDictionarySetDouble(dictionary, key, value); }
    bool String(const char* value) {
        return QVBrowserDictionarySetUTF8String(dictionary, key, value);
    }
    bool List(QVBrowserListRef value) { return QVBrowserDictionarySetList(dictionary, key, value); }
    bool Dictionary(QVBrowserDictionaryRef value) {
        return QVBrowserDictionarySetDictionary(dictionary, key, value);
    }
};

QVBrowserListRef ListFrom(const std::vector<QVWebEngineValue>& items, uint32_t depth) {
    // The size is checked before the cast to 32 bits, which would otherwise cut it short and leave
    // the list with too few places.
    if (depth > kMaximumDepth || items.size() > UINT32_MAX) return nullptr;
    QVBrowserListRef list = nullptr;
    if (!QVBrowserListCreate(list, static_cast<uint32_t>(items.size()))) return nullptr;
    for (uint32_t index = 0; index < items.size(); ++index) {
        if (!StoreValue(items[index], depth, ListStore{list, index})) {
            // One failed item discards the partly filled list. Nested containers are already
            // released by StoreValue, so this is the only reference left to give back here.
            list->Release();
            return nullptr;
        }
    }
    return list;
}

QVBrowserDictionaryRef DictionaryFrom(const std::vector<QVWebEngineEntry>& entries,
                                      uint32_t depth) {
    if (depth > kMaximumDepth || entries.size() > UINT32_MAX) return nullptr;
    // Built like ListFrom, to which it is tied through StoreValue: each level of either kind adds
    // one to the same depth.
    QVBrowserDictionaryRef dictionary = nullptr;
    if (!QVBrowserDictionaryCreate(dictionary, static_cast<uint32_t>(entries.size())))
        return nullptr;
    for (const auto& entry : entries) {
        if (!StoreValue(entry.value, depth, DictionaryStore{dictionary, entry.key.c_str()})) {
            dictionary->Release();
            return nullptr;
        }
    }
    return dictionary;
}

}  // namespace

QVBrowserListRef QVCefListToBrowserList(const std::vector<QVWebEngineValue>& list) {
    return ListFrom(list, 0);
}

QVBrowserDictionaryRef QVCefDictionaryToBrowserDictionary(
    const std::vector<QVWebEngineEntry>& dictionary) {
    return DictionaryFrom(dictionary, 0);
}

// ---- Messages to the script side ------------------------------------------------------------

bool QVCefSendHandlerList(QVCefBrowser& browser) {
    std::shared_ptr<QVWebEngineBrowser> engine_browser = browser.GetEngineBrowser();
    // Having no engine browser yet is not a failure, because OnLoadStart sends the list when a
    // page begins to load.
    if (engine_browser == nullptr) return true;
    std::vector<QVWebEngineValue> names;
    for (const std::string& name : browser.GetHandlerList())
        names.push_back(QVWebEngineValue::String(name));
    QVWebEngineProcessMessage message{"cebrowser_request_set_js_handler_list",
                                      {QVWebEngineValue::List(std::move(names))}};
    (void)engine_browser->SendProcessMessage(message);
    return true;
}

// True means that the message was sent, not that an answer came: the end of the wait is not
// reported. Callers find out through QVCefResultToText, which checks the slot.
bool QVCefSendAndWait(QVCefBrowser& browser, const QVWebEngineProcessMessage& message) {
    std::shared_ptr<QVWebEngineBrowser> engine_browser = browser.GetEngineBrowser();
    QVCefClient* client = browser.GetClient().get();
    if (engine_browser == nullptr || client == nullptr) return false;
    // The slot is cleared before sending, or a quick answer could arrive first and be wiped.
    int32_t identifier = client->ClearResult();
    QVWebEngineProcessMessage request = message;
    // The number goes last, after the message's own arguments: a script sent as request 8 travels
    // as the script followed by 8. The caller's message is left unchanged because a copy is
    // extended.
    request.arguments.push_back(QVWebEngineValue::Int(identifier));
    if (!engine_browser->SendProcessMessage(request)) return false;
    // The wait reads only the atomic flag, without the result lock, so it does not block the
    // thread that delivers the answer.
    QVCefResultSlot& slot = client->GetResultSlot();
    (void)QVCefWaitUntil([&slot]() { return slot.received.load(std::memory_order_acquire); },
                         kResultSeconds);
    return true;
}

bool QVCefExecuteScript(QVCefBrowser& browser, const std::string& script) {
    QVWebEngineProcessMessage message{"cefbrowser_request_execute_script",
                                      {QVWebEngineValue::String(script)}};
    return QVCefSendAndWait(browser, message);
}

// False covers three cases alike: no answer yet, a script that reported failure, and a value of
// another type. The text is left untouched then.
bool QVCefResultToText(QVCefClient& client, std::string& r_text) {
    QVCefResultSlot& slot = client.GetResultSlot();
    if (!slot.received.load(std::memory_order_acquire) || !slot.success) return false;
    if (slot.value_type == 5) {
        r_text = slot.string_value;
        return true;
    }
    if (slot.value_type == 3) {
        // The longest value, -2147483648, takes 11 characters and the closing zero, so 16 are
        // enough.
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", slot.integer_value);
        r_text = digits;
        return true;
    }
    return false;
}
