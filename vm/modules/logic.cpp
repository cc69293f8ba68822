// The logic, type and type-conversion routines.
#include "vm/modules/logic.h"

#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/string_split.h"
#include "vm/modules/routine_support.h"

namespace {

// The shared text constant is retained, so the caller of either formatting routine receives a
// reference of its own to release.
QVStringRef BoolText(bool value) {
    return static_cast<QVStringRef>(QVValueRetain(value ? kQVTrueString : kQVFalseString));
}

// A new reference to true or false, or null for any other text.
QVValueRef ParsedBool(QVStringRef target) {
    QVStringRef text = QVRoutineString(target);
    // The comparison ignores case, so "TRUE" and "True" match as well as "true". Nothing here
    // trims the text, so " true" with a leading blank does not.
    if (QVStringCompareTo(text, kQVTrueString, kQVStringCompareCaselessNormalized) == 0)
        return QVValueRetain(kQVTrue);
    if (QVStringCompareTo(text, kQVFalseString, kQVStringCompareCaselessNormalized) == 0)
        return QVValueRetain(kQVFalse);
    // No error is raised for other text. The two callers translate this null differently: one
    // leaves its result slot alone, the other returns the null value.
    return nullptr;
}

// Nothing has two forms, no reference at all and the shared null value, which is recognised by its
// address. Every test for nothing below must accept both.
bool IsNothing(QVValueRef value) {
    return value == nullptr || value == kQVNull;
}

// The null test comes first because a type code can only be read from a real value. No reference
// is therefore of no kind at all.
bool IsKind(QVValueRef value, uint32_t code) {
    return value != nullptr && QVValueGetTypeCode(value) == code;
}

bool IsEmpty(QVValueRef value) {
    // This must come before the switch, which reads the type code of the value.
    if (IsNothing(value)) return false;
    // Each cast below relies on its case label, so a new kind needs both its own case and the
    // matching emptiness test.
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeString:
            return QVStringIsEmpty(static_cast<QVStringRef>(value));
        case kQVValueTypeCodeName:
            return QVNameIsEmpty(static_cast<QVNameRef>(value));
        case kQVValueTypeCodeData:
            return QVDataIsEmpty(static_cast<QVDataRef>(value));
        case kQVValueTypeCodeArray:
            return QVArrayIsEmpty(static_cast<QVArrayRef>(value));
        case kQVValueTypeCodeProperList:
            return QVProperListIsEmpty(static_cast<QVProperListRef>(value));
        // Kinds without a notion of length end here, numbers and booleans among them.
        default:
            return false;
    }
}

}  // namespace

extern "C" {

// ---- com.tessaly.logic ----

void QVLogicEvalNot(bool operand, bool* r_value) {
    *r_value = !operand;
}

void QVLogicEvalIsEqualTo(bool left, bool right, bool* r_value) {
    *r_value = left == right;
}

void QVLogicEvalIsNotEqualTo(bool left, bool right, bool* r_value) {
    *r_value = left != right;
}

void QVLogicEvalBoolFormattedAsString(bool target, QVStringRef* r_value) {
    *r_value = BoolText(target);
}

QVStringRef QVLogicExecFormatBoolAsString(bool target) {
    return BoolText(target);
}

// When the text is neither word, the result slot is not written, so the caller sees whatever it
// put there before the call.
void QVLogicEvalStringParsedAsBool(QVStringRef target, QVValueRef* r_value) {
    QVValueRef parsed = ParsedBool(target);
    if (parsed != nullptr) *r_value = parsed;
}

// Nothing comes back as the null value: a result is always a reference.
QVValueRef QVLogicExecParseStringAsBool(QVStringRef target) {
    QVValueRef parsed = ParsedBool(target);
    return parsed != nullptr ? parsed : QVValueRetain(kQVNull);
}

// ---- com.tessaly.type ----

void QVTypeEvalIsEmpty(QVValueRef target, bool* r_value) {
    *r_value = IsEmpty(target);
}

// This is the plain opposite of the emptiness test, so nothing counts as "not empty" although it
// is also "not defined".
void QVTypeEvalIsNotEmpty(QVValueRef target, bool* r_value) {
    *r_value = !IsEmpty(target);
}

// An empty string or list is still defined; only the two forms of nothing are not.
void QVTypeEvalIsDefined(QVValueRef target, bool* r_value) {
    *r_value = !IsNothing(target);
}

void QVTypeEvalIsNotDefined(QVValueRef target, bool* r_value) {
    *r_value = IsNothing(target);
}

void QVTypeEvalIsABoolean(QVValueRef target, bool* r_value) {
    *r_value = IsKind(target, kQVValueTypeCodeBoolean);
}

void QVTypeEvalIsANumber(QVValueRef target, bool* r_value) {
    *r_value = IsKind(target, kQVValueTypeCodeNumber);
}

void QVTypeEvalIsAString(QVValueRef target, bool* r_value) {
    *r_value = IsKind(target, kQVValueTypeCodeString);
}

void QVTypeEvalIsAData(QVValueRef target, bool* r_value) {
    *r_value = IsKind(target, kQVValueTypeCodeData);
}

void QVTypeEvalIsAnArray(QVValueRef target, bool* r_value) {
    *r_value = IsKind(target, kQVValueTypeCodeArray);
}

void QVTypeEvalIsAList(QVValueRef target, bool* r_value) {
    *r_value = IsKind(target, kQVValueTypeCodeProperList);
}

// The right operand is the literal nothing and is ignored. The answer depends on the left one
// alone.
void QVNothingEvalIsEqualToNothing(QVValueRef left, QVValueRef, bool* r_value) {
    *r_value = IsNothing(left);
}

void QVNothingEvalIsNotEqualToNothing(QVValueRef left, QVValueRef, bool* r_value) {
    *r_value = !IsNothing(left);
}

// The mirror case: here the literal stands on the left, so only the right operand is looked at.
void QVNothingEvalIsNothingEqualTo(QVValueRef, QVValueRef right, bool* r_value) {
    *r_value = IsNothing(right);
}

void QVNothingEvalIsNothingNotEqualTo(QVValueRef, QVValueRef right, bool* r_value) {
    *r_value = !IsNothing(right);
}

// Both sides are the literal nothing, so the answer is constant and neither operand is read.
void QVNothingEvalIsNothingEqualToNothing(QVValueRef, QVValueRef, bool* r_value) {
    *r_value = true;
}

void QVNothingEvalIsNothingNotEqualToNothing(QVValueRef, QVValueRef, bool* r_value) {
    *r_value = false;
}

// ---- com.tessaly.typeconvert ----

QVProperListRef QVTypeConvertExecSplitStringByDelimiter(QVStringRef target, QVStringRef delimiter) {
    QVProperListRef pieces;
    // Case matters in the match: "aXbxc" split by "x" gives "aXb" and "c". On failure pieces is
    // not used and null goes back.
    if (!QVStringSplitByDelimiter(QVRoutineString(target), QVRoutineString(delimiter),
                                  kQVStringCompareExact, pieces))
        return nullptr;
    return pieces;
}

QVStringRef QVTypeConvertExecCombineListWithDelimiter(QVProperListRef target,
                                                      QVStringRef delimiter) {
    // No reference, or a value of another kind, is joined as the empty list. The list stays
    // borrowed and is never released here.
    QVProperListRef list =
        target != nullptr && QVValueGetTypeCode(target) == kQVValueTypeCodeProperList
            ? target
            : kQVEmptyProperList;
    QVListRef joined;
    if (!QVListCreateMutableWithDelimiter(QVRoutineString(delimiter), joined)) return nullptr;
    for (uint32_t i = 0; i < QVProperListGetLength(list); ++i) {
        QVValueRef element = QVProperListFetchElementAtIndex(list, i);
        // The first element of another kind ends the join, so "a", 5, "b" fails at 5. The
        // unfinished accumulator is ours and has to be released on each failing path.
        if (QVValueGetTypeCode(element) != kQVValueTypeCodeString) {
            QVValueRelease(joined);
            QVErrorThrowGeneric(QVSTR("cannot combine list with non-string elements"));
            return nullptr;
        }
        if (!QVListAppend(joined, element)) {
            QVValueRelease(joined);
            return nullptr;
        }
    }
    QVStringRef text;
    // Success consumes the accumulator; after a failure it is still ours to release. The elements
    // "a" and "b" with the delimiter "," give "a,b".
    if (!QVListCopyAsStringAndRelease(joined, text)) {
        QVValueRelease(joined);
        return nullptr;
    }
    return text;
}

}  // extern "C"
