// The drawing helpers the controller strip and its pop-ups share: boxes, colours and the shapes,
// each also told to the context's graphics recorder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine/images/context.h"
#include "engine/platform/geometry.h"
#include "graphics/context.h"

namespace qv_player_draw {

inline constexpr int32_t kStripHeight = 26;
inline constexpr uint32_t kControlModifier = 0x2;
inline constexpr uint32_t kAltModifier = 0x4;

struct Box {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

inline Box BoxOf(const QVRectangle& r) {
    return Box{r.x, r.y, r.width, r.height};
}

inline QVRectangle RectOf(const Box& b) {
    if (b.w <= 0 || b.h <= 0) return QVRectangle{int16_t(b.x), int16_t(b.y), 0, 0};
    return QVRectangle{int16_t(b.x), int16_t(b.y), uint16_t(b.w), uint16_t(b.h)};
}

inline bool Inside(const QVRectangle& r, int32_t x, int32_t y) {
    return r.width != 0 && r.height != 0 && x >= r.x && y >= r.y && x < r.x + r.width &&
           y < r.y + r.height;
}

// span × time / duration, the product before the quotient; split so that the product stays in
// 64 bits for any time the strip can show.
inline int64_t Scale(int64_t span, uint64_t time, uint64_t duration) {
    if (duration == 0) return 0;
    uint64_t whole = time / duration, rest = time % duration;
    return int64_t(whole) * span + int64_t(rest) * span / int64_t(duration);
}

// Time from a pixel offset into a span: duration × offset / span.
inline uint64_t TimeAt(uint64_t duration, int32_t offset, int32_t span) {
    if (span <= 0 || offset <= 0) return 0;
    return (duration / uint64_t(span)) * uint64_t(offset) +
           (duration % uint64_t(span)) * uint64_t(offset) / uint64_t(span);
}

struct Rgb {
    float r, g, b;
};

inline Rgb RgbOf(const QVColor& c) {
    return Rgb{float(c.red) / 255.0f / 257.0f, float(c.green) / 255.0f / 257.0f,
               float(c.blue) / 255.0f / 257.0f};
}

// The shapes of the strip on the graphics context, each also told to the context's graphics
// recorder so that what is drawn can be followed without pixels.
class Painter {
public:
    Painter(QVContext& context, QVGContextRef g) : context_(context), g_(g) {}

    void Colour(const Rgb& c) {
        Tell("SetFillColor %g,%g,%g", double(c.r), double(c.g), double(c.b));
        if (g_ != nullptr) {
            QVGContextSetFillRGBAColor(g_, c.r, c.g, c.b, 1.0f);
            QVGContextSetStrokeRGBAColor(g_, c.r, c.g, c.b, 1.0f);
        }
    }
    void Grey(float level) { Colour(Rgb{level, level, level}); }
    void FillRect(float x, float y, float w, float h) {
        Tell("FillRect %g,%g,%g,%g", double(x), double(y), double(w), double(h));
        if (g_ == nullptr) return;
        QVGContextBeginPath(g_);
        QVGContextAddRectangle(g_, QVGRectangle{x, y, w, h});
        QVGContextFill(g_);
    }
    void FillRoundRect(float x, float y, float w, float h, float radius) {
        Tell("FillRoundRect %g,%g,%g,%g %g", double(x), double(y), double(w), double(h),
             double(radius));
        if (g_ == nullptr) return;
        QVGContextBeginPath(g_);
        QVGContextAddRoundedRectangle(g_, QVGRectangle{x, y, w, h}, QVGSize{radius, radius});
        QVGContextFill(g_);
    }
    void FillPolygon(const QVGPoint* points, uint32_t count) {
        Tell("FillPolygon %u %g,%g", unsigned(count), double(points[0].x), double(points[0].y));
        if (g_ == nullptr) return;
        QVGContextBeginPath(g_);
        QVGContextAddPolygon(g_, points, count);
        QVGContextFill(g_);
    }
    void StrokeLine(QVGPoint from, QVGPoint to, float width) {
        Tell("StrokeLine %g,%g %g,%g %g", double(from.x), double(from.y), double(to.x),
             double(to.y), double(width));
        if (g_ == nullptr) return;
        QVGContextSetStrokeWidth(g_, width);
        QVGContextBeginPath(g_);
        QVGContextAddLine(g_, from, to);
        QVGContextStroke(g_);
    }
    // An inner shadow of the colour, offset by (dx, dy), over the shapes until EndLayer.
    void BeginShadowLayer(const Box& shape, QVGColor colour, float dx, float dy) {
        Tell("BeginLayer %d,%d,%d,%d shadow %08x %g,%g", int(shape.x), int(shape.y), int(shape.w),
             int(shape.h), unsigned(colour), double(dx), double(dy));
        if (g_ == nullptr) return;
        QVGLayerEffects effects{};
        effects.has_inner_shadow = true;
        effects.inner_shadow.color = colour;
        effects.inner_shadow.blend_mode = 0;
        effects.inner_shadow.x_offset = dx;
        effects.inner_shadow.y_offset = dy;
        QVGContextBeginWithEffects(
            g_, QVGRectangle{float(shape.x), float(shape.y), float(shape.w), float(shape.h)},
            effects);
    }
    void EndLayer() {
        Tell("EndLayer");
        if (g_ != nullptr) QVGContextEnd(g_);
    }
    // The thumb's look: light grey at the bottom, white in the middle, light grey at the top,
    // along the vertical line at axis_x from bottom to top.
    void FillKnob(QVGPoint centre, QVGSize radii, float axis_x, float bottom, float top) {
        Tell("FillKnob %g,%g %g,%g", double(centre.x), double(centre.y), double(radii.width),
             double(radii.height));
        if (g_ == nullptr) return;
        const float offsets[] = {0.0f, 0.5f, 1.0f};
        const QVGColor colours[] = {0xFFB7B7B7u, 0xFFFFFFFFu, 0xFFB7B7B7u};
        float span = bottom - top;
        QVGAffineTransform axis = {0.0f, top - bottom, span, 0.0f, axis_x, bottom};
        QVGContextSetFillGradient(g_, kQVGGradientKindLinear, offsets, colours, 3, false, false, 1,
                                  axis, 0);
        QVGContextBeginPath(g_);
        QVGContextAddEllipse(g_, centre, radii, 0.0f);
        QVGContextFill(g_);
    }

private:
    template <typename... Args>
    void Tell(const char* format, Args... args) {
        char line[200];
        std::snprintf(line, sizeof line, format, args...);
        context_.RecordGraphicsLine(line);
    }

    QVContext& context_;
    QVGContextRef g_;
};

// A point of a part given in fractions of its box.
inline QVGPoint At(const Box& r, float fx, float fy) {
    return QVGPoint{float(r.x) + fx * float(r.w), float(r.y) + fy * float(r.h)};
}

inline void FillBar(Painter& p, const Box& r, float fx, float fy, float fw, float fh) {
    QVGPoint corner = At(r, fx, fy);
    p.FillRect(corner.x, corner.y, fw * float(r.w), fh * float(r.h));
}

}  // namespace qv_player_draw
