// How stack windows get their pixels on Windows: the engine's update invalidates and paints at
// once, and a paint renders the stack into one 32-bit bitmap of the update region's bounds
// through a drawing context, then copies it clipped to that region.
#include <memory>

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
    if (QVWindowsStackWindowOf(window) == nullptr) {
        QVDisplay::UpdateWindowRegion(window, region);
        return;
    }
    HRGN system = nullptr;
    if (region == nullptr || !QVGraphicsRegionToWinRegion(region, system)) return;
    HWND handle = static_cast<HWND>(window->native);
    InvalidateRgn(handle, system, FALSE);
    UpdateWindow(handle);
    QVWinRegionDestroy(system);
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
