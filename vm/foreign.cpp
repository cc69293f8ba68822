// Foreign handlers: the binding grammar.
#include "vm/foreign.h"

#include <cstring>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/java.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/typeinfo.h"
#include "vm/module.h"

namespace {

// A span of the binding string.
struct Span {
    uint32_t offset;
    uint32_t length;
    uint32_t End() const { return offset + length; }
};

struct Parser {
    QVStringRef text;

    bool Find(Span span, char16_t delimiter, uint32_t& r_index) const {
        return QVStringFirstIndexOfCharInRange(text, delimiter, {span.offset, span.length},
                                               kQVStringCompareExact, r_index);
    }

    // The field before the delimiter, and the rest after it. Absent, or with nothing after it,
    // the field is empty and the rest is what comes before the delimiter.
    void Split(Span& x_rest, char16_t delimiter, Span& r_field) const {
        uint32_t index;
        r_field = {x_rest.offset, 0};
        if (!Find(x_rest, delimiter, index)) return;
        if (index + 1 == x_rest.End()) {
            x_rest = {x_rest.offset, index - x_rest.offset};
            return;
        }
        r_field = {x_rest.offset, index - x_rest.offset};
        x_rest = {index + 1, x_rest.End() - index - 1};
    }

    // The library of a C or Objective-C binding: a text ending in the delimiter names a
    // library and no function, where the plain rule would make the library the function.
    void SplitLibrary(Span& x_rest, Span& r_library) const {
        uint32_t index;
        if (Find(x_rest, '>', index) && index + 1 == x_rest.End()) {
            r_library = {x_rest.offset, index - x_rest.offset};
            x_rest = {x_rest.End(), 0};
            return;
        }
        Split(x_rest, '>', r_library);
    }

    // Before and after the first delimiter; without one everything is before.
    void Divide(Span span, char16_t delimiter, Span& r_before, Span& r_after) const {
        uint32_t index;
        if (!Find(span, delimiter, index)) {
            r_before = span;
            r_after = {span.End(), 0};
            return;
        }
        r_before = {span.offset, index - span.offset};
        r_after = {index + 1, span.End() - index - 1};
    }

    bool Is(Span span, const char* word,
            QVStringCompareOption option = kQVStringCompareExact) const {
        return QVStringSubstringIsEqualToCString(text, {span.offset, span.length}, word, option);
    }

    [[nodiscard]] bool Copy(Span span, QVStringRef& r_text) const {
        return QVStringCopySubstring(text, {span.offset, span.length}, r_text);
    }
};

constexpr const char* kConventionNames[] = {"default",  "sysv",  "stdcall", "thiscall",
                                            "fastcall", "cdecl", "pascal",  "register"};

bool Fail(QVStringRef reason) {
    QVErrorThrowGeneric(reason);
    return false;
}

bool ParseThread(const Parser& parser, Span thread, uint32_t& r_affinity) {
    if (thread.length == 0) {
        r_affinity = kQVScriptThreadAffinityNone;
        return true;
    }
    if (parser.Is(thread, "ui", kQVStringCompareCaseless)) {
        r_affinity = kQVScriptThreadAffinityUI;
        return true;
    }
    return Fail(QVSTR("unknown thread affinity specified in binding string"));
}

bool ParseC(const Parser& parser, Span rest, QVScriptForeignBinding& x_binding) {
    Span library, function, convention, thread;
    parser.SplitLibrary(rest, library);
    parser.Split(rest, '!', function);
    parser.Divide(rest, '?', convention, thread);
    if (function.length == 0) {
        function = convention;
        convention = {convention.End(), 0};
    }
    if (convention.length != 0) {
        bool known = false;
        for (const char* name : kConventionNames)
            known = known || parser.Is(convention, name, kQVStringCompareCaseless);
        if (!known) return Fail(QVSTR("unknown calling convention"));
    }
    if (function.length == 0) return Fail(QVSTR("no function specified in binding string"));
    x_binding.convention = kQVScriptCallingConventionDefault;
    return ParseThread(parser, thread, x_binding.thread_affinity) &&
           parser.Copy(library, x_binding.texts[0]) && parser.Copy(function, x_binding.texts[1]);
}

bool ParseObjC(const Parser& parser, Span rest, QVScriptForeignBinding& x_binding) {
    Span library, class_name, method;
    parser.SplitLibrary(rest, library);
    parser.Split(rest, '.', class_name);
    parser.Split(rest, '?', method);
    Span thread = rest;
    if (method.length == 0) {
        method = rest;
        thread = {rest.End(), 0};
    }
    if (method.length == 0) return Fail(QVSTR("no function specified in binding string"));
    if (parser.Is({method.offset, 1}, "+") || parser.Is({method.offset, 1}, "-")) {
        x_binding.convention = parser.Is({method.offset, 1}, "+") ? 1 : 0;
        method = {method.offset + 1, method.length - 1};
    }
    return ParseThread(parser, thread, x_binding.thread_affinity) &&
           parser.Copy(library, x_binding.texts[0]) &&
           parser.Copy(class_name, x_binding.texts[1]) && parser.Copy(method, x_binding.texts[2]);
}

int32_t JavaCallKind(const Parser& parser, Span prefix, Span name, Span call) {
    if (parser.Is(name, "new")) return kQVScriptJavaCallConstructor;
    if (parser.Is(name, "interface")) return kQVScriptJavaCallInterface;
    bool is_static = parser.Is(call, "static", kQVStringCompareCaseless);
    if (parser.Is(prefix, "get"))
        return is_static ? kQVScriptJavaCallGetStaticField : kQVScriptJavaCallGetField;
    if (parser.Is(prefix, "set"))
        return is_static ? kQVScriptJavaCallSetStaticField : kQVScriptJavaCallSetField;
    if (is_static) return kQVScriptJavaCallStatic;
    if (parser.Is(call, "nonvirtual", kQVStringCompareCaseless)) return kQVScriptJavaCallNonVirtual;
    if (call.length == 0 || parser.Is(call, "instance", kQVStringCompareCaseless))
        return kQVScriptJavaCallInstance;
    return kQVScriptJavaCallUnknown;
}

bool ParseJava(const Parser& parser, Span rest, QVScriptForeignBinding& x_binding) {
    Span class_name, prefix, method, call, thread;
    parser.Split(rest, '>', class_name);
    parser.Split(rest, '.', prefix);
    parser.Split(rest, '!', method);
    if (method.length != 0) {
        parser.Divide(rest, '?', call, thread);
    } else {
        parser.Divide(rest, '?', method, thread);
        call = {method.End(), 0};
    }
    // A name, the argument signature in parentheses, then the return signature.
    Span name = method, arguments = {method.End(), 0}, result = {method.End(), 0};
    uint32_t open, close;
    if (parser.Find(method, '(', open) && parser.Find(method, ')', close) && open < close) {
        name = {method.offset, open - method.offset};
        arguments = {open, close + 1 - open};
        result = {close + 1, method.End() - close - 1};
    }
    if (!ParseThread(parser, thread, x_binding.thread_affinity)) return false;
    x_binding.convention = JavaCallKind(parser, prefix, name, call);
    if (x_binding.convention == kQVScriptJavaCallUnknown)
        return Fail(QVSTR("unknown calling convention"));
    return parser.Copy(class_name, x_binding.texts[0]) && parser.Copy(name, x_binding.texts[1]) &&
           parser.Copy(arguments, x_binding.texts[2]) && parser.Copy(result, x_binding.texts[3]);
}

}  // namespace

extern "C" {

bool QVScriptParseForeignBinding(QVStringRef binding, QVScriptForeignBinding& r_binding) {
    r_binding = {};
    if (QVStringIsEqualToCString(binding, "<builtin>", kQVStringCompareExact)) {
        r_binding.language = kQVScriptForeignLanguageBuiltin;
        return true;
    }
    Parser parser{binding};
    Span rest = {0, QVStringGetLength(binding)};
    Span language;
    parser.Split(rest, ':', language);
    bool parsed = true;
    if (language.length == 0 || parser.Is(language, "c")) {
        r_binding.language = kQVScriptForeignLanguageC;
        parsed = ParseC(parser, rest, r_binding);
    } else if (parser.Is(language, "objc")) {
        r_binding.language = kQVScriptForeignLanguageObjC;
        parsed = ParseObjC(parser, rest, r_binding);
    } else if (parser.Is(language, "java")) {
        r_binding.language = kQVScriptForeignLanguageJava;
        parsed = ParseJava(parser, rest, r_binding);
    }
    if (!parsed) QVScriptReleaseForeignBinding(r_binding);
    return parsed;
}

void QVScriptReleaseForeignBinding(QVScriptForeignBinding& x_binding) {
    for (QVStringRef& text : x_binding.texts) {
        QVValueRelease(text);
        text = nullptr;
    }
}

}  // extern "C"

// ---- Binding ----

namespace {

bool ParseShimIndex(QVStringRef text, uint32_t& r_index) {
    uint32_t length = QVStringGetLength(text);
    if (length == 0 || length > 9) return false;
    uint32_t value = 0;
    for (uint32_t i = 0; i < length; ++i) {
        char16_t c = QVStringGetCharAtIndex(text, i);
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + uint32_t(c - u'0');
    }
    r_index = value;
    return true;
}

bool ThrowBinding(QVScriptModule* module, const QVScriptDefinition* definition) {
    return QVErrorCreateAndThrow(
        QVScriptGetErrorType(kQVScriptErrorForeignHandlerBinding), "module", module->record.name,
        "handler", QVScriptGetDefinitionName(module, QVScriptDefinitionIndexOf(module, definition)),
        nullptr);
}

QVTypeInfoRef SignatureOf(QVScriptModule* module, const QVScriptDefinition* definition) {
    return module->record.types[definition->type]->typeinfo;
}

// Resolves the slots of the definition's parameters and result once, for every call.
bool MakePlan(QVScriptModule* module, QVScriptDefinition* definition);

bool BindC(QVScriptModule* module, QVScriptDefinition* definition,
           const QVScriptForeignBinding& binding, bool* r_bound) {
    QVSLibraryRef library = nullptr;
    if (!QVScriptFindForeignLibrary(module, binding.texts[0], library)) {
        if (r_bound == nullptr) return false;
        QVErrorReset();
        *r_bound = false;
        return true;
    }
    // The engine's own exports only: what its libraries export (the C library's exit, say)
    // is not the engine's.
    void* function = QVStringIsEmpty(binding.texts[0])
                         ? QVSLibraryLookupOwnSymbol(library, binding.texts[1])
                         : QVSLibraryLookupSymbol(library, binding.texts[1]);
    if (function == nullptr) {
        if (r_bound == nullptr) return ThrowBinding(module, definition);
        *r_bound = false;
        return true;
    }
    ffi_cif* cif = nullptr;
    if (!QVHandlerTypeInfoGetLayoutType(SignatureOf(module, definition), kQVForeignAbiDefault, cif))
        return false;
    definition->function = function;
    definition->cif = cif;
    return true;
}

// Defined with the plan below.
void KeepLoopOperation(QVScriptDefinition* definition, QVScriptLoopOperation operation);

}  // namespace

extern "C" {

bool QVScriptFindForeignLibrary(QVScriptModule* module, QVStringRef name,
                                QVSLibraryRef& r_library) {
    if (QVStringIsEmpty(name)) {
        r_library = QVScriptGetEngineLibrary();
        if (r_library == nullptr)
            return QVErrorThrowGeneric(QVSTR("unable to load foreign library"));
        return true;
    }
    QVAutoRef<QVNameRef> key;
    if (!QVNameCreate(name, key.Out())) return false;
    QVValueRef cached = nullptr;
    if (module->libraries != nullptr && QVArrayFetchValue(module->libraries, true, key, cached)) {
        r_library = static_cast<QVSLibraryRef>(cached);
        return true;
    }
    if (module->libraries == nullptr && !QVArrayCreateMutable(module->libraries)) return false;
    QVSLibraryRef library = nullptr;
    if (!QVScriptLoadLibrary(module, name, library)) return false;
    bool stored = QVArrayStoreValue(module->libraries, true, key, library);
    QVValueRelease(library);
    if (!stored) return false;
    r_library = library;
    return true;
}

bool QVScriptBindForeignHandler(QVScriptInstance* instance, QVScriptDefinition* definition,
                                bool* r_bound) {
    QVScriptModule* module = instance->module;
    if (r_bound != nullptr) *r_bound = true;
    uint32_t index;
    if (module->shim_table != nullptr && ParseShimIndex(definition->binding, index)) {
        // The table's count keeps a number past its end from calling through a stray pointer.
        if (index >= module->shim_count) return ThrowBinding(module, definition);
        if (!MakePlan(module, definition)) return false;
        definition->function = reinterpret_cast<void*>(module->shim_table[index]);
        QVScriptLoopOperation operation;
        definition->direct = QVScriptFindDirectRoutine(
            module->record.name,
            QVScriptGetDefinitionName(module, QVScriptDefinitionIndexOf(module, definition)),
            operation);
        KeepLoopOperation(definition, operation);
        definition->thread_affinity = kQVScriptThreadAffinityNone;
        definition->bound_language = kQVScriptForeignLanguageBuiltin;
        return true;
    }
    QVScriptForeignBinding binding;
    if (!QVScriptParseForeignBinding(definition->binding, binding)) return false;
    QVScopeExit release([&binding] { QVScriptReleaseForeignBinding(binding); });
    switch (binding.language) {
        case kQVScriptForeignLanguageC:
            if (!BindC(module, definition, binding, r_bound)) return false;
            if (r_bound != nullptr && !*r_bound) return true;
            break;
        case kQVScriptForeignLanguageBuiltin:
            return false;
        case kQVScriptForeignLanguageObjC:
            if (r_bound != nullptr) {
                *r_bound = false;
                return true;
            }
            return QVErrorThrowGeneric(QVSTR("objc binding not supported on this platform"));
        case kQVScriptForeignLanguageJava: {
            QVAutoRef<QVNameRef> class_name;
            if (!QVNameCreate(binding.texts[0], class_name.Out()) ||
                !QVJavaCheckSignature(SignatureOf(module, definition), binding.texts[2],
                                      binding.texts[3], uint32_t(binding.convention)) ||
                !QVJavaVMInitialize())
                return false;
            void* method =
                QVJavaGetMethodId(nullptr, binding.texts[1], binding.texts[2], binding.texts[3]);
            // No Java runs here, so no method is found: a trial forgets what the bridge said.
            if (r_bound != nullptr) {
                QVErrorReset();
                *r_bound = false;
                return true;
            }
            // Once started, the bridge finds no method without saying why: it is that no Java
            // is supported here.
            if (method == nullptr && !QVErrorIsPending())
                QVErrorCreateAndThrow(kQVJavaJRENotSupportedErrorTypeInfo, nullptr);
            return false;
        }
        default:
            return QVErrorThrowGeneric(QVSTR("unknown language"));
    }
    if (!MakePlan(module, definition)) return false;
    definition->thread_affinity = binding.thread_affinity;
    definition->bound_language = binding.language;
    return true;
}

bool QVScriptTryToBindForeignHandlerOfInstance(QVScriptInstance* instance,
                                               QVScriptDefinition* definition, bool& r_bound) {
    if (definition->bound_language != 0) {
        r_bound = true;
        return true;
    }
    return QVScriptBindForeignHandler(instance, definition, &r_bound);
}

bool QVScriptBindForeignHandlerOfInstance(QVScriptInstance* instance,
                                          QVScriptDefinition* definition) {
    if (definition->bound_language != 0) return true;
    return QVScriptBindForeignHandler(instance, definition, nullptr);
}

}  // extern "C"

// ---- The call ----

namespace {

constexpr uint32_t kMaxArguments = 32;
constexpr uint32_t kAreaSize = 4096;

enum class Release : uint8_t { kNone, kValue, kForeign };

// What one slot holds and how it is given back.
struct Slot {
    void* storage;
    Release release;
    const QVForeignTypeDescriptor* descriptor;
};

}  // namespace

// The storage of one call, on the native stack.
struct QVScriptForeignCall {
    uint32_t count = 0;
    void* pointers[kMaxArguments];
    ffi_type* layouts[kMaxArguments];
    Slot slots[kMaxArguments];
    Slot result = {};
    uint32_t fill = 0;
    alignas(16) uint8_t area[kAreaSize];

    QVScriptForeignCall() = default;
    QVScriptForeignCall(const QVScriptForeignCall&) = delete;
    QVScriptForeignCall& operator=(const QVScriptForeignCall&) = delete;
    ~QVScriptForeignCall() {
        for (uint32_t i = 0; i < count; ++i)
            Free(slots[i]);
        Free(result);
    }

    static void Free(Slot& slot) {
        if (slot.release == Release::kValue)
            QVValueRelease(*static_cast<QVValueRef*>(slot.storage));
        else if (slot.release == Release::kForeign && slot.descriptor->finalize != nullptr)
            slot.descriptor->finalize(slot.storage);
        slot.release = Release::kNone;
    }

    // A zeroed slot at the next multiple of its size above the fill mark.
    bool Take(size_t size, void*& r_storage) {
        if (size == 0) size = 1;
        if (size > kAreaSize) return QVErrorThrowOutOfMemory();
        // Sizes are nearly always powers of two, which need no division.
        size_t offset = (size & (size - 1)) == 0 ? (fill & ~(size - 1)) + size
                                                 : (fill / uint32_t(size) + 1) * size;
        if (offset + size > kAreaSize) return QVErrorThrowOutOfMemory();
        fill = uint32_t(offset + size);
        r_storage = area + offset;
        // Nearly every slot is one word.
        if (size == sizeof(uint64_t))
            *static_cast<uint64_t*>(r_storage) = 0;
        else
            memset(r_storage, 0, size);
        return true;
    }

    bool Add(void* pointer, ffi_type* layout, uint32_t& r_index) {
        if (count == kMaxArguments) return QVErrorThrowOutOfMemory();
        r_index = count++;
        pointers[r_index] = pointer;
        layouts[r_index] = layout;
        slots[r_index] = {};
        return true;
    }
};

namespace {

// How a type sits in a slot.
struct SlotType {
    QVTypeInfoRef type;     // the foreign type (its named type when it has one) or the type itself
    QVTypeInfoRef unnamed;  // the type without its name, for comparisons
    const QVForeignTypeDescriptor* descriptor;  // foreign types only
    bool function;                              // a foreign handler type: a C function pointer
    size_t size;
    ffi_type* layout;
};

bool SlotTypeOf(QVTypeInfoRef type, SlotType& r_slot) {
    QVResolvedTypeInfo resolved;
    if (!QVTypeInfoResolveOrThrowUnbound(type, resolved)) return false;
    r_slot = {type, nullptr, nullptr, false, sizeof(void*), &ffi_type_pointer};
    if (QVTypeInfoIsForeign(resolved.type)) {
        r_slot.type = resolved.named_type != nullptr ? resolved.named_type : resolved.type;
        r_slot.descriptor = QVForeignTypeInfoGetDescriptor(resolved.type);
        r_slot.size = r_slot.descriptor->size;
        r_slot.layout = QVForeignTypeInfoGetLayoutType(resolved.type);
        if (r_slot.layout == nullptr) return QVErrorThrowGeneric(QVSTR("invalid foreign layout"));
    } else if (QVTypeInfoIsHandler(resolved.type) && QVHandlerTypeInfoIsForeign(resolved.type)) {
        r_slot.function = true;
    }
    r_slot.unnamed = QVTypeInfoSkipNamed(r_slot.type);
    return true;
}

// Whether a value of the type has the slot's foreign type; most often it is that very type.
bool SameType(QVTypeInfoRef type, const SlotType& slot) {
    return type == slot.type || QVTypeInfoSkipNamed(type) == slot.unnamed;
}

bool IsNullType(QVTypeInfoRef type) {
    return QVTypeInfoSkipNamed(type) == QVTypeInfoSkipNamed(kQVNullTypeInfo);
}

// Values of these type codes all have the same type, so a code stands for its type.
constexpr uint32_t kPlainTypeCodes = kQVValueTypeCodeProperList + 1;

// A boolean foreign type's two values, made once (values are immutable) instead of at every
// call: a loop's condition or a comparison then allocates nothing.
struct Truths {
    bool boolean;
    QVValueRef values[2];
};

bool IsBoolean(const SlotType& slot) {
    return slot.descriptor != nullptr && slot.size == 1 &&
           (slot.unnamed == QVTypeInfoSkipNamed(kQVBoolTypeInfo) ||
            slot.unnamed == QVTypeInfoSkipNamed(kQVCBoolTypeInfo));
}

void ReleaseTruths(Truths& x_truths) {
    QVValueRelease(x_truths.values[0]);
    QVValueRelease(x_truths.values[1]);
    x_truths.values[0] = x_truths.values[1] = nullptr;
}

struct PlannedParameter {
    QVHandlerTypeFieldMode mode;
    SlotType slot;
    Truths truths;
    // The plain type codes (bits) found to conform to the slot's type, so that later calls
    // skip resolving the types.
    uint16_t conforming;
};

}  // namespace

// A shim call of at most this many arguments, none of them out only, each slot at most this
// size, may take the short path.
constexpr uint32_t kQuickArguments = 8;
constexpr size_t kQuickSlotSize = 16;

// A foreign slot that takes values by copy or export and gives them by move, or a value slot.
bool IsQuickSlot(const SlotType& slot, bool result) {
    if (slot.function) return false;
    const QVForeignTypeDescriptor* d = slot.descriptor;
    if (d == nullptr) return true;
    if (slot.size > kQuickSlotSize) return false;
    return result ? d->move != nullptr : d->copy != nullptr && d->doexport != nullptr;
}

// What every call of a bound definition needs of its signature, resolved when it is bound. The
// types are borrowed from the module's type pool, which outlives the binding.
struct QVScriptForeignPlan {
    uint32_t declared;
    bool variadic;
    bool has_result;
    // Whether any parameter is out or inout.
    bool has_outs;
    // Whether a shim call may take the short path (CallShimQuickly).
    bool quick;
    Truths result_truths;
    SlotType result;
    // Whether the result is a C double, which imports as a real number.
    bool result_real;
    PlannedParameter parameters[1];
};

namespace {

bool MakePlan(QVScriptModule* module, QVScriptDefinition* definition) {
    if (definition->plan != nullptr) return true;
    QVTypeInfoRef signature = SignatureOf(module, definition);
    uint32_t declared = QVHandlerTypeInfoGetParameterCount(signature);
    void* block;
    if (!QVMemoryNew(sizeof(QVScriptForeignPlan) + declared * sizeof(PlannedParameter), block))
        return false;
    auto plan = static_cast<QVScriptForeignPlan*>(block);
    QVScopeExit discard([&plan] { QVMemoryDelete(plan); });
    plan->declared = declared;
    plan->variadic = QVHandlerTypeInfoIsVariadic(signature);
    plan->has_outs = false;
    uint32_t written = 0, out_only = 0;
    for (uint32_t i = 0; i < declared; ++i) {
        PlannedParameter& parameter = plan->parameters[i];
        parameter.conforming = 0;
        parameter.mode = QVHandlerTypeInfoGetParameterMode(signature, i);
        plan->has_outs = plan->has_outs || parameter.mode != kQVHandlerTypeFieldModeIn;
        // A call takes at most kMaxArguments, so the bits hold every parameter it can have.
        if (i < 32 && parameter.mode != kQVHandlerTypeFieldModeIn) written |= 1u << i;
        if (i < 32 && parameter.mode == kQVHandlerTypeFieldModeOut) out_only |= 1u << i;
        if (!SlotTypeOf(QVHandlerTypeInfoGetParameterType(signature, i), parameter.slot))
            return false;
        parameter.truths = {IsBoolean(parameter.slot), {nullptr, nullptr}};
    }
    QVTypeInfoRef return_type = QVHandlerTypeInfoGetReturnType(signature);
    plan->has_result = !IsNullType(return_type);
    plan->result = {};
    if (plan->has_result && !SlotTypeOf(return_type, plan->result)) return false;
    plan->result_truths = {plan->has_result && IsBoolean(plan->result), {nullptr, nullptr}};
    plan->result_real = false;
    if (plan->has_result && plan->result.descriptor != nullptr) {
        SlotType real;
        if (!SlotTypeOf(kQVDoubleTypeInfo, real)) return false;
        plan->result_real = plan->result.descriptor == real.descriptor;
    }
    plan->quick = !plan->variadic && declared <= kQuickArguments && out_only == 0 &&
                  (!plan->has_result || IsQuickSlot(plan->result, true));
    for (uint32_t i = 0; i < declared; ++i)
        plan->quick = plan->quick && IsQuickSlot(plan->parameters[i].slot, false);
    definition->plan = plan;
    definition->foreign_written = written;
    definition->foreign_out_only = out_only;
    plan = nullptr;
    return true;
}

// The interpreter runs a loop operation itself only on a plan of the shape it assumes: two
// parameters, the first in; the second in and a shared boolean or real result for the
// conditions and iterating, inout and no result for the statements.
void KeepLoopOperation(QVScriptDefinition* definition, QVScriptLoopOperation operation) {
    const QVScriptForeignPlan& plan = *definition->plan;
    bool fits = plan.declared == 2 && plan.parameters[0].mode == kQVHandlerTypeFieldModeIn;
    QVHandlerTypeFieldMode second = fits ? plan.parameters[1].mode : kQVHandlerTypeFieldModeIn;
    switch (operation) {
        case kQVScriptLoopOperationUpToCondition:
        case kQVScriptLoopOperationDownToCondition:
            fits = fits && second == kQVHandlerTypeFieldModeIn && plan.result_truths.boolean;
            break;
        case kQVScriptLoopOperationUpToIterate:
        case kQVScriptLoopOperationDownToIterate:
            fits = fits && second == kQVHandlerTypeFieldModeIn && plan.result_real;
            break;
        case kQVScriptLoopOperationAdd:
        case kQVScriptLoopOperationSubtract:
            fits = fits && second == kQVHandlerTypeFieldModeInOut && !plan.has_result;
            break;
        default:
            fits = false;
    }
    definition->loop_operation = fits ? operation : kQVScriptLoopOperationNone;
    definition->loop_result_type = plan.result.type;
    definition->loop_truths = definition->plan->result_truths.values;
}

struct Call {
    QVScriptModule* module = nullptr;
    const QVScriptDefinition* definition = nullptr;
    QVScriptForeignCall record;

    QVNameRef HandlerName() const {
        return QVScriptGetDefinitionName(module, QVScriptDefinitionIndexOf(module, definition));
    }

    bool ThrowValueType(uint32_t index, QVTypeInfoRef type, QVValueRef value) {
        QVNameRef parameter = QVScriptGetRegisterName(module, *definition, index);
        return QVErrorCreateAndThrow(QVScriptGetErrorType(kQVScriptErrorArgumentValueType),
                                     "module", module->record.name, "handler", HandlerName(),
                                     "parameter", parameter, "type", type, "value", value, nullptr);
    }

    // Whether the value conforms to the slot's type, learnt per plain type code in *x_known
    // (none for the arguments past the declared ones).
    static bool Conforms(QVValueRef value, const SlotType& type, uint16_t* x_known) {
        uint32_t code = QVValueGetTypeCode(value);
        bool plain = x_known != nullptr && code < kPlainTypeCodes;
        if (plain && (*x_known >> code & 1) != 0) return true;
        if (!QVTypeInfoConforms(QVValueGetTypeInfo(value), type.type)) return false;
        if (plain) *x_known = uint16_t(*x_known | 1u << code);
        return true;
    }

    // The value written into a slot of the type; the slot then owns what it holds.
    bool Write(uint32_t index, const SlotType& type, QVValueRef value, Slot& x_slot,
               uint16_t* x_known) {
        if (type.descriptor != nullptr) {
            const QVForeignTypeDescriptor* d = type.descriptor;
            if (value == kQVNull) {
                if (d->initialize != nullptr && !d->initialize(x_slot.storage)) return false;
            } else if (QVValueGetTypeCode(value) == kQVValueTypeCodeForeignValue &&
                       SameType(QVValueGetTypeInfo(value), type)) {
                if (!d->copy(d, QVForeignValueGetContentsPtr(value), x_slot.storage)) return false;
            } else {
                if (!Conforms(value, type, x_known))
                    return QVErrorIsPending() ? false : ThrowValueType(index, type.type, value);
                // Only a foreign value makes a new one; any other is borrowed.
                QVAutoValueRef imported;
                QVValueRef plain = value;
                if (QVValueGetTypeCode(value) == kQVValueTypeCodeForeignValue) {
                    if (!Plain(value, imported.Out())) return false;
                    plain = imported.Get();
                }
                if (d->doexport == nullptr) return ThrowValueType(index, type.type, value);
                if (!d->doexport(d, plain, false, x_slot.storage)) return false;
            }
            x_slot.release = Release::kForeign;
            x_slot.descriptor = d;
            return true;
        }
        QVAutoValueRef imported;
        QVValueRef plain = value;
        if (QVValueGetTypeCode(value) == kQVValueTypeCodeForeignValue) {
            if (!Plain(value, imported.Out())) return false;
            plain = imported.Get();
        }
        if (plain != kQVNull && !Conforms(plain, type, x_known))
            return QVErrorIsPending() ? false : ThrowValueType(index, type.type, value);
        if (type.function) {
            if (plain == kQVNull) return true;
            if (QVValueGetTypeCode(plain) != kQVValueTypeCodeHandler)
                return ThrowValueType(index, type.type, value);
            return QVHandlerGetFunctionPtr(static_cast<QVHandlerRef>(plain),
                                           *static_cast<void**>(x_slot.storage));
        }
        if (plain == kQVNull) return true;
        *static_cast<QVValueRef*>(x_slot.storage) = QVValueRetain(plain);
        x_slot.release = Release::kValue;
        return true;
    }

    // A foreign value as the plain value its bridge type imports; any other value itself.
    static bool Plain(QVValueRef value, QVValueRef& r_value) {
        if (QVValueGetTypeCode(value) == kQVValueTypeCodeForeignValue) {
            QVResolvedTypeInfo resolved;
            if (!QVTypeInfoResolveOrThrowUnbound(QVValueGetTypeInfo(value), resolved)) return false;
            const QVForeignTypeDescriptor* d = QVForeignTypeInfoGetDescriptor(resolved.type);
            if (d->doimport != nullptr && d->bridgetype != kQVNullTypeInfo)
                return d->doimport(d, QVForeignValueGetContentsPtr(value), false, r_value);
        }
        r_value = QVValueRetain(value);
        return true;
    }

    // The slot's contents as a value; the value takes them over.
    static bool Take(const SlotType& type, Slot& x_slot, QVValueRef& r_value) {
        if (type.descriptor != nullptr) {
            const QVForeignTypeDescriptor* d = type.descriptor;
            if (d->defined != nullptr && !d->defined(x_slot.storage)) {
                r_value = QVValueRetain(kQVNull);
                return true;
            }
            if (!QVForeignValueCreateAndRelease(type.type, x_slot.storage, r_value)) return false;
            x_slot.release = Release::kNone;
            return true;
        }
        if (type.function || x_slot.release != Release::kValue) {
            r_value = QVValueRetain(kQVNull);
            return true;
        }
        r_value = *static_cast<QVValueRef*>(x_slot.storage);
        x_slot.release = Release::kNone;
        return true;
    }
};

// The slot's contents as a value (Call::Take), a boolean one of the truths.
bool TakeShared(const SlotType& type, Truths& x_truths, Slot& x_slot, QVValueRef& r_value) {
    if (!x_truths.boolean) return Call::Take(type, x_slot, r_value);
    const QVForeignTypeDescriptor* d = type.descriptor;
    if (d->defined != nullptr && !d->defined(x_slot.storage)) {
        r_value = QVValueRetain(kQVNull);
        return true;
    }
    QVValueRef& shared = x_truths.values[*static_cast<const uint8_t*>(x_slot.storage) != 0];
    if (shared == nullptr) {
        if (!QVForeignValueCreateAndRelease(type.type, x_slot.storage, shared)) return false;
        x_slot.release = Release::kNone;
    }
    r_value = QVValueRetain(shared);
    return true;
}

// The result slot as a value: none without a result; the plain value a foreign value of it
// would import when the caller's register takes that (r_imported; the slot keeps and releases
// its contents), a real written into reuse when that is a number nobody else holds; else the
// foreign value.
bool ResultValue(QVScriptForeignPlan& plan, Slot& x_slot, QVTypeInfoRef import_type,
                 QVValueRef& r_value, bool& r_imported, QVValueRef reuse = nullptr) {
    if (!plan.has_result) {
        r_value = QVValueRetain(kQVNull);
        return true;
    }
    const QVForeignTypeDescriptor* d = plan.result.descriptor;
    if (import_type != nullptr && d != nullptr && plan.result.type == import_type &&
        d->doimport != nullptr && d->bridgetype != kQVNullTypeInfo &&
        (d->defined == nullptr || d->defined(x_slot.storage))) {
        if (plan.result_real && reuse != nullptr &&
            QVValueGetTypeCode(reuse) == kQVValueTypeCodeNumber) {
            double real;
            std::memcpy(&real, x_slot.storage, sizeof real);
            if (QVNumberTryOverwriteWithReal(static_cast<QVNumberRef>(reuse), real)) {
                r_value = QVValueRetain(reuse);
                r_imported = true;
                return true;
            }
        }
        if (!d->doimport(d, x_slot.storage, false, r_value)) return false;
        r_imported = true;
        return true;
    }
    return TakeShared(plan.result, plan.result_truths, x_slot, r_value);
}

// The short path of a shim call whose arguments are all of the usual kinds: foreign values of
// the slot's very type (copied), plain values known to conform (a foreign slot exports them,
// a value slot borrows an in argument and holds an inout one). It answers false in r_taken,
// having released what it wrote, when an argument is of another kind, for the general path to
// handle.
bool CallShimQuickly(QVScriptForeignPlan& plan, QVScriptBuiltinShim shim, QVValueRef* arguments,
                     QVValueRef* r_outs, QVTypeInfoRef import_type, QVValueRef& r_result,
                     bool& r_imported, bool& r_taken) {
    uint32_t count = plan.declared;
    struct alignas(16) Storage {
        uint64_t words[kQuickSlotSize / sizeof(uint64_t)];
    };
    Storage storage[kQuickArguments];
    Storage result_storage = {};
    void* addresses[kQuickArguments];
    void* pointers[kQuickArguments];
    // The slots holding what must be released: foreign contents, or a held value.
    uint32_t held = 0;
    Slot result = {plan.has_result ? &result_storage : nullptr, Release::kNone, nullptr};
    Slot slots[kQuickArguments];
    QVScopeExit release([&] {
        for (uint32_t i = 0; i < count; ++i)
            if ((held >> i & 1) != 0) QVScriptForeignCall::Free(slots[i]);
        QVScriptForeignCall::Free(result);
    });
    r_taken = true;
    for (uint32_t i = 0; i < count; ++i) {
        const PlannedParameter& parameter = plan.parameters[i];
        QVValueRef argument = arguments[i] == nullptr ? kQVNull : arguments[i];
        uint32_t code = QVValueGetTypeCode(argument);
        const QVForeignTypeDescriptor* d = parameter.slot.descriptor;
        bool foreign = code == kQVValueTypeCodeForeignValue;
        // Another kind of argument: what was written is released, and the general path
        // starts afresh.
        if (foreign ? d == nullptr || QVValueGetTypeInfo(argument) != parameter.slot.type
            : argument == kQVNull
                ? d != nullptr
                : code >= kPlainTypeCodes || (parameter.conforming >> code & 1) == 0) {
            r_taken = false;
            return true;
        }
        storage[i] = {};
        slots[i] = {&storage[i], Release::kNone, nullptr};
        if (d != nullptr) {
            bool written = foreign ? d->copy(d, QVForeignValueGetContentsPtr(argument), &storage[i])
                                   : d->doexport(d, argument, false, &storage[i]);
            if (!written) return false;
            slots[i].release = Release::kForeign;
            slots[i].descriptor = d;
            held |= 1u << i;
        } else if (argument != kQVNull) {
            // An in value is borrowed: its register holds it until the call is over.
            bool inout = parameter.mode != kQVHandlerTypeFieldModeIn;
            *reinterpret_cast<QVValueRef*>(&storage[i]) =
                inout ? QVValueRetain(argument) : argument;
            if (inout) {
                slots[i].release = Release::kValue;
                held |= 1u << i;
            }
        }
        if (parameter.mode == kQVHandlerTypeFieldModeIn) {
            pointers[i] = &storage[i];
        } else {
            addresses[i] = &storage[i];
            pointers[i] = &addresses[i];
            // An inout value slot holds whatever the routine leaves there.
            held |= 1u << i;
        }
    }
    shim(result.storage, pointers);
    const SlotType& result_type = plan.result;
    const QVForeignTypeDescriptor* d = result_type.descriptor;
    if (plan.has_result) {
        result.release = d != nullptr ? Release::kForeign : Release::kValue;
        result.descriptor = d;
    }
    if (QVErrorIsPending()) return false;
    QVAutoValueRef value;
    if (!ResultValue(plan, result, import_type, value.Out(), r_imported)) return false;
    for (uint32_t i = 0; plan.has_outs && i < count; ++i) {
        PlannedParameter& parameter = plan.parameters[i];
        if (parameter.mode == kQVHandlerTypeFieldModeIn) continue;
        Slot& slot = slots[i];
        if (parameter.slot.descriptor == nullptr)
            slot.release = *reinterpret_cast<QVValueRef*>(&storage[i]) != nullptr ? Release::kValue
                                                                                  : Release::kNone;
        if (!TakeShared(parameter.slot, parameter.truths, slot, r_outs[i])) return false;
    }
    r_result = value.Take();
    return true;
}

// A call through the routine's value-level entry. It answers false in r_taken when the entry
// declines the arguments, for the slots' path to handle.
[[gnu::always_inline]] inline bool CallDirectly(QVScriptForeignPlan& plan,
                                                QVScriptDirectRoutine direct, QVValueRef* arguments,
                                                QVValueRef* r_outs, QVTypeInfoRef import_type,
                                                QVValueRef& r_result, bool& r_imported,
                                                bool& r_taken, bool in_place = false,
                                                QVValueRef reuse = nullptr) {
    struct alignas(16) Storage {
        uint64_t words[kQuickSlotSize / sizeof(uint64_t)];
    } storage = {};
    r_taken = direct(arguments, r_outs, &storage, in_place);
    if (!r_taken) return false;
    if (QVErrorIsPending()) {
        // A failed call writes nothing.
        for (uint32_t i = 0; i < plan.declared; ++i) {
            QVValueRelease(r_outs[i]);
            r_outs[i] = nullptr;
        }
        return false;
    }
    Slot result = {&storage, Release::kNone, nullptr};
    return ResultValue(plan, result, import_type, r_result, r_imported, reuse);
}

}  // namespace

extern "C" {

void QVScriptForgetForeignBinding(QVScriptDefinition* definition) {
    if (QVScriptForeignPlan* plan = definition->plan) {
        ReleaseTruths(plan->result_truths);
        for (uint32_t i = 0; i < plan->declared; ++i)
            ReleaseTruths(plan->parameters[i].truths);
    }
    QVMemoryDelete(definition->plan);
    definition->plan = nullptr;
    definition->foreign_written = 0;
    definition->foreign_out_only = 0;
    definition->bound_language = 0;
    definition->function = nullptr;
    definition->direct = nullptr;
    definition->loop_operation = kQVScriptLoopOperationNone;
    definition->loop_result_type = nullptr;
    definition->loop_truths = nullptr;
    definition->cif = nullptr;
}

bool QVScriptInvokeForeignHandler(QVScriptInstance* instance, QVScriptDefinition* definition,
                                  QVValueRef* arguments, uint32_t count, QVValueRef* r_outs,
                                  QVValueRef& r_result) {
    bool imported = false;
    return QVScriptInvokeForeignHandlerImporting(instance, definition, arguments, count, r_outs,
                                                 nullptr, r_result, imported);
}

bool QVScriptInvokeDirectRoutine(QVScriptDefinition* definition, QVValueRef* arguments,
                                 uint32_t count, QVValueRef* r_outs, QVTypeInfoRef import_type,
                                 QVValueRef& r_result, bool& r_imported, bool& r_taken,
                                 QVValueRef reuse) {
    r_imported = false;
    r_taken = false;
    // Forgetting the binding clears the entry, so an entry means a bound handler and a plan.
    QVScriptForeignPlan* plan = definition->plan;
    if (definition->direct == nullptr || plan == nullptr || count != plan->declared) return false;
    return CallDirectly(*plan, definition->direct, arguments, r_outs, import_type, r_result,
                        r_imported, r_taken, true, reuse);
}

bool QVScriptInvokeForeignHandlerImporting(QVScriptInstance* instance,
                                           QVScriptDefinition* definition, QVValueRef* arguments,
                                           uint32_t count, QVValueRef* r_outs,
                                           QVTypeInfoRef import_type, QVValueRef& r_result,
                                           bool& r_imported) {
    r_imported = false;
    if (!QVScriptBindForeignHandlerOfInstance(instance, definition)) return false;
    QVScriptModule* module = instance->module;
    QVScriptForeignPlan& plan = *definition->plan;
    // Only a built-in module's routines have an entry, and no built-in handler is variadic.
    if (definition->direct != nullptr && count == plan.declared) {
        bool taken = false;
        bool done = CallDirectly(plan, definition->direct, arguments, r_outs, import_type, r_result,
                                 r_imported, taken);
        if (taken) return done;
    }
    Call call;
    call.module = module;
    call.definition = definition;
    QVScriptForeignCall& record = call.record;
    uint32_t declared = plan.declared;
    if (plan.variadic ? count < declared : count != declared)
        return QVErrorCreateAndThrow(QVScriptGetErrorType(kQVScriptErrorWrongNumberOfArguments),
                                     "module", module->record.name, "handler", call.HandlerName(),
                                     nullptr);
    if (plan.quick && definition->bound_language == kQVScriptForeignLanguageBuiltin) {
        bool taken = false;
        bool done =
            CallShimQuickly(plan, reinterpret_cast<QVScriptBuiltinShim>(definition->function),
                            arguments, r_outs, import_type, r_result, r_imported, taken);
        if (taken) return done;
    }
    // The arguments past the declared ones (variadic calls) go as their own types.
    SlotType extra[kMaxArguments];
    for (uint32_t i = 0; i < count; ++i) {
        if (i == kMaxArguments) return QVErrorThrowOutOfMemory();
        QVValueRef argument = arguments[i] == nullptr ? kQVNull : arguments[i];
        bool fixed = i < declared;
        QVHandlerTypeFieldMode mode = fixed ? plan.parameters[i].mode : kQVHandlerTypeFieldModeIn;
        // A variadic argument goes as the type it is promoted to.
        const QVForeignTypeDescriptor* promoted = nullptr;
        if (!fixed) {
            SlotType& own = extra[i];
            if (!SlotTypeOf(QVValueGetTypeInfo(argument), own)) return false;
            if (own.descriptor != nullptr && own.descriptor->promote != nullptr &&
                own.descriptor->promotedtype != nullptr) {
                SlotType widened;
                if (!SlotTypeOf(own.descriptor->promotedtype, widened)) return false;
                promoted = widened.descriptor;
                own.layout = widened.layout;
                own.size = widened.size > own.size ? widened.size : own.size;
            }
        }
        const SlotType* slot_type = fixed ? &plan.parameters[i].slot : &extra[i];
        void* storage = nullptr;
        if (!record.Take(slot_type->size, storage)) return false;
        bool by_address = mode != kQVHandlerTypeFieldModeIn;
        void* pointer = storage;
        if (by_address) {
            if (!record.Take(sizeof(void*), pointer)) return false;
            *static_cast<void**>(pointer) = storage;
        }
        uint32_t index = 0;
        if (!record.Add(pointer, by_address ? &ffi_type_pointer : slot_type->layout, index))
            return false;
        Slot& slot = record.slots[index];
        slot.storage = storage;
        if (mode == kQVHandlerTypeFieldModeOut) {
            if (slot_type->descriptor != nullptr) {
                if (slot_type->descriptor->initialize != nullptr &&
                    !slot_type->descriptor->initialize(storage))
                    return false;
                slot.release = Release::kForeign;
                slot.descriptor = slot_type->descriptor;
            }
            continue;
        }
        if (!call.Write(i, *slot_type, argument, slot,
                        fixed ? &plan.parameters[i].conforming : nullptr))
            return false;
        if (promoted != nullptr) {
            slot_type->descriptor->promote(storage);
            // The widened data is released as the type it now is.
            slot.descriptor = promoted;
        }
    }
    const SlotType& result_type = plan.result;
    if (plan.has_result) {
        // libffi widens small integer results to a whole register.
        size_t size = result_type.size < sizeof(ffi_arg) ? sizeof(ffi_arg) : result_type.size;
        if (!record.Take(size, record.result.storage)) return false;
    }
    void* result = record.result.storage;
    switch (definition->bound_language) {
        case kQVScriptForeignLanguageBuiltin:
            reinterpret_cast<QVScriptBuiltinShim>(definition->function)(result, record.pointers);
            break;
        case kQVScriptForeignLanguageC: {
            ffi_cif* cif = definition->cif;
            ffi_cif variadic_cif;
            if (plan.variadic) {
                if (ffi_prep_cif_var(&variadic_cif, cif->abi, declared, count, cif->rtype,
                                     record.layouts) != FFI_OK)
                    return QVErrorThrowGeneric(QVSTR("unexpected libffi failure"));
                cif = &variadic_cif;
            }
            ffi_call(cif, reinterpret_cast<void (*)()>(definition->function), result,
                     record.pointers);
            break;
        }
        default:
            return QVErrorThrowGeneric(QVSTR("unknown language"));
    }
    // Whatever the function made is the slots' now, so that a failure releases it.
    if (plan.has_result) {
        if (result_type.descriptor != nullptr) {
            record.result.release = Release::kForeign;
            record.result.descriptor = result_type.descriptor;
        } else if (!result_type.function) {
            record.result.release = Release::kValue;
        }
    }
    if (QVErrorIsPending()) return false;
    QVAutoValueRef value;
    if (!ResultValue(plan, record.result, import_type, value.Out(), r_imported)) return false;
    for (uint32_t i = 0; plan.has_outs && i < declared; ++i) {
        PlannedParameter& parameter = plan.parameters[i];
        if (parameter.mode == kQVHandlerTypeFieldModeIn) continue;
        Slot& slot = record.slots[i];
        if (parameter.slot.descriptor == nullptr && !parameter.slot.function &&
            slot.release == Release::kNone) {
            // A value reference the function stored: the slot holds it now.
            if (*static_cast<QVValueRef*>(slot.storage) != nullptr) slot.release = Release::kValue;
        }
        if (!TakeShared(parameter.slot, parameter.truths, slot, r_outs[i])) return false;
    }
    r_result = value.Take();
    return true;
}

}  // extern "C"
