// No thread here has a message queue of the system's.
#include <cstdint>

#include "foundation/system/system.h"

extern "C" {

uint32_t QVSDispatchThreadMessages(void) {
    return 0;
}

}  // extern "C"
