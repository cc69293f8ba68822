// Property table rows and the one place where the script's typeless values meet the typed
// accessors of every property: fetching calls a row's getter with storage of the row's shape
// and wraps the result into an execution value; storing converts an execution value to the
// shape the setter wants and calls it. Also the list formatters and parsers of list types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/script/exec_errors.h"
#include "engine/script/exec_value.h"
#include "engine/script/geometry.h"
#include "foundation/assert.h"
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
// QVPropertyAccessorTraits names these per type code, so a row whose accessor has another
// shape does not build.
template <typename T>
using QVPropertyPlainGetter = void (*)(QVExecContext&, void*, T&);
template <typename T>
using QVPropertyOptionalGetter = void (*)(QVExecContext&, void*, T*&);
template <typename T>
using QVPropertyMixedGetter = void (*)(QVExecContext&, void*, bool&, T&);
template <typename T>
using QVPropertyMixedOptionalGetter = void (*)(QVExecContext&, void*, bool&, T*&);
template <typename T>
using QVPropertyListGetter = void (*)(QVExecContext&, void*, uint32_t&, T*&);
template <typename T>
using QVPropertyMixedListGetter = void (*)(QVExecContext&, void*, bool&, uint32_t&, T*&);
using QVPropertyCustomGetter = void (*)(QVExecContext&, void*, void*);
using QVPropertyMixedCustomGetter = void (*)(QVExecContext&, void*, bool&, void*);
using QVPropertyRecordGetter = void (*)(QVExecContext&, void*, QVExecValue&);

template <typename T>
using QVPropertyPlainSetter = void (*)(QVExecContext&, void*, T);
template <typename T>
using QVPropertyPointerSetter = void (*)(QVExecContext&, void*, T*);
template <typename T>
using QVPropertyConstPointerSetter = void (*)(QVExecContext&, void*, const T*);
template <typename T>
using QVPropertyListSetter = void (*)(QVExecContext&, void*, uint32_t, T*);
using QVPropertyCustomSetter = void (*)(QVExecContext&, void*, const void*);
using QVPropertyRecordSetter = void (*)(QVExecContext&, void*, const QVExecValue*);
// The setter of a read-only type: rows of it take none.
using QVPropertyNoSetter = std::nullptr_t;

// What a type code's rows hold: the storage, the accessors' shapes and the descriptor's type
// (none for types without one).
template <typename T, typename G, typename S, typename D = std::nullptr_t>
struct QVPropertyShape {
    using Storage = T;
    using Getter = G;
    using Setter = S;
    using Descriptor = D;
};
template <typename T>
using QVPropertyPlainShape = QVPropertyShape<T, QVPropertyPlainGetter<T>, QVPropertyPlainSetter<T>>;
template <typename T>
using QVPropertyReadOnlyShape = QVPropertyShape<T, QVPropertyPlainGetter<T>, QVPropertyNoSetter>;
template <typename T>
using QVPropertyOptionalShape =
    QVPropertyShape<T, QVPropertyOptionalGetter<T>, QVPropertyPointerSetter<T>>;
template <typename T>
using QVPropertyListShape = QVPropertyShape<T, QVPropertyListGetter<T>, QVPropertyListSetter<T>>;
template <typename T>
using QVPropertyMixedShape = QVPropertyShape<T, QVPropertyMixedGetter<T>, QVPropertyPlainSetter<T>>;
template <typename T>
using QVPropertyMixedOptionalShape =
    QVPropertyShape<T, QVPropertyMixedOptionalGetter<T>, QVPropertyPointerSetter<T>>;
using QVPropertyEnumDescriptor = const QVExecEnumDescriptor*;
using QVPropertyCustomShape = QVPropertyShape<void, QVPropertyCustomGetter, QVPropertyCustomSetter,
                                              const QVPropertyCustomDescriptor*>;

// The shapes of each type code; a code without one has no rows.
template <QVPropertyType kType>
struct QVPropertyAccessorTraits;

#define QV_PROPERTY_SHAPE(type, ...) \
    template <>                      \
    struct QVPropertyAccessorTraits<type> : __VA_ARGS__ {}
QV_PROPERTY_SHAPE(kQVPropertyTypeAny, QVPropertyPlainShape<QVValueRef>);
QV_PROPERTY_SHAPE(kQVPropertyTypeBool, QVPropertyPlainShape<bool>);
QV_PROPERTY_SHAPE(kQVPropertyTypeInt16, QVPropertyPlainShape<int16_t>);
QV_PROPERTY_SHAPE(kQVPropertyTypeInt32, QVPropertyPlainShape<int32_t>);
QV_PROPERTY_SHAPE(kQVPropertyTypeUInt, QVPropertyReadOnlyShape<uint32_t>);
QV_PROPERTY_SHAPE(kQVPropertyTypeUInt16, QVPropertyPlainShape<uint16_t>);
QV_PROPERTY_SHAPE(kQVPropertyTypeUInt32, QVPropertyPlainShape<uint32_t>);
QV_PROPERTY_SHAPE(kQVPropertyTypeDouble, QVPropertyPlainShape<double>);
QV_PROPERTY_SHAPE(kQVPropertyTypeChar, QVPropertyPlainShape<char>);
QV_PROPERTY_SHAPE(kQVPropertyTypeString, QVPropertyPlainShape<QVStringRef>);
QV_PROPERTY_SHAPE(kQVPropertyTypeData, QVPropertyPlainShape<QVDataRef>);
QV_PROPERTY_SHAPE(kQVPropertyTypeColor, QVPropertyShape<QVColor, QVPropertyPlainGetter<QVColor>,
                                                        QVPropertyConstPointerSetter<QVColor>>);
QV_PROPERTY_SHAPE(kQVPropertyTypeRectangle, QVPropertyPlainShape<QVRectangle>);
QV_PROPERTY_SHAPE(kQVPropertyTypeRectangle32, QVPropertyPlainShape<QVRectangle32>);
QV_PROPERTY_SHAPE(kQVPropertyTypePoint, QVPropertyPlainShape<QVPoint>);
QV_PROPERTY_SHAPE(kQVPropertyTypePoint32, QVPropertyPlainShape<QVPoint32>);
QV_PROPERTY_SHAPE(kQVPropertyTypeInt16Quad, QVPropertyPlainShape<QVInt32Quad>);
QV_PROPERTY_SHAPE(kQVPropertyTypeInt32Quad, QVPropertyPlainShape<QVInt32Quad>);
QV_PROPERTY_SHAPE(kQVPropertyTypeArray, QVPropertyPlainShape<QVArrayRef>);
QV_PROPERTY_SHAPE(kQVPropertyTypeSet,
                  QVPropertyShape<uint32_t, QVPropertyPlainGetter<uint32_t>,
                                  QVPropertyPlainSetter<uint32_t>, QVPropertyEnumDescriptor>);
QV_PROPERTY_SHAPE(kQVPropertyTypeEnum,
                  QVPropertyShape<uint32_t, QVPropertyPlainGetter<uint32_t>,
                                  QVPropertyPlainSetter<uint32_t>, QVPropertyEnumDescriptor>);
QV_PROPERTY_SHAPE(kQVPropertyTypeCustom, QVPropertyCustomShape);
QV_PROPERTY_SHAPE(kQVPropertyTypeOptionalBool, QVPropertyOptionalShape<bool>);
QV_PROPERTY_SHAPE(kQVPropertyTypeOptionalUInt8, QVPropertyOptionalShape<uint8_t>);
QV_PROPERTY_SHAPE(kQVPropertyTypeOptionalInt16, QVPropertyOptionalShape<int16_t>);
QV_PROPERTY_SHAPE(kQVPropertyTypeOptionalUInt16, QVPropertyOptionalShape<uint16_t>);
QV_PROPERTY_SHAPE(kQVPropertyTypeOptionalUInt32, QVPropertyOptionalShape<uint32_t>);
QV_PROPERTY_SHAPE(kQVPropertyTypeOptionalDouble, QVPropertyOptionalShape<double>);
QV_PROPERTY_SHAPE(kQVPropertyTypeOptionalString, QVPropertyOptionalShape<QVStringRef>);
QV_PROPERTY_SHAPE(kQVPropertyTypeOptionalRectangle, QVPropertyOptionalShape<QVRectangle>);
QV_PROPERTY_SHAPE(kQVPropertyTypeOptionalPoint, QVPropertyOptionalShape<QVPoint>);
QV_PROPERTY_SHAPE(kQVPropertyTypeOptionalColor, QVPropertyOptionalShape<QVColor>);
QV_PROPERTY_SHAPE(kQVPropertyTypeOptionalEnum,
                  QVPropertyShape<uint32_t, QVPropertyOptionalGetter<uint32_t>,
                                  QVPropertyPointerSetter<uint32_t>, QVPropertyEnumDescriptor>);
QV_PROPERTY_SHAPE(kQVPropertyTypeName, QVPropertyPlainShape<QVNameRef>);
QV_PROPERTY_SHAPE(kQVPropertyTypeProperListLines, QVPropertyReadOnlyShape<QVProperListRef>);
QV_PROPERTY_SHAPE(kQVPropertyTypeStringListLines, QVPropertyListShape<QVStringRef>);
QV_PROPERTY_SHAPE(kQVPropertyTypeIntegerListLines, QVPropertyListShape<int32_t>);
QV_PROPERTY_SHAPE(kQVPropertyTypeDoubleListLines, QVPropertyListShape<double>);
QV_PROPERTY_SHAPE(kQVPropertyTypePointListLines, QVPropertyListShape<QVPoint>);
QV_PROPERTY_SHAPE(kQVPropertyTypeProperListCommas, QVPropertyReadOnlyShape<QVProperListRef>);
QV_PROPERTY_SHAPE(kQVPropertyTypeIntegerListCommas, QVPropertyListShape<int32_t>);
QV_PROPERTY_SHAPE(kQVPropertyTypeStringListCommas, QVPropertyListShape<QVStringRef>);
QV_PROPERTY_SHAPE(kQVPropertyTypeMixedBool, QVPropertyMixedShape<bool>);
QV_PROPERTY_SHAPE(kQVPropertyTypeMixedInt16, QVPropertyMixedShape<int16_t>);
QV_PROPERTY_SHAPE(kQVPropertyTypeMixedUInt,
                  QVPropertyShape<uint32_t, QVPropertyMixedGetter<uint32_t>, QVPropertyNoSetter>);
QV_PROPERTY_SHAPE(kQVPropertyTypeMixedUInt16, QVPropertyMixedShape<uint16_t>);
QV_PROPERTY_SHAPE(kQVPropertyTypeMixedUInt32,
                  QVPropertyShape<uint32_t, QVPropertyMixedGetter<uint32_t>, QVPropertyNoSetter>);
QV_PROPERTY_SHAPE(kQVPropertyTypeMixedOptionalBool, QVPropertyMixedOptionalShape<bool>);
QV_PROPERTY_SHAPE(kQVPropertyTypeMixedOptionalInt16, QVPropertyMixedOptionalShape<int16_t>);
QV_PROPERTY_SHAPE(
    kQVPropertyTypeMixedOptionalInt32,
    QVPropertyShape<int32_t, QVPropertyMixedOptionalGetter<int32_t>, QVPropertyNoSetter>);
QV_PROPERTY_SHAPE(kQVPropertyTypeMixedOptionalUInt8, QVPropertyMixedOptionalShape<uint8_t>);
QV_PROPERTY_SHAPE(kQVPropertyTypeMixedOptionalUInt16, QVPropertyMixedOptionalShape<uint16_t>);
QV_PROPERTY_SHAPE(kQVPropertyTypeMixedOptionalUInt32, QVPropertyMixedOptionalShape<uint32_t>);
QV_PROPERTY_SHAPE(kQVPropertyTypeMixedString,
                  QVPropertyShape<QVStringRef, QVPropertyMixedOptionalGetter<QVStringRef>,
                                  QVPropertyPlainSetter<QVStringRef>>);
QV_PROPERTY_SHAPE(kQVPropertyTypeMixedCustom,
                  QVPropertyShape<void, QVPropertyMixedCustomGetter, QVPropertyCustomSetter,
                                  const QVPropertyCustomDescriptor*>);
QV_PROPERTY_SHAPE(kQVPropertyTypeMixedEnum,
                  QVPropertyShape<uint32_t, QVPropertyMixedGetter<uint32_t>,
                                  QVPropertyPlainSetter<uint32_t>, QVPropertyEnumDescriptor>);
QV_PROPERTY_SHAPE(kQVPropertyTypeMixedOptionalEnum,
                  QVPropertyShape<uint32_t, QVPropertyMixedOptionalGetter<uint32_t>,
                                  QVPropertyPointerSetter<uint32_t>, QVPropertyEnumDescriptor>);
QV_PROPERTY_SHAPE(
    kQVPropertyTypeMixedIntegerListCommas,
    QVPropertyShape<int32_t, QVPropertyMixedListGetter<int32_t>, QVPropertyListSetter<int32_t>>);
QV_PROPERTY_SHAPE(kQVPropertyTypeMixedStringListCommas,
                  QVPropertyShape<QVStringRef, QVPropertyMixedListGetter<QVStringRef>,
                                  QVPropertyListSetter<QVStringRef>>);
QV_PROPERTY_SHAPE(kQVPropertyTypeMixedIntegerListLines,
                  QVPropertyShape<int32_t, QVPropertyMixedListGetter<int32_t>, QVPropertyNoSetter>);
QV_PROPERTY_SHAPE(kQVPropertyTypeRecord,
                  QVPropertyShape<QVExecValue, QVPropertyRecordGetter, QVPropertyRecordSetter>);
QV_PROPERTY_SHAPE(kQVPropertyTypePointListWithBreaks, QVPropertyListShape<QVPoint>);
#undef QV_PROPERTY_SHAPE

template <QVPropertyType kType>
using QVPropertyGetterOf = typename QVPropertyAccessorTraits<kType>::Getter;
template <QVPropertyType kType>
using QVPropertySetterOf = typename QVPropertyAccessorTraits<kType>::Setter;
template <QVPropertyType kType>
using QVPropertyDescriptorOf = typename QVPropertyAccessorTraits<kType>::Descriptor;

template <QVPropertyType kType>
struct QVPropertyRowAccess;

// An accessor with its shape erased. Only QVPropertyRow fills one, from the shape its row's
// type code names, and only that code's shape reads it back.
class QVPropertyAccessor {
public:
    constexpr QVPropertyAccessor() = default;
    constexpr QVPropertyAccessor(std::nullptr_t) {}
    constexpr bool operator==(std::nullptr_t) const { return function_ == nullptr; }

private:
    template <QVPropertyType kType>
    friend struct QVPropertyRowAccess;
    using Erased = void (*)();

    template <typename F>
    constexpr explicit QVPropertyAccessor(F function) {
        if constexpr (!std::is_null_pointer_v<F>) function_ = reinterpret_cast<Erased>(function);
    }
    template <typename F>
    F As() const {
        return reinterpret_cast<F>(function_);
    }

    Erased function_ = nullptr;
};

// One row of a property table; QVPropertyRow makes one.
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

// The forms a row answers; by default both the plain and the effective form, unindexed, of
// objects rather than chunks.
struct QVPropertyRowForm {
    bool effective = false;
    bool has_effective = false;
    bool arrayed = false;
    int32_t chunk_kind = 0;
};

template <QVPropertyType kType>
struct QVPropertyRowAccess {
    using Traits = QVPropertyAccessorTraits<kType>;

    static constexpr QVPropertyEntry Make(uint32_t id, typename Traits::Getter getter,
                                          typename Traits::Setter setter,
                                          typename Traits::Descriptor descriptor,
                                          QVPropertyRowForm form) {
        return {id,
                form.effective,
                kType,
                descriptor,
                QVPropertyAccessor(getter),
                QVPropertyAccessor(setter),
                form.has_effective,
                form.arrayed,
                form.chunk_kind};
    }
    static typename Traits::Getter GetterOf(const QVPropertyEntry& entry) {
        QV_ASSERT(entry.value_type == kType);
        return entry.getter.template As<typename Traits::Getter>();
    }
    static typename Traits::Setter SetterOf(const QVPropertyEntry& entry) {
        QV_ASSERT(entry.value_type == kType);
        if constexpr (std::is_null_pointer_v<typename Traits::Setter>)
            return nullptr;
        else
            return entry.setter.template As<typename Traits::Setter>();
    }
};

// A row of the type code: the accessors must have the shapes the code names.
template <QVPropertyType kType>
constexpr QVPropertyEntry QVPropertyRow(uint32_t id, QVPropertyGetterOf<kType> getter,
                                        QVPropertySetterOf<kType> setter,
                                        QVPropertyDescriptorOf<kType> descriptor = nullptr,
                                        QVPropertyRowForm form = {}) {
    return QVPropertyRowAccess<kType>::Make(id, getter, setter, descriptor, form);
}

// A row's accessors as the shapes of its type code, which must be the row's own.
template <QVPropertyType kType>
QVPropertyGetterOf<kType> QVPropertyGetter(const QVPropertyEntry& entry) {
    return QVPropertyRowAccess<kType>::GetterOf(entry);
}
template <QVPropertyType kType>
QVPropertySetterOf<kType> QVPropertySetter(const QVPropertyEntry& entry) {
    return QVPropertyRowAccess<kType>::SetterOf(entry);
}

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
