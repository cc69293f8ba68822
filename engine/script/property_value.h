// Property table rows and the one place where the script's typeless values meet the typed
// accessors of every property: fetching calls a row's getter with storage of the row's shape
// and wraps the result into an execution value; storing converts an execution value to the
// shape the setter wants and calls it. Also the list formatters and parsers of list types.
#pragma once

#include <cstdint>

#include "engine/script/exec_errors.h"
#include "engine/script/exec_value.h"
#include "engine/script/geometry.h"
#include "foundation/value.h"

class QVExecContext;
struct QVExecEnumDescriptor;

// Value type codes, shared by every property table. Each names the storage its accessors
// take (see QVPropertyEntry).
enum QVPropertyType : int32_t {
    kQVPropertyTypeAny = 0,                 // QVValueRef
    kQVPropertyTypeBool = 1,                // bool
    kQVPropertyTypeInt16 = 2,               // int16_t
    kQVPropertyTypeInt32 = 3,               // int32_t
    kQVPropertyTypeUInt = 4,                // uint32_t, read only
    kQVPropertyTypeUInt16 = 5,              // uint16_t
    kQVPropertyTypeUInt32 = 8,              // uint32_t
    kQVPropertyTypeDouble = 9,              // double
    kQVPropertyTypeChar = 10,               // char (one native character)
    kQVPropertyTypeString = 11,             // QVStringRef
    kQVPropertyTypeData = 12,               // QVDataRef
    kQVPropertyTypeColor = 13,              // QVColor; the setter takes const QVColor*
    kQVPropertyTypeRectangle = 14,          // QVRectangle
    kQVPropertyTypeRectangle32 = 15,        // QVRectangle32
    kQVPropertyTypePoint = 16,              // QVPoint
    kQVPropertyTypePoint32 = 17,            // QVPoint32
    kQVPropertyTypeInt16Quad = 18,          // QVInt32Quad (four 16-bit values held in 32 bits)
    kQVPropertyTypeInt32Quad = 20,          // QVInt32Quad
    kQVPropertyTypeArray = 21,              // QVArrayRef
    kQVPropertyTypeSet = 22,                // uint32_t bits; descriptor QVExecEnumDescriptor
    kQVPropertyTypeEnum = 23,               // uint32_t value; descriptor QVExecEnumDescriptor
    kQVPropertyTypeCustom = 24,             // storage of the custom descriptor's size
    kQVPropertyTypeOptionalBool = 25,       // optional bool
    kQVPropertyTypeOptionalUInt8 = 26,      // optional uint8_t
    kQVPropertyTypeOptionalInt16 = 27,      // optional int16_t
    kQVPropertyTypeOptionalUInt16 = 28,     // optional uint16_t
    kQVPropertyTypeOptionalUInt32 = 29,     // optional uint32_t
    kQVPropertyTypeOptionalDouble = 30,     // optional double
    kQVPropertyTypeOptionalString = 31,     // optional QVStringRef
    kQVPropertyTypeOptionalRectangle = 32,  // optional QVRectangle
    kQVPropertyTypeOptionalPoint = 33,      // optional QVPoint
    kQVPropertyTypeOptionalColor = 34,      // optional QVColor
    kQVPropertyTypeOptionalEnum = 35,       // optional uint32_t; descriptor QVExecEnumDescriptor
    kQVPropertyTypeName = 36,               // QVNameRef
    kQVPropertyTypeProperListLines = 37,    // QVProperListRef, read only
    kQVPropertyTypeStringListLines = 38,    // list of QVStringRef
    kQVPropertyTypeIntegerListLines = 39,   // list of int32_t
    kQVPropertyTypeDoubleListLines = 41,    // list of double
    kQVPropertyTypePointListLines = 42,     // list of QVPoint
    kQVPropertyTypeProperListCommas = 43,   // QVProperListRef, read only
    kQVPropertyTypeIntegerListCommas = 44,  // list of int32_t
    kQVPropertyTypeStringListCommas = 46,   // list of QVStringRef
    kQVPropertyTypeMixedBool = 47,
    kQVPropertyTypeMixedInt16 = 48,
    kQVPropertyTypeMixedUInt = 49,  // read only
    kQVPropertyTypeMixedUInt16 = 50,
    kQVPropertyTypeMixedUInt32 = 51,  // read only
    kQVPropertyTypeMixedOptionalBool = 52,
    kQVPropertyTypeMixedOptionalInt16 = 53,
    kQVPropertyTypeMixedOptionalInt32 = 54,  // read only
    kQVPropertyTypeMixedOptionalUInt8 = 55,
    kQVPropertyTypeMixedOptionalUInt16 = 56,
    kQVPropertyTypeMixedOptionalUInt32 = 57,
    kQVPropertyTypeMixedString = 58,
    kQVPropertyTypeMixedCustom = 59,
    kQVPropertyTypeMixedEnum = 60,
    kQVPropertyTypeMixedOptionalEnum = 61,
    kQVPropertyTypeMixedIntegerListCommas = 62,
    kQVPropertyTypeMixedStringListCommas = 63,
    kQVPropertyTypeMixedIntegerListLines = 64,  // read only
    kQVPropertyTypeRecord = 65,                 // the whole QVExecValue
    kQVPropertyTypePointListWithBreaks = 66,    // list of QVPoint
};

// Storage of the 32-bit geometry types.
struct QVRectangle32 {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};
struct QVPoint32 {
    int32_t x;
    int32_t y;
};
struct QVInt32Quad {
    int32_t values[4];
};

// The break point of point lists: an empty line in the text form.
constexpr QVPoint kQVPropertyBreakPoint = {-32768, -32768};

// A custom type: its storage is `size` bytes that the dispatcher provides.
struct QVPropertyCustomDescriptor {
    const char* name;
    uint32_t size;
    // Text to storage; false (with the status set or not) when the text does not parse.
    bool (*parse)(QVExecContext& context, QVStringRef string, void* r_value);
    // Storage to text; the string is handed over.
    bool (*format)(QVExecContext& context, const void* value, QVStringRef& r_string);
    void (*free)(QVExecContext& context, void* value);
};

// Accessors are stored untyped and called with the shape their row's value type decides.
// Every accessor takes the running context first and the target second (whatever the caller
// passes: an object, a chunk record, or, for global properties, the index name or none); it
// fails by setting the context's status to error (adding its own error where it has one).
// With T the storage of the type:
//   plain getter    void (QVExecContext&, void* target, T& r_value)
//                   (reference types are handed over; a string getter may leave none)
//   plain setter    void (QVExecContext&, void* target, T value)
//                   (references are not consumed; the colour type takes const QVColor*)
//   optional getter void (QVExecContext&, void* target, T*& x_value)
//                   (x_value points at storage; clearing the pointer says "no value")
//   optional setter void (QVExecContext&, void* target, T* value)  (none for no value)
//   mixed getters   as plain or optional, with bool& r_mixed before the value
//                   (the mixed string takes the optional string's shape); mixed rows store
//                   through the setter of their plain counterpart
//   list getter     void (QVExecContext&, void* target, uint32_t& r_count, T*& r_array)
//                   (the heap array, from QVMemoryAllocate, and its strings are handed over)
//   list setter     void (QVExecContext&, void* target, uint32_t count, T* array)
//                   (the array stays the dispatcher's)
//   custom getter   void (QVExecContext&, void* target, void* r_storage)
//                   (zeroed storage; the descriptor's free runs after every getter that
//                   succeeds, so it must accept storage the getter left zeroed)
//   custom setter   void (QVExecContext&, void* target, const void* storage)
//   proper lists    plain getter of QVProperListRef
//   record getter   void (QVExecContext&, void* target, QVExecValue& r_value)
//   record setter   void (QVExecContext&, void* target, const QVExecValue* value)
using QVPropertyAccessor = void (*)();

template <typename F>
constexpr QVPropertyAccessor QVPropertyAccessorOf(F function) {
    return reinterpret_cast<QVPropertyAccessor>(function);
}

// One row of a property table.
struct QVPropertyEntry {
    uint32_t property_id;
    bool effective;
    int32_t value_type;
    // A QVExecEnumDescriptor for sets and enumerations, a QVPropertyCustomDescriptor for
    // custom types, else none.
    const void* type_descriptor;
    QVPropertyAccessor getter;  // none for write-only rows
    QVPropertyAccessor setter;  // none for read-only rows
    bool has_effective;         // the row's effective flag must equal the reference's
    bool arrayed;               // the row serves the indexed form name[key]
    int32_t chunk_kind;         // 0 none, 1 char-level, 2 line-level text chunk rows
};

// A class's property rows: its own, searched first, then its parent's.
struct QVPropertyTable {
    const QVPropertyTable* parent;
    uint32_t count;
    const QVPropertyEntry* entries;
};

extern "C" {

// The first row, through the table and then its parents in turn, with the id, the form
// (effective counts only for rows with has_effective), the arrayed form and the chunk kind;
// none when the chain has no such row. A row without accessors still answers.
const QVPropertyEntry* QVPropertyTableFindEntry(const QVPropertyTable* table, uint32_t property_id,
                                                bool effective, bool arrayed, int32_t chunk_kind);

// Calls the getter; unless the context then has an error, fills r_value as the row's type
// says. After a failing getter r_value is left as the getter left it.
void QVPropertyFetchValue(QVExecContext& context, const QVPropertyEntry& entry, void* target,
                          QVExecValue& r_value);
// Converts (the value is consumed) and calls the setter, then frees what was made for it. A
// value that does not convert adds the type's error and sets the status to error without
// calling the setter.
void QVPropertyStoreValue(QVExecContext& context, const QVPropertyEntry& entry, void* target,
                          QVExecValue& x_value);

// List formatters of the list types: the items joined by the one-character delimiter into a
// string that is handed over; no items give kQVEmptyString. False when memory runs out or an
// element does not convert to text.
// Each element as text; a null element gives an empty item.
[[nodiscard]] bool QVExecFormatValueList(QVExecContext& context, uint32_t count,
                                         const QVValueRef* values, char delimiter,
                                         QVStringRef& r_string);
// "%d" of each.
[[nodiscard]] bool QVExecFormatIntegerList(uint32_t count, const int32_t* values, char delimiter,
                                           QVStringRef& r_string);
// "%f" of each.
[[nodiscard]] bool QVExecFormatDoubleList(uint32_t count, const double* values, char delimiter,
                                          QVStringRef& r_string);
// "%d,%d" of each; kQVPropertyBreakPoint gives an empty item.
[[nodiscard]] bool QVExecFormatPointList(uint32_t count, const QVPoint* points, char delimiter,
                                         QVStringRef& r_string);

// List parsers: the text split at the delimiter into a heap array (QVMemoryAllocate; none for
// no items) handed over with its count; an empty text gives no items. On failure nothing is
// handed over and the outputs are left as they were.
// Integers (QVStringToInt32) and numbers (octals off): an empty item gives 0 and a final
// delimiter adds no item; false when an item does not parse.
[[nodiscard]] bool QVExecParseIntegerList(QVStringRef text, char delimiter, uint32_t& r_count,
                                          int32_t*& r_values);
[[nodiscard]] bool QVExecParseDoubleList(QVStringRef text, char delimiter, uint32_t& r_count,
                                         double*& r_values);
// Points of two 16-bit integers; an empty item gives kQVPropertyBreakPoint and a final
// delimiter adds no item; false when an item is not two integers.
[[nodiscard]] bool QVExecParsePointList(QVStringRef text, char delimiter, uint32_t& r_count,
                                        QVPoint*& r_points);
// Every piece between delimiters, empty ones included, so a final delimiter adds a last empty
// item; the strings are handed over with the array.
[[nodiscard]] bool QVExecParseStringList(QVStringRef text, char delimiter, uint32_t& r_count,
                                         QVStringRef*& r_strings);

}  // extern "C"
