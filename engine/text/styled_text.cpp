// The styled-text container, its record and its pickles.
#include "engine/text/styled_text.h"

#include <new>

#include "engine/objects/io_primitives.h"
#include "engine/objects/object_record.h"
#include "engine/objects/visitor.h"
#include "engine/stacks/object_pickle.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"

namespace {

constexpr uint8_t kTagParagraph = 12;
constexpr uint8_t kTagParagraphWithAttributes = 26;

// Finds the container among what an unpickling gave.
class StyledTextFinder final : public QVObjectVisitor {
public:
    bool OnStyledText(QVObject* text) override {
        found = static_cast<QVStyledText*>(text);
        return true;
    }

    QVStyledText* found = nullptr;
};

QVObject* CreateStyledText() {
    return new (std::nothrow) QVStyledText;
}

}  // namespace

bool QVStyledText::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnStyledText(this);
}

bool QVStyledText::VisitChildren(uint32_t, uint32_t, QVObjectVisitor& visitor) {
    return QVRingListEach(paragraphs_.Get(),
                          [&](QVParagraph* paragraph) { return paragraph->Visit(0, visitor); });
}

QVIOStatus QVStyledText::Save(QVIOHandle* stream, uint32_t, bool, uint32_t version,
                              QVStackWriteState& x_state) {
    QV_TRY_IO(QVIOWriteUInt8(kQVRecordTagStyledText, stream));
    QVIOStatus status = kQVIOStatusOk;
    (void)QVRingListEach(paragraphs_.Get(), [&](QVParagraph* paragraph) {
        status = paragraph->Save(stream, version, x_state);
        return status == kQVIOStatusOk;
    });
    return status;
}

QVIOStatus QVStyledText::Load(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    QVObject* owner = GetOwner();
    QVField* field = owner != nullptr && owner->GetType() == kQVObjectKindField
                         ? static_cast<QVField*>(owner)
                         : nullptr;
    QVParagraph* ring = nullptr;
    QVScopeExit free_ring([&] { QVRingListDeleteAll(ring); });
    for (;;) {
        uint8_t tag = 0;
        QVIOStatus status = QVIOReadUInt8(tag, stream);
        // The end of the stream ends the list as another tag does.
        if (status == kQVIOStatusEndOfStream) break;
        QV_TRY_IO(status);
        if (tag != kTagParagraph && tag != kTagParagraphWithAttributes) {
            QV_TRY_IO(QVIOSeekRelative(-1, stream));
            break;
        }
        auto paragraph = new (std::nothrow) QVParagraph;
        if (paragraph == nullptr) return kQVIOStatusError;
        paragraph->SetParent(field);
        status = paragraph->Load(stream, version, tag == kTagParagraphWithAttributes, x_state);
        if (status != kQVIOStatusOk) {
            delete paragraph;
            return status;
        }
        QVRingListAppend(paragraph, ring);
    }
    free_ring.Dismiss();
    paragraphs_.Reset(ring);
    return kQVIOStatusOk;
}

QVParagraph* QVStyledText::TakeParagraphs(QVField* field) {
    QVParagraph* ring = paragraphs_.Take();
    (void)QVRingListEach(ring, [&](QVParagraph* paragraph) {
        paragraph->SetParent(field);
        return true;
    });
    return ring;
}

bool QVStyledTextPickle(const QVParagraph* ring, QVDataRef& r_data) {
    QVParagraph* copy = nullptr;
    if (!QVParagraphRingCopy(ring, copy)) return false;
    QVStyledText container;
    container.SetParagraphs(copy);
    return QVObjectPickleToData(&container, 0, r_data);
}

bool QVStyledTextUnpickle(QVDataRef data, QVField* field, QVParagraph*& r_ring) {
    QVObject* objects = QVObjectUnpickle(data, nullptr);
    if (objects == nullptr) return false;
    StyledTextFinder finder;
    bool one = objects->next == objects && objects->VisitSelf(finder) && finder.found != nullptr;
    if (one) r_ring = finder.found->TakeParagraphs(field);
    QVObjectPickleDeleteObjects(objects);
    return one;
}

void QVStyledTextRegisterClass() {
    QVObjectRecordRegisterObjectClass(kQVRecordTagStyledText, CreateStyledText);
}
