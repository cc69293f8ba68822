// The syntax layer's entries in the tables of upward calls (engine/script/layer_calls.h).
#pragma once

extern "C" {

// The parsers make their statements, functions and operators with this layer's factories.
void QVSyntaxRegisterCalls(void);

}  // extern "C"
