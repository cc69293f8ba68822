// Storage of handler calls: blocks that live exactly as long as a call, so they are taken and
// given back last-in first-out, as calls nest. A call marks the arena, takes what it needs and
// releases back to its mark when it ends; no block is freed on its own.
#pragma once

#include <cstddef>

class QVFrameArena {
public:
    struct Mark {
        void* chunk;
        size_t used;
    };

    QVFrameArena() = default;
    // Frees every chunk; nothing taken may be in use.
    ~QVFrameArena();
    QVFrameArena(const QVFrameArena&) = delete;
    QVFrameArena& operator=(const QVFrameArena&) = delete;

    Mark GetMark() const { return Mark{top_, top_ != nullptr ? top_->used : 0}; }
    // A block of the size, aligned for any record; none (with the out-of-memory error pending)
    // when memory runs out. Inline while the top chunk has room, as for nearly every call.
    void* Take(size_t size) {
        size = Aligned(size == 0 ? 1 : size);
        if (top_ == nullptr || top_->size - top_->used < size) return TakeInNewChunk(size);
        void* block = top_->Bytes() + top_->used;
        top_->used += size;
        return block;
    }
    // Gives back every block taken since the mark.
    void Release(const Mark& mark) {
        if (top_ != mark.chunk) {
            ReleaseChunks(mark);
            return;
        }
        if (top_ != nullptr) top_->used = mark.used;
    }

private:
    static constexpr size_t kAlignment = alignof(std::max_align_t);
    static size_t Aligned(size_t size) { return (size + kAlignment - 1) & ~(kAlignment - 1); }

    struct Chunk {
        Chunk* previous;
        size_t size;
        size_t used;

        char* Bytes() { return reinterpret_cast<char*>(this) + Aligned(sizeof(Chunk)); }
    };

    void* TakeInNewChunk(size_t size);
    void ReleaseChunks(const Mark& mark);

    Chunk* top_ = nullptr;
    // The last chunk emptied, kept so a call crossing a chunk's end does not allocate each time.
    Chunk* spare_ = nullptr;
};

// The arena of the engine's handler calls.
extern QVFrameArena gQVFrameArena;

// Marks the arena for a scope and releases back to the mark when the scope ends.
class QVFrameArenaScope {
public:
    QVFrameArenaScope() : m_mark(gQVFrameArena.GetMark()) {}
    QVFrameArenaScope(const QVFrameArenaScope&) = delete;
    QVFrameArenaScope& operator=(const QVFrameArenaScope&) = delete;
    ~QVFrameArenaScope() { gQVFrameArena.Release(m_mark); }

private:
    QVFrameArena::Mark m_mark;
};
