// The copy every control class makes for a new owner.
#pragma once

#include <new>

#include "engine/objects/control.h"

// A copy of the control with its id, owned by the owner; none when memory runs out.
template <typename Control>
QVControl* QVControlCopyFor(const Control& source, QVObject* owner) {
    auto copy = new (std::nothrow) Control(source);
    if (copy == nullptr) return nullptr;
    copy->SetId(source.GetId());
    copy->SetOwner(owner);
    return copy;
}
