// The routines of the "__builtin__" module's foreign handlers, which bytecode reaches through
// the built-in shims; the program exports them.
#pragma once

#include <cstdint>

#include "foundation/value.h"

// The counting loops' arithmetic, shared by the routines below and the interpreter, which
// runs it itself on numbers.
inline bool QVScriptRepeatUpToHolds(double counter, double limit) {
    return counter <= limit;
}
inline bool QVScriptRepeatDownToHolds(double counter, double limit) {
    return counter >= limit;
}
inline double QVScriptRepeatStep(double counter, double step) {
    return counter + step;
}

extern "C" {

// False when the counter is 0; otherwise counts it down and answers true.
bool QVScriptBuiltinRepeatCounted(uint32_t* x_counter);
bool QVScriptBuiltinRepeatUpToCondition(double counter, double limit);
double QVScriptBuiltinRepeatUpToIterate(double counter, double step);
bool QVScriptBuiltinRepeatDownToCondition(double counter, double limit);
double QVScriptBuiltinRepeatDownToIterate(double counter, double step);
// Throws the generic error with the reason; always false.
bool QVScriptBuiltinThrow(QVStringRef reason);

}  // extern "C"
