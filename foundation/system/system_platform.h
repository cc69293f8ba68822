// The boundary between the platform-neutral system layer and its operating-system forms
// (foundation/system/posix/, foundation/system/windows/): each form defines every QVSPlatform
// function declared here, and may use the helpers the neutral part defines for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "foundation/system/system.h"

// ---- What differs between the path forms ----------------------------------------------------

#if defined(_WIN32)
// Paths reach the system as zero-terminated UTF-16.
typedef char16_t QVSSystemChar;
inline constexpr char16_t kQVSNativeSeparator = u'\\';
// Windows also separates with "\", knows drive letters and reserves the device names.
inline constexpr bool kQVSBackslashIsSeparator = true;
inline constexpr bool kQVSHasDriveLetters = true;
inline constexpr bool kQVSReservesDeviceNames = true;
#else
// Paths reach the system as zero-terminated UTF-8; a backslash is an ordinary character of
// names there, so names that hold one have no "/" form and are refused on the way in.
typedef char QVSSystemChar;
inline constexpr char16_t kQVSNativeSeparator = u'/';
inline constexpr bool kQVSBackslashIsSeparator = false;
inline constexpr bool kQVSHasDriveLetters = false;
inline constexpr bool kQVSReservesDeviceNames = false;
#endif

// An operating-system error code: errno, or GetLastError on Windows.
typedef uint32_t QVSSystemError;

// A path in the system's encoding, zero-terminated, with the "/" form it came from (kept for
// error messages). Owns both.
struct QVSSystemPath {
    QVStringRef path = nullptr;
    QVSSystemChar* chars = nullptr;
    size_t length = 0;

    QVSSystemPath() = default;
    QVSSystemPath(const QVSSystemPath&) = delete;
    QVSSystemPath& operator=(const QVSSystemPath&) = delete;
    ~QVSSystemPath();
};

// Operating-system module handles.
typedef void* QVSModuleHandle;

// ---- Defined by the neutral part, for the platform forms ------------------------------------

// Converts a "/" path to the system's form: the checks of QVSFilePathToNative, then the
// platform's encoding. The invalid-path error is raised with the path as given.
[[nodiscard]] bool QVSSystemPathCreate(QVStringRef path, QVSSystemPath& r_path);
// Raises the invalid-path error for the path.
bool QVSFileThrowInvalidPath(QVStringRef path);
// QVSFileThrowIOError with a literal template and, when given, the "temp_path" parameter.
bool QVSFileThrowIOErrorWithTemplate(QVStringRef path, QVSSystemError code, const char* message,
                                     QVStringRef temp_path = nullptr);
// Raises the stream input/output error for a C-runtime error number with the template.
bool QVSStreamThrowIOError(const char* message, int error_number);
// The system's text for the code, "Unknown error" when it is 0 or the system has none.
[[nodiscard]] bool QVSErrorCopyDescriptionOrUnknown(QVSSystemError code,
                                                    QVStringRef& r_description);

// ---- Defined by each platform form ----------------------------------------------------------

// Encodes a checked native path (the result of QVSFilePathToNative) into a zero-terminated
// QVMemoryAllocate block; text the system cannot name raises the invalid-path error for
// `path`.
[[nodiscard]] bool QVSPlatformPathEncode(QVStringRef path, QVStringRef native,
                                         QVSSystemChar*& r_chars, size_t& r_length);
// A native path string from system characters (not yet in "/" form); text that cannot be
// decoded faithfully raises the invalid-path error.
[[nodiscard]] bool QVSPlatformPathDecode(const QVSSystemChar* chars, size_t length,
                                         QVStringRef& r_native);

// The thread's last error and the system's text for a code (false in r_has_text when the
// system has none).
QVSSystemError QVSPlatformGetLastError(void);
void QVSPlatformSetLastError(QVSSystemError code);
[[nodiscard]] bool QVSPlatformCopyErrorText(QVSSystemError code, bool& r_has_text,
                                            QVStringRef& r_text);

// Each raises the file input/output error with its own message on failure.
[[nodiscard]] bool QVSPlatformFileRead(const QVSSystemPath& path, void*& r_bytes,
                                       uint32_t& r_count);
[[nodiscard]] bool QVSPlatformFileWrite(const QVSSystemPath& path, const void* bytes, size_t count);
[[nodiscard]] bool QVSPlatformFileDelete(const QVSSystemPath& path);
[[nodiscard]] bool QVSPlatformFileCreateDirectory(const QVSSystemPath& path);
[[nodiscard]] bool QVSPlatformFileDeleteDirectory(const QVSSystemPath& path);
[[nodiscard]] bool QVSPlatformFileGetType(const QVSSystemPath& path, bool follow_links,
                                          QVSFileType& r_type);
// Hands each entry's name but "." and ".." to `add`, in the system's order; a false from
// `add` stops the listing and fails it (its error already raised).
typedef bool (*QVSPlatformDirectoryEntryCallback)(void* context, const QVSSystemChar* name,
                                                  size_t length);
[[nodiscard]] bool QVSPlatformFileListDirectory(const QVSSystemPath& path,
                                                QVSPlatformDirectoryEntryCallback add,
                                                void* context);
// The current folder as a native path string (not yet in "/" form).
[[nodiscard]] bool QVSPlatformFileGetCurrentDirectory(QVStringRef& r_native);
// Opens the file by the mode flags (at least one of read and write) into a C-runtime file.
[[nodiscard]] bool QVSPlatformFileOpen(const QVSSystemPath& path, uint32_t mode, FILE*& r_file);

// 64-bit positions of C-runtime files: the position, or -1 with errno set; 0, or non-zero
// with errno set. `whence` is SEEK_SET, SEEK_CUR or SEEK_END.
int64_t QVSPlatformCFileTell(FILE* file);
int QVSPlatformCFileSeek(FILE* file, int64_t offset, int whence);

// Silent: false without an error when the module cannot be loaded or found.
[[nodiscard]] bool QVSPlatformLibraryLoad(const QVSSystemPath& path, QVSModuleHandle& r_handle);
[[nodiscard]] bool QVSPlatformLibraryFromAddress(const void* address, QVSModuleHandle& r_handle);
void QVSPlatformLibraryFree(QVSModuleHandle handle);
void* QVSPlatformLibraryLookup(QVSModuleHandle handle, const char* symbol);
// Whether the address lies in the module itself rather than in one it depends on.
[[nodiscard]] bool QVSPlatformLibraryOwnsAddress(QVSModuleHandle handle, const void* address);
// The module's file name as the system gives it, as a native path string.
[[nodiscard]] bool QVSPlatformLibraryCopyFileName(QVSModuleHandle handle, QVStringRef& r_native);

// Fills the buffer from the system's cryptographic generator; failure raises the generic error
// with its reason.
[[nodiscard]] bool QVSPlatformRandomBytes(void* buffer, size_t count);

// Every word of the process's command line, the program first, as a proper list of strings;
// false, silently, when the system cannot give it.
[[nodiscard]] bool QVSPlatformCommandLineCopyWords(QVProperListRef& r_words);
