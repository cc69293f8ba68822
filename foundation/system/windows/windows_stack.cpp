#include "foundation/system/windows/windows_system.h"

extern "C" {

bool QVSThreadStackBounds(uintptr_t& r_low, uintptr_t& r_high) {
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    if (high <= low) return false;
    r_low = uintptr_t(low);
    r_high = uintptr_t(high);
    return true;
}

}  // extern "C"
