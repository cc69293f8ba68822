// The storage of objects (and the cards' control pointers): blocks carved in order from large
// chunks, each chunk holding blocks of one size, so that the objects of a stack read one after
// another lie next to each other, and a block freed on its own serves the next of its size from
// the same chunk. A chunk whose blocks are all freed serves any size next; such empty chunks are
// kept, up to a cap in bytes, so that a stack read after another was closed writes into memory
// already faulted in, and the rest go back to the C allocator. Every object made still counts as
// an allocation for the failure hook. Under the address sanitizer there is no pool, so that each
// object is its own allocation and leaks and uses after free are still found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/script/object_handle.h"

struct QVObjectPool {
    // The sizes carved (objects are multiples of 8 bytes), the chunks' size (a power of two: a
    // block finds its chunk by its address) and the bytes of empty chunks kept at most.
    static constexpr size_t kLargestBlock = 4096;
    static constexpr size_t kChunkBytes = size_t(1) << 18;
    static constexpr size_t kMostBytesKept = size_t(256) << 20;

    struct FreeBlock {
        FreeBlock* next;
    };
    // At the start of each chunk.
    struct Chunk {
        // In its size's list of chunks with room, or in the list of empty chunks.
        Chunk* next;
        Chunk* previous;
        FreeBlock* freed;
        // The next block never handed out, and the end of the room.
        char* carve;
        char* end;
        uint32_t size;
        uint32_t live;
        bool listed;
        // The system's mapping the chunk lies in.
        void* mapped;
    };
    static constexpr size_t kChunkHeader = (sizeof(Chunk) + 15) / 16 * 16;

    QVObjectPool() = default;
    QVObjectPool(const QVObjectPool&) = delete;
    QVObjectPool& operator=(const QVObjectPool&) = delete;
    // Frees every chunk: no block of the pool may be in use.
    ~QVObjectPool();

    static bool Serves(size_t size) { return size != 0 && size <= kLargestBlock && size % 8 == 0; }
    // A block of the size (one the pool serves), null when no chunk can be had.
    void* Take(size_t size) {
        Chunk* chunk = rooms[size / 8];
        if (chunk == nullptr && (chunk = StartChunk(size)) == nullptr) return nullptr;
        void* block;
        if (chunk->freed != nullptr) {
            block = chunk->freed;
            chunk->freed = chunk->freed->next;
        } else {
            block = chunk->carve;
            chunk->carve += size;
        }
        chunk->live += 1;
        live_blocks += 1;
        if (chunk->freed == nullptr && size_t(chunk->end - chunk->carve) < size) Unlist(chunk);
        return block;
    }
    // Takes the block back when it is one of the pool's; false, the block left to the caller to
    // free, otherwise.
    bool Give(void* block) {
        Chunk* chunk = ChunkOf(block);
        if (chunk == nullptr) return false;
        live_blocks -= 1;
        if (--chunk->live == 0) {
            // The one chunk of its size starts again where it is, so that making and freeing one
            // object over and over keeps to one chunk; others become empty chunks.
            if (open && chunk->listed && chunk->next == nullptr && chunk->previous == nullptr) {
                chunk->freed = nullptr;
                chunk->carve = reinterpret_cast<char*>(chunk) + kChunkHeader;
            } else {
                Retire(chunk);
            }
            return true;
        }
        auto freed = static_cast<FreeBlock*>(block);
        freed->next = chunk->freed;
        chunk->freed = freed;
        if (!chunk->listed) List(chunk);
        return true;
    }
    // Frees the empty chunks kept.
    void GiveBackEmpty();
    // The chunk holding the block, null when the block is not the pool's.
    Chunk* ChunkOf(const void* block) const;

    // Per size, the chunks with room, the one carved from first.
    Chunk* rooms[kLargestBlock / 8 + 1] = {};
    Chunk* empty = nullptr;
    // Bytes of the empty chunks kept (at most most_bytes_kept), and the blocks in use.
    size_t most_bytes_kept = kMostBytesKept;
    size_t bytes_kept = 0;
    size_t live_blocks = 0;
    // Every chunk, by address, in an open-addressed table (a power of two of slots, at most half
    // of them used).
    uintptr_t* chunks = nullptr;
    size_t chunk_slots = 0;
    size_t chunk_count = 0;
    // False once the engine closed: the pool then only takes back the blocks still in use, and
    // goes with the last of them.
    bool open = true;
    // The objects' handles, kept apart: their layer cannot reach this pool.
    QVObjectHandlePool handles;

private:
    Chunk* StartChunk(size_t size);
    void Retire(Chunk* chunk);
    void List(Chunk* chunk);
    void Unlist(Chunk* chunk);
    bool Register(uintptr_t base);
    void Unregister(uintptr_t base);
    static size_t SlotOf(uintptr_t base, size_t slots) {
        return size_t((base / kChunkBytes) * 0x9E3779B97F4A7C15ull >> 20) & (slots - 1);
    }
};

// The engine's pool, made by engine open (none under the address sanitizer) and closed by
// engine close, and the handles' pool with it; objects made and freed without it use the C
// allocator alone.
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
        QVObjectStorageFree(block, 0);
    }
    static void operator delete(void*, void*) noexcept {}
};
