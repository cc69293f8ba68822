// What a stack does with its window beyond opening and closing: raising it, the mouse entering
// it, iconifying, the menu bar, focusing an object, rebuilding the window and taking over the
// window of another stack.
#include "engine/exec/engine_settings.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/screen_lock.h"
#include "engine/platform/display.h"
#include "engine/script/exec_context.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"
#include "engine/stacks/tooltip.h"

namespace {

constexpr uint32_t kModePalette = 4;
constexpr uint32_t kModePulldown = 7;
constexpr uint32_t kToolBrowse = 1;

QVWindow* WindowOf(void* window) {
    return static_cast<QVWindow*>(window);
}

}  // namespace

uint32_t QVStack::MouseEnterWindow() {
    SetCursor(GetToolCursor(), false);
    if (current_card_ == nullptr) return kQVExecStatusNotHandled;
    return current_card_->SendMessage(gQVNameMouseEnter, nullptr);
}

void QVStack::RaiseWindow() {
    if (window_ == nullptr || gQVDisplay == nullptr) return;
    gQVDisplay->RaiseWindow(WindowOf(window_));
    gQVDisplay->NoteWindowRaised(WindowOf(window_));
}

// ---- Iconic state -------------------------------------------------------------------------

void QVStack::Iconify() {
    if ((state_ & kQVStackStateIconic) != 0) return;
    if (QVTooltip* tooltip = QVTooltipGet()) tooltip->Hide();
    SetIconic(true);
    if (gQVOpenStacks != nullptr) gQVOpenStacks->BringToFront(nullptr);
    if (current_card_ != nullptr) current_card_->SendMessage(gQVNameIconifyStack, nullptr);
}

void QVStack::Uniconify() {
    if ((state_ & kQVStackStateIconic) == 0) return;
    SetIconic(false);
    if (gQVOpenStacks != nullptr) gQVOpenStacks->BringToFront(this);
    QVHeldObjectHandle self(GetHandle());
    if (current_card_ != nullptr) current_card_->SendMessage(gQVNameUniconifyStack, nullptr);
    if (self.IsLive()) InvalidateTitle();
}

// ---- Menu bar -----------------------------------------------------------------------------

void QVStack::SetMenubarName(QVNameRef name) {
    QVNameRef old = menubar_;
    menubar_ = name != nullptr ? static_cast<QVNameRef>(QVValueRetain(name)) : nullptr;
    if (old != nullptr) QVValueRelease(old);
}

void QVStack::UpdateMenubar() {
    if (open_count_ == 0 || (state_ & kQVStackStateKeyFocus) == 0 || gQVLockMenus) return;
    bool default_menubar = gQVDefaultMenubar != nullptr && gQVDefaultMenubar->Get() != nullptr;
    QVObject* group = nullptr;
    bool none = menubar_ == nullptr || QVNameIsEmpty(menubar_) ||
                ((state_ & kQVStackStateEditMenus) != 0 && mode_ < kModePulldown &&
                 mode_ != kModePalette) ||
                (gQVCurrentTool != kToolBrowse && default_menubar);
    if (!none) group = FindObjectByName(kQVObjectKindGroup, QVNameGetString(menubar_));
    if (group != nullptr)
        QVObjectHandleAssign(gQVMenubar, group);
    else
        QVObjectHandleClear(gQVMenubar);
    if (gQVDisplay != nullptr) gQVDisplay->UpdateMenubar();
}

// ---- Focus --------------------------------------------------------------------------------

void QVStack::FocusObject(QVObject* object) {
    if (open_count_ == 0 || current_card_ == nullptr || object == nullptr) return;
    // STAND-IN(field-editing): no field holds the text focus until fields edit, so no selection
    // is given up first.
    if ((flags_ & kQVObjectFlagVisible) != 0 &&
        (state_ & (kQVStackStateKeyFocus | kQVStackStateIconic | kQVStackStateOpening |
                   kQVStackStateClosing)) == 0 &&
        window_ != nullptr && gQVDisplay != nullptr)
        gQVDisplay->SetInputFocus(WindowOf(window_));
    QVCard* card = current_card_;
    QVObjectPointer* pointer = card->FindObjectPointer(static_cast<QVControl*>(object));
    if (pointer == nullptr) return;
    QVObjectPointer* old = card->GetFocusedPointer();
    if (old == pointer) return;
    QVHeldObjectHandle held(object->GetHandle());
    card->SetFocusPointers(pointer, old, card->GetMousePointer());
    if (old != nullptr)
        if (QVControl* previous = old->Get()) previous->KeyFocusOut();
    if (held.IsLive()) object->KeyFocusIn();
}

// ---- Rebuilding and taking over windows ---------------------------------------------------

void QVStack::RecreateWindow() {
    if (window_ == nullptr) return;
    if (WindowOf(window_)->shown && gQVDisplay != nullptr)
        gQVDisplay->HideWindow(WindowOf(window_));
    DestroyWindow();
    if ((flags_ & kQVStackFlagWindowStyle) != 0) mode_ = (flags_ & kQVStackFlagWindowStyle) + 2;
    QVRedrawLockScreen();
    CreateWindow();
    if (window_ != nullptr) StackWindowCreated();
    SetOwnerWindowLink();
    QVRedrawUnlockScreen();
    InvalidateTitle();
    if ((flags_ & kQVObjectFlagVisible) != 0) ShowWindow();
}

bool QVStack::TakeOverWindow(QVStack* other) {
    if (other == nullptr || other == this) return false;
    QVHeldObjectHandle held(other->GetHandle());
    other->StackWindowDestroyed();
    if (QVCard* card = other->current_card_) {
        QVHeldObjectHandle card_held(card->GetHandle());
        bool ok = card->CloseControlGroups() && card_held.IsLive() &&
                  card->SendMessage(gQVNameCloseCard, nullptr) != kQVExecStatusError &&
                  card_held.IsLive() && card->CloseBackgrounds(nullptr) && card_held.IsLive() &&
                  card->SendMessage(gQVNameCloseStack, nullptr) != kQVExecStatusError;
        if (!ok || !held.IsLive()) return false;
    }
    DestroyWindow();
    InvalidateTitle();
    other->InvalidateTitle();
    window_ = other->window_;
    other->window_ = nullptr;
    icon_ = other->icon_;
    other->icon_ = 0;
    // Stacks whose parent was the other now have this stack as their parent.
    QVDispatcher* dispatcher = QVDispatcherGet();
    QVStack* head =
        dispatcher != nullptr ? static_cast<QVStack*>(dispatcher->GetStacks()) : nullptr;
    auto reparent = [](QVStack* member, void* data) {
        auto pair = static_cast<QVStack**>(data);
        if (member->GetParentStack() == pair[0]) member->SetParentStack(pair[1]);
        return true;
    };
    QVStack* pair[] = {other, this};
    QVRingListEach(head, [&](QVStack* main) { return main->ForEachFamilyStack(reparent, pair); });

    constexpr uint32_t kTakenFlags = uint32_t(kQVStackFlagWindowStyle) | kQVObjectFlagVisible |
                                     kQVStackFlagAlwaysBuffer | kQVStackFlagCantModify |
                                     kQVStackFlagDecorationsSet | kQVStackFlagResizable;
    flags_ = (flags_ & ~kTakenFlags) | (other->flags_ & kTakenFlags);
    constexpr uint32_t kKeptState =
        kQVStackStateOpening | kQVStackStateClosing | kQVStackStateDeleted;
    state_ = (state_ & kKeptState) | (other->state_ & ~kKeptState);
    decorations_ = other->decorations_;
    rect_ = other->rect_;
    min_width_ = other->min_width_;
    min_height_ = other->min_height_;
    max_width_ = other->max_width_;
    max_height_ = other->max_height_;
    mode_ = other->mode_;
    other->mode_ = 0;
    scroll_ = 0;
    if (gQVDisplay != nullptr) {
        QVPoint at;
        if (gQVDisplay->GetMouseStackAndLocation(at) == other)
            gQVDisplay->SetMouseStackAndLocation(this, at);
    }
    if (window_ != nullptr) {
        WindowAttached();
        StackWindowCreated();
    }
    return true;
}
