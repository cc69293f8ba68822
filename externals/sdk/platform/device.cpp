/*
 * Answers questions about the simulated device and its screen from the scenario's facts, and plays
 * a framework for attached devices that clients subscribe to. Attach and detach events change the
 * device list and reach subscribers through Notify. A client then connects, starts a session, and
 * transfers and installs an application; sessions need a connection, and services and installs
 * need a session. Devices are reference counted, the two lists of the framework share one lock,
 * and a device carries its scripted outcome from transfer to install.
 */
#include "externals/sdk/platform/device.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "externals/sdk/platform/scripting.h"
#include "externals/sdk/platform/sheets.h"
#include "externals/sdk/platform/simulator.h"

namespace {

// Without a current simulator the fallback itself is the answer, so the getters below have a value
// either way.
std::string Fact(const char* key, const char* fallback) {
    ZPSimulator* simulator = ZPSimulator::Current();
    return simulator != nullptr ? simulator->Fact(key, fallback) : fallback;
}

// What the run changed; the scenario's facts until then.
struct ScreenState {
    std::optional<double> brightness;
    std::optional<bool> status_bar_hidden;
};

ScreenState& State() {
    static ScreenState state;
    return state;
}

}  // namespace

// Only the exact text "tablet" gives a tablet; every other value counts as a phone.
ZPIdiom ZPDevice::Idiom() {
    return Fact("device.idiom", "phone") == "tablet" ? ZPIdiom::kTablet : ZPIdiom::kPhone;
}

std::string ZPDevice::SystemVersion() {
    return Fact("device.version", "9.0");
}

std::string ZPDevice::Name() {
    return Fact("device.name", "Simulated device");
}

std::string ZPDevice::Machine() {
    return Fact("device.machine", "simulated1,1");
}

// Compares part by part as numbers and answers -1, 0 or 1. "9.10" is above "9.9" because 10
// exceeds 9, and "9" equals "9.0" because a missing part counts as 0. The parts must be decimal
// digits, as other characters are not checked.
int ZPDevice::CompareVersions(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        unsigned long x = 0, y = 0;
        while (i < a.size() && a[i] != '.')
            x = x * 10 + static_cast<unsigned long>(a[i++] - '0');
        while (j < b.size() && b[j] != '.')
            y = y * 10 + static_cast<unsigned long>(b[j++] - '0');
        if (x != y) return x < y ? -1 : 1;
        // Each index now stands on a dot or at the end; only a dot is stepped over.
        if (i < a.size()) ++i;
        if (j < b.size()) ++j;
    }
    return 0;
}

ZPRect ZPScreen::Bounds() {
    std::string size = Fact("screen.size", "320,480");
    size_t comma = size.find(',');
    return {0, 0, strtod(size.c_str(), nullptr), strtod(size.c_str() + comma + 1, nullptr)};
}

ZPRect ZPScreen::ApplicationFrame() {
    ZPRect screen = Bounds();
    if (StatusBarHidden()) return screen;
    // The bar's height is both the top offset and the cut in height, so the lower edge stays that
    // of the screen.
    return {0, kStatusBarHeight, screen.width, screen.height - kStatusBarHeight};
}

double ZPScreen::Brightness() {
    // A brightness set during the run takes precedence over the scenario's fact from then on.
    if (State().brightness) return *State().brightness;
    return strtod(Fact("screen.brightness", "0.5").c_str(), nullptr);
}

void ZPScreen::SetBrightness(double value) {
    // Limited to 0 to 1: 1.5 is stored as 1 and -0.2 as 0.
    State().brightness = value < 0 ? 0 : value > 1 ? 1 : value;
}

bool ZPScreen::StatusBarHidden() {
    if (State().status_bar_hidden) return *State().status_bar_hidden;
    return Fact("statusbar.hidden", "false") == "true";
}

void ZPScreen::SetStatusBarHidden(bool hidden) {
    State().status_bar_hidden = hidden;
    ZPRecord(std::string("statusbar hidden ") + (hidden ? "true" : "false"));
}

// ---- The device framework ----

struct AMDevice {
    // Starts with the creator's reference, which for an attached device is the one the framework's
    // list holds.
    std::atomic<uint32_t> references{1};
    std::string udid;
    std::string name;
    // Goes false on detaching, while clients may still hold the object; connecting, transferring
    // and installing then fail.
    bool attached = true;
    bool connected = false;
    // True only while connected is true, since starting needs a connection and disconnecting
    // clears both.
    bool session = false;
    // The scenario's outcome of the install under way, taken when its transfer begins.
    std::string outcome;
};

// The handle a subscriber gets back; its context is passed to the callback as it was given.
struct AMDeviceNotification {
    AMDeviceNotificationCallback callback;
    void* context;
};

// Keeps a copy of the identifier, not the device, so a connection can be closed after the device
// is gone.
struct AMDServiceConnection {
    std::string udid;
};

namespace {

// The framework's own state; the engine thread changes it, the notification thread reads the
// subscriptions while the engine thread waits for it.
struct Framework {
    std::mutex lock;
    // The attached devices, each holding one reference of the framework, in attaching order.
    std::vector<AMDevice*> devices;
    std::vector<AMDeviceNotification*> subscriptions;
};

// Allocated once and never deleted, so it stays usable while other static objects are destroyed at
// exit.
Framework& TheFramework() {
    static Framework* const framework = new Framework;
    return *framework;
}

void Note(const std::string& line) {
    ZPRecord("device " + line);
}

// Runs the subscriptions' callbacks on a thread of the framework's own, as the platform's
// framework does, and waits for them: once this answers, no callback is running.
void Notify(const std::vector<AMDeviceNotification*>& to, AMDevice* device, uint32_t message) {
    if (to.empty()) return;
    // Capturing by reference works because the join below outlasts the thread's use of these
    // locals. The info lives on that thread's stack, so a callback must not keep its address.
    std::thread thread([&] {
        AMDeviceNotificationCallbackInfo info = {device, message};
        for (AMDeviceNotification* subscription : to)
            subscription->callback(&info, subscription->context);
    });
    thread.join();
}

// Hands out a copy so that the lock is free again before callbacks run. A callback that subscribes
// or unsubscribes takes the lock on the other thread, and holding it here while waiting for that
// thread would deadlock.
std::vector<AMDeviceNotification*> Subscriptions() {
    std::lock_guard<std::mutex> hold(TheFramework().lock);
    return TheFramework().subscriptions;
}

// Looks up a fact per device, such as device.abc.paired for the identifier abc; a device without
// one counts as paired.
bool Paired(const AMDevice* device) {
    return Fact(("device." + device->udid + ".paired").c_str(), "true") == "true";
}

// One status dictionary handed to a progress callback.
void Report(AMDeviceProgressCallback callback, void* context, const char* status, int64_t percent) {
    if (callback == nullptr) return;
    // The numbers are the key lengths in bytes and must change with the texts.
    ZPObject* keys[2] = {ZPString::MakeUtf8("Status", 6),
                         ZPString::MakeUtf8("PercentComplete", 15)};
    ZPObject* values[2] = {ZPString::MakeUtf8(status, strlen(status)),
                           ZPNumber::MakeInteger(percent)};
    ZPDictionary* dictionary = ZPDictionary::Make(keys, values, 2);
    // The local references end here, before the callback, which leaves the dictionary's own to
    // keep keys and values alive.
    for (ZPObject* object : {keys[0], keys[1], values[0], values[1]})
        if (object != nullptr) object->Release();
    if (dictionary == nullptr) return;
    (void)callback(dictionary, context);
    // The dictionary is released right after the callback, so a callback that wants it longer must
    // retain it. Its result is ignored and cannot stop the work.
    dictionary->Release();
}

// Uses up the scenario's next "install" answer and reads its first step only; no answer, or one
// without steps, means "ok".
std::string TakeOutcome() {
    ZPSimulator* simulator = ZPSimulator::Current();
    ZPAnswer answer;
    if (simulator == nullptr || !simulator->TakeAnswer("install", answer)) return "ok";
    return answer.steps.empty() ? "ok" : answer.steps[0].text;
}

}  // namespace

int32_t AMDeviceNotificationSubscribe(AMDeviceNotificationCallback callback, uint32_t, uint32_t,
                                      void* context, AMDeviceNotificationRef* r_notification) {
    if (callback == nullptr || r_notification == nullptr) return kAMDInvalidArgumentError;
    auto* subscription = new (std::nothrow) AMDeviceNotification{callback, context};
    if (subscription == nullptr) return kAMDUndefinedError;
    std::vector<AMDevice*> attached;
    {
        // Subscribing and copying the device list under one hold of the lock means a device is
        // either in the copy or attached after the subscription is listed.
        std::lock_guard<std::mutex> hold(TheFramework().lock);
        TheFramework().subscriptions.push_back(subscription);
        attached = TheFramework().devices;
    }
    Note("subscribe");
    // Devices already attached are reported before this function returns, and the caller gets the
    // handle only after those callbacks.
    for (AMDevice* device : attached)
        Notify({subscription}, device, kAMDeviceAttached);
    *r_notification = subscription;
    return kAMDSuccess;
}

int32_t AMDeviceNotificationUnsubscribe(AMDeviceNotificationRef notification) {
    Framework& framework = TheFramework();
    {
        std::lock_guard<std::mutex> hold(framework.lock);
        auto& list = framework.subscriptions;
        // Compares pointers without reading through them, so a null or already removed handle is
        // refused instead of deleted again.
        auto found = std::find(list.begin(), list.end(), notification);
        if (found == list.end()) return kAMDInvalidArgumentError;
        list.erase(found);
    }
    Note("unsubscribe");
    delete notification;
    return kAMDSuccess;
}

ZPString* AMDeviceCopyDeviceIdentifier(AMDeviceRef device) {
    if (device == nullptr || device->udid.empty()) return nullptr;
    return ZPString::MakeUtf8(device->udid.data(), device->udid.size());
}

ZPObject* AMDeviceCopyValue(AMDeviceRef device, ZPString* domain, ZPString* key) {
    if (device == nullptr || key == nullptr) return nullptr;
    std::string name = key->Utf8();
    Note("value " + device->udid + " " + name);
    // Values are read from a connected device only, and of the default domain only this one.
    if (!device->connected || domain != nullptr || name != "DeviceName") return nullptr;
    return ZPString::MakeUtf8(device->name.data(), device->name.size());
}

AMDeviceRef AMDeviceRetain(AMDeviceRef device) {
    if (device != nullptr) device->references.fetch_add(1);
    return device;
}

void AMDeviceRelease(AMDeviceRef device) {
    // fetch_sub gives the count before the subtraction: 2 means one holder is left, 1 means this
    // was the last.
    if (device != nullptr && device->references.fetch_sub(1) == 1) delete device;
}

int32_t AMDeviceConnect(AMDeviceRef device) {
    if (device == nullptr) return kAMDInvalidArgumentError;
    // Noted before the state is checked, here and in the calls below, so refused attempts show in
    // the record too.
    Note("connect " + device->udid);
    if (!device->attached) return kAMDNotConnectedError;
    device->connected = true;
    return kAMDSuccess;
}

int32_t AMDeviceDisconnect(AMDeviceRef device) {
    if (device == nullptr) return kAMDInvalidArgumentError;
    Note("disconnect " + device->udid);
    // Succeeds even without a connection, and ends an open session along with it.
    device->connected = false;
    device->session = false;
    return kAMDSuccess;
}

int32_t AMDeviceIsPaired(AMDeviceRef device) {
    if (device == nullptr) return 0;
    Note("paired " + device->udid);
    return Paired(device) ? 1 : 0;
}

int32_t AMDeviceValidatePairing(AMDeviceRef device) {
    if (device == nullptr) return kAMDInvalidArgumentError;
    Note("validate " + device->udid);
    if (!device->connected) return kAMDNotConnectedError;
    // Needs both facts: the device is paired, and its pairing reads "valid", which is the default.
    // Any other text there gives the pair record error.
    bool valid =
        Paired(device) && Fact(("device." + device->udid + ".pairing").c_str(), "valid") == "valid";
    return valid ? kAMDSuccess : kAMDInvalidPairRecordError;
}

int32_t AMDeviceStartSession(AMDeviceRef device) {
    if (device == nullptr) return kAMDInvalidArgumentError;
    Note("start-session " + device->udid);
    // The connection is checked first, so a device neither connected nor paired is reported as not
    // connected.
    if (!device->connected) return kAMDNotConnectedError;
    if (!Paired(device)) return kAMDInvalidPairRecordError;
    device->session = true;
    return kAMDSuccess;
}

int32_t AMDeviceStopSession(AMDeviceRef device) {
    if (device == nullptr) return kAMDInvalidArgumentError;
    Note("stop-session " + device->udid);
    if (!device->session) return kAMDSessionInactiveError;
    // The connection stays, so a new session can start without connecting again.
    device->session = false;
    return kAMDSuccess;
}

int32_t AMDeviceSecureStartService(AMDeviceRef device, ZPString* service, ZPDictionary*,
                                   AMDServiceConnectionRef* r_connection) {
    if (device == nullptr || service == nullptr || r_connection == nullptr)
        return kAMDInvalidArgumentError;
    Note("start-service " + device->udid + " " + service->Utf8());
    if (!device->session) return kAMDSessionInactiveError;
    // Any service name is accepted. The caller owns the connection and ends it with
    // AMDServiceConnectionInvalidate, which deletes it.
    auto* connection = new (std::nothrow) AMDServiceConnection{device->udid};
    if (connection == nullptr) return kAMDUndefinedError;
    *r_connection = connection;
    return kAMDSuccess;
}

int32_t AMDServiceConnectionInvalidate(AMDServiceConnectionRef connection) {
    if (connection == nullptr) return kAMDInvalidArgumentError;
    Note("close-service " + connection->udid);
    delete connection;
    return kAMDSuccess;
}

int32_t AMDeviceSecureTransferPath(int32_t, AMDeviceRef device, ZPURL* url, ZPDictionary*,
                                   AMDeviceProgressCallback callback, void* context) {
    std::string path = ZPFileURLPath(url);
    if (device == nullptr || path.empty()) return kAMDInvalidArgumentError;
    Note("transfer " + device->udid + " " + ZPPathLastComponent(path));
    // Kept on the device so that transfer and install follow one scripted answer: "codesign" lets
    // the copying pass and fails the install, "transferfail" stops here after the first report.
    // Each transfer takes a fresh answer.
    device->outcome = TakeOutcome();
    Report(callback, context, "PreparingStagingDirectory", 0);
    if (!device->attached || device->outcome == "transferfail") return kAMDUndefinedError;
    for (int64_t percent : {10, 40, 100})
        Report(callback, context, "CopyingFile", percent);
    return kAMDSuccess;
}

int32_t AMDeviceSecureInstallApplication(int32_t, AMDeviceRef device, ZPURL* url, ZPDictionary*,
                                         AMDeviceProgressCallback callback, void* context) {
    std::string path = ZPFileURLPath(url);
    if (device == nullptr || path.empty()) return kAMDInvalidArgumentError;
    Note("install " + device->udid + " " + ZPPathLastComponent(path));
    if (!device->session) return kAMDSessionInactiveError;
    // An empty outcome means no transfer left one, so the install takes its own answer. Clearing
    // it keeps a second install from repeating it; a refusal for lack of a session, just above,
    // leaves it in place.
    std::string outcome = device->outcome.empty() ? TakeOutcome() : device->outcome;
    device->outcome.clear();
    Report(callback, context, "PreflightingApplication", 0);
    // Failures come after the report at 0 percent; any outcome not named here goes on to 50 and
    // 100.
    if (outcome == "codesign") return kAMDApplicationVerificationFailedError;
    if (outcome == "fail" || !device->attached) return kAMDUndefinedError;
    Report(callback, context, "InstallingApplication", 50);
    Report(callback, context, "Complete", 100);
    return kAMDSuccess;
}

void ZPDeviceFrameworkEvent(const ZPEvent& event) {
    // The words are the action, the identifier and, for attach, the name; events of other forms
    // are ignored without a record.
    if (event.verb != "device" || event.words.size() < 2) return;
    Framework& framework = TheFramework();
    const std::string& udid = event.words[1];
    AMDevice* device = nullptr;
    uint32_t message = 0;
    {
        std::lock_guard<std::mutex> hold(framework.lock);
        auto found = std::find_if(framework.devices.begin(), framework.devices.end(),
                                  [&](const AMDevice* d) { return d->udid == udid; });
        if (event.words[0] == "attach" && event.words.size() == 3) {
            // A device attached twice is reported twice, as a new device each time.
            if (found != framework.devices.end()) {
                (*found)->attached = false;
                // Drops only the list's reference; a client still holding the old object finds it
                // no longer attached.
                AMDeviceRelease(*found);
                framework.devices.erase(found);
            }
            device = new (std::nothrow) AMDevice;
            if (device == nullptr) return;
            device->udid = udid;
            device->name = event.words[2];
            framework.devices.push_back(device);
            message = kAMDeviceAttached;
        } else if (event.words[0] == "detach") {
            // The framework reports only the devices it knows.
            if (found == framework.devices.end()) return;
            device = *found;
            device->attached = false;
            // Taken off the list without a release: the list's reference passes to this function,
            // which gives it up at the end.
            framework.devices.erase(found);
            message = kAMDeviceDetached;
        } else {
            return;
        }
    }
    // Recorded before the callbacks, so the calls they make appear after the event that caused
    // them.
    Note(event.words[0] + " " + udid);
    // The callbacks hold no reference of their own: the framework's lasts until they end.
    AMDeviceRetain(device);
    Notify(Subscriptions(), device, message);
    AMDeviceRelease(device);
    // Gives up the reference taken over from the list. Without other holders the count runs 1, 2
    // for the callbacks, 1, then 0 and the device is deleted; after an attach it stops at 1, the
    // list's own.
    if (message == kAMDeviceDetached) AMDeviceRelease(device);
}

void ZPDeviceFrameworkReset() {
    Framework& framework = TheFramework();
    std::vector<AMDevice*> devices;
    {
        std::lock_guard<std::mutex> hold(framework.lock);
        // Empties the list under the lock and releases the devices outside it. Subscriptions stay,
        // and no detach message is sent.
        devices.swap(framework.devices);
    }
    for (AMDevice* device : devices) {
        // Clients may still hold references, and this tells their later calls that the device is
        // gone.
        device->attached = false;
        AMDeviceRelease(device);
    }
}
