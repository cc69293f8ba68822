// No manifest and none of the Windows DPI functions exist here.
#include "engine/platform/dpi.h"

extern "C" {

bool QVManifestIsDpiAware(void) {
    return false;
}

bool QVWindowsSetProcessDpiAware(bool& r_result) {
    r_result = false;
    return false;
}

bool QVWindowsIsProcessDpiAware(bool& r_result) {
    r_result = false;
    return false;
}

bool QVWindowsGetDpiForMonitor(void*, uint32_t& r_x, uint32_t& r_y, int32_t& r_result) {
    r_x = r_y = 96;
    r_result = -1;
    return false;
}

}  // extern "C"
