// Paragraph attributes: the record's rules, the exchanged set, the stored block byte for byte
// against text_vectors.txt, list numbering over a ring and list labels.
#include "engine/text/paragraph_attributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/globals.h"
#include "engine/objects/io_primitives.h"
#include "engine/text/paragraph.h"
#include "tests/engine/objects/stream_vectors.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

std::string TextVector(const std::string& name) {
    // Read once, on the first call, and shared by the tests. The vectors are looked for beside the
    // source by way of __FILE__, so that path has to be valid from where the tests run; without a
    // directory in it the name is taken from the working directory.
    static const std::map<std::string, std::string> vectors = [] {
        std::string here = __FILE__;
        return ReadByteVectors(here.substr(0, here.find_last_of("/\\") + 1) + "text_vectors.txt");
    }();
    auto found = vectors.find(name);
    // An unknown name is a failure but not a fatal one: the caller gets an empty string and
    // carries on.
    EXPECT_NE(found, vectors.end()) << name;
    return found == vectors.end() ? std::string() : found->second;
}

// Keeps the global byte order switch set for the length of a test, as both saving and loading
// depend on it.
class ParagraphAttributesTest : public FoundationTest {
protected:
    // Stored numbers are big-endian, as engine open leaves the switch.
    void SetUp() override {
        FoundationTest::SetUp();
        // Saved after the base set-up and restored before the base tear-down, so tests of other
        // fixtures in the same process see the value they had.
        saved_swap_ = gQVSwapBytes;
        gQVSwapBytes = true;
    }
    void TearDown() override {
        gQVSwapBytes = saved_swap_;
        FoundationTest::TearDown();
    }

private:
    bool saved_swap_ = false;
};

// Static arrays, because an attribute set holds a pointer and a count and not the numbers; they
// have to outlive the set. There is one alignment for each stop.
const uint16_t kTabs[] = {20, 40, 100};
const uint32_t kTabAlignments[] = {0, 1, 2};

// Every attribute, as text_vectors.py's EVERY has them.
void SetEvery(QVParagraph& paragraph, QVStringRef metadata) {
    // Fills each item and marks it present, so that an item lost on the way through saving,
    // copying or exporting shows up in the bytes.
    QVParagraphAttributeSet set;
    set.present[0] = 0xFF;
    set.present[1] = 0xFF;
    // The third byte has three bits in use, 0x07, which the export test checks again.
    set.present[2] = kQVParagraphSetPadding | kQVParagraphSetMetadata | kQVParagraphSetListIndex;
    // Several small values share one number: the list style starts at bit 2 and the next value at
    // bit 6, so a style above 15 would run into it.
    set.packed = 1 | kQVListStyleDecimal << 2 | 1 << 6;
    set.switches = kQVParagraphSwitchVGrid | kQVParagraphSwitchHGrid | kQVParagraphSwitchDontWrap |
                   kQVParagraphSwitchHidden;
    set.border_width = 2;
    set.padding = 6;
    // Equal to the list indent below, so the stored slot comes out the same whichever of the two
    // is imported last.
    set.first_indent = -20;
    // Stored in the same slot: the last one imported holds.
    set.list_indent = -20;
    set.left_indent = 10;
    set.right_indent = 5;
    set.space_above = 3;
    set.space_below = 4;
    set.tab_count = 3;
    set.tabs = kTabs;
    set.tab_alignment_count = 3;
    set.tab_alignments = kTabAlignments;
    set.background_color = 0xFF102030;
    set.border_color = 0xFFFF0000;
    set.metadata = metadata;
    set.list_index = 7;
    Made(paragraph.ImportAttributes(set));
}

// Returns the stored block as bytes, so that two paragraphs can be compared through what they
// would write; a failed save is reported here.
std::string Save(const QVParagraph& paragraph, uint32_t version) {
    MemoryWriter out;
    Made(out.Get());
    EXPECT_EQ(paragraph.SaveAttributes(out.Get(), version), kQVIOStatusOk);
    return out.Bytes();
}

// Hands the status back instead of checking it, as damaged blocks are meant to fail. Whether the
// input was used up is told apart, since a reader that stops early could still report success.
QVIOStatus Load(QVParagraph& paragraph, const std::string& bytes, uint32_t version,
                bool& r_at_end) {
    MemoryReader in(bytes);
    Made(in.Get());
    QVIOStatus status = paragraph.LoadAttributes(in.Get(), version, false);
    r_at_end = in.AtEnd();
    return status;
}

TEST_F(ParagraphAttributesTest, BlocksMatchTheStoredLayoutAndReadBackTheSame) {
    QVAutoStringRef note = NativeString("note");
    // Versions on both sides of 7000, each with its own vector: the same attributes must give the
    // block that belongs to the version asked for.
    for (uint32_t version : {5500u, 6999u, 7000u, 8100u}) {
        SCOPED_TRACE(version);
        QVParagraph paragraph;
        SetEvery(paragraph, note);
        std::string bytes = Save(paragraph, version);
        EXPECT_EQ(Hex(bytes), Hex(TextVector("attributes-every-" + std::to_string(version))));
        // The size leaves out two bytes that the saved block has; a caller reserving room has to
        // add them.
        EXPECT_EQ(paragraph.GetAttributesSize(version) + 2, bytes.size());

        QVParagraph back;
        bool at_end = false;
        ASSERT_EQ(Load(back, bytes, version, at_end), kQVIOStatusOk);
        EXPECT_TRUE(at_end);
        // Saving again compares all the values at once; the getters below then show that the
        // values can be read and not just passed through.
        EXPECT_EQ(Hex(Save(back, version)), Hex(bytes));
        EXPECT_TRUE(back.IsHidden());
        EXPECT_EQ(back.GetListIndex(), 7u);
        EXPECT_EQ(back.GetMetadata(), paragraph.GetMetadata());
    }
    // A paragraph without any record still writes a block, which a reader has to find in its
    // place.
    QVParagraph plain;
    EXPECT_EQ(Hex(Save(plain, 7000)), Hex(TextVector("attributes-none-7000")));
}

TEST_F(ParagraphAttributesTest, ReadersTakeOlderAndLaterBlocks) {
    // An older writer's block stops after its lower flags' items.
    QVParagraph old;
    bool at_end = false;
    ASSERT_EQ(Load(old, TextVector("attributes-old-5500"), 5500, at_end), kQVIOStatusOk);
    EXPECT_TRUE(at_end);
    // Items in the block are read as usual; those it stops short of answer with their defaults
    // below: not hidden, index 0, empty metadata.
    EXPECT_EQ(old.GetLeftIndent(), 12);
    EXPECT_EQ(old.GetAttributes()->GetTextAlign(), 2u);
    EXPECT_FALSE(old.IsHidden());
    EXPECT_EQ(old.GetListIndex(), 0u);
    EXPECT_TRUE(QVStringIsEmpty(old.GetMetadata()));
    // The flag itself must stay clear, or a later use would look for alignments that were not
    // stored.
    EXPECT_FALSE(old.HasAttribute(kQVParagraphAttrTabAlign));

    // A later writer's additions are passed over.
    QVParagraph later;
    // Success is not enough here: the input must also be at its end, or whatever follows the block
    // would be read from the wrong place.
    ASSERT_EQ(Load(later, TextVector("attributes-unknown-tail-7000"), 7000, at_end), kQVIOStatusOk);
    EXPECT_TRUE(at_end);
    QVParagraph every;
    QVAutoStringRef note = NativeString("note");
    SetEvery(every, note);
    // The unknown tail is dropped and not kept: saving again gives the bytes of a paragraph that
    // had the known attributes alone.
    EXPECT_EQ(Hex(Save(later, 7000)), Hex(Save(every, 7000)));

    // Unlike an unknown tail, a block whose length does not agree with its items has to be
    // refused.
    for (const char* damaged : {"attributes-short-7000", "attributes-long-7000"}) {
        SCOPED_TRACE(damaged);
        QVParagraph paragraph;
        EXPECT_EQ(Load(paragraph, TextVector(damaged), 7000, at_end), kQVIOStatusError);
    }
}

TEST_F(ParagraphAttributesTest, ListStylesIndexesAndMetadataKeepTheirRules) {
    QVParagraph paragraph;
    // A first style gives depth 1 (stored 0); another style keeps the depth.
    ASSERT_TRUE(paragraph.SetListStyle(kQVListStyleDecimal));
    EXPECT_EQ(paragraph.GetListStyle(), uint32_t(kQVListStyleDecimal));
    EXPECT_EQ(paragraph.GetListDepth(), 0u);
    // Depth is kept less one, so this is the third level.
    Made(paragraph.EnsureAttributes())->SetListDepthBits(2);
    ASSERT_TRUE(paragraph.SetListStyle(kQVListStyleDisc));
    EXPECT_EQ(paragraph.GetListDepth(), 2u);
    // Style 0 clears style and depth, and the emptied record can go.
    ASSERT_TRUE(paragraph.SetListStyle(kQVListStyleNone));
    EXPECT_EQ(paragraph.GetListStyle(), 0u);
    // The record is empty but still there; it goes with the next call, not by itself.
    EXPECT_EQ(paragraph.GetAttributes()->flags, 0u);
    paragraph.DropEmptyAttributes();
    EXPECT_FALSE(paragraph.HasAttributes());

    // Held in 16 bits: 70000 becomes the largest value, 65535, where plain truncation would give
    // 4464.
    ASSERT_TRUE(paragraph.SetListIndex(70000));
    EXPECT_EQ(paragraph.GetListIndex(), 65535u);
    // Zero means no index, so the flag is cleared and no 0 is stored.
    ASSERT_TRUE(paragraph.SetListIndex(0));
    EXPECT_FALSE(paragraph.HasAttribute(kQVParagraphAttrListIndex));

    ASSERT_TRUE(paragraph.SetMetadata(NativeString("m")));
    QVParagraph other;
    ASSERT_TRUE(other.SetMetadata(NativeString("m")));
    EXPECT_EQ(paragraph.GetMetadata(), other.GetMetadata());
    // As with index 0, an empty string removes the attribute.
    ASSERT_TRUE(paragraph.SetMetadata(kQVEmptyString));
    EXPECT_FALSE(paragraph.HasAttribute(kQVParagraphAttrMetadata));

    // An empty set leaves no record.
    ASSERT_TRUE(paragraph.ImportAttributes(QVParagraphAttributeSet()));
    EXPECT_FALSE(paragraph.HasAttributes());

    // A value outside the styles, so the first turn, for style 0, passes only if the function
    // writes its result.
    uint32_t style = 99;
    // Walks the styles as consecutive numbers from 0 to the last; a style added after
    // kQVListStyleSkip would go unchecked.
    for (uint32_t s = 0; s <= kQVListStyleSkip; ++s) {
        ASSERT_TRUE(QVListStyleFromName(NativeString(QVListStyleName(s)), style));
        EXPECT_EQ(style, s);
    }
    EXPECT_TRUE(QVListStyleFromName(NativeString("Upper Roman"), style));
    EXPECT_EQ(style, uint32_t(kQVListStyleUpperRoman));
    EXPECT_FALSE(QVListStyleFromName(NativeString("bullet"), style));
}

TEST_F(ParagraphAttributesTest, CopiesAreDeepAndSetsCarryEveryValue) {
    QVAutoStringRef note = NativeString("note");
    QVParagraph every;
    SetEvery(every, note);
    QVParagraph copy;
    Made(copy.CopyAttributes(every));
    // Different arrays, so freeing one record cannot take the other's stops with it.
    ASSERT_NE(copy.GetAttributes()->tabs, every.GetAttributes()->tabs);
    EXPECT_EQ(Hex(Save(copy, 8100)), Hex(Save(every, 8100)));
    // The source goes first and the copy is read afterwards; a shared array would now be freed
    // memory.
    every.FreeAttributes();
    EXPECT_EQ(copy.GetAttributes()->tabs[2], 100);
    // Alignments that memory could not hold are left unset; here they are copied.
    ASSERT_TRUE(copy.HasAttribute(kQVParagraphAttrTabAlign));
    EXPECT_EQ(copy.GetAttributes()->tab_alignments[1], 1u);

    QVParagraphAttributeSet set;
    copy.ExportAttributes(set);
    EXPECT_EQ(set.present[0], 0xFF);
    EXPECT_EQ(set.present[1], 0xFF);
    EXPECT_EQ(set.present[2], 0x07);
    // The list indent goes out as the magnitude of the shared slot.
    EXPECT_EQ(set.list_indent, 20);
    // The first indent keeps its sign: one slot holding -20 goes out as 20 for the list and -20
    // here.
    EXPECT_EQ(set.first_indent, -20);
    EXPECT_EQ(set.packed, uint32_t(1 | kQVListStyleDecimal << 2 | 1 << 6));
    EXPECT_NE(set.switches & kQVParagraphSwitchHidden, 0);
    QVParagraph again;
    ASSERT_TRUE(again.ImportAttributes(set));
    // Compares which attributes are set, not their values.
    EXPECT_EQ(again.GetAttributes()->flags, copy.GetAttributes()->flags);
}

TEST_F(ParagraphAttributesTest, LabelsOfEachStyle) {
    const struct {
        uint32_t style;
        // Latin labels have no zero digit: 26 is "z", 27 is 26 + 1 and so "aa", 702 is 26 * 26 +
        // 26 and so "zz", and 703 needs a third letter. Number 0 has neither letters nor numerals
        // and leaves the bare full stop. Roman thousands stop at four, so 5000 reads "mmmm.".
        uint32_t number;
        const char* label;
    } kCases[] = {
        {kQVListStyleDecimal, 1, "1."},          {kQVListStyleDecimal, 0, "0."},
        {kQVListStyleDecimal, 123, "123."},      {kQVListStyleLowerLatin, 1, "a."},
        {kQVListStyleLowerLatin, 26, "z."},      {kQVListStyleLowerLatin, 27, "aa."},
        {kQVListStyleLowerLatin, 52, "az."},     {kQVListStyleLowerLatin, 702, "zz."},
        {kQVListStyleLowerLatin, 703, "aaa."},   {kQVListStyleUpperLatin, 28, "AB."},
        {kQVListStyleLowerLatin, 0, "."},        {kQVListStyleLowerRoman, 1994, "mcmxciv."},
        {kQVListStyleLowerRoman, 5000, "mmmm."}, {kQVListStyleUpperRoman, 49, "XLIX."},
        {kQVListStyleUpperRoman, 0, "."},
    };
    for (const auto& c : kCases) {
        char buffer[kQVListLabelBufferSize];
        uint32_t length = QVListFormatLabel(c.style, c.number, buffer);
        // The string is built from the returned length and does not count on a closing zero in the
        // buffer.
        EXPECT_EQ(std::string(buffer, length), c.label) << c.style << " " << c.number;
    }
    EXPECT_EQ(QVListBulletChar(kQVListStyleDisc, false), 149u);
    EXPECT_EQ(QVListBulletChar(kQVListStyleDisc, true), 0x2022u);
    EXPECT_EQ(QVListBulletChar(kQVListStyleCircle, true), 0x25E6u);
    EXPECT_EQ(QVListBulletChar(kQVListStyleSquare, true), 0x25AAu);
}

// A ring of paragraphs from "style:depth" words ("-" none, "d" decimal, "s" skip, "c" circle,
// "d:1#10" a list index), and the labels they get.
std::string Numbers(const std::vector<std::string>& words) {
    QVParagraph* head = nullptr;
    // Takes the head by reference: it is null now and is set by the first append. The ring is
    // freed however the function is left.
    QVScopeExit free_ring([&] { QVRingListDeleteAll(head); });
    for (const std::string& word : words) {
        auto paragraph = new QVParagraph;
        QVRingListAppend(paragraph, head);
        if (word == "-") continue;
        uint32_t style = word[0] == 'd'   ? kQVListStyleDecimal
                         : word[0] == 's' ? kQVListStyleSkip
                                          : kQVListStyleCircle;
        Made(paragraph->SetListStyle(style));
        // Set after the style, because a first style puts the depth at 0. The digit counts from 1
        // and the stored depth from 0, so "d:2" stores 1; one digit is read.
        Made(paragraph->EnsureAttributes())->SetListDepthBits(uint32_t(word[2] - '1'));
        size_t hash = word.find('#');
        if (hash != std::string::npos) {
            // The digits after the hash, up to the end of the word, as in "d:1#10".
            Made(paragraph->SetListIndex(uint32_t(std::stoul(word.substr(hash + 1)))));
        }
    }
    std::string out;
    QVRingListEach(head, [&](QVParagraph* paragraph) {
        if (!out.empty()) out += ' ';
        out += paragraph->GetListStyle() == kQVListStyleNone
                   ? "-"
                   : std::to_string(paragraph->GetListNumber(head));
        return true;
    });
    return out;
}

TEST_F(ParagraphAttributesTest, ListItemsNumberBackToTheirListsStart) {
    const struct {
        // Deeper items are passed over, so the last of "1 2 1 2 3" goes on from 2. A skip item
        // repeats the number before it and is not counted. An index of 10 restarts the count
        // there, making the next item 11, and a paragraph outside any list ends the run.
        std::vector<std::string> paragraphs;
        const char* numbers;
    } kCases[] = {
        {{"d:1", "d:1", "d:2", "d:2", "d:1"}, "1 2 1 2 3"},
        {{"d:1", "s:1", "d:1"}, "1 1 2"},
        {{"d:1#10", "d:1"}, "10 11"},
        {{"d:1", "d:1", "-", "d:1"}, "1 2 - 1"},
        // Another style at the same depth starts again.
        {{"d:1", "c:1", "d:1"}, "1 1 1"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Numbers(c.paragraphs), c.numbers);
}

}  // namespace
