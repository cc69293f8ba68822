// tambHK: the platform's health store: availability, authorization, the user's characteristics,
// sample queries answered by message, and saving quantity samples and workouts (the script waits
// for the store's answer).
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "externals/sdk/platform/health.h"
#include "externals/sdk/platform/simulator.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"

namespace {

// The one state the handlers share. Startup makes the store and shutdown releases it and sets the
// pointer back to null, so the handlers that go through the store count on a startup that
// succeeded.
struct HealthState {
    ZPHealthStore* sHealthStore = nullptr;
    // Query id to the running query, each holding one reference.
    std::map<int32_t, ZPHealthQuery*> sQueries;
    // The id the next query gets. It starts at 1 and only counts up, and startup does not reset
    // it, so an id from before a restart does not come to name a newer query.
    int32_t sCounter = 1;
};

// A function-local static: the state is built at the first call, and every later call gets the
// same object.
HealthState& State() {
    static HealthState state;
    return state;
}

// Maps the script's activity names to the numbers stored in a workout. It is read both ways:
// through kWorkouts for the script's argument, and by WorkoutWord for results, so a new entry
// serves both.
const XJEnumWord kWorkoutWords[] = {
    {"American Football", 1},
    {"Archery", 2},
    {"Australian Football", 3},
    {"Badminton", 4},
    {"Baseball", 5},
    {"Basketball", 6},
    {"Bowling", 7},
    {"Boxing", 8},
    {"Climbing", 9},
    {"Cricket", 10},
    {"Cross Training", 11},
    {"Curling", 12},
    {"Cycling", 13},
    {"Dance", 14},
    {"Dance Inspired Training", 15},
    {"Elliptical", 16},
    {"Equestrian Sports", 17},
    {"Fencing", 18},
    {"Fishing", 19},
    {"Functional Strength Training", 20},
    {"Golf", 21},
    {"Gymnastics", 22},
    {"Handball", 23},
    {"Hiking", 24},
    {"Hockey", 25},
    {"Hunting", 26},
    {"Lacrosse", 27},
    {"Martial Arts", 28},
    {"Mind And Body", 29},
    {"Mixed Metabolic Cardio Training", 30},
    {"Paddle Sports", 31},
    {"Play", 32},
    {"Preparation And Recovery", 33},
    {"Racquetball", 34},
    {"Rowing", 35},
    {"Rugby", 36},
    {"Running", 37},
    {"Sailing", 38},
    {"Skating Sports", 39},
    {"Snow Sports", 40},
    {"Soccer", 41},
    {"Softball", 42},
    {"Squash", 43},
    {"Stair Climbing", 44},
    {"Surfing Sports", 45},
    {"Swimming", 46},
    {"Table Tennis", 47},
    {"Tennis", 48},
    {"Track And Field", 49},
    {"Traditional Strength Training", 50},
    {"Volleyball", 51},
    {"Walking", 52},
    {"Water Fitness", 53},
    {"Water Polo", 54},
    {"Water Sports", 55},
    {"Wrestling", 56},
    {"Yoga", 57},
    {"Other", 3000},
};
// The count is taken from the table itself, so adding a word needs no change here.
const XJEnum kWorkouts = {kWorkoutWords, sizeof kWorkoutWords / sizeof kWorkoutWords[0]};

// The reverse of the script's choice, by linear search: 13 gives "Cycling". A number that the
// table lacks, such as 58, reads as "Other", the same word that 3000 has.
const char* WorkoutWord(int32_t value) {
    for (const XJEnumWord& word : kWorkoutWords)
        if (word.value == value) return word.word;
    return "Other";
}

// Does not return null just because the text could not be turned into a string: an empty string is
// tried in its place. The result belongs to the caller, which is why the uses here wrap it in
// Pooled.
ZPString* MakeString(const std::string& utf8) {
    ZPString* string = ZPString::MakeUtf8(utf8.data(), utf8.size());
    return string != nullptr ? string : ZPString::MakeUtf8("", 0);
}

// The object was made for the caller; the pool takes it.
template <typename T>
T* Pooled(T* object) {
    // Null passes through untouched, so a failed Make can be wrapped without a check first.
    if (object != nullptr) object->Autorelease();
    return object;
}

std::vector<std::string> Lines(const char* text) {
    std::vector<std::string> lines;
    for (const std::string& line : XJSplitText(text, '\n'))
        lines.push_back(line);
    return lines;
}

// The quantity types the lines name, each once; none when no line names one.
std::unique_ptr<std::vector<std::string>> QuantityTypeSet(const char* text) {
    // Null rather than an empty list is the sign that no type was named, and RequestAuthorization
    // hands that null on to the store.
    auto set = std::make_unique<std::vector<std::string>>();
    for (const std::string& line : Lines(text)) {
        ZPHealthQuantityType type;
        // Lines that name no quantity type are dropped without an error, unlike in
        // tambHKCheckAuthorization, which raises one.
        if (!ZPHealthQuantityType::WithIdentifier(line, type)) continue;
        bool seen = false;
        for (const std::string& kept : *set)
            seen = seen || kept == type.identifier;
        // The identifier kept is the one the lookup returned, not the script's line, and the
        // duplicate test compares that too. Two equal lines and a third different one give two
        // entries, in the order they first appeared.
        if (!seen) set->push_back(type.identifier);
    }
    if (set->empty()) set.reset();
    return set;
}

// The platform's string readings of a value: boolValue, intValue, doubleValue.
bool BooleanReading(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    while (at < text.size() && text[at] == '0')
        ++at;
    return at < text.size() && strchr("YyTt123456789", text[at]) != nullptr;
}

// Reads the leading digits and ignores what follows: "12abc" gives 12, and text without a number
// gives 0. Numbers too large for the type stop at its limits, which the caller's range check then
// turns away.
long long IntegerReading(const std::string& text) {
    return strtoll(text.c_str(), nullptr, 10);
}

// Gives empty text for null and for objects that are not strings, so the static cast is reached
// only when the kind has been checked.
std::string TextOf(const ZPObject* object) {
    return object != nullptr && object->Kind() == ZPKind::kString
               ? static_cast<const ZPString*>(object)->Utf8()
               : "";
}

// The script's metadata (string values) as the platform's typed values, keys as given.
ZPDictionary* UnstringifyMetadata(const ZPDictionary* metadata) {
    // The keys whose text is read as a yes or no. A key missing here keeps its string value.
    static const char* const kBooleans[] = {"HKMetadataKeyWasUserEntered",
                                            "HKMetadataKeyWasTakenInLab",
                                            "HKMetadataKeyGroupFitness",
                                            "HKMetadataKeyIndoorWorkout",
                                            "HKMetadataKeyCoachedWorkout",
                                            "HKMetadataKeyMenstrualCycleStart",
                                            "HKMetadataKeySexualActivityProtectionUsed"};
    std::vector<ZPObject*> keys, values;
    for (size_t i = 0; i < metadata->Count(); ++i) {
        ZPObject* key = metadata->KeyAt(i);
        ZPObject* value = metadata->ValueAt(i);
        std::string name = TextOf(key);
        bool is_text = value->Kind() == ZPKind::kString;
        std::string text = TextOf(value);
        ZPObject* converted = nullptr;
        bool boolean = false;
        for (const char* candidate : kBooleans)
            boolean = boolean || name == candidate;
        if (is_text && boolean) {
            // These two are not passed to Pooled, unlike the numbers made below, because they are
            // not made for this caller.
            converted = BooleanReading(text) ? ZPNumber::True() : ZPNumber::False();
        } else if (is_text && (name == "HKMetadataKeyBodyTemperatureSensorLocation" ||
                               name == "HKMetadataKeyHeartRateSensorLocation")) {
            // The highest value accepted for each key: 6 for the heart rate sensor, 11 for the
            // body temperature sensor. A reading outside 0 to the limit becomes 0, so "7" gives 0
            // for the heart rate key but 7 for the other.
            long long highest = name == "HKMetadataKeyHeartRateSensorLocation" ? 6 : 11;
            long long reading = IntegerReading(text);
            converted =
                Pooled(ZPNumber::MakeInteger(reading >= 0 && reading <= highest ? reading : 0));
        } else if (is_text && (name == "HKMetadataKeyReferenceRangeLowerLimit" ||
                               name == "HKMetadataKeyReferenceRangeUpperLimit")) {
            // Takes the number at the start of the text, so "4.5 mg" becomes 4.5; text that starts
            // with no number becomes 0.
            converted = Pooled(ZPNumber::MakeReal(strtod(text.c_str(), nullptr)));
        } else {
            converted = value;
        }
        // Key and value are added together, once per pass, so both lists keep the same length and
        // order that Make relies on.
        keys.push_back(key);
        values.push_back(converted);
    }
    return Pooled(ZPDictionary::Make(keys.data(), values.data(), keys.size()));
}

// Builds the result dictionary; the values are pooled.
class ResultBuilder {
public:
    // A null value leaves the key out of the result altogether. AddKeyed has no such test, so its
    // callers must pass real objects.
    void Add(const char* key, ZPObject* value) {
        if (value == nullptr) return;
        keys_.push_back(Pooled(ZPString::MakeUtf8(key, strlen(key))));
        values_.push_back(value);
    }
    void AddKeyed(ZPObject* key, ZPObject* value) {
        keys_.push_back(key);
        values_.push_back(value);
    }
    ZPDictionary* Make() {
        return Pooled(ZPDictionary::Make(keys_.data(), values_.data(), keys_.size()));
    }

private:
    // Parallel lists: the value at an index belongs to the key at the same index. Make passes only
    // the length of the keys, so both must always grow together.
    std::vector<ZPObject*> keys_, values_;
};

// Uses find instead of the index operator because the map is const and a missing type must not add
// an entry. A type without a unit gives empty text.
std::string UnitFor(const std::map<std::string, std::string>& units, const std::string& type) {
    auto found = units.find(type);
    return found != units.end() ? found->second : "";
}

// The quantity, given in the base unit, in the unit of that text.
double InUnit(double base, const std::string& text) {
    ZPHealthUnit unit;
    return ZPHealthUnit::FromString(text, unit) ? unit.FromBase(base) : base;
}

// Fills in the entries shared by all kinds first, then those of the sample's own kind. Amounts are
// held in base units and are converted here, with the unit's text added next to each so the script
// can tell what the number means.
ZPDictionary* DictionaryFromSample(const ZPHealthSample& sample,
                                   const std::map<std::string, std::string>& units) {
    ResultBuilder element;
    // The cast drops fractions of a second, toward zero: 100.9 becomes 100.
    element.Add("start date", Pooled(ZPNumber::MakeInteger(static_cast<int64_t>(sample.start))));
    element.Add("end date", Pooled(ZPNumber::MakeInteger(static_cast<int64_t>(sample.end))));
    if (sample.metadata != nullptr) element.Add("metadata", sample.metadata);
    element.Add("identifier", Pooled(MakeString(sample.type)));
    switch (sample.kind) {
        case ZPHealthSampleKind::kQuantity: {
            std::string unit = UnitFor(units, sample.type);
            element.Add("quantity", Pooled(ZPNumber::MakeReal(InUnit(sample.quantity, unit))));
            element.Add("quantity units", Pooled(MakeString(unit)));
            break;
        }
        case ZPHealthSampleKind::kWorkout: {
            // A workout has no unit of its own. Its totals use the units for the active energy and
            // distance types, which is why QuantityTypesFromSamples asks for those two whenever it
            // meets a workout.
            std::string energy = UnitFor(units, kZPHealthActiveEnergy);
            std::string distance = UnitFor(units, kZPHealthDistance);
            // A total the workout does not have is reported as 0, with its keys still present, so
            // the script finds the same keys for every workout.
            double total_energy = sample.has_energy ? InUnit(sample.energy, energy) : 0;
            double total_distance = sample.has_distance ? InUnit(sample.distance, distance) : 0;
            element.Add("total energy burned", Pooled(ZPNumber::MakeReal(total_energy)));
            element.Add("total energy burned units", Pooled(MakeString(energy)));
            element.Add("total distance", Pooled(ZPNumber::MakeReal(total_distance)));
            element.Add("total distance units", Pooled(MakeString(distance)));
            element.Add("workout type", Pooled(MakeString(WorkoutWord(sample.activity))));
            break;
        }
        case ZPHealthSampleKind::kCategory:
            ZPLog("Category samples not yet implemented");
            break;
        case ZPHealthSampleKind::kCorrelation:
            ZPLog("Correlations not yet implemented");
            break;
    }
    return element.Make();
}

// Keyed by the sample's uuid, the same text that the saving handlers return, so a script can match
// a saved sample with a later query result.
ZPDictionary* DictionaryFromSamples(const std::vector<ZPHealthSampleRef>& samples,
                                    const std::map<std::string, std::string>& units) {
    ResultBuilder results;
    for (const ZPHealthSampleRef& sample : samples)
        results.AddKeyed(Pooled(MakeString(sample->uuid)), DictionaryFromSample(*sample, units));
    return results.Make();
}

// Lists each type whose unit is needed once, in order of first use. Three samples of one type and
// one workout give three entries: that type, active energy and distance. The order matters because
// the units come back matched by position.
std::vector<std::string> QuantityTypesFromSamples(const std::vector<ZPHealthSampleRef>& samples) {
    std::vector<std::string> types;
    auto add = [&types](const std::string& type) {
        for (const std::string& kept : types)
            if (kept == type) return;
        types.push_back(type);
    };
    for (const ZPHealthSampleRef& sample : samples) {
        if (sample->kind == ZPHealthSampleKind::kQuantity) add(sample->type);
        if (sample->IsWorkout()) {
            add(kZPHealthActiveEnergy);
            add(kZPHealthDistance);
        }
    }
    return types;
}

// A posted message's target, released once its message has gone.
struct Caller {
    XJObjectRef object = nullptr;
    Caller() { (void)XJContextMe(&object); }
    ~Caller() {
        if (object != nullptr) (void)XJObjectRelease(object);
    }
    // A copy would release the same object reference twice.
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;
};

// ---- The handlers ----

bool tambHKIsHealthDataAvailable() {
    return ZPHealthStore::IsHealthDataAvailable();
}

void tambHKRequestAuthorization(const char* pShareIdentifiers, const char* pReadIdentifiers) {
    auto share = QuantityTypeSet(pShareIdentifiers);
    auto read = QuantityTypeSet(pReadIdentifiers);
    auto caller = std::make_shared<Caller>();
    State().sHealthStore->RequestAuthorization(
        share.get(), read.get(), [caller](bool, const std::string& error) {
            if (!error.empty()) ZPLog("tambHK Authorization Error " + error);
            if (caller->object == nullptr) return;
            // The strings made for the message go to this callback's own pool, which is emptied as
            // soon as the message has been posted.
            ZPPoolPush();
            (void)XJObjectPost(caller->object, "tambHKAuthorizationComplete", "S",
                               Pooled(MakeString(error)));
            ZPPoolPop();
        });
}

int32_t tambHKCheckAuthorization(const char* pIdentifier) {
    ZPHealthQuantityType type;
    if (!ZPHealthQuantityType::WithIdentifier(pIdentifier, type)) {
        XJExceptionRaise("type not found %s", pIdentifier);
        // The value only satisfies the return type; the raised exception is what reports the
        // failure.
        return 0;
    }
    return State().sHealthStore->AuthorizationStatus(type.identifier);
}

// Gives 0 when the store has no answer, which kSexes turns into "not set". Blood type and skin
// type follow the same pattern with their own tables.
int32_t tambHKBiologicalSex() {
    int32_t value = 0;
    return State().sHealthStore->BiologicalSex(value) ? value : 0;
}

int32_t tambHKBloodType() {
    int32_t value = 0;
    return State().sHealthStore->BloodType(value) ? value : 0;
}

int32_t tambHKFitzpatrickSkinType() {
    int32_t value = 0;
    return State().sHealthStore->SkinType(value) ? value : 0;
}

int32_t tambHKDateOfBirth() {
    double seconds = 0;
    if (!State().sHealthStore->DateOfBirth(seconds)) return 0;
    // Drops the fraction toward zero. A 0 also stands for a date the store could not give, so the
    // script cannot tell that apart from a birth at second 0.
    return static_cast<int32_t>(std::trunc(seconds));
}

// The sample type of an identifier; false when there is none.
bool SampleType(const std::string& identifier, std::string& r_type) {
    // Only the first ten characters are compared here, to choose the branch; the full identifier
    // is then looked up. Shorter text simply fails to match. In the workout branch below, the
    // prefix alone is enough, and whatever follows it is ignored.
    if (identifier.compare(0, 10, "HKQuantity") == 0) {
        ZPHealthQuantityType type;
        if (!ZPHealthQuantityType::WithIdentifier(identifier, type)) return false;
        r_type = type.identifier;
        return true;
    }
    if (identifier.compare(0, 9, "HKWorkout") == 0) {
        r_type = kZPHealthWorkoutType;
        return true;
    }
    return false;
}

// Returns the id at once; the samples come later in a tambHKQueryResults message that carries the
// same id, so a script with several queries can tell the answers apart.
int32_t tambHKSampleQuery(const char* pIdentifier, int32_t pStartDate, int32_t pEndDate,
                          int32_t pLimit, const char* pSortIdentifier, int32_t pSortDirection) {
    std::string type;
    if (!SampleType(pIdentifier, type)) {
        XJExceptionRaise("type not found %s", pIdentifier);
        return 0;
    }
    HealthState& state = State();
    // Taken only after the identifier has been accepted, so a failed call uses up no id.
    int32_t id = state.sCounter++;
    auto caller = std::make_shared<Caller>();
    ZPHealthStore* store = state.sHealthStore;
    auto handler = [id, caller, store](const std::vector<ZPHealthSampleRef>* samples,
                                       const std::string& error) {
        if (caller->object == nullptr) return;
        ZPPoolPush();
        ZPNumber* number = Pooled(ZPNumber::MakeInteger(id));
        ZPString* text = Pooled(MakeString(error));
        // On failure the message still has three arguments, but the second is an empty string
        // instead of a dictionary, hence "NSS" here and "NMS" below. This path must pop the pool
        // itself before it returns.
        if (samples == nullptr) {
            (void)XJObjectPost(caller->object, "tambHKQueryResults", "NSS", number,
                               Pooled(MakeString("")), text);
            ZPPoolPop();
            return;
        }
        // Copying the list copies the references, which keeps the samples alive independently of
        // the store's own list.
        std::vector<ZPHealthSampleRef> held = *samples;
        std::vector<std::string> types = QuantityTypesFromSamples(held);
        store->PreferredUnits(types, [&](const std::vector<std::string>& units) {
            std::map<std::string, std::string> by_type;
            // Pairs types with units by position and stops at the shorter list. A type left
            // without a unit is then reported in its base unit with empty unit text.
            for (size_t i = 0; i < types.size() && i < units.size(); ++i)
                by_type[types[i]] = units[i];
            (void)XJObjectPost(caller->object, "tambHKQueryResults", "NMS", number,
                               DictionaryFromSamples(held, by_type), text);
        });
        ZPPoolPop();
    };
    // A negative limit is no limit.
    uint32_t limit = pLimit > 0 ? static_cast<uint32_t>(pLimit) : 0;
    // The number 1 is the value of "ascending" in kDirectionWords; any other value sorts
    // descending.
    ZPHealthQuery* query = ZPHealthQuery::MakeForDates(
        type, pStartDate, pEndDate, limit, pSortIdentifier, pSortDirection == 1, handler);
    // The map takes over the reference that came with the new query, before the query runs. It is
    // given back in tambHKStopQuery or at shutdown.
    state.sQueries[id] = query;
    store->Execute(query);
    return id;
}

void tambHKStopQuery(ZPNumber* pQueryID) {
    // Ids are whole numbers: any other number names no query.
    double number = pQueryID != nullptr ? pQueryID->Real() : 0;
    // The range is checked before the cast below, as converting a double that does not fit is
    // undefined. 2.5 fails the first test, and so does NaN, which never equals itself; infinity
    // fails the range test.
    if (number != std::trunc(number) || number < INT32_MIN || number > INT32_MAX) return;
    HealthState& state = State();
    auto found = state.sQueries.find(static_cast<int32_t>(number));
    if (found == state.sQueries.end()) return;
    ZPHealthQuery* query = found->second;
    // The entry is removed first, so the map never holds a query that has been given up. The local
    // pointer keeps the reference until after Stop, which still needs the query.
    state.sQueries.erase(found);
    state.sHealthStore->Stop(query);
    query->Release();
}

// The save's outcome, shared by the waiting handler and the store's completion.
struct SaveWait {
    XJWaitRef wait = nullptr;
    // Starts as false, so a wait that ends without a call to Finish counts as a failed save.
    bool saved = false;
    ~SaveWait() {
        if (wait != nullptr) (void)XJWaitRelease(wait);
    }
};

// Checks the form only: 36 characters, dashes at positions 8, 13, 18 and 23, hexadecimal digits of
// either case elsewhere. Whether such a workout exists is found out by the lookup.
bool IsUUID(const std::string& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : isxdigit(static_cast<unsigned char>(text[i])) == 0)
            return false;
    }
    return true;
}

// Runs the wait until the store's answer breaks it; true when the save succeeded.
bool WaitForSave(const std::function<void(std::shared_ptr<SaveWait>)>& start) {
    auto save = std::make_shared<SaveWait>();
    if (XJWaitCreate(0, &save->wait) != kXJErrorNone) {
        XJExceptionRaise("out of memory");
        // Start has not been called at this point, so nothing was sent to the store.
        return false;
    }
    start(save);
    (void)XJWaitRun(save->wait);
    return save->saved;
}

void Finish(const std::shared_ptr<SaveWait>& save, bool saved) {
    // The outcome is written before the wait is broken, because the waiting handler reads it as
    // soon as it wakes.
    save->saved = saved;
    (void)XJWaitBreak(save->wait);
}

void SaveThroughWait(const ZPHealthSampleRef& sample, std::shared_ptr<SaveWait> save) {
    State().sHealthStore->Save(sample, [save](bool success) { Finish(save, success); });
}

// Returns a heap copy that no longer depends on the sample, and the receiver owns it. Empty text
// means the save failed; null is left for calls that raised an exception.
char* Result(bool saved, const ZPHealthSample& sample) {
    return strdup(saved ? sample.uuid.c_str() : "");
}

char* tambHKAddQuantitySample(const char* pIdentifier, int32_t pStartDate, int32_t pEndDate,
                              ZPNumber* pValue, const char* pUnits, const char* pWorkoutUUID,
                              ZPDictionary* pMetadata) {
    // The identifier, the unit and their fit are checked in that order before a sample is built,
    // so a bad argument raises its own message and nothing is saved.
    ZPHealthQuantityType type;
    if (!ZPHealthQuantityType::WithIdentifier(pIdentifier, type)) {
        XJExceptionRaise("type not found %s", pIdentifier);
        return nullptr;
    }
    ZPHealthUnit unit;
    if (!ZPHealthUnit::FromString(pUnits, unit)) {
        XJExceptionRaise("units not found %s", pUnits);
        return nullptr;
    }
    if (!type.IsCompatible(unit)) {
        XJExceptionRaise("%s units not compatible with %s", pUnits, pIdentifier);
        return nullptr;
    }
    auto sample = std::make_shared<ZPHealthSample>();
    sample->type = type.identifier;
    sample->start = pStartDate;
    sample->end = pEndDate;
    // Stored in the base unit, whatever unit the script used; InUnit does the reverse when samples
    // are read. A missing number is saved as 0.
    sample->quantity = unit.ToBase(pValue != nullptr ? pValue->Real() : 0);
    if (pMetadata != nullptr) sample->SetMetadata(UnstringifyMetadata(pMetadata));
    std::string workout_uuid = pWorkoutUUID;
    // Without a workout the sample is saved by itself. With one, the workout must first be looked
    // up, and the sample is then added to it.
    if (workout_uuid.empty()) {
        bool saved = WaitForSave(
            [&](std::shared_ptr<SaveWait> save) { SaveThroughWait(sample, std::move(save)); });
        return Result(saved, *sample);
    }
    // Malformed text raises an exception, whereas a well-formed id that matches no workout ends in
    // an ordinary failed save with an empty result.
    if (!IsUUID(workout_uuid)) {
        XJExceptionRaise("workout not found %s", pWorkoutUUID);
        return nullptr;
    }
    // Puts the id in upper case, so the script may give it in either case and the lookup gets the
    // same text.
    for (char& c : workout_uuid)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    ZPHealthStore* store = State().sHealthStore;
    ZPHealthQuery* lookup = nullptr;
    bool saved = WaitForSave([&](std::shared_ptr<SaveWait> save) {
        // The callback has to stop its own query, but that pointer does not exist until
        // MakeForUUID returns. The shared cell is captured empty and filled before Execute, so it
        // is set by the time an answer can arrive.
        auto held = std::make_shared<ZPHealthQuery*>(nullptr);
        lookup = ZPHealthQuery::MakeForUUID(
            kZPHealthWorkoutType, workout_uuid,
            [save, sample, store, held](const std::vector<ZPHealthSampleRef>* found,
                                        const std::string&) {
                // One answer is enough, so the query is stopped first, whether or not a workout
                // was found.
                store->Stop(*held);
                if (found == nullptr || found->empty()) {
                    // Every way out of this callback must lead to Finish, or the script would go
                    // on waiting. Here no workout was found, so the save counts as failed.
                    Finish(save, false);
                    return;
                }
                store->AddSamplesToWorkout({sample}, found->front(),
                                           [save](bool success) { Finish(save, success); });
            });
        *held = lookup;
        store->Execute(lookup);
    });
    // Gives back the reference from MakeForUUID once the wait is over. The pointer is still null
    // if the wait could not be created, since the lambda then never ran.
    if (lookup != nullptr) lookup->Release();
    return Result(saved, *sample);
}

// Energy and distance are each optional and are switched on by their unit text, not by their
// number. Both units are read before anything goes to the store, so an unknown one raises an
// exception with nothing saved.
char* tambHKAddWorkout(int32_t pWorkoutType, int32_t pStartDate, int32_t pEndDate,
                       ZPNumber* pTotalEnergyBurned, const char* pEnergyBurnedUnits,
                       ZPNumber* pTotalDistance, const char* pDistanceUnits,
                       ZPDictionary* pMetadata) {
    auto workout = std::make_shared<ZPHealthSample>();
    workout->kind = ZPHealthSampleKind::kWorkout;
    workout->type = kZPHealthWorkoutType;
    workout->activity = pWorkoutType;
    workout->start = pStartDate;
    workout->end = pEndDate;
    ZPHealthUnit unit;
    // With empty unit text the total is left out, even if a number was given. With a unit but no
    // number, the total is present and is 0.
    if (*pEnergyBurnedUnits != '\0') {
        if (!ZPHealthUnit::FromString(pEnergyBurnedUnits, unit)) {
            XJExceptionRaise("units not found %s", pEnergyBurnedUnits);
            return nullptr;
        }
        workout->has_energy = true;
        workout->energy =
            unit.ToBase(pTotalEnergyBurned != nullptr ? pTotalEnergyBurned->Real() : 0);
    }
    if (*pDistanceUnits != '\0') {
        if (!ZPHealthUnit::FromString(pDistanceUnits, unit)) {
            XJExceptionRaise("units not found %s", pDistanceUnits);
            return nullptr;
        }
        workout->has_distance = true;
        workout->distance = unit.ToBase(pTotalDistance != nullptr ? pTotalDistance->Real() : 0);
    }
    if (pMetadata != nullptr) workout->SetMetadata(UnstringifyMetadata(pMetadata));
    bool saved = WaitForSave(
        [&](std::shared_ptr<SaveWait> save) { SaveThroughWait(workout, std::move(save)); });
    return Result(saved, *workout);
}

// ---- The stubs ----

const XJEnumWord kDirectionWords[] = {{"descending", 0}, {"ascending", 1}};
// The count in this and the next four enums is written by hand and must follow its table: the skin
// table runs from 0 to 6, so its count is 7.
const XJEnum kDirections = {kDirectionWords, 2};
const XJEnumWord kStatusWords[] = {
    {"not determined", 0}, {"sharing denied", 1}, {"sharing authorized", 2}};
// These words translate the store's status number directly, so the numbers must stay as the store
// gives them. The same goes for the sex, blood and skin tables.
const XJEnum kStatuses = {kStatusWords, 3};
const XJEnumWord kSexWords[] = {{"not set", 0}, {"female", 1}, {"male", 2}, {"other", 3}};
const XJEnum kSexes = {kSexWords, 4};
const XJEnumWord kBloodWords[] = {{"not set", 0}, {"A+", 1},  {"A-", 2}, {"B+", 3}, {"B-", 4},
                                  {"AB+", 5},     {"AB-", 6}, {"O+", 7}, {"O-", 8}};
const XJEnum kBloods = {kBloodWords, 9};
const XJEnumWord kSkinWords[] = {{"not set", 0}, {"I", 1}, {"II", 2}, {"III", 3},
                                 {"IV", 4},      {"V", 5}, {"VI", 6}};
const XJEnum kSkins = {kSkinWords, 7};

// These macros fill the fields of XJParam by position: name, type, whether it may be left out, a
// number, the default text and the enum. Only the enum parameters are written out in full, since
// they need the last field.
#define TEXT(name) \
    { name, XJParamType::kCString, false, 0, nullptr, nullptr }
#define OPTIONAL_TEXT(name, text) \
    { name, XJParamType::kCString, true, 0, text, nullptr }
#define INT(name) \
    { name, XJParamType::kInt, false, 0, nullptr, nullptr }
#define OPTIONAL_INT(name) \
    { name, XJParamType::kInt, true, 0, nullptr, nullptr }
#define NUMBER(name, optional) \
    { name, XJParamType::kObjcNumber, optional, 0, nullptr, nullptr }
#define METADATA \
    { "pMetadata", XJParamType::kObjcDictionary, true, 0, nullptr, nullptr }

const XJParam kAuthorizeParams[] = {TEXT("pShareIdentifiers"), TEXT("pReadIdentifiers")};
const XJParam kIdentifierParams[] = {TEXT("pIdentifier")};
// The order here sets the index each argument has in the stub: pLimit is fourth, so it is read as
// args[3]. Moving a row means changing the stub's indexes as well.
const XJParam kQueryParams[] = {
    TEXT("pIdentifier"),
    INT("pStartDate"),
    INT("pEndDate"),
    OPTIONAL_INT("pLimit"),
    OPTIONAL_TEXT("pSortIdentifier", "HKSampleSortIdentifierEndDate"),
    {"pSortDirection", XJParamType::kEnum, true, 0, nullptr, &kDirections}};
const XJParam kStopParams[] = {NUMBER("pQueryID", false)};
const XJParam kSampleParams[] = {TEXT("pIdentifier"),
                                 INT("pStartDate"),
                                 INT("pEndDate"),
                                 NUMBER("pValue", false),
                                 TEXT("pUnits"),
                                 OPTIONAL_TEXT("pWorkoutUUID", ""),
                                 METADATA};
const XJParam kWorkoutParams[] = {
    {"pWorkoutType", XJParamType::kEnum, false, 0, nullptr, &kWorkouts},
    INT("pStartDate"),
    INT("pEndDate"),
    NUMBER("pTotalEnergyBurned", true),
    OPTIONAL_TEXT("pEnergyBurnedUnits", ""),
    NUMBER("pTotalDistance", true),
    OPTIONAL_TEXT("pDistanceUnits", ""),
    METADATA};

// Each entry gives the parameter table, its length, the result type and, for enum results, the
// word table. The lengths are plain numbers, so a new parameter must be counted here and again in
// the handler's stub.
const XJHandlerDecl kAvailable = {nullptr, 0, XJResultType::kBool, nullptr};
const XJHandlerDecl kAuthorize = {kAuthorizeParams, 2, XJResultType::kNone, nullptr};
const XJHandlerDecl kCheck = {kIdentifierParams, 1, XJResultType::kEnum, &kStatuses};
const XJHandlerDecl kSex = {nullptr, 0, XJResultType::kEnum, &kSexes};
const XJHandlerDecl kBlood = {nullptr, 0, XJResultType::kEnum, &kBloods};
const XJHandlerDecl kBirth = {nullptr, 0, XJResultType::kInt, nullptr};
const XJHandlerDecl kSkin = {nullptr, 0, XJResultType::kEnum, &kSkins};
const XJHandlerDecl kQuery = {kQueryParams, 6, XJResultType::kInt, nullptr};
const XJHandlerDecl kStop = {kStopParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kSample = {kSampleParams, 7, XJResultType::kCString, nullptr};
const XJHandlerDecl kWorkout = {kWorkoutParams, 8, XJResultType::kCString, nullptr};

// The cast is not checked. It is right only for positions declared with NUMBER, as DICT is only
// for METADATA. The object may be null, which the handlers test for.
#define NUM(i) static_cast<ZPNumber*>(args[i].object)
#define DICT(i) static_cast<ZPDictionary*>(args[i].object)

// Each line joins a handler to its declaration, repeats the parameter count and, for those with a
// result, names the field that fits the declared type: integer for numbers and enums, text for
// strings. These must agree with one another.
XJ_STUB_BODY(tambHKIsHealthDataAvailable, kAvailable, 0, boolean, tambHKIsHealthDataAvailable())
XJ_STUB_COMMAND(tambHKRequestAuthorization, kAuthorize, 2,
                tambHKRequestAuthorization(args[0].text, args[1].text))
XJ_STUB_BODY(tambHKCheckAuthorization, kCheck, 1, integer, tambHKCheckAuthorization(args[0].text))
XJ_STUB_BODY(tambHKBiologicalSex, kSex, 0, integer, tambHKBiologicalSex())
XJ_STUB_BODY(tambHKBloodType, kBlood, 0, integer, tambHKBloodType())
XJ_STUB_BODY(tambHKDateOfBirth, kBirth, 0, integer, tambHKDateOfBirth())
XJ_STUB_BODY(tambHKFitzpatrickSkinType, kSkin, 0, integer, tambHKFitzpatrickSkinType())
XJ_STUB_BODY(tambHKSampleQuery, kQuery, 6, integer,
             tambHKSampleQuery(args[0].text, args[1].integer, args[2].integer, args[3].integer,
                               args[4].text, args[5].integer))
XJ_STUB_COMMAND(tambHKStopQuery, kStop, 1, tambHKStopQuery(NUM(0)))
XJ_STUB_BODY(tambHKAddQuantitySample, kSample, 7, text,
             tambHKAddQuantitySample(args[0].text, args[1].integer, args[2].integer, NUM(3),
                                     args[4].text, args[5].text, DICT(6)))
XJ_STUB_BODY(tambHKAddWorkout, kWorkout, 8, text,
             tambHKAddWorkout(args[0].integer, args[1].integer, args[2].integer, NUM(3),
                              args[4].text, NUM(5), args[6].text, DICT(7)))

#define STUB(NAME, SYSTEM_THREAD)                                                    \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, SYSTEM_THREAD);   \
    }
STUB(tambHKIsHealthDataAvailable, true)
STUB(tambHKRequestAuthorization, true)
STUB(tambHKCheckAuthorization, true)
STUB(tambHKBiologicalSex, true)
STUB(tambHKBloodType, true)
STUB(tambHKDateOfBirth, true)
STUB(tambHKFitzpatrickSkinType, true)
STUB(tambHKSampleQuery, true)
STUB(tambHKStopQuery, true)
// The saves block the script in the engine's wait loop, so they run without the dispatch.
STUB(tambHKAddQuantitySample, false)
STUB(tambHKAddWorkout, false)

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerFunction, "tambHKIsHealthDataAvailable",
     handler__tambHKIsHealthDataAvailable},
    {kQVExternalHandlerCommand, "tambHKRequestAuthorization", handler__tambHKRequestAuthorization},
    {kQVExternalHandlerFunction, "tambHKCheckAuthorization", handler__tambHKCheckAuthorization},
    {kQVExternalHandlerFunction, "tambHKBiologicalSex", handler__tambHKBiologicalSex},
    {kQVExternalHandlerFunction, "tambHKBloodType", handler__tambHKBloodType},
    {kQVExternalHandlerFunction, "tambHKDateOfBirth", handler__tambHKDateOfBirth},
    {kQVExternalHandlerFunction, "tambHKFitzpatrickSkinType", handler__tambHKFitzpatrickSkinType},
    {kQVExternalHandlerCommand, "tambHKSampleQuery", handler__tambHKSampleQuery},
    {kQVExternalHandlerCommand, "tambHKStopQuery", handler__tambHKStopQuery},
    {kQVExternalHandlerCommand, "tambHKAddQuantitySample", handler__tambHKAddQuantitySample},
    {kQVExternalHandlerCommand, "tambHKAddWorkout", handler__tambHKAddWorkout},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

// Outside the unnamed namespace, as is the shutdown, so that code beyond this file can call it.
// Returns false when no store could be made.
bool tambHKStartup(void) {
    HealthState& state = State();
    state.sHealthStore = ZPHealthStore::Make();
    state.sQueries.clear();
    return state.sHealthStore != nullptr;
}

// Stops and releases the remaining queries while the store still exists, because Stop is called on
// the store. Each Release gives back the reference the map held.
void tambHKShutdown(void) {
    HealthState& state = State();
    for (auto& [id, query] : state.sQueries) {
        state.sHealthStore->Stop(query);
        query->Release();
    }
    // Cleared along with the store pointer below, so a second shutdown finds no queries and no
    // store, and does nothing.
    state.sQueries.clear();
    if (state.sHealthStore != nullptr) state.sHealthStore->Release();
    state.sHealthStore = nullptr;
}

XJ_DEFINE_EXTERNAL(tambHK, kQVExternalHandlers)
