// Fields: the control and the operations that need nothing of its text.
#include "engine/text/field.h"

#include <cstring>
#include <new>

#include "engine/objects/globals.h"
#include "engine/objects/visitor.h"
#include "foundation/value.h"

QVField::QVField() {
    flags_ = kQVFieldFlagsNew;
    left_margin_ = right_margin_ = top_margin_ = bottom_margin_ = kQVFieldMargin;
}

QVField::QVField(const QVField& source)
    : QVFieldBase(source),
      first_indent_(source.first_indent_),
      text_direction_(source.text_direction_),
      cursor_movement_(source.cursor_movement_),
      keyboard_types_(source.keyboard_types_),
      scrollbar_width_(source.scrollbar_width_) {
    // A copy that runs out of memory has no text at all, which Clone refuses.
    bool copied = true;
    (void)QVRingListEach(source.card_data_, [&](QVCardData* node) {
        QVCardData* copy = QVCardData::Copy(*node, this);
        copied = copy != nullptr;
        if (copied) QVRingListAppend(copy, card_data_);
        return copied;
    });
    if (!copied) QVRingListDeleteAll(card_data_);
    if (!SetTabStops(source.tab_stops_, source.tab_stop_count_) ||
        !SetTabAlignments(source.tab_alignments_, source.tab_alignment_count_))
        QVRingListDeleteAll(card_data_);
    if (source.label_ != nullptr) label_ = QVValueRetain(source.label_);
}

QVField::~QVField() {
    // A composition never outlives its field.
    if (gQVComposition.field == this) gQVComposition = QVComposition{};
    while (open_count_ > 0)
        Close();
    DeleteCardData();
    delete[] tab_stops_;
    delete[] tab_alignments_;
    if (label_ != nullptr) QVValueRelease(label_);
}

bool QVField::SetTabStops(const uint16_t* stops, uint16_t count) {
    uint16_t* copy = nullptr;
    if (count != 0) {
        copy = new (std::nothrow) uint16_t[count];
        if (copy == nullptr) return false;
        std::memcpy(copy, stops, count * sizeof(uint16_t));
    }
    delete[] tab_stops_;
    tab_stops_ = copy;
    tab_stop_count_ = count;
    SetFlags(count != 0, kQVFieldFlagTabStops);
    return true;
}

bool QVField::SetTabAlignments(const int32_t* alignments, uint16_t count) {
    int32_t* copy = nullptr;
    if (count != 0) {
        copy = new (std::nothrow) int32_t[count];
        if (copy == nullptr) return false;
        std::memcpy(copy, alignments, count * sizeof(int32_t));
    }
    delete[] tab_alignments_;
    tab_alignments_ = copy;
    tab_alignment_count_ = count;
    return true;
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
    // A copy that ran out of memory has no per-card text.
    if (clone->card_data_ == nullptr && card_data_ != nullptr) {
        delete clone;
        return nullptr;
    }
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
