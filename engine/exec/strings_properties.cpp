// codepointProperty: one Unicode property of one code point, named as scripts name it.
#include <cmath>
#include <cstring>

#include "engine/exec/strings.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/unicode.h"

namespace {

// Answers one Unicode property of one code point as a boolean, a number or text. The character is
// first reduced to a code point, then the property's name is looked up in a table that gives its
// index, and the range the index falls in decides which query of the Unicode layer is made and
// what type the result has. The indexes must therefore stay in step with the layer's numbering. A
// failed allocation, a bad character and an unknown name each throw their own error, and the
// result is written only on success.
struct PropertyRow {
    // Written with spaces: the lookup turns underscores into spaces before it compares, so a name
    // with an underscore here could not be found.
    const char* name;
    // Passed to the Unicode layer as it is, and compared with the layer's range limits.
    uint32_t index;
};

// Looked up in order. Index 17 has no row: the binary rows after it stand one above their
// place.
const PropertyRow kPropertyRows[] = {
    {"Alphabetic", 0},
    {"ASCII Hex Digit", 1},
    {"Bidi Control", 2},
    {"Bidi Mirrored", 3},
    {"Dash", 4},
    {"Default Ignorable Codepoint", 5},
    {"Deprecated", 6},
    {"Diacritic", 7},
    {"Extender", 8},
    {"Full Composition Exclusion", 9},
    {"Grapheme Base", 10},
    {"Grapheme Extend", 11},
    {"Grapheme Link", 12},
    {"Hex Digit", 13},
    {"Hyphen", 14},
    {"ID Continue", 15},
    {"ID Start", 16},
    {"IDS Binary Operator", 18},
    {"IDS Trinary Operator", 19},
    {"Join Control", 20},
    {"Logical Order Exception", 21},
    {"Lowercase", 22},
    {"Math", 23},
    {"Noncharacter Codepoint", 24},
    {"Quotation Mark", 25},
    {"Radical", 26},
    {"Soft Dotted", 27},
    {"Terminal Punctuation", 28},
    {"Unified Ideograph", 29},
    {"Uppercase", 30},
    {"White Space", 31},
    {"XID Continue", 32},
    {"XID Start", 33},
    {"CASE SENSITIVE", 34},
    {"STerm", 35},
    {"Variation Selector", 36},
    {"NFD INERT", 37},
    {"NFKD INERT", 38},
    {"NFC INERT", 39},
    {"NFKC INERT", 40},
    {"SEGMENT STARTER", 41},
    {"Pattern Syntax", 42},
    {"Pattern White Space", 43},
    {"POSIX ALNUM", 44},
    {"POSIX BLANK", 45},
    {"POSIX GRAPH", 46},
    {"POSIX PRINT", 47},
    {"POSIX HEX DIGIT", 48},
    {"Cased", 49},
    {"Case Ignorable", 50},
    {"Changes When Lowercased", 51},
    {"Changes When Uppercased", 52},
    {"Changes When Titlecased", 53},
    {"Changes When Casefolded", 54},
    {"Changes When Casemapped", 55},
    {"Changes When NFKC Casefolded", 56},
    {"Bidi Class", 57},
    {"Block", 58},
    {"Canonical Combining Class", 59},
    {"Decomposition Type", 60},
    {"East Asian Width", 61},
    {"General Category", 62},
    {"Joining Group", 63},
    {"Joining Type", 64},
    {"Line Break", 65},
    {"Numeric Type", 66},
    {"Script", 67},
    {"Hangul Syllable Type", 68},
    {"NFD Quick Check", 69},
    {"NFKD Quick Check", 70},
    {"NFC Quick Check", 71},
    {"NFKC Quick Check", 72},
    {"LEAD CANONICAL COMBINING CLASS", 73},
    {"TRAIL CANONICAL COMBINING CLASS", 74},
    {"Grapheme Cluster Break", 75},
    {"Sentence Break", 76},
    {"Word Break", 77},
    {"Bidi Paired Bracket Type", 78},
    {"GENERAL CATEGORY MASK", 79},
    {"Numeric Value", 80},
    {"Bidi Mirroring Glyph", 81},
    {"Simple Case Folding", 82},
    {"Simple Lowercase Mapping", 83},
    {"Simple Titlecase Mapping", 84},
    {"Simple Uppercase Mapping", 85},
    {"Bidi Paired Bracket", 86},
    {"Age", 87},
    {"Case Folding", 88},
    {"ISO Comment", 89},
    {"Lowercase Mapping", 90},
    {"Name", 91},
    {"Titlecase Mapping", 92},
    {"Unicode 1 Name", 93},
    {"Uppercase Mapping", 94},
};

// Returns false so that a caller can throw and fail in one return statement.
bool NoMemory(QVExecContext& context) {
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

// The code point of one unit or of one surrogate pair.
bool OneCodepoint(QVStringRef text, uint32_t& r_codepoint) {
    uint32_t length = QVStringGetLength(text);
    if (length == 1) {
        // A single unit is taken as it is, even when it is half of a surrogate pair.
        r_codepoint = QVStringGetCharAtIndex(text, 0);
        return true;
    }
    // Empty text fails here too. A letter followed by a combining mark has two units but fails the
    // surrogate test below.
    if (length != 2) return false;
    char16_t high = QVStringGetCharAtIndex(text, 0), low = QVStringGetCharAtIndex(text, 1);
    if (high < 0xD800 || high > 0xDBFF || low < 0xDC00 || low > 0xDFFF) return false;
    // Each half carries ten bits. D83D and DE00 give 10000 + F400 + 200 = 1F600, all in
    // hexadecimal.
    r_codepoint = 0x10000 + ((uint32_t(high) - 0xD800) << 10) + (uint32_t(low) - 0xDC00);
    return true;
}

// False means either that no row matches or that memory ran out; the caller tells them apart by
// whether an error is pending.
bool FindProperty(QVStringRef name, uint32_t& r_index) {
    QVAutoStringRef spaced;
    if (!QVStringMutableCopy(name, spaced.Out()) ||
        !QVStringFindAndReplaceChar(spaced, u'_', u' ', kQVStringCompareExact))
        return false;
    // The comparison ignores case, so "white_space" becomes "white space" and finds "White Space",
    // index 31.
    for (const PropertyRow& row : kPropertyRows)
        if (QVStringIsEqualToCString(spaced, row.name, kQVStringCompareCaselessNormalized)) {
            r_index = row.index;
            return true;
        }
    return false;
}

// The reverse of OneCodepoint, giving one unit or a surrogate pair.
bool CodepointString(int32_t codepoint, QVStringRef& r_text) {
    char16_t units[2];
    uint32_t count = 1;
    auto c = static_cast<uint32_t>(codepoint);
    if (c >= 0x10000) {
        units[0] = char16_t(0xD800 + ((c - 0x10000) >> 10));
        // The low ten bits need no subtraction, because 10000 in hexadecimal has none of them set.
        // 1F600 gives 200 here and F600 >> 10 = 3D above, so DE00 and D83D.
        units[1] = char16_t(0xDC00 + (c & 0x3FF));
        count = 2;
    } else {
        units[0] = char16_t(c);
    }
    return QVStringCreateWithChars(units, count, r_text);
}

}  // namespace

extern "C" {

bool QVStringsEvalCodepointProperty(QVExecContext& context, QVStringRef character, QVStringRef name,
                                    QVValueRef& r_result) {
    uint32_t codepoint;
    // The character is checked before the name, so when both are bad the script gets the
    // character's error.
    if (!OneCodepoint(character, codepoint)) {
        context.Throw(kQVExecErrorCodepointPropertyChar);
        return false;
    }
    uint32_t index;
    if (!FindProperty(name, index)) {
        // A pending error means the lookup ran out of memory, not that the name is unknown.
        if (QVErrorPeek() != nullptr) return NoMemory(context);
        context.Throw(kQVExecErrorCodepointPropertyName);
        return false;
    }
    // The tests from here on go up through the index ranges, and each relies on the ones before it
    // having taken the lower indexes. Their order matters.
    if (index <= kQVUnicodeLastBinaryProperty) {
        r_result = QVValueRetain(QVUnicodeHasBinaryProperty(codepoint, index) ? kQVTrue : kQVFalse);
        return true;
    }
    bool made;
    if (index <= kQVUnicodeLastIntegerProperty) {
        int32_t value = QVUnicodeGetIntegerProperty(codepoint, index);
        // A value that the layer has no name for is given as a decimal number in text, so the
        // result is text either way.
        const char* value_name = QVUnicodeGetPropertyValueName(index, value);
        QVStringRef text;
        made = value_name != nullptr ? QVStringCreateWithCString(value_name, text)
                                     : QVStringFormat(text, "%d", int(value));
        if (made) r_result = text;
    } else if (index == kQVUnicodePropertyNumericValue) {
        // The numeric value is picked out by its own index ahead of the range of mappings, because
        // it answers with a real number and not a code point.
        QVNumberRef number;
        made = QVNumberCreateWithReal(QVUnicodeGetNumericProperty(codepoint, index), number);
        if (made) r_result = number;
    } else if (index <= kQVUnicodePropertyBidiPairedBracket) {
        int32_t mapped = QVUnicodeGetCodepointProperty(codepoint, index);
        QVStringRef text;
        // A negative answer means there is no mapping, and the character then maps to itself.
        made = CodepointString(mapped < 0 ? int32_t(codepoint) : mapped, text);
        if (made) r_result = text;
    } else {
        // The layer gives no text for the age, the ISO comment and the titlecase mapping:
        // those answer empty.
        char16_t* units = nullptr;
        uint32_t count = 0;
        // A refusal without a pending error is not a failure: the units stay null and the count 0,
        // which makes the empty text below.
        made =
            QVUnicodeGetStringProperty(codepoint, index, units, count) || QVErrorPeek() == nullptr;
        QVStringRef text;
        if (made) made = QVStringCreateWithChars(units, count, text);
        // The units are freed whether or not the string was made.
        QVMemoryDeallocate(units);
        if (made) r_result = text;
    }
    return made || NoMemory(context);
}

}  // extern "C"
