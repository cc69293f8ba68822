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

extern "C" {

extern QVSyntaxCalls gQVSyntaxCalls;
extern QVStackCalls gQVStackCalls;

// Puts the stand-ins back into every table and the script host, as before any layer
// registered.
void QVLayerCallsReset(void);

}  // extern "C"
