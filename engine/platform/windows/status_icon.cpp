// The Windows display's status icon in the notification area: its icon from an image, the
// tooltip, the pop-up menu built from text, and the notifications it sends back to scripts.
#include <windows.h>
// After windows.h, which the shell header needs.
#include <shellapi.h>

#include <cstring>
#include <memory>

#include "engine/platform/platform_clients.h"
#include "engine/platform/system_text.h"
#include "engine/platform/windows/display.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"

namespace {

constexpr UINT kStatusIconMessage = WM_USER + 1;
constexpr UINT kBalloonClick = WM_USER + 5;

struct IconRequest {
    QVWindowsDisplay* display;
    HICON made;
};

void MakeIcon(const QVGRaster& raster, int32_t, int32_t, void* context) {
    auto* request = static_cast<IconRequest*>(context);
    request->made = request->display->MakeCursorOrIcon(raster, GetSystemMetrics(SM_CXSMICON),
                                                       GetSystemMetrics(SM_CYSMICON), false, 0, 0);
}

}  // namespace

void QVWindowsDisplay::SendToCurrentCard(const char* message, QVValueRef value) {
    QVObject* card = gQVPlatformClients.display->GetCurrentCard();
    if (card == nullptr) return;
    // Names of literals cannot fail and are never released.
    (void)gQVPlatformClients.display->Send(card, QVNAME(message), value);
}

void QVWindowsDisplay::SendButtonToCurrentCard(const char* message, int32_t button) {
    QVAutoNumberRef number;
    if (!QVNumberCreateWithInteger(button, number.Out())) return;
    SendToCurrentCard(message, number);
}

void QVWindowsDisplay::ConfigureStatusIcon(uint32_t icon_id, QVStringRef menu,
                                           QVStringRef tool_tip) {
    IconRequest request = {this, nullptr};
    // Without such an image the request keeps no icon.
    if (icon_id != 0)
        (void)gQVPlatformClients.display->WithImageRaster(icon_id, MakeIcon, &request);
    status_menu_.clear();
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof data;
    data.hWnd = hidden_window_;
    data.uID = 1;
    if (request.made == nullptr) {
        status_icon_answer_ = status_icon_shown_ && Shell_NotifyIconW(NIM_DELETE, &data);
        status_icon_shown_ = false;
    } else {
        data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
        data.uCallbackMessage = kStatusIconMessage;
        data.hIcon = request.made;
        std::u16string tip;
        if (tool_tip != nullptr && !qv_system::Units(tool_tip, tip)) tip.clear();
        uint32_t length = QVStatusIconTooltipLength(tip.data(), uint32_t(tip.size()));
        std::memcpy(data.szTip, tip.data(), length * sizeof(char16_t));
        data.szTip[length] = 0;
        status_icon_tip_.assign(tip, 0, length);
        status_icon_answer_ = Shell_NotifyIconW(status_icon_shown_ ? NIM_MODIFY : NIM_ADD, &data);
        // A notification area that was restarted meanwhile has lost the icon: add it again.
        if (!status_icon_answer_ && status_icon_shown_)
            status_icon_answer_ = Shell_NotifyIconW(NIM_ADD, &data);
        status_icon_shown_ = true;
        std::u16string text;
        if (menu != nullptr && qv_system::Units(menu, text) && !text.empty())
            (void)QVStatusIconMenuParse(text, status_menu_);  // unparsed: no menu
    }
    if (status_icon_ != nullptr) DestroyIcon(status_icon_);
    status_icon_ = request.made;
}

uint32_t QVWindowsDisplay::TrackStatusIconMenu(int32_t x, int32_t y) {
    size_t count = status_menu_.size();
    std::unique_ptr<HMENU[]> menus(new (std::nothrow) HMENU[count + 1]());
    std::unique_ptr<bool[]> parents(new (std::nothrow) bool[count + 1]());
    HMENU root = CreatePopupMenu();
    if (menus == nullptr || parents == nullptr || root == nullptr) {
        if (root != nullptr) DestroyMenu(root);
        return 0;
    }
    for (const QVStatusIconMenuItem& item : status_menu_)
        if (item.parent >= 0) parents[size_t(item.parent)] = true;
    for (size_t i = 0; i < count; ++i) {
        const QVStatusIconMenuItem& item = status_menu_[i];
        HMENU into = item.parent >= 0 ? menus[size_t(item.parent)] : root;
        // A submenu that could not be made takes nothing.
        if (into == nullptr) continue;
        auto label = reinterpret_cast<const wchar_t*>(item.label.c_str());
        UINT grey = item.disabled ? MF_GRAYED : 0;
        if (item.separator) {
            AppendMenuW(into, MF_SEPARATOR, 0, nullptr);
        } else if (parents[i]) {
            menus[i] = CreatePopupMenu();
            if (menus[i] != nullptr)
                AppendMenuW(into, MF_POPUP | MF_STRING | grey, UINT_PTR(menus[i]), label);
        } else {
            AppendMenuW(into, MF_STRING | grey, UINT_PTR(item.id), label);
        }
    }
    // The foreground and the empty message let the menu close when the user clicks elsewhere.
    SetForegroundWindow(hidden_window_);
    PostMessageW(hidden_window_, WM_NULL, 0, 0);
    auto chosen = uint32_t(TrackPopupMenu(root, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, x,
                                          y, 0, hidden_window_, nullptr));
    DestroyMenu(root);
    return chosen;
}

void QVWindowsDisplay::SendStatusIconMenuPick(int32_t id) {
    std::u16string path;
    QVAutoStringRef text;
    if (!QVStatusIconMenuPickPath(status_menu_, id, path) ||
        !qv_system::FromUnits(path, text.Out()))
        return;
    SendToCurrentCard("statusIconMenuPick", text);
}

void QVWindowsDisplay::HandleStatusIconMessage(HWND, UINT message) {
    switch (message) {
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case kBalloonClick:
            // The release that ends a double click is no click of its own.
            if (status_icon_double_click_) {
                status_icon_double_click_ = false;
                return;
            }
            SendButtonToCurrentCard("statusIconClick", message == WM_LBUTTONUP   ? 1
                                                       : message == WM_RBUTTONUP ? 2
                                                                                 : 3);
            return;
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
            status_icon_double_click_ = true;
            SendButtonToCurrentCard("statusIconDoubleClick", message == WM_LBUTTONDBLCLK   ? 1
                                                             : message == WM_RBUTTONDBLCLK ? 2
                                                                                           : 3);
            return;
        case WM_RBUTTONDOWN: {
            if (status_menu_.empty()) return;
            SendToCurrentCard("statusIconMenuOpening", nullptr);
            POINT at = {0, 0};
            GetCursorPos(&at);
            if (uint32_t chosen = TrackStatusIconMenu(at.x, at.y))
                SendStatusIconMenuPick(int32_t(chosen));
            return;
        }
        default:
            return;
    }
}
