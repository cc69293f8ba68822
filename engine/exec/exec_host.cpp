// The execution layer's answers to the script core (the handler calls are in messages.cpp).
#include "engine/exec/exec_host.h"

#include "engine/exec/folders.h"
#include "engine/exec/global_properties.h"

const QVPropertyEntry* QVExecScriptHost::LookupGlobalProperty(uint32_t property_id, bool effective,
                                                              bool indexed) {
    return QVGlobalPropertyLookup(property_id, effective, indexed);
}

bool QVExecScriptHost::EvalModifiedFunction(QVExecContext& context, uint16_t function_id,
                                            uint32_t code, QVExecValue& r_value) {
    return QVExecEvalModifiedFunction(context, function_id, code, r_value);
}
