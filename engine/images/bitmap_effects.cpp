#include "engine/images/bitmap_effects.h"

#include <new>

#include "engine/script/exec_context.h"

extern "C" {

bool QVBitmapEffectsCopy(const QVBitmapEffects* source, QVBitmapEffects*& r_copy) {
    if (source == nullptr) {
        r_copy = nullptr;
        return true;
    }
    r_copy = new (std::nothrow) QVBitmapEffects(*source);
    return r_copy != nullptr;
}

void QVBitmapEffectsFree(QVBitmapEffects* effects) {
    delete effects;
}

bool QVBitmapEffectsGetProperty(QVExecContext& context, const QVBitmapEffects*, uint32_t, QVNameRef,
                                QVExecValue&) {
    context.SetStatus(kQVExecStatusError);
    return false;
}

bool QVBitmapEffectsSetProperty(QVExecContext& context, QVBitmapEffects*&, uint32_t, QVNameRef,
                                const QVExecValue&, bool& r_changed) {
    r_changed = false;
    context.SetStatus(kQVExecStatusError);
    return false;
}

}  // extern "C"
