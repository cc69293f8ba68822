/*
 * Plain arithmetic on the rectangles passed in, with no state kept between calls. The image
 * position is summed in signed integers before it becomes float.
 */
#include "engine/platform/backdrop.h"

namespace {

constexpr int32_t kImageInset = 32;
constexpr uint16_t kTaskbarRoom = 2;

}  // namespace

extern "C" {

QVRectangle QVBackdropCoveredArea(const QVRectangle& work_area, const QVRectangle& viewport,
                                  bool taskbar_was_hidden) {
    if (taskbar_was_hidden) return viewport;
    QVRectangle covered = work_area;
    // A height of 2 or less is left alone, so the unsigned subtraction cannot wrap; 1080 against
    // 1080 gives 1078.
    if (covered.height == viewport.height && covered.height > kTaskbarRoom)
        covered.height = uint16_t(covered.height - kTaskbarRoom);
    return covered;
}

QVGRectangle QVBackdropImageRect(const QVRectangle& backdrop, uint32_t width, uint32_t height) {
    float left = float(int32_t(backdrop.x) + kImageInset);
    float bottom = float(int32_t(backdrop.y) + int32_t(backdrop.height) - kImageInset);
    return {left, bottom - float(height), float(width), float(height)};
}

}  // extern "C"
