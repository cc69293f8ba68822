// Type descriptions: the nine kinds, their interning, named bindings, resolution, conformance,
// defaults and the built-in named types.
#include <cstring>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/init_steps.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/typeinfo.h"
#include "foundation/value_private.h"

extern "C" {
// These variables hold named types, not the bare built-in descriptions: kQVBooleanTypeInfo is a
// named type bound to an unnamed description of the boolean kind. Code that tests against them
// therefore compares named types by pointer. QVTypeInfoInitialize stores one owned reference in
// each; they are null until it runs and again after QVTypeInfoFinalize.
QVTypeInfoRef kQVNullTypeInfo = nullptr;
QVTypeInfoRef kQVBooleanTypeInfo = nullptr;
QVTypeInfoRef kQVNumberTypeInfo = nullptr;
QVTypeInfoRef kQVStringTypeInfo = nullptr;
QVTypeInfoRef kQVNameTypeInfo = nullptr;
QVTypeInfoRef kQVDataTypeInfo = nullptr;
QVTypeInfoRef kQVArrayTypeInfo = nullptr;
QVTypeInfoRef kQVListTypeInfo = nullptr;
QVTypeInfoRef kQVSetTypeInfo = nullptr;
QVTypeInfoRef kQVProperListTypeInfo = nullptr;
QVTypeInfoRef kQVAnyTypeInfo = nullptr;
}

namespace {

// The low eight bits of the header flags hold the kind, so the two handler flags start above them.
// A variadic foreign handler carries its kind plus 0x300, and KindOf still reads the plain kind.
constexpr uint32_t kKindMask = 0xFF;
constexpr uint32_t kFlagForeignHandler = 0x100;
constexpr uint32_t kFlagVariadic = 0x200;

// The callbacks are held by value, so the caller's struct need not outlive the type. The base may
// be null. A custom type equals only itself: creating one twice from the same callbacks gives two
// distinct types.
struct CustomTypeRecord {
    QVValueHeader header;
    QVValueCustomCallbacks callbacks;
    QVTypeInfoRef base;
};

// Owns the array and one reference to each field's name and type. A record type equals only
// itself, even when another has the same fields.
struct RecordTypeRecord {
    QVValueHeader header;
    QVRecordTypeFieldInfo* fields;
    uint32_t field_count;
};

// Sixteen bytes with the padding zeroed, so that the hash can read the array as bytes.
struct HandlerParameter {
    QVTypeInfoRef type;
    QVHandlerTypeFieldMode mode;
    uint32_t padding;
};
static_assert(sizeof(HandlerParameter) == 16);

// A call description prepared for one ABI value, kept in a list on its handler type. Callers
// receive a pointer to the cif inside, so an entry must stay at its address until the type is
// destroyed.
struct CallInterface {
    CallInterface* next;
    uint32_t abi;
    ffi_cif cif;
};

// The parameters, the return type and the header flags make up the signature and must not change
// once the type is interned, since hashing or equality reads them. The layout types and the
// interfaces are caches filled on demand; neither hashing nor equality looks at them, so they may
// be added to a shared type later.
struct HandlerTypeRecord {
    QVValueHeader header;
    HandlerParameter* parameters;
    uint32_t parameter_count;
    QVTypeInfoRef return_type;
    ffi_type** layout_types;  // return type first, then one per parameter
    CallInterface* interfaces;
};

// Both members take part in equality by pointer, not by text.
struct ErrorTypeRecord {
    QVValueHeader header;
    QVNameRef domain;
    QVStringRef message;
};

// The descriptor is the type's own copy, with its own layout array and its own references to the
// three related types. The layout type is one of libffi's shared primitives when the layout has a
// single code and a block owned by this record otherwise, which decides how it is freed.
struct ForeignTypeRecord {
    QVValueHeader header;
    QVForeignTypeDescriptor descriptor;
    ffi_type* layout_type;
};

// QVOptionalTypeInfoCreate keeps the base from being an optional itself, but it may still be an
// alias or a named type that leads to one.
struct OptionalTypeRecord {
    QVValueHeader header;
    QVTypeInfoRef base;
};

// An alias has its target from the start and keeps it, and the target is part of its identity: the
// same name with another target is another alias.
struct AliasTypeRecord {
    QVValueHeader header;
    QVNameRef name;
    QVTypeInfoRef target;
};

// The name alone is the identity. Hashing and equality leave the binding out, so a type can be
// interned first and bound, unbound or bound again later, and a definition can refer to itself
// through its name.
struct NamedTypeRecord {
    QVValueHeader header;
    QVNameRef name;
    QVTypeInfoRef bound;
};

uint8_t KindOf(QVTypeInfoRef type) {
    return uint8_t(QVValueGetHeader(type)->flags & kKindMask);
}

uint32_t FlagsOf(QVTypeInfoRef type) {
    return QVValueGetHeader(type)->flags;
}

// Reads the record as the given type without checking the kind, so the caller has to know the kind
// already. It does not look through a named type.
template <typename Record>
Record* As(QVTypeInfoRef type) {
    return QVValueRecord<Record>(type);
}

// Looks through one named binding before reading the record. The named type must be bound, and
// bound directly to a description of the wanted kind: an alias or a second named type behind it is
// not followed.
template <typename Record>
Record* AsSkippingNamed(QVTypeInfoRef type) {
    return QVValueRecord<Record>(QVTypeInfoSkipNamed(type));
}

// A name or text a caller made just before, which is none when making it ran out of memory
// (its error is pending then; a none passed for another reason becomes that error).
bool Given(QVValueRef value) {
    if (value != nullptr) return true;
    if (!QVErrorIsPending()) (void)QVErrorThrowOutOfMemory();
    return false;
}

template <typename Record>
bool Allocate(uint8_t kind, Record*& r_record) {
    static_assert(sizeof(Record) <= kQVValueTypeInfoRecordMaximum, "a pool slot holds it");
    // Members a creator does not set, such as a handler's caches or a named type's binding, are
    // read as null later on. Creation therefore depends on the record arriving zeroed, and so does
    // releasing a half-built record.
    QVValueRef value;
    if (!QVValueAllocate(kQVValueTypeCodeTypeInfo, sizeof(Record), value)) return false;
    // The kind is added to the flags rather than assigned, which keeps the bits the value core has
    // put there.
    QVValueGetHeader(value)->flags |= kind;
    r_record = QVValueRecord<Record>(value);
    return true;
}

// The header is the first member of these records, so a record's address leads straight back to
// its value reference.
QVTypeInfoRef RefOf(void* record) {
    return static_cast<QVTypeInfoRef>(static_cast<QVValueRef>(record));
}

// Hands out the unique description equal to the new one, consuming it.
bool Intern(void* record, QVTypeInfoRef& r_type) {
    QVValueRef value = RefOf(record);
    QVValueRef unique;
    // On success the caller's reference has been traded for one to the unique description, which
    // may be an older object than the record passed in; the record must not be touched afterwards.
    // On failure the new value is released here, so creators simply return the result. Everything
    // that equality or the hash reads has to be set before this point.
    if (!QVValueInterAndRelease(value, unique)) {
        QVValueRelease(value);
        return false;
    }
    r_type = static_cast<QVTypeInfoRef>(unique);
    return true;
}

QVTypeInfoRef RetainOrNull(QVTypeInfoRef type) {
    return type != nullptr ? QVValueRetain(type) : nullptr;
}

// Returns what the throw returns, which lets callers report the error and leave in one statement.
bool ThrowNotBound(const char* what) {
    return QVErrorThrowGeneric(QVSTR(what));
}

// ---- libffi layouts -----------------------------------------------------------------------

// The ABI values callers pass are libffi's, except that 1 always means the platform's default
// convention: on some platforms libffi's own 1 is no usable ABI.
ffi_abi LibffiAbi(uint32_t abi) {
    return abi == kQVForeignAbiDefault ? FFI_DEFAULT_ABI : ffi_abi(abi);
}

}  // namespace

// Maps a primitive code to libffi's shared static description, which must not be freed. Null means
// an unknown code, and ComputeLayoutType uses that answer as its validity test.
extern "C" ffi_type* QVForeignPrimitiveGetLayoutType(QVForeignPrimitiveType code) {
    switch (code) {
        case kQVForeignPrimitiveTypeVoid:
            return &ffi_type_void;
        // A bool travels as one unsigned byte.
        case kQVForeignPrimitiveTypeBool:
        case kQVForeignPrimitiveTypeUInt8:
            return &ffi_type_uint8;
        case kQVForeignPrimitiveTypeSInt8:
            return &ffi_type_sint8;
        case kQVForeignPrimitiveTypeUInt16:
            return &ffi_type_uint16;
        case kQVForeignPrimitiveTypeSInt16:
            return &ffi_type_sint16;
        case kQVForeignPrimitiveTypeUInt32:
            return &ffi_type_uint32;
        case kQVForeignPrimitiveTypeSInt32:
            return &ffi_type_sint32;
        case kQVForeignPrimitiveTypeUInt64:
            return &ffi_type_uint64;
        case kQVForeignPrimitiveTypeSInt64:
            return &ffi_type_sint64;
        case kQVForeignPrimitiveTypeFloat:
            return &ffi_type_float;
        case kQVForeignPrimitiveTypeDouble:
            return &ffi_type_double;
        case kQVForeignPrimitiveTypePointer:
            return &ffi_type_pointer;
        default:
            return nullptr;
    }
}

namespace {

// One code lays out as its shared primitive type; any other count as a structure type the
// description owns (libffi fills in its size and alignment when a call is prepared).
bool ComputeLayoutType(const QVForeignTypeDescriptor& descriptor, ffi_type*& r_layout) {
    // The codes are all checked before anything is allocated, so this failure has nothing to free
    // and the fill loop below cannot store a null in the middle of the elements.
    for (uint32_t i = 0; i < descriptor.layout_size; ++i)
        if (QVForeignPrimitiveGetLayoutType(descriptor.layout[i]) == nullptr)
            return QVErrorThrowGeneric(QVSTR("invalid foreign layout"));
    if (descriptor.layout_size == 1) {
        r_layout = QVForeignPrimitiveGetLayoutType(descriptor.layout[0]);
        return true;
    }
    void* block;
    if (!QVMemoryNew(sizeof(ffi_type), block)) return false;
    auto layout = static_cast<ffi_type*>(block);
    void* elements;
    // libffi finds the end of a structure's elements by a null pointer, hence the extra slot. The
    // loop below does not write it, so the null comes from the allocation. A layout of a 32-bit
    // integer and a double takes three slots: the two primitives and the null.
    if (!QVMemoryNewArrayNoCount(descriptor.layout_size + 1, sizeof(ffi_type*), elements)) {
        QVMemoryDelete(layout);
        return false;
    }
    layout->type = FFI_TYPE_STRUCT;
    layout->elements = static_cast<ffi_type**>(elements);
    for (uint32_t i = 0; i < descriptor.layout_size; ++i)
        layout->elements[i] = QVForeignPrimitiveGetLayoutType(descriptor.layout[i]);
    r_layout = layout;
    return true;
}

// Undoes ComputeLayoutType. It needs only the layout size, not the codes, to tell a shared
// primitive from an owned structure.
void FreeLayoutType(const QVForeignTypeDescriptor& descriptor, ffi_type* layout) {
    // A null layout belongs to a record whose creation failed early. With a single code the
    // pointer is one of libffi's own static objects, so freeing it would be wrong.
    if (layout == nullptr || descriptor.layout_size == 1) return;
    QVMemoryDeleteArray(layout->elements);
    QVMemoryDelete(layout);
}

// ---- Creation helpers ---------------------------------------------------------------------

bool CreateHandler(const QVHandlerTypeFieldInfo* fields, int32_t count, QVTypeInfoRef return_type,
                   uint32_t flags, QVTypeInfoRef& r_type) {
    uint32_t entries = 0;
    if (count < 0) {
        // A negative count means the array ends at the first entry with a null type; otherwise
        // exactly that many entries are read and no terminator is needed.
        while (fields[entries].type != nullptr)
            ++entries;
    } else {
        entries = uint32_t(count);
    }
    uint32_t parameters = entries;
    // A variadic marker is accepted only as the last of two or more entries. It becomes a flag and
    // is left out of the stored parameters: with two ordinary entries and a marker, entries is 3
    // and parameters is 2. Checking before the record is allocated means a bad signature has
    // nothing to release.
    for (uint32_t i = 0; i < entries; ++i) {
        if (fields[i].mode != kQVHandlerTypeFieldModeVariadic) continue;
        if (i == 0 || i + 1 != entries)
            return QVErrorThrowGeneric(
                QVSTR("Variadic parameter cannot be first, and must be last"));
        flags |= kFlagVariadic;
        parameters = entries - 1;
    }
    HandlerTypeRecord* record;
    if (!Allocate(kQVTypeInfoKindHandler, record)) return false;
    void* block;
    if (!QVMemoryNewArrayNoCount(parameters, sizeof(HandlerParameter), block)) {
        // The parameter count is still zero here, so destroying the record does not walk an array
        // that was never made.
        QVValueRelease(RefOf(record));
        return false;
    }
    // Set before interning because equality compares these flags: the same parameters with another
    // flag must give another type.
    record->header.flags |= flags;
    record->parameters = static_cast<HandlerParameter*>(block);
    record->parameter_count = parameters;
    // The padding is not written here. Its zero has to come from the allocation, or equal
    // signatures would hash differently and fail to be interned as one.
    for (uint32_t i = 0; i < parameters; ++i) {
        record->parameters[i].type = QVValueRetain(fields[i].type);
        record->parameters[i].mode = fields[i].mode;
    }
    record->return_type = RetainOrNull(return_type);
    return Intern(record, r_type);
}

template <typename Make>
bool CreateNamed(QVNameRef name, QVTypeInfoRef& r_type, Make&& make) {
    // Makes the description first, then the name, then joins them. The name may already belong to
    // a live type, since named types are interned; if that one is bound, the bind fails and so
    // does the whole call. A second definition of a name therefore never replaces the first.
    QVTypeInfoRef inner;
    if (!make(inner)) return false;
    QVTypeInfoRef named;
    if (!QVNamedTypeInfoCreate(name, named)) {
        QVValueRelease(inner);
        return false;
    }
    bool bound = QVNamedTypeInfoBind(named, inner);
    // Binding took its own reference, so this one is dropped whether or not the bind succeeded.
    QVValueRelease(inner);
    if (!bound) {
        // Gives back only the reference obtained above; a type of that name which others hold
        // stays alive with its binding.
        QVValueRelease(named);
        return false;
    }
    r_type = named;
    return true;
}

// ---- Conformance --------------------------------------------------------------------------

// The base of a foreign or custom description, or null for another kind.
QVTypeInfoRef BaseOfKind(QVTypeInfoRef type, uint8_t kind) {
    // Null is accepted because looking through an unbound named type yields null. A base of
    // another kind ends the chain in the same way.
    if (type == nullptr || KindOf(type) != kind) return nullptr;
    if (kind == kQVTypeInfoKindForeign) return As<ForeignTypeRecord>(type)->descriptor.basetype;
    return As<CustomTypeRecord>(type)->base;
}

// Walks the chain of base types from `type` (following one named binding at each step) and
// answers whether it meets `named` before the null type.
bool BaseChainReaches(QVTypeInfoRef type, uint8_t kind, QVTypeInfoRef named) {
    QVTypeInfoRef current = type;
    // Null and the undefined type both mark the end of a chain. Stopping at null before comparing
    // also means that a null target, which an unnamed type has for its name, is not matched.
    while (current != nullptr && current != kQVNullTypeInfo) {
        // The comparison comes before the binding is followed, because the target is itself a
        // named type. If foreign type F has the named type B as its base, F fails the test, its
        // base B becomes current, and B matches.
        if (current == named) return true;
        current = BaseOfKind(QVTypeInfoSkipNamed(current), kind);
    }
    return false;
}

QVTypeInfoRef BridgeOf(QVTypeInfoRef foreign) {
    return As<ForeignTypeRecord>(foreign)->descriptor.bridgetype;
}

bool HandlerConforms(QVTypeInfoRef source, QVTypeInfoRef target) {
    if (KindOf(target) != kQVTypeInfoKindHandler) return false;
    auto s = As<HandlerTypeRecord>(source);
    auto t = As<HandlerTypeRecord>(target);
    // Parameters are compared by position, so the counts have to agree before the loop may index
    // both arrays with one counter.
    if (s->parameter_count != t->parameter_count) return false;
    if (!QVTypeInfoConforms(s->return_type, t->return_type)) return false;
    for (uint32_t i = 0; i < s->parameter_count; ++i) {
        QVHandlerTypeFieldMode mode = s->parameters[i].mode;
        if (mode != t->parameters[i].mode) return false;
        // An in parameter is tested from source to target and an out parameter from target to
        // source. An inout parameter passes through both tests, so its two types must conform each
        // way.
        if (mode != kQVHandlerTypeFieldModeOut &&
            !QVTypeInfoConforms(s->parameters[i].type, t->parameters[i].type))
            return false;
        if (mode != kQVHandlerTypeFieldModeIn &&
            !QVTypeInfoConforms(t->parameters[i].type, s->parameters[i].type))
            return false;
    }
    return true;
}

// ---- Call interfaces ----------------------------------------------------------------------

// The named type that keeps a type from resolving: aliases and optionals lead to it.
QVTypeInfoRef UnboundNamedOf(QVTypeInfoRef type) {
    // The break statements leave the switch, not the loop, so the walk goes on through aliases and
    // optionals until another kind turns up. It is meant for a type that has just failed to
    // resolve, where the first named type on that path is the unbound one.
    for (;;) {
        switch (KindOf(type)) {
            case kQVTypeInfoKindAlias:
                type = As<AliasTypeRecord>(type)->target;
                break;
            case kQVTypeInfoKindOptional:
                type = As<OptionalTypeRecord>(type)->base;
                break;
            default:
                return type;
        }
    }
}

}  // namespace

// Resolution fails for one reason, an unbound named type, but its own error does not say which.
// The second walk finds that type so that the error can name it.
bool QVTypeInfoResolveOrThrowUnbound(QVTypeInfoRef type, QVResolvedTypeInfo& r_resolved) {
    if (QVTypeInfoResolve(type, r_resolved)) return true;
    return QVErrorThrowUnboundType(UnboundNamedOf(type));
}

namespace {

// Fills the array handed to libffi, return type first. The named types in the signature must be
// bound by the time this runs. The array is stored on the handler only when complete, so a failure
// leaves the cache null and a later call starts again.
bool BuildLayoutTypes(HandlerTypeRecord* handler) {
    void* block;
    if (!QVMemoryNewArrayNoCount(handler->parameter_count + 1, sizeof(ffi_type*), block))
        return false;
    auto types = static_cast<ffi_type**>(block);
    QVResolvedTypeInfo resolved;
    if (!QVTypeInfoResolveOrThrowUnbound(handler->return_type, resolved)) {
        QVMemoryDeleteArray(types);
        return false;
    }
    // The undefined type is recognised by its name and becomes void. Foreign results use their own
    // layout, and any other value comes back as a pointer.
    if (resolved.named_type == kQVNullTypeInfo)
        types[0] = &ffi_type_void;
    else if (QVTypeInfoIsForeign(resolved.type))
        types[0] = QVForeignTypeInfoGetLayoutType(resolved.type);
    else
        types[0] = &ffi_type_pointer;
    for (uint32_t i = 0; i < handler->parameter_count; ++i) {
        if (!QVTypeInfoResolveOrThrowUnbound(handler->parameters[i].type, resolved)) {
            QVMemoryDeleteArray(types);
            return false;
        }
        // Only a foreign type in an in parameter is laid out by value. Out and inout parameters
        // are passed by address whatever their type, and other values are references, so both are
        // pointers. An in parameter of a foreign double uses the double layout; as inout it uses
        // the pointer layout.
        bool passed_as_value = handler->parameters[i].mode == kQVHandlerTypeFieldModeIn &&
                               QVTypeInfoIsForeign(resolved.type);
        types[i + 1] =
            passed_as_value ? QVForeignTypeInfoGetLayoutType(resolved.type) : &ffi_type_pointer;
    }
    handler->layout_types = types;
    return true;
}

// ---- Built-in types -----------------------------------------------------------------------

bool BuiltinNamedTypeInfoCreate(uint8_t kind, const char* name, QVTypeInfoRef& r_type) {
    // The type holds its name, made plainly rather than kept among the literals.
    QVAutoNameRef type_name;
    if (!QVNameCreateWithNativeChars(name, std::strlen(name), type_name.Out())) return false;
    return CreateNamed(type_name, r_type, [kind](QVTypeInfoRef& r_inner) {
        return QVBuiltinTypeInfoCreate(kind, r_inner);
    });
}

// Holds the address of the global rather than its value, since the globals are still null when the
// table is formed and are filled through it at start-up.
struct BuiltinEntry {
    QVTypeInfoRef* variable;
    const char* name;
    uint8_t kind;
};

// Start-up and shut-down both walk this table, so a built-in type added here is created and
// released without further code. Note that the list kind is named stringlist, while the proper
// list kind has the plain name list.
constexpr BuiltinEntry kBuiltins[] = {
    {&kQVNullTypeInfo, "tessaly.lang.undefined", kQVTypeInfoKindNull},
    {&kQVBooleanTypeInfo, "tessaly.lang.boolean", kQVTypeInfoKindBoolean},
    {&kQVNumberTypeInfo, "tessaly.lang.number", kQVTypeInfoKindNumber},
    {&kQVStringTypeInfo, "tessaly.lang.string", kQVTypeInfoKindString},
    {&kQVNameTypeInfo, "tessaly.lang.name", kQVTypeInfoKindName},
    {&kQVDataTypeInfo, "tessaly.lang.data", kQVTypeInfoKindData},
    {&kQVArrayTypeInfo, "tessaly.lang.array", kQVTypeInfoKindArray},
    {&kQVListTypeInfo, "tessaly.lang.stringlist", kQVTypeInfoKindList},
    {&kQVSetTypeInfo, "tessaly.lang.set", kQVTypeInfoKindSet},
    {&kQVProperListTypeInfo, "tessaly.lang.list", kQVTypeInfoKindProperList},
    {&kQVAnyTypeInfo, "tessaly.lang.any", kQVTypeInfoKindAny},
};

}  // namespace

// The value core reaches these functions through this table. Equality and hash must be changed
// together: equal descriptions that hash differently would no longer be found as one when
// interned.
const QVValueKindOperations kQVTypeInfoKindOperations = {
    QVTypeInfoDestroy, nullptr, QVTypeInfoIsEqualTo, QVTypeInfoHash, QVTypeInfoCopyDescription};

extern "C" {

// ---- Start-up and shut-down ---------------------------------------------------------------

bool QVTypeInfoInitialize(void) {
    // Stops at the first failure with the earlier variables already set.
    for (const BuiltinEntry& entry : kBuiltins)
        if (!BuiltinNamedTypeInfoCreate(entry.kind, entry.name, *entry.variable)) return false;
    return true;
}

void QVTypeInfoFinalize(void) {
    for (const BuiltinEntry& entry : kBuiltins) {
        // Drops the reference taken at start-up and clears the variable, so nothing reads a stale
        // pointer through it. A type still referenced elsewhere lives on until that reference
        // goes.
        QVValueRelease(*entry.variable);
        *entry.variable = nullptr;
    }
}

// This function and the ones after it return the current value of the matching variable without
// adding a reference.
QVTypeInfoRef QVNullTypeInfo(void) {
    return kQVNullTypeInfo;
}
QVTypeInfoRef QVBooleanTypeInfo(void) {
    return kQVBooleanTypeInfo;
}
QVTypeInfoRef QVNumberTypeInfo(void) {
    return kQVNumberTypeInfo;
}
QVTypeInfoRef QVStringTypeInfo(void) {
    return kQVStringTypeInfo;
}
QVTypeInfoRef QVNameTypeInfo(void) {
    return kQVNameTypeInfo;
}
QVTypeInfoRef QVDataTypeInfo(void) {
    return kQVDataTypeInfo;
}
QVTypeInfoRef QVArrayTypeInfo(void) {
    return kQVArrayTypeInfo;
}
QVTypeInfoRef QVListTypeInfo(void) {
    return kQVListTypeInfo;
}
QVTypeInfoRef QVSetTypeInfo(void) {
    return kQVSetTypeInfo;
}
QVTypeInfoRef QVProperListTypeInfo(void) {
    return kQVProperListTypeInfo;
}
QVTypeInfoRef QVAnyTypeInfo(void) {
    return kQVAnyTypeInfo;
}

// ---- Creation -----------------------------------------------------------------------------

bool QVBuiltinTypeInfoCreate(uint8_t kind, QVTypeInfoRef& r_type) {
    QVValueHeader* record;
    if (!Allocate(kind, record)) return false;
    return Intern(record, r_type);
}

bool QVAliasTypeInfoCreate(QVNameRef name, QVTypeInfoRef target, QVTypeInfoRef& r_type) {
    AliasTypeRecord* record;
    // The name is checked before the allocation, so a missing one fails with an error pending and
    // no record to release.
    if (!Given(name) || !Allocate(kQVTypeInfoKindAlias, record)) return false;
    record->name = QVValueRetain(name);
    record->target = QVValueRetain(target);
    return Intern(record, r_type);
}

// The new type starts unbound. Asking again for a live name, in any letter case, returns the
// existing type with whatever binding it has; an empty name gives a new type each time.
bool QVNamedTypeInfoCreate(QVNameRef name, QVTypeInfoRef& r_type) {
    NamedTypeRecord* record;
    if (!Given(name) || !Allocate(kQVTypeInfoKindNamed, record)) return false;
    record->name = QVValueRetain(name);
    return Intern(record, r_type);
}

bool QVOptionalTypeInfoCreate(QVTypeInfoRef base, QVTypeInfoRef& r_type) {
    // An optional of an optional is the same type, returned with a reference of its own. Only a
    // direct optional is caught here; one reached through an alias stays nested, and resolution
    // sets the same flag once more.
    if (QVTypeInfoIsOptional(base)) {
        r_type = QVValueRetain(base);
        return true;
    }
    OptionalTypeRecord* record;
    if (!Allocate(kQVTypeInfoKindOptional, record)) return false;
    record->base = QVValueRetain(base);
    return Intern(record, r_type);
}

bool QVRecordTypeInfoCreate(const QVRecordTypeFieldInfo* fields, int32_t count,
                            QVTypeInfoRef& r_type) {
    uint32_t field_count = 0;
    // A negative count means the array ends at the first entry whose name is null.
    if (count < 0) {
        while (fields[field_count].name != nullptr)
            ++field_count;
    } else {
        field_count = uint32_t(count);
    }
    RecordTypeRecord* record;
    if (!Allocate(kQVTypeInfoKindRecord, record)) return false;
    void* block;
    if (!QVMemoryNewArrayNoCount(field_count, sizeof(QVRecordTypeFieldInfo), block)) {
        QVValueRelease(RefOf(record));
        return false;
    }
    record->fields = static_cast<QVRecordTypeFieldInfo*>(block);
    // The count is set only once the array is in place, because destruction uses it to decide how
    // many entries to release.
    record->field_count = field_count;
    for (uint32_t i = 0; i < field_count; ++i) {
        record->fields[i].name = QVValueRetain(fields[i].name);
        record->fields[i].type = QVValueRetain(fields[i].type);
    }
    return Intern(record, r_type);
}

bool QVHandlerTypeInfoCreate(const QVHandlerTypeFieldInfo* fields, int32_t count,
                             QVTypeInfoRef return_type, QVTypeInfoRef& r_type) {
    return CreateHandler(fields, count, return_type, 0, r_type);
}

bool QVForeignHandlerTypeInfoCreate(const QVHandlerTypeFieldInfo* fields, int32_t count,
                                    QVTypeInfoRef return_type, QVTypeInfoRef& r_type) {
    return CreateHandler(fields, count, return_type, kFlagForeignHandler, r_type);
}

// The domain and message are matched by pointer when interning, so the same two objects give the
// same type back.
bool QVErrorTypeInfoCreate(QVNameRef domain, QVStringRef message, QVTypeInfoRef& r_type) {
    ErrorTypeRecord* record;
    if (!Given(domain) || !Given(message) || !Allocate(kQVTypeInfoKindError, record)) return false;
    record->domain = QVValueRetain(domain);
    record->message = QVValueRetain(message);
    return Intern(record, r_type);
}

bool QVCustomTypeInfoCreate(QVTypeInfoRef base, const QVValueCustomCallbacks* callbacks,
                            QVTypeInfoRef& r_type) {
    CustomTypeRecord* record;
    if (!Allocate(kQVTypeInfoKindCustom, record)) return false;
    std::memcpy(&record->callbacks, callbacks, sizeof record->callbacks);
    record->base = RetainOrNull(base);
    return Intern(record, r_type);
}

bool QVForeignTypeInfoCreate(const QVForeignTypeDescriptor* descriptor, QVTypeInfoRef& r_type) {
    ForeignTypeRecord* record;
    if (!Allocate(kQVTypeInfoKindForeign, record)) return false;
    void* layout;
    // An empty layout still gets a block of its own, so destruction can free the pointer without a
    // special case.
    bool copied = descriptor->layout_size == 0
                      ? QVMemoryAllocate(0, layout)
                      : QVMemoryAllocateCopy(descriptor->layout, descriptor->layout_size, layout);
    if (!copied) {
        QVValueRelease(RefOf(record));
        return false;
    }
    QVForeignTypeDescriptor& copy = record->descriptor;
    // This copies the caller's pointers as well, so the next lines replace the layout with the
    // owned copy and take a reference to each related type. Nothing in between may return early:
    // destroying the record at that stage would release references it does not hold.
    copy = *descriptor;
    copy.layout = static_cast<const QVForeignPrimitiveType*>(layout);
    copy.basetype = RetainOrNull(descriptor->basetype);
    copy.bridgetype = RetainOrNull(descriptor->bridgetype);
    copy.promotedtype = RetainOrNull(descriptor->promotedtype);
    // On failure the layout type is still null, so the release frees the copied layout and the
    // three references and skips the structure type.
    if (!ComputeLayoutType(copy, record->layout_type)) {
        QVValueRelease(RefOf(record));
        return false;
    }
    return Intern(record, r_type);
}

// Like the other two named creators below, this fails when the name is already bound, even if the
// description would be the same.
bool QVNamedErrorTypeInfoCreate(QVNameRef name, QVNameRef domain, QVStringRef message,
                                QVTypeInfoRef& r_type) {
    return CreateNamed(name, r_type, [&](QVTypeInfoRef& r_inner) {
        return QVErrorTypeInfoCreate(domain, message, r_inner);
    });
}

bool QVNamedCustomTypeInfoCreate(QVNameRef name, QVTypeInfoRef base,
                                 const QVValueCustomCallbacks* callbacks, QVTypeInfoRef& r_type) {
    return CreateNamed(name, r_type, [&](QVTypeInfoRef& r_inner) {
        return QVCustomTypeInfoCreate(base, callbacks, r_inner);
    });
}

bool QVNamedForeignTypeInfoCreate(QVNameRef name, const QVForeignTypeDescriptor* descriptor,
                                  QVTypeInfoRef& r_type) {
    return CreateNamed(name, r_type, [&](QVTypeInfoRef& r_inner) {
        return QVForeignTypeInfoCreate(descriptor, r_inner);
    });
}

// ---- Named types --------------------------------------------------------------------------

QVNameRef QVNamedTypeInfoGetName(QVTypeInfoRef type) {
    return As<NamedTypeRecord>(type)->name;
}

bool QVNamedTypeInfoIsBound(QVTypeInfoRef type) {
    return As<NamedTypeRecord>(type)->bound != nullptr;
}

// The result is null for an unbound type and carries no reference; it stays valid while the
// binding or another owner holds it.
QVTypeInfoRef QVNamedTypeInfoGetBoundTypeInfo(QVTypeInfoRef type) {
    return As<NamedTypeRecord>(type)->bound;
}

// A type holds one binding at a time. Binding again is an error, even to the same target, until it
// has been unbound.
bool QVNamedTypeInfoBind(QVTypeInfoRef type, QVTypeInfoRef target) {
    auto named = As<NamedTypeRecord>(type);
    if (named->bound != nullptr) {
        // What names the target: the name of a named type or alias, the domain of an error
        // type, the base of an optional, and otherwise the target itself.
        QVValueRef target_name = target;
        if (QVTypeInfoIsNamed(target))
            target_name = As<NamedTypeRecord>(target)->name;
        else if (QVTypeInfoIsAlias(target))
            target_name = As<AliasTypeRecord>(target)->name;
        else if (QVTypeInfoIsError(target))
            target_name = As<ErrorTypeRecord>(target)->domain;
        else if (QVTypeInfoIsOptional(target))
            target_name = As<OptionalTypeRecord>(target)->base;
        return QVErrorThrowGenericWithMessage(
            QVSTR("Can't bind typeinfo %{name}: already bound to %{self}"), "name", target_name,
            "self", named->name, nullptr);
    }
    named->bound = QVValueRetain(target);
    return true;
}

bool QVNamedTypeInfoUnbind(QVTypeInfoRef type) {
    auto named = As<NamedTypeRecord>(type);
    if (named->bound == nullptr) return ThrowNotBound("Can't unbind typeinfo: not bound");
    QVValueRelease(named->bound);
    named->bound = nullptr;
    return true;
}

// Follows one step and hands out the binding without a reference. The result may itself be an
// alias or a named type; QVNamedTypeInfoGetBoundTypeInfo gives the same answer without throwing
// when unbound.
bool QVNamedTypeInfoResolve(QVTypeInfoRef type, QVTypeInfoRef& r_bound) {
    auto named = As<NamedTypeRecord>(type);
    if (named->bound == nullptr) return ThrowNotBound("Can't resolve typeinfo: not bound");
    r_bound = named->bound;
    return true;
}

// ---- Kind tests ---------------------------------------------------------------------------

bool QVTypeInfoIsAlias(QVTypeInfoRef type) {
    // The kind tests look at the description itself and follow nothing. A named type bound to a
    // record is named and not a record, so look through the name first when the bound kind
    // matters.
    return KindOf(type) == kQVTypeInfoKindAlias;
}
bool QVTypeInfoIsNamed(QVTypeInfoRef type) {
    return KindOf(type) == kQVTypeInfoKindNamed;
}
bool QVTypeInfoIsOptional(QVTypeInfoRef type) {
    return KindOf(type) == kQVTypeInfoKindOptional;
}
bool QVTypeInfoIsRecord(QVTypeInfoRef type) {
    return KindOf(type) == kQVTypeInfoKindRecord;
}
bool QVTypeInfoIsHandler(QVTypeInfoRef type) {
    return KindOf(type) == kQVTypeInfoKindHandler;
}
bool QVTypeInfoIsError(QVTypeInfoRef type) {
    return KindOf(type) == kQVTypeInfoKindError;
}
bool QVTypeInfoIsForeign(QVTypeInfoRef type) {
    return KindOf(type) == kQVTypeInfoKindForeign;
}
bool QVTypeInfoIsCustom(QVTypeInfoRef type) {
    return KindOf(type) == kQVTypeInfoKindCustom;
}

// ---- Accessors ----------------------------------------------------------------------------

QVNameRef QVAliasTypeInfoGetName(QVTypeInfoRef type) {
    // Expects the alias itself, as the alias and optional accessors do not look through a named
    // type. The results of these accessors are borrowed from the type.
    return As<AliasTypeRecord>(type)->name;
}
QVTypeInfoRef QVAliasTypeInfoGetTarget(QVTypeInfoRef type) {
    return As<AliasTypeRecord>(type)->target;
}
QVTypeInfoRef QVOptionalTypeInfoGetBaseTypeInfo(QVTypeInfoRef type) {
    return As<OptionalTypeRecord>(type)->base;
}
// Accepts a record type or a named type bound to one, like most accessors below.
uint32_t QVRecordTypeInfoGetFieldCount(QVTypeInfoRef type) {
    return AsSkippingNamed<RecordTypeRecord>(type)->field_count;
}
// The index is not checked; it must be below the field count.
QVNameRef QVRecordTypeInfoGetFieldName(QVTypeInfoRef type, uint32_t index) {
    return AsSkippingNamed<RecordTypeRecord>(type)->fields[index].name;
}
QVTypeInfoRef QVRecordTypeInfoGetFieldType(QVTypeInfoRef type, uint32_t index) {
    return AsSkippingNamed<RecordTypeRecord>(type)->fields[index].type;
}
// Takes the record description itself. Unlike QVRecordTypeInfoGetFieldCount it does not look
// through a named type.
uint32_t QVRecordTypeInfoFieldCount(QVTypeInfoRef type) {
    return As<RecordTypeRecord>(type)->field_count;
}
bool QVHandlerTypeInfoIsForeign(QVTypeInfoRef type) {
    return (FlagsOf(QVTypeInfoSkipNamed(type)) & kFlagForeignHandler) != 0;
}
bool QVHandlerTypeInfoIsVariadic(QVTypeInfoRef type) {
    return (FlagsOf(QVTypeInfoSkipNamed(type)) & kFlagVariadic) != 0;
}
QVTypeInfoRef QVHandlerTypeInfoGetReturnType(QVTypeInfoRef type) {
    return AsSkippingNamed<HandlerTypeRecord>(type)->return_type;
}
// A variadic marker is not counted, so a handler declared with two parameters and a marker answers
// 2; QVHandlerTypeInfoIsVariadic tells the two signatures apart.
uint32_t QVHandlerTypeInfoGetParameterCount(QVTypeInfoRef type) {
    return AsSkippingNamed<HandlerTypeRecord>(type)->parameter_count;
}
QVHandlerTypeFieldMode QVHandlerTypeInfoGetParameterMode(QVTypeInfoRef type, uint32_t index) {
    return AsSkippingNamed<HandlerTypeRecord>(type)->parameters[index].mode;
}
QVTypeInfoRef QVHandlerTypeInfoGetParameterType(QVTypeInfoRef type, uint32_t index) {
    return AsSkippingNamed<HandlerTypeRecord>(type)->parameters[index].type;
}
QVNameRef QVErrorTypeInfoGetDomain(QVTypeInfoRef type) {
    return AsSkippingNamed<ErrorTypeRecord>(type)->domain;
}
QVStringRef QVErrorTypeInfoGetMessage(QVTypeInfoRef type) {
    return AsSkippingNamed<ErrorTypeRecord>(type)->message;
}
const QVValueCustomCallbacks* QVCustomTypeInfoGetCallbacks(QVTypeInfoRef type) {
    return &AsSkippingNamed<CustomTypeRecord>(type)->callbacks;
}
QVTypeInfoRef QVCustomTypeInfoGetBaseTypeInfo(QVTypeInfoRef type) {
    return AsSkippingNamed<CustomTypeRecord>(type)->base;
}
const QVForeignTypeDescriptor* QVForeignTypeInfoGetDescriptor(QVTypeInfoRef type) {
    return &AsSkippingNamed<ForeignTypeRecord>(type)->descriptor;
}
ffi_type* QVForeignTypeInfoGetLayoutType(QVTypeInfoRef type) {
    return AsSkippingNamed<ForeignTypeRecord>(type)->layout_type;
}

// Follows a single binding, so the result can be another named type, and it is null when the type
// is unbound. Other kinds come back unchanged, and no reference is added.
QVTypeInfoRef QVTypeInfoSkipNamed(QVTypeInfoRef type) {
    if (KindOf(type) == kQVTypeInfoKindNamed) return As<NamedTypeRecord>(type)->bound;
    return type;
}

// ---- Resolution, conformance, defaults ----------------------------------------------------

bool QVTypeInfoResolve(QVTypeInfoRef type, QVResolvedTypeInfo& r_resolved) {
    // Aliases are transparent and leave no trace in the result. They go first because an alias may
    // lead to a named type or an optional, which the tests below then handle.
    while (QVTypeInfoIsAlias(type))
        type = As<AliasTypeRecord>(type)->target;
    if (QVTypeInfoIsNamed(type)) {
        QVTypeInfoRef bound = As<NamedTypeRecord>(type)->bound;
        if (bound == nullptr) return ThrowNotBound("Can't resolve typeinfo: not bound");
        // Resolution stops at the first named type and reports both it and its binding, which is
        // not followed further. For kQVNumberTypeInfo the result is that type as the name and the
        // unnamed number description as the type.
        r_resolved = QVResolvedTypeInfo{0, type, bound};
        return true;
    }
    if (QVTypeInfoIsOptional(type)) {
        // The base is resolved first because that call overwrites the whole result; setting the
        // flag earlier would lose it. An optional of kQVStringTypeInfo gives the string name, the
        // string description and the optional flag.
        if (!QVTypeInfoResolve(As<OptionalTypeRecord>(type)->base, r_resolved)) return false;
        r_resolved.flags |= kQVResolvedTypeInfoFlagOptional;
        return true;
    }
    r_resolved = QVResolvedTypeInfo{0, nullptr, type};
    return true;
}

bool QVTypeInfoConforms(QVTypeInfoRef source, QVTypeInfoRef target) {
    // Identical types conform without being resolved, so this holds even for an unbound one. For
    // different types, false can also mean that one of them is unbound, and then an error has been
    // thrown.
    if (source == target) return true;
    QVResolvedTypeInfo resolved_source, resolved_target;
    if (!QVTypeInfoResolve(source, resolved_source) || !QVTypeInfoResolve(target, resolved_target))
        return false;
    return QVResolvedTypeInfoConforms(resolved_source, resolved_target);
}

bool QVResolvedTypeInfoConforms(const QVResolvedTypeInfo& source,
                                const QVResolvedTypeInfo& target) {
    QVTypeInfoRef sn = source.named_type, sc = source.type;
    QVTypeInfoRef tn = target.named_type, tc = target.type;
    // Conformance goes mainly by name. The null check keeps two unnamed types from passing as
    // equal because neither has a name. This also settles undefined against undefined before the
    // rule below.
    if (sn != nullptr && sn == tn) return true;
    // A null value conforms to an optional target and to nothing else.
    if (sn == kQVNullTypeInfo) return (target.flags & kQVResolvedTypeInfoFlagOptional) != 0;
    // Has to come after the null rule: a null value must not slip into a plain any, while an
    // optional any has accepted it already.
    if (tn == kQVAnyTypeInfo) return true;
    if (QVTypeInfoIsForeign(sc)) {
        // The undefined type as a bridge means that there is none, so it must not count as
        // something two types share. With a real bridge, a foreign type conforms to another with
        // the same bridge and to the bridge type itself. Failing that, one of its base types has
        // to be the target.
        QVTypeInfoRef bridge = BridgeOf(sc);
        if (QVTypeInfoIsForeign(tc) && bridge != kQVNullTypeInfo && bridge == BridgeOf(tc))
            return true;
        if (bridge != kQVNullTypeInfo && bridge == tn) return true;
        return BaseChainReaches(sc, kQVTypeInfoKindForeign, tn);
    }
    // The source is not foreign here, so it can enter a foreign type only as exactly the type that
    // one bridges to.
    if (QVTypeInfoIsForeign(tc)) return BridgeOf(tc) != kQVNullTypeInfo && BridgeOf(tc) == sn;
    switch (KindOf(sc)) {
        // Records conform by name alone, which was tested above; having the same fields is not
        // enough.
        case kQVTypeInfoKindRecord:
            return false;
        case kQVTypeInfoKindCustom:
            return BaseChainReaches(sc, kQVTypeInfoKindCustom, tn);
        case kQVTypeInfoKindHandler:
            return HandlerConforms(sc, tc);
        // Built-in kinds end here as well: when their names match they were accepted at the top,
        // so what arrives is a mismatch.
        default:
            return false;
    }
}

// Follows aliases and bindings to the end, unlike QVTypeInfoResolve, which stops after one
// binding. The result is a shared constant without a new reference. Null means there is no default
// or the type is unbound, and no error is thrown for either.
QVValueRef QVTypeInfoGetDefault(QVTypeInfoRef type) {
    for (;;) {
        if (QVTypeInfoIsAlias(type)) {
            type = As<AliasTypeRecord>(type)->target;
        } else if (QVTypeInfoIsNamed(type)) {
            type = As<NamedTypeRecord>(type)->bound;
            if (type == nullptr) return nullptr;
        } else {
            break;
        }
    }
    switch (KindOf(type)) {
        case kQVTypeInfoKindNull:
        // An optional starts out as null whatever its base is.
        case kQVTypeInfoKindOptional:
            return kQVNull;
        case kQVTypeInfoKindBoolean:
            return kQVFalse;
        case kQVTypeInfoKindNumber:
            return kQVZero;
        case kQVTypeInfoKindName:
            return kQVEmptyName;
        case kQVTypeInfoKindString:
            return kQVEmptyString;
        case kQVTypeInfoKindData:
            return kQVEmptyData;
        case kQVTypeInfoKindArray:
            return kQVEmptyArray;
        case kQVTypeInfoKindList:
            return kQVEmptyList;
        case kQVTypeInfoKindSet:
            return kQVEmptySet;
        case kQVTypeInfoKindProperList:
            return kQVEmptyProperList;
        default:
            // Any, custom, record, handler, error and foreign types have no default.
            return nullptr;
    }
}

bool QVHandlerTypeInfoGetLayoutType(QVTypeInfoRef type, uint32_t abi, ffi_cif*& r_cif) {
    auto handler = AsSkippingNamed<HandlerTypeRecord>(type);
    // The cache is searched by the caller's ABI value, before translation. The default code 1 and
    // libffi's own number for the same convention therefore get separate entries.
    for (CallInterface* entry = handler->interfaces; entry != nullptr; entry = entry->next) {
        if (entry->abi == abi) {
            r_cif = &entry->cif;
            return true;
        }
    }
    // The layout types do not depend on the ABI, so one array serves every interface of this
    // handler.
    if (handler->layout_types == nullptr && !BuildLayoutTypes(handler)) return false;
    void* block;
    if (!QVMemoryNew(sizeof(CallInterface), block)) return false;
    auto entry = static_cast<CallInterface*>(block);
    // libffi keeps the pointer to the argument types instead of copying them, so the array must
    // live as long as the interface. Both belong to the handler and go together when it is
    // destroyed.
    if (ffi_prep_cif(&entry->cif, LibffiAbi(abi), handler->parameter_count,
                     handler->layout_types[0], handler->layout_types + 1) != FFI_OK) {
        // The entry is not in the list yet, so it can be freed directly. The layout types stay for
        // the next attempt.
        QVMemoryDelete(entry);
        return QVErrorThrowGeneric(QVSTR("unexpected libffi failure"));
    }
    // Linked in only after libffi has accepted it, so a search of the list cannot return a
    // half-prepared interface.
    entry->abi = abi;
    entry->next = handler->interfaces;
    handler->interfaces = entry;
    r_cif = &entry->cif;
    return true;
}

// ---- Value-core entries -------------------------------------------------------------------

void QVTypeInfoDestroy(QVValueRef value) {
    auto type = static_cast<QVTypeInfoRef>(value);
    switch (KindOf(type)) {
        case kQVTypeInfoKindCustom:
            QVValueRelease(As<CustomTypeRecord>(type)->base);
            break;
        case kQVTypeInfoKindRecord: {
            auto record = As<RecordTypeRecord>(type);
            for (uint32_t i = 0; i < record->field_count; ++i) {
                QVValueRelease(record->fields[i].name);
                QVValueRelease(record->fields[i].type);
            }
            QVMemoryDeleteArray(record->fields);
            break;
        }
        case kQVTypeInfoKindHandler: {
            auto handler = As<HandlerTypeRecord>(type);
            for (uint32_t i = 0; i < handler->parameter_count; ++i)
                QVValueRelease(handler->parameters[i].type);
            QVValueRelease(handler->return_type);
            QVMemoryDeleteArray(handler->parameters);
            QVMemoryDeleteArray(handler->layout_types);
            while (handler->interfaces != nullptr) {
                // The link is read before the entry that holds it is freed.
                CallInterface* next = handler->interfaces->next;
                QVMemoryDelete(handler->interfaces);
                handler->interfaces = next;
            }
            break;
        }
        case kQVTypeInfoKindError:
            QVValueRelease(As<ErrorTypeRecord>(type)->domain);
            QVValueRelease(As<ErrorTypeRecord>(type)->message);
            break;
        case kQVTypeInfoKindForeign: {
            auto foreign = As<ForeignTypeRecord>(type);
            QVForeignTypeDescriptor& descriptor = foreign->descriptor;
            QVValueRelease(descriptor.basetype);
            QVValueRelease(descriptor.bridgetype);
            QVValueRelease(descriptor.promotedtype);
            // Every layout but a single code has a structure type of its own, the empty one
            // included.
            FreeLayoutType(descriptor, foreign->layout_type);
            QVMemoryDeallocate(const_cast<QVForeignPrimitiveType*>(descriptor.layout));
            break;
        }
        case kQVTypeInfoKindOptional:
            QVValueRelease(As<OptionalTypeRecord>(type)->base);
            break;
        case kQVTypeInfoKindAlias:
            QVValueRelease(As<AliasTypeRecord>(type)->name);
            QVValueRelease(As<AliasTypeRecord>(type)->target);
            break;
        case kQVTypeInfoKindNamed:
            QVValueRelease(As<NamedTypeRecord>(type)->name);
            QVValueRelease(As<NamedTypeRecord>(type)->bound);
            break;
        default:
            break;
    }
}

// Equal descriptions hash alike: names enter by their caseless search key because named types
// and aliases compare their names caselessly.
uint32_t QVTypeInfoHash(QVValueRef value) {
    // Hashes the members that equality compares, names by key and other references by pointer.
    // Interned types make the pointer enough, as equal types are the same object. A handler's
    // flags are left out: a fixed and a variadic signature may share a hash, and equality then
    // separates them.
    auto type = static_cast<QVTypeInfoRef>(value);
    uint32_t kind = KindOf(type);
    // Eight bytes at a time: the fields are words and pointers, and a built-in module makes
    // thousands of these at every start.
    auto feed = [](uint32_t hash, const void* bytes, size_t count) {
        auto p = static_cast<const unsigned char*>(bytes);
        uint64_t h = hash;
        for (; count >= 8; count -= 8, p += 8) {
            uint64_t word;
            // Copying the bytes into a word avoids making assumptions about alignment or the type
            // stored there.
            std::memcpy(&word, p, 8);
            h = (h ^ word) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        }
        // The last one to seven bytes are padded with zeros and their number is mixed into the top
        // byte, so that a short tail of zeros differs from a longer one. The kind, four bytes
        // long, takes this branch with a count of 4. An empty input skips both steps and returns
        // the hash it was given, as for a handler without parameters.
        if (count != 0) {
            uint64_t word = 0;
            std::memcpy(&word, p, count);
            h = (h ^ word ^ (uint64_t(count) << 56)) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        }
        // Folds the upper half into the lower one, because plain truncation would discard what the
        // multiplication moved upwards.
        return uint32_t(h ^ (h >> 32));
    };
    uint32_t hash = feed(0, &kind, sizeof kind);
    switch (kind) {
        case kQVTypeInfoKindRecord: {
            auto record = As<RecordTypeRecord>(type);
            hash = feed(hash, &record->field_count, sizeof record->field_count);
            return feed(hash, record->fields, sizeof(QVRecordTypeFieldInfo) * record->field_count);
        }
        case kQVTypeInfoKindHandler: {
            auto handler = As<HandlerTypeRecord>(type);
            hash = feed(hash, &handler->parameter_count, sizeof handler->parameter_count);
            hash = feed(hash, &handler->return_type, sizeof handler->return_type);
            // At sixteen bytes per parameter this is two rounds each: the type pointer, then the
            // mode together with its padding. Two parameters make 32 bytes and four rounds.
            return feed(hash, handler->parameters,
                        sizeof(HandlerParameter) * handler->parameter_count);
        }
        case kQVTypeInfoKindError: {
            auto error = As<ErrorTypeRecord>(type);
            hash = feed(hash, &error->domain, sizeof error->domain);
            return feed(hash, &error->message, sizeof error->message);
        }
        case kQVTypeInfoKindNamed: {
            // The address of the key is hashed, not its text, so names that differ only in case
            // agree as long as they share one key.
            QVNameRef key = QVNameGetCaselessSearchKey(As<NamedTypeRecord>(type)->name);
            return feed(hash, &key, sizeof key);
        }
        case kQVTypeInfoKindOptional:
            return feed(hash, &As<OptionalTypeRecord>(type)->base, sizeof(QVTypeInfoRef));
        case kQVTypeInfoKindAlias: {
            auto alias = As<AliasTypeRecord>(type);
            // A nameless alias equals only itself, so its address serves as the hash.
            if (QVNameIsEmpty(alias->name)) return QVHashPointer(type);
            QVNameRef key = QVNameGetCaselessSearchKey(alias->name);
            hash = feed(hash, &key, sizeof key);
            return feed(hash, &alias->target, sizeof alias->target);
        }
        case kQVTypeInfoKindCustom:
        case kQVTypeInfoKindForeign:
            // These kinds are equal only to themselves, so the address is a valid hash and spreads
            // them better than their contents would.
            return QVHashPointer(type);
        default:
            return hash;
    }
}

bool QVTypeInfoIsEqualTo(QVValueRef left, QVValueRef right) {
    auto a = static_cast<QVTypeInfoRef>(left), b = static_cast<QVTypeInfoRef>(right);
    // This also answers for the kinds below that return false, which are equal by identity alone.
    if (a == b) return true;
    uint8_t kind = KindOf(a);
    if (kind != KindOf(b)) return false;
    switch (kind) {
        case kQVTypeInfoKindAlias: {
            auto x = As<AliasTypeRecord>(a), y = As<AliasTypeRecord>(b);
            // Like an unnamed type, an alias without a name is only itself.
            if (QVNameIsEmpty(x->name) || QVNameIsEmpty(y->name)) return false;
            return QVNameIsEqualToCaseless(x->name, y->name) && x->target == y->target;
        }
        case kQVTypeInfoKindNamed: {
            auto x = As<NamedTypeRecord>(a), y = As<NamedTypeRecord>(b);
            // An empty name identifies nothing, so two nameless types stay separate and can be
            // bound independently.
            if (QVNameIsEmpty(x->name) || QVNameIsEmpty(y->name)) return false;
            return QVNameIsEqualToCaseless(x->name, y->name);
        }
        case kQVTypeInfoKindOptional:
            return As<OptionalTypeRecord>(a)->base == As<OptionalTypeRecord>(b)->base;
        case kQVTypeInfoKindForeign:
        case kQVTypeInfoKindRecord:
        case kQVTypeInfoKindCustom:
            // Different objects of these kinds are different types even with the same contents, so
            // interning does not merge them.
            return false;
        case kQVTypeInfoKindHandler: {
            auto x = As<HandlerTypeRecord>(a), y = As<HandlerTypeRecord>(b);
            // The variadic flag takes part too: otherwise interning would hand a variadic
            // signature to a caller that asked for a fixed one, or the other way round.
            constexpr uint32_t kFlags = kFlagForeignHandler | kFlagVariadic;
            if ((FlagsOf(a) & kFlags) != (FlagsOf(b) & kFlags)) return false;
            // The counts are compared before the loop, which indexes both arrays up to the first
            // one's count.
            if (x->parameter_count != y->parameter_count || x->return_type != y->return_type)
                return false;
            for (uint32_t i = 0; i < x->parameter_count; ++i)
                if (x->parameters[i].type != y->parameters[i].type ||
                    x->parameters[i].mode != y->parameters[i].mode)
                    return false;
            return true;
        }
        case kQVTypeInfoKindError: {
            auto x = As<ErrorTypeRecord>(a), y = As<ErrorTypeRecord>(b);
            return x->domain == y->domain && x->message == y->message;
        }
        default:
            // What remains are the built-in kinds, where the same kind means the same type.
            return true;
    }
}

bool QVTypeInfoCopyDescription(QVValueRef value, QVStringRef& r_description) {
    auto type = static_cast<QVTypeInfoRef>(value);
    // The prefix can only appear for an unnamed description, because a named type is not of the
    // optional kind even when it is bound to one.
    QVStringRef prefix = QVTypeInfoIsOptional(type) ? QVSTR("optional ") : kQVEmptyString;
    if (QVTypeInfoIsNamed(type))
        return QVStringFormat(r_description, "<type: %@%@>", prefix,
                              QVNameGetString(As<NamedTypeRecord>(type)->name));
    QVStringRef unnamed;
    // A description without a name is told apart by its address. An optional string prints as
    // optional unnamed with the address of the optional, not as the string type's name, while
    // kQVBooleanTypeInfo prints as <type: tessaly.lang.boolean>.
    if (!QVStringFormat(unnamed, "unnamed[%p]", static_cast<void*>(type))) return false;
    bool described = QVStringFormat(r_description, "<type: %@%@>", prefix, unnamed);
    // The temporary text is released whether or not the second formatting succeeded.
    QVValueRelease(unnamed);
    return described;
}

}  // extern "C"
