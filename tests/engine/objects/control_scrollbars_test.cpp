// The own scroll bars of fields and groups: made and deleted as the flags change, the mouse
// passed to them while pressed or over them, and the shared scroll setters.
#include <gtest/gtest.h>

#include "engine/controls/group.h"
#include "engine/stacks/stack.h"
#include "tests/engine/objects/control_fixture.h"

namespace {

constexpr uint32_t kHScrollbar = 566;
constexpr uint32_t kVScrollbar = 567;

// A group whose scroll offset is refused beyond a limit, as a field's content would.
class ScrollingGroup : public Recorded<QVGroup> {
public:
    bool ScrollVertically(int32_t amount, bool) override {
        if (offset + amount > 50) return false;
        offset += amount;
        return true;
    }
    void ApplyScrollbars() override { ++applied; }
    void UpdateScrollbarRanges() override { ++ranges; }
    int32_t offset = 0;
    int applied = 0;
    int ranges = 0;
};

class ControlScrollbarsTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        shown = AddCard<Recorded<QVCard>>(stack, "shown");
        shown->log = &log;
        ASSERT_TRUE(stack->SetCurrentCard(shown, false, false));
        group = Place(shown, new ScrollingGroup, "g");
        group->log = &log;
        group->ApplyRect({10, 10, 200, 100});
        button = Place(shown, new Recorded<QVButton>, "b");
        button->log = &log;
        button->ApplyRect({10, 150, 200, 100});
        shown->Open();
    }
    void TearDown() override {
        for (QVControl** bar : {&h, &v, &button_bar}) {
            delete *bar;
            *bar = nullptr;
        }
        ControlTest::TearDown();
    }

    Recorded<QVCard>* shown = nullptr;
    ScrollingGroup* group = nullptr;
    Recorded<QVButton>* button = nullptr;
    QVControl* h = nullptr;
    QVControl* v = nullptr;
    QVControl* button_bar = nullptr;
    uint16_t width = 0;
};

TEST_F(ControlScrollbarsTest, FlagsMakeAndDeleteOneBarEach) {
    bool changed = false;
    ASSERT_TRUE(group->SetScrollbarFlag(kVScrollbar, true, width, h, v, changed));
    EXPECT_TRUE(changed);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(v->GetType(), kQVObjectKindScrollbar);
    EXPECT_EQ(v->GetOwner(), group);
    // Outside the message path and out of the tab order.
    EXPECT_NE(v->GetState() & kQVObjectStateNoMessages, 0u);
    EXPECT_EQ(v->GetFlags() & kQVObjectFlagTraversalOn, 0u);
    EXPECT_EQ(width, v->GetRect().width);
    QVControl* first = v;
    ASSERT_TRUE(group->SetScrollbarFlag(kVScrollbar, true, width, h, v, changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(v, first);

    ASSERT_TRUE(group->SetScrollbarFlag(kHScrollbar, true, width, h, v, changed));
    ASSERT_NE(h, nullptr);
    // The horizontal bar is one pixel longer than it is high, and gives the width.
    EXPECT_EQ(width, h->GetRect().height);
    EXPECT_EQ(h->GetRect().width, h->GetRect().height + 1);

    ASSERT_TRUE(group->SetScrollbarFlag(kVScrollbar, false, width, h, v, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(v, nullptr);
    EXPECT_NE(h, nullptr);
    EXPECT_TRUE(group->HasLayerChanged());
}

// The mouse over a group's bar works in any tool and its moves go to the card; a field-like
// control's bar works in the browse tool only; a press is held until its release.
TEST_F(ControlScrollbarsTest, TheMouseReachesTheBars) {
    bool changed = false;
    ASSERT_TRUE(group->SetScrollbarFlag(kVScrollbar, true, width, h, v, changed));
    v->ApplyRect({194, 10, 16, 100});
    ASSERT_TRUE(button->SetScrollbarFlag(kVScrollbar, true, width, h, button_bar, changed));
    button_bar->ApplyRect({194, 150, 16, 100});
    UseTool(kQVToolPointer);
    Take();

    // A group's moves go to the card itself, never through the group.
    EXPECT_TRUE(group->ScrollbarsMouseMove(200, 50, nullptr, v));
    EXPECT_EQ(Take(), std::vector<std::string>{"shown:mouseMove 200,50"});
    EXPECT_FALSE(button->ScrollbarsMouseMove(200, 200, nullptr, button_bar));
    EXPECT_FALSE(group->ScrollbarsMouseMove(100, 50, nullptr, v));

    UseTool(kQVToolBrowse);
    Take();
    EXPECT_TRUE(button->ScrollbarsMouseMove(200, 200, nullptr, button_bar));
    // Sent to the control (unhandled, it goes on to the card).
    EXPECT_EQ(Take(), (std::vector<std::string>{"b:mouseMove 200,200", "shown:mouseMove 200,200"}));
    EXPECT_TRUE(button->ScrollbarsMouseDown(1, nullptr, button_bar));
    EXPECT_NE(button->GetState() & 0x8000, 0u);
    // Held, the moves go to the bar wherever the mouse is, and the control hears of them.
    Take();
    EXPECT_TRUE(button->ScrollbarsMouseMove(5, 5, nullptr, button_bar));
    EXPECT_EQ(Take(), (std::vector<std::string>{"b:mouseMove 5,5", "shown:mouseMove 5,5"}));
    EXPECT_TRUE(button->ScrollbarsMouseUp(1, nullptr, button_bar));
    EXPECT_EQ(button->GetState() & 0x8000, 0u);
    EXPECT_FALSE(button->ScrollbarsMouseUp(1, nullptr, button_bar));
    // A press away from the bars is not theirs.
    EXPECT_FALSE(button->ScrollbarsMouseMove(20, 160, nullptr, button_bar));
    EXPECT_FALSE(button->ScrollbarsMouseDown(1, nullptr, button_bar));

    group->applied = 0;
    group->ScrollbarsMouseMove(200, 50, nullptr, v);
    EXPECT_TRUE(group->ScrollbarsDoubleDown(1, nullptr, v));
    EXPECT_TRUE(group->ScrollbarsDoubleUp(1, nullptr, v));
    EXPECT_EQ(group->applied, 2);
}

// An open control scrolls by the difference; a refused scroll fails the set, and the ranges are
// updated either way; a closed one leaves it all to the field or group.
TEST_F(ControlScrollbarsTest, ScrollSettersScrollOpenControls) {
    uint32_t status = 1;
    group->SetVScroll(status, 0, 30);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(group->offset, 30);
    group->SetVScroll(status, 30, 60);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(group->offset, 30);
    EXPECT_EQ(group->ranges, 2);
    shown->Close();
    status = 1;
    group->SetVScroll(status, 30, 0);
    EXPECT_EQ(group->offset, 30);
    EXPECT_EQ(group->ranges, 2);
}

}  // namespace
