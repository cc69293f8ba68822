// The builder extensions: compiled library and widget modules the engine keeps loaded for
// scripts. Library modules answer the messages that reach the end of the message path.
#pragma once

#include <cstdint>

#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/system/system.h"
#include "foundation/typeinfo.h"
#include "foundation/value.h"
#include "vm/script.h"

class QVExecContext;
class QVObject;
class QVParameter;

// Execution errors of extension handler calls and of builder errors.
enum : uint32_t {
    kQVExecErrorExtensionDomain = 863,
    kQVExecErrorExtensionMessage = 864,
    kQVExecErrorExtensionTarget = 865,
    kQVExecErrorExtensionRow = 866,
    kQVExecErrorExtensionTooFewArguments = 885,
    kQVExecErrorExtensionTooManyArguments = 886,
    kQVExecErrorExtensionColumn = 897,
    kQVExecErrorExtensionArgumentType = 899,
};

// Answers a message in place of the extensions while set (a test's own; none by default).
typedef uint32_t (*QVExtensionAnswerer)(QVObject* object, uint32_t kind, QVNameRef name,
                                        QVParameter* parameters);
extern QVExtensionAnswerer gQVExtensionsAnswerer;

extern "C" {

// Engine open: an empty list, the library resolver installed, then every built-in library and
// widget module entered; false at the first that cannot be.
[[nodiscard]] bool QVExtensionInitialize(void);
// Engine close: every record goes.
void QVExtensionFinalize(void);

// The script commands; failures go into the result and leave the list as it was.
void QVExtensionLoadFromFile(QVExecContext& context, QVStringRef path, QVStringRef resource_path);
void QVExtensionLoadFromData(QVExecContext& context, QVDataRef data, QVStringRef resource_path);
void QVExtensionUnload(QVExecContext& context, QVStringRef name);
// The names of the loaded extensions, newest first; a failure sets the context's error status.
void QVExtensionListLoaded(QVExecContext& context, QVProperListRef& r_list);

// Makes the module usable and enters it at the head of the list; false with the reason in the
// result.
[[nodiscard]] bool QVExtensionUseModule(QVScriptModule* module);
// The first module is the main one; the others must be named after it and a "." (caselessly).
// False with a new reference to the message in r_error.
[[nodiscard]] bool QVExtensionLoadModules(const QVAutoScriptModuleRefArray& modules,
                                          QVStringRef resource_path, QVStringRef& r_error);
// The same for a main module found apart from its support modules (the embedded project's).
[[nodiscard]] bool QVExtensionLoadMainAndSupportModules(QVScriptModule* main,
                                                        QVScriptModule* const* support,
                                                        uint32_t count, QVStringRef resource_path,
                                                        QVStringRef& r_error);

// False when the module is not a loaded extension; one without a folder gives the empty text.
[[nodiscard]] bool QVExtensionSetResourcePath(QVScriptModule* module, QVStringRef path);
[[nodiscard]] bool QVExtensionGetResourcePath(QVScriptModule* module, QVStringRef& r_path);

// 1 handled, 0 failed, 10 when no loaded library has a handler of that name.
uint32_t QVExtensionHandleMessage(QVNameRef name, QVParameter* parameters);

// The library a module's foreign handlers name: mapped and relative names from the program's
// folder, never the current one.
[[nodiscard]] bool QVExtensionResolveLibrary(QVScriptModule* module, QVStringRef name,
                                             QVSLibraryRef& r_library);

// In place: the value as a script holds it (arrays for lists and records).
[[nodiscard]] bool QVExtensionConvertToScriptValue(QVExecContext& context, QVValueRef& x_value);
// In place: the value as the type; "cannot convert value" when it has no form of it.
[[nodiscard]] bool QVExtensionConvertFromScriptValue(QVExecContext& context, QVTypeInfoRef type,
                                                     QVValueRef& x_value);
// False only on a hard failure (pending error); r_converted false when there is no form.
[[nodiscard]] bool QVExtensionConvertToType(QVExecContext& context, QVTypeInfoRef type,
                                            QVValueRef& x_value, bool& r_converted);
// The pending builder error as execution errors: 863 and 864, then 865, 866 and 897 a level.
void QVExtensionReportCaughtError(QVExecContext& context);

}  // extern "C"
