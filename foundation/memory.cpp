// Every foundation allocation passes through here, so exhaustion always becomes the pending
// out-of-memory error.
#include <cstdlib>
#include <cstring>

#include "foundation/error.h"
#include "foundation/value.h"

namespace {

size_t EffectiveSize(size_t size) {
    return size == 0 ? 4 : size;
}

bool CountedSize(uint32_t count, size_t element_size, size_t& r_size) {
    if (element_size != 0 && count > SIZE_MAX / element_size) return false;
    r_size = size_t(count) * element_size;
    return true;
}

}  // namespace

extern "C" {

bool QVMemoryAllocate(size_t size, void*& r_block) {
    void* block = std::malloc(EffectiveSize(size));
    if (block == nullptr) return QVErrorThrowOutOfMemory();
    r_block = block;
    return true;
}

bool QVMemoryAllocateCopy(const void* bytes, size_t size, void*& r_block) {
    void* block = nullptr;
    if (!QVMemoryAllocate(size, block)) return false;
    if (size != 0) std::memcpy(block, bytes, size);
    r_block = block;
    return true;
}

bool QVMemoryReallocate(void* block, size_t new_size, void*& r_block) {
    void* resized = std::realloc(block, EffectiveSize(new_size));
    if (resized == nullptr) return QVErrorThrowOutOfMemory();
    r_block = resized;
    return true;
}

void QVMemoryDeallocate(void* block) {
    std::free(block);
}

bool QVMemoryNew(size_t size, void*& r_block) {
    void* block = std::calloc(1, EffectiveSize(size));
    if (block == nullptr) return QVErrorThrowOutOfMemory();
    r_block = block;
    return true;
}

void QVMemoryDelete(void* block) {
    std::free(block);
}

void QVMemoryClearSecure(void* block, size_t size) {
    // A volatile walk keeps the compiler from dropping a clear it thinks is dead.
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

bool QVMemoryNewArrayNoCount(uint32_t count, size_t element_size, void*& r_block) {
    size_t size;
    if (!CountedSize(count, element_size, size)) return QVErrorThrowOutOfMemory();
    return QVMemoryNew(size, r_block);
}

bool QVMemoryNewArray(uint32_t count, size_t element_size, void*& r_block, uint32_t& r_count) {
    if (!QVMemoryNewArrayNoCount(count, element_size, r_block)) return false;
    r_count = count;
    return true;
}

bool QVMemoryResizeArray(uint32_t new_count, size_t element_size, void*& x_block,
                         uint32_t& x_count) {
    size_t new_size;
    if (!CountedSize(new_count, element_size, new_size)) return QVErrorThrowOutOfMemory();
    void* block = nullptr;
    if (!QVMemoryReallocate(x_block, new_size, block)) return false;
    if (new_count > x_count)
        std::memset(static_cast<char*>(block) + size_t(x_count) * element_size, 0,
                    size_t(new_count - x_count) * element_size);
    x_block = block;
    x_count = new_count;
    return true;
}

void QVMemoryDeleteArray(void* block) {
    std::free(block);
}

}  // extern "C"
