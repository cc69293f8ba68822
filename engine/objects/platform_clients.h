// The object model's answers to the platform. The stacks derive from these and add what only
// they know; each layer installs its own as it registers.
#pragma once

#include "engine/platform/platform_clients.h"

// "the result" goes into the result variable; a shell command waits in the display.
class QVObjectsEngineClient : public QVEngineClient {
public:
    void SetResult(const char* text) override;
    bool ShellWait(double seconds) override;
};
