#include "engine/vm/modules.h"

#include "foundation/error.h"

extern "C" {

// STAND-IN(bytecode): no module is made from compiled bytes until the machine exists.
bool QVScriptCreateModulesFromStream(QVIOHandle*, QVScriptModule**& r_modules, uint32_t& r_count) {
    r_modules = nullptr;
    r_count = 0;
    return QVErrorThrowGenericWithMessage(QVSTR("builder-language modules are not supported"),
                                          nullptr);
}

void QVScriptReleaseModules(QVScriptModule**, uint32_t) {}

// STAND-IN(bytecode): no module is loaded, so none has the name.
QVScriptModule* QVScriptLookupModule(QVNameRef) {
    return nullptr;
}

QVNameRef QVScriptModuleGetName(QVScriptModule*) {
    return kQVEmptyName;
}

// STAND-IN(bytecode): nothing loads as a builder extension until the machine exists.
bool QVExtensionLoadModules(QVScriptModule*, QVScriptModule* const*, uint32_t, QVStringRef) {
    return QVErrorThrowGenericWithMessage(QVSTR("builder-language modules are not supported"),
                                          nullptr);
}

}  // extern "C"
