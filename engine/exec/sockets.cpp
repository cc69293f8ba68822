// Sockets opened by scripts.
#include "engine/exec/sockets.h"

#include "engine/platform/sockets.h"

extern "C" {

void QVSocketsCloseForObject(QVObject* object) {
    QVOpenSocketsCloseForObject(object);
}

}  // extern "C"
