#include "engine/platform/dpi.h"

#include <windows.h>

#include <cwchar>

namespace {

// The function's address in the module, looked up once.
template <typename F>
F Lookup(const wchar_t* module, const char* name) {
    HMODULE library = GetModuleHandleW(module);
    if (library == nullptr) library = LoadLibraryW(module);
    return library != nullptr
               ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)))
               : nullptr;
}

typedef BOOL(WINAPI* QueryActCtxSettingsFunction)(DWORD, HANDLE, PCWSTR, PCWSTR, PWSTR, SIZE_T,
                                                  SIZE_T*);
typedef BOOL(WINAPI* BoolFunction)(void);
typedef HRESULT(WINAPI* MonitorDpiFunction)(HMONITOR, int, UINT*, UINT*);

}  // namespace

extern "C" {

bool QVManifestIsDpiAware(void) {
    static auto query =
        Lookup<QueryActCtxSettingsFunction>(L"kernel32.dll", "QueryActCtxSettingsW");
    if (query == nullptr) return false;
    wchar_t value[16] = {};
    SIZE_T written = 0;
    if (!query(0, nullptr, nullptr, L"dpiAware", value, 16, &written)) return false;
    return std::wcscmp(value, L"true") == 0;
}

bool QVWindowsSetProcessDpiAware(bool& r_result) {
    static auto set = Lookup<BoolFunction>(L"user32.dll", "SetProcessDPIAware");
    r_result = set != nullptr && set() != 0;
    return set != nullptr;
}

bool QVWindowsIsProcessDpiAware(bool& r_result) {
    static auto is = Lookup<BoolFunction>(L"user32.dll", "IsProcessDPIAware");
    r_result = is != nullptr && is() != 0;
    return is != nullptr;
}

bool QVWindowsGetDpiForMonitor(void* monitor, uint32_t& r_x, uint32_t& r_y, int32_t& r_result) {
    static auto get = Lookup<MonitorDpiFunction>(L"shcore.dll", "GetDpiForMonitor");
    r_x = r_y = 96;
    r_result = -1;
    if (get == nullptr) return false;
    UINT x = 96, y = 96;
    r_result = int32_t(get(static_cast<HMONITOR>(monitor), 0, &x, &y));
    r_x = x;
    r_y = y;
    return true;
}

}  // extern "C"
