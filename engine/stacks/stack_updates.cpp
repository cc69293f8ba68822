// The stack's update region: what redraw requests add and the deferred redraw pushes.
#include "engine/objects/screen_lock.h"
#include "engine/stacks/stack.h"

namespace {

constexpr uint32_t kModeOwn = 16;

}  // namespace

void QVStack::DirtyRect(const QVRectangle& rectangle) {
    if (window_ == nullptr || rectangle.width == 0 || rectangle.height == 0) return;
    if (update_region_ == nullptr && !QVGRegionCreate(update_region_)) return;
    // Nothing is lost when memory runs out: the region stays as it was and a later request
    // repaints.
    QVGRegionAddRect(update_region_, {rectangle.x, rectangle.y, rectangle.width, rectangle.height});
    QVRedrawRequestUpdate();
}

bool QVStack::ReshowDeferredWindow() {
    if ((state_ & kQVStackStateReplaceWindow) == 0) return false;
    ApplyRectToWindow();
    state_ &= ~kQVStackStateReplaceWindow;
    OpenInMode(rect_, kModeOwn, nullptr, 0, 0);
    return true;
}
