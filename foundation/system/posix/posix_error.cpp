// The last system error of POSIX systems is errno; its text comes from the C library.
#include <cerrno>
#include <cstring>

#include "foundation/string.h"
#include "foundation/system/system_platform.h"

QVSSystemError QVSPlatformGetLastError(void) {
    return QVSSystemError(errno);
}

void QVSPlatformSetLastError(QVSSystemError code) {
    errno = int(code);
}

bool QVSPlatformCopyErrorText(QVSSystemError code, bool& r_has_text, QVStringRef& r_text) {
    int number = int(code);
#if defined(__GLIBC__)
    // The C library words unknown numbers as "Unknown error N"; they have no text of their own.
    if (strerrordesc_np(number) == nullptr) {
        r_has_text = false;
        return true;
    }
#endif
    const char* text = std::strerror(number);
    if (text == nullptr || *text == 0) {
        r_has_text = false;
        return true;
    }
    // The text is in the locale's encoding, UTF-8 or the C locale's ASCII.
    if (!QVStringCreateWithBytes(text, std::strlen(text), kQVStringEncodingUTF8, false, r_text))
        return false;
    r_has_text = true;
    return true;
}
