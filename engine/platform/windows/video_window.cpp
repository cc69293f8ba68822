// The video window's procedure: the player's hook sees each message first; without a picture
// over it the window shows black, and it is never left invalid.
#include "engine/platform/windows/video_window.h"

// The DirectShow player installs its hook when it registers its video window class.
QVVideoWindowHook gQVVideoWindowHook = nullptr;

namespace {

void FillBlack(HWND window, HDC context) {
    RECT client = {};
    GetClientRect(window, &client);
    FillRect(context, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

}  // namespace

LRESULT CALLBACK QVWindowsVideoWindowProc(HWND window, UINT message, WPARAM first, LPARAM second) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(second);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          LONG_PTR(creation != nullptr ? creation->lpCreateParams : nullptr));
    }
    auto* player = reinterpret_cast<void*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    LRESULT result = 0;
    if (gQVVideoWindowHook != nullptr &&
        gQVVideoWindowHook({window, player, message, first, second}, result)) {
        if (message == WM_NCDESTROY) SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        return result;
    }
    switch (message) {
        case WM_ERASEBKGND:
            FillBlack(window, reinterpret_cast<HDC>(first));
            return 1;
        case WM_PAINT: {
            // Erased black by BeginPaint; the player's picture is a window of its own above.
            PAINTSTRUCT paint;
            if (BeginPaint(window, &paint) != nullptr) {
                if (paint.fErase) FillBlack(window, paint.hdc);
                EndPaint(window, &paint);
            }
            return 0;
        }
        case WM_NCDESTROY:
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, first, second);
}
