// Opening and closing the engine: the script-level state every script relies on.
#pragma once

extern "C" {

// Makes the two error lists, the result, URL-result and dialog-data variables, the globals
// "msg" (the message box) and "each", one global per environment variable (named "$" and the
// variable's name), and forbids every secure-mode category when the environment variable
// QVNOFILES exists and does not begin with "0". False when memory runs out; what was made
// stays for QVEngineClose.
bool QVEngineOpen(void);
// Deletes what QVEngineOpen made and clears the secure-mode mask and the result mode.
void QVEngineClose(void);

}  // extern "C"
