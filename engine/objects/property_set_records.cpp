// The custom property sets of an object in its records: from 7000 one record per set after the
// object's own; below 7000 the default set inside the common record, the named sets after the
// record, and the nested arrays of every set in the extended data.
#include <new>

#include "engine/objects/array_encoding.h"
#include "engine/objects/custom_properties.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"
#include "foundation/auto_ref.h"

namespace {

// Writes and reads an object's list of custom property sets, choosing the format by file version.
// For an old file three loads cooperate through the order of that list: the default set is read
// first and becomes its head, the nested arrays then extend the list with unnamed placeholders,
// and the tagged records last give those placeholders their names in turn. Sets are matched by
// position alone, so the saving side must number and write them in the same order.
constexpr uint32_t kUnicodeVersion = 7000;
// A named set after the record takes its tag byte, a name and an array header at least.
constexpr uint64_t kSmallestNamedSet = 3;

// The default set is the one with an empty name, so a placeholder also counts as default until its
// record names it.
bool IsDefault(const QVCustomPropertySet* set) {
    return QVStringIsEmpty(QVNameGetString(set->name));
}

// A measured size of zero with the nested flag means the array holds no nested arrays.
bool HasNested(const QVCustomPropertySet* set) {
    return set->array != nullptr && QVArrayMeasureEncoding(set->array, true) != 0;
}

// The set's array, made on first use.
bool EnsureArray(QVCustomPropertySet* set) {
    return set->array != nullptr || QVArrayCreateMutable(set->array);
}

// Walking the links rather than the sets lets an empty list and a tail take the same path. Adding
// at the end keeps the order of the file.
void Append(QVCustomPropertySet*& x_sets, QVCustomPropertySet* set) {
    QVCustomPropertySet** end = &x_sets;
    while (*end != nullptr)
        end = &(*end)->next;
    *end = set;
}

// The sets in the order the nested-array section numbers them: the default set as 1, then the
// named sets in list order.
template <typename F>
QVIOStatus EachNumbered(const QVCustomPropertySet* sets, F visit) {
    // The default set may stand anywhere in the list: A, default, B is visited as default 1, A 2,
    // B 3.
    for (const QVCustomPropertySet* set = sets; set != nullptr; set = set->next)
        if (IsDefault(set)) {
            QVIOStatus status = visit(1u, set);
            if (status != kQVIOStatusOk) return status;
            break;
        }
    // Number 1 stays reserved when there is no default set, so the first named set is 2 either
    // way.
    uint32_t index = 1;
    for (const QVCustomPropertySet* set = sets; set != nullptr; set = set->next) {
        if (IsDefault(set)) continue;
        QVIOStatus status = visit(++index, set);
        if (status != kQVIOStatusOk) return status;
    }
    return kQVIOStatusOk;
}

}  // namespace

// No count or end mark is written; the reader stops at the first byte that is not the set tag.
QVIOStatus QVObject::SavePropertySets(QVIOHandle* stream, uint32_t version) const {
    bool unicode = version >= kUnicodeVersion;
    for (const QVCustomPropertySet* set = property_sets_; set != nullptr; set = set->next) {
        if (!unicode && IsDefault(set)) continue;
        QVIOStatus status = QVIOWriteUInt8(kQVRecordTagPropertySet, stream);
        if (status == kQVIOStatusOk) status = QVIOWriteName(set->name, stream, unicode, 2);
        // A set without an array is still written, as an empty one. Leaving it out would shift the
        // sets after it against their numbers in the nested-array section.
        QVArrayRef array = set->array != nullptr ? set->array : kQVEmptyArray;
        if (status == kQVIOStatusOk)
            status = unicode ? QVIOWriteValue(array, stream) : QVArraySaveLegacy(array, stream);
        if (status != kQVIOStatusOk) return status;
    }
    return kQVIOStatusOk;
}

QVIOStatus QVObject::LoadPropertySets(QVIORecordReader& record, uint32_t version,
                                      const QVStackReadState& state) {
    // Most records have none: their next byte is read by the record's own loop.
    uint8_t next;
    // If no byte can be peeked, the stream form runs and returns the status of its own read.
    if (record.Peek(next) && next != kQVRecordTagPropertySet) return kQVIOStatusOk;
    return LoadPropertySets(record.Handle(), version, state);
}

QVIOStatus QVObject::LoadPropertySets(QVIOHandle* stream, uint32_t version,
                                      const QVStackReadState& state) {
    bool unicode = version >= kUnicodeVersion;
    // Below 7000 each record names the set after the one before, starting after the first.
    QVCustomPropertySet* at = property_sets_;
    for (;;) {
        uint8_t tag;
        QVIOStatus status = QVIOReadInteger(tag, stream);
        if (status != kQVIOStatusOk) return status;
        // The byte belongs to whatever follows the sets, so it goes back for the caller to read.
        if (tag != kQVRecordTagPropertySet) return QVIOPutBackField(tag, stream);
        QVAutoNameRef name;
        if ((status = QVIOReadName(name.Out(), stream, unicode, 2, state.translate_from_mac)) !=
            kQVIOStatusOk)
            return status;
        QVCustomPropertySet* set;
        // With default, P2 and P3 in the list, the first old record names P2, the second P3, and a
        // third finds no next set and appends one.
        if (unicode || at == nullptr || at->next == nullptr) {
            set = QVCustomPropertySetCreate(name);
            if (set == nullptr) return kQVIOStatusError;
            // Linked before its array is read, so a failed read leaves the set owned by the object
            // instead of leaked.
            Append(property_sets_, set);
        } else {
            set = at->next;
            QVNameRef old = set->name;
            set->name = name.Take();
            QVValueRelease(old);
        }
        at = set;
        if (unicode) {
            QVAutoValueRef value;
            if ((status = QVIOReadValue(value.Out(), stream)) != kQVIOStatusOk) return status;
            if (QVValueGetTypeCode(value) != kQVValueTypeCodeArray ||
                !QVCustomPropertySetSetArray(set, static_cast<QVArrayRef>(value.Get())))
                return kQVIOStatusError;
        } else {
            // A placeholder may already have an array filled from the extended data; it is kept
            // and passed on, not replaced.
            if (!EnsureArray(set)) return kQVIOStatusError;
            if ((status = QVArrayLoadLegacy(stream, set->array, state.translate_from_mac)) !=
                kQVIOStatusOk)
                return status;
        }
    }
}

// The common record always has a place for this array, so an object without a default set writes
// an empty one.
QVIOStatus QVObject::SaveDefaultPropertySetLegacy(QVIOHandle* stream) const {
    const QVCustomPropertySet* set = property_sets_;
    while (set != nullptr && !IsDefault(set))
        set = set->next;
    QVArrayRef array = set != nullptr && set->array != nullptr ? set->array : kQVEmptyArray;
    return QVArraySaveLegacy(array, stream);
}

QVIOStatus QVObject::LoadDefaultPropertySetLegacy(QVIOHandle* stream,
                                                  const QVStackReadState& state) {
    // The head of the list is taken as the default set without checking its name, so this must run
    // before any named set is added.
    if (property_sets_ == nullptr &&
        (property_sets_ = QVCustomPropertySetCreate(kQVEmptyName)) == nullptr)
        return kQVIOStatusError;
    if (!EnsureArray(property_sets_)) return kQVIOStatusError;
    return QVArrayLoadLegacy(stream, property_sets_->array, state.translate_from_mac);
}

bool QVObject::HasNestedCustomProperties() const {
    for (const QVCustomPropertySet* set = property_sets_; set != nullptr; set = set->next)
        if (HasNested(set)) return true;
    return false;
}

uint32_t QVObject::MeasurePropertySetsExtended() const {
    // Starts with the four bytes of the closing zero; each set with nested arrays adds its
    // encoding and four bytes for its number. Encodings of 20 and 36 bytes give 4 + 24 + 40 = 68.
    // The filter must stay the same as in SavePropertySetsExtended, or the size no longer matches
    // what is written.
    uint32_t size = 4;
    EachNumbered(property_sets_, [&](uint32_t, const QVCustomPropertySet* set) {
        if (HasNested(set)) size += QVArrayMeasureEncoding(set->array, true) + 4;
        return QVIOStatus(kQVIOStatusOk);
    });
    return size;
}

QVIOStatus QVObject::SavePropertySetsExtended(QVObjectOutputStream& stream) const {
    QVIOStatus status =
        EachNumbered(property_sets_, [&](uint32_t index, const QVCustomPropertySet* set) {
            // A skipped set still uses up its number, so the numbers written can have gaps but
            // always rise.
            if (!HasNested(set)) return QVIOStatus(kQVIOStatusOk);
            QVIOStatus written = stream.WriteUInt32(index);
            return written == kQVIOStatusOk ? QVArraySave(stream, set->array, true) : written;
        });
    return status == kQVIOStatusOk ? stream.WriteUInt32(0) : status;
}

QVIOStatus QVObject::LoadPropertySetsExtended(QVObjectInputStream& stream) {
    uint32_t last = 0;
    for (;;) {
        uint32_t index;
        QVIOStatus status = stream.ReadUInt32(index);
        if (status != kQVIOStatusOk || index == 0) return status;
        // Numbers must rise strictly, so a repeated or backward number is rejected as corrupt.
        if (index <= last) return kQVIOStatusError;
        last = index;
        uint32_t count = 0;
        QVCustomPropertySet* set = property_sets_;
        QVCustomPropertySet* previous = nullptr;
        // Stops at the set in position `index`, or past the end with `count` equal to the list's
        // length and `previous` at its tail.
        while (set != nullptr && count + 1 < index) {
            previous = set;
            set = set->next;
            count += 1;
        }
        if (set == nullptr) {
            // The placeholders wait for the named sets after the record; more than the rest of
            // the input could ever name is corrupt.
            QVIOHandle* handle = stream.GetHandle();
            uint64_t length = QVIOGetLength(handle), here = QVIOTell(handle);
            // A position past the reported length counts as nothing left, instead of wrapping to a
            // huge value.
            uint64_t left = length > here ? length - here : 0;
            uint64_t missing = uint64_t(index) - count;
            // Number 5 with one set in the list needs 4 placeholders: 9 bytes left allow 9 / 3 + 1
            // = 4 and pass, 8 allow only 3 and fail. Checking first keeps a corrupt number from
            // allocating a huge list.
            if (missing > left / kSmallestNamedSet + 1) return kQVIOStatusError;
            for (; count < index; ++count) {
                QVCustomPropertySet* added = QVCustomPropertySetCreate(kQVEmptyName);
                if (added == nullptr) return kQVIOStatusError;
                if (previous == nullptr)
                    property_sets_ = added;
                else
                    previous->next = added;
                // After the last round `set` is the placeholder at position `index`, which
                // receives the array below.
                previous = set = added;
            }
        }
        if (!EnsureArray(set)) return kQVIOStatusError;
        if ((status = QVArrayLoad(stream, set->array)) != kQVIOStatusOk) return status;
    }
}
