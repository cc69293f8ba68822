// The table of child processes the engine opened, and its scans. The system layer's process
// start appends to it; a process that ended stays until its output is read.
#pragma once

#include <cstdint>

#include "engine/platform/io_handle.h"
#include "foundation/data.h"
#include "foundation/string.h"

struct QVOpenProcess {
    QVStringRef name;
    // 0 once the process has ended and was collected.
    int32_t process_id;
    // The pipe its output is read from, none when it has none.
    QVIOHandle* read_handle;
    QVIOHandle* write_handle;
    bool ended;
    // The mode and file encoding of the open statement (1 "neither").
    uint32_t mode = 1;
    uint32_t encoding = 1;
    int32_t exit_code = 0;
    // The system's own record of the child (its handle on Windows), owned by the system layer.
    void* native = nullptr;
    // Bytes read ahead, given back to the next read.
    QVDataRef held = nullptr;
    // The thread collecting a shell command's output (shell.h); the entry stays while it has one.
    void* reader = nullptr;
};

extern "C" {

extern QVOpenProcess* gQVOpenProcesses;
extern uint32_t gQVOpenProcessCount;

// Appends an entry (the name retained) and gives its index; false when memory runs out.
[[nodiscard]] bool QVOpenProcessesAppend(QVStringRef name, uint32_t mode, uint32_t& r_index);
// Lets the system collect ended children, then closes and removes every entry that ended and
// whose output is absent or read to the end.
void QVOpenProcessesPurgeFinished(void);
// Closes the entry's pipes, releases it and closes up the gap.
void QVOpenProcessesRemove(uint32_t index);
// After the purge: the newest entry of exactly that name.
[[nodiscard]] bool QVOpenProcessesFind(QVStringRef name, uint32_t& r_index);
// Closes both pipes of the entry.
void QVOpenProcessClosePipes(QVOpenProcess& x_entry);

}  // extern "C"
