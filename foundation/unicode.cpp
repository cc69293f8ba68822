// The Unicode character layer over ICU.
#include "foundation/init_steps.h"

extern "C" {

bool QVUnicodeInitialize(void) {
    return true;
}
void QVUnicodeFinalize(void) {}

}  // extern "C"
