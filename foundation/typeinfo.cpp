// Type descriptions. Built-in kinds carry no fields; a custom type copies its callbacks table.
#include <cstring>

#include "foundation/init_steps.h"
#include "foundation/typeinfo.h"
#include "foundation/value_private.h"

extern "C" {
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

constexpr uint32_t kKindMask = 0xFF;
constexpr uint8_t kKindCustom = 10;

struct CustomTypeRecord {
    QVValueHeader header;
    QVValueCustomCallbacks callbacks;
    QVTypeInfoRef base;
};

uint8_t KindOf(QVTypeInfoRef type) {
    return uint8_t(QVValueGetHeader(type)->flags & kKindMask);
}

void Destroy(QVValueRef value) {
    auto type = static_cast<QVTypeInfoRef>(value);
    if (KindOf(type) == kKindCustom) QVValueRelease(QVValueRecord<CustomTypeRecord>(type)->base);
}

struct BuiltinEntry {
    QVTypeInfoRef* variable;
    uint8_t kind;
};

constexpr BuiltinEntry kBuiltins[] = {
    {&kQVNullTypeInfo, 0},       {&kQVBooleanTypeInfo, 1}, {&kQVNumberTypeInfo, 2},
    {&kQVStringTypeInfo, 4},     {&kQVNameTypeInfo, 3},    {&kQVDataTypeInfo, 5},
    {&kQVArrayTypeInfo, 6},      {&kQVListTypeInfo, 7},    {&kQVSetTypeInfo, 8},
    {&kQVProperListTypeInfo, 9}, {&kQVAnyTypeInfo, 255},
};

}  // namespace

const QVValueKindOperations kQVTypeInfoKindOperations = {Destroy, nullptr, nullptr, nullptr,
                                                         nullptr};

extern "C" {

bool QVTypeInfoInitialize(void) {
    for (const BuiltinEntry& entry : kBuiltins)
        if (!QVBuiltinTypeInfoCreate(entry.kind, *entry.variable)) return false;
    return true;
}

void QVTypeInfoFinalize(void) {
    for (const BuiltinEntry& entry : kBuiltins) {
        QVValueRelease(*entry.variable);
        *entry.variable = nullptr;
    }
}

bool QVBuiltinTypeInfoCreate(uint8_t kind, QVTypeInfoRef& r_type) {
    QVValueRef record;
    if (!QVValueAllocate(kQVValueTypeCodeTypeInfo, sizeof(QVValueHeader), record)) return false;
    QVValueGetHeader(record)->flags |= kind;
    r_type = static_cast<QVTypeInfoRef>(record);
    return true;
}

bool QVCustomTypeInfoCreate(QVTypeInfoRef base, const QVValueCustomCallbacks* callbacks,
                            QVTypeInfoRef& r_type) {
    QVValueRef record;
    if (!QVValueAllocate(kQVValueTypeCodeTypeInfo, sizeof(CustomTypeRecord), record)) return false;
    QVValueGetHeader(record)->flags |= kKindCustom;
    auto custom = QVValueRecord<CustomTypeRecord>(record);
    std::memcpy(&custom->callbacks, callbacks, sizeof custom->callbacks);
    custom->base = base != nullptr ? QVValueRetain(base) : nullptr;
    r_type = static_cast<QVTypeInfoRef>(record);
    return true;
}

const QVValueCustomCallbacks* QVCustomTypeInfoGetCallbacks(QVTypeInfoRef type) {
    return &QVValueRecord<CustomTypeRecord>(QVTypeInfoSkipNamed(type))->callbacks;
}

QVTypeInfoRef QVCustomTypeInfoGetBaseTypeInfo(QVTypeInfoRef type) {
    return QVValueRecord<CustomTypeRecord>(QVTypeInfoSkipNamed(type))->base;
}

bool QVTypeInfoIsCustom(QVTypeInfoRef type) {
    return KindOf(type) == kKindCustom;
}

// Named types come with the full type descriptions; until then every type is itself.
QVTypeInfoRef QVTypeInfoSkipNamed(QVTypeInfoRef type) {
    return type;
}

}  // extern "C"
