// Instances of usable modules: their variables, the properties and handlers hosts reach by
// name, and the handler values that stand for an instance's handlers as foundation values.
#include <cstring>
#include <functional>

#include "foundation/assert.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/typeinfo.h"
#include "vm/foreign.h"
#include "vm/machine_state.h"
#include "vm/module.h"

namespace {

// The foundation's table with the one query this platform answers: never bound to
// Objective-C.
struct HandlerCallbacks : QVHandlerCallbacks {
    bool (*query)(void* context, uint32_t question, void* r_answer);
};

// Valid only for handlers made with kQVScriptHandlerCallbacks, since the context is cast
// unchecked. The reference reaches the handler's own context, which lets QVScriptDestroyInstance
// change it.
QVScriptHandlerContext& ContextOf(QVHandlerRef handler) {
    return *static_cast<QVScriptHandlerContext*>(QVHandlerGetContext(handler));
}

// The out values replace the arguments, as the foundation's callers expect.
bool InvokeForeignValue(const QVScriptHandlerContext& c, QVValueRef* x_arguments, uint32_t count,
                        QVValueRef& r_result) {
    auto definition = const_cast<QVScriptDefinition*>(c.definition);
    QVTypeInfoRef signature = c.instance->module->record.types[definition->type]->typeinfo;
    uint32_t declared = QVHandlerTypeInfoGetParameterCount(signature);
    void* block;
    // At least one element is requested, so a call without arguments does not ask for an empty
    // array.
    if (!QVMemoryNewArrayNoCount(count == 0 ? 1 : count, sizeof(QVValueRef), block)) return false;
    auto outs = static_cast<QVValueRef*>(block);
    memset(outs, 0, (count == 0 ? 1 : count) * sizeof(QVValueRef));
    bool invoked =
        QVScriptInvokeForeignHandler(c.instance, definition, x_arguments, count, outs, r_result);
    // Stops at the shorter of the two counts: with three arguments and two declared parameters,
    // only the first two can be replaced.
    for (uint32_t i = 0; i < count && i < declared; ++i) {
        // After a failed call, and for in parameters, the caller's argument stays in place.
        if (!invoked ||
            QVHandlerTypeInfoGetParameterMode(signature, i) == kQVHandlerTypeFieldModeIn)
            continue;
        QVValueRelease(x_arguments[i]);
        // The out value's reference moves into the argument array, so it is not released here.
        x_arguments[i] = outs[i];
    }
    QVMemoryDeleteArray(outs);
    return invoked;
}

// Runs the definition in the context's instance. Foreign handlers take their own route, because
// their out values have to be copied back by hand; bytecode handlers go through the interpreter,
// which updates the arguments itself.
bool InvokeValue(void* context, QVValueRef* arguments, uint32_t count, QVValueRef& r_result) {
    const auto& c = *static_cast<QVScriptHandlerContext*>(context);
    // The value outlived its instance: nothing is left to run it in.
    if (c.instance == nullptr)
        return QVErrorThrowGeneric(QVSTR("handler instance no longer exists"));
    if (c.definition->kind == kQVScriptDefinitionKindForeignHandler)
        return InvokeForeignValue(c, arguments, count, r_result);
    QVValueRef result = nullptr;
    if (!QVScriptExecuteHandlerOfInstance(c.instance, c.definition, arguments, count, &result))
        return false;
    // Written only after success, so a failed call leaves the caller's result alone.
    r_result = result;
    return true;
}

void ReleaseValue(void* context) {
    QVScriptReleaseInstance(static_cast<QVScriptHandlerContext*>(context)->instance);
}

// Gives the module's name, a dot, the handler's name and empty parentheses. A value whose instance
// is gone can no longer reach its module, so it gets a fixed text.
bool DescribeValue(void* context, QVStringRef& r_description) {
    const auto& c = *static_cast<QVScriptHandlerContext*>(context);
    if (c.instance == nullptr) return QVStringCreateWithCString("(gone)()", r_description);
    QVScriptModule* module = c.instance->module;
    uint32_t index = QVScriptDefinitionIndexOf(module, c.definition);
    return QVStringFormat(r_description, "%@.%@()", module->record.name,
                          QVScriptGetDefinitionName(module, index));
}

bool QueryValue(void*, uint32_t, void*) {
    return false;
}

// The table's address is also the mark of these values: QVScriptIsInternalHandler compares against
// it, so handlers made with a copy of the table would not be recognized.
const HandlerCallbacks kQVScriptHandlerCallbacks = {
    {sizeof(QVScriptHandlerContext), ReleaseValue, InvokeValue, DescribeValue}, QueryValue};
// The context holds two pointers, 2 * 8 = 16 bytes where pointers take 8. With other pointer sizes
// the check passes regardless.
static_assert(sizeof(QVScriptHandlerContext) == 16 || sizeof(void*) != 8);

// Callers return the result directly as their own failure. It serves both for an unknown name and
// for a property without a getter.
bool ThrowPropertyNotFound(QVScriptModule* module, QVNameRef property) {
    return QVErrorCreateAndThrow(QVScriptGetErrorType(kQVScriptErrorPropertyNotFound), "module",
                                 module->record.name, "property", property, nullptr);
}

// Goes from the definition back to its index, since names are looked up by index.
QVNameRef NameOf(QVScriptModule* module, const QVScriptDefinition* definition) {
    return QVScriptGetDefinitionName(module, QVScriptDefinitionIndexOf(module, definition));
}

// The exported property of that name, else the not-found error naming the name asked for.
bool FindProperty(QVScriptInstance* instance, QVNameRef name, QVScriptDefinition*& r_property) {
    if (QVScriptLookupPropertyDefinitionInModule(instance->module, name, r_property)) return true;
    return ThrowPropertyNotFound(instance->module, name);
}

}  // namespace

// Gives up what the instance holds: variables, handler values, its place as the shared instance
// and, last, the module. The memory of the instance itself is not freed here.
void QVScriptDestroyInstance(QVScriptInstance* instance) {
    for (uint32_t i = 0; i < instance->slot_count; ++i)
        QVValueRelease(instance->slots[i]);
    QVMemoryDeleteArray(instance->slots);
    // Others may still hold a value: it forgets the instance, so invoking it fails cleanly.
    for (uint32_t i = 0; i < instance->handler_value_count; ++i) {
        QVHandlerRef value = instance->handler_values[i].value;
        // Must come before the release. If that drops the last reference, ReleaseValue passes this
        // pointer to QVScriptReleaseInstance, and the instance is already being destroyed.
        ContextOf(value).instance = nullptr;
        QVValueRelease(value);
    }
    QVMemoryDeleteArray(instance->handler_values);
    // The module's pointer is not a counted reference, so it has to be cleared here, or the next
    // creation would return a destroyed instance. For a widget's instance the test does not match.
    if (instance->module->shared_instance == instance) instance->module->shared_instance = nullptr;
    // Comes last because the lines above still read the module, which this may destroy.
    QVScriptReleaseModule(instance->module);
}

extern "C" {

// A widget module gets a new instance on each call; any other usable module has one shared
// instance, made on first use and retained for each later caller. Either way the caller receives a
// reference to release.
bool QVScriptCreateInstanceOfModule(QVScriptModule* module, QVScriptInstance*& r_instance) {
    if (!QVScriptIsModuleUsable(module)) return false;
    bool shared = !QVScriptIsModuleAWidget(module);
    if (shared && module->shared_instance != nullptr) {
        r_instance = QVScriptRetainInstance(module->shared_instance);
        return true;
    }
    QVScriptObject* object;
    if (!QVScriptCreateObject(kQVScriptObjectKindInstance, sizeof(QVScriptInstance), object))
        return false;
    auto instance = reinterpret_cast<QVScriptInstance*>(object);
    // Balanced by the release at the end of QVScriptDestroyInstance.
    instance->module = QVScriptRetainModule(module);
    void* slots = nullptr;
    uint32_t count = 0;
    if (!QVMemoryNewArray(module->variable_count, sizeof(QVValueRef), slots, count)) {
        QVScriptReleaseInstance(instance);
        return false;
    }
    instance->slots = static_cast<QVValueRef*>(slots);
    // Set along with the array, because destruction releases this many slots.
    instance->slot_count = count;
    const QVScriptModuleRecord& record = module->record;
    for (uint32_t i = 0; i < record.definition_count; ++i) {
        const QVScriptDefinition* definition = record.definitions[i];
        if (definition->kind != kQVScriptDefinitionKindVariable) continue;
        QVValueRef initial = QVTypeInfoGetDefault(record.types[definition->type]->typeinfo);
        // The default is retained because the slot owns its value. A variable whose type has no
        // default gets none, and reading it before an assignment throws the used-before-assigned
        // error.
        if (initial != nullptr) instance->slots[definition->slot] = QVValueRetain(initial);
    }
    // Published only once the slots are filled, so a failure above never leaves an unfinished
    // instance in the module. No reference is taken: the module does not keep its instance alive.
    if (shared) module->shared_instance = instance;
    r_instance = instance;
    return true;
}

// Borrowed: the caller must retain the module to use it beyond the instance's life.
QVScriptModule* QVScriptGetModuleOfInstance(QVScriptInstance* instance) {
    return instance->module;
}

// The pointer is stored as given. For widgets, the interpreter passes it to the hooks that run
// around each outside call of a handler.
void QVScriptSetHostPtrOfInstance(QVScriptInstance* instance, void* host) {
    instance->host = host;
}

void* QVScriptGetHostPtrOfInstance(QVScriptInstance* instance) {
    return instance->host;
}

// On success r_value carries one reference for the caller, whether it was read from a variable or
// returned by a getter handler.
bool QVScriptGetPropertyOfInstance(QVScriptInstance* instance, QVNameRef property,
                                   QVValueRef& r_value) {
    QVScriptModule* module = instance->module;
    QVScriptDefinition* definition;
    if (!FindProperty(instance, property, definition)) return false;
    // Without a getter the property cannot be read: as if it were not there.
    if (definition->getter == 0) return ThrowPropertyNotFound(module, property);
    // Getter and setter are stored as index plus one, so that 0 can mean none: a getter of 3 is
    // definitions[2].
    const QVScriptDefinition* getter = module->record.definitions[definition->getter - 1];
    if (getter->kind == kQVScriptDefinitionKindVariable) {
        QVValueRef value = instance->slots[getter->slot];
        // A null slot is a variable that was never given a value, which is not the same as one
        // holding kQVNull.
        if (value == nullptr)
            return QVErrorCreateAndThrow(
                QVScriptGetErrorType(kQVScriptErrorPropertyUsedBeforeAssigned), "module",
                module->record.name, "property", NameOf(module, definition), nullptr);
        r_value = QVValueRetain(value);
        return true;
    }
    QVValueRef result = nullptr;
    if (!QVScriptExecuteHandlerOfInstance(instance, getter, nullptr, 0, &result)) return false;
    r_value = result;
    return true;
}

// Checks the value's type before anything changes, then either replaces the variable's value or
// runs the setter handler with the value as its one argument.
bool QVScriptSetPropertyOfInstance(QVScriptInstance* instance, QVNameRef property,
                                   QVValueRef value) {
    QVScriptModule* module = instance->module;
    const QVScriptModuleRecord& record = module->record;
    QVScriptDefinition* definition;
    if (!FindProperty(instance, property, definition)) return false;
    // Taken from the definition, so the errors below name the property as the module declares it.
    QVNameRef name = NameOf(module, definition);
    if (definition->setter == 0)
        return QVErrorCreateAndThrow(QVScriptGetErrorType(kQVScriptErrorCannotSetReadOnlyProperty),
                                     "module", record.name, "property", name, nullptr);
    const QVScriptDefinition* setter = record.definitions[definition->setter - 1];
    QVTypeInfoRef expected = record.types[setter->type]->typeinfo;
    // A setter handler's type is its whole signature, so the value is checked against the first
    // parameter. A handler without parameters accepts any value here, and the call then fails on
    // the number of arguments.
    if (setter->kind == kQVScriptDefinitionKindHandler)
        expected = QVHandlerTypeInfoGetParameterCount(expected) == 0
                       ? kQVAnyTypeInfo
                       : QVHandlerTypeInfoGetParameterType(expected, 0);
    if (!QVTypeInfoConforms(QVValueGetTypeInfo(value), expected)) {
        // The check itself may have thrown; that error is kept rather than replaced by a type
        // mismatch.
        if (QVErrorIsPending()) return false;
        return QVErrorCreateAndThrow(QVScriptGetErrorType(kQVScriptErrorPropertyValueType),
                                     "module", record.name, "property", name, "type", expected,
                                     "value", value, nullptr);
    }
    if (setter->kind == kQVScriptDefinitionKindVariable) {
        QVValueRef& slot = instance->slots[setter->slot];
        // Retained before the old value is released: when both are the same object, releasing
        // first could destroy it.
        QVValueRetain(value);
        QVValueRelease(slot);
        slot = value;
        return true;
    }
    QVValueRef argument = value;
    return QVScriptExecuteHandlerOfInstance(instance, setter, &argument, 1, nullptr);
}

// Looks the handler up by name and runs it. r_result may be null when the caller does not want the
// result.
bool QVScriptCallHandlerOfInstance(QVScriptInstance* instance, QVNameRef handler,
                                   QVValueRef* x_arguments, uint32_t count, QVValueRef* r_result) {
    QVScriptDefinition* definition;
    if (!QVScriptLookupHandlerDefinitionInModule(instance->module, handler, definition))
        return QVErrorCreateAndThrow(QVScriptGetErrorType(kQVScriptErrorHandlerNotFound), "module",
                                     instance->module->record.name, "handler", handler, nullptr);
    return QVScriptExecuteHandlerOfInstance(instance, definition, x_arguments, count, r_result);
}

// A missing handler counts as success here, for optional handlers; errors from a handler that does
// exist are still reported.
bool QVScriptCallHandlerOfInstanceIfFound(QVScriptInstance* instance, QVNameRef handler,
                                          QVValueRef* x_arguments, uint32_t count,
                                          QVValueRef* r_result) {
    QVScriptDefinition* definition;
    if (!QVScriptLookupHandlerDefinitionInModule(instance->module, handler, definition)) {
        // Retained, so the caller releases the result in the same way whether or not a handler
        // ran.
        if (r_result != nullptr) *r_result = QVValueRetain(kQVNull);
        return true;
    }
    return QVScriptExecuteHandlerOfInstance(instance, definition, x_arguments, count, r_result);
}

// Skips the lookup by name, so the definition must belong to the instance's module: the frame
// takes its types and bytecode from there.
bool QVScriptCallHandlerDefinitionOfInstance(QVScriptInstance* instance,
                                             QVScriptDefinition* definition,
                                             QVValueRef* x_arguments, uint32_t count,
                                             QVValueRef* r_result) {
    return QVScriptExecuteHandlerOfInstance(instance, definition, x_arguments, count, r_result);
}

// Returns the one value that stands for this handler in this instance, making it on first request.
// The instance keeps the reference, so a caller that holds on to the value must retain it. The
// pairs are sorted by definition address, which the search relies on.
bool QVScriptEvaluateHandlerOfInstance(QVScriptInstance* instance, QVScriptDefinition* definition,
                                       QVHandlerRef& r_handler) {
    // Binary search for the first pair not below the definition.
    uint32_t low = 0, high = instance->handler_value_count;
    // With four pairs and the definition in pair 2, the middles are 2 and then 1, and the range
    // closes at low = 2. For an absent definition, low ends at the place to insert it.
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        // std::less orders any two pointers, which the plain operator does not promise for
        // separate objects.
        if (std::less<const void*>()(instance->handler_values[middle].definition, definition))
            low = middle + 1;
        else
            high = middle;
    }
    // low equals the count when every pair is below the definition, so the bound is tested before
    // the pair is read.
    if (low < instance->handler_value_count &&
        instance->handler_values[low].definition == definition) {
        r_handler = instance->handler_values[low].value;
        return true;
    }
    // The instance is not retained: it holds the value, so a counted reference back would keep
    // both alive forever. QVScriptDestroyInstance clears the pointer instead.
    QVScriptHandlerContext context = {instance, definition};
    QVHandlerRef value;
    if (!QVHandlerCreate(instance->module->record.types[definition->type]->typeinfo,
                         &kQVScriptHandlerCallbacks, &context, value))
        return false;
    void* block = instance->handler_values;
    // A separate variable because the resize writes to it; the number of pairs in use is read from
    // the instance again below.
    uint32_t room = instance->handler_value_count;
    if (!QVMemoryResizeArray(room + 1, sizeof(QVScriptHandlerValuePair), block, room)) {
        QVValueRelease(value);
        return false;
    }
    auto pairs = static_cast<QVScriptHandlerValuePair*>(block);
    uint32_t count = instance->handler_value_count;
    // Opens a gap at low. With three pairs and low = 1, the pairs at 1 and 2 move to 2 and 3;
    // memmove is needed because the ranges overlap.
    std::memmove(pairs + low + 1, pairs + low, (count - low) * sizeof *pairs);
    // The reference from the creation passes to the array, and destruction releases it.
    pairs[low] = {definition, value};
    instance->handler_values = pairs;
    instance->handler_value_count = count + 1;
    r_handler = value;
    return true;
}

bool QVScriptIsInternalHandler(QVHandlerRef handler) {
    return QVHandlerGetCallbacks(handler) == &kQVScriptHandlerCallbacks;
}

// Accepts only handlers that pass QVScriptIsInternalHandler. The instance comes back null once it
// has been destroyed, so callers must test it before running the definition. Neither result is
// retained.
void QVScriptGetInfoOfInternalHandler(QVHandlerRef handler, QVScriptInstance*& r_instance,
                                      QVScriptDefinition*& r_definition) {
    QV_ASSERT(QVScriptIsInternalHandler(handler));
    const QVScriptHandlerContext& context = ContextOf(handler);
    r_instance = context.instance;
    r_definition = const_cast<QVScriptDefinition*>(context.definition);
}

}  // extern "C"
