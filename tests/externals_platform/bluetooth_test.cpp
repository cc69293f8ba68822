// The simulated Bluetooth LE radio: its scenario lines, the remote peripherals a central finds,
// the local services a peripheral manager publishes, and how tambBLE's local characteristics
// answer remote centrals.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "externals/device/tambBLE/requests.h"
#include "externals/sdk/platform/bluetooth.h"
#include "externals/sdk/platform/simulator.h"
#include "tests/externals_platform/simulator_fixtures.h"

namespace {

using simulator_fixtures::Captured;

// Time stays at 0 and scheduled callbacks are dropped. Radio events reach the managers when a test
// passes them to Deliver.
class NoTime final : public ZPTimeSource {
public:
    uint64_t Now() override { return 0; }
    void After(uint64_t, std::function<void()>) override {}
};

std::string Hex(const std::string& bytes) {
    return ZPHexOf(bytes);
}

// Bad hex in a table fails the test but does not stop it. The empty string has to be accepted too,
// because the cases use it for a missing value.
std::string Bytes(const std::string& hex) {
    std::string bytes;
    EXPECT_TRUE(ZPBytesOfHex(hex, bytes)) << hex;
    return bytes;
}

// Calls the two answering functions directly, without a simulator. An offset may equal the value's
// length but not exceed it: with the 2-byte value 0102, writing 03 at offset 2 gives 010203, while
// offset 3 gives code 7 and changes nothing. A characteristic without a value takes a write at
// offset 3 as if it started at 0.
TEST(BluetoothRequestsTest, ReadsAndWritesAtTheEdgesOfTheValue) {
    struct Case {
        const char* what;
        // False passes a null characteristic to the answering function, which must then return
        // code 10 for reads and writes alike.
        bool known;
        bool has_value;
        const char* value;
        uint32_t offset;
        bool is_read;
        const char* written;
        int32_t code;
        // A read's answer, or the value a write leaves.
        const char* result;
    } cases[] = {
        {"3 bytes at offset 2 into 5", true, true, "0102030405", 2, false, "AABBCC", 0,
         "0102AABBCC"},
        {"2 bytes at offset 4 into 5 grow it", true, true, "0102030405", 4, false, "AABB", 0,
         "01020304AABB"},
        {"at offset 0 into no value", true, false, "", 0, false, "AABBCC", 0, "AABBCC"},
        {"at offset 3 into no value", true, false, "", 3, false, "AABB", 0, "AABB"},
        {"at the end of the value", true, true, "0102", 2, false, "03", 0, "010203"},
        {"beyond the end of the value", true, true, "0102", 3, false, "03", 7, "0102"},
        {"a write of an unknown characteristic", false, false, "", 0, false, "01", 10, ""},
        {"a read from offset 2", true, true, "0102030405", 2, true, "", 0, "030405"},
        {"a read at the value's length", true, true, "0102030405", 5, true, "", 0, ""},
        {"a read beyond it", true, true, "0102030405", 6, true, "", 7, ""},
        {"a read of no value", true, false, "", 0, true, "", 0, ""},
        {"a read of an unknown characteristic", false, false, "", 0, true, "", 10, ""},
    };
    for (const Case& c : cases) {
        ZPBTCharacteristic characteristic;
        characteristic.has_value = c.has_value;
        characteristic.value = Bytes(c.value);
        // The request's last field serves both directions: it brings the bytes of a write and
        // receives the answer of a read. The reads in the table start with it empty.
        ZPBTATTRequest request{"C1", {}, c.offset, Bytes(c.written)};
        ZPBTCharacteristic* target = c.known ? &characteristic : nullptr;
        int32_t code = c.is_read ? tamb_ble::AnswerRead(target, request)
                                 : tamb_ble::AnswerWrite(target, request);
        EXPECT_EQ(code, c.code) << c.what;
        if (c.is_read) {
            // A refused read must leave the request's value empty, whatever the characteristic
            // holds.
            EXPECT_EQ(Hex(request.value), code == 0 ? c.result : "") << c.what;
        } else if (c.known) {
            // This also checks refused writes, where the result column repeats the old value. For
            // an unknown characteristic there is nothing to inspect beyond the code.
            EXPECT_EQ(Hex(characteristic.value), c.result) << c.what;
        }
    }
}

TEST(BluetoothRequestsTest, PermissionsOfEveryFlagCombination) {
    // Read, write without response, write, notify encryption, indicate encryption.
    for (int flags = 0; flags < 32; ++flags) {
        bool read = flags & 1, without = flags & 2, write = flags & 4;
        bool encrypted = (flags & 8) != 0 || (flags & 16) != 0;
        uint32_t got = tamb_ble::Permissions(read, without, write, encrypted);
        // Adds the combination's number to the message of a failing check below, which otherwise
        // would not say which of the 32 it was.
        SCOPED_TRACE(flags);
        EXPECT_EQ((got & kZPBTPermissionReadable) != 0, read);
        EXPECT_EQ((got & kZPBTPermissionWriteable) != 0, write || without);
        EXPECT_EQ((got & kZPBTPermissionReadEncryptionRequired) != 0, read && encrypted);
        // The write without response never asks for encryption.
        EXPECT_EQ((got & kZPBTPermissionWriteEncryptionRequired) != 0, write && encrypted);
    }
    // The loop tests single bits; these comparisons take the whole mask, so a stray extra bit
    // would show up here.
    EXPECT_EQ(tamb_ble::Permissions(false, false, true, false), kZPBTPermissionWriteable);
    EXPECT_EQ(tamb_ble::Permissions(false, false, true, true),
              kZPBTPermissionWriteable | kZPBTPermissionWriteEncryptionRequired);
    EXPECT_EQ(tamb_ble::Permissions(false, true, false, true), kZPBTPermissionWriteable);
}

// A UUID on the Bluetooth base is shown by its leading 32 bits, and by four digits when the upper
// 16 of those are zero: 0000180D becomes 180D and 00000000 becomes 0000, but 1234ABCD keeps eight
// digits. The spelling that ends in FC differs from the base in its last digit and stays at full
// length. Letters come out in upper case.
TEST(BluetoothUUIDTest, ShortFormsForTheBaseOnly) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"180d", "180D"},
        {"0000180D-0000-1000-8000-00805f9b34fb", "180D"},
        {"1234ABCD", "1234ABCD"},
        {"1234abcd-0000-1000-8000-00805F9B34FB", "1234ABCD"},
        {"0000180D-0000-1000-8000-00805F9B34FC", "0000180D-0000-1000-8000-00805F9B34FC"},
        {"00000000", "0000"},
    };
    for (const Case& c : cases) {
        ZPBTUUID uuid;
        std::string problem;
        ASSERT_TRUE(ZPBTUUID::Parse(c.text, uuid, problem)) << c.text;
        EXPECT_EQ(uuid.String(), c.shown) << c.text;
    }
    // Equality goes by the value and not by the spelling: a short lower-case form equals the full
    // form on the base.
    ZPBTUUID a, b;
    std::string problem;
    ASSERT_TRUE(ZPBTUUID::Parse("2a37", a, problem));
    ASSERT_TRUE(ZPBTUUID::Parse("00002A37-0000-1000-8000-00805F9B34FB", b, problem));
    EXPECT_TRUE(a == b);
    // The rejected texts cover wrong lengths, an inner blank, a non-hex letter, missing dashes and
    // braces. One has the right total length of 36 but a dash one place too late, so counting
    // characters is not enough.
    for (const char* bad :
         {"", "18D", "180DA", "18 0D", "xyz0", "0000180D00001000800000805F9B34FB",
          "0000180D-00001-000-8000-00805F9B34FB", "{0000180D-0000-1000-8000-00805F9B34F}"}) {
        EXPECT_FALSE(ZPBTUUID::Parse(bad, a, problem)) << bad;
        // The problem text has to quote the input, so that a user can find the faulty word in a
        // longer line.
        EXPECT_NE(problem.find(bad), std::string::npos) << problem;
    }
}

TEST(BluetoothScenarioTest, FactsAndEventsAndTheirFaults) {
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"set bluetooth.state off",
         "set bluetooth.state: unknown, resetting, unsupported, "
         "unauthorized, poweredoff or poweredon"},
        {"set peripheral P1", "set peripheral: ID|NAME"},
        {"set advert P1|-50|4|180D|4C|-", ""},
        {"set advert P1|loud|-|-|-|-",
         "set advert: ID|RSSI|TXPOWER or -|SERVICES or "
         "-|MANUFACTURER HEX or -|SERVICE=HEX,... or -"},
        {"set advert P1|-50|-|180D,18 0D|-|-",
         "set advert: ID|RSSI|TXPOWER or -|SERVICES or "
         "-|MANUFACTURER HEX or -|SERVICE=HEX,... or -"},
        {"set advert P1|-50|-|-|-|180D=0G",
         "set advert: ID|RSSI|TXPOWER or -|SERVICES or "
         "-|MANUFACTURER HEX or -|SERVICE=HEX,... or -"},
        {"set service P1", "set service: ID|UUID[|INCLUDED UUID...]"},
        {"set characteristic P1|180D|2A37|0x1Z|00",
         "set characteristic: ID|SERVICE|UUID|PROPERTIES|VALUE HEX"},
        {"set descriptor P1|2A37|2902|0", "set descriptor: ID|CHARACTERISTIC|UUID|VALUE HEX"},
        {"at 10 notify P1|2A37", "at notify: ID|CHARACTERISTIC|HEX"},
        {"at 10 rssi P1|near", "at rssi: ID|VALUE"},
        {"at 10 rename P1|", "at rename: ID|NAME"},
        {"at 10 central C1 read 2A37",
         "at central: CENTRAL subscribe|unsubscribe "
         "CHARACTERISTIC, read CHARACTERISTIC OFFSET or write "
         "CHARACTERISTIC OFFSET HEX"},
        {"at 10 central C1 write 2A37 -1 00",
         "at central: CENTRAL subscribe|unsubscribe "
         "CHARACTERISTIC, read CHARACTERISTIC OFFSET or "
         "write CHARACTERISTIC OFFSET HEX"},
        {"at 10 central C1 subscribe 2A37", ""},
    };
    for (const Case& c : cases) {
        ZPScenario scenario = ZPScenario::Parse(c.line);
        std::string error = scenario.errors.empty() ? "" : scenario.errors[0];
        EXPECT_EQ(error, *c.error != '\0' ? std::string("line 1: ") + c.error : "") << c.line;
    }
    // Repeated peripheral lines add up, joined by a newline, while a repeated bluetooth.state
    // replaces the earlier one. In the rename event the bar separates the words, so the blank in
    // "New name" survives.
    ZPScenario scenario = ZPScenario::Parse(
        "set peripheral P1|A b\nset peripheral P2|C\nset bluetooth.state unknown\n"
        "set bluetooth.state poweredoff\nat 5 rename P1|New name\n");
    EXPECT_EQ(scenario.Fact("peripheral"), "P1|A b\nP2|C");
    EXPECT_EQ(scenario.Fact("bluetooth.state"), "poweredoff");
    ASSERT_EQ(scenario.events.size(), 1u);
    EXPECT_EQ(scenario.events[0].words, (std::vector<std::string>{"P1", "New name"}));
}

// What the managers' delegates heard, one line a call.
class Heard final : public ZPBTCentralManagerDelegate, public ZPBTPeripheralManagerDelegate {
public:
    // Both kinds of manager write here in the order of their calls, so a test that compares the
    // whole list checks the order and the absence of extra calls as well.
    std::vector<std::string> lines;
    void CentralManagerDidUpdateState(int32_t state) override {
        lines.push_back("central state " + std::to_string(state));
    }
    // TX power and service data are noted by presence, not by value: an advertisement with both at
    // -50 gives "discovered P1 -50 power data".
    void DidDiscoverPeripheral(const ZPBTPeripheralRef& peripheral,
                               const ZPBTAdvertisement& advertisement) override {
        std::string line = "discovered " + peripheral->Identifier() + " " +
                           std::to_string(advertisement.rssi) +
                           (advertisement.has_tx_power ? " power" : "") +
                           (advertisement.has_service_data ? " data" : "");
        lines.push_back(line);
    }
    void DidConnectPeripheral(const ZPBTPeripheralRef& peripheral) override {
        lines.push_back("connected " + peripheral->Identifier());
    }
    void DidFailToConnectPeripheral(const ZPBTPeripheralRef&, const std::string&) override {}
    void DidDisconnectPeripheral(const ZPBTPeripheralRef& peripheral, const std::string&) override {
        lines.push_back("disconnected " + peripheral->Identifier());
    }
    void PeripheralManagerDidUpdateState(int32_t state) override {
        lines.push_back("peripheral state " + std::to_string(state));
    }
    void DidStartAdvertising(const std::string&) override { lines.push_back("advertising"); }
    // The second argument is not written down, so the line shows that the call came and for which
    // service, nothing more.
    void DidAddService(const ZPBTServiceRef& service, const std::string&) override {
        lines.push_back("added " + service->uuid.String());
    }
    void DidSubscribe(const std::string&, const ZPBTUUID&) override {}
    void DidUnsubscribe(const std::string&, const ZPBTUUID&) override {}
    void DidReceiveRead(ZPBTATTRequest&) override {}
    void DidReceiveWrites(std::vector<ZPBTATTRequest>&) override {}
};

class BluetoothRadioTest : public ::testing::Test {
protected:
    // May be called again within a test to change the scenario. The managers made under the
    // previous one are not renewed, so the test resets Bluetooth and makes a new manager
    // afterwards.
    void Use(const std::string& text) {
        simulator_ = std::make_unique<ZPSimulator>(ZPScenario::Parse(text), time_, output_);
        ZPSimulatorUse(simulator_.get());
    }
    // Bluetooth is reset while the simulator is still installed, and the simulator is withdrawn
    // before the member that owns it is destroyed.
    ~BluetoothRadioTest() override {
        ZPBluetoothReset();
        ZPSimulatorUse(nullptr);
    }
    // Hands the events over at once, ignoring their times beyond the order the parser gives them.
    // The lines must be Bluetooth events, since each one goes to ZPBluetoothEvent, and parse
    // errors are not reported here.
    void Deliver(const std::string& line) {
        for (const ZPEvent& event : ZPScenario::Parse(line).events)
            ZPBluetoothEvent(event);
    }

    NoTime time_;
    Captured output_;
    std::unique_ptr<ZPSimulator> simulator_;
    Heard heard_;
};

TEST_F(BluetoothRadioTest, ScansFilterByServiceAndAdvertisementsFollowInTurn) {
    Use("set bluetooth.state unauthorized\nset peripheral P1|A\nset peripheral P2|B\n"
        "set advert P1|-50|4|180D|-|180D=01\nset advert P1|-40|-|180D|-|-\n"
        "set advert P2|-70|-|1809|-|-\n");
    // The constructor reports the state to the delegate right away. State 3 is unauthorized,
    // counting from 0 in the order in which the scenario's error text lists the states; poweredon
    // is 5.
    ZPBTCentralManager central(&heard_);
    EXPECT_EQ(heard_.lines, (std::vector<std::string>{"central state 3"}));
    heard_.lines.clear();
    ZPBTUUID thermometer;
    std::string problem;
    ASSERT_TRUE(ZPBTUUID::Parse("1809", thermometer, problem));
    std::vector<ZPBTUUID> filter{thermometer};
    // No radio: nothing is heard until the state allows it.
    central.ScanForPeripherals(&filter);
    EXPECT_TRUE(heard_.lines.empty());
    Use("set peripheral P1|A\nset peripheral P2|B\n"
        "set advert P1|-50|4|180D|-|180D=01\nset advert P1|-40|-|180D|-|-\n"
        "set advert P2|-70|-|1809|-|-\n");
    // The new scenario names no state, which leaves the radio on. The scanner is made after the
    // reset, and its own state line is cleared before the scans.
    ZPBluetoothReset();
    ZPBTCentralManager scanner(&heard_);
    heard_.lines.clear();
    scanner.ScanForPeripherals(&filter);
    scanner.ScanForPeripherals(nullptr);
    Deliver("at 1 advertise P1\nat 2 advertise P1\n");
    scanner.StopScan();
    Deliver("at 3 advertise P2\n");
    // The filtered scan gives the first line and the unfiltered one the next two. Leaving P1 out
    // of the filtered scan did not use up its first advertisement, so -50 still appears. The two
    // events then give -40 twice, because the last advertisement repeats once the list is
    // exhausted. P2's event comes after StopScan and is not heard.
    EXPECT_EQ(heard_.lines, (std::vector<std::string>{
                                "discovered P2 -70", "discovered P1 -50 power data",
                                "discovered P2 -70", "discovered P1 -40", "discovered P1 -40"}));
    heard_.lines.clear();
    // The unknown P9 is passed over in silence, while P2 is reported although this test never
    // connected it.
    Deliver("at 4 disconnect P9\nat 5 disconnect P2\n");
    EXPECT_EQ(heard_.lines, (std::vector<std::string>{"disconnected P2"}));
}

TEST_F(BluetoothRadioTest, AServiceIsAddedOnceUntilRemoved) {
    Use("");
    ZPBTPeripheralManager manager(&heard_);
    auto service = std::make_shared<ZPBTService>();
    std::string problem;
    ASSERT_TRUE(ZPBTUUID::Parse("180D", service->uuid, problem));
    EXPECT_TRUE(manager.AddService(service, problem));
    // The same service object is refused while it is published, and the refusal must fill in the
    // problem text.
    EXPECT_FALSE(manager.AddService(service, problem));
    EXPECT_FALSE(problem.empty());
    manager.RemoveService(service);
    EXPECT_TRUE(manager.AddService(service, problem));
    manager.StartAdvertising("", {service->uuid});
    // The list holds two "added" lines for three attempts: the refused one must not reach the
    // delegate. State 5 shows that an empty scenario has the radio on.
    EXPECT_EQ(heard_.lines, (std::vector<std::string>{"peripheral state 5", "added 180D",
                                                      "added 180D", "advertising"}));
    // The two blanks surround the empty local name passed to StartAdvertising.
    EXPECT_EQ(output_.records.back(), "advertise  180D");
}

}  // namespace
