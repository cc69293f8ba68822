/*
 * Asks the thread library for the calling thread's stack and turns base and size into bounds, the
 * high one just past the last byte.
 */
#include <pthread.h>

#include "foundation/system/system.h"

extern "C" {

bool QVSThreadStackBounds(uintptr_t& r_low, uintptr_t& r_high) {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return false;
    void* low = nullptr;
    size_t size = 0;
    bool known = pthread_attr_getstack(&attributes, &low, &size) == 0 && size != 0;
    pthread_attr_destroy(&attributes);
    if (!known) return false;
    r_low = reinterpret_cast<uintptr_t>(low);
    r_high = r_low + size;
    return true;
}

}  // extern "C"
