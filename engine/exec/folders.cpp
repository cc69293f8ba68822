/*
 * Carries out script requests that reach the system: paths and folders, drives, the registry, the
 * shell, launching, and a few process-wide settings. Where Disk, Processes or Registry guards a
 * request, it runs before the platform call, and a refusal throws and ends the request. An
 * ordinary platform failure is usually no script error: the pending error is reset, and the script
 * gets an empty value or a short text in the result. The Empty helper supports this by returning
 * success together with the empty string. Paths cross between engine and native form where the
 * code calls the platform object directly, so gQVSystem is used after QVSystemCreate has
 * succeeded.
 */
#include "engine/exec/folders.h"

#include <cstdio>
#include <cstring>

#include "engine/exec/dates.h"
#include "engine/exec/files.h"
#include "engine/platform/open_processes.h"
#include "engine/platform/registry.h"
#include "engine/platform/shell.h"
#include "engine/platform/system.h"
#include "engine/script/container.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_value.h"
#include "engine/script/expression.h"
#include "engine/script/security.h"
#include "engine/script/statement.h"
#include "engine/script/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/string_convert.h"

namespace {

// The first two are compared with function_id and the third with code in
// QVExecEvalModifiedFunction; the numbers must agree with those its callers pass.
enum : uint16_t {
    kDirectoriesId = 54,
    kFilesId = 70,
    kDetailedCode = 3,
};

// The error is already thrown when this returns false, so a caller just leaves and adds no message
// of its own.
bool Disk(QVExecContext& context) {
    if (QVSecurityCanAccessDisk()) return true;
    context.Throw(kQVExecErrorDiskForbidden);
    return false;
}

// A set bit in the mask forbids the category, so zero after masking means allowed.
bool Processes(QVExecContext& context) {
    if ((gQVSecureModeMask & kQVSecurityProcess) == 0) return true;
    context.Throw(kQVExecErrorProcessForbidden);
    return false;
}

// The category is the read or the write bit, so a script may be allowed to read the registry and
// still be refused changes.
bool Registry(QVExecContext& context, uint32_t category) {
    if ((gQVSecureModeMask & category) == 0) return true;
    context.Throw(kQVExecErrorRegistryForbidden);
    return false;
}

// Always true, so that "return Empty(r_text)" ends a function as a success with an empty answer.
// The constant is retained because the receiver releases what it gets.
bool Empty(QVStringRef& r_text) {
    r_text = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    return true;
}

bool Text(const char* text, QVStringRef& r_text) {
    return QVStringCreateWithCString(text, r_text);
}

// Compares without regard to case. If the word's string cannot be made the answer is false, the
// same as for a different word.
bool Is(QVStringRef text, const char* word) {
    QVAutoStringRef other;
    return QVStringCreateWithCString(word, other.Out()) &&
           QVStringIsEqualTo(text, other, kQVStringCompareCaseless);
}

// A path function's answer: empty with "can't get" when the system has none.
bool PathForm(QVExecContext& context, QVStringRef path, bool long_form, QVStringRef& r_path) {
    if (!Disk(context)) return false;
    QVAutoStringRef native, found, engine;
    // The order matters: QVSystemCreate must succeed before gQVSystem is used, and each conversion
    // feeds the next. The first failing step skips the rest and leads to the common failure
    // branch.
    bool ok = QVSystemCreate() && QVPathResolveNative(path, native.Out()) &&
              (long_form ? gQVSystem->LongFilePath(native, found.Out())
                         : gQVSystem->ShortFilePath(native, found.Out())) &&
              QVPathFromNative(found, engine.Out());
    if (!ok) {
        QVErrorReset();
        context.SetTheResultToStaticCString("can't get");
        return Empty(r_path);
    }
    context.SetTheResultToEmpty();
    r_path = engine.Take();
    return true;
}

// A folder that is unknown, or a system layer that is absent, gives true with an empty path. False
// is left for a found path that cannot be converted, so callers test for emptiness as well.
bool SpecialFolder(QVStringRef name, QVStringRef& r_path) {
    QVAutoStringRef native;
    if (!QVSystemCreate() || !gQVSystem->GetSpecialFolder(name, native.Out()) ||
        QVStringIsEmpty(native)) {
        QVErrorReset();
        return Empty(r_path);
    }
    return QVPathFromNative(native, r_path);
}

// A null or empty kind asks for the plain list. "detailed-utf8" sets both flags, and any other
// word throws the error for files or for folders, with the word attached, before the folder is
// read.
bool ListKind(QVExecContext& context, QVStringRef folder, QVStringRef kind, bool files,
              QVStringRef& r_list) {
    bool detailed = false, utf8 = false;
    if (kind != nullptr && !QVStringIsEmpty(kind)) {
        if (Is(kind, "detailed")) {
            detailed = true;
        } else if (Is(kind, "detailed-utf8")) {
            detailed = utf8 = true;
        } else {
            context.Throw(files ? kQVExecErrorFilesKind : kQVExecErrorFoldersKind, kind);
            return false;
        }
    }
    return QVExecListFiles(context, folder, files, detailed, utf8, r_list);
}

// The disk check comes first, so a script without disk access gets that error rather than "not
// supported".
bool NotSupported(QVExecContext& context, QVStringRef& r_value) {
    if (!Disk(context)) return false;
    context.SetTheResultToStaticCString("not supported");
    return Empty(r_value);
}

// The registry call's error text into the result (or the result cleared).
void RegistryOutcome(QVExecContext& context, QVStringRef error) {
    // Clearing matters as much as setting: without it, text from an earlier command would remain
    // in the result and read as a failure of this call.
    if (error != nullptr)
        context.SetTheResultToValue(error);
    else
        context.SetTheResultToEmpty();
}

// Characters a URL keeps as they are.
bool KeepsInUrl(char16_t unit) {
    // Plain ASCII comparisons, so accented letters are not kept and get encoded by the caller.
    if ((unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') ||
        (unit >= '0' && unit <= '9'))
        return true;
    // The limit of 128 has to be tested before narrowing: U+0124 cut to one byte is 0x24, a "$".
    // Zero is excluded because strchr also finds the terminator. "%" is kept, so an escape such as
    // "%20" passes through without being encoded twice.
    return unit < 128 && std::strchr("$-_.+!*'%(),;/?:@&=#", char(unit)) != nullptr && unit != 0;
}

// Hands out a retained reference, with the empty string standing in for a text that was never set.
void GetGlobalText(QVStringRef text, QVStringRef& r_value) {
    r_value = static_cast<QVStringRef>(QVValueRetain(text != nullptr ? text : kQVEmptyString));
}

// The platform's texts keep a copy of their own.
void SetGlobalText(QVExecContext& context, QVStringRef& x_text, QVStringRef value) {
    QVStringRef copy;
    // The copy is made before the old text is released. A failed copy therefore leaves the setting
    // as it was, and a value that is the very string in x_text is still alive while it is copied.
    if (!QVStringCopy(value != nullptr ? value : kQVEmptyString, copy)) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    if (x_text != nullptr) QVValueRelease(x_text);
    x_text = copy;
}

}  // namespace

extern "C" {

// An alias that cannot be resolved is answered with empty, not with an error; false means that
// disk access was refused.
bool QVExecEvalAliasReference(QVExecContext& context, QVStringRef path, QVStringRef& r_target) {
    if (!Disk(context)) return false;
    if (!QVSystemResolveAlias(path, r_target)) {
        QVErrorReset();
        return Empty(r_target);
    }
    return true;
}

bool QVExecEvalDiskSpace(QVExecContext&, double& r_bytes) {
    // Starts at zero and returns true even when the platform call fails, so the script gets a
    // number and no error.
    r_bytes = 0;
    if (!QVSystemGetFreeDiskSpace(r_bytes)) QVErrorReset();
    return true;
}

// An unavailable list becomes an empty one, so the caller sees false for refused disk access but
// not for a failing platform call.
bool QVExecEvalDriverNames(QVExecContext& context, QVStringRef& r_names) {
    if (!Disk(context)) return false;
    if (QVSystemGetDevices(r_names)) return true;
    QVErrorReset();
    return Empty(r_names);
}

bool QVExecEvalDrives(QVExecContext& context, QVStringRef& r_drives) {
    if (!Disk(context)) return false;
    if (QVSystemGetDrives(r_drives)) return true;
    QVErrorReset();
    return Empty(r_drives);
}

// Shared by the files and folders functions and by QVExecEvalModifiedFunction, which passes a null
// folder. The utf8 flag picks the encoding handed to QVFolderList, and a folder that cannot be
// listed gives an empty list.
bool QVExecListFiles(QVExecContext& context, QVStringRef folder, bool files, bool detailed,
                     bool utf8, QVStringRef& r_list) {
    if (!Disk(context)) return false;
    if (QVFolderList(folder, files, detailed, utf8 ? kQVFileEncodingUTF8 : kQVFileEncodingNative,
                     r_list))
        return true;
    QVErrorReset();
    return Empty(r_list);
}

bool QVExecEvalFiles(QVExecContext& context, QVStringRef folder, QVStringRef kind,
                     QVStringRef& r_list) {
    return ListKind(context, folder, kind, true, r_list);
}

bool QVExecEvalFolders(QVExecContext& context, QVStringRef folder, QVStringRef kind,
                       QVStringRef& r_list) {
    return ListKind(context, folder, kind, false, r_list);
}

// The long and short forms differ in a single platform call, so both go through PathForm, which
// also sets or clears the result.
bool QVExecEvalLongFilePath(QVExecContext& context, QVStringRef path, QVStringRef& r_path) {
    return PathForm(context, path, true, r_path);
}

bool QVExecEvalShortFilePath(QVExecContext& context, QVStringRef path, QVStringRef& r_path) {
    return PathForm(context, path, false, r_path);
}

// Zero stands for no process id, when the system layer cannot be created.
bool QVExecEvalProcessId(QVExecContext&, int32_t& r_id) {
    r_id = QVSystemCreate() ? int32_t(gQVSystem->GetProcessId()) : 0;
    return true;
}

// Needs process access and a shell command that is not empty, and both are checked before anything
// is started. Unlike the path functions, a failure here is a script error and not a text in the
// result.
bool QVExecShell(QVExecContext& context, QVStringRef command, QVStringRef& r_output) {
    if ((gQVSecureModeMask & kQVSecurityProcess) != 0) {
        context.Throw(kQVExecErrorShellForbidden, command);
        return false;
    }
    // QVExecSetShellCommand turns a null value into the empty string, so clearing that setting
    // leads to this branch.
    if (QVStringIsEmpty(gQVShellCommand)) {
        QVAutoStringRef hint;
        if (Text("no shell", hint.Out())) context.Throw(kQVExecErrorNoShell, hint);
        return false;
    }
    QVOpenProcessesPurgeFinished();
    uint32_t status = QVSystemShell(command, r_output);
    if (status == 0) return true;
    QVErrorReset();
    // Two outcomes are told apart: kQVShellQuit is reported as aborted, and any other nonzero
    // status as no shell.
    context.Throw(status == kQVShellQuit ? kQVExecErrorShellAborted : kQVExecErrorNoShell, command);
    return false;
}

bool QVExecSpecialFolderPath(QVExecContext& context, QVStringRef name, QVStringRef& r_path) {
    if (!Disk(context)) return false;
    if (!SpecialFolder(name, r_path)) return false;
    // SpecialFolder reports an unknown folder as success with an empty path, so emptiness is what
    // decides the result text.
    if (QVStringIsEmpty(r_path))
        context.SetTheResultToStaticCString("folder not found");
    else
        context.SetTheResultToEmpty();
    return true;
}

// The platform gives a native path, which scripts cannot use as it stands. Failure in either step,
// the naming or the conversion, gives an empty path.
bool QVExecEvalTempName(QVExecContext&, QVStringRef& r_path) {
    QVAutoStringRef native;
    if (!QVSystemGetTempFileName(native.Out()) || !QVPathFromNative(native, r_path)) {
        QVErrorReset();
        return Empty(r_path);
    }
    return true;
}

// Answers the value and, when a type expression is given, also stores the value's type in it. A
// failed query still returns true: the value is empty and the error text, if there is one, is in
// the result.
bool QVExecQueryRegistry(QVExecContext& context, QVStringRef path, QVExpression* type,
                         QVValueRef& r_value) {
    if (!Registry(context, kQVSecurityRegistryRead)) return false;
    QVAutoValueRef value;
    QVAutoStringRef type_name, error;
    if (!QVSystemQueryRegistry(path, value.Out(), type_name.Out(), error.Out())) QVErrorReset();
    RegistryOutcome(context, error);
    // A variable holds its own name until something is stored into it.
    if (type != nullptr)
        if (QVVariableReference* variable = type->GetRootVariable()) variable->ClearLiteralMark();
    // With no type known, empty is stored, so the container does not keep the type from an earlier
    // query. If storing fails, the value read is released by its auto reference and r_value is not
    // set.
    if (type != nullptr &&
        !type->SetContainerValue(context, type_name != nullptr ? type_name.Get() : kQVEmptyString,
                                 kQVPutModeReplace))
        return false;
    // A missing value becomes the empty string, so the caller receives a reference to release on
    // this path too.
    r_value = value != nullptr ? value.Take() : QVValueRetain(kQVEmptyString);
    return true;
}

// The return value and r_done say different things: false means refused or failed before the
// write, while a write that the platform turns down returns true with r_done false.
bool QVExecSetRegistry(QVExecContext& context, QVStringRef path, QVStringRef value,
                       QVStringRef type, bool& r_done) {
    if (!Registry(context, kQVSecurityRegistryWrite)) return false;
    QVAutoStringRef error;
    uint32_t kind = QVRegistryTypeFromName(type);
    // The binary types store the value's bytes: a "dword" needs four of them.
    QVAutoDataRef bytes;
    // Text types, a kind of zero and a null value skip the conversion and are passed on as they
    // came.
    if (kind != 0 && !QVRegistryTypeIsText(kind) && value != nullptr) {
        char* native = nullptr;
        uint32_t count = 0;
        if (!QVStringConvertToNative(value, native, count)) return false;
        // On success the data object owns the converted bytes; on failure they are still this
        // function's to free.
        if (!QVDataCreateWithBytesAndRelease(native, count, bytes.Out())) {
            QVMemoryDeallocate(native);
            return false;
        }
    }
    // Borrowed in both cases: bytes keeps the data alive until the function ends, and value
    // belongs to the caller.
    QVValueRef stored = bytes != nullptr ? static_cast<QVValueRef>(bytes.Get()) : value;
    r_done = QVSystemSetRegistry(path, stored, kind, error.Out()) && error == nullptr;
    // Reset on success as well, because the outcome now lies in r_done and the error text and no
    // pending error should outlive the call.
    QVErrorReset();
    RegistryOutcome(context, error);
    return true;
}

bool QVExecListRegistry(QVExecContext& context, QVStringRef path, QVStringRef& r_list) {
    if (!Registry(context, kQVSecurityRegistryRead)) return false;
    QVAutoStringRef list, error;
    if (!QVSystemListRegistry(path, list.Out(), error.Out())) QVErrorReset();
    RegistryOutcome(context, error);
    // An error text wins over a list: the script gets an empty list and reads the reason in the
    // result.
    if (error != nullptr || list == nullptr) return Empty(r_list);
    r_list = list.Take();
    return true;
}

// Uses the write permission, as setting does. Done requires both a successful call and no error
// text.
bool QVExecDeleteRegistry(QVExecContext& context, QVStringRef path, bool& r_done) {
    if (!Registry(context, kQVSecurityRegistryWrite)) return false;
    QVAutoStringRef error;
    r_done = QVSystemDeleteRegistry(path, error.Out()) && error == nullptr;
    QVErrorReset();
    RegistryOutcome(context, error);
    return true;
}

// The resource functions keep their full parameter lists but leave the arguments unnamed and
// unused, since the answer does not depend on them.
bool QVExecGetResource(QVExecContext& context, QVStringRef, QVStringRef, QVStringRef,
                       QVStringRef& r_value) {
    return NotSupported(context, r_value);
}

bool QVExecGetResources(QVExecContext& context, QVStringRef, QVStringRef, QVStringRef& r_value) {
    return NotSupported(context, r_value);
}

bool QVExecCopyResource(QVExecContext& context, QVStringRef, QVStringRef, QVStringRef, QVStringRef,
                        QVStringRef, QVStringRef& r_value) {
    return NotSupported(context, r_value);
}

bool QVExecDeleteResource(QVExecContext& context, QVStringRef, QVStringRef, QVStringRef,
                          QVStringRef& r_value) {
    return NotSupported(context, r_value);
}

bool QVExecSetResource(QVExecContext& context, QVStringRef, QVStringRef, QVStringRef, QVStringRef,
                       QVStringRef, QVStringRef, QVStringRef& r_value) {
    return NotSupported(context, r_value);
}

// True for is_file asks for a file and false for a folder, the same meaning
// QVExecDeleteFileOrFolder relies on.
bool QVExecThereIsFile(QVExecContext& context, QVStringRef path, bool is_file, bool& r_found) {
    if (!Disk(context)) return false;
    r_found = QVPathExists(path, is_file);
    return true;
}

bool QVExecEvalModifiedFunction(QVExecContext& context, uint16_t function_id, uint32_t code,
                                QVExecValue& r_value) {
    if (function_id != kFilesId && function_id != kDirectoriesId)
        return QVDateEvalModifiedFunction(context, function_id, code, r_value);
    // Made a valid empty value first, because the next return leaves without storing a list.
    r_value = QVExecValueEmpty();
    QVStringRef list = nullptr;
    if (!QVExecListFiles(context, nullptr, function_id == kFilesId, code == kDetailedCode, false,
                         list))
        return true;
    // The reference held by list moves into r_value, so it is not released here. As an example,
    // function 70 with code 3 arrives here with the detailed list of files.
    r_value.stringref_value = list;
    r_value.kind = kQVExecValueKindStringRef;
    return true;
}

// Encodes the address, then checks process access, then launches. Running out of memory while
// encoding ends the request without a launch.
void QVExecLaunchUrl(QVExecContext& context, QVStringRef url) {
    QVAutoStringRef encoded;
    // A "file:" address goes through unchanged, so its spaces and accents are not turned into
    // escapes. The comparison is exact, so "FILE:" takes the encoding path.
    if (QVStringGetLength(url) >= 5 &&
        QVStringBeginsWithCString(url, "file:", kQVStringCompareExact)) {
        encoded = QVAutoStringRef::Retained(url);
    } else {
        QVAutoDataRef bytes;
        if (!QVDataCreateMutable(0, bytes.Out())) return;
        uint32_t length = QVStringGetLength(url);
        for (uint32_t i = 0; i < length; ++i) {
            char16_t unit = QVStringGetCharAtIndex(url, i);
            char piece[8];
            if (KeepsInUrl(unit)) {
                piece[0] = char(unit);
                piece[1] = 0;
            } else {
                // Characters beyond one byte go by their native byte.
                char native = '?';
                if (unit < 256) native = char(unit);
                // A space becomes "%20" and U+00E9 becomes "%E9", while a unit of 256 or more has
                // been replaced by "?" and becomes "%3F". The cast to uint8_t stops a signed char
                // from being widened to "FFFFFFE9". Three characters and the terminator fit in
                // piece.
                std::snprintf(piece, sizeof piece, "%%%02X", unsigned(uint8_t(native)));
            }
            if (!QVDataAppendBytes(bytes, piece, uint32_t(std::strlen(piece)))) return;
        }
        if (!QVStringCreateWithNativeChars(reinterpret_cast<const char*>(QVDataGetBytePtr(bytes)),
                                           QVDataGetLength(bytes), encoded.Out()))
            return;
    }
    if (!Processes(context)) return;
    // The launch sets the result; false only without a system layer, with nothing to launch.
    (void)QVSystemLaunchUrl(encoded);
}

void QVExecLaunchDocument(QVExecContext& context, QVStringRef document) {
    if (!Processes(context)) return;
    (void)QVSystemLaunchDocument(document);  // as the URL
}

void QVExecLaunchApp(QVExecContext& context, QVStringRef document, QVStringRef application) {
    if (!Processes(context)) return;
    uint32_t index;
    // An application already in the table of open processes is not started again, and the script
    // learns this from the result, not from an error.
    if (QVOpenProcessesFind(application, index)) {
        context.SetTheResultToStaticCString("process is already open");
        return;
    }
    // StartProcess takes the application before the document, the reverse of this function's own
    // parameters. The && order again keeps gQVSystem from being used before it exists.
    if (!QVSystemCreate() ||
        !gQVSystem->StartProcess(application, document, kQVFileModeNeither, false)) {
        QVErrorReset();
        context.SetTheResultToStaticCString("not opened");
        return;
    }
    context.SetTheResultToEmpty();
}

// Success clears the result and failure puts a text in it, so a script has to read the result to
// learn whether the rename worked.
void QVExecRenameFile(QVExecContext& context, QVStringRef from, QVStringRef to) {
    if (!Disk(context)) return;
    if (QVFileRename(from, to)) {
        context.SetTheResultToEmpty();
        return;
    }
    QVErrorReset();
    context.SetTheResultToStaticCString("can't rename file");
}

void QVExecDeleteFileOrFolder(QVExecContext& context, QVStringRef path) {
    if (!Disk(context)) return;
    bool done = false;
    // Tried as a file first, then as a folder. A path that is neither leaves done false and ends
    // with the same message as a failed deletion.
    if (QVPathExists(path, true)) {
        // An open file is closed first.
        QVAutoNameRef name;
        if (QVNameCreate(path, name.Out())) {
            // An unchanged count means the path was not among the open files, so whatever the
            // attempt to close it left in the result is cleared.
            uint32_t count = gQVOpenFileCount;
            QVExecCloseFile(context, name);
            if (gQVOpenFileCount == count) context.SetTheResultToEmpty();
        }
        done = QVFileDelete(path);
    } else if (QVPathExists(path, false)) {
        done = QVFolderDelete(path);
    }
    // Errors left by the closing or the deleting are dropped in either case, as done alone decides
    // what the script is told.
    QVErrorReset();
    if (done)
        context.SetTheResultToEmpty();
    else
        context.SetTheResultToStaticCString("can't delete that file");
}

// Reports through the result, like renaming; refused disk access is the case that throws.
void QVExecCreateFolder(QVExecContext& context, QVStringRef path) {
    if (!Disk(context)) return;
    if (QVFolderCreate(path)) {
        context.SetTheResultToEmpty();
        return;
    }
    QVErrorReset();
    context.SetTheResultToStaticCString("can't create that directory");
}

void QVExecCreateAlias(QVExecContext& context, QVStringRef target, QVStringRef alias) {
    if (!Disk(context)) return;
    if (QVSystemCreateAlias(target, alias)) {
        context.SetTheResultToEmpty();
        return;
    }
    QVErrorReset();
    context.SetTheResultToStaticCString("can't create that alias");
}

// The unnamed pointer belongs to the shape shared by the property getters and setters here and is
// not used.
void QVExecGetUmask(QVExecContext&, void*, uint16_t& r_mask) {
    r_mask = QVSystemGetUmask();
}

void QVExecSetUmask(QVExecContext&, void*, uint16_t mask) {
    QVSystemSetUmask(mask);
}

void QVExecGetShellCommand(QVExecContext&, void*, QVStringRef& r_value) {
    GetGlobalText(gQVShellCommand, r_value);
}

// The text applies to the whole engine, as it is kept in a global, and QVExecShell tests it on its
// next call.
void QVExecSetShellCommand(QVExecContext& context, void*, QVStringRef value) {
    SetGlobalText(context, gQVShellCommand, value);
}

void QVExecGetSerialControlString(QVExecContext&, void*, QVStringRef& r_value) {
    GetGlobalText(gQVSerialControlString, r_value);
}

// Follows the shell command's rules: null is stored as empty, and a failed copy sets the error
// status and keeps the old text.
void QVExecSetSerialControlString(QVExecContext& context, void*, QVStringRef value) {
    SetGlobalText(context, gQVSerialControlString, value);
}

void QVExecGetDefaultFolder(QVExecContext& context, void*, QVStringRef& r_value) {
    r_value = nullptr;
    if (!Disk(context)) return;
    if (!QVFolderGetCurrent(r_value) || QVStringIsEmpty(r_value)) {
        // An empty path may still be a string that has to be released. After that r_value is null,
        // so the caller must look at the status before using it.
        if (r_value != nullptr) QVValueRelease(r_value);
        r_value = nullptr;
        context.SetStatus(kQVExecStatusError);
    }
}

void QVExecSetDefaultFolder(QVExecContext& context, void*, QVStringRef value) {
    if (!Disk(context)) return;
    // Null is tested before the platform call and ends in the same message as a folder that cannot
    // be opened.
    if (value != nullptr && QVFolderSetCurrent(value)) {
        context.SetTheResultToEmpty();
        return;
    }
    QVErrorReset();
    context.SetTheResultToStaticCString("can't open directory");
}

// Serves a folder named by a C string. A folder that is not found gives an empty text with the
// result cleared, unlike QVExecSpecialFolderPath, which says "folder not found". The error status
// is for a string that cannot be made.
void QVExecGetNamedFolder(QVExecContext& context, const char* name, QVStringRef& r_value) {
    QVAutoStringRef text;
    r_value = nullptr;
    if (!Text(name, text.Out()) || !SpecialFolder(text, r_value)) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    context.SetTheResultToEmpty();
}

}  // extern "C"
