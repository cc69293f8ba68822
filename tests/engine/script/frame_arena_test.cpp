// The frame arena: blocks taken in nesting order and given back to a mark, across chunks.
#include "engine/script/frame_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory_testing.h"

namespace {

TEST(FrameArenaTest, BlocksNestAndGoBackToTheirMark) {
    QVFrameArena arena;
    QVFrameArena::Mark outer = arena.GetMark();
    auto first = static_cast<char*>(arena.Take(24));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % alignof(std::max_align_t), 0u);
    std::memset(first, 1, 24);
    QVFrameArena::Mark inner = arena.GetMark();
    // Enough blocks to fill several chunks, one larger than a chunk among them; each keeps
    // what was written into it while the later ones are in use.
    std::vector<char*> blocks;
    for (size_t i = 0; i < 400; ++i) {
        size_t size = i == 200 ? 100000 : 1000;
        auto block = static_cast<char*>(arena.Take(size));
        ASSERT_NE(block, nullptr);
        std::memset(block, int(i & 0x7F), size);
        blocks.push_back(block);
    }
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i][0], char(i & 0x7F)) << i;
    arena.Release(inner);
    EXPECT_EQ(first[23], 1);
    // After a release the same room is taken again.
    EXPECT_EQ(arena.Take(1000), blocks[0]);
    arena.Release(outer);
    EXPECT_EQ(arena.Take(24), first);
    arena.Release(outer);
}

TEST(FrameArenaTest, RunningOutOfMemoryGivesNoBlock) {
    QVFrameArena arena;
    QVFrameArena::Mark start = arena.GetMark();
    QVMemoryFailAllocation(1, true);
    EXPECT_EQ(arena.Take(64), nullptr);
    QVMemoryFailAllocation(0, false);
    QVAutoErrorRef error;
    (void)QVErrorCatch(error.Out());  // whatever the failure left pending
    // The arena works once memory is back, and a block within the chunk needs no allocation.
    ASSERT_NE(arena.Take(64), nullptr);
    QVMemoryFailAllocation(1, true);
    EXPECT_NE(arena.Take(64), nullptr);
    QVMemoryFailAllocation(0, false);
    arena.Release(start);
}

}  // namespace
