// The frames of visual effects: the renderers that draw one step of an effect from the image
// shown before to the image after, the durations, and the clock that times the frames.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"
#include "graphics/region.h"

class QVStackSurface;
struct QVGImage;
typedef QVGImage* QVGImageRef;
struct QVVisualEffect;

// The words of the visual effect command as the parser stores them.
enum : uint32_t {
    kQVEffectBarnDoor = 14,
    kQVEffectCheckerboard = 16,
    kQVEffectDissolve = 17,
    kQVEffectIris = 18,
    kQVEffectPlain = 19,
    kQVEffectPush = 20,
    kQVEffectReveal = 21,
    kQVEffectScroll = 22,
    kQVEffectShrink = 23,
    kQVEffectStretch = 24,
    kQVEffectVenetianBlinds = 25,
    kQVEffectWipe = 27,
    kQVEffectZoom = 28,
    kQVEffectCurl = 47,
    kQVEffectFlip = 48,
};
enum : uint32_t {
    kQVEffectDirectionClose = 3,
    kQVEffectDirectionOpen = 4,
    kQVEffectDirectionIn = 5,
    kQVEffectDirectionOut = 6,
    kQVEffectDirectionDown = 7,
    kQVEffectDirectionLeft = 8,
    kQVEffectDirectionRight = 9,
    kQVEffectDirectionUp = 10,
    kQVEffectDirectionBottom = 11,
    kQVEffectDirectionCenter = 12,
    kQVEffectDirectionTop = 13,
};
enum : uint32_t {
    kQVEffectSpeedVery = 29,
    kQVEffectSpeedVerySlow = 30,
    kQVEffectSpeedSlow = 31,
    kQVEffectSpeedNormal = 32,
    kQVEffectSpeedFast = 33,
    kQVEffectSpeedVeryFast = 34,
};
enum : uint32_t {
    kQVEffectImageBlack = 37,
    kQVEffectImageCard = 38,
    kQVEffectImageGray = 39,
    kQVEffectImageInverse = 40,
    kQVEffectImageWhite = 41,
};

// One step of an effect. Both images are the area's size; their (0, 0) is its top-left.
struct QVVisualEffectFrame {
    QVGImageRef from;
    // None for "plain".
    QVGImageRef to;
    const QVVisualEffect* effect;
    // In device pixels.
    QVRectangle area;
    uint32_t step;
    uint32_t duration;
};

// Milliseconds: the rate divided by the speed's rank, at least 1; dissolve takes twice as long.
// "very" alone plays as very slow.
uint32_t QVVisualEffectDuration(uint32_t rate, uint32_t speed, uint32_t type);

// Whether the type draws frames.
bool QVVisualEffectHasRenderer(uint32_t type);

// Each draws the step of M of T milliseconds over the area D (device pixels) from A to B.
bool QVVisualEffectBarnDoor(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                            QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration);
bool QVVisualEffectCheckerboard(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                                QVGImageRef to, uint32_t direction, uint32_t step,
                                uint32_t duration);
bool QVVisualEffectDissolve(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                            QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration);
bool QVVisualEffectIris(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                        QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration);
bool QVVisualEffectPush(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                        QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration);
bool QVVisualEffectReveal(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                          QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration);
bool QVVisualEffectScroll(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                          QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration);
bool QVVisualEffectShrink(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                          QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration);
bool QVVisualEffectStretch(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                           QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration);
bool QVVisualEffectVenetianBlinds(const QVRectangle& area, QVStackSurface& surface,
                                  QVGImageRef from, QVGImageRef to, uint32_t direction,
                                  uint32_t step, uint32_t duration);
bool QVVisualEffectWipe(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                        QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration);
bool QVVisualEffectZoom(const QVRectangle& area, QVStackSurface& surface, QVGImageRef from,
                        QVGImageRef to, uint32_t direction, uint32_t step, uint32_t duration);

// The window-update callbacks: the from image over the area, and the effect's frame (false for
// a type that draws none).
bool QVVisualEffectDrawStart(QVStackSurface* surface, QVGRegionRef region,
                             const QVVisualEffectFrame& frame);
bool QVVisualEffectDrawFrame(QVStackSurface* surface, QVGRegionRef region,
                             const QVVisualEffectFrame& frame);

// What times the frames: the system's clock and the display's waits; tests give their own.
class QVVisualEffectClock {
public:
    virtual ~QVVisualEffectClock() = default;
    // Seconds.
    virtual double Now();
    // Runs the event loop until the time; true when the engine is quitting.
    [[nodiscard]] virtual bool WaitUntil(double time);
    // The sound's head start: ends early on any event; true when the engine is quitting.
    [[nodiscard]] virtual bool WaitForSound(double seconds);
};
