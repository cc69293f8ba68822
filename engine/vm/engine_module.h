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

// ---- The engine module's exports: builder code binds them by name ------------------------
// Each fails by leaving an error pending; the out parameters are written on success.

// The module's start and end, with the machine's built-in modules: its error types, its
// script-object type and its log.
bool QVEngineModuleInitialize(void);
void QVEngineModuleFinalize(void);
// The named error type of the domain ("engine", "widget") into r_type unless it is made: a
// second start takes the one still bound to the name.
[[nodiscard]] bool QVEngineModuleMakeErrorType(const char* name, const char* domain,
                                               const char* message, QVTypeInfoRef& r_type);
// "com.tessaly.engine.ScriptObjectDoesNotExistError" and "...NoContextError".
extern QVTypeInfoRef kQVEngineScriptObjectDoesNotExistErrorTypeInfo;
extern QVTypeInfoRef kQVEngineScriptObjectNoContextErrorTypeInfo;

// While the count is above 0 the guarded operations refuse with the no-context error.
extern uint32_t QVEngineScriptAccessBlockCount;
void QVEngineDisallowScriptAccess(void);
void QVEngineAllowScriptAccess(void);

// A text that names no object gives a script object that does not exist.
QVValueRef QVEngineExecResolveScriptObject(QVStringRef reference);
void QVEngineEvalScriptObjectExists(QVValueRef object, bool* r_exists);
void QVEngineEvalScriptObjectDoesNotExist(QVValueRef object, bool* r_does_not_exist);
// One property word, a length word and "name" or "id", else a custom property of the
// object's current set.
void QVEngineExecGetPropertyOfScriptObject(QVStringRef property, QVValueRef object,
                                           QVValueRef* r_value);
void QVEngineExecSetPropertyOfScriptObject(QVValueRef value, QVStringRef property,
                                           QVValueRef object);
// The owner (none for a main stack).
void QVEngineEvalOwnerOfScriptObject(QVValueRef object, QVValueRef* r_owner);
// The children the object holds, each once and without recursion, as script objects of part 0.
void QVEngineEvalChildrenOfScriptObject(QVValueRef object, QVProperListRef* r_children);

// The message to the object's front scripts and path; the result, or none when the result
// variable holds nothing.
QVValueRef QVEngineExecSendToScriptObject(bool is_function, QVStringRef message, QVValueRef target);
QVValueRef QVEngineExecSendToScriptObjectWithArguments(bool is_function, QVStringRef message,
                                                       QVValueRef target,
                                                       QVProperListRef arguments);
// Queued for the object at once, after the running handlers, and the wait woken.
void QVEngineExecPostToScriptObject(QVStringRef message, QVValueRef target);
void QVEngineExecPostToScriptObjectWithArguments(QVStringRef message, QVValueRef target,
                                                 QVProperListRef arguments);
// As the sends and posts to a script object, to the host control of the widget whose handler
// runs, else to the default stack's current card. A child widget's post instead calls its
// owner widget's handler "On" and the message at once, with the arguments.
QVValueRef QVEngineExecSend(bool is_function, QVStringRef message);
QVValueRef QVEngineExecSendWithArguments(bool is_function, QVStringRef message,
                                         QVProperListRef arguments);
void QVEngineExecPost(QVStringRef message);
void QVEngineExecPostWithArguments(QVStringRef message, QVProperListRef arguments);
void QVEngineEvalMessageWasHandled(bool* r_handled);
void QVEngineEvalMessageWasNotHandled(bool* r_not_handled);
// The object of the running script's context (none outside one).
void QVEngineEvalCaller(QVValueRef* r_caller);
// The text run as a handler's body in the default target (or the object), the screen locked;
// the arguments are the handler's parameters.
QVValueRef QVEngineExecExecuteScript(QVStringRef script);
QVValueRef QVEngineExecExecuteScriptWithArguments(QVStringRef script, QVProperListRef arguments);
QVValueRef QVEngineExecExecuteScriptInScriptObject(QVStringRef script, QVValueRef target);
QVValueRef QVEngineExecExecuteScriptInScriptObjectWithArguments(QVStringRef script,
                                                                QVValueRef target,
                                                                QVProperListRef arguments);

// The running context's delimiters; with none, tab, line feed, line feed and comma.
void QVEngineEvalTheColumnDelimiter(QVStringRef* r_delimiter);
void QVEngineEvalTheRowDelimiter(QVStringRef* r_delimiter);
void QVEngineEvalTheLineDelimiter(QVStringRef* r_delimiter);
void QVEngineEvalTheItemDelimiter(QVStringRef* r_delimiter);
// The running module's resources folder; none when it is no loaded extension.
void QVEngineEvalMyResourcesFolder(QVValueRef* r_folder);

// Whether the modifier key is down (0 shift, 1 and 2 control, 3 alt, 4 caps lock; any other
// code is not), at the event being handled or now.
void QVEngineEvalKeyIsDown(uint32_t key, bool from_event, bool* r_down);
// An absolute path unchanged; else relative to the folder of the stack file of the object (or
// of the default card), then to the current folder, else unchanged.
QVStringRef QVEngineExecResolveFilePath(QVStringRef path);
QVStringRef QVEngineExecResolveFilePathRelativeToObject(QVStringRef path, QVValueRef object);

// The value's description added to the log. Entries logged before the engine's event queue next
// runs reach the default stack's current card in one "logChanged", a line each; with no default
// stack then, they are dropped.
void QVEngineExecLog(QVValueRef value);
// The format with each "%@" made the next value's description ("<overflow>" past the last).
void QVEngineExecLogWithValues(QVStringRef format, QVProperListRef values);
// The entries waiting for the next "logChanged", a line each; none when none wait.
QVStringRef QVEngineModuleGetPendingLog(void);

// The display's run-loop action for the callback (a QVRunloopCallback) and context, counted
// when the pair is added again; builder code holds both as pointers.
void QVEngineAddRunloopAction(void* callback, void* context, void** r_action);
// One use dropped; none is ignored.
void QVEngineRemoveRunloopAction(void* action);
// One wait of up to 60 seconds, ending after the first event handled.
bool QVEngineRunloopWait(void);
// Ends a running wait without waiting for it.
bool QVEngineRunloopBreakWait(void);

}  // extern "C"
