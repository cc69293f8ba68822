// The Windows display's backdrop, a window behind the engine's windows painted with a colour or
// a pattern (and for presentation an image), and the system taskbar hidden and shown.
#include <windows.h>

#include <vector>

#include "engine/platform/backdrop.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/windows/display.h"
#include "graphics/context.h"

// Keeps one popup window behind the engine's windows for two independent users, a script and a
// presentation, each with its own flag; the window shows while either flag is set. Enabling sizes,
// creates and shows it, then restacks the engine's windows over it. Configuring stores the colour,
// pattern and image and invalidates the window, and the window procedure paints them when Windows
// asks for the background to be erased. Mouse presses on it go to the current card as messages.
// Hiding or showing the taskbar changes the work area, so the displays are read again and an
// enabled backdrop is resized.
QVRectangle QVWindowsDisplay::BackdropArea(bool taskbar_was_hidden) {
    const QVDisplayInfo* displays = nullptr;
    QVDisplayInfo first = kQVNeutralScreen;
    if (GetDisplays(displays, false) != 0) first = displays[0];
    backdrop_scale_ = first.pixel_scale;
    return QVBackdropCoveredArea(first.work_area, first.viewport, taskbar_was_hidden);
}

// Does nothing when this user's flag is already set. When the other user has the backdrop up, the
// window is destroyed and made anew, so there is never more than one.
void QVWindowsDisplay::EnableBackdrop(bool for_presentation) {
    if (hidden_window_ == nullptr) return;
    bool& flag = for_presentation ? backdrop_for_presentation_ : backdrop_by_script_;
    if (flag) return;
    flag = true;
    if (backdrop_window_ != nullptr) DestroyWindow(backdrop_window_);
    // Cleared before the taskbar step, since SetTaskbarVisible repositions any backdrop window it
    // finds here.
    backdrop_window_ = nullptr;
    // A hidden taskbar shows again, and the backdrop then covers the whole screen.
    bool taskbar_was_hidden = taskbar_hidden_;
    if (taskbar_was_hidden) {
        SetTaskbarVisible(true);
        taskbar_hidden_ = false;
    }
    // Measured only after the taskbar is back, because showing it refreshes the displays; the
    // saved flag tells the calculation that it had been hidden.
    QVRectangle covered = BackdropArea(taskbar_was_hidden);
    // Kept with its origin at 0, 0 because painting works in the window's own coordinates; only
    // the window itself is placed in screen coordinates.
    backdrop_rect_ = {0, 0, covered.width, covered.height};
    QVRectangle on_screen = LogicalToScreenRect(covered);
    backdrop_window_ = CreateWindowExA(0, "QVBackdropWinClass", "", WS_POPUP, on_screen.x,
                                       on_screen.y, on_screen.width, on_screen.height,
                                       hidden_window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (backdrop_window_ == nullptr) return;
    InvalidateRect(backdrop_window_, nullptr, TRUE);
    ShowWindow(backdrop_window_, SW_SHOWNA);
    RaiseWindowsAboveBackdrop();
}

void QVWindowsDisplay::RaiseWindowsAboveBackdrop() {
    if (backdrop_window_ == nullptr || !IsWindowVisible(backdrop_window_)) return;
    // Some screens stack a window that shows above every other whatever its place in the window
    // order (Wine's X11 windows without a window manager are only ever raised, and only when
    // they come to the very top), so the windows meant to be above the backdrop are raised over
    // it again: each to the very top in turn, lowest first, then back to its own band.
    std::vector<HWND> above;
    DWORD own = GetCurrentProcessId();
    // GW_HWNDPREV walks upwards from the backdrop, so the list runs from lowest to highest. It is
    // collected in full before anything moves, as restacking during the walk would change the
    // neighbours. Windows of other processes and hidden ones are left out.
    for (HWND window = GetWindow(backdrop_window_, GW_HWNDPREV); window != nullptr;
         window = GetWindow(window, GW_HWNDPREV)) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == own && IsWindowVisible(window)) above.push_back(window);
    }
    if (above.empty()) return;
    constexpr UINT kOrderOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    // Recorded beforehand, because the first pass below makes every listed window topmost and the
    // original band could no longer be read.
    std::vector<bool> topmost;
    for (HWND window : above)
        topmost.push_back((GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
    // SetWindowPos sends WM_WINDOWPOSCHANGING before it returns, so the flag has to stay set
    // across both passes.
    restacking_ = true;
    for (HWND window : above) {
        // A window already at the very top would not move: it goes to the bottom first.
        if (GetWindow(window, GW_HWNDFIRST) == window)
            SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, kOrderOnly);
        // With A below B, A goes to the top and then B goes above it, so the order is kept. The
        // second pass works the same way: HWND_NOTOPMOST puts a window at the top of the ordinary
        // band, A first and B over it.
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, kOrderOnly);
    }
    // Each back into its band, keeping the order, above the backdrop.
    for (size_t i = 0; i < above.size(); ++i)
        if (!topmost[i]) SetWindowPos(above[i], HWND_NOTOPMOST, 0, 0, 0, 0, kOrderOnly);
    restacking_ = false;
}

// Clears one user's claim. If both flags were set and the presentation ends, the window stays and
// is repainted without the image; only when the second flag clears is it hidden. It is not
// destroyed here: the next enable replaces it.
void QVWindowsDisplay::DisableBackdrop(bool for_presentation) {
    if (hidden_window_ == nullptr) return;
    bool& flag = for_presentation ? backdrop_for_presentation_ : backdrop_by_script_;
    if (!flag) return;
    flag = false;
    if (backdrop_window_ == nullptr) return;
    if (backdrop_for_presentation_ || backdrop_by_script_)
        InvalidateRect(backdrop_window_, nullptr, TRUE);
    else
        ShowWindow(backdrop_window_, SW_HIDE);
}

void QVWindowsDisplay::ConfigureBackdrop(const QVColor& color, QVGImageRef pattern,
                                         const QVGAffineTransform& pattern_transform,
                                         QVGImageRef image) {
    // An unchanged configuration returns early, which avoids a needless repaint. Images are
    // compared by reference, not by content.
    const QVGAffineTransform& kept = backdrop_pattern_transform_;
    bool same_transform = pattern_transform.a == kept.a && pattern_transform.b == kept.b &&
                          pattern_transform.c == kept.c && pattern_transform.d == kept.d &&
                          pattern_transform.tx == kept.tx && pattern_transform.ty == kept.ty;
    if (pattern == backdrop_pattern_ && same_transform && image == backdrop_image_ &&
        color.red == backdrop_color_.red && color.green == backdrop_color_.green &&
        color.blue == backdrop_color_.blue)
        return;
    backdrop_color_ = color;
    // The new reference is retained before the old one is released. When only the transform or
    // colour changed, both are the same image, and releasing first could free it while still in
    // use.
    if (pattern != nullptr) QVGImageRetain(pattern);
    if (backdrop_pattern_ != nullptr) QVGImageRelease(backdrop_pattern_);
    backdrop_pattern_ = pattern;
    backdrop_pattern_transform_ = pattern_transform;
    if (image != nullptr) QVGImageRetain(image);
    if (backdrop_image_ != nullptr) QVGImageRelease(backdrop_image_);
    backdrop_image_ = image;
    if (backdrop_window_ != nullptr && (backdrop_by_script_ || backdrop_for_presentation_))
        InvalidateRect(backdrop_window_, nullptr, TRUE);
}

// Clearing both references keeps a later ConfigureBackdrop from releasing them again and makes
// PaintBackdrop fall back to the plain colour.
void QVWindowsDisplay::ReleaseBackdropImages() {
    if (backdrop_pattern_ != nullptr) QVGImageRelease(backdrop_pattern_);
    if (backdrop_image_ != nullptr) QVGImageRelease(backdrop_image_);
    backdrop_pattern_ = backdrop_image_ = nullptr;
}

// Composes the whole picture in an off-screen bitmap and copies it to the target in one step, so
// no half-drawn state shows. If the bitmap or context can't be created, nothing is painted, but
// what was created is still deleted.
void QVWindowsDisplay::PaintBackdrop(HWND window, HDC target) {
    RECT client;
    if (!GetClientRect(window, &client) || IsRectEmpty(&client)) return;
    int32_t width = client.right, height = client.bottom;
    BITMAPINFO header = QVWindowsTopDownHeader(width, height);
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(target);
    HBITMAP bitmap = memory != nullptr
                         ? CreateDIBSection(memory, &header, DIB_RGB_COLORS, &bits, nullptr, 0)
                         : nullptr;
    QVGContextRef context = nullptr;
    if (bitmap != nullptr &&
        QVGContextCreateWithPixels(uint32_t(width), uint32_t(height), uint32_t(width) * 4, bits,
                                   false, context)) {
        // Drawing is in logical units: at a scale of 2, a 960 by 540 rectangle fills 1920 by 1080
        // pixels.
        QVGContextScaleCTM(context, backdrop_scale_, backdrop_scale_);
        QVGRectangle area = {float(backdrop_rect_.x), float(backdrop_rect_.y),
                             float(backdrop_rect_.width), float(backdrop_rect_.height)};
        // The pattern replaces the colour rather than lying over it. Colour components run up to
        // 65535, so 13107 becomes 0.2.
        if (backdrop_pattern_ != nullptr)
            QVGContextSetFillPattern(context, backdrop_pattern_, backdrop_pattern_transform_,
                                     kQVGImageFilterNone);
        else
            QVGContextSetFillRGBAColor(context, backdrop_color_.red / 65535.0f,
                                       backdrop_color_.green / 65535.0f,
                                       backdrop_color_.blue / 65535.0f, 1);
        QVGContextAddRectangle(context, area);
        QVGContextFill(context);
        if (backdrop_for_presentation_ && backdrop_image_ != nullptr) {
            QVGContextDrawImage(
                context, backdrop_image_,
                QVBackdropImageRect(backdrop_rect_, QVGImageGetWidth(backdrop_image_),
                                    QVGImageGetHeight(backdrop_image_)),
                kQVGImageFilterMedium);
        }
        QVGContextRelease(context);
        GdiFlush();
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(target, 0, 0, width, height, memory, 0, 0, SRCCOPY);
        // The old bitmap is selected back because DeleteObject fails on a bitmap still selected
        // into a device context.
        SelectObject(memory, previous);
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (memory != nullptr) DeleteDC(memory);
}

// Activation comes before the message is sent. Button 1 is reported as 1 and any other as 2.
void QVWindowsDisplay::HandleBackdropPress(uint16_t button) {
    // The default stack's window takes the activation when it shows.
    auto top = static_cast<HWND>(gQVPlatformClients.window_input->DefaultStackWindow());
    if (top != nullptr && IsWindow(top) && IsWindowVisible(top)) SetActiveWindow(top);
    SendButtonToCurrentCard("mouseDownInBackdrop", button == 1 ? 1 : 2);
}

LRESULT CALLBACK QVWindowsBackdropWindowProc(HWND window, UINT message, WPARAM first,
                                             LPARAM second) {
    QVWindowsDisplay* display = QVWindowsDisplay::Get();
    if (display == nullptr) return DefWindowProcW(window, message, first, second);
    switch (message) {
        // All painting happens here, which is why the invalidations pass TRUE for erasing: without
        // it this message would not be sent. Returning 1 tells Windows that the background is
        // done.
        case WM_ERASEBKGND:
            display->PaintBackdrop(window, reinterpret_cast<HDC>(first));
            return 1;
        case WM_SETCURSOR: {
            // The cursor a script locked, else the default cursor, else the arrow.
            QVCursor* cursor = gQVScriptCursor;
            if (cursor == nullptr && gQVDefaultCursorSet) cursor = gQVDefaultCursor;
            if (cursor == nullptr) cursor = display->GetStandardCursor(kQVCursorArrow);
            display->ApplyCursor(nullptr, cursor);
            return TRUE;
        }
        // Breaks instead of returning, so the default procedure still handles the position
        // structure afterwards.
        case WM_WINDOWPOSCHANGING:
            display->HandleWindowPosChanging(window, reinterpret_cast<WINDOWPOS*>(second));
            break;
        case WM_LBUTTONDOWN:
            display->HandleBackdropPress(1);
            return 0;
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            display->HandleBackdropPress(2);
            return 0;
        case WM_LBUTTONUP:
            display->SendButtonToCurrentCard("mouseUpInBackdrop", 1);
            return 0;
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            display->SendButtonToCurrentCard("mouseUpInBackdrop", 2);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, first, second);
}

// Shows or hides the taskbar without activating it. It leaves taskbar_hidden_ alone: the callers
// keep that up to date.
void QVWindowsDisplay::SetTaskbarVisible(bool visible) {
    int show = visible ? SW_SHOWNA : SW_HIDE;
    if (HWND taskbar = FindWindowA("Shell_traywnd", "")) ShowWindow(taskbar, show);
    if (QVWindowsSystemVersion() >= 0x60000) {
        // The button is looked up as a top-level window of its own, so it needs its own show or
        // hide; once shown it is redrawn at once.
        if (HWND start = FindWindowA("Button", "Start")) {
            ShowWindow(start, show);
            if (visible) {
                InvalidateRect(start, nullptr, TRUE);
                UpdateWindow(start);
            }
        }
    }
    ReadScreenMetrics();
    bool changed = false;
    DisplaysChanged(changed);
    // A disabled backdrop may still exist as a hidden window, so the flags are tested as well as
    // the handle. SWP_NOZORDER keeps the resized window at its place in the stacking order.
    if (changed && backdrop_window_ != nullptr &&
        (backdrop_by_script_ || backdrop_for_presentation_)) {
        const QVDisplayInfo* displays = nullptr;
        if (GetDisplays(displays, false) != 0) {
            QVRectangle on_screen = LogicalToScreenRect(displays[0].work_area);
            SetWindowPos(backdrop_window_, nullptr, on_screen.x, on_screen.y, on_screen.width,
                         on_screen.height, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

// Leaves taskbar_hidden_ true, which EnableBackdrop reads to decide whether to bring the taskbar
// back first.
void QVWindowsDisplay::HideTaskbar() {
    bool backdrop = backdrop_by_script_ || backdrop_for_presentation_;
    SetTaskbarVisible(false);
    if (!taskbar_hidden_ || backdrop) taskbar_hidden_ = true;
}

void QVWindowsDisplay::ShowTaskbar() {
    bool backdrop = backdrop_by_script_ || backdrop_for_presentation_;
    SetTaskbarVisible(true);
    if (taskbar_hidden_ || backdrop) taskbar_hidden_ = false;
}
