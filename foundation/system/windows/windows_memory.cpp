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

}  // extern "C"
