// Object pointers: lazy resolution of a control by id through the card's stack.
#include "engine/objects/object_pointer.h"

#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/globals.h"
#include "engine/objects/stack_base.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"

namespace {

// Null for a missing handle, a handle whose object is gone, or an owner that is not a card, so in
// those cases no bound count changes.
QVCard* OwningCard(QVObjectHandle* owner) {
    QVObject* object = owner != nullptr ? owner->Get() : nullptr;
    return object != nullptr && object->GetType() == kQVObjectKindCard
               ? static_cast<QVCard*>(object)
               : nullptr;
}

}  // namespace

QVObjectPointer::~QVObjectPointer() {
    // Must come before the owner's handle is cleared, since Unbind reaches the card through owner_
    // to lower its count.
    Unbind();
    QVObjectHandleClear(owner_);
}

void QVObjectPointer::SetOwner(QVObject* card) {
    bool bound = control_ != nullptr;
    // A bound pointer takes its count along: the old card is told before owner_ is overwritten,
    // the new one after.
    if (bound)
        if (QVCard* old = OwningCard(owner_)) old->CountBoundPointer(false);
    QVObjectHandleAssign(owner_, card);
    if (bound)
        if (QVCard* owner = OwningCard(owner_)) owner->CountBoundPointer(true);
}

void QVObjectPointer::Bind(QVObject* control) {
    bool was_bound = control_ != nullptr;
    QVObjectHandleAssign(control_, control);
    // Only the step from unbound to bound counts; rebinding from one control to another leaves the
    // card's count at one for this pointer.
    if (!was_bound && control_ != nullptr)
        if (QVCard* owner = OwningCard(owner_)) owner->CountBoundPointer(true);
}

void QVObjectPointer::SetObject(QVControl* control) {
    Bind(control);
    id_ = control->GetId();
    known_kind_ = control->GetType();
}

void QVObjectPointer::SetId(uint32_t id) {
    Unbind();
    id_ = id;
    // The kind belonged to the old id, so it is unknown until the next successful search.
    known_kind_ = 0;
}

void QVObjectPointer::Unbind() {
    // Keeps a repeated call from lowering the card's count twice.
    if (control_ == nullptr) return;
    QVObjectHandleClear(control_);
    if (QVCard* owner = OwningCard(owner_)) owner->CountBoundPointer(false);
}

void QVObjectPointer::Resolve() {
    if (control_ != nullptr || owner_ == nullptr || owner_->Get() == nullptr) return;
    QVObjectHandle* stack = owner_->Get()->GetStackHandle();
    if (stack == nullptr) return;
    ResolveIn(QVAsStack(stack->Get()));
    // Balances the reference GetStackHandle gave us; the stack is not used after this.
    stack->Release();
}

void QVObjectPointer::ResolveIn(QVStackBase* stack) {
    if (control_ != nullptr || stack == nullptr) return;
    // A failed search leaves the pointer unbound, so the next call searches again.
    if (QVObject* found = stack->FindControlById(kQVObjectKindAnyControl, id_, false)) {
        Bind(found);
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
    // Unlike Get, this returns null without a live owner even when the pointer is already bound.
    if (owner_ == nullptr || owner_->Get() == nullptr) return nullptr;
    ResolveIn(stack);
    return control_ != nullptr ? static_cast<QVControl*>(control_->Get()) : nullptr;
}

bool QVObjectPointer::Visit(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor) {
    QVControl* control = Get();
    return control == nullptr || control->Visit(options, part_id, visitor);
}
