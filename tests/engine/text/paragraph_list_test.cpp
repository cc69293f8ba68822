// Paragraphs of styled runs: normalising the runs, editing ranges across paragraphs, and the
// packed form read back exactly, with malformed packed data refused.
#include "engine/text/paragraph_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "tests/engine/platform/clipboard_bytes.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

// A run over `size` units, bold when `bold`.
QVTextRun Block(int32_t index, int32_t size, bool bold = false) {
    QVTextRun block;
    block.index = index;
    block.size = size;
    if (bold) block.text_style = 0x57;
    return block;
}

// "text|bbb..": the paragraph's text and, after a bar, one letter per unit saying its run's
// style (p plain, b bold); runs change where the letter changes or at a space.
std::string Describe(const QVTextParagraph& paragraph) {
    std::string out(paragraph.text.begin(), paragraph.text.end());
    out += '|';
    for (size_t i = 0; i < paragraph.blocks.size(); ++i) {
        const QVTextRun& block = paragraph.blocks[i];
        if (i != 0) out += ' ';
        out += std::string(size_t(block.size), block.text_style ? 'b' : 'p');
        if (block.size == 0) out += block.text_style ? "B" : "P";
    }
    return out;
}

std::string Describe(const QVParagraphList& paragraphs) {
    std::string out;
    for (size_t i = 0; i < paragraphs.size(); ++i)
        out += (i == 0 ? "" : " / ") + Describe(paragraphs[i]);
    return out;
}

// "ab" plain, "cd" bold / "ef" plain.
QVParagraphList TwoParagraphs() {
    QVParagraphList list(2);
    list[0].text = u"abcd";
    list[0].blocks = {Block(0, 2), Block(2, 2, true)};
    list[1].text = u"ef";
    list[1].ResetBlocks();
    return list;
}

using ParagraphTest = FoundationTest;

TEST_F(ParagraphTest, NormalizingJoinsEqualNeighboursAndDropsEmptyRuns) {
    const struct {
        const char* what;
        std::u16string text;
        std::vector<QVTextRun> blocks;
        const char* expected;
    } cases[] = {
        {"no runs get one plain run", u"abc", {}, "abc|ppp"},
        {"equal neighbours join", u"abc", {Block(0, 1), Block(1, 2)}, "abc|ppp"},
        {"different styles stay apart", u"abc", {Block(0, 1), Block(1, 2, true)}, "abc|p bb"},
        {"an empty run between equal ones goes and they join",
         u"abc",
         {Block(0, 1, true), Block(1, 0), Block(1, 2, true)},
         "abc|bbb"},
        {"an empty paragraph keeps one run with its style", u"", {Block(0, 0, true)}, "|B"},
    };
    for (const auto& c : cases) {
        QVTextParagraph paragraph;
        paragraph.text = c.text;
        paragraph.blocks = c.blocks;
        paragraph.NormalizeBlocks();
        EXPECT_EQ(Describe(paragraph), c.expected) << c.what;
        int32_t next = 0;
        for (const QVTextRun& block : paragraph.blocks) {
            EXPECT_EQ(block.index, next) << c.what;
            next += block.size;
        }
        EXPECT_EQ(next, paragraph.GetLength()) << c.what;
    }
}

TEST_F(ParagraphTest, SameStyleComparesEveryAttributeButTheRange) {
    QVTextRun a = Block(0, 3), b = Block(5, 1);
    EXPECT_TRUE(a.SameStyle(b));
    b.link_text = "x";
    EXPECT_FALSE(a.SameStyle(b));
    b = Block(0, 3);
    b.text_shift = 0;  // present, even at 0, differs from absent
    EXPECT_FALSE(a.SameStyle(b));
}

TEST_F(ParagraphTest, EditingRangesAcrossParagraphs) {
    const struct {
        const char* what;
        int32_t start, end;
        const char* copied;
        const char* after_delete;
    } cases[] = {
        {"inside one run", 0, 1, "a|p", "bcd|p bb / ef|pp"},
        {"across a run boundary", 1, 3, "bc|p b", "ad|p b / ef|pp"},
        {"across the line break", 3, 6, "d|b / e|p", "abcf|pp b p"},
        {"ending just after the line break", 4, 5, "|B / |P", "abcdef|pp bb pp"},
        {"an empty range keeps the run it lies in", 3, 3, "|B", "abcd|pp bb / ef|pp"},
        {"past the end stops at the end", 5, 999, "ef|pp", "abcd|pp bb / |P"},
    };
    for (const auto& c : cases) {
        QVParagraphList list = TwoParagraphs();
        EXPECT_EQ(Describe(QVParagraphListCopyRange(list, c.start, c.end)), c.copied) << c.what;
        QVParagraphListDeleteRange(list, c.start, c.end);
        EXPECT_EQ(Describe(list), c.after_delete) << c.what;
    }
}

TEST_F(ParagraphTest, InsertingPiecesJoinsTheFirstAndLastToTheParagraphThere) {
    QVParagraphList list = TwoParagraphs();
    QVParagraphList pieces = QVParagraphListFromText(u"X\nY");
    // Into the bold run: "abc" + "X" / "Y" + "d".
    EXPECT_EQ(QVParagraphListInsert(list, 3, pieces), 6);
    EXPECT_EQ(Describe(list), "abcX|pp b p / Yd|p b / ef|pp");
    EXPECT_EQ(QVParagraphListCountChars(list), 11);
    // A single piece stays in its paragraph.
    EXPECT_EQ(QVParagraphListInsert(list, 9, QVParagraphListFromText(u"!")), 10);
    EXPECT_EQ(Describe(list[2]), "e!f|ppp");
}

TEST_F(ParagraphTest, TypedTextTakesTheStyleOfTheRunBeforeIt) {
    QVTextParagraph paragraph = TwoParagraphs()[0];
    paragraph.InsertText(2, u"x");  // at the boundary: the plain run before
    EXPECT_EQ(Describe(paragraph), "abxcd|ppp bb");
    paragraph.InsertText(5, u"y");  // at the end: the bold run
    EXPECT_EQ(Describe(paragraph), "abxcdy|ppp bbb");
    paragraph.InsertText(0, u"z");  // at the start: the first run
    EXPECT_EQ(Describe(paragraph), "zabxcdy|pppp bbb");
}

TEST_F(ParagraphTest, LocatingOffsetsCountsOneBreakPerParagraph) {
    QVParagraphList list = TwoParagraphs();
    const struct {
        int32_t offset, paragraph, inside;
    } cases[] = {{0, 0, 0}, {4, 0, 4}, {5, 1, 0}, {7, 1, 2}, {100, 1, 2}};
    for (const auto& c : cases) {
        int32_t paragraph = -1, inside = -1;
        QVParagraphListLocate(list, c.offset, paragraph, inside);
        EXPECT_EQ(paragraph, c.paragraph) << c.offset;
        EXPECT_EQ(inside, c.inside) << c.offset;
    }
    EXPECT_EQ(QVParagraphListStartOf(list, 1), 5);
}

TEST_F(ParagraphTest, TextCutsIntoParagraphsAtLineFeedsAndParagraphSeparators) {
    EXPECT_EQ(Describe(QVParagraphListFromText(u"")), "|P");
    EXPECT_EQ(Describe(QVParagraphListFromText(u"a\n")), "a|p / |P");
    EXPECT_EQ(Describe(QVParagraphListFromText(u"a\u2029b\nc")), "a|p / b|p / c|p");
}

QVParagraphList EveryAttribute() {
    QVParagraphList list(3);
    QVTextParagraph& p = list[0];
    p.text = u"h\u00E9llo \U0001F600";
    p.text_align = 2;
    p.first_indent = -12;
    p.left_indent = 3;
    p.right_indent = 4;
    p.space_above = 5;
    p.space_below = 6;
    p.list_style = 4;
    p.list_depth = 3;
    p.background_color = 0x102030;
    p.direction = 1;
    QVTextRun first = Block(0, 2);
    first.text_font = "Courier New";
    first.text_size = 14;
    first.text_style = 0x1157;
    first.text_color = 0xFF0000;
    first.background_color = 0x00FF00;
    first.text_shift = -3;
    first.link_text = "go \xE9";
    first.image_source = "logo.png";
    QVTextRun second = Block(2, p.GetLength() - 2);
    second.text_shift = 2;
    p.blocks = {first, second};
    list[1].text = u"";  // plain, no runs
    list[2].text = u"tail";
    list[2].ResetBlocks();
    return list;
}

bool Equal(const QVTextParagraph& a, const QVTextParagraph& b) {
    if (a.text != b.text || a.text_align != b.text_align || a.first_indent != b.first_indent ||
        a.left_indent != b.left_indent || a.right_indent != b.right_indent ||
        a.space_above != b.space_above || a.space_below != b.space_below ||
        a.list_style != b.list_style || a.list_depth != b.list_depth ||
        a.background_color != b.background_color || a.direction != b.direction ||
        a.blocks.size() != b.blocks.size())
        return false;
    for (size_t i = 0; i < a.blocks.size(); ++i)
        if (!a.blocks[i].SameStyle(b.blocks[i]) || a.blocks[i].index != b.blocks[i].index ||
            a.blocks[i].size != b.blocks[i].size)
            return false;
    return true;
}

std::string Pack(const QVParagraphList& list) {
    QVAutoDataRef data;
    if (!QVStyledTextPack(list, data.Out())) return "";
    return Bytes(data);
}

TEST_F(ParagraphTest, PackedTextReadsBackWithEveryAttribute) {
    QVParagraphList list = EveryAttribute();
    QVAutoDataRef data(MakeData(Pack(list)));
    QVParagraphList back;
    ASSERT_TRUE(QVStyledTextUnpack(data, back));
    ASSERT_EQ(back.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_TRUE(Equal(back[i], list[i])) << "paragraph " << i;
    // An empty list packs too.
    QVAutoDataRef empty(MakeData(Pack({})));
    back = list;
    ASSERT_TRUE(QVStyledTextUnpack(empty, back));
    EXPECT_TRUE(back.empty());
}

// Little-endian 32 and 16 bits.
std::string U32(uint32_t v) {
    return Le32(v);
}
std::string U16(uint16_t v) {
    return std::string{char(v), char(v >> 8)};
}

// A packed list of one paragraph of the units with its runs and the rest given raw.
std::string OneParagraph(const std::u16string& text, const std::string& mask_and_values,
                         const std::string& runs) {
    std::string out = std::string("ZQST\x01", 5) + U32(1) + U32(uint32_t(text.size()));
    for (char16_t unit : text)
        out += U16(uint16_t(unit));
    return out + mask_and_values + runs;
}

TEST_F(ParagraphTest, MalformedPackedDataIsRefusedAndChangesNothing) {
    const std::string plain = U16(0) + std::string(1, '\xFF');  // no attributes, direction -1
    const std::string one_run = U32(1) + U32(0) + U32(2) + std::string(1, '\0');
    const std::string good = OneParagraph(u"ab", plain, one_run);
    {
        QVAutoDataRef data(MakeData(good));
        QVParagraphList back;
        ASSERT_TRUE(QVStyledTextUnpack(data, back)) << "the well-formed base of the cases";
    }
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"another format", "ZQSX" + good.substr(4)},
        {"a later version", std::string("ZQST\x02", 5) + good.substr(5)},
        {"more paragraphs than the rest can hold", "ZQST\x01" + U32(0x10000000) + good.substr(9)},
        {"more units than the rest holds", std::string("ZQST\x01", 5) + U32(1) + U32(1000)},
        {"a line feed inside a paragraph", OneParagraph(u"a\n", plain, one_run)},
        {"a paragraph separator inside a paragraph", OneParagraph(u"a\u2029", plain, one_run)},
        {"an unknown attribute bit", OneParagraph(u"ab", U16(0x8000) + "\xFF", one_run)},
        {"an alignment past justify", OneParagraph(u"ab", U16(1) + "\x04\xFF", one_run)},
        {"a direction of 2", OneParagraph(u"ab", U16(0) + "\x02", one_run)},
        {"a colour beyond 24 bits",
         OneParagraph(u"ab", U16(0x100) + U32(0x1000000) + "\xFF", one_run)},
        {"runs that stop short of the end",
         OneParagraph(u"ab", plain, U32(1) + U32(0) + U32(1) + std::string(1, '\0'))},
        {"runs that go past the end",
         OneParagraph(u"ab", plain, U32(1) + U32(0) + U32(3) + std::string(1, '\0'))},
        {"a run that does not start where the last ended",
         OneParagraph(u"ab", plain,
                      U32(2) + U32(0) + U32(1) + std::string(1, '\0') + U32(0) + U32(1) +
                          std::string(1, '\0'))},
        {"a negative run size", OneParagraph(u"ab", plain,
                                             U32(2) + U32(0) + U32(3) + std::string(1, '\0') +
                                                 U32(3) + U32(0xFFFFFFFF) + std::string(1, '\0'))},
        {"a font name longer than the rest",
         OneParagraph(u"ab", plain, U32(1) + U32(0) + U32(2) + "\x01" + U32(50) + "Ar")},
        {"more runs than the rest can hold", OneParagraph(u"ab", plain, U32(0x7FFFFFFF))},
        {"a byte after the end", good + "!"},
    };
    for (const auto& c : cases) {
        QVAutoDataRef data(MakeData(c.bytes));
        QVParagraphList back = TwoParagraphs();
        EXPECT_FALSE(QVStyledTextUnpack(data, back)) << c.what;
        EXPECT_EQ(Describe(back), Describe(TwoParagraphs())) << c.what;
    }
    // Every cut of well-formed data is refused as well.
    std::string full = Pack(EveryAttribute());
    for (size_t length = 0; length < full.size(); ++length) {
        QVAutoDataRef data(MakeData(full.substr(0, length)));
        QVParagraphList back;
        EXPECT_FALSE(QVStyledTextUnpack(data, back)) << "cut at " << length;
    }
    QVParagraphList back;
    EXPECT_FALSE(QVStyledTextUnpack(nullptr, back));
}

}  // namespace
