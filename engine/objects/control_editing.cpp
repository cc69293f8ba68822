// The control base's editing operations: selecting, deleting, pasting, placing a new control and
// undoing moves, resizes and deletions.
#include <cstdio>

#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/globals.h"
#include "engine/objects/group_base.h"
#include "engine/objects/selection.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/visitor.h"
#include "engine/platform/display.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// PlaceNew in mode 11 shifts the control by this much right and down, so a copy at (100, 50) lands
// at (132, 82) and does not cover its source.
constexpr uint32_t kNewObjectOffset = 32;
constexpr uint32_t kCentreHorizontally = 3;
constexpr uint32_t kCentreVertically = 8;
// Selected, just drawn, moving and resizing.
constexpr uint32_t kEditingStates = 0xF8C;

// The message a control of the kind is sent before it is deleted, or none.
QVNameRef DeleteMessageOf(uint32_t kind) {
    // Kinds without a case give null, which makes Delete skip the message and go on deleting. A
    // group gets a second message, gQVNameDeleteBackground, from Delete itself.
    switch (kind) {
        case kQVObjectKindGroup:
            return gQVNameDeleteGroup;
        case kQVObjectKindButton:
            return gQVNameDeleteButton;
        case kQVObjectKindScrollbar:
            return gQVNameDeleteScrollbar;
        case kQVObjectKindPlayer:
            return gQVNameDeletePlayer;
        case kQVObjectKindImage:
            return gQVNameDeleteImage;
        case kQVObjectKindGraphic:
            return gQVNameDeleteGraphic;
        case kQVObjectKindEPS:
            return gQVNameDeleteEPS;
        case kQVObjectKindWidget:
            return gQVNameDeleteWidget;
        case kQVObjectKindField:
            return gQVNameDeleteField;
        default:
            return nullptr;
    }
}

// The stack of the object, held for the caller's scope.
QVHeldObjectHandle StackOf(QVObject* object) {
    return QVHeldObjectHandle::Adopt(object->GetStackHandle());
}

// Null passes through, so the result of a lookup can be handed in unchecked; an object of another
// type gives null too.
QVCard* AsCard(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindCard
               ? static_cast<QVCard*>(object)
               : nullptr;
}

QVCard* CurrentCardOf(QVObject* stack) {
    return stack != nullptr ? AsCard(QVStackCurrentCard(stack)) : nullptr;
}

// Gives every control inside, at any depth, whose id is 0 a new id of the stack.
class NewIdVisitor : public QVObjectVisitor {
public:
    // The stack is a plain pointer: the caller must keep the stack alive during the visit, as
    // PlaceNew does with its held handle.
    explicit NewIdVisitor(QVStackBase* stack) : stack_(stack) {}
    bool OnObject(QVObject* object) override {
        // Controls that already have an id keep it, so references to them by id still hold.
        if (object->GetId() == 0) object->SetId(stack_->AllocateObjectId());
        return true;
    }

private:
    QVStackBase* stack_;
};

// The right and bottom edges lie outside: with x 10 and width 20, 10 to 29 are inside and 30 is
// not.
bool Contains(const QVRectangle& rectangle, int32_t x, int32_t y) {
    return x >= rectangle.x && x < rectangle.x + rectangle.width && y >= rectangle.y &&
           y < rectangle.y + rectangle.height;
}

}  // namespace

// Marks this one control as selected and drops its key focus. Nothing here enters it in
// gQVSelection; PasteOnto and Undo do that through the list's Add.
void QVControl::Select() {
    state_ |= kQVObjectStateSelected;
    KeyFocusOut();
    QVHeldObjectHandle stack = StackOf(this);
    UpdateTileCacheLayer(CurrentCardOf(stack.Get()), rect_);
}

// Clears the drag states along with the selected one, so a control deselected in the middle of a
// drag does not go on moving or resizing. A control that is not selected returns early with its
// state unchanged.
void QVControl::Deselect() {
    if ((state_ & kQVObjectStateSelected) == 0) return;
    QVHeldObjectHandle stack = StackOf(this);
    UpdateTileCacheLayer(CurrentCardOf(stack.Get()), rect_);
    state_ &= ~kEditingStates;
}

// Sends the delete messages, detaches the control from its owner and stack, then lets the base
// class finish. False means it was not deletable, a handler destroyed it, it has no owner or its
// card refused; Undo then keeps the record as it was.
bool QVControl::Delete() {
    if (!IsDeletable()) return false;
    QVHeldObjectHandle self(GetHandle());
    uint32_t kind = GetType();
    if (QVNameRef message = DeleteMessageOf(kind)) SendMessage(message, nullptr);
    // The handler of the first message may already have destroyed the group, hence the check
    // before the second.
    if (kind == kQVObjectKindGroup && self.IsLive()) SendMessage(gQVNameDeleteBackground, nullptr);
    if (!self.IsLive()) return false;
    QVHeldObjectHandle stack = StackOf(this);
    // The area is refreshed while the control still has its stack and rectangle, before the
    // removal below.
    if ((state_ & kQVObjectStateSelected) != 0)
        UpdateTileCacheLayer(CurrentCardOf(stack.Get()), rect_);
    // The drag globals must let go of the control before it is removed, or a drag in progress
    // would still aim at it.
    if (gQVDropTarget != nullptr && gQVDropTarget->Get() == this)
        QVObjectHandleClear(gQVDropTarget);
    if (gQVDragSource != nullptr && gQVDragSource->Get() == this)
        QVObjectHandleClear(gQVDragSource);
    // The owner is read after the messages, because their handlers can move the control elsewhere.
    QVObject* owner = GetOwner();
    if (owner == nullptr) return false;
    switch (owner->GetType()) {
        case kQVObjectKindStack:
            ClearReferences();
            if (QVStackBase* as_stack = QVAsStack(owner)) as_stack->RemoveControl(this);
            break;
        case kQVObjectKindCard:
            // The card goes first because it can refuse. Returning at this point leaves the
            // references and the stack's list untouched, so the control stays usable.
            if (!static_cast<QVCard*>(owner)->RemoveControl(this, true)) return false;
            ClearReferences();
            if (QVStackBase* as_stack = QVAsStack(stack.Get())) as_stack->RemoveControl(this);
            break;
        default:
            // PlaceNew puts a grouped control into its group without appending it to the stack, so
            // there is no removal from the stack here.
            if (QVGroupBase* group = QVAsGroup(owner)) group->RemoveControl(this, true);
            ClearReferences();
            break;
    }
    return QVObject::Delete();
}

// Does nothing, and reports nothing, unless there is a default stack, its mode is 1 and it has a
// current card.
void QVControl::Paste() {
    QVObject* stack = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    QVStackBase* as_stack = QVAsStack(stack);
    if (as_stack == nullptr || as_stack->GetMode() != 1) return;
    QVCard* card = CurrentCardOf(stack);
    if (card == nullptr) return;
    PasteOnto(card);
}

// The owner is set first so that PlaceNew finds the card through it. The id is zeroed so that
// PlaceNew allocates a new one, as the pasted copy may carry the id of its source.
void QVControl::PasteOnto(QVCard* card) {
    SetOwner(card);
    id_ = 0;
    const QVRectangle& area = card->GetRect();
    // The control's centre decides: if it lies outside the card, the control is centred. On a card
    // at x 0 and 400 wide, a control 100 wide goes to x 150; one 500 wide goes to -50 and
    // overhangs equally on both sides.
    if (!Contains(area, rect_.x + rect_.width / 2, rect_.y + rect_.height / 2)) {
        QVRectangle centred = rect_;
        centred.x = int16_t(area.x + (int32_t(area.width) - rect_.width) / 2);
        centred.y = int16_t(area.y + (int32_t(area.height) - rect_.height) / 2);
        ApplyRect(centred);
    }
    QVHeldObjectHandle self(GetHandle());
    // Mode 0 skips both position changes in PlaceNew, so the rectangle settled above stands.
    PlaceNew(0, false);
    if (!self.IsLive()) return;
    // The pasted control replaces the selection if the pointer tool is active and the control is
    // open; otherwise the selection stays as it was.
    if (GetEffectiveTool() == kQVToolPointer && open_count_ != 0) {
        state_ |= kQVObjectStateSelected;
        gQVSelection.Clear(false);
        gQVSelection.Add(this, true);
        RedrawAll();
    }
}

// Settles position, id and visibility first, then enters the control in its lists, and sends the
// new message last, so the handler meets a control that is already in place.
void QVControl::PlaceNew(uint32_t mode, bool invisible) {
    QVHeldObjectHandle stack = StackOf(this);
    // A left and top of -1 together stand for a position not yet chosen; a control with other
    // coordinates keeps them.
    if (mode == 3 && rect_.x == -1 && rect_.y == -1) {
        if (QVCard* card = CurrentCardOf(stack.Get()))
            PlaceRelativeToRect(card->GetRect(), kCentreHorizontally, kCentreVertically);
    } else if (mode == 11) {
        ApplyRect(QVRectangle{int16_t(rect_.x + kNewObjectOffset),
                              int16_t(rect_.y + kNewObjectOffset), rect_.width, rect_.height});
    }
    QVObject* owner = GetOwner();
    // 0 stands for an owner that is not a card, in which case the stack's current card is used
    // below.
    uint32_t card_id = AsCard(owner) != nullptr ? owner->GetId() : 0;
    QVStackBase* as_stack = QVAsStack(stack.Get());
    // A control that arrives with an id keeps it. For a group, the visitor then numbers the
    // controls inside that still have 0.
    if (id_ == 0 && as_stack != nullptr) {
        id_ = as_stack->AllocateObjectId();
        if (GetType() == kQVObjectKindGroup) {
            NewIdVisitor visitor(as_stack);
            VisitChildren(1, 0, visitor);
        }
    }
    // Cleared before the control joins a card or group, so it arrives there already hidden.
    if (invisible) flags_ &= ~kQVObjectFlagVisible;
    if (owner != nullptr && owner->GetType() > kQVObjectKindCard) {
        if (QVGroupBase* group = QVAsGroup(owner)) {
            // An empty group has no first control to take a neighbour from, so null is passed.
            QVControl* first = group->GetControls();
            group->InsertControl(this,
                                 first != nullptr ? static_cast<QVControl*>(first->prev) : nullptr);
        }
    } else if (stack.Get() != nullptr) {
        if (as_stack != nullptr) as_stack->AppendControl(this);
        QVCard* card = card_id == 0          ? CurrentCardOf(stack.Get())
                       : as_stack != nullptr ? AsCard(as_stack->FindCardById(card_id))
                                             : nullptr;
        if (card != nullptr) card->AppendControl(this);
    }
    SendNewMessage();
}

// A type name of "button" would give "newbutton". The handle is held because the first message's
// handler may delete the control.
void QVControl::SendNewMessage() {
    QVHeldObjectHandle self(GetHandle());
    // "new" and the type name, made without a format: every control created sends it.
    char text[64] = "new";
    size_t length = 3;
    // Stops at 63 characters in all, so at most 60 of the type name are copied and a longer one is
    // cut. The array starts zeroed, so the text stays terminated.
    for (const char* type = GetTypeName(); *type != '\0' && length + 1 < sizeof text; ++type)
        text[length++] = *type;
    QVAutoNameRef name;
    if (QVNameCreateWithNativeChars(text, length, name.Out())) SendMessage(name, nullptr);
    if (GetType() == kQVObjectKindGroup && self.IsLive())
        SendMessage(gQVNameNewBackground, nullptr);
}

// Every step but the default leaves the record ready to reverse itself, so calling this again with
// the same record redoes what was undone.
void QVControl::Undo(QVUndoRecord* record) {
    switch (record->kind) {
        case kQVUndoMove: {
            QVRectangle moved = rect_;
            if (CanMove()) {
                // With x at 110 and dx 10, the control returns to 100 and dx becomes -10; the next
                // call subtracts -10 and gives 110 again.
                moved.x = int16_t(moved.x - record->dx);
                moved.y = int16_t(moved.y - record->dy);
                record->dx = int16_t(-record->dx);
                record->dy = int16_t(-record->dy);
            }
            SetRectAndRedraw(moved, false);
            ResizeParentGroup();
            break;
        }
        case kQVUndoResize: {
            // Kept before the rectangle changes, then stored in the record, so the two sizes swap
            // on each call.
            QVRectangle current = rect_;
            SetRectAndRedraw(record->rectangle, true);
            record->rectangle = current;
            ResizeParentGroup();
            break;
        }
        case kQVUndoDeleted: {
            QVHeldObjectHandle stack = StackOf(this);
            QVCard* card = CurrentCardOf(stack.Get());
            // Leaving here keeps the record's kind as deleted, so a later undo can try again.
            if (card == nullptr) break;
            RestoreReferences();
            if (QVStackBase* as_stack = QVAsStack(stack.Get())) as_stack->AppendControl(this);
            ReownChildren();
            card->AppendControl(this);
            // The flag is raised for the layer change alone, and the earlier value is put back in
            // case a caller had already set it.
            bool relayer = gQVRelayerGroupedControls;
            gQVRelayerGroupedControls = true;
            // A layer the card refuses leaves the control on top, where it was appended.
            (void)card->SetControlLayer(this, record->layer);
            gQVRelayerGroupedControls = relayer;
            // Messages are locked while the selection takes the control back; the change is
            // announced by the queued message below instead.
            bool locked = gQVLockMessages;
            gQVLockMessages = true;
            gQVSelection.Add(this, true);
            gQVLockMessages = locked;
            // Without memory for the message the selection's change goes untold.
            if (gQVDisplay != nullptr)
                (void)gQVDisplay->QueueMessage(this, gQVNameSelectedObjectChanged, nullptr,
                                               nullptr);
            record->kind = kQVUndoRecreated;
            break;
        }
        case kQVUndoRecreated:
            // Deleted again: the record owns the control until the next undo. A control that
            // cannot go (in use) stays where it is, recreated, for the next undo to try again.
            if (Delete()) record->kind = kQVUndoDeleted;
            break;
        default:
            break;
    }
}
