// The engine's deferred actions: work that a change asks for and that runs after the statement
// or the event that made it.
#pragma once

#include <cstdint>

enum : uint32_t {
    // The stacks apply their pending updates.
    kQVEngineActionRedraw = 0x1,
    // The objects queued in the innermost deletion pool are deleted.
    kQVEngineActionDeletions = 0x4,
};

extern "C" {

extern uint32_t QVEnginePendingActions;
// Runs the pending actions that the mask selects, clearing their bits.
void QVEngineRunDeferredActions(uint32_t mask);

}  // extern "C"
