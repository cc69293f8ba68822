// The platform's own player, for the factory: none where the platform has no player.
#pragma once

#include "engine/platform/platform_player.h"

QVPlatformPlayer* QVPlatformNativePlayerCreate(bool dont_use_qt);
