#include <sys/mman.h>
#include <unistd.h>

#include "foundation/system/system.h"

extern "C" {

void QVSMemoryAdviseHugePages(void* block, size_t size) {
#if defined(MADV_HUGEPAGE)
    // The advice covers every page the block touches, so that a block mapped on its own stays
    // one mapping: one split by advice on part of it could not be resized in place.
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    uintptr_t start = reinterpret_cast<uintptr_t>(block) & ~(page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size + page - 1) & ~(page - 1);
    // Advice only: a system without transparent huge pages refuses it, and nothing changes.
    // Only the whole huge pages inside the range take huge pages.
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    if (size >= kHugePage) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

void* QVSMemoryMapBlock(size_t size) {
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void QVSMemoryUnmapBlock(void* block, size_t size) {
    munmap(block, size);
}

}  // extern "C"
