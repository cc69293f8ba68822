// The builder-language machine: compiled modules, their registry and start-up, making them
// usable, and what hosts ask of them. Functions keep C linkage: builder code and separately
// built libraries bind to them by name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/handler.h"
#include "foundation/stream.h"
#include "foundation/system/system.h"
#include "foundation/value.h"

// The common head of modules and instances; blocks are zero-filled when made.
struct QVScriptObject {
    uint32_t references;
    uint32_t kind;
};

enum : uint32_t {
    // Reserved for an object holding two values and an array of objects; nothing makes one.
    kQVScriptObjectKindBundle = 1,
    kQVScriptObjectKindModule = 2,
    kQVScriptObjectKindInstance = 3,
};

struct QVScriptModule;
struct QVScriptInstance;
struct QVScriptDefinition;

// What a built-in shim receives: the result slot and the argument pointers of a foreign call.
typedef void (*QVScriptBuiltinShim)(void* result, void** arguments);

// One per compiled module that is part of a program or library. Every field is pointer-sized
// and in this order, so separately built libraries can register theirs.
struct __builtin_module_info {
    __builtin_module_info* next;
    QVScriptModule* module;
    const void* bytecode;
    uintptr_t bytecode_size;
    bool (*initialize)(void);
    void (*finalize)(void);
    const QVScriptBuiltinShim* shim_table;
};

// Its static instance, named after the module, registers the descriptor at static
// initialisation.
struct __builtin_module_loader {
    explicit __builtin_module_loader(__builtin_module_info& info);
    // A module whose state only its own handlers and code that reads it first use: it is started
    // when it is read, not with the machine.
    struct StartsWhenRead {};
    __builtin_module_loader(__builtin_module_info& info, StartsWhenRead);
};

// The modules a stream held, each with one reference, released with the array.
class QVAutoScriptObjectRefArrayBase {
public:
    QVAutoScriptObjectRefArrayBase() = default;
    QVAutoScriptObjectRefArrayBase(const QVAutoScriptObjectRefArrayBase&) = delete;
    QVAutoScriptObjectRefArrayBase& operator=(const QVAutoScriptObjectRefArrayBase&) = delete;
    ~QVAutoScriptObjectRefArrayBase() { Clear(); }

    uint32_t Count() const { return m_count; }
    QVScriptObject* const* Objects() const { return m_objects; }
    // Takes one more reference of the object.
    [[nodiscard]] bool Push(QVScriptObject* object);
    void Clear();

private:
    QVScriptObject** m_objects = nullptr;
    uint32_t m_count = 0;
    uint32_t m_room = 0;
};

class QVAutoScriptModuleRefArray : public QVAutoScriptObjectRefArrayBase {
public:
    QVScriptModule* operator[](uint32_t index) const {
        return reinterpret_cast<QVScriptModule*>(Objects()[index]);
    }
};

typedef bool (*QVScriptLoadLibraryCallback)(QVScriptModule* module, QVStringRef name,
                                            QVSLibraryRef& r_library);
typedef void* (*QVScriptWidgetEnterCallback)(QVScriptInstance* instance, void* host,
                                             QVValueRef* arguments, uint32_t count);
typedef void (*QVScriptWidgetLeaveCallback)(QVScriptInstance* instance, void* host, void* token);
typedef bool (*QVScriptForEachBuiltinModuleCallback)(void* context, QVScriptModule* module);

// The kinds of module records.
enum : uint32_t {
    kQVScriptModuleKindModule = 0,
    kQVScriptModuleKindReserved = 1,
    kQVScriptModuleKindLibrary = 2,
    kQVScriptModuleKindWidget = 3,
};

// The kinds of definitions; their words are those of QVScriptDescribeDefinitionKind.
enum : uint32_t {
    kQVScriptDefinitionKindUnknown = 0,
    kQVScriptDefinitionKindExternal = 1,
    kQVScriptDefinitionKindType = 2,
    kQVScriptDefinitionKindConstant = 3,
    kQVScriptDefinitionKindVariable = 4,
    kQVScriptDefinitionKindHandler = 5,
    kQVScriptDefinitionKindForeignHandler = 6,
    kQVScriptDefinitionKindProperty = 7,
    kQVScriptDefinitionKindEvent = 8,
    kQVScriptDefinitionKindSyntax = 9,
    kQVScriptDefinitionKindGroup = 10,
};

extern "C" {

// ---- Registry and start-up ------------------------------------------------------------------

// Links the descriptor at the head of the built-in list, unless it is in the list already.
void QVScriptRegisterBuiltinModule(__builtin_module_info* descriptor);
// Head first (the last registered first), every module read first; false at the callback's
// first false.
[[nodiscard]] bool QVScriptForEachBuiltinModule(QVScriptForEachBuiltinModuleCallback callback,
                                                void* context);
// As the for-each, but only the library and widget modules start-up found, each read now if it
// was not; one that does not read is left out.
[[nodiscard]] bool QVScriptForEachBuiltinExtensionModule(
    QVScriptForEachBuiltinModuleCallback callback, void* context);
// Checks the lead of every built-in module, each read and made usable on first use (one that
// cannot be made usable is left loaded), and makes the machine's error types. False when a
// module's lead does not read.
[[nodiscard]] bool QVScriptInitialize(void);
void QVScriptFinalize(void);

void QVScriptSetLoadLibraryCallback(QVScriptLoadLibraryCallback callback);
// The program's own image (not retained); what an empty library name in a binding means.
QVSLibraryRef QVScriptGetEngineLibrary(void);
[[nodiscard]] bool QVScriptLoadLibrary(QVScriptModule* module, QVStringRef name,
                                       QVSLibraryRef& r_library);
void QVScriptSetWidgetCallbacks(QVScriptWidgetEnterCallback enter,
                                QVScriptWidgetLeaveCallback leave);
QVScriptModule* QVScriptGetCurrentModule(void);
QVScriptModule* QVScriptSetCurrentModule(QVScriptModule* module);

// The machine's error types, in the order of creation; null before start-up.
enum : uint32_t {
    kQVScriptErrorVariableUsedBeforeAssigned,
    kQVScriptErrorReturnValueType,
    kQVScriptErrorVariableValueType,
    kQVScriptErrorArgumentValueType,
    kQVScriptErrorNotABooleanValue,
    kQVScriptErrorNotAStringValue,
    kQVScriptErrorWrongNumberOfArguments,
    kQVScriptErrorForeignHandlerBinding,
    kQVScriptErrorPolymorphicHandlerBinding,
    kQVScriptErrorNoMatchingHandler,
    kQVScriptErrorCannotSetReadOnlyProperty,
    kQVScriptErrorPropertyUsedBeforeAssigned,
    kQVScriptErrorPropertyValueType,
    kQVScriptErrorNotAHandlerValue,
    kQVScriptErrorHandlerNotFound,
    kQVScriptErrorPropertyNotFound,
    kQVScriptErrorTypeCount,
};
QVTypeInfoRef QVScriptGetErrorType(uint32_t which);

// ---- Script objects -------------------------------------------------------------------------

// A zero-filled block of that size with one reference and the kind.
[[nodiscard]] bool QVScriptCreateObject(uint32_t kind, size_t size, QVScriptObject*& r_object);
QVScriptObject* QVScriptRetainObject(QVScriptObject* object);
void QVScriptReleaseObject(QVScriptObject* object);
QVScriptModule* QVScriptRetainModule(QVScriptModule* module);
void QVScriptReleaseModule(QVScriptModule* module);
uint32_t QVScriptGetRetainCountOfModule(QVScriptModule* module);
QVScriptInstance* QVScriptRetainInstance(QVScriptInstance* instance);
void QVScriptReleaseInstance(QVScriptInstance* instance);

// ---- Loaded modules -------------------------------------------------------------------------

// The loaded module of that name, caseless (not retained); false when none.
[[nodiscard]] bool QVScriptLookupModule(QVNameRef name, QVScriptModule*& r_module);
QVNameRef QVScriptGetNameOfModule(QVScriptModule* module);
uint32_t QVScriptGetKindOfModule(QVScriptModule* module);
[[nodiscard]] bool QVScriptIsModuleALibrary(QVScriptModule* module);
[[nodiscard]] bool QVScriptIsModuleAWidget(QVScriptModule* module);
[[nodiscard]] bool QVScriptIsModuleUsable(QVScriptModule* module);
// The loaded modules, newest first: the first, then each one's successor (null at the end).
QVScriptModule* QVScriptGetFirstLoadedModule(void);
QVScriptModule* QVScriptGetNextLoadedModule(QVScriptModule* module);

// ---- Reading --------------------------------------------------------------------------------

// One header and record; the module joins the loaded list.
[[nodiscard]] bool QVScriptReadModule(QVStreamRef stream, QVScriptModule*& r_module);
[[nodiscard]] bool QVScriptCreateModuleFromData(QVDataRef data, QVScriptModule*& r_module);
// Modules until the stream is empty, each appended to the array.
[[nodiscard]] bool QVScriptCreateModulesFromStream(QVStreamRef stream,
                                                   QVAutoScriptObjectRefArrayBase& x_modules);
[[nodiscard]] bool QVScriptCreateModulesFromData(QVDataRef data,
                                                 QVAutoScriptObjectRefArrayBase& x_modules);

// The exported definition of that kind and name (caseless); externals are not followed.
[[nodiscard]] bool QVScriptLookupConstantDefinitionInModule(QVScriptModule* module, QVNameRef name,
                                                            QVScriptDefinition*& r_definition);
[[nodiscard]] bool QVScriptLookupPropertyDefinitionInModule(QVScriptModule* module, QVNameRef name,
                                                            QVScriptDefinition*& r_definition);
[[nodiscard]] bool QVScriptLookupEventDefinitionInModule(QVScriptModule* module, QVNameRef name,
                                                         QVScriptDefinition*& r_definition);
[[nodiscard]] bool QVScriptLookupHandlerDefinitionInModule(QVScriptModule* module, QVNameRef name,
                                                           QVScriptDefinition*& r_definition);
[[nodiscard]] bool QVScriptLookupDefinitionInModule(QVScriptModule* module, QVNameRef name,
                                                    QVScriptDefinition*& r_definition);

// ---- Making usable --------------------------------------------------------------------------

[[nodiscard]] bool QVScriptEnsureModuleIsUsable(QVScriptModule* module);
[[nodiscard]] bool QVScriptValidateModule(QVScriptModule* module);

// ---- Instances ------------------------------------------------------------------------------

// The shared instance of a usable module that is no widget module, or a new one of a widget
// module; false without an error when the module is not usable.
[[nodiscard]] bool QVScriptCreateInstanceOfModule(QVScriptModule* module,
                                                  QVScriptInstance*& r_instance);
QVScriptModule* QVScriptGetModuleOfInstance(QVScriptInstance* instance);
void QVScriptSetHostPtrOfInstance(QVScriptInstance* instance, void* host);
void* QVScriptGetHostPtrOfInstance(QVScriptInstance* instance);

// The exported property of that name (caseless): its variable's value or its getter handler's
// result, one reference.
[[nodiscard]] bool QVScriptGetPropertyOfInstance(QVScriptInstance* instance, QVNameRef property,
                                                 QVValueRef& r_value);
// A variable setter keeps the value itself; a handler setter is called with it.
[[nodiscard]] bool QVScriptSetPropertyOfInstance(QVScriptInstance* instance, QVNameRef property,
                                                 QVValueRef value);
// Runs the exported handler of that name (caseless). Out and inout parameters replace their
// entries of the arguments; the result, when asked for, is one reference.
[[nodiscard]] bool QVScriptCallHandlerOfInstance(QVScriptInstance* instance, QVNameRef handler,
                                                 QVValueRef* x_arguments, uint32_t count,
                                                 QVValueRef* r_result);
// The same, but a handler the module does not export answers null and succeeds.
[[nodiscard]] bool QVScriptCallHandlerOfInstanceIfFound(QVScriptInstance* instance,
                                                        QVNameRef handler, QVValueRef* x_arguments,
                                                        uint32_t count, QVValueRef* r_result);
[[nodiscard]] bool QVScriptCallHandlerDefinitionOfInstance(QVScriptInstance* instance,
                                                           QVScriptDefinition* definition,
                                                           QVValueRef* x_arguments, uint32_t count,
                                                           QVValueRef* r_result);
// The instance's handler value for a handler or foreign handler definition of its module, made
// once and kept by the instance (not retained for the caller).
[[nodiscard]] bool QVScriptEvaluateHandlerOfInstance(QVScriptInstance* instance,
                                                     QVScriptDefinition* definition,
                                                     QVHandlerRef& r_handler);
// Whether the handler value is one this machine made.
[[nodiscard]] bool QVScriptIsInternalHandler(QVHandlerRef handler);
// The instance (null once it is gone) and definition such a value stands for.
void QVScriptGetInfoOfInternalHandler(QVHandlerRef handler, QVScriptInstance*& r_instance,
                                      QVScriptDefinition*& r_definition);

// ---- Running handlers -----------------------------------------------------------------------

// The call entry: runs a handler definition of the instance's module with the arguments. On
// failure the pending error carries one trace entry per frame that has a position.
[[nodiscard]] bool QVScriptExecuteHandlerOfInstance(QVScriptInstance* instance,
                                                    const QVScriptDefinition* definition,
                                                    QVValueRef* x_arguments, uint32_t count,
                                                    QVValueRef* r_result);

// ---- Queries and interface text -------------------------------------------------------------

[[nodiscard]] bool QVScriptListDependencyNamesOfModule(QVScriptModule* module,
                                                       QVProperListRef& r_names);
[[nodiscard]] bool QVScriptListConstantNamesOfModule(QVScriptModule* module,
                                                     QVProperListRef& r_names);
[[nodiscard]] bool QVScriptListPropertyNamesOfModule(QVScriptModule* module,
                                                     QVProperListRef& r_names);
[[nodiscard]] bool QVScriptListEventNamesOfModule(QVScriptModule* module, QVProperListRef& r_names);
[[nodiscard]] bool QVScriptListHandlerNamesOfModule(QVScriptModule* module,
                                                    QVProperListRef& r_names);
// Each answers false without an error when the module is not usable or has no such export.
[[nodiscard]] bool QVScriptQueryConstantOfModule(QVScriptModule* module, QVNameRef name,
                                                 QVValueRef& r_value);
[[nodiscard]] bool QVScriptQueryPropertyOfModule(QVScriptModule* module, QVNameRef name,
                                                 QVTypeInfoRef& r_getter, QVTypeInfoRef& r_setter);
[[nodiscard]] bool QVScriptQueryEventOfModule(QVScriptModule* module, QVNameRef name,
                                              QVTypeInfoRef& r_signature);
[[nodiscard]] bool QVScriptQueryHandlerSignatureOfModule(QVScriptModule* module, QVNameRef name,
                                                         QVTypeInfoRef& r_signature);
[[nodiscard]] bool QVScriptListHandlerParameterNamesOfModule(QVScriptModule* module, QVNameRef name,
                                                             QVProperListRef& r_names);
// Stream failures are not reported.
void QVScriptWriteInterfaceOfModule(QVStreamRef stream, QVScriptModule* module);
const char* QVScriptDescribeDefinitionKind(uint32_t kind);

}  // extern "C"
