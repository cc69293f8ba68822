// Deferred actions.
#include "engine/objects/deferred_actions.h"

#include "engine/objects/deletion_pool.h"

extern "C" {

uint32_t QVEnginePendingActions = 0;

void QVEngineRunDeferredActions(uint32_t mask) {
    uint32_t pending = QVEnginePendingActions;
    if ((mask & pending & kQVEngineActionDeletions) != 0) {
        QVEnginePendingActions &= ~kQVEngineActionDeletions;
        QVDeletionPoolDrain();
    }
    // STAND-IN(stacks): no stack has updates to apply, so the redraw only clears its bit.
    if ((mask & pending & kQVEngineActionRedraw) != 0)
        QVEnginePendingActions &= ~kQVEngineActionRedraw;
}

}  // extern "C"
