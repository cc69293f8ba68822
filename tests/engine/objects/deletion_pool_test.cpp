// Deferred deletion: pools pushed and popped around waits, objects queued in them, and handles
// and timed messages of objects that went.
#include "engine/objects/deletion_pool.h"

#include <gtest/gtest.h>

#include "engine/objects/deferred_actions.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/script/object_handle.h"
#include "tests/engine/objects/object_fixture.h"

namespace {

// Counts its own destruction.
class Doomed : public KindObject {
public:
    explicit Doomed(int* deleted, KindObject* owner = nullptr)
        : KindObject(kQVObjectKindButton, "D", 1, owner), deleted_(deleted) {}
    ~Doomed() override { *deleted_ += 1; }

private:
    int* deleted_;
};

using DeletionPoolTest = ObjectModelTest;

TEST_F(DeletionPoolTest, QueuedInTheCurrentPoolUntilTheDeferredAction) {
    int deleted = 0;
    QVEnginePendingActions = 0;
    auto* object = new Doomed(&deleted);
    QVDeletionPool* pool = QVDeletionPoolGetCurrent();
    EXPECT_EQ(object->GetDeletionPool(), pool);
    uint32_t bound = pool->bound_count;
    object->ScheduleDelete(true);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(pool->bound_count, bound);
    object->ScheduleDelete(false);
    EXPECT_EQ(pool->bound_count, bound - 1);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(QVEnginePendingActions, kQVEngineActionDeletions);
    QVEngineRunDeferredActions(kQVEngineActionRedraw);
    EXPECT_EQ(deleted, 0);
    QVEngineRunDeferredActions(~0u);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(QVEnginePendingActions, 0u);
}

TEST_F(DeletionPoolTest, DeletedByItsOwnHandlerGoesOnePoolOut) {
    int deleted = 0;
    QVDeletionPool* outer = QVDeletionPoolGetCurrent();
    QVDeletionPoolPush(true);
    QVDeletionPool* inner = QVDeletionPoolGetCurrent();
    ASSERT_NE(inner, outer);
    EXPECT_EQ(inner->next, outer);
    auto* object = new Doomed(&deleted);
    ASSERT_EQ(object->GetDeletionPool(), inner);

    // A message delivery binds it one pool out while the handler runs.
    QVDeletionPool* saved = nullptr;
    object->EnterOuterDeletionPool(saved);
    EXPECT_EQ(saved, inner);
    EXPECT_EQ(object->GetDeletionPool(), outer);
    // A nested delivery saves nothing.
    QVDeletionPool* nested = reinterpret_cast<QVDeletionPool*>(1);
    object->EnterOuterDeletionPool(nested);
    EXPECT_EQ(nested, nullptr);
    object->QueueForDeletion();
    object->LeaveOuterDeletionPool(nested);
    object->LeaveOuterDeletionPool(saved);
    // Queued outside the current pool: no deferred action, and the inner pool ends without it.
    EXPECT_EQ(QVEnginePendingActions & kQVEngineActionDeletions, 0u);
    QVDeletionPoolDrain();
    EXPECT_EQ(deleted, 0);
    QVDeletionPoolPop(true);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(QVDeletionPoolGetCurrent(), outer);
}

TEST_F(DeletionPoolTest, DeliveryWithoutADeleteRebindsTheSavedPool) {
    int deleted = 0;
    QVDeletionPoolPush(true);
    QVDeletionPool* inner = QVDeletionPoolGetCurrent();
    auto object = std::make_unique<Doomed>(&deleted);
    uint32_t inner_bound = inner->bound_count;
    uint32_t outer_bound = inner->next->bound_count;
    QVDeletionPool* saved;
    object->EnterOuterDeletionPool(saved);
    EXPECT_EQ(inner->next->bound_count, outer_bound + 1);
    object->LeaveOuterDeletionPool(saved);
    EXPECT_EQ(object->GetDeletionPool(), inner);
    EXPECT_EQ(inner->bound_count, inner_bound);
    EXPECT_EQ(inner->next->bound_count, outer_bound);
    object.reset();
    QVDeletionPoolPop(true);
}

TEST_F(DeletionPoolTest, APoppedPoolStaysWhileObjectsAreBound) {
    int deleted = 0;
    QVDeletionPool* outer = QVDeletionPoolGetCurrent();
    QVDeletionPoolPush(true);
    QVDeletionPool* inner = QVDeletionPoolGetCurrent();
    auto* first = new Doomed(&deleted);
    auto* second = new Doomed(&deleted);
    QVDeletionPoolPop(true);
    EXPECT_EQ(QVDeletionPoolGetCurrent(), outer);
    // Still allocated: both objects are bound to it, and the outer pool counts it.
    EXPECT_EQ(first->GetDeletionPool(), inner);
    EXPECT_EQ(inner->bound_count, 2u);
    EXPECT_NE(QVDeletionPoolGetSpare(), inner);
    // The objects are queued in the first unfinished pool outward.
    first->QueueForDeletion();
    EXPECT_EQ(QVEnginePendingActions & kQVEngineActionDeletions, kQVEngineActionDeletions);
    EXPECT_EQ(inner->bound_count, 1u);
    delete second;
    // The last binding gone, the record is kept for the next push.
    EXPECT_EQ(QVDeletionPoolGetSpare(), inner);
    QVEngineRunDeferredActions(kQVEngineActionDeletions);
    EXPECT_EQ(deleted, 2);
    QVDeletionPoolPush(true);
    EXPECT_EQ(QVDeletionPoolGetCurrent(), inner);
    EXPECT_EQ(QVDeletionPoolGetSpare(), nullptr);
    QVDeletionPoolPop(true);
}

TEST_F(DeletionPoolTest, SuspendedPoolsNeitherPushNorPop) {
    int deleted = 0;
    QVDeletionPool* current = QVDeletionPoolGetCurrent();
    auto* object = new Doomed(&deleted);
    object->QueueForDeletion();
    QVDeletionPoolSuspend();
    QVDeletionPoolSuspend();
    QVDeletionPoolPush(true);
    EXPECT_EQ(QVDeletionPoolGetCurrent(), current);
    QVDeletionPoolPop(true);
    EXPECT_EQ(QVDeletionPoolGetCurrent(), current);
    EXPECT_EQ(deleted, 0);
    QVDeletionPoolResume();
    QVDeletionPoolPush(true);
    EXPECT_EQ(QVDeletionPoolGetCurrent(), current);
    QVDeletionPoolResume();
    // Not enabled does nothing either.
    QVDeletionPoolPush(false);
    EXPECT_EQ(QVDeletionPoolGetCurrent(), current);
    EXPECT_EQ(deleted, 0);
    // A push first deletes what the current pool holds.
    QVDeletionPoolPush(true);
    EXPECT_EQ(deleted, 1);
    QVDeletionPoolPop(true);
}

TEST_F(DeletionPoolTest, TheBottomPoolSurvivesToEngineClose) {
    int deleted = 0;
    // Popping more than was pushed stops at the bottom pool.
    for (int i = 0; i < 4; ++i)
        QVDeletionPoolPop(true);
    QVDeletionPool* bottom = QVDeletionPoolGetCurrent();
    EXPECT_EQ(bottom->next, nullptr);
    // The binding of the first pool went with it; the bottom pool's own stays.
    EXPECT_EQ(bottom->bound_count, 1u);
    auto* object = new Doomed(&deleted);
    EXPECT_EQ(object->GetDeletionPool(), bottom);
    object->QueueForDeletion();
    QVDeletionPoolPop(true);
    EXPECT_EQ(QVDeletionPoolGetCurrent(), bottom);
    // Engine close deletes what is left and frees every pool (AddressSanitizer checks the rest).
    QVEngineClose();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(QVDeletionPoolGetCurrent(), nullptr);
    ASSERT_TRUE(QVEngineOpen(0, nullptr, nullptr));
}

TEST_F(DeletionPoolTest, HandlesAndTimedMessagesOfDeletedObjects) {
    int deleted = 0;
    auto* object = new Doomed(&deleted);
    QVObjectPartRef target(object, 1002);
    QVObject* got = nullptr;
    uint32_t part = 0;
    EXPECT_TRUE(target.Get(got, part));
    EXPECT_EQ(part, 1002u);
    QVObjectHandle* held = nullptr;
    QVObjectHandleAssignObject(held, object);
    ASSERT_TRUE(gQVDisplay->QueueMessage(object, QVNAME("tick"), nullptr, nullptr));
    EXPECT_EQ(gQVDisplay->GetPendingCount(), 1u);

    object->ClearReferences();
    EXPECT_EQ(gQVDisplay->GetPendingCount(), 0u);
    object->QueueForDeletion();
    QVEngineRunDeferredActions(~0u);
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(target.Get(got, part));
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(part, 0u);
    EXPECT_EQ(held->Get(), nullptr);
    QVObjectHandleAssign(held, nullptr);
    EXPECT_EQ(held, nullptr);
}

TEST_F(DeletionPoolTest, PartReferences) {
    KindObject first(kQVObjectKindButton), second(kQVObjectKindCard);
    QVObjectPartRef a(&first, 1);
    QVObjectPartRef b;
    QVObject* object;
    uint32_t part;
    EXPECT_FALSE(b.Get(object, part));
    b.Assign(&second, 2);
    a.Swap(b);
    EXPECT_EQ(a.GetObject(), &second);
    EXPECT_EQ(a.GetPartId(), 2u);
    EXPECT_EQ(b.GetObject(), &first);
    EXPECT_EQ(first.GetHandle()->GetRetainCount(), 2u);
    b.Clear();
    EXPECT_EQ(b.GetPartId(), 0u);
    EXPECT_EQ(first.GetHandle()->GetRetainCount(), 1u);
    // The message target is one and is cleared by the globals' reset.
    gQVTarget.Assign(&second, 7);
    QVObjectGlobalsReset();
    EXPECT_EQ(gQVTarget.GetObject(), nullptr);
}

}  // namespace
