// The DPI settings of the process, through system functions looked up by name on first use.
// Each lookup reports whether the function exists; its answer goes into the out-parameter.
#pragma once

#include <cstdint>

extern "C" {

// Whether the program's manifest declares "dpiAware" as exactly "true".
bool QVManifestIsDpiAware(void);
bool QVWindowsSetProcessDpiAware(bool& r_result);
bool QVWindowsIsProcessDpiAware(bool& r_result);
// The effective DPI of a monitor (a native monitor handle).
bool QVWindowsGetDpiForMonitor(void* monitor, uint32_t& r_x, uint32_t& r_y, int32_t& r_result);

}  // extern "C"
