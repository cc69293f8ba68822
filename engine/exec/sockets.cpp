// Sockets opened by scripts.
#include "engine/exec/sockets.h"

extern "C" {

// STAND-IN(exec): no script opens sockets yet, so none is open to close.
void QVSocketsCloseForObject(QVObject*) {}

}  // extern "C"
