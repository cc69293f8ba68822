// The Windows display's snapshots: the area of a window, a rectangle, the window under a point
// or one the user drags out, copied from the screen into 32-bit opaque pixels of the asked size.
#include <windows.h>
// After windows.h, which the message crackers need.
#include <windowsx.h>

#include <algorithm>
#include <new>

#include "engine/platform/windows/display.h"

namespace {

// The one snapshot running, from its selection window's creation to its destruction.
struct SnapshotState {
    HDC screen = nullptr;
    // Where the context's pixel 0, 0 lies on the screen.
    POINT origin = {0, 0};
    // Where the selection window's client area starts on the screen.
    POINT window_origin = {0, 0};
    POINT start = {0, 0};
    RECT band = {0, 0, 0, 0};
    RECT result = {0, 0, 0, 0};
    bool dragging = false;
    bool done = false;
    bool cancelled = false;
};
SnapshotState* sSnapshot = nullptr;

// The rectangle two points span, both corners included.
RECT Spanned(POINT a, POINT b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
}

// Drawn by inverting, so drawing it again erases it.
void DrawBand(const RECT& band) {
    if (sSnapshot->screen == nullptr) return;
    Rectangle(sSnapshot->screen, band.left - sSnapshot->origin.x, band.top - sSnapshot->origin.y,
              band.right - sSnapshot->origin.x, band.bottom - sSnapshot->origin.y);
}

POINT PointerOnScreen(LPARAM second) {
    return {GET_X_LPARAM(second) + sSnapshot->window_origin.x,
            GET_Y_LPARAM(second) + sSnapshot->window_origin.y};
}

RECT ClientOnScreen(HWND window) {
    RECT client = {0, 0, 0, 0};
    GetClientRect(window, &client);
    POINT corner = {0, 0};
    ClientToScreen(window, &corner);
    OffsetRect(&client, corner.x, corner.y);
    return client;
}

}  // namespace

LRESULT CALLBACK QVWindowsSnapshotWindowProc(HWND window, UINT message, WPARAM first,
                                             LPARAM second) {
    if (sSnapshot == nullptr) return DefWindowProcW(window, message, first, second);
    switch (message) {
        case WM_SETCURSOR:
            SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32515)));
            return TRUE;
        case WM_KEYDOWN:
            if (first != VK_ESCAPE) break;
            if (sSnapshot->dragging) DrawBand(sSnapshot->band);
            sSnapshot->dragging = false;
            sSnapshot->cancelled = sSnapshot->done = true;
            return 0;
        case WM_LBUTTONDOWN:
            sSnapshot->start = PointerOnScreen(second);
            sSnapshot->band = Spanned(sSnapshot->start, sSnapshot->start);
            DrawBand(sSnapshot->band);
            sSnapshot->dragging = true;
            SetCapture(window);
            return 0;
        case WM_MOUSEMOVE:
            if (!sSnapshot->dragging) break;
            DrawBand(sSnapshot->band);
            sSnapshot->band = Spanned(sSnapshot->start, PointerOnScreen(second));
            DrawBand(sSnapshot->band);
            return 0;
        case WM_LBUTTONUP: {
            if (!sSnapshot->dragging) break;
            DrawBand(sSnapshot->band);
            sSnapshot->dragging = false;
            ReleaseCapture();
            RECT result = Spanned(sSnapshot->start, PointerOnScreen(second));
            // A click without a real drag takes nothing.
            if (result.right - result.left <= 3 && result.bottom - result.top <= 3)
                result.right = result.left, result.bottom = result.top;
            sSnapshot->result = result;
            sSnapshot->done = true;
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(window, message, first, second);
}

uint32_t* QVWindowsDisplay::Snapshot(QVRectangle& x_rectangle, QVWindow* window, QVStringRef,
                                     QVPoint size) {
    if (hidden_window_ == nullptr || sSnapshot != nullptr) return nullptr;
    ProcessPendingPaints();
    RECT virtual_screen = {0, 0, 0, 0};
    const QVDisplayInfo* displays = nullptr;
    uint32_t count = GetDisplays(displays, false);
    for (uint32_t i = 0; i < count; ++i) {
        QVRectangle screen = LogicalToScreenRect(displays[i].viewport);
        RECT each = {screen.x, screen.y, screen.x + screen.width, screen.y + screen.height};
        UnionRect(&virtual_screen, &virtual_screen, &each);
    }
    if (IsRectEmpty(&virtual_screen))
        virtual_screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    HWND source = window != nullptr ? static_cast<HWND>(window->native) : nullptr;
    bool interactive = source == nullptr && x_rectangle.x == -32768;
    DWORD extended = WS_EX_TRANSPARENT | WS_EX_TOPMOST | (interactive ? 0 : WS_EX_LAYERED);
    HWND selection = CreateWindowExA(
        extended, "QVSnapshotWinClass", "", WS_POPUP, virtual_screen.left, virtual_screen.top,
        virtual_screen.right - virtual_screen.left, virtual_screen.bottom - virtual_screen.top,
        hidden_window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (selection == nullptr) return nullptr;
    SnapshotState state;
    sSnapshot = &state;
    SetWindowPos(selection, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOREDRAW);
    state.window_origin = {virtual_screen.left, virtual_screen.top};
    // The whole screen's context, composed or not: a transparent window's own context reads
    // back its own empty pixels where the system keeps a surface for each window.
    state.screen = GetDC(nullptr);
    RECT area = {0, 0, 0, 0};
    bool found = true;
    if (interactive) {
        SetFocus(selection);
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32515)));
        if (state.screen != nullptr) {
            SetROP2(state.screen, R2_NOT);
            SelectObject(state.screen, GetStockObject(HOLLOW_BRUSH));
        }
        MSG message;
        while (!state.done) {
            BOOL got = GetMessageW(&message, nullptr, 0, 0);
            if (got == 0) {
                // The loop of whoever runs us ends too.
                PostQuitMessage(int(message.wParam));
                break;
            }
            if (got < 0) break;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        area = state.result;
    } else {
        QVRectangle asked = x_rectangle;
        if (source != nullptr && asked.x == -32768) asked.x = asked.y = 0;
        QVRectangle on_screen = LogicalToScreenRect(asked);
        RECT given = {on_screen.x, on_screen.y, on_screen.x + on_screen.width,
                      on_screen.y + on_screen.height};
        bool sized = asked.width != 0 && asked.height != 0;
        if (source != nullptr) {
            RECT client = ClientOnScreen(source);
            area = client;
            if (sized) {
                area = given;
                OffsetRect(&area, client.left, client.top);
            }
        } else if (sized) {
            area = given;
        } else {
            ShowWindow(selection, SW_HIDE);
            HWND under = WindowFromPoint(POINT{given.left, given.top});
            ShowWindow(selection, SW_SHOWNA);
            found = under != nullptr;
            if (found) area = ClientOnScreen(under);
        }
    }
    uint32_t* pixels = nullptr;
    if (interactive) {
        // The opaque selection window leaves the screen first, so the windows under it are
        // what is copied.
        ShowWindow(selection, SW_HIDE);
        // What lay under it is painted again now: the system may not yet have asked for it.
        if (found && !state.cancelled)
            RedrawWindow(nullptr, &area, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        ProcessPendingPaints();
    }
    if (found && !state.cancelled) {
        IntersectRect(&area, &area, &virtual_screen);
        QVRectangle reported = ScreenToLogicalRect(
            QVRectangle{int16_t(area.left), int16_t(area.top), uint16_t(area.right - area.left),
                        uint16_t(area.bottom - area.top)});
        x_rectangle = reported;
        int32_t width = size.x > 0 && size.y > 0 ? size.x : reported.width;
        int32_t height = size.x > 0 && size.y > 0 ? size.y : reported.height;
        pixels = CopyScreenArea(state.screen, area, state.origin, width, height);
    }
    SetWindowPos(selection, nullptr, virtual_screen.left, virtual_screen.top,
                 virtual_screen.right - virtual_screen.left,
                 virtual_screen.bottom - virtual_screen.top,
                 SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOACTIVATE);
    if (state.screen != nullptr) ReleaseDC(nullptr, state.screen);
    DestroyWindow(selection);
    sSnapshot = nullptr;
    return pixels;
}

uint32_t* QVWindowsDisplay::CopyScreenArea(HDC screen, const RECT& area, POINT origin,
                                           int32_t width, int32_t height) {
    if (screen == nullptr || IsRectEmpty(&area) || width <= 0 || height <= 0) return nullptr;
    BITMAPINFO header = QVWindowsTopDownHeader(width, height);
    HDC memory = draw_context_ != nullptr ? draw_context_ : CreateCompatibleDC(nullptr);
    if (memory == nullptr) return nullptr;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
    uint32_t* pixels = nullptr;
    if (bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        SetStretchBltMode(memory, COLORONCOLOR);
        constexpr DWORD kCopyWithCapture = 0x40CC0020;
        StretchBlt(memory, 0, 0, width, height, screen, area.left - origin.x, area.top - origin.y,
                   area.right - area.left, area.bottom - area.top, kCopyWithCapture);
        GdiFlush();
        size_t count = size_t(width) * size_t(height);
        pixels = new (std::nothrow) uint32_t[count];
        if (pixels != nullptr) {
            const auto* rows = static_cast<const uint32_t*>(bits);
            for (size_t i = 0; i < count; ++i)
                pixels[i] = rows[i] | 0xFF000000;
        }
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    if (memory != draw_context_) DeleteDC(memory);
    return pixels;
}
