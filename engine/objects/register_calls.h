// The object model's entries in the tables of upward calls (engine/script/layer_calls.h), and
// the registration of every layer.
#pragma once

extern "C" {

// Handles of objects, and messages and handler runs in objects, come from this layer.
void QVObjectsRegisterCalls(void);
// Registers every layer above the script core, lowest first. QVEngineOpen does it; so must a
// program or test that parses or runs scripts without an open engine.
void QVEngineRegisterLayers(void);

}  // extern "C"
