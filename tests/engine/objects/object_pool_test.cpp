// The pool behind the objects' storage and their handles: blocks kept within the cap, and every
// object and handle made still met by the allocation failure hook.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "engine/objects/object_pool.h"
#include "foundation/memory_testing.h"
#include "foundation/value.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

TEST(ObjectPool, ServesOnlySizesObjectsHave) {
    struct Case {
        size_t size;
        bool served;
    } cases[] = {
        {8, true},
        {24, true},
        {QVObjectPool::kLargestBlock, true},
        // Sizes an object never has, or too large to carve, go to the C allocator.
        {0, false},
        {20, false},
        {QVObjectPool::kLargestBlock + 8, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVObjectPool::Serves(c.size), c.served) << c.size;
}

TEST(ObjectPool, AFreedBlockServesTheNextOfItsOwnSize) {
    struct Case {
        size_t freed;
        size_t asked;
        bool same;
    } cases[] = {
        {24, 24, true},
        {24, 32, false},
        {QVObjectPool::kLargestBlock, QVObjectPool::kLargestBlock, true},
        {QVObjectPool::kLargestBlock, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.freed << " " << c.asked);
        QVObjectPool pool;
        // A block kept in use beside it, so that its chunk is not emptied.
        void* held = pool.Take(c.freed);
        void* block = pool.Take(c.freed);
        ASSERT_NE(held, nullptr);
        ASSERT_NE(block, nullptr);
        ASSERT_TRUE(pool.Give(block));
        void* taken = pool.Take(c.asked);
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(taken == block, c.same);
        EXPECT_TRUE(pool.Give(taken));
        EXPECT_TRUE(pool.Give(held));
        EXPECT_EQ(pool.live_blocks, 0u);
    }
}

TEST(ObjectPool, BlocksTakenOneAfterAnotherLieNextToEachOther) {
    QVObjectPool pool;
    constexpr size_t size = 296;
    std::vector<char*> blocks;
    // More than one chunk holds, so that the blocks cross into a second.
    size_t count = QVObjectPool::kChunkBytes / size + 10;
    for (size_t i = 0; i < count; ++i) {
        blocks.push_back(static_cast<char*>(pool.Take(size)));
        ASSERT_NE(blocks.back(), nullptr);
    }
    size_t apart = 0;
    for (size_t i = 1; i < count; ++i)
        if (blocks[i] != blocks[i - 1] + size) apart += 1;
    EXPECT_EQ(apart, 1u);
    for (char* block : blocks) {
        EXPECT_NE(pool.ChunkOf(block), nullptr);
        ASSERT_TRUE(pool.Give(block));
    }
    EXPECT_EQ(pool.live_blocks, 0u);
}

TEST(ObjectPool, AnEmptiedChunkServesAnotherSizeWithoutANewChunk) {
    QVObjectPool pool;
    std::vector<void*> first;
    for (size_t i = 0; i < QVObjectPool::kChunkBytes / 512 + 1; ++i)
        first.push_back(pool.Take(512));
    void* start = first[0];
    // A block of another size keeps a chunk of its own.
    void* other = pool.Take(48);
    ASSERT_NE(other, nullptr);
    size_t chunks = pool.chunk_count;
    for (void* block : first)
        ASSERT_TRUE(pool.Give(block));
    EXPECT_GT(pool.bytes_kept, 0u);
    std::vector<void*> again;
    for (size_t i = 0; i < QVObjectPool::kChunkBytes / 392; ++i) {
        again.push_back(pool.Take(392));
        ASSERT_NE(again.back(), nullptr);
    }
    EXPECT_EQ(pool.chunk_count, chunks);
    EXPECT_TRUE(pool.ChunkOf(again[0]) == pool.ChunkOf(start) ||
                pool.ChunkOf(again.back()) == pool.ChunkOf(start));
    for (void* block : again)
        ASSERT_TRUE(pool.Give(block));
    ASSERT_TRUE(pool.Give(other));
}

TEST(ObjectPool, KeepsNoMoreEmptyChunksThanItsCap) {
    QVObjectPool pool;
    // A small cap, so that passing it takes little memory.
    pool.most_bytes_kept = 4 * QVObjectPool::kChunkBytes;
    constexpr size_t size = QVObjectPool::kLargestBlock;
    size_t per_chunk = (QVObjectPool::kChunkBytes - QVObjectPool::kChunkHeader) / size;
    size_t chunks = pool.most_bytes_kept / QVObjectPool::kChunkBytes + 8;
    std::vector<void*> blocks;
    for (size_t i = 0; i < chunks * per_chunk; ++i) {
        blocks.push_back(pool.Take(size));
        ASSERT_NE(blocks.back(), nullptr) << i;
    }
    EXPECT_EQ(pool.chunk_count, chunks);
    for (void* block : blocks)
        ASSERT_TRUE(pool.Give(block));
    EXPECT_EQ(pool.bytes_kept, pool.most_bytes_kept);
    // What is past the cap went back; the one chunk of the size may start again in place.
    EXPECT_LE(pool.chunk_count, pool.most_bytes_kept / QVObjectPool::kChunkBytes + 1);
    // Kept chunks serve again without new ones.
    size_t kept = pool.chunk_count;
    void* again = pool.Take(size);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(pool.chunk_count, kept);
    ASSERT_TRUE(pool.Give(again));
    pool.GiveBackEmpty();
    EXPECT_EQ(pool.bytes_kept, 0u);
    EXPECT_LE(pool.chunk_count, 1u);
}

TEST(ObjectPool, FindsEveryChunkAsChunksComeAndGo) {
    QVObjectPool pool;
    pool.open = false;  // emptied chunks go back at once, so that the table shrinks too
    constexpr size_t size = QVObjectPool::kLargestBlock;
    size_t per_chunk = (QVObjectPool::kChunkBytes - QVObjectPool::kChunkHeader) / size;
    std::vector<std::vector<void*>> chunks(100);
    for (auto& blocks : chunks)
        for (size_t i = 0; i < per_chunk; ++i)
            blocks.push_back(pool.Take(size));
    EXPECT_EQ(pool.chunk_count, chunks.size());
    // Every third chunk emptied, then every block of the rest still found in its chunk.
    for (size_t c = 0; c < chunks.size(); c += 3)
        for (void* block : chunks[c])
            ASSERT_TRUE(pool.Give(block));
    for (size_t c = 0; c < chunks.size(); ++c) {
        if (c % 3 == 0) continue;
        for (void* block : chunks[c])
            ASSERT_EQ(pool.ChunkOf(block), pool.ChunkOf(chunks[c][0]));
        ASSERT_NE(pool.ChunkOf(chunks[c][0]), nullptr) << c;
    }
    for (size_t c = 0; c < chunks.size(); ++c) {
        if (c % 3 == 0) continue;
        for (void* block : chunks[c])
            ASSERT_TRUE(pool.Give(block)) << c;
    }
    EXPECT_EQ(pool.chunk_count, 0u);
    // A block of the C allocator is none of the pool's.
    void* plain = ::operator new(64);
    EXPECT_EQ(pool.ChunkOf(plain), nullptr);
    EXPECT_FALSE(pool.Give(plain));
    ::operator delete(plain);
}

TEST(ObjectHandlePool, KeepsRecordsUpToItsCapAndGivesThemBack) {
    QVObjectHandlePool pool;
    EXPECT_EQ(pool.Take(), nullptr);
    void* first = ::operator new(sizeof(QVObjectHandle));
    ASSERT_TRUE(pool.Keep(first));
    for (size_t i = 1; i < QVObjectHandlePool::kMostKept; ++i) {
        void* record = ::operator new(sizeof(QVObjectHandle));
        ASSERT_TRUE(pool.Keep(record)) << i;
    }
    EXPECT_EQ(pool.kept, QVObjectHandlePool::kMostKept);
    void* more = ::operator new(sizeof(QVObjectHandle));
    EXPECT_FALSE(pool.Keep(more));
    ::operator delete(more);
    // The last kept comes first; taking one makes room for one again.
    void* taken = pool.Take();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(pool.kept, QVObjectHandlePool::kMostKept - 1);
    EXPECT_TRUE(pool.Keep(taken));
    // What is still kept is freed with the pool.
}

class ObjectPoolEngineTest : public CardTest {};

TEST_F(ObjectPoolEngineTest, AFreedHandlesRecordServesTheNextHandle) {
    if (gQVObjectHandlePool == nullptr) GTEST_SKIP() << "no pool in this build";
    QVObjectHandle* handle = QVObjectHandle::Create(nullptr);
    ASSERT_NE(handle, nullptr);
    void* record = handle;
    size_t kept = gQVObjectHandlePool->kept;
    handle->Release();
    EXPECT_EQ(gQVObjectHandlePool->kept, kept + 1);
    auto button = std::make_unique<QVButton>();
    QVObjectHandle* again = button->GetHandle();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(static_cast<void*>(again), record);
    EXPECT_EQ(again->Get(), button.get());
    EXPECT_EQ(again->GetRetainCount(), 1u);
}

TEST_F(ObjectPoolEngineTest, TheFailureHookMeetsHandlesTakenFromThePool) {
    // A record kept first, so that a pool that skipped the count would hand it out.
    QVObjectHandle* first = QVObjectHandle::Create(nullptr);
    ASSERT_NE(first, nullptr);
    first->Release();
    uint64_t exhaustions = QVMemoryExhaustionCount();
    QVMemoryFailAllocation(1, false);
    QVObjectHandle* failed = QVObjectHandle::Create(nullptr);
    QVMemoryFailAllocation(0, false);
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(QVMemoryExhaustionCount(), exhaustions + 1);
    if (failed != nullptr) failed->Release();
    QVObjectHandle* again = QVObjectHandle::Create(nullptr);
    ASSERT_NE(again, nullptr);
    again->Release();
}

TEST_F(ObjectPoolEngineTest, AFreedObjectsStorageServesTheNextOfItsKind) {
    if (gQVObjectPool == nullptr) GTEST_SKIP() << "no pool in this build";
    auto button = new (std::nothrow) QVButton;
    ASSERT_NE(button, nullptr);
    void* storage = button;
    delete button;
    auto field = new (std::nothrow) QVField;
    ASSERT_NE(field, nullptr);
    auto again = new (std::nothrow) QVButton;
    EXPECT_EQ(static_cast<void*>(again), storage);
    delete again;
    delete field;
}

TEST_F(ObjectPoolEngineTest, TheFailureHookMeetsObjectsTakenFromThePool) {
    struct Case {
        const char* kind;
        void* (*make)();
        void (*free)(void*);
    } cases[] = {
        {"button", [] { return static_cast<void*>(new (std::nothrow) QVButton); },
         [](void* made) { delete static_cast<QVButton*>(made); }},
        {"field", [] { return static_cast<void*>(new (std::nothrow) QVField); },
         [](void* made) { delete static_cast<QVField*>(made); }},
        {"card", [] { return static_cast<void*>(new (std::nothrow) QVCard); },
         [](void* made) { delete static_cast<QVCard*>(made); }},
        {"control pointer", [] { return static_cast<void*>(new (std::nothrow) QVObjectPointer); },
         [](void* made) { delete static_cast<QVObjectPointer*>(made); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A block of the kind kept first, so that a pool that skipped the count would hand it
        // out.
        void* first = c.make();
        ASSERT_NE(first, nullptr);
        c.free(first);
        uint64_t exhaustions = QVMemoryExhaustionCount();
        QVMemoryFailAllocation(1, false);
        void* failed = c.make();
        QVMemoryFailAllocation(0, false);
        EXPECT_EQ(failed, nullptr);
        EXPECT_EQ(QVMemoryExhaustionCount(), exhaustions + 1);
        if (failed != nullptr) c.free(failed);
        void* again = c.make();
        EXPECT_NE(again, nullptr);
        if (again != nullptr) c.free(again);
    }
}

}  // namespace
