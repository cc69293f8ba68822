// The stack: construction, copying and destruction, its virtual operations, deletion and paste,
// observers, the keyboard shortcuts and the idle timer.
#include "engine/stacks/stack.h"

#include "engine/objects/button_base.h"
#include "engine/objects/group_base.h"
#include "engine/objects/image_base.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack_list.h"

#include <cstdio>
#include <new>

#include "engine/exec/engine_settings.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/globals.h"
#include "engine/objects/id_cache.h"
#include "engine/objects/input_state.h"
#include "engine/objects/parent_script.h"
#include "engine/objects/redraw.h"
#include "engine/objects/selection.h"
#include "engine/objects/templates.h"
#include "engine/objects/visitor.h"
#include "engine/platform/display.h"
#include "engine/platform/io_handle.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/layer_calls.h"
#include "engine/script/number_scan.h"
#include "engine/script/object_handle.h"
#include "engine/script/parameter.h"
#include "engine/script/security.h"
#include "engine/stacks/protected_stack.h"
#include "engine/vm/externals.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_split.h"

namespace {

// The engine's default size unit, shifted for a new stack's width and height.
constexpr uint16_t kDefaultStackSize = 8 << 5;
// Passed to ReplacePendingMessage when Timer queues the next idle and when SetIdleCallback queues
// the first one; SetExternalIdleFunction passes gQVIdleRate for its first one instead.
constexpr double kIdleRate = 200;
// The bit of handler_presence_ that Timer looks at before it sends "idle". Both idle setters raise
// it themselves, so a stack whose script has no idle handler is still called.
constexpr uint8_t kPresenceIdle = 0x1;

// Key codes of the engine's key mapping.
enum : uint32_t {
    kKeyBackSpace = 0xFF08,
    kKeyReturn = 0xFF0D,
    kKeyEnter = 0xFF8D,
    kKeyLeft = 0xFF51,
    kKeyUp = 0xFF52,
    kKeyRight = 0xFF53,
    kKeyDown = 0xFF54,
    kKeyInsert = 0xFF63,
    kKeyDelete = 0xFFFF,
    kKeyCopy = 0x1004FF02,
    kKeyCut = 0x1004FF03,
    kKeyPaste = 0x1004FF04,
    kKeyUndo = 0x1004FF65,
};

// Card types of the lookups.
enum : uint32_t {
    kChunkFirst = 11,
    kChunkLast = 21,
    kChunkNext = 22,
    kChunkPrevious = 23,
};

// Window modes from 7 on are menus.
constexpr uint32_t kFirstMenuMode = 7;

// Bits of gQVModifierState, so they add up: 3 is shift and control held together.
enum : uint32_t {
    kModifierShift = 1,
    kModifierControl = 2,
    kModifierAlt = 4,
};

// Changes the letters A to Z and nothing else: 'A' (65) becomes 97, while a code such as 0xFF0D
// comes back as it is. Mnemonics are stored and compared through this, so the case of the key does
// not matter.
uint32_t KeyCodeToLower(uint32_t key) {
    return key >= 'A' && key <= 'Z' ? key + ('a' - 'A') : key;
}

// Takes the null that a member holds when RetainIfAny was given null, so the destructor needs no
// test for each value.
void ReleaseIfAny(QVValueRef value) {
    if (value != nullptr) QVValueRelease(value);
}

// Gives a member a reference of its own to the value it is initialised with; the destructor
// returns it through ReleaseIfAny. Null stays null.
template <typename T>
T RetainIfAny(T value) {
    return value != nullptr ? QVValueRetain(value) : nullptr;
}

// The copy of an unnamed stack takes the seconds of the current time, and a counter from 2
// for the further copies made in that second.
int64_t sLastCopySecond = -1;
uint32_t sCopiesInSecond = 0;

}  // namespace

// Each text member takes its own reference to the shared empty value, so setters and the
// destructor can release the old value without asking whether it was ever set.
QVStack::QVStack()
    : title_(RetainIfAny(kQVEmptyString)),
      shown_title_(RetainIfAny(kQVEmptyString)),
      externals_(RetainIfAny(kQVEmptyString)),
      file_name_(RetainIfAny(kQVEmptyString)),
      menubar_(RetainIfAny(kQVEmptyName)),
      document_file_name_(RetainIfAny(kQVEmptyString)) {
    id_ = 1001;
    flags_ = kQVStackDefaultFlags;
    state_ = 0;
    rect_ = {0, 0, kDefaultStackSize, kDefaultStackSize};
}

// Copies the settings, the stack files, the controls and the cards. The copy belongs to no file
// yet, so both file names start empty, and its state starts at zero so that a deleted or closing
// source does not hand those bits on. Of flags2_ a single bit is taken over.
QVStack::QVStack(const QVStack& source)
    : QVStackBase(source),
      title_(RetainIfAny(source.title_)),
      shown_title_(RetainIfAny(kQVEmptyString)),
      icon_(source.icon_),
      window_shape_(source.window_shape_),
      min_width_(source.min_width_),
      min_height_(source.min_height_),
      max_width_(source.max_width_),
      max_height_(source.max_height_),
      decorations_(source.decorations_),
      option_menu_offset_(source.option_menu_offset_),
      externals_(RetainIfAny(source.externals_)),
      file_name_(RetainIfAny(kQVEmptyString)),
      menubar_(RetainIfAny(source.menubar_)),
      show_invisibles_(source.show_invisibles_),
      script_only_(source.script_only_),
      document_file_name_(RetainIfAny(kQVEmptyString)),
      flags2_(source.flags2_ & 0x1000000) {
    // The id counter comes along with the objects' ids, so new objects in the copy continue after
    // the source's: with the counter at 1010, the next object in the copy gets 1011.
    id_ = source.id_;
    state_ = 0;
    // The count is raised only once the array exists. When memory runs out the block is skipped
    // and the copy has no stack files, rather than a count with nothing behind it.
    if (source.stack_file_count_ != 0 &&
        (stack_files_ = new (std::nothrow) QVStackFile[source.stack_file_count_]) != nullptr) {
        stack_file_count_ = source.stack_file_count_;
        for (uint16_t i = 0; i < stack_file_count_; ++i)
            stack_files_[i] = {QVValueRetain(source.stack_files_[i].name),
                               QVValueRetain(source.stack_files_[i].file)};
    }
    // The ring is circular: the walk starts at the head and ends when it comes round to it again.
    // A control that cannot be cloned is left out and the copying goes on.
    if (QVControl* head = source.controls_) {
        QVControl* control = head;
        do {
            if (QVControl* clone = control->Clone(this)) {
                // Replaces whatever id Clone gave, so that a search by id in the copy finds the
                // counterpart of the source's control.
                clone->SetId(control->GetId());
                clone->SetOwner(this);
                QVRingListAppend(clone, controls_);
            }
            control = static_cast<QVControl*>(control->next);
        } while (control != head);
    }
    if (QVCard* head = source.cards_) {
        QVCard* card = head;
        do {
            if (auto copy = new (std::nothrow) QVCard(*card)) {
                copy->SetId(card->GetId());
                copy->SetOwner(this);
                QVRingListAppend(copy, cards_);
            }
            card = static_cast<QVCard*>(card->next);
        } while (card != head);
    }
    // The copy starts on its first card, whichever card the source was showing.
    current_card_ = cards_;
    CopyView(source);
    if (QVNameIsEmpty(GetName())) NameCopy();
}

// Names the copy after the clock. With the time at 1000, the first copy is "Stack 1000", the next
// two "Stack 1000.2" and "Stack 1000.3"; a copy in another second starts again without a counter.
// The two statics are shared by all stacks. If the text or the name cannot be made, the stack
// stays unnamed.
void QVStack::NameCopy() {
    auto second = int64_t(QVSystemGetCurrentTime());
    QVAutoStringRef text;
    bool made;
    if (second == sLastCopySecond) {
        sCopiesInSecond += 1;
        made = QVStringFormat(text.Out(), "Stack %d.%d", int(second), int(sCopiesInSecond));
    } else {
        sLastCopySecond = second;
        sCopiesInSecond = 1;
        made = QVStringFormat(text.Out(), "Stack %d", int(second));
    }
    QVAutoNameRef name;
    if (made && QVNameCreate(text, name.Out())) SetName(name);
}

// The order matters: the stack closes while its cards and window are still there, leaves its
// owner, then deletes its substacks, and only after that frees its own objects and tables.
QVStack::~QVStack() {
    // A stack destroyed without being deleted still tells its attachments it goes, so that
    // none keeps it (a camera control would remove itself from a freed stack).
    if ((state_ & kQVStackStateDeleted) == 0) NotifyAttachments(kQVStackEventDeleted);
    AbandonBackgroundEditing();
    FreeLinkColors();
    // Both marks are changed before Close runs below: closing then meets a stack already marked
    // deleted and without a request to destroy it, which is what is happening already.
    state_ |= kQVStackStateDeleted;
    flags_ &= ~kQVStackFlagDestroyStack;
    while (open_count_ != 0)
        Close();
    // Forced, because the substacks are still in the ring here and the plain call would return
    // without doing anything. It follows the loop above because it raises open_count_ by one for
    // its own Close.
    UnprepareAsMainStack(true);
    // A stack deleted while it still belongs somewhere leaves first.
    Detach();
    bool had_substacks = substacks_ != nullptr;
    // Each substack leaves the ring before it is deleted. Its own destructor calls Detach, which
    // then no longer finds it in this ring and leaves this half-destroyed stack alone.
    while (substacks_ != nullptr)
        delete QVRingListRemove(substacks_, substacks_);
    if (had_substacks) QVObject::Close();
    QVObjectHandleClear(parent_stack_);
    for (uint16_t i = 0; i < accelerator_count_; ++i)
        QVObjectHandleClear(accelerators_[i].button);
    delete[] accelerators_;
    accelerators_ = nullptr;
    accelerator_count_ = 0;
    ReleaseIfAny(title_);
    ReleaseIfAny(shown_title_);
    // The cache holds handles to the controls and cards, so it goes before they do. Any later
    // UncacheObject finds a null cache and does nothing.
    DestroyIdCache();
    QVRingListDeleteAll(controls_);
    QVRingListDeleteAll(audio_clips_);
    QVRingListDeleteAll(video_clips_);
    // Cleared before the ring is deleted, so that nothing reached from a card's destructor can
    // follow it to a card already freed.
    current_card_ = nullptr;
    QVRingListDeleteAll(cards_);
    QVGRegionDestroy(update_region_);
    update_region_ = nullptr;
    SetTileCache(nullptr);
    ReleaseIfAny(externals_);
    ForgetGlobalHandles();
    for (uint16_t i = 0; i < menu_owner_count_; ++i)
        QVObjectHandleClear(menu_owners_[i]);
    delete[] menu_owners_;
    FreeStackFiles();
    ReleaseIfAny(file_name_);
    ReleaseIfAny(menubar_);
    ReleaseIfAny(document_file_name_);
    // The externals go; only a stack with a window tells its attachments the window goes.
    if (window_ != nullptr) WindowDetached();
    // Catches a registry left on a stack that has no window. After WindowDetached the pointer is
    // already null and the delete does nothing.
    delete externals_registry_;
    externals_registry_ = nullptr;
    if (gQVDisplay != nullptr) gQVDisplay->CancelPendingMessages(this, nullptr);
    QVEventQueueRemoveForStack(this);
    // The observers are freed this late because the notifications above, for deletion and for the
    // window, still call them.
    while (observers_ != nullptr) {
        Observer* observer = observers_;
        observers_ = observer->next;
        delete observer;
    }
    FreeWindowRecord();
    ReleaseSnapshot();
    FreeWindowShape();
}

// The member is set to null before the display is called, so a call that comes back into the stack
// finds no window. Delete and the destructor both come here, and the second time there is nothing
// left to do.
void QVStack::FreeWindowRecord() {
    auto window = static_cast<QVWindow*>(window_);
    window_ = nullptr;
    if (window != nullptr && gQVDisplay != nullptr) gQVDisplay->DeleteWindow(window);
}

// Takes the stack out of the global lists and handles. The order is a chain: the top stack is
// cleared first, since the persistent default falls back on it, and the default stack falls back
// on the persistent default. If this stack was all three, all three end up empty.
void QVStack::ForgetGlobalHandles() {
    QVObjectHandleClearIfGoneOrObject(gQVFocusedStack, this);
    if (gQVStacksToDestroy != nullptr) gQVStacksToDestroy->Remove(this);
    if (gQVOpenStacks != nullptr) gQVOpenStacks->Remove(this);
    QVObjectHandleClearIfGoneOrObject(gQVTopStack, this);
    if (gQVPersistentDefaultStack != nullptr &&
        (gQVPersistentDefaultStack->Get() == nullptr || gQVPersistentDefaultStack->Get() == this)) {
        QVObjectHandleClear(gQVPersistentDefaultStack);
        if (gQVTopStack != nullptr) {
            // Two globals now share one handle, and each is cleared on its own, so each needs its
            // own reference. The default stack below does the same.
            gQVTopStack->Retain();
            gQVPersistentDefaultStack = gQVTopStack;
        }
    }
    if (gQVDefaultStack != nullptr &&
        (gQVDefaultStack->Get() == nullptr || gQVDefaultStack->Get() == this)) {
        QVObjectHandleClear(gQVDefaultStack);
        if (gQVPersistentDefaultStack != nullptr) {
            gQVPersistentDefaultStack->Retain();
            gQVDefaultStack = gQVPersistentDefaultStack;
        }
    }
}

// ---- Kinds and visiting -------------------------------------------------------------------

uint32_t QVStack::GetType() const {
    return kQVObjectKindStack;
}

const char* QVStack::GetTypeName() const {
    return "stack";
}

bool QVStack::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnStack(this);
}

// Makes one of two walks. With kQVVisitStackWalk, cards and controls are visited in full and the
// substacks after them; without it, cards are visited by themselves, then the control ring, and
// substacks are left out. The result is true even when the visitor ended the walk early, so it
// does not say whether everything was seen.
bool QVStack::VisitChildren(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor) {
    if ((options & kQVVisitStackWalk) != 0) {
        if (!QVRingListEach(cards_,
                            [&](QVCard* card) { return card->Visit(options, part_id, visitor); }))
            return true;
        if (!QVRingListEach(controls_, [&](QVControl* control) {
                // A control with another owner is passed over by answering true, which keeps the
                // walk going.
                return control->GetOwner() != this || control->Visit(options, part_id, visitor);
            }))
            return true;
        QVRingListEach(substacks_, [&](QVStack* substack) {
            return substack->Visit(options, part_id, visitor);
        });
        return true;
    }
    if (!QVRingListEach(cards_, [&](QVCard* card) { return card->VisitSelf(visitor); }))
        return true;
    // A walk over every object of a stack (a save's font table and file version) waits on
    // memory more than it works, so the objects a step or two on are asked for while one is
    // visited.
    QVRingListEachAhead(controls_, kQVRingListObjectBytes, [&](QVControl* control) {
        return control->Visit(options, part_id, visitor);
    });
    return true;
}

// The handle is retained for the caller, who must release it, as IsDeletable does. It can be null.
QVObjectHandle* QVStack::GetStackHandle() {
    QVObjectHandle* handle = GetHandle();
    if (handle != nullptr) handle->Retain();
    return handle;
}

// ---- Input --------------------------------------------------------------------------------

namespace {

// A stack in the middle of closing counts as closed although its open count is not yet zero, so
// input that arrives meanwhile is refused.
bool Closed(const QVStack* stack) {
    return stack->GetOpenCount() == 0 || (stack->GetState() & kQVStackStateClosing) != 0;
}

}  // namespace

// Offers the key to the current card first, then tries the editing keys, the default button, the
// arrows, the control shortcuts and last the mnemonics. The first taker ends the search; false
// means that nobody wanted the key.
bool QVStack::KeyDown(QVStringRef text, uint32_t key) {
    if (Closed(this)) return false;
    // Remembered before the card sees the key, to tell afterwards whether the focus moved. The
    // current card is tested again after the call because handling a key can change it.
    QVControl* focused = current_card_ != nullptr ? current_card_->GetFocusedControl() : nullptr;
    bool handled = current_card_ != nullptr && current_card_->KeyDown(text, key);
    // Focus moved forward or backward inside a scrolling panel.
    if (MenuPanelScrolls() && current_card_ != nullptr &&
        current_card_->GetFocusedControl() != focused)
        ScrollMenuToFocus();
    if (handled) return true;
    uint32_t modifiers = gQVModifierState;
    bool shift = (modifiers & kModifierShift) != 0;
    bool control = (modifiers & kModifierControl) != 0;
    bool alt = (modifiers & kModifierAlt) != 0;
    // The editing keys act on the edited image's selection, else on the selected objects.
    QVImageBase* image = QVGetEditedImage();
    // A command that is neither copy nor cut falls through to Delete, which is how
    // kQVImageEditClear reaches the selected objects.
    auto act = [image](uint32_t command) {
        if (image != nullptr) return image->EditSelection(command);
        return command == kQVImageEditCopy  ? gQVSelection.Copy()
               : command == kQVImageEditCut ? gQVSelection.Cut()
                                            : gQVSelection.Delete();
    };
    // Points the default stack at the top stack before pasting, and leaves it there afterwards.
    // Without a dispatcher nothing is pasted and the key counts as not taken.
    auto paste = [] {
        if (gQVTopStack != nullptr) QVObjectHandleAssign(gQVDefaultStack, gQVTopStack->Get());
        QVObject* pasted = nullptr;
        QVDispatcher* dispatcher = QVDispatcherGet();
        return dispatcher != nullptr && dispatcher->Paste(pasted, false);
    };
    // The order of these tests settles the combinations. Backspace clears, and with alt undoes.
    // Delete clears, with shift cuts, with alt undoes, and with both it cuts, since that test
    // comes first. Insert copies, with shift pastes, and with control and shift together it
    // copies.
    if (key == kKeyUndo || (key == kKeyBackSpace && alt)) return QVUndoListUndoAll(gQVUndoList);
    if ((key == kKeyBackSpace && !alt) || (key == kKeyDelete && !shift && !alt))
        return act(kQVImageEditClear);
    if ((key == kKeyDelete && shift) || key == kKeyCut) return act(kQVImageEditCut);
    if (key == kKeyDelete && alt) return QVUndoListUndoAll(gQVUndoList);
    if (key == kKeyCopy || (key == kKeyInsert && control)) return act(kQVImageEditCopy);
    if ((key == kKeyInsert && shift) || key == kKeyPaste) return paste();
    if (key == kKeyInsert) return act(kQVImageEditCopy);
    // Alt does not stop the default button; shift and control do, and the key then goes on to the
    // tests below.
    if ((key == kKeyReturn || key == kKeyEnter) && !shift && !control && current_card_ != nullptr)
        if (QVObject* button = current_card_->GetDefaultButton()) {
            // The key is taken whether or not the button did anything.
            if (QVButtonBase* default_button = QVAsButton(button))
                static_cast<void>(default_button->Activate(text));
            return true;
        }
    // The side arrows go to the previous or next card, with control to the first or last, in
    // a stack shown as a window.
    if ((key == kKeyLeft || key == kKeyRight) && mode_ < kFirstMenuMode && gQVNavigationArrows) {
        // Left alone asks for 23, the previous card, and with control for 11, the first; right
        // asks for 22 or 21. Where there is no such card the key is still taken.
        uint32_t type = key == kKeyLeft ? (control ? kChunkFirst : kChunkPrevious)
                                        : (control ? kChunkLast : kChunkNext);
        if (QVCard* card = FindCard(type, nullptr, kQVObjectKindCard))
            // A card change refused leaves the current card; the key is taken either way.
            (void)SetCurrentCard(card, true, false);
        return true;
    }
    // Up and Down go back and forth through the recent cards, with control to the oldest or
    // newest.
    if ((key == kKeyUp || key == kKeyDown) && mode_ < kFirstMenuMode && gQVNavigationArrows) {
        if (gQVRecentCards != nullptr) {
            if (control)
                gQVRecentCards->GoToFirstOrLast(key == kKeyUp);
            else
                gQVRecentCards->GoRelative(key == kKeyUp ? -1 : 1);
        }
        return true;
    }
    // The letter is compared in lower case, so shift makes no difference. A letter other than
    // these four leaves the switch and is tried as a mnemonic.
    if (control && gQVLookAndFeel != 2) {
        switch (KeyCodeToLower(key)) {
            case 'c':
                return gQVSelection.Copy();
            case 'v':
                return paste();
            case 'x':
                return gQVSelection.Cut();
            case 'z':
                return QVUndoListUndoAll(gQVUndoList);
            default:
                break;
        }
    }
    uint32_t lowered = KeyCodeToLower(key);
    // A button that has gone, is hidden or is disabled does not use up its key: the loop goes on,
    // and a later button registered for the same key can take it.
    for (uint16_t i = 0; i < accelerator_count_; ++i) {
        QVObject* button = accelerators_[i].button->Get();
        if (accelerators_[i].key != lowered || button == nullptr || !button->IsVisible(true) ||
            (button->GetFlags() & kQVObjectFlagDisabled) != 0)
            continue;
        if (QVButtonBase* accelerated = QVAsButton(button))
            static_cast<void>(accelerated->Activate(text));
        return true;
    }
    return false;
}

bool QVStack::KeyUp(QVStringRef text, uint32_t key) {
    if (Closed(this) || current_card_ == nullptr) return false;
    bool handled = current_card_->KeyUp(text, key);
    if (MenuPanelScrolls()) ScrollMenuToFocus();
    return handled;
}

bool QVStack::MouseMove(int16_t x, int16_t y) {
    if (Closed(this) || current_card_ == nullptr) return false;
    // Over a scroll zone no item is under the mouse.
    if (MenuPanelScrolls() && TrackMenuPanelMouse(x, y)) x = y = -32767;
    // The card is tested again because TrackMenuPanelMouse has run since the first test.
    return current_card_ != nullptr && current_card_->MouseMove(x, y);
}

void QVStack::TakeMouseFocus() {
    if (!Closed(this) && current_card_ != nullptr) current_card_->TakeMouseFocus();
}

// Unlike the other mouse calls this one does not ask whether the stack is closed, so the display
// stops naming a closing stack as the one under the mouse. The location it holds is read first and
// put back unchanged.
void QVStack::LoseMouseFocus() {
    constexpr uint32_t kSelectTool = 24;
    if (gQVDisplay != nullptr) {
        QVPoint at;
        if (gQVDisplay->GetMouseStackAndLocation(at) == this)
            gQVDisplay->SetMouseStackAndLocation(nullptr, at);
    }
    if (current_card_ != nullptr && GetEffectiveTool(nullptr) != kSelectTool)
        current_card_->LoseMouseFocus();
}

void QVStack::DragStart() {
    if (!Closed(this) && current_card_ != nullptr) current_card_->DragStart();
}

bool QVStack::MouseDown(uint16_t button) {
    return !Closed(this) && current_card_ != nullptr && current_card_->MouseDown(button);
}

bool QVStack::MouseUp(uint16_t button, bool release) {
    return !Closed(this) && current_card_ != nullptr && current_card_->MouseUp(button, release);
}

bool QVStack::DoubleDown(uint16_t button) {
    return !Closed(this) && current_card_ != nullptr && current_card_->DoubleDown(button);
}

bool QVStack::DoubleUp(uint16_t button) {
    return !Closed(this) && current_card_ != nullptr && current_card_->DoubleUp(button);
}

// Sorts the messages: the internal one on a menu stack moves its scrolling panel a step, anything
// else but "idle" goes to the base class, and "idle" runs the callbacks, sends the message and
// queues the next one.
void QVStack::Timer(QVNameRef message, QVParameter* parameters) {
    if (menu_stack_ && QVNameIsEqualToCaseless(message, gQVNameInternal)) {
        StepMenuPanelScroll();
        return;
    }
    if (!QVNameIsEqualToCaseless(message, gQVNameIdle)) {
        QVObject::Timer(message, parameters);
        return;
    }
    // A kept idle function outlasts the presence bits, which a parse of the script recomputes.
    bool idler = (handler_presence_ & kPresenceIdle) != 0 || idle_callback_ != nullptr ||
                 external_idle_ != nullptr;
    // Returning here queues nothing, so the idle chain ends when the stack closes, loses the key
    // focus or leaves the browse tool, and stays ended until an idle message is queued anew.
    if (open_count_ == 0 || !idler || (state_ & kQVStackStateKeyFocus) == 0 ||
        GetEffectiveTool(this) != kQVToolBrowse)
        return;
    CallIdleCallback();
    // A failing "idle" is not queued again; the send reported it.
    if (SendMessage(gQVNameIdle, nullptr) == kQVExecStatusError) return;
    if (gQVDisplay != nullptr)
        // A message that cannot be queued is dropped.
        (void)gQVDisplay->ReplacePendingMessage(this, gQVNameIdle, kIdleRate);
}

namespace {

// Lets the forwarding methods below do nothing on a stack without a current card.
template <typename Operation>
void ForCurrentCard(QVCard* card, Operation operation) {
    if (card != nullptr) operation(card);
}

}  // namespace

void QVStack::Recompute() {
    ForCurrentCard(current_card_, [](QVCard* card) { card->Recompute(); });
}

// Returns false when the stack's font did not change and there is nothing to hand on. Otherwise an
// open stack gives its own font, as the owner's font, to the current card and to those substacks
// that are open.
bool QVStack::RecomputeFonts(QVFont* owner_font, bool force) {
    // A stack on printer fonts always has a font of its own to hand on.
    if (!QVObject::RecomputeFonts(owner_font, force) && !UsesPrinterFonts()) return false;
    if (open_count_ != 0) {
        if (current_card_ != nullptr) current_card_->RecomputeFonts(GetFont(), force);
        QVRingListEach(substacks_, [&](QVStack* substack) {
            if (substack->GetOpenCount() != 0) substack->RecomputeFonts(GetFont(), force);
            return true;
        });
    }
    return true;
}

// Forced, because the owner's font can differ while the stack's own settings are the same. The
// layout follows the fonts, since text sizes may have changed, and the repaint comes last.
void QVStack::OwnerFontChanged() {
    QVObject* owner = GetOwner();
    RecomputeFonts(owner != nullptr ? owner->GetFont() : nullptr, true);
    Recompute();
    DirtyAll();
}

void QVStack::ToolChanged(uint32_t tool) {
    ForCurrentCard(current_card_, [tool](QVCard* card) { card->ToolChanged(tool); });
}

void QVStack::ViewTransformChanged() {
    ForCurrentCard(current_card_, [](QVCard* card) { card->ViewTransformChanged(); });
}

void QVStack::StackWindowCreated() {
    ForCurrentCard(current_card_, [](QVCard* card) { card->StackWindowCreated(); });
}

void QVStack::StackWindowDestroyed() {
    ForCurrentCard(current_card_, [](QVCard* card) { card->StackWindowDestroyed(); });
}

bool QVStack::GetShape(QVObjectShape& r_shape) {
    r_shape = QVObjectShape{};
    r_shape.kind = kQVObjectShapeDrawnRect;
    // In the stack's own coordinates, moved up by the scroll: a stack of 400 by 300 scrolled by 30
    // gives 0, -30, 400, 300.
    r_shape.rectangle = {0, int16_t(-scroll_), rect_.width, rect_.height};
    return true;
}

void QVStack::ReleaseShape(QVObjectShape&) {}

QVRectangle QVStack::GetEffectiveRect(bool) const {
    // STAND-IN(loose-ends): the window's frame is not asked for; the stored rectangle answers.
    return rect_;
}

uint32_t QVStack::GetThemeControlType() const {
    uint32_t type = QVObject::GetThemeControlType();
    return type != 0 ? type : 21;
}

uint32_t QVStack::GetThemeControlPart() const {
    return 0;
}

// ---- Stack operations ---------------------------------------------------------------------

bool QVStack::IsWindowOpaque() const {
    return true;
}

// This and the next four answers are those of a stack without a password; QVProtectedStack
// overrides them. QVStackCreate makes that class, so they answer directly just for a bare QVStack.
bool QVStack::IsPasswordProtected() const {
    return false;
}

bool QVStack::IsUnlocked() const {
    return true;
}

void QVStack::HideObjectScript(QVObject*) {}

void QVStack::RevealObjectScript(QVObject*) {}

// Copies the script as UTF-16 units with a closing zero that counts towards the size: "abc" gives
// 4 units, 8 bytes, and an object without a script gives the zero alone, 2 bytes. The caller hands
// the data back through ReleaseObjectScriptData.
bool QVStack::GetObjectScriptData(QVObject* object, QVDataRef& r_data) {
    QVStringRef script = object->GetScript();
    uint32_t count = script != nullptr ? QVStringGetLength(script) : 0;
    auto units = new (std::nothrow) char16_t[count + 1];
    if (units == nullptr) return false;
    if (count != 0) QVStringGetChars(script, QVRange{0, count}, units);
    units[count] = 0;
    bool made = QVDataCreateWithBytes(units, (count + 1) * sizeof(char16_t), r_data);
    delete[] units;
    return made;
}

void QVStack::ReleaseObjectScriptData(QVDataRef data) {
    ReleaseIfAny(data);
}

// ---- Attachments --------------------------------------------------------------------------

bool QVStack::AddAttachment(void* user_data, QVStackAttachmentCallback callback) {
    // The callback and its user data together identify an observer. Adding a known pair succeeds
    // without a second entry and without a second call.
    for (Observer* observer = observers_; observer != nullptr; observer = observer->next)
        if (observer->user_data == user_data && observer->callback == callback) return true;
    auto observer = new (std::nothrow) Observer{observers_, user_data, callback};
    if (observer == nullptr) return false;
    observers_ = observer;
    // An observer that joins after the window was made would otherwise miss the event, so it is
    // told at once.
    if (window_ != nullptr) callback(user_data, this, kQVStackEventWindowAttached);
    return true;
}

void QVStack::RemoveAttachment(void* user_data, QVStackAttachmentCallback callback) {
    // Walks the links rather than the observers, so taking out the first one needs no case of its
    // own. A pair that was never added changes nothing.
    for (Observer** link = &observers_; *link != nullptr; link = &(*link)->next) {
        Observer* observer = *link;
        if (observer->user_data == user_data && observer->callback == callback) {
            *link = observer->next;
            delete observer;
            return;
        }
    }
}

void QVStack::NotifyAttachments(uint32_t event) {
    for (Observer* observer = observers_; observer != nullptr;) {
        // Read before the call, because a callback may remove its own observer and so free it.
        Observer* next = observer->next;
        observer->callback(observer->user_data, this, event);
        observer = next;
    }
}

// Tells the attachments, then loads the externals. They load once and stay until WindowDetached;
// an empty list, a registry already there or secure mode forbidding externals ends it early.
void QVStack::WindowAttached() {
    NotifyAttachments(kQVStackEventWindowAttached);
    if (QVStringIsEmpty(externals_) || externals_registry_ != nullptr ||
        (gQVSecureModeMask & kQVSecurityExternal) != 0)
        return;
    auto registry = new (std::nothrow) QVExternalRegistry;
    if (registry == nullptr) return;
    // One external a line; those that do not load are left out. Relative names are looked for
    // beside the stack's file first.
    QVAutoStringRef file, folder;
    if (CopyFileName(file.Out()) && QVStringGetLength(file) != 0 &&
        !QVPathSplit(file, &folder.Out(), nullptr, false))
        folder.Reset(nullptr);
    QVRange* lines = nullptr;
    uint32_t count = 0;
    if (QVStringBreakIntoChunks(externals_, '\n', kQVStringCompareExact, lines, count)) {
        for (uint32_t i = 0; i < count; ++i) {
            if (lines[i].length == 0) continue;
            QVAutoStringRef line;
            // An external whose library cannot be loaded is left out.
            if (QVStringCopySubstring(externals_, lines[i], line.Out()))
                (void)registry->Load(line, folder);
        }
        QVMemoryDeallocate(lines);
    }
    // A registry in which nothing loaded is dropped, so the next window attached tries the list
    // again.
    if (registry->IsEmpty())
        delete registry;
    else
        externals_registry_ = registry;
}

void QVStack::WindowDetached() {
    NotifyAttachments(kQVStackEventWindowDetached);
    delete externals_registry_;
    externals_registry_ = nullptr;
}

// Queues the first idle as well as storing the callback, since Timer runs on a queued message.
// From then on Timer calls it and queues the next one, as long as the stack is open, has the key
// focus and uses the browse tool.
void QVStack::SetIdleCallback(QVStackIdleCallback callback) {
    idle_callback_ = callback;
    handler_presence_ |= kPresenceIdle;
    if (gQVDisplay != nullptr)
        // A message that cannot be queued is dropped.
        (void)gQVDisplay->ReplacePendingMessage(this, gQVNameIdle, kIdleRate);
}

// The same for a function that takes no stack. Its first delay comes from gQVIdleRate, the repeats
// that Timer queues use kIdleRate. Both callbacks can be set together, and CallIdleCallback runs
// the stack's own first.
void QVStack::SetExternalIdleFunction(void (*function)()) {
    external_idle_ = function;
    handler_presence_ |= kPresenceIdle;
    if (gQVDisplay != nullptr)
        // A message that cannot be queued is dropped.
        (void)gQVDisplay->ReplacePendingMessage(this, gQVNameIdle, double(gQVIdleRate));
}

void QVStack::CallIdleCallback() {
    if (idle_callback_ != nullptr) idle_callback_(this);
    if (external_idle_ != nullptr) external_idle_();
}

// ---- Deletion and paste -------------------------------------------------------------------

bool QVStack::IsDeletable() {
    // A stack whose script is in use, whose background is being edited or whose popup menu is open
    // must stay, since what is going on still needs it. So must the dispatcher's first main stack,
    // to which others are attached as owner.
    QVDispatcher* dispatcher = QVDispatcherGet();
    bool deletable = GetOwner() != nullptr && script_use_count_ == 0 &&
                     edited_background_ == nullptr && (flags_ & kQVStackFlagCantDelete) == 0 &&
                     (dispatcher == nullptr || dispatcher->GetStacks() != this) &&
                     (gQVPopupMenuOwner == nullptr || gQVPopupMenuOwner->Get() != this);
    if (deletable && gQVOpenMenuObject != nullptr && gQVOpenMenuObject->Get() != nullptr) {
        // GetStackHandle retains the handle it returns, hence the Release below once it has been
        // compared.
        QVObjectHandle* menu_stack = gQVOpenMenuObject->Get()->GetStackHandle();
        deletable = menu_stack == nullptr || menu_stack->Get() != this;
        if (menu_stack != nullptr) menu_stack->Release();
    }
    // Every part must be deletable too (cards and controls whatever their cantDelete).
    deletable =
        deletable &&
        QVRingListEach(cards_, [](QVCard* card) { return card->IsDeletableHonouring(false); }) &&
        QVRingListEach(controls_, [](QVControl* control) { return control->IsDeletable(); }) &&
        QVRingListEach(substacks_, [](QVStack* substack) { return substack->IsDeletable(); });
    // A substack that refuses has reported itself already inside its own IsDeletable; this stack
    // then reports too.
    if (!deletable) ReportInUse(kQVNameFormShortName);
    return deletable;
}

// Takes the stack out of use without freeing it: the object lives on until it is scheduled or
// deleted, as done below for the substacks. False means the stack remains.
bool QVStack::Delete() {
    if (!IsDeletable()) return false;
    while (substacks_ != nullptr) {
        QVStack* substack = substacks_;
        if (!substack->Delete()) return false;
        // Scheduled after Delete succeeded, because Delete ends in ClearReferences, whose Detach
        // takes the substack out of this ring. The test that follows depends on that to make
        // progress.
        substack->ScheduleDelete(false);
        // A substack that did not leave the ring would be met again.
        if (substacks_ == substack) return false;
    }
    QVObjectHandleClearIfGoneOrObject(gQVPopupMenuOwner, this);
    // Marked before the closing and the messages. From here RemoveCard takes its quiet path
    // without changing cards, and the destructor will not tell the attachments of the deletion a
    // second time.
    state_ |= kQVStackStateDeleted;
    if (open_count_ != 0) {
        flags_ |= kQVStackFlagDestroyWindow;
        while (open_count_ != 0)
            Close();
    }
    // The message is sent while the stack still has its cards and its owner, because
    // ClearReferences below cuts those ties. A stack without a current card sends it from its
    // first card.
    QVCard* card = current_card_ != nullptr ? current_card_ : cards_;
    if (card != nullptr) card->SendMessage(gQVNameDeleteStack, nullptr);
    NotifyAttachments(kQVStackEventDeleted);
    // Must come before FreeWindowRecord, which empties window_. The destructor tests window_ as
    // well, so the attachments hear once that the window goes.
    if (window_ != nullptr) WindowDetached();
    FreeWindowRecord();
    ClearReferences();
    return true;
}

// A stack is in one of three places: the main stacks, the internal stacks or its owner's
// substacks. One found in none of them is left as it is, so ClearReferences and the destructor can
// both call this.
void QVStack::Detach() {
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (dispatcher != nullptr && dispatcher->IsMainStack(this)) {
        dispatcher->RemoveStack(this);
    } else if (dispatcher != nullptr && dispatcher->IsInternalStack(this)) {
        dispatcher->RemoveInternalStack(this);
    } else if (QVObject* owner = GetOwner();
               owner != nullptr && owner->GetType() == kQVObjectKindStack &&
               QVRingContains(static_cast<QVStack*>(owner)->substacks_, this)) {
        auto main = static_cast<QVStack*>(owner);
        QVRingListRemove(static_cast<QVStack*>(this), main->substacks_);
        // With its last substack gone the main stack gives up the preparation that AppendSubstack
        // started; while others remain this call does nothing.
        if (main->substacks_ == nullptr) main->UnprepareAsMainStack(false);
    }
}

// Lets the parts drop their references while the stack is still attached, then detaches it, and
// calls the base class last.
void QVStack::ClearReferences() {
    QVRingListEach(controls_, [](QVControl* control) {
        control->ClearReferences();
        return true;
    });
    QVRingListEach(audio_clips_, [](QVObject* clip) {
        clip->ClearReferences();
        return true;
    });
    QVRingListEach(video_clips_, [](QVObject* clip) {
        clip->ClearReferences();
        return true;
    });
    QVRingListEach(cards_, [](QVCard* card) {
        card->ClearReferences();
        return true;
    });
    Detach();
    ForgetGlobalHandles();
    // Behaviours it held resolve again, elsewhere or not at all.
    if ((flags2_ & kQVStackFlags2RegistersBehavior) != 0) QVParentScriptFlushStack(this);
    flags2_ &= ~kQVStackFlags2RegistersBehavior;
    // The owners hear of it first; the list is let go of after.
    for (uint16_t i = menu_owner_count_; i-- != 0;)
        if (QVButtonBase* owner =
                QVAsButton(menu_owners_[i] != nullptr ? menu_owners_[i]->Get() : nullptr))
            owner->ForgetMenuStack(this);
    // The count is read afresh, since an owner told above may have removed itself through
    // RemoveMenuOwner. Going from the end, such a removal shifts just the entries already visited.
    for (uint16_t i = menu_owner_count_; i-- != 0;)
        QVObjectHandleClear(menu_owners_[i]);
    delete[] menu_owners_;
    menu_owners_ = nullptr;
    menu_owner_count_ = 0;
    QVObject::ClearReferences();
}

bool QVStack::NameTaken(QVNameRef name) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (dispatcher == nullptr) return false;
    QVStringRef text = QVNameGetString(name);
    // Asks each main stack, and through FindSubstack its substacks and file name too. The walk
    // stops with false at the first match, hence the negation. Without a dispatcher no name is
    // taken.
    return !QVRingListEach(static_cast<QVStack*>(dispatcher->GetStacks()),
                           [&](QVStack* stack) { return stack->FindSubstack(text) == nullptr; });
}

void QVStack::Paste() {
    // Finds a free name. If "Notes" is taken the copy becomes "Copy of Notes", then "Copy (2) of
    // Notes", "Copy (3) of Notes" and so on; an empty name counts as "Unnamed". When a text or
    // name cannot be made, the old name stays.
    if (NameTaken(GetName())) {
        QVAutoNameRef base = QVAutoNameRef::Retained(GetName());
        bool made = !QVNameIsEmpty(base) || QVNameCreateWithNativeChars("Unnamed", 7, base.Out());
        QVAutoStringRef text;
        QVAutoNameRef name;
        made = made && QVStringFormat(text.Out(), "Copy of %@", base.Get()) &&
               QVNameCreate(text, name.Out());
        for (int copy = 2; made && NameTaken(name); ++copy)
            made = QVStringFormat(text.Out(), "Copy (%d) of %@", copy, base.Get()) &&
                   QVNameCreate(text, name.Out());
        if (made) SetName(name);
    }
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (dispatcher == nullptr) return;
    // The owner is the first main stack although this one joins the list as a main stack itself.
    // That is why GetMainStack asks IsMainStack before it trusts the owner.
    SetOwner(dispatcher->GetStacks());
    dispatcher->AppendStack(this);
    // STAND-IN(loose-ends): the copy is not yet placed over the default stack and opened,
    // though stacks open and close.
}

// ---- Cards, controls and substacks --------------------------------------------------------

uint32_t QVStack::AllocateObjectId() {
    // id_ holds the last id given out. A new stack starts at 1001, so its first object gets 1002.
    // Removing an object does not lower the counter, so its id is not handed out again here.
    return ++id_;
}

// Leaves the owner to the caller, unlike AppendCard, AppendSubstack and AppendClip, which set it.
void QVStack::AppendControl(QVControl* control) {
    QVRingListAppend(control, controls_);
    EnterObject(control);
}

QVControl* QVStack::RemoveControl(QVControl* control) {
    // While a background is edited a control of the cards set aside is in the saved ring.
    QVControl*& ring = QVRingContains(controls_, control) ? controls_ : saved_controls_;
    // A control in neither ring comes back untouched, so the result does not tell whether anything
    // was removed. The control is not deleted; it is the caller's from here.
    if (!QVRingContains(ring, control)) return control;
    // What left the ring is no longer this stack's to find.
    UncacheObject(control);
    return QVRingListRemove(control, ring);
}

// Puts the card after the current one and goes to it: with cards A, B, C and B current, the ring
// becomes A, B, new, C. The result is the status of the newCard message, not whether the card was
// added.
uint32_t QVStack::AddCard(QVCard* card) {
    // A card joins the stack's own cards, not the card of an edited background.
    StopEditingBackground();
    card->SetOwner(this);
    EnterObject(card);
    if (cards_ == nullptr) {
        QVRingListAppend(card, cards_);
        current_card_ = card;
    } else {
        QVCard* after =
            current_card_ != nullptr ? current_card_ : static_cast<QVCard*>(cards_->prev);
        // After the last card comes the head again, so a card for the end is appended instead of
        // being inserted before the first.
        if (after->next == cards_)
            QVRingListAppend(card, cards_);
        else
            QVRingListInsertBefore(card, after->next);
        // A card change refused leaves the new card in place; its message still goes.
        (void)SetCurrentCard(card, true, false);
    }
    return card->SendMessage(gQVNameNewCard, nullptr);
}

// The quiet way in: the card goes to the end, no message is sent, and the current card changes
// only if there was none.
void QVStack::AppendCard(QVCard* card) {
    card->SetOwner(this);
    QVRingListAppend(card, cards_);
    EnterObject(card);
    if (current_card_ == nullptr) current_card_ = card;
}

// The card has its owner and a fresh id but is in no ring yet; the caller puts it there. Null when
// memory runs out.
QVCard* QVStack::NewCardFromTemplate() {
    auto source = static_cast<QVCard*>(QVTemplateGet(kQVTemplateCard));
    QVCard* card =
        source != nullptr ? source->Clone(false, false, this) : new (std::nothrow) QVCard;
    if (card == nullptr) return nullptr;
    card->SetOwner(this);
    card->SetId(AllocateObjectId());
    return card;
}

// SetupScriptOnly depends on this, as a script-only text brings no cards with it.
bool QVStack::EnsureCard() {
    if (cards_ != nullptr) return true;
    QVCard* card = NewCardFromTemplate();
    if (card == nullptr) return false;
    AppendCard(card);
    current_card_ = card;
    return true;
}

void QVStack::RemoveCard(QVCard* card) {
    // While a background is edited cards_ holds that background's card, so editing ends first and
    // the ring test below looks at the stack's own cards. A deleted stack skips this.
    if ((state_ & kQVStackStateDeleted) == 0) StopEditingBackground();
    if (!QVRingContains(cards_, card)) return;
    UncacheObject(card);
    // A deleted stack changes cards by assignment, without SetCurrentCard, and closes the card
    // until its open count is zero.
    if ((state_ & kQVStackStateDeleted) != 0) {
        if (current_card_ == card) current_card_ = static_cast<QVCard*>(card->next);
        while (card->GetOpenCount() != 0)
            card->Close();
        QVRingListRemove(card, cards_);
        if (cards_ == nullptr) {
            if ((cards_ = NewCardFromTemplate()) != nullptr) current_card_ = cards_;
        }
        // Still the removed card if it was the only one and no fresh card could be made. cards_ is
        // null then, so the stack keeps no pointer to a card that has left.
        if (current_card_ == card) current_card_ = cards_;
        return;
    }
    // A card change refused is met just below, with a card made afresh.
    if (current_card_ == card) (void)SetCurrentCard(static_cast<QVCard*>(card->next), true, false);
    // Also true when the card was the only one, as its next is then itself. A fresh card gives the
    // stack something else to show.
    if (current_card_ == card) {
        if (QVCard* fresh = NewCardFromTemplate()) {
            QVRingListAppend(fresh, cards_);
            // Refused again, the new card still keeps the stack from pointing at the deleted one.
            (void)SetCurrentCard(fresh, true, false);
        }
    }
    QVRingListRemove(card, cards_);
    if (current_card_ == card) current_card_ = cards_;
}

// Asks the cache first. A cached object of another kind does not end the search; the ring is
// walked then, and the card found is cached so that the next lookup needs no walk.
QVCard* QVStack::FindCardById(uint32_t id) {
    QVObject* cached = LookupCachedObject(id);
    if (cached != nullptr && cached->GetType() == kQVObjectKindCard)
        return static_cast<QVCard*>(cached);
    QVCard* found = nullptr;
    auto walk = [&](QVCard* card) {
        if (card->GetId() == id) found = card;
        return found == nullptr;
    };
    // The card of an edited background answers its id before the cards set aside.
    QVRingListEach(cards_, walk);
    if (found == nullptr && edited_background_ != nullptr) QVRingListEach(saved_cards_, walk);
    if (found != nullptr) CacheObject(found);
    return found;
}

QVCard* QVStack::LookupCardId(uint32_t id) {
    return FindCardById(id);
}

QVControl* QVStack::FindControlById(uint32_t kind, uint32_t id, bool inside_groups) {
    if (controls_ == nullptr && (edited_background_ == nullptr || saved_controls_ == nullptr))
        return nullptr;
    // A cached control inside a group answers only a search inside groups.
    QVObject* cached = LookupCachedObject(id);
    QVObject* owner = cached != nullptr ? cached->GetOwner() : nullptr;
    if (cached != nullptr &&
        (kind == kQVObjectKindAnyControl ? cached->GetType() > kQVObjectKindCard
                                         : cached->GetType() == kind) &&
        (inside_groups || owner == nullptr || owner->GetType() <= kQVObjectKindCard))
        return static_cast<QVControl*>(cached);
    QVControl* found = nullptr;
    // In a search that stays outside groups a group is compared by its own id, and only when the
    // kind asked for admits groups; its children are not looked at.
    QVRingListEach(controls_, [&](QVControl* control) {
        if (inside_groups || control->GetType() != kQVObjectKindGroup)
            found = control->FindById(kind, id, false);
        else if ((kind == kQVObjectKindGroup || kind == kQVObjectKindAnyControl) &&
                 control->GetId() == id)
            found = control;
        return found == nullptr;
    });
    // While a background is edited the controls of the cards set aside are found too.
    if (found == nullptr && edited_background_ != nullptr)
        QVRingListEach(saved_controls_, [&](QVControl* control) {
            found = control->FindById(kind, id, false);
            return found == nullptr;
        });
    if (found != nullptr) CacheObject(found);
    return found;
}

// ---- Id cache ------------------------------------------------------------------------------

bool QVStack::MakeIdCache() {
    // Made on first use. A cache that cannot get its first table is deleted again so a later call
    // can try anew. On false the callers just cache nothing, and lookups walk the rings.
    if (id_cache_ != nullptr) return true;
    id_cache_ = new (std::nothrow) QVObjectIdCache;
    if (id_cache_ == nullptr) return false;
    if (!id_cache_->Rehash(1)) {
        delete id_cache_;
        id_cache_ = nullptr;
        return false;
    }
    return true;
}

// The reference added here is for the cache. Add is used for an object that a search has just
// found; EnterObject uses AddIfAbsent so that an earlier holder of the id stays.
void QVStack::CacheObject(QVObject* object) {
    if (!MakeIdCache()) return;
    if (QVObjectHandle* handle = object->GetHandle()) {
        handle->Retain();
        id_cache_->Add(handle);
    }
}

void QVStack::EnterObject(QVObject* object) {
    // Without this the first lookup of each of N new objects walks the ring: O(N^2) in all.
    // An id already known keeps its object, the one a walk in ring order would find first.
    uint32_t id = object->GetId();
    // Id 0 is no id, and an object already in the cache must not be entered twice.
    if (!enter_joining_ || id == 0 || object->IsInIdCache() || !MakeIdCache()) return;
    if (QVObjectHandle* handle = object->GetHandle()) {
        handle->Retain();
        id_cache_->AddIfAbsent(handle);
    }
}

void QVStack::EnterRings() {
    // Counts first so that the table is sized once for everything. The comparison with 0 is there
    // to answer true, which keeps the walk going. An empty stack gets no cache.
    uint32_t count = 0;
    QVRingListEach(cards_, [&](QVCard*) { return ++count != 0; });
    QVRingListEach(controls_, [&](QVControl*) { return ++count != 0; });
    if (count == 0) return;
    if (id_cache_ == nullptr && (id_cache_ = new (std::nothrow) QVObjectIdCache) == nullptr) return;
    // A table that cannot grow still takes what fits; nothing but speed is lost.
    (void)id_cache_->Rehash(count);
    // Cards go in before controls, and an id already present keeps its object, so a card wins over
    // a control with the same id.
    QVRingListEach(cards_, [&](QVCard* card) {
        EnterObject(card);
        return true;
    });
    QVRingListEach(controls_, [&](QVControl* control) {
        EnterObject(control);
        return true;
    });
}

void QVStack::ReserveIdCache(QVIOHandle* stream) {
    // Counts read from the file are outside input: the table is bounded by what the stream can
    // still hold, and grows past the guess as entries come.
    constexpr uint64_t kSmallestRecord = 16;
    constexpr uint64_t kMostReserved = uint64_t(1) << 20;
    uint64_t length = QVIOGetLength(stream);
    uint64_t at = QVIOTell(stream);
    // With 16000 bytes left there is room for 1000 of the smallest records; if the stack's id is
    // 500 the guess drops to 500, and it never passes 1048576. The comparison keeps the
    // subtraction from wrapping when the position is at or past the end.
    uint64_t count = length > at ? (length - at) / kSmallestRecord : 0;
    if (count > GetId()) count = GetId();
    if (count > kMostReserved) count = kMostReserved;
    if (count == 0) return;
    if (id_cache_ == nullptr && (id_cache_ = new (std::nothrow) QVObjectIdCache) == nullptr) return;
    // A table that cannot grow still takes what fits; nothing but speed is lost.
    (void)id_cache_->Rehash(uint32_t(count));
}

// For objects read from a file: it does not ask enter_joining_, and it tells the cache whether the
// object is a card.
void QVStack::EnterRead(QVObject* object, bool is_card) {
    if (object->GetId() == 0 || object->IsInIdCache() || !MakeIdCache()) return;
    if (QVObjectHandle* handle = object->GetHandle()) {
        handle->Retain();
        id_cache_->AddRead(handle, is_card);
    }
}

void QVStack::UncacheObject(QVObject* object) {
    if (id_cache_ != nullptr) id_cache_->Remove(object);
}

QVObject* QVStack::LookupCachedObject(uint32_t id) {
    return id_cache_ != nullptr ? id_cache_->Find(id) : nullptr;
}

void QVStack::DestroyIdCache() {
    delete id_cache_;
    id_cache_ = nullptr;
}

QVControl* QVStack::FindControlByName(uint32_t kind, QVStringRef name) {
    QVControl* found = nullptr;
    QVRingListEach(controls_, [&](QVControl* control) {
        found = control->FindByName(kind, name);
        return found == nullptr;
    });
    return found;
}

bool QVStack::IsMainStack() const {
    QVDispatcher* dispatcher = QVDispatcherGet();
    return dispatcher != nullptr && dispatcher->IsMainStack(this);
}

QVStack* QVStack::GetMainStack() {
    QVObject* owner = GetOwner();
    if (!IsMainStack() && owner != nullptr && owner->GetType() == kQVObjectKindStack)
        return static_cast<QVStack*>(owner);
    return this;
}

void QVStack::AppendSubstack(QVStack* substack) {
    // Noted before the append, since just the first substack turns this into a main stack with
    // work to do. PrepareAsMainStack must come after it, because it does nothing while the ring is
    // empty.
    bool first = substacks_ == nullptr;
    substack->SetOwner(this);
    QVRingListAppend(substack, substacks_);
    if (first) PrepareAsMainStack(false);
}

void QVStack::AppendClip(QVObject* clip) {
    clip->SetOwner(this);
    // Whatever is not an audio clip goes to the video clips, so callers must pass one of the two.
    QVRingListAppend(clip, clip->GetType() == kQVObjectKindAudioClip ? audio_clips_ : video_clips_);
}

// Tries the stack's own name or file, then its main stack's substacks, by number or by name.
// Numbers count from 1, so "2" is the second substack, and they work on a main stack only; a name
// asked of a substack also finds its siblings.
QVStack* QVStack::FindSubstack(QVStringRef name) {
    if (name == nullptr) return nullptr;
    if (MatchesNameOrFile(kQVObjectKindStack, name) != nullptr) return this;
    uint16_t number;
    bool is_number = QVStringToUInt16(name, number);
    QVStack* main = this;
    if (!IsMainStack()) {
        if (is_number) return nullptr;
        main = GetMainStack();
    }
    if (main->substacks_ == nullptr) return nullptr;
    QVStack* found = nullptr;
    uint32_t index = 0;
    QVRingListEach(main->substacks_, [&](QVStack* substack) {
        index += 1;
        if (is_number ? index == number
                      : QVNameMatchesObjectReference(QVNameGetString(substack->GetName()),
                                                     kQVObjectKindStack, name))
            found = substack;
        return found == nullptr;
    });
    return found;
}

// Compares alt_id_, not the object's own id. Zero stands for having none, so it finds nothing
// instead of the first stack without one.
QVStack* QVStack::FindSubstackById(uint32_t id) {
    if (id == 0) return nullptr;
    if (alt_id_ == id) return this;
    QVStack* found = nullptr;
    QVRingListEach(GetMainStack()->substacks_, [&](QVStack* substack) {
        if (substack->alt_id_ == id) found = substack;
        return found == nullptr;
    });
    return found;
}

QVStack* QVStack::MatchesNameOrFile(uint32_t kind, QVStringRef name) {
    if (kind != kQVObjectKindStack || name == nullptr) return nullptr;
    // An empty file name is not compared, or an empty name would match any stack that has not been
    // saved.
    if (QVNameMatchesObjectReference(QVNameGetString(GetName()), kQVObjectKindStack, name) ||
        (!QVStringIsEmpty(file_name_) &&
         QVStringIsEqualTo(name, file_name_, kQVStringCompareCaseless)))
        return this;
    return nullptr;
}

// ---- Family -------------------------------------------------------------------------------

void QVStack::PrepareAsMainStack(bool force) {
    // The flag makes a second call harmless, which keeps the base class's Open and the later Close
    // in pairs. Force prepares a stack that has no substacks.
    if ((substacks_ == nullptr && !force) || (flags2_ & kQVStackFlags2PreparedAsMain) != 0) return;
    flags2_ |= kQVStackFlags2PreparedAsMain;
    // The first open's work (ids, fonts, patterns) without counting as open.
    QVObject::Open();
    open_count_ -= 1;
}

void QVStack::UnprepareAsMainStack(bool force) {
    if ((substacks_ != nullptr && !force) || (flags2_ & kQVStackFlags2PreparedAsMain) == 0) return;
    flags2_ &= ~kQVStackFlags2PreparedAsMain;
    // Gives back the one that PrepareAsMainStack took off, so that Close has an open to undo: a
    // count of 0 goes to 1 and returns to 0.
    open_count_ += 1;
    QVObject::Close();
}

bool QVStack::ForEachDependentStack(QVStackVisitCallback callback, void* data) {
    // Visits the substacks whose parent_stack_ is this stack and stops when the callback answers
    // false. Handles to parents that no longer exist are cleared along the way.
    return QVRingListEach(substacks_, [&](QVStack* substack) {
        if (substack->parent_stack_ != nullptr && substack->parent_stack_->Get() == nullptr)
            QVObjectHandleClear(substack->parent_stack_);
        if (substack->parent_stack_ == nullptr || substack->parent_stack_->Get() != this)
            return true;
        return callback(substack, data);
    });
}

// This stack comes first, then its own substacks. Called on a substack it does not go up to the
// main stack or across to the siblings.
bool QVStack::ForEachFamilyStack(QVStackVisitCallback callback, void* data) {
    if (!callback(this, data)) return false;
    return QVRingListEach(substacks_, [&](QVStack* substack) { return callback(substack, data); });
}

void QVStack::PurgeAllCardData() {
    StopEditingBackground();
    QVRingListEach(controls_, [](QVControl* control) {
        control->PurgeCardData();
        return true;
    });
    QVRingListEach(substacks_, [](QVStack* substack) {
        substack->PurgeAllCardData();
        return true;
    });
}

void QVStack::UngroupControls(QVControl* group) {
    // Ending the background editing may delete the group, so it is watched through a handle and
    // the work stops if it has gone.
    QVHeldObjectHandle held(group->GetHandle());
    StopEditingBackground();
    if (!held.IsLive()) return;
    gQVSelection.Clear(true);
    if (current_card_ == nullptr || !current_card_->RemoveControl(group, true)) return;
    QVGroupBase* as_group = QVAsGroup(group);
    QVControl* children = as_group != nullptr ? as_group->GetControls() : nullptr;
    // The group lets go of its children before they are moved, so that they do not belong to it
    // and to the card at once.
    if (as_group != nullptr) as_group->SetControls(nullptr);
    bool group_first = controls_ == group;
    QVControl* first = nullptr;
    while (children != nullptr) {
        QVControl* control = QVRingListRemove(children, children);
        // A child whose id another control of the stack already has gets a new one, so that a
        // search by id stays unambiguous: with the counter at 1010, it becomes 1011.
        QVControl* other = FindControlById(kQVObjectKindAnyControl, control->GetId(), true);
        if (other != nullptr && other != control) {
            std::fprintf(stderr, "ERROR: found duplicate id %d\n", int(control->GetId()));
            control->SetId(AllocateObjectId());
        }
        current_card_->AppendControl(control);
        // The children take the group's place in the control ring, in order.
        QVRingListInsertBefore(control, group);
        if (first == nullptr) first = control;
        gQVSelection.Add(control, false);
    }
    // Inserting before the head puts the children at the ring's end. For a ring G, X and children
    // a, b it reads G, X, a, b; moving the head to a gives a, b, G, X, and removing G leaves a, b,
    // X in the group's old place.
    if (group_first && first != nullptr) controls_ = first;
    RemoveControl(group);
    group->SetOwner(this);
    // Kept whole for the next group of this stack's controls.
    QVUngroupedGroupsAppend(group);
}

// ---- Buttons ------------------------------------------------------------------------------

void QVStack::AddMenuOwner(QVObject* button) {
    auto owners = new (std::nothrow) QVObjectHandle*[menu_owner_count_ + 1];
    if (owners == nullptr) return;
    for (uint16_t i = 0; i < menu_owner_count_; ++i)
        owners[i] = menu_owners_[i];
    // The new array starts with undefined contents, and QVObjectHandleAssign replaces what the
    // slot held, so the slot must be null first. The older handles were moved with their
    // references, which is why the old array is deleted without clearing them.
    owners[menu_owner_count_] = nullptr;
    QVObjectHandleAssign(owners[menu_owner_count_], button);
    delete[] menu_owners_;
    menu_owners_ = owners;
    menu_owner_count_ += 1;
}

void QVStack::RemoveMenuOwner(QVObject* button) {
    for (uint16_t i = 0; i < menu_owner_count_; ++i) {
        if (menu_owners_[i] == nullptr || menu_owners_[i]->Get() != button) continue;
        // Clears the first entry for the button and closes the gap, keeping the order. The array
        // keeps its size; the count alone says how many entries are valid.
        QVObjectHandleClear(menu_owners_[i]);
        for (uint16_t j = i + 1; j < menu_owner_count_; ++j)
            menu_owners_[j - 1] = menu_owners_[j];
        menu_owner_count_ -= 1;
        return;
    }
}

void QVStack::RegisterMnemonic(QVObject* button, uint32_t key) {
    auto table = new (std::nothrow) Accelerator[accelerator_count_ + 1];
    if (table == nullptr) return;
    for (uint16_t i = 0; i < accelerator_count_; ++i)
        table[i] = accelerators_[i];
    // The key is stored in lower case to match the lookups. The handle starts as null because the
    // assign on the next line replaces what it finds.
    table[accelerator_count_] = {KeyCodeToLower(key), nullptr};
    QVObjectHandleAssign(table[accelerator_count_].button, button);
    delete[] accelerators_;
    accelerators_ = table;
    accelerator_count_ += 1;
}

void QVStack::UnregisterMnemonic(QVObject* button) {
    for (uint16_t i = 0; i < accelerator_count_; ++i) {
        if (accelerators_[i].button->Get() != button) continue;
        QVObjectHandleClear(accelerators_[i].button);
        for (uint16_t j = i + 1; j < accelerator_count_; ++j)
            accelerators_[j - 1] = accelerators_[j];
        accelerator_count_ -= 1;
        return;
    }
}

// Gives the first button registered for the key even if it is hidden or disabled, unlike KeyDown,
// which passes over those. Null also when that button no longer exists.
QVObject* QVStack::FindMnemonicButton(uint32_t key) const {
    uint32_t lowered = KeyCodeToLower(key);
    for (uint16_t i = 0; i < accelerator_count_; ++i)
        if (accelerators_[i].key == lowered) return accelerators_[i].button->Get();
    return nullptr;
}

// ---- Settings -----------------------------------------------------------------------------

bool QVStack::ShowsInvisibleObjects() const {
    // Setting 0 follows the global choice, 1 shows invisible objects, and any other value hides
    // them.
    if (show_invisibles_ == 0) return gQVShowInvisibles;
    return show_invisibles_ == 1;
}

void QVStack::SetShowInvisiblesSetting(uint32_t setting) {
    // Compares what is in effect, not the settings: going from 0 to 1 while the global choice
    // already shows them needs no redraw.
    bool shown = ShowsInvisibleObjects();
    show_invisibles_ = setting;
    if (ShowsInvisibleObjects() != shown) RequestRedrawAll();
}

// The result says whether anything changed, so setting a bit that is already set gives false.
bool QVStack::SetFlags2Bit(uint32_t bit, bool set) {
    uint32_t old = flags2_;
    flags2_ = set ? flags2_ | bit : flags2_ & ~bit;
    return old != flags2_;
}

// The new text is retained before the old one is released, so setting the same text again cannot
// drop its last reference. Externals already loaded stay; the new list is read when a window is
// attached and no registry exists.
void QVStack::SetExternals(QVStringRef externals) {
    QVStringRef old = externals_;
    externals_ = RetainIfAny(externals != nullptr ? externals : kQVEmptyString);
    ReleaseIfAny(old);
}

// ---- Factories ----------------------------------------------------------------------------

extern "C" {

// Every stack made here is of the class that can carry a password, so one can be set later without
// replacing the object.
bool QVStackCreate(QVStack*& r_stack) {
    r_stack = new (std::nothrow) QVProtectedStack;
    return r_stack != nullptr;
}

// The source's real class chooses the constructor. Through the base reference alone, a protected
// source would be copied as a plain one and its copy would lose the password.
bool QVStackCreateCopy(const QVStack& source, QVStack*& r_stack) {
    auto protected_source = dynamic_cast<const QVProtectedStack*>(&source);
    if (protected_source != nullptr)
        r_stack = new (std::nothrow) QVProtectedStack(*protected_source);
    else
        r_stack = new (std::nothrow) QVProtectedStack(source);
    return r_stack != nullptr;
}

}  // extern "C"
