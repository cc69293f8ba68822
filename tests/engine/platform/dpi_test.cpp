// The DPI services: bound by name where Windows has them, absent elsewhere, and what the engine
// makes of their answers.
#include "engine/platform/dpi.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "foundation/string.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

using DpiTest = FoundationTest;

TEST_F(DpiTest, OnlyExactlyTrueCounts) {
    struct Case {
        const char* value;
        bool counts;
    };
    for (const Case& c : {Case{"true", true}, Case{"True", false}, Case{"TRUE", false},
                          Case{"true/pm", false}, Case{"", false}, Case{"false", false}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(QVDpiAwareValueCounts(QVSTR(c.value)), c.counts);
    }
    EXPECT_FALSE(QVDpiAwareValueCounts(nullptr));
}

#ifdef _WIN32

TEST_F(DpiTest, TheServicesExistOnWindows) {
    bool aware = false;
    EXPECT_TRUE(QVWinIsProcessDPIAware(aware));
    // Asked twice, the remembered binding answers the same.
    bool again = !aware;
    EXPECT_TRUE(QVWinIsProcessDPIAware(again));
    EXPECT_EQ(again, aware);
    // The test program has no manifest setting, so the engine never counts as DPI-aware.
    QVStringRef text = nullptr;
    if (QVWinQueryActCtxSetting(u"dpiAware", text)) {
        EXPECT_EQ(QVManifestIsDpiAware(), QVDpiAwareValueCounts(text));
        QVValueRelease(text);
    } else {
        EXPECT_FALSE(QVManifestIsDpiAware());
        EXPECT_FALSE(QVEngineIsDpiAware());
    }
    void* monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    int32_t result = -1;
    uint32_t x = 0, y = 0;
    if (QVWinGetDpiForMonitor(monitor, result, x, y) && result == 0)
        EXPECT_FLOAT_EQ(QVWindowsGetMonitorPixelScale(monitor, 192), float(x > y ? x : y) / 96);
    else
        EXPECT_FLOAT_EQ(QVWindowsGetMonitorPixelScale(monitor, 192), 2);
}

#else

TEST_F(DpiTest, NoServicesHere) {
    bool result = true;
    EXPECT_FALSE(QVWinSetProcessDPIAware(result));
    EXPECT_FALSE(result);
    result = true;
    EXPECT_FALSE(QVWinIsProcessDPIAware(result));
    EXPECT_FALSE(result);
    int32_t code = 0, awareness = 1;
    EXPECT_FALSE(QVWinGetProcessDpiAwareness(code, awareness));
    uint32_t x = 1, y = 1;
    EXPECT_FALSE(QVWinGetDpiForMonitor(nullptr, code, x, y));
    EXPECT_EQ(x, 0u);
    char16_t buffer[4];
    size_t written = 9;
    EXPECT_FALSE(
        QVWinQueryActCtxSettings(0, nullptr, nullptr, u"dpiAware", buffer, 4, &written, result));
    EXPECT_EQ(written, 0u);
    QVStringRef text = nullptr;
    EXPECT_FALSE(QVWinQueryActCtxSetting(u"dpiAware", text));
    EXPECT_FALSE(QVManifestIsDpiAware());
    EXPECT_FALSE(QVEngineIsDpiAware());
    QVDpiAwarenessInitialize();
    // Without the monitor service the system DPI gives the scale.
    EXPECT_FLOAT_EQ(QVWindowsGetMonitorPixelScale(nullptr, 144), 1.5f);
    EXPECT_FLOAT_EQ(QVWindowsGetMonitorPixelScale(nullptr, 0), 1);
}

#endif

}  // namespace
