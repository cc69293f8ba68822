#include "engine/objects/object_pool.h"

#include <cassert>
#include <new>

#include "foundation/sanitizer.h"
#include "foundation/system/system.h"
#include "foundation/value.h"

QVObjectPool* gQVObjectPool = nullptr;

// Chunks come from whole pages of the system's own, carved on chunk boundaries from mappings
// one chunk longer than the chunks they hold: no allocator header is written beside a chunk, so
// it costs only the pages it hands out, and a start that makes a dozen sizes of objects maps
// once. The records of the mappings and the table come from the C++ allocator uncounted. Neither
// meets the failure hook, which sees the same allocations as without the pool: one per object.
QVObjectPool::~QVObjectPool() {
    assert(live_blocks == 0);
    while (Region* region = regions) {
        regions = region->next;
        QVSMemoryUnmapBlock(region->mapped, region->bytes);
        delete region;
    }
    ::operator delete(chunks);
}

bool QVObjectPool::MapRegion() {
    Region* region;
    try {
        region = new Region;
    } catch (...) {
        return false;
    }
    // A system short of room for a large mapping may still have one for a single chunk.
    size_t count = next_region_chunks;
    void* mapped;
    while ((mapped = QVSMemoryMapBlock((count + 1) * kChunkBytes)) == nullptr) {
        if (count == 1) {
            delete region;
            return false;
        }
        count = 1;
    }
    uintptr_t start =
        (reinterpret_cast<uintptr_t>(mapped) + kChunkBytes - 1) & ~uintptr_t(kChunkBytes - 1);
    *region = Region{regions, mapped, (count + 1) * kChunkBytes, reinterpret_cast<char*>(start),
                     reinterpret_cast<char*>(start + count * kChunkBytes)};
    regions = region;
    if (count == next_region_chunks && count < kMostRegionChunks) next_region_chunks = count * 2;
    return true;
}

QVObjectPool::Chunk* QVObjectPool::NewChunk() {
    if (Chunk* chunk = released) {
        released = chunk->next;
        return chunk;
    }
    if ((regions == nullptr || regions->fresh == regions->end) && !MapRegion()) return nullptr;
    auto* chunk = reinterpret_cast<Chunk*>(regions->fresh);
    regions->fresh += kChunkBytes;
    return chunk;
}

void QVObjectPool::Release(Chunk* chunk) {
    Unregister(reinterpret_cast<uintptr_t>(chunk));
    QVSMemoryDiscardPages(reinterpret_cast<char*>(chunk) + kKeptHeaderBytes,
                          kChunkBytes - kKeptHeaderBytes);
    chunk->next = released;
    released = chunk;
}

QVObjectPool::Chunk* QVObjectPool::ChunkOf(const void* block) const {
    if (chunk_count == 0) return nullptr;
    uintptr_t base = reinterpret_cast<uintptr_t>(block) & ~uintptr_t(kChunkBytes - 1);
    for (size_t slot = SlotOf(base, chunk_slots);; slot = (slot + 1) & (chunk_slots - 1)) {
        uintptr_t held = chunks[slot];
        if (held == base) return reinterpret_cast<Chunk*>(base);
        if (held == 0) return nullptr;
    }
}

bool QVObjectPool::Register(uintptr_t base) {
    if ((chunk_count + 1) * 2 > chunk_slots) {
        size_t slots = chunk_slots != 0 ? chunk_slots * 2 : 64;
        uintptr_t* table;
        try {
            table = static_cast<uintptr_t*>(::operator new(slots * sizeof(uintptr_t)));
        } catch (...) {
            return false;
        }
        for (size_t i = 0; i < slots; ++i)
            table[i] = 0;
        for (size_t i = 0; i < chunk_slots; ++i) {
            if (chunks[i] == 0) continue;
            size_t slot = SlotOf(chunks[i], slots);
            while (table[slot] != 0)
                slot = (slot + 1) & (slots - 1);
            table[slot] = chunks[i];
        }
        ::operator delete(chunks);
        chunks = table;
        chunk_slots = slots;
    }
    size_t slot = SlotOf(base, chunk_slots);
    while (chunks[slot] != 0)
        slot = (slot + 1) & (chunk_slots - 1);
    chunks[slot] = base;
    chunk_count += 1;
    return true;
}

void QVObjectPool::Unregister(uintptr_t base) {
    size_t mask = chunk_slots - 1;
    size_t slot = SlotOf(base, chunk_slots);
    while (chunks[slot] != base) {
        assert(chunks[slot] != 0);
        slot = (slot + 1) & mask;
    }
    // Shifts back the entries after the hole that a probe would no longer reach.
    size_t hole = slot;
    for (size_t next = (hole + 1) & mask; chunks[next] != 0; next = (next + 1) & mask) {
        size_t home = SlotOf(chunks[next], chunk_slots);
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            chunks[hole] = chunks[next];
            hole = next;
        }
    }
    chunks[hole] = 0;
    chunk_count -= 1;
}

void QVObjectPool::List(Chunk* chunk) {
    Chunk*& head = rooms[chunk->size / 8];
    chunk->previous = nullptr;
    chunk->next = head;
    if (head != nullptr) head->previous = chunk;
    head = chunk;
    chunk->listed = true;
}

void QVObjectPool::Unlist(Chunk* chunk) {
    if (chunk->previous != nullptr)
        chunk->previous->next = chunk->next;
    else
        rooms[chunk->size / 8] = chunk->next;
    if (chunk->next != nullptr) chunk->next->previous = chunk->previous;
    chunk->next = chunk->previous = nullptr;
    chunk->listed = false;
}

QVObjectPool::Chunk* QVObjectPool::StartChunk(size_t size) {
    Chunk* chunk = empty;
    if (chunk != nullptr) {
        empty = chunk->next;
        bytes_kept -= kChunkBytes;
    } else {
        chunk = NewChunk();
        if (chunk == nullptr) return nullptr;
        if (!Register(reinterpret_cast<uintptr_t>(chunk))) {
            chunk->next = released;
            released = chunk;
            return nullptr;
        }
    }
    chunk->freed = nullptr;
    chunk->carve = reinterpret_cast<char*>(chunk) + kChunkHeader;
    chunk->end = reinterpret_cast<char*>(chunk) + kChunkBytes;
    chunk->size = uint32_t(size);
    chunk->live = 0;
    List(chunk);
    return chunk;
}

void QVObjectPool::GiveBackEmpty() {
    while (Chunk* chunk = empty) {
        empty = chunk->next;
        bytes_kept -= kChunkBytes;
        Release(chunk);
    }
}

void QVObjectPool::Retire(Chunk* chunk) {
    if (chunk->listed) Unlist(chunk);
    if (!open || bytes_kept + kChunkBytes > most_bytes_kept) {
        Release(chunk);
        return;
    }
    chunk->size = 0;
    chunk->next = empty;
    empty = chunk;
    bytes_kept += kChunkBytes;
}

bool QVObjectPoolOpen() {
#if defined(ZQ_ADDRESS_SANITIZER)
    return true;
#else
    if (gQVObjectPool != nullptr) {
        gQVObjectPool->open = true;
    } else {
        try {
            gQVObjectPool = new QVObjectPool;
        } catch (...) {
            gQVObjectPool = nullptr;
            return false;
        }
    }
    gQVObjectHandlePool = &gQVObjectPool->handles;
    return true;
#endif
}

void QVObjectPoolClose() {
    QVObjectPool* pool = gQVObjectPool;
    if (pool == nullptr) return;
    gQVObjectHandlePool = nullptr;
    if (pool->live_blocks == 0) {
        delete pool;
        gQVObjectPool = nullptr;
        return;
    }
    // The pages of the empty chunks go now; the mappings go with the last object that outlives
    // the engine.
    pool->open = false;
    pool->GiveBackEmpty();
}

void* QVObjectStorageAllocate(size_t size) {
    QVObjectPool* pool = gQVObjectPool;
    if (pool != nullptr && pool->open && QVObjectPool::Serves(size))
        if (void* block = pool->Take(size)) return block;
    return ::operator new(size);
}

void* QVObjectStorageAllocateNoThrow(size_t size) noexcept {
    QVObjectPool* pool = gQVObjectPool;
    if (pool == nullptr || !pool->open || !QVObjectPool::Serves(size))
        return ::operator new(size, std::nothrow);
    // One count for the failure hook either way: a carved block as one of the program's.
    if (!QVMemoryCountCarvedBlock()) return nullptr;
    if (void* block = pool->Take(size)) return block;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void QVObjectStorageFree(void* block, size_t) noexcept {
    if (block == nullptr) return;
    QVObjectPool* pool = gQVObjectPool;
    if (pool != nullptr && pool->Give(block)) {
        if (!pool->open && pool->live_blocks == 0) {
            delete pool;
            gQVObjectPool = nullptr;
        }
        return;
    }
    ::operator delete(block);
}
