// Library values: custom values owning one loaded module of the operating system.
#include <cstring>

#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/system/system.h"
#include "foundation/system/system_platform.h"
#include "foundation/system/system_private.h"
#include "foundation/typeinfo.h"
#include "foundation/value_private.h"

extern "C" {
// Wraps a loaded module in a custom value whose payload is the module handle. QVSLibraryInitialize
// must run before a library is created, because it makes the type that each value refers to;
// QVSLibraryFinalize gives that type up. A handle comes from a path or an address, passes into a
// value through CreateWithHandle and is freed by Destroy. Lookups and path queries read the handle
// back and leave the system's part to the platform layer.
QVTypeInfoRef kQVSLibraryTypeInfo = nullptr;
}

namespace {

// A custom value's payload follows its header and its type reference.
struct LibraryRecord {
    QVValueHeader header;
    QVTypeInfoRef type;
    // CreateWithHandle requests a payload of exactly this field's size, so another field here
    // needs a larger request there.
    QVSModuleHandle handle;
};

QVSModuleHandle HandleOf(QVValueRef value) {
    return QVValueRecord<LibraryRecord>(value)->handle;
}

void Destroy(QVValueRef value) {
    QVSModuleHandle handle = HandleOf(value);
    if (handle != nullptr) QVSPlatformLibraryFree(handle);
}

// Identity is that of the handle, not of the path it was loaded from. Hash uses the same handle,
// so equal values have equal hashes.
bool Equal(QVValueRef left, QVValueRef right) {
    return HandleOf(left) == HandleOf(right);
}

uint32_t Hash(QVValueRef value) {
    return QVHashPointer(HandleOf(value));
}

bool Describe(QVValueRef, QVStringRef&) {
    return false;
}

const QVValueCustomCallbacks kLibraryCallbacks = {
    0, Destroy, nullptr, Equal, Hash, Describe, nullptr, nullptr,
};

// Takes over the handle when it succeeds; otherwise releases it.
bool CreateWithHandle(QVSModuleHandle handle, QVSLibraryRef& r_library) {
    QVValueRef value;
    if (!QVValueCreateCustom(kQVSLibraryTypeInfo, sizeof(QVSModuleHandle), value)) {
        QVSPlatformLibraryFree(handle);
        return false;
    }
    QVValueRecord<LibraryRecord>(value)->handle = handle;
    r_library = static_cast<QVSLibraryRef>(value);
    return true;
}

}  // namespace

bool QVSLibraryInitialize(void) {
    QVNameRef name = QVNAME("tessaly.system.Library");
    return name != nullptr && QVNamedCustomTypeInfoCreate(name, kQVNullTypeInfo, &kLibraryCallbacks,
                                                          kQVSLibraryTypeInfo);
}

// Clearing the variable leaves no stale reference behind for code that runs after shut-down.
void QVSLibraryFinalize(void) {
    QVValueRelease(kQVSLibraryTypeInfo);
    kQVSLibraryTypeInfo = nullptr;
}

extern "C" {

bool QVSLibraryCreateWithPath(QVStringRef path, QVSLibraryRef& r_library) {
    QVSSystemPath system;
    if (!QVSSystemPathCreate(path, system)) return false;
    QVSModuleHandle handle;
    if (!QVSPlatformLibraryLoad(system, handle)) return false;
    return CreateWithHandle(handle, r_library);
}

bool QVSLibraryCreateWithAddress(const void* address, QVSLibraryRef& r_library) {
    QVSModuleHandle handle;
    if (!QVSPlatformLibraryFromAddress(address, handle)) return false;
    return CreateWithHandle(handle, r_library);
}

// Failures are reported as null alone: a symbol with no native form, a failed allocation, a NUL in
// the name or a name that is not found.
void* QVSLibraryLookupSymbol(QVSLibraryRef library, QVStringRef symbol) {
    if (!QVStringCanBeNative(symbol)) return nullptr;
    uint32_t length = QVStringGetLength(symbol);
    char small[256];
    char* name = small;
    void* block = nullptr;
    // Names of up to 255 characters fit in small with their NUL; from 256 on, a heap block of
    // length + 1 bytes is used.
    if (length >= sizeof small) {
        // A failed allocation must not disturb an error the caller has pending.
        QVErrorRef pending = nullptr;
        bool had_pending = QVErrorCatch(pending);
        bool allocated = QVMemoryAllocate(size_t(length) + 1, block);
        // Drops whatever error the allocation raised, before the caught one is put back.
        QVErrorReset();
        if (had_pending) {
            QVErrorThrow(pending);
            QVValueRelease(pending);
        }
        if (!allocated) return nullptr;
        name = static_cast<char*>(block);
    }
    QVStringGetNativeChars(symbol, {0, length}, name);
    name[length] = 0;
    // A NUL inside the name would look up a shorter name.
    void* address =
        std::strlen(name) == length ? QVSPlatformLibraryLookup(HandleOf(library), name) : nullptr;
    // For a short name block is still null here, as small was used instead.
    QVMemoryDeallocate(block);
    return address;
}

// A system lookup may also find a symbol in a module that this one depends on. The ownership test
// turns such an address into null.
void* QVSLibraryLookupOwnSymbol(QVSLibraryRef library, QVStringRef symbol) {
    void* address = QVSLibraryLookupSymbol(library, symbol);
    if (address == nullptr || !QVSPlatformLibraryOwnsAddress(HandleOf(library), address))
        return nullptr;
    return address;
}

// Gives the file name in the system's own form; QVSLibraryCopyPath converts it to the "/" form.
bool QVSLibraryCopyNativePath(QVSLibraryRef library, QVStringRef& r_path) {
    return QVSPlatformLibraryCopyFileName(HandleOf(library), r_path);
}

bool QVSLibraryCopyPath(QVSLibraryRef library, QVStringRef& r_path) {
    QVStringRef native;
    if (!QVSPlatformLibraryCopyFileName(HandleOf(library), native)) return false;
    // The conversion can still refuse the name, so its result decides the return value, and native
    // is released either way.
    bool converted = QVSFilePathFromNative(native, r_path);
    QVValueRelease(native);
    return converted;
}

}  // extern "C"
