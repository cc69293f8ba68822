// What the canvas value files share: payload layouts, making and replacing values, and the
// name tables.
#pragma once

#include <cstring>

#include "engine/canvas/canvas.h"
#include "foundation/value.h"

struct QVCanvasColorPayload {
    float red, green, blue, alpha;
};

struct QVCanvasImagePayload {
    QVImageRepRef rep;
};

struct QVCanvasSolidPaintPayload {
    QVValueRef color;
};

struct QVCanvasPatternPayload {
    QVValueRef image;
    QVValueRef transform;
};

struct QVCanvasGradientStopPayload {
    float offset;
    QVValueRef color;
};

struct QVCanvasGradientPayload {
    int32_t function;
    QVProperListRef ramp;
    bool mirror;
    bool wrap;
    int32_t repeats;
    QVValueRef transform;
    int32_t filter;
};

struct QVCanvasPathPayload {
    QVGPathRef path;
};

struct QVCanvasEffectPayload {
    int32_t type;
    int32_t blend_mode;
    QVValueRef color;
    float size;
    float spread;
    float distance;
    float angle;
    bool knockout;
    int32_t source;
};

struct QVCanvasFontPayload {
    QVFont* font;
};

// One saved level of drawing properties; the paint, font and dashes are references.
struct QVCanvasProperties {
    QVValueRef paint;
    QVGFillRule fill_rule;
    bool antialias;
    float opacity;
    QVGBlendMode blend_mode;
    bool stippled;
    QVGImageFilter resize_quality;
    QVValueRef font;
    float stroke_width;
    QVGJoinStyle join_style;
    QVGCapStyle cap_style;
    float miter_limit;
    QVProperListRef dashes;
    float dash_phase;
};

// Which properties the context has not yet received.
enum : uint16_t {
    kQVCanvasDirtyPaint = 0x1,
    kQVCanvasDirtyFillRule = 0x2,
    kQVCanvasDirtyAntialias = 0x4,
    kQVCanvasDirtyOpacity = 0x8,
    kQVCanvasDirtyBlendMode = 0x10,
    kQVCanvasDirtyStrokeWidth = 0x20,
    kQVCanvasDirtyJoinStyle = 0x40,
    kQVCanvasDirtyCapStyle = 0x80,
    kQVCanvasDirtyMiterLimit = 0x100,
    kQVCanvasDirtyDashes = 0x200,
    kQVCanvasDirtyAll = 0x3FF,
};

struct QVCanvasPayload {
    uint16_t dirty;
    QVCanvasProperties* properties;
    uint32_t allocated;
    uint32_t current;
    QVGContextRef context;
    QVGPaintRef paint;  // made from the paint property at the last push, or none
};

template <typename T>
T& QVCanvasPayloadOf(QVValueRef value) {
    return *static_cast<T*>(QVValueGetCustomPayload(value));
}

// The references a payload holds, released when no value could be made to hold them.
void QVCanvasPayloadRelease(const QVCanvasImagePayload& payload);
void QVCanvasPayloadRelease(const QVCanvasSolidPaintPayload& payload);
void QVCanvasPayloadRelease(const QVCanvasPatternPayload& payload);
void QVCanvasPayloadRelease(const QVCanvasGradientStopPayload& payload);
void QVCanvasPayloadRelease(const QVCanvasGradientPayload& payload);
void QVCanvasPayloadRelease(const QVCanvasPathPayload& payload);
void QVCanvasPayloadRelease(const QVCanvasEffectPayload& payload);
void QVCanvasPayloadRelease(const QVCanvasFontPayload& payload);
// Plain payloads hold none.
template <typename T>
void QVCanvasPayloadRelease(const T&) {}

// Makes a value of the type from a payload whose references the new value takes over (each
// retained by the caller for it), interns it and hands it out; false when memory runs out, the
// references then released all the same.
template <typename T>
bool QVCanvasValueMake(QVTypeInfoRef type, const T& payload, QVValueRef& r_value) {
    QVValueRef value = nullptr;
    if (!QVValueCreateCustom(type, sizeof(T), value)) {
        QVCanvasPayloadRelease(payload);
        return false;
    }
    std::memcpy(QVValueGetCustomPayload(value), &payload, sizeof(T));
    if (QVValueInterAndRelease(value, r_value)) return true;
    // The value's destroy releases what it holds.
    QVValueRelease(value);
    return false;
}

// The Set rule: the variable takes the new value only when it is another value; the new
// reference is consumed either way.
void QVCanvasValueReplace(QVValueRef* x_variable, QVValueRef value);

// The module's constants, without a new reference.
QVValueRef QVCanvasIdentityTransform();
QVValueRef QVCanvasBlackColor();
QVValueRef QVCanvasEmptyPath();
// The default font slot, cleared at initialisation and released at finalisation.
QVValueRef& QVCanvasDefaultFontSlot();

// The names of the tables, by code; none for an empty slot or a code out of range.
enum QVCanvasNameTable : uint32_t {
    kQVCanvasNamesBlendModes,
    kQVCanvasNamesEffectTypes,
    kQVCanvasNamesEffectProperties,
    kQVCanvasNamesEffectSources,
    kQVCanvasNamesGradientTypes,
    kQVCanvasNamesFillRules,
    kQVCanvasNamesResizeQualities,
    kQVCanvasNamesJoinStyles,
    kQVCanvasNamesCapStyles,
};
QVNameRef QVCanvasNameOf(QVCanvasNameTable table, int32_t code);

// The canvas's property stack and the push of what changed to its context.
QVCanvasPayload& QVCanvasPayloadOfCanvas(QVValueRef canvas);
QVCanvasProperties& QVCanvasCurrentProperties(QVValueRef canvas);
[[nodiscard]] bool QVCanvasPushProperties(QVValueRef canvas);
[[nodiscard]] bool QVCanvasPopProperties(QVValueRef canvas);
void QVCanvasApplyChanges(QVValueRef canvas);
[[nodiscard]] bool QVCanvasPaintToGraphicsPaint(QVValueRef canvas,
                                                const QVCanvasProperties& properties,
                                                QVGPaintRef& r_paint);
void QVCanvasDestroyCanvas(QVValueRef canvas);

// The transform and the scale or translation lists shared by the paints and paths: false with
// the list's error pending.
[[nodiscard]] bool QVCanvasScaleFromList(QVProperListRef list, float& r_sx, float& r_sy);
[[nodiscard]] bool QVCanvasTranslationFromList(QVProperListRef list, float& r_dx, float& r_dy);
