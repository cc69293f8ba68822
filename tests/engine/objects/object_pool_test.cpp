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

TEST(ObjectPool, KeepsBlocksOnlyOfTheirOwnSize) {
    struct Case {
        size_t kept;
        size_t asked;
        bool keeps;
        bool given;
    } cases[] = {
        {24, 24, true, true},
        {24, 32, true, false},
        {QVObjectPool::kLargestBlock, QVObjectPool::kLargestBlock, true, true},
        // Sizes an object never has, or too large to keep, go back to the C allocator.
        {QVObjectPool::kLargestBlock + 8, QVObjectPool::kLargestBlock + 8, false, false},
        {20, 20, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kept << " " << c.asked);
        QVObjectPool pool;
        void* block = ::operator new(c.kept);
        bool kept = pool.Keep(block, c.kept);
        EXPECT_EQ(kept, c.keeps);
        if (!kept) ::operator delete(block);
        EXPECT_EQ(pool.bytes_kept, kept ? c.kept : 0);
        void* taken = pool.Take(c.asked);
        EXPECT_EQ(taken, c.given ? block : nullptr);
        if (taken != nullptr) ::operator delete(taken);
        // What is still kept is freed with the pool.
    }
}

TEST(ObjectPool, KeepsNoMoreThanItsCap) {
    QVObjectPool pool;
    constexpr size_t size = QVObjectPool::kLargestBlock;
    size_t room = QVObjectPool::kMostBytesKept / size;
    for (size_t i = 0; i < room; ++i) {
        void* block = ::operator new(size);
        ASSERT_TRUE(pool.Keep(block, size)) << i;
    }
    EXPECT_EQ(pool.bytes_kept, QVObjectPool::kMostBytesKept);
    void* more = ::operator new(8);
    EXPECT_FALSE(pool.Keep(more, 8));
    ::operator delete(more);
    // Taking one makes room for one of that size again.
    void* taken = pool.Take(size);
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(pool.Keep(taken, size));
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
