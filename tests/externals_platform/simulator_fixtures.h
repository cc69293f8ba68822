#pragma once

// What the simulated platform's tests share: a clock that moves only when told, and an output
// that keeps what the simulator recorded and complained of.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "externals/sdk/platform/runloop.h"
#include "externals/sdk/platform/simulator.h"

namespace simulator_fixtures {

// Time passes only when the test says so; work due runs in time order, and work it schedules
// for the same moment runs too.
class ManualTime final : public ZPTimeSource {
public:
    uint64_t Now() override { return now_; }
    void After(uint64_t delay, std::function<void()> work) override {
        (void)scheduler_.Schedule(now_, delay, std::move(work));
    }
    void Advance(uint64_t ms) {
        uint64_t end = now_ + ms;
        uint64_t next = 0;
        while (scheduler_.NextDue(next) && next <= end) {
            now_ = next;
            for (auto& work : scheduler_.TakeDue(now_))
                work();
        }
        now_ = end;
    }

private:
    uint64_t now_ = 0;
    ZPScheduler scheduler_;
};

class Captured final : public ZPSimulatorOutput {
public:
    void Record(const std::string& line) override { records.push_back(line); }
    void Complain(const std::string& line) override { complaints.push_back(line); }
    std::vector<std::string> records;
    std::vector<std::string> complaints;
};

}  // namespace simulator_fixtures
