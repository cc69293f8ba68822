// The display services: 65535 timed messages inserted in random order and delivered, 100,000
// mouse positions posted and coalesced for ten stacks, and a notification round trip between
// two threads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "bench/bench_check.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/globals.h"
#include "engine/objects/object.h"
#include "engine/objects/visitor.h"
#include "engine/platform/display.h"
#include "engine/platform/notify.h"
#include "engine/startup/engine.h"
#include "foundation/foundation.h"
#include "foundation/name.h"

namespace {

// The engine opens on top of the foundation and closes before it.
struct OpenEngine {
    OpenEngine() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
    }
    ~OpenEngine() {
        QVEngineClose();
        QVFinalize();
    }
};

// A target that does almost nothing on delivery, so the time measured is the queue's and not the
// receiver's.
class QuietObject : public QVObject {
public:
    bool VisitSelf(QVObjectVisitor& visitor) override { return visitor.OnControl(this); }
    void Timer(QVNameRef, QVParameter*) override { delivered += 1; }
    uint32_t delivered = 0;
};

void TimedMessages(benchmark::State& state) {
    OpenEngine engine;
    QuietObject object;
    // Fills the queue up to its limit. The delivery loop must empty it again before the next
    // iteration inserts the same times.
    std::vector<double> times(QVDisplay::kPendingLimit);
    std::mt19937 random(7);
    for (double& time : times)
        time = std::uniform_real_distribution<double>(0, 1000)(random);
    QVNameRef message = QVNAME("tick");
    for (auto _ : state) {
        for (double time : times)
            ZQ_BENCH_CHECK(
                gQVDisplay->InsertPendingMessage(&object, message, time, 1, nullptr, nullptr));
        // Times lie between 0 and 1000, so at 2000 every message is due. now is put back after
        // each delivery, so each call starts from the same moment whatever it leaves there. The
        // loop ends when nothing more is delivered.
        double now = 2000, next = 0;
        while (gQVDisplay->DeliverDueMessage(now, next, true)) {
            now = 2000;
        }
    }
    state.SetItemsProcessed(state.iterations() * QVDisplay::kPendingLimit);
}
BENCHMARK(TimedMessages)->Unit(benchmark::kMillisecond);

void MousePositions(benchmark::State& state) {
    OpenEngine engine;
    std::vector<QuietObject> stacks(10);
    for (auto _ : state) {
        // Posts go round the ten stacks, and the last two arguments change with i: 1000 goes to
        // stack 0 with 232 and 3.
        for (int32_t i = 0; i < 100000; ++i)
            ZQ_BENCH_CHECK(
                QVEventQueuePostMousePosition(&stacks[i % 10], uint32_t(i), 0, i & 0xFF, i >> 8));
        // Clears the queue, so each iteration starts from an empty one.
        QVEventQueueFinalize();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(MousePositions)->Unit(benchmark::kMillisecond);

void NotifyRoundTrip(benchmark::State& state) {
    std::atomic<bool> ready{false};
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> runs{0};
    // Captures nothing, so it converts to a plain function pointer; the counter reaches it through
    // data.
    auto count = [](void* data) { static_cast<std::atomic<uint64_t>*>(data)->fetch_add(1); };
    std::thread main_side([&] {
        // Stands for the main thread: starts the queue and runs what is posted.
        ZQ_BENCH_CHECK(QVNotifyInitialize());
        // Set only after the queue is started, as the other thread begins to push once it sees
        // this.
        ready = true;
        while (!stop) {
            // The timeout lets the loop look at stop again even when nothing is posted to wake it.
            QVNotifyWaitForWake(0.001);
            QVNotifyDispatch(true);
        }
        QVNotifyFinalize();
    });
    while (!ready)
        std::this_thread::yield();
    for (auto _ : state)
        ZQ_BENCH_CHECK(QVNotifyPush(count, &runs, true, false, false));
    stop = true;
    // The thread uses runs, ready and stop by reference, so it must end before they go out of
    // scope. The count is read after the join, when it can no longer change.
    main_side.join();
    state.SetItemsProcessed(int64_t(runs.load()));
}
BENCHMARK(NotifyRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
