#include "foundation/system/system.h"

extern "C" {

// Large pages on Windows need a privilege and memory of their own: ordinary blocks take none.
void QVSMemoryAdviseHugePages(void* block, size_t size) {
    (void)block;
    (void)size;
}

}  // extern "C"
