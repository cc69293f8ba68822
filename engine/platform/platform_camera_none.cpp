// Where no capture framework is built in (Windows has DirectShow, Linux GStreamer), no camera
// is made: the camera commands then run their null-safe answers.
#include "engine/platform/platform_camera_native.h"

#if !defined(ZQ_HAVE_GSTREAMER) && !defined(_WIN32)
QVPlatformCamera* QVPlatformNativeCameraCreate() {
    return nullptr;
}
#endif
