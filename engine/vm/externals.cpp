// Externals and builder extensions answering messages.
#include "engine/vm/externals.h"

#include <new>

#include "engine/script/exec_context.h"
#include "engine/vm/engine_module.h"
#include "engine/vm/js_object.h"
#include "engine/vm/widget_value.h"

extern "C" {
QVMessageAnswerer gQVExtensionsAnswerer = nullptr;
QVExternalLoader gQVExternalLoader = nullptr;
}

QVExternalRegistry::~QVExternalRegistry() {
    delete[] answerers_;
}

bool QVExternalRegistry::Add(QVMessageAnswerer answerer) {
    auto grown = new (std::nothrow) QVMessageAnswerer[count_ + 1];
    if (grown == nullptr) return false;
    for (uint32_t i = 0; i < count_; ++i)
        grown[i] = answerers_[i];
    grown[count_] = answerer;
    delete[] answerers_;
    answerers_ = grown;
    count_ += 1;
    return true;
}

// STAND-IN(externals): no external library is loaded by the engine itself; only a loader set
// in its place loads one.
bool QVExternalRegistry::Load(QVStringRef name) {
    if (gQVExternalLoader == nullptr || name == nullptr) return false;
    QVMessageAnswerer answerer = gQVExternalLoader(name);
    return answerer != nullptr && Add(answerer);
}

void QVExternalRegistry::SetAnswerer(QVMessageAnswerer answerer) {
    delete[] answerers_;
    answerers_ = nullptr;
    count_ = 0;
    if (answerer != nullptr) (void)Add(answerer);  // without memory, none answers
}

uint32_t QVExternalRegistry::Handle(QVObject* object, uint32_t kind, QVNameRef name,
                                    QVParameter* parameters) {
    for (uint32_t i = 0; i < count_; ++i) {
        uint32_t status = answerers_[i](object, kind, name, parameters);
        if (status != kQVExecStatusNotHandled) return status;
    }
    return kQVExecStatusNotHandled;
}

extern "C" {

// STAND-IN(bytecode): no builder extension is loaded, so none handles a message.
uint32_t QVExtensionsHandleMessage(QVNameRef name, QVParameter* parameters) {
    if (gQVExtensionsAnswerer == nullptr) return kQVExecStatusNotHandled;
    return gQVExtensionsAnswerer(nullptr, 0, name, parameters);
}

bool QVExtensionsInitialize(void) {
    // STAND-IN(bytecode): the value types of the engine modules are all there is to prepare until
    // the machine runs handlers.
    return QVJSObjectTypeInfoInitialize() && QVEngineScriptObjectTypeInfoInitialize() &&
           QVWidgetTypeInfoInitialize();
}

void QVExtensionsFinalize(void) {
    QVWidgetTypeInfoFinalize();
    QVEngineScriptObjectTypeInfoFinalize();
    QVJSObjectTypeInfoFinalize();
}

}  // extern "C"
