// The walk over a group's ring of children that the group's own files share.
#pragma once

#include "engine/objects/control.h"

// Calls the operation on each child of the ring from head, which the operation may unlink.
template <typename Operation>
void QVGroupEachChild(QVControl* head, Operation operation) {
    if (head == nullptr) return;
    QVControl* child = head;
    do {
        QVControl* next = static_cast<QVControl*>(child->next);
        operation(child);
        child = next;
    } while (child != head);
}
