// The literal names the engine looks for. Engine open makes them all, so that from then until
// engine close asking for one cannot fail.
#pragma once

#include <cstdint>

#include "foundation/value.h"

enum QVEngineNameIndex : uint32_t {
    kQVEngineNameIt,
    kQVEngineNameMsg,
    kQVEngineNameEach,
    kQVEngineNameResult,
    kQVEngineNameUrlResult,
    kQVEngineNameDialogData,
    kQVEngineNameCount,
};

extern "C" {

// Engine open: false (out-of-memory error pending) when a name cannot be made.
[[nodiscard]] bool QVEngineNamesCreate(void);
void QVEngineNamesDestroy(void);

}  // extern "C"

// Never null while the engine is open; outside that, null when memory runs out.
QVNameRef QVEngineName(QVEngineNameIndex index);
// Compares caselessly; false when the engine's name cannot be made.
[[nodiscard]] bool QVEngineNameIs(QVNameRef name, QVEngineNameIndex index);
