// The thread's last error of Windows, and the system's messages for error codes.
#include "foundation/string.h"
#include "foundation/system/system_platform.h"
#include "foundation/system/windows/windows_system.h"

QVSSystemError QVSPlatformGetLastError(void) {
    return QVSSystemError(GetLastError());
}

void QVSPlatformSetLastError(QVSSystemError code) {
    SetLastError(DWORD(code));
}

bool QVSPlatformCopyErrorText(QVSSystemError code, bool& r_has_text, QVStringRef& r_text) {
    // Describing an error must not replace the error being described.
    QVSKeepLastError keep;
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, DWORD(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) {
        if (text != nullptr) LocalFree(text);
        r_has_text = false;
        return true;
    }
    // Exactly the units the system gives, its closing line break included.
    bool made = QVStringCreateWithChars(QVSUnits(text), length, r_text);
    LocalFree(text);
    if (!made) return false;
    r_has_text = true;
    return true;
}
