// stackrun's event replay: each line of an events file becomes one call of the dispatcher's
// window input on a stack's window, with the mouse position, the buttons and the modifier keys
// kept as the window procedure keeps them.
#pragma once

#include <cstdint>
#include <string>

class QVStack;

// One line read: the event and its arguments.
struct ReplayEvent {
    enum Kind : uint32_t {
        kNone,  // a blank line or a comment
        kMove,
        kDown,
        kUp,
        kDoubleDown,
        kDoubleUp,
        kKey,
        kKeyUp,
        kModifiers,
        kTool,
        kWait,
        kFocusIn,
        kFocusOut,
        kClose,
        kPaste,
        kUndo,
        kAbortKey,
        // A wheel step as the key code the platform turns it into (65308 to 65311).
        kWheel,
        // A press that is the third click of a triple click.
        kTripleDown,
    };
    Kind kind = kNone;
    int32_t first = 0;
    int32_t second = 0;
    // The key's text or the tool's name, UTF-8.
    std::string text;
};

// False for a line that says no event of these forms.
bool ParseReplayLine(const std::string& line, ReplayEvent& r_event);

// Replays the file on the stack's window: 0, 1 after a failing event (its errors printed), 2
// after a line that cannot be read (its number said) or a file that cannot be opened.
int ReplayEvents(const char* path, QVStack* stack);
