// Where no media framework is built in, no platform player can be made: a player control then
// fails to open its movie ("could not create movie reference").
#include "engine/platform/platform_player_native.h"

#if !defined(ZQ_HAVE_GSTREAMER)
QVPlatformPlayer* QVPlatformNativePlayerCreate(bool) {
    // STAND-IN(playback): Windows gets its own player; until then it makes none either.
    return nullptr;
}
#endif
