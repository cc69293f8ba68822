// Storage of compiled scripts. While a handler list compiles its script, the syntax nodes its
// handlers are made of (expressions, statements, parameters and chunk parts) come from large
// blocks the list owns: taking one is a bump of a pointer, and when the list is cleared each
// node's destructor still runs (releasing the values and names it holds) but the blocks go
// back at once, instead of one free per node. Nodes made at any other time come from the heap.
// Each node notes where it came from, so a node of a block is never handed to the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

class QVTokenizer;

class QVParseArena {
public:
    QVParseArena() = default;
    // Frees every block: whatever was made in them must be destroyed already.
    ~QVParseArena() { Clear(); }
    QVParseArena(const QVParseArena&) = delete;
    QVParseArena& operator=(const QVParseArena&) = delete;

    // Room for a node, aligned for any member a node has; none when memory runs out (or the
    // allocation failure hook fails it, as it would fail the node's own allocation).
    void* Take(size_t size) {
        size = (size + kAlignment - 1) & ~(kAlignment - 1);
        if (top_ == nullptr || top_->size - top_->used < size) return TakeInNewBlock(size);
        void* block = top_->Bytes() + top_->used;
        top_->used += size;
        return Counted(block);
    }
    // Whether the address lies in what the newest block handed out: a node asks this of
    // itself as it is constructed, right after it was taken.
    [[nodiscard]] bool HandedOut(const void* address) const {
        if (top_ == nullptr) return false;
        auto byte = static_cast<const char*>(address);
        return byte >= top_->Bytes() && byte < top_->Bytes() + top_->used;
    }
    // The compile reading its script with the tokenizer (none after it): a block taken next
    // is sized for what is left at the rate of the part done, so the last one stays nearly
    // full.
    void Follow(const QVTokenizer* tokenizer) { tokenizer_ = tokenizer; }
    // Frees every block.
    void Clear();
    // Forgets every block without freeing it, for nodes that must outlive the arena.
    void Abandon() {
        top_ = nullptr;
        used_before_top_ = 0;
    }
    // The bytes of the blocks held, headers included, and the bytes handed out of them.
    size_t GetHeldBytes() const;
    size_t GetUsedBytes() const { return used_before_top_ + (top_ != nullptr ? top_->used : 0); }

private:
    static constexpr size_t kAlignment = alignof(double) > alignof(void*) ? alignof(double)
                                                                          : alignof(void*);
    struct Block {
        Block* previous;
        size_t size;
        size_t used;
        char* Bytes() { return reinterpret_cast<char*>(this + 1); }
        const char* Bytes() const { return reinterpret_cast<const char*>(this + 1); }
    };
    static_assert(sizeof(Block) % kAlignment == 0, "blocks keep their nodes aligned");

    void* TakeInNewBlock(size_t size);
    static void* Counted(void* block);

    Block* top_ = nullptr;
    size_t used_before_top_ = 0;
    const QVTokenizer* tokenizer_ = nullptr;
};

extern "C" {

// The arena nodes come from while a handler list compiles; none otherwise.
extern QVParseArena* gQVParseArena;

}  // extern "C"

// Makes the arena the one nodes come from for a scope (following the compile's tokenizer, if
// given), and the previous one again after it.
class QVParseArenaScope {
public:
    explicit QVParseArenaScope(QVParseArena* arena, const QVTokenizer* tokenizer = nullptr)
        : arena_(arena), previous_(gQVParseArena) {
        gQVParseArena = arena;
        arena->Follow(tokenizer);
    }
    ~QVParseArenaScope() { End(); }
    // Ends the scope early.
    void End() {
        if (arena_ == nullptr) return;
        arena_->Follow(nullptr);
        gQVParseArena = previous_;
        arena_ = nullptr;
    }
    QVParseArenaScope(const QVParseArenaScope&) = delete;
    QVParseArenaScope& operator=(const QVParseArenaScope&) = delete;

private:
    QVParseArena* arena_;
    QVParseArena* previous_;
};

// The allocation of every node class: from the current arena while there is one, else the
// heap; none when memory runs out.
void* QVParseNodeAllocate(size_t size) noexcept;
// Whether the node being constructed at the address was taken from the current arena.
[[nodiscard]] inline bool QVParseNodeInArena(const void* node) {
    return gQVParseArena != nullptr && gQVParseArena->HandedOut(node);
}
// Gives a node's storage back: to the heap, or (in an arena) nowhere until the arena is
// cleared.
void QVParseNodeFree(void* storage, bool in_arena) noexcept;

// The allocation functions of a node class, whose in_arena_ member notes where the node came
// from. Deleting a node runs its (virtual) destructor and then frees it as it was allocated.
#define QV_PARSE_NODE_ALLOCATION(Class)                                          \
    static void* operator new(size_t size) {                                     \
        void* storage = QVParseNodeAllocate(size);                               \
        if (storage == nullptr) throw std::bad_alloc();                          \
        return storage;                                                          \
    }                                                                            \
    static void* operator new(size_t size, const std::nothrow_t&) noexcept {     \
        return QVParseNodeAllocate(size);                                        \
    }                                                                            \
    static void* operator new(size_t, void* place) noexcept {                    \
        return place;                                                            \
    }                                                                            \
    static void operator delete(Class* node, std::destroying_delete_t) {         \
        bool in_arena = node->in_arena_;                                         \
        node->~Class();                                                          \
        QVParseNodeFree(node, in_arena);                                         \
    }                                                                            \
    /* Only for a constructor that throws, before the node noted anything. */    \
    static void operator delete(void* storage) noexcept {                        \
        QVParseNodeFree(storage, QVParseNodeInArena(storage));                   \
    }                                                                            \
    static void operator delete(void* storage, const std::nothrow_t&) noexcept { \
        QVParseNodeFree(storage, QVParseNodeInArena(storage));                   \
    }                                                                            \
    static void operator delete(void*, void*) noexcept {}
