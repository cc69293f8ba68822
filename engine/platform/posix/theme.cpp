// No native theme colours without a native theme.
#include "engine/platform/theme.h"

extern "C" {

bool QVWindowsGetThemeColor(uint32_t, uint32_t, uint32_t, uint32_t, QVColor&) {
    return false;
}

}  // extern "C"
