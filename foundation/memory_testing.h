// The allocation failure hook, for tests that check how code copes when memory runs out. It
// counts the allocations of the QVMemory functions and of the nothrow operator new; while it
// is unarmed nothing fails. ZQ_FAIL_ALLOCATION=N in the environment arms it for the whole run
// ("N+" for the Nth and every later allocation).
#pragma once

#include <cstdint>

extern "C" {

// Arms the hook afresh: the nth allocation from now fails, and with and_later every one after
// it too. 0 disarms it.
void QVMemoryFailAllocation(uint64_t n, bool and_later);
// Allocations counted since the hook was last armed (0 while it is unarmed).
uint64_t QVMemoryAllocationCount(void);

}  // extern "C"
