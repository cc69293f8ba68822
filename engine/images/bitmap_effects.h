// A control's graphic effects (drop shadow, inner shadow, outer glow, inner glow, colour
// overlay): the record the control owns, the script properties that read and change them, the
// rectangle they add to the control's drawn area and their block in the saved extended data.
#pragma once

#include <cstdint>

#include "engine/script/geometry.h"
#include "foundation/value.h"
#include "graphics/context.h"

class QVExecContext;
struct QVExecValue;
struct QVExecEnumDescriptor;

// Effect ids: the property ids of the effects; the effect's index is the id - 656.
enum : uint32_t {
    kQVBitmapEffectDropShadow = 656,
    kQVBitmapEffectInnerShadow = 657,
    kQVBitmapEffectOuterGlow = 658,
    kQVBitmapEffectInnerGlow = 659,
    kQVBitmapEffectColorOverlay = 660,
};

// Execution errors of the effect properties.
enum : uint32_t {
    kQVExecErrorEffectNoSuchKey = 686,
    kQVExecErrorEffectKeyNotForEffect = 687,
};

// One effect: colour word (opacity in bits 24-31, then red, green, blue); packed word (bits 0-3
// blend mode, 4-6 filter, 7-14 size, 15-22 spread, then for shadows the angle in 23-31 and for
// glows the range in 23-30 and the source in bit 31); the shadows' distance (15 bits); the drop
// shadow's knockout (bit 0); a spare word.
struct QVBitmapEffect {
    uint32_t color;
    uint32_t packed;
    uint32_t distance;
    uint32_t knockout;
    uint32_t spare;
};

class QVBitmapEffects {
public:
    // Bit n for the effect of index n.
    uint32_t presence = 0;
    QVBitmapEffect effects[5] = {};

    [[nodiscard]] bool Has(uint32_t index) const { return (presence & (1u << index)) != 0; }
    // The rectangle grown to cover the moved and grown drop shadow and the grown outer glow.
    QVRectangle GetEffectiveRect(QVRectangle rectangle) const;
    // Whether the effects reach outside the object (a drop shadow or an outer glow).
    [[nodiscard]] bool HasDropShadowOrOuterGlow() const { return Has(0) || Has(2); }
};

extern "C" {

extern const QVExecEnumDescriptor kQVBitmapEffectBlendModeType;
extern const QVExecEnumDescriptor kQVBitmapEffectFilterType;
extern const QVExecEnumDescriptor kQVBitmapEffectSourceType;

// A copy of the record, or none for none; false when memory runs out.
[[nodiscard]] bool QVBitmapEffectsCopy(const QVBitmapEffects* source, QVBitmapEffects*& r_copy);
void QVBitmapEffectsFree(QVBitmapEffects* effects);
// True without a record, or with neither a drop shadow nor an outer glow.
[[nodiscard]] bool QVBitmapEffectsStayInside(const QVBitmapEffects* effects);

// A shadow's offset from its angle and distance (y grows downward).
QVPoint QVBitmapEffectShadowOffset(const QVBitmapEffect& shadow);
// The part of the object rectangle that must be drawn so that its effects inside the area come
// out right.
QVRectangle QVBitmapEffectsGetSourceRect(const QVBitmapEffects* effects, QVRectangle object,
                                         QVRectangle area);

// The graphics library's blend mode of an effect's 4-bit blend mode.
QVGBlendMode QVContextEffectBlendMode(uint32_t mode);
// The present effects as the graphics library's layer effects (the filter and range stay
// behind: the library does not use them).
void QVBitmapEffectsGetLayerEffects(const QVBitmapEffects& effects, QVGLayerEffects& r_layer);

// One property of an effect (656 to 660), or with the empty key all of them as an array; the
// empty text for an absent effect.
[[nodiscard]] bool QVBitmapEffectsGetProperty(QVExecContext& context,
                                              const QVBitmapEffects* effects, uint32_t effect,
                                              QVNameRef key, QVExecValue& r_value);
// Sets one property (or with the empty key the whole effect from an array, or removes it with
// an empty or non-array value), making the record and the effect with their defaults when
// absent; r_changed tells whether anything changed.
[[nodiscard]] bool QVBitmapEffectsSetProperty(QVExecContext& context, QVBitmapEffects*& x_effects,
                                              uint32_t effect, QVNameRef key,
                                              const QVExecValue& value, bool& r_changed);

// The saved block: its size with the 2-byte length field; the block's bytes, big-endian, into
// a buffer of that size; the record read back from a block's bytes after its length field
// (length - 2 of them), later fields skipped. Load gives none for a block without effects and
// false for a short or malformed block.
uint32_t QVBitmapEffectsGetSaveSize(const QVBitmapEffects* effects);
void QVBitmapEffectsSave(const QVBitmapEffects* effects, uint8_t* r_bytes);
[[nodiscard]] bool QVBitmapEffectsLoad(const uint8_t* bytes, uint32_t count,
                                       QVBitmapEffects*& r_effects);

}  // extern "C"
