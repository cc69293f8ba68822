// No manifest and none of the Windows DPI functions exist here.
#include "engine/platform/dpi.h"

extern "C" {

bool QVWinQueryActCtxSettings(uint32_t, void*, const char16_t*, const char16_t*, char16_t*, size_t,
                              size_t* r_written, bool& r_result) {
    // r_written may be null, but r_result is written without a check.
    if (r_written != nullptr) *r_written = 0;
    r_result = false;
    return false;
}

bool QVWinSetProcessDPIAware(bool& r_result) {
    r_result = false;
    return false;
}

bool QVWinIsProcessDPIAware(bool& r_result) {
    r_result = false;
    return false;
}

// Both outputs get fixed values although the call fails, so a caller that reads them without
// looking at the return value does not see leftovers.
bool QVWinGetProcessDpiAwareness(int32_t& r_result, int32_t& r_awareness) {
    r_result = -1;
    r_awareness = 0;
    return false;
}

bool QVWinGetDpiForMonitor(void*, int32_t& r_result, uint32_t& r_x, uint32_t& r_y) {
    r_result = -1;
    r_x = r_y = 0;
    return false;
}

bool QVWinQueryActCtxSetting(const char16_t*, QVStringRef& r_text) {
    r_text = nullptr;
    return false;
}

}  // extern "C"
