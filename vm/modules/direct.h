// Value-level entries of the routines a counting loop calls at every step, chosen when their
// foreign handler binds: the numbers go in and out without the slots of a foreign call.
#pragma once

#include <cstdint>

#include "foundation/name.h"
#include "foundation/value.h"

// Runs the routine on its arguments' values (one per parameter, borrowed; null or kQVNull for
// an out parameter). It answers false, having done nothing, when an argument is not of the kind
// it takes, and the call goes the usual way. Otherwise the routine has run: each out and inout
// parameter's new value is in r_outs with its reference, the result's contents are in r_result
// as a shim writes them, and a failure is the pending error. With in_place the arguments are
// held by the caller's registers, so an inout number that holds no other reference may take its
// new value in place (and come back in r_outs as itself).
typedef bool (*QVScriptDirectRoutine)(QVValueRef const* arguments, QVValueRef* r_outs,
                                      void* r_result, bool in_place);

// The loop routines whose arithmetic the interpreter runs itself on numbers: the condition
// compares the counter with the limit, iterating answers counter + step, and the statements
// add or subtract the value into the target (in Value, inout Target).
enum QVScriptLoopOperation : uint8_t {
    kQVScriptLoopOperationNone,
    kQVScriptLoopOperationUpToCondition,
    kQVScriptLoopOperationDownToCondition,
    kQVScriptLoopOperationUpToIterate,
    kQVScriptLoopOperationDownToIterate,
    kQVScriptLoopOperationAdd,
    kQVScriptLoopOperationSubtract,
};

// The entry of the built-in module's foreign handler, or null when it has none; r_operation
// gets its loop operation.
QVScriptDirectRoutine QVScriptFindDirectRoutine(QVNameRef module, QVNameRef handler,
                                                QVScriptLoopOperation& r_operation);
