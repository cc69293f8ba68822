// Names: interned, immutable texts. There is one name record per distinct text, so exact
// equality of names is identity. Names that differ only in case (or canonical composition)
// form a caseless group sharing one search key, the group's first name, so caseless equality
// is identity of keys.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/string.h"
#include "foundation/value.h"

extern "C" {

// Constants alive from start-up to shut-down: "", "true" and "false".
extern QVNameRef kQVEmptyName;
extern QVNameRef kQVTrueName;
extern QVNameRef kQVFalseName;

// Each hands over one reference to the unique name of the text, creating it when new.
[[nodiscard]] bool QVNameCreate(QVStringRef string, QVNameRef& r_name);
[[nodiscard]] bool QVNameCreateWithChars(const char16_t* chars, size_t count, QVNameRef& r_name);
[[nodiscard]] bool QVNameCreateWithNativeChars(const char* chars, size_t count, QVNameRef& r_name);
// The same for plain ASCII text whose caseless hash (QVNativeCharsHash with
// kQVStringCompareCaselessNormalized) the caller worked out already, for tables of names.
[[nodiscard]] bool QVNameCreateWithAsciiCharsAndHash(const char* chars, size_t count, uint32_t hash,
                                                     QVNameRef& r_name);
// Consumes the string only when it succeeds.
[[nodiscard]] bool QVNameCreateAndRelease(QVStringRef string, QVNameRef& r_name);
// The name of the integer's decimal text, found without making a string when it exists.
[[nodiscard]] bool QVNameCreateWithIndex(int32_t index, QVNameRef& r_name);

// Lookups hand back no reference and create nothing; null when there is no such name.
QVNameRef QVNameLookupCaseless(QVStringRef string);
QVNameRef QVNameLookupIndex(int32_t index);

QVStringRef QVNameGetString(QVNameRef name);
QVNameRef QVNameGetCaselessSearchKey(QVNameRef name);
[[nodiscard]] bool QVNameIsEmpty(QVNameRef name);
[[nodiscard]] bool QVNameIsEqualTo(QVNameRef left, QVNameRef right, QVStringCompareOption option);
[[nodiscard]] bool QVNameIsEqualToCaseless(QVNameRef left, QVNameRef right);

// The name of a literal, kept for the rest of the run; the caller never releases it.
QVNameRef QVNAME(const char* literal);

}  // extern "C"

// The stored caseless hash of a name (what QVValueHash answers), without the kind dispatch.
uint32_t QVNameGetHash(QVNameRef name);
// True when the name is its group's key and no other name shares its group: then only the
// name itself is caselessly equal to it.
[[nodiscard]] bool QVNameIsAloneInGroup(QVNameRef name);
// The hash the name of the integer's decimal text has, or would have once made.
uint32_t QVNameIndexHash(int32_t index);

// Introspection for tests of the name table.
uint32_t QVNameTableCapacity(void);
uint32_t QVNameTableGroupCount(void);
