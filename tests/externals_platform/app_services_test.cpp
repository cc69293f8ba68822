// The phone's application services as the simulated platform gives them: the scenario's lines
// for them, the notification centre, background tasks, authentication and print answers,
// contact pictures, property lists and the user defaults.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "externals/sdk/platform/authentication.h"
#include "externals/sdk/platform/contacts.h"
#include "externals/sdk/platform/images.h"
#include "externals/sdk/platform/notifications.h"
#include "externals/sdk/platform/printing.h"
#include "externals/sdk/platform/runloop.h"
#include "externals/sdk/platform/settings.h"
#include "externals/sdk/platform/simulator.h"
#include "tests/externals_platform/simulator_fixtures.h"

namespace {

using simulator_fixtures::Captured;
using simulator_fixtures::ManualTime;

// Checks the simulated application services against a scenario text and a clock moved by hand. Use
// must come first in a test: it parses the scenario, then builds and installs the simulator. Calls
// on the services leave lines in the captured output, and the simulated user's answers arrive once
// the clock has advanced by kUserDelay, or at once when the scenario says "now". Timed events need
// Deliver to schedule them before the clock reaches their time. The services are shared objects,
// so the fixture resets them before it detaches the simulator.
class AppServicesTest : public ::testing::Test {
protected:
    void Use(const std::string& text) {
        ZPScenario scenario = ZPScenario::Parse(text);
        // Parse collects errors and does not stop at them, so a mistyped scenario line is reported
        // here with its reason instead of showing up later as a strange result.
        ASSERT_TRUE(scenario.errors.empty()) << scenario.errors[0];
        simulator_ = std::make_unique<ZPSimulator>(std::move(scenario), time_, output_);
        ZPSimulatorUse(simulator_.get());
    }
    ~AppServicesTest() override {
        ZPApplicationServicesReset();
        ZPSimulatorUse(nullptr);
    }
    // The platform notifications and application events, as the simulator hands them on.
    void Deliver() {
        simulator_->ScheduleEvents([](const ZPEvent& event) { ZPApplicationEvent(event); });
    }

    ManualTime time_;
    Captured output_;
    // Built from time_ and output_, so it is declared after them and destroyed before them.
    std::unique_ptr<ZPSimulator> simulator_;
};

// The process number in the name keeps test programs that run at the same time from sharing a
// file.
std::string TempPath(const std::string& leaf) {
    return ::testing::TempDir() + "zq-app-services-" + std::to_string(getpid()) + "-" + leaf;
}

}  // namespace

TEST(AppServicesScenarioTest, LinesAreKeptOrRefusedWithTheirReason) {
    struct Case {
        const char* line;
        const char* error;  // empty: kept
    };
    const Case cases[] = {
        {"set app.state background", ""},
        {"set app.state asleep", "line 1: set app.state: active, inactive or background"},
        {"set app.backgroundtime 12.5", ""},
        {"set app.backgroundtime -1", "line 1: set app.backgroundtime: seconds"},
        {"set app.backgroundtasks refused", ""},
        {"set app.backgroundtasks granted", "line 1: set app.backgroundtasks: refused"},
        {"set auth.biometrics false", ""},
        {"set print.available maybe", "line 1: set print.available: true or false"},
        {"set screen.brightness 1.5", "line 1: set screen.brightness: 0.0 to 1.0"},
        {"set contact 7|my picture.png", ""},
        {"set contact x|a.png", "line 1: set contact: ID|FILE"},
        {"set contact 7|", "line 1: set contact: ID|FILE"},
        {"answer auth now fallback", ""},
        {"answer auth maybe",
         "line 1: answer auth: success, cancel, fallback, systemcancel or fail"},
        {"answer print error Out of paper", ""},
        {"answer print error", "line 1: answer print: complete, cancel or error TEXT"},
        {"answer reader close", ""},
        {"answer settings set A=1; set B=two words; done", ""},
        {"answer settings set A; done", "line 1: answer settings: set KEY=VALUE; done"},
        {"answer settings finish", "line 1: answer settings: done, after any set KEY=VALUE;"},
        {"at 5 notification Name|a=1|b=", ""},
        {"at 5 notification Name|novalue", "line 1: at notification: KEY=VALUE after each \"|\""},
        {"at 5 notification", "line 1: at notification: a name, then |KEY=VALUE pairs"},
        {"at 5 app expire", ""},
        {"at 5 app state inactive", ""},
        {"at 5 app sleep", "line 1: at app: expire, or state active, inactive or background"},
    };
    for (const Case& c : cases) {
        ZPScenario scenario = ZPScenario::Parse(c.line);
        std::string error = scenario.errors.empty() ? "" : scenario.errors[0];
        EXPECT_EQ(error, c.error) << c.line;
    }
    ZPScenario scenario = ZPScenario::Parse(
        "set contact 7|a b.png\nset contact 8|c.png\nat 5 notification N|k=v w|e=\n");
    // Repeated contact lines add up, joined by a newline, and a space in a file name is kept.
    EXPECT_EQ(scenario.Fact("contact"), "7|a b.png\n8|c.png");
    ASSERT_EQ(scenario.events.size(), 1u);
    // The words are the name followed by keys and values in turn. The empty value of "e=" stays as
    // an empty word; without it the pairs after it would shift by one.
    EXPECT_EQ(scenario.events[0].words, (std::vector<std::string>{"N", "k", "v w", "e", ""}));
}

TEST(OldStyleDescriptionTest, EachPairOnALineOfItsOwn) {
    ZPDictionary* empty = ZPDictionary::Make(nullptr, nullptr, 0);
    EXPECT_EQ(ZPOldStyleDescription(*empty), "{\n}");
    empty->Release();
    ZPObject* keys[] = {ZPString::MakeUtf8("user", 4), ZPString::MakeUtf8("count", 5)};
    ZPObject* values[] = {ZPString::MakeUtf8("Ann Smith", 9), ZPNumber::MakeInteger(3)};
    ZPDictionary* pairs = ZPDictionary::Make(keys, values, 2);
    // Pairs keep the order in which they were given, and the text with a space in it is not
    // quoted.
    EXPECT_EQ(ZPOldStyleDescription(*pairs), "{\n    user = Ann Smith;\n    count = 3;\n}");
    // Releasing the dictionary does not release the test's own references to the keys and values,
    // so the loop below gives those up separately.
    pairs->Release();
    for (ZPObject* object : {keys[0], keys[1], values[0], values[1]})
        object->Release();
}

TEST_F(AppServicesTest, ObserversHearTheirNameAndSenderUntilRemoved) {
    Use("at 10 notification Ping|who=platform\n");
    ZPNotificationCenter& center = ZPNotificationCenter::Default();
    std::vector<std::string> heard;
    // Only the addresses of these variables matter: they identify the observers when adding and
    // removing.
    int a = 0, b = 0, c = 0;
    ZPNull* sender = ZPNull::Get();
    // A null sender means any sender, so this observer hears every "Ping". The information is null
    // when the post carried none.
    center.AddObserver(&a, "Ping", nullptr, [&](const std::string& name, ZPDictionary* info) {
        heard.push_back("a " + name + (info != nullptr ? " " + info->Description() : ""));
    });
    // An empty name means any name, but here only from this one sender.
    center.AddObserver(&b, "", sender, [&](const std::string& name, ZPDictionary*) {
        heard.push_back("b " + name);
        // Removing a later observer during the post keeps it from being called.
        center.RemoveObserver(&c);
    });
    center.AddObserver(&c, "Ping", nullptr, [&](const std::string& name, ZPDictionary*) {
        heard.push_back("c " + name);
    });
    center.Post("Ping", sender, nullptr);
    // Nobody hears this: `a` listens for another name, and `b` for a sender that is not given.
    center.Post("Pong", nullptr, nullptr);
    center.RemoveObserver(&b);
    // The scenario's event at 10 is handed on only from here, after `b` has been removed, so `a`
    // alone reports the platform's "Ping".
    Deliver();
    time_.Advance(10);
    EXPECT_EQ(heard, (std::vector<std::string>{"a Ping", "b Ping", "a Ping {who = platform}"}));
    EXPECT_EQ(output_.records, (std::vector<std::string>{"notification Ping"}));
}

TEST_F(AppServicesTest, BackgroundTasksEndOnceAndExpireWhileRunning) {
    Use("set app.backgroundtime 2\nat 10 app expire\nat 20 app state background\n");
    ZPApplication& app = ZPApplication::Shared();
    EXPECT_EQ(app.ApplicationState(), kZPApplicationStateActive);
    EXPECT_EQ(app.BackgroundTimeRemaining(), 2.0);
    std::vector<int> expired;
    EXPECT_EQ(app.BeginBackgroundTask([&] { expired.push_back(1); }), 1u);
    EXPECT_EQ(app.BeginBackgroundTask([&] { expired.push_back(2); }), 2u);
    // Ending a task twice, or ending the unknown number 7, does nothing: the expected records hold
    // a single end line.
    app.EndBackgroundTask(1);
    app.EndBackgroundTask(1);
    app.EndBackgroundTask(7);
    Deliver();
    time_.Advance(20);
    // Task 1 has ended, so only the handler of task 2 runs at time 10. The 1 in the "app expire 1"
    // record is therefore not the task's identifier; it agrees with the one task still running.
    EXPECT_EQ(expired, (std::vector<int>{2}));
    EXPECT_EQ(app.ApplicationState(), kZPApplicationStateBackground);
    EXPECT_EQ(output_.records,
              (std::vector<std::string>{"app begin background task 1",
                                        "app begin background task 2", "app end background task 1",
                                        "app expire 1", "app state background"}));
}

TEST_F(AppServicesTest, RefusedTasksGetTheInvalidIdentifier) {
    Use("set app.backgroundtasks refused\n");
    bool ran = false;
    EXPECT_EQ(ZPApplication::Shared().BeginBackgroundTask([&] { ran = true; }),
              ZPApplication::kBackgroundTaskInvalid);
    // The expiry is sent directly, without the clock. The handler must not run, so a refused task
    // leaves nothing behind.
    ZPApplication::Shared().Event({0, "app", {}, {"expire"}});
    EXPECT_FALSE(ran);
}

TEST_F(AppServicesTest, AuthenticationRepliesOnAnotherThread) {
    // The answers are used in order, one for each evaluation: the first after the user's delay,
    // the second within the call.
    Use("answer auth fallback\nanswer auth now success\n");
    ZPLAContext* context = ZPLAContext::Make();
    EXPECT_TRUE(
        context->CanEvaluatePolicy(kZPLAPolicyDeviceOwnerAuthenticationWithBiometrics, nullptr));
    std::thread::id engine = std::this_thread::get_id();
    std::vector<std::string> replies;
    // Runs on another thread but needs no lock around `replies`, because the reply is finished
    // before Advance, or the "now" call, returns to the test.
    auto reply = [&](bool success, int32_t code) {
        EXPECT_NE(std::this_thread::get_id(), engine);
        replies.push_back(std::to_string(success) + " " + std::to_string(code));
    };
    context->EvaluatePolicy(kZPLAPolicyDeviceOwnerAuthenticationWithBiometrics, "why", reply);
    EXPECT_TRUE(replies.empty());
    time_.Advance(ZPSimulator::kUserDelay);
    ASSERT_EQ(replies.size(), 1u);
    // Answered "now": the reply is in before the call returns.
    context->EvaluatePolicy(kZPLAPolicyDeviceOwnerAuthenticationWithBiometrics, "why", reply);
    // The first number is the success flag and the second the error code: the fallback answer
    // fails with -3, and success comes with 0.
    EXPECT_EQ(replies, (std::vector<std::string>{"0 -3", "1 0"}));
    context->Release();
}

TEST_F(AppServicesTest, WithoutASensorNothingEvaluates) {
    Use("set auth.biometrics false\n");
    ZPLAContext* context = ZPLAContext::Make();
    int32_t error = 0;
    EXPECT_FALSE(
        context->CanEvaluatePolicy(kZPLAPolicyDeviceOwnerAuthenticationWithBiometrics, &error));
    // The reason comes back through the pointer. The test above passes null there, so callers may
    // leave it out.
    EXPECT_EQ(error, kZPLAErrorBiometryNotAvailable);
    context->Release();
}

TEST_F(AppServicesTest, PrintableFilesAndThePanelsAnswers) {
    Use("answer print complete\nanswer print now error Jammed\n");
    struct File {
        const char* leaf;
        std::string bytes;
        bool printable;
    };
    // Name and content vary together, and d.txt begins with the same four bytes as a.pdf without
    // being printable. An empty file and a missing one are refused too.
    const File files[] = {{"a.pdf", "%PDF-1.7\n", true},
                          {"b.png", std::string("\x89PNG\r\n\x1a\n", 8), true},
                          {"c.jpg", "\xFF\xD8\xFF\xE0", true},
                          {"d.txt", "%PDF", false},
                          {"e.bin", "", false}};
    for (const File& file : files) {
        std::string path = TempPath(file.leaf);
        FILE* out = fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        fwrite(file.bytes.data(), 1, file.bytes.size(), out);
        fclose(out);
        EXPECT_EQ(ZPPrintInteractionController::CanPrintURL(path), file.printable) << file.leaf;
        remove(path.c_str());
    }
    EXPECT_FALSE(ZPPrintInteractionController::CanPrintURL(TempPath("missing.pdf")));
    ZPPrintInteractionController* controller =
        ZPPrintInteractionController::SharedPrintController();
    ASSERT_NE(controller, nullptr);
    // The print information is never released by the test; it belongs to the pool. The job name
    // still appears in the record made after the pool is popped, so the controller must keep the
    // object itself.
    ZPPoolPush();
    ZPPrintInfo* info = ZPPrintInfo::PrintInfo();
    info->job_name = "Job";
    info->duplex = kZPPrintInfoDuplexLongEdge;
    controller->SetPrintInfo(info);
    ZPPoolPop();
    controller->SetShowsPageRange(true);
    controller->SetPrintingItem("a.pdf");
    std::vector<std::string> outcomes;
    auto completion = [&](ZPPrintInteractionController*, bool completed, const std::string* error) {
        outcomes.push_back(std::to_string(completed) + (error != nullptr ? " " + *error : ""));
    };
    controller->PresentAnimated(true, completion);
    // The first answer is not marked "now", so the completion may not run inside the call; it
    // comes when the clock passes the delay.
    EXPECT_TRUE(outcomes.empty());
    time_.Advance(ZPSimulator::kUserDelay);
    controller->PresentFromRect({1, 2, 3, 4}, nullptr, true, completion);
    // A completed job has a null error and gives "1"; the failed one gives "0" and the scenario's
    // text.
    EXPECT_EQ(outcomes, (std::vector<std::string>{"1", "0 Jammed"}));
    EXPECT_EQ(output_.records,
              (std::vector<std::string>{"print Job duplex=1 output=0 range=true a.pdf",
                                        "print from 1,2,3,4"}));
}

TEST_F(AppServicesTest, ContactPicturesAtTheirSizeAndAsThumbnails) {
    std::string path = TempPath("person.png");
    // Four bytes a pixel, so the buffer holds 100 * 25 * 4 = 10000 bytes.
    ZPImage* image = ZPImage::MakeRgba(100, 25, std::vector<uint8_t>(100 * 25 * 4, 200));
    std::string png = image->PngRepresentation();
    image->Release();
    FILE* out = fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fwrite(png.data(), 1, png.size(), out);
    fclose(out);
    // Person 4 names a file that is never written, which makes a contact without a picture. Person
    // 5 is not in the scenario at all, so HasPerson is false for it.
    Use("set contact 3|" + path + "\nset contact 4|" + TempPath("nobody.png") + "\n");
    ZPAddressBook* book = ZPAddressBook::Create();
    EXPECT_TRUE(book->PersonHasImageData(3));
    EXPECT_TRUE(book->HasPerson(4));
    EXPECT_FALSE(book->PersonHasImageData(4));
    EXPECT_FALSE(book->HasPerson(5));
    ZPData* original = book->CopyImageData(3, kZPPersonImageFormatOriginalSize);
    ASSERT_NE(original, nullptr);
    // The original format returns the file's bytes unchanged, with no decoding and encoding on the
    // way.
    EXPECT_EQ(original->Bytes(), png);
    original->Release();
    ZPData* thumbnail = book->CopyImageData(3, kZPPersonImageFormatThumbnail);
    ASSERT_NE(thumbnail, nullptr);
    ZPImage* small = ZPImage::MakeWithData(thumbnail->Bytes().data(), thumbnail->Bytes().size());
    ASSERT_NE(small, nullptr);
    // The longer side shrinks from 100 to 48 and the shape is kept: 25 * 48 / 100 = 12.
    EXPECT_EQ(small->Width(), 48u);
    EXPECT_EQ(small->Height(), 12u);
    small->Release();
    thumbnail->Release();
    EXPECT_EQ(book->CopyImageData(4, kZPPersonImageFormatThumbnail), nullptr);
    book->Release();
    remove(path.c_str());
}

TEST(PropertyListTest, ReadsWhatItWritesAndRefusesOtherBytes) {
    // One value of several kinds, nested in an array, so that the round trip covers them all. The
    // data holds a zero byte, so its length is passed separately.
    ZPObject* inner[] = {ZPNumber::True(), ZPNumber::MakeReal(0.25), ZPNumber::MakeInteger(-3),
                         ZPData::Make("\x00\x01", 2)};
    ZPArray* array = ZPArray::Make(inner, 4);
    ZPObject* keys[] = {ZPString::MakeUtf8("K", 1), ZPString::MakeUtf8("L", 1)};
    ZPObject* values[] = {ZPString::MakeUtf8("caf\xC3\xA9", 5), array};
    ZPDictionary* dictionary = ZPDictionary::Make(keys, values, 2);
    std::string path = TempPath("list.plist");
    ASSERT_TRUE(ZPPropertyListWriteFile(path, *dictionary));
    ZPObject* read = ZPPropertyListReadFile(path);
    ASSERT_NE(read, nullptr);
    // Compares the descriptions, which include the nested array, because the object read back is a
    // different one.
    EXPECT_EQ(read->Description(), dictionary->Description());
    read->Release();
    remove(path.c_str());
    // Nothing at all, plain text, and XML that breaks off inside a key: each must give null and
    // not a partial list.
    for (const char* bytes : {"", "not a list", "<?xml version=\"1.0\"?><plist><dict><key>"})
        EXPECT_EQ(ZPPropertyListRead(bytes), nullptr) << bytes;
    // Binary lists whose key holds a NUL are refused: in UTF-16 the parser would stop the
    // program, in 8 bits it would cut the key short. The same lists without the NUL read.
    struct Nul {
        // The lengths are written out below because the bytes contain zeros, at which a string
        // built from a plain literal would end.
        std::string with, without;
        const char* reads;
    };
    const Nul nuls[] = {
        {std::string("\x62\x70\x6c\x69\x73\x74\x30\x30\xd1\x01\x02\x53\x61\x00\x62\x10\x01\x08"
                     "\x0b\x0f\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03"
                     "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x11",
                     52),
         std::string("\x62\x70\x6c\x69\x73\x74\x30\x30\xd1\x01\x02\x52\x61\x62\x10\x01\x08\x0b"
                     "\x0e\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00"
                     "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x10",
                     51),
         "{ab = 1}"},
        {std::string("\x62\x70\x6c\x69\x73\x74\x30\x30\xd1\x01\x02\x63\x00\xe9\x00\x00\x00\x78"
                     "\x10\x01\x08\x0b\x12\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00"
                     "\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                     "\x14",
                     55),
         std::string("\x62\x70\x6c\x69\x73\x74\x30\x30\xd1\x01\x02\x62\x00\xe9\x00\x78\x10\x01"
                     "\x08\x0b\x10\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00"
                     "\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x12",
                     53),
         "{\xc3\xa9x = 1}"},
    };
    for (const Nul& nul : nuls) {
        EXPECT_EQ(ZPPropertyListRead(nul.with), nullptr) << nul.reads;
        // The readable twin shows that the zero in the key, and not some other damage to the
        // bytes, is what gets its partner refused.
        ZPObject* plain = ZPPropertyListRead(nul.without);
        ASSERT_NE(plain, nullptr) << nul.reads;
        EXPECT_EQ(plain->Description(), nul.reads);
        plain->Release();
    }
    dictionary->Release();
    array->Release();
    // inner[0] is missing from this loop because it came from True() and not from a Make call, so
    // the test has no reference to give up.
    for (ZPObject* object : {inner[1], inner[2], inner[3], keys[0], keys[1], values[0]})
        object->Release();
}

namespace {

// A binary list of `levels` arrays, each holding `fan` references to the next.
std::string BinaryNested(uint32_t levels, uint32_t fan) {
    // Writes the highest byte first, as the format requires: 300 becomes 00 00 01 2C.
    auto be32 = [](std::string& out, uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((value >> shift) & 0xFF);
    };
    std::string out = "bplist00";
    // Where each array starts, counted from the beginning of the file; the table written after the
    // arrays lists these positions.
    std::vector<uint32_t> offsets;
    for (uint32_t i = 0; i < levels; ++i) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        bool last = i + 1 == levels;
        // The high four bits mark an array and the low four hold its count. A count of 15 would
        // mean that the length follows separately, so `fan` must stay below 15. The last array is
        // empty, which ends the chain.
        out += static_cast<char>(0xA0 | (last ? 0 : fan));
        // All references in one array name the same next array. The file stays small while its
        // expansion doubles at each level when `fan` is 2: 12 levels end in 2048 copies of the
        // last array, 40 levels in 2 to the power 39.
        for (uint32_t j = 0; !last && j < fan; ++j)
            be32(out, i + 1);
    }
    uint32_t table = static_cast<uint32_t>(out.size());
    for (uint32_t offset : offsets)
        be32(out, offset);
    // Starts the 32-byte trailer: six unused bytes, then the sizes of a table entry and of a
    // reference, four bytes each to match be32.
    out += std::string(6, '\0') + "\x04\x04";
    // The number of objects, the index of the top object and the position of the table. Each field
    // is eight bytes wide, so four zero bytes go before the 32-bit value.
    for (uint32_t value : {levels, 0u, table}) {
        out += std::string(4, '\0');
        be32(out, value);
    }
    return out;
}

std::string XmlNested(size_t levels) {
    // The "<array>" in this comment, like the one in the CDATA text below, is not an element, so a
    // depth check that merely searched for tags would count too many.
    std::string out = "<?xml version=\"1.0\"?><plist version=\"1.0\"><!-- <array> -->";
    for (size_t i = 0; i < levels; ++i)
        out += i % 2 ? "<dict>\n<key>k</key>" : "<array >";
    // The empty array adds a level of its own, so XmlNested(63) is 64 deep, the same as
    // BinaryNested(64, 1).
    out += "<array/><string><![CDATA[<array>]]></string>";
    // Closes from the innermost level outwards. The test comes before the decrement, so the
    // unsigned counter stops after 0 without the body seeing a wrapped value.
    for (size_t i = levels; i-- > 0;)
        out += i % 2 ? "</dict>" : "</array>";
    return out + "</plist>";
}

}  // namespace

TEST(PropertyListTest, NestingAndSharingAreBoundedBeforeTheParserRecurses) {
    // The parser recurses once a level (far past these it overflows the stack) and copies a
    // shared object for each reference (twenty-four levels of two take gigabytes).
    struct Case {
        const char* what;
        std::string bytes;
        bool reads;
    };
    const Case cases[] = {
        {"binary, as deep as a file may be", BinaryNested(64, 1), true},
        {"binary, one level deeper", BinaryNested(65, 1), false},
        {"binary, deep enough to overflow the stack", BinaryNested(300000, 1), false},
        {"binary, shared objects expanding a little", BinaryNested(12, 2), true},
        {"binary, shared objects expanding past memory", BinaryNested(40, 2), false},
        {"binary, an array holding itself",
         BinaryNested(1, 0).replace(8, 1, "\xA1\x00\x00\x00\x00"), false},
        {"XML, as deep as a file may be", XmlNested(63), true},
        {"XML, one level deeper", XmlNested(65), false},
        {"XML, deep enough to overflow the stack", XmlNested(300000), false},
    };
    for (const Case& c : cases) {
        ZPObject* read = ZPPropertyListRead(c.bytes);
        // Null is the expected answer for a refused list; a crash or a runaway allocation would
        // end the program before this check.
        EXPECT_EQ(read != nullptr, c.reads) << c.what;
        if (read != nullptr) read->Release();
    }
    // What the fuzz target found: each is refused (none stops the program).
    for (const char* leaf : {"binary-key-holding-nul", "binary-nul-key-after-a-stray-offset",
                             "binary-shared-arrays-expanding"}) {
        std::string path = std::string(ZQ_TEST_DATA_DIR) + "/fuzz/property_list/" + leaf;
        EXPECT_EQ(ZPPropertyListReadFile(path), nullptr) << leaf;
    }
}

TEST(UserDefaultsTest, ValuesOverRegisteredOnesAndKeptInTheFile) {
    std::string path = TempPath("defaults.plist");
    // Set before the defaults are first asked for, so that they use the test's file and not the
    // user's own.
    setenv("ZQ_USER_DEFAULTS", path.c_str(), 1);
    ZPUserDefaults& defaults = ZPUserDefaults::Standard();
    ZPObject* keys[] = {ZPString::MakeUtf8("K", 1)};
    ZPObject* values[] = {ZPNumber::MakeInteger(5)};
    ZPDictionary* registered = ZPDictionary::Make(keys, values, 1);
    defaults.RegisterDefaults(*registered);
    // The test gives up its references right after registering, so the defaults must hold the
    // values themselves for the reads below.
    registered->Release();
    keys[0]->Release();
    values[0]->Release();
    auto text = [&](const char* key) {
        // CopyObjectForKey hands over a reference, which is released once the text has been taken;
        // null means that the key has no value.
        ZPObject* value = defaults.CopyObjectForKey(key);
        std::string out = value != nullptr ? value->Description() : "(none)";
        if (value != nullptr) value->Release();
        return out;
    };
    EXPECT_EQ(text("K"), "5");
    defaults.SetBool(false, "K");
    EXPECT_EQ(text("K"), "0");
    // The next launch reads the value kept, and not the registered default.
    defaults.Reset();
    EXPECT_EQ(text("K"), "0");
    // Setting null removes the value. Neither the stored 0 nor the 5 registered before the reset
    // shows afterwards.
    defaults.SetObject(nullptr, "K");
    EXPECT_EQ(text("K"), "(none)");
    // Forgets what was loaded before the variable is cleared and the file deleted, so that later
    // users of the shared defaults do not see this test's state.
    defaults.Reset();
    unsetenv("ZQ_USER_DEFAULTS");
    remove(path.c_str());
}
