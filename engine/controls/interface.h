// The controls layer's answers to the interface routines (engine/script/interface_calls.h).
#pragma once

#include "foundation/value.h"

class QVObject;
struct QVInterfaceCalls;

// Each fills its part of the table.
void QVInterfaceRegisterReferenceCalls(QVInterfaceCalls& x_calls);
void QVInterfaceRegisterCreateCalls(QVInterfaceCalls& x_calls);
void QVInterfaceRegisterScreenCalls(QVInterfaceCalls& x_calls);

extern "C" {

// Stack data read as a new stack, none when it does not load.
QVObject* QVInterfaceLoadStackFromText(QVStringRef text);

}  // extern "C"
