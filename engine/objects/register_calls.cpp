// The object model's entries in the tables of upward calls, and the registration of every layer.
#include "engine/objects/register_calls.h"

#include "engine/exec/register_calls.h"
#include "engine/objects/object.h"
#include "engine/script/layer_calls.h"
#include "engine/syntax/register_calls.h"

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

}  // namespace

extern "C" {

void QVObjectsRegisterCalls(void) {
    gQVObjectCalls = {GetHandle, HandleMessage, ExecHandler};
}

void QVEngineRegisterLayers(void) {
    QVExecRegisterCalls();
    QVSyntaxRegisterCalls();
    QVObjectsRegisterCalls();
}

}  // extern "C"
