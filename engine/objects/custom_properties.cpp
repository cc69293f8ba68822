// Custom property sets: the set nodes and the object's set list.
#include "engine/objects/custom_properties.h"

#include <new>

#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/object.h"
#include "engine/script/debug_state.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/object_handle.h"
#include "engine/script/parameter.h"
#include "engine/script/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/string.h"

extern "C" {

// Keeps script-defined properties in a linked list of named sets and lets scripts step in when one
// is read or written. GetCustomProperty and SetCustomProperty first send a getProp or setProp
// message through SendPropMessage; the stored arrays are used when no handler takes the message or
// the handler passes it on. The head of the list is the object's current set, so new sets are
// linked in behind it. Each set owns a reference to its name and to its array, and the array stays
// null until something is stored.
QVCustomPropertySet* QVCustomPropertySetCreate(QVNameRef name) {
    auto set = new (std::nothrow) QVCustomPropertySet{nullptr, nullptr, nullptr};
    if (set != nullptr) set->name = QVValueRetain(name);
    return set;
}

void QVCustomPropertySetFree(QVCustomPropertySet* set) {
    if (set == nullptr) return;
    if (set->array != nullptr) QVValueRelease(set->array);
    if (set->name != nullptr) QVValueRelease(set->name);
    delete set;
}

void QVCustomPropertySetFreeList(QVCustomPropertySet* sets) {
    while (sets != nullptr) {
        // Read before the set is freed, since the link lives in the set.
        QVCustomPropertySet* next = sets->next;
        QVCustomPropertySetFree(sets);
        sets = next;
    }
}

// Appending through tail keeps the source's order, and so the same current set at the head. A set
// that fails is skipped without breaking the chain, because tail moves on only after a copy is
// linked.
QVCustomPropertySet* QVCustomPropertySetCopyList(const QVCustomPropertySet* sets) {
    QVCustomPropertySet* first = nullptr;
    QVCustomPropertySet** tail = &first;
    for (const QVCustomPropertySet* set = sets; set != nullptr; set = set->next) {
        QVCustomPropertySet* copy = QVCustomPropertySetCreate(set->name);
        if (copy == nullptr) continue;
        if (set->array != nullptr && !QVArrayMutableCopy(set->array, copy->array)) {
            QVCustomPropertySetFree(copy);
            continue;
        }
        *tail = copy;
        tail = &copy->next;
    }
    return first;
}

bool QVCustomPropertySetCopyKeysAsLines(const QVCustomPropertySet* set, QVStringRef& r_lines) {
    if (set->array == nullptr || QVArrayIsEmpty(set->array)) {
        r_lines = QVValueRetain(kQVEmptyString);
        return true;
    }
    QVListRef list;
    if (!QVListCreateMutable('\n', list)) return false;
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    while (QVArrayIterate(set->array, position, key, value)) {
        if (!QVListAppend(list, QVNameGetString(key))) {
            QVValueRelease(list);
            return false;
        }
    }
    // On success the call has released the list itself; the release below is for its failure.
    if (QVListCopyAsStringAndRelease(list, r_lines)) return true;
    QVValueRelease(list);
    return false;
}

// Builds the new array aside and swaps it in at the end, so a failure midway leaves the set as it
// was. Keys missing from the lines lose their values.
bool QVCustomPropertySetSetKeysFromLines(QVCustomPropertySet* set, bool case_sensitive,
                                         QVStringRef lines) {
    QVAutoArrayRef array;
    if (!QVArrayCreateMutable(array.Out())) return false;
    uint32_t length = QVStringGetLength(lines);
    // The test is <= so that the piece after a final line feed counts. For "a\n", length 2, the
    // pieces start at 0 and 2 and give the keys a and empty; start then becomes 3 and the loop
    // ends.
    for (uint32_t start = 0; start <= length;) {
        uint32_t end;
        if (!QVStringFirstIndexOfChar(lines, '\n', start, kQVStringCompareExact, end)) end = length;
        QVAutoStringRef piece;
        QVAutoNameRef key;
        if (!QVStringCopySubstring(lines, QVRange{start, end - start}, piece.Out()) ||
            !QVNameCreate(piece, key.Out()))
            return false;
        QVValueRef value = nullptr;
        // A null value counts as no value, so such a key gets the empty string.
        bool had = set->array != nullptr &&
                   QVArrayFetchValue(set->array, case_sensitive, key, value) && value != nullptr;
        if (!QVArrayStoreValue(array, case_sensitive, key, had ? value : kQVEmptyString))
            return false;
        start = end + 1;
    }
    if (set->array != nullptr) QVValueRelease(set->array);
    set->array = array.Take();
    return true;
}

void QVCustomPropertySetClear(QVCustomPropertySet* set) {
    if (set->array != nullptr) QVValueRelease(set->array);
    set->array = nullptr;
}

bool QVCustomPropertySetCopyArray(const QVCustomPropertySet* set, QVArrayRef& r_array) {
    if (set->array == nullptr) return QVArrayCreateMutable(r_array);
    return QVArrayCopy(set->array, r_array);
}

bool QVCustomPropertySetSetArray(QVCustomPropertySet* set, QVArrayRef array) {
    QVArrayRef copy;
    // Copied before the old array is released, so a failure changes nothing and the set's own
    // array may be passed in.
    if (!QVArrayMutableCopy(array, copy)) return false;
    if (set->array != nullptr) QVValueRelease(set->array);
    set->array = copy;
    return true;
}

// The caller must release r_value after true; after false it has not been written.
bool QVCustomPropertySetFetch(const QVCustomPropertySet* set, bool case_sensitive, QVNameRef key,
                              QVValueRef& r_value) {
    QVValueRef value = nullptr;
    if (set->array == nullptr || !QVArrayFetchValue(set->array, case_sensitive, key, value) ||
        value == nullptr)
        return false;
    r_value = QVValueRetain(value);
    return true;
}

bool QVCustomPropertySetStore(QVCustomPropertySet* set, bool case_sensitive, QVNameRef key,
                              QVValueRef value) {
    if (set->array == nullptr && !QVArrayCreateMutable(set->array)) {
        // Keeps the rule that the array is either null or usable, whatever the failed call left
        // there.
        set->array = nullptr;
        return false;
    }
    return QVArrayStoreValue(set->array, case_sensitive, key, value);
}

}  // extern "C"

// ---- The object's set list -----------------------------------------------------------------

bool QVObject::FindCustomPropertySet(QVNameRef name, bool current_if_empty,
                                     QVCustomPropertySet*& r_set) const {
    // With current_if_empty an empty name means the head of the list, whatever its name; without
    // it, the set whose name is empty.
    if (current_if_empty && QVNameIsEmpty(name)) {
        if (property_sets_ == nullptr) return false;
        r_set = property_sets_;
        return true;
    }
    for (QVCustomPropertySet* set = property_sets_; set != nullptr; set = set->next) {
        if (QVNameIsEqualToCaseless(set->name, name)) {
            r_set = set;
            return true;
        }
    }
    return false;
}

bool QVObject::FindOrCreateCustomPropertySet(QVNameRef name, bool current_if_empty,
                                             QVCustomPropertySet*& r_set) {
    // An object without sets first gets the default one, so that a named set never becomes the
    // current one just by being created.
    if (property_sets_ == nullptr) {
        property_sets_ = QVCustomPropertySetCreate(kQVEmptyName);
        if (property_sets_ == nullptr) return false;
    }
    if (FindCustomPropertySet(name, current_if_empty, r_set)) return true;
    QVCustomPropertySet* set = QVCustomPropertySetCreate(name);
    if (set == nullptr) return false;
    // Linked behind the head, which stays current. Adding a and then b to a list with just the
    // default set gives default, b, a.
    set->next = property_sets_->next;
    property_sets_->next = set;
    r_set = set;
    return true;
}

// The name is not retained for the caller; it belongs to the set at the head.
QVNameRef QVObject::GetCustomPropertySetName() const {
    return property_sets_ != nullptr ? property_sets_->name : kQVEmptyName;
}

// Takes over the list it is given, which must not be the object's present one, because that is
// freed here.
void QVObject::ReplaceCustomPropertySets(QVCustomPropertySet* sets) {
    QVCustomPropertySet* old = property_sets_;
    property_sets_ = sets;
    QVCustomPropertySetFreeList(old);
}

void QVObject::CopyCustomPropertySets(const QVObject& source) {
    // The copy is complete before the old list is freed, so copying an object onto itself works.
    ReplaceCustomPropertySets(QVCustomPropertySetCopyList(source.property_sets_));
}

void QVObject::FreeCustomPropertySets() {
    ReplaceCustomPropertySets(nullptr);
}

// ---- getProp and setProp -------------------------------------------------------------------

namespace {

// Sends one message for both directions; a null value means getProp and leaves out the second
// parameter. NotHandled and Pass send the caller to the stored value.
uint32_t SendPropMessage(QVObject& object, QVExecContext& context, uint32_t kind, QVNameRef set,
                         QVNameRef property, QVValueRef value) {
    // A named set gives its name to the message and the property becomes the key: set colors with
    // property front sends colors with front. Without a set, front itself is the message and the
    // key is empty.
    bool named = !QVNameIsEmpty(set);
    QVNameRef message = named ? set : property;
    QVNameRef key = named ? property : kQVEmptyName;
    if (gQVLockMessages) return kQVExecStatusNotHandled;
    QVHandler* running = context.GetHandler();
    // A handler that uses its own property in the same object reaches the stored value here
    // instead of calling itself without end.
    if (context.GetObject() == &object && running != nullptr &&
        QVNameIsEqualToCaseless(running->GetName(), message))
        return kQVExecStatusNotHandled;
    QVParameter value_parameter;
    QVParameter key_parameter;
    key_parameter.SetValueRef(QVNameGetString(key));
    if (value != nullptr) {
        value_parameter.SetValueRef(value);
        key_parameter.next = &value_parameter;
    }
    // The object's stack is the default stack and the object the target while it is sent.
    QVObjectHandle* saved_stack = gQVDefaultStack;
    gQVDefaultStack = object.GetStackHandle();
    QVObjectPartRef saved_target;
    saved_target.Swap(gQVTarget);
    gQVTarget.Assign(&object, 0);
    QVObjectHandle* handle = object.GetHandle();
    // Keeps the handle, not the object, alive, so that it can still tell after the front scripts
    // whether the object exists.
    if (handle != nullptr) handle->Retain();
    uint32_t status;
    {
        QVExecContextStackScope running_context(context);
        status = QVMessageSendToFrontScripts(kind, message, &key_parameter);
        // A target that a front script deleted has taken the message.
        if (QVMessageStatusTravelsOn(status))
            status = handle != nullptr && handle->Get() != nullptr
                         ? QVMessageStatusFollow(
                               status, object.HandleMessage(kind, message, &key_parameter, &object))
                         : uint32_t(kQVExecStatusNormal);
    }
    if (handle != nullptr) handle->Release();
    // Both parameters are locals, so the link between them is undone before they are destroyed.
    key_parameter.next = nullptr;
    gQVTarget.Swap(saved_target);
    // The scripts may have deleted the former default stack. It is put back only if it still
    // exists; otherwise just the saved reference is dropped.
    if (saved_stack != nullptr && saved_stack->Get() != nullptr) {
        if (gQVDefaultStack != nullptr) gQVDefaultStack->Release();
        gQVDefaultStack = saved_stack;
    } else if (saved_stack != nullptr) {
        saved_stack->Release();
    }
    return status;
}

}  // namespace

uint32_t QVObject::SendGetPropMessage(QVExecContext& context, QVNameRef set, QVNameRef property,
                                      QVValueRef& r_value) {
    uint32_t status =
        SendPropMessage(*this, context, kQVHandlerKindGetProp, set, property, nullptr);
    // Any other status leaves r_value unwritten.
    if (status != kQVExecStatusNormal) return status;
    // The handler's value is the result variable's.
    if (gQVResultMode == kQVResultModeReturnError || gQVResultVariable == nullptr) {
        // An error return or a missing result variable gives empty text, and the mode is reset so
        // that it does not reach later code.
        gQVResultMode = kQVResultModePlain;
        r_value = QVValueRetain(kQVEmptyString);
        return status;
    }
    if (!gQVResultVariable->CopyValue(r_value)) return kQVExecStatusError;
    // The returned value has become the property's value, so it must not stay behind as the result
    // too.
    if (gQVResultMode == kQVResultModeReturnValue) context.SetTheResultToEmpty();
    return status;
}

uint32_t QVObject::SendSetPropMessage(QVExecContext& context, QVNameRef set, QVNameRef property,
                                      QVValueRef value) {
    // Null becomes the empty string because SendPropMessage takes null as having no value to pass.
    return SendPropMessage(*this, context, kQVHandlerKindSetProp, set, property,
                           value != nullptr ? value : kQVEmptyString);
}

bool QVObject::GetCustomProperty(QVExecContext& context, QVNameRef set, QVNameRef property,
                                 QVProperListRef key_path, QVExecValue& r_value) {
    // Set first so that each way out, also a false one, leaves a defined value.
    r_value = QVExecValueEmpty();
    if (key_path != nullptr) return false;
    QVValueRef value = nullptr;
    uint32_t status = SendGetPropMessage(context, set, property, value);
    if (status == kQVExecStatusNormal) {
        QVExecValueAdoptValueRef(r_value, value);
        return true;
    }
    if (status != kQVExecStatusPass && status != kQVExecStatusNotHandled) return false;
    QVCustomPropertySet* found;
    // False makes the empty name mean the default set, even when another set is current.
    if (FindCustomPropertySet(set, false, found) &&
        QVCustomPropertySetFetch(found, context.IsCaseSensitive(), property, value)) {
        QVExecValueAdoptValueRef(r_value, value);
        return true;
    }
    // A missing set or property is no error: it reads as empty text.
    r_value = QVExecValueEmptyText();
    return true;
}

bool QVObject::SetCustomProperty(QVExecContext& context, QVNameRef set, QVNameRef property,
                                 QVProperListRef key_path, QVExecValue& x_value) {
    if (key_path != nullptr) {
        // This way out comes before the conversion, so the value is released here.
        QVExecValueRelease(x_value);
        return false;
    }
    QVAutoValueRef value;
    if (!context.ExecValueToValueRef(x_value, value.Out())) return false;
    uint32_t status = SendSetPropMessage(context, set, property, value);
    // A handler that ends normally has taken the value and nothing is stored; it must pass the
    // message for the value to be kept.
    if (status != kQVExecStatusPass && status != kQVExecStatusNotHandled)
        return status == kQVExecStatusNormal;
    QVCustomPropertySet* found;
    // Storing into an unknown set creates it, whereas reading from one does not.
    if (!FindOrCreateCustomPropertySet(set, false, found) ||
        !QVCustomPropertySetStore(found, context.IsCaseSensitive(), property, value)) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    return true;
}
