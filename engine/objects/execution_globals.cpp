// Saving, resetting and restoring the per-execution globals.
#include "engine/objects/execution_globals.h"

#include "engine/exec/engine_settings.h"
#include "engine/exec/watch_cursor.h"
#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/display.h"
#include "engine/script/debug_state.h"
#include "engine/script/error_list.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"

extern "C" {

void (*gQVAudioClipCheck)(void) = nullptr;

void QVExecutionGlobalsReset(bool restore_cursor) {
    QVResetExecutionGlobals();
    if (restore_cursor) {
        if (gQVWatchCursor) {
            gQVWatchCursor = false;
            QVStackResetCursor(nullptr, false);
        }
        if (gQVLockMenus) {
            gQVLockMenus = false;
            if (gQVDisplay != nullptr) gQVDisplay->UpdateMenubar();
        }
    }
    gQVLockMessages = false;
    gQVLockRecent = false;
    gQVLockErrorDialogs = false;
    QVObjectHandleClear(gQVErrorDialogObject);
    if (gQVDisplay != nullptr) gQVDisplay->SetMovesPaused(false);
    while (gQVClipboardLockCount > 0) {
        gQVClipboardLockCount -= 1;
        if (gQVClipboard != nullptr)
            (void)gQVClipboard->Unlock();  // best effort: nobody to tell of the publish
    }
    QVRedrawResetScreenLock();
}

}  // extern "C"

QVExecutionGlobals::~QVExecutionGlobals() {
    QVObjectHandleClear(error_dialog_object);
}

void QVExecutionGlobals::Save() {
    exit_all = gQVExitAll;
    lock_messages = gQVLockMessages;
    lock_recent = gQVLockRecent;
    lock_menus = gQVLockMenus;
    lock_error_dialogs = gQVLockErrorDialogs;
    lock_moves = gQVDisplay != nullptr && gQVDisplay->GetMovesPaused();
    clipboard_locks = gQVClipboardLockCount;
    suppress_errors = gQVSuppressErrors;
    QVRedrawSaveScreenLock(*this);
    target.Assign(gQVTarget.GetObject(), gQVTarget.GetPartId());
    QVObjectHandleAssign(error_dialog_object,
                         gQVErrorDialogObject != nullptr ? gQVErrorDialogObject->Get() : nullptr);
    watch_cursor = gQVWatchCursor;
    gQVWatchCursor = false;
}

void QVExecutionGlobals::Restore() {
    gQVExitAll = exit_all;
    gQVLockMessages = lock_messages;
    gQVLockRecent = lock_recent;
    gQVLockMenus = lock_menus;
    gQVLockErrorDialogs = lock_error_dialogs;
    if (gQVDisplay != nullptr) gQVDisplay->SetMovesPaused(lock_moves);
    while (gQVClipboardLockCount < clipboard_locks && gQVClipboard != nullptr) {
        (void)gQVClipboard->Lock();  // a failed pull is balanced all the same
        gQVClipboardLockCount += 1;
    }
    gQVSuppressErrors = suppress_errors;
    QVRedrawRestoreScreenLock(*this);
    gQVTarget.Swap(target);
    target.Clear();
    QVObjectHandleAssign(gQVErrorDialogObject,
                         error_dialog_object != nullptr ? error_dialog_object->Get() : nullptr);
    QVObjectHandleClear(error_dialog_object);
    gQVWatchCursor = watch_cursor;
}
