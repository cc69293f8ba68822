// The controls layer's entries in the tables of upward calls (engine/script/layer_calls.h).
#pragma once

class QVImageMaker;
class QVPatternImageFinder;

// What engine open installs: the maker of image objects on the dispatcher, and the finder of
// pattern images on the pattern cache.
QVImageMaker* QVControlsImageMaker();
QVPatternImageFinder* QVControlsPatternImages();

extern "C" {

// What the object model and the stacks ask of a group or a button comes from this layer.
void QVControlsRegisterCalls(void);

}  // extern "C"
