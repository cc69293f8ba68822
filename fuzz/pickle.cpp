// The pickle reader over one record with a field of every kind, nested records and variants;
// a record it reads writes out again, and the stream's own bytes are read once more.
#include <cstddef>
#include <cstring>

#include "foundation/auto_ref.h"
#include "fuzz/fuzz_input.h"

namespace {

struct Leaf {
    uint32_t index;
    QVStringRef text;
};

const QVPickleFieldInfo kLeafFields[] = {
    {kQVPickleFieldKindUIndex, "index", offsetof(Leaf, index), 0, nullptr},
    {kQVPickleFieldKindString, "text", offsetof(Leaf, text), 0, nullptr},
    {kQVPickleFieldKindEnd, nullptr, 0, 0, nullptr}};
const QVPickleRecordInfo kLeaf = {sizeof(Leaf), kLeafFields};

struct Variant {
    uint32_t tag;
    QVValueRef value;
    QVNameRef name;
};

const QVPickleFieldInfo kValueCaseFields[] = {
    {kQVPickleFieldKindValue, "value", offsetof(Variant, value), 0, nullptr},
    {kQVPickleFieldKindEnd, nullptr, 0, 0, nullptr}};
const QVPickleRecordInfo kValueCase = {sizeof(Variant), kValueCaseFields};
const QVPickleFieldInfo kNameCaseFields[] = {
    {kQVPickleFieldKindName, "name", offsetof(Variant, name), 0, nullptr},
    {kQVPickleFieldKindEnd, nullptr, 0, 0, nullptr}};
const QVPickleRecordInfo kNameCase = {sizeof(Variant), kNameCaseFields};
const QVPickleVariantCase kVariantCases[] = {{0, &kValueCase}, {1, &kNameCase}, {-1, nullptr}};
const QVPickleVariantInfo kVariant = {offsetof(Variant, tag), kVariantCases};

struct Everything {
    bool flag;
    uint32_t index;
    uint32_t choice;
    QVValueRef value;
    QVStringRef string;
    QVNameRef name;
    QVTypeInfoRef type;
    uint8_t* bytes;
    uint32_t byte_count;
    uint32_t* indices;
    uint32_t index_count;
    QVValueRef* values;
    uint32_t value_count;
    QVNameRef* names;
    uint32_t name_count;
    QVTypeInfoRef* types;
    uint32_t type_count;
    Leaf* leaves;
    uint32_t leaf_count;
    Variant** variants;
    uint32_t variant_count;
};

#define FIELD(kind, member) \
    { kind, #member, offsetof(Everything, member), 0, nullptr }
#define ARRAY(kind, member, count, extra) \
    { kind, #member, offsetof(Everything, member), offsetof(Everything, count), extra }
const QVPickleFieldInfo kEverythingFields[] = {
    FIELD(kQVPickleFieldKindBoolean, flag),
    FIELD(kQVPickleFieldKindUIndex, index),
    FIELD(kQVPickleFieldKindEnum, choice),
    FIELD(kQVPickleFieldKindValue, value),
    FIELD(kQVPickleFieldKindString, string),
    FIELD(kQVPickleFieldKindName, name),
    FIELD(kQVPickleFieldKindTypeInfo, type),
    ARRAY(kQVPickleFieldKindBytes, bytes, byte_count, nullptr),
    ARRAY(kQVPickleFieldKindUIndexArray, indices, index_count, nullptr),
    ARRAY(kQVPickleFieldKindValueArray, values, value_count, nullptr),
    ARRAY(kQVPickleFieldKindNameArray, names, name_count, nullptr),
    ARRAY(kQVPickleFieldKindTypeInfoArray, types, type_count, nullptr),
    ARRAY(kQVPickleFieldKindRecordArray, leaves, leaf_count, &kLeaf),
    ARRAY(kQVPickleFieldKindVariantArray, variants, variant_count, &kVariant),
    {kQVPickleFieldKindEnd, nullptr, 0, 0, nullptr}};
#undef FIELD
#undef ARRAY
const QVPickleRecordInfo kEverything = {sizeof(Everything), kEverythingFields};

bool Read(const void* bytes, size_t size, Everything& r_record) {
    std::memset(&r_record, 0, sizeof r_record);
    QVAutoRef<QVStreamRef> stream;
    return QVMemoryInputStreamCreate(bytes, size, stream.Out()) &&
           QVPickleRead(stream, &kEverything, &r_record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    Everything record;
    if (Read(data, size, record)) {
        QVAutoRef<QVStreamRef> output;
        void* bytes = nullptr;
        size_t length = 0;
        if (QVMemoryOutputStreamCreate(output.Out()) &&
            QVPickleWrite(output, &kEverything, &record) &&
            QVMemoryOutputStreamFinish(output, bytes, length)) {
            Everything again;
            if (Read(bytes, length, again)) QVPickleRelease(&kEverything, &again);
        }
        QVMemoryDeallocate(bytes);
        QVPickleRelease(&kEverything, &record);
    }
    QVErrorReset();
    return 0;
}
