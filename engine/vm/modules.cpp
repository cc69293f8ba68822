#include "engine/vm/modules.h"

#include "foundation/error.h"

extern "C" {

// STAND-IN(bytecode): nothing loads as a builder extension until the machine runs handlers.
bool QVExtensionLoadModules(QVScriptModule*, QVScriptModule* const*, uint32_t, QVStringRef) {
    return QVErrorThrowGenericWithMessage(QVSTR("builder-language modules are not supported"),
                                          nullptr);
}

}  // extern "C"
