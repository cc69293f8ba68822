#include "externals/sdk/platform/runloop.h"

#include <chrono>
#include <condition_variable>
#include <new>
#include <thread>

#include "externals/sdk/platform/simulator.h"
#include "externals/sdk/platform/views.h"

uint64_t ZPScheduler::Schedule(uint64_t now, uint64_t delay, Work work) {
    std::lock_guard<std::mutex> hold(lock_);
    uint64_t id = next_id_++;
    work_.emplace(std::make_pair(now + delay, id), std::move(work));
    return id;
}

bool ZPScheduler::Cancel(uint64_t id) {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = work_.begin(); it != work_.end(); ++it) {
        if (it->first.second == id) {
            work_.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<ZPScheduler::Work> ZPScheduler::TakeDue(uint64_t now) {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<Work> due;
    while (!work_.empty() && work_.begin()->first.first <= now) {
        due.push_back(std::move(work_.begin()->second));
        work_.erase(work_.begin());
    }
    return due;
}

bool ZPScheduler::NextDue(uint64_t& r_time) {
    std::lock_guard<std::mutex> hold(lock_);
    if (work_.empty()) return false;
    r_time = work_.begin()->first.first;
    return true;
}

void ZPScheduler::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    work_.clear();
}

namespace {

using Clock = std::chrono::steady_clock;

// The platform of the process: one for every external, as the frameworks are.
struct Platform {
    std::mutex lock;
    std::condition_variable changed;
    const QVExternalInterface* interface = nullptr;
    uint32_t starts = 0;
    bool stopping = false;
    Clock::time_point origin = Clock::now();
    ZPScheduler timers;
    std::thread thread;
};

Platform& ThePlatform() {
    static Platform* const platform = new Platform;
    return *platform;
}

void RunWork(void* context) {
    auto* work = static_cast<std::function<void()>*>(context);
    // Work left in the engine's queue when the last external stopped finds its simulator and
    // objects gone: dropped.
    if (ZPPlatformInterface() != nullptr) {
        // Each turn of the main run loop drains its own pool, as the platform's does: what a
        // delegate made for its messages goes when the turn ends.
        ZPPoolPush();
        (*work)();
        ZPPoolPop();
    }
    delete work;
}

// Posts what is due to the main run loop; sleeps until the next firing or a change.
void TimerThread() {
    Platform& platform = ThePlatform();
    std::unique_lock<std::mutex> hold(platform.lock);
    while (!platform.stopping) {
        uint64_t next = 0;
        bool any = platform.timers.NextDue(next);
        uint64_t now = ZPClockNow();
        if (any && next <= now) {
            hold.unlock();
            for (auto& work : platform.timers.TakeDue(now))
                ZPRunLoopPerform(std::move(work));
            hold.lock();
            continue;
        }
        if (any)
            platform.changed.wait_for(hold, std::chrono::milliseconds(next - now));
        else
            platform.changed.wait(hold);
    }
}

}  // namespace

uint64_t ZPClockNow() {
    auto elapsed = Clock::now() - ThePlatform().origin;
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

bool ZPPlatformStart(const QVExternalInterface* interface) {
    if (interface == nullptr || interface->version < 3) return false;
    Platform& platform = ThePlatform();
    {
        std::lock_guard<std::mutex> hold(platform.lock);
        // Every external of a process has the same table; a later host (a test's next one)
        // replaces an earlier one that never stopped.
        platform.interface = interface;
        if (platform.starts++ > 0) return true;
        platform.stopping = false;
        platform.origin = Clock::now();
    }
    platform.thread = std::thread(TimerThread);
    ZPSimulatorStart();
    ZPSimulatorSetEventSink([](const ZPEvent& event) {
        if (event.verb == "tap") ZPWindow::Tap({event.numbers[0], event.numbers[1]});
    });
    return true;
}

void ZPPlatformStop() {
    Platform& platform = ThePlatform();
    {
        std::lock_guard<std::mutex> hold(platform.lock);
        if (platform.starts == 0 || --platform.starts > 0) return;
        platform.stopping = true;
    }
    platform.changed.notify_all();
    if (platform.thread.joinable()) platform.thread.join();
    platform.timers.Clear();
    ZPSimulatorStop();
    std::lock_guard<std::mutex> hold(platform.lock);
    platform.interface = nullptr;
}

const QVExternalInterface* ZPPlatformInterface() {
    Platform& platform = ThePlatform();
    std::lock_guard<std::mutex> hold(platform.lock);
    return platform.interface;
}

void ZPRunLoopPerform(std::function<void()> work) {
    const QVExternalInterface* interface = ZPPlatformInterface();
    if (interface == nullptr) {
        work();
        return;
    }
    auto* posted = new (std::nothrow) std::function<void()>(std::move(work));
    if (posted == nullptr) return;
    if (interface->dispatch_callback(RunWork, posted,
                                     kQVExternalDispatchPost | kQVExternalDispatchOrdinaryQueue) !=
        kQVExternalOk)
        delete posted;
}

uint64_t ZPRunLoopPerformAfter(uint64_t delay, std::function<void()> work) {
    Platform& platform = ThePlatform();
    uint64_t id = platform.timers.Schedule(ZPClockNow(), delay, std::move(work));
    // Under the lock the timer thread checks and sleeps under, so the wake-up is not lost
    // between the two.
    std::lock_guard<std::mutex> hold(platform.lock);
    platform.changed.notify_all();
    return id;
}

bool ZPRunLoopCancel(uint64_t id) {
    return ThePlatform().timers.Cancel(id);
}

ZPTimer* ZPTimer::Make(uint64_t first, uint64_t interval, std::function<void()> fire) {
    ZPTimer* timer = new (std::nothrow) ZPTimer;
    if (timer == nullptr) return nullptr;
    timer->first_ = first;
    timer->interval_ = interval;
    timer->fire_ = std::move(fire);
    return timer;
}

ZPTimer::~ZPTimer() {
    Invalidate();
}

void ZPTimer::AddToMainRunLoop() {
    if (valid_ && pending_ == 0) Arm(first_);
}

void ZPTimer::Arm(uint64_t delay) {
    // The firing holds a reference, so a timer released before it fires is not followed.
    Retain();
    pending_ = ZPRunLoopPerformAfter(delay, [this] {
        pending_ = 0;
        if (valid_) {
            fire_();
            if (valid_ && interval_ > 0) Arm(interval_);
        }
        Release();
    });
}

void ZPTimer::Invalidate() {
    if (!valid_) return;
    valid_ = false;
    // A firing already on its way to the run loop finds the timer invalid and drops its own
    // reference; a cancelled one's reference is dropped here.
    if (pending_ != 0 && ZPRunLoopCancel(pending_)) {
        pending_ = 0;
        Release();
    }
}
