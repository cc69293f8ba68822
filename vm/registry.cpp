// The built-in module registry, the machine's start and stop, its settings and the script
// objects every module and instance is.
#include <cstring>

#include "foundation/assert.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/typeinfo.h"
#include "vm/machine_state.h"
#include "vm/module.h"

namespace {

// Constant-initialised, so loaders that run before this file's own initialisers find it ready.
constinit QVScriptMachineState sMachine = {};

struct ErrorTypeRow {
    const char* name;
    const char* message;
};

// In the order of creation.
constexpr ErrorTypeRow kErrorTypes[kQVScriptErrorTypeCount] = {
    {"tessaly.lang.VariableUsedBeforeAssignedError",
     "Variables must be assigned before being used - variable %{variable} in "
     "%{module}.%{handler}"},
    {"tessaly.lang.ReturnValueTypeError",
     "Value is not of correct type for return - expected type %{type} when returning from "
     "%{module}.%{handler}"},
    {"tessaly.lang.VariableValueTypeError",
     "Value is not of correct type for assignment to variable - expected type %{type} for "
     "assigning to variable %{variable} in %{module}.%{handler}"},
    {"tessaly.lang.ArgumentValueTypeError",
     "Value is not of correct type for passing as argument - expected type %{type} for passing "
     "to parameter %{parameter} of %{module}.%{handler}"},
    {"tessaly.lang.NotABooleanValueError", "Value is not a boolean"},
    {"tessaly.lang.NotAStringValueError", "Value is not a string"},
    {"tessaly.lang.WrongNumberOfArgumentsError",
     "Wrong number of arguments passed to handler %{module}.%{handler}"},
    {"tessaly.lang.ForeignHandlerBindingError",
     "Unable to bind foreign handler %{module}.%{handler}"},
    {"tessaly.lang.PolymorphicHandlerBindingError", "Unable to bind appropriate handler"},
    {"tessaly.lang.NoMatchingHandlerError",
     "No matching handler for arguments with types (%{types}) - possible handlers "
     "(%{handlers})"},
    {"tessaly.lang.CannotSetReadOnlyPropertyError",
     "Cannot set read-only property %{module}.%{property}"},
    // "begin" as the message has always read.
    {"tessaly.lang.PropertyUsedBeforeAssignedError",
     "Properties must be set before begin used - property %{module}.%{property}"},
    {"tessaly.lang.PropertyValueTypeError",
     "Value is not of correct type for setting property - expected type %{type} for setting "
     "property %{module}.%{property}"},
    {"tessaly.lang.NotAHandlerValueError", "Value is not a handler"},
    {"tessaly.lang.HandlerNotFoundError", "No handler %{handler} in module %{module}"},
    {"tessaly.lang.PropertyNotFoundError", "No property %{property} in module %{module}"},
};

// The reserved kind: two values and an array of objects, released with it.
struct Bundle {
    QVScriptObject head;
    QVValueRef first;
    QVValueRef second;
    QVScriptObject** objects;
    uint32_t count;
};

void ReleaseErrorTypes() {
    for (QVTypeInfoRef& type : sMachine.error_types) {
        if (type == nullptr) continue;
        // The names are bound for the process; a later start binds them afresh.
        if (QVTypeInfoIsNamed(type)) (void)QVNamedTypeInfoUnbind(type);
        QVValueRelease(type);
        type = nullptr;
    }
}

bool MakeErrorTypes() {
    for (uint32_t i = 0; i < kQVScriptErrorTypeCount; ++i) {
        QVAutoNameRef name;
        QVAutoStringRef message;
        if (!QVNameCreateWithNativeChars(kErrorTypes[i].name, std::strlen(kErrorTypes[i].name),
                                         name.Out()) ||
            !QVStringCreateWithCString(kErrorTypes[i].message, message.Out()) ||
            !QVNamedErrorTypeInfoCreate(name, QVNAME("runtime"), message, sMachine.error_types[i]))
            return false;
    }
    return true;
}

bool ReadBuiltinModule(__builtin_module_info* descriptor) {
    QVStreamRef stream;
    if (!QVMemoryInputStreamCreate(descriptor->bytecode, size_t(descriptor->bytecode_size), stream))
        return false;
    QVScriptModule* module;
    bool read = QVScriptReadModule(stream, module);
    QVValueRelease(stream);
    if (!read) return false;
    descriptor->module = module;
    module->initialize = descriptor->initialize;
    module->finalize = descriptor->finalize;
    module->shim_table = descriptor->shim_table;
    // The generated table ends with a null entry, so decimal bindings can be checked.
    uint32_t count = 0;
    if (module->shim_table != nullptr)
        while (module->shim_table[count] != nullptr)
            count += 1;
    module->shim_count = count;
    return true;
}

}  // namespace

QVScriptMachineState& QVScriptMachine() {
    return sMachine;
}

__builtin_module_loader::__builtin_module_loader(__builtin_module_info& info) {
    QVScriptRegisterBuiltinModule(&info);
}

bool QVAutoScriptObjectRefArrayBase::Push(QVScriptObject* object) {
    if (m_count == m_room) {
        void* block = m_objects;
        uint32_t room = m_room;
        if (!QVMemoryResizeArray(m_room == 0 ? 4 : m_room * 2, sizeof(QVScriptObject*), block,
                                 room))
            return false;
        m_objects = static_cast<QVScriptObject**>(block);
        m_room = room;
    }
    m_objects[m_count++] = QVScriptRetainObject(object);
    return true;
}

void QVAutoScriptObjectRefArrayBase::Clear() {
    for (uint32_t i = 0; i < m_count; ++i)
        QVScriptReleaseObject(m_objects[i]);
    QVMemoryDeleteArray(m_objects);
    m_objects = nullptr;
    m_count = m_room = 0;
}

extern "C" {

void QVScriptRegisterBuiltinModule(__builtin_module_info* descriptor) {
    if (descriptor == nullptr) return;
    for (__builtin_module_info* each = sMachine.builtin_head; each != nullptr; each = each->next)
        if (each == descriptor) return;
    descriptor->next = sMachine.builtin_head;
    sMachine.builtin_head = descriptor;
}

bool QVScriptForEachBuiltinModule(QVScriptForEachBuiltinModuleCallback callback, void* context) {
    for (__builtin_module_info* each = sMachine.builtin_head; each != nullptr; each = each->next)
        if (!callback(context, each->module)) return false;
    return true;
}

bool QVScriptInitialize(void) {
    if (sMachine.started) return true;
    // What an earlier, failed start made is kept and not made again.
    if (sMachine.engine_library == nullptr &&
        !QVSLibraryCreateWithAddress(reinterpret_cast<const void*>(&QVScriptInitialize),
                                     sMachine.engine_library)) {
        if (!QVErrorIsPending())
            QVErrorThrowGeneric(QVSTR("unable to find the program's own image"));
        return false;
    }
    for (__builtin_module_info* each = sMachine.builtin_head; each != nullptr; each = each->next)
        if (each->module == nullptr && !ReadBuiltinModule(each)) return false;
    if (!MakeErrorTypes()) {
        ReleaseErrorTypes();
        return false;
    }
    // A module that cannot be made usable stays loaded; a dependent's request tries again.
    for (__builtin_module_info* each = sMachine.builtin_head; each != nullptr; each = each->next)
        if (!QVScriptEnsureModuleIsUsable(each->module)) QVErrorReset();
    sMachine.load_library = nullptr;
    sMachine.started = true;
    return true;
}

void QVScriptFinalize(void) {
    for (__builtin_module_info* each = sMachine.builtin_head; each != nullptr; each = each->next) {
        QVScriptReleaseModule(each->module);
        each->module = nullptr;
    }
    ReleaseErrorTypes();
    QVValueRelease(sMachine.engine_library);
    sMachine.engine_library = nullptr;
    sMachine.started = false;
}

QVTypeInfoRef QVScriptGetErrorType(uint32_t which) {
    return which < kQVScriptErrorTypeCount ? sMachine.error_types[which] : nullptr;
}

void QVScriptSetLoadLibraryCallback(QVScriptLoadLibraryCallback callback) {
    sMachine.load_library = callback;
}

QVSLibraryRef QVScriptGetEngineLibrary(void) {
    return sMachine.engine_library;
}

bool QVScriptLoadLibrary(QVScriptModule* module, QVStringRef name, QVSLibraryRef& r_library) {
    if (QVStringIsEmpty(name)) {
        if (sMachine.engine_library == nullptr)
            return QVErrorThrowGeneric(QVSTR("unable to load foreign library"));
        r_library = static_cast<QVSLibraryRef>(QVValueRetain(sMachine.engine_library));
        return true;
    }
    if (sMachine.load_library != nullptr) return sMachine.load_library(module, name, r_library);
    if (QVSLibraryCreateWithPath(name, r_library)) return true;
    // The system layer fails silently when the library is not there.
    if (!QVErrorIsPending()) QVErrorThrowGeneric(QVSTR("unable to load foreign library"));
    return false;
}

void QVScriptSetWidgetCallbacks(QVScriptWidgetEnterCallback enter,
                                QVScriptWidgetLeaveCallback leave) {
    sMachine.widget_enter = enter;
    sMachine.widget_leave = leave;
}

QVScriptModule* QVScriptGetCurrentModule(void) {
    return sMachine.current_module;
}

QVScriptModule* QVScriptSetCurrentModule(QVScriptModule* module) {
    QVScriptModule* previous = sMachine.current_module;
    sMachine.current_module = module;
    return previous;
}

bool QVScriptCreateObject(uint32_t kind, size_t size, QVScriptObject*& r_object) {
    QV_ASSERT(size >= sizeof(QVScriptObject));
    void* block;
    if (!QVMemoryNew(size, block)) return false;
    r_object = static_cast<QVScriptObject*>(block);
    r_object->references = 1;
    r_object->kind = kind;
    return true;
}

QVScriptObject* QVScriptRetainObject(QVScriptObject* object) {
    object->references += 1;
    return object;
}

void QVScriptReleaseObject(QVScriptObject* object) {
    if (object == nullptr || --object->references != 0) return;
    switch (object->kind) {
        case kQVScriptObjectKindModule:
            QVScriptDestroyModule(reinterpret_cast<QVScriptModule*>(object));
            break;
        case kQVScriptObjectKindInstance:
            QVScriptDestroyInstance(reinterpret_cast<QVScriptInstance*>(object));
            break;
        case kQVScriptObjectKindBundle: {
            auto bundle = reinterpret_cast<Bundle*>(object);
            QVValueRelease(bundle->first);
            QVValueRelease(bundle->second);
            for (uint32_t i = 0; i < bundle->count; ++i)
                QVScriptReleaseObject(bundle->objects[i]);
            QVMemoryDeleteArray(bundle->objects);
            break;
        }
        default:
            break;
    }
    QVMemoryDelete(object);
}

QVScriptModule* QVScriptRetainModule(QVScriptModule* module) {
    QVScriptRetainObject(&module->head);
    return module;
}

void QVScriptReleaseModule(QVScriptModule* module) {
    if (module != nullptr) QVScriptReleaseObject(&module->head);
}

uint32_t QVScriptGetRetainCountOfModule(QVScriptModule* module) {
    return module == nullptr ? 0 : module->head.references;
}

QVScriptInstance* QVScriptRetainInstance(QVScriptInstance* instance) {
    QVScriptRetainObject(&instance->head);
    return instance;
}

void QVScriptReleaseInstance(QVScriptInstance* instance) {
    if (instance != nullptr) QVScriptReleaseObject(&instance->head);
}

}  // extern "C"
