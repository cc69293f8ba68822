// How pravex picks its media framework when it is initialised.
#pragma once

#include <memory>

#include "externals/pravex/media_platform.h"

namespace pravex {

// The framework the next initialisation uses; null restores the choice by the environment
// (ZQ_PRAVEX_MEDIA=standin picks the stand-in where the real one exists, and
// ZQ_PRAVEX_STANDIN_FAULTS names the stand-in's failures).
using MediaPlatformMaker = std::unique_ptr<MediaPlatform> (*)();
void PravexUsePlatformMaker(MediaPlatformMaker maker);

#if defined(_WIN32)
// The framework over Media Foundation.
std::unique_ptr<MediaPlatform> MediaFoundationPlatformCreate();
#endif

}  // namespace pravex
