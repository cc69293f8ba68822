// The Windows browser: the engine browser's window goes into the host's parent window, and the
// events the engine's threads raise become records posted to a message-only window of the
// browser, whose procedure hands them to the host's handlers on the engine thread (the thread
// that made the browser and pumps its messages), in the order they were posted.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "browser/browser_list.h"
#include "browser/cef/cef_browser.h"

constexpr const char* kQVCefMessageWindowClass = "QVCEFWIN32MSGWINDOW";
constexpr UINT kQVCefNavigationMessage = WM_USER;
constexpr UINT kQVCefJavaScriptMessage = WM_USER + 1;
// A request for credentials, answered on the engine thread so that no engine thread waits in
// a modal dialog.
constexpr UINT kQVCefAuthRequestMessage = WM_USER + 2;
// The engine browser's window: a visible child that clips its siblings and children and takes
// the tab key.
constexpr DWORD kQVCefBrowserWindowStyle =
    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP;
static_assert(kQVCefBrowserWindowStyle == 0x56010000);

// The credentials dialog: the template in the program's resources and its items.
constexpr int kQVCefAuthDialogTemplate = 101;
constexpr int kQVCefAuthMessageItem = 1000;
constexpr int kQVCefAuthRealmItem = 1001;
constexpr int kQVCefAuthSecurityItem = 1002;
constexpr int kQVCefAuthUserNameItem = 1003;
constexpr int kQVCefAuthPasswordItem = 1004;
constexpr int kQVCefAuthUserNameLabelItem = 1005;
constexpr int kQVCefAuthPasswordLabelItem = 1006;
// The units read from each edit item, its terminator aside.
constexpr int kQVCefAuthFieldUnits = 255;

// A navigation or document-load event on its way to the engine thread; the record and its
// texts come from the browser library's allocators.
struct QVCefNavigationRecord {
    // 0 navigation, 1 document load.
    int32_t event_type;
    // 0 begin, 1 complete, 2 failed, 3 unhandled.
    int32_t state;
    bool in_frame;
    char* url;
    char* error;
};

// A page's handler call on its way to the engine thread; the record holds one reference to
// the list.
struct QVCefJavaScriptRecord {
    char* handler;
    QVBrowserListRef list;
};

// What the credentials dialog shows (UTF-8, the caller's) and what it ends with.
struct QVCefAuthDialogRecord {
    HWND owner = nullptr;
    const QVCefAuthTexts* texts = nullptr;
    std::string user_name;
    std::string password;
    // IDOK, or 0 when cancelled.
    int32_t button = 0;
};

class QVCefBrowserWin32 : public QVCefBrowser {
public:
    QVCefBrowserWin32(std::shared_ptr<QVCefEngineState> state, HWND parent_view);
    ~QVCefBrowserWin32() override;
    void Destroy() override;

    // From an engine thread: each posts its record (false when it cannot, the record freed).
    void OnNavigationBegin(bool in_frame, const char* url) override;
    void OnNavigationComplete(bool in_frame, const char* url) override;
    void OnNavigationFailed(bool in_frame, const char* url, const char* error) override;
    void OnDocumentLoadBegin(bool in_frame, const char* url) override;
    void OnDocumentLoadComplete(bool in_frame, const char* url) override;
    void OnDocumentLoadFailed(bool in_frame, const char* url, const char* error) override;
    void OnNavigationRequestUnhandled(bool in_frame, const char* url) override;
    void OnJavaScriptCall(const char* handler, QVBrowserList* parameters) override;
    [[nodiscard]] bool PostAuthRequest(
        const QVCefAuthChallenge& challenge,
        const std::shared_ptr<QVWebEngineAuthCallback>& callback) override;

    bool PlatformConfigureWindowInfo(QVWebEngineWindowInfo& r_info) override;
    bool PlatformGetNativeLayer(void*& r_layer) override;
    bool PlatformGetRect(QVBrowserRect& r_rect) override;
    bool PlatformSetRect(const QVBrowserRect& rect) override;
    bool PlatformGetAllowUserInteraction(bool& r_allow) override;
    bool PlatformSetAllowUserInteraction(bool allow) override;
    // The host's own prompt when it set one, else the modal dialog owned by the parent view.
    bool PlatformGetAuthCredentials(const QVCefAuthChallenge& challenge, std::string& r_user_name,
                                    std::string& r_password) override;
    virtual bool PlatformSetVisible(bool visible);
    virtual bool PlatformGetVisible(bool& r_visible);
    // The whole handle: a window handle is pointer-sized.
    virtual bool PlatformGetParentWindow(HWND& r_window);

    HWND GetMessageWindow();
    // The window procedure's part, on the engine thread; each frees its record.
    void DeliverNavigation(QVCefNavigationRecord* record);
    void DeliverJavaScript(QVCefJavaScriptRecord* record);
    void DeliverAuthRequest(void* record);

private:
    bool PostNavigation(int32_t event_type, int32_t state, bool in_frame, const char* url,
                        const char* error);
    bool Post(UINT message, void* record);
    // The engine browser's window, or null.
    HWND GetBrowserWindow();
    // Takes the window from the posting side, frees what is still queued for it, destroys it.
    void DestroyMessageWindow();

    HWND m_parent_view;
    // Guards the handle against a post racing the window's destruction.
    std::mutex m_window_lock;
    HWND m_message_window = nullptr;
};

// Registers the class (a class already there is fine), makes the message-only window and puts
// the browser in its user data.
[[nodiscard]] bool QVCefCreateMessageWindow(QVCefBrowserWin32& browser, HWND& r_window);
LRESULT CALLBACK QVCEFMessageWindowProc(HWND window, UINT message, WPARAM first, LPARAM second);
INT_PTR CALLBACK QVCefAuthDialogProc(HWND dialog, UINT message, WPARAM first, LPARAM second);
// Runs the dialog (template 101 of the program's module) modally; false when it cannot be
// shown.
[[nodiscard]] bool QVCefRunAuthDialog(QVCefAuthDialogRecord& x_record);

void QVCefFreeNavigationRecord(QVCefNavigationRecord* record);
void QVCefFreeJavaScriptRecord(QVCefJavaScriptRecord* record);

QVCefBrowser* QVCefBrowserWin32Make(std::shared_ptr<QVCefEngineState> state, void* parent_view);
