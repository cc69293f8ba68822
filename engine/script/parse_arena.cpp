// Storage of compiled scripts: the blocks of a handler list's nodes.
#include "engine/script/parse_arena.h"

#include <algorithm>

#include "engine/script/tokenizer.h"
#include "foundation/value.h"

extern "C" {
QVParseArena* gQVParseArena = nullptr;
}

namespace {

// A first block fits a short script whole and is small, as comments make no nodes; later
// blocks are sized by the rate of the part done. None grows past the largest, so a long
// script's last one wastes little.
constexpr size_t kSmallestBlock = 256;
constexpr size_t kFirstBlock = 1024;
constexpr size_t kLargestBlock = 256 * 1024;
// Node bytes per code unit of script, before any of the script is compiled.
constexpr size_t kFirstRate = 10;

}  // namespace

void* QVParseArena::Counted(void* block) {
    // Each node counts as an allocation of its own for the failure hook, as it did on the heap.
    return QVMemoryCountCarvedBlock() ? block : nullptr;
}

void* QVParseArena::TakeInNewBlock(size_t size) {
    size_t used = GetUsedBytes();
    uint32_t done = tokenizer_ != nullptr ? tokenizer_->GetPosition() : 0;
    uint32_t total = tokenizer_ != nullptr ? tokenizer_->GetLength() : 0;
    uint32_t left = total > done ? total - done : 0;
    size_t wanted;
    if (used == 0 || done == 0) {
        wanted = std::min(size_t(left) * kFirstRate, kFirstBlock);
    } else {
        // What the rest of the script needs at the rate so far, with a little to spare; but
        // no more than the blocks so far, as the rate of a short start says little.
        wanted = size_t(double(used) / double(done) * double(left) * 1.0625);
        wanted = std::min(wanted, std::max(used, kFirstBlock));
    }
    if (wanted < kSmallestBlock) wanted = kSmallestBlock;
    if (wanted > kLargestBlock) wanted = kLargestBlock;
    if (wanted < size) wanted = size;
    // Failing as the nodes' own allocations would: no error set.
    void* storage = ::operator new(sizeof(Block) + wanted, std::nothrow);
    if (storage == nullptr) return nullptr;
    auto block = static_cast<Block*>(storage);
    block->previous = top_;
    block->size = wanted;
    block->used = size;
    if (top_ != nullptr) used_before_top_ += top_->used;
    top_ = block;
    return block->Bytes();
}

void QVParseArena::Clear() {
    while (top_ != nullptr) {
        Block* previous = top_->previous;
        ::operator delete(top_);
        top_ = previous;
    }
    used_before_top_ = 0;
}

size_t QVParseArena::GetHeldBytes() const {
    size_t held = 0;
    for (const Block* block = top_; block != nullptr; block = block->previous)
        held += sizeof(Block) + block->size;
    return held;
}

void* QVParseNodeAllocate(size_t size) noexcept {
    if (gQVParseArena != nullptr) return gQVParseArena->Take(size);
    return ::operator new(size, std::nothrow);
}

void QVParseNodeFree(void* storage, bool in_arena) noexcept {
    if (!in_arena) ::operator delete(storage);
}
