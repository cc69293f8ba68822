// The HTML form of a field's text: escaping, the writer's tags, the forgiving reader over
// well-formed, odd and hostile markup, and round trips through both.
#include "engine/text/field_html.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "tests/engine/text/paragraph_text.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

class FieldHtmlTest : public FoundationTest {};

// Reads markup into a ring of paragraphs for a field of its own, so no state passes from one call
// to the next, and returns their description. EXPECT is used because ASSERT can't stand in a
// function that returns a value.
TextParagraphs Read(const void* bytes, size_t length, bool utf8, bool meta_decides) {
    QVField field;
    QVParagraph* ring = nullptr;
    EXPECT_TRUE(QVHtmlReadParagraphs(field, static_cast<const uint8_t*>(bytes), length, utf8,
                                     meta_decides, ring));
    return ParagraphsOf(ring);
}

// Takes the bytes as UTF-8 and leaves charset tags in the markup without effect.
TextParagraphs ReadUtf8(const std::string& html) {
    return Read(html.data(), html.size(), true, false);
}

// Takes the bytes as native text until a meta tag in the markup names another charset.
TextParagraphs ReadNative(const std::string& html) {
    return Read(html.data(), html.size(), false, true);
}

std::string Written(QVDataRef html) {
    return std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(html)),
                       QVDataGetLength(html));
}

// Makes room for one byte per character of the string, which is what its native form takes here.
std::string NativeOf(QVStringRef string) {
    std::string native(QVStringGetLength(string), '\0');
    QVStringGetNativeChars(string, QVRange{0, uint32_t(native.size())}, native.data());
    return native;
}

// Positions run over all the paragraphs, with one for the break after each; the default end
// reaches to the end of the text. An export that succeeds without producing data comes back as an
// empty string.
std::string Write(const TextParagraphs& paragraphs, int32_t start = 0, int32_t end = kQVTextUnset) {
    QVField field;
    QVAutoDataRef html;
    EXPECT_TRUE(field.ExportHtmlOf(TestRing(paragraphs).Get(), start, end, false, html.Out()));
    return html.Get() != nullptr ? Written(html) : std::string();
}

TextRun Style(uint16_t word) {
    TextRun block;
    block.text_style = word;
    return block;
}

// Mode 2 serves text: "<" and ">" are escaped and the quote stays. Mode 1 serves attribute values:
// the quote is escaped and "<" stays. The ampersand is escaped in both.
TEST_F(FieldHtmlTest, EscapesEachCodepointByMode) {
    struct Case {
        uint32_t codepoint;
        int mode;
        const char* expected;
    } cases[] = {
        {0x1F600, 2, "&#128512;"},
        {0xE9, 2, "&eacute;"},
        {9, 2, "&#9;"},
        {'"', 1, "&quot;"},
        {'"', 2, "\""},
        {'<', 2, "&lt;"},
        {'<', 1, "<"},
        {'>', 2, "&gt;"},
        {'&', 2, "&amp;"},
        {'&', 1, "&amp;"},
        {150, 2, "&#150;"},
        {127, 2, "&#127;"},
        {0x2022, 2, "&bull;"},
        {338, 1, "&OElig;"},
        {9830, 2, "&diams;"},
        {0x4E2D, 2, "&#20013;"},
        {160, 2, "&nbsp;"},
        {255, 2, "&yuml;"},
        {'a', 2, "a"},
        {0x3A9, 2, "&Omega;"},
        {0x2665, 2, "&hearts;"},
    };
    for (const Case& c : cases) {
        std::string out;
        QVHtmlEscapeCodepoint(out, c.codepoint, c.mode);
        EXPECT_EQ(out, c.expected) << c.codepoint << " mode " << c.mode;
    }
    std::string joined;
    // U+1F600 takes two UTF-16 units, which have to be joined before escaping: the result is one
    // reference, 128512, and not one for each half.
    std::u16string pair = u"\U0001F600";
    QVHtmlAppendEscaped(joined, pair.data(), pair.size(), 2);
    EXPECT_EQ(joined, "&#128512;");
    // Leading zeros are kept, so the colour has six digits.
    EXPECT_EQ(QVHtmlFormatColor(0x0A0B0C), "#0A0B0C");
}

// Case can tell two entities apart (Dagger is 8225, dagger 8224), so names aren't folded. An
// unknown or empty name gives 0.
TEST_F(FieldHtmlTest, KnowsTheEntitiesCaseSensitively) {
    struct Case {
        const char* name;
        uint32_t codepoint;
    } cases[] = {{"amp", 38},      {"AMP", 0},     {"apos", 39},     {"Dagger", 8225},
                 {"dagger", 8224}, {"euro", 8364}, {"spades", 9824}, {"nbsp", 160},
                 {"nope", 0},      {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(QVHtmlEntityCodepoint(c.name, std::strlen(c.name)), c.codepoint) << c.name;
}

// The HTML 4 entities python3 knows (html_entities.txt, made by html_entities.py): the reader
// knows every name, the writer names exactly the code points from 160 to 255 and the named ones
// from 338 to 9830, and writes every other code point from 160 on as a number.
TEST_F(FieldHtmlTest, EntityTablesAgreeWithTheReference) {
    std::string here = __FILE__;
    // The reference is looked up beside this source by the path the compiler recorded. In a path
    // without a separator find_last_of gives npos, and adding 1 wraps to 0, which leaves an empty
    // prefix.
    std::ifstream file(here.substr(0, here.find_last_of("/\\") + 1) + "html_entities.txt");
    ASSERT_TRUE(file.good());
    std::map<uint32_t, std::string> names;
    std::string name;
    uint32_t codepoint = 0;
    while (file >> name >> codepoint) {
        EXPECT_EQ(QVHtmlEntityCodepoint(name.data(), name.size()), codepoint) << name;
        // Keyed by code point, so if two names share one, the later line is the name the writer
        // has to use.
        names[codepoint] = name;
    }
    // A file that opens but yields no entries would otherwise pass the reading half without
    // checking a name.
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(QVHtmlEntityCodepoint("apos", 4), 39u);
    // Runs past 0xFFFF so that code points needing two UTF-16 units are covered too.
    for (uint32_t c = 160; c < 0x11000; ++c) {
        // Surrogate values are not characters by themselves, so no form is expected for them.
        if (c >= 0xD800 && c < 0xE000) continue;
        auto found = names.find(c);
        // The gap from 256 to 337 counts as unnamed whatever the reference says: 233 becomes
        // "&eacute;" but 256 becomes "&#256;".
        bool named = found != names.end() && (c <= 255 || (c >= 338 && c <= 9830));
        std::string out;
        QVHtmlEscapeCodepoint(out, c, 2);
        EXPECT_EQ(out, named ? "&" + found->second + ";" : "&#" + std::to_string(c) + ";") << c;
    }
}

// Expected values use the notation of Describe: paragraphs are split by " / ", paragraph
// attributes stand in square brackets, and a run with attributes is "(text|attributes)". Style
// words and colours are hexadecimal, so style=57 is 0x57; sizes, shifts and indents are decimal.
TEST_F(FieldHtmlTest, ReadsMarkup) {
    // The cases pin what the reader does with input it can't use. A tag that never ends and a
    // malformed or out-of-range reference stay as text, an unknown tag vanishes but keeps its
    // content, and a byte that is not valid UTF-8 stands for the character of its own value. An
    // indent too large for its field stops at 32767. In a list, a second paragraph or a break
    // within one item takes list style 9 at the same depth.
    struct Case {
        const char* html;
        const char* expected;
    } cases[] = {
        // Entities.
        {"a &amp; b", "a & b"},
        {"a & b", "a & b"},
        {"&#150;", "\u2013"},
        {"&AMP;", "&AMP;"},
        {"&#x41;&#65;&#X42;", "AAB"},
        {"&#65", "&#65"},
        {"&#;&#x;&#99999999999;&#55296;", "&#;&#x;&#99999999999;&#55296;"},
        {"&abcdefghijklmnopq;", "&abcdefghijklmnopq;"},
        {"x&", "x&"},
        // Breaks and paragraphs.
        {"a<br/>b", "ab"},
        {"a<br />b", "a / b"},
        {"a<br>b", "a / b"},
        {"<title>T</title>", "T"},
        {"a\nb", "a b"},
        {"a\r\n\r\nb", "a b"},
        {"<p>a</p>\n<p>b</p>", "a / b"},
        {"<p>a</p><p></p><p>b</p>", "a /  / b"},
        {"<pre>a\nb</pre>", "a / b"},
        {"<pre>a\n\nb</pre>", "a /  / b"},
        {"", ""},
        // A tag that never ends stays text.
        {"<p unterminated", "<p unterminated"},
        {"a<b c=\"d", "a<b c=\"d"},
        {"<b>x</b><i", "(x|style=57)<i"},
        {"< a", "< a"},
        {"a<", "a<"},
        {"<unknown>text</unknown>", "text"},
        {"<!-- note -->text", "text"},
        {"<P ALIGN=RIGHT>x</P>", "[align=2]x"},
        // Lists.
        {"<ul type=\"disc\">\n<li>\n<p>a</p>\n</li>\n<li>\n<p>b</p>\n</li>\n</ul>",
         "[list=1 depth=1]a / [list=1 depth=1]b"},
        {"<ol type=\"A\"><li><p>x</p></li></ol>", "[list=6 depth=1]x"},
        {"<ol type=\"i\"><li><p>x</p></li></ol>", "[list=7 depth=1]x"},
        {"<ol type=\"DISC\"><li><p>x</p></li></ol>", "[list=1 depth=1]x"},
        {"<ol><li>x</li></ol>", "[list=4 depth=1]x"},
        {"<ul>dropped<li><p>kept</p></li></ul>", "[list=1 depth=1]kept"},
        {"<ul><li><p>a</p><p>b</p></li></ul>", "[list=1 depth=1]a / [list=9 depth=1]b"},
        {"<ul><li><p>a</p></li><ul><li><p>b</p></li></ul></ul><p>c</p>",
         "[list=1 depth=1]a / [list=1 depth=2]b / c"},
        {"<ul><li><p>a<br>b</p></li></ul>", "[list=1 depth=1]a / [list=9 depth=1]b"},
        // Character styles.
        {"<b>bold</b> plain", "(bold|style=57) plain"},
        {"<strong>x</strong><em>y</em>", "(x|style=57)(y|style=155)"},
        {"<i><b>x</b></i>", "(x|style=157)"},
        {"<u>a</u><strike>b</strike><box>c</box><threedbox>d</threedbox>",
         "(a|style=1055)(b|style=2055)(c|style=455)(d|style=855)"},
        {"<condensed>a</condensed><expanded>b</expanded>", "(a|style=35)(b|style=75)"},
        // Bold sets the weight alone: the width stays.
        {"<condensed><b>a</b></condensed><expanded><strong>b</strong></expanded>",
         "(a|style=37)(b|style=77)"},
        {"<b>never closed", "(never closed|style=57)"},
        {"<b>a</i>b</b>c", "(ab|style=57)c"},
        {"<h1>T</h1>x", "(T|size=34 style=57) / x"},
        {"<h5>T</h5>", "(T|size=12 style=157)"},
        {"<sub>a</sub><sup>b</sup><sub shift=\"2\">c</sub>", "(a|shift=4)(b|shift=-4)(c|shift=2)"},
        {"<font face=\"Courier\" size=\"12\" color=\"#FF0000\" bgcolor=\"#00FF00\">x</font>",
         "(x|font=Courier size=12 color=FF0000 bg=FF00)"},
        {"<font size=\"+1\">a</font><font size=\"-1\">b</font><font size=\"+4\">c</font>",
         "(a|size=17)(b|size=12)(c|size=8)"},
        {"<font size=\"-9\">a</font><font size=\"0\">b</font><font size='20'>c</font>",
         "(a|size=8)b(c|size=20)"},
        {"<font color=\"nocolour\">x</font>", "x"},
        {"<a href=\"u&amp;v\">x</a>", "(x|style=4055 link=u&v)"},
        {"<a name=\"n\">x</a>", "(x|style=55 link=n)"},
        {"<a>x</a>", "(x|style=4055)"},
        {"<img src=\"pic\" char=\"*\">", "(*|img=pic)"},
        {"<img src=\"pic\">", "( |img=pic)"},
        {"<b><img src=\"pic\" char=\"*\">x</b>", "(*|style=57 img=pic)(x|style=57)"},
        // Paragraph attributes.
        {"<p align=\"center\" leftindent=\"10\" firstindent=\"x\">a</p>",
         "[align=1 first=0 left=10]a"},
        {"<p rightindent=\"-5\" spaceabove=\"3\" spacebelow=\"4\" bgcolor=\"#102030\">a</p>",
         "[right=-5 above=3 below=4 bg=102030]a"},
        {"<p align=\"middle\">a</p>", "a"},
        {"<p dir=\"rtl\">a</p>", "a"},
        {"<p leftindent=\"99999999999\">a</p>", "[left=32767]a"},
        // UTF-8 text, in attribute values too.
        {"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", "caf\u00E9 \u4E2D \U0001F600"},
        {"<a href=\"caf\xC3\xA9\">x</a>", "(x|style=4055 link=caf\xE9)"},
        {"bad \xC3 byte \xFF", "bad \u00C3 byte \u00FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(ReadUtf8(c.html)), c.expected) << c.html;
}

TEST_F(FieldHtmlTest, NativeInputFollowsItsMetaCharset) {
    EXPECT_EQ(Describe(ReadNative("caf\xE9")), "caf\u00E9");
    // Bytes 0x93 and 0x94 have to become curly quotes, not the control characters of the same
    // numbers.
    EXPECT_EQ(Describe(ReadNative("\x93q\x94")), "\u201Cq\u201D");
    EXPECT_EQ(Describe(ReadNative("<meta charset=\"UTF-8\">caf\xC3\xA9")), "caf\u00E9");
    // The charset is found inside a content attribute as well, and each meta tag counts from where
    // it stands: the first é is read as two UTF-8 bytes, the second as one native byte after the
    // switch back.
    EXPECT_EQ(Describe(ReadNative("<meta content=\"text/html; charset=utf-8\">\xC3\xA9"
                                  "<meta charset=\"latin1\">\xE9")),
              "\u00E9\u00E9");
    // A Unicode string keeps its own encoding whatever its meta tags say.
    const char* unicode = "<meta charset=\"x\">\xC3\xA9";
    TextParagraphs paragraphs = Read(unicode, std::strlen(unicode), true, false);
    EXPECT_EQ(Describe(paragraphs), "\u00E9");
}

// Seventeen lists are opened and the item lands at depth 16, so the one too many neither deepens
// it nor loses the text.
TEST_F(FieldHtmlTest, NestsAtMostSixteenLists) {
    std::string html;
    for (int i = 0; i < 17; ++i)
        html += "<ul>";
    html += "<li><p>deep</p></li>";
    EXPECT_EQ(Describe(ReadUtf8(html)), "[list=1 depth=16]deep");
}

TEST_F(FieldHtmlTest, WritesTags) {
    TextRun font;
    font.text_font = "Arial";
    font.text_size = 12;
    font.text_color = 0x0000FF;
    // Bit 0x4000 of the style word makes the link text an href; the anchor below has link text
    // without that bit and is written with a name instead.
    TextRun hyperlink = Style(0x4055);
    hyperlink.link_text = "u\"v";
    TextRun anchor;
    anchor.link_text = "n";
    TextRun image;
    image.image_source = "pic";
    // A positive shift lowers the text and is written as sub; a negative one is written as sup.
    TextRun lowered;
    lowered.text_shift = 4;

    // Builds a single paragraph out of text and style pairs, one run for each pair.
    auto runs = [](std::vector<std::pair<std::string, TextRun>> pieces) {
        TextParagraph paragraph;
        for (auto& piece : pieces)
            AddRun(paragraph, piece.first, piece.second);
        return TextParagraphs{paragraph};
    };
    TextParagraph centred = Plain("a");
    centred.text_align = 1;
    centred.background_color = 0xFF0000;
    centred.left_indent = -3;
    // Neighbouring items of equal style and depth have to share one list element instead of
    // opening one each.
    TextParagraph disc_a = Plain("a"), disc_b = Plain("b");
    disc_a.list_style = disc_b.list_style = 1;
    disc_a.list_depth = disc_b.list_depth = 1;

    // A tag stays open across runs that share it: bold then bold italic gives one b with an i
    // inside. When the outer tag ends first, the inner one must be closed and opened again, so
    // bold italic then bold writes b twice. In the style word, 0x3037 is bold (7), condensed (3),
    // underline (0x1000) and strike (0x2000).
    struct Case {
        TextParagraphs paragraphs;
        const char* expected;
    } cases[] = {
        {{Plain("a")}, "<p>a</p>"},
        {{Plain("a"), Plain("b")}, "<p>a</p>\n<p>b</p>"},
        {{Plain("<&>\"\t\u00E9")}, "<p>&lt;&amp;&gt;\"&#9;&eacute;</p>"},
        {{disc_a, disc_b},
         "<ul type=\"disc\">\n<li>\n<p>a</p>\n</li>\n<li>\n<p>b</p>\n</li>\n</ul>"},
        {runs({{"x", Style(0x57)}, {"y", TextRun()}}), "<p><b>x</b>y</p>"},
        {runs({{"x", Style(0x3037)}}),
         "<p><b><strike><u><condensed>x</condensed></u></strike></b></p>"},
        {runs({{"x", Style(0x1D75)}}),
         "<p><i><u><expanded><threedbox><box>x</box></threedbox></expanded></u></i></p>"},
        {runs({{"x", Style(0x255)}}), "<p><i>x</i></p>"},
        {runs({{"x", hyperlink}}), "<p><a href=\"u&quot;v\">x</a></p>"},
        {runs({{"x", anchor}}), "<p><a name=\"n\">x</a></p>"},
        {runs({{"*", image}}), "<p><img src=\"pic\" char=\"*\"></p>"},
        {runs({{"x", font}}), "<p><font face=\"Arial\" size=\"12\" color=\"#0000FF\">x</font></p>"},
        {runs({{"x", lowered}}), "<p><sub shift=\"4\">x</sub></p>"},
        {runs({{"a", Style(0x57)}, {"b", Style(0x157)}}), "<p><b>a<i>b</i></b></p>"},
        {runs({{"a", Style(0x157)}, {"b", Style(0x57)}}), "<p><i><b>a</b></i><b>b</b></p>"},
        {{centred}, "<p align=\"center\" leftindent=\"-3\" bgcolor=\"#FF0000\">a</p>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Write(c.paragraphs), c.expected) << c.expected;
}

TEST_F(FieldHtmlTest, WritesARangeOfParagraphs) {
    TextParagraphs paragraphs = {Plain("abc"), Plain("def"), Plain("ghi")};
    // The text counts as "abc", break, "def", break, "ghi", so "d" is at 4 and "g" at 8. From 1 up
    // to but not including 6 leaves "bc" and "de", and an end of 1000 is cut to the end of the
    // text.
    EXPECT_EQ(Write(paragraphs, 1, 6), "<p>bc</p>\n<p>de</p>");
    EXPECT_EQ(Write(paragraphs, 4, 7), "<p>def</p>");
    EXPECT_EQ(Write(paragraphs, 9, 1000), "<p>hi</p>");
    EXPECT_EQ(Write(paragraphs, 8, 1000), "<p>ghi</p>");
    // An empty range of a paragraph without attributes reports nothing.
    EXPECT_EQ(Write(paragraphs, 2, 2), "");
    EXPECT_EQ(Write({}), "");
}

// Paragraphs built through the field's import builders, for the attributes the described
// paragraphs do not carry.
class HtmlBuilt : public FieldHtmlTest {
protected:
    void SetUp() override {
        FieldHtmlTest::SetUp();
        // The field is made here and not with the fixture object, because the base SetUp has to
        // run first.
        made.emplace();
    }
    void TearDown() override {
        // Paragraphs go first, then strings, then the field, and the base class comes last, so
        // each is released while what it was made with still stands.
        QVRingListDeleteAll(ring);
        strings.clear();
        made.reset();
        FieldHtmlTest::TearDown();
    }
    // Keeps the string in the fixture, so the returned reference stays valid until TearDown and
    // can be put into an attribute set without further care.
    QVStringRef String(const char* text) {
        strings.emplace_back();
        EXPECT_TRUE(
            QVStringCreateWithNativeChars(text, uint32_t(std::strlen(text)), strings.back().Out()));
        return strings.back().Get();
    }
    // Adds a paragraph at the end of the ring; a null style leaves it without attributes of its
    // own. A failed ASSERT ends this helper but not the calling test.
    void Paragraph(const QVParagraphAttributeSet* style) {
        ASSERT_TRUE(made->AppendParagraph(ring, style));
    }
    void Run(const char* text, const QVCharacterAttributeSet& style = QVCharacterAttributeSet()) {
        ASSERT_NE(ring, nullptr);  // the paragraph could not be made
        // In a ring the one before the first is the last, so the run goes to the paragraph added
        // most recently.
        ASSERT_TRUE(
            made->AppendRun(*ring->Prev(), style, text, uint32_t(std::strlen(text)), false));
    }
    // Exports the whole ring. With effective set, attributes the paragraphs lack are filled in
    // from the field.
    std::string Html(bool effective) {
        QVAutoDataRef html;
        EXPECT_TRUE(made->ExportHtmlOf(ring, 0, kQVTextUnset, effective, html.Out()));
        return html.Get() != nullptr ? Written(html) : std::string();
    }

    std::optional<QVField> made;
    // Owned by the fixture. A test that reads into it again must delete the old ring and set this
    // to null first.
    QVParagraph* ring = nullptr;
    std::vector<QVAutoStringRef> strings;
};

TEST_F(HtmlBuilt, WritesEveryParagraphAttributeInTheTablesOrder) {
    const uint16_t tabs[] = {10, 20};
    const uint32_t alignments[] = {0, 2};
    QVParagraphAttributeSet all;
    // List style is left out so that the paragraph is written as a bare p, not as an item inside a
    // list.
    all.present[0] = 0xFF & ~kQVParagraphSetListStyle;
    all.present[1] = 0xFF;
    all.present[2] = kQVParagraphSetPadding | kQVParagraphSetMetadata;
    // The low two bits hold the alignment, so 1 is centred; the list style would start at bit 2.
    all.packed = 1;
    all.metadata = String("m&\"<");
    all.list_indent = 20;
    // Set together with the list indent, which wins: listindent="20" is written and this 7 is not.
    // The second paragraph has a first indent alone and does write it.
    all.first_indent = 7;
    all.left_indent = 1;
    all.right_indent = 2;
    all.space_above = 3;
    all.space_below = 4;
    all.tab_count = 2;
    all.tabs = tabs;
    all.tab_alignment_count = 2;
    all.tab_alignments = alignments;
    // The top byte is not part of the written colour: 0xFF102030 becomes #102030.
    all.background_color = 0xFF102030;
    all.border_width = 2;
    all.border_color = 0xFF405060;
    all.padding = 5;
    // A switch that is marked present but left off is written in its negative form, so the
    // vertical grid, missing here, appears as novgrid.
    all.switches = kQVParagraphSwitchHGrid | kQVParagraphSwitchDontWrap | kQVParagraphSwitchHidden;
    Paragraph(&all);
    Run("x");
    QVParagraphAttributeSet first;
    first.present[0] = kQVParagraphSetFirstIndent;
    first.first_indent = -9;
    Paragraph(&first);
    Run("y");
    EXPECT_EQ(Html(false),
              "<p metadata=\"m&amp;&quot;<\" align=\"center\" listindent=\"20\" "
              "leftindent=\"1\" rightindent=\"2\" spaceabove=\"3\" spacebelow=\"4\" "
              "tabstops=\"10,20\" tabalign=\"left,right\" bgcolor=\"#102030\" "
              "borderwidth=\"2\" bordercolor=\"#405060\" padding=\"5\" hgrid novgrid nowrap "
              "hidden>x</p>\n<p firstindent=\"-9\">y</p>");
}

TEST_F(HtmlBuilt, WritesListIndicesMetadataAndEscapedAttributeValues) {
    QVParagraphAttributeSet item;
    item.present[0] = kQVParagraphSetListStyle;
    item.present[2] = kQVParagraphSetListIndex;
    // Shifted past the two alignment bits. Those are 0 here and not marked present, so no align is
    // written.
    item.packed = kQVListStyleDecimal << 2;
    item.list_index = 5;
    Paragraph(&item);
    Run("a");
    // Clearing the mark is enough: list_index still holds 5, yet the second item gets no value
    // attribute.
    item.present[2] = 0;
    Paragraph(&item);
    QVCharacterAttributeSet marked;
    marked.present = kQVCharacterAttributeMetadata | kQVCharacterAttributeLinkText |
                     kQVCharacterAttributeTextStyle | kQVCharacterAttributeTextFont;
    marked.metadata = String("1 & 2");
    marked.link_text = String("u?a=1&b=2");
    // 0x4057 is a link (0x4000) in bold, so both the a and the b tag are due. They nest as a,
    // span, b, font, and the unstyled run "c" after them closes all four.
    marked.text_style = 0x4057;
    // Holds the name for as long as the attribute set refers to it.
    QVAutoRef<QVNameRef> face;
    ASSERT_TRUE(QVNameCreateWithNativeChars("A\"B", 3, face.Out()));
    marked.text_font = face.Get();
    Run("b", marked);
    Run("c");
    EXPECT_EQ(Html(false),
              "<ol type=\"1\">\n<li value=\"5\"><p>a</p>\n</li>\n<li>\n<p><a "
              "href=\"u?a=1&amp;b=2\"><span metadata=\"1 &amp; 2\"><b><font "
              "face=\"A&quot;B\">b</font></b></span></a>c</p>\n</li>\n</ol>");
}

// What the writer makes of every attribute reads back to the same paragraphs.
TEST_F(HtmlBuilt, ReadsBackEveryAttributeItWrites) {
    // The comparison is with the input itself, so each case has to be spelled exactly as the
    // writer spells it, attribute order and line breaks included.
    const char* cases[] = {
        "<p metadata=\"m&amp;&quot;<\" align=\"justify\" listindent=\"20\" leftindent=\"1\" "
        "rightindent=\"-2\" spaceabove=\"3\" spacebelow=\"4\" tabstops=\"10,20\" "
        "tabalign=\"center,right\" bgcolor=\"#102030\" borderwidth=\"2\" "
        "bordercolor=\"#405060\" padding=\"5\" nohgrid vgrid wrap hidden>x</p>\n"
        "<p firstindent=\"-9\">y</p>",
        "<ol type=\"i\">\n<li value=\"5\"><p>a</p>\n</li>\n<li>\n<p><a "
        "href=\"u?a=1&amp;b=2\"><span metadata=\"1 &amp; 2\"><b><font face=\"A&quot;B\" "
        "size=\"9\" color=\"#010203\" bgcolor=\"#040506\">b</font></b></span></a>c</p>\n</li>\n"
        "</ol>",
        // A deeper item opens every list down to its depth in its own style.
        "<ul type=\"circle\">\n<ul type=\"circle\">\n<li>\n<p>a</p>\n</li>\n</ul></ul>",
        "<p><span metadata=\"&#20013;\"><sup shift=\"-3\">a</sup></span><img src=\"p&amp;q\" "
        "char=\"*\"></p>",
    };
    for (const char* html : cases) {
        // The ring of the previous case has to go first, or its paragraphs would be lost when the
        // pointer is set to null.
        QVRingListDeleteAll(ring);
        ring = nullptr;
        ASSERT_TRUE(QVHtmlReadParagraphs(*made, reinterpret_cast<const uint8_t*>(html),
                                         std::strlen(html), true, false, ring));
        EXPECT_EQ(Html(false), html);
    }
}

// What an effective export writes reads back to paragraphs whose effective export is the same.
TEST_F(HtmlBuilt, EffectiveExportsReadBackToThemselves) {
    QVParagraphAttributeSet centred;
    centred.present[0] = kQVParagraphSetTextAlign | kQVParagraphSetListStyle;
    centred.packed = 1 | kQVListStyleUpperLatin << 2;
    Paragraph(&centred);
    QVCharacterAttributeSet styled;
    styled.present = kQVCharacterAttributeTextStyle | kQVCharacterAttributeTextColor;
    // Bold, condensed and underlined, with both 0x100 and 0x200 set. Each of those writes an i
    // tag, and reading i sets 0x100 alone, so it is the two exports that are compared and not the
    // paragraphs.
    styled.text_style = 0x1337;
    styled.text_color = 0xFF123456;
    Run("a", styled);
    Run("b");
    Paragraph(nullptr);
    Run("c");
    std::string first = Html(true);
    QVRingListDeleteAll(ring);
    ring = nullptr;
    // Reads the export as native bytes, with meta tags free to change the charset.
    ASSERT_TRUE(QVHtmlReadParagraphs(*made, reinterpret_cast<const uint8_t*>(first.data()),
                                     first.size(), false, true, ring));
    EXPECT_EQ(Html(true), first);
}

// A break copies the paragraph before it: a skip paragraph inside a list, without its index.
TEST_F(HtmlBuilt, BreaksCarryOnTheParagraphBeforeThem) {
    // The list starts at 3, which becomes the value of the first item. The break gives "b" the
    // same alignment but no index and no item of its own, and the next li has no value.
    const char* html = "<ol start=\"3\"><li><p align=\"center\">a<br>b</p></li><li>c</li></ol>";
    ASSERT_TRUE(QVHtmlReadParagraphs(*made, reinterpret_cast<const uint8_t*>(html),
                                     std::strlen(html), true, false, ring));
    EXPECT_EQ(Html(false),
              "<ol type=\"1\">\n<li value=\"3\"><p align=\"center\">a</p>\n<p "
              "align=\"center\">b</p>\n</li>\n<li>\n<p>c</p>\n</li>\n</ol>");
}

// An effective export writes every attribute the table marks, from the field's settings, and
// wraps every run in its font and shift tags.
TEST_F(HtmlBuilt, EffectiveExportWritesEveryMarkedAttribute) {
    Paragraph(nullptr);
    QVCharacterAttributeSet bold;
    bold.present = kQVCharacterAttributeTextStyle;
    bold.text_style = 0x57;
    Run("a", bold);
    QVCharacterAttributeSet raised;
    // The shift is marked in a second set of flags, apart from the one that marks the text style.
    raised.present2 = kQVCharacterAttributeTextShift;
    raised.text_shift = -2;
    Run("b", raised);
    // Font, size and colour depend on the field's settings, so the expected tag is built from what
    // the field reports instead of being spelled out.
    QVNameRef name = nullptr;
    uint16_t size = 0, style = 0;
    made->GetEffectiveTextAttributes(name, size, style);
    std::string font = "<font";
    // A missing or empty font name writes no face attribute; a size of 0 likewise writes no size.
    if (name != nullptr && QVStringGetLength(QVNameGetString(name)) != 0)
        font += " face=\"" + NativeOf(QVNameGetString(name)) + "\"";
    if (size != 0) font += " size=\"" + std::to_string(size) + "\"";
    font += " color=\"" + QVHtmlFormatColor(made->GetInheritedColorPixel(0)) + "\">";
    // "a" has no shift of its own, so it gets the field's 0, which is written as sub like a
    // positive shift; "b" has -2 and gets sup.
    EXPECT_EQ(Html(true),
              "<p align=\"left\" firstindent=\"0\" leftindent=\"0\" rightindent=\"0\" "
              "spaceabove=\"0\" spacebelow=\"0\" tabstops=\"\" tabalign=\"\" "
              "borderwidth=\"0\" bordercolor=\"#000000\" padding=\"0\" nohgrid novgrid "
              "wrap><b><sub shift=\"0\">" +
                  font + "a</font></sub></b><sup shift=\"-2\">" + font + "b</font></sup></p>");
}

// Every attribute the HTML form carries comes back as it was.
TEST_F(FieldHtmlTest, RoundTripsEveryAttributeItCarries) {
    TextParagraphs paragraphs;
    TextParagraph first;
    first.text_align = 2;
    first.first_indent = -12;
    first.left_indent = 30;
    first.right_indent = 4;
    first.space_above = 5;
    first.space_below = 6;
    first.background_color = 0x123456;
    TextRun font;
    font.text_font = "Times \xE9";
    font.text_size = 18;
    font.text_color = 0;
    font.background_color = 0xFFEEDD;
    AddRun(first, "plain ");
    AddRun(first, "font", font);
    AddRun(first, " bold", Style(0x57));
    // Bold with italic, box, 3D box, underline and strike all at once, so the nested tags have to
    // add up to the same word again.
    AddRun(first, " all", Style(0x3D57));
    AddRun(first, " thin", Style(0x1135));
    AddRun(first, " wide", Style(0x75));
    paragraphs.push_back(first);

    TextParagraph second;
    TextRun link = Style(0x4155);
    link.link_text = "http://x.test/?a=1&b=\"2\"";
    TextRun anchor;
    anchor.text_style = 0x57;
    anchor.link_text = "mark <here>";
    // A link without link text is written as an a tag with no attribute and has to come back as a
    // link.
    TextRun bare_link = Style(0x4055);
    TextRun image;
    image.image_source = "images/pic 1.png";
    TextRun raised;
    raised.text_shift = -7;
    AddRun(second, "link", link);
    AddRun(second, "anchor", anchor);
    AddRun(second, "bare", bare_link);
    AddRun(second, "ab", image);
    AddRun(second, "up", raised);
    // Mixes characters the markup needs for itself, a tab, one from beyond 0xFFFF and U+2028,
    // which must stay a character and not split the paragraph.
    AddRun(second, " <&>\"'\t\u00E9\u4E2D\U0001F600\u2028");
    paragraphs.push_back(second);

    TextParagraph item = Plain("item");
    item.list_style = 1;
    item.list_depth = 1;
    TextParagraph more = Plain("more");
    // Style 9 carries on the item before it without a marker of its own.
    more.list_style = 9;
    more.list_depth = 1;
    TextParagraph nested = Plain("nested");
    nested.list_style = 5;
    nested.list_depth = 2;
    TextParagraph roman = Plain("roman");
    // Same depth as the paragraph before but another style, so the inner list has to end and a new
    // one begin.
    roman.list_style = 8;
    roman.list_depth = 2;
    TextParagraph square = Plain("square");
    square.list_style = 3;
    square.list_depth = 1;
    square.text_align = 3;
    // The empty paragraph after the list has to survive as one, between the closing tags and
    // "end".
    paragraphs.insert(paragraphs.end(),
                      {item, more, nested, roman, square, Plain(""), Plain("end")});

    std::string html = Write(paragraphs);
    EXPECT_EQ(Describe(ReadUtf8(html)), Describe(paragraphs)) << html;
}

TEST_F(FieldHtmlTest, HostileMarkupIsReadWithinItsBytes) {
    // Nesting this deep must not use up the stack, and tags repeated without effect must leave a
    // single run.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<b>";
    EXPECT_EQ(Describe(ReadUtf8(deep + "x")), "(x|style=57)");
    // No list or item is ever closed, so the depth limit is passed early; each item still has to
    // give its own paragraph.
    std::string lists;
    for (int i = 0; i < 10000; ++i)
        lists += "<ol><li><p>x";
    EXPECT_EQ(ReadUtf8(lists).size(), 10000u);
    // Closing tags with nothing open must be passed over without adding a paragraph or a style.
    std::string closers;
    for (int i = 0; i < 10000; ++i)
        closers += "</b></ul></li></h1></pre>";
    EXPECT_EQ(Describe(ReadUtf8(closers + "y")), "y");
    for (const char* tail : {"<", "&", "&#", "&#x", "<a href=\"", "<a href='x",
                             "<p align=", "\xF0\x9F", "\xC3", "<img", "</"}) {
        // Each ends the input in the middle of something: the copy has nothing after it.
        std::string text = std::string("a") + tail;
        // A string keeps a zero byte after its text, which could hide a read one too far. The
        // vector ends with the last byte, so a memory checker can see it.
        std::vector<uint8_t> exact(text.begin(), text.end());
        TextParagraphs paragraphs = Read(exact.data(), exact.size(), true, false);
        EXPECT_FALSE(paragraphs.empty()) << tail;
    }
    // The fixed seed makes the generator give the same inputs on every run, so a failing round can
    // be repeated.
    std::mt19937 random(58);
    // Single characters, tag names, half references and lone UTF-8 bytes, which combine into both
    // valid and broken markup.
    const char* pieces[] = {"<",    ">",    "&",    ";",       "#",     "x",  "/",     "\"",
                            "'",    "=",    " ",    "\n",      "p",     "li", "ul",    "ol",
                            "b",    "font", "a",    "img",     "pre",   "br", "&amp;", "&#",
                            "\xC3", "\xA9", "\xF0", "size=+9", "type=A"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // Between 0 and 399 pieces. With none, the input is empty and its pointer may be null, and
        // the reader must still give at least one paragraph.
        int count = int(random() % 400);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % std::size(pieces)];
        std::vector<uint8_t> exact(text.begin(), text.end());
        for (bool utf8 : {false, true}) {
            TextParagraphs paragraphs = Read(exact.data(), exact.size(), utf8, !utf8);
            ASSERT_FALSE(paragraphs.empty());
            for (const TextParagraph& paragraph : paragraphs) {
                // Runs have to cover the text without gap or overlap: each starts where the sizes
                // before it add up to, so runs of 3 and 2 start at 0 and 3, and the total of 5 is
                // the text's length.
                int32_t at = 0;
                for (const TextRun& block : paragraph.blocks) {
                    EXPECT_EQ(block.index, at);
                    at += block.size;
                }
                if (!paragraph.blocks.empty()) {
                    EXPECT_EQ(size_t(at), paragraph.text.size());
                }
            }
        }
    }
}

TEST_F(FieldHtmlTest, TheFieldReadsAndWritesItsStrings) {
    QVField field;
    TextParagraph paragraph;
    AddRun(paragraph, "caf\u00E9 ");
    AddRun(paragraph, "\u4E2D", Style(0x57));
    QVAutoDataRef html;
    ASSERT_TRUE(
        field.ExportHtmlOf(TestRing({paragraph}).Get(), 0, kQVTextUnset, false, html.Out()));
    EXPECT_EQ(Written(html), "<p>caf&eacute; <b>&#20013;</b></p>");

    for (bool native : {true, false}) {
        QVAutoStringRef string;
        // The first string has just characters that fit in one byte; U+4E2D in the second does
        // not, so it can't be handed on as native text.
        std::u16string units =
            native ? U16("<p>caf\u00E9 <b>x</b></p>") : U16("<p>caf\u00E9 <b>\u4E2D</b></p>");
        ASSERT_TRUE(QVStringCreateWithChars(units.data(), units.size(), string.Out()));
        QVParagraph* ring = nullptr;
        ASSERT_TRUE(field.ImportHTMLText(string, ring));
        // Imported paragraphs have to belong to the field that read them.
        EXPECT_EQ(ring->GetParent(), &field);
        EXPECT_EQ(Describe(ParagraphsOf(ring)),
                  native ? "caf\u00E9 (x|style=57)" : "caf\u00E9 (\u4E2D|style=57)");
    }
}

}  // namespace
