// Fields, so far without their text.
#include "engine/text/field.h"

#include <new>

#include "engine/objects/globals.h"
#include "engine/objects/visitor.h"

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
    clone->SetId(id_);
    clone->SetOwner(owner);
    return clone;
}

bool QVField::Find(QVExecContext&, uint32_t, uint32_t, QVStringRef, uint32_t) {
    // STAND-IN(text): fields hold no text until styled text exists, so nothing is found.
    return false;
}

void QVField::ClearFound() {
    if (gQVFoundField != nullptr && gQVFoundField->Get() == this)
        QVObjectHandleClear(gQVFoundField);
}

void QVField::ShowFound() {
    // STAND-IN(text): no text is shown, so there is nothing to scroll to.
}

void QVField::Unselect() {
    // STAND-IN(text): fields hold no selection until styled text exists.
}

bool QVField::CopySelectedText(QVStringRef& r_text) const {
    // STAND-IN(text): fields hold no text, so nothing is selected.
    r_text = QVValueRetain(kQVEmptyString);
    return true;
}

uint32_t QVField::GetFirstHilitedLine() const {
    // STAND-IN(text): fields hold no lines, so none is hilited and the count is 0.
    return 0;
}
