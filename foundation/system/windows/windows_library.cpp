// Loaded modules of Windows.
#include "foundation/string.h"
#include "foundation/system/system_platform.h"
#include "foundation/system/windows/windows_system.h"

namespace {

HMODULE ModuleOf(QVSModuleHandle handle) {
    return static_cast<HMODULE>(handle);
}

}  // namespace

bool QVSPlatformLibraryLoad(const QVSSystemPath& path, QVSModuleHandle& r_handle) {
    // A missing dependency must fail the load, not stop the program with a dialog.
    DWORD previous_mode = 0;
    BOOL quiet =
        SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_mode);
    // The library's own folder is searched for its dependencies.
    HMODULE module = LoadLibraryExW(QVSWide(path), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (quiet) {
        QVSKeepLastError keep;
        SetThreadErrorMode(previous_mode, nullptr);
    }
    if (module == nullptr) return false;
    r_handle = module;
    return true;
}

bool QVSPlatformLibraryFromAddress(const void* address, QVSModuleHandle& r_handle) {
    // Adds a reference to the module, which destroying the library value gives back.
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            static_cast<const wchar_t*>(address), &module) ||
        module == nullptr)
        return false;
    r_handle = module;
    return true;
}

void QVSPlatformLibraryFree(QVSModuleHandle handle) {
    QVSKeepLastError keep;
    FreeLibrary(ModuleOf(handle));
}

void* QVSPlatformLibraryLookup(QVSModuleHandle handle, const char* symbol) {
    return reinterpret_cast<void*>(GetProcAddress(ModuleOf(handle), symbol));
}

bool QVSPlatformLibraryOwnsAddress(QVSModuleHandle handle, const void* address) {
    // GetProcAddress answers the module's own exports, except those it forwards elsewhere.
    QVSKeepLastError keep;
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<const wchar_t*>(address), &module) &&
           module == ModuleOf(handle);
}

bool QVSPlatformLibraryCopyFileName(QVSModuleHandle handle, QVStringRef& r_native) {
    // The system says neither how long the name is nor, everywhere, whether it was cut short:
    // the buffer grows until the name and its terminator fit.
    const size_t kStep = 260;
    size_t size = kStep + 1;
    for (;;) {
        void* block;
        if (!QVMemoryAllocate(size * sizeof(wchar_t), block)) return false;
        auto buffer = static_cast<wchar_t*>(block);
        buffer[size - 1] = 0;
        SetLastError(0);
        DWORD length = GetModuleFileNameW(ModuleOf(handle), buffer, DWORD(size));
        DWORD error = GetLastError();
        bool retry;
        if (error == ERROR_INSUFFICIENT_BUFFER)
            retry = true;
        else if (error != 0)
            retry = false;
        else if (length == 0)
            retry = buffer[size - 1] != 0;
        else
            // A name that fills the buffer was cut short, whether or not the system says so.
            retry = length >= size;
        if (!retry && error == 0) {
            bool made = QVStringCreateWithChars(QVSUnits(buffer), length, r_native);
            QVMemoryDeallocate(block);
            return made;
        }
        QVMemoryDeallocate(block);
        if (!retry || size + kStep >= (size_t(1) << 32)) {
            SetLastError(error);
            return false;
        }
        size += kStep;
    }
}

void* QVSLoadedLibraryLookup(const char* file_name, const char* symbol) {
    QVSKeepLastError keep;
    HMODULE module = GetModuleHandleA(file_name);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(module, symbol));
}
