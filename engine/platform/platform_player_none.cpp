// Where no media framework is built in (Windows has DirectShow, Linux GStreamer), no platform
// player can be made: a player control then fails to open its movie ("could not create movie
// reference").
#include "engine/platform/platform_player_native.h"

#if !defined(ZQ_HAVE_GSTREAMER) && !defined(_WIN32)
QVPlatformPlayer* QVPlatformNativePlayerCreate(bool) {
    return nullptr;
}
#endif
