// The controls layer's entries in the tables of upward calls (engine/script/layer_calls.h).
#pragma once

class QVImageMaker;
class QVPatternImageFinder;

// What engine open installs: the maker of image objects on the dispatcher, and the finder of
// pattern images on the pattern cache.
QVImageMaker* QVControlsImageMaker();
QVPatternImageFinder* QVControlsPatternImages();

extern "C" {

// The interface, edit and navigation calls and the display's image calls come from this layer,
// and the button and group record classes join the registry.
void QVControlsRegisterCalls(void);

}  // extern "C"
