// Opening and closing the engine: the run-time world every script relies on (error lists, the
// engine variables, the environment, templates, clipboards, the root dispatcher, the display,
// printer and widget event manager), and the registration of every layer's upward calls.
#pragma once

#include <cstdint>

class QVObject;

// The start-up that engine open runs last with the dispatcher (the standalone's); 0 lets the
// open succeed.
typedef int32_t (*QVEngineStartupFunction)(QVObject* dispatcher);

extern "C" {

// The start-up engine open runs; none for programs that build their own stacks (the
// developer programs and the tests).
extern QVEngineStartupFunction gQVEngineStartup;

// Registers every layer above the script core, lowest first. QVEngineOpen does it; so must a
// program or test that parses or runs scripts without an open engine.
void QVEngineRegisterLayers(void);

// The standalone mode's set-up, once a process (the first engine open runs it): the empty
// script key with unscrambling on, and the camera-control commands as a command hook.
void QVStandaloneModeInitialize(void);

// Builds the run-time world from the command line and the environment strings ("name=value",
// ending with none; none for no environment), then runs the start-up. False when the
// environment or the arguments cannot be kept, the display does not open, the builder
// extensions cannot be prepared or the start-up answers non-zero; what was made stays for
// QVEngineClose.
[[nodiscard]] bool QVEngineOpen(int32_t argument_count, const char* const* arguments,
                                const char* const* environment);
// Releases what QVEngineOpen made (also after a failed open) and answers the exit code (0
// unless the quit command set one). The engine may open again afterwards.
int32_t QVEngineClose(void);
// As QVEngineClose, for a process about to end: every file, socket and object is closed as
// there, but the static names and the environment array stay allocated (the engine may still
// open again).
int32_t QVEngineCloseForExit(void);

// The stack file type for the program: "QVRDMSTK" exactly when the three characters after the
// last "/" of its path are "zrq", else "ZorqRSTK".
const char* QVEngineStackFileTypeFor(const char* program_path);

}  // extern "C"
