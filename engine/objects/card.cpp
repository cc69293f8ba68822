// Cards: the ring of object pointers, the lookups, opening and closing with the background
// messages, the layer order, copies and deletion.
#include "engine/objects/card.h"

#include <new>
#include <type_traits>

#include "engine/exec/math.h"
#include "engine/objects/button_base.h"
#include "engine/objects/control.h"
#include "engine/objects/field_base.h"
#include "engine/objects/globals.h"
#include "engine/objects/group_base.h"
#include "engine/objects/message_path.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/ring_list.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/selection.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/visitor.h"
#include "engine/script/exec_context.h"
#include "engine/script/layer_calls.h"
#include "engine/script/number_scan.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"
#include "foundation/assert.h"
#include "foundation/string.h"

namespace {

// Handler-presence bits of the group messages.
constexpr uint8_t kPresenceOpenControl = 16;
constexpr uint8_t kPresencePreOpenControl = 32;
constexpr uint8_t kPresenceCloseControl = 128;

// The window modes from which the card gives up the keyboard focus as it closes.
constexpr uint32_t kLastWindowMode = 6;

// The node set aside while a control is relayered: its focus references move to the node that
// replaces it.
QVObjectPointer* sPendingRelayerNode = nullptr;

// Null gives false, so results of ControlAt and GetOwner can be passed in untested.
bool IsGroup(const QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindGroup;
}

bool IsSharedGroup(const QVObject* object) {
    return IsGroup(object) && (object->GetFlags() & kQVGroupFlagShared) != 0;
}

// The flag marks the absence of background behavior, so this test and QVControlIsBackgroundGroup
// split the groups between them: a group passes exactly one of the two.
bool IsPlainGroup(const QVObject* object) {
    return IsGroup(object) && (object->GetFlags() & kQVObjectFlagNoBackgroundBehavior) != 0;
}

// Gives every control inside a copied group a fresh id of the stack.
class RenumberVisitor : public QVObjectVisitor {
public:
    RenumberVisitor(QVStackBase* stack, QVObject* root) : stack_(stack), root_(root) {}
    bool OnObject(QVObject* object) override {
        // The root is passed over because Clone has already given it its new id before starting
        // this visitor.
        if (object != root_) object->SetId(stack_->AllocateObjectId());
        return true;
    }

private:
    QVStackBase* stack_;
    QVObject* root_;
};

}  // namespace

bool QVControlIsBackgroundGroup(const QVObject* control) {
    return IsGroup(control) && (control->GetFlags() & kQVObjectFlagNoBackgroundBehavior) == 0;
}

QVCard::QVCard() {
    flags_ &= ~kQVObjectFlagShowBorder;
}

// The copied nodes carry ids and no controls; Clone later binds them to copied controls or leaves
// them naming a shared group. When memory runs out the ring just ends early, so a copy can have
// fewer nodes than its source.
QVCard::QVCard(const QVCard& source) : QVObject(source) {
    QVObjectPointer* head = source.pointers_;
    if (head == nullptr) return;
    QVObjectPointer* pointer = head;
    do {
        auto copy = new (std::nothrow) QVObjectPointer;
        if (copy == nullptr) break;
        copy->SetOwner(this);
        copy->SetId(pointer->GetId());
        QVRingListAppend(copy, pointers_);
        pointer = pointer->Next();
    } while (pointer != head);
}

QVCard::~QVCard() {
    // The card may have been opened more than once, so it is closed until the count is zero. This
    // has to happen while the ring still exists, because Close reaches the controls through it.
    while (open_count_ != 0)
        Close();
    QVRingListDeleteAll(pointers_);
    QVObjectHandleClear(default_button_);
    QVObjectHandleClear(remembered_default_button_);
    if (sPendingRelayerNode != nullptr) sPendingRelayerNode = nullptr;
}

uint32_t QVCard::GetType() const {
    return kQVObjectKindCard;
}

const char* QVCard::GetTypeName() const {
    return "card";
}

QVObject* QVCard::GetStack() const {
    return GetOwner();
}

// ---- Visiting -----------------------------------------------------------------------------

bool QVCard::Visit(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor) {
    // A part id of 0 stands for no restriction. When another part is asked for, this card is
    // skipped with true, which lets the visitor's walk go on to other objects.
    if (part_id != 0 && part_id != id_) return true;
    return QVObject::Visit(options, part_id, visitor);
}

bool QVCard::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnCard(this);
}

bool QVCard::VisitChildren(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor) {
    QVObjectPointer* head = pointers_;
    if (head == nullptr) return true;
    QVObjectPointer* pointer = head;
    do {
        // A false from the visitor ends the walk and is handed up, so callers can tell a stopped
        // walk from a completed one.
        if (!pointer->Visit(options, part_id, visitor)) return false;
        pointer = pointer->Next();
    } while (pointer != head);
    return true;
}

// ---- Object pointers ----------------------------------------------------------------------

QVObjectPointer* QVCard::LinkControl(QVControl* control, QVObjectPointer* before) {
    // The node is allocated before anything changes, so on failure the control keeps its owner and
    // the ring is untouched.
    auto node = new (std::nothrow) QVObjectPointer;
    if (node == nullptr) return nullptr;
    // The node knows its control's kind: only a group is news to the message walk.
    if (control->GetType() == kQVObjectKindGroup) no_group_pointers_ = false;
    node->SetOwner(this);
    node->SetObject(control);
    control->SetOwner(this);
    // The ring runs from the bottom layer at the head to the top layer at the tail, so no before
    // node means on top. Inserting in front of the head needs its own call because pointers_ must
    // then move to the new node, and QVRingListInsertBefore is not given pointers_.
    if (before == nullptr)
        QVRingListAppend(node, pointers_);
    else if (before == pointers_)
        QVRingListInsertAtFront(node, pointers_);
    else
        QVRingListInsertBefore(node, before);
    return node;
}

// Puts the control on top and opens it if the card is open. The stack's own list of controls is
// not touched here, in contrast to InsertChild, which also registers the control with the stack.
QVObjectPointer* QVCard::AppendControl(QVControl* control) {
    QVObjectPointer* node = LinkControl(control, nullptr);
    if (node == nullptr) return nullptr;
    QVControl* below;
    QVControl* above;
    PaintNeighbours(node, below, above);
    LayerInserted(control, below, above);
    if (open_count_ != 0) control->Open();
    return node;
}

// The focus and mouse fields are plain pointers into the ring, so this must run before a node is
// deleted for good. The pressed state belongs to the node under the mouse and is reset with it.
void QVCard::ForgetNode(QVObjectPointer* node) {
    if (focused_ == node) focused_ = nullptr;
    if (previous_focused_ == node) previous_focused_ = nullptr;
    if (mouse_pointer_ == node) {
        mouse_pointer_ = nullptr;
        pressed_ = 0;
    }
}

bool QVCard::RemoveControl(QVControl* control, bool deleting) {
    sPendingRelayerNode = nullptr;
    QVObjectPointer* node = FindObjectPointer(control);
    if (node == nullptr) return false;
    if (deleting)
        ForgetNode(node);
    else
        sPendingRelayerNode = node;
    // In the relayering case the focus fields keep the old node's address, and so does
    // sPendingRelayerNode. The node itself is deleted below, so that address may be compared, as
    // ReplaceObjectPointer does, but not followed.
    QVControl* below;
    QVControl* above;
    // The neighbours are read while the node is still linked; once it is out of the ring they
    // could not be found from it.
    PaintNeighbours(node, below, above);
    QVRingListRemove(node, pointers_);
    delete node;
    LayerRemoved(control, below, above);
    // On an open card the control is closed and handed to the stack as owner. On a closed card its
    // open count and owner stay as they were.
    if (open_count_ != 0) {
        control->Close();
        control->SetOwner(GetStack());
    }
    return true;
}

void QVCard::ForgetControl(QVControl* control) {
    if (QVObjectPointer* node = FindObjectPointer(control)) ForgetNode(node);
}

// Moves the focus and mouse references by comparing addresses and does not follow old_node, which
// may be deleted already. A null new_node clears the references, and the pressed state goes with
// the mouse reference.
void QVCard::ReplaceObjectPointer(QVObjectPointer* old_node, QVObjectPointer* new_node) {
    if (focused_ == old_node) focused_ = new_node;
    if (previous_focused_ == old_node) previous_focused_ = new_node;
    if (mouse_pointer_ == old_node) {
        mouse_pointer_ = new_node;
        if (new_node == nullptr) pressed_ = 0;
    }
}

void QVCard::RenumberControl(uint32_t old_id, uint32_t new_id) {
    QVObjectPointer* head = pointers_;
    if (head == nullptr) return;
    QVObjectPointer* pointer = head;
    do {
        if (pointer->GetId() == old_id) {
            // The new id may name a group, so the remembered answer that the card shows none no
            // longer holds, and PassToGroups has to look again.
            no_group_pointers_ = false;
            pointer->SetId(new_id);
            return;
        }
        pointer = pointer->Next();
    } while (pointer != head);
}

// Compares the ids held by the nodes, so no control is looked up and a closed card gains no bound
// pointers.
bool QVCard::HasControlId(uint32_t id) const {
    QVObjectPointer* head = pointers_;
    if (head == nullptr) return false;
    QVObjectPointer* pointer = head;
    do {
        if (pointer->GetId() == id) return true;
        pointer = pointer->Next();
    } while (pointer != head);
    return false;
}

QVObjectPointer* QVCard::FindObjectPointer(QVControl* control) const {
    QVObjectPointer* head = pointers_;
    if (head == nullptr || control == nullptr) return nullptr;
    QVObjectPointer* pointer = head;
    do {
        // The cheap id comparison comes first, so Get, which may have to look the control up, runs
        // just for nodes whose id matches.
        if (pointer->GetId() == control->GetId() && pointer->Get() == control) return pointer;
        pointer = pointer->Next();
    } while (pointer != head);
    return nullptr;
}

QVObjectPointer* QVCard::ResolveObjectPointers() {
    QVObjectPointer* head = pointers_;
    if (head == nullptr) return nullptr;
    // The stack is found once and given to the nodes, which saves each a search of its own. The
    // handle is held until the walk is over and then released.
    QVObjectHandle* stack_handle = GetStackHandle();
    QVStackBase* stack = stack_handle != nullptr ? QVAsStack(stack_handle->Get()) : nullptr;
    QVObjectPointer* pointer = head;
    do {
        pointer->GetIn(stack);
        pointer = pointer->Next();
    } while (pointer != head);
    if (stack_handle != nullptr) stack_handle->Release();
    return pointers_;
}

void QVCard::PurgeObjectPointers() {
    if (pointers_ == nullptr) return;
    // Each node is looked at once, from the head: a dead one leaves before the next is taken.
    QVObjectPointer* pointer = pointers_;
    // The tail is noted before anything is removed, since removals can move the head and so cannot
    // be used to detect the end. In a ring A, B, C with B dead, C is taken as next before B is
    // deleted, and the walk stops after C.
    QVObjectPointer* last = pointers_->Prev();
    QVObjectHandle* stack_handle = GetStackHandle();
    QVStackBase* stack = stack_handle != nullptr ? QVAsStack(stack_handle->Get()) : nullptr;
    for (;;) {
        bool at_last = pointer == last;
        QVObjectPointer* next = pointer->Next();
        // An existing binding is dropped first, so that GetIn looks the control up anew. Survivors
        // leave this walk bound, which is what Open relies on.
        pointer->Unbind();
        if (pointer->GetIn(stack) == nullptr) {
            ForgetNode(pointer);
            QVRingListRemove(pointer, pointers_);
            delete pointer;
        }
        if (at_last || pointers_ == nullptr) break;
        pointer = next;
    }
    if (stack_handle != nullptr) stack_handle->Release();
}

// The nodes keep their ids, so they can be resolved again later. Code that calls Get on a closed
// card ends with this call so as to leave no handles behind.
void QVCard::UnbindObjectPointers() {
    QVObjectPointer* head = pointers_;
    if (head == nullptr) return;
    QVObjectPointer* pointer = head;
    do {
        pointer->Unbind();
        pointer = pointer->Next();
    } while (pointer != head);
}

// ---- Lookups ------------------------------------------------------------------------------

uint32_t QVCard::EffectiveLayer(uint32_t kind, uint32_t layer) const {
    // An explicit layer is kept. Only a request for both layers is narrowed, and only in a stack
    // with HC addressing: there a plain field lookup searches the background layer, and a plain
    // button lookup searches the card layer.
    if (layer != kQVCardLayerBoth || kind == kQVObjectKindAnyControl || kind == 51) return layer;
    QVStackBase* stack = QVAsStack(GetStack());
    if (stack == nullptr || !stack->UsesHCAddressing()) return layer;
    return kind == kQVObjectKindField ? kQVCardLayerBackground : kQVCardLayerCard;
}

namespace {

bool PassesLayer(const QVControl* control, uint32_t kind, uint32_t layer) {
    if (layer == kQVCardLayerBoth) return true;
    bool group = IsGroup(control);
    // When groups themselves are asked for, a group passes whichever layer was named. For other
    // kinds the layer is decided by the top-level control, so a button inside a background group
    // counts as background.
    if (kind == kQVObjectKindGroup && group) return true;
    // Top-level controls other than groups belong to the card layer.
    if (layer == kQVCardLayerBackground) return QVControlIsBackgroundGroup(control);
    if (layer == kQVCardLayerCard) return !QVControlIsBackgroundGroup(control);
    return true;
}

}  // namespace

// Walks the top-level controls from bottom to top and hands those that pass the layer to ask. The
// first non-null answer ends the walk and is the result. An ask may keep state between calls, such
// as the running counters of the number lookups.
template <typename Ask>
QVControl* QVCard::WalkPassing(uint32_t kind, uint32_t layer, Ask ask) {
    QVControl* found = nullptr;
    auto visit = [&](QVControl* control) {
        if (PassesLayer(control, kind, layer)) {
            // A control that is open nowhere may still have another card as owner from an earlier
            // use, so this card claims it before it is asked. One that is open keeps its owner.
            if (control->GetOpenCount() == 0) control->SetOwner(this);
            found = ask(control);
        }
        return found == nullptr;
    };
    if (open_count_ == 0) {
        // A closed card keeps its pointers unbound. Each node is purged and unbound as the walk
        // meets it, not the whole ring first: a lookup of a control near the bottom costs the
        // nodes below it, not the card's every pointer.
        WalkPurging(visit);
    } else if (QVObjectPointer* head = pointers_) {
        QVObjectPointer* pointer = head;
        do {
            QVControl* control = pointer->Get();
            if (control != nullptr && !visit(control)) break;
            pointer = pointer->Next();
        } while (pointer != head);
    }
    // A control found while owned by the stack gets this card as owner, so the owner chain of the
    // result leads back to the card it was found on.
    if (found != nullptr && found->GetOwner() != nullptr &&
        found->GetOwner()->GetType() == kQVObjectKindStack)
        found->SetOwner(this);
    return found;
}

// Does the work of PurgeObjectPointers and UnbindObjectPointers node by node around the step. The
// step returns false to stop; nodes above that point are then not checked for dead controls.
template <typename Step>
void QVCard::WalkPurging(Step step) {
    if (pointers_ == nullptr) return;
    QVObjectPointer* pointer = pointers_;
    QVObjectPointer* last = pointers_->Prev();
    QVObjectHandle* stack_handle = GetStackHandle();
    QVStackBase* stack = stack_handle != nullptr ? QVAsStack(stack_handle->Get()) : nullptr;
    for (;;) {
        bool at_last = pointer == last;
        QVObjectPointer* next = pointer->Next();
        pointer->Unbind();
        QVControl* control = pointer->GetIn(stack);
        bool more = true;
        if (control == nullptr) {
            ForgetNode(pointer);
            QVRingListRemove(pointer, pointers_);
            delete pointer;
        } else {
            more = step(control);
            pointer->Unbind();
        }
        // This test precedes the one for stopping because past the last node there is nothing more
        // to unbind. When a ring A to E is stopped at B, next is C, and the loop below looks at E,
        // D and C at the most, ending sooner once no pointer is bound.
        if (at_last || pointers_ == nullptr) break;
        if (!more) {
            // The nodes not met keep no handles either; those bound since the last walk are
            // mostly new ones on top, so the search starts there.
            for (QVObjectPointer* tail = last; bound_pointers_ != 0; tail = tail->Prev()) {
                tail->Unbind();
                if (tail == next) break;
            }
            break;
        }
        pointer = next;
    }
    if (stack_handle != nullptr) stack_handle->Release();
}

QVControl* QVCard::FindControlByNumber(uint32_t number, uint32_t kind, uint32_t layer) {
    if (kind <= kQVObjectKindCard || number < 1) return nullptr;
    layer = EffectiveLayer(kind, layer);
    // The counter is shared by the whole walk, and each control lowers it by the matches it holds.
    // For button 3 it starts at 2; a group with two buttons brings it to 0, and the next button is
    // the answer.
    uint32_t counter = number - 1;
    return WalkPassing(kind, layer,
                       [&](QVControl* control) { return control->FindByNumber(kind, counter); });
}

// Counts up to and including stop and tells whether stop was met; with a null stop the whole card
// is counted and the answer is false. Passing hc_default as false keeps the layer exactly as
// given.
bool QVCard::CountObjects(uint32_t kind, uint32_t layer, QVObject* stop, uint32_t& r_count,
                          bool hc_default) {
    r_count = 0;
    if (hc_default) layer = EffectiveLayer(kind, layer);
    bool met = false;
    WalkPassing(kind, layer, [&](QVControl* control) -> QVControl* {
        met = control->CountOfType(kind, stop, r_count);
        return met ? control : nullptr;
    });
    return met;
}

QVControl* QVCard::GetChildByOrdinal(uint32_t ordinal, uint32_t kind, uint32_t layer) {
    if (kind <= kQVObjectKindCard) return nullptr;
    layer = EffectiveLayer(kind, layer);
    uint32_t number;
    // First to tenth become the numbers 1 to 10 without counting. The middle is count / 2 + 1, so
    // 5 objects give 3 and 4 objects also give 3. With no objects that formula would yield 1, so
    // an empty count is turned away separately.
    if (ordinal >= kQVChunkOrdinalFirst && ordinal <= kQVChunkOrdinalTenth) {
        number = ordinal - kQVChunkOrdinalFirst + 1;
    } else if (ordinal == kQVChunkOrdinalLast || ordinal == kQVChunkOrdinalMiddle ||
               ordinal == kQVChunkOrdinalAny) {
        uint32_t count;
        CountObjects(kind, layer, nullptr, count, true);
        if (ordinal == kQVChunkOrdinalLast)
            number = count;
        else if (ordinal == kQVChunkOrdinalMiddle)
            number = count / 2 + 1;
        else
            number = count == 0 ? 0 : QVRandomInteger(count) + 1;
        if (count == 0) return nullptr;
    } else {
        return nullptr;
    }
    return FindControlByNumber(number, kind, layer);
}

// The stack's cache covers objects beyond this card, so a hit counts only after the owners have
// been climbed to the top-level control and that control proves to be on this card and in the
// wanted layer. Null here means a miss, and GetChildById then walks the card.
QVControl* QVCard::CachedChild(uint32_t id, uint32_t kind, uint32_t layer) {
    QVStackBase* stack = QVAsStack(GetStack());
    QVObject* cached = stack != nullptr ? stack->LookupCachedObject(id) : nullptr;
    if (cached == nullptr || cached->GetType() <= kQVObjectKindCard) return nullptr;
    if (kind != kQVObjectKindAnyControl && cached->GetType() != kind) return nullptr;
    // The top-level control that holds it must be on this card and pass the layer.
    QVObject* top = cached;
    QVObject* owner = top->GetOwner();
    while (owner != nullptr && owner->GetType() > kQVObjectKindCard) {
        top = owner;
        owner = top->GetOwner();
    }
    if (owner != this || !PassesLayer(static_cast<QVControl*>(top), kind, layer)) return nullptr;
    return static_cast<QVControl*>(cached);
}

QVControl* QVCard::GetChildById(uint32_t id, uint32_t kind, uint32_t layer) {
    if (kind <= kQVObjectKindCard) return nullptr;
    layer = EffectiveLayer(kind, layer);
    if (QVControl* cached = CachedChild(id, kind, layer)) return cached;
    QVControl* found = WalkPassing(
        kind, layer, [&](QVControl* control) { return control->FindById(kind, id, true); });
    // Only the result of a walk is added to the cache; a lookup that finds nothing leaves it
    // alone.
    if (found != nullptr)
        if (QVStackBase* stack = QVAsStack(GetStack())) stack->CacheObject(found);
    return found;
}

QVControl* QVCard::GetChildByName(QVStringRef name, uint32_t kind, uint32_t layer) {
    if (kind <= kQVObjectKindCard || name == nullptr) return nullptr;
    uint16_t number;
    // A name that reads as a 16-bit number is taken as a number: "3" finds the third control of
    // the kind, even if another is named "3", and "0" finds nothing. The layer is still unnarrowed
    // here because FindControlByNumber narrows it itself.
    if (QVStringToUInt16(name, number))
        return number == 0 ? nullptr : FindControlByNumber(number, kind, layer);
    layer = EffectiveLayer(kind, layer);
    return WalkPassing(kind, layer,
                       [&](QVControl* control) { return control->FindByName(kind, name); });
}

QVControl* QVCard::GetChild(uint32_t selector, QVStringRef expression, uint32_t kind,
                            uint32_t layer) {
    if (kind <= kQVObjectKindCard) return nullptr;
    if (selector >= kQVChunkOrdinalFirst && selector <= kQVChunkOrdinalAny)
        return GetChildByOrdinal(selector, kind, layer);
    if (selector == kQVChunkSelectorId) {
        int32_t id;
        if (expression == nullptr || !QVStringToInt32(expression, id)) return nullptr;
        return GetChildById(uint32_t(id), kind, layer);
    }
    if (selector == kQVChunkSelectorName) return GetChildByName(expression, kind, layer);
    return nullptr;
}

// Layers run from 1 to 65535 and count controls of all kinds, those inside groups included. Both
// layers are walked directly, so HC addressing does not come into it.
QVControl* QVCard::GetControlByLayer(uint32_t layer) {
    if (layer < 1 || layer > 65535) return nullptr;
    uint32_t counter = layer - 1;
    return WalkPassing(kQVObjectKindAnyControl, kQVCardLayerBoth, [&](QVControl* control) {
        return control->FindByNumber(kQVObjectKindAnyControl, counter);
    });
}

QVObject* QVCard::FindControlAt(int16_t x, int16_t y) {
    QVObjectPointer* head = pointers_;
    if (head == nullptr) return this;
    // Starts at the tail, the top layer, so that the control in front gets the hit. When no
    // control takes the point the card itself is returned, so the result is not null.
    QVObjectPointer* pointer = head->Prev();
    for (;;) {
        if (QVControl* control = pointer->Get())
            if (QVControl* hit = control->FindControlAt(x, y)) return hit;
        if (pointer == head) break;
        pointer = pointer->Prev();
    }
    return this;
}

QVCard* QVCard::MatchesName(uint32_t kind, QVStringRef name) {
    if (kind != kQVObjectKindCard || name == nullptr) return nullptr;
    return QVNameMatchesObjectReference(QVNameGetString(GetName()), kQVObjectKindCard, name)
               ? this
               : nullptr;
}

QVCard* QVCard::MatchesId(uint32_t kind, uint32_t id, bool alternate) {
    if (kind != kQVObjectKindCard) return nullptr;
    return id == id_ || (alternate && id == alt_id_) ? this : nullptr;
}

bool QVCard::HasObjectId(uint32_t id, bool marked_only) const {
    if (marked_only && (flags_ & kQVCardFlagMarked) == 0) return false;
    // An id of 0 asks for no particular object, so a card that passed the marked test is accepted.
    return id == 0 || HasControlId(id);
}

namespace {

// One item a card of the ring that the filter takes, in ring order, in a heap array.
template <typename T, typename Item>
bool CardListItems(QVCard* cards, bool holding_only, uint32_t group_id, uint32_t& r_count,
                   T*& r_items, Item item) {
    // Both outputs are set before anything can fail, and an empty selection succeeds with a null
    // array. Otherwise the caller owns the block, and for names also the strings in it.
    r_count = 0;
    r_items = nullptr;
    auto takes = [&](QVCard* card) { return !holding_only || card->HasObjectId(group_id, false); };
    uint32_t count = 0;
    QVRingListEach(cards, [&](QVCard* card) {
        if (takes(card)) count += 1;
        return true;
    });
    if (count == 0) return true;
    void* block = nullptr;
    if (!QVMemoryAllocate(count * sizeof(T), block)) return false;
    auto items = static_cast<T*>(block);
    uint32_t made = 0;
    bool ok = QVRingListEach(cards, [&](QVCard* card) {
        if (!takes(card)) return true;
        if (!item(card, items[made])) return false;
        made += 1;
        return true;
    });
    if (!ok) {
        // Names are strings that must be released, while ids are plain numbers. Just the first
        // made items are touched, since the rest of the block was not filled in.
        if constexpr (std::is_same_v<T, QVStringRef>)
            for (uint32_t i = 0; i < made; ++i)
                QVValueRelease(items[i]);
        QVMemoryDeallocate(items);
        return false;
    }
    QV_ASSERT(made == count);
    r_count = count;
    r_items = items;
    return true;
}

}  // namespace

bool QVCardListGetIds(QVCard* cards, bool holding_only, uint32_t group_id, uint32_t& r_count,
                      uint32_t*& r_ids) {
    return CardListItems(cards, holding_only, group_id, r_count, r_ids,
                         [](QVCard* card, uint32_t& r_id) {
                             r_id = card->GetId();
                             return true;
                         });
}

bool QVCardListGetNames(QVExecContext& context, QVCard* cards, bool holding_only, uint32_t group_id,
                        uint32_t& r_count, QVStringRef*& r_names) {
    bool made = CardListItems(cards, holding_only, group_id, r_count, r_names,
                              [](QVCard* card, QVStringRef& r_name) {
                                  // The block comes uninitialised from QVMemoryAllocate, so the
                                  // slot is cleared before GetShortName receives it.
                                  r_name = nullptr;
                                  return card->GetShortName(r_name);
                              });
    // An error already recorded in the context is kept, since it tells more than the general one
    // set here.
    if (!made && !context.HasError()) context.SetStatus(kQVExecStatusError);
    return made;
}

bool QVCard::GetHilitedButtonName(uint16_t family, bool background, QVStringRef& r_name) {
    uint32_t layer = background ? kQVCardLayerBackground : kQVCardLayerCard;
    for (uint32_t number = 1;; ++number) {
        QVControl* button = FindControlByNumber(number, kQVObjectKindButton, layer);
        if (button == nullptr) break;
        // The hilite is asked for with this card's id, because a button in a shared group can be
        // hilited on one card and not on another.
        if (!QVToButton(button)->IsHilitedInFamily(family, id_)) continue;
        // The button's number as the stack's current card counts it.
        QVObject* stack = GetStack();
        QVStackBase* as_stack = QVAsStack(stack);
        // Three cases: a real stack gives its current card, an owner of another kind gives none,
        // and a card without an owner uses itself. Without a current card the number found on this
        // card is shown.
        QVCard* current = as_stack != nullptr ? static_cast<QVCard*>(as_stack->GetCurrentCard())
                          : stack != nullptr  ? nullptr
                                              : this;
        // If the third button here is the first on the current card, the answer is "card button
        // 1". A button that the current card does not show keeps its own number, here 3.
        uint32_t shown = number;
        for (uint32_t other = 1; current != nullptr; ++other) {
            QVControl* candidate = current->FindControlByNumber(other, kQVObjectKindButton, layer);
            if (candidate == nullptr) break;
            if (candidate == button) {
                shown = other;
                break;
            }
        }
        return QVStringFormat(r_name, background ? "bkgnd button %u" : "card button %u", shown);
    }
    // No hilited button is a normal outcome: the result is an empty string that the caller must
    // release, and the call succeeds.
    r_name = QVValueRetain(kQVEmptyString);
    return true;
}

// ---- Opening and closing ------------------------------------------------------------------

uint32_t QVCard::Open() {
    // Dead pointers are removed and the others bound before the card counts as open. From then on
    // lookups such as WalkPassing use the bound controls and no longer purge.
    PurgeObjectPointers();
    uint32_t count = QVObject::Open();
    QVObjectPointer* head = pointers_;
    if (head != nullptr) {
        QVObjectPointer* pointer = head;
        do {
            if (QVControl* control = pointer->Get()) {
                control->SetOwner(this);
                control->Open();
                // A shared group with a count above 1 was open before this card opened it, so its
                // fonts may derive from another card. It is laid out again only when this card's
                // font really changes them.
                if (IsSharedGroup(control) && control->GetOpenCount() > 1 &&
                    control->RecomputeFonts(font_, false))
                    control->Recompute();
            }
            pointer = pointer->Next();
        } while (pointer != head);
    }
    QVObjectHandleAssign(remembered_default_button_, GetDefaultButton());
    SetFocusPointers(nullptr, nullptr, nullptr);
    pressed_ = 0;
    return count;
}

void QVCard::Close() {
    if (open_count_ == 0) return;
    QVObject* stack = GetStack();
    QVStackBase* as_stack = QVAsStack(stack);
    uint32_t mode = as_stack != nullptr ? as_stack->GetMode() : 0;
    // Giving up the focus comes before the base class closes the card, while the controls are
    // still open, and only for an open stack whose mode lies between 1 and kLastWindowMode.
    if (stack != nullptr && stack->GetOpenCount() != 0 && mode != 0 && mode <= kLastWindowMode)
        KeyFocusOut();
    QVObject::Close();
    QVObjectPointer* head = pointers_;
    if (head != nullptr) {
        QVObjectPointer* pointer = head;
        do {
            if (QVControl* control = pointer->Get()) control->Close();
            pointer = pointer->Next();
        } while (pointer != head);
        // The controls are closed first because they are reached through the bindings dropped
        // here. WalkPassing counts on a closed card having unbound pointers.
        UnbindObjectPointers();
    }
    QVObjectHandleClear(default_button_);
    QVObjectHandleClear(remembered_default_button_);
}

namespace {

// The control at the index of the ring (from the head), or none: walks that send messages
// find their place again after each send, since a handler may change the ring.
QVControl* ControlAt(QVObjectPointer* head, uint32_t index, bool& r_past_end) {
    // Two kinds of null come back: with r_past_end true the index lies beyond the ring, with false
    // the node is there but its control does not resolve. In a ring of three, index 3 wraps round
    // to the head and so is past the end.
    r_past_end = true;
    if (head == nullptr) return nullptr;
    QVObjectPointer* pointer = head;
    for (uint32_t i = 0; i < index; ++i) {
        pointer = pointer->Next();
        if (pointer == head) return nullptr;
    }
    r_past_end = false;
    return pointer->Get();
}

uint32_t PointerCount(QVObjectPointer* head) {
    if (head == nullptr) return 0;
    uint32_t count = 0;
    QVObjectPointer* pointer = head;
    do {
        count += 1;
        pointer = pointer->Next();
    } while (pointer != head);
    return count;
}

}  // namespace

// Sends three things per background group: the background message to the card with the group's id,
// the control message to the group, and then the messages for groups nested in it. An error status
// from a send, or a false from the nested groups, ends the walk with false.
bool QVCard::OpenBackgrounds(bool pre, QVCard* other) {
    bool past_end = false;
    for (uint32_t index = 0; !past_end; ++index) {
        QVControl* group = ControlAt(pointers_, index, past_end);
        if (!QVControlIsBackgroundGroup(group)) continue;
        // Backgrounds that the other card shows too are left out, so going between two cards that
        // share a group sends it no open messages. A null other means all backgrounds are told.
        if (other != nullptr && other->HasControlId(group->GetId())) continue;
        if (SendMessageWithNumber((pre ? gQVNamePreOpenBackground : gQVNameOpenBackground),
                                  int32_t(group->GetId())) == kQVExecStatusError)
            return false;
        // The group may have gone while the message ran.
        group = ControlAt(pointers_, index, past_end);
        if (!QVControlIsBackgroundGroup(group)) continue;
        if (group->SendIfHandled(pre ? kPresencePreOpenControl : kPresenceOpenControl,
                                 (pre ? gQVNamePreOpenControl : gQVNameOpenControl)) ==
            kQVExecStatusError)
            return false;
        // past_end is written again by these repeated lookups, so if a handler shortened the ring
        // below this index the loop ends after this pass.
        group = ControlAt(pointers_, index, past_end);
        if (QVControlIsBackgroundGroup(group) && !QVToGroup(group)->OpenNestedGroups(pre))
            return false;
    }
    return true;
}

bool QVCard::CloseBackgrounds(QVCard* other) {
    bool past_end = false;
    for (uint32_t index = 0; !past_end; ++index) {
        QVControl* group = ControlAt(pointers_, index, past_end);
        if (!QVControlIsBackgroundGroup(group)) continue;
        if (other != nullptr && other->HasControlId(group->GetId())) continue;
        // The id is saved now because the handlers run below may remove the group, and the last
        // message needs it. The order mirrors opening: nested groups first, then the group, then
        // the background message to the card.
        uint32_t id = group->GetId();
        if (!QVToGroup(group)->CloseNestedGroups()) return false;
        group = ControlAt(pointers_, index, past_end);
        if (QVControlIsBackgroundGroup(group) &&
            group->SendIfHandled(kPresenceCloseControl, gQVNameCloseControl) == kQVExecStatusError)
            return false;
        if (SendMessageWithNumber(gQVNameCloseBackground, int32_t(id)) == kQVExecStatusError)
            return false;
    }
    return true;
}

// The counterpart of OpenBackgrounds for groups without background behavior. They get just the
// control messages, and there is no other card to compare with, since the call takes none.
bool QVCard::OpenControlGroups(bool pre) {
    bool past_end = false;
    for (uint32_t index = 0; !past_end; ++index) {
        QVControl* group = ControlAt(pointers_, index, past_end);
        if (!IsPlainGroup(group)) continue;
        if (group->SendIfHandled(pre ? kPresencePreOpenControl : kPresenceOpenControl,
                                 (pre ? gQVNamePreOpenControl : gQVNameOpenControl)) ==
            kQVExecStatusError)
            return false;
        group = ControlAt(pointers_, index, past_end);
        if (IsPlainGroup(group) && !QVToGroup(group)->OpenNestedGroups(pre)) return false;
    }
    return true;
}

bool QVCard::CloseControlGroups() {
    // Goes from the top layer down, the reverse of opening: a count of 3 gives the indexes 2, 1
    // and 0. If a handler shortens the ring, an index past its end gives null, which IsPlainGroup
    // turns away.
    for (uint32_t index = PointerCount(pointers_); index-- != 0;) {
        bool past_end;
        QVControl* group = ControlAt(pointers_, index, past_end);
        if (!IsPlainGroup(group)) continue;
        if (!QVToGroup(group)->CloseNestedGroups()) return false;
        group = ControlAt(pointers_, index, past_end);
        if (IsPlainGroup(group) &&
            group->SendIfHandled(kPresenceCloseControl, gQVNameCloseControl) == kQVExecStatusError)
            return false;
    }
    return true;
}

// ---- Layer order --------------------------------------------------------------------------

void QVCard::InsertChild(QVObject* child, QVObject* before) {
    auto control = static_cast<QVControl*>(child);
    // A before that is null or not directly on this card gives a null node, and LinkControl then
    // puts the child on top.
    QVObjectPointer* before_node =
        before != nullptr ? FindObjectPointer(static_cast<QVControl*>(before)) : nullptr;
    QVObjectPointer* node = LinkControl(control, before_node);
    if (node == nullptr) return;
    if (QVStackBase* stack = QVAsStack(GetStack())) stack->AppendControl(control);
    QVControl* below;
    QVControl* above;
    PaintNeighbours(node, below, above);
    LayerInserted(control, below, above);
    control->LayerOrderChanged();
}

void QVCard::RemoveChild(QVObject* child) {
    auto control = static_cast<QVControl*>(child);
    QVObjectPointer* node = FindObjectPointer(control);
    if (node == nullptr) return;
    QVControl* below;
    QVControl* above;
    PaintNeighbours(node, below, above);
    QVRingListRemove(node, pointers_);
    // The child leaves the card altogether, so focus and mouse references to its node are dropped
    // before the node is deleted. The control itself is neither closed nor deleted here.
    ForgetNode(node);
    delete node;
    if (QVStackBase* stack = QVAsStack(GetStack())) stack->RemoveControl(control);
    LayerRemoved(control, below, above);
}

void QVCard::RelayerChild(QVObject* child, QVObject* before) {
    if (before == child) return;
    auto control = static_cast<QVControl*>(child);
    QVObjectPointer* node = FindObjectPointer(control);
    if (node == nullptr) return;
    QVObjectPointer* before_node =
        before != nullptr ? FindObjectPointer(static_cast<QVControl*>(before)) : nullptr;
    // Leaves early when the child is already in place. The ring's wrap needs the extra test: in A,
    // B, C the node after C is A, yet moving C before A is a real move from top to bottom.
    if (before_node == nullptr ? node->Next() == pointers_
                               : node->Next() == before_node && before_node != pointers_)
        return;
    QVControl* below;
    QVControl* above;
    PaintNeighbours(node, below, above);
    // The same node is taken out and put back, so focus and mouse references to it stay valid and
    // need no replacing, unlike in SetControlLayer.
    QVRingListRemove(node, pointers_);
    LayerRemoved(control, below, above);
    // The head is read anew because taking the node out may have moved it; before_node can have
    // become the head only now.
    if (before_node == nullptr || pointers_ == nullptr)
        QVRingListAppend(node, pointers_);
    else if (before_node == pointers_)
        QVRingListInsertAtFront(node, pointers_);
    else
        QVRingListInsertBefore(node, before_node);
    PaintNeighbours(node, below, above);
    LayerInserted(control, below, above);
    control->LayerOrderChanged();
}

// Takes the control out, finds its new neighbour by numbers that no longer include it, and puts it
// back on the card or into a group. The card must be open, and the control must be directly on it
// or, when grouped controls may be relayered, in a group.
bool QVCard::SetControlLayer(QVControl* control, uint32_t layer) {
    if (open_count_ == 0 || control == nullptr) return false;
    bool relayer_grouped = gQVRelayerGroupedControls;
    QVObject* owner = control->GetOwner();
    bool from_group = IsGroup(owner);
    if (from_group ? !relayer_grouped : owner != this) return false;
    QVStackBase* stack = QVAsStack(GetStack());

    QVRedrawLockScreen();
    // The extra open balances the close that RemoveControl does on an open card, so the control
    // does not drop to an open count of zero while it is moved.
    control->Open();
    if (from_group) {
        QVToGroup(owner)->RemoveControl(control, false);
    } else {
        RemoveControl(control, false);
        if (stack != nullptr) stack->RemoveControl(control);
    }
    QVRedrawUnlockScreen();
    // The pending node is taken over and cleared at once, as it means something only between the
    // removal and the replacement. A control coming out of a group had no node on the card.
    QVObjectPointer* pending = from_group ? nullptr : sPendingRelayerNode;
    sPendingRelayerNode = nullptr;

    QVControl* target = nullptr;
    // The control should end just above number layer - 1 of the remaining controls. For layer 5
    // the counter is 3, which finds the fourth. Layers 0 and 1 have no target and mean the bottom;
    // a layer beyond the last control finds no target and means the top.
    if (layer >= 2) {
        uint32_t counter = layer - 2;
        QVObjectPointer* head = pointers_;
        if (head != nullptr) {
            QVObjectPointer* pointer = head;
            do {
                if (QVControl* candidate = pointer->Get())
                    if ((target = candidate->FindByNumber(kQVObjectKindAnyControl, counter))) break;
                pointer = pointer->Next();
            } while (pointer != head);
        }
    }

    QVObjectPointer* new_node = nullptr;
    QVObject* target_group = target == nullptr ? nullptr
                             : IsGroup(target) ? target
                                               : target->GetOwner();
    if (relayer_grouped && IsGroup(target_group)) {
        // The control joins the group: first in a target group, else just above the target.
        QVToGroup(target_group)->InsertControl(control, target == target_group ? nullptr : target);
        QVToGroup(target_group)->ComputeMinRect(false);
    } else {
        QVObjectPointer* before = nullptr;
        if (target == nullptr) {
            before = layer < 2 ? pointers_ : nullptr;
        } else {
            // The target may lie inside groups, but only top-level controls have nodes on the
            // card, so the owners are climbed to the outermost group.
            QVControl* top = target;
            while (IsGroup(top->GetOwner()))
                top = static_cast<QVControl*>(top->GetOwner());
            QVObjectPointer* top_node = FindObjectPointer(top);
            QVObjectPointer* above = top_node->Next() == pointers_ ? nullptr : top_node->Next();
            if (IsGroup(top)) {
                // The layer fell inside the group: below it, unless it is past the group's
                // last control.
                uint32_t last = 0;
                // The count ends at the group and includes it. A group at layer 4 with three
                // controls gives 4 + 4 - 1 = 7, so layers 5 to 7 put the control below the group,
                // and layer 8 puts it above.
                CountObjects(kQVObjectKindAnyControl, kQVCardLayerBoth, top, last, false);
                uint32_t group_and_children = 0;
                top->CountOfType(kQVObjectKindAnyControl, nullptr, group_and_children);
                last += group_and_children - 1;
                before = layer <= last ? top_node : above;
            } else {
                before = above;
            }
        }
        new_node = LinkControl(control, before);
        if (stack != nullptr) stack->AppendControl(control);
        if (new_node != nullptr) {
            QVControl* below;
            QVControl* above;
            PaintNeighbours(new_node, below, above);
            LayerInserted(control, below, above);
        }
    }

    // Focus and mouse references pass from the removed node to the new one. If the control joined
    // a group there is no new node, and the references are cleared.
    if (!from_group)
        ReplaceObjectPointer(pending, new_node);
    else if (owner != control->GetOwner())
        QVToGroup(owner)->ComputeMinRect(false);
    control->LayerOrderChanged();
    return true;
}

// ---- Copies -------------------------------------------------------------------------------

QVCard* QVCard::Clone(bool insert, bool with_controls, QVObject* target_stack) {
    // Removes dead pointers so that they are not copied, and binds the remaining ones, whose
    // controls are needed below.
    PurgeObjectPointers();
    auto copy = new (std::nothrow) QVCard(*this);
    if (copy == nullptr) return nullptr;
    QVObject* stack = target_stack;
    if (stack == nullptr && gQVDefaultStack != nullptr) stack = gQVDefaultStack->Get();
    copy->SetOwner(stack);
    QVStackBase* as_stack = QVAsStack(stack);
    bool same_stack = stack != nullptr && stack == GetStack();

    if (!with_controls || pointers_ == nullptr) {
        // A new card shows the backgrounds of the stack's current card and nothing else.
        QVRingListDeleteAll(copy->pointers_);
        if (insert && stack != nullptr) {
            auto current = static_cast<QVCard*>(QVStackCurrentCard(as_stack));
            QVObjectPointer* head = current != nullptr ? current->pointers_ : nullptr;
            if (head != nullptr) {
                QVObjectPointer* pointer = head;
                do {
                    if (QVControlIsBackgroundGroup(pointer->Get())) {
                        auto node = new (std::nothrow) QVObjectPointer;
                        if (node != nullptr) {
                            node->SetOwner(copy);
                            node->SetId(pointer->GetId());
                            copy->no_group_pointers_ = false;
                            QVRingListAppend(node, copy->pointers_);
                        }
                    }
                    pointer = pointer->Next();
                } while (pointer != head);
                // Looking at the current card's groups may have bound its pointers; a closed card
                // has to give them up again.
                if (current->GetOpenCount() == 0) current->UnbindObjectPointers();
            }
        }
    } else {
        // The copy's ring was built from this one in the same order, so the two are walked in
        // step. The loop also ends when the copy's ring is shorter.
        QVObjectPointer* source = pointers_;
        QVObjectPointer* target = copy->pointers_;
        uint32_t count = PointerCount(pointers_);
        for (uint32_t i = 0; i < count && target != nullptr; ++i) {
            // The next node and the end test are taken before the target may be removed, which can
            // also move the copy's head.
            QVObjectPointer* next_target = target->Next();
            bool last = next_target == copy->pointers_;
            QVControl* control = source->Get();
            source = source->Next();
            // Within one stack a shared group is not duplicated: the copied node already carries
            // its id and goes on naming the same group.
            if (control != nullptr && IsSharedGroup(control) && same_stack) {
                if (last) break;
                target = next_target;
                continue;
            }
            QVControl* clone = control != nullptr ? control->Clone(copy) : nullptr;
            if (clone == nullptr) {
                // A copy that could not be made is not shown.
                QVRingListRemove(target, copy->pointers_);
                delete target;
            } else {
                clone->SetOwner(copy);
                // New ids are needed when the card goes into a stack, and for a shared group that
                // had to be duplicated. Otherwise the cloned controls are given no new ids here
                // and are not registered with the stack.
                bool renumber = IsSharedGroup(control) || insert;
                if (renumber && as_stack != nullptr) {
                    clone->SetId(as_stack->AllocateObjectId());
                    if (IsGroup(clone)) {
                        RenumberVisitor visitor(as_stack, clone);
                        clone->Visit(kQVVisitRecurse, 0, visitor);
                    }
                    as_stack->AppendControl(clone);
                }
                if (clone->GetType() == kQVObjectKindGroup) copy->no_group_pointers_ = false;
                // Binding comes after the id is set, because the node finds its control by id.
                target->SetObject(clone);
            }
            if (last) break;
            target = next_target;
        }
    }
    if (insert && as_stack != nullptr) {
        copy->SetId(as_stack->AllocateObjectId());
        (void)as_stack->AddCard(copy);
    }
    // The purge at the start bound the pointers, so a closed source card drops them before
    // returning.
    if (open_count_ == 0) UnbindObjectPointers();
    return copy;
}

void QVCard::Paste() {
    QVObject* stack = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    // cantModify of the stack
    if (stack == nullptr || (stack->GetFlags() & 0x40000) != 0) return;
    // Ids for the card come from its present owner if it has one, so this must be read before
    // SetOwner changes the owner to the default stack.
    QVStackBase* id_stack = QVAsStack(GetOwner() != nullptr ? GetOwner() : stack);
    id_ = id_stack != nullptr ? id_stack->AllocateObjectId() : 0;
    SetOwner(stack);
    QVStackBase* as_stack = QVAsStack(stack);
    QVObjectPointer* head = pointers_;
    if (head != nullptr) {
        QVObjectPointer* pointer = head;
        do {
            if (QVControl* control = pointer->Get()) {
                control->SetId(as_stack != nullptr ? as_stack->AllocateObjectId() : 0);
                if (as_stack != nullptr) as_stack->AppendControl(control);
                if (control->GetType() == kQVObjectKindGroup) no_group_pointers_ = false;
                // The control has a new id, so it is set again for the node to carry that id as
                // well.
                pointer->SetObject(control);
            }
            pointer = pointer->Next();
        } while (pointer != head);
    }
    if (as_stack != nullptr) (void)as_stack->AddCard(this);
}

// ---- Deletion -----------------------------------------------------------------------------

bool QVCard::IsDeletable() {
    return IsDeletableHonouring(true);
}

bool QVCard::IsDeletableHonouring(bool honour_cant_delete) {
    QVObject* stack = GetStack();
    // A card without an owner, with a script in use, protected by its flag while that is honoured,
    // or in a stack whose background is being edited is refused, and the refusal is reported. A
    // refusal by one of its controls is not reported here.
    if (GetOwner() == nullptr || script_use_count_ != 0 ||
        (honour_cant_delete && (flags_ & kQVCardFlagCantDelete) != 0) ||
        (QVAsStack(stack) != nullptr && QVAsStack(stack)->IsEditingBackground())) {
        ReportInUse(kQVNameFormLongName);
        return false;
    }
    bool closed = open_count_ == 0;
    bool deletable = true;
    QVObjectPointer* head = pointers_;
    if (head != nullptr) {
        QVObjectPointer* pointer = head;
        do {
            QVControl* control = pointer->Get();
            // Shared groups have no say, since Delete leaves them alive with another card or the
            // stack.
            if (control != nullptr && !IsSharedGroup(control) && !control->IsDeletable()) {
                deletable = false;
                break;
            }
            pointer = pointer->Next();
        } while (pointer != head);
    }
    // Get may have bound pointers of a closed card, so they are released before answering. The
    // early return above comes before that walk and has nothing to release.
    if (closed) UnbindObjectPointers();
    return deletable;
}

bool QVCard::Delete() {
    if (!IsDeletable()) return false;
    PurgeObjectPointers();
    // The selection lets go of the card before the messages are sent, and the messages go out
    // while the card is still in its stack with its controls in place.
    gQVSelection.Remove(this, true);
    // The card goes whatever its groups' close messages answer.
    (void)CloseControlGroups();
    SendMessage(gQVNameCloseCard, nullptr);
    SendMessage(gQVNameDeleteCard, nullptr);
    QVUndoListClear();

    QVObject* stack = GetStack();
    QVStackBase* as_stack = QVAsStack(stack);
    // Messages are suppressed just while the stack removes the card; the close and delete messages
    // have been sent above.
    state_ |= kQVObjectStateNoMessages;
    if (as_stack != nullptr) as_stack->RemoveCard(this);
    state_ &= ~kQVObjectStateNoMessages;

    QVObjectPointer* head = pointers_;
    while (head != nullptr) {
        // The head is taken out each time and the new head read from pointers_, until the ring is
        // empty. The control is fetched before its node is deleted.
        QVObjectPointer* pointer = head;
        QVRingListRemove(pointer, pointers_);
        head = pointers_;
        QVControl* control = pointer->Get();
        delete pointer;
        if (control == nullptr) continue;
        if (IsSharedGroup(control)) {
            // A shared group shown on another card stays there; else the stack keeps it.
            if (control->GetOpenCount() != 0 && control->GetOwner() != this) continue;
            control->SetOwner(stack);
            continue;
        }
        // The card's own controls go with it: references to them are cleared and the stack forgets
        // them before their deletion is scheduled.
        control->ClearReferences();
        if (as_stack != nullptr) as_stack->RemoveControl(control);
        control->ScheduleDelete(false);
    }
    ClearReferences();
    return QVObject::Delete();
}

// ---- Search -------------------------------------------------------------------------------

bool QVCard::FindText(QVExecContext& context, uint32_t mode, QVStringRef text, bool continuing,
                      uint32_t options) {
    if ((flags_ & kQVCardFlagDontSearch) != 0 || pointers_ == nullptr) return false;
    bool closed = open_count_ == 0;
    // A closed card has unbound pointers, so this binds them for the whole search; they are
    // released at the end.
    if (closed) PurgeObjectPointers();
    uint32_t fields = 0;
    QVObjectPointer* head = pointers_;
    if (head != nullptr) {
        QVObjectPointer* pointer = head;
        do {
            if (QVControl* control = pointer->Get())
                control->CountOfType(kQVObjectKindField, nullptr, fields);
            pointer = pointer->Next();
        } while (pointer != head);
    }
    // Field i (from 0) in layer order, through groups.
    auto field_at = [&](uint32_t i) -> QVControl* {
        // Each call starts again from the bottom with a fresh counter, so index 0 is the lowest
        // field, wherever groups put it.
        uint32_t counter = i;
        QVObjectPointer* pointer = pointers_;
        do {
            if (QVControl* control = pointer->Get())
                if (QVControl* field = control->FindByNumber(kQVObjectKindField, counter))
                    return field;
            pointer = pointer->Next();
        } while (pointer != pointers_);
        return nullptr;
    };
    // Going on from the last find starts in the field that holds it, when the card shows it.
    uint32_t first = 0;
    QVObject* found_field = gQVFoundField != nullptr ? gQVFoundField->Get() : nullptr;
    // If the last found field is not on this card, first stays 0 and the search covers the card
    // from its lowest field. Fields below the starting one are not visited later.
    if (continuing && found_field != nullptr)
        for (uint32_t i = 0; i < fields; ++i)
            if (field_at(i) == found_field) {
                first = i;
                break;
            }
    bool found = false;
    for (uint32_t i = first; i < fields && !found; ++i) {
        QVControl* field = field_at(i);
        if (field == nullptr) continue;
        QVObject* group = field->GetOwner();
        // Only the group that directly holds the field is tested for the flag, not groups further
        // out.
        if (IsGroup(group) && (group->GetFlags() & kQVGroupFlagDontSearch) != 0) continue;
        QVFieldBase* as_field = QVAsField(field);
        found = as_field != nullptr && as_field->Find(context, id_, mode, text, options);
    }
    if (closed) UnbindObjectPointers();
    return found;
}

// ---- The rest -----------------------------------------------------------------------------

void QVCard::SetSize(uint16_t width, uint16_t height) {
    rect_ = {0, 0, width, height};
    GeometryChanged(rect_);
}

QVObject* QVCard::GetDefaultButton() const {
    return default_button_ != nullptr ? default_button_->Get() : nullptr;
}

QVObject* QVCard::GetRememberedDefaultButton() const {
    return remembered_default_button_ != nullptr ? remembered_default_button_->Get() : nullptr;
}

void QVCard::SetDefaultButton(QVObject* button) {
    QVObjectHandleAssign(default_button_, button);
}

void QVCard::ForgetDefaultButton(QVObject* button) {
    // Both handles are compared separately, because the remembered button was copied when the card
    // opened and may differ from the present one.
    if (GetDefaultButton() == button) QVObjectHandleClear(default_button_);
    if (GetRememberedDefaultButton() == button) QVObjectHandleClear(remembered_default_button_);
}

// The pointers are not owned. They should be nodes of this card's ring or null, since ForgetNode
// is what clears them when a node goes.
void QVCard::SetFocusPointers(QVObjectPointer* focused, QVObjectPointer* previous,
                              QVObjectPointer* mouse) {
    focused_ = focused;
    previous_focused_ = previous;
    mouse_pointer_ = mouse;
}

namespace {

// Calls the operation on every control of the card whose pointer resolves.
template <typename Operation>
void ForEachControl(QVObjectPointer* head, Operation operation) {
    if (head == nullptr) return;
    QVObjectPointer* pointer = head;
    do {
        if (QVControl* control = pointer->Get()) operation(control);
        // The next node is read after the operation has run, so the operation must not take this
        // control's node out of the ring.
        pointer = pointer->Next();
    } while (pointer != head);
}

}  // namespace

void QVCard::Recompute() {
    ForEachControl(pointers_, [](QVControl* control) { control->Recompute(); });
}

void QVCard::ToolChanged(uint32_t tool) {
    ForEachControl(pointers_, [tool](QVControl* control) { control->ToolChanged(tool); });
}

void QVCard::ViewTransformChanged() {
    ForEachControl(pointers_, [](QVControl* control) { control->ViewTransformChanged(); });
}

void QVCard::StackWindowCreated() {
    ForEachControl(pointers_, [](QVControl* control) { control->StackWindowCreated(); });
}

void QVCard::StackWindowDestroyed() {
    ForEachControl(pointers_, [](QVControl* control) { control->StackWindowDestroyed(); });
}

bool QVCard::GetShape(QVObjectShape& r_shape) {
    r_shape = QVObjectShape{};
    r_shape.kind = kQVObjectShapeOpaqueRect;
    r_shape.rectangle = rect_;
    r_shape.opaque_rectangle = rect_;
    return true;
}

// GetShape fills in plain rectangles and allocates nothing, so there is nothing to give back.
void QVCard::ReleaseShape(QVObjectShape&) {}

bool QVCard::RecomputeFonts(QVFont* parent_font, bool force) {
    // If the card's own font did not change, its controls have nothing new to inherit and are
    // skipped. The result tells whether a control changed, not whether the card did.
    if (!QVObject::RecomputeFonts(parent_font, force)) return false;
    bool changed = false;
    ForEachControl(pointers_, [&](QVControl* control) {
        if (control->RecomputeFonts(font_, force)) changed = true;
    });
    return changed;
}

uint32_t QVCard::GetThemeControlType() const {
    uint32_t type = QVObject::GetThemeControlType();
    return type != 0 ? type : 21;
}

uint32_t QVCard::GetThemeControlPart() const {
    return 0;
}

// ---- The message path -------------------------------------------------------------------

uint32_t QVCard::HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                               QVObject* passing) {
    // The walk over the groups binds nothing on a closed card and, once it knows the card
    // shows no group, is skipped: a message costs nothing per control.
    uint32_t status =
        PassToGroups(kind, name, parameters, passing, HandleSelf(kind, name, parameters));
    // The base class version is named on purpose: the card's own HandleAfterSelf would pass the
    // message to the groups a second time.
    return QVObject::HandleAfterSelf(kind, name, parameters, passing, status);
}

uint32_t QVCard::HandleAfterSelf(uint32_t kind, QVNameRef name, QVParameter* parameters,
                                 QVObject* passing, uint32_t status) {
    // For callers that have already run the card's own handler and hold its status; from there the
    // path is the same as in HandleMessage.
    return QVObject::HandleAfterSelf(kind, name, parameters, passing,
                                     PassToGroups(kind, name, parameters, passing, status));
}

QVHandler* QVCard::GetDirectHandler(uint32_t kind, QVNameRef name, uint8_t& r_finish) {
    return GetOpenCount() != 0 ? GetOwnDirectHandler(kind, name, r_finish) : nullptr;
}

uint32_t QVCard::PassToGroups(uint32_t kind, QVNameRef name, QVParameter* parameters,
                              QVObject* passing, uint32_t status) {
    // The groups are left out when there is no passing object, when the status ends the message,
    // or when an earlier walk found that the card shows no group.
    if (passing == nullptr || !QVMessageStatusTravelsOn(status) || pointers_ == nullptr ||
        no_group_pointers_)
        return status;
    // The groups with backgroundBehavior, topmost first, each alone; after a group's pass a
    // later "not handled" stays a pass.
    uint32_t count = 0;
    QVObjectPointer* pointer = pointers_;
    do {
        ++count;
        pointer = pointer->Next();
    } while (pointer != pointers_);
    pointer = pointers_->Prev();
    bool closed = GetOpenCount() == 0;
    // Becomes true for a group of either sort and for a pointer whose kind stays unknown. Only a
    // complete walk in which all pointers prove to be other kinds lets the card skip this loop
    // next time; LinkControl and RenumberControl undo that.
    bool maybe_groups = false;
    for (uint32_t i = 0; i < count; ++i, pointer = pointer->Prev()) {
        // What was found to be no group is not looked up again: on a closed card every look
        // finds the control by id.
        uint32_t known = pointer->GetKnownKind();
        if (known != 0 && known != kQVObjectKindGroup) continue;
        // A closed card keeps no handle this walk took.
        bool was_bound = pointer->IsBound();
        QVObject* group = pointer->Get();
        known = pointer->GetKnownKind();
        if (known == 0 || known == kQVObjectKindGroup) maybe_groups = true;
        if (closed && !was_bound) pointer->Unbind();
        // The group that passed the message here has had it already, so it is not asked again.
        if (group == nullptr || group->GetType() != kQVObjectKindGroup || group == passing ||
            (group->GetFlags() & kQVObjectFlagNoBackgroundBehavior) != 0)
            continue;
        uint32_t answer = group->HandleMessage(kind, name, parameters, nullptr);
        if (!QVMessageStatusTravelsOn(answer)) return answer;
        status = QVMessageStatusFollow(status, answer);
    }
    // No group ran a handler, so the pointers are as they were when the walk began.
    if (!maybe_groups) no_group_pointers_ = true;
    return status;
}
