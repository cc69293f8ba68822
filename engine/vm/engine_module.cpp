/*
 * Gives extension modules a value type that refers to an object of the script world, and the calls
 * that resolve, inspect, message and change such objects. A value holds a retained handle and a
 * part id, so it can outlive its object; calls that need a live object go through Needed, which
 * throws when it is gone. Arguments are converted to script values on the way in, and answers come
 * back through the shared result variable. The access block count, the handled flag and the log
 * buffer are process-wide state. The type initializer must succeed before any script object can be
 * made, and QVEngineModuleInitialize runs it last.
 */
#include "engine/vm/engine_module.h"

#include <cstring>
#include <string>

#include "engine/platform/notify.h"
#include "engine/platform/system.h"
#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/keywords.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/object_kinds.h"
#include "engine/script/parameter.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "engine/vm/machine_hosts.h"
#include "engine/vm/widget_value.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/record.h"
#include "foundation/string.h"

namespace {

// What a script object value carries. The handle is one retained reference owned by the value, or
// null for a reference that named no object. Both fields are written once, in
// QVEngineScriptObjectCreate, and are only read afterwards.
struct Payload {
    QVObjectHandle* handle;
    uint32_t part_id;
};

// Casts without looking at the value's type, so the caller must already know it has a script
// object. Needed makes that test for values that come from outside.
Payload& PayloadOf(QVValueRef value) {
    return *static_cast<Payload*>(QVValueGetCustomPayload(value));
}

// Drops the reference that QVEngineScriptObjectCreate retained. A null handle is an ordinary state
// here, so it is tested first.
void ScriptObjectDestroy(QVValueRef value) {
    if (QVObjectHandle* handle = PayloadOf(value).handle) handle->Release();
}

// Because the payload does not change after creation, a copy can be the same value. With release
// set, the caller's own reference becomes the copy and the count stays as it was; otherwise one
// reference is added.
bool ScriptObjectCopy(QVValueRef value, bool release, QVValueRef& r_copy) {
    r_copy = release ? value : QVValueRetain(value);
    return true;
}

// Compares handles, not the objects behind them, so the answer does not depend on whether the
// object still exists. Two values with null handles are equal when their part ids match.
bool ScriptObjectEqual(QVValueRef left, QVValueRef right) {
    return PayloadOf(left).handle == PayloadOf(right).handle &&
           PayloadOf(left).part_id == PayloadOf(right).part_id;
}

uint32_t ScriptObjectHash(QVValueRef value) {
    return QVHashInteger(int32_t(PayloadOf(value).part_id)) ^
           QVHashPointer(QVEngineScriptObjectGetObject(value));
}

// Needs no live object and no host: a value without an object gets a fixed text, and an object
// whose long name can't be had is shown by its id, for instance "<script object 1003>" for id
// 1003.
bool ScriptObjectDescribe(QVValueRef value, QVStringRef& r_description) {
    QVObject* object = QVEngineScriptObjectGetObject(value);
    if (object == nullptr)
        return QVStringCreateWithCString("<deleted script object>", r_description);
    QVEngineModuleHost* host = gQVMachineHosts.engine_module;
    QVAutoStringRef name;
    if (host == nullptr || !host->CopyLongName(object, name.Out()))
        return QVStringFormat(r_description, "<script object %u>", QVHost().GetId(object));
    return QVStringFormat(r_description, "<script object %@>", name.Get());
}

const QVValueCustomCallbacks kCallbacks = {
    0,
    ScriptObjectDestroy,
    ScriptObjectCopy,
    ScriptObjectEqual,
    ScriptObjectHash,
    ScriptObjectDescribe,
    nullptr,
    nullptr,
};

bool StoreBool(QVArrayRef array, const char* key, bool value) {
    return QVArrayStoreValue(array, false, QVNAME(key), value ? kQVTrue : kQVFalse);
}

// The number is held only for the length of the call; the auto reference releases it on either
// outcome.
bool StoreNumber(QVArrayRef array, const char* key, double value) {
    QVAutoRef<QVNumberRef> number;
    return QVNumberCreateWithReal(value, number.Out()) &&
           QVArrayStoreValue(array, false, QVNAME(key), number);
}

// Stores the list that make gives under the key.
template <typename Make>
bool StoreList(QVArrayRef array, const char* key, Make make) {
    // The callback must hand over a reference of its own. It is released here whether or not the
    // store worked, so the callback must not keep counting on it.
    QVProperListRef list = nullptr;
    if (!make(list)) return false;
    bool stored = QVArrayStoreValue(array, false, QVNAME(key), list);
    QVValueRelease(list);
    return stored;
}

// The context that DescribeHandler gets through its void pointer. The array is borrowed from the
// caller, which must keep it alive during the visit.
struct Describing {
    QVArrayRef handlers;
    bool full;
};

// Adds one entry to the handlers array, keyed by the handler's name. The kind counts from 1, so 2
// picks kTypes[1], "function", and 6 picks "after"; a kind outside 1 to 6 is described as
// "command" instead of reading past the table.
bool DescribeHandler(void* context, uint32_t kind, QVHandler* handler, bool) {
    static const char* const kTypes[] = {"command", "function", "getprop",
                                         "setprop", "before",   "after"};
    auto& describing = *static_cast<Describing*>(context);
    // A private handler left out of the short description counts as success, since false is how
    // this callback reports a failure.
    if (handler->IsPrivate() && !describing.full) return true;
    QVAutoArrayRef entry;
    bool ok = QVArrayCreateMutable(entry.Out()) &&
              QVArrayStoreValue(entry, false, QVNAME("type"),
                                QVSTR(kind >= 1 && kind <= 6 ? kTypes[kind - 1] : "command")) &&
              StoreBool(entry, "is_private", handler->IsPrivate()) &&
              StoreList(entry, "parameters",
                        [&](QVProperListRef& r) { return handler->GetParameterNamesList(r); }) &&
              StoreNumber(entry, "start_line", handler->GetFirstLine()) &&
              StoreNumber(entry, "end_line", handler->GetEndLine());
    // The name lists are added only for full detail, and only if everything before them was
    // stored; the && chain stops at the first failure.
    if (ok && describing.full)
        ok = StoreList(entry, "globals",
                       [&](QVProperListRef& r) { return handler->GetGlobalNamesList(r); }) &&
             StoreList(entry, "locals",
                       [&](QVProperListRef& r) { return handler->GetLocalNamesList(r); }) &&
             StoreList(entry, "constants",
                       [&](QVProperListRef& r) { return handler->GetConstantNamesList(r); });
    return ok && QVArrayStoreValue(describing.handlers, false, handler->GetName(), entry);
}

bool StoreConstant(void* context, QVNameRef name, QVValueRef value) {
    return QVArrayStoreValue(static_cast<QVArrayRef>(context), false, name, value);
}

// The context is the list that VariableNames is filling, borrowed for the visit.
bool AppendVariableName(void* context, QVVariable* variable) {
    return QVProperListPushElementOntoBack(static_cast<QVProperListRef>(context),
                                           variable->GetName());
}

// A null handler list is a script without handlers and gives an empty list, not a failure. The
// names are gathered in a mutable list, and the caller receives an immutable copy that it must
// release.
bool VariableNames(const QVHandlerList* list, bool globals, QVProperListRef& r_names) {
    QVAutoRef<QVProperListRef> names;
    if (!QVProperListCreateMutable(names.Out())) return false;
    if (list != nullptr && !(globals ? list->ForEachScriptGlobal(AppendVariableName, names.Get())
                                     : list->ForEachScriptLocal(AppendVariableName, names.Get())))
        return false;
    return names.HandTo(QVProperListCopyAndRelease, r_names);
}

}  // namespace

extern "C" {

QVTypeInfoRef kQVEngineScriptObjectTypeInfo = nullptr;

// Can be called repeatedly: a type already in the global is kept, and one still bound under the
// name from an earlier start is taken over with its reference. Creating a second type would make
// older script objects fail the type test in Needed.
bool QVEngineScriptObjectTypeInfoInitialize(void) {
    if (kQVEngineScriptObjectTypeInfo != nullptr) return true;
    QVNameRef name = QVNAME("com.tessaly.engine.ScriptObject");
    if (name == nullptr) return false;
    // The engine module keeps the type of an earlier engine open bound.
    QVTypeInfoRef existing = nullptr;
    if (QVNamedTypeInfoCreate(name, existing)) {
        if (QVNamedTypeInfoIsBound(existing)) {
            kQVEngineScriptObjectTypeInfo = existing;
            return true;
        }
        // The name exists but has no type bound to it yet, so this reference is given back and the
        // creation below does the binding.
        QVValueRelease(existing);
    }
    return QVNamedCustomTypeInfoCreate(name, kQVNullTypeInfo, &kCallbacks,
                                       kQVEngineScriptObjectTypeInfo);
}

// Clearing the pointer matters as much as the release: QVEngineScriptObjectCreate tests it and
// fails until the type has been initialized again.
void QVEngineScriptObjectTypeInfoFinalize(void) {
    QVValueRelease(kQVEngineScriptObjectTypeInfo);
    kQVEngineScriptObjectTypeInfo = nullptr;
}

QVTypeInfoRef QVEngineScriptObjectTypeInfo(void) {
    return kQVEngineScriptObjectTypeInfo;
}

// A null object is allowed and makes a value that stands for an object that doesn't exist;
// QVEngineExecResolveScriptObject relies on this. r_value is written only on success, and the
// caller then owns the value.
bool QVEngineScriptObjectCreate(QVObject* object, uint32_t part_id, QVValueRef& r_value) {
    if (kQVEngineScriptObjectTypeInfo == nullptr) return false;
    QVObjectHandle* handle = nullptr;
    if (object != nullptr) {
        handle = QVHost().GetHandle(object);
        if (handle == nullptr) return false;
        // This reference belongs to the coming value. Until the payload is filled in, nothing else
        // would drop it, so the failure branch below has to release it by hand.
        handle->Retain();
    }
    QVValueRef value;
    if (!QVValueCreateCustom(kQVEngineScriptObjectTypeInfo, sizeof(Payload), value)) {
        if (handle != nullptr) handle->Release();
        return false;
    }
    // The payload takes over the retained handle here, and from now on ScriptObjectDestroy is what
    // releases it.
    PayloadOf(value) = Payload{handle, part_id};
    r_value = value;
    return true;
}

// Null covers both a value made without an object and one whose object has since been deleted. The
// pointer is borrowed, and the type must have been checked already.
QVObject* QVEngineScriptObjectGetObject(QVValueRef value) {
    QVObjectHandle* handle = PayloadOf(value).handle;
    return handle != nullptr ? handle->Get() : nullptr;
}

// Builds the array from the outside in: "valid" first, the constants and variable names for full
// detail, then the handlers. A script that does not compile is still a successful answer, holding
// "valid" as false and nothing more; only a dead object or a failed store sets the error status.
bool QVEngineExecDescribeScriptOfScriptObject(QVExecContext& context, QVValueRef script_object,
                                              bool full_detail, QVArrayRef& r_description) {
    QVObject* object = QVEngineScriptObjectGetObject(script_object);
    QVAutoArrayRef description, handlers, constants;
    QVHandlerList* list = nullptr;
    QVEngineModuleHost* host = gQVMachineHosts.engine_module;
    bool valid = object != nullptr && host != nullptr && host->CompiledScript(object, list);
    bool ok = object != nullptr && QVArrayCreateMutable(description.Out()) &&
              StoreBool(description, "valid", valid);
    // A valid script may come with a null handler list. The constants are then an empty array and
    // both name lists are empty, so the keys are present in every full description.
    if (ok && valid && full_detail) {
        ok = QVArrayCreateMutable(constants.Out()) &&
             (list == nullptr || list->ForEachConstant(StoreConstant, constants.Get())) &&
             QVArrayStoreValue(description, false, QVNAME("constants"), constants) &&
             StoreList(description, "locals",
                       [&](QVProperListRef& r) { return VariableNames(list, false, r); }) &&
             StoreList(description, "globals",
                       [&](QVProperListRef& r) { return VariableNames(list, true, r); });
    }
    if (ok && valid) {
        // The visitor needs the finished array, so the pointer is filled in only after the
        // creation below. If that fails, ok is false and the visit does not start.
        Describing describing{nullptr, full_detail};
        ok = QVArrayCreateMutable(handlers.Out());
        describing.handlers = handlers;
        ok = ok && (list == nullptr || list->ForEachHandler(DescribeHandler, &describing, false)) &&
             QVArrayStoreValue(description, false, QVNAME("handlers"), handlers);
    }
    // The failures of all the steps above meet here. The auto references drop whatever was half
    // built, and the caller learns of the failure from the context's status as well as from the
    // return value.
    if (!ok || !description.HandTo(QVArrayCopyAndRelease, r_description)) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    return true;
}

}  // extern "C"

// ---- The engine module's exports ----------------------------------------------------------

namespace {

// The module's state: one for the process, main thread only.
struct EngineModuleState {
    // Set by Send after each dispatch that did not end in an error. A failed send and a script run
    // through Execute leave the earlier answer standing.
    bool message_handled = false;
    // The entries since the last "logChanged", none while empty.
    QVStringRef log = nullptr;
    // True from the moment the queue accepts DispatchLog until that event runs, so a burst of
    // entries shares one event.
    bool log_pending = false;
};

EngineModuleState sEngineModule;

// Before the error types are made, and again after they are finalized, the type is null and a
// generic error is thrown in its place. The throw's own result is returned, which Guarded passes
// on as its answer.
bool ThrowOf(QVTypeInfoRef type) {
    if (type == nullptr) return QVErrorThrowGenericWithMessage(QVSTR("script error"), nullptr);
    return QVErrorCreateAndThrow(type, nullptr);
}

// The entry check of calls that may run script or touch its properties. With a count of zero the
// second operand is not evaluated and no error is thrown.
bool Guarded() {
    return QVEngineScriptAccessBlockCount == 0 ||
           ThrowOf(kQVEngineScriptObjectNoContextErrorTypeInfo);
}

// The object of a script object that exists, else the does-not-exist error.
QVObject* Needed(QVValueRef object) {
    // The type is compared before the payload is read, as PayloadOf casts blindly. A null value, a
    // value of another type and a deleted object all end in the same error.
    QVObject* found =
        object != nullptr && QVValueGetTypeInfo(object) == kQVEngineScriptObjectTypeInfo
            ? QVEngineScriptObjectGetObject(object)
            : nullptr;
    if (found == nullptr) (void)ThrowOf(kQVEngineScriptObjectDoesNotExistErrorTypeInfo);
    return found;
}

// Call this only after Needed has accepted the value, since nothing here checks the type.
uint32_t PartOf(QVValueRef object) {
    return PayloadOf(object).part_id;
}

// The pushed notification has no work to do; its arrival is what ends a wait.
void WakeNothing(void*) {}

void WakeWait() {
    (void)QVNotifyPush(WakeNothing, nullptr, false, true, false);
}

bool ScriptError() {
    return QVErrorThrowGeneric(QVSTR("script error"));
}

// The host control of the widget whose handler runs, else the current card of the default
// stack.
QVObject* DefaultTarget() {
    // A running widget without a host control falls through to the default stack. If no card is
    // found either, an error has been thrown, so callers can simply return on null.
    if (gQVCurrentWidget != nullptr)
        if (QVObject* host = QVWidgetGetHost(gQVCurrentWidget)) return host;
    QVObject* stack = QVHost().GetDefaultStack();
    QVObject* card = stack != nullptr ? QVHost().GetCurrentCard(stack) : nullptr;
    if (card == nullptr) (void)QVErrorThrowGeneric(QVSTR("no default stack"));
    return card;
}

// A fresh context on the default stack's object, as the conversions need one.
struct FreshContext {
    QVExecContext context;
    FreshContext() : context(QVHost().GetDefaultStack(), nullptr, nullptr) {}
};

// Property ids of the length words and of "name" and "id".
enum : uint32_t {
    kPropertyShort = 1,
    kPropertyAbbreviated = 2,
    kPropertyLong = 3,
    kPropertyName = 217,
    kPropertyId = 221,
    kPropertyCustom = 361,
};

// A word that the table knows as something other than a property is treated as unknown, so that it
// can still serve as the name of a custom property.
const QVKeywordEntry* PropertyWord(const std::string& word) {
    const QVKeywordEntry* entry =
        QVKeywordTableLookup(kQVKeywordTableFactor, word.data(), uint32_t(word.size()));
    return entry != nullptr && entry->keyword_class == kQVKeywordClassProperty ? entry : nullptr;
}

// The property id the text names, kPropertyCustom for any other text.
uint32_t PropertyIdOf(QVStringRef text) {
    std::string words[3];
    uint32_t count = 0;
    for (uint32_t i = 0; i < QVStringGetLength(text); ++i) {
        char16_t c = QVStringGetCharAtIndex(text, i);
        if (c == u' ' || c == u'\t') {
            // Moves on only when the current word has characters, so leading and repeated blanks
            // don't produce empty words.
            if (count < 3 && !words[count].empty()) ++count;
            continue;
        }
        // The count test also guards the array: once three words are complete, a further character
        // would be written past words[2].
        if (c > 0x7F || count >= 3) return kPropertyCustom;
        words[count] += char(c);
    }
    // Counts the last word, which has no blank after it. With a trailing blank it was counted in
    // the loop, and the next slot is empty.
    if (count < 3 && !words[count].empty()) ++count;
    if (count == 1) {
        const QVKeywordEntry* entry = PropertyWord(words[0]);
        return entry != nullptr ? uint32_t(entry->id) : uint32_t(kPropertyCustom);
    }
    if (count == 2) {
        const QVKeywordEntry* length = PropertyWord(words[0]);
        const QVKeywordEntry* what = PropertyWord(words[1]);
        if (length != nullptr && what != nullptr &&
            (length->id == kPropertyShort || length->id == kPropertyAbbreviated ||
             length->id == kPropertyLong) &&
            (what->id == kPropertyName || what->id == kPropertyId))
            return uint32_t(length->id) + what->id;
    }
    return kPropertyCustom;
}

// The list's values made script values, one parameter each.
bool ConvertArguments(QVExecContext& context, QVProperListRef arguments, QVParameterList& r_list,
                      QVParameter*& r_first) {
    // Stays null for a null or empty list, which is how a call without arguments is passed on.
    // Otherwise it points into r_list, so that list must outlive the call that uses it.
    r_first = nullptr;
    uint32_t count = arguments != nullptr ? QVProperListGetLength(arguments) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The conversion works on this reference in place and may put another value there. A
        // reference of our own keeps the caller's list unchanged and is released on both outcomes.
        QVValueRef value = QVValueRetain(QVProperListFetchElementAtIndex(arguments, i));
        bool ok = QVExtensionConvertToScriptValue(context, value) && r_list.AddValue(value);
        QVValueRelease(value);
        if (!ok) return false;
    }
    r_first = r_list.Get();
    return true;
}

// The result variable as builder code reads it: none when it holds nothing.
QVValueRef TakeResult(QVExecContext& context) {
    if (gQVResultVariable->HasNoValue()) return nullptr;
    QVValueRef value = nullptr;
    if (!gQVResultVariable->CopyValue(value)) return nullptr;
    if (!QVExtensionConvertFromScriptValue(context, kQVAnyTypeInfo, value)) {
        QVValueRelease(value);
        return nullptr;
    }
    return value;
}

// Dispatches at once and waits for the answer. The name and arguments are prepared before any
// shared state is touched, so a failed conversion leaves the result variable and the handled flag
// as they were.
QVValueRef Send(bool is_function, QVStringRef message, QVObject* target, uint32_t part_id,
                QVProperListRef arguments) {
    QVAutoNameRef name;
    if (!QVNameCreate(message, name.Out())) return nullptr;
    FreshContext fresh;
    QVParameterList list;
    QVParameter* first = nullptr;
    if (!ConvertArguments(fresh.context, arguments, list, first)) return nullptr;
    // Without this, a handler that returns nothing would let TakeResult pick up the result of some
    // earlier call.
    gQVResultVariable->ClearValue();
    // The numbers are the handler kinds that DescribeHandler counts from 1: 1 is a command and 2 a
    // function.
    uint32_t status =
        QVHost().Dispatch(fresh.context, is_function ? 2u : 1u, name, target, part_id, first);
    if (status == kQVExecStatusError) {
        (void)ScriptError();
        return nullptr;
    }
    // Written after the dispatch, so sends made by the handler itself can't leave their answer
    // here. A status that is neither normal nor an error counts as not handled, yet the result is
    // still read.
    sEngineModule.message_handled = status == kQVExecStatusNormal;
    return TakeResult(fresh.context);
}

// Runs script text in the target and answers through the result variable, as Send does, but leaves
// the handled flag alone. The fresh context serves only the conversions; DoScript does not receive
// it.
QVValueRef Execute(QVStringRef script, QVObject* target, QVProperListRef arguments) {
    FreshContext fresh;
    QVParameterList list;
    QVParameter* first = nullptr;
    if (!ConvertArguments(fresh.context, arguments, list, first)) return nullptr;
    // Clears an older result, so that a script that sets none gives null.
    gQVResultVariable->ClearValue();
    QVEngineServiceHost* host = gQVMachineHosts.engine_services;
    // What the script changes shows at once when it is done, not piece by piece.
    if (host != nullptr) host->LockScreen();
    uint32_t status = QVHost().DoScript(target, script, first);
    // Comes before the status is examined, so that the lock taken above is given back after a
    // failing script too.
    if (host != nullptr) host->UnlockScreen();
    if (status == kQVExecStatusError) {
        (void)ScriptError();
        return nullptr;
    }
    return TakeResult(fresh.context);
}

// Queued for the object at delay 0, the queue owning the values, and the wait woken.
void Post(QVStringRef message, QVObject* found, QVProperListRef arguments) {
    QVAutoNameRef name;
    QVAutoRef<QVProperListRef> values;
    if (!QVNameCreate(message, name.Out()) || !QVProperListCreateMutable(values.Out())) return;
    FreshContext fresh;
    uint32_t count = arguments != nullptr ? QVProperListGetLength(arguments) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        QVValueRef value = QVValueRetain(QVProperListFetchElementAtIndex(arguments, i));
        bool ok = QVExtensionConvertToScriptValue(fresh.context, value) &&
                  QVProperListPushElementOntoBack(values, value);
        QVValueRelease(value);
        if (!ok) return;
    }
    // The display puts the message's id into the result, which is no answer of a post.
    QVValueRef result = nullptr;
    // True when there was nothing to save as well as when the copy succeeded. A null result then
    // means the variable was empty and has to be cleared again; if the copy failed, the variable
    // is left as the queueing call leaves it.
    bool kept = gQVResultVariable->HasNoValue() || gQVResultVariable->CopyValue(result);
    QVAutoRef<QVProperListRef> fixed;
    if (!values.HandTo(QVProperListCopyAndRelease, fixed.Out())) return;
    bool queued = QVHost().AddTimedMessage(found, name, QVSystemGetCurrentTime(), fixed);
    if (kept) {
        if (result != nullptr) {
            (void)gQVResultVariable->SetValue(result);
            QVValueRelease(result);
        } else {
            gQVResultVariable->ClearValue();
        }
    }
    if (!queued) {
        (void)QVErrorThrowGeneric(QVSTR("too many pending messages"));
        return;
    }
    // A waiting event loop takes the message at once.
    WakeWait();
}

// The children of a script object, collected by the host's visit.
bool AppendChild(void* context, QVObject* child) {
    QVAutoRef<QVValueRef> made;
    return QVEngineScriptObjectCreate(child, 0, made.Out()) &&
           QVProperListPushElementOntoBack(static_cast<QVProperListRef>(context), made.Get());
}

// The path relative to the folder of the object's stack file; false when the stack has none.
bool RelativeToStack(QVObject* object, QVStringRef path, QVStringRef& r_full) {
    QVObject* stack = QVHost().GetStack(object);
    if (stack == nullptr || QVStringIsEmpty(path)) return false;
    QVAutoStringRef file;
    if (!QVHost().CopyFileName(stack, file.Out())) return false;
    // A substack lives in its main stack's file.
    QVObject* main = QVHost().GetOwner(stack);
    // An empty file name alone does not prove a substack: a main stack that was never saved has
    // one too. The owner must therefore be a stack before its file is used.
    if (QVStringIsEmpty(file) && main != nullptr && QVHost().GetKind(main) == kQVObjectKindStack) {
        file.Reset();
        if (!QVHost().CopyFileName(main, file.Out())) return false;
    }
    if (QVStringIsEmpty(file)) return false;
    // Ends up just past the last slash. For the file "/a/b/c.ext" it stops at 5, giving the folder
    // "/a/b/", and the path "./img/x.png" loses its first two characters, so the result is
    // "/a/b/img/x.png". Without a slash there is no folder, and the caller tries another way.
    uint32_t slash = QVStringGetLength(file);
    while (slash > 0 && QVStringGetCharAtIndex(file, slash - 1) != u'/')
        slash -= 1;
    if (slash == 0) return false;
    uint32_t skip = QVStringGetLength(path) >= 2 && QVStringGetCharAtIndex(path, 0) == u'.' &&
                            (QVStringGetCharAtIndex(path, 1) == u'/' ||
                             QVStringGetCharAtIndex(path, 1) == u'\\')
                        ? 2
                        : 0;
    QVAutoStringRef full;
    return QVStringCreateMutable(0, full.Out()) &&
           QVStringAppendSubstring(full, file, QVRange{0, slash}) &&
           QVStringAppendSubstring(full, path, QVRange{skip, QVStringGetLength(path) - skip}) &&
           QVStringCopyAndRelease(full.Take(), r_full);
}

// Accepts a leading slash or a colon as the second character, so "/x" and "C:/x" are absolute
// while "x/y" is not.
bool IsAbsolute(QVStringRef path) {
    uint32_t length = QVStringGetLength(path);
    return (length >= 1 && QVStringGetCharAtIndex(path, 0) == u'/') ||
           (length >= 2 && QVStringGetCharAtIndex(path, 1) == u':');
}

// Tries the folder of the stack's file, then the general path resolution, and finally answers with
// the path unchanged. The result is non-null for a non-null path, and the caller owns it.
QVStringRef ResolvePath(QVStringRef path, QVObject* object) {
    QVStringRef resolved = nullptr;
    if (RelativeToStack(object, path, resolved) || QVPathResolve(path, resolved)) return resolved;
    // Giving the path back as it came is a valid answer, so errors left by the two attempts must
    // not reach the caller.
    QVErrorReset();
    return static_cast<QVStringRef>(QVValueRetain(path));
}

// The getter is a member pointer, so that the four delimiters share this code. Both branches give
// the caller a reference to release: the context's string is retained, the fallback newly created.
void Delimiter(QVStringRef (QVExecContext::*get)() const, const char* fallback,
               QVStringRef* r_delimiter) {
    if (gQVCurrentExecContext != nullptr) {
        *r_delimiter = static_cast<QVStringRef>(QVValueRetain((gQVCurrentExecContext->*get)()));
        return;
    }
    (void)QVStringCreateWithCString(fallback, *r_delimiter);
}

void DropLog() {
    if (sEngineModule.log != nullptr) QVValueRelease(sEngineModule.log);
    sEngineModule.log = nullptr;
}

// The queue's event for the batched log: the whole buffer to the default card, then emptied.
void DispatchLog(bool ran) {
    // The buffer moves into the local and the state is cleared before any script runs. An entry
    // logged by the "logChanged" handler therefore starts a new buffer and posts its own event.
    // When the event is cancelled or there is no card, the local simply drops the text.
    QVAutoStringRef text(sEngineModule.log);
    sEngineModule.log = nullptr;
    sEngineModule.log_pending = false;
    if (!ran || text.Get() == nullptr) return;
    QVObject* stack = QVHost().GetDefaultStack();
    QVObject* card = stack != nullptr ? QVHost().GetCurrentCard(stack) : nullptr;
    if (card == nullptr) return;
    QVAutoNameRef name;
    QVParameterList list;
    // The 10 is the length of the literal and has to change along with it.
    if (!QVNameCreateWithNativeChars("logChanged", 10, name.Out()) || !list.AddValue(text.Get()))
        return;
    QVExecContext context(stack, nullptr, nullptr);
    (void)QVHost().Dispatch(context, 1, name, card, 0, list.Get());
}

// The first entry creates the buffer and later ones follow a line feed, so "a" and then "b" give
// "a\nb" with no break at either end.
void LogDescription(QVStringRef description) {
    bool ok = sEngineModule.log == nullptr
                  ? QVStringCreateMutable(0, sEngineModule.log) &&
                        QVStringAppendFormat(sEngineModule.log, "%@", description)
                  : QVStringAppendFormat(sEngineModule.log, "\n%@", description);
    // An event that is already queued will carry this entry too, as DispatchLog takes the buffer
    // only when it runs.
    if (!ok || sEngineModule.log_pending) return;
    QVEngineServiceHost* host = gQVMachineHosts.engine_services;
    // Without a queue the buffer waits for an entry that finds one.
    if (host == nullptr || !host->PostNotify(DispatchLog)) return;
    sEngineModule.log_pending = true;
}

bool Describe(QVValueRef value, QVStringRef& r_description) {
    return QVValueCopyDescription(value != nullptr ? value : kQVNull, r_description);
}

}  // namespace

extern "C" {

QVTypeInfoRef kQVEngineScriptObjectDoesNotExistErrorTypeInfo = nullptr;
QVTypeInfoRef kQVEngineScriptObjectNoContextErrorTypeInfo = nullptr;
// A count and not a flag, so that blocks can nest: after two disallows and one allow, access is
// still refused.
uint32_t QVEngineScriptAccessBlockCount = 0;

// A filled r_type is left as it is, so repeated calls are harmless. The caller owns the type it
// receives, whether found or created, and QVEngineModuleFinalize releases the two of this module.
bool QVEngineModuleMakeErrorType(const char* name, const char* domain, const char* message,
                                 QVTypeInfoRef& r_type) {
    if (r_type != nullptr) return true;
    QVAutoNameRef type_name, domain_name;
    QVAutoStringRef text;
    if (!QVNameCreateWithNativeChars(name, std::strlen(name), type_name.Out()) ||
        !QVNameCreateWithNativeChars(domain, std::strlen(domain), domain_name.Out()) ||
        !QVStringCreateWithCString(message, text.Out()))
        return false;
    // A second start finds the named type of the first still bound.
    QVTypeInfoRef existing = nullptr;
    if (QVNamedTypeInfoCreate(type_name, existing)) {
        if (QVNamedTypeInfoIsBound(existing)) {
            r_type = existing;
            return true;
        }
        // The name was known but unbound; the creation below binds it.
        QVValueRelease(existing);
    }
    return QVNamedErrorTypeInfoCreate(type_name, domain_name, text, r_type);
}

bool QVEngineModuleInitialize(void) {
    QVEngineScriptAccessBlockCount = 0;
    // Overwrites the log pointer without releasing it, so a restart has to come after
    // QVEngineModuleFinalize, which drops the buffer.
    sEngineModule = EngineModuleState{};
    return QVEngineModuleMakeErrorType("com.tessaly.engine.ScriptObjectDoesNotExistError", "engine",
                                       "object does not exist",
                                       kQVEngineScriptObjectDoesNotExistErrorTypeInfo) &&
           QVEngineModuleMakeErrorType("com.tessaly.engine.ScriptObjectNoContextError", "engine",
                                       "script access not allowed",
                                       kQVEngineScriptObjectNoContextErrorTypeInfo) &&
           QVEngineScriptObjectTypeInfoInitialize();
}

// Releases the log and the two error types. The script object type is not touched here; it has its
// own finalizer. Errors thrown after this point are the generic ones from ThrowOf.
void QVEngineModuleFinalize(void) {
    DropLog();
    sEngineModule.log_pending = false;
    for (QVTypeInfoRef* type : {&kQVEngineScriptObjectDoesNotExistErrorTypeInfo,
                                &kQVEngineScriptObjectNoContextErrorTypeInfo}) {
        if (*type != nullptr) QVValueRelease(*type);
        *type = nullptr;
    }
}

void QVEngineDisallowScriptAccess(void) {
    QVEngineScriptAccessBlockCount += 1;
}

void QVEngineAllowScriptAccess(void) {
    // The test keeps a surplus allow from wrapping the unsigned count round to its maximum, which
    // would block access for good.
    if (QVEngineScriptAccessBlockCount > 0) QVEngineScriptAccessBlockCount -= 1;
}

// A reference that can't be resolved is not an error: the answer is a script object without an
// object, for which the exists test is false. Null is returned only when access is blocked or the
// value can't be made.
QVValueRef QVEngineExecResolveScriptObject(QVStringRef reference) {
    if (!Guarded()) return nullptr;
    FreshContext fresh;
    QVObject* object = nullptr;
    uint32_t part_id = 0;
    QVTokenizer tokenizer;
    if (tokenizer.InitForContext(fresh.context, reference)) {
        QVChunk chunk(false);
        // Failing to parse is an expected outcome here, so errors are suppressed for its duration.
        // No path leaves the block between this and the matching decrement.
        ++gQVSuppressErrors;
        uint32_t token_class = 0;
        // The token test after the parse demands that the text end there, so a valid chunk
        // followed by further words is refused.
        bool found = chunk.Parse(tokenizer, false) == 1 && tokenizer.NextToken(token_class) != 1 &&
                     chunk.GetObjectAndPartId(fresh.context, object, part_id, false);
        --gQVSuppressErrors;
        // The lookup may have written an object before it failed, so success alone decides whether
        // the object is kept.
        if (!found) object = nullptr;
    }
    gQVExecErrors->Clear();
    if (object == nullptr) part_id = 0;
    QVErrorReset();
    QVValueRef made = nullptr;
    if (!QVEngineScriptObjectCreate(object, part_id, made)) return nullptr;
    return made;
}

// Answers false for null, for a value of another type and for a deleted object, and throws in none
// of these cases, unlike Needed.
void QVEngineEvalScriptObjectExists(QVValueRef object, bool* r_exists) {
    *r_exists = object != nullptr && QVValueGetTypeInfo(object) == kQVEngineScriptObjectTypeInfo &&
                QVEngineScriptObjectGetObject(object) != nullptr;
}

void QVEngineEvalScriptObjectDoesNotExist(QVValueRef object, bool* r_does_not_exist) {
    bool exists = false;
    QVEngineEvalScriptObjectExists(object, &exists);
    *r_does_not_exist = !exists;
}

// Writes r_value only on success; otherwise the caller's variable keeps its content. A text that
// names no built-in property is looked up whole as a key in the object's current custom property
// set, where the part id plays no role.
void QVEngineExecGetPropertyOfScriptObject(QVStringRef property, QVValueRef object,
                                           QVValueRef* r_value) {
    if (!Guarded()) return;
    QVObject* found = Needed(object);
    if (found == nullptr) return;
    FreshContext fresh;
    uint32_t id = PropertyIdOf(property);
    QVExecValue value = QVExecValueEmpty();
    bool got;
    if (id == kPropertyCustom) {
        QVAutoNameRef key;
        if (!QVNameCreate(property, key.Out())) return;
        got = QVHost().GetCustomProperty(
            fresh.context, found, QVHost().GetCustomPropertySetName(found), key, nullptr, value);
    } else {
        got = QVHost().GetProperty(fresh.context, found, PartOf(object), id, nullptr, false, value);
    }
    // The call can report failure by its return value or through the context, so both are tested.
    // The collected script errors are cleared and replaced by one thrown error, the form that
    // module code can catch.
    if (!got || fresh.context.HasError()) {
        QVExecValueRelease(value);
        gQVExecErrors->Clear();
        (void)ScriptError();
        return;
    }
    QVValueRef converted = nullptr;
    if (fresh.context.ConvertExecValue(value, kQVExecValueKindValueRef, &converted))
        *r_value = converted;
}

void QVEngineExecSetPropertyOfScriptObject(QVValueRef value, QVStringRef property,
                                           QVValueRef object) {
    if (!Guarded()) return;
    QVObject* found = Needed(object);
    if (found == nullptr) return;
    FreshContext fresh;
    // A null value is stored as the null value. The extra reference is needed because the
    // conversion may replace what the variable holds.
    QVValueRef held = QVValueRetain(value != nullptr ? value : kQVNull);
    if (!QVExtensionConvertToScriptValue(fresh.context, held)) {
        QVValueRelease(held);
        return;
    }
    QVExecValue converted = QVExecValueEmpty();
    // The reference in held now belongs to converted, so from here on every exit releases
    // converted and none releases held.
    QVExecValueAdoptValueRef(converted, held);
    uint32_t id = PropertyIdOf(property);
    bool set;
    if (id == kPropertyCustom) {
        QVAutoNameRef key;
        if (!QVNameCreate(property, key.Out())) {
            QVExecValueRelease(converted);
            return;
        }
        set = QVHost().SetCustomProperty(fresh.context, found,
                                         QVHost().GetCustomPropertySetName(found), key, nullptr,
                                         converted);
    } else {
        set = QVHost().SetProperty(fresh.context, found, PartOf(object), id, nullptr, false,
                                   converted);
    }
    QVExecValueRelease(converted);
    if (!set || fresh.context.HasError()) {
        gQVExecErrors->Clear();
        (void)ScriptError();
    }
}

// An object without an owner gives a script object that doesn't exist, not an error. The owner
// takes over the child's part id.
void QVEngineEvalOwnerOfScriptObject(QVValueRef object, QVValueRef* r_owner) {
    QVObject* found = Needed(object);
    if (found == nullptr) return;
    QVObject* owner = QVHost().GetOwner(found);
    QVEngineServiceHost* host = gQVMachineHosts.engine_services;
    // A main stack's owner is no object a script names.
    if (host != nullptr ? host->IsMainStack(found)
                        : QVHost().GetKind(found) == kQVObjectKindStack && owner != nullptr &&
                              QVHost().GetKind(owner) != kQVObjectKindStack)
        owner = nullptr;
    QVValueRef made = nullptr;
    if (QVEngineScriptObjectCreate(owner, owner != nullptr ? PartOf(object) : 0, made))
        *r_owner = made;
}

QVValueRef QVEngineExecSendToScriptObject(bool is_function, QVStringRef message,
                                          QVValueRef target) {
    return QVEngineExecSendToScriptObjectWithArguments(is_function, message, target, nullptr);
}

QVValueRef QVEngineExecSendToScriptObjectWithArguments(bool is_function, QVStringRef message,
                                                       QVValueRef target,
                                                       QVProperListRef arguments) {
    if (!Guarded()) return nullptr;
    QVObject* found = Needed(target);
    if (found == nullptr) return nullptr;
    return Send(is_function, message, found, PartOf(target), arguments);
}

void QVEngineExecPostToScriptObject(QVStringRef message, QVValueRef target) {
    QVEngineExecPostToScriptObjectWithArguments(message, target, nullptr);
}

void QVEngineExecPostToScriptObjectWithArguments(QVStringRef message, QVValueRef target,
                                                 QVProperListRef arguments) {
    if (!Guarded()) return;
    QVObject* found = Needed(target);
    if (found == nullptr) return;
    Post(message, found, arguments);
}

void QVEngineEvalMessageWasHandled(bool* r_handled) {
    *r_handled = sEngineModule.message_handled;
}

void QVEngineEvalMessageWasNotHandled(bool* r_not_handled) {
    *r_not_handled = !sEngineModule.message_handled;
}

// Names the object of the running script context. Outside of any script the object is null, and
// the caller gets a script object that doesn't exist.
void QVEngineEvalCaller(QVValueRef* r_caller) {
    QVObject* object =
        gQVCurrentExecContext != nullptr ? gQVCurrentExecContext->GetObject() : nullptr;
    QVValueRef made = nullptr;
    if (QVEngineScriptObjectCreate(object, 0, made)) *r_caller = made;
}

QVValueRef QVEngineExecExecuteScript(QVStringRef script) {
    return QVEngineExecExecuteScriptInScriptObjectWithArguments(script, nullptr, nullptr);
}

QVValueRef QVEngineExecExecuteScriptWithArguments(QVStringRef script, QVProperListRef arguments) {
    return QVEngineExecExecuteScriptInScriptObjectWithArguments(script, nullptr, arguments);
}

QVValueRef QVEngineExecExecuteScriptInScriptObject(QVStringRef script, QVValueRef target) {
    return QVEngineExecExecuteScriptInScriptObjectWithArguments(script, target, nullptr);
}

QVValueRef QVEngineExecExecuteScriptInScriptObjectWithArguments(QVStringRef script,
                                                                QVValueRef target,
                                                                QVProperListRef arguments) {
    if (!Guarded()) return nullptr;
    // A null target means the default one, but a target that was given and is gone is an error and
    // does not fall back.
    QVObject* found = target != nullptr ? Needed(target) : DefaultTarget();
    return found != nullptr ? Execute(script, found, arguments) : nullptr;
}

void QVEngineEvalTheColumnDelimiter(QVStringRef* r_delimiter) {
    Delimiter(&QVExecContext::GetColumnDelimiter, "\t", r_delimiter);
}

void QVEngineEvalTheRowDelimiter(QVStringRef* r_delimiter) {
    Delimiter(&QVExecContext::GetRowDelimiter, "\n", r_delimiter);
}

void QVEngineEvalTheLineDelimiter(QVStringRef* r_delimiter) {
    Delimiter(&QVExecContext::GetLineDelimiter, "\n", r_delimiter);
}

void QVEngineEvalTheItemDelimiter(QVStringRef* r_delimiter) {
    Delimiter(&QVExecContext::GetItemDelimiter, ",", r_delimiter);
}

// Code that runs outside a module, or in one without resources, gets the null value, so r_folder
// is written in either case.
void QVEngineEvalMyResourcesFolder(QVValueRef* r_folder) {
    QVScriptModule* module = QVScriptGetCurrentModule();
    QVStringRef folder = nullptr;
    if (module != nullptr && QVExtensionGetResourcePath(module, folder))
        *r_folder = folder;
    else
        *r_folder = QVValueRetain(kQVNull);
}

}  // extern "C"

extern "C" {

void QVEngineExecLog(QVValueRef value) {
    QVAutoStringRef description;
    if (Describe(value, description.Out())) LogDescription(description);
}

// Returns a borrowed pointer, null while nothing is logged. It must not be released, and it stops
// being valid when DispatchLog or DropLog takes the buffer.
QVStringRef QVEngineModuleGetPendingLog(void) {
    return sEngineModule.log;
}

// Replaces each "%@" with the description of the next value. "a=%@ b=%@" with the single value 1
// becomes "a=1 b=<overflow>"; surplus values are ignored, and one that can't be described appears
// as "<unknown>".
void QVEngineExecLogWithValues(QVStringRef format, QVProperListRef values) {
    QVAutoStringRef built;
    if (!QVStringCreateMutable(0, built.Out())) return;
    uint32_t length = QVStringGetLength(format);
    uint32_t count = values != nullptr ? QVProperListGetLength(values) : 0;
    uint32_t next = 0;
    for (uint32_t i = 0; i < length; ++i) {
        char16_t c = QVStringGetCharAtIndex(format, i);
        // A percent sign at the end or before any other character is copied as it stands. The end
        // test comes before the look at i + 1, which would otherwise read past the text.
        if (c != u'%' || i + 1 == length || QVStringGetCharAtIndex(format, i + 1) != u'@') {
            if (!QVStringAppendChar(built, c)) return;
            continue;
        }
        // Steps over the "@"; the loop's own increment then leaves the pair behind.
        i += 1;
        bool ok;
        if (next >= count) {
            ok = QVStringAppendFormat(built, "<overflow>");
        } else {
            QVAutoStringRef description;
            ok = Describe(QVProperListFetchElementAtIndex(values, next++), description.Out())
                     ? QVStringAppendFormat(built, "%@", description.Get())
                     : QVStringAppendFormat(built, "<unknown>");
        }
        if (!ok) return;
    }
    QVEngineExecLog(built);
}

// A missing host, a null callback and a refusal by the host all end in the out-of-memory error,
// with r_action unwritten. On success it is an opaque token for QVEngineRemoveRunloopAction.
void QVEngineAddRunloopAction(void* callback, void* context, void** r_action) {
    QVEngineServiceHost* host = gQVMachineHosts.engine_services;
    QVRunloopAction* action =
        host != nullptr && callback != nullptr
            ? host->AddRunloopAction(reinterpret_cast<QVRunloopCallback>(callback), context)
            : nullptr;
    if (action == nullptr) {
        (void)QVErrorThrowOutOfMemory();
        return;
    }
    *r_action = action;
}

void QVEngineRemoveRunloopAction(void* action) {
    QVEngineServiceHost* host = gQVMachineHosts.engine_services;
    if (host != nullptr && action != nullptr)
        host->RemoveRunloopAction(static_cast<QVRunloopAction*>(action));
}

// Returns true even when there is no host to wait with, in which case it comes back at once.
bool QVEngineRunloopWait(void) {
    if (QVEngineServiceHost* host = gQVMachineHosts.engine_services) host->Wait(60);
    return true;
}

// Pushes the same empty notification as WakeWait but reports whether the push succeeded.
bool QVEngineRunloopBreakWait(void) {
    return QVNotifyPush(WakeNothing, nullptr, false, true, false);
}

}  // extern "C"

extern "C" {

// With no service host the list is empty and not an error. The visit fills a mutable list and the
// caller gets an immutable copy; r_children stays unwritten if any step fails.
void QVEngineEvalChildrenOfScriptObject(QVValueRef object, QVProperListRef* r_children) {
    QVObject* found = Needed(object);
    if (found == nullptr) return;
    QVAutoRef<QVProperListRef> children;
    if (!QVProperListCreateMutable(children.Out())) return;
    QVEngineServiceHost* host = gQVMachineHosts.engine_services;
    if (host != nullptr && !host->VisitChildren(found, PartOf(object), AppendChild, children.Get()))
        return;
    QVProperListRef fixed = nullptr;
    if (children.HandTo(QVProperListCopyAndRelease, fixed)) *r_children = fixed;
}

QVValueRef QVEngineExecSend(bool is_function, QVStringRef message) {
    return QVEngineExecSendWithArguments(is_function, message, nullptr);
}

QVValueRef QVEngineExecSendWithArguments(bool is_function, QVStringRef message,
                                         QVProperListRef arguments) {
    QVObject* target = DefaultTarget();
    return target != nullptr ? Send(is_function, message, target, 0, arguments) : nullptr;
}

void QVEngineExecPost(QVStringRef message) {
    QVEngineExecPostWithArguments(message, nullptr);
}

void QVEngineExecPostWithArguments(QVStringRef message, QVProperListRef arguments) {
    // A child widget tells its owner widget at once, through the owner's "On" handler.
    QVValueRef widget = gQVCurrentWidget;
    // Only a widget that sits inside another takes this branch. A root widget, or code outside a
    // widget, goes on to the default target and has the message queued.
    if (widget != nullptr && !QVWidgetIsRoot(widget) && QVWidgetGetOwner(widget) != nullptr &&
        gQVWidgetControlHost != nullptr) {
        QVAutoStringRef text;
        QVAutoNameRef handler;
        QVAutoRef<QVProperListRef> none;
        if (arguments == nullptr) {
            // The owner's handler is called with a real list even when there are no arguments. The
            // auto reference keeps the empty one alive until the call is over.
            if (!QVProperListCreate(nullptr, 0, none.Out())) return;
            arguments = none.Get();
        }
        // The message "Clicked" calls the handler "OnClicked". The return that follows applies
        // even if the name could not be built, so a child widget's message is not posted to the
        // host control as well.
        if (QVStringFormat(text.Out(), "On%@", message) && QVNameCreate(text, handler.Out()))
            (void)gQVWidgetControlHost->CallOwnerHandler(widget, handler, arguments);
        return;
    }
    if (QVObject* target = DefaultTarget()) Post(message, target, arguments);
}

void QVEngineEvalKeyIsDown(uint32_t key, bool from_event, bool* r_down) {
    // Indexed by key; keys 1 and 2 share a bit. With a state of 6, which is 2 + 4, keys 1, 2 and 3
    // are down and keys 0 and 4 are up. A key of 5 or more is outside the table and reported as
    // up.
    static const uint32_t kBits[] = {1, 2, 2, 4, 128};
    if (key >= sizeof(kBits) / sizeof(kBits[0])) {
        *r_down = false;
        return;
    }
    QVEngineServiceHost* host = gQVMachineHosts.engine_services;
    // The event's state is what was recorded with it, while the host is asked for the state at
    // this moment. With no host to ask, no key is down.
    uint32_t state = from_event ? gQVModifierState : host != nullptr ? host->QueryModifiers() : 0;
    *r_down = (state & kBits[key]) != 0;
}

QVStringRef QVEngineExecResolveFilePath(QVStringRef path) {
    return QVEngineExecResolveFilePathRelativeToObject(path, nullptr);
}

QVStringRef QVEngineExecResolveFilePathRelativeToObject(QVStringRef path, QVValueRef object) {
    if (!Guarded()) return nullptr;
    // A given object is checked before the path is looked at, so a deleted one throws even for an
    // absolute path. A null object is no error and leads to the default target further down.
    QVObject* found = object != nullptr ? Needed(object) : nullptr;
    if (object != nullptr && found == nullptr) return nullptr;
    // An absolute path needs no stack, so not even a default one.
    if (IsAbsolute(path)) return static_cast<QVStringRef>(QVValueRetain(path));
    if (found == nullptr) found = DefaultTarget();
    return found != nullptr ? ResolvePath(path, found) : nullptr;
}

}  // extern "C"
