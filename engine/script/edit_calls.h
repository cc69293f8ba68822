// The editing routines: what the object-editing statements ask of objects once their chunks
// are resolved (cloning, copying and cutting, pasting, deleting, grouping, shared groups, the
// flag commands, grabbing, undo, revert, save, compact).
// The controls layer answers them; the table starts with stand-ins that make nothing and fail
// the statement, and is filled by QVControlsRegisterCalls.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVExecContext;
class QVObject;
struct QVObjectRef;

// The execution errors of the editing routines.
enum : uint32_t {
    kQVExecErrorDeleteRefused = 76,
    kQVExecErrorCloneFailed = 104,
    kQVExecErrorCloneCantModify = 105,
    kQVExecErrorCopyTarget = 124,
    kQVExecErrorCopyObject = 126,
    kQVExecErrorPlaceCard = 386,
    kQVExecErrorPlaceInGroup = 389,
    kQVExecErrorRevertFirstStack = 512,
    kQVExecErrorUngroupNotGroup = 607,
    kQVExecErrorRemoveInGroup = 721,
    kQVExecErrorGroupShared = 723,
    kQVExecErrorGroupCards = 782,
    kQVExecErrorGroupOwner = 796,
    kQVExecErrorRevertNotStack = 888,
};

// A range of characters of an object's text (start inclusive, finish exclusive).
struct QVEditTextRange {
    QVObject* object = nullptr;
    uint32_t part_id = 0;
    uint32_t start = 0;
    uint32_t finish = 0;
};

struct QVEditCalls {
    // A copy of a stack, card or control, named when a name is given; its long id in "it".
    void (*clone)(QVExecContext& context, QVObject* object, QVStringRef name, bool invisible);
    // Copies (or cuts) the objects into the target: a stack, card or group.
    void (*copy_objects_to)(QVExecContext& context, const QVObjectRef* objects, uint32_t count,
                            const QVObjectRef& target, bool cut);
    // Puts the objects, the selection or a field's text on the clipboard; a cut deletes them.
    void (*copy_objects)(QVExecContext& context, const QVObjectRef* objects, uint32_t count,
                         bool cut);
    void (*copy_selection)(QVExecContext& context, bool cut);
    void (*copy_text)(QVExecContext& context, const QVEditTextRange& range, bool cut);
    void (*paste)(QVExecContext& context);
    void (*delete_selection)(QVExecContext& context);
    // Each object gets its delete message and goes between events; 76 for one that may not.
    void (*delete_objects)(QVExecContext& context, const QVObjectRef* objects, uint32_t count);
    void (*delete_text)(QVExecContext& context, const QVEditTextRange* ranges, uint32_t count);
    void (*group_controls)(QVExecContext& context, const QVObjectRef* controls, uint32_t count);
    void (*group_selection)(QVExecContext& context);
    void (*ungroup)(QVExecContext& context, QVObject* group);
    void (*ungroup_selection)(QVExecContext& context);
    void (*place_group)(QVExecContext& context, QVObject* group, QVObject* card);
    void (*remove_group)(QVExecContext& context, const QVObjectRef& group, QVObject* card);
    // Sets the boolean property (part 0, not effective) of the object.
    void (*set_flag)(QVExecContext& context, const QVObjectRef& object, uint32_t property,
                     bool value);
    // Disables (property 261) or hilites (470) the menu item of the button whose line starts at
    // the range's start, or enables or unhilites it, through the marks of its text.
    void (*set_menu_item_flag)(QVExecContext& context, const QVEditTextRange& item,
                               uint32_t property, bool value);
    // False when there was nothing to undo.
    bool (*undo)(QVExecContext& context);
    void (*grab)(QVExecContext& context, QVObject* control);
    // The stack read again from its file; none reverts the top stack.
    void (*revert)(QVExecContext& context, QVObject* object);
    // After "saveStackRequest", the stack's main stack to the file (none: its own) in the
    // version (-1 the newest).
    void (*save)(QVExecContext& context, QVObject* stack, QVStringRef file, int32_t version);
    void (*compact)(QVExecContext& context, QVObject* stack);
};

extern "C" {

extern QVEditCalls gQVEditCalls;

// Puts the stand-ins back.
void QVEditCallsReset(void);

}  // extern "C"
