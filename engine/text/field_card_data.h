// What a control keeps for one card: a field's text, a button's hilite.
#pragma once

#include <cstdint>

#include "engine/objects/ring_list.h"
#include "engine/platform/io_handle.h"

class QVField;
class QVParagraph;
struct QVStackReadState;
struct QVStackWriteState;

// Bit 31 of the id word: the data is raw native text, not yet paragraphs.
constexpr uint32_t kQVCardDataRawText = 0x80000000u;

// The records of the nodes: a field's text, a button's hilite.
enum : uint8_t {
    kQVRecordTagButtonCardData = 9,
    kQVRecordTagFieldCardData = 11,
};

class QVCardData : public QVRingListNode {
public:
    explicit QVCardData(uint32_t id = 0) : id_word_(id & ~kQVCardDataRawText) {}
    QVCardData(const QVCardData&) = delete;
    QVCardData& operator=(const QVCardData&) = delete;
    // Frees the raw text or deletes the paragraphs.
    ~QVCardData() override;

    // A copy for a new owner: its paragraphs copied and theirs (none for none); raw text stays
    // raw. None when memory runs out.
    static QVCardData* Copy(const QVCardData& source, QVField* owner);

    uint32_t GetId() const { return id_word_ & ~kQVCardDataRawText; }
    // Keeps bit 31.
    void SetId(uint32_t id) {
        id_word_ = (id_word_ & kQVCardDataRawText) | (id & ~kQVCardDataRawText);
    }
    uint32_t GetIdWord() const { return id_word_; }
    bool IsRawText() const { return (id_word_ & kQVCardDataRawText) != 0; }
    bool HasData() const { return paragraphs_ != nullptr || raw_text_ != nullptr || value_ != 0; }

    // The text as paragraphs of the owner: raw text is split at line feeds (runs of them make
    // no empty paragraphs); a node without data gets one empty paragraph. None only when memory
    // runs out (the data then as it was).
    QVParagraph* GetParagraphs(QVField* owner);
    // The ring held, none for raw text or none.
    QVParagraph* PeekParagraphs() const { return paragraphs_; }
    // Stores a ring (the one before goes) and clears bit 31.
    void SetParagraphs(QVParagraph* ring);
    // Hands the ring held over to the caller; the node keeps none.
    QVParagraph* TakeParagraphs();
    // Takes a QVMemoryAllocate block of NUL-terminated native text (none for none) as raw text.
    void SetRawText(char* text);
    const char* GetRawText() const { return raw_text_; }

    // A button's hilite on the card.
    bool GetState() const { return value_ != 0; }
    void SetState(bool state) { value_ = state ? 1 : 0; }
    // A field's vertical scroll on the card.
    int32_t GetScroll() const { return value_; }
    void SetScroll(int32_t scroll) { value_ = scroll; }

    // Tag 11 (a field's) or 9 (with a button's hilite byte), the id word (id_word when given,
    // else its own), then the raw text or the paragraphs' records. A raw text of 255 bytes or
    // more, which the 1-byte prefix would cut, is written as paragraphs.
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, QVField* owner, bool button,
                                  const uint32_t* id_word, uint32_t version,
                                  QVStackWriteState& x_state);
    // The record after its tag: the paragraphs, theirs, while the next tag is 12 or 26; the
    // other tag is given back.
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, QVField* owner, bool button, uint32_t version,
                                  QVStackReadState& x_state);

private:
    void FreeData();

    uint32_t id_word_;
    // The data word: owned paragraphs, or raw text (a QVMemoryAllocate block, with bit 31),
    // or a number (a button's hilite, a field's scroll).
    QVParagraph* paragraphs_ = nullptr;
    char* raw_text_ = nullptr;
    int32_t value_ = 0;
};

// The node of a card id in a ring, none when it has none.
QVCardData* QVCardDataFind(QVCardData* ring, uint32_t id);
