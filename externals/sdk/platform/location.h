// STAND-IN(phone-platform): the location manager with its authorization, significant-change
// and visit monitoring, circular and beacon regions (monitored and ranged), the geocoder over the
// scenario's places, distances on the WGS-84 ellipsoid, UUIDs, the pretty-printing JSON writer,
// and the peripheral manager that broadcasts a beacon. The scenario's facts (location.*,
// bluetooth.state, place) and events (location, visit, fail, beacons) drive them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "externals/sdk/platform/maps.h"
#include "externals/sdk/platform/objects.h"
#include "externals/sdk/platform/simulator.h"

namespace zp_location {
// The geodesic distance in metres between two coordinates on the WGS-84 ellipsoid.
ZP_EXPORT double Distance(ZPCoordinate a, ZPCoordinate b);
// The text of a value as the platform's JSON writer pretty-prints it; false for a value it
// cannot write (a number that is not finite, a key that is no string, a kind with no JSON form).
[[nodiscard]] ZP_EXPORT bool JsonPretty(const ZPObject* value, std::string& r_text);
// The 16 bytes of "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (hexadecimal of either case); false
// for any other text.
[[nodiscard]] ZP_EXPORT bool ParseUuid(const std::string& text, std::string& r_bytes);
// The upper-case text of 16 bytes.
ZP_EXPORT std::string UuidString(const std::string& bytes);
}  // namespace zp_location

enum class ZPRegionKind : uint8_t { kCircular, kBeacon };

class ZP_EXPORT ZPRegion : public ZPObject {
public:
    static ZPRegion* MakeCircular(ZPCoordinate center, double radius, std::string identifier);
    // A missing major or minor is -1.
    static ZPRegion* MakeBeacon(std::string uuid_bytes, int32_t major, int32_t minor,
                                std::string identifier);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<region " + identifier + ">"; }

    ZPRegionKind region_kind = ZPRegionKind::kCircular;
    std::string identifier;
    ZPCoordinate center;
    double radius = 0;
    std::string uuid;
    int32_t major = -1, minor = -1;

    // A circle holds the points whose geodesic distance from its centre is at most the radius.
    bool ContainsCoordinate(ZPCoordinate coordinate) const;
    // The advertisement a beacon region gives (measured power: the platform's default).
    std::string PeripheralData() const;
};

struct ZP_EXPORT ZPBeacon {
    std::string uuid;
    int32_t major = 0, minor = 0;
    int32_t proximity = 0;
    int32_t rssi = 0;
    double accuracy = 0;
};

struct ZP_EXPORT ZPVisit {
    ZPCoordinate coordinate;
    // Seconds since 1970; the distant past and future when not known.
    double arrival = 0, departure = 0;
};
inline constexpr double kZPDistantPast = -62135769600.0;
inline constexpr double kZPDistantFuture = 64092211200.0;

enum : int32_t {
    kZPAuthorizationNotDetermined = 0,
    kZPAuthorizationRestricted = 1,
    kZPAuthorizationDenied = 2,
    kZPAuthorizationAlways = 3,
    kZPAuthorizationWhenInUse = 4
};
enum : int32_t { kZPRegionStateUnknown = 0, kZPRegionStateInside = 1, kZPRegionStateOutside = 2 };

class ZPLocationManager;

class ZP_EXPORT ZPLocationManagerDelegate {
public:
    virtual ~ZPLocationManagerDelegate() = default;
    virtual void DidChangeAuthorization(ZPLocationManager&, int32_t) {}
    virtual void DidUpdateLocation(ZPLocationManager&, ZPCoordinate, bool, ZPCoordinate) {}
    virtual void DidFail(ZPLocationManager&, const std::string&) {}
    virtual void DidVisit(ZPLocationManager&, const ZPVisit&) {}
    virtual void DidEnterRegion(ZPLocationManager&, ZPRegion*) {}
    virtual void DidExitRegion(ZPLocationManager&, ZPRegion*) {}
    virtual void MonitoringDidFail(ZPLocationManager&, ZPRegion*, const std::string&) {}
    virtual void DidDetermineState(ZPLocationManager&, int32_t, ZPRegion*) {}
    virtual void DidStartMonitoring(ZPLocationManager&, ZPRegion*) {}
    virtual void DidRangeBeacons(ZPLocationManager&, const std::vector<ZPBeacon>&, ZPRegion*) {}
    virtual void RangingDidFail(ZPLocationManager&, ZPRegion*, const std::string&) {}
};

class ZP_EXPORT ZPLocationManager final : public ZPObject {
public:
    static ZPLocationManager* Make();
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<location manager>"; }

    // The framework's classes by name, as the system version has them ("CLLocationManager",
    // "CLLocation", "CLGeocoder", "CLCircularRegion", "CLBeaconRegion"); none of them when the
    // scenario sets location.framework absent.
    static bool ClassExists(const std::string& name);
    // Whether the system version's managers answer the selector ("startMonitoringVisits",
    // "stopMonitoringVisits", "maximumRegionMonitoringDistance", "isMonitoringAvailableForClass:",
    // "isRangingAvailable").
    static bool RespondsTo(const std::string& selector);
    // What the platform offers, from the scenario (all offered unless it says "false").
    static bool SignificantChangesAvailable();
    static bool VisitsAvailable();
    static bool RegionMonitoringAvailable();
    static bool BeaconMonitoringAvailable();
    static bool RangingAvailable();

    // Not retained.
    ZPLocationManagerDelegate* delegate = nullptr;
    std::string purpose;
    void RequestAlwaysAuthorization();
    void RequestWhenInUseAuthorization();
    void StartMonitoringSignificantLocationChanges();
    void StopMonitoringSignificantLocationChanges();
    void StartMonitoringVisits();
    void StopMonitoringVisits();
    double MaximumRegionMonitoringDistance() const;

    // In the order they were started; each retained.
    const std::vector<ZPRegion*>& MonitoredRegions() const { return monitored_; }
    const std::vector<ZPRegion*>& RangedRegions() const { return ranged_; }
    // A region of the same identifier is replaced. Regions the platform does not monitor
    // (location.regions or location.beacons false, a circle wider than location.maxregion) and
    // ranging it does not offer (location.ranging false) fail at once and are not kept.
    void StartMonitoring(ZPRegion* region, double desired_accuracy = -1);
    void StopMonitoring(ZPRegion* region);
    void StartRanging(ZPRegion* region);
    void StopRanging(ZPRegion* region);
    void RequestState(ZPRegion* region);

    // The scenario's events.
    void Deliver(const ZPEvent& event);

protected:
    ~ZPLocationManager() override;

private:
    ZPLocationManager() = default;
    void Authorize(bool always);
    int32_t StateFor(const ZPRegion* region) const;
    bool Matches(const ZPRegion* region, const ZPBeacon& beacon) const;

    bool significant_ = false;
    bool visits_ = false;
    bool has_location_ = false;
    ZPCoordinate location_;
    std::vector<ZPBeacon> beacons_;
    std::vector<ZPRegion*> monitored_;
    std::vector<ZPRegion*> ranged_;
    // The last state of each monitored region, by identifier, for its entries and exits.
    std::vector<std::pair<std::string, int32_t>> states_;
    bool authorization_asked_ = false;
};

// A place the geocoder knows: its name, coordinate and address in the scenario's order.
struct ZP_EXPORT ZPPlacemark {
    std::string name;
    ZPCoordinate coordinate;
    std::vector<std::pair<std::string, std::string>> address;
};

// The geocoder answers on the run loop: forward geocoding gives the places whose name or an
// address value holds the text (any case), in the scenario's order; reverse geocoding the places
// within 1000 m, nearest first.
ZP_EXPORT void ZPGeocodeAddress(const std::string& text,
                                std::function<void(const std::vector<ZPPlacemark>&)> completion);
ZP_EXPORT void ZPReverseGeocode(ZPCoordinate coordinate,
                                std::function<void(const std::vector<ZPPlacemark>&)> completion);

class ZPPeripheralManager;

class ZP_EXPORT ZPPeripheralManagerDelegate {
public:
    virtual ~ZPPeripheralManagerDelegate() = default;
    virtual void DidUpdateState(ZPPeripheralManager&) = 0;
};

enum : int32_t { kZPBluetoothPoweredOff = 4, kZPBluetoothPoweredOn = 5 };

// Its state comes from the scenario and is reported a moment after it is made.
class ZP_EXPORT ZPPeripheralManager final : public ZPObject {
public:
    static ZPPeripheralManager* Make(ZPPeripheralManagerDelegate* delegate);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<peripheral manager>"; }
    // Not retained; cleared before the owner goes.
    ZPPeripheralManagerDelegate* delegate = nullptr;
    int32_t State() const { return state_; }
    bool IsAdvertising() const { return advertising_; }
    void StartAdvertising(const std::string& data);
    void StopAdvertising();

private:
    int32_t state_ = 0;
    bool advertising_ = false;
};

// The scenario's location events, to every live manager.
ZP_EXPORT void ZPLocationEvent(const ZPEvent& event);
