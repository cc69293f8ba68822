// What a paragraph's layout takes from its attributes and its field: the effective values and
// the insets and borders of its box, hGrid borders shared between paragraphs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/script/exec_context.h"
#include "engine/text/field.h"
#include "engine/text/paragraph.h"
#include "tests/engine/text/text_record_fixture.h"

namespace {

constexpr uint32_t kFieldFlags = kQVFieldFlagVGrid | kQVFieldFlagHGrid | kQVFieldFlagDontWrap |
                                 kQVFieldFlagFixedLineHeight | kQVObjectFlagTextAlign;

using Attributes = std::function<bool(QVExecContext&, QVParagraph&)>;

class ParagraphMetricsTest : public TextRecordTest {
protected:
    void SetUp() override {
        TextRecordTest::SetUp();
        if (HasFatalFailure()) return;
        field = Place(AddCard(stack), new QVField, "f");
        // A grid field pads its paragraphs by its left margin less 3: 6.
        QVExecContext context;
        field->SetMargins(context, QVMarginsValue{0, 9, 9, 9, 9});
        ASSERT_EQ(field->GetLeftMargin(), 9);
    }

    // The field's text becomes one paragraph per setup, each with the attributes it sets.
    QVParagraph* Build(uint32_t field_flags, const std::vector<Attributes>& setups) {
        field->SetFlags(false, kFieldFlags);
        field->SetFlags(true, field_flags);
        QVParagraph* ring = nullptr;
        for (const Attributes& setup : setups) {
            Made(field->AppendParagraph(ring, nullptr));
            QVExecContext context;
            EXPECT_TRUE(setup(context, *ring->Prev()));
        }
        field->SetParagraphs(ring);
        return ring;
    }

    QVField* field = nullptr;
};

const Attributes kPlain = [](QVExecContext&, QVParagraph&) { return true; };

TEST_F(ParagraphMetricsTest, EffectiveValuesFallBackOnTheField) {
    const uint32_t kRight = 2 << 9;
    const struct {
        const char* name;
        uint32_t field_flags;
        Attributes setup;
        const char* expected;  // align, hGrid, vGrid, dontWrap, first indent, padding
    } kCases[] = {
        {"nothing set", 0, kPlain, "0 0 0 0 0 0"},
        {"the field's", kRight | kQVFieldFlagHGrid | kQVFieldFlagVGrid, kPlain, "2 1 1 1 0 6"},
        {"own over the field's", kRight | kQVFieldFlagHGrid,
         [](QVExecContext& c, QVParagraph& p) {
             return p.SetTextAlignAttribute(c, 512) && p.SetHGridAttribute(c, false) &&
                    p.SetDontWrapAttribute(c, true);
         },
         "1 0 0 1 0 0"},
        // A list is never in grid mode, but the field's grid still pads it.
        {"a list in a grid field", kQVFieldFlagVGrid,
         [](QVExecContext& c, QVParagraph& p) { return p.SetListStyleAttribute(c, 1); },
         "0 0 0 0 0 6"},
        {"own vGrid off", kQVFieldFlagVGrid,
         [](QVExecContext& c, QVParagraph& p) { return p.SetVGridAttribute(c, false); },
         "0 0 0 0 0 0"},
        // Grid mode drops the first indent and never wraps.
        {"own vGrid on", 0,
         [](QVExecContext& c, QVParagraph& p) {
             return p.SetVGridAttribute(c, true) && p.SetFirstIndentAttribute(c, -20);
         },
         "0 0 1 1 0 0"},
        {"first indent, the field not wrapping", kQVFieldFlagDontWrap,
         [](QVExecContext& c, QVParagraph& p) { return p.SetFirstIndentAttribute(c, 12); },
         "0 0 0 1 12 0"},
        {"own padding in a grid field", kQVFieldFlagVGrid,
         [](QVExecContext& c, QVParagraph& p) { return p.SetPaddingAttribute(c, 5); },
         "0 0 1 1 0 5"},
    };
    for (const auto& c : kCases) {
        QVParagraph& p = *Build(c.field_flags, {c.setup});
        std::string got = std::to_string(p.GetEffectiveTextAlign()) + " " +
                          std::to_string(p.GetEffectiveHGrid()) + " " +
                          std::to_string(p.GetEffectiveVGrid()) + " " +
                          std::to_string(p.GetEffectiveDontWrap()) + " " +
                          std::to_string(p.GetEffectiveFirstIndent()) + " " +
                          std::to_string(p.GetEffectivePadding());
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(ParagraphMetricsTest, TabStopsAndTheTableWidth) {
    const uint32_t kRepeated[] = {10, 50, 50}, kDistinct[] = {10, 50};
    const struct {
        uint32_t field_flags;
        const uint32_t* stops;
        uint32_t count;
        bool list;
        bool grid;
        int32_t table_width;
    } kCases[] = {
        {kQVFieldFlagVGrid, kRepeated, 3, false, true, 49},
        {kQVFieldFlagVGrid, kDistinct, 2, false, true, 0},
        {0, kRepeated, 3, false, false, 0},
        {kQVFieldFlagVGrid, kRepeated, 3, true, false, 0},
    };
    for (const auto& c : kCases) {
        QVParagraph& p = *Build(c.field_flags, {[&](QVExecContext& context, QVParagraph& p) {
                                    return p.SetTabStopsAttribute(context, c.stops, c.count) &&
                                           (!c.list || p.SetListStyleAttribute(context, 4));
                                }});
        uint16_t count = 0;
        bool grid = !c.grid;
        const uint16_t* stops = p.GetEffectiveTabStops(count, grid);
        ASSERT_EQ(count, c.count);
        EXPECT_EQ(stops[count - 1], c.stops[c.count - 1]);
        EXPECT_EQ(grid, c.grid) << c.count;
        EXPECT_EQ(p.GetTableWidth(), c.table_width) << c.count;
    }
    QVParagraph& plain = *Build(0, {kPlain});
    uint16_t count = 1;
    bool grid = true;
    EXPECT_EQ(plain.GetEffectiveTabStops(count, grid), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(plain.GetEffectiveTabAlignments(count), nullptr);
}

// The field's first indent, tab stops and tab alignments stand behind a paragraph's own, and
// the tabs a range reads are the effective ones, as stops or as widths.
TEST_F(ParagraphMetricsTest, TheFieldsIndentAndTabsStandBehindTheParagraphs) {
    const uint16_t kFieldStops[] = {20, 45};
    const int32_t kFieldAlignments[] = {1, 2};
    const uint32_t kOwnStops[] = {8};
    ASSERT_TRUE(field->SetTabStops(kFieldStops, 2));
    ASSERT_TRUE(field->SetTabAlignments(kFieldAlignments, 2));
    field->SetFirstIndent(-7);
    QVParagraph* ring = Build(0, {kPlain, [&](QVExecContext& c, QVParagraph& p) {
                                      return p.SetFirstIndentAttribute(c, 3) &&
                                             p.SetTabStopsAttribute(c, kOwnStops, 1);
                                  }});
    const struct {
        const QVParagraph* paragraph;
        int32_t first_indent;
        std::vector<uint16_t> stops, widths;
    } kCases[] = {
        {ring, -7, {20, 45}, {20, 25}},
        {ring->Next(), 3, {8}, {8}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(c.paragraph->GetEffectiveFirstIndent(), c.first_indent);
        for (bool widths : {false, true}) {
            uint16_t* tabs = nullptr;
            uint16_t count = 0;
            ASSERT_TRUE(c.paragraph->GetTabs(widths, tabs, count));
            EXPECT_EQ(std::vector<uint16_t>(tabs, tabs + count), widths ? c.widths : c.stops)
                << c.first_indent << " " << widths;
            QVMemoryDeallocate(tabs);
        }
        uint16_t count = 0;
        const uint32_t* alignments = c.paragraph->GetEffectiveTabAlignments(count);
        ASSERT_EQ(count, 2);
        EXPECT_EQ(alignments[1], 2u);
    }
    // In grid mode the first indent is 0 whatever the field says.
    field->SetFlags(true, kQVFieldFlagVGrid);
    EXPECT_EQ(ring->GetEffectiveFirstIndent(), 0);
    field->SetFirstIndent(0);
}

// A paragraph that does not wrap, or is in grid mode, moves by its alignment within the
// field's layout width (200 less the margins of 9: 182) less its own width; the text area's
// span takes the insets. Not laid out, a paragraph is as wide as its insets.
TEST_F(ParagraphMetricsTest, AlignmentOffsetsAndTheContentSpan) {
    field->SetRect(QVRectangle{0, 0, 200, 100});
    ASSERT_EQ(field->GetLayoutWidth(), 182);
    const uint32_t kCenter = 1 << 9, kRight = 2 << 9;
    const struct {
        const char* name;
        uint32_t field_flags;
        Attributes setup;
        int32_t offset, own, left, width;
    } kCases[] = {
        {"wrapping, right aligned", kRight, kPlain, 0, 0, 0, 182},
        {"not wrapping, right aligned", kRight | kQVFieldFlagDontWrap, kPlain, 182, 0, 0, 182},
        {"not wrapping, centred", kCenter | kQVFieldFlagDontWrap, kPlain, 91, 0, 0, 182},
        // Grid mode pads by 6 on each side.
        {"grid mode, centred", kCenter | kQVFieldFlagVGrid, kPlain, 85, 12, 6, 170},
        // A list is never in grid mode: it wraps, so it stays put, padded all the same.
        {"a list in a grid field", kCenter | kQVFieldFlagVGrid,
         [](QVExecContext& c, QVParagraph& p) { return p.SetListStyleAttribute(c, 1); }, 0, 12, 6,
         170},
        {"indents", kRight | kQVFieldFlagDontWrap,
         [](QVExecContext& c, QVParagraph& p) {
             return p.SetLeftIndentAttribute(c, 10) && p.SetRightIndentAttribute(c, 5);
         },
         167, 15, 10, 167},
        // The left inset is -10; the paragraph's width is never below 0.
        {"a hanging first line", 0,
         [](QVExecContext& c, QVParagraph& p) {
             return p.SetFirstIndentAttribute(c, -20) && p.SetLeftIndentAttribute(c, 10);
         },
         0, 0, -10, 192},
    };
    for (const auto& c : kCases) {
        QVParagraph& p = *Build(c.field_flags, {c.setup});
        int32_t own = -1, left = -1, span = -1;
        EXPECT_EQ(p.GetAlignmentOffset(own), c.offset) << c.name;
        EXPECT_EQ(own, c.own) << c.name;
        p.GetContentSpan(left, span);
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_EQ(span, c.width) << c.name;
    }
}

TEST_F(ParagraphMetricsTest, InsetsOfIndentsListsBordersAndPadding) {
    const struct {
        const char* name;
        Attributes setup;
        int32_t left, right, hanging;
    } kCases[] = {
        // A negative first indent hangs the paragraph's other lines out to the left.
        {"first indent -20, left indent 10",
         [](QVExecContext& c, QVParagraph& p) {
             return p.SetFirstIndentAttribute(c, -20) && p.SetLeftIndentAttribute(c, 10);
         },
         -10, 0, 20},
        {"first indent 20",
         [](QVExecContext& c, QVParagraph& p) { return p.SetFirstIndentAttribute(c, 20); }, 0, 0,
         0},
        {"depth 3 list, list indent -30",
         [](QVExecContext& c, QVParagraph& p) {
             return p.SetListDepthAttribute(c, 3) && p.SetListIndentAttribute(c, -30) &&
                    p.SetLeftIndentAttribute(c, 5);
         },
         65, 0, 30},
        {"list with a first indent",
         [](QVExecContext& c, QVParagraph& p) {
             return p.SetListDepthAttribute(c, 2) && p.SetFirstIndentAttribute(c, -15);
         },
         -15, 0, 15},
        {"borders and padding",
         [](QVExecContext& c, QVParagraph& p) {
             return p.SetRightIndentAttribute(c, 7) && p.SetBorderWidthAttribute(c, 2) &&
                    p.SetPaddingAttribute(c, 3) && p.SetLeftIndentAttribute(c, 1);
         },
         6, 12, 0},
    };
    for (const auto& c : kCases) {
        QVParagraph& p = *Build(0, {c.setup});
        EXPECT_EQ(p.GetLeftInset(), c.left) << c.name;
        EXPECT_EQ(p.GetRightInset(), c.right) << c.name;
        EXPECT_EQ(p.GetListHangingIndent(), c.hanging) << c.name;
    }
    // The vertical insets take the own padding, never the grid's.
    QVParagraph& p = *Build(kQVFieldFlagVGrid, {[](QVExecContext& c, QVParagraph& p) {
                                return p.SetSpaceAboveAttribute(c, 4) &&
                                       p.SetSpaceBelowAttribute(c, 6) &&
                                       p.SetBorderWidthAttribute(c, 2);
                            }});
    EXPECT_EQ(p.GetEffectivePadding(), 6);
    EXPECT_EQ(p.GetTopInset(), 4 + 2);
    EXPECT_EQ(p.GetBottomInset(), 6 + 2);
    EXPECT_EQ(p.GetLeftInset(), 2 + 6);
}

TEST_F(ParagraphMetricsTest, HGridBordersJoinBetweenParagraphs) {
    const Attributes kOwnHGrid = [](QVExecContext& c, QVParagraph& p) {
        return p.SetHGridAttribute(c, true);
    };
    const Attributes kSpaced = [](QVExecContext& c, QVParagraph& p) {
        return p.SetHGridAttribute(c, true) && p.SetSpaceAboveAttribute(c, 3);
    };
    const Attributes kWide = [](QVExecContext& c, QVParagraph& p) {
        return p.SetHGridAttribute(c, true) && p.SetBorderWidthAttribute(c, 3);
    };
    const struct {
        const char* name;
        uint32_t field_flags;
        std::vector<Attributes> paragraphs;
        // Each paragraph: "^" joined above, "_" joined below, then top/bottom border widths.
        const char* expected;
    } kCases[] = {
        {"field hGrid, fixed line height",
         kQVFieldFlagHGrid | kQVFieldFlagFixedLineHeight,
         {kPlain, kPlain, kPlain},
         "0/0 ^0/0 ^0/0"},
        {"field hGrid", kQVFieldFlagHGrid, {kPlain, kPlain, kPlain}, "1/1 ^1/1 ^1/1"},
        // Only without the field's hGrid does a paragraph share the border below.
        {"own hGrid", 0, {kOwnHGrid, kOwnHGrid, kOwnHGrid}, "_1/0 ^_1/0 ^1/1"},
        {"own hGrid, fixed line height",
         kQVFieldFlagFixedLineHeight,
         {kOwnHGrid, kOwnHGrid, kOwnHGrid},
         "_0/0 ^_0/0 ^0/0"},
        {"space above parts them", 0, {kOwnHGrid, kSpaced, kOwnHGrid}, "1/1 _1/0 ^1/1"},
        {"other border widths part them", 0, {kOwnHGrid, kWide, kOwnHGrid}, "1/1 3/3 1/1"},
        // Joins are told apart from drawing: one without hGrid draws no border.
        {"a paragraph without hGrid", 0, {kOwnHGrid, kPlain, kOwnHGrid}, "1/1 ^_0/0 1/1"},
    };
    for (const auto& c : kCases) {
        QVParagraph* ring = Build(c.field_flags, c.paragraphs);
        std::string got;
        QVParagraph* p = ring;
        do {
            if (!got.empty()) got += ' ';
            if (p->JoinsBorderAbove()) got += '^';
            if (p->JoinsBorderBelow()) got += '_';
            got += std::to_string(p->GetTopBorderWidth()) + "/" +
                   std::to_string(p->GetBottomBorderWidth());
            p = p->Next();
        } while (p != ring);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

}  // namespace
