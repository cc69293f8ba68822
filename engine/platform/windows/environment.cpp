// Environment variables on Windows are UTF-16 and live in the process's environment block,
// which child processes inherit; the C runtime's copy is kept in step so getenv agrees.
#include "engine/platform/environment.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>

#include "foundation/error.h"
#include "foundation/string_convert.h"

namespace {

bool NameUnits(QVStringRef name, char16_t*& r_units) {
    char16_t* units = nullptr;
    if (name == nullptr || !QVStringConvertToWString(name, units)) return false;
    size_t length = std::wcslen(reinterpret_cast<wchar_t*>(units));
    if (length == 0 || length != QVStringGetLength(name) ||
        std::wcschr(reinterpret_cast<wchar_t*>(units), L'=') != nullptr) {
        QVMemoryDeallocate(units);
        return false;
    }
    r_units = units;
    return true;
}

}  // namespace

extern "C" {

bool QVSystemGetEnvironmentVariable(QVStringRef name, QVStringRef& r_value) {
    char16_t* key;
    if (!NameUnits(name, key)) return false;
    const wchar_t* wide_key = reinterpret_cast<wchar_t*>(key);
    SetLastError(ERROR_SUCCESS);
    DWORD size = GetEnvironmentVariableW(wide_key, nullptr, 0);
    bool found = false;
    if (size == 0) {
        // Zero with no error: the variable exists with an empty value.
        found = GetLastError() != ERROR_ENVVAR_NOT_FOUND &&
                QVStringCreateWithChars(nullptr, 0, r_value);
    } else {
        void* buffer = nullptr;
        if (QVMemoryAllocate(size_t(size) * sizeof(wchar_t), buffer)) {
            DWORD length = GetEnvironmentVariableW(wide_key, static_cast<wchar_t*>(buffer), size);
            found = length < size &&
                    QVStringCreateWithChars(static_cast<char16_t*>(buffer), length, r_value);
            QVMemoryDeallocate(buffer);
        }
    }
    QVMemoryDeallocate(key);
    return found;
}

bool QVSystemSetEnvironmentVariable(QVStringRef name, QVStringRef value) {
    char16_t* key;
    if (!NameUnits(name, key)) return false;
    char16_t* text = nullptr;
    bool done = value == nullptr || QVStringConvertToWString(value, text);
    const wchar_t* wide_key = reinterpret_cast<wchar_t*>(key);
    const wchar_t* wide_text = reinterpret_cast<wchar_t*>(text);
    done = done && SetEnvironmentVariableW(wide_key, wide_text) != 0;
    if (done) {
        // "NAME=" removes the runtime's copy; it cannot hold an empty value.
        std::wstring entry = std::wstring(wide_key) + L"=" + (wide_text ? wide_text : L"");
        _wputenv(entry.c_str());
    }
    QVMemoryDeallocate(text);
    QVMemoryDeallocate(key);
    return done;
}

uint32_t QVSystemGetProcessId(void) {
    return uint32_t(GetCurrentProcessId());
}

char QVSystemPathListSeparator(void) {
    return ';';
}

const char* const* QVSystemEnvironmentStrings(void) {
    return _environ;
}

}  // extern "C"
