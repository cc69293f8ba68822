// The stack's update region: what redraw requests add and the deferred redraw pushes.
#include <algorithm>
#include <cstdint>

#include "engine/objects/screen_lock.h"
#include "engine/stacks/stack.h"

namespace {

constexpr uint32_t kModeOwn = 16;

}  // namespace

void QVStack::DirtyRect(const QVRectangle& rectangle) {
    if (window_ == nullptr || rectangle.width == 0 || rectangle.height == 0) return;
    if (update_region_ == nullptr && !QVGRegionCreate(update_region_)) return;
    QVGIntegerRectangle area = {rectangle.x, rectangle.y, rectangle.width, rectangle.height};
    QVGIntegerRectangle before = QVGRegionGetBounds(update_region_);
    if (!QVGRegionAddRect(update_region_, area)) {
        // Memory ran out: one rectangle over both still covers every area that waits.
        if (before.width != 0 && before.height != 0) {
            int64_t left = std::min<int64_t>(before.x, area.x);
            int64_t top = std::min<int64_t>(before.y, area.y);
            int64_t right =
                std::max<int64_t>(int64_t(before.x) + before.width, int64_t(area.x) + area.width);
            int64_t bottom =
                std::max<int64_t>(int64_t(before.y) + before.height, int64_t(area.y) + area.height);
            area = {int32_t(left), int32_t(top), uint32_t(right - left), uint32_t(bottom - top)};
        }
        QVGRegionSetRect(update_region_, area);
    }
    QVRedrawRequestUpdate();
}

bool QVStack::ReshowDeferredWindow() {
    if ((state_ & kQVStackStateReplaceWindow) == 0) return false;
    ApplyRectToWindow();
    state_ &= ~kQVStackStateReplaceWindow;
    OpenInMode(rect_, kModeOwn, nullptr, 0, 0);
    return true;
}
