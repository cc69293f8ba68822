// Record values. The fields are always those of the record type the given type resolves to
// (a named type skipped to its binding); the record keeps the type as it was given.
#include "foundation/record.h"

#include "foundation/array.h"
#include "foundation/error.h"
#include "foundation/init_steps.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/typeinfo.h"
#include "foundation/value_private.h"

namespace {

// Kept in the header's flags word, which also carries flags of the value core such as
// kQVValueFlagInterned, so code here sets and clears this bit alone and never assigns the whole
// word.
enum : uint32_t { kFlagMutable = 0x1 };

// The array has no stored length: its size is always the field count of the resolved record type,
// so `values` and `fields` must stay in step for the record's whole life.
struct RecordRecord {
    QVValueHeader header;
    // The type as the caller gave it, retained. It may be a named type, and it is this pointer,
    // not the resolved one, that equality and hashing use.
    QVTypeInfoRef type;
    // One retained reference per field, in the order the record type declares them; the array
    // itself belongs to the record.
    QVValueRef* values;
    // The record type resolved at creation (retained), so that rebinding a named type never
    // changes the fields of a record that exists.
    QVTypeInfoRef fields;
};

RecordRecord* Rec(QVRecordRef record) {
    return QVValueRecord<RecordRecord>(record);
}

bool IsMutable(const RecordRecord* record) {
    return (record->header.flags & kFlagMutable) != 0;
}

// Guards the in-place conversions: with one reference, held by the caller, nobody else can see the
// record change. An interned value counts as shared even at one reference.
bool IsSoleOwner(QVValueRef value) {
    const QVValueHeader* header = QVValueGetHeader(value);
    return header->references == 1 && (header->flags & kQVValueFlagInterned) == 0;
}

// The record type whose fields a record of `type` holds; null, with an error pending, when
// there is none.
QVTypeInfoRef FieldsOf(QVTypeInfoRef type) {
    // Three ways to fail: a null type skips the first test and ends as "record type expected", a
    // named type that resolves to nothing reports an unbound type, and a type resolving to
    // something other than a record is refused by the second test. The result is not retained for
    // the caller; Make takes the record's own reference.
    QVTypeInfoRef fields = type != nullptr ? QVTypeInfoSkipNamed(type) : nullptr;
    if (fields == nullptr && type != nullptr) {
        QVErrorThrowUnboundType(type);
        return nullptr;
    }
    if (fields == nullptr || !QVTypeInfoIsRecord(fields)) {
        QVErrorThrowGeneric(QVSTR("record type expected"));
        return nullptr;
    }
    return fields;
}

uint32_t FieldCount(const RecordRecord* record) {
    return QVRecordTypeInfoFieldCount(record->fields);
}

// Linear search that ignores case, so "Width" finds a field named "width". If several names match,
// the first declared field wins. r_index is left untouched when nothing matches.
bool FindField(const RecordRecord* record, QVNameRef name, uint32_t& r_index) {
    QVTypeInfoRef fields = record->fields;
    uint32_t count = QVRecordTypeInfoFieldCount(fields);
    for (uint32_t i = 0; i < count; ++i) {
        if (QVNameIsEqualToCaseless(QVRecordTypeInfoGetFieldName(fields, i), name)) {
            r_index = i;
            return true;
        }
    }
    return false;
}

// Tests the type the value already has; no conversion is tried.
bool Conforms(QVValueRef value, QVTypeInfoRef type) {
    return QVTypeInfoConforms(QVValueGetTypeInfo(value), type);
}

// Drops the first `count` references and then frees the array itself. The count may be smaller
// than the array, which lets Make clean up one that is only partly filled.
void ReleaseValues(QVValueRef* values, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        QVValueRelease(values[i]);
    QVMemoryDeleteArray(values);
}

// A new record of the type holding the values: each one frozen (an immutable value is only
// retained) so that nothing can change an immutable record from outside.
bool Make(QVTypeInfoRef type, QVTypeInfoRef fields, const QVValueRef* values, bool freeze,
          uint32_t flags, QVRecordRef& r_record) {
    uint32_t count = QVRecordTypeInfoFieldCount(fields);
    void* block;
    if (!QVMemoryNewArrayNoCount(count, sizeof(QVValueRef), block)) return false;
    auto copies = static_cast<QVValueRef*>(block);
    for (uint32_t i = 0; i < count; ++i) {
        // Without freezing, the new record shares the very same values with its source, mutable
        // ones included.
        if (!freeze) {
            copies[i] = QVValueRetain(values[i]);
        } else if (!QVValueImmutableCopy(values[i], false, copies[i])) {
            // Only the slots before i hold references. If the third of four copies fails, i is 2,
            // so slots 0 and 1 are released and the uninitialised rest is not touched.
            ReleaseValues(copies, i);
            return false;
        }
    }
    QVValueRef value;
    if (!QVValueAllocate(kQVValueTypeCodeRecord, sizeof(RecordRecord), value)) {
        ReleaseValues(copies, count);
        return false;
    }
    RecordRecord* record = QVValueRecord<RecordRecord>(value);
    // Added to whatever flags the allocation set, rather than replacing them.
    record->header.flags |= flags;
    record->type = QVValueRetain(type);
    record->fields = QVValueRetain(fields);
    record->values = copies;
    r_record = static_cast<QVRecordRef>(value);
    return true;
}

// The checks of an immutable record: enough values, each conforming to its field's type.
bool CheckValues(QVTypeInfoRef fields, const QVValueRef* values, uint32_t count) {
    uint32_t field_count = QVRecordTypeInfoFieldCount(fields);
    // Surplus values are accepted and ignored: for a type with two fields, a count of 3 passes,
    // and only the first two values are checked and later copied by Make.
    if (count < field_count)
        return QVErrorThrowGeneric(
            QVSTR("record does not conform to target type: not enough fields"));
    for (uint32_t i = 0; i < field_count; ++i) {
        QVTypeInfoRef field_type = QVRecordTypeInfoGetFieldType(fields, i);
        if (!Conforms(values[i], field_type)) {
            // The field is named by its name: a value (a record, say) may have no description.
            return QVErrorThrowGenericWithMessage(
                QVSTR("record field %{field} does not conform to target type %{type}"), "field",
                QVRecordTypeInfoGetFieldName(fields, i), "type", field_type, nullptr);
        }
    }
    return true;
}

// Freezes an unshared mutable record in place; like the values stored into it, its fields
// are not checked again.
bool FreezeInPlace(QVRecordRef record) {
    RecordRecord* fields = Rec(record);
    uint32_t count = FieldCount(fields);
    for (uint32_t i = 0; i < count; ++i) {
        QVValueRef frozen;
        // The frozen copy is obtained before the old reference is dropped, so a failure leaves the
        // slot holding a valid value.
        if (!QVValueImmutableCopy(fields->values[i], false, frozen)) return false;
        QVValueRelease(fields->values[i]);
        fields->values[i] = frozen;
    }
    // Cleared only once every field is frozen. A failure part way leaves the record mutable and
    // owned by the caller, though earlier fields may already hold their frozen copies.
    fields->header.flags &= ~kFlagMutable;
    return true;
}

bool CopyImmutable(QVRecordRef record, QVRecordRef& r_copy) {
    const RecordRecord* source = Rec(record);
    uint32_t count = FieldCount(source);
    // The check matters because a mutable record starts out filled with nulls: one still sitting
    // in a field whose type does not accept it makes the copy fail with an error.
    return CheckValues(source->fields, source->values, count) &&
           Make(source->type, source->fields, source->values, true, 0, r_copy);
}

// ---- Answers to the value core ------------------------------------------------------------

void Destroy(QVValueRef value) {
    RecordRecord* record = QVValueRecord<RecordRecord>(value);
    // The values go first, because their number is read from `fields`, which must still be alive
    // at that point.
    ReleaseValues(record->values, FieldCount(record));
    QVValueRelease(record->fields);
    QVValueRelease(record->type);
}

bool Equal(QVValueRef left, QVValueRef right) {
    const RecordRecord* a = QVValueRecord<RecordRecord>(left);
    const RecordRecord* b = QVValueRecord<RecordRecord>(right);
    // Types are compared by identity, without resolving names: a record made with a named type
    // differs from one made with the record type it is bound to, even when all values match.
    if (a->type != b->type) return false;
    uint32_t count = FieldCount(a);
    for (uint32_t i = 0; i < count; ++i)
        if (!QVValueIsEqualTo(a->values[i], b->values[i])) return false;
    return true;
}

uint32_t Hash(QVValueRef value) {
    const RecordRecord* record = QVValueRecord<RecordRecord>(value);
    // Starts from the type pointer to agree with Equal, then folds in each value's hash in field
    // order, so swapping two different values normally changes the result. Storing into a mutable
    // record changes its hash too.
    uint32_t piece = QVHashPointer(record->type);
    uint32_t hash = QVHashBytesStream(0, &piece, sizeof piece);
    uint32_t count = FieldCount(record);
    for (uint32_t i = 0; i < count; ++i) {
        piece = QVValueHash(record->values[i]);
        hash = QVHashBytesStream(hash, &piece, sizeof piece);
    }
    return hash;
}

// Records have no description; describing one fails with nothing pending.
bool Describe(QVValueRef, QVStringRef&) {
    return false;
}

}  // namespace

const QVValueKindOperations kQVRecordKindOperations = {
    Destroy, QVValueKindCopy<QVRecordRef, QVRecordCopy, QVRecordCopyAndRelease>, Equal, Hash,
    Describe};

extern "C" {

// Records keep no global state here, so there is nothing to set up or tear down.
bool QVRecordInitialize(void) {
    return true;
}

void QVRecordFinalize(void) {}

bool QVRecordCreate(QVTypeInfoRef type, const QVValueRef* values, uint32_t count,
                    QVRecordRef& r_record) {
    QVTypeInfoRef fields = FieldsOf(type);
    if (fields == nullptr || !CheckValues(fields, values, count)) return false;
    return Make(type, fields, values, true, 0, r_record);
}

bool QVRecordCreateMutable(QVTypeInfoRef type, QVRecordRef& r_record) {
    QVTypeInfoRef fields = FieldsOf(type);
    if (fields == nullptr) return false;
    uint32_t count = QVRecordTypeInfoFieldCount(fields);
    void* block;
    if (!QVMemoryNewArrayNoCount(count, sizeof(QVValueRef), block)) return false;
    auto nulls = static_cast<QVValueRef*>(block);
    for (uint32_t i = 0; i < count; ++i)
        nulls[i] = kQVNull;
    // Make retains each null for the record, so the temporary block is freed afterwards without
    // releasing its entries. The nulls are not checked against the field types.
    bool made = Make(type, fields, nulls, false, kFlagMutable, r_record);
    QVMemoryDeleteArray(block);
    return made;
}

bool QVRecordCopy(QVRecordRef record, QVRecordRef& r_copy) {
    if (!IsMutable(Rec(record))) {
        r_copy = QVValueRetain(record);
        return true;
    }
    return CopyImmutable(record, r_copy);
}

// Consumes the caller's reference only on success; after false the caller still owns `record` and
// must release it, as QVRecordDecodeFromArray does.
bool QVRecordCopyAndRelease(QVRecordRef record, QVRecordRef& r_copy) {
    if (!IsMutable(Rec(record))) {
        r_copy = record;
        return true;
    }
    if (IsSoleOwner(record)) {
        if (!FreezeInPlace(record)) return false;
        r_copy = record;
        return true;
    }
    if (!CopyImmutable(record, r_copy)) return false;
    QVValueRelease(record);
    return true;
}

bool QVRecordMutableCopy(QVRecordRef record, QVRecordRef& r_copy) {
    // A mutable record may hold what its fields do not accept yet (the nulls it starts with),
    // so a mutable copy takes the values as they are.
    const RecordRecord* source = Rec(record);
    return Make(source->type, source->fields, source->values, false, kFlagMutable, r_copy);
}

bool QVRecordMutableCopyAndRelease(QVRecordRef record, QVRecordRef& r_copy) {
    if (IsSoleOwner(record)) {
        // Also reached by a record that is already mutable, where setting the flag changes
        // nothing. For an immutable one the fields keep their frozen values until something is
        // stored over them.
        Rec(record)->header.flags |= kFlagMutable;
        r_copy = record;
        return true;
    }
    if (!QVRecordMutableCopy(record, r_copy)) return false;
    QVValueRelease(record);
    return true;
}

bool QVRecordIsMutable(QVRecordRef record) {
    return IsMutable(Rec(record));
}

// Hands back a borrowed reference, valid while the record still holds that value. An unknown field
// gives false with no error raised here.
bool QVRecordFetchValue(QVRecordRef record, QVNameRef field, QVValueRef& r_value) {
    const RecordRecord* fields = Rec(record);
    uint32_t index;
    if (!FindField(fields, field, index)) return false;
    r_value = fields->values[index];
    return true;
}

// An immutable record or an unknown field is refused before the value's type is looked at. The
// value is stored as it is, without freezing, so a mutable value remains shared with the caller
// until the record is frozen or copied immutably.
bool QVRecordStoreValue(QVRecordRef record, QVNameRef field, QVValueRef value) {
    RecordRecord* fields = Rec(record);
    uint32_t index;
    if (!IsMutable(fields) || !FindField(fields, field, index)) return false;
    if (!Conforms(value, QVRecordTypeInfoGetFieldType(fields->fields, index)))
        return QVErrorThrowGeneric(nullptr);
    // Retained before the old value is released: if both are the same value and the record holds
    // its last reference, the opposite order would destroy it before it is stored again.
    QVValueRetain(value);
    QVValueRelease(fields->values[index]);
    fields->values[index] = value;
    return true;
}

// Builds a mutable array keyed by field name, then turns it into an immutable one. The names come
// from the resolved type, so they carry its spelling.
bool QVRecordEncodeAsArray(QVRecordRef record, QVArrayRef& r_array) {
    const RecordRecord* fields = Rec(record);
    QVTypeInfoRef type = fields->fields;
    QVArrayRef array;
    if (!QVArrayCreateMutable(array)) return false;
    uint32_t count = FieldCount(fields);
    for (uint32_t i = 0; i < count; ++i) {
        if (!QVArrayStoreValue(array, false, QVRecordTypeInfoGetFieldName(type, i),
                               fields->values[i])) {
            QVValueRelease(array);
            return false;
        }
    }
    if (!QVArrayCopyAndRelease(array, r_array)) {
        // A failed copy has not consumed the array, so it is released here.
        QVValueRelease(array);
        return false;
    }
    return true;
}

bool QVRecordDecodeFromArray(QVArrayRef array, QVTypeInfoRef type, QVRecordRef& r_record) {
    QVRecordRef record;
    if (!QVRecordCreateMutable(type, record)) return false;
    // Taken from the new record rather than by resolving `type` again, so the names looked up are
    // those of the fields it really has.
    QVTypeInfoRef fields = Rec(record)->fields;
    uint32_t count = QVRecordTypeInfoFieldCount(fields);
    for (uint32_t i = 0; i < count; ++i) {
        QVNameRef name = QVRecordTypeInfoGetFieldName(fields, i);
        QVValueRef value;
        // Every field must be present in the array, and each value must conform to its field's
        // type; the first that fails abandons the record. Array keys that match no field are never
        // looked at.
        if (!QVArrayFetchValue(array, false, name, value) ||
            !QVRecordStoreValue(record, name, value)) {
            QVValueRelease(record);
            return false;
        }
    }
    // Every field has passed the store's type check by now, so the record can be frozen without
    // another one.
    if (!QVRecordCopyAndRelease(record, r_record)) {
        QVValueRelease(record);
        return false;
    }
    return true;
}

// The position is simply the next field index, so a walk starts with 0 and visits fields in
// declared order. Both results are borrowed references.
bool QVRecordIterate(QVRecordRef record, uintptr_t& x_position, QVNameRef& r_field,
                     QVValueRef& r_value) {
    const RecordRecord* fields = Rec(record);
    // Compared at full width before the cast below, so a huge position ends the walk instead of
    // wrapping round to a valid index.
    if (x_position >= FieldCount(fields)) return false;
    r_field = QVRecordTypeInfoGetFieldName(fields->fields, uint32_t(x_position));
    r_value = fields->values[x_position++];
    return true;
}

}  // extern "C"
