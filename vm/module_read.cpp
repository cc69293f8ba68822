// Reading compiled modules: the header, the pickled record, the loaded list, destruction and the
// lookups of exported definitions.
#include <cstddef>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/typeinfo.h"
#include "vm/foreign.h"
#include "vm/machine_state.h"
#include "vm/module.h"

namespace {

// A plain field has no element count and no element description, so those two slots stay 0 and
// null. The field name serves twice, as text in the entry and as the offset into the struct, so
// renaming a struct member changes the text as well.
#define QV_FIELD(kind, type, field) \
    { kQVPickleFieldKind##kind, #field, offsetof(type, field), 0, nullptr }
// An array takes two struct members, the pointer and its count, and the entry holds the offset of
// both. The last slot describes one element: a record info, a variant info, or null where the kind
// alone says what an element is.
#define QV_ARRAY(kind, type, field, count, extra) \
    { kQVPickleFieldKind##kind, #field, offsetof(type, field), offsetof(type, count), extra }
// The tables are handed on without a length, so this entry is what marks their end. A table must
// keep it as its last line.
#define QV_END \
    { kQVPickleFieldKindEnd, nullptr, 0, 0, nullptr }

// Only the name and version are stored. The struct's instance member is left out because it is
// made while the module becomes usable and dropped by QVScriptForgetUsableState.
const QVPickleFieldInfo kDependencyFields[] = {
    QV_FIELD(Name, QVScriptDependency, name),
    QV_FIELD(UIndex, QVScriptDependency, version),
    QV_END,
};
const QVPickleRecordInfo kDependencyInfo = {sizeof(QVScriptDependency), kDependencyFields};

// The index refers to the module's definitions and is taken as read. Its range is checked later,
// when the module is made usable, so code that runs before then has to test it itself.
const QVPickleFieldInfo kExportFields[] = {
    QV_FIELD(Name, QVScriptExportedDefinition, name),
    QV_FIELD(UIndex, QVScriptExportedDefinition, index),
    QV_END,
};
const QVPickleRecordInfo kExportInfo = {sizeof(QVScriptExportedDefinition), kExportFields};

// The module member is an index into the dependencies, and kind is what the importer expects to
// find there. The resolved definition and its owner are run-time state and have no entry here.
const QVPickleFieldInfo kImportFields[] = {
    QV_FIELD(UIndex, QVScriptImportedDefinition, module),
    QV_FIELD(Enum, QVScriptImportedDefinition, kind),
    QV_FIELD(Name, QVScriptImportedDefinition, name),
    QV_END,
};
const QVPickleRecordInfo kImportInfo = {sizeof(QVScriptImportedDefinition), kImportFields};

const QVPickleFieldInfo kPositionFields[] = {
    QV_FIELD(UIndex, QVScriptPosition, address),
    QV_FIELD(UIndex, QVScriptPosition, file),
    QV_FIELD(UIndex, QVScriptPosition, line),
    QV_END,
};
const QVPickleRecordInfo kPositionInfo = {sizeof(QVScriptPosition), kPositionFields};

// ---- Types ----

const QVPickleFieldInfo kParameterFields[] = {
    QV_FIELD(Enum, QVScriptHandlerParameter, mode),
    QV_FIELD(UIndex, QVScriptHandlerParameter, type),
    QV_END,
};
const QVPickleRecordInfo kParameterInfo = {sizeof(QVScriptHandlerParameter), kParameterFields};

const QVPickleFieldInfo kRecordFieldFields[] = {
    QV_FIELD(Name, QVScriptRecordField, name),
    QV_FIELD(UIndex, QVScriptRecordField, type),
    QV_END,
};
const QVPickleRecordInfo kRecordFieldInfo = {sizeof(QVScriptRecordField), kRecordFieldFields};

// Two kinds share this layout but read the index differently: a defined type points into the
// definitions, an optional type into the types.
const QVPickleFieldInfo kIndexTypeFields[] = {
    QV_FIELD(UIndex, QVScriptType, index),
    QV_END,
};
const QVPickleFieldInfo kForeignTypeFields[] = {
    QV_FIELD(String, QVScriptType, binding),
    QV_END,
};
// The names have a count of their own, so a handler type may carry fewer names than parameters, or
// none. Code that wants a name has to test parameter_name_count, not parameter_count.
const QVPickleFieldInfo kHandlerTypeFields[] = {
    QV_ARRAY(RecordArray, QVScriptType, parameters, parameter_count, &kParameterInfo),
    QV_FIELD(UIndex, QVScriptType, return_type),
    QV_ARRAY(NameArray, QVScriptType, parameter_names, parameter_name_count, nullptr),
    QV_END,
};
const QVPickleFieldInfo kRecordTypeFields[] = {
    QV_ARRAY(RecordArray, QVScriptType, fields, field_count, &kRecordFieldInfo),
    QV_END,
};
// Each case gives the size of the whole QVScriptType, whichever members it stores, so every entry
// is a full struct that later code can switch on by kind.
const QVPickleRecordInfo kIndexTypeInfo = {sizeof(QVScriptType), kIndexTypeFields};
const QVPickleRecordInfo kForeignTypeInfo = {sizeof(QVScriptType), kForeignTypeFields};
const QVPickleRecordInfo kHandlerTypeInfo = {sizeof(QVScriptType), kHandlerTypeFields};
const QVPickleRecordInfo kRecordTypeInfo = {sizeof(QVScriptType), kRecordTypeFields};

// The stored kind picks the layout of the rest of the entry. Foreign handlers share the handler
// layout and differ only in the description built from them. The entry with -1 and null ends the
// list, so a new kind goes above it.
const QVPickleVariantCase kTypeCases[] = {
    {int32_t(kQVScriptTypeKindDefined), &kIndexTypeInfo},
    {int32_t(kQVScriptTypeKindForeign), &kForeignTypeInfo},
    {int32_t(kQVScriptTypeKindOptional), &kIndexTypeInfo},
    {int32_t(kQVScriptTypeKindHandler), &kHandlerTypeInfo},
    {int32_t(kQVScriptTypeKindRecord), &kRecordTypeInfo},
    {int32_t(kQVScriptTypeKindForeignHandler), &kHandlerTypeInfo},
    {-1, nullptr},
};
const QVPickleVariantInfo kTypeVariant = {offsetof(QVScriptType, kind), kTypeCases};

// ---- Definitions ----

const QVPickleFieldInfo kIndexDefinitionFields[] = {
    QV_FIELD(UIndex, QVScriptDefinition, index),
    QV_END,
};
const QVPickleFieldInfo kTypedDefinitionFields[] = {
    QV_FIELD(UIndex, QVScriptDefinition, type),
    QV_END,
};
// The two addresses are byte offsets into the module's bytecode, with the finish exclusive. The
// frame size is not stored: validation works it out from the registers the code uses.
const QVPickleFieldInfo kHandlerDefinitionFields[] = {
    QV_FIELD(UIndex, QVScriptDefinition, type),
    QV_ARRAY(UIndexArray, QVScriptDefinition, local_types, local_type_count, nullptr),
    QV_ARRAY(NameArray, QVScriptDefinition, local_names, local_name_count, nullptr),
    QV_FIELD(UIndex, QVScriptDefinition, start_address),
    QV_FIELD(UIndex, QVScriptDefinition, finish_address),
    QV_FIELD(Enum, QVScriptDefinition, attributes),
    QV_END,
};
const QVPickleFieldInfo kForeignHandlerDefinitionFields[] = {
    QV_FIELD(UIndex, QVScriptDefinition, type),
    QV_FIELD(String, QVScriptDefinition, binding),
    QV_END,
};
// Getter and setter hold a definition index plus one, so that 0 can mean there is no accessor. A
// stored 3 therefore names definitions[2].
const QVPickleFieldInfo kPropertyDefinitionFields[] = {
    QV_FIELD(UIndex, QVScriptDefinition, getter),
    QV_FIELD(UIndex, QVScriptDefinition, setter),
    QV_END,
};
const QVPickleFieldInfo kSyntaxMethodFields[] = {
    QV_FIELD(UIndex, QVScriptSyntaxMethod, handler),
    QV_ARRAY(UIndexArray, QVScriptSyntaxMethod, arguments, argument_count, nullptr),
    QV_END,
};
const QVPickleRecordInfo kSyntaxMethodInfo = {sizeof(QVScriptSyntaxMethod), kSyntaxMethodFields};
const QVPickleFieldInfo kSyntaxDefinitionFields[] = {
    QV_FIELD(UIndex, QVScriptDefinition, variable_count),
    QV_ARRAY(RecordArray, QVScriptDefinition, methods, method_count, &kSyntaxMethodInfo),
    QV_END,
};
const QVPickleFieldInfo kGroupDefinitionFields[] = {
    QV_ARRAY(UIndexArray, QVScriptDefinition, handlers, handler_count, nullptr),
    QV_END,
};

// All definition layouts describe the same struct, so the size is written once here and cannot
// differ between the cases of the variant.
constexpr QVPickleRecordInfo Definition(const QVPickleFieldInfo* fields) {
    return {sizeof(QVScriptDefinition), fields};
}
const QVPickleRecordInfo kIndexDefinitionInfo = Definition(kIndexDefinitionFields);
const QVPickleRecordInfo kTypedDefinitionInfo = Definition(kTypedDefinitionFields);
const QVPickleRecordInfo kHandlerDefinitionInfo = Definition(kHandlerDefinitionFields);
const QVPickleRecordInfo kForeignHandlerDefinitionInfo =
    Definition(kForeignHandlerDefinitionFields);
const QVPickleRecordInfo kPropertyDefinitionInfo = Definition(kPropertyDefinitionFields);
const QVPickleRecordInfo kSyntaxDefinitionInfo = Definition(kSyntaxDefinitionFields);
const QVPickleRecordInfo kGroupDefinitionInfo = Definition(kGroupDefinitionFields);

// Kind 0 has no record form: a file that states it does not read.
const QVPickleVariantCase kDefinitionCases[] = {
    {int32_t(kQVScriptDefinitionKindExternal), &kIndexDefinitionInfo},
    {int32_t(kQVScriptDefinitionKindType), &kTypedDefinitionInfo},
    {int32_t(kQVScriptDefinitionKindConstant), &kIndexDefinitionInfo},
    {int32_t(kQVScriptDefinitionKindVariable), &kTypedDefinitionInfo},
    {int32_t(kQVScriptDefinitionKindHandler), &kHandlerDefinitionInfo},
    {int32_t(kQVScriptDefinitionKindForeignHandler), &kForeignHandlerDefinitionInfo},
    {int32_t(kQVScriptDefinitionKindProperty), &kPropertyDefinitionInfo},
    {int32_t(kQVScriptDefinitionKindEvent), &kTypedDefinitionInfo},
    {int32_t(kQVScriptDefinitionKindSyntax), &kSyntaxDefinitionInfo},
    {int32_t(kQVScriptDefinitionKindGroup), &kGroupDefinitionInfo},
    {-1, nullptr},
};
const QVPickleVariantInfo kDefinitionVariant = {offsetof(QVScriptDefinition, kind),
                                                kDefinitionCases};

// ---- The record ----

const QVPickleFieldInfo kModuleFields[] = {
    QV_FIELD(Enum, QVScriptModuleRecord, module_kind),
    QV_FIELD(Name, QVScriptModuleRecord, name),
    QV_ARRAY(RecordArray, QVScriptModuleRecord, dependencies, dependency_count, &kDependencyInfo),
    QV_ARRAY(ValueArray, QVScriptModuleRecord, values, value_count, nullptr),
    QV_ARRAY(VariantArray, QVScriptModuleRecord, types, type_count, &kTypeVariant),
    QV_ARRAY(RecordArray, QVScriptModuleRecord, exported_definitions, exported_definition_count,
             &kExportInfo),
    QV_ARRAY(RecordArray, QVScriptModuleRecord, imported_definitions, imported_definition_count,
             &kImportInfo),
    QV_ARRAY(VariantArray, QVScriptModuleRecord, definitions, definition_count,
             &kDefinitionVariant),
    QV_ARRAY(Bytes, QVScriptModuleRecord, bytecode, bytecode_count, nullptr),
    QV_ARRAY(NameArray, QVScriptModuleRecord, definition_names, definition_name_count, nullptr),
    QV_ARRAY(NameArray, QVScriptModuleRecord, source_files, source_file_count, nullptr),
    QV_ARRAY(RecordArray, QVScriptModuleRecord, positions, position_count, &kPositionInfo),
    QV_END,
};

// The kind and the name alone, which lead every module record.
const QVPickleFieldInfo kHeadFields[] = {
    QV_FIELD(Enum, QVScriptModuleRecord, module_kind),
    QV_FIELD(Name, QVScriptModuleRecord, name),
    QV_END,
};
// The fields are read into a full QVScriptModuleRecord, so the offsets and size are those of the
// whole struct. The table must match the first two entries of kModuleFields in order and kind, or
// the quick read would disagree with the full one.
const QVPickleRecordInfo kHeadInfo = {sizeof(QVScriptModuleRecord), kHeadFields};

#undef QV_FIELD
#undef QV_ARRAY
#undef QV_END

// Walks the links rather than the modules: link points at whichever pointer leads to the current
// entry, so the head of the list needs no case of its own.
void Unlink(QVScriptModule* module) {
    QVScriptModule** link = &QVScriptMachine().loaded_head;
    while (*link != nullptr && *link != module)
        link = &(*link)->next_loaded;
    // The loop also stops at the end of the list. A module that was never linked therefore leaves
    // the list as it was.
    if (*link == module) *link = module->next_loaded;
    module->next_loaded = nullptr;
}

// Compares names without regard to case, so two modules whose names differ only in case count as
// the same. It sees modules already read, not built-in ones still pending, which callers check
// separately.
QVScriptModule* FindLoaded(QVNameRef name) {
    for (QVScriptModule* each = QVScriptMachine().loaded_head; each != nullptr;
         each = each->next_loaded)
        if (QVNameIsEqualToCaseless(each->record.name, name)) return each;
    return nullptr;
}

// The magic and the version, with the errors a whole read gives.
bool CheckHeader(const uint8_t* header) {
    if (header[0] != 'X' || header[1] != 'J') return QVErrorThrowGeneric(QVSTR("not a module"));
    // Both bytes must match exactly: 2 followed by 0 passes, while 2 followed by 1 is refused as
    // an unsupported format rather than as something that is not a module.
    if (header[2] != 2 || header[3] != 0)
        return QVErrorThrowGeneric(QVSTR("module format not supported"));
    return true;
}

// Finds an export by name, without regard to case, and optionally by kind; the unknown kind
// accepts any. A miss returns false, throws nothing here and leaves r_definition untouched, so the
// caller decides whether it is an error.
bool LookupExport(QVScriptModule* module, QVNameRef name, uint32_t kind,
                  QVScriptDefinition*& r_definition) {
    if (module == nullptr || name == nullptr) return false;
    const QVScriptModuleRecord& record = module->record;
    for (uint32_t i = 0; i < record.exported_definition_count; ++i) {
        const QVScriptExportedDefinition& entry = record.exported_definitions[i];
        // A lookup may reach a module that was read but not yet made usable, whose export indices
        // are still unchecked. An entry out of range is passed over instead of followed.
        if (entry.index >= record.definition_count || !QVNameIsEqualToCaseless(entry.name, name))
            continue;
        QVScriptDefinition* definition = record.definitions[entry.index];
        // The search goes on after a kind mismatch, since a later export may have the same name
        // and the wanted kind. A re-exported import has the external kind, so it matches only when
        // the kind is unknown.
        if (kind != kQVScriptDefinitionKindUnknown && definition->kind != kind) continue;
        r_definition = definition;
        return true;
    }
    return false;
}

}  // namespace

const QVPickleRecordInfo kQVScriptModuleRecordInfo = {sizeof(QVScriptModuleRecord), kModuleFields};

// The name table has its own length and may be shorter than the definitions. An index past its end
// gives the empty name, not an error. The name is returned without a new reference.
QVNameRef QVScriptGetDefinitionName(QVScriptModule* module, uint32_t index) {
    if (index >= module->record.definition_name_count) return kQVEmptyName;
    return module->record.definition_names[index];
}

// Registers number the parameters first and the locals after them. With 2 parameters and 3 locals,
// register 1 is the second parameter, register 3 is local 1, and register 5 lies past both and has
// no name. The handler's type index is followed unchecked, so it must already be known to fit.
QVNameRef QVScriptGetRegisterName(QVScriptModule* module, const QVScriptDefinition& handler,
                                  uint32_t reg) {
    const QVScriptType& signature = *module->record.types[handler.type];
    if (reg < signature.parameter_count)
        return reg < signature.parameter_name_count ? signature.parameter_names[reg] : kQVEmptyName;
    uint32_t local = reg - signature.parameter_count;
    if (local < handler.local_type_count && local < handler.local_name_count)
        return handler.local_names[local];
    return kQVEmptyName;
}

// Uses the same split as QVScriptGetRegisterName. The descriptions exist once the module's types
// have been made; before that the slots hold none. Registers beyond the declared locals, which the
// bytecode may still use, have the null type.
QVTypeInfoRef QVScriptGetRegisterType(QVScriptModule* module, const QVScriptDefinition& handler,
                                      uint32_t reg) {
    const QVScriptModuleRecord& record = module->record;
    const QVScriptType& signature = *record.types[handler.type];
    if (reg < signature.parameter_count)
        return record.types[signature.parameters[reg].type]->typeinfo;
    uint32_t local = reg - signature.parameter_count;
    if (local < handler.local_type_count) return record.types[handler.local_types[local]]->typeinfo;
    return kQVNullTypeInfo;
}

// Compares addresses, not contents, so the definition must be the module's own object. UINT32_MAX
// means it was not found. The cost grows with the number of definitions.
uint32_t QVScriptDefinitionIndexOf(QVScriptModule* module, const QVScriptDefinition* definition) {
    for (uint32_t i = 0; i < module->record.definition_count; ++i)
        if (module->record.definitions[i] == definition) return i;
    return UINT32_MAX;
}

// Drops everything that making the module usable builds, and keeps the record as it was read. Each
// slot is cleared as it is released, so a second call, or a call before a fresh attempt, releases
// nothing twice. The flags are left for the caller.
void QVScriptForgetUsableState(QVScriptModule* module) {
    QVScriptModuleRecord& record = module->record;
    for (uint32_t i = 0; i < record.dependency_count; ++i) {
        QVScriptReleaseInstance(record.dependencies[i].instance);
        record.dependencies[i].instance = nullptr;
    }
    for (uint32_t i = 0; i < record.type_count; ++i) {
        QVValueRelease(record.types[i]->typeinfo);
        record.types[i]->typeinfo = nullptr;
    }
    // A binding's call interface and slot types belong to the types just released.
    for (uint32_t i = 0; i < record.definition_count; ++i) {
        if (record.definitions[i]->kind == kQVScriptDefinitionKindForeignHandler)
            QVScriptForgetForeignBinding(record.definitions[i]);
    }
    for (uint32_t i = 0; i < record.imported_definition_count; ++i) {
        // The resolved definition lies inside the other module's record. It is cleared before that
        // module is released, as the release may be the one that destroys it.
        record.imported_definitions[i].resolved_definition = nullptr;
        QVScriptReleaseModule(record.imported_definitions[i].resolved_module);
        record.imported_definitions[i].resolved_module = nullptr;
    }
    // The decoded instructions and their address map go together with the fill count, so the
    // decoder starts from nothing after the next attempt.
    QVMemoryDeleteArray(module->decoded_at);
    QVMemoryDeleteArray(module->decoded);
    module->decoded_at = nullptr;
    module->decoded = nullptr;
    module->decoded_fill = 0;
}

// The order matters: finalize runs while types, instances and imports are still in place, then the
// run-time state goes, and the record goes last. The memory of the module object itself is not
// freed here.
void QVScriptDestroyModule(QVScriptModule* module) {
    if (module->finalize != nullptr) module->finalize();
    QVScriptForgetUsableState(module);
    // Searching the loaded list reads each entry's name from its record, so the module must leave
    // the list before that record is released.
    Unlink(module);
    QVValueRelease(module->libraries);
    module->libraries = nullptr;
    QVScriptReleaseRawModule(module->record);
}

extern "C" {

// Expects a stream already past the four header bytes, which it neither reads nor checks. After a
// failure the record may be partly filled, and the callers here release it in that case too.
bool QVScriptReadRawModule(QVStreamRef stream, QVScriptModuleRecord& r_record) {
    return QVPickleRead(stream, &kQVScriptModuleRecordInfo, &r_record);
}

bool QVScriptWriteRawModule(QVStreamRef stream, QVScriptModuleRecord& record) {
    return QVPickleWrite(stream, &kQVScriptModuleRecordInfo, &record);
}

// Releases what the pickle tables describe. Type descriptions, instances and resolved imports are
// not in those tables, so QVScriptForgetUsableState has to run first for a module that had them.
void QVScriptReleaseRawModule(QVScriptModuleRecord& x_record) {
    QVPickleRelease(&kQVScriptModuleRecordInfo, &x_record);
}

// Reads one module and enters it in the loaded list, but does not make it usable. Nothing is
// listed until the record is complete and its name is known to be free, so each failure path only
// has to free the record and the object.
bool QVScriptReadModule(QVStreamRef stream, QVScriptModule*& r_module) {
    uint8_t header[4];
    if (!QVStreamRead(stream, header, sizeof header)) {
        // Fewer than four bytes are no module; a memory stream leaves nothing pending then.
        if (QVErrorIsPending()) return false;
        return QVErrorThrowGeneric(QVSTR("not a module"));
    }
    if (!CheckHeader(header)) return false;
    QVScriptObject* object;
    if (!QVScriptCreateObject(kQVScriptObjectKindModule, sizeof(QVScriptModule), object))
        return false;
    auto module = reinterpret_cast<QVScriptModule*>(object);
    // A kind outside the four codes has no meaning to any host: the record is malformed.
    if (!QVScriptReadRawModule(stream, module->record) ||
        module->record.module_kind > kQVScriptModuleKindWidget) {
        QVScriptReleaseRawModule(module->record);
        QVMemoryDelete(module);
        if (QVErrorIsPending()) return false;
        return QVErrorThrowGeneric(QVSTR("error reading module"));
    }
    // This has to come before the module is linked, or it would find itself. A pending built-in
    // module counts as loaded, because its name would clash as soon as it was read.
    if (FindLoaded(module->record.name) != nullptr ||
        QVScriptIsBuiltinModulePending(module->record.name)) {
        QVScriptReleaseRawModule(module->record);
        QVMemoryDelete(module);
        return QVErrorThrowGeneric(QVSTR("module already loaded"));
    }
    QVScriptMachineState& machine = QVScriptMachine();
    // New modules go to the front, so the list runs from newest to oldest. The list takes no
    // reference of its own; the one from creation passes to the caller.
    module->next_loaded = machine.loaded_head;
    machine.loaded_head = module;
    r_module = module;
    return true;
}

// Reads a single module and ignores bytes after it. The stream is released whether or not the read
// worked.
bool QVScriptCreateModuleFromData(QVDataRef data, QVScriptModule*& r_module) {
    QVStreamRef stream;
    if (!QVMemoryInputStreamCreate(QVDataGetBytePtr(data), QVDataGetLength(data), stream))
        return false;
    bool read = QVScriptReadModule(stream, r_module);
    QVValueRelease(stream);
    return read;
}

// Reads at least one module, so empty input is an error and not an empty result. Modules pushed
// before a failure stay in the array: if the third of three is malformed, the call returns false
// with two in x_modules.
bool QVScriptCreateModulesFromStream(QVStreamRef stream,
                                     QVAutoScriptObjectRefArrayBase& x_modules) {
    for (;;) {
        QVScriptModule* module;
        if (!QVScriptReadModule(stream, module)) return false;
        bool pushed = x_modules.Push(&module->head);
        // Drops the reader's reference, leaving the array as the holder. Doing this before testing
        // pushed covers the failed push as well.
        QVScriptReleaseModule(module);
        if (!pushed) return false;
        size_t left;
        if (!QVStreamGetAvailableForRead(stream, left)) return false;
        if (left == 0) return true;
    }
}

bool QVScriptCreateModulesFromData(QVDataRef data, QVAutoScriptObjectRefArrayBase& x_modules) {
    QVStreamRef stream;
    if (!QVMemoryInputStreamCreate(QVDataGetBytePtr(data), QVDataGetLength(data), stream))
        return false;
    bool read = QVScriptCreateModulesFromStream(stream, x_modules);
    QVValueRelease(stream);
    return read;
}

// Learns a module's kind and name without creating or listing a module, so a name that is already
// loaded is no error here. On success the name's reference passes to the caller, which is why the
// record is not released on that path.
bool QVScriptReadModuleHead(const void* bytes, size_t size, uint32_t& r_kind, QVNameRef& r_name) {
    if (size < 4) return QVErrorThrowGeneric(QVSTR("not a module"));
    auto header = static_cast<const uint8_t*>(bytes);
    if (!CheckHeader(header)) return false;
    QVStreamRef stream;
    if (!QVMemoryInputStreamCreate(header + 4, size - 4, stream)) return false;
    // Starting from zeroes lets the release below run after a read that stopped part way.
    QVScriptModuleRecord record = {};
    bool read = QVPickleRead(stream, &kHeadInfo, &record);
    QVValueRelease(stream);
    if (!read || record.module_kind > kQVScriptModuleKindWidget) {
        QVPickleRelease(&kHeadInfo, &record);
        if (QVErrorIsPending()) return false;
        return QVErrorThrowGeneric(QVSTR("error reading module"));
    }
    r_kind = record.module_kind;
    r_name = record.name;
    return true;
}

// Tries the loaded list first and reads a pending built-in module only on a miss, so a lookup can
// itself load a module. The result is not retained for the caller.
bool QVScriptLookupModule(QVNameRef name, QVScriptModule*& r_module) {
    QVScriptModule* found = FindLoaded(name);
    if (found == nullptr && !QVScriptReadPendingBuiltinModule(name, found)) return false;
    r_module = found;
    return true;
}

QVNameRef QVScriptGetNameOfModule(QVScriptModule* module) {
    return module->record.name;
}

uint32_t QVScriptGetKindOfModule(QVScriptModule* module) {
    return module->record.module_kind;
}

bool QVScriptIsModuleALibrary(QVScriptModule* module) {
    return module->record.module_kind == kQVScriptModuleKindLibrary;
}

bool QVScriptIsModuleAWidget(QVScriptModule* module) {
    return module->record.module_kind == kQVScriptModuleKindWidget;
}

bool QVScriptIsModuleUsable(QVScriptModule* module) {
    return (module->flags & kQVScriptModuleFlagUsable) != 0;
}

QVScriptModule* QVScriptGetFirstLoadedModule(void) {
    // The list shows every built-in module, as though all were read at start.
    QVScriptReadEveryPendingBuiltinModule();
    return QVScriptMachine().loaded_head;
}

// Unlinking a module clears this link, so a caller that may destroy modules while walking the list
// must fetch the next one first.
QVScriptModule* QVScriptGetNextLoadedModule(QVScriptModule* module) {
    return module->next_loaded;
}

bool QVScriptLookupConstantDefinitionInModule(QVScriptModule* module, QVNameRef name,
                                              QVScriptDefinition*& r_definition) {
    return LookupExport(module, name, kQVScriptDefinitionKindConstant, r_definition);
}

bool QVScriptLookupPropertyDefinitionInModule(QVScriptModule* module, QVNameRef name,
                                              QVScriptDefinition*& r_definition) {
    return LookupExport(module, name, kQVScriptDefinitionKindProperty, r_definition);
}

bool QVScriptLookupEventDefinitionInModule(QVScriptModule* module, QVNameRef name,
                                           QVScriptDefinition*& r_definition) {
    return LookupExport(module, name, kQVScriptDefinitionKindEvent, r_definition);
}

// Matches plain handlers only. An exported foreign handler has another kind and is found through
// QVScriptLookupDefinitionInModule.
bool QVScriptLookupHandlerDefinitionInModule(QVScriptModule* module, QVNameRef name,
                                             QVScriptDefinition*& r_definition) {
    return LookupExport(module, name, kQVScriptDefinitionKindHandler, r_definition);
}

bool QVScriptLookupDefinitionInModule(QVScriptModule* module, QVNameRef name,
                                      QVScriptDefinition*& r_definition) {
    return LookupExport(module, name, kQVScriptDefinitionKindUnknown, r_definition);
}

}  // extern "C"
