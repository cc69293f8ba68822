// What the url commands do themselves when no script handled their message (it was passed
// or not handled): the desktop engine fetches, sends and caches nothing, so each does nothing
// and leaves the result and the url result as they are.
#pragma once

#include "engine/script/exec_context.h"
#include "foundation/value.h"

class QVObject;

extern "C" {

void QVURLGetFallback(QVObject* object, QVStringRef url);
void QVURLPutFallback(QVObject* object, QVValueRef data, QVStringRef url);
void QVURLPostFallback(QVObject* object, QVValueRef data, QVStringRef url);
void QVURLDeleteFallback(QVObject* object, QVStringRef url);
void QVURLLoadFallback(QVObject* object, QVStringRef url, QVStringRef message);
void QVURLUnloadFallback(QVObject* object, QVStringRef url);

}  // extern "C"

// Whether a url message's send status leaves the work to the fallback.
inline bool QVURLNeedsFallback(uint32_t status) {
    return status == kQVExecStatusPass || status == kQVExecStatusNotHandled;
}
