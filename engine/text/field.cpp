// Fields: the control and the operations that need nothing of its text.
#include "engine/text/field.h"

#include <new>

#include "engine/objects/globals.h"
#include "engine/objects/visitor.h"

QVField::~QVField() {
    // A composition never outlives its field.
    if (gQVComposition.field == this) gQVComposition = QVComposition{};
}

uint32_t QVField::GetType() const {
    return kQVObjectKindField;
}

const char* QVField::GetTypeName() const {
    return "field";
}

bool QVField::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnField(this);
}

QVControl* QVField::Clone(QVObject* owner) {
    auto clone = new (std::nothrow) QVField(*this);
    if (clone == nullptr) return nullptr;
    // The copied paragraphs are the clone's; a copy that ran out of memory has none.
    if (clone->GetParagraphs() == nullptr && GetParagraphs() != nullptr) {
        delete clone;
        return nullptr;
    }
    (void)QVRingListEach(clone->GetParagraphs(), [&](QVParagraph* paragraph) {
        paragraph->SetParent(clone);
        return true;
    });
    clone->SetId(id_);
    clone->SetOwner(owner);
    return clone;
}

bool QVField::Find(QVExecContext&, uint32_t, uint32_t, QVStringRef, uint32_t) {
    // STAND-IN(field-editing): no search of the text is built yet (its modes and found ranges), so
    // nothing is found.
    return false;
}

void QVField::ClearFound() {
    if (gQVFoundField != nullptr && gQVFoundField->Get() == this)
        QVObjectHandleClear(gQVFoundField);
}

void QVField::ShowFound() {
    // STAND-IN(field-layout): no text is laid out or shown yet, so there is nothing to scroll to.
}

uint32_t QVField::GetFirstHilitedLine() const {
    // STAND-IN(field-editing): list fields hilite no lines yet, so none is hilited (0).
    return 0;
}

bool QVField::ImageSourceChanged(QVObject* image, bool going_away) {
    bool shown = false;
    (void)QVRingListEach(GetParagraphs(), [&](QVParagraph* paragraph) {
        shown = paragraph->ForgetImage(image, going_away) || shown;
        return true;
    });
    // STAND-IN(field-layout): the text is laid out again and redrawn once fields draw it.
    return shown;
}
