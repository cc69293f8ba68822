// What the kinds of the foundation share with the value core: the record header, the flag bits,
// allocation and the per-kind operations the core dispatches to.
#pragma once

#include "foundation/value.h"

struct QVValueHeader {
    uint32_t references;
    uint32_t flags;
};

enum : uint32_t {
    kQVValueTypeCodeShift = 28,
    kQVValueFlagInterned = 0x08000000,
    // Held by the literal list of QVSTR (never set on names, whose hash fills these bits).
    kQVValueFlagLiteral = 0x04000000,
    kQVValueFlagKindMask = 0x03FFFFFF,
};

inline QVValueHeader* QVValueGetHeader(QVValueRef value) {
    return reinterpret_cast<QVValueHeader*>(value);
}

inline uint32_t QVValueTypeCodeOf(QVValueRef value) {
    return QVValueGetHeader(value)->flags >> kQVValueTypeCodeShift;
}

// The record of a kind, viewed through its reference.
template <typename Record, typename Ref>
inline Record* QVValueRecord(Ref value) {
    return reinterpret_cast<Record*>(value);
}

// The operations a kind supplies to the value core. Null entries mean the kind has none.
struct QVValueKindOperations {
    void (*destroy)(QVValueRef value);
    bool (*copy)(QVValueRef value, bool release, QVValueRef& r_copy);
    bool (*equal)(QVValueRef left, QVValueRef right);
    uint32_t (*hash)(QVValueRef value);
    bool (*describe)(QVValueRef value, QVStringRef& r_description);
};

// Each kind that exists defines its table; kinds.cpp lists them by type code.
const QVValueKindOperations* QVValueKindOperationsFor(uint32_t type_code);
extern const QVValueKindOperations kQVNumberKindOperations;
extern const QVValueKindOperations kQVStringKindOperations;
extern const QVValueKindOperations kQVListKindOperations;
extern const QVValueKindOperations kQVDataKindOperations;
extern const QVValueKindOperations kQVSetKindOperations;
extern const QVValueKindOperations kQVProperListKindOperations;
extern const QVValueKindOperations kQVTypeInfoKindOperations;
extern const QVValueKindOperations kQVErrorKindOperations;

extern "C" {

bool QVValueAllocate(uint32_t type_code, size_t record_size, QVValueRef& r_value);
void QVValueDestroy(QVValueRef value);
bool QVValueImmutableCopy(QVValueRef value, bool release, QVValueRef& r_copy);
QVTypeInfoRef QVCustomValueGetTypeInfo(QVValueRef value);

bool QVValueInitialize(void);
void QVValueFinalize(void);

}  // extern "C"

// Drops the references QVSTR holds; the string kind's shut-down step calls it.
void QVValueReleaseLiterals(void);

// Introspection for tests of the value core.
uint32_t QVValueUniqueTableCapacity(void);
uint32_t QVValueUniqueTableCount(void);
uint32_t QVValueFreeListCount(uint32_t type_code);
