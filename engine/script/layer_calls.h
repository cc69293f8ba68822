// The calls that go up the layers.
//
// Layers, lowest first: foundation, graphics, the platform layer (engine/platform), the script
// core (engine/script), execution (engine/exec), syntax (engine/syntax), the object model
// (engine/objects), stacks, text, controls, the engine's start-up, then the programs. A layer
// includes and links only the layers below it; scripts/check-layers ranks the folders and rejects
// an include or a link that goes up. What the script core and the execution layer ask of the
// layers above goes to the engine's script host (script_host.h); elsewhere a lower layer that
// must reach an upper one calls through the tables here. Each table starts with stand-ins that
// answer as if the layer had nothing (no node, nothing handled, no property, no handle) and is
// filled by its layer's register function: QVEngineOpen registers every layer
// (QVEngineRegisterLayers), and a program or test that parses or runs scripts without an open
// engine registers the layers first (the test fixtures do; tokenize only reads tokens and needs
// none).
#pragma once

#include <cstdint>

#include "engine/script/script_host.h"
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

// Filled by the stacks layer: what the object model asks of an object that is a stack.
struct QVStackCalls {
    // Whether the stack names its controls with HyperCard's "card" and "bkgnd" words.
    bool (*uses_hc_addressing)(QVObject* stack);
    // The stack's file name (a new reference), false when it has none.
    bool (*copy_file_name)(QVObject* stack, QVStringRef& r_name);
    // Whether the stack is one of the dispatcher's main stacks.
    bool (*is_main_stack)(QVObject* stack);
    // A new object id from the stack; 0 when it gives none.
    uint32_t (*allocate_object_id)(QVObject* stack);
    // Whether the object's stack shows invisible objects.
    bool (*shows_invisible_objects)(QVObject* object);
    // The stack's ring of every control: a control joins it at the end or leaves it.
    void (*append_control)(QVObject* stack, QVObject* control);
    void (*remove_control)(QVObject* stack, QVObject* control);
    // A card joins the stack's cards after the current card and is sent "newCard", whose
    // status answers; a card leaves them, another becoming current.
    uint32_t (*add_card)(QVObject* stack, QVObject* card);
    void (*remove_card)(QVObject* stack, QVObject* card);
    // A control of the stack by kind (49 any control) and id, or none; with inside groups the
    // children of groups are searched too.
    QVObject* (*find_control_by_id)(QVObject* stack, uint32_t kind, uint32_t id,
                                    bool inside_groups);
    // The card the stack shows, or none.
    QVObject* (*get_current_card)(QVObject* stack);
    // The window mode the stack was last opened in (0 closed).
    uint32_t (*get_mode)(QVObject* stack);
    // Takes an id for an object of the stack: false when a control or card of the stack has
    // it; an id above the stack's id counter raises the counter.
    bool (*claim_object_id)(QVObject* stack, uint32_t id);
    // The stack's card of that id, or none.
    QVObject* (*find_card_by_id)(QVObject* stack, uint32_t id);
    // The object's script as UTF-16 data ending in a zero unit (a protected stack gives hidden
    // scripts this way); false when the stack gives none.
    bool (*copy_object_script)(QVObject* stack, QVObject* object, QVDataRef& r_script);
    // The tool in effect for the object in the stack (1 is the browse tool).
    uint32_t (*get_effective_tool)(QVObject* stack, QVObject* object);
    // The stack of that name found from the stack (its family, the open stacks, the disk); from
    // none, the open stacks and the disk.
    QVObject* (*find_stack_by_name)(QVObject* stack, QVNameRef name);
    // Hands the engine's tool tip its text (nothing without a tool tip).
    void (*tooltip_set_text)(QVStringRef text);
    // The stack's id cache: the live object it knows for the id, or none; entering an object
    // the id lookups found; forgetting an object (before it goes or changes its id).
    QVObject* (*lookup_cached_object)(QVObject* stack, uint32_t id);
    void (*cache_object)(QVObject* stack, QVObject* object);
    void (*uncache_object)(QVObject* stack, QVObject* object);
    // The stack of the stack's family whose alternate id it is, or none.
    QVObject* (*find_substack_by_id)(QVObject* stack, uint32_t id);
    // A control (a clip for kinds 43 and 44) of the stack's family by id or by name, or none.
    QVObject* (*find_object_by_id_in_family)(QVObject* stack, uint32_t kind, uint32_t id);
    QVObject* (*find_object_by_name_in_family)(QVObject* stack, uint32_t kind, QVStringRef name);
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
    // The stack holds an object that serves as a behaviour (its main stack then too).
    void (*note_behavior_holder)(QVObject* stack);
    // The stack or one of its substacks whose window has the native handle, or none.
    QVObject* (*find_stack_by_native_window)(QVObject* stack, void* handle);
    // Reads the stack file found along the search path: 0 with the stack, else 2.
    uint32_t (*load_stack_file)(QVStringRef path, QVObject*& r_stack);
    // Whether scripts of the stack's objects may be read and set (a locked protected stack
    // refuses).
    bool (*is_unlocked)(QVObject* stack);
    // The stack shows the object's script in the clear for a read or hides it again.
    void (*show_object_script)(QVObject* stack, QVObject* object, bool shown);
    // Whether the stack is editing a background.
    bool (*is_editing_background)(QVObject* stack);
    // Sorts the stack's cards by the key (12 ascending, 13 descending); false without a key or
    // when the sort could not be made.
    bool (*sort_cards)(QVObject* stack, QVExecContext& context, uint32_t direction, uint32_t type,
                       QVExpression* key, bool marked_only);
    // Applies the stack's tool cursor anew (none: the stack under the mouse, else the default
    // stack), after forgetting a built-in cursor it shows when the display is making them again.
    void (*reset_cursor)(QVObject* stack, bool forget_built_in);
    // The card's position among the stack's cards (1 the first), 0 when it is none of them.
    uint32_t (*card_number)(QVObject* stack, QVObject* card);
    // Moves the card to the position: first for 1 or less, last past the end.
    void (*move_card)(QVObject* stack, QVObject* card, uint32_t position);
    // An object of the kind that the stack finds by id or name (its own, its family's, then
    // the dispatcher's), or none.
    QVObject* (*find_object_by_name)(QVObject* stack, uint32_t kind, QVStringRef name);
    // The recent cards from the newest, one a line, as their long ids (224) or short names
    // (218).
    bool (*copy_recent_cards)(QVExecContext& context, uint32_t property, QVStringRef& r_list);
    // The first of the stack's substacks, a ring through their next links, or none.
    QVObject* (*get_substacks)(QVObject* stack);
};

extern "C" {

extern QVSyntaxCalls gQVSyntaxCalls;
extern QVStackCalls gQVStackCalls;

// Puts the stand-ins back into every table and the script host, as before any layer
// registered.
void QVLayerCallsReset(void);

}  // extern "C"
