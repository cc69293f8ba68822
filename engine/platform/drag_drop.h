// The rules of drag and drop between the engine's drag actions and the system's drop effects,
// kept apart from the system calls so both builds test them.
#pragma once

#include <cstdint>

// The system's drop effects and the key-state flags of a drag.
enum : uint32_t {
    kQVDropEffectNone = 0,
    kQVDropEffectCopy = 1,
    kQVDropEffectMove = 2,
    kQVDropEffectLink = 4,
    kQVDragKeyShift = 0x4,
    kQVDragKeyControl = 0x8,
    kQVDragKeyAlt = 0x20,
};

extern "C" {

// The allowed actions (move bit 0, copy bit 1, link bit 2) as drop effects.
uint32_t QVDragActionsToEffects(uint32_t actions);
// The effect a drop performed as an action: move, else copy, else link, else none.
uint32_t QVDragEffectToAction(uint32_t effect);
// The effect shown over a drop target for its action: move and link only where the source
// allows them, copy otherwise; an unknown action leaves the effect as it was.
uint32_t QVDragOverEffect(uint32_t action, uint32_t allowed, uint32_t current);
// The effect of a drop for its action; an unknown action leaves the effect as it was.
uint32_t QVDragDropEffect(uint32_t action, uint32_t current);
// Shift, control and alt of a drag's key state as engine modifiers.
uint32_t QVDragKeyStateToModifiers(uint32_t key_state);

}  // extern "C"
