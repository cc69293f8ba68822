// tambCL: the platform's location services: one location manager whose events (authorization,
// significant changes, visits, regions entered and left, beacons ranged) come back as messages
// to the script that started it; geocoding in both directions, the distance between two
// coordinates and the circle test; region monitoring, beacon ranging and a beacon broadcast.
// The desktop form (TAMB_CL_DESKTOP) has the same handlers without authorization, visits,
// regions or beacons.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "externals/sdk/platform/location.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"

#ifndef TAMB_CL_DESKTOP
// Gives scripts one shared location manager and a set of handlers around it, with a reduced
// desktop build chosen by this switch, which is off unless the build sets it.
// tambCLStartLocationManager creates the manager and its controller; handlers that need the
// manager fetch it through Manager(), which raises if it has not been started. Events reach the
// controller as delegate calls and are posted to the script that started the manager. Geocoding
// needs no manager: each request holds its own script object and answers that one. Stubs at the
// end turn script arguments into plain calls, and shutdown cuts the delegates before it deletes
// the controller.
#define TAMB_CL_DESKTOP 0
#endif

namespace {

// Coordinates are read in double precision: a single-precision read would move a longitude by
// up to 1.7 m before any distance or region is computed from it.
[[nodiscard]] bool ReadCoordinate(const char* text, ZPCoordinate& r_coordinate) {
    double latitude = 0, longitude = 0;
    if (text == nullptr || sscanf(text, "%lf,%lf", &latitude, &longitude) != 2) return false;
    r_coordinate = {latitude, longitude};
    return true;
}

// Writes what ReadCoordinate can read back. Six decimals are about 0.1 m of latitude, so a
// coordinate passed through a script is rounded to that step.
std::string CoordinateText(ZPCoordinate coordinate) {
    char text[96];
    snprintf(text, sizeof text, "%f,%f", coordinate.latitude, coordinate.longitude);
    return text;
}

// Makes an autoreleased string for use as a message argument, so the many Post calls need no
// Release after them.
ZPString* Native(const std::string& text) {
    return static_cast<ZPString*>(ZPString::MakeNative(text.data(), text.size())->Autorelease());
}

#if !TAMB_CL_DESKTOP
// A major or minor as a number object; a region without one gives the empty string, since a
// missing object cannot cross as an argument.
ZPObject* NumberOrEmpty(int32_t value) {
    // Any negative value counts as missing, while 0 is a real major or minor. Both branches give
    // an autoreleased object, so callers treat the two alike.
    if (value < 0) return ZPString::MakeNative("", 0)->Autorelease();
    return ZPNumber::MakeInteger(value)->Autorelease();
}

// The signature with the major's and minor's letters (the third and fourth) made "S" for the
// values a region does not have.
std::string BeaconSignature(const char* signature, const ZPRegion* region) {
    std::string letters = signature;
    if (region->major < 0) letters[2] = 'S';
    if (region->minor < 0) letters[3] = 'S';
    return letters;
}

// Number arguments arrive from the stubs as untyped object pointers. A missing one counts as 0, so
// a radius that was not given becomes 0.
double Real(const void* number) {
    return number != nullptr ? static_cast<const ZPNumber*>(number)->Real() : 0;
}

// Decides between the region and the beacon messages; callers treat any region that is not
// circular as a beacon region.
bool IsCircular(const ZPRegion* region) {
    return region->region_kind == ZPRegionKind::kCircular;
}

// The text of a major or minor as "%@" writes a number object, or a missing one.
std::string FieldText(int32_t value) {
    return value < 0 ? "(null)" : std::to_string(value);
}

std::string StateWord(int32_t state) {
    switch (state) {
        case kZPRegionStateUnknown:
            return "unknown";
        case kZPRegionStateInside:
            return "inside";
        case kZPRegionStateOutside:
            return "outside";
        default:
            return "";
    }
}

// A proximity outside 1 to 3, 0 included, reads as "unknown".
const char* ProximityWord(int32_t proximity) {
    return proximity == 1   ? "immediate"
           : proximity == 2 ? "near"
           : proximity == 3 ? "far"
                            : "unknown";
}

// The platform marks an arrival or departure that is not known with a far-off constant, which the
// caller passes as never. It is compared exactly, since it is a marker and not a measured time,
// and becomes the empty string.
std::string VisitTime(double seconds, double never) {
    if (seconds == never) return "";
    char text[64];
    snprintf(text, sizeof text, "%f", seconds);
    return text;
}

#endif

// Receives the platform's events and turns each into a message for one script object. The desktop
// form leaves out the peripheral base class along with the overrides that serve regions, beacons,
// visits and authorization. The manager and the peripheral point back at this object as their
// delegate, so it has to outlive those links.
class com_tamb_CL_Controller final : public ZPLocationManagerDelegate
#if !TAMB_CL_DESKTOP
    ,
                                     public ZPPeripheralManagerDelegate
#endif
{
public:
    com_tamb_CL_Controller() {
        // Captures the script whose handler is running, so the controller has to be made during
        // tambCLStartLocationManager. Without an object, Post drops the events.
        if (XJContextMe(&me) != kXJErrorNone) me = nullptr;
    }
    ~com_tamb_CL_Controller() override {
        if (me != nullptr) (void)XJObjectRelease(me);
    }
    // A second copy would release the same script object again.
    com_tamb_CL_Controller(const com_tamb_CL_Controller&) = delete;
    com_tamb_CL_Controller& operator=(const com_tamb_CL_Controller&) = delete;

    void DidUpdateLocation(ZPLocationManager&, ZPCoordinate to, bool, ZPCoordinate) override {
        Post("tambCLLocationChanged", "S", Native(CoordinateText(to)));
    }
    void DidFail(ZPLocationManager&, const std::string& error) override {
        Post("tambCLFailed", "S", Native(error));
    }

#if !TAMB_CL_DESKTOP
    // Any status other than the three named ones reads as "authorized", so a script cannot tell
    // permission for use at any time from permission while in use.
    void DidChangeAuthorization(ZPLocationManager&, int32_t status) override {
        const char* word = status == kZPAuthorizationNotDetermined ? "not determined"
                           : status == kZPAuthorizationRestricted  ? "restricted"
                           : status == kZPAuthorizationDenied      ? "denied"
                                                                   : "authorized";
        Post("tambCLAuthorizationChanged", "S", Native(word));
    }
    // Arrival is compared with the distant past and departure with the distant future. A visit
    // still going on therefore has an empty third argument, and one whose start is not known an
    // empty second.
    void DidVisit(ZPLocationManager&, const ZPVisit& visit) override {
        Post("tambCLVisit", "SSS", Native(CoordinateText(visit.coordinate)),
             Native(VisitTime(visit.arrival, kZPDistantPast)),
             Native(VisitTime(visit.departure, kZPDistantFuture)));
    }
    // The radius goes as a plain real, marked "r" in the signature, while the "S" arguments are
    // string objects.
    void DidEnterRegion(ZPLocationManager&, ZPRegion* region) override {
        if (IsCircular(region))
            Post("tambCLRegionEntered", "SSr", Native(region->identifier),
                 Native(CoordinateText(region->center)), region->radius);
        else
            PostBeacon("tambCLBeaconRegionEntered", region);
    }
    void DidExitRegion(ZPLocationManager&, ZPRegion* region) override {
        if (IsCircular(region))
            Post("tambCLRegionExited", "SSr", Native(region->identifier),
                 Native(CoordinateText(region->center)), region->radius);
        else
            PostBeacon("tambCLBeaconRegionExited", region);
    }
    // The error text comes last in both forms, after the arguments that the entered and exited
    // messages also carry. The temporary from BeaconSignature lives until the end of the full
    // expression, so its c_str() stays valid during the Post.
    void MonitoringDidFail(ZPLocationManager&, ZPRegion* region,
                           const std::string& error) override {
        if (IsCircular(region))
            Post("tambCLRegionMonitoringFailed", "SSrS", Native(region->identifier),
                 Native(CoordinateText(region->center)), region->radius, Native(error));
        else
            Post("tambCLBeaconRegionMonitoringFailed", BeaconSignature("SSNNS", region).c_str(),
                 Native(region->identifier), Native(zp_location::UuidString(region->uuid)),
                 NumberOrEmpty(region->major), NumberOrEmpty(region->minor), Native(error));
    }
    // Answers the two status requests. The kind of region, not the handler that asked, selects the
    // message.
    void DidDetermineState(ZPLocationManager&, int32_t state, ZPRegion* region) override {
        Post(IsCircular(region) ? "tambCLRegionStatus" : "tambCLBeaconRegionStatus", "SS",
             Native(region->identifier), Native(StateWord(state)));
    }
    void DidStartMonitoring(ZPLocationManager&, ZPRegion* region) override {
        Post(IsCircular(region) ? "tambCLRegionMonitoringStarted"
                                : "tambCLBeaconRegionMonitoringStarted",
             "S", Native(region->identifier));
    }
    // Posts one line per beacon with six fields split by tabs: UUID, major, minor, proximity word,
    // signal strength and accuracy. When no beacon is in range the message still goes out, with
    // empty text. The region is not passed on, so scripts tell beacons apart by the fields.
    void DidRangeBeacons(ZPLocationManager&, const std::vector<ZPBeacon>& beacons,
                         ZPRegion*) override {
        std::string lines;
        for (const ZPBeacon& beacon : beacons) {
            char accuracy[64];
            snprintf(accuracy, sizeof accuracy, "%f", beacon.accuracy);
            if (!lines.empty()) lines += "\n";
            lines += zp_location::UuidString(beacon.uuid) + "\t" + std::to_string(beacon.major) +
                     "\t" + std::to_string(beacon.minor) + "\t" + ProximityWord(beacon.proximity) +
                     "\t" + std::to_string(beacon.rssi) + "\t" + accuracy;
        }
        Post("tambCLDidRangeBeacons", "S", Native(lines));
    }
    void RangingDidFail(ZPLocationManager&, ZPRegion* region, const std::string& error) override {
        Post("tambCLRangingBeaconsFailedForRegion", BeaconSignature("SSNNS", region).c_str(),
             Native(region->identifier), Native(zp_location::UuidString(region->uuid)),
             NumberOrEmpty(region->major), NumberOrEmpty(region->minor), Native(error));
    }
    // The first broadcast begins here: tambCLBroadcastBeacon stores the data and creates the
    // peripheral, and advertising waits for this report that the radio is on. The data is kept
    // when the radio goes off, so switching it on again resumes the broadcast.
    void DidUpdateState(ZPPeripheralManager& manager) override {
        if (manager.State() == kZPBluetoothPoweredOn && !beaconData.empty())
            manager.StartAdvertising(beaconData);
        else if (manager.State() == kZPBluetoothPoweredOff)
            manager.StopAdvertising();
    }

    // What to advertise, set by tambCLBroadcastBeacon. Empty means that no broadcast has been
    // asked for.
    std::string beaconData;
#endif

    // The script object that receives the events, held by a reference until the controller is
    // destroyed; null if there was none.
    XJObjectRef me = nullptr;

private:
    // The letters of the signature must agree with the arguments in number, order and kind, since
    // they are all that describes the arguments: here "S" goes with strings, "N" with number
    // objects and "r" with a real.
    template <typename... Args>
    void Post(const char* message, const char* signature, Args... args) {
        if (me != nullptr) (void)XJObjectPost(me, message, signature, args...);
    }
#if !TAMB_CL_DESKTOP
    // The shared form of the entered and exited beacon messages: identifier, UUID, major and
    // minor.
    void PostBeacon(const char* message, const ZPRegion* region) {
        Post(message, BeaconSignature("SSNN", region).c_str(), Native(region->identifier),
             Native(zp_location::UuidString(region->uuid)), NumberOrEmpty(region->major),
             NumberOrEmpty(region->minor));
    }
#endif
};

// One set of platform objects for the whole external, shared by the scripts that use it. The
// manager and the controller are made together, and the peripheral only with the first broadcast.
// The pointers own their objects, which tambCLShutdown gives up.
struct LocationState {
    ZPLocationManager* manager = nullptr;
    com_tamb_CL_Controller* controller = nullptr;
#if !TAMB_CL_DESKTOP
    ZPPeripheralManager* peripheral = nullptr;
#endif
};

LocationState& State() {
    // Built on first use, with its pointers null until tambCLStartLocationManager fills them.
    static LocationState state;
    return state;
}

// Asks by name whether the running system has a class. Handlers test this before they call
// Manager(), so on a system without the class they do nothing and raise nothing.
bool Has(const char* name) {
    return ZPLocationManager::ClassExists(name);
}

// The manager, or none with "location manager not started" raised.
ZPLocationManager* Manager() {
    // The exception does not leave the calling C++ function by itself, so callers must still test
    // for null and return.
    ZPLocationManager* manager = State().manager;
    if (manager == nullptr) XJExceptionRaise("location manager not started");
    return manager;
}

// ---- Location updates and geocoding ----

void tambCLStartLocationManager(const char* pPurpose, int32_t pAuthorizationType) {
    LocationState& state = State();
    // A second start is ignored: the purpose, the authorization type and the receiving script of
    // the first start stay in force until shutdown.
    if (!Has("CLLocationManager") || state.manager != nullptr) return;
    state.manager = ZPLocationManager::Make();
    // Leaves before the controller is made, so a failed start leaves the state empty and a later
    // call can try again.
    if (state.manager == nullptr) return;
    state.controller = new com_tamb_CL_Controller;
    // The delegate is set before authorization is requested, so that the controller is in place to
    // hear the answer.
    state.manager->delegate = state.controller;
    state.manager->purpose = pPurpose;
#if !TAMB_CL_DESKTOP
    // 1 is the script's "always" and 2 its "in use". A call without the argument gets 1 from
    // kStartParams.
    if (pAuthorizationType == 1)
        state.manager->RequestAlwaysAuthorization();
    else if (pAuthorizationType == 2)
        state.manager->RequestWhenInUseAuthorization();
#else
    (void)pAuthorizationType;
#endif
}

bool tambCLCoordinateWithin(const char* pTestCoordinate, const char* pCenterCoordinate,
                            const void* pRadius) {
#if TAMB_CL_DESKTOP
    (void)pTestCoordinate, (void)pCenterCoordinate, (void)pRadius;
    return false;
#else
    // The test needs the platform class but no started manager, because the region below is made
    // for this one question.
    if (!Has("CLLocationManager")) return false;
    ZPCoordinate center, test;
    // The centre is checked first, so with two bad coordinates the script hears about the centre.
    if (!ReadCoordinate(pCenterCoordinate, center)) {
        XJExceptionRaise("center coordinate must be lattitude,longitude in decimal form");
        return false;
    }
    if (!ReadCoordinate(pTestCoordinate, test)) {
        XJExceptionRaise("test coordinate must be lattitude,longitude in decimal form");
        return false;
    }
    // The region is a throwaway that is not handed to a manager, so the identifier "test" is not
    // looked up anywhere. It is released once the answer has been taken.
    ZPRegion* region = ZPRegion::MakeCircular(center, Real(pRadius), "test");
    bool inside = region->ContainsCoordinate(test);
    region->Release();
    return inside;
#endif
}

// Can be asked before the manager is started, since it goes to the class and not to an instance.
bool tambCLSignificantLocationChangeMonitoringAvailable() {
    return Has("CLLocationManager") && ZPLocationManager::SignificantChangesAvailable();
}

void tambCLStartMonitoringSignificantLocationChanges() {
    if (!Has("CLLocationManager")) return;
    if (ZPLocationManager* manager = Manager())
        manager->StartMonitoringSignificantLocationChanges();
}

void tambCLStopMonitoringSignificantLocationChanges() {
    if (!Has("CLLocationManager")) return;
    if (ZPLocationManager* manager = Manager()) manager->StopMonitoringSignificantLocationChanges();
}

void tambCLStartMonitoringVisits() {
#if !TAMB_CL_DESKTOP
    // Visits came later than the manager class itself, so the method is asked for by name. Where
    // it does not exist the call ends in silence, even if the manager was not started.
    if (!ZPLocationManager::RespondsTo("startMonitoringVisits")) return;
    if (ZPLocationManager* manager = Manager()) manager->StartMonitoringVisits();
#endif
}

void tambCLStopMonitoringVisits() {
#if !TAMB_CL_DESKTOP
    if (!ZPLocationManager::RespondsTo("stopMonitoringVisits")) return;
    if (ZPLocationManager* manager = Manager()) manager->StopMonitoringVisits();
#endif
}

// Who asked for a geocoding, kept until the answer comes.
class Requester {
public:
    Requester() {
        if (XJContextMe(&object_) != kXJErrorNone) object_ = nullptr;
    }
    ~Requester() {
        if (object_ != nullptr) (void)XJObjectRelease(object_);
    }
    // The destructor gives back one reference, so a copy would give it back twice. Answer shares a
    // single instance instead.
    Requester(const Requester&) = delete;
    Requester& operator=(const Requester&) = delete;
    XJObjectRef Object() const { return object_; }

private:
    XJObjectRef object_ = nullptr;
};

// The placemarks as a list of dictionaries, each key only when the placemark has the value.
ZPArray* PlacemarkList(const std::vector<ZPPlacemark>& placemarks) {
    std::vector<ZPObject*> items;
    for (const ZPPlacemark& placemark : placemarks) {
        std::vector<ZPObject*> keys, values;
        if (!placemark.address.empty()) {
            std::vector<ZPObject*> address_keys, address_values;
            for (const auto& [key, value] : placemark.address) {
                // These two vectors stay the same length, so an index pairs a key with its value
                // both in Make and in the release loop.
                address_keys.push_back(ZPString::MakeUtf8(key.data(), key.size()));
                address_values.push_back(ZPString::MakeUtf8(value.data(), value.size()));
            }
            // The second argument is the length of the literal in bytes and has to be changed
            // together with the text: "address" has 7, "name" 4 and "coordinate" 10.
            keys.push_back(ZPString::MakeUtf8("address", 7));
            values.push_back(ZPDictionary::Make(address_keys.data(), address_values.data(),
                                                address_keys.size()));
            for (size_t i = 0; i < address_keys.size(); ++i) {
                if (address_keys[i] != nullptr) address_keys[i]->Release();
                if (address_values[i] != nullptr) address_values[i]->Release();
            }
        }
        if (!placemark.name.empty()) {
            keys.push_back(ZPString::MakeUtf8("name", 4));
            values.push_back(ZPString::MakeUtf8(placemark.name.data(), placemark.name.size()));
        }
        std::string coordinate = CoordinateText(placemark.coordinate);
        keys.push_back(ZPString::MakeUtf8("coordinate", 10));
        values.push_back(ZPString::MakeUtf8(coordinate.data(), coordinate.size()));
        // A string or dictionary that could not be made leaves a null among the parts. Such a
        // placemark is left out as a whole, and the parts that were made are still released below.
        bool whole = true;
        for (size_t i = 0; i < keys.size(); ++i)
            whole = whole && keys[i] != nullptr && values[i] != nullptr;
        if (whole) items.push_back(ZPDictionary::Make(keys.data(), values.data(), keys.size()));
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] != nullptr) keys[i]->Release();
            if (values[i] != nullptr) values[i]->Release();
        }
    }
    ZPArray* list = ZPArray::Make(items.data(), items.size());
    for (ZPObject* item : items)
        item->Release();
    return list;
}

// Builds the callback for both directions of geocoding. The message pointer is captured as it is,
// so it must outlive the request; the two callers pass string literals.
std::function<void(const std::vector<ZPPlacemark>&)> Answer(const char* message) {
    // A std::function needs a copyable callable and Requester cannot be copied, so the lambda
    // holds it through a shared pointer. The script's reference is given back when the last copy
    // of the callback goes.
    auto requester = std::make_shared<Requester>();
    return [requester, message](const std::vector<ZPPlacemark>& placemarks) {
        ZPArray* list = PlacemarkList(placemarks);
        std::string json;
        // The answer is posted as a data object holding JSON text, marked "D". If no JSON can be
        // made, only the log tells of it and the script gets no message.
        if (zp_location::JsonPretty(list, json)) {
            ZPData* data = ZPData::Make(json.data(), json.size());
            if (requester->Object() != nullptr)
                (void)XJObjectPost(requester->Object(), message, "D", data);
            data->Release();
        } else {
            ZPLog("Got an error: the placemarks have no JSON form");
        }
        list->Release();
    };
}

void tambCLGeocode(const char* pAddressString) {
    if (!Has("CLGeocoder")) return;
    ZPGeocodeAddress(pAddressString, Answer("tambCLGeocodeResult"));
}

void tambCLReverseGeocode(const char* pCoordinate) {
    if (!Has("CLGeocoder")) return;
    // If the coordinate turns out to be bad, this callback is destroyed on return, and the
    // reference it holds to the script goes with it.
    auto answer = Answer("tambCLReverseGeocodeResult");
    ZPCoordinate coordinate;
    if (!ReadCoordinate(pCoordinate, coordinate)) {
        XJExceptionRaise("coordinate must be lattitude,longitude in decimal form");
        return;
    }
    ZPReverseGeocode(coordinate, std::move(answer));
}

// Returns an autoreleased number object. The failing paths give a 0 as well, so the stub has an
// object to work with even after an exception has been raised.
void* tambCLDistanceBetween(const char* pCoordinateFrom, const char* pCoordinateTo) {
    if (!Has("CLLocation")) return ZPNumber::MakeReal(0)->Autorelease();
    ZPCoordinate from, to;
    if (!ReadCoordinate(pCoordinateFrom, from) || !ReadCoordinate(pCoordinateTo, to)) {
        XJExceptionRaise("coordinate must be lattitude,longitude in decimal form");
        return ZPNumber::MakeReal(0)->Autorelease();
    }
    return ZPNumber::MakeReal(zp_location::Distance(from, to))->Autorelease();
}

// ---- Regions and beacons ----

#if !TAMB_CL_DESKTOP

bool tambCLIsRegionMonitoringAvailable() {
    // The tests run from general to specific and stop at the first that fails, so a method is
    // called only after it is known to exist.
    return Has("CLLocationManager") &&
           ZPLocationManager::RespondsTo("isMonitoringAvailableForClass:") &&
           Has("CLCircularRegion") && ZPLocationManager::RegionMonitoringAvailable();
}

bool tambCLIsBeaconRegionMonitoringAvailable() {
    return Has("CLLocationManager") &&
           ZPLocationManager::RespondsTo("isMonitoringAvailableForClass:") &&
           Has("CLBeaconRegion") && ZPLocationManager::BeaconMonitoringAvailable();
}

bool tambCLIsBeaconRegionRangingAvailable() {
    return Has("CLLocationManager") && ZPLocationManager::RespondsTo("isRangingAvailable") &&
           ZPLocationManager::RangingAvailable();
}

// A region needs an identifier because the stop and status handlers find it again by that text.
// The centre is parsed after the manager is checked, so a missing manager is reported first.
void tambCLStartMonitoringRegion(const char* pIdentifier, const char* pLocation,
                                 const void* pRadius, const void* pDesiredAccuracy) {
    if (!Has("CLCircularRegion")) return;
    ZPLocationManager* manager = Manager();
    if (manager == nullptr) return;
    ZPCoordinate center;
    if (!ReadCoordinate(pLocation, center)) {
        XJExceptionRaise("center coordinate must be lattitude,longitude in decimal form");
        return;
    }
    ZPRegion* region = ZPRegion::MakeCircular(center, Real(pRadius), pIdentifier);
    // From version 7 on, the desired accuracy is the platform's own affair.
    if (ZPDevice::VersionAtLeast("7"))
        manager->StartMonitoring(region);
    else
        manager->StartMonitoring(region, Real(pDesiredAccuracy));
    // Gives up the reference from MakeCircular; this code keeps none of its own and asks the
    // manager for its regions when it needs them again.
    region->Release();
}

void* tambCLMaximumRegionMonitoringDistance() {
    // 0 is the answer where the platform has no such limit to give, and also when the manager was
    // not started, in which case Manager() has raised as well.
    double metres = 0;
    if (Has("CLCircularRegion") && ZPLocationManager::RespondsTo("maximumRegionMonitoringDistance"))
        if (ZPLocationManager* manager = Manager())
            metres = manager->MaximumRegionMonitoringDistance();
    return ZPNumber::MakeReal(metres)->Autorelease();
}

// Four columns split by tabs, the identifier first. A missing major or minor shows as "(null)", so
// the columns do not shift.
std::string BeaconLine(const ZPRegion* region) {
    return region->identifier + "\t" + zp_location::UuidString(region->uuid) + "\t" +
           FieldText(region->major) + "\t" + FieldText(region->minor);
}

// The manager keeps circular and beacon regions in one list, and the two flags choose which kinds
// are written. A circular line reads like "home", a tab, "51.500000,-0.120000", a tab,
// "100.000000". The result is a malloc'ed copy, and it is empty when nothing matches.
char* Listing(const std::vector<ZPRegion*>& regions, bool circular, bool beacons) {
    std::string text;
    for (const ZPRegion* region : regions) {
        std::string line;
        if (IsCircular(region) && circular) {
            char numbers[160];
            snprintf(numbers, sizeof numbers, "\t%f,%f\t%f", region->center.latitude,
                     region->center.longitude, region->radius);
            line = region->identifier + numbers;
        } else if (!IsCircular(region) && beacons) {
            line = BeaconLine(region);
        } else {
            continue;
        }
        // The separator depends on the text gathered so far and not on the loop index, so skipped
        // regions leave no blank lines.
        text += (text.empty() ? "" : "\n") + line;
    }
    return strdup(text.c_str());
}

// Both ways out without a manager return a fresh empty string instead of null or a literal, so the
// result is heap memory in each case.
char* tambCLMonitoredRegions() {
    if (!Has("CLCircularRegion")) return strdup("");
    ZPLocationManager* manager = Manager();
    return manager != nullptr ? Listing(manager->MonitoredRegions(), true, false) : strdup("");
}

char* tambCLMonitoredBeaconRegions() {
    if (!Has("CLBeaconRegion")) return strdup("");
    ZPLocationManager* manager = Manager();
    return manager != nullptr ? Listing(manager->MonitoredRegions(), false, true) : strdup("");
}

// Lists both kinds, so the lines can have three or four columns.
char* tambCLRangedBeaconRegions() {
    if (!Has("CLBeaconRegion")) return strdup("");
    ZPLocationManager* manager = Manager();
    return manager != nullptr ? Listing(manager->RangedRegions(), true, true) : strdup("");
}

// The first region of the identifier, each compared written to the log; none when none has it.
ZPRegion* Walk(const std::vector<ZPRegion*>& regions, const std::string& identifier) {
    for (ZPRegion* region : regions) {
        ZPLog("region " + region->identifier + " compared to " + identifier);
        if (region->identifier == identifier) {
            ZPLog("found region " + identifier);
            return region;
        }
    }
    return nullptr;
}

// MonitoredRegions is searched without regard to kind, so this also ends the monitoring of a
// beacon region with the identifier. An unknown identifier does nothing beyond the log lines.
void tambCLStopMonitoringRegion(const char* pIdentifier) {
    if (!Has("CLCircularRegion")) return;
    ZPLocationManager* manager = Manager();
    if (manager == nullptr) return;
    if (ZPRegion* region = Walk(manager->MonitoredRegions(), pIdentifier)) {
        // The region belongs to the manager's list, and stopping may drop the last reference to
        // it. The extra Retain keeps it alive until the call has returned.
        region->Retain();
        manager->StopMonitoring(region);
        region->Release();
    }
}

void tambCLStopRangingBeaconsInRegion(const char* pIdentifier) {
    if (!Has("CLBeaconRegion")) return;
    ZPLocationManager* manager = Manager();
    if (manager == nullptr) return;
    if (ZPRegion* region = Walk(manager->RangedRegions(), pIdentifier)) {
        region->Retain();
        manager->StopRanging(region);
        region->Release();
    }
}

// The same search as Walk, without its log lines.
ZPRegion* First(const std::vector<ZPRegion*>& regions, const std::string& identifier) {
    for (ZPRegion* region : regions)
        if (region->identifier == identifier) return region;
    return nullptr;
}

// The answer does not come back from this call but later, as a message posted by
// DidDetermineState. When no region has the identifier, no message follows.
void tambCLRequestRegionStatus(const char* pRegionIdentifier) {
    if (!Has("CLCircularRegion")) return;
    ZPLocationManager* manager = Manager();
    if (manager == nullptr) return;
    if (ZPRegion* region = First(manager->MonitoredRegions(), pRegionIdentifier))
        manager->RequestState(region);
}

// Searches the ranged regions. A beacon region that is monitored can be asked about through
// tambCLRequestRegionStatus, whose search covers both kinds.
void tambCLRequestBeaconRegionStatus(const char* pRegionIdentifier) {
    if (!Has("CLBeaconRegion")) return;
    ZPLocationManager* manager = Manager();
    if (manager == nullptr) return;
    if (ZPRegion* region = First(manager->RangedRegions(), pRegionIdentifier))
        manager->RequestState(region);
}

// The script's integer cut to its low 16 bits, as the platform's unsigned 16-bit value.
int32_t Cut(int32_t value) {
    return static_cast<uint16_t>(value);
}

void tambCLStartMonitoringBeaconRegion(const char* pIdentifier, const char* pProximityUUID,
                                       int32_t pMajor, int32_t pMinor) {
    if (!Has("CLBeaconRegion")) return;
    ZPLocationManager* manager = Manager();
    if (manager == nullptr) return;
    std::string uuid;
    if (!zp_location::ParseUuid(pProximityUUID, uuid)) {
        XJExceptionRaise("prosimity uuid invalid");
        return;
    }
    // Both numbers go through Cut, so a region monitored this way has a major and a minor in every
    // case; 0 is matched as the number 0. Ranging treats 0 differently.
    ZPRegion* region = ZPRegion::MakeBeacon(uuid, Cut(pMajor), Cut(pMinor), pIdentifier);
    manager->StartMonitoring(region);
    region->Release();
}

// Here the major and the minor may be left out, and the stub then passes 0. Anything below 1 means
// that beacons are not narrowed down by that number.
void tambCLStartRangingBeaconsInRegion(const char* pIdentifier, const char* pProximityUUID,
                                       int32_t pMajor, int32_t pMinor) {
    if (!Has("CLBeaconRegion")) return;
    ZPLocationManager* manager = Manager();
    if (manager == nullptr) return;
    ZPLog("tambCLStartRangingBeaconsInRegion");
    std::string uuid;
    if (!zp_location::ParseUuid(pProximityUUID, uuid)) {
        XJExceptionRaise("proximity uuid invalid");
        return;
    }
    // The script's numbers are compared before they are cut.
    int32_t major = pMajor < 1 ? -1 : Cut(pMajor);
    // A minor counts only under a major. Major 7 with minor 0 gives 7 and -1; major 0 with minor 5
    // gives -1 and -1. Because the test comes before the cut, major 65536 is kept, as 0.
    int32_t minor = pMajor < 1 || pMinor < 1 ? -1 : Cut(pMinor);
    ZPRegion* region = ZPRegion::MakeBeacon(uuid, major, minor, pIdentifier);
    manager->StartRanging(region);
    region->Release();
}

void tambCLBroadcastBeacon(const char* pIdentifier, const char* pProximityUUID, int32_t pMajor,
                           int32_t pMinor) {
    if (!Has("CLBeaconRegion")) return;
    LocationState& state = State();
    // A started manager also means that the controller exists, and it is used below without a
    // further check.
    if (Manager() == nullptr) return;
    std::string uuid;
    if (!zp_location::ParseUuid(pProximityUUID, uuid)) {
        XJExceptionRaise("prosimity uuid invalid");
        return;
    }
    ZPRegion* region = ZPRegion::MakeBeacon(uuid, Cut(pMajor), Cut(pMinor), pIdentifier);
    // Stored before the peripheral is made, because DidUpdateState reads it from the controller as
    // soon as the radio reports its state.
    state.controller->beaconData = region->PeripheralData();
    region->Release();
    if (state.peripheral == nullptr) {
        // Advertising starts once the radio reports that it is on.
        state.peripheral = ZPPeripheralManager::Make(state.controller);
        return;
    }
    // A later broadcast replaces the running one: the old advertising is stopped before the new
    // data is started. If the radio is off at this point, DidUpdateState starts the stored data
    // when it comes on.
    if (state.peripheral->IsAdvertising()) state.peripheral->StopAdvertising();
    if (state.peripheral->State() == kZPBluetoothPoweredOn)
        state.peripheral->StartAdvertising(state.controller->beaconData);
}

#else

// The desktop form: the same handlers, doing nothing.
bool tambCLIsRegionMonitoringAvailable() {
    return false;
}
bool tambCLIsBeaconRegionMonitoringAvailable() {
    return false;
}
bool tambCLIsBeaconRegionRangingAvailable() {
    return false;
}
// Unlike the full form, these empty bodies do not ask for the manager, so they raise nothing when
// it has not been started.
void tambCLStartMonitoringRegion(const char*, const char*, const void*, const void*) {}
void* tambCLMaximumRegionMonitoringDistance() {
    // A number object and not null, as the stub declares an object result.
    return ZPNumber::MakeReal(0)->Autorelease();
}
char* tambCLMonitoredRegions() {
    // Heap memory like the result of Listing, so the stub can treat the text the same way in both
    // builds.
    return strdup("");
}
char* tambCLMonitoredBeaconRegions() {
    return strdup("");
}
char* tambCLRangedBeaconRegions() {
    return strdup("");
}
void tambCLStopMonitoringRegion(const char*) {}
void tambCLStopRangingBeaconsInRegion(const char*) {}
void tambCLRequestRegionStatus(const char*) {}
void tambCLRequestBeaconRegionStatus(const char*) {}
void tambCLStartMonitoringBeaconRegion(const char*, const char*, int32_t, int32_t) {}
void tambCLStartRangingBeaconsInRegion(const char*, const char*, int32_t, int32_t) {}
void tambCLBroadcastBeacon(const char*, const char*, int32_t, int32_t) {}

#endif

// ---- The stubs ----

const XJEnumWord kAuthorizationWords[] = {{"always", 1}, {"in use", 2}};
// The count must equal the number of rows above. The values 1 and 2 are the ones
// tambCLStartLocationManager compares.
const XJEnum kAuthorizations = {kAuthorizationWords, 2};

#define TEXT(name) \
    { name, XJParamType::kCString, false, 0, nullptr, nullptr }
#define INT(name) \
    { name, XJParamType::kInt, false, 0, nullptr, nullptr }
// For an integer that a script may leave out; fallback is then used in its place.
#define INT_OR(name, fallback) \
    { name, XJParamType::kInt, true, fallback, nullptr, nullptr }
#define NUMBER(name) \
    { name, XJParamType::kObjcNumber, false, 0, nullptr, nullptr }

// The order of the entries sets the args index in the stubs, so a reordered table needs the
// matching change in the stub lines below.
const XJParam kStartParams[] = {
    TEXT("pPurpose"),
    {"pAuthorizationType", XJParamType::kEnum, true, 1, nullptr, &kAuthorizations}};
const XJParam kMonitorParams[] = {TEXT("pIdentifier"), TEXT("pLocation"), NUMBER("pRadius"),
                                  NUMBER("pDesiredAccuracy")};
const XJParam kIdentifierParams[] = {TEXT("pIdentifier")};
const XJParam kWithinParams[] = {TEXT("pTestCoordinate"), TEXT("pCenterCoordinate"),
                                 NUMBER("pRadius")};
const XJParam kRegionIdentifierParams[] = {TEXT("pRegionIdentifier")};
const XJParam kBeaconParams[] = {TEXT("pIdentifier"), TEXT("pProximityUUID"), INT("pMajor"),
                                 INT("pMinor")};
// The fallback of 0 is below 1, which tambCLStartRangingBeaconsInRegion reads as missing.
// kBeaconParams has the same names but requires both numbers.
const XJParam kRangeParams[] = {TEXT("pIdentifier"), TEXT("pProximityUUID"), INT_OR("pMajor", 0),
                                INT_OR("pMinor", 0)};
const XJParam kGeocodeParams[] = {TEXT("pAddressString")};
const XJParam kReverseParams[] = {TEXT("pCoordinate")};
const XJParam kDistanceParams[] = {TEXT("pCoordinateFrom"), TEXT("pCoordinateTo")};

// Handlers with the same parameters and result share one declaration, so a change to a shared one
// reaches all the stubs that name it. The counts must match the tables above.
const XJHandlerDecl kStartDecl = {kStartParams, 2, XJResultType::kNone, nullptr};
const XJHandlerDecl kBoolDecl = {nullptr, 0, XJResultType::kBool, nullptr};
const XJHandlerDecl kNoneDecl = {nullptr, 0, XJResultType::kNone, nullptr};
const XJHandlerDecl kNumberDecl = {nullptr, 0, XJResultType::kObjcNumber, nullptr};
const XJHandlerDecl kListingDecl = {nullptr, 0, XJResultType::kCString, nullptr};
const XJHandlerDecl kMonitorDecl = {kMonitorParams, 4, XJResultType::kNone, nullptr};
const XJHandlerDecl kIdentifierDecl = {kIdentifierParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kWithinDecl = {kWithinParams, 3, XJResultType::kBool, nullptr};
// Differs from kIdentifierDecl only in the name of its parameter.
const XJHandlerDecl kStatusDecl = {kRegionIdentifierParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kBeaconDecl = {kBeaconParams, 4, XJResultType::kNone, nullptr};
const XJHandlerDecl kRangeDecl = {kRangeParams, 4, XJResultType::kNone, nullptr};
const XJHandlerDecl kGeocodeDecl = {kGeocodeParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kReverseDecl = {kReverseParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kDistanceDecl = {kDistanceParams, 2, XJResultType::kObjcNumber, nullptr};

// These macros supply the do_handler__ functions that STUB refers to further down. The number
// after the declaration repeats its parameter count, and for handlers with a result the word after
// that names the XJArg member that holds it, which has to suit the declared result type.
XJ_STUB_COMMAND(tambCLStartLocationManager, kStartDecl, 2,
                tambCLStartLocationManager(args[0].text, args[1].integer))
XJ_STUB_BODY(tambCLIsRegionMonitoringAvailable, kBoolDecl, 0, boolean,
             tambCLIsRegionMonitoringAvailable())
XJ_STUB_COMMAND(tambCLStartMonitoringRegion, kMonitorDecl, 4,
                tambCLStartMonitoringRegion(args[0].text, args[1].text, args[2].object,
                                            args[3].object))
XJ_STUB_BODY(tambCLMaximumRegionMonitoringDistance, kNumberDecl, 0, object,
             tambCLMaximumRegionMonitoringDistance())
XJ_STUB_BODY(tambCLMonitoredRegions, kListingDecl, 0, text, tambCLMonitoredRegions())
XJ_STUB_COMMAND(tambCLStopMonitoringRegion, kIdentifierDecl, 1,
                tambCLStopMonitoringRegion(args[0].text))
XJ_STUB_BODY(tambCLCoordinateWithin, kWithinDecl, 3, boolean,
             tambCLCoordinateWithin(args[0].text, args[1].text, args[2].object))
XJ_STUB_COMMAND(tambCLRequestRegionStatus, kStatusDecl, 1, tambCLRequestRegionStatus(args[0].text))
XJ_STUB_COMMAND(tambCLStartMonitoringBeaconRegion, kBeaconDecl, 4,
                tambCLStartMonitoringBeaconRegion(args[0].text, args[1].text, args[2].integer,
                                                  args[3].integer))
XJ_STUB_BODY(tambCLIsBeaconRegionMonitoringAvailable, kBoolDecl, 0, boolean,
             tambCLIsBeaconRegionMonitoringAvailable())
XJ_STUB_BODY(tambCLIsBeaconRegionRangingAvailable, kBoolDecl, 0, boolean,
             tambCLIsBeaconRegionRangingAvailable())
XJ_STUB_COMMAND(tambCLStartRangingBeaconsInRegion, kRangeDecl, 4,
                tambCLStartRangingBeaconsInRegion(args[0].text, args[1].text, args[2].integer,
                                                  args[3].integer))
XJ_STUB_BODY(tambCLMonitoredBeaconRegions, kListingDecl, 0, text, tambCLMonitoredBeaconRegions())
XJ_STUB_BODY(tambCLRangedBeaconRegions, kListingDecl, 0, text, tambCLRangedBeaconRegions())
XJ_STUB_COMMAND(tambCLStopRangingBeaconsInRegion, kIdentifierDecl, 1,
                tambCLStopRangingBeaconsInRegion(args[0].text))
XJ_STUB_COMMAND(tambCLRequestBeaconRegionStatus, kStatusDecl, 1,
                tambCLRequestBeaconRegionStatus(args[0].text))
XJ_STUB_COMMAND(tambCLBroadcastBeacon, kBeaconDecl, 4,
                tambCLBroadcastBeacon(args[0].text, args[1].text, args[2].integer, args[3].integer))
XJ_STUB_BODY(tambCLSignificantLocationChangeMonitoringAvailable, kBoolDecl, 0, boolean,
             tambCLSignificantLocationChangeMonitoringAvailable())
XJ_STUB_COMMAND(tambCLStartMonitoringSignificantLocationChanges, kNoneDecl, 0,
                tambCLStartMonitoringSignificantLocationChanges())
XJ_STUB_COMMAND(tambCLStopMonitoringSignificantLocationChanges, kNoneDecl, 0,
                tambCLStopMonitoringSignificantLocationChanges())
XJ_STUB_COMMAND(tambCLStartMonitoringVisits, kNoneDecl, 0, tambCLStartMonitoringVisits())
XJ_STUB_COMMAND(tambCLStopMonitoringVisits, kNoneDecl, 0, tambCLStopMonitoringVisits())
XJ_STUB_COMMAND(tambCLGeocode, kGeocodeDecl, 1, tambCLGeocode(args[0].text))
XJ_STUB_COMMAND(tambCLReverseGeocode, kReverseDecl, 1, tambCLReverseGeocode(args[0].text))
XJ_STUB_BODY(tambCLDistanceBetween, kDistanceDecl, 2, object,
             tambCLDistanceBetween(args[0].text, args[1].text))

#define STUB(NAME)                                                                   \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, true);            \
    }
STUB(tambCLStartLocationManager)
STUB(tambCLIsRegionMonitoringAvailable)
STUB(tambCLStartMonitoringRegion)
STUB(tambCLMaximumRegionMonitoringDistance)
STUB(tambCLMonitoredRegions)
STUB(tambCLStopMonitoringRegion)
STUB(tambCLCoordinateWithin)
STUB(tambCLRequestRegionStatus)
STUB(tambCLStartMonitoringBeaconRegion)
STUB(tambCLIsBeaconRegionMonitoringAvailable)
STUB(tambCLIsBeaconRegionRangingAvailable)
STUB(tambCLStartRangingBeaconsInRegion)
STUB(tambCLMonitoredBeaconRegions)
STUB(tambCLRangedBeaconRegions)
STUB(tambCLStopRangingBeaconsInRegion)
STUB(tambCLRequestBeaconRegionStatus)
STUB(tambCLBroadcastBeacon)
STUB(tambCLSignificantLocationChangeMonitoringAvailable)
STUB(tambCLStartMonitoringSignificantLocationChanges)
STUB(tambCLStopMonitoringSignificantLocationChanges)
STUB(tambCLStartMonitoringVisits)
STUB(tambCLStopMonitoringVisits)
STUB(tambCLGeocode)
STUB(tambCLReverseGeocode)
STUB(tambCLDistanceBetween)

#define ROW(KIND, NAME) \
    { kQVExternalHandler##KIND, #NAME, handler__##NAME }
const QVExternalHandler kQVExternalHandlers[] = {
    ROW(Command, tambCLStartLocationManager),
    ROW(Function, tambCLIsRegionMonitoringAvailable),
    ROW(Command, tambCLStartMonitoringRegion),
    ROW(Function, tambCLMaximumRegionMonitoringDistance),
    ROW(Function, tambCLMonitoredRegions),
    ROW(Command, tambCLStopMonitoringRegion),
    ROW(Function, tambCLCoordinateWithin),
    ROW(Command, tambCLRequestRegionStatus),
    ROW(Command, tambCLStartMonitoringBeaconRegion),
    ROW(Function, tambCLIsBeaconRegionMonitoringAvailable),
    ROW(Function, tambCLIsBeaconRegionRangingAvailable),
    ROW(Command, tambCLStartRangingBeaconsInRegion),
    ROW(Function, tambCLMonitoredBeaconRegions),
    ROW(Function, tambCLRangedBeaconRegions),
    ROW(Command, tambCLStopRangingBeaconsInRegion),
    ROW(Command, tambCLRequestBeaconRegionStatus),
    ROW(Command, tambCLBroadcastBeacon),
    ROW(Function, tambCLSignificantLocationChangeMonitoringAvailable),
    ROW(Command, tambCLStartMonitoringSignificantLocationChanges),
    ROW(Command, tambCLStopMonitoringSignificantLocationChanges),
    ROW(Command, tambCLStartMonitoringVisits),
    ROW(Command, tambCLStopMonitoringVisits),
    ROW(Command, tambCLGeocode),
    ROW(Command, tambCLReverseGeocode),
    ROW(Function, tambCLDistanceBetween),
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

// There is nothing to prepare: the platform objects are made when a script asks for them.
bool tambCLStartup(void) {
    return true;
}

// Leaves the state as it was before the first start, so the location manager can be started again
// afterwards.
void tambCLShutdown(void) {
    LocationState& state = State();
    if (state.manager != nullptr) {
        // The delegate is cleared before the Release, because the manager may live on if something
        // else holds it and would then call a deleted controller. The peripheral is treated the
        // same way below.
        state.manager->delegate = nullptr;
        state.manager->Release();
        state.manager = nullptr;
    }
#if !TAMB_CL_DESKTOP
    if (state.peripheral != nullptr) {
        state.peripheral->delegate = nullptr;
        state.peripheral->Release();
        state.peripheral = nullptr;
    }
#endif
    // Comes last, once neither platform object points at the controller. It also drops the
    // reference to the script and the stored beacon data; if nothing was started, the pointer is
    // null and delete does nothing.
    delete state.controller;
    state.controller = nullptr;
}

XJ_DEFINE_EXTERNAL(tambCL, kQVExternalHandlers)
