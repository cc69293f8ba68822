// The platform's own camera, for the factory: none where the platform has no cameras.
#pragma once

#include "engine/platform/platform_camera.h"

QVPlatformCamera* QVPlatformNativeCameraCreate();
