#include "engine/platform/dpi.h"

#include <windows.h>

#include <memory>

#include "foundation/string.h"

namespace {

// The module by name when the process has it loaded, else from the system folder only (never
// the program's or the current folder), so no planted library answers.
HMODULE FindModule(const char* module) {
    HMODULE library = GetModuleHandleA(module);
    if (library == nullptr) library = LoadLibraryExA(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return library;
}

template <typename F>
F Bind(const char* module, const char* name) {
    HMODULE library = FindModule(module);
    return library != nullptr
               ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)))
               : nullptr;
}

typedef BOOL(WINAPI* QueryActCtxSettingsFunction)(DWORD, HANDLE, PCWSTR, PCWSTR, PWSTR, SIZE_T,
                                                  SIZE_T*);
typedef BOOL(WINAPI* BoolFunction)(void);
typedef HRESULT(WINAPI* ProcessAwarenessFunction)(HANDLE, int*);
typedef HRESULT(WINAPI* MonitorDpiFunction)(HMONITOR, int, UINT*, UINT*);

// Looked up once, missing or not.
QueryActCtxSettingsFunction QueryFunction() {
    static const auto function =
        Bind<QueryActCtxSettingsFunction>("kernel32.dll", "QueryActCtxSettingsW");
    return function;
}

}  // namespace

extern "C" {

bool QVWinQueryActCtxSettings(uint32_t flags, void* context, const char16_t* source,
                              const char16_t* setting, char16_t* buffer, size_t size,
                              size_t* r_written, bool& r_result) {
    r_result = false;
    QueryActCtxSettingsFunction query = QueryFunction();
    if (query == nullptr) return false;
    SIZE_T written = 0;
    r_result =
        query(flags, context, reinterpret_cast<PCWSTR>(source), reinterpret_cast<PCWSTR>(setting),
              reinterpret_cast<PWSTR>(buffer), size, &written) != 0;
    if (r_written != nullptr) *r_written = written;
    return true;
}

bool QVWinSetProcessDPIAware(bool& r_result) {
    static const auto set = Bind<BoolFunction>("user32.dll", "SetProcessDPIAware");
    r_result = set != nullptr && set() != 0;
    return set != nullptr;
}

bool QVWinIsProcessDPIAware(bool& r_result) {
    static const auto is = Bind<BoolFunction>("user32.dll", "IsProcessDPIAware");
    r_result = is != nullptr && is() != 0;
    return is != nullptr;
}

bool QVWinGetProcessDpiAwareness(int32_t& r_result, int32_t& r_awareness) {
    static const auto get = Bind<ProcessAwarenessFunction>("shcore.dll", "GetProcessDpiAwareness");
    r_result = -1;
    r_awareness = 0;
    if (get == nullptr) return false;
    int awareness = 0;
    r_result = int32_t(get(nullptr, &awareness));
    r_awareness = awareness;
    return true;
}

bool QVWinGetDpiForMonitor(void* monitor, int32_t& r_result, uint32_t& r_x, uint32_t& r_y) {
    static const auto get = Bind<MonitorDpiFunction>("shcore.dll", "GetDpiForMonitor");
    r_result = -1;
    r_x = r_y = 0;
    if (get == nullptr) return false;
    UINT x = 0, y = 0;
    r_result = int32_t(get(static_cast<HMONITOR>(monitor), 0, &x, &y));
    r_x = x;
    r_y = y;
    return true;
}

bool QVWinQueryActCtxSetting(const char16_t* name, QVStringRef& r_text) {
    size_t needed = 0;
    bool answered = false;
    if (!QVWinQueryActCtxSettings(0, nullptr, nullptr, name, nullptr, 0, &needed, answered))
        return false;
    if (!answered && (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)) return false;
    std::unique_ptr<char16_t[]> buffer(new (std::nothrow) char16_t[needed]);
    if (buffer == nullptr) return false;
    size_t written = 0;
    if (!QVWinQueryActCtxSettings(0, nullptr, nullptr, name, buffer.get(), needed, &written,
                                  answered) ||
        !answered)
        return false;
    // The count includes the terminating 0.
    size_t length = 0;
    while (length < written && length < needed && buffer[length] != 0)
        ++length;
    return QVStringCreateWithChars(buffer.get(), length, r_text);
}

}  // extern "C"
