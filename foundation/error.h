// Errors and the single pending-error slot through which foundation failures are reported.
#pragma once

#include "foundation/value.h"

extern "C" {

extern QVTypeInfoRef kQVOutOfMemoryErrorTypeInfo;

bool QVErrorThrow(QVErrorRef error);
bool QVErrorThrowOutOfMemory(void);
bool QVErrorCatch(QVErrorRef& r_error);
void QVErrorReset(void);
bool QVErrorIsPending(void);
QVErrorRef QVErrorPeek(void);
QVStringRef QVErrorGetMessage(QVErrorRef error);

}  // extern "C"
