// The input rules of the windowing display (key codes, AltGr, key repetition, clicks, drags,
// flushing, the relaunch command line, window order) kept apart from the window calls, so both
// builds test them, and the client through which window input reaches the stacks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/platform/geometry.h"
#include "foundation/value.h"
#include "graphics/library.h"
#include "graphics/region.h"

class QVObject;
struct QVWindow;

// The settings of the layers above that the window procedure follows.
struct QVWindowInputSettings {
    uint32_t double_click_interval = 250;
    uint32_t double_click_delta = 4;
    uint32_t drag_delta = 4;
    bool allow_inline_input = true;
    bool activate_palettes = true;
    bool raise_windows = false;
    bool hide_backdrop = false;
    bool hide_palettes = false;
    bool allow_interrupts = true;
    // The default stack forbids aborting ("cantabort").
    bool cant_abort = false;
};

// One engine window in open-stacks order, for keeping the windows stacked in that order.
struct QVWindowOrderEntry {
    void* window;
    bool iconified;
    bool visible;
    bool topmost;
};

// What window input asks of the engine; the object model's client answers, the stacks and the
// fields adding theirs. The base answers as if no stack had a window.
class QVWindowInputClient {
public:
    constexpr QVWindowInputClient() = default;
    virtual ~QVWindowInputClient() = default;
    // The stack with the native window, none for none.
    virtual QVObject* FindStack(void* native_window);
    // The dispatcher's input operations on a window; the key operations answer handled.
    [[nodiscard]] virtual bool KeyDown(QVWindow* window, QVStringRef text, uint32_t code);
    [[nodiscard]] virtual bool KeyUp(QVWindow* window, QVStringRef text, uint32_t code);
    virtual void MouseMove(QVWindow* window, int16_t x, int16_t y);
    virtual void MouseDown(QVWindow* window, uint16_t button);
    virtual void MouseUp(QVWindow* window, uint16_t button);
    virtual void DoubleDown(QVWindow* window, uint16_t button);
    virtual void DoubleUp(QVWindow* window, uint16_t button);
    virtual void FocusIn(QVWindow* window);
    virtual void FocusOut(QVWindow* window);
    virtual void CloseRequest(QVWindow* window);
    virtual void Configure(QVWindow* window);
    virtual void StartDrag(QVWindow* window, uint16_t button);
    // A drag over the window: entering it, moving in it (window coordinates) and dropping, each
    // answering the drag action then; leaving it.
    virtual void DragEnter(QVWindow* window);
    virtual uint32_t DragMove(QVWindow* window, int16_t x, int16_t y);
    virtual void DragLeave(QVWindow* window);
    virtual uint32_t DragDrop(QVWindow* window);
    // What the window procedure asks of a stack.
    virtual void LoseMouse(QVObject* stack);
    virtual void MouseEnter(QVObject* stack);
    virtual void ResetCursor(QVObject* stack);
    virtual void Iconify(QVObject* stack);
    virtual void Uniconify(QVObject* stack);
    [[nodiscard]] virtual bool IsIconified(QVObject* stack);
    // The stack's window mode (4 a palette).
    virtual uint32_t WindowMode(QVObject* stack);
    // Renders the region (device pixels of the window) through the context, which maps window
    // device pixels onto its surface and is clipped to the region.
    virtual void Paint(QVObject* stack, QVGContextRef graphics, QVGRegionRef region);
    // A wheel step as a key press to the control under the mouse, else the current card.
    virtual void Wheel(QVObject* stack, uint32_t code);
    // An object of the dispatcher holds the mouse.
    [[nodiscard]] virtual bool MouseGrabbed();
    // The stack of the object the debugger stopped in, none without one.
    virtual QVObject* DebuggedStack();
    // Locks messages, answering the lock as it was.
    [[nodiscard]] virtual bool LockMessages(bool locked);
    // The open stacks follow the application's activation.
    virtual void SetApplicationActive(bool active);
    // "relaunch" to the first open main stack with the arguments: whether it was handled, and
    // whether the handler left the result "background".
    [[nodiscard]] virtual bool Relaunch(const QVStringRef* arguments, uint32_t count,
                                        bool& r_background);
    // The native window of the default stack, none without one.
    virtual void* DefaultStackWindow();
    // The native window a stack shows in, none without one.
    virtual void* StackWindow(QVObject* stack);
    // The native window that owns the system's dialogs: the default stack's, else the top
    // stack's; none without one.
    virtual void* DialogOwnerWindow();
    // The native window to activate when the modal stack's window is hidden: its parent's
    // when that is visible, else that of the first open stack leading up to a visible modal
    // or top stack; none without one.
    virtual void* SuccessorWindow(QVObject* stack);
    // The engine windows in open-stacks order (at most `capacity`), the changing window's stack
    // brought to the front first when the change activates it; `r_own` is its index, the count
    // when it is none of them (or the engine keeps it outside the order).
    virtual uint32_t WindowOrder(void* window, bool activates, QVWindowOrderEntry* r_entries,
                                 uint32_t capacity, uint32_t& r_own);
    virtual void ReadSettings(QVWindowInputSettings& r_settings);
    // Every stack's fonts resolved again (the screen changed).
    virtual void RecomputeFonts();
    // The system's theme or colours changed: a visual-styles theme is loaded again and every
    // stack redrawn.
    virtual void ThemeChanged();
    // The whole stack is drawn again.
    virtual void RedrawStack(QVObject* stack);
    // Input-method text for the active field: the composition cursor (in characters, times 2),
    // the result to insert as typed and the composition to show (each none when absent); false
    // without an active field.
    [[nodiscard]] virtual bool Compose(uint32_t cursor, QVStringRef result,
                                       QVStringRef composition);
    // The active field's composition rectangle in its window's client pixels; false without one.
    [[nodiscard]] virtual bool CompositionRect(QVRectangle& r_rect);
};

extern "C" {

// Set when the abort keys were pressed while aborting is not allowed.
extern bool gQVInterruptPending;
// The mouse buttons held down (bit button - 1): kept by the window procedure or the event
// queue, whichever delivers the presses, and read by the objects to tell whether a press lasts.
extern uint16_t gQVButtonsDown;

}  // extern "C"

// Windows message numbers the rules look at.
namespace qv_window_message {
constexpr uint32_t kSetFocus = 0x0007;
constexpr uint32_t kKeyDown = 0x0100;
constexpr uint32_t kKeyUp = 0x0101;
constexpr uint32_t kChar = 0x0102;
constexpr uint32_t kDeadChar = 0x0103;
constexpr uint32_t kSystemKeyDown = 0x0104;
constexpr uint32_t kSystemKeyUp = 0x0105;
constexpr uint32_t kSystemChar = 0x0106;
constexpr uint32_t kSystemDeadChar = 0x0107;
constexpr uint32_t kLeftDown = 0x0201;
constexpr uint32_t kLeftUp = 0x0202;
constexpr uint32_t kLeftDouble = 0x0203;
constexpr uint32_t kRightDown = 0x0204;
constexpr uint32_t kRightUp = 0x0205;
constexpr uint32_t kRightDouble = 0x0206;
constexpr uint32_t kMiddleDown = 0x0207;
constexpr uint32_t kMiddleUp = 0x0208;
constexpr uint32_t kMiddleDouble = 0x0209;
constexpr uint32_t kImeChar = 0x0286;
}  // namespace qv_window_message

// The engine key code of a Windows virtual key, shifted with Shift or Caps Lock; 0 for none.
uint32_t QVVirtualKeyCode(uint32_t virtual_key, bool shifted);

// The AltGr detector (states 0 to 3): Control without the extended bit, then the extended Alt,
// is AltGr, which is not Control+Alt.
struct QVAltGr {
    uint8_t state = 0;
    // Steps on a key press (the extended-key bit of the message).
    void Step(uint32_t virtual_key, bool extended);
    // The modifiers with Control and Alt taken out while AltGr is held; any other state returns
    // to 0.
    uint32_t Filter(uint32_t modifiers);
};

// The key code of a key message (its second parameter), the modifiers as they are then (shift 1,
// control 2, alt 4, caps lock 128) and AltGr stepped and applied to them.
uint32_t QVTranslateKey(uint32_t virtual_key, uint64_t parameter, QVAltGr& x_altgr,
                        uint32_t& x_modifiers);

// Whether "flushevents" of the kind (0 all to 9 system) removes a saved message.
[[nodiscard]] bool QVFlushKindRemoves(uint32_t kind, uint32_t message);

// Whether a keyUp follows repetition `index` of a press of `count` repetitions: every one but
// the last of a first press (previous-state bit clear) with no dead key pending.
[[nodiscard]] bool QVKeyRepetitionReleases(uint32_t index, uint32_t count, bool was_down,
                                           bool dead_key);

// A press after a double click is a third click when it comes within the interval and both
// distances are below the delta.
[[nodiscard]] bool QVIsThirdClick(bool armed, uint32_t press_time, uint32_t last_click_time,
                                  QVPoint last_click, QVPoint point,
                                  const QVWindowInputSettings& settings);

// A move of the pressed mouse starts a drag at "dragdelta" from the click either way.
[[nodiscard]] bool QVDragStarts(QVPoint click, QVPoint point, uint32_t drag_delta);

// The hand-over's command line: "\" turned into "/", blanks between arguments, a double-quoted
// run kept whole without its quotes. The strings go into a new[] array the caller frees with
// QVRelaunchArgumentsFree; false when memory runs out.
[[nodiscard]] bool QVRelaunchArgumentsSplit(const char16_t* text, size_t length,
                                            QVStringRef*& r_arguments, uint32_t& r_count);
void QVRelaunchArgumentsFree(QVStringRef* arguments, uint32_t count);
// The hand-over's reply: 0 not handled, 1 for "background" or a default stack without a window,
// else that window.
uintptr_t QVRelaunchReply(bool handled, bool background, void* default_window);

// One placement: the window goes just behind `after` (none: the top), activated or not.
struct QVWindowPlacement {
    void* window;
    void* after;
    bool activate;
};

// The placements that keep `window` and the windows of the list in order. Its stack is at `own`
// (`count` for the backdrop, which has none); `after` is the change's own insert-after window
// (none without a z-order change), `backdrop` the visible backdrop (none when hidden). `r_out`
// holds count + 2 entries; `r_no_activate` tells whether the change loses its activation too.
// Answers how many were written.
uint32_t QVPlanWindowOrder(const QVWindowOrderEntry* list, uint32_t count, uint32_t own,
                           void* window, void* after, bool activates, void* backdrop,
                           bool raise_windows, QVWindowPlacement* r_out, bool& r_no_activate);
