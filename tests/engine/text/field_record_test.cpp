// The field's record against text_vectors.py's layouts, its text on each card as cards change,
// and finding in it.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/controls/scrollbar.h"
#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/objects/globals.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_record.h"
#include "engine/script/exec_context.h"
#include "engine/stacks/stack.h"
#include "engine/text/field.h"
#include "foundation/memory_testing.h"
#include "tests/engine/text/text_record_fixture.h"

namespace {

constexpr int32_t kWhole = std::numeric_limits<int32_t>::max();

// The paragraphs of the lines (one empty paragraph for an empty text).
QVParagraph* Lines(QVField& field, const char* text) {
    QVParagraph* ring = nullptr;
    EXPECT_TRUE(field.ParagraphsFromText(QVSTR(text), ring));
    return ring;
}

QVCardData* TextNode(QVField& field, uint32_t id, const char* text) {
    auto node = new QVCardData(id);
    node->SetParagraphs(Lines(field, text));
    return node;
}

QVCardData* RawNode(uint32_t id, const std::string& text) {
    void* block = nullptr;
    EXPECT_TRUE(QVMemoryAllocate(text.size() + 1, block));
    std::memcpy(block, text.c_str(), text.size() + 1);
    auto node = new QVCardData(id);
    node->SetRawText(static_cast<char*>(block));
    return node;
}

// The text of a ring, a line feed between paragraphs.
std::string TextOf(QVField& field, QVParagraph* ring) {
    QVStringRef text = nullptr;
    if (ring == nullptr || !field.GetTextOfParagraphs(ring, 0, kWhole, text)) return "(none)";
    std::string out = PlainText(text);
    QVValueRelease(text);
    return out;
}

std::string CardText(QVField& field, uint32_t card_id) {
    QVStringRef text = nullptr;
    if (!field.GetTextOfRange(card_id, 0, kWhole, text)) return "(none)";
    std::string out = PlainText(text);
    QVValueRelease(text);
    return out;
}

// The per-card texts in ring order as "id:text" with "raw" for raw nodes.
std::string Nodes(QVField& field) {
    std::string out;
    (void)QVRingListEach(field.GetCardDataList(), [&](QVCardData* node) {
        if (!out.empty()) out += " ";
        out += std::to_string(node->GetId()) + ":";
        out += node->IsRawText() ? std::string("raw ") + node->GetRawText()
                                 : TextOf(field, node->PeekParagraphs());
        return true;
    });
    return out;
}

}  // namespace

class FieldRecordTest : public TextRecordTest {
protected:
    void Name(QVField& field) {
        ASSERT_TRUE(field.SetNameCString("f"));
        field.SetId(5);
        field.ApplyRect(QVRectangle{10, 20, 30, 40});
    }

    // The record after its tag, read into a new field; the byte after it is left.
    QVIOStatus Read(QVField& field, const std::string& bytes, uint32_t version) {
        MemoryReader in(bytes.substr(1) + "\x02");
        QVIOStatus status = field.Load(in.Get(), version, read);
        if (status != kQVIOStatusOk) return status;
        uint8_t next = 0;
        EXPECT_EQ(QVIOReadUInt8(next, in.Get()), kQVIOStatusOk);
        EXPECT_EQ(next, 2);
        return status;
    }

    std::string Write(QVField& field, uint32_t version, uint32_t part_id = 0) {
        MemoryWriter out;
        EXPECT_EQ(field.Save(out.Get(), part_id, false, version, write), kQVIOStatusOk);
        return out.Bytes();
    }
};

// Each field written is the layout's bytes; read back it writes the same bytes again.
TEST_F(FieldRecordTest, RecordsHaveTheirLayout) {
    struct Case {
        const char* name;
        uint32_t version;
        void (*make)(QVField&);
        uint32_t part_id;
        // Read back it writes the same record again.
        bool round_trip;
    } cases[] = {
        {"field-new-2400", 2400, nullptr, 0, true},
        {"field-new-5500", 5500, nullptr, 0, true},
        {"field-new-7000", 7000, nullptr, 0, true},
        {"field-new-8100", 8100, nullptr, 0, true},
        {"field-cards-2400", 2400,
         [](QVField& f) {
             f.SetCardData(1003, TextNode(f, 0, ""));
             f.SetCardData(1002, TextNode(f, 0, "one\ntwo"));
         },
         0, true},
        {"field-cards-5500", 5500,
         [](QVField& f) {
             f.SetCardData(1003, TextNode(f, 0, ""));
             f.SetCardData(1002, TextNode(f, 0, "one\ntwo"));
         },
         0, true},
        {"field-cards-7000", 7000,
         [](QVField& f) {
             f.SetCardData(1003, TextNode(f, 0, ""));
             f.SetCardData(1002, TextNode(f, 0, "one\ntwo"));
         },
         0, true},
        {"field-cards-8100", 8100,
         [](QVField& f) {
             f.SetCardData(1003, TextNode(f, 0, ""));
             f.SetCardData(1002, TextNode(f, 0, "one\ntwo"));
         },
         0, true},
        {"field-shared-8100", 8100,
         [](QVField& f) {
             f.SetFlags(true, kQVFieldFlagSharedText);
             f.SetCardData(1002, TextNode(f, 7, "same"));
         },
         0, true},
        {"field-shared-missing-8100", 8100,
         [](QVField& f) { f.SetFlags(true, kQVFieldFlagSharedText); }, 0, true},
        // One card's save: that card's text alone, as card 0's.
        {"field-one-card-8100", 8100,
         [](QVField& f) {
             f.SetCardData(1003, TextNode(f, 0, "b"));
             f.SetCardData(1002, TextNode(f, 0, "a"));
         },
         1003, false},
        {"field-raw-8100", 8100, [](QVField& f) { f.SetCardData(1002, RawNode(0, "a\n\nb")); }, 0,
         true},
        {"field-raw-empty-8100", 8100, [](QVField& f) { f.SetCardData(1002, RawNode(0, "")); }, 0,
         true},
        // Too long for the raw form's prefix: written as the paragraphs it makes.
        {"field-raw-long-written-8100", 8100,
         [](QVField& f) { f.SetCardData(1002, RawNode(0, std::string(300, 'x'))); }, 0, true},
        {"field-direction-ltr-8100", 8100, [](QVField& f) { f.SetTextDirection(0); }, 0, true},
        {"field-sub-record-8100", 8100,
         [](QVField& f) {
             const int32_t alignments[] = {0, 2, -1};
             f.SetTextDirection(1);
             ASSERT_TRUE(f.SetTabAlignments(alignments, 3));
             f.SetKeyboardType(3);
             f.SetReturnKeyType(5);
         },
         0, true},
        {"field-tab-stops-8100", 8100,
         [](QVField& f) {
             const uint16_t stops[] = {10, 30, 35};
             ASSERT_TRUE(f.SetTabStops(stops, 3));
             f.SetFirstIndent(-4);
             QVExecContext context;
             f.SetMargins(context, QVMarginsValue{0, 14, 14, 14, 14});
         },
         0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string layout = TextVector(c.name);
        ASSERT_FALSE(layout.empty());
        QVField made;
        Name(made);
        if (c.make != nullptr) c.make(made);
        EXPECT_EQ(Hex(Write(made, c.version, c.part_id)), Hex(layout));
        if (!c.round_trip) continue;
        QVField read_back;
        ASSERT_EQ(Read(read_back, layout, c.version), kQVIOStatusOk);
        EXPECT_EQ(Nodes(read_back), Nodes(made));
        EXPECT_EQ(Hex(Write(read_back, c.version)), Hex(layout));
        // Every cut inside the fixed part fails.
        size_t fixed =
            TextVector("field-new-" + std::to_string(c.version == 8100 ? 8100 : 7000)).size();
        for (size_t cut = 1; cut < fixed && cut < layout.size() && c.version >= 7000; ++cut) {
            QVField partial;
            MemoryReader in(layout.substr(1, cut - 1));
            EXPECT_NE(partial.Load(in.Get(), c.version, read), kQVIOStatusOk) << "cut at " << cut;
        }
    }
}

// A new field: the flags, margins and direction the record starts from.
TEST_F(FieldRecordTest, NewFieldsHaveTheirDefaults) {
    QVField field;
    EXPECT_EQ(field.GetFlags(), kQVFieldFlagsNew);
    for (int16_t margin : {field.GetLeftMargin(), field.GetRightMargin(), field.GetTopMargin(),
                           field.GetBottomMargin()})
        EXPECT_EQ(margin, 8);
    EXPECT_EQ(field.GetTextDirection(), -1);
    EXPECT_EQ(field.GetScrollbarWidth(), 20);
    EXPECT_EQ(field.GetCardDataList(), nullptr);
}

// Raw text becomes paragraphs when first shown: runs of line feeds make no empty paragraphs,
// an empty text one empty paragraph.
TEST_F(FieldRecordTest, RawTextBecomesParagraphs) {
    struct Case {
        const char* raw;
        const char* text;
    } cases[] = {
        {"a\n\nb", "a\nb"},
        {"", ""},
        {"\n\nline\n", "line"},
        {"one", "one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        QVField field;
        QVCardData* node = RawNode(0, c.raw);
        field.SetCardData(1002, node);
        EXPECT_TRUE(node->IsRawText());
        EXPECT_EQ(CardText(field, 1002), c.text);
        EXPECT_FALSE(node->IsRawText());
        EXPECT_EQ(node->GetId(), 1002u);
    }
}

// The loaded per-card and bar records: two bars, the first the vertical one; files of 2000
// and older shrink the rectangle and give a list field traversalOn.
TEST_F(FieldRecordTest, LoadingReadsBarsAndOldLayouts) {
    {
        QVField field;
        ASSERT_EQ(Read(field, TextVector("field-bars-8100"), 8100), kQVIOStatusOk);
        ASSERT_NE(field.GetVScrollbar(), nullptr);
        ASSERT_NE(field.GetHScrollbar(), nullptr);
        EXPECT_EQ(field.GetVScrollbar()->GetRect().height, 40);
        EXPECT_EQ(field.GetHScrollbar()->GetRect().width, 30);
        EXPECT_EQ(field.GetScrollbarWidth(), 16);
        EXPECT_EQ(field.GetVScrollbar()->GetOwner(), &field);
        EXPECT_NE(field.GetVScrollbar()->GetState() & kQVObjectStateNoMessages, 0u);
        EXPECT_EQ(Hex(Write(field, 8100)), Hex(TextVector("field-bars-8100")));
    }
    struct Case {
        const char* name;
        uint32_t version;
        QVRectangle rect;
        bool traversal;
    } cases[] = {
        {"field-list-2000", 2000, {12, 22, 26, 36}, true},
        {"field-list-2001", 2001, {10, 20, 30, 40}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVField field;
        ASSERT_EQ(Read(field, TextVector(c.name), c.version), kQVIOStatusOk);
        EXPECT_EQ(field.GetRect().x, c.rect.x);
        EXPECT_EQ(field.GetRect().y, c.rect.y);
        EXPECT_EQ(field.GetRect().width, c.rect.width);
        EXPECT_EQ(field.GetRect().height, c.rect.height);
        EXPECT_EQ((field.GetFlags() & kQVFieldFlagTraversalOn) != 0, c.traversal);
    }
    // vGrid read sets dontWrap.
    QVField grid;
    Name(grid);
    grid.SetFlags(true, kQVFieldFlagVGrid);
    QVField read_grid;
    ASSERT_EQ(Read(read_grid, Write(grid, 8100), 8100), kQVIOStatusOk);
    EXPECT_NE(read_grid.GetFlags() & kQVFieldFlagDontWrap, 0u);
}

// Copies keep every card's text, theirs.
TEST_F(FieldRecordTest, CopiesKeepEveryCardsText) {
    QVField field;
    field.SetCardData(1003, TextNode(field, 0, "b"));
    field.SetCardData(1002, TextNode(field, 0, "a\nc"));
    QVControl* copy = field.Clone(nullptr);
    ASSERT_NE(copy, nullptr);
    auto copied = static_cast<QVField*>(copy);
    EXPECT_EQ(Nodes(*copied), "1002:a\nc 1003:b");
    EXPECT_EQ(copied->GetCardDataList()->PeekParagraphs()->GetParent(), copied);
    // Taking a card's node out leaves the others.
    auto taken = static_cast<QVCardData*>(copied->GetCardData(1002, true));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(Nodes(*copied), "1003:b");
    delete taken;
    delete copy;
}

// A field's own tab stops and alignments go with its copies; setting them without memory
// fails and leaves those before (clearing needs none).
TEST_F(FieldRecordTest, TabStopsGoWithCopiesAndStayWhenMemoryRunsOut) {
    auto stops_of = [](const QVField& f) {
        return std::vector<uint16_t>(f.GetTabStops(), f.GetTabStops() + f.CountTabStops());
    };
    auto alignments_of = [](const QVField& f) {
        return std::vector<int32_t>(f.GetTabAlignments(),
                                    f.GetTabAlignments() + f.CountTabAlignments());
    };
    const uint16_t stops[] = {10, 30};
    const int32_t alignments[] = {0, 2};
    const uint16_t other_stops[] = {5};
    const int32_t other_alignments[] = {-1};
    // The first allocation is the array, the second what holds it in a field that had none.
    for (uint64_t n : {1, 2}) {
        SCOPED_TRACE(n);
        QVField field;
        QVMemoryFailAllocation(n, false);
        bool set_stops = field.SetTabStops(stops, 2);
        QVMemoryFailAllocation(n, false);
        bool set_alignments = field.SetTabAlignments(alignments, 2);
        QVMemoryFailAllocation(0, false);
        EXPECT_FALSE(set_stops);
        EXPECT_FALSE(set_alignments);
        EXPECT_EQ(field.CountTabStops(), 0);
        EXPECT_EQ(field.GetTabStops(), nullptr);
        EXPECT_EQ(field.CountTabAlignments(), 0);
        EXPECT_EQ(field.GetFlags() & kQVFieldFlagTabStops, 0u);
        QVMemoryFailAllocation(1, true);
        EXPECT_TRUE(field.SetTabStops(nullptr, 0));
        EXPECT_TRUE(field.SetTabAlignments(nullptr, 0));
        QVMemoryFailAllocation(0, false);
    }
    QVField field;
    ASSERT_TRUE(field.SetTabStops(stops, 2));
    ASSERT_TRUE(field.SetTabAlignments(alignments, 2));
    EXPECT_NE(field.GetFlags() & kQVFieldFlagTabStops, 0u);
    QVMemoryFailAllocation(1, true);
    EXPECT_FALSE(field.SetTabStops(other_stops, 1));
    EXPECT_FALSE(field.SetTabAlignments(other_alignments, 1));
    QVMemoryFailAllocation(0, false);
    EXPECT_EQ(stops_of(field), (std::vector<uint16_t>{10, 30}));
    EXPECT_EQ(alignments_of(field), (std::vector<int32_t>{0, 2}));

    QVControl* copy = field.Clone(nullptr);
    ASSERT_NE(copy, nullptr);
    auto copied = static_cast<QVField*>(copy);
    EXPECT_EQ(stops_of(*copied), stops_of(field));
    EXPECT_EQ(alignments_of(*copied), alignments_of(field));
    EXPECT_NE(copied->GetTabStops(), field.GetTabStops());
    delete copy;

    // Cleared, they are gone, and the field writes what a new one does.
    ASSERT_TRUE(field.SetTabStops(nullptr, 0));
    ASSERT_TRUE(field.SetTabAlignments(nullptr, 0));
    EXPECT_EQ(field.CountTabStops(), 0);
    EXPECT_EQ(field.CountTabAlignments(), 0);
    QVField fresh;
    Name(field);
    Name(fresh);
    EXPECT_EQ(Hex(Write(field, 8100)), Hex(Write(fresh, 8100)));
}

class FieldCardsTest : public TwoCardTest {
protected:
    void SetUp() override {
        TwoCardTest::SetUp();
        if (HasFatalFailure()) return;
        QVGroup* bg = AddSharedBackground("BG");
        field = PlaceIn(bg, new QVField, "F", stack);
        StartOnOne();
        // An open stack changes cards by opening the new one before closing the old.
        stack->Open();
        one->Open();
    }
    void TearDown() override {
        if (stack != nullptr && stack->GetCurrentCard() != nullptr)
            stack->GetCurrentCard()->Close();
        if (stack != nullptr) stack->Close();
        TwoCardTest::TearDown();
    }

    void GoTo(QVCard* card) { ASSERT_TRUE(stack->SetCurrentCard(card, false, false)); }

    std::string Shown() { return TextOf(*field, field->GetParagraphs()); }

    void Show(const char* text) { field->SetParagraphs(Lines(*field, text)); }

    QVField* field = nullptr;
};

// A background field that is not shared shows each card's own text and keeps each card's
// vertical scroll; a shared one keeps its text across the switch.
TEST_F(FieldCardsTest, EachCardShowsItsOwnText) {
    ASSERT_GT(field->GetOpenCount(), 0u);
    Show("first");
    GoTo(two);
    EXPECT_EQ(Shown(), "");
    Show("second\nlines");
    GoTo(one);
    EXPECT_EQ(Shown(), "first");
    GoTo(two);
    EXPECT_EQ(Shown(), "second\nlines");
    EXPECT_EQ(CardText(*field, one->GetId()), "first");
    EXPECT_EQ(CardText(*field, two->GetId()), "second\nlines");

    field->SetFlags(true, kQVFieldFlagSharedText);
    field->SetCardData(0, TextNode(*field, 7, "shared"));
    GoTo(one);
    EXPECT_EQ(Shown(), "shared");
    QVParagraph* shown = field->GetParagraphs();
    GoTo(two);
    EXPECT_EQ(field->GetParagraphs(), shown);
    EXPECT_EQ(Shown(), "shared");
}

TEST_F(FieldCardsTest, EachCardKeepsItsVerticalScroll) {
    // Lines of a fixed height, so that the text is far taller than the field on both cards.
    field->SetFlags(true, kQVFieldFlagVScrollbar);
    field->SetFlags(true, kQVFieldFlagFixedLineHeight);
    std::string lines(200, '\n');
    Show(lines.c_str());
    ASSERT_GT(field->GetTextHeight(), 1000);
    ASSERT_TRUE(field->ScrollVertically(120, false));
    EXPECT_EQ(field->GetVScroll(), 120);
    GoTo(two);
    EXPECT_EQ(field->GetVScroll(), 0);
    Show(lines.c_str());
    ASSERT_TRUE(field->ScrollVertically(30, false));
    GoTo(one);
    EXPECT_EQ(field->GetVScroll(), 120);
    GoTo(two);
    EXPECT_EQ(field->GetVScroll(), 30);
}

// The paragraph pass draws only the paragraphs that meet the dirty area, where the scroll puts
// them.
TEST_F(FieldCardsTest, DrawsTheParagraphsThatMeetTheDirtyArea) {
    field->SetRect(QVRectSet(0, 0, 200, 100));
    field->SetFlags(true, kQVFieldFlagFixedLineHeight);
    std::string text = "l0";
    for (int i = 1; i < 20; ++i)
        text += "\nl" + std::to_string(i);
    Show(text.c_str());
    const int32_t h = field->GetLineHeight();
    ASSERT_GT(h, 2);
    const int32_t top = field->GetTextOriginY() + field->GetTopMargin();
    auto drawn = [&](int32_t y) {
        std::vector<std::string> calls;
        QVContext context(
            [](void* user_data, const char* line) {
                if (std::strncmp(line, "DrawText", 8) == 0)
                    static_cast<std::vector<std::string>*>(user_data)->push_back(
                        std::string(line).substr(std::string(line).rfind(' ') + 1));
            },
            &calls);
        field->Draw(context, QVRectSet(0, y, 200, 2), false, false);
        std::string out;
        for (const std::string& text : calls)
            out += text + ";";
        return out;
    };
    EXPECT_EQ(drawn(top + h + 1), "l1;");
    EXPECT_EQ(drawn(top + 2 * h - 2), "l1;");
    // A band across the boundary draws both paragraphs.
    EXPECT_EQ(drawn(top + 2 * h - 1), "l1;l2;");
    // Two lines down, the band shows the third line after it.
    ASSERT_TRUE(field->ScrollVertically(2 * h, false));
    EXPECT_EQ(field->GetVScroll(), 2 * h);
    EXPECT_EQ(drawn(top + h + 1), "l3;");
    // A band outside the field draws nothing.
    EXPECT_EQ(drawn(150), "");
}

// The closed field's texts save and load by card; purging drops the texts of cards that no
// longer show it.
TEST_F(FieldCardsTest, TextsOfCardsSurviveTheirRecord) {
    Show("first");
    GoTo(two);
    Show("second");
    QVStackWriteState write;
    QVStackReadState state;
    for (QVFontTable* fonts : {&write.fonts, &state.fonts}) {
        uint16_t index;
        Made(fonts->Add(QVFontTableDefaultName(), kQVTextStylePlain, 14, true, true, index));
    }
    MemoryWriter out;
    ASSERT_EQ(field->Save(out.Get(), 0, false, 8100, write), kQVIOStatusOk);
    QVField read;
    MemoryReader in(out.Bytes().substr(1));
    ASSERT_EQ(read.Load(in.Get(), 8100, state), kQVIOStatusOk) << Hex(out.Bytes());
    EXPECT_EQ(Nodes(read), Nodes(*field));
    EXPECT_EQ(CardText(read, one->GetId()), "first");
    EXPECT_EQ(CardText(read, two->GetId()), "second");

    field->SetCardData(4242, TextNode(*field, 0, "gone"));
    field->PurgeCardData();
    EXPECT_EQ(CardText(*field, one->GetId()), "first");
    EXPECT_EQ(Shown(), "second");
    (void)QVRingListEach(field->GetCardDataList(), [&](QVCardData* node) {
        EXPECT_NE(node->GetId(), 4242u);
        return true;
    });
    write.fonts.Clear();
    state.fonts.Clear();
}

// Finds with the mark record the found range and go on after it, without wrapping around;
// without the mark nothing is recorded.
TEST_F(FieldCardsTest, FindsRecordTheirRangeAndGoOn) {
    Show("banana and ant");
    QVExecContext context;
    struct Case {
        uint32_t mode;
        const char* text;
        std::vector<std::pair<int32_t, int32_t>> found;
    } cases[] = {
        // normal: the word that starts with the text.
        {1, "an", {{7, 3}, {11, 3}}}, {2, "an", {}},
        {3, "and", {{7, 3}}},         {4, "an", {{1, 2}, {3, 2}, {7, 2}, {11, 2}}},
        {5, "na", {{2, 2}, {4, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.text);
        field->ClearFound();
        for (const auto& [offset, length] : c.found) {
            ASSERT_TRUE(field->Find(context, 0, c.mode, QVSTR(c.text), 1));
            EXPECT_EQ(field->GetFoundOffset(), offset);
            EXPECT_EQ(field->GetFoundLength(), length);
            EXPECT_EQ(gQVFoundField->Get(), field);
        }
        EXPECT_FALSE(field->Find(context, 0, c.mode, QVSTR(c.text), 1));
    }
    // Without the mark: found, nothing recorded.
    field->ClearFound();
    EXPECT_TRUE(field->Find(context, 0, 1, QVSTR("an"), 0));
    EXPECT_EQ(field->GetFoundLength(), 0);
    // Another card's text is searched without showing it.
    GoTo(two);
    Show("other");
    GoTo(one);
    EXPECT_TRUE(field->Find(context, two->GetId(), 4, QVSTR("the"), 0));
    EXPECT_FALSE(field->Find(context, 0, 4, QVSTR("the"), 0));
    field->SetFlags(true, kQVFieldFlagDontSearch);
    EXPECT_FALSE(field->Find(context, 0, 4, QVSTR("an"), 0));
}

// Damaged records fail: a tab-stop count the record cannot hold, a per-card paragraph cut in
// its text.
TEST_F(FieldRecordTest, DamagedRecordsFail) {
    std::string tabs = TextVector("field-tab-stops-8100");
    std::string margins("\x00\x0E\x00\x0E\x00\x0E\x00\x0E", 8);
    size_t count_at = tabs.find(margins) + margins.size() + 2;
    ASSERT_LT(count_at + 2, tabs.size());
    tabs[count_at] = '\xFF';
    tabs[count_at + 1] = '\xFF';
    std::string cut = TextVector("field-cards-8100");
    cut.resize(cut.find("one") + 2);
    for (const std::string& bytes : {tabs, cut}) {
        QVField field;
        MemoryReader in(bytes.substr(1));
        EXPECT_NE(field.Load(in.Get(), 8100, read), kQVIOStatusOk);
    }
}
