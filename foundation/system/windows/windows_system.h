// What the Windows form of the system layer shares: the system headers, with the wide (W) calls
// named explicitly, and the checked conversions between Windows and the layer's types.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>

#include "foundation/system/system_platform.h"

// UTF-16 is what the wide calls take: char16_t and wchar_t are both 16-bit units here.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline const wchar_t* QVSWide(const QVSSystemChar* chars) {
    return reinterpret_cast<const wchar_t*>(chars);
}

inline const wchar_t* QVSWide(const QVSSystemPath& path) {
    return QVSWide(path.chars);
}

inline const char16_t* QVSUnits(const wchar_t* chars) {
    return reinterpret_cast<const char16_t*>(chars);
}

// Keeps the thread's last error as it was across cleanup calls that may change it.
class QVSKeepLastError {
public:
    QVSKeepLastError() : code_(GetLastError()) {}
    QVSKeepLastError(const QVSKeepLastError&) = delete;
    QVSKeepLastError& operator=(const QVSKeepLastError&) = delete;
    ~QVSKeepLastError() { SetLastError(code_); }

private:
    DWORD code_;
};
