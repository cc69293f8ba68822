// Deferred actions.
#include "engine/objects/deferred_actions.h"

#include "engine/objects/deletion_pool.h"
#include "engine/objects/screen_lock.h"

extern "C" {

// Holds the bits of postponed work and runs those a mask selects, deletions before redraw. Each
// bit is cleared before its work, so the same request made meanwhile stays pending.
uint32_t QVEnginePendingActions = 0;

void QVEngineRunDeferredActions(uint32_t mask) {
    uint32_t pending = QVEnginePendingActions;
    if ((mask & pending & kQVEngineActionDeletions) != 0) {
        QVEnginePendingActions &= ~kQVEngineActionDeletions;
        QVDeletionPoolDrain();
    }
    if ((mask & pending & kQVEngineActionRedraw) != 0) {
        QVEnginePendingActions &= ~kQVEngineActionRedraw;
        QVRedrawUpdateStacks();
    }
}

}  // extern "C"
