// The execution layer's entries in the tables of upward calls (engine/script/layer_calls.h).
#pragma once

extern "C" {

// Handler calls are sent, and global properties looked up, by this layer.
void QVExecRegisterCalls(void);

}  // extern "C"
