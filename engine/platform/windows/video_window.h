// The window class that holds a player's picture ("QVVideoWinClass"): its messages go to the
// player first, and what the player leaves is painted black and otherwise left to the system.
#pragma once

#include <windows.h>

#include <cstdint>

struct QVVideoWindowMessage {
    HWND window;
    // The creation parameter the window was made with (the player), none before WM_CREATE.
    void* player;
    UINT message;
    WPARAM first;
    LPARAM second;
};

// Answers whether the player took the message, with its result.
typedef bool (*QVVideoWindowHook)(const QVVideoWindowMessage& message, LRESULT& r_result);

// The player's hook; none hands every message to the window's own handling.
extern QVVideoWindowHook gQVVideoWindowHook;

LRESULT CALLBACK QVWindowsVideoWindowProc(HWND window, UINT message, WPARAM first, LPARAM second);
