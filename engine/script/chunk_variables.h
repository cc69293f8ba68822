// Chunks of variables: reading a variable's text for marking, putting into and deleting a
// marked range, puts into the container an expression designates, and the delete statement's
// routines for variables.
#pragma once

#include <cstdint>

#include "engine/script/exec_value.h"

class QVExecContext;
class QVChunk;
class QVExpression;
class QVVariableReference;

// Execution errors raised here.
enum : uint32_t {
    kQVExecErrorPutFailed = 85,
    kQVExecErrorDeleteMixedChunks = 640,
    kQVExecErrorDeleteSession = 749,
};

extern "C" {

// Into the container the expression designates with put mode 0 into, 1 after or 2 before.
void QVEngineExecPutExecValueIntoVariable(QVExecContext& context, QVExecValue& x_value,
                                          uint32_t mode, QVExpression* target);
// "put TEXT after VARIABLE" with the text as it stands, for a variable named alone.
void QVEngineExecAppendTextToVariable(QVExecContext& context, QVStringRef text,
                                      QVVariableReference* target);

// Deletes the whole variable or the element on its key path.
void QVEngineExecDeleteVariable(QVExecContext& context, QVVariableReference* variable);
// Deletes each chunk of the list from its variable, with the chunk's delimiter, in list order:
// each chunk is marked in the text the deletions before it left. Every chunk must name text
// of a variable (640).
void QVEngineExecDeleteVariableChunks(QVExecContext& context, QVChunk* chunks);

}  // extern "C"
