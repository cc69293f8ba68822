// The setters of the character and paragraph chunk properties: the rules of each value, the
// failures they raise, and styling a range of a paragraph of no field.
#include <gtest/gtest.h>

#include <string>

#include "engine/exec/named_color.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/text/field.h"
#include "tests/engine/text/text_record_fixture.h"

namespace {

class TextSettersTest : public TextRecordTest {
protected:
    QVParagraph* NewParagraph(const char* text) {
        auto paragraph = new QVParagraph;
        paragraphs_.push_back(paragraph);
        Made(paragraph->SetPlainText(NativeString(text)));
        return paragraph;
    }
    void TearDown() override {
        for (QVParagraph* paragraph : paragraphs_)
            delete paragraph;
        TextRecordTest::TearDown();
    }
    // The runs as "size:length" words, 0 for a run without its own size.
    static std::string Runs(const QVParagraph& paragraph) {
        std::string out;
        QVRingListEach(paragraph.GetBlocks(), [&](QVBlock* run) {
            uint16_t size = 0;
            if (!run->GetTextSize(size)) size = 0;
            out += (out.empty() ? "" : " ") + std::to_string(size) + ":" +
                   std::to_string(run->GetSize());
            return true;
        });
        return out;
    }

    QVExecContext context;
    std::vector<QVParagraph*> paragraphs_;
};

TEST_F(TextSettersTest, ListSettersKeepTheirRanges) {
    QVParagraph* p = NewParagraph("item");
    // A depth makes a plain paragraph a disc list.
    ASSERT_TRUE(p->SetListDepthAttribute(context, 3u));
    EXPECT_EQ(p->GetListStyle(), uint32_t(kQVListStyleDisc));
    EXPECT_EQ(p->GetListDepth(), 2u);
    for (uint32_t depth : {0u, 17u}) {
        context.SetStatus(kQVExecStatusNormal);
        EXPECT_FALSE(p->SetListDepthAttribute(context, depth));
        EXPECT_TRUE(context.HasError());
        EXPECT_EQ(p->GetListDepth(), 2u);
    }
    context.SetStatus(kQVExecStatusNormal);
    EXPECT_TRUE(p->SetListDepthAttribute(context, std::nullopt));
    EXPECT_EQ(p->GetListDepth(), 2u);

    const struct {
        std::optional<uint32_t> value;
        uint32_t stored;
    } kIndexes[] = {{0u, 1}, {1u, 1}, {2u, 2}, {65535u, 65535}, {70000u, 65535}, {{}, 0}};
    for (const auto& c : kIndexes) {
        ASSERT_TRUE(p->SetListIndexAttribute(context, c.value));
        EXPECT_EQ(p->GetListIndex(), c.stored);
    }
    // The list setter of splitting clears with 0 where the property's stores 1.
    ASSERT_TRUE(p->SetListIndex(0));
    EXPECT_EQ(p->GetListIndex(), 0u);

    // The list indent takes the shared slot from the first indent.
    QVParagraph* q = NewParagraph("x");
    ASSERT_TRUE(q->SetFirstIndentAttribute(context, int16_t(-20)));
    ASSERT_TRUE(q->SetListIndentAttribute(context, int16_t(30)));
    EXPECT_TRUE(q->HasAttribute(kQVParagraphAttrListIndent));
    EXPECT_FALSE(q->HasAttribute(kQVParagraphAttrFirstIndent));
    EXPECT_EQ(q->GetAttributes()->indent, 30);
    EXPECT_EQ(q->GetListStyle(), uint32_t(kQVListStyleDisc));
    EXPECT_EQ(q->GetListDepth(), 0u);
}

TEST_F(TextSettersTest, ValuesOfTheParagraphSetters) {
    QVParagraph* p = NewParagraph("x");
    ASSERT_TRUE(p->SetTextAlignAttribute(context, 2u * 512));
    EXPECT_EQ(p->GetAttributes()->GetTextAlign(), 2u);
    ASSERT_TRUE(p->SetTextAlignAttribute(context, std::nullopt));
    EXPECT_FALSE(p->HasAttribute(kQVParagraphAttrTextAlign));

    ASSERT_TRUE(p->SetBorderWidthAttribute(context, uint8_t(3)));
    EXPECT_EQ(p->GetBorderWidth(), 3u);
    ASSERT_TRUE(p->SetBorderWidthAttribute(context, std::nullopt));
    EXPECT_EQ(p->GetBorderWidth(), 0u);
    EXPECT_FALSE(p->HasAttribute(kQVParagraphAttrBorderWidth));

    ASSERT_TRUE(p->SetHGridAttribute(context, false));
    EXPECT_TRUE(p->HasAttribute(kQVParagraphAttrHGrid));
    EXPECT_EQ(p->GetAttributes()->switches & kQVParagraphSwitchHGrid, 0);
    ASSERT_TRUE(p->SetHiddenAttribute(context, true));
    EXPECT_TRUE(p->IsHidden());
    ASSERT_TRUE(p->SetHiddenAttribute(context, false));
    EXPECT_FALSE(p->IsHidden());

    // Colours keep 8 bits a channel and no name; an empty name clears.
    QVNamedColor channels{nullptr, QVColor{0x1234, 0xABCD, 0xFFFF}};
    ASSERT_TRUE(p->SetBackgroundColorAttribute(context, channels));
    EXPECT_EQ(p->GetAttributes()->background_color, 0xFF12ABFFu);
    QVAutoStringRef red_name = NativeString("red");
    QVNamedColor red{red_name, QVColor{}};
    ASSERT_TRUE(p->SetBorderColorAttribute(context, red));
    EXPECT_EQ(p->GetAttributes()->border_color, 0xFFFF0000u);
    QVNamedColor none{kQVEmptyString, QVColor{}};
    ASSERT_TRUE(p->SetBackgroundColorAttribute(context, none));
    EXPECT_FALSE(p->HasAttribute(kQVParagraphAttrBackgroundColor));

    // Metadata: an empty string is kept by the property's setter.
    ASSERT_TRUE(p->SetMetadataAttribute(context, kQVEmptyString));
    EXPECT_TRUE(p->HasAttribute(kQVParagraphAttrMetadata));
    ASSERT_TRUE(p->SetMetadataAttribute(context, nullptr));
    EXPECT_FALSE(p->HasAttribute(kQVParagraphAttrMetadata));
}

TEST_F(TextSettersTest, TabStopsFromStopsAndWidths) {
    const struct {
        std::vector<uint32_t> numbers;
        bool widths;
        std::vector<uint16_t> stops;
    } kCases[] = {
        {{10, 40, 100}, false, {10, 40, 100}},
        // A stop smaller than the one before is a width added to it.
        {{10, 5, 40}, false, {10, 15, 40}},
        {{10, 5, 20}, true, {10, 15, 35}},
        {{}, false, {}},
    };
    for (const auto& c : kCases) {
        QVParagraph* p = NewParagraph("x");
        ASSERT_TRUE(p->SetTabs(context, c.numbers.data(), uint32_t(c.numbers.size()), c.widths));
        uint16_t* tabs = nullptr;
        uint16_t count = 0;
        ASSERT_TRUE(p->GetTabs(false, tabs, count));
        EXPECT_EQ(std::vector<uint16_t>(tabs, tabs + count), c.stops);
        QVMemoryDeallocate(tabs);
        EXPECT_EQ(p->HasAttribute(kQVParagraphAttrTabStops), !c.stops.empty());
    }
    QVParagraph* p = NewParagraph("x");
    const uint32_t kStops[] = {10, 40, 100};
    ASSERT_TRUE(p->SetTabStopsAttribute(context, kStops, 3));
    uint16_t* widths = nullptr;
    uint16_t count = 0;
    ASSERT_TRUE(p->GetTabs(true, widths, count));
    EXPECT_EQ(std::vector<uint16_t>(widths, widths + count), (std::vector<uint16_t>{10, 30, 60}));
    QVMemoryDeallocate(widths);
    // Past 65535 fails with 453 and keeps the stops there were.
    gQVExecErrors->Clear();
    const uint32_t kTooLarge[] = {10, 70000};
    EXPECT_FALSE(p->SetTabStopsAttribute(context, kTooLarge, 2));
    EXPECT_EQ(gQVExecErrors->GetLastCode(), 453);
    EXPECT_EQ(p->GetAttributes()->tab_count, 3);
    gQVExecErrors->Clear();
}

TEST_F(TextSettersTest, RunSettersAndStyleWords) {
    QVField* field = Place(AddCard(stack), new QVField, "f");
    QVParagraph* p = NewParagraph("abcdef");
    p->SetParent(field);
    QVBlock* run = p->GetBlocks();
    // A run without a style of its own starts from the field's.
    ASSERT_TRUE(run->SetTextStyleCode(context, NativeString("bold"), true));
    uint16_t style = 0;
    ASSERT_TRUE(run->GetTextStyle(style));
    EXPECT_EQ(style, uint16_t(field->GetEffectiveTextStyle() & ~0xF) | 7);
    EXPECT_EQ(run->HasTextStyleCode(NativeString("bold")), std::optional<bool>(true));
    EXPECT_EQ(run->HasTextStyleCode(NativeString("italic")), std::optional<bool>(false));
    gQVExecErrors->Clear();
    EXPECT_FALSE(run->SetTextStyleCode(context, NativeString("loud"), true));
    EXPECT_EQ(gQVExecErrors->GetLastCode(), 346);
    gQVExecErrors->Clear();
    context.SetStatus(kQVExecStatusNormal);

    // A shift of 0 set on purpose is the run's own; none removes it.
    int16_t shift = 5;
    ASSERT_TRUE(run->SetTextShiftAttribute(context, int16_t(0)));
    ASSERT_TRUE(run->GetTextShift(shift));
    EXPECT_EQ(shift, 0);
    ASSERT_TRUE(run->SetTextShiftAttribute(context, std::nullopt));
    EXPECT_FALSE(run->GetTextShift(shift));

    ASSERT_TRUE(run->SetTextFontAttribute(context, NativeString("Arial")));
    QVNameRef name = nullptr;
    ASSERT_TRUE(run->GetTextFont(name));
    EXPECT_EQ(name, arial.Get());
    ASSERT_TRUE(run->SetTextFontAttribute(context, kQVEmptyString));
    EXPECT_FALSE(run->GetTextFont(name));
    // A stored name ends at its comma, so the run keeps what comes before it, and a name that
    // starts with a comma names no font.
    ASSERT_TRUE(run->SetTextFontAttribute(context, NativeString("Arial, Helvetica")));
    ASSERT_TRUE(run->GetTextFont(name));
    EXPECT_EQ(name, arial.Get());
    ASSERT_TRUE(run->SetTextFontAttribute(context, NativeString(",unicode")));
    EXPECT_FALSE(run->GetTextFont(name));

    QVAutoStringRef blue_name = NativeString("blue");
    QVNamedColor blue{blue_name, QVColor{}};
    ASSERT_TRUE(run->SetTextColorFromValue(context, blue));
    QVColor color{};
    ASSERT_TRUE(run->GetTextColor(color));
    EXPECT_EQ(color.blue, 0xFFFF);
    QVNamedColor none{kQVEmptyString, QVColor{}};
    ASSERT_TRUE(run->SetTextColorFromValue(context, none));
    EXPECT_FALSE(run->GetTextColor(color));
    p->SetParent(nullptr);
}

TEST_F(TextSettersTest, StylingARangeOfAParagraphOfNoField) {
    const struct {
        int32_t start, end;
        const char* runs;
    } kCases[] = {
        {2, 4, "0:2 18:2 0:2"},
        {0, 6, "18:6"},
        {4, 99, "0:4 18:2"},
        // A start past the text styles an empty run at its end.
        {9, 12, "0:6 18:0"},
    };
    for (const auto& c : kCases) {
        QVParagraph* p = NewParagraph("abcdef");
        ASSERT_TRUE(p->SetRunPropertyOfRange(c.start, c.end, [&](QVBlock& run) {
            return run.SetTextSizeAttribute(context, uint16_t(18));
        }));
        EXPECT_EQ(Runs(*p), c.runs) << c.start << " " << c.end;
    }
    // Styling again over an equal neighbour joins before it cuts.
    QVParagraph* p = NewParagraph("abcdef");
    auto size = [&](uint16_t value) {
        return [this, value](QVBlock& run) { return run.SetTextSizeAttribute(context, value); };
    };
    ASSERT_TRUE(p->SetRunPropertyOfRange(0, 3, size(18)));
    ASSERT_TRUE(p->SetRunPropertyOfRange(3, 6, size(18)));
    ASSERT_TRUE(p->SetRunPropertyOfRange(1, 5, size(12)));
    EXPECT_EQ(Runs(*p), "18:1 12:4 18:1");
}

}  // namespace
