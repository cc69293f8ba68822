// The Unicode character layer over ICU.
#include "foundation/unicode.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uclean.h>
#include <unicode/udata.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/error.h"
#include "foundation/init_steps.h"
#include "foundation/unicode_icu.h"
#include "foundation/unicode_tables.h"
#include "foundation/value.h"
#include "foundation/value_private.h"

// ICU's data package, linked into the program.
extern "C" const char U_ICUDATA_ENTRY_POINT[];

namespace {

// The engine's property index translated to ICU's property codes. The engine numbers properties
// as ICU 58 did; the assertions below hold that numbering against the ICU we build with.
constexpr int32_t kPropertyCodes[kQVUnicodePropertyCount] = {
    UCHAR_ALPHABETIC,
    UCHAR_ASCII_HEX_DIGIT,
    UCHAR_BIDI_CONTROL,
    UCHAR_BIDI_MIRRORED,
    UCHAR_DASH,
    UCHAR_DEFAULT_IGNORABLE_CODE_POINT,
    UCHAR_DEPRECATED,
    UCHAR_DIACRITIC,
    UCHAR_EXTENDER,
    UCHAR_FULL_COMPOSITION_EXCLUSION,
    UCHAR_GRAPHEME_BASE,
    UCHAR_GRAPHEME_EXTEND,
    UCHAR_GRAPHEME_LINK,
    UCHAR_HEX_DIGIT,
    UCHAR_HYPHEN,
    UCHAR_ID_CONTINUE,
    UCHAR_ID_START,
    UCHAR_IDEOGRAPHIC,
    UCHAR_IDS_BINARY_OPERATOR,
    UCHAR_IDS_TRINARY_OPERATOR,
    UCHAR_JOIN_CONTROL,
    UCHAR_LOGICAL_ORDER_EXCEPTION,
    UCHAR_LOWERCASE,
    UCHAR_MATH,
    UCHAR_NONCHARACTER_CODE_POINT,
    UCHAR_QUOTATION_MARK,
    UCHAR_RADICAL,
    UCHAR_SOFT_DOTTED,
    UCHAR_TERMINAL_PUNCTUATION,
    UCHAR_UNIFIED_IDEOGRAPH,
    UCHAR_UPPERCASE,
    UCHAR_WHITE_SPACE,
    UCHAR_XID_CONTINUE,
    UCHAR_XID_START,
    UCHAR_CASE_SENSITIVE,
    UCHAR_S_TERM,
    UCHAR_VARIATION_SELECTOR,
    UCHAR_NFD_INERT,
    UCHAR_NFKD_INERT,
    UCHAR_NFC_INERT,
    UCHAR_NFKC_INERT,
    UCHAR_SEGMENT_STARTER,
    UCHAR_PATTERN_SYNTAX,
    UCHAR_PATTERN_WHITE_SPACE,
    UCHAR_POSIX_ALNUM,
    UCHAR_POSIX_BLANK,
    UCHAR_POSIX_GRAPH,
    UCHAR_POSIX_PRINT,
    UCHAR_POSIX_XDIGIT,
    UCHAR_CASED,
    UCHAR_CASE_IGNORABLE,
    UCHAR_CHANGES_WHEN_LOWERCASED,
    UCHAR_CHANGES_WHEN_UPPERCASED,
    UCHAR_CHANGES_WHEN_TITLECASED,
    UCHAR_CHANGES_WHEN_CASEFOLDED,
    UCHAR_CHANGES_WHEN_CASEMAPPED,
    UCHAR_CHANGES_WHEN_NFKC_CASEFOLDED,
    UCHAR_BIDI_CLASS,
    UCHAR_BLOCK,
    UCHAR_CANONICAL_COMBINING_CLASS,
    UCHAR_DECOMPOSITION_TYPE,
    UCHAR_EAST_ASIAN_WIDTH,
    UCHAR_GENERAL_CATEGORY,
    UCHAR_JOINING_GROUP,
    UCHAR_JOINING_TYPE,
    UCHAR_LINE_BREAK,
    UCHAR_NUMERIC_TYPE,
    UCHAR_SCRIPT,
    UCHAR_HANGUL_SYLLABLE_TYPE,
    UCHAR_NFD_QUICK_CHECK,
    UCHAR_NFKD_QUICK_CHECK,
    UCHAR_NFC_QUICK_CHECK,
    UCHAR_NFKC_QUICK_CHECK,
    UCHAR_LEAD_CANONICAL_COMBINING_CLASS,
    UCHAR_TRAIL_CANONICAL_COMBINING_CLASS,
    UCHAR_GRAPHEME_CLUSTER_BREAK,
    UCHAR_SENTENCE_BREAK,
    UCHAR_WORD_BREAK,
    UCHAR_BIDI_PAIRED_BRACKET_TYPE,
    UCHAR_GENERAL_CATEGORY_MASK,
    UCHAR_NUMERIC_VALUE,
    UCHAR_BIDI_MIRRORING_GLYPH,
    UCHAR_SIMPLE_CASE_FOLDING,
    UCHAR_SIMPLE_LOWERCASE_MAPPING,
    UCHAR_SIMPLE_TITLECASE_MAPPING,
    UCHAR_SIMPLE_UPPERCASE_MAPPING,
    UCHAR_BIDI_PAIRED_BRACKET,
    UCHAR_AGE,
    UCHAR_CASE_FOLDING,
    UCHAR_ISO_COMMENT,
    UCHAR_LOWERCASE_MAPPING,
    UCHAR_NAME,
    UCHAR_TITLECASE_MAPPING,
    UCHAR_UNICODE_1_NAME,
    UCHAR_UPPERCASE_MAPPING,
};

// The numbering the engine relies on: binary 0-56, integer 0x1000-0x1015, the mask, the numeric
// value, then the code-point and text valued codes in the engine's order.
constexpr int32_t ExpectedCode(uint32_t index) {
    // Six property codes whose value is one code point. They are not consecutive in ICU's 0x4000
    // range, so indexes 81 to 86 are looked up here instead of computed.
    constexpr int32_t kCodepointCodes[] = {0x4001, 0x4006, 0x4007, 0x4008, 0x4009, 0x400D};
    // The remaining codes of the 0x4000 range, for indexes 87 to 94. The order must match the tail
    // of kPropertyCodes, from UCHAR_AGE to UCHAR_UPPERCASE_MAPPING.
    constexpr int32_t kTextCodes[] = {0x4000, 0x4002, 0x4003, 0x4004,
                                      0x4005, 0x400A, 0x400B, 0x400C};
    if (index <= 56) return int32_t(index);
    // Index 57 gives 0x1000 and index 78 gives 0x1015. The tests run in ascending order, so each
    // one relies on the smaller indexes having returned already.
    if (index <= 78) return 0x1000 + int32_t(index - 57);
    if (index == 79) return 0x2000;
    if (index == 80) return 0x3000;
    if (index <= 86) return kCodepointCodes[index - 81];
    // Index 87 picks 0x4000 and index 94 picks 0x400C. A larger index would read past the array,
    // which a constant evaluation rejects.
    return kTextCodes[index - 87];
}

// Runs only at compile time. It catches an ICU whose constants have other values as well as an
// entry of kPropertyCodes that was moved, dropped or added out of place.
constexpr bool CodesFollowEngineNumbering() {
    for (uint32_t i = 0; i < kQVUnicodePropertyCount; ++i)
        if (kPropertyCodes[i] != ExpectedCode(i)) return false;
    return true;
}
// A failure here means stored property indexes would reach the wrong ICU property. Correct the
// table or the expected codes together with the engine's constants, not one alone.
static_assert(CodesFollowEngineNumbering(), "ICU's property codes moved");

// ICU takes signed code points; anything past the 32-bit signed range is as invalid as any other
// out-of-range value and ICU answers it with defaults.
inline UChar32 ToICU(uint32_t codepoint) {
    // Values of 0x80000000 and above turn negative, 0xFFFFFFFF becoming -1, and so stay outside
    // the range of code points.
    return static_cast<UChar32>(codepoint);
}

// True means the caller must give up. Only a failed allocation raises an error here; other ICU
// failures are reported by the return value alone. ICU warnings count as success.
bool ICUFailed(UErrorCode status) {
    if (U_SUCCESS(status)) return false;
    if (status == U_MEMORY_ALLOCATION_ERROR) QVErrorThrowOutOfMemory();
    return true;
}

// ICU counts in signed 32-bit lengths.
bool FitsICU(uint32_t count) {
    // Callers test this before they narrow a count to int32_t; a count of 0x80000000 would
    // otherwise reach ICU as a negative length.
    return count <= uint32_t(std::numeric_limits<int32_t>::max());
}

// Hands a copy of units to the caller, with a trailing 0 when asked.
bool CopyOut(const char16_t* units, int32_t length, bool terminate, char16_t*& r_units,
             uint32_t& r_count) {
    // The sum is made in size_t, so a length of INT32_MAX plus the terminator does not overflow.
    size_t total = size_t(length) + (terminate ? 1 : 0);
    void* block = nullptr;
    if (!QVMemoryAllocate(total * sizeof(char16_t), block)) return false;
    char16_t* buffer = static_cast<char16_t*>(block);
    // The guard allows a null units pointer together with length 0, which memcpy does not permit.
    if (length > 0) std::memcpy(buffer, units, size_t(length) * sizeof(char16_t));
    if (terminate) buffer[length] = 0;
    // The outputs are set only once the block exists and is filled, so a failure leaves the
    // caller's variables as they were. The caller then owns the block.
    r_units = buffer;
    // The count leaves out the terminator: "SS" copied with a terminator takes three units and
    // reports 2.
    r_count = uint32_t(length);
    return true;
}

bool CopyOut(const icu::UnicodeString& text, bool terminate, char16_t*& r_units,
             uint32_t& r_count) {
    // ICU marks a string bogus when it could not get memory for it, and such a string reads as
    // empty. Without this test a failed operation would hand back an empty result as a success.
    if (text.isBogus()) return QVErrorThrowOutOfMemory();
    return CopyOut(text.getBuffer(), text.length(), terminate, r_units, r_count);
}

// A read-only ICU view of the caller's units (the caller's text is never changed).
icu::UnicodeString View(const char16_t* units, uint32_t count) {
    // The first argument tells ICU that the text need not be zero-terminated. The view borrows the
    // units, so it must not outlive them.
    return icu::UnicodeString(false, units, int32_t(count));
}

using NormalizerGetter = const icu::Normalizer2* (*)(UErrorCode&);

// The getter picks the normal form, which lets the four public functions share this body. The
// normaliser it returns belongs to ICU and is not deleted here.
bool Normalize(NormalizerGetter get, const char16_t* units, uint32_t count, char16_t*& r_units,
               uint32_t& r_count) {
    if (!FitsICU(count)) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = get(status);
    if (ICUFailed(status)) return false;
    // ICU requires the destination to be a different string from the source, so the result cannot
    // reuse the view.
    icu::UnicodeString result;
    normalizer->normalize(View(units, count), result, status);
    if (ICUFailed(status)) return false;
    // The result carries no terminating 0, unlike that of MapCase, so callers must go by the
    // count.
    return CopyOut(result, false, r_units, r_count);
}

// False has two meanings, not normalised and could not be determined. No error is raised in either
// case, which is why the status is tested directly and not through ICUFailed.
bool IsNormalized(NormalizerGetter get, const char16_t* units, uint32_t count) {
    if (!FitsICU(count)) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = get(status);
    if (U_FAILURE(status)) return false;
    UBool normalized = normalizer->isNormalized(View(units, count), status);
    return U_SUCCESS(status) && normalized;
}

// Selects the ICU mapping in MapCase, so that the three public functions share its length check,
// copying and error handling.
enum class CaseMapping { kLower, kUpper, kTitle };

// The length may change: U+00DF in upper case is "SS", two units for one. The caller must use the
// returned count, not the one it passed in.
bool MapCase(CaseMapping mapping, const char16_t* units, uint32_t count, QVUnicodeLocaleRef locale,
             char16_t*& r_units, uint32_t& r_count) {
    if (!FitsICU(count)) return false;
    icu::UnicodeString text;
    // This copies the units, because ICU maps the string in place and a view would not do. With
    // count 0 the pointer is not touched and may be null.
    if (count != 0) text.setTo(units, int32_t(count));
    // Tested before the mapping so that a failed copy is reported as lack of memory.
    if (text.isBogus()) return QVErrorThrowOutOfMemory();
    const icu::Locale& icu_locale = QVUnicodeLocaleToICU(locale);
    {
        // ICU loses the locale's case data it was loading when an allocation fails on the way.
        QVLibraryShieldScope shield;
        switch (mapping) {
            case CaseMapping::kLower:
                text.toLower(icu_locale);
                break;
            case CaseMapping::kUpper:
                text.toUpper(icu_locale);
                break;
            case CaseMapping::kTitle:
                // No break iterator: ICU finds the words with the locale's word breaking.
                text.toTitle(nullptr, icu_locale);
                break;
        }
    }
    // The shield has ended by now, so it does not cover this copy. A mapping that ran out of
    // memory left the string bogus, and CopyOut turns that into the error.
    return CopyOut(text, true, r_units, r_count);
}

// Reads the code point at units[i], joining a valid surrogate pair; i moves past it.
inline uint32_t NextCodepoint(const char16_t* units, uint32_t count, uint32_t& i) {
    // The caller guarantees i < count. After the increment i names the next unit, so the test
    // below keeps a lead surrogate at the very end from reading past the text.
    char16_t unit = units[i++];
    if (U16_IS_LEAD(unit) && i < count && U16_IS_TRAIL(units[i]))
        return uint32_t(U16_GET_SUPPLEMENTARY(unit, units[i++]));
    // An unpaired surrogate comes back as its own value. For example D83D DE00 yields 0x1F600 and
    // moves i by two, while D83D followed by 0061 yields 0xD83D and moves i by one.
    return unit;
}

// Runs of the combining-class table are {first in bits 0-23, count in bits 24-31}.
bool InCombiningRun(uint32_t codepoint) {
    // A binary search over half-open bounds, which needs the runs sorted by first code point and
    // not overlapping.
    size_t low = 0, high = kQVUnicodeCombiningClassTableCount;
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        uint32_t entry = kQVUnicodeCombiningClassTable[middle];
        // An entry 0x70000300 would have first 0x300 and count 0x70, covering 0x300 to 0x36F. A
        // run of more than 255 code points has to be split over several entries.
        uint32_t first = entry & 0xFFFFFF;
        // This test comes first so that the unsigned subtraction in the next one cannot wrap.
        if (codepoint < first)
            high = middle;
        else if (codepoint - first < (entry >> 24))
            return true;
        else
            low = middle + 1;
    }
    return false;
}

// The entry of a 16-bit range table whose range holds the code point; last_of gives an
// entry's last code point. Null when none does.
template <typename LastOf>
const uint32_t* FindRange(const uint32_t* table, size_t count, uint32_t codepoint, LastOf last_of) {
    // The first code point sits in the upper 16 bits of an entry, so these tables cannot describe
    // anything above the BMP.
    if (codepoint > 0xFFFF) return nullptr;
    size_t low = 0, high = count;
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        uint32_t entry = table[middle];
        // The lower 16 bits differ from table to table, which is why their reading is left to
        // last_of. The entries must be sorted by first code point and must not overlap.
        uint32_t first = entry >> 16;
        if (codepoint < first)
            high = middle;
        else if (codepoint <= last_of(entry))
            return &table[middle];
        else
            low = middle + 1;
    }
    return nullptr;
}

// The row of a table of {first, last, ...} rows above the BMP that holds the code point.
template <size_t kWidth>
const uint32_t* FindRow(const uint32_t (*table)[kWidth], size_t count, uint32_t codepoint) {
    // Both ends of a row are inclusive, and the rows must be sorted and disjoint for the search to
    // work. Further columns are the caller's to interpret.
    size_t low = 0, high = count;
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        const uint32_t* row = table[middle];
        if (codepoint < row[0])
            high = middle;
        else if (codepoint <= row[1])
            return row;
        else
            low = middle + 1;
    }
    return nullptr;
}

// Grapheme_Cluster_Break value of a code point. ZWJ was an extending character before it got a
// class of its own, and the boundary rules below treat it as one.
int32_t LookUpGraphemeBreak(uint32_t codepoint) {
    // Always asks ICU. Both MakeGraphemeBreaks and the path for code points above the BMP come
    // through here, so the ZWJ replacement holds for every code point.
    int32_t value = u_getIntPropertyValue(ToICU(codepoint), UCHAR_GRAPHEME_CLUSTER_BREAK);
    if (value == U_GCB_ZWJ) return U_GCB_EXTEND;
    return value;
}

// The string layer asks for boundaries at every code point of every text it creates, so the BMP
// values are kept in a table made on first use (ICU's data never changes while the process runs).
uint8_t gGraphemeBreaks[0x10000];
// While this is false the table holds zeros, which would read as the class U_GCB_OTHER for every
// character. Hence GraphemeBreak tests it before each table read.
bool gGraphemeBreaksMade = false;

// Kept out of line so that the inlined GraphemeBreak stays small; the 65,536 ICU calls are made
// here in one go.
[[gnu::noinline]] void MakeGraphemeBreaks() {
    static_assert(U_GCB_ZWJ < 256, "Grapheme_Cluster_Break values fit a byte");
    for (uint32_t c = 0; c < 0x10000; ++c)
        gGraphemeBreaks[c] = uint8_t(LookUpGraphemeBreak(c));
    // Set last, after the whole table has been filled.
    gGraphemeBreaksMade = true;
}

// The BMP costs one table read; higher code points ask ICU on each call.
inline int32_t GraphemeBreak(uint32_t codepoint) {
    if (codepoint >= 0x10000) return LookUpGraphemeBreak(codepoint);
    if (!gGraphemeBreaksMade) [[unlikely]]
        MakeGraphemeBreaks();
    return gGraphemeBreaks[codepoint];
}

// Control characters and line ends separate clusters on both of their sides.
constexpr bool IsControlBreak(int32_t value) {
    return value == U_GCB_CONTROL || value == U_GCB_CR || value == U_GCB_LF;
}

// The boundary rules over the Grapheme_Cluster_Break values of the left and right code point;
// the first rule that matches decides.
constexpr bool IsGraphemeBoundaryBetween(int32_t l, int32_t r) {
    // This has to precede the extending rule. A line feed followed by U+0301 is a boundary,
    // although an extending character otherwise joins whatever stands before it.
    if (IsControlBreak(l) || IsControlBreak(r)) return true;
    if (l == U_GCB_L && (r == U_GCB_L || r == U_GCB_V || r == U_GCB_LV || r == U_GCB_LVT))
        return false;
    // This and the rules on either side keep Hangul syllables whole: leading consonant, vowel,
    // trailing consonant. For U+1100 U+1161 U+11A8 the pairs are L with V and V with T, and
    // neither is a boundary.
    if ((l == U_GCB_LV || l == U_GCB_V) && (r == U_GCB_V || r == U_GCB_T)) return false;
    if ((l == U_GCB_LVT || l == U_GCB_T) && r == U_GCB_T) return false;
    // Only the right side counts here. A base followed by a mark is joined, while a mark followed
    // by a new base falls through to the last rule and is a boundary.
    if (r == U_GCB_EXTEND || r == U_GCB_SPACING_MARK) return false;
    if (l == U_GCB_REGIONAL_INDICATOR && r == U_GCB_REGIONAL_INDICATOR) return false;
    if (l == U_GCB_PREPEND) return false;
    return true;
}

// The rules for every pair of values, worked out once by the compiler.
constexpr int32_t kGraphemeBreakCount = U_GCB_ZWJ + 1;
// The constructor fills the table through IsGraphemeBoundaryBetween, so the rules are written down
// once and a change there reaches the table without further work.
struct GraphemeBoundaries {
    // Indexed by left value, then right value. The order matters: at[U_GCB_OTHER][U_GCB_EXTEND] is
    // false, while at[U_GCB_EXTEND][U_GCB_OTHER] is true.
    bool at[kGraphemeBreakCount][kGraphemeBreakCount] = {};
    constexpr GraphemeBoundaries() {
        for (int32_t l = 0; l < kGraphemeBreakCount; ++l)
            for (int32_t r = 0; r < kGraphemeBreakCount; ++r)
                at[l][r] = IsGraphemeBoundaryBetween(l, r);
    }
};
// Being constexpr, it is ready before any code runs and needs no first-use check, unlike
// gGraphemeBreaks.
constexpr GraphemeBoundaries kGraphemeBoundaries;

// ICU allocates through the foundation, so that a failing allocation can be any of its blocks.
void* U_CALLCONV IcuAllocate(const void*, size_t size) {
    // The three functions belong together: a block handed out by one is resized or released by the
    // others. The first parameter is ICU's context pointer, registered as null and not used.
    return QVMemoryLibraryAllocate(size);
}

void* U_CALLCONV IcuReallocate(const void*, void* block, size_t size) {
    return QVMemoryLibraryReallocate(block, size);
}

void U_CALLCONV IcuFree(const void*, void* block) {
    QVMemoryLibraryFree(block);
}

}  // namespace

// Gives UCHAR_INVALID_CODE for an index past the table, so callers can pass an unchecked index and
// test the result.
int32_t QVUnicodePropertyToICU(uint32_t index) {
    if (index >= kQVUnicodePropertyCount) return UCHAR_INVALID_CODE;
    return kPropertyCodes[index];
}

extern "C" {

// The order is fixed: allocator, data, u_init, locales. u_init loads from the data package, so the
// data must be registered first. The first step that fails ends the start-up with false.
bool QVUnicodeInitialize(void) {
    UErrorCode status = U_ZERO_ERROR;
    // Before ICU's first call; its blocks are the C heap's either way, so any it made earlier
    // free alike.
    u_setMemoryFunctions(nullptr, IcuAllocate, IcuReallocate, IcuFree, &status);
    if (U_FAILURE(status)) return false;
    udata_setCommonData(U_ICUDATA_ENTRY_POINT, &status);
    if (U_FAILURE(status)) return false;
    u_init(&status);
    if (U_FAILURE(status)) return false;
    // ICU makes its table of common locales and its default locale on first use and reads them
    // unchecked when they could not be made (a null table, a null default), so they are made
    // now, out of the failure hook's reach.
    QVMemoryShieldLibraries(true);
    (void)icu::Locale::getRoot();
    // A null name makes ICU take its default locale from the host system.
    uloc_setDefault(nullptr, &status);
    // The shield is lifted before the status is looked at, so a failure does not leave it raised.
    QVMemoryShieldLibraries(false);
    return U_SUCCESS(status);
}

// ICU keeps its data and normalisers for the life of the process.
void QVUnicodeFinalize(void) {}

// Uses the Alphabetic property, which is wider than the letter categories: the Roman numeral
// U+2160 counts too.
bool QVUnicodeIsAlphabetic(uint32_t codepoint) {
    return u_isUAlphabetic(ToICU(codepoint));
}

// The property also covers characters that are not lowercase letters by category, such as U+00AA.
bool QVUnicodeIsLowercase(uint32_t codepoint) {
    return u_isULowercase(ToICU(codepoint));
}

bool QVUnicodeIsUppercase(uint32_t codepoint) {
    return u_isUUppercase(ToICU(codepoint));
}

// Goes by general category, so it holds for single characters such as U+01C5, not for any capital
// that starts a word.
bool QVUnicodeIsTitlecase(uint32_t codepoint) {
    return u_charType(ToICU(codepoint)) == U_TITLECASE_LETTER;
}

bool QVUnicodeIsWhitespace(uint32_t codepoint) {
    // ASCII, the common case of word chunks, without asking ICU: tab to carriage return, space.
    if (codepoint < 0x80) return codepoint == ' ' || (codepoint >= '\t' && codepoint <= '\r');
    // The White_Space property includes the no-break space U+00A0. QVTextCanBreakBetween has to
    // exclude it for that reason.
    return u_isUWhiteSpace(ToICU(codepoint));
}

// Turns the category into a bit and tests it against all punctuation categories at once. Symbols
// such as '+' and '$' have categories of their own and give false.
bool QVUnicodeIsPunctuation(uint32_t codepoint) {
    return (U_GET_GC_MASK(ToICU(codepoint)) & U_GC_P_MASK) != 0;
}

// Decimal digits of every script pass, U+0661 among them, so a digit's value cannot be had by
// subtracting '0'. The superscript U+00B2 is not a decimal digit and gives false.
bool QVUnicodeIsDigit(uint32_t codepoint) {
    return u_charType(ToICU(codepoint)) == U_DECIMAL_DIGIT_NUMBER;
}

// Wider than 0-9, a-f and A-F: ICU also accepts fullwidth letters and the decimal digits of other
// scripts.
bool QVUnicodeIsHexDigit(uint32_t codepoint) {
    return u_hasBinaryProperty(ToICU(codepoint), UCHAR_POSIX_XDIGIT);
}

bool QVUnicodeIsAlphanumeric(uint32_t codepoint) {
    return u_hasBinaryProperty(ToICU(codepoint), UCHAR_POSIX_ALNUM);
}

// Horizontal space only: tab and space pass, line feed and carriage return do not.
bool QVUnicodeIsBlank(uint32_t codepoint) {
    return u_hasBinaryProperty(ToICU(codepoint), UCHAR_POSIX_BLANK);
}

// Covers the control category alone. Format characters such as U+200D belong to another category
// and give false.
bool QVUnicodeIsControl(uint32_t codepoint) {
    return u_charType(ToICU(codepoint)) == U_CONTROL_CHAR;
}

bool QVUnicodeIsGraphic(uint32_t codepoint) {
    return u_hasBinaryProperty(ToICU(codepoint), UCHAR_POSIX_GRAPH);
}

// Differs from QVUnicodeIsGraphic by the space separators: the space is printable but not graphic,
// and tab is neither.
bool QVUnicodeIsPrintable(uint32_t codepoint) {
    return u_hasBinaryProperty(ToICU(codepoint), UCHAR_POSIX_PRINT);
}

// The underscore and the digits are not starts, though QVUnicodeIsIdentifierPart accepts them. A
// caller whose identifiers may begin with '_' has to test for it.
bool QVUnicodeIsIdentifierStart(uint32_t codepoint) {
    return u_hasBinaryProperty(ToICU(codepoint), UCHAR_ID_START);
}

bool QVUnicodeIsIdentifierPart(uint32_t codepoint) {
    return u_hasBinaryProperty(ToICU(codepoint), UCHAR_ID_CONTINUE);
}

bool QVUnicodeHasBinaryProperty(uint32_t codepoint, uint32_t index) {
    // An index of another property type gives false, the same answer as a property the character
    // lacks.
    if (index > kQVUnicodeLastBinaryProperty) return false;
    if (index == kQVUnicodePropertySegmentStarter) {
        // ICU builds its canonical iterator data on the first ask and loses it when an
        // allocation fails on the way.
        QVLibraryShieldScope shield;
        return u_hasBinaryProperty(ToICU(codepoint), UProperty(kPropertyCodes[index]));
    }
    return u_hasBinaryProperty(ToICU(codepoint), UProperty(kPropertyCodes[index]));
}

int32_t QVUnicodeGetIntegerProperty(uint32_t codepoint, uint32_t index) {
    // Only an upper bound: a binary property's index passes as well, and ICU answers it with 0 or
    // 1. That leaves -1 to mean a bad index.
    if (index > kQVUnicodeLastIntegerProperty) return -1;
    return u_getIntPropertyValue(ToICU(codepoint), UProperty(kPropertyCodes[index]));
}

// Returns a double because values may be fractions: U+00BD gives 0.5. NaN compares unequal to
// itself, so callers must test for it with isnan.
double QVUnicodeGetNumericProperty(uint32_t codepoint, uint32_t index) {
    if (index != kQVUnicodePropertyNumericValue) return std::nan("");
    double value = u_getNumericValue(ToICU(codepoint));
    // ICU's marker for "no numeric value" is a number; Unicode's default is NaN.
    if (value == U_NO_NUMERIC_VALUE) return std::nan("");
    return value;
}

// These are the simple mappings, one code point to one. A character without a mapping comes back
// unchanged: '(' mirrors to ')', while the simple upper case of U+00DF is U+00DF. An index not
// listed gives -1.
int32_t QVUnicodeGetCodepointProperty(uint32_t codepoint, uint32_t index) {
    UChar32 c = ToICU(codepoint);
    switch (index) {
        case kQVUnicodePropertyBidiMirroringGlyph:
            return u_charMirror(c);
        case kQVUnicodePropertySimpleCaseFolding:
            return u_foldCase(c, U_FOLD_CASE_DEFAULT);
        case kQVUnicodePropertySimpleLowercaseMapping:
            return u_tolower(c);
        case kQVUnicodePropertySimpleTitlecaseMapping:
            return u_totitle(c);
        case kQVUnicodePropertySimpleUppercaseMapping:
            return u_toupper(c);
        case kQVUnicodePropertyBidiPairedBracket:
            return u_getBidiPairedBracket(c);
        default:
            return -1;
    }
}

// Gives the full mappings, which may be longer than one character, where
// QVUnicodeGetCodepointProperty gives the simple ones. On success the caller owns a
// zero-terminated buffer whose count leaves out the 0.
bool QVUnicodeGetStringProperty(uint32_t codepoint, uint32_t index, char16_t*& r_text,
                                uint32_t& r_count) {
    // Past U+10FFFF there is no character to map or name, and no UTF-16 form to map from.
    if (codepoint > UCHAR_MAX_VALUE) return false;
    UChar32 c = ToICU(codepoint);
    UErrorCode status = U_ZERO_ERROR;
    switch (index) {
        case kQVUnicodePropertyCaseFolding:
        case kQVUnicodePropertyLowercaseMapping:
        case kQVUnicodePropertyUppercaseMapping: {
            // ICU's string functions take UTF-16, so the code point is first written as one or two
            // units.
            UChar source[U16_MAX_LENGTH];
            int32_t source_length = 0;
            U16_APPEND_UNSAFE(source, source_length, c);
            // A full mapping of one code point is at most three code points.
            UChar mapped[16];
            int32_t length;
            if (index == kQVUnicodePropertyCaseFolding)
                length =
                    u_strFoldCase(mapped, 16, source, source_length, U_FOLD_CASE_DEFAULT, &status);
            else if (index == kQVUnicodePropertyLowercaseMapping)
                length = u_strToLower(mapped, 16, source, source_length, "", &status);
            else
                length = u_strToUpper(mapped, 16, source, source_length, "", &status);
            if (ICUFailed(status)) return false;
            return CopyOut(mapped, length, true, r_text, r_count);
        }
        case kQVUnicodePropertyName:
        case kQVUnicodePropertyUnicode1Name: {
            char name[256];
            UCharNameChoice choice =
                index == kQVUnicodePropertyName ? U_UNICODE_CHAR_NAME : U_UNICODE_10_CHAR_NAME;
            // A character without a name gives length 0 and no failure, so the caller receives an
            // empty string and true.
            int32_t length = u_charName(c, choice, name, 256, &status);
            if (ICUFailed(status)) return false;
            // A name of exactly 256 characters fills the buffer without a terminator, which ICU
            // reports as a mere warning. The clamp keeps the length within what a terminated
            // buffer can hold.
            if (length > 255) length = 255;
            // Character names are plain ASCII.
            char16_t units[256];
            for (int32_t i = 0; i < length; ++i)
                units[i] = char16_t(static_cast<unsigned char>(name[i]));
            return CopyOut(units, length, true, r_text, r_count);
        }
        default:
            return false;
    }
}

// Writes one value per code unit, not per code point, so r_values needs room for count values of
// the kind's size. On false, values of earlier units may already have been written.
bool QVUnicodeGetPropertyOfCodeUnits(const char16_t* units, uint32_t count, uint32_t index,
                                     uint32_t kind, void* r_values) {
    if (kind > kQVUnicodePropertyKindCodepoint) return false;
    unsigned char* out = static_cast<unsigned char*>(r_values);
    uint32_t i = 0;
    while (i < count) {
        uint32_t start = i;
        uint32_t codepoint = NextCodepoint(units, count, i);
        // All members start at the same address, so copying the first size bytes of the union
        // copies the member that was set.
        union {
            uint8_t u8;
            uint16_t u16;
            int32_t i32;
            float f32;
            double f64;
        } value;
        size_t size;
        switch (kind) {
            case kQVUnicodePropertyKindBoolean:
                // An index that is not binary stores 0 and does not fail the call, in contrast to
                // the integer kinds.
                value.u8 = QVUnicodeHasBinaryProperty(codepoint, index) ? 1 : 0;
                size = 1;
                break;
            case kQVUnicodePropertyKindUInt8:
            case kQVUnicodePropertyKindUInt16:
            case kQVUnicodePropertyKindInt32: {
                int32_t v = QVUnicodeGetIntegerProperty(codepoint, index);
                // A negative value is the sign of an index out of range, and it ends the whole
                // call.
                if (v < 0) return false;
                if (kind == kQVUnicodePropertyKindUInt8) {
                    // A value too large for the requested width fails the call instead of being
                    // cut: 0x100 asked for as UInt8 returns false.
                    if (v > 0xFF) return false;
                    value.u8 = uint8_t(v);
                    size = 1;
                } else if (kind == kQVUnicodePropertyKindUInt16) {
                    if (v > 0xFFFF) return false;
                    value.u16 = uint16_t(v);
                    size = 2;
                } else {
                    value.i32 = v;
                    size = 4;
                }
                break;
            }
            case kQVUnicodePropertyKindFloat:
                value.f32 = float(QVUnicodeGetNumericProperty(codepoint, index));
                size = 4;
                break;
            case kQVUnicodePropertyKindDouble:
                value.f64 = QVUnicodeGetNumericProperty(codepoint, index);
                size = 8;
                break;
            default:
                // The range check at the top leaves only the code point kind for this branch. An
                // unsupported index stores -1 for each unit and does not fail.
                value.i32 = QVUnicodeGetCodepointProperty(codepoint, index);
                size = 4;
                break;
        }
        // Both units of a surrogate pair get the value. For 0061 D83D DE00 with a four-byte kind,
        // the second code point has start 1 and i 3, so bytes 4 to 11 hold its value twice.
        for (uint32_t j = start; j < i; ++j)
            std::memcpy(out + size_t(j) * size, &value, size);
    }
    return true;
}

// The returned name is ICU's own string and must not be freed. It is null for a bad index and for
// a value that has no name.
const char* QVUnicodeGetPropertyValueName(uint32_t index, int32_t value) {
    if (index > kQVUnicodeLastIntegerProperty) return nullptr;
    return u_getPropertyValueName(UProperty(kPropertyCodes[index]), value, U_LONG_PROPERTY_NAME);
}

// Composes: 0065 0301 becomes 00E9.
bool QVUnicodeNormalizeNFC(const char16_t* units, uint32_t count, char16_t*& r_units,
                           uint32_t& r_count) {
    return Normalize(icu::Normalizer2::getNFCInstance, units, count, r_units, r_count);
}

// Decomposes: 00E9 becomes 0065 0301, so the result may be longer than the input.
bool QVUnicodeNormalizeNFD(const char16_t* units, uint32_t count, char16_t*& r_units,
                           uint32_t& r_count) {
    return Normalize(icu::Normalizer2::getNFDInstance, units, count, r_units, r_count);
}

// Also replaces compatibility characters, the ligature U+FB01 becoming "fi". That loses a
// distinction, so the original text cannot be recovered from the result.
bool QVUnicodeNormalizeNFKC(const char16_t* units, uint32_t count, char16_t*& r_units,
                            uint32_t& r_count) {
    return Normalize(icu::Normalizer2::getNFKCInstance, units, count, r_units, r_count);
}

bool QVUnicodeNormalizeNFKD(const char16_t* units, uint32_t count, char16_t*& r_units,
                            uint32_t& r_count) {
    return Normalize(icu::Normalizer2::getNFKDInstance, units, count, r_units, r_count);
}

bool QVUnicodeIsNormalizedNFC(const char16_t* units, uint32_t count) {
    return IsNormalized(icu::Normalizer2::getNFCInstance, units, count);
}

bool QVUnicodeIsNormalizedNFD(const char16_t* units, uint32_t count) {
    return IsNormalized(icu::Normalizer2::getNFDInstance, units, count);
}

bool QVUnicodeIsNormalizedNFKC(const char16_t* units, uint32_t count) {
    return IsNormalized(icu::Normalizer2::getNFKCInstance, units, count);
}

bool QVUnicodeIsNormalizedNFKD(const char16_t* units, uint32_t count) {
    return IsNormalized(icu::Normalizer2::getNFKDInstance, units, count);
}

bool QVUnicodeLowercase(const char16_t* units, uint32_t count, QVUnicodeLocaleRef locale,
                        char16_t*& r_units, uint32_t& r_count) {
    return MapCase(CaseMapping::kLower, units, count, locale, r_units, r_count);
}

bool QVUnicodeUppercase(const char16_t* units, uint32_t count, QVUnicodeLocaleRef locale,
                        char16_t*& r_units, uint32_t& r_count) {
    return MapCase(CaseMapping::kUpper, units, count, locale, r_units, r_count);
}

bool QVUnicodeTitlecase(const char16_t* units, uint32_t count, QVUnicodeLocaleRef locale,
                        char16_t*& r_units, uint32_t& r_count) {
    return MapCase(CaseMapping::kTitle, units, count, locale, r_units, r_count);
}

// Uses the simple lower case of each code point, without a locale, and not ICU's folding table.
// U+00DF therefore stays as it is and does not become "ss".
bool QVUnicodeFold(const char16_t* units, uint32_t count, char16_t*& r_units, uint32_t& r_count) {
    if (!FitsICU(count)) return false;
    // Simple mappings nearly always keep the length in units; measure first so the buffer is
    // exact even when one does not.
    size_t length = 0;
    for (uint32_t i = 0; i < count;) {
        uint32_t codepoint = NextCodepoint(units, count, i);
        // This must stay the same mapping as in the second loop. That loop appends without
        // checking the capacity, so a difference would overrun the buffer.
        length += U16_LENGTH(u_tolower(ToICU(codepoint)));
    }
    // Repeated for the output because a mapping may need more units than its source.
    if (length > uint32_t(std::numeric_limits<int32_t>::max())) return false;
    void* block = nullptr;
    // The extra unit is for the terminator, which r_count does not include.
    if (!QVMemoryAllocate((length + 1) * sizeof(char16_t), block)) return false;
    char16_t* buffer = static_cast<char16_t*>(block);
    size_t written = 0;
    for (uint32_t i = 0; i < count;) {
        UChar32 folded = u_tolower(ToICU(NextCodepoint(units, count, i)));
        U16_APPEND_UNSAFE(buffer, written, folded);
    }
    buffer[written] = 0;
    r_units = buffer;
    r_count = uint32_t(written);
    return true;
}

bool QVUnicodeIsGraphemeClusterBoundary(uint32_t left, uint32_t right) {
    int32_t l = GraphemeBreak(left);
    int32_t r = GraphemeBreak(right);
    // The table covers values up to U_GCB_ZWJ. A larger one goes through the rules directly, so
    // the table is never read out of bounds.
    if (l < kGraphemeBreakCount && r < kGraphemeBreakCount) return kGraphemeBoundaries.at[l][r];
    return IsGraphemeBoundaryBetween(l, r);
}

bool QVUnicodeIsCombiningMark(uint32_t codepoint) {
    return InCombiningRun(codepoint);
}

bool QVUnicodeAllowsBreakAnywhere(uint32_t codepoint) {
    if (codepoint > 0xFFFF)
        return FindRow(kQVUnicodeBreakAnywhereSupplementTable,
                       kQVUnicodeBreakAnywhereSupplementTableCount, codepoint) != nullptr;
    // The low half of an entry is the last code point itself: 0x4E009FFF would cover 0x4E00 to
    // 0x9FFF.
    return FindRange(kQVUnicodeBreakAnywhereTable, kQVUnicodeBreakAnywhereTableCount, codepoint,
                     [](uint32_t entry) { return entry & 0xFFFF; }) != nullptr;
}

// The result is a set of bits, tested with the kQVUnicodeBreakRestriction masks; 0 means no
// restriction and is also the answer for a code point in neither table.
uint32_t QVUnicodeGetBreakRestriction(uint32_t codepoint) {
    if (codepoint > 0xFFFF) {
        const uint32_t* row = FindRow(kQVUnicodeBreakRestrictionSupplementTable,
                                      kQVUnicodeBreakRestrictionSupplementTableCount, codepoint);
        // Above the BMP the restriction has a column of its own, as the first two hold the ends of
        // the range.
        return row == nullptr ? 0 : row[2];
    }
    // The low half packs the distance to the last code point above two restriction bits. An entry
    // 0x30010005 has distance 5 >> 2 = 1, so it covers 0x3001 and 0x3002 with restriction 5 & 3 =
    // 1.
    const uint32_t* entry =
        FindRange(kQVUnicodeBreakRestrictionTable, kQVUnicodeBreakRestrictionTableCount, codepoint,
                  [](uint32_t e) { return (e >> 16) + ((e & 0xFFFF) >> 2); });
    return entry == nullptr ? 0 : (*entry & 3);
}

uint32_t QVUnicodeGetWordBreakClass(uint32_t codepoint) {
    // Three bits hold the class and the thirteen above them the distance to the last code point.
    // An entry 0x004100C9 has distance 0xC9 >> 3 = 25 and class 1, covering 0x41 to 0x5A.
    const uint32_t* entry =
        FindRange(kQVUnicodeWordBreakTable, kQVUnicodeWordBreakTableCount, codepoint,
                  [](uint32_t e) { return (e >> 16) + ((e & 0xFFFF) >> 3); });
    // Code points above the BMP find no entry and get 0.
    return entry == nullptr ? 0 : (*entry & 7);
}

// Decides the position between left and right. The outer two are needed because a mark between
// letters or digits joins them only when both of its neighbours fit.
bool QVUnicodeIsWordBreak(uint32_t before_left, uint32_t left, uint32_t right,
                          uint32_t after_right) {
    uint32_t bl = QVUnicodeGetWordBreakClass(before_left);
    uint32_t l = QVUnicodeGetWordBreakClass(left);
    uint32_t r = QVUnicodeGetWordBreakClass(right);
    uint32_t ar = QVUnicodeGetWordBreakClass(after_right);
    constexpr uint32_t kKatakana = kQVUnicodeWordBreakKatakana;
    constexpr uint32_t kALetter = kQVUnicodeWordBreakALetter;
    constexpr uint32_t kMidLetter = kQVUnicodeWordBreakMidLetter;
    constexpr uint32_t kMidNum = kQVUnicodeWordBreakMidNum;
    constexpr uint32_t kMidNumLet = kQVUnicodeWordBreakMidNumLet;
    constexpr uint32_t kNumeric = kQVUnicodeWordBreakNumeric;
    constexpr uint32_t kExtendNumLet = kQVUnicodeWordBreakExtendNumLet;
    // MidNumLet is accepted by both helpers, so one mark can join letters as well as digits, but
    // not a letter to a digit.
    auto mid_letter = [](uint32_t c) { return c == kMidLetter || c == kMidNumLet; };
    auto mid_num = [](uint32_t c) { return c == kMidNum || c == kMidNumLet; };
    // WB5, WB9, WB13a
    if (l == kALetter && (r == kALetter || r == kNumeric || r == kExtendNumLet)) return false;
    // WB6, WB7
    if (l == kALetter && mid_letter(r) && ar == kALetter) return false;
    // The mirror of the rule above. For letter, mark, letter, the position before the mark is held
    // by after_right and the one after it by before_left; without both, the word would split at
    // one side of the mark.
    if (bl == kALetter && mid_letter(l) && r == kALetter) return false;
    // WB8, WB10, WB13a
    if (l == kNumeric && (r == kNumeric || r == kALetter || r == kExtendNumLet)) return false;
    // WB11, WB12
    if (l == kNumeric && mid_num(r) && ar == kNumeric) return false;
    // Likewise for numbers: digit, mark, digit has no break on either side of the mark, while a
    // mark after the last digit is split off.
    if (bl == kNumeric && mid_num(l) && r == kNumeric) return false;
    // WB13, WB13a
    if (l == kKatakana && (r == kKatakana || r == kExtendNumLet)) return false;
    // WB13a, WB13b
    if (l == kExtendNumLet &&
        (r == kALetter || r == kNumeric || r == kKatakana || r == kExtendNumLet))
        return false;
    // Whatever no rule joins is a break, so two neighbouring characters without a class are
    // separated.
    return true;
}

// Works on whole code points; QVTextCanBreakAt joins the surrogates before calling it.
bool QVTextCanBreakBetween(uint32_t before, uint32_t after) {
    bool space_before = QVUnicodeIsWhitespace(before);
    // U+00A0 is whitespace to QVUnicodeIsWhitespace but must hold its neighbours together, so it
    // does not open a break before itself.
    bool space_after = after != 0x00A0 && QVUnicodeIsWhitespace(after);
    // The break falls before the first space of a run and nowhere inside it. In "ab  cd" index 2
    // is allowed and 3 is not; index 4, between a space and 'c', is refused by the test for
    // wordless characters.
    if (space_after) return !space_before;
    // The comparison spares the table search for code points up to 0x0E00, so table entries in
    // that range would have no effect here.
    auto wordless = [](uint32_t c) { return c > 0x0E00 && QVUnicodeAllowsBreakAnywhere(c); };
    // One side is enough: a break may fall between a letter and a character that allows breaks
    // anywhere, subject to the restrictions below.
    if (!wordless(before) && !wordless(after)) return false;
    // Each side can veto with its own bit: the character before by forbidding a break after it,
    // the one after by forbidding a break before it.
    return (QVUnicodeGetBreakRestriction(before) & kQVUnicodeBreakRestrictionNoBreakAfter) == 0 &&
           (QVUnicodeGetBreakRestriction(after) & kQVUnicodeBreakRestrictionNoBreakBefore) == 0;
}

bool QVTextCanBreakAt(const char16_t* units, uint32_t count, uint32_t index) {
    // Neither end of the text is a break, and with count 0 each index is refused, so both units
    // read below exist.
    if (index == 0 || index >= count) return false;
    char16_t left = units[index - 1];
    char16_t right = units[index];
    // An index inside a surrogate pair would cut a character in two.
    if (U16_IS_LEAD(left) && U16_IS_TRAIL(right)) return false;
    uint32_t before = left;
    // For D83D DE00 0061 and index 2, left is DE00 and the unit before it is a lead, so before
    // becomes 0x1F600. A surrogate without its partner is passed on as it is.
    if (U16_IS_TRAIL(left) && index >= 2 && U16_IS_LEAD(units[index - 2]))
        before = U16_GET_SUPPLEMENTARY(units[index - 2], left);
    uint32_t after = right;
    // The bound is tested before the unit after right is read, since right may be the last one.
    if (U16_IS_LEAD(right) && index + 1 < count && U16_IS_TRAIL(units[index + 1]))
        after = U16_GET_SUPPLEMENTARY(right, units[index + 1]);
    return QVTextCanBreakBetween(before, after);
}

}  // extern "C"
