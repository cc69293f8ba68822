// The controls layer's entries in the tables of upward calls (engine/script/layer_calls.h).
#pragma once

class QVImageMaker;

// The maker of image objects that engine open installs on the dispatcher.
QVImageMaker* QVControlsImageMaker();

extern "C" {

// What the object model and the stacks ask of a group or a button comes from this layer.
void QVControlsRegisterCalls(void);

}  // extern "C"
