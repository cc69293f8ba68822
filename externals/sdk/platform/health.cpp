/*
 * Simulates a health store in memory: samples and authorization statuses gathered during the run
 * live in one locked, process-wide store, while availability, characteristics and starting
 * statuses come from the scenario. Saves and queries are noted at once and finish in a deferred
 * callback; a query then filters the saved samples, sorts them, applies its limit and hands them
 * to its handler. Samples get their identifiers when they are saved, so a workout is saved before
 * others are attached to it. Units and quantity types come from fixed tables.
 */
#include "externals/sdk/platform/health.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>

#include "externals/sdk/platform/runloop.h"
#include "externals/sdk/platform/simulator.h"

namespace {

std::string Fact(const std::string& key, const std::string& fallback = "") {
    ZPSimulator* simulator = ZPSimulator::Current();
    return simulator != nullptr ? simulator->Fact(key, fallback) : fallback;
}

// The samples saved during the run, in saving order, and the statuses the run changed.
struct Store {
    std::mutex lock;
    // Queries return samples in this order unless a known sort key is given.
    std::vector<ZPHealthSampleRef> samples;
    std::map<std::string, int32_t> statuses;
    // Of each workout, the samples added to it.
    std::map<std::string, std::vector<ZPHealthSampleRef>> associated;
};

Store& TheStore() {
    // Never freed, so a callback running during shutdown still finds it.
    static Store* const store = new Store;
    return *store;
}

void Note(const std::string& line) {
    ZPRecord("health " + line);
}

std::string NewUUID() {
    static std::mutex lock;
    static std::mt19937_64 random{std::random_device{}()};
    // The generator is shared and changes with each draw, so simultaneous callers must take turns.
    std::lock_guard<std::mutex> hold(lock);
    uint64_t high = random(), low = random();
    // Version 4, variant 10.
    high = (high & ~uint64_t(0xF000)) | 0x4000;
    // The top two bits become 10, so the fourth group starts with 8, 9, A or B, just as the line
    // above makes the third group start with 4.
    low = (low & ~(uint64_t(3) << 62)) | (uint64_t(2) << 62);
    char text[40];
    // The groups take 32, 16 and 16 bits from the high half, then 16 and 48 from the low one.
    snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", unsigned(high >> 32),
             unsigned((high >> 16) & 0xFFFF), unsigned(high & 0xFFFF), unsigned(low >> 48),
             static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

// "%g" of a number for the record.
std::string Number(double value) {
    char text[32];
    snprintf(text, sizeof text, "%g", value);
    return text;
}

// The characteristic's word or number from the scenario, as the platform's value.
bool Characteristic(const char* key, std::initializer_list<const char*> words, int32_t& r_value) {
    // A word's place in the list is its value: with the blood types, "A+" gives 1 and "O-" gives
    // 8. Text that is not in the list must be a whole decimal number, so "3" is accepted and "3x"
    // refused. An unset fact means the characteristic is not known, and r_value is left alone.
    std::string value = Fact(key);
    if (value.empty()) return false;
    int32_t index = 0;
    for (const char* word : words) {
        if (value == word) {
            r_value = index;
            return true;
        }
        ++index;
    }
    char* end = nullptr;
    long number = strtol(value.c_str(), &end, 10);
    if (*end != '\0') return false;
    r_value = static_cast<int32_t>(number);
    return true;
}

}  // namespace

bool ZPHealthUnit::FromString(const std::string& text, ZPHealthUnit& r_unit) {
    struct Row {
        const char* text;
        ZPHealthDimension dimension;
        double factor;
        double offset;
    };
    // Base units: count, kJ, m, kg, count/min, degC, %.
    static const Row kRows[] = {
        {"count", ZPHealthDimension::kCount, 1, 0},
        {"kcal", ZPHealthDimension::kEnergy, 4.184, 0},
        {"kJ", ZPHealthDimension::kEnergy, 1, 0},
        {"cal", ZPHealthDimension::kEnergy, 0.004184, 0},
        {"m", ZPHealthDimension::kLength, 1, 0},
        {"km", ZPHealthDimension::kLength, 1000, 0},
        {"cm", ZPHealthDimension::kLength, 0.01, 0},
        {"ft", ZPHealthDimension::kLength, 0.3048, 0},
        {"mi", ZPHealthDimension::kLength, 1609.344, 0},
        {"kg", ZPHealthDimension::kMass, 1, 0},
        {"g", ZPHealthDimension::kMass, 0.001, 0},
        {"lb", ZPHealthDimension::kMass, 0.45359237, 0},
        {"count/min", ZPHealthDimension::kFrequency, 1, 0},
        {"degC", ZPHealthDimension::kTemperature, 1, 0},
        // °F = °C × 9/5 + 32, so °C = (°F − 32) × 5/9.
        {"degF", ZPHealthDimension::kTemperature, 5.0 / 9.0, -32.0 * 5.0 / 9.0},
        {"%", ZPHealthDimension::kPercent, 1, 0},
    };
    // Factor and offset take a value to the base unit as value × factor + offset: 212 degF is
    // 117.78 − 17.78 = 100 degC. Names match exactly, case included, and an unknown one leaves
    // r_unit untouched.
    for (const Row& row : kRows) {
        if (text == row.text) {
            r_unit = {row.text, row.dimension, row.factor, row.offset};
            return true;
        }
    }
    return false;
}

bool ZPHealthQuantityType::WithIdentifier(const std::string& identifier,
                                          ZPHealthQuantityType& r_type) {
    struct Row {
        const char* identifier;
        ZPHealthDimension dimension;
        const char* unit;
    };
    // Each unit must be one that ZPHealthUnit::FromString knows, with the same dimension as its
    // row, or the type and its preferred unit would disagree.
    static const Row kRows[] = {
        {"HKQuantityTypeIdentifierStepCount", ZPHealthDimension::kCount, "count"},
        {kZPHealthActiveEnergy, ZPHealthDimension::kEnergy, "kcal"},
        {kZPHealthDistance, ZPHealthDimension::kLength, "m"},
        {"HKQuantityTypeIdentifierBodyMass", ZPHealthDimension::kMass, "kg"},
        {"HKQuantityTypeIdentifierHeartRate", ZPHealthDimension::kFrequency, "count/min"},
        {"HKQuantityTypeIdentifierBodyTemperature", ZPHealthDimension::kTemperature, "degC"},
        {"HKQuantityTypeIdentifierHeight", ZPHealthDimension::kLength, "m"},
    };
    for (const Row& row : kRows) {
        if (identifier == row.identifier) {
            r_type = {row.identifier, row.dimension, row.unit};
            return true;
        }
    }
    return false;
}

ZPHealthSample::~ZPHealthSample() {
    if (metadata != nullptr) metadata->Release();
}

void ZPHealthSample::SetMetadata(ZPDictionary* dictionary) {
    // Retained before the old one is released: if both are the same dictionary, releasing first
    // could destroy it. Null just clears the metadata.
    if (dictionary != nullptr) dictionary->Retain();
    if (metadata != nullptr) metadata->Release();
    metadata = dictionary;
}

ZPHealthQuery* ZPHealthQuery::MakeForDates(const std::string& type, double start, double end,
                                           uint32_t limit, const std::string& sort_key,
                                           bool ascending, ZPHealthResultsHandler handler) {
    auto* query = new ZPHealthQuery;
    query->type_ = type;
    query->start_ = start;
    query->end_ = end;
    query->limit_ = limit;
    query->sort_key_ = sort_key;
    query->ascending_ = ascending;
    query->handler_ = std::move(handler);
    return query;
}

ZPHealthQuery* ZPHealthQuery::MakeForUUID(const std::string& type, const std::string& uuid,
                                          ZPHealthResultsHandler handler) {
    auto* query = new ZPHealthQuery;
    query->type_ = type;
    // Makes Execute match by uuid instead of by dates; the type must still agree.
    query->by_uuid_ = true;
    query->uuid_ = uuid;
    query->handler_ = std::move(handler);
    return query;
}

bool ZPHealthStore::IsHealthDataAvailable() {
    // An unset fact counts as available, also when no simulator runs, which is why
    // RequestAuthorization checks for the simulator separately.
    return Fact("health.available", "true") == "true";
}

ZPHealthStore* ZPHealthStore::Make() {
    return new ZPHealthStore;
}

void ZPHealthStore::RequestAuthorization(
    const std::vector<std::string>* share, const std::vector<std::string>* read,
    std::function<void(bool success, const std::string& error)> done) {
    auto join = [](const std::vector<std::string>* set) {
        if (set == nullptr) return std::string("none");
        std::string out;
        for (const std::string& type : *set)
            out += (out.empty() ? "" : ",") + type;
        return out;
    };
    Note("authorize share " + join(share) + " read " + join(read));
    // Copied because the answer comes after this call has returned, when the caller's set may be
    // gone.
    std::vector<std::string> shared = share != nullptr ? *share : std::vector<std::string>{};
    auto answer = [shared, done](const std::string& text) {
        if (text != "ok") {
            // A refusal reads "error MESSAGE", and dropping its first 6 characters leaves the
            // message: "error Denied" gives "Denied". Text too short to hold one gets the general
            // wording.
            done(false, text.size() > 6 ? text.substr(6) : "Authorization was not answered");
            return;
        }
        {
            std::lock_guard<std::mutex> hold(TheStore().lock);
            // Only the types to share become authorized. The read types appear in the record but
            // change no status.
            for (const std::string& type : shared)
                TheStore().statuses[type] = kZPHealthAuthorized;
        }
        done(true, "");
    };
    ZPSimulator* simulator = ZPSimulator::Current();
    if (!IsHealthDataAvailable() || simulator == nullptr) {
        // Even this immediate failure is deferred, so the caller never sees its callback run
        // inside the request.
        ZPAfter(0, [done] { done(false, "Health data is unavailable on this device"); });
        return;
    }
    simulator->Interact(
        "healthauth", [answer](const ZPAnswer& reply) { answer(reply.steps[0].text); },
        [answer] { answer("error Authorization was not answered"); });
}

int32_t ZPHealthStore::AuthorizationStatus(const std::string& type) const {
    {
        std::lock_guard<std::mutex> hold(TheStore().lock);
        auto found = TheStore().statuses.find(type);
        // What the run was granted outranks the scenario's line for the same type.
        if (found != TheStore().statuses.end()) return found->second;
    }
    // The scenario's lines "TYPE WORD", one a line.
    std::string lines = Fact("health.status");
    int32_t status = kZPHealthNotDetermined;
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        std::string line = lines.substr(start, end - start);
        start = end + 1;
        size_t blank = line.find(' ');
        // A line without a blank has no status and is skipped. The loop goes on after a match, so
        // the last line for a type decides.
        if (blank == std::string::npos || line.substr(0, blank) != type) continue;
        std::string word = line.substr(line.find_first_not_of(' ', blank));
        status = word == "authorized" ? kZPHealthAuthorized
                 : word == "denied"   ? kZPHealthDenied
                                      : kZPHealthNotDetermined;
    }
    return status;
}

bool ZPHealthStore::BiologicalSex(int32_t& r_value) const {
    // The order of the words is the result, so moving one would change the values given out; the
    // same holds for the two lists below.
    return Characteristic("health.sex", {"notset", "female", "male", "other"}, r_value);
}

bool ZPHealthStore::BloodType(int32_t& r_value) const {
    return Characteristic("health.blood",
                          {"notset", "A+", "A-", "B+", "B-", "AB+", "AB-", "O+", "O-"}, r_value);
}

bool ZPHealthStore::SkinType(int32_t& r_value) const {
    return Characteristic("health.skin", {"notset", "I", "II", "III", "IV", "V", "VI"}, r_value);
}

bool ZPHealthStore::DateOfBirth(double& r_seconds) const {
    std::string value = Fact("health.birth");
    if (value.empty()) return false;
    // The fact is already a number of seconds, not a calendar date.
    r_seconds = strtod(value.c_str(), nullptr);
    return true;
}

void ZPHealthStore::Execute(ZPHealthQuery* query) {
    if (query == nullptr) return;
    Note(query->by_uuid_
             ? "query " + query->type_ + " by uuid"
             : "query " + query->type_ + " " + Number(query->start_) + " " + Number(query->end_) +
                   " limit " + std::to_string(query->limit_) + " sort " + query->sort_key_ +
                   (query->ascending_ ? " ascending" : " descending"));
    // Keeps the query alive until its deferred turn; each way out of the callback releases it
    // exactly once.
    query->Retain();
    ZPAfter(0, [query] {
        // Stop only sets this flag, so a query stopped before its turn ends here and its handler
        // is never called.
        if (query->stopped_) {
            query->Release();
            return;
        }
        if (!IsHealthDataAvailable()) {
            query->handler_(nullptr, "Health data is unavailable on this device");
            query->Release();
            return;
        }
        std::vector<ZPHealthSampleRef> found;
        {
            std::lock_guard<std::mutex> hold(TheStore().lock);
            for (const ZPHealthSampleRef& sample : TheStore().samples) {
                if (sample->type != query->type_) continue;
                // By dates, a sample counts if it overlaps the range. For 20 to 30, one lasting
                // from 10 to 20 is found because its end touches the start, but one starting at 30
                // is not.
                if (query->by_uuid_ ? sample->uuid == query->uuid_
                                    : sample->end >= query->start_ && sample->start < query->end_)
                    found.push_back(sample);
            }
        }
        // With any other sort key the samples stay in saving order.
        bool by_end = query->sort_key_ == "HKSampleSortIdentifierEndDate";
        bool by_start = query->sort_key_ == "HKSampleSortIdentifierStartDate";
        if (by_end || by_start) {
            bool ascending = query->ascending_;
            // Samples with equal dates keep their saving order in both directions. The comparisons
            // must stay strict, as the sort requires.
            std::stable_sort(found.begin(), found.end(),
                             [=](const ZPHealthSampleRef& a, const ZPHealthSampleRef& b) {
                                 double x = by_end ? a->end : a->start;
                                 double y = by_end ? b->end : b->start;
                                 return ascending ? x < y : x > y;
                             });
        }
        // Cut only after sorting, so a descending query with limit 1 gives the latest sample, not
        // the first saved. A limit of 0 means no limit.
        if (query->limit_ != 0 && found.size() > query->limit_) found.resize(query->limit_);
        // The lock is already released, so the handler may ask for an authorization status, which
        // takes it again.
        query->handler_(&found, "");
        query->Release();
    });
}

void ZPHealthStore::Stop(ZPHealthQuery* query) {
    if (query == nullptr) return;
    Note("stop query");
    query->stopped_ = true;
}

void ZPHealthStore::Save(const ZPHealthSampleRef& sample, std::function<void(bool success)> done) {
    Note(sample->IsWorkout() ? "save workout " + std::to_string(sample->activity)
                             : "save " + sample->type + " " + Number(sample->quantity));
    // Decided at the call, so a fact changed before the callback runs does not affect this save.
    bool success = IsHealthDataAvailable() && Fact("health.saves") != "fail";
    ZPAfter(0, [sample, success, done] {
        if (success) {
            // Set on the caller's own sample, which can therefore be looked up by uuid once done
            // reports success. A failed save leaves the uuid as it was.
            sample->uuid = NewUUID();
            std::lock_guard<std::mutex> hold(TheStore().lock);
            TheStore().samples.push_back(sample);
        }
        done(success);
    });
}

void ZPHealthStore::AddSamplesToWorkout(const std::vector<ZPHealthSampleRef>& samples,
                                        const ZPHealthSampleRef& workout,
                                        std::function<void(bool success)> done) {
    Note("add " + std::to_string(samples.size()) + " to workout");
    bool success = IsHealthDataAvailable() && Fact("health.saves") != "fail";
    ZPAfter(0, [samples, workout, success, done] {
        if (success) {
            std::lock_guard<std::mutex> hold(TheStore().lock);
            for (const ZPHealthSampleRef& sample : samples) {
                // Adding also saves: each sample gets a fresh uuid and joins the general list, so
                // it should not have been saved before, or it would be listed twice.
                sample->uuid = NewUUID();
                TheStore().samples.push_back(sample);
                // The key is the uuid that Save gave the workout; saving the workout again would
                // give it another and leave these samples under the old one.
                TheStore().associated[workout->uuid].push_back(sample);
            }
        }
        done(success);
    });
}

void ZPHealthStore::PreferredUnits(
    const std::vector<std::string>& types,
    std::function<void(const std::vector<std::string>& units)> done) {
    std::vector<std::string> units;
    for (const std::string& identifier : types) {
        ZPHealthQuantityType type;
        // Units line up with the types asked by position, so an unknown type holds its place with
        // an empty string. Unlike the store's other callbacks, this one runs before the call
        // returns.
        units.push_back(ZPHealthQuantityType::WithIdentifier(identifier, type) ? type.preferred_unit
                                                                               : "");
    }
    done(units);
}

void ZPHealthStoreReset() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.lock);
    // All three go together under one lock, so nobody sees workout links whose samples are already
    // gone.
    store.samples.clear();
    store.statuses.clear();
    store.associated.clear();
}
