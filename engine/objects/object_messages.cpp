// The object's side of messages: the base handles nothing, and runs a handler it is given.
#include "engine/objects/object.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "foundation/error.h"

uint32_t QVObject::HandleMessage(uint32_t, QVNameRef, QVParameter*, QVObject*) {
    return kQVExecStatusNotHandled;
}

uint32_t QVObject::ExecHandler(QVHandler* handler, QVParameter* parameters) {
    QVExecContext context;
    context.InitWithHandler(this, handler->GetHandlerList(), handler);
    // The context holds the object's handle, which may not have been made.
    if (context.GetObject() != this) {
        QVErrorThrowOutOfMemory();
        return kQVExecStatusError;
    }
    // The context of the innermost running handler, for those who ask for it.
    QVCurrentExecContextScope current(&context);
    return handler->Exec(context, parameters);
}
