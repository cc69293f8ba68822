// Object pointers: lazy resolution of a control by id through the card's stack.
#include "engine/objects/object_pointer.h"

#include "engine/objects/control.h"
#include "engine/objects/globals.h"
#include "engine/objects/stack_base.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"

QVObjectPointer::~QVObjectPointer() {
    QVObjectHandleClear(control_);
    QVObjectHandleClear(owner_);
}

void QVObjectPointer::SetOwner(QVObject* card) {
    QVObjectHandleAssign(owner_, card);
}

void QVObjectPointer::SetObject(QVControl* control) {
    QVObjectHandleAssign(control_, control);
    id_ = control->GetId();
}

void QVObjectPointer::SetId(uint32_t id) {
    Unbind();
    id_ = id;
}

void QVObjectPointer::Unbind() {
    QVObjectHandleClear(control_);
}

void QVObjectPointer::Resolve() {
    if (control_ != nullptr || owner_ == nullptr || owner_->Get() == nullptr) return;
    QVObjectHandle* stack = owner_->Get()->GetStackHandle();
    if (stack == nullptr) return;
    QVStackBase* as_stack = QVAsStack(stack->Get());
    if (QVObject* found = as_stack != nullptr
                              ? as_stack->FindControlById(kQVObjectKindAnyControl, id_, false)
                              : nullptr)
        QVObjectHandleAssign(control_, found);
    stack->Release();
}

QVObjectHandle* QVObjectPointer::GetHandle() {
    Resolve();
    if (control_ != nullptr) control_->Retain();
    return control_;
}

QVControl* QVObjectPointer::Get() {
    Resolve();
    return control_ != nullptr ? static_cast<QVControl*>(control_->Get()) : nullptr;
}

bool QVObjectPointer::Visit(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor) {
    QVControl* control = Get();
    return control == nullptr || control->Visit(options, part_id, visitor);
}
