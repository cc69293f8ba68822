// The Windows display's record of a stack window: what the stack asked for and what the window
// was made with.
#pragma once

#include <windows.h>
// The display's own CreateWindow is no Windows call.
#undef CreateWindow

#include <string>
#include <vector>

#include "engine/platform/display.h"
#include "engine/platform/stack_window.h"

class QVWinDropTarget;

struct QVWindowsStackWindow : QVWindow {
    // The stack's request without its strings and region, which are not kept.
    QVStackWindowRequest request;
    QVWindowStyles styles = {0, 0};
    std::wstring name;
    // The screen pixel scale when the window was made.
    float pixel_scale = 1;
    // Set while the display moves the window itself.
    bool engine_moving = false;
    // Registered for the window's handle while the window lives.
    QVWinDropTarget* drop_target = nullptr;
    // A mask shape's alpha bytes (kept), and the layered bitmap drawn under it.
    std::vector<uint8_t> mask;
    HBITMAP layered_bitmap = nullptr;
    void* layered_bits = nullptr;
    uint32_t layered_width = 0;
    uint32_t layered_height = 0;
    ~QVWindowsStackWindow() override {
        if (layered_bitmap != nullptr) DeleteObject(layered_bitmap);
    }
};

// An off-screen bitmap as a drawable of the display's copies; the bitmap is lent.
struct QVWindowsBitmapRecord : QVWindow {
    HBITMAP bitmap = nullptr;
};

// The display's record of one of its stack windows, none for any other window.
QVWindowsStackWindow* QVWindowsStackWindowOf(HWND window);
QVWindowsStackWindow* QVWindowsStackWindowOf(QVWindow* window);
