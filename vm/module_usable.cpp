// Making a module usable: its dependencies and imports, its initialise function, its type
// descriptions and the validation of its bytecode, which lets the interpreter decode without
// bounds checks.
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/typeinfo.h"
#include "vm/bytecode.h"
#include "vm/machine_state.h"
#include "vm/module.h"

namespace {

// Hands back the result of the throw, so a caller can report the error and fail in one expression.
bool ThrowMalformed(QVScriptModule* module) {
    return QVErrorThrowGenericWithMessage(QVSTR("%{name} is not valid - malformed bytecode"),
                                          "name", module->record.name, nullptr);
}

// ---- Indices the interpreter follows unchecked ----

bool IsHandlerType(const QVScriptModuleRecord& record, uint32_t type, uint32_t kind) {
    return type < record.type_count && record.types[type]->kind == kind;
}

// Checks the indices one definition holds against the tables they point into. Later steps follow
// them without tests, so a new definition kind needs a case here; until it has one, the default
// refuses the module.
bool DefinitionIndicesFit(const QVScriptModuleRecord& record, const QVScriptDefinition& d) {
    uint32_t types = record.type_count;
    switch (d.kind) {
        case kQVScriptDefinitionKindExternal:
            return d.index < record.imported_definition_count;
        case kQVScriptDefinitionKindType:
        case kQVScriptDefinitionKindVariable:
            return d.type < types;
        case kQVScriptDefinitionKindConstant:
            return d.index < record.value_count;
        case kQVScriptDefinitionKindHandler:
            // The finish address is exclusive and may equal the bytecode count. The start address
            // and the code itself are left to HandlerValidator, which runs after the types are
            // made.
            if (!IsHandlerType(record, d.type, kQVScriptTypeKindHandler) ||
                d.finish_address > record.bytecode_count)
                return false;
            for (uint32_t i = 0; i < d.local_type_count; ++i)
                if (d.local_types[i] >= types) return false;
            return true;
        case kQVScriptDefinitionKindForeignHandler:
            return IsHandlerType(record, d.type, kQVScriptTypeKindForeignHandler);
        case kQVScriptDefinitionKindEvent:
            return IsHandlerType(record, d.type, kQVScriptTypeKindHandler);
        case kQVScriptDefinitionKindProperty:
            // An accessor is a variable or a handler of this module.
            for (uint32_t accessor : {d.getter, d.setter}) {
                // Accessors are stored as index plus one and 0 stands for none. With 5
                // definitions, 5 is the last one allowed and leads to definitions[4], while 6 is
                // refused.
                if (accessor == 0) continue;
                if (accessor > record.definition_count) return false;
                uint32_t kind = record.definitions[accessor - 1]->kind;
                if (kind != kQVScriptDefinitionKindVariable &&
                    kind != kQVScriptDefinitionKindHandler)
                    return false;
            }
            return true;
        case kQVScriptDefinitionKindSyntax:
            for (uint32_t i = 0; i < d.method_count; ++i)
                if (d.methods[i].handler >= record.definition_count) return false;
            return true;
        case kQVScriptDefinitionKindGroup:
            // Members are handlers or foreign handlers (an external by its import's kind): a
            // nested group would have no member to choose.
            for (uint32_t i = 0; i < d.handler_count; ++i) {
                if (d.handlers[i] >= record.definition_count) return false;
                const QVScriptDefinition& member = *record.definitions[d.handlers[i]];
                uint32_t kind = member.kind;
                if (kind == kQVScriptDefinitionKindExternal) {
                    // The externals may not have been checked yet, since a group can come before
                    // its members in the table. The index is therefore tested here before it is
                    // followed.
                    if (member.index >= record.imported_definition_count) return false;
                    kind = record.imported_definitions[member.index].kind;
                }
                if (kind != kQVScriptDefinitionKindHandler &&
                    kind != kQVScriptDefinitionKindForeignHandler)
                    return false;
            }
            return true;
        default:
            return false;
    }
}

// A type refers only to entries before it, so each description exists when it is needed.
bool TypeIndicesFit(const QVScriptModuleRecord& record, uint32_t index) {
    const QVScriptType& t = *record.types[index];
    switch (t.kind) {
        case kQVScriptTypeKindDefined: {
            // Definitions were checked before types, but this index belongs to the type and has
            // not been tested yet.
            if (t.index >= record.definition_count) return false;
            const QVScriptDefinition& d = *record.definitions[t.index];
            // The definition's own type must come earlier than this entry. Entry 3 may stand for a
            // definition of type 2, but not of type 3 or 4, which also rules out a type defined
            // through itself.
            if (d.kind == kQVScriptDefinitionKindType) return d.type < index;
            // An imported type needs no place in this module's order: its description comes from
            // the owner, which is made usable before this module's types are built.
            return d.kind == kQVScriptDefinitionKindExternal &&
                   d.index < record.imported_definition_count &&
                   record.imported_definitions[d.index].kind == kQVScriptDefinitionKindType;
        }
        case kQVScriptTypeKindForeign:
            return true;
        case kQVScriptTypeKindOptional:
            return t.index < index;
        case kQVScriptTypeKindHandler:
        case kQVScriptTypeKindForeignHandler:
            // Parameter types must all come before this entry, as must the return type, so a
            // signature cannot contain itself.
            for (uint32_t i = 0; i < t.parameter_count; ++i)
                if (t.parameters[i].type >= index) return false;
            return t.return_type < index;
        case kQVScriptTypeKindRecord:
            for (uint32_t i = 0; i < t.field_count; ++i)
                if (t.fields[i].type >= index) return false;
            return true;
        default:
            return false;
    }
}

// The gate for everything that follows: making types, resolving imports and running code use these
// indices unchecked. Definitions come before types because the type check reads the definitions.
// It only reads the record, so a failure leaves nothing to undo.
bool IndicesFit(const QVScriptModuleRecord& record) {
    for (uint32_t i = 0; i < record.exported_definition_count; ++i)
        if (record.exported_definitions[i].index >= record.definition_count) return false;
    for (uint32_t i = 0; i < record.imported_definition_count; ++i)
        if (record.imported_definitions[i].module >= record.dependency_count) return false;
    for (uint32_t i = 0; i < record.definition_count; ++i)
        if (!DefinitionIndicesFit(record, *record.definitions[i])) return false;
    for (uint32_t i = 0; i < record.type_count; ++i)
        if (!TypeIndicesFit(record, i)) return false;
    // A position names its source file by index, so a module with positions but no source files is
    // refused.
    for (uint32_t i = 0; i < record.position_count; ++i)
        if (record.positions[i].file >= record.source_file_count) return false;
    return true;
}

// ---- Dependencies and imports ----

bool ResolveImports(QVScriptModule* module, uint32_t dependency_index, QVScriptModule* dependency) {
    QVScriptModuleRecord& record = module->record;
    for (uint32_t i = 0; i < record.imported_definition_count; ++i) {
        QVScriptImportedDefinition& import = record.imported_definitions[i];
        // The caller runs this once for each dependency, so imports from the others are skipped
        // and left to their own turn.
        if (import.module != dependency_index) continue;
        QVScriptDefinition* found;
        // The lookup accepts any kind, so that a definition of the wrong kind gets the more exact
        // message further down instead of being reported as missing.
        if (!QVScriptLookupDefinitionInModule(dependency, import.name, found))
            return QVErrorThrowGenericWithMessage(
                QVSTR("%{name} not usable - %{dependency}.%{definition} not found"), "name",
                record.name, "dependency", dependency->record.name, "definition", import.name,
                nullptr);
        QVScriptModule* owner = dependency;
        // The dependency only passes on something it imported itself. It is already usable, so its
        // import is resolved to the real definition and owner, and one step is enough. If A
        // imports from B what B imports from C, A ends up holding C as the owner.
        if (found->kind == kQVScriptDefinitionKindExternal) {
            const QVScriptImportedDefinition& through =
                dependency->record.imported_definitions[found->index];
            found = through.resolved_definition;
            owner = through.resolved_module;
        }
        // The kinds must agree, with one exception: an import declared as a handler may be met by
        // a foreign handler. The reverse is refused, so an import declared foreign never resolves
        // to a plain handler.
        bool fits =
            found->kind == import.kind || (import.kind == kQVScriptDefinitionKindHandler &&
                                           found->kind == kQVScriptDefinitionKindForeignHandler);
        if (!fits)
            return QVErrorThrowGenericWithMessage(
                QVSTR("%{name} not usable - %{dependency}.%{definition} expected to be "
                      "%{expected}, but is %{actual}"),
                "name", record.name, "dependency", dependency->record.name, "definition",
                import.name, "expected", QVSTR(QVScriptDescribeDefinitionKind(import.kind)),
                "actual", QVSTR(QVScriptDescribeDefinitionKind(found->kind)), nullptr);
        import.resolved_definition = found;
        // The import keeps its owner referenced, so the owner cannot be unloaded under it.
        QVScriptModule* before = import.resolved_module;
        import.resolved_module = QVScriptRetainModule(owner);
        // The old owner is released after the new one is retained. If both are the same module,
        // its count never touches zero in between.
        QVScriptReleaseModule(before);
    }
    return true;
}

// Works through the dependencies in order and recurses into each one through
// QVScriptEnsureModuleIsUsable. After a failure the imports and instances made so far stay in
// their slots; the next attempt or the module's destruction clears them.
bool MakeDependenciesUsable(QVScriptModule* module) {
    QVScriptModuleRecord& record = module->record;
    for (uint32_t i = 0; i < record.dependency_count; ++i) {
        QVScriptDependency& entry = record.dependencies[i];
        QVScriptModule* dependency;
        if (!QVScriptLookupModule(entry.name, dependency))
            return QVErrorThrowGenericWithMessage(
                QVSTR("%{name} not usable - dependent module not found %{dependency}"), "name",
                record.name, "dependency", entry.name, nullptr);
        // A widget module cannot serve as a dependency. The test comes before the module is made
        // usable, so a refused one is not initialised on the way.
        if (QVScriptIsModuleAWidget(dependency))
            return QVErrorThrowGenericWithMessage(
                QVSTR("%{name} not usable - depends on widget module %{dependency}"), "name",
                record.name, "dependency", dependency->record.name, nullptr);
        // The order is needed: ResolveImports reads the dependency's own resolved imports, which
        // exist once it is usable, and the instance is made last, from a module that is ready.
        if (!QVScriptEnsureModuleIsUsable(dependency) || !ResolveImports(module, i, dependency) ||
            !QVScriptCreateInstanceOfModule(dependency, entry.instance))
            return false;
    }
    return true;
}

// ---- Type descriptions ----

// The text as a whole decimal number below the limit.
bool ParseIndex(QVStringRef text, uint32_t& r_index) {
    uint32_t length = QVStringGetLength(text);
    // Nine digits reach at most 999999999, which fits in 32 bits, so the sum below cannot
    // overflow. Leading zeroes are accepted: "007" gives 7. Empty text is no number.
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

// Both messages name the module and the text that failed. The flag picks the wording for a binding
// with a colon, where the text is the constructor part alone.
bool ThrowUnresolvedForeign(QVScriptModule* module, QVStringRef text, bool constructor) {
    QVStringRef message =
        constructor ? QVSTR(
                          "%{name} not usable - unable to resolve foreign type constructor "
                          "'%{type}'")
                    : QVSTR("%{name} not usable - unable to resolve foreign type '%{type}'");
    return QVErrorThrowGenericWithMessage(message, "name", module->record.name, "type", text,
                                          nullptr);
}

// Turns a binding into a type description in one of three ways: a number picks an entry of the
// module's shim table, a plain name is a function in the engine library that returns the type, and
// a name with a colon is a constructor that is given the text after it.
bool MakeForeignType(QVScriptModule* module, QVStringRef binding, QVTypeInfoRef& r_type) {
    QVSLibraryRef engine = QVScriptGetEngineLibrary();
    uint32_t colon;
    if (!QVStringFirstIndexOfChar(binding, u':', 0, kQVStringCompareExact, colon)) {
        uint32_t index;
        // A number means a shim only if the module has a table. Without one, the same text is
        // looked up as a symbol like any other name.
        if (module->shim_table != nullptr && ParseIndex(binding, index)) {
            if (index >= module->shim_count) return ThrowUnresolvedForeign(module, binding, false);
            QVTypeInfoRef type = nullptr;
            // The shim writes its result through the first argument. The type starts as null, so a
            // shim that writes nothing is caught by the test below.
            module->shim_table[index](&type, nullptr);
            if (type == nullptr) return ThrowUnresolvedForeign(module, binding, false);
            // The shim's type is treated as borrowed. The slot needs its own reference because
            // QVScriptForgetUsableState releases it later.
            r_type = static_cast<QVTypeInfoRef>(QVValueRetain(type));
            return true;
        }
        void* symbol = engine != nullptr ? QVSLibraryLookupOwnSymbol(engine, binding) : nullptr;
        if (symbol == nullptr) return ThrowUnresolvedForeign(module, binding, false);
        QVTypeInfoRef type = reinterpret_cast<QVTypeInfoRef (*)()>(symbol)();
        if (type == nullptr) return ThrowUnresolvedForeign(module, binding, false);
        r_type = static_cast<QVTypeInfoRef>(QVValueRetain(type));
        return true;
    }
    // The split is at the first colon, so the argument may contain more of them. For "a:b:c" the
    // colon is at 1, the head is "a", and the tail starts at 2 with length 5 - 1 - 1 = 3, giving
    // "b:c".
    QVRange head = {0, colon};
    QVRange tail = {colon + 1, QVStringGetLength(binding) - colon - 1};
    QVAutoStringRef constructor, argument;
    if (!QVStringCopySubstring(binding, head, constructor.Out()) ||
        !QVStringCopySubstring(binding, tail, argument.Out()))
        return false;
    void* symbol = engine != nullptr ? QVSLibraryLookupOwnSymbol(engine, constructor) : nullptr;
    if (symbol == nullptr) return ThrowUnresolvedForeign(module, constructor, true);
    auto make = reinterpret_cast<bool (*)(QVStringRef, QVTypeInfoRef&)>(symbol);
    // The constructor fills the slot itself and its result is passed on as it is, with no further
    // retain. A constructor that fails has to throw its own error, as none is added here.
    return make(argument, r_type);
}

// Builds the description for a type that stands for a definition. An imported one shares the
// owner's description, an unexported one becomes an alias with an empty name, and an exported one
// gets the module's name, a dot and the exported name.
bool MakeDefinedType(QVScriptModule* module, const QVScriptType& entry, QVTypeInfoRef& r_type) {
    QVScriptModuleRecord& record = module->record;
    const QVScriptDefinition& definition = *record.definitions[entry.index];
    if (definition.kind == kQVScriptDefinitionKindExternal) {
        const QVScriptImportedDefinition& import = record.imported_definitions[definition.index];
        QVScriptModule* owner = import.resolved_module;
        // The owner is usable, so its description exists, and the import check made sure that the
        // resolved definition is a type. The slot takes its own reference to the shared
        // description.
        r_type = static_cast<QVTypeInfoRef>(
            QVValueRetain(owner->record.types[import.resolved_definition->type]->typeinfo));
        return true;
    }
    // TypeIndicesFit made sure that this type lies before the current entry, so its description
    // has already been built.
    QVTypeInfoRef target = record.types[definition.type]->typeinfo;
    const QVScriptExportedDefinition* exported = nullptr;
    // Stops at the first export of this definition. If it is exported under several names, the
    // first in the table names the type.
    for (uint32_t i = 0; i < record.exported_definition_count && exported == nullptr; ++i)
        if (record.exported_definitions[i].index == entry.index)
            exported = &record.exported_definitions[i];
    if (exported == nullptr) return QVAliasTypeInfoCreate(kQVEmptyName, target, r_type);
    QVAutoStringRef text;
    QVAutoNameRef name;
    if (!QVStringFormat(text.Out(), "%@.%@", record.name, exported->name) ||
        !QVNameCreate(text, name.Out()))
        return false;
    // Targets that are already aliases, named types or optionals get a named alias. Other targets
    // go on to a named type that is bound to them.
    if (QVTypeInfoIsAlias(target) || QVTypeInfoIsNamed(target) || QVTypeInfoIsOptional(target))
        return QVAliasTypeInfoCreate(name, target, r_type);
    QVAutoRef<QVTypeInfoRef> named;
    if (!QVNamedTypeInfoCreate(name, named.Out())) return false;
    // The name outlives a module that was destroyed or failed: bind it to this one's type.
    if (QVNamedTypeInfoIsBound(named)) {
        // A binding to this same target is left alone. Another one has to be undone before the new
        // one can be made, and a failure in either step fails the type.
        if (QVNamedTypeInfoGetBoundTypeInfo(named) != target &&
            (!QVNamedTypeInfoUnbind(named) || !QVNamedTypeInfoBind(named, target)))
            return false;
    } else if (!QVNamedTypeInfoBind(named, target)) {
        return false;
    }
    // Hands the reference to the slot. The earlier returns leave it with the holder, which
    // releases it.
    r_type = named.Take();
    return true;
}

// Collects the parameters and the return type from entries already built. The flag picks between
// the foreign and the plain handler description, which otherwise take the same input.
bool MakeSignature(QVScriptModuleRecord& record, const QVScriptType& entry, bool foreign,
                   QVTypeInfoRef& r_type) {
    std::vector<QVHandlerTypeFieldInfo> fields(entry.parameter_count);
    for (uint32_t i = 0; i < entry.parameter_count; ++i) {
        uint32_t mode = entry.parameters[i].mode;
        // Modes 1 to 3 are taken as they stand. Any other stored value, such as 0 or 4, becomes
        // the in mode instead of failing the module.
        fields[i].mode =
            mode >= 1 && mode <= 3 ? QVHandlerTypeFieldMode(mode) : kQVHandlerTypeFieldModeIn;
        fields[i].type = record.types[entry.parameters[i].type]->typeinfo;
    }
    QVTypeInfoRef result = record.types[entry.return_type]->typeinfo;
    int32_t count = int32_t(entry.parameter_count);
    return foreign ? QVForeignHandlerTypeInfoCreate(fields.data(), count, result, r_type)
                   : QVHandlerTypeInfoCreate(fields.data(), count, result, r_type);
}

bool MakeType(QVScriptModule* module, const QVScriptType& entry, QVTypeInfoRef& r_type) {
    QVScriptModuleRecord& record = module->record;
    switch (entry.kind) {
        case kQVScriptTypeKindDefined:
            return MakeDefinedType(module, entry, r_type);
        case kQVScriptTypeKindForeign:
            return MakeForeignType(module, entry.binding, r_type);
        case kQVScriptTypeKindOptional:
            return QVOptionalTypeInfoCreate(record.types[entry.index]->typeinfo, r_type);
        case kQVScriptTypeKindHandler:
        case kQVScriptTypeKindForeignHandler:
            return MakeSignature(record, entry, entry.kind == kQVScriptTypeKindForeignHandler,
                                 r_type);
        // Only record types get here. Unknown kinds were refused by TypeIndicesFit before any type
        // was built.
        default: {
            std::vector<QVRecordTypeFieldInfo> fields(entry.field_count);
            for (uint32_t i = 0; i < entry.field_count; ++i)
                fields[i] = {entry.fields[i].name, record.types[entry.fields[i].type]->typeinfo};
            return QVRecordTypeInfoCreate(fields.data(), int32_t(entry.field_count), r_type);
        }
    }
}

// Goes in table order, which is what lets each entry use the descriptions of earlier ones. Each
// result goes straight into its slot, so after a failure the finished ones remain until
// QVScriptForgetUsableState releases them.
bool MakeTypes(QVScriptModule* module) {
    QVScriptModuleRecord& record = module->record;
    for (uint32_t i = 0; i < record.type_count; ++i)
        if (!MakeType(module, *record.types[i], record.types[i]->typeinfo)) return false;
    return true;
}

// The steps depend on each other: the index check comes first because the rest follows indices
// unchecked, dependencies come before the module's own initialise function, and types come before
// the bytecode is validated.
bool MakeUsable(QVScriptModule* module) {
    if (!IndicesFit(module->record)) return ThrowMalformed(module);
    if (!MakeDependenciesUsable(module)) return false;
    // The started flag keeps the initialise function from running again for a module that already
    // ran it. A module without one counts as started at once.
    if ((module->flags & kQVScriptModuleFlagStarted) == 0 && module->initialize != nullptr &&
        !module->initialize()) {
        // What it made before it failed goes now: the next try fills its slots afresh.
        if (module->finalize != nullptr) module->finalize();
        // The initialise function may have thrown an error of its own, which says more than this
        // general one and is kept.
        if (!QVErrorIsPending())
            QVErrorThrowGenericWithMessage(QVSTR("%{name} not usable - initialisation failed"),
                                           "name", module->record.name, nullptr);
        return false;
    }
    module->flags |= kQVScriptModuleFlagStarted;
    // Making types reports its own errors, but validation just returns false, so the malformed
    // error is added for that case alone.
    bool usable = MakeTypes(module) && (QVScriptValidateModule(module) || ThrowMalformed(module));
    // Likewise an initialised module that did not become usable.
    if (!usable) {
        if (module->finalize != nullptr) module->finalize();
        // Clearing the flag pairs with the finalize call: the next attempt has to run the
        // initialise function again.
        module->flags &= uint8_t(~kQVScriptModuleFlagStarted);
    }
    return usable;
}

// ---- Validation ----

class HandlerValidator {
public:
    // Checks the bytecode of one handler and works out its frame size. Holds references to the
    // record and the handler, so both must outlive it, and it is used for a single run: the
    // starts, targets and frame it gathers belong to that handler.
    HandlerValidator(const QVScriptModuleRecord& record, QVScriptDefinition& handler)
        : m_record(record), m_handler(handler) {}

    // Decodes the handler once from start to finish, noting where each instruction begins and
    // collecting the jump targets, and then checks those targets. The handler is written to only
    // when everything has passed.
    bool Run() {
        const QVScriptDefinition& h = m_handler;
        if (!IsHandlerType(m_record, h.type, kQVScriptTypeKindHandler) ||
            h.start_address >= h.finish_address || h.finish_address > m_record.bytecode_count)
            return false;
        // The frame starts with room for the parameters and the declared locals. Register raises
        // it when the code uses a higher one.
        m_frame = m_record.types[h.type]->parameter_count + h.local_type_count;
        // One flag per byte of the handler, counted from its start address. For a handler from 10
        // to 20 there are 10 flags, and address 14 is flag 4.
        m_starts.assign(h.finish_address - h.start_address, false);
        QVScriptInstructionReader reader(m_record.bytecode, h.start_address, h.finish_address);
        QVScriptInstruction instruction;
        uint32_t last = kQVScriptOpcodeCount;
        while (!reader.AtEnd()) {
            m_starts[reader.Offset() - h.start_address] = true;
            if (!reader.Next(instruction) || !Check(instruction)) return false;
            last = instruction.opcode;
        }
        // The last instruction must be a return, so execution cannot run past the end of the
        // handler into whatever bytecode follows.
        if (last != kQVScriptBytecodeOpReturn) return false;
        // Every target starts an instruction of this handler, so no jump lands inside one.
        for (uint32_t target : m_targets)
            if (target < h.start_address || target >= h.finish_address ||
                !m_starts[target - h.start_address])
                return false;
        m_handler.frame_size = m_frame;
        return true;
    }

private:
    // Grows the frame to hold the register: using register 7 makes it at least 8. UINT32_MAX is
    // refused because adding one would wrap to 0 and leave the frame too small.
    bool Register(uint32_t r) {
        if (r == UINT32_MAX) return false;
        if (r + 1 > m_frame) m_frame = r + 1;
        return true;
    }

    bool Registers(const QVScriptInstruction& in, uint32_t from) {
        for (uint32_t i = from; i < in.count; ++i)
            if (!Register(in.operands[i])) return false;
        return true;
    }

    // Offsets count from the instruction's own address. The sum is made in 64 bits so that it
    // cannot wrap: address 4 with offset -6 gives -2 and is refused. The target is only stored
    // here, because a forward jump names an instruction that has not been decoded yet.
    bool Target(const QVScriptInstruction& in, uint32_t operand) {
        int64_t target = int64_t(in.address) + QVScriptDecodeJumpOffset(operand);
        if (target < 0 || target > int64_t(UINT32_MAX)) return false;
        m_targets.push_back(uint32_t(target));
        return true;
    }

    // The kind a definition index stands for: an external's declared kind.
    bool KindOf(uint32_t index, uint32_t& r_kind) const {
        if (index >= m_record.definition_count) return false;
        const QVScriptDefinition& d = *m_record.definitions[index];
        if (d.kind != kQVScriptDefinitionKindExternal) {
            r_kind = d.kind;
            return true;
        }
        // Validation can also be called on its own, without the index check, so the import index
        // is tested before it is used.
        if (d.index >= m_record.imported_definition_count) return false;
        r_kind = m_record.imported_definitions[d.index].kind;
        return true;
    }

    // Checks one instruction's operand count before reading its operands; the order in each
    // condition matters. Each operand is then tested for its role as register, jump offset,
    // constant or definition index. A new opcode needs a case here, or every handler that uses it
    // is refused.
    bool Check(const QVScriptInstruction& in) {
        const uint32_t* o = in.operands;
        uint32_t kind;
        switch (in.opcode) {
            case kQVScriptBytecodeOpJump:
                return in.count == 1 && Target(in, o[0]);
            case kQVScriptBytecodeOpJumpIfFalse:
            case kQVScriptBytecodeOpJumpIfTrue:
                return in.count == 2 && Register(o[0]) && Target(in, o[1]);
            case kQVScriptBytecodeOpAssignConstant:
                return in.count == 2 && Register(o[0]) && o[1] < m_record.value_count;
            case kQVScriptBytecodeOpAssign:
                return in.count == 2 && Registers(in, 0);
            case kQVScriptBytecodeOpReturn:
                return in.count <= 1 && Registers(in, 0);
            case kQVScriptBytecodeOpInvoke:
                // The first operand is a definition index and the rest are registers. An external
                // passes by its declared kind, so a call to an imported handler is accepted here
                // like a call to a local one.
                return in.count >= 2 && KindOf(o[0], kind) &&
                       (kind == kQVScriptDefinitionKindHandler ||
                        kind == kQVScriptDefinitionKindForeignHandler ||
                        kind == kQVScriptDefinitionKindGroup) &&
                       Registers(in, 1);
            case kQVScriptBytecodeOpInvokeIndirect:
                return in.count >= 2 && Registers(in, 0);
            case kQVScriptBytecodeOpFetch:
                return in.count == 2 && Register(o[0]) && KindOf(o[1], kind) &&
                       (kind == kQVScriptDefinitionKindConstant ||
                        kind == kQVScriptDefinitionKindVariable ||
                        kind == kQVScriptDefinitionKindHandler ||
                        kind == kQVScriptDefinitionKindForeignHandler);
            case kQVScriptBytecodeOpStore:
                // Only variables can be stored to, though an imported variable counts as well.
                // Fetch accepts more kinds, since constants and handlers can be read but not
                // written.
                return in.count == 2 && Register(o[0]) && KindOf(o[1], kind) &&
                       kind == kQVScriptDefinitionKindVariable;
            case kQVScriptBytecodeOpAssignList:
                return in.count >= 1 && Registers(in, 0);
            case kQVScriptBytecodeOpAssignArray:
                // The count must be odd: 1, 3 and 5 operands pass, while 0 and 2 are refused.
                return in.count % 2 == 1 && Registers(in, 0);
            case kQVScriptBytecodeOpReset:
                return Registers(in, 0);
            default:
                return false;
        }
    }

    const QVScriptModuleRecord& m_record;
    QVScriptDefinition& m_handler;
    uint32_t m_frame = 0;
    std::vector<bool> m_starts;
    std::vector<uint32_t> m_targets;
};

}  // namespace

extern "C" {

// Does the work once and then returns at once for a module that is already usable. It leads back
// to itself through the dependencies, so a module and all it depends on become usable from the
// bottom up, and the first error stops the whole chain.
bool QVScriptEnsureModuleIsUsable(QVScriptModule* module) {
    if (QVScriptIsModuleUsable(module)) return true;
    // The flag is set while a module is being worked on, so meeting it again means a cycle. If A
    // depends on B and B on A, the second call for A finds its flag set and fails instead of
    // recursing without end.
    if ((module->flags & kQVScriptModuleFlagBeingMadeUsable) != 0)
        return QVErrorThrowGeneric(QVSTR("cyclic module dependency"));
    module->flags |= kQVScriptModuleFlagBeingMadeUsable;
    // A failed attempt is redone in full.
    QVScriptForgetUsableState(module);
    bool made = MakeUsable(module);
    // Cleared after success and failure alike. If it stayed set after a failure, the next attempt
    // would be reported as a cycle.
    module->flags &= uint8_t(~kQVScriptModuleFlagBeingMadeUsable);
    if (made) module->flags |= kQVScriptModuleFlagUsable;
    return made;
}

// Validates each handler and numbers the module's variables along the way. Slots follow definition
// order with other kinds left out: a variable, a handler and a variable get slots 0 and 1 and a
// count of 2. It throws no error itself; MakeUsable adds it.
bool QVScriptValidateModule(QVScriptModule* module) {
    QVScriptModuleRecord& record = module->record;
    uint32_t slots = 0;
    for (uint32_t i = 0; i < record.definition_count; ++i) {
        QVScriptDefinition& definition = *record.definitions[i];
        if (definition.kind == kQVScriptDefinitionKindVariable) definition.slot = slots++;
        if (definition.kind == kQVScriptDefinitionKindHandler &&
            !HandlerValidator(record, definition).Run())
            return false;
    }
    // Set only after all handlers have passed, so a failed validation leaves the earlier count in
    // place.
    module->variable_count = slots;
    return true;
}

}  // extern "C"
