// The neutral platform has no native theme: objects draw with the engine's own colours.
#include "engine/platform/theme.h"

extern "C" {

bool QVThemeIsActive(void) {
    return false;
}

bool QVWindowsGetThemeColor(uint32_t, uint32_t, uint32_t, uint32_t, QVColor&) {
    return false;
}

}  // extern "C"
