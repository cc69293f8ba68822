// Buttons' hilite on each card and the records of buttons and groups: what a pickle or a stack
// file holds comes back the same, and a cut record reads as nothing.
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/io_primitives.h"
#include "engine/objects/object_record.h"
#include "engine/platform/clipboard.h"
#include "engine/script/exec_errors.h"
#include "engine/script/variable.h"
#include "engine/stacks/object_pickle.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

constexpr uint32_t kHilite = 470;
constexpr uint32_t kSharedHilite = 477;
constexpr uint32_t kFamily = 499;

// Main: card One with the background BG holding the button In and the card buttons A and B;
// card Two shows BG. One is current and Main is the default stack.
class ButtonTest : public TwoCardTest {
protected:
    void SetUp() override {
        TwoCardTest::SetUp();
        if (HasFatalFailure()) return;
        bg = AddSharedBackground("BG");
        in = PlaceIn(bg, new QVButton, "In", stack);
        a = Place(one, new QVButton, "A");
        b = Place(one, new QVButton, "B");
        StartOnOne();
    }

    std::string Run(const std::string& statements) {
        return RunForErrorCodes(stack->GetCurrentCard(), statements);
    }

    // The pickle of the object read back onto card One, one object; none when it fails.
    QVObject* RoundTrip(QVObject* object, uint32_t part_id = 0) {
        QVAutoDataRef data;
        if (!QVObjectPickleToData(object, part_id, data.Out())) return nullptr;
        QVObject* ring = QVObjectUnpickle(data, one);
        if (ring == nullptr || ring->next != ring) {
            QVObjectPickleDeleteObjects(ring);
            return nullptr;
        }
        return ring;
    }

    void TearDown() override {
        QVObjectPickleDeleteObjects(read_);
        TwoCardTest::TearDown();
    }

    QVObject* read_ = nullptr;
    QVGroup* bg = nullptr;
    QVButton* in = nullptr;
    QVButton* a = nullptr;
    QVButton* b = nullptr;
};

TEST_F(ButtonTest, HiliteIsKeptForEachCardUnlessShared) {
    struct Case {
        const char* value;
        const char* reads;
    } cases[] = {{"true", "true"}, {"mixed", "true"}, {"false", "false"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Set(a, kHilite, c.value), "");
        EXPECT_EQ(Get(a, kHilite), c.reads);
    }
    EXPECT_EQ(Set(a, kHilite, "maybe"), "error " + std::to_string(kQVExecErrorTriStateValue));

    // A background button has its own hilite on each card.
    EXPECT_EQ(Run("hilite button \"In\""), "");
    EXPECT_TRUE(in->IsHilited(one->GetId()));
    EXPECT_FALSE(in->IsHilited(two->GetId()));
    EXPECT_EQ(Get(in, kHilite, two->GetId()), "false");
    EXPECT_TRUE(stack->SetCurrentCard(two, false, false));
    EXPECT_EQ(Get(in, kHilite), "false");
    EXPECT_EQ(Set(in, kSharedHilite, "true"), "");
    EXPECT_EQ(Run("hilite button \"In\""), "");
    EXPECT_TRUE(stack->SetCurrentCard(one, false, false));
    EXPECT_EQ(Get(in, kHilite), "true");
    EXPECT_EQ(Run("unhilite button \"In\""), "");
    EXPECT_FALSE(in->IsHilited(two->GetId()));
    // A card has no hilite.
    EXPECT_EQ(Run("unhilite card 1"), "361 ");
}

TEST_F(ButtonTest, AFamilyKeepsOneButtonHilited) {
    EXPECT_EQ(Set(a, kFamily, "3"), "");
    EXPECT_EQ(Set(b, kFamily, "3"), "");
    EXPECT_EQ(Run("hilite button \"A\"\nhilite button \"B\""), "");
    EXPECT_FALSE(a->IsHilited(0));
    EXPECT_TRUE(b->IsHilited(0));
    // Another family, and the background's buttons, are left alone.
    EXPECT_EQ(Set(in, kFamily, "3"), "");
    EXPECT_EQ(Run("hilite button \"In\""), "");
    EXPECT_TRUE(b->IsHilited(0));
}

TEST_F(ButtonTest, CopiesAndPastesKeepWhatTheRecordHolds) {
    QVAutoStringRef text;
    ASSERT_TRUE(QVStringCreateWithCString("one\ntwo", text.Out()));
    a->SetMenuText(text);
    a->ApplyRect(QVRectangle{10, 20, 60, 24});
    EXPECT_EQ(Set(a, kFamily, "5"), "");
    EXPECT_EQ(Run("set the leftMargin of button \"A\" to 9\n"
                  "set the myProp of button \"A\" to \"kept\"\nhilite button \"A\""),
              "");
    QVObject* read = RoundTrip(a, one->GetId());
    ASSERT_NE(read, nullptr);
    auto copy = static_cast<QVButton*>(read);
    EXPECT_EQ(Name(copy), "A");
    EXPECT_EQ(PlainText(copy->GetMenuText()), "one\ntwo");
    EXPECT_EQ(copy->GetRect().x, 10);
    EXPECT_EQ(copy->GetRect().width, 60);
    EXPECT_EQ(copy->GetLeftMargin(), 9);
    EXPECT_EQ(copy->GetRightMargin(), 4);
    EXPECT_EQ(copy->GetFamily(), 5);
    // The pasted card's hilite came with it.
    EXPECT_TRUE(copy->IsHilited(one->GetId()));
    QVObjectPickleDeleteObjects(read);

    // A group with its children, nested groups as plain groups.
    auto inner = PlaceIn(bg, new QVGroup, "Inner", stack);
    PlaceIn(inner, new QVButton, "Deep", stack);
    read = RoundTrip(bg);
    ASSERT_NE(read, nullptr);
    auto group = static_cast<QVGroup*>(read);
    std::string names;
    QVRingListEach(group->GetControls(), [&](QVControl* child) {
        names += Name(child) + " ";
        return true;
    });
    EXPECT_EQ(names, "In Inner ");
    auto nested = static_cast<QVGroup*>(group->GetControls()->next);
    EXPECT_EQ(Name(nested->GetControls()), "Deep");
    EXPECT_NE(nested->GetFlags() & kQVObjectFlagNoBackgroundBehavior, 0u);
    EXPECT_EQ(group->GetFlags() & kQVObjectFlagNoBackgroundBehavior, 0u);
    QVObjectPickleDeleteObjects(read);

    // Copy and paste through the clipboard put the button on the current card.
    EXPECT_EQ(Run("global gOut\ncopy button \"A\"\npaste\n"
                  "put the result & \"|\" & the short name of it & \"|\" & the number of buttons "
                  "& \"|\" & the text of last button into gOut"),
              "");
    QVVariable* out = QVVariableFindGlobalByCString("gOut");
    ASSERT_NE(out, nullptr);
    QVExecContext context;
    QVAutoStringRef value;
    ASSERT_TRUE(context.ConvertToString(out->GetValueRef(), value.Out()));
    EXPECT_EQ(PlainText(value), "|A|5|one\ntwo");
}

// The menu-item forms change the marks of one line of the button's text.
TEST_F(ButtonTest, MenuItemsAreDisabledAndHilitedThroughTheirMarks) {
    struct Case {
        const char* text;
        const char* statement;
        const char* after;
    } cases[] = {
        {"one\ntwo", "disable line 2 of button \"A\"", "one\n(two"},
        {"one\n(two", "disable line 2 of button \"A\"", "one\n(two"},
        {"one\n(two", "enable line 2 of button \"A\"", "one\ntwo"},
        {"(one", "enable line 1 of button \"A\"", "one"},
        {"qqn\nx", "hilite line 1 of button \"A\"", "qqc\nx"},
        {"qqc", "unhilite line 1 of button \"A\"", "qqn"},
        {"(qqu", "hilite line 1 of button \"A\"", "(qqr"},
        {"(qqr", "unhilite line 1 of button \"A\"", "(qqu"},
        {"qqx", "hilite line 1 of button \"A\"", "qqx"},
        {"ab", "hilite line 1 of button \"A\"", "ab"},
        {"a\nb", "disable line 5 of button \"A\"", "a\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithCString(c.text, text.Out()));
        a->SetMenuText(text);
        EXPECT_EQ(Run(c.statement), "");
        EXPECT_EQ(PlainText(a->GetMenuText()), c.after);
        EXPECT_FALSE(a->IsHilited(0));
    }
    // Only a line of a button has menu items.
    EXPECT_EQ(Run("disable line 1 of card 1"), "94 83 145 ");
}

// Every cut of a button's and of a group's pickle reads as nothing and keeps nothing.
TEST_F(ButtonTest, ACutRecordReadsAsNothing) {
    PlaceIn(bg, new QVButton, "Second", stack);
    EXPECT_EQ(Run("set the myProp of button \"In\" to \"x\"\nhilite button \"In\""), "");
    for (QVObject* object : {static_cast<QVObject*>(in), static_cast<QVObject*>(bg)}) {
        SCOPED_TRACE(Name(object));
        QVAutoDataRef data;
        ASSERT_TRUE(QVObjectPickleToData(object, 0, data.Out()));
        const uint8_t* bytes = QVDataGetBytePtr(data);
        uint32_t length = QVDataGetLength(data);
        // The section's big-endian length follows the header; each cut says its own length,
        // so that the record reader meets the end.
        uint32_t at = 0;
        auto word = [&](uint32_t i) {
            return uint32_t(bytes[i]) << 24 | uint32_t(bytes[i + 1]) << 16 |
                   uint32_t(bytes[i + 2]) << 8 | bytes[i + 3];
        };
        while (at + 4 < length && word(at) != length - at - 4)
            at += 1;
        ASSERT_LT(at + 4, length);
        for (uint32_t cut = at + 4; cut < length; ++cut) {
            std::string part(reinterpret_cast<const char*>(bytes), cut);
            uint32_t section = cut - at - 4;
            for (uint32_t i = 0; i < 4; ++i)
                part[at + i] = char(section >> (24 - 8 * i));
            QVAutoDataRef cut_data;
            ASSERT_TRUE(QVDataCreateWithBytes(part.data(), uint32_t(part.size()), cut_data.Out()));
            QVObject* ring = QVObjectUnpickle(cut_data, one);
            EXPECT_EQ(ring, nullptr) << "cut at " << cut;
            QVObjectPickleDeleteObjects(ring);
        }
    }
}

// Groups nested in groups read back, but no deeper than the readers allow.
TEST_F(ButtonTest, GroupsNestNoDeeperThanTheReadersAllow) {
    struct Case {
        uint32_t depth;
        bool reads;
    } cases[] = {{10, true}, {kQVIOMaximumNesting + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        auto outer = new QVGroup;
        QVGroup* inner = outer;
        for (uint32_t level = 1; level < c.depth; ++level) {
            auto group = new QVGroup;
            inner->AppendControl(group);
            inner = group;
        }
        QVObjectPickleDeleteObjects(read_);
        QVAutoDataRef data;
        ASSERT_TRUE(QVObjectPickleToData(outer, 0, data.Out()));
        delete outer;
        read_ = QVObjectUnpickle(data, one);
        EXPECT_EQ(read_ != nullptr, c.reads);
    }
}

}  // namespace
