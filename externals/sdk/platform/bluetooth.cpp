/*
 * Plays the far end of Bluetooth for a scenario: remote peripherals that the app scans and talks
 * to, and remote centrals that talk to the app's own peripheral. ZPBluetoothCheckFact and
 * ZPBluetoothParseEvent check the scenario's text, Remote builds the shared World from the facts
 * on first use, and ZPBluetoothEvent then drives the managers and peripherals. Delegates are
 * called later through the run loop. Managers register themselves in World, and a queued call
 * first looks its manager up there, because the manager may be gone by then. ZPBluetoothReset
 * clears World so that the facts are read afresh.
 */
#include "externals/sdk/platform/bluetooth.h"

#include <cctype>
#include <cstdlib>
#include <map>

#include "externals/sdk/platform/runloop.h"
#include "externals/sdk/platform/simulator.h"

namespace {

// The base that short UUIDs extend. The eight characters before the first dash are the variable
// part: four digits replace XXXX, eight digits replace the zeros as well.
const char kBase[] = "0000XXXX-0000-1000-8000-00805F9B34FB";
// The order is the numbering: RadioState returns a word's index as the state code, so a word must
// stand at the position of its code.
const char* const kStateWords[] = {"unknown",      "resetting",  "unsupported",
                                   "unauthorized", "poweredoff", "poweredon"};

// Returns -1 for anything but a hexadecimal digit, which callers use as their validity test.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Keeps empty pieces, so n separators give n + 1 pieces: "a||b" yields "a", "" and "b". Empty text
// yields one empty piece, which lets callers read index 0 without a size check.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return pieces;
        start = end + 1;
    }
}

// The whole text must be a number: "0x1F" gives 31 and "12a" fails. Base 10 is passed explicitly
// so that a leading zero does not mean octal; "010" is 10. On failure r_value may already hold the
// digits read so far.
bool ParseInteger(const std::string& text, long long& r_value) {
    if (text.empty()) return false;
    char* end = nullptr;
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    r_value = strtoll(text.c_str(), &end, hex ? 16 : 10);
    return end != nullptr && *end == '\0';
}

// "-" stands for an empty list and is accepted; empty text is rejected, since Split turns it into
// one empty piece that does not parse.
bool IsUUIDList(const std::string& text) {
    if (text == "-") return true;
    std::string problem;
    for (const std::string& piece : Split(text, ',')) {
        ZPBTUUID uuid;
        if (!ZPBTUUID::Parse(piece, uuid, problem)) return false;
    }
    return true;
}

std::vector<ZPBTUUID> UUIDList(const std::string& text) {
    std::vector<ZPBTUUID> list;
    if (text == "-" || text.empty()) return list;
    std::string problem;
    for (const std::string& piece : Split(text, ',')) {
        ZPBTUUID uuid;
        if (ZPBTUUID::Parse(piece, uuid, problem)) list.push_back(uuid);
    }
    return list;
}

// Text that does not parse gives a default-constructed ZPBTUUID, because Parse writes its result
// only on success.
ZPBTUUID UUIDOf(const std::string& text) {
    ZPBTUUID uuid;
    std::string problem;
    (void)ZPBTUUID::Parse(text, uuid, problem);
    return uuid;
}

std::string UUIDsText(const std::vector<ZPBTUUID>& uuids) {
    std::string text;
    for (const ZPBTUUID& uuid : uuids)
        text += (text.empty() ? "" : ",") + uuid.String();
    return text;
}

// The remote side of the scenario, read from its facts when first needed.
struct RemoteService {
    std::string peripheral;
    ZPBTServiceRef service;
    // Only UUIDs are kept, since the service they name may come on a later line;
    // DiscoverIncludedServices looks them up.
    std::vector<ZPBTUUID> included;
};
struct RemoteCharacteristic {
    std::string peripheral;
    ZPBTUUID service;
    // Discovery hands out this same object, so a value written or notified is still there after a
    // new discovery.
    ZPBTCharacteristicRef characteristic;
};
struct RemoteDescriptor {
    std::string peripheral;
    ZPBTUUID characteristic;
    std::shared_ptr<ZPBTDescriptor> descriptor;
};

struct World {
    bool read = false;
    std::map<std::string, ZPBTPeripheralRef> peripherals;
    // Each peripheral's advertisements in the scenario's order, and the one it sends now.
    std::map<std::string, std::vector<std::string>> adverts;
    // Index into the peripheral's list in adverts, 0 until it first moves. It stays in range
    // because ZPBluetoothEvent advances it only when a next entry exists.
    std::map<std::string, size_t> advert_at;
    std::vector<RemoteService> services;
    std::vector<RemoteCharacteristic> characteristics;
    std::vector<RemoteDescriptor> descriptors;
    // Not owned: constructors add the managers and destructors take them out. Queued tasks compare
    // pointers with these lists before they touch a manager.
    std::vector<ZPBTCentralManager*> centrals;
    std::vector<ZPBTPeripheralManager*> peripheral_managers;
};

// Gives the state without reading facts, which is enough for the manager lists; use Remote where
// the scenario's peripherals are needed.
World& TheWorld() {
    static World world;
    return world;
}

// The values of one key come as one text, a line each. An empty fact gives no lines, where Split
// alone would give one empty line.
std::vector<std::string> FactLines(const char* key) {
    ZPSimulator* simulator = ZPSimulator::Current();
    std::string text = simulator != nullptr ? simulator->Fact(key) : "";
    return text.empty() ? std::vector<std::string>{} : Split(text, '\n');
}

// Builds the remote side once; later calls return it as it has changed since. The indexing of f
// relies on lines of the shape ZPBluetoothCheckFact accepts. Facts changed after the first call
// are not seen until ZPBluetoothReset.
World& Remote() {
    World& world = TheWorld();
    if (world.read) return world;
    world.read = true;
    for (const std::string& line : FactLines("peripheral")) {
        std::vector<std::string> f = Split(line, '|');
        auto peripheral = std::make_shared<ZPBTPeripheral>(f[0]);
        peripheral->name_ = f.size() > 1 ? f[1] : "";
        world.peripherals[f[0]] = peripheral;
    }
    for (const std::string& line : FactLines("advert")) {
        // Only the first bar is split off, so "p1|-60|-|180D|-|-" files "-60|-|180D|-|-" under p1
        // for AdvertisementOf to take apart later.
        size_t bar = line.find('|');
        world.adverts[line.substr(0, bar)].push_back(line.substr(bar + 1));
    }
    for (const std::string& line : FactLines("service")) {
        std::vector<std::string> f = Split(line, '|');
        RemoteService remote{f[0], std::make_shared<ZPBTService>(), {}};
        remote.service->uuid = UUIDOf(f[1]);
        for (size_t i = 2; i < f.size(); ++i)
            remote.included.push_back(UUIDOf(f[i]));
        world.services.push_back(std::move(remote));
    }
    for (const std::string& line : FactLines("characteristic")) {
        std::vector<std::string> f = Split(line, '|');
        RemoteCharacteristic remote{f[0], UUIDOf(f[1]), std::make_shared<ZPBTCharacteristic>()};
        remote.characteristic->uuid = UUIDOf(f[2]);
        long long properties = 0;
        (void)ParseInteger(f[3], properties);
        remote.characteristic->properties = static_cast<uint32_t>(properties);
        // An empty hex field still converts, so the characteristic then has a value of no bytes.
        remote.characteristic->has_value = ZPBytesOfHex(f[4], remote.characteristic->value);
        world.characteristics.push_back(std::move(remote));
    }
    for (const std::string& line : FactLines("descriptor")) {
        std::vector<std::string> f = Split(line, '|');
        RemoteDescriptor remote{f[0], UUIDOf(f[1]), std::make_shared<ZPBTDescriptor>()};
        remote.descriptor->uuid = UUIDOf(f[2]);
        (void)ZPBytesOfHex(f[3], remote.descriptor->value);
        world.descriptors.push_back(std::move(remote));
    }
    return world;
}

// The fact is asked for on each call and not kept in World. Having no simulator, or a word outside
// the list, counts as powered on.
int32_t RadioState() {
    ZPSimulator* simulator = ZPSimulator::Current();
    std::string word =
        simulator != nullptr ? simulator->Fact("bluetooth.state", "poweredon") : "poweredon";
    for (int32_t i = 0; i < 6; ++i)
        if (word == kStateWords[i]) return i;
    return kZPBTStatePoweredOn;
}

// A null or an empty filter lets everything through.
bool Wanted(const std::vector<ZPBTUUID>* filter, const ZPBTUUID& uuid) {
    if (filter == nullptr || filter->empty()) return true;
    for (const ZPBTUUID& wanted : *filter)
        if (wanted == uuid) return true;
    return false;
}

// The advertisement of the scenario's line "RSSI|TXPOWER|SERVICES|MANUFACTURER|SERVICEDATA".
ZPBTAdvertisement AdvertisementOf(const std::string& text) {
    std::vector<std::string> f = Split(text, '|');
    // Missing trailing fields become "-", so the reads below stay in range.
    // "-60|-|180D|-|180D=0102" gives an RSSI of -60, no transmit power, one service and two bytes
    // of data for it.
    f.resize(5, "-");
    ZPBTAdvertisement advert;
    long long number = 0;
    if (ParseInteger(f[0], number)) advert.rssi = static_cast<int32_t>(number);
    // Presence is kept apart from the number, so a power of 0 still counts as sent.
    advert.has_tx_power = f[1] != "-" && ParseInteger(f[1], number);
    if (advert.has_tx_power) advert.tx_power = static_cast<int32_t>(number);
    advert.has_services = f[2] != "-";
    advert.services = UUIDList(f[2]);
    advert.has_manufacturer = f[3] != "-" && ZPBytesOfHex(f[3], advert.manufacturer);
    advert.has_service_data = f[4] != "-";
    if (advert.has_service_data) {
        for (const std::string& entry : Split(f[4], ',')) {
            // An entry without "=" or with bad hexadecimal is skipped and the others stay.
            size_t equals = entry.find('=');
            std::string bytes;
            if (equals == std::string::npos || !ZPBytesOfHex(entry.substr(equals + 1), bytes))
                continue;
            advert.service_data.emplace_back(UUIDOf(entry.substr(0, equals)), bytes);
        }
    }
    return advert;
}

}  // namespace

// ---- UUIDs and bytes ----

bool ZPBTUUID::Parse(const std::string& text, ZPBTUUID& r_uuid, std::string& r_problem) {
    // Empty digits are the one sign of failure tested below, so each form clears them on a bad
    // character. Text of another length leaves them empty from the start.
    std::string digits;
    if (text.size() == 4 || text.size() == 8) {
        digits = std::string(kBase);
        // "180D" goes in at position 4 and gives 0000180D before the first dash; eight digits go
        // in at 0 and fill that whole group.
        digits.replace(text.size() == 4 ? 4 : 0, text.size(), text);
        // The dashes sit at 8, 13, 18 and 23, but each erase shifts the rest left by one, hence 8,
        // 12, 16 and 20.
        digits.erase(8, 1).erase(12, 1).erase(16, 1).erase(20, 1);
        for (char c : text)
            if (HexDigit(c) < 0) digits.clear();
    } else if (text.size() == 36) {
        for (size_t i = 0; i < 36; ++i) {
            bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            // A wrong character ends the loop early, which leaves fewer than 32 digits and so
            // fails the size test below.
            if (dash && text[i] != '-') break;
            if (!dash && HexDigit(text[i]) < 0) break;
            if (!dash) digits += text[i];
        }
        if (digits.size() != 32) digits.clear();
    }
    if (digits.empty()) {
        r_problem = "String \"" + text + "\" is not a UUID of 4, 8 or 32 hexadecimal digits";
        return false;
    }
    // Two digits make a byte: "1" and "8" give 1 * 16 + 8 = 24.
    for (size_t i = 0; i < 16; ++i)
        r_uuid.bytes_[i] =
            static_cast<char>(HexDigit(digits[2 * i]) * 16 + HexDigit(digits[2 * i + 1]));
    return true;
}

// Gives the shortest form, with letters in upper case, so "180d" and its 36-character form both
// come back as "180D". UpdateValue and CentralEvent rely on this when they compare subscriptions
// as text.
std::string ZPBTUUID::String() const {
    std::string hex = ZPHexOf(bytes_);
    std::string base = kBase;
    base.erase(8, 1).erase(12, 1).erase(16, 1).erase(20, 1);
    // Only the last 24 digits are compared, since the first eight of the base are the variable
    // part and contain XXXX.
    if (hex.compare(8, 24, base, 8, 24) == 0) {
        if (hex.compare(0, 4, "0000") == 0) return hex.substr(4, 4);
        return hex.substr(0, 8);
    }
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20);
}

std::string ZPHexOf(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    // The unsigned type keeps sign bits out of the shift: 0xA5 splits into 10 and 5 and gives
    // "A5".
    for (unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

// Empty text succeeds with no bytes and an odd length fails. After a bad digit r_bytes holds the
// bytes before it, so use it only when true is returned.
bool ZPBytesOfHex(const std::string& hex, std::string& r_bytes) {
    r_bytes.clear();
    if (hex.size() % 2 != 0) return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        r_bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

// ---- Remote peripherals ----

void ZPBTPeripheral::Later(std::function<void(ZPBTPeripheralDelegate&)> call) {
    // The queued task keeps the peripheral alive, which is what allows callers to capture a bare
    // this in call.
    ZPBTPeripheralRef self = shared_from_this();
    ZPRunLoopPerform([self, call = std::move(call)] {
        // The delegate is read when the task runs, so one set in the meantime gets the call, and
        // with none the call is dropped.
        if (self->delegate_ != nullptr) call(*self->delegate_);
    });
}

void ZPBTPeripheral::DiscoverServices(const std::vector<ZPBTUUID>* uuids) {
    // The list changes at once, while the delegate hears later. A narrower second discovery drops
    // services, and Notify then no longer reaches their characteristics.
    services_.clear();
    for (const RemoteService& remote : Remote().services)
        if (remote.peripheral == id_ && Wanted(uuids, remote.service->uuid))
            services_.push_back(remote.service);
    Later([this](ZPBTPeripheralDelegate& delegate) { delegate.DidDiscoverServices(*this, ""); });
}

void ZPBTPeripheral::DiscoverIncludedServices(const std::vector<ZPBTUUID>* uuids,
                                              const ZPBTServiceRef& service) {
    World& world = Remote();
    service->included.clear();
    for (const RemoteService& remote : world.services) {
        // Matches by pointer, so the service must be one that a discovery handed out.
        if (remote.service != service) continue;
        for (const ZPBTUUID& uuid : remote.included) {
            if (!Wanted(uuids, uuid)) continue;
            // Resolves the UUID on the same peripheral. The first service with it wins, and a UUID
            // with no service line is left out.
            for (const RemoteService& other : world.services)
                if (other.peripheral == id_ && other.service->uuid == uuid) {
                    service->included.push_back(other.service);
                    break;
                }
        }
    }
    Later([this, service](ZPBTPeripheralDelegate& delegate) {
        delegate.DidDiscoverIncludedServices(*this, service, "");
    });
}

void ZPBTPeripheral::DiscoverCharacteristics(const std::vector<ZPBTUUID>* uuids,
                                             const ZPBTServiceRef& service) {
    service->characteristics.clear();
    for (const RemoteCharacteristic& remote : Remote().characteristics)
        if (remote.peripheral == id_ && remote.service == service->uuid &&
            Wanted(uuids, remote.characteristic->uuid))
            service->characteristics.push_back(remote.characteristic);
    Later([this, service](ZPBTPeripheralDelegate& delegate) {
        delegate.DidDiscoverCharacteristics(*this, service, "");
    });
}

void ZPBTPeripheral::DiscoverDescriptors(const ZPBTCharacteristicRef& characteristic) {
    characteristic->descriptors.clear();
    for (const RemoteDescriptor& remote : Remote().descriptors)
        if (remote.peripheral == id_ && remote.characteristic == characteristic->uuid)
            characteristic->descriptors.push_back(remote.descriptor);
    Later([this, characteristic](ZPBTPeripheralDelegate& delegate) {
        delegate.DidDiscoverDescriptors(*this, characteristic, "");
    });
}

// Nothing is fetched: the delegate finds whatever value the shared characteristic holds when the
// task runs.
void ZPBTPeripheral::ReadValue(const ZPBTCharacteristicRef& characteristic) {
    Later([this, characteristic](ZPBTPeripheralDelegate& delegate) {
        delegate.DidUpdateValue(*this, characteristic, "");
    });
}

void ZPBTPeripheral::WriteValue(const std::string& data,
                                const ZPBTCharacteristicRef& characteristic, bool with_response) {
    ZPRecord("bluetooth write " + id_ + " " + characteristic->uuid.String() + " " + ZPHexOf(data) +
             (with_response ? " with response" : " without response"));
    // The value changes when the peripheral has it, after the reads asked before.
    ZPBTPeripheralRef self = shared_from_this();
    ZPRunLoopPerform([self, characteristic, data] {
        characteristic->value = data;
        characteristic->has_value = true;
    });
    // Without a response the value still changes; only the report is left out. The report is
    // queued after the change so that the delegate finds the new data.
    if (!with_response) return;
    Later([this, characteristic](ZPBTPeripheralDelegate& delegate) {
        delegate.DidWriteValue(*this, characteristic, "");
    });
}

void ZPBTPeripheral::SetNotifyValue(bool enabled, const ZPBTCharacteristicRef& characteristic) {
    ZPRecord("bluetooth notify " + id_ + " " + characteristic->uuid.String() +
             (enabled ? " on" : " off"));
    // Takes effect at once, so a Notify that comes before the delegate's callback already gets
    // through.
    characteristic->notifying = enabled;
    Later([this, characteristic](ZPBTPeripheralDelegate& delegate) {
        delegate.DidUpdateNotificationState(*this, characteristic, "");
    });
}

void ZPBTPeripheral::ReadDescriptorValue(const std::shared_ptr<ZPBTDescriptor>& descriptor) {
    Later([this, descriptor](ZPBTPeripheralDelegate& delegate) {
        delegate.DidUpdateDescriptorValue(*this, descriptor, "");
    });
}

void ZPBTPeripheral::WriteDescriptorValue(const std::string& data,
                                          const std::shared_ptr<ZPBTDescriptor>& descriptor) {
    ZPRecord("bluetooth write " + id_ + " " + descriptor->uuid.String() + " " + ZPHexOf(data) +
             " descriptor");
    ZPRunLoopPerform([descriptor, data] { descriptor->value = data; });
    Later([this, descriptor](ZPBTPeripheralDelegate& delegate) {
        delegate.DidWriteDescriptorValue(*this, descriptor, "");
    });
}

void ZPBTPeripheral::ReadRSSI() {
    // Taken now, so an RSSI set before the task runs does not alter the answer.
    int32_t rssi = rssi_;
    Later(
        [this, rssi](ZPBTPeripheralDelegate& delegate) { delegate.DidReadRSSI(*this, rssi, ""); });
}

// Searches only what discovery has put in services_. The first characteristic with the UUID
// decides: if it is not notifying, the value is dropped and the search ends.
void ZPBTPeripheral::Notify(const ZPBTUUID& uuid, const std::string& value) {
    for (const ZPBTServiceRef& service : services_)
        for (const ZPBTCharacteristicRef& characteristic : service->characteristics) {
            if (characteristic->uuid != uuid) continue;
            if (!characteristic->notifying) return;
            characteristic->value = value;
            characteristic->has_value = true;
            Later([this, characteristic](ZPBTPeripheralDelegate& delegate) {
                delegate.DidUpdateValue(*this, characteristic, "");
            });
            return;
        }
}

void ZPBTPeripheral::Rename(const std::string& name) {
    name_ = name;
    Later([this](ZPBTPeripheralDelegate& delegate) { delegate.DidUpdateName(*this); });
}

// ---- The central manager ----

ZPBTCentralManager::ZPBTCentralManager(ZPBTCentralManagerDelegate* delegate) : delegate_(delegate) {
    TheWorld().centrals.push_back(this);
    int32_t state = RadioState();
    // The state goes out through the run loop and not from inside the constructor, when the owner
    // may not have stored the manager yet.
    ZPRunLoopPerform([this, state] {
        // The pointer is compared before any member is used. A manager whose destructor has run is
        // no longer listed, so the task does not touch it. The other queued tasks of both manager
        // classes use the same check.
        for (ZPBTCentralManager* manager : TheWorld().centrals)
            if (manager == this) delegate_->CentralManagerDidUpdateState(state);
    });
}

// Without this removal a queued task would still find the pointer and use a destroyed manager.
ZPBTCentralManager::~ZPBTCentralManager() {
    auto& centrals = TheWorld().centrals;
    for (auto it = centrals.begin(); it != centrals.end(); ++it)
        if (*it == this) {
            centrals.erase(it);
            break;
        }
}

int32_t ZPBTCentralManager::State() const {
    return RadioState();
}

void ZPBTCentralManager::ScanForPeripherals(const std::vector<ZPBTUUID>* services) {
    scanning_ = true;
    filtered_ = services != nullptr;
    filter_ = services != nullptr ? *services : std::vector<ZPBTUUID>{};
    ZPRecord("bluetooth scan " + (filtered_ ? UUIDsText(filter_) : std::string("all")));
    // The scan counts as started even so; only this first round of reports is left out.
    if (RadioState() != kZPBTStatePoweredOn) return;
    // Offers the current advertisement of each peripheral straight away, without waiting for an
    // event. Advertise leaves the adverts map as it is, which this loop needs while walking it.
    for (const auto& [id, text] : Remote().adverts)
        Advertise(id);
}

void ZPBTCentralManager::StopScan() {
    if (scanning_) ZPRecord("bluetooth scan stop");
    scanning_ = false;
}

void ZPBTCentralManager::Advertise(const std::string& id) {
    World& world = Remote();
    auto advert = world.adverts.find(id);
    auto peripheral = world.peripherals.find(id);
    if (!scanning_ || advert == world.adverts.end() || peripheral == world.peripherals.end())
        return;
    ZPBTAdvertisement advertisement = AdvertisementOf(advert->second[world.advert_at[id]]);
    if (filtered_) {
        bool wanted = false;
        // One matching service is enough; an advertisement without services does not pass a
        // filtered scan.
        for (const ZPBTUUID& uuid : advertisement.services)
            wanted = wanted || Wanted(&filter_, uuid);
        if (!wanted) return;
    }
    peripheral->second->SetRSSI(advertisement.rssi);
    ZPBTPeripheralRef found = peripheral->second;
    // scanning_ is tested again in the task, since StopScan may have come in between.
    ZPRunLoopPerform([this, found, advertisement] {
        for (ZPBTCentralManager* manager : TheWorld().centrals)
            if (manager == this && scanning_)
                delegate_->DidDiscoverPeripheral(found, advertisement);
    });
}

void ZPBTCentralManager::Connect(const ZPBTPeripheralRef& peripheral) {
    ZPRecord("bluetooth connect " + peripheral->Identifier());
    ZPRunLoopPerform([this, peripheral] {
        for (ZPBTCentralManager* manager : TheWorld().centrals)
            if (manager == this) delegate_->DidConnectPeripheral(peripheral);
    });
}

void ZPBTCentralManager::CancelConnection(const ZPBTPeripheralRef& peripheral) {
    ZPRecord("bluetooth cancel " + peripheral->Identifier());
    // Takes the same path as a disconnect from the scenario, so the delegate gets the same report
    // with an empty error text.
    Disconnected(peripheral->Identifier());
}

void ZPBTCentralManager::Disconnected(const std::string& id) {
    auto peripheral = Remote().peripherals.find(id);
    if (peripheral == Remote().peripherals.end()) return;
    ZPBTPeripheralRef found = peripheral->second;
    ZPRunLoopPerform([this, found] {
        for (ZPBTCentralManager* manager : TheWorld().centrals)
            if (manager == this) delegate_->DidDisconnectPeripheral(found, "");
    });
}

// ---- The peripheral manager ----

ZPBTPeripheralManager::ZPBTPeripheralManager(ZPBTPeripheralManagerDelegate* delegate)
    : delegate_(delegate) {
    TheWorld().peripheral_managers.push_back(this);
    int32_t state = RadioState();
    ZPRunLoopPerform([this, state] {
        for (ZPBTPeripheralManager* manager : TheWorld().peripheral_managers)
            if (manager == this) delegate_->PeripheralManagerDidUpdateState(state);
    });
}

ZPBTPeripheralManager::~ZPBTPeripheralManager() {
    auto& managers = TheWorld().peripheral_managers;
    for (auto it = managers.begin(); it != managers.end(); ++it)
        if (*it == this) {
            managers.erase(it);
            break;
        }
}

// Compares pointers, so two services with the same UUID count as different ones.
bool ZPBTPeripheralManager::IsAdded(const ZPBTServiceRef& service) const {
    for (const ZPBTServiceRef& added : added_)
        if (added == service) return true;
    return false;
}

bool ZPBTPeripheralManager::AddService(const ZPBTServiceRef& service, std::string& r_problem) {
    if (IsAdded(service)) {
        r_problem = "Services cannot be added more than once";
        return false;
    }
    added_.push_back(service);
    std::string line = "bluetooth add service " + service->uuid.String();
    // The characteristics are recorded as they stand now; one put into the service afterwards does
    // not show in this line.
    for (const ZPBTCharacteristicRef& characteristic : service->characteristics)
        line += " " + characteristic->uuid.String();
    ZPRecord(line);
    ZPRunLoopPerform([this, service] {
        for (ZPBTPeripheralManager* manager : TheWorld().peripheral_managers)
            if (manager == this) delegate_->DidAddService(service, "");
    });
    return true;
}

// A service that was not added leaves no record.
void ZPBTPeripheralManager::RemoveService(const ZPBTServiceRef& service) {
    for (auto it = added_.begin(); it != added_.end(); ++it)
        if (*it == service) {
            ZPRecord("bluetooth remove service " + service->uuid.String());
            added_.erase(it);
            return;
        }
}

void ZPBTPeripheralManager::StartAdvertising(const std::string& name,
                                             const std::vector<ZPBTUUID>& services) {
    std::string list;
    for (const ZPBTUUID& uuid : services)
        list += (list.empty() ? "" : ",") + uuid.String();
    ZPRecord("advertise " + name + " " + list);
    ZPRunLoopPerform([this] {
        for (ZPBTPeripheralManager* manager : TheWorld().peripheral_managers)
            if (manager == this) delegate_->DidStartAdvertising("");
    });
}

void ZPBTPeripheralManager::StopAdvertising() {
    ZPRecord("advertise stop");
}

// Returns false and records nothing when no central is subscribed. With c1 and c2 subscribed to
// 2A37, the bytes 01 02 give "bluetooth update 2A37 0102 to c1,c2".
bool ZPBTPeripheralManager::UpdateValue(const std::string& value,
                                        const ZPBTCharacteristicRef& characteristic) {
    std::string uuid = characteristic->uuid.String();
    std::string centrals;
    for (const auto& [central, subscribed] : subscribed_)
        if (subscribed == uuid) centrals += (centrals.empty() ? "" : ",") + central;
    if (centrals.empty()) return false;
    ZPRecord("bluetooth update " + uuid + " " + ZPHexOf(value) + " to " + centrals);
    return true;
}

void ZPBTPeripheralManager::RespondToRequest(const ZPBTATTRequest& request, int32_t code,
                                             bool is_read) {
    std::string line = std::string("respond ") + (is_read ? "read " : "write ") +
                       request.characteristic.String() + " " + std::to_string(code);
    // A read answered with code 0 and the bytes 01 02 is recorded as "respond read 2A37 0 0102";
    // an empty value adds nothing.
    if (is_read && !request.value.empty()) line += " " + ZPHexOf(request.value);
    ZPRecord(line);
}

// Relies on the word counts checked by ZPBluetoothParseEvent: three for subscribe and unsubscribe,
// four for read, five for write.
void ZPBTPeripheralManager::CentralEvent(const std::vector<std::string>& words) {
    // CENTRAL what CHARACTERISTIC [OFFSET [HEX]]
    const std::string& central = words[0];
    const std::string& what = words[1];
    ZPBTUUID uuid = UUIDOf(words[2]);
    std::string shown = uuid.String();
    if (what == "subscribe" || what == "unsubscribe") {
        bool subscribe = what == "subscribe";
        for (auto it = subscribed_.begin(); it != subscribed_.end(); ++it)
            if (it->first == central && it->second == shown) {
                // A repeated subscribe ends here without a callback, which keeps subscribed_ free
                // of duplicates, so UpdateValue names a central once. An unsubscribe without a
                // subscription still reaches the delegate.
                if (subscribe) return;
                subscribed_.erase(it);
                break;
            }
        if (subscribe) subscribed_.emplace_back(central, shown);
        ZPRunLoopPerform([this, central, uuid, subscribe] {
            for (ZPBTPeripheralManager* manager : TheWorld().peripheral_managers)
                if (manager == this) {
                    if (subscribe)
                        delegate_->DidSubscribe(central, uuid);
                    else
                        delegate_->DidUnsubscribe(central, uuid);
                }
        });
        return;
    }
    ZPBTATTRequest request{central, uuid, static_cast<uint32_t>(atol(words[3].c_str())), ""};
    if (what == "write") (void)ZPBytesOfHex(words[4], request.value);
    // The task owns its copy of the request, and mutable lets it hand that copy on as something
    // that can be changed.
    ZPRunLoopPerform([this, request, what]() mutable {
        for (ZPBTPeripheralManager* manager : TheWorld().peripheral_managers)
            if (manager == this) {
                if (what == "read") {
                    delegate_->DidReceiveRead(request);
                } else {
                    // A single write is delivered as a list of one.
                    std::vector<ZPBTATTRequest> requests{request};
                    delegate_->DidReceiveWrites(requests);
                }
            }
    });
}

// ---- The scenario ----

bool ZPBluetoothIsFact(const std::string& key) {
    for (const char* name :
         {"bluetooth.state", "peripheral", "advert", "service", "characteristic", "descriptor"})
        if (key == name) return true;
    return false;
}

// An empty result means the value is accepted; otherwise the text is the form expected. Remote
// indexes the fields on the strength of these checks, so a change of format must be made in both.
std::string ZPBluetoothCheckFact(const std::string& key, const std::string& value) {
    std::vector<std::string> f = Split(value, '|');
    std::string bytes;
    long long number = 0;
    // Comes before the identifier test because this value is a bare word with no identifier.
    if (key == "bluetooth.state") {
        for (const char* word : kStateWords)
            if (value == word) return "";
        return "unknown, resetting, unsupported, unauthorized, poweredoff or poweredon";
    }
    if (f[0].empty()) return "an identifier first";
    // The name may be empty: "p1|" still splits into two pieces.
    if (key == "peripheral") return f.size() == 2 ? "" : "ID|NAME";
    if (key == "advert") {
        // The size is tested first so that && stops before a field that is not there.
        bool good = f.size() == 6 && ParseInteger(f[1], number) &&
                    (f[2] == "-" || ParseInteger(f[2], number)) && IsUUIDList(f[3]) &&
                    (f[4] == "-" || ZPBytesOfHex(f[4], bytes));
        // A missing field or "-" gives an empty list here, so the loop neither reads past the end
        // nor rejects the dash.
        for (const std::string& entry :
             f.size() == 6 && f[5] != "-" ? Split(f[5], ',') : std::vector<std::string>{}) {
            size_t equals = entry.find('=');
            good = good && equals != std::string::npos && IsUUIDList(entry.substr(0, equals)) &&
                   ZPBytesOfHex(entry.substr(equals + 1), bytes);
        }
        return good ? ""
                    : "ID|RSSI|TXPOWER or -|SERVICES or -|MANUFACTURER HEX or -|SERVICE=HEX,... or "
                      "-";
    }
    if (key == "service") {
        bool good = f.size() >= 2;
        // IsUUIDList accepts "-", so the dash is ruled out separately where a UUID must be given.
        for (size_t i = 1; i < f.size(); ++i)
            good = good && IsUUIDList(f[i]) && f[i] != "-";
        return good ? "" : "ID|UUID[|INCLUDED UUID...]";
    }
    if (key == "characteristic") {
        // The properties may be decimal or hexadecimal: 18 and 0x12 give the same bits.
        bool good = f.size() == 5 && IsUUIDList(f[1]) && IsUUIDList(f[2]) && f[1] != "-" &&
                    f[2] != "-" && ParseInteger(f[3], number) && ZPBytesOfHex(f[4], bytes);
        return good ? "" : "ID|SERVICE|UUID|PROPERTIES|VALUE HEX";
    }
    // Handles what is left, the descriptor, so a key added to ZPBluetoothIsFact needs its own
    // branch above.
    bool good = f.size() == 4 && IsUUIDList(f[1]) && IsUUIDList(f[2]) && f[1] != "-" &&
                f[2] != "-" && ZPBytesOfHex(f[3], bytes);
    return good ? "" : "ID|CHARACTERISTIC|UUID|VALUE HEX";
}

// A verb added here also needs a branch in ZPBluetoothParseEvent and in ZPBluetoothEvent, because
// the last branch of both treats what is left as notify.
bool ZPBluetoothIsEvent(const std::string& verb) {
    for (const char* name : {"advertise", "notify", "disconnect", "rssi", "rename", "central"})
        if (verb == name) return true;
    return false;
}

// Returns an empty text when the event is accepted. The central verb separates its words by spaces
// and the others use bars, so "p1|New name" can rename to a name with a space.
std::string ZPBluetoothParseEvent(const std::string& rest, ZPEvent& event) {
    if (event.verb == "central") {
        std::vector<std::string> words;
        for (const std::string& word : Split(rest, ' '))
            if (!word.empty()) words.push_back(word);
        long long number = 0;
        std::string bytes;
        // The size test guards the reads of words[1] and words[2] that follow it.
        bool good = words.size() >= 3 && IsUUIDList(words[2]) && words[2] != "-";
        if (good && (words[1] == "subscribe" || words[1] == "unsubscribe"))
            good = words.size() == 3;
        else if (good && words[1] == "read")
            good = words.size() == 4 && ParseInteger(words[3], number) && number >= 0;
        else if (good && words[1] == "write")
            good = words.size() == 5 && ParseInteger(words[3], number) && number >= 0 &&
                   ZPBytesOfHex(words[4], bytes);
        else
            good = false;
        if (!good)
            return "CENTRAL subscribe|unsubscribe CHARACTERISTIC, read CHARACTERISTIC OFFSET or "
                   "write CHARACTERISTIC OFFSET HEX";
        event.words = words;
        return "";
    }
    std::vector<std::string> f = Split(rest, '|');
    // A space in the identifier mostly means spaces written for bars: "p1 -70" is refused here.
    if (f[0].empty() || f[0].find(' ') != std::string::npos) return "a peripheral ID first";
    event.words = f;
    long long number = 0;
    std::string bytes;
    if (event.verb == "advertise" || event.verb == "disconnect") return f.size() == 1 ? "" : "ID";
    if (event.verb == "rssi") return f.size() == 2 && ParseInteger(f[1], number) ? "" : "ID|VALUE";
    if (event.verb == "rename") return f.size() == 2 && !f[1].empty() ? "" : "ID|NAME";
    bool good = f.size() == 3 && IsUUIDList(f[1]) && f[1] != "-" && ZPBytesOfHex(f[2], bytes);
    return good ? "" : "ID|CHARACTERISTIC|HEX";
}

void ZPBluetoothEvent(const ZPEvent& event) {
    World& world = Remote();
    if (event.verb == "central") {
        // Walks a copy, so a manager added or removed during the loop cannot invalidate the
        // iteration; the centrals below are handled the same way.
        for (ZPBTPeripheralManager* manager : std::vector(world.peripheral_managers))
            manager->CentralEvent(event.words);
        return;
    }
    const std::string& id = event.words[0];
    if (event.verb == "advertise" || event.verb == "disconnect") {
        // The next of its advertisements, the last one again when none follows.
        auto adverts = world.adverts.find(id);
        // Advances once, before the managers are called, so they all see the same advertisement.
        // With two entries the index goes from 0 to 1 and then stays, as 1 + 1 is not below 2.
        if (event.verb == "advertise" && adverts != world.adverts.end() &&
            world.advert_at[id] + 1 < adverts->second.size())
            ++world.advert_at[id];
        for (ZPBTCentralManager* manager : std::vector(world.centrals))
            if (event.verb == "advertise")
                manager->Advertise(id);
            else
                manager->Disconnected(id);
        return;
    }
    auto found = world.peripherals.find(id);
    if (found == world.peripherals.end()) return;
    if (event.verb == "rssi") {
        // Only stores the number; the delegate hears of it when ReadRSSI is next called.
        found->second->SetRSSI(static_cast<int32_t>(atol(event.words[1].c_str())));
    } else if (event.verb == "rename") {
        found->second->Rename(event.words[1]);
    } else {
        std::string bytes;
        (void)ZPBytesOfHex(event.words[2], bytes);
        found->second->Notify(UUIDOf(event.words[1]), bytes);
    }
}

// Also empties the manager lists: a manager still alive gets no more events, and its pending tasks
// find no match. The next call of Remote reads the facts again.
void ZPBluetoothReset() {
    World& world = TheWorld();
    world = World{};
}
