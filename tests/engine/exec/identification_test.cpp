// The functions that name the engine and the machine.
#include "engine/exec/identification.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "engine/platform/system.h"
#include "engine/script/security.h"
#include "tests/engine/script/exec_fixture.h"

namespace {

// Narrows each character to a single byte, so only ASCII text survives unchanged; a null string
// gives an empty result.
std::string Plain(QVStringRef string) {
    std::string text;
    for (uint32_t i = 0; string != nullptr && i < QVStringGetLength(string); ++i)
        text += char(QVStringGetCharAtIndex(string, i));
    return text;
}

class IdentificationTest : public ExecTest {
protected:
    // The environment test sets these process-wide flags, so they go back to false here; otherwise
    // a later test would inherit them.
    void TearDown() override {
        gQVNoUserInterface = false;
        gQVNoFiles = false;
        ExecTest::TearDown();
    }

    // Result is either a string or a name. Both arms of the conditional are compiled for either
    // type, which is why each needs its cast. The text is copied out before the value is released,
    // and a failed routine gives "(failed)" with nothing to release.
    template <typename Result>
    std::string Eval(bool (*routine)(QVExecContext&, Result&)) {
        Result value = nullptr;
        context->SetStatus(kQVExecStatusNormal);
        if (!routine(*context, value)) return "(failed)";
        std::string text = Plain(std::is_same_v<Result, QVNameRef>
                                     ? QVNameGetString(reinterpret_cast<QVNameRef>(value))
                                     : reinterpret_cast<QVStringRef>(value));
        QVValueRelease(value);
        return text;
    }
};

TEST_F(IdentificationTest, TheEngineAndTheMachine) {
    // The whole string has to match, as 1.2.3-dev-45 would.
    EXPECT_TRUE(std::regex_match(Eval(QVEvalVersion), std::regex(R"(\d+\.\d+\.\d+-[a-z]+-\d+)")))
        << Eval(QVEvalVersion);
    EXPECT_GT(QVEvalBuildNumber(*context), 0);
#if defined(_WIN32)
    EXPECT_EQ(Eval(QVEvalPlatform), "Win32");
    EXPECT_TRUE(std::regex_match(Eval(QVEvalSystemVersion), std::regex(R"(NT \d+\.\d+)")));
#else
    EXPECT_EQ(Eval(QVEvalPlatform), "Linux");
    EXPECT_EQ(Eval(QVEvalSystemVersion).substr(0, 6), "Linux ");
#endif
    EXPECT_EQ(Eval(QVEvalMachine), "x86_64");
    EXPECT_EQ(Eval(QVEvalProcessor), "x86_64");
    EXPECT_FALSE(context->HasError());
}

// The interface flag decides first: once it is set the answer is "command line", whatever the
// files flag says.
TEST_F(IdentificationTest, TheEnvironmentFollowsTheOptions) {
    struct Case {
        bool no_interface, no_files;
        const char* environment;
    } cases[] = {
        {false, false, "standalone application"},
        {false, true, "helper application"},
        {true, false, "command line"},
        {true, true, "command line"},
    };
    for (const Case& test : cases) {
        gQVNoUserInterface = test.no_interface;
        gQVNoFiles = test.no_files;
        EXPECT_EQ(Eval(QVEvalEnvironment), test.environment);
    }
}

}  // namespace
