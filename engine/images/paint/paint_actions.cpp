// The paint tools on the editable bitmap: an action starts at a press (its undo state taken),
// goes on with each move and ends at the release; brushes stamp into a stroke mask, the bucket
// floods, shapes preview over a snapshot, curves and polygons gather points.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>

#include "engine/exec/engine_settings.h"
#include "engine/images/context.h"
#include "engine/images/image_rep.h"
#include "engine/images/paint/paint_tools.h"
#include "engine/images/pattern.h"
#include "engine/platform/display.h"
#include "graphics/context.h"
#include "graphics/path.h"

namespace {

// The display's limit of points in one shape.
constexpr uint32_t kPointCapacity = 3500;
// Single bits of gQVModifierState, tested with a mask so that keys held together do not disturb
// each other.
constexpr uint32_t kShiftKey = 1;
constexpr uint32_t kControlKey = 2;
constexpr uint32_t kAltKey = 4;

// What the tools share across images: one action runs at a time.
struct PaintState {
    // Allocated at the first polygon or curve with room for kPointCapacity points, and freed by
    // QVPaintFreePoints. Only the first count entries are set.
    QVPoint* points = nullptr;
    uint32_t count = 0;
    // Set by a press of button 3 that starts an action, and cleared when the action ends.
    bool erase = false;
    // The current shape's or stroke's area, relative to the image.
    QVRectangle working = {0, 0, 0, 0};
    // What a press outside a selection made by select all or paste brings back; 0 for none.
    uint32_t restore_tool = 0;
};

PaintState& State() {
    // Shared by all images, so a second action must not start before the first has ended.
    static PaintState state;
    return state;
}

bool ShiftDown() {
    return (gQVModifierState & kShiftKey) != 0;
}

uint32_t Opaque(const QVColor& color) {
    // Each channel is shifted down by 8 bits and packed below a full alpha: a red of 0x80FF
    // contributes 0x80.
    return 0xFF000000u | (uint32_t(color.red >> 8) << 16) | (uint32_t(color.green >> 8) << 8) |
           uint32_t(color.blue >> 8);
}

// Both ends are included, whichever comes first: x from 7 to 3 gives left 3 and width 5. A single
// point therefore has size 1 by 1, not 0.
QVRectangle Spanned(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t left = std::min(x1, x2), top = std::min(y1, y2);
    return {int16_t(left), int16_t(top), uint16_t(std::abs(x2 - x1) + 1),
            uint16_t(std::abs(y2 - y1) + 1)};
}

QVRectangle Union(const QVRectangle& a, const QVRectangle& b) {
    // An empty rectangle stands for "nothing changed"; without these tests its corner at 0, 0
    // would stretch the union to the image origin.
    if (a.width == 0 || a.height == 0) return b;
    if (b.width == 0 || b.height == 0) return a;
    int32_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    int32_t right = std::max(a.x + int32_t(a.width), b.x + int32_t(b.width));
    int32_t bottom = std::max(a.y + int32_t(a.height), b.y + int32_t(b.height));
    return {int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)};
}

QVRectangle Grown(const QVRectangle& r, int32_t by) {
    // Grows on all four sides, so the size rises by twice the margin. The result may start at
    // negative coordinates; code that touches pixels has to clip it.
    return {int16_t(r.x - by), int16_t(r.y - by), uint16_t(r.width + 2 * by),
            uint16_t(r.height + 2 * by)};
}

bool IsShape(uint32_t tool) {
    return tool == kQVPaintToolLine || tool == kQVPaintToolOval || tool == kQVPaintToolRectangle ||
           tool == kQVPaintToolRegular || tool == kQVPaintToolRounded;
}

bool IsStroke(uint32_t tool) {
    return tool == kQVPaintToolBrush || tool == kQVPaintToolEraser || tool == kQVPaintToolSpray;
}

void SetColor(QVGContextRef context, bool fill, uint32_t color) {
    // Takes the channels of a packed colour and ignores its alpha: the paint is set fully opaque.
    float r = float((color >> 16) & 0xFF) / 255, g = float((color >> 8) & 0xFF) / 255,
          b = float(color & 0xFF) / 255;
    if (fill)
        QVGContextSetFillRGBAColor(context, r, g, b, 1);
    else
        QVGContextSetStrokeRGBAColor(context, r, g, b, 1);
}

// A pattern's image, locked for one step.
class LockedPattern {
public:
    LockedPattern() = default;
    // The destructor unlocks the image, so a copy would unlock it twice.
    LockedPattern(const LockedPattern&) = delete;
    LockedPattern& operator=(const LockedPattern&) = delete;
    ~LockedPattern() {
        if (image != nullptr) QVPatternUnlockImage(pattern, image);
    }
    bool Lock(QVPatternRef with) {
        if (with == nullptr) return false;
        QVGImageRef locked = nullptr;
        // The members are set only after the lock succeeded, so the destructor never unlocks an
        // image that was not obtained.
        if (!QVPatternLockImage(with, QVGAffineTransformMakeIdentity(), locked, transform))
            return false;
        pattern = with;
        image = locked;
        return true;
    }

    QVPatternRef pattern = nullptr;
    QVGImageRef image = nullptr;
    QVGAffineTransform transform = {1, 0, 0, 1, 0, 0};
};

// The paints of one shape: the brush fills, the pen strokes (the brush too with Alt), each its
// pattern when one is set, else its colour, opaque.
struct ShapePaints {
    // The context paints with these locked images, so the caller declares them before the context
    // and releases the context before they go out of scope.
    LockedPattern fill;
    LockedPattern stroke;
};

// A context over the premultiplied bitmap with the stroke settings, aliased so that shapes
// land on whole pixels; none when it cannot be made.
QVGContextRef ShapeContext(QVPaintClient& client, QVImageBitmap* bitmap, ShapePaints& r_paints) {
    QVGContextRef context = nullptr;
    if (!QVGContextCreateWithPixels(bitmap->width, bitmap->height, bitmap->stride, bitmap->data,
                                    true, context))
        return nullptr;
    QVGContextSetShouldAntialias(context, false);
    // A line size of 0 still gives width 1 here, so lines and curves stay visible; DrawShape
    // itself skips the outline of closed shapes at size 0.
    QVGContextSetStrokeWidth(context, gQVLineSize == 0 ? 1.0f : float(gQVLineSize));
    if (gQVRoundEnds) {
        QVGContextSetStrokeCapStyle(context, kQVGCapStyleRound);
        QVGContextSetStrokeJoinStyle(context, kQVGJoinStyleRound);
    } else {
        QVGContextSetStrokeCapStyle(context, kQVGCapStyleSquare);
        QVGContextSetStrokeJoinStyle(context, kQVGJoinStyleMiter);
        QVGContextSetStrokeMiterLimit(context, 1);
    }
    if (gQVDashes != nullptr && gQVDashCount != 0) {
        float lengths[64];
        // At most 64 dash lengths are used, the size of the array; further ones are dropped.
        uint32_t count = std::min<uint32_t>(gQVDashCount, 64);
        for (uint32_t i = 0; i < count; ++i)
            lengths[i] = float(gQVDashes[i]);
        QVGContextSetStrokeDashes(context, 0, lengths, count);
    }
    if (r_paints.fill.Lock(client.GetPaintPattern(false)))
        QVGContextSetFillPattern(context, r_paints.fill.image, r_paints.fill.transform,
                                 kQVGImageFilterNone);
    else
        SetColor(context, true, Opaque(gQVBrushColor));
    // GetPaintPattern(true) asks for the pen's pattern and false for the brush's. With Alt the
    // stroke takes the brush's pattern, and its colour below follows the same choice.
    bool alt = (gQVModifierState & kAltKey) != 0;
    if (r_paints.stroke.Lock(client.GetPaintPattern(!alt)))
        QVGContextSetStrokePattern(context, r_paints.stroke.image, r_paints.stroke.transform,
                                   kQVGImageFilterNone);
    else
        SetColor(context, false, Opaque(alt ? gQVBrushColor : gQVPenColor));
    return context;
}

// The stroke mask onto the bitmap: cleared through in erase mode, else the brush's pattern or
// colour.
void ApplyBrush(QVPaintClient& client, QVImageBitmap* bitmap, const QVPaintMask& mask,
                const QVRectangle& area, bool erase) {
    LockedPattern pattern;
    QVGRaster raster;
    // If the pattern cannot be locked or gives no raster, the plain colour is used instead, so the
    // stroke still leaves paint.
    if (!erase && pattern.Lock(client.GetPaintPattern(false)) &&
        QVGImageGetRaster(pattern.image, raster)) {
        QVPaintApplyMaskWithPattern(bitmap, mask, area, raster);
        return;
    }
    QVPaintApplyMask(bitmap, mask, area, erase, Opaque(gQVBrushColor));
}

}  // namespace

void QVPaintFreePoints() {
    // The count is reset with the pointer, as the polygon code relies on a non-null pointer to
    // mean that there are points to read.
    std::free(State().points);
    State().points = nullptr;
    State().count = 0;
}

// Gives up the stroke mask and the snapshot only; the undo bitmap is kept until FreeUndo.
void QVImageRepMutable::FreePaintBuffers() {
    QVPaintMaskDestroy(m_mask);
    QVImageBitmapDestroy(m_preview);
    m_preview = nullptr;
}

void QVImageRepMutable::RedrawRelative(QVPaintClient& client, const QVRectangle& area) {
    // Steps that changed nothing return an empty rectangle, which ends here without a redraw.
    if (area.width == 0 || area.height == 0) return;
    // The tools work relative to the image, the client in the coordinates of m_rect, so the origin
    // is added back.
    client.RedrawPaintArea(
        {int16_t(area.x + m_rect.x), int16_t(area.y + m_rect.y), area.width, area.height});
}

bool QVImageRepMutable::MouseDown(QVPaintClient& client, uint16_t button) {
    if (button != 1 && button != 3) return false;
    PaintState& state = State();
    // Only a press that begins an action may choose erase mode. During a polygon the other button
    // is a signal to finish, and must not turn the running action into an erasing one.
    if (button == 3 && !m_tracking) state.erase = true;
    uint32_t tool = client.GetPaintTool();
    if (m_tracking && m_tool == kQVPaintToolPolygon && state.points != nullptr) {
        QVPoint first = state.points[0];
        bool on_first = first.x == m_x && first.y == m_y;
        // The polygon ends with the button that did not start it, so the roles swap in erase mode:
        // started with 3, it ends with 1.
        bool other_button = button == (state.erase ? 1 : 3);
        if (on_first || other_button) {
            // Clicking on the first point adds it once more, which closes the outline. Ending with
            // the other button leaves it open.
            if (on_first && state.count < kPointCapacity) state.points[state.count++] = first;
            EndTool(client, m_tool);
            state.erase = false;
            return true;
        }
        // Stops one short of the capacity so that the closing point still has a slot.
        if (state.count < kPointCapacity - 1) state.points[state.count++] = {m_x, m_y};
        // The new snapshot includes the edge just drawn, so later moves restore the bitmap with
        // that edge in it and only the next band is erased. If the copy fails, the older snapshot
        // stays in use.
        QVImageBitmap* snapshot = nullptr;
        if (QVImageBitmapCopy(m_bitmap, snapshot)) {
            QVImageBitmapDestroy(m_preview);
            m_preview = snapshot;
        }
        m_anchor_x = m_x;
        m_anchor_y = m_y;
        return true;
    }
    // A press of another button during an action is swallowed, so the action goes on undisturbed.
    if (m_tracking) return true;
    BeginTool(client, tool);
    return true;
}

// Has to run before a tool touches a pixel, since both the client's undo record and m_undo take
// the bitmap as it is now.
void QVImageRepMutable::BeginUndoStep(QVPaintClient& client) {
    m_modified = true;
    // The undo record says the bitmap is busy while it is pushed.
    m_recording_undo = true;
    client.PushPaintUndo();
    m_recording_undo = false;
    QVImageBitmap* before = nullptr;
    if (QVImageBitmapCopy(m_bitmap, before)) {
        QVImageBitmapDestroy(m_undo);
        m_undo = before;
    }
}

void QVImageRepMutable::BeginTool(QVPaintClient& client, uint32_t tool) {
    PaintState& state = State();
    // The polygon's clicks may fall outside the image: they still come here.
    if (tool == kQVPaintToolPolygon) client.GrabPaintPointer(true);
    // The running action keeps its own tool: moves and the release use m_tool, even if the
    // client's current tool changes meanwhile.
    m_tool = tool;
    BeginUndoStep(client);
    m_anchor_x = m_x;
    m_anchor_y = m_y;
    QVRectangle changed = {0, 0, 0, 0};
    switch (tool) {
        case kQVPaintToolBrush:
        case kQVPaintToolEraser:
        case kQVPaintToolSpray:
            // Without a mask m_tracking stays false, so later moves and the release do nothing for
            // this press.
            if (!QVPaintMaskCreate(m_bitmap->width, m_bitmap->height, m_mask)) return;
            m_tracking = true;
            changed = StrokeStamps(client, tool);
            break;
        case kQVPaintToolBucket:
            // The fill is complete at the press: it redraws for itself and leaves m_tracking
            // false, so the release has no tool to end.
            BucketFill(client);
            return;
        case kQVPaintToolLine:
        case kQVPaintToolOval:
        case kQVPaintToolRectangle:
        case kQVPaintToolRegular:
        case kQVPaintToolRounded:
            BeginShape(client);
            changed = DrawShape(client, tool, false);
            break;
        case kQVPaintToolPencil:
            m_tracking = true;
            changed = PencilSegment();
            break;
        case kQVPaintToolSelect:
            BeginSelect(client);
            return;
        case kQVPaintToolPolygon:
        case kQVPaintToolCurve: {
            QVPoint* points = state.points;
            if (points == nullptr)
                points = static_cast<QVPoint*>(std::malloc(kPointCapacity * sizeof(QVPoint)));
            if (points == nullptr) {
                // The pointer was grabbed at the top of this method, and no EndTool will follow to
                // let it go.
                if (tool == kQVPaintToolPolygon) client.GrabPaintPointer(false);
                return;
            }
            state.points = points;
            if (tool == kQVPaintToolPolygon) {
                BeginShape(client);
                changed = DrawShape(client, tool, true);
            }
            // Set after BeginShape, which may snap the anchor: the first corner is the snapped
            // point, and a later click is compared with that one.
            state.points[0] = {m_anchor_x, m_anchor_y};
            state.count = 1;
            m_tracking = true;
            break;
        }
        default:
            return;
    }
    RedrawRelative(client, changed);
}

bool QVImageRepMutable::MouseMove(QVPaintClient& client, int16_t x, int16_t y) {
    // Stored even without an action, because a press carries no position and starts from the last
    // move.
    m_x = x;
    m_y = y;
    if (m_tracking) {
        RedrawRelative(client, ContinueTool(client, m_tool));
        return true;
    }
    // Another tool over the image lets a selection go.
    if (m_has_selection && client.GetPaintTool() != kQVPaintToolSelect) {
        QVRectangle area = m_selection;
        DropSelection();
        RedrawRelative(client, area);
    }
    return false;
}

QVRectangle QVImageRepMutable::ContinueTool(QVPaintClient& client, uint32_t tool) {
    PaintState& state = State();
    QVRectangle changed = {0, 0, 0, 0};
    switch (tool) {
        case kQVPaintToolBrush:
        case kQVPaintToolEraser:
        case kQVPaintToolSpray:
            changed = StrokeStamps(client, tool);
            // The next stamps start where these ended, so a fast drag leaves a continuous line
            // rather than separate dots.
            m_anchor_x = m_x;
            m_anchor_y = m_y;
            break;
        case kQVPaintToolCurve: {
            // Further points are ignored once the list is nearly full; the curve keeps what it has
            // until the release.
            if (state.points == nullptr || state.count >= kPointCapacity - 1) break;
            QVPoint last = state.points[state.count - 1];
            state.points[state.count++] = {m_x, m_y};
            ShapePaints paints;
            QVGContextRef context = ShapeContext(client, m_bitmap, paints);
            if (context == nullptr) break;
            // In erase mode points are still collected but nothing is drawn, here or in
            // FinishPoints.
            if (!state.erase) {
                QVGContextBeginPath(context);
                QVGContextAddLine(
                    context, {float(last.x - m_rect.x) + 0.5f, float(last.y - m_rect.y) + 0.5f},
                    {float(m_x - m_rect.x) + 0.5f, float(m_y - m_rect.y) + 0.5f});
                QVGContextStroke(context);
            }
            QVGContextRelease(context);
            // The margin is half the line width plus one pixel. A line size of 5 grows the box by
            // 3 on each side, enough for the half of the stroke beyond the end points.
            changed =
                Grown(Spanned(last.x - m_rect.x, last.y - m_rect.y, m_x - m_rect.x, m_y - m_rect.y),
                      gQVLineSize / 2 + 1);
            break;
        }
        case kQVPaintToolPolygon:
            changed = DrawShape(client, tool, true);
            break;
        case kQVPaintToolPencil:
            changed = PencilSegment();
            break;
        case kQVPaintToolSelect:
            changed = ContinueSelect(client);
            break;
        default:
            if (IsShape(tool)) changed = DrawShape(client, tool, false);
            break;
    }
    return changed;
}

bool QVImageRepMutable::MouseUp(QVPaintClient& client, uint16_t) {
    uint32_t tool = client.GetPaintTool();
    if (tool == kQVPaintToolBrowse || tool == kQVPaintToolHelp || tool == kQVPaintToolImage ||
        tool == kQVPaintToolPointer)
        return false;
    // A polygon lives on between clicks, so the release changes nothing and erase mode must be
    // kept too.
    if (m_tracking && m_tool == kQVPaintToolPolygon) return true;
    if (m_tracking) EndTool(client, m_tool);
    State().erase = false;
    return true;
}

bool QVImageRepMutable::DoubleDown(QVPaintClient&, uint16_t button) {
    PaintState& state = State();
    // Only the button that began the polygon counts: 3 in erase mode, else 1. DoubleUp uses the
    // same test and then finishes the shape.
    return m_tracking && m_tool == kQVPaintToolPolygon && button == (state.erase ? 3 : 1);
}

bool QVImageRepMutable::DoubleUp(QVPaintClient& client, uint16_t button) {
    PaintState& state = State();
    if (!m_tracking || m_tool != kQVPaintToolPolygon || button != (state.erase ? 3 : 1))
        return false;
    EndTool(client, m_tool);
    state.erase = false;
    return true;
}

// Ends whatever is running, including a polygon, which an ordinary release leaves open.
void QVImageRepMutable::EndToolIfTracking(QVPaintClient& client) {
    if (m_tracking) EndTool(client, m_tool);
    State().erase = false;
}

void QVImageRepMutable::EndTool(QVPaintClient& client, uint32_t tool) {
    // Cleared first, so the action counts as over before the finishing steps call the client.
    m_tracking = false;
    // Opaque paint only takes transparency away: the flags are settled once an action.
    if (IsStroke(tool) || tool == kQVPaintToolPencil) {
        QVPaintMaskDestroy(m_mask);
        QVImageBitmapCheckTransparency(m_bitmap);
        return;
    }
    if (IsShape(tool)) {
        // The last position drawn for good (a line in erase mode leaves nothing).
        RedrawRelative(client, DrawShape(client, tool, false, true));
        QVImageBitmapDestroy(m_preview);
        m_preview = nullptr;
        return;
    }
    if (tool == kQVPaintToolPolygon) {
        // The edge to where it ended stays, drawn now when a scripted drag drew no band.
        RedrawRelative(client, DrawShape(client, tool, true, true));
        QVImageBitmapDestroy(m_preview);
        m_preview = nullptr;
        client.GrabPaintPointer(false);
    }
    // Comes after the last band is drawn and its snapshot gone: the gathered points are then drawn
    // on top as one path, and the list is freed.
    if (tool == kQVPaintToolPolygon || tool == kQVPaintToolCurve) FinishPoints(client);
    if (tool == kQVPaintToolSelect) EndSelect(client);
}

void QVImageRepMutable::SetToolToRestore(uint32_t tool) {
    State().restore_tool = tool;
}

uint32_t QVImageRepMutable::GetToolToRestore() {
    return State().restore_tool;
}

// A press inside the selection starts to move it; a press outside drops it and starts a new one,
// or only returns to an earlier tool. BeginTool has already taken the undo state, so lifting
// pixels out can be undone.
void QVImageRepMutable::BeginSelect(QVPaintClient& client) {
    int32_t x = m_x - m_rect.x, y = m_y - m_rect.y;
    const QVRectangle old = m_selection;
    // The right and bottom edges are outside: a selection at x 10 with width 5 is hit from 10 to
    // 14.
    bool inside = m_has_selection && x >= old.x && y >= old.y && x < old.x + int32_t(old.width) &&
                  y < old.y + int32_t(old.height);
    if (inside) {
        client.SnapPaintPoint(m_x, m_y);
        m_anchor_x = m_x;
        m_anchor_y = m_y;
        bool copy = (gQVModifierState & kControlKey) != 0;
        if (m_floating == nullptr) {
            // Control leaves the pixels where they were: they are copied, not moved.
            QVImageBitmap* lifted = nullptr;
            // Copied before the area is cleared, and nothing is cleared if the copy fails, so the
            // pixels cannot be lost.
            if (!QVImageBitmapCopyRect(m_bitmap, old, lifted)) return;
            QVImageBitmapCheckTransparency(lifted);
            if (!copy) {
                QVImageBitmapClearRect(m_bitmap, old);
                QVImageBitmapCheckTransparency(m_bitmap);
            }
            m_floating = lifted;
        } else if (copy) {
            // The pixels already float, so Control puts a copy of them down at the present place
            // before the drag carries them on.
            StampSelection();
        }
        m_dragging = true;
        m_tracking = true;
        RedrawRelative(client, old);
        return;
    }
    uint32_t restore = State().restore_tool;
    if (m_has_selection) {
        DropSelection();
        RedrawRelative(client, Grown(old, 1));
    }
    // Cleared before the client is called, so the tool is brought back once only.
    State().restore_tool = 0;
    if (restore != 0) {
        client.RestorePaintTool(restore);
        return;
    }
    client.SnapPaintPoint(m_x, m_y);
    m_anchor_x = m_x;
    m_anchor_y = m_y;
    // A press outside the image starts at its nearest pixel: x = -5 becomes 0, and x = 120 in an
    // image 100 wide becomes 99.
    x = std::clamp<int32_t>(m_x - m_rect.x, 0, int32_t(m_bitmap->width) - 1);
    y = std::clamp<int32_t>(m_y - m_rect.y, 0, int32_t(m_bitmap->height) - 1);
    m_selection = {int16_t(x), int16_t(y), 1, 1};
    m_has_selection = true;
    m_tracking = true;
    client.HoldPaintSelection();
    RedrawRelative(client, Grown(m_selection, 1));
}

QVRectangle QVImageRepMutable::ContinueSelect(QVPaintClient& client) {
    client.SnapPaintPoint(m_x, m_y);
    QVRectangle old = m_selection;
    int32_t width = int32_t(m_bitmap->width), height = int32_t(m_bitmap->height);
    if (m_dragging) {
        // The selection stays inside the image; the anchor keeps what it could not move.
        int32_t nx = old.x + (m_x - m_anchor_x), ny = old.y + (m_y - m_anchor_y);
        // The lower bound of 0 for the limit matters for a selection larger than the image, where
        // clamp would otherwise get a maximum below its minimum.
        nx = std::clamp<int32_t>(nx, 0, std::max<int32_t>(width - old.width, 0));
        ny = std::clamp<int32_t>(ny, 0, std::max<int32_t>(height - old.height, 0));
        // The anchor moves only as far as the selection did. With a width of 10 at x 90 in an
        // image 100 wide, dragging 5 to the right moves neither; dragging 5 back then gives a
        // difference of 0, so the selection starts to follow only when the pointer is back at its
        // old grip.
        m_anchor_x = int16_t(m_anchor_x + (nx - old.x));
        m_anchor_y = int16_t(m_anchor_y + (ny - old.y));
        m_selection.x = int16_t(nx);
        m_selection.y = int16_t(ny);
    } else {
        int32_t ax = m_anchor_x - m_rect.x, ay = m_anchor_y - m_rect.y;
        int32_t px = m_x - m_rect.x, py = m_y - m_rect.y;
        if (ShiftDown()) {
            // Shift makes a square from the shorter side and keeps the direction of the drag: from
            // 10, 10 to 30, 18 the side is 8 and the corner becomes 18, 18.
            int32_t side = std::min(std::abs(px - ax), std::abs(py - ay));
            px = ax + (px < ax ? -side : side);
            py = ay + (py < ay ? -side : side);
        }
        if (gQVCentered) {
            // The anchor becomes the centre, its corner mirrored from the pointer's: anchor 10 and
            // pointer 18 span 2 to 18. This follows the Shift step so that the square is mirrored
            // whole.
            ax = 2 * ax - px;
            ay = 2 * ay - py;
        }
        int32_t left = std::clamp(std::min(ax, px), 0, width - 1);
        int32_t top = std::clamp(std::min(ay, py), 0, height - 1);
        int32_t right = std::clamp(std::max(ax, px), 0, width - 1);
        int32_t bottom = std::clamp(std::max(ay, py), 0, height - 1);
        m_selection = {int16_t(left), int16_t(top), uint16_t(right - left + 1),
                       uint16_t(bottom - top + 1)};
    }
    // Covers the old and the new place, with a pixel more for the outline, so that no dashes are
    // left behind.
    return Grown(Union(old, m_selection), 1);
}

void QVImageRepMutable::EndSelect(QVPaintClient& client) {
    m_dragging = false;
    // A drag narrower or lower than 3 pixels is taken as a plain click, and its selection is
    // dropped.
    if (m_has_selection && (m_selection.width < 3 || m_selection.height < 3)) {
        QVRectangle old = m_selection;
        DropSelection();
        RedrawRelative(client, Grown(old, 1));
    }
}

void QVImageRepMutable::Draw(QVContext& context, int32_t x, int32_t y, uint16_t phase) {
    if (!m_has_selection) return;
    QVRectangle at = {int16_t(x + m_selection.x), int16_t(y + m_selection.y), m_selection.width,
                      m_selection.height};
    // Floating pixels are not in m_bitmap, so they are drawn over it here at the selection's
    // place. The image borrows the bitmap's memory without a copy and is released at once, before
    // the bitmap can change.
    if (m_floating != nullptr) {
        QVGRaster raster = {kQVGRasterFormatPremultiplied, m_floating->width, m_floating->height,
                            m_floating->stride, m_floating->data};
        QVGImageRef image = nullptr;
        if (QVGImageCreateWithRasterNoCopy(raster, image)) {
            QVImageDescriptor descriptor;
            descriptor.image = image;
            context.DrawImage(descriptor, 0, 0, uint16_t(m_floating->width),
                              uint16_t(m_floating->height), at.x, at.y);
            QVGImageRelease(image);
        }
    }
    static const uint8_t kDashes[2] = {4, 4};
    context.SetLineAttributes(0, 2, 1, 2);
    context.SetForeground(QVContext::GetBlackColor());
    context.SetBackground(QVContext::GetWhiteColor());
    // The phase goes in as the dash offset, so a caller that changes it between draws makes the
    // outline appear to move.
    context.SetDashes(phase, kDashes, 2);
    context.DrawRect(at, false);
    context.SetLineAttributes(0, 0, 0, 0);
}

void QVImageRepMutable::FinishPoints(QVPaintClient& client) {
    PaintState& state = State();
    if (state.points != nullptr && state.count != 0 && !state.erase) {
        ShapePaints paints;
        QVGContextRef context = ShapeContext(client, m_bitmap, paints);
        if (context != nullptr) {
            auto at = [&](uint32_t i, float offset) {
                // Points are stored in the client's coordinates: the image origin comes off, and
                // 0.5 moves them to pixel centres, so 3 becomes 3.5.
                return QVGPoint{float(state.points[i].x - m_rect.x) + offset,
                                float(state.points[i].y - m_rect.y) + offset};
            };
            // An area needs at least three points. The fill comes first so that the stroke below
            // stays visible on top of it.
            if (gQVFilled && state.count > 2) {
                QVGContextBeginPath(context);
                QVGContextMoveTo(context, at(0, 0.5f));
                for (uint32_t i = 1; i < state.count; ++i)
                    QVGContextLineTo(context, at(i, 0.5f));
                QVGContextCloseSubpath(context);
                QVGContextFill(context);
            }
            QVGContextBeginPath(context);
            QVGContextMoveTo(context, at(0, 0.5f));
            for (uint32_t i = 1; i < state.count; ++i)
                QVGContextLineTo(context, at(i, 0.5f));
            // A single point gets a line to itself, so that the path has a segment for the round
            // or square caps to mark.
            if (state.count == 1) QVGContextLineTo(context, at(0, 0.5f));
            QVGContextStroke(context);
            QVGContextRelease(context);
            QVImageBitmapCheckTransparency(m_bitmap);
        }
    }
    // Runs in erase mode and after a failed context as well, so the next polygon or curve never
    // meets old points.
    QVPaintFreePoints();
    RedrawRelative(client, {0, 0, uint16_t(m_bitmap->width), uint16_t(m_bitmap->height)});
}

QVRectangle QVImageRepMutable::StrokeStamps(QVPaintClient& client, uint32_t tool) {
    QVPaintStamp stamp;
    // The empty rectangle tells the caller that there is nothing to redraw.
    if (m_mask.bytes == nullptr || !client.GetPaintStamp(tool, stamp)) return {0, 0, 0, 0};
    int32_t x = m_x - m_rect.x, y = m_y - m_rect.y;
    QVRectangle area;
    // Spray stamps only at the present position; the other tools stamp along the way from the
    // anchor.
    if (tool == kQVPaintToolSpray)
        area = QVPaintStampLine(m_mask, stamp, x, y, x, y);
    else
        area = QVPaintStampLine(m_mask, stamp, m_anchor_x - m_rect.x, m_anchor_y - m_rect.y, x, y);
    State().working = area;
    // Only the area stamped just now is applied, though the mask keeps the whole stroke until
    // EndTool. The eraser clears with either button.
    ApplyBrush(client, m_bitmap, m_mask, area, tool == kQVPaintToolEraser || State().erase);
    return area;
}

void QVImageRepMutable::BucketFill(QVPaintClient& client) {
    int32_t x = m_x - m_rect.x, y = m_y - m_rect.y;
    // A click outside the image has no pixel to start from. The sign is tested first, since a
    // negative number cast to unsigned would turn into a large one.
    if (x < 0 || y < 0 || uint32_t(x) >= m_bitmap->width || uint32_t(y) >= m_bitmap->height) return;
    // A mask of its own, because the fill ends within this call and m_mask belongs to strokes.
    QVPaintMask mask;
    if (!QVPaintMaskCreate(m_bitmap->width, m_bitmap->height, mask)) return;
    client.ShowPaintWatch(true);
    // Without memory for the whole fill the bitmap stays as it was.
    if (QVPaintFloodFill(m_bitmap, uint32_t(x), uint32_t(y), mask))
        ApplyBrush(client, m_bitmap, mask,
                   {0, 0, uint16_t(m_bitmap->width), uint16_t(m_bitmap->height)}, State().erase);
    QVPaintMaskDestroy(mask);
    QVImageBitmapCheckTransparency(m_bitmap);
    client.ShowPaintWatch(false);
    RedrawRelative(client, {0, 0, uint16_t(m_bitmap->width), uint16_t(m_bitmap->height)});
}

void QVImageRepMutable::BeginShape(QVPaintClient& client) {
    m_tracking = true;
    client.SnapPaintPoint(m_x, m_y);
    m_anchor_x = m_x;
    m_anchor_y = m_y;
    // One pixel at the anchor, so the first DrawShape has a valid earlier area to join with its
    // own.
    State().working = {int16_t(m_x - m_rect.x), int16_t(m_y - m_rect.y), 1, 1};
    // A scripted drag draws no preview, so nothing is there to erase.
    if (client.IsScriptDragging()) return;
    QVImageBitmap* snapshot = nullptr;
    // The clean picture under the preview: each DrawShape copies from it before drawing again.
    if (QVImageBitmapCopy(m_bitmap, snapshot)) {
        QVImageBitmapDestroy(m_preview);
        m_preview = snapshot;
    }
}

void QVImageRepMutable::RestorePreview(const QVRectangle& area) {
    if (m_preview == nullptr) return;
    // Clipped to the bitmap because a shape may reach outside it and its grown area may start
    // below 0. An area wholly outside leaves nothing to copy.
    int32_t left = std::max<int32_t>(area.x, 0), top = std::max<int32_t>(area.y, 0);
    int32_t right = std::min<int32_t>(area.x + int32_t(area.width), int32_t(m_bitmap->width));
    int32_t bottom = std::min<int32_t>(area.y + int32_t(area.height), int32_t(m_bitmap->height));
    if (right <= left || bottom <= top) return;
    QVImageBitmapCopyRegion(m_preview, m_bitmap, left, top, left, top, right - left, bottom - top);
}

// Restores what the last preview covered, then draws the shape from the anchor to the pointer into
// m_bitmap itself. Returns the area to redraw, which covers both the old and the new shape. The
// last call leaves the same drawing in place, and the caller then drops the snapshot.
QVRectangle QVImageRepMutable::DrawShape(QVPaintClient& client, uint32_t tool, bool polygon_band,
                                         bool last) {
    PaintState& state = State();
    client.SnapPaintPoint(m_x, m_y);
    int32_t ax = m_anchor_x - m_rect.x, ay = m_anchor_y - m_rect.y;
    int32_t px = m_x - m_rect.x, py = m_y - m_rect.y;
    bool line = tool == kQVPaintToolLine || polygon_band;
    int32_t dx = px - ax, dy = py - ay;
    uint32_t slices = gQVSlices == 0 ? 16 : gQVSlices;
    if (ShiftDown()) {
        if (line) {
            double distance = std::hypot(double(dx), double(dy));
            // With 16 slices the steps are 22.5 degrees. A drag by 10, 3 lies at about 16.7
            // degrees and is turned to 22.5 at the same length of 10.44, which gives 9, 3 once the
            // fractions are cut off.
            double step = 2 * std::numbers::pi / slices;
            double angle = std::round(std::atan2(double(dy), double(dx)) / step) * step;
            px = ax + int32_t(std::trunc(distance * std::cos(angle)));
            py = ay + int32_t(std::trunc(distance * std::sin(angle)));
        } else if (tool != kQVPaintToolRegular) {
            int32_t side = std::min(std::abs(dx), std::abs(dy));
            px = ax + (dx < 0 ? -side : side);
            py = ay + (dy < 0 ? -side : side);
        }
    }
    int32_t sx = ax, sy = ay;
    // The start is mirrored through the anchor: anchor 10 and pointer 14 span 6 to 14. A polygon's
    // edge must keep its fixed corner, and the regular polygon is centred anyway.
    if (gQVCentered && !polygon_band && tool != kQVPaintToolRegular) {
        sx = 2 * ax - px;
        sy = 2 * ay - py;
    }
    QVGPoint vertices[256];
    // Kept between 3, the fewest sides that enclose an area, and 256, the size of the vertices
    // array.
    uint32_t sides = std::clamp<uint32_t>(gQVPolySides, 3, 256);
    QVRectangle working = Spanned(sx, sy, px, py);
    if (tool == kQVPaintToolRegular && !polygon_band) {
        double radius = std::hypot(double(px - ax), double(py - ay));
        // The first corner points towards the pointer, so dragging sets the size and the turn
        // together.
        double angle = (px == ax && py == ay) ? 0 : std::atan2(double(py - ay), double(px - ax));
        if (ShiftDown()) {
            double step = 2 * std::numbers::pi / slices;
            angle = std::round(angle / step) * step;
        }
        // The corners' own bounds are collected, since the span from the anchor to the pointer
        // would miss the far side of the polygon.
        int32_t left = ax, top = ay, right = ax, bottom = ay;
        for (uint32_t i = 0; i < sides; ++i) {
            double a = angle + 2 * std::numbers::pi * i / sides;
            int32_t vx = ax + int32_t(std::trunc(radius * std::cos(a)));
            int32_t vy = ay + int32_t(std::trunc(radius * std::sin(a)));
            vertices[i] = {float(vx) + 0.5f, float(vy) + 0.5f};
            left = std::min(left, vx);
            top = std::min(top, vy);
            right = std::max(right, vx);
            bottom = std::max(bottom, vy);
        }
        working = Spanned(left, top, right, bottom);
    }
    int32_t margin = gQVLineSize / 2 + 1;
    // Joins the area drawn last with the new one, so that a shrinking shape is erased in full.
    QVRectangle preview = Grown(Union(state.working, working), margin);
    if (tool != kQVPaintToolRegular || polygon_band) {
        preview.width = uint16_t(preview.width + 1);
        preview.height = uint16_t(preview.height + 1);
    }
    // Without a snapshot every preview of a scripted drag would stay in the picture: only the
    // release draws; the area drawn last is kept for it to erase.
    if (!last && client.IsScriptDragging()) return {0, 0, 0, 0};
    state.working = working;
    RestorePreview(preview);
    // In erase mode the preview is only taken back and nothing new is drawn, so shapes leave the
    // picture unchanged.
    if (state.erase) return preview;
    ShapePaints paints;
    QVGContextRef context = ShapeContext(client, m_bitmap, paints);
    if (context == nullptr) return preview;
    // Fills cover the pixels of the rectangle; strokes run through the centres of its edge.
    float l = working.x, t = working.y;
    // r and b are the last pixel inside, not the edge after it. An area at x 2 with width 5 ends
    // at 6: the fill, called with 0 and 1, covers 2 to 7, and the stroke, called with 0.5 and 0,
    // runs from 2.5 to 6.5.
    float r = float(working.x + working.width - 1), b = float(working.y + working.height - 1);
    auto add = [&](float inset, float grow) {
        QVGRectangle box = {l + inset, t + inset, r - l + grow, b - t + grow};
        switch (tool) {
            case kQVPaintToolRectangle:
                QVGContextAddRectangle(context, box);
                break;
            case kQVPaintToolRounded:
                QVGContextAddRoundedRectangle(context, box,
                                              {float(gQVRoundRadius), float(gQVRoundRadius)});
                break;
            case kQVPaintToolOval: {
                QVGPoint centre = {box.x + box.width / 2, box.y + box.height / 2};
                QVGSize radii = {box.width / 2, box.height / 2};
                uint32_t arc = gQVArcAngle;
                // The sector is taken back from this end: a start of 30 and an arc of 90 give 240
                // to 330 degrees. Only a non-zero multiple of 360 draws the whole ellipse, without
                // lines to the centre.
                float end = 360.0f - float(gQVStartAngle);
                if (arc != 0 && arc % 360 == 0) {
                    QVGContextAddEllipse(context, centre, radii, 0);
                } else {
                    // A pie, closed through the centre.
                    QVGPathRef sector = nullptr;
                    if (QVGPathCreateMutable(sector)) {
                        QVGPathAddSector(sector, centre, radii, 0, end - float(arc), end);
                        QVGContextAddPath(context, sector);
                        QVGPathRelease(sector);
                    }
                }
                break;
            }
            case kQVPaintToolRegular:
                QVGContextAddPolygon(context, vertices, sides);
                break;
            default:
                break;
        }
    };
    if (line) {
        QVGContextBeginPath(context);
        // Uses the end points rather than the box, which no longer tells which way the line
        // slopes.
        QVGContextAddLine(context, {float(sx) + 0.5f, float(sy) + 0.5f},
                          {float(px) + 0.5f, float(py) + 0.5f});
        QVGContextStroke(context);
    } else {
        if (gQVFilled) {
            QVGContextBeginPath(context);
            // The corners are finished positions at pixel centres, so add ignores the box for the
            // regular polygon and fill and stroke share one outline.
            if (tool == kQVPaintToolRegular)
                add(0, 0);
            else
                add(0, 1);
            QVGContextFill(context);
        }
        if (gQVLineSize != 0) {
            QVGContextBeginPath(context);
            if (tool == kQVPaintToolRegular)
                add(0, 0);
            else
                add(0.5f, 0);
            QVGContextStroke(context);
        }
    }
    // Released before paints leaves its scope and unlocks the patterns the context was using.
    QVGContextRelease(context);
    QVImageBitmapCheckTransparency(m_bitmap);
    return preview;
}

QVRectangle QVImageRepMutable::PencilSegment() {
    int32_t x1 = m_anchor_x - m_rect.x, y1 = m_anchor_y - m_rect.y;
    int32_t x2 = m_x - m_rect.x, y2 = m_y - m_rect.y;
    // Moved on in erase mode too, so the next segment starts at the pointer.
    m_anchor_x = m_x;
    m_anchor_y = m_y;
    // In erase mode the pencil's paint is transparent and leaves the pixels.
    if (!State().erase) {
        uint32_t color = Opaque(gQVPenColor);
        int32_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
        int32_t step_x = x1 < x2 ? 1 : -1, step_y = y1 < y2 ? 1 : -1;
        // Walks the line in whole steps, with e holding the error of both axes. From 0, 0 to 2, 1
        // it starts at 1 and sets the pixels 0, 0 then 1, 1 then 2, 1. Both tests use the same
        // doubled value, so one round may step in x and y together.
        int32_t e = dx + dy, x = x1, y = y1;
        for (;;) {
            // Tested for each pixel, because a line may leave the image and come back; the parts
            // outside are walked but not set.
            if (x >= 0 && y >= 0 && uint32_t(x) < m_bitmap->width && uint32_t(y) < m_bitmap->height)
                QVImageBitmapSetPixel(m_bitmap, uint32_t(x), uint32_t(y), color);
            // Tested after the pixel is set, so a press without movement still leaves one dot.
            if (x == x2 && y == y2) break;
            int32_t twice = 2 * e;
            if (twice >= dy) {
                e += dy;
                x += step_x;
            }
            if (twice <= dx) {
                e += dx;
                y += step_y;
            }
        }
    }
    return Spanned(x1, y1, x2, y2);
}

bool QVImageRepMutable::Undo() {
    if (m_tracking || m_undo == nullptr) return false;
    // After a change of size the saved bitmap no longer fits the image and is refused.
    if (m_undo->width != m_bitmap->width || m_undo->height != m_bitmap->height) return false;
    // Swapping keeps the newer picture in m_undo, so a second call brings it back.
    std::swap(m_bitmap, m_undo);
    return true;
}

void QVImageRepMutable::FreeUndo() {
    QVImageBitmapDestroy(m_undo);
    // Null makes Undo report that there is nothing to take back.
    m_undo = nullptr;
}
