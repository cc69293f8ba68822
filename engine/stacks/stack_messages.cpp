// The stack's place in the message path, the tool in effect for its objects, and finding
// stacks by name from a stack.
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_loading.h"
#include "engine/vm/externals.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"

namespace {

// Carries a message through a stack in fixed steps: a window first if externals need one, then a
// dynamic-path card of another stack, the stack's own handlers, its externals and finally its
// owner. Each step runs only if the status so far lets the message travel on. GetDirectHandler
// repeats the first two tests so that a shortcut to a handler cannot skip them. The rest picks the
// tool that counts for an object and finds stacks by name or by window, the stack's own family
// before the wider search.
constexpr uint32_t kBrowseTool = 1;
constexpr uint32_t kHelpTool = 10;
constexpr uint32_t kPointerTool = 16;
constexpr uint32_t kEditableWindowMode = 1;

bool TargetExists() {
    return gQVTarget.GetObject() != nullptr;
}

// A closed stack with externals makes its window first, which loads them.
bool MakesWindowFirst(bool closed, QVStringRef externals, bool deleted, QVNameRef name) {
    // The start-up message is exempt, so it never makes a window by itself.
    return closed && !QVStringIsEmpty(externals) && !deleted &&
           !QVNameIsEqualToCaseless(name, gQVNameStartUp);
}

// The dynamic-path card of another stack, which takes the stack's messages, or none.
QVObject* DynamicPathCardElsewhere(QVObject* stack) {
    // Null also when the path is inactive or the card belongs to this very stack, which then
    // handles the message in the usual way.
    QVObject* dynamic_card = gQVDynamicPathCard != nullptr ? gQVDynamicPathCard->Get() : nullptr;
    QVObject* dynamic_stack = dynamic_card != nullptr ? dynamic_card->GetOwner() : nullptr;
    return gQVDynamicPathActive && dynamic_card != nullptr && dynamic_stack != stack ? dynamic_card
                                                                                     : nullptr;
}

}  // namespace

uint32_t QVStack::HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                                QVObject* passing) {
    // 1.
    if (MakesWindowFirst(open_count_ == 0 && window_ == nullptr, externals_,
                         (state_ & kQVStackStateDeleted) != 0, name))
        CreateWindow();
    // 2. A message on the dynamic path goes to the dynamic-path card of another stack.
    if (QVObject* dynamic_card = DynamicPathCardElsewhere(this)) {
        // With nothing passing the message on, it was sent to this stack directly, and the stack's
        // own handlers are left out.
        if (passing == nullptr) return kQVExecStatusNotHandled;
        // Cleared before the message is forwarded. Otherwise the next stack on the way would find
        // the path still active and send the message to the same card again.
        gQVDynamicPathActive = false;
        return dynamic_card->HandleMessage(kind, name, parameters, this);
    }
    // 3.
    return QVStack::HandleAfterSelf(kind, name, parameters, passing,
                                    HandleSelf(kind, name, parameters));
}

uint32_t QVStack::HandleAfterSelf(uint32_t kind, QVNameRef name, QVParameter* parameters,
                                  QVObject* passing, uint32_t status) {
    // 4. An external that deleted the target handled the message.
    if ((status == kQVExecStatusNotHandled ||
         (status == kQVExecStatusPass && passing != nullptr)) &&
        externals_registry_ != nullptr && !externals_registry_->IsEmpty()) {
        // Noted before the externals run, so that only a target that vanished during the call
        // counts as deleted by them.
        bool existed = TargetExists();
        status = QVMessageStatusFollow(status,
                                       externals_registry_->Handle(this, kind, name, parameters));
        if (QVMessageStatusTravelsOn(status) && existed && !TargetExists())
            status = kQVExecStatusNormal;
    }
    // 5. A main stack's messages skip the first main stack, even when it is their owner.
    if (passing != nullptr && QVMessageStatusTravelsOn(status)) {
        QVObject* owner = GetOwner();
        QVDispatcher* dispatcher = QVDispatcherGet();
        // Only main stacks skip the head of the ring. A substack of the first main stack still
        // passes its messages to it.
        if (owner != nullptr && dispatcher != nullptr && owner == dispatcher->GetStacks() &&
            IsMainStack())
            owner = owner->GetOwner();
        if (owner != nullptr)
            status =
                QVMessageStatusFollow(status, owner->HandleMessage(kind, name, parameters, this));
    }
    // Only an empty error object is filled in. The object nearest the error reports first, and the
    // stacks the error passes through leave it alone.
    if (status == kQVExecStatusError &&
        (gQVErrorObject == nullptr || gQVErrorObject->Get() == nullptr))
        QVObjectHandleAssign(gQVErrorObject, this);
    return status;
}

// Null means there is no shortcut and the message must go through HandleMessage. The two tests
// must stay the same as the first two steps there, or a direct call would miss the window or the
// dynamic-path card.
QVHandler* QVStack::GetDirectHandler(uint32_t kind, QVNameRef name, uint8_t& r_finish) {
    if (MakesWindowFirst(open_count_ == 0 && window_ == nullptr, externals_,
                         (state_ & kQVStackStateDeleted) != 0, name) ||
        DynamicPathCardElsewhere(this) != nullptr)
        return nullptr;
    return GetOwnDirectHandler(kind, name, r_finish);
}

uint32_t QVStack::GetEffectiveTool(QVObject* object) {
    uint32_t tool = gQVCurrentTool;
    // Tested first, so the help tool holds even for closed stacks and those in other modes.
    if (tool == kHelpTool) return tool;
    // Editing tools work only in an open, editable window. Palettes, dialogs and menus act as if
    // the browse tool were chosen.
    if (GetOpenCount() == 0 || mode_ != kEditableWindowMode) return kBrowseTool;
    // The pointer tool falls back to browsing over anything that cannot be selected, and where
    // there is no object.
    if (tool == kPointerTool && (object == nullptr || !object->IsSelectable(false)))
        return kBrowseTool;
    return tool;
}

QVStack* QVStack::FindStackByName(QVNameRef name) {
    if (name == nullptr || QVNameIsEmpty(name)) return nullptr;
    // The stack's own family comes first, so a substack hides a stack of the same name elsewhere.
    if (QVStack* found = FindSubstack(QVNameGetString(name))) return found;
    return QVStackFindByName(name);
}

QVStack* QVStack::FindStackByNativeWindow(void* handle) {
    if (handle == nullptr || gQVDisplay == nullptr) return nullptr;
    struct Search {
        void* handle;
        QVStack* found;
    } search = {handle, nullptr};
    // The callback captures nothing, so the search travels through the data pointer. Returning
    // false ends the walk at the first match.
    ForEachFamilyStack(
        [](QVStack* stack, void* data) {
            auto& search = *static_cast<Search*>(data);
            if (!stack->HasWindow() || gQVDisplay->GetNativeWindowHandle(
                                           static_cast<QVWindow*>(stack->window_)) != search.handle)
                return true;
            search.found = stack;
            return false;
        },
        &search);
    return search.found;
}

QVStack* QVStack::FindStackByString(QVStringRef text) {
    QVAutoNameRef name;
    // A name that cannot be made gives null, the same answer as a stack not found.
    if (!QVNameCreate(text, name.Out())) return nullptr;
    return FindStackByName(name);
}

QVStack* QVStackFindOpenStackByName(QVNameRef name) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (dispatcher == nullptr || name == nullptr || QVNameIsEmpty(name)) return nullptr;
    QVObject* head = dispatcher->GetStacks();
    if (head == nullptr) return nullptr;
    QVObject* at = head;
    // The stacks form a ring, so the walk starts at the head and ends on coming back to it. The
    // search goes by name alone and reads no open count.
    do {
        if (QVStack* found = static_cast<QVStack*>(at)->FindSubstack(QVNameGetString(name)))
            return found;
        at = static_cast<QVObject*>(at->next);
    } while (at != head);
    return nullptr;
}
