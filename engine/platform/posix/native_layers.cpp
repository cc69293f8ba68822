#include "engine/platform/native_layer.h"

// No windowing system hosts platform views here; the recording layer keeps their state.
QVNativeLayer* QVNativeLayerCreate(QVObject* object, void* view) {
    return QVNativeLayerCreateRecording(object, view);
}
