// The native theme's colours: what the platform's theme gives a kind of control in a state.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"

extern "C" {

// Whether a native theme draws controls; the neutral platform has none.
bool QVThemeIsActive(void);
// The theme colour for a control type, part, state and colour index; false without a theme.
bool QVWindowsGetThemeColor(uint32_t control_type, uint32_t part, uint32_t state,
                            uint32_t property_index, QVColor& r_color);

}  // extern "C"
