// The neutral platform's theme draws no buttons: they draw their classic looks.
#include "engine/platform/theme_buttons.h"

extern "C" {

bool QVThemeSupportsButtonWidget(uint32_t) {
    return false;
}

bool QVThemeDrawButtonWidget(QVGContextRef, uint32_t, uint32_t, uint32_t, const QVRectangle&,
                             const QVRectangle&) {
    return false;
}

bool QVThemeDrawMenuBarItem(QVGContextRef, const QVRectangle&, const QVRectangle&, bool, bool,
                            bool) {
    return false;
}

bool QVThemeDrawMenuItem(QVGContextRef, const QVRectangle&, const QVRectangle&,
                         const QVThemeMenuItem&) {
    return false;
}

}  // extern "C"
