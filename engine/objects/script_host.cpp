// The object model's answers to the script core.
#include "engine/objects/script_host.h"

#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/deferred_actions.h"
#include "engine/objects/field_base.h"
#include "engine/objects/globals.h"
#include "engine/objects/group_base.h"
#include "engine/objects/message_path.h"
#include "engine/objects/object.h"
#include "engine/objects/parent_script.h"
#include "engine/objects/property_access.h"
#include "engine/objects/stack_base.h"
#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_errors.h"
#include "engine/script/object_handle.h"
#include "engine/script/property.h"

// Carries each request of the script core to the object model, mostly in one step: to the object
// itself, to a global such as the target, or to a free function. Steps meant for stacks, groups or
// fields first narrow the plain object pointer, and an object of another kind gets null, zero or
// false, except in IsUnlocked. Property writes signal a change on the object only after the write
// has succeeded. Handler calls either go through SendHandlerCall or begin with DirectHandler,
// which hands out the handler itself, and end with FinishDirectCall.
QVObjectHandle* QVModelScriptHost::GetHandle(QVObject* object) {
    return object->GetHandle();
}

// Goes straight to the object; the front scripts are not asked here, which is what sets this apart
// from SendHandlerCall.
uint32_t QVModelScriptHost::HandleMessage(QVObject* object, uint32_t kind, QVNameRef name,
                                          QVParameter* parameters, QVObject* passing) {
    return object->HandleMessage(kind, name, parameters, passing);
}

uint32_t QVModelScriptHost::RunHandler(QVObject* object, QVHandler* handler,
                                       QVParameter* parameters) {
    return object->RunHandler(handler, parameters);
}

// The full route of a handler call: the front scripts see the message first, and the object gets
// it only while the status still lets it travel on.
uint32_t QVModelScriptHost::SendHandlerCall(QVObject* object, uint32_t kind, QVNameRef name,
                                            QVParameter* parameters) {
    uint32_t status = QVMessageSendToFrontScripts(kind, name, parameters);
    // A status that ends the journey is the answer as it stands, so the object's own handler does
    // not run after a front script has kept the message.
    if (!QVMessageStatusTravelsOn(status)) return status;
    // Both statuses count: the one from the front scripts is joined with the object's, instead of
    // being overwritten by it. The object also goes in as the passing object.
    return QVMessageStatusFollow(status, object->HandleMessage(kind, name, parameters, object));
}

// A null answer sends the caller back to the ordinary route. With front scripts present it returns
// before r_finish is written, so that byte must not be read then.
QVHandler* QVModelScriptHost::DirectHandler(uint32_t kind, QVNameRef name, uint8_t& r_finish,
                                            QVObject* object) {
    // Any front script, live or removed, takes the path.
    if (gQVFrontScripts != nullptr) return nullptr;
    return object->GetDirectHandler(kind, name, r_finish);
}

// Runs after the handler, since it takes the handler's result as input. The finish byte has the
// type and name of the one DirectHandler gives out.
uint32_t QVModelScriptHost::FinishDirectCall(QVObject* object, QVHandler* handler, QVNameRef name,
                                             QVParameter* parameters, uint32_t result,
                                             uint8_t finish) {
    return object->FinishDirectCall(handler, name, parameters, result, finish);
}

bool QVModelScriptHost::CommandHookHandles(QVNameRef name) {
    return QVEngineHookHasHandler(name);
}

// Two separate answers: the returned bool comes from the hook call itself, while the status of the
// command arrives in r_status. Neither may be taken for the other.
bool QVModelScriptHost::CommandHookExecute(QVNameRef name, QVParameter* parameters,
                                           uint32_t& r_status) {
    return QVEngineHookHandle(name, parameters, r_status);
}

void QVModelScriptHost::RunDeferredActions(uint32_t mask) {
    QVEngineRunDeferredActions(mask);
}

void QVModelScriptHost::ResetGlobals() {
    QVObjectGlobalsReset();
}

// A null use is allowed and gives a null variable, so callers have to test the result before they
// read through it.
QVVariable* QVModelScriptHost::BehaviorVariable(QVParentScriptUse* use, uint16_t index) {
    return use != nullptr ? use->GetVariable(index) : nullptr;
}

// Keeps the variables of a behavior's users in step with its script's locals. Without a mapping
// the old values cannot be matched to the new locals and are cleared; with one they are moved over
// by it.
void QVModelScriptHost::ScriptLocalsChanged(QVObject* object, QVHandlerList* list,
                                            const uint32_t* mapping, uint16_t old_count) {
    // Objects without the behavior bit leave here, before any variables are touched.
    if ((object->GetInternalBits() & kQVObjectInternalBehaviorScript) == 0) return;
    if (mapping == nullptr)
        QVParentScriptClearVariables(object);
    else
        QVParentScriptRemapVariables(object, list, mapping, old_count);
}

bool QVModelScriptHost::GetProperty(QVExecContext& context, QVObject* object, uint32_t part_id,
                                    uint32_t property, QVNameRef key, bool effective,
                                    QVExecValue& r_value) {
    return object->GetProperty(context, part_id, property, key, effective, r_value);
}

bool QVModelScriptHost::SetProperty(QVExecContext& context, QVObject* object, uint32_t part_id,
                                    uint32_t property, QVNameRef key, bool effective,
                                    QVExecValue& x_value) {
    // A refused write returns before the signal, so nobody is told of a change that did not
    // happen.
    if (!object->SetProperty(context, part_id, property, key, effective, x_value)) return false;
    object->SignalChanged(property);
    return true;
}

namespace {

// The chunk row of the property: of the kind the chunk asks first, then of the other.
const QVPropertyEntry* FindChunkEntry(const QVObject& object, uint32_t property, bool effective,
                                      bool arrayed, bool whole_lines) {
    // The asked kind is a preference and not a filter. With whole_lines set, the line rows are
    // tried first and the text rows serve as the fallback; without it the order is reversed.
    int32_t first = whole_lines ? kQVPropertyChunkLines : kQVPropertyChunkText;
    int32_t second = whole_lines ? kQVPropertyChunkText : kQVPropertyChunkLines;
    // Kind is the outer loop, so a row of the preferred kind in the secondary table wins over a
    // row of the other kind in the first table. Swapping the loops would change which row is
    // found.
    for (int32_t kind : {first, second}) {
        for (const QVPropertyTable* table :
             {object.GetPropertyTable(), object.GetSecondaryPropertyTable()}) {
            const QVPropertyEntry* entry =
                QVPropertyTableFindEntry(table, property, effective, arrayed, kind);
            if (entry != nullptr) return entry;
        }
    }
    return nullptr;
}

// The braces fill the target by position, so this order has to follow the member order of
// QVChunkTarget. A null key stands for a property asked without one.
QVChunkTarget ChunkTargetOf(const QVObjectChunk& chunk, QVNameRef key) {
    return {chunk.object,
            chunk.part_id,
            chunk.mark.start,
            chunk.mark.finish,
            chunk.mark.added,
            chunk.mark.text,
            key};
}

// Without an error list the code is dropped, so callers return false as well and do not rely on
// the list alone.
void AddChunkError(uint32_t code) {
    if (gQVExecErrors != nullptr) gQVExecErrors->Add(code, 0, 0);
}

}  // namespace

bool QVModelScriptHost::TakesChunkProperties(QVObject* object) {
    // Buttons have rows for the lines of their menu, fields for their runs and paragraphs.
    uint32_t kind = object->GetType();
    return kind == kQVObjectKindButton || kind == kQVObjectKindField;
}

bool QVModelScriptHost::GetChunkProperty(QVExecContext& context, const QVObjectChunk& chunk,
                                         bool whole_lines, uint32_t property, QVNameRef key,
                                         bool effective, QVExecValue& r_value) {
    // Set before the first return, so the caller holds a defined value even when no row is found.
    r_value = QVExecValueEmpty();
    // A null key and an empty name both mean no key. The result picks the row and also decides
    // what goes into the target.
    bool arrayed = key != nullptr && !QVNameIsEmpty(key);
    const QVPropertyEntry* entry =
        FindChunkEntry(*chunk.object, property, effective, arrayed, whole_lines);
    // A row that can only be written has no getter and is reported just like a property without a
    // row.
    if (entry == nullptr || entry->getter == nullptr) {
        AddChunkError(kQVExecErrorObjectPropertyGet);
        return false;
    }
    // An empty key becomes null here, so a getter meets only one form of a missing key.
    QVChunkTarget target = ChunkTargetOf(chunk, arrayed ? key : nullptr);
    QVPropertyFetchValue(context, *entry, &target, r_value);
    // Success is read from the context, where the fetch leaves its errors.
    return !context.HasError();
}

// Finds the row as GetChunkProperty does but needs a setter. The value is given over to this call,
// also when it fails.
bool QVModelScriptHost::SetChunkProperty(QVExecContext& context, const QVObjectChunk& chunk,
                                         bool whole_lines, uint32_t property, QVNameRef key,
                                         bool effective, QVExecValue& x_value) {
    bool arrayed = key != nullptr && !QVNameIsEmpty(key);
    const QVPropertyEntry* entry =
        FindChunkEntry(*chunk.object, property, effective, arrayed, whole_lines);
    if (entry == nullptr || entry->setter == nullptr) {
        // No setter will take the value on this path, so it is released here; otherwise it would
        // leak.
        QVExecValueRelease(x_value);
        AddChunkError(kQVExecErrorObjectPropertySet);
        return false;
    }
    QVChunkTarget target = ChunkTargetOf(chunk, arrayed ? key : nullptr);
    QVPropertyStoreValue(context, *entry, &target, x_value);
    // The store reports through the context too. The check comes before the signal, so a failed
    // store announces no change.
    if (context.HasError()) return false;
    chunk.object->SignalChanged(property);
    return true;
}

bool QVModelScriptHost::GetCustomProperty(QVExecContext& context, QVObject* object, QVNameRef set,
                                          QVNameRef property, QVProperListRef key_path,
                                          QVExecValue& r_value) {
    return object->GetCustomProperty(context, set, property, key_path, r_value);
}

bool QVModelScriptHost::SetCustomProperty(QVExecContext& context, QVObject* object, QVNameRef set,
                                          QVNameRef property, QVProperListRef key_path,
                                          QVExecValue& x_value) {
    if (!object->SetCustomProperty(context, set, property, key_path, x_value)) return false;
    // All custom properties are signalled under this one number; neither the set nor the name of
    // the property goes along.
    object->SignalChanged(kQVPropertyCustom);
    return true;
}

QVNameRef QVModelScriptHost::GetCustomPropertySetName(QVObject* object) {
    return object->GetCustomPropertySetName();
}

uint32_t QVModelScriptHost::GetKind(QVObject* object) {
    return object->GetType();
}

uint32_t QVModelScriptHost::GetId(QVObject* object) {
    return object->GetId();
}

QVObject* QVModelScriptHost::GetOwner(QVObject* object) {
    return object->GetOwner();
}

bool QVModelScriptHost::GetTarget(QVObject*& r_object, uint32_t& r_part_id) {
    return gQVTarget.Get(r_object, r_part_id);
}

QVObject* QVModelScriptHost::GetDefaultStack() {
    // No handle means that no default stack has been set, and the answer is null.
    return gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
}

// The returned pointer is borrowed: the handle reference is given back before the return, so
// nothing here keeps the stack alive for the caller.
QVObject* QVModelScriptHost::GetStack(QVObject* object) {
    QVObjectHandle* handle = object->GetStackHandle();
    if (handle == nullptr) return nullptr;
    // The pointer has to be taken before the release, because the handle may not be used after it.
    QVObject* stack = handle->Get();
    handle->Release();
    return stack;
}

// Only cards and groups hold children here; containers of other kinds give null. The type check
// comes first and is what makes the cast to a card valid.
QVObject* QVModelScriptHost::FindChild(QVObject* container, uint32_t kind, uint32_t layer,
                                       uint32_t type, QVStringRef text) {
    switch (container->GetType()) {
        case kQVObjectKindCard:
            return static_cast<QVCard*>(container)->GetChild(type, text, kind, layer);
        case kQVObjectKindGroup:
            // The layer has no part in a group's search, and the arguments come in another order
            // than for a card.
            return QVToGroup(container)->FindChild(kind, type, text);
        default:
            return nullptr;
    }
}

uint32_t QVModelScriptHost::CountChildren(QVObject* container, uint32_t kind, uint32_t layer) {
    // Starts at zero because the counting calls below receive it by reference, and because
    // containers of other kinds return it unchanged.
    uint32_t count = 0;
    switch (container->GetType()) {
        case kQVObjectKindCard:
            static_cast<QVCard*>(container)->CountObjects(kind, layer, nullptr, count, true);
            break;
        case kQVObjectKindGroup:
            // A group with two buttons and a field, asked for any control, comes back as 4 with
            // itself included, and 1 is taken off to give 3. Asked for buttons it gives 2 and
            // nothing is taken off. The test for zero keeps the unsigned count from wrapping.
            static_cast<QVControl*>(container)->CountOfType(kind, nullptr, count);
            // The group counts itself among groups and controls.
            if ((kind == kQVObjectKindGroup || kind == kQVObjectKindAnyControl) && count != 0)
                count -= 1;
            break;
        default:
            break;
    }
    return count;
}

// The steps below belong to stacks and groups, which answer them through their own layers.
QVObject* QVModelScriptHost::FindGroupChild(QVObject* group, uint32_t kind, uint32_t type,
                                            QVStringRef text) {
    // Narrower than FindChild: a card gives null here, since only groups pass the conversion.
    QVGroupBase* as_group = QVAsGroup(group);
    return as_group != nullptr ? as_group->FindChild(kind, type, text) : nullptr;
}

// Objects of other kinds, and of the stack kind that are no stack class, answer nothing.
QVObject* QVModelScriptHost::GetCurrentCard(QVObject* stack) {
    return QVStackCurrentCard(stack);
}

// Null may mean merely that the object is no stack, so it does not prove that the id is unused.
QVObject* QVModelScriptHost::FindCardById(QVObject* stack, uint32_t id) {
    QVStackBase* as_stack = QVAsStack(stack);
    return as_stack != nullptr ? as_stack->FindCardById(id) : nullptr;
}

QVObject* QVModelScriptHost::FindCard(QVObject* stack, uint32_t type, QVStringRef text, bool marked,
                                      QVObject* background) {
    QVStackBase* as_stack = QVAsStack(stack);
    return as_stack != nullptr ? as_stack->FindCardFiltered(type, text, marked, background)
                               : nullptr;
}

QVObject* QVModelScriptHost::FindBackground(QVObject* stack, uint32_t type, QVStringRef text) {
    QVStackBase* as_stack = QVAsStack(stack);
    return as_stack != nullptr ? as_stack->FindBackgroundGroup(type, text) : nullptr;
}

QVObject* QVModelScriptHost::FindClip(QVObject* stack, uint32_t kind, uint32_t type,
                                      QVStringRef text) {
    QVStackBase* as_stack = QVAsStack(stack);
    return as_stack != nullptr ? as_stack->FindClipAnywhere(kind, type, text) : nullptr;
}

QVObject* QVModelScriptHost::FindControlById(QVObject* stack, uint32_t kind, uint32_t id,
                                             bool inside_groups) {
    QVStackBase* as_stack = QVAsStack(stack);
    return as_stack != nullptr ? as_stack->FindControlById(kind, id, inside_groups) : nullptr;
}

QVObject* QVModelScriptHost::FindStackById(QVObject* stack, uint32_t id) {
    // The plain object is handed on without narrowing, so the free function decides what a
    // non-stack means; FindStackByName works the same way.
    return QVStackFindByIdFrom(stack, id);
}

QVObject* QVModelScriptHost::FindSubstackById(QVObject* stack, uint32_t id) {
    QVStackBase* as_stack = QVAsStack(stack);
    return as_stack != nullptr ? as_stack->FindSubstackById(id) : nullptr;
}

QVObject* QVModelScriptHost::FindStackByName(QVObject* stack, QVNameRef name) {
    return QVStackFindByNameFrom(stack, name);
}

QVObject* QVModelScriptHost::FindSubstack(QVObject* stack, QVStringRef name) {
    QVStackBase* as_stack = QVAsStack(stack);
    return as_stack != nullptr ? as_stack->FindSubstack(name) : nullptr;
}

uint32_t QVModelScriptHost::CountObjects(QVObject* stack, uint32_t kind, uint32_t layer,
                                         bool marked, QVObject* background) {
    QVStackBase* as_stack = QVAsStack(stack);
    return as_stack != nullptr ? as_stack->CountObjectsFiltered(kind, layer, marked, background)
                               : 0;
}

bool QVModelScriptHost::CopyFileName(QVObject* stack, QVStringRef& r_name) {
    QVStackBase* as_stack = QVAsStack(stack);
    // For an object that is no stack the second half is not evaluated, and r_name keeps whatever
    // it held.
    return as_stack != nullptr && as_stack->CopyFileName(r_name);
}

bool QVModelScriptHost::IsUnlocked(QVObject* stack) {
    QVStackBase* as_stack = QVAsStack(stack);
    // The default is turned round here: an object that is no stack counts as unlocked. The null
    // test must stay on the left, as it guards the call.
    return as_stack == nullptr || as_stack->IsUnlocked();
}

bool QVModelScriptHost::IsEditingBackground(QVObject* stack) {
    QVStackBase* as_stack = QVAsStack(stack);
    return as_stack != nullptr && as_stack->IsEditingBackground();
}

bool QVModelScriptHost::SortField(QVObject* field, uint32_t part_id, QVExecContext& context,
                                  uint32_t chunk_kind, uint32_t direction, uint32_t type,
                                  QVExpression* key) {
    QVFieldBase* as_field = QVAsField(field);
    return as_field != nullptr &&
           as_field->SortLines(context, part_id, chunk_kind, direction, type, key);
}

// For an object that is no field r_start and r_end are not written; read them only after true.
bool QVModelScriptHost::FindFieldLines(QVObject* field, uint32_t part_id, uint32_t first,
                                       uint32_t last, uint32_t& r_start, uint32_t& r_end) {
    QVFieldBase* as_field = QVAsField(field);
    return as_field != nullptr && as_field->FindLines(part_id, first, last, r_start, r_end);
}

// The range is signed here, while FindFieldLines gives unsigned positions, so passing one to the
// other converts.
bool QVModelScriptHost::ReplaceFieldText(QVObject* field, uint32_t part_id, int32_t start,
                                         int32_t end, QVStringRef text, uint32_t delete_mode) {
    QVFieldBase* as_field = QVAsField(field);
    return as_field != nullptr && as_field->ReplaceText(part_id, start, end, text, delete_mode);
}

bool QVModelScriptHost::SortCards(QVObject* stack, QVExecContext& context, uint32_t direction,
                                  uint32_t type, QVExpression* key, bool marked_only) {
    QVStackBase* as_stack = QVAsStack(stack);
    return as_stack != nullptr && as_stack->SortCards(context, direction, type, key, marked_only);
}

void QVModelScriptHost::ResetCursor(QVObject* stack, bool forget_built_in) {
    QVStackResetCursor(stack, forget_built_in);
}
