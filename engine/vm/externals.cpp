// Externals and builder extensions answering messages.
#include "engine/vm/externals.h"

#include "engine/script/exec_context.h"

extern "C" {
QVMessageAnswerer gQVExtensionsAnswerer = nullptr;
}

// STAND-IN(vm): externals are loaded by the builder-language machine; none loads yet.
bool QVExternalRegistry::Load(QVStringRef) {
    return false;
}

uint32_t QVExternalRegistry::Handle(QVObject* object, uint32_t kind, QVNameRef name,
                                    QVParameter* parameters) {
    if (answerer_ == nullptr) return kQVExecStatusNotHandled;
    return answerer_(object, kind, name, parameters);
}

extern "C" {

// STAND-IN(vm): no builder extension is loaded, so none handles a message.
uint32_t QVExtensionsHandleMessage(QVNameRef name, QVParameter* parameters) {
    if (gQVExtensionsAnswerer == nullptr) return kQVExecStatusNotHandled;
    return gQVExtensionsAnswerer(nullptr, 0, name, parameters);
}

}  // extern "C"
