// The text functions that convert: case, characters, bytes and numbers, named encodings,
// normalisation and character properties.
#include <cstring>

#include "engine/exec/strings.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "foundation/auto_ref.h"
#include "foundation/codepage.h"
#include "foundation/data.h"
#include "foundation/locale.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "foundation/string_index.h"
#include "foundation/unicode.h"
#include "foundation/value.h"

namespace {

// Each name must be stored already reduced, in lowercase letters and digits with no punctuation,
// because QVTextEncodingFromName compares it byte for byte with a reduced name. A row spelled
// "utf-8" could never match.
struct EncodingRow {
    const char* name;
    QVStringEncoding encoding;
};

// First match wins.
const EncodingRow kEncodings[] = {
    {"ascii", kQVStringEncodingASCII},       {"iso88591", kQVStringEncodingISO8859_1},
    {"macroman", kQVStringEncodingMacRoman}, {"native", kQVStringEncodingNative},
    {"utf16", kQVStringEncodingUTF16},       {"utf16be", kQVStringEncodingUTF16BE},
    {"utf16le", kQVStringEncodingUTF16LE},   {"utf32", kQVStringEncodingUTF32},
    {"utf32be", kQVStringEncodingUTF32BE},   {"utf32le", kQVStringEncodingUTF32LE},
    {"utf8", kQVStringEncodingUTF8},         {"cp1252", kQVStringEncodingNative},
};

// Fails the statement with the status alone: the node's own code follows.
bool FailStatus(QVExecContext& context) {
    context.SetStatus(kQVExecStatusError);
    return false;
}

bool NoMemory(QVExecContext& context) {
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

// The case change runs on a mutable copy, so the caller's text stays as it was. r_result is
// written only on success, when Take hands the copy over to the caller.
bool ChangeCase(QVExecContext& context, QVStringRef text, bool upper, QVStringRef& r_result) {
    QVAutoStringRef copy;
    if (!QVStringMutableCopy(text, copy.Out())) return FailStatus(context);
    if (!(upper ? QVStringUppercase(copy.Get(), QVBasicLocale)
                : QVStringLowercase(copy.Get(), QVBasicLocale)))
        return FailStatus(context);
    r_result = copy.Take();
    return true;
}

// The one code point of one code unit or a surrogate pair; false for anything else.
bool SingleCodepoint(QVStringRef text, uint32_t& r_codepoint) {
    uint32_t length = QVStringGetLength(text);
    if (length == 1) {
        // A lone surrogate also passes here as its own unit value, so 0xD800 gives 55296. Only the
        // two-unit case checks for surrogates.
        r_codepoint = QVStringGetCharAtIndex(text, 0);
        return true;
    }
    if (length != 2) return false;
    char16_t high = QVStringGetCharAtIndex(text, 0), low = QVStringGetCharAtIndex(text, 1);
    if (high < 0xD800 || high > 0xDBFF || low < 0xDC00 || low > 0xDFFF) return false;
    // Each half carries ten bits above its base. For 0xD83D 0xDE00 that is 0x10000 + (0x3D << 10)
    // + 0x200 = 0x1F600.
    r_codepoint = 0x10000 + ((uint32_t(high) - 0xD800) << 10) + (uint32_t(low) - 0xDC00);
    return true;
}

// ISO 8859-1 and Mac Roman, which the foundation's encoders leave out: one byte a code point,
// "?" for one the code page lacks.
bool IsSingleByteCodePage(QVStringEncoding encoding) {
    return encoding == kQVStringEncodingISO8859_1 || encoding == kQVStringEncodingMacRoman;
}

bool DecodeSingleByte(QVDataRef data, QVStringEncoding encoding, QVStringRef& r_text) {
    uint32_t count = QVDataGetLength(data);
    const uint8_t* bytes = QVDataGetBytePtr(data);
    QVAutoStringRef text;
    if (!QVStringCreateMutable(count, text.Out())) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // An ISO 8859-1 byte is its own code point, so 0xE9 becomes U+00E9 without a table. Mac
        // Roman agrees with that only below 128 and needs the mapping.
        uint32_t codepoint = encoding == kQVStringEncodingISO8859_1
                                 ? bytes[i]
                                 : QVUnicodeMapFromMacRomanChar(static_cast<char>(bytes[i]));
        if (!QVStringAppendCodepoint(text.Get(), codepoint)) return false;
    }
    // On success the mutable text is used up by this call, so the Take that follows makes the auto
    // ref let go of it without a second release. On failure the auto ref still holds it.
    if (!QVStringCopyAndRelease(text.Get(), r_text)) return false;
    (void)text.Take();
    return true;
}

bool EncodeSingleByte(QVStringRef text, QVStringEncoding encoding, QVDataRef& r_data) {
    QVAutoDataRef data;
    if (!QVDataCreateMutable(0, data.Out())) return false;
    uint32_t length = QVStringGetLength(text);
    for (uint32_t i = 0; i < length; ++i) {
        uint32_t codepoint = QVStringGetCodepointAtIndex(text, i);
        // A code point above 0xFFFF fills two units, and the second must be skipped. Without this
        // step U+1F600 would come out as two "?" bytes instead of one.
        if (codepoint > 0xFFFF) ++i;
        char byte = '?';
        // ASCII is the same in both code pages, and ISO 8859-1 also takes 128 to 255 directly.
        // U+20AC in ISO 8859-1 matches neither branch and stays "?".
        if (codepoint < 128 || (encoding == kQVStringEncodingISO8859_1 && codepoint < 256))
            byte = static_cast<char>(codepoint);
        else if (encoding == kQVStringEncodingMacRoman)
            (void)QVUnicodeMapToMacRomanChar(codepoint, byte);  // unmapped stays '?'
        if (!QVDataAppendByte(data.Get(), static_cast<uint8_t>(byte))) return false;
    }
    r_data = data.Take();
    return true;
}

}  // namespace

extern "C" {

// Encoding and decoding split on the same IsSingleByteCodePage test, so an encoding handled here
// in one direction is handled here in the other as well. Keep the two functions in step.
bool QVStringsEncodeInEncoding(QVStringRef text, QVStringEncoding encoding, QVDataRef& r_data) {
    return IsSingleByteCodePage(encoding) ? EncodeSingleByte(text, encoding, r_data)
                                          : QVStringEncode(text, encoding, false, r_data);
}

bool QVStringsDecodeInEncoding(QVDataRef data, QVStringEncoding encoding, QVStringRef& r_text) {
    return IsSingleByteCodePage(encoding) ? DecodeSingleByte(data, encoding, r_text)
                                          : QVStringDecode(data, encoding, false, r_text);
}

// Reduces the name to lowercase letters and digits, then looks it up in kEncodings. Punctuation
// and spaces fall away, so "ISO-8859-1" becomes "iso88591" and "UTF 8" becomes "utf8".
QVStringEncoding QVTextEncodingFromName(QVStringRef name, bool& r_found) {
    char reduced[64];
    uint32_t count = 0;
    bool digit_seen = false;
    uint32_t length = QVStringGetLength(name);
    // Reading stops once the buffer is full. The table's names are far shorter than 64 characters,
    // so a name cut off here cannot match a row by accident.
    for (uint32_t i = 0; i < length && count < sizeof reduced; ++i) {
        char16_t unit = QVStringGetCharAtIndex(name, i);
        if (unit > 128) {
            digit_seen = false;
            continue;
        }
        char c = static_cast<char>(unit);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c >= 'a' && c <= 'z') {
            reduced[count++] = c;
            digit_seen = false;
        } else if (c >= '1' && c <= '9') {
            reduced[count++] = c;
            digit_seen = true;
        } else if (c == '0' && digit_seen) {
            // A zero counts only after another digit with no letter between them, so leading zeros
            // vanish: "utf-08" reduces to "utf8", while the zero in "10" is kept.
            reduced[count++] = c;
        }
    }
    for (const EncodingRow& row : kEncodings) {
        // The reduced name has no terminating zero, hence the length test before memcmp. An empty
        // name has count 0 and matches no row.
        if (std::strlen(row.name) == count && std::memcmp(row.name, reduced, count) == 0) {
            r_found = true;
            return row.encoding;
        }
    }
    // The encoding returned with a failed lookup is only a filler value; callers must test r_found
    // before using it.
    r_found = false;
    return kQVStringEncodingNative;
}

bool QVStringsEvalToLower(QVExecContext& context, QVStringRef text, QVStringRef& r_result) {
    return ChangeCase(context, text, false, r_result);
}

bool QVStringsEvalToUpper(QVExecContext& context, QVStringRef text, QVStringRef& r_result) {
    return ChangeCase(context, text, true, r_result);
}

// The Unicode flag decides the type of the result: two bytes of data holding one UTF-16 unit, or a
// string of one native character. Both wrap large numbers, so 65601 gives unit 65 in the first
// case and 321 gives byte 65 in the second.
bool QVStringsEvalNumToChar(QVExecContext& context, uint32_t number, QVValueRef& r_result) {
    if ((context.GetFlags() & kQVExecFlagUseUnicode) != 0) {
        uint16_t unit = static_cast<uint16_t>(number);
        QVDataRef data;
        if (!QVDataCreateWithBytes(&unit, 2, data)) return FailStatus(context);
        r_result = data;
        return true;
    }
    char native = static_cast<char>(number & 0xFF);
    QVStringRef text;
    if (!QVStringCreateWithNativeChars(&native, 1, text)) return FailStatus(context);
    r_result = text;
    return true;
}

bool QVStringsEvalNumToNativeChar(QVExecContext& context, uint32_t number, QVStringRef& r_result) {
    // Unlike QVStringsEvalNumToChar this does not wrap: 321 gives "?", not the character 65.
    char native = number < 256 ? static_cast<char>(number) : '?';
    if (!QVStringCreateWithNativeChars(&native, 1, r_result)) return FailStatus(context);
    return true;
}

bool QVStringsEvalNumToCodepoint(QVExecContext& context, uint32_t number, QVStringRef& r_result) {
    char16_t units[2];
    uint32_t count = 1;
    if (number < 0x10000) {
        units[0] = static_cast<char16_t>(number);
    } else if (number < 0x110000) {
        // The high surrogate takes the top ten bits after 0x10000 is subtracted, and the low one
        // the bottom ten, which the subtraction does not change. 0x1F600 gives 0xD83D and 0xDE00,
        // the pair SingleCodepoint joins again.
        units[0] = static_cast<char16_t>(0xD800 + ((number - 0x10000) >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + (number & 0x3FF));
        count = 2;
    } else {
        // Numbers past 0x10FFFF have no UTF-16 form and become the replacement character rather
        // than an error.
        units[0] = 0xFFFD;
    }
    if (!QVStringCreateWithChars(units, count, r_result)) return FailStatus(context);
    return true;
}

bool QVStringsEvalCharToNum(QVExecContext& context, QVValueRef value, QVValueRef& r_result) {
    QVAutoDataRef data;
    if (!context.ConvertToData(value, data.Out())) return FailStatus(context);
    if (QVDataIsEmpty(data.Get())) {
        // Empty input gives the empty string, not 0. It is a shared constant, so it is retained to
        // give the caller a reference of its own, as the new number does on the other path.
        r_result = QVValueRetain(kQVEmptyString);
        return true;
    }
    uint32_t number;
    if ((context.GetFlags() & kQVExecFlagUseUnicode) == 0) {
        number = QVDataGetByteAtIndex(data.Get(), 0);
    } else if (QVDataGetLength(data.Get()) < 2) {
        // A single byte cannot fill a 16-bit unit. The number returned lies above 65535, so it
        // cannot be confused with a real unit.
        number = 4294967295u;
    } else {
        uint16_t unit;
        // The byte pointer need not be aligned for a uint16_t, so the unit is copied out. It is
        // read in the machine's byte order, the order in which QVStringsEvalNumToChar stores it.
        std::memcpy(&unit, QVDataGetBytePtr(data.Get()), 2);
        number = unit;
    }
    QVNumberRef result;
    if (!QVNumberCreateWithUnsignedInteger(number, result)) return NoMemory(context);
    r_result = result;
    return true;
}

bool QVStringsEvalNativeCharToNum(QVExecContext& context, QVStringRef text, uint32_t& r_result) {
    uint32_t length = QVStringGetLength(text);
    if (length > 1) return FailStatus(context);
    // The cast to uint8_t stops sign extension where char is signed: byte 0xE9 must give 233, not
    // 4294967273.
    r_result = length == 0 ? 0 : static_cast<uint8_t>(QVStringGetNativeCharAtIndex(text, 0));
    return true;
}

// Empty text gives 0. Otherwise the text must be one unit or one valid surrogate pair, so two
// ordinary letters fail with the status alone.
bool QVStringsEvalCodepointToNum(QVExecContext& context, QVStringRef text, uint32_t& r_result) {
    if (QVStringIsEmpty(text)) {
        r_result = 0;
        return true;
    }
    if (!SingleCodepoint(text, r_result)) return FailStatus(context);
    return true;
}

bool QVStringsEvalNumToByte(QVExecContext& context, int32_t number, QVDataRef& r_result) {
    // The conversion keeps the low eight bits: 256 gives 0 and -1 gives 255.
    uint8_t byte = static_cast<uint8_t>(number);
    if (!QVDataCreateWithBytes(&byte, 1, r_result)) return FailStatus(context);
    return true;
}

bool QVStringsEvalByteToNum(QVExecContext& context, QVStringRef text, int32_t& r_result) {
    uint32_t length = QVStringGetLength(text);
    // Longer text throws an error of its own here, where QVStringsEvalNativeCharToNum sets only
    // the status.
    if (length > 1) {
        context.Throw(kQVExecErrorByteToNumLength);
        return false;
    }
    r_result = length == 0 ? 0 : static_cast<uint8_t>(QVStringGetNativeCharAtIndex(text, 0));
    return true;
}

bool QVStringsEvalBidiDirection(QVExecContext&, QVStringRef text, QVStringRef& r_result) {
    const char* direction = QVStringResolvesLeftToRight(text) ? "ltr" : "rtl";
    return QVStringCreateWithCString(direction, r_result);
}

bool QVStringsEvalTextDecode(QVExecContext& context, QVDataRef data, QVStringRef encoding_name,
                             QVStringRef& r_result) {
    bool found;
    // The name is resolved before the data is touched, so an unknown encoding and undecodable data
    // raise different errors. QVStringsEvalTextEncode follows the same order.
    QVStringEncoding encoding = QVTextEncodingFromName(encoding_name, found);
    if (!found) {
        context.Throw(kQVExecErrorTextDecodeName);
        return false;
    }
    if (QVStringsDecodeInEncoding(data, encoding, r_result)) return true;
    context.Throw(kQVExecErrorTextDecodeFailed);
    return false;
}

bool QVStringsEvalTextEncode(QVExecContext& context, QVStringRef text, QVStringRef encoding_name,
                             QVDataRef& r_result) {
    bool found;
    QVStringEncoding encoding = QVTextEncodingFromName(encoding_name, found);
    if (!found) {
        context.Throw(kQVExecErrorTextEncodeName);
        return false;
    }
    if (QVStringsEncodeInEncoding(text, encoding, r_result)) return true;
    context.Throw(kQVExecErrorTextEncodeFailed);
    return false;
}

bool QVStringsEvalNormalizeText(QVExecContext& context, QVStringRef text, QVStringRef form,
                                QVStringRef& r_result) {
    using Normalizer = bool (*)(QVStringRef, QVStringRef&);
    static const struct {
        const char* name;
        Normalizer normalize;
    } kForms[] = {{"NFC", QVStringNormalizedCopyNFC},
                  {"NFD", QVStringNormalizedCopyNFD},
                  {"NFKC", QVStringNormalizedCopyNFKC},
                  {"NFKD", QVStringNormalizedCopyNFKD}};
    for (const auto& row : kForms) {
        // The form is matched without regard to case, so "nfkc" selects the NFKC row. A name that
        // matches no row falls out of the loop and throws the form error.
        if (!QVStringIsEqualToCString(form, row.name, kQVStringCompareCaseless)) continue;
        if (row.normalize(text, r_result)) return true;
        // A failure of the normaliser itself is reported as lack of memory, since the form is
        // already known to be valid.
        return NoMemory(context);
    }
    context.Throw(kQVExecErrorNormalizeForm);
    return false;
}

}  // extern "C"
