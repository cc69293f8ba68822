// Compiled modules from any bytes, with the machine started and "__builtin__" loaded: each module
// read is made usable, its interface written and its handlers' names listed, then released.
#include <cstdlib>

#include "foundation/auto_ref.h"
#include "foundation/system/system.h"
#include "fuzz/fuzz_input.h"
#include "vm/script.h"

namespace {

void StartMachine() {
    static const bool started = QVSInitialize() && QVScriptInitialize();
    if (!started) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    StartMachine();
    QVAutoDataRef bytes;
    if (size <= UINT32_MAX && QVDataCreateWithBytes(data, uint32_t(size), bytes.Out())) {
        QVAutoScriptModuleRefArray modules;
        // Modules read before a failure are still made usable: the call keeps them.
        (void)QVScriptCreateModulesFromData(bytes, modules);
        QVErrorReset();
        for (uint32_t i = 0; i < modules.Count(); ++i) {
            QVScriptModule* module = modules[i];
            if (QVScriptEnsureModuleIsUsable(module)) {
                QVAutoProperListRef names;
                (void)QVScriptListHandlerNamesOfModule(module, names.Out());
            }
            QVErrorReset();
            QVAutoRef<QVStreamRef> stream;
            void* text = nullptr;
            size_t length = 0;
            if (QVMemoryOutputStreamCreate(stream.Out())) {
                QVScriptWriteInterfaceOfModule(stream, module);
                if (QVMemoryOutputStreamFinish(stream, text, length)) QVMemoryDeallocate(text);
            }
        }
    }
    QVErrorReset();
    return 0;
}
