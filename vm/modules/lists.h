// The routines of the container modules "com.tessaly.list", "com.tessaly.array" and
// "com.tessaly.sort", which their foreign handlers reach through the built-in shims; the program
// exports them. Indices are 1-based, negative from the end, resolved strictly ("chunk index out
// of range" leaves the target as it was); an inout target is replaced by a new immutable list or
// array. A list or array argument holding nothing reads as empty, an optional value holding
// nothing as the null value.
#pragma once

#include <cstdint>

#include "foundation/proper_list.h"
#include "foundation/value.h"

extern "C" {

// ---- com.tessaly.list -----------------------------------------------------------------------

void QVListEvalHeadOf(QVProperListRef target, QVValueRef* r_value);
void QVListEvalTailOf(QVProperListRef target, QVValueRef* r_value);
void QVListExecPushSingleElementOnto(QVValueRef value, bool is_front, QVProperListRef* x_target);
// "pop from empty list" for an empty list.
QVValueRef QVListExecPopElement(bool is_front, QVProperListRef* x_source);
void QVListEvalNumberOfElementsIn(QVProperListRef target, uint32_t* r_count);
void QVListEvalIsAmongTheElementsOf(QVValueRef needle, QVProperListRef target, bool* r_result);
// Needle as a run of consecutive elements; never the empty list.
void QVListEvalContainsElements(QVProperListRef target, QVProperListRef needle, bool* r_result);
void QVListEvalBeginsWith(QVProperListRef target, QVProperListRef needle, bool* r_result);
void QVListEvalEndsWith(QVProperListRef target, QVProperListRef needle, bool* r_result);
void QVListEvalIsEqualTo(QVProperListRef target, QVProperListRef needle, bool* r_result);
void QVListEvalIsNotEqualTo(QVProperListRef target, QVProperListRef needle, bool* r_result);
void QVListFetchElementOf(int32_t index, QVProperListRef target, QVValueRef* r_value);
void QVListFetchIndexOf(QVProperListRef target, int32_t index, QVValueRef* r_value);
void QVListFetchElementRangeOf(int32_t start, int32_t finish, QVProperListRef target,
                               QVProperListRef* r_value);
void QVListFetchFirstElementOf(QVProperListRef target, QVValueRef* r_value);
void QVListFetchLastElementOf(QVProperListRef target, QVValueRef* r_value);
void QVListStoreElementOf(QVValueRef value, int32_t index, QVProperListRef* x_target);
void QVListStoreIndexOf(QVValueRef value, QVProperListRef* x_target, int32_t index);
void QVListStoreFirstElementOf(QVValueRef value, QVProperListRef* x_target);
void QVListStoreLastElementOf(QVValueRef value, QVProperListRef* x_target);
// The whole range gives way to the one element.
void QVListStoreElementRangeOf(QVValueRef value, int32_t start, int32_t finish,
                               QVProperListRef* x_target);
// Before: N + 1 appends; after: 0 prepends.
void QVListStoreBeforeElementOf(QVValueRef value, int32_t index, QVProperListRef* x_target);
void QVListStoreAfterElementOf(QVValueRef value, int32_t index, QVProperListRef* x_target);
void QVListSpliceIntoElementRangeOf(QVProperListRef source, int32_t start, int32_t finish,
                                    QVProperListRef* x_target);
void QVListSpliceIntoElementOf(QVProperListRef source, int32_t index, QVProperListRef* x_target);
void QVListSpliceIntoFirstElementOf(QVProperListRef source, QVProperListRef* x_target);
void QVListSpliceIntoLastElementOf(QVProperListRef source, QVProperListRef* x_target);
void QVListSpliceBeforeElementOf(QVProperListRef source, int32_t index, QVProperListRef* x_target);
void QVListSpliceAfterElementOf(QVProperListRef source, int32_t index, QVProperListRef* x_target);
void QVListSpliceBefore(QVProperListRef source, QVProperListRef* x_target);
void QVListSpliceAfter(QVProperListRef source, QVProperListRef* x_target);
void QVListExecDeleteElementOf(int32_t index, QVProperListRef* x_target);
void QVListExecDeleteElementRangeOf(int32_t start, int32_t finish, QVProperListRef* x_target);
void QVListExecDeleteFirstElementOf(QVProperListRef* x_target);
void QVListExecDeleteLastElementOf(QVProperListRef* x_target);
void QVListEvalEmpty(QVProperListRef* r_value);
// The iterator is the 0-based index of the next element (null before the first step).
bool QVListRepeatForEachElement(void** x_iterator, QVValueRef* r_iterand,
                                QVProperListRef container);
// Positions in the whole list; 0 when not found or the haystack is empty. The before forms
// find the match nearest the index unless is_last.
void QVListEvalIndexOfElement(bool is_last, QVValueRef needle, QVProperListRef haystack,
                              uint32_t* r_index);
void QVListEvalIndexOfElementAfter(bool is_last, QVValueRef needle, int32_t after,
                                   QVProperListRef haystack, uint32_t* r_index);
void QVListEvalIndexOfElementBefore(bool is_last, QVValueRef needle, int32_t before,
                                    QVProperListRef haystack, uint32_t* r_index);
void QVListEvalOffsetOfList(bool is_last, QVProperListRef needle, QVProperListRef haystack,
                            uint32_t* r_offset);
void QVListEvalOffsetOfListAfter(bool is_last, QVProperListRef needle, int32_t after,
                                 QVProperListRef haystack, uint32_t* r_offset);
void QVListEvalOffsetOfListBefore(bool is_last, QVProperListRef needle, int32_t before,
                                  QVProperListRef haystack, uint32_t* r_offset);
void QVListEvalConcatenate(QVProperListRef left, QVProperListRef right, QVProperListRef* r_result);
void QVListExecReverseElementsOf(QVProperListRef* x_target);

// ---- com.tessaly.array ----------------------------------------------------------------------
// Keys are strings made names and matched caselessly.

void QVArrayEvalKeysOf(QVArrayRef target, QVProperListRef* r_value);
void QVArrayEvalElementsOf(QVArrayRef target, QVProperListRef* r_value);
void QVArrayEvalNumberOfElementsIn(QVArrayRef target, uint32_t* r_count);
void QVArrayEvalIsAmongTheKeysOfCaseless(QVStringRef needle, bool is_not, QVArrayRef target,
                                         bool* r_result);
void QVArrayEvalIsAmongTheElementsOf(QVValueRef needle, bool is_not, QVArrayRef target,
                                     bool* r_result);
// "array key does not exist" for a missing key.
void QVArrayFetchElementOfCaseless(QVArrayRef target, QVStringRef key, QVValueRef* r_value);
void QVArrayStoreElementOfCaseless(QVValueRef value, QVArrayRef* x_target, QVStringRef key);
// A missing key leaves the array as it was.
void QVArrayDeleteElementOfCaseless(QVArrayRef* x_target, QVStringRef key);
void QVArrayEvalEmpty(QVArrayRef* r_value);
// The iterator is the array's own cursor (null before the first step).
bool QVArrayRepeatForEachElement(void** x_iterator, QVValueRef* r_iterand, QVArrayRef container);
bool QVArrayRepeatForEachKey(void** x_iterator, QVStringRef* r_iterand, QVArrayRef container);

// ---- com.tessaly.sort -----------------------------------------------------------------------
// Stable in both directions; a kind check that fails leaves the target as it was.

void QVSortExecSortList(QVProperListRef* x_target, bool descending);
void QVSortExecSortListText(QVProperListRef* x_target, bool descending);
void QVSortExecSortListBinary(QVProperListRef* x_target, bool descending);
void QVSortExecSortListNumeric(QVProperListRef* x_target, bool descending);
void QVSortExecSortListAscending(QVProperListRef* x_target);
void QVSortExecSortListDescending(QVProperListRef* x_target);
void QVSortExecSortListAscendingText(QVProperListRef* x_target);
void QVSortExecSortListDescendingText(QVProperListRef* x_target);
void QVSortExecSortListAscendingBinary(QVProperListRef* x_target);
void QVSortExecSortListDescendingBinary(QVProperListRef* x_target);
void QVSortExecSortListAscendingNumeric(QVProperListRef* x_target);
void QVSortExecSortListDescendingNumeric(QVProperListRef* x_target);
// No order is defined for dates and times: the list stays as it is.
void QVSortExecSortListAscendingDateTime(QVProperListRef* x_target);
void QVSortExecSortListDescendingDateTime(QVProperListRef* x_target);
// Ascending by the handler's answer; the first failed call ends the sort with its error and
// leaves the target as it was.
void QVSortExecSortListUsingHandler(QVProperListRef* x_target, QVValueRef handler);

}  // extern "C"
