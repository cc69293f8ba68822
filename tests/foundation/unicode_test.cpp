// The Unicode character layer: character tests, property queries, normalisation, case mapping,
// folding, boundaries and the range tables.
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>

#include <cmath>
#include <cstring>
#include <string>

#include "foundation/unicode.h"
#include "foundation/unicode_icu.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

// A text result of the layer, freed when the scope ends.
struct Units {
    char16_t* data = nullptr;
    uint32_t count = 0;
    // Declaring the deleted copy constructor suppresses the implicit default one, so it has to be
    // asked for here.
    Units() = default;
    // Two copies would hold the same pointer, and each destructor would free it.
    Units(const Units&) = delete;
    Units& operator=(const Units&) = delete;
    // This also runs when an ASSERT macro leaves the test early, so a failing case still gives
    // back the text it received.
    ~Units() { QVMemoryDeallocate(data); }
    // The string is built from the count and ignores the terminator, which is why some tests look
    // at data[count] separately.
    std::u16string text() const { return std::u16string(data, count); }
};

using TextFunction = bool (*)(const char16_t*, uint32_t, char16_t*&, uint32_t&);

// An empty subclass gives these tests their own suite name while keeping the set-up of
// FoundationTest.
class UnicodeTest : public FoundationTest {};

// Each row asks one test about one code point. Most tests have a row that must pass and a row that
// must fail, the latter often a near miss: a superscript two looks like a digit but is not a
// decimal one, and '+' is a symbol, not punctuation.
TEST_F(UnicodeTest, CharacterTests) {
    using Test = bool (*)(uint32_t);
    struct Case {
        const char* name;
        Test test;
        uint32_t codepoint;
        bool expected;
    };
    // U+01C5 is a single titlecase letter made of a capital and a small one, so it must fail the
    // uppercase test and pass the titlecase test. The last two rows hold values above U+10FFFF,
    // the largest code point, for which the answer has to be false.
    const Case cases[] = {
        {"alphabetic letter", QVUnicodeIsAlphabetic, 'q', true},
        {"alphabetic mark", QVUnicodeIsAlphabetic, 0x0345, true},  // Other_Alphabetic
        {"alphabetic digit", QVUnicodeIsAlphabetic, '7', false},
        {"lowercase", QVUnicodeIsLowercase, 0x00DF, true},
        {"lowercase ordinal", QVUnicodeIsLowercase, 0x00AA, true},  // Other_Lowercase, not Ll
        {"lowercase of upper", QVUnicodeIsLowercase, 'Q', false},
        {"uppercase", QVUnicodeIsUppercase, 0x0391, true},
        {"uppercase of titlecase", QVUnicodeIsUppercase, 0x01C5, false},
        {"titlecase", QVUnicodeIsTitlecase, 0x01C5, true},
        {"titlecase of upper", QVUnicodeIsTitlecase, 'A', false},
        {"whitespace space", QVUnicodeIsWhitespace, ' ', true},
        {"whitespace no-break", QVUnicodeIsWhitespace, 0x00A0, true},
        {"whitespace line separator", QVUnicodeIsWhitespace, 0x2028, true},
        {"whitespace zero width", QVUnicodeIsWhitespace, 0x200B, false},
        {"punctuation connector", QVUnicodeIsPunctuation, '_', true},
        {"punctuation initial quote", QVUnicodeIsPunctuation, 0x00AB, true},
        {"punctuation symbol", QVUnicodeIsPunctuation, '+', false},
        {"digit", QVUnicodeIsDigit, 0x0663, true},  // Arabic-Indic three
        {"digit superscript", QVUnicodeIsDigit, 0x00B2, false},
        {"hex digit", QVUnicodeIsHexDigit, 'f', true},
        {"hex digit fullwidth", QVUnicodeIsHexDigit, 0xFF21, true},
        {"hex digit g", QVUnicodeIsHexDigit, 'g', false},
        {"alphanumeric", QVUnicodeIsAlphanumeric, '9', true},
        {"alphanumeric dash", QVUnicodeIsAlphanumeric, '-', false},
        {"blank tab", QVUnicodeIsBlank, '\t', true},
        {"blank newline", QVUnicodeIsBlank, '\n', false},
        {"control", QVUnicodeIsControl, 0x0085, true},
        {"control format", QVUnicodeIsControl, 0x200E, false},  // Cf is not Cc
        {"graphic", QVUnicodeIsGraphic, '!', true},
        {"graphic space", QVUnicodeIsGraphic, ' ', false},
        {"printable space", QVUnicodeIsPrintable, ' ', true},
        {"printable control", QVUnicodeIsPrintable, 0x0007, false},
        {"identifier start", QVUnicodeIsIdentifierStart, 0x4E00, true},
        {"identifier start digit", QVUnicodeIsIdentifierStart, '1', false},
        {"identifier part digit", QVUnicodeIsIdentifierPart, '1', true},
        {"identifier part mark", QVUnicodeIsIdentifierPart, 0x0301, true},
        {"identifier part dash", QVUnicodeIsIdentifierPart, '-', false},
        {"supplementary letter", QVUnicodeIsAlphabetic, 0x10400, true},
        {"past the last code point", QVUnicodeIsAlphabetic, 0x110000, false},
        {"far past the last code point", QVUnicodeIsPrintable, 0xFFFFFFFF, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.test(c.codepoint), c.expected) << c.name;
}

// ASCII white space is answered without ICU; it must agree with ICU's property.
TEST_F(UnicodeTest, AsciiWhitespaceIsIcuWhiteSpace) {
    // The loop covers the 128 ASCII values. The cast to bool puts both sides in the same type, so
    // the comparison is about truth and not about the integer that ICU uses for true.
    for (uint32_t c = 0; c < 0x80; ++c)
        EXPECT_EQ(QVUnicodeIsWhitespace(c), bool(u_isUWhiteSpace(UChar32(c)))) << c;
}

// The engine's index numbering is ICU 58's; the ICU we link must still put each property at the
// same code.
TEST_F(UnicodeTest, PropertyIndexFollowsTheEngineNumbering) {
    // The position in this list is the engine's index and the text is ICU's long property name.
    // The list has 95 entries, 0 to 94, in groups: binary 0 to 56, integer 57 to 78, the category
    // mask 79, the numeric value 80, code point mappings 81 to 86, texts 87 to 94. A new property
    // has to go in at its index here and in the ranges below.
    const char* const names[kQVUnicodePropertyCount] = {
        "Alphabetic",
        "ASCII_Hex_Digit",
        "Bidi_Control",
        "Bidi_Mirrored",
        "Dash",
        "Default_Ignorable_Code_Point",
        "Deprecated",
        "Diacritic",
        "Extender",
        "Full_Composition_Exclusion",
        "Grapheme_Base",
        "Grapheme_Extend",
        "Grapheme_Link",
        "Hex_Digit",
        "Hyphen",
        "ID_Continue",
        "ID_Start",
        "Ideographic",
        "IDS_Binary_Operator",
        "IDS_Trinary_Operator",
        "Join_Control",
        "Logical_Order_Exception",
        "Lowercase",
        "Math",
        "Noncharacter_Code_Point",
        "Quotation_Mark",
        "Radical",
        "Soft_Dotted",
        "Terminal_Punctuation",
        "Unified_Ideograph",
        "Uppercase",
        "White_Space",
        "XID_Continue",
        "XID_Start",
        "Case_Sensitive",
        "Sentence_Terminal",
        "Variation_Selector",
        "NFD_Inert",
        "NFKD_Inert",
        "NFC_Inert",
        "NFKC_Inert",
        "Segment_Starter",
        "Pattern_Syntax",
        "Pattern_White_Space",
        "alnum",
        "blank",
        "graph",
        "print",
        "xdigit",
        "Cased",
        "Case_Ignorable",
        "Changes_When_Lowercased",
        "Changes_When_Uppercased",
        "Changes_When_Titlecased",
        "Changes_When_Casefolded",
        "Changes_When_Casemapped",
        "Changes_When_NFKC_Casefolded",
        "Bidi_Class",
        "Block",
        "Canonical_Combining_Class",
        "Decomposition_Type",
        "East_Asian_Width",
        "General_Category",
        "Joining_Group",
        "Joining_Type",
        "Line_Break",
        "Numeric_Type",
        "Script",
        "Hangul_Syllable_Type",
        "NFD_Quick_Check",
        "NFKD_Quick_Check",
        "NFC_Quick_Check",
        "NFKC_Quick_Check",
        "Lead_Canonical_Combining_Class",
        "Trail_Canonical_Combining_Class",
        "Grapheme_Cluster_Break",
        "Sentence_Break",
        "Word_Break",
        "Bidi_Paired_Bracket_Type",
        "General_Category_Mask",
        "Numeric_Value",
        "Bidi_Mirroring_Glyph",
        "Simple_Case_Folding",
        "Simple_Lowercase_Mapping",
        "Simple_Titlecase_Mapping",
        "Simple_Uppercase_Mapping",
        "Bidi_Paired_Bracket",
        "Age",
        "Case_Folding",
        "ISO_Comment",
        "Lowercase_Mapping",
        "Name",
        "Titlecase_Mapping",
        "Unicode_1_Name",
        "Uppercase_Mapping",
    };
    // ICU numbers its code point and text properties in one mixed run from 0x4000, while the
    // engine keeps them in two groups, so no simple offset leads from one to the other and both
    // need a table. Index 83, for example, takes entry 2, 0x4007, the simple lowercase mapping.
    const int32_t kCodepointCodes[] = {0x4001, 0x4006, 0x4007, 0x4008, 0x4009, 0x400D};
    const int32_t kTextCodes[] = {0x4000, 0x4002, 0x4003, 0x4004, 0x4005, 0x400A, 0x400B, 0x400C};
    for (uint32_t i = 0; i < kQVUnicodePropertyCount; ++i) {
        int32_t code = QVUnicodePropertyToICU(i);
        // The codes ICU 58 gave these properties.
        int32_t expected;
        // The binary group has the same numbers on both sides; the integer group starts at 0x1000
        // in ICU. Index 62 gives 0x1000 + 5 = 0x1005, the general category. Index 94 takes entry
        // 94 - 87 = 7 of the text table, 0x400C, the uppercase mapping.
        if (i <= 56)
            expected = int32_t(i);
        else if (i <= 78)
            expected = 0x1000 + int32_t(i - 57);
        else if (i == 79)
            expected = 0x2000;
        else if (i == 80)
            expected = 0x3000;
        else if (i <= 86)
            expected = kCodepointCodes[i - 81];
        else
            expected = kTextCodes[i - 87];
        EXPECT_EQ(code, expected) << "index " << i;
        // The number alone would still match if the linked ICU had given that code to another
        // property, so ICU is also asked for the name it knows the code by.
        const char* name = u_getPropertyName(UProperty(code), U_LONG_PROPERTY_NAME);
        ASSERT_NE(name, nullptr) << "index " << i;
        EXPECT_STREQ(name, names[i]) << "index " << i;
    }
    // The count is the first index after the last property, so an off-by-one in the range check
    // would show here.
    EXPECT_EQ(QVUnicodePropertyToICU(kQVUnicodePropertyCount), UCHAR_INVALID_CODE);
}

// The binary query answers false for an index outside its group, the same answer as for a
// character that lacks the property. The integer query has a separate answer, -1, for an index it
// cannot serve, and it does accept binary indices.
TEST_F(UnicodeTest, BinaryAndIntegerProperties) {
    EXPECT_TRUE(QVUnicodeHasBinaryProperty(' ', kQVUnicodePropertyWhiteSpace));
    EXPECT_FALSE(QVUnicodeHasBinaryProperty('a', kQVUnicodePropertyWhiteSpace));
    EXPECT_TRUE(QVUnicodeHasBinaryProperty(0x0301, kQVUnicodePropertyGraphemeExtend));
    EXPECT_TRUE(QVUnicodeHasBinaryProperty(0xFDD0, kQVUnicodePropertyNoncharacterCodePoint));
    EXPECT_TRUE(QVUnicodeHasBinaryProperty(0x1F600, kQVUnicodePropertyGraphemeBase));
    // Indices of other groups are not binary properties.
    EXPECT_FALSE(QVUnicodeHasBinaryProperty('A', kQVUnicodePropertyBidiClass));
    EXPECT_FALSE(QVUnicodeHasBinaryProperty('A', kQVUnicodePropertyName));
    EXPECT_FALSE(QVUnicodeHasBinaryProperty('A', 1000));

    struct Case {
        uint32_t codepoint;
        uint32_t index;
        int32_t expected;
    };
    // The category and its mask are different numbers for the same fact: 'A' has category 1,
    // U_UPPERCASE_LETTER, and the mask is that bit, 1 << 1 = 2. U+00C5 fails the NFD quick check
    // because it decomposes into A and a ring. Index 95 lies just past the last property.
    const Case cases[] = {
        {'a', kQVUnicodePropertyAlphabetic, 1},  // a binary property gives 0 or 1
        {'1', kQVUnicodePropertyAlphabetic, 0},
        {'A', kQVUnicodePropertyBidiClass, 0},      // L
        {0x05D0, kQVUnicodePropertyBidiClass, 1},   // R
        {0x0627, kQVUnicodePropertyBidiClass, 13},  // AL
        {0x2066, kQVUnicodePropertyBidiClass, 20},  // LRI
        {0x2067, kQVUnicodePropertyBidiClass, 21},  // RLI
        {0x2069, kQVUnicodePropertyBidiClass, 22},  // PDI
        {0x0301, kQVUnicodePropertyCanonicalCombiningClass, 230},
        {'A', kQVUnicodePropertyGeneralCategory, U_UPPERCASE_LETTER},
        {'A', kQVUnicodePropertyGeneralCategoryMask, int32_t(U_GC_LU_MASK)},
        {0x1F600, kQVUnicodePropertyGeneralCategoryMask, int32_t(U_GC_SO_MASK)},
        {0x1100, kQVUnicodePropertyGraphemeClusterBreak, U_GCB_L},
        {'(', kQVUnicodePropertyBidiPairedBracketType, U_BPT_OPEN},
        {'A', kQVUnicodePropertyScript, USCRIPT_LATIN},
        {0x00C5, kQVUnicodePropertyNFDQuickCheck, UNORM_NO},
        // Past the integer group: no value.
        {'5', kQVUnicodePropertyNumericValue, -1},
        {'A', kQVUnicodePropertySimpleLowercaseMapping, -1},
        {'A', 95, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVUnicodeGetIntegerProperty(c.codepoint, c.index), c.expected)
            << "U+" << std::hex << c.codepoint << " index " << std::dec << c.index;
}

// The values compared with EXPECT_EQ are exactly representable in a double, so no tolerance is
// needed. NaN is unequal even to itself, so the cases without a value have to go through isnan.
// They are an index of another group, an index past the table and a letter, for which ICU itself
// reports U_NO_NUMERIC_VALUE.
TEST_F(UnicodeTest, NumericProperty) {
    EXPECT_EQ(QVUnicodeGetNumericProperty('5', kQVUnicodePropertyNumericValue), 5.0);
    EXPECT_EQ(QVUnicodeGetNumericProperty(0x00BD, kQVUnicodePropertyNumericValue), 0.5);
    EXPECT_EQ(QVUnicodeGetNumericProperty(0x216B, kQVUnicodePropertyNumericValue), 12.0);
    EXPECT_EQ(QVUnicodeGetNumericProperty(0x4E07, kQVUnicodePropertyNumericValue), 10000.0);
    EXPECT_TRUE(
        std::isnan(QVUnicodeGetNumericProperty('5', kQVUnicodePropertyGeneralCategoryMask)));
    EXPECT_TRUE(std::isnan(QVUnicodeGetNumericProperty('5', 1000)));
    // A character without a numeric value has Unicode's default, NaN, not a made-up number.
    EXPECT_TRUE(std::isnan(QVUnicodeGetNumericProperty('a', kQVUnicodePropertyNumericValue)));
}

// Two kinds of "nothing" are kept apart. A character without a mapping gives itself, as 'a' does
// for the mirroring glyph; an index outside the code point group gives -1, which is no code point.
TEST_F(UnicodeTest, CodepointProperties) {
    struct Case {
        uint32_t codepoint;
        uint32_t index;
        int32_t expected;
    };
    // Simple mappings give one code point, so they can differ from the full ones in the
    // StringProperties test: U+00DF folds to itself here and to "ss" there, and U+0130 lowers to a
    // plain 'i' here and to 'i' with U+0307 there.
    const Case cases[] = {
        {'(', kQVUnicodePropertyBidiMirroringGlyph, ')'},
        {'a', kQVUnicodePropertyBidiMirroringGlyph, 'a'},
        {'A', kQVUnicodePropertySimpleCaseFolding, 'a'},
        {0x00DF, kQVUnicodePropertySimpleCaseFolding, 0x00DF},
        {0x1E9E, kQVUnicodePropertySimpleCaseFolding, 0x00DF},
        {0x03C2, kQVUnicodePropertySimpleCaseFolding, 0x03C3},  // final sigma folds to sigma
        {0x0130, kQVUnicodePropertySimpleLowercaseMapping, 'i'},
        {0x01C4, kQVUnicodePropertySimpleTitlecaseMapping, 0x01C5},
        {'z', kQVUnicodePropertySimpleUppercaseMapping, 'Z'},
        {0x10428, kQVUnicodePropertySimpleUppercaseMapping, 0x10400},
        {'[', kQVUnicodePropertyBidiPairedBracket, ']'},
        {'A', kQVUnicodePropertyName, -1},
        {'A', kQVUnicodePropertyAlphabetic, -1},
        {'A', 1000, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVUnicodeGetCodepointProperty(c.codepoint, c.index), c.expected)
            << "U+" << std::hex << c.codepoint << " index " << std::dec << c.index;
}

// Here an empty text and a refusal differ. An unassigned code point has an empty name and the
// query still succeeds, while a property that is not served, or a value above U+10FFFF, returns
// false.
TEST_F(UnicodeTest, StringProperties) {
    struct Case {
        uint32_t codepoint;
        uint32_t index;
        std::u16string expected;
    };
    const Case cases[] = {
        {'A', kQVUnicodePropertyName, u"LATIN CAPITAL LETTER A"},
        {0x1F600, kQVUnicodePropertyName, u"GRINNING FACE"},
        {0x0378, kQVUnicodePropertyName, u""},  // unassigned
        {0x00DF, kQVUnicodePropertyCaseFolding, u"ss"},
        {0x00DF, kQVUnicodePropertyUppercaseMapping, u"SS"},
        {0xFB03, kQVUnicodePropertyUppercaseMapping, u"FFI"},
        {0x0130, kQVUnicodePropertyLowercaseMapping, u"i\u0307"},
        {'A', kQVUnicodePropertyLowercaseMapping, u"a"},
        {0x10400, kQVUnicodePropertyLowercaseMapping, u"\U00010428"},
        {'A', kQVUnicodePropertyUnicode1Name, u""},
        {0xD800, kQVUnicodePropertyUppercaseMapping, std::u16string(1, char16_t(0xD800))},
    };
    for (const Case& c : cases) {
        // A fresh Units for each case starts with a null pointer and frees the text before the
        // next case runs.
        Units text;
        ASSERT_TRUE(QVUnicodeGetStringProperty(c.codepoint, c.index, text.data, text.count))
            << "U+" << std::hex << c.codepoint << " index " << std::dec << c.index;
        EXPECT_EQ(text.text(), c.expected);
        // The terminator lies at data[count], outside the count. The read also covers the rows
        // with empty text, so these must come with a buffer of at least one unit.
        EXPECT_EQ(text.data[text.count], 0);
    }

    // Age, ISO comment, titlecase mapping and anything outside the text group give no text.
    const uint32_t no_text[] = {kQVUnicodePropertyAge,
                                kQVUnicodePropertyISOComment,
                                kQVUnicodePropertyTitlecaseMapping,
                                kQVUnicodePropertyAlphabetic,
                                kQVUnicodePropertySimpleCaseFolding,
                                95};
    for (uint32_t index : no_text) {
        // The outputs begin with values that a query would hardly produce, so that a refused call
        // which still writes to them is noticed. A Units would not do here: its destructor would
        // try to free the address of a local variable.
        char16_t sentinel = 0;
        char16_t* text = &sentinel;
        uint32_t count = 77;
        EXPECT_FALSE(QVUnicodeGetStringProperty('A', index, text, count)) << index;
        EXPECT_EQ(text, &sentinel);
        EXPECT_EQ(count, 77u);
    }
    // Nor does a value past the last code point.
    char16_t* text = nullptr;
    uint32_t count = 0;
    EXPECT_FALSE(QVUnicodeGetStringProperty(0x110000, kQVUnicodePropertyName, text, count));
    EXPECT_FALSE(
        QVUnicodeGetStringProperty(0xFFFFFFFF, kQVUnicodePropertyUppercaseMapping, text, count));
    // The pointer began as null and both calls above were refused, so neither may have stored a
    // buffer in it.
    EXPECT_EQ(text, nullptr);
}

// Each result belongs to its caller: a later query must not free or overwrite an earlier one.
TEST_F(UnicodeTest, StringPropertyResultsStayValidAcrossCalls) {
    Units first, second;
    ASSERT_TRUE(QVUnicodeGetStringProperty('A', kQVUnicodePropertyName, first.data, first.count));
    ASSERT_TRUE(QVUnicodeGetStringProperty(0x00DF, kQVUnicodePropertyUppercaseMapping, second.data,
                                           second.count));
    // Different addresses rule out one shared buffer. The first text is read only after the second
    // query, because reading it earlier would not show that the later call had overwritten it.
    EXPECT_NE(first.data, second.data);
    EXPECT_EQ(first.text(), u"LATIN CAPITAL LETTER A");
    EXPECT_EQ(second.text(), u"SS");
}

// Names are looked up by property index and value together, so the same number means different
// things: 1 is Uppercase_Letter for the general category and Yes for a binary property. The mask
// property expects the bit, not the category number.
TEST_F(UnicodeTest, PropertyValueNames) {
    EXPECT_STREQ(QVUnicodeGetPropertyValueName(kQVUnicodePropertyGeneralCategory, 1),
                 "Uppercase_Letter");
    EXPECT_STREQ(QVUnicodeGetPropertyValueName(kQVUnicodePropertyBidiClass, 13), "Arabic_Letter");
    EXPECT_STREQ(QVUnicodeGetPropertyValueName(kQVUnicodePropertyAlphabetic, 1), "Yes");
    EXPECT_STREQ(QVUnicodeGetPropertyValueName(kQVUnicodePropertyScript, USCRIPT_GREEK), "Greek");
    EXPECT_STREQ(
        QVUnicodeGetPropertyValueName(kQVUnicodePropertyGeneralCategoryMask, int32_t(U_GC_LU_MASK)),
        "Uppercase_Letter");
    // A null pointer is the answer both for a value that the property does not have and for a
    // property without named values, such as the numeric value or the character name. Callers have
    // to check for it before using the text.
    EXPECT_EQ(QVUnicodeGetPropertyValueName(kQVUnicodePropertyGeneralCategory, 999), nullptr);
    EXPECT_EQ(QVUnicodeGetPropertyValueName(kQVUnicodePropertyNumericValue, 0), nullptr);
    EXPECT_EQ(QVUnicodeGetPropertyValueName(kQVUnicodePropertyName, 0), nullptr);
    EXPECT_EQ(QVUnicodeGetPropertyValueName(1000, 0), nullptr);
}

TEST_F(UnicodeTest, PropertyOfCodeUnitsGivesBothUnitsOfAPairOneValue) {
    // 'a', U+1F600 as a pair, a lone lead surrogate, Hebrew alef.
    const char16_t text[] = {u'a', 0xD83D, 0xDE00, 0xD800, 0x05D0};
    // The result has one entry for each code unit and not for each character: the text holds four
    // characters but five units, so each buffer here has five entries. The buffer's element type
    // has to fit the kind passed in the call.
    uint8_t categories[5] = {};
    ASSERT_TRUE(QVUnicodeGetPropertyOfCodeUnits(text, 5, kQVUnicodePropertyGeneralCategory,
                                                kQVUnicodePropertyKindUInt8, categories));
    EXPECT_EQ(categories[0], U_LOWERCASE_LETTER);
    EXPECT_EQ(categories[1], U_OTHER_SYMBOL);
    EXPECT_EQ(categories[2], U_OTHER_SYMBOL);
    // U+D800 is followed by Hebrew alef, which is no trail surrogate, so it stands alone and gets
    // the category of a surrogate. Alef must then be read as a character of its own and not be
    // swallowed as half of a pair.
    EXPECT_EQ(categories[3], U_SURROGATE);
    EXPECT_EQ(categories[4], U_OTHER_LETTER);

    uint8_t bidi[5] = {};
    ASSERT_TRUE(QVUnicodeGetPropertyOfCodeUnits(text, 5, kQVUnicodePropertyBidiClass,
                                                kQVUnicodePropertyKindUInt8, bidi));
    EXPECT_EQ(bidi[0], U_LEFT_TO_RIGHT);
    EXPECT_EQ(bidi[4], U_RIGHT_TO_LEFT);

    uint8_t base[5] = {};
    ASSERT_TRUE(QVUnicodeGetPropertyOfCodeUnits(text, 5, kQVUnicodePropertyGraphemeBase,
                                                kQVUnicodePropertyKindBoolean, base));
    // Both halves of the pair carry the emoji's answer. Looked up one by one, each half would be a
    // surrogate and give 0, as the lone one at index 3 does.
    EXPECT_EQ(base[1], 1);
    EXPECT_EQ(base[2], 1);
    EXPECT_EQ(base[3], 0);

    // This kind stores whole code points, so it needs 32-bit entries. The emoji has no uppercase
    // and maps to itself, and both of its units receive the full 0x1F600, not their own surrogate
    // value.
    int32_t upper[5] = {};
    ASSERT_TRUE(QVUnicodeGetPropertyOfCodeUnits(text, 5, kQVUnicodePropertySimpleUppercaseMapping,
                                                kQVUnicodePropertyKindCodepoint, upper));
    EXPECT_EQ(upper[0], 'A');
    EXPECT_EQ(upper[1], 0x1F600);
    EXPECT_EQ(upper[2], 0x1F600);
}

// The kind chooses the element type of the output buffer. Floating-point kinds can express a
// missing value as NaN and so succeed for an index without numbers; integer kinds have no such
// value and return false.
TEST_F(UnicodeTest, PropertyOfCodeUnitsKinds) {
    const char16_t digits[] = {u'7', 0x00BD, u'x'};
    double values[3] = {};
    ASSERT_TRUE(QVUnicodeGetPropertyOfCodeUnits(digits, 3, kQVUnicodePropertyNumericValue,
                                                kQVUnicodePropertyKindDouble, values));
    EXPECT_EQ(values[0], 7.0);
    EXPECT_EQ(values[1], 0.5);
    EXPECT_TRUE(std::isnan(values[2]));

    float floats[3] = {};
    ASSERT_TRUE(QVUnicodeGetPropertyOfCodeUnits(digits, 3, kQVUnicodePropertyNumericValue,
                                                kQVUnicodePropertyKindFloat, floats));
    EXPECT_EQ(floats[1], 0.5f);
    // Any other index gives NaN.
    ASSERT_TRUE(QVUnicodeGetPropertyOfCodeUnits(digits, 3, kQVUnicodePropertyBidiClass,
                                                kQVUnicodePropertyKindFloat, floats));
    // A property without numeric values is no failure for a floating-point kind: the call above
    // succeeds and fills the entries with NaN.
    EXPECT_TRUE(std::isnan(floats[0]));

    // U+1FA70 lies in a block whose number does not fit a byte.
    const char16_t pictograph[] = {0xD83E, 0xDE70};
    // This guards the next check. If the linked ICU gave the block a number of 255 or less, it
    // would fit a byte and the refusal below would test nothing.
    ASSERT_GT(u_getIntPropertyValue(0x1FA70, UCHAR_BLOCK), 255);
    uint8_t bytes[2] = {};
    // A value that does not fit the element type makes the call fail instead of being cut to its
    // low byte, which would name a different block.
    EXPECT_FALSE(QVUnicodeGetPropertyOfCodeUnits(pictograph, 2, kQVUnicodePropertyBlock,
                                                 kQVUnicodePropertyKindUInt8, bytes));
    uint16_t shorts[2] = {};
    ASSERT_TRUE(QVUnicodeGetPropertyOfCodeUnits(pictograph, 2, kQVUnicodePropertyBlock,
                                                kQVUnicodePropertyKindUInt16, shorts));
    // The expected value comes from ICU at run time and not from a constant, so the test does not
    // depend on how blocks are numbered.
    EXPECT_EQ(shorts[0], u_getIntPropertyValue(0x1FA70, UCHAR_BLOCK));
    EXPECT_EQ(shorts[1], shorts[0]);
    int32_t ints[2] = {};
    ASSERT_TRUE(QVUnicodeGetPropertyOfCodeUnits(pictograph, 2, kQVUnicodePropertyBlock,
                                                kQVUnicodePropertyKindInt32, ints));
    EXPECT_EQ(ints[0], shorts[0]);

    // An index outside the integer group has no value to store.
    EXPECT_FALSE(QVUnicodeGetPropertyOfCodeUnits(digits, 3, kQVUnicodePropertyNumericValue,
                                                 kQVUnicodePropertyKindInt32, ints));
    // Text results are refused; unknown kinds too.
    void* texts[3] = {};
    EXPECT_FALSE(QVUnicodeGetPropertyOfCodeUnits(digits, 3, kQVUnicodePropertyName,
                                                 kQVUnicodePropertyKindText, texts));
    EXPECT_FALSE(QVUnicodeGetPropertyOfCodeUnits(digits, 3, kQVUnicodePropertyName, 8, texts));
    // Nothing to walk.
    EXPECT_TRUE(QVUnicodeGetPropertyOfCodeUnits(nullptr, 0, kQVUnicodePropertyBidiClass,
                                                kQVUnicodePropertyKindUInt8, nullptr));
}

// The table covers the four forms with inputs that shrink, grow, change order or stay as they are.
TEST_F(UnicodeTest, Normalisation) {
    struct Case {
        const char* name;
        TextFunction normalize;
        std::u16string input;
        std::u16string expected;
    };
    // Marks are sorted by combining class: U+0323 has 220 and U+0301 has 230, so the dot below
    // moves in front of the acute. The Hangul row follows the standard formula: the first L, the
    // first V and the T with index 1 give 0xAC00 + (0 * 21 + 0) * 28 + 1 = 0xAC01. The composition
    // exclusion grows even under NFC, from two units to four, so the output can be longer than the
    // input.
    const Case cases[] = {
        {"NFKD of the fi ligature", QVUnicodeNormalizeNFKD, u"\uFB01", u"fi"},
        {"NFD of e acute", QVUnicodeNormalizeNFD, u"\u00E9", u"e\u0301"},
        {"NFC of e and acute", QVUnicodeNormalizeNFC, u"e\u0301", u"\u00E9"},
        {"NFC keeps the ligature", QVUnicodeNormalizeNFC, u"\uFB01", u"\uFB01"},
        {"NFKC of the ligature", QVUnicodeNormalizeNFKC, u"\uFB01", u"fi"},
        {"NFD reorders marks", QVUnicodeNormalizeNFD, u"a\u0301\u0323", u"a\u0323\u0301"},
        {"NFC of Hangul jamo", QVUnicodeNormalizeNFC, u"\u1100\u1161\u11A8", u"\uAC01"},
        {"NFD of a Hangul syllable", QVUnicodeNormalizeNFD, u"\uAC01", u"\u1100\u1161\u11A8"},
        {"NFC of a supplementary pair", QVUnicodeNormalizeNFC, u"\U0001D15E",
         u"\U0001D157\U0001D165"},  // a composition exclusion
        {"NFC keeps a lone surrogate", QVUnicodeNormalizeNFC, std::u16string(1, char16_t(0xDC00)),
         std::u16string(1, char16_t(0xDC00))},
        {"NFC of empty text", QVUnicodeNormalizeNFC, u"", u""},
        {"NFKD of empty text", QVUnicodeNormalizeNFKD, u"", u""},
    };
    for (const Case& c : cases) {
        Units result;
        // ASSERT stops the test here, because the comparison below would otherwise read an output
        // that the failed call may not have set.
        ASSERT_TRUE(
            c.normalize(c.input.data(), uint32_t(c.input.size()), result.data, result.count))
            << c.name;
        EXPECT_EQ(result.text(), c.expected) << c.name;
    }
    // Empty input with no buffer at all.
    Units empty;
    ASSERT_TRUE(QVUnicodeNormalizeNFD(nullptr, 0, empty.data, empty.count));
    EXPECT_EQ(empty.count, 0u);
    // Empty text still comes with a buffer, so a null pointer cannot be taken as the sign for an
    // empty result; only the count says that.
    EXPECT_NE(empty.data, nullptr);
}

// The checks give the same verdict that normalising and comparing would. The ligature shows the
// difference between the forms: the Normalisation test expects NFC to keep it, while here NFKC and
// NFKD both reject it.
TEST_F(UnicodeTest, NormalisationChecks) {
    using Check = bool (*)(const char16_t*, uint32_t);
    struct Case {
        const char* name;
        Check check;
        std::u16string text;
        bool expected;
    };
    const Case cases[] = {
        {"NFC composed", QVUnicodeIsNormalizedNFC, u"\u00E9", true},
        {"NFC decomposed", QVUnicodeIsNormalizedNFC, u"e\u0301", false},
        {"NFD decomposed", QVUnicodeIsNormalizedNFD, u"e\u0301", true},
        {"NFD composed", QVUnicodeIsNormalizedNFD, u"\u00E9", false},
        {"NFKC ligature", QVUnicodeIsNormalizedNFKC, u"\uFB01", false},
        {"NFKC plain", QVUnicodeIsNormalizedNFKC, u"fi", true},
        {"NFKD ligature", QVUnicodeIsNormalizedNFKD, u"\uFB01", false},
        {"NFKD empty", QVUnicodeIsNormalizedNFKD, u"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.check(c.text.data(), uint32_t(c.text.size())), c.expected) << c.name;
}

TEST_F(UnicodeTest, CaseMapping) {
    // The locales are locals of the whole test, so they outlive the table that refers to them. A
    // null locale in the table stands for the root locale, which has no language-specific rules.
    const icu::Locale english("en_US");
    const icu::Locale turkish("tr_TR");
    const icu::Locale dutch("nl");
    using Mapping = bool (*)(const char16_t*, uint32_t, QVUnicodeLocaleRef, char16_t*&, uint32_t&);
    struct Case {
        const char* name;
        Mapping map;
        QVUnicodeLocaleRef locale;
        std::u16string input;
        std::u16string expected;
    };
    const Case cases[] = {
        {"upper sharp s", QVUnicodeUppercase, QVUnicodeLocaleFromICU(english), u"\u00DF", u"SS"},
        {"upper ligature grows", QVUnicodeUppercase, nullptr, u"\uFB03x", u"FFIX"},
        {"lower", QVUnicodeLowercase, QVUnicodeLocaleFromICU(english), u"ABC", u"abc"},
        {"lower final sigma", QVUnicodeLowercase, nullptr, u"\u039F\u03A3 \u03A3\u0391",
         u"\u03BF\u03C2 \u03C3\u03B1"},
        {"lower dotted I in English", QVUnicodeLowercase, QVUnicodeLocaleFromICU(english),
         u"\u0130", u"i\u0307"},
        {"lower I in Turkish", QVUnicodeLowercase, QVUnicodeLocaleFromICU(turkish), u"I",
         u"\u0131"},
        {"lower dotted I in Turkish", QVUnicodeLowercase, QVUnicodeLocaleFromICU(turkish),
         u"\u0130", u"i"},
        {"upper i in Turkish", QVUnicodeUppercase, QVUnicodeLocaleFromICU(turkish), u"i",
         u"\u0130"},
        {"upper i in the root locale", QVUnicodeUppercase, nullptr, u"i", u"I"},
        {"title by words", QVUnicodeTitlecase, QVUnicodeLocaleFromICU(english),
         u"hello wORLD, it's me", u"Hello World, It's Me"},
        {"title of a digraph", QVUnicodeTitlecase, nullptr, u"\u01C6emal", u"\u01C5emal"},
        {"title Dutch ij", QVUnicodeTitlecase, QVUnicodeLocaleFromICU(dutch), u"ijssel", u"IJssel"},
        {"upper of empty text", QVUnicodeUppercase, nullptr, u"", u""},
        {"lower keeps a lone surrogate", QVUnicodeLowercase, nullptr,
         std::u16string{u'A', char16_t(0xDBFF)}, std::u16string{u'a', char16_t(0xDBFF)}},
    };
    for (const Case& c : cases) {
        Units result;
        ASSERT_TRUE(
            c.map(c.input.data(), uint32_t(c.input.size()), c.locale, result.data, result.count))
            << c.name;
        EXPECT_EQ(result.text(), c.expected) << c.name;
        // The mappings end their text with a zero unit after the count, and the row with empty
        // text needs it too.
        EXPECT_EQ(result.data[result.count], 0) << c.name;
    }
    Units empty;
    ASSERT_TRUE(QVUnicodeTitlecase(nullptr, 0, nullptr, empty.data, empty.count));
    EXPECT_EQ(empty.count, 0u);
    // The unit at index 0 is the terminator, so this also needs a buffer to exist when neither
    // text nor locale was given.
    EXPECT_EQ(empty.data[0], 0);
}

// ICU counts in signed 32-bit lengths; a longer run is refused before any of it is read.
TEST_F(UnicodeTest, RunsTooLongForICUFail) {
    const char16_t text[] = u"abc";
    // This is 2 to the power of 31, one more than the largest signed 32-bit value, 2147483647;
    // converted to int32_t it would turn negative. The array holds just four units, so a function
    // that started reading would run past its end.
    const uint32_t too_long = 0x80000000u;
    char16_t sentinel = 0;
    char16_t* result = &sentinel;
    uint32_t count = 5;
    EXPECT_FALSE(QVUnicodeNormalizeNFC(text, too_long, result, count));
    // For a check, false is also the answer for text that is not normalised, so the caller cannot
    // tell a refusal from that result.
    EXPECT_FALSE(QVUnicodeIsNormalizedNFD(text, too_long));
    EXPECT_FALSE(QVUnicodeLowercase(text, too_long, nullptr, result, count));
    EXPECT_FALSE(QVUnicodeFold(text, too_long, result, count));
    // One look at the end covers the three calls that take outputs, since a write by any of them
    // would still be visible here.
    EXPECT_EQ(result, &sentinel);
    EXPECT_EQ(count, 5u);
}

// Folding here is lowercasing code point by code point, which differs from Unicode case folding. A
// final sigma stays U+03C2, whereas the simple case folding in CodepointProperties turns it into
// U+03C3, so text folded this way keeps the two sigmas apart.
TEST_F(UnicodeTest, FoldIsSimpleLowercasing) {
    struct Case {
        const char* name;
        std::u16string input;
        std::u16string expected;
    };
    // The sharp s rows show that nothing expands: U+1E9E becomes the one letter U+00DF, never
    // "ss". In the supplementary row both units of the pair must be read together to find the
    // mapping, and in the surrogate row the unpaired units pass through while the A between them
    // is still lowered.
    const Case cases[] = {
        {"ASCII", u"ABC", u"abc"},
        {"sharp s stays", u"\u00DF", u"\u00DF"},
        {"capital sharp s", u"\u1E9E", u"\u00DF"},
        {"dotted I is one code point", u"\u0130", u"i"},
        {"final sigma stays", u"\u03A3\u03C2", u"\u03C3\u03C2"},
        {"supplementary", u"\U00010400x", u"\U00010428x"},
        {"lone surrogates stay", std::u16string{char16_t(0xDC00), u'A', char16_t(0xD800)},
         std::u16string{char16_t(0xDC00), u'a', char16_t(0xD800)}},
        {"empty", u"", u""},
    };
    for (const Case& c : cases) {
        Units result;
        ASSERT_TRUE(
            QVUnicodeFold(c.input.data(), uint32_t(c.input.size()), result.data, result.count))
            << c.name;
        EXPECT_EQ(result.text(), c.expected) << c.name;
        EXPECT_EQ(result.data[result.count], 0) << c.name;
    }
}

// The function sees just the two neighbours and nothing further away. That is why rules which need
// more context come out simplified: it cannot count regional indicators to split a row of flags
// into pairs, and it cannot see whether a pictograph stands before a joiner.
TEST_F(UnicodeTest, GraphemeClusterBoundaries) {
    struct Case {
        uint32_t left, right;
        bool boundary;
    };
    // The Hangul rows follow the syllable structure. A precomposed syllable is LV when its
    // distance from 0xAC00 is a multiple of 28 and LVT otherwise, so 0xAC00 is LV and may take a
    // T, while 0xAC01 already has one and may not take a V. The prepend rows show that a control
    // still forces a boundary.
    const Case cases[] = {
        {0x000D, 0x000A, true},     // CR LF is two clusters here
        {'a', 0x000D, true},        // before a control
        {0x000A, 0x0301, true},     // a control takes no marks
        {0x0065, 0x0301, false},    // mark
        {0x0915, 0x093F, false},    // spacing mark
        {'a', 0x200D, false},       // ZWJ extends
        {0x200D, 0x1F600, true},    // but does not join pictographs
        {0x1100, 0x1161, false},    // L V
        {0x1100, 0xAC00, false},    // L LV
        {0x1100, 0xAC01, false},    // L LVT
        {0x1100, 0x1100, false},    // L L
        {0x1100, 0x11A8, true},     // L T
        {0xAC00, 0x11A8, false},    // LV T
        {0x1161, 0x1161, false},    // V V
        {0xAC01, 0x11A8, false},    // LVT T
        {0xAC01, 0x1161, true},     // LVT V
        {0x11A8, 0x1100, true},     // T L
        {0x1F1E6, 0x1F1E7, false},  // regional indicators
        {0x0600, 'a', false},       // prepend
        {0x0600, 0x000A, true},     // prepend before a control
        {'a', 'b', true},          {'a', 0x0600, true},
        {0x1F600, 0x1F3FB, false},  // emoji modifier extends
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVUnicodeIsGraphemeClusterBoundary(c.left, c.right), c.boundary)
            << std::hex << "U+" << c.left << " U+" << c.right;
}

// Each row puts one code point through four separate lookups. The columns are independent: U+0E3A
// is a combining mark that allows a break anywhere and has no restriction, while U+0300 is a mark
// with a restriction before it.
TEST_F(UnicodeTest, RangeTables) {
    struct Case {
        uint32_t codepoint;
        bool combining;
        bool anywhere;
        // Zero means no restriction in this field and no class in the next one, so code points
        // that a table does not list are expected as 0.
        uint32_t restriction;
        uint32_t word;
    };
    // Several rows sit at the edges of ranges, where a wrong bound would show: U+034E is still a
    // mark and U+034F is not, and U+AC00 and U+D7A3 are the first and last Hangul syllables, since
    // 19 * 21 * 28 = 11172 of them start at 0xAC00. U+110000 is no code point and must get nothing
    // from any table. The full stop and the apostrophe share a word class but restrict breaks on
    // opposite sides.
    const Case cases[] = {
        {'a', false, false, 0, kQVUnicodeWordBreakALetter},
        {'7', false, false, 0, kQVUnicodeWordBreakNumeric},
        {'_', false, false, 0, kQVUnicodeWordBreakExtendNumLet},
        {':', false, false, kQVUnicodeBreakRestrictionNoBreakBefore, kQVUnicodeWordBreakMidLetter},
        {',', false, false, kQVUnicodeBreakRestrictionNoBreakBefore, kQVUnicodeWordBreakMidNum},
        {'.', false, false, kQVUnicodeBreakRestrictionNoBreakBefore, kQVUnicodeWordBreakMidNumLet},
        {'\'', false, false, kQVUnicodeBreakRestrictionNoBreakAfter, kQVUnicodeWordBreakMidNumLet},
        {' ', false, false, 0, 0},
        {')', false, false, kQVUnicodeBreakRestrictionNoBreakBefore, 0},
        {'(', false, false, kQVUnicodeBreakRestrictionNoBreakAfter, 0},
        {0x0001, false, false, kQVUnicodeBreakRestrictionNoBreakBefore, 0},  // control
        {0x00A0, false, false, kQVUnicodeBreakRestrictionNoBreak, 0},
        {0x2007, false, false, kQVUnicodeBreakRestrictionNoBreak, 0},
        {0x2011, false, false, kQVUnicodeBreakRestrictionNoBreak, 0},
        {0x202F, false, false, kQVUnicodeBreakRestrictionNoBreak, kQVUnicodeWordBreakExtendNumLet},
        {0x2060, false, false, kQVUnicodeBreakRestrictionNoBreak, 0},
        {0xFEFF, false, false, kQVUnicodeBreakRestrictionNoBreak, 0},
        {0x0300, true, false, kQVUnicodeBreakRestrictionNoBreakBefore, 0},
        {0x034E, true, false, kQVUnicodeBreakRestrictionNoBreakBefore, 0},
        {0x034F, false, false, kQVUnicodeBreakRestrictionNoBreak, 0},  // CGJ: class 0, glue
        {0x0370, false, false, 0, kQVUnicodeWordBreakALetter},
        {0x05D0, false, false, 0, kQVUnicodeWordBreakALetter},  // Hebrew letters count as letters
        {0x0E01, false, true, 0, 0},
        {0x0E3A, true, true, 0, 0},
        {0x0E3F, false, false, 0, 0},  // Thai currency sign
        {0x3001, false, false, kQVUnicodeBreakRestrictionNoBreakBefore, 0},
        {0x300C, false, false, kQVUnicodeBreakRestrictionNoBreakAfter, 0},
        {0x3041, false, false, kQVUnicodeBreakRestrictionNoBreakBefore, 0},  // small kana
        {0x3042, false, true, 0, 0},
        {0x30A2, false, true, 0, kQVUnicodeWordBreakKatakana},
        {0x4E00, false, true, 0, 0},
        {0x9FBB, false, true, 0, 0},
        {0xAC00, false, true, 0, kQVUnicodeWordBreakALetter},
        {0xD7A3, false, true, 0, kQVUnicodeWordBreakALetter},
        {0xFF10, false, true, 0, kQVUnicodeWordBreakNumeric},
        {0xFF01, false, false, kQVUnicodeBreakRestrictionNoBreakBefore, 0},
        // Marks outside the BMP take no break before them, as inside it.
        {0x1D165, true, false, kQVUnicodeBreakRestrictionNoBreakBefore, 0},
        {0x1D244, true, false, kQVUnicodeBreakRestrictionNoBreakBefore, 0},
        {0x1E944, true, false, kQVUnicodeBreakRestrictionNoBreakBefore, 0},
        {0x1F600, false, true, 0, 0},  // pictographs and ideographs outside the BMP too
        {0x1F3FB, false, false, kQVUnicodeBreakRestrictionNoBreakBefore, 0},  // emoji modifier
        {0x20000, false, true, 0, 0},
        {0x2A6DF, false, true, 0, 0},
        {0x30000, false, true, 0, 0},
        {0x1F1E6, false, false, 0, 0},  // regional indicators pair up, not break anywhere
        {0xE0100, false, false, kQVUnicodeBreakRestrictionNoBreakBefore, 0},  // selector
        {0x110000, false, false, 0, 0},
    };
    // EXPECT lets all four lookups run for each row, so a mistake in one table does not hide one
    // in another.
    for (const Case& c : cases) {
        EXPECT_EQ(QVUnicodeIsCombiningMark(c.codepoint), c.combining) << std::hex << c.codepoint;
        EXPECT_EQ(QVUnicodeAllowsBreakAnywhere(c.codepoint), c.anywhere) << std::hex << c.codepoint;
        EXPECT_EQ(QVUnicodeGetBreakRestriction(c.codepoint), c.restriction)
            << std::hex << c.codepoint;
        EXPECT_EQ(QVUnicodeGetWordBreakClass(c.codepoint), c.word) << std::hex << c.codepoint;
    }
}

// Line-break opportunities between two code points, and at an index of UTF-16 text.
TEST_F(UnicodeTest, LineBreakOpportunities) {
    struct Case {
        uint32_t before, after;
        bool can_break;
        const char* why;
    };
    // The break goes before white space and not after it, so a run of spaces between two words
    // offers one break, in front of its first space. Next to an ideograph a break is allowed on
    // either side unless a restriction forbids it: U+3001 takes no break before it, and U+300C
    // takes none after it but does allow one before.
    const Case cases[] = {
        {'a', ' ', true, "a space hangs after the word"},
        {' ', ' ', false, "nor between spaces"},
        {' ', 'a', false, "nor after it"},
        {'a', 'b', false, "nor inside a word"},
        {'a', '\t', true, "a tab is white space"},
        {'a', 0x00A0, false, "no-break space"},
        {0x00A0, 'a', false, ""},
        {0x00A0, ' ', false, "a space after a no-break space"},
        {'.', ' ', true, ""},
        {'a', 0x3000, true, "ideographic space"},
        {0x4E00, 0x4E01, true, "ideographs"},
        {'a', 0x4E00, true, "a wordless neighbour on either side"},
        {0x4E00, 'a', true, ""},
        {0x0E01, 0x0E02, true, "Thai"},
        {0x0E00, 'a', false, "the wordless test starts above U+0E00"},
        {0x4E00, 0x3001, false, "ideographic comma: closing punctuation"},
        {0x300C, 0x4E00, false, "opening bracket"},
        {0x4E00, 0x300C, true, "a break before an opening bracket"},
        {0x4E00, 0x2060, false, "word joiner"},
        {0x4E00, 0x0301, false, "combining mark"},
        {0x3042, 0x3041, false, "small kana"},
        {0xAC00, 0xAC01, true, "Hangul syllables"},
        {0x20000, 0x20001, true, "ideographs outside the BMP"},
        {0x4E00, 0x20000, true, ""},
        {0x1F600, 0x1F601, true, "emoji"},
        {0x1F466, 0x1F3FB, false, "an emoji modifier stays on its base"},
        {'a', 0x1F600, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVTextCanBreakBetween(c.before, c.after), c.can_break)
            << std::hex << c.before << " " << c.after << " " << c.why;

    struct UnitCase {
        std::u16string text;
        std::string breaks;  // one character per index from 1: '|' a break before it, '-' none
    };
    // In "ab cd" indices 1 to 4 give "-|--", with the one break at index 2, before the space. A
    // text of two surrogate pairs has four units and so three inner indices, of which only the
    // middle one lies between characters. The literal with the lone surrogate is written in two
    // parts because the letter a is a hex digit and would otherwise become part of the escape.
    const UnitCase unit_cases[] = {
        {u"ab cd", "-|--"},
        {u"\U00020000\U00020001", "-|-"},  // between the pairs, never inside one
        {u"a\U0001F600", "|-"},
        {u"\U0001F466\U0001F3FB", "---"},
        {u"\xD840"
         u"a",
         "-"},  // a lone surrogate stands for itself
        {u"\xD840\U00020000", "|-"},
    };
    for (const UnitCase& c : unit_cases) {
        std::string breaks;
        // The loop leaves out index 0 and the index at the end, so the string has one character
        // less than the text has units.
        for (uint32_t i = 1; i < c.text.size(); ++i)
            breaks += QVTextCanBreakAt(c.text.data(), uint32_t(c.text.size()), i) ? '|' : '-';
        // The cases have no names, so the distance from the start of the array tells which one
        // failed.
        EXPECT_EQ(breaks, c.breaks) << "case " << (&c - unit_cases);
    }
    // No break is reported at the start or at the end of a text. Index 2 is the length itself, so
    // there is no unit at that place to look at.
    EXPECT_FALSE(QVTextCanBreakAt(u"a ", 2, 0));
    EXPECT_FALSE(QVTextCanBreakAt(u"a ", 2, 2));
}

TEST_F(UnicodeTest, WordBreaks) {
    // Each case is a text and the boundaries expected between its code points.
    struct Case {
        // UTF-32 keeps one element per code point, so the gaps can be counted directly and an
        // emoji takes up one place.
        std::u32string text;
        std::string boundaries;  // one character per gap: '|' boundary, '-' none
    };
    // In "can't" the apostrophe has a letter on each side, so all four gaps stay closed. In "can'
    // t" a space follows it, so the gaps around the apostrophe open and the result is "--|||". In
    // "a.1" the full stop has a letter before it and a digit after it, and neither rule joins
    // those.
    const Case cases[] = {
        {U"can't", "----"},    // letters keep a mid-letter between them
        {U"can' t", "--|||"},  // not when no letter follows it
        {U"3.14", "---"},      // numbers keep a mid-number between them
        {U"1,000.5", "------"},
        {U"a.1", "||"},  // a mid-letter and mid-number only join like with like
        {U"a1b2", "---"},
        {U"foo_bar", "------"},
        {U"_1", "-"},
        {U"a b", "||"},
        {U"ab:", "-|"},
        {U"\u30A2\u30A4_x", "---"},  // Katakana joins Katakana and extenders
        {U"\u30A2a", "|"},
        {U"\u4E00\u4E01", "|"},
        {U"a\U0001F600", "|"},
    };
    for (const Case& c : cases) {
        std::string found;
        // Writing i + 1 < size avoids size() - 1, which would wrap round for an empty text.
        for (size_t i = 0; i + 1 < c.text.size(); ++i) {
            // The pair alone cannot decide about an apostrophe, so the code points on either side
            // go along, with 0 where the text ends. For the gap after "can" in "can't", i is 2,
            // before is 'a' and after is 't'. For the next gap before is 'n', which shows that a
            // letter stands ahead of the apostrophe, and after is 0.
            uint32_t before = i > 0 ? c.text[i - 1] : 0;
            uint32_t after = i + 2 < c.text.size() ? c.text[i + 2] : 0;
            found += QVUnicodeIsWordBreak(before, c.text[i], c.text[i + 1], after) ? '|' : '-';
        }
        EXPECT_EQ(found, c.boundaries) << "case " << (&c - cases);
    }
}

// The plain TEST macro keeps this outside FoundationTest, so the test makes the initialise and
// finalise calls itself. A second initialise has to succeed and leave the layer usable, which the
// lookup after it confirms.
TEST(UnicodeStartUp, InitializesMoreThanOnce) {
    ASSERT_TRUE(QVUnicodeInitialize());
    ASSERT_TRUE(QVUnicodeInitialize());
    EXPECT_TRUE(QVUnicodeIsAlphabetic('a'));
    QVUnicodeFinalize();
}

}  // namespace
