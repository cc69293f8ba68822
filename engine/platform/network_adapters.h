// The machine's network adapter addresses.
#pragma once

#include "foundation/string.h"

extern "C" {

// Every IPv4 address of every adapter as the system writes it, one a line; a failed query
// gives the lines made so far. False only when memory runs out.
[[nodiscard]] bool QVNetworkListAdapterAddresses(QVStringRef& r_list);

}  // extern "C"
