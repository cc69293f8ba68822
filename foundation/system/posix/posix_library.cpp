// Loaded modules on POSIX systems, through the dynamic loader.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>

#include "foundation/string.h"
#include "foundation/system/system_platform.h"

namespace {

// The loader keeps its last failure for dlerror(); a silent failure must not leave it behind
// for a later, unrelated query.
void ForgetLoaderError() {
    dlerror();
}

// The loaded module whose image holds the address, or null. The loader's object lookup is a
// search of address ranges; dladdr also looks for the nearest symbol, a walk of every symbol
// the module exports.
struct link_map* ModuleOfAddress(const void* address) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
    struct dl_find_object found;
    if (_dl_find_object(const_cast<void*>(address), &found) == 0) return found.dlfo_link_map;
    return nullptr;
#else
    Dl_info info;
    struct link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
        return nullptr;
    return map;
#endif
}

// The running program's own file, which the loader names with the empty string.
bool CopyProgramFileName(QVStringRef& r_native) {
    size_t size = 256;
    for (;;) {
        void* block;
        if (!QVMemoryAllocate(size, block)) return false;
        auto buffer = static_cast<char*>(block);
        ssize_t length = readlink("/proc/self/exe", buffer, size);
        if (length >= 0 && size_t(length) < size) {
            bool made = QVSPlatformPathDecode(buffer, size_t(length), r_native);
            QVMemoryDeallocate(block);
            return made;
        }
        QVMemoryDeallocate(block);
        if (length < 0 || size > (size_t(1) << 20)) return QVStringCopy(kQVEmptyString, r_native);
        size *= 2;
    }
}

}  // namespace

bool QVSPlatformLibraryLoad(const QVSSystemPath& path, QVSModuleHandle& r_handle) {
    void* handle = dlopen(path.chars, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        ForgetLoaderError();
        return false;
    }
    r_handle = handle;
    return true;
}

bool QVSPlatformLibraryFromAddress(const void* address, QVSModuleHandle& r_handle) {
    struct link_map* map = ModuleOfAddress(address);
    if (map == nullptr) return false;
    // Opening a module that is already loaded adds a reference, which destroying the value
    // gives back; the program itself is opened by the null name.
    void* handle = map->l_name == nullptr || map->l_name[0] == 0
                       ? dlopen(nullptr, RTLD_NOW)
                       : dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        ForgetLoaderError();
        return false;
    }
    r_handle = handle;
    return true;
}

void QVSPlatformLibraryFree(QVSModuleHandle handle) {
    dlclose(handle);
}

void* QVSPlatformLibraryLookup(QVSModuleHandle handle, const char* symbol) {
    void* address = dlsym(handle, symbol);
    if (address == nullptr) ForgetLoaderError();
    return address;
}

bool QVSPlatformLibraryOwnsAddress(QVSModuleHandle handle, const void* address) {
    // dlsym searches what the module depends on too; the address tells whose symbol it found.
    struct link_map* own = nullptr;
    bool owns = dlinfo(handle, RTLD_DI_LINKMAP, &own) == 0 && own != nullptr &&
                ModuleOfAddress(address) == own;
    ForgetLoaderError();
    return owns;
}

bool QVSPlatformLibraryCopyFileName(QVSModuleHandle handle, QVStringRef& r_native) {
    struct link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        ForgetLoaderError();
        return QVStringCopy(kQVEmptyString, r_native);
    }
    if (map->l_name == nullptr || map->l_name[0] == 0) return CopyProgramFileName(r_native);
    return QVSPlatformPathDecode(map->l_name, std::strlen(map->l_name), r_native);
}

void* QVSLoadedLibraryLookup(const char* file_name, const char* symbol) {
    void* handle = dlopen(file_name, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        ForgetLoaderError();
        return nullptr;
    }
    void* address = dlsym(handle, symbol);
    if (address == nullptr) ForgetLoaderError();
    // The loader's own reference keeps the library after this one goes.
    dlclose(handle);
    return address;
}

void* QVSSystemLibraryOpen(const char* file_name, const char*& r_reason) {
    void* handle = dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        r_reason = reason != nullptr ? reason : "not found";
    }
    return handle;
}

void* QVSSystemLibraryLookup(void* library, const char* symbol) {
    void* address = dlsym(library, symbol);
    if (address == nullptr) ForgetLoaderError();
    return address;
}
