// Sockets opened by scripts.
#pragma once

class QVObject;

extern "C" {

// Closes every open socket whose messages go to the object.
void QVSocketsCloseForObject(QVObject* object);

}  // extern "C"
