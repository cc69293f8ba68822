// Without a windowing display of its own, the program with a user interface runs on the neutral
// display.
#include <new>

#include "engine/platform/display.h"

extern "C" QVDisplay* QVPlatformCreateDisplay(void) {
    return new (std::nothrow) QVDisplay;
}
