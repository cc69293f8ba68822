// The RTF form of a field's text: what the writer writes for paragraphs, runs, lists and links,
// what the reader makes of RTF from the writer and from elsewhere, malformed and hostile RTF,
// and round trips of every attribute the form carries.
#include "engine/text/field_rtf.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/script/exec_context.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "tests/engine/text/paragraph_text.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

// Checks the conversion between paragraphs and RTF in each direction separately, then chained
// together. Write puts paragraphs through a field set to Arial 14 and returns the RTF as bytes,
// while the free function Read turns bytes back into plain paragraph values and reports the parse
// error. Writer tests compare exact RTF text, and reader tests compare the one-line form that
// Describe gives. The round trip cannot compare runs directly, because the writer spells out font,
// size and colour that the source left unset. Effective therefore lays both sides over the shared
// defaults first, so those defaults have to agree with what Write sets on its field.
class FieldRtfTest : public FoundationTest {
protected:
    FieldRtfTest() {
        defaults.block.text_font = "Arial";
        defaults.block.text_size = 14;
        defaults.block.text_style = 0x55;
        defaults.block.text_color = 0;
        defaults.block.text_shift = 0;
        defaults.paragraph.text_align = 0;
        defaults.paragraph.first_indent = 0;
    }

    // The RTF of the paragraphs, written by a field whose own font, size and colour are those
    // of the defaults (Arial, 14, black).
    std::string Write(const TextParagraphs& paragraphs, int32_t start = 0,
                      int32_t end = kQVTextUnset) {
        QVField field;
        QVExecContext context;
        QVAutoStringRef font;
        // Running out of memory (the allocation-failure runs) stops the writing.
        if (!QVStringCreateWithCString("Arial", font.Out())) {
            ADD_FAILURE() << "the font name could not be made";
            return std::string();
        }
        const QVStringRef name = font.Get();
        // Runs that leave font or size unset are written with the field's own, which is why the
        // expected strings carry \f0 and \fs21 for plain text. RTF counts size in half-points, at
        // 1.5 to one unit of text_size: 14 * 1.5 = 21.
        field.SetTextFont(context, &name);
        const uint16_t size = 14;
        field.SetTextSize(context, &size);
        QVAutoStringRef rtf;
        // The temporary ring lives until the full expression ends, so it outlasts the export call
        // but must not be used after it.
        EXPECT_TRUE(field.ExportRtfOf(TestRing(paragraphs).Get(), start, end, rtf.Out()));
        // A failed export has already been recorded by the expectation above. Returning an empty
        // string keeps the length and character calls below from running on a null reference.
        if (rtf.Get() == nullptr) return std::string();
        std::string native(QVStringGetLength(rtf), '\0');
        QVStringGetNativeChars(rtf, QVRange{0, uint32_t(native.size())}, native.data());
        return native;
    }

    // The attributes each character ends up with, whichever runs carry them.
    std::string Effective(const TextParagraphs& paragraphs) {
        // Each paragraph's text and runs are rebuilt from its old runs. Once a paragraph has any
        // run, its runs must cover the text in order from index 0: characters outside them would
        // be missing from the result, and the indexes would no longer fit the text.
        TextParagraphs effective;
        for (const TextParagraph& paragraph : paragraphs) {
            TextParagraph copy = paragraph;
            copy.blocks.clear();
            copy.text.clear();
            auto add = [&](size_t from, size_t to, const TextRun* block) {
                TextRun style;
                // Only the style part of the run is assigned here. Its index and size are filled
                // in below, once it is known that the run does not merge with the one before.
                static_cast<QVTextRunStyle&>(style) = defaults.block;
                if (block != nullptr) QVFieldBlockOverlay(style, *block);
                // A shift of 0 and no shift mean the same baseline. Dropping the 0 gives both one
                // spelling, so they compare equal.
                if (style.text_shift == 0) style.text_shift.reset();
                copy.text.append(paragraph.text, from, to - from);
                // Neighbours that end up alike become one run. If "a" leaves its size unset and
                // "b" sets 14, both come out as 14, and the result is a single run of size 2.
                // Without this the result would depend on how the text was cut into runs.
                if (!copy.blocks.empty() && QVFieldBlockSameAttributes(copy.blocks.back(), style)) {
                    copy.blocks.back().size += int32_t(to - from);
                    return;
                }
                style.index = int32_t(from);
                style.size = int32_t(to - from);
                copy.blocks.push_back(style);
            };
            // Text without runs takes the defaults as a whole. An empty paragraph gets no run at
            // all, but is still kept, since the number of paragraphs is part of the comparison.
            if (paragraph.blocks.empty() && !paragraph.text.empty())
                add(0, paragraph.text.size(), nullptr);
            // Runs of size 0 style no character and are left out, so an extra empty run on one
            // side makes no difference.
            for (const TextRun& block : paragraph.blocks)
                if (block.size > 0)
                    add(size_t(block.index), size_t(block.index + block.size), &block);
            effective.push_back(copy);
        }
        return Describe(effective);
    }

    // Has to match the font and size that Write sets. If this said 12 while Write used 14, an
    // unset run would become 12 on the source side but come back from the RTF as an explicit 14,
    // and the round trip would fail.
    QVFieldTextDefaults defaults;
};

// Returns what was read as plain values, taken from the ring while the field that made it still
// exists. The call has to succeed even for malformed RTF, because syntax trouble is reported
// through the error and not through the return value.
TextParagraphs Read(const std::string& rtf, QVRtfError* r_error = nullptr) {
    QVField field;
    QVParagraph* ring = nullptr;
    // Starts as an error that no case expects, so a reader that forgets to set the result is
    // noticed.
    QVRtfError error = kQVRtfErrorMemory;
    EXPECT_TRUE(field.ParagraphsFromRTFBytes(reinterpret_cast<const uint8_t*>(rtf.data()),
                                             rtf.size(), ring, &error));
    if (r_error != nullptr) *r_error = error;
    return ParagraphsOf(ring);
}

// The word replaces the whole style and is not added to the default 0x55, so callers include those
// bits: 0x57 is the default plus bold (0x02), 0x155 plus italic, 0x1055 plus underline, 0x2055
// plus strike-out.
TextRun Style(uint16_t word) {
    TextRun block;
    block.text_style = word;
    return block;
}

// The depth counts from 1, whereas RTF's \ilvl counts from 0, so depth 2 is written as \ilvl1.
// Among the styles, 1 gives a bullet label, 4 decimal numbers, 6 capital letters, 7 small roman
// numerals and 9 an empty label.
TextParagraph Item(const std::string& text, uint8_t style, uint8_t depth) {
    TextParagraph paragraph = Plain(text);
    paragraph.list_style = style;
    paragraph.list_depth = depth;
    return paragraph;
}

TEST_F(FieldRtfTest, WritesTheDocumentAroundItsText) {
    // A paragraph without text needs no font or colour, so neither table is written, yet its \pard
    // remains. With no paragraphs at all, as in the last case here, the \pard goes too.
    EXPECT_EQ(Write({Plain("")}), "{\\rtf1\\ansi \\pard \n}");
    EXPECT_EQ(Write({Plain("a{b}")}),
              "{\\rtf1\\ansi {\\fonttbl{\\f0\\fnil \\fcharset0 Arial;}}\n"
              "{\\colortbl;\\red0\\green0\\blue0;}\n"
              "\\pard \\f0 \\fs21 \\cf1 a\\'7Bb\\'7D\n}");
    // \par stands between paragraphs and not after the last one. The second paragraph does not
    // repeat \f0 \fs21 \cf1, because \pard resets paragraph properties only and the character
    // state carries over.
    EXPECT_EQ(Write({Plain("a"), Plain("b")}),
              "{\\rtf1\\ansi {\\fonttbl{\\f0\\fnil \\fcharset0 Arial;}}\n"
              "{\\colortbl;\\red0\\green0\\blue0;}\n"
              "\\pard \\f0 \\fs21 \\cf1 a\n\\par \\pard b\n}");
    EXPECT_EQ(Write({}), "{\\rtf1\\ansi \n}");
}

TEST_F(FieldRtfTest, WritesRunsAndParagraphs) {
    // Cuts off the header, so the cases below check the font and colour numbers used in the body
    // but not the tables behind them. RTF without any \pard is returned whole, which shows it in
    // the failure message.
    auto body = [&](TextParagraphs paragraphs) {
        std::string rtf = Write(paragraphs);
        size_t at = rtf.find("\\pard ");
        return at == std::string::npos ? rtf : rtf.substr(at);
    };
    TextRun twelve;
    twelve.text_size = 12;
    TextRun lowered;
    lowered.text_shift = 4;
    TextRun raised;
    raised.text_shift = -4;
    // The 0x4000 bit makes this link text a HYPERLINK field. The anchor below has link text
    // without that bit and becomes an XJANCHOR field.
    TextRun hyperlink = Style(0x4055);
    hyperlink.link_text = "http://x.test/a\\b";
    TextRun anchor;
    anchor.link_text = "here";
    TextRun red;
    red.text_color = 0xFF0000;
    // A background is written inside a group of its own, so the closing brace ends it. The brace
    // also restores the earlier character state, hence the run after it has to state font, size
    // and colour again.
    TextRun marked;
    marked.background_color = 0x00FF00;
    TextRun thirteen;
    thirteen.text_size = 13;
    TextRun quoted;
    quoted.link_text = "say \"hi\"";
    TextRun noted;
    noted.metadata = "m{1}";
    // A run with both a link and metadata becomes two nested fields, with the link outside and the
    // metadata inside its result.
    TextRun linked_note = hyperlink;
    linked_note.metadata = "n";

    auto runs = [](std::vector<std::pair<std::string, TextRun>> pieces) {
        TextParagraph paragraph;
        for (auto& piece : pieces)
            AddRun(paragraph, piece.first, piece.second);
        return TextParagraphs{paragraph};
    };
    // Paragraph measures are written in twips, 20 to one unit: -18 becomes \fi-360, 36 becomes
    // \li720 and 5 becomes \ri100.
    TextParagraph indented = Plain("x");
    indented.first_indent = -18;
    indented.left_indent = 36;
    indented.right_indent = 5;
    indented.space_above = 2;
    indented.space_below = 3;
    indented.text_align = 1;
    // The border colour is met before the text's colour and so takes entry 1 of the colour table,
    // which moves the black of the text to \cf2. The paragraph background further down does the
    // same.
    TextParagraph boxed = Plain("x");
    boxed.border_width = 2;
    boxed.padding = 3;
    boxed.border_color = 0x00FF00;
    TextParagraph right = Plain("x");
    right.text_align = 2;
    right.background_color = 0x0000FF;

    struct Case {
        TextParagraphs paragraphs;
        const char* expected;
    } cases[] = {
        {{Plain("\t\u00E9\u4E2D\v")}, "\\pard \\f0 \\fs21 \\cf1 \\'09\\'E9\\u20013?\\line \n}"},
        {runs({{"a", twelve}}), "\\pard \\f0 \\fs18 \\cf1 a\n}"},
        // Half-points round half up, so that 13 reads back as 13.
        {runs({{"a", thirteen}}), "\\pard \\f0 \\fs20 \\cf1 a\n}"},
        // The parameter of \\u is a signed 16-bit number.
        // A letter with a combining mark is its precomposed native letter.
        {{Plain("e\u0301C\u0327S\u030Cx\u0301\u0301")},
         "\\pard \\f0 \\fs21 \\cf1 \\'E9\\'C7\\'8Ax\\u769?\\u769?\n}"},
        {{Plain("\uE000\U0001F600")}, "\\pard \\f0 \\fs21 \\cf1 \\u-8192?\\u-10179?\\u-8704?\n}"},
        {runs({{"x", quoted}}),
         "\\pard {\\field{\\*\\fldinst XJANCHOR \"say \\'22hi\\'22\"}{\\fldrslt \\f0 \\fs21 "
         "\\cf1 x}}\n}"},
        {runs({{"x", noted}, {"y", TextRun()}}),
         "\\pard {\\field{\\*\\fldinst XJMETADATA \"m\\'7B1\\'7D\"}{\\fldrslt \\f0 \\fs21 "
         "\\cf1 x}}\\f0 \\fs21 \\cf1 y\n}"},
        {runs({{"x", linked_note}}),
         "\\pard {\\field{\\*\\fldinst HYPERLINK \"http://x.test/a\\'5Cb\"}{\\fldrslt "
         "{\\field{\\*\\fldinst XJMETADATA \"n\"}{\\fldrslt \\f0 \\fs21 \\cf1 x}}}}\n}"},
        {runs({{"a", lowered}, {"b", raised}, {"c", TextRun()}}),
         "\\pard \\sub \\f0 \\fs21 \\cf1 a\\super b\\nosupersub c\n}"},
        {runs({{"a", Style(0x57)}, {"b", Style(0x155)}, {"c", Style(0x3055)}}),
         "\\pard \\b \\f0 \\fs21 \\cf1 a\\i \\b0 b\\i0 \\strike \\ul c\n}"},
        {runs({{"x", hyperlink}, {"y", TextRun()}}),
         "\\pard {\\field{\\*\\fldinst HYPERLINK \"http://x.test/a\\'5Cb\"}{\\fldrslt \\f0 "
         "\\fs21 \\cf1 x}}\\f0 \\fs21 \\cf1 y\n}"},
        {runs({{"x", anchor}}),
         "\\pard {\\field{\\*\\fldinst XJANCHOR \"here\"}{\\fldrslt \\f0 \\fs21 \\cf1 x}}\n}"},
        {runs({{"a", red}, {"b", TextRun()}}), "\\pard \\f0 \\fs21 \\cf1 a\\cf2 b\n}"},
        {runs({{"a", marked}, {"b", TextRun()}}),
         "\\pard {\\f0 \\fs21 \\cf1 \\cb2\\chcbpat2 a}\\f0 \\fs21 \\cf1 b\n}"},
        {runs({{"a", hyperlink}, {"b", marked}}),
         "\\pard {\\field{\\*\\fldinst HYPERLINK \"http://x.test/a\\'5Cb\"}{\\fldrslt \\f0 "
         "\\fs21 \\cf1 a}}{\\f0 \\fs21 \\cf1 \\cb2\\chcbpat2 b}\n}"},
        {{indented}, "\\pard \\fi-360 \\li720 \\ri100 \\qc \\sb40 \\sa60 \\f0 \\fs21 \\cf1 x\n}"},
        {{boxed}, "\\pard \\box\\brdrw40\\brdrcf1\\brdsp60 \\f0 \\fs21 \\cf2 x\n}"},
        {{right}, "\\pard \\cbpat1 \\qr \\f0 \\fs21 \\cf2 x\n}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(body(c.paragraphs), c.expected) << c.expected;
}

TEST_F(FieldRtfTest, WritesListsIntoItsTable) {
    // The plain paragraph ends the first list, so the second item opens another one with its own
    // \listid and \ls, although both items have the same style and depth.
    std::string two = Write({Item("a", 1, 1), Plain("x"), Item("b", 1, 1)});
    EXPECT_NE(two.find("\\listid1}"), std::string::npos) << two;
    EXPECT_NE(two.find("\\listid2}"), std::string::npos) << two;
    // The first label sets the default style inside its group.
    EXPECT_NE(two.find("\\ls1\\ilvl0{\\listtext\\tab\\f0 \\fs21 \\cf1 \\u8226.\\tab}"),
              std::string::npos)
        << two;
    EXPECT_NE(two.find("\\ls2\\ilvl0{\\listtext\\tab\\u8226.\\tab}"), std::string::npos) << two;
    EXPECT_NE(two.find("{\\listoverride\\listid2\\listoverridecount0\\ls2}"), std::string::npos);

    // A change of style at the same depth 1 also starts a new list. The bullet is \ls1, and the
    // two decimal items are \ls2 and number from 1.
    std::string mixed = Write({Item("a", 1, 1), Item("b", 4, 1), Item("c", 4, 1)});
    EXPECT_NE(mixed.find("\\levelnfc23"), std::string::npos) << mixed;
    EXPECT_NE(mixed.find("{\\listlevel\\levelnfc0\\leveljc0"), std::string::npos) << mixed;
    EXPECT_NE(mixed.find("\\ls2\\ilvl0{\\listtext\\tab 1.\\tab}"), std::string::npos) << mixed;
    EXPECT_NE(mixed.find("\\ls2\\ilvl0{\\listtext\\tab 2.\\tab}"), std::string::npos) << mixed;

    // A list index sets the number, and the items after it count on from it.
    TextParagraph tenth = Item("b", 4, 1);
    tenth.list_index = 10;
    std::string indexed = Write({Item("a", 4, 1), tenth, Item("c", 4, 1)});
    EXPECT_NE(indexed.find("{\\listtext\\tab 10.\\tab}b"), std::string::npos) << indexed;
    EXPECT_NE(indexed.find("{\\listtext\\tab 11.\\tab}c"), std::string::npos) << indexed;

    // A list indent hangs the label and indents each depth.
    TextParagraph hanging = Item("h", 1, 2);
    // The label hangs by one list indent, 15 * 20 = 300 twips, which gives both \fi-300 and
    // \tx300. The left edge is the list indent for each depth plus the paragraph's own indent: (15
    // * 2 + 4) * 20 = 680.
    hanging.list_indent = 15;
    hanging.left_indent = 4;
    std::string indented = Write({hanging});
    EXPECT_NE(indented.find("\\pard \\fi-300 \\li680 \\tx300\\ls1\\ilvl1"), std::string::npos)
        << indented;

    // Deeper items neither end the outer list nor use up its numbers: after the two items at depth
    // 2, "d" continues from A to B. All four stay in \ls1, even where the style changes at depth
    // 2.
    std::string nested =
        Write({Item("a", 6, 1), Item("b", 7, 2), Item("c", 9, 2), Item("d", 6, 1)});
    EXPECT_NE(nested.find("\\ls1\\ilvl0{\\listtext\\tab\\f0 \\fs21 \\cf1  A.\\tab}"),
              std::string::npos)
        << nested;
    EXPECT_NE(nested.find("\\ls1\\ilvl1{\\listtext\\tab i.\\tab}"), std::string::npos) << nested;
    EXPECT_NE(nested.find("\\ls1\\ilvl1{\\listtext\\tab\\tab}"), std::string::npos) << nested;
    EXPECT_NE(nested.find("\\ls1\\ilvl0{\\listtext\\tab B.\\tab}"), std::string::npos) << nested;
}

// Measures go back through the same factors as in writing, rounded to the nearest unit: \fs25 is
// 25 / 1.5 = 16.7 and reads as 17, \fs19 is 12.7 and reads as 13. Truncated RTF and text without
// any RTF header count as readable and give no error.
TEST_F(FieldRtfTest, ReadsRtf) {
    // List 7 has decimal numbers on its first level and small letters on its second, and the
    // override ties it to \ls1. So \ls1\ilvl1 reads as style 5 at depth 2, while \ls2, which no
    // override names, leaves a plain paragraph.
    const char* kListTable =
        "{\\*\\listtable{\\list{\\listlevel\\levelnfc0}{\\listlevel\\levelnfc4}\\listid7}}"
        "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}";
    struct Case {
        std::string rtf;
        const char* expected;
    } cases[] = {
        {"{\\rtf1\\ansi a\\par b}", "(a|style=55) / (b|style=55)"},
        {"{\\rtf1 \\'e9}", "(\u00E9|style=55)"},
        {"{\\rtf1 \\mac \\'8e}", "(\u00E9|style=55)"},
        {"{\\rtf1 \\u8226.}", "(\u2022|style=55)"},
        {"{\\rtf1 {\\uc0\\u8226.}}", "(\u2022.|style=55)"},
        {"{\\rtf1 \\uc2\\u8226\\'81\\'82x}", "(\u2022x|style=55)"},
        {"{\\rtf1 \\u8226{\\b x}}", "(\u2022|style=55)(x|style=57)"},
        {"{\\rtf1 \\u-3912?}", "(\uF0B8|style=55)"},
        {"{\\rtf1 a\\u8233?b\\u8232?c}", "(a|style=55) / (b|style=55) / (c|style=55)"},
        {"{\\rtf1 \\sub a\\nosupersub b}", "(a|style=55 shift=4)(b|style=55)"},
        {"{\\rtf1 \\up a\\dn b\\super0 c}", "(ab|style=55 shift=-4)(c|style=55 shift=4)"},
        {"{\\rtf1 \\b\\i a\\b0 b\\plain c\\ul d\\ulnone\\strike e}",
         "(a|style=157)(b|style=155)(c|style=55)(d|style=1055)(e|style=2055)"},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://x.test\"}{\\fldrslt link}}after}",
         "(link|style=4055 link=http://x.test)(after|style=55)"},
        {"{\\rtf1 {\\field{\\*\\fldinst  xjanchor \"mark\"}{\\fldrslt here}}}",
         "(here|style=55 link=mark)"},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK nothing}{\\fldrslt x}}}", "(x|style=55)"},
        // The argument runs to the instruction's last double quote.
        {"{\\rtf1 {\\field{\\*\\fldinst XJANCHOR \"a\\'22b\" x}{\\fldrslt y}}}",
         "(y|style=55 link=a\"b)"},
        {"{\\rtf1 {\\field{\\*\\fldinst XJMETADATA \"m\"}{\\fldrslt y}}z}",
         "(y|style=55 meta=m)(z|style=55)"},
        {"{\\rtf1 {\\field{\\*\\fldinst XJLINEMETADATA \"line\"}{\\fldrslt y}}\\par z}",
         "[meta=line](y|style=55) / (z|style=55)"},
        {"{\\rtf1 a\\cell b\\cell c\\cell\\row d}", "(a\tb\tc|style=55) / (d|style=55)"},
        {"{\\rtf1 \\fs24 a}", "(a|size=16 style=55)"},
        {"{\\rtf1 \\rtlpar a\\par \\ltrpar b}", "(a|style=55) / (b|style=55)"},
        {"{\\rtf1 \\fs25 a\\fs19 b}", "(a|size=17 style=55)(b|size=13 style=55)"},
        {"{\\rtf1 \\fi-360\\li720 a}", "[first=-18 left=36](a|style=55)"},
        {"{\\rtf1 \\ri40\\sb60\\sa80\\qr a\\par\\pard\\qc b\\par\\ql c}",
         "[align=2 right=2 above=3 below=4](a|style=55) / [align=1](b|style=55) / (c|style=55)"},
        {std::string("{\\rtf1 ") + kListTable + "\\ls1\\ilvl1 a}", "[list=5 depth=2](a|style=55)"},
        {std::string("{\\rtf1 ") + kListTable + "\\ls1\\ilvl0 a\\par\\ls2 b\\par\\pard c}",
         "[list=4 depth=1](a|style=55) / (b|style=55) / (c|style=55)"},
        {std::string("{\\rtf1 ") + kListTable + "\\ls1{\\listtext\\tab}a}",
         "[list=9 depth=1](a|style=55)"},
        {"{\\rtf1 {\\listtext\\tab}a}", "[list=9 depth=1](a|style=55)"},
        {"{\\rtf1 {\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}a}", "[list=1 depth=1](a|style=55)"},
        {"{\\rtf1 {\\*\\pn\\pnlvl3\\pnucrm}a}", "[list=8 depth=3](a|style=55)"},
        {"{\\rtf1 {\\pntext 1.\\tab}a}", "(a|style=55)"},
        {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\green128;}\\cf1 red\\cf0 plain\\cf2 x\\cf9 "
         "y}",
         "(red|style=55 color=FF0000)(plain|style=55)(x|style=55 color=FF8000)(y|style=55)"},
        {"{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\cb1 a\\highlight0 b\\chcbpat1 c}",
         "(a|style=55 bg=10203)(b|style=55)(c|style=55 bg=10203)"},
        {"{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\cbpat1 a}", "[bg=10203](a|style=55)"},
        // An entry out of the colour table's range is no colour.
        {"{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\cbpat7\\cb9 a}", "(a|style=55)"},
        {"{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\box\\brdrw40\\brdrcf1\\brdsp60 a}",
         "[border=2 padding=3 bordercolor=10203](a|style=55)"},
        {"{\\rtf1{\\fonttbl{\\f0\\fnil Courier;}{\\f1 Times\\'3Bx;}}\\f0 a\\f1 b\\f5 c}",
         "(a|font=Courier style=55)(b|font=Times;x style=55)(c|style=55)"},
        {"{\\rtf1{\\fonttbl{\\f0{\\*\\panose 0}{\\*\\fname Real;}Shown;}}\\f0 a}",
         "(a|font=Real style=55)"},
        {"{\\rtf1 \\bullet\\lquote\\rquote\\ldblquote\\rdblquote}",
         "(\u2022\u2018\u2019\u201C\u201D|style=55)"},
        {"{\\rtf1 \\bin3 {}\\x}", "({}\\x|style=55)"},
        {"{\\rtf1 {\\*\\unknown skipped}{\\info{\\title t}}{\\stylesheet x}kept}",
         "(kept|style=55)"},
        {"{\\rtf1 a\\\nb}", "(a|style=55) / (b|style=55)"},
        {"{\\rtf1 a\\par\\par b}", "(a|style=55) /  / (b|style=55)"},
        // A line feed or paragraph separator named by its code ends the paragraph: a paragraph's
        // text never holds one.
        {"{\\rtf1 a\\u10?b\\u8233?c}", "(a|style=55) / (b|style=55) / (c|style=55)"},
        {"{\\rtf1 a\\par \\pard }", "(a|style=55) / "},
        {"{\\rtf1 a\\par }", "(a|style=55)"},
        {"{\\rtf1 \\{\\}\\\\\\~x}", "({}\\x|style=55)"},
        {"no rtf at all", "(no rtf at all|style=55)"},
        {"", ""},
        {"{\\rtf1 abc", "(abc|style=55)"},
    };
    for (const Case& c : cases) {
        QVRtfError error = kQVRtfErrorMemory;
        EXPECT_EQ(Describe(Read(c.rtf, &error)), c.expected) << c.rtf;
        EXPECT_EQ(error, kQVRtfErrorNone) << c.rtf;
    }
}

TEST_F(FieldRtfTest, ReadsCodePagesOfFontsAndDocuments) {
    // 0xE9 is U+0439 in code page 1251 and U+00E9 in 1252.
    EXPECT_EQ(Describe(Read("{\\rtf1{\\fonttbl{\\f0\\fcharset204 X;}}\\f0 \\'e9}")),
              "(\u0439|font=X style=55)");
    // Without a font charset, the code page named by the document decides what the byte means.
    EXPECT_EQ(Describe(Read("{\\rtf1\\ansi\\ansicpg1251 \\'e9}")), "(\u0439|style=55)");
    EXPECT_EQ(Describe(Read("{\\rtf1{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0 \\'e9}")), "");
    // In a charset with two-byte characters, consecutive hex escapes have to be joined before
    // decoding: 82 and A0 together are the single letter U+3042.
    EXPECT_EQ(Describe(Read("{\\rtf1{\\fonttbl{\\f0\\fcharset128 J;}}\\f0 \\'82\\'a0}")),
              "(\u3042|font=J style=55)");
}

// On an error inside a paragraph, the paragraphs already ended by \par are kept and the open one
// is dropped, so "a\par b" followed by a bad escape gives only "a". With surplus closing braces
// the document's own brace has already completed "b", so both remain.
TEST_F(FieldRtfTest, MalformedRtfStopsWithWhatWasRead) {
    // Nesting has to stop at a limit of the reader's own, with an error, however many groups the
    // input opens.
    std::string deep(100000, '{');
    std::string many_closers = "{\\rtf1 a\\par b}}}}";
    // The limits are tested from both sides: 33 letters fail and 32 pass, 20 digits fail and 19
    // pass. Values that pass but don't fit are held at the field's limit, 32767 for an indent and
    // 65535 for a size. A zero byte after a backslash or control word counts as the end of the
    // input. A \bin longer than the input takes what is left, so "xyz}" becomes text, braces
    // included.
    struct Case {
        std::string rtf;
        QVRtfError error;
        const char* expected;
    } cases[] = {
        // RTF allows a control word of 32 letters: the error comes beyond.
        {"{\\rtf1 a\\par b\\abcdefghijklmnopqrstuvwxyzabcdefg c}", kQVRtfErrorLongWord,
         "(a|style=55)"},
        {"{\\rtf1 a\\par b\\abcdefghijklmnopqrstuvwxyzabcdef c}", kQVRtfErrorNone,
         "(a|style=55) / (bc|style=55)"},
        {many_closers, kQVRtfErrorUnbalancedGroup, "(a|style=55) / (b|style=55)"},
        {"{\\rtf1 a\\par b\\'zz}", kQVRtfErrorBadHex, "(a|style=55)"},
        {"{\\rtf1 a\\par b\\'4", kQVRtfErrorBadHex, "(a|style=55)"},
        {"{\\rtf1 a\\par b\\", kQVRtfErrorEndOfInput, "(a|style=55)"},
        {std::string("{\\rtf1 a\\par b\\", 16) + std::string(1, '\0') + "x}", kQVRtfErrorEndOfInput,
         "(a|style=55)"},
        {std::string("{\\rtf1 a\\par b\\word") + std::string(1, '\0') + "}", kQVRtfErrorEndOfInput,
         "(a|style=55)"},
        {"{\\rtf1 a\\par \\li-12345678901234567890 b}", kQVRtfErrorLongParameter, "(a|style=55)"},
        {"{\\rtf1 \\li1234567890123456789 \\fs999999999999999999 \\cf99999999999 a}",
         kQVRtfErrorNone, "[left=32767](a|size=65535 style=55)"},
        // Nineteen digits pass the signed 64-bit range: the value is held at its limit, and a
        // paragraph holds its indents in 16 bits.
        {"{\\rtf1 \\li9999999999999999999 a}", kQVRtfErrorNone, "[left=32767](a|style=55)"},
        {"{\\rtf1 a\\bin99999999999 xyz}", kQVRtfErrorNone, "(axyz}|style=55)"},
        {"{\\rtf1 {\\*\\x\\bin99999999999 xyz}b}", kQVRtfErrorNone, ""},
        {"{\\rtf1 a\\uc99999999999\\u65 bcd}e}", kQVRtfErrorUnbalancedGroup, "(aA|style=55)"},
        {deep + "x", kQVRtfErrorGroupDepth, ""},
    };
    for (const Case& c : cases) {
        QVRtfError error = kQVRtfErrorNone;
        // The message is cut to 80 characters, as one input is over 100000 bytes long.
        EXPECT_EQ(Describe(Read(c.rtf, &error)), c.expected) << c.rtf.substr(0, 80);
        EXPECT_EQ(error, c.error) << c.rtf.substr(0, 80);
    }
    // The seed is fixed and the numbers are used directly, without a library distribution, so a
    // failing round can be repeated on other platforms.
    std::mt19937 random(59);
    // Whole control words reach table, list and field code that random bytes would seldom hit. The
    // bare backslash, digits and minus sign join with their neighbours into further words and
    // parameters.
    const char* pieces[] = {
        "{",           "}",      "\\",         "\\'",   "\\u",       "-",         "1",
        "9",           "a",      "\\par ",     "\\bin", "\\*",       "\\fonttbl", "\\colortbl",
        "\\listtable", "\\list", "\\listtext", "\\pn",  "\\fldinst", "\\field",   "\\cell",
        "\\ls",        "\\ilvl", "\\f",        "\\cf",  ";",         " ",         "\"",
        "\\uc",        "\xE9",   "\n"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        int count = int(random() % 300);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % std::size(pieces)];
        // The copy has no terminating zero behind it, unlike the string's own buffer, so a read
        // past the end does not quietly meet a zero byte.
        std::vector<uint8_t> exact(text.begin(), text.end());
        QVField field;
        QVParagraph* ring = nullptr;
        // Any input must give success, with at least one paragraph in the ring, even when no
        // characters were chosen. The null also checks that a caller may leave out the error.
        ASSERT_TRUE(field.ParagraphsFromRTFBytes(exact.data(), exact.size(), ring, nullptr));
        ASSERT_FALSE(ParagraphsOf(ring).empty());
    }
}

// Every attribute the RTF form carries reads back as the effective attribute it was.
TEST_F(FieldRtfTest, RoundTripsEveryAttributeItCarries) {
    TextParagraphs paragraphs;
    TextParagraph first;
    first.text_align = 1;
    first.first_indent = -12;
    first.left_indent = 30;
    first.right_indent = 4;
    first.space_above = 5;
    first.space_below = 6;
    first.background_color = 0x123456;
    first.border_width = 3;
    first.padding = 4;
    first.border_color = 0x654321;
    TextRun font;
    // The name holds characters that have a meaning in the font table: the semicolon ends an entry
    // and braces open and close groups. Unless they are escaped, the name comes back cut short.
    font.text_font = "Times \xE9;{x}";
    // An odd size needs rounding on both ways: 13 * 1.5 = 19.5 is written as 20, and 20 / 1.5 =
    // 13.3 reads as 13. The 24 further down converts exactly, to 36.
    font.text_size = 13;
    font.text_color = 0x102030;
    font.background_color = 0xFFEEDD;
    AddRun(first, "plain ");
    AddRun(first, "font", font);
    AddRun(first, " bold", Style(0x57));
    AddRun(first, " all", Style(0x3157));
    AddRun(first, " even", [] {
        TextRun even;
        even.text_size = 24;
        return even;
    }());
    paragraphs.push_back(first);

    TextParagraph second;
    second.text_align = 2;
    TextRun link = Style(0x4155);
    link.link_text = "http://x.test/?a=1&b=\\2{}";
    TextRun anchor = Style(0x57);
    anchor.link_text = "mark";
    TextRun lowered;
    lowered.text_shift = 4;
    TextRun raised;
    raised.text_shift = -4;
    // Linked, shaded and noted runs follow each other with the same link, so each added attribute
    // must apply to its own run only and the link must come back on all three.
    TextRun shaded = link;
    shaded.background_color = 0xABCDEF;
    TextRun noted = shaded;
    noted.metadata = "note {\"}";
    AddRun(second, "link", link);
    AddRun(second, "shaded", shaded);
    AddRun(second, "noted", noted);
    AddRun(second, "anchor", anchor);
    AddRun(second, "down", lowered);
    AddRun(second, "up", raised);
    AddRun(second, " {}\\\t\u00E9\u4E2D\U0001F600");
    paragraphs.push_back(second);
    // The items change style at one depth, go down to depth 3 and return to 1, and an empty
    // paragraph separates two lists. The empty last paragraph must not be lost either.
    paragraphs.insert(paragraphs.end(),
                      {Item("disc", 1, 1), Item("more", 9, 1), Item("letter", 5, 2),
                       Item("roman", 8, 2), Item("circle", 2, 3), Item("back", 4, 1), Plain(""),
                       Item("square", 3, 1), Item("upper", 6, 1), Plain("end"), Plain("")});

    std::string rtf = Write(paragraphs);
    // Both sides are reduced to effective attributes, since the RTF states the font, size and
    // colour that the source runs leave to the field.
    EXPECT_EQ(Effective(Read(rtf)), Effective(paragraphs)) << rtf;
}

TEST_F(FieldRtfTest, TheFieldReadsAndWritesItsStrings) {
    QVField field;
    TextParagraph paragraph;
    AddRun(paragraph, "caf\u00E9 ");
    AddRun(paragraph, "\u4E2D", Style(0x57));
    QVAutoStringRef rtf;
    ASSERT_TRUE(
        field.ExportRtfOf(TestRing({paragraph, Plain("two")}).Get(), 0, kQVTextUnset, rtf.Out()));
    ASSERT_TRUE(QVStringIsNative(rtf));
    QVParagraph* ring = nullptr;
    ASSERT_TRUE(field.ParagraphsFromRTF(rtf, ring));
    // The new paragraphs already name the reading field as their parent.
    EXPECT_EQ(ring->GetParent(), &field);
    TextParagraphs read = ParagraphsOf(ring);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].text, U16("caf\u00E9 \u4E2D"));
    EXPECT_EQ(read[1].text, U16("two"));
    ASSERT_EQ(read[0].blocks.size(), 2u);
    EXPECT_EQ(read[0].blocks[1].text_style, 0x57);

    ASSERT_TRUE(field.ParagraphsFromRTF(kQVEmptyString, ring));
    EXPECT_EQ(Describe(ParagraphsOf(ring)), "");
}

}  // namespace
