// What a windowing display makes of a stack's window: its styles from the mode and decorations,
// its size limits, keeping it on the work area, the raster operation of an ink and the title
// text. Kept apart from the window calls so both builds test them.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"
#include "foundation/value.h"

// Decoration bits of a stack.
enum : uint16_t {
    kQVDecorationTitle = 1,
    kQVDecorationMenu = 2,
    kQVDecorationMinimize = 4,
    kQVDecorationMaximize = 8,
    kQVDecorationClose = 16,
    // Keeps the close command enabled; nothing else.
    kQVDecorationKeepClose = 32,
    kQVDecorationMetal = 64,
    kQVDecorationNoShadow = 128,
    kQVDecorationSystem = 256,
    kQVDecorationForceTaskbar = 1024,
};

// The system's window-style bits the styles are made of.
namespace qv_window_style {
constexpr uint32_t kPopup = 0x80000000;
constexpr uint32_t kCaption = 0xC00000;
constexpr uint32_t kSystemMenu = 0x80000;
constexpr uint32_t kThickFrame = 0x40000;
constexpr uint32_t kMinimizeBox = 0x20000;
constexpr uint32_t kMaximizeBox = 0x10000;
constexpr uint32_t kOverlappedWindow = 0xCF0000;
constexpr uint32_t kClipSiblingsAndChildren = 0x6000000;
constexpr uint32_t kExDialogModalFrame = 0x1;
constexpr uint32_t kExTopmost = 0x8;
constexpr uint32_t kExTransparent = 0x20;
constexpr uint32_t kExToolWindow = 0x80;
constexpr uint32_t kExAppWindow = 0x40000;
constexpr uint32_t kExLayered = 0x80000;
}  // namespace qv_window_style

// What a stack tells the display about the window it wants.
struct QVStackWindowRequest {
    // The logical rectangle the content area covers.
    QVRectangle rect = {0, 0, 0, 0};
    uint32_t mode = 1;
    // Lent: the window text at creation, and the title shown.
    QVStringRef name = nullptr;
    QVStringRef title = nullptr;
    uint16_t decorations = 0;
    bool decorations_set = false;
    bool resizable = false;
    // The system picks the first position (windowManagerPlace and not moved since loading).
    bool system_places = false;
    // The shape: a mask of partial alpha, or a region of whole pixels (lent; the window takes a
    // copy), none.
    bool has_mask = false;
    void* region = nullptr;
    // Lent: the mask's alpha bytes, one a pixel in rows of the stride (device pixels).
    const uint8_t* mask = nullptr;
    uint32_t mask_width = 0;
    uint32_t mask_height = 0;
    uint32_t mask_stride = 0;
    // Percent, 100 opaque.
    uint8_t opacity = 100;
    bool ignore_mouse_events = false;
    uint16_t min_width = 0;
    uint16_t min_height = 0;
    uint16_t max_width = 65535;
    uint16_t max_height = 65535;
};

struct QVWindowStyles {
    uint32_t style;
    uint32_t ex_style;
};

// The system's size-limit record, in device pixels.
struct QVWindowSizeLimits {
    QVPoint max_size;
    QVPoint max_position;
    QVPoint min_track;
    QVPoint max_track;
};

// What the size limits are computed from. Rectangles are logical unless said otherwise.
struct QVWindowSizeInput {
    uint32_t mode;
    // The outer window's width and height minus the content's, in device pixels.
    int32_t frame_width;
    int32_t frame_height;
    QVRectangle work_area;
    QVRectangle viewport;
    // The work area of the first display when the display opened.
    QVRectangle primary_work_area;
    float display_scale;
    // The screen pixel scale the logical rectangles convert with.
    float screen_scale;
    uint16_t min_width;
    uint16_t min_height;
    uint16_t max_width;
    uint16_t max_height;
};

extern "C" {

// The style and extended style of the window.
QVWindowStyles QVStackWindowComputeStyles(const QVStackWindowRequest& request);
// The close command is greyed when decorations are set without close or bit 32.
[[nodiscard]] bool QVStackWindowClosesGreyed(const QVStackWindowRequest& request);
// The layered alpha of an opacity percentage, rounded down (50 gives 127).
uint8_t QVOpacityToAlpha(uint32_t opacity);
// Fills the record; the maximised size and position only for modes below 5.
void QVStackWindowComputeSizeLimits(const QVWindowSizeInput& input, QVWindowSizeLimits& x_limits);
// The rectangle moved onto the bounds, leaving room for a title bar of 16 when asked.
void QVBoundRectToArea(QVRectangle& x_rectangle, const QVRectangle& bounds, bool title_margin);
// The raster operation a copy of the ink uses; the blending inks above 15 copy.
uint32_t QVInkRasterOperation(uint32_t ink);
// The title as the window shows it: with U+202B in front when its first strong character is
// right-to-left, else the same string retained.
[[nodiscard]] bool QVWindowTitleText(QVStringRef title, QVStringRef& r_text);

}  // extern "C"
