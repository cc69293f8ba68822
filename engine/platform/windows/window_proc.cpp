// The window procedure of stack windows and of the hidden window: Windows messages become calls
// of the dispatcher's input operations, with the input policy of the engine (repetition, the
// abort keys, clicks, capture, drags, the wheel, leaving windows, activation, the hand-over).
#include "engine/platform/windows/display.h"

#include <imm.h>
#include <mmsystem.h>
#include <windowsx.h>

#include <string>

#include "engine/platform/platform_clients.h"
#include "engine/platform/security.h"
#include "engine/platform/sockets.h"
#include "engine/platform/system.h"
#include "engine/platform/system_text.h"
#include "engine/platform/windows/single_instance.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// Sorts a message by its kind, finds the stack of its window and hands keys, characters, mouse and
// input-method messages to a handler. The key and button handlers first bring sState and the
// global modifier or button state up to date, then ask SavedWhenNotDispatching, and call
// window_input last; a new step belongs before or after that check depending on whether it must
// happen for saved messages too. A key press, its character and its release arrive as separate
// messages and are tied together through sState, as are a mouse press, the moves after it and its
// release. What a handler does not take goes to Default.
constexpr uint32_t kWheelDown = 0xFF1C, kWheelUp = 0xFF1D, kWheelLeft = 0xFF1E,
                   kWheelRight = 0xFF1F, kEscapeCode = 0xFF1B;

// The window procedure's own state, main thread only.
struct State {
    // The window that took the capture at a live press; null after the release or once the capture
    // is lost, and then no drag can start.
    HWND mouse_down_window = nullptr;
    uint16_t captured_button = 0;
    // Set by a double-click press so that the next release goes out as DoubleUp instead of
    // MouseUp.
    bool double_click_message = false;
    // Set by the release of a double click: the next press is then tested as a possible third
    // click, timed from last_click_time.
    bool click_check = false;
    uint32_t last_click_time = 0;
    QVPoint last_click = {0, 0};
    // Where the last single press happened, the origin for the drag distance. A double-click press
    // leaves it unchanged.
    QVPoint click = {0, 0};
    bool drag_started = false;
    bool dead_key = false;
    // While set, key presses are dropped. It follows a release or a character seen with Alt as the
    // sole modifier (state 4).
    bool alt_release = false;
    uint32_t last_key_code = 0;
    // The character the last key made, as a code point, or 0 for none and for control characters.
    // KeyRelease sends it as the release's text.
    uint32_t last_char = 0;
    bool application_active = true;
    // Remembers that Activate itself brought the taskbar back, so that the next activation hides
    // it again and leaves a taskbar that was visible anyway alone.
    bool taskbar_shown_for_deactivation = false;
    // Starts at a corner no ordinary move reports, so the first real move is not dropped as a
    // repetition.
    QVPoint mouse = {-32768, -32768};
    QVObject* mouse_stack = nullptr;
    // Handed to QVTranslateKey on every translation, so it has to outlive a single message.
    QVAltGr altgr;
};
State sState;

// A window record for the message's window, for the duration of one call.
struct TemporaryWindow {
    QVWindow record;
    explicit TemporaryWindow(HWND window) { record.native = window; }
    // Lets callers write &temporary where a QVWindow* is expected. The record dies with the
    // handler's scope, so the pointer is good for the length of the call.
    QVWindow* operator&() { return &record; }
};

HWND WindowFromStack(QVObject* stack) {
    return stack != nullptr ? static_cast<HWND>(gQVPlatformClients.window_input->StackWindow(stack))
                            : nullptr;
}

QVWindowsDisplay* Display() {
    return QVWindowsDisplay::Get();
}

// The default procedure must match the character set the window was registered with, or text in
// the parameters would be read in the wrong encoding.
LRESULT Default(HWND window, UINT message, WPARAM first, LPARAM second) {
    return IsWindowUnicode(window) ? DefWindowProcW(window, message, first, second)
                                   : DefWindowProcA(window, message, first, second);
}

// Read afresh on each call, so a changed setting takes effect with the next message.
QVWindowInputSettings Settings() {
    QVWindowInputSettings settings;
    gQVPlatformClients.window_input->ReadSettings(settings);
    return settings;
}

// The handlers drop input for the stack being debugged. The null test matters: without it, a
// window with no stack would match when no stack is being debugged.
bool IsDebugWindow(QVObject* stack) {
    return stack != nullptr && stack == gQVPlatformClients.window_input->DebuggedStack();
}

// Saved: the message goes into the saved input when nothing dispatches.
bool SavedWhenNotDispatching(HWND window, UINT message, WPARAM first, LPARAM second) {
    QVMessageContext& context = QVWindowsDisplay::CurrentContext();
    if (context.dispatch) return false;
    // The translated key code is saved along with the message, because the modifiers it was made
    // from may have changed by the time the message is handled.
    if (QVWindowsDisplay* display = Display())
        display->SaveInput(window, message, first, uint64_t(second), context.key_code);
    // True tells the caller to stop, even when there was no display to save the message to.
    return true;
}

void MarkInput() {
    QVMessageContext& context = QVWindowsDisplay::CurrentContext();
    context.input_handled = true;
    context.handled = true;
}

// Accepts null, so callers can pass the previous stack without checking whether there was one.
void LoseMouse(QVObject* stack) {
    if (stack != nullptr) gQVPlatformClients.window_input->LoseMouse(stack);
}

// An Escape press and release with messages locked, as a cancelled tracking loop gets.
// What the press and release do is the dispatcher's; their answers are not needed here.
void SendEscape(HWND window) {
    TemporaryWindow temporary(window);
    // LockMessages answers the earlier state, which is put back at the end; a lock that was
    // already on stays on.
    bool locked = gQVPlatformClients.window_input->LockMessages(true);
    QVAutoStringRef escape;
    char16_t unit = 27;
    if (QVStringCreateWithChars(&unit, 1, escape.Out())) {
        (void)gQVPlatformClients.window_input->KeyDown(&temporary, escape, kEscapeCode);
        (void)gQVPlatformClients.window_input->KeyUp(&temporary, escape, kEscapeCode);
    }
    (void)gQVPlatformClients.window_input->LockMessages(locked);
}

// ---- Keys -------------------------------------------------------------------------------------

LRESULT KeyPress(HWND window, UINT message, WPARAM first, LPARAM second, QVObject* stack) {
    // Control alone is no key press. It leaves before any state changes, so the key remembered for
    // the next release stays as it was.
    if (first == VK_CONTROL) return 0;
    QVMessageContext& context = QVWindowsDisplay::CurrentContext();
    // A code already in the context is used as it stands. Otherwise the translation also refreshes
    // gQVModifierState, so it has to come before the Control test below.
    uint32_t code =
        context.key_code != 0 ? context.key_code : QVWindowsKeyTranslate(uint32_t(first), second);
    // A new press ends a pending dead key and forgets the previous character, so a key that makes
    // no character is released with empty text.
    sState.dead_key = false;
    sState.last_key_code = code;
    sState.last_char = 0;
    // Control+Break or Control+period. This stands before the saving check, so an abort is noticed
    // even while nothing is dispatched; when aborting is not permitted, the request is kept in
    // gQVInterruptPending.
    if ((gQVModifierState & 2) != 0 && (first == VK_CANCEL || code == '.')) {
        QVWindowInputSettings settings = Settings();
        if (settings.allow_interrupts && !settings.cant_abort)
            context.abort = true;
        else
            gQVInterruptPending = true;
    }
    if (SavedWhenNotDispatching(window, message, first, second)) return 0;
    if (IsDebugWindow(stack) || sState.alt_release) return 0;
    // The low 16 bits hold the repetition count and bit 30 says whether the key was already down:
    // 0x40000003 is three repetitions of a held key.
    uint32_t count = uint32_t(second) & 0xFFFF;
    bool was_down = (second & (1 << 30)) != 0;
    TemporaryWindow temporary(window);
    for (uint32_t index = 0; index < count; ++index) {
        // The text is empty here, since the character of a key arrives later in a message of its
        // own.
        bool handled = gQVPlatformClients.window_input->KeyDown(&temporary, kQVEmptyString, code);
        // An unhandled Alt combination goes to the system, which is what keeps menu keys and
        // Alt+F4 working. The remaining repetitions are skipped, as the system gets the whole
        // message at once.
        if (!handled && message == WM_SYSKEYDOWN) return Default(window, message, first, second);
        if (QVKeyRepetitionReleases(index, count, was_down, sState.dead_key))
            (void)gQVPlatformClients.window_input->KeyUp(&temporary, kQVEmptyString, code);
    }
    MarkInput();
    return 0;
}

LRESULT KeyRelease(HWND window, UINT message, WPARAM first, LPARAM second, QVObject* stack) {
    QVMessageContext& context = QVWindowsDisplay::CurrentContext();
    bool known = context.key_code != 0;
    uint32_t code = known ? context.key_code : QVWindowsKeyTranslate(uint32_t(first), second);
    // The release of a dead key is swallowed when its code came with the context, because the
    // character it will form is still to come.
    if (known && sState.dead_key && message == WM_KEYUP) return 0;
    QVAutoStringRef text;
    // The text belongs to this release only if the same key made the last character; with two keys
    // overlapping, the release of the earlier one goes out without text.
    if (sState.last_key_code == code && sState.last_char != 0) {
        char16_t units[2];
        uint32_t point = sState.last_char;
        uint32_t length = 1;
        if (point > 0xFFFF) {
            // Splits a code point beyond the basic plane into a surrogate pair: 0x1F600 less
            // 0x10000 is 0xF600, giving 0xD83D and 0xDE00.
            units[0] = char16_t(0xD800 + ((point - 0x10000) >> 10));
            units[1] = char16_t(0xDC00 + ((point - 0x10000) & 0x3FF));
            length = 2;
        } else {
            units[0] = char16_t(point);
        }
        if (!QVStringCreateWithChars(units, length, text.Out())) return 0;
    }
    // Cleared once taken, so a second release of the same key cannot carry the character again.
    sState.last_key_code = 0;
    sState.last_char = 0;
    if (SavedWhenNotDispatching(window, message, first, second)) return 0;
    if (IsDebugWindow(stack)) return 0;
    // Presses are held back after a release with only Alt down, until a release without it.
    sState.alt_release = gQVModifierState == 4;
    if (!sState.alt_release) {
        TemporaryWindow temporary(window);
        (void)gQVPlatformClients.window_input->KeyUp(
            &temporary, text != nullptr ? text.Get() : kQVEmptyString, code);
    }
    MarkInput();
    return 0;
}

LRESULT Character(HWND window, UINT message, WPARAM first, LPARAM second, QVObject* stack) {
    // Comes before any state changes here, so a saved character leaves the modifiers and the
    // remembered key untouched.
    if (SavedWhenNotDispatching(window, message, first, second)) return 0;
    QVWindowsDisplay* display = Display();
    uint32_t repeat = uint32_t(second) & 0xFFFF;
    // One repetition is handled per message. With a count of 3, the saved message carries 2 and
    // bit 30, and the current one goes on with 1.
    if (repeat > 1 && display != nullptr) {
        // The rest of the repetitions wait in the saved input, as repetitions of a key down.
        LPARAM rest = (second & ~LPARAM(0xFFFF)) | LPARAM(repeat - 1) | (LPARAM(1) << 30);
        display->SaveInput(window, message, first, uint64_t(rest),
                           QVWindowsDisplay::CurrentContext().key_code);
        second = (second & ~LPARAM(0xFFFF)) | 1;
    }
    QVMessageContext& context = QVWindowsDisplay::CurrentContext();
    uint32_t code = context.key_code;
    char16_t units[2] = {0, 0};
    uint32_t length = 1;
    if (IsWindowUnicode(window)) {
        // A Unicode window gets one UTF-16 unit per message, so no conversion is needed.
        units[0] = char16_t(first);
    } else {
        char bytes[2];
        int count = 1;
        UINT code_page = display != nullptr ? display->GetInputCodePage() : CP_ACP;
        if (message == WM_IME_CHAR) {
            // An input-method character in an ANSI window has its lead byte in the high half:
            // 0x82A0 becomes the bytes 0x82, 0xA0, while 0x0041 has no lead byte and shrinks to
            // the single byte 0x41.
            bytes[0] = char((first >> 8) & 0xFF);
            bytes[1] = char(first & 0xFF);
            count = bytes[0] != 0 ? 2 : 1;
            if (count == 1) bytes[0] = bytes[1];
            CHARSETINFO info = {};
            if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(GetTextCharset(nullptr))),
                                     &info, TCI_SRCCHARSET))
                code_page = info.ciACP;
        } else {
            bytes[0] = char(first & 0xFF);
        }
        wchar_t wide[2] = {0, 0};
        int made = MultiByteToWideChar(code_page, 0, bytes, count, wide, 2);
        // If the conversion fails, the raw byte stands in for the character, so the key press is
        // not lost.
        units[0] = made > 0 ? char16_t(wide[0]) : char16_t(first & 0xFF);
        if (made > 1) {
            units[1] = char16_t(wide[1]);
            length = 2;
        }
    }
    // Control and Alt together (2 + 4) that still yield a character are AltGr at work. The
    // modifiers are cleared so that the character counts as plain text and not as a shortcut.
    if ((gQVModifierState & 6) == 6) gQVModifierState = 0;
    uint32_t point = units[0];
    // Joins a surrogate pair into one code point, the reverse of the split in KeyRelease.
    if (length == 2 && units[0] >= 0xD800 && units[0] < 0xDC00)
        point = 0x10000 + ((uint32_t(units[0]) - 0xD800) << 10) + (uint32_t(units[1]) - 0xDC00);
    bool control_character = point < 0x20 || point == 0x7F;
    // Without a key code from the context, one is derived from the character; after a dead key the
    // character value itself serves, because the key pressed does not correspond to it.
    if (code == 0)
        code = sState.dead_key ? uint32_t(first) : QVVirtualKeyCode(uint32_t(point), false);
    // The release of the press that made the character carries it as its text.
    sState.last_key_code = code;
    sState.last_char = control_character ? 0 : point;
    // The code that is sent: 0xE9 goes as it is, 0x20AC becomes 0x10020AC, and a control character
    // such as Return goes as its key code.
    uint32_t sent = control_character ? code : (point > 255 ? point + 0x1000000 : point);
    if (IsDebugWindow(stack)) return 0;
    TemporaryWindow temporary(window);
    QVAutoStringRef text;
    if (!QVStringCreateWithChars(units, length, text.Out())) return 0;
    if (context.live && context.key_transition != 0 && !sState.dead_key && !sState.alt_release) {
        // A character that no key press just read made.
        if (context.key_transition == 1)
            (void)gQVPlatformClients.window_input->KeyUp(&temporary, text, sent);
    } else {
        // With Alt alone, the character is left to the system as a menu key. The return keeps the
        // flag set, so presses stay held back until KeyRelease or a later character clears it.
        sState.alt_release = gQVModifierState == 4;
        if (sState.alt_release) return Default(window, message, first, second);
        bool handled = gQVPlatformClients.window_input->KeyDown(&temporary, text, sent);
        // Unlike in KeyPress, an unhandled system character still runs on to the release below.
        if (!handled && message == WM_SYSCHAR) Default(window, message, first, second);
        // An auto-repeat is a press and a release, as a repeated key without a character is;
        // a first press is released by its key-up.
        bool repeated = context.key_transition != 1 && (second & (LPARAM(1) << 30)) != 0;
        // A release is sent at once where no matching key-up will deliver it: for a character made
        // on a release, after a dead key, and for an auto-repeat.
        if (context.key_transition == 1 || sState.dead_key || repeated)
            (void)gQVPlatformClients.window_input->KeyUp(&temporary, text, sent);
    }
    sState.alt_release = false;
    MarkInput();
    return 0;
}

// ---- Mouse ------------------------------------------------------------------------------------

uint16_t ButtonOf(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
            return 1;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
            return 3;
        default:
            return 2;
    }
}

LRESULT MouseButton(HWND window, UINT message, WPARAM first, LPARAM second, QVObject* stack) {
    QVMessageContext& context = QVWindowsDisplay::CurrentContext();
    QVWindowsDisplay* display = Display();
    bool tracking = display != nullptr && display->IsTracking();
    uint16_t button = ButtonOf(message);
    bool release = message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
    bool double_click =
        message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
    // Capture and button state are settled before the saving check, so they follow the real
    // buttons even when the message itself is put off.
    if (release) {
        if (context.live && !tracking) {
            ReleaseCapture();
            sState.mouse_down_window = nullptr;
        }
        sState.captured_button = 0;
        gQVButtonsDown = uint16_t(gQVButtonsDown & ~(1u << (button - 1)));
    } else {
        if (context.live && !tracking) {
            // With the capture, moves and the release reach this window even when the pointer has
            // left it. A tracking loop has its own hold on the mouse, so it is left alone.
            SetCapture(window);
            sState.mouse_down_window = window;
            sState.captured_button = button;
        }
        gQVButtonsDown = uint16_t(gQVButtonsDown | (1u << (button - 1)));
        if (double_click) sState.double_click_message = true;
    }
    if (SavedWhenNotDispatching(window, message, first, second)) return 0;
    if (IsDebugWindow(stack)) return 0;
    TemporaryWindow temporary(window);
    // The coordinates are signed: under capture, a point left of or above the window is negative.
    QVPoint point{int16_t(GET_X_LPARAM(second)), int16_t(GET_Y_LPARAM(second))};
    if (double_click) {
        gQVPlatformClients.window_input->DoubleDown(&temporary, button);
    } else if (!release) {
        // Tested before last_click is overwritten below, since the test compares this press with
        // the previous one.
        bool third = QVIsThirdClick(sState.click_check, gQVWindowsMessageTime,
                                    sState.last_click_time, sState.last_click, point, Settings());
        if (display != nullptr) display->SetWasDoubleClick(third);
        sState.click_check = false;
        sState.click = point;
        sState.last_click = point;
        if (display != nullptr) display->SetClickStackAndLocation(sState.mouse_stack, point);
        // A new press allows one new drag.
        sState.drag_started = false;
        // The move goes first, so the dispatcher knows the position before it handles the press.
        gQVPlatformClients.window_input->MouseMove(&temporary, point.x, point.y);
        gQVPlatformClients.window_input->MouseDown(&temporary, button);
    } else if (sState.double_click_message) {
        // The clock for a third click starts at the release of the double click, not at its press.
        sState.last_click_time = gQVWindowsMessageTime;
        sState.double_click_message = false;
        sState.click_check = true;
        gQVPlatformClients.window_input->DoubleUp(&temporary, button);
    } else {
        gQVPlatformClients.window_input->MouseUp(&temporary, button);
    }
    MarkInput();
    return 0;
}

LRESULT MouseMove(HWND window, UINT message, WPARAM first, LPARAM second, QVObject* stack) {
    QVPoint point{int16_t(GET_X_LPARAM(second)), int16_t(GET_Y_LPARAM(second))};
    // Windows also sends moves when the pointer has not moved, for instance after windows change
    // beneath it; those stop here.
    if (point.x == sState.mouse.x && point.y == sState.mouse.y) return 0;
    sState.mouse = point;
    QVObject* previous = sState.mouse_stack;
    QVWindowsDisplay* display = Display();
    if (display != nullptr) display->SetMouseStackAndLocation(sState.mouse_stack, point);
    if (SavedWhenNotDispatching(window, message, first, second)) return 0;
    // A move over the title bar or border comes in screen coordinates and does not count as being
    // over the stack: the stack loses the mouse and the system handles the message.
    bool client = message == WM_MOUSEMOVE;
    if (client) sState.mouse_stack = stack;
    if (IsDebugWindow(stack)) return 0;
    if (previous != sState.mouse_stack) LoseMouse(previous);
    if (!client) {
        LoseMouse(sState.mouse_stack);
        return Default(window, message, first, second);
    }
    TemporaryWindow temporary(window);
    gQVPlatformClients.window_input->MouseMove(&temporary, point.x, point.y);
    // A drag needs a captured press, a button still down and enough distance from that press.
    if (sState.mouse_down_window != nullptr && gQVButtonsDown != 0 && !sState.drag_started &&
        QVDragStarts(sState.click, point, Settings().drag_delta)) {
        // Set before the call, so moves handled while StartDrag runs cannot start a second drag.
        sState.drag_started = true;
        gQVPlatformClients.window_input->StartDrag(&temporary, sState.captured_button);
    }
    return 0;
}

void StartLeaveTimer() {
    QVWindowsDisplay* display = Display();
    // A nonzero timer means a check is already due, so repeated cursor messages do not pile up
    // timers.
    if (display == nullptr || display->GetMouseLeaveTimer() != 0) return;
    // Fires once after 500 ms. On failure timeSetEvent gives 0, which reads as no timer, and the
    // next call tries again.
    display->SetMouseLeaveTimer(
        timeSetEvent(500, 100, QVWindowsMouseLeaveTimerFired, 0, TIME_ONESHOT));
}

LRESULT SetCursorMessage(HWND window, UINT message, WPARAM first, LPARAM second, QVObject* stack) {
    QVMessageContext& context = QVWindowsDisplay::CurrentContext();
    QVWindowsDisplay* display = Display();
    bool tracking = display != nullptr && display->IsTracking();
    // Over borders and the title bar the system picks the cursor, such as the resize arrows.
    if (context.live && !tracking && LOWORD(second) != HTCLIENT)
        return Default(window, message, first, second);
    QVObject* previous = sState.mouse_stack;
    sState.mouse_stack = stack;
    if (stack != nullptr) {
        gQVPlatformClients.window_input->ResetCursor(stack);
        StartLeaveTimer();
    }
    // Leave goes out before enter, and neither reaches the stack being debugged.
    if (previous != stack) {
        QVObject* debugged = gQVPlatformClients.window_input->DebuggedStack();
        if (previous != debugged) LoseMouse(previous);
        if (stack != nullptr && stack != debugged)
            gQVPlatformClients.window_input->MouseEnter(stack);
    }
    // TRUE ends the cursor handling, so the system does not put the class cursor over the one just
    // set.
    return TRUE;
}

// Whether the cursor lies inside the window of the stack under the mouse.
bool CursorInside(HWND window) {
    // The right and bottom edges count as outside. A null window or a failed query also answers
    // false, so the callers take the mouse as gone.
    RECT rectangle;
    POINT cursor;
    return window != nullptr && GetWindowRect(window, &rectangle) && GetCursorPos(&cursor) &&
           PtInRect(&rectangle, cursor);
}

LRESULT LeaveCheck() {
    QVObject* stack = sState.mouse_stack;
    // A grabbed mouse ends the checks without a new timer; the next cursor message over a stack
    // starts them again.
    if (stack == nullptr || gQVPlatformClients.window_input->MouseGrabbed()) return 0;
    // Windows sends no message of its own here when the pointer leaves, so the check repeats while
    // the pointer is inside. During a press, the window with the capture is the one that counts.
    if (CursorInside(sState.mouse_down_window != nullptr ? sState.mouse_down_window
                                                         : WindowFromStack(stack))) {
        StartLeaveTimer();
        return 0;
    }
    if (stack != gQVPlatformClients.window_input->DebuggedStack()) LoseMouse(stack);
    sState.mouse_stack = nullptr;
    return 0;
}

LRESULT Wheel(UINT message, WPARAM first) {
    QVObject* stack = sState.mouse_stack;
    if (stack == nullptr) return 0;
    // The high word is signed, so 0xFF88 is -120, one notch down. The size is not used: a message
    // makes one call however far the wheel turned.
    auto delta = int16_t(HIWORD(first));
    uint32_t code = message == WM_MOUSEWHEEL ? (delta < 0 ? kWheelDown : kWheelUp)
                                             : (delta < 0 ? kWheelLeft : kWheelRight);
    gQVPlatformClients.window_input->Wheel(stack, code);
    return 0;
}

// ---- Input methods ----------------------------------------------------------------------------

// The input context's string of the kind, none when it holds none.
bool ReadComposition(HIMC context, DWORD kind, QVAutoStringRef& r_text) {
    // The first call asks for the size in bytes, so 6 bytes make 3 units. Zero or a negative error
    // code means no text, which is not a failure.
    LONG bytes = ImmGetCompositionStringW(context, kind, nullptr, 0);
    if (bytes <= 0) return true;
    std::u16string units;
    if (!qv_system::Guarded([&] {
            units.resize(size_t(bytes) / sizeof(char16_t));
            return true;
        }))
        return false;
    LONG read = ImmGetCompositionStringW(context, kind, units.data(), DWORD(bytes));
    if (read <= 0) return true;
    return QVStringCreateWithChars(units.data(), uint32_t(size_t(read) / sizeof(char16_t)),
                                   r_text.Out());
}

LRESULT Composition(HWND window, UINT message, WPARAM first, LPARAM second) {
    // Without inline input the system shows the composition itself and delivers the result as
    // character messages.
    if (!Settings().allow_inline_input) return Default(window, message, first, second);
    HIMC context = ImmGetContext(window);
    if (context == nullptr) return 0;
    LONG cursor = ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0);
    QVAutoStringRef result, composition;
    bool read =
        ((second & GCS_RESULTSTR) == 0 || ReadComposition(context, GCS_RESULTSTR, result)) &&
        ((second & GCS_COMPSTR) == 0 || ReadComposition(context, GCS_COMPSTR, composition));
    // A string whose flag is missing stays null. The message is not passed to Default, which would
    // turn the result into character messages and enter the text a second time.
    if (read)
        (void)gQVPlatformClients.window_input->Compose(cursor > 0 ? uint32_t(cursor) * 2 : 0,
                                                       result, composition);
    ImmReleaseContext(window, context);
    return 0;
}

LRESULT CompositionNotice(HWND window, UINT message, WPARAM first, LPARAM second) {
    if (first == IMN_OPENSTATUSWINDOW || first == IMN_OPENCANDIDATE) {
        if (HIMC context = ImmGetContext(window)) {
            QVRectangle field = {0, 0, 0, 0};
            if (first == IMN_OPENSTATUSWINDOW) {
                COMPOSITIONFORM form = {};
                form.dwStyle = CFS_DEFAULT;
                ImmSetCompositionWindow(context, &form);
            } else if ((ImmGetProperty(GetKeyboardLayout(0), IGP_PROPERTY) & IME_PROP_AT_CARET) !=
                           0 &&
                       gQVPlatformClients.window_input->CompositionRect(field)) {
                // Each candidate list just below the field's composition, at its left.
                for (DWORD index = 0; index < 4; ++index) {
                    CANDIDATEFORM form = {};
                    form.dwIndex = index;
                    form.dwStyle = CFS_CANDIDATEPOS;
                    // With a field at y = 100 and a height of 20, the list opens at y = 152.
                    form.ptCurrentPos = {field.x, field.y + int32_t(field.height) + 32};
                    ImmSetCandidateWindow(context, &form);
                }
            }
            ImmReleaseContext(window, context);
        }
    }
    // The system sees the notice in either case, because it is what opens and draws the input
    // method's windows.
    return Default(window, message, first, second);
}

// ---- Activation and the rest -------------------------------------------------------------------

void Activate(bool active) {
    // Repeated notices of the same state stop here. The state starts as active, so the first
    // activation after a reset sends no resume.
    if (active == sState.application_active) return;
    sState.application_active = active;
    gQVPlatformClients.window_input->SetApplicationActive(active);
    QVWindowsDisplay* display = Display();
    if (display != nullptr) display->ShowBackdropForActivation(!active);
    if (QVObject* card = gQVPlatformClients.display->GetCurrentCard())
        (void)gQVPlatformClients.display->Send(card, QVNAME(active ? "resume" : "suspend"),
                                               nullptr);
    if (display == nullptr) return;
    if (!active && display->IsTaskbarHidden()) {
        display->ShowTaskbar();
        sState.taskbar_shown_for_deactivation = true;
    } else if (active && sState.taskbar_shown_for_deactivation) {
        display->HideTaskbar();
        sState.taskbar_shown_for_deactivation = false;
    }
}

LRESULT QVRelaunchReceive(HWND sender, const COPYDATASTRUCT* data) {
    // Another kind of message is refused with 0, as are a sender that is not accepted and
    // arguments that cannot be split.
    if (data == nullptr || data->dwData != kQVRelaunchCode) return 0;
    // Any program may send this: only an instance of this program file hands a launch over.
    if (!QVRelaunchSenderAccepted(sender)) return 0;
    QVSystemSetResultText("");
    QVStringRef* arguments = nullptr;
    uint32_t count = 0;
    // Another process fills the record: no data is an empty command line.
    size_t length = data->lpData != nullptr ? data->cbData / sizeof(char16_t) : 0;
    if (!QVRelaunchArgumentsSplit(static_cast<const char16_t*>(data->lpData), length, arguments,
                                  count))
        return 0;
    bool background = false;
    bool handled = gQVPlatformClients.window_input->Relaunch(arguments, count, background);
    // The arguments belong to this function once the split succeeds, so they are freed here
    // whether or not the launch was handled.
    QVRelaunchArgumentsFree(arguments, count);
    uintptr_t reply =
        QVRelaunchReply(handled, background, gQVPlatformClients.window_input->DefaultStackWindow());
    QVSystemSetResultText("");
    return LRESULT(reply);
}

}  // namespace

void QVWindowsWindowProcReset(void) {
    // The button state lives outside State and has to be cleared separately, or a button would
    // still count as down.
    sState = State{};
    gQVButtonsDown = 0;
}

// Gives a reference, so a caller can change the button state as well as read it.
uint16_t& QVWindowsButtonsDown(void) {
    return gQVButtonsDown;
}

uint32_t QVWindowsReadModifiers(void) {
    // A negative key state means the key is down, and the low bit is the toggle of Caps Lock.
    // Shift with Control gives 3; Caps Lock adds 128.
    uint32_t modifiers = 0;
    if (GetKeyState(VK_SHIFT) < 0) modifiers |= 1;
    if (GetKeyState(VK_CONTROL) < 0) modifiers |= 2;
    if (GetKeyState(VK_MENU) < 0) modifiers |= 4;
    if ((GetKeyState(VK_CAPITAL) & 1) != 0) modifiers |= 128;
    return modifiers;
}

uint32_t QVWindowsKeyTranslate(uint32_t virtual_key, LPARAM second) {
    // The keyboard is asked for live messages only. A saved one is translated with
    // gQVModifierState, since the keys held now may not be those held when it was typed.
    uint32_t modifiers =
        QVWindowsDisplay::CurrentContext().live ? QVWindowsReadModifiers() : gQVModifierState;
    uint32_t code = QVTranslateKey(virtual_key, uint64_t(second), sState.altgr, modifiers);
    gQVModifierState = modifiers;
    return code;
}

void CALLBACK QVWindowsMouseLeaveTimerFired(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    QVWindowsDisplay* display = QVWindowsDisplay::Get();
    if (display == nullptr) return;
    // Runs on a timer thread, so it leaves sState alone: it clears the timer, which lets a new one
    // start, and posts WM_APP to have LeaveCheck run on the thread of the hidden window.
    display->SetMouseLeaveTimer(0);
    if (HWND hidden = display->GetHiddenWindow()) PostMessageW(hidden, WM_APP, 0, 0);
}

LRESULT CALLBACK QVWindowsWindowProc(HWND window, UINT message, WPARAM first, LPARAM second) {
    // Sees every message, including those that a handler below ends early.
    QVSecurityFeedWindowMessage(message, first, second);
    QVWindowsDisplay* display = Display();
    bool hidden = display != nullptr && window == display->GetHiddenWindow();
    QVObject* stack = gQVPlatformClients.window_input->FindStack(window);
    TemporaryWindow temporary(window);
    switch (message) {
        case WM_MOVE:
        case WM_SIZE:
            if (stack == nullptr) break;
            // The display moving the window itself tells the stack nothing new.
            if (display != nullptr && !display->NoteWindowMoved(window)) return 0;
            if (IsIconic(window) || (message == WM_SIZE && first == SIZE_MINIMIZED)) {
                gQVPlatformClients.window_input->Iconify(stack);
            } else if (message == WM_SIZE && gQVPlatformClients.window_input->IsIconified(stack)) {
                gQVPlatformClients.window_input->Configure(&temporary);
                gQVPlatformClients.window_input->Uniconify(stack);
                SetWindowPos(window, nullptr, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            } else {
                gQVPlatformClients.window_input->Configure(&temporary);
            }
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (stack == nullptr) break;
            if (SavedWhenNotDispatching(window, message, first, second) || IsDebugWindow(stack))
                return 0;
            if (message == WM_SETFOCUS)
                gQVPlatformClients.window_input->FocusIn(&temporary);
            else
                gQVPlatformClients.window_input->FocusOut(&temporary);
            return 0;
        case WM_PAINT:
            if (stack == nullptr) break;
            if (display != nullptr) display->PaintStackWindow(window, stack);
            // Whatever the stack drew, the window is valid now.
            ValidateRect(window, nullptr);
            return 0;
        case WM_GETMINMAXINFO:
            if (display != nullptr &&
                display->FillSizeLimits(window, reinterpret_cast<MINMAXINFO*>(second)))
                return 0;
            break;
        case WM_SETTINGCHANGE:
        case WM_DISPLAYCHANGE:
            // These notices reach every top-level window; reacting in the hidden window alone
            // handles a change once.
            if (hidden && display != nullptr) display->HandleDisplayChange(true, true);
            break;
        case WM_SYSCOLORCHANGE:
        case WM_THEMECHANGED:
            if (hidden) gQVPlatformClients.window_input->ThemeChanged();
            break;
        // A change made by a stack's own window is skipped, as redrawing on it could change the
        // palette again without end.
        case WM_PALETTECHANGED:
            // Another program's palette: the stack's colours are drawn again.
            if (stack != nullptr && gQVPlatformClients.window_input->FindStack(
                                        reinterpret_cast<HWND>(first)) == nullptr)
                gQVPlatformClients.window_input->RedrawStack(stack);
            return 0;
        case WM_CLOSE:
            // Default would destroy the window; closing is left to the dispatcher, which may keep
            // it open.
            if (stack != nullptr) gQVPlatformClients.window_input->CloseRequest(&temporary);
            return 0;
        case WM_ERASEBKGND:
            // Claims the background is erased, so the system does not flash it before the stack
            // paints.
            return 1;
        case WM_ACTIVATEAPP:
            Activate(first != 0);
            return 0;
        case WM_CANCELMODE:
            if (display != nullptr && display->IsTracking()) {
                // The Escape goes out while tracking is still set, so it arrives as input to the
                // tracking that is being cancelled.
                SendEscape(window);
                display->SetTracking(false);
                // Forgets the last position along with the move to (-1, -1), so the next real move
                // is not dropped as a repetition.
                sState.mouse = {-1, -1};
                gQVPlatformClients.window_input->MouseMove(&temporary, -1, -1);
            }
            break;
        case WM_SETCURSOR:
            return SetCursorMessage(window, message, first, second, stack);
        case WM_WINDOWPOSCHANGING:
            if (display != nullptr)
                display->HandleWindowPosChanging(window, reinterpret_cast<WINDOWPOS*>(second));
            break;
        case WM_COPYDATA:
            return QVRelaunchReceive(reinterpret_cast<HWND>(first),
                                     reinterpret_cast<const COPYDATASTRUCT*>(second));
        case WM_INPUTLANGCHANGE:
            if (display != nullptr) display->ReadCodePages();
            break;
        case WM_NCACTIVATE:
            // A palette keeps an active title bar while the application is active.
            if (stack != nullptr && first == FALSE && sState.application_active &&
                Settings().activate_palettes &&
                gQVPlatformClients.window_input->WindowMode(stack) == 4)
                return Default(window, message, TRUE, second);
            break;
        case WM_NCMOUSEMOVE:
            return MouseMove(window, message, first, second, stack);
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // The hidden window has no stack but still takes keys; other windows without one leave
            // them to the system.
            if (stack == nullptr && !hidden) break;
            return KeyPress(window, message, first, second, stack);
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (stack == nullptr && !hidden) break;
            return KeyRelease(window, message, first, second, stack);
        case WM_CHAR:
        case WM_SYSCHAR:
        case WM_IME_CHAR:
            if (stack == nullptr && !hidden) break;
            return Character(window, message, first, second, stack);
        case WM_DEADCHAR:
        case WM_SYSDEADCHAR:
            // Holds until the next key press; in between, KeyRelease and Character treat the key
            // as unfinished.
            sState.dead_key = true;
            return 0;
        case WM_IME_STARTCOMPOSITION:
        case WM_IME_ENDCOMPOSITION:
            // Keeps the system from opening its own composition window while the text is shown
            // inline.
            if (Settings().allow_inline_input) return 0;
            break;
        case WM_IME_COMPOSITION:
            return Composition(window, message, first, second);
        case WM_IME_NOTIFY:
            return CompositionNotice(window, message, first, second);
        case WM_TIMER:
            // A stricter form of LeaveCheck: nothing is lost while a button is down or a tracking
            // loop runs.
            if (sState.mouse_stack != nullptr && !gQVPlatformClients.window_input->MouseGrabbed() &&
                gQVButtonsDown == 0 && (display == nullptr || !display->IsTracking()) &&
                !CursorInside(WindowFromStack(sState.mouse_stack))) {
                LoseMouse(sState.mouse_stack);
                sState.mouse_stack = nullptr;
            }
            return 0;
        case WM_MOUSEMOVE:
            return MouseMove(window, message, first, second, stack);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
            return MouseButton(window, message, first, second, stack);
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            return Wheel(message, first);
        case WM_CAPTURECHANGED:
            if (QVWindowsDisplay::CurrentContext().live && display != nullptr &&
                display->IsTracking()) {
                // Whoever took the capture will get the real release, so one is sent here to keep
                // the stack from waiting for it.
                if (stack != nullptr && sState.captured_button != 0)
                    gQVPlatformClients.window_input->MouseUp(&temporary, sState.captured_button);
                SendEscape(window);
                LoseMouse(stack);
                display->SetTracking(false);
            }
            // Also reached through the ReleaseCapture in MouseButton; without the capture, later
            // moves must not start a drag.
            sState.mouse_down_window = nullptr;
            return 0;
        case WM_POWERBROADCAST:
            QVSystemResetTime();
            return 1;
        case WM_USER:
            QVSocketHandleNotification(int32_t(first), uint32_t(second));
            return 0;
        case WM_USER + 1:
            if (display != nullptr) display->HandleStatusIconMessage(window, UINT(second));
            return 0;
        case WM_APP:
            return LeaveCheck();
        default:
            break;
    }
    return Default(window, message, first, second);
}
