// Editing objects for the statements: cloning, copying and cutting into a container or onto the
// clipboard, pasting, deleting objects and text, grouping, shared groups, the flag commands,
// grabbing and undo.
#include <memory>
#include <new>

#include "engine/controls/button.h"
#include "engine/controls/group.h"
#include "engine/controls/image.h"
#include "engine/controls/interface.h"
#include "engine/controls/script_host.h"
#include "engine/exec/engine_settings.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/selection.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/display.h"
#include "engine/platform/system.h"
#include "engine/script/chunk.h"
#include "engine/script/edit_calls.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_kinds.h"
#include "engine/script/property.h"
#include "engine/script/property_ids.h"
#include "engine/script/variable.h"
#include "engine/stacks/object_pickle.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/codepage.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// The property id under which the text of a button is read and written below; for menu buttons
// that text holds one item on each line.
constexpr uint32_t kTextProperty = 572;
constexpr uint32_t kHiliteProperty = 470;

// The stack that holds the object (a stack is its own).
QVStack* StackOf(QVObject* object) {
    return object != nullptr ? QVInterfaceAsStack(QVHost().GetStack(object)) : nullptr;
}

// No stack counts as modifiable, so callers that need a stack have to test for null themselves.
bool CantModify(QVObject* stack) {
    return stack != nullptr && (stack->GetFlags() & kQVStackFlagCantModify) != 0;
}

// Anything that is not a stack counts as unlocked, which keeps an object without a stack from
// being refused as password protected.
bool IsUnlocked(QVObject* stack) {
    return QVInterfaceAsStack(stack) == nullptr || QVInterfaceAsStack(stack)->IsUnlocked();
}

// The kinds a clone or a copy into a container copies as controls.
bool IsCopiedControl(uint32_t kind) {
    // Both range tests depend on the order of the kind numbers, so a kind added inside one of the
    // ranges becomes copyable without any change here.
    return kind == kQVObjectKindGroup || kind == kQVObjectKindButton ||
           (kind >= kQVObjectKindScrollbar && kind <= kQVObjectKindEPS) ||
           (kind >= kQVObjectKindColorPalette && kind <= kQVObjectKindField);
}

bool IsClip(uint32_t kind) {
    return kind == kQVObjectKindAudioClip || kind == kQVObjectKindVideoClip;
}

// When the long id cannot be read, "it" keeps its earlier value and the caller gets false.
bool SetItToLongId(QVExecContext& context, QVObject* object) {
    QVAutoStringRef long_id;
    if (!object->GetPropertyString(context, 0, kQVPropertyLongId, false, long_id.Out()))
        return false;
    return context.SetItToValue(long_id);
}

// The object made last, held so that one a handler deleted reads as none.
class LastMade {
public:
    // Copying is forbidden because two owners would release the same handle twice. The default
    // constructor is needed for the arrays that CopyObjects and SelectObjects allocate to hold a
    // whole list of targets.
    LastMade() = default;
    LastMade(const LastMade&) = delete;
    LastMade& operator=(const LastMade&) = delete;
    ~LastMade() {
        if (handle_ != nullptr) handle_->Release();
    }
    // Holding another object goes through QVObjectHandleAssign, so one LastMade can be set again
    // and again in a loop and ends up on the last object.
    void Set(QVObject* object) { QVObjectHandleAssign(handle_, object); }
    QVObject* Get() const { return handle_ != nullptr ? handle_->Get() : nullptr; }

private:
    QVObjectHandle* handle_ = nullptr;
};

// ---- Clone ------------------------------------------------------------------------------------

}  // namespace

// Each kind has its own way of copying, but all meet at the end, where a missing copy becomes an
// error and a finished one is handed to QVInterfaceFinishNew. A kind that no branch handles leaves
// the copy null and so fails there as well.
void QVExecClone(QVExecContext& context, QVObject* object, QVStringRef name, bool invisible) {
    // Making a copy can change the default stack; the scope puts the script's own choice back on
    // every way out.
    QVDefaultStackScope keep_default;
    QVObject* copy = nullptr;
    // Declared outside the stack branch because name may point to it, and name is still used on
    // the last line.
    QVAutoStringRef copy_name;
    uint32_t kind = object->GetType();
    if (kind == kQVObjectKindStack) {
        QVAutoStringRef short_name;
        // Only a stack gets a made-up name: a stack called Notes becomes "Copy of Notes". For
        // other kinds a missing name is passed on as null.
        if (name == nullptr) {
            if (!object->GetPropertyString(context, 0, kQVPropertyShortName, false,
                                           short_name.Out()) ||
                !QVStringFormat(copy_name.Out(), "Copy of %@", short_name.Get())) {
                // A failed property read may already have thrown its own error, which is kept;
                // otherwise memory is taken to be the cause.
                if (!context.HasError()) context.Throw(kQVExecErrorNoMemory);
                return;
            }
            name = copy_name;
        }
        copy = QVInterfaceCopyStack(context, *static_cast<QVStack*>(object), invisible);
    } else if (kind == kQVObjectKindCard) {
        QVStack* stack = StackOf(object);
        QVObject* target = QVInterfaceDefaultStack();
        // What counts is the stack that receives the card. Cloning out of a stack that cannot be
        // modified is allowed as long as the card goes into another stack that can.
        if ((CantModify(stack) && stack == target) || (target != stack && CantModify(target))) {
            context.Throw(kQVExecErrorCloneCantModify);
            return;
        }
        // Between two stacks both must be unlocked, since the card takes its scripts along. A
        // clone inside one stack is not held up by its password.
        if (target != stack && (!IsUnlocked(stack) || !IsUnlocked(target))) {
            context.Throw(kQVExecErrorCloneFailed);
            return;
        }
        // The card of an edited background goes when the editing ends; the card it stands
        // for is copied.
        bool editing_card =
            stack != nullptr && stack->IsEditingBackground() && stack->GetCurrentCard() == object;
        // Ending the editing can delete objects, among them the card itself, so the card and both
        // stacks are held before either stack is told to stop.
        QVHeldObjectHandle held(object->GetHandle());
        QVHeldObjectHandle stack_held(stack != nullptr ? stack->GetHandle() : nullptr);
        QVHeldObjectHandle target_held(target != nullptr ? target->GetHandle() : nullptr);
        if (stack != nullptr) stack->StopEditingBackground();
        if (QVStack* into = QVInterfaceAsStack(target_held.Get())) into->StopEditingBackground();
        // When the card belonged to an edited background, the stack's current card is read again,
        // because by now it is the real card that the edited one stood for.
        QVObject* card = editing_card && stack_held.IsLive() ? stack->GetCurrentCard() : held.Get();
        if (card == nullptr || (target != nullptr && !target_held.IsLive())) {
            context.Throw(kQVExecErrorCloneFailed);
            return;
        }
        copy = static_cast<QVCard*>(card)->Clone(true, true, target);
    } else if (kind == kQVObjectKindGroup && StackOf(object) != nullptr &&
               StackOf(object)->GetEditedBackground() == object) {
        context.Throw(kQVExecErrorCloneFailed);
        return;
    } else if (IsCopiedControl(kind)) {
        if (CantModify(StackOf(object))) {
            context.Throw(kQVExecErrorCloneCantModify);
            return;
        }
        auto control = static_cast<QVControl*>(object);
        // The copy goes to the same owner as the original, so a control inside a group is cloned
        // inside that group.
        copy = QVControlPlaceCopy(control, control->GetOwner(), 11, invisible, false);
    }
    if (copy == nullptr) {
        if (!context.HasError()) context.Throw(kQVExecErrorCloneFailed);
        return;
    }
    QVInterfaceFinishNew(context, copy, name);
}

namespace {

// ---- Copying and cutting ------------------------------------------------------------------------

// A copy of a clip for another stack, through its pickle; none when it cannot be made.
QVObject* CopyClip(QVObject* clip, QVStack* target) {
    // The clip is written out and read back as a new object owned by the target. Reading back
    // gives a ring; its first object is the copy, and whatever remains in the ring is deleted.
    QVAutoDataRef data;
    if (!QVObjectPickleToData(clip, 0, data.Out())) return nullptr;
    QVObject* ring = QVObjectUnpickle(data, target);
    if (ring == nullptr) return nullptr;
    QVObject* copy = ring;
    QVRingListRemove(copy, ring);
    QVObjectPickleDeleteObjects(ring);
    return copy;
}

}  // namespace

// Works in two passes: the first checks that every object suits the target and throws before
// anything has changed, the second does the work. The last object made is remembered and its long
// id goes into "it".
void QVExecCopyOrCutObjectsTo(QVExecContext& context, const QVObjectRef* objects, uint32_t count,
                              const QVObjectRef& target, bool cut) {
    uint32_t target_kind = target.object->GetType();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t kind = objects[i].object->GetType();
        bool fits = true;
        // Controls may go into a stack, a card or a group, while cards and clips need a stack.
        // This check is what allows the second pass to cast the target to a stack without asking
        // again.
        if (kind > kQVObjectKindCard)
            fits = target_kind == kQVObjectKindStack || target_kind == kQVObjectKindCard ||
                   target_kind == kQVObjectKindGroup;
        else if (kind == kQVObjectKindCard || IsClip(kind))
            fits = target_kind == kQVObjectKindStack;
        if (!fits) {
            context.Throw(kQVExecErrorCopyTarget);
            return;
        }
    }
    // Adding clips and cloning cards can run script, so the loop ends as soon as the target is
    // gone.
    QVHeldObjectHandle target_held(target.object->GetHandle());
    LastMade made;
    for (uint32_t i = 0; i < count && target_held.IsLive(); ++i) {
        QVObject* object = objects[i].object;
        uint32_t kind = object->GetType();
        QVStack* stack = StackOf(object);
        if (!IsUnlocked(stack)) {
            // A protected source is skipped with a message in the result, and the remaining
            // objects are still handled.
            context.SetTheResultToStaticCString("can't cut object (stack is password protected)");
            continue;
        }
        QVObject* copy = nullptr;
        if (IsClip(kind)) {
            QVStack* into = QVInterfaceAsStack(target.object);
            // A cut clip is the same object moved from one stack to the other; a copied clip is a
            // new one made by CopyClip.
            QVObject* clip = cut ? (stack != nullptr ? stack->RemoveClip(object) : nullptr)
                                 : CopyClip(object, into);
            if (clip != nullptr) {
                // Held across AddClip, so that a clip deleted while it is being added is not
                // reported as made.
                QVHeldObjectHandle held(clip->GetHandle());
                into->AddClip(clip);
                if (held.IsLive()) copy = clip;
            }
        } else if (kind == kQVObjectKindCard) {
            if (!cut) {
                // The target is made the default stack just for the clone, and the scope returns
                // the old one at the end of this block.
                QVDefaultStackScope keep_default;
                QVObjectHandleAssign(gQVDefaultStack, target.object);
                QVHeldObjectHandle held(object->GetHandle());
                static_cast<QVStack*>(target.object)->StopEditingBackground();
                if (held.IsLive() && target_held.IsLive())
                    copy = static_cast<QVCard*>(object)->Clone(true, true, target.object);
            }
        } else if (IsCopiedControl(kind) && kind != kQVObjectKindMagnifier) {
            if (!cut) {
                QVObject* into = target.object;
                // A control cannot belong to a stack directly, so it is placed on the stack's
                // current card, and skipped when there is none.
                if (target_kind == kQVObjectKindStack)
                    into = static_cast<QVStack*>(into)->GetCurrentCard();
                if (into == nullptr) continue;
                // The screen is locked around placing and redrawing, so the new control shows in
                // one step.
                QVRedrawLockScreen();
                // Per-card content of another stack's cards means nothing here.
                bool collapse =
                    StackOf(into) != (stack != nullptr ? stack : QVInterfaceDefaultStack());
                copy =
                    QVControlPlaceCopy(static_cast<QVControl*>(object), into, 0, false, collapse);
                if (copy != nullptr) static_cast<QVControl*>(copy)->RedrawAll();
                QVRedrawUnlockScreen();
            }
        } else {
            context.Throw(kQVExecErrorCopyObject);
            return;
        }
        if (copy != nullptr) made.Set(copy);
    }
    if (made.Get() != nullptr) SetItToLongId(context, made.Get());
}

void QVExecCopyObjectsTo(QVExecContext& context, const QVObjectRef* objects, uint32_t count,
                         const QVObjectRef& target) {
    // Copying and cutting share one function, so a change to its checks affects both commands.
    QVExecCopyOrCutObjectsTo(context, objects, count, target, false);
}

void QVExecCutObjectsTo(QVExecContext& context, const QVObjectRef* objects, uint32_t count,
                        const QVObjectRef& target) {
    QVExecCopyOrCutObjectsTo(context, objects, count, target, true);
}

namespace {

// Deletes the object as the delete command does: false when it refused.
bool DeleteObject(QVObject* object) {
    // A refused delete stops here, before the stack list or the queue has been touched.
    if (!object->Delete()) return false;
    if (QVStack* stack = QVInterfaceAsStack(object)) {
        // A deleted stack leaves the list of open stacks, and a destroy queued earlier by a close
        // is cancelled, so that the stack is not destroyed a second time.
        if (gQVOpenStacks != nullptr) gQVOpenStacks->Remove(stack);
        stack->CancelQueuedDestroy();
    }
    object->ScheduleDelete(false);
    return true;
}

// Puts the objects on the clipboard as one pickle. For a cut they are deleted only after the
// clipboard has taken the data, so a failed write loses nothing.
void CopyObjects(QVExecContext& context, const QVObjectRef* objects, uint32_t count, bool cut) {
    QVObjectPickle* pickle = QVObjectPickleCreate(true);
    if (pickle == nullptr) {
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    // A locked stack's objects would carry its scripts out in the clear.
    uint32_t added = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!IsUnlocked(StackOf(objects[i].object))) {
            context.SetTheResultToStaticCString("can't cut object (stack is password protected)");
            continue;
        }
        QVObjectPickleAddObject(pickle, objects[i].object, objects[i].part_id);
        added += 1;
    }
    // With every object refused, the pickle is still finished into data that is then dropped, and
    // the clipboard keeps what it had.
    if (added == 0) {
        QVAutoDataRef nothing;
        QVObjectPickleFinish(pickle, nothing.Out());
        return;
    }
    QVAutoDataRef data;
    QVObjectPickleFinish(pickle, data.Out());
    if (data.Get() == nullptr) {
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    // The object itself is passed along only when exactly one was asked for; for several the
    // clipboard gets null in its place.
    if (!QVClipboardPutObjects(data, count == 1 ? objects[0].object : nullptr)) {
        context.SetTheResultToStaticCString("unable to write to clipboard");
        return;
    }
    if (!cut) return;
    // Each object is held, so one a handler deleted on the way is skipped.
    std::unique_ptr<LastMade[]> held(new (std::nothrow) LastMade[count]);
    if (held == nullptr) {
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        held[i].Set(objects[i].object);
    for (uint32_t i = 0; i < count; ++i) {
        // The lock is tested again because the first pass only left protected objects out of the
        // pickle. Without this test a cut would delete an object that was not copied.
        QVObject* object = held[i].Get();
        if (object == nullptr || !IsUnlocked(StackOf(object))) continue;
        // A refusal stops the cut only when the result holds a message to go with it. With an
        // empty result the loop goes on to the next object.
        if (!DeleteObject(object) && gQVResultVariable != nullptr &&
            !gQVResultVariable->IsEmpty()) {
            context.SetStatus(kQVExecStatusError);
            return;
        }
    }
}

// The field that holds the engine's text selection while it has selected text, or none.
QVField* SelectedTextField() {
    // The engine may still name a field in which nothing is selected. Treating that as no field
    // lets the callers move on to the edited image and the selected objects.
    QVObject* object = gQVSelectedField != nullptr ? gQVSelectedField->Get() : nullptr;
    if (object == nullptr || object->GetType() != kQVObjectKindField) return nullptr;
    auto field = static_cast<QVField*>(object);
    return field->HasSelection() ? field : nullptr;
}

void CopySelection(QVExecContext& context, bool cut) {
    // Selected text comes first, then the image being edited, then the selected objects; only the
    // first that applies is used. QVExecDeleteSelection keeps the same order.
    if (QVField* field = SelectedTextField()) {
        if (!(cut ? field->CutSelection() : field->CopySelection()))
            context.SetTheResultToStaticCString("unable to write to clipboard");
        return;
    }
    // The edited image copies its selection, silently doing nothing when it cannot.
    if (QVImage* image = QVImageGetEdited()) {
        (void)image->EditSelection(cut ? kQVImageEditCut : kQVImageEditCopy);
        return;
    }
    if (cut ? gQVSelection.Cut() : gQVSelection.Copy()) return;
    // A failed copy of objects becomes an error only when a message was left in the result;
    // otherwise it passes quietly.
    if (gQVResultVariable != nullptr && !gQVResultVariable->IsEmpty())
        context.SetStatus(kQVExecStatusError);
}

void CopyText(QVExecContext& context, const QVEditTextRange& range, bool cut) {
    if (range.object == nullptr || range.object->GetType() != kQVObjectKindField) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    auto field = static_cast<QVField*>(range.object);
    // Offsets arrive unsigned but the field takes signed ones. Each is capped, so 0xFFFFFFFF
    // becomes 0x7FFFFFFF, where a plain cast would make it -1.
    constexpr uint32_t kLargest = 0x7FFFFFFF;
    int32_t start = int32_t(range.start < kLargest ? range.start : kLargest);
    int32_t end = int32_t(range.finish < kLargest ? range.finish : kLargest);
    bool done = cut ? field->CutTextRange(range.part_id, start, end)
                    : field->CopyTextRange(range.part_id, start, end);
    if (!done) context.SetTheResultToStaticCString("unable to write to clipboard");
}

// ---- Paste ------------------------------------------------------------------------------------

void Paste(QVExecContext& context) {
    // Reads the clipboard into a ring of objects and hands each to its own way of pasting. The
    // ring stays null without a card, a modifiable default stack or a clipboard, and the function
    // then ends with the "can't paste" result.
    QVAutoDataRef data;
    QVObject* ring = nullptr;
    QVStack* stack = QVInterfaceAsStack(QVInterfaceDefaultStack());
    QVCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (card != nullptr && !CantModify(stack) && gQVClipboard != nullptr) {
        // The data is read out while the clipboard is locked, and the unlock follows whether or
        // not the lock succeeded, so the two calls stay paired.
        if (gQVClipboard->Lock() && gQVClipboard->CopyAsObjects(data.Out()))
            ring = QVObjectUnpickle(data, card);
        (void)gQVClipboard->Unlock();  // best effort: nobody to tell of the publish
    }
    LastMade made;
    // The selection is cleared before it is locked and only when there is something to paste, so
    // an empty clipboard leaves the user's selection alone. The earlier lock state is put back
    // after the loop.
    bool locked = gQVSelection.IsLocked();
    if (ring != nullptr) gQVSelection.Clear(false);
    gQVSelection.SetLocked(true);
    while (ring != nullptr) {
        QVObject* object = ring;
        // The object is taken off before it is pasted, because pasting links it into its new
        // owner; ring then stands for what is left and becomes null at the end.
        QVRingListRemove(object, ring);
        // Pasting can run handlers that delete the object, so each later use asks the handle
        // first.
        QVHeldObjectHandle held(object->GetHandle());
        uint32_t kind = object->GetType();
        if (kind == kQVObjectKindStack || kind == kQVObjectKindCard) {
            object->Paste();
        } else if (kind > kQVObjectKindCard) {
            // Into the stack that stays the default stack, even outside the pointer tool.
            QVCard* onto = QVInterfaceAsStack(QVInterfaceDefaultStack()) != nullptr
                               ? QVInterfaceAsStack(QVInterfaceDefaultStack())->GetCurrentCard()
                               : nullptr;
            if (onto != nullptr)
                static_cast<QVControl*>(object)->PasteOnto(onto);
            else
                object->SetOwner(nullptr);
        }
        if (held.IsLive() && object->GetOwner() == nullptr) {
            // Nothing took it; a card goes with the controls it carried.
            QVObjectPickleDeleteObjects(object);
            continue;
        }
        // The last object that survived its paste wins, and its long id is what "it" holds
        // afterwards.
        if (held.IsLive()) made.Set(object);
    }
    gQVSelection.SetLocked(locked);
    if (made.Get() == nullptr) {
        context.SetTheResultToStaticCString("can't paste (empty clipboard or locked destination)");
        return;
    }
    SetItToLongId(context, made.Get());
}

// ---- Deleting ---------------------------------------------------------------------------------

}  // namespace

// Deletes what CopySelection would copy: selected text, a selection in the edited image or the
// selected objects, whichever is found first.
void QVExecDeleteSelection(QVExecContext& context) {
    if (QVField* field = SelectedTextField()) {
        field->DeleteSelection();
        // The message follows the deletion, so a handler that reads the field sees the text
        // without the deleted part.
        field->SendMessage(QVNAME("textChanged"), nullptr);
        return;
    }
    if (QVImage* image = QVImageGetEdited()) {
        // Likewise silent when there is nothing to clear.
        (void)image->EditSelection(kQVImageEditClear);
        return;
    }
    if (gQVSelection.Delete()) return;
    // A failed delete counts as an error only when errors have been recorded, so having nothing
    // selected does not stop the script.
    if (gQVExecErrors != nullptr && gQVExecErrors->GetCount() != 0)
        context.SetStatus(kQVExecStatusError);
}

void QVExecDeleteObjects(QVExecContext& context, const QVObjectRef* objects, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        // Stops at the first refusal. Objects deleted before it stay deleted.
        if (!DeleteObject(objects[i].object)) {
            context.Throw(kQVExecErrorDeleteRefused);
            return;
        }
    }
}

namespace {

// The deleted text's styles are not kept for what follows.
constexpr uint32_t kFieldDeleteMode = 2;

}  // namespace

void QVExecDeleteTextChunks(QVExecContext& context, const QVEditTextRange* ranges, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        QVObject* object = ranges[i].object;
        uint32_t kind = object->GetType();
        if (kind == kQVObjectKindField) {
            // The range of the record's card is replaced by nothing; an end before the start
            // deletes nothing.
            if (ranges[i].finish <= ranges[i].start) continue;
            if (!QVHost().ReplaceFieldText(object, ranges[i].part_id, int32_t(ranges[i].start),
                                           int32_t(ranges[i].finish), kQVEmptyString,
                                           kFieldDeleteMode)) {
                if (!context.HasError()) context.Throw(kQVExecErrorNoMemory);
                return;
            }
            continue;
        }
        // Other kinds are passed over without an error, and so is a range that ends before it
        // starts.
        if (kind != kQVObjectKindButton || ranges[i].finish < ranges[i].start) continue;
        QVAutoStringRef text;
        if (!object->GetPropertyString(context, 0, kTextProperty, false, text.Out())) return;
        uint32_t length = QVStringGetLength(text);
        // Both ends are held to the text, so a range past the end removes nothing and the length
        // taken for the tail cannot wrap below zero.
        uint32_t start = ranges[i].start < length ? ranges[i].start : length;
        uint32_t finish = ranges[i].finish < length ? ranges[i].finish : length;
        // The new text is what lies before the range joined to what lies after it. For "abcdef"
        // with start 2 and finish 4 the pieces are 0 to 2 and 4 to 6, which gives "abef".
        QVRange before{0, start}, after{finish, length - finish};
        QVAutoStringRef kept;
        if (!QVStringFormat(kept.Out(), "%*@%*@", &before, text.Get(), &after, text.Get()) ||
            !object->SetPropertyToValue(context, 0, kTextProperty, false, kept)) {
            if (!context.HasError()) context.Throw(kQVExecErrorNoMemory);
            return;
        }
    }
}

namespace {

// ---- Groups -------------------------------------------------------------------------------------

bool IsSharedGroup(QVObject* object) {
    // The shared flag is set by QVExecPlaceGroup when a group is put on a further card, so such a
    // group can stand on several cards at once.
    return object->GetType() == kQVObjectKindGroup &&
           (object->GetFlags() & kQVGroupFlagShared) != 0;
}

}  // namespace

// Moves controls of one card into a new group. All of them are checked before anything moves, so a
// refused list leaves the card as it was.
void QVExecGroupControls(QVExecContext& context, const QVObjectRef* controls, uint32_t count) {
    QVObject* card = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        // Each control must sit directly on a card, must not be a shared group and must have the
        // same card as the ones before it. The first failed test decides which error is thrown.
        QVObject* owner = controls[i].object->GetOwner();
        uint32_t error = 0;
        if (owner == nullptr || owner->GetType() != kQVObjectKindCard)
            error = kQVExecErrorGroupOwner;
        else if (IsSharedGroup(controls[i].object))
            error = kQVExecErrorGroupShared;
        else if (card != nullptr && owner != card)
            error = kQVExecErrorGroupCards;
        if (error != 0) {
            context.Throw(error);
            return;
        }
        card = owner;
    }
    // An empty list reaches this point without a card, and no empty group is made.
    if (card == nullptr) return;
    QVStack* stack = StackOf(card);
    // The group is created before any control leaves the card, so running out of memory here costs
    // no controls.
    QVControl* group = QVGroupForControls(stack);
    if (group == nullptr) {
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    QVControl* ring = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        auto control = static_cast<QVControl*>(controls[i].object);
        // A control named twice is taken once.
        bool taken = false;
        for (uint32_t j = 0; j < i; ++j)
            taken = taken || controls[j].object == control;
        if (taken) continue;
        // Each control is deselected and forgotten by the card before it is unlinked, then also
        // taken from the stack, and only then joined to the ring. A ring node can be in one ring
        // at a time, so the removal has to come before the append.
        control->Deselect();
        // The card's focus and pointer must not name the node it gives up.
        static_cast<QVCard*>(card)->ForgetControl(control);
        static_cast<QVCard*>(card)->RemoveControl(control, false);
        if (stack != nullptr) stack->RemoveControl(control);
        QVRingListAppend(control, ring);
    }
    // Adopting the controls can run script that deletes the group, so its id is read only if it is
    // still there.
    QVHeldObjectHandle held(group->GetHandle());
    if (!QVGroupAdoptRing(group, card, ring) || !held.IsLive()) return;
    SetItToLongId(context, group);
}

void QVExecGroupSelection(QVExecContext& context) {
    QVObject* group = nullptr;
    // The script's line and column go along for the selection to use in its own error reports.
    if (!gQVSelection.Group(context.GetLine(), context.GetColumn(), group)) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    // Success without a group means that nothing was grouped, and "it" is emptied so the script
    // does not take an old value for a new group.
    if (group == nullptr) {
        context.SetItToEmpty();
        return;
    }
    SetItToLongId(context, group);
}

void QVExecUngroup(QVExecContext&, QVObject* group) {
    // The stack ends an edited background before it ungroups.
    if (QVStack* stack = StackOf(group)) stack->UngroupControls(static_cast<QVControl*>(group));
}

void QVExecUngroupSelection(QVExecContext& context) {
    if (gQVTopStack == nullptr || gQVTopStack->Get() == nullptr) return;
    // Only the first selected object is looked at; further selected groups stay as they are.
    QVObject* first = gQVSelection.Get(0);
    if (first == nullptr || first->GetType() != kQVObjectKindGroup) {
        context.Throw(kQVExecErrorUngroupNotGroup);
        return;
    }
    QVExecUngroup(context, first);
}

void QVExecPlaceGroup(QVExecContext& context, QVObject* group, QVObject* card) {
    // The group must stand directly on a card or belong to the stack. One nested inside another
    // group cannot be placed on its own.
    QVObject* owner = group->GetOwner();
    if (owner == nullptr ||
        (owner->GetType() != kQVObjectKindCard && owner->GetType() != kQVObjectKindStack)) {
        context.Throw(kQVExecErrorPlaceInGroup);
        return;
    }
    auto on = static_cast<QVCard*>(card);
    // The card must be in the group's own stack and must not show the group already, since a
    // second pointer would put the same group on the card twice.
    if (StackOf(card) != StackOf(group) ||
        on->FindObjectPointer(static_cast<QVControl*>(group)) != nullptr) {
        context.Throw(kQVExecErrorPlaceCard);
        return;
    }
    // The test has to come before the shared flag is set just below: only a group placed for the
    // first time has the no-background flag cleared, and one already shared keeps the setting it
    // has.
    if ((group->GetFlags() & kQVGroupFlagShared) == 0)
        group->SetFlags(false, kQVObjectFlagNoBackgroundBehavior);
    group->SetFlags(true, kQVGroupFlagShared);
    on->AppendControl(static_cast<QVControl*>(group));
}

void QVExecRemoveGroup(QVExecContext& context, const QVObjectRef& group, QVObject* card) {
    QVObject* owner = group.object->GetOwner();
    // A nested group has no place of its own on the card, so it is refused before the card is
    // asked to remove it.
    if (owner != nullptr && owner->GetType() == kQVObjectKindGroup) {
        context.Throw(kQVExecErrorRemoveInGroup);
        return;
    }
    static_cast<QVCard*>(card)->RemoveControl(static_cast<QVControl*>(group.object), true);
}

namespace {

// ---- Flags, grabbing, undo --------------------------------------------------------------------

void SetFlag(QVExecContext& context, const QVObjectRef& object, uint32_t property, bool value) {
    if (!object.object->SetPropertyToBoolean(context, 0, property, false, value))
        context.SetStatus(kQVExecStatusError);
}

// The marks of a menu line: "(" first for a disabled item; the hilite mark the character after
// the mark prefix "!" (two on after "("), "c" or "r" for a hilited check or radio item, "n" or
// "u" when not.
void SetMenuItemFlag(QVExecContext& context, const QVEditTextRange& item, uint32_t property,
                     bool value) {
    QVAutoStringRef text;
    if (!item.object->GetPropertyString(context, item.part_id, kTextProperty, false, text.Out()))
        return;
    // From here the whole text is rebuilt around one changed character and written back, because
    // an item has no property of its own to set.
    uint32_t length = QVStringGetLength(text);
    // A line past the text is no item.
    if (item.start >= length) return;
    uint32_t start = item.start;
    bool disabled = QVStringGetCharAtIndex(text, start) == '(';
    QVAutoStringRef changed;
    bool made = true;
    if (property == kQVPropertyDisabled) {
        // An item already in the wanted state is left alone, which also keeps a second "(" from
        // being added in front of the first.
        if (disabled == value) return;
        // Disabling puts "(" in front and keeps everything from start on; enabling skips the one
        // at start. "Cut" becomes "(Cut", and "(Cut" becomes "Cut" again.
        QVRange before{0, start}, after{value ? start : start + 1, 0};
        after.length = length - after.offset;
        made = QVStringFormat(changed.Out(), value ? "%*@(%*@" : "%*@%*@", &before, text.Get(),
                              &after, text.Get());
    } else {
        // A line too short to hold a mark is left alone: the mark is never read from the next
        // line or past the text.
        uint32_t line_end = length;
        if (!QVStringFirstIndexOfChar(text, '\n', start, kQVStringCompareExact, line_end))
            line_end = length;
        // For an item "!nBold" the mark is at start + 1. In the disabled form "(!nBold" it is one
        // further on, at start + 2.
        uint32_t at = start + (disabled ? 2 : 1);
        if (at >= line_end) return;
        char16_t mark = QVStringGetCharAtIndex(text, at);
        // Hiliting turns n into c and u into r, and removing the hilite turns them back, so
        // "!nBold" becomes "!cBold". Any other character, including a mark already in the wanted
        // state, gives 0 and nothing is written.
        char16_t to = value ? (mark == 'n'   ? 'c'
                               : mark == 'u' ? 'r'
                                             : 0)
                            : (mark == 'c'   ? 'n'
                               : mark == 'r' ? 'u'
                                             : 0);
        if (to == 0) return;
        QVRange before{0, at}, after{at + 1, length - at - 1};
        char mark_text[2] = {char(to), 0};
        made = QVStringFormat(changed.Out(), "%*@%s%*@", &before, text.Get(), mark_text, &after,
                              text.Get());
    }
    if (!made ||
        !item.object->SetPropertyToValue(context, item.part_id, kTextProperty, false, changed)) {
        if (!context.HasError()) context.Throw(kQVExecErrorNoMemory);
    }
}

}  // namespace

// The four commands from here on differ only in the property and value they give to SetFlag, which
// turns a refused change into an error status.
void QVExecDisableObject(QVExecContext& context, const QVObjectRef& object) {
    SetFlag(context, object, kQVPropertyDisabled, true);
}

void QVExecEnableObject(QVExecContext& context, const QVObjectRef& object) {
    SetFlag(context, object, kQVPropertyDisabled, false);
}

void QVExecHiliteObject(QVExecContext& context, const QVObjectRef& object) {
    SetFlag(context, object, kHiliteProperty, true);
}

void QVExecUnhiliteObject(QVExecContext& context, const QVObjectRef& object) {
    SetFlag(context, object, kHiliteProperty, false);
}

bool QVExecUndo(QVExecContext&) {
    return QVUndoListUndoAll(gQVUndoList);
}

void QVExecGrab(QVExecContext&, QVObject* control) {
    static_cast<QVControl*>(control)->StartGrab();
}

// ---- Selecting -------------------------------------------------------------------------------

namespace {

// The prepositions that shrink a chunk to an insertion point; with any other value the whole chunk
// is selected.
constexpr uint32_t kSelectAfter = 1;
constexpr uint32_t kSelectBefore = 4;

// Scripts select only what is shown, or what has no id yet; 93 otherwise.
bool SelectableOrThrow(QVExecContext& context, QVObject* object) {
    if (object->GetOpenCount() != 0 || object->GetId() == 0) return true;
    context.Throw(kQVExecErrorSelectNotOpen);
    return false;
}

// Caps an unsigned offset at the largest signed one, so an end meant as "as far as possible" does
// not turn negative: 0xFFFFFFFF becomes 0x7FFFFFFF.
int32_t Offset(uint32_t at) {
    return int32_t(at < 0x7FFFFFFFu ? at : 0x7FFFFFFFu);
}

// Items are numbered from 1, the first line of the button's text being number 1.
void SelectMenuItem(QVExecContext& context, QVButton* button, uint32_t number) {
    if (!button->SetMenuHistory(number)) context.Throw(kQVExecErrorNoMemory);
}

}  // namespace

void QVExecSelectEmpty(QVExecContext&) {
    gQVSelection.Clear(true);
    QVObject* active = gQVActiveField != nullptr ? gQVActiveField->Get() : nullptr;
    if (active == nullptr || active->GetType() != kQVObjectKindField) return;
    // Unselecting can run handlers that delete the field. It is held because the card is looked up
    // through the field afterwards.
    QVHeldObjectHandle held(active->GetHandle());
    static_cast<QVField*>(active)->Unselect();
    if (!held.IsLive()) return;
    if (QVObject* card = QVStackCurrentCard(QVHost().GetStack(active))) card->KeyFocusOut();
}

void QVExecSelectAllTextOfField(QVExecContext& context, QVObject* field) {
    if (!SelectableOrThrow(context, field)) return;
    auto* text = static_cast<QVField*>(field);
    text->SelectRange(0, text->CountChars(), true, true);
}

void QVExecSelectTextOfButton(QVExecContext& context, QVObject* object) {
    if (!SelectableOrThrow(context, object)) return;
    auto* button = static_cast<QVButton*>(object);
    // A button with an entry field has its text selected there. The entry has to pass the same
    // open test as the button, as it is an object of its own.
    if (QVField* entry = button->GetEntryField()) {
        if (!SelectableOrThrow(context, entry)) return;
        entry->SelectRange(0, entry->CountChars(), true, true);
        return;
    }
    QVAutoStringRef text;
    if (!button->GetPropertyString(context, 0, kTextProperty, false, text.Out())) return;
    // Without an entry field, selecting the text means choosing the first menu item; a button with
    // no text has no item to choose.
    if (!QVStringIsEmpty(text)) SelectMenuItem(context, button, 1);
}

void QVExecSelectTextChunkOfField(QVExecContext& context, uint32_t preposition,
                                  const QVEditTextRange& range) {
    if (!SelectableOrThrow(context, range.object)) return;
    int32_t start = Offset(range.start), end = Offset(range.finish);
    // After moves the start to the end, and before moves the end to the start. A chunk from 2 to 5
    // gives an insertion point at 5 for after and at 2 for before.
    if (preposition == kSelectAfter) start = end;
    if (preposition == kSelectBefore) end = start;
    static_cast<QVField*>(range.object)->SelectRange(start, end, true, true);
}

// A button cannot show a partial selection, so the chunk chooses the menu item in which it starts.
// The preposition and the end of the range play no part.
void QVExecSelectTextChunkOfButton(QVExecContext& context, uint32_t, const QVEditTextRange& range) {
    if (!SelectableOrThrow(context, range.object)) return;
    auto* button = static_cast<QVButton*>(range.object);
    QVAutoStringRef text;
    if (!button->GetPropertyString(context, range.part_id, kTextProperty, false, text.Out()))
        return;
    uint32_t length = QVStringGetLength(text);
    uint32_t number = 1;
    // The item number is one more than the count of line breaks before the start. In
    // "Red\nGreen\nBlue" a chunk starting at 4 has one break before it and chooses item 2.
    for (uint32_t i = 0; i < range.start && i < length; ++i)
        if (QVStringGetCharAtIndex(text, i) == '\n') number += 1;
    SelectMenuItem(context, button, number);
}

void QVExecSelectObjects(QVExecContext& context, const QVObjectRef* objects, uint32_t count) {
    // All targets are held before the first is selected, because changing the selection can run
    // handlers that delete a later one.
    std::unique_ptr<LastMade[]> held(new (std::nothrow) LastMade[count]);
    if (held == nullptr) {
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        held[i].Set(objects[i].object);
    for (uint32_t i = 0; i < count; ++i) {
        QVObject* object = held[i].Get();
        if (object == nullptr) continue;
        // The same test as in SelectableOrThrow, but here the loop goes on, so the other objects
        // are still selected although the error stands.
        if (object->GetOpenCount() == 0 && object->GetId() != 0) {
            context.Throw(kQVExecErrorSelectNotOpen);
            continue;
        }
        if (i == 0) gQVSelection.Clear(false);
        gQVSelection.Add(object, true);
    }
}

// ---- Typing ----------------------------------------------------------------------------------

namespace {

// The key code of a typed character and whether it has text of its own.
uint32_t TypedKeyCode(uint32_t code, bool& r_has_text) {
    constexpr uint32_t kReturnKey = 65293;
    r_has_text = true;
    // Control characters are shifted by 0xFF00 and carry no text: a tab, 9, becomes 0xFF09. A line
    // feed is turned into the return key, the same key that character 13 gives, as 13 + 0xFF00 is
    // 65293.
    if (code < 32 || code == 255) {
        r_has_text = false;
        return code == 10 ? kReturnKey : code + 0xFF00;
    }
    // These characters serve as their own key codes. What is left is first tried as a native
    // character, and failing that the code point is added to 0x1000000, so U+1F600 gives
    // 0x101F600.
    if (code <= 127 || (code >= 160 && code <= 255)) return code;
    char native;
    if (code <= 65535 && QVUnicodeMapToNativeChar(code, native)) return uint8_t(native);
    return code + 0x1000000;
}

}  // namespace

// Types the text one character at a time as a key press and release in the default stack, so the
// usual key handlers run. Handlers may delete that stack, which ends the typing without an error.
void QVExecType(QVExecContext& context, QVStringRef text, uint16_t modifiers) {
    QVStack* stack = QVInterfaceAsStack(QVInterfaceDefaultStack());
    if (stack == nullptr) return;
    QVHeldObjectHandle held(stack->GetHandle());
    // The modifiers are set for the whole run and put back after the loop. Errors inside it
    // therefore leave with break and not with return, which would skip the restore.
    uint32_t old_modifiers = gQVModifierState;
    gQVModifierState = modifiers;
    QVSimulatedInputScope simulated(gQVDisplay, modifiers);
    stack->KeyFocusIn();
    uint32_t length = QVStringGetLength(text);
    double due = QVSystemGetCurrentTime();
    for (uint32_t i = 0; i < length && held.IsLive();) {
        uint32_t code = QVStringGetCharAtIndex(text, i);
        uint32_t units = 1;
        // A high surrogate followed by a low one is typed as one character: D83D and DE00 make
        // 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired surrogate is typed alone as a single
        // unit.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < length) {
            uint32_t low = QVStringGetCharAtIndex(text, i + 1);
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                units = 2;
            }
        }
        bool has_text;
        uint32_t key = TypedKeyCode(code, has_text);
        QVAutoStringRef own;
        // The text for the key is cut from the original, so a surrogate pair is passed on whole
        // with both of its units.
        if (has_text && !QVStringCopySubstring(text, QVRange{i, units}, own.Out())) {
            context.Throw(kQVExecErrorNoMemory);
            break;
        }
        QVStringRef typed = has_text ? own.Get() : kQVEmptyString;
        i += units;
        (void)stack->KeyDown(typed, key);
        if (held.IsLive()) (void)stack->KeyUp(typed, key);
        // The due time grows by a fixed step, in milliseconds, and does not restart from the
        // present time. With a rate of 100 and handlers that take 30 milliseconds the wait is 70,
        // and time lost on one character is made up on the next.
        due += gQVTypingRate / 1000.0;
        double now = QVSystemGetCurrentTime();
        if (gQVDisplay != nullptr && due > now && gQVDisplay->Wait(due - now, false, false)) {
            context.Throw(kQVExecErrorTypeInterrupted);
            break;
        }
    }
    gQVModifierState = old_modifiers;
}

void QVExecBeep(QVExecContext& context, uint32_t count) {
    constexpr double kBetweenBeeps = 0.5;
    if (gQVDisplay == nullptr) return;
    for (uint32_t i = 0; i < count; ++i) {
        // The pause comes before every beep except the first, so three beeps have two pauses, one
        // second in all, and none follows the last.
        if (i != 0 && gQVDisplay->Wait(kBetweenBeeps, false, false)) {
            context.Throw(kQVExecErrorBeepInterrupted);
            return;
        }
        gQVDisplay->PlayBeep();
    }
}

void QVEngineScriptHost::Beep(QVExecContext& context, uint32_t count) {
    QVExecBeep(context, count);
}

void QVEngineScriptHost::Type(QVExecContext& context, QVStringRef text, uint16_t modifiers) {
    QVExecType(context, text, modifiers);
}

void QVEngineScriptHost::SelectEmpty(QVExecContext& context) {
    QVExecSelectEmpty(context);
}

// Sorts by kind because fields and buttons select in different ways. An object of any other kind
// is ignored without an error, and the same holds for SelectTextChunk.
void QVEngineScriptHost::SelectAllText(QVExecContext& context, QVObject* object) {
    if (object->GetType() == kQVObjectKindField)
        QVExecSelectAllTextOfField(context, object);
    else if (object->GetType() == kQVObjectKindButton)
        QVExecSelectTextOfButton(context, object);
}

void QVEngineScriptHost::SelectTextChunk(QVExecContext& context, uint32_t preposition,
                                         const QVEditTextRange& range) {
    if (range.object->GetType() == kQVObjectKindField)
        QVExecSelectTextChunkOfField(context, preposition, range);
    else if (range.object->GetType() == kQVObjectKindButton)
        QVExecSelectTextChunkOfButton(context, preposition, range);
}

void QVEngineScriptHost::SelectObjects(QVExecContext& context, const QVObjectRef* objects,
                                       uint32_t count) {
    QVExecSelectObjects(context, objects, count);
}

void QVEngineScriptHost::Clone(QVExecContext& context, QVObject* object, QVStringRef name,
                               bool invisible) {
    QVExecClone(context, object, name, invisible);
}

void QVEngineScriptHost::CopyObjectsTo(QVExecContext& context, const QVObjectRef* objects,
                                       uint32_t count, const QVObjectRef& target, bool cut) {
    if (cut)
        QVExecCutObjectsTo(context, objects, count, target);
    else
        QVExecCopyObjectsTo(context, objects, count, target);
}

// The :: picks the function in the unnamed namespace. This method has the same name and would
// otherwise be found first; the same applies to CopySelection, CopyText, Paste and
// SetMenuItemFlag.
void QVEngineScriptHost::CopyObjects(QVExecContext& context, const QVObjectRef* objects,
                                     uint32_t count, bool cut) {
    ::CopyObjects(context, objects, count, cut);
}

void QVEngineScriptHost::CopySelection(QVExecContext& context, bool cut) {
    ::CopySelection(context, cut);
}

void QVEngineScriptHost::CopyText(QVExecContext& context, const QVEditTextRange& range, bool cut) {
    ::CopyText(context, range, cut);
}

void QVEngineScriptHost::Paste(QVExecContext& context) {
    ::Paste(context);
}

void QVEngineScriptHost::DeleteSelection(QVExecContext& context) {
    QVExecDeleteSelection(context);
}

void QVEngineScriptHost::DeleteObjects(QVExecContext& context, const QVObjectRef* objects,
                                       uint32_t count) {
    QVExecDeleteObjects(context, objects, count);
}

void QVEngineScriptHost::DeleteText(QVExecContext& context, const QVEditTextRange* ranges,
                                    uint32_t count) {
    QVExecDeleteTextChunks(context, ranges, count);
}

void QVEngineScriptHost::GroupControls(QVExecContext& context, const QVObjectRef* controls,
                                       uint32_t count) {
    QVExecGroupControls(context, controls, count);
}

void QVEngineScriptHost::GroupSelection(QVExecContext& context) {
    QVExecGroupSelection(context);
}

void QVEngineScriptHost::Ungroup(QVExecContext& context, QVObject* group) {
    QVExecUngroup(context, group);
}

void QVEngineScriptHost::UngroupSelection(QVExecContext& context) {
    QVExecUngroupSelection(context);
}

void QVEngineScriptHost::PlaceGroup(QVExecContext& context, QVObject* group, QVObject* card) {
    QVExecPlaceGroup(context, group, card);
}

void QVEngineScriptHost::RemoveGroup(QVExecContext& context, const QVObjectRef& group,
                                     QVObject* card) {
    QVExecRemoveGroup(context, group, card);
}

void QVEngineScriptHost::SetFlag(QVExecContext& context, const QVObjectRef& object,
                                 uint32_t property, bool value) {
    if (property == kQVPropertyDisabled) {
        value ? QVExecDisableObject(context, object) : QVExecEnableObject(context, object);
    } else if (property == kHiliteProperty) {
        value ? QVExecHiliteObject(context, object) : QVExecUnhiliteObject(context, object);
    } else {
        SetFlag(context, object, property, value);
    }
}

void QVEngineScriptHost::SetMenuItemFlag(QVExecContext& context, const QVEditTextRange& item,
                                         uint32_t property, bool value) {
    ::SetMenuItemFlag(context, item, property, value);
}

bool QVEngineScriptHost::Undo(QVExecContext& context) {
    return QVExecUndo(context);
}

void QVEngineScriptHost::Grab(QVExecContext& context, QVObject* control) {
    QVExecGrab(context, control);
}
