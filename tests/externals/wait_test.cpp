// Wait records and the forwarding of callbacks to the engine and system threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "externals/sdk/xj.h"
#include "tests/externals/mini_host.h"

namespace {

class WaitTest : public ::testing::Test {
protected:
    WaitTest() { s_interface = host_.Table(); }
    MiniHost host_;
};

TEST_F(WaitTest, NullWaitsAreRefused) {
    bool running = false;
    EXPECT_EQ(XJWaitRun(nullptr), kXJErrorNoWait);
    EXPECT_EQ(XJWaitBreak(nullptr), kXJErrorNoWait);
    EXPECT_EQ(XJWaitReset(nullptr), kXJErrorNoWait);
    EXPECT_EQ(XJWaitRetain(nullptr), kXJErrorNoWait);
    EXPECT_EQ(XJWaitRelease(nullptr), kXJErrorNoWait);
    EXPECT_EQ(XJWaitIsRunning(nullptr, &running), kXJErrorNoWait);
}

TEST_F(WaitTest, BreakIsKeptUntilReset) {
    XJWaitRef wait = nullptr;
    ASSERT_EQ(XJWaitCreate(0, &wait), 0u);
    // A break before the run: the run ends at once, and again until a reset.
    EXPECT_EQ(XJWaitBreak(wait), 0u);
    EXPECT_EQ(XJWaitRun(wait), 0u);
    EXPECT_EQ(XJWaitRun(wait), 0u);
    EXPECT_EQ(host_.wait_runs, 0u);
    EXPECT_EQ(XJWaitReset(wait), 0u);
    std::thread breaker([&] {
        bool running = false;
        while (!running)
            ASSERT_EQ(XJWaitIsRunning(wait, &running), 0u);
        EXPECT_EQ(XJWaitBreak(wait), 0u);
    });
    EXPECT_EQ(XJWaitRun(wait), 0u);
    breaker.join();
    EXPECT_GE(host_.wait_runs, 1u);
    EXPECT_EQ(XJWaitRelease(wait), 0u);
}

struct Context {
    XJWaitRef wait;
    XJError reset = 0;
};

void ResetDuringRun(void* context) {
    auto* state = static_cast<Context*>(context);
    state->reset = XJWaitReset(state->wait);
    (void)XJWaitBreak(state->wait);
}

TEST_F(WaitTest, ResetWhileRunningIsRefused) {
    Context context;
    ASSERT_EQ(XJWaitCreate(0, &context.wait), 0u);
    // Queued work runs inside the engine's wait, on the engine thread, while the wait runs.
    std::thread poster([&] { EXPECT_EQ(XJRunOnMainThread(0, ResetDuringRun, &context), 0u); });
    EXPECT_EQ(XJWaitRun(context.wait), 0u);
    poster.join();
    EXPECT_EQ(context.reset, kXJErrorWaitState);
    EXPECT_EQ(XJWaitRelease(context.wait), 0u);
}

TEST_F(WaitTest, BreakFromAnotherThreadEndsALongEngineWait) {
    // The engine's wait lasts up to 60 seconds; the break's wake ends it, and a test that
    // hung here would fail on its time-out.
    XJWaitRef wait = nullptr;
    ASSERT_EQ(XJWaitCreate(1, &wait), 0u);
    ASSERT_EQ(XJWaitRetain(wait), 0u);
    std::thread completion([wait] {
        bool running = false;
        while (!running)
            ASSERT_EQ(XJWaitIsRunning(wait, &running), 0u);
        EXPECT_EQ(XJWaitBreak(wait), 0u);
        // The completion drops its reference; the runner's keeps the record.
        EXPECT_EQ(XJWaitRelease(wait), 0u);
    });
    EXPECT_EQ(XJWaitRun(wait), 0u);
    completion.join();
    bool running = true;
    EXPECT_EQ(XJWaitIsRunning(wait, &running), 0u);
    EXPECT_FALSE(running);
    EXPECT_EQ(XJWaitRelease(wait), 0u);
}

struct Ticks {
    XJObjectRef object;
    XJWaitRef wait;
    int count;
};

TEST_F(WaitTest, WaitWithOptionOneDeliversPostsDuringTheWait) {
    QVExternalObject* card = host_.AddObject("card 1");
    Ticks ticks{card, nullptr, 3};
    ASSERT_EQ(XJWaitCreate(1, &ticks.wait), 0u);
    std::thread worker([&] {
        for (int i = 1; i <= ticks.count; ++i)
            EXPECT_EQ(XJObjectPost(ticks.object, "zqtestTick", "i", i), 0u);
        // Each tick is on the safe-point queue before the break.
        while (host_.QueuedCount() != 0)
            std::this_thread::yield();
        EXPECT_EQ(XJWaitBreak(ticks.wait), 0u);
    });
    EXPECT_EQ(XJWaitRun(ticks.wait), 0u);
    worker.join();
    ASSERT_EQ(host_.delivered.size(), 3u);
    EXPECT_EQ(host_.delivered[2].arguments, std::vector<std::string>{"3"});
    EXPECT_EQ(XJWaitRelease(ticks.wait), 0u);
}

std::atomic<int> gCalls{0};
std::atomic<uint32_t> gFlags{99};

void Count(void*) {
    ++gCalls;
}
void CountFlagged(void*, uint32_t flags) {
    ++gCalls;
    gFlags = flags;
}

TEST_F(WaitTest, ForwardingUsesTheDispatchFlags) {
    gCalls = 0;
    // On the engine thread, a waiting request for the ordinary queue runs at once.
    EXPECT_EQ(XJRunOnMainThread(0, Count, nullptr), 0u);
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(XJRunOnSystemThread(Count, nullptr), 0u);
    EXPECT_EQ(gCalls, 2);
    EXPECT_EQ(host_.system_thread_runs, 1u);
    struct Counting : XJBlock {
        void Invoke() override { ++gCalls; }
    } block;
    EXPECT_EQ(XJRunBlockOnSystemThread(block), 0u);
    EXPECT_EQ(gCalls, 3);
    // A post waits for the next safe point, whatever options it is given.
    EXPECT_EQ(XJPostOnMainThread(4, CountFlagged, nullptr), 0u);
    EXPECT_EQ(gCalls, 3);
    host_.RunPending();
    EXPECT_EQ(gCalls, 4);
    EXPECT_EQ(gFlags, 0u);
    // During shutdown a post is called once, cancelled.
    EXPECT_EQ(XJPostOnMainThread(0, CountFlagged, nullptr), 0u);
    host_.Shutdown();
    EXPECT_EQ(gCalls, 5);
    EXPECT_EQ(gFlags, static_cast<uint32_t>(kQVExternalDispatchCancelled));
}

TEST(WaitVersionTest, OldInterfacesCallSystemThreadWorkDirectly) {
    MiniHost host(3);
    s_interface = host.Table();
    gCalls = 0;
    EXPECT_EQ(XJRunOnSystemThread(Count, nullptr), 0u);
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(host.system_thread_runs, 0u);
}

}  // namespace
