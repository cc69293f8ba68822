// The engine's exports for externals and builder-language code: run-loop actions, waking the
// wait, posting work to the main thread, the engine log and the current object.
#pragma once

#include <cstdint>

#include "engine/objects/event_queue.h"
#include "engine/platform/display.h"
#include "foundation/value.h"

class QVObject;

extern "C" {

// Through the display; false without one or when memory runs out.
[[nodiscard]] bool QVEngineAddRunloopAction(QVRunloopCallback callback, void* context,
                                            QVRunloopAction*& r_action);
[[nodiscard]] bool QVEngineRemoveRunloopAction(QVRunloopAction* action);
// Wakes the engine's wait with an empty safe-point notification.
[[nodiscard]] bool QVEngineRunloopBreakWait(void);
// Queues the callback as an engine event and wakes the wait.
[[nodiscard]] bool QVEngineExecPost(QVEventCallback callback, void* context);
// Adds the value's description to the engine log (a line each); the first entry since the log
// was last handed on posts the event that hands it on.
[[nodiscard]] bool QVEngineExecLog(QVValueRef value);
// Where the log's text goes; the system's debug output when none is set.
extern void (*gQVEngineLogHandler)(QVStringRef text);
// The object builder-language code runs for: an object of the default stack; none, with the
// generic error "no default stack" pending, without one.
QVObject* QVEngineGetCurrentObject(void);

}  // extern "C"

// The callback dispatch externals of the old form reach.
struct QVExternalCallbacks {
    enum : uint32_t {
        kDispatchNonBlocking = 1,
        kDispatchTakesFlag = 2,
        kDispatchOrdinaryQueue = 4,
        kDispatchNow = 16,
        kDispatchNowToo = 32,
    };
    // The callback is (context) or, with flag 2, (context, cancelled), passed as the generic
    // function type. 0 when run or posted, 1 when posting failed, 2 when neither flag 1 nor 4 is
    // given.
    [[nodiscard]] static uint32_t DispatchCallback(void (*callback)(), void* context,
                                                   uint32_t flags);
};

// The text blocks handed to one call of a classic external's handler, freed when it returns.
struct QVExternalV0TempBlockList {
    uint32_t count = 0;
    char** blocks = nullptr;

    // Records a block made with QVMemoryNewArray; false (nothing recorded) when memory runs out.
    [[nodiscard]] static bool Append(QVExternalV0TempBlockList* list, char* block);
    // Frees every block in order, the array, then the list.
    static void Destroy(QVExternalV0TempBlockList* list);
};

extern "C" {

extern QVExternalV0TempBlockList* gQVExternalV0TempBlocks;

}  // extern "C"
