// The table of child processes the engine opened, and its scans. The table is filled by the
// process layer; a process that ended stays until its output is read.
#pragma once

#include <cstdint>

#include "engine/platform/io_handle.h"
#include "foundation/string.h"

struct QVOpenProcess {
    QVStringRef name;
    int32_t process_id;
    // The pipe its output is read from, none when it has none.
    QVIOHandle* read_handle;
    QVIOHandle* write_handle;
    bool ended;
};

extern "C" {

extern QVOpenProcess* gQVOpenProcesses;
extern uint32_t gQVOpenProcessCount;

// Lets the system collect ended children, then closes and removes every entry that ended and
// whose output is absent or read to the end.
void QVOpenProcessesPurgeFinished(void);
// After the purge: the newest entry of the name (caseless).
bool QVOpenProcessesFind(QVStringRef name, uint32_t& r_index);

}  // extern "C"
