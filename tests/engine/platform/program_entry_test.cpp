// What the program entry asks of the system: the engine's fibers, the elevated runner's command
// line and where the arguments begin in a command line.
#include "engine/platform/neutral/program_entry.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <malloc.h>
#else
#include <alloca.h>
#endif

#include <cstring>
#include <string>

namespace {

TEST(ProgramEntryTest, TheElevatedRunnersCommandLine) {
    struct Case {
        const char* line;
        bool runner;
    } cases[] = {
        {"-elevated-slave0000abcd", true},
        {"-elevated-slaveDEADBEEF", true},
        {"-elevated-slave0000abc", false},    // seven digits
        {"-elevated-slave0000abcde", false},  // nine
        {"-elevated-slave0000abcg", false},   // no hexadecimal digit
        {"-elevated-slave 000abcd", false},
        {"-elevated-slave0000abcd x", false},
        {"-elevated-slav00000abcd", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(QVPlatformIsElevatedRunnerLine(test.line), test.runner)
            << (test.line != nullptr ? test.line : "(none)");
}

TEST(ProgramEntryTest, TheArgumentsAfterTheProgramName) {
    struct Case {
        const char* line;
        const char* tail;
    } cases[] = {
        {"prog a b", "a b"},
        {"prog    a", "a"},
        {"\"C:/my prog.exe\" -u x", "-u x"},
        {"\"C:/my prog.exe\"", ""},
        {"prog", ""},
        {"prog ", ""},
        {"\"never closed", ""},
        {"\"never closed ", ""},
        {"", ""},
        {"prog\t\t-u", "-u"},
    };
    for (const Case& test : cases) {
        size_t length = std::strlen(test.line);
        size_t at = QVCommandLineTailOffset(test.line, length);
        ASSERT_LE(at, length) << test.line;
        EXPECT_EQ(std::string(test.line + at), test.tail) << test.line;
        std::u16string wide(test.line, test.line + length);
        EXPECT_EQ(QVCommandLineTailOffset(wide.c_str(), wide.size()), at) << test.line;
    }
}

struct FiberRun {
    size_t touch;
    uintptr_t frame = 0;
    int runs = 0;
};

void Body(void* data) {
    auto run = static_cast<FiberRun*>(data);
    // The far end of what the stack holds is there to be used, not only its first pages.
    auto block = static_cast<volatile char*>(alloca(run->touch));
    block[0] = 1;
    block[run->touch - 1] = 1;
    run->frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    run->runs += 1;
}

TEST(ProgramEntryTest, BodiesRunOnStacksOfTheirOwn) {
    for (uint32_t reserve : {65536u, 1048576u, 8388608u}) {
        FiberRun run{reserve - 32768};
        ASSERT_TRUE(QVPlatformRunOnStack(reserve, Body, &run)) << reserve;
        EXPECT_EQ(run.runs, 1) << reserve;
        uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        uintptr_t distance = here > run.frame ? here - run.frame : run.frame - here;
        EXPECT_GT(distance, uintptr_t(reserve)) << reserve;
    }
    // One after the other, as the entry makes them.
    FiberRun first{4096}, second{4096};
    ASSERT_TRUE(QVPlatformRunOnStack(65536, Body, &first));
    ASSERT_TRUE(QVPlatformRunOnStack(65536, Body, &second));
    EXPECT_EQ(first.runs + second.runs, 2);
}

}  // namespace
