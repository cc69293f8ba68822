// The allocation failure hook, for tests that check how code copes when memory runs out. It
// counts the allocations of the QVMemory functions and of the nothrow operator new; while it
// is unarmed nothing fails. ZQ_FAIL_ALLOCATION=N in the environment arms it for the whole run
// ("N+" for the Nth and every later allocation).
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Arms the hook afresh: the nth allocation from now fails, and with and_later every one after
// it too. 0 disarms it.
void QVMemoryFailAllocation(uint64_t n, bool and_later);
// Allocations counted since the hook was last armed (0 while it is unarmed).
uint64_t QVMemoryAllocationCount(void);
// The largest block asked of the QVMemory functions since the last reset: readers of outside
// data are checked never to size a block from a length the data cannot hold.
size_t QVMemoryLargestRequest(void);
void QVMemoryResetLargestRequest(void);

}  // extern "C"
