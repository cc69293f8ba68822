// Going to cards and stacks, the recent and pushed cards, and opening stacks in the window
// modes.
#include <cstdio>
#include <new>

#include "engine/controls/interface.h"
#include "engine/controls/script_host.h"
#include "engine/controls/widget_popup.h"
#include "engine/exec/watch_cursor.h"
#include "engine/objects/button_base.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/visual_effects.h"
#include "engine/platform/display.h"
#include "engine/script/chunk.h"
#include "engine/script/debug_state.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/interface_calls.h"
#include "engine/script/layer_calls.h"
#include "engine/script/navigation_calls.h"
#include "engine/script/number_scan.h"
#include "engine/script/object_kinds.h"
#include "engine/script/property_ids.h"
#include "engine/script/static_names.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Finds the stack and card that a go, pop or window command names, then opens the stack in the
// wanted mode. A go is resolved in order (stack, background and card, window) before navigation
// starts. Cards reached by a go end in QVExecGoToCard, window commands in QVExecOpenStackWindow.
// Both can run handlers that delete the stack, so they follow it through a held handle. Soft
// failures leave a text in an empty result; others throw or set the error status. The default
// stack, top stack, recent cards and pushed cards are shared globals.
enum : uint32_t {
    kGroupKind = 48,
    kExecErrorGoSubstack = 72,
    kExecErrorGoBackground = 226,
    kExecErrorGoCard = 227,
    kExecErrorGoStack = 228,
};

QVStack* AsStack(QVObject* object) {
    return QVInterfaceAsStack(object);
}

QVStack* HandleStack(QVObjectHandle* handle) {
    return handle != nullptr ? AsStack(handle->Get()) : nullptr;
}

QVStack* DefaultStack() {
    return HandleStack(gQVDefaultStack);
}

QVStack* StackOf(QVObject* object) {
    return object != nullptr ? AsStack(QVHost().GetStack(object)) : nullptr;
}

QVStack* CardStack(QVCard* card) {
    return card != nullptr ? AsStack(card->GetOwner()) : nullptr;
}

// A mode of 0 marks a closed stack, so null and closed stacks both fail here.
bool IsOpen(QVStack* stack) {
    return stack != nullptr && stack->GetMode() != 0;
}

// Takes no null, unlike IsOpen, so callers test the pointer first.
bool IsVisible(QVStack* stack) {
    return (stack->GetFlags() & kQVObjectFlagVisible) != 0;
}

// The soft failures go into the result only while it holds nothing.
void SetResultIfNoValue(QVExecContext& context, const char* text) {
    // The first failure's text therefore stays when a later, less exact one is reported for the
    // same command.
    if (gQVResultVariable != nullptr && gQVResultVariable->HasNoValue())
        context.SetTheResultToStaticCString(text);
}

// The stack a window opens against: the running object's when open, else the default stack
// when open and shown, else the top stack when shown, else the stack itself.
QVStack* ReferenceStack(QVExecContext& context, QVStack* stack) {
    // For a stack that is not null this never returns null, which callers rely on when they ask
    // for its rectangle at once.
    QVStack* own = StackOf(context.GetObject());
    if (IsOpen(own)) return own;
    QVStack* fallback = DefaultStack();
    if (IsOpen(fallback) && IsVisible(fallback)) return fallback;
    QVStack* top = HandleStack(gQVTopStack);
    if (top != nullptr && IsVisible(top)) return top;
    return stack;
}

// Whether the button may open the stack as its menu.
bool IsMenuButtonOf(QVObject* object, QVStack* stack) {
    if (object == nullptr || object->GetType() != kQVObjectKindButton) return false;
    QVButtonMenuItem item;
    bool ok = QVToButton(object)->GetMenuItem(item);
    // The label is released whether or not the call succeeded, since only the menu's stack is
    // compared.
    QVValueRelease(item.label);
    return ok && item.menu_stack == stack;
}

// The rectangle of an object of a stack on the screen.
QVRectangle ScreenRectOf(QVObject* object) {
    QVStack* stack = StackOf(object);
    return stack != nullptr ? stack->StackToScreenRect(object->GetRect()) : object->GetRect();
}

bool TextNamesObject(QVExecContext& context, QVStringRef text, QVObjectRef& r_ref) {
    QVTokenizer tokenizer;
    if (!tokenizer.InitForContext(context, text)) return false;
    QVChunk chunk(false);
    // A text that is no object reference is an expected outcome here. Errors are suppressed during
    // the attempt and the old status is put back, or a mere lookup could leave the context failed.
    uint32_t status = context.GetStatus();
    ++gQVSuppressErrors;
    bool found = chunk.Parse(tokenizer, false) == 1 && chunk.GetObjectRef(context, r_ref, false) &&
                 r_ref.object != nullptr;
    --gQVSuppressErrors;
    context.SetStatus(status);
    return found;
}

// A stack named by a text: stack data made into a stack, a stack found by name, or an object
// reference to a stack or a card (which becomes the card to go to).
bool FindStackByText(QVExecContext& context, QVStringRef text, QVStack*& r_stack, QVCard*& r_card) {
    // Stack data is recognised first, so it is never searched for as a name, and a failure to
    // build it ends the search.
    if (QVInterfaceTextIsStackFile(text)) {
        r_stack = AsStack(QVInterfaceLoadStackFromText(text));
        if (r_stack == nullptr) SetResultIfNoValue(context, "can't build stack from string");
        return r_stack != nullptr;
    }
    QVStack* from = DefaultStack();
    if (from != nullptr) r_stack = from->FindStackByString(text);
    // r_stack has to come in null, as Go passes it, because this test takes any other value as
    // found.
    if (r_stack != nullptr) return true;
    QVObjectRef ref;
    if (TextNamesObject(context, text, ref)) {
        // A reference to another kind of object, such as a button, leaves both outputs null and
        // ends in the "no such card" text.
        if (ref.object->GetType() == kQVObjectKindStack) {
            r_stack = static_cast<QVStack*>(ref.object);
        } else if (ref.object->GetType() == kQVObjectKindCard) {
            r_card = static_cast<QVCard*>(ref.object);
            r_stack = CardStack(r_card);
        }
    }
    if (r_stack != nullptr) return true;
    SetResultIfNoValue(context, "no such card");
    return false;
}

// False stops the go. A home, help or id that finds nothing still returns true with a null stack,
// which Go then reports; only the search by text reports its own miss.
bool FindGoStack(QVExecContext& context, const QVGoDestination* destination, QVStack*& r_stack,
                 QVCard*& r_card) {
    QVStack* from = DefaultStack();
    switch (destination->how) {
        case kQVGoHome: {
            QVDispatcher* dispatcher = QVDispatcherGet();
            r_stack = dispatcher != nullptr ? AsStack(dispatcher->GetStacks()) : nullptr;
            break;
        }
        case kQVGoHelp: {
            // The literal is made on first use and may not be made when memory runs out.
            QVStringRef help = QVSTR("help");
            r_stack = from != nullptr && help != nullptr ? from->FindStackByString(help) : nullptr;
            break;
        }
        case kQVGoThis:
            r_stack = from;
            break;
        case kQVGoById: {
            uint32_t id;
            if (!context.EvalExprAsUInt(destination->expression, kExecErrorGoStack, id))
                return false;
            r_stack = from != nullptr ? from->FindStackById(id) : nullptr;
            break;
        }
        case kQVGoByExpression: {
            QVAutoStringRef text;
            if (!context.EvalExprAsStringRef(destination->expression, kExecErrorGoStack,
                                             text.Out()))
                return false;
            return FindStackByText(context, text, r_stack, r_card);
        }
        default:
            context.SetStatus(kQVExecStatusError);
            return false;
    }
    return true;
}

// x_stack goes in as the parent and comes out as the substack, so repeated calls walk down a chain
// of destinations. A null parent stays null, yet the expression is still evaluated and can still
// fail.
bool FindSubstack(QVExecContext& context, const QVGoDestination* destination, QVStack*& x_stack) {
    if (destination->how == kQVGoById) {
        uint32_t id;
        if (!context.EvalExprAsUInt(destination->expression, kExecErrorGoSubstack, id))
            return false;
        x_stack = x_stack != nullptr ? x_stack->FindSubstackById(id) : nullptr;
        return true;
    }
    if (destination->how != kQVGoByExpression) {
        context.Throw(kExecErrorGoSubstack);
        return false;
    }
    QVAutoStringRef name;
    if (!context.EvalExprAsStringRef(destination->expression, kExecErrorGoSubstack, name.Out()))
        return false;
    x_stack = x_stack != nullptr ? x_stack->FindSubstack(name) : nullptr;
    return true;
}

// The card a destination names in the stack, the filters set for the search.
bool FindGoCard(QVExecContext& context, QVStack* stack, const QVGoDestination* destination,
                bool marked_only, QVCard*& r_card) {
    // The filter stays set on the stack after this function returns; Go clears it.
    if (marked_only) stack->SetMarkedCardsOnly();
    // This relies on the order of the enum, where the values from kQVGoThis to kQVGoAny need no
    // expression. A search that finds nothing returns true with a null card, which QVExecGoToCard
    // reports.
    if (destination->how >= kQVGoThis && destination->how <= kQVGoAny) {
        r_card = stack->FindCard(destination->how, nullptr, kQVObjectKindCard);
        return true;
    }
    QVAutoStringRef text;
    if (!context.EvalExprAsStringRef(destination->expression, kExecErrorGoCard, text.Out()))
        return false;
    r_card = stack->FindCard(destination->how, text, kQVObjectKindCard);
    if (r_card != nullptr) return true;
    // A card that matches the text wins; only after a miss is the text tried as stack data.
    if (!QVInterfaceTextIsStackFile(text)) {
        SetResultIfNoValue(context, "No such a card");
        return false;
    }
    QVStack* made = AsStack(QVInterfaceLoadStackFromText(text));
    if (made == nullptr) {
        SetResultIfNoValue(context, "can't build stack from string");
        return false;
    }
    r_card = made->GetCurrentCard() != nullptr ? made->GetCurrentCard() : made->GetCards();
    return true;
}

// The window that a go names: this stack, the stack whose window has the number, or the stack
// of that name.
QVStack* FindWindowStack(QVExecContext& context, QVStringRef window, bool this_stack) {
    if (this_stack) return DefaultStack();
    if (window == nullptr) return nullptr;
    int32_t number;
    // A text that reads as a number is compared with the window ids first. When no window has that
    // id the search falls through to the names, so a stack named 12 can still be found.
    if (QVStringToInt32(window, number) && gQVDisplay != nullptr) {
        for (QVStackListNode* node = gQVOpenStacks != nullptr ? gQVOpenStacks->GetNodes() : nullptr;
             node != nullptr;) {
            QVStack* listed = QVStackList::GetStackOfNode(node);
            if (listed->GetWindow() != nullptr && gQVDisplay->GetWindowId(static_cast<QVWindow*>(
                                                      listed->GetWindow())) == uintptr_t(number))
                return listed;
            node = static_cast<QVStackListNode*>(node->next);
            // The list is circular, so the walk ends on coming back to its head; the null test
            // alone would not stop it.
            if (node == gQVOpenStacks->GetNodes()) break;
        }
    }
    QVStack* from = StackOf(context.GetObject());
    if (from == nullptr) from = DefaultStack();
    return from != nullptr ? from->FindStackByString(window) : nullptr;
}

}  // namespace

extern "C" {

// Without a window_stack the card's stack opens in the mode given. With one, the card's stack is
// closed, takes over that window and opens in it, and the stack that had the window is then
// closed.
void QVExecGoToCard(QVExecContext& context, QVCard* card, QVStack* window_stack, uint32_t mode,
                    uint32_t visibility) {
    if (card == nullptr) {
        SetResultIfNoValue(context, "No such card");
        return;
    }
    QVStack* stack = CardStack(card);
    if (stack == nullptr) {
        SetResultIfNoValue(context, "No such card");
        return;
    }
    // Closing, changing the card and opening may each run handlers that delete the stack, so this
    // handle is tested after them.
    QVHeldObjectHandle held(stack->GetHandle());
    QVRectangle at;
    QVStack* reference = nullptr;
    bool menu =
        mode == kQVWindowModePulldown || mode == kQVWindowModePopup || mode == kQVWindowModeOption;
    if (menu) {
        QVObject* button = context.GetObject();
        // A menu mode is valid only while the running object is the button whose menu is this
        // stack, because that button's screen rectangle places the menu.
        if (!IsMenuButtonOf(button, stack)) {
            context.Throw(kQVExecErrorGoMenuMode);
            return;
        }
        at = ScreenRectOf(button);
    } else {
        reference = ReferenceStack(context, stack);
        at = reference->GetRect();
    }
    // A go within the window's own stack needs no takeover; going on with one would close the very
    // stack that is to be shown.
    if (window_stack == stack) window_stack = nullptr;
    bool window_form = window_stack != nullptr;
    // A stack with a window style of its own opens in it.
    if (mode == kQVWindowModeOwn && !window_form && stack->GetStyle() != 0)
        mode = stack->GetStyle() + 2;
    if (window_form) {
        // The snapshot for a pending visual effect is taken before the lock, while the old card
        // still has its window.
        if (!QVRedrawIsScreenLocked() && QVVisualEffectsPending() &&
            window_stack->GetCurrentCard() != nullptr)
            window_stack->TakeSnapshot(window_stack->GetCurrentCard()->GetRect());
        QVRedrawLockScreen();
        uint32_t window_mode = window_stack->GetMode();
        // A modal or sheet window can't be handed to another stack. The lock taken just above is
        // released before the error.
        if (window_mode == kQVWindowModeModal || window_mode == kQVWindowModeSheet) {
            QVRedrawUnlockScreen();
            context.Throw(kQVExecErrorGoWindow);
            return;
        }
        window_stack->KeyFocusOut();
        // The stack may already be open in a window of its own, so it is closed before it takes
        // over the other one.
        stack->Close();
        if (!held.IsLive() || !stack->TakeOverWindow(window_stack)) {
            QVRedrawUnlockScreen();
            context.Throw(kQVExecErrorGoWindow);
            return;
        }
        // The stack opens in the mode the window already had, whatever mode was asked for.
        mode = window_mode;
    } else if (mode != kQVWindowModeOwn && mode >= kQVWindowModeModeless) {
        QVRedrawResetScreenLock();
    }
    QVStack* parent = nullptr;
    // The reference stack becomes the parent. When ReferenceStack fell back to the stack itself
    // there is nothing to attach the sheet or drawer to, and the go fails.
    if (mode == kQVWindowModeSheet || mode == kQVWindowModeDrawer) {
        parent = reference;
        if (parent == stack) {
            if (window_form) QVRedrawUnlockScreen();
            context.Throw(kQVExecErrorGoWindow);
            return;
        }
    }
    // Kept for the resize message, which carries the new width and height followed by these old
    // ones.
    QVRectangle old_rect = stack->GetRect();
    uint32_t opened = 1;
    {
        QVExecContextStackScope recorded(context);
        // 0 leaves the visible flag alone, 1 sets it and any other value clears it. A window that
        // exists is hidden before the flag changes.
        if (visibility != 0) {
            if (stack->GetWindow() != nullptr && gQVDisplay != nullptr)
                gQVDisplay->HideWindow(static_cast<QVWindow*>(stack->GetWindow()));
            stack->SetFlags(visibility == 1, kQVObjectFlagVisible);
        }
        // A card change the stack refuses leaves its current card, which opens.
        (void)stack->SetCurrentCard(card, true, false);
        if (held.IsLive()) opened = stack->OpenInMode(at, mode, parent, 0, 0);
    }
    if (!held.IsLive()) return;
    if (window_form) {
        QVRectangle rect = stack->GetRect();
        stack->SendMessageWithFourNumbers(gQVNameResizeStack, rect.width, rect.height,
                                          old_rect.width, old_rect.height);
        QVRedrawUnlockScreenWithEffect();
        QVHeldObjectHandle window_held(window_stack->GetHandle());
        if (window_held.IsLive()) {
            // Messages are locked while the replaced stack closes. The earlier value is put back
            // instead of false, because the lock may already have been on.
            bool locked = gQVLockMessages;
            gQVLockMessages = true;
            window_stack->Close();
            gQVLockMessages = locked;
        }
        // Follows the close of the old stack, which lost its key focus before the takeover.
        if (held.IsLive()) stack->KeyFocusIn();
    }
    if (!held.IsLive()) return;
    // The mode is read back from the stack, since one opened in its own mode shows only now which
    // it got. Of all the modes, just the two toplevel ones make the stack the default.
    uint32_t now = stack->GetMode();
    if (now == kQVWindowModeToplevel || now == kQVWindowModeToplevelLocked)
        QVObjectHandleAssign(gQVDefaultStack, stack);
    QVStackResetCursor(nullptr, false);
    // A refused open or a pressed abort key is passed on through the status alone, with no error
    // code thrown.
    if (opened == 0 || (gQVDisplay != nullptr && gQVDisplay->AbortKeyPressed()))
        context.SetStatus(kQVExecStatusError);
}

}  // extern "C"

// Going home from a different stack closes the one being left and queues it for destruction. A
// null card, or one in the default stack, closes nothing.
void QVExecGoHome(QVExecContext& context, QVCard* card) {
    QVStack* current = DefaultStack();
    QVStack* stack = CardStack(card);
    if (current != nullptr && stack != nullptr && current != stack) {
        current->Close();
        QVStackQueueDestroyIfClosed(current);
    }
    QVExecGoToCard(context, card, nullptr, kQVWindowModeOwn, 0);
}

namespace {

void Go(QVExecContext& context, const QVGoRequest& request) {
    QVStack* stack = nullptr;
    QVCard* card = nullptr;
    if (request.stacks != nullptr) {
        if (!FindGoStack(context, request.stacks, stack, card)) return;
        for (const QVGoDestination* sub = request.stacks->next; sub != nullptr; sub = sub->next)
            if (!FindSubstack(context, sub, stack)) return;
    } else {
        stack = DefaultStack();
    }
    if (stack == nullptr) {
        SetResultIfNoValue(context, "No such card");
        return;
    }
    QVHeldObjectHandle held(stack->GetHandle());
    // The filters last for the card's search only, however it ends.
    QVScopeExit clear_filters([&] {
        if (!held.IsLive()) return;
        stack->ClearBackgroundFilter();
        stack->ClearMarkedCardsOnly();
    });
    // The background serves as a filter for the card search, so it has to be set before FindGoCard
    // runs.
    if (const QVGoDestination* background = request.background) {
        QVObject* group = nullptr;
        if (background->how >= kQVGoThis && background->how <= kQVGoAny) {
            group = stack->FindBackground(background->how, nullptr, kGroupKind);
        } else if (background->how == kQVGoById || background->how == kQVGoByExpression) {
            QVAutoStringRef text;
            if (!context.EvalExprAsStringRef(background->expression, kExecErrorGoBackground,
                                             text.Out()))
                return;
            group = stack->FindBackground(background->how, text, kGroupKind);
        }
        if (group != nullptr) stack->SetBackgroundFilter(group);
    }
    uint32_t how = request.card != nullptr ? request.card->how : kQVGoNone;
    int32_t steps = 1;
    if (request.card != nullptr) {
        switch (how) {
            case kQVGoNone:
                std::fprintf(stderr, "Go: ERROR no card type %d\n", int(how));
                context.SetStatus(kQVExecStatusError);
                return;
            case kQVGoBack:
            case kQVGoForth:
                // An expression gives the number of steps, as in "go back 3"; without one a single
                // step is taken.
                if (request.card->expression != nullptr &&
                    !context.EvalExprAsInt(request.card->expression, kExecErrorGoCard, steps))
                    return;
                break;
            // These need no card here: the recent cards supply it in the second switch, as they do
            // for back and forth.
            case kQVGoStart:
            case kQVGoFinish:
            case kQVGoRecent:
                break;
            default:
                if (!FindGoCard(context, stack, request.card, request.marked_only, card)) return;
                break;
        }
    } else if (card == nullptr) {
        // Reached when a stack was named without a card. A card that FindStackByText already found
        // is kept instead, which is why the branch tests for null.
        card = stack->GetCurrentCard() != nullptr ? stack->GetCurrentCard() : stack->GetCards();
    }
    QVAutoStringRef window;
    // Evaluated while the guard is still active, so a failure here clears the filters too.
    if (request.window != nullptr && !request.this_stack_window &&
        !context.EvalExprAsStringRef(request.window, kQVExecErrorGoWindow, window.Out()))
        return;
    // The filters have to be gone before navigation starts; left to the guard, they would stay set
    // until this function returns. Dismissing it first avoids clearing them a second time.
    clear_filters.Dismiss();
    if (held.IsLive()) {
        stack->ClearBackgroundFilter();
        stack->ClearMarkedCardsOnly();
    }
    // Only a plain home takes this way and closes the stack being left; naming a card in the home
    // stack opens it like any other go.
    if (request.stacks != nullptr && request.stacks->how == kQVGoHome && request.card == nullptr) {
        QVExecGoHome(context, card);
        return;
    }
    switch (how) {
        case kQVGoStart:
        case kQVGoFinish:
            QVExecGoFirstOrLastRecent(context, how == kQVGoFinish);
            return;
        case kQVGoBack:
        case kQVGoForth:
            QVExecGoBackOrForth(context, how == kQVGoForth, steps);
            return;
        case kQVGoRecent:
            QVExecGoRecentCard(context);
            return;
        default:
            break;
    }
    // Only a named window takes this branch. A go in this stack's window has no name and reaches
    // the same function through QVExecGoCard.
    if (window)
        QVExecGoCardInWindow(context, card, window, request.visibility, request.this_stack_window);
    else
        QVExecGoCard(context, card, request.mode, request.this_stack_window, request.visibility);
}

}  // namespace

void QVExecGoCard(QVExecContext& context, QVCard* card, uint32_t mode, bool this_stack_window,
                  uint32_t visibility) {
    if (this_stack_window)
        QVExecGoCardInWindow(context, card, nullptr, visibility, true);
    else
        QVExecGoToCard(context, card, nullptr, mode, visibility);
}

void QVExecGoCardInWindow(QVExecContext& context, QVCard* card, QVStringRef window,
                          uint32_t visibility, bool this_stack_window) {
    QVStack* window_stack = FindWindowStack(context, window, this_stack_window);
    if (!IsOpen(window_stack)) {
        context.Throw(kQVExecErrorGoWindow);
        return;
    }
    // The modeless mode counts only when the card belongs to the window's own stack; otherwise
    // QVExecGoToCard replaces it with the mode of the window taken over.
    QVExecGoToCard(context, card, window_stack, kQVWindowModeModeless, visibility);
}

void QVExecGoRecentCard(QVExecContext&) {
    if (gQVRecentCards != nullptr) gQVRecentCards->GoRelative(-1);
}

void QVExecGoBackOrForth(QVExecContext&, bool forward, int32_t count) {
    // Going back is a negative step: a count of 3 gives GoRelative(-3) backwards and GoRelative(3)
    // forwards.
    if (gQVRecentCards != nullptr) gQVRecentCards->GoRelative(forward ? count : -count);
}

void QVExecGoFirstOrLastRecent(QVExecContext&, bool last) {
    // The flag is turned round because the list's method takes true for the first card: a finish
    // arrives as true and is passed on as false.
    if (gQVRecentCards != nullptr) gQVRecentCards->GoToFirstOrLast(!last);
}

// ---- Pushed cards ---------------------------------------------------------------------------

void QVExecPushCard(QVExecContext&, QVObject* card) {
    if (gQVPushedCards != nullptr && card != nullptr) gQVPushedCards->Push(card);
}

void QVExecPushRecentCard(QVExecContext& context) {
    // Pushes the entry that QVExecGoRecentCard would go to; without a list the null card is
    // ignored by QVExecPushCard.
    QVExecPushCard(context, gQVRecentCards != nullptr ? gQVRecentCards->GetRelative(-1) : nullptr);
}

void QVExecPushCurrentCard(QVExecContext& context) {
    QVStack* stack = DefaultStack();
    QVExecPushCard(context, stack != nullptr ? stack->GetCurrentCard() : nullptr);
}

namespace {

QVCard* PopCard() {
    if (gQVPushedCards == nullptr) return nullptr;
    // The entry is taken off even when it turns out not to be a card; the caller then gets null,
    // as it does without a list.
    QVObject* card = gQVPushedCards->Pop();
    return card != nullptr && card->GetType() == kQVObjectKindCard ? static_cast<QVCard*>(card)
                                                                   : nullptr;
}

}  // namespace

void QVExecPopCard(QVExecContext& context, uint32_t) {
    QVCard* card = PopCard();
    QVStack* stack = CardStack(card);
    // With no pushed card, or a card whose owner is not a stack, the pop does nothing and reports
    // nothing.
    if (stack == nullptr) return;
    // Made the default stack before it opens, so handlers run by the card change and the opening
    // already find it there.
    QVObjectHandleAssign(gQVDefaultStack, stack);
    QVHeldObjectHandle held(stack->GetHandle());
    uint32_t opened = 1;
    {
        QVExecContextStackScope recorded(context);
        // Likewise.
        (void)stack->SetCurrentCard(card, true, false);
        if (held.IsLive())
            opened = stack->OpenInMode(stack->GetRect(), kQVWindowModeOwn, nullptr, 0, 0);
    }
    if (opened == 0) context.SetStatus(kQVExecStatusError);
}

// Takes the card off the pushed cards without going to it. The caller gets its long id, or the
// empty string when there was no card.
bool QVExecPopCardInto(QVExecContext& context, uint32_t, QVStringRef& r_long_id) {
    QVCard* card = PopCard();
    if (card == nullptr) {
        r_long_id = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
        return true;
    }
    return card->GetPropertyString(context, 0, kQVPropertyLongId, false, r_long_id);
}

namespace {

// ---- Window modes ---------------------------------------------------------------------------

// The stack the name gives, searched from the handler object's stack (or the default stack).
QVStack* FindStackFromHandler(QVExecContext& context, QVStringRef name) {
    // The running object's stack comes first, so a name is resolved from the script that uses it,
    // whichever stack is the default at that time.
    QVStack* from = StackOf(context.GetObject());
    if (from == nullptr) from = DefaultStack();
    return from != nullptr ? from->FindStackByString(name) : nullptr;
}

// The stack a by-name window command names; "can't find stack" in an empty result when none.
QVStack* FindNamedStack(QVExecContext& context, QVStringRef name) {
    QVStack* stack = FindStackFromHandler(context, name);
    if (stack == nullptr) SetResultIfNoValue(context, "can't find stack");
    return stack;
}

// The parent of a sheet or drawer: the stack named (found and open, else 582), the default
// stack for "this stack", else the default stack when open, else the top stack.
bool FindParent(QVExecContext& context, QVStringRef parent, bool this_stack, QVStack* stack,
                QVStack*& r_parent) {
    if (this_stack) {
        r_parent = DefaultStack();
    } else if (parent != nullptr) {
        r_parent = FindStackFromHandler(context, parent);
        if (!IsOpen(r_parent)) {
            context.Throw(kQVExecErrorWindowParent);
            return false;
        }
    } else {
        r_parent = IsOpen(DefaultStack()) ? DefaultStack() : HandleStack(gQVTopStack);
    }
    // When the choice falls on the stack itself, the open default stack is tried and then the top
    // stack. If that is the stack too, the parent ends up null and the callers place the window by
    // the stack's own rectangle.
    if (r_parent == stack)
        r_parent = IsOpen(DefaultStack()) && DefaultStack() != stack ? DefaultStack()
                                                                     : HandleStack(gQVTopStack);
    if (r_parent == stack) r_parent = nullptr;
    return true;
}

}  // namespace

extern "C" {

void QVExecOpenStackWindow(QVExecContext& context, QVStack* stack, uint32_t mode, QVRectangle at,
                           QVStack* parent, uint32_t position, uint32_t alignment) {
    bool menu = mode >= kQVWindowModePulldown && mode <= kQVWindowModeOption;
    QVStack* own = StackOf(context.GetObject());
    // Menus show no watch cursor, and the same flag guards the hide below, so that the two calls
    // stay paired.
    if (!menu) QVShowWatchCursor(own);
    // Opening may change the default stack. The old one is kept by handle, since handlers may
    // delete it, and is put back for modes above kQVWindowModeToplevel if it is still live.
    QVHeldObjectHandle previous(DefaultStack() != nullptr ? DefaultStack()->GetHandle() : nullptr);
    if (mode > kQVWindowModeToplevelLocked) QVRedrawResetScreenLock();
    QVHeldObjectHandle held(stack->GetHandle());
    uint32_t opened;
    {
        QVExecContextStackScope recorded(context);
        opened = stack->OpenInMode(at, mode, parent, position, alignment);
    }
    if (held.IsLive()) QVStackResetCursor(nullptr, false);
    if (mode > kQVWindowModeToplevel && previous.IsLive())
        QVObjectHandleAssign(gQVDefaultStack, previous.Get());
    if (!menu) QVHideWatchCursor(own);
    if (opened == 0) context.SetStatus(kQVExecStatusError);
}

}  // extern "C"

// The window is placed by the reference stack's rectangle and gets no parent.
void QVExecOpenStackInMode(QVExecContext& context, QVStack* stack, uint32_t mode) {
    QVExecOpenStackWindow(context, stack, mode, ReferenceStack(context, stack)->GetRect(), nullptr,
                          0, 0);
}

void QVExecOpenStackByNameInMode(QVExecContext& context, QVStringRef name, uint32_t mode) {
    if (QVStack* stack = FindNamedStack(context, name)) QVExecOpenStackInMode(context, stack, mode);
}

void QVExecOpenStackAsMenu(QVExecContext& context, QVStack* stack, const QVPoint* at,
                           uint32_t mode) {
    QVObject* target = context.GetObject();
    if (target == nullptr) {
        context.Throw(kQVExecErrorMenuNoTarget);
        return;
    }
    if (target == stack) {
        context.Throw(kQVExecErrorWindowParent);
        return;
    }
    // A target that is not this stack's menu button ends the command silently, whereas a go in a
    // menu mode throws for it.
    if (!IsMenuButtonOf(target, stack)) return;
    // The point matters only to a popup; the other menu modes are placed by the button's rectangle
    // alone.
    if (mode == kQVWindowModePopup && at != nullptr && gQVDisplay != nullptr)
        gQVDisplay->SetMousePosition(*at);
    QVExecOpenStackWindow(context, stack, mode, ScreenRectOf(target), nullptr, 0, 0);
}

void QVExecOpenStackAsMenuByName(QVExecContext& context, QVStringRef name, const QVPoint* at,
                                 uint32_t mode) {
    if (QVStack* stack = FindNamedStack(context, name))
        QVExecOpenStackAsMenu(context, stack, at, mode);
}

void QVExecOpenDrawer(QVExecContext& context, QVStack* stack, QVStringRef parent_name,
                      bool this_stack, uint32_t position, uint32_t alignment) {
    QVStack* parent = nullptr;
    if (!FindParent(context, parent_name, this_stack, stack, parent)) return;
    // FindParent can succeed with a null parent, so the rectangle falls back to the stack's own.
    QVRectangle at = parent != nullptr ? parent->GetRect() : stack->GetRect();
    QVExecOpenStackWindow(context, stack, kQVWindowModeDrawer, at, parent, position, alignment);
}

void QVExecOpenDrawerByName(QVExecContext& context, QVStringRef name, QVStringRef parent_name,
                            bool this_stack, uint32_t position, uint32_t alignment) {
    if (QVStack* stack = FindNamedStack(context, name))
        QVExecOpenDrawer(context, stack, parent_name, this_stack, position, alignment);
}

void QVExecOpenSheet(QVExecContext& context, QVStack* stack, QVStringRef parent_name,
                     bool this_stack) {
    QVStack* parent = nullptr;
    if (!FindParent(context, parent_name, this_stack, stack, parent)) return;
    QVRectangle at = parent != nullptr ? parent->GetRect() : stack->GetRect();
    QVExecOpenStackWindow(context, stack, kQVWindowModeSheet, at, parent, 0, 3);
}

void QVExecOpenSheetByName(QVExecContext& context, QVStringRef name, QVStringRef parent_name,
                           bool this_stack) {
    if (QVStack* stack = FindNamedStack(context, name))
        QVExecOpenSheet(context, stack, parent_name, this_stack);
}

// The leading :: is needed: inside this method a plain Go would name the method itself and recurse
// without end.
void QVEngineScriptHost::Go(QVExecContext& context, const QVGoRequest& request) {
    ::Go(context, request);
}

// A given card wins over the recent flag; with neither, the default stack's current card is
// pushed.
void QVEngineScriptHost::PushCard(QVExecContext& context, bool recent, QVObject* card) {
    if (card != nullptr)
        QVExecPushCard(context, card);
    else if (recent)
        QVExecPushRecentCard(context);
    else
        QVExecPushCurrentCard(context);
}

void QVEngineScriptHost::PopCard(QVExecContext& context, uint32_t preposition) {
    QVExecPopCard(context, preposition);
}

bool QVEngineScriptHost::PopCardInto(QVExecContext& context, uint32_t preposition,
                                     QVStringRef& r_long_id) {
    return QVExecPopCardInto(context, preposition, r_long_id);
}

void QVEngineScriptHost::PopupWidget(QVExecContext& context, QVNameRef kind, const QVPoint* at,
                                     QVArrayRef properties) {
    QVExecPopupWidget(context, kind, at, properties);
}

void QVEngineScriptHost::OpenStackWindow(QVExecContext& context, const QVWindowRequest& request) {
    QVStack* stack = AsStack(request.stack);
    // A stack object wins over a name. With only a name, the lookup is left to the by-name
    // functions, which report a miss in the result themselves.
    bool by_name = stack == nullptr && request.name != nullptr;
    if (stack == nullptr && !by_name) {
        SetResultIfNoValue(context, "can't find stack");
        return;
    }
    switch (request.mode) {
        case kQVWindowModePulldown:
        case kQVWindowModePopup:
        case kQVWindowModeOption:
            if (by_name)
                QVExecOpenStackAsMenuByName(context, request.name, request.at, request.mode);
            else
                QVExecOpenStackAsMenu(context, stack, request.at, request.mode);
            return;
        case kQVWindowModeSheet:
            if (by_name)
                QVExecOpenSheetByName(context, request.name, request.parent, request.this_stack);
            else
                QVExecOpenSheet(context, stack, request.parent, request.this_stack);
            return;
        case kQVWindowModeDrawer:
            if (by_name)
                QVExecOpenDrawerByName(context, request.name, request.parent, request.this_stack,
                                       request.position, request.alignment);
            else
                QVExecOpenDrawer(context, stack, request.parent, request.this_stack,
                                 request.position, request.alignment);
            return;
        // Menus take a point, and sheets and drawers a parent; the remaining modes use neither and
        // share this case.
        default:
            if (by_name)
                QVExecOpenStackByNameInMode(context, request.name, request.mode);
            else
                QVExecOpenStackInMode(context, stack, request.mode);
            return;
    }
}
