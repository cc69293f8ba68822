// The process environment as the engine sees it: names and values are strings.
#pragma once

#include <cstdint>

#include "foundation/string.h"

extern "C" {

// The value of the variable (empty when it exists with no text); false when it does not exist
// or its name cannot name a variable.
[[nodiscard]] bool QVSystemGetEnvironmentVariable(QVStringRef name, QVStringRef& r_value);

// Sets the variable; a null value removes it from the process environment.
[[nodiscard]] bool QVSystemSetEnvironmentVariable(QVStringRef name, QVStringRef value);

// The process environment as "name=value" strings, ending with none.
const char* const* QVSystemEnvironmentStrings(void);

// The character between the folders of a search-path variable such as PATH.
char QVSystemPathListSeparator(void);

// The id of this process.
uint32_t QVSystemGetProcessId(void);

}  // extern "C"
