// The object model's entries in the tables of upward calls (engine/script/layer_calls.h).
#pragma once

extern "C" {

// Handles of objects, and messages and handler runs in objects, come from this layer.
void QVObjectsRegisterCalls(void);
// The debugger's services (gQVDebuggerCalls); QVObjectsRegisterCalls calls it.
void QVObjectsRegisterDebuggerCalls(void);
// The send and dispatch commands (gQVMessageSendCalls); QVObjectsRegisterCalls calls it.
void QVObjectsRegisterMessageSend(void);
// Waiting, timed messages and the message path's scripts (gQVMessageCalls); likewise.
void QVObjectsRegisterMessageCalls(void);
// The "getURL" and "putURL" messages of urls the engine does not serve; likewise.
void QVObjectsRegisterScriptAccess(void);
// What the engine module asks of objects (gQVEngineModuleCalls); likewise.
void QVObjectsRegisterIntrospection(void);

// Installs the object model's window input client; likewise.
void QVObjectsRegisterWindowInputCalls(void);
// The display's wait for the seconds, dispatching unless the flag is set; and its wake-up.
bool QVWaitFor(double seconds, bool flag);
void QVWakeWait(void);

}  // extern "C"
