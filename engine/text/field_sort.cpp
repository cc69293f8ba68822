// Sorting a field's lines: whole paragraphs move with their styles; other chunk kinds sort the
// plain text.
#include <limits>
#include <new>
#include <vector>

#include "engine/exec/sort.h"
#include "engine/script/exec_context.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"

namespace {

// The chunk kinds for which whole paragraphs are moved; the other kinds go through the plain text.
enum : uint32_t {
    kChunkField = 60,
    kChunkLine = 61,
    kChunkParagraph = 62,
};

}  // namespace

bool QVField::SortLines(QVExecContext& context, uint32_t card_id, uint32_t chunk_kind,
                        uint32_t direction, uint32_t type, QVExpression* key) {
    // A shared text is stored under id 0 whatever card was asked for. Otherwise a card id of 0
    // means the card being shown.
    uint32_t id = IsSharedText() ? 0 : card_id != 0 ? card_id : ShownCardId();
    if (chunk_kind != kChunkField && chunk_kind != kChunkLine && chunk_kind != kChunkParagraph) {
        QVAutoStringRef text, sorted;
        QVParagraph* ring = nullptr;
        // The steps stop at the first failure, and the field's paragraphs are replaced only after
        // all three succeed.
        if (!GetTextOfRange(id, 0, std::numeric_limits<int32_t>::max(), text.Out()) ||
            !QVSortText(context, text, chunk_kind, direction, type, key, sorted.Out()) ||
            !ParagraphsFromText(sorted, ring))
            return false;
        SetParagraphsForCard(id, ring);
        return true;
    }
    QVCardData* node = FindCardData(card_data_, id, true);
    QVParagraph* ring = node != nullptr ? node->GetParagraphs(this) : nullptr;
    if (ring == nullptr) return false;
    // A plain array of the pointers, because the ring is taken apart further down.
    std::vector<QVParagraph*> paragraphs;
    (void)QVRingListEach(ring, [&](QVParagraph* paragraph) {
        paragraphs.push_back(paragraph);
        return true;
    });
    // An empty last paragraph stays last.
    QVParagraph* kept_last = nullptr;
    // Lines "b", "a" and an empty last one sort to "a", "b" and the empty one. A field with a
    // single empty paragraph has nothing to hold back.
    if (paragraphs.size() > 1 && paragraphs.back()->GetLength() == 0) {
        kept_last = paragraphs.back();
        paragraphs.pop_back();
    }
    std::vector<QVSortKeyedItem> items(paragraphs.size());
    uint32_t count = 0;
    // Releases the keys on every way out, including a failure halfway; count covers just the items
    // added so far.
    QVScopeExit release([&] {
        for (uint32_t i = 0; i < count; ++i)
            if (items[i].key != nullptr) QVValueRelease(items[i].key);
    });
    for (QVParagraph* paragraph : paragraphs) {
        QVStringRef text = paragraph->GetText();
        if (!QVSortAddItemKey(context, items.data(), count, type,
                              text != nullptr ? text : kQVEmptyString, key, paragraph))
            return false;
    }
    // Up to here the ring is untouched, so a failed key or sort leaves the text in its old order.
    if (!QVSortKeyedItems(context, items.data(), count, direction, type,
                          context.GetCompareOptions()))
        return false;
    // The paragraphs are linked again in the sorted order, none copied.
    QVParagraph* sorted = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        auto paragraph = static_cast<QVParagraph*>(items[i].item);
        (void)QVRingListRemove(paragraph, ring);
        QVRingListAppend(paragraph, sorted);
    }
    if (kept_last != nullptr) {
        (void)QVRingListRemove(kept_last, ring);
        QVRingListAppend(kept_last, sorted);
    }
    // Remembered positions belong to the old order of the paragraphs.
    ForgetPositions();
    (void)node->TakeParagraphs();
    // The node gave up its ring just before, since those same paragraphs are now linked in sorted.
    node->SetParagraphs(sorted);
    // The drawn ring is replaced only when the sorted text is the one on show; another card's text
    // is just stored.
    if (open_count_ > 0 && node == card_data_) {
        paragraphs_ = sorted;
        AttachParagraphs();
        RedrawAll();
    }
    return true;
}
