// Arrays: maps from names to values. Each operation says how keys match: case-sensitively
// (true: the same name) or caselessly (false: the same caseless search key). Arrays are
// immutable unless made mutable; a mutable copy shares its table until it is changed.
//
// Fetches hand back the stored value without a new reference; stores retain what they store.
// Store and remove functions take mutable arrays only (the mutable flag is not tested).
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/value.h"

typedef bool (*QVArrayApplyCallback)(void* context, QVArrayRef array, QVNameRef key,
                                     QVValueRef value);

extern "C" {

// The empty immutable array, alive from start-up to shut-down.
extern QVArrayRef kQVEmptyArray;

// The pairs are stored in order; a later duplicate key replaces the earlier value.
[[nodiscard]] bool QVArrayCreate(bool case_sensitive, const QVNameRef* keys,
                                 const QVValueRef* values, uint32_t count, QVArrayRef& r_array);
[[nodiscard]] bool QVArrayCreateMutable(QVArrayRef& r_array);
// A mutable array with room for `count` elements before its table grows.
[[nodiscard]] bool QVArrayCreateMutableWithCapacity(uint32_t count, QVArrayRef& r_array);

// Copies to an immutable array make every value the array holds immutable too.
[[nodiscard]] bool QVArrayCopy(QVArrayRef array, QVArrayRef& r_copy);
[[nodiscard]] bool QVArrayCopyAndRelease(QVArrayRef array, QVArrayRef& r_copy);
[[nodiscard]] bool QVArrayMutableCopy(QVArrayRef array, QVArrayRef& r_copy);
[[nodiscard]] bool QVArrayMutableCopyAndRelease(QVArrayRef array, QVArrayRef& r_copy);

[[nodiscard]] bool QVArrayIsMutable(QVArrayRef array);
uint32_t QVArrayGetCount(QVArrayRef array);
[[nodiscard]] bool QVArrayIsEmpty(QVArrayRef array);

[[nodiscard]] bool QVArrayFetchValue(QVArrayRef array, bool case_sensitive, QVNameRef key,
                                     QVValueRef& r_value);
[[nodiscard]] bool QVArrayStoreValue(QVArrayRef array, bool case_sensitive, QVNameRef key,
                                     QVValueRef value);
// True also when the key is absent.
[[nodiscard]] bool QVArrayRemoveValue(QVArrayRef array, bool case_sensitive, QVNameRef key);

// Elements keyed by the decimal text of an index, matched case-sensitively.
[[nodiscard]] bool QVArrayFetchValueAtIndex(QVArrayRef array, int32_t index, QVValueRef& r_value);
[[nodiscard]] bool QVArrayStoreValueAtIndex(QVArrayRef array, int32_t index, QVValueRef value);
[[nodiscard]] bool QVArrayRemoveValueAtIndex(QVArrayRef array, int32_t index);

// Paths of keys through nested arrays. A store makes mutable arrays on the way where keys are
// missing or hold something else; a remove ends quietly (true) at a missing key.
[[nodiscard]] bool QVArrayFetchValueOnPath(QVArrayRef array, bool case_sensitive,
                                           const QVNameRef* keys, uint32_t key_count,
                                           QVValueRef& r_value);
[[nodiscard]] bool QVArrayStoreValueOnPath(QVArrayRef array, bool case_sensitive,
                                           const QVNameRef* keys, uint32_t key_count,
                                           QVValueRef value);
[[nodiscard]] bool QVArrayRemoveValueOnPath(QVArrayRef array, bool case_sensitive,
                                            const QVNameRef* keys, uint32_t key_count);
// The same with the keys as a span of names.
[[nodiscard]] bool QVArrayFetchValueOnPathSpan(QVArrayRef array, bool case_sensitive, QVSpan keys,
                                               QVValueRef& r_value);
[[nodiscard]] bool QVArrayStoreValueOnPathSpan(QVArrayRef array, bool case_sensitive, QVSpan keys,
                                               QVValueRef value);
[[nodiscard]] bool QVArrayRemoveValueOnPathSpan(QVArrayRef array, bool case_sensitive, QVSpan keys);

// The values under the keys 1, 2 ... count, in that order, as an immutable proper list; when
// any of those keys is missing the array is no sequence: true with a null list.
[[nodiscard]] bool QVArrayConvertToProperList(QVArrayRef array, QVProperListRef& r_list);

// Visits the elements in slot order until the callback answers false (then false).
[[nodiscard]] bool QVArrayApply(QVArrayRef array, QVArrayApplyCallback callback, void* context);
// The next element from the position (start at 0) in slot order; false when none is left.
[[nodiscard]] bool QVArrayIterate(QVArrayRef array, uintptr_t& x_position, QVNameRef& r_key,
                                  QVValueRef& r_value);

}  // extern "C"

// A hint that the element under the index will be searched for soon: asks for the memory the
// search touches first, so that its cache miss overlaps the work before it. Nothing changes.
void QVArrayPrefetchIndex(QVArrayRef array, int32_t index);

// Introspection for tests: the index into the capacity table of the array's slot table.
uint32_t QVArrayGetCapacityIndex(QVArrayRef array);
