// The per-execution engine globals: what a top-level run starts from, kept aside around a run
// that interrupts another (a timed message delivered inside a wait).
#pragma once

#include <cstdint>

#include "engine/script/object_handle.h"

extern "C" {

// Clears the lock and exit flags of a run. The cursor is not kept here, so the flag is taken for
// the windowing layer.
void QVExecutionGlobalsReset(bool restore_cursor);

}  // extern "C"

struct QVExecutionGlobals {
    bool exit_all = false;
    bool lock_messages = false;
    int32_t suppress_errors = 0;
    bool watch_cursor = false;
    uint16_t screen_lock_count = 0;
    QVObjectPartRef target;

    // Copies the globals in (the target's handle retained) and clears the watch cursor.
    void Save();
    // Writes them back.
    void Restore();
};
