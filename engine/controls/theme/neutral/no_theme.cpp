// Where the platform has no visual styles there is no native theme to load.
#include "engine/controls/theme/theme.h"

QVTheme* QVThemeCreateNative() {
    return nullptr;
}
