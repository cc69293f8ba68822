// The Windows display on two monitors under Wine (tests/scripts/windows-monitors-test sets them
// up and names them in ZQ_EXPECT_MONITORS, primary first): the monitor list, keeping windows on
// the screen, and stack windows placed on the second monitor and found there. Skipped when the
// screen has fewer than two monitors and none were promised.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/engine_services.h"
#include "engine/platform/stack_window.h"
#include "engine/platform/window_input.h"
#include "engine/platform/windows/display.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "tests/engine/platform/fake_window_input.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

// What the windows ask of the engine, as each test answers it.
FakeWindowInput sInput;

// Stands for the stack the window belongs to; only compared, never followed.
int sStackMark;
QVObject* const kStack = reinterpret_cast<QVObject*>(&sStackMark);
HWND sWindow = nullptr;

// "WxH+X+Y,..." (X and Y may be negative) as rectangles in device pixels.
std::vector<QVRectangle> ExpectedMonitors() {
    std::vector<QVRectangle> monitors;
    const char* text = std::getenv("ZQ_EXPECT_MONITORS");
    while (text != nullptr && *text != '\0') {
        int width = 0, height = 0, x = 0, y = 0, used = 0;
        if (std::sscanf(text, "%dx%d%d%d%n", &width, &height, &x, &y, &used) != 4) break;
        monitors.push_back({int16_t(x), int16_t(y), uint16_t(width), uint16_t(height)});
        text += used;
        if (*text == ',') ++text;
    }
    return monitors;
}

bool Same(const QVRectangle& a, const QVRectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::string Show(const QVRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

class WindowsMonitorsTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        saved_calls_ = gQVPlatformClients.window_input;
        sInput = FakeWindowInput{};
        gQVPlatformClients.window_input = &sInput;
        saved_scaling_ = QVPixelScalingIsEnabled();
        // Every rectangle below is in device pixels.
        QVPixelScalingOverride(false);
        ASSERT_TRUE(display_.Open());
        expected_ = ExpectedMonitors();
        if (display_.GetHiddenWindow() == nullptr) {
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
            GTEST_SKIP() << "no screen: Wine makes no windows without one";
        }
        if (expected_.empty()) {
            if (GetSystemMetrics(SM_CMONITORS) < 2) GTEST_SKIP() << "one monitor";
            GTEST_SKIP() << "two monitors, but not the ones the monitor script makes";
        }
        ASSERT_EQ(expected_.size(), 2u) << "the script promises two monitors";
        sInput.find_stack = [](void* window) { return window == sWindow ? kStack : nullptr; };
    }
    void TearDown() override {
        for (QVWindow*& window : windows_)
            display_.DeleteWindow(window);
        sWindow = nullptr;
        gQVPlatformClients.window_input = saved_calls_;
        QVPixelScalingOverride(saved_scaling_);
        SystemTest::TearDown();
    }

    QVWindow* Make(const QVRectangle& rect, uint32_t mode) {
        QVAutoStringRef name;
        EXPECT_TRUE(QVStringCreateWithCString("Doc", name.Out()));
        QVStackWindowRequest request;
        request.rect = rect;
        request.mode = mode;
        request.name = name;
        QVWindow* window = display_.CreateStackWindow(request);
        EXPECT_NE(window, nullptr);
        if (window != nullptr) windows_.push_back(window);
        return window;
    }

    static void Pump() {
        MSG message;
        for (int turn = 0; turn < 50; ++turn) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(2);
        }
    }

    // A rectangle of the size inside the monitor, its corner at the offset from the monitor's.
    static QVRectangle On(const QVRectangle& monitor, int32_t dx, int32_t dy, uint16_t width,
                          uint16_t height) {
        return {int16_t(monitor.x + dx), int16_t(monitor.y + dy), width, height};
    }

    QVWindowsDisplay display_;
    QVWindowInputClient* saved_calls_ = nullptr;
    bool saved_scaling_ = false;
    std::vector<QVRectangle> expected_;
    std::vector<QVWindow*> windows_;
};

TEST_F(WindowsMonitorsTest, ListsThePrimaryFirstWithTheSystemsAreas) {
    QVDisplayInfo* displays = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(display_.DeviceListDisplays(false, displays, count));
    ASSERT_EQ(count, 2u);
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE("monitor " + std::to_string(i));
        EXPECT_EQ(displays[i].index, i);
        EXPECT_TRUE(Same(displays[i].viewport, expected_[i])) << Show(displays[i].viewport);
        // The work area is the system's own for the monitor at that place.
        POINT inside = {displays[i].viewport.x + 10, displays[i].viewport.y + 10};
        MONITORINFO info = {};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(inside, MONITOR_DEFAULTTONULL), &info));
        EXPECT_EQ((info.dwFlags & MONITORINFOF_PRIMARY) != 0, i == 0);
        QVRectangle work = {int16_t(info.rcWork.left), int16_t(info.rcWork.top),
                            uint16_t(info.rcWork.right - info.rcWork.left),
                            uint16_t(info.rcWork.bottom - info.rcWork.top)};
        EXPECT_TRUE(Same(displays[i].work_area, work)) << Show(displays[i].work_area);
        EXPECT_FLOAT_EQ(displays[i].pixel_scale, 1);
    }
    delete[] displays;
    // The cached list the display hands out is the same, and its first work area is the one
    // opening took as the primary's.
    const QVDisplayInfo* cached = nullptr;
    ASSERT_EQ(display_.GetDisplays(cached, false), 2u);
    EXPECT_TRUE(Same(cached[1].viewport, expected_[1]));
    QVRectangle palette = On(expected_[0], -5000, -5000, 100, 100);
    display_.BoundRect(palette, 0, 4, false);
    EXPECT_EQ(palette.x, cached[0].work_area.x);
    EXPECT_EQ(palette.y, cached[0].work_area.y);
}

TEST_F(WindowsMonitorsTest, BoundsByModeAndNearestMonitor) {
    const QVRectangle primary = expected_[0];
    const QVRectangle second = expected_[1];
    struct Case {
        const char* name;
        uint32_t mode;
        uint32_t title_margin;
        QVRectangle rect;
        QVRectangle expected;
    };
    const Case cases[] = {
        // Below mode 5 the primary work area bounds even a window wholly on the second.
        {"palette on the second monitor", 4, 0, On(second, 100, 100, 200, 100),
         second.x > primary.x ? On(primary, primary.width - 200, 100, 200, 100)
                              : On(primary, 0, 100, 200, 100)},
        {"toplevel on the second monitor, below a title", 1, 1, On(second, 100, 4, 200, 100),
         second.x > primary.x ? On(primary, primary.width - 200, 16, 200, 100)
                              : On(primary, 0, 16, 200, 100)},
        // From mode 5 on the nearest monitor bounds it.
        {"modal inside the second monitor", 5, 1, On(second, 100, 100, 200, 100),
         On(second, 100, 100, 200, 100)},
        {"modal past the second monitor's far corner", 5, 1,
         On(second, second.width - 50, second.height - 20, 200, 100),
         On(second, second.width - 200, second.height - 100, 200, 100)},
        {"modal mostly on the second monitor, reaching onto the primary", 5, 0,
         second.x > primary.x ? On(second, -40, 50, 200, 100)
                              : On(second, second.width - 160, 50, 200, 100),
         second.x > primary.x ? On(second, 0, 50, 200, 100)
                              : On(second, second.width - 200, 50, 200, 100)},
        {"sheet above the second monitor", 6, 1, On(second, 300, -300, 200, 100),
         On(second, 300, 16, 200, 100)},
        {"modal taller than the second monitor keeps its top below the title", 5, 1,
         On(second, 10, 40, 200, uint16_t(second.height + 100)),
         On(second, 10, 16, 200, uint16_t(second.height + 100))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVRectangle rect = c.rect;
        display_.BoundRect(rect, c.title_margin, c.mode, false);
        EXPECT_TRUE(Same(rect, c.expected)) << Show(rect) << " wanted " << Show(c.expected);
    }
}

TEST_F(WindowsMonitorsTest, StackWindowOnTheSecondMonitorIsFoundThere) {
    const QVRectangle second = expected_[1];
    QVRectangle asked = On(second, 120, 90, 240, 160);
    QVWindow* window = Make(asked, 1);
    ASSERT_NE(window, nullptr);
    auto handle = static_cast<HWND>(window->native);
    ASSERT_NE(handle, nullptr);
    sWindow = handle;
    display_.OpenWindow(window, true);
    SetWindowPos(handle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Pump();
    QVRectangle content = {};
    ASSERT_TRUE(display_.GetWindowGeometry(window, content));
    EXPECT_TRUE(Same(content, asked)) << Show(content);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(handle, MONITOR_DEFAULTTONULL), &info));
    EXPECT_EQ(info.rcMonitor.left, second.x);
    EXPECT_EQ(info.dwFlags & MONITORINFOF_PRIMARY, 0u);
    // Found at its centre on the second monitor, nowhere on the primary.
    EXPECT_EQ(display_.GetStackAtPoint(int16_t(asked.x + 120), int16_t(asked.y + 80)), kStack);
    EXPECT_EQ(display_.GetStackAtPoint(int16_t(asked.x - 30), int16_t(asked.y + 80)), nullptr);
    EXPECT_EQ(display_.GetStackAtPoint(int16_t(expected_[0].x + 10), int16_t(expected_[0].y + 10)),
              nullptr);

    // Moved over to the primary monitor and back, it is found where it went.
    QVRectangle primary_place = On(expected_[0], 200, 150, 240, 160);
    display_.PlaceWindow(window, primary_place);
    Pump();
    ASSERT_TRUE(display_.GetWindowGeometry(window, content));
    EXPECT_TRUE(Same(content, primary_place)) << Show(content);
    EXPECT_EQ(
        display_.GetStackAtPoint(int16_t(primary_place.x + 120), int16_t(primary_place.y + 80)),
        kStack);
    EXPECT_EQ(display_.GetStackAtPoint(int16_t(asked.x + 120), int16_t(asked.y + 80)), nullptr);
    display_.PlaceWindow(window, asked);
    Pump();
    EXPECT_EQ(display_.GetStackAtPoint(int16_t(asked.x + 120), int16_t(asked.y + 80)), kStack);
}

}  // namespace

#endif  // _WIN32
