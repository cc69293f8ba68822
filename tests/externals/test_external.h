// A small external built into the tests with the layer's stubs: its handler table and a helper
// that calls a handler as the engine does.
#pragma once

#include <string>
#include <vector>

#include "externals/sdk/xj.h"
#include "tests/externals/mini_host.h"

extern "C" const QVExternalInfo* QVExternalDescribe(void);
extern "C" bool QVExternalInitialize(const QVExternalInterface* interface);
extern "C" void QVExternalFinalize(void);

extern int gZqtestStartups;
extern int gZqtestShutdowns;

struct CallOutcome {
    bool ok;
    std::string result;
};

// Calls the handler of that name with the values as parameters passed by value.
CallOutcome CallHandler(MiniHost& host, const char* name, const std::vector<HostValue>& values);
