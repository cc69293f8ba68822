// Files and folders: the file error types, raising file errors, and the QVSFile operations,
// which check and convert their paths here and leave the system calls to the platform form.
#include <cstring>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/system/system.h"
#include "foundation/system/system_platform.h"
#include "foundation/system/system_private.h"
#include "foundation/typeinfo.h"

extern "C" {
// Null until QVSFileInitialize fills them through the table below, and null again after
// QVSFileFinalize. ThrowIOError reads the first one, so raising a file error needs initialization
// to have run.
QVTypeInfoRef kQVSFileIOErrorTypeInfo = nullptr;
QVTypeInfoRef kQVSFileEndOfFileErrorTypeInfo = nullptr;
QVTypeInfoRef kQVSFileInvalidPathErrorTypeInfo = nullptr;
}

namespace {

// Ties an error type's variable to the name and message template it is created from.
struct FileErrorType {
    QVTypeInfoRef* variable;
    const char* name;
    const char* message;
};

// Initialization and finalization both walk this table, so a type added here is created and
// released with the rest. The names inside %{...} are the keys that ThrowIOError passes with the
// error, so the two must be changed together.
constexpr FileErrorType kFileErrorTypes[] = {
    {&kQVSFileIOErrorTypeInfo, "tessaly.lang.FileIOError",
     "File input/output error for '%{path}': %{description}"},
    {&kQVSFileEndOfFileErrorTypeInfo, "tessaly.lang.EndOfFileError", "End of file '%{path}'"},
    {&kQVSFileInvalidPathErrorTypeInfo, "tessaly.lang.InvalidFilenameError",
     "No valid native path representation for path '%{path}'"},
};

// Either way the caller receives a reference it must release; zero uses the shared constant
// instead of a new number.
bool NumberForCode(QVSSystemError code, QVNumberRef& r_number) {
    if (code == 0) {
        r_number = QVValueRetain(kQVZero);
        return true;
    }
    return QVNumberCreateWithUnsignedInteger(code, r_number);
}

bool ThrowIOError(QVStringRef path, QVSSystemError error_code, QVStringRef message,
                  QVStringRef temp_path) {
    // All three start as null because the chain below stops at its first failure, and the releases
    // at the end run for whichever values were made.
    QVStringRef shown = nullptr, description = nullptr;
    QVNumberRef code = nullptr;
    bool made = QVSFilePathCopyForMessage(path != nullptr ? path : kQVEmptyString, shown) &&
                QVSErrorCopyDescriptionOrUnknown(error_code, description) &&
                NumberForCode(error_code, code);
    if (made) {
        // A given message replaces the template registered with the error type; the keys and
        // values are the same in both calls.
        if (message != nullptr)
            QVErrorCreateAndThrowWithMessage(kQVSFileIOErrorTypeInfo, message, "path", shown,
                                             "temp_path", temp_path, "description", description,
                                             "error_code", code, nullptr);
        else
            QVErrorCreateAndThrow(kQVSFileIOErrorTypeInfo, "path", shown, "temp_path", temp_path,
                                  "description", description, "error_code", code, nullptr);
    }
    QVValueRelease(shown);
    QVValueRelease(description);
    QVValueRelease(code);
    // Always false, so a failing operation can raise the error and return in one statement.
    return false;
}

// Collects the decoded names of a folder's entries.
struct EntryList {
    QVProperListRef list;
};

// Called by the platform's directory listing for one entry at a time, with `context` pointing to
// the EntryList. A name goes through two conversions, from system characters to native text and
// from there to the engine's path form. False reports that the entry could not be added.
bool AddEntry(void* context, const QVSSystemChar* name, size_t length) {
    auto entries = static_cast<EntryList*>(context);
    QVStringRef native;
    if (!QVSPlatformPathDecode(name, length, native)) return false;
    QVStringRef entry;
    bool converted = QVSFilePathFromNative(native, entry);
    QVValueRelease(native);
    if (!converted) return false;
    bool pushed = QVProperListPushElementOntoBack(entries->list, entry);
    // The list holds its own reference after the push, so the local one goes whether or not the
    // push worked.
    QVValueRelease(entry);
    return pushed;
}

}  // namespace

// Owns one reference to the path and the encoded characters, which lets the operations below
// return at any point without clean-up of their own.
QVSSystemPath::~QVSSystemPath() {
    QVValueRelease(path);
    QVMemoryDeallocate(chars);
}

bool QVSSystemPathCreate(QVStringRef path, QVSSystemPath& r_path) {
    QVStringRef native;
    if (!QVSFilePathToNative(path, native)) return false;
    QVSSystemChar* chars;
    size_t length;
    bool encoded = QVSPlatformPathEncode(path, native, chars, length);
    QVValueRelease(native);
    if (!encoded) return false;
    // The old contents go only after both conversions have succeeded, so a failure leaves `r_path`
    // as it was. What is kept as `path` is the caller's form, not the native one.
    QVValueRelease(r_path.path);
    QVMemoryDeallocate(r_path.chars);
    r_path.path = QVValueRetain(path);
    r_path.chars = chars;
    r_path.length = length;
    return true;
}

// Falls back to "Unknown error" in three cases: a zero code, a code without system text, and text
// that holds nothing but line breaks.
bool QVSErrorCopyDescriptionOrUnknown(QVSSystemError code, QVStringRef& r_description) {
    if (code != 0) {
        bool has_text;
        QVStringRef text;
        if (!QVSPlatformCopyErrorText(code, has_text, text)) return false;
        if (has_text) {
            // The description ends a one-line message: the line break that closes the
            // system's text (on Windows) goes.
            uint32_t length = QVStringGetLength(text);
            while (length > 0 && (QVStringGetCharAtIndex(text, length - 1) == u'\n' ||
                                  QVStringGetCharAtIndex(text, length - 1) == u'\r'))
                --length;
            // "Bad\r\n" has length 5; the loop drops two units and {0, 3} is copied. If nothing is
            // left, no copy is tried and `made` is false.
            bool made = length > 0 && QVStringCopySubstring(text, {0, length}, r_description);
            QVValueRelease(text);
            // Tells two failures apart: with text left, the copy itself failed and false is
            // returned; with none left, control goes on to the fallback.
            if (made || length > 0) return made;
        }
    }
    QVStringRef unknown = QVSTR("Unknown error");
    return unknown != nullptr && QVStringCopy(unknown, r_description);
}

bool QVSFileThrowIOErrorWithTemplate(QVStringRef path, QVSSystemError code, const char* message,
                                     QVStringRef temp_path) {
    QVStringRef text = QVSTR(message);
    if (text == nullptr) return false;
    return ThrowIOError(path, code, text, temp_path);
}

bool QVSFileInitialize(void) {
    // Stops at the first type that can't be created. Those made before it stay in their variables,
    // where QVSFileFinalize finds them.
    for (const FileErrorType& entry : kFileErrorTypes) {
        QVNameRef name = QVNAME(entry.name);
        QVNameRef domain = QVNAME("file");
        QVStringRef message = QVSTR(entry.message);
        if (name == nullptr || domain == nullptr || message == nullptr ||
            !QVNamedErrorTypeInfoCreate(name, domain, message, *entry.variable))
            return false;
    }
    return true;
}

void QVSFileFinalize(void) {
    for (const FileErrorType& entry : kFileErrorTypes) {
        // Clearing the variable after the release keeps a second finalization from releasing the
        // same reference twice.
        QVValueRelease(*entry.variable);
        *entry.variable = nullptr;
    }
}

extern "C" {

bool QVSFileThrowIOError(QVStringRef path, uint32_t error_code, QVStringRef message) {
    return ThrowIOError(path, error_code, message, nullptr);
}

bool QVSFileGetContents(QVStringRef path, QVDataRef& r_data) {
    QVSSystemPath system;
    if (!QVSSystemPathCreate(path, system)) return false;
    void* bytes;
    uint32_t count;
    if (!QVSPlatformFileRead(system, bytes, count)) return false;
    // On success the data object takes over the block that was read, without copying it; on
    // failure the block is still owned here and has to be freed.
    if (QVDataCreateWithBytesAndRelease(bytes, count, r_data)) return true;
    QVMemoryDeallocate(bytes);
    return false;
}

bool QVSFileSetContents(QVStringRef path, QVDataRef data) {
    QVSSystemPath system;
    if (!QVSSystemPathCreate(path, system)) return false;
    return QVSPlatformFileWrite(system, QVDataGetBytePtr(data), QVDataGetLength(data));
}

bool QVSFileDelete(QVStringRef path) {
    QVSSystemPath system;
    // The platform call runs only if the path converted, and `system` keeps the encoded characters
    // alive until it has returned.
    return QVSSystemPathCreate(path, system) && QVSPlatformFileDelete(system);
}

bool QVSFileCreateDirectory(QVStringRef path) {
    QVSSystemPath system;
    return QVSSystemPathCreate(path, system) && QVSPlatformFileCreateDirectory(system);
}

bool QVSFileDeleteDirectory(QVStringRef path) {
    QVSSystemPath system;
    return QVSSystemPathCreate(path, system) && QVSPlatformFileDeleteDirectory(system);
}

bool QVSFileGetDirectoryEntries(QVStringRef path, QVProperListRef& r_entries) {
    QVSSystemPath system;
    if (!QVSSystemPathCreate(path, system)) return false;
    EntryList entries;
    if (!QVProperListCreateMutable(entries.list)) return false;
    // A failure may come halfway through the folder, so the partly filled list is thrown away and
    // the caller's variable is not written.
    if (!QVSPlatformFileListDirectory(system, AddEntry, &entries)) {
        QVValueRelease(entries.list);
        return false;
    }
    // Hands out an immutable copy; the mutable list is used up by a successful call only.
    if (QVProperListCopyAndRelease(entries.list, r_entries)) return true;
    QVValueRelease(entries.list);
    return false;
}

bool QVSFileGetType(QVStringRef path, bool follow_links, QVSFileType& r_type) {
    QVSSystemPath system;
    return QVSSystemPathCreate(path, system) &&
           QVSPlatformFileGetType(system, follow_links, r_type);
}

bool QVSFileGetCurrentDirectory(QVStringRef& r_path) {
    QVStringRef native;
    if (!QVSPlatformFileGetCurrentDirectory(native)) return false;
    // The system's answer is in native form and is converted back, the reverse of what
    // QVSSystemPathCreate does for paths going in.
    bool converted = QVSFilePathFromNative(native, r_path);
    QVValueRelease(native);
    return converted;
}

}  // extern "C"
