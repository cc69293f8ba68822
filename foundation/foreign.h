// Foreign values: foundation values that carry the C data of a foreign type inline. The
// built-in foreign types cover the fixed-width integers, C's own integer types, the floating
// types and pointers; aggregates are structures made at run time from a layout string.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/typeinfo.h"

extern "C" {

// The built-in foreign types (named types), alive from start-up to shut-down.
extern QVTypeInfoRef kQVBoolTypeInfo;
extern QVTypeInfoRef kQVCBoolTypeInfo;
extern QVTypeInfoRef kQVUInt8TypeInfo;
extern QVTypeInfoRef kQVSInt8TypeInfo;
extern QVTypeInfoRef kQVUInt16TypeInfo;
extern QVTypeInfoRef kQVSInt16TypeInfo;
extern QVTypeInfoRef kQVUInt32TypeInfo;
extern QVTypeInfoRef kQVSInt32TypeInfo;
extern QVTypeInfoRef kQVUInt64TypeInfo;
extern QVTypeInfoRef kQVSInt64TypeInfo;
extern QVTypeInfoRef kQVFloatTypeInfo;
extern QVTypeInfoRef kQVDoubleTypeInfo;
extern QVTypeInfoRef kQVPointerTypeInfo;
extern QVTypeInfoRef kQVUIntSizeTypeInfo;
extern QVTypeInfoRef kQVSIntSizeTypeInfo;
extern QVTypeInfoRef kQVUIntPtrTypeInfo;
extern QVTypeInfoRef kQVSIntPtrTypeInfo;
extern QVTypeInfoRef kQVNaturalUIntTypeInfo;
extern QVTypeInfoRef kQVNaturalSIntTypeInfo;
extern QVTypeInfoRef kQVNaturalFloatTypeInfo;
extern QVTypeInfoRef kQVCCharTypeInfo;
extern QVTypeInfoRef kQVCSCharTypeInfo;
extern QVTypeInfoRef kQVCUCharTypeInfo;
extern QVTypeInfoRef kQVCSShortTypeInfo;
extern QVTypeInfoRef kQVCUShortTypeInfo;
extern QVTypeInfoRef kQVCSIntTypeInfo;
extern QVTypeInfoRef kQVCUIntTypeInfo;
extern QVTypeInfoRef kQVCSLongTypeInfo;
extern QVTypeInfoRef kQVCULongTypeInfo;
extern QVTypeInfoRef kQVCSLongLongTypeInfo;
extern QVTypeInfoRef kQVCULongLongTypeInfo;
extern QVTypeInfoRef kQVSIntTypeInfo;
extern QVTypeInfoRef kQVUIntTypeInfo;

// Error types of conversions, with the information "type" and "reason" (aggregates: "field"
// and "reason").
extern QVTypeInfoRef kQVForeignImportErrorTypeInfo;
extern QVTypeInfoRef kQVForeignExportErrorTypeInfo;
extern QVTypeInfoRef kQVForeignAggregateExportErrorTypeInfo;

QVTypeInfoRef QVForeignBoolTypeInfo(void);
QVTypeInfoRef QVForeignCBoolTypeInfo(void);
QVTypeInfoRef QVForeignUInt8TypeInfo(void);
QVTypeInfoRef QVForeignSInt8TypeInfo(void);
QVTypeInfoRef QVForeignUInt16TypeInfo(void);
QVTypeInfoRef QVForeignSInt16TypeInfo(void);
QVTypeInfoRef QVForeignUInt32TypeInfo(void);
QVTypeInfoRef QVForeignSInt32TypeInfo(void);
QVTypeInfoRef QVForeignUInt64TypeInfo(void);
QVTypeInfoRef QVForeignSInt64TypeInfo(void);
QVTypeInfoRef QVForeignFloatTypeInfo(void);
QVTypeInfoRef QVForeignDoubleTypeInfo(void);
QVTypeInfoRef QVForeignPointerTypeInfo(void);
QVTypeInfoRef QVForeignUIntSizeTypeInfo(void);
QVTypeInfoRef QVForeignSIntSizeTypeInfo(void);
QVTypeInfoRef QVForeignUIntPtrTypeInfo(void);
QVTypeInfoRef QVForeignSIntPtrTypeInfo(void);
QVTypeInfoRef QVForeignNaturalUIntTypeInfo(void);
QVTypeInfoRef QVForeignNaturalSIntTypeInfo(void);
QVTypeInfoRef QVForeignNaturalFloatTypeInfo(void);
// The signed-char type: "__builtin__.cchar" is reached by its name.
QVTypeInfoRef QVForeignCCharTypeInfo(void);
QVTypeInfoRef QVForeignCSCharTypeInfo(void);
QVTypeInfoRef QVForeignCUCharTypeInfo(void);
QVTypeInfoRef QVForeignCSShortTypeInfo(void);
QVTypeInfoRef QVForeignCUShortTypeInfo(void);
QVTypeInfoRef QVForeignCSIntTypeInfo(void);
QVTypeInfoRef QVForeignCUIntTypeInfo(void);
QVTypeInfoRef QVForeignCSLongTypeInfo(void);
QVTypeInfoRef QVForeignCULongTypeInfo(void);
QVTypeInfoRef QVForeignCSLongLongTypeInfo(void);
QVTypeInfoRef QVForeignCULongLongTypeInfo(void);
QVTypeInfoRef QVForeignSIntTypeInfo(void);
QVTypeInfoRef QVForeignUIntTypeInfo(void);

// The built-in type of a primitive code with its size and alignment; false for void and
// unknown codes.
[[nodiscard]] bool QVForeignPrimitiveGetTypeInfo(QVForeignPrimitiveType code, QVTypeInfoRef& r_type,
                                                 size_t& r_size, size_t& r_alignment);

// ---- Foreign values: each creator hands over one reference ----------------------------------

// Contents filled by the type's copy callback from the C data at the address.
[[nodiscard]] bool QVForeignValueCreate(QVTypeInfoRef type, void* contents, QVValueRef& r_value);
// Contents filled by the move callback: the source data is taken over.
[[nodiscard]] bool QVForeignValueCreateAndRelease(QVTypeInfoRef type, void* contents,
                                                  QVValueRef& r_value);
// Contents written by the type's export from a value of its bridge type; false without an
// error for a type that has no export.
[[nodiscard]] bool QVForeignValueExport(QVTypeInfoRef type, QVValueRef value, QVValueRef& r_value);
void* QVForeignValueGetContentsPtr(QVValueRef value);

// An aggregate (structure) type from a layout string, one character per field. The contents
// have C's layout, tail padding included, so that libffi can pass them by value. An unknown
// character fails without an error.
[[nodiscard]] bool QVAggregateTypeInfo(QVStringRef layout, QVTypeInfoRef& r_type);

// The hashes of the integer widths: the magnitude (signed) or the value (unsigned) at the
// width, times 2654435761.
uint32_t QVHashInt8(int8_t value);
uint32_t QVHashInt16(int16_t value);
uint32_t QVHashInt32(int32_t value);
uint32_t QVHashUInt8(uint8_t value);
uint32_t QVHashUInt16(uint16_t value);
uint32_t QVHashUInt32(uint32_t value);

// ---- Value-core entries ---------------------------------------------------------------------

void QVForeignValueDestroy(QVValueRef value);
uint32_t QVForeignValueHash(QVValueRef value);
[[nodiscard]] bool QVForeignValueIsEqualTo(QVValueRef left, QVValueRef right);
[[nodiscard]] bool QVForeignValueCopyDescription(QVValueRef value, QVStringRef& r_description);

}  // extern "C"

// Writes the value into contents of the type: a foreign value of the type itself is copied, a
// value of its bridge type exported (null into a type without a bridge gives zero bytes), and a
// foreign value of the same bridge converted through it. False on a failed conversion (its
// error pending) or, without an error, for any other value.
[[nodiscard]] bool QVForeignTypeExportValue(QVTypeInfoRef type, QVValueRef value, void* contents);
