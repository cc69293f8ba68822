// STAND-IN(phone-platform): Bluetooth LE. The radio's state (bluetooth.state), the remote
// peripherals of the scenario with their advertisements and GATT databases (peripheral, advert,
// service, characteristic, descriptor), the central manager that scans, connects and asks them,
// and the peripheral manager that publishes local services to the scenario's remote centrals.
// Requests are answered at once, on the main run loop; answers to remote centrals are recorded
// as "respond read UUID CODE HEX" and "respond write UUID CODE", advertising as "advertise NAME
// UUIDS".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "externals/sdk/platform/objects.h"

struct ZPEvent;

// A UUID of 128 bits; 16- and 32-bit ones stand for the Bluetooth base UUID with them inside.
class ZP_EXPORT ZPBTUUID {
public:
    // Four or eight hexadecimal digits, or the 36 characters of the full form. False with the
    // parser's reason when the text is none of these.
    [[nodiscard]] static bool Parse(const std::string& text, ZPBTUUID& r_uuid,
                                    std::string& r_problem);
    // The short upper-case form for UUIDs of the base, else the 36 upper-case characters.
    std::string String() const;
    bool operator==(const ZPBTUUID& other) const { return bytes_ == other.bytes_; }
    bool operator!=(const ZPBTUUID& other) const { return bytes_ != other.bytes_; }

private:
    std::string bytes_ = std::string(16, '\0');
};

// Characteristic properties and attribute permissions.
inline constexpr uint32_t kZPBTPropertyRead = 0x02;
inline constexpr uint32_t kZPBTPropertyWriteWithoutResponse = 0x04;
inline constexpr uint32_t kZPBTPropertyWrite = 0x08;
inline constexpr uint32_t kZPBTPropertyNotify = 0x10;
inline constexpr uint32_t kZPBTPropertyIndicate = 0x20;
inline constexpr uint32_t kZPBTPropertyAuthenticatedSignedWrites = 0x40;
inline constexpr uint32_t kZPBTPropertyNotifyEncryptionRequired = 0x100;
inline constexpr uint32_t kZPBTPropertyIndicateEncryptionRequired = 0x200;
inline constexpr uint32_t kZPBTPermissionReadable = 0x01;
inline constexpr uint32_t kZPBTPermissionWriteable = 0x02;
inline constexpr uint32_t kZPBTPermissionReadEncryptionRequired = 0x04;
inline constexpr uint32_t kZPBTPermissionWriteEncryptionRequired = 0x08;
// Manager states, 0 to 5.
enum : int32_t {
    kZPBTStateUnknown,
    kZPBTStateResetting,
    kZPBTStateUnsupported,
    kZPBTStateUnauthorized,
    kZPBTStatePoweredOff,
    kZPBTStatePoweredOn,
};
// ATT answers to remote centrals.
enum : int32_t { kZPBTSuccess = 0, kZPBTInvalidOffset = 0x07, kZPBTAttributeNotFound = 0x0A };

struct ZPBTDescriptor {
    ZPBTUUID uuid;
    std::string value;
};

struct ZPBTCharacteristic {
    ZPBTUUID uuid;
    uint32_t properties = 0;
    uint32_t permissions = 0;
    bool has_value = false;
    std::string value;
    bool notifying = false;
    // Filled by discovery.
    std::vector<std::shared_ptr<ZPBTDescriptor>> descriptors;
};
using ZPBTCharacteristicRef = std::shared_ptr<ZPBTCharacteristic>;

struct ZPBTService {
    ZPBTUUID uuid;
    bool primary = true;
    // Filled by discovery on a remote service; set by the owner on a local one.
    std::vector<std::shared_ptr<ZPBTService>> included;
    std::vector<ZPBTCharacteristicRef> characteristics;
};
using ZPBTServiceRef = std::shared_ptr<ZPBTService>;

class ZPBTPeripheral;
using ZPBTPeripheralRef = std::shared_ptr<ZPBTPeripheral>;

// What a remote peripheral answers; every call comes later, on the main run loop.
class ZP_EXPORT ZPBTPeripheralDelegate {
public:
    virtual ~ZPBTPeripheralDelegate() = default;
    virtual void DidDiscoverServices(ZPBTPeripheral& peripheral, const std::string& error) = 0;
    virtual void DidDiscoverIncludedServices(ZPBTPeripheral& peripheral,
                                             const ZPBTServiceRef& service,
                                             const std::string& error) = 0;
    virtual void DidDiscoverCharacteristics(ZPBTPeripheral& peripheral,
                                            const ZPBTServiceRef& service,
                                            const std::string& error) = 0;
    virtual void DidDiscoverDescriptors(ZPBTPeripheral& peripheral,
                                        const ZPBTCharacteristicRef& characteristic,
                                        const std::string& error) = 0;
    virtual void DidUpdateNotificationState(ZPBTPeripheral& peripheral,
                                            const ZPBTCharacteristicRef& characteristic,
                                            const std::string& error) = 0;
    virtual void DidUpdateValue(ZPBTPeripheral& peripheral,
                                const ZPBTCharacteristicRef& characteristic,
                                const std::string& error) = 0;
    virtual void DidUpdateDescriptorValue(ZPBTPeripheral& peripheral,
                                          const std::shared_ptr<ZPBTDescriptor>& descriptor,
                                          const std::string& error) = 0;
    virtual void DidWriteValue(ZPBTPeripheral& peripheral,
                               const ZPBTCharacteristicRef& characteristic,
                               const std::string& error) = 0;
    virtual void DidWriteDescriptorValue(ZPBTPeripheral& peripheral,
                                         const std::shared_ptr<ZPBTDescriptor>& descriptor,
                                         const std::string& error) = 0;
    virtual void DidUpdateName(ZPBTPeripheral& peripheral) = 0;
    virtual void DidReadRSSI(ZPBTPeripheral& peripheral, int32_t rssi,
                             const std::string& error) = 0;
};

// A remote peripheral as a central sees it: one object per identifier for the whole run.
class ZP_EXPORT ZPBTPeripheral : public std::enable_shared_from_this<ZPBTPeripheral> {
public:
    const std::string& Identifier() const { return id_; }
    // False when it has no name.
    bool HasName() const { return !name_.empty(); }
    const std::string& Name() const { return name_; }
    int32_t RSSI() const { return rssi_; }
    // The services found by the latest service discovery, in the database's order.
    const std::vector<ZPBTServiceRef>& Services() const { return services_; }
    void SetDelegate(ZPBTPeripheralDelegate* delegate) { delegate_ = delegate; }

    // A null list asks for everything.
    void DiscoverServices(const std::vector<ZPBTUUID>* uuids);
    void DiscoverIncludedServices(const std::vector<ZPBTUUID>* uuids,
                                  const ZPBTServiceRef& service);
    void DiscoverCharacteristics(const std::vector<ZPBTUUID>* uuids, const ZPBTServiceRef& service);
    void DiscoverDescriptors(const ZPBTCharacteristicRef& characteristic);
    void ReadValue(const ZPBTCharacteristicRef& characteristic);
    void WriteValue(const std::string& data, const ZPBTCharacteristicRef& characteristic,
                    bool with_response);
    void SetNotifyValue(bool enabled, const ZPBTCharacteristicRef& characteristic);
    void ReadDescriptorValue(const std::shared_ptr<ZPBTDescriptor>& descriptor);
    void WriteDescriptorValue(const std::string& data,
                              const std::shared_ptr<ZPBTDescriptor>& descriptor);
    void ReadRSSI();

    // The simulator's side: a scenario event for this peripheral.
    void Notify(const ZPBTUUID& characteristic, const std::string& value);
    void Rename(const std::string& name);
    void SetRSSI(int32_t rssi) { rssi_ = rssi; }

    explicit ZPBTPeripheral(std::string id) : id_(std::move(id)) {}
    std::string name_;

private:
    // The delegate of this call's time, later on the main run loop.
    void Later(std::function<void(ZPBTPeripheralDelegate&)> call);
    std::string id_;
    int32_t rssi_ = -60;
    std::vector<ZPBTServiceRef> services_;
    ZPBTPeripheralDelegate* delegate_ = nullptr;
};

// An advertisement's entries; the optional ones are marked present.
struct ZPBTAdvertisement {
    int32_t rssi = 0;
    bool has_tx_power = false;
    int32_t tx_power = 0;
    bool has_services = false;
    std::vector<ZPBTUUID> services;
    bool has_manufacturer = false;
    std::string manufacturer;
    bool has_service_data = false;
    std::vector<std::pair<ZPBTUUID, std::string>> service_data;
};

class ZP_EXPORT ZPBTCentralManagerDelegate {
public:
    virtual ~ZPBTCentralManagerDelegate() = default;
    virtual void CentralManagerDidUpdateState(int32_t state) = 0;
    virtual void DidDiscoverPeripheral(const ZPBTPeripheralRef& peripheral,
                                       const ZPBTAdvertisement& advertisement) = 0;
    virtual void DidConnectPeripheral(const ZPBTPeripheralRef& peripheral) = 0;
    virtual void DidFailToConnectPeripheral(const ZPBTPeripheralRef& peripheral,
                                            const std::string& error) = 0;
    virtual void DidDisconnectPeripheral(const ZPBTPeripheralRef& peripheral,
                                         const std::string& error) = 0;
};

// The central role. The delegate must outlive the manager.
class ZP_EXPORT ZPBTCentralManager {
public:
    // The state is reported after the manager is made.
    explicit ZPBTCentralManager(ZPBTCentralManagerDelegate* delegate);
    ~ZPBTCentralManager();
    int32_t State() const;
    // A null list scans for every peripheral.
    void ScanForPeripherals(const std::vector<ZPBTUUID>* services);
    void StopScan();
    void Connect(const ZPBTPeripheralRef& peripheral);
    void CancelConnection(const ZPBTPeripheralRef& peripheral);

    // The simulator's side.
    void Advertise(const std::string& id);
    void Disconnected(const std::string& id);

private:
    ZPBTCentralManagerDelegate* delegate_;
    bool scanning_ = false;
    bool filtered_ = false;
    std::vector<ZPBTUUID> filter_;
};

// A remote central's read or write, answered with RespondToRequest.
struct ZPBTATTRequest {
    std::string central;
    ZPBTUUID characteristic;
    uint32_t offset = 0;
    // A read's answer is put here; a write brings its bytes.
    std::string value;
};

class ZP_EXPORT ZPBTPeripheralManagerDelegate {
public:
    virtual ~ZPBTPeripheralManagerDelegate() = default;
    virtual void PeripheralManagerDidUpdateState(int32_t state) = 0;
    virtual void DidStartAdvertising(const std::string& error) = 0;
    virtual void DidAddService(const ZPBTServiceRef& service, const std::string& error) = 0;
    virtual void DidSubscribe(const std::string& central, const ZPBTUUID& characteristic) = 0;
    virtual void DidUnsubscribe(const std::string& central, const ZPBTUUID& characteristic) = 0;
    virtual void DidReceiveRead(ZPBTATTRequest& request) = 0;
    virtual void DidReceiveWrites(std::vector<ZPBTATTRequest>& requests) = 0;
};

// The peripheral role. The delegate must outlive the manager.
class ZP_EXPORT ZPBTPeripheralManager {
public:
    explicit ZPBTPeripheralManager(ZPBTPeripheralManagerDelegate* delegate);
    ~ZPBTPeripheralManager();
    // False with the platform's reason when the service is already added.
    [[nodiscard]] bool AddService(const ZPBTServiceRef& service, std::string& r_problem);
    void RemoveService(const ZPBTServiceRef& service);
    bool IsAdded(const ZPBTServiceRef& service) const;
    // An empty name advertises none.
    void StartAdvertising(const std::string& name, const std::vector<ZPBTUUID>& services);
    void StopAdvertising();
    // To every subscribed central; false when none takes it.
    bool UpdateValue(const std::string& value, const ZPBTCharacteristicRef& characteristic);
    void RespondToRequest(const ZPBTATTRequest& request, int32_t code, bool is_read);

    // The simulator's side: "subscribe", "unsubscribe", "read" or "write" by a central.
    void CentralEvent(const std::vector<std::string>& words);

private:
    ZPBTPeripheralManagerDelegate* delegate_;
    std::vector<ZPBTServiceRef> added_;
    std::vector<std::pair<std::string, std::string>> subscribed_;
};

// The scenario's facts and events of Bluetooth; a reason when a line is refused.
ZP_EXPORT bool ZPBluetoothIsFact(const std::string& key);
ZP_EXPORT std::string ZPBluetoothCheckFact(const std::string& key, const std::string& value);
ZP_EXPORT bool ZPBluetoothIsEvent(const std::string& verb);
ZP_EXPORT std::string ZPBluetoothParseEvent(const std::string& rest, ZPEvent& event);
ZP_EXPORT void ZPBluetoothEvent(const ZPEvent& event);
ZP_EXPORT void ZPBluetoothReset();
// Bytes as upper-case hexadecimal, and back (false for anything else).
ZP_EXPORT std::string ZPHexOf(const std::string& bytes);
[[nodiscard]] ZP_EXPORT bool ZPBytesOfHex(const std::string& hex, std::string& r_bytes);
