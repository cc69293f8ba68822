// Single instance on Windows: the pid files of running instances in a per-user folder, the
// launch offered to each of them by copy-data, and the check of a sender that offers one.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "engine/platform/relaunch.h"
#include "foundation/string.h"

// The copy-data code of a hand-over.
constexpr ULONG_PTR kQVRelaunchCode = 1027;
// How long one running instance may take to answer a hand-over before the next is offered it.
constexpr UINT kQVRelaunchTimeout = 30000;

// The path of a shell folder (CSIDL); false when the system has none.
[[nodiscard]] bool QVShellGetSpecialFolder(int csidl, std::string& r_path);
// Makes every missing folder of a "\"-separated path, one component after the other.
[[nodiscard]] bool QVCreateFolderPath(const std::string& path);
// The pid folder, made when missing.
[[nodiscard]] bool QVRelaunchPidFolder(std::string& r_folder);

// The program part of an identity: the file's volume serial and index, else the MD5 of its path.
[[nodiscard]] bool QVRelaunchProgramIdentity(const std::wstring& path, uint32_t r_program[4]);
// This process's record: program, the main stack's name, time, process and hidden window.
[[nodiscard]] bool QVRelaunchMakeIdentity(QVInstanceRecord& r_record, QVStringRef main_stack_name);

// The running instances of the identity, each with its process opened. A file that can be
// deleted was left by an ended instance and goes; one whose window is not its process's, or
// whose process runs another program file, is skipped.
[[nodiscard]] bool QVRelaunchFindInstances(const std::string& folder,
                                           const QVInstanceRecord& identity,
                                           std::vector<QVInstanceRecord>& r_running);
void QVRelaunchCloseInstances(std::vector<QVInstanceRecord>& x_running);
// Offers the command line's arguments to each instance in turn, waiting at most the time-out for
// each; true when one took the launch over.
[[nodiscard]] bool QVRelaunchOffer(const std::vector<QVInstanceRecord>& running, HWND own,
                                   const std::wstring& arguments, UINT timeout);
// Writes this instance's pid file and keeps it open until the process exits, when it is deleted.
[[nodiscard]] bool QVRelaunchWritePidFile(const std::string& folder,
                                          const QVInstanceRecord& record);
// Closes and deletes the pid file written last, if any.
void QVRelaunchRemovePidFile(void);

// Whether a hand-over naming this window as its sender is taken: the window's process must run
// the same program file as this one.
[[nodiscard]] bool QVRelaunchSenderAccepted(HWND sender);
// The command line after the program's path.
std::wstring QVRelaunchCommandTail(const wchar_t* line);
