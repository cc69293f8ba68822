// The stacks layer's entries in the tables of upward calls (engine/script/layer_calls.h).
#pragma once

extern "C" {

// What the object model asks of a stack comes from this layer.
void QVStacksRegisterCalls(void);
// The window display's calls up that stacks answer; QVStacksRegisterCalls calls it.
void QVStacksRegisterWindowInputCalls(void);

}  // extern "C"
