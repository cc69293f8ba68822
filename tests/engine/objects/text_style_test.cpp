// The text style words: textStyle lists parsed and formatted, the style codes of array keys,
// the weight, width and slant names, and textAlign's words.
#include "engine/objects/text_style.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "foundation/auto_ref.h"
#include "tests/engine/objects/object_fixture.h"

namespace {

// Checks how text style words are packed into and read from one 16-bit value. The low four bits
// hold the weight and the next four the width, 5 being normal for both, and the bits above are
// flags for slant, boxes, underline, strikeout and link. Tables drive the parser, the formatter
// and the helpers that change a single part, mostly starting from plain, 0x55. Parse errors land
// in the global gQVExecErrors list, which the tests clear before a parse whose errors they read.
class TextStyleTest : public ObjectModelTest {
protected:
    // The input is UTF-8, so a row can hold characters such as U+00A0; the length runs to the
    // first zero byte.
    static QVAutoStringRef Make(const char* utf8) {
        QVAutoStringRef string;
        EXPECT_TRUE(QVStringCreateWithBytes(reinterpret_cast<const uint8_t*>(utf8),
                                            std::char_traits<char>::length(utf8),
                                            kQVStringEncodingUTF8, false, string.Out()));
        return string;
    }
    // The execution errors raised since the last call, "code,hint" lines joined by "|".
    static std::string Errors() {
        QVAutoStringRef errors;
        EXPECT_TRUE(gQVExecErrors->CopyText(errors.Out()));
        // Clearing after the copy keeps these errors out of the next call's answer.
        gQVExecErrors->Clear();
        std::string all = Text(errors), out;
        // A line is "code,line,column,hint": keep the code and the hint.
        size_t at = 0;
        while (at < all.size()) {
            size_t end = all.find('\n', at);
            std::string line = all.substr(at, end == std::string::npos ? end : end - at);
            at = end == std::string::npos ? all.size() : end + 1;
            if (line.empty()) continue;
            // The hint is whatever follows the third comma, its own commas included:
            // "346,1,2,bold,,italic" becomes "346,bold,,italic". An error without a hint has two
            // commas, so third is npos and the code stands alone.
            size_t first = line.find(','), second = line.find(',', first + 1),
                   third = line.find(',', second + 1);
            if (!out.empty()) out += "|";
            out += line.substr(0, first);
            if (third != std::string::npos) out += "," + line.substr(third + 1);
        }
        return out;
    }
    static std::string Format(uint32_t property, uint32_t value) {
        QVAutoStringRef text;
        // The marker keeps a refused property apart from an attribute that formats to some text.
        if (!QVTextAttributeFormat(property, value, text.Out())) return "(failed)";
        return Text(text);
    }
};

TEST_F(TextStyleTest, ParsingAndFormattingStyleLists) {
    struct Case {
        const char* text;
        uint16_t style;         // the stored word, or the one left in place after an error
        const char* formatted;  // the stored word formatted, or the error and its hint
    };
    // Parsing starts from plain: "Bold, Italic" sets the weight to 7, giving 0x57, then adds 0x100
    // for 0x157. A later weight or width replaces the earlier one and the two boxes exclude each
    // other, but slants add up, so "oblique,italic" is 0x355. An empty text gives 0, not plain.
    // One trailing comma is accepted, whereas an empty word elsewhere, or a blank after the last
    // comma, fails the whole list.
    const Case cases[] = {
        {"", 0, "undefined,undefined"},
        {"Bold, Italic", 0x0157, "bold,italic"},
        // The words before plain are forgotten.
        {"bold, plain, italic", 0x0155, "italic"},
        {"light, expanded", 0x0073, "light,expanded"},
        {"bold,", 0x0057, "bold"},
        {"\tbold,\u00A0 italic", 0x0157, "bold,italic"},
        {"box,threedbox", 0x0855, "threedbox"},
        {"threedbox,box", 0x0455, "box"},
        {"oblique,italic", 0x0355, "italic"},
        {"Mixed", 0x0055, "plain"},
        {"underline,strikeout,group", 0x7055, "underline,strikeout,link"},
        {"ultralight,expanded", 0x0071, "ultralight,expanded"},
        {"undefined", 0x0050, "undefined"},
        {"ultraexpanded, semicondensed, demibold", 0x0046, "demibold,semicondensed"},
        {"bold,,italic", 0x1234, "346,bold,,italic"},
        {"bold, ", 0x1234, "346,bold, "},
        // White space after a word is part of it.
        {"bold ,italic", 0x1234, "346,bold ,italic"},
        {",bold", 0x1234, "346,,bold"},
        {" ", 0x1234, "346, "},
        {"bold,shiny", 0x1234, "346,bold,shiny"},
    };
    for (const Case& c : cases) {
        QVExecContext context;
        gQVExecErrors->Clear();
        QVAutoStringRef text = Make(c.text);
        // No successful row ends in this value, so it shows that a failed parse stores nothing,
        // not even the words before the bad one, and that a successful one does not build on the
        // old style.
        uint16_t style = 0x1234;
        bool parsed = QVTextAttributeParse(context, kQVTextAttributeStyle, text, style);
        EXPECT_EQ(style, c.style) << c.text;
        if (parsed)
            EXPECT_EQ(Format(kQVTextAttributeStyle, style), c.formatted) << c.text;
        else
            EXPECT_EQ(Errors(), c.formatted) << c.text;
    }
    QVExecContext context;
    uint16_t style = 0;
    // "left" is a valid alignment, yet this parser refuses the align property.
    EXPECT_FALSE(QVTextAttributeParse(context, kQVTextAttributeAlign, QVSTR("left"), style));
}

TEST_F(TextStyleTest, FormattingStoredValues) {
    struct Case {
        uint32_t property;
        uint32_t value;
        const char* formatted;
    };
    // The weight comes first, then slant, boxes, underline, strikeout and link, and the width
    // last. Normal weight and width are left out, and "plain" appears when nothing else does. With
    // 0 both parts are undefined, hence the word twice. Unlike the parser, the formatter accepts
    // both boxes at once, as 0x7F99 shows. Alignment is (value >> 9) & 3, so 0x0400 gives 2,
    // right, and 0x09FF gives 0, left.
    const Case cases[] = {
        {kQVTextAttributeStyle, 0x0055, "plain"},
        {kQVTextAttributeStyle, 0x0157, "bold,italic"},
        // Both slants name as italic.
        {kQVTextAttributeStyle, 0x0377, "bold,italic,expanded"},
        {kQVTextAttributeStyle, 0x0155, "italic"},
        {kQVTextAttributeStyle, 0x0255, "oblique"},
        {kQVTextAttributeStyle, 0x0000, "undefined,undefined"},
        // Above 9 a weight or width names as undefined.
        {kQVTextAttributeStyle, 0x005C, "undefined"},
        {kQVTextAttributeStyle, 0x00F5, "undefined"},
        {kQVTextAttributeStyle, 0x7F99,
         "ultrabold,italic,box,threedbox,underline,strikeout,link,ultraexpanded"},
        {kQVTextAttributeAlign, 0x0000, "left"},
        {kQVTextAttributeAlign, 0x0200, "center"},
        {kQVTextAttributeAlign, 0x0400, "right"},
        {kQVTextAttributeAlign, 0x0600, "justify"},
        // Only bits 9-10 tell.
        {kQVTextAttributeAlign, 0x09FF, "left"},
        {kQVTextAttributeAlign, 2u << 9 | 0x1000, "right"},
        {660, 0x0055, "(failed)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.property, c.value), c.formatted) << c.property << " " << c.value;
}

TEST_F(TextStyleTest, StyleCodes) {
    struct Case {
        const char* word;
        uint32_t code;
        uint16_t on;  // plain with the word set
    };
    // Bold, condensed and expanded replace a four-bit part, for instance width 3 in 0x35, while
    // the others set one bit. "group" and "link" share a code.
    const Case cases[] = {
        {"BOLD", kQVTextStyleWordBold, 0x57},
        {"condensed", kQVTextStyleWordCondensed, 0x35},
        {"Expanded", kQVTextStyleWordExpanded, 0x75},
        {"italic", kQVTextStyleWordItalic, 0x155},
        {"oblique", kQVTextStyleWordOblique, 0x255},
        {"box", kQVTextStyleWordBox, 0x455},
        {"threedbox", kQVTextStyleWordThreeDBox, 0x855},
        {"underline", kQVTextStyleWordUnderline, 0x1055},
        {"strikeout", kQVTextStyleWordStrikeout, 0x2055},
        {"group", kQVTextStyleWordLink, 0x4055},
        {"link", kQVTextStyleWordLink, 0x4055},
    };
    for (const Case& c : cases) {
        QVExecContext context;
        QVAutoStringRef word = Make(c.word);
        uint32_t code = 0;
        ASSERT_TRUE(QVTextStyleParseWord(context, word, code)) << c.word;
        EXPECT_EQ(code, c.code) << c.word;
        uint16_t style = kQVTextStylePlain;
        QVTextStyleSetCode(style, code, true);
        EXPECT_EQ(style, c.on) << c.word;
        EXPECT_TRUE(QVTextStyleHasCode(style, code)) << c.word;
        // Clearing returns a weight or width to 5 and removes a flag bit, so each row must end at
        // plain again.
        QVTextStyleSetCode(style, code, false);
        EXPECT_EQ(style, kQVTextStylePlain) << c.word;
        EXPECT_FALSE(QVTextStyleHasCode(style, code)) << c.word;
    }
    // Words that are no code, plain and the finer weights among them.
    for (const char* text : {"plain", "demibold", "shiny", ""}) {
        QVExecContext context;
        gQVExecErrors->Clear();
        QVAutoStringRef word = Make(text);
        // The 99 shows that a refused word leaves the code untouched.
        uint32_t code = 99;
        EXPECT_FALSE(QVTextStyleParseWord(context, word, code)) << text;
        EXPECT_EQ(code, 99u) << text;
        // An empty hint is left out.
        EXPECT_EQ(Errors(), *text != 0 ? std::string("346,") + text : "346");
    }

    // Bold tests weight 7 exactly, although fonts of heavier weights are bold.
    for (uint16_t heavy : {uint16_t(0x56), uint16_t(0x59)})
        EXPECT_FALSE(QVTextStyleHasCode(heavy, kQVTextStyleWordBold)) << heavy;
    // Clearing condensed from an expanded word sets the normal width all the same.
    uint16_t expanded = 0x75;
    // The width goes from 7 to 5 although it was not condensed: clearing does not first test
    // whether the code is set.
    QVTextStyleSetCode(expanded, kQVTextStyleWordCondensed, false);
    EXPECT_EQ(expanded, 0x55);
    // Unknown codes test false and set nothing.
    uint16_t all = 0x7FFF;
    // Just below, at and far beyond the known codes. With the flag bits set in the style, a
    // wrongly cleared bit would show.
    for (uint32_t unknown : {0u, 11u, 1000u}) {
        EXPECT_FALSE(QVTextStyleHasCode(all, unknown)) << unknown;
        QVTextStyleSetCode(all, unknown, false);
        EXPECT_EQ(all, 0x7FFF) << unknown;
    }
}

TEST_F(TextStyleTest, WeightWidthAndSlantNames) {
    EXPECT_STREQ(QVTextStyleGetWeightName(0x59), "ultrabold");
    EXPECT_STREQ(QVTextStyleGetWeightName(0x50), "undefined");
    // 0xA is 10, past the last named weight 9, and names the same as 0.
    EXPECT_STREQ(QVTextStyleGetWeightName(0x5A), "undefined");
    EXPECT_STREQ(QVTextStyleGetWidthName(0x15), "ultracondensed");
    EXPECT_STREQ(QVTextStyleGetWidthName(0xC5), "undefined");
    // In 0x1237 the weight is the 7 and the width the 3; the flag bits above them are masked off.
    EXPECT_EQ(QVTextStyleGetWeight(0x1237), 7u);
    EXPECT_EQ(QVTextStyleGetWidth(0x1237), 3u);

    struct Case {
        char which;  // 'w'eight, wi'd'th or 's'lant
        const char* word;
        uint16_t before;
        bool answer;
        uint16_t after;
    };
    // A setter changes its own part and keeps the rest: DemiBold turns 0x1255 into 0x1256, and
    // extraexpanded turns 0x57 into 0x87. "undefined" is a valid name that stores 0, so it answers
    // true. A word from another part, such as "condensed" for a weight, is refused and the style
    // stays as it was.
    const Case cases[] = {
        {'w', "DemiBold", 0x1255, true, 0x1256},
        {'w', "undefined", 0x55, true, 0x50},
        {'w', "heavy", 0x55, false, 0x55},
        {'w', "condensed", 0x55, false, 0x55},
        {'d', "extraexpanded", 0x57, true, 0x87},
        {'d', "UNDEFINED", 0x57, true, 0x07},
        {'d', "bold", 0x57, false, 0x57},
        // A slant adds its bit and leaves the other as it is.
        {'s', "oblique", 0x155, true, 0x355},
        {'s', "Italic", 0x55, true, 0x155},
        {'s', "slanted", 0x55, false, 0x55},
    };
    for (const Case& c : cases) {
        QVAutoStringRef word = Make(c.word);
        uint16_t style = c.before;
        // Any letter other than w or d goes to the slant setter.
        bool answer = c.which == 'w'   ? QVTextStyleSetWeightByName(style, word)
                      : c.which == 'd' ? QVTextStyleSetWidthByName(style, word)
                                       : QVTextStyleSetSlantByName(style, word);
        EXPECT_EQ(answer, c.answer) << c.word;
        EXPECT_EQ(style, c.after) << c.word;
    }
    // With both slant bits set italic wins, the same as in the formatted list.
    EXPECT_STREQ(QVTextStyleGetSlantName(0x300), "italic");
    EXPECT_STREQ(QVTextStyleGetSlantName(0x255), "oblique");
    // Without a slant the name is an empty string, not null.
    EXPECT_STREQ(QVTextStyleGetSlantName(0x55), "");
}

}  // namespace
