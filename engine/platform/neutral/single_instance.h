// Handing a launch over to an instance of the same application that already runs.
#pragma once

#include "foundation/string.h"

extern "C" {

// True when a running instance of the named application took the launch over (this process
// then has nothing to do).
[[nodiscard]] bool QVRelaunchHandOver(QVStringRef application_name);

}  // extern "C"
