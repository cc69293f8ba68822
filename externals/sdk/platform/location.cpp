/*
 * Simulates location, geocoding and beacon advertising from the scenario's facts and events.
 * ZPLocationEvent passes an event to the managers registered in LiveManagers; Deliver updates the
 * last position or the beacons in sight, then compares the monitored regions' new states with the
 * remembered ones and tells the delegate of entries and exits. Regions are reference counted, and
 * the monitored and ranged lists each hold a reference. Geocoder queries search the places listed
 * in the facts and answer through ZPAfter. Distances, UUID text and pretty JSON come from the
 * helpers in zp_location.
 */
#include "externals/sdk/platform/location.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "externals/sdk/json_quote.h"
#include "externals/sdk/platform/device.h"

namespace {

// The list holds plain pointers and no references: Make adds a manager and its destructor takes it
// out, so being listed does not keep a manager alive.
std::vector<ZPLocationManager*>& LiveManagers() {
    static std::vector<ZPLocationManager*> managers;
    return managers;
}

// The scenario's switch of a service: offered unless it says "false".
bool Offered(const char* key, const char* fallback = "true") {
    ZPSimulator* simulator = ZPSimulator::Current();
    // Only the exact word "false" switches a service off; any other text, and a run without a
    // simulator under the default fallback, leaves it on.
    return (simulator != nullptr ? simulator->Fact(key, fallback) : fallback) != "false";
}

std::string Fact(const char* key, const char* fallback) {
    ZPSimulator* simulator = ZPSimulator::Current();
    return simulator != nullptr ? simulator->Fact(key, fallback) : fallback;
}

// Keeps empty pieces, so "a;;b" gives three and an empty text gives one empty piece. The result
// therefore has at least one element, which Places relies on when it reads fields[0].
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        pieces.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos) return pieces;
        start = at + 1;
    }
}

std::string Trim(const std::string& text) {
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return "";
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// The shortest text that reads back as the same double, as Python writes floats.
std::string Shortest(double value) {
    char text[40];
    // Tries more digits until the text parses back to the same value: 0.1 stops at one digit, 0.25
    // at two. Seventeen digits are enough for any finite double.
    for (int digits = 1; digits <= 17; ++digits) {
        snprintf(text, sizeof text, "%.*g", digits, value);
        if (strtod(text, nullptr) == value) break;
    }
    std::string out = text;
    // Keeps a real number distinguishable from an integer in the output: 5 prints as "5" and
    // becomes "5.0". Text with a point or an exponent stays as it is, and the n catches inf and
    // nan.
    if (out.find_first_of(".en") == std::string::npos) out += ".0";
    return out;
}

// Appends the value to out and calls itself for elements one level deeper. On failure out may
// already hold a partial text, so the caller must discard it, as JsonPretty does by writing to a
// local string first.
[[nodiscard]] bool Json(const ZPObject* value, size_t depth, std::string& out) {
    // Nesting is bounded: deeper values are refused rather than written.
    if (depth > 64) return false;
    // Elements are indented two spaces deeper than the bracket that closes them: at depth 1 they
    // get four spaces and the closing bracket two. The opening bracket follows whatever the caller
    // has already written on the line.
    std::string indent(2 * (depth + 1), ' ');
    std::string closing(2 * depth, ' ');
    switch (value->Kind()) {
        case ZPKind::kNull:
            out += "null";
            return true;
        case ZPKind::kNumber: {
            auto* number = static_cast<const ZPNumber*>(value);
            if (number->GetForm() == ZPNumber::Form::kBoolean) {
                out += number->Integer() != 0 ? "true" : "false";
            } else if (number->GetForm() == ZPNumber::Form::kInteger) {
                out += std::to_string(number->Integer());
            } else {
                // JSON has no form for infinity or NaN, so one such number makes the whole value
                // fail.
                if (!std::isfinite(number->Real())) return false;
                out += Shortest(number->Real());
            }
            return true;
        }
        case ZPKind::kString:
            XJJsonQuote(out, static_cast<const ZPString*>(value)->Utf8());
            return true;
        case ZPKind::kArray: {
            auto* array = static_cast<const ZPArray*>(value);
            if (array->Count() == 0) {
                out += "[]";
                return true;
            }
            out += "[\n";
            for (size_t i = 0; i < array->Count(); ++i) {
                out += indent;
                if (!Json(array->At(i), depth + 1, out)) return false;
                out += i + 1 < array->Count() ? ",\n" : "\n";
            }
            out += closing + "]";
            return true;
        }
        case ZPKind::kDictionary: {
            auto* dictionary = static_cast<const ZPDictionary*>(value);
            if (dictionary->Count() == 0) {
                out += "{}";
                return true;
            }
            out += "{\n";
            for (size_t i = 0; i < dictionary->Count(); ++i) {
                // JSON keys must be strings; a dictionary with any other key is refused as a
                // whole, not written without that entry.
                if (dictionary->KeyAt(i)->Kind() != ZPKind::kString) return false;
                out += indent;
                XJJsonQuote(out, static_cast<const ZPString*>(dictionary->KeyAt(i))->Utf8());
                out += " : ";
                if (!Json(dictionary->ValueAt(i), depth + 1, out)) return false;
                out += i + 1 < dictionary->Count() ? ",\n" : "\n";
            }
            out += closing + "}";
            return true;
        }
        case ZPKind::kData:
            return false;
    }
    return false;
}

}  // namespace

namespace zp_location {

// Length in metres of the shortest path on the WGS84 ellipsoid, so radii and search limits
// compared with it are in metres too.
double Distance(ZPCoordinate a, ZPCoordinate b) {
    double metres = 0;
    GeographicLib::Geodesic::WGS84().Inverse(a.latitude, a.longitude, b.latitude, b.longitude,
                                             metres);
    return metres;
}

// Assigns r_text only on success; a null value or one that Json refuses leaves the caller's string
// untouched.
bool JsonPretty(const ZPObject* value, std::string& r_text) {
    std::string text;
    if (value == nullptr || !Json(value, 0, text)) return false;
    r_text = std::move(text);
    return true;
}

// Turns the 36-character text form into 16 raw bytes, accepting hex digits of either case. r_bytes
// changes only on success.
bool ParseUuid(const std::string& text, std::string& r_bytes) {
    if (text.size() != 36) return false;
    std::string bytes;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return false;
            ++i;
            continue;
        }
        // Reading text[i + 1] stays in range: the groups between dashes have 8, 4, 4, 4 and 12
        // digits, all even, so a pair never straddles a dash and the last one sits at 34 and 35.
        if (!isxdigit(static_cast<unsigned char>(text[i])) ||
            !isxdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        bytes += static_cast<char>(strtol(text.substr(i, 2).c_str(), nullptr, 16));
        i += 2;
    }
    r_bytes = std::move(bytes);
    return true;
}

// The inverse of ParseUuid, always in upper case, so a lower-case UUID comes back capitalized.
// Dashes follow the 4th, 6th, 8th and 10th byte.
std::string UuidString(const std::string& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        char pair[4];
        snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(bytes[i]));
        text += pair;
        if (i == 3 || i == 5 || i == 7 || i == 9) text += '-';
    }
    return text;
}

}  // namespace zp_location

// ---- Regions ----

ZPRegion* ZPRegion::MakeCircular(ZPCoordinate center, double radius, std::string identifier) {
    auto* region = new ZPRegion;
    region->center = center;
    region->radius = radius;
    region->identifier = std::move(identifier);
    return region;
}

// The UUID is expected as raw bytes, as ParseUuid produces them, because Matches compares it
// directly with a beacon's. A negative major or minor stands for any value.
ZPRegion* ZPRegion::MakeBeacon(std::string uuid_bytes, int32_t major, int32_t minor,
                               std::string identifier) {
    auto* region = new ZPRegion;
    region->region_kind = ZPRegionKind::kBeacon;
    region->uuid = std::move(uuid_bytes);
    region->major = major;
    region->minor = minor;
    region->identifier = std::move(identifier);
    return region;
}

// A point exactly on the radius counts as inside. A beacon region contains no coordinate, and the
// kind is tested first so no distance is computed for it.
bool ZPRegion::ContainsCoordinate(ZPCoordinate coordinate) const {
    return region_kind == ZPRegionKind::kCircular &&
           zp_location::Distance(center, coordinate) <= radius;
}

std::string ZPRegion::PeripheralData() const {
    return zp_location::UuidString(uuid) + " " + std::to_string(major) + " " +
           std::to_string(minor);
}

// ---- The location manager ----

bool ZPLocationManager::ClassExists(const std::string& name) {
    // This one fact removes all the classes at once, and through RespondsTo the manager's
    // selectors with them. Otherwise each name depends on the device's version, and an unlisted
    // name does not exist.
    if (Fact("location.framework", "") == "absent") return false;
    if (name == "CLLocationManager" || name == "CLLocation") return true;
    if (name == "CLGeocoder") return ZPDevice::VersionAtLeast("5.0");
    if (name == "CLCircularRegion" || name == "CLBeaconRegion")
        return ZPDevice::VersionAtLeast("7.0");
    return false;
}

bool ZPLocationManager::RespondsTo(const std::string& selector) {
    if (!ClassExists("CLLocationManager")) return false;
    if (selector == "startMonitoringVisits" || selector == "stopMonitoringVisits")
        return ZPDevice::VersionAtLeast("8.0");
    if (selector == "maximumRegionMonitoringDistance") return ZPDevice::VersionAtLeast("4.0");
    if (selector == "isMonitoringAvailableForClass:" || selector == "isRangingAvailable")
        return ZPDevice::VersionAtLeast("7.0");
    return false;
}

bool ZPLocationManager::SignificantChangesAvailable() {
    return Offered("location.significant");
}
bool ZPLocationManager::VisitsAvailable() {
    return Offered("location.visits");
}
bool ZPLocationManager::RegionMonitoringAvailable() {
    return Offered("location.regions");
}
bool ZPLocationManager::BeaconMonitoringAvailable() {
    return Offered("location.beacons");
}
bool ZPLocationManager::RangingAvailable() {
    return Offered("location.ranging");
}

// Registration here is what lets ZPLocationEvent reach the manager.
ZPLocationManager* ZPLocationManager::Make() {
    auto* manager = new ZPLocationManager;
    LiveManagers().push_back(manager);
    return manager;
}

// Leaves the live list first so no later event finds a dead pointer, then gives back the
// references that Replace took for both region lists.
ZPLocationManager::~ZPLocationManager() {
    auto& managers = LiveManagers();
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
    for (ZPRegion* region : monitored_)
        region->Release();
    for (ZPRegion* region : ranged_)
        region->Release();
}

void ZPLocationManager::Authorize(bool always) {
    // Recorded ahead of the early return, so repeated requests still show up in the run's record.
    // The kind asked for affects only this line; the status below comes from the scenario.
    ZPRecord(std::string("location authorization ") + (always ? "always" : "in use"));
    // The user is asked once; later requests change nothing.
    if (authorization_asked_) return;
    authorization_asked_ = true;
    std::string word = Fact("location.authorization", "notdetermined");
    int32_t status = word == "always"       ? kZPAuthorizationAlways
                     : word == "inuse"      ? kZPAuthorizationWhenInUse
                     : word == "denied"     ? kZPAuthorizationDenied
                     : word == "restricted" ? kZPAuthorizationRestricted
                                            : kZPAuthorizationNotDetermined;
    // The extra reference keeps the manager alive until the delayed answer has run. The delegate
    // is looked up at that time, so one cleared in the meantime is not called.
    Retain();
    ZPAfter(ZPSimulator::kUserDelay, [this, status] {
        if (delegate != nullptr) delegate->DidChangeAuthorization(*this, status);
        Release();
    });
}

void ZPLocationManager::RequestAlwaysAuthorization() {
    Authorize(true);
}
void ZPLocationManager::RequestWhenInUseAuthorization() {
    Authorize(false);
}

// Only sets the flag that Deliver checks before reporting a position. Positions are stored even
// while it is off, because circular regions and RequestState need them.
void ZPLocationManager::StartMonitoringSignificantLocationChanges() {
    ZPRecord("location significant changes start");
    significant_ = true;
}
void ZPLocationManager::StopMonitoringSignificantLocationChanges() {
    ZPRecord("location significant changes stop");
    significant_ = false;
}
// Visits that arrive while this flag is off are dropped by Deliver, not kept for later.
void ZPLocationManager::StartMonitoringVisits() {
    ZPRecord("location visits start");
    visits_ = true;
}
void ZPLocationManager::StopMonitoringVisits() {
    ZPRecord("location visits stop");
    visits_ = false;
}

// In metres, 400 unless the scenario says otherwise. Text that is no number reads as 0, which
// refuses any circle with a positive radius.
double ZPLocationManager::MaximumRegionMonitoringDistance() const {
    return strtod(Fact("location.maxregion", "400").c_str(), nullptr);
}

namespace {

const char* const kMonitoringFailure =
    "The operation couldn't be completed. (kCLErrorDomain error 5.)";
const char* const kRangingUnavailable =
    "The operation couldn't be completed. (kCLErrorDomain error 16.)";

// Regions are told apart by identifier: a new one with a known identifier takes the old one's
// place in the list, which preserves the order of starting.
void Replace(std::vector<ZPRegion*>& regions, ZPRegion* region) {
    for (ZPRegion*& slot : regions)
        if (slot->identifier == region->identifier) {
            // Retained before the old one is released, because both can be the same object, and
            // its last reference must not go in between.
            region->Retain();
            slot->Release();
            slot = region;
            return;
        }
    region->Retain();
    regions.push_back(region);
}

// Looks for this very object, not for an equal identifier, and gives back the list's reference.
// The region may be destroyed by that, so callers must not use it afterwards unless they hold a
// reference of their own.
bool Remove(std::vector<ZPRegion*>& regions, ZPRegion* region) {
    auto found = std::find(regions.begin(), regions.end(), region);
    if (found == regions.end()) return false;
    regions.erase(found);
    region->Release();
    return true;
}

}  // namespace

// The unnamed second argument has no effect. A radius equal to the maximum is still accepted: with
// the default, 400 passes and 400.5 fails.
void ZPLocationManager::StartMonitoring(ZPRegion* region, double) {
    ZPRecord("location monitor " + region->identifier);
    // Monitoring the platform does not offer, or of a circle wider than it watches, fails at
    // once and keeps nothing.
    bool offered =
        region->region_kind == ZPRegionKind::kCircular
            ? RegionMonitoringAvailable() && region->radius <= MaximumRegionMonitoringDistance()
            : BeaconMonitoringAvailable();
    if (!offered) {
        if (delegate != nullptr) delegate->MonitoringDidFail(*this, region, kMonitoringFailure);
        return;
    }
    Replace(monitored_, region);
    // Forgets the state remembered under this identifier, so the next matching event starts from
    // unknown and reports an entry if the user is already inside.
    states_.erase(
        std::remove_if(states_.begin(), states_.end(),
                       [&](const auto& entry) { return entry.first == region->identifier; }),
        states_.end());
    if (delegate != nullptr) delegate->DidStartMonitoring(*this, region);
}

void ZPLocationManager::StopMonitoring(ZPRegion* region) {
    // Recorded before Remove, which may drop the last reference and with it the identifier.
    ZPRecord("location stop monitoring " + region->identifier);
    (void)Remove(monitored_, region);
}

// Results do not come from here: the region is only listed, and Deliver reports on it with each
// beacons event while ranging is available.
void ZPLocationManager::StartRanging(ZPRegion* region) {
    ZPRecord("location range " + region->identifier);
    if (!RangingAvailable()) {
        if (delegate != nullptr) delegate->RangingDidFail(*this, region, kRangingUnavailable);
        return;
    }
    Replace(ranged_, region);
}

void ZPLocationManager::StopRanging(ZPRegion* region) {
    ZPRecord("location stop ranging " + region->identifier);
    (void)Remove(ranged_, region);
}

// The UUID must be equal, while a negative major or minor in the region matches any. A region with
// major 7 and minor -1 matches beacon 7/12 but not 8/12.
bool ZPLocationManager::Matches(const ZPRegion* region, const ZPBeacon& beacon) const {
    return region->region_kind == ZPRegionKind::kBeacon && beacon.uuid == region->uuid &&
           (region->major < 0 || region->major == beacon.major) &&
           (region->minor < 0 || region->minor == beacon.minor);
}

// A circle's state is unknown until a first position has arrived. A beacon region is never unknown
// here: with no matching beacon in the latest list it is outside.
int32_t ZPLocationManager::StateFor(const ZPRegion* region) const {
    if (region->region_kind == ZPRegionKind::kCircular) {
        if (!has_location_) return kZPRegionStateUnknown;
        return region->ContainsCoordinate(location_) ? kZPRegionStateInside : kZPRegionStateOutside;
    }
    for (const ZPBeacon& beacon : beacons_)
        if (Matches(region, beacon)) return kZPRegionStateInside;
    return kZPRegionStateOutside;
}

// Answers before returning and leaves the remembered states alone, so asking does not swallow a
// later entry or exit.
void ZPLocationManager::RequestState(ZPRegion* region) {
    if (delegate != nullptr) delegate->DidDetermineState(*this, StateFor(region), region);
}

// Failures and visits are passed on and return early. Locations and beacons first update the
// stored picture, then run on to the region comparison at the end, which depends on it.
void ZPLocationManager::Deliver(const ZPEvent& event) {
    if (event.verb == "fail") {
        if (delegate != nullptr) delegate->DidFail(*this, event.words[0]);
        return;
    }
    if (event.verb == "visit") {
        if (!visits_ || delegate == nullptr) return;
        ZPVisit visit;
        visit.coordinate = {event.numbers[0], event.numbers[1]};
        // A dash marks an open end: an arrival of "-" becomes the distant past, a departure of "-"
        // the distant future.
        visit.arrival =
            event.words[0] == "-" ? kZPDistantPast : strtod(event.words[0].c_str(), nullptr);
        visit.departure =
            event.words[1] == "-" ? kZPDistantFuture : strtod(event.words[1].c_str(), nullptr);
        delegate->DidVisit(*this, visit);
        return;
    }
    if (event.verb == "location") {
        ZPCoordinate to = {event.numbers[0], event.numbers[1]};
        // The previous position is saved before it is overwritten, because the delegate receives
        // both; had tells it whether from means anything.
        bool had = has_location_;
        ZPCoordinate from = location_;
        location_ = to;
        has_location_ = true;
        if (significant_ && delegate != nullptr) delegate->DidUpdateLocation(*this, to, had, from);
    } else if (event.verb == "beacons") {
        // Each event carries the full list of beacons in sight, so the old one is dropped. An
        // empty list therefore makes the user leave the beacon regions.
        beacons_.clear();
        for (const std::string& piece : Split(event.words[0], ';')) {
            std::vector<std::string> fields;
            for (const std::string& field : Split(Trim(piece), ' '))
                if (!field.empty()) fields.push_back(field);
            // A piece has UUID, major, minor, proximity, rssi and accuracy, divided by spaces;
            // after the UUID, "7 12 near -60 1.5" gives proximity 2. Pieces with another count or
            // a bad UUID are skipped and the rest still count.
            if (fields.size() != 6) continue;
            ZPBeacon beacon;
            if (!zp_location::ParseUuid(fields[0], beacon.uuid)) continue;
            beacon.major = atoi(fields[1].c_str());
            beacon.minor = atoi(fields[2].c_str());
            beacon.proximity = fields[3] == "immediate" ? 1
                               : fields[3] == "near"    ? 2
                               : fields[3] == "far"     ? 3
                                                        : 0;
            beacon.rssi = atoi(fields[4].c_str());
            beacon.accuracy = strtod(fields[5].c_str(), nullptr);
            beacons_.push_back(beacon);
        }
        if (RangingAvailable())
            for (ZPRegion* region : std::vector<ZPRegion*>(ranged_)) {
                // Delivered even when empty, which is how the delegate learns that no beacon of
                // the region is in sight.
                std::vector<ZPBeacon> found;
                for (const ZPBeacon& beacon : beacons_)
                    if (Matches(region, beacon)) found.push_back(beacon);
                // Held during the callback, where the delegate may stop ranging this region and so
                // release the list's reference.
                region->Retain();
                if (delegate != nullptr) delegate->DidRangeBeacons(*this, found, region);
                region->Release();
            }
    }
    // The entries and exits the change makes, in the order the regions were started.
    bool circular = event.verb == "location";
    for (ZPRegion* region : std::vector<ZPRegion*>(monitored_)) {
        // A new position can only change circles and a new beacon list only beacon regions, so the
        // other kind is passed over.
        if ((region->region_kind == ZPRegionKind::kCircular) != circular) continue;
        int32_t now = StateFor(region);
        auto entry = std::find_if(states_.begin(), states_.end(), [&](const auto& each) {
            return each.first == region->identifier;
        });
        int32_t before = entry != states_.end() ? entry->second : kZPRegionStateUnknown;
        // Stored before the delegate is called, since a callback that restarts the region edits
        // states_ and would invalidate the iterator. The state is also kept up to date without a
        // delegate, so changes from that time are not reported later.
        if (entry != states_.end())
            entry->second = now;
        else
            states_.emplace_back(region->identifier, now);
        // Of the changes, unknown to outside is silent, anything to inside is an entry, and inside
        // to outside is an exit.
        if (delegate == nullptr || now == before) continue;
        region->Retain();
        if (now == kZPRegionStateInside)
            delegate->DidEnterRegion(*this, region);
        else if (before == kZPRegionStateInside)
            delegate->DidExitRegion(*this, region);
        region->Release();
    }
}

void ZPLocationEvent(const ZPEvent& event) {
    for (ZPLocationManager* manager : std::vector<ZPLocationManager*>(LiveManagers())) {
        // Keeps this manager alive until Deliver returns, even if its delegate lets go of it in a
        // callback.
        manager->Retain();
        manager->Deliver(event);
        manager->Release();
    }
}

// ---- The geocoder ----

namespace {

// Reads one place per line as name|latitude,longitude|key=value and so on, for example
// Cafe|52.5,13.4|City=Berlin. Lines without two readable coordinates are skipped, as are address
// fields without an equals sign; only the first one splits, so values may contain more.
std::vector<ZPPlacemark> Places() {
    std::vector<ZPPlacemark> places;
    std::string all = Fact("place", "");
    if (all.empty()) return places;
    for (const std::string& line : Split(all, '\n')) {
        std::vector<std::string> fields = Split(line, '|');
        ZPPlacemark place;
        place.name = fields[0];
        if (fields.size() < 2 || sscanf(fields[1].c_str(), "%lf,%lf", &place.coordinate.latitude,
                                        &place.coordinate.longitude) != 2)
            continue;
        for (size_t i = 2; i < fields.size(); ++i) {
            size_t equals = fields[i].find('=');
            if (equals == std::string::npos) continue;
            place.address.emplace_back(fields[i].substr(0, equals), fields[i].substr(equals + 1));
        }
        places.push_back(std::move(place));
    }
    return places;
}

std::string Lower(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of UTF-8 text can be where char is signed.
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// Hands the result over after the user delay, and an empty list goes the same way, so the
// completion also hears of a search without matches.
void Answer(std::vector<ZPPlacemark> found,
            std::function<void(const std::vector<ZPPlacemark>&)> completion) {
    ZPAfter(ZPSimulator::kUserDelay,
            [found = std::move(found), completion = std::move(completion)] { completion(found); });
}

}  // namespace

void ZPGeocodeAddress(const std::string& text,
                      std::function<void(const std::vector<ZPPlacemark>&)> completion) {
    ZPRecord("geocode " + text);
    std::string wanted = Lower(text);
    std::vector<ZPPlacemark> found;
    for (ZPPlacemark& place : Places()) {
        // Case-insensitive substring search in the name and then in the address values, not their
        // keys. The empty check matters because find would locate an empty text in every place.
        bool match = !wanted.empty() && Lower(place.name).find(wanted) != std::string::npos;
        for (const auto& [key, value] : place.address)
            match = match || (!wanted.empty() && Lower(value).find(wanted) != std::string::npos);
        if (match) found.push_back(std::move(place));
    }
    Answer(std::move(found), std::move(completion));
}

void ZPReverseGeocode(ZPCoordinate coordinate,
                      std::function<void(const std::vector<ZPPlacemark>&)> completion) {
    char text[96];
    snprintf(text, sizeof text, "reverse geocode %f,%f", coordinate.latitude, coordinate.longitude);
    ZPRecord(text);
    std::vector<std::pair<double, ZPPlacemark>> near;
    for (ZPPlacemark& place : Places()) {
        double metres = zp_location::Distance(coordinate, place.coordinate);
        // Places up to and including 1000 metres away qualify; the distance is kept beside each
        // for the sort.
        if (metres <= 1000) near.emplace_back(metres, std::move(place));
    }
    // Nearest first, and places equally far away keep the scenario's order because the sort is
    // stable.
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ZPPlacemark> found;
    for (auto& [metres, place] : near)
        found.push_back(std::move(place));
    Answer(std::move(found), std::move(completion));
}

// ---- The peripheral manager ----

ZPPeripheralManager* ZPPeripheralManager::Make(ZPPeripheralManagerDelegate* delegate) {
    auto* manager = new ZPPeripheralManager;
    manager->delegate = delegate;
    std::string word = Fact("bluetooth.state", "poweredon");
    const char* words[] = {"unknown",      "resetting",  "unsupported",
                           "unauthorized", "poweredoff", "poweredon"};
    // The state is the word's position in the list, so "poweredoff" is 4 and "poweredon" 5, and
    // the order of the words must not change. An unlisted word leaves the initial state.
    for (int32_t i = 0; i < 6; ++i)
        if (word == words[i]) manager->state_ = i;
    // Held for the callback, which releases it, so the caller may drop the manager before the
    // first state report.
    manager->Retain();
    ZPAfter(0, [manager] {
        if (manager->delegate != nullptr) manager->delegate->DidUpdateState(*manager);
        manager->Release();
    });
    return manager;
}

// Nothing is broadcast: the data, such as the text from PeripheralData, goes into the run's record
// and only the flag is kept.
void ZPPeripheralManager::StartAdvertising(const std::string& data) {
    ZPRecord("advertise beacon " + data);
    advertising_ = true;
}

void ZPPeripheralManager::StopAdvertising() {
    ZPRecord("stop advertising");
    advertising_ = false;
}
