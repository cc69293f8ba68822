/*
 * Turns the engine's drawing calls into calls on the graphics library, and can log them at two
 * levels. A public method writes an engine line with Record, works out its geometry, and passes it
 * on through the G wrappers, which write a library line with RecordGraphics and call the library
 * only if there is a context. Without a context the same path still runs, so a recorder alone sees
 * much of what would be drawn. Shapes are built as a current path: begin, add, then stroke or
 * fill. m_state and m_foreground mirror settings that later calls need, such as the line width for
 * insets and the background for text.
 */
#include "engine/images/context.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "engine/images/image_rep.h"
#include "engine/platform/theme.h"
#include "foundation/string.h"
#include "graphics/paint.h"

extern "C" {
// Null until a font layer is installed. The text methods test it and draw nothing while it is
// null.
QVContextFonts* gQVContextFonts = nullptr;
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// The cubic handle of a quarter circle, as a fraction of 65536.
constexpr int64_t kQuarterHandle = 36195;

// The graphics library's blend code of each ink; the legacy inks have codes above 27.
constexpr uint8_t kInkBlendModes[50] = {
    0, 29, 30, 2,  32, 33, 10, 35, 36, 37, 38, 39, 40, 41, 42, 43, 2,
    2, 44, 45, 46, 47, 48, 49, 50, 51, 0,  52, 53, 2,  6,  3,  7,  4,
    8, 5,  9,  10, 12, 13, 14, 15, 16, 17, 18, 19, 21, 20, 22, 23,
};

QVGRectangle ToGRectangle(const QVRectangle& rectangle) {
    return {float(rectangle.x), float(rectangle.y), float(rectangle.width),
            float(rectangle.height)};
}

bool IsIntegral(float value) {
    return value == std::floor(value);
}

// Exact at the quarter turns, where a rounding error would move a truncated coordinate.
double CosDegrees(double degrees) {
    // Whole quarter turns are looked up in the table. The added 4 keeps the index positive: -90
    // degrees is turn -1, index 3, cosine 0.
    double turns = degrees / 90.0;
    if (turns == std::floor(turns)) {
        static const double kValues[4] = {1, 0, -1, 0};
        return kValues[((int64_t(turns) % 4) + 4) % 4];
    }
    return std::cos(degrees * kPi / 180.0);
}

// Shifting by a quarter turn keeps the exact values of CosDegrees: 90 becomes the cosine of 0,
// which is 1, and 0 the cosine of -90, which is 0.
double SinDegrees(double degrees) {
    return CosDegrees(degrees - 90.0);
}

// The half of a doubled integer coordinate.
float Half(double doubled) {
    // The cast drops the fraction toward zero, so results lie on half pixels: 7.9 gives 3.5 and
    // -7.9 gives -3.5.
    return float(int64_t(doubled)) * 0.5f;
}

// "x,y x,y ..." of the points, as much as the line holds.
void FormatPoints(const QVPoint* points, uint32_t count, char* text, size_t size) {
    // A further point is written only while more than 16 bytes are free. With 16-bit coordinates
    // the longest entry, a space and \"-32768,-32768\", takes 14 and its end mark, so none is cut
    // in the middle.
    size_t used = 0;
    text[0] = '\0';
    for (uint32_t i = 0; i < count && used + 16 < size; ++i)
        used += size_t(std::snprintf(text + used, size - used, i == 0 ? "%d,%d" : " %d,%d",
                                     int(points[i].x), int(points[i].y)));
}

void FormatRectangle(const char* name, const QVRectangle& r, char* text, size_t size) {
    std::snprintf(text, size, "%s %d,%d,%u,%u", name, int(r.x), int(r.y), unsigned(r.width),
                  unsigned(r.height));
}

}  // namespace

QVGBlendMode QVContextInkBlendMode(uint32_t ink) {
    // The limit is the length of kInkBlendModes and must follow it. Ink 1 gives code 29; an ink of
    // 50 or more is drawn as source over.
    return ink < 50 ? QVGBlendMode(kInkBlendModes[ink]) : QVGBlendMode(kQVGBlendModeSourceOver);
}

QVColor QVContextInterface::GetBlackColor() {
    return {0, 0, 0};
}

QVColor QVContextInterface::GetWhiteColor() {
    return {0xFFFF, 0xFFFF, 0xFFFF};
}

QVColor QVContextInterface::GetGrayColor() {
    // Channels are 16 bits wide and ApplyColor uses the high byte, so 0x8080 reaches the library
    // as 128 / 255, about 0.502.
    return {0x8080, 0x8080, 0x8080};
}

// Takes its own reference to the context, given back in the destructor, so the caller keeps and
// releases its own. A null context is allowed and makes an object that draws nothing.
QVContext::QVContext(QVGContextRef context)
    : m_context(context != nullptr ? QVGContextRetain(context) : nullptr) {
    Init();
}

// A context that only records: m_context stays null, so the library calls are skipped while the
// lines still go to the recorder.
QVContext::QVContext(QVContextRecorder recorder, void* user_data)
    : m_context(nullptr), m_recorder(recorder), m_recorder_data(user_data) {
    Init();
}

QVContext::QVContext(uint32_t width, uint32_t height, bool alpha) : m_context(nullptr) {
    // If the library can't create its context, the object lives on with a null one and its drawing
    // has no effect; the constructor itself reports no failure.
    if (!QVGContextCreate(width, height, alpha, m_context)) m_context = nullptr;
    Init();
}

// Draws into the caller's pixels, with stride passed on as the step between rows. A failure leaves
// a null context, as in the constructor above.
QVContext::QVContext(uint32_t width, uint32_t height, uint32_t stride, void* pixels, bool alpha)
    : m_context(nullptr) {
    if (!QVGContextCreateWithPixels(width, height, stride, pixels, alpha, m_context))
        m_context = nullptr;
    Init();
}

QVContext::~QVContext() {
    // Saves never matched by a Restore are freed here, without a library restore for each.
    while (m_saved != nullptr) {
        SavedColor* next = m_saved->next;
        delete m_saved;
        m_saved = next;
    }
    QVPatternRelease(m_state.pattern);
    delete[] m_state.dashes;
    if (m_context != nullptr) QVGContextRelease(m_context);
}

void QVContext::Init() {
    // Set ahead of the null test, so a recording context has a background colour too.
    m_state.background = GetBlackColor();
    if (m_context == nullptr) return;
    // Drawing that lands between device pixels is never sharp: keep it smooth.
    QVGAffineTransform t = QVGContextGetDeviceTransform(m_context);
    // All six numbers must be whole: a scale of 2 passes, a scale of 1.5 or an offset of 0.5 does
    // not.
    if (!(IsIntegral(t.a) && IsIntegral(t.b) && IsIntegral(t.c) && IsIntegral(t.d) &&
          IsIntegral(t.tx) && IsIntegral(t.ty))) {
        // From here on SetQuality and SetAntialias still write their engine line but no longer
        // change the library's setting.
        m_antialias_forced = true;
        QVGContextSetShouldAntialias(m_context, true);
    }
    QVGContextSetFlatness(m_context, 0.0625f);
}

void QVContext::Record(const char* format, ...) {
    if (m_recorder == nullptr) return;
    // Longer lines are cut to 159 characters. The text is on the stack, so a recorder that wants
    // to keep it must copy it during the call.
    char line[160];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    m_recorder(m_recorder_data, line);
}

void QVContext::RecordGraphics(const char* format, ...) {
    if (m_graphics_recorder == nullptr) return;
    // The log of library calls has its own recorder and user data, independent of Record's. Lines
    // are cut to 199 characters and, as there, last only for the call.
    char line[200];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    m_graphics_recorder(m_graphics_recorder_data, line);
}

// ---- Library calls --------------------------------------------------------------------------

void QVContext::GBeginPath() {
    // As in the other G wrappers, the line is written before the context is tested, so the log
    // comes out the same with or without one. New drawing code should go through these wrappers,
    // or log its direct library calls itself as DrawLines does.
    RecordGraphics("BeginPath");
    if (m_context != nullptr) QVGContextBeginPath(m_context);
}

void QVContext::GMoveTo(float x, float y) {
    RecordGraphics("MoveTo %g,%g", double(x), double(y));
    if (m_context != nullptr) QVGContextMoveTo(m_context, QVGPoint{x, y});
}

void QVContext::GLineTo(float x, float y) {
    RecordGraphics("LineTo %g,%g", double(x), double(y));
    if (m_context != nullptr) QVGContextLineTo(m_context, QVGPoint{x, y});
}

void QVContext::GCubicTo(float x1, float y1, float x2, float y2, float x, float y) {
    // The end point comes last, after the two control points, in both the log and the library
    // call.
    RecordGraphics("CubicTo %g,%g %g,%g %g,%g", double(x1), double(y1), double(x2), double(y2),
                   double(x), double(y));
    if (m_context != nullptr)
        QVGContextCubicTo(m_context, QVGPoint{x1, y1}, QVGPoint{x2, y2}, QVGPoint{x, y});
}

void QVContext::GQuadraticTo(float x1, float y1, float x, float y) {
    RecordGraphics("QuadraticTo %g,%g %g,%g", double(x1), double(y1), double(x), double(y));
    if (m_context != nullptr) QVGContextQuadraticTo(m_context, QVGPoint{x1, y1}, QVGPoint{x, y});
}

void QVContext::GClose() {
    RecordGraphics("CloseSubpath");
    if (m_context != nullptr) QVGContextCloseSubpath(m_context);
}

void QVContext::GAddRectangle(const QVGRectangle& r) {
    RecordGraphics("AddRectangle %g,%g,%g,%g", double(r.x), double(r.y), double(r.width),
                   double(r.height));
    if (m_context != nullptr) QVGContextAddRectangle(m_context, r);
}

void QVContext::GStroke() {
    RecordGraphics("Stroke");
    if (m_context != nullptr) QVGContextStroke(m_context);
}

void QVContext::GFill() {
    RecordGraphics("Fill");
    if (m_context != nullptr) QVGContextFill(m_context);
}

void QVContext::GDrawRectOfImage(QVGImageRef image, const QVGRectangle& s, const QVGRectangle& d,
                                 int32_t filter) {
    RecordGraphics("DrawRectOfImage %g,%g,%g,%g %g,%g,%g,%g %d", double(s.x), double(s.y),
                   double(s.width), double(s.height), double(d.x), double(d.y), double(d.width),
                   double(d.height), int(filter));
    if (m_context != nullptr) QVGContextDrawRectOfImage(m_context, image, s, d, filter);
}

void QVContext::GDrawImage(QVGImageRef image, const QVGRectangle& d, int32_t filter) {
    RecordGraphics("DrawImage %g,%g,%g,%g %d", double(d.x), double(d.y), double(d.width),
                   double(d.height), int(filter));
    if (m_context != nullptr) QVGContextDrawImage(m_context, image, d, filter);
}

void QVContext::GSave() {
    // Saves the library's state only. Code that also changes m_foreground needs Save, which keeps
    // that colour as well.
    RecordGraphics("Save");
    if (m_context != nullptr) QVGContextSave(m_context);
}

void QVContext::GRestore() {
    RecordGraphics("Restore");
    if (m_context != nullptr) QVGContextRestore(m_context);
}

void QVContext::GClipToRect(const QVGRectangle& r) {
    RecordGraphics("ClipToRect %g,%g,%g,%g", double(r.x), double(r.y), double(r.width),
                   double(r.height));
    if (m_context != nullptr) QVGContextClipToRect(m_context, r);
}

void QVContext::GSetClipToRect(const QVGRectangle& r) {
    RecordGraphics("SetClipToRect %g,%g,%g,%g", double(r.x), double(r.y), double(r.width),
                   double(r.height));
    if (m_context != nullptr) QVGContextSetClipToRect(m_context, r);
}

void QVContext::GTranslate(float x, float y) {
    RecordGraphics("TranslateCTM %g,%g", double(x), double(y));
    if (m_context != nullptr) QVGContextTranslateCTM(m_context, x, y);
}

void QVContext::GScale(float x, float y) {
    RecordGraphics("ScaleCTM %g,%g", double(x), double(y));
    if (m_context != nullptr) QVGContextScaleCTM(m_context, x, y);
}

void QVContext::GConcat(const QVGAffineTransform& t) {
    RecordGraphics("ConcatCTM %g,%g,%g,%g,%g,%g", double(t.a), double(t.b), double(t.c),
                   double(t.d), double(t.tx), double(t.ty));
    if (m_context != nullptr) QVGContextConcatCTM(m_context, t);
}

void QVContext::GSetAntialias(bool antialias) {
    RecordGraphics("SetShouldAntialias %d", antialias ? 1 : 0);
    if (m_context != nullptr) QVGContextSetShouldAntialias(m_context, antialias);
}

void QVContext::GSetDashes(float offset, const float* lengths, uint32_t count) {
    // The log shows as many lengths as fit in the text, while the library gets the whole array. A
    // count of 0 logs just the offset.
    char text[96] = "";
    size_t used = 0;
    for (uint32_t i = 0; i < count && used + 16 < sizeof text; ++i)
        used += size_t(std::snprintf(text + used, sizeof text - used, i == 0 ? " %g" : ",%g",
                                     double(lengths[i])));
    RecordGraphics("SetStrokeDashes %g%s", double(offset), text);
    if (m_context != nullptr) QVGContextSetStrokeDashes(m_context, offset, lengths, count);
}

// ---- Layers and state -----------------------------------------------------------------------

void QVContext::Begin(bool force) {
    Record("Begin %d", int(force));
    RecordGraphics("Begin %d", int(force));
    if (m_context != nullptr) QVGContextBegin(m_context, force);
}

bool QVContext::BeginWithEffects(const QVBitmapEffects& effects, const QVRectangle& shape) {
    Record("BeginWithEffects %u %d,%d,%u,%u", unsigned(effects.presence), int(shape.x),
           int(shape.y), unsigned(shape.width), unsigned(shape.height));
    // The answer is true without a context as well, so a caller sees the layer as begun whether or
    // not anything is drawn.
    if (m_context == nullptr) return true;
    QVGLayerEffects layer;
    QVBitmapEffectsGetLayerEffects(effects, layer);
    QVGContextBeginWithEffects(m_context, ToGRectangle(shape), layer);
    return true;
}

void QVContext::End() {
    Record("End");
    RecordGraphics("End");
    if (m_context != nullptr) QVGContextEnd(m_context);
}

void QVContext::Save() {
    Record("Save");
    GSave();
    // The library brings back its own fill and stroke colours on a restore, so m_foreground must
    // be kept beside them or the two would differ. It is the one field stacked here: the members
    // of m_state keep the values set since the save.
    auto saved = new (std::nothrow) SavedColor{m_saved, m_foreground};
    if (saved == nullptr) {
        // The library's save has already happened, so the failed allocation is counted. The
        // matching Restore then still restores the library and takes no colour off the list.
        m_unkept_saves += 1;
        return;
    }
    m_saved = saved;
}

void QVContext::Restore() {
    Record("Restore");
    // Counted saves are used up first. If the first save was kept and the second was not, the
    // first Restore lowers the count and the next one takes the kept colour.
    if (m_unkept_saves > 0) {
        m_unkept_saves -= 1;
    } else if (m_saved != nullptr) {
        SavedColor* saved = m_saved;
        m_saved = saved->next;
        m_foreground = saved->foreground;
        delete saved;
    } else {
        // With no save left to match, the library's stack is not touched; a restore here could
        // undo a state saved by whoever supplied the context.
        return;
    }
    GRestore();
}

void QVContext::ClipToRect(const QVRectangle& rectangle) {
    Record("ClipToRect %d,%d,%u,%u", rectangle.x, rectangle.y, unsigned(rectangle.width),
           unsigned(rectangle.height));
    // Passed on as given, whereas SetClipToRect first widens its rectangle to whole device pixels.
    GClipToRect(ToGRectangle(rectangle));
}

QVGRectangle QVContext::SnapToDevice(const QVGRectangle& rectangle) const {
    // Maps the rectangle to device space, moves its edges outward to whole pixels and maps it
    // back. At a device scale of 2, x 0.3 with width 1 covers 0.6 to 2.6, grows to 0 to 3, and
    // returns as x 0 with width 1.5.
    QVGAffineTransform device = GetDeviceTransform();
    QVGRectangle mapped = QVGRectangleApplyAffineTransform(rectangle, device);
    float left = std::floor(mapped.x), top = std::floor(mapped.y);
    // The far edges are rounded before left and top are taken off. Rounding the width alone could
    // leave part of the last pixel outside.
    QVGRectangle snapped = {left, top, std::ceil(mapped.x + mapped.width) - left,
                            std::ceil(mapped.y + mapped.height) - top};
    return QVGRectangleApplyAffineTransform(snapped, QVGAffineTransformInvert(device));
}

void QVContext::SetClipToRect(const QVRectangle& rectangle) {
    Record("SetClipToRect %d,%d,%u,%u", rectangle.x, rectangle.y, unsigned(rectangle.width),
           unsigned(rectangle.height));
    // Snapping outward keeps partly covered pixels at the border inside the clip.
    GSetClipToRect(SnapToDevice(ToGRectangle(rectangle)));
}

QVRectangle QVContext::GetClip() const {
    if (m_context == nullptr) return {0, 0, 0, 0};
    QVGRectangle bounds = QVGContextGetClipBounds(m_context);
    // The result is the smallest whole rectangle around the clip: bounds from -0.5 to 9.5 give a
    // left of -1 and a width of 11. Without a context the answer is an empty rectangle.
    double left = std::floor(double(bounds.x)), top = std::floor(double(bounds.y));
    double width = std::ceil(double(bounds.x) + bounds.width) - left;
    double height = std::ceil(double(bounds.y) + bounds.height) - top;
    // Clamped before the casts, because converting a floating-point number that the 16-bit type
    // can't hold is undefined in C++.
    return {int16_t(std::clamp(left, -32768.0, 32767.0)),
            int16_t(std::clamp(top, -32768.0, 32767.0)), uint16_t(std::clamp(width, 0.0, 65535.0)),
            uint16_t(std::clamp(height, 0.0, 65535.0))};
}

void QVContext::SetOrigin(int32_t x, int32_t y) {
    Record("SetOrigin %d,%d", int(x), int(y));
    // Moves the current matrix rather than replacing it, so origins add up: two calls with 10,0
    // shift the drawing by 20. ClearOrigin is the way back.
    GTranslate(float(x), float(y));
}

void QVContext::ClearOrigin() {
    Record("ClearOrigin");
    RecordGraphics("ResetCTM");
    if (m_context != nullptr) QVGContextResetCTM(m_context);
}

void QVContext::SetQuality(uint8_t quality) {
    Record("SetQuality %u", unsigned(quality));
    // Quality 1 turns smoothing on and every other value turns it off.
    if (!m_antialias_forced) GSetAntialias(quality == 1);
}

void QVContext::SetAntialias(bool antialias) {
    Record("SetAntialias %d", antialias ? 1 : 0);
    if (!m_antialias_forced) GSetAntialias(antialias);
}

void QVContext::SetFunction(uint32_t ink) {
    Record("SetFunction %u", unsigned(ink));
    // The ink is kept as the engine numbers it; the library gets the blend mode that
    // QVContextInkBlendMode finds for it.
    m_state.function = ink;
    QVGBlendMode mode = QVContextInkBlendMode(ink);
    RecordGraphics("SetBlendMode %d", int(mode));
    if (m_context != nullptr) QVGContextSetBlendMode(m_context, mode);
}

void QVContext::SetOpacity(uint8_t opacity) {
    Record("SetOpacity %u", unsigned(opacity));
    m_state.opacity = opacity;
    RecordGraphics("SetOpacity %g", double(opacity / 255.0f));
    // 0 to 255 is scaled to 0 to 1, so 128 becomes about 0.502. m_state keeps the byte.
    if (m_context != nullptr) QVGContextSetOpacity(m_context, opacity / 255.0f);
}

void QVContext::SetForeground(const QVColor& color) {
    Record("SetForeground %u,%u,%u", unsigned(color.red), unsigned(color.green),
           unsigned(color.blue));
    // Remembered so that Save can stack it and Restore can put it back together with the library's
    // colours.
    m_foreground = color;
    ApplyColor(color);
}

void QVContext::ApplyColor(const QVColor& color) {
    // Only the high byte of each 16-bit channel counts: 0xFFFF gives 255 and so 1.0, and 0x12FF
    // gives the same as 0x1200. Fill and stroke always get the same opaque colour, since the
    // engine has a single foreground.
    float red = (color.red >> 8) / 255.0f;
    float green = (color.green >> 8) / 255.0f;
    float blue = (color.blue >> 8) / 255.0f;
    RecordGraphics("SetFillRGBAColor %g,%g,%g,1", double(red), double(green), double(blue));
    RecordGraphics("SetStrokeRGBAColor %g,%g,%g,1", double(red), double(green), double(blue));
    if (m_context == nullptr) return;
    QVGContextSetFillRGBAColor(m_context, red, green, blue, 1.0f);
    QVGContextSetStrokeRGBAColor(m_context, red, green, blue, 1.0f);
}

void QVContext::SetBackground(const QVColor& color) {
    Record("SetBackground %u,%u,%u", unsigned(color.red), unsigned(color.green),
           unsigned(color.blue));
    // Nothing goes to the library here. The colour is used when DrawTextSubstring fills the area
    // behind image text.
    m_state.background = color;
}

void QVContext::SetFillStyle(uint32_t style, QVPatternRef pattern, int32_t origin_x,
                             int32_t origin_y) {
    if (pattern == nullptr && origin_x == 0 && origin_y == 0)
        Record("SetFillStyle %u", unsigned(style));
    else
        Record("SetFillStyle %u pattern %d,%d", unsigned(style), int(origin_x), int(origin_y));
    // The new pattern is retained before the old one is released. In the other order, setting the
    // pattern already held could free it before it is retained.
    QVPatternRef held = m_state.pattern;
    m_state.pattern = QVPatternRetain(pattern);
    QVPatternRelease(held);
    m_state.fill_style = style;
    m_state.pattern_x = origin_x;
    m_state.pattern_y = origin_y;
    // A tiled style paints with the pattern's image. Tiled with no pattern goes on below and ends
    // as the opaque paint style.
    if (style == kQVFillStyleTiled && pattern != nullptr) {
        ApplyPattern();
        return;
    }
    QVGPaintStyle paint = style == kQVFillStyleStippled || style == kQVFillStyleOpaqueStippled
                              ? kQVGPaintStyleStippled
                              : kQVGPaintStyleOpaque;
    RecordGraphics("SetPaintStyle %d", int(paint));
    if (m_context == nullptr) return;
    QVGContextSetFillPaintStyle(m_context, paint);
    QVGContextSetStrokePaintStyle(m_context, paint);
}

void QVContext::GetFillStyle(uint32_t& r_style, QVPatternRef& r_pattern, int32_t& r_x,
                             int32_t& r_y) const {
    r_style = m_state.fill_style;
    // Handed out without a retain of its own: the reference belongs to this context, and a later
    // SetFillStyle releases it. A caller that keeps the pattern longer must retain it.
    r_pattern = m_state.pattern;
    r_x = m_state.pattern_x;
    r_y = m_state.pattern_y;
}

void QVContext::ApplyPattern() {
    if (m_context == nullptr) return;
    QVGImageRef image = nullptr;
    QVGAffineTransform transform;
    // The image is asked for with the device transform of this moment. If it can't be had, the
    // paint set earlier stays in force.
    if (!QVPatternLockImage(m_state.pattern, QVGContextGetDeviceTransform(m_context), image,
                            transform))
        return;
    // The tiles start at the pattern's origin.
    transform = QVGAffineTransformConcat(
        QVGAffineTransformMakeTranslation(float(m_state.pattern_x), float(m_state.pattern_y)),
        transform);
    int32_t filter = 0;
    (void)QVPatternGetFilter(m_state.pattern, filter);  // none: the default filter
    // Fill and stroke both get the pattern before the unlock, since the image is lent only between
    // lock and unlock.
    QVGContextSetFillPattern(m_context, image, transform, filter);
    QVGContextSetStrokePattern(m_context, image, transform, filter);
    QVPatternUnlockImage(m_state.pattern, image);
}

void QVContext::SetLineAttributes(uint16_t width, uint32_t style, uint32_t cap, uint32_t join) {
    Record("SetLineAttributes %u,%u,%u,%u", unsigned(width), unsigned(style), unsigned(cap),
           unsigned(join));
    // Bits 4 and 8 are cleared before the cap is stored or used, so a cap of 6 counts as 2, and
    // GetLineAttributes returns the reduced value.
    cap &= ~uint32_t(4 | 8);
    m_state.line_width = width;
    m_state.line_style = style;
    m_state.line_cap = cap;
    m_state.line_join = join;
    RecordGraphics("SetStrokeWidth %u", unsigned(width));
    if (m_context != nullptr) QVGContextSetStrokeWidth(m_context, float(width));
    // Caps 1 to 3 become the library's 0 to 2. With any other value nothing is sent, and the
    // library keeps the cap it had.
    if (cap >= 1 && cap <= 3) {
        QVGCapStyle library = QVGCapStyle(cap - 1);
        RecordGraphics("SetStrokeCapStyle %d", int(library));
        if (m_context != nullptr) QVGContextSetStrokeCapStyle(m_context, library);
    }
    // SetDashes holds its dashes back while the line style is 0, so they are sent here when style
    // 1 is chosen. That lets the two calls come in either order.
    if (style == 1) GSetDashes(m_state.dash_offset, m_state.dashes, m_state.dash_count);
    if (join <= 2) {
        // The engine numbers its joins 0 round, 1 miter, 2 bevel; the table translates by
        // position, so its order matters. A join above 2 leaves the library's setting alone.
        static const QVGJoinStyle kJoins[3] = {kQVGJoinStyleRound, kQVGJoinStyleMiter,
                                               kQVGJoinStyleBevel};
        RecordGraphics("SetStrokeJoinStyle %d", int(kJoins[join]));
        if (m_context != nullptr) QVGContextSetStrokeJoinStyle(m_context, kJoins[join]);
    }
}

void QVContext::GetLineAttributes(uint16_t& r_width, uint32_t& r_style, uint32_t& r_cap,
                                  uint32_t& r_join) const {
    r_width = m_state.line_width;
    r_style = m_state.line_style;
    r_cap = m_state.line_cap;
    r_join = m_state.line_join;
}

void QVContext::SetMiterLimit(double limit) {
    Record("SetMiterLimit %g", limit);
    m_state.miter_limit = limit;
    RecordGraphics("SetStrokeMiterLimit %g", limit);
    if (m_context != nullptr) QVGContextSetStrokeMiterLimit(m_context, float(limit));
}

void QVContext::SetDashes(uint16_t offset, const uint8_t* lengths, uint32_t count) {
    char text[64] = "";
    size_t used = 0;
    for (uint32_t i = 0; i < count && used + 8 < sizeof text; ++i)
        used += size_t(std::snprintf(text + used, sizeof text - used, i == 0 ? "%u" : ",%u",
                                     unsigned(lengths[i])));
    Record("SetDashes %u %s", unsigned(offset), text);
    // m_state owns the array, so the old one goes first. The count is 0 until the new array
    // exists, which means a failed allocation leaves no dashes rather than a count without an
    // array.
    delete[] m_state.dashes;
    m_state.dashes = nullptr;
    m_state.dash_count = 0;
    m_state.dash_offset = offset;
    if (count != 0 && lengths != nullptr) {
        m_state.dashes = new (std::nothrow) float[count];
        if (m_state.dashes != nullptr) {
            m_state.dash_count = count;
            // A gap or dash of 0 would stop the library dashing at all.
            for (uint32_t i = 0; i < count; ++i)
                m_state.dashes[i] = lengths[i] == 0 ? 0.01f : float(lengths[i]);
        }
    }
    // Sent at once only if a dashed style is already chosen; otherwise the stored dashes wait for
    // SetLineAttributes.
    if (m_state.line_style != 0)
        GSetDashes(m_state.dash_offset, m_state.dashes, m_state.dash_count);
}

void QVContext::SetGradientFill(const QVGradientFill* gradient) {
    // A gradient with no kind in its low four bits or with no ramp is ignored: nothing is logged
    // and the current paint stays.
    if (gradient == nullptr || (gradient->kind & 0xF) == 0 || gradient->ramp_length == 0 ||
        gradient->ramp == nullptr)
        return;
    Record("SetGradientFill %u", unsigned(gradient->kind));
    uint32_t kind = gradient->kind & 0xF;
    // One number packs the kind in bits 0 to 3, the filter in bits 4 and 5, mirror in bit 6 and
    // wrap in bit 7. For 0x45 the low bits are 5, giving library kind 2, with mirror on and the
    // default filter. Low values outside 3 to 9 give library kind 0.
    QVGGradientKind library = kind >= 3 && kind <= 9 ? QVGGradientKind(kind - 3) : 0;
    uint32_t count = gradient->ramp_length;
    auto offsets = new (std::nothrow) float[count];
    auto colors = new (std::nothrow) QVGColor[count];
    // Both arrays are needed. If either allocation failed, the paint is left unchanged, and the
    // deletes at the end accept a null pointer.
    if (offsets != nullptr && colors != nullptr) {
        for (uint32_t i = 0; i < count; ++i) {
            offsets[i] = gradient->ramp[i].offset / 65535.0f;
            colors[i] = gradient->ramp[i].color;
        }
        const QVPoint& o = gradient->origin;
        // Carries the gradient's unit axes onto the page: 0,0 lands on the origin, 1,0 on primary
        // and 0,1 on secondary. With the origin at 10,10 and primary at 110,10, a is 100, b is 0
        // and tx is 10, so 1,0 lands on 110,10.
        QVGAffineTransform transform = {float(gradient->primary.x - o.x),
                                        float(gradient->primary.y - o.y),
                                        float(gradient->secondary.x - o.x),
                                        float(gradient->secondary.y - o.y),
                                        float(o.x),
                                        float(o.y)};
        int32_t filter = ((gradient->kind >> 4) & 3) == 1 ? kQVGImageFilterMedium : 0;
        bool mirror = (gradient->kind & (1 << 6)) != 0;
        bool wrap = (gradient->kind & (1 << 7)) != 0;
        RecordGraphics("SetGradient %d %u %g,%g,%g,%g,%g,%g %d%s%s %d", int(library),
                       unsigned(count), double(transform.a), double(transform.b),
                       double(transform.c), double(transform.d), double(transform.tx),
                       double(transform.ty), int(filter), mirror ? " mirror" : "",
                       wrap ? " wrap" : "", int(gradient->repeat));
        if (m_context != nullptr) {
            QVGContextSetFillGradient(m_context, library, offsets, colors, count, mirror, wrap,
                                      gradient->repeat, transform, filter);
            QVGContextSetStrokeGradient(m_context, library, offsets, colors, count, mirror, wrap,
                                        gradient->repeat, transform, filter);
        }
    }
    delete[] offsets;
    delete[] colors;
}

// ---- Lines ----------------------------------------------------------------------------------

void QVContext::DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    Record("DrawLine %d,%d %d,%d", int(x1), int(y1), int(x2), int(y2));
    GBeginPath();
    GMoveTo(x1 + 0.5f, y1 + 0.5f);
    GLineTo(x2 + 0.5f, y2 + 0.5f);
    GStroke();
}

void QVContext::DrawLines(const QVPoint* points, uint32_t count, bool closed) {
    char text[128];
    FormatPoints(points, count, text, sizeof text);
    Record("DrawLines %s%s", text, closed ? " closed" : "");
    if (count == 0 || points == nullptr) return;
    // A single point has no length to stroke, so it is drawn as a dot with a fixed join, cap and
    // miter limit. The save and restore around it bring back the line attributes the caller chose.
    if (count == 1) {
        GSave();
        RecordGraphics("SetStrokeJoinStyle %d", int(kQVGJoinStyleMiter));
        RecordGraphics("SetStrokeCapStyle %d", int(kQVGCapStyleButt));
        RecordGraphics("SetStrokeMiterLimit 4");
        GBeginPath();
        RecordGraphics("AddDot %g,%g", points[0].x + 0.5, points[0].y + 0.5);
        if (m_context != nullptr) {
            QVGContextSetStrokeJoinStyle(m_context, kQVGJoinStyleMiter);
            QVGContextSetStrokeCapStyle(m_context, kQVGCapStyleButt);
            QVGContextSetStrokeMiterLimit(m_context, 4);
            QVGContextAddDot(m_context, QVGPoint{points[0].x + 0.5f, points[0].y + 0.5f});
        }
        GStroke();
        GRestore();
        return;
    }
    GBeginPath();
    GMoveTo(points[0].x + 0.5f, points[0].y + 0.5f);
    for (uint32_t i = 1; i < count; ++i)
        GLineTo(points[i].x + 0.5f, points[i].y + 0.5f);
    // Closing joins the last point to the first with a proper corner, where a line drawn back to
    // the start would leave two loose ends.
    if (closed) GClose();
    GStroke();
}

void QVContext::DrawSegments(const QVLineSegment* segments, uint32_t count) {
    Record("DrawSegments %u", unsigned(count));
    if (count == 0 || segments == nullptr) return;
    GBeginPath();
    for (uint32_t i = 0; i < count; ++i) {
        // The end points are used as they are, without the half pixel that DrawLine adds. All
        // segments go into one path and are stroked together.
        GMoveTo(segments[i].x1, segments[i].y1);
        GLineTo(segments[i].x2, segments[i].y2);
    }
    GStroke();
}

// ---- Text -----------------------------------------------------------------------------------

void QVContext::DrawText(int32_t x, int32_t y, QVStringRef text, const QVFont* font,
                         bool right_to_left) {
    // The text is copied only when someone records. Up to 47 units are shown, and those outside
    // printable ASCII become a question mark, which keeps the log line plain.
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
        gQVContextFonts == nullptr)
        return;
    // The whole string is drawn as the range from 0 to its length. This form has no background
    // fill, which the overload with the image flag offers.
    gQVContextFonts->DrawTextSubstring(m_context, float(x), float(y), text, 0,
                                       QVStringGetLength(text), font, right_to_left, false);
}

void QVContext::DrawText(float x, int16_t y, QVStringRef text, const QVFont* font, bool image,
                         uint32_t breaking, uint32_t direction) {
    // A null text gets length 0, with which DrawTextSubstring logs the call and returns.
    uint32_t length = text != nullptr ? QVStringGetLength(text) : 0;
    DrawTextSubstring(x, y, text, 0, length, font, image, breaking, direction);
}

void QVContext::DrawTextSubstring(float x, int16_t y, QVStringRef text, uint32_t start,
                                  uint32_t length, const QVFont* font, bool image,
                                  uint32_t breaking, uint32_t direction) {
    Record("DrawTextSubstring %g,%d %u,%u%s", double(x), int(y), unsigned(start), unsigned(length),
           image ? " image" : "");
    if (font == nullptr || text == nullptr || length == 0) return;
    uint32_t whole = QVStringGetLength(text);
    // Comparing with whole - start can't overflow, as start is already known to be within the
    // text. For a text of 5, start 2 and length 0xFFFFFFFF, the sum start + length would wrap to 1
    // and seem valid.
    if (start > whole || length > whole - start) return;
    // Without the font layer nothing can be drawn or measured.
    if (gQVContextFonts == nullptr) return;
    // Image text first covers its own box with the background colour, and this has to come before
    // the glyphs or it would hide them. The box goes from the ascent above y to the descent below
    // it: y 20, ascent 12 and descent 4 give a top of 8 and a height of 16.
    if (image) {
        int32_t width =
            gQVContextFonts->MeasureTextSubstring(font, text, start, length, GetDeviceTransform());
        float ascent = gQVContextFonts->GetAscent(font);
        float descent = gQVContextFonts->GetDescent(font);
        // SetForeground changes both the library's colours and m_foreground, so the full Save and
        // Restore are needed for the text to come out in the caller's colour.
        Save();
        SetForeground(m_state.background);
        FillRect({int16_t(x), int16_t(y - ascent), uint16_t(std::max(width, 0)),
                  uint16_t(int32_t(ascent + descent))},
                 false);
        Restore();
    }
    if (m_context != nullptr)
        gQVContextFonts->DrawTextSubstring(m_context, x, float(y), text, start, length, font,
                                           direction == 1, breaking == 1);
}

// ---- Rectangles, polygons, arcs -------------------------------------------------------------

double QVContext::StrokeInset(bool inside) const {
    // How far a stroked outline moves in from the rectangle. A width of 0 always uses 0.5, the
    // pixel centres. An inside stroke moves in by half its width: 4 wide on an edge from 0 to 100,
    // the path runs from 2 to 98 and the ink covers 0 to 100. Otherwise the stroke is centred on
    // the edge.
    if (m_state.line_width == 0) return 0.5;
    return inside ? m_state.line_width / 2.0 : 0.0;
}

double QVContext::FillInset(bool inside) const {
    // A plain fill covers the whole rectangle. An inside fill stops at the middle of the line that
    // StrokeInset would place there, so a shape filled and then stroked with the same flag has no
    // gap between the two.
    if (!inside) return 0.0;
    return m_state.line_width == 0 ? 0.5 : m_state.line_width / 2.0;
}

QVGRectangle QVContext::Inset(const QVRectangle& r, double inset) const {
    // The size stops at 0 when the inset is more than half of it: a width of 10 with an inset of 6
    // becomes 0, not -2.
    return {float(r.x + inset), float(r.y + inset), float(std::max(0.0, r.width - 2 * inset)),
            float(std::max(0.0, r.height - 2 * inset))};
}

void QVContext::DrawRect(const QVRectangle& rectangle, bool inside) {
    Record("DrawRect %d,%d,%u,%u%s", rectangle.x, rectangle.y, unsigned(rectangle.width),
           unsigned(rectangle.height), inside ? " inset" : "");
    // Tested before the inset, so an empty rectangle draws nothing at all, not even the dot or
    // line its outline would shrink to.
    if (rectangle.width == 0 || rectangle.height == 0) return;
    GBeginPath();
    GAddRectangle(Inset(rectangle, StrokeInset(inside)));
    GStroke();
}

void QVContext::FillRect(const QVRectangle& rectangle, bool inside) {
    Record("FillRect %d,%d,%u,%u%s", rectangle.x, rectangle.y, unsigned(rectangle.width),
           unsigned(rectangle.height), inside ? " inside" : "");
    if (rectangle.width == 0 || rectangle.height == 0) return;
    GBeginPath();
    GAddRectangle(Inset(rectangle, FillInset(inside)));
    GFill();
}

void QVContext::FillRects(const QVRectangle* rectangles, uint32_t count) {
    Record("FillRects %u", unsigned(count));
    if (count == 0 || rectangles == nullptr) return;
    GBeginPath();
    // The rectangles share one path and one fill, without insets.
    for (uint32_t i = 0; i < count; ++i)
        GAddRectangle(ToGRectangle(rectangles[i]));
    GFill();
}

void QVContext::FillPolygon(const QVPoint* points, uint32_t count) {
    char text[128];
    FormatPoints(points, count, text, sizeof text);
    Record("FillPolygon %s", text);
    // Fewer than three points enclose no area.
    if (count < 3 || points == nullptr) return;
    GBeginPath();
    // Corners are shifted by a quarter pixel, unlike the half pixel of the lines, so a polygon and
    // DrawLines over the same points do not share exactly the same path.
    GMoveTo(points[0].x + 0.25f, points[0].y + 0.25f);
    for (uint32_t i = 1; i < count; ++i)
        GLineTo(points[i].x + 0.25f, points[i].y + 0.25f);
    GClose();
    GFill();
}

void QVContext::AddRoundedRect(const QVGRectangle& r, float radius) {
    // Doubled integers keep the corners on half pixels.
    int64_t x = int64_t(2 * r.x), y = int64_t(2 * r.y);
    int64_t w = int64_t(2 * r.width), h = int64_t(2 * r.height);
    // In doubled units w / 2 is half the real width, so each corner is held to half the side,
    // separately across and down. A 10 by 4 rectangle with radius 5 has rx 10 and ry 4, which is
    // corners 5 wide and 2 high.
    int64_t c = int64_t(2 * radius);
    int64_t rx = std::min(c, w / 2), ry = std::min(c, h / 2);
    // The distance of the control points from the straight edge's end, rounded down to a whole
    // doubled unit: rx 10 gives 10 * 36195 / 65536 = 5, or 2.5 in real units.
    int64_t hx = rx * kQuarterHandle / 65536, hy = ry * kQuarterHandle / 65536;
    int64_t right = x + w, bottom = y + h;
    auto f = [](int64_t doubled) { return float(doubled) * 0.5f; };
    // Starts on the top edge where the right-hand corner begins, then goes down the right side,
    // along the bottom and up the left side. The top edge itself is drawn by the close at the end.
    GMoveTo(f(right - rx), f(y));
    GCubicTo(f(right - rx + hx), f(y), f(right), f(y + ry - hy), f(right), f(y + ry));
    GLineTo(f(right), f(bottom - ry));
    GCubicTo(f(right), f(bottom - ry + hy), f(right - rx + hx), f(bottom), f(right - rx),
             f(bottom));
    GLineTo(f(x + rx), f(bottom));
    GCubicTo(f(x + rx - hx), f(bottom), f(x), f(bottom - ry + hy), f(x), f(bottom - ry));
    GLineTo(f(x), f(y + ry));
    GCubicTo(f(x), f(y + ry - hy), f(x + rx - hx), f(y), f(x + rx), f(y));
    GClose();
}

void QVContext::AddArc(const QVGRectangle& r, uint32_t start, uint32_t angle, bool pie) {
    // With nothing to draw, no point is added; the caller then strokes or fills an empty path.
    if (r.width == 0 || r.height == 0 || angle == 0) return;
    // Centre and radii are kept doubled. For x 10 and width 20, cx is 40 and rx is 20, which Half
    // turns into a centre of 20 and a radius of 10.
    double cx = double(int64_t(2.0 * r.x + r.width)), cy = double(int64_t(2.0 * r.y + r.height));
    double rx = double(int64_t(r.width)), ry = double(int64_t(r.height));
    angle = std::min<uint32_t>(angle, 360);
    uint32_t from = start % 360;
    uint32_t remaining = angle;
    bool first = true;
    while (remaining > 0) {
        // Angles are in degrees from the right-hand side, growing toward smaller y. Pieces end at
        // the quarter turns, so one cubic never spans more than 90 degrees: start 30 and angle 100
        // give 30 to 90 and 90 to 130. from may pass 360, which CosDegrees and SinDegrees accept.
        uint32_t piece = std::min(remaining, 90 - from % 90);
        double s = from, e = from + piece;
        double kx, ky;
        // A full quarter uses the same constant as the rounded corners, so an arc and a corner of
        // the same size get the same curve.
        if (piece == 90) {
            kx = double(int64_t(rx) * kQuarterHandle / 65536);
            ky = double(int64_t(ry) * kQuarterHandle / 65536);
        } else {
            // The usual cubic handle for an arc, 4/3 of the tangent of a quarter of its angle;
            // dividing by 720 gives that quarter in radians. For 60 degrees the handle is about
            // 0.357 of the radius.
            double m = 4 * std::tan((e - s) * kPi / 720.0);
            kx = double(int64_t(rx * m / 3));
            ky = double(int64_t(ry * m / 3));
        }
        double cs = CosDegrees(s), ss = SinDegrees(s), ce = CosDegrees(e), se = SinDegrees(e);
        if (first) GMoveTo(Half(rx * cs + cx), Half(cy - ry * ss));
        // Each control point lies on the tangent at its end of the piece. The end point is
        // computed just as the next piece would compute its start, so the pieces meet exactly.
        GCubicTo(Half(rx * cs + cx - kx * ss), Half(cy - ry * ss - ky * cs),
                 Half(kx * se + rx * ce + cx), Half(ky * ce + cy - ry * se), Half(rx * ce + cx),
                 Half(cy - ry * se));
        first = false;
        from += piece;
        remaining -= piece;
    }
    // A pie runs through the centre back to the start. Without it a full circle is closed, so its
    // ends join, and a shorter arc stays open.
    if (pie) {
        GLineTo(float(cx * 0.5), float(cy * 0.5));
        GClose();
    } else if (angle >= 360) {
        GClose();
    }
}

void QVContext::DrawRoundRect(const QVRectangle& rectangle, uint16_t radius, bool inside) {
    char text[64];
    FormatRectangle("DrawRoundRect", rectangle, text, sizeof text);
    Record("%s %u%s", text, unsigned(radius), inside ? " inside" : "");
    GBeginPath();
    // The radius argument is the full width of the corner's ellipse: 10 gives corners 5 wide. It
    // is not reduced by the inset, only limited by AddRoundedRect.
    AddRoundedRect(Inset(rectangle, StrokeInset(inside)), radius / 2.0f);
    GStroke();
}

void QVContext::FillRoundRect(const QVRectangle& rectangle, uint16_t radius, bool inside) {
    char text[64];
    FormatRectangle("FillRoundRect", rectangle, text, sizeof text);
    Record("%s %u%s", text, unsigned(radius), inside ? " inside" : "");
    GBeginPath();
    AddRoundedRect(Inset(rectangle, FillInset(inside)), radius / 2.0f);
    GFill();
}

void QVContext::DrawArc(const QVRectangle& rectangle, uint16_t start, uint16_t angle, bool inside) {
    char text[64];
    FormatRectangle("DrawArc", rectangle, text, sizeof text);
    Record("%s %u,%u%s", text, unsigned(start), unsigned(angle), inside ? " inside" : "");
    GBeginPath();
    // The last argument leaves the arc open, so just the curve is stroked; DrawSegment passes true
    // and strokes the two sides to the centre as well.
    AddArc(Inset(rectangle, StrokeInset(inside)), start, angle, false);
    GStroke();
}

void QVContext::DrawSegment(const QVRectangle& rectangle, uint16_t start, uint16_t angle,
                            bool inside) {
    char text[64];
    FormatRectangle("DrawSegment", rectangle, text, sizeof text);
    Record("%s %u,%u%s", text, unsigned(start), unsigned(angle), inside ? " inside" : "");
    GBeginPath();
    AddArc(Inset(rectangle, StrokeInset(inside)), start, angle, true);
    GStroke();
}

void QVContext::FillArc(const QVRectangle& rectangle, uint16_t start, uint16_t angle, bool inside) {
    Record("FillArc %d,%d,%u,%u %u,%u%s", rectangle.x, rectangle.y, unsigned(rectangle.width),
           unsigned(rectangle.height), unsigned(start), unsigned(angle), inside ? " inside" : "");
    GBeginPath();
    // Filled as a pie: the area includes the centre and is not the slice between the curve and its
    // chord.
    AddArc(Inset(rectangle, FillInset(inside)), start, angle, true);
    GFill();
}

// ---- Engine paths ---------------------------------------------------------------------------

bool QVContext::AddEnginePath(const QVPath* path) {
    if (path == nullptr) return false;
    uint32_t commands = 0, points = 0;
    path->GetLengths(commands, points);
    // 24.8 fixed point to half pixels, as the library's paths are filled.
    auto f = [](int32_t value) { return float(value >> 7) * 0.5f; };
    // p moves on by the numbers each command uses: 2 for a move or line, 4 for a quadratic, 6 for
    // a cubic and none for a close. A new command must advance it by its own count, or every later
    // point is read from the wrong place.
    const int32_t* p = path->coordinates;
    for (uint32_t i = 0; i < commands; ++i) {
        switch (path->commands[i]) {
            case kQVPathMoveTo:
                GMoveTo(f(p[0]), f(p[1]));
                p += 2;
                break;
            case kQVPathLineTo:
                GLineTo(f(p[0]), f(p[1]));
                p += 2;
                break;
            case kQVPathCubicTo:
                GCubicTo(f(p[0]), f(p[1]), f(p[2]), f(p[3]), f(p[4]), f(p[5]));
                p += 6;
                break;
            case kQVPathQuadraticTo:
                GQuadraticTo(f(p[0]), f(p[1]), f(p[2]), f(p[3]));
                p += 4;
                break;
            case kQVPathClose:
                GClose();
                break;
            default:
                break;
        }
    }
    return true;
}

void QVContext::DrawPath(const QVPath* path) {
    Record("DrawPath");
    GBeginPath();
    // A null path has begun an empty path by now, but is not stroked.
    if (!AddEnginePath(path)) return;
    GStroke();
}

void QVContext::FillPath(const QVPath* path, bool even_odd) {
    Record("FillPath%s", even_odd ? " evenodd" : "");
    if (path == nullptr) return;
    // The fill rule is part of the library's state. Saving around the fill keeps an even-odd rule
    // from applying to later shapes.
    GSave();
    if (even_odd) {
        RecordGraphics("SetFillRule 1");
        if (m_context != nullptr) QVGContextSetFillRule(m_context, kQVGFillRuleEvenOdd);
    }
    GBeginPath();
    (void)AddEnginePath(path);
    GFill();
    GRestore();
}

// ---- Images ---------------------------------------------------------------------------------

void QVContext::DrawImage(const QVImageDescriptor& image, int16_t sx, int16_t sy, uint16_t sw,
                          uint16_t sh, int16_t dx, int16_t dy) {
    Record("DrawImage %d,%d,%u,%u %d,%d%s", int(sx), int(sy), unsigned(sw), unsigned(sh), int(dx),
           int(dy), (image.flags & kQVImageDescriptorCentre) != 0 ? " nine" : "");
    if (image.image == nullptr) return;
    // Where the top left corner of the whole image falls, so that the source point lands on dx,dy:
    // sx 5 and dx 100 give x0 95.
    float x0 = float(dx - sx), y0 = float(dy - sy);
    float width = float(QVGImageGetWidth(image.image));
    float height = float(QVGImageGetHeight(image.image));
    // The scale is image pixels per unit, so 2 draws the image at half its pixel size. A scale of
    // 0 counts as 1, which also keeps the divisions below from dividing by zero.
    float x_scale = image.x_scale == 0 ? 1 : image.x_scale;
    float y_scale = image.y_scale == 0 ? 1 : image.y_scale;
    bool scaled = x_scale != 1 || y_scale != 1;
    bool transformed = (image.flags & kQVImageDescriptorTransform) != 0;
    GSave();
    // Nine-part drawing stretches along the axes only. An image turned or skewed by b or c is
    // drawn whole in the other branch, even if it has a centre.
    if ((image.flags & kQVImageDescriptorCentre) != 0 && image.transform.b == 0 &&
        image.transform.c == 0) {
        QVGRectangle c = image.centre;
        if (scaled) {
            // Scales about the image's corner, so x0,y0 stays where it is. The centre is
            // multiplied by the same scale to turn it into image pixels, which the source
            // rectangles use.
            GTranslate(x0, y0);
            GScale(1 / x_scale, 1 / y_scale);
            GTranslate(-x0, -y0);
            c = {c.x * x_scale, c.y * y_scale, c.width * x_scale, c.height * y_scale};
        }
        // The centre grows outward to whole image pixels, so no source piece splits one: x 3.4
        // with width 2.2 becomes 3 to 6.
        float e = std::floor(c.x), f = std::floor(c.y);
        float g = std::ceil(c.x + c.width) - e, k = std::ceil(c.y + c.height) - f;
        float mx = transformed ? image.transform.a : 1, my = transformed ? image.transform.d : 1;
        // The borders keep their size and the centre takes up all the stretch. An image 30 wide
        // with its centre at 10 to 20, drawn at 3 times the width, leaves 90 - 10 - 10 = 70 for
        // the centre.
        float left = std::max(0.0f, e), top = std::max(0.0f, f);
        float right = std::max(0.0f, width - (e + g)), bottom = std::max(0.0f, height - (f + k));
        QVGRectangle d = SnapToDevice(
            {x0 + left, y0 + top, width * mx - left - right, height * my - top - bottom});
        // Despite their names these are the far right and bottom edges, not sizes.
        float full_w = x0 + width * mx, full_h = y0 + height * my;
        // Each entry is source start, source size, target start, target size. Neighbours share the
        // edges d.x and d.x + d.width, so the snapped pieces meet without a gap or an overlap.
        float columns[3][4] = {{0, e, x0, d.x - x0},
                               {e, g, d.x, d.width},
                               {e + g, width - (e + g), d.x + d.width, full_w - (d.x + d.width)}};
        float rows[3][4] = {{0, f, y0, d.y - y0},
                            {f, k, d.y, d.height},
                            {f + k, height - (f + k), d.y + d.height, full_h - (d.y + d.height)}};
        for (const auto& row : rows)
            for (const auto& column : columns)
                GDrawRectOfImage(image.image, {column[0], row[0], column[1], row[1]},
                                 {column[2], row[2], column[3], row[3]}, image.filter);
    } else {
        // A shifted source is drawn whole and clipped to the target. The clip is set before the
        // matrix changes, so it stays in the caller's coordinates.
        if (sx != 0 || sy != 0) GClipToRect({float(dx), float(dy), float(sw), float(sh)});
        if (transformed) {
            // The two translations make the transform act about the image's corner instead of the
            // origin of the page.
            GTranslate(x0, y0);
            GConcat(image.transform);
            GTranslate(-x0, -y0);
        }
        if (scaled) {
            GTranslate(x0, y0);
            GScale(1 / x_scale, 1 / y_scale);
            GTranslate(-x0, -y0);
        }
        GDrawImage(image.image, {x0, y0, width, height}, image.filter);
    }
    GRestore();
}

// ---- The rest -------------------------------------------------------------------------------

void QVContext::AddLinkArea(QVStringRef text, const QVRectangle& rectangle) {
    // A link area draws nothing; it exists only as a line for the recorder, so without one there
    // is nothing to do.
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

// Widget (9) and menu (10) parts go to the platform's styles; false where none draw, and the
// caller then draws the part itself.
bool QVContext::DrawTheme(uint32_t type, const QVThemePartRecord* part) {
    Record("DrawTheme %u", unsigned(type));
    if (part == nullptr || m_context == nullptr || (type != 9 && type != 10)) return false;
    // The excluded rectangle counts only when the record says so; otherwise an empty one is
    // passed.
    QVThemePart drawn = {part->part, part->state, part->rect, part->clip,
                         part->exclude != 0 ? part->excluded : QVRectangle{0, 0, 0, 0}};
    return QVThemeDrawClassPart(m_context, part->theme, drawn);
}

bool QVContext::LockGContext(QVGContextRef& r_context) {
    Record("LockGContext");
    // Whatever the borrower changes in the library's state is undone by UnlockGContext, so the
    // calls must come in pairs. The context is lent without a retain, and it is null for a context
    // that only records, although the result is still true.
    GSave();
    r_context = m_context;
    return true;
}

void QVContext::UnlockGContext(QVGContextRef context) {
    Record("UnlockGContext");
    // The restore acts on the context handed back rather than through GRestore, so its log line is
    // written here. Callers must pass the one they got from LockGContext.
    RecordGraphics("Restore");
    if (context != nullptr) QVGContextRestore(context);
}

QVGAffineTransform QVContext::GetDeviceTransform() const {
    // The identity lets snapping and text measuring work without a context, as if units were
    // device pixels.
    return m_context != nullptr ? QVGContextGetDeviceTransform(m_context)
                                : QVGAffineTransformMakeIdentity();
}

QVColor QVContext::GetLightGrayColor() const {
    return {0xC0C0, 0xC0C0, 0xC0C0};
}

void QVImageDescriptorSetEncodedData(QVImageDescriptor& x_descriptor, QVImageRep* rep) {
    // Cleared first, so every early return leaves a descriptor without data and not with the
    // pointer of an earlier image.
    x_descriptor.data_kind = kQVImageDescriptorDataNone;
    x_descriptor.data = nullptr;
    x_descriptor.data_length = 0;
    if (rep == nullptr || rep->GetType() != kQVImageRepBytes) return;
    int32_t kind = kQVImageDescriptorDataNone;
    switch (rep->GetCompression()) {
        case kQVImageCompressionPNG:
            kind = kQVImageDescriptorDataPNG;
            break;
        case kQVImageCompressionGIF:
            kind = kQVImageDescriptorDataGIF;
            break;
        case kQVImageCompressionJPEG:
            kind = kQVImageDescriptorDataJPEG;
            break;
        default:
            return;
    }
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (!rep->GetEncodedBytes(bytes, length) || bytes == nullptr || length == 0) return;
    // The three fields are set together once the bytes are known to exist, so a kind other than
    // none comes with a pointer and a length above 0. The bytes are not copied: the descriptor
    // holds the pointer the rep gave out and relies on it staying valid.
    x_descriptor.data_kind = kind;
    x_descriptor.data = bytes;
    x_descriptor.data_length = length;
}
