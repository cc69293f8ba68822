// What window input, pop-up menus and the tool choice ask of groups, buttons, fields and images
// (what they ask of stacks and the tool tip goes to the stack base and the stack service). The
// controls and text layers fill the table; until they do, no field takes dropped or pasted text.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"
#include "foundation/data.h"
#include "foundation/string.h"

class QVObject;
struct QVWindow;

struct QVInputCalls {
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
