// The text layer's entries in the tables of upward calls (engine/script/layer_calls.h).
#pragma once

extern "C" {

// Input-method composition into the active field and the clipboards' styled-text converter come
// from this layer.
void QVTextRegisterCalls(void);

}  // extern "C"
