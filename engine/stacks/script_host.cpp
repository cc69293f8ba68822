// The stacks' answers to the script core.
#include "engine/stacks/script_host.h"

#include "engine/stacks/stack.h"
#include "foundation/assert.h"

// A dialog stack (the dialog statements found it by name) opened modal, or as a sheet on the
// parent, placed by the parent's rectangle; it runs until it closes.
bool QVStackScriptHost::RunModal(QVObject* dialog, QVObject* parent, bool as_sheet) {
    QV_ASSERT(dialog->GetType() == kQVObjectKindStack);
    auto stack = static_cast<QVStack*>(dialog);
    QVStack* owner = parent != nullptr && parent->GetType() == kQVObjectKindStack
                         ? static_cast<QVStack*>(parent)
                         : nullptr;
    QVRectangle placed = owner != nullptr ? owner->GetRect() : stack->GetRect();
    return stack->OpenInMode(placed, as_sheet ? 6 : 5, as_sheet ? owner : nullptr, 0, 0) != 0;
}
