// The script properties that read and write the settings of an execution context:
// "itemdelimiter", "columndelimiter", "linedelimiter" and "rowdelimiter" (and their short
// forms), "numberformat", "centurycutoff", "casesensitive", "formsensitive", "convertoctals",
// "wholematches", "usesystemdate" and "useunicode"; the text form of the number format; and the
// global properties "securemode" and "securitypermissions".
#pragma once

#include <cstdint>

#include "engine/script/exec_value.h"
#include "foundation/value.h"

class QVExecContext;

// A number format: the field width (zero-padded), the most digits written after the point and
// how many of those are written even when they are trailing zeros.
struct QVNumberFormat {
    uint16_t width;
    uint16_t decimals;
    uint16_t forced;
};

extern "C" {

// The text form of the number format, as the numberFormat property reads and sets it. The
// width is the length of the text (less a final point); after the first point, the characters
// before the first "#" are forced decimals and the run of "#" directly after them adds the
// further decimals; whatever follows that run is ignored. So "0.######" is 8, 6, 0, "0.00" is
// 4, 2, 2 and "#.0#" 4, 2, 1. False, leaving r_format, for a text longer than the 32767
// characters a context's width holds.
[[nodiscard]] bool QVNumberFormatParse(QVStringRef text, QVNumberFormat& r_format);
// Without decimals, width zeros; else the zeros that the width leaves before the point, the
// point, forced zeros and a "#" for each further decimal.
[[nodiscard]] bool QVNumberFormatToString(const QVNumberFormat& format, QVStringRef& r_text);

// Getters hand over a copy; setters retain the new delimiter and release the old.
[[nodiscard]] bool QVExecGetItemDelimiter(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVExecSetItemDelimiter(QVExecContext& context, QVStringRef value);
[[nodiscard]] bool QVExecGetColumnDelimiter(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVExecSetColumnDelimiter(QVExecContext& context, QVStringRef value);
[[nodiscard]] bool QVExecGetLineDelimiter(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVExecSetLineDelimiter(QVExecContext& context, QVStringRef value);
[[nodiscard]] bool QVExecGetRowDelimiter(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVExecSetRowDelimiter(QVExecContext& context, QVStringRef value);

// The number format in its text form (QVNumberFormatToString / QVNumberFormatParse).
[[nodiscard]] bool QVExecGetNumberFormat(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVExecSetNumberFormat(QVExecContext& context, QVStringRef value);

[[nodiscard]] bool QVExecGetCenturyCutoff(QVExecContext& context, uint32_t& r_value);
// False for a value above 65535.
[[nodiscard]] bool QVExecSetCenturyCutoff(QVExecContext& context, uint32_t value);

// Case and form sensitivity are the caseless and normalised bits of the compare options,
// clear while the property is true.
[[nodiscard]] bool QVExecGetCaseSensitive(QVExecContext& context, bool& r_value);
[[nodiscard]] bool QVExecSetCaseSensitive(QVExecContext& context, bool value);
[[nodiscard]] bool QVExecGetFormSensitive(QVExecContext& context, bool& r_value);
[[nodiscard]] bool QVExecSetFormSensitive(QVExecContext& context, bool value);

[[nodiscard]] bool QVExecGetConvertOctals(QVExecContext& context, bool& r_value);
[[nodiscard]] bool QVExecSetConvertOctals(QVExecContext& context, bool value);
[[nodiscard]] bool QVExecGetWholeMatches(QVExecContext& context, bool& r_value);
[[nodiscard]] bool QVExecSetWholeMatches(QVExecContext& context, bool value);
[[nodiscard]] bool QVExecGetUseSystemDate(QVExecContext& context, bool& r_value);
[[nodiscard]] bool QVExecSetUseSystemDate(QVExecContext& context, bool value);
[[nodiscard]] bool QVExecGetUseUnicode(QVExecContext& context, bool& r_value);
[[nodiscard]] bool QVExecSetUseUnicode(QVExecContext& context, bool value);

// "securemode" forbids every category; "securitypermissions" forbids every category its text
// does not list. Neither ever allows a category again.
void QVExecSetSecureMode(void);
// The value (a comma-separated list of category names) is consumed.
[[nodiscard]] bool QVExecSetSecurityPermissions(QVExecContext& context, QVExecValue& x_value);

}  // extern "C"
