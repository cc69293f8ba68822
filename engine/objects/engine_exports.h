// The engine's exports for externals and builder-language code: the current object, the
// callback dispatch of old-form externals and their temporary blocks. The engine module reaches
// the display and the event queue through the host registered here.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVObject;

extern "C" {

// The object builder-language code runs for: an object of the default stack; none, with the
// generic error "no default stack" pending, without one.
QVObject* QVEngineGetCurrentObject(void);
// The engine module's run-loop actions, waits and log event, through the display and the queue.
void QVObjectsRegisterEngineLoop(void);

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
