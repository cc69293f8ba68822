// Builder-language modules: made from their compiled bytes, found by name among the loaded
// ones, and loaded as builder extensions.
#pragma once

#include <cstdint>

#include "engine/platform/io_handle.h"
#include "foundation/name.h"
#include "foundation/string.h"

class QVScriptModule;

extern "C" {

// The modules compiled into the stream, in order: an array the caller frees with
// QVScriptReleaseModules. False with a pending error.
[[nodiscard]] bool QVScriptCreateModulesFromStream(QVIOHandle* stream, QVScriptModule**& r_modules,
                                                   uint32_t& r_count);
void QVScriptReleaseModules(QVScriptModule** modules, uint32_t count);
// The loaded module of that name (borrowed), or none.
QVScriptModule* QVScriptLookupModule(QVNameRef name);
// The module's name (borrowed).
QVNameRef QVScriptModuleGetName(QVScriptModule* module);
// Loads the main module with its support modules as builder extensions, their resources in the
// folder (none for none). False with a pending error.
[[nodiscard]] bool QVExtensionLoadModules(QVScriptModule* main, QVScriptModule* const* support,
                                          uint32_t count, QVStringRef resources_folder);

}  // extern "C"
