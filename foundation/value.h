// Reference-counted foundation values: the common reference types, the value core's generic
// operations, memory blocks and hash functions. Every exported function has C linkage so that
// builder-language code can bind it by name.
#pragma once

#include <cstddef>
#include <cstdint>

// Opaque reference types. Each kind's tag derives from the value tag so a kind's reference
// converts implicitly to a QVValueRef; the tags are never complete records.
struct QVValueTag {};
struct QVBooleanTag : QVValueTag {};
struct QVNumberTag : QVValueTag {};
struct QVNameTag : QVValueTag {};
struct QVStringTag : QVValueTag {};
struct QVDataTag : QVValueTag {};
struct QVArrayTag : QVValueTag {};
struct QVListTag : QVValueTag {};
struct QVSetTag : QVValueTag {};
struct QVProperListTag : QVValueTag {};
struct QVRecordTag : QVValueTag {};
struct QVHandlerTag : QVValueTag {};
struct QVTypeInfoTag : QVValueTag {};
struct QVErrorTag : QVValueTag {};

typedef QVValueTag* QVValueRef;
typedef QVBooleanTag* QVBooleanRef;
typedef QVNumberTag* QVNumberRef;
typedef QVNameTag* QVNameRef;
typedef QVStringTag* QVStringRef;
typedef QVDataTag* QVDataRef;
typedef QVArrayTag* QVArrayRef;
typedef QVListTag* QVListRef;
typedef QVSetTag* QVSetRef;
typedef QVProperListTag* QVProperListRef;
typedef QVRecordTag* QVRecordRef;
typedef QVHandlerTag* QVHandlerRef;
typedef QVTypeInfoTag* QVTypeInfoRef;
typedef QVErrorTag* QVErrorRef;

// Stored text and binary formats assume little-endian order; the Windows target is too.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the foundation assumes a little-endian host");

enum QVValueTypeCode : uint32_t {
    kQVValueTypeCodeNull = 0,
    kQVValueTypeCodeBoolean = 1,
    kQVValueTypeCodeNumber = 2,
    kQVValueTypeCodeName = 3,
    kQVValueTypeCodeString = 4,
    kQVValueTypeCodeData = 5,
    kQVValueTypeCodeArray = 6,
    kQVValueTypeCodeList = 7,
    kQVValueTypeCodeSet = 8,
    kQVValueTypeCodeProperList = 9,
    kQVValueTypeCodeCustom = 10,
    kQVValueTypeCodeRecord = 11,
    kQVValueTypeCodeHandler = 12,
    kQVValueTypeCodeTypeInfo = 13,
    kQVValueTypeCodeError = 14,
    kQVValueTypeCodeForeignValue = 15,
};

// A pointer and a length: a run of names, bytes or code units.
struct QVSpan {
    const void* pointer;
    size_t length;
};

// The callbacks of a custom type: a flags word and seven operations, eight pointer-sized words.
// A null operation falls back to the default behaviour of custom values.
enum : uintptr_t { kQVCustomValueFlagUnique = 1 };
struct QVValueCustomCallbacks {
    uintptr_t flags;
    void (*destroy)(QVValueRef value);
    bool (*copy)(QVValueRef value, bool release, QVValueRef& r_copy);
    bool (*equal)(QVValueRef left, QVValueRef right);
    uint32_t (*hash)(QVValueRef value);
    bool (*describe)(QVValueRef value, QVStringRef& r_description);
    bool (*is_mutable)(QVValueRef value);
    bool (*mutable_copy)(QVValueRef value, bool release, QVValueRef& r_copy);
};

extern "C" {

// Constants alive from start-up to shut-down.
extern QVValueRef kQVNull;
extern QVBooleanRef kQVTrue;
extern QVBooleanRef kQVFalse;

[[nodiscard]] bool QVInitialize(void);
void QVFinalize(void);

// Memory blocks. A size of 0 allocates 4 bytes; failure leaves the out-of-memory error pending
// and the out-parameters unchanged.
[[nodiscard]] bool QVMemoryAllocate(size_t size, void*& r_block);
[[nodiscard]] bool QVMemoryAllocateCopy(const void* bytes, size_t size, void*& r_block);
[[nodiscard]] bool QVMemoryReallocate(void* block, size_t new_size, void*& r_block);
void QVMemoryDeallocate(void* block);
[[nodiscard]] bool QVMemoryNew(size_t size, void*& r_block);
void QVMemoryDelete(void* block);
void QVMemoryClearSecure(void* block, size_t size);
// Whether a block of that size can be had now: allocated and freed at once, never touched,
// with no error and no count of exhaustion. Overcommitting systems answer optimistically.
[[nodiscard]] bool QVMemoryCanAllocate(size_t size);
[[nodiscard]] bool QVMemoryNewArray(uint32_t count, size_t element_size, void*& r_block,
                                    uint32_t& r_count);
[[nodiscard]] bool QVMemoryNewArrayNoCount(uint32_t count, size_t element_size, void*& r_block);
[[nodiscard]] bool QVMemoryResizeArray(uint32_t new_count, size_t element_size, void*& x_block,
                                       uint32_t& x_count);
void QVMemoryDeleteArray(void* block);
// How many times memory ran out (the out-of-memory error was thrown or a nothrow new failed)
// since the process started, for programs that report it once at the end.
uint64_t QVMemoryExhaustionCount(void);

// Hashes; all arithmetic modulo 2^32.
uint32_t QVHashBool(bool value);
uint32_t QVHashInteger(int32_t value);
uint32_t QVHashUInteger(uint32_t value);
uint32_t QVHashInt64(int64_t value);
uint32_t QVHashSize(int64_t value);
uint32_t QVHashUInt64(uint64_t value);
uint32_t QVHashUSize(uint64_t value);
uint32_t QVHashPointer(const void* pointer);
uint32_t QVHashDouble(double value);
uint32_t QVHashBytes(const void* bytes, size_t count);
uint32_t QVHashBytesSpan(QVSpan bytes);
uint32_t QVHashBytesStream(uint32_t seed, const void* bytes, size_t count);
uint32_t QVHashBytesStreamSpan(uint32_t seed, QVSpan bytes);
uint32_t QVHashNativeChars(const char* chars, size_t count);
uint32_t QVHashNativeCharsSpan(QVSpan chars);
uint32_t QVHashChars(const char16_t* chars, size_t count);
uint32_t QVHashCharsSpan(QVSpan chars);

// Generic value operations.
QVValueRef QVValueRetain(QVValueRef value);
void QVValueRelease(QVValueRef value);
uint32_t QVValueGetRetainCount(QVValueRef value);
uint32_t QVValueGetTypeCode(QVValueRef value);
QVTypeInfoRef QVValueGetTypeInfo(QVValueRef value);
[[nodiscard]] bool QVValueIsMutable(QVValueRef value);
[[nodiscard]] bool QVValueCopy(QVValueRef value, QVValueRef& r_copy);
[[nodiscard]] bool QVValueCopyAndRelease(QVValueRef value, QVValueRef& r_copy);
[[nodiscard]] bool QVValueMutableCopy(QVValueRef value, QVValueRef& r_copy);
[[nodiscard]] bool QVValueMutableCopyAndRelease(QVValueRef value, QVValueRef& r_copy);
[[nodiscard]] bool QVValueIsEqualTo(QVValueRef left, QVValueRef right);
uint32_t QVValueHash(QVValueRef value);
[[nodiscard]] bool QVValueCopyDescription(QVValueRef value, QVStringRef& r_description);
[[nodiscard]] bool QVValueIsUnique(QVValueRef value);
[[nodiscard]] bool QVValueInter(QVValueRef value, QVValueRef& r_unique);
[[nodiscard]] bool QVValueInterAndRelease(QVValueRef value, QVValueRef& r_unique);
[[nodiscard]] bool QVValueCreateCustom(QVTypeInfoRef type, size_t payload_size,
                                       QVValueRef& r_value);
// The payload of a custom value, pointer-aligned.
void* QVValueGetCustomPayload(QVValueRef value);
void QVValueLog(QVValueRef value);

[[nodiscard]] bool QVBooleanCreateWithBool(bool value, QVBooleanRef& r_boolean);

// The interned string of a literal; never released by the caller.
QVStringRef QVSTR(const char* native_text);

}  // extern "C"

// For allocators that carve many small blocks out of one: counts one of them as an allocation
// of its own for the allocation failure hook. False, with the exhaustion counted and no error
// set (as the nothrow operator new fails), when the hook fails it.
[[nodiscard]] bool QVMemoryCountCarvedBlock(void);

// Typed conveniences for C++ callers.
template <typename T>
inline T QVValueRetain(T value) {
    return static_cast<T>(QVValueRetain(static_cast<QVValueRef>(value)));
}
