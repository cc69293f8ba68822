// The routines of "com.tessaly.logic" (booleans), "com.tessaly.type" (emptiness, definedness,
// kinds and nothing) and "com.tessaly.typeconvert" (splitting and joining), which their
// foreign handlers reach through the built-in shims; the program exports them. An optional
// argument holding nothing arrives as no reference.
#pragma once

#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/value.h"

extern "C" {

// ---- com.tessaly.logic ----------------------------------------------------------------------

void QVLogicEvalNot(bool operand, bool* r_value);
void QVLogicEvalIsEqualTo(bool left, bool right, bool* r_value);
void QVLogicEvalIsNotEqualTo(bool left, bool right, bool* r_value);
void QVLogicEvalBoolFormattedAsString(bool target, QVStringRef* r_value);
QVStringRef QVLogicExecFormatBoolAsString(bool target);
// "true" and "false" caselessly; any other text gives nothing, not an error.
void QVLogicEvalStringParsedAsBool(QVStringRef target, QVValueRef* r_value);
QVValueRef QVLogicExecParseStringAsBool(QVStringRef target);

// ---- com.tessaly.type -----------------------------------------------------------------------

// Nothing, numbers and booleans are never empty.
void QVTypeEvalIsEmpty(QVValueRef target, bool* r_value);
void QVTypeEvalIsNotEmpty(QVValueRef target, bool* r_value);
void QVTypeEvalIsDefined(QVValueRef target, bool* r_value);
void QVTypeEvalIsNotDefined(QVValueRef target, bool* r_value);
void QVTypeEvalIsABoolean(QVValueRef target, bool* r_value);
void QVTypeEvalIsANumber(QVValueRef target, bool* r_value);
// A name is not a string.
void QVTypeEvalIsAString(QVValueRef target, bool* r_value);
void QVTypeEvalIsAData(QVValueRef target, bool* r_value);
void QVTypeEvalIsAnArray(QVValueRef target, bool* r_value);
void QVTypeEvalIsAList(QVValueRef target, bool* r_value);
void QVNothingEvalIsEqualToNothing(QVValueRef left, QVValueRef right, bool* r_value);
void QVNothingEvalIsNotEqualToNothing(QVValueRef left, QVValueRef right, bool* r_value);
void QVNothingEvalIsNothingEqualTo(QVValueRef left, QVValueRef right, bool* r_value);
void QVNothingEvalIsNothingNotEqualTo(QVValueRef left, QVValueRef right, bool* r_value);
void QVNothingEvalIsNothingEqualToNothing(QVValueRef left, QVValueRef right, bool* r_value);
void QVNothingEvalIsNothingNotEqualToNothing(QVValueRef left, QVValueRef right, bool* r_value);

// ---- com.tessaly.typeconvert ----------------------------------------------------------------

// Exact comparison; a delimiter at the very end adds no empty last element.
QVProperListRef QVTypeConvertExecSplitStringByDelimiter(QVStringRef target, QVStringRef delimiter);
// "cannot combine list with non-string elements" for any other element.
QVStringRef QVTypeConvertExecCombineListWithDelimiter(QVProperListRef target,
                                                      QVStringRef delimiter);

}  // extern "C"
