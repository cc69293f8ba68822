// The standalone program around the engine: initialisation from the command line (its options
// and the argument globals), the main loop on a stack whose reserve scripts set ("stacklimit"),
// the fatal start-up error and the exit code.
#pragma once

#include <cstdint>

#include "foundation/locale.h"
#include "foundation/value.h"

extern "C" {

// The argument globals made so far: "$0" and on.
extern uint16_t gQVArgumentCount;
// The command line after the program's name ("\" turned into "/"), from start to exit.
extern QVStringRef gQVCommandLineTail;
// The user's own locale, read as the engine starts.
extern QVLocale* gQVSystemLocale;
// The running program's own file, "/"-separated, and its folder; none outside a program run.
extern QVStringRef gQVEnginePath;
extern QVStringRef gQVEngineFolder;

// From the program's start to its end: the foundation, engine initialisation on a stack of
// the "stacklimit" reserve, the main loop, engine close. Answers the exit code: -1 when the
// foundation or the stacks cannot be made; a failed initialisation does not return.
int32_t QVProgramMain(int32_t count, const char* const* arguments, const char* const* environment,
                      const char* command_line_tail);
// The program path, the options and the argument globals, then engine open with the
// standalone start-up. False, with the option's message on the standard error stream, when an
// option lacks its value; false when the engine does not open.
[[nodiscard]] bool QVEngineInitialize(int32_t count, const char* const* arguments,
                                      const char* const* environment);
// The value becomes the next argument global ("$" and the count); false when memory runs out.
[[nodiscard]] bool QVEngineAddArgumentGlobal(QVStringRef value);
// "Initialization Error" with the reason "the result" holds on the standard error stream
// (without a user interface; else as the platform shows it), then the process ends with -1.
[[noreturn]] void QVFatalStartupError(void);

// One turn of the main loop: false when nothing is left to run ("shutDown" sent, the quit flag
// set); otherwise it waits up to 60 seconds for an event and does what follows every event.
bool QVEngineRunLoopIteration(void);
// Turns of the main loop until the engine quits, each stack made afresh when a script changes
// "stacklimit"; false when no stack of even 1 MiB can be made.
[[nodiscard]] bool QVEngineRunMainLoop(void);

}  // extern "C"
