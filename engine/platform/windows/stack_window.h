// The Windows display's record of a stack window: what the stack asked for and what the window
// was made with.
#pragma once

#include <windows.h>
// The display's own CreateWindow is no Windows call.
#undef CreateWindow

#include <string>

#include "engine/platform/display.h"
#include "engine/platform/stack_window.h"

struct QVWindowsStackWindow : QVWindow {
    // The stack's request without its strings and region, which are not kept.
    QVStackWindowRequest request;
    QVWindowStyles styles = {0, 0};
    std::wstring name;
    // The screen pixel scale when the window was made.
    float pixel_scale = 1;
    // Set while the display moves the window itself.
    bool engine_moving = false;
};

// The display's record of one of its stack windows, none for any other window.
QVWindowsStackWindow* QVWindowsStackWindowOf(HWND window);
QVWindowsStackWindow* QVWindowsStackWindowOf(QVWindow* window);
