// Stand-ins that Windows builds use until the system layer has its Windows form: paths and
// errors work through the C runtime; files, libraries and random bytes fail as unimplemented
// (libraries silently, as a library that cannot be loaded does).
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/system/system_platform.h"
#include "foundation/system/system_private.h"

namespace {

// Supplies the platform functions with small bodies over the C runtime. Paths are copied unit for
// unit between strings and buffers, error codes are errno values, and stream positions use the
// runtime's 64-bit calls. File operations return through Unimplemented, which throws, whereas
// loading a library or asking for the command line just returns false. As neither loading function
// yields a handle, the functions that take one have no module to act on.
bool Unimplemented() {
    QVStringRef reason = QVSTR("the system layer's Windows form is not built yet");
    return reason != nullptr && QVErrorThrowUnimplemented(reason);
}

}  // namespace

// The caller receives the block through r_chars. The units are written straight into it, so this
// form needs QVSSystemChar to be a UTF-16 unit; r_length leaves out the terminator.
bool QVSPlatformPathEncode(QVStringRef, QVStringRef native, QVSSystemChar*& r_chars,
                           size_t& r_length) {
    uint32_t length = QVStringGetLength(native);
    void* block;
    if (!QVMemoryAllocate((size_t(length) + 1) * sizeof(char16_t), block)) return false;
    r_chars = static_cast<QVSSystemChar*>(block);
    r_length = QVStringGetChars(native, {0, length}, r_chars);
    r_chars[r_length] = 0;
    return true;
}

bool QVSPlatformPathDecode(const QVSSystemChar* chars, size_t length, QVStringRef& r_native) {
    return QVStringCreateWithChars(chars, length, r_native);
}

// The code is an errno value, not one from the Windows GetLastError. QVSPlatformSetLastError and
// QVSPlatformCopyErrorText use the same numbering, so the three must change together.
QVSSystemError QVSPlatformGetLastError(void) {
    return QVSSystemError(errno);
}

void QVSPlatformSetLastError(QVSSystemError code) {
    errno = int(code);
}

bool QVSPlatformCopyErrorText(QVSSystemError code, bool& r_has_text, QVStringRef& r_text) {
    const char* text = std::strerror(int(code));
    r_has_text = text != nullptr && *text != 0;
    // Having no text is not a failure: the call succeeds and r_text is left unset, so r_has_text
    // must be tested before it is used.
    if (!r_has_text) return true;
    return QVStringCreateWithBytes(text, std::strlen(text), kQVStringEncodingUTF8, false, r_text);
}

bool QVSPlatformFileRead(const QVSSystemPath&, void*&, uint32_t&) {
    return Unimplemented();
}

bool QVSPlatformFileWrite(const QVSSystemPath&, const void*, size_t) {
    return Unimplemented();
}

bool QVSPlatformFileDelete(const QVSSystemPath&) {
    return Unimplemented();
}

bool QVSPlatformFileCreateDirectory(const QVSSystemPath&) {
    return Unimplemented();
}

bool QVSPlatformFileDeleteDirectory(const QVSSystemPath&) {
    return Unimplemented();
}

bool QVSPlatformFileGetType(const QVSSystemPath&, bool, QVSFileType&) {
    return Unimplemented();
}

bool QVSPlatformFileListDirectory(const QVSSystemPath&, QVSPlatformDirectoryEntryCallback, void*) {
    return Unimplemented();
}

bool QVSPlatformFileGetCurrentDirectory(QVStringRef&) {
    return Unimplemented();
}

bool QVSPlatformFileOpen(const QVSSystemPath&, uint32_t, FILE*&) {
    return Unimplemented();
}

// A long has 32 bits on Windows, so plain ftell could not express positions from 2 GiB on.
int64_t QVSPlatformCFileTell(FILE* file) {
    return _ftelli64(file);
}

int QVSPlatformCFileSeek(FILE* file, int64_t offset, int whence) {
    return _fseeki64(file, offset, whence);
}

bool QVSPlatformLibraryLoad(const QVSSystemPath&, QVSModuleHandle&) {
    return false;
}

bool QVSPlatformLibraryFromAddress(const void*, QVSModuleHandle&) {
    return false;
}

void QVSPlatformLibraryFree(QVSModuleHandle) {}

void* QVSPlatformLibraryLookup(QVSModuleHandle, const char*) {
    return nullptr;
}

// Succeeds with an empty name instead of failing, so QVSLibraryCopyNativePath would return an
// empty string.
bool QVSPlatformLibraryCopyFileName(QVSModuleHandle, QVStringRef& r_native) {
    return QVStringCopy(kQVEmptyString, r_native);
}

// The buffer is not written to, so its contents may be used only after a true result.
bool QVSPlatformRandomBytes(void*, size_t) {
    QVStringRef reason = QVSTR("Failed to generate random data");
    return reason != nullptr && QVErrorThrowGeneric(reason);
}

bool QVSPlatformCommandLineCopyWords(QVProperListRef&) {
    return false;
}
