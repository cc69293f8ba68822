// The selection of objects and the undo list.
#include "engine/objects/selection.h"

#include <algorithm>
#include <new>

#include "engine/exec/engine_settings.h"
#include "engine/images/image_bitmap.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/field_base.h"
#include "engine/objects/globals.h"
#include "engine/objects/group_base.h"
#include "engine/objects/image_base.h"
#include "engine/objects/input_state.h"
#include "engine/objects/object.h"
#include "engine/objects/redraw.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/templates.h"
#include "engine/objects/visitor.h"
#include "engine/platform/clipboard.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"
#include "engine/script/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

// Keeps the objects picked with the pointer tool as an array of retained handles, and the steps of
// the next undo as a ring of nodes. Commands on the selection drop dead handles first, then work
// through the array, often taking handles out one by one, because messages sent on the way can run
// scripts that delete objects or select others. Delete and EndDrag empty the undo list and then
// push one step per object, so an undo reverts the latest of these actions. Copies, grouping and
// clipboard writes go through the C functions at the end, which engine code beyond the selection
// can call too.
QVSelectionList gQVSelection;

namespace {

constexpr uint32_t kExecErrorGroupShared = 723;
constexpr uint32_t kExecErrorGroupOwners = 782;
// The dragging state that goes over to a copy made by the drag.
constexpr uint32_t kDraggingStates = kQVControlStatePressed | kQVControlStateMovingSelection;

// The handle's reference is given up on return, so the caller gets a plain pointer that keeps
// nothing alive.
QVObject* StackOf(QVObject* object) {
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(object->GetStackHandle());
    return stack.Get();
}

bool SameStack(QVObject* left, QVObject* right) {
    return StackOf(left) == StackOf(right);
}

// Relies on the order of the object kinds: controls are numbered from the group upwards, cards and
// stacks below it. Null is no control, so the result of a handle whose object is gone can be
// passed in directly.
bool IsControl(QVObject* object) {
    return object != nullptr && object->GetType() >= kQVObjectKindGroup;
}

QVCard* CurrentCardOf(QVObject* stack) {
    QVObject* card = stack != nullptr ? QVStackCurrentCard(stack) : nullptr;
    return card != nullptr && card->GetType() == kQVObjectKindCard ? static_cast<QVCard*>(card)
                                                                   : nullptr;
}

// The control's layer on the current card of its stack (1 the lowest), 0 when not shown.
uint16_t LayerOf(QVObject* object) {
    QVCard* card = CurrentCardOf(StackOf(object));
    uint32_t count = 0;
    if (card == nullptr || !card->CountObjects(kQVObjectKindAnyControl, 0, object, count, false))
        return 0;
    return uint16_t(count);
}

// Not sent when memory runs out for the message's name.
void NotifyChanged(QVObject* object) {
    if (QVNameRef name = gQVNameSelectedObjectChanged) object->SendMessage(name, nullptr);
}

// Gives up one reference, so the caller must not touch the handle afterwards. The object is looked
// up again here because it may have been deleted since the handle was taken out of the list.
void Release(QVObjectHandle* handle, bool deselect) {
    if (deselect && handle->Get() != nullptr) handle->Get()->Deselect();
    handle->Release();
}

void SetResult(const char* message) {
    if (gQVResultVariable == nullptr) return;
    QVAutoStringRef text;
    if (QVStringCreateWithCString(message, text.Out())) gQVResultVariable->SetValue(text);
}

// Every control inside the tree takes a new id when it is placed.
class ZeroIdVisitor : public QVObjectVisitor {
public:
    bool OnObject(QVObject* object) override {
        object->SetId(0);
        return true;
    }
};

// A copy of the control at its place, with new ids, in the same card or group, told it is new.
QVControl* CloneInPlace(QVControl* source) {
    return QVControlPlaceCopy(source, source->GetOwner(), 0, false, false);
}

// The image's data, by its signature; false for data of no format the clipboard takes.
bool AddImageData(QVClipboard* clipboard, QVObject* object) {
    QVImageBase* image = QVAsImage(object);
    QVAutoDataRef data;
    if (image == nullptr || !image->GetImageData(data.Out()) || data.Get() == nullptr) return false;
    return clipboard->AddImage(data);
}

// Raises the error suppression for its scope.
class SuppressErrors {
public:
    // A counter instead of a flag, so that an inner scope that ends does not lift the suppression
    // of an outer one.
    SuppressErrors() { gQVSuppressErrors += 1; }
    ~SuppressErrors() { gQVSuppressErrors -= 1; }
    SuppressErrors(const SuppressErrors&) = delete;
    SuppressErrors& operator=(const SuppressErrors&) = delete;
};

}  // namespace

QVSelectionList::~QVSelectionList() {
    DropAll();
}

// Makes room for one more handle: the capacity goes 8, 16, 32 and so on. When memory runs out the
// old array stays as it was and the selection remains usable.
bool QVSelectionList::Grow() {
    if (count_ < capacity_) return true;
    uint32_t capacity = capacity_ != 0 ? capacity_ * 2 : 8;
    auto handles = new (std::nothrow) QVObjectHandle*[capacity];
    if (handles == nullptr) return false;
    std::copy(handles_, handles_ + count_, handles);
    delete[] handles_;
    handles_ = handles;
    capacity_ = capacity;
    return true;
}

// The list's reference passes to the caller, who must release it. The index must be below the
// count. The later handles move down one place, so their order is kept.
QVObjectHandle* QVSelectionList::TakeAt(uint32_t index) {
    QVObjectHandle* handle = handles_[index];
    std::copy(handles_ + index + 1, handles_ + count_, handles_ + index);
    count_ -= 1;
    // The cursor stays on the same object: with the cursor at 3, taking out index 1 moves that
    // object to 2, and the cursor follows.
    if (cursor_ > index) cursor_ -= 1;
    return handle;
}

// Unlike Clear, ignores the lock and frees the array too. Each handle is off the list before its
// object is deselected, so the list never names an object that is half released.
void QVSelectionList::DropAll() {
    while (count_ != 0)
        Release(TakeAt(0), true);
    delete[] handles_;
    handles_ = nullptr;
    capacity_ = 0;
    cursor_ = 0;
}

QVObject* QVSelectionList::Get(uint32_t index) const {
    return index < count_ ? handles_[index]->Get() : nullptr;
}

void QVSelectionList::RemoveDead() {
    // Runs from the back because TakeAt shifts the later handles down; going forwards would skip
    // the one after each removal.
    for (uint32_t i = count_; i-- > 0;)
        if (handles_[i]->Get() == nullptr) TakeAt(i)->Release();
}

void QVSelectionList::Add(QVObject* object, bool notify) {
    RemoveDead();
    // With the dead handles gone, the first object exists and can stand for the rest: they are all
    // controls of its stack unless the lock let others in, as Clear does nothing while locked.
    if (count_ != 0) {
        QVObject* first = Get(0);
        if (first->GetType() < kQVObjectKindGroup || !SameStack(first, object)) Clear(false);
    }
    // A field holding the text selection gives it up to the selected object.
    if (gQVActiveField != nullptr)
        if (QVFieldBase* field = QVAsField(gQVActiveField->Get())) field->UnselectIfActive();
    QVObjectHandle* handle = object->GetHandle();
    // Without a handle or memory the object is neither selected nor told, but what was cleared
    // above stays cleared.
    if (handle == nullptr || !Grow()) return;
    handle->Retain();
    handles_[count_++] = handle;
    object->Select();
    // Comes last, when the list and the object's own state agree, because the handler may change
    // the selection.
    if (notify) NotifyChanged(object);
}

void QVSelectionList::Replace(QVObject* object) {
    Clear(false);
    Add(object, true);
}

bool QVSelectionList::Remove(QVObject* object, bool notify) {
    RemoveDead();
    for (uint32_t i = 0; i < count_; ++i) {
        if (handles_[i]->Get() != object) continue;
        // Off the list before the message, so a handler that reads the selection no longer finds
        // the object. The reference still held lets Release see whether the handler deleted it.
        QVObjectHandle* handle = TakeAt(i);
        if (notify) NotifyChanged(object);
        Release(handle, true);
        return true;
    }
    return false;
}

void QVSelectionList::Clear(bool notify) {
    if (locked_ || count_ == 0) return;
    QVObjectHandle* last = nullptr;
    while (count_ != 0) {
        QVObjectHandle* handle = TakeAt(0);
        if (count_ == 0) {
            // The last handle is kept back, so its object can be told once the list is empty and
            // every object is deselected.
            last = handle;
            break;
        }
        Release(handle, true);
    }
    // The handle is asked again before each use, since the object may go between one step and the
    // next.
    if (last->Get() != nullptr) last->Get()->Deselect();
    // Telling the object may run scripts that select again.
    if (notify && last->Get() != nullptr) NotifyChanged(last->Get());
    last->Release();
}

bool QVSelectionList::MoveToFront(QVObject* object) {
    RemoveDead();
    for (uint32_t i = 0; i < count_; ++i) {
        if (handles_[i]->Get() != object) continue;
        // Only the part up to the object turns: with A, B, C, D and C at index 2, the result is C,
        // A, B, D. The others keep their order.
        std::rotate(handles_, handles_ + i, handles_ + i + 1);
        return true;
    }
    return false;
}

// The caller owns the extra reference and must release the handle. The cursor goes back to the
// start with it.
QVObjectHandle* QVSelectionList::GetFirst() {
    RemoveDead();
    if (count_ == 0) return nullptr;
    cursor_ = 0;
    handles_[0]->Retain();
    return handles_[0];
}

// The text is built in a string of its own, so a failure halfway leaves r_list untouched.
bool QVSelectionList::GetIdList(QVStringRef& r_list) {
    QVAutoStringRef list;
    if (!QVStringCreateMutable(0, list.Out())) return false;
    bool first = true;
    for (uint32_t i = 0; i < count_; ++i) {
        QVObject* object = Get(i);
        if (object == nullptr) continue;
        QVAutoStringRef id;
        if (!object->FormatNameOrId(kQVNameFormLongId, id.Out())) return false;
        // The separator goes before every id but the first one written, so a dead object at the
        // front leaves no empty line and the list has no newline at its end.
        if ((!first && !QVStringAppendNativeChar(list, '\n')) || !QVStringAppend(list, id))
            return false;
        first = false;
    }
    return QVStringCopyAndRelease(list.Take(), r_list);
}

bool QVSelectionList::AllDeletable() {
    RemoveDead();
    if (count_ == 0) return false;
    for (uint32_t i = 0; i < count_; ++i)
        if (!Get(i)->IsDeletable()) return false;
    return true;
}

void QVSelectionList::SortByLayer() {
    RemoveDead();
    if (count_ < 2) return;
    struct Keyed {
        uint32_t layer;
        QVObjectHandle* handle;
    };
    auto keyed = new (std::nothrow) Keyed[count_];
    // Without memory the selection simply keeps its present order.
    if (keyed == nullptr) return;
    // When the stack has no current card every layer stays 0, and the sort below then changes
    // nothing.
    QVCard* card = CurrentCardOf(StackOf(Get(0)));
    for (uint32_t i = 0; i < count_; ++i) {
        uint32_t layer = 0;
        if (card != nullptr) card->CountObjects(kQVObjectKindAnyControl, 0, Get(i), layer, false);
        keyed[i] = {uint16_t(layer), handles_[i]};
    }
    // Few objects are selected at once: an insertion sort keeps ties and needs no memory.
    for (uint32_t i = 1; i < count_; ++i)
        for (uint32_t j = i; j > 0 && keyed[j - 1].layer > keyed[j].layer; --j)
            std::swap(keyed[j - 1], keyed[j]);
    for (uint32_t i = 0; i < count_; ++i)
        handles_[i] = keyed[i].handle;
    delete[] keyed;
}

QVObject* QVSelectionList::Duplicate(QVObject* object) {
    // Copies are made from the lowest layer up, so each is placed after the copies of the controls
    // beneath its source.
    SortByLayer();
    uint32_t count = count_;
    if (count == 0) return nullptr;
    auto sources = new (std::nothrow) QVObjectHandle*[count];
    if (sources == nullptr) return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        sources[i] = handles_[i];
        // The sources need references of their own: DropAll gives up those of the list, and making
        // a copy sends messages that may delete a source not yet reached.
        sources[i]->Retain();
    }
    if (!locked_) DropAll();
    QVObjectHandle* found = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        QVObject* source = sources[i]->Get();
        // Skips cards and stacks, and controls that an earlier copy's handler deleted.
        if (!IsControl(source)) continue;
        QVControl* clone = CloneInPlace(static_cast<QVControl*>(source));
        if (clone == nullptr) continue;
        if (source == object && found == nullptr) {
            found = clone->GetHandle();
            // The copy to answer is held by its handle and not by pointer, because handlers run
            // for the later copies may delete it.
            if (found != nullptr) found->Retain();
        }
        if (sources[i]->Get() != nullptr) sources[i]->Get()->Deselect();
        Add(clone, false);
    }
    for (uint32_t i = 0; i < count; ++i)
        sources[i]->Release();
    delete[] sources;
    // Null when the object was not among the selected controls, could not be copied, or its copy
    // is already gone.
    QVObject* copy = found != nullptr ? found->Get() : nullptr;
    if (copy != nullptr) NotifyChanged(copy);
    if (found != nullptr) found->Release();
    return copy;
}

bool QVSelectionList::Group(uint32_t line, uint32_t column, QVObject*& r_group) {
    r_group = nullptr;
    RemoveDead();
    if (gQVResultVariable != nullptr) gQVResultVariable->ClearValue();
    if (count_ == 0 || !IsControl(Get(0))) return true;
    QVObject* owner = Get(0)->GetOwner();
    // Every object is checked before the first is moved, so a refused grouping leaves owners and
    // selection as they were.
    for (uint32_t i = 0; i < count_; ++i) {
        QVObject* object = Get(i);
        uint32_t error = 0;
        if (object->GetType() == kQVObjectKindGroup &&
            (object->GetFlags() & kQVObjectFlagSharedBehavior) != 0)
            error = kExecErrorGroupShared;
        else if (object->GetOwner() != owner || !IsControl(object))
            error = kExecErrorGroupOwners;
        if (error != 0) {
            gQVExecErrors->Add(error, line, column);
            return false;
        }
    }
    if (owner == nullptr) return false;
    QVObject* stack = StackOf(Get(0));
    // Fetched while the controls still have their owner; if no group can be had, nothing needs to
    // be put back.
    QVControl* group = QVGroupForControls(stack);
    if (group == nullptr) return false;
    // The ring is filled in this order, so the controls keep their stacking inside the group.
    SortByLayer();
    QVControl* ring = nullptr;
    // From here the controls belong to neither owner nor selection, only to the ring that the
    // group adopts below.
    while (count_ != 0) {
        QVObjectHandle* handle = TakeAt(0);
        auto control = static_cast<QVControl*>(handle->Get());
        handle->Release();
        if (control == nullptr) continue;
        control->Deselect();
        if (owner->GetType() == kQVObjectKindCard) {
            // The card's focus and pointer must not name the node it gives up.
            static_cast<QVCard*>(owner)->ForgetControl(control);
            static_cast<QVCard*>(owner)->RemoveControl(control, false);
            // A control on a card is listed by its stack as well, so it is taken off both; a
            // control inside a group is only taken off that group.
            if (QVStackBase* as_stack = QVAsStack(stack)) as_stack->RemoveControl(control);
        } else if (QVGroupBase* group = QVAsGroup(owner)) {
            group->RemoveControl(control, false);
        }
        QVRingListAppend(control, ring);
    }
    QVHeldObjectHandle held(group->GetHandle());
    // Adopting can run handlers, and the group may be deleted by one; the handle taken before
    // tells.
    if (!QVGroupAdoptRing(group, owner, ring)) return false;
    Add(group, false);
    NotifyChanged(group);
    // Read through the handle after the message, so a handler that deletes the group gives the
    // caller null and not a stale pointer.
    r_group = held.Get();
    return true;
}

bool QVSelectionList::CopyOrCut(bool cut) {
    RemoveDead();
    if (count_ == 0) return false;
    QVStackService* service = QVStackServiceGet();
    QVObjectPickle* pickle = service != nullptr ? service->CreatePickle(false) : nullptr;
    uint32_t added = 0;
    for (uint32_t i = 0; i < count_; ++i) {
        QVObject* object = Get(i);
        QVObject* stack = StackOf(object);
        QVStackBase* as_stack = QVAsStack(stack);
        // Objects of a locked stack are left out with a message in the result, while the rest are
        // still copied. When all are left out, the call fails below.
        if (as_stack != nullptr && !as_stack->IsUnlocked()) {
            SetResult("can't cut object (stack is password protected)");
            continue;
        }
        QVCard* card = CurrentCardOf(stack);
        if (service != nullptr)
            service->AddToPickle(pickle, object, card != nullptr ? card->GetId() : 0);
        added += 1;
    }
    QVAutoDataRef data;
    // Finished before the count is tested, so a pickle that took no object is ended too. Without a
    // service the data stays null, and the clipboard write below refuses it.
    if (pickle != nullptr) service->FinishPickle(pickle, data.Out());
    if (added == 0) return false;
    // Nothing is deleted, and no success reported, unless the objects reached the clipboard.
    if (!QVClipboardPutObjects(data, count_ == 1 ? Get(0) : nullptr)) {
        SetResult("can't write to clipboard");
        return false;
    }
    if (!cut) return true;
    // Held by handle because the cut may remove the stack itself, as when a stack is selected.
    QVHeldObjectHandle first_stack = QVHeldObjectHandle::Adopt(Get(0)->GetStackHandle());
    while (count_ != 0) {
        QVObjectHandle* handle = TakeAt(0);
        QVObject* object = handle->Get();
        QVStackBase* stack = object != nullptr ? QVAsStack(StackOf(object)) : nullptr;
        // The lock is asked again here: objects that were left out of the pickle must not be
        // deleted, so they are only deselected.
        if (object != nullptr && (stack == nullptr || stack->IsUnlocked()) && object->Delete()) {
            if (QVStackBase* cut = QVAsStack(object)) cut->CancelQueuedDestroy();
            object->ScheduleDelete(false);
        }
        Release(handle, true);
    }
    if (first_stack.IsLive()) NotifyChanged(first_stack.Get());
    return true;
}

bool QVSelectionList::Delete() {
    // All or nothing: one object that may not be deleted stops the call before any is touched.
    // Success also means the list is not empty, so the first object can be used below.
    if (!AllDeletable()) return false;
    // The earlier steps go, and with them the controls they held, so an undo brings back only what
    // is deleted here.
    QVUndoListClear();
    QVHeldObjectHandle first_stack = QVHeldObjectHandle::Adopt(Get(0)->GetStackHandle());
    while (count_ != 0) {
        QVObjectHandle* handle = TakeAt(0);
        QVObject* object = handle->Get();
        if (!IsControl(object)) {
            Release(handle, true);
            continue;
        }
        // Read before the delete, because afterwards the control is off the card and has no layer
        // there to record.
        uint16_t layer = LayerOf(object);
        // A widget's own delete keeps its state, so an undo binds it again.
        if (!object->Delete()) {
            Release(handle, true);
            continue;
        }
        // The object is no longer selected through this handle; from here its plain pointer goes
        // to the undo step, which owns the deleted control.
        handle->Release();
        auto record = new (std::nothrow) QVUndoRecord{kQVUndoDeleted, 0, 0, {}, layer};
        if (record == nullptr) {
            // A deleted control that no step can hold goes now.
            delete object;
            continue;
        }
        // Without memory the step is only not undoable; the record is freed.
        (void)QVUndoListPush(gQVUndoList, object, record);
    }
    if (first_stack.IsLive()) NotifyChanged(first_stack.Get());
    return true;
}

bool QVSelectionList::CopySilently() {
    SuppressErrors suppress;
    return Copy();
}

bool QVSelectionList::CutSilently() {
    SuppressErrors suppress;
    return Cut();
}

bool QVSelectionList::DeleteSilently() {
    SuppressErrors suppress;
    return Delete();
}

// Start and current point are the same until DragTo moves something, which is how EndDrag tells a
// mere click from a move.
void QVSelectionList::BeginDrag(int16_t x, int16_t y, bool duplicate) {
    if (count_ == 0) return;
    start_x_ = current_x_ = x;
    start_y_ = current_y_ = y;
    duplicate_on_drag_ = duplicate;
}

void QVSelectionList::DragTo(int16_t x, int16_t y) {
    // How far the selection has already moved. Taking it off each rectangle gives the place at the
    // press, so every call works from there and the rounding of the grid does not add up.
    int32_t offset_x = current_x_ - start_x_;
    int32_t offset_y = current_y_ - start_y_;
    bool first = true;
    for (uint32_t i = 0; i < count_; ++i) {
        QVObject* object = Get(i);
        if (!IsControl(object)) continue;
        auto control = static_cast<QVControl*>(object);
        QVRectangle rect = control->GetRect();
        int32_t start_left = rect.x - offset_x;
        int32_t start_top = rect.y - offset_y;
        int16_t left = int16_t(start_left + (x - start_x_));
        int16_t top = int16_t(start_top + (y - start_y_));
        // Only the first control is snapped, and the others take over its distance, so the spacing
        // between them is kept.
        if (first) {
            first = false;
            QVSnapToGrid(left);
            QVSnapToGrid(top);
            // The copy waits until the snapped place differs from the present one, so a click or a
            // tiny move makes none.
            if (duplicate_on_drag_ && (left != rect.x || top != rect.y)) {
                // Turned off before the nested DragTo below, which would otherwise duplicate
                // again.
                duplicate_on_drag_ = false;
                // Taken before the source is deselected, which clears part of it.
                uint32_t dragging = control->GetState() & kDraggingStates;
                QVHeldObjectHandle source(control->GetHandle());
                QVObject* copy = Duplicate(control);
                if (copy != nullptr) {
                    auto clone = static_cast<QVControl*>(copy);
                    clone->SetFlags(false, kQVObjectFlagLockLocation);
                    clone->TakeMouseFocus();
                    if (source.IsLive()) control->SetStateFlags(false, kDraggingStates);
                    clone->SetStateFlags(true, dragging);
                    // The selection now holds the copies, lying where their sources lay, so the
                    // same point is applied to them from the start. The loop must end here, as its
                    // index belongs to the old list.
                    DragTo(x, y);
                }
                return;
            }
            // The pointer is moved to match the snap. With a grid of 10, a press at 100, a control
            // at 40 and the pointer at 107, left is 47, snaps to 50, and x becomes 110; the other
            // controls then move by 10 too.
            x = int16_t(start_x_ + (left - start_left));
            y = int16_t(start_y_ + (top - start_top));
        }
        // Tested after the snap, so a first control that cannot move still sets the distance for
        // the rest.
        if (!control->CanMove()) continue;
        QVHeldObjectHandle held(control->GetHandle());
        control->SetRectAndRedraw({left, top, rect.width, rect.height}, false);
        if (held.IsLive()) control->ResizeParentGroup();
    }
    // The snapped point is stored, not the one passed in, so the offset in the next call and in
    // EndDrag is the distance really moved.
    current_x_ = x;
    current_y_ = y;
}

bool QVSelectionList::EndDrag() {
    RemoveDead();
    // A drag that ended where it began leaves the undo list alone.
    if (count_ == 0 || (current_x_ == start_x_ && current_y_ == start_y_)) return false;
    QVUndoListClear();
    auto dx = int16_t(current_x_ - start_x_);
    auto dy = int16_t(current_y_ - start_y_);
    for (uint32_t i = 0; i < count_; ++i) {
        QVObject* object = Get(i);
        // Pushing a step sends a message, and its handler may delete an object further on, so each
        // is looked up anew.
        if (object == nullptr) continue;
        auto record = new (std::nothrow) QVUndoRecord{kQVUndoMove, dx, dy, {}, 0};
        // Likewise.
        if (record != nullptr) (void)QVUndoListPush(gQVUndoList, object, record);
    }
    return true;
}

void QVSelectionList::RedrawAll() {
    for (uint32_t i = 0; i < count_; ++i) {
        QVObject* object = Get(i);
        if (object == nullptr) continue;
        if (IsControl(object))
            static_cast<QVControl*>(object)->RedrawAll();
        else if (QVObject* stack = StackOf(object))
            QVStackRequestRedrawAll(stack);
    }
}

// ---- The undo list -----------------------------------------------------------------------------

namespace {

void DeleteSteps(QVUndoList* list) {
    if (list == nullptr) return;
    // Taken off first: a control freed with its step looks for its steps in the list.
    QVUndoNode* nodes = list->nodes;
    list->nodes = nullptr;
    QVRingListDeleteAll(nodes);
}

}  // namespace

QVUndoNode::~QVUndoNode() {
    // The object comes first, while its record is still whole; after that the record's kind
    // decides what else goes. RemoveObject clears the pointer beforehand, so an object being
    // destroyed is neither called nor deleted again.
    if (object != nullptr) object->FreeUndo(record);
    if (record != nullptr) {
        if (record->kind == kQVUndoDeleted) delete object;
        // The text kinds must stay next to each other in the enum, as this range (4 to 7) is what
        // frees the paragraphs.
        if (record->kind >= kQVUndoTextRemoved && record->kind <= kQVUndoTextMoved)
            QVRingListDeleteAll(record->paragraphs);
        delete record;
    }
}

extern "C" {

QVUndoList* gQVUndoList = nullptr;

bool QVUndoListCreate(QVUndoList*& r_list) {
    // An existing list is kept, so the pointer must be null before the first call.
    if (r_list == nullptr) r_list = new (std::nothrow) QVUndoList;
    return r_list != nullptr;
}

void QVUndoListDestroy(QVUndoList*& x_list) {
    if (x_list == nullptr) return;
    DeleteSteps(x_list);
    delete x_list;
    x_list = nullptr;
}

bool QVUndoListPush(QVUndoList* list, QVObject* object, QVUndoRecord* record) {
    auto node = list != nullptr ? new (std::nothrow) QVUndoNode(object, record) : nullptr;
    if (node == nullptr) {
        // Freed as its node would have been.
        QVUndoNode orphan(object, record);
        return false;
    }
    QVRingListAppend(node, list->nodes);
    QVObject* stack = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    // Sent once the step is in the list, so a handler that asks for the last step finds this one.
    if (QVCard* card = CurrentCardOf(stack)) card->SendMessage(gQVNameUndoChanged, nullptr);
    return true;
}

bool QVUndoListUndoAll(QVUndoList* list) {
    if (list == nullptr || list->nodes == nullptr) return false;
    QVUndoNode* done = nullptr;
    while (list->nodes != nullptr) {
        QVUndoNode* node = QVRingListRemove(list->nodes, list->nodes);
        node->object->Undo(node->record);
        // Inserting at the front turns the order round: steps A, B, C are undone in that order and
        // kept as C, B, A, so the next call starts with the one undone last.
        QVRingListInsertAtFront(node, done);
    }
    list->nodes = done;
    return true;
}

void QVUndoListRemoveObject(QVUndoList* list, QVObject* object) {
    if (list == nullptr) return;
    QVUndoNode* found = nullptr;
    QVRingListEach(list->nodes, [&](QVUndoNode* node) {
        if (node->object != object) return true;
        found = node;
        // False ends the walk at the first match.
        return false;
    });
    if (found == nullptr) return;
    QVRingListRemove(found, list->nodes);
    // The object is going: only its record and what the record holds are freed.
    found->object = nullptr;
    delete found;
}

QVObject* QVUndoListGetFirstObject(QVUndoList* list) {
    return list != nullptr && list->nodes != nullptr ? list->nodes->object : nullptr;
}

QVUndoRecord* QVUndoListGetFirstRecord(QVUndoList* list) {
    return list != nullptr && list->nodes != nullptr ? list->nodes->record : nullptr;
}

QVObject* QVUndoListLastObject(QVUndoList* list) {
    // The ring is circular, so the node before the first is the last and no walk is needed.
    return list != nullptr && list->nodes != nullptr
               ? static_cast<QVUndoNode*>(list->nodes->prev)->object
               : nullptr;
}

QVUndoRecord* QVUndoListLastRecord(QVUndoList* list) {
    return list != nullptr && list->nodes != nullptr
               ? static_cast<QVUndoNode*>(list->nodes->prev)->record
               : nullptr;
}

void QVUndoListClear(void) {
    DeleteSteps(gQVUndoList);
}

void QVSnapToGrid(int16_t& x_coordinate) {
    if (!gQVGrid || gQVGridSize == 0) return;
    int32_t size = gQVGridSize;
    // Half a step is added before the whole division: with a size of 10, 14 gives 19 / 10 = 1 and
    // so 10, while 15 gives 20 / 10 = 2 and so 20. The sum is done in 32 bits, so it cannot
    // overflow the coordinate's 16.
    x_coordinate = int16_t(size * ((x_coordinate + size / 2) / size));
}

QVControl* QVControlPlaceCopy(QVControl* source, QVObject* owner, uint32_t mode, bool invisible,
                              bool collapse) {
    QVControl* clone = source->Clone(owner);
    if (clone == nullptr) return nullptr;
    ZeroIdVisitor visitor;
    // Must come before PlaceNew, which gives new ids; the copy still carries those of its source.
    clone->Visit(1, 0, visitor);
    if (collapse) clone->CollapseCardData();
    // Placing sends messages that may delete the copy, so its handle is taken first and asked
    // afterwards.
    QVHeldObjectHandle held(clone->GetHandle());
    clone->PlaceNew(mode, invisible);
    return held.IsLive() ? clone : nullptr;
}

bool QVClipboardPutObjects(QVDataRef pickles, QVObject* single) {
    if (pickles == nullptr || gQVClipboard == nullptr) return false;
    // A lock that could not pull is given back all the same.
    if (!gQVClipboard->Lock()) {
        (void)gQVClipboard->Unlock();  // best effort: nobody to tell of the publish
        return false;
    }
    // A copy replaces what the clipboard held.
    (void)gQVClipboard->Clear();
    bool written = gQVClipboard->AddObjects(pickles);
    if (written && single != nullptr && single->GetType() == kQVObjectKindImage)
        AddImageData(gQVClipboard, single);
    // Unlock stands first so that it runs even when the write failed; the other way round the
    // clipboard would stay locked.
    return gQVClipboard->Unlock() && written;
}

QVObject* gQVUngroupedGroups = nullptr;

void QVUngroupedGroupsAppend(QVControl* group) {
    QVRingListAppend(static_cast<QVObject*>(group), gQVUngroupedGroups);
}

QVControl* QVUngroupedGroupsTake(QVObject* stack) {
    QVObject* head = gQVUngroupedGroups;
    if (head == nullptr || stack == nullptr) return nullptr;
    QVObject* group = head;
    // The ring has no end mark, so the walk stops on coming back to the head. A match is removed
    // and returned at once, so the walk never goes on from a node taken off.
    do {
        if (StackOf(group) == stack) {
            QVRingListRemove(group, gQVUngroupedGroups);
            return static_cast<QVControl*>(group);
        }
        group = static_cast<QVObject*>(group->next);
    } while (group != head);
    return nullptr;
}

void QVUngroupedGroupsFree(void) {
    QVRingListDeleteAll(gQVUngroupedGroups);
}

QVControl* QVGroupForControls(QVObject* stack) {
    // A group taken off the list now belongs to the caller, just as a fresh copy of the template
    // does.
    if (QVControl* group = QVUngroupedGroupsTake(stack)) return group;
    auto templated = static_cast<QVControl*>(QVTemplateGet(kQVTemplateGroup));
    // Owned by nothing until it adopts the controls, which gives it an id of their stack.
    return templated != nullptr ? templated->Clone(nullptr) : nullptr;
}

bool QVGroupAdoptRing(QVControl* group, QVObject* owner, QVControl* ring) {
    QVGroupBase* as_group = QVAsGroup(group);
    if (as_group == nullptr) return false;
    QVHeldObjectHandle held(group->GetHandle());
    as_group->AdoptControls(ring, owner);
    return held.IsLive();
}

}  // extern "C"
