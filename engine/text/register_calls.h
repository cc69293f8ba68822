// The text layer's entries in the tables of upward calls (engine/script/layer_calls.h).
#pragma once

extern "C" {

// What the object model and the stacks ask of a field comes from this layer.
void QVTextRegisterCalls(void);

}  // extern "C"
