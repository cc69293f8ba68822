// Externals answering messages.
#include "engine/vm/externals.h"

#include <new>

#include "engine/script/exec_context.h"

extern "C" {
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
