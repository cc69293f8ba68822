// Finding stacks by name (the open stacks, the stackFiles lists, then the disk search path) and
// reading stacks from files, streams and the embedded project.
#pragma once

#include <cstdint>

#include "engine/platform/io_handle.h"
#include "foundation/data.h"
#include "foundation/value.h"

class QVStack;

// Reads a stack from a stream with the file name and name it is given (empty when absent);
// 0 with the stack, or 2 with the message in the result.
typedef uint32_t (*QVStackFileReader)(QVIOHandle* stream, QVStringRef file_name, QVStringRef name,
                                      QVStack*& r_stack);
// Parses a script-only stack from its text: 0 with the stack, or 2.
typedef uint32_t (*QVScriptOnlyStackParser)(QVStringRef text, QVStack*& r_stack);

extern "C" {

// The stack-file reader and the script-only parser every load goes through; tests install
// their own.
extern QVStackFileReader gQVStackFileReader;
extern QVScriptOnlyStackParser gQVScriptOnlyStackParser;

// The stack of that name: each main stack or a substack of its family, a stackFiles entry of a
// main stack, the name as a path, then the file names made from it (".qv", then ".zrq").
QVStack* QVStackFindByName(QVNameRef name);
// The file name made from a stack name: lowercased, the characters a file name cannot hold
// replaced by "_", and the extension appended.
[[nodiscard]] bool QVStackFileNameFromName(QVStringRef name, const char* extension,
                                           QVStringRef& r_file);
// Reads the first file of the search path that opens: 0 with the stack, 2 otherwise.
[[nodiscard]] uint32_t QVStackLoadFile(QVStringRef path, QVStack*& r_stack);
// Reads a stack from an open stream; the reader's status.
[[nodiscard]] uint32_t QVStackLoadFromStream(QVStringRef name, QVStringRef file_name,
                                             QVIOHandle* stream, QVStack*& r_stack);
// The embedded project's main stack, from a stack file or from the text of a script-only
// stack of that length (its byte-order mark read); it becomes the first main stack. 0, or 2.
[[nodiscard]] uint32_t QVStackLoadMainStackFromProject(QVIOHandle* stream, QVStack*& r_stack);
[[nodiscard]] uint32_t QVStackLoadScriptOnlyMainStackFromProject(QVIOHandle* stream,
                                                                 uint32_t length,
                                                                 QVStack*& r_stack);
// A script-only stack of the project of that length, owned by the dispatcher but not yet one
// of its main stacks: 0 with the stack, or 2.
[[nodiscard]] uint32_t QVStackReadScriptOnlyFromProject(QVIOHandle* stream, uint32_t length,
                                                        QVStack*& r_stack);
// Exactly length bytes of a project section; false when they are not there or memory runs
// out.
[[nodiscard]] bool QVStackReadProjectBody(QVIOHandle* stream, uint32_t length, QVDataRef& r_data);
// After a failed save: closes the stream (when there is one), deletes the file and puts the
// backup (when there is one) back in its place.
void QVDispatcherRestoreFromBackup(QVIOHandle* stream, QVStringRef path, QVStringRef backup);

}  // extern "C"
