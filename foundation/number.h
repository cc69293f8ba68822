// Number values: a signed 32-bit integer or a double.
#pragma once

#include "foundation/value.h"

extern "C" {

extern QVNumberRef kQVZero;
extern QVNumberRef kQVOne;
extern QVNumberRef kQVMinusOne;

bool QVNumberCreateWithInteger(int32_t value, QVNumberRef& r_number);
bool QVNumberCreateWithReal(double value, QVNumberRef& r_number);
bool QVNumberIsInteger(QVNumberRef number);
bool QVNumberIsReal(QVNumberRef number);
double QVNumberFetchAsReal(QVNumberRef number);
int32_t QVNumberCompareTo(QVNumberRef left, QVNumberRef right);

}  // extern "C"
