#include <windows.h>

#include "foundation/system/system.h"

extern "C" {

// Large pages on Windows need a privilege and memory of their own: ordinary blocks take none.
void QVSMemoryAdviseHugePages(void* block, size_t size) {
    (void)block;
    (void)size;
}

void* QVSMemoryMapBlock(size_t size) {
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void QVSMemoryUnmapBlock(void* block, size_t size) {
    (void)size;
    VirtualFree(block, 0, MEM_RELEASE);
}

// A reset leaves the pages committed and readable: the system takes them back when it wants
// them, where a decommit would have to be undone before the pages are used again.
void QVSMemoryDiscardPages(void* start, size_t size) {
    constexpr uintptr_t kPage = 4096;
    uintptr_t first = (reinterpret_cast<uintptr_t>(start) + kPage - 1) & ~(kPage - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(start) + size) & ~(kPage - 1);
    if (end > first)
        VirtualAlloc(reinterpret_cast<void*>(first), end - first, MEM_RESET, PAGE_READWRITE);
}

}  // extern "C"
