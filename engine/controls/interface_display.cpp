// The locks, visual effects, showing and hiding, card walks, moves, focus, background editing
// and closing stacks.
#include <new>

#include "engine/controls/interface.h"
#include "engine/controls/script_host.h"
#include "engine/exec/engine_settings.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/visual_effects.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/display.h"
#include "engine/script/exec_context.h"
#include "engine/script/layer_calls.h"
#include "engine/script/navigation_calls.h"
#include "engine/script/object_kinds.h"
#include "engine/script/property_ids.h"
#include "engine/script/statement.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"
#include "foundation/string.h"

extern "C" {
// The colormap lock is only remembered here: SetLock stores the flag and IsLocked reports it, and
// neither of them redraws anything.
bool gQVLockColormap = false;
}

namespace {

// The underlying type is fixed to uint32_t because both values are handed on as plain numbers, one
// as a property id and one as an error code.
enum : uint32_t {
    kPropertyLocation = 259,
    kExecErrorStartEditingNotGroup = 570,
};

QVStack* AsStack(QVObject* object) {
    return QVInterfaceAsStack(object);
}

QVStack* DefaultStack() {
    return AsStack(QVInterfaceDefaultStack());
}

// No object gives no stack, so callers test the one result instead of testing the object as well.
QVStack* StackOf(QVObject* object) {
    return object != nullptr ? AsStack(QVHost().GetStack(object)) : nullptr;
}

}  // namespace

// ---- Locks ----------------------------------------------------------------------------------

void QVExecLockCursor(QVExecContext&) {
    gQVLockCursor = true;
}

// Clearing the flag is followed by a cursor reset on the default stack, and the flag has to fall
// first so that the reset runs with the cursor unlocked.
void QVExecUnlockCursor(QVExecContext&) {
    gQVLockCursor = false;
    QVStackResetCursor(DefaultStack(), false);
}

// The menubar is rebuilt at every change, so a lock shows at once too.
void QVExecLockMenus(QVExecContext&) {
    gQVLockMenus = true;
    if (gQVDisplay != nullptr) gQVDisplay->UpdateMenubar();
}

void QVExecUnlockMenus(QVExecContext&) {
    gQVLockMenus = false;
    if (gQVDisplay != nullptr) gQVDisplay->UpdateMenubar();
}

// The paused state lives in the display and not in a global, so without a display the lock leaves
// no trace and IsLocked goes on reporting false.
void QVExecLockMoves(QVExecContext&) {
    if (gQVDisplay != nullptr) gQVDisplay->SetMovesPaused(true);
}

void QVExecUnlockMoves(QVExecContext&) {
    if (gQVDisplay != nullptr) gQVDisplay->SetMovesPaused(false);
}

void QVExecLockRecent(QVExecContext&) {
    gQVLockRecent = true;
}

void QVExecUnlockRecent(QVExecContext&) {
    gQVLockRecent = false;
}

void QVExecLockScreen(QVExecContext&) {
    QVRedrawLockScreen();
}

// A plain unlock takes the same route as an unlock with an effect, so effects queued by earlier
// statements are handled here too.
void QVExecUnlockScreen(QVExecContext&) {
    QVRedrawUnlockScreenWithEffect();
}

namespace {

// Turns a lock number into the matching command or flag. The cursor, menus, moves, recent and
// screen locks go through their QVExec functions because changing them can have side effects; the
// others are set in place. An unknown number is ignored, and IsLocked answers false for it.
void SetLock(QVExecContext& context, uint32_t which, bool locked) {
    switch (which) {
        case kQVLockColormap:
            gQVLockColormap = locked;
            return;
        case kQVLockCursor:
            locked ? QVExecLockCursor(context) : QVExecUnlockCursor(context);
            return;
        case kQVLockErrorDialogs:
            gQVLockErrorDialogs = locked;
            // Locking also records the running script's object as the one tied to error dialogs.
            // Unlocking leaves that record as it was.
            if (locked) QVObjectHandleAssign(gQVErrorDialogObject, context.GetObject());
            return;
        case kQVLockMenus:
            locked ? QVExecLockMenus(context) : QVExecUnlockMenus(context);
            return;
        case kQVLockMessages:
            gQVLockMessages = locked;
            return;
        case kQVLockMoves:
            locked ? QVExecLockMoves(context) : QVExecUnlockMoves(context);
            return;
        case kQVLockRecent:
            locked ? QVExecLockRecent(context) : QVExecUnlockRecent(context);
            return;
        case kQVLockScreen:
            locked ? QVExecLockScreen(context) : QVExecUnlockScreen(context);
            return;
        case kQVLockClipboard:
            // Each lock a script takes is counted, whether or not it could pull, so an unlock
            // balances it and never drops one it did not take.
            if (locked) {
                // Without a clipboard nothing is locked, so nothing is counted either and a later
                // unlock finds no lock to balance.
                if (gQVClipboard == nullptr) return;
                (void)gQVClipboard->Lock();  // a failed pull is balanced all the same
                // The clipboard lock nests: after two locks and one unlock the count is 1, and
                // IsLocked still reports the clipboard as locked.
                gQVClipboardLockCount += 1;
            } else if (gQVClipboardLockCount > 0) {
                // The count drops even when the clipboard has gone since the lock was taken, so
                // the script's own bookkeeping still returns to 0.
                gQVClipboardLockCount -= 1;
                if (gQVClipboard != nullptr)
                    (void)gQVClipboard->Unlock();  // best effort: nobody to tell of the publish
            }
            return;
        default:
            return;
    }
}

// The reading side of SetLock; a lock added to one switch needs its case in the other. Moves and
// the screen are asked of their owners, the clipboard is locked while its count is above 0, and
// the rest are plain flags.
bool IsLocked(uint32_t which) {
    switch (which) {
        case kQVLockColormap:
            return gQVLockColormap;
        case kQVLockCursor:
            return gQVLockCursor;
        case kQVLockErrorDialogs:
            return gQVLockErrorDialogs;
        case kQVLockMenus:
            return gQVLockMenus;
        case kQVLockMessages:
            return gQVLockMessages;
        case kQVLockMoves:
            return gQVDisplay != nullptr && gQVDisplay->GetMovesPaused();
        case kQVLockRecent:
            return gQVLockRecent;
        case kQVLockScreen:
            return QVRedrawIsScreenLocked();
        case kQVLockClipboard:
            return gQVClipboardLockCount > 0;
        default:
            return false;
    }
}

}  // namespace

// Records the picture an effect starts from and then locks. With no rectangle given the current
// card's area is used, and with no card the area stays empty at 0,0,0,0.
void QVExecLockScreenForEffect(QVExecContext&, const QVRectangle* rectangle) {
    // Only the outermost lock takes the snapshot. By the time of a nested lock the stack may
    // already have changed out of sight, and a new snapshot would replace the picture the user is
    // still looking at.
    if (!QVRedrawIsScreenLocked()) {
        QVStack* stack = DefaultStack();
        QVRectangle area = {0, 0, 0, 0};
        if (rectangle != nullptr)
            area = *rectangle;
        else if (stack != nullptr && stack->GetCurrentCard() != nullptr)
            area = stack->GetCurrentCard()->GetRect();
        gQVVisualEffectRect = area;
        // The snapshot has to come before the lock and before the script's changes, or the effect
        // would start from the wrong picture.
        if (stack != nullptr) stack->TakeSnapshot(area);
    }
    QVRedrawLockScreen();
}

// The effect statement runs while the screen is still locked, so that what it sets up is in place
// when the unlock shows the changes.
void QVExecUnlockScreenWithEffect(QVExecContext& context, QVStatement* effect) {
    effect->Exec(context);
    if (context.HasError()) {
        context.Throw(kQVExecErrorUnlockEffect);
        return;
    }
    QVRedrawUnlockScreenWithEffect();
}

// Nothing is played at this point: the effect joins the queue and waits for a later unlock or for
// PlayVisualEffects. An effect the queue refuses puts the context in the error state without an
// error code of its own.
void QVExecVisualEffect(QVExecContext& context, const QVVisualEffectArgs& effect) {
    if (!QVVisualEffectsQueue(effect)) context.SetStatus(kQVExecStatusError);
}

namespace {

// ---- Visibility -----------------------------------------------------------------------------

bool ChangeVisible(QVExecContext& context, QVObject* object, bool visible, const QVPoint* at) {
    // The place is set before the object is shown, so it does not appear at its old spot first.
    // When the location is refused the visibility is left alone and the caller gets false. For
    // hiding, the point is ignored.
    if (visible && at != nullptr &&
        !object->SetPropertyToPoint(context, 0, kPropertyLocation, false, *at))
        return false;
    return object->SetPropertyToBoolean(context, 0, kQVPropertyVisible, false, visible);
}

// Shows or hides with an effect in a fixed order: run the effect statement, take the snapshot,
// lock, change the property, unlock, then play from the snapshot to the new state. A snapshot
// taken after the change would leave the effect nothing to show.
void ChangeVisibleWithEffect(QVExecContext& context, QVObject* object, bool visible,
                             const QVPoint* at, QVStatement* effect) {
    // A locked screen shows the change with the rest, without the effect.
    if (QVRedrawIsScreenLocked()) {
        ChangeVisible(context, object, visible, at);
        return;
    }
    // Running the effect first means that a faulty effect is reported before the object has been
    // touched.
    effect->Exec(context);
    if (context.HasError()) {
        context.Throw(visible ? kQVExecErrorShowEffect : kQVExecErrorHideEffect);
        return;
    }
    QVStack* stack = StackOf(object);
    // The area is in the stack's own coordinates. For a stack it therefore starts at 0,0 with the
    // stack's size: a 400 by 300 stack placed at 50,80 gives 0,0,400,300.
    QVRectangle area = object->GetType() == kQVObjectKindStack
                           ? QVRectangle{0, 0, object->GetRect().width, object->GetRect().height}
                           : object->GetRect();
    if (stack != nullptr) stack->TakeSnapshot(area);
    // Changing the property can run script that deletes the stack, so the stack is held before the
    // change and tested before it is used again.
    QVHeldObjectHandle held(stack != nullptr ? stack->GetHandle() : nullptr);
    QVRedrawLockScreen();
    bool changed = ChangeVisible(context, object, visible, at);
    // The plain unlock is used because the effect is played explicitly just below; the variant
    // with effects would deal with the queue too early.
    QVRedrawUnlockScreen();
    if (!changed) {
        // A refused change has nothing to animate. The queue is emptied so that the effect does
        // not turn up at some later, unrelated unlock.
        QVVisualEffectsClear();
        return;
    }
    // A stack that did not survive the change counts as played, so its deletion is not reported as
    // an interrupted effect.
    bool played = held.IsLive() ? stack->PlayVisualEffects(area) : true;
    QVVisualEffectsClear();
    if (!played) context.Throw(kQVExecErrorEffectInterrupted);
}

}  // namespace

void QVExecHideObject(QVExecContext& context, QVObject* object) {
    ChangeVisible(context, object, false, nullptr);
}

void QVExecShowObject(QVExecContext& context, QVObject* object, const QVPoint* at) {
    ChangeVisible(context, object, true, at);
}

void QVExecHideObjectWithEffect(QVExecContext& context, QVObject* object, QVStatement* effect) {
    ChangeVisibleWithEffect(context, object, false, nullptr, effect);
}

void QVExecShowObjectWithEffect(QVExecContext& context, QVObject* object, const QVPoint* at,
                                QVStatement* effect) {
    ChangeVisibleWithEffect(context, object, true, at, effect);
}

// "Show groups" underlines the links of every open stack.
void QVExecHideGroups(QVExecContext&) {
    gQVUnderlineLinks = false;
    QVRedrawAllStacks();
}

void QVExecShowGroups(QVExecContext&) {
    gQVUnderlineLinks = true;
    QVRedrawAllStacks();
}

void QVExecHideMenubar(QVExecContext&) {
    if (gQVDisplay != nullptr) gQVDisplay->HideMenubar();
}

void QVExecShowMenubar(QVExecContext&) {
    if (gQVDisplay != nullptr) gQVDisplay->ShowMenubar();
}

void QVExecHideTaskbar(QVExecContext&) {
    if (gQVDisplay != nullptr) gQVDisplay->HideTaskbar();
}

void QVExecShowTaskbar(QVExecContext&) {
    if (gQVDisplay != nullptr) gQVDisplay->ShowTaskbar();
}

namespace {

// The search starts from the stack of the object whose script runs, and falls back to the default
// stack when that object has none.
QVStack* FindMessageBox(QVExecContext& context) {
    QVStack* from = StackOf(context.GetObject());
    if (from == nullptr) from = DefaultStack();
    QVStringRef name = QVSTR("Message Box");
    return from != nullptr && name != nullptr ? from->FindStackByString(name) : nullptr;
}

void ShowScreenPart(QVExecContext& context, uint32_t which, bool visible) {
    switch (which) {
        case kQVShowGroups:
            visible ? QVExecShowGroups(context) : QVExecHideGroups(context);
            return;
        case kQVShowMenubar:
            visible ? QVExecShowMenubar(context) : QVExecHideMenubar(context);
            return;
        case kQVShowTaskbar:
            visible ? QVExecShowTaskbar(context) : QVExecHideTaskbar(context);
            return;
        case kQVShowMessageBox: {
            QVStack* box = FindMessageBox(context);
            if (box == nullptr) return;
            // Hiding the message box closes its stack instead of changing its visible property,
            // since showing it opens the stack again.
            if (!visible) {
                box->Close();
                return;
            }
            QVStack* own = StackOf(context.GetObject());
            // The box opens as a palette placed by the rectangle of the script's own stack, or by
            // its own last rectangle when the script has no stack.
            QVRectangle at = own != nullptr ? own->GetRect() : box->GetRect();
            QVExecOpenStackWindow(context, box, kQVWindowModePalette, at, nullptr, 0, 0);
            return;
        }
        default:
            return;
    }
}

// Walks the default stack's cards: all of them, the marked ones or the count.
void ShowCardsOf(QVExecContext& context, uint32_t which, uint32_t count) {
    QVStack* stack = DefaultStack();
    if (stack == nullptr) return;
    // Showing cards can run handlers that delete the stack; the handle tells whether it may still
    // be touched afterwards.
    QVHeldObjectHandle held(stack->GetHandle());
    bool marked = which == kQVShowMarkedCards;
    // The restriction to marked cards is switched on before counting, so the count below covers
    // just the cards the walk will visit.
    if (marked) stack->SetMarkedCardsOnly();
    // For all cards and for marked cards the caller passes 0 and the real number is filled in
    // here. An explicit count from the script is kept as given.
    if (which != kQVShowCount) stack->CountObjects(kQVObjectKindCard, 0, nullptr, count);
    // No card to show asks for nothing.
    bool shown = count == 0 || stack->ShowCards(count);
    if (marked && held.IsLive()) stack->ClearMarkedCardsOnly();
    if (!shown) context.SetStatus(kQVExecStatusError);
}

}  // namespace

void QVExecShowAllCards(QVExecContext& context) {
    ShowCardsOf(context, kQVShowAllCards, 0);
}

void QVExecShowMarkedCards(QVExecContext& context) {
    ShowCardsOf(context, kQVShowMarkedCards, 0);
}

void QVExecShowCards(QVExecContext& context, uint32_t count) {
    ShowCardsOf(context, kQVShowCount, count);
}

namespace {

// ---- Moves ----------------------------------------------------------------------------------

QVPoint CentreOf(QVObject* object) {
    // Halves are cut to whole pixels: an object at x 10 with width 101 has its centre at 10 + 50 =
    // 60.
    const QVRectangle& rect = object->GetRect();
    return QVPoint{int16_t(rect.x + rect.width / 2), int16_t(rect.y + rect.height / 2)};
}

// The display takes seconds. 500 milliseconds become 0.5 and 90 ticks become 1.5, at 60 ticks to
// the second; any other unit is taken to be seconds already.
double DurationInSeconds(double duration, uint32_t unit) {
    if (unit == kQVDelayUnitMilliseconds) return duration / 1000;
    if (unit == kQVDelayUnitTicks) return duration / 60;
    return duration;
}

// Counts the points up to the next break or the end of the list. A break is recognised by its x
// alone, so that x value cannot be used as a real coordinate. Two breaks in a row give a length of
// 0.
uint32_t PathLength(const QVPoint* points, uint32_t count) {
    uint32_t length = 0;
    while (length < count && points[length].x != kQVMoveBreak)
        length += 1;
    return length;
}

}  // namespace

// One point goes from the object's centre; the paths between breaks go one after another.
void QVExecMoveAlongPath(QVExecContext& context, const QVMoveRequest& request) {
    QVObject* object = request.object;
    // Leaving here without a display also lets the rest of the function use it without testing
    // again.
    if (gQVDisplay == nullptr || object == nullptr) return;
    QVPoint centre = CentreOf(object);
    QVPoint single[2];
    const QVPoint* points = request.points;
    uint32_t count = request.count;
    // A single point is a destination, so a two-point path from the present centre to that point
    // is built. Past this line the local count is 2, while request.count still says 1.
    if (count == 1) {
        single[0] = centre;
        single[1] = points[0];
        points = single;
        count = 2;
    }
    // The paths between breaks go one after another, each for its share of the time.
    uint32_t paths = 0, total = 0;
    // The first pass only counts. A path needs two points to have a leg, so shorter ones are
    // skipped, and the step of length + 1 also passes over the break.
    for (uint32_t at = 0; at < count;) {
        uint32_t length = PathLength(points + at, count - at);
        if (length >= 2) {
            paths += 1;
            total += length - 1;
        }
        at += length + 1;
    }
    if (paths == 0) return;
    double duration = DurationInSeconds(request.duration, request.unit);
    // Waiting between paths lets script run, which may delete the object; the loop condition and
    // the stop after the wait both rely on this handle.
    QVHeldObjectHandle held(QVHost().GetHandle(object));
    uint32_t path = 0;
    for (uint32_t at = 0; at < count && held.IsLive();) {
        uint32_t length = PathLength(points + at, count - at);
        if (length < 2) {
            at += length + 1;
            continue;
        }
        path += 1;
        // Each path gets an array of its own, so shifting relative points does not alter the
        // request.
        auto copy = new (std::nothrow) QVPoint[length];
        if (copy == nullptr) {
            context.SetStatus(kQVExecStatusError);
            return;
        }
        for (uint32_t i = 0; i < length; ++i) {
            copy[i] = points[at + i];
            if (request.relative) {
                copy[i].x = int16_t(copy[i].x + centre.x);
                copy[i].y = int16_t(copy[i].y + centre.y);
            }
        }
        // With one relative point the centre was shifted along with the destination. For a centre
        // of 100,50 and an offset of 10,0 the copy holds 200,100 and 110,50, and the first is put
        // back to 100,50.
        if (request.relative && request.count == 1) copy[0] = centre;
        // Time is shared by legs and not by distance. Paths of 3 and 2 points have 2 and 1 legs,
        // so out of 6 seconds they get 4 and 2.
        double share = duration * double(length - 1) / double(total);
        if (!gQVDisplay->StartMove(object, copy, length, share, !request.messages)) {
            context.SetStatus(kQVExecStatusError);
            return;
        }
        if (request.wait) {
            if (gQVDisplay->Wait(share, request.messages, false)) {
                context.Throw(kQVExecErrorMoveInterrupted);
                return;
            }
            // The move is ended before the next path starts, so that two moves of one object do
            // not overlap.
            if (held.IsLive()) gQVDisplay->StopMove(object, true);
        } else if (path < paths) {
            // Without waiting, every path but the last is ended as soon as it starts, and the last
            // one is left running when the command returns.
            gQVDisplay->StopMove(object, true);
        }
        at += length + 1;
    }
}

void QVExecMoveObject(QVExecContext& context, const QVMoveRequest& request) {
    QVExecMoveAlongPath(context, request);
}

void QVExecMoveObjectAlong(QVExecContext& context, const QVMoveRequest& request) {
    QVExecMoveAlongPath(context, request);
}

void QVExecStopMoving(QVExecContext&, QVObject* object) {
    if (gQVDisplay != nullptr && object != nullptr) gQVDisplay->StopMove(object, false);
}

// ---- Focus, editing and closing -------------------------------------------------------------

void QVExecFocusOnNothing(QVExecContext&) {
    // The stack that has the focus is asked, which need not be the default stack.
    QVStack* stack = gQVFocusedStack != nullptr ? AsStack(gQVFocusedStack->Get()) : nullptr;
    if (stack != nullptr && stack->GetCurrentCard() != nullptr)
        stack->GetCurrentCard()->KeyFocusOut();
}

void QVExecFocusOnObject(QVExecContext& context, QVObject* object) {
    QVStack* stack = StackOf(object);
    // The object must not be null here; the host's Focus sends a null object to
    // QVExecFocusOnNothing instead.
    if ((object->GetFlags() & kQVObjectFlagTraversalOn) == 0 || stack == nullptr) {
        context.Throw(kQVExecErrorFocusNotTraversable);
        return;
    }
    stack->FocusObject(object);
}

void QVExecStartEditing(QVExecContext& context, QVObject* group) {
    // The kind is checked first because the group is cast to a control further down without
    // another test.
    if (group == nullptr || group->GetType() != kQVObjectKindGroup) {
        context.Throw(kExecErrorStartEditingNotGroup);
        return;
    }
    QVStack* stack = StackOf(group);
    if (stack == nullptr || (stack->GetFlags() & kQVStackFlagCantModify) != 0) {
        context.Throw(kQVExecErrorEditingCantModify);
        return;
    }
    stack->StartEditingBackground(static_cast<QVControl*>(group));
}

void QVExecStopEditingOf(QVExecContext&, QVObject* object) {
    QVStack* stack = StackOf(object);
    if (stack != nullptr) stack->StopEditingBackground();
}

void QVExecStopEditing(QVExecContext&) {
    if (QVStack* stack = DefaultStack()) stack->StopEditingBackground();
}

void QVExecCloseDefaultStack(QVExecContext& context) {
    QVExecCloseStack(context, DefaultStack());
}

void QVExecCloseStack(QVExecContext&, QVObject* object) {
    QVStack* stack = AsStack(object);
    if (stack == nullptr) return;
    // Closing can run handlers that delete the stack, so it is queued for destruction only if it
    // is still there afterwards.
    QVHeldObjectHandle held(stack->GetHandle());
    stack->Close();
    if (held.IsLive()) QVStackQueueDestroyIfClosed(stack);
}

void QVExecChooseTool(QVExecContext& context, QVStringRef name, uint32_t number) {
    context.ChooseTool(name, number);
}

// Chooses among the four show and hide commands by whether there is an effect and which way the
// change goes. A point passed along with a hide is dropped.
void QVEngineScriptHost::SetObjectVisible(QVExecContext& context, QVObject* object, bool visible,
                                          const QVPoint* at, QVStatement* effect) {
    if (effect == nullptr)
        visible ? QVExecShowObject(context, object, at) : QVExecHideObject(context, object);
    else if (visible)
        QVExecShowObjectWithEffect(context, object, at, effect);
    else
        QVExecHideObjectWithEffect(context, object, effect);
}

// The leading :: reaches the function in the unnamed namespace; the plain name would find this
// method itself.
void QVEngineScriptHost::ShowScreenPart(QVExecContext& context, uint32_t which, bool visible) {
    ::ShowScreenPart(context, which, visible);
}

void QVEngineScriptHost::ShowCards(QVExecContext& context, uint32_t which, uint32_t count) {
    if (which == kQVShowAllCards)
        QVExecShowAllCards(context);
    else if (which == kQVShowMarkedCards)
        QVExecShowMarkedCards(context);
    else
        QVExecShowCards(context, count);
}

void QVEngineScriptHost::SetLock(QVExecContext& context, uint32_t which, bool locked) {
    ::SetLock(context, which, locked);
}

bool QVEngineScriptHost::IsLocked(uint32_t which) {
    // Without the :: this would call the method itself, with the same argument and without end.
    return ::IsLocked(which);
}

void QVEngineScriptHost::LockScreenForEffect(QVExecContext& context, const QVRectangle* rectangle) {
    QVExecLockScreenForEffect(context, rectangle);
}

void QVEngineScriptHost::UnlockScreenWithEffect(QVExecContext& context, QVStatement* effect) {
    QVExecUnlockScreenWithEffect(context, effect);
}

void QVEngineScriptHost::QueueVisualEffect(QVExecContext& context,
                                           const QVVisualEffectArgs& effect) {
    QVExecVisualEffect(context, effect);
}

void QVEngineScriptHost::Move(QVExecContext& context, const QVMoveRequest& request) {
    if (request.count == 1)
        QVExecMoveObject(context, request);
    else
        QVExecMoveObjectAlong(context, request);
}

void QVEngineScriptHost::StopMoving(QVExecContext& context, QVObject* object) {
    QVExecStopMoving(context, object);
}

// A null object is how a script's request to focus on nothing arrives here. StopEditing and
// CloseStack use null in a similar way, for the default stack.
void QVEngineScriptHost::Focus(QVExecContext& context, QVObject* object) {
    if (object == nullptr)
        QVExecFocusOnNothing(context);
    else
        QVExecFocusOnObject(context, object);
}

void QVEngineScriptHost::StartEditing(QVExecContext& context, QVObject* group) {
    QVExecStartEditing(context, group);
}

void QVEngineScriptHost::StopEditing(QVExecContext& context, QVObject* object) {
    if (object == nullptr)
        QVExecStopEditing(context);
    else
        QVExecStopEditingOf(context, object);
}

void QVEngineScriptHost::CloseStack(QVExecContext& context, QVObject* stack) {
    if (stack == nullptr)
        QVExecCloseDefaultStack(context);
    else
        QVExecCloseStack(context, stack);
}

void QVEngineScriptHost::ChooseTool(QVExecContext& context, QVStringRef name, uint32_t number) {
    QVExecChooseTool(context, name, number);
}
