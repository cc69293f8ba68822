// What window input, pop-up menus and the tool choice ask of stacks and the tool tip. The stacks
// layer fills the table; until it does, no stack owns a window and no key is an accelerator.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"
#include "foundation/data.h"
#include "foundation/string.h"

class QVObject;
struct QVWindow;

struct QVInputCalls {
    // ---- Stacks ----
    // The stack or one of its family whose window record is the window, or none.
    QVObject* (*find_stack_by_window)(QVObject* stack, QVWindow* window);
    // The stack takes its window's rectangle back, with "resizeStack" and "moveStack".
    void (*sync_window_rect)(QVObject* stack);
    // The stack's window record, or none.
    QVWindow* (*get_window)(QVObject* stack);
    // Whether a modal stack in front disables the stack's window.
    bool (*is_window_disabled)(QVObject* stack);
    // A closed stack that asks for it is queued for destruction.
    void (*queue_destroy_if_closed)(QVObject* stack);
    // The open stacks' button accelerators: true when one was activated.
    bool (*handle_accelerator)(uint32_t key);
    // An object of the stack's current card takes the keyboard focus (none: nothing has it).
    void (*focus_object)(QVObject* stack, QVObject* object);
    // A point of one stack in another's coordinates, through the screen.
    QVPoint (*map_point_to_stack)(QVObject* from, QVObject* to, QVPoint point);
    // The stack's observers hear of the new tool.
    void (*notify_tool_changed)(QVObject* stack);
    // Every open stack and its current card get their "idle" again.
    void (*restart_idle)(void);
    // A menu stack: the key or the release chooses its item; the button registered for a key.
    void (*menu_key_down)(QVObject* menu, QVStringRef text, uint32_t key);
    void (*menu_mouse_up)(QVObject* menu, uint16_t button);
    QVObject* (*find_mnemonic_button)(QVObject* menu, uint32_t key);
    // The stack that has the keyboard focus, or none.
    QVObject* (*get_focused_stack)(void);
    // New objects from the pickles for the stack, as a ring (none when they cannot be read).
    QVObject* (*unpickle)(QVDataRef pickles, QVObject* stack);
    // The image of the id found from the object (its stack, then the others), or none.
    QVObject* (*resolve_image_by_id)(QVObject* object, uint32_t id);
    // ---- The tool tip ----
    void (*tooltip_hide)(void);
    // The mouse is at the position (card coordinates) over the card.
    void (*tooltip_set_position)(int16_t x, int16_t y, QVObject* card);
    // ---- Groups and buttons (the controls layer) ----
    // The group's own focused child and mouse control, or none.
    QVObject* (*group_get_focused_child)(QVObject* group);
    QVObject* (*group_get_mouse_child)(QVObject* group);
    // Whether a selected child of the group has a selection handle under the point.
    bool (*group_hit_child_handles)(QVObject* group, int16_t x, int16_t y);
    // The mouse left the group.
    void (*group_mouse_left)(QVObject* group);
    // The button shows the default look or not.
    void (*button_set_default_state)(QVObject* button, bool shown);
};

extern "C" {

extern QVInputCalls gQVInputCalls;
// Puts back the answers of a layer that has no stacks.
void QVInputCallsReset(void);

}  // extern "C"
