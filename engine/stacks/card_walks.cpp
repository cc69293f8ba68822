// The card walks behind sort, find and mark: they move the current-card pointer from card to
// card without messages and switch cards once, at the end.
#include <new>

#include "engine/exec/sort.h"
#include "engine/objects/card.h"
#include "engine/objects/field_base.h"
#include "engine/objects/globals.h"
#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/layer_calls.h"
#include "engine/stacks/stack.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/unicode.h"

namespace {

// Sorts, searches and marks a stack's cards by walking their ring from the current card round to
// it again. During a walk current_card_ is set directly to the card being examined, so expressions
// and searches see that card, and it is put back to the starting card before SetCurrentCard makes
// a real change. The three walks end background editing first, because cards_ would otherwise hold
// the temporary editing card. Find and MarkCardsByFinding share SplitFindText, which cuts the text
// into items, and FindInCard, which wants them all on one card. These three modes search for
// separate words; another mode searches for the whole text.
constexpr uint32_t kFindNormal = 1;
constexpr uint32_t kFindWords = 3;
constexpr uint32_t kFindCharacters = 4;
// The field find's option for the first item of a search.
constexpr uint32_t kFindFirstItem = 1;

// Null when nothing has been found yet or when the handle no longer leads to an object.
QVObject* FoundField() {
    return gQVFoundField != nullptr ? gQVFoundField->Get() : nullptr;
}

// Accepts null or an object that is not a field, so callers can pass FoundField() unchecked.
void ForgetFound(QVObject* field) {
    if (QVFieldBase* found = QVAsField(field)) found->ClearFound();
}

// Raises the error-suppression count for the scope.
struct QuietScope {
    QuietScope() { ++gQVSuppressErrors; }
    ~QuietScope() { --gQVSuppressErrors; }
};

// The key a card left out of a marked-only sort takes: the lowest for numbers and dates.
bool UnmarkedKey(uint32_t type, QVValueRef& r_key) {
    if (type == kQVSortTypeBinary) {
        r_key = QVValueRetain(kQVEmptyData);
        return true;
    }
    if (type == kQVSortTypeNumeric || type == kQVSortTypeDateTime) {
        QVNumberRef number = nullptr;
        if (!QVNumberCreateWithReal(kQVSortLowestReal, number)) return false;
        r_key = number;
        return true;
    }
    r_key = QVValueRetain(kQVEmptyString);
    return true;
}

// The object the expression names: a chunk directly, any other expression through its text.
bool FieldOfExpression(QVExecContext& context, QVExpression* expression, QVObject*& r_object,
                       uint32_t& r_part_id) {
    if (auto chunk = dynamic_cast<QVChunk*>(expression))
        return chunk->GetObjectQuietly(context, r_object, r_part_id, false);
    QVAutoStringRef text;
    QVObjectRef ref;
    bool named = context.EvalExprAsStringRef(expression, 0, text.Out()) &&
                 QVChunkResolveObjectReference(context, text, ref);
    // The status is reset even after a failed evaluation, so the failure reaches the caller
    // through the return value alone.
    context.SetStatus(kQVExecStatusNormal);
    r_object = ref.object;
    r_part_id = ref.part_id;
    return named;
}

}  // namespace

// ---- Sorting ------------------------------------------------------------------------------

bool QVStack::SortCards(QVExecContext& context, uint32_t direction, uint32_t type,
                        QVExpression* key, bool marked_only) {
    if (key == nullptr) return false;
    StopEditingBackground();
    if (cards_ == nullptr) return true;
    QVHeldObjectHandle old_default(gQVDefaultStack);
    // The sort key is evaluated with this stack as the default stack; each exit from here on has
    // to call restore_default.
    QVObjectHandleAssign(gQVDefaultStack, this);
    auto restore_default = [&] { QVObjectHandleAssign(gQVDefaultStack, old_default.Get()); };

    uint32_t count = 0;
    QVRingListEach(cards_, [&](QVCard*) { return ++count, true; });
    auto items = new (std::nothrow) QVSortKeyedItem[count];
    if (items == nullptr) {
        restore_default();
        return false;
    }
    // Counts the filled entries, so that release_keys touches no uninitialised one when the walk
    // stops early.
    uint32_t keyed = 0;
    auto release_keys = [&] {
        for (uint32_t i = 0; i < keyed; ++i)
            if (items[i].key != nullptr) QVValueRelease(items[i].key);
        delete[] items;
    };

    // Cards with equal keys keep the order in which they follow the current card.
    QVCard* start = current_card_ != nullptr ? current_card_ : cards_;
    bool ok = true;
    {
        QuietScope quiet;
        QVCard* card = start;
        do {
            // The key expression is evaluated as if this card were the current one.
            current_card_ = card;
            if (marked_only && (card->GetFlags() & kQVCardFlagMarked) == 0) {
                QVValueRef unmarked = nullptr;
                ok = UnmarkedKey(type, unmarked);
                // An unmarked card still gets an entry, because the ring is rebuilt from the
                // entries and a card without one would drop out.
                if (ok) items[keyed++] = {unmarked, card};
            } else {
                ok = QVSortAddItemKey(context, items, keyed, type, nullptr, key, card);
            }
            card = static_cast<QVCard*>(card->next);
        } while (ok && card != start);
        current_card_ = start;
    }
    // A short list is not sorted, and below it leaves the ring as it was.
    if (ok && keyed == count)
        ok = QVSortKeyedItems(context, items, keyed, direction, type, context.GetCompareOptions());
    if (!ok || keyed != count) {
        release_keys();
        restore_default();
        return false;
    }

    // With cards A, B, C, current card B and keys 2, 1, 1, the entries were made as B, C, A; an
    // ascending sort keeps B before C, and the ring becomes B, C, A.
    QVCard* sorted = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        auto card = static_cast<QVCard*>(items[i].item);
        QVRingListRemove(card, cards_);
        QVRingListAppend(card, sorted);
    }
    cards_ = sorted;
    // A card change refused leaves the current card where it was in the new order.
    (void)SetCurrentCard(cards_, true, false);
    InvalidateTitle();
    restore_default();
    context.SetStatus(kQVExecStatusNormal);
    release_keys();
    return true;
}

// ---- Finding ------------------------------------------------------------------------------

bool QVStack::SplitFindText(uint32_t mode, QVStringRef text, QVFindItems& r_items) {
    r_items.Clear();
    if (mode == kFindNormal || mode == kFindWords || mode == kFindCharacters) {
        uint32_t length = QVStringGetLength(text);
        uint32_t at = 0;
        while (at < length) {
            while (at < length && QVUnicodeIsWhitespace(QVStringGetCharAtIndex(text, at)))
                at += 1;
            uint32_t end = at;
            while (end < length && !QVUnicodeIsWhitespace(QVStringGetCharAtIndex(text, end)))
                end += 1;
            // Trailing whitespace brings the scan to the end with no word left.
            if (end == at) break;
            QVAutoStringRef word;
            if (!QVStringCopySubstring(text, QVRange{at, end - at}, word.Out()) ||
                !r_items.Append(word.Take()))
                return false;
            at = end;
        }
        if (!r_items.IsEmpty()) return true;
    }
    return r_items.Append(QVValueRetain(text));
}

// True when each item in turn is found. The first item carries kFindFirstItem, and without a field
// expression it alone can continue from an earlier find.
bool QVStack::FindInCard(QVExecContext& context, QVCard* card, uint32_t mode,
                         const QVFindItems& items, QVExpression* field_expression,
                         bool continuing) {
    if (field_expression == nullptr) {
        for (uint32_t i = 0; i < items.count; ++i)
            if (!card->FindText(context, mode, items.items[i], continuing && i == 0,
                                i == 0 ? kFindFirstItem : 0))
                return false;
        return true;
    }
    QuietScope quiet;
    // The field is looked up in a copy of the context, so the status reset in FieldOfExpression is
    // applied to the copy; the search itself uses the caller's context.
    QVExecContext copy(context);
    QVObject* field = nullptr;
    uint32_t part_id = 0;
    // A part id of zero fits a field on whatever card; another id must be that of the card being
    // searched.
    if (!FieldOfExpression(copy, field_expression, field, part_id) || QVAsField(field) == nullptr ||
        (part_id != 0 && part_id != card->GetId()))
        return false;
    for (uint32_t i = 0; i < items.count; ++i)
        if (!QVToField(field)->Find(context, card->GetId(), mode, items.items[i],
                                    i == 0 ? kFindFirstItem : 0))
            return false;
    return true;
}

void QVStack::Find(QVExecContext& context, uint32_t mode, QVStringRef text,
                   QVExpression* field_expression) {
    // The walks go through the stack's own cards, not the card of an edited background.
    StopEditingBackground();
    QVFindItems items;
    if (cards_ == nullptr || !SplitFindText(mode, text, items)) {
        context.SetTheResultToStaticCString("not found");
        return;
    }
    QVCard* start = current_card_ != nullptr ? current_card_ : cards_;
    QVObjectHandle* remembered = nullptr;
    // Remembers the field of the previous find, so that its mark can be cleared once the starting
    // card has no further match.
    QVObjectHandleAssign(remembered, FoundField());
    QVScopeExit forget_remembered([&] { QVObjectHandleClear(remembered); });
    // Searching evaluates the field expression, which may delete the stack, so the walk tests the
    // handle before it goes on.
    QVHeldObjectHandle self(GetHandle());
    QVCard* card = start;
    QVCard* match = nullptr;
    bool first = true;
    do {
        current_card_ = card;
        // The starting card is searched first, continuing from the last find; later cards are
        // searched afresh. The walk stops on coming back to the start, which is not searched
        // twice.
        if (FindInCard(context, card, mode, items, field_expression, first)) {
            match = card;
            break;
        }
        // Some items may have matched before one failed, so the partial match is cleared before
        // the next card.
        ForgetFound(FoundField());
        if (remembered != nullptr) ForgetFound(remembered->Get());
        QVObjectHandleClear(remembered);
        first = false;
        card = static_cast<QVCard*>(card->next);
    } while (card != start && self.IsLive());
    if (!self.IsLive()) return;
    // Without this the stack would already point at the match, and SetCurrentCard would have no
    // change to make from the starting card.
    current_card_ = start;
    if (match == nullptr) {
        context.SetTheResultToStaticCString("not found");
        return;
    }
    QVHeldObjectHandle found(gQVFoundField);
    if (match != start) {
        // The global is emptied during the card change and set again afterwards, so the new match
        // outlasts whatever the change does to it.
        QVObjectHandleClear(gQVFoundField);
        // A card change refused leaves the search on the card it started from.
        (void)SetCurrentCard(match, true, false);
        QVObjectHandleAssign(gQVFoundField, found.Get());
    }
    if (QVFieldBase* field = QVAsField(found.Get()); open_count_ != 0 && field != nullptr)
        field->ShowFound();
    context.SetTheResultToEmpty();
}

// Sets or clears the mark on matching cards and leaves the others as they are. The stack's current
// card is the same afterwards.
void QVStack::MarkCardsByFinding(QVExecContext& context, uint32_t mode, QVStringRef text,
                                 QVExpression* field_expression, bool mark) {
    ForgetFound(FoundField());
    StopEditingBackground();
    QVFindItems items;
    if (cards_ != nullptr && SplitFindText(mode, text, items)) {
        QVCard* start = current_card_ != nullptr ? current_card_ : cards_;
        QVCard* card = start;
        do {
            current_card_ = card;
            // Not continuing, so a card's outcome does not depend on where an earlier find
            // stopped.
            if (FindInCard(context, card, mode, items, field_expression, false)) {
                ForgetFound(FoundField());
                // ChangeFlags tells whether the flag really changed, so a card already in the
                // wanted state signals nothing.
                if (card->ChangeFlags(mark, kQVCardFlagMarked)) card->SignalChanged(0);
            }
            card = static_cast<QVCard*>(card->next);
        } while (card != start);
        current_card_ = start;
    }
    ForgetFound(FoundField());
}

// ---- The search items ---------------------------------------------------------------------

QVFindItems::~QVFindItems() {
    Clear();
}

// Leaves an empty list that can be filled again, which SplitFindText relies on when it clears its
// result first.
void QVFindItems::Clear() {
    for (uint32_t i = 0; i < count; ++i)
        QVValueRelease(items[i]);
    delete[] items;
    items = nullptr;
    count = 0;
}

// Takes over the caller's reference even on failure, when it is released here. The array grows by
// one: with two items a new array of three is filled, then replaces the old one, so a failed
// allocation leaves the list intact.
bool QVFindItems::Append(QVStringRef item) {
    auto grown = new (std::nothrow) QVStringRef[count + 1];
    if (grown == nullptr) {
        QVValueRelease(item);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
        grown[i] = items[i];
    grown[count++] = item;
    delete[] items;
    items = grown;
    return true;
}
