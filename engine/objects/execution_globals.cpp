// Saving, resetting and restoring the per-execution globals.
#include "engine/objects/execution_globals.h"

#include "engine/exec/watch_cursor.h"
#include "engine/objects/globals.h"
#include "engine/objects/screen_lock.h"
#include "engine/script/debug_state.h"
#include "engine/script/error_list.h"
#include "engine/script/handler.h"

extern "C" {

void QVExecutionGlobalsReset(bool) {
    QVResetExecutionGlobals();
    gQVLockMessages = false;
    QVRedrawResetScreenLock();
}

}  // extern "C"

void QVExecutionGlobals::Save() {
    exit_all = gQVExitAll;
    lock_messages = gQVLockMessages;
    suppress_errors = gQVSuppressErrors;
    QVRedrawSaveScreenLock(*this);
    target.Assign(gQVTarget.GetObject(), gQVTarget.GetPartId());
    watch_cursor = gQVWatchCursor;
    gQVWatchCursor = false;
}

void QVExecutionGlobals::Restore() {
    gQVExitAll = exit_all;
    gQVLockMessages = lock_messages;
    gQVSuppressErrors = suppress_errors;
    QVRedrawRestoreScreenLock(*this);
    gQVTarget.Swap(target);
    target.Clear();
    gQVWatchCursor = watch_cursor;
}
