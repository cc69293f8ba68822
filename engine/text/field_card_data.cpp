// The per-card nodes of fields and buttons and their records.
#include "engine/text/field_card_data.h"

#include <cstring>
#include <new>

#include "engine/objects/io_primitives.h"
#include "engine/objects/record_state.h"
#include "engine/text/paragraph.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace {

// Holds what a control keeps for one card, as raw text, a paragraph ring or a number, and moves it
// between memory and a stream. Raw text stays raw until paragraphs are asked for; it is then split
// once and its block freed. Bit 31 of the id word marks the raw form, so SetParagraphs and
// SetRawText both go through FreeData, which clears the bit before the new form is stored. The
// node owns its ring or block, and a ring leaves it undeleted only through TakeParagraphs.
constexpr uint8_t kTagParagraph = 12;
constexpr uint8_t kTagParagraphWithAttributes = 26;
// The 1-byte prefix counts the NUL.
constexpr size_t kLongestRawText = 254;

QVParagraph* NewEmptyParagraph(QVField* owner) {
    auto paragraph = new (std::nothrow) QVParagraph;
    if (paragraph == nullptr) return nullptr;
    paragraph->SetParent(owner);
    if (!paragraph->ResetBlocks()) {
        delete paragraph;
        return nullptr;
    }
    return paragraph;
}

// The lines of the raw text as paragraphs, none for an empty line; false when memory runs out.
bool SplitRawText(const char* text, QVField* owner, QVParagraph*& r_ring) {
    // "one\n\ntwo\n" gives two paragraphs: the second line feed ends a line of length 0, which is
    // skipped, and the last one starts no further line.
    QVParagraph* ring = nullptr;
    // Deletes the paragraphs built so far on an early return; r_ring is written only after
    // Dismiss.
    QVScopeExit free_ring([&] { QVRingListDeleteAll(ring); });
    const char* cursor = text != nullptr ? text : "";
    while (*cursor != '\0') {
        const char* end = std::strchr(cursor, '\n');
        size_t length = end != nullptr ? size_t(end - cursor) : std::strlen(cursor);
        if (length != 0) {
            QVAutoStringRef line;
            QVParagraph* paragraph = NewEmptyParagraph(owner);
            if (paragraph == nullptr) return false;
            // Appended before it is filled, so the guard also deletes a paragraph whose text could
            // not be set.
            QVRingListAppend(paragraph, ring);
            if (!QVStringCreateWithNativeChars(cursor, length, line.Out()) ||
                !paragraph->SetPlainText(line.Get()))
                return false;
        }
        cursor += length;
        if (*cursor == '\n') ++cursor;
    }
    // Null, empty text and text of line feeds alone end here without a paragraph; the caller still
    // gets a ring of one.
    if (ring == nullptr) {
        ring = NewEmptyParagraph(owner);
        if (ring == nullptr) return false;
    }
    free_ring.Dismiss();
    r_ring = ring;
    return true;
}

}  // namespace

QVCardData::~QVCardData() {
    FreeData();
}

void QVCardData::FreeData() {
    QVMemoryDeallocate(raw_text_);
    raw_text_ = nullptr;
    QVRingListDeleteAll(paragraphs_);
    value_ = 0;
    // The id survives. The bit has to go together with the block, since IsRawText reads the bit
    // and not the pointer.
    id_word_ &= ~kQVCardDataRawText;
}

QVCardData* QVCardData::Copy(const QVCardData& source, QVField* owner) {
    // GetId leaves out bit 31, so the copy starts as not raw; SetRawText sets the bit again below.
    auto copy = new (std::nothrow) QVCardData(source.GetId());
    if (copy == nullptr) return nullptr;
    if (source.IsRawText()) {
        const char* text = source.GetRawText();
        size_t length = text != nullptr ? std::strlen(text) : 0;
        void* block = nullptr;
        if (!QVMemoryAllocate(length + 1, block)) {
            delete copy;
            return nullptr;
        }
        auto bytes = static_cast<char*>(block);
        if (length != 0) std::memcpy(bytes, text, length);
        bytes[length] = '\0';
        copy->SetRawText(bytes);
    } else if (source.paragraphs_ == nullptr) {
        // The number is carried over only for a node without text; beside a ring or raw text it is
        // left behind.
        copy->value_ = source.value_;
    } else {
        QVParagraph* ring = nullptr;
        if (!QVParagraphRingCopy(source.PeekParagraphs(), ring)) {
            delete copy;
            return nullptr;
        }
        (void)QVRingListEach(ring, [&](QVParagraph* paragraph) {
            paragraph->SetParent(owner);
            return true;
        });
        copy->SetParagraphs(ring);
    }
    return copy;
}

QVParagraph* QVCardData::GetParagraphs(QVField* owner) {
    if (IsRawText()) {
        QVParagraph* ring = nullptr;
        // The split is complete before SetParagraphs frees the block it reads from, so a failed
        // split leaves the raw text in place.
        if (!SplitRawText(GetRawText(), owner, ring)) return nullptr;
        SetParagraphs(ring);
    } else if (paragraphs_ == nullptr) {
        paragraphs_ = NewEmptyParagraph(owner);
    }
    return paragraphs_;
}

void QVCardData::SetParagraphs(QVParagraph* ring) {
    // The ring may be the one GetParagraphs handed out; FreeData would delete it just before it is
    // stored again.
    if (ring != nullptr && ring == paragraphs_) return;
    FreeData();
    paragraphs_ = ring;
}

QVParagraph* QVCardData::TakeParagraphs() {
    // Raw text is not converted here: a raw node answers null and keeps its block.
    QVParagraph* ring = paragraphs_;
    paragraphs_ = nullptr;
    return ring;
}

void QVCardData::SetRawText(char* text) {
    // The old data goes even for a null text, which leaves the node empty with bit 31 clear.
    FreeData();
    if (text == nullptr) return;
    raw_text_ = text;
    id_word_ |= kQVCardDataRawText;
}

QVIOStatus QVCardData::Save(QVIOHandle* stream, QVField* owner, bool button,
                            const uint32_t* id_word, uint32_t version, QVStackWriteState& x_state) {
    // A long raw text would lose its end to the prefix, so it goes as paragraphs.
    if (!button && IsRawText() && std::strlen(GetRawText()) > kLongestRawText &&
        GetParagraphs(owner) == nullptr)
        return kQVIOStatusError;
    // A conversion above has cleared bit 31 by now, so the node's own id word agrees with the
    // paragraph records that follow it. Text of 254 bytes still goes raw: with the NUL it counts
    // 255, the most one byte holds.
    QV_TRY_IO(
        QVIOWriteUInt8(button ? kQVRecordTagButtonCardData : kQVRecordTagFieldCardData, stream));
    QV_TRY_IO(QVIOWriteUInt32(id_word != nullptr ? *id_word : id_word_, stream));
    if (button) return QVIOWriteUInt8(value_ != 0 ? 1 : 0, stream);
    if (IsRawText()) return QVIOWriteCString(GetRawText(), stream, 1);
    // The first paragraph that fails ends the walk and its status is the answer. Without
    // paragraphs nothing follows the id word.
    QVIOStatus status = kQVIOStatusOk;
    (void)QVRingListEach(PeekParagraphs(), [&](QVParagraph* paragraph) {
        status = paragraph->Save(stream, version, x_state);
        return status == kQVIOStatusOk;
    });
    return status;
}

QVIOStatus QVCardData::Load(QVIOHandle* stream, QVField* owner, bool button, uint32_t version,
                            QVStackReadState& x_state) {
    FreeData();
    uint32_t word;
    QV_TRY_IO(QVIOReadUInt32(word, stream));
    // Stored whole: for a field, bit 31 as read decides between raw text and paragraph records
    // below.
    id_word_ = word;
    if (button) {
        uint8_t state;
        QV_TRY_IO(QVIOReadUInt8(state, stream));
        value_ = state != 0 ? 1 : 0;
        return kQVIOStatusOk;
    }
    if (IsRawText()) {
        char* text = nullptr;
        QV_TRY_IO(QVIOReadCString(text, stream, 1, x_state.translate_from_mac));
        // An empty raw text stays one, to be written the same.
        if (text == nullptr) {
            void* block = nullptr;
            if (!QVMemoryAllocate(1, block)) return kQVIOStatusError;
            text = static_cast<char*>(block);
            text[0] = '\0';
        }
        SetRawText(text);
        return kQVIOStatusOk;
    }
    QVParagraph* ring = nullptr;
    QVScopeExit free_ring([&] { QVRingListDeleteAll(ring); });
    // No paragraph count is read, so the loop finds the end of the text by reading one tag too
    // many. Reaching the end of the stream at that point ends the text too and is no error.
    for (;;) {
        uint8_t tag;
        QVIOStatus status = QVIOReadUInt8(tag, stream);
        if (status == kQVIOStatusEndOfStream || (status != kQVIOStatusOk && stream->IsAtEnd()))
            break;
        QV_TRY_IO(status);
        if (tag != kTagParagraph && tag != kTagParagraphWithAttributes) {
            QV_TRY_IO(QVIOPutBackField(tag, stream));
            break;
        }
        auto paragraph = new (std::nothrow) QVParagraph;
        if (paragraph == nullptr) return kQVIOStatusError;
        paragraph->SetParent(owner);
        status = paragraph->Load(stream, version, tag == kTagParagraphWithAttributes, x_state);
        // This paragraph is not in the ring yet, so the guard would not delete it.
        if (status != kQVIOStatusOk) {
            delete paragraph;
            return status;
        }
        QVRingListAppend(paragraph, ring);
    }
    free_ring.Dismiss();
    // FreeData emptied the node at the start, so no older ring is overwritten. The ring is null
    // when no paragraph record followed.
    paragraphs_ = ring;
    return kQVIOStatusOk;
}

QVCardData* QVCardDataFind(QVCardData* ring, uint32_t id) {
    QVCardData* found = nullptr;
    (void)QVRingListEach(ring, [&](QVCardData* node) {
        // The walk stops at the first match, so of two nodes with the same id the one nearer the
        // front is found.
        if (node->GetId() == id) found = node;
        return found == nullptr;
    });
    return found;
}
