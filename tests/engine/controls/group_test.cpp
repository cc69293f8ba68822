// Groups: a new group's flags, the child lookups, ids and the record.
#include "engine/controls/group.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "engine/controls/button.h"
#include "engine/images/context.h"
#include "engine/objects/font.h"
#include "engine/objects/globals.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"
#include "engine/platform/platform_clients.h"
#include "engine/script/property_ids.h"
#include "engine/stacks/stack.h"
#include "foundation/data.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/objects/stream_vectors.h"
#include "tests/engine/objects/watched_stack.h"

#ifdef _WIN32
#include <vector>

#include "engine/platform/theme.h"
#include "graphics/context.h"
#include "tests/engine/platform/theme_stand_in.h"
#endif

namespace {

// The record of the group as a version writes it.
std::string Saved(QVGroup& from, uint32_t version = 8100, int16_t offset_x = 0,
                  int16_t offset_y = 0) {
    QVStackWriteState state;
    state.offset_x = offset_x;
    state.offset_y = offset_y;
    MemoryWriter out;
    EXPECT_EQ(from.Save(out.Get(), 0, false, version, state), kQVIOStatusOk);
    EXPECT_EQ(state.offset_x, offset_x);
    EXPECT_EQ(state.offset_y, offset_y);
    return out.Bytes();
}

// Main, card One holding the group G: the buttons A and B, the nested group N with the button
// C, and the button D on top.
class GroupTest : public TwoCardTest {
protected:
    void SetUp() override {
        TwoCardTest::SetUp();
        if (HasFatalFailure()) return;
        group = Place(one, new QVGroup, "G");
        a = PlaceIn(group, new QVButton, "A", stack);
        b = PlaceIn(group, new QVButton, "B", stack);
        nested = PlaceIn(group, new QVGroup, "N", stack);
        c = PlaceIn(nested, new QVButton, "C", stack);
        d = PlaceIn(group, new QVButton, "D", stack);
    }

    QVGroup* group = nullptr;
    QVGroup* nested = nullptr;
    QVButton* a = nullptr;
    QVButton* b = nullptr;
    QVButton* c = nullptr;
    QVButton* d = nullptr;
};

TEST_F(GroupTest, NewGroupIsPlainAndGivesRadioBehavior) {
    QVGroup made;
    uint32_t flags = made.GetFlags();
    EXPECT_EQ(flags & (kQVObjectFlagShowBorder | kQVObjectFlagOpaque), 0u);
    for (uint32_t bit :
         std::initializer_list<uint32_t>{kQVObjectFlagTraversalOn, kQVGroupFlagRadioBehavior,
                                         kQVObjectFlagNoBackgroundBehavior})
        EXPECT_NE(flags & bit, 0u) << std::hex << bit;
    for (uint32_t bit : std::initializer_list<uint32_t>{
             kQVGroupFlagTabGroupBehavior, kQVGroupFlagShowName, kQVGroupFlagLabel,
             kQVGroupFlagMargins, kQVGroupFlagRectLocked, kQVGroupFlagHScrollbar,
             kQVGroupFlagVScrollbar})
        EXPECT_EQ(flags & bit, 0u) << std::hex << bit;
    EXPECT_EQ(made.GetLeftMargin(), 4);
    EXPECT_EQ(made.GetBottomMargin(), 4);
    EXPECT_EQ(made.GetControls(), nullptr);
    EXPECT_EQ(made.GetHScroll(), 0);
    EXPECT_EQ(made.GetVScroll(), 0);
}

// Chunk ordinals 11 to 20 are first to tenth, 21 last, 24 middle; nested groups' controls are
// counted in, the group itself is not.
TEST_F(GroupTest, FindsChildrenByOrdinalIdAndName) {
    struct Case {
        const char* what;
        QVControl* found;
        QVControl* expected;
    } cases[] = {
        {"first button", group->FindChildByOrdinal(11, kQVObjectKindButton), a},
        {"third button", group->FindChildByOrdinal(13, kQVObjectKindButton), c},
        {"fifth button", group->FindChildByOrdinal(15, kQVObjectKindButton), nullptr},
        {"last button", group->FindChildByOrdinal(21, kQVObjectKindButton), d},
        {"middle button", group->FindChildByOrdinal(24, kQVObjectKindButton), c},
        {"first group", group->FindChildByOrdinal(11, kQVObjectKindGroup), nested},
        {"last group", group->FindChildByOrdinal(21, kQVObjectKindGroup), nested},
        {"second group", group->FindChildByOrdinal(12, kQVObjectKindGroup), nullptr},
        {"second control", group->FindChildByOrdinal(12, kQVObjectKindAnyControl), b},
        {"id of C", group->FindChildById(c->GetId(), kQVObjectKindButton), c},
        {"id of the group", group->FindChildById(group->GetId(), kQVObjectKindGroup), nullptr},
        {"name", group->FindChildByName(Text("d"), kQVObjectKindButton), d},
        {"nested name", group->FindChildByName(Text("C"), kQVObjectKindButton), c},
        {"number 2", group->FindChildByName(Text("2"), kQVObjectKindButton), b},
        {"number 0", group->FindChildByName(Text("0"), kQVObjectKindButton), nullptr},
        {"unknown", group->FindChildByName(Text("Z"), kQVObjectKindButton), nullptr},
    };
    for (const Case& each : cases)
        EXPECT_EQ(each.found, each.expected) << each.what;
    QVControl* any = group->FindChildByOrdinal(25, kQVObjectKindButton);
    EXPECT_TRUE(any == a || any == b || any == c || any == d);
    EXPECT_EQ(nested->FindChildByOrdinal(25, kQVObjectKindField), nullptr);
}

TEST_F(GroupTest, MissingIdsAreGivenAtEveryDepth) {
    uint32_t kept = a->GetId();
    c->SetId(0);
    b->SetId(0);
    group->AssignMissingIds();
    EXPECT_EQ(a->GetId(), kept);
    EXPECT_NE(b->GetId(), 0u);
    EXPECT_NE(c->GetId(), 0u);
    EXPECT_NE(b->GetId(), c->GetId());
}

// The group writes its label, its children and the nested group, reads them back and writes
// the same bytes; a cut record fails.
TEST_F(GroupTest, RecordReadsBackTheSame) {
    group->SetLabel(Text("Box"));
    // Buttons write their margins until read back with all four at 4.
    for (QVButton* button : {a, b, c, d})
        button->SetFlags(true, kQVButtonFlagDefaultMargins);
    for (uint32_t version : {2400u, 7000u, 8100u}) {
        SCOPED_TRACE(version);
        std::string bytes = Saved(*group, version);
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(uint8_t(bytes.front()), kQVRecordTagGroup);
        EXPECT_EQ(uint8_t(bytes.back()), kQVRecordTagGroupEnd);
        QVGroup read;
        QVStackReadState state;
        MemoryReader in(bytes.substr(1) + "\x02");
        ASSERT_EQ(read.Load(in.Get(), version, state), kQVIOStatusOk);
        uint8_t next = 0;
        EXPECT_EQ(QVIOReadUInt8(next, in.Get()), kQVIOStatusOk);
        EXPECT_EQ(next, 2);
        EXPECT_EQ(PlainText(read.GetLabel()), "Box");
        QVControl* inner = read.FindChildByOrdinal(11, kQVObjectKindGroup);
        ASSERT_NE(inner, nullptr);
        EXPECT_NE(inner->GetFlags() & kQVObjectFlagNoBackgroundBehavior, 0u);
        EXPECT_EQ(Hex(Saved(read, version)), Hex(bytes));
        for (size_t cut = 1; cut < bytes.size(); cut += 7) {
            QVGroup partial;
            QVStackReadState partial_state;
            MemoryReader cut_in(bytes.substr(1, cut - 1));
            EXPECT_NE(partial.Load(cut_in.Get(), version, partial_state), kQVIOStatusOk)
                << "cut at " << cut;
        }
    }
}

// Children of a scrolled group are written where they would be unscrolled.
TEST_F(GroupTest, ScrollRaisesTheSaveOffsets) {
    a->ApplyRect(QVRectangle{10, 20, 30, 40});
    std::string button = [&] {
        QVStackWriteState state;
        MemoryWriter out;
        EXPECT_EQ(a->Save(out.Get(), 0, false, 8100, state), kQVIOStatusOk);
        return out.Bytes();
    }();
    // No bar and no room to scroll: only the unbounded forms keep the offsets.
    EXPECT_EQ(Set(group, 401, "true"), "");
    EXPECT_EQ(Set(group, 400, "true"), "");
    EXPECT_EQ(Set(group, 564, "7"), "");
    EXPECT_EQ(Set(group, 565, "9"), "");
    ASSERT_EQ(group->GetHScroll(), 7);
    ASSERT_EQ(group->GetVScroll(), 9);
    // The children moved by the scroll; written, they are back where they were.
    EXPECT_EQ(a->GetRect().x, 3);
    std::string bytes = Saved(*group, 8100);
    EXPECT_NE(bytes.find(button), std::string::npos);
}

// A group nested beyond the readers' bound fails the load rather than exhausting the stack;
// a child record of a kind this build cannot make fails it too.
TEST_F(GroupTest, DeepNestingAndUnknownKindsFail) {
    QVGroup empty;
    std::string record = Saved(empty);
    std::string head = record.substr(0, record.size() - 1);
    auto nest = [&](uint32_t depth) {
        std::string bytes;
        for (uint32_t i = 0; i < depth; ++i)
            bytes += head;
        return bytes + std::string(depth, char(kQVRecordTagGroupEnd));
    };
    auto load = [](const std::string& bytes) {
        QVGroup read;
        QVStackReadState state;
        MemoryReader in(bytes.substr(1));
        return read.Load(in.Get(), 8100, state);
    };
    EXPECT_EQ(load(nest(40)), kQVIOStatusOk);
    EXPECT_EQ(load(nest(kQVIOMaximumNesting + 1)), kQVIOStatusError);
    for (uint8_t tag : {uint8_t(kQVRecordTagMagnifier), uint8_t(kQVRecordTagColorPalette)}) {
        if (QVObjectRecordFindClass(tag) != nullptr) continue;
        EXPECT_EQ(load(head + std::string(1, char(tag)) + "\x06"), kQVIOStatusError) << int(tag);
    }
    // Any other byte ends the group and is left for the caller.
    QVGroup read;
    QVStackReadState state;
    MemoryReader in(head.substr(1) + "\x02");
    EXPECT_EQ(read.Load(in.Get(), 8100, state), kQVIOStatusOk);
}

}  // namespace

namespace {

// The rows in order, each set (when it has a value) then read; a row sees what those above it
// did. Ids stand for the fixture's controls: "#A" is the id of A.
TEST_F(GroupTest, PropertyRowsSetAndRead) {
    auto ids = [&](std::string text) {
        for (auto [mark, control] : {std::pair<const char*, QVControl*>{"#A", a},
                                     {"#B", b},
                                     {"#C", c},
                                     {"#D", d},
                                     {"#N", nested}}) {
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
                text.replace(at, 2, std::to_string(control->GetId()));
        }
        return text;
    };
    a->ApplyRect(QVRectangle{10, 20, 30, 40});
    d->ApplyRect(QVRectangle{50, 60, 10, 10});
    struct Case {
        const char* what;
        QVObject* object;
        uint32_t property;
        const char* set;  // none: only read
        const char* set_answer;
        const char* reads;
    } cases[] = {
        {"radioBehavior of a new group", group, 391, nullptr, "", "true"},
        {"cantDelete", group, 315, "true", "", "true"},
        {"dontSearch", group, 551, "true", "", "true"},
        {"showPict ignores a set", group, 395, "false", "", "true"},
        {"tabGroupBehavior", group, 390, "true", "", "true"},
        {"radioBehavior off", group, 391, "false", "", "false"},
        {"showName", group, 480, "true", "", "true"},
        {"label", group, 497, "Box", "", "Box"},
        {"selectGroupedControls of a new group", group, 170, nullptr, "", "true"},
        {"selectGroupedControls off", group, 170, "false", "", "false"},
        {"no button hilited", group, 392, nullptr, "", "0"},
        {"hilitedButton 2", group, 392, "2", "", "2"},
        {"hilitedButtonId of B", group, 393, nullptr, "", "#B"},
        {"hilitedButtonName of B", group, 394, nullptr, "", "B"},
        {"hilitedButton 0 unhilites all", group, 392, "0", "", "0"},
        {"hilitedButton beyond the count", group, 392, "9", "", "0"},
        {"hilitedButtonId of D", group, 393, "#D", "", "#D"},
        {"hilitedButton counts D third", group, 392, nullptr, "", "3"},
        {"hilitedButtonName caseless", group, 394, "a", "", "A"},
        {"nested buttons are not the group's", group, 393, "#C", "", "0"},
        {"boundingRect unlocked is empty", group, 398, nullptr, "", ""},
        {"boundingRect locked", group, 398, "1,2,30,40", "", "1,2,30,40"},
        {"formattedRect is the locked box", group, 563, nullptr, "", "1,2,30,40"},
        {"formattedWidth", group, 561, nullptr, "", "29"},
        {"boundingRect cleared", group, 398, "", "", ""},
        {"backSize", group, 396, "70,80", "", "70,80"},
        {"controlIds: nested lines follow the group", group, 634, nullptr, "",
         "#A\n#B\n#N\n#C\n#D"},
        {"controlNames", group, 635, nullptr, "", "A\nB\nN\nC\nD"},
        {"childControlIds", group, 636, nullptr, "", "#A\n#B\n#N\n#D"},
        {"childControlNames", group, 637, nullptr, "", "A\nB\nN\nD"},
        {"lockUpdates", group, 36, "true", "", "true"},
        {"clipsToRect", group, 648, "true", "", "true"},
        {"a nested group is no background", nested, 397, "true", "error 721", "false"},
        {"nor shared", nested, 402, "true", "error 721", "false"},
        {"backgroundBehavior", group, 397, "true", "", "true"},
        {"which shares it", group, 402, nullptr, "", "true"},
        {"backgroundBehavior off", group, 397, "false", "", "false"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        if (each.set != nullptr) {
            EXPECT_EQ(Set(each.object, each.property, ids(each.set).c_str()), each.set_answer);
        }
        EXPECT_EQ(Get(each.object, each.property), ids(each.reads));
    }
}

// unicodeLabel reads and sets the label as UTF-16 in host order.
TEST_F(GroupTest, UnicodeLabelIsTheLabelInUtf16) {
    QVAutoStringRef text;
    ASSERT_TRUE(QVStringCreateWithChars(u"\u00e9t\u00e9", 3, text.Out()));
    group->SetLabel(text.Get());
    QVExecContext context;
    QVExecValue value;
    ASSERT_TRUE(group->GetProperty(context, 0, 399, nullptr, false, value));
    QVDataRef data = nullptr;
    ASSERT_TRUE(context.ConvertExecValue(value, kQVExecValueKindDataRef, &data));
    std::u16string units(QVDataGetLength(data) / 2, u'\0');
    std::memcpy(units.data(), QVDataGetBytePtr(data), units.size() * 2);
    EXPECT_EQ(units, u"\u00e9t\u00e9");
    QVValueRelease(data);

    std::u16string other = u"Ab\u4e2d";
    QVExecValue set = QVExecValueEmpty();
    ASSERT_TRUE(QVDataCreateWithBytes(other.data(), uint32_t(other.size() * 2), set.dataref_value));
    set.kind = kQVExecValueKindDataRef;
    ASSERT_TRUE(group->SetProperty(context, 0, 399, nullptr, false, set));
    ASSERT_EQ(QVStringGetLength(group->GetLabel()), 3u);
    EXPECT_EQ(QVStringGetCharAtIndex(group->GetLabel(), 2), u'\u4e2d');
    EXPECT_NE(group->GetFlags() & kQVGroupFlagLabel, 0u);
}

// A shared group on two cards keeps sharing: 722, and the flag stays.
TEST_F(GroupTest, SharedOnTwoCardsCannotStopSharing) {
    EXPECT_EQ(Set(group, 397, "true"), "");
    EXPECT_EQ(Set(group, 402, "false"), "");
    EXPECT_EQ(Set(group, 402, "true"), "");
    EXPECT_EQ(Get(group, 337), "One");
    two->AppendControl(group);
    EXPECT_EQ(Get(group, 337), "One\nTwo");
    EXPECT_EQ(Get(group, 336), std::to_string(one->GetId()) + "\n" + std::to_string(two->GetId()));
    EXPECT_EQ(Set(group, 402, "false"), "error 722");
    EXPECT_EQ(Get(group, 402), "true");
    EXPECT_TRUE(two->RemoveControl(group, false));
    EXPECT_EQ(Set(group, 402, "false"), "");
    EXPECT_EQ(Get(group, 402), "false");
}

// While a press holds a button, hilitedButton leaves it as the press does.
TEST_F(GroupTest, HilitedButtonSkipsThePressedChild) {
    EXPECT_EQ(Set(group, 392, "2"), "");
    b->SetStateFlags(true, kQVControlStatePressed);
    EXPECT_EQ(Set(group, 392, "1"), "");
    EXPECT_TRUE(a->IsHilited(0));
    EXPECT_TRUE(b->IsHilited(0));
    b->SetStateFlags(false, kQVControlStatePressed);
}

// The readers leave out the button a press holds, though it keeps its number.
TEST_F(GroupTest, HiliteReadersSkipThePressedButton) {
    b->SetHilite(0, 1);
    d->SetHilite(0, 1);
    EXPECT_EQ(Get(group, 392), "2");
    b->SetStateFlags(true, kQVControlStatePressed);
    EXPECT_EQ(Get(group, 392), "3");
    EXPECT_EQ(Get(group, 393), std::to_string(d->GetId()));
    EXPECT_EQ(Get(group, 394), "D");
    d->SetHilite(0, 0);
    EXPECT_EQ(Get(group, 392), "0");
    EXPECT_EQ(Get(group, 393), "0");
    EXPECT_EQ(Get(group, 394), "");
    b->SetStateFlags(false, kQVControlStatePressed);
    // Ids past the 16 bits.
    d->SetId(70000);
    EXPECT_EQ(Set(group, 393, "70000"), "");
    EXPECT_EQ(Get(group, 393), "70000");
    EXPECT_EQ(Get(group, 392), "3");
}

// A background on both cards keeps a hilite for each card unless its buttons share it.
TEST_F(GroupTest, HilitesAreKeptPerCard) {
    QVGroup* shared = AddSharedBackground("S");
    QVButton* first = PlaceIn(shared, new QVButton, "First", stack);
    QVButton* second = PlaceIn(shared, new QVButton, "Second", stack);
    for (QVButton* button : {first, second})
        button->SetFlags(false, kQVButtonFlagSharedHilite);
    uint32_t on_one = one->GetId(), on_two = two->GetId();
    EXPECT_EQ(Set(shared, 392, "1", on_one), "");
    EXPECT_EQ(Set(shared, 394, "second", on_two), "");
    struct Case {
        uint32_t property;
        uint32_t card;
        std::string reads;
    } cases[] = {
        {392, on_one, "1"},
        {392, on_two, "2"},
        {393, on_one, std::to_string(first->GetId())},
        {393, on_two, std::to_string(second->GetId())},
        {394, on_one, "First"},
        {394, on_two, "Second"},
    };
    for (const Case& each : cases)
        EXPECT_EQ(Get(shared, each.property, each.card), each.reads)
            << each.property << " on " << each.card;
    // A name no button has unhilites them all on that card only.
    EXPECT_EQ(Set(shared, 394, "Third", on_two), "");
    EXPECT_EQ(Get(shared, 392, on_two), "0");
    EXPECT_EQ(Get(shared, 392, on_one), "1");
    // Shared hilites are one for every card.
    for (QVButton* button : {first, second})
        button->SetFlags(true, kQVButtonFlagSharedHilite);
    EXPECT_EQ(Set(shared, 392, "2", on_one), "");
    EXPECT_EQ(Get(shared, 392, on_two), "2");
}

// unicodeLabel decodes whole code units only, and sets the label without marking it: a save
// still writes a label that is not empty.
TEST_F(GroupTest, UnicodeLabelRefusesHalfUnitsAndIsSaved) {
    auto set = [&](const std::u16string& units, uint32_t bytes) {
        QVExecContext context;
        QVExecValue value = QVExecValueEmpty();
        EXPECT_TRUE(QVDataCreateWithBytes(units.data(), bytes, value.dataref_value));
        value.kind = kQVExecValueKindDataRef;
        return group->SetProperty(context, 0, 399, nullptr, false, value) && !context.HasError();
    };
    EXPECT_EQ(group->GetFlags() & kQVGroupFlagLabel, 0u);
    EXPECT_TRUE(set(u"Wide", 8));
    EXPECT_EQ(PlainText(group->GetLabel()), "Wide");
    EXPECT_EQ(group->GetFlags() & kQVGroupFlagLabel, 0u);
    EXPECT_FALSE(set(u"Odd", 5));
    gQVExecErrors->Clear();
    EXPECT_EQ(PlainText(group->GetLabel()), "Wide");

    std::string bytes = Saved(*group);
    QVGroup read;
    QVStackReadState state;
    MemoryReader in(bytes.substr(1) + "\x02");
    ASSERT_EQ(read.Load(in.Get(), 8100, state), kQVIOStatusOk);
    EXPECT_EQ(PlainText(read.GetLabel()), "Wide");
}

// sharedBehavior turns off only for a group exactly one card holds; a group that is not
// shared may always be told so.
TEST_F(GroupTest, SharingStopsOnlyOnOneCard) {
    EXPECT_EQ(Set(nested, 402, "false"), "");
    QVGroup* loose = Place(one, new QVGroup, "Loose");
    EXPECT_EQ(Set(loose, 402, "true"), "");
    EXPECT_TRUE(one->RemoveControl(loose, false));
    EXPECT_EQ(Set(loose, 402, "false"), "error 722");
    EXPECT_NE(loose->GetFlags() & kQVObjectFlagSharedBehavior, 0u);
    one->AppendControl(loose);
    EXPECT_EQ(Set(loose, 402, "false"), "");
    EXPECT_EQ(loose->GetFlags() & kQVObjectFlagSharedBehavior, 0u);
}

// Disabling or enabling a group reaches every child at any depth and its bars.
TEST_F(GroupTest, DisablingReachesTheChildrenAndBars) {
    group->Open();
    EXPECT_EQ(Set(group, 567, "true"), "");
    QVControl* bar = group->GetVScrollbar();
    ASSERT_NE(bar, nullptr);
    struct Case {
        uint32_t property;
        const char* value;
        bool disabled;
    } cases[] = {
        {kQVPropertyEnabled, "false", true},
        {kQVPropertyEnabled, "true", false},
        {kQVPropertyDisabled, "true", true},
        {kQVPropertyDisabled, "false", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::to_string(each.property) + " " + each.value);
        EXPECT_EQ(Set(group, each.property, each.value), "");
        for (QVControl* control : {static_cast<QVControl*>(group), static_cast<QVControl*>(a),
                                   static_cast<QVControl*>(nested), static_cast<QVControl*>(c),
                                   static_cast<QVControl*>(d), bar})
            EXPECT_EQ((control->GetFlags() & kQVObjectFlagDisabled) != 0, each.disabled)
                << Name(control);
        EXPECT_EQ(Get(c, kQVPropertyEnabled), each.disabled ? "false" : "true");
    }
    // A child disabled alone is enabled with the group.
    EXPECT_EQ(Set(b, kQVPropertyDisabled, "true"), "");
    EXPECT_EQ(Set(group, kQVPropertyDisabled, "true"), "");
    EXPECT_EQ(Set(group, kQVPropertyDisabled, "false"), "");
    EXPECT_EQ(b->GetFlags() & kQVObjectFlagDisabled, 0u);
    // The bar looks like the group.
    EXPECT_EQ(Set(group, kQVPropertyOpaque, "true"), "");
    EXPECT_EQ(Set(group, kQVPropertyEnabled, "false"), "");
    EXPECT_NE(bar->GetFlags() & kQVObjectFlagOpaque, 0u);
    group->Close();
}

// A group on the open current card of a stack whose redraw requests are counted.
class WatchedGroupTest : public GroupTest {
protected:
    void SetUp() override {
        GroupTest::SetUp();
        if (HasFatalFailure()) return;
        WatchedStack::watch_redraw = [this](const QVRectangle&) { ++redraws; };
        ASSERT_TRUE(stack->SetCurrentCard(one, false, false));
        one->Open();
    }
    void TearDown() override {
        // None when the engine could not open.
        if (one != nullptr) one->Close();
        WatchedStack::Reset();
        GroupTest::TearDown();
    }
    bool CreateStack(QVStack*& r_stack) override {
        r_stack = new (std::nothrow) WatchedStack;
        return r_stack != nullptr;
    }
    uint32_t redraws = 0;
};

// The label redraws the group when it changes; unicodeLabel changes it without a redraw.
TEST_F(WatchedGroupTest, OnlyAChangedPlainLabelRedraws) {
    struct Case {
        uint32_t property;
        const char* value;
        bool redrawn;
    } cases[] = {
        {497, "Box", true},
        {497, "Box", false},
        // Four bytes: two code units.
        {399, "abcd", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.value);
        redraws = 0;
        EXPECT_EQ(Set(group, each.property, each.value), "");
        EXPECT_EQ(redraws != 0, each.redrawn);
    }
    EXPECT_EQ(QVStringGetLength(group->GetLabel()), 2u);
}

// The rectangle of a group that follows its children follows its border, its margins and the
// size of its label; the custom-margins flag goes once all four are back at 4.
TEST_F(GroupTest, RectangleFollowsBorderMarginsAndLabelSize) {
    auto text = [](const QVRectangle& r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) +
               "," + std::to_string(r.height);
    };
    struct Case {
        const char* what;
        uint32_t property;
        const char* value;
        const char* rect;
        bool custom_margins;
    } cases[] = {
        {"the border shown", kQVPropertyShowBorder, "true", "4,14,62,62", false},
        {"a wider border", kQVPropertyBorderWidth, "6", "0,10,70,70", false},
        {"no border", kQVPropertyShowBorder, "false", "6,16,58,58", false},
        {"a left margin", kQVPropertyLeftMargin, "9", "1,16,63,58", true},
        {"all four margins", kQVPropertyMargins, "1,2,3,4", "9,18,54,56", true},
        {"back to the default", kQVPropertyMargins, "4", "6,16,58,58", false},
    };
    auto made = Place(one, new QVGroup, "Fit");
    auto low = PlaceIn(made, new QVButton, "Low", stack);
    auto high = PlaceIn(made, new QVButton, "High", stack);
    made->ApplyRect(QVRectangle{100, 100, 5, 5});
    low->ApplyRect(QVRectangle{10, 20, 30, 40});
    high->ApplyRect(QVRectangle{50, 60, 10, 10});
    EXPECT_EQ(Set(made, kQVPropertyBorderWidth, "2"), "");
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(Set(made, each.property, each.value), "");
        EXPECT_EQ(text(made->GetRect()), each.rect);
        EXPECT_EQ((made->GetFlags() & kQVGroupFlagMargins) != 0, each.custom_margins);
    }
    // A label in a larger size stands higher above the children.
    made->Open();
    EXPECT_EQ(Set(made, 480, "true"), "");
    int32_t small = made->GetRect().height;
    EXPECT_EQ(Set(made, kQVPropertyTextSize, "40"), "");
    EXPECT_GT(int32_t(made->GetRect().height), small);
    EXPECT_EQ(made->GetRect().y + made->GetRect().height, 74);
    made->Close();
    // One that keeps its place keeps it.
    made->SetFlags(true, kQVObjectFlagLockLocation);
    QVRectangle kept = made->GetRect();
    EXPECT_EQ(Set(made, kQVPropertyShowBorder, "true"), "");
    EXPECT_EQ(text(made->GetRect()), text(kept));
}

}  // namespace

namespace {

// The rectangle from the children: the visible ones' box grown by the margins, the border and
// the bars' room; a group that keeps its place keeps it.
TEST_F(GroupTest, RectangleFollowsTheVisibleChildren) {
    struct Case {
        const char* what;
        void (*setup)(QVGroup&, QVButton& low, QVButton& high);
        QVRectangle expected;
    } cases[] = {
        {"both children and margins of 4", nullptr, {6, 16, 58, 58}},
        {"an invisible child counts not",
         [](QVGroup&, QVButton&, QVButton& high) { high.SetFlags(false, kQVObjectFlagVisible); },
         {6, 16, 38, 48}},
        {"no visible child: 8 by 8 at its corner",
         [](QVGroup&, QVButton& low, QVButton& high) {
             low.SetFlags(false, kQVObjectFlagVisible);
             high.SetFlags(false, kQVObjectFlagVisible);
         },
         {100, 100, 8, 8}},
        {"a left margin of 9",
         [](QVGroup& g, QVButton&, QVButton&) { EXPECT_EQ(Set(&g, 492, "9"), ""); },
         {1, 16, 63, 58}},
        {"a border of 2",
         [](QVGroup& g, QVButton&, QVButton&) {
             EXPECT_EQ(Set(&g, 275, "2"), "");
             EXPECT_EQ(Set(&g, 227, "true"), "");
         },
         {4, 14, 62, 62}},
        {"room for the bars",
         [](QVGroup& g, QVButton&, QVButton&) {
             g.SetFlags(true, kQVGroupFlagHScrollbar | kQVGroupFlagVScrollbar);
         },
         {6, 16, 58 + 20, 58 + 20}},
        {"lockLocation keeps the place",
         [](QVGroup& g, QVButton&, QVButton&) { g.SetFlags(true, kQVObjectFlagLockLocation); },
         {100, 100, 5, 5}},
        {"clipsToRect keeps the place",
         [](QVGroup& g, QVButton&, QVButton&) { EXPECT_EQ(Set(&g, 648, "true"), ""); },
         {100, 100, 5, 5}},
        {"a locked bounding rectangle is the rectangle",
         [](QVGroup& g, QVButton&, QVButton&) { EXPECT_EQ(Set(&g, 398, "1,2,31,42"), ""); },
         {1, 2, 30, 40}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        auto made = Place(one, new QVGroup, "Fit");
        auto low = PlaceIn(made, new QVButton, "Low", stack);
        auto high = PlaceIn(made, new QVButton, "High", stack);
        // The group is placed first: its children follow a move.
        made->ApplyRect(QVRectangle{100, 100, 5, 5});
        low->ApplyRect(QVRectangle{10, 20, 30, 40});
        high->ApplyRect(QVRectangle{50, 60, 10, 10});
        if (each.setup != nullptr) each.setup(*made, *low, *high);
        made->ComputeMinRect(false);
        const QVRectangle& r = made->GetRect();
        EXPECT_EQ(std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) +
                      "," + std::to_string(r.height),
                  std::to_string(each.expected.x) + "," + std::to_string(each.expected.y) + "," +
                      std::to_string(each.expected.width) + "," +
                      std::to_string(each.expected.height));
    }
}

// Children the group was given while closed, as a stack file gives them, do not fit its stored
// rectangle: the first open fits it to them unless the group keeps its place.
TEST_F(GroupTest, FirstOpenFitsTheRectangleToTheChildren) {
    struct Case {
        const char* what;
        void (*setup)(QVGroup&);
        QVRectangle expected;
    } cases[] = {
        {"fitted to the children and margins", nullptr, {6, 16, 58, 58}},
        {"lockLocation keeps the stored one",
         [](QVGroup& g) { g.SetFlags(true, kQVObjectFlagLockLocation); },
         {100, 100, 5, 5}},
        {"clipsToRect keeps the stored one",
         [](QVGroup& g) { EXPECT_EQ(Set(&g, 648, "true"), ""); },
         {100, 100, 5, 5}},
        {"a locked bounding rectangle is the rectangle",
         [](QVGroup& g) { EXPECT_EQ(Set(&g, 398, "1,2,31,42"), ""); },
         {1, 2, 30, 40}},
    };
    auto text = [](const QVRectangle& r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) +
               "," + std::to_string(r.height);
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        auto made = Place(one, new QVGroup, "Stale");
        made->ApplyRect(QVRectangle{100, 100, 5, 5});
        if (each.setup != nullptr) each.setup(*made);
        auto low = new QVButton;
        auto high = new QVButton;
        low->ApplyRect(QVRectangle{10, 20, 30, 40});
        high->ApplyRect(QVRectangle{50, 60, 10, 10});
        QVControl* ring = nullptr;
        QVRingListAppend(static_cast<QVControl*>(low), ring);
        QVRingListAppend(static_cast<QVControl*>(high), ring);
        made->SetControls(ring);
        made->Open();
        EXPECT_EQ(text(made->GetRect()), text(each.expected));
        made->Close();
    }
}

// What a control is told of its place among its siblings.
class LayerProbe : public QVButton {
public:
    void LayerOrderChanged() override {
        QVButton::LayerOrderChanged();
        told += 1;
    }
    int told = 0;
};

// A control put into a group, at the top, the bottom or between, learns its layer changed.
TEST_F(GroupTest, InsertedChildIsToldItsLayerChanged) {
    for (QVControl* after : {static_cast<QVControl*>(nullptr), static_cast<QVControl*>(a),
                             static_cast<QVControl*>(d)}) {
        SCOPED_TRACE(after != nullptr ? Name(after) : "first");
        auto probe = new LayerProbe;
        EXPECT_TRUE(probe->SetNameCString("Probe"));
        probe->SetId(stack->AllocateObjectId());
        group->InsertControl(probe, after);
        EXPECT_EQ(probe->told, 1);
        EXPECT_EQ(probe->GetOwner(), group);
        group->RemoveControl(probe, true);
        delete probe;
    }
}

}  // namespace

namespace {

// The records of group_vectors.py: each group written is the layout's bytes and reads back
// to write the same again.
TEST_F(GroupTest, RecordsHaveTheirLayout) {
    static const std::map<std::string, std::string> vectors = [] {
        std::string here = __FILE__;
        return ReadByteVectors(here.substr(0, here.find_last_of("/\\") + 1) + "group_vectors.txt");
    }();
    auto label = [](QVGroup& g) {
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithChars(u"Box \u00e9", 5, text.Out()));
        g.SetLabel(text.Get());
    };
    auto nest = [](QVGroup& g) {
        auto inner = new QVGroup;
        ASSERT_TRUE(inner->SetNameCString("n"));
        inner->SetId(6);
        g.AppendControl(inner);
        // The group is placed first: its children follow a move.
        g.ApplyRect(QVRectangle{10, 20, 30, 40});
        inner->ApplyRect(QVRectangle{12, 22, 8, 8});
    };
    struct Case {
        const char* name;
        uint32_t version;
        int16_t offset_x, offset_y;
        std::function<void(QVGroup&)> setup;
    } cases[] = {
        {"group-label-2400", 2400, 0, 0, label},
        {"group-label-7000", 7000, 0, 0, label},
        {"group-label-8100", 8100, 0, 0, label},
        {"group-nested-2400", 2400, 0, 0, nest},
        {"group-nested-7000", 7000, 0, 0, nest},
        {"group-nested-8100", 8100, 0, 0, nest},
        {"group-margins-8100", 8100, 0, 0,
         [](QVGroup& g) {
             EXPECT_EQ(Set(&g, 492, "9"), "");
             g.ApplyRect(QVRectangle{10, 20, 30, 40});
         }},
        {"group-locked-8100", 8100, 3, 5,
         [](QVGroup& g) {
             EXPECT_EQ(Set(&g, 398, "1,2,31,42"), "");
             g.ApplyRect(QVRectangle{10, 20, 30, 40});
         }},
        {"group-clips-8100", 8100, 0, 0,
         [](QVGroup& g) {
             EXPECT_EQ(Set(&g, 648, "true"), "");
             g.ApplyRect(QVRectangle{10, 20, 30, 40});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = vectors.find(c.name);
        ASSERT_NE(found, vectors.end());
        const std::string& layout = found->second;
        QVGroup made;
        ASSERT_TRUE(made.SetNameCString("g"));
        made.SetId(5);
        made.ApplyRect(QVRectangle{10, 20, 30, 40});
        c.setup(made);
        EXPECT_EQ(Hex(Saved(made, c.version, c.offset_x, c.offset_y)), Hex(layout));

        QVGroup read;
        QVStackReadState state;
        MemoryReader in(layout.substr(1));
        ASSERT_EQ(read.Load(in.Get(), c.version, state), kQVIOStatusOk);
        EXPECT_TRUE(in.AtEnd());
        // Read back, its rectangle and its locked one are where the offsets put them.
        if (c.offset_x != 0 || c.offset_y != 0) {
            EXPECT_EQ(read.GetRect().x, 10 + c.offset_x);
            EXPECT_EQ(read.GetBoundingRect().x, 1 + c.offset_x);
            EXPECT_EQ(read.GetBoundingRect().y, 2 + c.offset_y);
            continue;
        }
        EXPECT_EQ(Hex(Saved(read, c.version)), Hex(layout));
    }
}

}  // namespace

namespace {

// Radio buttons of a group with radioBehavior: the one hilited, or pressed with the mouse on
// it, leaves the others off; check boxes and other groups' buttons are left alone.
TEST_F(GroupTest, RadioButtonsStayExclusive) {
    for (QVButton* button : {a, b, c})
        EXPECT_EQ(Set(button, kQVPropertyStyle, "radioButton"), "");
    a->ApplyRect(QVRectangle{10, 10, 20, 20});
    b->ApplyRect(QVRectangle{40, 10, 20, 20});
    EXPECT_EQ(Set(d, kQVPropertyStyle, "checkBox"), "");
    for (QVButton* button : {a, c, d})
        button->SetHilite(0, 1);

    group->UpdateRadioHilites(0, b);
    EXPECT_TRUE(a->IsHilited(0)) << "b is neither hilited nor pressed";

    b->SetStateFlags(true, kQVControlStatePressed);
    group->MouseMove(100, 100);
    group->UpdateRadioHilites(0, b);
    EXPECT_TRUE(a->IsHilited(0)) << "the mouse left b";
    group->MouseMove(45, 15);
    group->UpdateRadioHilites(0, b);
    EXPECT_FALSE(a->IsHilited(0));
    b->SetStateFlags(false, kQVControlStatePressed);
    EXPECT_TRUE(c->IsHilited(0)) << "c is the nested group's";
    EXPECT_TRUE(d->IsHilited(0)) << "d is a check box";

    // Off, the buttons are independent; turned on, the hilited one wins at once only for the
    // focused or mouse child, so here nothing changes.
    EXPECT_EQ(Set(group, 391, "false"), "");
    a->SetHilite(0, 1);
    b->SetHilite(0, 1);
    group->UpdateRadioHilites(0, a);
    EXPECT_TRUE(b->IsHilited(0));
    EXPECT_EQ(Set(group, 391, "true"), "");
    group->UpdateRadioHilites(0, a);
    EXPECT_FALSE(b->IsHilited(0));
    EXPECT_EQ(group->FindHilitedButton(0), a);
    a->SetStateFlags(true, kQVControlStatePressed);
    EXPECT_EQ(group->FindHilitedButton(0), d) << "the pressed one is left out";
    a->SetStateFlags(false, kQVControlStatePressed);
}

}  // namespace

// Moving a group takes its children along; an edge drag, a handle resize or a resize that keeps
// the top-left corner leaves them where they are.
TEST_F(GroupTest, ChildrenFollowAMoveNotAnEdgeDrag) {
    auto text = [](const QVRectangle& r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) +
               "," + std::to_string(r.height);
    };
    struct Case {
        const char* what;
        QVRectangle to;
        bool by_handle;
        const char* low;
        const char* inner;
    } cases[] = {
        {"moved", {11, 23, 62, 62}, false, "15,27,30,40", "55,67,10,10"},
        {"moved and resized", {0, 0, 10, 10}, false, "4,4,30,40", "44,44,10,10"},
        {"left and top edges dragged", {1, 6, 67, 72}, false, "10,20,30,40", "50,60,10,10"},
        {"right edge dragged", {6, 16, 70, 62}, false, "10,20,30,40", "50,60,10,10"},
        {"by a handle", {20, 30, 62, 62}, true, "10,20,30,40", "50,60,10,10"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        auto made = Place(one, new QVGroup, "Moved");
        auto low = PlaceIn(made, new QVButton, "Low", stack);
        auto inner = PlaceIn(made, new QVGroup, "Inner", stack);
        auto deep = PlaceIn(inner, new QVButton, "Deep", stack);
        low->ApplyRect(QVRectangle{10, 20, 30, 40});
        deep->ApplyRect(QVRectangle{50, 60, 10, 10});
        inner->ComputeMinRect(false);
        made->ComputeMinRect(false);
        ASSERT_EQ(text(made->GetRect()), "6,16,62,62");
        if (each.by_handle) made->SetStateFlags(true, 0x100);
        made->SetRect(each.to);
        made->SetStateFlags(false, 0x100);
        EXPECT_EQ(text(made->GetRect()), text(each.to));
        EXPECT_EQ(text(low->GetRect()), each.low);
        // A nested group's children go along with it.
        EXPECT_EQ(text(deep->GetRect()), each.inner);
    }
}

// The drawing as the context records it: the children clipped to the content area, then the
// border, open round the label with showName, and the label in the gap.
TEST_F(GroupTest, DrawsItsBorderAroundTheLabel) {
    struct Case {
        const char* what;
        bool show_name, three_d;
        uint16_t border;
        const char* label;
    } cases[] = {
        {"a flat border of 2 round the label", true, false, 2, "Box"},
        {"a 3-D border of 4 in two passes", true, true, 4, "Box"},
        {"a 1-pixel 3-D border", true, true, 1, "Box"},
        // What the styles would draw as a group box: without them, the group's own border.
        {"a 3-D border of 2 without styles", true, true, 2, "Box"},
        {"no label: the name", true, false, 2, ""},
        {"showName off: a closed border", false, false, 2, "Box"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto made = Place(one, new QVGroup, "Named");
        auto child = PlaceIn(made, new QVButton, "In", stack);
        child->ApplyRect(QVRectangle{20, 30, 40, 20});
        made->SetFlags(true, kQVObjectFlagLockLocation | kQVObjectFlagShowBorder);
        made->SetFlags(c.show_name, kQVGroupFlagShowName);
        made->SetFlags(c.three_d, kQVObjectFlagThreeD);
        EXPECT_EQ(Set(made, 275, std::to_string(c.border).c_str()), "");
        if (*c.label != '\0') {
            EXPECT_EQ(Set(made, 497, c.label), "");
        }
        made->ApplyRect(QVRectangle{10, 10, 100, 80});
        // The group's own font, whose metrics the expected places follow.
        made->RecomputeFonts(nullptr, true);
        made->Open();
        std::string log;
        QVContext context(
            [](void* into, const char* line) {
                *static_cast<std::string*>(into) += std::string(line) + "\n";
            },
            &log);
        made->Draw(context, QVRectangle{0, 0, 400, 300}, false, false);
        made->Close();

        int32_t w = c.border;
        int32_t ascent = int32_t(QVFontGetAscent(made->GetFont()));
        QVAutoStringRef shown;
        ASSERT_TRUE(QVStringCreateWithCString(*c.label != '\0' ? c.label : "Named", shown.Out()));
        int32_t text_width = int32_t(
            QVFontMeasureText(made->GetFont(), shown.Get(), QVGAffineTransformMakeIdentity()));
        int32_t content_top = c.show_name ? 10 + ascent : 10;
        auto rect = [](int32_t x, int32_t y, int32_t width, int32_t height) {
            return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
                   std::to_string(height);
        };
        // The children's clip: the rectangle less the label's ascent and the border.
        EXPECT_NE(log.find("ClipToRect " + rect(10 + w, content_top + w, 100 - 2 * w,
                                                80 - (content_top - 10) - 2 * w)),
                  std::string::npos)
            << log;
        if (!c.show_name) {
            // The child button draws its own label; the group draws neither its label nor
            // its name.
            EXPECT_EQ(log.find(" Box\n"), std::string::npos) << log;
            EXPECT_EQ(log.find(" Named\n"), std::string::npos) << log;
            EXPECT_EQ(log.find("DrawLines"), std::string::npos) << log;
            continue;
        }
        int32_t top = 10 + ascent / 2, x0 = 10 + w + 6, x1 = x0 + text_width + 4;
        int32_t right = 10 + 100 - w / 2 - 1, bottom = top + (80 - ascent / 2) - w / 2 - 1;
        auto outline = [&](int32_t s) {
            auto at = [](int32_t x, int32_t y) {
                return std::to_string(x) + "," + std::to_string(y);
            };
            return "DrawLines " + at(x0, top + s) + " " + at(10 + s, top + s) + " " +
                   at(10 + s, bottom - s) + " " + at(right - s, bottom - s) + " " +
                   at(right - s, top + s) + " " + at(x1, top + s) + "\n";
        };
        std::string expected;
        if (w / 2 == 0) {
            expected = outline(0) + (c.three_d ? outline(1) : "");
        } else {
            for (int32_t s = 0; s < w / 2; ++s)
                expected += outline(s);
        }
        std::string lines;
        for (size_t at = log.find("DrawLines"); at != std::string::npos;
             at = log.find("DrawLines", at + 1))
            lines += log.substr(at, log.find('\n', at) - at + 1);
        // A 3-D border of 2 or more ends with the inner bottom and right edges.
        EXPECT_EQ(lines.substr(0, expected.size()), expected) << log;
        EXPECT_EQ(lines.size() > expected.size(), c.three_d && w >= 2) << log;
        std::string text = "DrawText " + std::to_string(x0 + 2) + "," +
                           std::to_string(10 + ascent + w / 2 - 2) + " " +
                           (*c.label != '\0' ? c.label : "Named");
        EXPECT_NE(log.find(text), std::string::npos) << log;
    }
}

// A scrolled group draws its children where the scroll puts them, clipped to the area left of
// its bar, and then the bar.
TEST_F(GroupTest, DrawsScrolledChildrenThenItsBar) {
    auto made = Place(one, new QVGroup, "Scrolled");
    auto tall = PlaceIn(made, new QVButton, "Tall", stack);
    made->ApplyRect(QVRectangle{10, 10, 100, 80});
    tall->ApplyRect(QVRectangle{20, 20, 40, 200});
    made->SetFlags(true, kQVObjectFlagLockLocation);
    made->SetFlags(false, kQVObjectFlagShowBorder);
    EXPECT_EQ(Set(made, 567, "true"), "");
    made->Open();
    EXPECT_EQ(Set(made, 565, "30"), "");
    EXPECT_EQ(Get(made, 565), "30");
    std::string log;
    QVContext context(
        [](void* into, const char* line) {
            *static_cast<std::string*>(into) += std::string(line) + "\n";
        },
        &log);
    made->Draw(context, QVRectangle{0, 0, 400, 300}, false, false);
    uint16_t bar = made->GetScrollbarWidth();
    QVRectangle bar_rect = made->GetVScrollbar()->GetRect();
    made->Close();
    std::string view = "ClipToRect 10,10," + std::to_string(100 - bar) + ",80";
    // The child, 30 pixels up and moved into the group's corner with its margin, cut to the
    // view.
    QVRectangle shown = tall->GetRect();
    EXPECT_EQ(shown.y, 10 + 4 - 30);
    std::string child = "ClipToRect " + std::to_string(shown.x) + ",10,40,80";
    std::string drawn_bar = "ClipToRect " + std::to_string(bar_rect.x) + "," +
                            std::to_string(bar_rect.y) + "," + std::to_string(bar_rect.width) +
                            "," + std::to_string(bar_rect.height);
    size_t at_view = log.find(view), at_child = log.find(child), at_bar = log.find(drawn_bar);
    ASSERT_NE(at_view, std::string::npos) << log;
    ASSERT_NE(at_child, std::string::npos) << log;
    ASSERT_NE(at_bar, std::string::npos) << log;
    EXPECT_LT(at_view, at_child) << log;
    EXPECT_LT(at_child, at_bar) << log;
    EXPECT_EQ(bar_rect.x, 10 + 100 - bar);
}

// Children take their fonts from the group, at any depth.
TEST_F(GroupTest, ChildrenTakeTheGroupsFont) {
    EXPECT_TRUE(group->RecomputeFonts(nullptr, true));
    ASSERT_NE(group->GetFont(), nullptr);
    for (QVControl* child :
         {static_cast<QVControl*>(a), static_cast<QVControl*>(nested), static_cast<QVControl*>(c)})
        EXPECT_EQ(child->GetFont(), group->GetFont()) << child->GetId();
}

namespace {

bool SameRect(const QVRectangle& x, const QVRectangle& y) {
    return x.x == y.x && x.y == y.y && x.width == y.width && x.height == y.height;
}

}  // namespace

// The card draws the handles of its own controls; a selected child of a group, at any depth,
// shows its handles through the group, and only while it is open and shown.
TEST_F(GroupTest, DrawsTheSelectionOfItsChildren) {
    struct Case {
        const char* what;
        QVControl* selected;
        bool hidden;
        bool drawn;
    } cases[] = {
        {"a direct child", a, false, true},
        {"a child of the nested group", c, false, true},
        {"a hidden child", b, true, false},
        {"the group itself", group, false, true},
    };
    group->Open();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.selected->ApplyRect(QVRectangle{30, 40, 20, 10});
        k.selected->SetFlags(!k.hidden, kQVObjectFlagVisible);
        EXPECT_TRUE(k.selected->ChangeStateFlags(true, kQVObjectStateSelected));
        std::string log;
        QVContext context(
            [](void* into, const char* line) {
                *static_cast<std::string*>(into) += std::string(line) + "\n";
            },
            &log);
        one->DrawSelection(context, QVRectangle{0, 0, 400, 300});
        // The handles are eight round marks centred on the corners and the sides.
        EXPECT_EQ(log.find("FillArc") != std::string::npos, k.drawn) << log;
        (void)k.selected->ChangeStateFlags(false, kQVObjectStateSelected);
        k.selected->SetFlags(true, kQVObjectFlagVisible);
    }
    group->Close();
}

// A nested group shows only what the groups around it show.
TEST_F(GroupTest, VisibleRectIsCutByTheEnclosingGroups) {
    group->ApplyRect(QVRectangle{0, 0, 100, 100});
    nested->ApplyRect(QVRectangle{50, 60, 100, 100});
    EXPECT_TRUE(SameRect(group->GetVisibleRect(), QVRectangle{0, 0, 100, 100}));
    EXPECT_TRUE(SameRect(nested->GetVisibleRect(), QVRectangle{50, 60, 50, 40}));
    nested->ApplyRect(QVRectangle{200, 0, 10, 10});
    QVRectangle outside = nested->GetVisibleRect();
    EXPECT_TRUE(outside.width == 0 || outside.height == 0);
}

// A group's entry for a card holds its children's; set again each child, nested ones too,
// takes back its own, so a card's new id keeps every hilite in a group.
TEST_F(GroupTest, CardDataGoesBackToEachChild) {
    for (QVButton* button : {a, b, c, d})
        button->SetFlags(false, kQVButtonFlagSharedHilite);
    a->SetHilite(one->GetId(), 1);
    c->SetHilite(one->GetId(), 1);
    void* data = group->GetCardData(one->GetId(), true);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(a->IsHilited(one->GetId()));
    EXPECT_FALSE(c->IsHilited(one->GetId()));
    group->SetCardData(7777, data);
    EXPECT_TRUE(a->IsHilited(7777));
    EXPECT_FALSE(b->IsHilited(7777));
    EXPECT_TRUE(c->IsHilited(7777));
    EXPECT_FALSE(d->IsHilited(7777));

    // Read without taking, the children keep theirs; what is set back is the same.
    group->SetCardData(7778, group->GetCardData(7777, false));
    EXPECT_TRUE(a->IsHilited(7777));
    EXPECT_TRUE(a->IsHilited(7778));
    EXPECT_FALSE(b->IsHilited(7778));

    // The renumbering of a card walks the group's children once each.
    a->SetHilite(one->GetId(), 1);
    uint32_t id = stack->AllocateObjectId() + 100;
    EXPECT_EQ(Set(one, kQVPropertyShortId, std::to_string(id).c_str()), "");
    EXPECT_TRUE(a->IsHilited(id));
    EXPECT_FALSE(b->IsHilited(id));
}

// A copy keeps the ids inside it or has none; placed, every control in it gets a new one and
// the copy joins the current card.
TEST_F(GroupTest, DuplicateKeepsIdsOrPlacesWithNewOnes) {
    StartOnOne();
    group->SetLabel(Text("Box"));
    auto ids = [](QVGroup* of) {
        std::string all = std::to_string(of->GetId());
        for (const char* name : {"A", "B", "N", "C", "D"})
            if (QVControl* found = of->FindChildByName(Text(name), kQVObjectKindAnyControl))
                all += " " + std::to_string(found->GetId());
        return all;
    };
    QVGroup* kept = group->Duplicate(one, true, false, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(ids(kept), ids(group));
    EXPECT_EQ(Get(kept, 497), "Box");
    delete kept;

    QVGroup* bare = group->Duplicate(one, false, false, 0);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(ids(bare), "0 0 0 0 0 0");
    delete bare;

    QVGroup* placed = group->Duplicate(one, false, true, 0);
    ASSERT_NE(placed, nullptr);
    std::string made = ids(placed);
    EXPECT_EQ(made.find(" 0"), std::string::npos) << made;
    EXPECT_NE(placed->GetId(), group->GetId());
    EXPECT_TRUE(one->HasControlId(placed->GetId()));
    EXPECT_EQ(QVToGroup(placed->FindChildByName(Text("N"), kQVObjectKindGroup))->GetOwner(),
              placed);
}

// A group that keeps its rectangle and a locked content box scrolls toward the mouse when a
// child is dragged past the visible area's edge, by half the distance; lockUpdates stops it.
TEST_F(GroupTest, DraggedChildScrollsTheKeptGroup) {
    struct Case {
        const char* what;
        uint32_t child_state;
        bool lock_updates;
        int16_t mouse_x, mouse_y;
        int32_t start;
        const char* hscroll;
        const char* vscroll;
    } cases[] = {
        {"dragged below the bottom", kQVControlStateMovingSelection, false, 40, 101, 0, "0", "5"},
        {"resized right of the right edge", 0x100, false, 121, 40, 0, "5", "0"},
        {"dragged above the top, scrolled", kQVControlStateMovingSelection, false, 40, 3, 20, "0",
         "16"},
        {"inside: no scroll", kQVControlStateMovingSelection, false, 40, 40, 0, "0", "0"},
        {"not dragged by hand", 0, false, 40, 101, 0, "0", "0"},
        {"lockUpdates", kQVControlStateMovingSelection, true, 40, 101, 0, "0", "0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto made = Place(one, new QVGroup, "Kept");
        auto tall = PlaceIn(made, new QVButton, "Tall", stack);
        tall->ApplyRect(QVRectangle{20, 20, 300, 300});
        made->SetFlags(false, kQVObjectFlagShowBorder);
        made->SetFlags(true, kQVObjectFlagLockLocation);
        made->ApplyRect(QVRectangle{10, 10, 100, 80});
        EXPECT_EQ(Set(made, 398, "10,10,330,330"), "");
        EXPECT_EQ(Set(made, 36, k.lock_updates ? "true" : "false"), "");
        made->Open();
        EXPECT_EQ(Set(made, 565, std::to_string(k.start).c_str()), "");
        made->SetMousePosition(k.mouse_x, k.mouse_y);
        EXPECT_TRUE(tall->ChangeStateFlags(true, k.child_state) || k.child_state == 0);
        tall->ResizeParentGroup();
        (void)tall->ChangeStateFlags(false, k.child_state);
        EXPECT_EQ(Get(made, 564), k.hscroll);
        EXPECT_EQ(Get(made, 565), k.vscroll);
        EXPECT_TRUE(SameRect(made->GetRect(), QVRectangle{10, 10, 100, 80}));
        made->Close();
    }
}

// A group draws its content into one layer, at the opacity of its blend level and with its
// ink unless it is flattened into a sprite; drawn alone it opens no layer. The border and
// label come at full opacity with the plain ink, before the layer ends.
TEST_F(GroupTest, DrawsIntoALayerWithItsBlendAndInk) {
    struct Case {
        const char* what;
        const char* blend;
        const char* ink;
        bool isolated, sprite;
        const char* opens;
    } cases[] = {
        {"plain", "0", "srcCopy", false, false, "SetOpacity 255\nSetFunction 3\nBegin 0\n"},
        {"half blended with another ink", "50", "blendMultiply", false, false,
         "SetOpacity 127\nSetFunction 39\nBegin 1\n"},
        {"flattened: the sprite is blended", "50", "blendMultiply", false, true, "Begin 0\n"},
        {"drawn alone", "50", "blendMultiply", true, false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto made = Place(one, new QVGroup, "Layered");
        auto child = PlaceIn(made, new QVButton, "In", stack);
        child->ApplyRect(QVRectangle{20, 30, 40, 20});
        made->SetFlags(true, kQVObjectFlagShowBorder | kQVObjectFlagOpaque);
        EXPECT_EQ(Set(made, kQVPropertyBlendLevel, k.blend), "");
        EXPECT_EQ(Set(made, kQVPropertyInk, k.ink), "");
        made->Open();
        std::string log;
        QVContext context(
            [](void* into, const char* line) {
                *static_cast<std::string*>(into) += std::string(line) + "\n";
            },
            &log);
        made->Draw(context, QVRectangle{0, 0, 400, 300}, k.isolated, k.sprite);
        made->Close();
        EXPECT_EQ(log.substr(0, std::strlen(k.opens)), k.opens) << log;
        // The background is filled inside the layer.
        EXPECT_EQ(log.find("FillRect") > std::strlen(k.opens), true) << log;
        size_t plain = log.rfind("SetOpacity 255\nSetFunction 3\n");
        ASSERT_NE(plain, std::string::npos) << log;
        EXPECT_GT(plain, log.find("FillRect")) << log;
        bool ends = log.size() >= 4 && log.compare(log.size() - 4, 4, "End\n") == 0;
        EXPECT_EQ(ends, !k.isolated) << log;
    }
}

// A press on a child that lets the group be dragged ("grab" from the group's own handler)
// moves the group with the mouse; the release ends the drag, the child taking the last move
// and the release, and later moves leave the group where it is.
TEST_F(GroupTest, ReleaseEndsTheDragOfTheGroupAChildHolds) {
    StartOnOne();
    group->Open();
    a->ApplyRect(QVRectangle{20, 30, 40, 20});
    group->ComputeMinRect(false);
    ASSERT_TRUE(group->MouseMove(25, 35));
    ASSERT_EQ(group->GetMouseChild(), a);
    ASSERT_TRUE(group->MouseDown(1));
    group->StartGrab();
    ASSERT_NE(group->GetState() & kQVControlStateGrabbed, 0u);
    EXPECT_TRUE(group->MouseMove(45, 55));
    EXPECT_EQ(a->GetRect().x, 40);
    EXPECT_EQ(a->GetRect().y, 50);

    (void)group->MouseUp(1, false);
    EXPECT_EQ(group->GetState() & (kQVControlStateGrabbed | kQVControlStatePressed), 0u);
    EXPECT_EQ(a->GetState() & kQVControlStatePressed, 0u);
    (void)group->MouseMove(90, 90);
    EXPECT_EQ(a->GetRect().x, 40);
    EXPECT_EQ(a->GetRect().y, 50);
    group->Close();
}

// A group cannot go while a control inside it, at any depth, runs a script.
TEST_F(GroupTest, NotDeletableWhileAChildRunsAScript) {
    gQVExecErrors->Clear();
    EXPECT_TRUE(group->IsDeletable());
    for (QVControl* busy : {static_cast<QVControl*>(b), static_cast<QVControl*>(c)}) {
        SCOPED_TRACE(Name(busy));
        busy->BeginScriptUse();
        EXPECT_FALSE(group->IsDeletable());
        EXPECT_EQ(FirstErrorCode(), "347");
        busy->EndScriptUse();
        EXPECT_TRUE(group->IsDeletable());
    }
}

// What a control with a native layer is told of the part of the window it may show in.
class ViewportProbe : public QVButton {
public:
    void ViewportChanged(const QVRectangle& viewport) override {
        QVButton::ViewportChanged(viewport);
        seen = viewport;
        told += 1;
    }
    QVRectangle seen = {0, 0, 0, 0};
    int told = 0;
};

// A group that moves tells its children, at any depth, the part of it the groups around it
// show.
TEST_F(GroupTest, MovedGroupGivesItsChildrenTheirViewport) {
    auto probe = PlaceIn(nested, new ViewportProbe, "Probe", stack);
    group->ApplyRect(QVRectangle{0, 0, 100, 100});
    nested->ApplyRect(QVRectangle{50, 60, 100, 100});
    // Setting a rectangle tells the change already.
    EXPECT_TRUE(SameRect(probe->seen, QVRectangle{50, 60, 50, 40}));
    probe->seen = {0, 0, 0, 0};
    int before = probe->told;
    group->GeometryChanged(group->GetRect());
    EXPECT_EQ(probe->told, before + 1);
    EXPECT_TRUE(SameRect(probe->seen, QVRectangle{50, 60, 50, 40}));

    // A group that grows round a moved child tells it too.
    group->ApplyRect(QVRectangle{0, 0, 300, 300});
    probe->ApplyRect(QVRectangle{70, 80, 20, 20});
    probe->seen = {0, 0, 0, 0};
    probe->ResizeParentGroup();
    QVRectangle grown = nested->GetRect();
    EXPECT_TRUE(SameRect(probe->seen, grown)) << grown.x << "," << grown.y << " " << grown.width;
}

// The card gives the focus to the group holding the object, which passes it down to the child
// holding it; asked about an object outside, the group lets the focus go. A child taken out
// while it holds the focus takes it from every group above it and from the card.
TEST_F(GroupTest, FocusFollowsTheChildThatHoldsIt) {
    auto outside = Place(one, new QVButton, "Outside");
    auto focus_on_c = [&] {
        one->SetFocus(c);
        ASSERT_NE(one->GetFocusedPointer(), nullptr);
        EXPECT_EQ(one->GetFocusedPointer()->Get(), group);
        EXPECT_EQ(group->GetFocusedChild(), nested);
        EXPECT_EQ(nested->GetFocusedChild(), c);
    };
    focus_on_c();
    EXPECT_TRUE(group->IsOrContains(c));
    EXPECT_EQ(group->GetFocusedChild(), nested);
    EXPECT_FALSE(group->IsOrContains(outside));
    EXPECT_EQ(group->GetFocusedChild(), nullptr);
    EXPECT_EQ(nested->GetFocusedChild(), nullptr);
    one->SetFocus(outside);
    EXPECT_EQ(one->GetFocusedPointer()->Get(), outside);

    // A child that does not hold the focus leaves it where it is.
    focus_on_c();
    group->RemoveControl(a, true);
    delete a;
    a = nullptr;
    EXPECT_EQ(nested->GetFocusedChild(), c);
    EXPECT_EQ(one->GetFocusedPointer()->Get(), group);
    nested->RemoveControl(c, true);
    delete c;
    c = nullptr;
    EXPECT_EQ(nested->GetFocusedChild(), nullptr);
    EXPECT_EQ(group->GetFocusedChild(), nullptr);
    EXPECT_EQ(one->GetFocusedPointer(), nullptr);
    // The card keeps showing the group.
    EXPECT_NE(one->FindObjectPointer(group), nullptr);
}

// A group new to the stack takes an id of it and lies on top of the card round its controls;
// one the stack kept keeps its id.
TEST_F(GroupTest, AdoptsControlsOntoTheCard) {
    auto first = Place(one, new QVButton, "First");
    auto second = Place(one, new QVButton, "Second");
    first->ApplyRect(QVRectangle{20, 30, 40, 20});
    second->ApplyRect(QVRectangle{70, 40, 30, 30});
    for (QVControl* control : {static_cast<QVControl*>(first), static_cast<QVControl*>(second)}) {
        EXPECT_TRUE(one->RemoveControl(control, false));
        stack->RemoveControl(control);
    }
    QVControl* ring = nullptr;
    QVRingListAppend(static_cast<QVControl*>(first), ring);
    QVRingListAppend(static_cast<QVControl*>(second), ring);
    auto made = new QVGroup;
    made->AdoptControls(ring, one);
    EXPECT_NE(made->GetId(), 0u);
    EXPECT_NE(made->GetId(), group->GetId());
    EXPECT_EQ(made->GetOwner(), one);
    EXPECT_EQ(first->GetOwner(), made);
    EXPECT_EQ(second->GetOwner(), made);
    EXPECT_EQ(one->GetObjectPointers()->Prev()->Get(), made);
    // The children's box with the margins of 4.
    EXPECT_TRUE(SameRect(made->GetRect(), QVRectangle{16, 26, 88, 48}));

    // Taken off again and kept by the stack, as an ungroup leaves it.
    uint32_t id = made->GetId();
    EXPECT_TRUE(one->RemoveControl(made, true));
    stack->RemoveControl(made);
    QVControl* children = made->GetControls();
    made->SetControls(nullptr);
    made->SetOwner(stack);
    made->AdoptControls(children, one);
    EXPECT_EQ(made->GetId(), id);
    EXPECT_EQ(one->GetObjectPointers()->Prev()->Get(), made);
    EXPECT_EQ(stack->FindControlById(kQVObjectKindGroup, id, false), made);
}

// "the menubar" names the front stack's menubar group; updating the menu bar gets each of its
// menus ready and lets the default menubar follow the group.
TEST_F(GroupTest, MenubarGroupGetsItsMenusReady) {
    auto menu = PlaceIn(group, new QVButton, "File", stack);
    EXPECT_EQ(Set(menu, 460, "menu"), "");
    EXPECT_EQ(Set(menu, 484, "pulldown"), "");
    EXPECT_EQ(Set(menu, 572, "Open\nClose"), "");
    auto read = [&] {
        EXPECT_EQ(RunForErrorCodes(one, "global gOut\nput the menubar into gOut"), "");
        return GlobalText("gOut");
    };
    EXPECT_EQ(read(), "");
    QVObjectHandleAssign(gQVMenubar, group);
    EXPECT_NE(read().find("group \"G\""), std::string::npos) << read();
    ASSERT_NE(gQVPlatformClients.display, nullptr);
    EXPECT_EQ(menu->GetMenuStack(), nullptr);
    gQVPlatformClients.display->UpdateMenubar();
    EXPECT_NE(menu->GetMenuStack(), nullptr);
    ASSERT_NE(gQVDefaultMenubar, nullptr);
    EXPECT_EQ(gQVDefaultMenubar->Get(), group);
    // The default menubar alone is not the current one.
    QVObjectHandleClear(gQVMenubar);
    EXPECT_EQ(read(), "");
    QVObjectHandleClear(gQVDefaultMenubar);
}

#ifdef _WIN32

// Under visual styles (stand-ins that log each part they paint, blue for a group box or a menu
// bar): a 3-D border of 2 is the styles' group box and the stack's menu bar is theirs.
class ThemedGroupTest : public GroupTest {
protected:
    void SetUp() override {
        GroupTest::SetUp();
        if (HasFatalFailure()) return;
        theme_stand_in::sStandIn = &stand_in_;
        QVWindowsThemeUseLibrary(&theme_stand_in::kStandInLibrary);
        ASSERT_TRUE(QVThemeLoad());
    }
    void TearDown() override {
        QVObjectHandleClear(gQVMenubar);
        QVWindowsThemeUseLibrary(nullptr);
        theme_stand_in::sStandIn = nullptr;
        GroupTest::TearDown();
    }
    // A group at {10, 10, 100, 80} round a button, with its flags.
    QVGroup* Make(const char* name, uint32_t flags) {
        auto made = Place(one, new QVGroup, name);
        auto child = PlaceIn(made, new QVButton, "In", stack);
        child->ApplyRect(QVRectangle{20, 30, 40, 20});
        made->SetFlags(true, kQVObjectFlagLockLocation | flags);
        made->ApplyRect(QVRectangle{10, 10, 100, 80});
        made->RecomputeFonts(nullptr, true);
        return made;
    }
    // The group drawn into white pixels; what the styles painted.
    std::vector<std::string> Render(QVGroup* made) {
        stand_in_.drawn.clear();
        pixels_.assign(size_t(kWidth) * kHeight, 0xFFFFFFFF);
        QVGContextRef graphics = nullptr;
        EXPECT_TRUE(QVGContextCreateWithPixels(kWidth, kHeight, kWidth * 4u, pixels_.data(), true,
                                               graphics));
        made->Open();
        {
            QVContext context(graphics);
            made->Draw(context, QVRectangle{0, 0, kWidth, kHeight}, false, false);
        }
        made->Close();
        QVGContextRelease(graphics);
        return stand_in_.drawn;
    }
    uint32_t At(uint32_t x, uint32_t y) const { return pixels_[size_t(y) * kWidth + x] & 0xFFFFFF; }

    static constexpr uint16_t kWidth = 200, kHeight = 150;
    theme_stand_in::StandIn stand_in_;
    std::vector<uint32_t> pixels_;
};

// The box is painted once: in the background pass of an opaque group, else in the label pass;
// with a label its top runs through the label's middle. The group draws no border of its own.
TEST_F(ThemedGroupTest, ThreeDBorderOfTwoIsTheStylesGroupBox) {
    struct Case {
        const char* what;
        bool opaque, labelled, disabled;
    } cases[] = {
        {"opaque with a label", true, true, false},
        {"transparent with a label", false, true, false},
        {"opaque without a label", true, false, false},
        {"disabled", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVGroup* made = Make("Boxed", kQVObjectFlagShowBorder | kQVObjectFlagThreeD);
        EXPECT_EQ(Set(made, 275, "2"), "");
        made->SetFlags(c.opaque, kQVObjectFlagOpaque);
        made->SetFlags(c.disabled, kQVObjectFlagDisabled);
        if (c.labelled) {
            made->SetFlags(true, kQVGroupFlagShowName);
            EXPECT_EQ(Set(made, 497, "Box"), "");
        }
        int32_t top = 10 + (c.labelled ? int32_t(QVFontGetAscent(made->GetFont())) / 2 : 0);
        int32_t bottom = c.labelled ? 89 : 90;
        std::string box =
            std::to_string(10) + "," + std::to_string(top) + ",110," + std::to_string(bottom);
        std::vector<std::string> drawn = Render(made);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0], "? 4 " + std::string(c.disabled ? "4 " : "1 ") + box + " clip " + box);
        // The styles' frame, not the group's lines, along the left edge.
        EXPECT_EQ(At(10, 60), 0x0000FFu);
        EXPECT_EQ(At(12, 60), 0x0000FFu);
        if (c.labelled) {
            // The label's box keeps what was under it.
            EXPECT_EQ(At(18, uint32_t(top)), 0xFFFFFFu);
        }
    }
    // Another width is the group's own border.
    QVGroup* plain = Make("Plain", kQVObjectFlagShowBorder | kQVObjectFlagThreeD);
    EXPECT_EQ(Set(plain, 275, "3"), "");
    EXPECT_TRUE(Render(plain).empty());
}

// The group the stack names as its menu bar is painted as the styles' menu bar, active while it
// is the menu bar in use, and then has no background of its own; without the styles' menu class
// it is a group like any other.
TEST_F(ThemedGroupTest, StacksMenubarIsTheStylesMenuBar) {
    QVGroup* bar = Make("Bar", kQVObjectFlagOpaque);
    EXPECT_TRUE(Render(bar).empty());
    QVAutoNameRef name;
    ASSERT_TRUE(QVNameCreate(Text("bar"), name.Out()));
    stack->SetMenubarName(name.Get());
    std::vector<std::string> drawn = Render(bar);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], "Menu 7 2 10,10,110,90 clip 10,10,110,90");
    EXPECT_EQ(At(12, 12), 0x0000FFu);
    QVObjectHandleAssign(gQVMenubar, bar);
    drawn = Render(bar);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], "Menu 7 1 10,10,110,90 clip 10,10,110,90");

    QVThemeUnload();
    stand_in_.menus = false;
    ASSERT_TRUE(QVThemeLoad());
    EXPECT_TRUE(Render(bar).empty());
    EXPECT_NE(At(12, 12), 0x0000FFu);
    stack->SetMenubarName(nullptr);
}

#endif  // _WIN32
