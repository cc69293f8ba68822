// tambBLE: Bluetooth LE in both roles. As a central it scans, connects and reads, writes and
// follows the attributes of remote peripherals; as a peripheral it publishes the script's local
// services and answers remote centrals. One delegate serves both managers and posts every
// result to the object that created it.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "externals/device/tambBLE/requests.h"
#include "externals/sdk/platform/bluetooth.h"
#include "externals/sdk/platform/device.h"
#include "externals/sdk/platform/encodings.h"
#include "externals/sdk/platform/simulator.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"

namespace {

// Indexed by the manager's state number, so the order matters. Both state callbacks test for 0 to
// 5 before indexing; a word added here needs those bounds changed too.
const char* const kStateWords[] = {"unknown",      "resetting",   "unsupported",
                                   "unauthorized", "powered off", "powered on"};

// Hands the creating reference to the current autorelease pool, so the caller need not release the
// object. Null passes through. A caller that keeps the object beyond the pool's life must retain
// it.
template <typename T>
T* Pooled(T* object) {
    if (object != nullptr) object->Autorelease();
    return object;
}

// When no string can be made from the bytes, an empty one takes its place, so a posted message is
// not lost over one bad text.
ZPString* Text(const std::string& utf8) {
    ZPString* string = ZPString::MakeUtf8(utf8.data(), utf8.size());
    return Pooled(string != nullptr ? string : ZPString::MakeUtf8("", 0));
}

// Builds the data from the pointer and the size, so zero bytes inside the value survive.
ZPData* Bytes(const std::string& bytes) {
    return Pooled(ZPData::Make(bytes.data(), bytes.size()));
}

// A missing name, value or state word goes as empty: the support layer refuses a null object
// and would drop the whole message.
ZPString* NoText() {
    return Text("");
}

ZPData* NoBytes() {
    return Bytes("");
}

// The parameter is 64 bits wide, so the 32-bit signal strengths passed to it widen without loss.
ZPNumber* Number(int64_t value) {
    return Pooled(ZPNumber::MakeInteger(value));
}

// Turns raw bytes into readable text for the log lines, by way of UTF-16. Bytes that give no
// string read as empty. The values sent or posted do not pass through here.
std::string MacRoman(const std::string& bytes) {
    ZPString* text = ZPString::MakeUtf16(ZPDecodeMacRoman(bytes));
    std::string utf8 = text != nullptr ? text->Utf8() : "";
    if (text != nullptr) text->Release();
    return utf8;
}

// One UUID to a line with no line end after the last, the form in which scripts receive lists: two
// UUIDs give one line end, and an empty list gives an empty text.
std::string Lines(const std::vector<ZPBTUUID>& uuids) {
    std::string text;
    for (size_t i = 0; i < uuids.size(); ++i)
        text += (i == 0 ? "" : "\n") + uuids[i].String();
    return text;
}

// Works for services, characteristics and descriptors alike, as it needs only pointers to things
// with a uuid.
template <typename List>
std::string UUIDLines(const List& attributes) {
    std::vector<ZPBTUUID> uuids;
    for (const auto& attribute : attributes)
        uuids.push_back(attribute->uuid);
    return Lines(uuids);
}

// False, with the handler failed, when the text does not parse.
bool ParseUUID(const char* text, ZPBTUUID& r_uuid) {
    std::string problem;
    if (ZPBTUUID::Parse(text, r_uuid, problem)) return true;
    XJExceptionRaise("uuid %s did not parse %s", text, problem.c_str());
    return false;
}

// The lines as UUIDs; false, with the handler failed, at the first that does not parse. An
// empty text is no filter.
bool ParseUUIDList(const char* text, std::unique_ptr<std::vector<ZPBTUUID>>& r_list) {
    // Null and a list mean different things to callers: null, left by this reset for an empty
    // text, is passed on as no filter, while a list restricts the request. After a failure the
    // list may be partly filled and must not be used.
    r_list.reset();
    if (*text == '\0') return true;
    r_list = std::make_unique<std::vector<ZPBTUUID>>();
    for (const std::string& line : XJSplitText(text, '\n')) {
        ZPBTUUID uuid;
        if (!ParseUUID(line.c_str(), uuid)) return false;
        r_list->push_back(uuid);
    }
    return true;
}

// Receives the callbacks of both managers and of each discovered peripheral, and turns them into
// messages to one script object. It also holds what the handlers look up by text: peripherals
// seen, their service data and the local services. Most callbacks build their arguments inside a
// pool of their own, so the temporaries go when the callback ends.
class ManagerDelegate final : public ZPBTCentralManagerDelegate,
                              public ZPBTPeripheralManagerDelegate,
                              public ZPBTPeripheralDelegate {
public:
    // The object whose script was running when the delegate was made. The reference is held until
    // the destructor, and the messages go there whichever object calls later handlers.
    XJObjectRef me = nullptr;
    // Keyed by identifier, and the only way from a script's text to a peripheral. A peripheral
    // enters at its first discovery and leaves when it disconnects; after that the handlers ignore
    // its identifier until a scan finds it again.
    std::map<std::string, ZPBTPeripheralRef> foundPeripherals;
    // Nothing fills it: centrals are named to scripts by their identifiers only.
    std::map<std::string, std::string> foundCentrals;
    // Local services by the script's UUID text.
    std::map<std::string, ZPBTServiceRef> services;
    // The service data of each peripheral's latest advertisement that carried one.
    std::map<std::string, std::vector<std::pair<ZPBTUUID, std::string>>> foundServiceData;
    // Borrowed from BLEState and set by initDelegate just after the manager is made. The request
    // callbacks use it without a test, so no request may be handled before then.
    ZPBTPeripheralManager* peripheralManager = nullptr;

    ManagerDelegate() { (void)XJContextMe(&me); }
    ~ManagerDelegate() override {
        if (me != nullptr) (void)XJObjectRelease(me);
    }

    // Null for an identifier that was not discovered or has since disconnected.
    ZPBTPeripheralRef PeripheralWithIdentifier(const std::string& id) const {
        auto found = foundPeripherals.find(id);
        return found != foundPeripherals.end() ? found->second : nullptr;
    }

    // The first characteristic of the local services with the UUID, in key order.
    ZPBTCharacteristicRef FindCharacteristicWithUUID(const ZPBTUUID& uuid) const {
        // The service plays no part in the match. If two local services hold a characteristic with
        // the same UUID, remote requests reach the one whose service has the lower key text.
        for (const auto& [key, service] : services)
            for (const ZPBTCharacteristicRef& characteristic : service->characteristics)
                if (characteristic->uuid == uuid) return characteristic;
        return nullptr;
    }

    // The signature has one letter for each argument, in order: S for a string, N for a number, D
    // for data. A change to the arguments needs the same change there. The pool here does not
    // cover the arguments, which exist before the body starts, and that is why the callers push
    // one as well.
    template <typename... Args>
    void Post(const char* message, const char* signature, Args... args) {
        if (me == nullptr) return;
        ZPPoolPush();
        (void)XJObjectPost(me, message, signature, args...);
        ZPPoolPop();
    }

    // ---- The central role ----
    void CentralManagerDidUpdateState(int32_t state) override {
        ZPPoolPush();
        Post("tambBLECentralManagerDidUpdateState", "S",
             state >= 0 && state < 6 ? Text(kStateWords[state]) : NoText());
        ZPPoolPop();
    }
    void DidDiscoverPeripheral(const ZPBTPeripheralRef& peripheral,
                               const ZPBTAdvertisement& advertisement) override {
        ZPLog("didDiscoverPeripheral");
        const std::string& id = peripheral->Identifier();
        // Only the first sighting takes the peripheral in and makes this object its delegate.
        // Later advertisements keep the stored reference but still post a message each.
        if (foundPeripherals.count(id) == 0) {
            peripheral->SetDelegate(this);
            foundPeripherals[id] = peripheral;
        }
        // The old entry goes first, so an advertisement without service data leaves none behind
        // for tambBLEPeripheralServiceAdvertisementData to find.
        foundServiceData.erase(id);
        if (advertisement.has_service_data) foundServiceData[id] = advertisement.service_data;
        ZPPoolPush();
        // The arguments are identifier, name, signal strength, transmit power, advertised service
        // UUIDs by line and manufacturer data. A transmit power that was not advertised goes as 0,
        // which a script cannot tell from a reported 0.
        Post("tambBLEDidDiscoverPeripheral", "SSNNSD", Text(id),
             peripheral->HasName() ? Text(peripheral->Name()) : NoText(),
             Number(advertisement.rssi),
             Number(advertisement.has_tx_power ? advertisement.tx_power : 0),
             Text(Lines(advertisement.services)),
             advertisement.has_manufacturer ? Bytes(advertisement.manufacturer) : NoBytes());
        ZPPoolPop();
    }
    void DidConnectPeripheral(const ZPBTPeripheralRef& peripheral) override {
        ZPLog("didConnectPeripheral");
        PostText("tambBLEDidConnectPeripheral", peripheral->Identifier());
    }
    void DidFailToConnectPeripheral(const ZPBTPeripheralRef& peripheral,
                                    const std::string&) override {
        ZPLog("didFailToConnectPeripheral");
        // Only the identifier is posted; the error text stays out. The peripheral remains in
        // foundPeripherals, so a script can try to connect again.
        PostText("tambBLEDidFailToConnectPeripheral", peripheral->Identifier());
    }
    void DidDisconnectPeripheral(const ZPBTPeripheralRef& peripheral, const std::string&) override {
        ZPLog("didDisconnectPeripheral");
        // A copy, not a reference: the erase below may drop the last hold on the peripheral, and
        // with it the text the identifier refers to.
        const std::string id = peripheral->Identifier();
        // A peripheral no longer in the map is passed over without a message, so a second
        // disconnect for the same one is silent.
        if (foundPeripherals.count(id) == 0) return;
        PostText("tambBLEDidDisconnectPeripheral", id);
        foundPeripherals.erase(id);
    }
    void DidDiscoverServices(ZPBTPeripheral& peripheral, const std::string& error) override {
        ZPLog("didDiscoverServices");
        ZPPoolPush();
        // Sends all the services the peripheral lists at this point, not just those the latest
        // request asked for. The error text goes along in the same message.
        Post("tambBLEPeripheralDidDiscoverServices", "SSS", Text(peripheral.Identifier()),
             Text(UUIDLines(peripheral.Services())), Text(error));
        ZPPoolPop();
    }
    void DidDiscoverIncludedServices(ZPBTPeripheral& peripheral, const ZPBTServiceRef& service,
                                     const std::string& error) override {
        ZPLog("didDiscoverIncludedServicesForService");
        ZPPoolPush();
        // The service's own UUID comes before the list, so a script can match the answer to the
        // service it asked about.
        Post("tambBLEPeripheralDidDiscoverIncludedServicesForService", "SSSS",
             Text(peripheral.Identifier()), Text(service->uuid.String()),
             Text(UUIDLines(service->included)), Text(error));
        ZPPoolPop();
    }
    void DidDiscoverCharacteristics(ZPBTPeripheral& peripheral, const ZPBTServiceRef& service,
                                    const std::string& error) override {
        ZPLog("didDiscoverCharacteristicsForService");
        ZPPoolPush();
        // Names the service but not whether it is top-level or included; findServiceForPeripheral
        // covers both when the script uses the UUID next.
        Post("tambBLEPeripheralDidDiscoverCharacteristicsForService", "SSSS",
             Text(peripheral.Identifier()), Text(service->uuid.String()),
             Text(UUIDLines(service->characteristics)), Text(error));
        ZPPoolPop();
    }
    void DidDiscoverDescriptors(ZPBTPeripheral& peripheral,
                                const ZPBTCharacteristicRef& characteristic,
                                const std::string& error) override {
        ZPLog("didDiscoverDescriptorsForCharacteristic");
        ZPPoolPush();
        // Only peripheral and characteristic are named, not the service, so a script with the same
        // characteristic UUID under two services cannot tell them apart from this message.
        Post("tambBLEPeripheralDidDiscoverDescriptorsForCharacteristic", "SSSS",
             Text(peripheral.Identifier()), Text(characteristic->uuid.String()),
             Text(UUIDLines(characteristic->descriptors)), Text(error));
        ZPPoolPop();
    }
    void DidUpdateNotificationState(ZPBTPeripheral& peripheral,
                                    const ZPBTCharacteristicRef& characteristic,
                                    const std::string& error) override {
        ZPLog("didUpdateNotificationStateForCharacteristic");
        ZPPoolPush();
        // Carries no on or off state: the script learns that a change was handled, and the error
        // text if there was one.
        Post("tambBLEPeripheralDidUpdateNotificationStateForCharacteristic", "SSS",
             Text(peripheral.Identifier()), Text(characteristic->uuid.String()), Text(error));
        ZPPoolPop();
    }
    void DidUpdateValue(ZPBTPeripheral& peripheral, const ZPBTCharacteristicRef& characteristic,
                        const std::string& error) override {
        ZPLog("didUpdateValueForCharacteristic");
        ZPPoolPush();
        // A characteristic without a value sends empty data, the same as one whose value has no
        // bytes.
        Post("tambBLEPeripheralDidUpdateValueForCharacteristic", "SSDS",
             Text(peripheral.Identifier()), Text(characteristic->uuid.String()),
             characteristic->has_value ? Bytes(characteristic->value) : NoBytes(), Text(error));
        ZPPoolPop();
    }
    void DidUpdateDescriptorValue(ZPBTPeripheral& peripheral,
                                  const std::shared_ptr<ZPBTDescriptor>& descriptor,
                                  const std::string& error) override {
        ZPLog("didUpdateValueForDescriptor");
        ZPPoolPush();
        // Identified by the descriptor's UUID alone; neither its characteristic nor its service is
        // in the message.
        Post("tambBLEPeripheralDidUpdateValueForDescriptor", "SSDS", Text(peripheral.Identifier()),
             Text(descriptor->uuid.String()), Bytes(descriptor->value), Text(error));
        ZPPoolPop();
    }
    void DidWriteValue(ZPBTPeripheral& peripheral, const ZPBTCharacteristicRef& characteristic,
                       const std::string& error) override {
        ZPLog("didWriteValueForCharacteristic");
        ZPPoolPush();
        // The written value is not repeated. A script that writes several values to one
        // characteristic has to keep track of them itself.
        Post("tambBLEPeripheralDidWriteValueForCharacteristic", "SSS",
             Text(peripheral.Identifier()), Text(characteristic->uuid.String()), Text(error));
        ZPPoolPop();
    }
    void DidWriteDescriptorValue(ZPBTPeripheral& peripheral,
                                 const std::shared_ptr<ZPBTDescriptor>& descriptor,
                                 const std::string& error) override {
        ZPLog("didWriteValueForDescriptor");
        ZPPoolPush();
        Post("tambBLEPeripheralDidWriteValueForDescriptor", "SSS", Text(peripheral.Identifier()),
             Text(descriptor->uuid.String()), Text(error));
        ZPPoolPop();
    }
    void DidUpdateName(ZPBTPeripheral& peripheral) override {
        ZPLog("peripheralDidUpdateName");
        ZPPoolPush();
        // A peripheral that has lost its name is reported with an empty one, so the message still
        // arrives with both arguments.
        Post("tambBLEPeripheralDidUpdateName", "SS", Text(peripheral.Identifier()),
             peripheral.HasName() ? Text(peripheral.Name()) : NoText());
        ZPPoolPop();
    }
    void DidReadRSSI(ZPBTPeripheral& peripheral, int32_t rssi, const std::string& error) override {
        ZPLog("didReadRSSI");
        ZPPoolPush();
        // Posted under DidUpdateRSSI although the callback is a read result; scripts handle it by
        // the posted name.
        Post("tambBLEPeripheralDidUpdateRSSI", "SNS", Text(peripheral.Identifier()), Number(rssi),
             Text(error));
        ZPPoolPop();
    }

    // ---- The peripheral role ----
    void PeripheralManagerDidUpdateState(int32_t state) override {
        ZPPoolPush();
        Post("tambBLEPeripheralManagerDidUpdateState", "S",
             state >= 0 && state < 6 ? Text(kStateWords[state]) : NoText());
        ZPPoolPop();
    }
    void DidStartAdvertising(const std::string& error) override {
        ZPLog("peripheralManagerDidStartAdvertising");
        // The error text is the only argument, and the message is posted whether or not there is
        // an error, so the script has to look at it.
        PostText("tambBLEPeripheralManagerDidStartAdvertising", error);
    }
    void DidAddService(const ZPBTServiceRef& service, const std::string& error) override {
        ZPLog("didAddService");
        ZPPoolPush();
        Post("tambBLEPeripheralManagerDidAddService", "SS", Text(service->uuid.String()),
             Text(error));
        ZPPoolPop();
    }
    void DidSubscribe(const std::string& central, const ZPBTUUID& characteristic) override {
        ZPLog("didSubscribeToCharacteristic");
        ZPPoolPush();
        // The central's identifier comes first, then the characteristic's UUID. The subscription
        // is not recorded here.
        Post("tambBLECentralDidSubscribeToCharacteristic", "SS", Text(central),
             Text(characteristic.String()));
        ZPPoolPop();
    }
    void DidUnsubscribe(const std::string& central, const ZPBTUUID& characteristic) override {
        ZPLog("didUnsubscribeFromCharacteristic");
        ZPPoolPush();
        // The message name has To where the log line has From; scripts receive it under this exact
        // spelling.
        Post("tambBLECentralDidUnsubscribeToCharacteristic", "SS", Text(central),
             Text(characteristic.String()));
        ZPPoolPop();
    }
    void DidReceiveRead(ZPBTATTRequest& request) override {
        ZPLog("didReceiveReadRequest");
        // The request is answered from the stored value without asking the script. With 5 bytes
        // stored, offset 2 gives the last 3, offset 5 gives an empty success and offset 6 is
        // refused. A UUID found in no local service answers attribute not found.
        int32_t code =
            tamb_ble::AnswerRead(FindCharacteristicWithUUID(request.characteristic).get(), request);
        peripheralManager->RespondToRequest(request, code, true);
    }
    void DidReceiveWrites(std::vector<ZPBTATTRequest>& requests) override {
        // Collected into one log line before anything is applied, so the log shows the whole batch
        // as it arrived, refused writes included.
        std::string described;
        for (const ZPBTATTRequest& request : requests)
            described += (described.empty() ? "" : ", ") + request.characteristic.String() + " " +
                         ZPHexOf(request.value) + " at " + std::to_string(request.offset);
        ZPLog("didReceiveWriteRequests (" + described + ")");
        // In order, each write seeing the result of the one before. With "ABCD" stored, "xy" at 2
        // gives "ABxy", and a following "z" at 4 gives "ABxyz".
        for (ZPBTATTRequest& request : requests) {
            ZPBTCharacteristicRef characteristic =
                FindCharacteristicWithUUID(request.characteristic);
            int32_t code = tamb_ble::AnswerWrite(characteristic.get(), request);
            if (code == kZPBTSuccess) {
                ZPLog("value <" + ZPHexOf(characteristic->value) + ">, " +
                      MacRoman(characteristic->value));
                ZPPoolPush();
                // Posts the whole value as it stands after this write, not only the bytes that
                // were written. A refused write leaves the value alone and posts nothing.
                Post("tambBLECentralDidUpdateValueForCharacteristic", "SSD", Text(request.central),
                     Text(request.characteristic.String()), Bytes(characteristic->value));
                ZPPoolPop();
            }
            peripheralManager->RespondToRequest(request, code, false);
        }
    }

private:
    // For messages with a single text argument. It pushes the pool that the argument needs, so
    // callers do without one.
    void PostText(const char* message, const std::string& text) {
        ZPPoolPush();
        Post(message, "S", Text(text));
        ZPPoolPop();
    }
};

// The three pointers are set together by initDelegate and cleared together at shutdown. Once one
// is set the others are too, which is why handlers test just the one they have at hand.
struct BLEState {
    ManagerDelegate* s_delegate = nullptr;
    ZPBTCentralManager* s_central_manager = nullptr;
    ZPBTPeripheralManager* s_peripheral_manager = nullptr;
};

// Made at the first call and shared by all the handlers.
BLEState& State() {
    static BLEState state;
    return state;
}

void initDelegate() {
    BLEState& state = State();
    // Only the first call does anything. The object that makes it becomes the receiver of the
    // messages until shutdown, even when other objects call the creating handlers later.
    if (state.s_delegate != nullptr) return;
    // The delegate has to exist before the managers, as both are constructed with it. It gets the
    // peripheral manager back last, for answering requests.
    state.s_delegate = new ManagerDelegate;
    state.s_central_manager = new ZPBTCentralManager(state.s_delegate);
    state.s_peripheral_manager = new ZPBTPeripheralManager(state.s_delegate);
    state.s_delegate->peripheralManager = state.s_peripheral_manager;
}

// Null before the managers exist and for an identifier not in the map. A result therefore proves
// that the central manager exists, and callers use it without another test.
ZPBTPeripheralRef KnownPeripheral(const char* id) {
    ManagerDelegate* delegate = State().s_delegate;
    return delegate != nullptr ? delegate->PeripheralWithIdentifier(id) : nullptr;
}

// The first discovered service with the UUID, each service's included services searched
// before the next service.
ZPBTServiceRef SearchService(const std::vector<ZPBTServiceRef>& services, const ZPBTUUID& uuid,
                             int depth) {
    // With services A and C, where A includes B, the order is A, B, C. The outer call passes depth
    // 0 and recursion stops at 8, so a service more than eight inclusions down is not found.
    for (const ZPBTServiceRef& service : services) {
        if (service->uuid == uuid) return service;
        // Included services may include each other; the depth bounds a cycle.
        if (depth < 8)
            if (ZPBTServiceRef found = SearchService(service->included, uuid, depth + 1))
                return found;
    }
    return nullptr;
}

// Steps 1 and 2: false when the handler failed (a text did not parse).
bool findServiceForPeripheral(const char* pUUID, const char* pService,
                              ZPBTPeripheralRef& r_peripheral, ZPBTServiceRef& r_service) {
    ZPBTUUID uuid;
    // Parsed before the peripheral is looked up, so a malformed UUID raises an error even when the
    // peripheral is unknown. An unknown peripheral or service is no error: the result is true with
    // r_service null.
    if (!ParseUUID(pService, uuid)) return false;
    r_peripheral = KnownPeripheral(pUUID);
    r_service =
        r_peripheral != nullptr ? SearchService(r_peripheral->Services(), uuid, 0) : nullptr;
    return true;
}

// Adds the characteristic to the service search. False still means only that a text did not parse.
// When it returns true, a characteristic that is not null implies a peripheral that is not null,
// so callers test the characteristic alone.
bool findCharacteristicForPeripheralService(const char* pUUID, const char* pService,
                                            const char* pCharacteristic,
                                            ZPBTPeripheralRef& r_peripheral,
                                            ZPBTCharacteristicRef& r_characteristic) {
    ZPBTUUID uuid;
    // Checked before the service text, so when both are malformed the error names the
    // characteristic.
    if (!ParseUUID(pCharacteristic, uuid)) return false;
    ZPBTServiceRef service;
    if (!findServiceForPeripheral(pUUID, pService, r_peripheral, service)) return false;
    // Cleared before the early return, so a service that was not found cannot leave an old
    // characteristic in the caller's variable.
    r_characteristic = nullptr;
    if (service == nullptr) return true;
    for (const ZPBTCharacteristicRef& characteristic : service->characteristics)
        if (characteristic->uuid == uuid) {
            r_characteristic = characteristic;
            break;
        }
    return true;
}

// The last link of the chain, with the same contract: false for a text that did not parse, true
// with a null descriptor when some part was not found. The texts are parsed from the innermost
// outwards: descriptor, characteristic, service.
bool findDescriptorForPeripheralServiceCharacteristic(
    const char* pUUID, const char* pService, const char* pCharacteristic, const char* pDescriptor,
    ZPBTPeripheralRef& r_peripheral, std::shared_ptr<ZPBTDescriptor>& r_descriptor) {
    ZPBTUUID uuid;
    if (!ParseUUID(pDescriptor, uuid)) return false;
    ZPBTCharacteristicRef characteristic;
    if (!findCharacteristicForPeripheralService(pUUID, pService, pCharacteristic, r_peripheral,
                                                characteristic))
        return false;
    r_descriptor = nullptr;
    if (characteristic == nullptr) return true;
    for (const auto& descriptor : characteristic->descriptors)
        if (descriptor->uuid == uuid) {
            r_descriptor = descriptor;
            break;
        }
    return true;
}

// ---- The central role ----

void tambBLEInitialize() {
    // Makes the calling script's object the receiver if nothing did so before. The local service
    // handlers do nothing until this, a scan or advertising has run.
    initDelegate();
}

void tambBLEScanForPeripheralsWithServices(const char* pUUIDs) {
    // Runs before the list is parsed, so the managers are there even when a malformed UUID ends
    // the handler without a scan.
    initDelegate();
    std::unique_ptr<std::vector<ZPBTUUID>> list;
    if (!ParseUUIDList(pUUIDs, list)) return;
    // A null list, from an empty text, scans without a service filter. What is found arrives
    // through DidDiscoverPeripheral, which also makes it known to the other handlers.
    State().s_central_manager->ScanForPeripherals(list.get());
}

void tambBLEStopScanningForPeripherals() {
    // Does not create the managers: with none there is no scan to stop.
    if (State().s_central_manager != nullptr) State().s_central_manager->StopScan();
}

void tambBLEConnectPeripheral(const char* pUUID) {
    // An identifier that no scan has found is ignored without an error. The outcome comes later as
    // a message.
    if (ZPBTPeripheralRef peripheral = KnownPeripheral(pUUID))
        State().s_central_manager->Connect(peripheral);
}

void tambBLECancelConnectionToPeripheral(const char* pUUID) {
    // Peripherals are looked up as for connecting. The entry in foundPeripherals goes only when
    // DidDisconnectPeripheral arrives, not here.
    if (ZPBTPeripheralRef peripheral = KnownPeripheral(pUUID))
        State().s_central_manager->CancelConnection(peripheral);
}

// Answers from the stored advertisement at once, with no message. An unknown peripheral or a
// service without data gives empty data; null is returned only after a malformed pService has
// failed the handler.
ZPData* tambBLEPeripheralServiceAdvertisementData(const char* pUUID, const char* pService) {
    ManagerDelegate* delegate = State().s_delegate;
    if (delegate == nullptr) return Bytes("");
    auto found = delegate->foundServiceData.find(pUUID);
    // Comes before pService is parsed, so a malformed UUID raises no error when the peripheral has
    // no stored service data.
    if (found == delegate->foundServiceData.end()) return Bytes("");
    ZPBTUUID uuid;
    if (!ParseUUID(pService, uuid)) return nullptr;
    for (const auto& [service, data] : found->second)
        if (service == uuid) return Bytes(data);
    return Bytes("");
}

void tambBLEPeripheralDiscoverServices(const char* pUUID, const char* pServiceUUIDs) {
    std::unique_ptr<std::vector<ZPBTUUID>> list;
    // Parsed before the peripheral is looked up, so a malformed list raises an error whether or
    // not the peripheral is known.
    if (!ParseUUIDList(pServiceUUIDs, list)) return;
    if (ZPBTPeripheralRef peripheral = KnownPeripheral(pUUID))
        peripheral->DiscoverServices(list.get());
}

// pService is compared as text and not parsed, unlike in the other handlers. A text that is no
// UUID, or is spelt otherwise than the platform's form, therefore does nothing and raises no
// error.
void tambBLEPeripheralDiscoverIncludedServicesForService(const char* pUUID, const char* pService,
                                                         const char* pServiceUUIDs) {
    std::unique_ptr<std::vector<ZPBTUUID>> list;
    if (!ParseUUIDList(pServiceUUIDs, list)) return;
    ZPBTPeripheralRef peripheral = KnownPeripheral(pUUID);
    if (peripheral == nullptr) return;
    // By the platform's string of the UUID, exactly, among the top-level services only.
    for (const ZPBTServiceRef& service : peripheral->Services())
        if (service->uuid.String() == pService) {
            peripheral->DiscoverIncludedServices(list.get(), service);
            return;
        }
}

void tambBLEPeripheralDiscoverCharacteristicsForService(const char* pUUID, const char* pService,
                                                        const char* pCharacteristicUUIDs) {
    std::unique_ptr<std::vector<ZPBTUUID>> list;
    if (!ParseUUIDList(pCharacteristicUUIDs, list)) return;
    ZPBTPeripheralRef peripheral;
    ZPBTServiceRef service;
    // Both outcomes end here: a text that did not parse, with the error already raised, and a
    // service that is not known yet. Services have to be discovered before their characteristics
    // can be.
    if (!findServiceForPeripheral(pUUID, pService, peripheral, service) || service == nullptr)
        return;
    peripheral->DiscoverCharacteristics(list.get(), service);
}

void tambBLEPeripheralReadValueForCharacteristic(const char* pUUID, const char* pService,
                                                 const char* pCharacteristic) {
    ZPBTPeripheralRef peripheral;
    ZPBTCharacteristicRef characteristic;
    // Service and characteristic must have been discovered before, otherwise the read is dropped
    // silently. The value comes back through DidUpdateValue.
    if (findCharacteristicForPeripheralService(pUUID, pService, pCharacteristic, peripheral,
                                               characteristic) &&
        characteristic != nullptr)
        peripheral->ReadValue(characteristic);
}

void tambBLEPeripheralWriteValueForCharacteristic(const char* pUUID, const char* pService,
                                                  const char* pCharacteristic, ZPData* pValue) {
    std::string value = pValue != nullptr ? pValue->Bytes() : "";
    // Logged before the lookup, so the line appears even when nothing is sent because the
    // characteristic was not found.
    ZPLog("tambBLEPeripheralWriteValueForCharacteristic value <" + ZPHexOf(value) + ">, " +
          MacRoman(value));
    ZPBTPeripheralRef peripheral;
    ZPBTCharacteristicRef characteristic;
    if (!findCharacteristicForPeripheralService(pUUID, pService, pCharacteristic, peripheral,
                                                characteristic) ||
        characteristic == nullptr)
        return;
    // The characteristic's own properties choose the kind of write. With both bits set the write
    // with response wins; with neither, nothing is sent and no error is raised.
    if ((characteristic->properties & kZPBTPropertyWrite) != 0)
        peripheral->WriteValue(value, characteristic, true);
    else if ((characteristic->properties & kZPBTPropertyWriteWithoutResponse) != 0)
        peripheral->WriteValue(value, characteristic, false);
}

void tambBLEPeripheralSetNotificationsForCharacteristic(const char* pUUID, const char* pService,
                                                        const char* pCharacteristic, bool pNotify) {
    ZPBTPeripheralRef peripheral;
    ZPBTCharacteristicRef characteristic;
    // The same handler turns notifications on and off, by pNotify. The result comes through
    // DidUpdateNotificationState.
    if (findCharacteristicForPeripheralService(pUUID, pService, pCharacteristic, peripheral,
                                               characteristic) &&
        characteristic != nullptr)
        peripheral->SetNotifyValue(pNotify, characteristic);
}

void tambBLEPeripheralDiscoverDescriptorsForCharacteristic(const char* pUUID, const char* pService,
                                                           const char* pCharacteristic) {
    ZPBTPeripheralRef peripheral;
    ZPBTCharacteristicRef characteristic;
    // Has to come before the descriptor handlers, which search only the descriptors the
    // characteristic already lists.
    if (findCharacteristicForPeripheralService(pUUID, pService, pCharacteristic, peripheral,
                                               characteristic) &&
        characteristic != nullptr)
        peripheral->DiscoverDescriptors(characteristic);
}

void tambBLEPeripheralReadValueForDescriptor(const char* pUUID, const char* pService,
                                             const char* pCharacteristic, const char* pDescriptor) {
    ZPBTPeripheralRef peripheral;
    std::shared_ptr<ZPBTDescriptor> descriptor;
    // Each of the four texts must lead to something already discovered. The answer arrives in
    // DidUpdateDescriptorValue with the descriptor's UUID.
    if (findDescriptorForPeripheralServiceCharacteristic(pUUID, pService, pCharacteristic,
                                                         pDescriptor, peripheral, descriptor) &&
        descriptor != nullptr)
        peripheral->ReadDescriptorValue(descriptor);
}

void tambBLEPeripheralWriteValueForDescriptor(const char* pUUID, const char* pService,
                                              const char* pCharacteristic, const char* pDescriptor,
                                              ZPData* pValue) {
    ZPBTPeripheralRef peripheral;
    std::shared_ptr<ZPBTDescriptor> descriptor;
    // Unlike the write to a characteristic, no property is looked at first: a descriptor that is
    // found gets the write.
    if (findDescriptorForPeripheralServiceCharacteristic(pUUID, pService, pCharacteristic,
                                                         pDescriptor, peripheral, descriptor) &&
        descriptor != nullptr)
        peripheral->WriteDescriptorValue(pValue != nullptr ? pValue->Bytes() : "", descriptor);
}

void tambBLEPeripheralReadRSSI(const char* pUUID) {
    // The strength is not returned here but posted by DidReadRSSI.
    if (ZPBTPeripheralRef peripheral = KnownPeripheral(pUUID)) peripheral->ReadRSSI();
}

// ---- The peripheral role ----

void tambBLECreateService(const char* pUUID) {
    ZPBTUUID uuid;
    // A malformed UUID raises an error even before the managers exist; a good one is then ignored
    // until they do.
    if (!ParseUUID(pUUID, uuid)) return;
    ManagerDelegate* delegate = State().s_delegate;
    if (delegate == nullptr) return;
    auto service = std::make_shared<ZPBTService>();
    service->uuid = uuid;
    service->primary = true;
    // The key is the script's text as given, not the parsed UUID, so later handlers must name the
    // service in the same spelling. The service is only kept here; tambBLEStartAdvertising is what
    // publishes it.
    delegate->services[pUUID] = service;
}

void tambBLEDeleteService(const char* pUUID) {
    ManagerDelegate* delegate = State().s_delegate;
    if (delegate == nullptr) return;
    auto found = delegate->services.find(pUUID);
    if (found == delegate->services.end()) return;
    // Withdrawn from the platform while the iterator is still good; the erase after it ends its
    // use.
    State().s_peripheral_manager->RemoveService(found->second);
    delegate->services.erase(found);
}

void tambBLEAddCharacteristicToService(const char* pUUID, const char* pCharacteristic, bool pRead,
                                       bool pWriteWithoutResponse, bool pWrite, bool pNotify,
                                       bool pIndicate, bool pAuthenticatedSignedWrites,
                                       bool pNotifyEncryptionRequired,
                                       bool pIndicateEncryptionRequired, ZPData* pValue) {
    ZPLog("tambBLEAddCharacteristicToService");
    ManagerDelegate* delegate = State().s_delegate;
    if (delegate == nullptr) return;
    auto found = delegate->services.find(pUUID);
    if (found == delegate->services.end()) return;
    // Each flag sets its own bit, independently of the others; no combination is refused here.
    uint32_t properties =
        (pRead ? kZPBTPropertyRead : 0) |
        (pWriteWithoutResponse ? kZPBTPropertyWriteWithoutResponse : 0) |
        (pWrite ? kZPBTPropertyWrite : 0) | (pNotify ? kZPBTPropertyNotify : 0) |
        (pIndicate ? kZPBTPropertyIndicate : 0) |
        (pAuthenticatedSignedWrites ? kZPBTPropertyAuthenticatedSignedWrites : 0) |
        (pNotifyEncryptionRequired ? kZPBTPropertyNotifyEncryptionRequired : 0) |
        (pIndicateEncryptionRequired ? kZPBTPropertyIndicateEncryptionRequired : 0);
    // Either encryption flag, for notify or indicate, also demands encryption for reads and for
    // writes with response. With only pWriteWithoutResponse and such a flag, the result is
    // writeable without the encryption bit.
    uint32_t permissions =
        tamb_ble::Permissions(pRead, pWriteWithoutResponse, pWrite,
                              pNotifyEncryptionRequired || pIndicateEncryptionRequired);
    ZPBTUUID uuid;
    if (!ParseUUID(pCharacteristic, uuid)) return;
    ZPBTServiceRef service = found->second;
    std::vector<ZPBTCharacteristicRef> list = service->characteristics;
    // A null pValue is kept as no value, which differs from empty data: AnswerWrite then takes the
    // first remote write whole, without looking at its offset.
    auto apply = [&](ZPBTCharacteristic& characteristic) {
        characteristic.has_value = pValue != nullptr;
        characteristic.value = pValue != nullptr ? pValue->Bytes() : "";
        characteristic.properties = properties;
        characteristic.permissions = permissions;
    };
    for (const ZPBTCharacteristicRef& characteristic : list)
        if (characteristic->uuid == uuid) apply(*characteristic);
    auto added = std::make_shared<ZPBTCharacteristic>();
    added->uuid = uuid;
    apply(*added);
    list.push_back(added);
    service->characteristics = list;
    // Builds one log line for the service. The properties appear as four hex digits, high byte
    // first: 0x0102 is split into the bytes 01 and 02.
    std::string description = "<service " + service->uuid.String() + " primary";
    for (const ZPBTCharacteristicRef& characteristic : list)
        description += ", " + characteristic->uuid.String() + " properties 0x" +
                       ZPHexOf(std::string{static_cast<char>(characteristic->properties >> 8),
                                           static_cast<char>(characteristic->properties)}) +
                       " permissions " + std::to_string(characteristic->permissions);
    ZPLog("service " + description + ">");
}

void tambBLEUpdateValueForCharacteristicOfService(const char* pUUID, const char* pCharacteristic,
                                                  ZPData* pValue) {
    ManagerDelegate* delegate = State().s_delegate;
    if (delegate == nullptr) return;
    auto found = delegate->services.find(pUUID);
    if (found == delegate->services.end()) return;
    ZPBTUUID uuid;
    // Parsed only once the service is found, so a malformed UUID under an unknown service text
    // passes without an error.
    if (!ParseUUID(pCharacteristic, uuid)) return;
    for (const ZPBTCharacteristicRef& characteristic : found->second->characteristics)
        if (characteristic->uuid == uuid) {
            // The stored value changes before the platform is told, so a remote read answered
            // afterwards already gets the new one. Only the first characteristic with the UUID is
            // updated.
            characteristic->has_value = pValue != nullptr;
            characteristic->value = pValue != nullptr ? pValue->Bytes() : "";
            // Whether the platform could queue it is not asked again.
            (void)State().s_peripheral_manager->UpdateValue(characteristic->value, characteristic);
            return;
        }
}

void tambBLERemoveCharacteristicFromService(const char* pUUID, const char* pCharacteristic) {
    ManagerDelegate* delegate = State().s_delegate;
    if (delegate == nullptr) return;
    auto found = delegate->services.find(pUUID);
    if (found == delegate->services.end()) return;
    ZPBTUUID uuid;
    if (!ParseUUID(pCharacteristic, uuid)) return;
    // A reference to the service's own list, so the erase takes effect in the service kept by the
    // delegate. The platform is not told here; the change goes out when tambBLEStartAdvertising
    // publishes the service again.
    auto& list = found->second->characteristics;
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->uuid == uuid) {
            list.erase(it);
            // Leaving at once matters, as the erase has made the iterator unusable for another
            // step of the loop.
            return;
        }
}

void tambBLEStartAdvertising(const char* pName) {
    initDelegate();
    BLEState& state = State();
    std::string name = pName;
    // Without a name from the script, the device's own is advertised.
    if (name.empty()) name = ZPDevice::Name();
    std::vector<ZPBTUUID> uuids;
    // Publishes each local service and collects its UUID for the advertisement. Characteristics
    // added or removed since the last call take effect through this.
    for (const auto& [key, service] : state.s_delegate->services) {
        uuids.push_back(service->uuid);
        // The platform refuses a service it already has: published again, changes included.
        if (state.s_peripheral_manager->IsAdded(service))
            state.s_peripheral_manager->RemoveService(service);
        std::string problem;
        if (!state.s_peripheral_manager->AddService(service, problem)) {
            // One refused service ends the handler: the services added before it stay added, those
            // after it are not tried, and advertising is not started.
            XJExceptionRaise("could not add service %s due to error %s",
                             service->uuid.String().c_str(), problem.c_str());
            return;
        }
    }
    state.s_peripheral_manager->StartAdvertising(name, uuids);
}

void tambBLEStopAdvertising() {
    // Only the advertising stops. The published services are not removed, and the script's list of
    // them is kept.
    if (State().s_peripheral_manager != nullptr) State().s_peripheral_manager->StopAdvertising();
}

// ---- The stubs ----

#define TEXT(name) \
    { name, XJParamType::kCString, false, 0, nullptr, nullptr }
// A parameter the script may leave out; the stub then passes the default given here, so the
// handler still gets a text it can read without a null test.
#define OPTIONAL_TEXT(name) \
    { name, XJParamType::kCString, true, 0, "", nullptr }
// With optional true, a left-out parameter stays null, which the add handler stores as a
// characteristic without a value.
#define DATA(name, optional) \
    { name, XJParamType::kObjcData, optional, 0, nullptr, nullptr }
// Flags have no default and cannot be left out; a script has to pass each one.
#define FLAG(name) \
    { name, XJParamType::kBool, false, 0, nullptr, nullptr }

// In these tables the position of a parameter is its index in args. The stub lines below fetch by
// that index, so a reordered table needs the matching stub line changed with it.
const XJParam kScanParams[] = {OPTIONAL_TEXT("pUUIDs")};
const XJParam kPeripheralParams[] = {TEXT("pUUID")};
const XJParam kServiceDataParams[] = {TEXT("pUUID"), TEXT("pService")};
const XJParam kServicesParams[] = {TEXT("pUUID"), OPTIONAL_TEXT("pServiceUUIDs")};
const XJParam kIncludedParams[] = {TEXT("pUUID"), TEXT("pService"), OPTIONAL_TEXT("pServiceUUIDs")};
const XJParam kCharacteristicsParams[] = {TEXT("pUUID"), TEXT("pService"),
                                          OPTIONAL_TEXT("pCharacteristicUUIDs")};
const XJParam kCharacteristicParams[] = {TEXT("pUUID"), TEXT("pService"), TEXT("pCharacteristic")};
const XJParam kWriteParams[] = {TEXT("pUUID"), TEXT("pService"), TEXT("pCharacteristic"),
                                DATA("pValue", false)};
const XJParam kNotifyParams[] = {TEXT("pUUID"), TEXT("pService"), TEXT("pCharacteristic"),
                                 FLAG("pNotify")};
const XJParam kDescriptorParams[] = {TEXT("pUUID"), TEXT("pService"), TEXT("pCharacteristic"),
                                     TEXT("pDescriptor")};
const XJParam kWriteDescriptorParams[] = {TEXT("pUUID"), TEXT("pService"), TEXT("pCharacteristic"),
                                          TEXT("pDescriptor"), DATA("pValue", false)};
const XJParam kLocalServiceParams[] = {TEXT("pUUID")};
// The longest list: texts at 0 and 1, the eight flags from 2 to 9 and the data at 10, matching T,
// B and D in its stub line.
const XJParam kAddParams[] = {TEXT("pUUID"),
                              TEXT("pCharacteristic"),
                              FLAG("pRead"),
                              FLAG("pWriteWithoutResponse"),
                              FLAG("pWrite"),
                              FLAG("pNotify"),
                              FLAG("pIndicate"),
                              FLAG("pAuthenticatedSignedWrites"),
                              FLAG("pNotifyEncryptionRequired"),
                              FLAG("pIndicateEncryptionRequired"),
                              DATA("pValue", true)};
const XJParam kUpdateParams[] = {TEXT("pUUID"), TEXT("pCharacteristic"), DATA("pValue", false)};
const XJParam kRemoveParams[] = {TEXT("pUUID"), TEXT("pCharacteristic")};
const XJParam kAdvertiseParams[] = {OPTIONAL_TEXT("pName")};

// Each declaration pairs a table with its length, written by hand, and the stub line repeats the
// count. Adding a parameter means changing the table and both numbers.
const XJHandlerDecl kNone = {nullptr, 0, XJResultType::kNone, nullptr};
const XJHandlerDecl kScan = {kScanParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kPeripheral = {kPeripheralParams, 1, XJResultType::kNone, nullptr};
// The one declaration with a result. Its handler is therefore built with XJ_STUB_BODY and listed
// as a function, while the others are commands.
const XJHandlerDecl kServiceData = {kServiceDataParams, 2, XJResultType::kObjcData, nullptr};
const XJHandlerDecl kServices = {kServicesParams, 2, XJResultType::kNone, nullptr};
const XJHandlerDecl kIncluded = {kIncludedParams, 3, XJResultType::kNone, nullptr};
const XJHandlerDecl kCharacteristics = {kCharacteristicsParams, 3, XJResultType::kNone, nullptr};
const XJHandlerDecl kCharacteristic = {kCharacteristicParams, 3, XJResultType::kNone, nullptr};
const XJHandlerDecl kWrite = {kWriteParams, 4, XJResultType::kNone, nullptr};
const XJHandlerDecl kNotify = {kNotifyParams, 4, XJResultType::kNone, nullptr};
const XJHandlerDecl kDescriptor = {kDescriptorParams, 4, XJResultType::kNone, nullptr};
const XJHandlerDecl kWriteDescriptor = {kWriteDescriptorParams, 5, XJResultType::kNone, nullptr};
const XJHandlerDecl kLocalService = {kLocalServiceParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kAdd = {kAddParams, 11, XJResultType::kNone, nullptr};
const XJHandlerDecl kUpdate = {kUpdateParams, 3, XJResultType::kNone, nullptr};
const XJHandlerDecl kRemove = {kRemoveParams, 2, XJResultType::kNone, nullptr};
const XJHandlerDecl kAdvertise = {kAdvertiseParams, 1, XJResultType::kNone, nullptr};

// These three read the args variable of the code they expand in, so they work only inside the stub
// lines. Each picks one member by type, and the wrong letter would read a member that was not
// filled for that parameter.
#define T(i) args[i].text
#define B(i) args[i].boolean
// A null object stays null through the cast, so the handlers still have to test for it.
#define D(i) static_cast<ZPData*>(args[i].object)

// A new handler needs a line here, a STUB line and a row in kQVExternalHandlers, under the same
// name in each.
XJ_STUB_COMMAND(tambBLEInitialize, kNone, 0, tambBLEInitialize())
XJ_STUB_COMMAND(tambBLEScanForPeripheralsWithServices, kScan, 1,
                tambBLEScanForPeripheralsWithServices(T(0)))
XJ_STUB_COMMAND(tambBLEStopScanningForPeripherals, kNone, 0, tambBLEStopScanningForPeripherals())
XJ_STUB_COMMAND(tambBLEConnectPeripheral, kPeripheral, 1, tambBLEConnectPeripheral(T(0)))
XJ_STUB_COMMAND(tambBLECancelConnectionToPeripheral, kPeripheral, 1,
                tambBLECancelConnectionToPeripheral(T(0)))
XJ_STUB_BODY(tambBLEPeripheralServiceAdvertisementData, kServiceData, 2, object,
             tambBLEPeripheralServiceAdvertisementData(T(0), T(1)))
XJ_STUB_COMMAND(tambBLEPeripheralDiscoverServices, kServices, 2,
                tambBLEPeripheralDiscoverServices(T(0), T(1)))
XJ_STUB_COMMAND(tambBLEPeripheralDiscoverIncludedServicesForService, kIncluded, 3,
                tambBLEPeripheralDiscoverIncludedServicesForService(T(0), T(1), T(2)))
XJ_STUB_COMMAND(tambBLEPeripheralDiscoverCharacteristicsForService, kCharacteristics, 3,
                tambBLEPeripheralDiscoverCharacteristicsForService(T(0), T(1), T(2)))
XJ_STUB_COMMAND(tambBLEPeripheralReadValueForCharacteristic, kCharacteristic, 3,
                tambBLEPeripheralReadValueForCharacteristic(T(0), T(1), T(2)))
XJ_STUB_COMMAND(tambBLEPeripheralWriteValueForCharacteristic, kWrite, 4,
                tambBLEPeripheralWriteValueForCharacteristic(T(0), T(1), T(2), D(3)))
XJ_STUB_COMMAND(tambBLEPeripheralSetNotificationsForCharacteristic, kNotify, 4,
                tambBLEPeripheralSetNotificationsForCharacteristic(T(0), T(1), T(2), B(3)))
XJ_STUB_COMMAND(tambBLEPeripheralDiscoverDescriptorsForCharacteristic, kCharacteristic, 3,
                tambBLEPeripheralDiscoverDescriptorsForCharacteristic(T(0), T(1), T(2)))
XJ_STUB_COMMAND(tambBLEPeripheralReadValueForDescriptor, kDescriptor, 4,
                tambBLEPeripheralReadValueForDescriptor(T(0), T(1), T(2), T(3)))
XJ_STUB_COMMAND(tambBLEPeripheralWriteValueForDescriptor, kWriteDescriptor, 5,
                tambBLEPeripheralWriteValueForDescriptor(T(0), T(1), T(2), T(3), D(4)))
XJ_STUB_COMMAND(tambBLEPeripheralReadRSSI, kPeripheral, 1, tambBLEPeripheralReadRSSI(T(0)))
XJ_STUB_COMMAND(tambBLECreateService, kLocalService, 1, tambBLECreateService(T(0)))
XJ_STUB_COMMAND(tambBLEDeleteService, kLocalService, 1, tambBLEDeleteService(T(0)))
XJ_STUB_COMMAND(tambBLEAddCharacteristicToService, kAdd, 11,
                tambBLEAddCharacteristicToService(T(0), T(1), B(2), B(3), B(4), B(5), B(6), B(7),
                                                  B(8), B(9), D(10)))
XJ_STUB_COMMAND(tambBLEUpdateValueForCharacteristicOfService, kUpdate, 3,
                tambBLEUpdateValueForCharacteristicOfService(T(0), T(1), D(2)))
XJ_STUB_COMMAND(tambBLERemoveCharacteristicFromService, kRemove, 2,
                tambBLERemoveCharacteristicFromService(T(0), T(1)))
XJ_STUB_COMMAND(tambBLEStartAdvertising, kAdvertise, 1, tambBLEStartAdvertising(T(0)))
XJ_STUB_COMMAND(tambBLEStopAdvertising, kNone, 0, tambBLEStopAdvertising())

#define STUB(NAME)                                                                   \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, true);            \
    }
STUB(tambBLEInitialize)
STUB(tambBLEScanForPeripheralsWithServices)
STUB(tambBLEStopScanningForPeripherals)
STUB(tambBLEConnectPeripheral)
STUB(tambBLECancelConnectionToPeripheral)
STUB(tambBLEPeripheralServiceAdvertisementData)
STUB(tambBLEPeripheralDiscoverServices)
STUB(tambBLEPeripheralDiscoverIncludedServicesForService)
STUB(tambBLEPeripheralDiscoverCharacteristicsForService)
STUB(tambBLEPeripheralReadValueForCharacteristic)
STUB(tambBLEPeripheralWriteValueForCharacteristic)
STUB(tambBLEPeripheralSetNotificationsForCharacteristic)
STUB(tambBLEPeripheralDiscoverDescriptorsForCharacteristic)
STUB(tambBLEPeripheralReadValueForDescriptor)
STUB(tambBLEPeripheralWriteValueForDescriptor)
STUB(tambBLEPeripheralReadRSSI)
STUB(tambBLECreateService)
STUB(tambBLEDeleteService)
STUB(tambBLEAddCharacteristicToService)
STUB(tambBLEUpdateValueForCharacteristicOfService)
STUB(tambBLERemoveCharacteristicFromService)
STUB(tambBLEStartAdvertising)
STUB(tambBLEStopAdvertising)

#define COMMAND(NAME) \
    { kQVExternalHandlerCommand, #NAME, handler__##NAME }
const QVExternalHandler kQVExternalHandlers[] = {
    COMMAND(tambBLEInitialize),
    COMMAND(tambBLEScanForPeripheralsWithServices),
    COMMAND(tambBLEStopScanningForPeripherals),
    COMMAND(tambBLEConnectPeripheral),
    COMMAND(tambBLECancelConnectionToPeripheral),
    {kQVExternalHandlerFunction, "tambBLEPeripheralServiceAdvertisementData",
     handler__tambBLEPeripheralServiceAdvertisementData},
    COMMAND(tambBLEPeripheralDiscoverServices),
    COMMAND(tambBLEPeripheralDiscoverIncludedServicesForService),
    COMMAND(tambBLEPeripheralDiscoverCharacteristicsForService),
    COMMAND(tambBLEPeripheralReadValueForCharacteristic),
    COMMAND(tambBLEPeripheralWriteValueForCharacteristic),
    COMMAND(tambBLEPeripheralSetNotificationsForCharacteristic),
    COMMAND(tambBLEPeripheralDiscoverDescriptorsForCharacteristic),
    COMMAND(tambBLEPeripheralReadValueForDescriptor),
    COMMAND(tambBLEPeripheralWriteValueForDescriptor),
    COMMAND(tambBLEPeripheralReadRSSI),
    COMMAND(tambBLECreateService),
    COMMAND(tambBLEDeleteService),
    COMMAND(tambBLEAddCharacteristicToService),
    COMMAND(tambBLEUpdateValueForCharacteristicOfService),
    COMMAND(tambBLERemoveCharacteristicFromService),
    COMMAND(tambBLEStartAdvertising),
    COMMAND(tambBLEStopAdvertising),
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

// Nothing is made until a script asks: the managers come with the first creating handler.
bool tambBLEStartup(void) {
    return true;
}

// The managers live as long as the external: unloading it ends them.
void tambBLEShutdown(void) {
    // Both managers were given the delegate's pointer, so they go first. Deleting null is harmless
    // when no handler created them, and the reset lets initDelegate start afresh if the external
    // is used again.
    BLEState& state = State();
    delete state.s_central_manager;
    delete state.s_peripheral_manager;
    delete state.s_delegate;
    state = BLEState{};
}

XJ_DEFINE_EXTERNAL(tambBLE, kQVExternalHandlers)
