// The simulated desktop parts of the platform: the device framework driven by the scenario's
// device lines, and the bundle, path and script-runner calls the launcher stands on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "externals/sdk/platform/device.h"
#include "externals/sdk/platform/scripting.h"
#include "externals/sdk/platform/sheets.h"
#include "externals/sdk/platform/simulator.h"
#include "tests/externals_platform/simulator_fixtures.h"

namespace {

using simulator_fixtures::Captured;

// No time passes: the tests hand the events to the framework themselves.
class NoTime final : public ZPTimeSource {
public:
    uint64_t Now() override { return 0; }
    // Dropping the callback means that no event of a scenario is delivered behind a test's back.
    void After(uint64_t, std::function<void()>) override {}
};

TEST(DeviceScenarioTest, DeviceLinesAndTheirFaults) {
    // The detach line comes first but has the later time, so it must end up second: events are
    // ordered by time, not by line. Blanks around the device's name are trimmed while the two
    // inside it stay, giving "My  Phone".
    ZPScenario good = ZPScenario::Parse(
        "at 20 device detach U1\n"
        "at 10 device attach U1  My  Phone  \n"
        "set device.U1.paired false\n"
        "set device.U1.pairing invalid\n"
        "answer install codesign\n");
    // The streamed errors[0] is evaluated when the assertion fails, which is when the list has an
    // element, so the empty list of a good parse is not indexed.
    ASSERT_TRUE(good.errors.empty()) << good.errors[0];
    ASSERT_EQ(good.events.size(), 2u);
    EXPECT_EQ(good.events[0].words, (std::vector<std::string>{"attach", "U1", "My  Phone"}));
    EXPECT_EQ(good.events[1].words, (std::vector<std::string>{"detach", "U1"}));
    EXPECT_EQ(good.Fact("device.U1.paired"), "false");
    EXPECT_EQ(good.answers["install"].front().steps[0].text, "codesign");

    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"at 1 device attach U1", "line 1: at device attach: a name"},
        {"at 1 device detach", "line 1: at device: attach UDID NAME or detach UDID"},
        {"at 1 device unplug U1", "line 1: at device: attach UDID NAME or detach UDID"},
        {"at 1 device detach U1 now", "line 1: at device: words after the event"},
        {"set device.U1.paired maybe", "line 1: set device.U1.paired: true or false"},
        {"set device.U1.pairing ok", "line 1: set device.U1.pairing: valid or invalid"},
        {"set device..paired true", "line 1: set device..paired: unknown fact"},
        {"answer install later", "line 1: answer install: unknown choice \"later\""},
    };
    for (const Case& c : cases) {
        ZPScenario scenario = ZPScenario::Parse(c.line);
        // Exactly one error is expected for a faulty line, so the parser may not add a follow-up
        // error for the same mistake. An empty identifier, as in device..paired, counts as an
        // unknown fact.
        ASSERT_EQ(scenario.errors.size(), 1u) << c.line;
        EXPECT_EQ(scenario.errors[0], c.error);
    }
}

// What a subscriber saw: the message, the identifier, the name read while connected, and
// whether the callback ran on the test's own thread.
struct Seen {
    std::vector<std::string> notes;
    // Taken when the object is built, so a Seen has to be created on the test's own thread for the
    // comparison in Subscriber to mean anything.
    std::thread::id test_thread = std::this_thread::get_id();
    bool on_test_thread = false;
};

// Turns a notification into one line: "1 A [Early phone]" for an attached device and "2 A" for a
// detached one. The context must point to a Seen that lives until the subscription ends. Tests
// read the notes right after the triggering call, so they count on the callback having finished
// when that call returns.
void Subscriber(const AMDeviceNotificationCallbackInfo* info, void* context) {
    auto* seen = static_cast<Seen*>(context);
    // Or-ed in, so one callback on the test's thread is remembered even if later ones run
    // elsewhere.
    seen->on_test_thread |= std::this_thread::get_id() == seen->test_thread;
    // The Copy calls hand over a reference that the caller has to release, here and for the name
    // below.
    ZPString* id = AMDeviceCopyDeviceIdentifier(info->device);
    std::string note = std::to_string(info->message) + " " + (id != nullptr ? id->Utf8() : "?");
    if (id != nullptr) id->Release();
    // The name is asked for on attachment alone, because a detached device can no longer be
    // connected. The connection is closed again, so later code finds the device unconnected.
    if (info->message == kAMDeviceAttached) {
        EXPECT_EQ(AMDeviceConnect(info->device), kAMDSuccess);
        // 10 is the length of "DeviceName" in bytes and has to change along with the text.
        ZPString* key = ZPString::MakeUtf8("DeviceName", 10);
        ZPObject* name = AMDeviceCopyValue(info->device, nullptr, key);
        key->Release();
        note += " [" + (name != nullptr ? name->Description() : std::string("none")) + "]";
        if (name != nullptr) name->Release();
        EXPECT_EQ(AMDeviceDisconnect(info->device), kAMDSuccess);
    }
    seen->notes.push_back(note);
}

class DeviceFrameworkTest : public ::testing::Test {
protected:
    void Use(const std::string& text) {
        // The framework is reset while the previous simulator still exists; assigning simulator_
        // destroys that one. Tests with a table call this once per case to start afresh.
        ZPDeviceFrameworkReset();
        simulator_ = std::make_unique<ZPSimulator>(ZPScenario::Parse(text), time_, output_);
        ZPSimulatorUse(simulator_.get());
    }
    // The scenario's events in order, as the run loop would hand them over.
    void Deliver() {
        // The times are not waited for: events written as "at 0" and "at 5" are handed over back
        // to back.
        for (const ZPEvent& event : simulator_->Scenario().events)
            ZPDeviceFrameworkEvent(event);
    }
    // The same order as in Use: reset the framework first, then withdraw the simulator, and after
    // this body the members go.
    ~DeviceFrameworkTest() override {
        ZPDeviceFrameworkReset();
        ZPSimulatorUse(nullptr);
    }

    NoTime time_;
    Captured output_;
    std::unique_ptr<ZPSimulator> simulator_;
};

TEST_F(DeviceFrameworkTest, NotificationsComeOnTheFrameworksThreadForKnownDevicesOnly) {
    Use("at 0 device attach A Early phone\n");
    Deliver();
    Seen seen;
    AMDeviceNotificationRef subscription = nullptr;
    ASSERT_EQ(AMDeviceNotificationSubscribe(Subscriber, 0, 0, &seen, &subscription), 0);
    // The device attached before the subscription is reported at once.
    EXPECT_EQ(seen.notes, std::vector<std::string>{"1 A [Early phone]"});
    // The unknown Z gives no note, and the second detach of A gives none either, because the first
    // already removed it. Of four events two are therefore reported, "1 B [Second]" and "2 A".
    for (const char* line : {"at 1 device attach B Second", "at 2 device detach Z",
                             "at 3 device detach A", "at 4 device detach A"})
        ZPDeviceFrameworkEvent(ZPScenario::Parse(line).events.at(0));
    EXPECT_EQ(seen.notes, (std::vector<std::string>{"1 A [Early phone]", "1 B [Second]", "2 A"}));
    EXPECT_FALSE(seen.on_test_thread);
    // After this the detach of B must leave the notes at three, and a second use of the same
    // subscription has to return an error.
    ASSERT_EQ(AMDeviceNotificationUnsubscribe(subscription), 0);
    ZPDeviceFrameworkEvent(ZPScenario::Parse("at 5 device detach B").events.at(0));
    EXPECT_EQ(seen.notes.size(), 3u);
    EXPECT_NE(AMDeviceNotificationUnsubscribe(subscription), 0);
}

// The device of the identifier, held by the test.
AMDeviceRef Attached(const std::string& udid) {
    // The callback is a plain function without captures, so the wanted identifier goes in and the
    // device comes out through this struct, passed as the context.
    struct Found {
        std::string udid;
        AMDeviceRef device = nullptr;
    } found{udid};
    AMDeviceNotificationRef subscription = nullptr;
    // Relies on Subscribe reporting the devices already attached before it returns. That is why
    // the subscription can be ended straight away, which it must be, since its context points to a
    // local variable.
    EXPECT_EQ(AMDeviceNotificationSubscribe(
                  [](const AMDeviceNotificationCallbackInfo* info, void* context) {
                      auto* f = static_cast<Found*>(context);
                      ZPString* id = AMDeviceCopyDeviceIdentifier(info->device);
                      // The extra reference keeps the device usable after the callback. It passes
                      // to the caller of Attached, who has to release it.
                      if (id->Utf8() == f->udid) f->device = AMDeviceRetain(info->device);
                      id->Release();
                  },
                  0, 0, &found, &subscription),
              0);
    (void)AMDeviceNotificationUnsubscribe(subscription);
    // Null when no attached device has the identifier, which the tests also use to check that a
    // device is gone.
    return found.device;
}

// Joins the values of a status in the dictionary's order, without their keys, so a step and its
// percentage read as "CopyingFile 40".
int32_t Progress(ZPDictionary* status, void* context) {
    auto* seen = static_cast<std::vector<std::string>*>(context);
    std::string line;
    for (size_t i = 0; i < status->Count(); ++i)
        line += (line.empty() ? "" : " ") + status->ValueAt(i)->Description();
    seen->push_back(line);
    return 0;
}

TEST_F(DeviceFrameworkTest, TransfersAndInstallsFollowTheScenariosAnswers) {
    struct Case {
        const char* answer;
        int32_t transferred;
        int32_t installed;
        // The transfer and the install append to the same list, so the expected steps run through
        // both. When the transfer fails, the install is not tried and the installed column is not
        // used.
        std::vector<std::string> progress;
    } cases[] = {
        {"",
         0,
         0,
         {"PreparingStagingDirectory 0", "CopyingFile 10", "CopyingFile 40", "CopyingFile 100",
          "PreflightingApplication 0", "InstallingApplication 50", "Complete 100"}},
        {"answer install codesign",
         0,
         kAMDApplicationVerificationFailedError,
         {"PreparingStagingDirectory 0", "CopyingFile 10", "CopyingFile 40", "CopyingFile 100",
          "PreflightingApplication 0"}},
        {"answer install fail",
         0,
         kAMDUndefinedError,
         {"PreparingStagingDirectory 0", "CopyingFile 10", "CopyingFile 40", "CopyingFile 100",
          "PreflightingApplication 0"}},
        {"answer install transferfail", kAMDUndefinedError, 0, {"PreparingStagingDirectory 0"}},
    };
    for (const Case& c : cases) {
        // The answer becomes the second line of the scenario; an empty one leaves the simulator to
        // its default, which is success for both steps.
        Use(std::string("at 0 device attach D Phone\n") + c.answer);
        Deliver();
        AMDeviceRef device = Attached("D");
        ASSERT_NE(device, nullptr);
        ZPURL* url = ZPFileURL("/apps/My App.app");
        std::vector<std::string> seen;
        EXPECT_EQ(AMDeviceSecureTransferPath(0, device, url, nullptr, Progress, &seen),
                  c.transferred)
            << c.answer;
        if (c.transferred == 0) {
            // An install needs a session on a connected device.
            EXPECT_EQ(AMDeviceSecureInstallApplication(0, device, url, nullptr, Progress, &seen),
                      kAMDSessionInactiveError);
            // The order is connect, start the session, install. A session cannot start on an
            // unconnected device.
            ASSERT_EQ(AMDeviceConnect(device), 0);
            ASSERT_EQ(AMDeviceStartSession(device), 0);
            EXPECT_EQ(AMDeviceSecureInstallApplication(0, device, url, nullptr, Progress, &seen),
                      c.installed)
                << c.answer;
            EXPECT_EQ(AMDeviceStopSession(device), 0);
            // The session is already over, so stopping it a second time has to return an error.
            EXPECT_NE(AMDeviceStopSession(device), 0);
        }
        EXPECT_EQ(seen, c.progress) << c.answer;
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // prefix test.
        EXPECT_EQ(output_.records.back().rfind("device ", 0), 0u);
        url->Release();
        AMDeviceRelease(device);
    }
}

TEST_F(DeviceFrameworkTest, PairingFactsAndDetachedDevices) {
    Use("at 0 device attach P Paired\nat 0 device attach N Unpaired\nat 0 device attach V Bad\n"
        "set device.N.paired false\nset device.V.pairing invalid\n");
    Deliver();
    // Pairing and validity are separate facts. V is paired with an invalid record: validation
    // fails, yet its session starts. N is not paired, so both fail with the same error.
    struct Case {
        const char* udid;
        int32_t paired;
        int32_t validated;
        int32_t session;
    } cases[] = {
        {"P", 1, kAMDSuccess, kAMDSuccess},
        {"N", 0, kAMDInvalidPairRecordError, kAMDInvalidPairRecordError},
        {"V", 1, kAMDInvalidPairRecordError, kAMDSuccess},
    };
    for (const Case& c : cases) {
        AMDeviceRef device = Attached(c.udid);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(AMDeviceIsPaired(device), c.paired) << c.udid;
        // Validating and starting a session need a connection.
        EXPECT_EQ(AMDeviceValidatePairing(device), kAMDNotConnectedError);
        ASSERT_EQ(AMDeviceConnect(device), 0);
        EXPECT_EQ(AMDeviceValidatePairing(device), c.validated) << c.udid;
        EXPECT_EQ(AMDeviceStartSession(device), c.session) << c.udid;
        AMDServiceConnectionRef connection = nullptr;
        // 13 is the length of the service's name in bytes.
        ZPString* afc = ZPString::MakeUtf8("com.apple.afc", 13);
        // Both sides are truth values: the service must start exactly where the session did. For N
        // it must fail, and the connection is invalidated below only if one was returned.
        EXPECT_EQ(AMDeviceSecureStartService(device, afc, nullptr, &connection) == 0,
                  c.session == 0)
            << c.udid;
        afc->Release();
        if (connection != nullptr) {
            EXPECT_EQ(AMDServiceConnectionInvalidate(connection), 0);
        }
        AMDeviceRelease(device);
    }
    // A detached device stays a valid reference for its holders but no longer connects.
    AMDeviceRef device = Attached("P");
    // The test still holds its own reference to P from before the detach. A new subscription no
    // longer reports P, but the old reference can still be passed to AMDeviceConnect, which
    // answers with an error.
    ZPDeviceFrameworkEvent(ZPScenario::Parse("at 1 device detach P").events.at(0));
    EXPECT_EQ(Attached("P"), nullptr);
    EXPECT_EQ(AMDeviceConnect(device), kAMDNotConnectedError);
    AMDeviceRelease(device);
}

TEST(DesktopPathsTest, ComponentsAsThePlatformsStringsEditThem) {
    struct Case {
        const char* path;
        const char* deleted;
        const char* last;
    } cases[] = {
        {"/a/b.app", "/a", "b.app"}, {"/b.app", "/", "b.app"}, {"/a/b.app//", "/a", "b.app"},
        {"b.app", "", "b.app"},      {"/", "/", "/"},          {"", "", ""},
        {"a/b/c", "a/b", "c"},
    };
    // Trailing slashes do not count as a component, so "/a/b.app//" splits into "/a" and "b.app".
    // The root is its own parent and its own last component, while a lone name has an empty
    // parent.
    for (const Case& c : cases) {
        EXPECT_EQ(ZPPathByDeletingLastComponent(c.path), c.deleted) << c.path;
        EXPECT_EQ(ZPPathLastComponent(c.path), c.last) << c.path;
    }
    // Exactly one slash joins the parts, whether or not the folder already ends in one. An empty
    // folder adds none, so the result stays relative.
    EXPECT_EQ(ZPPathByAppendingComponent("/r/Resources/", "Installer/x.scpt"),
              "/r/Resources/Installer/x.scpt");
    EXPECT_EQ(ZPPathByAppendingComponent("/", "x"), "/x");
    EXPECT_EQ(ZPPathByAppendingComponent("", "x"), "x");
    // The bundle is two levels above the program's folder, at the top of a volume too.
    EXPECT_EQ(ZPBundle::OfExecutable("/v/N.app/Contents/MacOS/installer").BundlePath(), "/v/N.app");
    EXPECT_EQ(ZPBundle::OfExecutable("/N.app/Contents/MacOS/installer").BundlePath(), "/N.app");
    // Taking the parent of a bundle at the top of a volume must give the root and not an empty
    // path.
    EXPECT_EQ(ZPPathByDeletingLastComponent(
                  ZPBundle::OfExecutable("/N.app/Contents/MacOS/installer").BundlePath()),
              "/");
    EXPECT_EQ(ZPBundle::OfExecutable("/v/N.app/Contents/MacOS/installer").ResourcePath(),
              "/v/N.app/Contents/Resources");
}

TEST(DesktopPathsTest, FileURLsEscapeAndComeBack) {
    // The percent sign is the telling case: if it were left unescaped, "%pe" would be read back as
    // a broken escape. The other paths cover blanks, letters outside ASCII and quotes.
    for (const char* path : {"/plain/path", "/with space/and%percent", "/ünï/cödé", "/q\"<>|"}) {
        ZPURL* url = ZPFileURL(path);
        ASSERT_NE(url, nullptr) << path;
        EXPECT_EQ(ZPFileURLPath(url), path);
        url->Release();
    }
    ZPURL* url = ZPFileURL("/with space");
    EXPECT_EQ(url->Description(), "file:///with%20space");
    url->Release();
    // A relative path gives no URL, so there is nothing to release. A web address is a valid URL
    // but has no file path, and the answer is an empty string.
    EXPECT_EQ(ZPFileURL("relative"), nullptr);
    ZPURL* web = ZPURL::MakeWithString("http://example.com/x");
    EXPECT_EQ(ZPFileURLPath(web), "");
    web->Release();
}

TEST(ScriptRunnerTest, EventsAreRecordedOnlyForScriptsThatLoaded) {
    NoTime time;
    Captured output;
    ZPSimulator simulator(ZPScenario{}, time, output);
    ZPSimulatorUse(&simulator);
    // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the X
    // characters.
    char folder[] = "/tmp/zq-scripts-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/Show Window.scpt";
    // An empty file is enough: loading a script here needs a file that exists, not a compiled
    // script.
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fclose(file);

    ZPAppleEventDescriptor* list = ZPAppleEventDescriptor::MakeList();
    ZPAppleEventDescriptor* first = ZPAppleEventDescriptor::MakeText("/Volumes/A B");
    ZPAppleEventDescriptor* before = ZPAppleEventDescriptor::MakeText("zero");
    list->InsertAt(first, 1);
    // Positions count from 1, and inserting at an occupied one moves the rest back, so "zero" ends
    // up before "/Volumes/A B".
    list->InsertAt(before, 1);
    ZPAppleEventDescriptor* event = ZPAppleEventDescriptor::MakeEvent(
        ZPFourCharCode("aevt"), ZPFourCharCode("oapp"), kZPAutoGenerateReturnID, 0);
    event->SetParam(first, kZPDirectObject);
    // A parameter set again replaces the first value.
    event->SetParam(list, kZPDirectObject);
    EXPECT_EQ(event->Description(), "aevt oapp direct \"zero\" \"/Volumes/A B\"");
    EXPECT_EQ(event->ReturnID(), -1);

    std::string error;
    // A missing file and a folder both have to be refused. The error text is checked after the
    // loop, once for the two attempts together.
    for (const std::string& missing : {std::string(folder) + "/none.scpt", std::string(folder)}) {
        ZPURL* url = ZPFileURL(missing);
        EXPECT_EQ(ZPAppleScript::MakeWithContentsOfURL(url, &error), nullptr) << missing;
        url->Release();
    }
    EXPECT_FALSE(error.empty());
    ZPURL* url = ZPFileURL(path);
    ZPAppleScript* script = ZPAppleScript::MakeWithContentsOfURL(url, nullptr);
    ASSERT_NE(script, nullptr);
    // A list is not an event, so it is refused, and the single record expected below shows that
    // the refused call was not recorded.
    EXPECT_EQ(script->ExecuteAppleEvent(list, &error), nullptr);
    ZPAppleEventDescriptor* answer = script->ExecuteAppleEvent(event, nullptr);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(output.records, std::vector<std::string>{"script " + path +
                                                       " event aevt oapp direct \"zero\" "
                                                       "\"/Volumes/A B\""});
    // The test releases the parts as well as the list and the event holding them: inserting an
    // object or setting it as a parameter does not take over the test's own reference.
    for (ZPObject* object : std::vector<ZPObject*>{answer, script, url, event, list, first, before})
        object->Release();
    // The file goes first, since rmdir removes empty folders only.
    remove(path.c_str());
    rmdir(folder);
    // The simulator is a local variable here, so it has to be withdrawn before the test returns.
    ZPSimulatorUse(nullptr);
}

}  // namespace
