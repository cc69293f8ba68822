// The edit tools of a graphic: the gradient editor's three handles (from, to, via) and the
// polygon editor's handle on every vertex. The graphic owns at most one at a time.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"

class QVContext;
class QVGraphic;
struct QVGradient;

// The edit modes.
enum : uint32_t {
    kQVGraphicEditNone = 0,
    kQVGraphicEditFillGradient = 1,
    kQVGraphicEditStrokeGradient = 2,
    kQVGraphicEditPolygon = 3,
};

class QVGraphicEditTool {
public:
    virtual ~QVGraphicEditTool() = default;
    // Each answers whether the pointer was taken.
    virtual bool MouseDown(int16_t x, int16_t y) = 0;
    virtual bool MouseMove(int16_t x, int16_t y) = 0;
    virtual bool MouseUp() = 0;
    virtual void Draw(QVContext& context) = 0;
    // The handle under the point, or -1.
    virtual int32_t HitTest(int16_t x, int16_t y) = 0;
    // The union of the handle squares.
    virtual QVRectangle GetHandlesRect() = 0;
    virtual uint32_t GetMode() const = 0;
};

// The tool of a mode for the graphic, or none (no gradient for a gradient mode, an unknown mode
// or no memory).
QVGraphicEditTool* QVGraphicEditToolCreate(QVGraphic& graphic, uint32_t mode);
