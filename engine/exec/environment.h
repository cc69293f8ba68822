// The process environment and command line as the engine keeps them: the environment array
// (with a "$" global for each variable whose name a script can write), the command name and
// the argument array.
#pragma once

#include <cstdint>

#include "foundation/value.h"

extern "C" {

// Keyed by variable names (caseless); none without an environment.
extern QVArrayRef gQVEnvironment;
// The program path as given on the command line, and the arguments at indices 1 to count-1.
extern QVStringRef gQVCommandName;
extern QVArrayRef gQVArguments;

// "name=value" strings, split at the first "="; a string without "=" becomes an entry with the
// empty value once every other string is in. None is no environment. False when memory runs
// out.
[[nodiscard]] bool QVEngineLoadEnvironment(const char* const* strings);
// Stores the value under the name unless the array holds the name already (the first value
// wins). With make global, a name that does not begin with "#" or a digit and reads as one
// whole token also gives the global "$" and the name that value. False when memory runs out.
[[nodiscard]] bool QVEnvironmentStoreVariable(QVArrayRef array, QVStringRef name, QVStringRef value,
                                              bool make_global);
// The command name and the argument array from the command line; false when memory runs out.
[[nodiscard]] bool QVEngineStoreArguments(int32_t count, const char* const* arguments);
// Releases the environment array, the command name and the argument array.
void QVEngineReleaseEnvironment(void);

}  // extern "C"
