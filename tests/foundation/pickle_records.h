// Sample records for the pickle reader and writer: one with a field of every kind, whose
// variants are two record kinds, shared by the tests and the fuzz target so both walk the same
// layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/pickle.h"

namespace pickle_records {

struct Point {
    // Written as a varint, then the label's length and characters, with no tags: {5, "p"} is 05 01
    // 70.
    uint32_t x;
    QVStringRef label;
};
// The bytes follow the order of the rows, so moving a row changes the format. The end row closes
// the list.
inline const QVPickleFieldInfo kPointFields[] = {
    {kQVPickleFieldKindUIndex, "x", offsetof(Point, x), 0, nullptr},
    {kQVPickleFieldKindString, "label", offsetof(Point, label), 0, nullptr},
    {kQVPickleFieldKindEnd, nullptr, 0, 0, nullptr}};
// The size is also the step from one element to the next in a record array, so it has to include
// any padding.
inline const QVPickleRecordInfo kPoint = {sizeof(Point), kPointFields};

struct Shape {
    // Left out of kShapeFields because the variant array itself carries the tag: the bytes 03 04
    // give tag 3, then the value 1. Mark starts with its tag as well, so the tag sits in the same
    // place in both records.
    uint32_t tag;
    QVValueRef value;
};
struct Mark {
    uint32_t tag;
    uint8_t flag;
};
inline const QVPickleFieldInfo kShapeFields[] = {
    {kQVPickleFieldKindValue, "value", offsetof(Shape, value), 0, nullptr},
    {kQVPickleFieldKindEnd, nullptr, 0, 0, nullptr}};
inline const QVPickleFieldInfo kMarkFields[] = {
    {kQVPickleFieldKindBoolean, "flag", offsetof(Mark, flag), 0, nullptr},
    {kQVPickleFieldKindEnd, nullptr, 0, 0, nullptr}};
inline const QVPickleRecordInfo kShape = {sizeof(Shape), kShapeFields};
inline const QVPickleRecordInfo kMark = {sizeof(Mark), kMarkFields};
// Tag 3 picks Shape and 7 picks Mark. Tag 9 is listed without a record, and reading it fails just
// as an unlisted tag does.
inline const QVPickleVariantCase kCases[] = {
    {3, &kShape}, {7, &kMark}, {9, nullptr}, {-1, nullptr}};
inline const QVPickleVariantInfo kVariants = {0, kCases};

struct Everything {
    // After a successful read the record owns its references and arrays until QVPickleRelease
    // frees them. Each array is followed by the field that holds its element count.
    uint8_t flag;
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
    Point* points;
    uint32_t point_count;
    void** variants;
    uint32_t variant_count;
};

// The 0 stands where an array row has the offset of its count. The member name supplies both the
// row's text and its offset.
#define PICKLE_FIELD(kind, member) \
    { kind, #member, offsetof(Everything, member), 0, nullptr }
#define PICKLE_ARRAY(kind, member, count, extra) \
    { kind, #member, offsetof(Everything, member), offsetof(Everything, count), extra }
// Row order must match kEverythingBytes in the pickle test. Kind 99 is one that reader and writer
// do not know: it takes up no bytes and does not fail the record.
inline const QVPickleFieldInfo kEverythingFields[] = {
    PICKLE_FIELD(kQVPickleFieldKindBoolean, flag),
    PICKLE_FIELD(kQVPickleFieldKindUIndex, index),
    PICKLE_FIELD(kQVPickleFieldKindEnum, choice),
    PICKLE_FIELD(kQVPickleFieldKindValue, value),
    PICKLE_FIELD(kQVPickleFieldKindString, string),
    PICKLE_FIELD(kQVPickleFieldKindName, name),
    PICKLE_FIELD(kQVPickleFieldKindTypeInfo, type),
    PICKLE_ARRAY(kQVPickleFieldKindBytes, bytes, byte_count, nullptr),
    PICKLE_ARRAY(kQVPickleFieldKindUIndexArray, indices, index_count, nullptr),
    PICKLE_ARRAY(kQVPickleFieldKindValueArray, values, value_count, nullptr),
    PICKLE_ARRAY(kQVPickleFieldKindNameArray, names, name_count, nullptr),
    PICKLE_ARRAY(kQVPickleFieldKindTypeInfoArray, types, type_count, nullptr),
    PICKLE_ARRAY(kQVPickleFieldKindRecordArray, points, point_count, &kPoint),
    PICKLE_ARRAY(kQVPickleFieldKindVariantArray, variants, variant_count, &kVariants),
    {99, "later kinds have no bytes", 0, 0, nullptr},
    {kQVPickleFieldKindEnd, nullptr, 0, 0, nullptr}};
#undef PICKLE_FIELD
#undef PICKLE_ARRAY
inline const QVPickleRecordInfo kEverything = {sizeof(Everything), kEverythingFields};

}  // namespace pickle_records
