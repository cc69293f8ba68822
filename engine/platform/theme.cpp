// The neutral platform has no native theme: objects draw with the engine's own colours.
#include "engine/platform/theme.h"

extern "C" {

bool QVThemeIsActive(void) {
    return false;
}

}  // extern "C"
