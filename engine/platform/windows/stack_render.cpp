// How stack windows get their pixels on Windows: the engine's update invalidates and paints at
// once, and a paint renders the stack into one 32-bit bitmap of the update region's bounds
// through a drawing context, then copies it clipped to that region.
#include <memory>

#include "engine/platform/raster_mask.h"
#include "engine/platform/stack_window.h"
#include "engine/platform/window_input.h"
#include "engine/platform/windows/bitmap_convert.h"
#include "engine/platform/windows/display.h"
#include "engine/platform/windows/regions.h"
#include "engine/platform/windows/stack_window.h"
#include "graphics/context.h"

namespace {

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
    QVObject* stack = gQVWindowInputCalls.find_stack(window->native);
    if (bounds.width == 0 || bounds.height == 0 || stack == nullptr) return;
    uint32_t stride = record->layered_width * 4;
    uint8_t* origin = static_cast<uint8_t*>(record->layered_bits) + size_t(bounds.y) * stride +
                      size_t(bounds.x) * 4;
    QVGRaster raster = {kQVGRasterFormatOpaque, bounds.width, bounds.height, stride, origin};
    QVGContextRef graphics = nullptr;
    if (!QVGContextCreateWithRaster(raster, graphics)) return;
    QVGContextTranslateCTM(graphics, -float(bounds.x), -float(bounds.y));
    QVGContextClipToRegion(graphics, region);
    gQVWindowInputCalls.paint(stack, graphics, region);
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
            gQVWindowInputCalls.paint(stack, graphics, region.get());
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
                                const QVRectangle& rectangle, int16_t x, int16_t y) {
    HWND from = source != nullptr ? static_cast<HWND>(source->native) : nullptr;
    HWND to = destination != nullptr ? static_cast<HWND>(destination->native) : nullptr;
    if (from == nullptr || to == nullptr) return;
    RECT area = {rectangle.x, rectangle.y, rectangle.x + int32_t(rectangle.width),
                 rectangle.y + int32_t(rectangle.height)};
    if (from == to) {
        int kind = ScrollWindowEx(from, x - rectangle.x, y - rectangle.y, &area, nullptr, nullptr,
                                  nullptr, scroll_invalidates_ ? SW_INVALIDATE : 0);
        if (kind == COMPLEXREGION) ProcessPendingPaints();
        return;
    }
    HDC from_context = GetDC(from);
    HDC to_context = GetDC(to);
    if (from_context != nullptr && to_context != nullptr)
        BitBlt(to_context, x, y, rectangle.width, rectangle.height, from_context, rectangle.x,
               rectangle.y, QVInkRasterOperation(3));
    if (to_context != nullptr) ReleaseDC(to, to_context);
    if (from_context != nullptr) ReleaseDC(from, from_context);
}
