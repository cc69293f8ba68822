// Builder-language modules as the engine loads them: the machine reads and finds them
// (vm/script.h); the engine loads them as builder extensions.
#pragma once

#include <cstdint>

#include "foundation/string.h"
#include "vm/script.h"

extern "C" {

// Loads the main module with its support modules as builder extensions, their resources in the
// folder (none for none). False with a pending error.
[[nodiscard]] bool QVExtensionLoadModules(QVScriptModule* main, QVScriptModule* const* support,
                                          uint32_t count, QVStringRef resources_folder);

}  // extern "C"
