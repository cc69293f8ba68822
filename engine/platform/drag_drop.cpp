// The rules of drag and drop.
#include "engine/platform/drag_drop.h"

namespace {

constexpr uint32_t kActionNone = 0;
constexpr uint32_t kActionMove = 1;
constexpr uint32_t kActionCopy = 2;
constexpr uint32_t kActionLink = 4;

}  // namespace

extern "C" {

uint32_t QVDragActionsToEffects(uint32_t actions) {
    uint32_t effects = kQVDropEffectNone;
    if ((actions & 0x1) != 0) effects |= kQVDropEffectMove;
    if ((actions & 0x2) != 0) effects |= kQVDropEffectCopy;
    if ((actions & 0x4) != 0) effects |= kQVDropEffectLink;
    return effects;
}

uint32_t QVDragEffectToAction(uint32_t effect) {
    if ((effect & kQVDropEffectMove) != 0) return kActionMove;
    if ((effect & kQVDropEffectCopy) != 0) return kActionCopy;
    if ((effect & kQVDropEffectLink) != 0) return kActionLink;
    return kActionNone;
}

uint32_t QVDragOverEffect(uint32_t action, uint32_t allowed, uint32_t current) {
    switch (action) {
        case kActionNone:
            return kQVDropEffectNone;
        case kActionMove:
            return (allowed & kQVDropEffectMove) != 0 ? kQVDropEffectMove : kQVDropEffectCopy;
        case kActionCopy:
            return kQVDropEffectCopy;
        case kActionLink:
            return (allowed & kQVDropEffectLink) != 0 ? kQVDropEffectLink : kQVDropEffectCopy;
        default:
            return current;
    }
}

uint32_t QVDragDropEffect(uint32_t action, uint32_t current) {
    switch (action) {
        case kActionNone:
            return kQVDropEffectNone;
        case kActionMove:
            return kQVDropEffectMove;
        case kActionCopy:
            return kQVDropEffectCopy;
        case kActionLink:
            return kQVDropEffectLink;
        default:
            return current;
    }
}

uint32_t QVDragKeyStateToModifiers(uint32_t key_state) {
    uint32_t modifiers = 0;
    if ((key_state & kQVDragKeyShift) != 0) modifiers |= 1;
    if ((key_state & kQVDragKeyControl) != 0) modifiers |= 2;
    if ((key_state & kQVDragKeyAlt) != 0) modifiers |= 4;
    return modifiers;
}

}  // extern "C"
