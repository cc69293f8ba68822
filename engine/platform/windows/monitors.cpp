// Monitors and pixel scaling on Windows: the scale of the screen's DPI, conversions between
// logical and device pixels, the monitor list, keeping windows on the work area, and screen
// changes.
#include <algorithm>
#include <new>
#include <vector>

#include "engine/platform/dpi.h"
#include "engine/platform/engine_services.h"
#include "engine/platform/pixel_scale.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/stack_window.h"
#include "engine/platform/system_text.h"
#include "engine/platform/window_input.h"
#include "engine/platform/windows/display.h"
#include "foundation/name.h"

namespace {

QVRectangle FromRect(const RECT& rect) {
    return {int16_t(rect.left), int16_t(rect.top), uint16_t(rect.right - rect.left),
            uint16_t(rect.bottom - rect.top)};
}

// Handed to ReadMonitor through its LPARAM. The pointers are borrowed from the frame of
// DeviceListDisplays, which holds because EnumDisplayMonitors makes its callbacks before it
// returns.
struct Enumeration {
    QVWindowsDisplay* display;
    std::vector<QVMonitorReading>* readings;
    uint32_t dpi;
    bool failed;
};

// The LPARAM is the address of the caller's counter. Returning TRUE keeps the enumeration going,
// so the count covers the monitors the system reports.
BOOL CALLBACK CountMonitor(HMONITOR, HDC, LPRECT, LPARAM data) {
    *reinterpret_cast<uint32_t*>(data) += 1;
    return TRUE;
}

BOOL CALLBACK ReadMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* enumeration = reinterpret_cast<Enumeration*>(data);
    MONITORINFO info = {};
    // GetMonitorInfoW fails unless the structure's size is filled in first.
    info.cbSize = sizeof info;
    QVMonitorReading reading = {};
    if (GetMonitorInfoW(monitor, &info)) {
        QVWindowsDisplay& display = *enumeration->display;
        // Both rectangles are converted with the screen-wide scale, so that monitors share one
        // logical coordinate space; the monitor's own scale is only recorded beside them.
        reading = {true, (info.dwFlags & MONITORINFOF_PRIMARY) != 0,
                   display.ScreenToLogicalRect(FromRect(info.rcMonitor)),
                   display.ScreenToLogicalRect(FromRect(info.rcWork)),
                   QVWindowsGetMonitorPixelScale(monitor, enumeration->dpi)};
    }
    // A monitor that could not be read is still listed, as a zeroed reading whose first field is
    // false, so the readings keep the order and number of the callbacks.
    enumeration->readings->push_back(reading);
    return TRUE;
}

}  // namespace

float QVWindowsDisplay::GetScreenPixelScale() const {
    // Logical and device pixels are the same while scaling is off, whatever the DPI.
    if (!QVPixelScalingIsEnabled()) return 1;
    // Negative DPI fields are raised to 0 before the unsigned conversion, which would turn -1 into
    // 4294967295.
    return QVPixelScaleFromDpi(uint32_t(std::max(dpi_x_, 0)), uint32_t(std::max(dpi_y_, 0)));
}

// Callers outside the class get scale 1, meaning no conversion, while no Windows display exists.
float QVWindowsGetScreenPixelScale(void) {
    QVWindowsDisplay* display = QVWindowsDisplay::Get();
    return display != nullptr ? display->GetScreenPixelScale() : 1;
}

uint16_t QVWindowsDisplay::DeviceGetWidth() {
    // The division's fraction is cut off, not rounded: 1366 device pixels at scale 1.5 give
    // 910.67, returned as 910.
    return uint16_t(float(GetSystemMetrics(SM_CXSCREEN)) / GetScreenPixelScale());
}

uint16_t QVWindowsDisplay::DeviceGetHeight() {
    return uint16_t(float(GetSystemMetrics(SM_CYSCREEN)) / GetScreenPixelScale());
}

// This and the three conversions below use the one screen-wide scale, whichever monitor the
// coordinates lie on.
QVPoint QVWindowsDisplay::LogicalToScreenPoint(QVPoint point) {
    return QVPixelLogicalToScreenPoint(point, GetScreenPixelScale());
}

QVPoint QVWindowsDisplay::ScreenToLogicalPoint(QVPoint point) {
    return QVPixelScreenToLogicalPoint(point, GetScreenPixelScale());
}

QVRectangle QVWindowsDisplay::LogicalToScreenRect(QVRectangle rectangle) {
    return QVPixelLogicalToScreenRect(rectangle, GetScreenPixelScale());
}

QVRectangle QVWindowsDisplay::ScreenToLogicalRect(QVRectangle rectangle) {
    return QVPixelScreenToLogicalRect(rectangle, GetScreenPixelScale());
}

// Counts the monitors, allocates that many entries, then enumerates again to read them. On success
// the caller receives an array made with new[]; the windowed path leaves both outputs untouched
// when it returns false.
bool QVWindowsDisplay::DeviceListDisplays(bool effective, QVDisplayInfo*& r_displays,
                                          uint32_t& r_count) {
    // Without windows the engine runs on the neutral screens, as without a user interface.
    if (hidden_window_ == nullptr)
        return QVDisplay::DeviceListDisplays(effective, r_displays, r_count);
    uint32_t count = 0;
    QVDisplayInfo* displays = nullptr;
    // A null context and null clip rectangle make the enumeration cover the whole virtual desktop
    // rather than part of it.
    if (EnumDisplayMonitors(nullptr, nullptr, CountMonitor, LPARAM(&count)) && count != 0)
        displays = new (std::nothrow) QVDisplayInfo[count];
    bool listed = false;
    if (displays != nullptr) {
        std::vector<QVMonitorReading> readings;
        Enumeration enumeration = {this, &readings, uint32_t(std::max(std::max(dpi_x_, dpi_y_), 0)),
                                   false};
        listed = qv_system::Guarded([&] {
            // Reserving up front keeps the callback's push_back from allocating, as long as no
            // monitor was added since the count.
            readings.reserve(count);
            return EnumDisplayMonitors(nullptr, nullptr, ReadMonitor, LPARAM(&enumeration)) != 0;
        });
        if (listed) {
            // The number read and the number allocated are passed separately, since the two
            // enumerations can see different sets of monitors.
            QVDisplayListFromMonitors(readings.data(), uint32_t(readings.size()), count,
                                      taskbar_hidden_, displays);
        }
    }
    // Reached when counting fails or finds nothing, when the array cannot be allocated, or when
    // reading fails. The list then becomes a single entry made from the primary screen's size;
    // delete[] accepts the null pointer of the first cases.
    if (!listed) {
        delete[] displays;
        displays = new (std::nothrow) QVDisplayInfo[1];
        if (displays == nullptr) return false;
        RECT work = {};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        QVRectangle viewport = {0, 0, DeviceGetWidth(), DeviceGetHeight()};
        // With the taskbar hidden, the work area is the entire screen, so the system's own work
        // area is ignored.
        displays[0] = {0, viewport,
                       taskbar_hidden_ ? viewport : ScreenToLogicalRect(FromRect(work)), 1};
        count = 1;
    }
    r_displays = displays;
    r_count = count;
    return true;
}

// Gives the client area, without frame or title bar, in logical screen coordinates. The output is
// left unset on false, which covers a null window, one with no native handle and a failed query.
bool QVWindowsDisplay::GetWindowGeometry(QVWindow* window, QVRectangle& r_rectangle) {
    HWND handle = window != nullptr ? static_cast<HWND>(window->native) : nullptr;
    if (handle == nullptr) return false;
    RECT client = {};
    if (!GetClientRect(handle, &client)) return false;
    POINT origin = {0, 0};
    ClientToScreen(handle, &origin);
    // A client rectangle has its left and top at 0, so right and bottom serve directly as width
    // and height; the position comes from ClientToScreen.
    r_rectangle = ScreenToLogicalRect(
        {int16_t(origin.x), int16_t(origin.y), uint16_t(client.right), uint16_t(client.bottom)});
    return true;
}

void QVWindowsDisplay::BoundRect(QVRectangle& x_rectangle, uint32_t title_margin,
                                 uint32_t window_mode, bool resizable) {
    if (hidden_window_ == nullptr) {
        QVDisplay::BoundRect(x_rectangle, title_margin, window_mode, resizable);
        return;
    }
    // Modes below 5 are kept on the primary monitor's work area, even if the rectangle lies on
    // another monitor. Mode 5 and above use the display nearest to the rectangle.
    QVRectangle bounds =
        window_mode < 5
            ? QVRectangle{int16_t(primary_work_area_.left), int16_t(primary_work_area_.top),
                          uint16_t(primary_work_area_.right - primary_work_area_.left),
                          uint16_t(primary_work_area_.bottom - primary_work_area_.top)}
            : GetNearestDisplay(x_rectangle).work_area;
    QVBoundRectToArea(x_rectangle, bounds, title_margin != 0);
}

QVObject* QVWindowsDisplay::DeviceGetStackAtPoint(int16_t x, int16_t y) {
    QVPoint screen = LogicalToScreenPoint({x, y});
    HWND window = WindowFromPoint({screen.x, screen.y});
    if (window == nullptr) return nullptr;
    // WindowFromPoint can return a child, such as a native layer's container, so the search climbs
    // to the top-level window before asking for its stack.
    HWND root = GetAncestor(window, GA_ROOT);
    return gQVPlatformClients.window_input->FindStack(root != nullptr ? root : window);
}

// Fonts are recomputed on request even if the displays turn out unchanged, while moving the
// backdrop and queuing the message both depend on a real change.
void QVWindowsDisplay::HandleDisplayChange(bool send_desktop_changed, bool recompute_fonts) {
    ReadScreenMetrics();
    bool changed = false;
    DisplaysChanged(changed);
    if (changed && IsBackdropVisible()) {
        const QVDisplayInfo* displays = nullptr;
        if (GetDisplays(displays, false) != 0) {
            // The display list is in logical pixels and SetWindowPos takes device pixels, so the
            // area is converted back first.
            QVRectangle area = LogicalToScreenRect(displays[0].work_area);
            SetWindowPos(backdrop_window_, nullptr, area.x, area.y, area.width, area.height,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (recompute_fonts) gQVPlatformClients.window_input->RecomputeFonts();
    if (send_desktop_changed && changed)
        if (QVObject* card = gQVPlatformClients.display->GetCurrentCard())
            QueueMessage(card, QVNAME("desktopChanged"), nullptr, nullptr);
}
