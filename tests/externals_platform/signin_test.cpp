// The simulated sign-in window of the spreadsheet client: its scenario lines, its three answers,
// the keychain of stored sign-ins and the window left unanswered.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "externals/sdk/platform/signin.h"
#include "externals/sdk/platform/simulator.h"

namespace {

// Work runs when the test says, in the order it was scheduled.
class QueuedTime final : public ZPTimeSource {
public:
    // The clock stands at 0 and After drops its delay, so work due much later still runs in RunAll
    // without any waiting.
    uint64_t Now() override { return 0; }
    void After(uint64_t, std::function<void()> work) override { queue.push_back(std::move(work)); }
    void RunAll() {
        while (!queue.empty()) {
            // The work is moved out and popped before it is called, because it may schedule more
            // work and so change the queue. Whatever it adds is run by this same loop.
            std::function<void()> work = std::move(queue.front());
            queue.pop_front();
            work();
        }
    }
    std::deque<std::function<void()>> queue;
};

class Captured final : public ZPSimulatorOutput {
public:
    void Record(const std::string& line) override { records.push_back(line); }
    void Complain(const std::string&) override {}
    std::vector<std::string> records;
};

TEST(SignInScenarioTest, AnswersAndStoredSignInsAreChecked) {
    ZPScenario good = ZPScenario::Parse(
        "answer signin grant tok-1\nanswer signin deny\nanswer signin error The net is down\n"
        "set keychain.alice tok-2\n");
    EXPECT_TRUE(good.errors.empty());
    // An ASSERT, because the lines below index the third answer and would read past the end of a
    // shorter list.
    ASSERT_EQ(good.answers["signin"].size(), 3u);
    EXPECT_EQ(good.answers["signin"][2].steps[0].text, "error The net is down");
    EXPECT_EQ(good.Fact("keychain.alice"), "tok-2");

    const char* const bad[] = {"answer signin grant", "answer signin grant two tokens",
                               "answer signin maybe", "answer signin error",
                               "set keychain. tok",   "set keychain.alice two words"};
    // The bad lines cover a missing token, a token with a space, an unknown answer, an error
    // without text, an empty item name and a stored value of two words. Each is parsed alone, so
    // one error cannot hide behind another.
    for (const char* line : bad) {
        ZPScenario scenario = ZPScenario::Parse(line);
        EXPECT_EQ(scenario.errors.size(), 1u) << line;
    }
}

class SignInTest : public ::testing::Test {
protected:
    void Use(const std::string& text) {
        simulator_ = std::make_unique<ZPSimulator>(ZPScenario::Parse(text), time_, output_);
        ZPSimulatorUse(simulator_.get());
    }
    // This body runs before the members are destroyed, so the platform lets go of the simulator
    // while it still exists.
    ~SignInTest() override { ZPSimulatorUse(nullptr); }

    // The outcome of one window, answered by the scenario.
    ZPSignInResult Present(const std::string& item) {
        // Both fields start as a text no outcome uses, so a callback that never came fails the
        // comparisons.
        ZPSignInResult result{"unset", "unset"};
        ZPSignIn::PresentAsSheet(7, "sheets", "client", item,
                                 [&result](const ZPSignInResult& got) { result = got; });
        // The callback writes to a local by reference, so the queued work has to run before this
        // function returns.
        time_.RunAll();
        return result;
    }

    // The clock and the output are declared before the simulator built on them, so they are
    // destroyed after it.
    QueuedTime time_;
    Captured output_;
    std::unique_ptr<ZPSimulator> simulator_;
};

TEST_F(SignInTest, TheWindowAnswersInScenarioOrderAndGrantsAreKept) {
    Use("answer signin deny\nanswer signin error Offline\nanswer signin grant tok-9\n"
        "set keychain.stored tok-s\n");
    std::string token;
    EXPECT_TRUE(ZPSignIn::Stored("stored", token));
    EXPECT_EQ(token, "tok-s");
    EXPECT_FALSE(ZPSignIn::Stored("granted-here", token));

    struct Case {
        const char* token;
        const char* error;
    };
    const Case cases[] = {{"", "the user cancelled the sign-in"}, {"", "Offline"}, {"tok-9", ""}};
    for (const Case& c : cases) {
        ZPSignInResult result = Present("granted-here");
        EXPECT_EQ(result.token, c.token);
        EXPECT_EQ(result.error, c.error);
    }
    // The item was unknown before the three windows. The deny and the error left nothing in the
    // way, and the grant stored its token under the item's name.
    EXPECT_TRUE(ZPSignIn::Stored("granted-here", token));
    EXPECT_EQ(token, "tok-9");
    ASSERT_EQ(output_.records.size(), 3u);
    EXPECT_EQ(output_.records[0], "signin sheet on window 7 scope sheets client client");

    // With no answer left the window ends unanswered, once.
    ZPSignInResult result = Present("other");
    EXPECT_EQ(result.token, "");
    EXPECT_EQ(result.error, "the sign-in was not answered");
}

}  // namespace
