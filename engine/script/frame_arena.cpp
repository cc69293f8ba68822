// The last-in first-out storage of handler calls.
#include "engine/script/frame_arena.h"

#include <cstdint>

#include "foundation/value.h"

QVFrameArena gQVFrameArena;

namespace {

constexpr size_t kChunkSize = 32 * 1024;
constexpr size_t kAlignment = alignof(std::max_align_t);

size_t Aligned(size_t size) {
    return (size + kAlignment - 1) & ~(kAlignment - 1);
}

}  // namespace

struct QVFrameArena::Chunk {
    Chunk* previous;
    size_t size;
    size_t used;

    char* Bytes() { return reinterpret_cast<char*>(this) + Aligned(sizeof(Chunk)); }
};

QVFrameArena::~QVFrameArena() {
    while (top_ != nullptr) {
        Chunk* previous = top_->previous;
        QVMemoryDeallocate(top_);
        top_ = previous;
    }
    QVMemoryDeallocate(spare_);
}

QVFrameArena::Mark QVFrameArena::GetMark() const {
    return Mark{top_, top_ != nullptr ? top_->used : 0};
}

void* QVFrameArena::Take(size_t size) {
    size = Aligned(size == 0 ? 1 : size);
    if (top_ == nullptr || top_->size - top_->used < size) {
        Chunk* chunk = nullptr;
        if (spare_ != nullptr && spare_->size >= size) {
            chunk = spare_;
            spare_ = nullptr;
        } else {
            size_t bytes = size > kChunkSize ? size : kChunkSize;
            void* block;
            if (!QVMemoryAllocate(Aligned(sizeof(Chunk)) + bytes, block)) return nullptr;
            chunk = static_cast<Chunk*>(block);
            chunk->size = bytes;
        }
        chunk->previous = top_;
        chunk->used = 0;
        top_ = chunk;
    }
    void* block = top_->Bytes() + top_->used;
    top_->used += size;
    return block;
}

void QVFrameArena::Release(const Mark& mark) {
    while (top_ != nullptr && top_ != mark.chunk) {
        Chunk* emptied = top_;
        top_ = emptied->previous;
        QVMemoryDeallocate(spare_);
        spare_ = emptied;
    }
    if (top_ != nullptr) top_->used = mark.used;
}
