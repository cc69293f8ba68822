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

// What a chunk row's accessors are called for: the object, the card, the chunk's range of
// the object's text (finish excluded; `added` delimiters were marked past the text to reach
// it), that text as marked (lent), and for arrayed rows the key.
struct QVChunkTarget {
    QVObject* object;
    uint32_t part_id;
    uint32_t start;
    uint32_t finish;
    uint32_t added;
    QVValueRef text;
    QVNameRef key;
};

// The chunk kinds of rows: those of any text chunk, and those of whole lines.
enum : int32_t {
    kQVPropertyChunkText = 1,
    kQVPropertyChunkLines = 2,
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
[[nodiscard]] bool QVObjectGetPropertyKeys(uint32_t kind, const char* const*& r_keys,
                                           uint32_t& r_count);

}  // extern "C"

// The builders of the classes' property rows.
namespace QVPropertyRows {

// A row that answers both the plain and the effective form.
template <QVPropertyType kType>
constexpr QVPropertyEntry Row(uint32_t id, QVPropertyGetterOf<kType> getter,
                              QVPropertySetterOf<kType> setter,
                              QVPropertyDescriptorOf<kType> descriptor = nullptr,
                              bool arrayed = false) {
    return QVPropertyRow<kType>(id, getter, setter, descriptor, {.arrayed = arrayed});
}

// The plain and the effective rows of a property whose effective value differs.
template <QVPropertyType kType>
constexpr QVPropertyEntry Plain(uint32_t id, QVPropertyGetterOf<kType> getter,
                                QVPropertySetterOf<kType> setter,
                                QVPropertyDescriptorOf<kType> descriptor = nullptr) {
    return QVPropertyRow<kType>(id, getter, setter, descriptor, {.has_effective = true});
}
template <QVPropertyType kType>
constexpr QVPropertyEntry Effective(uint32_t id, QVPropertyGetterOf<kType> getter,
                                    QVPropertySetterOf<kType> setter = nullptr,
                                    QVPropertyDescriptorOf<kType> descriptor = nullptr) {
    return QVPropertyRow<kType>(id, getter, setter, descriptor,
                                {.effective = true, .has_effective = true});
}

}  // namespace QVPropertyRows
