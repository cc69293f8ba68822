// The button parts drawn by the visual styles, through the classes the styles keep open.
#include "engine/platform/theme_buttons.h"
#include "engine/platform/windows/theme.h"

namespace {

// Turns button, menu bar and menu item requests into lists of visual-style parts and draws them in
// order. The list builders choose the parts, the shared styles supply the class handles, and a
// common routine does the drawing. The styles have to be loaded first, or the requests are
// refused.
bool AtLeastVersion6() {
    return LOBYTE(LOWORD(GetVersion())) >= 6;
}

// The classes are the styles' own, opened on first use and closed when they unload.
void* ClassOf(uint32_t theme_class) {
    const QVWindowsThemeLibrary* calls = QVWindowsThemeLoadedCalls();
    // Without a draw entry the class counts as missing, so support is denied before any drawing
    // starts.
    if (calls == nullptr || calls->draw_background == nullptr) return nullptr;
    return QVThemeGetClass(theme_class);
}

bool DrawParts(QVGContextRef context, const QVThemeButtonPart* parts, uint32_t count) {
    if (context == nullptr || count == 0) return false;
    // All classes are checked before the first part is drawn, so a refusal leaves the context
    // untouched and no half-drawn button. The second lookup below gets the handles already kept.
    for (uint32_t i = 0; i < count; ++i)
        if (ClassOf(parts[i].theme_class) == nullptr) return false;
    for (uint32_t i = 0; i < count; ++i)
        (void)QVWindowsThemeDrawPart(context, ClassOf(parts[i].theme_class), parts[i].part);
    return true;
}

}  // namespace

extern "C" {

bool QVThemeSupportsButtonWidget(uint32_t type) {
    QVThemeButtonPart parts[4];
    // A trial run with an empty clip and a 20 by 20 rectangle, just to see which classes the type
    // needs; nothing is drawn.
    uint32_t count =
        QVThemeButtonWidgetParts(type, 0, 0, {}, {0, 0, 20, 20}, AtLeastVersion6(), parts);
    if (count == 0) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (ClassOf(parts[i].theme_class) == nullptr) return false;
    return true;
}

bool QVThemeDrawButtonWidget(QVGContextRef context, uint32_t type, uint32_t state,
                             uint32_t attributes, const QVRectangle& clip,
                             const QVRectangle& rect) {
    QVThemeButtonPart parts[4];
    uint32_t count =
        QVThemeButtonWidgetParts(type, state, attributes, clip, rect, AtLeastVersion6(), parts);
    // A type without parts gives a count of 0, which DrawParts refuses.
    return DrawParts(context, parts, count);
}

bool QVThemeDrawMenuBarItem(QVGContextRef context, const QVRectangle& clip, const QVRectangle& rect,
                            bool armed, bool hot, bool disabled) {
    QVThemeButtonPart parts[4];
    uint32_t count = QVThemeMenuBarItemParts(clip, rect, armed, hot, disabled, parts);
    return DrawParts(context, parts, count);
}

bool QVThemeDrawMenuItem(QVGContextRef context, const QVRectangle& clip, const QVRectangle& rect,
                         const QVThemeMenuItem& item) {
    QVThemeButtonPart parts[4];
    uint32_t count = QVThemeMenuItemParts(clip, rect, item, parts);
    return DrawParts(context, parts, count);
}

}  // extern "C"
