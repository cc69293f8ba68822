// Whether the engine runs without a user interface (the "-u" mode), and the program's path that
// the lines it then writes to the standard error stream begin with.
#pragma once

extern "C" {

extern bool gQVNoInterface;
// Set by the program at start; the empty string until then.
extern const char* gQVProgramPath;

}  // extern "C"
