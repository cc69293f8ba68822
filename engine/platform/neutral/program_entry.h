// What the program entry asks of the operating system: the stacks the engine runs on, the
// parent's console and the start-up error shown without a console.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef void (*QVStackBody)(void* context);

extern "C" {

// Runs the body on a new stack with that reserve in bytes and returns once it has ended: a
// thread here (the caller waits for it), a fiber on Windows (the caller's thread becomes a
// fiber first). The body's thread counts as the engine's main thread while it runs, and the
// operating-system signals the engine counts reach it. False when no such stack can be made.
bool QVPlatformRunOnStack(uint32_t reserve, QVStackBody body, void* context);
// Attaches to the console of the process that started this one, when it has one, so that a
// program without a console of its own still writes to its standard streams (Windows).
void QVAttachParentConsole(void);
// Shows the start-up error where there are no standard streams (a message box on Windows;
// the standard error stream elsewhere).
void QVPlatformShowStartupError(const char* caption, const char* text);

}  // extern "C"

// The program's own path, then its command-line arguments, as native texts, on a system whose
// programs receive one command line (Windows): every "\" of it becomes "/" before it is split.
// False when the system cannot give them.
bool QVPlatformCopyArguments(std::vector<std::string>& r_arguments);
