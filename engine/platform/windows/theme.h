// The visual-styles library the Windows theme draws through, bound by name at load; tests put
// stand-ins in its place.
#pragma once

#include <windows.h>

#include "engine/platform/theme.h"

// The entry points, with the library's own signatures (a class handle is an opaque pointer);
// an entry left none is not called.
struct QVWindowsThemeLibrary {
    void*(WINAPI* open)(HWND window, LPCWSTR class_names);
    HRESULT(WINAPI* close)(void* theme);
    HRESULT(WINAPI* draw_background)
    (void* theme, HDC context, int part, int state, const RECT* rect, const RECT* clip);
    HRESULT(WINAPI* content_rect)
    (void* theme, HDC context, int part, int state, const RECT* bounds, RECT* r_content);
    HRESULT(WINAPI* part_size)
    (void* theme, HDC context, int part, int state, const RECT* rect, int size_kind, SIZE* r_size);
    HRESULT(WINAPI* background_region)
    (void* theme, HDC context, int part, int state, const RECT* rect, HRGN* r_region);
};

// The library the next load binds: a copy of the stand-in's entries, or with none the system's
// "UxTheme.dll" again. Loaded styles are unloaded first.
void QVWindowsThemeUseLibrary(const QVWindowsThemeLibrary* stand_in);
// A part drawn by the styles' class into the graphics context: rendered by GDI into a bitmap of
// the clip's device pixels, then drawn over that area. False when nothing could be drawn.
[[nodiscard]] bool QVWindowsThemeDrawPart(QVGContextRef context, void* theme,
                                          const QVThemePart& part);

// The entries of the loaded styles, or none while none are loaded (the button parts open their
// classes through them).
const QVWindowsThemeLibrary* QVWindowsThemeLoadedCalls();
