// The engine's own host, but the debugger's messages go to a test's function; installed while
// it lives.
#pragma once

#include "engine/controls/script_host.h"

class DebuggerMessageHost : public QVEngineScriptHost {
public:
    using Send = uint32_t (*)(QVObject* object, QVNameRef message, QVParameter* parameters);
    explicit DebuggerMessageHost(Send send) : send_(send), replaced_(QVScriptHostSwap(this)) {}
    ~DebuggerMessageHost() { QVScriptHostSwap(replaced_); }
    DebuggerMessageHost(const DebuggerMessageHost&) = delete;
    DebuggerMessageHost& operator=(const DebuggerMessageHost&) = delete;

    uint32_t SendDebuggerMessage(QVObject* object, QVNameRef message,
                                 QVParameter* parameters) override {
        return send_(object, message, parameters);
    }

private:
    Send send_;
    QVScriptHost* replaced_;
};
