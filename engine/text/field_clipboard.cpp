// A field's text on the clipboards, the clipboard's conversions of styled text, and the chunk
// descriptions of character ranges.
#include <limits>

#include "engine/objects/input_state.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/clipboard.h"
#include "engine/script/exec_context.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/object_kinds.h"
#include "engine/script/property.h"
#include "engine/text/field.h"
#include "engine/text/paragraph_bridge.h"
#include "engine/text/styled_conversions.h"
#include "engine/text/styled_text.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_index.h"

namespace {

constexpr int32_t kWholeText = std::numeric_limits<int32_t>::max();

}  // namespace

// ---- Copy and cut -------------------------------------------------------------------------

bool QVField::GetSelectionAsStyledData(QVDataRef& r_data) const {
    QVParagraphList pieces = CopySelectedParagraphs();
    if (pieces.empty()) return false;
    QVStyledText styled(const_cast<QVField*>(this));
    styled.SetParagraphs(std::move(pieces));
    return styled.Pack(r_data);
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
    if (!HasSelection()) return true;
    if (!CopySelection()) return false;
    DeleteSelection();
    SendMessage(QVNAME("textChanged"), nullptr);
    return true;
}

bool QVField::CopyTextRange(uint32_t, int32_t start, int32_t end) {
    // STAND-IN(field-text): every card shows the one text the field holds, so the card is not
    // looked up.
    SelectRange(start, end);
    return CopySelection();
}

bool QVField::CutTextRange(uint32_t, int32_t start, int32_t end) {
    SelectRange(start, end);
    return CutSelection();
}

// ---- Chunk descriptions -------------------------------------------------------------------

namespace {

// Characters (grapheme clusters) before a code-unit offset, each paragraph end counting one.
int32_t CharsBefore(const QVParagraphList& paragraphs, int32_t offset) {
    int32_t paragraph, inside;
    QVParagraphListLocate(paragraphs, offset, paragraph, inside);
    int64_t chars = 0;
    for (int32_t i = 0; i <= paragraph; ++i) {
        const QVTextParagraph& p = paragraphs[size_t(i)];
        uint32_t units = i == paragraph ? uint32_t(inside) : uint32_t(p.GetLength());
        QVAutoStringRef text;
        QVRange mapped{0, units};  // kept when the text cannot be made
        if (units != 0 && QVStringCreateWithChars(p.text.data(), units, text.Out()))
            (void)QVStringUnmapIndices(text, kQVStringIndexGraphemes, QVRange{0, units}, mapped);
        chars += mapped.length + (i == paragraph ? 0 : 1);
    }
    // An offset past the last paragraph's end counts its line break too.
    if (offset > QVParagraphListCountChars(paragraphs) - 1) chars += 1;
    return int32_t(chars);
}

}  // namespace

bool QVField::DescribeCharRange(int32_t start, int32_t end, QVStringRef& r_text, bool in_chars) {
    if (!in_chars) {
        start = CharsBefore(paragraphs_, start);
        end = CharsBefore(paragraphs_, end);
    }
    QVExecContext context;
    uint32_t number = 0;
    if (!GetPropertyUnsigned(context, 0, kQVPropertyNumber, false, number)) number = 0;
    // "card field" only for a field right on a card of a stack with HyperCard addressing.
    bool card_word = false;
    QVObject* owner = GetOwner();
    if (owner != nullptr && owner->GetType() != kQVObjectKindGroup) {
        QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(GetStackHandle());
        QVStackBase* as_stack = QVAsStack(stack.Get());
        card_word = as_stack != nullptr && as_stack->UsesHCAddressing();
    }
    return QVStringFormat(
        r_text, card_word ? "char %d to %d of card field %u" : "char %d to %d of field %u",
        start + 1, end, number);
}

// ---- Pasting ------------------------------------------------------------------------------

// Defined here, beside the paragraphs it makes; the clipboard itself never calls it.
bool QVClipboard::CopyAsParagraphs(QVField* field, QVParagraphList& r_paragraphs) {
    QVClipboardLock lock(this);
    QVAutoDataRef styled;
    if (CopyAsStyledText(styled.Out())) {
        // Data another program put there may not unpack: the text is read instead.
        QVStyledText container(field);
        if (container.Unpack(styled)) {
            r_paragraphs = container.TakeParagraphs(field);
            return true;
        }
    }
    QVAutoStringRef text;
    return CopyAsText(text.Out()) && field->ImportPlainText(text, r_paragraphs);
}

// ---- The clipboard's conversions ----------------------------------------------------------
// Packed data that does not unpack (another program's) and what is no styled array give
// nothing to convert: true with none.

bool QVFieldStyledDataToText(QVDataRef styled, QVStringRef& r_text) {
    QVStyledText container;
    r_text = nullptr;
    if (!container.Unpack(styled)) return true;
    // The text with list labels, as the field's labelled plain text gives it.
    QVField scratch;
    QVParagraph* ring = nullptr;
    if (!QVParagraphRingFromList(container.GetParagraphs(), &scratch, ring)) return false;
    bool made = scratch.GetPlainTextOfParagraphs(ring, 0, kQVTextUnset, r_text);
    QVRingListDeleteAll(ring);
    return made;
}

bool QVFieldStyledDataToArray(QVDataRef styled, QVArrayRef& r_array) {
    QVStyledText container;
    r_array = nullptr;
    if (!container.Unpack(styled)) return true;
    QVField scratch;
    return scratch.ExportStyledArray(container.GetParagraphs(), 0, kWholeText, false, 0, r_array);
}

bool QVFieldStyledDataFromText(QVStringRef text, QVDataRef& r_styled) {
    QVField scratch;
    QVStyledText container;
    QVParagraphList paragraphs;
    if (!scratch.ImportPlainText(text, paragraphs)) return false;
    container.SetParagraphs(std::move(paragraphs));
    return container.Pack(r_styled);
}

bool QVFieldStyledDataFromArray(QVArrayRef array, QVDataRef& r_styled) {
    QVField scratch;
    QVStyledText container;
    QVParagraphList paragraphs;
    r_styled = nullptr;
    if (!scratch.ImportStyledArray(array, paragraphs)) return true;
    container.SetParagraphs(std::move(paragraphs));
    return container.Pack(r_styled);
}
