// Opening and closing the engine: the script-level state every script relies on, the root
// dispatcher, and the registration of every layer's upward calls.
#pragma once

extern "C" {

// Registers every layer above the script core, lowest first. QVEngineOpen does it; so must a
// program or test that parses or runs scripts without an open engine.
void QVEngineRegisterLayers(void);

// Makes the two error lists, the result, URL-result and dialog-data variables, the globals
// "msg" (the message box) and "each", one global per environment variable (named "$" and the
// variable's name), the root dispatcher, and forbids every secure-mode category when the
// environment variable QVNOFILES exists and does not begin with "0". False when memory runs
// out; what was made stays for QVEngineClose.
bool QVEngineOpen(void);
// Deletes what QVEngineOpen made (the dispatcher with its stacks first) and clears the
// secure-mode mask and the result mode.
void QVEngineClose(void);

}  // extern "C"
