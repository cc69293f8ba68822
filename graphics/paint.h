// Paints: what colour every covered pixel gets. Solid colours, image patterns repeated under a
// transform, and gradients over colour ramps. Paints and ramps are immutable once made and
// shared by plain reference counts.
#pragma once

#include <cstdint>

#include "graphics/geometry.h"
#include "graphics/image.h"

// The gradient kinds of graphic objects and the canvas.
typedef int32_t QVGGradientKind;
enum : QVGGradientKind {
    kQVGGradientKindLinear = 0,
    kQVGGradientKindRadial = 1,
    kQVGGradientKindConical = 2,
    kQVGGradientKindDiamond = 3,
    kQVGGradientKindSpiral = 4,
    kQVGGradientKindXY = 5,
    kQVGGradientKindSqrtXY = 6,
};

// How a gradient continues beyond its axis.
typedef int32_t QVGGradientSpread;
enum : QVGGradientSpread {
    kQVGGradientSpreadPad = 0,
    kQVGGradientSpreadReflect = 1,
    kQVGGradientSpreadRepeat = 2,
};

// Where a paint is about to draw: the transform from user space to the pixels of the surface
// drawn into, and the part of those pixels the drawing may touch. Apply leaves a source
// pattern, in user space, that the caller owns.
struct QVGRasterPaint;

class QVGGradientRamp {
public:
    virtual ~QVGGradientRamp();
    virtual QVGGradientRamp* Retain();
    virtual void Release();

    float* offsets = nullptr;
    QVGColor* colors = nullptr;
    uint32_t count = 0;

private:
    int32_t m_references = 1;
};
typedef QVGGradientRamp* QVGGradientRampRef;

class QVGPaint {
public:
    virtual ~QVGPaint();
    virtual QVGPaint* Retain();
    virtual void Release();
    [[nodiscard]] virtual bool Apply(QVGRasterPaint& r_paint) const = 0;

private:
    int32_t m_references = 1;
};
typedef QVGPaint* QVGPaintRef;

class QVGSolidPaint : public QVGPaint {
public:
    explicit QVGSolidPaint(QVGColor color) : color(color) {}
    [[nodiscard]] bool Apply(QVGRasterPaint& r_paint) const override;
    QVGColor color;
};

class QVGPatternPaint : public QVGPaint {
public:
    QVGPatternPaint(QVGImageRef image, QVGAffineTransform transform, int32_t filter);
    ~QVGPatternPaint() override;
    [[nodiscard]] bool Apply(QVGRasterPaint& r_paint) const override;
    QVGImageRef image;
    QVGAffineTransform transform;  // image pixels to user space
    int32_t filter;
};

class QVGGradientPaint : public QVGPaint {
public:
    QVGGradientPaint(QVGGradientRampRef ramp, QVGGradientSpread spread,
                     QVGAffineTransform transform);
    ~QVGGradientPaint() override;
    QVGGradientRampRef ramp;  // one reference
    QVGGradientSpread spread;
    QVGAffineTransform transform;  // gradient space to user space
};

class QVGLinearGradientPaint : public QVGGradientPaint {
public:
    using QVGGradientPaint::QVGGradientPaint;
    [[nodiscard]] bool Apply(QVGRasterPaint& r_paint) const override;
    QVGPoint start{};
    QVGPoint end{};
};

class QVGRadialGradientPaint : public QVGGradientPaint {
public:
    using QVGGradientPaint::QVGGradientPaint;
    [[nodiscard]] bool Apply(QVGRasterPaint& r_paint) const override;
    QVGPoint centre{};
    float radius = 0;
};

class QVGConicalGradientPaint : public QVGGradientPaint {
public:
    using QVGGradientPaint::QVGGradientPaint;
    [[nodiscard]] bool Apply(QVGRasterPaint& r_paint) const override;
    QVGPoint start_centre{};
    float start_radius = 0;
    QVGPoint end_centre{};
    float end_radius = 0;
};

class QVGSweepGradientPaint : public QVGGradientPaint {
public:
    using QVGGradientPaint::QVGGradientPaint;
    [[nodiscard]] bool Apply(QVGRasterPaint& r_paint) const override;
    QVGPoint centre{};
};

class QVGGeneralizedGradientPaint : public QVGGradientPaint {
public:
    using QVGGradientPaint::QVGGradientPaint;
    [[nodiscard]] bool Apply(QVGRasterPaint& r_paint) const override;
    QVGGradientKind kind = 0;
    int32_t repeat_count = 1;
    int32_t filter = 0;
    bool mirror = false;
    bool wrap = false;
};

extern "C" {

[[nodiscard]] bool QVGSolidPaintCreateWithRGBA(float red, float green, float blue, float alpha,
                                               QVGPaintRef& r_paint);
// Retains the image.
[[nodiscard]] bool QVGPatternPaintCreate(QVGImageRef image, QVGAffineTransform transform,
                                         int32_t filter, QVGPaintRef& r_paint);
// A kind below 0 hands out no paint and succeeds; a negative repeat count, or one whose
// expanded ramp cannot be held, fails.
[[nodiscard]] bool QVGGradientPaintCreate(QVGGradientKind kind, const float* offsets,
                                          const QVGColor* colors, uint32_t count, bool mirror,
                                          bool wrap, int32_t repeat_count,
                                          QVGAffineTransform transform, int32_t filter,
                                          QVGPaintRef& r_paint);
[[nodiscard]] bool QVGGradientRampCreate(const float* offsets, const QVGColor* colors,
                                         uint32_t count, QVGGradientRampRef& r_ramp);
// Colours as red, green, blue, alpha floats, four per stop.
[[nodiscard]] bool QVGGradientRampCreateWithFloatColors(const float* offsets, const float* colors,
                                                        uint32_t count, QVGGradientRampRef& r_ramp);
// Each retains the ramp.
[[nodiscard]] bool QVGLinearGradientPaintCreate(QVGPoint start, QVGPoint end,
                                                QVGGradientRampRef ramp, QVGGradientSpread spread,
                                                QVGAffineTransform transform, QVGPaintRef& r_paint);
[[nodiscard]] bool QVGRadialGradientPaintCreate(QVGPoint centre, float radius,
                                                QVGGradientRampRef ramp, QVGGradientSpread spread,
                                                QVGAffineTransform transform, QVGPaintRef& r_paint);
[[nodiscard]] bool QVGConicalGradientPaintCreate(QVGPoint start_centre, float start_radius,
                                                 QVGPoint end_centre, float end_radius,
                                                 QVGGradientRampRef ramp, QVGGradientSpread spread,
                                                 QVGAffineTransform transform,
                                                 QVGPaintRef& r_paint);
void QVGPaintRelease(QVGPaintRef paint);

}  // extern "C"

// The library's shared opaque black, made by QVGInitialize: the default fill of new states.
QVGPaintRef QVGGetDefaultPaint(void);
// One colour component as a byte: × 255, limited to 0..255, truncated (NaN gives 0).
uint8_t QVGColorComponentToByte(float component);
// The shared paint's making and release, by the library's start and stop.
[[nodiscard]] bool QVGPaintsInitialize(void);
void QVGPaintsFinalize(void);
