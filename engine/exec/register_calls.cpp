// The execution layer's entries in the tables of upward calls.
#include "engine/exec/register_calls.h"

#include "engine/exec/folders.h"
#include "engine/exec/global_properties.h"
#include "engine/exec/messages.h"
#include "engine/script/layer_calls.h"

extern "C" void QVExecRegisterCalls(void) {
    gQVExecCalls = {QVExecFindHandler,     QVExecEvaluateParameters, QVExecSendMessage,
                    QVExecProviderAnswers, QVGlobalPropertyLookup,   QVExecEvalModifiedFunction};
}
