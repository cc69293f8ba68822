// Runs: their stored record byte for byte against text_vectors.txt (made by text_vectors.py),
// read back to the same run, damaged records refused; style equality, splitting and the
// attribute set a run exchanges.
#include "engine/text/block.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/objects/font.h"
#include "engine/text/field.h"
#include "tests/engine/text/text_record_fixture.h"

namespace {

class BlockTest : public TextRecordTest {
protected:
    // A paragraph of native text, or of UTF-16 text when wide, with one run to set up.
    QVBlock* NewRun(QVParagraph& paragraph, bool wide) {
        Made(paragraph.SetText(wide ? Text(u"ab\u2192defghij") : NativeString("abcdefghij")));
        auto run = new QVBlock;
        paragraph.AppendBlock(run);
        return run;
    }

    std::string Save(const QVBlock& run, uint32_t version) {
        MemoryWriter out;
        Made(out.Get());
        EXPECT_EQ(run.Save(out.Get(), version, write), kQVIOStatusOk);
        return out.Bytes();
    }

    // Reads a record, tag byte included, into the run; the reader must end at the end.
    QVIOStatus Load(QVBlock& run, const std::string& bytes, uint32_t version) {
        MemoryReader in(bytes);
        Made(in.Get());
        uint8_t tag = 0;
        EXPECT_EQ(QVIOReadUInt8(tag, in.Get()), kQVIOStatusOk);
        QVIOStatus status = run.Load(in.Get(), version, tag == 27, read);
        if (status == kQVIOStatusOk) {
            EXPECT_TRUE(in.AtEnd());
        }
        return status;
    }
};

TEST_F(BlockTest, RecordsMatchTheStoredLayoutAndReadBackTheSame) {
    const struct {
        const char* vector;
        uint32_t version;
        bool wide;
        int32_t index, size;
        bool full;
        bool image;
    } kCases[] = {
        {"run-plain-native-2400", 2400, false, 3, 5, false, false},
        {"run-plain-wide-2400", 2400, true, 3, 5, false, false},
        {"run-plain-native-5500", 5500, false, 3, 5, false, false},
        {"run-plain-wide-5500", 5500, true, 3, 5, false, false},
        {"run-plain-native-6999", 6999, false, 3, 5, false, false},
        {"run-plain-wide-6999", 6999, true, 3, 5, false, false},
        // From 7000 every run is Unicode, native text or not.
        {"run-plain-7000", 7000, false, 3, 5, false, false},
        {"run-plain-8100", 8100, true, 3, 5, false, false},
        {"run-full-2400", 2400, true, 2, 4, true, false},
        {"run-full-5500", 5500, true, 2, 4, true, false},
        {"run-full-6999", 6999, true, 2, 4, true, false},
        {"run-full-7000", 7000, true, 2, 4, true, false},
        {"run-full-8100", 8100, true, 2, 4, true, false},
        {"run-full-native-6999", 6999, false, 2, 4, true, false},
        {"run-image-7000", 7000, true, 0, 1, false, true},
        {"run-wide-offsets-8100", 8100, true, 40000, 30000, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.vector);
        QVParagraph paragraph;
        QVBlock* run = NewRun(paragraph, c.wide);
        run->SetRange(c.index, c.size);
        if (c.full) SetFull(*run);
        if (c.image) Made(run->SetImageSource(NativeString("logo")));
        std::string bytes = Save(*run, c.version);
        EXPECT_EQ(Hex(bytes), Hex(TextVector(c.vector)));
        EXPECT_EQ(run->GetRequiredVersion(), c.index * 2 > 65535 ? 8100u : 2400u);
        // The attribute part the record carries, as the length of an extended record says.
        if (c.full && c.version >= 5500) {
            EXPECT_EQ(run->GetExtendedSize(c.version), uint32_t(uint8_t(bytes[2])));
        }

        auto copy = new QVBlock;
        paragraph.AppendBlock(copy);
        ASSERT_EQ(Load(*copy, bytes, c.version), kQVIOStatusOk);
        // Doubled offsets are the paragraph's to halve.
        if (copy->HasFlag(kQVBlockFlagUnicode) && (c.wide || c.version >= 7000))
            copy->SetRange(copy->GetIndex() / 2, copy->GetSize() / 2);
        EXPECT_EQ(copy->GetIndex(), c.index);
        EXPECT_EQ(copy->GetSize(), c.size);
        EXPECT_EQ(Hex(Save(*copy, c.version)), Hex(bytes));
        // Read native text gives runs without the Unicode bit; image runs never join.
        if (c.version >= 5500 && (c.wide || c.version >= 7000) && !c.image) {
            EXPECT_TRUE(copy->SameStyleAs(*run, false));
        }
    }
}

TEST_F(BlockTest, ReadersSkipWhatTheyDoNotKnow) {
    QVParagraph paragraph;
    QVBlock* run = NewRun(paragraph, true);
    // An extended part longer than this reader knows: the reader seeks over the rest.
    ASSERT_EQ(Load(*run, TextVector("run-unknown-tail-7000"), 7000), kQVIOStatusOk);
    QVParagraph expected_paragraph;
    QVBlock* expected = NewRun(expected_paragraph, true);
    SetFull(*expected);
    EXPECT_TRUE(run->SameStyleAs(*expected, false));
    EXPECT_EQ(run->GetIndex(), 4);
    EXPECT_EQ(run->GetSize(), 8);

    // An older writer's colour name is read and dropped, and no font of its own is assumed.
    QVBlock* old = new QVBlock;
    paragraph.AppendBlock(old);
    ASSERT_EQ(Load(*old, TextVector("run-old-color-2400"), 2400), kQVIOStatusOk);
    EXPECT_EQ(old->GetFlags() & ~kQVBlockFlagUnicode, uint32_t(kQVBlockFlagTextColor));
    QVColor color{};
    ASSERT_TRUE(old->GetTextColor(color));
    EXPECT_EQ(color.red, 0xFFFF);
    QVNameRef name;
    EXPECT_FALSE(old->GetTextFont(name));
    EXPECT_EQ(old->GetIndex(), 1);
    EXPECT_EQ(old->GetSize(), 2);
}

TEST_F(BlockTest, DamagedExtendedPartsFailTheRead) {
    for (const char* vector : {"run-short-part-7000", "run-long-part-7000"}) {
        SCOPED_TRACE(vector);
        QVParagraph paragraph;
        QVBlock* run = NewRun(paragraph, true);
        EXPECT_EQ(Load(*run, TextVector(vector), 7000), kQVIOStatusError);
    }
    // A record cut anywhere fails rather than reading past its end.
    QVParagraph paragraph;
    QVBlock* run = NewRun(paragraph, true);
    SetFull(*run);
    std::string bytes = Save(*run, 8100);
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        QVBlock* copy = new QVBlock;
        paragraph.AppendBlock(copy);
        EXPECT_NE(Load(*copy, bytes.substr(0, cut), 8100), kQVIOStatusOk) << cut;
        delete copy;
    }
}

TEST_F(BlockTest, StyleEqualityComparesWhatTheMaskAndAttributesSay) {
    QVColor red{0xFFFF, 0, 0}, other_red{0xFFFF, 0, 1};
    const struct {
        const char* name;
        std::function<void(QVBlock&)> change;
        bool equal;
        bool equal_ignoring_marks;
    } kCases[] = {
        {"plain", [](QVBlock&) {}, true, true},
        {"flagged", [](QVBlock& b) { b.SetFlagged(true); }, false, true},
        {"link hilite", [](QVBlock& b) { b.SetLinkHilite(true); }, false, true},
        {"visited", [](QVBlock& b) { b.SetVisited(true); }, false, true},
        {"colour", [&](QVBlock& b) { Made(b.SetTextColor(&red)); }, false, false},
        {"shift", [](QVBlock& b) { Made(b.SetTextShift(2)); }, false, false},
        {"level", [](QVBlock& b) { b.SetLevel(1); }, false, false},
        {"image", [](QVBlock& b) { Made(b.SetImageSource(NativeString("i"))); }, false, false},
        // An emptied record compares as none.
        {"cleared colour",
         [&](QVBlock& b) {
             Made(b.SetTextColor(&red));
             Made(b.SetTextColor(nullptr));
         },
         true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        QVParagraph paragraph;
        QVBlock* a = NewRun(paragraph, true);
        auto b = new QVBlock;
        paragraph.AppendBlock(b);
        c.change(*b);
        EXPECT_EQ(a->SameStyleAs(*b, false), c.equal);
        EXPECT_EQ(b->SameStyleAs(*a, false), c.equal);
        EXPECT_EQ(a->SameStyleAs(*b, true), c.equal_ignoring_marks);
    }
    // Equal strings are one interned value; equal colours in two records compare equal.
    QVParagraph paragraph;
    QVBlock* a = NewRun(paragraph, true);
    auto b = new QVBlock;
    paragraph.AppendBlock(b);
    for (QVBlock* run : {a, b}) {
        Made(run->SetLinkText(NativeString("target")));
        Made(run->SetTextColor(&red));
    }
    EXPECT_EQ(a->GetLinkText(), b->GetLinkText());
    EXPECT_TRUE(a->SameStyleAs(*b, false));
    Made(b->SetTextColor(&other_red));
    EXPECT_FALSE(a->SameStyleAs(*b, false));
}

TEST_F(BlockTest, SplittingCopiesTheAttributesIntoTheRunAfter) {
    QVParagraph paragraph;
    QVBlock* run = NewRun(paragraph, true);
    run->SetRange(0, 10);
    SetFull(*run);
    ASSERT_TRUE(run->Split(4));
    QVBlock* after = run->Next();
    ASSERT_NE(after, run);
    EXPECT_EQ(after->Next(), run);
    EXPECT_EQ(run->GetSize(), 4);
    EXPECT_EQ(after->GetIndex(), 4);
    EXPECT_EQ(after->GetSize(), 6);
    EXPECT_EQ(after->GetParagraph(), &paragraph);
    EXPECT_TRUE(after->SameStyleAs(*run, false));
    // A deep copy: a change of one leaves the other.
    QVColor blue{0, 0, 0xFFFF};
    Made(after->SetTextColor(&blue));
    QVColor color{};
    ASSERT_TRUE(run->GetTextColor(color));
    EXPECT_EQ(color.red, 0xFFFF);

    // An image run left with no text is no image run.
    Made(after->SetImageSource(NativeString("logo")));
    after->MoveRange(0, -6);
    EXPECT_EQ(after->GetAttributes(), nullptr);
    EXPECT_EQ(after->GetFlags() & kQVBlockAttributeFlags, 0u);
}

TEST_F(BlockTest, AttributeSetsCarryColoursAsHighBytes) {
    QVParagraph paragraph;
    QVBlock* run = NewRun(paragraph, true);
    SetFull(*run);
    QVCharacterAttributeSet set;
    run->ExportAttributes(set);
    EXPECT_EQ(set.present, 0xFF & ~kQVCharacterAttributeImageSource);
    EXPECT_EQ(set.present2, kQVCharacterAttributeTextShift);
    EXPECT_EQ(set.text_color, 0xFFFF0080u);
    EXPECT_EQ(set.background_color, 0xFF102030u);
    EXPECT_EQ(set.text_style, kTestBold);
    EXPECT_EQ(set.text_size, 18);
    EXPECT_EQ(set.text_shift, -3);

    auto copy = new QVBlock;
    paragraph.AppendBlock(copy);
    Made(copy->ImportAttributes(set));
    EXPECT_TRUE(copy->SameStyleAs(*run, false));
    // Only what is present is applied.
    QVCharacterAttributeSet shift_only;
    shift_only.present2 = kQVCharacterAttributeTextShift;
    shift_only.text_shift = 5;
    Made(copy->ImportAttributes(shift_only));
    int16_t shift = 0;
    ASSERT_TRUE(copy->GetTextShift(shift));
    EXPECT_EQ(shift, 5);
    EXPECT_EQ(copy->GetLinkText(), run->GetLinkText());
}

TEST_F(BlockTest, CodePointsAndLineSeparators) {
    QVParagraph paragraph;
    QVAutoStringRef text;
    std::u16string units = u"a\U0001F600b\vc";
    Made(QVStringCreateWithChars(units.data(), units.size(), text.Out()));
    Made(paragraph.SetText(text));
    auto run = new QVBlock;
    paragraph.AppendBlock(run);
    run->SetRange(1, 5);
    EXPECT_EQ(run->GetCodepointAt(0), 0x1F600u);
    EXPECT_EQ(run->GetCodepointAt(2), uint32_t('b'));
    int32_t after = 0;
    ASSERT_TRUE(run->FindLineSeparator(after));
    EXPECT_EQ(after, 5);
    run->SetRange(0, 4);
    EXPECT_FALSE(run->FindLineSeparator(after));
}

}  // namespace

namespace {

TEST_F(BlockTest, OpenRunsResolveTheirFontOverTheFields) {
    QVField* field = Place(AddCard(stack), new QVField, "f");
    Made(field->SetTextAttributes(arial, 12, kQVTextStylePlain));
    Made(field->EnsureFont(false));
    QVParagraph paragraph;
    paragraph.SetParent(field);
    QVBlock* run = NewRun(paragraph, true);
    run->SetRange(0, 10);
    // Without attributes of its own a run shares the field's font.
    ASSERT_TRUE(run->Open(field->GetFont()));
    EXPECT_EQ(run->GetFont(), field->GetFont());
    ASSERT_TRUE(run->Open(field->GetFont()));
    run->Close();
    EXPECT_NE(run->GetFont(), nullptr);

    // Its own size over the field's name and style.
    Made(run->SetTextSize(18));
    bool changed = false;
    ASSERT_TRUE(run->RecomputeFont(field->GetFont(), changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(QVFontGetSize(run->GetFont()), 18u);
    EXPECT_EQ(QVFontGetName(run->GetFont()), arial.Get());
    ASSERT_TRUE(run->RecomputeFont(field->GetFont(), changed));
    EXPECT_FALSE(changed);

    // A cut of an open run is open too.
    ASSERT_TRUE(run->Split(4));
    EXPECT_EQ(run->Next()->GetOpenCount(), 1u);
    EXPECT_EQ(run->Next()->GetFont(), run->GetFont());
    run->Next()->Close();
    run->Close();
    EXPECT_EQ(run->GetFont(), nullptr);
    paragraph.SetParent(nullptr);
    field->ReleaseFont();
}

TEST_F(BlockTest, TheShiftMovesTheVerticalMetrics) {
    QVParagraph paragraph;
    QVBlock* run = NewRun(paragraph, false);
    // A run not opened has no font: its metrics are the shift's alone.
    Made(run->SetTextShift(-3));
    EXPECT_EQ(run->GetAscent(), 3.0f);
    EXPECT_EQ(run->GetDescent(), 0.0f);
    Made(run->SetTextShift(4));
    EXPECT_EQ(run->GetAscent(), 0.0f);
    EXPECT_EQ(run->GetDescent(), 4.0f);
    EXPECT_EQ(run->MeasureRange(0, 3), 0.0f);
}

}  // namespace

namespace {

TEST_F(BlockTest, StepsPassOverEmptyRuns) {
    QVParagraph paragraph;
    Made(paragraph.SetText(NativeString("abcd")));
    QVBlock* runs[3];
    const int32_t kRanges[3][2] = {{0, 2}, {2, 0}, {2, 2}};
    for (int i = 0; i < 3; ++i) {
        runs[i] = new QVBlock;
        paragraph.AppendBlock(runs[i]);
        runs[i]->SetRange(kRanges[i][0], kRanges[i][1]);
    }
    int32_t offset = 2;
    EXPECT_EQ(runs[0]->NextNonEmpty(offset), runs[2]);
    EXPECT_EQ(offset, 3);
    offset = 4;
    EXPECT_EQ(runs[2]->NextNonEmpty(offset), nullptr);
    offset = 2;
    EXPECT_EQ(runs[2]->PreviousNonEmpty(offset), runs[0]);
    EXPECT_EQ(offset, 1);
    offset = 0;
    EXPECT_EQ(runs[0]->PreviousNonEmpty(offset), nullptr);
}

}  // namespace
