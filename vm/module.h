// The in-memory form of a compiled module: the twelve fields of its record as read, and what
// making it usable adds. Only the machine's own files look inside.
#pragma once

#include <cstdint>

#include "foundation/pickle.h"
#include "vm/modules/direct.h"
#include "vm/script.h"

struct QVScriptDependency {
    QVNameRef name;
    uint32_t version;
    // The dependency's shared instance, retained, once this module is usable.
    QVScriptInstance* instance;
};

struct QVScriptExportedDefinition {
    QVNameRef name;
    uint32_t index;
};

struct QVScriptImportedDefinition {
    uint32_t module;
    uint32_t kind;
    QVNameRef name;
    // What it resolved to when the module was made usable.
    QVScriptDefinition* resolved_definition;
    QVScriptModule* resolved_module;
};

struct QVScriptHandlerParameter {
    uint32_t mode;
    uint32_t type;
};

struct QVScriptRecordField {
    QVNameRef name;
    uint32_t type;
};

enum : uint32_t {
    kQVScriptTypeKindDefined = 0,
    kQVScriptTypeKindForeign = 1,
    kQVScriptTypeKindOptional = 2,
    kQVScriptTypeKindHandler = 3,
    kQVScriptTypeKindRecord = 4,
    kQVScriptTypeKindForeignHandler = 5,
};

// One entry of the type pool; each kind reads only its own fields.
struct QVScriptType {
    uint32_t kind;
    // Defined: the definition; optional: the type.
    uint32_t index;
    QVStringRef binding;
    QVScriptHandlerParameter* parameters;
    uint32_t parameter_count;
    uint32_t return_type;
    QVNameRef* parameter_names;
    uint32_t parameter_name_count;
    QVScriptRecordField* fields;
    uint32_t field_count;
    // Made when the module is made usable, retained.
    QVTypeInfoRef typeinfo;
};

struct QVScriptForeignPlan;

struct QVScriptSyntaxMethod {
    uint32_t handler;
    uint32_t* arguments;
    uint32_t argument_count;
};

enum : uint32_t { kQVScriptHandlerAttributeUnsafe = 1 };

// One definition; each kind reads only its own fields.
struct QVScriptDefinition {
    uint32_t kind;
    // External: the import; constant: the value.
    uint32_t index;
    // Type, variable, handler, foreign handler, event.
    uint32_t type;
    uint32_t* local_types;
    uint32_t local_type_count;
    QVNameRef* local_names;
    uint32_t local_name_count;
    uint32_t start_address;
    uint32_t finish_address;
    uint32_t attributes;
    QVStringRef binding;
    // Property: definition index plus one, 0 for none.
    uint32_t getter;
    uint32_t setter;
    uint32_t variable_count;
    QVScriptSyntaxMethod* methods;
    uint32_t method_count;
    uint32_t* handlers;
    uint32_t handler_count;
    // Filled when the module is made usable: a variable's slot, a handler's frame size.
    uint32_t slot;
    uint32_t frame_size;
    // A foreign handler's binding state, filled when it is bound.
    uint32_t bound_language;
    uint32_t thread_affinity;
    void* function;
    // C: the call interface of its signature, owned by the signature.
    ffi_cif* cif;
    // The slots of its parameters and result, resolved when it is bound (vm/foreign.cpp).
    QVScriptForeignPlan* plan;
    // A built-in routine's value-level entry (vm/modules/direct.h), or null.
    QVScriptDirectRoutine direct;
    // With the entry: the loop operation the interpreter may run itself, the plan's result type
    // and its two shared booleans (null until first made), in the plan.
    QVScriptLoopOperation loop_operation;
    QVTypeInfoRef loop_result_type;
    QVValueRef* loop_truths;
    // With the plan, bits of its parameters: those out or inout, and those out only, whose
    // argument registers are not read.
    uint32_t foreign_written;
    uint32_t foreign_out_only;
};

struct QVScriptPosition {
    uint32_t address;
    uint32_t file;
    uint32_t line;
};

// The record that follows the header, field by field in file order.
struct QVScriptModuleRecord {
    uint32_t module_kind;
    QVNameRef name;
    QVScriptDependency* dependencies;
    uint32_t dependency_count;
    QVValueRef* values;
    uint32_t value_count;
    QVScriptType** types;
    uint32_t type_count;
    QVScriptExportedDefinition* exported_definitions;
    uint32_t exported_definition_count;
    QVScriptImportedDefinition* imported_definitions;
    uint32_t imported_definition_count;
    QVScriptDefinition** definitions;
    uint32_t definition_count;
    uint8_t* bytecode;
    uint32_t bytecode_count;
    QVNameRef* definition_names;
    uint32_t definition_name_count;
    QVNameRef* source_files;
    uint32_t source_file_count;
    QVScriptPosition* positions;
    uint32_t position_count;
};

enum : uint8_t {
    kQVScriptModuleFlagUsable = 1,
    kQVScriptModuleFlagBeingMadeUsable = 2,
    // Its start routine ran and its finalise has not: the next make-usable does not start it.
    kQVScriptModuleFlagStarted = 4,
};

struct QVScriptModule {
    QVScriptObject head;
    QVScriptModuleRecord record;
    uint8_t flags;
    uint32_t variable_count;
    // Not retained; the instance clears it when it goes.
    QVScriptInstance* shared_instance;
    QVScriptModule* next_loaded;
    // Built-in modules only.
    bool (*initialize)(void);
    void (*finalize)(void);
    const QVScriptBuiltinShim* shim_table;
    uint32_t shim_count;
    // Libraries bindings loaded, by name; made on first use.
    QVArrayRef libraries;
    // The instructions as the interpreter decoded them, kept from the first run while usable:
    // per bytecode address the index plus one of its entry (0 before it ran), and the entries,
    // each the opcode with the operand count above it, the next address, then the operands.
    uint32_t* decoded_at;
    uint32_t* decoded;
    uint32_t decoded_fill;
};

// One cached handler value of an instance; the pairs are kept in ascending order of the
// definition's address.
struct QVScriptHandlerValuePair {
    const QVScriptDefinition* definition;
    QVHandlerRef value;
};

struct QVScriptInstance {
    QVScriptObject head;
    QVScriptModule* module;
    QVValueRef* slots;
    uint32_t slot_count;
    void* host;
    // Owns the values.
    QVScriptHandlerValuePair* handler_values;
    uint32_t handler_value_count;
};

// What a handler value of this machine holds: the instance is not retained, and is cleared
// when the instance goes.
struct QVScriptHandlerContext {
    QVScriptInstance* instance;
    const QVScriptDefinition* definition;
};

// The module record's pickle layout, for reading, writing and releasing it alone.
extern const QVPickleRecordInfo kQVScriptModuleRecordInfo;

extern "C" {

[[nodiscard]] bool QVScriptReadRawModule(QVStreamRef stream, QVScriptModuleRecord& r_record);
[[nodiscard]] bool QVScriptWriteRawModule(QVStreamRef stream, QVScriptModuleRecord& record);
void QVScriptReleaseRawModule(QVScriptModuleRecord& x_record);
// The kind and the name (retained) that lead a module's bytes, checked as a whole read checks
// them.
[[nodiscard]] bool QVScriptReadModuleHead(const void* bytes, size_t size, uint32_t& r_kind,
                                          QVNameRef& r_name);

}  // extern "C"

// The name of the definition at the index for messages: the empty name without names.
QVNameRef QVScriptGetDefinitionName(QVScriptModule* module, uint32_t index);
// A handler's register for messages: a parameter's name (when its signature names them) and
// type, then a local's, else the empty name and the null type. The types need a usable module.
QVNameRef QVScriptGetRegisterName(QVScriptModule* module, const QVScriptDefinition& handler,
                                  uint32_t reg);
QVTypeInfoRef QVScriptGetRegisterType(QVScriptModule* module, const QVScriptDefinition& handler,
                                      uint32_t reg);
// The index of the definition in its module, or UINT32_MAX.
uint32_t QVScriptDefinitionIndexOf(QVScriptModule* module, const QVScriptDefinition* definition);
// Module destruction and instance destruction, called when the last reference goes.
void QVScriptDestroyModule(QVScriptModule* module);
void QVScriptDestroyInstance(QVScriptInstance* instance);
// Drops the dependency instances and type descriptions of an earlier attempt.
void QVScriptForgetUsableState(QVScriptModule* module);
