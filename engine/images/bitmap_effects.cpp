/*
 * Holds the shadow, glow and colour overlay effects of an object as compact records, and turns
 * them into script properties, drawing parameters, rectangles and saved bytes. An effect is
 * addressed by an index from 0 to 4, which picks its slot, its presence bit and the keys that
 * apply to it. Script writes go into a work copy through the key table and reach the record only
 * once the conversions succeed. The record is created when a first effect is set and deleted when
 * the last one is removed, so a null pointer means no effects throughout. Drawing code asks for
 * the rectangles and layer values, while saving and loading translate between the packed word in
 * memory and a differently ordered word in the block.
 */
#include "engine/images/bitmap_effects.h"

#include <cmath>
#include <iterator>
#include <new>
#include <numbers>

#include "engine/exec/rectangles.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_value.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

constexpr uint32_t kFirstEffect = kQVBitmapEffectDropShadow;
constexpr uint32_t kEffectCount = 5;
// The index is found by subtracting kFirstEffect from the public effect number, so this order must
// follow the public numbering. The same number selects the bit in presence and in the effects
// masks of kKeys.
enum : uint32_t { kDropShadow, kInnerShadow, kOuterGlow, kInnerGlow, kColorOverlay };

bool IsShadow(uint32_t index) {
    return index == kDropShadow || index == kInnerShadow;
}
bool IsGlow(uint32_t index) {
    return index == kOuterGlow || index == kInnerGlow;
}

// These numbers are kept in the packed word and written to the saved block, so existing ones must
// not change, and a new one must fit the four bits of kBlend (at most 15).
const QVExecEnumEntry kBlendModes[] = {{"normal", 0, 0}, {"multiply", 1, 0}, {"colordodge", 6, 0}};
// The number must fit the three bits of kFilter, so 7 is the highest possible.
const QVExecEnumEntry kFilters[] = {
    {"gaussian", 0, 0}, {"box1pass", 1, 0}, {"box2pass", 2, 0}, {"box3pass", 3, 0}};
const QVExecEnumEntry kSources[] = {{"edge", 0, 0}, {"center", 1, 0}};

// ---- The packed word ----

struct Field {
    uint32_t shift, bits;
};
// Angle shares its bits with range and source: bits 23 to 31 hold the angle for a shadow, but the
// range (23 to 30) and source (31) for a glow. Code must therefore check the kind of effect before
// touching them, or it would overwrite one with the other.
constexpr Field kBlend = {0, 4}, kFilter = {4, 3}, kSize = {7, 8}, kSpread = {15, 8},
                kAngle = {23, 9}, kRange = {23, 8}, kSource = {31, 1};

uint32_t Get(uint32_t word, Field field) {
    return (word >> field.shift) & ((1u << field.bits) - 1);
}
// Bits of the value beyond the field's width are dropped, so neighbouring fields stay intact.
// Put(0, kSize, 5) gives 5 << 7, or 640, while a size of 256 would be stored as 0; callers limit
// the value first where that matters.
uint32_t Put(uint32_t word, Field field, uint32_t value) {
    uint32_t mask = ((1u << field.bits) - 1) << field.shift;
    return (word & ~mask) | ((value << field.shift) & mask);
}

// ---- The properties ----

enum Key : uint32_t {
    kColor,
    kOpacity,
    kBlendMode,
    kFilterKey,
    kSizeKey,
    kSpreadKey,
    kRangeKey,
    kKnockout,
    kDistance,
    kAngleKey,
    kSourceKey,
};
// Rows are indexed by Key, so both lists must keep the same order. In the masks 15 means both
// shadows and both glows, 12 the two glows, 3 the two shadows, 1 the drop shadow alone and 8 the
// inner glow alone. 63 covers all five effects, with one bit to spare.
const struct {
    const char* name;
    uint32_t effects;  // bit n for the effect of index n
} kKeys[] = {
    {"color", 63},   {"opacity", 63}, {"blendmode", 63}, {"filter", 15},
    {"size", 15},    {"spread", 15},  {"range", 12},     {"knockout", 1},
    {"distance", 3}, {"angle", 3},    {"source", 8},
};

bool Applies(uint32_t key, uint32_t index) {
    return (kKeys[key].effects & (1u << index)) != 0;
}

// The key's row; false with error 686 or 687 when it names none or none for the effect.
bool FindKey(QVExecContext& context, QVNameRef name, uint32_t index, uint32_t& r_key) {
    for (uint32_t key = 0; key < std::size(kKeys); ++key) {
        if (!QVStringIsEqualToCString(QVNameGetString(name), kKeys[key].name,
                                      kQVStringCompareCaseless))
            continue;
        // A known key that does not apply ends the search with its own error, so a script can tell
        // "angle" on a glow from a misspelt key.
        if (!Applies(key, index)) {
            context.Throw(kQVExecErrorEffectKeyNotForEffect);
            return false;
        }
        r_key = key;
        return true;
    }
    context.Throw(kQVExecErrorEffectNoSuchKey);
    return false;
}

// The starting values of an effect that is not yet present. The colour is black with opacity 0xBF,
// 191 of 255. Shadows and glows get the "box3pass" filter and size 5; the overlay keeps a packed
// word of 0, which is the "normal" blend mode.
QVBitmapEffect Defaults(uint32_t index) {
    QVBitmapEffect effect = {0xBF000000u, 0, 0, 0, 0};
    if (IsShadow(index) || IsGlow(index)) {
        effect.packed = Put(effect.packed, kFilter, 3);
        effect.packed = Put(effect.packed, kSize, 5);
    }
    if (IsShadow(index)) {
        effect.distance = 5;
        effect.packed = Put(effect.packed, kAngle, 60);
        // Set for both shadows, although only the drop shadow has the "knockout" key and only its
        // bit is passed on for drawing.
        effect.knockout = 1;
    }
    if (IsGlow(index)) effect.packed = Put(effect.packed, kRange, 255);
    return effect;
}

QVExecValue UInt(uint32_t value) {
    QVExecValue result = QVExecValueEmpty();
    result.kind = kQVExecValueKindUInt;
    result.uint_value = value;
    return result;
}

// The caller must have checked with Applies that the key belongs to the effect. Otherwise the
// shared bits would be read wrongly, for example a glow's range as part of an angle.
bool GetKey(const QVBitmapEffect& effect, uint32_t key, QVExecValue& r_value) {
    r_value = QVExecValueEmpty();
    switch (key) {
        case kColor: {
            r_value.kind = kQVExecValueKindColor;
            // Multiplying by 257 repeats the byte in both halves of the 16-bit component, so 0xFF
            // becomes 0xFFFF and 0x80 becomes 0x8080. SetKey takes the high byte back, so a colour
            // read and written again is unchanged.
            r_value.color_value = QVColor{uint16_t(((effect.color >> 16) & 0xFF) * 257),
                                          uint16_t(((effect.color >> 8) & 0xFF) * 257),
                                          uint16_t((effect.color & 0xFF) * 257)};
            return true;
        }
        case kOpacity:
            // Opacity is the top byte of the colour word, which is why setting the colour and
            // setting the opacity each mask out the other's bits.
            r_value = UInt(effect.color >> 24);
            return true;
        case kBlendMode:
            return QVExecFormatEnumValue(kQVBitmapEffectBlendModeType, Get(effect.packed, kBlend),
                                         r_value);
        case kFilterKey:
            return QVExecFormatEnumValue(kQVBitmapEffectFilterType, Get(effect.packed, kFilter),
                                         r_value);
        case kSizeKey:
            r_value = UInt(Get(effect.packed, kSize));
            return true;
        case kSpreadKey:
            r_value = UInt(Get(effect.packed, kSpread));
            return true;
        case kRangeKey:
            r_value = UInt(Get(effect.packed, kRange));
            return true;
        case kKnockout:
            r_value.kind = kQVExecValueKindBool;
            r_value.bool_value = (effect.knockout & 1) != 0;
            return true;
        case kDistance:
            r_value = UInt(effect.distance & 0x7FFF);
            return true;
        case kAngleKey:
            r_value = UInt(Get(effect.packed, kAngle));
            return true;
        case kSourceKey:
            return QVExecFormatEnumValue(kQVBitmapEffectSourceType, Get(effect.packed, kSource),
                                         r_value);
    }
    return false;
}

// Stores one property into the work copy; a failed conversion leaves it as it was.
bool SetKey(QVExecContext& context, QVBitmapEffect& x_effect, uint32_t key,
            const QVExecValue& value) {
    QVExecValue copy;
    // The conversion works on a copy because the value belongs to the caller. The enum branch and
    // the fall-through at the end release the copy here; the branches that use ConvertExecValue do
    // not.
    if (!QVExecValueCopy(value, copy)) return false;
    // Numbers above the limit are clamped rather than refused: a size of 300 is stored as 255.
    // Without this, Put would cut off the high bits and store 44.
    auto number = [&](uint32_t limit, uint32_t& r_number) {
        if (!context.ConvertExecValue(copy, kQVExecValueKindUInt, &r_number)) return false;
        if (r_number > limit) r_number = limit;
        return true;
    };
    uint32_t n = 0;
    switch (key) {
        case kColor: {
            QVColor color;
            if (!context.ConvertExecValue(copy, kQVExecValueKindColor, &color)) return false;
            x_effect.color = (x_effect.color & 0xFF000000u) | (uint32_t(color.red >> 8) << 16) |
                             (uint32_t(color.green >> 8) << 8) | uint32_t(color.blue >> 8);
            return true;
        }
        case kOpacity:
            if (!number(255, n)) return false;
            x_effect.color = (x_effect.color & 0x00FFFFFFu) | (n << 24);
            return true;
        case kBlendMode:
        case kFilterKey:
        case kSourceKey: {
            const QVExecEnumDescriptor& type = key == kBlendMode   ? kQVBitmapEffectBlendModeType
                                               : key == kFilterKey ? kQVBitmapEffectFilterType
                                                                   : kQVBitmapEffectSourceType;
            bool parsed = context.ParseEnumValue(type, copy, n);
            QVExecValueRelease(copy);
            if (!parsed) return false;
            x_effect.packed = Put(x_effect.packed,
                                  key == kBlendMode   ? kBlend
                                  : key == kFilterKey ? kFilter
                                                      : kSource,
                                  n);
            return true;
        }
        case kSizeKey:
        case kSpreadKey:
        case kRangeKey:
            if (!number(255, n)) return false;
            x_effect.packed = Put(x_effect.packed,
                                  key == kSizeKey     ? kSize
                                  : key == kSpreadKey ? kSpread
                                                      : kRange,
                                  n);
            return true;
        case kKnockout: {
            bool knockout;
            if (!context.ConvertExecValue(copy, kQVExecValueKindBool, &knockout)) return false;
            x_effect.knockout = knockout ? 1 : 0;
            return true;
        }
        case kDistance:
            if (!number(32767, n)) return false;
            x_effect.distance = n;
            return true;
        case kAngleKey:
            // An angle wraps round instead of being clamped, so 400 becomes 40. The limit passed
            // here therefore lets the full unsigned range through.
            if (!number(UINT32_MAX, n)) return false;
            x_effect.packed = Put(x_effect.packed, kAngle, n % 360);
            return true;
    }
    QVExecValueRelease(copy);
    return false;
}

// Lets the setter report no change when a script assigns the values that are already there.
bool SameBits(const QVBitmapEffect& a, const QVBitmapEffect& b) {
    return a.color == b.color && a.packed == b.packed && a.distance == b.distance &&
           a.knockout == b.knockout && a.spare == b.spare;
}

// The effect's keys and values as a new array.
bool EffectArray(QVExecContext& context, const QVBitmapEffect& effect, uint32_t index,
                 QVArrayRef& r_array) {
    QVAutoRef<QVArrayRef> array;
    if (!QVArrayCreateMutable(array.Out())) return false;
    for (uint32_t key = 0; key < std::size(kKeys); ++key) {
        // Keys that do not apply are left out, so a drop shadow's array has no "range" and an
        // overlay's has just "color", "opacity" and "blendmode".
        if (!Applies(key, index)) continue;
        QVExecValue value;
        QVAutoValueRef element;
        QVNameRef name = QVNAME(kKeys[key].name);
        if (!GetKey(effect, key, value) || !context.ExecValueToValueRef(value, element.Out()) ||
            name == nullptr || !QVArrayStoreValue(array, false, name, element))
            return false;
    }
    // On success the mutable array is turned into the result and its reference passes to the
    // caller; on the earlier failures the auto reference drops the half-filled array.
    return array.HandTo(QVArrayCopyAndRelease, r_array);
}

// An array value as an array; none for anything else.
QVArrayRef ArrayOf(const QVExecValue& value) {
    // The array is lent: no reference is added, so it is valid only as long as the value that
    // holds it.
    if (value.kind == kQVExecValueKindArrayRef) return value.arrayref_value;
    if (value.kind == kQVExecValueKindValueRef && value.valueref_value != nullptr &&
        QVValueGetTypeCode(value.valueref_value) == kQVValueTypeCodeArray)
        return QVArrayRef(value.valueref_value);
    return nullptr;
}

// ---- The saved block ----

uint32_t SavedPacked(const QVBitmapEffect& effect, uint32_t index) {
    // This is not the layout in memory, so the word must go through here and not be written as it
    // is. A shadow with filter 3, size 5, spread 0 and angle 60 is saved as 0x060A003C.
    uint32_t word = (Get(effect.packed, kBlend) << 28) | (Get(effect.packed, kFilter) << 25) |
                    (Get(effect.packed, kSize) << 17) | (Get(effect.packed, kSpread) << 9);
    if (IsShadow(index)) word |= Get(effect.packed, kAngle) & 0x1FF;
    if (IsGlow(index)) word |= (Get(effect.packed, kRange) << 1) | Get(effect.packed, kSource);
    return word;
}

// The reverse of SavedPacked; the two must change together, or blocks already saved would be read
// differently.
uint32_t LoadedPacked(uint32_t word, uint32_t index) {
    uint32_t packed = 0;
    packed = Put(packed, kBlend, word >> 28);
    packed = Put(packed, kFilter, (word >> 25) & 7);
    packed = Put(packed, kSize, (word >> 17) & 0xFF);
    packed = Put(packed, kSpread, (word >> 9) & 0xFF);
    // Nine bits can hold up to 511, so the angle is brought below 360, the same range that SetKey
    // keeps: a saved 400 loads as 40.
    if (IsShadow(index)) packed = Put(packed, kAngle, (word & 0x1FF) % 360);
    if (IsGlow(index)) {
        packed = Put(packed, kRange, (word >> 1) & 0xFF);
        packed = Put(packed, kSource, word & 1);
    }
    return packed;
}

// The order of the entries in the block.
constexpr uint32_t kSavedOrder[] = {kDropShadow, kOuterGlow, kInnerShadow, kInnerGlow,
                                    kColorOverlay};

// A shadow takes colour (4), packed word (4) and distance with knockout (2); a glow lacks the
// last; the overlay has its colour and one byte of blend mode. Both the size calculation and the
// bounds check while loading rely on these matching what is written.
uint32_t EntrySize(uint32_t index) {
    return IsShadow(index) ? 10 : IsGlow(index) ? 8 : 5;
}

void Write16(uint8_t*& x_at, uint32_t value) {
    *x_at++ = uint8_t(value >> 8);
    *x_at++ = uint8_t(value);
}
// Numbers are written with the high byte first, whatever the byte order of the machine, and the
// pointer moves past them.
void Write32(uint8_t*& x_at, uint32_t value) {
    Write16(x_at, value >> 16);
    Write16(x_at, value & 0xFFFF);
}
uint32_t Read16(const uint8_t*& x_at) {
    uint32_t value = (uint32_t(x_at[0]) << 8) | x_at[1];
    x_at += 2;
    return value;
}
uint32_t Read32(const uint8_t*& x_at) {
    // The high half is read in its own statement because C++ does not fix the order in which the
    // operands of | are evaluated, and both reads advance the pointer.
    uint32_t high = Read16(x_at);
    return (high << 16) | Read16(x_at);
}

}  // namespace

// The area the object can paint with its effects: the rectangle itself, the drop shadow's
// rectangle moved by its offset and grown by its size, and the rectangle grown by the outer glow's
// size. Inner effects and the overlay add nothing. A negative inset enlarges, so a glow of size 5
// adds 5 units on each side.
QVRectangle QVBitmapEffects::GetEffectiveRect(QVRectangle rectangle) const {
    QVRectangle result = rectangle;
    if (Has(kDropShadow)) {
        const QVBitmapEffect& shadow = effects[kDropShadow];
        QVPoint offset = QVBitmapEffectShadowOffset(shadow);
        result = QVRectUnion(result, QVRectInset(QVRectOffset(rectangle, offset.x, offset.y),
                                                 -int32_t(Get(shadow.packed, kSize))));
    }
    if (Has(kOuterGlow))
        result = QVRectUnion(
            result, QVRectInset(rectangle, -int32_t(Get(effects[kOuterGlow].packed, kSize))));
    return result;
}

extern "C" {

const QVExecEnumDescriptor kQVBitmapEffectBlendModeType = {
    "Interface.BitmapEffectBlendMode", uint32_t(std::size(kBlendModes)), kBlendModes};
const QVExecEnumDescriptor kQVBitmapEffectFilterType = {"Interface.BitmapEffectFilter",
                                                        uint32_t(std::size(kFilters)), kFilters};
const QVExecEnumDescriptor kQVBitmapEffectSourceType = {"Interface.BitmapEffectSource",
                                                        uint32_t(std::size(kSources)), kSources};

// A null source succeeds with a null copy, so false means that memory ran out. The copy belongs to
// the caller, who ends it with QVBitmapEffectsFree.
bool QVBitmapEffectsCopy(const QVBitmapEffects* source, QVBitmapEffects*& r_copy) {
    if (source == nullptr) {
        r_copy = nullptr;
        return true;
    }
    r_copy = new (std::nothrow) QVBitmapEffects(*source);
    return r_copy != nullptr;
}

void QVBitmapEffectsFree(QVBitmapEffects* effects) {
    delete effects;
}

// True when the effects cannot paint beyond the object's own rectangle; having no record counts as
// staying inside.
bool QVBitmapEffectsStayInside(const QVBitmapEffects* effects) {
    return effects == nullptr || !effects->HasDropShadowOrOuterGlow();
}

// Turns angle and distance into whole units, rounding to the nearest by adding 0.5 before the
// floor, which also works for negative values. Angle 135 and distance 10 give about (-7.07, 7.07)
// and so (-7, 7).
QVPoint QVBitmapEffectShadowOffset(const QVBitmapEffect& shadow) {
    double angle = Get(shadow.packed, kAngle) * std::numbers::pi / 180;
    // The distance is limited to 15 bits, so neither component can exceed what int16_t holds.
    double distance = shadow.distance & 0x7FFF;
    return QVPoint{int16_t(std::floor(std::cos(angle) * distance + 0.5)),
                   int16_t(std::floor(std::sin(angle) * distance + 0.5))};
}

// Finds which part of the object is needed to draw the given area, since shadows and glows there
// may come from pixels outside it. The overlay needs no more than the area itself.
QVRectangle QVBitmapEffectsGetSourceRect(const QVBitmapEffects* effects, QVRectangle object,
                                         QVRectangle area) {
    QVRectangle inside = QVRectIntersect(area, object);
    if (effects == nullptr) return inside;
    QVRectangle result = inside;
    for (uint32_t index = 0; index < kEffectCount; ++index) {
        if (!effects->Has(index)) continue;
        const QVBitmapEffect& effect = effects->effects[index];
        int32_t size = int32_t(Get(effect.packed, kSize));
        if (IsShadow(index)) {
            QVPoint offset = QVBitmapEffectShadowOffset(effect);
            // A shadow seen in the area is cast by pixels lying the offset behind it, so the area
            // is moved back before it is clipped and grown. Horizontally, with an object from 0 to
            // 100, an area from 50 to 60, an offset of 10 and size 5, the source runs from 35 to
            // 55, and the union with the area is 35 to 60.
            QVRectangle moved = QVRectOffset(area, -offset.x, -offset.y);
            result = QVRectUnion(result, QVRectInset(QVRectIntersect(object, moved), -size));
        } else if (IsGlow(index)) {
            result = QVRectUnion(result, QVRectInset(inside, -size));
        }
    }
    // Growing by the size may pass the object's edges, where there is nothing to read, so the
    // result is clipped once more.
    return QVRectIntersect(object, result);
}

QVGBlendMode QVContextEffectBlendMode(uint32_t mode) {
    // The table has one entry for each value of the four-bit field. The mapping is no plain
    // offset: 0 gives 2, 1 gives 13, 8 gives 21 and 9 gives 20.
    static constexpr QVGBlendMode kModes[16] = {
        QVGBlendMode(2),  QVGBlendMode(13), QVGBlendMode(14), QVGBlendMode(15),
        QVGBlendMode(16), QVGBlendMode(17), QVGBlendMode(18), QVGBlendMode(19),
        QVGBlendMode(21), QVGBlendMode(20), QVGBlendMode(22), QVGBlendMode(23),
        QVGBlendMode(24), QVGBlendMode(25), QVGBlendMode(26), QVGBlendMode(27)};
    return kModes[mode & 15];
}

void QVBitmapEffectsGetLayerEffects(const QVBitmapEffects& effects, QVGLayerEffects& r_layer) {
    // Starting from a fresh value keeps settings of an earlier use from showing through for
    // effects that are not present.
    r_layer = QVGLayerEffects{};
    auto blend = [](const QVBitmapEffect& effect) {
        return QVContextEffectBlendMode(Get(effect.packed, kBlend));
    };
    auto size = [](const QVBitmapEffect& effect) { return float(Get(effect.packed, kSize)); };
    auto spread = [](const QVBitmapEffect& effect) {
        // Spread goes from the stored 0 to 255 to a fraction from 0 to 1, so 51 becomes 0.2; the
        // size stays in its own units.
        return float(Get(effect.packed, kSpread)) / 255.0f;
    };
    // The single = is meant: it stores the flag and tests it in one step.
    if ((r_layer.has_color_overlay = effects.Has(kColorOverlay))) {
        const QVBitmapEffect& overlay = effects.effects[kColorOverlay];
        r_layer.color_overlay_color = overlay.color;
        r_layer.color_overlay_blend_mode = blend(overlay);
    }
    for (uint32_t index : {kInnerGlow, kOuterGlow}) {
        if (!effects.Has(index)) continue;
        const QVBitmapEffect& glow = effects.effects[index];
        QVGGlowEffect& out = index == kInnerGlow ? r_layer.inner_glow : r_layer.outer_glow;
        // The last value is true when the glow starts from the edge (source 0) and false for the
        // centre. An outer glow has no "source" key, so one made by script keeps the default 0.
        out = QVGGlowEffect{glow.color, blend(glow), size(glow), spread(glow),
                            Get(glow.packed, kSource) == 0};
        (index == kInnerGlow ? r_layer.has_inner_glow : r_layer.has_outer_glow) = true;
    }
    for (uint32_t index : {kInnerShadow, kDropShadow}) {
        if (!effects.Has(index)) continue;
        const QVBitmapEffect& shadow = effects.effects[index];
        QVPoint offset = QVBitmapEffectShadowOffset(shadow);
        QVGShadowEffect& out = index == kInnerShadow ? r_layer.inner_shadow : r_layer.drop_shadow;
        out = QVGShadowEffect{shadow.color,
                              blend(shadow),
                              size(shadow),
                              spread(shadow),
                              float(offset.x),
                              float(offset.y),
                              index == kDropShadow && (shadow.knockout & 1) != 0};
        (index == kInnerShadow ? r_layer.has_inner_shadow : r_layer.has_drop_shadow) = true;
    }
}

// An empty or null key asks for the whole effect as an array, any other key for one property. An
// effect that is not present reads as the empty string in both cases. The caller owns the value
// returned.
bool QVBitmapEffectsGetProperty(QVExecContext& context, const QVBitmapEffects* effects,
                                uint32_t effect, QVNameRef key, QVExecValue& r_value) {
    r_value = QVExecValueEmpty();
    // An effect number out of range sets the error status without throwing one of the key errors.
    if (effect < kFirstEffect || effect >= kFirstEffect + kEffectCount) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    uint32_t index = effect - kFirstEffect;
    bool present = effects != nullptr && effects->Has(index);
    auto empty = [&] {
        r_value.kind = kQVExecValueKindStringRef;
        r_value.stringref_value = QVValueRetain(kQVEmptyString);
        return true;
    };
    if (key == nullptr || QVNameIsEmpty(key)) {
        if (!present) return empty();
        QVArrayRef array;
        if (!EffectArray(context, effects->effects[index], index, array)) return false;
        r_value.kind = kQVExecValueKindArrayRef;
        r_value.arrayref_value = array;
        return true;
    }
    uint32_t row;
    // The key is checked before presence, so a wrong key is an error even when the effect is not
    // set.
    if (!FindKey(context, key, index, row)) return false;
    if (!present) return empty();
    return GetKey(effects->effects[index], row, r_value);
}

// Sets one property or, without a key, the whole effect. The pointer may be null on entry and may
// be created, or deleted and set to null, so callers must use the updated one afterwards.
// r_changed stays false when the call fails or changes nothing. Up to the final store only a work
// copy is altered, so a failed conversion midway through an array leaves the record as it was.
bool QVBitmapEffectsSetProperty(QVExecContext& context, QVBitmapEffects*& x_effects,
                                uint32_t effect, QVNameRef key, const QVExecValue& value,
                                bool& r_changed) {
    r_changed = false;
    if (effect < kFirstEffect || effect >= kFirstEffect + kEffectCount) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    uint32_t index = effect - kFirstEffect;
    bool present = x_effects != nullptr && x_effects->Has(index);
    bool whole = key == nullptr || QVNameIsEmpty(key);
    QVArrayRef array = whole ? ArrayOf(value) : nullptr;
    if (whole && array == nullptr) {
        // Anything but an array removes the effect, and the record with the last one.
        if (!present) return true;
        // Only the presence bit is cleared. The old values stay in the slot but are not used
        // again, since setting an absent effect starts from Defaults.
        x_effects->presence &= ~(1u << index);
        if (x_effects->presence == 0) {
            delete x_effects;
            x_effects = nullptr;
        }
        r_changed = true;
        return true;
    }
    // Starting from the present values means keys missing from an array keep their setting. For an
    // absent effect, setting just "size" to 10 creates it with the defaults for the rest.
    QVBitmapEffect work = present ? x_effects->effects[index] : Defaults(index);
    if (whole) {
        for (uint32_t row = 0; row < std::size(kKeys); ++row) {
            if (!Applies(row, index)) continue;
            QVValueRef element = nullptr;
            QVNameRef name = QVNAME(kKeys[row].name);
            if (name == nullptr) return false;
            // A missing key is skipped and is no error, and other keys in the array are not looked
            // at, so misspelt ones go unreported here.
            if (!QVArrayFetchValue(array, false, name, element)) continue;
            QVExecValue element_value;
            // The fetched element belongs to the array, so a reference is added for element_value
            // to own and release after use.
            QVExecValueAdoptValueRef(element_value, QVValueRetain(element));
            bool stored = SetKey(context, work, row, element_value);
            QVExecValueRelease(element_value);
            if (!stored) return false;
        }
    } else {
        uint32_t row;
        if (!FindKey(context, key, index, row) || !SetKey(context, work, row, value)) return false;
    }
    // The presence test matters: an absent effect whose work copy equals the defaults must still
    // be stored and reported as a change.
    if (present && SameBits(work, x_effects->effects[index])) return true;
    if (x_effects == nullptr) {
        x_effects = new (std::nothrow) QVBitmapEffects;
        if (x_effects == nullptr) {
            context.SetStatus(kQVExecStatusError);
            return false;
        }
    }
    x_effects->presence |= 1u << index;
    x_effects->effects[index] = work;
    r_changed = true;
    return true;
}

// Counts the four bytes of header, made of this size and the presence bits, plus the entries. A
// drop shadow with an overlay gives 4 + 10 + 5 = 19; a null record gives 4.
uint32_t QVBitmapEffectsGetSaveSize(const QVBitmapEffects* effects) {
    uint32_t size = 4;
    for (uint32_t index : kSavedOrder)
        if (effects != nullptr && effects->Has(index)) size += EntrySize(index);
    return size;
}

// The buffer must have room for QVBitmapEffectsGetSaveSize bytes. The leading size includes its
// own two bytes, and a null record is written as a size of 4 with no presence bits.
void QVBitmapEffectsSave(const QVBitmapEffects* effects, uint8_t* r_bytes) {
    uint8_t* at = r_bytes;
    Write16(at, QVBitmapEffectsGetSaveSize(effects));
    Write16(at, effects != nullptr ? effects->presence & 0x1F : 0);
    if (effects == nullptr) return;
    // Entries carry no index of their own, so loading depends on the presence bits and on this
    // order, in which the outer glow comes before the inner shadow.
    for (uint32_t index : kSavedOrder) {
        if (!effects->Has(index)) continue;
        const QVBitmapEffect& effect = effects->effects[index];
        Write32(at, effect.color);
        if (index == kColorOverlay) {
            *at++ = uint8_t(Get(effect.packed, kBlend) * 16);
            continue;
        }
        Write32(at, SavedPacked(effect, index));
        // Distance and knockout share 16 bits, with knockout lowest: distance 5 with knockout
        // gives 11, which loads as 11 >> 1 = 5 and 11 & 1 = 1.
        if (IsShadow(index)) Write16(at, (effect.distance & 0x7FFF) * 2 + (effect.knockout & 1));
    }
}

// Expects bytes to start at the presence bits, so the caller must already have read the two-byte
// size that QVBitmapEffectsSave puts first, and count must not include it. On false r_effects is
// null; a block with no effects gives true and null.
bool QVBitmapEffectsLoad(const uint8_t* bytes, uint32_t count, QVBitmapEffects*& r_effects) {
    r_effects = nullptr;
    if (count < 2) return false;
    const uint8_t* at = bytes;
    const uint8_t* end = bytes + count;
    // Entries are gathered in a local record and the heap copy is made at the end, so a block cut
    // short leaves nothing to free.
    QVBitmapEffects loaded;
    loaded.presence = Read16(at) & 0x1F;
    for (uint32_t index : kSavedOrder) {
        if (!loaded.Has(index)) continue;
        // Checked before reading an entry, so the reads below stay within count bytes.
        if (uint32_t(end - at) < EntrySize(index)) return false;
        QVBitmapEffect& effect = loaded.effects[index];
        effect = QVBitmapEffect{Read32(at), 0, 0, 0, 0};
        if (index == kColorOverlay) {
            // The overlay's blend mode is in the upper four bits of its byte: mode 6 was saved as
            // 96, and 96 / 16 gives 6 again.
            effect.packed = Put(0, kBlend, *at++ / 16);
            continue;
        }
        effect.packed = LoadedPacked(Read32(at), index);
        if (IsShadow(index)) {
            uint32_t word = Read16(at);
            effect.distance = word >> 1;
            effect.knockout = word & 1;
        }
    }
    // Bytes after the known entries belong to later fields.
    if (loaded.presence == 0) return true;
    r_effects = new (std::nothrow) QVBitmapEffects(loaded);
    return r_effects != nullptr;
}

}  // extern "C"
