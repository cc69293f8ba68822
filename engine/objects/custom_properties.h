// An object's custom property sets: a singly linked list of named sets, each an array of the
// script-defined properties keyed by name. The stream layer saves and loads them set by set
// (name, then array) in list order.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVExecContext;

struct QVCustomPropertySet {
    QVCustomPropertySet* next;
    // The empty name is the default set.
    QVNameRef name;
    // Mutable, or none until the first property is stored.
    QVArrayRef array;
};

extern "C" {

// A set of that name (retained), alone and without an array; none when memory runs out.
QVCustomPropertySet* QVCustomPropertySetCreate(QVNameRef name);
// Frees the set (not the ones after it).
void QVCustomPropertySetFree(QVCustomPropertySet* set);
// Frees the whole list.
void QVCustomPropertySetFreeList(QVCustomPropertySet* sets);
// A deep copy of the list (names retained, arrays copied as new mutable arrays); a set that
// cannot be copied is left out.
QVCustomPropertySet* QVCustomPropertySetCopyList(const QVCustomPropertySet* sets);

// The keys of the set's array joined by line feeds, empty for none.
[[nodiscard]] bool QVCustomPropertySetCopyKeysAsLines(const QVCustomPropertySet* set,
                                                      QVStringRef& r_lines);
// The set's new array holds exactly the keys of the lines (split at every line feed, a final
// one giving the empty key), each with its old value, else the empty string.
[[nodiscard]] bool QVCustomPropertySetSetKeysFromLines(QVCustomPropertySet* set,
                                                       bool case_sensitive, QVStringRef lines);
void QVCustomPropertySetClear(QVCustomPropertySet* set);
// A copy of the array, the empty array for none.
[[nodiscard]] bool QVCustomPropertySetCopyArray(const QVCustomPropertySet* set,
                                                QVArrayRef& r_array);
// A mutable copy of the array becomes the set's.
[[nodiscard]] bool QVCustomPropertySetSetArray(QVCustomPropertySet* set, QVArrayRef array);
// The value under the key, retained; false when the set has none.
[[nodiscard]] bool QVCustomPropertySetFetch(const QVCustomPropertySet* set, bool case_sensitive,
                                            QVNameRef key, QVValueRef& r_value);
// Stores the value under the key, making the array on first use.
[[nodiscard]] bool QVCustomPropertySetStore(QVCustomPropertySet* set, bool case_sensitive,
                                            QVNameRef key, QVValueRef value);

}  // extern "C"
