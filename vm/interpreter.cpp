// The bytecode interpreter: the call entry, one loop that decodes each instruction in place and
// runs it, frames on the heap (so calls between handlers do not deepen the native stack) and
// the trace a failure carries.
#include <cstring>

#include "foundation/array.h"
#include "foundation/assert.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/typeinfo.h"
#include "vm/builtin.h"
#include "vm/bytecode.h"
#include "vm/foreign.h"
#include "vm/machine_state.h"
#include "vm/module.h"

namespace {

struct Frame {
    Frame* caller;
    QVScriptInstance* instance;
    QVScriptModule* module;
    const QVScriptDefinition* handler;
    QVTypeInfoRef signature;
    uint32_t parameter_count;
    // Registers below this have a type: the parameters and the locals.
    uint32_t typed_count;
    // In the caller's module; unused for the first frame.
    uint32_t return_address;
    uint32_t result_register;
    // The caller's argument registers, kept only when a parameter is out or inout.
    uint32_t* argument_registers;
    // Per typed register, the plain type codes (bits) whose values it stores unconverted:
    // learnt at the first such store, so that later ones skip resolving the types.
    uint16_t* plain_stores;
    // The last foreign type (held) whose values a register of the target type took as the
    // plain values they import, and its descriptor: the next such store imports at once.
    QVTypeInfoRef import_target;
    QVTypeInfoRef import_source;
    const QVForeignTypeDescriptor* import_descriptor;
    // A register (plus one) found to be of import_target's type, so that the next call importing
    // into it skips looking its type up.
    uint32_t import_register;
    uint32_t slot_count;
    QVValueRef slots[1];
};

// Values of these type codes all have the same type, so a code stands for its type.
constexpr uint32_t kPlainTypeCodes = kQVValueTypeCodeProperList + 1;

struct Context {
    bool error = false;
    Frame* frame = nullptr;
    // The module whose bytecode runs, and that bytecode.
    QVScriptModule* module = nullptr;
    const uint8_t* code = nullptr;
    uint32_t address = 0;
    uint32_t next = 0;
    uint32_t opcode = 0;
    uint32_t count = 0;
    QVValueRef* arguments = nullptr;
    uint32_t argument_count = 0;
    QVValueRef* result = nullptr;
    // The last foreign type a condition found to be a boolean one (held), so that the next
    // condition of that type skips comparing the unnamed types.
    QVTypeInfoRef boolean_type = nullptr;
    // The decoded instruction's operands: its module's entry, or operand_space.
    const uint32_t* operands = nullptr;
    uint32_t operand_space[kQVScriptMaxOperands];
};

// ---- Decoding: validation made every read safe ----

inline uint32_t DecodeUInt(const uint8_t* code, uint32_t& x_at) {
    uint32_t byte = code[x_at++];
    if (byte < 0x80) return byte;
    uint32_t value = byte & 0x7F;
    uint32_t shift = 7;
    for (;;) {
        byte = code[x_at++];
        if (shift < 32) value |= (byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return value;
        shift += 7;
    }
}

// Room for the module's decoded instructions: an entry takes at most two words per byte of its
// instruction. Without the memory the instructions are decoded each time instead.
bool PrepareDecoded(QVScriptModule* module) {
    uint32_t size = module->record.bytecode_count;
    if (size == 0 || size > UINT32_MAX / 2) return false;
    bool pending = QVErrorIsPending();
    void* at = nullptr;
    void* entries = nullptr;
    uint32_t room;
    if (!QVMemoryNewArray(size, sizeof(uint32_t), at, room) ||
        !QVMemoryNewArray(2 * size, sizeof(uint32_t), entries, room)) {
        QVMemoryDeleteArray(at);
        if (!pending) QVErrorReset();
        return false;
    }
    module->decoded_at = static_cast<uint32_t*>(at);
    module->decoded = static_cast<uint32_t*>(entries);
    module->decoded_fill = 0;
    return true;
}

// The definition an invoke of the definition index reaches (defined with the calls).
const QVScriptDefinition* Reached(QVScriptModule* module, uint32_t index);

// Decodes the instruction at c.next, into its module's entries when there is room for them. An
// invoke's entry keeps after its operands the definition it reaches: with its operands taking a
// byte at least each, an invoke has room for a pointer.
void DecodeAndKeep(Context& c) {
    QVScriptModule* module = c.module;
    uint32_t at = c.next;
    c.address = at;
    if (module->decoded_at == nullptr) (void)PrepareDecoded(module);
    uint32_t lead = c.code[at++];
    uint32_t count = lead >> 4;
    if (count == 15) count = 15 + uint32_t(c.code[at++]);
    uint32_t* operands = c.operand_space;
    uint32_t* entry = nullptr;
    if (module->decoded_at != nullptr) {
        entry = module->decoded + module->decoded_fill;
        operands = entry + 2;
    }
    for (uint32_t i = 0; i < count; ++i)
        operands[i] = DecodeUInt(c.code, at);
    c.opcode = lead & 0x0F;
    c.count = count;
    c.operands = operands;
    c.next = at;
    if (entry != nullptr) {
        entry[0] = c.opcode | count << 4;
        entry[1] = at;
        module->decoded_at[c.address] = module->decoded_fill + 1;
        module->decoded_fill += 2 + count;
        if (c.opcode == kQVScriptBytecodeOpInvoke) {
            const QVScriptDefinition* reached = Reached(module, operands[0]);
            std::memcpy(entry + 2 + count, &reached, sizeof reached);
            module->decoded_fill += uint32_t(sizeof reached / sizeof(uint32_t));
        }
    }
}

inline void Decode(Context& c) {
    QVScriptModule* module = c.module;
    if (module->decoded_at != nullptr) {
        uint32_t index = module->decoded_at[c.next];
        if (index != 0) {
            const uint32_t* entry = module->decoded + (index - 1);
            c.address = c.next;
            c.opcode = entry[0] & 0x0F;
            c.count = entry[0] >> 4;
            c.next = entry[1];
            c.operands = entry + 2;
            return;
        }
    }
    DecodeAndKeep(c);
}

// ---- Frames ----

void FreeFrame(Frame* frame) {
    for (uint32_t i = 0; i < frame->slot_count; ++i)
        QVValueRelease(frame->slots[i]);
    QVMemoryDeleteArray(frame->argument_registers);
    QVValueRelease(frame->import_source);
    QVScriptReleaseInstance(frame->instance);
    QVMemoryDelete(frame);
}

bool NewFrame(QVScriptInstance* instance, const QVScriptDefinition* handler, Frame*& r_frame) {
    uint32_t slots = handler->frame_size == 0 ? 1 : handler->frame_size;
    QVScriptModule* module = instance->module;
    QVTypeInfoRef signature = module->record.types[handler->type]->typeinfo;
    uint32_t parameters = QVHandlerTypeInfoGetParameterCount(signature);
    uint32_t typed = parameters + handler->local_type_count;
    size_t head = sizeof(Frame) + (slots - 1) * sizeof(QVValueRef);
    void* block;
    if (!QVMemoryNew(head + typed * sizeof(uint16_t), block)) return false;
    auto frame = static_cast<Frame*>(block);
    frame->instance = QVScriptRetainInstance(instance);
    frame->module = module;
    frame->handler = handler;
    frame->signature = signature;
    frame->parameter_count = parameters;
    frame->typed_count = typed;
    frame->plain_stores = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(block) + head);
    frame->slot_count = handler->frame_size;
    r_frame = frame;
    return true;
}

// The register's type, or null for a temporary.
inline QVTypeInfoRef RegisterType(const Frame& frame, uint32_t reg) {
    if (reg >= frame.typed_count) return nullptr;
    return QVScriptGetRegisterType(frame.module, *frame.handler, reg);
}

QVNameRef HandlerName(QVScriptModule* module, const QVScriptDefinition* definition) {
    return QVScriptGetDefinitionName(module, QVScriptDefinitionIndexOf(module, definition));
}

inline bool IsOutOrInOut(QVTypeInfoRef signature, uint32_t index) {
    QVHandlerTypeFieldMode mode = QVHandlerTypeInfoGetParameterMode(signature, index);
    return mode == kQVHandlerTypeFieldModeOut || mode == kQVHandlerTypeFieldModeInOut;
}

// ---- Conversion ----

enum class Converted { kYes, kNoResult, kFailed };

// The value a foreign value's type imports; an error when it imports nothing.
bool Import(QVValueRef value, const QVResolvedTypeInfo& type, QVValueRef& r_value) {
    const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(type.type);
    if (descriptor->doimport == nullptr || descriptor->bridgetype == kQVNullTypeInfo)
        return QVErrorCreateAndThrow(kQVForeignImportErrorTypeInfo, "type",
                                     QVValueGetTypeInfo(value), "reason",
                                     QVSTR("type has no import"), nullptr);
    return descriptor->doimport(descriptor, QVForeignValueGetContentsPtr(value), false, r_value);
}

// A foreign value as the plain value its type imports; any other value itself. One reference.
bool ImportValue(QVValueRef value, QVValueRef& r_value) {
    if (QVValueGetTypeCode(value) != kQVValueTypeCodeForeignValue) {
        r_value = QVValueRetain(value);
        return true;
    }
    QVResolvedTypeInfo resolved;
    if (!QVTypeInfoResolveOrThrowUnbound(QVValueGetTypeInfo(value), resolved)) return false;
    const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(resolved.type);
    if (descriptor->doimport == nullptr || descriptor->bridgetype == kQVNullTypeInfo) {
        r_value = QVValueRetain(value);
        return true;
    }
    return descriptor->doimport(descriptor, QVForeignValueGetContentsPtr(value), false, r_value);
}

// The value converted to the type (null: no type), one reference in r_value. When it became
// the plain value its foreign type imports, r_import (if asked for) gets that type's descriptor.
Converted Convert(QVValueRef value, QVTypeInfoRef type, QVValueRef& r_value,
                  const QVForeignTypeDescriptor** r_import = nullptr) {
    QVTypeInfoRef own = QVValueGetTypeInfo(value);
    if (type == nullptr || type == own) {
        r_value = QVValueRetain(value);
        return Converted::kYes;
    }
    QVResolvedTypeInfo target, source;
    if (!QVTypeInfoResolveOrThrowUnbound(type, target) ||
        !QVTypeInfoResolveOrThrowUnbound(own, source))
        return Converted::kFailed;
    if (!QVResolvedTypeInfoConforms(source, target)) return Converted::kNoResult;
    bool to_foreign = QVTypeInfoIsForeign(target.type);
    bool from_foreign = QVTypeInfoIsForeign(source.type);
    if ((to_foreign && from_foreign && target.type == source.type) ||
        (!to_foreign && !from_foreign)) {
        r_value = QVValueRetain(value);
        return Converted::kYes;
    }
    if (to_foreign && !from_foreign) {
        if (value == kQVNull && (target.flags & kQVResolvedTypeInfoFlagOptional) != 0) {
            r_value = QVValueRetain(value);
            return Converted::kYes;
        }
        QVTypeInfoRef foreign = target.named_type != nullptr ? target.named_type : target.type;
        if (QVForeignValueExport(foreign, value, r_value)) return Converted::kYes;
        return QVErrorIsPending() ? Converted::kFailed : Converted::kNoResult;
    }
    if (!Import(value, source, r_value)) return Converted::kFailed;
    if (r_import != nullptr) *r_import = QVForeignTypeInfoGetDescriptor(source.type);
    return Converted::kYes;
}

// ---- Errors ----

bool Throw(uint32_t which, const char* k1, QVValueRef v1, const char* k2 = nullptr,
           QVValueRef v2 = nullptr, const char* k3 = nullptr, QVValueRef v3 = nullptr,
           const char* k4 = nullptr, QVValueRef v4 = nullptr, const char* k5 = nullptr,
           QVValueRef v5 = nullptr) {
    // A pair with a null value is skipped, so trailing pairs may stay empty.
    return QVErrorCreateAndThrow(QVScriptGetErrorType(which), k1, v1, k2 == nullptr ? "" : k2, v2,
                                 k3 == nullptr ? "" : k3, v3, k4 == nullptr ? "" : k4, v4,
                                 k5 == nullptr ? "" : k5, v5, nullptr);
}

bool ThrowUnassigned(const Frame& frame, uint32_t reg) {
    return Throw(kQVScriptErrorVariableUsedBeforeAssigned, "module", frame.module->record.name,
                 "handler", HandlerName(frame.module, frame.handler), "variable",
                 QVScriptGetRegisterName(frame.module, *frame.handler, reg));
}

// ---- Registers ----

inline bool Read(Context& c, uint32_t reg, QVValueRef& r_value) {
    QVValueRef value = c.frame->slots[reg];
    if (value == nullptr) return ThrowUnassigned(*c.frame, reg);
    r_value = value;
    return true;
}

// Takes over the reference of the value when it succeeds.
inline void Put(Frame& frame, uint32_t reg, QVValueRef value) {
    QVValueRelease(frame.slots[reg]);
    frame.slots[reg] = value;
}

// The typed store: the value (borrowed) converted to the register's type.
bool Store(Frame& frame, uint32_t reg, QVValueRef value) {
    uint32_t code = kPlainTypeCodes;
    if (reg < frame.typed_count) {
        code = QVValueGetTypeCode(value);
        if (code < kPlainTypeCodes && (frame.plain_stores[reg] >> code & 1) != 0) {
            Put(frame, reg, QVValueRetain(value));
            return true;
        }
    }
    QVTypeInfoRef type = RegisterType(frame, reg);
    if (type == nullptr) {
        Put(frame, reg, QVValueRetain(value));
        return true;
    }
    bool foreign = code == kQVValueTypeCodeForeignValue;
    if (foreign && type == frame.import_target &&
        QVValueGetTypeInfo(value) == frame.import_source) {
        const QVForeignTypeDescriptor* d = frame.import_descriptor;
        QVValueRef imported = nullptr;
        if (!d->doimport(d, QVForeignValueGetContentsPtr(value), false, imported)) return false;
        Put(frame, reg, imported);
        return true;
    }
    QVValueRef converted = nullptr;
    const QVForeignTypeDescriptor* import = nullptr;
    switch (Convert(value, type, converted, foreign ? &import : nullptr)) {
        case Converted::kYes:
            if (converted == value && code < kPlainTypeCodes)
                frame.plain_stores[reg] = uint16_t(frame.plain_stores[reg] | 1u << code);
            if (import != nullptr) {
                QVValueRelease(frame.import_source);
                frame.import_source = QVValueRetain(QVValueGetTypeInfo(value));
                frame.import_target = type;
                frame.import_descriptor = import;
                frame.import_register = 0;
            }
            Put(frame, reg, converted);
            return true;
        case Converted::kNoResult:
            return Throw(kQVScriptErrorVariableValueType, "module", frame.module->record.name,
                         "handler", HandlerName(frame.module, frame.handler), "variable",
                         QVScriptGetRegisterName(frame.module, *frame.handler, reg), "type", type,
                         "value", value);
        default:
            return false;
    }
}

// Whether the register's type is the one that imports frame.import_source.
inline bool Imports(Frame& frame, uint32_t reg) {
    if (frame.import_target == nullptr) return false;
    if (frame.import_register == reg + 1) return true;
    if (RegisterType(frame, reg) != frame.import_target) return false;
    frame.import_register = reg + 1;
    return true;
}

// Stores a value the caller made, releasing its reference however the store ends.
bool StoreAndRelease(Frame& frame, uint32_t reg, QVValueRef value) {
    bool stored = Store(frame, reg, value);
    QVValueRelease(value);
    return stored;
}

// ---- Definitions ----

struct Target {
    QVScriptModule* module;
    QVScriptInstance* instance;
    QVScriptDefinition* definition;
};

// An external becomes what its import resolved to, in that module's shared instance.
inline Target Follow(QVScriptModule* module, QVScriptInstance* instance, uint32_t index) {
    QVScriptDefinition* definition = module->record.definitions[index];
    if (definition->kind != kQVScriptDefinitionKindExternal) return {module, instance, definition};
    const QVScriptImportedDefinition& import =
        module->record.imported_definitions[definition->index];
    QVScriptModule* owner = import.resolved_module;
    return {owner, owner->shared_instance, import.resolved_definition};
}

const QVScriptDefinition* Reached(QVScriptModule* module, uint32_t index) {
    return Follow(module, nullptr, index).definition;
}

// ---- Calls ----

// A new frame for the handler in the instance, its arguments from the caller's registers.
[[gnu::noinline]] bool PushFrame(Context& c, QVScriptInstance* instance,
                                 const QVScriptDefinition* handler, uint32_t result_register,
                                 const uint32_t* registers, uint32_t count) {
    QVScriptModule* module = instance->module;
    QVScriptModule* saved = QVScriptSetCurrentModule(module);
    QVScopeExit restore([saved] { QVScriptSetCurrentModule(saved); });
    Frame* frame;
    if (!NewFrame(instance, handler, frame)) return false;
    if (count != frame->parameter_count) {
        FreeFrame(frame);
        return Throw(kQVScriptErrorWrongNumberOfArguments, "module", module->record.name, "handler",
                     HandlerName(module, handler));
    }
    Frame& caller = *c.frame;
    bool outs = false;
    for (uint32_t i = 0; i < count; ++i) {
        QVHandlerTypeFieldMode mode = QVHandlerTypeInfoGetParameterMode(frame->signature, i);
        if (mode == kQVHandlerTypeFieldModeOut || mode == kQVHandlerTypeFieldModeInOut) outs = true;
        if (mode == kQVHandlerTypeFieldModeOut) continue;
        QVValueRef value = nullptr;
        if (!Read(c, registers[i], value)) {
            FreeFrame(frame);
            return false;
        }
        QVTypeInfoRef type = QVHandlerTypeInfoGetParameterType(frame->signature, i);
        QVValueRef converted = nullptr;
        Converted outcome = Convert(value, type, converted);
        if (outcome != Converted::kYes) {
            if (outcome == Converted::kNoResult)
                Throw(kQVScriptErrorArgumentValueType, "module", module->record.name, "handler",
                      HandlerName(module, handler), "parameter",
                      QVScriptGetRegisterName(module, *handler, i), "type", type, "value", value);
            FreeFrame(frame);
            return false;
        }
        frame->slots[i] = converted;
    }
    if (outs) {
        void* block;
        uint32_t room;
        if (!QVMemoryNewArray(count, sizeof(uint32_t), block, room)) {
            FreeFrame(frame);
            return false;
        }
        frame->argument_registers = static_cast<uint32_t*>(block);
        std::memcpy(frame->argument_registers, registers, count * sizeof(uint32_t));
    }
    frame->return_address = c.next;
    frame->result_register = result_register;
    frame->caller = &caller;
    c.frame = frame;
    c.module = module;
    c.code = module->record.bytecode;
    c.next = handler->start_address;
    return true;
}

// The member of a group whose parameters take the arguments with the fewest conversions.
[[gnu::noinline]] bool ChooseMember(Context& c, const Target& group, const uint32_t* registers,
                                    uint32_t count, Target& r_member) {
    const QVScriptDefinition& g = *group.definition;
    uint32_t best = UINT32_MAX;
    bool tie = false;
    for (uint32_t m = 0; m < g.handler_count; ++m) {
        Target member = Follow(group.module, group.instance, g.handlers[m]);
        QVTypeInfoRef signature = member.module->record.types[member.definition->type]->typeinfo;
        if (QVHandlerTypeInfoGetParameterCount(signature) != count) continue;
        uint32_t conversions = 0;
        bool fits = true;
        for (uint32_t i = 0; i < count && fits; ++i) {
            if (QVHandlerTypeInfoGetParameterMode(signature, i) == kQVHandlerTypeFieldModeOut)
                continue;
            QVValueRef value = c.frame->slots[registers[i]];
            if (value == nullptr) {
                fits = false;
                break;
            }
            QVTypeInfoRef type = QVHandlerTypeInfoGetParameterType(signature, i);
            QVTypeInfoRef own = QVValueGetTypeInfo(value);
            if (own == type) continue;
            if (QVTypeInfoConforms(own, type)) {
                conversions += 1;
                continue;
            }
            if (QVErrorIsPending()) return false;
            fits = false;
        }
        if (!fits) continue;
        if (conversions < best) {
            best = conversions;
            tie = false;
            r_member = member;
        } else if (conversions == best) {
            tie = true;
        }
    }
    if (best != UINT32_MAX && !tie) return true;
    QVAutoStringRef handlers, types;
    if (!QVStringCreateMutable(0, handlers.Out()) || !QVStringCreateMutable(0, types.Out()))
        return false;
    for (uint32_t m = 0; m < g.handler_count; ++m) {
        Target member = Follow(group.module, group.instance, g.handlers[m]);
        if ((m != 0 && !QVStringAppendChar(handlers, u',')) ||
            !QVStringAppend(handlers,
                            QVNameGetString(HandlerName(member.module, member.definition))))
            return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        QVValueRef value = c.frame->slots[registers[i]];
        QVAutoStringRef text;
        if (value == nullptr) {
            if (!QVStringCreateWithCString("null", text.Out())) return false;
        } else if (!QVValueCopyDescription(QVValueGetTypeInfo(value), text.Out())) {
            return false;
        }
        if ((i != 0 && !QVStringAppendChar(types, u',')) || !QVStringAppend(types, text))
            return false;
    }
    return Throw(kQVScriptErrorNoMatchingHandler, "handlers", handlers, "types", types);
}

constexpr uint32_t kLocalForeignArguments = 8;

// A call of a built-in routine through its value-level entry: the registers' values go in as
// they are, and the general path below takes over when the entry declines them (r_taken).
[[gnu::noinline]] bool InvokeDirect(Context& c, QVScriptDefinition* definition,
                                    uint32_t result_register, const uint32_t* registers,
                                    uint32_t count, bool& r_taken) {
    Frame& frame = *c.frame;
    QVValueRef values[kLocalForeignArguments];
    QVValueRef outs[kLocalForeignArguments];
    uint32_t written = definition->foreign_written, out_only = definition->foreign_out_only;
    for (uint32_t i = 0; i < count; ++i) {
        outs[i] = nullptr;
        values[i] = nullptr;
        if ((out_only >> i & 1) != 0) continue;
        if (!Read(c, registers[i], values[i])) {
            r_taken = true;
            return false;
        }
    }
    // A register that imports the result may have its number overwritten rather than replaced.
    QVTypeInfoRef import_type = nullptr;
    QVValueRef reuse = nullptr;
    if (Imports(frame, result_register)) {
        import_type = frame.import_source;
        reuse = frame.slots[result_register];
    }
    QVValueRef result = nullptr;
    bool imported = false;
    bool done = QVScriptInvokeDirectRoutine(definition, values, count, outs, import_type, result,
                                            imported, r_taken, reuse);
    if (!r_taken) return false;
    for (uint32_t i = 0; done && written != 0 && i < count; ++i)
        if ((written >> i & 1) != 0)
            done = Store(frame, registers[i], outs[i] == nullptr ? kQVNull : outs[i]);
    for (uint32_t i = 0; i < count; ++i)
        if (outs[i] != nullptr) QVValueRelease(outs[i]);
    if (!done) {
        QVValueRelease(result);
        return false;
    }
    // A temporary takes the result as it is, as does a register importing it.
    if (result == nullptr) result = QVValueRetain(kQVNull);
    if (imported || result_register >= frame.typed_count) {
        Put(frame, result_register, result);
        return true;
    }
    return StoreAndRelease(frame, result_register, result);
}

// A foreign call: the values of the argument registers in, the out values back into them.
[[gnu::noinline]] bool InvokeForeign(Context& c, QVScriptInstance* instance,
                                     QVScriptDefinition* definition, uint32_t result_register,
                                     const uint32_t* registers, uint32_t count) {
    Frame& frame = *c.frame;
    // The values and the outs of a call of a few arguments live on the stack.
    QVValueRef local[2 * kLocalForeignArguments];
    void* block = local;
    if (count > kLocalForeignArguments &&
        !QVMemoryNewArrayNoCount(2 * count, sizeof(QVValueRef), block))
        return false;
    auto values = static_cast<QVValueRef*>(block);
    memset(values, 0, 2 * count * sizeof(QVValueRef));
    QVValueRef* outs = values + count;
    QVScopeExit release([values, outs, count, local = &local[0]] {
        for (uint32_t i = 0; i < count; ++i)
            QVValueRelease(outs[i]);
        if (values != local) QVMemoryDeleteArray(values);
    });
    // Which registers are read and written: a bound handler's plan knows; before its first
    // call the signature says (arguments past the declared ones are in).
    uint32_t written = definition->foreign_written, out_only = definition->foreign_out_only;
    if (definition->plan == nullptr) {
        QVTypeInfoRef signature = instance->module->record.types[definition->type]->typeinfo;
        uint32_t declared = QVHandlerTypeInfoGetParameterCount(signature);
        for (uint32_t i = 0; i < declared && i < 32; ++i) {
            QVHandlerTypeFieldMode mode = QVHandlerTypeInfoGetParameterMode(signature, i);
            if (mode != kQVHandlerTypeFieldModeIn) written |= 1u << i;
            if (mode == kQVHandlerTypeFieldModeOut) out_only |= 1u << i;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (i < 32 && (out_only >> i & 1) != 0) continue;
        if (!Read(c, registers[i], values[i])) return false;
    }
    // A result register that imports a foreign type takes such a result as its plain value.
    QVTypeInfoRef target = RegisterType(frame, result_register);
    QVTypeInfoRef import_type =
        target != nullptr && target == frame.import_target ? frame.import_source : nullptr;
    QVValueRef result = nullptr;
    bool imported = false;
    if (!QVScriptInvokeForeignHandlerImporting(instance, definition, values, count, outs,
                                               import_type, result, imported))
        return false;
    QVAutoValueRef owned(result);
    for (uint32_t i = 0; written != 0 && i < count && i < 32; ++i) {
        if ((written >> i & 1) == 0) continue;
        if (!Store(frame, registers[i], outs[i] == nullptr ? kQVNull : outs[i])) return false;
    }
    if (imported) {
        Put(frame, result_register, owned.Take());
        return true;
    }
    // A routine of a value type may answer none: that is nothing, as for the outs.
    return Store(frame, result_register, result == nullptr ? kQVNull : result);
}

// A foreign call, through the routine's value-level entry when it has one that takes the
// arguments.
inline bool CallForeign(Context& c, QVScriptInstance* instance, QVScriptDefinition* definition,
                        uint32_t result_register, const uint32_t* registers, uint32_t count) {
    if (definition->direct != nullptr && count <= kLocalForeignArguments) {
        bool taken = false;
        bool done = InvokeDirect(c, definition, result_register, registers, count, taken);
        if (taken) return done;
    }
    return InvokeForeign(c, instance, definition, result_register, registers, count);
}

inline bool IsNumber(QVValueRef value) {
    return value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeNumber;
}

// The entry kept for the instruction at the address, or null before it has run.
inline const uint32_t* KeptEntry(const QVScriptModule* module, uint32_t address) {
    if (module->decoded_at == nullptr) return nullptr;
    uint32_t index = module->decoded_at[address];
    return index == 0 ? nullptr : module->decoded + (index - 1);
}

// An unconditional jump that comes next and has run before is taken at once.
inline void PassJump(Context& c) {
    const uint32_t* entry = KeptEntry(c.module, c.next);
    if (entry != nullptr && entry[0] == (kQVScriptBytecodeOpJump | 1u << 4))
        c.next = uint32_t(int64_t(c.next) + QVScriptDecodeJumpOffset(entry[2]));
}

// A conditional jump on the register comes next when it has been run before: it is taken here,
// on the truth just put there, rather than read back.
inline void BranchOn(Context& c, uint32_t reg, bool truth) {
    const uint32_t* entry = KeptEntry(c.module, c.next);
    if (entry == nullptr) return;
    uint32_t opcode = entry[0] & 0x0F;
    if ((opcode != kQVScriptBytecodeOpJumpIfFalse && opcode != kQVScriptBytecodeOpJumpIfTrue) ||
        entry[0] >> 4 != 2 || entry[2] != reg)
        return;
    c.next = truth == (opcode == kQVScriptBytecodeOpJumpIfTrue)
                 ? uint32_t(int64_t(c.next) + QVScriptDecodeJumpOffset(entry[3]))
                 : entry[1];
}

// A loop routine's arithmetic run here on the numbers its registers hold, keeping each value as
// the foreign call would: a condition's shared boolean in a temporary, the counter and the total
// written in place into the numbers their registers alone hold. It answers false, having done
// nothing, when the values or registers are of another kind; the foreign call then runs. It
// cannot fail: an unassigned register is among those it leaves to the call.
// Inline in the loop of instructions, which then keeps the step's state in registers.
[[gnu::always_inline]] inline bool RunLoopOperation(Context& c,
                                                    const QVScriptDefinition& definition,
                                                    uint32_t result_register,
                                                    const uint32_t* registers) {
    Frame& frame = *c.frame;
    QVValueRef second = frame.slots[registers[1]];
    double x, y;
    if (!QVNumberTryFetchBothAsReals(frame.slots[registers[0]], second, x, y)) return false;
    switch (definition.loop_operation) {
        case kQVScriptLoopOperationUpToCondition:
        case kQVScriptLoopOperationDownToCondition: {
            bool truth = definition.loop_operation == kQVScriptLoopOperationUpToCondition
                             ? QVScriptRepeatUpToHolds(x, y)
                             : QVScriptRepeatDownToHolds(x, y);
            QVValueRef shared = definition.loop_truths[truth];
            if (shared == nullptr || result_register < frame.typed_count) return false;
            if (frame.slots[result_register] != shared)
                Put(frame, result_register, QVValueRetain(shared));
            BranchOn(c, result_register, truth);
            return true;
        }
        case kQVScriptLoopOperationUpToIterate:
        case kQVScriptLoopOperationDownToIterate: {
            // Only a register that imports the real result keeps it as a number.
            QVValueRef counter = frame.slots[result_register];
            // Most often the counter is the first argument, a number already.
            if (frame.import_source != definition.loop_result_type ||
                (result_register != registers[0] && !IsNumber(counter)) ||
                !Imports(frame, result_register))
                return false;
            // Both directions add the step.
            double next = QVScriptRepeatStep(x, y);
            if (!QVNumberTryOverwriteWithReal(static_cast<QVNumberRef>(counter), next))
                return false;
            PassJump(c);
            return true;
        }
        case kQVScriptLoopOperationAdd:
        case kQVScriptLoopOperationSubtract: {
            // The statement answers nothing, which a temporary takes as it is; the target
            // register keeps its number, so storing it back changes nothing.
            if (result_register < frame.typed_count) return false;
            double total = definition.loop_operation == kQVScriptLoopOperationAdd ? y + x : y - x;
            if (!QVNumberTryOverwriteWithReal(static_cast<QVNumberRef>(second), total))
                return false;
            if (frame.slots[result_register] != kQVNull)
                Put(frame, result_register, QVValueRetain(kQVNull));
            PassJump(c);
            return true;
        }
        default:
            return false;
    }
}

bool Invoke(Context& c) {
    Frame& frame = *c.frame;
    // A loop routine the entry reaches runs here without following the definition.
    if (c.operands != c.operand_space && c.count == 4) {
        const QVScriptDefinition* reached;
        std::memcpy(&reached, c.operands + 4, sizeof reached);
        if (reached->loop_operation != kQVScriptLoopOperationNone &&
            RunLoopOperation(c, *reached, c.operands[1], c.operands + 2))
            return true;
    }
    Target target = Follow(frame.module, frame.instance, c.operands[0]);
    const uint32_t* registers = c.operands + 2;
    uint32_t count = c.count - 2;
    if (target.definition->kind == kQVScriptDefinitionKindGroup &&
        !ChooseMember(c, target, registers, count, target))
        return false;
    if (target.definition->kind == kQVScriptDefinitionKindForeignHandler) {
        if (c.operands == c.operand_space &&
            target.definition->loop_operation != kQVScriptLoopOperationNone && count == 2 &&
            RunLoopOperation(c, *target.definition, c.operands[1], registers))
            return true;
        return CallForeign(c, target.instance, target.definition, c.operands[1], registers, count);
    }
    return PushFrame(c, target.instance, target.definition, c.operands[1], registers, count);
}

[[gnu::noinline]] bool InvokeIndirect(Context& c) {
    Frame& frame = *c.frame;
    QVValueRef value = nullptr;
    if (!Read(c, c.operands[0], value)) return false;
    if (QVValueGetTypeCode(value) != kQVValueTypeCodeHandler)
        return Throw(kQVScriptErrorNotAHandlerValue, "value", value);
    auto handler = static_cast<QVHandlerRef>(value);
    const uint32_t* registers = c.operands + 2;
    uint32_t count = c.count - 2;
    uint32_t result_register = c.operands[1];
    if (QVScriptIsInternalHandler(handler)) {
        QVScriptInstance* instance;
        QVScriptDefinition* definition;
        QVScriptGetInfoOfInternalHandler(handler, instance, definition);
        if (instance == nullptr)
            return QVErrorThrowGeneric(QVSTR("handler instance no longer exists"));
        if (definition->kind == kQVScriptDefinitionKindForeignHandler)
            return CallForeign(c, instance, definition, result_register, registers, count);
        return PushFrame(c, instance, definition, result_register, registers, count);
    }
    // Any other handler value is called through the foundation, with a reference per argument.
    void* block;
    if (!QVMemoryNewArrayNoCount(count == 0 ? 1 : count, sizeof(QVValueRef), block)) return false;
    auto arguments = static_cast<QVValueRef*>(block);
    QVScopeExit release([arguments, count] {
        for (uint32_t i = 0; i < count; ++i)
            QVValueRelease(arguments[i]);
        QVMemoryDeleteArray(arguments);
    });
    for (uint32_t i = 0; i < count; ++i) {
        QVValueRef argument = nullptr;
        if (!Read(c, registers[i], argument)) return false;
        arguments[i] = QVValueRetain(argument);
    }
    // The value is held while it runs: the call may replace the register that holds it.
    QVAutoRef<QVHandlerRef> held(static_cast<QVHandlerRef>(QVValueRetain(handler)));
    QVValueRef result = nullptr;
    if (!QVHandlerInvoke(handler, arguments, count, result)) return false;
    QVAutoValueRef owned(result);
    QVTypeInfoRef signature = QVValueGetTypeInfo(handler);
    uint32_t declared = QVHandlerTypeInfoGetParameterCount(signature);
    for (uint32_t i = 0; i < count && i < declared; ++i) {
        if (QVHandlerTypeInfoGetParameterMode(signature, i) == kQVHandlerTypeFieldModeIn) continue;
        if (arguments[i] == nullptr) {
            Put(frame, registers[i], nullptr);
        } else if (!Store(frame, registers[i], arguments[i])) {
            return false;
        }
    }
    return Store(frame, result_register, result == nullptr ? kQVNull : result);
}

// ---- Instructions ----

bool IsTrue(Context& c, QVValueRef value, bool& r_true) {
    if (value == kQVTrue) {
        r_true = true;
        return true;
    }
    uint32_t code = QVValueGetTypeCode(value);
    if (code == kQVValueTypeCodeBoolean) {
        r_true = false;
        return true;
    }
    if (code == kQVValueTypeCodeForeignValue) {
        QVTypeInfoRef own = QVValueGetTypeInfo(value);
        if (own != c.boolean_type) {
            QVTypeInfoRef type = QVTypeInfoSkipNamed(own);
            if (type != QVTypeInfoSkipNamed(kQVBoolTypeInfo) &&
                type != QVTypeInfoSkipNamed(kQVCBoolTypeInfo))
                return Throw(kQVScriptErrorNotABooleanValue, "value", value);
            QVValueRelease(c.boolean_type);
            c.boolean_type = QVValueRetain(own);
        }
        r_true = *static_cast<const uint8_t*>(QVForeignValueGetContentsPtr(value)) != 0;
        return true;
    }
    return Throw(kQVScriptErrorNotABooleanValue, "value", value);
}

[[gnu::noinline]] bool Return(Context& c) {
    Frame* frame = c.frame;
    QVValueRef value = kQVNull;
    if (c.count == 1 && !Read(c, c.operands[0], value)) return false;
    uint32_t parameters = frame->parameter_count;
    if (frame->argument_registers != nullptr)
        for (uint32_t i = 0; i < parameters; ++i)
            if (IsOutOrInOut(frame->signature, i) && frame->slots[i] == nullptr)
                return ThrowUnassigned(*frame, i);
    QVTypeInfoRef type = QVHandlerTypeInfoGetReturnType(frame->signature);
    QVValueRef converted = nullptr;
    Converted outcome = Convert(value, type, converted);
    if (outcome != Converted::kYes) {
        if (outcome == Converted::kNoResult)
            Throw(kQVScriptErrorReturnValueType, "module", frame->module->record.name, "handler",
                  HandlerName(frame->module, frame->handler), "type", type, "value", value);
        return false;
    }
    QVAutoValueRef result(converted);
    Frame* caller = frame->caller;
    c.frame = caller;
    if (caller == nullptr) {
        if (c.result != nullptr) *c.result = result.Take();
        if (c.arguments != nullptr)
            for (uint32_t i = 0; i < parameters && i < c.argument_count; ++i) {
                if (!IsOutOrInOut(frame->signature, i)) continue;
                QVValueRelease(c.arguments[i]);
                c.arguments[i] =
                    frame->slots[i] == nullptr ? nullptr : QVValueRetain(frame->slots[i]);
            }
        FreeFrame(frame);
        return true;
    }
    c.next = frame->return_address;
    c.module = caller->module;
    c.code = caller->module->record.bytecode;
    QVScopeExit free_frame([frame] { FreeFrame(frame); });
    if (!Store(*caller, frame->result_register, result.Get())) return false;
    if (frame->argument_registers != nullptr)
        for (uint32_t i = 0; i < parameters; ++i)
            if (IsOutOrInOut(frame->signature, i) &&
                !Store(*caller, frame->argument_registers[i], frame->slots[i]))
                return false;
    return true;
}

[[gnu::noinline]] bool Fetch(Context& c) {
    Frame& frame = *c.frame;
    Target target = Follow(frame.module, frame.instance, c.operands[1]);
    const QVScriptDefinition& definition = *target.definition;
    uint32_t reg = c.operands[0];
    switch (definition.kind) {
        case kQVScriptDefinitionKindConstant:
            return Store(frame, reg, target.module->record.values[definition.index]);
        case kQVScriptDefinitionKindVariable: {
            QVValueRef value = target.instance->slots[definition.slot];
            if (value == nullptr)
                return Throw(kQVScriptErrorVariableUsedBeforeAssigned, "module",
                             target.module->record.name, "variable",
                             HandlerName(target.module, target.definition));
            return Store(frame, reg, value);
        }
        case kQVScriptDefinitionKindHandler: {
            QVHandlerRef value;
            if (!QVScriptEvaluateHandlerOfInstance(target.instance, target.definition, value))
                return false;
            return Store(frame, reg, value);
        }
        default: {
            // A foreign handler that cannot be bound here fetches as null and stays unbound.
            bool bound = false;
            if (!QVScriptTryToBindForeignHandlerOfInstance(target.instance, target.definition,
                                                           bound))
                return false;
            if (!bound) return Store(frame, reg, kQVNull);
            QVHandlerRef value;
            if (!QVScriptEvaluateHandlerOfInstance(target.instance, target.definition, value))
                return false;
            return Store(frame, reg, value);
        }
    }
}

[[gnu::noinline]] bool StoreVariable(Context& c) {
    Frame& frame = *c.frame;
    QVValueRef value = nullptr;
    if (!Read(c, c.operands[0], value)) return false;
    Target target = Follow(frame.module, frame.instance, c.operands[1]);
    QVTypeInfoRef type = target.module->record.types[target.definition->type]->typeinfo;
    QVValueRef converted = nullptr;
    switch (Convert(value, type, converted)) {
        case Converted::kYes: {
            QVValueRef& slot = target.instance->slots[target.definition->slot];
            QVValueRelease(slot);
            slot = converted;
            return true;
        }
        case Converted::kNoResult:
            return Throw(kQVScriptErrorVariableValueType, "module", target.module->record.name,
                         "variable", HandlerName(target.module, target.definition), "type", type,
                         "value", value);
        default:
            return false;
    }
}

[[gnu::noinline]] bool AssignList(Context& c) {
    uint32_t count = c.count - 1;
    void* block;
    if (!QVMemoryNewArrayNoCount(count == 0 ? 1 : count, sizeof(QVValueRef), block)) return false;
    auto values = static_cast<QVValueRef*>(block);
    uint32_t made = 0;
    auto drop = [&] {
        for (uint32_t i = 0; i < made; ++i)
            QVValueRelease(values[i]);
        QVMemoryDeleteArray(values);
        return false;
    };
    for (; made < count; ++made) {
        QVValueRef value = nullptr;
        if (!Read(c, c.operands[made + 1], value) || !ImportValue(value, values[made]))
            return drop();
    }
    QVProperListRef list;
    if (!QVProperListCreateWithValuesAndRelease(values, count, list)) return drop();
    return StoreAndRelease(*c.frame, c.operands[0], list);
}

[[gnu::noinline]] bool AssignArray(Context& c) {
    QVAutoRef<QVArrayRef> array;
    if (!QVArrayCreateMutable(array.Out())) return false;
    for (uint32_t i = 1; i + 1 < c.count; i += 2) {
        QVValueRef key = nullptr, value = nullptr;
        if (!Read(c, c.operands[i], key)) return false;
        if (QVValueGetTypeCode(key) != kQVValueTypeCodeString)
            return Throw(kQVScriptErrorNotAStringValue, "value", key);
        if (!Read(c, c.operands[i + 1], value)) return false;
        QVAutoNameRef name;
        QVAutoValueRef imported;
        if (!QVNameCreate(static_cast<QVStringRef>(key), name.Out()) ||
            !ImportValue(value, imported.Out()) || !QVArrayStoreValue(array, false, name, imported))
            return false;
    }
    QVArrayRef finished;
    if (!QVArrayCopyAndRelease(array, finished)) return false;
    (void)array.Take();
    return StoreAndRelease(*c.frame, c.operands[0], finished);
}

[[gnu::noinline]] void Reset(Context& c) {
    Frame& frame = *c.frame;
    for (uint32_t i = 0; i < c.count; ++i) {
        uint32_t reg = c.operands[i];
        QVTypeInfoRef type = RegisterType(frame, reg);
        QVValueRef initial = type == nullptr ? nullptr : QVTypeInfoGetDefault(type);
        Put(frame, reg, initial == nullptr ? nullptr : QVValueRetain(initial));
    }
}

bool Step(Context& c) {
    Frame& frame = *c.frame;
    const uint32_t* o = c.operands;
    switch (c.opcode) {
        case kQVScriptBytecodeOpJump:
            c.next = uint32_t(int64_t(c.address) + QVScriptDecodeJumpOffset(o[0]));
            return true;
        case kQVScriptBytecodeOpJumpIfFalse:
        case kQVScriptBytecodeOpJumpIfTrue: {
            QVValueRef value = nullptr;
            bool truth = false;
            if (!Read(c, o[0], value) || !IsTrue(c, value, truth)) return false;
            if (truth == (c.opcode == kQVScriptBytecodeOpJumpIfTrue))
                c.next = uint32_t(int64_t(c.address) + QVScriptDecodeJumpOffset(o[1]));
            return true;
        }
        case kQVScriptBytecodeOpAssignConstant:
            return Store(frame, o[0], frame.module->record.values[o[1]]);
        case kQVScriptBytecodeOpAssign: {
            QVValueRef value = nullptr;
            return Read(c, o[1], value) && Store(frame, o[0], value);
        }
        case kQVScriptBytecodeOpReturn:
            return Return(c);
        case kQVScriptBytecodeOpInvoke:
            return Invoke(c);
        case kQVScriptBytecodeOpInvokeIndirect:
            return InvokeIndirect(c);
        case kQVScriptBytecodeOpFetch:
            return Fetch(c);
        case kQVScriptBytecodeOpStore:
            return StoreVariable(c);
        case kQVScriptBytecodeOpAssignList:
            return AssignList(c);
        case kQVScriptBytecodeOpAssignArray:
            return AssignArray(c);
        default:
            Reset(c);
            return true;
    }
}

// The position entry of an address: the last entry whose successor does not start below it.
const QVScriptPosition* PositionOf(const QVScriptModuleRecord& record, uint32_t address) {
    if (record.position_count == 0) return nullptr;
    uint32_t i = 0;
    while (i + 1 < record.position_count && record.positions[i + 1].address < address)
        i += 1;
    return &record.positions[i];
}

// Adds an entry per frame to the pending error, innermost first, and frees the frames.
void Unwind(Context& c) {
    if (!QVErrorIsPending()) QVErrorThrowGeneric(QVSTR("error propagated without error object"));
    QVErrorRef error = nullptr;
    bool keep = QVErrorCatch(error);
    uint32_t resume = c.next;
    while (c.frame != nullptr) {
        Frame* frame = c.frame;
        const QVScriptModuleRecord& record = frame->module->record;
        const QVScriptPosition* position = PositionOf(record, resume);
        if (keep && position != nullptr &&
            !QVErrorUnwind(error, record.source_files[position->file], position->line, 1))
            keep = false;
        resume = frame->return_address;
        c.frame = frame->caller;
        FreeFrame(frame);
    }
    if (keep) QVErrorThrow(error);
    QVValueRelease(error);
}

}  // namespace

extern "C" {

bool QVScriptExecuteHandlerOfInstance(QVScriptInstance* instance,
                                      const QVScriptDefinition* definition, QVValueRef* x_arguments,
                                      uint32_t count, QVValueRef* r_result) {
    QVScriptMachineState& machine = QVScriptMachine();
    QVScriptModule* module = instance->module;
    // The instance stays while it runs, whoever lets go of it meanwhile.
    QVScriptRetainInstance(instance);
    bool widget = QVScriptIsModuleAWidget(module);
    void* token = nullptr;
    bool entered = false;
    if (widget && machine.widget_enter != nullptr) {
        token = machine.widget_enter(instance, instance->host, x_arguments, count);
        entered = true;
    }
    QVScriptModule* saved = QVScriptSetCurrentModule(module);
    Context c;
    c.arguments = x_arguments;
    c.argument_count = count;
    c.result = r_result;
    Frame* frame;
    if (!NewFrame(instance, definition, frame)) {
        c.error = true;
    } else if (count != frame->parameter_count) {
        FreeFrame(frame);
        Throw(kQVScriptErrorWrongNumberOfArguments, "module", module->record.name, "handler",
              HandlerName(module, definition));
        c.error = true;
    } else {
        c.frame = frame;
        for (uint32_t i = 0; i < count && !c.error; ++i) {
            if (QVHandlerTypeInfoGetParameterMode(frame->signature, i) ==
                kQVHandlerTypeFieldModeOut)
                continue;
            QVValueRef value = x_arguments[i] == nullptr ? kQVNull : x_arguments[i];
            QVTypeInfoRef type = QVHandlerTypeInfoGetParameterType(frame->signature, i);
            QVValueRef converted = nullptr;
            Converted outcome = Convert(value, type, converted);
            if (outcome == Converted::kYes) {
                frame->slots[i] = converted;
                continue;
            }
            if (outcome == Converted::kNoResult)
                Throw(kQVScriptErrorArgumentValueType, "module", module->record.name, "handler",
                      HandlerName(module, definition), "parameter",
                      QVScriptGetRegisterName(module, *definition, i), "type", type, "value",
                      value);
            c.error = true;
        }
        // A failure binding the arguments is no instruction's: it carries no trace.
        if (c.error) {
            FreeFrame(frame);
            c.frame = nullptr;
        }
        c.module = module;
        c.code = module->record.bytecode;
        c.next = definition->start_address;
    }
    while (!c.error && c.frame != nullptr) {
        Decode(c);
        if (!Step(c)) c.error = true;
    }
    if (widget && machine.widget_leave != nullptr)
        machine.widget_leave(instance, instance->host, entered ? token : nullptr);
    QVScriptSetCurrentModule(saved);
    if (c.error) Unwind(c);
    QVValueRelease(c.boolean_type);
    QVScriptReleaseInstance(instance);
    return !c.error;
}

}  // extern "C"
