// Start-up and shut-down steps of kinds that are not built yet: each kind removes its pair from
// here when it defines its own.
#include "foundation/init_steps.h"

extern "C" {

bool QVForeignTypesInitialize(void) {
    return true;
}
void QVForeignTypesFinalize(void) {}
bool QVJavaBridgeInitialize(void) {
    return true;
}
void QVJavaBridgeFinalize(void) {}
bool QVObjcInitialize(void) {
    return true;
}
void QVObjcFinalize(void) {}

}  // extern "C"
