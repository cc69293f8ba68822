// Edit tools of graphics: dragging a gradient's handles and a polygon's vertices.
#include "engine/controls/graphic_edit_tools.h"

#include <algorithm>
#include <new>

#include "engine/controls/graphic.h"
#include "engine/images/context.h"
#include "engine/objects/control.h"
#include "engine/platform/display.h"
#include "engine/script/static_names.h"

namespace {

// Lets the pointer drag a graphic's gradient points or polygon vertices and draws the round
// handles for them. The factory at the end picks an editor by mode; both editors change the
// graphic in place through the reference they hold. A drag starts when MouseDown hits a handle and
// stores its index and the pointer's offset, MouseMove then applies each new position, and MouseUp
// sets the index back to -1. With no drag running, MouseMove only tells whether the pointer is
// over a handle. Drawing, hit testing and the handles' bounds share the same square around a
// point, so they agree.
constexpr uint32_t kModifierShift = 0x1;

QVRectangle HandleAt(QVPoint point) {
    return QVRectangle{int16_t(point.x - kQVSelectionHandleSize / 2),
                       int16_t(point.y - kQVSelectionHandleSize / 2),
                       uint16_t(kQVSelectionHandleSize), uint16_t(kQVSelectionHandleSize)};
}

// The right and bottom edges are outside: a rectangle at x 10 with width 8 takes 10 to 17. The
// sums are 32-bit, so a rectangle near 32767 does not wrap.
bool Contains(const QVRectangle& rect, int16_t x, int16_t y) {
    return x >= rect.x && y >= rect.y && x < int32_t(rect.x) + rect.width &&
           y < int32_t(rect.y) + rect.height;
}

// An empty first rectangle is dropped, so callers can start from all zeros without pulling the
// origin into the result. Spans 10 to 18 and 30 to 38 give left 10 and width 28.
QVRectangle Union(const QVRectangle& a, const QVRectangle& b) {
    if (a.width == 0 || a.height == 0) return b;
    int32_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    int32_t right = std::max(int32_t(a.x) + a.width, int32_t(b.x) + b.width);
    int32_t bottom = std::max(int32_t(a.y) + a.height, int32_t(b.y) + b.height);
    return QVRectangle{int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)};
}

// Limits instead of wrapping: 40000 becomes 32767, where a bare cast would give -25536.
int16_t Clamp16(int64_t value) {
    return int16_t(std::clamp<int64_t>(value, -32768, 32767));
}

// The settings both editors draw their handles with.
void BeginHandles(QVContext& context, const QVGraphic& graphic) {
    context.SetOpacity(255);
    context.SetFunction(3);
    context.SetFillStyle(0);
    context.SetLineAttributes(1, 0, 1, 2);
    // Antialiasing follows the graphic's flag here; both Draw methods turn it off again when they
    // finish.
    context.SetAntialias((graphic.GetFlags() & kQVGraphicFlagAntialiased) != 0);
}

void DrawHandle(QVContext& context, QVPoint point) {
    context.FillArc(HandleAt(point), 0, 360, false);
}

// Drags the from, to and via points of one gradient. The gradient is looked up again in each call
// and never kept, so one that has gone away gives null, not a stale pointer.
class GradientEditor : public QVGraphicEditTool {
public:
    GradientEditor(QVGraphic& graphic, uint32_t mode) : graphic_(graphic), mode_(mode) {}

    bool MouseDown(int16_t x, int16_t y) override {
        QVGradient* gradient = Gradient();
        if (gradient == nullptr) return false;
        handle_ = HitTest(x, y);
        if (handle_ < 0) return false;
        // Via is later worked out from these starting points rather than from the last move, so
        // the rounding of the integer division does not add up during a drag.
        if (handle_ == kTo) {
            Uncapture(*gradient);
            start_to_ = gradient->to;
            start_via_ = gradient->via;
        }
        QVPoint point = *Handle(*gradient, handle_);
        // Keeps the handle from jumping to the pointer. A press at 103 on a point at 100 stores 3,
        // and a move to 110 then puts the point at 107.
        offset_ = QVPoint{int16_t(x - point.x), int16_t(y - point.y)};
        return true;
    }

    bool MouseMove(int16_t x, int16_t y) override {
        QVGradient* gradient = Gradient();
        if (handle_ < 0 || gradient == nullptr) return HitTest(x, y) >= 0;
        // Covers the handles' old place and so must come before any point changes; the second call
        // below covers the new place.
        graphic_.RedrawRect(GetHandlesRect());
        QVPoint p = {Clamp16(int32_t(x) - offset_.x), Clamp16(int32_t(y) - offset_.y)};
        bool shift = (gQVModifierState & kModifierShift) != 0;
        if (handle_ == kFrom) {
            // The distance must be taken before from is overwritten, since the other two points
            // move by it.
            int32_t dx = int32_t(p.x) - gradient->from.x, dy = int32_t(p.y) - gradient->from.y;
            gradient->from = p;
            // The whole gradient moves unless Shift holds the other points.
            if (!shift)
                for (QVPoint* point : {&gradient->to, &gradient->via})
                    *point = QVPoint{Clamp16(point->x + dx), Clamp16(point->y + dy)};
        } else if (handle_ == kTo) {
            gradient->to = p;
            // With Shift via stays put. Resetting the start points makes the current shape the new
            // base, so letting go of Shift in mid-drag does not make via jump.
            if (shift) {
                start_to_ = gradient->to;
                start_via_ = gradient->via;
            } else {
                // Via turns and scales with the to vector around from.
                const QVPoint& from = gradient->from;
                // This is a complex multiplication: w and c over d hold the scale and turn from
                // the old to vector to the new one. With from 0,0, start to 10,0, start via 0,10
                // and a drag to 0,20, d is 100, w is 0 and c is 200, so via becomes -20,0: a
                // quarter turn at twice the length. The products outgrow 32 bits.
                int64_t u = int64_t(start_to_.x) - from.x, v = int64_t(start_to_.y) - from.y;
                int64_t dx = int64_t(start_via_.x) - from.x, dy = int64_t(start_via_.y) - from.y;
                int64_t d = u * u + v * v;
                int64_t tx = int64_t(p.x) - from.x, ty = int64_t(p.y) - from.y;
                int64_t w = tx * u + ty * v;
                int64_t c = ty * u - tx * v;
                // When to started on top of from there is no direction to turn, so via is left
                // alone and the division by zero is avoided.
                if (d > 0)
                    gradient->via = QVPoint{Clamp16(from.x + (w * dx - c * dy) / d),
                                            Clamp16(from.y + (w * dy + c * dx) / d)};
            }
        } else {
            gradient->via = p;
        }
        Uncapture(*gradient);
        graphic_.RedrawRect(GetHandlesRect());
        graphic_.RedrawAll();
        // Sent last, when the gradient already holds its new points. It carries the pointer's
        // position, not the handle's.
        graphic_.SendMessageWithTwoNumbers(gQVNameMouseMove, x, y);
        return true;
    }

    bool MouseUp() override {
        bool dragging = handle_ >= 0;
        handle_ = -1;
        return dragging;
    }

    void Draw(QVContext& context) override {
        QVGradient* gradient = Gradient();
        if (gradient == nullptr) return;
        BeginHandles(context, graphic_);
        context.SetForeground(QVContext::GetBlackColor());
        context.DrawLine(gradient->from.x, gradient->from.y, gradient->to.x, gradient->to.y);
        context.DrawLine(gradient->from.x, gradient->from.y, gradient->via.x, gradient->via.y);
        for (int32_t handle : {kFrom, kTo, kVia})
            DrawHandle(context, *Handle(*gradient, handle));
        context.SetAntialias(false);
    }

    int32_t HitTest(int16_t x, int16_t y) override {
        QVGradient* gradient = Gradient();
        if (gradient == nullptr) return -1;
        // The reverse of the drawing order, so where handles overlap the one painted on top is
        // taken.
        for (int32_t handle : {kVia, kTo, kFrom})
            if (Contains(HandleAt(*Handle(*gradient, handle)), x, y)) return handle;
        return -1;
    }

    QVRectangle GetHandlesRect() override {
        QVGradient* gradient = Gradient();
        if (gradient == nullptr) return QVRectangle{0, 0, 0, 0};
        QVRectangle area = {0, 0, 0, 0};
        for (int32_t handle : {kFrom, kTo, kVia})
            area = Union(area, HandleAt(*Handle(*gradient, handle)));
        return area;
    }

    uint32_t GetMode() const override { return mode_; }

private:
    enum : int32_t { kFrom = 0, kTo = 1, kVia = 2 };

    QVGradient* Gradient() {
        return graphic_.GetGradientForEdit(mode_ == kQVGraphicEditFillGradient);
    }
    static QVPoint* Handle(QVGradient& gradient, int32_t handle) {
        // Any value other than from or to means via, so -1 must be ruled out before the call.
        return handle == kFrom ? &gradient.from : handle == kTo ? &gradient.to : &gradient.via;
    }
    static void Uncapture(QVGradient& gradient) {
        gradient.relative[0] = gradient.relative[1] = kQVGradientNotCaptured;
    }

    // Not owned; the graphic must outlive the tool.
    QVGraphic& graphic_;
    uint32_t mode_;
    int32_t handle_ = -1;
    QVPoint offset_ = {0, 0};
    QVPoint start_to_ = {0, 0};
    QVPoint start_via_ = {0, 0};
};

// Drags single vertices, addressed by their index in the graphic's point array. Separators count
// in that index but are never drawn or hit.
class PolygonEditor : public QVGraphicEditTool {
public:
    explicit PolygonEditor(QVGraphic& graphic) : graphic_(graphic) {}

    bool MouseDown(int16_t x, int16_t y) override {
        int32_t hit = HitTest(x, y);
        if (hit < 0) return false;
        const QVPoint* points = graphic_.GetPoints();
        uint32_t count = graphic_.GetPointCount();
        offset_ = QVPoint{int16_t(x - points[hit].x), int16_t(y - points[hit].y)};
        dragged_ = hit;
        twin_ = -1;
        // Only the first vertex of a segment needs the check for a twin: the search runs upward,
        // so a press on the shared corner of a closed segment finds its first vertex before its
        // last.
        bool begins = hit == 0 || QVPointIsSeparator(points[hit - 1]);
        if (begins) {
            uint32_t last = uint32_t(hit);
            while (last + 1 < count && !QVPointIsSeparator(points[last + 1]))
                ++last;
            // A closed segment's ends move together.
            if (last != uint32_t(hit) && points[last].x == points[hit].x &&
                points[last].y == points[hit].y) {
                // For points 0 to 3 with 0 equal to 3, a press on 0 gives dragged 3 and twin 0.
                dragged_ = int32_t(last);
                twin_ = hit;
            }
        }
        return true;
    }

    bool MouseMove(int16_t x, int16_t y) override {
        if (dragged_ < 0) return HitTest(x, y) >= 0;
        int16_t px = Clamp16(int32_t(x) - offset_.x), py = Clamp16(int32_t(y) - offset_.y);
        // The last argument is true in just one call per move: this one for a lone vertex, the
        // twin's for a pair.
        graphic_.MovePoint(uint32_t(dragged_), px, py, twin_ < 0);
        if (twin_ >= 0) graphic_.MovePoint(uint32_t(twin_), px, py, true);
        return true;
    }

    bool MouseUp() override {
        bool dragging = dragged_ >= 0;
        dragged_ = twin_ = -1;
        return dragging;
    }

    void Draw(QVContext& context) override {
        uint32_t count = graphic_.GetPointCount();
        if (count == 0) return;
        BeginHandles(context, graphic_);
        context.SetForeground(QVContext::GetBlackColor());
        const QVPoint* points = graphic_.GetPoints();
        for (uint32_t i = 0; i < count; ++i)
            if (!QVPointIsSeparator(points[i])) DrawHandle(context, points[i]);
        context.SetAntialias(false);
    }

    int32_t HitTest(int16_t x, int16_t y) override {
        const QVPoint* points = graphic_.GetPoints();
        for (uint32_t i = 0; i < graphic_.GetPointCount(); ++i)
            if (!QVPointIsSeparator(points[i]) && Contains(HandleAt(points[i]), x, y))
                return int32_t(i);
        return -1;
    }

    QVRectangle GetHandlesRect() override {
        QVRectangle area = {0, 0, 0, 0};
        const QVPoint* points = graphic_.GetPoints();
        for (uint32_t i = 0; i < graphic_.GetPointCount(); ++i)
            if (!QVPointIsSeparator(points[i])) area = Union(area, HandleAt(points[i]));
        return area;
    }

    uint32_t GetMode() const override { return kQVGraphicEditPolygon; }

private:
    QVGraphic& graphic_;
    int32_t dragged_ = -1;
    int32_t twin_ = -1;
    QVPoint offset_ = {0, 0};
};

}  // namespace

// The caller gets a new object to delete. A polygon tool is made even for a graphic without
// points; it then draws and hits nothing.
QVGraphicEditTool* QVGraphicEditToolCreate(QVGraphic& graphic, uint32_t mode) {
    switch (mode) {
        case kQVGraphicEditFillGradient:
        case kQVGraphicEditStrokeGradient:
            if (graphic.GetGradientForEdit(mode == kQVGraphicEditFillGradient) == nullptr)
                return nullptr;
            return new (std::nothrow) GradientEditor(graphic, mode);
        case kQVGraphicEditPolygon:
            return new (std::nothrow) PolygonEditor(graphic);
        default:
            return nullptr;
    }
}
