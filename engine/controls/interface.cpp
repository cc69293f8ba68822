// The interface routines of object references: the engine's special objects and owners, stack
// data, marking cards, relayering controls, resolving images and evaluating text as an object.
#include "engine/controls/interface.h"

#include <new>

#include "engine/controls/button.h"
#include "engine/controls/group.h"
#include "engine/controls/script_host.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/field_base.h"
#include "engine/objects/globals.h"
#include "engine/objects/group_base.h"
#include "engine/objects/input_state.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/selection.h"
#include "engine/objects/templates.h"
#include "engine/platform/display.h"
#include "engine/platform/io_handle.h"
#include "engine/script/chunk.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/interface_calls.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_kinds.h"
#include "engine/script/property.h"
#include "engine/script/property_ids.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"
#include "engine/stacks/stack_loading.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Function ids of the object-valued text functions and the text functions whose field they
// name.
enum : uint32_t {
    kClickChar = 26,
    kClickCharChunk = 27,
    kClickChunk = 28,
    kClickField = 29,
    kClickLine = 31,
    kClickText = 34,
    kFocusedObject = 73,
    kFoundChunk = 79,
    kFoundField = 80,
    kFoundLine = 81,
    kFoundLoc = 82,
    kFoundText = 83,
    kMouseChar = 133,
    kMouseCharChunk = 134,
    kMouseChunk = 135,
    kMouseControl = 138,
    kMouseLine = 140,
    kMouseText = 143,
    kSelectedChunk = 194,
    kSelectedField = 195,
    kSelectedImage = 196,
    kSelectedLine = 197,
    kSelectedText = 199,
};

// Folds a null handle pointer and a handle whose Get gives null into one null result, so the
// engine's global handles can be read here with a single null test afterwards.
QVObject* Live(QVObjectHandle* handle) {
    return handle != nullptr ? handle->Get() : nullptr;
}

// The kind is checked before the downcast, and null goes in and comes out as null, so lookups can
// be nested, as StackOf and CurrentCardOf do.
QVStack* AsStack(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindStack
               ? static_cast<QVStack*>(object)
               : nullptr;
}

QVCard* AsCard(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindCard
               ? static_cast<QVCard*>(object)
               : nullptr;
}

// The test rests on the numeric order of the object kinds: the group kind and the kinds numbered
// above it count as controls. Where a new kind is placed in that order decides whether relayering
// accepts it.
bool IsControl(QVObject* object) {
    return object != nullptr && object->GetType() >= kQVObjectKindGroup;
}

QVStack* StackOf(QVObject* object) {
    return AsStack(QVHost().GetStack(object));
}

QVCard* CurrentCardOf(QVObject* stack) {
    QVStack* s = AsStack(stack);
    return s != nullptr ? s->GetCurrentCard() : nullptr;
}

// The card a control is meant on: the part's, else its stack's current card.
QVCard* CardOfRef(QVObject* object, uint32_t part_id) {
    // A card stands for itself, so the part id is not looked at in that case.
    if (QVCard* card = AsCard(object)) return card;
    QVStack* stack = StackOf(object);
    if (stack == nullptr) return nullptr;
    // Part id 0 means that no card was named. An id that finds no card in the stack is not an
    // error: the stack's current card is used instead.
    if (part_id != 0)
        if (QVCard* card = stack->FindCardById(part_id)) return card;
    return stack->GetCurrentCard();
}

// The control of a card's focus or mouse pointer, or none.
QVObject* PointerControl(QVObjectPointer* pointer) {
    return pointer != nullptr ? pointer->Get() : nullptr;
}

// The control under the pointer on the current card of the stack under the mouse.
QVObject* MouseControl() {
    QVPoint where;
    QVObject* stack = gQVDisplay != nullptr ? gQVDisplay->GetMouseStackAndLocation(where) : nullptr;
    QVCard* card = CurrentCardOf(stack);
    return card != nullptr ? PointerControl(card->GetMousePointer()) : nullptr;
}

// The template object a chunk source of 7 to 18 names.
// A missing special object is error 92.
bool Found(QVExecContext& context, const QVObjectRef& ref) {
    if (ref.object != nullptr) return true;
    context.Throw(kQVExecErrorChunkNoSpecialObject);
    return false;
}

// The index is the distance from the first template source, so the array must stay in the order of
// the source constants. With the first source at 7, source 9 gives index 2, the field template,
// and source 18 gives index 11, the stack template. There is no range check here; the caller must
// make it.
QVObject* TemplateOfSource(uint32_t source) {
    static constexpr QVTemplateKind kKinds[] = {
        kQVTemplateButton,    kQVTemplateCard,      kQVTemplateField,  kQVTemplateGroup,
        kQVTemplateImage,     kQVTemplateGraphic,   kQVTemplateEPS,    kQVTemplateScrollbar,
        kQVTemplateAudioClip, kQVTemplateVideoClip, kQVTemplatePlayer, kQVTemplateStack,
    };
    return QVTemplateGet(kKinds[source - kQVChunkSourceFirstTemplate]);
}

}  // namespace

// Null means that the function names no object at the moment. No error is thrown here;
// ResolveSpecial turns the null into one, and other callers must test for it.
QVObject* QVInterfaceFunctionObject(uint32_t function_id) {
    switch (function_id) {
        case kFocusedObject: {
            // The stack with the focus goes first and the default stack stands in when there is
            // none. If the chosen stack's current card has no focused control, the card itself is
            // the answer, so null comes back only when there is no stack or no current card.
            QVObject* stack = Live(gQVFocusedStack);
            if (stack == nullptr) stack = Live(gQVDefaultStack);
            QVCard* card = CurrentCardOf(stack);
            if (card == nullptr) return nullptr;
            QVObject* focused = PointerControl(card->GetFocusedPointer());
            return focused != nullptr ? focused : card;
        }
        case kMouseControl:
            return MouseControl();
        case kMouseChar:
        case kMouseCharChunk:
        case kMouseChunk:
        case kMouseLine:
        case kMouseText: {
            // Only a field under the mouse has text to name.
            QVObject* control = MouseControl();
            return control != nullptr && control->GetType() == kQVObjectKindField ? control
                                                                                  : nullptr;
        }
        case kClickChar:
        case kClickCharChunk:
        case kClickChunk:
        case kClickField:
        case kClickLine:
        case kClickText:
            // These functions differ in the text they describe but share one field handle, so one
            // answer serves them. It is null once the handle no longer gives an object.
            return Live(gQVClickField);
        case kFoundChunk:
        case kFoundField:
        case kFoundLine:
        case kFoundLoc:
        case kFoundText:
            return Live(gQVFoundField);
        case kSelectedChunk:
        case kSelectedField:
        case kSelectedLine:
        case kSelectedText: {
            QVObject* field = Live(gQVActiveField);
            return field != nullptr && field->GetType() == kQVObjectKindField ? field : nullptr;
        }
        default:
            // No image is edited yet.
            return nullptr;
    }
}

namespace {

// The result is cleared first, so a failure leaves an empty reference and not the caller's old
// one. Sources found in the switch set just the object and leave the part id at its default.
bool ResolveSpecial(QVExecContext& context, uint32_t source, uint32_t function_id,
                    QVObjectRef& r_ref) {
    r_ref = QVObjectRef{};
    QVObject* found = nullptr;
    QVPoint where;
    switch (source) {
        case kQVChunkSourceMenuObject:
            // The menu object and the templates return directly because their resolvers throw the
            // error themselves. Falling through to the shared null test would throw it a second
            // time.
            return QVEngineResolveMenuObject(context, r_ref);
        case kQVChunkSourceSelectedObject:
            // Dead entries are dropped before the list is tested, so that IsEmpty and Get(0) speak
            // of objects that still exist. With several objects selected, the first one is taken.
            gQVSelection.RemoveDead();
            found = gQVSelection.IsEmpty() ? nullptr : gQVSelection.Get(0);
            break;
        case kQVChunkSourceTopStack:
            found = Live(gQVTopStack);
            break;
        case kQVChunkSourceClickStack:
            found = gQVDisplay != nullptr ? gQVDisplay->GetClickStackAndLocation(where) : nullptr;
            break;
        case kQVChunkSourceMouseStack:
            found = gQVDisplay != nullptr ? gQVDisplay->GetMouseStackAndLocation(where) : nullptr;
            break;
        case kQVChunkSourceTextFunction:
            // This is the one source that uses the function id; the others ignore it.
            found = QVInterfaceFunctionObject(function_id);
            break;
        default:
            if (source >= kQVChunkSourceFirstTemplate && source <= kQVChunkSourceLastTemplate)
                return QVEngineResolveTemplate(context, source, r_ref);
            break;
    }
    if (found == nullptr) {
        context.Throw(kQVExecErrorChunkNoSpecialObject);
        return false;
    }
    r_ref.object = found;
    return true;
}

// Looks exactly one step back from the present place in the list, which takes at least two
// entries. If that card belongs to another stack than the one asked for, the answer is null and no
// older card is tried. A null stack accepts a card of whatever stack.
QVObject* RecentCard(QVObject* stack) {
    if (gQVRecentCards == nullptr || gQVRecentCards->GetCount() < 2) return nullptr;
    QVObject* card = gQVRecentCards->GetRelative(-1);
    if (card == nullptr || (stack != nullptr && QVHost().GetStack(card) != stack)) return nullptr;
    return card;
}

// The default menu bar fills in when no live one is set. CurrentMenubar below reads the first
// handle alone and so can be null where this is not.
QVObject* Menubar() {
    QVObject* group = Live(gQVMenubar);
    return group != nullptr ? group : Live(gQVDefaultMenubar);
}

// Just one clip can be found this way, the current audio clip, so another kind gives null at once.
// The name is compared without regard to case, and a clip playing under a different name also
// counts as not found.
QVObject* PlayingClip(uint32_t kind, QVStringRef name) {
    QVObject* clip = Live(gQVCurrentAudioClip);
    if (kind != kQVObjectKindAudioClip || clip == nullptr) return nullptr;
    QVStringRef playing = QVNameGetString(clip->GetName());
    return QVStringIsEqualTo(playing, name, kQVStringCompareCaseless) ? clip : nullptr;
}

QVObject* LoadStackFromText(QVStringRef text) {
    // The text's characters are the file's bytes.
    uint32_t length = 0;
    // The characters may lie in the string itself or in a buffer handed over through this pointer,
    // which must then be freed here. The scope exit is declared before the stream, so the stream
    // is destroyed first and does not outlive the bytes it reads.
    char* owned = nullptr;
    const char* chars = QVStringGetNativeCharPtrAndLength(text, length, owned);
    if (chars == nullptr) return nullptr;
    QVScopeExit free_owned([&] { QVMemoryDeallocate(owned); });
    QVMemoryIOHandle stream(chars, length);
    QVStack* stack = nullptr;
    // Zero is the loader's success value; any other result gives null to the caller, with no error
    // thrown here.
    if (QVStackLoadFromStream(nullptr, nullptr, &stream, stack) != 0) return nullptr;
    return stack;
}

// ---- Marking ------------------------------------------------------------------------------

void SetCardMark(QVExecContext& context, const QVObjectRef& ref, bool mark) {
    QVCard* card = AsCard(ref.object);
    if (card == nullptr) {
        context.Throw(kQVExecErrorMarkNotCard);
        return;
    }
    // The change is signalled only if ChangeFlags returns true, so a call that it reports as no
    // change causes no signal.
    if (card->ChangeFlags(mark, kQVCardFlagMarked)) card->SignalChanged(0);
}

// Marking by condition works on the default stack and not on a stack the caller passes in. Without
// a live default stack it does nothing and throws nothing.
void SetCardMarks(QVExecContext& context, QVExpression* condition, bool mark) {
    QVStack* stack = AsStack(Live(gQVDefaultStack));
    if (stack == nullptr) return;
    // A condition that fails leaves its error (298) in the context.
    (void)stack->MarkCards(context, condition, mark);
}

void SetCardMarksByFinding(QVExecContext& context, uint32_t mode, QVStringRef text,
                           QVExpression* field, bool mark) {
    QVStack* stack = AsStack(Live(gQVDefaultStack));
    if (stack == nullptr) return;
    stack->MarkCardsByFinding(context, mode, text, field, mark);
}

}  // namespace

void QVInterfaceMarkCard(QVExecContext& context, const QVObjectRef& card) {
    SetCardMark(context, card, true);
}

void QVInterfaceUnmarkCard(QVExecContext& context, const QVObjectRef& card) {
    SetCardMark(context, card, false);
}

void QVInterfaceMarkCards(QVExecContext& context, QVExpression* condition) {
    SetCardMarks(context, condition, true);
}

void QVInterfaceUnmarkCards(QVExecContext& context, QVExpression* condition) {
    SetCardMarks(context, condition, false);
}

void QVInterfaceMarkCardsByFinding(QVExecContext& context, uint32_t mode, QVStringRef text,
                                   QVExpression* field) {
    SetCardMarksByFinding(context, mode, text, field, true);
}

void QVInterfaceUnmarkCardsByFinding(QVExecContext& context, uint32_t mode, QVStringRef text,
                                     QVExpression* field) {
    SetCardMarksByFinding(context, mode, text, field, false);
}

namespace {

// ---- Relayering ---------------------------------------------------------------------------

// The first child of a card or group, or none.
QVObject* FirstChild(QVObject* owner) {
    // A card keeps its children in a ring of object pointers, while a group links its controls
    // directly, hence the two paths here and in ChildAfter. The first child is the backmost one:
    // relayering to the back inserts before it. An owner of another kind, or one without children,
    // gives null.
    if (QVCard* card = AsCard(owner)) {
        QVObjectPointer* head = card->GetObjectPointers();
        return head != nullptr ? PointerControl(head) : nullptr;
    }
    QVGroupBase* group = QVAsGroup(owner);
    return group != nullptr ? group->GetControls() : nullptr;
}

// The child after the control in its owner, or none at the end.
QVObject* ChildAfter(QVObject* owner, QVObject* control) {
    // Both lists are rings, so the last child's next is the first child again. Meeting the first
    // is therefore the end, and null is returned. Without that test, "after the last" would wrap
    // round to the very back. A control with no pointer on the card also gives null.
    if (QVCard* card = AsCard(owner)) {
        QVObjectPointer* node = card->FindObjectPointer(static_cast<QVControl*>(control));
        if (node == nullptr || node->Next() == card->GetObjectPointers()) return nullptr;
        return PointerControl(node->Next());
    }
    QVObject* first = FirstChild(owner);
    auto next = static_cast<QVObject*>(control->next);
    return next == first ? nullptr : next;
}

// Whether the control is among the owner's children.
bool OwnsChild(QVObject* owner, QVObject* control) {
    // For a card, the ring of pointers decides who belongs to it and the control's owner is not
    // asked; for a group, the owner is enough.
    if (QVCard* card = AsCard(owner))
        return card->FindObjectPointer(static_cast<QVControl*>(control)) != nullptr;
    return control->GetOwner() == owner;
}

// Puts the control into the group just before the child (at the end for none).
void InsertIntoGroup(QVObject* object, QVObject* control, QVObject* before) {
    // InsertControl wants the control to go after, so the "before" position is turned into its
    // predecessor. In a group of A, B, C: before B gives after A; before A gives null, the first
    // place; no "before" gives after C, since the first control's prev is the last one in the
    // ring. An empty group also gives null.
    QVGroupBase* group = QVAsGroup(object);
    if (group == nullptr) return;
    QVControl* first = group->GetControls();
    QVObject* after;
    if (before == nullptr)
        after = first != nullptr ? static_cast<QVObject*>(first->prev) : nullptr;
    else
        after = before == first ? nullptr : static_cast<QVObject*>(before->prev);
    group->InsertControl(static_cast<QVControl*>(control), static_cast<QVControl*>(after));
}

void RemoveFromGroup(QVObject* owner, QVObject* control) {
    if (QVGroupBase* group = QVAsGroup(owner))
        group->RemoveControl(static_cast<QVControl*>(control), false);
}

// TakeOut and PutIn hide the difference between cards and groups, so a move between owners is the
// same two steps in every combination. An owner that is not a card is handled as a group.
void TakeOut(QVObject* owner, QVObject* control) {
    if (AsCard(owner) != nullptr)
        owner->RemoveChild(control);
    else
        RemoveFromGroup(owner, control);
}

void PutIn(QVObject* owner, QVObject* control, QVObject* before) {
    if (AsCard(owner) != nullptr)
        owner->InsertChild(control, before);
    else
        InsertIntoGroup(owner, control, before);
}

// The mouse move the pointer's position gives again, so the control under it is worked out
// anew.
void ReplayMouse(QVObject* stack) {
    QVPoint where;
    // The move is replayed only if the mouse is over this very stack; otherwise the position would
    // belong to some other stack's coordinates.
    if (gQVDisplay == nullptr || gQVDisplay->GetMouseStackAndLocation(where) != stack) return;
    stack->MouseMove(where.x, where.y);
}

}  // namespace

// First finds the target, then turns the relation into an owner and the child to stand before, and
// then moves the control. The checks up to that point change nothing, so an error thrown by them
// leaves the layers as they were. Within one owner it is a reordering; between owners the control
// is taken out and put in, with focus and mouse looked after.
void QVInterfaceRelayer(QVExecContext& context, uint32_t relation, const QVObjectRef& control,
                        const QVObjectRef* target_ref, uint32_t layer) {
    QVObject* object = control.object;
    if (!IsControl(object)) {
        context.Throw(kQVExecErrorRelayerNotControl);
        return;
    }
    if (relation == kQVRelayerNone) relation = kQVRelayerBefore;
    QVCard* card = CardOfRef(object, control.part_id);
    QVObjectRef target{};
    // A layer number wins over a target reference when both are given. It must lie in 1 to 65535
    // and is looked up on the control's own card. The control's part id goes along, so that the
    // target is later placed on that same card.
    if (layer != kQVRelayerNoLayer) {
        QVControl* at = card != nullptr && layer >= 1 && layer <= 65535
                            ? card->GetControlByLayer(layer)
                            : nullptr;
        if (at == nullptr) {
            context.Throw(kQVExecErrorRelayerNoLayer);
            return;
        }
        target = QVObjectRef{at, control.part_id};
    } else if (target_ref != nullptr) {
        target = *target_ref;
    } else {
        // With neither layer nor target, the control's present owner is the target. Front and back
        // then move it within that owner, while before and after would place it beside the owner,
        // which must then be a control itself.
        target = QVObjectRef{object->GetOwner(), control.part_id};
    }
    // Front and back name an owner to go into, so the target must be a card or group. The other
    // relations name a neighbour, so the target must be a control.
    bool to_owner = relation == kQVRelayerFront || relation == kQVRelayerBack;
    uint32_t kind = target.object != nullptr ? target.object->GetType() : 0;
    if (to_owner && kind != kQVObjectKindCard && kind != kQVObjectKindGroup) {
        context.Throw(kQVExecErrorRelayerNotOwner);
        return;
    }
    if (!to_owner && !IsControl(target.object)) {
        context.Throw(kQVExecErrorRelayerTargetNotControl);
        return;
    }
    // Both references are resolved to a card in the same way and must meet on one card of one
    // stack. A control without a card fails here too, so the card is known to be non-null from
    // here on.
    QVCard* target_card = CardOfRef(target.object, target.part_id);
    if (card == nullptr || target_card != card || StackOf(target.object) != StackOf(object)) {
        context.Throw(kQVExecErrorRelayerNotSameCard);
        return;
    }
    // The relations become one form: the owner, and the child to stand before, with null for the
    // end, which is the front. With children A, B, C from back to front: before B gives B, after B
    // gives C, after C gives null, back gives A and front gives null.
    QVObject* owner;
    QVObject* before;
    if (to_owner) {
        owner = target.object;
        before = relation == kQVRelayerBack ? FirstChild(owner) : nullptr;
    } else {
        owner = target.object->GetOwner();
        before = relation == kQVRelayerBefore ? target.object : ChildAfter(owner, target.object);
    }
    // A group cannot go into itself or into one of its own groups.
    for (QVObject* at = owner; at != nullptr && at->GetType() == kQVObjectKindGroup;
         at = at->GetOwner())
        if (at == object) {
            // The walk goes up from the new owner through the groups around it and stops at the
            // first owner that is not a group. Putting group G beside a control in H, where H lies
            // in G, visits H and then G, and is refused. Going on would make the owners a loop.
            context.Throw(kQVExecErrorRelayerIntoItself);
            return;
        }
    QVObject* stack = StackOf(object);
    // A control cannot mark its own place, since it may be taken out before it is put back. Moving
    // B after A in A, B, C gives B as the child to stand before; its successor C is taken instead,
    // and B ends up where it was.
    if (before == object) before = ChildAfter(owner, object);
    if (owner == object->GetOwner()) {
        if (AsCard(owner) != nullptr) {
            // A card reorders its child in a single call. A group has the control removed and
            // inserted again, which is why the position had to be settled beforehand.
            owner->RelayerChild(object, before);
        } else {
            RemoveFromGroup(owner, object);
            InsertIntoGroup(owner, object, before);
        }
        object->SignalChanged(0);
        ReplayMouse(stack);
        return;
    }
    // Between owners: the card's focus is set aside and given back afterwards.
    QVHeldObjectHandle held(object->GetHandle());
    // The handles stay valid as tokens even if their objects go away, so the test after
    // LoseMouseFocus can tell whether the plain pointers may still be used.
    QVHeldObjectHandle held_owner(owner->GetHandle());
    QVHeldObjectHandle held_before(before != nullptr ? before->GetHandle() : nullptr);
    QVObject* focused_control = PointerControl(card->GetFocusedPointer());
    QVHeldObjectHandle focused(focused_control != nullptr ? focused_control->GetHandle() : nullptr);
    // The mouse is remembered before the control gives it up, because afterwards the card's
    // pointer no longer tells. Giving it up comes first so that the card does not keep a mouse
    // pointer to a control that is being taken out.
    bool had_mouse = PointerControl(card->GetMousePointer()) == object;
    if (had_mouse) object->LoseMouseFocus();
    // LoseMouseFocus may have changed the objects, so the facts found earlier are tested again.
    // The neighbour must still exist and still be a child of the owner, or it marks no place. Its
    // liveness is tested before OwnsChild so that a dead one is not touched, and it is skipped
    // when there is no neighbour.
    if (!held.IsLive() || !held_owner.IsLive() ||
        (before != nullptr && (!held_before.IsLive() || !OwnsChild(owner, before)))) {
        context.Throw(kQVExecErrorRelayerGone);
        return;
    }
    // Taking out must come before putting in: the old owner is read from the control itself, and
    // inserting it first would change that owner.
    TakeOut(object->GetOwner(), object);
    PutIn(owner, object, before);
    object->SignalChanged(0);
    // The focus is given back only if the control that had it still exists, still has a pointer on
    // this card, and nothing else has taken the focus meanwhile. The pointer is looked up afresh
    // because the move may have replaced the old one.
    if (auto kept = static_cast<QVControl*>(focused.Get())) {
        QVObjectPointer* node = card->FindObjectPointer(kept);
        if (node != nullptr && card->GetFocusedPointer() == nullptr)
            card->SetFocusPointers(node, card->GetPreviousFocusedPointer(),
                                   card->GetMousePointer());
    }
    // Replayed after the insertion, so that the control found under the mouse reflects the new
    // layers.
    if (had_mouse) ReplayMouse(stack);
}

namespace {

// ---- Images and values --------------------------------------------------------------------

// The image of that id or name for the object: its card, its stack and the stack's family.
QVObject* FindImage(QVObject* object, bool by_id, uint32_t id, QVStringRef name) {
    QVStack* stack = StackOf(object);
    if (stack == nullptr) return nullptr;
    if (by_id) {
        QVObject* found = stack->FindObjectByIdInFamily(kQVObjectKindImage, id);
        // The dispatcher is asked last, and only when the stack's family has no such image, so an
        // image close to the object wins over one found further off. The search by name keeps the
        // same order.
        if (found == nullptr && QVDispatcherGet() != nullptr)
            found = QVDispatcherGet()->FindObjectById(kQVObjectKindImage, id);
        return found;
    }
    QVObject* found = stack->FindObjectByNameInFamily(kQVObjectKindImage, name);
    if (found == nullptr && QVDispatcherGet() != nullptr)
        found = QVDispatcherGet()->FindObjectByName(kQVObjectKindImage, name);
    return found;
}

// Puts the image's long id into "it", empty when there is none.
void ResolveImage(QVExecContext& context, QVObject* object, bool by_id, uint32_t id,
                  QVStringRef name) {
    // A missing object, an object without a stack and an unknown image end alike: "it" becomes
    // empty and no error is thrown here.
    QVObject* image = object != nullptr ? FindImage(object, by_id, id, name) : nullptr;
    if (image == nullptr) {
        context.SetItToEmpty();
        return;
    }
    QVAutoStringRef long_id;
    // If the long id cannot be read, "it" keeps the value it had and is not emptied.
    if (!image->GetPropertyString(context, 0, kQVPropertyLongId, false, long_id.Out())) return;
    context.SetItToValue(long_id);
}

}  // namespace

// The id and name forms share one routine; the flag says which argument counts, so the null name
// passed here is not read.
void QVInterfaceResolveImageById(QVExecContext& context, QVObject* object, uint32_t id) {
    ResolveImage(context, object, true, id, nullptr);
}

void QVInterfaceResolveImageByName(QVExecContext& context, QVObject* object, QVStringRef name) {
    ResolveImage(context, object, false, 0, name);
}

namespace {

bool EvalValueOfObject(QVExecContext& context, QVStringRef text, QVObject* object,
                       QVValueRef& r_value) {
    // On success the caller owns the value and must release it; on failure it is null. Empty text
    // gives the empty string before the object is looked at, so it succeeds even with a null
    // object.
    r_value = nullptr;
    if (QVStringIsEmpty(text)) {
        r_value = QVValueRetain(kQVEmptyString);
        return true;
    }
    // A copy of the context with the object as "me" and no handler; the evaluation's return
    // leaves "the result" as it was.
    QVExecContext copy(context, object);
    copy.SetHandlerList(nullptr);
    copy.SetHandler(nullptr);
    QVAutoValueRef result;
    // The result's mode and value are saved separately. The value is put back only if there was a
    // variable and its copy succeeded, while the mode is restored in either case. Both come back
    // before the error branch, so a failed evaluation leaves them alone too.
    uint32_t mode = gQVResultMode;
    bool saved = gQVResultVariable != nullptr && gQVResultVariable->CopyValue(result.Out());
    bool ok = object != nullptr && object->EvalScript(copy, text, r_value);
    if (saved) gQVResultVariable->SetValue(result);
    gQVResultMode = mode;
    if (!ok) {
        // A failed evaluation may have left a value behind, which is released here so that the
        // caller gets null. The error goes into the caller's context, since the copy ends with
        // this function.
        if (r_value != nullptr) QVValueRelease(r_value);
        r_value = nullptr;
        context.Throw(kQVExecErrorValueOfObject, text);
        return false;
    }
    return true;
}

}  // namespace

bool QVEngineScriptHost::ResolveSpecial(QVExecContext& context, uint32_t source,
                                        uint32_t function_id, QVObjectRef& r_ref) {
    // The leading :: is needed here and in the wrappers below. Inside the member the plain name
    // finds the member itself, which would call itself without end.
    return ::ResolveSpecial(context, source, function_id, r_ref);
}

bool QVEngineScriptHost::ResolveOwner(QVExecContext& context, const QVObjectRef& object,
                                      QVObjectRef& r_ref) {
    return ::QVEngineResolveOwner(context, object, r_ref);
}

QVObject* QVEngineScriptHost::RecentCard(QVObject* stack) {
    return ::RecentCard(stack);
}

QVObject* QVEngineScriptHost::Menubar() {
    return ::Menubar();
}

QVObject* QVEngineScriptHost::CurrentMenubar() {
    return Live(gQVMenubar);
}

QVObject* QVEngineScriptHost::PlayingClip(uint32_t kind, QVStringRef name) {
    return ::PlayingClip(kind, name);
}

QVObject* QVEngineScriptHost::LoadStackFromText(QVStringRef text) {
    return ::LoadStackFromText(text);
}

// The flag is split into two routines here, and both meet again in SetCardMark, where it is a flag
// once more.
void QVEngineScriptHost::MarkCard(QVExecContext& context, const QVObjectRef& card, bool mark) {
    mark ? QVInterfaceMarkCard(context, card) : QVInterfaceUnmarkCard(context, card);
}

void QVEngineScriptHost::MarkCards(QVExecContext& context, QVExpression* condition, bool mark) {
    mark ? QVInterfaceMarkCards(context, condition) : QVInterfaceUnmarkCards(context, condition);
}

void QVEngineScriptHost::Find(QVExecContext& context, uint32_t mode, QVStringRef text,
                              QVExpression* field) {
    QVStack* stack = AsStack(Live(gQVDefaultStack));
    if (text == nullptr || QVStringIsEmpty(text) || stack == nullptr) {
        // An empty text forgets what was found.
        if (QVFieldBase* found = QVAsField(Live(gQVFoundField))) found->ClearFound();
        // Also reached when there is no live default stack to search, so that case reports the
        // same result as an empty text and likewise clears the last find.
        context.SetTheResultToStaticCString("not found");
        return;
    }
    stack->Find(context, mode, text, field);
}

void QVEngineScriptHost::MarkCardsByFinding(QVExecContext& context, uint32_t mode, QVStringRef text,
                                            QVExpression* field, bool mark) {
    if (mark)
        QVInterfaceMarkCardsByFinding(context, mode, text, field);
    else
        QVInterfaceUnmarkCardsByFinding(context, mode, text, field);
}

void QVEngineScriptHost::Relayer(QVExecContext& context, uint32_t relation,
                                 const QVObjectRef& control, const QVObjectRef* target,
                                 uint32_t layer) {
    QVInterfaceRelayer(context, relation, control, target, layer);
}

void QVEngineScriptHost::ResolveImage(QVExecContext& context, QVObject* object, bool by_id,
                                      uint32_t id, QVStringRef name) {
    if (by_id)
        QVInterfaceResolveImageById(context, object, id);
    else
        QVInterfaceResolveImageByName(context, object, name);
}

bool QVEngineScriptHost::EvalValueOfObject(QVExecContext& context, QVStringRef text,
                                           QVObject* object, QVValueRef& r_value) {
    return ::EvalValueOfObject(context, text, object, r_value);
}

namespace {

// The first two repeat the values of kSelectedChunk and kSelectedLine above, so the two sets must
// stay in step. The id 198 has no name in the first set.
constexpr uint32_t kSelectedChunkFunction = 194;
constexpr uint32_t kSelectedLineFunction = 197;
constexpr uint32_t kSelectedLocFunction = 198;

// The combo box the object is, or whose entry field it is; none otherwise.
QVButton* ComboBoxOf(QVObject* object) {
    // What makes a button a combo box is its entry field; a button without one gives null. From
    // the other side, a field counts only if its owner is a button and it is that button's own
    // entry field, so another field owned by the button is treated as an ordinary field.
    if (object == nullptr) return nullptr;
    if (object->GetType() == kQVObjectKindButton) {
        auto* button = static_cast<QVButton*>(object);
        return button->GetEntryField() != nullptr ? button : nullptr;
    }
    QVObject* owner = object->GetOwner();
    if (object->GetType() != kQVObjectKindField || owner == nullptr ||
        owner->GetType() != kQVObjectKindButton)
        return nullptr;
    auto* button = static_cast<QVButton*>(owner);
    return static_cast<QVObject*>(button->GetEntryField()) == object ? button : nullptr;
}

}  // namespace

bool QVEngineScriptHost::EvalSelection(QVExecContext& context, uint32_t function_id,
                                       const QVObjectRef* object, QVStringRef& r_text) {
    r_text = nullptr;
    // A reference that was passed is used even if its object is null, which ends in empty text.
    // The active field is asked only when no reference was passed at all.
    QVObject* target = object != nullptr           ? object->object
                       : gQVActiveField != nullptr ? gQVActiveField->Get()
                                                   : nullptr;
    QVButton* button = ComboBoxOf(target);
    if (button == nullptr) {
        // A field describes its own selection; nothing else has one, and an object named
        // that is neither field nor button is an error.
        if (target == nullptr || target->GetType() != kQVObjectKindField) {
            // The error is for a named object of the wrong kind. A button without an entry field,
            // a null object and a missing active field have no selection either, but they give
            // empty text and succeed.
            if (object != nullptr && target != nullptr &&
                target->GetType() != kQVObjectKindButton) {
                context.Throw(kQVExecErrorSelectionOfObject);
                return false;
            }
            r_text = QVValueRetain(kQVEmptyString);
            return true;
        }
        auto* field = static_cast<QVField*>(target);
        if (function_id == kSelectedChunkFunction) return field->GetSelectedChunk(r_text);
        if (function_id == kSelectedLineFunction) return field->GetSelectedLine(r_text);
        if (function_id == kSelectedLocFunction) return field->GetSelectedLoc(r_text);
        // Function ids other than the three tested above are answered with the selected text.
        return field->GetSelectedText(r_text);
    }
    // A menu item has no place on the card.
    if (function_id == kSelectedLocFunction) {
        r_text = QVValueRetain(kQVEmptyString);
        return true;
    }
    // The plain text needs nothing but the button. The chunk and line forms describe where the
    // text is and so need the button's number, which is fetched after this test. If the number
    // cannot be read, the call fails with r_text still null.
    if (function_id != kSelectedChunkFunction && function_id != kSelectedLineFunction)
        return button->GetSelectedText(r_text);
    uint32_t number = 0;
    if (!button->GetPropertyUnsigned(context, 0, kQVPropertyNumber, false, number)) return false;
    if (function_id == kSelectedChunkFunction) return button->DescribeSelectedChunk(number, r_text);
    return button->DescribeSelectedLine(number, r_text);
}

// Gives the range as numbers where EvalSelection gives text. On false both outputs are 0, since
// they are set before the first test and written again only at the end. The object must be a
// field, as its kind decides the cast.
bool QVEngineScriptHost::GetChunkFunctionRange(QVObject* object, uint32_t function_id,
                                               uint32_t& r_start, uint32_t& r_finish) {
    r_start = r_finish = 0;
    if (object == nullptr || object->GetType() != kQVObjectKindField) return false;
    auto* field = static_cast<QVField*>(object);
    int32_t start = 0, end = 0;
    switch (function_id) {
        case kFoundChunk:
        case kFoundText:
        case kFoundLine:
            // The three found functions share one stored find; the flag is true just for the line
            // form.
            if (!field->GetFoundRange(function_id == kFoundLine, false, start, end)) return false;
            break;
        case kSelectedChunk:
        case kSelectedText:
        case kSelectedLine:
            if (!field->GetSelectedRange(false, start, end, false)) return false;
            break;
        case kClickCharChunk:
        case kClickChunk:
        case kClickLine:
        case kClickText:
        case kMouseCharChunk:
        case kMouseChunk:
        case kMouseLine:
        case kMouseText: {
            // The same ranges the click and mouse functions describe: a character, the word
            // (the chunk and text forms) or the line at the point.
            bool use_click = function_id == kClickCharChunk || function_id == kClickChunk ||
                             function_id == kClickLine || function_id == kClickText;
            // At most one of the two flags is true, and neither means the word. kClickLine sets
            // line, so the word argument is false; kMouseCharChunk sets character, so it is false
            // again; kClickChunk sets neither, so the word is asked for.
            bool line = function_id == kClickLine || function_id == kMouseLine;
            bool character = function_id == kClickCharChunk || function_id == kMouseCharChunk;
            if (!field->LocateAtMouse(line, !line && !character, use_click, true, !character, start,
                                      end))
                return false;
            break;
        }
        default:
            return false;
    }
    // Negative or reversed bounds are refused before the casts, because a start of -1 would become
    // 4294967295 as unsigned. Equal bounds pass, so an empty range counts as success.
    if (start < 0 || end < start) return false;
    r_start = uint32_t(start);
    r_finish = uint32_t(end);
    return true;
}

extern "C" {

QVObject* QVInterfaceLoadStackFromText(QVStringRef text) {
    return LoadStackFromText(text);
}

}  // extern "C"

extern "C" {

bool QVEngineResolveOwner(QVExecContext& context, const QVObjectRef& object, QVObjectRef& r_ref) {
    r_ref = QVObjectRef{};
    // A null object has no owner and so takes the same error path as an object at the top.
    QVObject* owner = object.object != nullptr ? object.object->GetOwner() : nullptr;
    // A main stack has nobody above it but the dispatcher.
    if (owner == nullptr || owner == QVDispatcherGet() ||
        (AsStack(object.object) != nullptr && AsStack(object.object)->IsMainStack())) {
        context.Throw(kQVExecErrorChunkNoSpecialObject);
        return false;
    }
    r_ref.object = owner;
    // The part id is carried over to the owner, so that CardOfRef can still find the card the
    // original control was meant on.
    r_ref.part_id = object.part_id;
    return true;
}

bool QVEngineResolveTemplate(QVExecContext& context, uint32_t chunk_kind, QVObjectRef& r_ref) {
    r_ref = QVObjectRef{};
    // A kind outside the template range leaves the reference empty, and Found then throws the same
    // error as for a missing template. The test also guards the table in TemplateOfSource, which
    // this function can be asked about directly.
    if (chunk_kind >= kQVChunkSourceFirstTemplate && chunk_kind <= kQVChunkSourceLastTemplate)
        r_ref.object = TemplateOfSource(chunk_kind);
    return Found(context, r_ref);
}

bool QVEngineResolveMenuObject(QVExecContext& context, QVObjectRef& r_ref) {
    r_ref = QVObjectRef{};
    r_ref.object = Live(gQVOpenMenuObject);
    return Found(context, r_ref);
}

bool QVEngineResolveTarget(QVExecContext& context, QVObjectRef& r_ref) {
    r_ref = QVObjectRef{};
    // GetTarget writes straight into the reference, so it is cleared again on failure in case a
    // field was already filled. On success the target keeps its part id, unlike the menu and error
    // objects, for which just the object is set.
    if (!QVHost().GetTarget(r_ref.object, r_ref.part_id)) r_ref = QVObjectRef{};
    return Found(context, r_ref);
}

bool QVEngineResolveErrorObject(QVExecContext& context, QVObjectRef& r_ref) {
    r_ref = QVObjectRef{};
    r_ref.object = Live(gQVErrorObject);
    return Found(context, r_ref);
}

}  // extern "C"
