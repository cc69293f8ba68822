// The Windows display's cursors, pointer and keyboard state: the standard cursors made again
// from images or system cursors, cursors and icons from bitmaps, capture, the pointer's
// position, polling the buttons, taking held clicks, the modifiers, the focus and the input
// method's composition.
#include <windows.h>
// After windows.h, which the input-method and message-cracker headers need.
#include <imm.h>
#include <windowsx.h>

#include <algorithm>
#include <memory>
#include <new>

#include "engine/platform/platform_clients.h"
#include "engine/platform/system.h"
#include "engine/platform/windows/display.h"
#include "graphics/context.h"

namespace {

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return std::max(low, std::min(value, high));
}

int32_t ScreenBits() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return 32;
    int32_t bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return bits;
}

// Rows of one-bit bitmaps are padded to 16 bits.
uint32_t MaskStride(int32_t width) {
    return uint32_t((width + 15) / 16) * 2;
}

// The raster drawn at the size into premultiplied pixels of 4 × width bytes a row.
bool DrawInto(const QVGRaster& raster, int32_t width, int32_t height, void* pixels) {
    QVGContextRef context = nullptr;
    if (!QVGContextCreateWithPixels(uint32_t(width), uint32_t(height), uint32_t(width) * 4, pixels,
                                    true, context))
        return false;
    QVGContextDrawPixels(context, raster, {0, 0, float(width), float(height)},
                         kQVGImageFilterMedium);
    bool drawn = QVGContextIsValid(context);
    QVGContextRelease(context);
    return drawn;
}

// A cursor without colour: the mask's upper half keeps the screen where the pixels are clear,
// the lower half turns the opaque light ones white.
HICON MakeMonochrome(const QVGRaster& raster, int32_t width, int32_t height, int32_t hot_x,
                     int32_t hot_y) {
    size_t count = size_t(width) * size_t(height);
    std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[count]());
    uint32_t stride = MaskStride(width);
    std::unique_ptr<uint8_t[]> mask(new (std::nothrow) uint8_t[size_t(stride) * height * 2]());
    if (pixels == nullptr || mask == nullptr || !DrawInto(raster, width, height, pixels.get()))
        return nullptr;
    QVGRaster drawn = {kQVGRasterFormatPremultiplied, uint32_t(width), uint32_t(height),
                       uint32_t(width) * 4, pixels.get()};
    QVCursorBuildMask(drawn, mask.get(), stride);
    uint8_t* colour = mask.get() + size_t(stride) * height;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint32_t pixel = pixels[size_t(y) * width + x];
            if ((pixel >> 24) != 0 && QVCursorPixelIsLight(pixel))
                colour[size_t(y) * stride + (x >> 3)] |= uint8_t(0x80u >> (x & 7));
        }
    HBITMAP bits = CreateBitmap(width, height * 2, 1, 1, mask.get());
    if (bits == nullptr) return nullptr;
    ICONINFO info = {FALSE, DWORD(hot_x), DWORD(hot_y), bits, nullptr};
    HICON made = CreateIconIndirect(&info);
    DeleteObject(bits);
    return made;
}

}  // namespace

HICON QVWindowsDisplay::MakeCursorOrIcon(const QVGRaster& raster, int32_t width, int32_t height,
                                         bool cursor, int32_t hot_x, int32_t hot_y) {
    if (width <= 0 || height <= 0 || raster.pixels == nullptr) return nullptr;
    if (!cursor) hot_x = hot_y = 0;
    if (cursor && !gQVCursorSettings.color_allowed)
        return MakeMonochrome(raster, width, height, hot_x, hot_y);
    BITMAPV5HEADER header = {};
    header.bV5Size = sizeof header;
    header.bV5Width = width;
    header.bV5Height = -height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0xFF0000;
    header.bV5GreenMask = 0xFF00;
    header.bV5BlueMask = 0xFF;
    header.bV5AlphaMask = 0xFF000000;
    void* pixels = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    if (colour == nullptr) return nullptr;
    GdiFlush();
    uint32_t stride = MaskStride(width);
    std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[size_t(stride) * height]());
    HBITMAP mask = nullptr;
    if (bits != nullptr && DrawInto(raster, width, height, pixels)) {
        QVGRaster drawn = {kQVGRasterFormatPremultiplied, uint32_t(width), uint32_t(height),
                           uint32_t(width) * 4, pixels};
        QVCursorBuildMask(drawn, bits.get(), stride);
        mask = CreateBitmap(width, height, 1, 1, bits.get());
    }
    HICON made = nullptr;
    if (mask != nullptr) {
        ICONINFO info = {cursor ? FALSE : TRUE, DWORD(hot_x), DWORD(hot_y), mask, colour};
        made = CreateIconIndirect(&info);
        DeleteObject(mask);
    }
    DeleteObject(colour);
    return made;
}

void QVWindowsDisplay::ResetCursors() {
    int32_t bits = cursor_screen_bits_ != 0 ? cursor_screen_bits_ : ScreenBits();
    gQVCursorSettings =
        QVCursorChooseSettings(QVWindowsSystemVersion(), bits, GetSystemMetrics(SM_CXCURSOR));
    for (uint32_t number = 0; number < kQVStandardCursorCount; ++number) {
        QVCursor* record = GetStandardCursor(number);
        FreeCursor(record);
        // The image object makes the cursor as the settings want it; the table keeps its handle.
        QVCursor* made =
            number != 0 ? gQVPlatformClients.display->MakeImageCursor(number) : nullptr;
        if (TakeMadeCursor(number, made)) continue;
        uint32_t system = QVCursorFallbackSystemId(number);
        record->kind = system == 0 ? kQVCursorKindHidden : kQVCursorKindSystem;
        record->value = system;
    }
    // The stacks resolve their cursors once the new ones exist.
    gQVPlatformClients.display->ResetStackCursors();
}

void QVWindowsDisplay::ApplyCursor(QVWindow* window, QVCursor* cursor) {
    QVDisplay::ApplyCursor(window, cursor);
    if (cursor == nullptr || cursor->kind == kQVCursorKindHidden) {
        SetCursor(nullptr);
    } else if (cursor->kind == kQVCursorKindSystem) {
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(cursor->value)));
    } else {
        SetCursor(reinterpret_cast<HCURSOR>(cursor->value));
    }
}

QVCursor* QVWindowsDisplay::MakeCursor(const QVGRaster* image, int16_t hot_x, int16_t hot_y) {
    if (image == nullptr) return nullptr;
    auto width = int32_t(image->width), height = int32_t(image->height);
    HICON made = MakeCursorOrIcon(*image, width, height, true, Clamp(hot_x, 0, width - 1),
                                  Clamp(hot_y, 0, height - 1));
    auto* record = new (std::nothrow) QVCursor{kQVStandardCursorCount, false, kQVCursorKindMade,
                                               reinterpret_cast<uintptr_t>(made)};
    if (record == nullptr && made != nullptr) DestroyCursor(made);
    return record;
}

void QVWindowsDisplay::FreeCursor(QVCursor* cursor) {
    if (cursor == nullptr) return;
    if (cursor->kind == kQVCursorKindMade && cursor->value != 0)
        DestroyCursor(reinterpret_cast<HCURSOR>(cursor->value));
    cursor->value = 0;
    // A standard record stays in the display's table.
    if (!IsStandardCursor(cursor)) delete cursor;
}

void QVWindowsDisplay::GrabPointer(QVWindow* window) {
    QVDisplay::GrabPointer(window);  // the record every display keeps
    if (hidden_window_ == nullptr) return;
    if (window != nullptr && window->native != nullptr)
        SetCapture(static_cast<HWND>(window->native));
    pointer_grabbed_ = true;
}

void QVWindowsDisplay::UngrabPointer() {
    QVDisplay::UngrabPointer();
    pointer_grabbed_ = false;
    ReleaseCapture();
}

bool QVWindowsDisplay::DeviceQueryMouse(int16_t& r_x, int16_t& r_y) {
    POINT position;
    if (!GetCursorPos(&position)) return false;
    QVPoint logical = ScreenToLogicalPoint(QVPoint{int16_t(position.x), int16_t(position.y)});
    r_x = logical.x;
    r_y = logical.y;
    return true;
}

void QVWindowsDisplay::DeviceSetMouse(int16_t x, int16_t y) {
    QVPoint screen = LogicalToScreenPoint(QVPoint{x, y});
    SetCursorPos(screen.x, screen.y);
}

uint16_t QVWindowsDisplay::QueryModifiers() {
    return IsSimulatingInput() ? GetSimulatedModifiers() : uint16_t(QVWindowsReadModifiers());
}

bool QVWindowsDisplay::GetMouseButtonState(uint16_t button, bool& r_aborted) {
    r_aborted = false;
    // A script's click or drag holds its own button, not the physical one.
    if (IsSimulatingInput()) return HeldButtonDown(button);
    double delay = QVMouseButtonPollDelay(QVSystemGetCurrentTime(), last_button_poll_);
    if (delay > 0 && Wait(delay, false, false)) {
        r_aborted = true;
        return false;
    }
    last_button_poll_ = QVSystemGetCurrentTime();
    // The key state of a mouse button is the physical button's.
    const int keys[] = {VK_LBUTTON, VK_MBUTTON, VK_RBUTTON};
    uint32_t physical = QVMouseButtonPhysical(button, GetSystemMetrics(SM_SWAPBUTTON) != 0);
    if (physical < 3) return GetAsyncKeyState(keys[physical]) < 0;
    for (int key : keys)
        if (GetAsyncKeyState(key) < 0) return true;
    return false;
}

namespace {

QVHeldMouse HeldOf(uint32_t message) {
    switch (message) {
        case WM_LBUTTONDOWN:
            return {1, kQVHeldMousePress};
        case WM_LBUTTONDBLCLK:
            return {1, kQVHeldMouseDoublePress};
        case WM_LBUTTONUP:
            return {1, kQVHeldMouseRelease};
        case WM_MBUTTONDOWN:
            return {2, kQVHeldMousePress};
        case WM_MBUTTONDBLCLK:
            return {2, kQVHeldMouseDoublePress};
        case WM_MBUTTONUP:
            return {2, kQVHeldMouseRelease};
        case WM_RBUTTONDOWN:
            return {3, kQVHeldMousePress};
        case WM_RBUTTONDBLCLK:
            return {3, kQVHeldMouseDoublePress};
        case WM_RBUTTONUP:
            return {3, kQVHeldMouseRelease};
        default:
            return {0, kQVHeldMouseOther};
    }
}

}  // namespace

void QVWindowsDisplay::RemoveSavedInput(QVSavedInput* entry) {
    for (QVSavedInput** link = &saved_input_; *link != nullptr; link = &(*link)->next) {
        if (*link != entry) continue;
        *link = entry->next;
        if (saved_input_end_ == &entry->next) saved_input_end_ = link;
        delete entry;
        return;
    }
}

bool QVWindowsDisplay::GetMouseClick(uint16_t button, bool& r_aborted) {
    if (hidden_window_ == nullptr) return QVDisplay::GetMouseClick(button, r_aborted);
    r_aborted = false;
    // Mouse messages waiting in the queue join the held input; a bound keeps a stream of new
    // ones from holding the script here.
    MSG peeked;
    for (uint32_t turn = 0;
         turn < 4096 && PeekMessageW(&peeked, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE);
         ++turn) {
        bool abort = false, input = false;
        (void)HandleOneMessage(0, false, false, abort, input);  // abort and input tell
        if (abort) {
            r_aborted = true;
            return false;
        }
    }
    uint32_t count = GetSavedInputCount();
    std::unique_ptr<QVHeldMouse[]> held(new (std::nothrow) QVHeldMouse[count + 1]);
    std::unique_ptr<QVSavedInput*[]> entries(new (std::nothrow) QVSavedInput*[count + 1]);
    if (held == nullptr || entries == nullptr) return false;
    uint32_t index = 0;
    for (QVSavedInput* entry = saved_input_; entry != nullptr; entry = entry->next, ++index) {
        held[index] = HeldOf(entry->message);
        entries[index] = entry;
    }
    bool pressed = false;
    uint32_t press = 0, release = 0;
    bool found = QVHeldMouseFindClick(held.get(), count, button, pressed, press, release);
    if (!pressed) return false;
    uint16_t& down = QVWindowsButtonsDown();
    down = uint16_t(down | (1u << (held[press].button - 1)));
    if (!found) return false;
    down = uint16_t(down & ~(1u << (held[release].button - 1)));
    LPARAM at = LPARAM(entries[release]->second);
    QVPoint point =
        ScreenToLogicalPoint(QVPoint{int16_t(GET_X_LPARAM(at)), int16_t(GET_Y_LPARAM(at))});
    QVPoint unused;
    SetClickStackAndLocation(GetMouseStackAndLocation(unused), point);
    RemoveSavedInput(entries[press]);
    RemoveSavedInput(entries[release]);
    return true;
}

void QVWindowsDisplay::SetInputFocus(QVWindow* window) {
    QVDisplay::SetInputFocus(window);
    if (window != nullptr && window->native != nullptr) SetFocus(static_cast<HWND>(window->native));
}

void QVWindowsDisplay::CancelComposition(QVWindow* window) {
    if (window == nullptr || window->native == nullptr) return;
    auto handle = static_cast<HWND>(window->native);
    HIMC context = ImmGetContext(handle);
    if (context == nullptr) return;
    ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    ImmReleaseContext(handle, context);
}
