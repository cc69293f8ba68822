// Record values: one value for each field of a record type description, in the type's field
// order. Field names match caselessly; values must conform to their fields' types.
#pragma once

#include <cstdint>

#include "foundation/value.h"

extern "C" {

// Checks the values against the fields (at least one per field, each conforming) and makes an
// immutable record of the first field-count values. A type that is no record type, or a named
// type bound to none, fails with an error pending.
[[nodiscard]] bool QVRecordCreate(QVTypeInfoRef type, const QVValueRef* values, uint32_t count,
                                  QVRecordRef& r_record);
// A mutable record whose every field holds kQVNull.
[[nodiscard]] bool QVRecordCreateMutable(QVTypeInfoRef type, QVRecordRef& r_record);

// Immutable copies check the values as QVRecordCreate does. An "AndRelease" function takes the
// reference only when it succeeds.
[[nodiscard]] bool QVRecordCopy(QVRecordRef record, QVRecordRef& r_copy);
[[nodiscard]] bool QVRecordCopyAndRelease(QVRecordRef record, QVRecordRef& r_copy);
[[nodiscard]] bool QVRecordMutableCopy(QVRecordRef record, QVRecordRef& r_copy);
[[nodiscard]] bool QVRecordMutableCopyAndRelease(QVRecordRef record, QVRecordRef& r_copy);

[[nodiscard]] bool QVRecordIsMutable(QVRecordRef record);
// A borrowed reference; false with no error pending when the type has no such field.
[[nodiscard]] bool QVRecordFetchValue(QVRecordRef record, QVNameRef field, QVValueRef& r_value);
// Into a mutable record only (false, changing nothing, for an immutable one). An unknown field
// fails quietly; a value that does not conform fails with the generic error pending.
[[nodiscard]] bool QVRecordStoreValue(QVRecordRef record, QVNameRef field, QVValueRef value);

// An immutable array of the field values under the field names.
[[nodiscard]] bool QVRecordEncodeAsArray(QVRecordRef record, QVArrayRef& r_array);
// An immutable record of the type whose fields are the array's values under the field names
// (matched caselessly). A missing field fails with nothing pending.
[[nodiscard]] bool QVRecordDecodeFromArray(QVArrayRef array, QVTypeInfoRef type,
                                           QVRecordRef& r_record);

// The fields in the type's order (position starts at 0).
[[nodiscard]] bool QVRecordIterate(QVRecordRef record, uintptr_t& x_position, QVNameRef& r_field,
                                   QVValueRef& r_value);

}  // extern "C"
