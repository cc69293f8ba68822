#include "engine/objects/object_pool.h"

#include <new>

#include "foundation/value.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZQ_OBJECT_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZQ_OBJECT_POOL_OFF 1
#endif
#endif

QVObjectPool* gQVObjectPool = nullptr;

QVObjectPool::~QVObjectPool() {
    for (FreeBlock*& head : heads) {
        while (head != nullptr) {
            FreeBlock* next = head->next;
            ::operator delete(head);
            head = next;
        }
    }
    bytes_kept = 0;
}

bool QVObjectPoolOpen() {
#if defined(ZQ_OBJECT_POOL_OFF)
    return true;
#else
    if (gQVObjectPool != nullptr) return true;
    // Uncounted, so that the failure hook meets the same allocations as without the pool.
    try {
        gQVObjectPool = new QVObjectPool;
    } catch (...) {
        gQVObjectPool = nullptr;
        return false;
    }
    gQVObjectHandlePool = &gQVObjectPool->handles;
    return true;
#endif
}

void QVObjectPoolClose() {
    gQVObjectHandlePool = nullptr;
    delete gQVObjectPool;
    gQVObjectPool = nullptr;
}

void* QVObjectStorageAllocate(size_t size) {
    if (gQVObjectPool != nullptr)
        if (void* block = gQVObjectPool->Take(size)) return block;
    return ::operator new(size);
}

void* QVObjectStorageAllocateNoThrow(size_t size) noexcept {
    // One count for the failure hook either way: a kept block as a carved one, a new block
    // through the program's nothrow new.
    if (gQVObjectPool != nullptr && gQVObjectPool->Holds(size))
        return QVMemoryCountCarvedBlock() ? gQVObjectPool->Take(size) : nullptr;
    return ::operator new(size, std::nothrow);
}

void QVObjectStorageFree(void* block, size_t size) noexcept {
    if (block == nullptr) return;
    if (gQVObjectPool != nullptr && gQVObjectPool->Keep(block, size)) return;
    ::operator delete(block);
}
