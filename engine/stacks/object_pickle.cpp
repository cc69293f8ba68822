// Object pickles over the stack-file records.
#include "engine/stacks/object_pickle.h"

#include <new>

#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"
#include "engine/objects/script_key.h"
#include "engine/objects/visitor.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_file.h"
#include "foundation/auto_ref.h"

class QVObjectPickle {
public:
    QVObjectPickle(QVIOHandle* stream, bool old_format) : stream(stream), old_format(old_format) {}
    QVObjectPickle(const QVObjectPickle&) = delete;
    QVObjectPickle& operator=(const QVObjectPickle&) = delete;
    ~QVObjectPickle() {
        if (stream != nullptr) stream->Close();
    }

    // Closing a memory handle frees it.
    QVIOHandle* stream;
    bool old_format;
};

namespace {

constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kSectionPrefix = 12;
constexpr uint32_t kOldestPickle = 2700;
constexpr uint32_t kSecondCopy = 5500;
constexpr uint32_t kThirdCopy = 7000;
// Per-card data of these stays shared by every card.
constexpr uint32_t kFieldSharedText = 0x100000;
constexpr uint32_t kButtonSharedHilite = 0x10000;

QVIOStatus WriteBigEndian32(uint32_t value, QVIOHandle* handle) {
    uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                        uint8_t(value)};
    return QVIOWrite(bytes, 1, 4, handle);
}

uint32_t ReadBigEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
           uint32_t(bytes[3]);
}

QVIOStatus WriteHeader(uint32_t version, QVIOHandle* handle) {
    const uint8_t* header = nullptr;
    uint32_t length = 0;
    QVStackFileHeaderForVersion(version, header, length);
    return QVIOWrite(header, 1, length, handle);
}

// The tags a pickle may hold besides stacks and cards.
bool IsPickledTag(uint8_t tag) {
    return QVRecordTagIsControl(tag) || tag == kQVRecordTagStyledText;
}

// The card whose id pasted per-card content takes.
uint32_t DestinationCardId(QVObject* destination) {
    if (destination == nullptr) return 0;
    if (destination->GetType() == kQVObjectKindCard) return destination->GetId();
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(destination->GetStackHandle());
    QVObject* card = stack.Get() != nullptr ? QVStackCurrentCard(stack.Get()) : nullptr;
    return card != nullptr ? card->GetId() : 0;
}

// Unshared per-card data of fields and buttons moves from card 0 to the card.
class RekeyVisitor : public QVObjectVisitor {
public:
    explicit RekeyVisitor(uint32_t card_id) : card_id_(card_id) {}
    bool OnField(QVObject* field) override { return Rekey(field, kFieldSharedText); }
    bool OnButton(QVObject* button) override { return Rekey(button, kButtonSharedHilite); }

private:
    bool Rekey(QVObject* object, uint32_t shared) {
        if ((object->GetFlags() & shared) != 0 || object->GetType() < kQVObjectKindGroup)
            return true;
        auto control = static_cast<QVControl*>(object);
        if (void* data = control->GetCardData(0, true)) control->SetCardData(card_id_, data);
        return true;
    }

    uint32_t card_id_;
};

void DeleteObject(QVObject* object) {
    if (object->GetType() == kQVObjectKindCard) {
        auto card = static_cast<QVCard*>(object);
        QVObjectPointer* head = card->GetObjectPointers();
        QVObjectPointer* pointer = head;
        if (head != nullptr) {
            do {
                QVControl* control = pointer->Get();
                pointer = pointer->Next();
                delete control;
            } while (pointer != head);
        }
    }
    delete object;
}

QVIOStatus ReadRecord(QVIOHandle* handle, uint32_t version, uint8_t tag, QVStackReadState& x_state,
                      QVObject*& r_object) {
    if (tag == kQVRecordTagStack || tag == kQVRecordTagProtectedStack) {
        QVStack* stack = nullptr;
        if (!QVStackCreate(stack)) return kQVIOStatusError;
        r_object = stack;
        QV_TRY_IO(stack->LoadStackRecord(handle, version, tag, x_state));
        return stack->LoadSubstacks(handle, version, x_state);
    }
    if (tag == kQVRecordTagCard) {
        auto card = new (std::nothrow) QVCard;
        if (card == nullptr) return kQVIOStatusError;
        r_object = card;
        QV_TRY_IO(card->Load(handle, version, x_state));
        return card->LoadControls(handle, version, x_state);
    }
    if (tag == kQVRecordTagAudioClip || tag == kQVRecordTagVideoClip) {
        QVObject* clip = gQVStackCreateClip != nullptr ? gQVStackCreateClip(tag) : nullptr;
        if (clip == nullptr) return kQVIOStatusError;
        r_object = clip;
        return clip->Load(handle, version, x_state);
    }
    if (tag == kQVRecordTagStyledText)
        return QVObjectRecordLoadObject(tag, handle, version, x_state, r_object);
    if (!IsPickledTag(tag)) return kQVIOStatusError;
    QVControl* control = nullptr;
    QV_TRY_IO(QVObjectRecordLoadControl(tag, handle, version, x_state, control));
    r_object = control;
    return kQVIOStatusOk;
}

}  // namespace

extern "C" {

QVObjectPickle* QVObjectPickleCreate(bool old_format) {
    auto stream = new (std::nothrow) QVMemoryIOHandle;
    if (stream == nullptr) return nullptr;
    stream->AllowInlineFields();
    auto pickle = new (std::nothrow) QVObjectPickle(stream, old_format);
    if (pickle == nullptr) stream->Close();
    return pickle;
}

void QVObjectPickleAddObject(QVObjectPickle* pickle, QVObject* object, uint32_t part_id) {
    if (pickle == nullptr || object == nullptr) return;
    QVIOHandle* stream = pickle->stream;
    bool triple = pickle->old_format && object->ComputeMinimumFileVersion() <= kThirdCopy;
    uint32_t version = triple ? kOldestPickle : kQVStackFileNewestVersion;
    if (WriteHeader(version, stream) == kQVIOStatusOk &&
        WriteBigEndian32(0, stream) == kQVIOStatusOk) {
        uint64_t start = QVIOTell(stream);
        bool whole = QVObjectPickleWriteObject(stream, version, object, part_id) == kQVIOStatusOk;
        if (whole && triple)
            whole =
                QVObjectPickleWriteObject(stream, kSecondCopy, object, part_id) == kQVIOStatusOk;
        // Readers that know 7000 fall back on the copies before it.
        if (whole && triple)
            whole = QVObjectPickleWriteObject(stream, kThirdCopy, object, part_id) == kQVIOStatusOk;
        uint64_t length = QVIOTell(stream) - start;
        if (whole && length <= UINT32_MAX) {
            uint8_t bytes[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8),
                                uint8_t(length)};
            // Within the memory stream's bytes: cannot fail.
            (void)QVIOWriteAt(bytes, 4, start - 4, stream);
        }
    }
}

void QVObjectPickleFinish(QVObjectPickle* pickle, QVDataRef& r_data) {
    r_data = nullptr;
    if (pickle == nullptr) return;
    void* bytes = nullptr;
    uint32_t length = 0;
    QVIOStatus taken = QVIOTakeMemoryContents32(pickle->stream, bytes, length);
    // Taking the contents closed the stream.
    pickle->stream = nullptr;
    if (taken == kQVIOStatusOk) {
        if (length == 0 || !QVDataCreateWithBytesAndRelease(bytes, length, r_data)) {
            QVMemoryDeallocate(bytes);
            r_data = nullptr;
        }
    }
    delete pickle;
}

bool QVObjectPickleToData(QVObject* object, uint32_t part_id, QVDataRef& r_data) {
    QVObjectPickle* pickle = QVObjectPickleCreate(false);
    if (pickle == nullptr) return false;
    QVObjectPickleAddObject(pickle, object, part_id);
    QVObjectPickleFinish(pickle, r_data);
    return r_data != nullptr;
}

QVIOStatus QVObjectPickleWriteObject(QVIOHandle* handle, uint32_t version, QVObject* object,
                                     uint32_t part_id) {
    // A pickle is never scrambled, whatever record is being written around it.
    QVScriptKeyScope key(nullptr);
    QVStackWriteState state;
    QV_TRY_IO(QVIOWriteUInt8(0, handle));
    if (!state.fonts.Build(object)) return kQVIOStatusError;
    QV_TRY_IO(state.fonts.Write(handle, version));
    QV_TRY_IO(object->Save(handle, part_id, false, version, state));
    if (object->GetType() == kQVObjectKindCard)
        QV_TRY_IO(static_cast<QVCard*>(object)->SaveControls(handle, version, state));
    return QVIOWriteUInt8(0, handle);
}

QVIOStatus QVObjectPickleReadObject(QVIOHandle* handle, uint32_t version, QVObject* destination,
                                    QVObject*& r_object) {
    r_object = nullptr;
    // Nor is it read with the key of a protected stack being read around it.
    QVScriptKeyScope key(nullptr);
    uint8_t character_set = 0;
    uint8_t tag = 0;
    QV_TRY_IO(QVIOReadUInt8(character_set, handle));
    QVStackReadState state;
    state.translate_from_mac = character_set != 0;
    QV_TRY_IO(state.fonts.Read(handle, version, state.translate_from_mac));
    QV_TRY_IO(QVIOReadUInt8(tag, handle));
    QVObject* object = nullptr;
    QVIOStatus status = ReadRecord(handle, version, tag, state, object);
    uint8_t end = 1;
    if (status == kQVIOStatusOk) status = QVIOReadUInt8(end, handle);
    if (status == kQVIOStatusOk && end != 0) status = kQVIOStatusError;
    if (status != kQVIOStatusOk) {
        if (object != nullptr) DeleteObject(object);
        return status == kQVIOStatusOk ? kQVIOStatusError : status;
    }
    // A pasted card keeps the ids its content was read with.
    if (object->GetType() != kQVObjectKindCard) {
        RekeyVisitor visitor(DestinationCardId(destination));
        object->Visit(kQVVisitRecurse, 0, visitor);
    }
    r_object = object;
    return kQVIOStatusOk;
}

QVObject* QVObjectUnpickle(QVDataRef data, QVObject* destination) {
    if (data == nullptr || QVDataGetLength(data) == 0) return nullptr;
    const uint8_t* bytes = QVDataGetBytePtr(data);
    uint32_t length = QVDataGetLength(data);
    QVObject* ring = nullptr;
    uint32_t offset = 0;
    bool failed = false;
    while (!failed && offset < length) {
        uint32_t version = 0;
        if (length - offset < kSectionPrefix || !QVStackFileParseHeader(bytes + offset, version) ||
            version < kOldestPickle || version > kQVStackFileNewestVersion) {
            failed = true;
            break;
        }
        uint32_t section = ReadBigEndian32(bytes + offset + kHeaderSize);
        if (section > length - offset - kSectionPrefix) {
            failed = true;
            break;
        }
        auto reader = new (std::nothrow) QVMemoryIOHandle(bytes + offset + kSectionPrefix, section);
        if (reader != nullptr) reader->AllowInlineFields();
        QVObject* object = nullptr;
        if (reader == nullptr ||
            QVObjectPickleReadObject(reader, version, destination, object) != kQVIOStatusOk) {
            failed = true;
        } else {
            // The later copies of an old section replace the earlier while they read.
            for (uint32_t later : {kSecondCopy, kThirdCopy}) {
                if (version != kOldestPickle) break;
                QVObject* copy = nullptr;
                if (QVObjectPickleReadObject(reader, later, destination, copy) != kQVIOStatusOk)
                    break;
                DeleteObject(object);
                object = copy;
            }
            QVRingListAppend(object, ring);
        }
        if (reader != nullptr) reader->Close();
        offset += kSectionPrefix + section;
    }
    if (failed) QVObjectPickleDeleteObjects(ring);
    return ring;
}

void QVObjectPickleDeleteObjects(QVObject*& x_ring) {
    while (x_ring != nullptr)
        DeleteObject(QVRingListRemove(x_ring, x_ring));
}

}  // extern "C"
