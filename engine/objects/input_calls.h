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

// What the edited image does with its selection.
enum : uint32_t {
    kQVImageEditCopy = 0,
    kQVImageEditCut = 1,
    kQVImageEditClear = 2,
};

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
    // ---- Fields (the text layer) ----
    // The field gives up the engine's text selection when it holds it (and is no list).
    void (*field_unselect_if_active)(QVObject* field);
    // The selected range [start, end) of the field's text.
    void (*field_get_selection)(QVObject* field, int32_t& r_start, int32_t& r_end);
    void (*field_set_selection)(QVObject* field, int32_t start, int32_t end);
    // Styled text in the clipboard's format replaces the selection.
    void (*field_replace_selection)(QVObject* field, QVDataRef styled_text);
    // The selected text moves to the index.
    void (*field_move_selection)(QVObject* field, int32_t index);
    void (*field_delete_range)(QVObject* field, int32_t start, int32_t end);
    // The character position under the mouse.
    int32_t (*field_index_at_mouse)(QVObject* field);
    void (*field_end_text_drag)(QVObject* field);
    void (*field_show_selection)(QVObject* field);
    // ---- Images (the controls layer) ----
    // The image whose pixels are being edited, or none.
    QVObject* (*get_edited_image)(void);
    // Encoded image data pasted into the edited image: false when it holds no image.
    bool (*image_paste)(QVObject* image, QVDataRef data);
    // The edited image drops its floating selection.
    void (*image_end_selection)(void);
    // The image copies, cuts or clears its selection; false when nothing was done.
    bool (*image_edit_selection)(QVObject* image, uint32_t command);
};

extern "C" {

extern QVInputCalls gQVInputCalls;
// Puts back the answers of a layer that has no stacks.
void QVInputCallsReset(void);

}  // extern "C"
