// A window change that waited for the screen to be unlocked.
#include <cstdint>

#include "engine/stacks/stack.h"

namespace {

constexpr uint32_t kModeOwn = 16;

}  // namespace

bool QVStack::ReshowDeferredWindow() {
    if ((state_ & kQVStackStateReplaceWindow) == 0) return false;
    ApplyRectToWindow();
    state_ &= ~kQVStackStateReplaceWindow;
    // The window was shown before; a failed open message was reported where it ran.
    (void)OpenInMode(rect_, kModeOwn, nullptr, 0, 0);
    return true;
}
