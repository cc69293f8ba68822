// The per-execution engine globals: what a top-level run starts from, kept aside around a run
// that interrupts another (a timed message delivered inside a wait).
#pragma once

#include <cstdint>

#include "engine/script/object_handle.h"

extern "C" {

// Clears the lock and exit flags of a run, drops the error-dialog object, lets moves go on and
// releases the clipboard locks scripts still hold. With the flag the watch cursor goes and a
// menu lock is given up, rebuilding the menubar.
void QVExecutionGlobalsReset(bool restore_cursor);

// Ends the audio clip now playing when it has finished; every wait asks first. The media
// install it.
extern void (*gQVAudioClipCheck)(void);

}  // extern "C"

struct QVExecutionGlobals {
    QVExecutionGlobals() = default;
    ~QVExecutionGlobals();
    QVExecutionGlobals(const QVExecutionGlobals&) = delete;
    QVExecutionGlobals& operator=(const QVExecutionGlobals&) = delete;

    bool exit_all = false;
    bool lock_messages = false;
    bool lock_recent = false;
    bool lock_menus = false;
    bool lock_error_dialogs = false;
    bool lock_moves = false;
    int32_t suppress_errors = 0;
    bool watch_cursor = false;
    uint16_t screen_lock_count = 0;
    uint32_t clipboard_locks = 0;
    QVObjectPartRef target;
    QVObjectHandle* error_dialog_object = nullptr;

    // Copies the globals in (the handles retained) and clears the watch cursor.
    void Save();
    // Writes them back, taking again the clipboard locks the run in between gave up.
    void Restore();
};
