// The library's own gradient shading: the seven gradient kinds with mirroring, wrapping, a
// repeat count and 2 × 2 supersampling, in fixed point where 1.0 of gradient space is 65535.
// A shading context is made per drawing and shades horizontal spans of device pixels.
#pragma once

#include <cstdint>

#include "graphics/paint.h"

struct QVGGradientRampEntry {
    int32_t offset;  // 0 to 65535
    QVGColor color;  // not premultiplied
    uint32_t slope;
};

class QVGGeneralizedGradientShaderContext {
public:
    // The paint's gradient under `matrix`, user space to device pixels.
    QVGGeneralizedGradientShaderContext(const QVGGeneralizedGradientPaint& paint,
                                        QVGAffineTransform matrix);
    ~QVGGeneralizedGradientShaderContext();
    QVGGeneralizedGradientShaderContext(const QVGGeneralizedGradientShaderContext&) = delete;
    QVGGeneralizedGradientShaderContext& operator=(const QVGGeneralizedGradientShaderContext&) =
        delete;

    // Premultiplied pixels x .. x + count − 1 of row y; without a shade function (a kind above 6,
    // or no ramp) the destination stays as it was.
    void ShadeSpan(int32_t x, int32_t y, uint32_t* destination, uint32_t count);

    // The parameter after the mirror, wrap and repeat adjustment, and the colour (not
    // premultiplied) the ramp gives it.
    int64_t Adjust(int64_t t) const;
    QVGColor ColorOf(int64_t t, uint32_t& io_entry) const;

    typedef void (*ShadeFunction)(QVGGeneralizedGradientShaderContext& context, int32_t x,
                                  uint32_t* destination, uint32_t count);

    QVGGradientRampEntry* ramp = nullptr;
    uint32_t ramp_count = 0;
    ShadeFunction shade = nullptr;
    // The inverse mapping: gradient units (× 65535) per device pixel, and at the row start.
    int64_t du_dx = 0;
    int64_t du_dy = 0;
    int64_t dv_dx = 0;
    int64_t dv_dy = 0;
    int64_t u_row = 0;
    int64_t v_row = 0;
    int32_t last_row = 0;
    int32_t repeat_count = 0;
    uint32_t flags = 0;  // bit 0 mirror, bit 1 wrap, bit 2 supersample
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    uint32_t* supersample = nullptr;
    uint32_t supersample_length = 0;
};

constexpr uint32_t kQVGGradientFlagMirror = 1;
constexpr uint32_t kQVGGradientFlagWrap = 2;
constexpr uint32_t kQVGGradientFlagSupersample = 4;
