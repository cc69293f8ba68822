// The stacks layer's entries in the tables of upward calls (engine/script/layer_calls.h).
#pragma once

extern "C" {

// What the object model asks of a stack comes from this layer.
void QVStacksRegisterCalls(void);
// Installs the stacks' window input client; QVStacksRegisterCalls calls it.
void QVStacksRegisterWindowInputCalls(void);

}  // extern "C"
