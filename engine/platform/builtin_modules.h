// The registry of the built-in modules of the builder-language machine: each registers itself
// at static initialisation, and the machine's start runs every module's initialise function.
#pragma once

#include <cstdint>

struct QVBuiltinModuleDescriptor {
    // The compiled module.
    const uint8_t* bytes;
    uint32_t length;
    // False makes the module fail to load.
    bool (*initialize)(void);
    void (*finalize)(void);
    // The foreign handlers that decimal bindings index.
    const void* const* shims;
    // Set by the registry.
    QVBuiltinModuleDescriptor* next;
};

extern "C" {

void QVScriptRegisterBuiltinModule(QVBuiltinModuleDescriptor* descriptor);
// Initialises every registered module in order of registration; false, with the ones already
// started finalised again, when one fails.
[[nodiscard]] bool QVScriptInitialize(void);
// Finalises the started modules, the last started first.
void QVScriptFinalize(void);

}  // extern "C"
