// The queue of visual effects that the visual-effect command fills and the next card change or
// unlock of the screen plays.
#pragma once

#include <cstdint>

#include "engine/script/geometry.h"
#include "foundation/value.h"

class QVObject;
struct QVVisualEffectArgs;

// One queued effect with its own references.
struct QVVisualEffect {
    struct Param {
        Param* next;
        QVStringRef key;
        QVStringRef value;
    };
    QVVisualEffect() = default;
    ~QVVisualEffect();
    QVVisualEffect(const QVVisualEffect&) = delete;
    QVVisualEffect& operator=(const QVVisualEffect&) = delete;

    QVVisualEffect* next = nullptr;
    QVStringRef name = nullptr;
    // None when the effect has no sound.
    QVStringRef sound = nullptr;
    // In the reverse order of giving.
    Param* params = nullptr;
    uint32_t effect = 0;
    uint32_t direction = 0;
    uint32_t speed = 0;
    uint32_t image = 0;
};

extern "C" {

extern QVVisualEffect* gQVVisualEffects;
// The area that lock screen for a visual effect remembered.
extern QVRectangle gQVVisualEffectRect;
// Plays the queued effects over an area of a stack and empties the queue: false when the
// playing was interrupted. The stacks install it.
extern bool (*gQVVisualEffectsPlayer)(QVObject* stack, QVRectangle area);

// Appends the effect at the end of the queue; false when memory runs out.
[[nodiscard]] bool QVVisualEffectsQueue(const QVVisualEffectArgs& args);
bool QVVisualEffectsPending(void);
uint32_t QVVisualEffectsCount(void);
// Frees every queued effect.
void QVVisualEffectsClear(void);
// Plays the queue through the player over the area of the stack (nothing but the emptying
// without a player or a stack).
bool QVVisualEffectsPlay(QVObject* stack, QVRectangle area);

}  // extern "C"
