// The engine module's script objects, describing the script of one, and making a builder value
// into one a script can hold.
#pragma once

#include <cstdint>

#include "foundation/array.h"
#include "foundation/typeinfo.h"
#include "foundation/value.h"

// The conversion of builder values for scripts lives with the extensions.
#include "engine/vm/extensions.h"

class QVExecContext;
class QVHandlerList;
class QVObject;

extern "C" {

// "com.tessaly.engine.ScriptObject": made when the builder extensions start, dropped when they
// finish.
extern QVTypeInfoRef kQVEngineScriptObjectTypeInfo;
[[nodiscard]] bool QVEngineScriptObjectTypeInfoInitialize(void);
void QVEngineScriptObjectTypeInfoFinalize(void);
QVTypeInfoRef QVEngineScriptObjectTypeInfo(void);

// A script object holding the object's handle (none for none) and the part id.
[[nodiscard]] bool QVEngineScriptObjectCreate(QVObject* object, uint32_t part_id,
                                              QVValueRef& r_value);
// The object while it exists, else none.
QVObject* QVEngineScriptObjectGetObject(QVValueRef value);

// {"valid", with full detail "constants", "locals" and "globals", and "handlers": each handler
// by name with "type", "is_private", "parameters", "start_line", "end_line" and, with full
// detail, its "globals", "locals" and "constants"}; private handlers only with full detail.
// False with the context's status error when memory runs out or the object is gone.
[[nodiscard]] bool QVEngineExecDescribeScriptOfScriptObject(QVExecContext& context,
                                                            QVValueRef script_object,
                                                            bool full_detail,
                                                            QVArrayRef& r_description);

}  // extern "C"
