// The object model's entries in the tables of upward calls.
#include "engine/objects/register_calls.h"

#include "engine/objects/deferred_actions.h"
#include "engine/objects/deletion_pool.h"
#include "engine/objects/globals.h"
#include "engine/objects/object.h"
#include "engine/platform/display.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/parameter.h"
#include "engine/script/property.h"

namespace {

QVObjectHandle* GetHandle(QVObject* object) {
    return object->GetHandle();
}

uint32_t HandleMessage(QVObject* object, uint32_t kind, QVNameRef name, QVParameter* parameters,
                       QVObject* passing) {
    return object->HandleMessage(kind, name, parameters, passing);
}

uint32_t ExecHandler(QVObject* object, QVHandler* handler, QVParameter* parameters) {
    return object->ExecHandler(handler, parameters);
}

bool GetProperty(QVExecContext& context, QVObject* object, uint32_t part_id, uint32_t property,
                 QVNameRef key, bool effective, QVExecValue& r_value) {
    return object->GetProperty(context, part_id, property, key, effective, r_value);
}

bool SetProperty(QVExecContext& context, QVObject* object, uint32_t part_id, uint32_t property,
                 QVNameRef key, bool effective, QVExecValue& x_value) {
    if (!object->SetProperty(context, part_id, property, key, effective, x_value)) return false;
    object->SignalChanged(property);
    return true;
}

bool GetCustomProperty(QVExecContext& context, QVObject* object, QVNameRef set, QVNameRef property,
                       QVProperListRef key_path, QVExecValue& r_value) {
    return object->GetCustomProperty(context, set, property, key_path, r_value);
}

bool SetCustomProperty(QVExecContext& context, QVObject* object, QVNameRef set, QVNameRef property,
                       QVProperListRef key_path, QVExecValue& x_value) {
    if (!object->SetCustomProperty(context, set, property, key_path, x_value)) return false;
    object->SignalChanged(kQVPropertyCustom);
    return true;
}

QVNameRef GetCustomPropertySetName(QVObject* object) {
    return object->GetCustomPropertySetName();
}

void RetainHandle(QVObjectHandle* handle) {
    handle->Retain();
}

void ReleaseHandle(QVObjectHandle* handle) {
    handle->Release();
}

QVObject* GetObject(QVObjectHandle* handle) {
    return handle->Get();
}

// A timed message's parameters become the parameters of the object's Timer.
void Deliver(QVObject* object, QVNameRef message, QVValueRef first, QVValueRef second) {
    QVParameter second_parameter;
    QVParameter first_parameter;
    QVParameter* parameters = nullptr;
    if (second != nullptr) {
        second_parameter.SetValueRef(second);
        first_parameter.next = &second_parameter;
    }
    if (first != nullptr || second != nullptr) {
        first_parameter.SetValueRef(first != nullptr ? first : kQVNull);
        parameters = &first_parameter;
    }
    object->Timer(message, parameters);
}

}  // namespace

extern "C" {

void QVObjectsRegisterCalls(void) {
    gQVObjectCalls = {GetHandle,
                      HandleMessage,
                      ExecHandler,
                      &QVEnginePendingActions,
                      QVEngineRunDeferredActions,
                      QVObjectGlobalsReset,
                      GetProperty,
                      SetProperty,
                      GetCustomProperty,
                      SetCustomProperty,
                      GetCustomPropertySetName};
    gQVDisplayObjectCalls = {GetHandle, RetainHandle,       ReleaseHandle,    GetObject,
                             Deliver,   QVDeletionPoolPush, QVDeletionPoolPop};
}

}  // extern "C"
