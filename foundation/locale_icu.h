// Conversions between foundation strings and ICU strings, and the ICU side of locales, for the
// foundation files that already speak ICU.
#pragma once

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "foundation/locale.h"

extern "C" {

// Replaces the whole content of the ICU string; false when memory runs out.
[[nodiscard]] bool QVStringCopyIntoUnicodeString(QVStringRef string, icu::UnicodeString& r_unicode);
[[nodiscard]] bool QVStringCreateWithUnicodeString(const icu::UnicodeString& unicode,
                                                   QVStringRef& r_string);

}  // extern "C"
