// How stack windows get their pixels on Windows: the engine's update invalidates and paints at
// once, and a paint renders the stack into one 32-bit bitmap of the update region's bounds
// through a drawing context, then copies it clipped to that region.
#include <memory>

#include "engine/platform/platform_clients.h"
#include "engine/platform/raster_mask.h"
#include "engine/platform/stack_window.h"
#include "engine/platform/system_text.h"
#include "engine/platform/window_input.h"
#include "engine/platform/windows/bitmap_convert.h"
#include "engine/platform/windows/display.h"
#include "engine/platform/windows/regions.h"
#include "engine/platform/windows/stack_window.h"
#include "graphics/context.h"

namespace {

RECT ToRect(const QVRectangle& rectangle) {
    return {rectangle.x, rectangle.y, rectangle.x + int32_t(rectangle.width),
            rectangle.y + int32_t(rectangle.height)};
}

struct RegionOwner {
    void operator()(QVGRegion* region) const { QVGRegionDestroy(region); }
};
using RegionPointer = std::unique_ptr<QVGRegion, RegionOwner>;

}  // namespace

void QVWindowsDisplay::UpdateWindowRegion(QVWindow* window, QVGRegionRef region) {
    QVWindowsStackWindow* record = QVWindowsStackWindowOf(window);
    if (record == nullptr) {
        QVDisplay::UpdateWindowRegion(window, region);
        return;
    }
    if (record->request.has_mask) {
        UpdateLayeredWindowRegion(window, region);
        return;
    }
    HRGN system = nullptr;
    if (region == nullptr || !QVGraphicsRegionToWinRegion(region, system)) return;
    HWND handle = static_cast<HWND>(window->native);
    InvalidateRgn(handle, system, FALSE);
    UpdateWindow(handle);
    QVWinRegionDestroy(system);
}

void QVWindowsDisplay::SetWindowMask(QVWindow* window, const uint8_t* mask, uint32_t width,
                                     uint32_t height, uint32_t stride) {
    QVDisplay::SetWindowMask(window, mask, width, height, stride);
    QVWindowsStackWindow* record = QVWindowsStackWindowOf(window);
    if (record == nullptr) return;
    bool masked = mask != nullptr && width != 0 && height != 0 && stride >= width;
    if (masked && !qv_system::Guarded([&] {
            record->mask.assign(mask, mask + size_t(stride) * height);
            return true;
        }))
        return;
    bool was_masked = record->request.has_mask;
    if (!masked) record->mask.clear();
    QVStackWindowRequest& request = record->request;
    request.has_mask = masked;
    request.mask_width = masked ? width : 0;
    request.mask_height = masked ? height : 0;
    request.mask_stride = masked ? stride : 0;
    if (!masked && record->layered_bitmap != nullptr) {
        DeleteObject(record->layered_bitmap);
        record->layered_bitmap = nullptr;
        record->layered_bits = nullptr;
        record->layered_width = record->layered_height = 0;
    }
    HWND handle = static_cast<HWND>(record->native);
    QVWindowStyles styles = QVStackWindowComputeStyles(request);
    if (was_masked != masked) {
        // Pushed bitmaps and a layered alpha do not mix: the layered style is taken off first.
        SetWindowLongPtrW(handle, GWL_EXSTYLE,
                          LONG_PTR(styles.ex_style & ~qv_window_style::kExLayered));
    }
    SetWindowLongPtrW(handle, GWL_STYLE,
                      LONG_PTR(styles.style | qv_window_style::kClipSiblingsAndChildren |
                               (IsWindowVisible(handle) ? WS_VISIBLE : 0)));
    SetWindowLongPtrW(handle, GWL_EXSTYLE, LONG_PTR(styles.ex_style));
    record->styles = styles;
    if (!masked && (styles.ex_style & qv_window_style::kExLayered) != 0 && window->alpha != 255)
        SetLayeredWindowAttributes(handle, 0, window->alpha, LWA_ALPHA);
    // The content stays where it was, in a frame of the new styles.
    RECT outer = ToRect(LogicalToScreenRect(record->rect));
    AdjustWindowRectEx(&outer, styles.style, FALSE, styles.ex_style);
    record->engine_moving = true;
    SetWindowPos(handle, nullptr, outer.left, outer.top, outer.right - outer.left,
                 outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    record->engine_moving = false;
    if (!masked) InvalidateRect(handle, nullptr, FALSE);
}

void QVWindowsDisplay::UpdateLayeredWindowRegion(QVWindow* window, QVGRegionRef region) {
    QVWindowsStackWindow* record = QVWindowsStackWindowOf(window);
    if (record == nullptr || region == nullptr || record->mask.empty()) return;
    const QVStackWindowRequest& shape = record->request;
    // Made again only when the size changes.
    if (record->layered_bitmap == nullptr || record->layered_width != shape.mask_width ||
        record->layered_height != shape.mask_height) {
        if (record->layered_bitmap != nullptr) DeleteObject(record->layered_bitmap);
        record->layered_bitmap = QVBitmapCreateARGBSection(draw_context_, shape.mask_width,
                                                           shape.mask_height, record->layered_bits);
        record->layered_width = record->layered_bitmap != nullptr ? shape.mask_width : 0;
        record->layered_height = record->layered_bitmap != nullptr ? shape.mask_height : 0;
        if (record->layered_bitmap == nullptr) return;
    }
    QVGIntegerRectangle bounds = QVGIntegerRectangleIntersection(
        QVGRegionGetBounds(region), {0, 0, record->layered_width, record->layered_height});
    QVObject* stack = gQVPlatformClients.window_input->FindStack(window->native);
    if (bounds.width == 0 || bounds.height == 0 || stack == nullptr) return;
    uint32_t stride = record->layered_width * 4;
    uint8_t* origin = static_cast<uint8_t*>(record->layered_bits) + size_t(bounds.y) * stride +
                      size_t(bounds.x) * 4;
    QVGRaster raster = {kQVGRasterFormatOpaque, bounds.width, bounds.height, stride, origin};
    QVGContextRef graphics = nullptr;
    if (!QVGContextCreateWithRaster(raster, graphics)) return;
    QVGContextTranslateCTM(graphics, -float(bounds.x), -float(bounds.y));
    QVGContextClipToRegion(graphics, region);
    gQVPlatformClients.window_input->Paint(stack, graphics, region);
    QVGContextRelease(graphics);
    GdiFlush();
    QVRasterApplyMask(raster,
                      {shape.mask_width, shape.mask_height, shape.mask_stride, record->mask.data()},
                      -bounds.x, -bounds.y);
    PushLayeredBitmap(window);
}

void QVWindowsDisplay::PushLayeredBitmap(QVWindow* window) {
    QVWindowsStackWindow* record = QVWindowsStackWindowOf(window);
    if (record == nullptr || record->layered_bitmap == nullptr) return;
    HWND handle = static_cast<HWND>(window->native);
    QVRectangle content = LogicalToScreenRect(record->rect);
    POINT position = {content.x, content.y};
    SIZE size = {LONG(record->layered_width), LONG(record->layered_height)};
    POINT source = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, window->alpha, AC_SRC_ALPHA};
    HGDIOBJ old = SelectObject(source_context_, record->layered_bitmap);
    UpdateLayeredWindow(handle, nullptr, &position, &size, source_context_, &source, 0, &blend,
                        ULW_ALPHA);
    SelectObject(source_context_, old);
}

void QVWindowsDisplay::PaintStackWindow(HWND window, QVObject* stack) {
    RegionPointer region;
    HRGN update = nullptr;
    if (QVWinRegionCreateEmpty(update)) {
        QVGRegionRef converted = nullptr;
        if (GetUpdateRgn(window, update, FALSE) != ERROR &&
            QVWinRegionToGraphicsRegion(update, converted))
            region.reset(converted);
        QVWinRegionDestroy(update);
    }
    PAINTSTRUCT paint = {};
    HDC context = BeginPaint(window, &paint);
    QVGIntegerRectangle bounds =
        region != nullptr ? QVGRegionGetBounds(region.get()) : QVGIntegerRectangle{0, 0, 0, 0};
    // A paint while a bitmap is held (a paint inside a paint) draws nothing.
    if (context != nullptr && bounds.width != 0 && bounds.height != 0 && !paint_bitmap_held_) {
        void* bits = nullptr;
        HBITMAP bitmap = QVBitmapCreateARGBSection(context, bounds.width, bounds.height, bits);
        QVGContextRef graphics = nullptr;
        if (bitmap != nullptr &&
            QVGContextCreateWithPixels(bounds.width, bounds.height, bounds.width * 4, bits, true,
                                       graphics)) {
            paint_bitmap_held_ = true;
            QVGContextTranslateCTM(graphics, -float(bounds.x), -float(bounds.y));
            QVGContextClipToRegion(graphics, region.get());
            gQVPlatformClients.window_input->Paint(stack, graphics, region.get());
            QVGContextRelease(graphics);
            GdiFlush();
            HRGN clip = nullptr;
            HRGN saved = nullptr;
            bool had_clip = QVWinRegionCreateEmpty(saved) && GetClipRgn(context, saved) == 1;
            if (QVGraphicsRegionToWinRegion(region.get(), clip)) SelectClipRgn(context, clip);
            HGDIOBJ old = SelectObject(draw_context_, bitmap);
            BitBlt(context, bounds.x, bounds.y, int(bounds.width), int(bounds.height),
                   draw_context_, 0, 0, SRCCOPY);
            SelectObject(draw_context_, old);
            SelectClipRgn(context, had_clip ? saved : nullptr);
            QVWinRegionDestroy(saved);
            QVWinRegionDestroy(clip);
            paint_bitmap_held_ = false;
        }
        if (bitmap != nullptr) DeleteObject(bitmap);
    }
    EndPaint(window, &paint);
}

void QVWindowsDisplay::CopyArea(QVWindow* source, QVWindow* destination,
                                const QVRectangle& rectangle, int16_t x, int16_t y, uint32_t ink) {
    if (source == nullptr || destination == nullptr) return;
    auto* from_bitmap = dynamic_cast<QVWindowsBitmapRecord*>(source);
    auto* to_bitmap = dynamic_cast<QVWindowsBitmapRecord*>(destination);
    HWND from = from_bitmap == nullptr ? static_cast<HWND>(source->native) : nullptr;
    HWND to = to_bitmap == nullptr ? static_cast<HWND>(destination->native) : nullptr;
    if ((from_bitmap == nullptr && from == nullptr) || (to_bitmap == nullptr && to == nullptr))
        return;
    if (from != nullptr && from == to) {
        RECT area = {rectangle.x, rectangle.y, rectangle.x + int32_t(rectangle.width),
                     rectangle.y + int32_t(rectangle.height)};
        int kind = ScrollWindowEx(from, x - rectangle.x, y - rectangle.y, &area, nullptr, nullptr,
                                  nullptr, scroll_invalidates_ ? SW_INVALIDATE : 0);
        if (kind == COMPLEXREGION) ProcessPendingPaints();
        return;
    }
    // A bitmap goes into a memory context of its own (the source's and the destination's
    // differ), a window gives its device context, released afterwards.
    HDC from_context = from != nullptr ? GetDC(from) : draw_context_;
    HDC to_context = to != nullptr ? GetDC(to) : source_context_;
    HGDIOBJ from_old = nullptr, to_old = nullptr;
    if (from_bitmap != nullptr && from_context != nullptr)
        from_old = SelectObject(from_context, from_bitmap->bitmap);
    if (to_bitmap != nullptr && to_context != nullptr)
        to_old = SelectObject(to_context, to_bitmap->bitmap);
    if (from_context != nullptr && to_context != nullptr &&
        (from_bitmap == nullptr || from_old != nullptr) &&
        (to_bitmap == nullptr || to_old != nullptr))
        BitBlt(to_context, x, y, rectangle.width, rectangle.height, from_context, rectangle.x,
               rectangle.y, QVInkRasterOperation(ink));
    if (to_old != nullptr) SelectObject(to_context, to_old);
    if (from_old != nullptr) SelectObject(from_context, from_old);
    if (to != nullptr && to_context != nullptr) ReleaseDC(to, to_context);
    if (from != nullptr && from_context != nullptr) ReleaseDC(from, from_context);
}
