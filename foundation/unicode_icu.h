// Conversions between the opaque locale reference of the Unicode layer and ICU's locale, for the
// foundation files that already speak ICU (the Unicode and locale layers).
#pragma once

#include <unicode/locid.h>

#include "foundation/unicode.h"

inline QVUnicodeLocaleRef QVUnicodeLocaleFromICU(const icu::Locale& locale) {
    return reinterpret_cast<QVUnicodeLocaleRef>(&locale);
}

// Null gives the root locale.
inline const icu::Locale& QVUnicodeLocaleToICU(QVUnicodeLocaleRef locale) {
    if (locale == nullptr) return icu::Locale::getRoot();
    return *reinterpret_cast<const icu::Locale*>(locale);
}

// ICU's property code for an engine property index; UCHAR_INVALID_CODE past the last index.
int32_t QVUnicodePropertyToICU(uint32_t index);
