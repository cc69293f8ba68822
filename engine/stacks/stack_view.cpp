// The stack's view: how the stack's space is scaled and fitted into its window and screen, the
// window rectangle that follows it, painting through it, and the tile cache's settings.
#include <algorithm>
#include <cmath>
#include <new>

#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/images/tile_cache.h"
#include "engine/objects/card.h"
#include "engine/objects/globals.h"
#include "engine/objects/screen_lock.h"
#include "engine/platform/display.h"
#include "engine/stacks/stack.h"
#include "graphics/context.h"

namespace {

// Turns a requested stack rectangle into a window rectangle, a stack-to-window transform and the
// visible part of the stack, then paints and caches tiles through that result. RecomputeView
// drives it: ComputeView works out the view without changing the stack, TakeView stores it and
// marks what must be redrawn, and SetWindowRect places the platform window or leaves a state bit
// while the screen is held. SyncWindowRect goes the other way, from a moved platform window back
// to the stack. The tile cache is optional, and its viewport has to be set again when the window
// size or pixel scale changes.
enum : uint32_t {
    kFullscreenNone = 0,
    kFullscreenViewport = 1,
    kFullscreenExactFit = 2,
    kFullscreenLetterbox = 3,
    kFullscreenNoBorder = 4,
    kFullscreenNoScale = 5,
    kFullscreenShowAll = 6,
};

constexpr uint32_t kFlagFormatForPrinting = 0x8000000;
constexpr uint32_t kBackdropSize = 8192;
// In bytes: 32 MiB when SetAcceleratedRendering makes the cache, against 4 MiB when
// SetCompositorType does.
constexpr uint32_t kAcceleratedCacheLimit = 33554432;
constexpr uint32_t kCompositorCacheLimit = 4194304;
constexpr uint32_t kDefaultTileSize = 32;

QVWindow* WindowOf(void* window) {
    return static_cast<QVWindow*>(window);
}

QVGRectangle ToGRect(const QVRectangle& rectangle) {
    return {float(rectangle.x), float(rectangle.y), float(rectangle.width),
            float(rectangle.height)};
}

bool SameRect(const QVRectangle& a, const QVRectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Exactly, number by number: a NaN never matches.
bool SameTransform(const QVGAffineTransform& a, const QVGAffineTransform& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

// Each edge rounded half away from zero, the extents clamped to 16 bits.
QVRectangle RoundRect(const QVGRectangle& r) {
    // NaN becomes 0 here because std::clamp would pass it through, and converting NaN to an
    // integer is undefined.
    auto edge = [](double value) {
        if (std::isnan(value)) return 0.0;
        return std::round(value);
    };
    double left = edge(r.x);
    double top = edge(r.y);
    // The right and bottom edges are rounded themselves, and the extents are taken between rounded
    // edges, so rectangles that share an edge still meet. With x 0.4 and width 10.2, left is 0,
    // right is 10.6 rounded to 11, and the width is 11, not 10.
    double right = edge(double(r.x) + double(r.width));
    double bottom = edge(double(r.y) + double(r.height));
    // Clamping before the cast keeps the conversion in range; a negative extent becomes 0.
    auto extent = [](double value) { return uint16_t(std::clamp(value, 0.0, 65535.0)); };
    auto origin = [](double value) { return int16_t(std::clamp(value, -32768.0, 32767.0)); };
    return {origin(left), origin(top), extent(right - left), extent(bottom - top)};
}

QVDisplayInfo ScreenFor(const QVRectangle& rectangle) {
    return gQVDisplay != nullptr ? gQVDisplay->FindScreenForRect(rectangle) : kQVNeutralScreen;
}

QVRectangle ViewportOf(const QVDisplayInfo& screen) {
    return gQVDisplay != nullptr ? gQVDisplay->GetDisplayViewport(screen) : screen.viewport;
}

// Maps the requested rectangle's covering rectangle A into the screen rectangle B. A zero
// extent on either side would give an infinite or undefined ratio: such a view is not fitted.
QVGAffineTransform ModeTransform(uint32_t mode, const QVRectangle& a, const QVRectangle& b) {
    bool fits = a.width != 0 && a.height != 0 && b.width != 0 && b.height != 0;
    float sx = fits ? float(b.width) / float(a.width) : 1;
    float sy = fits ? float(b.height) / float(a.height) : 1;
    switch (mode) {
        case kFullscreenExactFit:
            if (!fits) break;
            return QVGAffineTransformMakeScale(sx, sy);
        case kFullscreenLetterbox:
        case kFullscreenNoBorder:
        case kFullscreenShowAll: {
            if (!fits) break;
            // The larger ratio covers B and lets A overflow; the smaller keeps all of A inside.
            // For A 800x600 and B 1920x1080, sx is 2.4 and sy 1.8: no-border gives 1920x1440, cut
            // by 180 at top and bottom, while the other two give 1440x1080 with 240 left free on
            // each side.
            float s = mode == kFullscreenNoBorder ? std::max(sx, sy) : std::min(sx, sy);
            // Puts centre on centre. The right-hand factor acts first: A's middle goes to the
            // origin, is scaled there, then moves to B's middle. Only sizes are used, so the
            // result is relative to the window's corner.
            QVGAffineTransform t = QVGAffineTransformMakeTranslation(float(double(b.width) * 0.5),
                                                                     float(double(b.height) * 0.5));
            t = QVGAffineTransformConcat(t, QVGAffineTransformMakeScale(s, s));
            return QVGAffineTransformConcat(
                t, QVGAffineTransformMakeTranslation(-float(double(a.width) * 0.5),
                                                     -float(double(a.height) * 0.5)));
        }
        // Centres without scaling, in whole pixels so that nothing is blurred by a half-pixel
        // offset. The shift rounds down, also when A is larger: widths 801 and 1000 give -199 >>
        // 1, which is -100.
        case kFullscreenNoScale:
            return QVGAffineTransformMakeTranslation(
                float((int32_t(b.width) - int32_t(a.width)) >> 1),
                float((int32_t(b.height) - int32_t(a.height)) >> 1));
        default:
            break;
    }
    return QVGAffineTransformMakeIdentity();
}

// Fills the region asked for with opaque black, matching the opaque flag RenderTileCacheFrame sets
// on the backdrop layer.
bool BackdropCallback(void*, QVGContextRef graphics, const QVGIntegerRectangle& region) {
    QVGContextAddRectangle(
        graphics, {float(region.x), float(region.y), float(region.width), float(region.height)});
    QVGContextSetFillRGBAColor(graphics, 0, 0, 0, 1);
    QVGContextFill(graphics);
    return true;
}

}  // namespace

// ---- Computing the view -----------------------------------------------------------------------

bool QVStack::HasIdentityView() const {
    return scale_factor_ == 1 && !IsEffectiveFullscreen();
}

// The display can force full screen for all stacks, so the stack's own flag alone does not settle
// it. Code here that depends on the mode asks this method instead of the flag.
bool QVStack::IsEffectiveFullscreen() const {
    return (flags2_ & kQVStackFlags2Fullscreen) != 0 ||
           (gQVDisplay != nullptr && gQVDisplay->IsFullScreenForced());
}

// The request is in stack units and is scaled to screen units in r; the full-screen mode may then
// replace or move r. The effective rectangle is r taken back to stack units. Outside full screen,
// a 400x300 request at scale 2 gives an 800x600 window and an effective size of 400x300.
QVStack::View QVStack::ComputeView(const QVRectangle& requested) const {
    QVGAffineTransform scale = QVGAffineTransformMakeScale(scale_factor_, scale_factor_);
    QVGRectangle r = QVGRectangleApplyAffineTransform(ToGRect(ClampToMaxSize(requested)), scale);
    View view{};
    if (IsEffectiveFullscreen()) {
        QVRectangle viewport = ViewportOf(ScreenFor(QVRectFromGRectangle(r)));
        switch (fullscreen_mode_) {
            // The stack itself takes the screen's size here: a 1920x1080 viewport at scale 2 makes
            // an effective stack of 960x540.
            case kFullscreenViewport:
                r = ToGRect(viewport);
                break;
            case kFullscreenExactFit:
            // These modes leave r alone, since ModeTransform does the fitting; the stack keeps its
            // own size.
            case kFullscreenLetterbox:
            case kFullscreenNoBorder:
            case kFullscreenShowAll:
                break;
            case kFullscreenNoScale:
                // Moves r so that its middle is the viewport's: 800 wide in a viewport 1920 wide
                // at 0 gives x = 960 - 400 = 560.
                r.x = float(viewport.x) + float(viewport.width) * 0.5f - r.width * 0.5f;
                r.y = float(viewport.y) + float(viewport.height) * 0.5f - r.height * 0.5f;
                break;
            default:
                r = {0, 0, 0, 0};
                break;
        }
        // Looked up again from r as it now stands, because the mode may have changed it since the
        // first lookup.
        view.screen = ViewportOf(ScreenFor(QVRectFromGRectangle(r)));
        view.mode = fullscreen_mode_;
    } else {
        view.screen = QVRectFromGRectangle(r);
        view.mode = kFullscreenNone;
    }
    view.effective =
        RoundRect(QVGRectangleApplyAffineTransform(r, QVGAffineTransformInvert(scale)));
    QVGAffineTransform mode = ModeTransform(view.mode, QVRectFromGRectangle(r), view.screen);
    // The scale factor acts first, then the mode's fitting, because ModeTransform was given the
    // already scaled r.
    view.transform = QVGAffineTransformConcat(mode, scale);
    return view;
}

// Stores the view and returns the window rectangle it needs; placing the window is left to the
// caller.
QVRectangle QVStack::TakeView(const View& view) {
    rect_ = view.effective;
    // The window's area, taken from its own corner, is mapped back into stack coordinates. For
    // 800x600 letterboxed on 1920x1080 at 1.8 it is about 1067 wide and starts near -133; the
    // intersection below cuts it to 800x600, so the bars are not counted as visible. Show-all
    // skips that cut and keeps the extra width.
    QVRectangle visible = QVRectApplyAffineTransform({0, 0, view.screen.width, view.screen.height},
                                                     QVGAffineTransformInvert(view.transform));
    if (view.mode == kFullscreenLetterbox || view.mode == kFullscreenNoScale)
        visible = QVRectIntersect(visible, {0, 0, rect_.width, rect_.height});
    // Both comparisons must come before the assignments below, which overwrite the old values.
    bool transform_changed = !SameTransform(view.transform, view_transform_);
    bool visible_changed = !SameRect(visible, visible_rect_);
    visible_rect_ = visible;
    view_transform_ = view.transform;
    // A one-to-one view shows the whole stack whatever its size: resizing it redraws only what
    // the resize uncovers.
    if (transform_changed || (visible_changed && !HasIdentityView())) DirtyAll();
    if (transform_changed) ViewTransformChanged();
    return view.screen;
}

// Keeps the request apart from the result, so that a later recompute, such as on leaving full
// screen, starts from what was asked. The returned rectangle can differ from it through the size
// limits or the full-screen mode.
QVRectangle QVStack::SetRequestedRect(const QVRectangle& rectangle) {
    requested_rect_ = rectangle;
    RecomputeView(false);
    return rect_;
}

void QVStack::RecomputeView(bool move_onto_screen) {
    QVRectangle window = TakeView(ComputeView(requested_rect_));
    if (move_onto_screen) {
        QVDisplayInfo screen = ScreenFor(window);
        QVRectangle bounds = ViewportOf(screen);
        // An empty viewport gives nothing to move the window into, so the display's whole size
        // stands in.
        if ((bounds.width == 0 || bounds.height == 0) && gQVDisplay != nullptr)
            bounds = {0, 0, gQVDisplay->GetWidth(), gQVDisplay->GetHeight()};
        window = QVRectMoveInside(window, bounds);
    }
    SetWindowRect(window);
}

QVGAffineTransform QVStack::GetViewTransform() const {
    return HasIdentityView() ? QVGAffineTransformMakeIdentity() : view_transform_;
}

// In a one-to-one view the answer comes from rect_, so it stays right even when the stored
// visible_rect_ was not updated.
QVRectangle QVStack::GetVisibleRect() const {
    return HasIdentityView() ? QVRectangle{0, 0, rect_.width, rect_.height} : visible_rect_;
}

QVRectangle QVStack::StackRectFromWindow(const QVRectangle& window) const {
    if (HasIdentityView()) return window;
    // In full screen the window follows the screen and says nothing about the stack's size, so the
    // current rectangle stands.
    if (IsEffectiveFullscreen()) return rect_;
    QVGAffineTransform view = view_transform_;
    QVRectangle from = RoundRect(
        QVGRectangleApplyAffineTransform(ToGRect(window), QVGAffineTransformInvert(view)));
    // A window that only moved keeps the stack's size exactly, however the scale rounds.
    QVRectangle mapped_size = QVRectApplyAffineTransform({0, 0, rect_.width, rect_.height}, view);
    // At scale 0.5 a stack width of 101 maps to 50.5; a window width of 50 or 51 would map back to
    // 100 or 102. Without this test, moving the window could change the stack's size.
    if (window.width == mapped_size.width && window.height == mapped_size.height) {
        from.width = rect_.width;
        from.height = rect_.height;
    }
    return from;
}

// Copies the fields only: nothing is recomputed, redrawn or placed. rect_, the full-screen flag in
// flags2_ and the tile cache are not among them.
void QVStack::CopyView(const QVStack& source) {
    fullscreen_mode_ = source.fullscreen_mode_;
    requested_rect_ = source.requested_rect_;
    window_rect_ = source.window_rect_;
    visible_rect_ = source.visible_rect_;
    view_transform_ = source.view_transform_;
    scale_factor_ = source.scale_factor_;
    pixel_scale_ = source.pixel_scale_;
    defer_screen_updates_ = source.defer_screen_updates_;
}

// ---- Full screen and scale --------------------------------------------------------------------

bool QVStack::UsesPrinterFonts() const {
    if ((flags_ & kFlagFormatForPrinting) != 0) return true;
    // Viewport and no-scale are left out because ModeTransform does not resize the stack's content
    // in them.
    return IsEffectiveFullscreen() && fullscreen_mode_ != kFullscreenViewport &&
           fullscreen_mode_ != kFullscreenNoScale;
}

void QVStack::SetFullscreen(bool fullscreen) {
    // Both answers are taken before the flag changes. If the display forces full screen, the
    // effective state stays the same and the method stops after storing the flag.
    bool was_effective = IsEffectiveFullscreen();
    bool printer_fonts = UsesPrinterFonts();
    SetFlags2Bit(kQVStackFlags2Fullscreen, fullscreen);
    if (IsEffectiveFullscreen() == was_effective) return;
    // A new window lays the text out again with the other fonts.
    if (UsesPrinterFonts() != printer_fonts && open_count_ != 0 && window_ != nullptr)
        RecreateWindow();
    // Whether or not the window was made again, it takes the new view.
    RecomputeView(false);
}

void QVStack::SetFullscreenMode(uint32_t mode) {
    fullscreen_mode_ = mode;
    RecomputeView(false);
}

void QVStack::SetScaleFactor(float factor) {
    if (factor == scale_factor_) return;
    scale_factor_ = factor;
    // The present stack rectangle becomes the request, so the new factor changes the window and
    // not the stack: 400x300 going from 1 to 2 keeps its size in an 800x600 window. Passing true
    // then brings a window that has grown past the screen edge back inside.
    requested_rect_ = rect_;
    RecomputeView(true);
    LoadWindowShape();
}

void QVStack::SetPixelScale(float scale) {
    if (scale == pixel_scale_) return;
    // The new scale must be stored first, because UpdateTileCacheViewport reads it. Tiles drawn at
    // the old scale are flushed before the next frame is rendered.
    pixel_scale_ = scale;
    FlushTileCache();
    UpdateTileCacheViewport();
    RenderTileCacheFrame();
    LoadWindowShape();
}

// ---- The window rectangle ---------------------------------------------------------------------

void QVStack::SetWindowRect(const QVRectangle& rectangle) {
    if (SameRect(rectangle, window_rect_)) return;
    window_rect_ = rectangle;
    if (QVWindow* window = WindowOf(window_)) {
        // While the screen is locked or redraw is off, the window of an open, visible stack stays
        // where it is. window_rect_ already holds the new place, and the state bit tells
        // ApplyPendingWindowRect or ReshowDeferredWindow to carry it out.
        bool held = QVRedrawIsScreenLocked() || !QVRedrawIsEnabled();
        if (held && open_count_ != 0 && IsVisible(false)) {
            state_ |= kQVStackStateReplaceWindow;
            QVRedrawRequestUpdate();
        } else {
            DirtyAll();
            if (gQVDisplay != nullptr) gQVDisplay->PlaceWindow(window, rectangle);
        }
    }
    UpdateTileCacheViewport();
    if (IsEffectiveFullscreen()) DirtyAll();
}

// Asks the window itself, which differs from window_rect_ while a placement is pending or after
// the platform has moved it. Without a window, the stored rectangle is the answer.
QVRectangle QVStack::GetPlatformWindowRect() const {
    QVWindow* window = WindowOf(window_);
    return window != nullptr ? window->rect : window_rect_;
}

void QVStack::ApplyPendingWindowRect() {
    if ((state_ & kQVStackStateReplaceWindow) != 0) {
        QVWindow* window = WindowOf(window_);
        if (window != nullptr && gQVDisplay != nullptr)
            gQVDisplay->PlaceWindow(window, window_rect_);
    }
    // Cleared even when there was no window to place, so an old request cannot act on a later
    // window.
    state_ &= ~kQVStackStateReplaceWindow;
}

void QVStack::SyncWindowRect(bool report) {
    // The platform's rectangle wins here, so a placement still pending is dropped.
    state_ &= ~kQVStackStateReplaceWindow;
    QVRectangle window = GetPlatformWindowRect();
    if (window_ != nullptr && !SameRect(window, window_rect_)) {
        window_rect_ = window;
        UpdateTileCacheViewport();
        if (IsEffectiveFullscreen()) {
            DirtyAll();
            // Computed from requested_rect_, not from the window, so the full-screen view is
            // restored whatever the platform did to the window.
            RecomputeView(false);
        } else if (!HasIdentityView()) {
            // The new window size becomes the request, so the next recompute keeps it: 900x600 at
            // scale 1.5 becomes a 600x400 stack.
            requested_rect_ = StackRectFromWindow(window);
            visible_rect_ = {0, 0, requested_rect_.width, requested_rect_.height};
        }
    }
    UpdateRectFromWindow(report);
}

void QVStack::InvalidateRegion(QVGRegionRef region) {
    QVGRegionRef mapped = nullptr;
    // The mapped region is a new one owned here, so it is destroyed after use. If it cannot be
    // made, nothing is invalidated.
    if (!QVGRegionCopyWithTransform(region, GetStackToWindowTransform(), mapped)) return;
    InvalidateWindowRegion(mapped);
    QVGRegionDestroy(mapped);
}

// ---- Painting ---------------------------------------------------------------------------------

void QVStack::RenderView(QVContext* context, const QVRectangle& rectangle) {
    QVGAffineTransform view = GetViewTransform();
    // The rectangle arrives in window coordinates, while content is drawn in stack coordinates
    // under the view transform, so it is mapped back first.
    QVRectangle dirty = QVRectApplyAffineTransform(rectangle, QVGAffineTransformInvert(view));
    QVGContextRef graphics = context->GetGraphicsContext();
    QVGContextSave(graphics);
    QVGContextConcatCTM(graphics, view);
    if (IsEffectiveFullscreen()) {
        QVRectangle visible = GetVisibleRect();
        // The bars around a fitted stack are black.
        if (!SameRect(QVRectIntersect(dirty, visible), dirty)) {
            QVGContextSetFillRGBAColor(graphics, 0, 0, 0, 1);
            QVGContextAddRectangle(graphics, ToGRect(dirty));
            QVGContextFill(graphics);
        }
        // Keeps content that reaches beyond the visible part from painting over the bars. The
        // restore at the end undoes both this clip and the transform.
        QVGContextClipToRect(graphics, ToGRect(QVRectIntersect(dirty, visible)));
    }
    RenderContent(context, dirty);
    QVGContextRestore(graphics);
}

// ---- Tile cache -------------------------------------------------------------------------------

void QVStack::SetTileCache(QVTileCache* cache) {
    // Takes ownership of the cache; null just drops the old one. Without this test, setting the
    // same cache again would delete it and keep a dangling pointer.
    if (cache == tile_cache_) return;
    delete tile_cache_;
    tile_cache_ = cache;
    // The id was given by the old cache and means nothing to a new one.
    backdrop_layer_id_ = 0;
}

void QVStack::SetAcceleratedRendering(bool accelerated) {
    if (!accelerated) {
        SetTileCache(nullptr);
    } else if (tile_cache_ == nullptr) {
        QVTileCache* cache = nullptr;
        if (QVTileCache::Create(kDefaultTileSize, kAcceleratedCacheLimit, cache)) {
            SetTileCache(cache);
            // Must follow SetTileCache, since it works on tile_cache_ and a new cache has no
            // viewport yet.
            UpdateTileCacheViewport();
            (void)cache->SetCompositor(kQVCompositorSoftware);  // always supported
        }
    }
    DirtyAll();
}

uint32_t QVStack::GetCompositorType() const {
    return tile_cache_ != nullptr ? tile_cache_->GetCompositorType() : kQVCompositorNone;
}

// False means only that the type is not supported. True does not promise a cache: when creation
// fails, tile_cache_ stays null.
bool QVStack::SetCompositorType(uint32_t type) {
    if (!QVTileCache::IsCompositorTypeSupported(type)) return false;
    if (type == kQVCompositorNone) {
        SetTileCache(nullptr);
    } else {
        if (tile_cache_ == nullptr) {
            QVTileCache* cache = nullptr;
            if (!QVTileCache::Create(kDefaultTileSize, kCompositorCacheLimit, cache)) return true;
            SetTileCache(cache);
            UpdateTileCacheViewport();
        }
        (void)tile_cache_->SetCompositor(type);  // unsupported: the cache keeps its own
    }
    DirtyAll();
    return true;
}

bool QVStack::GetCompositorCacheLimit(uint32_t& r_bytes) const {
    if (tile_cache_ == nullptr) return false;
    r_bytes = tile_cache_->GetCacheLimit();
    return true;
}

void QVStack::SetCompositorCacheLimit(uint32_t bytes) {
    // Without a cache the value is dropped, not remembered for a later one.
    if (tile_cache_ == nullptr) return;
    tile_cache_->SetCacheLimit(bytes);
    DirtyAll();
}

bool QVStack::GetCompositorTileSize(uint32_t& r_pixels) const {
    if (tile_cache_ == nullptr) return false;
    r_pixels = tile_cache_->GetTileSize();
    return true;
}

void QVStack::SetCompositorTileSize(uint32_t pixels) {
    if (tile_cache_ == nullptr) return;
    tile_cache_->SetTileSize(pixels);
    UpdateTileCacheViewport();
    DirtyAll();
}

bool QVStack::IsValidTileSize(uint32_t pixels) {
    // A power of two shares no bits with the number below it: 64 & 63 is 0, but 48 & 47 is 32, so
    // 48 is refused. The lower bound also keeps out 0, which would pass the bit test.
    return pixels >= 16 && pixels <= 256 && (pixels & (pixels - 1)) == 0;
}

void QVStack::UpdateTileCacheViewport() {
    if (tile_cache_ == nullptr) return;
    // The cache works in device pixels from the window's corner: an 800x600 window at pixel scale
    // 2 gives a 1600x1200 viewport.
    QVRectangle device = QVRectScale({0, 0, window_rect_.width, window_rect_.height}, pixel_scale_);
    tile_cache_->SetViewport({device.x, device.y, device.width, device.height});
}

void QVStack::RenderTileCacheFrame() {
    if (tile_cache_ == nullptr) return;
    // An invalid cache is flushed before the frame begins, so the frame does not build on its old
    // tiles.
    if (!tile_cache_->IsValid()) tile_cache_->Flush();
    tile_cache_->BeginFrame();
    if (current_card_ != nullptr) current_card_->RenderLayers();
    QVTileCacheLayer backdrop = {};
    backdrop.id = backdrop_layer_id_;
    backdrop.region = backdrop.clip = {0, 0, kBackdropSize, kBackdropSize};
    backdrop.opaque = 1;
    backdrop.opacity = 255;
    backdrop.ink = kQVInkBlendSrcOver;
    backdrop.callback = BackdropCallback;
    backdrop.context = this;
    tile_cache_->RenderScenery(backdrop);
    // RenderScenery may change the id in the layer; keeping it lets the next frame name the same
    // backdrop.
    backdrop_layer_id_ = backdrop.id;
    tile_cache_->EndFrame();
}

bool QVStack::SnapshotTileCache(const QVRectangle& rectangle, QVGImageRef& r_image) {
    if (tile_cache_ == nullptr) return false;
    // Goes from stack to window coordinates, cuts to the window, and only then scales to device
    // pixels, the same units as the cache's viewport.
    QVRectangle in_window =
        QVRectIntersect(QVRectApplyAffineTransform(rectangle, GetStackToWindowTransform()),
                        {0, 0, window_rect_.width, window_rect_.height});
    QVRectangle device = QVRectScale(in_window, pixel_scale_);
    return tile_cache_->Snapshot({device.x, device.y, device.width, device.height}, r_image);
}

void QVStack::FlushTileCache() {
    if (tile_cache_ != nullptr) tile_cache_->Flush();
}

void QVStack::DeactivateTileCache() {
    if (tile_cache_ != nullptr) tile_cache_->Deactivate();
}
