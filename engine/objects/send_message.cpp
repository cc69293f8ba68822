// Sending a message to an object.
#include "engine/objects/globals.h"
#include "engine/objects/object.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/parameter.h"

uint32_t QVObject::SendMessage(QVNameRef name, QVParameter* parameters, bool, bool, bool) {
    if (gQVLockMessages || (state_ & kQVObjectStateNoMessages) != 0 || GetOwner() == nullptr)
        return kQVExecStatusNotHandled;
    // The message stays with the object until the message path takes it on.
    QVDeletionPool* saved;
    EnterOuterDeletionPool(saved);
    uint32_t status = HandleMessage(kQVHandlerKindMessage, name, parameters, nullptr);
    LeaveOuterDeletionPool(saved);
    return status;
}

uint32_t QVObject::SendMessageWithNumber(QVNameRef name, int32_t number) {
    QVParameter parameter;
    parameter.SetReal(number);
    return SendMessage(name, &parameter);
}

uint32_t QVObject::SendIfHandled(uint8_t presence_bit, QVNameRef name) {
    // Nothing to send is no failure.
    if ((handler_presence_ & presence_bit) == 0) return kQVExecStatusNormal;
    return SendMessage(name, nullptr);
}
