// A field's text on the clipboards, the clipboard's conversions of styled text, and the chunk
// descriptions of character ranges.
#include <algorithm>

#include "engine/objects/input_state.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/clipboard.h"
#include "engine/script/exec_context.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/object_kinds.h"
#include "engine/script/property.h"
#include "engine/text/field.h"
#include "engine/text/styled_conversions.h"
#include "engine/text/styled_text.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_index.h"

// ---- Copy and cut -------------------------------------------------------------------------

bool QVField::GetSelectionAsStyledData(QVDataRef& r_data) const {
    QVParagraph* copied = nullptr;
    if (!CopySelectedParagraphs(copied) || copied == nullptr) return false;
    QVParagraphRing pieces(copied);
    return QVStyledTextPickle(pieces.Get(), r_data);
}

bool QVField::CopySelection() {
    if (!HasSelection()) return true;
    QVAutoDataRef styled;
    if (gQVClipboard == nullptr || !GetSelectionAsStyledData(styled.Out())) return false;
    // One lock around both, so that the clipboard publishes once.
    QVClipboardLock lock(gQVClipboard);
    return gQVClipboard->Clear() && gQVClipboard->AddStyledText(styled);
}

bool QVField::CutSelection() {
    // Even with nothing selected the field counts as changed, as a cut by key tells.
    QVHeldObjectHandle self(GetHandle());
    const bool copied = CopySelection();
    if (copied) {
        HideCursor();
        (void)DeleteSelection();
        RelayoutEdited();
        UpdateCursor(true, true);
    }
    state_ |= kQVFieldStateChanged;
    if (self.IsLive()) SendMessage(QVNAME("textChanged"), nullptr);
    return copied;
}

namespace {

// Copies of the pieces of the ring that [start, end) covers, as the shown text's are copied.
bool CopyRingRange(QVParagraph* first, int32_t start, int32_t end, QVParagraph*& r_ring) {
    r_ring = nullptr;
    if (first == nullptr || end <= start) return true;
    start = std::max(start, 0);
    QVParagraph* ring = nullptr;
    QVParagraph* paragraph = first;
    int64_t base = 0;
    do {
        const int64_t length = paragraph->GetLength();
        const bool last = paragraph->Next() == first;
        if (start <= base + length || last) {
            const int32_t from = int32_t(std::clamp<int64_t>(start - base, 0, length));
            const int32_t to = int32_t(std::clamp<int64_t>(end - base, 0, length));
            QVParagraph* piece = paragraph->CopyRange(from, to);
            if (piece == nullptr) {
                QVRingListDeleteAll(ring);
                return false;
            }
            QVRingListAppend(piece, ring);
        }
        base += length + 1;
        paragraph = paragraph->Next();
    } while (paragraph != first && base <= end);
    r_ring = ring;
    return true;
}

}  // namespace

bool QVField::ShowsCardText(uint32_t card_id) const {
    return card_id == 0 || IsSharedText() || card_id == CurrentCardId();
}

bool QVField::CopyTextRange(uint32_t card_id, int32_t start, int32_t end) {
    if (ShowsCardText(card_id)) {
        SelectRange(start, end);
        return CopySelection();
    }
    // Another card's text is copied where it lies, selecting nothing.
    if (end <= start) return true;
    QVParagraph* copied = nullptr;
    if (gQVClipboard == nullptr ||
        !CopyRingRange(GetParagraphsForCard(card_id), start, end, copied))
        return false;
    if (copied == nullptr) return true;
    QVParagraphRing pieces(copied);
    QVAutoDataRef styled;
    if (!QVStyledTextPickle(pieces.Get(), styled.Out())) return false;
    QVClipboardLock lock(gQVClipboard);
    return gQVClipboard->Clear() && gQVClipboard->AddStyledText(styled);
}

bool QVField::CutTextRange(uint32_t card_id, int32_t start, int32_t end) {
    if (ShowsCardText(card_id)) {
        SelectRange(start, end);
        return CutSelection();
    }
    // Never the shown text for another card's range: that card's text loses it.
    if (!CopyTextRange(card_id, start, end)) return false;
    return end <= start || ReplaceText(card_id, start, end, kQVEmptyString, kQVDeleteModeNothing);
}

// ---- Chunk descriptions -------------------------------------------------------------------

// Characters are grapheme clusters.
int32_t QVField::CharsBefore(int32_t offset) const {
    QVParagraph* first = GetParagraphs();
    const int32_t count = CountChars();
    int64_t chars = 0;
    QVParagraph* paragraph = first;
    int32_t inside = offset < 0 ? 0 : offset;
    while (paragraph != nullptr) {
        bool last = inside <= paragraph->GetLength() || paragraph->Next() == first;
        uint32_t units =
            uint32_t(last ? std::min(inside, paragraph->GetLength()) : paragraph->GetLength());
        QVRange mapped{0, units};
        if (units != 0)
            (void)QVStringUnmapIndices(paragraph->GetText(), kQVStringIndexGraphemes,
                                       QVRange{0, units}, mapped);
        chars += mapped.length;
        if (last) break;
        chars += 1;
        inside -= paragraph->GetLength() + 1;
        paragraph = paragraph->Next();
    }
    // An offset past the last paragraph's end counts its line break too.
    if (offset > count - 1) chars += 1;
    return int32_t(chars);
}

int32_t QVField::CountCharsInRange(uint32_t card_id, int32_t start, int32_t end) {
    QVParagraph* first = GetParagraphsForCard(card_id);
    if (first == nullptr || end <= start) return 0;
    int64_t chars = 0, base = 0;
    QVParagraph* paragraph = first;
    do {
        const int64_t length = paragraph->GetLength();
        const int64_t from = std::max<int64_t>(start - base, 0);
        const int64_t to = std::min<int64_t>(end - base, length);
        if (to > from) {
            QVRange mapped{0, uint32_t(to - from)};
            (void)QVStringUnmapIndices(paragraph->GetText(), kQVStringIndexGraphemes,
                                       QVRange{uint32_t(from), uint32_t(to - from)}, mapped);
            chars += mapped.length;
        }
        // The paragraph's end is one character when the range takes it in.
        if (start <= base + length && end > base + length) chars += 1;
        base += length + 1;
        paragraph = paragraph->Next();
    } while (paragraph != first && base < end);
    return int32_t(std::min<int64_t>(chars, INT32_MAX));
}

void QVField::UnitsToChars(uint32_t card_id, int32_t& x_start, int32_t& x_end) {
    const int32_t before = CountCharsInRange(card_id, 0, x_start);
    x_end = before + CountCharsInRange(card_id, x_start, x_end);
    x_start = before;
}

void QVField::MapCharRange(uint32_t card_id, int32_t first, int32_t count, int32_t& r_start,
                           int32_t& r_end) {
    r_start = r_end = 0;
    QVParagraph* ring = GetParagraphsForCard(card_id);
    QVAutoStringRef text;
    if (ring == nullptr || !GetTextOfParagraphs(ring, 0, INT32_MAX, text.Out())) return;
    const uint32_t length = QVStringGetLength(text);
    QVRange units{0, 0};
    if (!QVStringMapIndices(text, kQVStringIndexGraphemes,
                            QVRange{uint32_t(std::max(first, 0)), uint32_t(std::max(count, 0))},
                            units))
        return;
    // The last paragraph's end lies past the text.
    r_start = int32_t(std::min<uint64_t>(units.offset, length));
    r_end = int32_t(std::min<uint64_t>(uint64_t(units.offset) + units.length, length));
}

bool QVField::DescribeCharRange(int32_t start, int32_t end, QVStringRef& r_text, bool in_chars) {
    if (!in_chars) {
        start = CharsBefore(start);
        end = CharsBefore(end);
    }
    uint32_t number = 0;
    bool card_word = DescriptionNumber(number);
    return QVStringFormat(
        r_text, card_word ? "char %d to %d of card field %u" : "char %d to %d of field %u",
        start + 1, end, number);
}

bool QVField::DescriptionNumber(uint32_t& r_number) {
    QVExecContext context;
    if (!GetPropertyUnsigned(context, 0, kQVPropertyNumber, false, r_number)) r_number = 0;
    // "card field" only for a field right on a card of a stack with HyperCard addressing.
    QVObject* owner = GetOwner();
    if (owner == nullptr || owner->GetType() == kQVObjectKindGroup) return false;
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(GetStackHandle());
    QVStackBase* as_stack = QVAsStack(stack.Get());
    return as_stack != nullptr && as_stack->UsesHCAddressing();
}

// ---- Pasting ------------------------------------------------------------------------------

// Defined here, beside the paragraphs it makes; the clipboard itself never calls it.
bool QVClipboard::CopyAsParagraphs(QVField* field, QVParagraph*& r_ring) {
    QVClipboardLock lock(this);
    QVAutoDataRef styled;
    if (CopyAsStyledText(styled.Out())) {
        // Data another program put there may not unpickle: the text is read instead.
        if (QVStyledTextUnpickle(styled, field, r_ring)) return true;
    }
    QVAutoStringRef text;
    return CopyAsText(text.Out()) && field->ParagraphsFromText(text, r_ring);
}

// ---- The clipboard's conversions ----------------------------------------------------------
// Data that does not unpickle (another program's) and what is no styled array give nothing to
// convert: true with none.

bool QVFieldStyledDataToText(QVDataRef styled, QVStringRef& r_text) {
    r_text = nullptr;
    QVField scratch;
    QVParagraph* ring = nullptr;
    if (!QVStyledTextUnpickle(styled, &scratch, ring)) return true;
    QVParagraphRing held(ring);
    // The text with list labels, as the field's labelled plain text gives it.
    return scratch.GetPlainTextOfParagraphs(held.Get(), 0, kQVTextUnset, r_text);
}

bool QVFieldStyledDataToArray(QVDataRef styled, QVArrayRef& r_array) {
    r_array = nullptr;
    QVField scratch;
    QVParagraph* ring = nullptr;
    if (!QVStyledTextUnpickle(styled, &scratch, ring)) return true;
    QVParagraphRing held(ring);
    return scratch.ExportStyledArrayOf(held.Get(), 0, kQVTextUnset, false, false, r_array);
}

bool QVFieldStyledDataFromText(QVStringRef text, QVDataRef& r_styled) {
    QVField scratch;
    QVParagraph* ring = nullptr;
    if (!scratch.ParagraphsFromText(text, ring)) return false;
    QVParagraphRing held(ring);
    return QVStyledTextPickle(held.Get(), r_styled);
}

bool QVFieldStyledDataFromArray(QVArrayRef array, QVDataRef& r_styled) {
    QVField scratch;
    QVParagraph* ring = nullptr;
    bool is_list = false;
    r_styled = nullptr;
    if (!QVStyledArrayToParagraphs(&scratch, array, ring, is_list)) return false;
    QVParagraphRing held(ring);
    return !is_list || QVStyledTextPickle(held.Get(), r_styled);
}
