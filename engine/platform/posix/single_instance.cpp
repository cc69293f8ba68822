#include "engine/platform/neutral/single_instance.h"

extern "C" {

// Without windows there is no instance to find: every launch runs on its own.
bool QVRelaunchHandOver(QVStringRef) {
    return false;
}

}  // extern "C"
