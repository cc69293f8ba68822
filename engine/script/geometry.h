// The geometry and colour records that execution values carry inline.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"
