// STAND-IN(phone-platform): the device and its main screen, as the scenario's facts set them.
#pragma once

#include <cstdint>
#include <string>

#include "externals/sdk/platform/objects.h"

struct ZPRect {
    double x = 0, y = 0, width = 0, height = 0;
    double Right() const { return x + width; }
    double Bottom() const { return y + height; }
    bool Contains(double px, double py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

enum class ZPIdiom : int { kPhone = 0, kTablet = 1 };

class ZP_EXPORT ZPDevice {
public:
    static ZPIdiom Idiom();
    static std::string SystemVersion();
    static std::string Name();
    static std::string Machine();
    // Versions compared numerically, part by part ("10.0" after "9.3"): -1, 0 or 1.
    static int CompareVersions(const std::string& a, const std::string& b);
    // The system version compared with `version`.
    static bool VersionAtLeast(const std::string& version) {
        return CompareVersions(SystemVersion(), version) >= 0;
    }
};

class ZP_EXPORT ZPScreen {
public:
    static constexpr double kStatusBarHeight = 20;
    // The main screen, in points (320 by 480 unless the scenario sets screen.size).
    static ZPRect Bounds();
    // The screen less the status bar when it shows.
    static ZPRect ApplicationFrame();
    static double Brightness();
    static void SetBrightness(double value);
    static bool StatusBarHidden();
    static void SetStatusBarHidden(bool hidden);
};

// STAND-IN(phone-platform): the desktop's private device framework, over the devices the
// scenario attaches and detaches ("at MS device attach UDID NAME", "at MS device detach UDID"),
// their pairing facts ("device.UDID.paired", "device.UDID.pairing") and the outcomes of installs
// ("answer install ok|codesign|fail|transferfail"). Every call is written to the record.
struct ZPEvent;
class ZPURL;
struct AMDevice;
struct AMDeviceNotification;
struct AMDServiceConnection;
typedef AMDevice* AMDeviceRef;
typedef AMDeviceNotification* AMDeviceNotificationRef;
typedef AMDServiceConnection* AMDServiceConnectionRef;

enum : uint32_t { kAMDeviceAttached = 1, kAMDeviceDetached = 2 };
// The framework's answers: 0 is success.
enum : int32_t {
    kAMDSuccess = 0,
    kAMDUndefinedError = static_cast<int32_t>(0xE8000001),
    kAMDInvalidArgumentError = static_cast<int32_t>(0xE8000007),
    kAMDNotConnectedError = static_cast<int32_t>(0xE800000A),
    kAMDSessionInactiveError = static_cast<int32_t>(0xE800001E),
    kAMDInvalidPairRecordError = static_cast<int32_t>(0xE8000025),
    kAMDApplicationVerificationFailedError = static_cast<int32_t>(0xE8008015),
};

struct AMDeviceNotificationCallbackInfo {
    AMDeviceRef device;
    uint32_t message;
};
// Called on the framework's notification thread, never on the engine thread.
typedef void (*AMDeviceNotificationCallback)(const AMDeviceNotificationCallbackInfo* info,
                                             void* context);
// Given the status dictionary ("Status", "PercentComplete"); answers 0.
typedef int32_t (*AMDeviceProgressCallback)(ZPDictionary* status, void* context);

// The devices attached before the subscription are reported at once.
ZP_EXPORT int32_t AMDeviceNotificationSubscribe(AMDeviceNotificationCallback callback,
                                                uint32_t unused0, uint32_t unused1, void* context,
                                                AMDeviceNotificationRef* r_notification);
// Once it answers, no callback of the subscription runs or is running.
ZP_EXPORT int32_t AMDeviceNotificationUnsubscribe(AMDeviceNotificationRef notification);
// The caller releases what the Copy calls give.
ZP_EXPORT ZPString* AMDeviceCopyDeviceIdentifier(AMDeviceRef device);
ZP_EXPORT ZPObject* AMDeviceCopyValue(AMDeviceRef device, ZPString* domain, ZPString* key);
ZP_EXPORT AMDeviceRef AMDeviceRetain(AMDeviceRef device);
ZP_EXPORT void AMDeviceRelease(AMDeviceRef device);
ZP_EXPORT int32_t AMDeviceConnect(AMDeviceRef device);
ZP_EXPORT int32_t AMDeviceDisconnect(AMDeviceRef device);
// Non-zero when paired.
ZP_EXPORT int32_t AMDeviceIsPaired(AMDeviceRef device);
ZP_EXPORT int32_t AMDeviceValidatePairing(AMDeviceRef device);
ZP_EXPORT int32_t AMDeviceStartSession(AMDeviceRef device);
ZP_EXPORT int32_t AMDeviceStopSession(AMDeviceRef device);
ZP_EXPORT int32_t AMDeviceSecureStartService(AMDeviceRef device, ZPString* service,
                                             ZPDictionary* options,
                                             AMDServiceConnectionRef* r_connection);
ZP_EXPORT int32_t AMDServiceConnectionInvalidate(AMDServiceConnectionRef connection);
ZP_EXPORT int32_t AMDeviceSecureTransferPath(int32_t unused, AMDeviceRef device, ZPURL* url,
                                             ZPDictionary* options,
                                             AMDeviceProgressCallback callback, void* context);
ZP_EXPORT int32_t AMDeviceSecureInstallApplication(int32_t unused, AMDeviceRef device, ZPURL* url,
                                                   ZPDictionary* options,
                                                   AMDeviceProgressCallback callback,
                                                   void* context);
// A scenario event of the verb "device", from the simulator.
ZP_EXPORT void ZPDeviceFrameworkEvent(const ZPEvent& event);
// Forgets every device (the last external stopped; a test begins).
ZP_EXPORT void ZPDeviceFrameworkReset();
