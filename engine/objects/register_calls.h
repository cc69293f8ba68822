// The object model's entries in the tables of upward calls (engine/script/layer_calls.h).
#pragma once

extern "C" {

// Handles of objects, and messages and handler runs in objects, come from this layer.
void QVObjectsRegisterCalls(void);
// The "getURL" and "putURL" messages of urls the engine does not serve; likewise.
void QVObjectsRegisterScriptAccess(void);
// What the engine module asks of objects (its host in gQVMachineHosts); likewise.
void QVObjectsRegisterIntrospection(void);
// What the builder extensions ask of the project (the library mapping); likewise.
void QVObjectsRegisterExtensionCalls(void);
// The object model's side of the externals' interface table.
void QVObjectsRegisterExternalHost(void);

// Installs the object model's window input client; likewise.
void QVObjectsRegisterWindowInputCalls(void);
// The display's wait for the seconds, dispatching unless the flag is set; and its wake-up.
[[nodiscard]] bool QVWaitFor(double seconds, bool flag);
void QVWakeWait(void);

}  // extern "C"
