// The DPI settings of the process, through system functions bound by name on first use and
// remembered, missing ones too. Each service answers whether its function exists (false where
// there is none: then it does nothing); the function's own answers go into the out-parameters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/value.h"

extern "C" {

// The activation context's setting into the buffer (size and written in UTF-16 units).
[[nodiscard]] bool QVWinQueryActCtxSettings(uint32_t flags, void* context, const char16_t* source,
                                            const char16_t* setting, char16_t* buffer, size_t size,
                                            size_t* r_written, bool& r_result);
[[nodiscard]] bool QVWinSetProcessDPIAware(bool& r_result);
[[nodiscard]] bool QVWinIsProcessDPIAware(bool& r_result);
// The current process's awareness and the call's result code.
[[nodiscard]] bool QVWinGetProcessDpiAwareness(int32_t& r_result, int32_t& r_awareness);
// The effective DPI of a monitor (a native monitor handle) and the call's result code.
[[nodiscard]] bool QVWinGetDpiForMonitor(void* monitor, int32_t& r_result, uint32_t& r_x,
                                         uint32_t& r_y);
// The setting of the process's activation context as text; false when there is none.
[[nodiscard]] bool QVWinQueryActCtxSetting(const char16_t* name, QVStringRef& r_text);

// Whether a manifest's "dpiAware" value counts: exactly "true".
[[nodiscard]] bool QVDpiAwareValueCounts(QVStringRef value);
[[nodiscard]] bool QVManifestIsDpiAware(void);
// Declares the process DPI-aware when the manifest asks for it (at start-up).
void QVDpiAwarenessInitialize(void);
// The process is DPI-aware and its manifest says so.
[[nodiscard]] bool QVEngineIsDpiAware(void);
// A monitor's pixel scale: its larger DPI over 96, else the system DPI over 96.
float QVWindowsGetMonitorPixelScale(void* monitor, uint32_t system_dpi);

}  // extern "C"
