// The styled-text container: a ring of paragraphs carried on its own for a conversion or a
// clipboard transfer. Its record is the byte 25 and the paragraphs' records; the clipboard's
// styled text is its object pickle.
#pragma once

#include "engine/objects/object.h"
#include "engine/text/paragraph.h"
#include "foundation/value.h"

class QVField;

class QVStyledText : public QVObject {
public:
    QVStyledText() = default;
    QVStyledText(const QVStyledText&) = delete;
    QVStyledText& operator=(const QVStyledText&) = delete;
    // The paragraphs go with it.
    ~QVStyledText() override = default;

    bool VisitSelf(QVObjectVisitor& visitor) override;
    // Each paragraph with its runs, stopping at the first false.
    bool VisitChildren(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor) override;
    // The byte 25, then the paragraph records; nothing after.
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) override;
    // After the byte 25: paragraph records while the next byte is 12 or 26; that byte is left
    // unread. A paragraph that fails to load is dropped and its status given back.
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version,
                                  QVStackReadState& x_state) override;

    // Takes the ring over; the paragraphs held before go.
    void SetParagraphs(QVParagraph* ring) { paragraphs_.Reset(ring); }
    QVParagraph* GetParagraphs() const { return paragraphs_.Get(); }
    // Gives the ring up to the field (none for none), which every paragraph then belongs to;
    // the container is empty after.
    QVParagraph* TakeParagraphs(QVField* field);

private:
    QVParagraphRing paragraphs_;
};

// A pickle of copies of the ring's paragraphs as styled text, in the newest format. False
// when it could not be made.
[[nodiscard]] bool QVStyledTextPickle(const QVParagraph* ring, QVDataRef& r_data);
// The paragraphs of a styled-text pickle, the field theirs (none for none). False, with
// nothing made, for bytes that are no such pickle or when memory runs out.
[[nodiscard]] bool QVStyledTextUnpickle(QVDataRef data, QVField* field, QVParagraph*& r_ring);

// Registers the container's class with the readers of object records.
void QVStyledTextRegisterClass();
