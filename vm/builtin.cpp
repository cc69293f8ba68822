/*
 * Gives repeat loops and throwing C-linkage entry points; the loop routines keep no state, as the
 * caller holds the counter.
 */
#include "vm/builtin.h"

#include "foundation/error.h"

extern "C" {

bool QVScriptBuiltinRepeatCounted(uint32_t* x_counter) {
    // Testing before subtracting keeps the unsigned counter from wrapping: from 2, successive
    // calls answer true, true, false.
    if (*x_counter == 0) return false;
    *x_counter -= 1;
    return true;
}

bool QVScriptBuiltinRepeatUpToCondition(double counter, double limit) {
    return QVScriptRepeatUpToHolds(counter, limit);
}

double QVScriptBuiltinRepeatUpToIterate(double counter, double step) {
    return QVScriptRepeatStep(counter, step);
}

bool QVScriptBuiltinRepeatDownToCondition(double counter, double limit) {
    return QVScriptRepeatDownToHolds(counter, limit);
}

// Adds just as the upward step does, so counting down takes a negative step: 5 and -1 give 4.
double QVScriptBuiltinRepeatDownToIterate(double counter, double step) {
    return QVScriptRepeatStep(counter, step);
}

bool QVScriptBuiltinThrow(QVStringRef reason) {
    return QVErrorThrowGeneric(reason);
}

}  // extern "C"
