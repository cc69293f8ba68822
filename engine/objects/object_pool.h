// Blocks of freed objects (and the cards' control pointers) kept per size for the next of that
// size: a stack read after another was closed takes its cards and controls from here rather than
// from the C allocator, whose free lists are slow to search when thousands of blocks of a few sizes
// come back at once. What is kept is bounded in bytes and given back when the engine closes. Every
// object made still counts as an allocation for the failure hook. Under the address sanitizer
// nothing is kept, so that leaks and uses after free are still found.
#pragma once

#include <cstddef>
#include <new>

#include "engine/script/object_handle.h"

struct QVObjectPool {
    // The sizes kept (objects are multiples of 8 bytes), and the bytes kept at most in all.
    static constexpr size_t kLargestBlock = 4096;
    static constexpr size_t kMostBytesKept = size_t(16) << 20;

    QVObjectPool() = default;
    QVObjectPool(const QVObjectPool&) = delete;
    QVObjectPool& operator=(const QVObjectPool&) = delete;
    ~QVObjectPool();

    bool Holds(size_t size) const {
        return size <= kLargestBlock && size % 8 == 0 && heads[size / 8] != nullptr;
    }
    // A kept block of the size, null when there is none.
    void* Take(size_t size) {
        if (size > kLargestBlock || size % 8 != 0) return nullptr;
        FreeBlock*& head = heads[size / 8];
        FreeBlock* block = head;
        if (block == nullptr) return nullptr;
        head = block->next;
        bytes_kept -= size;
        return block;
    }
    // Keeps the block when the size is kept and there is room; false, the block left to the
    // caller to free, otherwise.
    bool Keep(void* block, size_t size) {
        if (size > kLargestBlock || size % 8 != 0 || size < sizeof(FreeBlock) ||
            kMostBytesKept - bytes_kept < size)
            return false;
        auto freed = static_cast<FreeBlock*>(block);
        freed->next = heads[size / 8];
        heads[size / 8] = freed;
        bytes_kept += size;
        return true;
    }

    struct FreeBlock {
        FreeBlock* next;
    };
    FreeBlock* heads[kLargestBlock / 8 + 1] = {};
    size_t bytes_kept = 0;
    // The objects' handles, kept apart: their layer cannot reach this pool.
    QVObjectHandlePool handles;
};

// The engine's pool, made by engine open (none under the address sanitizer) and freed with its
// blocks by engine close, and the handles' pool with it; objects made and freed without it use the
// C allocator alone.
extern QVObjectPool* gQVObjectPool;

// Makes the pool; false when memory runs out (objects then go without one).
bool QVObjectPoolOpen();
void QVObjectPoolClose();

// The storage of objects, through the pool where there is one.
void* QVObjectStorageAllocate(size_t size);
void* QVObjectStorageAllocateNoThrow(size_t size) noexcept;
void QVObjectStorageFree(void* block, size_t size) noexcept;

// A base whose kinds take their storage through the pool; delete hands back the size of the
// kind being deleted (its destructor must be virtual for that).
struct QVPooledStorage {
    static void* operator new(size_t size) { return QVObjectStorageAllocate(size); }
    static void* operator new(size_t size, const std::nothrow_t&) noexcept {
        return QVObjectStorageAllocateNoThrow(size);
    }
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void* block, size_t size) noexcept {
        QVObjectStorageFree(block, size);
    }
    static void operator delete(void* block, const std::nothrow_t&) noexcept {
        ::operator delete(block);
    }
    static void operator delete(void*, void*) noexcept {}
};
