// The card's record and its object pointers' records, and the records of a card's controls.
#include <new>

#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"

namespace {

// Files older than this keep no ink or transparency for cards.
constexpr uint32_t kOpaqueCardsBefore = 2700;
constexpr uint8_t kCopyInk = 3;

}  // namespace

// A tag byte followed by the id. QVCard::Save writes the same two fields itself and QVCard::Load
// reads them back, so a change of layout has to be made in all three places.
QVIOStatus QVObjectPointer::Save(QVIOHandle* stream) const {
    QVIOStatus status = QVIOWriteUInt8(kQVRecordTagObjectPointer, stream);
    return status == kQVIOStatusOk ? QVIOWriteUInt32(id_, stream) : status;
}

// Writes the tag, the common record, the property sets and then one record for each pointer. Load
// takes them in that order, except for the tag, which it does not read itself.
QVIOStatus QVCard::Save(QVIOHandle* stream, uint32_t part_id, bool force_extended, uint32_t version,
                        QVStackWriteState& x_state) {
    // The pointers' nodes are read after the card's own record: asked for now, they come in
    // meanwhile.
    if (pointers_ != nullptr) {
        __builtin_prefetch(pointers_->next);
        __builtin_prefetch(pointers_->prev);
    }
    QVIOStatus status = QVIOWriteUInt8(kQVRecordTagCard, stream);
    if (status != kQVIOStatusOk) return status;
    bool old = version < kOpaqueCardsBefore;
    bool was_opaque = (flags_ & kQVObjectFlagOpaque) != 0;
    // Set only while the common record is written, so that a file in the older form shows the card
    // as opaque whatever its present state.
    if (old) flags_ |= kQVObjectFlagOpaque;
    status = QVObject::Save(stream, part_id, force_extended, version, x_state);
    if (old) {
        // Undone before the status is tested, so a failed write also leaves the flag as it was.
        if (!was_opaque) flags_ &= ~kQVObjectFlagOpaque;
        ink_ = kCopyInk;
    }
    if (status != kQVIOStatusOk) return status;
    if ((status = SavePropertySets(stream, version)) != kQVIOStatusOk) return status;
    QVObjectPointer* head = pointers_;
    if (head == nullptr) return kQVIOStatusOk;
    // The pointers' records, as each one's Save writes it, go a run of them at a time.
    QVIOFieldRun records;
    uint32_t gathered = 0;
    QVObjectPointer* pointer = head;
    do {
        records.PutUInt8(kQVRecordTagObjectPointer);
        records.PutUInt32(pointer->GetId());
        // The status is assigned only when the run is full. Thirty pointers go out as 12, 12 and,
        // by the write after the loop, the last 6.
        if (++gathered == 12 && (status = records.Write(stream)) != kQVIOStatusOk) return status;
        if (gathered == 12) gathered = 0;
        pointer = pointer->Next();
    } while (pointer != head);
    return records.Write(stream);
}

// The card adds no block of its own class to the extended data. LoadExtendedData mirrors this, so
// the two have to change together.
QVIOStatus QVCard::SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                    uint32_t version) {
    return SaveExtendedDataNoClassBlock(stream, part_id, version);
}

QVIOStatus QVCard::LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                    uint32_t length) {
    return LoadExtendedDataNoClassBlock(stream, version, length);
}

QVIOStatus QVCard::Load(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    // One reader across the common record and the pointers' records after it.
    QVIORecordReader record(stream);
    QVIOStatus status = LoadRecord(record, version, x_state);
    if (status != kQVIOStatusOk) return status;
    if (version < kOpaqueCardsBefore) {
        flags_ |= kQVObjectFlagOpaque;
        ink_ = kCopyInk;
    }
    // Whatever vertical position the record held, a loaded card sits at the top.
    rect_.y = 0;
    if ((status = LoadPropertySets(record, version, x_state)) != kQVIOStatusOk) return status;
    // The number of pointers is not stored. The loop ends at the first tag of another kind, which
    // is put back so that whoever reads the next record still finds it.
    for (;;) {
        uint8_t tag;
        if ((status = record.Read(tag)) != kQVIOStatusOk) return status;
        if (tag != kQVRecordTagObjectPointer) return record.PutBack(tag);
        auto pointer = new (std::nothrow) QVObjectPointer;
        if (pointer == nullptr) return kQVIOStatusError;
        // As the pointer's own Load reads it.
        uint32_t id;
        if ((status = record.Read(id)) != kQVIOStatusOk) {
            // The pointer has not joined the ring yet, so nothing else would free it. Once it is
            // appended it belongs to the card, and a later error leaves it there.
            delete pointer;
            return status;
        }
        pointer->SetId(id);
        pointer->SetOwner(this);
        // An id does not tell whether its control is a group, so the card can no longer claim to
        // have no groups.
        no_group_pointers_ = false;
        // Appending keeps the order of the file, which is also the order in which Save walks the
        // ring.
        QVRingListAppend(pointer, pointers_);
    }
}

// Writes the controls themselves in ring order, leaving out a pointer that has none. The first
// failure ends the walk.
QVIOStatus QVCard::SaveControls(QVIOHandle* stream, uint32_t version, QVStackWriteState& x_state) {
    QVObjectPointer* head = pointers_;
    if (head == nullptr) return kQVIOStatusOk;
    QVObjectPointer* pointer = head;
    do {
        QVControl* control = pointer->Get();
        if (control != nullptr) {
            QVIOStatus status = control->Save(stream, 0, false, version, x_state);
            if (status != kQVIOStatusOk) return status;
        }
        pointer = pointer->Next();
    } while (pointer != head);
    return kQVIOStatusOk;
}

// Reads one control for each pointer in the ring, so the pointers must have been loaded before.
// Controls are matched to pointers by order, not by id.
QVIOStatus QVCard::LoadControls(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    QVObjectPointer* head = pointers_;
    if (head == nullptr) return kQVIOStatusOk;
    QVObjectPointer* pointer = head;
    do {
        uint8_t tag;
        QVIOStatus status = QVIOReadInteger(tag, stream);
        QVControl* control = nullptr;
        if (status == kQVIOStatusOk)
            status = QVObjectRecordLoadControl(tag, stream, version, x_state, control);
        // Has to come before control is used, as it stays null until a load has succeeded.
        if (status != kQVIOStatusOk) return status;
        if (control->GetType() == kQVObjectKindGroup) no_group_pointers_ = false;
        pointer->SetObject(control);
        pointer = pointer->Next();
    } while (pointer != head);
    return kQVIOStatusOk;
}
