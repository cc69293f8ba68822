// Paths reach Windows as zero-terminated UTF-16: the checked native form (separators already
// "\") passes unit for unit, so every string that survived the checks has a system form.
#include "foundation/string.h"
#include "foundation/system/system_platform.h"
#include "foundation/system/system_private.h"
#include "foundation/system/windows/windows_system.h"

bool QVSPlatformPathEncode(QVStringRef, QVStringRef native, QVSSystemChar*& r_chars,
                           size_t& r_length) {
    uint32_t length = QVStringGetLength(native);
    void* block;
    if (!QVMemoryAllocate((size_t(length) + 1) * sizeof(QVSSystemChar), block)) return false;
    auto chars = static_cast<QVSSystemChar*>(block);
    r_length = QVStringGetChars(native, {0, length}, chars);
    chars[r_length] = 0;
    r_chars = chars;
    return true;
}

bool QVSPlatformPathDecode(const QVSSystemChar* chars, size_t length, QVStringRef& r_native) {
    return QVStringCreateWithChars(chars, length, r_native);
}
