// Proper lists: ordered sequences of values indexed from 0, immutable unless made mutable. A
// mutable list shares its elements with its immutable copies until it is changed.
#pragma once

#include <cstdint>

#include "foundation/string.h"
#include "foundation/value.h"

// Compares two element slots (pointers to QVValueRef), as the C library's quicksort expects.
typedef int (*QVProperListCompareCallback)(const void* left_slot, const void* right_slot);
// Compares two elements: negative, zero or positive.
typedef int32_t (*QVProperListStableCompareCallback)(void* context, QVValueRef left,
                                                     QVValueRef right);
// False stops the walk.
typedef bool (*QVProperListApplyCallback)(void* context, QVValueRef element);
// Makes the new value for an element, handing over one reference; false ends the map.
typedef bool (*QVProperListMapCallback)(void* context, QVValueRef element, QVValueRef& r_value);

extern "C" {

// The empty immutable list, alive from start-up to shut-down.
extern QVProperListRef kQVEmptyProperList;

// ---- Creation and copies --------------------------------------------------------------------

[[nodiscard]] bool QVProperListCreate(const QVValueRef* values, uint32_t count,
                                      QVProperListRef& r_list);
[[nodiscard]] bool QVProperListCreateMutable(QVProperListRef& r_list);
// Takes over an array of retained references (a QVMemoryAllocate-family block) when it
// succeeds.
[[nodiscard]] bool QVProperListCreateWithValuesAndRelease(QVValueRef* values, uint32_t count,
                                                          QVProperListRef& r_list);
// An immutable list of count values made from consecutive contents of the foreign type: its
// import's values, or foreign values when it has none.
[[nodiscard]] bool QVProperListCreateWithForeignValues(QVTypeInfoRef type, const void* contents,
                                                       uint32_t count, QVProperListRef& r_list);
// A new zero-filled QVMemoryNew block holding every element as contents of the foreign type:
// foreign values of the type itself are copied, values of its bridge type exported. Any other
// element fails the conversion.
[[nodiscard]] bool QVProperListConvertToForeignValues(QVProperListRef list, QVTypeInfoRef type,
                                                      void*& r_contents, uint32_t& r_count);
[[nodiscard]] bool QVProperListCopy(QVProperListRef list, QVProperListRef& r_copy);
[[nodiscard]] bool QVProperListCopyAndRelease(QVProperListRef list, QVProperListRef& r_copy);
[[nodiscard]] bool QVProperListMutableCopy(QVProperListRef list, QVProperListRef& r_copy);
[[nodiscard]] bool QVProperListMutableCopyAndRelease(QVProperListRef list, QVProperListRef& r_copy);
// An immutable array of the elements under the keys 1 to the length.
[[nodiscard]] bool QVProperListConvertToArray(QVProperListRef list, QVArrayRef& r_array);

// ---- Queries --------------------------------------------------------------------------------
// Fetches hand back borrowed references; past the end (or from an empty list) they give
// kQVNull.

[[nodiscard]] bool QVProperListIsMutable(QVProperListRef list);
uint32_t QVProperListGetLength(QVProperListRef list);
[[nodiscard]] bool QVProperListIsEmpty(QVProperListRef list);
QVValueRef QVProperListFetchHead(QVProperListRef list);
QVValueRef QVProperListFetchTail(QVProperListRef list);
QVValueRef QVProperListFetchElementAtIndex(QVProperListRef list, uint32_t index);
[[nodiscard]] bool QVProperListCopySublist(QVProperListRef list, QVRange range,
                                           QVProperListRef& r_list);
[[nodiscard]] bool QVProperListIterate(QVProperListRef list, uintptr_t& x_position,
                                       QVValueRef& r_element);
[[nodiscard]] bool QVProperListApply(QVProperListRef list, QVProperListApplyCallback callback,
                                     void* context);
[[nodiscard]] bool QVProperListMap(QVProperListRef list, QVProperListMapCallback callback,
                                   QVProperListRef& r_list, void* context);
[[nodiscard]] bool QVProperListIsEqualTo(QVProperListRef left, QVProperListRef right);
[[nodiscard]] bool QVProperListBeginsWithList(QVProperListRef list, QVProperListRef prefix);
[[nodiscard]] bool QVProperListEndsWithList(QVProperListRef list, QVProperListRef suffix);
[[nodiscard]] bool QVProperListIsListOfType(QVProperListRef list, uint32_t type_code);
[[nodiscard]] bool QVProperListIsHomogeneous(QVProperListRef list, uint32_t& r_type_code);

// Searches compare with QVValueIsEqualTo; indices and offsets found are relative to the start
// of the searched range.
[[nodiscard]] bool QVProperListFirstIndexOfElement(QVProperListRef list, QVValueRef value,
                                                   uint32_t start, uint32_t& r_index);
[[nodiscard]] bool QVProperListFirstIndexOfElementInRange(QVProperListRef list, QVValueRef value,
                                                          QVRange range, uint32_t& r_index);
[[nodiscard]] bool QVProperListLastIndexOfElementInRange(QVProperListRef list, QVValueRef value,
                                                         QVRange range, uint32_t& r_index);
[[nodiscard]] bool QVProperListFirstOffsetOfList(QVProperListRef list, QVProperListRef needle,
                                                 uint32_t start, uint32_t& r_offset);
[[nodiscard]] bool QVProperListFirstOffsetOfListInRange(QVProperListRef list,
                                                        QVProperListRef needle, QVRange range,
                                                        uint32_t& r_offset);
[[nodiscard]] bool QVProperListLastOffsetOfListInRange(QVProperListRef list, QVProperListRef needle,
                                                       QVRange range, uint32_t& r_offset);

// ---- Changes --------------------------------------------------------------------------------
// Each takes a mutable list and answers false, changing nothing, for an immutable list or an
// index or count past the end (insertion may be at the length); otherwise it fails only when
// memory runs out (the out-of-memory error pending).

[[nodiscard]] bool QVProperListPushElementOntoFront(QVProperListRef list, QVValueRef value);
[[nodiscard]] bool QVProperListPushElementOntoBack(QVProperListRef list, QVValueRef value);
[[nodiscard]] bool QVProperListPushElementsOntoFront(QVProperListRef list, const QVValueRef* values,
                                                     uint32_t count);
[[nodiscard]] bool QVProperListPushElementsOntoBack(QVProperListRef list, const QVValueRef* values,
                                                    uint32_t count);
[[nodiscard]] bool QVProperListAppendList(QVProperListRef list, QVProperListRef other);
[[nodiscard]] bool QVProperListInsertElement(QVProperListRef list, QVValueRef value,
                                             uint32_t index);
[[nodiscard]] bool QVProperListInsertElements(QVProperListRef list, const QVValueRef* values,
                                              uint32_t count, uint32_t index);
[[nodiscard]] bool QVProperListInsertList(QVProperListRef list, QVProperListRef other,
                                          uint32_t index);
// Hand the removed element's reference to the caller; false for an empty list.
[[nodiscard]] bool QVProperListPopFront(QVProperListRef list, QVValueRef& r_value);
[[nodiscard]] bool QVProperListPopBack(QVProperListRef list, QVValueRef& r_value);
[[nodiscard]] bool QVProperListRemoveElement(QVProperListRef list, uint32_t index);
[[nodiscard]] bool QVProperListRemoveElements(QVProperListRef list, uint32_t start, uint32_t count);
[[nodiscard]] bool QVProperListReverse(QVProperListRef list);
// The C library's quicksort over the element slots; not stable. The flag is not used.
[[nodiscard]] bool QVProperListSort(QVProperListRef list, bool reverse,
                                    QVProperListCompareCallback compare);
// A stable merge sort: equal elements keep their order in both directions.
[[nodiscard]] bool QVProperListStableSort(QVProperListRef list, bool descending,
                                          QVProperListStableCompareCallback compare, void* context);

}  // extern "C"
