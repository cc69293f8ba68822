// Where no capture framework is built in no camera is made: the camera commands then run
// their null-safe answers.
#include "engine/platform/platform_camera_native.h"

#if !defined(ZQ_HAVE_GSTREAMER)
QVPlatformCamera* QVPlatformNativeCameraCreate() {
    return nullptr;
}
#endif
