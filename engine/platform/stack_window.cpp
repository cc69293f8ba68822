/*
 * Works out what a stack's window should look like and where it may go, without touching a window:
 * style bits, layered alpha, size limits, placement, raster codes and title text. Each function
 * computes from its arguments and keeps nothing between calls, so they can be called in any order.
 * Styles are built in layers, from the decorations through the mode to mask, opacity and mouse
 * handling, and a later layer may overwrite an earlier one. Geometry is computed in 32 bits or
 * doubles and clamped when it is narrowed to the 16-bit fields.
 */
#include "engine/platform/stack_window.h"

#include <algorithm>

#include "engine/platform/pixel_scale.h"
#include "foundation/auto_ref.h"
#include "foundation/bidi.h"
#include "foundation/string.h"

namespace ws = qv_window_style;

namespace {

constexpr uint32_t kNoThickFrameOrMaximize = ws::kThickFrame | ws::kMaximizeBox;
// The dialog modal frame, window edge, client edge and static edge cleared for a shaped window.
constexpr uint32_t kShapedExStyleMask = 0xFFFDFCFE;
constexpr int32_t kTitleMargin = 16;

// A fixed-size window loses the maximize box too, even when the decorations asked for it; a
// resizable one keeps whatever box it already had.
void ApplyResizable(const QVStackWindowRequest& request, uint32_t& x_style) {
    if (request.resizable)
        x_style |= ws::kThickFrame;
    else
        x_style &= ~kNoThickFrameOrMaximize;
}

bool HasDecoration(const QVStackWindowRequest& request, uint16_t bit) {
    return request.decorations_set && (request.decorations & bit) != 0;
}

bool Contains(const QVRectangle& area, int32_t x, int32_t y) {
    return x >= area.x && y >= area.y && x < area.x + int32_t(area.width) &&
           y < area.y + int32_t(area.height);
}

// Areas that only touch count as disjoint and give a zero-sized result. The sums are 32-bit
// because a 16-bit position plus a 16-bit extent can pass the range of either.
QVRectangle Intersection(const QVRectangle& a, const QVRectangle& b) {
    int32_t left = std::max<int32_t>(a.x, b.x);
    int32_t top = std::max<int32_t>(a.y, b.y);
    int32_t right = std::min<int32_t>(a.x + int32_t(a.width), b.x + int32_t(b.width));
    int32_t bottom = std::min<int32_t>(a.y + int32_t(a.height), b.y + int32_t(b.height));
    if (right <= left || bottom <= top) return {int16_t(left), int16_t(top), 0, 0};
    return {int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)};
}

QVRectangle Grown(const QVRectangle& area, int32_t by) {
    int32_t left = std::clamp<int32_t>(area.x - by, -32768, 32767);
    int32_t top = std::clamp<int32_t>(area.y - by, -32768, 32767);
    int32_t width = std::clamp<int32_t>(int32_t(area.width) + 2 * by, 0, 65535);
    int32_t height = std::clamp<int32_t>(int32_t(area.height) + 2 * by, 0, 65535);
    return {int16_t(left), int16_t(top), uint16_t(width), uint16_t(height)};
}

bool Same(const QVRectangle& a, const QVRectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Clamps before the cast, since converting a double outside the range of int16_t is undefined.
// Fractions are cut toward zero.
int16_t Limit(double value) {
    return int16_t(std::clamp(value, -32768.0, 32767.0));
}

}  // namespace

extern "C" {

QVWindowStyles QVStackWindowComputeStyles(const QVStackWindowRequest& request) {
    uint32_t style = 0;
    uint32_t ex_style = 0;
    bool by_mode = true;
    if (request.decorations_set) {
        uint16_t decorations = request.decorations;
        if ((decorations & kQVDecorationTitle) != 0) style |= ws::kCaption;
        if ((decorations & kQVDecorationMenu) != 0) style |= ws::kSystemMenu;
        if ((decorations & kQVDecorationMinimize) != 0) style |= ws::kSystemMenu | ws::kMinimizeBox;
        if ((decorations & kQVDecorationMaximize) != 0) style |= ws::kSystemMenu | ws::kMaximizeBox;
        if ((decorations & kQVDecorationSystem) != 0) ex_style |= ws::kExTopmost;
        if ((decorations & kQVDecorationForceTaskbar) != 0) ex_style |= ws::kExAppWindow;
        // The system and taskbar decorations set only extended bits, so a request with just those
        // still arrives here with no style. It becomes a bare popup, and the mode is not
        // consulted.
        if (style == 0) {
            style = ws::kPopup;
            ex_style |= ws::kExToolWindow;
            by_mode = false;
        }
    } else {
        style = ws::kCaption | ws::kSystemMenu | ws::kMinimizeBox;
    }
    bool titled = !request.decorations_set || (request.decorations & kQVDecorationTitle) != 0;
    if (by_mode) {
        switch (request.mode) {
            case 1:
            case 2:
                // The overlapped style has to go in before the call below, which takes the thick
                // frame and maximize box out again for a fixed-size window.
                if (!request.decorations_set) style |= ws::kOverlappedWindow;
                ApplyResizable(request, style);
                break;
            case 3:
                style |= 0x80400800;
                ApplyResizable(request, style);
                ex_style = ws::kExToolWindow;
                break;
            case 4:
            case 13:
                if (request.resizable) style |= ws::kThickFrame;
                if (titled) ex_style |= ws::kExToolWindow;
                break;
            case 5:
            case 6:
                // Assigned, not added: the style bits gathered from the decorations are dropped,
                // and only the title counts, through titled.
                style = 0x880;
                if (request.resizable) style |= ws::kThickFrame;
                ex_style = ws::kExDialogModalFrame;
                if (titled) {
                    style |= 0x80C00000;
                    ex_style |= ws::kExToolWindow;
                }
                break;
            default:
                style = ws::kPopup;
                ex_style = ws::kExToolWindow | ws::kExTopmost;
                break;
        }
    }
    // Some modes above assign ex_style afresh, so the topmost bit is set again after the switch.
    if (HasDecoration(request, kQVDecorationSystem)) {
        ex_style |= ws::kExTopmost;
        if (request.resizable) style |= ws::kThickFrame;
    }
    // Comes after the mode so that no frame bits survive on a shaped window. The mask makes the
    // window layered by itself, so opacity matters only without one.
    if (request.has_mask) {
        style = (style & ~ws::kOverlappedWindow) | ws::kPopup;
        ex_style = (ex_style & kShapedExStyleMask) | ws::kExLayered;
    } else if (request.opacity < 100) {
        ex_style |= ws::kExLayered;
    }
    // Windows lets mouse input fall through to the windows below when a layered window is also
    // transparent, hence both bits.
    if (request.ignore_mouse_events) ex_style |= ws::kExLayered | ws::kExTransparent;
    return {style, ex_style};
}

bool QVStackWindowClosesGreyed(const QVStackWindowRequest& request) {
    return request.decorations_set &&
           (request.decorations & (kQVDecorationClose | kQVDecorationKeepClose)) == 0;
}

// The cap comes first, so the result fits a byte: 50 gives 12750 / 100 = 127, and 100 or more
// gives 255.
uint8_t QVOpacityToAlpha(uint32_t opacity) {
    return uint8_t(std::min<uint32_t>(opacity, 100) * 255 / 100);
}

// The frame sizes are added after scaling and are not scaled themselves. From mode 5 on, the
// maximum size and position keep the values the caller passed in.
void QVStackWindowComputeSizeLimits(const QVWindowSizeInput& input, QVWindowSizeLimits& x_limits) {
    QVWindowSizeLimits& limits = x_limits;
    int32_t dx = input.frame_width;
    int32_t dy = input.frame_height;
    if (input.mode < 5) {
        QVRectangle work = input.work_area;
        const QVRectangle& primary = input.primary_work_area;
        // Cut down only when the primary area's top left corner lies within this work area;
        // otherwise the work area is used whole.
        if (Contains(work, primary.x, primary.y)) work = Intersection(work, primary);
        // Only an area the cut has changed is grown, by half the frame width on each side: a frame
        // width of 16 moves each edge out by 8.
        if (!Same(work, input.work_area)) work = Grown(work, dx / 2);
        QVRectangle screen_work = QVPixelLogicalToScreenRect(work, input.screen_scale);
        QVRectangle screen_viewport =
            QVPixelLogicalToScreenRect(input.viewport, input.screen_scale);
        limits.max_size = {
            Limit(std::min<double>(screen_work.width, double(input.max_width) + dx)),
            Limit(std::min<double>(screen_work.height, double(input.max_height) + dy))};
        // Relative to the viewport's corner: a work area at 1930 with the viewport at 1920 gives
        // 10.
        limits.max_position = {Limit(int32_t(screen_work.x) - screen_viewport.x),
                               Limit(int32_t(screen_work.y) - screen_viewport.y)};
    }
    double scale = input.display_scale;
    // A minimum width of 200 at scale 1.5 with a frame width of 16 gives 316.
    limits.min_track = {Limit(double(input.min_width) * scale + dx),
                        Limit(double(input.min_height) * scale + dy)};
    limits.max_track = {Limit(double(input.max_width) * scale + dx),
                        Limit(double(input.max_height) * scale + dy)};
}

// Moves the rectangle and never resizes it. With bounds from 0 to 800, a width of 200 at 700 moves
// to 600, while a width of 1000 starts at 0 and overhangs on the right, because the left and top
// edges win.
void QVBoundRectToArea(QVRectangle& x_rectangle, const QVRectangle& bounds, bool title_margin) {
    int32_t left = bounds.x;
    int32_t right = bounds.x + int32_t(bounds.width);
    int32_t x = x_rectangle.x;
    if (x < left)
        x = left;
    else if (x + int32_t(x_rectangle.width) > right)
        x = std::max<int32_t>(right - int32_t(x_rectangle.width), left);
    int32_t margin = title_margin ? kTitleMargin : 0;
    int32_t limit = bounds.y + margin;
    // The margin lowers only the top limit; it cancels out here, so the bottom stays at the lower
    // edge of the bounds.
    int32_t bottom = limit + (int32_t(bounds.height) - margin);
    int32_t y = x_rectangle.y;
    if (y < limit)
        y = limit;
    else if (y + int32_t(x_rectangle.height) > bottom)
        y = std::max<int32_t>(bottom - int32_t(x_rectangle.height), limit);
    x_rectangle.x = int16_t(std::clamp<int32_t>(x, -32768, 32767));
    x_rectangle.y = int16_t(std::clamp<int32_t>(y, -32768, 32767));
}

uint32_t QVInkRasterOperation(uint32_t ink) {
    // "notSrcXor" keeps the same code as "srcXor".
    static constexpr uint32_t kCodes[16] = {
        0x42,     0x8800C6, 0x440328, 0xCC0020, 0x220326, 0xAA0029, 0x660046, 0xEE0086,
        0x1100A6, 0x660046, 0x550009, 0xDD0228, 0x330008, 0xBB0226, 0x7700E6, 0xFF0062};
    // An ink outside the table gets the code of ink 3.
    return ink < 16 ? kCodes[ink] : kCodes[3];
}

// A missing title becomes the empty string. A title whose first strong character is right-to-left
// gets the right-to-left embedding mark in front, so that the whole line is laid out in that
// direction. False means a string could not be made.
bool QVWindowTitleText(QVStringRef title, QVStringRef& r_text) {
    if (title == nullptr) return QVStringCopy(kQVEmptyString, r_text);
    if (!QVStringFirstStrongIsRightToLeft(title, 0)) return QVStringCopy(title, r_text);
    static constexpr char16_t kEmbedding[] = {u'\u202B'};
    QVAutoStringRef embedding;
    return QVStringCreateWithChars(kEmbedding, 1, embedding.Out()) &&
           QVStringCreateWithStrings(r_text, embedding, title);
}

}  // extern "C"
