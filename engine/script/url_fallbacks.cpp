// The desktop engine's url fallbacks: nothing to do.
#include "engine/script/url_fallbacks.h"

extern "C" {

void QVURLGetFallback(QVObject*, QVStringRef) {}
void QVURLPutFallback(QVObject*, QVValueRef, QVStringRef) {}
void QVURLPostFallback(QVObject*, QVValueRef, QVStringRef) {}
void QVURLDeleteFallback(QVObject*, QVStringRef) {}
void QVURLLoadFallback(QVObject*, QVStringRef, QVStringRef) {}
void QVURLUnloadFallback(QVObject*, QVStringRef) {}

}  // extern "C"
