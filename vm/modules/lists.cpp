// The list, array and sort routines: edits on a mutable copy that replaces the target only
// when the whole edit worked.
#include "vm/modules/lists.h"

#include <cmath>

#include "foundation/array.h"
#include "foundation/chunk.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/handler.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "vm/modules/routine_support.h"

namespace {

// Lets the routines below take a null or wrongly typed reference as an empty list instead of
// testing for it themselves. The result is borrowed: nothing is retained here, so callers must not
// release it.
QVProperListRef Elements(QVProperListRef list) {
    if (list == nullptr || QVValueGetTypeCode(list) != kQVValueTypeCodeProperList)
        return kQVEmptyProperList;
    return list;
}

QVArrayRef Entries(QVArrayRef array) {
    if (array == nullptr || QVValueGetTypeCode(array) != kQVValueTypeCodeArray)
        return kQVEmptyArray;
    return array;
}

// Turns a null pointer into the null value, so storing or searching for "nothing" works on a real
// element and a list receives no null pointer through it.
QVValueRef Element(QVValueRef value) {
    return value != nullptr ? value : kQVNull;
}

// Passes on the throw's own answer, so a resolver can end in an or with this call and hand the
// outcome straight to its caller.
bool ThrowOutOfRange() {
    return QVErrorThrowGeneric(QVSTR("chunk index out of range"));
}

// Turns script positions into a zero-based offset and a count. Scripts count from 1, and -1 is the
// last element: in a list of four, 2 to 3 gives first 1 and count 2. When it fails the error is
// already raised, so callers just return.
bool ResolveRange(QVProperListRef list, int32_t start, int32_t finish, uint32_t& r_first,
                  uint32_t& r_count) {
    return QVChunkGetExtentsOfElementChunkByRange(list, nullptr, start, finish, true, false, false,
                                                  r_first, r_count) ||
           ThrowOutOfRange();
}

// The single-position form. The two flags decide whether 0 and the position one past the last
// element are accepted, which the insertion and search helpers need at the ends of the list.
bool ResolveIndex(QVProperListRef list, int32_t index, bool allow_zero, bool allow_past_end,
                  uint32_t& r_first, uint32_t& r_count) {
    return QVChunkGetExtentsOfElementChunkByIndex(list, nullptr, index, true, allow_zero,
                                                  allow_past_end, r_first, r_count) ||
           ThrowOutOfRange();
}

// Puts a finished list in the target and hands over its reference, so callers must not release it
// afterwards. The local slot is there because the helper takes a pointer to a plain value
// reference, which a pointer to a list reference does not convert to.
void Assign(QVProperListRef* x_target, QVProperListRef made) {
    QVValueRef slot = *x_target;
    QVRoutineReplaceAndRelease(&slot, made);
    *x_target = static_cast<QVProperListRef>(slot);
}

// Removes count elements at first and puts the values there, then replaces the target.
void Edit(QVProperListRef* x_target, uint32_t first, uint32_t count, const QVValueRef* values,
          uint32_t value_count) {
    QVProperListRef edited;
    if (!QVProperListMutableCopy(Elements(*x_target), edited)) return;
    QVProperListRef finished;
    // Removal comes first so that the insertion at the same offset lands in the gap: [a, b, c]
    // with first 1, count 1 and the value x becomes [a, c] and then [a, x, c]. A count of 0 makes
    // this a pure insertion, a value count of 0 a pure deletion.
    if (!QVProperListRemoveElements(edited, first, count) ||
        !QVProperListInsertElements(edited, values, value_count, first) ||
        !QVProperListCopyAndRelease(edited, finished)) {
        // A failed step leaves the mutable copy with this function, so it is released here, while
        // the target still holds its old list. After a successful copy-and-release the reference
        // is gone and must not be released again.
        QVValueRelease(edited);
        return;
    }
    Assign(x_target, finished);
}

// Like Edit, but the new elements come from a list and go in one by one, not as a nested list. The
// source is read before the target is replaced, so it may be the target's own list.
void EditWithList(QVProperListRef* x_target, uint32_t first, uint32_t count,
                  QVProperListRef source) {
    QVProperListRef edited;
    if (!QVProperListMutableCopy(Elements(*x_target), edited)) return;
    QVProperListRef finished;
    if (!QVProperListRemoveElements(edited, first, count) ||
        !QVProperListInsertList(edited, Elements(source), first) ||
        !QVProperListCopyAndRelease(edited, finished)) {
        QVValueRelease(edited);
        return;
    }
    Assign(x_target, finished);
}

// Reads one element by giving the same position as start and finish. The caller gets its own
// reference; when the position does not resolve, the error is raised and the output is left
// untouched.
void Fetch(QVProperListRef target, int32_t index, QVValueRef* r_value) {
    QVProperListRef list = Elements(target);
    uint32_t first, count;
    if (!ResolveRange(list, index, index, first, count)) return;
    *r_value = QVValueRetain(QVProperListFetchElementAtIndex(list, first));
}

// Replaces the whole range with one element, however long the range is: storing x into 2 to 3 of
// [1, 2, 3, 4] gives [1, x, 4]. A value that is itself a list goes in as a single nested element.
void StoreRange(QVValueRef value, int32_t start, int32_t finish, QVProperListRef* x_target) {
    uint32_t first, count;
    if (!ResolveRange(Elements(*x_target), start, finish, first, count)) return;
    QVValueRef element = Element(value);
    Edit(x_target, first, count, &element, 1);
}

// Replaces the range with the elements of the source, so the list may grow or shrink: splicing [x,
// y, z] into 2 to 3 of [1, 2, 3, 4] gives [1, x, y, z, 4]. An empty source turns it into a
// deletion, which the delete routines use.
void SpliceRange(QVProperListRef source, int32_t start, int32_t finish, QVProperListRef* x_target) {
    uint32_t first, count;
    if (!ResolveRange(Elements(*x_target), start, finish, first, count)) return;
    EditWithList(x_target, first, count, source);
}

// Where "before" and "after" insert: before the resolved element (N + 1 is the end), or after
// it (0 is the front).
bool InsertionPoint(QVProperListRef list, int32_t index, bool after, uint32_t& r_at) {
    uint32_t first, count;
    // The flag for 0 and the flag for one past the end are opposites here: 0 is accepted for
    // "after" and N + 1 for "before", so both forms can reach either end of the list.
    if (!ResolveIndex(list, index, after, !after, first, count)) return false;
    // With three elements, "before 2" gives offset 1 and "after 2" gives 1 + 1 = 2.
    r_at = after ? first + count : first;
    return true;
}

// Searches within part of the list; the position found is in the whole list.
uint32_t FindElement(QVProperListRef list, QVValueRef needle, bool is_last, QVRange range) {
    uint32_t index;
    bool found = is_last ? QVProperListLastIndexOfElementInRange(list, needle, range, index)
                         : QVProperListFirstIndexOfElementInRange(list, needle, range, index);
    // The search answers relative to the start of the range, so the offset is added back, and 1
    // more makes it a script position. A hit at 0 in a range that starts at 2 is position 3. That
    // leaves 0 free to mean not found.
    return found ? range.offset + index + 1 : 0;
}

uint32_t FindRun(QVProperListRef list, QVProperListRef needle, bool is_last, QVRange range) {
    // An empty needle counts as not found, so a "contains" test for an empty list answers false.
    if (QVProperListIsEmpty(needle)) return 0;
    uint32_t offset;
    bool found = is_last ? QVProperListLastOffsetOfListInRange(list, needle, range, offset)
                         : QVProperListFirstOffsetOfListInRange(list, needle, range, offset);
    return found ? range.offset + offset + 1 : 0;
}

// The part after the element at the index (0: all of it).
bool AfterPart(QVProperListRef list, int32_t after, QVRange& r_range) {
    uint32_t first, count;
    // One past the end is refused, so the start computed below cannot exceed the length and the
    // unsigned subtraction cannot wrap.
    if (!ResolveIndex(list, after, true, false, first, count)) return false;
    // After position 2 of five elements, first is 1 and count is 1, so the part starts at offset 2
    // and holds 3 elements. After the last element the part is empty.
    uint32_t from = first + count;
    r_range = QVRange{from, QVProperListGetLength(list) - from};
    return true;
}

// The part before the element at the index (0: all of it).
bool BeforePart(QVProperListRef list, int32_t before, QVRange& r_range) {
    uint32_t end = QVProperListGetLength(list);
    // Zero bypasses the resolver and keeps the full length as the end.
    if (before != 0) {
        uint32_t count;
        // The resolved offset goes straight into end, since the zero-based offset of an element
        // equals the number of elements before it: before position 3 the part is the range from 0
        // with length 2. N + 1 is accepted and covers the whole list.
        if (!ResolveIndex(list, before, false, true, end, count)) return false;
    }
    r_range = QVRange{0, end};
    return true;
}

QVRange Whole(QVProperListRef list) {
    return QVRange{0, QVProperListGetLength(list)};
}

// On success the caller owns the name and has to release it on every path out, as the array
// routines below do.
bool KeyName(QVStringRef key, QVNameRef& r_name) {
    return QVNameCreate(QVRoutineString(key), r_name);
}

// ---- Sorting ----

int32_t CompareText(void*, QVValueRef left, QVValueRef right) {
    // The casts here and in the two comparisons below are unchecked. Before sorting, the sort
    // routines must have established that the elements are of the matching type.
    return QVStringCompareTo(static_cast<QVStringRef>(left), static_cast<QVStringRef>(right),
                             kQVStringCompareExact);
}

int32_t CompareBinary(void*, QVValueRef left, QVValueRef right) {
    return QVDataCompareTo(static_cast<QVDataRef>(left), static_cast<QVDataRef>(right));
}

// Answers a sign and not the difference: 1.2 minus 1.5, cut to an integer, would be 0 and make the
// two look equal.
int32_t CompareNumeric(void*, QVValueRef left, QVValueRef right) {
    double a = QVNumberFetchAsReal(static_cast<QVNumberRef>(left));
    double b = QVNumberFetchAsReal(static_cast<QVNumberRef>(right));
    if (a < b) return -1;
    return a == b ? 0 : 1;
}

// Guards the typed sorts: a mixed list raises the given message before a comparison can cast an
// element to the wrong type.
bool AllOfKind(QVProperListRef list, uint32_t code, const char* message) {
    return QVProperListIsListOfType(list, code) || QVErrorThrowGeneric(QVSTR(message));
}

// Sorts a mutable copy, so a failed sort leaves the target in its old order. Being stable, the
// sort keeps elements that compare equal in their original order.
void Sorted(QVProperListRef* x_target, bool descending, QVProperListStableCompareCallback compare,
            void* context) {
    QVProperListRef edited;
    if (!QVProperListMutableCopy(Elements(*x_target), edited)) return;
    QVProperListRef finished;
    if (!QVProperListStableSort(edited, descending, compare, context) ||
        !QVProperListCopyAndRelease(edited, finished)) {
        QVValueRelease(edited);
        return;
    }
    Assign(x_target, finished);
}

// State that travels through the sort as its context pointer, since a comparison has no other way
// to report a failure. It lives on the stack of the sort routine, and the handler in it is
// borrowed.
struct HandlerOrder {
    QVHandlerRef handler;
    // Kept apart from the error because a call can fail with no error to catch; a null failure
    // alone would not tell that case from success.
    bool failed = false;
    QVErrorRef failure = nullptr;  // the caught error, when one was pending
};

// A failed call is remembered and every later comparison answers 0 without calling, so the
// sort ends quickly and its result is thrown away.
int32_t CompareByHandler(void* context, QVValueRef left, QVValueRef right) {
    auto* order = static_cast<HandlerOrder*>(context);
    if (order->failed) return 0;
    // The array holds its own references during the call, and the releases after it go through the
    // array, so they drop whatever the slots hold by then.
    QVValueRef arguments[2] = {QVValueRetain(left), QVValueRetain(right)};
    QVValueRef result = nullptr;
    bool called = QVHandlerInvoke(order->handler, arguments, 2, result);
    QVValueRelease(arguments[0]);
    QVValueRelease(arguments[1]);
    if (!called) {
        order->failed = true;
        // Takes the error out of the pending state while the sort winds down; the sort routine
        // throws it again once its copy is released.
        if (!QVErrorCatch(order->failure)) order->failure = nullptr;
        return 0;
    }
    // A handler that returns nothing, or something other than a number, has declared the two
    // elements equal.
    int32_t answer = 0;
    if (result != nullptr && QVValueGetTypeCode(result) == kQVValueTypeCodeNumber) {
        // Rounds halves away from zero, so 0.5 counts as 1 and 0.4 as 0. The limits are tested
        // before the cast because converting a real outside the int32 range is undefined.
        // Not-a-number passes neither sign test and stays 0.
        double rounded = std::round(QVNumberFetchAsReal(static_cast<QVNumberRef>(result)));
        if (rounded > 0) answer = rounded >= 2147483647.0 ? INT32_MAX : int32_t(rounded);
        if (rounded < 0) answer = rounded <= -2147483648.0 ? INT32_MIN : int32_t(rounded);
    }
    QVValueRelease(result);
    return answer;
}

}  // namespace

extern "C" {

// ---- com.tessaly.list ----

void QVListEvalHeadOf(QVProperListRef target, QVValueRef* r_value) {
    // The emptiness test must come first, as an empty list has no head to retain. The error is the
    // one a bad position gives.
    if (QVProperListIsEmpty(Elements(target))) {
        ThrowOutOfRange();
        return;
    }
    *r_value = QVValueRetain(QVProperListFetchHead(Elements(target)));
}

void QVListEvalTailOf(QVProperListRef target, QVValueRef* r_value) {
    if (QVProperListIsEmpty(Elements(target))) {
        ThrowOutOfRange();
        return;
    }
    *r_value = QVValueRetain(QVProperListFetchTail(Elements(target)));
}

// An insertion that removes nothing, at offset 0 for the front or at the current length for the
// back. A null target counts as empty, so both offsets are then 0.
void QVListExecPushSingleElementOnto(QVValueRef value, bool is_front, QVProperListRef* x_target) {
    QVValueRef element = Element(value);
    Edit(x_target, is_front ? 0 : QVProperListGetLength(Elements(*x_target)), 0, &element, 1);
}

// Answers the removed element with a reference the caller owns, or null with an error pending.
QVValueRef QVListExecPopElement(bool is_front, QVProperListRef* x_source) {
    QVProperListRef list = Elements(*x_source);
    if (QVProperListIsEmpty(list)) {
        QVErrorThrowGeneric(QVSTR("pop from empty list"));
        return nullptr;
    }
    // The empty case has already returned, so the subtraction cannot wrap.
    uint32_t at = is_front ? 0 : QVProperListGetLength(list) - 1;
    // Retained before the edit, because replacing the list may drop the last other reference to
    // the element.
    QVValueRef popped = QVValueRetain(QVProperListFetchElementAtIndex(list, at));
    Edit(x_source, at, 1, nullptr, 0);
    // Edit returns nothing, so the pending error is the sign that it failed. The element is then
    // still in the source, and the extra reference is dropped instead of handing it out.
    if (QVErrorIsPending()) {
        QVValueRelease(popped);
        return nullptr;
    }
    return popped;
}

void QVListEvalNumberOfElementsIn(QVProperListRef target, uint32_t* r_count) {
    *r_count = QVProperListGetLength(Elements(target));
}

// A null needle is looked up as the null value, so it matches null elements.
void QVListEvalIsAmongTheElementsOf(QVValueRef needle, QVProperListRef target, bool* r_result) {
    uint32_t index;
    *r_result = QVProperListFirstIndexOfElement(Elements(target), Element(needle), 0, index);
}

void QVListEvalContainsElements(QVProperListRef target, QVProperListRef needle, bool* r_result) {
    *r_result = FindRun(Elements(target), Elements(needle), false, Whole(Elements(target))) != 0;
}

void QVListEvalBeginsWith(QVProperListRef target, QVProperListRef needle, bool* r_result) {
    *r_result = QVProperListBeginsWithList(Elements(target), Elements(needle));
}

void QVListEvalEndsWith(QVProperListRef target, QVProperListRef needle, bool* r_result) {
    *r_result = QVProperListEndsWithList(Elements(target), Elements(needle));
}

void QVListEvalIsEqualTo(QVProperListRef target, QVProperListRef needle, bool* r_result) {
    *r_result = QVProperListIsEqualTo(Elements(target), Elements(needle));
}

void QVListEvalIsNotEqualTo(QVProperListRef target, QVProperListRef needle, bool* r_result) {
    *r_result = !QVProperListIsEqualTo(Elements(target), Elements(needle));
}

void QVListFetchElementOf(int32_t index, QVProperListRef target, QVValueRef* r_value) {
    Fetch(target, index, r_value);
}

// The same lookup as the entry above; just the order of index and target differs, so the two
// signatures must not be mixed up.
void QVListFetchIndexOf(QVProperListRef target, int32_t index, QVValueRef* r_value) {
    Fetch(target, index, r_value);
}

// The output is written when both the range resolves and the copy is made; the new list's
// reference then passes to the caller.
void QVListFetchElementRangeOf(int32_t start, int32_t finish, QVProperListRef target,
                               QVProperListRef* r_value) {
    QVProperListRef list = Elements(target);
    uint32_t first, count;
    QVProperListRef part;
    if (ResolveRange(list, start, finish, first, count) &&
        QVProperListCopySublist(list, QVRange{first, count}, part))
        *r_value = part;
}

void QVListFetchFirstElementOf(QVProperListRef target, QVValueRef* r_value) {
    Fetch(target, 1, r_value);
}

// Relies on the resolver reading -1 as the last position, as the other last-element routines do.
void QVListFetchLastElementOf(QVProperListRef target, QVValueRef* r_value) {
    Fetch(target, -1, r_value);
}

void QVListStoreElementOf(QVValueRef value, int32_t index, QVProperListRef* x_target) {
    StoreRange(value, index, index, x_target);
}

void QVListStoreIndexOf(QVValueRef value, QVProperListRef* x_target, int32_t index) {
    StoreRange(value, index, index, x_target);
}

void QVListStoreFirstElementOf(QVValueRef value, QVProperListRef* x_target) {
    StoreRange(value, 1, 1, x_target);
}

void QVListStoreLastElementOf(QVValueRef value, QVProperListRef* x_target) {
    StoreRange(value, -1, -1, x_target);
}

void QVListStoreElementRangeOf(QVValueRef value, int32_t start, int32_t finish,
                               QVProperListRef* x_target) {
    StoreRange(value, start, finish, x_target);
}

// Position N + 1 appends: before 3 in [a, b], the insertion offset is 2. No element is removed.
void QVListStoreBeforeElementOf(QVValueRef value, int32_t index, QVProperListRef* x_target) {
    uint32_t at;
    if (!InsertionPoint(Elements(*x_target), index, false, at)) return;
    QVValueRef element = Element(value);
    Edit(x_target, at, 0, &element, 1);
}

// Position 0 inserts at the front, which also works when the target is empty.
void QVListStoreAfterElementOf(QVValueRef value, int32_t index, QVProperListRef* x_target) {
    uint32_t at;
    if (!InsertionPoint(Elements(*x_target), index, true, at)) return;
    QVValueRef element = Element(value);
    Edit(x_target, at, 0, &element, 1);
}

void QVListSpliceIntoElementRangeOf(QVProperListRef source, int32_t start, int32_t finish,
                                    QVProperListRef* x_target) {
    SpliceRange(source, start, finish, x_target);
}

void QVListSpliceIntoElementOf(QVProperListRef source, int32_t index, QVProperListRef* x_target) {
    SpliceRange(source, index, index, x_target);
}

void QVListSpliceIntoFirstElementOf(QVProperListRef source, QVProperListRef* x_target) {
    SpliceRange(source, 1, 1, x_target);
}

void QVListSpliceIntoLastElementOf(QVProperListRef source, QVProperListRef* x_target) {
    SpliceRange(source, -1, -1, x_target);
}

void QVListSpliceBeforeElementOf(QVProperListRef source, int32_t index, QVProperListRef* x_target) {
    uint32_t at;
    if (InsertionPoint(Elements(*x_target), index, false, at))
        EditWithList(x_target, at, 0, source);
}

void QVListSpliceAfterElementOf(QVProperListRef source, int32_t index, QVProperListRef* x_target) {
    uint32_t at;
    if (InsertionPoint(Elements(*x_target), index, true, at)) EditWithList(x_target, at, 0, source);
}

// At the front and at the end, an empty target included.
void QVListSpliceBefore(QVProperListRef source, QVProperListRef* x_target) {
    EditWithList(x_target, 0, 0, source);
}

// Uses the length directly as the offset, so no position has to resolve.
void QVListSpliceAfter(QVProperListRef source, QVProperListRef* x_target) {
    EditWithList(x_target, QVProperListGetLength(Elements(*x_target)), 0, source);
}

// Deletion is a splice of the empty list: the element is removed and nothing takes its place. A
// bad position raises the range error and leaves the target alone.
void QVListExecDeleteElementOf(int32_t index, QVProperListRef* x_target) {
    SpliceRange(kQVEmptyProperList, index, index, x_target);
}

void QVListExecDeleteElementRangeOf(int32_t start, int32_t finish, QVProperListRef* x_target) {
    SpliceRange(kQVEmptyProperList, start, finish, x_target);
}

void QVListExecDeleteFirstElementOf(QVProperListRef* x_target) {
    SpliceRange(kQVEmptyProperList, 1, 1, x_target);
}

void QVListExecDeleteLastElementOf(QVProperListRef* x_target) {
    SpliceRange(kQVEmptyProperList, -1, -1, x_target);
}

void QVListEvalEmpty(QVProperListRef* r_value) {
    *r_value = static_cast<QVProperListRef>(QVValueRetain(kQVEmptyProperList));
}

bool QVListRepeatForEachElement(void** x_iterator, QVValueRef* r_iterand,
                                QVProperListRef container) {
    QVProperListRef list = Elements(container);
    // The iterator slot holds the zero-based position itself, cast to a pointer. A null slot
    // therefore starts at the first element, and a loop left early has no iterator state to free.
    auto position = uint32_t(reinterpret_cast<uintptr_t>(*x_iterator));
    if (position >= QVProperListGetLength(list)) return false;
    *r_iterand = QVValueRetain(QVProperListFetchElementAtIndex(list, position));
    *x_iterator = reinterpret_cast<void*>(uintptr_t(position + 1));
    return true;
}

void QVListEvalIndexOfElement(bool is_last, QVValueRef needle, QVProperListRef haystack,
                              uint32_t* r_index) {
    QVProperListRef list = Elements(haystack);
    *r_index = FindElement(list, Element(needle), is_last, Whole(list));
}

void QVListEvalIndexOfElementAfter(bool is_last, QVValueRef needle, int32_t after,
                                   QVProperListRef haystack, uint32_t* r_index) {
    QVProperListRef list = Elements(haystack);
    // Answers 0 before the position is resolved, so searching an empty list raises no range error
    // whatever position is given.
    if (QVProperListIsEmpty(list)) {
        *r_index = 0;
        return;
    }
    QVRange range;
    if (AfterPart(list, after, range))
        *r_index = FindElement(list, Element(needle), is_last, range);
}

void QVListEvalIndexOfElementBefore(bool is_last, QVValueRef needle, int32_t before,
                                    QVProperListRef haystack, uint32_t* r_index) {
    QVProperListRef list = Elements(haystack);
    if (QVProperListIsEmpty(list)) {
        *r_index = 0;
        return;
    }
    QVRange range;
    // The direction is reversed: the plain form finds the match nearest to the position, the
    // "last" form the farthest. For a before position 4 in [a, b, a, c], the part is the first
    // three elements; the plain form answers 3 and the last form 1.
    if (BeforePart(list, before, range))
        *r_index = FindElement(list, Element(needle), !is_last, range);
}

void QVListEvalOffsetOfList(bool is_last, QVProperListRef needle, QVProperListRef haystack,
                            uint32_t* r_offset) {
    QVProperListRef list = Elements(haystack);
    *r_offset = FindRun(list, Elements(needle), is_last, Whole(list));
}

void QVListEvalOffsetOfListAfter(bool is_last, QVProperListRef needle, int32_t after,
                                 QVProperListRef haystack, uint32_t* r_offset) {
    QVProperListRef list = Elements(haystack);
    if (QVProperListIsEmpty(list)) {
        *r_offset = 0;
        return;
    }
    QVRange range;
    // The answer counts from the start of the whole list: for [x, y] after position 1 in [x, y, x,
    // y], the part starts at offset 1, the run is found 1 further on, and 1 + 1 + 1 gives 3.
    if (AfterPart(list, after, range)) *r_offset = FindRun(list, Elements(needle), is_last, range);
}

void QVListEvalOffsetOfListBefore(bool is_last, QVProperListRef needle, int32_t before,
                                  QVProperListRef haystack, uint32_t* r_offset) {
    QVProperListRef list = Elements(haystack);
    if (QVProperListIsEmpty(list)) {
        *r_offset = 0;
        return;
    }
    // As in the element form, the direction is reversed below, so the plain search answers the run
    // closest to the given position.
    QVRange range;
    if (BeforePart(list, before, range))
        *r_offset = FindRun(list, Elements(needle), !is_last, range);
}

void QVListEvalConcatenate(QVProperListRef left, QVProperListRef right, QVProperListRef* r_result) {
    QVProperListRef joined;
    // Works on a copy of the left list, so neither operand changes. On failure the output is left
    // as it was.
    if (!QVProperListMutableCopy(Elements(left), joined)) return;
    QVProperListRef finished;
    if (!QVProperListAppendList(joined, Elements(right)) ||
        !QVProperListCopyAndRelease(joined, finished)) {
        QVValueRelease(joined);
        return;
    }
    *r_result = finished;
}

// Reverses a copy and swaps it in at the end, so a failure partway cannot leave the target half
// reversed.
void QVListExecReverseElementsOf(QVProperListRef* x_target) {
    QVProperListRef edited;
    if (!QVProperListMutableCopy(Elements(*x_target), edited)) return;
    QVProperListRef finished;
    if (!QVProperListReverse(edited) || !QVProperListCopyAndRelease(edited, finished)) {
        QVValueRelease(edited);
        return;
    }
    Assign(x_target, finished);
}

// ---- com.tessaly.array ----

namespace {

// Context for the array visitor: the mutable list being filled, which GatherAll owns, and whether
// to collect keys or values.
struct Gathered {
    QVProperListRef list;
    bool keys;
};

// Runs once per visited entry. A failed push answers false, which GatherAll takes as failure of
// the whole collection. The key's string is borrowed from the name and is not released here.
bool Gather(void* context, QVArrayRef, QVNameRef key, QVValueRef value) {
    auto* gathered = static_cast<Gathered*>(context);
    QVValueRef element = gathered->keys ? QVNameGetString(key) : value;
    return QVProperListPushElementOntoBack(gathered->list, element);
}

void GatherAll(QVArrayRef target, bool keys, QVProperListRef* r_value) {
    Gathered gathered{nullptr, keys};
    if (!QVProperListCreateMutable(gathered.list)) return;
    QVProperListRef finished;
    // Also covers a visitor that stopped early: the partly filled list is released and the output
    // stays unwritten.
    if (!QVArrayApply(Entries(target), Gather, &gathered) ||
        !QVProperListCopyAndRelease(gathered.list, finished)) {
        QVValueRelease(gathered.list);
        return;
    }
    *r_value = finished;
}

// The array counterpart of Assign, with the same handover of the new array's reference.
void AssignArray(QVArrayRef* x_target, QVArrayRef made) {
    QVValueRef slot = *x_target;
    QVRoutineReplaceAndRelease(&slot, made);
    *x_target = static_cast<QVArrayRef>(slot);
}

}  // namespace

void QVArrayEvalKeysOf(QVArrayRef target, QVProperListRef* r_value) {
    GatherAll(target, true, r_value);
}

void QVArrayEvalElementsOf(QVArrayRef target, QVProperListRef* r_value) {
    GatherAll(target, false, r_value);
}

void QVArrayEvalNumberOfElementsIn(QVArrayRef target, uint32_t* r_count) {
    *r_count = QVArrayGetCount(Entries(target));
}

void QVArrayEvalIsAmongTheKeysOfCaseless(QVStringRef needle, bool is_not, QVArrayRef target,
                                         bool* r_result) {
    QVNameRef key;
    if (!KeyName(needle, key)) return;
    // Needed by the lookup but not read. Comparing the outcome with is_not flips it for the
    // negated form: a key that is present gives true normally and false when is_not is set.
    QVValueRef value;
    *r_result = QVArrayFetchValue(Entries(target), false, key, value) != is_not;
    QVValueRelease(key);
}

void QVArrayEvalIsAmongTheElementsOf(QVValueRef needle, bool is_not, QVArrayRef target,
                                     bool* r_result) {
    QVArrayRef array = Entries(target);
    QVValueRef wanted = Element(needle);
    bool found = false;
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    // A linear scan that compares by value and stops at the first match; found is tested first, so
    // no further entry is fetched after a hit.
    while (!found && QVArrayIterate(array, position, key, value))
        found = QVValueIsEqualTo(value, wanted);
    *r_result = found != is_not;
}

void QVArrayFetchElementOfCaseless(QVArrayRef target, QVStringRef key, QVValueRef* r_value) {
    QVNameRef name;
    if (!KeyName(key, name)) return;
    QVValueRef value;
    // A missing key is an error here, not an empty result. The value belongs to the array, so it
    // is retained for the caller, and the name is released on both paths.
    if (QVArrayFetchValue(Entries(target), false, name, value))
        *r_value = QVValueRetain(value);
    else
        QVErrorThrowGeneric(QVSTR("array key does not exist"));
    QVValueRelease(name);
}

void QVArrayStoreElementOfCaseless(QVValueRef value, QVArrayRef* x_target, QVStringRef key) {
    QVNameRef name;
    if (!KeyName(key, name)) return;
    QVArrayRef edited;
    if (QVArrayMutableCopy(Entries(*x_target), edited)) {
        QVArrayRef finished;
        // If either step fails, the copy is still owned here and the else branch releases it. The
        // lookup flag is false as in the fetch and the delete, so all three match keys alike.
        if (QVArrayStoreValue(edited, false, name, Element(value)) &&
            QVArrayCopyAndRelease(edited, finished))
            AssignArray(x_target, finished);
        else
            QVValueRelease(edited);
    }
    QVValueRelease(name);
}

// Edits a copy as the store does, so a failure leaves the target's array in place; the name is
// released whichever way it goes.
void QVArrayDeleteElementOfCaseless(QVArrayRef* x_target, QVStringRef key) {
    QVNameRef name;
    if (!KeyName(key, name)) return;
    QVArrayRef edited;
    if (QVArrayMutableCopy(Entries(*x_target), edited)) {
        QVArrayRef finished;
        if (QVArrayRemoveValue(edited, false, name) && QVArrayCopyAndRelease(edited, finished))
            AssignArray(x_target, finished);
        else
            QVValueRelease(edited);
    }
    QVValueRelease(name);
}

void QVArrayEvalEmpty(QVArrayRef* r_value) {
    *r_value = static_cast<QVArrayRef>(QVValueRetain(kQVEmptyArray));
}

bool QVArrayRepeatForEachElement(void** x_iterator, QVValueRef* r_iterand, QVArrayRef container) {
    // The slot holds the cursor of QVArrayIterate, which advances it. It starts at 0 from a null
    // slot and is written back after a successful step, so it must not be treated as an element
    // index.
    auto position = reinterpret_cast<uintptr_t>(*x_iterator);
    QVNameRef key;
    QVValueRef value;
    if (!QVArrayIterate(Entries(container), position, key, value)) return false;
    *r_iterand = QVValueRetain(value);
    *x_iterator = reinterpret_cast<void*>(position);
    return true;
}

// Walks as the element loop does but hands out the key's string, retained for the caller; the
// value is fetched and ignored.
bool QVArrayRepeatForEachKey(void** x_iterator, QVStringRef* r_iterand, QVArrayRef container) {
    auto position = reinterpret_cast<uintptr_t>(*x_iterator);
    QVNameRef key;
    QVValueRef value;
    if (!QVArrayIterate(Entries(container), position, key, value)) return false;
    *r_iterand = static_cast<QVStringRef>(QVValueRetain(QVNameGetString(key)));
    *x_iterator = reinterpret_cast<void*>(position);
    return true;
}

// ---- com.tessaly.sort ----

void QVSortExecSortList(QVProperListRef* x_target, bool descending) {
    QVProperListRef list = Elements(*x_target);
    // An empty list is already sorted and has no element whose type could choose a comparison, so
    // it returns before the type test.
    if (QVProperListIsEmpty(list)) return;
    uint32_t code;
    if (!QVProperListIsHomogeneous(list, code)) {
        QVErrorThrowGeneric(QVSTR("list elements are not all of the same type"));
        return;
    }
    // The shared type picks the comparison, which makes the casts in it valid. Returning the void
    // call leaves the switch, so no case runs into the next. Other types raise an error and keep
    // the target's order.
    switch (code) {
        case kQVValueTypeCodeNumber:
            return Sorted(x_target, descending, CompareNumeric, nullptr);
        case kQVValueTypeCodeString:
            return Sorted(x_target, descending, CompareText, nullptr);
        case kQVValueTypeCodeData:
            return Sorted(x_target, descending, CompareBinary, nullptr);
        default:
            QVErrorThrowGeneric(QVSTR("list type does not have default comparison operator"));
    }
}

// One element of another type refuses the whole sort and leaves the target unchanged, as in the
// binary and numeric forms.
void QVSortExecSortListText(QVProperListRef* x_target, bool descending) {
    if (AllOfKind(Elements(*x_target), kQVValueTypeCodeString, "list contains non-string element"))
        Sorted(x_target, descending, CompareText, nullptr);
}

void QVSortExecSortListBinary(QVProperListRef* x_target, bool descending) {
    if (AllOfKind(Elements(*x_target), kQVValueTypeCodeData, "list contains non-data element"))
        Sorted(x_target, descending, CompareBinary, nullptr);
}

void QVSortExecSortListNumeric(QVProperListRef* x_target, bool descending) {
    if (AllOfKind(Elements(*x_target), kQVValueTypeCodeNumber, "list contains non-numeric element"))
        Sorted(x_target, descending, CompareNumeric, nullptr);
}

// This entry and the ones down to the numeric pair fix the direction and leave the checks and the
// sorting to the general forms.
void QVSortExecSortListAscending(QVProperListRef* x_target) {
    QVSortExecSortList(x_target, false);
}
void QVSortExecSortListDescending(QVProperListRef* x_target) {
    QVSortExecSortList(x_target, true);
}
void QVSortExecSortListAscendingText(QVProperListRef* x_target) {
    QVSortExecSortListText(x_target, false);
}
void QVSortExecSortListDescendingText(QVProperListRef* x_target) {
    QVSortExecSortListText(x_target, true);
}
void QVSortExecSortListAscendingBinary(QVProperListRef* x_target) {
    QVSortExecSortListBinary(x_target, false);
}
void QVSortExecSortListDescendingBinary(QVProperListRef* x_target) {
    QVSortExecSortListBinary(x_target, true);
}
void QVSortExecSortListAscendingNumeric(QVProperListRef* x_target) {
    QVSortExecSortListNumeric(x_target, false);
}
void QVSortExecSortListDescendingNumeric(QVProperListRef* x_target) {
    QVSortExecSortListNumeric(x_target, true);
}
void QVSortExecSortListAscendingDateTime(QVProperListRef*) {}
void QVSortExecSortListDescendingDateTime(QVProperListRef*) {}

void QVSortExecSortListUsingHandler(QVProperListRef* x_target, QVValueRef handler) {
    QVProperListRef edited;
    if (!QVProperListMutableCopy(Elements(*x_target), edited)) return;
    // Builder code passes only handlers of the sort type; anything else compares as equal.
    if (handler == nullptr || QVValueGetTypeCode(handler) != kQVValueTypeCodeHandler) {
        // Dropping the copy keeps the target's order, which is also what a stable sort gives when
        // all elements compare equal.
        QVValueRelease(edited);
        return;
    }
    HandlerOrder order{static_cast<QVHandlerRef>(handler)};
    // The direction flag is false because the handler's sign alone decides the order: a positive
    // answer ranks the left element after the right.
    bool sorted = QVProperListStableSort(edited, false, CompareByHandler, &order);
    // Tested before the sort's own result: after a failed call the comparisons answer 0, so the
    // sort can finish normally with an order that means nothing.
    if (order.failed) {
        QVValueRelease(edited);
        // Raised again after the copy is gone, so the script sees the handler's own error. The
        // reference kept from the catch is released afterwards, not before, because the throw
        // still needs it.
        if (order.failure != nullptr) QVErrorThrow(order.failure);
        QVValueRelease(order.failure);
        return;
    }
    QVProperListRef finished;
    if (!sorted || !QVProperListCopyAndRelease(edited, finished)) {
        QVValueRelease(edited);
        return;
    }
    Assign(x_target, finished);
}

}  // extern "C"
