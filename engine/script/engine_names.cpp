/*
 * Makes the engine's fixed names once at engine open and lends them out by index; an empty slot is
 * filled on demand without being stored.
 */
#include "engine/script/engine_names.h"

#include "foundation/name.h"

namespace {

constexpr const char* kTexts[kQVEngineNameCount] = {
    "it", "msg", "each", "QVresult", "QVurlresult", "QVdialogdata",
};

QVNameRef s_names[kQVEngineNameCount] = {};

}  // namespace

extern "C" {

bool QVEngineNamesCreate(void) {
    // The literal table holds the names until the foundation shuts down.
    for (uint32_t i = 0; i < kQVEngineNameCount; ++i) {
        s_names[i] = QVNAME(kTexts[i]);
        if (s_names[i] == nullptr) return false;
    }
    return true;
}

void QVEngineNamesDestroy(void) {
    // The slots are only cleared, not released, because the literal table owns the names.
    for (QVNameRef& name : s_names)
        name = nullptr;
}

}  // extern "C"

QVNameRef QVEngineName(QVEngineNameIndex index) {
    return s_names[index] != nullptr ? s_names[index] : QVNAME(kTexts[index]);
}

bool QVEngineNameIs(QVNameRef name, QVEngineNameIndex index) {
    QVNameRef engine_name = QVEngineName(index);
    return engine_name != nullptr && QVNameIsEqualToCaseless(name, engine_name);
}
