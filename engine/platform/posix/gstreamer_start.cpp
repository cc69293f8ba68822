// GStreamer set up once a process (see gstreamer_start.h).
#if defined(ZQ_HAVE_GSTREAMER)

#include "engine/platform/posix/gstreamer_start.h"

#include "engine/platform/posix/gst_library.h"

#include "foundation/sanitizer.h"
#if defined(ZQ_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

bool QVPosixStartGStreamer() {
    static int started = -1;
    if (started < 0) {
#if defined(ZQ_ADDRESS_SANITIZER)
        // GStreamer keeps what it sets up once a process (its registry, its pools).
        __lsan_disable();
#endif
        started =
            QVGstBind() != nullptr && QVGst().gst_init_check(nullptr, nullptr, nullptr) ? 1 : 0;
#if defined(ZQ_ADDRESS_SANITIZER)
        __lsan_enable();
#endif
    }
    return started == 1;
}

#endif
