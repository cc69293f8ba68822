// Type descriptions: values that name or describe the type of other values. Every creator
// interns what it makes, so equal descriptions are one value and most comparisons are identity.
#pragma once

#include <cstddef>
#include <cstdint>

#include <ffi.h>

#include "foundation/value.h"

// The kinds, held in the low byte of a description's flags word. Kinds 0 to 9 are the
// built-in descriptions of the value kinds with those type codes.
enum : uint8_t {
    kQVTypeInfoKindNull = 0,
    kQVTypeInfoKindBoolean = 1,
    kQVTypeInfoKindNumber = 2,
    kQVTypeInfoKindName = 3,
    kQVTypeInfoKindString = 4,
    kQVTypeInfoKindData = 5,
    kQVTypeInfoKindArray = 6,
    kQVTypeInfoKindList = 7,
    kQVTypeInfoKindSet = 8,
    kQVTypeInfoKindProperList = 9,
    kQVTypeInfoKindCustom = 10,
    kQVTypeInfoKindRecord = 11,
    kQVTypeInfoKindHandler = 12,
    kQVTypeInfoKindError = 14,
    kQVTypeInfoKindForeign = 251,
    kQVTypeInfoKindOptional = 252,
    kQVTypeInfoKindAlias = 253,
    kQVTypeInfoKindNamed = 254,
    kQVTypeInfoKindAny = 255,
};

enum QVHandlerTypeFieldMode : uint32_t {
    kQVHandlerTypeFieldModeIn = 0,
    kQVHandlerTypeFieldModeOut = 1,
    kQVHandlerTypeFieldModeInOut = 2,
    // Only as the last entry of a creation list, never the first: the handler is variadic.
    kQVHandlerTypeFieldModeVariadic = 3,
};

struct QVRecordTypeFieldInfo {
    QVNameRef name;
    QVTypeInfoRef type;
};

struct QVHandlerTypeFieldInfo {
    QVTypeInfoRef type;
    QVHandlerTypeFieldMode mode;
};

// What resolution reaches: the named type passed through (null when none) and the concrete
// type, the first that is neither an alias, a named type nor an optional.
enum : uint8_t { kQVResolvedTypeInfoFlagOptional = 1 };
struct QVResolvedTypeInfo {
    uint8_t flags;
    QVTypeInfoRef named_type;
    QVTypeInfoRef type;
};

// The primitive C types a foreign type is laid out from, one code per field.
typedef uint8_t QVForeignPrimitiveType;
enum : uint8_t {
    kQVForeignPrimitiveTypeVoid = 0,
    kQVForeignPrimitiveTypeBool = 1,
    kQVForeignPrimitiveTypeUInt8 = 2,
    kQVForeignPrimitiveTypeSInt8 = 3,
    kQVForeignPrimitiveTypeUInt16 = 4,
    kQVForeignPrimitiveTypeSInt16 = 5,
    kQVForeignPrimitiveTypeUInt32 = 6,
    kQVForeignPrimitiveTypeSInt32 = 7,
    kQVForeignPrimitiveTypeUInt64 = 8,
    kQVForeignPrimitiveTypeSInt64 = 9,
    kQVForeignPrimitiveTypeFloat = 10,
    kQVForeignPrimitiveTypeDouble = 11,
    kQVForeignPrimitiveTypePointer = 12,
};

// The ABI value of the platform's default calling convention; other values are libffi's own.
enum : uint32_t { kQVForeignAbiDefault = 1 };

// How the C data of a foreign type behaves. A foreign description keeps its own copy, and each
// callback gets the address of that copy. Absent (null) callbacks: initialize, defined,
// doimport, doexport, describe and promote, as the foreign values say.
struct QVForeignTypeDescriptor {
    size_t size;
    QVTypeInfoRef basetype;    // refined for conformance; the null type when none
    QVTypeInfoRef bridgetype;  // what import makes and export takes; the null type when none
    const QVForeignPrimitiveType* layout;
    uint32_t layout_size;
    bool (*initialize)(void* contents);
    void (*finalize)(void* contents);
    bool (*defined)(void* contents);
    bool (*move)(const QVForeignTypeDescriptor* descriptor, void* source, void* target);
    bool (*copy)(const QVForeignTypeDescriptor* descriptor, void* source, void* target);
    bool (*equal)(const QVForeignTypeDescriptor* descriptor, void* left, void* right,
                  bool& r_equal);
    bool (*hash)(const QVForeignTypeDescriptor* descriptor, void* contents, uint32_t& r_hash);
    bool (*doimport)(const QVForeignTypeDescriptor* descriptor, void* contents, bool release,
                     QVValueRef& r_value);
    bool (*doexport)(const QVForeignTypeDescriptor* descriptor, QVValueRef value, bool release,
                     void* contents);
    bool (*describe)(const QVForeignTypeDescriptor* descriptor, void* contents,
                     QVStringRef& r_string);
    QVTypeInfoRef promotedtype;  // the type of the data widened as a variadic argument
    void (*promote)(void* slot);
};

extern "C" {

// The built-in named types, alive from start-up to shut-down. kQVNullTypeInfo is the null
// type: no base, no bridge, no return value.
extern QVTypeInfoRef kQVNullTypeInfo;
extern QVTypeInfoRef kQVBooleanTypeInfo;
extern QVTypeInfoRef kQVNumberTypeInfo;
extern QVTypeInfoRef kQVStringTypeInfo;
extern QVTypeInfoRef kQVNameTypeInfo;
extern QVTypeInfoRef kQVDataTypeInfo;
extern QVTypeInfoRef kQVArrayTypeInfo;
extern QVTypeInfoRef kQVListTypeInfo;
extern QVTypeInfoRef kQVSetTypeInfo;
extern QVTypeInfoRef kQVProperListTypeInfo;
extern QVTypeInfoRef kQVAnyTypeInfo;

QVTypeInfoRef QVNullTypeInfo(void);
QVTypeInfoRef QVBooleanTypeInfo(void);
QVTypeInfoRef QVNumberTypeInfo(void);
QVTypeInfoRef QVStringTypeInfo(void);
QVTypeInfoRef QVNameTypeInfo(void);
QVTypeInfoRef QVDataTypeInfo(void);
QVTypeInfoRef QVArrayTypeInfo(void);
QVTypeInfoRef QVListTypeInfo(void);
QVTypeInfoRef QVSetTypeInfo(void);
QVTypeInfoRef QVProperListTypeInfo(void);
QVTypeInfoRef QVAnyTypeInfo(void);

// ---- Creation: each hands over one reference to the interned description -------------------

[[nodiscard]] bool QVBuiltinTypeInfoCreate(uint8_t kind, QVTypeInfoRef& r_type);
[[nodiscard]] bool QVAliasTypeInfoCreate(QVNameRef name, QVTypeInfoRef target,
                                         QVTypeInfoRef& r_type);
// An existing named type of the name comes back, bound or not; the empty name always makes a
// new one.
[[nodiscard]] bool QVNamedTypeInfoCreate(QVNameRef name, QVTypeInfoRef& r_type);
// The optional form of an optional type is itself.
[[nodiscard]] bool QVOptionalTypeInfoCreate(QVTypeInfoRef base, QVTypeInfoRef& r_type);
// A negative count ends the fields at the first entry whose name is null. Every record type
// is distinct.
[[nodiscard]] bool QVRecordTypeInfoCreate(const QVRecordTypeFieldInfo* fields, int32_t count,
                                          QVTypeInfoRef& r_type);
// A negative count ends the parameters at the first entry whose type is null.
[[nodiscard]] bool QVHandlerTypeInfoCreate(const QVHandlerTypeFieldInfo* fields, int32_t count,
                                           QVTypeInfoRef return_type, QVTypeInfoRef& r_type);
[[nodiscard]] bool QVForeignHandlerTypeInfoCreate(const QVHandlerTypeFieldInfo* fields,
                                                  int32_t count, QVTypeInfoRef return_type,
                                                  QVTypeInfoRef& r_type);
[[nodiscard]] bool QVErrorTypeInfoCreate(QVNameRef domain, QVStringRef message,
                                         QVTypeInfoRef& r_type);
// The table's eight words are copied. Every custom type is distinct.
[[nodiscard]] bool QVCustomTypeInfoCreate(QVTypeInfoRef base,
                                          const QVValueCustomCallbacks* callbacks,
                                          QVTypeInfoRef& r_type);
// The descriptor and its layout codes are copied. Every foreign type is distinct.
[[nodiscard]] bool QVForeignTypeInfoCreate(const QVForeignTypeDescriptor* descriptor,
                                           QVTypeInfoRef& r_type);
// These make the inner description, then the named type, and bind them; they hand back the
// named type, and fail (releasing what they made) when the name is already bound.
[[nodiscard]] bool QVNamedErrorTypeInfoCreate(QVNameRef name, QVNameRef domain, QVStringRef message,
                                              QVTypeInfoRef& r_type);
[[nodiscard]] bool QVNamedCustomTypeInfoCreate(QVNameRef name, QVTypeInfoRef base,
                                               const QVValueCustomCallbacks* callbacks,
                                               QVTypeInfoRef& r_type);
[[nodiscard]] bool QVNamedForeignTypeInfoCreate(QVNameRef name,
                                                const QVForeignTypeDescriptor* descriptor,
                                                QVTypeInfoRef& r_type);

// ---- Named types ----------------------------------------------------------------------------

QVNameRef QVNamedTypeInfoGetName(QVTypeInfoRef type);
[[nodiscard]] bool QVNamedTypeInfoIsBound(QVTypeInfoRef type);
QVTypeInfoRef QVNamedTypeInfoGetBoundTypeInfo(QVTypeInfoRef type);
[[nodiscard]] bool QVNamedTypeInfoBind(QVTypeInfoRef type, QVTypeInfoRef target);
[[nodiscard]] bool QVNamedTypeInfoUnbind(QVTypeInfoRef type);
// The bound type, without a new reference.
[[nodiscard]] bool QVNamedTypeInfoResolve(QVTypeInfoRef type, QVTypeInfoRef& r_bound);

// ---- Kind tests, on the description itself -------------------------------------------------

[[nodiscard]] bool QVTypeInfoIsAlias(QVTypeInfoRef type);
[[nodiscard]] bool QVTypeInfoIsNamed(QVTypeInfoRef type);
[[nodiscard]] bool QVTypeInfoIsOptional(QVTypeInfoRef type);
[[nodiscard]] bool QVTypeInfoIsRecord(QVTypeInfoRef type);
[[nodiscard]] bool QVTypeInfoIsHandler(QVTypeInfoRef type);
[[nodiscard]] bool QVTypeInfoIsError(QVTypeInfoRef type);
[[nodiscard]] bool QVTypeInfoIsForeign(QVTypeInfoRef type);
[[nodiscard]] bool QVTypeInfoIsCustom(QVTypeInfoRef type);

// ---- Accessors ------------------------------------------------------------------------------
// None checks the kind or the index. Those of records, handlers, errors, custom and foreign
// types also take a named type bound to such a description.

QVNameRef QVAliasTypeInfoGetName(QVTypeInfoRef type);
QVTypeInfoRef QVAliasTypeInfoGetTarget(QVTypeInfoRef type);
QVTypeInfoRef QVOptionalTypeInfoGetBaseTypeInfo(QVTypeInfoRef type);
uint32_t QVRecordTypeInfoGetFieldCount(QVTypeInfoRef type);
QVNameRef QVRecordTypeInfoGetFieldName(QVTypeInfoRef type, uint32_t index);
QVTypeInfoRef QVRecordTypeInfoGetFieldType(QVTypeInfoRef type, uint32_t index);
// The field count of a record description that is not named.
uint32_t QVRecordTypeInfoFieldCount(QVTypeInfoRef type);
[[nodiscard]] bool QVHandlerTypeInfoIsForeign(QVTypeInfoRef type);
[[nodiscard]] bool QVHandlerTypeInfoIsVariadic(QVTypeInfoRef type);
QVTypeInfoRef QVHandlerTypeInfoGetReturnType(QVTypeInfoRef type);
uint32_t QVHandlerTypeInfoGetParameterCount(QVTypeInfoRef type);
QVHandlerTypeFieldMode QVHandlerTypeInfoGetParameterMode(QVTypeInfoRef type, uint32_t index);
QVTypeInfoRef QVHandlerTypeInfoGetParameterType(QVTypeInfoRef type, uint32_t index);
QVNameRef QVErrorTypeInfoGetDomain(QVTypeInfoRef type);
QVStringRef QVErrorTypeInfoGetMessage(QVTypeInfoRef type);
const QVValueCustomCallbacks* QVCustomTypeInfoGetCallbacks(QVTypeInfoRef type);
QVTypeInfoRef QVCustomTypeInfoGetBaseTypeInfo(QVTypeInfoRef type);
const QVForeignTypeDescriptor* QVForeignTypeInfoGetDescriptor(QVTypeInfoRef type);
// The libffi type of a primitive code; null above the pointer code.
ffi_type* QVForeignPrimitiveGetLayoutType(QVForeignPrimitiveType code);
ffi_type* QVForeignTypeInfoGetLayoutType(QVTypeInfoRef type);
// The type bound to a named type; any other description itself.
QVTypeInfoRef QVTypeInfoSkipNamed(QVTypeInfoRef type);

// ---- Resolution, conformance, defaults ------------------------------------------------------

[[nodiscard]] bool QVTypeInfoResolve(QVTypeInfoRef type, QVResolvedTypeInfo& r_resolved);
// False also when either side does not resolve; the resolution error is then pending.
[[nodiscard]] bool QVTypeInfoConforms(QVTypeInfoRef source, QVTypeInfoRef target);
[[nodiscard]] bool QVResolvedTypeInfoConforms(const QVResolvedTypeInfo& source,
                                              const QVResolvedTypeInfo& target);
// The default value of the type without a new reference, or null when it has none.
QVValueRef QVTypeInfoGetDefault(QVTypeInfoRef type);

// The libffi call interface of a handler signature (or a named one) for an ABI value
// (kQVForeignAbiDefault or one of libffi's); made on first use and owned by the signature.
[[nodiscard]] bool QVHandlerTypeInfoGetLayoutType(QVTypeInfoRef type, uint32_t abi,
                                                  ffi_cif*& r_cif);

// ---- Value-core entries ---------------------------------------------------------------------

void QVTypeInfoDestroy(QVValueRef value);
uint32_t QVTypeInfoHash(QVValueRef value);
[[nodiscard]] bool QVTypeInfoIsEqualTo(QVValueRef left, QVValueRef right);
[[nodiscard]] bool QVTypeInfoCopyDescription(QVValueRef value, QVStringRef& r_description);

}  // extern "C"

// Resolves the type, or replaces the resolution error by the unbound-type error naming the
// named type that stops it.
bool QVTypeInfoResolveOrThrowUnbound(QVTypeInfoRef type, QVResolvedTypeInfo& r_resolved);
