// STAND-IN(phone-platform): the platform's threads, run loops and timers, simulated on the
// engine thread. The system thread is the engine thread; the main run loop and the main queue
// are callbacks posted through the host's dispatch slot; timers fire from one timer thread that
// posts to that run loop.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "engine/vm/external_interface.h"
#include "externals/sdk/platform/objects.h"

// Work due at a time of the platform's clock (milliseconds since the first external started).
// Nothing here waits: the timer thread, or a test, asks for what is due and runs it.
class ZP_EXPORT ZPScheduler {
public:
    using Work = std::function<void()>;
    // An id for Cancel; the work runs once, at now + delay or later.
    uint64_t Schedule(uint64_t now, uint64_t delay, Work work);
    // False when the work is no longer scheduled (it ran or was taken to run).
    [[nodiscard]] bool Cancel(uint64_t id);
    // The work due at `now`, earliest first (ties in the order they were scheduled), taken out.
    std::vector<Work> TakeDue(uint64_t now);
    // The time of the earliest work; false when none is scheduled.
    [[nodiscard]] bool NextDue(uint64_t& r_time);
    void Clear();

private:
    std::mutex lock_;
    uint64_t next_id_ = 1;
    // (time, id) orders by time and then by scheduling order.
    std::map<std::pair<uint64_t, uint64_t>, Work> work_;
};

// The platform's clock: milliseconds since the first external started.
ZP_EXPORT uint64_t ZPClockNow();

// The first external to start hands the platform the host's table; the timer thread runs until
// the last one stops. False when the table cannot post (an interface before version 3).
ZP_EXPORT bool ZPPlatformStart(const QVExternalInterface* interface);
ZP_EXPORT void ZPPlatformStop();
ZP_EXPORT const QVExternalInterface* ZPPlatformInterface();

// The main run loop: work posted to the engine thread (ordinary queue) to run at its next turn,
// between events and inside waits. Without a host the work runs at once.
ZP_EXPORT void ZPRunLoopPerform(std::function<void()> work);
// Work performed on the main run loop `delay` milliseconds from now; the id cancels it.
ZP_EXPORT uint64_t ZPRunLoopPerformAfter(uint64_t delay, std::function<void()> work);
// False when the work was already taken to run.
ZP_EXPORT bool ZPRunLoopCancel(uint64_t id);

// A repeating run-loop timer: first firing after `first` ms, then every `interval` ms, until
// invalidated.
class ZP_EXPORT ZPTimer final : public ZPObject {
public:
    static ZPTimer* Make(uint64_t first, uint64_t interval, std::function<void()> fire);
    // Never handed to scripts; the kind only answers the base.
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<timer>"; }
    // Added to the main run loop: the firings begin.
    void AddToMainRunLoop();
    void Invalidate();
    bool IsValid() const { return valid_; }

protected:
    ~ZPTimer() override;

private:
    void Arm(uint64_t delay);

    uint64_t first_ = 0;
    uint64_t interval_ = 0;
    std::function<void()> fire_;
    uint64_t pending_ = 0;
    bool valid_ = true;
};
