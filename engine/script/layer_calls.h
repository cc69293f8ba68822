// The calls that go up the layers.
//
// Layers, lowest first: foundation, graphics, the platform layer (engine/platform), the script
// core (engine/script), execution (engine/exec), syntax (engine/syntax), the object model
// (engine/objects), stacks, text, controls, the engine's start-up, then the programs. A layer
// includes and links only the layers below it; scripts/check-layers ranks the folders and rejects
// an include or a link that goes up. What the script core and the execution layer ask of the
// layers above goes to the engine's script host (script_host.h); elsewhere a lower layer that
// must reach an upper one calls through the tables here. Each table starts with stand-ins that
// answer as if the layer had nothing (no node, nothing handled, no property, no handle) and is
// filled by its layer's register function: QVEngineOpen registers every layer
// (QVEngineRegisterLayers), and a program or test that parses or runs scripts without an open
// engine registers the layers first (the test fixtures do; tokenize only reads tokens and needs
// none).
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
