// Effect values (one layer effect with the settings its type uses) and font values (a shared
// engine font record each).
#include "engine/canvas/canvas_private.h"
#include "engine/objects/font.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"

namespace {

// Builds immutable-style effect and font values and gives the engine's C entry points for making,
// reading and changing them. An effect setter copies the payload, changes the copy, wraps it in a
// new value and swaps that into the caller's variable, so a payload already held by a value is not
// edited in place. TypeUses decides which settings an effect type has, and the property array and
// the single accessors both rely on it. Fonts follow the same pattern around a reference-counted
// engine record, with name, style bits and size as the whole identity. Results are written on
// success, while failures leave the caller's variable as it was.
enum : int32_t {
    kColorProperty,
    kBlendModeProperty,
    kSizeProperty,
    kSpreadProperty,
    kDistanceProperty,
    kAngleProperty,
    kKnockoutProperty,
    kSourceProperty,
};

QVCanvasEffectPayload& Effect(QVValueRef value) {
    return QVCanvasPayloadOf<QVCanvasEffectPayload>(value);
}

// Maps each property to the range of type numbers that carry it. Colour and blend mode fit any
// type, and the default branch stands for the source property, so a property added to the enum
// without its own case would be treated like source. For example, type 3 has size, spread and
// source but no distance, angle or knockout.
bool TypeUses(int32_t type, int32_t property) {
    switch (property) {
        case kColorProperty:
        case kBlendModeProperty:
            return true;
        case kSizeProperty:
        case kSpreadProperty:
            return type >= 1 && type <= 4;
        case kDistanceProperty:
        case kAngleProperty:
            return type == 1 || type == 2;
        case kKnockoutProperty:
            return type == 2;
        default:
            return type == 3;
    }
}

// The property number is used directly as the index into the name table, so the enum's order and
// that table have to stay in step.
QVValueRef PropertyName(int32_t property) {
    return QVNameGetString(QVCanvasNameOf(kQVCanvasNamesEffectProperties, property));
}

// A type number without a name yields the empty string, so an error about it can still be built.
QVValueRef TypeName(int32_t type) {
    QVNameRef name = QVCanvasNameOf(kQVCanvasNamesEffectTypes, type);
    return name != nullptr ? QVValueRef(QVNameGetString(name)) : QVValueRef(kQVEmptyString);
}

bool ThrowNotAvailable(int32_t type, int32_t property) {
    return QVErrorCreateAndThrow(kQVCanvasEffectPropertyNotAvailableErrorTypeInfo, "property",
                                 PropertyName(property), "type", TypeName(type), nullptr);
}

bool ThrowInvalidValue(int32_t property, QVValueRef value) {
    return QVErrorCreateAndThrow(kQVCanvasEffectPropertyInvalidValueErrorTypeInfo, "property",
                                 PropertyName(property), "value", value, nullptr);
}

// The initialiser is positional, so it depends on the payload's field order. The black colour is
// put in without a retain because MakeEffect takes the reference.
QVCanvasEffectPayload Defaults(int32_t type) {
    return QVCanvasEffectPayload{type, 2, QVCanvasBlackColor(), 5, 0, 5, 60, true, 0};
}

// Takes the payload by value, so the retain below touches a private copy. Callers pass a colour
// they merely borrow, and this is the one place where an effect gains its own reference to it.
bool MakeEffect(QVCanvasEffectPayload payload, QVValueRef& r_effect) {
    payload.color = QVValueRetain(payload.color);
    return QVCanvasValueMake(kQVCanvasEffectTypeInfo, payload, r_effect);
}

// The type check every getter and setter makes first.
bool Check(QVValueRef effect, int32_t property) {
    // The error is thrown only when the type lacks the property, because || stops at the first
    // true operand. Callers return at once on false, with the error pending.
    return TypeUses(Effect(effect).type, property) ||
           ThrowNotAvailable(Effect(effect).type, property);
}

// If the new value can't be made, the variable keeps its old effect.
void Replace(const QVCanvasEffectPayload& payload, QVValueRef* x_effect) {
    QVValueRef effect = nullptr;
    if (MakeEffect(payload, effect)) QVCanvasValueReplace(x_effect, effect);
}

// Shared by the four numeric setters; the member pointer picks the field and the property number
// picks the type check, so the two arguments must name the same setting.
void SetFloat(float QVCanvasEffectPayload::*field, int32_t property, float value,
              QVValueRef* x_effect) {
    if (!Check(*x_effect, property)) return;
    // This is a copy, not a reference. Writing through Effect() instead would change every
    // variable that shares the same value.
    QVCanvasEffectPayload payload = Effect(*x_effect);
    payload.*field = value;
    Replace(payload, x_effect);
}

void GetFloat(float QVCanvasEffectPayload::*field, int32_t property, QVValueRef effect,
              float* r_value) {
    // When the type lacks the property, *r_value is left untouched and the error is pending.
    if (Check(effect, property)) *r_value = Effect(effect).*field;
}

// One entry of a property array stored into the payload; false with the entry's error.
bool StoreProperty(QVCanvasEffectPayload& payload, QVNameRef key, QVValueRef value) {
    int32_t property = 0;
    // The key is resolved to a property number first, since both later checks and the error texts
    // depend on that number.
    if (!QVCanvasEffectPropertyFromString(QVNameGetString(key), property))
        return QVErrorCreateAndThrow(kQVCanvasEffectInvalidPropertyErrorTypeInfo, "property",
                                     QVNameGetString(key), nullptr);
    QVTypeInfoRef type = QVValueGetTypeInfo(value);
    // The value's kind is tested before the casts further down, which treat the value as a string
    // or number without looking again.
    bool kind_fits;
    switch (property) {
        case kColorProperty:
            kind_fits = type == kQVCanvasColorTypeInfo;
            break;
        case kBlendModeProperty:
        case kSourceProperty:
            kind_fits = QVValueGetTypeCode(value) == kQVValueTypeCodeString;
            break;
        case kKnockoutProperty:
            kind_fits = QVValueGetTypeCode(value) == kQVValueTypeCodeBoolean;
            break;
        // The remaining properties, size, spread, distance and angle, are all numbers.
        default:
            kind_fits = QVValueGetTypeCode(value) == kQVValueTypeCodeNumber;
            break;
    }
    // Kind is judged before availability, so a string given as the distance of a type 3 effect
    // reports an invalid value, not an unavailable property.
    if (!kind_fits) return ThrowInvalidValue(property, value);
    if (!TypeUses(payload.type, property)) return ThrowNotAvailable(payload.type, property);
    switch (property) {
        case kColorProperty:
            // The colour is borrowed from the array here; MakeEffect retains it once all entries
            // have passed.
            payload.color = value;
            return true;
        case kBlendModeProperty:
            // The string has the right kind but may still name no blend mode, in which case the
            // same invalid value error is raised.
            return QVCanvasBlendModeFromString(QVStringRef(value), payload.blend_mode) ||
                   ThrowInvalidValue(property, value);
        case kSourceProperty:
            return QVCanvasEffectSourceFromString(QVStringRef(value), payload.source) ||
                   ThrowInvalidValue(property, value);
        case kKnockoutProperty:
            // The kind check has already ensured a boolean, so comparing with the shared true
            // object is enough and anything else is false.
            payload.knockout = value == QVValueRef(kQVTrue);
            return true;
        default: {
            // The number is narrowed from real to float once, then exactly one of the four tests
            // below matches.
            float number = float(QVNumberFetchAsReal(QVNumberRef(value)));
            if (property == kSizeProperty) payload.size = number;
            if (property == kSpreadProperty) payload.spread = number;
            if (property == kDistanceProperty) payload.distance = number;
            if (property == kAngleProperty) payload.angle = number;
            return true;
        }
    }
}

// ---- Fonts ----

QVFont* FontOf(QVValueRef value) {
    return QVCanvasPayloadOf<QVCanvasFontPayload>(value).font;
}

// Interns the name, gets an engine record for the name, style and size, and wraps it in a canvas
// value. Each step that fails ends the chain with false.
bool MakeFont(QVStringRef name, uint32_t style, int32_t size, QVValueRef& r_font) {
    QVAutoRef<QVNameRef> interned;
    if (!QVNameCreate(name, interned.Out())) return false;
    QVFont* font = nullptr;
    if (!QVFontCreate(interned, style, uint32_t(size), font)) return false;
    bool made = QVCanvasFontCreate(font, r_font);
    // QVCanvasFontCreate retained the record for the value, so the reference obtained from
    // QVFontCreate is given up here whether or not the value was made.
    QVFontRelease(font);
    return made;
}

// Writes the result only on success, so callers needn't clear *r_font themselves.
void GiveFont(QVStringRef name, uint32_t style, int32_t size, QVValueRef* r_font) {
    QVValueRef font = nullptr;
    if (MakeFont(name, style, size, font)) *r_font = font;
}

// The font with one property changed replaces the variable's value when it is another record.
void ReplaceFont(QVValueRef* x_font, QVStringRef name, uint32_t style, int32_t size) {
    QVFont* old = FontOf(*x_font);
    // The pointer comparison is a shortcut for setters that pass the old record's own name.
    // Otherwise the names are compared exactly, so a change of letter case counts as a change.
    if (QVNameGetString(QVFontGetName(old)) == name ||
        QVStringIsEqualTo(QVNameGetString(QVFontGetName(old)), name, kQVStringCompareExact)) {
        if (QVFontGetStyle(old) == style && int32_t(QVFontGetSize(old)) == size) return;
    }
    // The new font is made before the old value is replaced, because name may be a string that
    // belongs to the old record.
    QVValueRef font = nullptr;
    if (MakeFont(name, style, size, font)) QVCanvasValueReplace(x_font, font);
}

void GiveRectangle(QVGRectangle bounds, QVValueRef* r_rect) {
    QVValueRef rect = nullptr;
    if (QVCanvasRectangleCreate(bounds, rect)) *r_rect = rect;
}

}  // namespace

extern "C" {

void QVCanvasEffectEvaluateType(int32_t type, int32_t* r_type) {
    *r_type = type;
}

void QVCanvasEffectMake(int32_t type, QVCanvasValueRef* r_effect) {
    QVValueRef effect = nullptr;
    if (MakeEffect(Defaults(type), effect)) *r_effect = effect;
}

void QVCanvasEffectMakeWithPropertyArray(int32_t type, QVArrayRef properties,
                                         QVCanvasValueRef* r_effect) {
    // Entries overwrite these defaults one by one, so a key left out of the array keeps its
    // default value.
    QVCanvasEffectPayload payload = Defaults(type);
    uintptr_t position = 0;
    QVNameRef key = nullptr;
    QVValueRef value = nullptr;
    // The first entry that fails ends the call. The half-filled payload is a local and is dropped,
    // so no effect is produced and *r_effect isn't written.
    while (QVArrayIterate(properties, position, key, value))
        if (!StoreProperty(payload, key, value)) return;
    QVValueRef effect = nullptr;
    if (MakeEffect(payload, effect)) *r_effect = effect;
}

void QVCanvasEffectGetTypeAsString(QVCanvasValueRef effect, QVStringRef* r_type) {
    QVStringRef name = nullptr;
    if (QVCanvasEffectTypeToString(Effect(effect).type, name)) *r_type = name;
}

// No Check is needed here or in the blend mode accessors, since TypeUses accepts those two for any
// type. The caller receives its own reference to the colour.
void QVCanvasEffectGetColor(QVCanvasValueRef effect, QVCanvasValueRef* r_color) {
    *r_color = QVValueRetain(Effect(effect).color);
}

void QVCanvasEffectSetColor(QVCanvasValueRef color, QVCanvasValueRef* x_effect) {
    QVCanvasEffectPayload payload = Effect(*x_effect);
    // The colour is stored without a retain because Replace goes through MakeEffect, which adds
    // one.
    payload.color = color;
    Replace(payload, x_effect);
}

void QVCanvasEffectGetBlendModeAsString(QVCanvasValueRef effect, QVStringRef* r_mode) {
    QVStringRef name = nullptr;
    if (QVCanvasBlendModeToString(Effect(effect).blend_mode, name)) *r_mode = name;
}

void QVCanvasEffectSetBlendModeAsString(QVStringRef mode, QVCanvasValueRef* x_effect) {
    QVCanvasEffectPayload payload = Effect(*x_effect);
    // The parser writes into the local copy, so an unknown mode name leaves the variable's effect
    // unchanged and raises the invalid value error with the offending string.
    if (!QVCanvasBlendModeFromString(mode, payload.blend_mode)) {
        ThrowInvalidValue(kBlendModeProperty, mode);
        return;
    }
    Replace(payload, x_effect);
}

void QVCanvasEffectGetSize(QVCanvasValueRef effect, float* r_value) {
    GetFloat(&QVCanvasEffectPayload::size, kSizeProperty, effect, r_value);
}
void QVCanvasEffectSetSize(float value, QVCanvasValueRef* x_effect) {
    SetFloat(&QVCanvasEffectPayload::size, kSizeProperty, value, x_effect);
}
void QVCanvasEffectGetSpread(QVCanvasValueRef effect, float* r_value) {
    GetFloat(&QVCanvasEffectPayload::spread, kSpreadProperty, effect, r_value);
}
void QVCanvasEffectSetSpread(float value, QVCanvasValueRef* x_effect) {
    SetFloat(&QVCanvasEffectPayload::spread, kSpreadProperty, value, x_effect);
}
void QVCanvasEffectGetDistance(QVCanvasValueRef effect, float* r_value) {
    GetFloat(&QVCanvasEffectPayload::distance, kDistanceProperty, effect, r_value);
}
void QVCanvasEffectSetDistance(float value, QVCanvasValueRef* x_effect) {
    SetFloat(&QVCanvasEffectPayload::distance, kDistanceProperty, value, x_effect);
}
void QVCanvasEffectGetAngle(QVCanvasValueRef effect, float* r_value) {
    GetFloat(&QVCanvasEffectPayload::angle, kAngleProperty, effect, r_value);
}
void QVCanvasEffectSetAngle(float value, QVCanvasValueRef* x_effect) {
    SetFloat(&QVCanvasEffectPayload::angle, kAngleProperty, value, x_effect);
}

// Knockout is a bool, so it can't go through GetFloat, but it keeps the same contract: type 2 is
// accepted, and other types raise the error and leave *r_value alone.
void QVCanvasEffectGetKnockOut(QVCanvasValueRef effect, bool* r_value) {
    if (Check(effect, kKnockoutProperty)) *r_value = Effect(effect).knockout;
}

void QVCanvasEffectSetKnockOut(bool value, QVCanvasValueRef* x_effect) {
    if (!Check(*x_effect, kKnockoutProperty)) return;
    QVCanvasEffectPayload payload = Effect(*x_effect);
    payload.knockout = value;
    Replace(payload, x_effect);
}

void QVCanvasEffectGetSourceAsString(QVCanvasValueRef effect, QVStringRef* r_source) {
    if (!Check(effect, kSourceProperty)) return;
    QVStringRef name = nullptr;
    if (QVCanvasEffectSourceToString(Effect(effect).source, name)) *r_source = name;
}

void QVCanvasEffectSetSourceAsString(QVStringRef source, QVCanvasValueRef* x_effect) {
    // Availability comes before parsing, so on a type other than 3 even a valid source name
    // reports the property as unavailable.
    if (!Check(*x_effect, kSourceProperty)) return;
    QVCanvasEffectPayload payload = Effect(*x_effect);
    if (!QVCanvasEffectSourceFromString(source, payload.source)) {
        ThrowInvalidValue(kSourceProperty, source);
        return;
    }
    Replace(payload, x_effect);
}

// ---- Fonts ----

bool QVCanvasFontCreate(QVFont* font, QVCanvasValueRef& r_font) {
    // The value holds its own reference, so the caller still owns the one it came with and has to
    // release it.
    QVFontRetain(font);
    return QVCanvasValueMake(kQVCanvasFontTypeInfo, QVCanvasFontPayload{font}, r_font);
}

// Returns the record without a retain; it is borrowed from the font value, and code that keeps it
// longer must retain it.
QVFont* QVCanvasFontGetFont(QVCanvasValueRef font) {
    return FontOf(font);
}

bool QVCanvasGetDefaultFont(QVCanvasValueRef& r_font) {
    QVValueRef& slot = QVCanvasDefaultFontSlot();
    // The slot is a reference to shared storage, so MakeFont fills it on first use and later calls
    // find it set. The fallback is plain Helvetica at size 12, the same style and size that
    // QVCanvasFontMake uses.
    if (slot == nullptr && !MakeFont(QVSTR("Helvetica"), 0, 12, slot)) return false;
    // No reference is added, so the slot stays the owner and a caller that stores the font has to
    // retain it.
    r_font = slot;
    return true;
}

void QVCanvasFontMake(QVStringRef name, QVCanvasValueRef* r_font) {
    GiveFont(name, 0, 12, r_font);
}

void QVCanvasFontMakeWithStyle(QVStringRef name, bool bold, bool italic, QVCanvasValueRef* r_font) {
    // Style is a bit set with bold in bit 0 and italic in bit 1. Bold and italic together give 1 |
    // 1 << 1 = 3, as the shift binds tighter than the or.
    GiveFont(name, uint32_t(bold) | uint32_t(italic) << 1, 12, r_font);
}

void QVCanvasFontMakeWithSize(QVStringRef name, bool bold, bool italic, int32_t size,
                              QVCanvasValueRef* r_font) {
    GiveFont(name, uint32_t(bold) | uint32_t(italic) << 1, size, r_font);
}

void QVCanvasFontGetName(QVCanvasValueRef font, QVStringRef* r_name) {
    *r_name = static_cast<QVStringRef>(QVValueRetain(QVNameGetString(QVFontGetName(FontOf(font)))));
}

void QVCanvasFontSetName(QVStringRef name, QVCanvasValueRef* x_font) {
    QVFont* old = FontOf(*x_font);
    // Style and size are read from the current record and passed back unchanged, so the name alone
    // differs. The other font setters use the same scheme for their own property.
    ReplaceFont(x_font, name, QVFontGetStyle(old), int32_t(QVFontGetSize(old)));
}

void QVCanvasFontGetBold(QVCanvasValueRef font, bool* r_bold) {
    *r_bold = (QVFontGetStyle(FontOf(font)) & 1) != 0;
}

void QVCanvasFontSetBold(bool bold, QVCanvasValueRef* x_font) {
    QVFont* old = FontOf(*x_font);
    // Clears bit 0 before setting it, so the italic bit survives. An italic font, style 2, made
    // bold becomes (2 & ~1) | 1 = 3.
    uint32_t style = (QVFontGetStyle(old) & ~1u) | uint32_t(bold);
    ReplaceFont(x_font, QVNameGetString(QVFontGetName(old)), style, int32_t(QVFontGetSize(old)));
}

void QVCanvasFontGetItalic(QVCanvasValueRef font, bool* r_italic) {
    *r_italic = (QVFontGetStyle(FontOf(font)) & 2) != 0;
}

void QVCanvasFontSetItalic(bool italic, QVCanvasValueRef* x_font) {
    QVFont* old = FontOf(*x_font);
    // Clears bit 1 and puts the new flag there, leaving bold alone. Turning italic off on style 3
    // gives 1.
    uint32_t style = (QVFontGetStyle(old) & ~2u) | uint32_t(italic) << 1;
    ReplaceFont(x_font, QVNameGetString(QVFontGetName(old)), style, int32_t(QVFontGetSize(old)));
}

void QVCanvasFontGetSize(QVCanvasValueRef font, int32_t* r_size) {
    *r_size = int32_t(QVFontGetSize(FontOf(font)));
}

void QVCanvasFontSetSize(int32_t size, QVCanvasValueRef* x_font) {
    QVFont* old = FontOf(*x_font);
    // Setting the size the font already has makes no new record, because ReplaceFont finds all
    // three properties equal.
    ReplaceFont(x_font, QVNameGetString(QVFontGetName(old)), QVFontGetStyle(old), size);
}

void QVCanvasFontGetHandle(QVCanvasValueRef font, void** r_handle) {
    *r_handle = QVFontGetHandle(FontOf(font));
}

void QVCanvasFontMeasureTextTypographicBounds(QVStringRef text, QVCanvasValueRef font,
                                              QVCanvasValueRef* r_rect) {
    QVFont* record = FontOf(font);
    QVGAffineTransform identity = QVGAffineTransformMakeIdentity();
    // Measured under the identity transform, so the width is in the font's own units with no
    // canvas scaling.
    float width = QVFontMeasureTextFloat(record, text, identity);
    float ascent = QVFontGetAscent(record), descent = QVFontGetDescent(record);
    // The origin is the start of the baseline, with y growing downwards, so the top is at minus
    // the ascent. Width 40, ascent 9 and descent 3 give x 0, y -9, width 40, height 12. The height
    // comes from the font alone and is the same for any text.
    GiveRectangle(QVGRectangle{0, -ascent, width, ascent + descent}, r_rect);
}

void QVCanvasFontMeasureTextImageBounds(QVStringRef text, QVCanvasValueRef font,
                                        QVCanvasValueRef* r_rect) {
    QVGRectangle bounds;
    // Here the engine supplies the whole rectangle for this text, so unlike the typographic bounds
    // its position and height can vary with the characters.
    QVFontMeasureTextBounds(FontOf(font), text, QVGAffineTransformMakeIdentity(), bounds);
    GiveRectangle(bounds, r_rect);
}

}  // extern "C"
