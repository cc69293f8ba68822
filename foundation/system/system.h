// The system layer: files, folders, libraries, the command line, random bytes and the
// operating system's last error, all over foundation values. Paths always use "/" as the
// separator; each operation converts them to the system's form on the way in and back on the
// way out. Every failure leaves a typed error pending and answers false, unless stated.
#pragma once

#include <cstdint>

#include "foundation/stream.h"
#include "foundation/value.h"

// Library values: custom values that own one loaded module of the operating system.
struct QVSLibraryTag : QVValueTag {};
typedef QVSLibraryTag* QVSLibraryRef;

// The codes of QVSFileGetType.
enum QVSFileType : uint32_t {
    kQVSFileTypeRegular = 1,
    kQVSFileTypeDirectory = 2,
    kQVSFileTypeSymbolicLink = 32,  // reported only when links are not followed
};

// The mode flags of QVSFileCreateStream.
enum : uint32_t {
    kQVSFileOpenModeRead = 1,
    kQVSFileOpenModeWrite = 2,
    kQVSFileOpenModeAppend = 4,
    kQVSFileOpenModeCreateOnly = 8,  // fail when the file exists
};

extern "C" {

// The file error types, alive from QVSInitialize to QVSFinalize. The end-of-file type exists
// for callers; this layer never raises it.
extern QVTypeInfoRef kQVSFileIOErrorTypeInfo;
extern QVTypeInfoRef kQVSFileEndOfFileErrorTypeInfo;
extern QVTypeInfoRef kQVSFileInvalidPathErrorTypeInfo;
// The type of library values, "tessaly.system.Library".
extern QVTypeInfoRef kQVSLibraryTypeInfo;

// ---- Start-up and the last system error -----------------------------------------------------

// Runs after QVInitialize; false when memory runs out making the types.
[[nodiscard]] bool QVSInitialize(void);
void QVSFinalize(void);
// The calling thread's last operating-system error (errno, or GetLastError on Windows).
void QVSErrorReset(void);
uint32_t QVSErrorGetCode(void);
// The system's text for the thread's last error; `code` is not consulted. The empty string
// for 0 or for a code the system has no text for.
[[nodiscard]] bool QVSErrorGetDescription(uint32_t code, QVStringRef& r_description);

// ---- Paths ----------------------------------------------------------------------------------

// The empty path, a code unit below U+0020, a backslash and (on Windows) a reserved device name
// as the last component raise the invalid-path error with the path as given.
[[nodiscard]] bool QVSFilePathToNative(QVStringRef path, QVStringRef& r_native);
// Cut at the first NUL, the system's separators made "/"; an empty path stays empty. On Windows
// a reserved device name as the last component raises the invalid-path error.
[[nodiscard]] bool QVSFilePathFromNative(QVStringRef native, QVStringRef& r_path);
// "CON", "PRN", "AUX", "NUL", "COM1"-"COM9" or "LPT1"-"LPT9" (any case) as the stem of the last
// component, unless the path starts with two separators.
[[nodiscard]] bool QVSFilePathIsReservedDeviceName(QVStringRef path);
// False also when the path cannot be converted (the invalid-path error then pending).
[[nodiscard]] bool QVSFilePathIsAbsolute(QVStringRef path);
// Raises the file input/output error for the system error code, with "path", "description"
// and "error_code"; the message template, or the type's default when it is null. False.
bool QVSFileThrowIOError(QVStringRef path, uint32_t error_code, QVStringRef message);

// ---- Files and folders ----------------------------------------------------------------------

[[nodiscard]] bool QVSFileGetContents(QVStringRef path, QVDataRef& r_data);
// Writes a temporary file and renames it onto the target: the target is either untouched or
// replaced whole.
[[nodiscard]] bool QVSFileSetContents(QVStringRef path, QVDataRef data);
[[nodiscard]] bool QVSFileDelete(QVStringRef path);
// One folder; its parent must exist.
[[nodiscard]] bool QVSFileCreateDirectory(QVStringRef path);
// An empty folder.
[[nodiscard]] bool QVSFileDeleteDirectory(QVStringRef path);
// The names of the entries as strings, in the order the system lists them, without "." and
// "..".
[[nodiscard]] bool QVSFileGetDirectoryEntries(QVStringRef path, QVProperListRef& r_entries);
[[nodiscard]] bool QVSFileGetType(QVStringRef path, bool follow_links, QVSFileType& r_type);
[[nodiscard]] bool QVSFileGetCurrentDirectory(QVStringRef& r_path);

// ---- Streams over files ---------------------------------------------------------------------
// Reads are exact and from the current position, writes go to the end of the file, and tell
// and seek use 64-bit positions from the start; failures raise the stream errors
// "com.tessaly.stream.IOError" and "com.tessaly.stream.EndOfFileError". Releasing the stream
// closes the file.

// Opens the file by the kQVSFileOpenMode flags; neither read nor write fails without an error.
[[nodiscard]] bool QVSFileCreateStream(QVStringRef path, uint32_t mode, QVStreamRef& r_stream);
// A new reference to the stream over the C runtime's current standard input, output or error,
// made unbuffered. The same stream comes back until the C runtime's file changes. Releasing
// these streams never closes the process's files.
[[nodiscard]] bool QVSStreamGetStandardInput(QVStreamRef& r_stream);
[[nodiscard]] bool QVSStreamGetStandardOutput(QVStreamRef& r_stream);
[[nodiscard]] bool QVSStreamGetStandardError(QVStreamRef& r_stream);

// ---- Libraries ------------------------------------------------------------------------------
// Only path conversion raises: a library that cannot be loaded or found fails silently, so
// that callers can try other names or report their own message.

[[nodiscard]] bool QVSLibraryCreateWithPath(QVStringRef path, QVSLibraryRef& r_library);
// The loaded module that contains the address; an address in the program gives the program.
[[nodiscard]] bool QVSLibraryCreateWithAddress(const void* address, QVSLibraryRef& r_library);
// Null when the symbol is missing or its name has no native form; never raises.
void* QVSLibraryLookupSymbol(QVSLibraryRef library, QVStringRef symbol);
// The same, but only what the module itself exports: never a symbol of a library it depends on
// (the program's "exit" is not the C library's).
void* QVSLibraryLookupOwnSymbol(QVSLibraryRef library, QVStringRef symbol);
// The module's file name in the system's form, and in "/" form.
[[nodiscard]] bool QVSLibraryCopyNativePath(QVSLibraryRef library, QVStringRef& r_path);
[[nodiscard]] bool QVSLibraryCopyPath(QVSLibraryRef library, QVStringRef& r_path);

// An entry point of a library the process has loaded already, by its file name ("user32.dll");
// null when it is not loaded or has no such entry. Loads nothing, so no library planted where
// the loader looks can answer. Allocates and raises nothing.
void* QVSLoadedLibraryLookup(const char* file_name, const char* symbol);

#if !defined(_WIN32)
// A library of the system by its file name ("libname.so.N"), searched where the loader finds
// the libraries programs link, for a caller that binds its entry points on first use. Null when
// it cannot be loaded, with the loader's reason in r_reason (valid until the thread's next
// loader call). Allocates and raises nothing, so it may run inside any call; the library stays
// loaded until the process ends. Windows programs link such libraries instead.
void* QVSSystemLibraryOpen(const char* file_name, const char*& r_reason);
// The entry point of a library QVSSystemLibraryOpen gave, or null.
void* QVSSystemLibraryLookup(void* library, const char* symbol);
#endif

// ---- Command line ---------------------------------------------------------------------------

// The first UTF-8 text is the command name (empty when count is 0), the others the arguments.
[[nodiscard]] bool QVSCommandLineCapture(uint32_t count, const char* const* arguments);
// The same from the process's own command line; false when the system cannot give it.
[[nodiscard]] bool QVSCommandLineCaptureWindows(void);
// Setters store a copy; getters hand over a copy, or the empty value when none is stored.
[[nodiscard]] bool QVSCommandLineSetArguments(QVProperListRef arguments);
[[nodiscard]] bool QVSCommandLineGetArguments(QVProperListRef& r_arguments);
[[nodiscard]] bool QVSCommandLineSetName(QVStringRef name);
[[nodiscard]] bool QVSCommandLineGetName(QVStringRef& r_name);
[[nodiscard]] bool QVSCommandLineSetFilename(QVStringRef filename);
[[nodiscard]] bool QVSCommandLineGetFilename(QVStringRef& r_filename);

// ---- Random bytes and system information ----------------------------------------------------

// An immutable data value of `count` bytes from the system's cryptographic generator.
[[nodiscard]] bool QVSRandomData(uint32_t count, QVDataRef& r_data);
// A random double in [0, 1); a quiet NaN (the error pending) when the generator fails.
double QVSRandomReal(void);
// The processor architecture's name, "x86_64".
[[nodiscard]] bool QVSInfoGetArchitecture(QVStringRef& r_name);

// ---- Clock and calendar ---------------------------------------------------------------------

// Seconds since 1970-01-01 00:00:00 UTC from the system clock, to the millisecond.
double QVSTimeGetUniversal(void);
// The current time broken down by the C library, local or universal: year, month (1-12), day,
// hour, minute, second, and the zone's standard offset in seconds west of Greenwich (daylight
// saving not included; 0 for universal). False when the C library cannot convert it.
[[nodiscard]] bool QVSTimeGetCalendar(bool local, int32_t r_fields[7]);

// ---- The thread's window messages -----------------------------------------------------------

// Dispatches what is queued for the calling thread (Windows), so that windows of libraries
// without a loop of their own get what other threads post to them, in a program whose loop is
// not the engine's; the count of messages taken. Elsewhere nothing is queued: 0.
uint32_t QVSDispatchThreadMessages(void);

// ---- The native stack -----------------------------------------------------------------------

// The lowest and highest address of the stack the calling thread runs on (the main thread's
// as its limit allows it to grow); false when the system does not say.
[[nodiscard]] bool QVSThreadStackBounds(uintptr_t& r_low, uintptr_t& r_high);

// ---- Memory ---------------------------------------------------------------------------------

// Asks the system to back the whole 2 MiB pages inside a large block with huge pages, where it
// has them: fewer page faults and address-translation misses for tables walked at random. The
// block stays ordinary memory either way.
void QVSMemoryAdviseHugePages(void* block, size_t size);

// A block of whole pages of the system's own, zero-filled, outside the heap: nothing is written
// into it, so a page of it costs nothing until it is used. Null when the system has none. It
// goes back with the size it was mapped with.
[[nodiscard]] void* QVSMemoryMapBlock(size_t size);
void QVSMemoryUnmapBlock(void* block, size_t size);

}  // extern "C"
