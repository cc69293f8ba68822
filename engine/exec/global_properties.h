// The global property table: the rows through which scripts read and set the properties of the
// engine itself (the itemDelimiter, the stackLimit, the secureMode, ...), and the engine
// globals behind the rows whose accessors live here. The property reference node looks a row
// up; QVPropertyFetchValue and QVPropertyStoreValue convert and call its accessors. Global
// rows receive the index name (a QVNameRef cast to void*) or none as their target.
#pragma once

#include <cstdint>

#include "engine/script/property_ids.h"
#include "engine/script/property_value.h"
#include "foundation/value.h"

// Execution errors of global property references: a get or a set that finds no row for the
// form used (or, for a set, a read-only row).
enum : uint32_t {
    kQVExecErrorGlobalPropertySet = 448,
    kQVExecErrorGlobalPropertyGet = 456,
    // "tracestack" names no stack.
    kQVExecErrorNoTraceStack = 454,
};

// Defaults of the engine rows that other parts of the engine read.
enum : uint32_t {
    kQVDefaultStackLimit = 8388608,
    kQVDefaultRecursionLimit = 400000,
};

extern "C" {

// The first row, in table order, with the id and the form (indexed or plain; the effective
// flag counts only for rows that set has_effective); none when the table has no such row.
// Rows the table does not hold are looked for in the interface rows.
const QVPropertyEntry* QVGlobalPropertyLookup(uint32_t property_id, bool effective, bool indexed);

// The rows of the interface globals (tools, colours, cursors, timing, windows, the backdrop),
// whose accessors need the object model and the display: the object model installs them when it
// registers its calls; none until then.
extern const QVPropertyTable* gQVInterfacePropertyTable;

// Every engine global of the rows here back to its default (the secure-mode mask to nothing
// forbidden): run as the engine opens, before anything forbids a category.
void QVEngineResetGlobalProperties(void);

// When false, the abort key raises the interrupt flag instead of aborting the script.
extern bool gQVAllowInterrupts;
// The stack size, in bytes, asked for the fiber that runs scripts; the main loop makes the
// fiber anew with it at its next turn.
extern uint32_t gQVStackLimit;
// The stack reserve that fiber actually has; the main loop sets it when it makes the fiber.
// The recursion limit stays 64 KiB below it.
extern uint32_t gQVScriptStackSize;
extern uint16_t gQVZrqRuntimeBehaviour;
extern uint16_t gQVScriptTextSize;
extern uint16_t gQVUserLevel;
// Scripts cannot turn it off.
extern bool gQVUserModify;
extern bool gQVLongWindowTitles;
extern bool gQVBlindTyping;
extern bool gQVPowerKeys;
extern bool gQVTextArrows;
extern bool gQVScreenNoPixmaps;
extern bool gQVLowResolutionTimers;
extern bool gQVScreenVCSharedMemory;
extern uint16_t gQVSoundChannel;
extern bool gQVMultiple;
extern uint16_t gQVMultiSpace;

// The status text the stack importer leaves, read by the hcImportStat property. Setting
// copies the text (none clears it); false when memory runs out, leaving the old text.
[[nodiscard]] bool QVEngineSetHCImportStat(QVStringRef text);
// A new string of the text (empty when none was left).
[[nodiscard]] bool QVEngineCopyHCImportStat(QVStringRef& r_text);

}  // extern "C"
