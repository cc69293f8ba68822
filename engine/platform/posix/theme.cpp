// The neutral platform has no native theme: objects draw with the engine's own colours and
// frames.
#include "engine/platform/theme.h"

extern "C" {

// Every call here refuses: the boolean functions return false, the class lookup returns null and
// unloading does nothing. No state is kept between them, so they may be called in any order and
// any number of times, and a reload fails just as a first load does.
bool QVThemeLoad(void) {
    return false;
}

void QVThemeUnload(void) {}

bool QVThemeReload(void) {
    return false;
}

bool QVThemeIsActive(void) {
    return false;
}

bool QVThemeDrawsMenus(void) {
    return false;
}

bool QVThemeDrawMenuBackground(QVGContextRef, const QVRectangle&, const QVRectangle&, bool) {
    return false;
}

bool QVThemeDrawMenubarBackground(QVGContextRef, const QVRectangle&, const QVRectangle&, bool) {
    return false;
}

bool QVThemeIsSupported(uint32_t) {
    return false;
}

bool QVThemeDrawWidget(QVGContextRef, uint32_t, bool, const QVRectangle&, const QVRectangle&,
                       const QVRectangle&) {
    return false;
}

void* QVThemeGetClass(uint32_t) {
    return nullptr;
}

bool QVThemeDrawClassPart(QVGContextRef, void*, const QVThemePart&) {
    return false;
}

// The last rectangle is left unwritten, so a caller must test the result before reading a size
// from it.
bool QVThemeGetPartSize(void*, int32_t, int32_t, const QVRectangle&, int32_t, QVRectangle&) {
    return false;
}

bool QVThemeGetContentRect(void*, int32_t, int32_t, const QVRectangle&, QVRectangle&) {
    return false;
}

bool QVThemeIsRecentPlatform(void) {
    return false;
}

bool QVThemeShapeTooltipWindow(void*, const QVRectangle&) {
    return false;
}

// The colour keeps whatever value the caller gave it.
bool QVWindowsGetThemeColor(uint32_t, uint32_t, uint32_t, uint32_t, QVColor&) {
    return false;
}

}  // extern "C"
