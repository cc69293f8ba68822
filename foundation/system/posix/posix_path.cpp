// Paths reach POSIX systems as UTF-8. Names that are not valid UTF-8, and strings holding lone
// surrogates, have no faithful form on the other side and are refused.
#include <cstring>

#include "foundation/native.h"
#include "foundation/string.h"
#include "foundation/system/system_platform.h"
#include "foundation/system/system_private.h"

namespace {

// The UTF-8 form of units, checked by converting it back.
bool EncodeUnits(const char16_t* units, size_t count, char*& r_bytes, size_t& r_length,
                 bool& r_faithful) {
    // The first call has no buffer and only measures; the second fills exactly that many bytes. On
    // true the caller owns r_bytes and must free it even when r_faithful is false; on false
    // nothing is left to free.
    size_t length = QVUTF16UnitsToUTF8(units, count, nullptr, 0);
    void* block;
    if (!QVMemoryAllocate(length + 1, block)) return false;
    auto bytes = static_cast<char*>(block);
    QVUTF16UnitsToUTF8(units, count, bytes, length);
    bytes[length] = 0;
    r_faithful = QVUTF8ToUTF16Units(bytes, length, nullptr, 0) == count;
    // Equal counts do not prove equal text: one unit replaced by another single unit keeps the
    // count, so the units themselves are compared as well.
    if (r_faithful) {
        void* check;
        if (!QVMemoryAllocate((count + 1) * sizeof(char16_t), check)) {
            QVMemoryDeallocate(block);
            return false;
        }
        QVUTF8ToUTF16Units(bytes, length, static_cast<char16_t*>(check), count);
        r_faithful = std::memcmp(check, units, count * sizeof(char16_t)) == 0;
        QVMemoryDeallocate(check);
    }
    r_bytes = bytes;
    r_length = length;
    return true;
}

}  // namespace

// Encodes native; path serves only to name the culprit in the error. On success the caller owns
// r_chars, which is NUL-terminated past r_length.
bool QVSPlatformPathEncode(QVStringRef path, QVStringRef native, QVSSystemChar*& r_chars,
                           size_t& r_length) {
    QVSStringUnits units;
    if (!units.Fetch(native)) return false;
    char* bytes;
    size_t length;
    bool faithful;
    if (!EncodeUnits(units.units(), units.length(), bytes, length, faithful)) return false;
    if (!faithful) {
        QVMemoryDeallocate(bytes);
        return QVSFileThrowInvalidPath(path);
    }
    r_chars = bytes;
    r_length = length;
    return true;
}

// Decodes, encodes the result again and demands the original bytes back. If a lone byte 0xFF
// decodes to U+FFFD, it returns as three bytes, and 3 against 1 refuses the name.
bool QVSPlatformPathDecode(const QVSSystemChar* chars, size_t length, QVStringRef& r_native) {
    size_t count = QVUTF8ToUTF16Units(chars, length, nullptr, 0);
    void* block;
    if (!QVMemoryAllocate((count + 1) * sizeof(char16_t), block)) return false;
    auto units = static_cast<char16_t*>(block);
    QVUTF8ToUTF16Units(chars, length, units, count);
    char* check;
    size_t check_length;
    bool faithful;
    if (!EncodeUnits(units, count, check, check_length, faithful)) {
        QVMemoryDeallocate(block);
        return false;
    }
    // The lengths are compared first, so memcmp never runs past the shorter buffer.
    faithful = faithful && check_length == length && std::memcmp(check, chars, length) == 0;
    QVMemoryDeallocate(check);
    QVStringRef string;
    // The string is made before the verdict because the error needs it too; r_native is set only
    // for a faithful name.
    bool made = QVStringCreateWithChars(units, count, string);
    QVMemoryDeallocate(block);
    if (!made) return false;
    if (!faithful) {
        // The error shows the name with its undecodable bytes replaced.
        QVSFileThrowInvalidPath(string);
        QVValueRelease(string);
        return false;
    }
    r_native = string;
    return true;
}
