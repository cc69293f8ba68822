// STAND-IN(phone-platform): the simulated user and world of the phone platform, read from the
// scenario file named by ZQ_SIMULATOR, and the record of what the platform was asked, written to
// the file named by ZQ_SIMULATOR_LOG.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "externals/sdk/platform/objects.h"

// One step of an answer: its verb ("touch", "drag", "type", "tap"; for the kinds with a single
// choice, "choose"), its numbers and its text.
struct ZPStep {
    std::string verb;
    std::vector<double> numbers;
    std::string text;
};

struct ZPAnswer {
    std::vector<ZPStep> steps;
};

struct ZPEvent {
    // Milliseconds after the events were scheduled: for a process, the engine's first turn once
    // the first external started.
    uint64_t at = 0;
    std::string verb;
    std::vector<double> numbers;
    // The words of a "device" event: "attach", its identifier and name; "detach" and its
    // identifier.
    std::vector<std::string> words;
};

// The scenario's lines. Bad lines are left out, each with a "line N: ..." text in errors.
struct ZP_EXPORT ZPScenario {
    // Larger files are refused whole; longer lines are bad lines.
    static constexpr size_t kMaxBytes = 1 << 20;
    static constexpr size_t kMaxLine = 4096;

    std::map<std::string, std::string> facts;
    std::map<std::string, std::deque<ZPAnswer>> answers;
    std::vector<ZPEvent> events;
    std::vector<std::string> errors;

    static ZPScenario Parse(const std::string& text);
    // The fact's value, or the fallback when the scenario does not set it.
    std::string Fact(const std::string& key, const std::string& fallback = "") const;
};

// When time passes for the simulator: the platform's run loop, or a test's own clock.
class ZP_EXPORT ZPTimeSource {
public:
    virtual ~ZPTimeSource() = default;
    virtual uint64_t Now() = 0;
    // Runs the work on the engine thread `delay` milliseconds from now.
    virtual void After(uint64_t delay, std::function<void()> work) = 0;
};

// Where the record's lines and the simulator's complaints go.
class ZP_EXPORT ZPSimulatorOutput {
public:
    virtual ~ZPSimulatorOutput() = default;
    virtual void Record(const std::string& line) = 0;
    virtual void Complain(const std::string& line) = 0;
};

class ZP_EXPORT ZPSimulator {
public:
    // How long the user takes to act once an interaction has appeared.
    static constexpr uint64_t kUserDelay = 50;
    static constexpr uint64_t kDefaultTimeout = 10;

    ZPSimulator(ZPScenario scenario, ZPTimeSource& time, ZPSimulatorOutput& output);

    // The running process's simulator; none before the first external started.
    static ZPSimulator* Current();

    const ZPScenario& Scenario() const { return scenario_; }
    std::string Fact(const std::string& key, const std::string& fallback = "") const {
        return scenario_.Fact(key, fallback);
    }
    // An interaction of `kind` appeared: the user's next answer of that kind reaches `act`
    // after the user's delay; with none left, the time-out ends it with `cancel`.
    void Interact(const std::string& kind, std::function<void(const ZPAnswer&)> act,
                  std::function<void()> cancel);
    // The next answer of `kind` at once, for what the platform answers without the user; false
    // when none is left.
    [[nodiscard]] bool TakeAnswer(const std::string& kind, ZPAnswer& r_answer);
    // The scenario's events, each handed to `deliver` at its time counted from now.
    void ScheduleEvents(std::function<void(const ZPEvent&)> deliver);
    void Record(const std::string& line) { output_.Record(line); }
    void Complain(const std::string& line) { output_.Complain(line); }
    // Work on the engine thread `delay` milliseconds from now, on the simulator's clock.
    void After(uint64_t delay, std::function<void()> work) { time_.After(delay, std::move(work)); }
    // The platform log: the text to standard error and "log TEXT" to the record.
    void Log(const std::string& text);
    uint64_t TimeoutMs() const { return timeout_ms_; }

private:
    ZPScenario scenario_;
    ZPTimeSource& time_;
    ZPSimulatorOutput& output_;
    uint64_t timeout_ms_ = kDefaultTimeout * 1000;
};

// Made when the first external starts (reading ZQ_SIMULATOR and ZQ_SIMULATOR_LOG), ended when the
// last one stops.
ZP_EXPORT void ZPSimulatorStart();
ZP_EXPORT void ZPSimulatorStop();
// A simulator of the caller's own (a test's, on its own clock) as the process's, or none.
ZP_EXPORT void ZPSimulatorUse(ZPSimulator* simulator);
// Work `delay` ms from now on the current simulator's clock (the run loop's without one).
ZP_EXPORT void ZPAfter(uint64_t delay, std::function<void()> work);
// The record and the log of the running process; nothing without a simulator.
ZP_EXPORT void ZPRecord(const std::string& line);
ZP_EXPORT void ZPLog(const std::string& text);
// The simulator's own complaints: standard error only.
ZP_EXPORT void ZPComplain(const std::string& text);
// Tells the simulator where its events go (the views: a tap at a point of the main view).
ZP_EXPORT void ZPSimulatorSetEventSink(std::function<void(const ZPEvent&)> deliver);
