// Creating stacks, script-only stacks, cards and controls from the template objects. Each new
// object gets its new-object message before its name, and its long id goes into "it".
#include <new>

#include "engine/controls/button.h"
#include "engine/controls/interface.h"
#include "engine/controls/script_host.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/templates.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/interface_calls.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_kinds.h"
#include "engine/script/property.h"
#include "engine/script/property_ids.h"
#include "engine/script/script_host.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"

namespace {

enum : uint32_t {
    kBackgroundKind = 45,
    kMenuKind = 51,
    // New stacks and copies of controls move by this much right and down.
    kCloneOffset = 32,
};

bool CantModify(QVObject* stack) {
    return stack != nullptr && (stack->GetFlags() & kQVStackFlagCantModify) != 0;
}

// The stack joins the dispatcher's main stacks as the paste of a stack does.
void JoinMainStacks(QVStack* stack) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (dispatcher == nullptr) return;
    stack->SetOwner(dispatcher->GetStacks());
    dispatcher->AppendStack(stack);
}

}  // namespace

QVObject* QVInterfaceDefaultStack() {
    return gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
}

QVStack* QVInterfaceAsStack(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindStack
               ? static_cast<QVStack*>(object)
               : nullptr;
}

QVStack* QVInterfaceCopyStack(QVExecContext& context, QVStack& source, bool invisible) {
    // The copy takes the stack's own cards and controls, not those of an edited background.
    source.StopEditingBackground();
    bool source_visible = (source.GetFlags() & kQVObjectFlagVisible) != 0;
    if (invisible) source.SetFlags(false, kQVObjectFlagVisible);
    QVStack* stack = nullptr;
    bool made = QVStackCreateCopy(source, stack);
    source.SetFlags(source_visible, kQVObjectFlagVisible);
    if (!made) {
        context.Throw(kQVExecErrorNoMemory);
        return nullptr;
    }
    JoinMainStacks(stack);
    // Centred on the default stack and moved by the offset.
    if (QVObject* over = QVInterfaceDefaultStack()) {
        QVRectangle area = over->GetRect(), rect = stack->GetRect();
        rect.x = int16_t(area.x + (int32_t(area.width) - rect.width) / 2 + kCloneOffset);
        rect.y = int16_t(area.y + (int32_t(area.height) - rect.height) / 2 + kCloneOffset);
        stack->ApplyRect(rect);
    }
    QVHeldObjectHandle held(stack->GetHandle());
    stack->SendMessage(gQVNameNewStack, nullptr);
    if (!held.IsLive()) return nullptr;
    QVObjectHandleAssign(gQVDefaultStack, stack);
    // A failed open message was reported where it ran; the new stack exists all the same.
    (void)stack->OpenInMode(stack->GetRect(), kQVStackModeOwn, nullptr, 0, 0);
    return held.IsLive() ? stack : nullptr;
}

void QVInterfaceFinishNew(QVExecContext& context, QVObject* object, QVStringRef name,
                          bool control) {
    QVHeldObjectHandle held(object->GetHandle());
    if (name != nullptr && !object->SetPropertyToValue(context, 0, kQVPropertyName, false, name))
        return;
    if (control && held.IsLive()) object->UpdateAfterVisibilityChange(true, true);
    if (!held.IsLive()) {
        context.SetItToEmpty();
        return;
    }
    QVAutoStringRef long_id;
    // The long id straight from the object: the same text the property gives, without the
    // property table's walk.
    if (!object->GetLongId(long_id.Out())) {
        if (!context.HasError()) context.SetStatus(kQVExecStatusError);
        return;
    }
    context.SetItToValue(long_id);
}

void QVExecCreateStack(QVExecContext& context, QVObject* container, QVStringRef name,
                       bool invisible) {
    QVDefaultStackScope keep_default;
    QVObject* group =
        container != nullptr && container->GetType() == kQVObjectKindGroup ? container : nullptr;
    QVAutoStringRef main_name;
    if (group == nullptr && container != nullptr &&
        !container->GetPropertyString(context, 0, kQVPropertyName, false, main_name.Out()))
        return;
    QVStack* source = QVInterfaceAsStack(QVTemplateGet(kQVTemplateStack));
    if (source == nullptr) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    QVStack* stack = QVInterfaceCopyStack(context, *source, invisible);
    if (stack == nullptr) return;
    QVHeldObjectHandle held(stack->GetHandle());
    if (group != nullptr) {
        // The new stack takes a copy of the group, at the group's stack's size.
        if (QVObject* from = QVHost().GetStack(group)) {
            QVRectangle rect = stack->GetRect(), size = from->GetRect();
            rect.width = size.width;
            rect.height = size.height;
            stack->ApplyRect(rect);
        }
        QVCard* card = stack->GetCurrentCard();
        QVControl* copy = static_cast<QVControl*>(group)->Clone(card);
        if (copy != nullptr) {
            copy->SetId(0);
            copy->CollapseCardData();
            copy->PlaceNew(0, false);
        }
    } else if (container != nullptr) {
        // A substack of the container; one that cannot become so is not kept.
        if (!stack->SetMainStack(context, main_name)) {
            if (QVDispatcher* dispatcher = QVDispatcherGet()) dispatcher->DestroyStack(stack, true);
            context.SetStatus(kQVExecStatusNormal);
            context.Throw(kQVExecErrorCreateContainer);
            return;
        }
    }
    if (!held.IsLive()) return;
    QVInterfaceFinishNew(context, stack, name);
}

void QVExecCreateScriptOnlyStack(QVExecContext& context, QVStringRef name) {
    QVStack* stack = nullptr;
    if (!QVStackCreate(stack)) {
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    JoinMainStacks(stack);
    QVHeldObjectHandle held(stack->GetHandle());
    stack->SendMessage(gQVNameNewStack, nullptr);
    if (!held.IsLive()) return;
    stack->SetFlags(false, kQVObjectFlagVisible);
    // Without memory for its card the stack is given one when it opens.
    (void)stack->SetupScriptOnly(kQVEmptyString);
    if (name != nullptr && !stack->SetPropertyToValue(context, 0, kQVPropertyName, false, name))
        return;
    // A failed open message was reported where it ran; the new stack exists all the same.
    (void)stack->OpenInMode(stack->GetRect(), kQVStackModeOwn, nullptr, 0, 0);
    if (!held.IsLive()) return;
    QVInterfaceFinishNew(context, stack, nullptr);
}

void QVExecCreateCard(QVExecContext& context, QVStringRef name, QVObject* target) {
    QVStack* stack = QVInterfaceAsStack(target != nullptr ? target : QVInterfaceDefaultStack());
    if (stack == nullptr) {
        context.Throw(kQVExecErrorCreateContainer);
        return;
    }
    if (CantModify(stack)) {
        context.Throw(kQVExecErrorCreateCantModify);
        return;
    }
    stack->StopEditingBackground();
    auto source = static_cast<QVCard*>(QVTemplateGet(kQVTemplateCard));
    if (source == nullptr) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    // The copy joins the stack after its current card with the background groups, becomes
    // current and gets "newCard".
    QVCard* card = source->Clone(true, false, stack);
    if (card == nullptr) {
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    QVInterfaceFinishNew(context, card, name);
}

QVObject* QVExecGetTemplate(uint32_t kind) {
    switch (kind) {
        case kBackgroundKind:
        case kQVObjectKindGroup:
            return QVTemplateGet(kQVTemplateGroup);
        case kQVObjectKindButton:
        case kMenuKind:
            return QVTemplateGet(kQVTemplateButton);
        case kQVObjectKindScrollbar:
            return QVTemplateGet(kQVTemplateScrollbar);
        case kQVObjectKindPlayer:
            return QVTemplateGet(kQVTemplatePlayer);
        case kQVObjectKindImage:
            return QVTemplateGet(kQVTemplateImage);
        case kQVObjectKindGraphic:
            return QVTemplateGet(kQVTemplateGraphic);
        case kQVObjectKindEPS:
            return QVTemplateGet(kQVTemplateEPS);
        case kQVObjectKindField:
            return QVTemplateGet(kQVTemplateField);
        default:
            return nullptr;
    }
}

void QVExecCreateControl(QVExecContext& context, QVStringRef name, uint32_t kind,
                         QVObject* container, bool invisible) {
    QVObject* stack =
        container != nullptr ? QVHost().GetStack(container) : QVInterfaceDefaultStack();
    if (CantModify(stack)) {
        context.Throw(kQVExecErrorCreateCantModify);
        return;
    }
    auto source = static_cast<QVControl*>(QVExecGetTemplate(kind));
    if (source == nullptr) return;
    // A menu goes into the menubar group in use, whatever the container.
    if (kind == kMenuKind) container = QVHost().Menubar();
    QVObject* owner = container;
    if (owner == nullptr && QVInterfaceAsStack(stack) != nullptr)
        owner = QVInterfaceAsStack(stack)->GetCurrentCard();
    if (owner == nullptr) {
        context.Throw(kQVExecErrorCreateContainer);
        return;
    }
    bool template_visible = (source->GetFlags() & kQVObjectFlagVisible) != 0;
    if (invisible) source->SetFlags(false, kQVObjectFlagVisible);
    source->SetOwner(owner);
    QVControl* control = source->Clone(owner);
    source->SetOwner(nullptr);
    source->SetFlags(template_visible, kQVObjectFlagVisible);
    if (control == nullptr) {
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    QVHeldObjectHandle held(control->GetHandle());
    control->SetId(0);
    control->PlaceNew(3, false);
    if (!held.IsLive()) return;
    if (kind == kMenuKind && control->GetType() == kQVObjectKindButton)
        static_cast<QVButton*>(control)->SetMenuDefaultFlags();
    QVInterfaceFinishNew(context, control, name, true);
}

void QVEngineScriptHost::CreateStack(QVExecContext& context, QVObject* container, QVStringRef name,
                                     bool invisible) {
    QVExecCreateStack(context, container, name, invisible);
}

void QVEngineScriptHost::CreateScriptOnlyStack(QVExecContext& context, QVStringRef name) {
    QVExecCreateScriptOnlyStack(context, name);
}

void QVEngineScriptHost::CreateCard(QVExecContext& context, QVStringRef name, QVObject* stack) {
    QVExecCreateCard(context, name, stack);
}

void QVEngineScriptHost::CreateControl(QVExecContext& context, QVStringRef name, uint32_t kind,
                                       QVObject* container, bool invisible) {
    QVExecCreateControl(context, name, kind, container, invisible);
}
