// The model's questions about stacks that do not start from a stack of the stack class.
#include "engine/objects/stack_base.h"

#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/script/object_handle.h"

// Looked up anew on each call and not kept, so a service installed later is seen by the next call;
// each caller tests for none.
QVStackService* QVStackServiceGet() {
    QVDispatcher* dispatcher = QVDispatcherGet();
    return dispatcher != nullptr ? dispatcher->GetStackService() : nullptr;
}

// Once the object counts as a stack its answer is final: none from its own search does not lead on
// to the service.
QVObject* QVStackFindByNameFrom(QVObject* stack, QVNameRef name) {
    if (QVStackBase* from = QVAsStack(stack)) return from->FindStackByName(name);
    QVStackService* service = QVStackServiceGet();
    return service != nullptr ? service->FindStackByName(name) : nullptr;
}

// Without a stack this asks the dispatcher itself, not the service, so it needs no stacks layer.
QVObject* QVStackFindByIdFrom(QVObject* stack, uint32_t id) {
    if (QVStackBase* from = QVAsStack(stack)) return from->FindStackById(id);
    QVDispatcher* dispatcher = QVDispatcherGet();
    return dispatcher != nullptr ? dispatcher->FindStackById(id) : nullptr;
}

bool QVStackShowsInvisibleObjects(QVObject* object) {
    QVObjectHandle* handle = object->GetStackHandle();
    if (handle == nullptr) return false;
    QVStackBase* stack = QVAsStack(handle->Get());
    bool shows = stack != nullptr && stack->ShowsInvisibleObjects();
    // The answer is already in shows, as the stack is reached through the handle and must be asked
    // before the release.
    handle->Release();
    return shows;
}

// The fallbacks replace only a null object. One that is given but is no stack stays, fails
// QVAsStack at the end, and no cursor changes.
void QVStackResetCursor(QVObject* object, bool forget_built_in) {
    QVPoint where;
    if (object == nullptr && gQVDisplay != nullptr)
        object = gQVDisplay->GetMouseStackAndLocation(where);
    // Reached with null when there is no display or the mouse is over no stack.
    if (object == nullptr && gQVDefaultStack != nullptr) object = gQVDefaultStack->Get();
    if (QVStackBase* stack = QVAsStack(object)) stack->ApplyToolCursor(forget_built_in);
}

void QVStackSetTextPointer(QVObject* stack, QVTextPointer pointer) {
    if (QVStackService* service = QVStackServiceGet()) service->SetTextPointer(stack, pointer);
}

void QVStackSetTooltipText(QVStringRef text) {
    if (QVStackService* service = QVStackServiceGet()) service->SetTooltipText(text);
}

void QVStackHideTooltip(void) {
    if (QVStackService* service = QVStackServiceGet()) service->HideTooltip();
}

// False without a service, so the key counts as not taken.
bool QVStackHandleAccelerator(uint32_t key) {
    QVStackService* service = QVStackServiceGet();
    return service != nullptr && service->HandleAccelerator(key);
}

QVObject* QVStackNextOpen(QVObject* after) {
    QVStackService* service = QVStackServiceGet();
    return service != nullptr ? service->NextOpenStack(after) : nullptr;
}
