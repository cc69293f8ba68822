// Child processes, the shell and the document opener of the POSIX system object.
#pragma once

#include <cstdint>

#include "foundation/data.h"
#include "foundation/string.h"

// Starts the command line (with the document as one more argument) in the open mode and appends
// its entry to the open-process table: 0, or an errno value.
[[nodiscard]] int QVPosixStartProcess(QVStringRef name, QVStringRef document, uint32_t mode);
// Collects ended children; one whose output is still unread stops the visit.
void QVPosixCheckProcesses(void);
// Signals a child of this engine; other ids are left alone.
void QVPosixKill(int32_t process_id, int32_t signal_number);
void QVPosixKillAll(void);
// The opener's exit code for the document or URL; -1 when there is no opener.
int QVPosixLaunch(QVStringRef target);
