// Environment variables on POSIX systems hold bytes; they are read and written as UTF-8.
#include "engine/platform/environment.h"

#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "foundation/error.h"
#include "foundation/string_convert.h"

namespace {

// A name is usable when it is not empty and holds neither "=" nor a NUL.
bool NameBytes(QVStringRef name, char*& r_bytes) {
    char* bytes = nullptr;
    size_t count = 0;
    if (name == nullptr || !QVStringConvertToUTF8(name, bytes, count)) return false;
    // The length test finds a NUL inside the name: "A", NUL, "B" has a count of 3 but a strlen of
    // 1, and getenv would look up only "A".
    if (count == 0 || std::memchr(bytes, '=', count) != nullptr || std::strlen(bytes) != count) {
        QVMemoryDeallocate(bytes);
        return false;
    }
    // The caller now owns the bytes and frees them with QVMemoryDeallocate.
    r_bytes = bytes;
    return true;
}

}  // namespace

extern "C" {

bool QVSystemGetEnvironmentVariable(QVStringRef name, QVStringRef& r_value) {
    char* key;
    if (!NameBytes(name, key)) return false;
    const char* value = std::getenv(key);
    // The value points into the environment, not into the key, so the key can go first.
    QVMemoryDeallocate(key);
    if (value == nullptr) return false;
    size_t length = std::strlen(value);
    if (QVStringCreateWithBytes(value, length, kQVStringEncodingUTF8, false, r_value)) return true;
    QVErrorReset();
    return QVStringCreateWithNativeChars(value, length, r_value);
}

bool QVSystemSetEnvironmentVariable(QVStringRef name, QVStringRef value) {
    char* key;
    if (!NameBytes(name, key)) return false;
    bool done;
    // A null value removes the variable. In the other branch setenv copies both texts, so the
    // buffers can be freed afterwards.
    if (value == nullptr) {
        done = unsetenv(key) == 0;
    } else {
        char* text = nullptr;
        done = QVStringConvertToUTF8String(value, text) && setenv(key, text, 1) == 0;
        QVMemoryDeallocate(text);
    }
    QVMemoryDeallocate(key);
    return done;
}

uint32_t QVSystemGetProcessId(void) {
    return uint32_t(getpid());
}

char QVSystemPathListSeparator(void) {
    return ':';
}

const char* const* QVSystemEnvironmentStrings(void) {
    // This is the live array, ended by a null pointer. Setting or removing a variable can move it,
    // so the pointer is not to be kept across such a call.
    return environ;
}

}  // extern "C"
