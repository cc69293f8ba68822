// The lookups of chunk expressions: cards, backgrounds and clips of a stack by ordinal, id, name
// or number under the card filters, their counts, moving a card, and controls, clips and stacks
// by id and name across a stack's family and the open stacks.
#include <cstdint>

#include "engine/exec/math.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/dispatcher.h"
#include "engine/script/number_scan.h"
#include "engine/stacks/stack.h"
#include "foundation/string.h"

namespace {

// The numeric order is relied on: first to tenth are consecutive, so type - kFirst is a position
// (14 gives 3, the fourth), and range checks take kThis to kAny as one block.
enum : uint32_t {
    kThis = 10,
    kFirst = 11,
    kTenth = 20,
    kLast = 21,
    kNext = 22,
    kPrevious = 23,
    kMiddle = 24,
    kAny = 25,
    kById = 27,
    kByExpression = 28,
};

constexpr uint32_t kBackgroundKind = 45;

// Next and previous lie between the ordinals but are left out, since they need a starting object
// and not a count.
bool IsOrdinal(uint32_t type) {
    return (type >= kFirst && type <= kLast) || type == kMiddle || type == kAny;
}

// The 0-based position an ordinal names among count items; -1 for none.
int64_t OrdinalIndex(uint32_t type, uint32_t count) {
    // Not checked against count: a position past the end simply finds nothing in the walk, and
    // callers may pass 0 as the count for these types.
    if (type >= kFirst && type <= kTenth) return int64_t(type - kFirst);
    if (type == kLast) return int64_t(count) - 1;
    // The middle of 5 items is index 2, and of 4 items also index 2, the later of the two central
    // ones.
    if (type == kMiddle) return int64_t(count / 2);
    if (type == kAny) return count == 0 ? -1 : int64_t(QVRandomInteger(count));
    return -1;
}

// The text is read as a signed number and then taken as unsigned, so a negative one turns into a
// very large id. r_id is untouched on failure.
bool ToId(QVStringRef text, uint32_t& r_id) {
    int32_t id;
    if (text == nullptr || !QVStringToInt32(text, id)) return false;
    r_id = uint32_t(id);
    return true;
}

bool IsClipKind(uint32_t kind) {
    return kind == kQVObjectKindAudioClip || kind == kQVObjectKindVideoClip;
}

template <typename Node>
uint32_t RingCount(Node* head) {
    uint32_t count = 0;
    // The callback's result steers the walk: true goes on, false stops it. The searches below
    // return found == nullptr to stop at the first hit.
    QVRingListEach(head, [&](Node*) {
        count += 1;
        return true;
    });
    return count;
}

// The n-th node of a ring from its head (from 0), or none.
template <typename Node>
Node* RingNth(Node* head, int64_t n) {
    Node* found = nullptr;
    QVRingListEach(head, [&](Node* node) {
        // The counter is compared before it is lowered, so n = 2 passes two nodes and takes the
        // third. A negative n moves away from zero and finds nothing, which is how OrdinalIndex's
        // -1 ends up as none.
        if (n-- == 0) found = node;
        return found == nullptr;
    });
    return found;
}

}  // namespace

// Counting, ordinals, next and previous, and names all ask here, so they agree on which cards
// exist. A background filter of 0 stands for none set.
bool QVStack::PassesFilters(const QVCard* card) const {
    return card->HasObjectId(background_filter_, (state_ & kQVStackStateMarkedCardsOnly) != 0);
}

// Walks the same ring with the same test as NthPassingCard, so a position worked out from this
// count lands on a card there.
uint32_t QVStack::CountPassingCards() {
    uint32_t count = 0;
    QVRingListEach(GetCardsInEffect(), [&](QVCard* card) {
        if (PassesFilters(card)) count += 1;
        return true;
    });
    return count;
}

QVCard* QVStack::NthPassingCard(int64_t n) {
    if (n < 0) return nullptr;
    QVCard* found = nullptr;
    QVRingListEach(GetCardsInEffect(), [&](QVCard* card) {
        // The filter must be tested first, so that cards failing it do not use up the count. With
        // A, B, C and B filtered out, n = 1 gives C.
        if (PassesFilters(card) && n-- == 0) found = card;
        return found == nullptr;
    });
    return found;
}

// ---- Cards --------------------------------------------------------------------------------

QVCard* QVStack::FindCard(uint32_t type, QVStringRef text, uint32_t kind) {
    if (kind != kQVObjectKindCard || !EnsureCard()) return nullptr;
    // The literal is made on first use and may not be made when memory runs out.
    QVStringRef window = QVSTR("window");
    // The word in any letter case means this card. The type is changed before the tests below, so
    // a card that bears this name is not reached through an expression here.
    if (type == kByExpression && text != nullptr && window != nullptr &&
        QVStringIsEqualTo(text, window, kQVStringCompareCaseless))
        type = kThis;
    // The filters are not applied: this card is the current one even when it would not pass, or
    // the first card when there is no current one.
    if (type == kThis) return current_card_ != nullptr ? current_card_ : cards_;
    if (IsOrdinal(type)) {
        // First to tenth do not use the count, so the walk over the cards is spared.
        uint32_t count = type >= kFirst && type <= kTenth ? 0 : CountPassingCards();
        return NthPassingCard(OrdinalIndex(type, count));
    }
    if (type == kNext || type == kPrevious) {
        // The card of an edited background stands for the card it was made over.
        QVCard* from = edited_background_ != nullptr ? saved_current_card_
                       : current_card_ != nullptr    ? current_card_
                                                     : cards_;
        // The ring makes this wrap round, so next after the last card goes on to the first. The
        // starting card is never returned, and when no other card passes the result is none.
        for (QVCard* card = static_cast<QVCard*>(type == kNext ? from->next : from->prev);
             card != from; card = static_cast<QVCard*>(type == kNext ? card->next : card->prev))
            if (PassesFilters(card)) return card;
        return nullptr;
    }
    if (type == kById) {
        uint32_t id;
        return ToId(text, id) ? FindCardByIdFiltered(id) : nullptr;
    }
    if (type == kByExpression) return FindCardByNameFiltered(text);
    return nullptr;
}

// An id is searched in two steps: the current card first, unless a background is being edited, and
// then the cards in effect, which must also pass the filters.
QVCard* QVStack::FindCardByIdFiltered(uint32_t id) {
    if (!EnsureCard()) return nullptr;
    // The current card answers its id whatever the filters.
    if (edited_background_ == nullptr && current_card_ != nullptr &&
        current_card_->MatchesId(kQVObjectKindCard, id, true))
        return current_card_;
    QVCard* found = nullptr;
    QVRingListEach(GetCardsInEffect(), [&](QVCard* card) {
        if (card->MatchesId(kQVObjectKindCard, id, false) && PassesFilters(card)) found = card;
        return found == nullptr;
    });
    return found;
}

QVCard* QVStack::FindCardByNameFiltered(QVStringRef name) {
    if (name == nullptr || !EnsureCard()) return nullptr;
    uint16_t number;
    // Text that reads as a number is a position among the passing cards and never a name: "3"
    // gives index 2, the third one, and "0" gives none. A card named "3" is not found by that name
    // here.
    if (QVStringToUInt16(name, number)) return number == 0 ? nullptr : NthPassingCard(number - 1);
    QVCard* found = nullptr;
    QVRingListEach(GetCardsInEffect(), [&](QVCard* card) {
        if (card->MatchesName(kQVObjectKindCard, name) != nullptr && PassesFilters(card))
            found = card;
        return found == nullptr;
    });
    return found;
}

void QVStack::SetBackgroundFilter(QVObject* group) {
    // Keeps the id and not the pointer, so a group that is deleted later leaves nothing dangling
    // in the filter.
    background_filter_ = group != nullptr ? group->GetId() : 0;
}

bool QVStack::CardHasObject(uint32_t card_id, uint32_t object_id) {
    // The current card is tried before the search by id. An id that belongs to no card gives
    // false.
    QVCard* card = current_card_ != nullptr && current_card_->GetId() == card_id
                       ? current_card_
                       : FindCardById(card_id);
    return card != nullptr && card->HasControlId(object_id);
}

// Position counts from 1 over all cards, whatever the filters, and 0 is treated as 1.
void QVStack::MoveCard(QVCard* card, uint32_t position) {
    // A reference to the member, so a change of head made by the removal or insertion lands in the
    // stack itself. While a background is edited the real cards are in saved_cards_.
    QVCard*& ring = edited_background_ != nullptr ? saved_cards_ : cards_;
    if (card == nullptr || !QVRingContains(ring, card)) return;
    QVRingListRemove(card, ring);
    // Counted after the removal. Moving A to position 3 in A B C D leaves B C D, index 1 is C, and
    // A goes in after it: B C A D.
    QVCard* after = position <= 1 ? nullptr : RingNth(ring, int64_t(position) - 2);
    // A position past the end takes the last card, the one before the head. Its next is the head,
    // and inserting before that without changing ring puts the card at the end.
    if (position > 1 && after == nullptr && ring != nullptr)
        after = static_cast<QVCard*>(ring->prev);
    // Reached for position 0 or 1, and also when the moved card was the only one and the ring is
    // now empty.
    if (after == nullptr)
        QVRingListInsertAtFront(card, ring);
    else
        QVRingListInsertBefore(card, after->next);
    // The title shows the current card's number.
    InvalidateTitle();
}

// ---- Backgrounds --------------------------------------------------------------------------

QVControl* QVStack::FindBackground(uint32_t type, QVStringRef text, uint32_t kind) {
    if (kind != kQVObjectKindGroup) return nullptr;
    if (type == kById) {
        uint32_t id;
        return ToId(text, id) ? FindBackgroundById(id) : nullptr;
    }
    if (type == kByExpression) return FindBackgroundByName(text);
    return FindBackgroundByOrdinal(type);
}

QVControl* QVStack::FindBackgroundByOrdinal(uint32_t type) {
    if (GetControlsInEffect() == nullptr || type < kThis || type > kAny) return nullptr;
    // The card of an edited background stands for the card it was made over.
    QVCard* card = edited_background_ != nullptr ? saved_current_card_ : current_card_;
    // A background being edited is itself the starting point. Otherwise it is the first group of
    // the current card, and there may be none.
    QVControl* first = edited_background_;
    if (first == nullptr && card != nullptr)
        first = card->GetChildByOrdinal(kFirst, kQVObjectKindGroup, kBackgroundKind);
    if (type == kThis) return first;
    if (type == kNext || type == kPrevious) {
        if (first == nullptr) return nullptr;
        QVControl* control = first;
        // Steps at least once and passes over controls that are not groups. Unlike the walk over
        // cards it may come back to its start, so a lone group is its own next and previous.
        do {
            control = static_cast<QVControl*>(type == kNext ? control->next : control->prev);
        } while (control != first && control->GetType() != kQVObjectKindGroup);
        return control;
    }
    // Last, middle and any count the groups of the current card.
    uint32_t count = 0;
    // Only last, middle and any reach this with a type above kTenth. The fixed ordinals need no
    // count.
    if (card != nullptr && type > kTenth)
        card->CountObjects(kQVObjectKindGroup, 0, nullptr, count, false);
    return NthGroup(OrdinalIndex(type, count));
}

QVControl* QVStack::NthGroup(int64_t n) {
    // The -1 for none must be refused before the cast below, which would turn it into 4294967295.
    if (n < 0) return nullptr;
    // One counter serves the whole walk, declared outside it so that groups counted off in one
    // control carry over to the next.
    uint32_t counter = uint32_t(n);
    QVControl* found = nullptr;
    QVRingListEach(GetControlsInEffect(), [&](QVControl* control) {
        found = control->FindByNumber(kQVObjectKindGroup, counter);
        return found == nullptr;
    });
    return found;
}

QVControl* QVStack::FindBackgroundById(uint32_t id) {
    QVControl* found = nullptr;
    QVRingListEach(GetControlsInEffect(), [&](QVControl* control) {
        // Each control overwrites found, which is harmless because the walk stops at the first one
        // that is not null.
        found = control->FindById(kQVObjectKindGroup, id, true);
        return found == nullptr;
    });
    return found;
}

QVControl* QVStack::FindBackgroundByName(QVStringRef name) {
    if (name == nullptr || GetControlsInEffect() == nullptr) return nullptr;
    uint16_t number;
    // As with cards, a number is a position and not a name: "2" gives the group at index 1.
    if (QVStringToUInt16(name, number)) return number == 0 ? nullptr : NthGroup(number - 1);
    QVControl* found = nullptr;
    QVRingListEach(GetControlsInEffect(), [&](QVControl* control) {
        found = control->FindByName(kQVObjectKindGroup, name);
        return found == nullptr;
    });
    return found;
}

// ---- Clips --------------------------------------------------------------------------------

QVObject* QVStack::FindClip(uint32_t type, QVStringRef text, uint32_t kind) {
    if (!IsClipKind(kind)) return nullptr;
    // Each clip kind has its own ring, so ordinals and numbers count within one kind: the second
    // audio clip is not affected by video clips.
    QVObject* ring = kind == kQVObjectKindAudioClip ? audio_clips_ : video_clips_;
    if (IsOrdinal(type)) return RingNth(ring, OrdinalIndex(type, RingCount(ring)));
    if (type == kById) {
        uint32_t id;
        return ToId(text, id) ? FindClipById(kind, id) : nullptr;
    }
    QVObject* clip = nullptr;
    // None found leaves none.
    if (type == kByExpression) (void)FindClipByName(kind, text, clip);
    return clip;
}

QVObject* QVStack::FindClipById(uint32_t kind, uint32_t id) {
    if (!IsClipKind(kind)) return nullptr;
    QVObject* found = nullptr;
    QVRingListEach(kind == kQVObjectKindAudioClip ? audio_clips_ : video_clips_,
                   [&](QVObject* clip) {
                       if (clip->GetId() == id) found = clip;
                       return found == nullptr;
                   });
    return found;
}

bool QVStack::FindClipByName(uint32_t kind, QVStringRef name, QVObject*& r_clip) {
    r_clip = nullptr;
    if (!IsClipKind(kind) || name == nullptr) return false;
    QVObject* ring = kind == kQVObjectKindAudioClip ? audio_clips_ : video_clips_;
    uint16_t number;
    // The number counts from 1 in the ring of this kind, so 1 becomes index 0. Only text that is
    // not a number is compared with the clips' names.
    if (QVStringToUInt16(name, number))
        r_clip = number == 0 ? nullptr : RingNth(ring, int64_t(number) - 1);
    else
        QVRingListEach(ring, [&](QVObject* clip) {
            if (QVNameMatchesObjectReference(QVNameGetString(clip->GetName()), kind, name))
                r_clip = clip;
            return r_clip == nullptr;
        });
    // The result and r_clip agree, so callers may ignore either one.
    return r_clip != nullptr;
}

// ---- Counting -----------------------------------------------------------------------------

bool QVStack::CountObjects(uint32_t kind, uint32_t options, QVObject* stop, uint32_t& r_count) {
    r_count = 0;
    // Each node up to and including the stop object (all of them without one).
    auto count_until = [&](auto* head, auto counts) {
        QVRingListEach(head, [&](auto* node) {
            // The node is counted before it is compared with stop, so the count up to an object is
            // its number: with the third passing card as stop the result is 3. A stop that is not
            // in the ring lets the walk count everything.
            if (counts(node)) r_count += 1;
            return node != stop;
        });
    };
    switch (kind) {
        case kQVObjectKindStack:
            count_until(substacks_, [](QVStack*) { return true; });
            break;
        case kQVObjectKindAudioClip:
            r_count = RingCount(audio_clips_);
            break;
        case kQVObjectKindVideoClip:
            r_count = RingCount(video_clips_);
            break;
        case kQVObjectKindCard:
            count_until(GetCardsInEffect(), [&](QVCard* card) { return PassesFilters(card); });
            break;
        case kBackgroundKind:
            // Looks only at the controls directly in the ring and counts those that are groups.
            count_until(GetControlsInEffect(), [](QVControl* control) {
                return control->GetType() == kQVObjectKindGroup;
            });
            break;
        default:
            // Other kinds are counted by the current card. Without controls or a current card the
            // count stays 0 and the call still returns true.
            if (controls_ != nullptr && current_card_ != nullptr)
                current_card_->CountObjects(kind, options, stop, r_count, true);
            break;
    }
    return true;
}

// ---- Controls, clips and stacks by id and name ----------------------------------------------

QVObject* QVStack::FindOwnObjectById(uint32_t kind, uint32_t id) {
    // Clips are kept in rings of their own, apart from the controls, so the kind decides which
    // search runs.
    if (IsClipKind(kind)) return FindClipById(kind, id);
    return FindControlById(kind, id, false);
}

QVObject* QVStack::FindOwnObjectByName(uint32_t kind, QVStringRef name) {
    if (IsClipKind(kind)) {
        QVObject* clip;
        // Likewise.
        (void)FindClipByName(kind, name, clip);
        return clip;
    }
    return FindControlByName(kind, name);
}

// The search widens step by step: this stack, its family, then the dispatcher. The nearest match
// wins when several stacks hold the same id. An id of 0 finds nothing.
QVObject* QVStack::FindObjectById(uint32_t kind, uint32_t id) {
    if (id == 0) return nullptr;
    if (QVObject* found = FindOwnObjectById(kind, id)) return found;
    if (QVObject* found = FindObjectByIdInFamily(kind, id)) return found;
    QVDispatcher* dispatcher = QVDispatcherGet();
    return dispatcher != nullptr ? dispatcher->FindObjectById(kind, id) : nullptr;
}

QVObject* QVStack::FindObjectByIdInFamily(uint32_t kind, uint32_t id) {
    QVStack* main = GetMainStack();
    QVObject* found = main->FindOwnObjectById(kind, id);
    QVRingListEach(main->substacks_, [&](QVStack* substack) {
        // The walk also calls this when the main stack has already answered. The test keeps that
        // answer from being overwritten, and the false below ends the walk at once.
        if (found == nullptr) found = substack->FindOwnObjectById(kind, id);
        return found == nullptr;
    });
    return found;
}

QVObject* QVStack::FindObjectByName(uint32_t kind, QVStringRef name) {
    if (name == nullptr) return nullptr;
    int32_t id;
    // A number is tried as an id through the full widening search first. If none has it, the text
    // goes on as a name, so an object named "1005" is still found when no object has that id.
    if (QVStringToInt32(name, id))
        if (QVObject* found = FindObjectById(kind, uint32_t(id))) return found;
    if (QVObject* found = FindOwnObjectByName(kind, name)) return found;
    if (QVObject* found = FindObjectByNameInFamily(kind, name)) return found;
    QVDispatcher* dispatcher = QVDispatcherGet();
    return dispatcher != nullptr ? dispatcher->FindObjectByName(kind, name) : nullptr;
}

// The main stack is asked before its substacks, even when the call was made on a substack, so its
// object wins over a substack's of the same name.
QVObject* QVStack::FindObjectByNameInFamily(uint32_t kind, QVStringRef name) {
    QVStack* main = GetMainStack();
    QVObject* found = main->FindOwnObjectByName(kind, name);
    QVRingListEach(main->substacks_, [&](QVStack* substack) {
        if (found == nullptr) found = substack->FindOwnObjectByName(kind, name);
        return found == nullptr;
    });
    return found;
}

QVStack* QVStack::FindStackById(uint32_t id) {
    if (id == 0) return nullptr;
    if (QVStack* found = FindSubstackById(id)) return found;
    QVDispatcher* dispatcher = QVDispatcherGet();
    // The dispatcher's result is cast down without a check, which relies on its search by stack id
    // yielding nothing but stacks.
    return dispatcher != nullptr ? static_cast<QVStack*>(dispatcher->FindStackById(id)) : nullptr;
}
