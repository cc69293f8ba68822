// STAND-IN(vm): start-up and shut-down steps of the foreign types and bridges of the
// builder-language machine, which are not built yet: each kind removes its pair from here when
// it defines its own.
#include "foundation/init_steps.h"

extern "C" {

bool QVJavaBridgeInitialize(void) {
    return true;
}
void QVJavaBridgeFinalize(void) {}
bool QVObjcInitialize(void) {
    return true;
}
void QVObjcFinalize(void) {}

}  // extern "C"
