// Strings out of the foundation in every encoding, data into strings, normalised copies and line
// endings. Conversions read the text where it lies (the target of an indirect string) and never
// change the source's storage: another holder may keep a pointer into it.
#include "foundation/string_convert.h"

#include <unicode/ucnv.h>

#include <cstdio>
#include <cstring>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/native.h"
#include "foundation/string_private.h"
#include "foundation/unicode.h"

namespace {

// The text is fetched with the largest possible range, so callers get the whole string in one
// view. The view is either native bytes or UTF-16 units, told apart by `native`, and it is
// borrowed: nothing here frees `chars`.
QVStringText WholeText(QVStringRef string) {
    return QVStringGetText(string, QVRange{0, UINT32_MAX});
}

// A zero-filled block of `count` elements plus one terminating element.
template <typename T>
bool AllocateTerminated(size_t count, T*& r_block) {
    // The extra element is the terminator, and it also means an empty text still gets a real
    // block. For 3 UTF-16 units this is (3 + 1) * 2 = 8 bytes. Zeroing everything up front lets
    // callers write just the elements they have and leave the end alone. The caller frees the
    // block with QVMemoryDeallocate.
    size_t bytes = (count + 1) * sizeof(T);
    void* block;
    if (!QVMemoryAllocate(bytes, block)) return false;
    std::memset(block, 0, bytes);
    r_block = static_cast<T*>(block);
    return true;
}

// The text as UTF-16 units: the string's own units, or for native text a converted copy that
// r_owned also receives (free it with QVMemoryDeallocate).
bool UnitsOf(const QVStringText& text, const char16_t*& r_units, char16_t*& r_owned) {
    // Set before any return, so callers can pass r_owned to QVMemoryDeallocate whichever branch
    // was taken; it stays null when the units are borrowed from the string. Borrowed units carry
    // no promise of a terminator here, so callers go by text.length.
    r_owned = nullptr;
    if (!text.native) {
        r_units = static_cast<const char16_t*>(text.chars);
        return true;
    }
    char16_t* units;
    if (!AllocateTerminated(text.length, units)) return false;
    // A native byte becomes exactly one unit, which is why text.length serves both as the size of
    // the block and as the number of units afterwards.
    QVNativeCharsToUnicode(static_cast<const char*>(text.chars), text.length, units);
    r_units = units;
    r_owned = units;
    return true;
}

// Gives a block of native bytes that the caller owns, with a zero after the last byte in both
// branches. Native text is copied byte for byte; UTF-16 text goes through the lossy form and may
// come out shorter than text.length. The outputs are written only on success.
bool NativeBytesOf(QVStringRef string, char*& r_bytes, uint32_t& r_count) {
    QVStringText text = WholeText(string);
    if (text.native) {
        char* bytes;
        if (!AllocateTerminated(text.length, bytes)) return false;
        std::memcpy(bytes, text.chars, text.length);
        r_bytes = bytes;
        r_count = text.length;
        return true;
    }
    // The string layer's lossy form: one byte per character, composed first.
    char* bytes;
    uint32_t count;
    if (!QVStringNativeFormOfUnits(static_cast<const char16_t*>(text.chars), text.length, bytes,
                                   count))
        return false;
    // Clears the tail from the end of the converted bytes to the end of a block of text.length + 1
    // bytes. If 5 units compose to 4 bytes, 5 + 1 - 4 = 2 bytes are cleared, which includes the
    // terminator. This relies on count never exceeding text.length, or the size would wrap around.
    std::memset(bytes + count, 0, size_t(text.length) + 1 - count);
    r_bytes = bytes;
    r_count = count;
    return true;
}

// Works in two passes: the first call has no buffer and just measures, the second fills a block of
// exactly that size. Both must see the same units and length for the sizes to agree. The count
// excludes the terminator.
bool UTF8Of(const QVStringText& text, char*& r_bytes, size_t& r_count) {
    const char16_t* units;
    char16_t* owned;
    if (!UnitsOf(text, units, owned)) return false;
    size_t count = QVUTF16UnitsToUTF8(units, text.length, nullptr, 0);
    char* bytes;
    bool made = AllocateTerminated(count, bytes);
    // The result of the allocation is kept in `made` instead of returning at once, so that the
    // converted units are freed on the failing path too.
    if (made) QVUTF16UnitsToUTF8(units, text.length, bytes, count);
    QVMemoryDeallocate(owned);
    if (!made) return false;
    r_bytes = bytes;
    r_count = count;
    return true;
}

// High surrogates open a UTF-16 pair and low ones close it. The upper bounds are exclusive, so
// 0xDBFF is still high and 0xDC00 is already low.
bool IsHighSurrogate(uint32_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}
bool IsLowSurrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

// Reverses the bytes of each element in place by peeling them off from the lowest up. For the
// 16-bit value 0x1234 the first round gives 0x34 and the second 0x3412. Only the elements counted
// are touched; a zero terminator reads the same in either order.
template <typename T>
void SwapEach(T* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        T value = values[i];
        T swapped = 0;
        for (size_t b = 0; b < sizeof(T); ++b)
            swapped = T((swapped << 8) | ((value >> (8 * b)) & 0xFF));
        values[i] = swapped;
    }
}

// ICU's converter of a Windows code page number, or none.
// The Windows table first: the library's "cp" names of some pages (874, 949) are IBM's tables,
// which lack or move characters the Windows pages have.
UConverter* OpenCodePage(uint32_t code_page) {
    for (const char* pattern : {"windows-%u", "cp%u", "ibm-%u"}) {
        char name[32];
        std::snprintf(name, sizeof name, pattern, unsigned(code_page));
        // Tries the names in order and takes the first that opens, so 1252 asks for "windows-1252"
        // before "cp1252". The longest result, "windows-" with ten digits and the terminator,
        // takes 19 of the 32 characters. Whoever receives the converter must close it with
        // ucnv_close.
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(name, &status);
        if (U_SUCCESS(status) && converter != nullptr) return converter;
        if (converter != nullptr) ucnv_close(converter);
    }
    return nullptr;
}

// The text in an ICU converter's code page, composed first, "?" where it has no form.
bool ConvertWithCodePage(uint32_t code_page, const char16_t* units, uint32_t count, char*& r_bytes,
                         size_t& r_count) {
    UConverter* converter = OpenCodePage(code_page);
    if (converter == nullptr) return false;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstChars(converter, "?", 1, &status);
    ucnv_setFallback(converter, false);  // no best-fit characters

    char16_t* composed;
    uint32_t composed_count;
    // Success is recorded here instead of returned from the middle, so that every path below
    // reaches the calls that free the composed text and close the converter. The outputs are set
    // only when this becomes true.
    bool done = false;
    if (U_SUCCESS(status) && QVUnicodeNormalizeNFC(units, count, composed, composed_count)) {
        // ICU takes lengths as signed 32-bit numbers, so a longer text has to be refused before
        // the casts below.
        if (composed_count <= uint32_t(INT32_MAX)) {
            status = U_ZERO_ERROR;
            // A measuring call with no room for output. ICU reports an overflow as the normal
            // outcome and returns the size needed; a result of zero bytes succeeds instead, so
            // both are accepted below. The test against INT32_MAX keeps `needed + 1` from
            // overflowing.
            int32_t needed =
                ucnv_fromUChars(converter, nullptr, 0, composed, int32_t(composed_count), &status);
            char* bytes;
            if ((status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) && needed >= 0 &&
                needed < INT32_MAX && AllocateTerminated(size_t(needed), bytes)) {
                status = U_ZERO_ERROR;
                ucnv_reset(converter);
                // The capacity includes the extra element from AllocateTerminated, which leaves
                // ICU room to write its terminator. r_count leaves that byte out.
                ucnv_fromUChars(converter, bytes, needed + 1, composed, int32_t(composed_count),
                                &status);
                if (U_SUCCESS(status)) {
                    r_bytes = bytes;
                    r_count = size_t(needed);
                    done = true;
                } else {
                    QVMemoryDeallocate(bytes);
                }
            }
        }
        QVMemoryDeallocate(composed);
    }
    ucnv_close(converter);
    return done;
}

using Normalizer = bool (*)(const char16_t*, uint32_t, char16_t*&, uint32_t&);

// True for native text whose bytes are all below 0x80, including empty native text. UTF-16 text
// gives false even if it holds nothing but ASCII, so it takes the full route through the
// normaliser.
bool IsPlainNative(const QVStringText& text) {
    if (!text.native) return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(text.chars);
    for (uint32_t i = 0; i < text.length; ++i)
        if (bytes[i] >= 0x80) return false;
    return true;
}

// Shared by the normalising copies; the caller picks the form by passing the function. Two
// temporary blocks are involved: the units converted from native text, if any, and the
// normaliser's output. Each is freed as soon as the next step is done with it, before its result
// is tested.
bool NormalizedCopy(QVStringRef string, Normalizer normalize, QVStringRef& r_copy) {
    QVStringText text = WholeText(string);
    // ASCII is in every normal form already.
    if (IsPlainNative(text)) return QVStringCopy(string, r_copy);
    const char16_t* units;
    char16_t* owned;
    if (!UnitsOf(text, units, owned)) return false;
    char16_t* normalized;
    uint32_t count;
    bool made = normalize(units, text.length, normalized, count);
    QVMemoryDeallocate(owned);
    if (!made) return false;
    made = QVStringCreateWithChars(normalized, count, r_copy);
    QVMemoryDeallocate(normalized);
    return made;
}

constexpr char16_t kCR = 0x0D;
constexpr char16_t kLF = 0x0A;

// Judges the text by its first CR and its first LF alone, and the scan stops once both are known.
// "a\r\nb" has them at 1 and 2, next to each other, so it is CR LF. "a\rb\n" has them at 1 and 3,
// which gives CR, and "a\nb\r\n" gives LF because the LF comes first. Text with no line ending at
// all counts as LF.
uint32_t DetectLineEndings(const QVStringText& text) {
    uint32_t first_cr = UINT32_MAX, first_lf = UINT32_MAX;
    for (uint32_t i = 0; i < text.length && (first_cr == UINT32_MAX || first_lf == UINT32_MAX);
         ++i) {
        char16_t unit = text.native ? char16_t(static_cast<const char*>(text.chars)[i])
                                    : static_cast<const char16_t*>(text.chars)[i];
        if (unit == kCR && first_cr == UINT32_MAX) first_cr = i;
        if (unit == kLF && first_lf == UINT32_MAX) first_lf = i;
    }
    if (first_cr == UINT32_MAX) return kQVLineEndingLineFeed;
    if (first_lf == UINT32_MAX) return kQVLineEndingCarriageReturn;
    if (first_lf < first_cr) return kQVLineEndingLineFeed;
    if (first_lf == first_cr + 1) return kQVLineEndingCarriageReturnLineFeed;
    return kQVLineEndingCarriageReturn;
}

// One pass doing what the rewrite steps do in turn: CR LF and lone CR become line feeds, the
// separators become what the options ask, then every line feed becomes the target's ending.
template <typename Unit>
size_t RewriteLineEndings(const Unit* source, uint32_t length, uint32_t target, uint32_t options,
                          Unit* r_out) {
    size_t n = 0;
    // Writes one line ending of the target kind. Any target other than the two named kinds
    // produces a line feed. The CR LF case is the only one that writes two units for one read, so
    // r_out needs room for twice the source length.
    auto end_line = [&]() {
        if (target == kQVLineEndingCarriageReturn) {
            r_out[n++] = Unit(kCR);
        } else if (target == kQVLineEndingCarriageReturnLineFeed) {
            r_out[n++] = Unit(kCR);
            r_out[n++] = Unit(kLF);
        } else {
            r_out[n++] = Unit(kLF);
        }
    };
    for (uint32_t i = 0; i < length; ++i) {
        // `char` may be signed, in which case a byte such as 0xE9 would widen to 0xFFFFFFE9; the
        // mask brings it back to 0xE9. Native bytes therefore stay at or below 0xFF and can never
        // match the two separators tested further down.
        uint32_t unit = uint32_t(source[i]) & (sizeof(Unit) == 1 ? 0xFFu : 0xFFFFu);
        if (unit == kCR) {
            // Skipping the LF makes the pair count as one ending; otherwise "a\r\nb" would gain an
            // empty line. The bound is checked first, so a CR at the very end does not read past
            // the source.
            if (i + 1 < length && source[i + 1] == Unit(kLF)) ++i;
            end_line();
        } else if (unit == kLF) {
            end_line();
        } else if (unit == 0x2029 && (options & kQVLineEndingParagraphSeparatorToLineFeed) != 0) {
            end_line();
        } else if (unit == 0x2028 && (options & kQVLineEndingLineSeparatorToVerticalTab) != 0) {
            // A line separator turns into a vertical tab and not into the target's ending, so it
            // remains distinct from a paragraph break. Without their option bits, both separators
            // fall through and are copied unchanged.
            r_out[n++] = Unit(0x0B);
        } else {
            r_out[n++] = source[i];
        }
    }
    return n;
}

}  // namespace

extern "C" {

// ---- Conversions out of a string ------------------------------------------------------------

bool QVStringConvertToAscii(QVStringRef string, char*& r_bytes, uint32_t& r_count) {
    char* bytes;
    uint32_t count;
    if (!NativeBytesOf(string, bytes, count)) return false;
    // Starts from the native form and replaces each byte above 0x7F with one "?", so the count
    // does not change. The native byte 0xE9 becomes "?", while 0x41 is kept. Changing the bytes in
    // place is fine because NativeBytesOf returns a fresh block, not the string's storage.
    for (uint32_t i = 0; i < count; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) bytes[i] = '?';
    r_bytes = bytes;
    r_count = count;
    return true;
}

bool QVStringConvertToNative(QVStringRef string, char*& r_bytes, uint32_t& r_count) {
    return NativeBytesOf(string, r_bytes, r_count);
}

// Differs from QVStringConvertToNative by making an NFC copy of the string first. That copy is a
// temporary reference and is released whether or not the conversion works.
bool QVStringNormalizeAndConvertToNative(QVStringRef string, char*& r_bytes, uint32_t& r_count) {
    QVStringRef composed;
    if (!QVStringNormalizedCopyNFC(string, composed)) return false;
    bool made = NativeBytesOf(composed, r_bytes, r_count);
    QVValueRelease(composed);
    return made;
}

bool QVStringConvertToUnicode(QVStringRef string, char16_t*& r_units, uint32_t& r_count) {
    QVStringText text = WholeText(string);
    char16_t* units;
    if (!AllocateTerminated(text.length, units)) return false;
    // Native text is widened one byte to one unit, while UTF-16 text is copied as it stands, with
    // surrogates unchecked. The length test keeps memcpy from being called for empty text, where
    // `chars` might be null and the call would be undefined even for zero bytes.
    if (text.native)
        QVNativeCharsToUnicode(static_cast<const char*>(text.chars), text.length, units);
    else if (text.length != 0)
        std::memcpy(units, text.chars, size_t(text.length) * sizeof(char16_t));
    r_units = units;
    r_count = text.length;
    return true;
}

bool QVStringConvertToUTF8(QVStringRef string, char*& r_bytes, size_t& r_byte_count) {
    return UTF8Of(WholeText(string), r_bytes, r_byte_count);
}

// The length is dropped, so the caller has just the terminator to go by, and text containing
// U+0000 will seem to end there. The same holds for the C string and wide string forms below.
bool QVStringConvertToUTF8String(QVStringRef string, char*& r_bytes) {
    size_t count;
    return UTF8Of(WholeText(string), r_bytes, count);
}

bool QVStringConvertToUTF32(QVStringRef string, uint32_t*& r_codepoints, uint32_t& r_count) {
    QVStringText text = WholeText(string);
    uint32_t* codepoints;
    // One slot per unit is the upper limit, because a surrogate pair takes two units and yields
    // one code point.
    if (!AllocateTerminated(text.length, codepoints)) return false;
    uint32_t count = 0;
    if (text.native) {
        const char* chars = static_cast<const char*>(text.chars);
        for (uint32_t i = 0; i < text.length; ++i)
            codepoints[count++] = QVNativeCharToUnicode(chars[i]);
    } else {
        const char16_t* units = static_cast<const char16_t*>(text.chars);
        for (uint32_t i = 0; i < text.length; ++i) {
            uint32_t unit = units[i];
            // A high surrogate is combined with the unit after it. If that unit is not a low
            // surrogate, the conversion fails and the block is freed. A high surrogate at the very
            // end, or a low one on its own, is passed through as its own value.
            if (IsHighSurrogate(unit) && i + 1 < text.length) {
                uint32_t next = units[i + 1];
                if (!IsLowSurrogate(next)) {
                    QVMemoryDeallocate(codepoints);
                    return false;
                }
                // Each half supplies ten bits, and the offset 0x10000 is added back. For D83D DE00
                // that is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The second unit is then
                // skipped by the extra increment.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
            codepoints[count++] = unit;
        }
        // Pairs leave unused slots at the end, so the block is cut down to the code points and the
        // terminator. If that fails, the larger block is kept and the conversion still succeeds.
        if (count < text.length) {
            void* shrunk;
            if (QVMemoryReallocate(codepoints, (size_t(count) + 1) * sizeof(uint32_t), shrunk))
                codepoints = static_cast<uint32_t*>(shrunk);
            codepoints[count] = 0;
        }
    }
    r_codepoints = codepoints;
    r_count = count;
    return true;
}

bool QVStringConvertToCString(QVStringRef string, char*& r_cstring) {
    uint32_t count;
    return NativeBytesOf(string, r_cstring, count);
}

bool QVStringNormalizeAndConvertToCString(QVStringRef string, char*& r_cstring) {
    uint32_t count;
    return QVStringNormalizeAndConvertToNative(string, r_cstring, count);
}

bool QVStringConvertToWString(QVStringRef string, char16_t*& r_wstring) {
    uint32_t count;
    return QVStringConvertToUnicode(string, r_wstring, count);
}

bool QVStringConvertToBSTR(QVStringRef string, char16_t*& r_bstr) {
    char16_t* wstring;
    if (!QVStringConvertToWString(string, wstring)) return false;
    char16_t* bstr = QVSBSTRAllocate(wstring);
    // The wide copy is needed just as input for the allocation, so it is freed before the result
    // is checked and neither outcome leaks it.
    QVMemoryDeallocate(wstring);
    if (bstr == nullptr) return QVErrorThrowOutOfMemory();
    r_bstr = bstr;
    return true;
}

// The code page is asked for at each call, so the same string can give different bytes if the
// console's output code page changes in between.
bool QVStringConvertToSysString(QVStringRef string, char*& r_bytes, size_t& r_byte_count) {
    return QVStringConvertToCodePage(string, QVSGetConsoleOutputCodePage(), r_bytes, r_byte_count);
}

// Picks one of three routes. UTF-8 is encoded directly, 1252 uses the native form, and any other
// page goes through ICU. On success the caller owns the block in each case, and the count excludes
// the terminator.
bool QVStringConvertToCodePage(QVStringRef string, uint32_t code_page, char*& r_bytes,
                               size_t& r_byte_count) {
    QVStringText text = WholeText(string);
    if (code_page == kQVCodePageUTF8) return UTF8Of(text, r_bytes, r_byte_count);
    if (code_page == 1252) {
        // NativeBytesOf reports a 32-bit count, so a local takes it and is widened into the
        // caller's size_t.
        uint32_t count;
        if (!NativeBytesOf(string, r_bytes, count)) return false;
        r_byte_count = count;
        return true;
    }
    const char16_t* units;
    char16_t* owned;
    if (!UnitsOf(text, units, owned)) return false;
    bool made = ConvertWithCodePage(code_page, units, text.length, r_bytes, r_byte_count);
    QVMemoryDeallocate(owned);
    return made;
}

// Hands out a block the caller frees with QVMemoryDeallocate, whatever the encoding. r_byte_count
// is in bytes, not in units or code points, and leaves out the terminator. Each case uses typed
// locals first because a `void*&` cannot bind to a `char*` or `char16_t*` variable.
bool QVStringConvertToBytes(QVStringRef string, QVStringEncoding encoding, bool /*is_external_rep*/,
                            void*& r_bytes, size_t& r_byte_count) {
    switch (encoding) {
        case kQVStringEncodingASCII:
        case kQVStringEncodingNative: {
            char* bytes;
            uint32_t count;
            bool made = encoding == kQVStringEncodingASCII
                            ? QVStringConvertToAscii(string, bytes, count)
                            : QVStringConvertToNative(string, bytes, count);
            if (!made) return false;
            r_bytes = bytes;
            r_byte_count = count;
            return true;
        }
        case kQVStringEncodingUTF8: {
            char* bytes;
            size_t count;
            if (!QVStringConvertToUTF8(string, bytes, count)) return false;
            r_bytes = bytes;
            r_byte_count = count;
            return true;
        }
        case kQVStringEncodingUTF16LE:
        case kQVStringEncodingUTF16BE:
        case kQVStringEncodingUTF16: {
            char16_t* units;
            uint32_t count;
            if (!QVStringConvertToUnicode(string, units, count)) return false;
            // Only the big-endian encoding is swapped; the other two keep the order the units have
            // in memory, which is little-endian on a little-endian host. No byte order mark is
            // added. The UTF-32 case below follows the same pattern.
            if (encoding == kQVStringEncodingUTF16BE) SwapEach(units, count);
            r_bytes = units;
            r_byte_count = size_t(count) * sizeof(char16_t);
            return true;
        }
        case kQVStringEncodingUTF32LE:
        case kQVStringEncodingUTF32BE:
        case kQVStringEncodingUTF32: {
            uint32_t* codepoints;
            uint32_t count;
            if (!QVStringConvertToUTF32(string, codepoints, count)) return false;
            if (encoding == kQVStringEncodingUTF32BE) SwapEach(codepoints, count);
            r_bytes = codepoints;
            r_byte_count = size_t(count) * sizeof(uint32_t);
            return true;
        }
        default:
            return false;
    }
}

// ---- Data -----------------------------------------------------------------------------------

bool QVStringEncode(QVStringRef string, QVStringEncoding encoding, bool is_external_rep,
                    QVDataRef& r_data) {
    void* bytes;
    size_t count;
    if (!QVStringConvertToBytes(string, encoding, is_external_rep, bytes, count)) return false;
    // The length of a data value is 32 bits wide, while the encoded size may be larger. For
    // example, 0x40000000 code points in UTF-32 take 0x100000000 bytes, one more than fits, and
    // the cast below would turn that into 0.
    if (count > UINT32_MAX) {
        QVMemoryDeallocate(bytes);
        return QVErrorThrowOutOfMemory();
    }
    // On success the data value takes over the block without copying it, so it must not be freed
    // here. On failure ownership stays with this function, which frees it.
    if (!QVDataCreateWithBytesAndRelease(bytes, uint32_t(count), r_data)) {
        QVMemoryDeallocate(bytes);
        return false;
    }
    return true;
}

// The string is released only after the encoding succeeds. On failure the caller still holds its
// reference and must release it. QVStringDecodeAndRelease treats its data in the same way.
bool QVStringEncodeAndRelease(QVStringRef string, QVStringEncoding encoding, bool is_external_rep,
                              QVDataRef& r_data) {
    if (!QVStringEncode(string, encoding, is_external_rep, r_data)) return false;
    QVValueRelease(string);
    return true;
}

bool QVStringDecode(QVDataRef data, QVStringEncoding encoding, bool is_external_rep,
                    QVStringRef& r_string) {
    return QVStringCreateWithBytes(QVDataGetBytePtr(data), QVDataGetLength(data), encoding,
                                   is_external_rep, r_string);
}

bool QVStringDecodeAndRelease(QVDataRef data, QVStringEncoding encoding, bool is_external_rep,
                              QVStringRef& r_string) {
    if (!QVStringDecode(data, encoding, is_external_rep, r_string)) return false;
    QVValueRelease(data);
    return true;
}

bool QVStringCreateWithLatin1Data(QVDataRef data, QVStringRef& r_string) {
    uint32_t count = QVDataGetLength(data);
    // The shared empty string is retained before it is returned, so the caller owns a reference
    // here just as it does with a newly created string.
    if (count == 0) {
        r_string = QVValueRetain(kQVEmptyString);
        return true;
    }
    char16_t* units;
    if (!AllocateTerminated(count, units)) return false;
    // A Latin-1 byte has the same value as its Unicode code point, so plain widening is the whole
    // conversion: 0xE9 becomes U+00E9. The bytes are unsigned, so no sign is carried into the
    // upper half.
    const uint8_t* bytes = QVDataGetBytePtr(data);
    for (uint32_t i = 0; i < count; ++i)
        units[i] = bytes[i];
    bool made = QVStringCreateUnicodeWithChars(units, count, r_string);
    QVMemoryDeallocate(units);
    return made;
}

// ---- Normalisation --------------------------------------------------------------------------

bool QVStringNormalizedCopyNFC(QVStringRef string, QVStringRef& r_copy) {
    // Native text is composed already.
    if (WholeText(string).native) return QVStringCopy(string, r_copy);
    return NormalizedCopy(string, QVUnicodeNormalizeNFC, r_copy);
}

// Native text cannot be returned as it is here, unlike in NFC, because an accented letter has to
// be split: the single character U+00E9 becomes U+0065 and U+0301. Only plain ASCII native text
// takes the short way in NormalizedCopy.
bool QVStringNormalizedCopyNFD(QVStringRef string, QVStringRef& r_copy) {
    return NormalizedCopy(string, QVUnicodeNormalizeNFD, r_copy);
}

bool QVStringNormalizedCopyNFKC(QVStringRef string, QVStringRef& r_copy) {
    return NormalizedCopy(string, QVUnicodeNormalizeNFKC, r_copy);
}

bool QVStringNormalizedCopyNFKD(QVStringRef string, QVStringRef& r_copy) {
    return NormalizedCopy(string, QVUnicodeNormalizeNFKD, r_copy);
}

// Detection looks at the source before anything is rewritten, so r_detected tells what the text
// used, not what it uses now. It may be null, and it is written only on success. Native and UTF-16
// text are rewritten in their own unit width, so native text needs no conversion.
bool QVStringNormalizeLineEndings(QVStringRef string, uint32_t target_kind, uint32_t options,
                                  QVStringRef& r_string, uint32_t* r_detected) {
    QVStringText text = WholeText(string);
    uint32_t detected = DetectLineEndings(text);
    // A line ending grows to at most two units.
    size_t room = size_t(text.length) * 2;
    bool made;
    if (text.native) {
        char* out;
        if (!AllocateTerminated(room, out)) return false;
        size_t n = RewriteLineEndings(static_cast<const char*>(text.chars), text.length,
                                      target_kind, options, out);
        // The count returned by the rewrite is what sets the new length; the block is usually
        // larger. "a\r\nb" rewritten to LF has room for 8 bytes but uses 3.
        made = QVStringCreateWithNativeChars(out, n, r_string);
        QVMemoryDeallocate(out);
    } else {
        char16_t* out;
        if (!AllocateTerminated(room, out)) return false;
        size_t n = RewriteLineEndings(static_cast<const char16_t*>(text.chars), text.length,
                                      target_kind, options, out);
        made = QVStringCreateUnicodeWithChars(out, n, r_string);
        QVMemoryDeallocate(out);
    }
    if (!made) return false;
    if (r_detected != nullptr) *r_detected = detected;
    return true;
}

// Can be called twice: first with null `units` to learn the number of units in r_count, then with
// a buffer. Empty input succeeds with a count of 0 before the code page is looked up, so even an
// unknown page gives true.
bool QVCodePageBytesToUnicode(uint32_t code_page, const char* bytes, uint32_t count,
                              char16_t* units, uint32_t capacity, uint32_t& r_count) {
    r_count = 0;
    if (count == 0) return true;
    if (count > uint32_t(INT32_MAX)) return false;
    UConverter* converter = OpenCodePage(code_page);
    if (converter == nullptr) return false;
    UErrorCode status = U_ZERO_ERROR;
    int32_t made = ucnv_toUChars(converter, units, units != nullptr ? int32_t(capacity) : 0, bytes,
                                 int32_t(count), &status);
    ucnv_close(converter);
    if (made < 0) return false;
    // The count is stored before the status is judged. When the buffer is too small, ICU still
    // returns the full length needed, so the call gives false but r_count holds the size to
    // allocate. A buffer that fits exactly succeeds without a terminator, as ICU reports that as a
    // mere warning.
    r_count = uint32_t(made);
    if (units == nullptr) return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
    return U_SUCCESS(status);
}

// The counterpart of QVCodePageBytesToUnicode, with the same measuring call when `bytes` is null
// and the same early success for empty input. Unlike ConvertWithCodePage it does not compose the
// units first, so a letter and a separate combining mark are converted one by one.
bool QVUnicodeToCodePageBytes(uint32_t code_page, const char16_t* units, uint32_t count,
                              char* bytes, uint32_t capacity, uint32_t& r_count) {
    r_count = 0;
    if (count == 0) return true;
    if (count > uint32_t(INT32_MAX)) return false;
    UConverter* converter = OpenCodePage(code_page);
    if (converter == nullptr) return false;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstChars(converter, "?", 1, &status);
    ucnv_setFallback(converter, false);
    // The status is cleared because ICU functions do nothing when handed a failed one. If the "?"
    // could not be set, the conversion still runs, with the converter's own substitute.
    status = U_ZERO_ERROR;
    int32_t made = ucnv_fromUChars(converter, bytes, bytes != nullptr ? int32_t(capacity) : 0,
                                   units, int32_t(count), &status);
    ucnv_close(converter);
    if (made < 0) return false;
    r_count = uint32_t(made);
    if (bytes == nullptr) return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
    return U_SUCCESS(status);
}

}  // extern "C"
