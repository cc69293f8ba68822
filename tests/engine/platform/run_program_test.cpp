// Running a tool to its end with an argument vector: output and error together, the exit
// status, arguments passed as they are, and a program that cannot start.
#include "engine/platform/run_program.h"

#include <gtest/gtest.h>

#include "tests/foundation/foundation_fixture.h"

namespace {

using RunProgramTest = FoundationTest;

struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string output;
    int32_t status;
};

#if defined(_WIN32)
const Case kCases[] = {
    {"output and status", {"cmd.exe", "/c", "echo out& exit /b 3"}, "out\r\n", 3},
    {"success", {"cmd.exe", "/c", "exit /b 0"}, "", 0},
};
#else
const Case kCases[] = {
    {"output, error and status", {"sh", "-c", "echo out; echo err >&2; exit 3"}, "out\nerr\n", 3},
    // Each argument arrives whole: nothing between splits or interprets it.
    {"arguments as given",
     {"sh", "-c", "printf '[%s]' \"$@\"", "sh", "a b", "$(echo x); echo injected", "", "\"q\""},
     "[a b][$(echo x); echo injected][][\"q\"]",
     0},
    {"the input is empty", {"sh", "-c", "cat; echo end"}, "end\n", 0},
};
#endif

TEST_F(RunProgramTest, RunsToTheEnd) {
    for (const Case& test : kCases) {
        QVProgramRun run;
        ASSERT_TRUE(QVRunProgram(test.arguments, run)) << test.name << ": " << run.failure;
        EXPECT_EQ(run.output, test.output) << test.name;
        EXPECT_EQ(run.exit_status, test.status) << test.name;
        EXPECT_EQ(run.failure, "") << test.name;
    }
}

TEST_F(RunProgramTest, AProgramThatCannotStart) {
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{"zq-no-such-program", "x"}, std::vector<std::string>{}}) {
        QVProgramRun run;
        run.output = "stale";
        EXPECT_FALSE(QVRunProgram(arguments, run));
        EXPECT_NE(run.failure, "");
        EXPECT_EQ(run.output, "");
    }
}

}  // namespace
