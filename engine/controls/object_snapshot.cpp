// Drawing objects off screen: snapshots of one object into a new bitmap, and the overlap test of
// two objects by their rectangles or their visible pixels. They live with the controls because
// they need stack coordinates, the card and control drawing and the graphics library at once.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "engine/exec/rectangles.h"
#include "engine/images/bitmap_effects.h"
#include "engine/images/context.h"
#include "engine/images/image_bitmap.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/globals.h"
#include "engine/objects/object.h"
#include "engine/objects/register_calls.h"
#include "engine/script/object_kinds.h"
#include "engine/stacks/stack.h"
#include "graphics/context.h"
#include "graphics/geometry.h"

namespace {

// Draws objects into bitmaps off screen and uses such bitmaps to tell whether two objects overlap.
// Intersects compares screen rectangles first, then the objects' shapes, and samples masks from
// MakeShapeMask when a shape is not known to be opaque. Objects may be in different stacks, so
// they are compared in screen coordinates and mapped back into each stack to read its mask.
// Snapshot and MakeShapeMask set the graphics transform before making the drawing context over it,
// open the object before drawing it, and drop the drawing context before the graphics one.
QVStack* StackOf(QVObject* object) {
    QVObjectHandle* handle = object->GetStackHandle();
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    // The handle was obtained for this call and is given back once the pointer is read. The result
    // holds no reference of its own.
    if (handle != nullptr) handle->Release();
    return stack != nullptr && stack->GetType() == kQVObjectKindStack ? static_cast<QVStack*>(stack)
                                                                      : nullptr;
}

// Without a stack the object's own coordinates count as screen coordinates.
QVGAffineTransform StackToScreen(QVObject* object) {
    QVStack* stack = StackOf(object);
    return stack != nullptr ? stack->GetStackToScreenTransform() : QVGAffineTransformMakeIdentity();
}

// Falls back like StackToScreen, so both stages of Intersects treat an object without a stack
// alike.
QVRectangle RectToScreen(QVObject* object, QVRectangle rectangle) {
    QVStack* stack = StackOf(object);
    return stack != nullptr ? stack->StackToScreenRect(rectangle) : rectangle;
}

QVGRectangle ToG(QVRectangle r) {
    return QVGRectangle{float(r.x), float(r.y), float(r.width), float(r.height)};
}

bool IsEmpty(QVRectangle r) {
    return r.width == 0 || r.height == 0;
}

// Pixels of a side scaled, rounded up; 0 when it does not fit a bitmap.
uint32_t ScaledExtent(double extent, double scale) {
    // A side of 51 at scale 0.2 is 10.2 pixels and gives 11, so a partly covered last pixel is
    // kept.
    double pixels = std::ceil(extent * scale);
    // Has to come before the cast, because converting a NaN, an infinity or a value out of range
    // to an integer is undefined.
    if (!std::isfinite(pixels) || pixels < 1 ||
        pixels > double(std::numeric_limits<int32_t>::max()))
        return 0;
    return uint32_t(pixels);
}

// Draws the object into the context over the area, as it draws itself on its card.
void DrawObject(QVObject* object, QVContext& context, const QVRectangle& area) {
    // The casts rest on the order of the kinds: those from kQVObjectKindGroup up are taken as
    // controls. A lower kind that is not a card draws nothing.
    uint32_t type = object->GetType();
    if (type == kQVObjectKindCard)
        static_cast<QVCard*>(object)->Draw(context, area);
    else if (type >= kQVObjectKindGroup)
        static_cast<QVControl*>(object)->Draw(context, area, true, false);
}

// A graphics context over the bitmap's pixels and a drawing context over that; false when
// either cannot be made.
[[nodiscard]] bool MakeGraphics(QVImageBitmap* bitmap, QVGContextRef& r_graphics) {
    return QVGContextCreateWithPixels(bitmap->width, bitmap->height, bitmap->stride, bitmap->data,
                                      true, r_graphics);
}

// Made once the graphics context has its transform: a scale between whole pixels keeps the
// drawing antialiased.
[[nodiscard]] bool MakeSnapshotContext(QVGContextRef& x_graphics,
                                       std::unique_ptr<QVContext>& r_context) {
    r_context.reset(new (std::nothrow) QVSnapshotContext(x_graphics));
    if (r_context == nullptr) {
        // On failure the graphics context is released here and cleared, so the caller has just its
        // bitmap left to destroy.
        QVGContextRelease(x_graphics);
        x_graphics = nullptr;
        return false;
    }
    return true;
}

// The stride is in bytes and alpha is the top byte of the 32-bit pixel: 0x80FF0000 gives 128. The
// point must lie inside the bitmap, as nothing is checked here.
uint8_t AlphaAt(const QVImageBitmap* bitmap, uint32_t x, uint32_t y) {
    const uint8_t* row =
        reinterpret_cast<const uint8_t*>(bitmap->data) + size_t(y) * bitmap->stride;
    return uint8_t(reinterpret_cast<const uint32_t*>(row)[x] >> 24);
}

// The object's mask with the screen transform of its stack, for sampling at screen points.
struct MaskSampler {
    // Its x and y place the bitmap's corner in stack coordinates, and its scale is bitmap pixels
    // per stack unit.
    QVShapeMask mask;
    QVGAffineTransform screen_to_stack;

    // Whether the mask pixel under the screen point has alpha of at least the threshold.
    bool Counts(float x, float y, uint32_t threshold) const {
        if (mask.bitmap == nullptr) return false;
        QVGPoint at = QVGPointApplyAffineTransform(QVGPoint{x, y}, screen_to_stack);
        // With the mask at x 100 and scale 2, the stack position 103.25 falls in column 6.
        // Rounding down also sends positions just left of the mask to -1 instead of column 0.
        double mx = std::floor((double(at.x) - mask.x) * mask.scale);
        double my = std::floor((double(at.y) - mask.y) * mask.scale);
        // Written as a negated "inside" test so that a NaN is turned away too, before the casts
        // below.
        if (!(mx >= 0 && my >= 0 && mx < mask.bitmap->width && my < mask.bitmap->height))
            return false;
        return AlphaAt(mask.bitmap, uint32_t(mx), uint32_t(my)) >= threshold;
    }
};

void FreeMask(QVShapeMask& mask) {
    // A mask lent by a shape stays with that shape until ReleaseShape; a bitmap drawn by
    // MakeShapeMask is destroyed here.
    if (mask.owns_bitmap) QVImageBitmapDestroy(mask.bitmap);
    mask.bitmap = nullptr;
}

// The rectangle covering the screen area mapped back into the object's stack.
QVRectangle AreaInStack(QVObject* object, QVGRectangle screen_area) {
    QVGAffineTransform back = QVGAffineTransformInvert(StackToScreen(object));
    return QVRectCoveringGRectangle(QVGRectangleApplyAffineTransform(screen_area, back));
}

// The mask of the object over the screen area mapped back into its stack.
QVShapeMask MaskOver(QVObject* object, const QVObjectShape& shape, QVGRectangle screen_area) {
    // The caller must pass the result to FreeMask.
    return object->MakeShapeMask(shape, AreaInStack(object, screen_area));
}

// One object decides alone: a pixel of its mask over the area with alpha above the threshold.
bool AnyAbove(QVObject* object, const QVObjectShape& shape, QVGRectangle screen_area,
              uint32_t threshold) {
    // The other object is opaque over the whole area, so a single pixel of this one settles it and
    // no point-by-point pairing is needed.
    QVRectangle area = AreaInStack(object, screen_area);
    QVShapeMask mask = object->MakeShapeMask(shape, area);
    bool found = false;
    if (mask.bitmap != nullptr) {
        double scale = mask.scale;
        // Maps the area to mask pixels, outward to whole ones and cut to the bitmap. An area at x
        // 10, 5 wide, over a mask at x 8 with scale 2 covers columns 4 to 13. If the two do not
        // meet, the loops do not run.
        double left = std::max(0.0, std::floor((double(area.x) - mask.x) * scale));
        double top = std::max(0.0, std::floor((double(area.y) - mask.y) * scale));
        double right = std::min(double(mask.bitmap->width),
                                std::ceil((double(area.x) + area.width - mask.x) * scale));
        double bottom = std::min(double(mask.bitmap->height),
                                 std::ceil((double(area.y) + area.height - mask.y) * scale));
        for (double y = top; !found && y < bottom; y += 1)
            for (double x = left; !found && x < right; x += 1)
                found = AlphaAt(mask.bitmap, uint32_t(x), uint32_t(y)) > threshold;
    }
    FreeMask(mask);
    return found;
}

// Both objects' masks sampled at each screen pixel of the area, as bit rows.
bool BothCount(QVObject* first, const QVObjectShape& first_shape, QVObject* second,
               const QVObjectShape& second_shape, QVGRectangle screen_area, uint32_t threshold) {
    MaskSampler a{MaskOver(first, first_shape, screen_area),
                  QVGAffineTransformInvert(StackToScreen(first))};
    MaskSampler b{MaskOver(second, second_shape, screen_area),
                  QVGAffineTransformInvert(StackToScreen(second))};
    QVGIntegerRectangle pixels = QVGRectangleGetIntegerBounds(screen_area);
    bool found = false;
    uint32_t width = pixels.width > 0 ? uint32_t(pixels.width) : 0;
    uint32_t height = pixels.height > 0 ? uint32_t(pixels.height) : 0;
    // One bit a pixel, rounded up to whole bytes: 10 pixels take 2.
    size_t row_bytes = (size_t(width) + 7) / 8;
    std::unique_ptr<uint8_t[]> row_a(new (std::nothrow) uint8_t[row_bytes]);
    std::unique_ptr<uint8_t[]> row_b(new (std::nothrow) uint8_t[row_bytes]);
    // If a row or a mask could not be made, the answer is that the objects do not overlap.
    if (row_a != nullptr && row_b != nullptr && a.mask.bitmap != nullptr &&
        b.mask.bitmap != nullptr) {
        for (uint32_t j = 0; !found && j < height; ++j) {
            // The loop below just sets bits, so those of the previous row must be cleared first.
            std::memset(row_a.get(), 0, row_bytes);
            std::memset(row_b.get(), 0, row_bytes);
            // Half a pixel is added here and to x below so that samples are taken at pixel
            // centres, away from the edges.
            float y = float(pixels.y) + float(j) + 0.5f;
            for (uint32_t i = 0; i < width; ++i) {
                float x = float(pixels.x) + float(i) + 0.5f;
                // The leftmost pixel is the high bit: pixel 10 is bit 0x20 of byte 1. Both rows
                // use the same layout, so the AND below leaves the pixels that count in both
                // objects.
                uint8_t bit = uint8_t(0x80 >> (i & 7));
                if (a.Counts(x, y, threshold)) row_a[i / 8] |= bit;
                if (b.Counts(x, y, threshold)) row_b[i / 8] |= bit;
            }
            for (size_t k = 0; !found && k < row_bytes; ++k)
                found = (row_a[k] & row_b[k]) != 0;
        }
    }
    // Both are freed on every path, as one mask may exist when the other does not.
    FreeMask(a.mask);
    FreeMask(b.mask);
    return found;
}

}  // namespace

extern "C" {

QVRectangle QVObjectShapeGetBounds(const QVObjectShape& shape) {
    // The bounds are in stack coordinates. A kind not listed gives an empty rectangle, which
    // Intersects takes as no overlap.
    switch (shape.kind) {
        case kQVObjectShapeOpaqueRect:
            return QVRectIntersect(shape.rectangle, shape.opaque_rectangle);
        case kQVObjectShapeMask: {
            if (shape.mask == nullptr) return QVRectangle{0, 0, 0, 0};
            // A scale of 0 is read as 1, which also keeps the divisions below from dividing by
            // zero.
            double scale = shape.mask_scale != 0 ? shape.mask_scale : 1;
            // Rounded up to whole stack units: a mask 101 pixels wide at scale 2 covers 51.
            QVRectangle covered =
                QVRectSet(shape.mask_x, shape.mask_y, int32_t(std::ceil(shape.mask->width / scale)),
                          int32_t(std::ceil(shape.mask->height / scale)));
            return QVRectIntersect(covered, shape.rectangle);
        }
        case kQVObjectShapeDrawnRect:
            return shape.rectangle;
        default:
            return QVRectangle{0, 0, 0, 0};
    }
}

}  // extern "C"

// Gives a new bitmap that the caller owns. It gives none for a stack, an empty area, a scale that
// is not above 0, or when the bitmap or a context cannot be made.
QVImageBitmap* QVObject::Snapshot(const QVRectangle* area_limit, const QVSnapshotSize* size,
                                  float scale, bool with_effects) {
    uint32_t type = GetType();
    if (type == kQVObjectKindStack) return nullptr;
    QVRectangle area = rect_;
    QVControl* control = type >= kQVObjectKindGroup ? static_cast<QVControl*>(this) : nullptr;
    if (type != kQVObjectKindCard) {
        // A negative inset makes the area larger, leaving room for the focus border outside the
        // object's rectangle; the effects may change the area again below.
        area = QVRectInset(area, -int32_t(GetFocusBorderWidth()));
        if (with_effects && control != nullptr && control->GetEffects() != nullptr)
            area = control->GetEffects()->GetEffectiveRect(area);
    }
    if (area_limit != nullptr) area = QVRectIntersect(area, *area_limit);
    // The negated test also refuses a NaN scale.
    if (IsEmpty(area) || !(scale > 0)) return nullptr;

    // A requested size replaces the area's own before scaling: an area of 100 by 50 with a size of
    // 200 by 200 at scale 2 gives 400 by 400 pixels.
    double out_width = size != nullptr ? size->width : area.width;
    double out_height = size != nullptr ? size->height : area.height;
    uint32_t pixels_wide = ScaledExtent(out_width, scale);
    uint32_t pixels_high = ScaledExtent(out_height, scale);
    QVImageBitmap* bitmap = nullptr;
    // A size that overflows or cannot be allocated gives none, never a short buffer.
    if (pixels_wide == 0 || pixels_high == 0 ||
        !QVImageBitmapCreate(pixels_wide, pixels_high, bitmap))
        return nullptr;
    QVGContextRef graphics = nullptr;
    std::unique_ptr<QVContext> context;
    if (!MakeGraphics(bitmap, graphics)) {
        QVImageBitmapDestroy(bitmap);
        return nullptr;
    }
    // The steps act on a point in reverse order: the area's corner moves to the origin, the area
    // is stretched to the size, then scaled. With the example above, a point 10 right of the
    // corner lands at 20 and then at pixel 40.
    QVGContextScaleCTM(graphics, scale, scale);
    if (size != nullptr)
        QVGContextScaleCTM(graphics, float(double(size->width) / area.width),
                           float(double(size->height) / area.height));
    QVGContextTranslateCTM(graphics, -float(area.x), -float(area.y));
    if (!MakeSnapshotContext(graphics, context)) {
        QVImageBitmapDestroy(bitmap);
        return nullptr;
    }
    context->SetClipToRect(area);

    // A closed object and its closed owners are opened for the drawing; one without an owner
    // stands on the default stack's current card meanwhile.
    bool temporary_owner = false;
    if (GetOwner() == nullptr && type != kQVObjectKindCard) {
        QVObject* stack = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
        QVObject* card = stack != nullptr && stack->GetType() == kQVObjectKindStack
                             ? static_cast<QVStack*>(stack)->GetCurrentCard()
                             : nullptr;
        // Without a current card to borrow, the object is drawn with no owner at all.
        if (card != nullptr) {
            SetOwner(card);
            temporary_owner = true;
        }
    }
    std::vector<QVObject*> opened;
    // Done even if the object is already open; the Close after drawing balances it.
    Open();
    // Goes outward from the object and stops at the first owner that is already open, or at the
    // dispatcher. The owners opened are listed so that just those are closed again.
    for (QVObject* owner = GetOwner();
         owner != nullptr && owner != gQVDispatcher && owner->GetOpenCount() == 0;
         owner = owner->GetOwner()) {
        owner->Open();
        opened.push_back(owner);
    }

    // A card is drawn plainly; blend level, ink and effects are applied to the other kinds alone.
    if (type == kQVObjectKindCard) {
        DrawObject(this, *context, area);
    } else {
        // The blend level is a percentage of transparency: 25 leaves an opacity of 75, passed on
        // as 191 out of 255.
        uint32_t opacity = 100u - GetBlendLevel();
        context->SetOpacity(uint8_t(opacity * 255u / 100u));
        context->SetFunction(kQVInkBlendSrcOver);
        if (gQVStackPlayerSync != nullptr) gQVStackPlayerSync(StackOf(this), context.get());
        // A zero wait only lets the player's pending work run; there is nothing to fail.
        (void)QVWaitFor(0, true);
        auto control = dynamic_cast<QVControl*>(this);
        const QVBitmapEffects* effects =
            with_effects && control != nullptr ? control->GetEffects() : nullptr;
        if (effects != nullptr) (void)context->BeginWithEffects(*effects, rect_);  // always begins
        DrawObject(this, *context, area);
        if (effects != nullptr) context->End();
    }

    Close();
    for (QVObject* owner : opened)
        owner->Close();
    // The borrowed card is given up after the object has closed, so the object has the same owner
    // at Close as it had at Open.
    if (temporary_owner) SetOwner(nullptr);
    // The drawing context was made over the graphics context, so it goes first.
    context.reset();
    QVGContextRelease(graphics);
    // Looks at the finished pixels, so it has to follow all drawing.
    QVImageBitmapCheckTransparency(bitmap);
    return bitmap;
}

// A shape that brings a mask lends its own bitmap, which is valid until the shape is released.
// Otherwise the object is drawn at one pixel per stack unit over the part of the rectangle inside
// its own. A null bitmap, from an empty area or a failure, counts as having no visible pixel.
QVShapeMask QVObject::MakeShapeMask(const QVObjectShape& shape, const QVRectangle& rectangle) {
    if (shape.kind == kQVObjectShapeMask)
        return QVShapeMask{shape.mask, shape.mask_scale != 0 ? shape.mask_scale : 1.0f,
                           shape.mask_x, shape.mask_y, false};
    QVShapeMask mask{nullptr, 1.0f, 0, 0, false};
    QVRectangle area = QVRectIntersect(rectangle, rect_);
    QVImageBitmap* bitmap = nullptr;
    if (IsEmpty(area) || !QVImageBitmapCreate(area.width, area.height, bitmap)) return mask;
    QVGContextRef graphics = nullptr;
    std::unique_ptr<QVContext> context;
    if (!MakeGraphics(bitmap, graphics)) {
        QVImageBitmapDestroy(bitmap);
        return mask;
    }
    // Puts the area's corner at pixel 0, 0, which is why the mask returned below carries the
    // area's x and y.
    QVGContextTranslateCTM(graphics, -float(area.x), -float(area.y));
    QVGContextClipToRect(graphics, ToG(area));
    if (!MakeSnapshotContext(graphics, context)) {
        QVImageBitmapDestroy(bitmap);
        return mask;
    }
    // A closed object is opened just for the drawing, and one that was open keeps its open count.
    bool was_closed = GetOpenCount() == 0;
    if (was_closed) Open();
    DrawObject(this, *context, area);
    if (was_closed) Close();
    context.reset();
    QVGContextRelease(graphics);
    // The last value hands the bitmap to the caller, who frees it through FreeMask.
    return QVShapeMask{bitmap, 1.0f, area.x, area.y, true};
}

// Thresholds are alpha values, so 256 and above could not be reached and give false, as does a
// missing object.
bool QVObject::Intersects(QVObject* first, QVObject* second, uint32_t threshold) {
    if (first == nullptr || second == nullptr || threshold >= 256) return false;
    QVRectangle a = RectToScreen(first, first->GetRect());
    QVRectangle b = RectToScreen(second, second->GetRect());
    if (IsEmpty(QVRectIntersect(a, b)) || IsEmpty(a) || IsEmpty(b)) return false;
    // A threshold of 0 asks about the rectangles alone, so no shape is fetched or drawn.
    if (threshold == 0) return true;

    QVObjectShape first_shape{}, second_shape{};
    bool have_first = first->GetShape(first_shape);
    // The second shape is not asked for when the first fails, and each flag records which shapes
    // must be released at the end.
    bool have_second = have_first && second->GetShape(second_shape);
    bool result = false;
    if (have_first && have_second) {
        // The overlap of both bounds in screen coordinates. It can be empty although the
        // rectangles meet, as a shape may be smaller than its object.
        QVGRectangle e = QVGRectangleIntersection(
            QVGRectangleApplyAffineTransform(ToG(QVObjectShapeGetBounds(first_shape)),
                                             StackToScreen(first)),
            QVGRectangleApplyAffineTransform(ToG(QVObjectShapeGetBounds(second_shape)),
                                             StackToScreen(second)));
        bool first_opaque = first_shape.kind == kQVObjectShapeOpaqueRect;
        bool second_opaque = second_shape.kind == kQVObjectShapeOpaqueRect;
        // Bounds that merely touch have no width or height in common and do not overlap. Past this
        // point two opaque shapes need no pixels, and one opaque shape leaves just the other to be
        // looked at.
        if (!(e.width > 0 && e.height > 0))
            result = false;
        else if (first_opaque && second_opaque)
            result = true;
        else if (first_opaque)
            result = AnyAbove(second, second_shape, e, threshold);
        else if (second_opaque)
            result = AnyAbove(first, first_shape, e, threshold);
        else
            result = BothCount(first, first_shape, second, second_shape, e, threshold);
    }
    // Must come after the mask tests, because their masks may be bitmaps lent by these shapes.
    if (have_second) second->ReleaseShape(second_shape);
    if (have_first) first->ReleaseShape(first_shape);
    return result;
}
