// The execution layer's entries in the tables of upward calls (engine/script/layer_calls.h).
#pragma once

extern "C" {

// The settings the socket layer reads come from this layer.
void QVExecRegisterCalls(void);

}  // extern "C"
