// The tool-tip stack: made with the engine as its one internal stack, and its text.
#include <gtest/gtest.h>

#include "engine/script/layer_calls.h"
#include "engine/stacks/tooltip.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

using TooltipTest = CardTest;

TEST_F(TooltipTest, TheEngineKeepsOneToolTipOutsideTheMessagePath) {
    QVTooltip* tooltip = QVTooltipGet();
    ASSERT_NE(tooltip, nullptr);
    QVDispatcher* dispatcher = QVDispatcherGet();
    EXPECT_EQ(dispatcher->GetInternalStacks(), tooltip);
    EXPECT_EQ(tooltip->next, tooltip);
    EXPECT_FALSE(dispatcher->IsMainStack(tooltip));
    EXPECT_EQ(Name(tooltip), "Tool Tip");
    EXPECT_NE(tooltip->GetState() & kQVObjectStateNoMessages, 0u);
    ASSERT_NE(tooltip->GetCards(), nullptr);
    EXPECT_EQ(tooltip->GetCards()->next, tooltip->GetCards());
    EXPECT_NE(tooltip->GetCards()->GetState() & kQVObjectStateNoMessages, 0u);
    EXPECT_TRUE(QVStringIsEmpty(tooltip->GetText()));
}

TEST_F(TooltipTest, TheObjectModelHandsItsText) {
    gQVStackCalls.tooltip_set_text(Text("Click here"));
    EXPECT_TRUE(
        QVStringIsEqualTo(QVTooltipGet()->GetText(), Text("Click here"), kQVStringCompareExact));
    QVTooltipGet()->SetText(nullptr);
    EXPECT_TRUE(QVStringIsEmpty(QVTooltipGet()->GetText()));
}

TEST_F(TooltipTest, EngineCloseDeletesIt) {
    QVEngineClose();
    EXPECT_EQ(QVTooltipGet(), nullptr);
    // Without a tool tip the text goes nowhere.
    gQVStackCalls.tooltip_set_text(Text("nobody"));
    ASSERT_TRUE(QVEngineOpen(0, nullptr, nullptr));
    EXPECT_NE(QVTooltipGet(), nullptr);
}

}  // namespace
