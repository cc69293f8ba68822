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

    Mark GetMark() const;
    // A block of the size, aligned for any record; none (with the out-of-memory error pending)
    // when memory runs out.
    void* Take(size_t size);
    // Gives back every block taken since the mark.
    void Release(const Mark& mark);

private:
    struct Chunk;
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
