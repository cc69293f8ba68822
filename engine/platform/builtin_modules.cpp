// The built-in module registry. Loading the modules' bytes waits for the machine itself.
#include "engine/platform/builtin_modules.h"

namespace {

QVBuiltinModuleDescriptor* sFirst = nullptr;
QVBuiltinModuleDescriptor* sLast = nullptr;
// How many modules, from the first, are started.
uint32_t sStarted = 0;

void FinalizeStarted() {
    // Last started first: walk to each in turn from the head.
    while (sStarted != 0) {
        QVBuiltinModuleDescriptor* module = sFirst;
        for (uint32_t i = 1; i < sStarted; ++i)
            module = module->next;
        if (module->finalize != nullptr) module->finalize();
        sStarted -= 1;
    }
}

}  // namespace

extern "C" {

void QVScriptRegisterBuiltinModule(QVBuiltinModuleDescriptor* descriptor) {
    if (descriptor == nullptr) return;
    descriptor->next = nullptr;
    if (sLast != nullptr)
        sLast->next = descriptor;
    else
        sFirst = descriptor;
    sLast = descriptor;
}

bool QVScriptInitialize(void) {
    if (sStarted != 0) return true;
    for (QVBuiltinModuleDescriptor* module = sFirst; module != nullptr; module = module->next) {
        if (module->initialize != nullptr && !module->initialize()) {
            FinalizeStarted();
            return false;
        }
        sStarted += 1;
    }
    return true;
}

void QVScriptFinalize(void) {
    FinalizeStarted();
}

}  // extern "C"
