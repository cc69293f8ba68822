// Without a window system the system clipboard is in-process: copy and paste work within the
// program, nothing outlives it, and no other program can take it over, so what it holds is
// always the engine's own.
#include "engine/platform/clipboard.h"

#include <new>

#include "engine/platform/local_clipboard.h"

namespace {

class ProcessClipboard final : public QVLocalClipboard {
public:
    bool HoldsOwnData() override { return true; }
};

}  // namespace

extern "C" {

QVPlatformClipboard* QVPlatformCreateSystemClipboard(void) {
    return new (std::nothrow) ProcessClipboard;
}

QVPlatformClipboard* QVPlatformCreateLocalClipboard(void) {
    return QVLocalClipboardCreate();
}

}  // extern "C"
