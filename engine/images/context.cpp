#include "engine/images/context.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "foundation/string.h"

extern "C" {
QVContextTextDrawer gQVContextTextDrawer = nullptr;
}

namespace {

QVGRectangle ToGRectangle(const QVRectangle& rectangle) {
    return {float(rectangle.x), float(rectangle.y), float(rectangle.width),
            float(rectangle.height)};
}

}  // namespace

QVContext::QVContext(QVGContextRef context)
    : m_context(context != nullptr ? QVGContextRetain(context) : nullptr) {}

QVContext::QVContext(QVContextRecorder recorder, void* user_data)
    : m_context(nullptr), m_recorder(recorder), m_recorder_data(user_data) {}

QVContext::~QVContext() {
    while (m_saved != nullptr) {
        SavedState* next = m_saved->next;
        QVPatternRelease(m_saved->state.pattern);
        delete m_saved;
        m_saved = next;
    }
    QVPatternRelease(m_state.pattern);
    if (m_context != nullptr) QVGContextRelease(m_context);
}

void QVContext::Record(const char* format, ...) {
    if (m_recorder == nullptr) return;
    char line[160];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    m_recorder(m_recorder_data, line);
}

void QVContext::Save() {
    Record("Save");
    if (m_context != nullptr) QVGContextSave(m_context);
    auto saved = new (std::nothrow) SavedState{m_saved, m_state};
    if (saved == nullptr) {
        m_unkept_saves += 1;
        return;
    }
    QVPatternRetain(m_state.pattern);
    m_saved = saved;
}

void QVContext::Begin(bool force) {
    Record("Begin %d", int(force));
    if (m_context != nullptr) QVGContextBegin(m_context, force);
}

bool QVContext::BeginWithEffects(const QVBitmapEffects& effects, const QVRectangle& shape) {
    Record("BeginWithEffects %u %d,%d,%u,%u", unsigned(effects.presence), int(shape.x),
           int(shape.y), unsigned(shape.width), unsigned(shape.height));
    if (m_context == nullptr) return true;
    QVGLayerEffects layer;
    QVBitmapEffectsGetLayerEffects(effects, layer);
    QVGContextBeginWithEffects(
        m_context,
        QVGRectangle{float(shape.x), float(shape.y), float(shape.width), float(shape.height)},
        layer);
    return true;
}

void QVContext::End() {
    Record("End");
    if (m_context != nullptr) QVGContextEnd(m_context);
}

void QVContext::Restore() {
    Record("Restore");
    if (m_unkept_saves > 0) {
        m_unkept_saves -= 1;
    } else if (m_saved != nullptr) {
        SavedState* saved = m_saved;
        m_saved = saved->next;
        QVPatternRelease(m_state.pattern);
        m_state = saved->state;
        delete saved;
    } else {
        return;
    }
    if (m_context != nullptr) {
        QVGContextRestore(m_context);
        ApplyColor();
        ApplyPattern();
    }
}

void QVContext::SetFunction(uint32_t ink) {
    Record("SetFunction %u", unsigned(ink));
    m_state.function = ink;
}

void QVContext::SetOpacity(uint8_t opacity) {
    Record("SetOpacity %u", unsigned(opacity));
    m_state.opacity = opacity;
    if (m_context != nullptr) QVGContextSetOpacity(m_context, opacity / 255.0f);
}

void QVContext::SetForeground(const QVColor& color) {
    Record("SetForeground %u,%u,%u", unsigned(color.red), unsigned(color.green),
           unsigned(color.blue));
    m_state.foreground = color;
    ApplyColor();
}

void QVContext::ApplyColor() {
    if (m_context == nullptr) return;
    const QVColor& color = m_state.foreground;
    float red = color.red / 65535.0f;
    float green = color.green / 65535.0f;
    float blue = color.blue / 65535.0f;
    QVGContextSetFillRGBAColor(m_context, red, green, blue, 1.0f);
    QVGContextSetStrokeRGBAColor(m_context, red, green, blue, 1.0f);
}

void QVContext::SetFillStyle(uint32_t style, QVPatternRef pattern, int32_t origin_x,
                             int32_t origin_y) {
    if (pattern == nullptr && origin_x == 0 && origin_y == 0)
        Record("SetFillStyle %u", unsigned(style));
    else
        Record("SetFillStyle %u pattern %d,%d", unsigned(style), int(origin_x), int(origin_y));
    m_state.fill_style = style;
    QVPatternRef held = m_state.pattern;
    m_state.pattern = QVPatternRetain(pattern);
    QVPatternRelease(held);
    m_state.pattern_x = origin_x;
    m_state.pattern_y = origin_y;
    ApplyPattern();
}

void QVContext::ApplyPattern() {
    if (m_context == nullptr || m_state.fill_style != kQVFillStyleTiled ||
        m_state.pattern == nullptr)
        return;
    QVGImageRef image = nullptr;
    QVGAffineTransform transform;
    if (!QVPatternLockImage(m_state.pattern, QVGContextGetDeviceTransform(m_context), image,
                            transform))
        return;
    // The tiles start at the pattern's origin.
    transform = QVGAffineTransformConcat(
        QVGAffineTransformMakeTranslation(float(m_state.pattern_x), float(m_state.pattern_y)),
        transform);
    int32_t filter = 0;
    (void)QVPatternGetFilter(m_state.pattern, filter);  // none: the default filter
    QVGContextSetFillPattern(m_context, image, transform, filter);
    QVGContextSetStrokePattern(m_context, image, transform, filter);
    QVPatternUnlockImage(m_state.pattern, image);
}

void QVContext::SetMiterLimit(float limit) {
    Record("SetMiterLimit %g", double(limit));
    m_state.miter_limit = limit;
}

namespace {

// "x,y x,y ..." of the points, as much as the line holds.
void FormatPoints(const QVPoint* points, uint32_t count, char* text, size_t size) {
    size_t used = 0;
    text[0] = '\0';
    for (uint32_t i = 0; i < count && used + 16 < size; ++i)
        used += size_t(std::snprintf(text + used, size - used, i == 0 ? "%d,%d" : " %d,%d",
                                     int(points[i].x), int(points[i].y)));
}

void AddPath(QVGContextRef context, const QVPoint* points, uint32_t count, bool closed) {
    QVGContextBeginPath(context);
    QVGContextMoveTo(context, QVGPoint{float(points[0].x), float(points[0].y)});
    for (uint32_t i = 1; i < count; ++i)
        QVGContextLineTo(context, QVGPoint{float(points[i].x), float(points[i].y)});
    if (closed) QVGContextCloseSubpath(context);
}

}  // namespace

void QVContext::FillPolygon(const QVPoint* points, uint32_t count) {
    char text[128];
    FormatPoints(points, count, text, sizeof text);
    Record("FillPolygon %s", text);
    if (m_context == nullptr || count < 3) return;
    AddPath(m_context, points, count, true);
    QVGContextFill(m_context);
}

void QVContext::FillArc(const QVRectangle& rectangle, uint16_t start, uint16_t angle) {
    Record("FillArc %d,%d,%u,%u %u,%u", rectangle.x, rectangle.y, unsigned(rectangle.width),
           unsigned(rectangle.height), unsigned(start), unsigned(angle));
    if (m_context == nullptr || rectangle.width == 0 || rectangle.height == 0 || angle == 0) return;
    QVGSize radii = {rectangle.width / 2.0f, rectangle.height / 2.0f};
    QVGPoint centre = {rectangle.x + radii.width, rectangle.y + radii.height};
    QVGContextBeginPath(m_context);
    if (angle >= 360) {
        QVGContextAddEllipse(m_context, centre, radii, 0);
    } else {
        constexpr float kRadians = 3.14159265358979f / 180.0f;
        QVGContextMoveTo(m_context, centre);
        QVGContextAddArc(m_context, centre, radii, 0, -start * kRadians,
                         -(start + angle) * kRadians);
        QVGContextCloseSubpath(m_context);
    }
    QVGContextFill(m_context);
}

void QVContext::SetAntialias(bool antialias) {
    Record("SetAntialias %d", antialias ? 1 : 0);
    if (m_context != nullptr) QVGContextSetShouldAntialias(m_context, antialias);
}

void QVContext::DrawLines(const QVPoint* points, uint32_t count, bool closed) {
    char text[128];
    FormatPoints(points, count, text, sizeof text);
    Record("DrawLines %s%s", text, closed ? " closed" : "");
    if (m_context == nullptr || count < 2) return;
    AddPath(m_context, points, count, closed);
    QVGContextStroke(m_context);
}

void QVContext::SetLineAttributes(uint16_t width, uint32_t style, uint32_t cap, uint32_t join) {
    Record("SetLineAttributes %u,%u,%u,%u", unsigned(width), unsigned(style), unsigned(cap),
           unsigned(join));
    m_state.line_width = width;
    m_state.line_style = style;
    m_state.line_cap = cap;
    m_state.line_join = join;
    if (m_context != nullptr) QVGContextSetStrokeWidth(m_context, width == 0 ? 1.0f : width);
}

void QVContext::GetLineAttributes(uint16_t& r_width, uint32_t& r_style, uint32_t& r_cap,
                                  uint32_t& r_join) const {
    r_width = m_state.line_width;
    r_style = m_state.line_style;
    r_cap = m_state.line_cap;
    r_join = m_state.line_join;
}

void QVContext::SetDashes(uint16_t offset, const uint8_t* lengths, uint32_t count) {
    char text[64] = "";
    size_t used = 0;
    for (uint32_t i = 0; i < count && used + 8 < sizeof text; ++i)
        used += size_t(std::snprintf(text + used, sizeof text - used, i == 0 ? "%u" : ",%u",
                                     unsigned(lengths[i])));
    Record("SetDashes %u %s", unsigned(offset), text);
    if (m_context == nullptr) return;
    float floats[16];
    uint32_t kept = count < 16 ? count : 16;
    for (uint32_t i = 0; i < kept; ++i)
        floats[i] = lengths[i];
    QVGContextSetStrokeDashes(m_context, offset, kept == 0 ? nullptr : floats, kept);
}

void QVContext::ClipToRect(const QVRectangle& rectangle) {
    Record("ClipToRect %d,%d,%u,%u", rectangle.x, rectangle.y, unsigned(rectangle.width),
           unsigned(rectangle.height));
    if (m_context != nullptr) QVGContextClipToRect(m_context, ToGRectangle(rectangle));
}

void QVContext::SetClipToRect(const QVRectangle& rectangle) {
    Record("SetClipToRect %d,%d,%u,%u", rectangle.x, rectangle.y, unsigned(rectangle.width),
           unsigned(rectangle.height));
    if (m_context != nullptr) QVGContextSetClipToRect(m_context, ToGRectangle(rectangle));
}

void QVContext::SetOrigin(int32_t x, int32_t y) {
    Record("SetOrigin %d,%d", int(x), int(y));
    if (m_context != nullptr) QVGContextTranslateCTM(m_context, float(x), float(y));
}

void QVContext::DrawRect(const QVRectangle& rectangle, bool inset) {
    Record("DrawRect %d,%d,%u,%u%s", rectangle.x, rectangle.y, unsigned(rectangle.width),
           unsigned(rectangle.height), inset ? " inset" : "");
    if (m_context == nullptr || rectangle.width == 0 || rectangle.height == 0) return;
    float width = m_state.line_width == 0 ? 1.0f : m_state.line_width;
    QVGRectangle outline = ToGRectangle(rectangle);
    if (inset) {
        // The stroke is centred on the outline: half the line inside keeps it all inside.
        outline = {outline.x + width / 2, outline.y + width / 2, outline.width - width,
                   outline.height - width};
        if (outline.width < 0 || outline.height < 0) return;
    }
    QVGContextBeginPath(m_context);
    QVGContextAddRectangle(m_context, outline);
    QVGContextStroke(m_context);
}

void QVContext::DrawText(int32_t x, int32_t y, QVStringRef text, const QVFont* font,
                         bool right_to_left) {
    if (m_recorder != nullptr) {
        char shown[48];
        uint32_t length = text != nullptr ? QVStringGetLength(text) : 0;
        uint32_t i = 0;
        for (; i < length && i + 1 < sizeof shown; ++i) {
            char16_t unit = QVStringGetCharAtIndex(text, i);
            shown[i] = unit >= 0x20 && unit < 0x7F ? char(unit) : '?';
        }
        shown[i] = '\0';
        Record("DrawText %d,%d %s%s", int(x), int(y), right_to_left ? "rtl " : "", shown);
    }
    if (m_context == nullptr || font == nullptr || text == nullptr || QVStringIsEmpty(text) ||
        gQVContextTextDrawer == nullptr)
        return;
    gQVContextTextDrawer(m_context, float(x), float(y), text, font, right_to_left);
}

void QVContext::AddLink(QVStringRef text, const QVRectangle& rectangle) {
    if (m_recorder == nullptr) return;
    char shown[48];
    uint32_t length = text != nullptr ? QVStringGetLength(text) : 0;
    uint32_t i = 0;
    for (; i < length && i + 1 < sizeof shown; ++i) {
        char16_t unit = QVStringGetCharAtIndex(text, i);
        shown[i] = unit >= 0x20 && unit < 0x7F ? char(unit) : '?';
    }
    shown[i] = '\0';
    Record("AddLink %d,%d,%u,%u %s", rectangle.x, rectangle.y, unsigned(rectangle.width),
           unsigned(rectangle.height), shown);
}

void QVContext::FillRect(const QVRectangle& rectangle) {
    Record("FillRect %d,%d,%u,%u", rectangle.x, rectangle.y, unsigned(rectangle.width),
           unsigned(rectangle.height));
    if (m_context == nullptr || rectangle.width == 0 || rectangle.height == 0) return;
    QVGContextBeginPath(m_context);
    QVGContextAddRectangle(m_context, ToGRectangle(rectangle));
    QVGContextFill(m_context);
}
