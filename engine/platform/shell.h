// The shell command's run, common to both systems: the child's output is collected by a reader
// thread of its own while the main thread waits through the display, so timers and events keep
// running. Each system supplies the primitives below (posix/processes.cpp,
// windows/processes.cpp).
#pragma once

#include <cstdint>

#include "engine/platform/open_processes.h"
#include "foundation/data.h"
#include "foundation/string.h"

// What a failed QVShellRun tells its caller.
enum : uint32_t {
    kQVShellDone = 0,
    kQVShellNotStarted = 2,
    // The engine began quitting (or the abort key was pressed) while the command ran.
    kQVShellQuit = 3,
};

// ---- What each system supplies ----------------------------------------------------------------

// Starts the system's shell on the command with its input ended and its output and error into
// one pipe; fills the entry's process id, native record and read handle. False with the
// system's error.
[[nodiscard]] bool QVPlatformStartShellChild(QVStringRef command, QVOpenProcess& x_entry,
                                             int32_t& r_error);
// Reads what the pipe holds now, never blocking: the byte count, 0 when nothing waits, -1 when
// the pipe failed or every writer closed it.
int32_t QVPlatformPipeReadWaiting(void* pipe, void* buffer, uint32_t capacity);
// Whether the child ended, without collecting it. A child that cannot be asked counts as ended.
[[nodiscard]] bool QVPlatformChildEnded(int32_t process_id, void* native);
// Sleeps up to 100 ms, less when the pipe has data or the child ends.
void QVPlatformReaderPause(void* pipe, int32_t process_id, void* native);
// Terminates the child whatever it is doing (and collects it where the system needs that).
void QVPlatformTerminateChild(int32_t process_id, void* native);
// Collects the entry's child when it ended: its exit status kept, its process id and native
// record cleared, the entry marked ended. False while it runs.
[[nodiscard]] bool QVPlatformCollectChild(QVOpenProcess& x_entry);

// ---- Neutral -----------------------------------------------------------------------------------

extern "C" {

// Starts a reader thread on the entry's pipe; false when it cannot be made.
[[nodiscard]] bool QVProcessReaderStart(QVOpenProcess& x_entry);
// Tells the entry's reader to stop and waits for it to end; nothing without one. The reader
// stays with the entry (its output kept) until QVShellRun takes it.
void QVProcessReaderStop(QVOpenProcess& x_entry);

// The shell command run to its end. kQVShellDone gives the output and exit status.
[[nodiscard]] uint32_t QVShellRun(QVStringRef command, QVDataRef& r_output, int32_t& r_status,
                                  int32_t& r_error);

// Why the last failed shell command failed (kQVShellNotStarted or kQVShellQuit).
extern uint32_t gQVShellFailure;

}  // extern "C"
