// What the engine makes of the DPI services: the manifest's word, the process's awareness and
// a monitor's pixel scale.
#include "engine/platform/dpi.h"

#include <algorithm>

#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

constexpr float kBaseDpi = 96;

}  // namespace

extern "C" {

// "True" or "true/pm" do not count.
bool QVDpiAwareValueCounts(QVStringRef value) {
    return value != nullptr && QVStringIsEqualToCString(value, "true", kQVStringCompareExact);
}

bool QVManifestIsDpiAware(void) {
    QVAutoStringRef value;
    return QVWinQueryActCtxSetting(u"dpiAware", value.Out()) && QVDpiAwareValueCounts(value);
}

void QVDpiAwarenessInitialize(void) {
    bool declared = false;
    if (QVManifestIsDpiAware()) (void)QVWinSetProcessDPIAware(declared);  // best effort
}

bool QVEngineIsDpiAware(void) {
    bool aware = false;
    return QVWinIsProcessDPIAware(aware) && aware && QVManifestIsDpiAware();
}

float QVWindowsGetMonitorPixelScale(void* monitor, uint32_t system_dpi) {
    int32_t result = -1;
    uint32_t x = 0, y = 0;
    if (QVWinGetDpiForMonitor(monitor, result, x, y) && result == 0 && std::max(x, y) != 0)
        return float(std::max(x, y)) / kBaseDpi;
    return float(system_dpi != 0 ? system_dpi : kBaseDpi) / kBaseDpi;
}

}  // extern "C"
