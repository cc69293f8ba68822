// The object model's property tables: what every accessor is called for, the base object's
// table, and the rows' lists by object kind for the properties array.
#pragma once

#include <cstdint>

#include "engine/script/property_value.h"
#include "foundation/value.h"

class QVObject;

// The object addressed, the card it is addressed for (0 the current card) and, for arrayed
// rows only, the key.
struct QVPropertyTarget {
    QVObject* object;
    uint32_t part_id;
    QVNameRef key;
};

extern "C" {

extern const QVPropertyTable kQVObjectPropertyTable;
// The base object's colour, pattern, text and geometry rows: the base table's parent.
extern const QVPropertyTable kQVObjectAppearancePropertyTable;
// The geometry rows of a card: read as the base object's, never set; the card table's parent.
extern const QVPropertyTable kQVCardGeometryPropertyTable;
// The secondary table every class answers: empty.
extern const QVPropertyTable kQVObjectSecondaryPropertyTable;

// The keys of the properties array of an object kind; false for kinds without an array (the
// base object's kind and the magnifier). The widget's list is empty.
bool QVObjectGetPropertyKeys(uint32_t kind, const char* const*& r_keys, uint32_t& r_count);

}  // extern "C"

// The builders of the classes' property rows.
namespace QVPropertyRows {

template <typename F>
constexpr QVPropertyAccessor Of(F function) {
    return QVPropertyAccessorOf(function);
}

// A row that answers both the plain and the effective form.
constexpr QVPropertyEntry Row(uint32_t id, int32_t type, QVPropertyAccessor getter,
                              QVPropertyAccessor setter, const void* descriptor = nullptr,
                              bool arrayed = false) {
    return {id, false, type, descriptor, getter, setter, false, arrayed, 0};
}

// The plain and the effective rows of a property whose effective value differs.
constexpr QVPropertyEntry Plain(uint32_t id, int32_t type, QVPropertyAccessor getter,
                                QVPropertyAccessor setter, const void* descriptor = nullptr) {
    return {id, false, type, descriptor, getter, setter, true, false, 0};
}
constexpr QVPropertyEntry Effective(uint32_t id, int32_t type, QVPropertyAccessor getter,
                                    QVPropertyAccessor setter = nullptr,
                                    const void* descriptor = nullptr) {
    return {id, true, type, descriptor, getter, setter, true, false, 0};
}

}  // namespace QVPropertyRows
