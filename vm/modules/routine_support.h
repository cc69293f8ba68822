// What the routines of the built-in modules share: replacing an inout argument and reading an
// argument that holds nothing. The routines report failures only through the pending error
// and never write an output after one.
#pragma once

#include "foundation/data.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/value.h"

// Retains the new value, releases the old one and stores the new one; the value is the
// caller's still.
inline void QVRoutineReplace(QVValueRef* x_slot, QVValueRef value) {
    if (*x_slot == value) return;
    QVValueRetain(value);
    QVValueRelease(*x_slot);
    *x_slot = value;
}

// The same for a value the routine made: the slot takes over its reference.
inline void QVRoutineReplaceAndRelease(QVValueRef* x_slot, QVValueRef value) {
    QVRoutineReplace(x_slot, value);
    QVValueRelease(value);
}

// An argument holding nothing (a null register arrives as no reference) reads as empty.
inline QVStringRef QVRoutineString(QVValueRef value) {
    if (value == nullptr || QVValueGetTypeCode(value) != kQVValueTypeCodeString)
        return kQVEmptyString;
    return static_cast<QVStringRef>(value);
}
inline QVDataRef QVRoutineData(QVValueRef value) {
    if (value == nullptr || QVValueGetTypeCode(value) != kQVValueTypeCodeData) return kQVEmptyData;
    return static_cast<QVDataRef>(value);
}
inline double QVRoutineReal(QVNumberRef number) {
    if (number == nullptr || QVValueGetTypeCode(number) != kQVValueTypeCodeNumber) return 0;
    return QVNumberFetchAsReal(number);
}
inline bool QVRoutineIsInteger(QVNumberRef number) {
    return number != nullptr && QVValueGetTypeCode(number) == kQVValueTypeCodeNumber &&
           QVNumberIsInteger(number);
}

// A new number into an out argument; nothing is written when it cannot be made.
inline void QVRoutineGiveReal(double value, QVNumberRef* r_value) {
    QVNumberRef number;
    if (QVNumberCreateWithReal(value, number)) *r_value = number;
}
inline void QVRoutineGiveInteger(int32_t value, QVNumberRef* r_value) {
    QVNumberRef number;
    if (QVNumberCreateWithInteger(value, number)) *r_value = number;
}
