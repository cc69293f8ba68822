// The visual effects' renderers: each step is a few composites of the two images.
#include "engine/stacks/visual_effect_frames.h"

#include "engine/images/stack_surface.h"
#include "engine/objects/globals.h"
#include "engine/objects/visual_effects.h"
#include "engine/platform/display.h"
#include "engine/platform/system.h"
#include "graphics/codes.h"

namespace {

// The checkerboard's squares and the blinds' bands, in device pixels.
constexpr int64_t kSquare = 64;
constexpr int64_t kBand = 64;

struct Geometry {
    int64_t x, y, w, h, m, t;
    float p;
};

Geometry GeometryOf(const QVRectangle& area, uint32_t step, uint32_t duration) {
    int64_t t = duration == 0 ? 1 : duration;
    int64_t m = step > t ? t : step;
    return {area.x, area.y, area.width, area.height, m, t, float(m) / float(t)};
}

QVGRectangle R(int64_t x, int64_t y, int64_t w, int64_t h) {
    return {float(x), float(y), float(w), float(h)};
}

// Draws failing only when the surface cannot; a renderer still reports its frame as drawn.
void Put(QVStackSurface& surface, QVGImageRef image, QVGRectangle source, QVGRectangle target,
         float opacity = 1, QVGBlendMode mode = kQVGBlendModeCopy) {
    (void)surface.CompositeImage(target, image, source, opacity, mode);
}

void Whole(QVStackSurface& surface, const Geometry& g, QVGImageRef image) {
    Put(surface, image, R(0, 0, g.w, g.h), R(g.x, g.y, g.w, g.h));
}

// The offset that push, reveal and wipe move by.
int64_t Travel(const Geometry& g, uint32_t direction) {
    bool across = direction == kQVEffectDirectionLeft || direction == kQVEffectDirectionRight;
    return g.m * (across ? g.w : g.h) / g.t;
}

bool Moves(uint32_t direction) {
    return direction == kQVEffectDirectionDown || direction == kQVEffectDirectionLeft ||
           direction == kQVEffectDirectionRight || direction == kQVEffectDirectionUp;
}

// The from image moved by e in the direction, at its size.
void MoveFrom(QVStackSurface& surface, const Geometry& g, QVGImageRef from, uint32_t direction,
              int64_t e) {
    int64_t x = g.x, y = g.y;
    switch (direction) {
        case kQVEffectDirectionDown:
            y += e;
            break;
        case kQVEffectDirectionLeft:
            x -= e;
            break;
        case kQVEffectDirectionRight:
            x += e;
            break;
        default:
            y -= e;
            break;
    }
    Put(surface, from, R(0, 0, g.w, g.h), R(x, y, g.w, g.h));
}

}  // namespace

uint32_t QVVisualEffectDuration(uint32_t rate, uint32_t speed, uint32_t type) {
    uint32_t rank = speed > kQVEffectSpeedVery ? speed - kQVEffectSpeedVery : 1;
    uint32_t duration = rate / rank;
    if (duration == 0) duration = 1;
    if (type == kQVEffectDissolve) duration = duration > 0x7fffffffu ? 0xffffffffu : duration * 2;
    return duration;
}

bool QVVisualEffectHasRenderer(uint32_t type) {
    switch (type) {
        case kQVEffectBarnDoor:
        case kQVEffectCheckerboard:
        case kQVEffectDissolve:
        case kQVEffectIris:
        case kQVEffectPush:
        case kQVEffectReveal:
        case kQVEffectScroll:
        case kQVEffectShrink:
        case kQVEffectStretch:
        case kQVEffectVenetianBlinds:
        case kQVEffectWipe:
        case kQVEffectZoom:
            return true;
        default:
            return false;
    }
}

bool QVVisualEffectBarnDoor(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                            QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration) {
    Geometry g = GeometryOf(area, step, duration);
    if (direction == kQVEffectDirectionClose) {
        Whole(surface, g, to);
        int64_t e = (g.w / 2) * g.m / g.t, b = (g.t - g.m) * g.w / g.t;
        Put(surface, from, R(e, 0, b, g.h), R(g.x + e, g.y, b, g.h));
    } else {
        Whole(surface, g, from);
        int64_t e = (g.w / 2) * (g.t - g.m) / g.t, b = g.m * g.w / g.t;
        Put(surface, to, R(e, 0, b, g.h), R(g.x + e, g.y, b, g.h));
    }
    return true;
}

bool QVVisualEffectCheckerboard(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                                QVGImageRef to, uint32_t, uint32_t step, uint32_t duration) {
    Geometry g = GeometryOf(area, step, duration);
    Whole(surface, g, from);
    int64_t m = 2 * kSquare * g.m / g.t;
    if (g.w == 0) return true;
    for (int64_t k = 0; k * kSquare < g.w; ++k)
        for (int64_t u = (k % 2 == 0) ? 0 : -kSquare; u < g.h; u += 2 * kSquare)
            Put(surface, to, R(k * kSquare, u, kSquare, m),
                R(g.x + k * kSquare, g.y + u, kSquare, m));
    return true;
}

bool QVVisualEffectDissolve(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                            QVGImageRef to, uint32_t, uint32_t step, uint32_t duration) {
    Geometry g = GeometryOf(area, step, duration);
    Put(surface, from, R(0, 0, g.w, g.h), R(g.x, g.y, g.w, g.h), 1, kQVGBlendModeSourceOver);
    Put(surface, to, R(0, 0, g.w, g.h), R(g.x, g.y, g.w, g.h), g.p, kQVGBlendModeSourceOver);
    return true;
}

bool QVVisualEffectIris(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                        QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration) {
    Geometry g = GeometryOf(area, step, duration);
    bool closing = direction == kQVEffectDirectionClose;
    float part = closing ? g.p : 1 - g.p;
    float open = closing ? 1 - g.p : g.p;
    int64_t ox = int64_t(float(g.w / 2) * part), oy = int64_t(float(g.h / 2) * part);
    int64_t cw = int64_t(float(g.w) * open), ch = int64_t(float(g.h) * open);
    Whole(surface, g, closing ? to : from);
    Put(surface, closing ? from : to, R(ox, oy, cw, ch), R(g.x + ox, g.y + oy, cw, ch));
    return true;
}

bool QVVisualEffectPush(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                        QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration) {
    Geometry g = GeometryOf(area, step, duration);
    if (!Moves(direction)) return true;
    int64_t e = Travel(g, direction);
    MoveFrom(surface, g, from, direction, e);
    int64_t x = g.x, y = g.y;
    switch (direction) {
        case kQVEffectDirectionDown:
            y += e - g.h;
            break;
        case kQVEffectDirectionLeft:
            x += g.w - e;
            break;
        case kQVEffectDirectionRight:
            x += e - g.w;
            break;
        default:
            y += g.h - e;
            break;
    }
    Put(surface, to, R(0, 0, g.w, g.h), R(x, y, g.w, g.h));
    return true;
}

bool QVVisualEffectReveal(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                          QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration) {
    Geometry g = GeometryOf(area, step, duration);
    if (!Moves(direction)) return true;
    int64_t e = Travel(g, direction);
    MoveFrom(surface, g, from, direction, e);
    switch (direction) {
        case kQVEffectDirectionDown:
            Put(surface, to, R(0, 0, g.w, e), R(g.x, g.y, g.w, e));
            break;
        case kQVEffectDirectionLeft:
            Put(surface, to, R(g.w - e, 0, e, g.h), R(g.x + g.w - e, g.y, e, g.h));
            break;
        case kQVEffectDirectionRight:
            Put(surface, to, R(0, 0, e, g.h), R(g.x, g.y, e, g.h));
            break;
        default:
            Put(surface, to, R(0, g.h - e, g.w, e), R(g.x, g.y + g.h - e, g.w, e));
            break;
    }
    return true;
}

bool QVVisualEffectScroll(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                          QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration) {
    Geometry g = GeometryOf(area, step, duration);
    Whole(surface, g, from);
    if (!Moves(direction)) return true;
    int64_t down = int64_t(float(g.h) * g.p), across = int64_t(float(g.w) * g.p);
    int64_t x = g.x, y = g.y;
    switch (direction) {
        case kQVEffectDirectionDown:
            y += down - g.h;
            break;
        case kQVEffectDirectionLeft:
            x += g.w - across;
            break;
        case kQVEffectDirectionRight:
            x += across - g.w;
            break;
        default:
            y += g.h - down;
            break;
    }
    Put(surface, to, R(0, 0, g.w, g.h), R(x, y, g.w, g.h));
    return true;
}

bool QVVisualEffectShrink(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                          QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration) {
    Geometry g = GeometryOf(area, step, duration);
    int64_t o = g.m * g.h / g.t, band = g.h - o;
    // Any other direction shrinks towards the centre.
    int64_t f = direction == kQVEffectDirectionBottom ? o
                : direction == kQVEffectDirectionTop  ? 0
                                                      : o / 2;
    Put(surface, from, R(0, 0, g.w, g.h), R(g.x, g.y + f, g.w, band));
    if (f > 0) Put(surface, to, R(0, 0, g.w, f), R(g.x, g.y, g.w, f));
    if (f + band < g.h)
        Put(surface, to, R(0, f + band, g.w, g.h - f - band),
            R(g.x, g.y + f + band, g.w, g.h - f - band));
    return true;
}

bool QVVisualEffectStretch(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                           QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration) {
    Geometry g = GeometryOf(area, step, duration);
    int64_t grown = g.m * g.h / g.t;
    int64_t f = direction == kQVEffectDirectionBottom ? g.h - grown
                : direction == kQVEffectDirectionTop  ? 0
                                                      : (g.h - grown) / 2;
    Whole(surface, g, from);
    Put(surface, to, R(0, 0, g.w, g.h), R(g.x, g.y + f, g.w, grown));
    return true;
}

bool QVVisualEffectVenetianBlinds(const QVRectangle& area, QVStackSurface& surface,
                                  QVGImageRef from, QVGImageRef to, uint32_t, uint32_t step,
                                  uint32_t duration) {
    Geometry g = GeometryOf(area, step, duration);
    Whole(surface, g, from);
    int64_t o = g.m * kBand / g.t;
    for (int64_t s = 0; s <= g.h; s += kBand)
        Put(surface, to, R(0, s, g.w, o), R(g.x, g.y + s, g.w, o));
    return true;
}

bool QVVisualEffectWipe(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                        QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration) {
    Geometry g = GeometryOf(area, step, duration);
    if (!Moves(direction)) return true;
    int64_t e = Travel(g, direction);
    switch (direction) {
        case kQVEffectDirectionDown:
            Put(surface, from, R(0, e, g.w, g.h - e), R(g.x, g.y + e, g.w, g.h - e));
            Put(surface, to, R(0, 0, g.w, e), R(g.x, g.y, g.w, e));
            break;
        case kQVEffectDirectionLeft:
            Put(surface, from, R(0, 0, g.w - e, g.h), R(g.x, g.y, g.w - e, g.h));
            Put(surface, to, R(g.w - e, 0, e, g.h), R(g.x + g.w - e, g.y, e, g.h));
            break;
        case kQVEffectDirectionRight:
            Put(surface, from, R(e, 0, g.w - e, g.h), R(g.x + e, g.y, g.w - e, g.h));
            Put(surface, to, R(0, 0, e, g.h), R(g.x, g.y, e, g.h));
            break;
        default:
            Put(surface, from, R(0, 0, g.w, g.h - e), R(g.x, g.y, g.w, g.h - e));
            Put(surface, to, R(0, g.h - e, g.w, e), R(g.x, g.y + g.h - e, g.w, e));
            break;
    }
    return true;
}

bool QVVisualEffectZoom(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                        QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration) {
    Geometry g = GeometryOf(area, step, duration);
    bool opening = direction == kQVEffectDirectionOpen || direction == kQVEffectDirectionOut;
    float part = opening ? g.p : 1 - g.p;
    int64_t cw = int64_t(float(g.w) * part), ch = int64_t(float(g.h) * part);
    Whole(surface, g, opening ? from : to);
    Put(surface, opening ? to : from, R(0, 0, g.w, g.h),
        R(g.x + (g.w - cw) / 2, g.y + (g.h - ch) / 2, cw, ch));
    return true;
}

bool QVVisualEffectDrawStart(QVStackSurface* surface, QVGRegionRef,
                             const QVVisualEffectFrame& frame) {
    if (surface == nullptr || frame.from == nullptr) return false;
    const QVRectangle& d = frame.area;
    return surface->CompositeImage(R(d.x, d.y, d.width, d.height), frame.from,
                                   R(0, 0, d.width, d.height), 1, kQVGBlendModeCopy);
}

bool QVVisualEffectDrawFrame(QVStackSurface* surface, QVGRegionRef,
                             const QVVisualEffectFrame& frame) {
    if (surface == nullptr || frame.effect == nullptr || frame.to == nullptr) return false;
    auto draw = [&](auto renderer) {
        return renderer(frame.area, *surface, frame.from, frame.to, frame.effect->direction,
                        frame.step, frame.duration);
    };
    switch (frame.effect->effect) {
        case kQVEffectBarnDoor:
            return draw(QVVisualEffectBarnDoor);
        case kQVEffectCheckerboard:
            return draw(QVVisualEffectCheckerboard);
        case kQVEffectDissolve:
            return draw(QVVisualEffectDissolve);
        case kQVEffectIris:
            return draw(QVVisualEffectIris);
        case kQVEffectPush:
            return draw(QVVisualEffectPush);
        case kQVEffectReveal:
            return draw(QVVisualEffectReveal);
        case kQVEffectScroll:
            return draw(QVVisualEffectScroll);
        case kQVEffectShrink:
            return draw(QVVisualEffectShrink);
        case kQVEffectStretch:
            return draw(QVVisualEffectStretch);
        case kQVEffectVenetianBlinds:
            return draw(QVVisualEffectVenetianBlinds);
        case kQVEffectWipe:
            return draw(QVVisualEffectWipe);
        case kQVEffectZoom:
            return draw(QVVisualEffectZoom);
        default:
            return false;
    }
}

double QVVisualEffectClock::Now() {
    return QVSystemGetCurrentTime();
}

bool QVVisualEffectClock::WaitUntil(double time) {
    if (gQVDisplay == nullptr) return false;
    // A fixed time never moves, so no wait on it would end: the frames then follow at once.
    if (gQVSystemFixedTime != 0) return false;
    // A wait may come back a little early: the frame is not shown before its time.
    for (double left = time - Now(); left > 0; left = time - Now())
        if (gQVDisplay->Wait(left, true, false)) return true;
    return false;
}

bool QVVisualEffectClock::WaitForSound(double seconds) {
    return gQVDisplay != nullptr && gQVSystemFixedTime == 0 &&
           gQVDisplay->Wait(seconds, true, true);
}
