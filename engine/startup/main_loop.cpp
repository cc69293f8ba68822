// The main loop: one turn waits for an event and then puts the engine back to its resting state;
// the turns run on a stack whose reserve "stacklimit" asks for.
#include "engine/exec/global_properties.h"
#include "engine/objects/deferred_actions.h"
#include "engine/objects/execution_globals.h"
#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/object.h"
#include "engine/platform/display.h"
#include "engine/platform/io_handle.h"
#include "engine/platform/neutral/program_entry.h"
#include "engine/platform/sockets.h"
#include "engine/platform/system.h"
#include "engine/script/debug_state.h"
#include "engine/script/handler.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"
#include "engine/stacks/tooltip.h"
#include "engine/startup/program.h"
#include "foundation/name.h"

namespace {

constexpr uint32_t kMinimumStack = 65536;
constexpr uint32_t kStackStep = 1048576;
// What the loop stack keeps beyond the deepest recursion scripts may reach.
constexpr uint32_t kRecursionReserve = 65536;
constexpr double kLongestWait = 60.0;

bool NothingLeftToRun() {
    return gQVIconicStacks == 0 && (gQVDisplay == nullptr || gQVDisplay->GetPendingCount() == 0) &&
           (gQVOpenStacks == nullptr || gQVOpenStacks->IsEmpty()) && gQVOpenSocketCount == 0;
}

void SendToDefaultCard(QVNameRef message) {
    if (QVObject* card = QVDefaultStackCurrentCard()) card->SendMessage(message, nullptr);
}

void QVLoopFiberMain(void*) {
    gQVStackBase = QVRecursionStackPosition();
    gQVScriptStackSize = gQVStackLimit;
    // The deepest handler call stays 64 KiB short of the stack's end even when an expression
    // it evaluates goes the evaluation margin further.
    constexpr uint32_t kKept = kRecursionReserve + kQVRecursionRunMargin;
    uint32_t ceiling = gQVScriptStackSize > kKept ? gQVScriptStackSize - kKept : 0;
    if (gQVRecursionLimit > ceiling) gQVRecursionLimit = ceiling;
    while (gQVQuitting == 0 && gQVStackLimit == gQVScriptStackSize)
        QVEngineRunLoopIteration();
}

}  // namespace

extern "C" {

bool QVEngineRunLoopIteration(void) {
    gQVStackBase = QVRecursionStackPosition();
    // Counted as the turn starts: a timed message, an iconified stack or an open socket keeps
    // the engine alive without a window.
    if (NothingLeftToRun()) {
        SendToDefaultCard(gQVNameShutDown);
        gQVQuitting = 1;
        return false;
    }
    // An interrupted wait only ends the turn early.
    if (gQVDisplay != nullptr) (void)gQVDisplay->Wait(kLongestWait, true, true);
    QVExecutionGlobalsReset(true);
    if ((QVEnginePendingActions & kQVEngineActionRedraw) != 0)
        QVEngineRunDeferredActions(kQVEngineActionRedraw);
    gQVAbortRequested.store(false);
    if (gQVTraceTarget != nullptr && gQVTraceTarget->Get() != nullptr) {
        QVObject* target = gQVTraceTarget->Get();
        target->SendMessage(gQVNameTraceDone, nullptr);
        QVObjectHandleClear(gQVTraceTarget);
    }
    if (gQVStacksToDestroy != nullptr && !gQVStacksToDestroy->IsEmpty()) {
        if (QVTooltip* tooltip = QVTooltipGet()) tooltip->Hide();
        gQVStacksToDestroy->DestroyAll();
    }
    QVMessagePurgeRemovedScripts();
    if (gQVDisplay != nullptr) gQVDisplay->DeliverPendingSignals();
    QVObject* chosen =
        gQVPersistentDefaultStack != nullptr ? gQVPersistentDefaultStack->Get() : nullptr;
    if (chosen != nullptr && (gQVDefaultStack == nullptr || gQVDefaultStack->Get() != chosen))
        QVObjectHandleAssign(gQVDefaultStack, chosen);
    QVSystemSetPeriodicTimer(0);
    return true;
}

bool QVEngineRunMainLoop(void) {
    while (gQVQuitting == 0) {
        if (gQVStackLimit < kMinimumStack) gQVStackLimit = kMinimumStack;
        // A reserve that cannot be had is lowered a mebibyte at a time.
        while (!QVPlatformRunOnStack(gQVStackLimit, QVLoopFiberMain, nullptr)) {
            if (gQVStackLimit < kStackStep + kMinimumStack) return false;
            gQVStackLimit -= kStackStep;
        }
    }
    return true;
}

}  // extern "C"
