// The chunk rows of a field read and written through the property table over one fixture
// field: the plain, effective and mixed readings of runs and paragraphs, the runs a write
// leaves, and the failures that change nothing.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/objects/globals.h"
#include "engine/objects/property_access.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/text/field.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

constexpr int32_t kWhole = std::numeric_limits<int32_t>::max();

enum : uint32_t {
    kTextFont = 298,
    kTextSize = 300,
    kTextShift = 301,
    kTextStyle = 661,
    kForeColor = 239,
    kFlagged = 607,
    kVisited = 500,
    kMetadata = 595,
    kTextAlign = 297,
    kListDepth = 599,
    kListStyle = 598,
    kHidden = 272,
    kVisible = 273,
    kTabStops = 585,
    kFlaggedRanges = 608,
    kLineIndex = 597,
    kCharIndex = 596,
};

class FieldChunksTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        QVCard* card = AddCard(stack, "one");
        field = Place(card, new QVField, "f");
        // "abcdefg" in runs ab | cde (Courier 12) | fg; "hij klm" sized 12 in one run; "nop"
        // with its own alignment.
        QVParagraph* ring = nullptr;
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithCString("abcdefg\nhij klm\nnop", text.Out()));
        ASSERT_TRUE(field->ParagraphsFromText(text, ring));
        field->SetParagraphs(ring);
        QVParagraph* first = field->GetParagraphs();
        QVAutoRef<QVNameRef> courier;
        QVAutoStringRef name;
        ASSERT_TRUE(QVStringCreateWithCString("Courier", name.Out()));
        ASSERT_TRUE(QVNameCreate(name, courier.Out()));
        ASSERT_TRUE(first->SetRunPropertyOfRange(
            2, 5, [&](QVBlock& run) { return run.SetTextFont(courier) && run.SetTextSize(12); }));
        ASSERT_TRUE(first->Next()->SetRunPropertyOfRange(
            0, 7, [&](QVBlock& run) { return run.SetTextSize(12); }));
        ASSERT_TRUE(first->Next()->Next()->SetTextAlignAttribute(context, 1024u));
    }
    void TearDown() override {
        if (gQVExecErrors != nullptr) gQVExecErrors->Clear();
        CardTest::TearDown();
    }

    const QVPropertyEntry* Row(uint32_t id, bool effective, bool keyed, int32_t kind) {
        for (int32_t k : {kind, kind == 1 ? 2 : 1}) {
            const QVPropertyEntry* row =
                QVPropertyTableFindEntry(field->GetPropertyTable(), id, effective, keyed, k);
            if (row != nullptr) return row;
        }
        return nullptr;
    }
    QVChunkTarget Target(int32_t start, int32_t finish, QVNameRef key) {
        return QVChunkTarget{field, 0, uint32_t(start), uint32_t(finish), 0, nullptr, key};
    }
    // The property of [start, finish) as scripts read it; "<error N>" for a failure.
    std::string Get(uint32_t id, bool effective, int32_t kind, int32_t start, int32_t finish,
                    const char* key = nullptr) {
        QVAutoRef<QVNameRef> name;
        if (key != nullptr) MakeName(key, name);
        const QVPropertyEntry* row = Row(id, effective, key != nullptr, kind);
        if (row == nullptr || row->getter == nullptr) return "<no row>";
        QVChunkTarget target = Target(start, finish, name);
        QVExecValue value = QVExecValueEmpty();
        QVPropertyFetchValue(context, *row, &target, value);
        if (context.HasError()) {
            QVExecValueRelease(value);
            return "<error " + std::to_string(LastError()) + ">";
        }
        QVStringRef text = nullptr;
        if (!context.ConvertExecValue(value, kQVExecValueKindStringRef, &text)) return "<text>";
        std::string out = Text(text);
        QVValueRelease(text);
        return out;
    }
    // 0 when the set succeeded, else the error code (-1 for a failure without one).
    int Set(uint32_t id, int32_t kind, int32_t start, int32_t finish, const char* value,
            const char* key = nullptr) {
        QVAutoRef<QVNameRef> name;
        if (key != nullptr) MakeName(key, name);
        const QVPropertyEntry* row = Row(id, false, key != nullptr, kind);
        if (row == nullptr || row->setter == nullptr) return 361;
        QVChunkTarget target = Target(start, finish, name);
        // Scripts hand an empty value over as no value.
        QVExecValue execvalue = QVExecValueEmpty();
        if (*value != '\0') {
            QVStringRef string = nullptr;
            if (!QVStringCreateWithCString(value, string)) return -3;
            QVExecValueAdoptValueRef(execvalue, string);
        }
        QVPropertyStoreValue(context, *row, &target, execvalue);
        if (!context.HasError()) return 0;
        return LastError();
    }
    int LastError() {
        context.IgnoreErrors();
        QVStringRef errors = nullptr;
        int code = -1;
        if (gQVExecErrors->CopyText(errors)) {
            std::string list = Text(errors);
            if (!list.empty()) code = std::stoi(list);
            QVValueRelease(errors);
        }
        gQVExecErrors->Clear();
        return code;
    }
    static void MakeName(const char* text, QVAutoRef<QVNameRef>& r_name) {
        QVAutoStringRef string;
        ASSERT_TRUE(QVStringCreateWithCString(text, string.Out()));
        ASSERT_TRUE(QVNameCreate(string, r_name.Out()));
    }
    static std::string Text(QVStringRef text) {
        std::string out;
        for (uint32_t i = 0; i < QVStringGetLength(text); ++i)
            out += char(QVStringGetCharAtIndex(text, i));
        return out;
    }
    // The runs of a paragraph (from 0) as "length" or "length*" for a run with a record.
    std::string Runs(int32_t index) {
        QVParagraph* paragraph = field->GetParagraphs();
        for (int32_t i = 0; i < index; ++i)
            paragraph = paragraph->Next();
        std::string out;
        QVRingListEach(paragraph->GetBlocks(), [&](QVBlock* run) {
            out += (out.empty() ? "" : " ") + std::to_string(run->GetSize()) +
                   (run->GetAttributes() != nullptr ? "*" : "");
            return true;
        });
        return out;
    }

    QVExecContext context;
    QVField* field = nullptr;
};

TEST_F(FieldChunksTest, RunsReadPlainEffectiveAndMixed) {
    const struct {
        uint32_t id;
        bool effective;
        int32_t kind;
        int32_t start, finish;
        const char* key;
        const char* expected;
    } kCases[] = {
        // One run, with and without its own font and size.
        {kTextFont, false, 1, 2, 5, nullptr, "Courier"},
        {kTextFont, false, 1, 0, 2, nullptr, ""},
        {kTextSize, false, 1, 3, 4, nullptr, "12"},
        {kTextSize, false, 1, 5, 7, nullptr, ""},
        // Runs with and without an own value differ in both forms.
        {kTextFont, false, 1, 1, 3, nullptr, "mixed"},
        {kTextFont, true, 1, 1, 3, nullptr, "mixed"},
        {kTextSize, true, 1, 4, 6, nullptr, "mixed"},
        // A range across a paragraph end: the second paragraph's first run decides.
        {kTextSize, false, 1, 2, 10, nullptr, "mixed"},
        {kTextSize, false, 1, 8, kWhole, nullptr, "mixed"},
        {kTextSize, false, 1, 8, 12, nullptr, "12"},
        // The effective shift of runs without a shift is 0.
        {kTextShift, false, 1, 0, 7, nullptr, ""},
        {kTextShift, true, 1, 0, 7, nullptr, "0"},
        {kTextStyle, false, 1, 0, 7, nullptr, ""},
        {kTextStyle, true, 1, 0, 7, nullptr, "plain"},
        {kTextStyle, false, 1, 0, 2, "bold", ""},
        {kTextStyle, true, 1, 0, 2, "bold", "false"},
        {kTextStyle, false, 1, 0, 2, "bold,italic", "<error 346>"},
        {kForeColor, false, 1, 0, 7, nullptr, ""},
        {kFlagged, false, 1, 0, 7, nullptr, "false"},
        {kVisited, false, 1, 0, 7, nullptr, "false"},
        {kMetadata, false, 1, 0, 3, nullptr, ""},
        // A line chunk of a character row reads its characters.
        {kTextSize, false, 2, 8, 15, nullptr, "12"},
        // Past the end: the last run of the last paragraph.
        {kTextSize, false, 1, 100, 101, nullptr, ""},
        // A character chunk of a paragraph row reads the paragraph that holds it.
        {kTextAlign, false, 1, 17, 18, nullptr, "right"},
        {kTextAlign, false, 2, 0, kWhole, nullptr, "mixed"},
        {kTextAlign, true, 2, 0, 15, nullptr, "left"},
        {kLineIndex, false, 1, 9, 10, nullptr, "2"},
        {kCharIndex, false, 1, 9, 10, nullptr, "10"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.start) + "-" +
                     std::to_string(c.finish) + (c.effective ? " effective" : ""));
        EXPECT_EQ(Get(c.id, c.effective, c.kind, c.start, c.finish, c.key), c.expected);
    }
}

TEST_F(FieldChunksTest, RunWritesCutJoinAndFreeRecords) {
    // char 3 to 5 of a paragraph in one run cuts it in three.
    EXPECT_EQ(Runs(2), "3");
    EXPECT_EQ(Set(kTextSize, 1, 16, 18, "20"), 0);
    EXPECT_EQ(Runs(2), "2* 1");
    EXPECT_EQ(Runs(1), "7*");
    EXPECT_EQ(Set(kTextFont, 1, 10, 13, "Courier"), 0);
    EXPECT_EQ(Runs(1), "2* 3* 2*");
    EXPECT_EQ(Get(kTextFont, false, 1, 10, 13), "Courier");
    EXPECT_EQ(Get(kTextFont, false, 1, 9, 10), "");
    // The same write again joins equal runs first: the run count stays.
    EXPECT_EQ(Set(kTextFont, 1, 10, 13, "Courier"), 0);
    EXPECT_EQ(Runs(1), "2* 3* 2*");
    // A run left with nothing of its own frees its record.
    EXPECT_EQ(Set(kTextSize, 1, 0, 7, ""), 0);
    EXPECT_EQ(Set(kTextFont, 1, 0, 7, ""), 0);
    EXPECT_EQ(Runs(0), "2 3 2");
    EXPECT_EQ(Set(kFlagged, 1, 1, 2, "true"), 0);
    EXPECT_EQ(Runs(0), "1 1 5");
    EXPECT_EQ(Set(kFlagged, 1, 1, 2, "false"), 0);
    EXPECT_EQ(Runs(0), "1 1 5");
    // The next write joins the runs that became equal.
    EXPECT_EQ(Set(kTextShift, 1, 0, 7, ""), 0);
    EXPECT_EQ(Runs(0), "7");
    // A range across the line break writes both paragraphs.
    EXPECT_EQ(Set(kForeColor, 1, 5, 10, "red"), 0);
    EXPECT_EQ(Get(kForeColor, false, 1, 5, 7), "255,0,0");
    EXPECT_EQ(Get(kForeColor, false, 1, 8, 10), "255,0,0");
    EXPECT_EQ(Get(kForeColor, false, 1, 4, 6), "mixed");
    // A failed keyed set changes nothing.
    EXPECT_EQ(Set(kTextStyle, 1, 0, 2, "true", "heavy"), 346);
    EXPECT_EQ(Get(kTextStyle, false, 1, 0, 2), "");
    EXPECT_EQ(Set(kTextStyle, 1, 0, 2, "true", "bold"), 0);
    EXPECT_EQ(Get(kTextStyle, false, 1, 0, 2), "bold");
    // Flagged stretches of the whole field, numbered from 1 with the last included.
    EXPECT_EQ(Set(kFlagged, 1, 9, 11, "true"), 0);
    EXPECT_EQ(Get(kFlaggedRanges, false, 1, 0, kWhole), "10,11");
    EXPECT_EQ(Set(kFlaggedRanges, 1, 0, kWhole, "1,2\n5,5"), 0);
    EXPECT_EQ(Get(kFlaggedRanges, false, 1, 0, kWhole), "1,2\n5,5");
    EXPECT_EQ(Get(kFlagged, false, 1, 9, 11), "false");
    EXPECT_EQ(Set(kFlaggedRanges, 1, 0, kWhole, "1,2\nx"), -1);
}

TEST_F(FieldChunksTest, VisitedOfDifferingRunsIsTheFirstRunsSwitch) {
    ASSERT_EQ(Set(kVisited, 1, 0, 1, "true"), 0);
    EXPECT_EQ(Get(kVisited, false, 1, 0, 3), "true");
    EXPECT_EQ(Get(kVisited, false, 1, 1, 3), "false");
}

TEST_F(FieldChunksTest, ParagraphWritesAndTheirFailures) {
    const struct {
        uint32_t id;
        int32_t start, finish;
        const char* value;
        int error;
        uint32_t read_id;
        int32_t read_start, read_finish;
        const char* expected;
    } kCases[] = {
        // A depth outside 1 to 16 fails at the first paragraph: nothing changes.
        {kListDepth, 0, 15, "17", -1, kListStyle, 0, 15, ""},
        {kListDepth, 0, 0, "3", 0, kListDepth, 0, 0, "3"},
        {kListDepth, 0, 0, "3", 0, kListStyle, 0, 0, "disc"},
        // A range that ends just after line 1's break writes line 2 too, but reads line 1.
        {kTextAlign, 0, 8, "center", 0, kTextAlign, 8, 9, "center"},
        {kTextAlign, 0, 8, "center", 0, kTextAlign, 0, 8, "center"},
        {kTextAlign, 0, 1, "middle", 855, kTextAlign, 0, 1, "center"},
        {kTabStops, 8, 9, "100,50", 0, kTabStops, 8, 9, "100,150"},
        {kTabStops, 8, 9, "70000", 453, kTabStops, 8, 9, "100,150"},
        {kVisible, 8, 9, "false", 0, kHidden, 8, 9, "true"},
        {kHidden, 0, 9, "false", 0, kVisible, 0, 15, "true"},
        {kMetadata, 0, 0, "", 0, kMetadata, 0, 0, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.value);
        EXPECT_EQ(Set(c.id, 2, c.start, c.finish, c.value), c.error);
        EXPECT_EQ(Get(c.read_id, false, 2, c.read_start, c.read_finish), c.expected);
    }
}

}  // namespace
