// The exec side of chunks of variables: reading a variable's text for marking, putting into
// and deleting a marked range, and the delete statement's routines for variables.
#pragma once

#include <cstdint>

class QVExecContext;
class QVChunk;
class QVVariableReference;

// Execution errors raised here.
enum : uint32_t {
    kQVExecErrorDeleteMixedChunks = 640,
    kQVExecErrorDeleteSession = 749,
};

extern "C" {

// Deletes the whole variable or the element on its key path.
void QVEngineExecDeleteVariable(QVExecContext& context, QVVariableReference* variable);
// Deletes each chunk of the list from its variable, with the chunk's delimiter, in list order:
// each chunk is marked in the text the deletions before it left. Every chunk must name text
// of a variable (640).
void QVEngineExecDeleteVariableChunks(QVExecContext& context, QVChunk* chunks);

}  // extern "C"
