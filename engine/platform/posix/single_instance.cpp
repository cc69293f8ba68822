#include "engine/platform/neutral/single_instance.h"

extern "C" {

// Without windows there is no instance to find: every launch runs on its own.
bool QVSingleInstanceRelaunch(QVStringRef) {
    return false;
}

}  // extern "C"
