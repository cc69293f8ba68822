// What the debugger keeps while scripts run: the stack of running contexts and the flags of its
// wait.
#pragma once

#include <cstdint>

class QVExecContext;
class QVObjectHandle;

// The contexts of the messages being sent, outermost first; at most 100 are recorded.
struct QVExecContextStack {
    static constexpr uint16_t kCapacity = 100;
    QVExecContext* contexts[kCapacity];
    uint16_t count;
};

extern "C" {

extern QVExecContextStack gQVExecContextStack;
// Set when the debugger's wait ends: the stopped script unwinds.
extern bool gQVDebugAbort;
// Set to end the debugger's wait.
extern bool gQVDebugContinue;
// The object the debugger is stopped in, and the one it last sent a trace message to.
extern QVObjectHandle* gQVDebugObject;
extern QVObjectHandle* gQVTraceTarget;

// Clears what a run leaves behind: the exit-all flag and the error suppression.
void QVResetExecutionGlobals(void);

}  // extern "C"

// Records a sender's running context for the length of the send, when there is room.
class QVExecContextStackScope {
public:
    // Inline: every handler call makes one.
    explicit QVExecContextStackScope(QVExecContext& context)
        : pushed_(gQVExecContextStack.count < QVExecContextStack::kCapacity) {
        if (pushed_) gQVExecContextStack.contexts[gQVExecContextStack.count++] = &context;
    }
    ~QVExecContextStackScope() {
        if (pushed_) gQVExecContextStack.count -= 1;
    }
    QVExecContextStackScope(const QVExecContextStackScope&) = delete;
    QVExecContextStackScope& operator=(const QVExecContextStackScope&) = delete;

private:
    bool pushed_;
};
