// The calling thread's message queue.
#include <windows.h>

#include <cstdint>

#include "foundation/system/system.h"

extern "C" {

uint32_t QVSDispatchThreadMessages(void) {
    uint32_t count = 0;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
        count += 1;
    }
    return count;
}

}  // extern "C"
