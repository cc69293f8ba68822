// A field's text on each card: the per-card store, the switch of the shown text as cards open
// and close, and the per-card operations of the control base.
#include <new>

#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/visitor.h"
#include "engine/script/object_handle.h"
#include "engine/stacks/stack.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"

namespace {

// Keeps a field's text and scroll for each card and exchanges the shown text as cards change.
// Texts live in the nodes of card_data_, under the card's id or under 0 while the text is shared;
// scroll positions have a ring of their own. While the field is open, the shown node is kept at
// the front of card_data_ and paragraphs_ only borrows its ring. On a card change OpenText runs
// first and parks the old ring in previous_paragraphs_, which the following CloseText closes. Code
// that removes or replaces nodes has to renew these borrowed pointers.
constexpr uint32_t kTextProperty = 572;
constexpr uint32_t kThemeList = 8;
constexpr uint32_t kThemeLabel = 6;
constexpr uint32_t kThemeInputField = 7;
constexpr uint32_t kStateHilited = 0x40;

void ClearHandleNaming(QVObjectHandle*& x_handle, const QVObject* object) {
    // A global handle that names another object is left alone, so closing one field does not
    // disturb another's click or focus.
    if (x_handle != nullptr && x_handle->Get() == object) QVObjectHandleClear(x_handle);
}

}  // namespace

uint32_t QVField::CurrentCardId() const {
    QVObjectHandle* handle = const_cast<QVField*>(this)->GetStackHandle();
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    if (handle != nullptr) handle->Release();
    QVObject* card = QVStackCurrentCard(stack);
    // The answer is 0 without a current card, the same id that shared text is kept under.
    return card != nullptr ? card->GetId() : 0;
}

QVCardData* QVField::FindCardData(QVCardData*& x_list, uint32_t card_id, bool create) {
    // With shared text any card id leads to node 0: a call for card 1005 finds or makes node 0, in
    // the text ring and the scroll ring alike.
    uint32_t id = IsSharedText() ? 0 : card_id;
    QVCardData* node = QVCardDataFind(x_list, id);
    if (node != nullptr || !create) return node;
    node = new (std::nothrow) QVCardData(id);
    // Added at the end, so the shown node stays at the front of a ring that has nodes already.
    if (node != nullptr) QVRingListAppend(node, x_list);
    return node;
}

QVParagraph* QVField::GetParagraphs() const {
    return const_cast<QVField*>(this)->GetParagraphsForCard(0);
}

QVParagraph* QVField::GetParagraphsForCard(uint32_t card_id) {
    uint32_t id = IsSharedText() ? 0 : card_id;
    // Here id 0 stands for the shown text, which an open field has at hand without a search.
    if (id == 0 && open_count_ > 0 && paragraphs_ != nullptr) return paragraphs_;
    if (id == 0) id = ShownCardId();
    QVCardData* node = FindCardData(card_data_, id, true);
    if (node == nullptr) return nullptr;
    // Being at the front means being shown only while the field is open; in a closed field the
    // front node is just the last one moved there.
    bool shown = open_count_ > 0 && node == card_data_;
    QVParagraph* ring = node->GetParagraphs(this);
    if (shown && paragraphs_ == nullptr) paragraphs_ = ring;
    return ring;
}

void QVField::SetLabel(QVStringRef label) {
    // Retained before the old label is released, so setting the label already held cannot free it
    // in between.
    if (label != nullptr) QVValueRetain(label);
    if (label_ != nullptr) QVValueRelease(label_);
    label_ = label;
}

void QVField::SetParagraphsForCard(uint32_t card_id, QVParagraph* ring) {
    ForgetPositions();
    uint32_t id = IsSharedText() ? 0 : card_id;
    // The shown text takes the route through SetParagraphs; the rest of this method writes to a
    // node that is not on display.
    if (id == 0 || id == ShownCardId()) {
        SetParagraphs(ring);
        return;
    }
    QVCardData* node = FindCardData(card_data_, id, true);
    if (node == nullptr) {
        // The caller has given the ring away, so it is deleted when no node can hold it.
        QVRingListDeleteAll(ring);
        return;
    }
    (void)QVRingListEach(ring, [&](QVParagraph* paragraph) {
        paragraph->SetParent(this);
        return true;
    });
    node->SetParagraphs(ring);
}

void QVField::SwitchSharedText(bool shared) {
    ForgetPositions();
    // The node the shown text came from, found before the switch.
    QVCardData* shown = open_count_ > 0 && card_data_ != nullptr
                            ? card_data_
                            : FindCardData(card_data_, ShownCardId(), true);
    // From here on FindCardData leads to the other node. Take an open field on card 1005 with "A"
    // in node 1005 and "B" in node 0: after switching to shared, node 0 holds "A" and node 1005
    // holds "B".
    SetFlags(shared, kQVFieldFlagSharedText);
    if (shown == nullptr) return;
    QVCardData* target = FindCardData(card_data_, ShownCardId(), true);
    if (target == nullptr || target == shown) return;
    QVParagraph* kept = target->GetParagraphs(this) != nullptr ? target->TakeParagraphs() : nullptr;
    QVParagraph* text = shown->TakeParagraphs();
    // Both rings were taken out of their nodes first, so neither SetParagraphs call deletes a text
    // that is being exchanged.
    target->SetParagraphs(text);
    shown->SetParagraphs(kept);
    // Puts the node now shown back at the front, where CloseText, RecordScroll and GetCardData
    // look for it.
    QVRingListMoveToFront(target, card_data_);
    if (open_count_ > 0) {
        paragraphs_ = target->GetParagraphs(this);
        AttachParagraphs();
    }
}

void QVField::AttachParagraphs() {
    // The paragraphs measure with the field's font while it shows them; the field holds it
    // from then on.
    if (font_ == nullptr) (void)EnsureFont(false);
    ForgetPositions();
    (void)QVRingListEach(paragraphs_, [&](QVParagraph* paragraph) {
        paragraph->SetParent(this);
        // A ring shown again is open already. One that cannot open (memory) lays out as a
        // closed one does, with no lines.
        if (!paragraph->IsOpen()) (void)paragraph->Open(font_);
        return true;
    });
    // The selection and hilited lines belonged to the text shown before, so they are reset before
    // the new extents are computed.
    selection_start_ = selection_end_ = TextPosition{};
    ClearHilitedLines();
    ComputeExtents(true);
}

void QVField::DetachParagraphs(QVParagraph* ring) {
    // Closing joins equal runs and drops the lines and the selection.
    (void)QVRingListEach(ring, [](QVParagraph* paragraph) {
        // Repeats until the paragraph reports closed, so one that needs more than a single Close
        // is not left open.
        while (paragraph->IsOpen())
            paragraph->Close();
        return true;
    });
}

void QVField::SendTextChanged() {
    // A textChanged handler may change the text itself; the state bit makes that nested call
    // return here instead of sending the message again without end.
    if ((state_ & kQVFieldStateSendingTextChanged) != 0) return;
    SignalChanged(kTextProperty);
    state_ |= kQVFieldStateSendingTextChanged;
    (void)SendMessage(QVNAME("textChanged"), nullptr);
    state_ &= ~kQVFieldStateSendingTextChanged;
}

void QVField::RecordScroll(const QVCardData* node) {
    if (node != nullptr) RecordScrollFor(node->GetId());
}

void QVField::RecordScrollFor(uint32_t card_id) {
    if ((flags_ & kQVFieldFlagVScrollbar) == 0) return;
    QVCardData* position = FindCardData(scroll_positions_, card_id, false);
    // A scroll of 0 makes no node, since OpenText uses 0 for a missing one when cards change. An
    // existing node is still updated: going from 40 back to 0 stores 0 over the 40.
    if (position == nullptr && vscroll_ != 0)
        position = FindCardData(scroll_positions_, card_id, true);
    if (position != nullptr) position->SetScroll(vscroll_);
}

void QVField::OpenText(uint32_t count) {
    ForgetPositions();
    // A count of 1 is the first open, with no earlier text to close. A higher count is a card
    // change.
    if (count == 1) {
        previous_paragraphs_ = nullptr;
        previous_card_data_ = nullptr;
    } else {
        // The card changes while the field stays open: the text being left waits for its close.
        previous_paragraphs_ = paragraphs_;
        previous_card_data_ = card_data_;
        // Has to come before the new node moves to the front, while card_data_ is still the node
        // being left and vscroll_ its position.
        RecordScroll(card_data_);
        if (gQVFoundField != nullptr && gQVFoundField->Get() == this) {
            found_offset_ = found_length_ = 0;
            QVObjectHandleClear(gQVFoundField);
        }
    }
    QVCardData* node = FindCardData(card_data_, ShownCardId(), true);
    if (node == nullptr) return;
    QVRingListMoveToFront(node, card_data_);
    QVParagraph* ring = node->GetParagraphs(this);
    // Both cards show the same ring. Clearing previous_paragraphs_ keeps the CloseText that
    // follows from closing paragraphs still on display, and the early return leaves the scroll
    // where it is.
    if (ring != nullptr && ring == previous_paragraphs_) {
        // A shared text stays as it is laid out.
        previous_paragraphs_ = nullptr;
        return;
    }
    paragraphs_ = ring;
    AttachParagraphs();
    if ((flags_ & kQVFieldFlagVScrollbar) == 0) return;
    if (QVCardData* position = FindCardData(scroll_positions_, node->GetId(), false)) {
        vscroll_ = position->GetScroll();
        // A recorded position wins. Without one, a card change starts at the top, while a first
        // open keeps the scroll the field already has.
        UpdateScrollbarRanges();
    } else if (count > 1) {
        vscroll_ = 0;
        UpdateScrollbarRanges();
    }
}

void QVField::CloseText() {
    ForgetPositions();
    // The field is still open on the new card, so only the ring left behind is closed; paragraphs_
    // already belongs to the new card.
    if (open_count_ > 1) {
        // The close of the card being left: its text is back in its node already.
        DetachParagraphs(previous_paragraphs_);
        previous_paragraphs_ = nullptr;
        previous_card_data_ = nullptr;
        return;
    }
    ClearHandleNaming(gQVClickField, this);
    ClearHandleNaming(gQVActiveField, this);
    if (gQVFoundField != nullptr && gQVFoundField->Get() == this) {
        found_offset_ = found_length_ = 0;
        QVObjectHandleClear(gQVFoundField);
    }
    DetachParagraphs(paragraphs_);
    RecordScroll(card_data_);
    // Only the borrowed pointer is dropped; the ring stays in the front node for the next open.
    paragraphs_ = nullptr;
}

void QVField::ShowCurrentText() {
    if (open_count_ == 0) return;
    // Not detached here: the callers have already closed the old ring or deleted it with its node,
    // so the pointer must not be followed.
    paragraphs_ = nullptr;
    QVCardData* node = FindCardData(card_data_, ShownCardId(), true);
    if (node == nullptr) return;
    QVRingListMoveToFront(node, card_data_);
    paragraphs_ = node->GetParagraphs(this);
    AttachParagraphs();
    RedrawAll();
}

void QVField::DeleteCardData() {
    ForgetPositions();
    QVRingListDeleteAll(card_data_);
    QVRingListDeleteAll(scroll_positions_);
    // The rings were deleted with their nodes, so the borrowed pointers have to go as well.
    paragraphs_ = previous_paragraphs_ = nullptr;
    previous_card_data_ = nullptr;
}

void* QVField::GetCardData(uint32_t card_id, bool take) {
    ForgetPositions();
    uint32_t id = IsSharedText() ? 0 : card_id;
    QVCardData* node = QVCardDataFind(card_data_, id);
    if (node == nullptr || (id == 0 && take)) return new (std::nothrow) QVCardData(id);
    if (!take) return QVCardData::Copy(*node, this);
    // Worked out before the removal, which can change which node card_data_ points to.
    bool shown = open_count_ > 0 && node == card_data_;
    if (node == previous_card_data_) previous_card_data_ = nullptr;
    (void)QVRingListRemove(node, card_data_);
    if (shown) paragraphs_ = nullptr;
    return node;
}

void QVField::SetCardData(uint32_t card_id, void* data) {
    ForgetPositions();
    auto node = static_cast<QVCardData*>(data);
    if (node == nullptr) return;
    // The shared text never left the field, so the node with id 0 is dropped rather than put over
    // it.
    if (IsSharedText() && node->GetId() == 0) {
        delete node;
        return;
    }
    uint32_t id = IsSharedText() ? 0 : card_id;
    if (open_count_ > 0) {
        // The node replaced below may own this ring, so it is closed and forgotten before the node
        // can be deleted.
        DetachParagraphs(paragraphs_);
        paragraphs_ = nullptr;
    }
    if (QVCardData* old = QVCardDataFind(card_data_, id)) {
        if (old == previous_card_data_) previous_card_data_ = nullptr;
        (void)QVRingListRemove(old, card_data_);
        delete old;
    }
    QVRingListUnlink(node);
    // Links the node to itself as a ring of one before it is inserted here, so no neighbour from
    // an earlier ring remains.
    node->next = node->prev = node;
    node->SetId(id);
    // The node goes to the front even when its card is not the shown one; ShowCurrentText then
    // moves the shown node there if the field is open.
    QVRingListInsertAtFront(node, card_data_);
    (void)QVRingListEach(node->PeekParagraphs(), [&](QVParagraph* paragraph) {
        paragraph->SetParent(this);
        return true;
    });
    ShowCurrentText();
}

void QVField::PurgeCardData() {
    ForgetPositions();
    QVObject* outer = this;
    // Climbs to the outermost enclosing group, whose id is the one looked up on the cards. A field
    // in group 7 inside group 5 is looked up as 5.
    while (outer->GetOwner() != nullptr && outer->GetOwner()->GetType() == kQVObjectKindGroup)
        outer = outer->GetOwner();
    QVObjectHandle* handle = GetStackHandle();
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    if (handle != nullptr) handle->Release();
    auto as_stack = stack != nullptr && stack->GetType() == kQVObjectKindStack
                        ? static_cast<QVStack*>(stack)
                        : nullptr;
    bool shared = IsSharedText();
    bool shown_gone = false;
    QVCardData* node = card_data_;
    while (card_data_ != nullptr) {
        // The neighbour and the end of the walk are read before the node can be deleted and before
        // the removal can change card_data_.
        QVCardData* next = static_cast<QVCardData*>(node->next);
        bool last = next == card_data_;
        uint32_t id = node->GetId();
        // Node 0 is kept in any case. With shared text, or without a stack to ask, all the others
        // go.
        bool keep = id == 0 ||
                    (!shared && as_stack != nullptr && as_stack->CardHasObject(id, outer->GetId()));
        if (!keep) {
            shown_gone = shown_gone || (open_count_ > 0 && node == card_data_);
            if (node == previous_card_data_) previous_card_data_ = nullptr;
            (void)QVRingListRemove(node, card_data_);
            delete node;
        }
        if (last || card_data_ == nullptr) break;
        node = next;
    }
    if (shown_gone) ShowCurrentText();
}

void QVField::CollapseCardData() {
    ForgetPositions();
    if (card_data_ == nullptr) return;
    // Only the front node survives, which in an open field is the shown one. The loop ends once it
    // is linked to itself.
    while (card_data_->next != card_data_) {
        auto node = static_cast<QVCardData*>(card_data_->next);
        (void)QVRingListRemove(node, card_data_);
        delete node;
    }
    (void)QVRingListEach(card_data_->PeekParagraphs(), [&](QVParagraph* paragraph) {
        paragraph->SetParent(this);
        return true;
    });
    // The surviving text is filed under the current card, so a later lookup for that card finds
    // it; shared text keeps its id.
    if (!IsSharedText()) card_data_->SetId(CurrentCardId());
    previous_card_data_ = nullptr;
    if (open_count_ > 0) {
        paragraphs_ = card_data_->GetParagraphs(this);
        AttachParagraphs();
    }
}

bool QVField::VisitChildren(uint32_t, uint32_t part_id, QVObjectVisitor& visitor) {
    bool answer = true;
    (void)QVRingListEach(card_data_, [&](QVCardData* node) {
        uint32_t id = node->GetId();
        // For shared text only node 0 is visited, whatever part_id says. Otherwise a part_id of 0
        // takes in the nodes of all cards and another value just that card's.
        bool selected = IsSharedText() ? id == 0 : part_id == 0 || id == part_id;
        if (!selected) return true;
        // Visiting converts a node's raw text into paragraphs for good. A visitor that answers
        // false ends the inner and the outer walk.
        return QVRingListEach(node->GetParagraphs(this), [&](QVParagraph* paragraph) {
            answer = paragraph->Visit(0, visitor);
            return answer;
        });
    });
    return answer;
}

uint32_t QVField::GetThemeControlType() const {
    uint32_t own = QVControl::GetThemeControlType();
    if (own != 0) return own;
    // List behavior is tested first, so a locked list is still drawn as a list. A locked field
    // counts as a label only when it is not opaque.
    if ((flags_ & kQVFieldFlagListBehavior) != 0) return kThemeList;
    if ((flags_ & kQVFieldFlagLockText) != 0 && (flags_ & kQVObjectFlagOpaque) == 0)
        return kThemeLabel;
    return kThemeInputField;
}

void QVField::FillThemeInfo(QVThemeDrawInfo& x_info) {
    QVControl::FillThemeInfo(x_info);
    if ((state_ & kStateHilited) != 0) x_info.state |= 4;
    // The right and bottom edges lie outside: with x 10 and width 100, a mouse at 109 is inside
    // and one at 110 is not.
    bool inside = mouse_x_ >= rect_.x && mouse_x_ < rect_.x + rect_.width && mouse_y_ >= rect_.y &&
                  mouse_y_ < rect_.y + rect_.height;
    if ((state_ & kQVObjectStateSelected) == 0 && inside) x_info.state |= 0x10;
    if ((state_ & kQVObjectStateFocused) != 0 &&
        (extra_flags_ & kQVObjectExtraHideFocusBorder) == 0)
        x_info.state |= 0x20;
    if ((flags_ & kQVFieldFlagLockText) != 0) x_info.state |= 0x40;
}
