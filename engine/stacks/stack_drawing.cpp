// Damage and painting of a stack's window: the update region, the window's invalid area, the
// paint of a damaged region, snapshots for visual effects and the window shape.
#include <algorithm>
#include <cmath>
#include <new>

#include "engine/exec/engine_settings.h"
#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/images/image.h"
#include "engine/images/pattern_cache.h"
#include "engine/images/stack_surface.h"
#include "engine/images/tile_cache.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/image_base.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/visual_effects.h"
#include "engine/platform/display.h"
#include "engine/script/media_host.h"
#include "engine/script/object_handle.h"
#include "engine/script/object_kinds.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/visual_effect_frames.h"
#include "graphics/context.h"

namespace {

QVWindow* WindowOf(void* window) {
    return static_cast<QVWindow*>(window);
}

// One zero side is enough, since such a rectangle covers no pixels.
bool IsEmpty(const QVRectangle& rectangle) {
    return rectangle.width == 0 || rectangle.height == 0;
}

QVGIntegerRectangle ToIntegerRect(const QVRectangle& rectangle) {
    return {rectangle.x, rectangle.y, rectangle.width, rectangle.height};
}

QVGRectangle ToGRect(const QVRectangle& rectangle) {
    return {float(rectangle.x), float(rectangle.y), float(rectangle.width),
            float(rectangle.height)};
}

}  // namespace

// ---- Damage -----------------------------------------------------------------------------------

void QVStack::DirtyAll() {
    // A closed or hidden stack, or one without a card, records no damage.
    if (open_count_ == 0 || !IsVisible(false) || current_card_ == nullptr) return;
    QVRingListEach(current_card_->GetObjectPointers(), [](QVObjectPointer* pointer) {
        if (QVControl* control = pointer->Get()) control->ResetLayer();
        return true;
    });
    // The card's own layers (its colours, its pattern) changed everywhere as well.
    if (tile_cache_ != nullptr) {
        QVGIntegerRectangle everything = tile_cache_->GetViewport();
        tile_cache_->UpdateScenery(current_card_->GetForegroundLayerId(), everything);
        tile_cache_->UpdateScenery(current_card_->GetBackgroundLayerId(), everything);
    }
    QVRectangle visible = GetVisibleRect();
    // The visible rectangle already has the scroll taken off, so the view transform alone brings
    // it to window units; DirtyRect, which is given card coordinates, must subtract the scroll
    // first.
    AddDirtyWindowRect(QVRectApplyAffineTransform(visible, GetViewTransform()));
}

void QVStack::DirtyRect(const QVRectangle& rectangle) {
    if (open_count_ == 0 || !IsVisible(false) || current_card_ == nullptr) return;
    // Card y 100 with a scroll of 30 is 70 from here on, the same space as GetVisibleRect.
    QVRectangle area =
        QVRectSet(rectangle.x, int32_t(rectangle.y) - scroll_, rectangle.width, rectangle.height);
    area = QVRectIntersect(area, GetVisibleRect());
    if (window_shape_record_ != nullptr && window_shape_record_->mask != nullptr) {
        // The mask's size is in device pixels, so it is divided by the pixel scale: 800 wide at a
        // scale of 2 limits the damage to 400. The sizes are capped at 65535 first because a
        // QVRectangle holds 16-bit sides.
        QVRectangle shape =
            QVRectScale({0, 0, uint16_t(std::min<uint32_t>(window_shape_record_->width, 65535)),
                         uint16_t(std::min<uint32_t>(window_shape_record_->height, 65535))},
                        1 / pixel_scale_);
        area = QVRectIntersect(area, shape);
    }
    if (IsEmpty(area)) return;
    AddDirtyWindowRect(QVRectApplyAffineTransform(area, GetViewTransform()));
}

// Takes window units before the pixel scale. Nothing is painted here: the area joins
// update_region_, and ApplyPendingViewUpdates hands the whole region to the window later.
void QVStack::AddDirtyWindowRect(const QVRectangle& rectangle) {
    QVRectangle visible = QVRectApplyAffineTransform(GetVisibleRect(), GetViewTransform());
    QVRectangle area = QVRectIntersect(visible, rectangle);
    if (IsEmpty(area)) return;
    if (update_region_ == nullptr && !QVGRegionCreate(update_region_)) return;
    QVGIntegerRectangle added = ToIntegerRect(area);
    // The bounds are read before the region is touched, because the fallback below has to cover
    // what was already waiting.
    QVGIntegerRectangle before = QVGRegionGetBounds(update_region_);
    if (!QVGRegionAddRect(update_region_, added)) {
        // Memory ran out: one rectangle over both still covers every area that waits.
        if (before.width != 0 && before.height != 0) {
            // The union of (0, 0, 10, 10) and (20, 5, 10, 10) is (0, 0, 30, 15), which paints more
            // than needed but misses nothing. The sums are done in 64 bits because a position plus
            // a size can pass the 32-bit range.
            int64_t left = std::min<int64_t>(before.x, added.x);
            int64_t top = std::min<int64_t>(before.y, added.y);
            int64_t right =
                std::max<int64_t>(int64_t(before.x) + before.width, int64_t(added.x) + added.width);
            int64_t bottom = std::max<int64_t>(int64_t(before.y) + before.height,
                                               int64_t(added.y) + added.height);
            added = {int32_t(left), int32_t(top), uint32_t(right - left), uint32_t(bottom - top)};
        }
        // Best effort: failing again, the region keeps what it had.
        (void)QVGRegionSetRect(update_region_, added);
    }
    region_pending_ = true;
    QVRedrawRequestUpdate();
}

void QVStack::ApplyPendingViewUpdates() {
    // A rectangle that SetRect put off under a screen lock reaches the window before anything is
    // painted. Setting region_pending_ carries the call past the test below even if no damage was
    // added.
    if ((state_ & kQVStackStateReplaceWindow) != 0 && window_ != nullptr) {
        ApplyRectToWindow();
        region_pending_ = true;
    }
    state_ &= ~kQVStackStateReplaceWindow;
    if (!region_pending_) return;
    region_pending_ = false;
    if (window_ == nullptr) return;
    // The cache's frame is rendered before the window is invalidated, since UpdateWindowContents
    // composites from that cache when it can.
    RenderTileCacheFrame();
    if (update_region_ == nullptr) return;
    InvalidateWindowRegion(update_region_);
    // Left full, the areas are only invalidated again.
    (void)QVGRegionSetEmpty(update_region_);
}

// Takes a region in window units and hands the display one in device pixels. A window whose pixels
// are in memory is also painted before this returns, which is what lets a callback be set for a
// single call.
void QVStack::InvalidateWindowRegion(QVGRegionRef region) {
    if (window_ == nullptr || gQVDisplay == nullptr || QVGRegionIsEmpty(region)) return;
    // At a pixel scale of 1 the caller's region is used directly; otherwise scaled is replaced by
    // a copy that belongs to this method.
    QVGRegionRef scaled = region;
    if (pixel_scale_ != 1 &&
        !QVGRegionCopyWithTransform(region, QVGAffineTransformMakeScale(pixel_scale_, pixel_scale_),
                                    scaled))
        return;
    gQVDisplay->UpdateWindowRegion(WindowOf(window_), scaled);
    // A window with pixels in memory is painted at once, as a windowing display paints.
    QVRectangle window = GetPlatformWindowRect();
    // The raster asked for covers the whole window from (0, 0), not just the region;
    // PaintMemoryWindow limits the drawing.
    QVRectangle device = QVRectScale({0, 0, window.width, window.height}, pixel_scale_);
    QVGRaster raster;
    if (gQVDisplay->GetWindowPixels(WindowOf(window_), device.width, device.height, raster))
        PaintMemoryWindow(raster, scaled);
    // Destroys the copy alone; the caller's region stays the caller's.
    if (scaled != region) QVGRegionDestroy(scaled);
}

// ---- Painting ---------------------------------------------------------------------------------

namespace {

// The paint's context, lent to the stack's drawing; its pixels when it draws into memory at
// whole pixels.
class PaintSurface : public QVStackSurface {
public:
    // The context is borrowed and never released here, so it must outlive the surface.
    explicit PaintSurface(QVGContextRef graphics) : graphics_(graphics) {}
    bool LockGraphics(QVGIntegerRectangle, QVContext*& r_context) override {
        // Each lock wraps the same graphics context anew, and UnlockGraphics deletes the wrapper.
        // The requested area is not used to clip.
        auto* context = new (std::nothrow) QVContext(graphics_);
        if (context == nullptr) return false;
        r_context = context;
        return true;
    }
    void UnlockGraphics(QVContext* context) override { delete context; }
    bool LockPixels(const QVGIntegerRectangle& area, QVCompositorRaster& r_raster,
                    QVGIntegerRectangle& r_locked) override {
        QVGAffineTransform device = QVGContextGetDeviceTransform(graphics_);
        // Direct pixel access needs a transform that is a pure shift by whole pixels. Under a
        // scale, a rotation or a shift of 0.5, area would not line up with the pixels, so the lock
        // is refused.
        if (device.a != 1 || device.b != 0 || device.c != 0 || device.d != 1 ||
            device.tx != float(int32_t(device.tx)) || device.ty != float(int32_t(device.ty)))
            return false;
        auto* pixels = static_cast<uint8_t*>(QVGContextGetPixels(graphics_));
        if (pixels == nullptr) return false;
        int32_t dx = int32_t(device.tx), dy = int32_t(device.ty);
        uint32_t width = QVGContextGetWidth(graphics_), height = QVGContextGetHeight(graphics_);
        // The area is moved into the bitmap's coordinates and cut to its edges. With a shift of
        // (-10, 0), the area (10, 5, 50, 50) starts at pixel (0, 5).
        QVGIntegerRectangle part = QVGIntegerRectangleIntersection(
            {area.x + dx, area.y + dy, area.width, area.height}, {0, 0, width, height});
        if (part.width == 0 || part.height == 0) return false;
        int32_t stride = int32_t(width * 4);
        // The pointer is that of the part's first pixel, at 4 bytes a pixel and rows without
        // padding. In a bitmap 100 wide, a part at (5, 2) starts at byte 2 * 400 + 5 * 4 = 820.
        r_raster = {part.width, part.height, stride,
                    pixels + int64_t(part.y) * stride + int64_t(part.x) * 4};
        // Reported back in the coordinates of area; it can be smaller than what was asked for.
        r_locked = {part.x - dx, part.y - dy, part.width, part.height};
        return true;
    }

private:
    QVGContextRef graphics_;
};

// A window's pixels in memory, the whole window from (0, 0), painted within a region.
class MemorySurface : public QVStackSurface {
public:
    // The raster's description is copied, but its pixels and the region are only referred to, so
    // both must outlive the surface.
    MemorySurface(const QVGRaster& raster, QVGRegionRef region)
        : raster_(raster), region_(region) {}
    ~MemorySurface() override { QVGContextRelease(graphics_); }
    bool LockGraphics(QVGIntegerRectangle, QVContext*& r_context) override {
        // The graphics context is made at the first lock and kept for later ones, so the clip to
        // the region is set once. The destructor releases it.
        if (graphics_ == nullptr) {
            if (!QVGContextCreateWithRaster(raster_, graphics_)) return false;
            QVGContextClipToRegion(graphics_, region_);
        }
        auto* context = new (std::nothrow) QVContext(graphics_);
        if (context == nullptr) return false;
        r_context = context;
        return true;
    }
    void UnlockGraphics(QVContext* context) override {
        delete context;
        // Drawing through the context reaches the pixels before anything reads them.
        (void)QVGContextGetPixels(graphics_);
    }
    bool LockPixels(const QVGIntegerRectangle& area, QVCompositorRaster& r_raster,
                    QVGIntegerRectangle& r_locked) override {
        // The part is cut to the window's edges but not to the region: the clip set in
        // LockGraphics does not apply to someone writing pixels directly.
        QVGIntegerRectangle part =
            QVGIntegerRectangleIntersection(area, {0, 0, raster_.width, raster_.height});
        if (part.width == 0 || part.height == 0) return false;
        auto* pixels = static_cast<uint8_t*>(raster_.pixels);
        r_raster = {part.width, part.height, int32_t(raster_.stride),
                    pixels + size_t(part.y) * raster_.stride + size_t(part.x) * 4};
        r_locked = part;
        return true;
    }

private:
    QVGRaster raster_;
    QVGRegionRef region_;
    QVGContextRef graphics_ = nullptr;
};

}  // namespace

// The region is in device pixels here, already scaled by InvalidateWindowRegion, and serves both
// as the clip and as the area to paint.
void QVStack::PaintMemoryWindow(const QVGRaster& raster, QVGRegionRef region) {
    MemorySurface surface(raster, region);
    PaintSurfaceRegion(surface, region);
}

void QVStack::UpdateWindowContents(QVStackSurface* surface, QVGRegionRef region) {
    if (surface == nullptr || QVGRegionIsEmpty(region)) return;
    // The cache composites while it holds a whole frame; otherwise the card is drawn.
    if (tile_cache_ != nullptr && tile_cache_->IsValid() &&
        tile_cache_->Composite(*surface, region))
        return;
    QVGIntegerRectangle bounds = QVGRegionGetBounds(region);
    QVContext* context = nullptr;
    if (!surface->LockGraphics(bounds, context) || context == nullptr) return;
    // The region's bounds are in device pixels and the card draws in unscaled units, so the area
    // is divided by the pixel scale and the context multiplied by it. At 2, bounds of (30, 0, 100,
    // 50) become (15, 0, 50, 25).
    QVRectangle window_area = QVRectFromGRectangle(
        {float(bounds.x) / pixel_scale_, float(bounds.y) / pixel_scale_,
         float(bounds.width) / pixel_scale_, float(bounds.height) / pixel_scale_});
    QVGContextRef graphics = context->GetGraphicsContext();
    // The save and restore matter because a surface may lend the same graphics context again, and
    // a scale left on it would be applied twice.
    QVGContextSave(graphics);
    QVGContextScaleCTM(graphics, pixel_scale_, pixel_scale_);
    RenderView(context, window_area);
    QVGContextRestore(graphics);
    surface->UnlockGraphics(context);
}

void QVStack::RenderContent(QVContext* context, const QVRectangle& rectangle) {
    QVGContextRef graphics = context->GetGraphicsContext();
    QVGContextSave(graphics);
    // The drawing moves up by the scroll and the rectangle asked for moves down by it. With a
    // scroll of 30, the area at y 0 asks the card for y 30, which lands at 0.
    QVGContextTranslateCTM(graphics, 0, -float(scroll_));
    Render(context, QVRectSet(rectangle.x, int32_t(rectangle.y) + scroll_, rectangle.width,
                              rectangle.height));
    QVGContextRestore(graphics);
}

void QVStack::Render(QVContext* context, const QVRectangle& rectangle) {
    // Ink and opacity are set afresh so that nothing left in the context affects the card.
    context->SetFunction(kQVInkSrcCopy);
    context->SetOpacity(255);
    QVRectangle dirty = rectangle;
    // The frame of a scrolling menu panel comes before the card, and the dirty area is tested for
    // emptiness after it.
    if (MenuPanelScrolls()) DrawMenuPanelFrame(context, dirty);
    if (current_card_ != nullptr && dirty.width != 0 && dirty.height != 0)
        current_card_->Draw(*context, dirty);
}

// Both PaintWindow and PaintMemoryWindow end here, and one painter is chosen. A surface callback
// comes first and gets the raw surface with the region in device pixels; a render callback gets a
// context already scaled and an area in window units; with neither, the stack's own contents are
// painted.
void QVStack::PaintSurfaceRegion(QVStackSurface& surface, QVGRegionRef region) {
    if (surface_callback_ != nullptr) {
        surface_callback_(&surface, region, surface_callback_data_);
        return;
    }
    if (render_callback_ == nullptr) {
        UpdateWindowContents(&surface, region);
        return;
    }
    QVContext* context = nullptr;
    QVGIntegerRectangle bounds = QVGRegionGetBounds(region);
    if (!surface.LockGraphics(bounds, context) || context == nullptr) return;
    QVRectangle window_area = QVRectFromGRectangle(
        {float(bounds.x) / pixel_scale_, float(bounds.y) / pixel_scale_,
         float(bounds.width) / pixel_scale_, float(bounds.height) / pixel_scale_});
    QVGContextRef graphics = context->GetGraphicsContext();
    QVGContextSave(graphics);
    QVGContextScaleCTM(graphics, pixel_scale_, pixel_scale_);
    render_callback_(render_callback_context_, context, window_area);
    QVGContextRestore(graphics);
    surface.UnlockGraphics(context);
}

void QVStack::PaintWindow(QVGContextRef graphics, QVGRegionRef region) {
    if (graphics == nullptr || region == nullptr || QVGRegionIsEmpty(region)) return;
    PaintSurface surface(graphics);
    PaintSurfaceRegion(surface, region);
}

// The callback is in place only while InvalidateRegion runs, so a paint that comes later shows the
// card again. Calls must not nest: the inner one would clear the outer one's callback, as nothing
// restores it.
void QVStack::UpdatePlatformWindowWithCallback(QVGRegionRef region, RenderCallback callback,
                                               void* context) {
    render_callback_ = callback;
    render_callback_context_ = context;
    InvalidateRegion(region);
    render_callback_ = nullptr;
    render_callback_context_ = nullptr;
}

// Works like the method above but for the whole surface, with the region given in window units.
// The flush comes after the callback is cleared, once the painting asked for here has been
// requested.
void QVStack::UpdateWindowWithCallback(QVGRegionRef region, SurfaceCallback callback, void* data) {
    surface_callback_ = callback;
    surface_callback_data_ = data;
    InvalidateWindowRegion(region);
    surface_callback_ = nullptr;
    surface_callback_data_ = nullptr;
    if (window_ != nullptr && gQVDisplay != nullptr) gQVDisplay->Flush(WindowOf(window_));
}

// ---- Snapshots --------------------------------------------------------------------------------

void QVStack::ReleaseSnapshot() {
    if (snapshot_ != nullptr) QVGImageRelease(snapshot_);
    snapshot_ = nullptr;
}

void QVStack::TakeSnapshot(const QVRectangle& rectangle) {
    // The old picture goes first, so each early return below leaves the stack without a snapshot,
    // and PlayVisualEffects then plays nothing.
    ReleaseSnapshot();
    if (open_count_ == 0 || window_ == nullptr || !IsVisible(true) || current_card_ == nullptr)
        return;
    const QVRectangle& card = current_card_->GetRect();
    // The part of the card below the scrolled-off strip, in card coordinates: a card 400 high with
    // a scroll of 30 gives y 30 and a height of 370.
    QVRectangle below_scroll =
        QVRectSet(card.x, scroll_, card.width, int32_t(card.height) - scroll_);
    QVRectangle area = QVRectIntersect(below_scroll, rectangle);
    if (IsEmpty(area)) return;
    // A cache without snapshots (the software compositor's) leaves the card to be drawn, so
    // the visual effects still have what was shown.
    if (tile_cache_ != nullptr && tile_cache_->IsValid()) {
        QVGImageRef image = nullptr;
        if (SnapshotTileCache(area, image)) {
            snapshot_ = image;
            return;
        }
    }
    const QVRectangle& window = WindowOf(window_)->rect;
    // Clipped in window units and then scaled, so the picture holds no pixels from beyond the
    // window. PlayVisualEffects derives its device rectangle by the same steps, which is why the
    // snapshot and the effect pictures line up when given the same area.
    QVRectangle in_window =
        QVRectIntersect(QVRectApplyAffineTransform(area, GetStackToWindowTransform()),
                        {0, 0, window.width, window.height});
    QVRectangle device = QVRectScale(in_window, pixel_scale_);
    if (IsEmpty(device)) return;
    QVGContextRef graphics = nullptr;
    if (!QVGContextCreate(device.width, device.height, true, graphics)) return;
    // The shift puts the device rectangle's corner at pixel (0, 0) of the picture. With the
    // stack's transform added, the clip and the drawing below can use card coordinates.
    QVGContextTranslateCTM(graphics, -float(device.x), -float(device.y));
    QVGContextConcatCTM(graphics, GetStackToDeviceTransform());
    {
        // The inner block ends the wrapper's life before the image is made and the graphics
        // context is released.
        QVContext context(graphics);
        QVGContextClipToRect(graphics, ToGRect(area));
        Render(&context, area);
    }
    QVGImageRef image = nullptr;
    if (QVGContextCreateImage(graphics, image)) snapshot_ = image;
    QVGContextRelease(graphics);
}

void QVStack::TakeSnapshotFrom(QVStack* other) {
    ReleaseSnapshot();
    if (other == nullptr || other == this) return;
    // The picture changes hands without a new reference, so the other stack must forget it or it
    // would be released twice.
    snapshot_ = other->snapshot_;
    other->snapshot_ = nullptr;
}

bool QVStack::PlayVisualEffects(const QVRectangle& area) {
    QVVisualEffectClock clock;
    return PlayVisualEffects(area, clock);
}

namespace {

// What one effect ends on: a new opaque picture of the area, filled or drawn.
QVGImageRef MakeEffectImage(QVStack& stack, uint32_t kind, const QVRectangle& area,
                            const QVRectangle& device) {
    // The caller owns the returned image and releases it. The result is null when memory for the
    // context or the image cannot be had.
    QVGContextRef graphics = nullptr;
    if (!QVGContextCreate(device.width, device.height, false, graphics)) return nullptr;
    // The same placement as in TakeSnapshot, so pixel (0, 0) means the same spot in both pictures.
    QVGContextTranslateCTM(graphics, -float(device.x), -float(device.y));
    QVGContextConcatCTM(graphics, stack.GetStackToDeviceTransform());
    QVGContextClipToRect(graphics, ToGRect(area));
    auto fill = [&](float level, QVGBlendMode mode) {
        QVGContextSetBlendMode(graphics, mode);
        QVGContextSetFillRGBAColor(graphics, level, level, level, 1);
        QVGContextBeginPath(graphics);
        QVGContextAddRectangle(graphics, ToGRect(area));
        QVGContextFill(graphics);
    };
    switch (kind) {
        case kQVEffectImageBlack:
            fill(0, kQVGBlendModeCopy);
            break;
        case kQVEffectImageGray:
            fill(0.5f, kQVGBlendModeCopy);
            break;
        case kQVEffectImageWhite:
            fill(1, kQVGBlendModeCopy);
            break;
        // Kinds other than the three plain fills show the card as it now is.
        default: {
            {
                QVContext context(graphics);
                stack.Render(&context, area);
            }
            // White in difference mode turns a level x into 1 - x: 0.2 becomes 0.8. The card must
            // already be drawn for this to work.
            if (kind == kQVEffectImageInverse) fill(1, kQVGBlendModeDifference);
            break;
        }
    }
    QVGImageRef image = nullptr;
    if (!QVGContextCreateImage(graphics, image)) image = nullptr;
    QVGContextRelease(graphics);
    return image;
}

void FreeEffects(QVVisualEffect* effects) {
    while (effects != nullptr) {
        // The link is read before the delete, since it lives in the node.
        QVVisualEffect* next = effects->next;
        delete effects;
        effects = next;
    }
}

// The data is a frame on the stack of PlayVisualEffects. That is enough because
// UpdateWindowWithCallback clears the callback before it returns.
void DrawStartCallback(QVStackSurface* surface, QVGRegionRef region, void* data) {
    (void)QVVisualEffectDrawStart(surface, region, *static_cast<QVVisualEffectFrame*>(data));
}

void DrawFrameCallback(QVStackSurface* surface, QVGRegionRef region, void* data) {
    (void)QVVisualEffectDrawFrame(surface, region, *static_cast<QVVisualEffectFrame*>(data));
}

// 255 opaque: the blend level is the part of 100 that shows through.
uint8_t EffectAlpha(uint32_t old_level, uint32_t new_level, uint32_t step, uint32_t duration) {
    // Going from level 0 to 50, step 250 of 500 gives from 100 and to 50, so (-50 * 255 * 0.5 +
    // 25500) / 100 = 191.25, which becomes 191. The result is held to 0 to 255 before the cast.
    double from = 100.0 - old_level, to = 100.0 - new_level;
    double alpha = ((to - from) * 255 * (double(step) / duration) + from * 255) / 100;
    return uint8_t(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
}

}  // namespace

// Plays the queued effects in turn, each starting from the picture the one before ended on, the
// first from the snapshot. Returns false only when a wait reported quitting; having nothing to
// play counts as success.
bool QVStack::PlayVisualEffects(const QVRectangle& area, QVVisualEffectClock& clock) {
    // The queue is taken over and emptied at once, so the effects belong to this call and are
    // freed on every way out.
    QVVisualEffect* effects = gQVVisualEffects;
    gQVVisualEffects = nullptr;
    if (open_count_ == 0 || window_ == nullptr || snapshot_ == nullptr ||
        current_card_ == nullptr) {
        FreeEffects(effects);
        return true;
    }
    const QVRectangle& card = current_card_->GetRect();
    QVRectangle below_scroll =
        QVRectSet(card.x, scroll_, card.width, int32_t(card.height) - scroll_);
    QVRectangle shown = QVRectIntersect(below_scroll, area);
    const QVRectangle& window_rect = WindowOf(window_)->rect;
    QVRectangle in_window =
        QVRectIntersect(QVRectApplyAffineTransform(shown, GetStackToWindowTransform()),
                        {0, 0, window_rect.width, window_rect.height});
    QVRectangle device = QVRectScale(in_window, pixel_scale_);
    QVGRegionRef region = nullptr;
    // The order of the tests matters: the region is set only once it exists, and it is destroyed
    // below if setting it failed.
    if (IsEmpty(device) || !QVGRegionCreate(region) ||
        !QVGRegionSetRect(region, ToIntegerRect(in_window))) {
        if (region != nullptr) QVGRegionDestroy(region);
        FreeEffects(effects);
        return true;
    }
    // The stack can be deleted during the sounds and waits below, so after them the handle is
    // asked before any member is used.
    QVHeldObjectHandle held(GetHandle());
    effects_playing_ = true;
    bool old_lock_messages = gQVLockMessages;
    gQVLockMessages = true;
    QVRedrawLockScreen();
    bool aborted = false;
    // A reference of its own, so that the picture stays valid even if snapshot_ is released
    // meanwhile.
    QVGImageRef from = QVGImageRetain(snapshot_);
    for (QVVisualEffect* effect = effects; effect != nullptr && held.IsLive();
         effect = effect->next) {
        uint32_t duration = QVVisualEffectDuration(gQVEffectRate, effect->speed, effect->effect);
        bool plain = effect->effect == kQVEffectPlain;
        // A plain effect has no end picture. It leaves from null, so an effect after it skips its
        // start drawing.
        QVGImageRef to = plain ? nullptr : MakeEffectImage(*this, effect->image, shown, device);
        QVVisualEffectFrame frame = {from, to, effect, device, 0, duration};
        if (from != nullptr) UpdateWindowWithCallback(region, DrawStartCallback, &frame);
        if (effect->sound != nullptr && QVMedia().PlayEffectSound(this, effect->sound) &&
            clock.WaitForSound(gQVSyncRate / 1000.0)) {
            // Quitting: what shows now stays the snapshot, the rest is not played.
            aborted = true;
            if (to != nullptr) QVGImageRelease(to);
            break;
        }
        if (!held.IsLive()) {
            if (to != nullptr) QVGImageRelease(to);
            break;
        }
        uint8_t old_level = applied_opacity_, new_level = GetBlendLevel();
        // A plain effect draws frames only when the window's opacity has to change as well.
        if (!plain || old_level != new_level) {
            double start = 0;
            // Steps are milliseconds, from 0 to duration, and both ends are drawn. Once an earlier
            // effect was aborted, the ones that remain start at duration and draw just their last
            // frame.
            for (uint32_t step = aborted ? duration : 0;;) {
                frame.step = step;
                UpdateWindowWithCallback(region, DrawFrameCallback, &frame);
                if (old_level != new_level)
                    ApplyWindowOpacity(EffectAlpha(old_level, new_level, step, duration));
                // Time counts from after the first frame, so a slow first drawing does not shorten
                // the effect.
                if (step == 0) start = clock.Now();
                if (step >= duration) break;
                // Slow drawing skips steps: 34.2 ms after the start, the next step is 35 even if
                // the last was 10. Fast drawing still moves on by one: at step 10 with 9.3 ms
                // gone, next is 10, is raised to 11, and the wait lasts until 11 ms.
                double elapsed = std::ceil((clock.Now() - start) * 1000);
                uint32_t next = elapsed < 0           ? 0
                                : elapsed >= duration ? duration
                                                      : uint32_t(elapsed);
                if (next <= step) next = step + 1;
                step = next;
                if (clock.WaitUntil(start + step / 1000.0)) aborted = true;
                // Jumping to the end lets one more pass draw the final picture before the loop
                // stops.
                if (aborted) step = duration;
                if (!held.IsLive()) break;
            }
        }
        // The start picture is done with, and the reference to the end picture moves to from, so
        // one reference is carried from effect to effect.
        if (from != nullptr) QVGImageRelease(from);
        from = to;
    }
    FreeEffects(effects);
    QVGRegionDestroy(region);
    // With the stack gone, only locals and globals may be touched. The message lock and the screen
    // lock are still undone, or they would outlast the call.
    if (!held.IsLive()) {
        if (from != nullptr) QVGImageRelease(from);
        gQVLockMessages = old_lock_messages;
        QVRedrawUnlockScreen();
        return !aborted;
    }
    // The last picture shown becomes the snapshot, and its reference passes to the stack. After a
    // plain effect it is null.
    ReleaseSnapshot();
    snapshot_ = from;
    QVRedrawUnlockScreen();
    gQVLockMessages = old_lock_messages;
    effects_playing_ = false;
    applied_opacity_ = GetBlendLevel();
    // The window still shows an effect's picture, so the area is marked for the card to be drawn
    // over it.
    DirtyRect(area);
    return !aborted;
}

// ---- Window shape -----------------------------------------------------------------------------

namespace {

// The image flag that keeps its bitmap buffered.
constexpr uint32_t kImageAlwaysBuffer = 0x1000000;

}  // namespace

// The stack's own family is searched first, so its image wins over one with the same id that the
// dispatcher would find.
QVObject* QVStack::ResolveImageById(uint32_t id) {
    QVObject* image = FindObjectByIdInFamily(kQVObjectKindImage, id);
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (image == nullptr && dispatcher != nullptr)
        image = dispatcher->FindObjectById(kQVObjectKindImage, id);
    return image;
}

void QVStack::LoadWindowShape() {
    // An id of 0 returns at once and leaves a shape already set in place.
    if (window_shape_ == 0) return;
    QVObject* object = ResolveImageById(window_shape_);
    QVImageBase* image = QVAsImage(object);
    QVWindowShape* shape = nullptr;
    if (image != nullptr && gQVDisplay != nullptr) {
        // Kept buffered while it shapes a window.
        object->SetFlags(true, kImageAlwaysBuffer);
        const QVRectangle& rect = object->GetRect();
        float scale = pixel_scale_ * scale_factor_;
        auto device = [scale](uint16_t size) {
            float scaled = float(size) * scale;
            // A size that is below 1, above 16 bits or NaN gives 0. At a combined scale of 1.5,
            // 100 gives 150.
            return scaled >= 1 && scaled < 65536 ? uint32_t(scaled) : 0u;
        };
        shape = image->CreateWindowShape(*gQVDisplay, device(rect.width), device(rect.height));
    }
    // Also reached with null when the id names no image or there is no display, which takes the
    // present shape off the window.
    SetWindowShape(shape);
}

void QVStack::SetWindowShape(QVWindowShape* shape) {
    // Setting the record already held must do nothing, since FreeWindowShape would destroy the
    // very shape being set.
    if (window_shape_record_ == shape) return;
    // Noted before the old record is destroyed, because it decides below whether the window has a
    // region to be cleared.
    bool had_region = window_shape_record_ != nullptr && window_shape_record_->region != nullptr;
    FreeWindowShape();
    window_shape_record_ = shape;
    // The window takes the new mask or region (or none) as it is.
    if (window_ != nullptr && gQVDisplay != nullptr) {
        auto* window = static_cast<QVWindow*>(window_);
        bool masked = shape != nullptr && shape->mask != nullptr;
        void* region = shape != nullptr ? shape->region : nullptr;
        // The window is told about a region if it had one or gets one, with null clearing the old.
        // The mask is set in all cases, as null and zero sizes when there is none.
        if (had_region || region != nullptr) gQVDisplay->SetWindowRegion(window, region);
        gQVDisplay->SetWindowMask(window, masked ? shape->mask : nullptr, masked ? shape->width : 0,
                                  masked ? shape->height : 0, masked ? shape->stride : 0);
    }
    DirtyAll();
}

void QVStack::FreeWindowShape() {
    QVWindowShapeDestroy(window_shape_record_);
    // The stack owns the record, and clearing the pointer keeps it from being destroyed a second
    // time.
    window_shape_record_ = nullptr;
}

extern "C" {

bool QVDisplayTransformImageColors(QVColorTransform* transform, const QVGRaster* image) {
    // Without a display the answer is false and the image is not touched.
    return gQVDisplay != nullptr && gQVDisplay->TransformImageColors(transform, image);
}

}  // extern "C"
