// Child processes, the shell, shell open and the registry of the Windows system object.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "foundation/data.h"
#include "foundation/string.h"

// Starts the command line (with the document quoted after a blank) in the open mode, through
// the elevated runner when asked, and appends its entry to the open-process table: 0 or the
// Windows error; r_declined when the user refused the elevation.
DWORD QVWindowsStartProcess(QVStringRef name, QVStringRef document, uint32_t mode, bool elevate,
                            bool& r_declined);
// The requesting side of the elevated runner: the child's pipes and process, created by a
// second instance of the program started with raised rights.
[[nodiscard]] bool QVElevatedStartProcess(const std::wstring& line, HANDLE& r_write, HANDLE& r_read,
                                          HANDLE& r_process, DWORD& r_process_id, bool& r_declined);
// The program the runner is started from; empty means this program's own file (tests name
// another).
extern std::wstring gQVElevatedRunnerProgram;
// Collects ended children; one whose output is still unread stops the visit.
void QVWindowsCheckProcesses(void);
// Terminates a child of this engine, whatever the signal; other ids are left alone.
void QVWindowsKill(int32_t process_id);
void QVWindowsKillAll(void);
// Opens the document or URL through the shell: the text for "the result" (null to clear it);
// false when the shell's answer leaves the result as it was.
[[nodiscard]] bool QVWindowsShellOpen(QVStringRef target, const char*& r_text);
// The program ids of the installed scripting languages, one a line.
[[nodiscard]] bool QVWindowsAlternateLanguages(QVStringRef& r_list);

[[nodiscard]] bool QVWindowsQueryRegistry(QVStringRef path, QVValueRef& r_value,
                                          QVStringRef& r_type, QVStringRef& r_error);
[[nodiscard]] bool QVWindowsSetRegistry(QVStringRef path, QVValueRef value, uint32_t type,
                                        QVStringRef& r_error);
[[nodiscard]] bool QVWindowsListRegistry(QVStringRef path, QVStringRef& r_list,
                                         QVStringRef& r_error);
[[nodiscard]] bool QVWindowsDeleteRegistry(QVStringRef path, QVStringRef& r_error);
