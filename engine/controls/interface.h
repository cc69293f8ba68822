// The controls layer's answers to the interface routines (engine/script/interface_calls.h).
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVObject;
struct QVInterfaceCalls;

// Each fills its part of the table.
void QVInterfaceRegisterReferenceCalls(QVInterfaceCalls& x_calls);
void QVInterfaceRegisterCreateCalls(QVInterfaceCalls& x_calls);
void QVInterfaceRegisterScreenCalls(QVInterfaceCalls& x_calls);

// The object an object-valued text function names (the mouse control, the found field...), by
// the function's id; none when there is none.
QVObject* QVInterfaceFunctionObject(uint32_t function_id);

extern "C" {

// Stack data read as a new stack, none when it does not load.
QVObject* QVInterfaceLoadStackFromText(QVStringRef text);

}  // extern "C"
