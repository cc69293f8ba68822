// The program around the engine: a turn of the main loop and what keeps the engine alive, the
// loop's stacks, quitting, and the options and argument globals of the command line.
#include "engine/startup/program.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

#include "engine/exec/engine_settings.h"
#include "engine/exec/global_properties.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/platform/notify.h"
#include "engine/platform/system.h"
#include "engine/script/debug_state.h"
#include "engine/script/handler.h"
#include "engine/script/security.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack_list.h"
#include "engine/startup/engine.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// A null string reads as empty text. Each character is cut to one char, so the comparisons hold
// for plain ASCII texts only.
std::string Plain(QVStringRef string) {
    std::string text;
    for (uint32_t i = 0; string != nullptr && i < QVStringGetLength(string); ++i)
        text += char(QVStringGetCharAtIndex(string, i));
    return text;
}

// A global's text (the handlers keep texts), "(none)" without the global.
std::string GlobalText(const char* name) {
    QVVariable* global = QVVariableFindGlobalByCString(name);
    if (global == nullptr) return "(none)";
    QVValueRef value = global->GetValueRef();
    // A global that exists but holds something other than a string reads as "", which differs from
    // "(none)" for a missing one. A number would read as "" too, so the scripts below add "&
    // empty" to store a limit as text.
    if (value == nullptr || QVValueGetTypeCode(value) != kQVValueTypeCodeString) return "";
    return Plain(static_cast<QVStringRef>(value));
}

// Each handler adds its name to gLog; "ping" and "again" are sent as timed messages.
constexpr const char* kLogging =
    "on shutDownRequest\n global gLog\n put \"shutDownRequest \" after gLog\n pass "
    "shutDownRequest\n"
    "end shutDownRequest\n"
    "on shutDown\n global gLog\n put \"shutDown \" after gLog\nend shutDown\n"
    "on ping\n global gLog\n put \"ping \" after gLog\nend ping\n"
    "on signal which\n global gLog\n put \"signal\" && which & \" \" after gLog\nend signal\n";

// Runs the loop against a stack with a single card whose script logs the messages it gets. A test
// queues work with SendSoon or Post, runs one turn with QVEngineRunLoopIteration or the whole loop
// with QVEngineRunMainLoop, then reads gLog and gQVQuitting to see what the turn did.
class LoopTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        card = AddCard(stack, "first");
        EXPECT_TRUE(stack->SetCurrentCard(card, false, false));
        card->SetScriptString(QVSTR(kLogging));
        // Both handles start on the fixture's stack. The default stack test moves only the first
        // one and expects it to return to this stack.
        QVObjectHandleAssign(gQVDefaultStack, stack);
        QVObjectHandleAssign(gQVPersistentDefaultStack, stack);
        // The flag is global to the process, so a quit in an earlier test must not carry over into
        // this one.
        gQVQuitting = 0;
    }
    void TearDown() override {
        gQVQuitting = 0;
        // The limit tests change these globals from C++ or from a script; the next test has to
        // start from the defaults again.
        gQVStackLimit = gQVScriptStackSize = kQVDefaultStackLimit;
        gQVRecursionLimit = kQVDefaultRecursionLimit;
        CardTest::TearDown();
    }

    void SendSoon(QVObject* to, const char* message) {
        // The message is due at the current time, so the next turn finds it ready. Messages sent
        // one after another arrive in that order, which the tests with two messages depend on.
        ASSERT_TRUE(gQVDisplay->AddTimedMessage(to, QVNAME(message), QVSystemGetCurrentTime(),
                                                nullptr, nullptr));
    }
    // The event a turn's wait handles: run on the main thread's queue.
    template <typename Action>
    static void Post(Action* action) {
        // Only the address of the action is queued, and the captureless lambda casts it back to
        // its type. The action must therefore live until the loop has run it; the callers keep it
        // in a local and run the turn in the same scope.
        ASSERT_TRUE(QVNotifyPush([](void* data) { (*static_cast<Action*>(data))(); }, action, false,
                                 false, false));
    }

    QVCard* card = nullptr;
};

TEST_F(LoopTest, QuitsOnceNothingIsLeftToRun) {
    // With no timed message waiting and no stack open, the turn returns false and sets
    // gQVQuitting. The log has "shutDown " without "shutDownRequest ", so this way of quitting
    // does not ask first.
    EXPECT_FALSE(QVEngineRunLoopIteration());
    EXPECT_EQ(gQVQuitting, 1u);
    EXPECT_EQ(GlobalText("gLog"), "shutDown ");
}

TEST_F(LoopTest, ATimedMessageKeepsTheEngineAliveUntilItFires) {
    SendSoon(card, "ping");
    EXPECT_TRUE(QVEngineRunLoopIteration());
    EXPECT_EQ(GlobalText("gLog"), "ping ");
    EXPECT_EQ(gQVQuitting, 0u);
    // The first turn delivered the one pending message, so the second finds nothing to wait for
    // and quits.
    EXPECT_FALSE(QVEngineRunLoopIteration());
    EXPECT_EQ(GlobalText("gLog"), "ping shutDown ");
}

TEST_F(LoopTest, AnIconifiedStackKeepsTheEngineAlive) {
    stack->SetIconic(true);
    // The stack stops being iconic within the turn, yet that turn still returns true. What keeps
    // the engine alive is judged before the event is handled, and the next turn is the one that
    // quits.
    auto restore = [this] { stack->SetIconic(false); };
    Post(&restore);
    EXPECT_TRUE(QVEngineRunLoopIteration());
    EXPECT_EQ(gQVQuitting, 0u);
    EXPECT_FALSE(QVEngineRunLoopIteration());
}

TEST_F(LoopTest, AStackClosedDuringAnEventIsDestroyedAfterIt) {
    QVStack* two = NewMainStack("Two");
    AddCard(two, "card of two");
    two->SetFlags(true, kQVStackFlagDestroyStack);
    ASSERT_EQ(two->OpenInMode({0, 0, 0, 0}, 1, nullptr, 0, 0), 1u);
    // The retained handle outlasts the stack: Get returns null once the object is gone, so the
    // test can look for it without touching freed memory.
    QVObjectHandle* handle = two->GetHandle();
    handle->Retain();
    bool alive_in_event = false;
    auto close = [&] {
        two->Close();
        QVStackQueueDestroyIfClosed(two);
        // Read while the event is still running: the closed stack must exist and wait in
        // gQVStacksToDestroy, since code further up the call may still be using it.
        alive_in_event = handle->Get() != nullptr && gQVStacksToDestroy->Contains(two);
    };
    Post(&close);
    EXPECT_TRUE(QVEngineRunLoopIteration());
    EXPECT_TRUE(alive_in_event);
    // By the end of the turn the queued stack has been destroyed and the list emptied.
    EXPECT_EQ(handle->Get(), nullptr);
    EXPECT_TRUE(gQVStacksToDestroy->IsEmpty());
    // Balances the Retain above, which kept the handle itself from going away with the stack.
    handle->Release();
}

TEST_F(LoopTest, TheChosenDefaultStackComesBackAfterAnEvent) {
    QVStack* two = NewMainStack("Two");
    AddCard(two, "card of two");
    // Without a pending message this turn could quit instead of handling the posted change.
    SendSoon(card, "ping");
    auto change = [&] { QVObjectHandleAssign(gQVDefaultStack, two); };
    Post(&change);
    EXPECT_TRUE(QVEngineRunLoopIteration());
    // The event moved gQVDefaultStack to "Two" but left gQVPersistentDefaultStack on the fixture's
    // stack, and that is the one in force after the turn.
    EXPECT_EQ(gQVDefaultStack->Get(), stack);
}

TEST_F(LoopTest, SignalsArriveAsMessages) {
    SendSoon(card, "ping");
    // Slot 1 is raised before slot 0, yet the log reads "signal 1 signal 2": pending signals are
    // sent by index, not by arrival, and slot i is reported as number i + 1. The "ping" keeps the
    // turn from quitting.
    gQVPendingSignals[1].fetch_add(1);
    gQVPendingSignals[0].fetch_add(1);
    EXPECT_TRUE(QVEngineRunLoopIteration());
    EXPECT_EQ(GlobalText("gLog"), "ping signal 1 signal 2 ");
}

TEST_F(LoopTest, AChangedStackLimitMakesANewLoopStack) {
    // "grow" asks for 2 MiB and a recursion limit the stack cannot hold; "deep" then recurses
    // without end on the new stack and keeps what the error and the limits read.
    card->SetScriptString(QVSTR(
        "on grow\n set the recursionLimit to 7000000\n set the stackLimit to 2097152\nend grow\n"
        "on deep\n global gCaught, gEffective, gRecursion\n"
        " put the effective stackLimit & empty into gEffective\n"
        " put the recursionLimit & empty into gRecursion\n"
        " try\n  descend\n catch failure\n  put item 1 of failure into gCaught\n end try\n"
        "end deep\n"
        "on descend\n descend\nend descend\n"));
    // The order matters: "grow" has to change the limit first, so that "deep" runs on the stack
    // made for it.
    SendSoon(card, "grow");
    SendSoon(card, "deep");
    EXPECT_TRUE(QVEngineRunMainLoop());
    EXPECT_EQ(gQVQuitting, 1u);
    EXPECT_EQ(gQVScriptStackSize, 2097152u);
    EXPECT_EQ(GlobalText("gEffective"), "2097152");
    // The limit asked for, 7000000, is cut to what the stack can hold less a margin of 64 KiB:
    // 2097152 - 65536 = 2031616 at most.
    EXPECT_LE(std::stoul(GlobalText("gRecursion")), 2097152u - 65536u);
    // The endless recursion ends as an error the script can catch, not as a crash; item 1 of the
    // caught text is the error code.
    EXPECT_EQ(GlobalText("gCaught"), "2");
}

TEST_F(LoopTest, AOneMebibyteFiberCapsTheRecursionLimit) {
    card->SetScriptString(
        QVSTR("on deep\n global gCaught, gRecursion\n"
              " put the recursionLimit & empty into gRecursion\n"
              " try\n  descend\n catch failure\n  put item 1 of failure into gCaught\n end try\n"
              "end deep\n"
              "on descend\n descend\nend descend\n"));
    // Set before the loop starts, so its first stack already has this size and no script has to
    // change the limit.
    gQVStackLimit = 1048576;
    gQVRecursionLimit = 8000000;
    SendSoon(card, "deep");
    EXPECT_TRUE(QVEngineRunMainLoop());
    EXPECT_EQ(gQVScriptStackSize, 1048576u);
    // The same margin as for the larger stack: 1048576 - 65536 = 983040.
    EXPECT_LE(std::stoul(GlobalText("gRecursion")), 983040u);
    EXPECT_EQ(GlobalText("gCaught"), "2");
}

#if !defined(_WIN32)
// A reserve the address space cannot hold is lowered a mebibyte at a time; "stacklimit" then
// reads the size that was made.
TEST_F(LoopTest, AReserveTooLargeIsLoweredUntilItFits) {
    card->SetScriptString(
        QVSTR("on note\n global gEffective\n"
              " put the effective stackLimit & empty into gEffective\nend note\n"));
    auto run = [this] {
        // The reserve asked for is 2 GiB. Each failing step below leaves with its own exit code,
        // so the code tells which step went wrong.
        constexpr uint64_t kAsked = uint64_t(1) << 31;
        // What the process maps now, and room beyond it for less than the reserve asked for.
        uint64_t mapped = 0;
        if (FILE* status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            // Reads line by line up to the VmSize entry. If the file or the entry is absent,
            // mapped stays 0 and the run ends with code 3.
            while (std::fgets(line, sizeof line, status) != nullptr)
                if (std::sscanf(line, "VmSize: %" SCNu64 " kB", &mapped) == 1) break;
            std::fclose(status);
        }
        if (mapped == 0) std::_Exit(3);
        rlimit limit{};
        // VmSize counts in kB, hence the factor 1024. The 512 MiB on top leave room for a smaller
        // stack but not for 2 GiB.
        limit.rlim_cur = limit.rlim_max = rlim_t(mapped * 1024 + (uint64_t(512) << 20));
        if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(4);
        gQVStackLimit = uint32_t(kAsked);
        SendSoon(card, "note");
        if (!QVEngineRunMainLoop()) std::_Exit(5);
        uint32_t made = gQVScriptStackSize;
        // The size made must be below the one asked for, at least 1 MiB, and short of it by whole
        // mebibytes. A stack of 400 MiB would pass, as 2048 - 400 = 1648 steps of one mebibyte.
        bool lowered =
            made < kAsked && made >= (uint32_t(1) << 20) && (kAsked - made) % 1048576 == 0;
        bool read = GlobalText("gEffective") == std::to_string(made);
        std::_Exit(lowered && read ? 0 : 6);
    };
    // The death test runs this in a child process, so the address space limit, which cannot be
    // raised again, and the changed globals do not reach the other tests.
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}
#endif

TEST_F(LoopTest, QuitAsksTheDefaultStackFirst) {
    struct Case {
        const char* what;
        const char* request;  // the shutDownRequest handler's body, none for no handler
        bool quits;
        const char* log;
    } cases[] = {
        {"no handler", nullptr, true, "shutDown "},
        {"passed", " pass shutDownRequest\n", true, "shutDown "},
        {"handled", " get 1\n", false, ""},
    };
    for (const Case& test : cases) {
        // "leave" quits with a code and then logs "after ", so the log shows whether the handler
        // went on past the quit.
        std::string script =
            "on leave code\n quit code\n global gLog\n put \"after \" after gLog\nend leave\n"
            "on shutDown\n global gLog\n put \"shutDown \" after gLog\nend shutDown\n";
        if (test.request != nullptr)
            script += std::string("on shutDownRequest\n") + test.request + "end shutDownRequest\n";
        card->SetScriptString(QVSTR(script.c_str()));
        gQVQuitting = 0;
        gQVExitCode = 0;
        QVVariable* log = QVVariableFindGlobalByCString("gLog");
        // The global outlives each case; without clearing it the second case would also read the
        // first one's log.
        if (log != nullptr) log->ClearValue();
        // The message is sent directly, with no loop running, so any "shutDown " in the log comes
        // from the quit itself. The status is normal whether the quit goes through or is refused.
        EXPECT_EQ(card->SendMessageWithNumber(QVNAME("leave"), 3), kQVExecStatusNormal)
            << test.what;
        EXPECT_EQ(gQVQuitting, test.quits ? 1u : 0u) << test.what;
        EXPECT_EQ(gQVExitCode, test.quits ? 3 : 0) << test.what;
        // A quit unwinds the handler that asked for it; a refused one goes on.
        EXPECT_EQ(GlobalText("gLog"), std::string(test.log) + (test.quits ? "" : "after "))
            << test.what;
        QVResetExecutionGlobals();
    }
    // TearDown does not restore the exit code, so the test does it here.
    gQVExitCode = 0;
}

}  // namespace

namespace {

// Engine initialisation from a command line; the test program has no project, so the open
// fails at the start-up after the options and the argument globals.
class InitializeTest : public FoundationTest {
protected:
    void SetUp() override {
        FoundationTest::SetUp();
        ASSERT_TRUE(QVSInitialize());
    }
    void TearDown() override {
        // Runs in the reverse order of the start: the engine, the system services, then the
        // libraries. After OptionsAndArgumentGlobals the engine and the services are shut down a
        // second time, as each case there has already done so.
        QVEngineClose();
        gQVNoUserInterface = false;
        gQVMemoryMapFiles = true;
        QVSystemShutdown();
        QVSFinalize();
        FoundationTest::TearDown();
    }
};

TEST_F(InitializeTest, OptionsAndArgumentGlobals) {
    // Recognised options and their values are taken out and the words left are numbered from "$1",
    // so "-h one -u two" gives "-h", "one", "two". A geometry may be any word, even "-x", while a
    // display name may not be "-x". A visual id has to be all digits and at most 2147483647.
    struct Case {
        std::vector<const char*> line;
        const char* failure;  // what the standard error says, none when the options are good
        std::vector<const char*> globals;  // "$1" on
    } cases[] = {
        {{"prog", "-h", "one", "-u", "two"}, nullptr, {"-h", "one", "two"}},
        {{"prog", "-ui", "-files", "-m", "-n", "-x", "-s", "+s", "last"}, nullptr, {"last"}},
        {{"prog", "-g", "-x", "a"}, nullptr, {"a"}},  // any value is a geometry
        {{"prog", "-geometry", "10x10", "-d", ":0", "-v", "33", "b"}, nullptr, {"b"}},
        {{"prog", "-display", ":1", "-visualid", "2147483647"}, nullptr, {}},
        {{"prog", "-U", "--u", "-uu"}, nullptr, {"-U", "--u", "-uu"}},  // compared exactly
        {{"prog", "-d"}, "bad display name", {}},
        {{"prog", "-d", "-x"}, "bad display name", {}},
        {{"prog", "-g"}, "bad geometry", {}},
        {{"prog", "-v", "12a"}, "bad visual id", {}},
        {{"prog", "-v", "-1"}, "bad visual id", {}},
        {{"prog", "-visualid", "2147483648"}, "bad visual id", {}},
        {{"prog", "-v", ""}, "bad visual id", {}},
    };
    for (const Case& test : cases) {
        std::string what;
        for (const char* word : test.line)
            what += std::string(word) + " ";
        testing::internal::CaptureStderr();
        bool opened = QVEngineInitialize(int32_t(test.line.size()), test.line.data(), nullptr);
        std::string errors = testing::internal::GetCapturedStderr();
        // The open fails for good options too, so the result cannot tell the cases apart; the
        // error output and the argument globals do.
        EXPECT_FALSE(opened) << what;
        std::string path = Plain(gQVEnginePath);
        if (test.failure != nullptr) {
            EXPECT_EQ(errors, path + ": " + test.failure + "\n") << what;
            // Bad options stop the start before the globals are made. Earlier cases did make "$0",
            // so this also checks that it does not survive from one start to the next.
            EXPECT_EQ(GlobalText("$0"), "(none)") << what;
        } else {
            EXPECT_EQ(errors, "") << what;
            EXPECT_EQ(GlobalText("$0"), path) << what;
            for (size_t i = 0; i < test.globals.size(); ++i)
                EXPECT_EQ(GlobalText(("$" + std::to_string(i + 1)).c_str()), test.globals[i])
                    << what << i;
            // The number after the last word must have no global: with three words, "$4" is
            // absent.
            EXPECT_EQ(GlobalText(("$" + std::to_string(test.globals.size() + 1)).c_str()), "(none)")
                << what;
            QVVariable* count = QVVariableFindGlobalByCString("$#");
            ASSERT_NE(count, nullptr) << what;
            // The count includes "$0", so three words give 4.
            EXPECT_EQ(gQVArgumentCount, test.globals.size() + 1) << what;
        }
        // Each initialisation starts the system services.
        QVEngineClose();
        QVSystemShutdown();
    }
}

TEST_F(InitializeTest, OptionsOutlastTheResetOfEngineOpen) {
    const char* line[] = {"prog", "-f", "-n", "-m", "-u"};
    // The open fails here as well, but only after the options were applied, so the globals below
    // show what is left of them after that attempt. gQVMemoryMapFiles is the one that an option
    // turns off.
    EXPECT_FALSE(QVEngineInitialize(5, line, nullptr));
    EXPECT_TRUE(gQVNoFiles);
    EXPECT_EQ(gQVSecureModeMask, uint32_t(kQVSecurityAll));
    EXPECT_TRUE(gQVScreenNoPixmaps);
    EXPECT_FALSE(gQVMemoryMapFiles);
    EXPECT_TRUE(gQVNoUserInterface);
}

}  // namespace
