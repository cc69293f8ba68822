// Paragraph lists to rings and back keep the text, the runs and the attributes both hold.
#include "engine/text/paragraph_bridge.h"

#include <gtest/gtest.h>

#include "tests/engine/text/text_record_fixture.h"

namespace {

using ParagraphBridgeTest = TextRecordTest;

// Three paragraphs go through the ring: one with three styled runs, one plain and one empty. The
// source list is never changed after it is built, so it serves as the expected value at the end.
TEST_F(ParagraphBridgeTest, ListsGoToRingsAndBackUnchanged) {
    QVTextParagraph first;
    first.text = u"plain bold \u2192 link";
    QVTextRun plain;
    plain.size = 6;
    QVTextRun bold;
    bold.index = 6;
    bold.size = 7;
    bold.text_style = 0x57;
    bold.text_font = "Arial";
    bold.text_size = 18;
    bold.text_color = 0xFF0080;
    bold.background_color = 0x102030;
    bold.text_shift = -2;
    QVTextRun link;
    link.index = 13;
    link.size = 4;
    link.link_text = "target";
    first.blocks = {plain, bold, link};
    first.text_align = 1;
    first.first_indent = -20;
    first.left_indent = 10;
    first.right_indent = 4;
    first.space_above = 3;
    first.space_below = 5;
    first.list_style = 4;
    first.list_depth = 2;
    first.background_color = 0xABCDEF;
    first.direction = 1;
    QVTextParagraph second;
    second.text = u"second";
    second.ResetBlocks();
    QVTextParagraph empty;
    empty.ResetBlocks();
    QVParagraphList list = {first, second, empty};

    QVParagraph* ring = nullptr;
    ASSERT_TRUE(QVParagraphRingFromList(list, nullptr, ring));
    int count = 0;
    QVRingListEach(ring, [&](QVParagraph* paragraph) {
        ++count;
        // Each block must start where the one before it ended. For the first paragraph next runs
        // 0, 6, 13, 17, and the last value must be the paragraph's length.
        int32_t next = 0;
        QVRingListEach(paragraph->GetBlocks(), [&](QVBlock* block) {
            EXPECT_EQ(block->GetIndex(), next);
            next += block->GetSize();
            return true;
        });
        EXPECT_EQ(next, paragraph->GetLength());
        return true;
    });
    EXPECT_EQ(count, 3);
    // The ring counts depth one lower than the list does: list_depth 2 reads as 1 here and must
    // come back as 2.
    EXPECT_EQ(ring->GetListDepth(), 1u);
    QVParagraphList back;
    ASSERT_TRUE(QVParagraphListFromRing(ring, back));
    // The ring goes before the comparison, so the list read back has to stand without it, and a
    // size mismatch below cannot leave the ring allocated.
    QVRingListDeleteAll(ring);
    // This has to be fatal, because the loop indexes back with the size of list.
    ASSERT_EQ(back.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].text, list[i].text);
        ASSERT_EQ(back[i].blocks.size(), list[i].blocks.size());
        for (size_t j = 0; j < list[i].blocks.size(); ++j) {
            const QVTextRun& a = back[i].blocks[j];
            const QVTextRun& b = list[i].blocks[j];
            EXPECT_EQ(a.index, b.index);
            EXPECT_EQ(a.size, b.size);
            EXPECT_TRUE(a.SameStyle(b)) << j;
        }
        EXPECT_EQ(back[i].text_align, list[i].text_align);
        EXPECT_EQ(back[i].first_indent, list[i].first_indent);
        EXPECT_EQ(back[i].left_indent, list[i].left_indent);
        EXPECT_EQ(back[i].right_indent, list[i].right_indent);
        EXPECT_EQ(back[i].space_above, list[i].space_above);
        EXPECT_EQ(back[i].space_below, list[i].space_below);
        EXPECT_EQ(back[i].list_style, list[i].list_style);
        EXPECT_EQ(back[i].list_depth, list[i].list_depth);
        EXPECT_EQ(back[i].background_color, list[i].background_color);
        EXPECT_EQ(back[i].direction, list[i].direction);
    }
}

}  // namespace
