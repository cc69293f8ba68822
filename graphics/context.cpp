/*
 * Draws paths, images and glyphs through cairo for a context that keeps two stacks: graphics
 * states and layers, each layer with its own surface and canvas. Path calls collect one pending
 * path, which filling or stroking hands to DrawShape and then drops. DrawShape draws straight onto
 * the top layer, or through an 8-bit coverage when the operator, paint, stipple or opacity calls
 * for it. Save pushes a state along with a cairo save; begin and end open a layer and composite it
 * onto the one below. A failure clears the valid flag for good, after which drawing and state
 * calls do nothing.
 */
#include "graphics/context.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

#include "foundation/value.h"
#include "graphics/backend.h"
#include "graphics/legacy_inks.h"
#include "graphics/mask.h"

namespace {

// One clip as it was made, to replay into new layers: its transform maps to the device pixels
// of the base layer. Records are shared by the layers and saves that hold them.
struct ClipRecord {
    // One count for the layer or newer record that has this as its clip, and one for each
    // SavedClip that holds it; ReleaseClip frees the record when the last goes.
    int32_t references;
    bool is_path;
    bool replaces;  // the clip before it no longer counts
    // Read only when is_path is false; a path clip leaves it empty.
    QVGRectangle rectangle;
    QVGPathRef path;  // immutable
    // From the clip's user space to the base layer's pixels, so that a layer opened anywhere can
    // replay the clip after subtracting its own absolute position.
    QVGAffineTransform transform;
    // Holds one reference. A record that replaces still keeps the older chain here, although
    // ReplayClips stops before reaching it.
    ClipRecord* previous;
};

// The clip at one cairo save of a layer.
struct SavedClip {
    // A reference of its own, handed back to the layer by RestoreLayer.
    ClipRecord* clip;
    SavedClip* below;
};

}  // namespace

// One drawing target. The saves, the clip records and cairo's own save stack move in step:
// SaveLayer and RestoreLayer are the only places that touch all three. The canvas's matrix, path,
// source and operator are scratch that each drawing sets anew; what lasts between drawings is the
// clip.
struct QVGContextLayer {
    cairo_surface_t* surface;
    cairo_t* cr;
    // Begins that opened no layer of their own; QVGContextEnd counts these down before it closes
    // the layer.
    int32_t nesting;
    // Where the layer's first pixel lies in the pixels of the layer below, used when it is
    // composited there. It stays 0 for the base layer.
    int32_t origin_x;
    int32_t origin_y;
    int32_t absolute_x;  // in the base layer's pixels
    int32_t absolute_y;
    // Set for layers opened with effects. They start without the clip of the layer below and are
    // composited by CompositeEffects.
    bool has_effects;
    QVGLayerEffects effects;
    // The newest clip in force, or none when the canvas is unclipped; the layer owns one
    // reference.
    ClipRecord* clip;
    SavedClip* saved;
    QVGContextLayer* below;
};

// The handle callers hold. Both stacks are linked from their tops and are never empty while the
// context lives: the first state and the base layer go only in QVGContextRelease.
struct QVGContext {
    QVGContextState* state;
    QVGContextLayer* layer;
    // The pending path, made by the first path call and dropped once it has been filled or
    // stroked; none in between.
    QVGPathRef path;
    // Only ever goes from true to false: every function that assigns it has first checked that it
    // is still true.
    bool valid;
    int32_t references;
};

namespace {

// Records are zeroed memory with no constructor run, and are freed without a destructor. A type
// used here must therefore be in a proper state when all its bytes are zero; callers rely on this
// for null pointers, zero counts and false flags.
template <typename T>
T* NewRecord() {
    void* block = nullptr;
    if (!QVMemoryNew(sizeof(T), block)) return nullptr;
    std::memset(block, 0, sizeof(T));
    return static_cast<T*>(block);
}

// The gate at the head of the drawing and state calls: a missing context and one that has failed
// are treated alike, and the call does nothing.
bool Usable(QVGContextRef context) {
    return context != nullptr && context->valid;
}

void Invalidate(QVGContextRef context) {
    context->valid = false;
}

// User space to the pixels of the top layer. The base transform is frozen at the last save or
// layer opening; the other holds what has been set since. Saves fold the product into the new
// base, so nothing else needs to know how deep the stack is.
QVGAffineTransform Total(const QVGContextState* state) {
    return QVGAffineTransformConcat(state->base_transform, state->transform);
}

bool IsIdentity(QVGAffineTransform t) {
    return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && t.tx == 0 && t.ty == 0;
}

// Callers check QVGTransformIsDrawable first: a matrix without an inverse puts a cairo canvas into
// an error state that it never leaves, and every later drawing on it would fail.
void SetMatrix(cairo_t* cr, QVGAffineTransform t) {
    cairo_matrix_t matrix = QVGTransformToRaster(t);
    cairo_set_matrix(cr, &matrix);
}

// NaN becomes 1, fully opaque, since neither comparison below would catch it. Otherwise -0.5 gives
// 0 and 3 gives 1.
float ClampUnit(float value) {
    if (std::isnan(value)) return 1;
    return value < 0 ? 0 : value > 1 ? 1 : value;
}

// Cuts rather than rounds: 0.5 gives 127 (127.5 cut) and only 1 gives 255. DrawShape and
// CloseLayer take 255 to mean that no opacity has to be applied.
uint8_t TruncateAlpha(float opacity) {
    return static_cast<uint8_t>(ClampUnit(opacity) * 255.0f);
}

// --- Clips, dashes and states --------------------------------------------------------------

void ReleaseClip(ClipRecord* clip) {
    // Each record owns a reference to the one before it, so freeing one passes the release down
    // the chain. The walk ends at the first record someone else still holds. A loop rather than
    // recursion keeps long chains off the call stack.
    while (clip != nullptr && --clip->references == 0) {
        ClipRecord* previous = clip->previous;
        QVGPathRelease(clip->path);
        QVMemoryDelete(clip);
        clip = previous;
    }
}

ClipRecord* RetainClip(ClipRecord* clip) {
    if (clip != nullptr) ++clip->references;
    return clip;
}

// Dash records are shared between saved states, so only the last holder frees the lengths.
void ReleaseDashes(QVGDashes* dashes) {
    if (dashes == nullptr || --dashes->references > 0) return;
    QVMemoryDeleteArray(dashes->lengths);
    QVMemoryDelete(dashes);
}

// Gives up the state's own references only. The previous state is not touched, so PopState must
// read that link before calling this.
void ReleaseState(QVGContextState* state) {
    QVGPaintRelease(state->fill_paint);
    QVGPaintRelease(state->stroke_paint);
    ReleaseDashes(state->dashes);
    QVMemoryDelete(state);
}

// A copy of the current state on top: the total transform as its base, the paints shared.
bool PushState(QVGContextRef context) {
    // Allocated before anything else changes, so a failure leaves the stack as it was.
    QVGContextState* copy = NewRecord<QVGContextState>();
    if (copy == nullptr) return false;
    QVGContextState* current = context->state;
    *copy = *current;
    // The total moves into the base and the local transform starts over as identity. The product
    // is unchanged, but from here on setting or resetting the transform works relative to this
    // point.
    copy->base_transform = Total(current);
    copy->transform = QVGAffineTransformMakeIdentity();
    // The mark belongs to the state beneath an open layer; copying it along would make CloseLayer
    // stop at the wrong state.
    copy->is_layer_base = false;
    copy->previous = current;
    // The assignment above copied bare pointers, so each shared object needs a reference for the
    // copy, or popping it would free what the older state still uses.
    if (copy->fill_paint != nullptr) copy->fill_paint->Retain();
    if (copy->stroke_paint != nullptr) copy->stroke_paint->Retain();
    if (copy->dashes != nullptr) ++copy->dashes->references;
    context->state = copy;
    return true;
}

// Precondition: the stack is not empty. The popped state may be the last one, as happens when the
// context is released, and the stack is then empty.
void PopState(QVGContextRef context) {
    QVGContextState* state = context->state;
    context->state = state->previous;
    ReleaseState(state);
}

// Remembers the clip record beside cairo's own save, so that after a restore the record chain
// again describes the clip cairo has in force. The record is allocated first: on failure no cairo
// save is left without its partner.
bool SaveLayer(QVGContextLayer* layer) {
    SavedClip* saved = NewRecord<SavedClip>();
    if (saved == nullptr) return false;
    saved->clip = RetainClip(layer->clip);
    saved->below = layer->saved;
    layer->saved = saved;
    cairo_save(layer->cr);
    return true;
}

// Undoes the newest SaveLayer. Without one it does nothing, which keeps cairo_restore from being
// called unmatched, an error that would stick to the canvas.
void RestoreLayer(QVGContextLayer* layer) {
    SavedClip* saved = layer->saved;
    if (saved == nullptr) return;
    cairo_restore(layer->cr);
    ReleaseClip(layer->clip);
    // The saved reference moves to the layer, so it is neither retained nor released here.
    layer->clip = saved->clip;
    layer->saved = saved->below;
    QVMemoryDelete(saved);
}

// Unwinds the saves first, because each holds a clip reference, then drops the clip that remains.
// The caller must already have unlinked the layer or kept its below pointer.
void DestroyLayer(QVGContextLayer* layer) {
    while (layer->saved != nullptr)
        RestoreLayer(layer);
    ReleaseClip(layer->clip);
    cairo_destroy(layer->cr);
    cairo_surface_destroy(layer->surface);
    QVMemoryDelete(layer);
}

// A layer over a surface (taken over in every case).
QVGContextLayer* NewLayer(cairo_surface_t* surface) {
    QVGContextLayer* layer = NewRecord<QVGContextLayer>();
    cairo_t* cr = cairo_create(surface);
    // cairo_create returns a canvas even for a surface in error, with the error in its status.
    // This one check therefore also catches a surface whose size or memory cairo refused.
    if (layer == nullptr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        QVMemoryDelete(layer);
        return nullptr;
    }
    layer->surface = surface;
    layer->cr = cr;
    return layer;
}

// The device clip bounds of the layer's canvas (left, top, width, height).
QVGIntegerRectangle DeviceClipBounds(QVGContextLayer* layer) {
    // Extents are given in user space, so the matrix has to be identity for them to be device
    // pixels. It is left that way, and whoever draws next sets its own.
    cairo_identity_matrix(layer->cr);
    double x1, y1, x2, y2;
    cairo_clip_extents(layer->cr, &x1, &y1, &x2, &y2);
    // Rounded outward so that partly covered pixels count: a clip from 2.3 to 7.6 becomes 2 to 8,
    // a width of 6.
    int32_t left = static_cast<int32_t>(std::floor(x1));
    int32_t top = static_cast<int32_t>(std::floor(y1));
    int32_t right = static_cast<int32_t>(std::ceil(x2));
    int32_t bottom = static_cast<int32_t>(std::ceil(y2));
    // An empty clip is reported with zero width and height, the form that IsEmpty tests for.
    if (right <= left || bottom <= top) return {left, top, 0, 0};
    return {left, top, static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom - top)};
}

bool IsEmpty(QVGIntegerRectangle r) {
    return r.width == 0 || r.height == 0;
}

void ApplyAntialias(cairo_t* cr, bool antialias) {
    cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

bool RectangleIsFinite(QVGRectangle r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height);
}

// The most periods of a dash pattern stroked along a path before it is stroked solid.
constexpr double kMostDashPeriods = 1 << 22;

// The length of every control polygon of the path, at least the length of its outline;
// infinite when it cannot be walked (a conic).
double PathLengthBound(QVGPathRef path) {
    // The walk keeps the start of the subpath as well as the current point, since closing a
    // subpath adds the straight line back to that start.
    struct Walk {
        QVGPoint start{}, current{};
        double length = 0;
    } walk;
    auto step = [](void* context, QVGPathInstruction instruction, const QVGPoint* points,
                   uint32_t point_count) {
        Walk& w = *static_cast<Walk*>(context);
        auto go = [&](QVGPoint to) {
            w.length += std::hypot(double(to.x) - w.current.x, double(to.y) - w.current.y);
            w.current = to;
        };
        if (instruction == kQVGPathInstructionMoveTo && point_count == 1) {
            w.start = w.current = points[0];
        } else if (instruction == kQVGPathInstructionCloseSubpath) {
            // The closing edge is stroked as well, so its length counts; afterwards the current
            // point is the start again.
            go(w.start);
        } else {
            // Lines and curves alike: the pen goes from point to point through the control points,
            // and that polygon is never shorter than the curve it controls.
            for (uint32_t i = 0; i < point_count; ++i)
                go(points[i]);
        }
        return true;
    };
    // An infinite length makes the count of dash periods infinite too, so StrokePath draws such a
    // path solid.
    if (!QVGPathIterate(path, step, &walk)) return INFINITY;
    return walk.length;
}

// Bounds that hold an infinity or NaN are refused here, before any coordinate reaches cairo.
bool PathIsDrawable(QVGPathRef path) {
    QVGRectangle bounds;
    return QVGPathIsValid(path) && QVGPathGetBounds(path, bounds) && RectangleIsFinite(bounds);
}

// Clips the canvas with one record under `transform`; what cannot be drawn clips everything.
void ClipWith(cairo_t* cr, const ClipRecord& record, QVGAffineTransform transform, bool antialias) {
    ApplyAntialias(cr, antialias);
    cairo_new_path(cr);
    bool drawable =
        QVGTransformIsDrawable(transform) &&
        (record.is_path ? PathIsDrawable(record.path) : RectangleIsFinite(record.rectangle));
    if (!drawable) {
        // The transform may be the very thing that cannot be used, so the empty rectangle is laid
        // down under identity. Clipping to it leaves no pixel, so drawings that follow have no
        // effect until the clip is restored or replaced.
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, 0, 0, 0, 0);
    } else if (record.is_path) {
        SetMatrix(cr, transform);
        // cairo_clip uses the canvas's current fill rule, which still is whatever the last drawing
        // set; the rule of the clip's own path has to be put in first.
        cairo_set_fill_rule(cr, QVGFillRuleToRaster(QVGPathGetFillRule(record.path)));
        QVGPathAddToRaster(record.path, cr);
    } else {
        SetMatrix(cr, transform);
        const QVGRectangle& r = record.rectangle;
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_clip(cr);
}

// Clips the current layer and records the clip; `path` is taken over.
void AddClip(QVGContextRef context, bool replaces, bool is_path, QVGRectangle rectangle,
             QVGPathRef path, QVGAffineTransform transform, bool antialias) {
    // The same clip is kept twice: at once in cairo for this layer, and as a record in base-layer
    // pixels for layers opened later. For a layer at (10, 20) of the base, its pixel (5, 5) is
    // recorded as (15, 25).
    QVGContextLayer* layer = context->layer;
    ClipRecord* record = NewRecord<ClipRecord>();
    if (record == nullptr) {
        QVGPathRelease(path);
        Invalidate(context);
        return;
    }
    *record = {1,
               is_path,
               replaces,
               rectangle,
               path,
               QVGAffineTransformConcat(QVGAffineTransformMakeTranslation(float(layer->absolute_x),
                                                                          float(layer->absolute_y)),
                                        transform),
               layer->clip};
    // The record took over the layer's reference to the older clip as its previous, so the count
    // of that clip does not change.
    layer->clip = record;
    // cairo can only narrow a clip; replacing one needs the reset first. It affects this canvas
    // alone: the clip of the layer below still holds when this layer is composited.
    if (replaces) cairo_reset_clip(layer->cr);
    ClipWith(layer->cr, *record, transform, antialias);
}

// The layer's clips from the last that replaced the clip before it, oldest first, into a new
// canvas whose device pixels start at (x, y) of the base layer's.
void ReplayClips(ClipRecord* newest, cairo_t* cr, int32_t x, int32_t y) {
    // Counts the records back to and including the last one that replaces; anything older has no
    // effect. The canvas is new, so that record needs no reset.
    uint32_t count = 0;
    for (ClipRecord* r = newest; r != nullptr; r = r->replaces ? nullptr : r->previous)
        ++count;
    QVGAffineTransform offset = QVGAffineTransformMakeTranslation(-float(x), -float(y));
    // The chain is linked from newest to oldest, so each round walks again from the newest. With
    // clips A, B, C made in that order, i = 3 steps back twice to A, then i = 2 reaches B and i =
    // 1 gives C.
    for (uint32_t i = count; i > 0; --i) {
        ClipRecord* r = newest;
        for (uint32_t k = 1; k < i; ++k)
            r = r->previous;
        ClipWith(cr, *r, QVGAffineTransformConcat(offset, r->transform), false);
    }
}

// --- Creation ------------------------------------------------------------------------------

bool CreateOver(cairo_surface_t* surface, QVGContextRef& r_context) {
    // The surface is taken over in every case: destroyed here when it is in error, by NewLayer
    // when that fails, and otherwise by the layer.
    if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    QVGContextLayer* layer = NewLayer(surface);
    if (layer == nullptr) return false;
    QVGContextState* state = NewRecord<QVGContextState>();
    QVGContext* context = NewRecord<QVGContext>();
    if (state == nullptr || context == nullptr) {
        QVMemoryDelete(state);
        QVMemoryDelete(context);
        DestroyLayer(layer);
        return false;
    }
    // Fields not set here stay zero: no stroke paint, stroke width 0 (the hairline), no
    // antialiasing, the non-zero fill rule, bevel joins and butt caps.
    state->base_transform = QVGAffineTransformMakeIdentity();
    state->transform = QVGAffineTransformMakeIdentity();
    state->opacity = 1;
    state->blend_mode = kQVGBlendModeSourceOver;
    // Retained because the state releases its paints when it goes, whether they came from here or
    // from a setter.
    state->fill_paint = QVGGetDefaultPaint();
    if (state->fill_paint != nullptr) state->fill_paint->Retain();
    state->fill_opacity = 1;
    state->stroke_opacity = 1;
    *context = {state, layer, nullptr, true, 1};
    r_context = context;
    return true;
}

// --- Paints --------------------------------------------------------------------------------

void ReplacePaint(QVGPaintRef& slot, QVGPaintRef paint) {
    // Takes over the caller's reference to the new paint, which may be none.
    QVGPaintRelease(slot);
    slot = paint;
}

void SetPaint(QVGContextRef context, QVGPaintRef QVGContextState::*slot, QVGPaintRef paint) {
    if (!Usable(context)) return;
    // Retained before the old paint is released: when the same paint is set again, the order keeps
    // its count from reaching zero in between.
    if (paint != nullptr) paint->Retain();
    ReplacePaint(context->state->*slot, paint);
}

// A paint made by `make`: on failure the context becomes invalid.
template <typename Make>
void SetMadePaint(QVGContextRef context, QVGPaintRef QVGContextState::*slot, Make make) {
    // The paint that make hands back already carries the reference the state will own, so it is
    // not retained. When make fails the old paint stays in the state.
    if (!Usable(context)) return;
    QVGPaintRef paint = nullptr;
    if (!make(paint)) {
        Invalidate(context);
        return;
    }
    ReplacePaint(context->state->*slot, paint);
}

void SetDashes(QVGContextRef context, float phase, const float* lengths, uint32_t count) {
    if (!Usable(context)) return;
    // A new record each time rather than a change in place, since saved states may share the old
    // one and must keep their dashes.
    QVGDashes* dashes = NewRecord<QVGDashes>();
    void* block = nullptr;
    if (dashes == nullptr ||
        (count > 0 &&
         (lengths == nullptr || !QVMemoryNewArrayNoCount(count, sizeof(float), block)))) {
        QVMemoryDelete(dashes);
        Invalidate(context);
        return;
    }
    // Copied before the old record is released below: QVGContextSetStrokeDashPhase passes the
    // lengths of that very record. With a count of 0 the record holds only a phase, and StrokePath
    // draws solid.
    if (count > 0) std::memcpy(block, lengths, sizeof(float) * count);
    *dashes = {phase, static_cast<float*>(block), count, 1};
    ReleaseDashes(context->state->dashes);
    context->state->dashes = dashes;
}

// --- Drawing through coverage --------------------------------------------------------------

// Operators that cairo applies outside the shape too.
bool IsUnbounded(cairo_operator_t op) {
    // The operators listed make DrawShape work out an area first and make CompositeThroughCoverage
    // combine on a copy of the target. The others composite directly, as they change nothing where
    // the coverage is zero.
    switch (op) {
        case CAIRO_OPERATOR_CLEAR:
        case CAIRO_OPERATOR_SOURCE:
        case CAIRO_OPERATOR_IN:
        case CAIRO_OPERATOR_OUT:
        case CAIRO_OPERATOR_DEST_IN:
        case CAIRO_OPERATOR_DEST_ATOP:
            return true;
        default:
            return false;
    }
}

// What a drawing covers: it sets up its path and attributes on a canvas whose matrix it is
// handed (user space to that canvas's pixels), then fills, strokes or masks with the canvas's
// source and operator.
struct Shape {
    // Build may run more than once for one drawing: on the layer's canvas to measure it in
    // ShapeArea, then on a coverage canvas or on the layer to draw. It therefore sets every
    // attribute it needs and starts a new path each time.
    virtual ~Shape() = default;
    // Leaves the path and attributes ready; false when nothing can be drawn.
    virtual bool Build(cairo_t* cr, QVGAffineTransform device) const = 0;
    virtual void Draw(cairo_t* cr) const = 0;
    // The extents are in the user space of whatever matrix Build left on the canvas, so the caller
    // has to convert them with that same matrix. Must follow Build, which lays down the path that
    // is measured.
    virtual void Extents(cairo_t* cr, double& x1, double& y1, double& x2, double& y2) const {
        cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
    }
    bool antialias = false;
};

// The outline of a path filled with the rule of the state, not with one kept by the path. The path
// is borrowed and has to outlive the drawing.
struct FillShape : Shape {
    bool Build(cairo_t* cr, QVGAffineTransform device) const override {
        SetMatrix(cr, device);
        ApplyAntialias(cr, antialias);
        cairo_new_path(cr);
        cairo_set_fill_rule(cr, QVGFillRuleToRaster(rule));
        QVGPathAddToRaster(path, cr);
        return true;
    }
    void Draw(cairo_t* cr) const override { cairo_fill(cr); }
    QVGPathRef path = nullptr;
    QVGFillRule rule = 0;
};

// The widest stroke handed to cairo, in device pixels: half of it is near the edge of its 24.8
// fixed-point coordinates.
constexpr double kWidestPen = 1 << 23;

// Strokes a borrowed path. Besides setting cairo's attributes it limits the pen width and the
// number of dashes, as both can make cairo's work grow without bound while the picture hardly
// changes.
struct StrokeShape : Shape {
    bool Build(cairo_t* cr, QVGAffineTransform device) const override {
        SetMatrix(cr, device);
        ApplyAntialias(cr, antialias);
        cairo_new_path(cr);
        QVGPathAddToRaster(path, cr);
        // The pen's width in device pixels, from which DashesWithinBudget estimates the cost of
        // round ends; it stays 1 for the hairline.
        double pen_pixels = 1;
        if (width == 0) {
            // The hairline: one pixel wide whatever the transform.
            cairo_identity_matrix(cr);
            // The path was added under the device matrix and cairo keeps it in device space, so
            // changing to identity now affects only the pen.
            cairo_set_line_width(cr, 1);
        } else {
            // cairo's pen for round joins and caps takes vertices in proportion to the square
            // root of its width in pixels, so a width from outside data (1e13) would stroke for
            // minutes; beyond kWidestPen pixels the outline is past cairo's fixed-point
            // coordinates anyway, and the stroke covers the same pixels.
            double scale = std::max(std::fabs(device.a) + std::fabs(device.c),
                                    std::fabs(device.b) + std::fabs(device.d));
            // Example: a width of 1e13 at scale 2 is 2e13 pixels, above 8388608, so the pen
            // becomes 8388608 / 2 = 4194304 units and pen_pixels 8388608. A scale of 0 skips the
            // division.
            double pen = width;
            if (scale > 0 && std::fabs(pen) * scale > kWidestPen)
                pen = std::copysign(kWidestPen / scale, pen);
            cairo_set_line_width(cr, pen);
            pen_pixels = std::fabs(pen) * scale;
        }
        cairo_set_line_join(cr, QVGJoinStyleToRaster(join));
        cairo_set_line_cap(cr, QVGCapStyleToRaster(cap));
        cairo_set_miter_limit(cr, miter_limit);
        // A count of 0 turns dashing off in cairo, which also clears any pattern an earlier stroke
        // left on the canvas.
        cairo_set_dash(cr, dashes,
                       DashesWithinBudget(pen_pixels) ? static_cast<int>(dash_count) : 0, phase);
        return true;
    }
    // Each dash ends in caps and may bend in joins: round ones are built from a pen whose
    // vertices grow with the square root of its width in pixels, so a wide round pen over many
    // dashes (from outside data) strokes for minutes. Past the budget the path is stroked solid.
    bool DashesWithinBudget(double pen_pixels) const {
        // Neither undashed strokes nor dashes with plain caps and joins use the round pen; for the
        // latter StrokePath has already limited the number of periods.
        if (dash_count == 0 || (cap != kQVGCapStyleRound && join != kQVGJoinStyleRound))
            return true;
        constexpr double kTolerance = 0.1;  // cairo's default
        double radius = pen_pixels / 2;
        // The vertices a circle of this radius needs to stay within the tolerance. A 20-pixel pen
        // has radius 10: 2π / acos(0.99) is about 44.4, so 45. Each period then counts 45 / 4 =
        // 11.25 times, and about 372800 periods are allowed instead of 4194304. At or below the
        // tolerance the count is the minimum of 4.
        double vertices = radius > kTolerance
                              ? std::ceil(2 * std::numbers::pi / std::acos(1 - kTolerance / radius))
                              : 4;
        return dash_periods * std::max(vertices, 4.0) / 4 <= kMostDashPeriods;
    }
    void Draw(cairo_t* cr) const override { cairo_stroke(cr); }
    void Extents(cairo_t* cr, double& x1, double& y1, double& x2, double& y2) const override {
        cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
    }
    QVGPathRef path = nullptr;
    float width = 0;
    QVGJoinStyle join = 0;
    QVGCapStyle cap = 0;
    float miter_limit = 0;
    // Borrowed from StrokePath's buffer, which must stay until DrawShape has returned.
    const double* dashes = nullptr;
    // How often the pattern repeats along the path, at most.
    double dash_periods = 0;
    uint32_t dash_count = 0;
    double phase = 0;
};

// A destination rectangle filled with an image pattern, or masked by an 8-bit image.
struct ImageShape : Shape {
    bool Build(cairo_t* cr, QVGAffineTransform device) const override {
        SetMatrix(cr, device);
        ApplyAntialias(cr, antialias);
        cairo_new_path(cr);
        cairo_rectangle(cr, destination.x, destination.y, destination.width, destination.height);
        return true;
    }
    void Draw(cairo_t* cr) const override {
        // Without a mask the image itself is the canvas's source and the rectangle is simply
        // filled with it.
        if (mask == nullptr) {
            cairo_fill(cr);
            return;
        }
        // cairo_mask covers the whole clip and ignores the path, so the destination is turned into
        // a clip first. The save and restore keep that clip from outlasting this drawing. The mask
        // pattern is read under the matrix that Build has set.
        cairo_save(cr);
        cairo_clip(cr);
        cairo_mask(cr, mask);
        cairo_restore(cr);
    }
    QVGRectangle destination{};
    cairo_pattern_t* mask = nullptr;  // in user space
};

// The device pixels of the layer the shape may touch: its extents within the clip.
QVGIntegerRectangle ShapeArea(QVGContextLayer* layer, const Shape& shape,
                              QVGAffineTransform device) {
    // The clip comes first: when nothing is visible the shape is not even built.
    QVGIntegerRectangle clip = DeviceClipBounds(layer);
    if (IsEmpty(clip)) return clip;
    cairo_t* cr = layer->cr;
    shape.Build(cr, device);
    double x1, y1, x2, y2;
    shape.Extents(cr, x1, y1, x2, y2);
    // Drops the path that was built only for measuring, so that it cannot join a later drawing.
    cairo_new_path(cr);
    double xs[4] = {x1, x2, x1, x2};
    double ys[4] = {y1, y1, y2, y2};
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    // All four corners are mapped, since under a rotation any of them may be the outermost. The
    // canvas's own matrix is used because a hairline leaves identity there instead of the device
    // matrix.
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        left = std::fmin(left, xs[i]);
        top = std::fmin(top, ys[i]);
        right = std::fmax(right, xs[i]);
        bottom = std::fmax(bottom, ys[i]);
    }
    // Written so that NaN fails it as well as an empty box; both give an empty area.
    if (!(right > left && bottom > top)) return {0, 0, 0, 0};
    // One pixel of margin on each side for antialiased edges: 2.3 to 7.6 starts at 2 - 1 = 1 and
    // is 8 - 2 + 2 = 8 wide, so it spans 1 to 9.
    QVGRectangle box{float(std::floor(left) - 1), float(std::floor(top) - 1),
                     float(std::ceil(right) - std::floor(left) + 2),
                     float(std::ceil(bottom) - std::floor(top) + 2)};
    QVGIntegerRectangle bounds = QVGRectangleGetIntegerBounds(box);
    return QVGIntegerRectangleIntersection(bounds, clip);
}

// A prepared paint: the source in user space, the alpha it is drawn at, the operator and the
// stipple.
struct Prepared {
    cairo_pattern_t* source = nullptr;
    uint8_t alpha = 255;
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    bool stipple = false;
    // Owns the pattern, so each way out of DrawShape drops it.
    ~Prepared() {
        if (source != nullptr) cairo_pattern_destroy(source);
    }
};

// A solid source takes the opacity into its own alpha; other sources are drawn at an alpha.
bool Prepare(const QVGContextState* state, QVGPaintRef paint, float opacity, QVGPaintStyle style,
             QVGAffineTransform device, QVGIntegerRectangle area, Prepared& r_prepared) {
    // Apply leaves a new pattern reference in the raster paint, which passes to r_prepared. A
    // paint may succeed without a pattern; DrawShape then draws nothing.
    QVGRasterPaint raster{device, area, nullptr};
    if (!paint->Apply(raster)) return false;
    r_prepared.source = raster.pattern;
    r_prepared.op = QVGBlendModeToRasterMode(state->blend_mode);
    r_prepared.stipple = QVGPaintStyleIsStippled(style);
    double red, green, blue, alpha;
    // cairo_pattern_get_rgba succeeds only for solid patterns, so it also serves as the test for
    // one.
    if (raster.pattern != nullptr && cairo_pattern_get_rgba(raster.pattern, &red, &green, &blue,
                                                            &alpha) == CAIRO_STATUS_SUCCESS) {
        // Worked out in whole bytes: an opaque colour at opacity 0.5 gives 255 * 0.5 = 127.5, cut
        // to 127, and is drawn with alpha 127 / 255. The alpha field stays 255, so a solid colour
        // can still take the direct way in DrawShape.
        uint32_t byte = static_cast<uint32_t>(std::lround(alpha * 255));
        uint32_t scaled = static_cast<uint32_t>(float(byte) * ClampUnit(opacity));
        cairo_pattern_destroy(raster.pattern);
        r_prepared.source = cairo_pattern_create_rgba(red, green, blue, scaled / 255.0);
    } else {
        r_prepared.alpha = TruncateAlpha(opacity);
    }
    return true;
}

// The shape's coverage at `area`, with the stipple and the alpha applied.
cairo_surface_t* MakeCoverage(const Shape& shape, QVGAffineTransform device,
                              QVGIntegerRectangle area, uint8_t alpha, bool stipple) {
    cairo_surface_t* coverage = cairo_image_surface_create(
        CAIRO_FORMAT_A8, static_cast<int>(area.width), static_cast<int>(area.height));
    cairo_t* cr = cairo_create(coverage);
    // The extra translation puts the area's corner at pixel (0, 0) of the coverage. No clip is
    // applied here: it acts later, when the coverage is composited on the layer's canvas.
    shape.Build(cr, QVGAffineTransformConcat(
                        QVGAffineTransformMakeTranslation(-float(area.x), -float(area.y)), device));
    shape.Draw(cr);
    // cairo's errors stick to the canvas, so one look at the end covers creating the surface,
    // building and drawing.
    bool made = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (!made) {
        cairo_surface_destroy(coverage);
        return nullptr;
    }
    // The pixels are changed directly from here on: cairo has to finish its own writes before that
    // and be told of the change afterwards with cairo_surface_mark_dirty.
    cairo_surface_flush(coverage);
    uint8_t* pixels = cairo_image_surface_get_data(coverage);
    uint32_t stride = static_cast<uint32_t>(cairo_image_surface_get_stride(coverage));
    if (stipple) {
        QVGMask source{pixels,
                       {0, 0, int32_t(area.width), int32_t(area.height)},
                       stride,
                       kQVGMaskFormatAlpha8};
        QVGMask stippled{};
        // The stipple comes back in a buffer of its own, whose rows may have another length. It is
        // therefore copied back row by row and then freed.
        if (!QVGStippleMask(source, stippled)) {
            cairo_surface_destroy(coverage);
            return nullptr;
        }
        for (uint32_t y = 0; y < area.height; ++y)
            std::memcpy(pixels + size_t{y} * stride,
                        stippled.pixels + size_t{y} * stippled.row_bytes, area.width);
        QVGMaskFreePixels(stippled.pixels);
    }
    // For paints that are not solid the opacity enters here, by scaling the coverage, and not
    // through the source.
    if (alpha != 255) {
        for (uint32_t y = 0; y < area.height; ++y) {
            uint8_t* row = pixels + size_t{y} * stride;
            for (uint32_t x = 0; x < area.width; ++x)
                row[x] = QVGPremultiplyChannel(row[x], alpha);
        }
    }
    cairo_surface_mark_dirty(coverage);
    return coverage;
}

// The legacy inks are no operator of the raster: a copy of the target's pixels under the
// source, each combined with the source pixel at the alpha, to be put back through the
// coverage or the rectangle so that the clip still holds. None when memory runs out.
cairo_surface_t* CombineLegacy(QVGContextLayer* target, cairo_surface_t* source, int32_t x,
                               int32_t y, QVGBlendMode mode, uint8_t alpha) {
    int width = cairo_image_surface_get_width(source);
    int height = cairo_image_surface_get_height(source);
    cairo_surface_t* result = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(result) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(result);
        return nullptr;
    }
    // All three surfaces are read or written directly below, so any drawing cairo still holds back
    // has to land first.
    cairo_surface_flush(target->surface);
    cairo_surface_flush(source);
    cairo_surface_flush(result);
    const uint8_t* below = cairo_image_surface_get_data(target->surface);
    int below_stride = cairo_image_surface_get_stride(target->surface);
    int below_width = cairo_image_surface_get_width(target->surface);
    int below_height = cairo_image_surface_get_height(target->surface);
    // An opaque surface's alpha byte means nothing.
    bool opaque = cairo_image_surface_get_format(target->surface) == CAIRO_FORMAT_RGB24;
    const uint8_t* from = cairo_image_surface_get_data(source);
    int from_stride = cairo_image_surface_get_stride(source);
    uint8_t* to = cairo_image_surface_get_data(result);
    int to_stride = cairo_image_surface_get_stride(result);
    for (int row = 0; row < height; ++row) {
        // (x, y) is where the source's first pixel lies on the target, so it may reach past the
        // target's edges; out there the pixel below counts as 0, fully transparent.
        int by = y + row;
        const uint32_t* s = reinterpret_cast<const uint32_t*>(from + size_t(row) * from_stride);
        uint32_t* out = reinterpret_cast<uint32_t*>(to + size_t(row) * to_stride);
        for (int column = 0; column < width; ++column) {
            int bx = x + column;
            uint32_t d = 0;
            if (by >= 0 && by < below_height && bx >= 0 && bx < below_width && below != nullptr) {
                std::memcpy(&d, below + size_t(by) * below_stride + size_t(bx) * 4, 4);
                // Example: a stored 0x00336699 is combined as 0xFF336699. Otherwise the ink would
                // treat an opaque pixel as transparent.
                if (opaque) d |= 0xFF000000;
            }
            out[column] = QVGLegacyInkCombineAt(mode, s[column], d, alpha);
        }
    }
    cairo_surface_mark_dirty(result);
    return result;
}

// The source painted through the coverage at (x, y) under a legacy ink.
bool CompositeLegacy(QVGContextLayer* layer, cairo_pattern_t* source, QVGAffineTransform device,
                     QVGBlendMode mode, cairo_surface_t* coverage, int32_t x, int32_t y) {
    int width = cairo_image_surface_get_width(coverage);
    int height = cairo_image_surface_get_height(coverage);
    cairo_surface_t* painted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* pc = cairo_create(painted);
    // The source is painted on its own over the coverage's area first, because CombineLegacy needs
    // plain pixels and not a pattern.
    SetMatrix(pc, QVGAffineTransformConcat(QVGAffineTransformMakeTranslation(-float(x), -float(y)),
                                           device));
    cairo_set_source(pc, source);
    cairo_set_operator(pc, CAIRO_OPERATOR_SOURCE);
    cairo_paint(pc);
    bool made = cairo_status(pc) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(pc);
    // Alpha is 255 here since the paint's opacity already sits in the source's own alpha or in the
    // coverage.
    cairo_surface_t* result = made ? CombineLegacy(layer, painted, x, y, mode, 255) : nullptr;
    cairo_surface_destroy(painted);
    if (result == nullptr) return false;
    cairo_t* cr = layer->cr;
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, result, x, y);
    // Through a mask, SOURCE in cairo blends between the old pixel and the new one by the
    // coverage. Full coverage takes the combined pixel, none keeps the old one, and the layer's
    // clip still holds.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_mask_surface(cr, coverage, x, y);
    cairo_surface_destroy(result);
    return true;
}

// Composites the source (in the user space of `device`) with the operator through an 8-bit
// coverage at (x, y) of the layer: the pixels outside the coverage stay as they were.
bool CompositeThroughCoverage(QVGContextLayer* layer, cairo_pattern_t* source,
                              QVGAffineTransform device, cairo_operator_t op,
                              cairo_surface_t* coverage, int32_t x, int32_t y) {
    cairo_t* cr = layer->cr;
    if (!IsUnbounded(op)) {
        // A pattern is tied to the matrix in force when it becomes the source. The device matrix
        // is therefore set first, and identity only afterwards, to place the coverage by whole
        // pixels.
        SetMatrix(cr, device);
        cairo_set_source(cr, source);
        cairo_identity_matrix(cr);
        cairo_set_operator(cr, op);
        cairo_mask_surface(cr, coverage, x, y);
        return true;
    }
    int width = cairo_image_surface_get_width(coverage);
    int height = cairo_image_surface_get_height(coverage);
    cairo_surface_t* result = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* rc = cairo_create(result);
    // The operator runs over a copy of the target the size of the coverage, where its effect on
    // uncovered pixels does no harm. The outcome then goes back through the coverage with SOURCE,
    // which leaves uncovered pixels of the layer as they were.
    cairo_surface_flush(layer->surface);
    cairo_set_source_surface(rc, layer->surface, -x, -y);
    cairo_set_operator(rc, CAIRO_OPERATOR_SOURCE);
    cairo_paint(rc);
    SetMatrix(rc, QVGAffineTransformConcat(QVGAffineTransformMakeTranslation(-float(x), -float(y)),
                                           device));
    cairo_set_source(rc, source);
    cairo_set_operator(rc, op);
    cairo_paint(rc);
    bool made = cairo_status(rc) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(rc);
    if (made) {
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, result, x, y);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_mask_surface(cr, coverage, x, y);
    }
    cairo_surface_destroy(result);
    return made;
}

// Draws the shape with a prepared paint onto the current layer. False only for a failure;
// what cannot be drawn (a transform or geometry that is not finite) succeeds drawing nothing.
bool DrawShape(QVGContextRef context, const Shape& shape, QVGPaintRef paint, float opacity,
               QVGPaintStyle style, bool always_through_coverage = false) {
    QVGContextLayer* layer = context->layer;
    cairo_t* cr = layer->cr;
    QVGAffineTransform device = Total(context->state);
    // Reported as success: a transform that cannot be drawn, such as a scale of 0, must not make
    // the context invalid.
    if (!QVGTransformIsDrawable(device)) return true;
    // Paints of these two classes need to know which pixels they are shaded over, so the area has
    // to be worked out before they are applied.
    bool spans = dynamic_cast<QVGSweepGradientPaint*>(paint) != nullptr ||
                 dynamic_cast<QVGGeneralizedGradientPaint*>(paint) != nullptr;
    QVGIntegerRectangle area{0, 0, 0, 0};
    bool legacy = QVGBlendModeIsLegacy(context->state->blend_mode);
    bool need_area = spans || always_through_coverage || QVGPaintStyleIsStippled(style) || legacy ||
                     IsUnbounded(QVGBlendModeToRasterMode(context->state->blend_mode));
    Prepared prepared;
    // The direct way is tried first. Preparing the paint shows whether an opacity is left that the
    // source could not take in; if so, the drawing changes to the coverage way with the source
    // already made.
    if (!need_area) {
        if (!Prepare(context->state, paint, opacity, style, device, area, prepared)) return false;
        need_area = prepared.alpha != 255;
    }
    if (need_area) {
        area = ShapeArea(layer, shape, device);
        if (IsEmpty(area)) return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        // Skipped when the first attempt has made the source, so a paint is not applied twice for
        // nothing.
        if (prepared.source == nullptr &&
            !Prepare(context->state, paint, opacity, style, device, area, prepared))
            return false;
    }
    if (prepared.source == nullptr) return true;
    if (!need_area) {
        // Set before the source so that the pattern is tied to user space; Build may leave another
        // matrix behind, as it does for a hairline.
        SetMatrix(cr, device);
        cairo_set_source(cr, prepared.source);
        cairo_set_operator(cr, prepared.op);
        shape.Build(cr, device);
        shape.Draw(cr);
    } else {
        // From here the opacity and the stipple are part of the coverage, so neither compositing
        // function takes them.
        cairo_surface_t* coverage =
            MakeCoverage(shape, device, area, prepared.alpha, prepared.stipple);
        if (coverage == nullptr) return false;
        bool made = legacy ? CompositeLegacy(layer, prepared.source, device,
                                             context->state->blend_mode, coverage, area.x, area.y)
                           : CompositeThroughCoverage(layer, prepared.source, device, prepared.op,
                                                      coverage, area.x, area.y);
        cairo_surface_destroy(coverage);
        if (!made) return false;
    }
    // Makes the canvas let go of the last source. The source may lie over pixels the caller lends
    // only for the call, as in QVGContextDrawPixels.
    cairo_set_source_rgb(cr, 0, 0, 0);
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

// Glyph outlines of a face at a size, filled like a path with the non-zero rule.
struct GlyphShape : Shape {
    // Positions and size are in user space, so the glyphs scale and turn with the device matrix.
    // They become an ordinary path and go through the same paints and operators as any fill.
    bool Build(cairo_t* cr, QVGAffineTransform device) const override {
        SetMatrix(cr, device);
        ApplyAntialias(cr, antialias);
        cairo_new_path(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, size);
        cairo_glyph_path(cr, glyphs, count);
        return true;
    }
    void Draw(cairo_t* cr) const override { cairo_fill(cr); }
    cairo_font_face_t* face = nullptr;
    double size = 0;
    const cairo_glyph_t* glyphs = nullptr;
    int count = 0;
};

// --- Paths ---------------------------------------------------------------------------------

// The current path, made when there is none.
QVGPathRef CurrentPath(QVGContextRef context) {
    // None means the context is unusable or has just become so; WithPath then skips its operation.
    if (!Usable(context)) return nullptr;
    if (context->path == nullptr && !QVGPathCreateMutable(context->path)) {
        context->path = nullptr;
        Invalidate(context);
        return nullptr;
    }
    return context->path;
}

// Runs one path operation on the pending path, making it when needed. A path that has become
// invalid takes the context with it, so callers need check only the context at the end.
template <typename Operation>
void WithPath(QVGContextRef context, Operation operation) {
    QVGPathRef path = CurrentPath(context);
    if (path == nullptr) return;
    operation(path);
    context->valid = QVGPathIsValid(path);
}

// cairo keeps coordinates in 24.8 fixed point: past it they wrap, and far past it (a stroke
// through points near 1e20, from outside data) cairo itself crashes. A path reaching beyond this
// many device pixels is not drawn.
constexpr double kFarthestCoordinate = double(1 << 30);

// Maps the path's bounds to device pixels and tests all four edges. The test is written as
// not-within, so that an edge that is NaN also fails.
bool PathFitsRaster(QVGContextRef context) {
    QVGRectangle bounds;
    if (!QVGPathGetBounds(context->path, bounds)) return false;
    QVGRectangle device =
        QVGRectangleApplyAffineTransform(bounds, QVGContextGetDeviceTransform(context));
    for (double edge : {double(device.x), double(device.y), double(device.x) + device.width,
                        double(device.y) + device.height})
        if (!(std::fabs(edge) <= kFarthestCoordinate)) return false;
    return true;
}

// Returns false only when a drawing failed. No fill paint, or a path that cannot be drawn, is
// success without a mark, and the caller then drops the path as usual.
bool FillPath(QVGContextRef context) {
    const QVGContextState* state = context->state;
    if (state->fill_paint == nullptr) return true;
    FillShape shape;
    shape.path = context->path;
    shape.rule = state->fill_rule;
    shape.antialias = state->antialias;
    if (!PathIsDrawable(context->path) || !PathFitsRaster(context)) return true;
    return DrawShape(context, shape, state->fill_paint, state->fill_opacity,
                     state->fill_paint_style);
}

// Like FillPath, but it first turns the state's dashes into the array of doubles cairo takes. An
// unusable dash list is a failure and makes the context invalid, whereas geometry that cannot be
// drawn is not.
bool StrokePath(QVGContextRef context) {
    const QVGContextState* state = context->state;
    if (state->stroke_paint == nullptr) return true;
    StrokeShape shape;
    shape.path = context->path;
    shape.antialias = state->antialias;
    shape.width = state->stroke_width;
    shape.join = state->join_style;
    shape.cap = state->cap_style;
    shape.miter_limit = state->miter_limit;
    // Room for 128 lengths without an allocation: any list of up to 64 fits, even when an odd one
    // is doubled. Longer lists go to the heap and are freed at the end.
    double lengths[2 * 64];
    double* dashes = lengths;
    void* block = nullptr;
    const QVGDashes* source = state->dashes;
    if (source != nullptr && source->count > 0) {
        // An odd list is repeated once to make it even.
        uint64_t count = uint64_t{source->count} * ((source->count & 1) != 0 ? 2 : 1);
        if (count > 2 * 64) {
            // Keeps the count within what the casts to 32 bits here and to int in
            // StrokeShape::Build can hold.
            if (count > UINT32_MAX / 2 ||
                !QVMemoryNewArrayNoCount(static_cast<uint32_t>(count), sizeof(double), block))
                return false;
            dashes = static_cast<double*>(block);
        }
        bool any = false;
        bool negative = false;
        for (uint64_t i = 0; i < count; ++i) {
            // The remainder starts the list over for the second half of an odd one: lengths 1, 2,
            // 3 become 1, 2, 3, 1, 2, 3.
            float length = source->lengths[i % source->count];
            dashes[i] = length;
            // At least one length must be above zero, which also keeps the period below from being
            // 0 when it divides.
            any = any || length > 0;
            negative = negative || !(length >= 0) || !std::isfinite(length);
        }
        // cairo refuses these, and so does the dash effect.
        if (negative || !any || !std::isfinite(source->phase)) {
            QVMemoryDeleteArray(block);
            return false;
        }
        // cairo steps through every dash along the path, on the surface or not: a pattern
        // repeated more often than this over the path is stroked solid (from outside data, a
        // dash of 1 along a path 1e30 long would never finish).
        double period = 0;
        for (uint64_t i = 0; i < count; ++i)
            period += dashes[i];
        // Example: a path at most 100 long with dashes 3 and 2 has a period of 5, hence 20
        // periods. When the limit is passed the shape keeps its dash count of 0 and the stroke is
        // solid.
        double periods = PathLengthBound(context->path) / period;
        if (periods <= kMostDashPeriods) {
            shape.dashes = dashes;
            shape.dash_periods = periods;
            shape.dash_count = static_cast<uint32_t>(count);
            shape.phase = source->phase;
        }
    }
    bool drawn = true;
    if (PathIsDrawable(context->path) && PathFitsRaster(context) && std::isfinite(shape.width) &&
        std::isfinite(shape.miter_limit))
        drawn = DrawShape(context, shape, state->stroke_paint, state->stroke_opacity,
                          state->stroke_paint_style);
    // Freed only now, since the shape pointed into the buffer while it was drawn.
    QVMemoryDeleteArray(block);
    return drawn;
}

void ClearPath(QVGContextRef context) {
    QVGPathRelease(context->path);
    context->path = nullptr;
}

// A paint over a pattern made elsewhere: an image drawn at the state's opacity.
class QVGSurfacePaint : public QVGPaint {
public:
    // Borrows the pattern without a reference of its own, so the paint must not outlive it;
    // DrawBitmap keeps both within one call.
    explicit QVGSurfacePaint(cairo_pattern_t* pattern) : m_pattern(pattern) {}
    bool Apply(QVGRasterPaint& r_paint) const override {
        // Hands out a new reference, because Prepared destroys the pattern it is given.
        r_paint.pattern = cairo_pattern_reference(m_pattern);
        return true;
    }

private:
    cairo_pattern_t* m_pattern;
};

// --- Images --------------------------------------------------------------------------------

// Source to destination rectangle.
QVGAffineTransform RectangleMap(QVGRectangle from, QVGRectangle to) {
    // Example: x from 10 to 20 onto 0 to 20 gives sx = 2 and an offset of 0 - 10 * 2 = -20, so 10
    // lands on 0 and 20 on 20. The source must not have a zero side, which DrawBitmap checks
    // first.
    float sx = to.width / from.width;
    float sy = to.height / from.height;
    return {sx, 0, 0, sy, to.x - from.x * sx, to.y - from.y * sy};
}

// True when the image lands on as many device pixels as it has, so that no resampling is needed.
// Edges are rounded to whole pixels first: a source 10 wide mapped to 0.25 through 10.375 rounds
// to 0 and 10 and still counts. A turn or a skew never does.
bool KeepsSourceSize(QVGAffineTransform m, QVGRectangle source) {
    if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1) return true;
    if (m.b != 0 || m.c != 0) return false;
    QVGRectangle mapped = QVGRectangleApplyAffineTransform(source, m);
    float left = std::floor(mapped.x + 0.5f);
    float top = std::floor(mapped.y + 0.5f);
    float right = std::floor(mapped.x + mapped.width + 0.5f);
    float bottom = std::floor(mapped.y + mapped.height + 0.5f);
    return right - left == source.width && bottom - top == source.height;
}

bool DrawBitmap(QVGContextRef context, cairo_surface_t* bitmap, const QVGRectangle* source_rect,
                QVGRectangle destination, QVGImageFilter filter) {
    const QVGContextState* state = context->state;
    QVGRectangle source = source_rect != nullptr
                              ? *source_rect
                              : QVGRectangle{0, 0, float(cairo_image_surface_get_width(bitmap)),
                                             float(cairo_image_surface_get_height(bitmap))};
    // An empty or non-finite rectangle draws nothing and is no failure; the test also comes before
    // RectangleMap divides by the source's sides.
    if (!RectangleIsFinite(source) || !RectangleIsFinite(destination) || source.width == 0 ||
        source.height == 0 || destination.width == 0 || destination.height == 0)
        return true;
    QVGAffineTransform map = RectangleMap(source, destination);
    QVGAffineTransform image_to_device = QVGAffineTransformConcat(Total(state), map);
    if (!QVGTransformIsDrawable(image_to_device) || !QVGTransformIsDrawable(map)) return true;

    // Nearest pixel and hard edges are the default, and stay for images drawn at their own size
    // and for filter codes outside low to high. Edges are antialiased only from medium up.
    cairo_filter_t raster_filter = CAIRO_FILTER_NEAREST;
    bool antialias = false;
    if (!KeepsSourceSize(image_to_device, source) && filter >= kQVGImageFilterLow &&
        filter <= kQVGImageFilterHigh) {
        raster_filter = QVGImageFilterToRaster(filter);
        antialias = filter >= kQVGImageFilterMedium;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(bitmap);
    cairo_matrix_t matrix = QVGTransformToRaster(map);
    // A cairo pattern's matrix leads from user space to the pattern, the opposite way to map,
    // hence the inversion. It can be inverted because map was found drawable above.
    cairo_matrix_invert(&matrix);
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_pattern_set_filter(pattern, raster_filter);
    // Repeats the border pixels outward, so that a smoothing filter does not mix in transparent
    // black at the image's edges.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(pattern);
        return false;
    }

    ImageShape shape;
    shape.destination = destination;
    shape.antialias = antialias;
    bool drawn;
    if (cairo_image_surface_get_format(bitmap) == CAIRO_FORMAT_A8) {
        // Masks draw in the fill paint.
        shape.mask = pattern;
        drawn = state->fill_paint == nullptr ||
                DrawShape(context, shape, state->fill_paint, state->fill_opacity,
                          state->fill_paint_style, true);
    } else {
        QVGSurfacePaint image(pattern);
        // Images are drawn at the state's general opacity and without stipple, whereas masks take
        // the fill's opacity and style.
        drawn = DrawShape(context, shape, &image, state->opacity, kQVGPaintStyleOpaque);
    }
    cairo_pattern_destroy(pattern);
    return drawn;
}

}  // namespace

namespace {

// --- Layers and effects --------------------------------------------------------------------

struct Box {
    // Half-open pixel bounds in 64 bits, so that moving and expanding boxes whose edges were held
    // to 32-bit size cannot overflow.
    int64_t left, top, right, bottom;
};

// Boxes that do not meet give one whose right lies before its left, or whose bottom lies before
// its top; IsEmpty recognises both.
Box Intersect(Box a, Box b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

Box Unite(Box a, Box b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

Box Move(Box a, int64_t dx, int64_t dy) {
    return {a.left + dx, a.top + dy, a.right + dx, a.bottom + dy};
}

Box Expand(Box a, int64_t ex, int64_t ey) {
    return {a.left - ex, a.top - ey, a.right + ex, a.bottom + ey};
}

bool IsEmpty(Box a) {
    return a.left >= a.right || a.top >= a.bottom;
}

// Whole pixels of a float, held to what a layer can be.
int64_t Pixels(double value) {
    // Tested apart, because fmin and fmax ignore a NaN operand and would turn it into a limit
    // instead of 0.
    if (std::isnan(value)) return 0;
    return static_cast<int64_t>(std::fmax(-1e9, std::fmin(1e9, value)));
}

// Opens a layer over `bounds` of the current layer's pixels: the current state becomes the
// layer's base and a copy of it, at opacity 1 and source over, draws into the layer.
void OpenLayer(QVGContextRef context, QVGIntegerRectangle bounds, const QVGLayerEffects* effects) {
    QVGContextLayer* below = context->layer;
    QVGAffineTransform total = Total(context->state);
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(bounds.width), static_cast<int>(bounds.height));
    QVGContextLayer* layer = NewLayer(surface);
    if (layer == nullptr) {
        Invalidate(context);
        return;
    }
    // Bounds are in the pixels of the layer below. Adding them to that layer's absolute position
    // gives the place in the base layer, which is what clip records are measured in.
    layer->origin_x = bounds.x;
    layer->origin_y = bounds.y;
    layer->absolute_x = below->absolute_x + bounds.x;
    layer->absolute_y = below->absolute_y + bounds.y;
    // An effects layer starts unclipped: a shadow that falls inside the clip may come from pixels
    // outside it. The clip still applies when the result is drawn onto the layer below. Other
    // layers take the clip over and replay it.
    if (effects != nullptr) {
        layer->has_effects = true;
        layer->effects = *effects;
    } else {
        layer->clip = RetainClip(below->clip);
        ReplayClips(below->clip, layer->cr, layer->absolute_x, layer->absolute_y);
    }
    QVGContextState* base = context->state;
    // Done before the layer is linked in, so on failure the context still has its old layer and
    // the new one can simply be destroyed. The save lets an unmatched restore inside the layer
    // return to its opening clip.
    if (!SaveLayer(layer) || !PushState(context)) {
        DestroyLayer(layer);
        Invalidate(context);
        return;
    }
    base->is_layer_base = true;
    // Shifts device space so that the layer's corner is its pixel (0, 0). Undoing the translation
    // is not needed later, since CloseLayer returns to the base state.
    context->state->base_transform = QVGAffineTransformConcat(
        QVGAffineTransformMakeTranslation(-float(bounds.x), -float(bounds.y)), total);
    // The base state keeps its own opacity and blend mode for when the whole layer is composited;
    // applying them to the drawings inside as well would count them twice.
    context->state->opacity = 1;
    context->state->blend_mode = kQVGBlendModeSourceOver;
    layer->below = below;
    context->layer = layer;
}

// Draws a surface at (x, y) of the target's pixels with an operator and alpha, changing only
// the pixels under it.
void DrawSurfaceAt(QVGContextLayer* target, cairo_surface_t* surface, int32_t x, int32_t y,
                   cairo_operator_t op, uint8_t alpha,
                   QVGBlendMode mode = kQVGBlendModeSourceOver) {
    cairo_surface_t* combined = nullptr;
    // The combined pixels already contain the target, the ink and the alpha, so they are put back
    // as they are, with SOURCE at full alpha.
    if (QVGBlendModeIsLegacy(mode)) {
        combined = CombineLegacy(target, surface, x, y, mode, alpha);
        if (combined == nullptr) return;
        surface = combined;
        op = CAIRO_OPERATOR_SOURCE;
        alpha = 255;
    }
    cairo_t* cr = target->cr;
    cairo_identity_matrix(cr);
    cairo_save(cr);
    // The clip to the surface's own rectangle keeps operators that act beyond their source from
    // changing the rest of the target.
    cairo_rectangle(cr, x, y, cairo_image_surface_get_width(surface),
                    cairo_image_surface_get_height(surface));
    cairo_clip(cr);
    cairo_set_source_surface(cr, surface, x, y);
    cairo_set_operator(cr, op);
    cairo_paint_with_alpha(cr, alpha / 255.0);
    cairo_restore(cr);
    if (combined != nullptr) cairo_surface_destroy(combined);
}

// An effect mask drawn in its colour made opaque with its blend mode, then freed.
void DrawEffectMask(QVGContextLayer* target, QVGMask& mask, QVGColor color, QVGBlendMode mode) {
    int32_t width = mask.bounds.right - mask.bounds.left;
    int32_t height = mask.bounds.bottom - mask.bounds.top;
    if (width > 0 && height > 0 && mask.pixels != nullptr) {
        cairo_surface_t* coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
        if (cairo_surface_status(coverage) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(coverage);
            uint8_t* pixels = cairo_image_surface_get_data(coverage);
            size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(coverage));
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(pixels + y * stride, mask.pixels + size_t(y) * mask.row_bytes,
                            size_t(width));
            cairo_surface_mark_dirty(coverage);
            // Only red, green and blue are taken from the colour: its alpha was already multiplied
            // into the mask by the caller.
            cairo_pattern_t* source =
                cairo_pattern_create_rgb(((color >> 16) & 0xFF) / 255.0,
                                         ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0);
            CompositeThroughCoverage(target, source, QVGAffineTransformMakeIdentity(),
                                     QVGBlendModeToRasterMode(mode), coverage, mask.bounds.left,
                                     mask.bounds.top);
            cairo_pattern_destroy(source);
        }
        cairo_surface_destroy(coverage);
    }
    QVGMaskFreePixels(mask.pixels);
    // Cleared so that the caller may free the same mask again, as CompositeEffects does at its end
    // after a colour overlay.
    mask.pixels = nullptr;
}

// Coordinates are in target pixels, not relative to the mask, and must lie within its bounds. With
// bounds starting at (10, 5) and 20 bytes a row, (12, 6) is byte 1 * 20 + 2 = 22.
uint8_t MaskAt(const QVGMask& mask, int32_t x, int32_t y) {
    return mask.pixels[size_t(y - mask.bounds.top) * mask.row_bytes + size_t(x - mask.bounds.left)];
}

uint8_t& MaskAt(QVGMask& mask, int32_t x, int32_t y) {
    return mask.pixels[size_t(y - mask.bounds.top) * mask.row_bytes + size_t(x - mask.bounds.left)];
}

// Outer draws the moved blur as it is, and knockout cuts the source out of it. The inner kinds
// stay within the source: centre is strongest where the blur is strong, edge where it is weak.
enum EffectKind { kOuter = 0, kInnerCentre = 1, kInnerEdge = 2, kKnockout = 3 };

// One shadow or glow from the source mask; skipped when its mask cannot be made.
void EffectPass(QVGContextLayer* target, const QVGMask& source, QVGAffineTransform m, float size,
                float x_offset, float y_offset, float spread, int kind, QVGColor color,
                QVGBlendMode mode) {
    // Sizes and offsets come in user units and are mapped to pixels. A mirroring transform can
    // make a size negative, so the blur takes absolute values, while offsets keep their sign.
    QVGSize s = QVGSizeApplyAffineTransform({size, size}, m);
    QVGSize o = QVGSizeApplyAffineTransform({x_offset, y_offset}, m);
    QVGMask mask{};
    if (!QVGBlurMask(source, std::fabs(s.width), std::fabs(s.height), spread, mask)) return;
    // Cut to whole pixels toward zero, so 2.7 moves by 2 and -2.7 by -2; the blurred mask is moved
    // simply by shifting its bounds.
    int32_t dx = static_cast<int32_t>(Pixels(o.width));
    int32_t dy = static_cast<int32_t>(Pixels(o.height));
    mask.bounds = {mask.bounds.left + dx, mask.bounds.top + dy, mask.bounds.right + dx,
                   mask.bounds.bottom + dy};
    const QVGMaskBounds& sb = source.bounds;
    // Where the moved blur and the source overlap, the only pixels at which both masks may be
    // read.
    QVGMaskBounds i{std::max(mask.bounds.left, sb.left), std::max(mask.bounds.top, sb.top),
                    std::min(mask.bounds.right, sb.right), std::min(mask.bounds.bottom, sb.bottom)};
    bool overlap = i.left < i.right && i.top < i.bottom;
    // With no overlap there is nothing to cut out, so the plain outer pass gives the same picture.
    if (!overlap && kind == kKnockout) kind = kOuter;
    // From 1 to 256, so that a shift by 8 can stand for the division: an alpha of 255 gives 256
    // and leaves bytes unchanged, and 128 gives 129, which turns 255 into 129 * 255 >> 8 = 128.
    uint32_t a = (color >> 24) + 1;
    auto inside = [&](int32_t x, int32_t y) {
        return x >= i.left && x < i.right && y >= i.top && y < i.bottom;
    };

    if (kind == kInnerEdge) {
        QVGMask inner{nullptr, sb, uint32_t(sb.right - sb.left), kQVGMaskFormatAlpha8};
        inner.pixels = QVGMaskAllocatePixels(size_t(inner.row_bytes) * size_t(sb.bottom - sb.top));
        if (inner.pixels == nullptr) {
            QVGMaskFreePixels(mask.pixels);
            return;
        }
        for (int32_t y = sb.top; y < sb.bottom; ++y)
            for (int32_t x = sb.left; x < sb.right; ++x) {
                uint32_t m_byte = MaskAt(source, x, y);
                // The source times what the blur leaves free. Where the source is 255, a blur of 0
                // gives 256 * 255 >> 8 = 255 and a blur of 255 gives 255 >> 8 = 0. Source pixels
                // the moved blur does not reach count as a blur of 0.
                MaskAt(inner, x, y) =
                    inside(x, y) ? uint8_t((a * (((256 - MaskAt(mask, x, y)) * m_byte) >> 8)) >> 8)
                                 : uint8_t((a * m_byte) >> 8);
            }
        QVGMaskFreePixels(mask.pixels);
        DrawEffectMask(target, inner, color, mode);
        return;
    }
    if (kind == kInnerCentre) {
        // Without overlap no pixel lies in both the source and the blur, so there is nothing to
        // draw.
        if (!overlap) {
            QVGMaskFreePixels(mask.pixels);
            return;
        }
        QVGMask cut{nullptr, i, uint32_t(i.right - i.left), kQVGMaskFormatAlpha8};
        cut.pixels = QVGMaskAllocatePixels(size_t(cut.row_bytes) * size_t(i.bottom - i.top));
        if (cut.pixels != nullptr) {
            // The source plus one serves as the factor: 255 keeps a blur of 200 whole, as 256 *
            // 200 >> 8 = 200, and a source of 0 gives 200 >> 8 = 0.
            for (int32_t y = i.top; y < i.bottom; ++y)
                for (int32_t x = i.left; x < i.right; ++x)
                    MaskAt(cut, x, y) = uint8_t(
                        (a * (((MaskAt(source, x, y) + 1u) * MaskAt(mask, x, y)) >> 8)) >> 8);
        }
        QVGMaskFreePixels(mask.pixels);
        if (cut.pixels != nullptr) DrawEffectMask(target, cut, color, mode);
        return;
    }
    for (int32_t y = mask.bounds.top; y < mask.bounds.bottom; ++y)
        for (int32_t x = mask.bounds.left; x < mask.bounds.right; ++x) {
            uint8_t& q = MaskAt(mask, x, y);
            // Knockout under a source of 255 turns a blur of 200 into 200 >> 8 = 0, and under a
            // source of 0 keeps 256 * 200 >> 8 = 200. Blur pixels beyond the source only take the
            // colour's alpha.
            if (kind == kKnockout && inside(x, y))
                q = uint8_t((a * (((256 - MaskAt(source, x, y)) * uint32_t(q)) >> 8)) >> 8);
            else
                q = uint8_t((a * q) >> 8);
        }
    DrawEffectMask(target, mask, color, mode);
}

// Composites an effects layer onto the target (the layer below, or a group over it).
void CompositeEffects(QVGContextLayer* target, QVGContextLayer* layer, QVGAffineTransform m,
                      int32_t x, int32_t y) {
    const QVGLayerEffects& e = layer->effects;
    int32_t width = cairo_image_surface_get_width(layer->surface);
    int32_t height = cairo_image_surface_get_height(layer->surface);
    QVGMask source{QVGMaskAllocatePixels(size_t(width) * size_t(height)),
                   {x, y, x + width, y + height},
                   uint32_t(width),
                   kQVGMaskFormatAlpha8};
    if (source.pixels == nullptr) return;
    cairo_surface_flush(layer->surface);
    const uint8_t* pixels = cairo_image_surface_get_data(layer->surface);
    size_t stride = size_t(cairo_image_surface_get_stride(layer->surface));
    // The mask is the alpha of each layer pixel, the fourth of its four bytes, packed without row
    // padding: the mask's rows are width bytes long while the surface has its own stride.
    for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column)
            source.pixels[size_t(row) * width + column] =
                pixels[row * stride + 4 * size_t(column) + 3];

    // The order is the stacking order: drop shadow and outer glow lie below the content, inner
    // shadow, inner glow and colour overlay above it.
    if (e.has_drop_shadow)
        EffectPass(target, source, m, e.drop_shadow.size, e.drop_shadow.x_offset,
                   e.drop_shadow.y_offset, e.drop_shadow.spread,
                   e.drop_shadow.knockout ? kKnockout : kOuter, e.drop_shadow.color,
                   e.drop_shadow.blend_mode);
    if (e.has_outer_glow)
        EffectPass(target, source, m, e.outer_glow.size, 0, 0, e.outer_glow.spread, kOuter,
                   e.outer_glow.color, e.outer_glow.blend_mode);
    if (!e.source_hidden) DrawSurfaceAt(target, layer->surface, x, y, CAIRO_OPERATOR_OVER, 255);
    if (e.has_inner_shadow)
        EffectPass(target, source, m, e.inner_shadow.size, e.inner_shadow.x_offset,
                   e.inner_shadow.y_offset, e.inner_shadow.spread, kInnerEdge, e.inner_shadow.color,
                   e.inner_shadow.blend_mode);
    if (e.has_inner_glow)
        EffectPass(target, source, m, e.inner_glow.size, 0, 0, e.inner_glow.spread,
                   e.inner_glow.source_is_edge ? kInnerEdge : kInnerCentre, e.inner_glow.color,
                   e.inner_glow.blend_mode);
    if (e.has_color_overlay) {
        uint32_t a = (e.color_overlay_color >> 24) + 1;
        // Changes the source mask in place, which is allowed only because the overlay comes last;
        // the passes above need the mask as it was.
        for (size_t k = 0; k < size_t(width) * size_t(height); ++k)
            source.pixels[k] = uint8_t((a * source.pixels[k]) >> 8);
        DrawEffectMask(target, source, e.color_overlay_color, e.color_overlay_blend_mode);
    }
    QVGMaskFreePixels(source.pixels);
}

void CloseLayer(QVGContextRef context) {
    QVGContextLayer* layer = context->layer;
    // Drops states saved inside the layer and never restored, down to the one that was current
    // when the layer was opened.
    while (!context->state->is_layer_base && context->state->previous != nullptr)
        PopState(context);
    QVGContextState* base = context->state;
    base->is_layer_base = false;
    QVGContextLayer* below = layer->below;
    // The layer below becomes current before compositing; from here the closed layer is reachable
    // only through the local pointer and is destroyed at the end.
    context->layer = below;
    uint8_t alpha = TruncateAlpha(base->opacity);
    cairo_operator_t op = QVGBlendModeToRasterMode(base->blend_mode);
    if (!layer->has_effects) {
        DrawSurfaceAt(below, layer->surface, layer->origin_x, layer->origin_y, op, alpha,
                      base->blend_mode);
    } else if (alpha == 255 && base->blend_mode == kQVGBlendModeSourceOver) {
        CompositeEffects(below, layer, Total(base), layer->origin_x, layer->origin_y);
    } else {
        // Everything at once through a group over the layer below.
        QVGIntegerRectangle clip = DeviceClipBounds(below);
        cairo_surface_t* surface = cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(below->surface),
            cairo_image_surface_get_height(below->surface));
        // NewLayer takes the surface over even when it fails, so the surface is destroyed here
        // only when NewLayer was not called at all.
        QVGContextLayer* group = IsEmpty(clip) ? nullptr : NewLayer(surface);
        if (group == nullptr) {
            if (IsEmpty(clip)) cairo_surface_destroy(surface);
        } else {
            // The group is transparent and has the size and pixel positions of the layer below, so
            // the same origin holds for it and it is drawn back at (0, 0).
            CompositeEffects(group, layer, Total(base), layer->origin_x, layer->origin_y);
            cairo_surface_flush(group->surface);
            DrawSurfaceAt(below, group->surface, 0, 0, op, alpha, base->blend_mode);
            DestroyLayer(group);
        }
    }
    if (cairo_status(below->cr) != CAIRO_STATUS_SUCCESS) Invalidate(context);
    DestroyLayer(layer);
}

}  // namespace

// The top state, still owned by the context: the pointer is good only until the next save,
// restore, begin, end or release.
const QVGContextState* QVGContextGetState(QVGContextRef context) {
    return context != nullptr ? context->state : nullptr;
}

extern "C" {

bool QVGContextCreate(uint32_t width, uint32_t height, bool alpha, QVGContextRef& r_context) {
    // cairo takes its sizes as int, so larger values must not reach the casts.
    if (width > INT32_MAX || height > INT32_MAX) return false;
    return CreateOver(cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                 static_cast<int>(width), static_cast<int>(height)),
                      r_context);
}

bool QVGContextCreateWithPixels(uint32_t width, uint32_t height, uint32_t stride, void* pixels,
                                bool alpha, QVGContextRef& r_context) {
    QVGRaster raster{alpha ? kQVGRasterFormatPremultiplied : kQVGRasterFormatOpaque, width, height,
                     stride, pixels};
    return QVGContextCreateWithRaster(raster, r_context);
}

bool QVGContextCreateWithRaster(const QVGRaster& raster, QVGContextRef& r_context) {
    // Refuses alpha masks along with unknown formats, since a context draws in colour.
    if (raster.pixels == nullptr || raster.format < kQVGRasterFormatOpaque ||
        raster.format > kQVGRasterFormatUnpremultiplied)
        return false;
    cairo_surface_t* bitmap = nullptr;
    // In-place mode means the caller has to keep the raster's pixels alive as long as the context
    // draws on them.
    if (!QVGRasterToBitmap(raster, kQVGPixelModeInPlace, bitmap)) return false;
    return CreateOver(bitmap, r_context);
}

QVGContextRef QVGContextRetain(QVGContextRef context) {
    if (context != nullptr) ++context->references;
    return context;
}

void QVGContextRelease(QVGContextRef context) {
    if (context == nullptr || --context->references > 0) return;
    // The states hold paints and dashes, the layers their surfaces and clips. Layers still open
    // are thrown away without being composited.
    while (context->state != nullptr)
        PopState(context);
    while (context->layer != nullptr) {
        QVGContextLayer* below = context->layer->below;
        DestroyLayer(context->layer);
        context->layer = below;
    }
    QVGPathRelease(context->path);
    QVMemoryDelete(context);
}

bool QVGContextIsValid(QVGContextRef context) {
    return Usable(context);
}

bool QVGContextIsOpaque(QVGContextRef context) {
    // Asks the current layer, so the answer is false while an opened layer is on top, as those
    // always have alpha.
    return context != nullptr &&
           cairo_image_surface_get_format(context->layer->surface) == CAIRO_FORMAT_RGB24;
}

// The layer with the context's real pixels, at the bottom of the stack. A context always has one,
// so the walk needs no null check.
static QVGContextLayer* BaseLayer(QVGContextRef context) {
    QVGContextLayer* layer = context->layer;
    while (layer->below != nullptr)
        layer = layer->below;
    return layer;
}

void* QVGContextGetPixels(QVGContextRef context) {
    if (context == nullptr) return nullptr;
    cairo_surface_t* surface = BaseLayer(context)->surface;
    // Lets cairo finish its writing before the caller reads. What was drawn into layers still open
    // is not in these pixels until they are ended.
    cairo_surface_flush(surface);
    return cairo_image_surface_get_data(surface);
}

uint32_t QVGContextGetWidth(QVGContextRef context) {
    return context == nullptr
               ? 0
               : static_cast<uint32_t>(cairo_image_surface_get_width(BaseLayer(context)->surface));
}

uint32_t QVGContextGetHeight(QVGContextRef context) {
    return context == nullptr
               ? 0
               : static_cast<uint32_t>(cairo_image_surface_get_height(BaseLayer(context)->surface));
}

// --- State ---------------------------------------------------------------------------------

void QVGContextSave(QVGContextRef context) {
    if (!Usable(context)) return;
    if (!SaveLayer(context->layer) || !PushState(context)) Invalidate(context);
}

void QVGContextRestore(QVGContextRef context) {
    if (!Usable(context)) return;
    QVGContextState* state = context->state;
    // The first state cannot be restored away: a restore without a save at the base makes the
    // context invalid.
    if (state->previous == nullptr) {
        Invalidate(context);
        return;
    }
    // Directly inside a layer the state beneath belongs to that layer's opening and is left for
    // QVGContextEnd. Such an extra restore puts only the clip back to the one the layer opened
    // with.
    if (!state->previous->is_layer_base) PopState(context);
    RestoreLayer(context->layer);
}

// The expression is written in terms of the parameter, called value, so a setter can clamp it on
// the way in. Codes are stored unchecked; those outside the listed ones get their fallback where
// they are used.
#define QVG_STATE_SETTER(name, type, field, expression)          \
    void name(QVGContextRef context, type value) {               \
        if (Usable(context)) context->state->field = expression; \
    }

QVG_STATE_SETTER(QVGContextSetFlatness, float, flatness, value)
QVG_STATE_SETTER(QVGContextSetShouldAntialias, bool, antialias, value)
QVG_STATE_SETTER(QVGContextSetOpacity, float, opacity, ClampUnit(value))
QVG_STATE_SETTER(QVGContextSetBlendMode, QVGBlendMode, blend_mode, value)
QVG_STATE_SETTER(QVGContextSetFillRule, QVGFillRule, fill_rule, value)
QVG_STATE_SETTER(QVGContextSetFillPaintStyle, QVGPaintStyle, fill_paint_style, value)
QVG_STATE_SETTER(QVGContextSetFillOpacity, float, fill_opacity, ClampUnit(value))
QVG_STATE_SETTER(QVGContextSetStrokeOpacity, float, stroke_opacity, ClampUnit(value))
QVG_STATE_SETTER(QVGContextSetStrokeWidth, float, stroke_width, value)
QVG_STATE_SETTER(QVGContextSetStrokeMiterLimit, float, miter_limit, value)
QVG_STATE_SETTER(QVGContextSetStrokeJoinStyle, QVGJoinStyle, join_style, value)
QVG_STATE_SETTER(QVGContextSetStrokeCapStyle, QVGCapStyle, cap_style, value)
QVG_STATE_SETTER(QVGContextSetStrokePaintStyle, QVGPaintStyle, stroke_paint_style, value)

#undef QVG_STATE_SETTER

void QVGContextSetFillPaint(QVGContextRef context, QVGPaintRef paint) {
    SetPaint(context, &QVGContextState::fill_paint, paint);
}

void QVGContextSetStrokePaint(QVGContextRef context, QVGPaintRef paint) {
    SetPaint(context, &QVGContextState::stroke_paint, paint);
}

void QVGContextSetFillNone(QVGContextRef context) {
    SetPaint(context, &QVGContextState::fill_paint, nullptr);
}

void QVGContextSetStrokeNone(QVGContextRef context) {
    SetPaint(context, &QVGContextState::stroke_paint, nullptr);
}

void QVGContextSetFillRGBAColor(QVGContextRef context, float red, float green, float blue,
                                float alpha) {
    SetMadePaint(context, &QVGContextState::fill_paint, [&](QVGPaintRef& r_paint) {
        return QVGSolidPaintCreateWithRGBA(red, green, blue, alpha, r_paint);
    });
}

void QVGContextSetStrokeRGBAColor(QVGContextRef context, float red, float green, float blue,
                                  float alpha) {
    SetMadePaint(context, &QVGContextState::stroke_paint, [&](QVGPaintRef& r_paint) {
        return QVGSolidPaintCreateWithRGBA(red, green, blue, alpha, r_paint);
    });
}

void QVGContextSetFillPattern(QVGContextRef context, QVGImageRef image,
                              QVGAffineTransform transform, QVGImageFilter filter) {
    SetMadePaint(context, &QVGContextState::fill_paint, [&](QVGPaintRef& r_paint) {
        return QVGPatternPaintCreate(image, transform, filter, r_paint);
    });
}

void QVGContextSetStrokePattern(QVGContextRef context, QVGImageRef image,
                                QVGAffineTransform transform, QVGImageFilter filter) {
    SetMadePaint(context, &QVGContextState::stroke_paint, [&](QVGPaintRef& r_paint) {
        return QVGPatternPaintCreate(image, transform, filter, r_paint);
    });
}

void QVGContextSetFillGradient(QVGContextRef context, QVGGradientKind kind, const float* offsets,
                               const QVGColor* colors, uint32_t count, bool mirror, bool wrap,
                               int32_t repeats, QVGAffineTransform transform, int32_t filter) {
    SetMadePaint(context, &QVGContextState::fill_paint, [&](QVGPaintRef& r_paint) {
        return QVGGradientPaintCreate(kind, offsets, colors, count, mirror, wrap, repeats,
                                      transform, filter, r_paint);
    });
}

void QVGContextSetStrokeGradient(QVGContextRef context, QVGGradientKind kind, const float* offsets,
                                 const QVGColor* colors, uint32_t count, bool mirror, bool wrap,
                                 int32_t repeats, QVGAffineTransform transform, int32_t filter) {
    SetMadePaint(context, &QVGContextState::stroke_paint, [&](QVGPaintRef& r_paint) {
        return QVGGradientPaintCreate(kind, offsets, colors, count, mirror, wrap, repeats,
                                      transform, filter, r_paint);
    });
}

void QVGContextSetStrokeDashes(QVGContextRef context, float phase, const float* lengths,
                               uint32_t count) {
    SetDashes(context, phase, lengths, count);
}

void QVGContextSetStrokeDashPhase(QVGContextRef context, float phase) {
    if (!Usable(context)) return;
    const QVGDashes* old = context->state->dashes;
    // Passes the old record's own lengths, which SetDashes copies before it releases that record.
    // Without earlier dashes a record with only the phase is made, and a later call that sets
    // lengths keeps that phase.
    SetDashes(context, phase, old != nullptr ? old->lengths : nullptr,
              old != nullptr ? old->count : 0);
}

void QVGContextSetStrokeDashLengths(QVGContextRef context, const float* lengths, uint32_t count) {
    if (!Usable(context)) return;
    const QVGDashes* old = context->state->dashes;
    SetDashes(context, old != nullptr ? old->phase : 0, lengths, count);
}

// --- Transforms ----------------------------------------------------------------------------

void QVGContextSetTransform(QVGContextRef context, QVGAffineTransform transform) {
    // Replaces only the part set since the last save or layer opening. After a save under a scale
    // of 2, setting a translation still draws at scale 2.
    if (Usable(context)) context->state->transform = transform;
}

void QVGContextConcatCTM(QVGContextRef context, QVGAffineTransform transform) {
    if (Usable(context))
        context->state->transform = QVGAffineTransformConcat(context->state->transform, transform);
}

void QVGContextRotateCTM(QVGContextRef context, float angle) {
    // As with the other two below, the new transform is multiplied on the right, so it acts on
    // coordinates before those already in force.
    QVGContextConcatCTM(context, QVGAffineTransformMakeRotation(angle));
}

void QVGContextTranslateCTM(QVGContextRef context, float dx, float dy) {
    QVGContextConcatCTM(context, QVGAffineTransformMakeTranslation(dx, dy));
}

void QVGContextScaleCTM(QVGContextRef context, float sx, float sy) {
    QVGContextConcatCTM(context, QVGAffineTransformMakeScale(sx, sy));
}

void QVGContextResetCTM(QVGContextRef context) {
    QVGContextSetTransform(context, QVGAffineTransformMakeIdentity());
}

QVGAffineTransform QVGContextGetDeviceTransform(QVGContextRef context) {
    return context == nullptr ? QVGAffineTransformMakeIdentity() : Total(context->state);
}

// --- Clip ----------------------------------------------------------------------------------

void QVGContextClipToRect(QVGContextRef context, QVGRectangle rectangle) {
    if (!Usable(context)) return;
    AddClip(context, false, false, rectangle, nullptr, Total(context->state),
            context->state->antialias);
}

void QVGContextSetClipToRect(QVGContextRef context, QVGRectangle rectangle) {
    if (!Usable(context)) return;
    AddClip(context, true, false, rectangle, nullptr, Total(context->state),
            context->state->antialias);
}

void QVGContextClipToPath(QVGContextRef context, QVGPathRef path) {
    if (!Usable(context) || !QVGPathIsValid(path)) return;
    QVGPathRef copy = nullptr;
    // The clip record needs a path that does not change while the caller goes on adding to its
    // own. AddClip takes the copy over, including when it fails.
    QVGPathCopy(path, copy);
    if (copy == nullptr) {
        Invalidate(context);
        return;
    }
    AddClip(context, false, true, {}, copy, Total(context->state), context->state->antialias);
}

void QVGContextClipToRegion(QVGContextRef context, QVGRegionRef region) {
    if (!Usable(context) || region == nullptr) return;
    // The region is mapped to device pixels here and clipped under identity without antialiasing,
    // so its edges stay on whole pixels.
    QVGAffineTransform total = Total(context->state);
    QVGRegionRef mapped = nullptr;
    if (!IsIdentity(total)) {
        if (!QVGTransformIsDrawable(total) || !QVGRegionCopyWithTransform(region, total, mapped)) {
            // What cannot be mapped clips everything away.
            if (QVGRegionCreate(mapped)) (void)QVGRegionSetEmpty(mapped);  // new: empty anyway
        }
        if (mapped == nullptr) {
            Invalidate(context);
            return;
        }
    }
    QVGPathRef path = nullptr;
    if (!QVGPathCreateMutable(path)) {
        QVGRegionDestroy(mapped);
        Invalidate(context);
        return;
    }
    // The callback never stops the walk.
    (void)QVGRegionIterateRects(
        mapped != nullptr ? mapped : region,
        [](void* target, const QVGIntegerRectangle& r) {
            QVGPathAddRectangle(static_cast<QVGPathRef>(target),
                                {float(r.x), float(r.y), float(r.width), float(r.height)});
            return true;
        },
        path);
    QVGRegionDestroy(mapped);
    AddClip(context, false, true, {}, path, QVGAffineTransformMakeIdentity(), false);
}

QVGRectangle QVGContextGetClipBounds(QVGContextRef context) {
    if (context == nullptr) return {0, 0, 0, 0};
    QVGAffineTransform total = Total(context->state);
    // The device bounds are mapped back through the inverse, which exists only for a drawable
    // transform; otherwise the bounds are reported as empty.
    if (!QVGTransformIsDrawable(total)) return {0, 0, 0, 0};
    QVGIntegerRectangle clip = DeviceClipBounds(context->layer);
    return QVGRectangleApplyAffineTransform(
        {float(clip.x), float(clip.y), float(clip.width), float(clip.height)},
        QVGAffineTransformInvert(total));
}

// --- Layers --------------------------------------------------------------------------------

void QVGContextBegin(QVGContextRef context, bool force) {
    if (!Usable(context)) return;
    const QVGContextState* state = context->state;
    QVGIntegerRectangle bounds = DeviceClipBounds(context->layer);
    // Without force, a layer at full opacity and source over is left out and only counted, as is
    // one that could show nothing. A counted begin saves no state: what is set until its end
    // remains set.
    if ((!force && state->blend_mode == kQVGBlendModeSourceOver && state->opacity == 1) ||
        IsEmpty(bounds)) {
        ++context->layer->nesting;
        return;
    }
    OpenLayer(context, bounds, nullptr);
}

void QVGContextBeginWithEffects(QVGContextRef context, QVGRectangle shape,
                                const QVGLayerEffects& effects) {
    if (!Usable(context)) return;
    // Works out which part of the shape has to be drawn for everything visible, which may be more
    // than the part inside the clip. Boxes here are in the current layer's pixels: c is the clip,
    // s the mapped shape, v their overlap, and a grows from v with each effect but never beyond s.
    QVGAffineTransform m = Total(context->state);
    QVGIntegerRectangle clip = DeviceClipBounds(context->layer);
    Box c{clip.x, clip.y, int64_t{clip.x} + clip.width, int64_t{clip.y} + clip.height};
    QVGRectangle mapped = QVGRectangleApplyAffineTransform(shape, m);
    Box s{Pixels(std::floor(mapped.x)), Pixels(std::floor(mapped.y)),
          Pixels(std::ceil(double(mapped.x) + mapped.width)),
          Pixels(std::ceil(double(mapped.y) + mapped.height))};
    Box v = Intersect(s, c);
    Box a = v;
    auto grow = [&](float size) {
        QVGSize e = QVGSizeApplyAffineTransform({size, size}, m);
        return std::pair<int64_t, int64_t>{Pixels(std::ceil(std::fabs(e.width))),
                                           Pixels(std::ceil(std::fabs(e.height)))};
    };
    // A fractional offset is tried rounded up and rounded down, and the areas of both are joined,
    // so that neither rounding leaves a pixel out.
    auto offsets = [&](const QVGShadowEffect& shadow, bool up) {
        QVGSize o = QVGSizeApplyAffineTransform({shadow.x_offset, shadow.y_offset}, m);
        return up ? std::pair<int64_t, int64_t>{Pixels(std::ceil(o.width)),
                                                Pixels(std::ceil(o.height))}
                  : std::pair<int64_t, int64_t>{Pixels(std::floor(o.width)),
                                                Pixels(std::floor(o.height))};
    };
    if (effects.has_drop_shadow) {
        auto [ex, ey] = grow(effects.drop_shadow.size);
        auto [cx, cy] = offsets(effects.drop_shadow, true);
        auto [fx, fy] = offsets(effects.drop_shadow, false);
        // Finds the part of the shape whose shadow falls in the clip: move the shape, cut, move
        // back. Horizontally, with a shape 0 to 100, a clip 0 to 50, an offset of -30 and a size
        // of 10, this gives 30 to 80, grown to 20 to 90; joined with the visible 0 to 50 the layer
        // spans 0 to 90.
        Box u = Unite(Move(Intersect(Move(s, cx, cy), c), -cx, -cy),
                      Move(Intersect(Move(s, fx, fy), c), -fx, -fy));
        a = Unite(a, Intersect(Expand(u, ex, ey), s));
    }
    if (effects.has_inner_shadow) {
        auto [ex, ey] = grow(effects.inner_shadow.size);
        auto [cx, cy] = offsets(effects.inner_shadow, true);
        auto [fx, fy] = offsets(effects.inner_shadow, false);
        // Each visible pixel is shaded from the shape at the offset's far end, so the visible box
        // is moved back by the offset and grown by the blur.
        a = Unite(a, Intersect(Expand(Unite(Move(v, -cx, -cy), Move(v, -fx, -fy)), ex, ey), s));
    }
    if (effects.has_outer_glow) {
        auto [ex, ey] = grow(effects.outer_glow.size);
        a = Unite(a, Intersect(Expand(v, ex, ey), s));
    }
    if (effects.has_inner_glow) {
        auto [ex, ey] = grow(effects.inner_glow.size);
        a = Unite(a, Intersect(Expand(v, ex, ey), s));
    }
    Box layer = Intersect(a, s);
    // Counted rather than opened, so that the matching QVGContextEnd has something to take back.
    if (IsEmpty(layer) || layer.right - layer.left > INT32_MAX ||
        layer.bottom - layer.top > INT32_MAX) {
        ++context->layer->nesting;
        return;
    }
    OpenLayer(context,
              {int32_t(layer.left), int32_t(layer.top), uint32_t(layer.right - layer.left),
               uint32_t(layer.bottom - layer.top)},
              &effects);
}

void QVGContextEnd(QVGContextRef context) {
    if (!Usable(context)) return;
    QVGContextLayer* layer = context->layer;
    // Counted begins on this layer came after it was opened, so they end first. An end with
    // nothing open on the base layer is ignored.
    if (layer->nesting > 0) {
        --layer->nesting;
        return;
    }
    if (layer->below == nullptr) return;
    CloseLayer(context);
}

// --- Paths ---------------------------------------------------------------------------------

void QVGContextBeginPath(QVGContextRef context) {
    if (!Usable(context)) return;
    // A pending path must be filled or stroked before another is begun; starting over with one
    // still there makes the context invalid.
    if (context->path != nullptr) {
        Invalidate(context);
        return;
    }
    CurrentPath(context);
}

void QVGContextAddRectangle(QVGContextRef context, QVGRectangle rectangle) {
    WithPath(context, [&](QVGPathRef path) { QVGPathAddRectangle(path, rectangle); });
}

void QVGContextAddRoundedRectangle(QVGContextRef context, QVGRectangle rectangle, QVGSize radii) {
    WithPath(context, [&](QVGPathRef path) { QVGPathAddRoundedRectangle(path, rectangle, radii); });
}

void QVGContextAddEllipse(QVGContextRef context, QVGPoint centre, QVGSize radii, float rotation) {
    WithPath(context, [&](QVGPathRef path) { QVGPathAddEllipse(path, centre, radii, rotation); });
}

void QVGContextAddArc(QVGContextRef context, QVGPoint centre, QVGSize radii, float rotation,
                      float start, float end) {
    WithPath(context,
             [&](QVGPathRef path) { QVGPathAddArc(path, centre, radii, rotation, start, end); });
}

void QVGContextAddLine(QVGContextRef context, QVGPoint from, QVGPoint to) {
    WithPath(context, [&](QVGPathRef path) { QVGPathAddLine(path, from, to); });
}

void QVGContextAddPolygon(QVGContextRef context, const QVGPoint* points, uint32_t count) {
    WithPath(context, [&](QVGPathRef path) { QVGPathAddPolygon(path, points, count); });
}

void QVGContextAddPolyline(QVGContextRef context, const QVGPoint* points, uint32_t count) {
    WithPath(context, [&](QVGPathRef path) { QVGPathAddPolyline(path, points, count); });
}

void QVGContextAddDot(QVGContextRef context, QVGPoint point) {
    WithPath(context, [&](QVGPathRef path) {
        // A dot is a small rectangle, a quarter unit on each side, with the point as its corner
        // and not its centre.
        QVGPathAddRectangle(path, {point.x, point.y, 0.25f, 0.25f});
    });
}

void QVGContextAddPath(QVGContextRef context, QVGPathRef other) {
    WithPath(context, [&](QVGPathRef path) { QVGPathAddPath(path, other); });
}

void QVGContextMoveTo(QVGContextRef context, QVGPoint point) {
    WithPath(context, [&](QVGPathRef path) { QVGPathMoveTo(path, point); });
}

void QVGContextLineTo(QVGContextRef context, QVGPoint point) {
    WithPath(context, [&](QVGPathRef path) { QVGPathLineTo(path, point); });
}

void QVGContextQuadraticTo(QVGContextRef context, QVGPoint control, QVGPoint end) {
    WithPath(context, [&](QVGPathRef path) { QVGPathQuadraticTo(path, control, end); });
}

void QVGContextCubicTo(QVGContextRef context, QVGPoint control_1, QVGPoint control_2,
                       QVGPoint end) {
    WithPath(context, [&](QVGPathRef path) { QVGPathCubicTo(path, control_1, control_2, end); });
}

void QVGContextEllipticArcTo(QVGContextRef context, QVGSize radii, float rotation, bool large_arc,
                             bool sweep, QVGPoint end) {
    WithPath(context, [&](QVGPathRef path) {
        QVGPathEllipticArcTo(path, radii, rotation, large_arc, sweep, end);
    });
}

void QVGContextCloseSubpath(QVGContextRef context) {
    WithPath(context, [&](QVGPathRef path) { QVGPathCloseSubpath(path); });
}

void QVGContextCopyPath(QVGContextRef context, QVGPathRef& r_path) {
    if (!Usable(context)) return;
    QVGPathRef copy = nullptr;
    QVGPathCopy(context->path, copy);
    // r_path is written even when the copy is missing or invalid, so the caller should look at the
    // context's validity too. An unusable context leaves r_path untouched.
    context->valid = copy != nullptr && QVGPathIsValid(copy);
    r_path = copy;
}

void QVGContextFill(QVGContextRef context) {
    if (!Usable(context) || context->path == nullptr) return;
    // A failure keeps the path, but the context is invalid by then; it is freed with the context.
    if (!FillPath(context)) {
        Invalidate(context);
        return;
    }
    ClearPath(context);
}

void QVGContextStroke(QVGContextRef context) {
    if (!Usable(context) || context->path == nullptr) return;
    if (!StrokePath(context)) {
        Invalidate(context);
        return;
    }
    ClearPath(context);
}

void QVGContextFillAndStroke(QVGContextRef context) {
    if (!Usable(context) || context->path == nullptr) return;
    // Both use the same path, so it is dropped only once, after the stroke. The fill comes first
    // and the stroke lies over it; when the fill fails the stroke is not tried.
    if (!FillPath(context) || !StrokePath(context)) {
        Invalidate(context);
        return;
    }
    ClearPath(context);
}

// --- Images --------------------------------------------------------------------------------

void QVGContextDrawImage(QVGContextRef context, QVGImageRef image, QVGRectangle destination,
                         QVGImageFilter filter) {
    if (!Usable(context) || QVGImageGetBitmap(image) == nullptr) return;
    // Safe to assign outright, since the context was valid on entry: a drawing that fails is the
    // only thing that changes it.
    context->valid = DrawBitmap(context, QVGImageGetBitmap(image), nullptr, destination, filter);
}

void QVGContextDrawRectOfImage(QVGContextRef context, QVGImageRef image, QVGRectangle source,
                               QVGRectangle destination, QVGImageFilter filter) {
    if (!Usable(context) || QVGImageGetBitmap(image) == nullptr) return;
    context->valid = DrawBitmap(context, QVGImageGetBitmap(image), &source, destination, filter);
}

void QVGContextDrawPixels(QVGContextRef context, const QVGRaster& raster, QVGRectangle destination,
                          QVGImageFilter filter) {
    if (!Usable(context)) return;
    cairo_surface_t* bitmap = nullptr;
    // The caller's pixels may be used without a copy, because the surface is given up before the
    // call returns and DrawShape has reset the canvas's source.
    if (!QVGRasterToBitmap(raster, kQVGPixelModeInPlace, bitmap)) {
        Invalidate(context);
        return;
    }
    context->valid = DrawBitmap(context, bitmap, nullptr, destination, filter);
    cairo_surface_destroy(bitmap);
}

bool QVGContextCreateImage(QVGContextRef context, QVGImageRef& r_image) {
    if (!Usable(context)) return false;
    // Takes the current layer, not the base, and shares its surface, so later drawing on that
    // layer shows in the image too.
    cairo_surface_flush(context->layer->surface);
    return QVGImageCreateWithBitmap(context->layer->surface, r_image);
}

}  // extern "C"

void QVGContextFillGlyphs(QVGContextRef context, cairo_font_face_t* face, double size,
                          const cairo_glyph_t* glyphs, int count) {
    if (!Usable(context) || face == nullptr || count <= 0) return;
    const QVGContextState* state = context->state;
    if (state->fill_paint == nullptr) return;
    GlyphShape shape;
    // Glyphs are always antialiased, whatever the state says; the fill paint, its opacity and its
    // style are used as for a path.
    shape.antialias = true;
    shape.face = face;
    shape.size = size;
    shape.glyphs = glyphs;
    shape.count = count;
    if (!DrawShape(context, shape, state->fill_paint, state->fill_opacity, state->fill_paint_style))
        Invalidate(context);
    cairo_new_path(context->layer->cr);
}
