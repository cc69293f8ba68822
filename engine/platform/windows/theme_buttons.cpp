// The button parts drawn by the visual styles: each class opened on first use and kept until
// the styles unload.
#include "engine/platform/theme_buttons.h"
#include "engine/platform/windows/theme.h"

namespace {

const wchar_t* const kClassNames[kQVThemeClassCount] = {L"Button", L"Combobox", L"Edit", L"Tab",
                                                        L"Menu"};
void* sClasses[kQVThemeClassCount] = {};
bool sTried[kQVThemeClassCount] = {};

bool AtLeastVersion6() {
    return LOBYTE(LOWORD(GetVersion())) >= 6;
}

void* ClassOf(uint32_t theme_class) {
    const QVWindowsThemeLibrary* calls = QVWindowsThemeLoadedCalls();
    if (calls == nullptr || calls->open == nullptr || calls->draw_background == nullptr ||
        theme_class >= kQVThemeClassCount)
        return nullptr;
    // Menus only on systems that have the class.
    if (theme_class == kQVThemeClassMenu && !AtLeastVersion6()) return nullptr;
    if (!sTried[theme_class]) {
        sTried[theme_class] = true;
        sClasses[theme_class] = calls->open(nullptr, kClassNames[theme_class]);
    }
    return sClasses[theme_class];
}

bool DrawParts(QVGContextRef context, const QVThemeButtonPart* parts, uint32_t count) {
    if (context == nullptr || count == 0) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (ClassOf(parts[i].theme_class) == nullptr) return false;
    for (uint32_t i = 0; i < count; ++i)
        (void)QVWindowsThemeDrawPart(context, ClassOf(parts[i].theme_class), parts[i].part);
    return true;
}

}  // namespace

void QVWindowsThemeCloseButtonClasses() {
    const QVWindowsThemeLibrary* calls = QVWindowsThemeLoadedCalls();
    for (uint32_t i = 0; i < kQVThemeClassCount; ++i) {
        if (sClasses[i] != nullptr && calls != nullptr && calls->close != nullptr)
            calls->close(sClasses[i]);
        sClasses[i] = nullptr;
        sTried[i] = false;
    }
}

extern "C" {

bool QVThemeSupportsButtonWidget(uint32_t type) {
    QVThemeButtonPart parts[4];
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
