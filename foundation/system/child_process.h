// Child processes that talk to their parent over two extra pipes, and the few file-system
// steps that go with starting one: finding the program, its own temporary folder, removing that
// folder again. Plain C++ data in and out: nothing here allocates foundation values or leaves
// an error pending, so a caller on any thread may use it. Failures answer false with the
// system's error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A started child. Its standard input, output and error are the null device; its file
// descriptor 3 reads what the parent writes to `to_child`, its descriptor 4 writes what the
// parent reads from `from_child`.
struct QVSPipedChild {
    int64_t id = -1;
    intptr_t to_child = -1;
    intptr_t from_child = -1;
};

// Starts `executable` (a path) with `arguments` (without the program name, which is the
// executable's path) in a process group of its own. Only the pipes and the standard streams
// reach the child; no other descriptor of the parent does.
[[nodiscard]] bool QVSPipedChildStart(const std::string& executable,
                                      const std::vector<std::string>& arguments,
                                      QVSPipedChild& r_child, uint32_t& r_error);
// Waits up to `timeout_ms` for the child to end and reaps it; true when it has ended (also
// when it had been reaped before).
[[nodiscard]] bool QVSPipedChildWait(QVSPipedChild& child, uint32_t timeout_ms);
// Ends the child's process group at once and reaps the child.
void QVSPipedChildKill(QVSPipedChild& child);
// Closes whichever of the two pipe ends is still open.
void QVSPipedChildClosePipes(QVSPipedChild& child);

// Writes every byte. A pipe whose reader has gone answers false (EPIPE), never a signal.
[[nodiscard]] bool QVSPipeWriteAll(intptr_t pipe, const void* bytes, size_t count,
                                   uint32_t& r_error);
// Waits up to `timeout_ms` until the pipe can be read: 1 readable (or at its end), 0 not yet,
// -1 failed.
int QVSPipeWaitReadable(intptr_t pipe, uint32_t timeout_ms);
// The bytes read, 0 at the end of the pipe, -1 on failure.
int64_t QVSPipeRead(intptr_t pipe, void* buffer, size_t capacity);

// Whether the process runs with the superuser's rights.
bool QVSProcessIsSuperuser(void);
// The folder of the running program's file, without a trailing "/".
[[nodiscard]] bool QVSProgramFolder(std::string& r_folder);
// Whether `path` names a regular file the process may execute.
bool QVSFileIsExecutable(const std::string& path);
// The first executable file called `name` in the folders of the PATH variable.
[[nodiscard]] bool QVSExecutableFindOnPath(const std::string& name, std::string& r_path);
// A new folder, private to the user, in the system's temporary folder; its name starts with
// `prefix`.
[[nodiscard]] bool QVSTemporaryFolderCreate(const char* prefix, std::string& r_path,
                                            uint32_t& r_error);
// Removes the folder with everything in it; symbolic links are removed, never followed.
[[nodiscard]] bool QVSFolderDeleteTree(const std::string& path);
