// Groups pass what concerns every control of a card down to their children: references being
// cleared, the tool, the view and the window, fonts and accelerators.
#include "engine/controls/group.h"

namespace {

template <typename Operation>
void ForEachChild(QVControl* head, Operation operation) {
    if (head == nullptr) return;
    QVControl* child = head;
    do {
        QVControl* next = static_cast<QVControl*>(child->next);
        operation(child);
        child = next;
    } while (child != head);
}

}  // namespace

void QVGroup::ClearReferences() {
    ForEachChild(controls_, [](QVControl* child) { child->ClearReferences(); });
    QVControl::ClearReferences();
}

void QVGroup::Recompute() {
    ForEachChild(controls_, [](QVControl* child) { child->Recompute(); });
}

void QVGroup::ToolChanged(uint32_t tool) {
    QVControl::ToolChanged(tool);
    ForEachChild(controls_, [tool](QVControl* child) { child->ToolChanged(tool); });
}

void QVGroup::ViewTransformChanged() {
    QVControl::ViewTransformChanged();
    ForEachChild(controls_, [](QVControl* child) { child->ViewTransformChanged(); });
}

void QVGroup::StackWindowCreated() {
    QVControl::StackWindowCreated();
    ForEachChild(controls_, [](QVControl* child) { child->StackWindowCreated(); });
}

void QVGroup::StackWindowDestroyed() {
    ForEachChild(controls_, [](QVControl* child) { child->StackWindowDestroyed(); });
    QVControl::StackWindowDestroyed();
}

bool QVGroup::RecomputeFonts(QVFont* parent_font, bool force) {
    if (!QVControl::RecomputeFonts(parent_font, force)) return false;
    bool changed = false;
    ForEachChild(controls_, [&](QVControl* child) {
        if (child->RecomputeFonts(font_, force)) changed = true;
    });
    // A shown label is measured with the group's font.
    bool labelled = (label_ != nullptr && !QVStringIsEmpty(label_)) || GetName() != nullptr;
    return changed || ((flags_ & kQVGroupFlagShowName) != 0 && labelled);
}

void QVGroup::InstallAccelerator(QVObject* stack) {
    ForEachChild(controls_, [stack](QVControl* child) { child->InstallAccelerator(stack); });
}

void QVGroup::RemoveAccelerator(QVObject* stack) {
    ForEachChild(controls_, [stack](QVControl* child) { child->RemoveAccelerator(stack); });
}

void QVGroup::CollapseCardData() {
    ForEachChild(controls_, [](QVControl* child) { child->CollapseCardData(); });
}
