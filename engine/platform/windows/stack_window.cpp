// Stack windows on Windows: made with the styles of the stack's mode and decorations, moved,
// shown and hidden, made layered for an opacity, titled, and kept within their size limits.
#include "engine/platform/windows/stack_window.h"

#include <new>

#include "engine/platform/pixel_scale.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/system_text.h"
#include "engine/platform/window_input.h"
#include "engine/platform/windows/display.h"
#include "engine/platform/windows/native_layers.h"
#include "engine/platform/windows/ole_drag_drop.h"
#include "engine/platform/windows/regions.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

constexpr wchar_t kRecordProperty[] = L"QVWindowRecord";
constexpr uint32_t kModeModal = 5;
constexpr uint32_t kModeSheet = 6;

std::wstring Wide(QVStringRef string) {
    std::u16string units;
    if (string == nullptr || !qv_system::Units(string, units)) return std::wstring();
    return std::wstring(units.begin(), units.end());
}

RECT ToRect(const QVRectangle& rectangle) {
    return {rectangle.x, rectangle.y, rectangle.x + int32_t(rectangle.width),
            rectangle.y + int32_t(rectangle.height)};
}

QVRectangle FromRect(const RECT& rect) {
    return {int16_t(rect.left), int16_t(rect.top), uint16_t(rect.right - rect.left),
            uint16_t(rect.bottom - rect.top)};
}

bool Same(const QVRectangle& a, const QVRectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

HWND HandleOf(QVWindow* window) {
    return window != nullptr ? static_cast<HWND>(window->native) : nullptr;
}

void GreyClose(HWND window, const QVStackWindowRequest& request) {
    if (!QVStackWindowClosesGreyed(request)) return;
    if (HMENU menu = GetSystemMenu(window, FALSE))
        EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
}

// What a window made in place of another takes over: its region shape and the native layers
// hosted in it.
void CarryOver(HWND old_window, HWND new_window) {
    HRGN region = nullptr;
    if (QVWinRegionCreateEmpty(region)) {
        if (GetWindowRgn(old_window, region) != ERROR)
            (void)QVWinSetWindowShape(region, new_window);  // best effort: keeps its shape
        else
            QVWinRegionDestroy(region);
    }
    QVNativeLayerWin32ReattachChildren(old_window);
}

// A copy of the region (content pixels) as the window's shape, moved to the outer window's
// pixels; the stack keeps its own.
void GiveRegion(HWND window, HRGN region) {
    HRGN copy = nullptr;
    if (!QVWinRegionCreateEmpty(copy)) return;
    if (CombineRgn(copy, region, nullptr, RGN_COPY) == ERROR) {
        QVWinRegionDestroy(copy);
        return;
    }
    RECT outer = {};
    GetWindowRect(window, &outer);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    // Best effort: failing, the window keeps its shape.
    (void)QVWinRegionOffset(copy, origin.x - outer.left, origin.y - outer.top);
    (void)QVWinSetWindowShape(copy, window);
}

}  // namespace

QVWindowsStackWindow* QVWindowsStackWindowOf(HWND window) {
    if (window == nullptr) return nullptr;
    return static_cast<QVWindowsStackWindow*>(GetPropW(window, kRecordProperty));
}

QVWindowsStackWindow* QVWindowsStackWindowOf(QVWindow* window) {
    QVWindowsStackWindow* record = QVWindowsStackWindowOf(HandleOf(window));
    return record == window ? record : nullptr;
}

namespace {

// The outer rectangle, in device pixels, of a window whose content covers the logical one.
RECT OuterRect(QVWindowsDisplay& display, const QVRectangle& content,
               const QVWindowStyles& styles) {
    RECT outer = ToRect(display.LogicalToScreenRect(content));
    AdjustWindowRectEx(&outer, styles.style, FALSE, styles.ex_style);
    return outer;
}

HWND MakeWindow(QVWindowsDisplay& display, QVWindowsStackWindow& record, bool system_places) {
    RECT outer = OuterRect(display, record.rect, record.styles);
    int x = system_places ? CW_USEDEFAULT : int(outer.left);
    HWND window = CreateWindowExW(record.styles.ex_style, L"QVWinClassW", record.name.c_str(),
                                  record.styles.style | qv_window_style::kClipSiblingsAndChildren,
                                  x, outer.top, outer.right - outer.left, outer.bottom - outer.top,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return nullptr;
    SetPropW(window, kRecordProperty, &record);
    SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(record.mode));
    GreyClose(window, record.request);
    return window;
}

}  // namespace

QVWindow* QVWindowsDisplay::CreateStackWindow(const QVStackWindowRequest& request) {
    // Without a screen no window can be made: the stack keeps a plain record.
    if (hidden_window_ == nullptr) return QVDisplay::CreateStackWindow(request);
    auto* record = new (std::nothrow) QVWindowsStackWindow;
    if (record == nullptr) return nullptr;
    record->request = request;
    record->request.name = record->request.title = nullptr;
    record->request.region = nullptr;
    record->request.mask = nullptr;
    if (request.has_mask && request.mask != nullptr && request.mask_stride >= request.mask_width) {
        size_t size = size_t(request.mask_stride) * request.mask_height;
        if (!qv_system::Guarded([&] {
                record->mask.assign(request.mask, request.mask + size);
                return true;
            })) {
            delete record;
            return nullptr;
        }
    }
    record->rect = request.rect;
    record->mode = request.mode;
    record->ignores_mouse = request.ignore_mouse_events;
    record->styles = QVStackWindowComputeStyles(request);
    record->name = Wide(request.name);
    HWND window = MakeWindow(*this, *record, request.system_places);
    if (window == nullptr) {
        // The stack goes on without a window, as without a screen.
        delete record;
        return nullptr;
    }
    record->native = window;
    if (request.system_places) {
        // The stack reads back where the system put the window.
        RECT content = {};
        GetClientRect(window, &content);
        POINT origin = {0, 0};
        ClientToScreen(window, &origin);
        record->rect = ScreenToLogicalRect({int16_t(origin.x), int16_t(origin.y),
                                            uint16_t(content.right), uint16_t(content.bottom)});
    }
    if (request.region != nullptr) GiveRegion(window, static_cast<HRGN>(request.region));
    // A layered window shows only once it has its alpha, also when it is layered only to let
    // mouse events through.
    if (!request.has_mask && (request.opacity < 100 || request.ignore_mouse_events))
        SetWindowAlpha(record, QVOpacityToAlpha(request.opacity));
    record->pixel_scale = GetScreenPixelScale();
    QVWinDropTargetAttach(record);
    return record;
}

void QVWindowsDisplay::PlaceWindow(QVWindow* window, const QVRectangle& rectangle) {
    QVWindowsStackWindow* record = QVWindowsStackWindowOf(window);
    QVDisplay::PlaceWindow(window, rectangle);
    if (record == nullptr) return;
    HWND handle = HandleOf(record);
    RECT outer = OuterRect(*this, rectangle, record->styles);
    RECT current = {};
    GetWindowRect(handle, &current);
    if (Same(FromRect(current), FromRect(outer))) return;
    record->engine_moving = true;
    SetWindowPos(handle, nullptr, outer.left, outer.top, outer.right - outer.left,
                 outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
    record->engine_moving = false;
}

void QVWindowsDisplay::SetWindowAlpha(QVWindow* window, uint8_t alpha) {
    QVDisplay::SetWindowAlpha(window, alpha);
    QVWindowsStackWindow* record = QVWindowsStackWindowOf(window);
    if (record == nullptr) return;
    // A masked window takes its alpha when its bitmap is pushed.
    if (record->request.has_mask) {
        PushLayeredBitmap(record);
        return;
    }
    HWND old_window = HandleOf(record);
    uint32_t ex_style = uint32_t(GetWindowLongPtrW(old_window, GWL_EXSTYLE));
    uint32_t layered = qv_window_style::kExLayered;
    uint32_t wanted = alpha == 255 && !record->request.ignore_mouse_events ? ex_style & ~layered
                                                                           : ex_style | layered;
    HWND new_window = nullptr;
    if (wanted != ex_style) {
        record->styles.ex_style = wanted;
        if ((wanted & layered) != 0 && IsWindowVisible(old_window)) {
            // Made again behind the old one, so that nothing flashes.
            new_window = MakeWindow(*this, *record, false);
        }
        if (new_window != nullptr) {
            RemovePropW(old_window, kRecordProperty);
            record->native = new_window;
            QVWinDropTargetMove(record, old_window);
            if (record->title != nullptr) {
                QVAutoStringRef title;
                if (QVWindowTitleText(record->title, title.Out()))
                    SetWindowTextW(new_window, Wide(title).c_str());
            }
        } else {
            SetWindowLongPtrW(old_window, GWL_EXSTYLE, LONG_PTR(wanted));
        }
    }
    HWND target = new_window != nullptr ? new_window : old_window;
    // Before the new window shows, which also keeps it from moving up the z-order. A layered
    // window without its alpha is never drawn, so an opaque one that lets mouse events through
    // gets 255.
    if ((wanted & layered) != 0) SetLayeredWindowAttributes(target, 0, alpha, LWA_ALPHA);
    if (new_window == nullptr) return;
    const UINT still = SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW;
    SetWindowPos(new_window, old_window, 0, 0, 0, 0, still);
    SetWindowPos(new_window, nullptr, 0, 0, 0, 0, still | SWP_NOZORDER | SWP_SHOWWINDOW);
    CarryOver(old_window, new_window);
    RedrawWindow(new_window, nullptr, nullptr,
                 RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // A first paint may bring a window up (Wine's does): it goes back behind the old one.
    if (GetWindow(new_window, GW_HWNDPREV) != old_window)
        SetWindowPos(new_window, old_window, 0, 0, 0, 0, still);
    DestroyWindow(old_window);
}

void QVWindowsDisplay::SetWindowIgnoresMouse(QVWindow* window, bool ignore) {
    QVDisplay::SetWindowIgnoresMouse(window, ignore);
    QVWindowsStackWindow* record = QVWindowsStackWindowOf(window);
    if (record == nullptr) return;
    record->request.ignore_mouse_events = ignore;
    HWND handle = HandleOf(record);
    uint32_t ex_style = uint32_t(GetWindowLongPtrW(handle, GWL_EXSTYLE));
    uint32_t transparent = qv_window_style::kExTransparent;
    uint32_t wanted = ignore ? ex_style | transparent : ex_style & ~transparent;
    record->styles.ex_style = wanted;
    if (wanted != ex_style) SetWindowLongPtrW(handle, GWL_EXSTYLE, LONG_PTR(wanted));
    // Layered with the alpha it has, or no longer layered when it is opaque and takes mouse
    // events again; a masked window stays layered for its bitmap.
    if (!record->request.has_mask) SetWindowAlpha(record, record->alpha);
}

void QVWindowsDisplay::SetWindowOwner(QVWindow* window, QVWindow* owner) {
    QVDisplay::SetWindowOwner(window, owner);
    HWND handle = HandleOf(QVWindowsStackWindowOf(window));
    HWND target = owner != nullptr ? HandleOf(owner) : nullptr;
    // The first link made stays: the word is written only while it is 0.
    if (handle == nullptr || target == nullptr || target == handle) return;
    if (GetWindowLongW(handle, 0) == 0) SetWindowLongW(handle, 0, LONG(uintptr_t(target)));
}

void QVWindowsDisplay::OpenWindow(QVWindow* window, bool do_not_activate) {
    QVDisplay::OpenWindow(window, do_not_activate);
    if (QVWindowsStackWindowOf(window) == nullptr) return;
    HWND handle = HandleOf(window);
    if (do_not_activate)
        ShowWindow(handle, SW_SHOWNA);
    else if (window->iconic)
        ShowWindow(handle, SW_SHOWMINIMIZED);
    else if (IsIconic(handle))
        ShowWindow(handle, SW_RESTORE);
    else
        ShowWindow(handle, SW_SHOW);
}

void QVWindowsDisplay::HideWindow(QVWindow* window) {
    QVDisplay::HideWindow(window);
    QVWindowsStackWindow* record = QVWindowsStackWindowOf(window);
    if (record == nullptr) return;
    HWND handle = HandleOf(record);
    if (record->mode == kModeModal || record->mode == kModeSheet) {
        QVObject* stack = gQVPlatformClients.window_input->FindStack(handle);
        HWND next = stack != nullptr
                        ? static_cast<HWND>(gQVPlatformClients.window_input->SuccessorWindow(stack))
                        : nullptr;
        if (next != nullptr && next != handle && GetActiveWindow() == handle) {
            // Hidden and replaced in one batch, so that no other window flashes active.
            if (HDWP batch = BeginDeferWindowPos(2)) {
                batch = DeferWindowPos(
                    batch, handle, nullptr, 0, 0, 0, 0,
                    SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
                if (batch != nullptr)
                    batch =
                        DeferWindowPos(batch, next, handle, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                if (batch != nullptr && EndDeferWindowPos(batch)) {
                    SetActiveWindow(next);
                    return;
                }
            }
        }
    }
    ShowWindow(handle, SW_HIDE);
}

void QVWindowsDisplay::DeleteWindow(QVWindow*& x_window) {
    if (QVWindowsStackWindow* record = QVWindowsStackWindowOf(x_window)) {
        HWND handle = HandleOf(record);
        QVWinDropTargetDetach(record);
        RemovePropW(handle, kRecordProperty);
        DestroyWindow(handle);
        record->native = nullptr;
    }
    QVDisplay::DeleteWindow(x_window);
}

void QVWindowsDisplay::RaiseWindow(QVWindow* window) {
    QVDisplay::RaiseWindow(window);
    if (QVWindowsStackWindowOf(window) == nullptr) return;
    SetWindowPos(HandleOf(window), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void QVWindowsDisplay::IconifyWindow(QVWindow* window) {
    QVDisplay::IconifyWindow(window);
    if (QVWindowsStackWindowOf(window) != nullptr) ShowWindow(HandleOf(window), SW_MINIMIZE);
}

void QVWindowsDisplay::UniconifyWindow(QVWindow* window) {
    QVDisplay::UniconifyWindow(window);
    if (QVWindowsStackWindowOf(window) != nullptr) ShowWindow(HandleOf(window), SW_RESTORE);
}

void QVWindowsDisplay::SetWindowTitle(QVWindow* window, QVStringRef title) {
    QVDisplay::SetWindowTitle(window, title);
    if (QVWindowsStackWindowOf(window) == nullptr) return;
    QVAutoStringRef text;
    if (!QVWindowTitleText(title, text.Out())) return;
    SetWindowTextW(HandleOf(window), Wide(text).c_str());
}

bool QVWindowsDisplay::FillSizeLimits(HWND window, MINMAXINFO* r_limits) {
    QVWindowsStackWindow* record = QVWindowsStackWindowOf(window);
    if (record == nullptr || r_limits == nullptr) return false;
    RECT outer = OuterRect(*this, record->rect, record->styles);
    QVRectangle content = LogicalToScreenRect(record->rect);
    QVDisplayInfo display = GetNearestDisplay(record->rect);
    const RECT& primary = primary_work_area_;
    QVWindowSizeInput input = {record->mode,
                               int32_t(outer.right - outer.left) - int32_t(content.width),
                               int32_t(outer.bottom - outer.top) - int32_t(content.height),
                               display.work_area,
                               display.viewport,
                               FromRect(primary),
                               display.pixel_scale,
                               GetScreenPixelScale(),
                               record->request.min_width,
                               record->request.min_height,
                               record->request.max_width,
                               record->request.max_height};
    QVWindowSizeLimits limits = {
        {int16_t(r_limits->ptMaxSize.x), int16_t(r_limits->ptMaxSize.y)},
        {int16_t(r_limits->ptMaxPosition.x), int16_t(r_limits->ptMaxPosition.y)},
        {0, 0},
        {0, 0}};
    QVStackWindowComputeSizeLimits(input, limits);
    r_limits->ptMaxSize = {limits.max_size.x, limits.max_size.y};
    r_limits->ptMaxPosition = {limits.max_position.x, limits.max_position.y};
    r_limits->ptMinTrackSize = {limits.min_track.x, limits.min_track.y};
    r_limits->ptMaxTrackSize = {limits.max_track.x, limits.max_track.y};
    return true;
}

bool QVWindowsDisplay::NoteWindowMoved(HWND window) {
    QVWindowsStackWindow* record = QVWindowsStackWindowOf(window);
    if (record == nullptr) return true;
    QVRectangle content;
    if (!IsIconic(window) && GetWindowGeometry(record, content)) record->rect = content;
    return !record->engine_moving;
}

void* QVWindowsDisplay::CreateRegionFromImage(const QVGRaster& image) {
    return QVWinCreateRegionFromImage(image);
}

void QVWindowsDisplay::DestroyRegion(void* region) {
    QVWinRegionDestroy(static_cast<HRGN>(region));
}

void QVWindowsDisplay::SetWindowRegion(QVWindow* window, void* region) {
    QVDisplay::SetWindowRegion(window, region);
    QVWindowsStackWindow* record = QVWindowsStackWindowOf(window);
    if (record == nullptr) return;
    HWND handle = HandleOf(record);
    if (region != nullptr)
        GiveRegion(handle, static_cast<HRGN>(region));
    else
        SetWindowRgn(handle, nullptr, TRUE);
}

void QVWindowsDisplay::SetWindowMode(QVWindow* window, uint32_t mode) {
    QVDisplay::SetWindowMode(window, mode);
    QVWindowsStackWindow* record = QVWindowsStackWindowOf(window);
    if (record == nullptr) return;
    record->request.mode = mode;
    SetWindowLongPtrW(HandleOf(record), GWLP_USERDATA, LONG_PTR(mode));
}
