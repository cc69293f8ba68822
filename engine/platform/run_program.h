// Running a tool to its end: the program and its arguments as a vector, never through a shell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QVProgramRun {
    // The output and error streams together, as the program wrote them.
    std::string output;
    int32_t exit_status = 0;
    // Why it could not start (the system's text), empty when it ran.
    std::string failure;
};

// Runs arguments[0] (searched along the PATH when it holds no folder) with the rest as its
// arguments, its input empty, and waits for it. False when it could not start.
[[nodiscard]] bool QVRunProgram(const std::vector<std::string>& arguments, QVProgramRun& r_run);
