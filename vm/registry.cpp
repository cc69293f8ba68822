// The built-in module registry, the machine's start and stop, its settings and the script
// objects every module and instance is.
#include <cstring>
#include <iterator>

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

// Moves a built-in module just read from the head of the loaded list to where it would be had
// every built-in module been read at start, head first: after the one registered before it
// that was read, else before the one registered after it, else at the end.
void PlaceBuiltinModule(uint32_t index, QVScriptModule* module) {
    QVScriptModule** link = &sMachine.loaded_head;
    QV_ASSERT(*link == module);
    *link = module->next_loaded;
    module->next_loaded = nullptr;
    for (uint32_t j = index + 1; j < sMachine.builtin_head_count; ++j) {
        QVScriptModule* earlier = sMachine.builtin_heads[j].descriptor->module;
        if (earlier == nullptr) continue;
        module->next_loaded = earlier->next_loaded;
        earlier->next_loaded = module;
        return;
    }
    QVScriptModule* later = nullptr;
    for (uint32_t j = index; j-- > 0 && later == nullptr;)
        later = sMachine.builtin_heads[j].descriptor->module;
    while (*link != nullptr && *link != later)
        link = &(*link)->next_loaded;
    module->next_loaded = *link;
    *link = module;
}

bool ReadBuiltinModule(__builtin_module_info* descriptor) {
    QVStreamRef stream;
    if (!QVMemoryInputStreamCreate(descriptor->bytecode, size_t(descriptor->bytecode_size), stream))
        return false;
    QVScriptModule* module;
    __builtin_module_info* reading = sMachine.builtin_reading;
    sMachine.builtin_reading = descriptor;
    bool read = QVScriptReadModule(stream, module);
    sMachine.builtin_reading = reading;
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

// Reads a built-in module start-up found and makes it usable; one that cannot be made usable
// stays loaded, and a dependent's request tries again.
bool ReadPendingBuiltin(uint32_t index) {
    QVScriptBuiltinHead& head = sMachine.builtin_heads[index];
    __builtin_module_info* descriptor = head.descriptor;
    if (!ReadBuiltinModule(descriptor)) return false;
    // The module owes the finalise now, and is not started a second time.
    if (head.started) descriptor->module->flags |= kQVScriptModuleFlagStarted;
    head.started = false;
    PlaceBuiltinModule(index, descriptor->module);
    if (!QVScriptEnsureModuleIsUsable(descriptor->module)) QVErrorReset();
    return true;
}

// Runs the start routine of a built-in module not yet read; one that fails is started again
// when the module is read.
void StartPendingBuiltin(QVScriptBuiltinHead& head) {
    __builtin_module_info* descriptor = head.descriptor;
    if (descriptor->initialize != nullptr && !descriptor->initialize()) {
        if (descriptor->finalize != nullptr) descriptor->finalize();
        QVErrorReset();
        return;
    }
    head.started = true;
}

// The finalise of every module started and not read, which no module's release runs.
void FinalizeUnreadBuiltins() {
    for (uint32_t i = 0; i < sMachine.builtin_head_count; ++i) {
        QVScriptBuiltinHead& head = sMachine.builtin_heads[i];
        if (!head.started) continue;
        head.started = false;
        if (head.descriptor->finalize != nullptr) head.descriptor->finalize();
    }
}

void ReleaseBuiltinHeads() {
    FinalizeUnreadBuiltins();
    for (uint32_t i = 0; i < sMachine.builtin_head_count; ++i)
        QVValueRelease(sMachine.builtin_heads[i].name);
    QVMemoryDeleteArray(sMachine.builtin_heads);
    sMachine.builtin_heads = nullptr;
    sMachine.builtin_head_count = 0;
}

bool NameIsTaken(QVNameRef name, uint32_t before) {
    for (QVScriptModule* each = sMachine.loaded_head; each != nullptr; each = each->next_loaded)
        if (QVNameIsEqualToCaseless(QVScriptGetNameOfModule(each), name)) return true;
    for (uint32_t i = 0; i < before; ++i)
        if (sMachine.builtin_heads[i].name != nullptr &&
            QVNameIsEqualToCaseless(sMachine.builtin_heads[i].name, name))
            return true;
    return false;
}

// Checks the lead of every built-in module not yet read, in the list's order, with the errors
// a read would give, and keeps its kind and name for reading it on first use.
bool FindBuiltinHeads() {
    ReleaseBuiltinHeads();
    uint32_t count = 0;
    for (__builtin_module_info* each = sMachine.builtin_head; each != nullptr; each = each->next)
        count += 1;
    if (count == 0) return true;
    void* block;
    if (!QVMemoryNewArrayNoCount(count, sizeof(QVScriptBuiltinHead), block)) return false;
    sMachine.builtin_heads = static_cast<QVScriptBuiltinHead*>(block);
    uint32_t index = 0;
    bool found = true;
    for (__builtin_module_info* each = sMachine.builtin_head; found && each != nullptr;
         each = each->next) {
        QVScriptBuiltinHead& head = sMachine.builtin_heads[index];
        head = {each, nullptr, 0, false};
        sMachine.builtin_head_count = ++index;
        if (each->module != nullptr) {
            head.kind = QVScriptGetKindOfModule(each->module);
            continue;
        }
        found = QVScriptReadModuleHead(each->bytecode, size_t(each->bytecode_size), head.kind,
                                       head.name) &&
                (!NameIsTaken(head.name, index - 1) ||
                 QVErrorThrowGeneric(QVSTR("module already loaded")));
    }
    if (found) return true;
    ReleaseBuiltinHeads();
    return false;
}

bool StartsWhenRead(const __builtin_module_info* descriptor) {
    for (uint32_t i = 0; i < sMachine.starts_when_read_count; ++i)
        if (sMachine.starts_when_read[i] == descriptor) return true;
    return false;
}

// The index of a built-in module still to be read of that name, or the count.
uint32_t FindPending(QVNameRef name) {
    for (uint32_t i = 0; i < sMachine.builtin_head_count; ++i) {
        const QVScriptBuiltinHead& head = sMachine.builtin_heads[i];
        if (head.descriptor->module == nullptr && head.descriptor != sMachine.builtin_reading &&
            QVNameIsEqualToCaseless(head.name, name))
            return i;
    }
    return sMachine.builtin_head_count;
}

}  // namespace

QVScriptMachineState& QVScriptMachine() {
    return sMachine;
}

bool QVScriptIsBuiltinModulePending(QVNameRef name) {
    return FindPending(name) < sMachine.builtin_head_count;
}

bool QVScriptReadPendingBuiltinModule(QVNameRef name, QVScriptModule*& r_module) {
    uint32_t index = FindPending(name);
    if (index == sMachine.builtin_head_count) return false;
    if (!ReadPendingBuiltin(index)) {
        QVErrorReset();
        return false;
    }
    r_module = sMachine.builtin_heads[index].descriptor->module;
    return true;
}

void QVScriptReadEveryPendingBuiltinModule() {
    for (uint32_t i = 0; i < sMachine.builtin_head_count; ++i)
        if (sMachine.builtin_heads[i].descriptor->module == nullptr && !ReadPendingBuiltin(i))
            QVErrorReset();
}

__builtin_module_loader::__builtin_module_loader(__builtin_module_info& info) {
    QVScriptRegisterBuiltinModule(&info);
}

__builtin_module_loader::__builtin_module_loader(__builtin_module_info& info, StartsWhenRead) {
    QVScriptRegisterBuiltinModule(&info);
    // More than the room is started with the machine, as any module with a start routine.
    if (sMachine.starts_when_read_count < std::size(sMachine.starts_when_read))
        sMachine.starts_when_read[sMachine.starts_when_read_count++] = &info;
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
    QVScriptReadEveryPendingBuiltinModule();
    for (__builtin_module_info* each = sMachine.builtin_head; each != nullptr; each = each->next)
        if (!callback(context, each->module)) return false;
    return true;
}

bool QVScriptForEachBuiltinExtensionModule(QVScriptForEachBuiltinModuleCallback callback,
                                           void* context) {
    for (uint32_t i = 0; i < sMachine.builtin_head_count; ++i) {
        uint32_t kind = sMachine.builtin_heads[i].kind;
        if (kind != kQVScriptModuleKindLibrary && kind != kQVScriptModuleKindWidget) continue;
        __builtin_module_info* descriptor = sMachine.builtin_heads[i].descriptor;
        // One that does not read is left out, as a lookup of it finds nothing.
        if (descriptor->module == nullptr && !ReadPendingBuiltin(i)) {
            QVErrorReset();
            continue;
        }
        if (!callback(context, descriptor->module)) return false;
    }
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
    // Each module is read on first use; only its lead is checked now.
    if (!FindBuiltinHeads()) return false;
    if (!MakeErrorTypes()) {
        ReleaseErrorTypes();
        ReleaseBuiltinHeads();
        return false;
    }
    // A module whose start makes state the program's own code reads is started now, and read
    // on first use as any other; a module an earlier, failed start read is made usable.
    for (uint32_t i = 0; i < sMachine.builtin_head_count; ++i) {
        __builtin_module_info* each = sMachine.builtin_heads[i].descriptor;
        if (each->module != nullptr) {
            if (!QVScriptEnsureModuleIsUsable(each->module)) QVErrorReset();
        } else if ((each->initialize != nullptr || each->finalize != nullptr) &&
                   !StartsWhenRead(each)) {
            StartPendingBuiltin(sMachine.builtin_heads[i]);
        }
    }
    sMachine.load_library = nullptr;
    sMachine.started = true;
    return true;
}

void QVScriptFinalize(void) {
    for (__builtin_module_info* each = sMachine.builtin_head; each != nullptr; each = each->next) {
        QVScriptReleaseModule(each->module);
        each->module = nullptr;
    }
    ReleaseBuiltinHeads();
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
