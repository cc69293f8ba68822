// Paragraphs: runs that tile the text through random edits, the edge cases of splitting,
// typing and deleting, and the stored record byte for byte against text_vectors.txt.
#include "engine/text/paragraph.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/objects/visitor.h"
#include "engine/text/field.h"
#include "tests/engine/text/text_record_fixture.h"

namespace {

// The tests change paragraphs that stay in owned_ until teardown. A paragraph that a split or
// typed line break adds to an owned paragraph's ring is freed along with that ring, so it must not
// be put in owned_ as well.
class ParagraphRingTest : public TextRecordTest {
protected:
    // A paragraph of runs given as (text, size) pieces: size 0 is a plain run, another size
    // the run's own text size.
    QVParagraph* Make(const std::vector<std::pair<std::u16string, uint16_t>>& pieces) {
        auto paragraph = new QVParagraph;
        // Handed over before the first check, so the paragraph is freed even when a later step
        // fails.
        owned_.push_back(paragraph);
        for (const auto& [units, size] : pieces) {
            QVBlock* run = paragraph->AppendText(Text(units));
            Made(run != nullptr);
            // A piece of size 0 gets no size attribute at all, and SizeOf reports that absence as
            // 0 again.
            if (size != 0) Made(run->SetTextSize(size));
            // The next piece gets a run of its own even when this one is empty.
            if (units.empty() && run != nullptr) {
                // An empty run placed at the end of the text keeps the tiling intact: it starts at
                // the current length and covers nothing.
                auto after = new QVBlock;
                paragraph->AppendBlock(after);
                after->SetRange(paragraph->GetLength(), 0);
            }
        }
        return paragraph;
    }
    void TearDown() override {
        // Rings are deleted whole, so no two entries may share a ring by now. The base teardown
        // comes last, after the paragraphs are gone.
        for (QVParagraph* paragraph : owned_)
            QVRingListDeleteAll(paragraph);
        TextRecordTest::TearDown();
    }

    // One entry per ring, freed in TearDown. A paragraph that stands outside these rings, such as
    // a copied range, has to be deleted by the test that made it.
    std::vector<QVParagraph*> owned_;
};

std::u16string Units(QVStringRef text) {
    std::u16string units;
    for (uint32_t i = 0; i < QVStringGetLength(text); ++i)
        units += QVStringGetCharAtIndex(text, i);
    return units;
}

// Returns 0 when the run has no size of its own, so a run with an explicit size of 0 would look
// the same as a plain one.
uint16_t SizeOf(const QVBlock* run) {
    uint16_t size = 0;
    return run->GetTextSize(size) ? size : 0;
}

// "text|runs": each run as its own size (0 plain) and its length, "12:3 0:0 ...".
std::string Show(const QVParagraph& paragraph) {
    std::u16string units = Units(paragraph.GetText());
    std::string out(units.begin(), units.end());
    out += '|';
    bool first = true;
    QVRingListEach(paragraph.GetBlocks(), [&](QVBlock* run) {
        // Lengths are written as numbers, so empty runs show up as well: "ab|10:2 0:0" ends in an
        // empty plain run.
        out +=
            (first ? "" : " ") + std::to_string(SizeOf(run)) + ":" + std::to_string(run->GetSize());
        first = false;
        return true;
    });
    return out;
}

// The runs tile the text in ring order and point at the paragraph.
::testing::AssertionResult Tiled(const QVParagraph& paragraph) {
    // Walks the ring with the index the next run should have. A gap, an overlap, a negative size
    // or a run pointing at another paragraph clears good, and the total has to match the text
    // length. A paragraph without any run fails too, even when its text is empty.
    int32_t next = 0;
    bool good = paragraph.GetBlocks() != nullptr;
    QVRingListEach(paragraph.GetBlocks(), [&](QVBlock* run) {
        good = good && run->GetIndex() == next && run->GetSize() >= 0 &&
               run->GetParagraph() == &paragraph;
        next += run->GetSize();
        return true;
    });
    if (good && next == paragraph.GetLength()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Show(paragraph);
}

// The own size of every code unit.
std::vector<uint16_t> UnitSizes(const QVParagraph& paragraph) {
    // Empty runs add nothing and neighbours of one size blend together, so the result depends on
    // the styles and not on how the text is cut into runs. "abf|10:2 0:0 12:1" gives 10, 10, 12.
    std::vector<uint16_t> sizes;
    QVRingListEach(paragraph.GetBlocks(), [&](QVBlock* run) {
        sizes.insert(sizes.end(), size_t(run->GetSize()), SizeOf(run));
        return true;
    });
    return sizes;
}

// The test keeps a model beside the paragraph: text holds the expected units and sizes the own
// size of each. Every step makes the same edit on both and compares them, and the paragraph has to
// be tiled after each step.
TEST_F(ParagraphRingTest, RandomEditsKeepTheRunsTiledAndTheStylesOfTheRest) {
    // The fixed seed makes a failing sequence repeatable with the same standard library. The
    // distribution's results may differ between libraries.
    std::mt19937 random(20261229);
    auto pick = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    for (int round = 0; round < 40; ++round) {
        QVParagraph* p = Make({{u"abcd", 10}, {u"ef", 0}, {u"ghijk", 12}, {u"lm", 14}});
        std::u16string text = Units(p->GetText());
        std::vector<uint16_t> sizes = UnitSizes(*p);
        for (int step = 0; step < 30; ++step) {
            int32_t length = p->GetLength();
            int32_t a = pick(0, length), b = pick(0, length);
            // Only the order is put right. Equal values stay, so empty ranges and both ends of the
            // text are tried as well.
            if (a > b) std::swap(a, b);
            SCOPED_TRACE(Show(*p) + " step " + std::to_string(step));
            switch (pick(0, 4)) {
                case 0: {
                    // Typing keeps every unit around the insertion as it was.
                    p->SetCursor(a);
                    std::u16string typed(size_t(pick(1, 3)), u'x');
                    ASSERT_TRUE(p->InsertAtCursor(Text(typed), QVRange{0, uint32_t(typed.size())}));
                    text.insert(size_t(a), typed);
                    // Only the units around the insertion are compared. The size the typed units
                    // take is not predicted here.
                    std::vector<uint16_t> now = UnitSizes(*p);
                    ASSERT_EQ(now.size(), text.size());
                    for (int32_t i = 0; i < a; ++i)
                        EXPECT_EQ(now[size_t(i)], sizes[size_t(i)]);
                    // Units from the insertion point on have moved up by the typed length: with
                    // two units typed at 3, the old unit 3 is now unit 5.
                    for (size_t i = size_t(a); i < sizes.size(); ++i)
                        EXPECT_EQ(now[i + typed.size()], sizes[i]);
                    EXPECT_EQ(p->GetCursor(), a + int32_t(typed.size()));
                    break;
                }
                case 1: {
                    // The modes differ in the empty run they leave at the cut. UnitSizes does not
                    // see empty runs, so one expectation serves all three.
                    auto mode = QVDeleteMode(pick(0, 2));
                    ASSERT_TRUE(p->DeleteRange(a, b, mode));
                    text.erase(size_t(a), size_t(b - a));
                    // What is left keeps its styles.
                    std::vector<uint16_t> kept = sizes;
                    kept.erase(kept.begin() + a, kept.begin() + b);
                    EXPECT_EQ(UnitSizes(*p), kept);
                    break;
                }
                case 2: {
                    // Split and join again give the units back unchanged.
                    QVParagraph* tail = p->Split(a);
                    ASSERT_NE(tail, nullptr);
                    EXPECT_TRUE(Tiled(*p));
                    EXPECT_TRUE(Tiled(*tail));
                    // A split drops a line feed at the cut, but this text never contains one, so
                    // the two halves add up to the whole.
                    EXPECT_EQ(Units(p->GetText()) + Units(tail->GetText()), text);
                    ASSERT_TRUE(p->JoinNext(true));
                    EXPECT_TRUE(p->IsAlone());
                    break;
                }
                case 3: {
                    // An empty range also has to give a paragraph, and Tiled requires that it
                    // holds at least one run.
                    QVParagraph* copy = p->CopyRange(a, b);
                    ASSERT_NE(copy, nullptr);
                    EXPECT_TRUE(Tiled(*copy));
                    EXPECT_EQ(Units(copy->GetText()), text.substr(size_t(a), size_t(b - a)));
                    std::vector<uint16_t> copied = UnitSizes(*copy);
                    EXPECT_EQ(copied, std::vector<uint16_t>(sizes.begin() + a, sizes.begin() + b));
                    // The copy is in neither p's ring nor owned_, so it is freed here.
                    delete copy;
                    break;
                }
                default:
                    p->CoalesceBlocks();
                    p->DeleteEmptyBlocks(nullptr);
                    break;
            }
            ASSERT_TRUE(Tiled(*p));
            ASSERT_EQ(Units(p->GetText()), text);
            std::vector<uint16_t> now = UnitSizes(*p);
            // The counts differ after typing or after deleting something, and those cases have
            // compared the sizes themselves. With equal counts no unit was added or removed, so no
            // style may have changed.
            if (now.size() == sizes.size()) {
                EXPECT_EQ(now, sizes);
            }
            // The model takes over the sizes read from the paragraph, because the styles of newly
            // typed units are known only from there.
            sizes = now;
        }
        // Normalised, no two neighbours share a style and no run is empty but a lone one.
        p->CoalesceBlocks();
        p->DeleteEmptyBlocks(nullptr);
        EXPECT_EQ(UnitSizes(*p), sizes);
        QVBlock* first = p->GetBlocks();
        // The loop stops before the last run, so the last and first runs, neighbours only through
        // the ring, are not compared. A lone run skips the body altogether and may be empty.
        for (QVBlock* run = first; run->Next() != first; run = run->Next()) {
            EXPECT_FALSE(run->SameStyleAs(*run->Next(), false)) << Show(*p);
            EXPECT_GT(run->GetSize(), 0) << Show(*p);
        }
    }
}

TEST_F(ParagraphRingTest, SplittingKeepsTheStyleAtEachSide) {
    // Both sides keep at least one run, even when one of them gets no text, so an empty paragraph
    // still has a style to type in.
    const struct {
        int32_t at;
        const char* head;
        const char* tail;
    } kCases[] = {
        // At the start an empty run with the first run's style stays behind.
        {0, "|10:0", "abcdef|10:4 12:2"},
        {2, "ab|10:2", "cdef|10:2 12:2"},
        // At a boundary the run that starts there leaves an empty copy behind.
        {4, "abcd|10:4 12:0", "ef|12:2"},
        // At the end the new paragraph has the last run's style.
        {6, "abcdef|10:4 12:2", "|12:0"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.at);
        QVParagraph* p = Make({{u"abcd", 10}, {u"ef", 12}});
        // The list index stays with the head, and the tail starts again at 0.
        Made(p->SetListIndex(5));
        p->SetCursor(5);
        QVParagraph* tail = p->Split(c.at);
        ASSERT_NE(tail, nullptr);
        EXPECT_EQ(Show(*p), c.head);
        EXPECT_EQ(Show(*tail), c.tail);
        EXPECT_EQ(p->Next(), tail);
        EXPECT_EQ(tail->GetListIndex(), 0u);
        EXPECT_EQ(p->GetListIndex(), 5u);
        // The cursor was at 5 and moves with its text: cuts at 0, 2 and 4 put it at 5, 3 and 1 in
        // the tail. The cut at 6 lies behind it, so the tail's cursor is 0.
        EXPECT_EQ(tail->GetCursor(), 5 - c.at < 0 ? 0 : (c.at <= 5 ? 5 - c.at : 0));
    }
    // A line feed at the cut is dropped.
    QVParagraph* p = Make({{u"ab\ncd", 0}});
    // The cut falls on the line feed itself. The head keeps its two units and the tail starts with
    // "c", so five units become four.
    QVParagraph* tail = p->Split(2);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(Show(*p), "ab|0:2");
    EXPECT_EQ(Show(*tail), "cd|0:2");
}

TEST_F(ParagraphRingTest, TypedLinesBecomeParagraphs) {
    QVParagraph* p = Make({{u"XY", 10}});
    p->SetCursor(1);
    bool split = false;
    // The text goes between "X" and "Y". Two separators give three paragraphs: "X" stays in front
    // of the first piece, "Y" moves behind the last, and all the typed units take size 10.
    ASSERT_TRUE(p->InsertText(Text(u"a\nb\u2029c"), split));
    EXPECT_TRUE(split);
    std::string out;
    QVRingListEach(p, [&](QVParagraph* paragraph) {
        EXPECT_TRUE(Tiled(*paragraph));
        out += Show(*paragraph) + " / ";
        return true;
    });
    EXPECT_EQ(out, "Xa|10:2 / b|10:1 / cY|10:2 / ");
    // p is still the first paragraph of the ring, so the one before it is the last. Its cursor
    // stands after the typed "c" and before "Y".
    EXPECT_EQ(p->Prev()->GetCursor(), 1);
}

TEST_F(ParagraphRingTest, TypingNextToAnImageGoesIntoAPlainRun) {
    // The "*" is the unit that the image run covers. The image gets its source on the next line.
    QVParagraph* p = Make({{u"*", 10}, {u"ab", 12}});
    Made(p->GetBlocks()->SetImageSource(NativeString("logo")));
    p->SetCursor(0);
    ASSERT_TRUE(p->InsertAtCursor(Text(u"x"), QVRange{0, 1}));
    // A copy of the image run without its source, styled like it, takes the text.
    EXPECT_EQ(Show(*p), "x*ab|10:1 10:1 12:2");
    EXPECT_EQ(p->GetBlocks()->GetImageSource(), nullptr);
    EXPECT_NE(p->GetBlocks()->Next()->GetImageSource(), nullptr);
    // After the image the next run takes it.
    p->SetCursor(2);
    // The cursor stands between the image and "ab". The run of size 12 grows to 3 units, and the
    // image run keeps its single one.
    ASSERT_TRUE(p->InsertAtCursor(Text(u"y"), QVRange{0, 1}));
    EXPECT_EQ(Show(*p), "x*yab|10:1 10:1 12:3");
}

TEST_F(ParagraphRingTest, DeletingLeavesWhatTheModeSays) {
    // The mode decides which empty run stays at the cut: a plain one (0:0), one with the style of
    // the deleted text (12:0), or none. When all the text goes, one empty run stays whatever the
    // mode, here with the last run's size.
    const struct {
        QVDeleteMode mode;
        int32_t start, end;
        const char* result;
    } kCases[] = {
        {kQVDeleteModePlainBlock, 2, 5, "abf|10:2 0:0 12:1"},
        {kQVDeleteModeStyledBlock, 4, 5, "abcdf|10:4 12:0 12:1"},
        {kQVDeleteModeNothing, 2, 5, "abf|10:2 12:1"},
        {kQVDeleteModeNothing, 0, 6, "|12:0"},
        {kQVDeleteModeNothing, 4, 9, "abcdef|10:4 12:2"},  // past the end: nothing
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.result);
        QVParagraph* p = Make({{u"abcd", 10}, {u"ef", 12}});
        p->SetCursor(5);
        // A range past the end of the six units also answers true, although it deletes nothing.
        ASSERT_TRUE(p->DeleteRange(c.start, c.end, c.mode));
        EXPECT_EQ(Show(*p), c.result);
        EXPECT_TRUE(Tiled(*p));
    }
}

TEST_F(ParagraphRingTest, RecordsMatchTheStoredLayoutAndReadBackTheSame) {
    // Fills in the attributes through a set: the present bits say which fields count, and the
    // fields below give their values.
    auto every = [&](QVParagraph& p) {
        QVParagraphAttributeSet set;
        set.present[0] = 0xFF;
        set.present[1] = 0xFF;
        set.present[2] =
            kQVParagraphSetPadding | kQVParagraphSetMetadata | kQVParagraphSetListIndex;
        set.packed = 1 | kQVListStyleDecimal << 2 | 1 << 6;
        set.switches = 0xF;
        set.border_width = 2;
        set.padding = 6;
        set.first_indent = set.list_indent = -20;
        set.left_indent = 10;
        set.right_indent = 5;
        set.space_above = 3;
        set.space_below = 4;
        // The set holds only pointers to these arrays, so they have to outlive the import. Being
        // static, they do.
        static const uint16_t kTabs[] = {20, 40, 100};
        static const uint32_t kAlign[] = {0, 1, 2};
        set.tab_count = 3;
        set.tabs = kTabs;
        set.tab_alignment_count = 3;
        set.tab_alignments = kAlign;
        set.background_color = 0xFF102030;
        set.border_color = 0xFFFF0000;
        // The note keeps its reference until the end of the lambda, so the string is still there
        // when the set is imported.
        QVAutoStringRef note = NativeString("note");
        set.metadata = note;
        set.list_index = 7;
        Made(p.ImportAttributes(set));
    };
    const struct {
        const char* vector;
        uint32_t version;
        std::u16string text;
        std::vector<int32_t> runs;  // lengths; a negative one has every attribute
        bool attributes;
    } kCases[] = {
        {"paragraph-native-2400", 2400, u"hello", {5}, false},
        {"paragraph-wide-6999", 6999, u"a\u2192b", {-1, 2}, false},
        {"paragraph-every-5499", 5499, u"abc", {-2, 1}, true},
        {"paragraph-every-5500", 5500, u"abc", {-2, 1}, true},
        {"paragraph-every-7000", 7000, u"abc", {-2, 1}, true},
        {"paragraph-empty-7000", 7000, u"", {0}, false},
        {"paragraph-long-8100", 8100, std::u16string(40000, u'a'), {40000}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.vector);
        auto p = new QVParagraph;
        owned_.push_back(p);
        Made(p->SetText(Text(c.text)));
        int32_t index = 0;
        // The runs are laid end to end. For -2 and 1 over "abc" the first covers units 0 and 1
        // with every attribute set, and the second covers unit 2 and stays plain.
        for (int32_t length : c.runs) {
            auto run = new QVBlock;
            p->AppendBlock(run);
            run->SetRange(index, length < 0 ? -length : length);
            if (length < 0) SetFull(*run);
            index += run->GetSize();
        }
        if (c.attributes) every(*p);
        MemoryWriter out;
        Made(out.Get());
        ASSERT_EQ(p->Save(out.Get(), c.version, write), kQVIOStatusOk);
        std::string bytes = out.Bytes();
        EXPECT_EQ(Hex(bytes), Hex(TextVector(c.vector)));
        // The version needed depends on the length here: 40000 units at two bytes each are 80000
        // bytes, more than the 65535 a 16-bit length can hold. The other texts are short and need
        // only 2400, even with every attribute set.
        EXPECT_EQ(p->GetRequiredVersion(), c.text.size() * 2 > 65535 ? 8100u : 2400u);

        // The extra byte stands for the start of a following record and shows whether Load reads
        // too far.
        MemoryReader in(bytes + "\x0B");

        Made(in.Get());
        uint8_t tag = 0;
        // Save writes the tag byte but Load does not read it, so the caller reads it first and
        // passes on what it says.
        ASSERT_EQ(QVIOReadUInt8(tag, in.Get()), kQVIOStatusOk);
        auto back = new QVParagraph;
        owned_.push_back(back);
        ASSERT_EQ(back->Load(in.Get(), c.version, tag == 26, read), kQVIOStatusOk);
        // The byte after the runs is left for the next record.
        uint8_t after = 0;
        ASSERT_EQ(QVIOReadUInt8(after, in.Get()), kQVIOStatusOk);
        EXPECT_EQ(after, 0x0B);
        EXPECT_TRUE(Tiled(*back));
        EXPECT_EQ(Units(back->GetText()), c.text);
        MemoryWriter again;
        Made(again.Get());
        // Saving what was read has to give the same bytes again. This covers the attributes, which
        // are not compared one by one.
        ASSERT_EQ(back->Save(again.Get(), c.version, write), kQVIOStatusOk);
        EXPECT_EQ(Hex(again.Bytes()), Hex(bytes));
    }
}

TEST_F(ParagraphRingTest, OldFormatsRefuseWhatTheyCannotHold) {
    // A 2-byte length that counts a trailing zero cannot hold 65535 bytes.
    // (Its runs already need 32-bit offsets; the writer's own choice never goes that old.)
    QVParagraph* p = Make({{std::u16string(65535, u'a'), 0}});
    EXPECT_GE(p->GetRequiredVersion(), 7000u);
    MemoryWriter out;
    Made(out.Get());
    // 65535 units and the trailing zero make 65536, one more than two bytes can count. The refusal
    // comes before anything is written, so no partial record is left in the stream.
    EXPECT_EQ(p->Save(out.Get(), 6999, write), kQVIOStatusError);
    EXPECT_TRUE(out.Bytes().empty());
    // One unit less is the longest that fits: 65534 and the trailing zero make 65535, so both
    // length bytes, which follow the tag, are 0xFF.
    QVParagraph* shorter = Make({{std::u16string(65534, u'a'), 0}});
    MemoryWriter fits;
    Made(fits.Get());
    EXPECT_EQ(shorter->Save(fits.Get(), 6999, write), kQVIOStatusOk);
    EXPECT_EQ(uint8_t(fits.Bytes()[1]), 0xFF);
    EXPECT_EQ(uint8_t(fits.Bytes()[2]), 0xFF);

    // Runs that do not tile the text, and records cut short, fail the read.
    std::string good = TextVector("paragraph-every-7000");
    std::string overlong = TextVector("paragraph-empty-7000");
    overlong[overlong.size() - 1] = 2;  // a run of one unit over an empty text
    // The three records are one whose run is longer than its text, one that lacks only its last
    // byte, and one cut off after ten bytes.
    for (const std::string& bytes :
         {overlong, good.substr(0, good.size() - 1), good.substr(0, 10)}) {
        MemoryReader in(bytes);
        Made(in.Get());
        uint8_t tag = 0;
        ASSERT_EQ(QVIOReadUInt8(tag, in.Get()), kQVIOStatusOk);
        // The paragraph is destroyed at the end of each pass, so a failed load has to leave it in
        // a state that can be destroyed. It is on the stack and must not go into owned_.
        QVParagraph back;
        EXPECT_NE(back.Load(in.Get(), 7000, tag == 26, read), kQVIOStatusOk);
    }
}

}  // namespace

namespace {

TEST_F(ParagraphRingTest, LinkGroupsSpanNeighboursOfOneLink) {
    // "aa" plain, "bb" and "cc" one link in two runs, "dd" another link.
    QVParagraph* p = Make({{u"aa", 0}, {u"bb", 10}, {u"cc", 12}, {u"dd", 0}});
    // Kept in an array so the checks can name runs by position. They start at 0, 2, 4 and 6.
    QVBlock* runs[4];
    QVBlock* run = p->GetBlocks();
    for (QVBlock*& each : runs) {
        each = run;
        run = run->Next();
    }
    for (int i = 1; i < 4; ++i) {
        // Both the link style and the link text are set on the last three runs. The first run
        // stays outside any link.
        Made(runs[i]->SetTextStyle(kQVTextStylePlain | kQVTextStyleLink, true));
        Made(runs[i]->SetLinkText(NativeString(i < 3 ? "one" : "two")));
    }
    int32_t start = -1, end = -1;
    // The search goes back over neighbours with the same link text, whatever their size, and
    // reports the offset where the group starts. The end is exclusive: "bb" and "cc" cover 2 to 6.
    EXPECT_EQ(p->FindLinkStart(runs[2], start), runs[1]);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(p->FindLinkEnd(runs[1], end), runs[2]);
    EXPECT_EQ(end, 6);
    // "dd" is a link too, but its text differs, so its group is that run alone.
    EXPECT_EQ(p->FindLinkStart(runs[3], start), runs[3]);
    EXPECT_EQ(start, 6);
}

class CountingVisitor final : public QVObjectVisitor {
public:
    bool OnParagraph(QVParagraphBase*) override {
        out += 'P';
        return true;
    }
    bool OnBlock(QVBlockBase*) override {
        out += 'b';
        // Answers false at the run where the count stands at 1: starting from 2, the first run
        // passes and the second stops the visit. Starting from 0 the count goes negative and does
        // not meet 1, so nothing stops.
        return stop_after-- != 1;
    }
    std::string out;
    int stop_after = 0;
};

TEST_F(ParagraphRingTest, VisitsTheParagraphAndItsRuns) {
    QVParagraph* p = Make({{u"aa", 0}, {u"bb", 10}, {u"cc", 12}});
    CountingVisitor first;
    // With 0 the paragraph comes before its runs, and with 2 it comes after them.
    EXPECT_TRUE(p->Visit(0, first));
    EXPECT_EQ(first.out, "Pbbb");
    CountingVisitor last;
    EXPECT_TRUE(p->Visit(2, last));
    EXPECT_EQ(last.out, "bbbP");
    // A false answer ends the visit.
    CountingVisitor stopped;
    stopped.stop_after = 2;
    EXPECT_FALSE(p->Visit(0, stopped));
    // The run that answers false has already been noted, so two runs appear and the third is not
    // visited.
    EXPECT_EQ(stopped.out, "Pbb");
}

}  // namespace

namespace {

TEST_F(ParagraphRingTest, OpenParagraphsKeepTheirRunsOpen) {
    QVField* field = Place(AddCard(stack), new QVField, "f");
    // The paragraph is opened with the field's font, so the font has to exist first. ReleaseFont
    // at the end balances this call.
    Made(field->EnsureFont(false));
    QVParagraph* p = Make({{u"aa", 0}, {u"bb", 10}, {u"cc", 0}});
    p->SetParent(field);
    ASSERT_TRUE(p->Open(field->GetFont()));
    // The second opening is counted by the paragraph alone: its runs stay at an open count of 1.
    // It takes two closings to undo.
    ASSERT_TRUE(p->Open(field->GetFont()));
    QVRingListEach(p->GetBlocks(), [&](QVBlock* run) {
        EXPECT_EQ(run->GetOpenCount(), 1u);
        EXPECT_NE(run->GetFont(), nullptr);
        return true;
    });
    // The paragraph a split makes is open, and so is every run it holds.
    QVParagraph* tail = p->Split(3);
    ASSERT_NE(tail, nullptr);
    EXPECT_TRUE(tail->IsOpen());
    QVRingListEach(tail->GetBlocks(), [&](QVBlock* run) {
        EXPECT_EQ(run->GetOpenCount(), 1u);
        return true;
    });
    ASSERT_TRUE(p->JoinNext(true));
    p->Close();
    EXPECT_TRUE(p->IsOpen());
    // The last closing joins equal runs and lets every font go.
    ASSERT_TRUE(p->DeleteRange(2, 4, kQVDeleteModeNothing));
    p->Close();
    EXPECT_FALSE(p->IsOpen());
    EXPECT_EQ(Show(*p), "aacc|0:4");
    QVRingListEach(p->GetBlocks(), [&](QVBlock* run) {
        EXPECT_EQ(run->GetOpenCount(), 0u);
        EXPECT_EQ(run->GetFont(), nullptr);
        return true;
    });
    // The paragraph lives on in owned_ until teardown, so it is taken off the field first and does
    // not keep it as its parent.
    p->SetParent(nullptr);
    field->ReleaseFont();
}

}  // namespace
