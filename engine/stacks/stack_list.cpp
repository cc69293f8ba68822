// The open-stacks list, the stacks waiting for destruction, and the recent and pushed cards.
#include "engine/stacks/stack_list.h"

#include <new>

#include "engine/exec/engine_settings.h"
#include "engine/objects/button_base.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/screen_lock.h"
#include "engine/platform/display.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_value.h"
#include "engine/script/layer_calls.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

extern "C" {
// These five pointers are null until QVStackListsCreate fills the four lists. The open list orders
// stacks front to back and chooses gQVTopStack; the destroy list is unordered and just holds
// stacks until DestroyAll. The recent and pushed cards share one ring class, filled through Record
// and Push respectively.
QVObjectHandle* gQVFocusedStack = nullptr;
QVStackList* gQVOpenStacks = nullptr;
QVStackList* gQVStacksToDestroy = nullptr;
QVRecentCardList* gQVRecentCards = nullptr;
QVRecentCardList* gQVPushedCards = nullptr;
}

namespace {

constexpr uint32_t kModePalette = 4;
constexpr uint32_t kModeModal = 5;
constexpr uint32_t kModeSheet = 6;
// The search for a top stack in BringToFront tries modes 1 to 15; a stack in a mode outside that
// range cannot become the top stack.
constexpr uint32_t kLastMode = 15;
// Both the entry's modifiers and the current state are masked before they are compared: 7 compares
// the three lowest bits, 6 ignores the lowest one.
constexpr uint32_t kModifierMaskLetters = 7;
constexpr uint32_t kModifierMaskOthers = 6;

// The stack the object lies in.
QVStack* StackOf(QVObject* object) {
    // The object itself is tested first, so a stack yields itself. The depth limit ends the walk
    // even if the owners form a loop.
    for (uint32_t depth = 0; object != nullptr && depth < 1024;
         ++depth, object = object->GetOwner())
        if (object->GetType() == kQVObjectKindStack) return static_cast<QVStack*>(object);
    return nullptr;
}

bool IsVisibleStack(const QVStack* stack) {
    return (stack->GetFlags() & kQVObjectFlagVisible) != 0;
}

bool IsBeingDestroyed(const QVStack* stack) {
    return (stack->GetState() & kQVStackStateDeleted) != 0;
}

// A menu stack belongs to a button; the dispatcher's internal stacks are not the user's.
bool IsHiddenFromLists(const QVStack* stack) {
    QVObject* owner = stack->GetOwner();
    if (owner != nullptr && owner->GetType() == kQVObjectKindButton) return true;
    QVDispatcher* dispatcher = QVDispatcherGet();
    return dispatcher != nullptr && dispatcher->IsInternalStack(stack);
}

// A stack whose parent window is a modal dialog's counts as modal.
uint32_t EffectiveMode(QVStack* stack) {
    // Just one level up is looked at, and the parent must be open: a mode 1 stack whose open
    // parent is in mode 5 counts as 5, but a grandparent in mode 5 changes nothing.
    QVStack* parent = stack->GetParentStack();
    if (parent != nullptr && parent->GetOpenCount() != 0 && parent->GetMode() == kModeModal)
        return kModeModal;
    return stack->GetMode();
}

// A sheet whose chain of parents leads to the stack.
bool IsSheetOf(QVStack* sheet, QVStack* stack) {
    if (sheet->GetMode() != kModeSheet) return false;
    uint32_t depth = 0;
    // The walk starts at the parent, so a sheet is not a sheet of itself, while a sheet on a sheet
    // of the stack does count. The depth limit guards against parents that form a loop.
    for (QVStack* parent = sheet->GetParentStack(); parent != nullptr && depth < 256;
         parent = parent->GetParentStack(), ++depth)
        if (parent == stack) return true;
    return false;
}

[[nodiscard]] bool AppendLine(QVStringRef list, QVStringRef line, bool& x_first) {
    // The flag, not an empty list, tells whether a separator is due, so an empty first line keeps
    // its place: "" followed by "a" gives a newline and then "a".
    if (!x_first && !QVStringAppendChar(list, '\n')) return false;
    x_first = false;
    return QVStringAppend(list, line);
}

// The property of the object as text; false when the get fails.
bool PropertyText(QVExecContext& context, QVObject* object, uint32_t property,
                  QVStringRef& r_text) {
    QVExecValue value;
    // A get can return true and still leave an error in the context, so both are checked before
    // the value is converted.
    if (!object->GetProperty(context, 0, property, nullptr, false, value) || context.HasError())
        return false;
    // The conversion consumes the value.
    return context.ConvertExecValue(value, kQVExecValueKindStringRef, &r_text);
}

}  // namespace

// ---- QVStackList --------------------------------------------------------------------------

QVStackList::QVStackList(bool ordered) : ordered_(ordered) {}

// The nodes and the two tables belong to the list; the stacks and buttons they point to do not and
// are left alone.
QVStackList::~QVStackList() {
    QVRingListDeleteAll(nodes_);
    delete[] accelerators_;
    delete[] mnemonics_;
}

QVStackListNode* QVStackList::FindNode(const QVStack* stack) const {
    QVStackListNode* found = nullptr;
    QVRingListEach(nodes_, [&](QVStackListNode* node) {
        if (node->stack == stack) found = node;
        return found == nullptr;
    });
    return found;
}

bool QVStackList::Contains(const QVStack* stack) const {
    return stack != nullptr && FindNode(stack) != nullptr;
}

// Adding is idempotent: a listed stack gets no second node, but is still moved to its place. A new
// node starts at the rear, and on an unordered list it stays there because BringToFront returns at
// once.
bool QVStackList::Add(QVStack* stack) {
    if (FindNode(stack) == nullptr) {
        auto node = new (std::nothrow) QVStackListNode(stack);
        if (node == nullptr) return false;
        QVRingListAppend(node, nodes_);
    }
    BringToFront(stack);
    return true;
}

void QVStackList::Remove(QVStack* stack) {
    QVStackListNode* node = FindNode(stack);
    if (node == nullptr) return;
    QVRingListRemove(node, nodes_);
    delete node;
    // Called once the node is gone, so the top stack is chosen from the remaining stacks and
    // cannot be the removed one.
    BringToFront(nullptr);
    changed_ = true;
}

// A higher effective mode wins, except that modal (5) beats sheet (6). Equal modes give false both
// ways, which lets BringToFront move a stack ahead of others of its own mode.
bool QVStackList::OutranksStack(QVStack* a, QVStack* b) {
    uint32_t mode_a = EffectiveMode(a);
    uint32_t mode_b = EffectiveMode(b);
    if (mode_a == kModeModal && mode_b == kModeSheet) return true;
    if (mode_a == kModeSheet && mode_b == kModeModal) return false;
    return mode_a > mode_b;
}

// Works in two steps: first the stack is moved as far forward as the stacks that outrank it allow,
// then the top stack is computed afresh from the whole list. A stack that is not listed moves
// nothing, but the second step still runs.
void QVStackList::BringToFront(QVStack* stack) {
    if (!ordered_) return;
    // The last stack gone leaves no top stack behind.
    if (nodes_ == nullptr) {
        QVObjectHandleClear(gQVTopStack);
        return;
    }
    if (stack != nullptr) {
        // With gQVRaisePalettes set, palettes also hold their place in front. For the list modal,
        // palette, mode 1, raising the last one leaves it behind the palette; with the setting off
        // the floor is 5, so it lands between the modal and the palette.
        uint32_t floor = gQVRaisePalettes ? kModePalette : kModeModal;
        QVStackListNode* outranking = nullptr;
        QVStackListNode* own = nullptr;
        // The walk never stops early: it needs the last outranking node, the one furthest back,
        // since the stack must end up behind all of them.
        QVRingListEach(nodes_, [&](QVStackListNode* node) {
            if (node->stack == stack)
                own = node;
            else if (node->stack->GetMode() >= floor && OutranksStack(node->stack, stack))
                outranking = node;
            return true;
        });
        if (own != nullptr) {
            if (outranking != nullptr) {
                // The stack's node is taken out before the successor is looked at; otherwise the
                // outranking node's successor could be the very node being moved.
                QVRingListRemove(own, nodes_);
                // Right behind the outranking node: before its successor, or last.
                if (outranking->next == nodes_)
                    QVRingListAppend(own, nodes_);
                else
                    QVRingListInsertBefore(own, outranking->next);
            } else {
                QVRingListMoveToFront(own, nodes_);
            }
        }
    }
    QVObjectHandleClear(gQVTopStack);
    // The lowest mode wins and list order decides just within one mode: with an open palette (4)
    // in front of an open mode 1 stack, the mode 1 stack becomes the top stack. Closed stacks and
    // those being destroyed are passed over.
    for (uint32_t mode = 1; mode <= kLastMode && gQVTopStack == nullptr; ++mode) {
        QVRingListEach(nodes_, [&](QVStackListNode* node) {
            if (node->stack->GetOpenCount() != 0 && node->stack->GetMode() == mode &&
                !IsBeingDestroyed(node->stack)) {
                QVObjectHandleAssign(gQVTopStack, node->stack);
                return false;
            }
            return true;
        });
    }
}

QVStack* QVStackList::GetStackByNumber(uint32_t number) const {
    if (number == 0 || nodes_ == nullptr) return nullptr;
    QVStackListNode* node = nodes_;
    // Hidden stacks are counted on the way, so a number in the middle can give none while a higher
    // one gives a stack, and numbers need not match the lines of GetPropertyList.
    for (uint32_t i = 1; i < number; ++i) {
        node = static_cast<QVStackListNode*>(node->next);
        // The list is a ring, so coming back to the head means the number is past the end.
        if (node == nodes_) return nullptr;
    }
    return IsHiddenFromLists(node->stack) ? nullptr : node->stack;
}

bool QVStackList::GetPropertyList(QVExecContext& context, uint32_t property,
                                  QVStringRef& r_list) const {
    QVAutoStringRef list;
    if (!QVStringCreateMutable(0, list.Out())) return false;
    bool first = true;
    // One failed get or append abandons the whole list, and r_list is left as it was; it is
    // assigned after the last line has succeeded.
    bool ok = QVRingListEach(nodes_, [&](QVStackListNode* node) {
        if (IsHiddenFromLists(node->stack)) return true;
        QVAutoStringRef text;
        if (!PropertyText(context, node->stack, property, text.Out())) return false;
        return AppendLine(list, text, first);
    });
    if (!ok) return false;
    r_list = list.Take();
    return true;
}

void QVStackList::CloseAll() {
    // The head is read again on each round instead of stepping to a successor, because closing one
    // stack may take other nodes off the list too.
    while (nodes_ != nullptr) {
        QVStackListNode* head = nodes_;
        QVStack* stack = head->stack;
        stack->Close();
        // A stack that did not leave the list on closing would be met forever.
        if (nodes_ == head && head->stack == stack) Remove(stack);
    }
}

void QVStackList::DestroyAll() {
    if (nodes_ == nullptr) return;
    // A counter rather than a flag, so suppression that was already in force outlasts this call.
    // The message lock is a flag, so its former value is saved and put back.
    gQVSuppressErrors += 1;
    bool lock_messages = gQVLockMessages;
    gQVLockMessages = true;
    while (nodes_ != nullptr) {
        QVStack* stack = nodes_->stack;
        // The stack leaves the list before it is deleted, so each round shortens the list and no
        // node points to a deleted stack. Stacks that are added meanwhile are handled by the same
        // loop.
        Remove(stack);
        if (stack->Delete()) stack->ScheduleDelete(false);
    }
    gQVLockMessages = lock_messages;
    gQVSuppressErrors -= 1;
}

void QVStackList::SetApplicationActive(bool active) {
    application_active_ = active;
    // Palettes hidden for an inactive application come back whatever the setting is now.
    bool hide = !active && gQVHidePalettes;
    // Nothing is done unless the hidden state really changes, so repeated calls do not show or
    // hide windows again. Without a display palettes_hidden_ stays as it was, although the active
    // state has been recorded.
    if (hide == palettes_hidden_ || gQVDisplay == nullptr) return;
    palettes_hidden_ = hide;
    constexpr uint32_t kModePalette = 4;
    QVRingListEach(nodes_, [&](QVStackListNode* node) {
        QVStack* stack = node->stack;
        auto* window = static_cast<QVWindow*>(stack->GetWindowRecord());
        if (window == nullptr || stack->GetMode() != kModePalette || !stack->IsVisible(false))
            return true;
        if (hide)
            gQVDisplay->HideWindow(window);
        else
            gQVDisplay->OpenWindow(window, true);
        return true;
    });
}

void QVStackList::RestartIdle() {
    if (gQVDisplay == nullptr) return;
    QVRingListEach(nodes_, [&](QVStackListNode* node) {
        // Idle goes to both the stack and its current card. The pending message is cancelled
        // before a new one is queued with the present gQVIdleRate, so a changed rate takes effect
        // without waiting for the old message.
        QVObject* targets[] = {node->stack, node->stack->GetCurrentCard()};
        for (QVObject* target : targets) {
            if (target == nullptr) continue;
            gQVDisplay->CancelPendingMessages(target, gQVNameIdle);
            // A message that cannot be queued is dropped.
            (void)gQVDisplay->ReplacePendingMessage(target, gQVNameIdle, double(gQVIdleRate));
        }
        return true;
    });
}

void QVStackList::RecomputeAllFonts() {
    QVRingListEach(nodes_, [](QVStackListNode* node) {
        node->stack->OwnerFontChanged();
        return true;
    });
}

QVStack* QVStackList::RaisePalettes(QVStack* activated) {
    if (nodes_ == nullptr || !gQVRaisePalettes) return nullptr;
    // An activated stack that is itself a palette or of a higher mode raises nothing.
    if (activated != nullptr && activated->GetMode() >= kModePalette) return nullptr;
    QVStack* first_moved = nullptr;
    // From the last node back to the second; each raised one goes to the front, so the
    // raised ones keep their order among themselves.
    uint32_t count = 0;
    // The count is taken before anything moves and bounds the loop below, whose moves change the
    // head and the links it follows.
    QVRingListEach(nodes_, [&](QVStackListNode*) { return ++count, true; });
    QVStackListNode* node = static_cast<QVStackListNode*>(nodes_->prev);
    QVStackListNode* head = nodes_;
    for (uint32_t i = 1; i < count; ++i) {
        // The predecessor is read before the node moves, because moving to the front replaces its
        // links. For A, P, B, Q with P and Q as visible palettes, Q moves first and then P, which
        // gives P, Q, A, B and returns Q.
        QVStackListNode* previous = static_cast<QVStackListNode*>(node->prev);
        // The test takes in modes above 3, so modal dialogs and sheets are raised along with
        // palettes.
        if (IsVisibleStack(node->stack) && node->stack->GetMode() > 3) {
            if (first_moved == nullptr) first_moved = node->stack;
            QVRingListMoveToFront(node, nodes_);
        }
        if (previous == head) break;
        node = previous;
    }
    if (first_moved != nullptr) return first_moved;
    // The original head is not visited by the loop; if nothing moved, it can still be a palette
    // that the activated window has to go behind.
    if (IsVisibleStack(nodes_->stack) && nodes_->stack->GetMode() == kModePalette)
        return nodes_->stack;
    return nullptr;
}

void QVStackList::UpdateWindowsEnabled(QVStack* hiding_stack, bool hiding) {
    QVRingListEach(nodes_, [&](QVStackListNode* node) {
        QVStack* stack = node->stack;
        if (!stack->HasWindow() || !IsVisibleStack(stack)) return true;
        bool disabled = false;
        // Just the stacks in front of this one are examined, so a modal dialog does not disable
        // itself or windows ahead of it. A sheet disables no window but those in its own chain of
        // parents.
        for (QVStackListNode* front = nodes_; front != node && !disabled;
             front = static_cast<QVStackListNode*>(front->next)) {
            QVStack* other = front->stack;
            if (hiding && other == hiding_stack) continue;
            if (!other->HasWindow() || !IsVisibleStack(other)) continue;
            disabled = other->GetMode() == kModeModal || EffectiveMode(other) == kModeModal ||
                       IsSheetOf(other, stack);
        }
        stack->SetWindowEnabled(!disabled);
        return true;
    });
}

// ---- Accelerators and mnemonics -----------------------------------------------------------

bool QVStackList::AddAccelerator(QVObject* button, QVStack* stack, int32_t key,
                                 uint16_t modifiers) {
    // The table grows by one entry per call through a fresh copy, and the old one is freed after
    // copying, so a failure leaves the entries untouched. The 1u keeps the sum from wrapping at
    // 65535, the largest count held.
    auto grown = new (std::nothrow) Accelerator[accelerator_count_ + 1u];
    if (grown == nullptr || accelerator_count_ == UINT16_MAX) {
        delete[] grown;
        return false;
    }
    for (uint16_t i = 0; i < accelerator_count_; ++i)
        grown[i] = accelerators_[i];
    grown[accelerator_count_] = {key, uint16_t(modifiers & 0xFF), button, stack};
    delete[] accelerators_;
    accelerators_ = grown;
    accelerator_count_ += 1;
    return true;
}

bool QVStackList::ChangeAccelerator(QVObject* button, int32_t key, uint16_t modifiers) {
    for (uint16_t i = 0; i < accelerator_count_; ++i) {
        // The first entry of the button is changed in place and keeps its rank in the search
        // order. A button without an entry gets a new one under the stack it lies in.
        if (accelerators_[i].button == button) {
            accelerators_[i].key = key;
            accelerators_[i].modifiers = modifiers & 0xFF;
            return true;
        }
    }
    return AddAccelerator(button, StackOf(button), key, modifiers);
}

void QVStackList::RemoveAcceleratorAt(uint16_t index) {
    // Later entries move down by one instead of the last filling the gap, because FindAccelerator
    // returns the first match and so depends on the order. The index must be below the count; the
    // array itself does not shrink.
    for (uint16_t i = index; i + 1 < accelerator_count_; ++i)
        accelerators_[i] = accelerators_[i + 1];
    accelerator_count_ -= 1;
}

void QVStackList::RemoveAccelerators(QVObject* button, QVStack* stack) {
    for (uint16_t i = 0; i < accelerator_count_;) {
        if (accelerators_[i].button == button &&
            (stack == nullptr || accelerators_[i].stack == stack)) {
            // The index stays put after a removal, since the next entry has slid into this slot.
            // With a stack given, one matching entry is removed; with none, all entries of the
            // button go.
            RemoveAcceleratorAt(i);
            if (stack != nullptr) return;
        } else {
            ++i;
        }
    }
}

int32_t QVStackList::FindAccelerator(uint32_t key, uint32_t mask, QVObject* owner) const {
    for (uint16_t i = 0; i < accelerator_count_; ++i) {
        // Bits outside the mask do not matter: an entry with modifiers 3 matches a state of 2
        // under mask 6, as both give 2, but not under mask 7.
        const Accelerator& entry = accelerators_[i];
        if (uint32_t(entry.key) != key || (entry.modifiers & mask) != (gQVModifierState & mask))
            continue;
        // With an owner, the button must lie directly in it. Without one, the entry's stack must
        // be on this list, so entries of stacks that are not listed stay in the table but are
        // skipped.
        if (owner != nullptr ? entry.button->GetOwner() == owner : Contains(entry.stack)) return i;
    }
    return -1;
}

bool QVStackList::HandleAccelerator(uint32_t key) {
    if (nodes_ == nullptr) return false;
    uint32_t lowered = QVKeyCodeToLower(key);
    // Codes below 127 are their own character; codes with 1 in the top byte carry it in their low
    // 21 bits, so 0x1000416 gives 0x416. Other keys give 0 and are then matched with the stricter
    // letter mask.
    uint32_t character = lowered < 127                         ? lowered
                         : (lowered & 0xFF000000) == 0x1000000 ? lowered & 0x1FFFFF
                                                               : 0;
    bool letter = character == 0 || (character >= 'a' && character <= 'z');
    uint32_t mask = letter ? kModifierMaskLetters : kModifierMaskOthers;

    // The menubar is tried before the listed stacks. The default one stands in when gQVMenubar is
    // unset or its object is gone.
    QVObject* menubar = nullptr;
    if (gQVMenubar != nullptr && gQVMenubar->Get() != nullptr)
        menubar = gQVMenubar->Get();
    else if (gQVDefaultMenubar != nullptr)
        menubar = gQVDefaultMenubar->Get();
    if (menubar != nullptr) {
        // The screen stays locked while the mouseDown handler runs. Both ways out of this block
        // unlock it once, and on a match that happens before the button is activated.
        QVRedrawLockScreen();
        if (FindAccelerator(lowered, mask, menubar) >= 0) {
            // The handler may delete the menubar, so its handle is held and checked before the
            // menubar is used again as the owner to search for.
            QVHeldObjectHandle held(menubar->GetHandle());
            menubar->SendMessageWithValue(gQVNameMouseDown, kQVEmptyString);
            // The handler may have changed the entries.
            int32_t index = held.IsLive() ? FindAccelerator(lowered, mask, menubar) : -1;
            if (index >= 0) {
                // Modifier bits that were ignored in the match are cleared before the button acts:
                // a state of 3 under mask 6 becomes 2.
                gQVModifierState &= mask;
                QVRedrawUnlockScreen();
                // The key is taken whether or not the button did anything.
                if (QVButtonBase* button = QVAsButton(accelerators_[index].button))
                    static_cast<void>(button->Activate(nullptr));
                return true;
            }
        }
        QVRedrawUnlockScreen();
    }
    int32_t index = FindAccelerator(lowered, mask, nullptr);
    if (index < 0) return false;
    gQVModifierState &= mask;
    // The button's menu looks for the item of the key by its character.
    QVAutoStringRef typed;
    char16_t unit = char16_t(character);
    // Characters beyond 0xFFFF do not fit the single unit and leave the typed text unset. If the
    // string cannot be made, the key still counts as handled, though no button is activated.
    if (character != 0 && character <= 0xFFFF && !QVStringCreateWithChars(&unit, 1, typed.Out()))
        return true;
    if (QVButtonBase* button = QVAsButton(accelerators_[index].button))
        static_cast<void>(button->Activate(typed));
    return true;
}

bool QVStackList::AddMenuMnemonic(QVObject* button, int32_t key) {
    auto grown = new (std::nothrow) Mnemonic[mnemonic_count_ + 1u];
    if (grown == nullptr || mnemonic_count_ == UINT16_MAX) {
        delete[] grown;
        return false;
    }
    for (uint16_t i = 0; i < mnemonic_count_; ++i)
        grown[i] = mnemonics_[i];
    grown[mnemonic_count_] = {key, button};
    delete[] mnemonics_;
    mnemonics_ = grown;
    mnemonic_count_ += 1;
    return true;
}

// Removes the first entry of the button and keeps the order of the rest; a button without one is
// ignored.
void QVStackList::RemoveMenuMnemonic(QVObject* button) {
    for (uint16_t i = 0; i < mnemonic_count_; ++i) {
        if (mnemonics_[i].button != button) continue;
        for (uint16_t j = i; j + 1 < mnemonic_count_; ++j)
            mnemonics_[j] = mnemonics_[j + 1];
        mnemonic_count_ -= 1;
        return;
    }
}

QVObject* QVStackList::FindMenuMnemonic(int32_t key) const {
    QVObject* found = nullptr;
    // The stack order outweighs the table order: when two buttons share a key, the one in the
    // stack nearer the front is found. No stack is stored in the entry, so it is worked out from
    // the button's owners on each search.
    QVRingListEach(nodes_, [&](QVStackListNode* node) {
        for (uint16_t i = 0; i < mnemonic_count_ && found == nullptr; ++i)
            if (mnemonics_[i].key == key && StackOf(mnemonics_[i].button) == node->stack)
                found = mnemonics_[i].button;
        return found == nullptr;
    });
    return found;
}

// ---- QVRecentCardList ---------------------------------------------------------------------

QVRecentCardNode::~QVRecentCardNode() {
    // The node holds one reference to the handle, retained by Record or Push before the node is
    // made, and gives it back here.
    if (card != nullptr) card->Release();
}

QVRecentCardList::~QVRecentCardList() {
    QVRingListDeleteAll(current_);
    oldest_ = nullptr;
    count_ = 0;
}

QVObject* QVRecentCardList::GetCurrentCard() const {
    return current_ != nullptr ? current_->card->Get() : nullptr;
}

void QVRecentCardList::RemoveNode(QVRecentCardNode* node) {
    // Both markers are moved off the node before it is deleted, and a lone node leaves them null.
    // With A the oldest, then B, and C current, removing C makes B current, while removing A makes
    // B the oldest.
    bool alone = node->IsAlone();
    if (node == current_) current_ = alone ? nullptr : static_cast<QVRecentCardNode*>(node->next);
    // The next-oldest entry becomes the oldest.
    if (node == oldest_) oldest_ = alone ? nullptr : static_cast<QVRecentCardNode*>(node->prev);
    delete node;
    count_ -= 1;
}

void QVRecentCardList::Trim() {
    // Dead entries first.
    while (current_ != nullptr) {
        // The walk just notes a dead entry; it is removed afterwards and the walk starts over, so
        // no node is deleted while the ring is being traversed.
        QVRecentCardNode* dead = nullptr;
        QVRingListEach(current_, [&](QVRecentCardNode* node) {
            if (!node->card->IsValid()) dead = node;
            return dead == nullptr;
        });
        if (dead == nullptr) break;
        RemoveNode(dead);
    }
    // The entry furthest back from the current one is before it in the forth direction.
    while (count_ > kLimit) {
        auto furthest = static_cast<QVRecentCardNode*>(current_->prev);
        bool was_oldest = furthest == oldest_;
        RemoveNode(furthest);
        if (was_oldest) oldest_ = current_;
    }
}

void QVRecentCardList::Record(QVObject* card) {
    if (card == nullptr) return;
    Trim();
    // Just the current entry is compared, so visiting A, B, A makes three entries, while recording
    // the current card again adds nothing. Trimming first has already moved a dead current entry
    // out of the way.
    if ((current_ != nullptr && current_->card->Get() == card) || gQVLockRecent) return;
    QVObjectHandle* handle = card->GetHandle();
    if (handle == nullptr) return;
    handle->Retain();
    auto node = new (std::nothrow) QVRecentCardNode(handle);
    if (node == nullptr) {
        handle->Release();
        return;
    }
    if (current_ == nullptr) {
        oldest_ = node;
    } else {
        // The new entry goes directly forth of the current one, and entries further forth are
        // kept: after A, B, C and a step back to B, recording D gives A, B, D, C.
        QVRingListInsertBefore(node, current_);
    }
    current_ = node;
    count_ += 1;
    // The count can pass the limit just now: a 33rd entry is dropped at once, from the far side of
    // the ring and not the new one.
    if (count_ > kLimit) Trim();
}

// The callers have checked that there is a current entry. If its card is gone or does not lie
// directly in a stack, nothing opens, but the move within the ring stands.
void QVRecentCardList::GoToCurrent() {
    auto card = static_cast<QVCard*>(current_->card->Get());
    if (card == nullptr) return;
    QVObject* owner = card->GetOwner();
    if (owner == nullptr || owner->GetType() != kQVObjectKindStack) return;
    auto stack = static_cast<QVStack*>(owner);
    QVObject* default_stack = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    if (default_stack != nullptr && default_stack != stack &&
        (default_stack->GetFlags() & kQVStackFlagHCStack) != 0)
        default_stack->Close();
    // Changing the card and opening the stack may end in its deletion, so liveness is checked
    // after each step before the stack is touched again.
    QVHeldObjectHandle held(stack->GetHandle());
    // A card change refused opens the stack on its current card.
    (void)stack->SetCurrentCard(card, false, false);
    if (!held.IsLive()) return;
    // A failed open message was reported where it ran; the stack is open all the same.
    (void)stack->OpenInMode(stack->GetRect(), kQVStackModeOwn, nullptr, 0, 0);
    if (held.IsLive()) QVObjectHandleAssign(gQVDefaultStack, stack);
}

void QVRecentCardList::GoRelative(int32_t n) {
    Trim();
    if (current_ == nullptr) return;
    // Back follows next, forth follows prev.
    for (int32_t i = 0; i < n; ++i)
        current_ = static_cast<QVRecentCardNode*>(current_->prev);
    for (int32_t i = 0; i > n; --i)
        current_ = static_cast<QVRecentCardNode*>(current_->next);
    GoToCurrent();
}

void QVRecentCardList::GoToFirstOrLast(bool first) {
    Trim();
    if (current_ == nullptr) return;
    // As the ring is closed, the entry after the oldest is its other end: with A, B, C recorded in
    // turn, A's next is C.
    current_ = first ? oldest_ : static_cast<QVRecentCardNode*>(oldest_->next);
    GoToCurrent();
}

QVObject* QVRecentCardList::GetRelative(int32_t n) const {
    if (current_ == nullptr) return nullptr;
    // Nothing is trimmed here, so dead entries count as steps and landing on one gives null;
    // GoRelative trims first and can therefore reach a different card for the same n.
    QVRecentCardNode* node = current_;
    for (int32_t i = 0; i < n; ++i)
        node = static_cast<QVRecentCardNode*>(node->prev);
    for (int32_t i = 0; i > n; --i)
        node = static_cast<QVRecentCardNode*>(node->next);
    return node->card->Get();
}

bool QVRecentCardList::GetList(QVExecContext& context, QVObject* stack, uint32_t property,
                               QVStringRef& r_list) {
    Trim();
    QVAutoStringRef list;
    if (!QVStringCreateMutable(0, list.Out())) return false;
    bool first = true;
    bool ok = QVRingListEach(current_, [&](QVRecentCardNode* node) {
        QVObject* card = node->card->Get();
        // A card counts as the stack's just when the stack owns it directly; with no stack given,
        // cards of all stacks are listed.
        if (card == nullptr || (stack != nullptr && card->GetOwner() != stack)) return true;
        QVAutoStringRef text;
        if (!PropertyText(context, card, property, text.Out())) return false;
        return AppendLine(list, text, first);
    });
    if (!ok) return false;
    r_list = list.Take();
    return true;
}

void QVRecentCardList::RemoveCard(QVObject* card) {
    // One entry is removed per walk, until a walk finds none, so repeated entries of the card all
    // go.
    while (current_ != nullptr) {
        QVRecentCardNode* gone = nullptr;
        QVRingListEach(current_, [&](QVRecentCardNode* node) {
            QVObject* held = node->card->Get();
            if (held == nullptr || (card != nullptr && held == card)) gone = node;
            return gone == nullptr;
        });
        if (gone == nullptr) return;
        RemoveNode(gone);
    }
}

void QVRecentCardList::RemoveStack(QVObject* stack) {
    while (current_ != nullptr) {
        QVRecentCardNode* gone = nullptr;
        QVRingListEach(current_, [&](QVRecentCardNode* node) {
            QVObject* held = node->card->Get();
            // Dead entries are dropped along the way, since their owner can no longer be asked
            // for. The stack's own cards must still be alive at this point to be recognised by it.
            if (held == nullptr || held->GetOwner() == stack) gone = node;
            return gone == nullptr;
        });
        if (gone == nullptr) return;
        RemoveNode(gone);
    }
}

void QVRecentCardList::Push(QVObject* card) {
    if (card == nullptr) return;
    QVObjectHandle* handle = card->GetHandle();
    if (handle == nullptr) return;
    handle->Retain();
    auto node = new (std::nothrow) QVRecentCardNode(handle);
    if (node == nullptr) {
        handle->Release();
        return;
    }
    // The oldest marker is set by the first push alone; later ones go in front of it. Push neither
    // compares nor trims, so a card pushed twice takes two pops to remove.
    if (current_ == nullptr) oldest_ = node;
    QVRingListInsertAtFront(node, current_);
    count_ += 1;
}

QVObject* QVRecentCardList::Pop() {
    if (current_ == nullptr) {
        QVDispatcher* dispatcher = QVDispatcherGet();
        QVObject* main = dispatcher != nullptr ? dispatcher->GetStacks() : nullptr;
        return main != nullptr ? static_cast<QVStack*>(main)->GetCurrentCard() : nullptr;
    }
    // The card is read before its node goes, because the node holds the handle. A pushed card that
    // has since been deleted gives null, and the entry is used up all the same.
    QVObject* card = current_->card->Get();
    RemoveNode(current_);
    return card;
}

// ---- Engine instances ---------------------------------------------------------------------

extern "C" {

// Makes just the lists that are still missing. After a failure those already made stay, so a later
// call can complete the set or QVStackListsDestroy can free them.
bool QVStackListsCreate(void) {
    if (gQVOpenStacks == nullptr) gQVOpenStacks = new (std::nothrow) QVStackList(true);
    if (gQVStacksToDestroy == nullptr) gQVStacksToDestroy = new (std::nothrow) QVStackList(false);
    if (gQVRecentCards == nullptr) gQVRecentCards = new (std::nothrow) QVRecentCardList;
    if (gQVPushedCards == nullptr) gQVPushedCards = new (std::nothrow) QVRecentCardList;
    return gQVOpenStacks != nullptr && gQVStacksToDestroy != nullptr && gQVRecentCards != nullptr &&
           gQVPushedCards != nullptr;
}

// To be called before QVStackListsDestroy, which frees the list nodes without closing the stacks
// on them.
void QVStackListsCloseStacks(void) {
    if (gQVOpenStacks != nullptr) gQVOpenStacks->CloseAll();
}

void QVStackListsDestroy(void) {
    delete gQVOpenStacks;
    delete gQVStacksToDestroy;
    delete gQVRecentCards;
    delete gQVPushedCards;
    // Clearing the pointers lets QVStackListsCreate build new lists and makes a second destroy do
    // nothing.
    gQVOpenStacks = gQVStacksToDestroy = nullptr;
    gQVRecentCards = gQVPushedCards = nullptr;
}

}  // extern "C"
