// Folders, paths, the shell, launching, the registry and the resource functions, and the
// global properties of the shell, the console, the umask and the current folder.
#pragma once

#include <cstdint>

#include "foundation/string.h"

class QVExecContext;
class QVExpression;
struct QVExecValue;

enum : uint32_t {
    kQVExecErrorShellAborted = 538,
    kQVExecErrorNoShell = 539,
    kQVExecErrorShellForbidden = 541,
    kQVExecErrorRegistryForbidden = 682,
    kQVExecErrorFilesKind = 905,
    kQVExecErrorFoldersKind = 906,
};

extern "C" {

// ---- Functions ----
[[nodiscard]] bool QVExecEvalAliasReference(QVExecContext& context, QVStringRef path,
                                            QVStringRef& r_target);
[[nodiscard]] bool QVExecEvalDiskSpace(QVExecContext& context, double& r_bytes);
[[nodiscard]] bool QVExecEvalDriverNames(QVExecContext& context, QVStringRef& r_names);
[[nodiscard]] bool QVExecEvalDrives(QVExecContext& context, QVStringRef& r_drives);
// A null folder lists the current one; the kind is empty, "detailed" or "detailed-utf8".
[[nodiscard]] bool QVExecEvalFiles(QVExecContext& context, QVStringRef folder, QVStringRef kind,
                                   QVStringRef& r_list);
[[nodiscard]] bool QVExecEvalFolders(QVExecContext& context, QVStringRef folder, QVStringRef kind,
                                     QVStringRef& r_list);
[[nodiscard]] bool QVExecListFiles(QVExecContext& context, QVStringRef folder, bool files,
                                   bool detailed, bool utf8, QVStringRef& r_list);
[[nodiscard]] bool QVExecEvalLongFilePath(QVExecContext& context, QVStringRef path,
                                          QVStringRef& r_path);
[[nodiscard]] bool QVExecEvalShortFilePath(QVExecContext& context, QVStringRef path,
                                           QVStringRef& r_path);
[[nodiscard]] bool QVExecEvalProcessId(QVExecContext& context, int32_t& r_id);
[[nodiscard]] bool QVExecShell(QVExecContext& context, QVStringRef command, QVStringRef& r_output);
[[nodiscard]] bool QVExecSpecialFolderPath(QVExecContext& context, QVStringRef name,
                                           QVStringRef& r_path);
[[nodiscard]] bool QVExecEvalTempName(QVExecContext& context, QVStringRef& r_path);
// The type variable, when given, receives the value's type name.
[[nodiscard]] bool QVExecQueryRegistry(QVExecContext& context, QVStringRef path, QVExpression* type,
                                       QVValueRef& r_value);
[[nodiscard]] bool QVExecSetRegistry(QVExecContext& context, QVStringRef path, QVStringRef value,
                                     QVStringRef type, bool& r_done);
[[nodiscard]] bool QVExecListRegistry(QVExecContext& context, QVStringRef path,
                                      QVStringRef& r_list);
[[nodiscard]] bool QVExecDeleteRegistry(QVExecContext& context, QVStringRef path, bool& r_done);
// The resource functions: "not supported" after the disk check.
[[nodiscard]] bool QVExecGetResource(QVExecContext& context, QVStringRef, QVStringRef, QVStringRef,
                                     QVStringRef& r_value);
[[nodiscard]] bool QVExecGetResources(QVExecContext& context, QVStringRef, QVStringRef,
                                      QVStringRef& r_value);
[[nodiscard]] bool QVExecCopyResource(QVExecContext& context, QVStringRef, QVStringRef, QVStringRef,
                                      QVStringRef, QVStringRef, QVStringRef& r_value);
[[nodiscard]] bool QVExecDeleteResource(QVExecContext& context, QVStringRef, QVStringRef,
                                        QVStringRef, QVStringRef& r_value);
[[nodiscard]] bool QVExecSetResource(QVExecContext& context, QVStringRef, QVStringRef, QVStringRef,
                                     QVStringRef, QVStringRef, QVStringRef, QVStringRef& r_value);
// "there is a file" and "there is a folder": false after raising 679.
[[nodiscard]] bool QVExecThereIsFile(QVExecContext& context, QVStringRef path, bool is_file,
                                     bool& r_found);
// The functions an adjective modifies: the detailed files and folders, then the dates.
[[nodiscard]] bool QVExecEvalModifiedFunction(QVExecContext& context, uint16_t function_id,
                                              uint32_t code, QVExecValue& r_value);

// ---- Commands ----
void QVExecLaunchUrl(QVExecContext& context, QVStringRef url);
void QVExecLaunchDocument(QVExecContext& context, QVStringRef document);
// A null document starts the application alone.
void QVExecLaunchApp(QVExecContext& context, QVStringRef document, QVStringRef application);
void QVExecRenameFile(QVExecContext& context, QVStringRef from, QVStringRef to);
void QVExecDeleteFileOrFolder(QVExecContext& context, QVStringRef path);
void QVExecCreateFolder(QVExecContext& context, QVStringRef path);
void QVExecCreateAlias(QVExecContext& context, QVStringRef target, QVStringRef alias);

// ---- Global properties ----
void QVExecGetUmask(QVExecContext& context, void*, uint16_t& r_mask);
void QVExecSetUmask(QVExecContext& context, void*, uint16_t mask);
void QVExecGetShellCommand(QVExecContext& context, void*, QVStringRef& r_value);
void QVExecSetShellCommand(QVExecContext& context, void*, QVStringRef value);
void QVExecGetSerialControlString(QVExecContext& context, void*, QVStringRef& r_value);
void QVExecSetSerialControlString(QVExecContext& context, void*, QVStringRef value);
void QVExecGetDefaultFolder(QVExecContext& context, void*, QVStringRef& r_value);
void QVExecSetDefaultFolder(QVExecContext& context, void*, QVStringRef value);
// The special folder of that name ("engine", "home", ...), the result cleared.
void QVExecGetNamedFolder(QVExecContext& context, const char* name, QVStringRef& r_value);

}  // extern "C"
