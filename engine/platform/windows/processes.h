// Child processes, the shell, shell open and the registry of the Windows system object.
#pragma once

#include <windows.h>

#include <cstdint>

#include "foundation/data.h"
#include "foundation/string.h"

// Starts the command line (with the document quoted after a blank) in the open mode and
// appends its entry to the open-process table: 0 or the Windows error.
DWORD QVWindowsStartProcess(QVStringRef name, QVStringRef document, uint32_t mode);
// Collects ended children; one whose output is still unread stops the visit.
void QVWindowsCheckProcesses(void);
// Terminates a child of this engine, whatever the signal; other ids are left alone.
void QVWindowsKill(int32_t process_id);
void QVWindowsKillAll(void);
// Runs the shell command with "/C" and the command quoted, collecting output and error.
bool QVWindowsShell(QVStringRef command, QVDataRef& r_output, int32_t& r_status, DWORD& r_error);
// Opens the document or URL through the shell: null, or the failure's text.
const char* QVWindowsShellOpen(QVStringRef target);

bool QVWindowsQueryRegistry(QVStringRef path, QVValueRef& r_value, QVStringRef& r_type,
                            QVStringRef& r_error);
bool QVWindowsSetRegistry(QVStringRef path, QVValueRef value, uint32_t type, QVStringRef& r_error);
bool QVWindowsListRegistry(QVStringRef path, QVStringRef& r_list, QVStringRef& r_error);
bool QVWindowsDeleteRegistry(QVStringRef path, QVStringRef& r_error);
