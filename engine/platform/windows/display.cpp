// The Windows display: construction, opening (window classes, the hidden window, colours and
// metrics read from the system) and closing, and the overrides that need no part of their own.
#include "engine/platform/windows/display.h"

#include <winspool.h>

#include <algorithm>
#include <new>
#include <string>

#include "engine/platform/platform_clients.h"
#include "engine/platform/system.h"
#include "engine/platform/system_text.h"
#include "engine/platform/windows/print_spooler.h"
#include "engine/platform/windows/video_window.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/font.h"

QVWindowsDisplay* QVWindowsDisplay::sCurrent = nullptr;

namespace {

constexpr WORD kProgramIcon = 111;
constexpr uint32_t kBeepLoudness = 37;
constexpr uint32_t kBeepPitch = 38;
constexpr uint32_t kBeepDuration = 39;

bool Wide(QVStringRef string, std::wstring& r_text) {
    std::u16string units;
    if (!qv_system::Units(string, units)) return false;
    return qv_system::Guarded([&] {
        r_text.assign(units.begin(), units.end());
        return true;
    });
}

// "R,G,B" with channels of 0 to 255, each widened to 16 bits.
bool ParseChannels(const std::u16string& text, QVColor& r_color) {
    uint32_t channels[3] = {0, 0, 0};
    uint32_t index = 0;
    bool digit = false;
    for (char16_t c : text) {
        if (c >= u'0' && c <= u'9') {
            channels[index] = channels[index] * 10 + uint32_t(c - u'0');
            if (channels[index] > 255) return false;
            digit = true;
        } else if (c == u',' && digit && index < 2) {
            index += 1;
            digit = false;
        } else {
            return false;
        }
    }
    if (index != 2 || !digit) return false;
    r_color = {uint16_t(channels[0] * 257), uint16_t(channels[1] * 257),
               uint16_t(channels[2] * 257)};
    return true;
}

// A colour of the registry's "Control Panel\Colors", its blanks read as commas; the colour is
// left as it was when the value is missing or no colour.
void ReadRegistryColor(const char* name, QVColor& x_color) {
    QVAutoStringRef path, type, error;
    QVAutoValueRef value;
    if (!QVStringFormat(path.Out(), "HKEY_CURRENT_USER\\Control Panel\\Colors\\%s", name) ||
        !QVSystemQueryRegistry(path, value.Out(), type.Out(), error.Out())) {
        QVErrorReset();
        return;
    }
    if (value == nullptr || QVValueGetTypeCode(value) != kQVValueTypeCodeString) return;
    std::u16string text;
    if (!qv_system::Units(static_cast<QVStringRef>(value.Get()), text)) {
        QVErrorReset();
        return;
    }
    if (text.empty()) return;
    for (char16_t& c : text)
        if (c == u' ') c = u',';
    ParseChannels(text, x_color);
}

bool RegisterClassFor(uint32_t index, HINSTANCE instance, bool shadow) {
    struct Row {
        UINT style;
        WNDPROC procedure;
    };
    UINT double_clicks = CS_DBLCLKS;
    const Row rows[] = {
        {double_clicks, QVWindowsWindowProc},
        {double_clicks, QVWindowsWindowProc},
        {double_clicks | CS_SAVEBITS, QVWindowsWindowProc},
        {double_clicks | CS_SAVEBITS | (shadow ? CS_DROPSHADOW : 0u), QVWindowsWindowProc},
        {CS_HREDRAW | CS_VREDRAW, QVWindowsVideoWindowProc},
        {CS_OWNDC | double_clicks, QVWindowsSnapshotWindowProc},
        {CS_OWNDC, QVWindowsBackdropWindowProc},
    };
    HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(kProgramIcon));
    if (index == 0) {
        WNDCLASSW wide = {};
        wide.style = rows[0].style;
        wide.lpfnWndProc = rows[0].procedure;
        wide.cbWndExtra = 4;
        wide.hInstance = instance;
        wide.hIcon = icon;
        wide.lpszMenuName = L"Tessaly";
        wide.lpszClassName = L"QVWinClassW";
        return RegisterClassW(&wide) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }
    WNDCLASSA narrow = {};
    narrow.style = rows[index].style;
    narrow.lpfnWndProc = rows[index].procedure;
    narrow.cbWndExtra = 4;
    narrow.hInstance = instance;
    narrow.hIcon = icon;
    narrow.lpszMenuName = "Tessaly";
    narrow.lpszClassName = kQVWindowClassNames[index];
    return RegisterClassA(&narrow) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

uint32_t QVWindowsSystemVersion(void) {
    // GetVersion's low word is the major version, then the minor.
    DWORD version = GetVersion();
    return (uint32_t(LOBYTE(LOWORD(version))) << 16) | (uint32_t(HIBYTE(LOWORD(version))) << 8);
}

extern "C" QVDisplay* QVPlatformCreateDisplay(void) {
    return new (std::nothrow) QVWindowsDisplay;
}

QVWindowsDisplay::QVWindowsDisplay() {
    sCurrent = this;
}

QVWindowsDisplay::~QVWindowsDisplay() {
    ShowTaskbar();
    while (open_count_ != 0)
        (void)Close();  // going away: nobody to tell
    ClearSavedInput();
    for (uint32_t number = 0; number < kQVStandardCursorCount; ++number)
        FreeCursor(GetStandardCursor(number));
    if (sCurrent == this) sCurrent = nullptr;
}

bool QVWindowsDisplay::HasPlatformFeature(uint32_t feature) {
    switch (feature) {
        case 0:
            return QVWindowsSystemVersion() >= 0x50000;
        case 1:
        case 2:
        case 3:
            return true;
        default:
            return false;
    }
}

bool QVWindowsDisplay::Open() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    bool shadow = false;
    if (HMODULE themes = LoadLibraryA("UxTheme.dll")) {
        shadow = true;
        FreeLibrary(themes);
    }
    for (uint32_t index = 0; index < 7; ++index)
        if (!RegisterClassFor(index, instance, shadow)) return false;
    if (draw_context_ == nullptr) draw_context_ = CreateCompatibleDC(nullptr);
    if (source_context_ == nullptr) source_context_ = CreateCompatibleDC(nullptr);
    red_channel_ = {16, 8};
    green_channel_ = {8, 8};
    blue_channel_ = {0, 8};
    white_ = {0xFFFF, 0xFFFF, 0xFFFF};
    black_ = {0, 0, 0};
    SetUpEngineColors();
    QVColor hilite{0x8080, 0x8080, 0x8080};
    ReadRegistryColor("Hilight", hilite);
    gQVHiliteColor = hilite;
    menu_color_ = {0xC0C0, 0xC0C0, 0xC0C0};
    ReadRegistryColor(QVWindowsSystemVersion() > 0x40000 ? "MenuBar" : "Menu", menu_color_);
    for (HDC context : {draw_context_, source_context_}) {
        if (context == nullptr) continue;
        SetBkMode(context, OPAQUE);
        SetBkColor(context, RGB(black_.red >> 8, black_.green >> 8, black_.blue >> 8));
        SetTextColor(context, RGB(white_.red >> 8, white_.green >> 8, white_.blue >> 8));
    }
    timer_id_ = 0;
    pointer_grabbed_ = false;
    // Without a screen (a headless Wine) no window can be made: the engine runs without one.
    if (hidden_window_ == nullptr)
        hidden_window_ = CreateWindowExA(0, "QVWinClass", "QVdummy", WS_POPUP, 0, 0, 8, 8, nullptr,
                                         nullptr, instance, nullptr);
    if (mutex_ == nullptr) mutex_ = CreateMutexW(nullptr, FALSE, nullptr);
    system_settings_.read = true;
    system_settings_.caret_blink_ms = GetCaretBlinkTime();
    system_settings_.double_click_ms = GetDoubleClickTime();
    open_count_ += 1;
    ReadScreenMetrics();
    const QVDisplayInfo* displays = nullptr;
    if (GetDisplays(displays, false) != 0) {
        const QVRectangle& area = displays[0].work_area;
        primary_work_area_ = {area.x, area.y, area.x + area.width, area.y + area.height};
    }
    ReadCodePages();
    system_settings_.drag_threshold =
        uint16_t(std::max(GetSystemMetrics(SM_CXDRAG), GetSystemMetrics(SM_CYDRAG)));
    if (color_profile_ == INVALID_HANDLE_VALUE)
        color_profile_ = CreateFileW(L"sRGB Color Space Profile.icm", GENERIC_READ, FILE_SHARE_READ,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    return true;
}

void QVWindowsDisplay::ReadCodePages() {
    ansi_code_page_ = GetACP();
    keyboard_layout_ = GetKeyboardLayout(0);
    wchar_t text[9] = {};
    LCID locale = MAKELCID(LOWORD(reinterpret_cast<uintptr_t>(keyboard_layout_)), SORT_DEFAULT);
    UINT code_page = 0;
    if (GetLocaleInfoW(locale, LOCALE_IDEFAULTANSICODEPAGE, text, 8) != 0)
        for (const wchar_t* c = text; *c >= L'0' && *c <= L'9'; ++c)
            code_page = code_page * 10 + UINT(*c - L'0');
    keyboard_code_page_ = code_page;
}

void QVWindowsDisplay::ReadScreenMetrics() {
    dpi_x_ = dpi_y_ = 96;
    if (HDC screen = GetDC(nullptr)) {
        dpi_x_ = GetDeviceCaps(screen, LOGPIXELSX);
        dpi_y_ = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
    metrics_ = {};
    metrics_.cbSize = sizeof metrics_;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics_, &metrics_, 0))
        metrics_ = {};
}

bool QVWindowsDisplay::Close() {
    if (color_profile_ != INVALID_HANDLE_VALUE) CloseHandle(color_profile_);
    color_profile_ = INVALID_HANDLE_VALUE;
    if (status_icon_shown_) ConfigureStatusIcon(0, nullptr, nullptr);
    DisableBackdrop(true);
    DisableBackdrop(false);
    if (backdrop_window_ != nullptr) DestroyWindow(backdrop_window_);
    backdrop_window_ = nullptr;
    ReleaseBackdropImages();
    CloseScreenProfile();
    for (HDC* context : {&draw_context_, &source_context_}) {
        if (*context != nullptr) DeleteDC(*context);
        *context = nullptr;
    }
    open_count_ = 0;
    if (mouse_leave_timer_ != 0) timeKillEvent(mouse_leave_timer_);
    mouse_leave_timer_ = 0;
    if (timer_id_ != 0) timeKillEvent(timer_id_);
    timer_id_ = 0;
    if (hidden_window_ != nullptr) DestroyWindow(hidden_window_);
    hidden_window_ = nullptr;
    if (mutex_ != nullptr) CloseHandle(mutex_);
    mutex_ = nullptr;
    QVWindowsWindowProcReset();
    return true;
}

QVNameRef QVWindowsDisplay::GetDisplayName() {
    return QVNAME("local Win32");
}

QVNameRef QVWindowsDisplay::GetVendorName() {
    return QVNAME("Win32");
}

uint16_t QVWindowsDisplay::GetWidthMM() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return 0;
    auto size = uint16_t(GetDeviceCaps(screen, HORZSIZE));
    ReleaseDC(nullptr, screen);
    return size;
}

uint16_t QVWindowsDisplay::GetHeightMM() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return 0;
    auto size = uint16_t(GetDeviceCaps(screen, VERTSIZE));
    ReleaseDC(nullptr, screen);
    return size;
}

void QVWindowsDisplay::Flush(QVWindow*) {
    GdiFlush();
}

bool QVWindowsDisplay::BeepPlaysTone(QVStringRef sound, bool remote) {
    return remote || (sound != nullptr &&
                      QVStringIsEqualToCString(sound, "internal", kQVStringCompareCaseless));
}

void QVWindowsDisplay::PlayBeep() {
    if (BeepPlaysTone(GetBeepSound(), GetSystemMetrics(SM_REMOTESESSION) != 0))
        Beep(beep_pitch_, beep_duration_);
    else
        MessageBeep(MB_OK);
}

int32_t QVWindowsDisplay::GetBeepAttribute(uint32_t property) {
    switch (property) {
        case kBeepLoudness:
            return 100;
        case kBeepPitch:
            return beep_pitch_;
        case kBeepDuration:
            return beep_duration_;
        default:
            return 0;
    }
}

void QVWindowsDisplay::SetBeepAttribute(uint32_t property, int32_t value) {
    if (property == kBeepPitch) beep_pitch_ = value == -1 ? 1440 : uint16_t(value);
    if (property == kBeepDuration) beep_duration_ = value == -1 ? 1000 : uint16_t(value);
}

uintptr_t QVWindowsDisplay::GetWindowId(QVWindow* window) {
    return window != nullptr ? reinterpret_cast<uintptr_t>(window->native) : 0;
}

QVWindow* QVWindowsDisplay::MakeWindowFromId(uintptr_t id) {
    auto* window = new (std::nothrow) QVWindow;
    if (window != nullptr) window->native = reinterpret_cast<void*>(id);
    return window;
}

void* QVWindowsDisplay::GetNativeWindowHandle(QVWindow* window) {
    return window != nullptr ? window->native : nullptr;
}

QVWindow* QVWindowsDisplay::GetRootWindow() {
    static QVWindow root;
    root.native = GetDesktopWindow();
    return &root;
}

QVPrinter* QVWindowsDisplay::CreatePrinter() {
    return gQVPlatformClients.printer->CreateSpoolerPrinter(QVWindowsPrintSpoolerCreate());
}

QVStringRef QVWindowsDisplay::ListPrinters() {
    DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0, count = 0;
    std::string buffer;
    bool listed = EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count) != 0;
    if (!listed && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        if (!qv_system::Guarded([&] {
                buffer.resize(needed);
                return true;
            }))
            return nullptr;
        listed = EnumPrintersW(flags, nullptr, 4, reinterpret_cast<BYTE*>(buffer.data()), needed,
                               &needed, &count) != 0;
    }
    if (!listed) count = 0;
    QVListRef list = nullptr;
    if (!QVListCreateMutable('\n', list)) return nullptr;
    QVScopeExit release([&] { QVValueRelease(list); });
    auto* printers = reinterpret_cast<PRINTER_INFO_4W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        const wchar_t* name = printers[i].pPrinterName;
        QVAutoStringRef text;
        if (!QVStringCreateWithChars(reinterpret_cast<const char16_t*>(name), wcslen(name),
                                     text.Out()) ||
            !QVListAppend(list, text))
            return nullptr;
    }
    QVStringRef names = nullptr;
    if (!QVListCopyAsString(list, names)) return nullptr;
    return names;
}

namespace {

// An existing file, not a folder.
bool IsFontFile(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

bool QVWindowsDisplay::LoadFont(QVStringRef path, bool globally) {
    std::wstring wide;
    if (path == nullptr || !Wide(path, wide) || !IsFontFile(wide)) return false;
    if (AddFontResourceExW(wide.c_str(), globally ? 0 : FR_PRIVATE, nullptr) == 0) return false;
    if (globally) {
        SendNotifyMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
        return true;
    }
    return QVGFontAddFontFile(path);
}

bool QVWindowsDisplay::UnloadFont(QVStringRef path, bool globally) {
    std::wstring wide;
    if (path == nullptr || !Wide(path, wide) || !IsFontFile(wide)) return false;
    if (RemoveFontResourceExW(wide.c_str(), globally ? 0 : FR_PRIVATE, nullptr) == 0) return false;
    if (globally) {
        SendNotifyMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
        return true;
    }
    return QVGFontRemoveFontFile(path);
}

bool QVWindowsDisplay::IsBackdropVisible() const {
    return backdrop_window_ != nullptr && IsWindowVisible(backdrop_window_);
}

void QVWindowsDisplay::HandleWindowPosChanging(HWND window, WINDOWPOS* position) {
    if (position == nullptr || restacking_) return;
    UINT flags = position->flags;
    if ((flags & SWP_NOZORDER) != 0 && (flags & SWP_NOACTIVATE) != 0) return;
    if ((flags & SWP_HIDEWINDOW) != 0) return;
    bool activates = (flags & SWP_NOACTIVATE) == 0;
    constexpr uint32_t kMost = 256;
    QVWindowOrderEntry entries[kMost];
    uint32_t own = 0;
    uint32_t count =
        gQVPlatformClients.window_input->WindowOrder(window, activates, entries, kMost, own);
    for (uint32_t i = 0; i < count; ++i) {
        auto listed = static_cast<HWND>(entries[i].window);
        entries[i].visible = listed != nullptr && IsWindowVisible(listed);
        entries[i].topmost =
            listed != nullptr && (GetWindowLongW(listed, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    }
    bool is_backdrop = window == backdrop_window_ && backdrop_window_ != nullptr;
    if (own >= count && !is_backdrop) return;
    void* after = (flags & SWP_NOZORDER) != 0 ? nullptr : position->hwndInsertAfter;
    if (activates) after = HWND_TOP;
    QVWindowInputSettings settings;
    gQVPlatformClients.window_input->ReadSettings(settings);
    QVWindowPlacement placements[kMost + 2];
    bool no_activate = false;
    uint32_t placed = QVPlanWindowOrder(entries, count, is_backdrop ? count : own, window, after,
                                        activates, IsBackdropVisible() ? backdrop_window_ : nullptr,
                                        settings.raise_windows, placements, no_activate);
    // The placements change positions again: the changes they make are left as they come.
    static bool sOrdering = false;
    if (sOrdering) return;
    sOrdering = true;
    for (uint32_t i = 0; i < placed; ++i) {
        const QVWindowPlacement& placement = placements[i];
        UINT move = SWP_NOMOVE | SWP_NOSIZE | SWP_NOOWNERZORDER;
        if (!placement.activate) move |= SWP_NOACTIVATE;
        SetWindowPos(static_cast<HWND>(placement.window),
                     placement.after != nullptr ? static_cast<HWND>(placement.after) : HWND_TOP, 0,
                     0, 0, 0, move);
    }
    sOrdering = false;
    position->flags |= SWP_NOZORDER;
    if (no_activate) position->flags |= SWP_NOACTIVATE;
}

void QVWindowsDisplay::ShowBackdropForActivation(bool deactivating) {
    QVWindowInputSettings settings;
    gQVPlatformClients.window_input->ReadSettings(settings);
    if (!settings.hide_backdrop || !(backdrop_by_script_ || backdrop_for_presentation_)) return;
    if (backdrop_window_ == nullptr) return;
    if (deactivating && IsWindowVisible(backdrop_window_))
        ShowWindow(backdrop_window_, SW_HIDE);
    else if (!deactivating && !IsWindowVisible(backdrop_window_)) {
        SetWindowPos(backdrop_window_, HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        RaiseWindowsAboveBackdrop();
    }
}
