// No operating-system signal is counted here.
#include "engine/platform/display.h"

extern "C" {

void QVSignalsInstall(void) {}

}  // extern "C"
