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
    known_kind_ = control->GetType();
}

void QVObjectPointer::SetId(uint32_t id) {
    Unbind();
    id_ = id;
    known_kind_ = 0;
}

void QVObjectPointer::Unbind() {
    QVObjectHandleClear(control_);
}

void QVObjectPointer::Resolve() {
    if (control_ != nullptr || owner_ == nullptr || owner_->Get() == nullptr) return;
    QVObjectHandle* stack = owner_->Get()->GetStackHandle();
    if (stack == nullptr) return;
    ResolveIn(QVAsStack(stack->Get()));
    stack->Release();
}

void QVObjectPointer::ResolveIn(QVStackBase* stack) {
    if (control_ != nullptr || stack == nullptr) return;
    if (QVObject* found = stack->FindControlById(kQVObjectKindAnyControl, id_, false)) {
        QVObjectHandleAssign(control_, found);
        known_kind_ = found->GetType();
    }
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

QVControl* QVObjectPointer::GetIn(QVStackBase* stack) {
    if (owner_ == nullptr || owner_->Get() == nullptr) return nullptr;
    ResolveIn(stack);
    return control_ != nullptr ? static_cast<QVControl*>(control_->Get()) : nullptr;
}

bool QVObjectPointer::Visit(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor) {
    QVControl* control = Get();
    return control == nullptr || control->Visit(options, part_id, visitor);
}
