// The last-in first-out storage of handler calls.
#include "engine/script/frame_arena.h"

#include <cstdint>

#include "foundation/value.h"

QVFrameArena gQVFrameArena;

namespace {

constexpr size_t kChunkSize = 32 * 1024;

}  // namespace

QVFrameArena::~QVFrameArena() {
    while (top_ != nullptr) {
        Chunk* previous = top_->previous;
        QVMemoryDeallocate(top_);
        top_ = previous;
    }
    QVMemoryDeallocate(spare_);
}

// Expects a size already rounded by Take. Room left in the old top chunk stays unused until that
// chunk is on top again.
void* QVFrameArena::TakeInNewChunk(size_t size) {
    Chunk* chunk = nullptr;
    if (spare_ != nullptr && spare_->size >= size) {
        chunk = spare_;
        spare_ = nullptr;
    } else {
        // A block above 32768 bytes gets a chunk of exactly its size.
        size_t bytes = size > kChunkSize ? size : kChunkSize;
        void* block;
        if (!QVMemoryAllocate(Aligned(sizeof(Chunk)) + bytes, block)) return nullptr;
        chunk = static_cast<Chunk*>(block);
        chunk->size = bytes;
    }
    chunk->previous = top_;
    chunk->used = size;
    top_ = chunk;
    return chunk->Bytes();
}

// Each emptied chunk replaces the spare, so only the last one emptied is kept. A mark taken on an
// empty arena has a null chunk and empties them all.
void QVFrameArena::ReleaseChunks(const Mark& mark) {
    while (top_ != nullptr && top_ != mark.chunk) {
        Chunk* emptied = top_;
        top_ = emptied->previous;
        QVMemoryDeallocate(spare_);
        spare_ = emptied;
    }
    if (top_ != nullptr) top_->used = mark.used;
}
