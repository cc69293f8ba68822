#include "engine/vm/engine_module.h"

#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/variable.h"
#include "engine/vm/machine_hosts.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/record.h"
#include "foundation/string.h"

namespace {

struct Payload {
    QVObjectHandle* handle;
    uint32_t part_id;
};

Payload& PayloadOf(QVValueRef value) {
    return *static_cast<Payload*>(QVValueGetCustomPayload(value));
}

void ScriptObjectDestroy(QVValueRef value) {
    if (QVObjectHandle* handle = PayloadOf(value).handle) handle->Release();
}

bool ScriptObjectCopy(QVValueRef value, bool release, QVValueRef& r_copy) {
    r_copy = release ? value : QVValueRetain(value);
    return true;
}

bool ScriptObjectEqual(QVValueRef left, QVValueRef right) {
    return PayloadOf(left).handle == PayloadOf(right).handle &&
           PayloadOf(left).part_id == PayloadOf(right).part_id;
}

uint32_t ScriptObjectHash(QVValueRef value) {
    return QVHashUInt64(PayloadOf(value).part_id) ^
           QVHashPointer(QVEngineScriptObjectGetObject(value));
}

bool ScriptObjectDescribe(QVValueRef value, QVStringRef& r_description) {
    QVObject* object = QVEngineScriptObjectGetObject(value);
    if (object == nullptr)
        return QVStringCreateWithCString("<deleted script object>", r_description);
    return QVStringFormat(r_description, "<script object %u>", QVHost().GetId(object));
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

bool StoreNumber(QVArrayRef array, const char* key, double value) {
    QVAutoRef<QVNumberRef> number;
    return QVNumberCreateWithReal(value, number.Out()) &&
           QVArrayStoreValue(array, false, QVNAME(key), number);
}

// Stores the list that make gives under the key.
template <typename Make>
bool StoreList(QVArrayRef array, const char* key, Make make) {
    QVProperListRef list = nullptr;
    if (!make(list)) return false;
    bool stored = QVArrayStoreValue(array, false, QVNAME(key), list);
    QVValueRelease(list);
    return stored;
}

struct Describing {
    QVArrayRef handlers;
    bool full;
};

bool DescribeHandler(void* context, uint32_t kind, QVHandler* handler, bool) {
    static const char* const kTypes[] = {"command", "function", "getprop",
                                         "setprop", "before",   "after"};
    auto& describing = *static_cast<Describing*>(context);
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

bool AppendVariableName(void* context, QVVariable* variable) {
    return QVProperListPushElementOntoBack(static_cast<QVProperListRef>(context),
                                           variable->GetName());
}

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

bool QVEngineScriptObjectTypeInfoInitialize(void) {
    if (kQVEngineScriptObjectTypeInfo != nullptr) return true;
    QVNameRef name = QVNAME("com.tessaly.engine.ScriptObject");
    return name != nullptr && QVNamedCustomTypeInfoCreate(name, kQVNullTypeInfo, &kCallbacks,
                                                          kQVEngineScriptObjectTypeInfo);
}

void QVEngineScriptObjectTypeInfoFinalize(void) {
    QVValueRelease(kQVEngineScriptObjectTypeInfo);
    kQVEngineScriptObjectTypeInfo = nullptr;
}

QVTypeInfoRef QVEngineScriptObjectTypeInfo(void) {
    return kQVEngineScriptObjectTypeInfo;
}

bool QVEngineScriptObjectCreate(QVObject* object, uint32_t part_id, QVValueRef& r_value) {
    if (kQVEngineScriptObjectTypeInfo == nullptr) return false;
    QVObjectHandle* handle = nullptr;
    if (object != nullptr) {
        handle = QVHost().GetHandle(object);
        if (handle == nullptr) return false;
        handle->Retain();
    }
    QVValueRef value;
    if (!QVValueCreateCustom(kQVEngineScriptObjectTypeInfo, sizeof(Payload), value)) {
        if (handle != nullptr) handle->Release();
        return false;
    }
    PayloadOf(value) = Payload{handle, part_id};
    r_value = value;
    return true;
}

QVObject* QVEngineScriptObjectGetObject(QVValueRef value) {
    QVObjectHandle* handle = PayloadOf(value).handle;
    return handle != nullptr ? handle->Get() : nullptr;
}

bool QVEngineExecDescribeScriptOfScriptObject(QVExecContext& context, QVValueRef script_object,
                                              bool full_detail, QVArrayRef& r_description) {
    QVObject* object = QVEngineScriptObjectGetObject(script_object);
    QVAutoArrayRef description, handlers, constants;
    QVHandlerList* list = nullptr;
    QVEngineModuleHost* host = gQVMachineHosts.engine_module;
    bool valid = object != nullptr && host != nullptr && host->CompiledScript(object, list);
    bool ok = object != nullptr && QVArrayCreateMutable(description.Out()) &&
              StoreBool(description, "valid", valid);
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
        Describing describing{nullptr, full_detail};
        ok = QVArrayCreateMutable(handlers.Out());
        describing.handlers = handlers;
        ok = ok && (list == nullptr || list->ForEachHandler(DescribeHandler, &describing, false)) &&
             QVArrayStoreValue(description, false, QVNAME("handlers"), handlers);
    }
    if (!ok || !description.HandTo(QVArrayCopyAndRelease, r_description)) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    return true;
}

}  // extern "C"
