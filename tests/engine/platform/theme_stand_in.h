// Stand-in visual styles for the Windows theme's tests: the classes they open, and each part
// painted in a colour of its own over its rectangle within the clip, every call kept.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <string>
#include <vector>

#include "engine/platform/windows/theme.h"

namespace theme_stand_in {

struct StandIn {
    bool styles_on = true;
    bool menus = true;
    std::vector<std::wstring> opened;
    int32_t open_handles = 0;
    std::vector<std::string> drawn;
};
inline StandIn* sStandIn = nullptr;
inline int sClasses[2];

inline void* WINAPI Open(HWND, LPCWSTR name) {
    sStandIn->opened.push_back(name);
    std::wstring text = name;
    if (!sStandIn->styles_on || (text == L"Menu" && !sStandIn->menus)) return nullptr;
    sStandIn->open_handles += 1;
    return text == L"Menu" ? &sClasses[1] : &sClasses[0];
}

inline HRESULT WINAPI Close(void*) {
    sStandIn->open_handles -= 1;
    return S_OK;
}

inline COLORREF PartColor(int part) {
    switch (part) {
        case 10:
            return RGB(255, 0, 0);
        case 9:
            return RGB(0, 255, 0);
        default:
            return RGB(0, 0, 255);
    }
}

inline HRESULT WINAPI Draw(void* theme, HDC context, int part, int state, const RECT* rect,
                           const RECT* clip) {
    std::string call = std::string(theme == &sClasses[1] ? "Menu " : "? ") + std::to_string(part) +
                       " " + std::to_string(state) + " " + std::to_string(rect->left) + "," +
                       std::to_string(rect->top) + "," + std::to_string(rect->right) + "," +
                       std::to_string(rect->bottom) + " clip " + std::to_string(clip->left) + "," +
                       std::to_string(clip->top) + "," + std::to_string(clip->right) + "," +
                       std::to_string(clip->bottom);
    // A part is painted twice, over black and over white, to find its alpha: kept once.
    if (sStandIn->drawn.empty() || sStandIn->drawn.back() != call) sStandIn->drawn.push_back(call);
    RECT area = {};
    IntersectRect(&area, rect, clip);
    HBRUSH brush = CreateSolidBrush(PartColor(part));
    FillRect(context, &area, brush);
    DeleteObject(brush);
    return S_OK;
}

inline const QVWindowsThemeLibrary kStandInLibrary = {Open, Close, Draw, nullptr, nullptr, nullptr};

}  // namespace theme_stand_in

#endif  // _WIN32
