/*
 * Carries events raised on engine threads over to the thread that owns the browser, and drives the
 * engine's child window through plain window calls. An event is copied into a heap record and
 * posted; the window procedure finds the browser in the window's user data and passes the record
 * to a Deliver method. A record has one owner at a time: the poster until the post succeeds, then
 * the queue, then whichever of delivery or drain frees it. The message window's handle is shared
 * between threads under a lock and is cleared before the base class tears down. Credential
 * requests take the same route and end in the host's prompt or a modal dialog.
 */
#include "browser/cef/windows/cef_browser_win32.h"

#include <new>

#include "browser/cef/cef_client.h"
#include "browser/library_private.h"
#include "foundation/value.h"
#include "foundation/wide_text.h"

namespace {

// A request for credentials on its way to the engine thread.
struct AuthRequestRecord {
    // Held by value, so the request can wait in the queue after the engine thread's call has
    // returned.
    QVCefAuthChallenge challenge;
    // A shared reference that keeps the callback alive until the record is answered, cancelled or
    // refused.
    std::shared_ptr<QVWebEngineAuthCallback> callback;
};

// The module this code is linked into: the program, whose resources hold the dialog.
HMODULE OwnModule() {
    HMODULE module = nullptr;
    // The address of a function in this code picks the module, so the answer is right in a DLL as
    // well as in the program. The reference count is left unchanged, so the handle needs no
    // FreeLibrary.
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&QVCEFMessageWindowProc), &module))
        return nullptr;
    return module;
}

// A null text counts as success and stays null, which lets an event without an error text pass;
// false means only that the copy failed.
bool CloneText(const char* text, char*& r_copy) {
    r_copy = nullptr;
    return text == nullptr || QVBrowserCStringClone(text, r_copy);
}

// The converted units belong to this function until they are copied into the string, and are then
// given back to the allocator they came from.
bool Utf8ToWide(const std::string& text, std::u16string& r_wide) {
    char16_t* units = nullptr;
    if (!QVUtf8CStringToWide(text.c_str(), units)) return false;
    r_wide = units;
    QVMemoryDeallocate(units);
    return true;
}

bool WideToUtf8(const char16_t* units, std::string& r_text) {
    char* text = nullptr;
    if (!QVWideCStringToUtf8(units, text)) return false;
    r_text = text;
    QVMemoryDeallocate(text);
    return true;
}

// Item 0 stands for the dialog itself, whose text is its title; other numbers name a control
// inside it.
bool SetItemText(HWND dialog, int item, const std::string& text) {
    std::u16string wide;
    if (!Utf8ToWide(text, wide)) return false;
    auto units = reinterpret_cast<LPCWSTR>(wide.c_str());
    return item == 0 ? SetWindowTextW(dialog, units) != 0
                     : SetDlgItemTextW(dialog, item, units) != 0;
}

// At most kQVCefAuthFieldUnits units; an item that cannot be read reads empty.
bool ReadItemText(HWND dialog, int item, std::string& r_text) {
    // Room for 255 units and the terminator. A longer entry is cut: of 300 typed units the first
    // 255 are kept.
    char16_t units[kQVCefAuthFieldUnits + 1] = {};
    // The count passed includes the terminator. A result of 0 means either an empty field or a
    // failed read, and both become an empty string, so false from this function means that the
    // conversion to UTF-8 failed.
    if (GetDlgItemTextW(dialog, item, reinterpret_cast<LPWSTR>(units), kQVCefAuthFieldUnits + 1) ==
        0)
        units[0] = 0;
    return WideToUtf8(units, r_text);
}

// Same size, centred on the owner (integer halves).
void CentreOnOwner(HWND dialog, HWND owner) {
    RECT owner_rect, rect;
    if (owner == nullptr || !GetWindowRect(owner, &owner_rect) || !GetWindowRect(dialog, &rect))
        return;
    // With an owner from 100 to 900 and a dialog 301 wide, the centre is 500, half the width is
    // 150, and the left edge lands at 350.
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    int left = (owner_rect.left + owner_rect.right) / 2 - width / 2;
    int top = (owner_rect.top + owner_rect.bottom) / 2 - height / 2;
    MoveWindow(dialog, left, top, width, height, TRUE);
}

// Pass cancel as true only when nobody has answered the request and nobody else will cancel it.
// Deleting the record drops its reference to the callback.
void FreeAuthRequest(AuthRequestRecord* record, bool cancel) {
    if (cancel && record->callback != nullptr) record->callback->Cancel();
    delete record;
}

// A record the window can no longer deliver.
void FreeQueued(UINT message, void* record) {
    // Each message number implies the record's type and its way of being freed, so a new message
    // needs a branch here, one in the window procedure, and a place in the number range both rely
    // on.
    if (message == kQVCefNavigationMessage)
        QVCefFreeNavigationRecord(static_cast<QVCefNavigationRecord*>(record));
    else if (message == kQVCefJavaScriptMessage)
        QVCefFreeJavaScriptRecord(static_cast<QVCefJavaScriptRecord*>(record));
    else if (message == kQVCefAuthRequestMessage)
        // Nobody will answer it now: the engine is told at once.
        FreeAuthRequest(static_cast<AuthRequestRecord*>(record), true);
}

}  // namespace

// The texts and the record come from different allocators, so each goes back through its own call.
// Accepts a record that was only partly filled.
void QVCefFreeNavigationRecord(QVCefNavigationRecord* record) {
    if (record == nullptr) return;
    QVMemoryDeallocate(record->url);
    QVMemoryDeallocate(record->error);
    QVBrowserLibraryDeallocate(record);
}

// Gives back the list reference taken in OnJavaScriptCall, so the record must not be freed before
// that reference has been taken.
void QVCefFreeJavaScriptRecord(QVCefJavaScriptRecord* record) {
    if (record == nullptr) return;
    QVMemoryDeallocate(record->handler);
    if (record->list != nullptr) record->list->Release();
    QVBrowserLibraryDeallocate(record);
}

// ---- The message-only window ----------------------------------------------------------------

bool QVCefCreateMessageWindow(QVCefBrowserWin32& browser, HWND& r_window) {
    HMODULE module = OwnModule();
    if (module == nullptr) return false;
    WNDCLASSEXA window_class = {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = QVCEFMessageWindowProc;
    window_class.hInstance = module;
    window_class.lpszClassName = kQVCefMessageWindowClass;
    // Every browser registers it; the browsers after the first find it there.
    if (RegisterClassExA(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    // A message-only window is never shown and receives no broadcasts; it serves purely as an
    // address for posted records.
    HWND window = CreateWindowExA(0, kQVCefMessageWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, module, nullptr);
    if (window == nullptr) return false;
    // Set after creation, so messages sent while the window is being made find no browser. Those
    // lie outside the record range and go straight to the default procedure.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&browser));
    r_window = window;
    return true;
}

LRESULT CALLBACK QVCEFMessageWindowProc(HWND window, UINT message, WPARAM first, LPARAM second) {
    // The three record messages are consecutive numbers, so one range test covers them; their
    // first parameter is a record pointer that this call now owns.
    if (message >= kQVCefNavigationMessage && message <= kQVCefAuthRequestMessage) {
        auto* browser =
            reinterpret_cast<QVCefBrowserWin32*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        void* record = reinterpret_cast<void*>(first);
        // The window has been detached from its browser, so the record is freed here, and a
        // credentials request is cancelled.
        if (browser == nullptr) {
            FreeQueued(message, record);
        } else {
            // A handler may release the browser: it stays until the call has returned.
            browser->Retain();
            if (message == kQVCefNavigationMessage)
                browser->DeliverNavigation(static_cast<QVCefNavigationRecord*>(record));
            else if (message == kQVCefJavaScriptMessage)
                browser->DeliverJavaScript(static_cast<QVCefJavaScriptRecord*>(record));
            else
                browser->DeliverAuthRequest(record);
            browser->Release();
        }
    }
    return DefWindowProcA(window, message, first, second);
}

// ---- The browser ----------------------------------------------------------------------------

QVCefBrowserWin32::QVCefBrowserWin32(std::shared_ptr<QVCefEngineState> state, HWND parent_view)
    : QVCefBrowser(std::move(state)), m_parent_view(parent_view) {
    // A browser without its window cannot post: its events are lost, nothing else.
    HWND window = nullptr;
    // The window belongs to the thread that runs this constructor, and posted records are
    // delivered only while that thread pumps its messages.
    if (QVCefCreateMessageWindow(*this, window)) m_message_window = window;
}

QVCefBrowserWin32::~QVCefBrowserWin32() {
    // Does nothing if Destroy has already run, because the handle is then null.
    DestroyMessageWindow();
}

void QVCefBrowserWin32::Destroy() {
    // Before the client lets go: events it still posts find no window and are freed.
    DestroyMessageWindow();
    QVCefBrowser::Destroy();
}

// Must run on the thread that made the window: the system neither lets another thread read its
// queue nor destroy it. A second call returns early.
void QVCefBrowserWin32::DestroyMessageWindow() {
    HWND window;
    {
        // Once the handle is null under the lock, no further post can get in, so the drain below
        // sees the last of the records. The lock is released before draining, because cancelling a
        // request calls out to the engine, and a call that came back to Post on this thread would
        // otherwise deadlock.
        std::lock_guard<std::mutex> guard(m_window_lock);
        window = m_message_window;
        m_message_window = nullptr;
    }
    if (window == nullptr) return;
    // The system would discard them with the window, and their records with them.
    MSG message;
    while (PeekMessageA(&message, window, kQVCefNavigationMessage, kQVCefAuthRequestMessage,
                        PM_REMOVE))
        FreeQueued(message.message, reinterpret_cast<void*>(message.wParam));
    // From here on the window procedure can no longer reach the browser through this window.
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

HWND QVCefBrowserWin32::GetMessageWindow() {
    std::lock_guard<std::mutex> guard(m_window_lock);
    return m_message_window;
}

bool QVCefBrowserWin32::Post(UINT message, void* record) {
    // Held across the post itself, so the window cannot be destroyed between the null check and
    // PostMessageA. On false the record still belongs to the caller; on true it belongs to the
    // queue.
    std::lock_guard<std::mutex> guard(m_window_lock);
    if (m_message_window == nullptr) return false;
    if (!PostMessageA(m_message_window, message, reinterpret_cast<WPARAM>(record), 0)) return false;
    // A host whose wait does not look at the thread's messages is woken as well.
    QVBrowserBreakWait();
    return true;
}

bool QVCefBrowserWin32::PostNavigation(int32_t event_type, int32_t state, bool in_frame,
                                       const char* url, const char* error) {
    void* block = nullptr;
    if (!QVBrowserLibraryAllocate(sizeof(QVCefNavigationRecord), block)) return false;
    // Both text pointers are set to null before the copying starts, so a failure halfway leaves
    // nothing uninitialised for the free function. After a successful post the record must not be
    // touched: the other thread may already have freed it.
    auto* record = static_cast<QVCefNavigationRecord*>(block);
    *record = {event_type, state, in_frame, nullptr, nullptr};
    if (!CloneText(url, record->url) || !CloneText(error, record->error) ||
        !Post(kQVCefNavigationMessage, record)) {
        QVCefFreeNavigationRecord(record);
        return false;
    }
    return true;
}

// This and the following overrides differ only in the event type and state they post, which
// DeliverNavigation turns back into a handler call. A failed post loses the event, since the
// engine is given no result.
void QVCefBrowserWin32::OnNavigationBegin(bool in_frame, const char* url) {
    (void)PostNavigation(0, 0, in_frame, url, nullptr);
}
void QVCefBrowserWin32::OnNavigationComplete(bool in_frame, const char* url) {
    (void)PostNavigation(0, 1, in_frame, url, nullptr);
}
void QVCefBrowserWin32::OnNavigationFailed(bool in_frame, const char* url, const char* error) {
    (void)PostNavigation(0, 2, in_frame, url, error);
}
void QVCefBrowserWin32::OnDocumentLoadBegin(bool in_frame, const char* url) {
    (void)PostNavigation(1, 0, in_frame, url, nullptr);
}
void QVCefBrowserWin32::OnDocumentLoadComplete(bool in_frame, const char* url) {
    (void)PostNavigation(1, 1, in_frame, url, nullptr);
}
void QVCefBrowserWin32::OnDocumentLoadFailed(bool in_frame, const char* url, const char* error) {
    (void)PostNavigation(1, 2, in_frame, url, error);
}
// Shares event type 0 with the navigation events and takes the fourth state, 3.
void QVCefBrowserWin32::OnNavigationRequestUnhandled(bool in_frame, const char* url) {
    (void)PostNavigation(0, 3, in_frame, url, nullptr);
}

void QVCefBrowserWin32::OnJavaScriptCall(const char* handler, QVBrowserList* parameters) {
    void* block = nullptr;
    if (!QVBrowserLibraryAllocate(sizeof(QVCefJavaScriptRecord), block)) return;
    auto* record = static_cast<QVCefJavaScriptRecord*>(block);
    *record = {nullptr, parameters};
    // Taken before the steps that can fail, so the release in the free function is balanced on
    // each path.
    if (parameters != nullptr) parameters->Retain();
    // A null handler name is delivered as an empty string, so the host's handler gets a real text.
    if (!CloneText(handler != nullptr ? handler : "", record->handler) ||
        !Post(kQVCefJavaScriptMessage, record))
        QVCefFreeJavaScriptRecord(record);
}

bool QVCefBrowserWin32::PostAuthRequest(const QVCefAuthChallenge& challenge,
                                        const std::shared_ptr<QVWebEngineAuthCallback>& callback) {
    if (callback == nullptr) return false;
    // Made with new rather than the library's allocator because its members have constructors and
    // destructors that must run.
    auto* record = new (std::nothrow) AuthRequestRecord{challenge, callback};
    if (record == nullptr) return false;
    if (!Post(kQVCefAuthRequestMessage, record)) {
        // Refused: the client cancels the request itself.
        FreeAuthRequest(record, false);
        return false;
    }
    return true;
}

void QVCefBrowserWin32::DeliverNavigation(QVCefNavigationRecord* record) {
    const char* url = record->url;
    const char* error = record->error;
    bool in_frame = record->in_frame;
    if (QVBrowserNavigationHandler* handler = GetNavigationHandler()) {
        // Four states per event type give each pair its own number: a failed document load is 1 *
        // 4 + 2 = 6. A number without a case is dropped, and the record is still freed.
        switch (record->event_type * 4 + record->state) {
            case 0:
                handler->OnNavigationBegin(this, in_frame, url);
                break;
            case 1:
                handler->OnNavigationComplete(this, in_frame, url);
                break;
            case 2:
                handler->OnNavigationFailed(this, in_frame, url, error);
                break;
            case 3:
                handler->OnNavigationRequestUnhandled(this, in_frame, url);
                break;
            case 4:
                handler->OnDocumentLoadBegin(this, in_frame, url);
                break;
            case 5:
                handler->OnDocumentLoadComplete(this, in_frame, url);
                break;
            case 6:
                handler->OnDocumentLoadFailed(this, in_frame, url, error);
                break;
            default:
                break;
        }
    }
    QVCefFreeNavigationRecord(record);
}

void QVCefBrowserWin32::DeliverJavaScript(QVCefJavaScriptRecord* record) {
    // The handler name and the list are lent for the length of the call; a handler that wants the
    // list afterwards must retain it. Without a handler the call is dropped.
    if (QVBrowserJavaScriptHandler* handler = GetJavaScriptHandler())
        handler->OnJavaScriptCall(this, record->handler, record->list);
    QVCefFreeJavaScriptRecord(record);
}

void QVCefBrowserWin32::DeliverAuthRequest(void* record) {
    auto* request = static_cast<AuthRequestRecord*>(record);
    // A false answer makes the free below cancel the request, so the engine is not left waiting
    // for a reply.
    bool answered = QVCefAnswerAuthRequest(*this, request->challenge, request->callback);
    FreeAuthRequest(request, !answered);
}

// ---- Platform operations --------------------------------------------------------------------

HWND QVCefBrowserWin32::GetBrowserWindow() {
    // Looked up afresh on each call, so the Platform methods that need the window return false
    // while there is no engine browser.
    std::shared_ptr<QVWebEngineBrowser> engine_browser = GetEngineBrowser();
    if (engine_browser == nullptr) return nullptr;
    return static_cast<HWND>(engine_browser->GetWindowHandle());
}

bool QVCefBrowserWin32::PlatformConfigureWindowInfo(QVWebEngineWindowInfo& r_info) {
    r_info.parent_window = m_parent_view;
    r_info.style = kQVCefBrowserWindowStyle;
    // The window starts as a single pixel in the parent's corner and gets its real place through
    // PlatformSetRect.
    r_info.x = 0;
    r_info.y = 0;
    r_info.width = 1;
    r_info.height = 1;
    // The engine makes a real child window.
    r_info.windowless = false;
    return true;
}

bool QVCefBrowserWin32::PlatformGetNativeLayer(void*& r_layer) {
    HWND window = GetBrowserWindow();
    if (window == nullptr) return false;
    r_layer = window;
    return true;
}

bool QVCefBrowserWin32::PlatformGetRect(QVBrowserRect& r_rect) {
    HWND window = GetBrowserWindow();
    RECT rect;
    if (window == nullptr || !GetWindowRect(window, &rect)) return false;
    // Only the top left corner is converted to the parent's client coordinates, then the whole
    // rectangle is shifted by the difference, which keeps its size. A window at 300,200 to 700,500
    // in a parent whose client area starts at 250,150 gives 50,50 to 450,350.
    POINT corner = {rect.left, rect.top};
    if (!ScreenToClient(m_parent_view, &corner)) return false;
    OffsetRect(&rect, corner.x - rect.left, corner.y - rect.top);
    r_rect = {int32_t(rect.left), int32_t(rect.top), int32_t(rect.right), int32_t(rect.bottom)};
    return true;
}

bool QVCefBrowserWin32::PlatformSetRect(const QVBrowserRect& rect) {
    HWND window = GetBrowserWindow();
    if (window == nullptr) return false;
    // Takes the same parent coordinates that PlatformGetRect returns, as edges: 10,20 to 650,500
    // becomes a size of 640 by 480. The move itself asks for no repaint.
    return MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                      FALSE) != 0;
}

bool QVCefBrowserWin32::PlatformGetAllowUserInteraction(bool& r_allow) {
    HWND window = GetBrowserWindow();
    if (window == nullptr) return false;
    r_allow = IsWindowEnabled(window) != 0;
    return true;
}

bool QVCefBrowserWin32::PlatformSetAllowUserInteraction(bool allow) {
    HWND window = GetBrowserWindow();
    if (window == nullptr) return false;
    // The answer is the window's former state, not success.
    EnableWindow(window, allow ? TRUE : FALSE);
    return true;
}

bool QVCefBrowserWin32::PlatformSetVisible(bool visible) {
    HWND window = GetBrowserWindow();
    if (window == nullptr) return false;
    // ShowWindow returns the former visibility, not success, so its result is not used.
    ShowWindow(window, visible ? SW_SHOW : SW_HIDE);
    return true;
}

bool QVCefBrowserWin32::PlatformGetVisible(bool& r_visible) {
    HWND window = GetBrowserWindow();
    if (window == nullptr) return false;
    // Also takes the parents into account: a shown window inside a hidden parent reads as not
    // visible.
    r_visible = IsWindowVisible(window) != 0;
    return true;
}

bool QVCefBrowserWin32::PlatformGetParentWindow(HWND& r_window) {
    r_window = m_parent_view;
    return true;
}

bool QVCefBrowserWin32::PlatformGetAuthCredentials(const QVCefAuthChallenge& challenge,
                                                   std::string& r_user_name,
                                                   std::string& r_password) {
    std::shared_ptr<QVCefCredentialsPrompt> prompt;
    {
        // The lock covers only the copying of the pointer. The prompt may wait long for the user,
        // and the copy keeps it alive if the host replaces it meanwhile.
        std::lock_guard<std::mutex> guard(GetState().lock);
        prompt = GetState().prompt;
    }
    if (prompt != nullptr) return prompt->Ask(challenge, r_user_name, r_password);
    QVCefAuthDialogRecord record;
    record.owner = m_parent_view;
    record.texts = &challenge.texts;
    // True here includes a cancelled dialog, which leaves both the name and the password empty.
    if (!QVCefRunAuthDialog(record)) return false;
    r_user_name = record.user_name;
    r_password = record.password;
    return true;
}

// ---- The credentials dialog -----------------------------------------------------------------

bool QVCefRunAuthDialog(QVCefAuthDialogRecord& x_record) {
    if (x_record.texts == nullptr) return false;
    HMODULE module = OwnModule();
    if (module == nullptr) return false;
    // Blocks until EndDialog but runs a message loop of its own, so records posted to this
    // thread's message windows are still delivered while the dialog is open. The record is passed
    // by address and outlives the dialog because of that wait.
    INT_PTR ended =
        DialogBoxParamW(module, MAKEINTRESOURCEW(kQVCefAuthDialogTemplate), x_record.owner,
                        QVCefAuthDialogProc, reinterpret_cast<LPARAM>(&x_record));
    // No template, or no dialog made from it.
    return ended != -1 && ended != 0;
}

INT_PTR CALLBACK QVCefAuthDialogProc(HWND dialog, UINT message, WPARAM first, LPARAM second) {
    if (message == WM_INITDIALOG) {
        auto* record = reinterpret_cast<QVCefAuthDialogRecord*>(second);
        // Kept in the dialog's own slot because only WM_INITDIALOG carries the pointer; later
        // commands read it from there.
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
        if (record == nullptr || record->texts == nullptr) return TRUE;
        const QVCefAuthTexts& texts = *record->texts;
        (void)SetItemText(dialog, 0, texts.title);
        (void)SetItemText(dialog, kQVCefAuthUserNameLabelItem, texts.user_name_label);
        (void)SetItemText(dialog, kQVCefAuthPasswordLabelItem, texts.password_label);
        (void)SetItemText(dialog, IDOK, texts.accept);
        (void)SetItemText(dialog, IDCANCEL, texts.cancel);
        (void)SetItemText(dialog, kQVCefAuthMessageItem, texts.message);
        (void)SetItemText(dialog, kQVCefAuthRealmItem, texts.realm);
        (void)SetItemText(dialog, kQVCefAuthSecurityItem, texts.security_note);
        CentreOnOwner(dialog, record->owner);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    // Null for a command that arrives before WM_INITDIALOG has stored the record.
    auto* record = reinterpret_cast<QVCefAuthDialogRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (record == nullptr) return TRUE;
    // The low word is the control's number. Notifications from the edit fields arrive here too and
    // fall to the default case.
    switch (LOWORD(first)) {
        case IDOK: {
            bool read = ReadItemText(dialog, kQVCefAuthUserNameItem, record->user_name) &&
                        ReadItemText(dialog, kQVCefAuthPasswordItem, record->password);
            if (read) {
                record->button = IDOK;
            } else {
                // Both are cleared if either read fails, so the caller never gets a name without
                // its password.
                record->user_name.clear();
                record->password.clear();
            }
            EndDialog(dialog, read ? 1 : 0);
            return TRUE;
        }
        // The Escape key and the dialog's close button arrive as this command too.
        case IDCANCEL:
            record->user_name.clear();
            record->password.clear();
            record->button = 0;
            EndDialog(dialog, 1);
            return TRUE;
        default:
            return TRUE;
    }
}

QVCefBrowser* QVCefBrowserWin32Make(std::shared_ptr<QVCefEngineState> state, void* parent_view) {
    // Null when memory for the object runs out. A browser whose message window could not be made
    // is still returned.
    return new (std::nothrow) QVCefBrowserWin32(std::move(state), static_cast<HWND>(parent_view));
}
