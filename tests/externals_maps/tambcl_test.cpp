// The location external through its handler table on the tests' small host: the manager is
// made once, and its messages go to the object that made it, whoever asks again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "externals/sdk/platform/location.h"
#include "externals/sdk/platform/objects.h"
#include "externals/sdk/platform/runloop.h"
#include "externals/sdk/platform/simulator.h"
#include "externals/sdk/xj.h"
#include "tests/externals/mini_host.h"
#include "tests/externals_platform/simulator_fixtures.h"

// Calls the location external's commands through its handler table and checks what the platform
// was asked for and which object was sent the messages. Time moves only when the test advances it,
// a new position is injected as an event, and messages appear in the host's delivered list after
// RunPending. The simulator is installed before the external is initialised and detached after it
// is finalised.
extern "C" const QVExternalInfo* QVExternalDescribe(void);
extern "C" bool QVExternalInitialize(const QVExternalInterface* interface);
extern "C" void QVExternalFinalize(void);

namespace {

using simulator_fixtures::ManualTime;

// Keeps all records in order, so the test's comparison also fails on a request it did not expect.
class Captured final : public ZPSimulatorOutput {
public:
    void Record(const std::string& line) override { records.push_back(line); }
    void Complain(const std::string&) override {}
    std::vector<std::string> records;
};

class LocationManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZPSimulatorUse(&simulator_);
        ASSERT_TRUE(QVExternalInitialize(host_.Table()));
    }
    void TearDown() override {
        QVExternalFinalize();
        ZPSimulatorUse(nullptr);
    }

    bool Call(const char* name, std::initializer_list<const char*> texts) {
        const QVExternalHandler* row = QVExternalDescribe()->handlers;
        while (row->name != nullptr && strcmp(row->name, name) != 0)
            ++row;
        EXPECT_NE(row->name, nullptr) << name;
        std::vector<__QVVariable*> argv;
        for (const char* text : texts)
            argv.push_back(host_.MakeValue(HostValue::Text(text)));
        __QVVariable* result = host_.MakeValue({});
        return row->handler(argv.data(), static_cast<uint32_t>(argv.size()), result);
    }

    MiniHost host_;
    ManualTime time_;
    Captured output_;
    ZPSimulator simulator_{ZPScenario::Parse("set location.authorization inuse"), time_, output_};
};

TEST_F(LocationManagerTest, ASecondStartChangesNothingAndMessagesGoToTheFirstCaller) {
    host_.me = host_.AddObject("first");
    ASSERT_TRUE(Call("tambCLStartLocationManager", {"To find you", "always"}));
    // Changing `me` makes the second start come from another object. Its "in use" must leave no
    // trace: the records hold a single authorization line, with "always".
    host_.me = host_.AddObject("second");
    ASSERT_TRUE(Call("tambCLStartLocationManager", {"Again", "in use"}));
    ASSERT_TRUE(Call("tambCLStartMonitoringSignificantLocationChanges", {}));
    // The platform's callbacks run inside the run loop's pool.
    ZPPoolPush();
    // Answers given on the user's behalf arrive after this delay, so the clock has to pass it
    // before the position is sent.
    time_.Advance(ZPSimulator::kUserDelay);
    ZPEvent moved;
    moved.verb = "location";
    moved.numbers = {51.5, -0.12};
    ZPLocationEvent(moved);
    ZPPoolPop();
    // Messages wait in the host until this call, so the delivered list is checked after it.
    host_.RunPending();
    EXPECT_EQ(output_.records, (std::vector<std::string>{"location authorization always",
                                                         "location significant changes start"}));
    ASSERT_EQ(host_.delivered.size(), 2u);
    EXPECT_EQ(host_.delivered[0].object, "first");
    EXPECT_EQ(host_.delivered[0].message, "tambCLAuthorizationChanged");
    EXPECT_EQ(host_.delivered[0].arguments, std::vector<std::string>{"authorized"});
    EXPECT_EQ(host_.delivered[1].object, "first");
    EXPECT_EQ(host_.delivered[1].message, "tambCLLocationChanged");
    // Coordinates are written with six decimals, latitude first: 51.5 becomes 51.500000.
    EXPECT_EQ(host_.delivered[1].arguments, std::vector<std::string>{"51.500000,-0.120000"});
}

}  // namespace
