// The syntax factories: the one table of calls up the layers that the script core keeps.
//
// The layers and their order are scripts/check-layers' (docs/design.md, "Layers"). What the
// script core and the execution layer ask of the layers above goes to the engine's script host
// (script_host.h); only the parsers' factories stay a table, which the syntax layer fills. Its
// stand-ins make no node, and stop the debug builds unless the core was declared alone.
#pragma once

#include <cstdint>

#include "engine/script/script_host.h"
#include "foundation/value.h"

class QVContainer;
class QVExecContext;
class QVExpression;
class QVHandler;
class QVObject;
class QVObjectHandle;
class QVHandlerList;
class QVParameter;
class QVParentScriptUse;
class QVStatement;
struct QVExecValue;
class QVVariable;
struct QVPropertyEntry;

// Filled by the syntax layer: the factories the handler, statement and expression parsers make
// their nodes with. Each answers a new node the caller owns, or null (the parser fails).
struct QVSyntaxCalls {
    // A statement for a command id of the command table.
    QVStatement* (*new_statement)(uint16_t id);
    // A function node for a function id of the factor table.
    QVExpression* (*new_function)(uint16_t id);
    // An operator node for an operator id.
    QVExpression* (*new_operator)(uint16_t id);
};

extern "C" {

extern QVSyntaxCalls gQVSyntaxCalls;

// Puts the stand-ins back into every table and the script host, as before any layer
// registered.
void QVLayerCallsReset(void);

}  // extern "C"
