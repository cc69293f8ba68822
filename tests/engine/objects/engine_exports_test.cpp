// The engine's exports: run-loop actions, callback dispatch by flags, the engine log, the
// current object and the classic externals' temporary blocks.
#include "engine/objects/engine_exports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/event_queue.h"
#include "engine/objects/globals.h"
#include "engine/platform/notify.h"
#include "engine/vm/engine_module.h"
#include "foundation/error.h"
#include "tests/engine/objects/object_fixture.h"

namespace {

using EngineExportsTest = ObjectModelTest;

// Shared record of callback runs. The callbacks get nothing but a context pointer, so they append
// here, and a test clears it before the step whose calls it counts.
std::vector<std::string> sCalls;

// The context must be a C string that still exists when the callback runs. Queued callbacks run
// after the dispatching call has returned, which the string literals used here outlast.
void Plain(void* context) {
    sCalls.push_back(static_cast<const char*>(context));
}

// The "!" makes the flag visible in the record: a run told it was cancelled would log "ordinary!"
// and fail the comparison with "ordinary".
void Flagged(void* context, bool cancelled) {
    sCalls.push_back(std::string(static_cast<const char*>(context)) + (cancelled ? "!" : ""));
}

// The engine module's actions reach the display; adding the same pair again only counts.
TEST_F(EngineExportsTest, RunloopActionsThroughTheDisplay) {
    auto plain = reinterpret_cast<void*>(Plain);
    struct Case {
        const char* name;
        int adds;
        int removes;
        bool registered;
    } cases[] = {
        {"added once, removed once", 1, 1, false},
        {"added twice, removed once", 2, 1, true},
        {"added twice, removed twice", 2, 2, false},
    };
    // In the second case two adds and one remove leave a count of one, so the action still runs,
    // and runs once rather than twice.
    for (const Case& c : cases) {
        void* action = nullptr;
        for (int i = 0; i < c.adds; ++i) {
            void* again = nullptr;
            QVEngineAddRunloopAction(plain, const_cast<char*>(c.name), &again);
            ASSERT_NE(again, nullptr) << c.name;
            // From the second add on, the same callback and context must give back the same action
            // pointer.
            if (action != nullptr) {
                EXPECT_EQ(again, action) << c.name;
            }
            action = again;
        }
        for (int i = 0; i < c.removes; ++i)
            QVEngineRemoveRunloopAction(action);
        sCalls.clear();
        gQVDisplay->RunRunloopActions();
        EXPECT_EQ(sCalls.size(), c.registered ? 1u : 0u) << c.name;
        // Takes away the count the case left over, so the display has no actions when the next
        // case starts.
        if (c.registered) QVEngineRemoveRunloopAction(action);
        EXPECT_FALSE(gQVDisplay->HasRunloopActions()) << c.name;
    }
    // None is ignored.
    QVEngineRemoveRunloopAction(nullptr);
}

TEST_F(EngineExportsTest, DispatchCallbackByFlags) {
    using Interface = QVExternalCallbacks;
    // Both callbacks are cast to one signature without parameters, so the flags alone tell the
    // dispatcher whether to pass the second argument.
    auto plain = reinterpret_cast<void (*)()>(Plain);
    auto flagged = reinterpret_cast<void (*)()>(Flagged);
    sCalls.clear();
    struct Case {
        void (*callback)();
        const char* name;
        uint32_t flags;
        // 0 means accepted, whether run or queued; 2 means refused, as when the flags choose
        // neither an immediate run nor a queue.
        uint32_t result;
        // True when the callback has run before DispatchCallback returns. False covers both
        // refused and queued callbacks.
        bool at_once;
    } cases[] = {
        {plain, "now", Interface::kDispatchNow, 0, true},
        {flagged, "now-flag", Interface::kDispatchNowToo | Interface::kDispatchTakesFlag, 0, true},
        {plain, "refused", 0, 2, false},
        {plain, "refused-flag", Interface::kDispatchTakesFlag, 2, false},
        // Blocking on the main thread's own ordinary queue: run at once.
        {plain, "blocking", Interface::kDispatchOrdinaryQueue, 0, true},
        {plain, "safe", Interface::kDispatchNonBlocking, 0, false},
        {flagged, "ordinary",
         Interface::kDispatchNonBlocking | Interface::kDispatchOrdinaryQueue |
             Interface::kDispatchTakesFlag,
         0, false},
    };
    for (const Case& c : cases) {
        // Empties only the record; callbacks queued by earlier cases stay queued until the
        // dispatch after the loop.
        sCalls.clear();
        EXPECT_EQ(Interface::DispatchCallback(c.callback, const_cast<char*>(c.name), c.flags),
                  c.result)
            << c.name;
        EXPECT_EQ(sCalls.size(), c.at_once ? 1u : 0u) << c.name;
    }
    sCalls.clear();
    EXPECT_TRUE(QVNotifyDispatch(true));
    // "ordinary" was queued after "safe" yet runs first, so the order is not simply that of
    // posting. The refused callbacks left nothing behind.
    EXPECT_EQ(sCalls, (std::vector<std::string>{"ordinary", "safe"}));
}

// Logs before the queue runs make one event; with no default stack then, the batch is dropped
// and the next log posts again.
TEST_F(EngineExportsTest, LogIsPostedOncePerBatch) {
    QVObjectHandle* saved = gQVDefaultStack;
    gQVDefaultStack = nullptr;
    QVEngineExecLog(QVSTR("one"));
    QVEngineExecLog(QVSTR("two"));
    ASSERT_NE(QVEventQueueGetHead(), nullptr);
    // A single event stands for both logs.
    EXPECT_EQ(QVEventQueueGetHead()->next, nullptr);
    EXPECT_TRUE(QVEventQueueDispatchNext());
    EXPECT_EQ(QVEventQueueGetHead(), nullptr);
    QVEngineExecLog(QVSTR("three"));
    // A new event shows that the dispatch also ended the batch; otherwise "three" would count as
    // already posted.
    EXPECT_NE(QVEventQueueGetHead(), nullptr);
    // A log dropped at shutdown goes with its event, and a later log posts again.
    QVEventQueueFinalize();
    QVEngineExecLog(QVSTR("four"));
    EXPECT_NE(QVEventQueueGetHead(), nullptr);
    // Removes the event of "four" before the default stack is put back, so it is never delivered
    // to that stack.
    QVEventQueueFinalize();
    gQVDefaultStack = saved;
}

TEST_F(EngineExportsTest, CurrentObjectNeedsADefaultStack) {
    QVObjectHandle* saved = gQVDefaultStack;
    gQVDefaultStack = nullptr;
    EXPECT_EQ(QVEngineGetCurrentObject(), nullptr);
    QVErrorRef error = nullptr;
    // The null answer comes with a pending error. Catching it proves it was raised and hands it to
    // the test, which must release it.
    ASSERT_TRUE(QVErrorCatch(error));
    QVValueRelease(error);
    gQVDefaultStack = saved;
}

TEST_F(EngineExportsTest, TemporaryBlocksAreFreedWithTheList) {
    auto* list = new QVExternalV0TempBlockList;
    for (uint32_t i = 0; i < 3; ++i) {
        void* block = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(QVMemoryNewArray(8, 1, block, count));
        // From here the list owns the block, so the test does not free it.
        ASSERT_TRUE(QVExternalV0TempBlockList::Append(list, static_cast<char*>(block)));
    }
    EXPECT_EQ(list->count, 3u);
    QVExternalV0TempBlockList::Destroy(list);
    // A list that never received a block can be destroyed too.
    QVExternalV0TempBlockList::Destroy(new QVExternalV0TempBlockList);
}

}  // namespace
