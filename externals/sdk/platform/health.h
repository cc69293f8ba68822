// STAND-IN(phone-platform): the health store: its availability, authorization and the user's
// characteristics from the scenario's facts (health.*), quantity types and units, and the
// samples and workouts saved during the run, kept in memory and found by sample queries.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "externals/sdk/platform/objects.h"

// What a unit measures; a quantity type is measured only in units of its dimension.
enum class ZPHealthDimension : uint8_t {
    kCount,
    kEnergy,
    kLength,
    kMass,
    kFrequency,
    kTemperature,
    kPercent
};

// A unit the parser read: a value v in it is v × factor + offset in the dimension's base unit.
struct ZP_EXPORT ZPHealthUnit {
    std::string text;
    ZPHealthDimension dimension = ZPHealthDimension::kCount;
    double factor = 1;
    double offset = 0;

    // False when the text is no unit the platform reads.
    [[nodiscard]] static bool FromString(const std::string& text, ZPHealthUnit& r_unit);
    double ToBase(double value) const { return value * factor + offset; }
    double FromBase(double value) const { return (value - offset) / factor; }
};

// A quantity type by its identifier: its dimension and the unit the user prefers.
struct ZP_EXPORT ZPHealthQuantityType {
    std::string identifier;
    ZPHealthDimension dimension = ZPHealthDimension::kCount;
    std::string preferred_unit;

    // False when no quantity type has the identifier.
    [[nodiscard]] static bool WithIdentifier(const std::string& identifier,
                                             ZPHealthQuantityType& r_type);
    bool IsCompatible(const ZPHealthUnit& unit) const { return unit.dimension == dimension; }
};

// The type identifier of workouts.
inline constexpr const char* kZPHealthWorkoutType = "HKWorkoutTypeIdentifier";
inline constexpr const char* kZPHealthActiveEnergy = "HKQuantityTypeIdentifierActiveEnergyBurned";
inline constexpr const char* kZPHealthDistance = "HKQuantityTypeIdentifierDistanceWalkingRunning";

// The store saves quantity samples and workouts; the other two kinds come only from the
// platform's own apps, which the simulation has none of.
enum class ZPHealthSampleKind : uint8_t { kQuantity, kWorkout, kCategory, kCorrelation };

// A quantity sample or a workout. Quantities are held in the base unit of their dimension.
class ZP_EXPORT ZPHealthSample {
public:
    ZPHealthSampleKind kind = ZPHealthSampleKind::kQuantity;
    // The string form of its UUID, given when it is saved.
    std::string uuid;
    // A quantity type's identifier, or kZPHealthWorkoutType.
    std::string type;
    double start = 0;
    double end = 0;
    // None, or a dictionary the sample holds a reference of.
    ZPDictionary* metadata = nullptr;

    double quantity = 0;
    // Workouts: the activity type and the totals that were given.
    int32_t activity = 0;
    bool has_energy = false;
    double energy = 0;
    bool has_distance = false;
    double distance = 0;

    ZPHealthSample() = default;
    ZPHealthSample(const ZPHealthSample&) = delete;
    ZPHealthSample& operator=(const ZPHealthSample&) = delete;
    ~ZPHealthSample();
    bool IsWorkout() const { return kind == ZPHealthSampleKind::kWorkout; }
    // Takes a reference of the dictionary (none clears it).
    void SetMetadata(ZPDictionary* dictionary);
};

using ZPHealthSampleRef = std::shared_ptr<ZPHealthSample>;

// The results handler of a query: the samples (none when the query delivered no list) and the
// error text, empty without one.
using ZPHealthResultsHandler =
    std::function<void(const std::vector<ZPHealthSampleRef>* samples, const std::string& error)>;

// A sample query: of one type, for the samples between two dates (or the one with a UUID), with
// a limit (0: none) and a sort key.
class ZP_EXPORT ZPHealthQuery final : public ZPObject {
public:
    static ZPHealthQuery* MakeForDates(const std::string& type, double start, double end,
                                       uint32_t limit, const std::string& sort_key, bool ascending,
                                       ZPHealthResultsHandler handler);
    static ZPHealthQuery* MakeForUUID(const std::string& type, const std::string& uuid,
                                      ZPHealthResultsHandler handler);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<sample query>"; }

private:
    friend class ZPHealthStore;
    std::string type_;
    bool by_uuid_ = false;
    std::string uuid_;
    double start_ = 0;
    double end_ = 0;
    uint32_t limit_ = 0;
    std::string sort_key_;
    bool ascending_ = false;
    bool stopped_ = false;
    ZPHealthResultsHandler handler_;
};

// Authorization statuses: not determined, sharing denied, sharing authorized.
enum : int32_t { kZPHealthNotDetermined = 0, kZPHealthDenied = 1, kZPHealthAuthorized = 2 };

// Every completion and results handler runs later, on the main run loop, except the preferred
// units, answered at once.
class ZP_EXPORT ZPHealthStore final : public ZPObject {
public:
    static bool IsHealthDataAvailable();
    static ZPHealthStore* Make();
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<health store>"; }

    // A null set is no pointer. The completion gets the error text, empty on success.
    void RequestAuthorization(const std::vector<std::string>* share,
                              const std::vector<std::string>* read,
                              std::function<void(bool success, const std::string& error)> done);
    int32_t AuthorizationStatus(const std::string& type) const;
    // The characteristics; false when the user has not given it.
    [[nodiscard]] bool BiologicalSex(int32_t& r_value) const;
    [[nodiscard]] bool BloodType(int32_t& r_value) const;
    [[nodiscard]] bool SkinType(int32_t& r_value) const;
    [[nodiscard]] bool DateOfBirth(double& r_seconds) const;

    // The store holds a reference of the query until its results are delivered.
    void Execute(ZPHealthQuery* query);
    void Stop(ZPHealthQuery* query);
    // Gives the sample its UUID when the save succeeds.
    void Save(const ZPHealthSampleRef& sample, std::function<void(bool success)> done);
    void AddSamplesToWorkout(const std::vector<ZPHealthSampleRef>& samples,
                             const ZPHealthSampleRef& workout,
                             std::function<void(bool success)> done);
    // The preferred unit string of each type, in the order asked.
    void PreferredUnits(const std::vector<std::string>& types,
                        std::function<void(const std::vector<std::string>& units)> done);
};

// Forgets the saved samples and what the run authorized (the last external stopped).
ZP_EXPORT void ZPHealthStoreReset();
