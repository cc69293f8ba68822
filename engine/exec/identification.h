// The functions that name the engine and the machine it runs on: version, buildnumber,
// platform, environment, machine, processor and systemversion.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVExecContext;

extern "C" {

// The release as a static name: dotted major, minor and patch with the stage after them.
[[nodiscard]] bool QVEvalVersion(QVExecContext& context, QVNameRef& r_name);
int32_t QVEvalBuildNumber(QVExecContext& context);
// "Win32" on Windows, "Linux" elsewhere.
[[nodiscard]] bool QVEvalPlatform(QVExecContext& context, QVNameRef& r_name);
// "command line" without a user interface, else "helper application" without files, else
// "standalone application".
[[nodiscard]] bool QVEvalEnvironment(QVExecContext& context, QVNameRef& r_name);
// What the system says; a failed query fails the statement without an error code.
[[nodiscard]] bool QVEvalMachine(QVExecContext& context, QVStringRef& r_text);
[[nodiscard]] bool QVEvalProcessor(QVExecContext& context, QVStringRef& r_text);
[[nodiscard]] bool QVEvalSystemVersion(QVExecContext& context, QVStringRef& r_text);

}  // extern "C"
