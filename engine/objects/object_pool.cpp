/*
 * Serves object storage from page-mapped chunks while a pool is open, and from the C++ allocator
 * otherwise. A block of a served size comes from a chunk that has room; when it is freed, its
 * address masked to the chunk size is looked up in a table, which tells the pool's blocks from
 * others. Emptied chunks are kept for reuse or unmapped. Closing the pool stops new blocks, but
 * the pool itself lives on until its last block is freed.
 */
#include "engine/objects/object_pool.h"

#include <cassert>
#include <new>

#include "foundation/sanitizer.h"
#include "foundation/system/system.h"
#include "foundation/value.h"

QVObjectPool* gQVObjectPool = nullptr;

namespace {

// Chunks come from whole pages of the system's own, each aligned inside a mapping one chunk
// longer: no allocator header is written beside it, so a chunk costs only the pages it hands
// out, and the pages of the mapping outside it are never touched. The table comes from the C++
// allocator uncounted. Neither meets the failure hook, which sees the same allocations as without
// the pool: one per object.
constexpr size_t kChunkMapping = 2 * QVObjectPool::kChunkBytes;

QVObjectPool::Chunk* AllocateChunk() noexcept {
    void* mapped = QVSMemoryMapBlock(kChunkMapping);
    if (mapped == nullptr) return nullptr;
    // A mapping at 0x10000 gives a chunk at 0x40000 that ends at 0x80000, inside the mapping's end
    // at 0x90000.
    uintptr_t start = (reinterpret_cast<uintptr_t>(mapped) + QVObjectPool::kChunkBytes - 1) &
                      ~uintptr_t(QVObjectPool::kChunkBytes - 1);
    auto* chunk = reinterpret_cast<QVObjectPool::Chunk*>(start);
    // Unmapping needs the mapping's own start, which cannot be worked out from the rounded chunk
    // address.
    chunk->mapped = mapped;
    return chunk;
}

void FreeChunk(QVObjectPool::Chunk* chunk) noexcept {
    QVSMemoryUnmapBlock(chunk->mapped, kChunkMapping);
}

}  // namespace

QVObjectPool::~QVObjectPool() {
    assert(live_blocks == 0);
    for (size_t i = 0; i < chunk_slots; ++i)
        if (chunks[i] != 0) FreeChunk(reinterpret_cast<Chunk*>(chunks[i]));
    ::operator delete(chunks);
}

// Reads nothing at the masked address until the table confirms it, so a block from another
// allocator can be asked about too.
QVObjectPool::Chunk* QVObjectPool::ChunkOf(const void* block) const {
    if (chunk_count == 0) return nullptr;
    uintptr_t base = reinterpret_cast<uintptr_t>(block) & ~uintptr_t(kChunkBytes - 1);
    // The probe ends because Register leaves at least half of the slots zero.
    for (size_t slot = SlotOf(base, chunk_slots);; slot = (slot + 1) & (chunk_slots - 1)) {
        uintptr_t held = chunks[slot];
        if (held == base) return reinterpret_cast<Chunk*>(base);
        if (held == 0) return nullptr;
    }
}

bool QVObjectPool::Register(uintptr_t base) {
    // With 64 slots the 32nd chunk still fits; the 33rd doubles the table to 128 first.
    if ((chunk_count + 1) * 2 > chunk_slots) {
        size_t slots = chunk_slots != 0 ? chunk_slots * 2 : 64;
        uintptr_t* table;
        try {
            table = static_cast<uintptr_t*>(::operator new(slots * sizeof(uintptr_t)));
        } catch (...) {
            // The old table is untouched at this point, so a failed growth loses no chunk.
            return false;
        }
        for (size_t i = 0; i < slots; ++i)
            table[i] = 0;
        for (size_t i = 0; i < chunk_slots; ++i) {
            if (chunks[i] == 0) continue;
            // A chunk's slot depends on the table size, so entries are placed anew, not copied
            // across.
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
        // With the hole at 10 and an entry at 12, a home of 9 moves the entry back (3 >= 2), while
        // a home of 11 leaves it (1 < 2).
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

// Must run while size still names the list the chunk is in; Retire zeroes size afterwards.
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
        // A kept chunk is still registered and mapped, so it skips both steps.
        empty = chunk->next;
        bytes_kept -= kChunkBytes;
    } else {
        chunk = AllocateChunk();
        if (chunk == nullptr) return nullptr;
        // An unregistered chunk could not be found again by Give, so it is unmapped at once.
        if (!Register(reinterpret_cast<uintptr_t>(chunk))) {
            FreeChunk(chunk);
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
        // The link lies inside the chunk, so it is read before the unmapping.
        empty = chunk->next;
        bytes_kept -= kChunkBytes;
        Unregister(reinterpret_cast<uintptr_t>(chunk));
        FreeChunk(chunk);
    }
}

void QVObjectPool::Retire(Chunk* chunk) {
    if (chunk->listed) Unlist(chunk);
    // The default cap of 256 MiB holds 1024 empty chunks of 256 KiB.
    if (!open || bytes_kept + kChunkBytes > most_bytes_kept) {
        Unregister(reinterpret_cast<uintptr_t>(chunk));
        FreeChunk(chunk);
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
        // A pool that outlived its close because of live blocks is taken up again.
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
    // The handle pool is a member of the pool, so the pointer goes before the pool can be deleted.
    gQVObjectHandlePool = nullptr;
    // The empty chunks go now; chunks whose objects outlive the engine go with their last one.
    pool->open = false;
    pool->GiveBackEmpty();
    if (pool->live_blocks == 0) {
        delete pool;
        gQVObjectPool = nullptr;
    }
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
        // The general allocator stands in when the pool gets no chunk; its exception becomes null.
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void QVObjectStorageFree(void* block, size_t) noexcept {
    if (block == nullptr) return;
    QVObjectPool* pool = gQVObjectPool;
    if (pool != nullptr && pool->Give(block)) {
        // After closing, the free of the last live block deletes the pool.
        if (!pool->open && pool->live_blocks == 0) {
            delete pool;
            gQVObjectPool = nullptr;
        }
        return;
    }
    ::operator delete(block);
}
