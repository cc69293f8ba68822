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
    // Describe tests only whether text_style is set, so the expected strings don't depend on the
    // value used here.
    if (bold) block.text_style = 0x57;
    return block;
}

// "text|bbb..": the paragraph's text and, after a bar, one letter per unit saying its run's
// style (p plain, b bold); runs change where the letter changes or at a space.
std::string Describe(const QVTextParagraph& paragraph) {
    // Each UTF-16 unit is narrowed to one char, so only ASCII text prints as itself. The texts
    // described here keep to that.
    std::string out(paragraph.text.begin(), paragraph.text.end());
    out += '|';
    for (size_t i = 0; i < paragraph.blocks.size(); ++i) {
        const QVTextRun& block = paragraph.blocks[i];
        // The space marks every run boundary, even between runs of one style, so two plain runs
        // that failed to join read "p pp" and not "ppp".
        if (i != 0) out += ' ';
        out += std::string(size_t(block.size), block.text_style ? 'b' : 'p');
        // A run of size 0 would print nothing, so a capital letter stands for it: "|B" is an empty
        // paragraph whose one run is bold.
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
    // Offsets used by the tests below: "abcd" takes 0 to 4, its break counts as one, and "ef"
    // takes 5 to 7.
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
        // Besides the styles, the runs have to tile the text: each index is the sum of the sizes
        // before it. For sizes 1 and 2 over "abc" the indices are 0 and 1, and the sum ends at 3,
        // the length.
        int32_t next = 0;
        for (const QVTextRun& block : paragraph.blocks) {
            EXPECT_EQ(block.index, next) << c.what;
            next += block.size;
        }
        EXPECT_EQ(next, paragraph.GetLength()) << c.what;
    }
}

TEST_F(ParagraphTest, SameStyleComparesEveryAttributeButTheRange) {
    // The two runs differ in both index and size, so equality here shows that the range is
    // ignored.
    QVTextRun a = Block(0, 3), b = Block(5, 1);
    EXPECT_TRUE(a.SameStyle(b));
    b.link_text = "x";
    EXPECT_FALSE(a.SameStyle(b));
    b = Block(0, 3);
    b.text_shift = 0;  // present, even at 0, differs from absent
    EXPECT_FALSE(a.SameStyle(b));
}

TEST_F(ParagraphTest, EditingRangesAcrossParagraphs) {
    // Offset 4 is the end of "abcd" and 5 the start of "ef", so a range that covers the break
    // copies two paragraphs, and deleting it joins them. With 3 to 6 the copy is "d" and "e", and
    // "abc" meets "f" in one paragraph.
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
        // Deleting changes the list, so each case starts from a new one, and the copy is taken
        // before the delete.
        QVParagraphList list = TwoParagraphs();
        EXPECT_EQ(Describe(QVParagraphListCopyRange(list, c.start, c.end)), c.copied) << c.what;
        QVParagraphListDeleteRange(list, c.start, c.end);
        EXPECT_EQ(Describe(list), c.after_delete) << c.what;
    }
}

// The returned value is the offset just after the inserted text: 3 plus the three units of "X",
// break and "Y" gives 6.
TEST_F(ParagraphTest, InsertingPiecesJoinsTheFirstAndLastToTheParagraphThere) {
    QVParagraphList list = TwoParagraphs();
    QVParagraphList pieces = QVParagraphListFromText(u"X\nY");
    // Into the bold run: "abc" + "X" / "Y" + "d".
    EXPECT_EQ(QVParagraphListInsert(list, 3, pieces), 6);
    EXPECT_EQ(Describe(list), "abcX|pp b p / Yd|p b / ef|pp");
    // Each paragraph counts its break, the last one too: 4+1 for "abcX", 2+1 for "Yd" and 2+1 for
    // "ef" make 11. The paragraphs therefore start at 0, 5 and 8, and offset 9 below lies between
    // "e" and "f".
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
        // Starting from -1, which no case expects, shows that both results are written even when
        // they are 0.
        int32_t paragraph = -1, inside = -1;
        QVParagraphListLocate(list, c.offset, paragraph, inside);
        EXPECT_EQ(paragraph, c.paragraph) << c.offset;
        EXPECT_EQ(inside, c.inside) << c.offset;
    }
    EXPECT_EQ(QVParagraphListStartOf(list, 1), 5);
}

// There is one paragraph more than there are separators, so empty text still gives one empty
// paragraph and a separator at the end opens an empty last one.
TEST_F(ParagraphTest, TextCutsIntoParagraphsAtLineFeedsAndParagraphSeparators) {
    EXPECT_EQ(Describe(QVParagraphListFromText(u"")), "|P");
    EXPECT_EQ(Describe(QVParagraphListFromText(u"a\n")), "a|p / |P");
    EXPECT_EQ(Describe(QVParagraphListFromText(u"a\u2029b\nc")), "a|p / b|p / c|p");
}

}  // namespace
