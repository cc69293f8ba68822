// The calls that go up the layers.
//
// Layers, lowest first: foundation, graphics, the platform layer (engine/platform), the script
// core (engine/script), execution (engine/exec), syntax (engine/syntax), the object model
// (engine/objects), stacks, text, controls, the engine's start-up, then the programs. A layer
// includes and links only the layers below it; scripts/check-layers ranks the folders and rejects
// an include or a link that goes up. Where a lower layer must reach an upper one, it calls through
// the tables here. Each table starts with stand-ins that answer as if the layer had nothing (no
// node, nothing handled, no property, no handle) and is filled by its layer's register function:
// QVEngineOpen registers every layer (QVEngineRegisterLayers), and a program or test that parses or
// runs scripts without an open engine registers the layers first (the test fixtures do; tokenize
// only reads tokens and needs none).
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVContainer;
class QVExecContext;
class QVExpression;
class QVHandler;
class QVObject;
class QVObjectHandle;
class QVHandlerList;
class QVParameter;
class QVParentScriptUse;
class QVStatement;
struct QVExecValue;
class QVVariable;
struct QVPropertyEntry;

// Filled by the syntax layer: the factories the handler, statement and expression parsers make
// their nodes with. Each answers a new node the caller owns, or null (the parser fails).
struct QVSyntaxCalls {
    // A statement for a command id of the command table.
    QVStatement* (*new_statement)(uint16_t id);
    // A function node for a function id of the factor table.
    QVExpression* (*new_function)(uint16_t id);
    // An operator node for an operator id.
    QVExpression* (*new_operator)(uint16_t id);
};

// Filled by the execution layer: sending handler calls and the global property table.
struct QVExecCalls {
    // The private handler of that name in the running script, or none.
    QVHandler* (*find_handler)(QVExecContext& context, QVNameRef name, bool is_function);
    // Evaluates the call's parameters (containers for those passed by reference); false at
    // the first failure.
    bool (*evaluate_parameters)(QVExecContext& context, QVParameter* parameters,
                                QVContainer* containers, uint16_t line, uint16_t column,
                                bool is_function);
    // Runs the handler, or sends the call along the object's message path; the outcome is
    // left in the context's status.
    void (*send_message)(QVExecContext& context, QVHandler* handler, QVParameter* parameters,
                         QVNameRef name, uint16_t line, uint16_t column, bool use_providers,
                         bool is_function);
    // Whether a loaded provider answers the name.
    bool (*provider_answers)(QVNameRef name);
    // The row of a global property, or none.
    const QVPropertyEntry* (*lookup_global_property)(uint32_t property_id, bool effective,
                                                     bool indexed);
    // A function that an adjective modifies (*the long date*), by its function id and format
    // code; false when the layer has no routine for it. The outcome is left in the status.
    bool (*eval_modified_function)(QVExecContext& context, uint16_t function_id, uint32_t code,
                                   QVExecValue& r_value);
};

// The finish bit of a direct call that the object refused before the handler ran (it reported
// why): the call fails without running the handler, and still ends through finish_direct_call.
constexpr uint8_t kQVDirectCallRefused = 0x80;

// Filled by the object model.
struct QVObjectCalls {
    // The object's own handle (no new reference), or none when memory runs out.
    QVObjectHandle* (*get_handle)(QVObject* object);
    // Offers a message to the object: 1 handled, 8 passed, 10 not handled, 0 error.
    uint32_t (*handle_message)(QVObject* object, uint32_t kind, QVNameRef name,
                               QVParameter* parameters, QVObject* passing);
    // Runs one of the object's handlers in a context made for it, and answers its status.
    uint32_t (*exec_handler)(QVObject* object, QVHandler* handler, QVParameter* parameters);
    // The engine's deferred-action word (redraws, queued deletions); 0 while nothing is pending.
    const uint32_t* pending_actions;
    // Runs the pending deferred actions that the mask selects.
    void (*run_deferred_actions)(uint32_t mask);
    // Puts the object model's engine globals back to their defaults, releasing what they held.
    void (*reset_globals)();
    // A built-in property of the object through its table (the key selects the arrayed rows);
    // false, with 348 or 361 recorded, when no row serves the request. Setting consumes the
    // value and marks the object changed once it is set.
    bool (*get_property)(QVExecContext& context, QVObject* object, uint32_t part_id,
                         uint32_t property, QVNameRef key, bool effective, QVExecValue& r_value);
    bool (*set_property)(QVExecContext& context, QVObject* object, uint32_t part_id,
                         uint32_t property, QVNameRef key, bool effective, QVExecValue& x_value);
    // A custom property of a set of the object, after its getProp or setProp handlers; setting
    // consumes the value.
    bool (*get_custom_property)(QVExecContext& context, QVObject* object, QVNameRef set,
                                QVNameRef property, QVProperListRef key_path, QVExecValue& r_value);
    bool (*set_custom_property)(QVExecContext& context, QVObject* object, QVNameRef set,
                                QVNameRef property, QVProperListRef key_path, QVExecValue& x_value);
    // The name of the object's current custom property set (not retained).
    QVNameRef (*get_custom_property_set_name)(QVObject* object);
    // Offers a script's own handler call to the front scripts, then along the path of the
    // running object: the status of the path.
    uint32_t (*send_handler_call)(QVObject* object, uint32_t kind, QVNameRef name,
                                  QVParameter* parameters);
    // Whether a built-in command set answers the command, and running it there: false when
    // none ran it.
    bool (*command_hook_handles)(QVNameRef name);
    bool (*command_hook_execute)(QVNameRef name, QVParameter* parameters, uint32_t& r_status);
    // The object's live owner, or none.
    QVObject* (*get_owner)(QVObject* object);
    // The message target and the card meant; false when there is none.
    bool (*get_target)(QVObject*& r_object, uint32_t& r_part_id);
    // The script local of a behaviour's script for the object using it, or none.
    QVVariable* (*behavior_variable)(QVParentScriptUse* use, uint16_t index);
    // The object's script was compiled again: the mapping gives each old script local its new
    // index (0xFFFFFFFF when it went); none when the script did not compile.
    void (*script_locals_changed)(QVObject* object, QVHandlerList* list, const uint32_t* mapping,
                                  uint16_t old_count);
    // The object's kind (41 stack, 46 card, 48 group, 50 button ...) and id.
    uint32_t (*get_kind)(QVObject* object);
    uint32_t (*get_id)(QVObject* object);
    // The default stack, or none.
    QVObject* (*get_default_stack)();
    // The stack that holds the object (a stack is its own), or none.
    QVObject* (*get_stack)(QVObject* object);
    // A control of a card (in the layer: 0 both, 45 background, 46 card) or of a group, by
    // chunk type (ordinals 11 to 25, 27 id, 28 number or name) and text; none when absent.
    QVObject* (*find_child)(QVObject* container, uint32_t kind, uint32_t layer, uint32_t type,
                            QVStringRef text);
    // The controls of the kind on a card (in the layer) or inside a group (not the group).
    uint32_t (*count_children)(QVObject* container, uint32_t kind, uint32_t layer);
    // The handler of the object's own script that a handler call would run, when running it
    // in a context of its own is all the path would do before it (no front script, nothing
    // before or around it); none otherwise, and the call takes the path. A nonzero r_finish
    // (left alone otherwise) asks that the call end through finish_direct_call.
    QVHandler* (*direct_handler)(QVObject* object, uint32_t kind, QVNameRef name,
                                 uint8_t& r_finish);
    // What the path does after the handler a call ran directly, which ended with the result:
    // the status the path leaves.
    uint32_t (*finish_direct_call)(QVObject* object, QVHandler* handler, QVNameRef name,
                                   QVParameter* parameters, uint32_t result, uint8_t finish);
};

// Filled by the stacks layer: what chunk resolution and the execution layer ask of a stack
// (the object model asks the stack itself, engine/objects/stack_base.h).
struct QVStackCalls {
    // The stack's file name (a new reference), false when it has none.
    bool (*copy_file_name)(QVObject* stack, QVStringRef& r_name);
    // A control of the stack by kind (49 any control) and id, or none; with inside groups the
    // children of groups are searched too.
    QVObject* (*find_control_by_id)(QVObject* stack, uint32_t kind, uint32_t id,
                                    bool inside_groups);
    // The card the stack shows, or none.
    QVObject* (*get_current_card)(QVObject* stack);
    // The stack's card of that id, or none.
    QVObject* (*find_card_by_id)(QVObject* stack, uint32_t id);
    // The stack of that name found from the stack (its family, the open stacks, the disk); from
    // none, the open stacks and the disk.
    QVObject* (*find_stack_by_name)(QVObject* stack, QVNameRef name);
    // The stack of the stack's family whose alternate id it is, or none.
    QVObject* (*find_substack_by_id)(QVObject* stack, uint32_t id);
    // The stack of that id found from the stack (its family, then the open stacks; from the
    // open stacks alone for none); none for 0.
    QVObject* (*find_stack_by_id)(QVObject* stack, uint32_t id);
    // The stack itself or a substack of its family by name or number, or none.
    QVObject* (*find_substack)(QVObject* stack, QVStringRef name);
    // A card by chunk type (10 to 25, 27 id, 28 number or name) and text, among the marked
    // cards only or the cards showing the background when asked; the filters last for this
    // search only.
    QVObject* (*find_card)(QVObject* stack, uint32_t type, QVStringRef text, bool marked,
                           QVObject* background);
    // A background group of the stack by chunk type and text, or none.
    QVObject* (*find_background)(QVObject* stack, uint32_t type, QVStringRef text);
    // An audio (43) or video (44) clip by chunk type and text; one asked by id that the stack
    // has not is looked for in the other stacks.
    QVObject* (*find_clip)(QVObject* stack, uint32_t kind, uint32_t type, QVStringRef text);
    // The stack's substacks, clips, cards (marked only, or showing the background, when asked)
    // or groups, else the controls of the kind on its current card in the layer.
    uint32_t (*count_objects)(QVObject* stack, uint32_t kind, uint32_t layer, bool marked,
                              QVObject* background);
    // Whether scripts of the stack's objects may be read and set (a locked protected stack
    // refuses).
    bool (*is_unlocked)(QVObject* stack);
    // Whether the stack is editing a background.
    bool (*is_editing_background)(QVObject* stack);
    // Sorts the stack's cards by the key (12 ascending, 13 descending); false without a key or
    // when the sort could not be made.
    bool (*sort_cards)(QVObject* stack, QVExecContext& context, uint32_t direction, uint32_t type,
                       QVExpression* key, bool marked_only);
    // Applies the stack's tool cursor anew (none: the stack under the mouse, else the default
    // stack), after forgetting a built-in cursor it shows when the display is making them again.
    void (*reset_cursor)(QVObject* stack, bool forget_built_in);
};

// Filled by the text layer: what the object model and the stacks ask of a field.
struct QVTextCalls {
    // Searches the field's text on the card for the text; true when found.
    bool (*field_find)(QVObject* field, QVExecContext& context, uint32_t card_id, uint32_t mode,
                       QVStringRef text, uint32_t options);
    // The field forgets its found text (and the engine its found field), shows it, or gives up
    // its text selection.
    void (*field_clear_found)(QVObject* field);
    void (*field_show_found)(QVObject* field);
    void (*field_unselect)(QVObject* field);
    // The field's selected text (a list field's hilited lines) and its first hilited line
    // (from 1; the line count when none is).
    bool (*field_copy_selected_text)(QVObject* field, QVStringRef& r_text);
    uint32_t (*field_get_first_hilited_line)(QVObject* field);
};

// What a menu stack asks of one of its buttons.
struct QVButtonMenuItem {
    QVStringRef label = nullptr;  // the effective label, owned by the asker once answered
    QVObject* menu_stack = nullptr;
    uint32_t menu_mode = 0;
    int32_t accelerator_key = 0;
    uint16_t accelerator_modifiers = 0;
    bool pick_is_name = false;
    bool hilited = false;
};

// Filled by the controls layer: what the object model and the stacks ask of a group or a
// button.
struct QVControlCalls {
    // The group's first child (its children are a ring), or none.
    QVObject* (*group_get_controls)(QVObject* group);
    // Makes the ring (or none) the group's children, the group owning each.
    void (*group_set_controls)(QVObject* group, QVObject* ring);
    // Puts the control into the group just above the child after, or first when after is none.
    void (*group_insert_control)(QVObject* group, QVObject* control, QVObject* after);
    // Takes the control out of the group; the group's owner becomes its owner.
    void (*group_remove_control)(QVObject* group, QVObject* control, bool deleting);
    // Recomputes the group's rectangle from its children.
    void (*group_compute_min_rect)(QVObject* group, bool forced);
    // The open (pre) and close messages of the groups nested in the group; false when one
    // failed.
    bool (*group_open_children)(QVObject* group, bool pre);
    bool (*group_close_children)(QVObject* group);
    // Acts on the button as when clicked from the keyboard with the key; false when it cannot.
    bool (*button_activate)(QVObject* button, QVStringRef key);
    // Whether the button is of the family and hilited on the card.
    bool (*button_is_hilited_in_family)(QVObject* button, uint16_t family, uint32_t card_id);
    // A control inside the group by chunk type (ordinals 11 to 25, 27 id, 28 number or name)
    // and text, or none.
    QVObject* (*group_find_child)(QVObject* group, uint32_t kind, uint32_t type, QVStringRef text);
    // A new image object named by the name, holding the encoded bytes (taken); none when
    // memory runs out or the bytes hold no image.
    QVObject* (*new_image_with_data)(QVDataRef data, QVStringRef name);
    // The button's menu facts; false when it is no button or memory runs out.
    bool (*button_get_menu_item)(QVObject* button, QVButtonMenuItem& r_item);
};

extern "C" {

extern QVSyntaxCalls gQVSyntaxCalls;
extern QVExecCalls gQVExecCalls;
extern QVObjectCalls gQVObjectCalls;
extern QVStackCalls gQVStackCalls;
extern QVTextCalls gQVTextCalls;
extern QVControlCalls gQVControlCalls;

// Puts the stand-ins back into every table, as before any layer registered.
void QVLayerCallsReset(void);

}  // extern "C"

// After a statement: runs every deferred action when any is pending.
inline void QVEngineRunPendingActions() {
    if (*gQVObjectCalls.pending_actions != 0) gQVObjectCalls.run_deferred_actions(~0u);
}
