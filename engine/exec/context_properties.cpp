// The settings of an execution context as script properties.
#include "engine/exec/context_properties.h"

#include <memory>
#include <new>

#include "engine/script/exec_context.h"
#include "engine/script/security.h"
#include "foundation/string.h"

namespace {

// Exposes the settings of an execution context as properties that scripts read and write.
// Delimiters, flags and compare options go straight to the context, with the flags sharing one
// byte and the sensitivity properties stored as inverted bits. The number format is kept as three
// numbers and translated to and from a pattern such as "0.00##". A setter that can refuse its
// value checks it before changing anything. The security routines at the end pass their
// restrictions to functions that take no context.
bool CopyDelimiter(QVStringRef delimiter, QVStringRef& r_value) {
    return QVStringCopy(delimiter, r_value);
}

bool GetFlag(const QVExecContext& context, uint8_t flag) {
    return (context.GetFlags() & flag) != 0;
}

// Reads the whole byte, changes one bit and writes it back, so the other flags survive. Clearing 4
// in flags 5 leaves 1.
void SetFlag(QVExecContext& context, uint8_t flag, bool value) {
    uint8_t flags = context.GetFlags();
    context.SetFlags(value ? uint8_t(flags | flag) : uint8_t(flags & ~flag));
}

// A sensitivity property is true while its compare bit is clear.
void SetSensitive(QVExecContext& context, uint32_t bit, bool value) {
    uint32_t options = context.GetCompareOptions();
    // The sense is inverted: true clears the bit and false sets it, leaving the other compare
    // options as they were.
    options = value ? options & ~bit : options | bit;
    context.SetCompareOptions(QVStringCompareOption(options));
}

}  // namespace

extern "C" {

bool QVExecGetItemDelimiter(QVExecContext& context, QVStringRef& r_value) {
    return CopyDelimiter(context.GetItemDelimiter(), r_value);
}

bool QVExecSetItemDelimiter(QVExecContext& context, QVStringRef value) {
    context.SetItemDelimiter(value);
    return true;
}

bool QVExecGetColumnDelimiter(QVExecContext& context, QVStringRef& r_value) {
    return CopyDelimiter(context.GetColumnDelimiter(), r_value);
}

bool QVExecSetColumnDelimiter(QVExecContext& context, QVStringRef value) {
    context.SetColumnDelimiter(value);
    return true;
}

bool QVExecGetLineDelimiter(QVExecContext& context, QVStringRef& r_value) {
    return CopyDelimiter(context.GetLineDelimiter(), r_value);
}

bool QVExecSetLineDelimiter(QVExecContext& context, QVStringRef value) {
    context.SetLineDelimiter(value);
    return true;
}

bool QVExecGetRowDelimiter(QVExecContext& context, QVStringRef& r_value) {
    return CopyDelimiter(context.GetRowDelimiter(), r_value);
}

bool QVExecSetRowDelimiter(QVExecContext& context, QVStringRef value) {
    context.SetRowDelimiter(value);
    return true;
}

bool QVExecGetNumberFormat(QVExecContext& context, QVStringRef& r_value) {
    // The pattern is rebuilt from the stored numbers, so the text read can differ from the text
    // set: "abc" has no point, is stored as width 3 and reads back as "000".
    QVNumberFormat format{uint16_t(context.GetNumberFormatWidth()),
                          uint16_t(context.GetNumberFormatDecimals()),
                          uint16_t(context.GetNumberFormatForcedDecimals())};
    return QVNumberFormatToString(format, r_value);
}

bool QVExecSetNumberFormat(QVExecContext& context, QVStringRef value) {
    QVNumberFormat format;
    if (!QVNumberFormatParse(value, format)) return false;
    // Narrowing to int16_t cannot overflow, because QVNumberFormatParse refuses text longer than
    // INT16_MAX and none of the three counts exceeds the length.
    context.SetNumberFormat(int16_t(format.width), int16_t(format.decimals),
                            int16_t(format.forced));
    return true;
}

// Reads a pattern by position. "0.00##" has its point at index 1, two forced decimals before the
// first '#', four decimals in all and a width of 6, the point included.
bool QVNumberFormatParse(QVStringRef text, QVNumberFormat& r_format) {
    uint32_t length = QVStringGetLength(text);
    if (length > uint32_t(INT16_MAX)) return false;
    uint32_t point;
    if (!QVStringFirstIndexOfChar(text, u'.', 0, kQVStringCompareExact, point)) {
        r_format = QVNumberFormat{uint16_t(length), 0, 0};
        return true;
    }
    uint32_t index = point + 1;
    // Whatever stands between the point and the first '#' counts as a forced decimal, not just
    // '0'.
    while (index < length && QVStringGetCharAtIndex(text, index) != u'#')
        ++index;
    uint32_t forced = index - point - 1;
    while (index < length && QVStringGetCharAtIndex(text, index) == u'#')
        ++index;
    // Counted from the point, so the forced decimals are included in this number.
    uint32_t decimals = index - point - 1;
    // A point with nothing after it is left out of the width: "00." gives width 2 and no decimals,
    // the same as "00".
    uint32_t width = point + 1 == length ? length - 1 : length;
    r_format = QVNumberFormat{uint16_t(width), uint16_t(decimals), uint16_t(forced)};
    return true;
}

bool QVNumberFormatToString(const QVNumberFormat& format, QVStringRef& r_text) {
    int32_t decimals = format.decimals;
    // Forced decimals are the leading part of the decimals, so they cannot outnumber them.
    int32_t forced = format.forced < format.decimals ? format.forced : format.decimals;
    // The width covers the decimals and the point, so both come off: width 6 with 4 decimals
    // leaves one leading zero. A width too small for its decimals gives none.
    int32_t zeros = decimals == 0 ? format.width : format.width - decimals - 1;
    if (zeros < 0) zeros = 0;
    size_t length = size_t(zeros) + (decimals > 0 ? size_t(decimals) + 1 : 0);
    // Width 0 without decimals stands for the empty pattern and needs no buffer.
    if (length == 0) return QVStringCopy(kQVEmptyString, r_text);
    std::unique_ptr<char[]> chars(new (std::nothrow) char[length]);
    if (chars == nullptr) return false;
    size_t at = 0;
    for (int32_t i = 0; i < zeros; ++i)
        chars[at++] = '0';
    if (decimals > 0) {
        chars[at++] = '.';
        // With 4 decimals and 2 forced this writes "00##", which QVNumberFormatParse reads back as
        // the same counts.
        for (int32_t i = 0; i < decimals; ++i)
            chars[at++] = i < forced ? '0' : '#';
    }
    return QVStringCreateWithNativeChars(chars.get(), length, r_text);
}

bool QVExecGetCenturyCutoff(QVExecContext& context, uint32_t& r_value) {
    r_value = context.GetCenturyCutoff();
    return true;
}

bool QVExecSetCenturyCutoff(QVExecContext& context, uint32_t value) {
    // Checked before narrowing, since 65536 would otherwise be stored as 0.
    if (value > UINT16_MAX) return false;
    context.SetCenturyCutoff(uint16_t(value));
    return true;
}

bool QVExecGetCaseSensitive(QVExecContext& context, bool& r_value) {
    // The stored bit means caseless, so a clear bit reads as true, matching SetSensitive.
    r_value = (uint32_t(context.GetCompareOptions()) & kQVExecCompareCaselessBit) == 0;
    return true;
}

bool QVExecSetCaseSensitive(QVExecContext& context, bool value) {
    SetSensitive(context, kQVExecCompareCaselessBit, value);
    return true;
}

bool QVExecGetFormSensitive(QVExecContext& context, bool& r_value) {
    r_value = (uint32_t(context.GetCompareOptions()) & kQVExecCompareNormalizedBit) == 0;
    return true;
}

bool QVExecSetFormSensitive(QVExecContext& context, bool value) {
    SetSensitive(context, kQVExecCompareNormalizedBit, value);
    return true;
}

bool QVExecGetConvertOctals(QVExecContext& context, bool& r_value) {
    r_value = GetFlag(context, kQVExecFlagConvertOctals);
    return true;
}

bool QVExecSetConvertOctals(QVExecContext& context, bool value) {
    SetFlag(context, kQVExecFlagConvertOctals, value);
    return true;
}

bool QVExecGetWholeMatches(QVExecContext& context, bool& r_value) {
    r_value = GetFlag(context, kQVExecFlagWholeMatches);
    return true;
}

bool QVExecSetWholeMatches(QVExecContext& context, bool value) {
    SetFlag(context, kQVExecFlagWholeMatches, value);
    return true;
}

bool QVExecGetUseSystemDate(QVExecContext& context, bool& r_value) {
    r_value = GetFlag(context, kQVExecFlagUseSystemDate);
    return true;
}

bool QVExecSetUseSystemDate(QVExecContext& context, bool value) {
    SetFlag(context, kQVExecFlagUseSystemDate, value);
    return true;
}

bool QVExecGetUseUnicode(QVExecContext& context, bool& r_value) {
    r_value = GetFlag(context, kQVExecFlagUseUnicode);
    return true;
}

bool QVExecSetUseUnicode(QVExecContext& context, bool value) {
    SetFlag(context, kQVExecFlagUseUnicode, value);
    return true;
}

void QVExecSetSecureMode(void) {
    QVSecurityForbidAll();
}

bool QVExecSetSecurityPermissions(QVExecContext& context, QVExecValue& x_value) {
    uint32_t permitted;
    // Parsing comes first, so a value that does not parse leaves the current permissions as they
    // are.
    if (!context.ParseSetValue(kQVSecurityCategoriesDescriptor, x_value, permitted)) return false;
    QVSecurityRestrictTo(permitted);
    return true;
}

}  // extern "C"
