// The main-thread notification queue: the main thread's own posts, both queues, cancellation at
// finalisation, and many threads posting at once.
#include "engine/platform/notify.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class NotifyTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QVNotifyInitialize()); }
    void TearDown() override { QVNotifyFinalize(); }
};

struct Log {
    std::mutex lock;
    std::vector<int> entries;
    void Add(int value) {
        std::lock_guard<std::mutex> guard(lock);
        entries.push_back(value);
    }
};

struct Entry {
    Log* log;
    int value;
};

void Record(void* data) {
    auto* entry = static_cast<Entry*>(data);
    entry->log->Add(entry->value);
}

void RecordFlag(void* data, bool cancelled) {
    auto* entry = static_cast<Entry*>(data);
    entry->log->Add(cancelled ? -entry->value : entry->value);
}

TEST_F(NotifyTest, MainThreadPostsAndQueues) {
    Log log;
    Entry one{&log, 1}, two{&log, 2}, three{&log, 3}, four{&log, 4};
    // Blocking on the main thread: the ordinary queue runs it at once, the safe point refuses.
    EXPECT_TRUE(QVNotifyPush(Record, &one, true, false, false));
    EXPECT_EQ(log.entries, std::vector<int>{1});
    EXPECT_FALSE(QVNotifyPush(Record, &two, true, true, false));
    EXPECT_FALSE(QVNotifyHasPending());
    // Safe-point requests wait for a dispatch that may run scripts, after the ordinary queue.
    EXPECT_TRUE(QVNotifyPush(Record, &two, false, true, false));
    EXPECT_TRUE(QVNotifyPush(QVNotifyFlagCallbackCast(RecordFlag), &three, false, false, true));
    EXPECT_TRUE(QVNotifyPush(Record, &four, false, false, false));
    EXPECT_TRUE(QVNotifyDispatch(false));
    EXPECT_EQ(log.entries, (std::vector<int>{1, 3, 4}));
    EXPECT_TRUE(QVNotifyHasPending());
    EXPECT_FALSE(QVNotifyDispatch(false));
    EXPECT_TRUE(QVNotifyDispatch(true));
    EXPECT_EQ(log.entries, (std::vector<int>{1, 3, 4, 2}));
    EXPECT_FALSE(QVNotifyDispatch(true));
}

// A callback posting again is run in the same dispatch.
void PostAgain(void* data) {
    auto* entry = static_cast<Entry*>(data);
    entry->log->Add(entry->value);
    if (entry->value < 3) {
        entry->value += 1;
        EXPECT_TRUE(QVNotifyPush(PostAgain, entry, false, false, false));
    }
}

TEST_F(NotifyTest, RequestsPostedWhileRunningRunToo) {
    Log log;
    Entry entry{&log, 1};
    ASSERT_TRUE(QVNotifyPush(PostAgain, &entry, false, false, false));
    EXPECT_TRUE(QVNotifyDispatch(true));
    EXPECT_EQ(log.entries, (std::vector<int>{1, 2, 3}));
}

// A safe-point callback posting an ordinary request: the wait after the dispatch must wake for
// it, though the safe-point pass reset the wake-up object after the post.
void PostOrdinary(void* data) {
    auto* entry = static_cast<Entry*>(data);
    entry->log->Add(entry->value);
    entry->value += 1;
    EXPECT_TRUE(QVNotifyPush(Record, entry, false, false, false));
}

TEST_F(NotifyTest, AnOrdinaryPostDuringTheSafePointPassWakesTheNextWait) {
    Log log;
    Entry entry{&log, 1};
    ASSERT_TRUE(QVNotifyPush(PostOrdinary, &entry, false, true, false));
    EXPECT_TRUE(QVNotifyDispatch(true));
    EXPECT_EQ(log.entries, std::vector<int>{1});
    EXPECT_TRUE(QVNotifyHasPending());
    EXPECT_TRUE(QVNotifyWaitForWake(0));
    EXPECT_TRUE(QVNotifyDispatch(false));
    EXPECT_EQ(log.entries, (std::vector<int>{1, 2}));
}

TEST_F(NotifyTest, FinalisationCancels) {
    Log log;
    Entry dropped{&log, 1}, told{&log, 2}, blocked{&log, 3};
    ASSERT_TRUE(QVNotifyPush(Record, &dropped, false, false, false));
    ASSERT_TRUE(QVNotifyPush(QVNotifyFlagCallbackCast(RecordFlag), &told, false, true, true));
    // A blocking poster released by the cancel learns that its callback never ran.
    QVNotifyWaitForWake(0);
    std::atomic<int> result{-1};
    std::thread poster([&] { result = QVNotifyPush(Record, &blocked, true, false, false); });
    // The poster's request is queued once its post signals the wake-up object.
    ASSERT_TRUE(QVNotifyWaitForWake(10));
    QVNotifyFinalize();
    poster.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(log.entries, std::vector<int>{-2});
    EXPECT_FALSE(QVNotifyPush(Record, &dropped, false, false, false));
    EXPECT_FALSE(QVNotifyPush(Record, &dropped, false, true, false));
    EXPECT_FALSE(QVNotifyDispatch(true));
    EXPECT_EQ(log.entries, std::vector<int>{-2});
}

TEST_F(NotifyTest, ManyThreadsEachInOrder) {
    constexpr int kThreads = 6;
    constexpr int kPosts = 200;
    struct Shared {
        std::mutex lock;
        std::vector<std::vector<int>> seen = std::vector<std::vector<int>>(kThreads);
    } shared;
    struct Item {
        Shared* shared;
        int thread;
        int index;
    };
    auto run = [](void* data) {
        auto* item = static_cast<Item*>(data);
        std::lock_guard<std::mutex> guard(item->shared->lock);
        item->shared->seen[item->thread].push_back(item->index);
    };
    std::vector<std::vector<Item>> items(kThreads);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPosts; ++i)
            items[t].push_back(Item{&shared, t, i});
    std::atomic<int> finished{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Blocking and not, both queues; one thread's requests keep their order on each queue,
            // so the safe-point threads post there alone.
            bool safe_point = t % 2 == 1;
            for (int i = 0; i < kPosts; ++i) {
                bool blocking = i % 3 == 0;
                if (!QVNotifyPush(run, &items[t][i], blocking, safe_point, false)) failures += 1;
            }
            finished += 1;
        });
    }
    // The main thread dispatches until every poster is done and nothing is left.
    while (finished < kThreads || QVNotifyHasPending()) {
        QVNotifyWaitForWake(0.01);
        QVNotifyDispatch(true);
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    std::vector<int> expected;
    for (int i = 0; i < kPosts; ++i)
        expected.push_back(i);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(shared.seen[t], expected) << "thread " << t;
}

TEST_F(NotifyTest, PostFromAnotherThreadWakesTheWait) {
    Log log;
    Entry entry{&log, 7};
    std::thread poster([&] { EXPECT_TRUE(QVNotifyPush(Record, &entry, false, false, false)); });
    // Ends at the post, not after the ten seconds.
    while (!QVNotifyHasPending())
        QVNotifyWaitForWake(10);
    poster.join();
    EXPECT_TRUE(QVNotifyDispatch(false));
    EXPECT_EQ(log.entries, std::vector<int>{7});
}

}  // namespace
