// The machine's hosts, none until the object model registers.
#include "engine/vm/machine_hosts.h"

constinit QVMachineHosts gQVMachineHosts = {
    .engine_module = nullptr,
    .engine_services = nullptr,
    .widget = nullptr,
    .extension = nullptr,
    .external = nullptr,
};
