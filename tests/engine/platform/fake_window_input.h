// A window input client whose answers the test chooses one by one: each entry left empty
// gives the base answer, as if the engine had no stacks.
#pragma once

#include "engine/platform/platform_clients.h"
#include "engine/platform/window_input.h"

// Stands in for the engine behind the platform's window input, with one function pointer for each
// overridden call. Each override looks at its own pointer: when null it calls the base client,
// otherwise it passes its arguments on unchanged and returns what the function answers. The
// pointers are read at the moment of the call, so a test may set, swap or clear them between
// events. The object keeps no other state and records nothing. FakeWindowInputScope at the end
// owns one such object and puts it in the platform's client slot.
class FakeWindowInput final : public QVWindowInputClient {
public:
    // Plain function pointers take a lambda only if it captures nothing. Whatever a test wants to
    // record must therefore live in static or global storage, and be reset by the test itself,
    // since it outlasts the fake.
    QVObject* (*find_stack)(void*) = nullptr;
    bool (*key_down)(QVWindow*, QVStringRef, uint32_t) = nullptr;
    bool (*key_up)(QVWindow*, QVStringRef, uint32_t) = nullptr;
    // For entries that return nothing, a function with an empty body is not the same as null: it
    // swallows the event, while null lets the base client handle it.
    void (*mouse_move)(QVWindow*, int16_t, int16_t) = nullptr;
    void (*mouse_down)(QVWindow*, uint16_t) = nullptr;
    void (*mouse_up)(QVWindow*, uint16_t) = nullptr;
    void (*double_down)(QVWindow*, uint16_t) = nullptr;
    void (*double_up)(QVWindow*, uint16_t) = nullptr;
    // Paired entries are independent. Setting focus_in alone leaves focus_out with the base
    // answer.
    void (*focus_in)(QVWindow*) = nullptr;
    void (*focus_out)(QVWindow*) = nullptr;
    void (*close_request)(QVWindow*) = nullptr;
    void (*configure)(QVWindow*) = nullptr;
    void (*start_drag)(QVWindow*, uint16_t) = nullptr;
    void (*drag_enter)(QVWindow*) = nullptr;
    uint32_t (*drag_move)(QVWindow*, int16_t, int16_t) = nullptr;
    void (*drag_leave)(QVWindow*) = nullptr;
    uint32_t (*drag_drop)(QVWindow*) = nullptr;
    // From here through wheel the functions receive the stack object and not the window, so a test
    // that needs to know the window must find it by other means.
    void (*lose_mouse)(QVObject*) = nullptr;
    void (*mouse_enter)(QVObject*) = nullptr;
    void (*reset_cursor)(QVObject*) = nullptr;
    void (*iconify)(QVObject*) = nullptr;
    void (*uniconify)(QVObject*) = nullptr;
    bool (*is_iconified)(QVObject*) = nullptr;
    uint32_t (*window_mode)(QVObject*) = nullptr;
    void (*paint)(QVObject*, QVGContextRef, QVGRegionRef) = nullptr;
    void (*wheel)(QVObject*, uint32_t) = nullptr;
    bool (*mouse_grabbed)() = nullptr;
    QVObject* (*debugged_stack)() = nullptr;
    bool (*lock_messages)(bool) = nullptr;
    void (*set_application_active)(bool) = nullptr;
    // Gives two answers, the returned bool and the flag behind the reference. The fake does not
    // preset the flag, so a function set here should write it.
    bool (*relaunch)(const QVStringRef*, uint32_t, bool&) = nullptr;
    void* (*default_stack_window)() = nullptr;
    void* (*stack_window)(QVObject*) = nullptr;
    void* (*dialog_owner_window)() = nullptr;
    void* (*successor_window)(QVObject*) = nullptr;
    // Writes entries into the caller's array and must not go past the capacity it is given; the
    // fake does not check. The last reference is a second output beside the returned number.
    uint32_t (*window_order)(void*, bool, QVWindowOrderEntry*, uint32_t, uint32_t&) = nullptr;
    void (*read_settings)(QVWindowInputSettings&) = nullptr;
    void (*recompute_fonts)() = nullptr;
    void (*theme_changed)() = nullptr;
    void (*redraw_stack)(QVObject*) = nullptr;
    bool (*compose)(uint32_t, QVStringRef, QVStringRef) = nullptr;
    bool (*composition_rect)(QVRectangle&) = nullptr;

    // The qualified name calls the base version directly. Without it the call would be virtual,
    // come back to this override and never end.
    QVObject* FindStack(void* native_window) override {
        if (find_stack == nullptr) return QVWindowInputClient::FindStack(native_window);
        return find_stack(native_window);
    }
    // With key_down set to a function returning true, the caller sees true and the base client is
    // not asked. The string is passed on without being retained or released, so a function that
    // keeps it past the call must retain it.
    bool KeyDown(QVWindow* window, QVStringRef text, uint32_t code) override {
        if (key_down == nullptr) return QVWindowInputClient::KeyDown(window, text, code);
        return key_down(window, text, code);
    }
    bool KeyUp(QVWindow* window, QVStringRef text, uint32_t code) override {
        if (key_up == nullptr) return QVWindowInputClient::KeyUp(window, text, code);
        return key_up(window, text, code);
    }
    // Returning the result of a void call is legal in a void function, and it keeps these
    // overrides in the same shape as those with a value.
    void MouseMove(QVWindow* window, int16_t x, int16_t y) override {
        if (mouse_move == nullptr) return QVWindowInputClient::MouseMove(window, x, y);
        return mouse_move(window, x, y);
    }
    void MouseDown(QVWindow* window, uint16_t button) override {
        if (mouse_down == nullptr) return QVWindowInputClient::MouseDown(window, button);
        return mouse_down(window, button);
    }
    void MouseUp(QVWindow* window, uint16_t button) override {
        if (mouse_up == nullptr) return QVWindowInputClient::MouseUp(window, button);
        return mouse_up(window, button);
    }
    void DoubleDown(QVWindow* window, uint16_t button) override {
        if (double_down == nullptr) return QVWindowInputClient::DoubleDown(window, button);
        return double_down(window, button);
    }
    void DoubleUp(QVWindow* window, uint16_t button) override {
        if (double_up == nullptr) return QVWindowInputClient::DoubleUp(window, button);
        return double_up(window, button);
    }
    void FocusIn(QVWindow* window) override {
        if (focus_in == nullptr) return QVWindowInputClient::FocusIn(window);
        return focus_in(window);
    }
    void FocusOut(QVWindow* window) override {
        if (focus_out == nullptr) return QVWindowInputClient::FocusOut(window);
        return focus_out(window);
    }
    void CloseRequest(QVWindow* window) override {
        if (close_request == nullptr) return QVWindowInputClient::CloseRequest(window);
        return close_request(window);
    }
    void Configure(QVWindow* window) override {
        if (configure == nullptr) return QVWindowInputClient::Configure(window);
        return configure(window);
    }
    void StartDrag(QVWindow* window, uint16_t button) override {
        if (start_drag == nullptr) return QVWindowInputClient::StartDrag(window, button);
        return start_drag(window, button);
    }
    void DragEnter(QVWindow* window) override {
        if (drag_enter == nullptr) return QVWindowInputClient::DragEnter(window);
        return drag_enter(window);
    }
    // The number goes back to the caller as it is, without a check that it names a known action,
    // so a test can also try values outside the usual ones.
    uint32_t DragMove(QVWindow* window, int16_t x, int16_t y) override {
        if (drag_move == nullptr) return QVWindowInputClient::DragMove(window, x, y);
        return drag_move(window, x, y);
    }
    void DragLeave(QVWindow* window) override {
        if (drag_leave == nullptr) return QVWindowInputClient::DragLeave(window);
        return drag_leave(window);
    }
    uint32_t DragDrop(QVWindow* window) override {
        if (drag_drop == nullptr) return QVWindowInputClient::DragDrop(window);
        return drag_drop(window);
    }
    void LoseMouse(QVObject* stack) override {
        if (lose_mouse == nullptr) return QVWindowInputClient::LoseMouse(stack);
        return lose_mouse(stack);
    }
    void MouseEnter(QVObject* stack) override {
        if (mouse_enter == nullptr) return QVWindowInputClient::MouseEnter(stack);
        return mouse_enter(stack);
    }
    void ResetCursor(QVObject* stack) override {
        if (reset_cursor == nullptr) return QVWindowInputClient::ResetCursor(stack);
        return reset_cursor(stack);
    }
    void Iconify(QVObject* stack) override {
        if (iconify == nullptr) return QVWindowInputClient::Iconify(stack);
        return iconify(stack);
    }
    void Uniconify(QVObject* stack) override {
        if (uniconify == nullptr) return QVWindowInputClient::Uniconify(stack);
        return uniconify(stack);
    }
    // Does not follow from Iconify or Uniconify: the fake remembers neither. A test that iconifies
    // a stack and expects true here must set this entry or share a static flag between the three
    // functions.
    bool IsIconified(QVObject* stack) override {
        if (is_iconified == nullptr) return QVWindowInputClient::IsIconified(stack);
        return is_iconified(stack);
    }
    uint32_t WindowMode(QVObject* stack) override {
        if (window_mode == nullptr) return QVWindowInputClient::WindowMode(stack);
        return window_mode(stack);
    }
    void Paint(QVObject* stack, QVGContextRef graphics, QVGRegionRef region) override {
        if (paint == nullptr) return QVWindowInputClient::Paint(stack, graphics, region);
        return paint(stack, graphics, region);
    }
    void Wheel(QVObject* stack, uint32_t code) override {
        if (wheel == nullptr) return QVWindowInputClient::Wheel(stack, code);
        return wheel(stack, code);
    }
    // Asked afresh on each call, so a function reading a static flag can change the answer in the
    // middle of a sequence of events.
    bool MouseGrabbed() override {
        if (mouse_grabbed == nullptr) return QVWindowInputClient::MouseGrabbed();
        return mouse_grabbed();
    }
    QVObject* DebuggedStack() override {
        if (debugged_stack == nullptr) return QVWindowInputClient::DebuggedStack();
        return debugged_stack();
    }
    bool LockMessages(bool locked) override {
        if (lock_messages == nullptr) return QVWindowInputClient::LockMessages(locked);
        return lock_messages(locked);
    }
    void SetApplicationActive(bool active) override {
        if (set_application_active == nullptr)
            return QVWindowInputClient::SetApplicationActive(active);
        return set_application_active(active);
    }
    // The arguments are a bare array with its length beside it; a function must read no more than
    // count entries.
    bool Relaunch(const QVStringRef* arguments, uint32_t count, bool& r_background) override {
        if (relaunch == nullptr)
            return QVWindowInputClient::Relaunch(arguments, count, r_background);
        return relaunch(arguments, count, r_background);
    }
    void* DefaultStackWindow() override {
        if (default_stack_window == nullptr) return QVWindowInputClient::DefaultStackWindow();
        return default_stack_window();
    }
    void* StackWindow(QVObject* stack) override {
        if (stack_window == nullptr) return QVWindowInputClient::StackWindow(stack);
        return stack_window(stack);
    }
    void* DialogOwnerWindow() override {
        if (dialog_owner_window == nullptr) return QVWindowInputClient::DialogOwnerWindow();
        return dialog_owner_window();
    }
    void* SuccessorWindow(QVObject* stack) override {
        if (successor_window == nullptr) return QVWindowInputClient::SuccessorWindow(stack);
        return successor_window(stack);
    }
    // The base client is not consulted first, so when window_order is set both the entries and
    // r_own hold only what that function writes, or what the caller had there.
    uint32_t WindowOrder(void* window, bool activates, QVWindowOrderEntry* r_entries,
                         uint32_t capacity, uint32_t& r_own) override {
        if (window_order == nullptr)
            return QVWindowInputClient::WindowOrder(window, activates, r_entries, capacity, r_own);
        return window_order(window, activates, r_entries, capacity, r_own);
    }
    // A function that changes one setting leaves the others as the caller passed them. To start
    // from the base values it would have to call the base client itself.
    void ReadSettings(QVWindowInputSettings& r_settings) override {
        if (read_settings == nullptr) return QVWindowInputClient::ReadSettings(r_settings);
        return read_settings(r_settings);
    }
    void RecomputeFonts() override {
        if (recompute_fonts == nullptr) return QVWindowInputClient::RecomputeFonts();
        return recompute_fonts();
    }
    void ThemeChanged() override {
        if (theme_changed == nullptr) return QVWindowInputClient::ThemeChanged();
        return theme_changed();
    }
    void RedrawStack(QVObject* stack) override {
        if (redraw_stack == nullptr) return QVWindowInputClient::RedrawStack(stack);
        return redraw_stack(stack);
    }
    // The two strings have the same type, so swapping them would compile: the result comes before
    // the composition.
    bool Compose(uint32_t cursor, QVStringRef result, QVStringRef composition) override {
        if (compose == nullptr) return QVWindowInputClient::Compose(cursor, result, composition);
        return compose(cursor, result, composition);
    }
    // The rectangle counts for the caller together with the returned bool, so a function that
    // answers true should fill it in.
    bool CompositionRect(QVRectangle& r_rect) override {
        if (composition_rect == nullptr) return QVWindowInputClient::CompositionRect(r_rect);
        return composition_rect(r_rect);
    }
};

// The fake installed for the length of a scope.
class FakeWindowInputScope {
public:
    // Binds the global client slot to the address of input. The entries all start null, so until
    // the test sets some the fake behaves like the base client.
    FakeWindowInputScope() : scope_(gQVPlatformClients.window_input, &input) {}
    // Must stay declared before scope_. Members are built in order of declaration and destroyed in
    // reverse, so the fake exists before it is installed and outlives the installation.
    FakeWindowInput input;

private:
    QVPlatformClientScope<QVWindowInputClient> scope_;
};
