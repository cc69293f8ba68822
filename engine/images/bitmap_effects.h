// A control's graphic effects (drop shadow, inner shadow, outer glow, inner glow, colour
// overlay) as the object model meets them: a record it copies and frees, the rectangle the
// effects cover, and the effect properties.
#pragma once

#include <cstdint>

#include "engine/script/geometry.h"
#include "foundation/value.h"

class QVExecContext;
struct QVExecValue;

// Effect ids: the property ids of the effects.
enum : uint32_t {
    kQVBitmapEffectDropShadow = 656,
    kQVBitmapEffectInnerShadow = 657,
    kQVBitmapEffectOuterGlow = 658,
    kQVBitmapEffectInnerGlow = 659,
    kQVBitmapEffectColorOverlay = 660,
};

// STAND-IN(images): no effect can be set yet, so a control never holds a record; the effects
// come with the image subsystem.
class QVBitmapEffects {
public:
    QVBitmapEffects() = default;
    QVBitmapEffects(const QVBitmapEffects&) = default;
    QVBitmapEffects& operator=(const QVBitmapEffects&) = delete;

    // The rectangle grown to cover the moved and grown drop shadow and the grown outer glow.
    QVRectangle GetEffectiveRect(QVRectangle rectangle) const { return rectangle; }
    // Whether the effects reach outside the object (a drop shadow or an outer glow).
    bool HasDropShadowOrOuterGlow() const { return false; }
};

extern "C" {

// A copy of the record, or none for none; false when memory runs out.
bool QVBitmapEffectsCopy(const QVBitmapEffects* source, QVBitmapEffects*& r_copy);
void QVBitmapEffectsFree(QVBitmapEffects* effects);

// One property of an effect (656 to 660), or with the empty key all of them as an array.
// STAND-IN(images): fails (the status set to error) until effects exist.
bool QVBitmapEffectsGetProperty(QVExecContext& context, const QVBitmapEffects* effects,
                                uint32_t effect, QVNameRef key, QVExecValue& r_value);
// Sets one property (or with the empty key the whole effect from an array), making the record
// and the effect with their defaults when absent; r_changed tells whether anything changed.
// STAND-IN(images): fails until effects exist, the record left as it was.
bool QVBitmapEffectsSetProperty(QVExecContext& context, QVBitmapEffects*& x_effects,
                                uint32_t effect, QVNameRef key, const QVExecValue& value,
                                bool& r_changed);

}  // extern "C"
