// The base object's input: due timed messages and the pop-up menu an object opens.
#include <gtest/gtest.h>

#include "engine/objects/event_queue.h"
#include "engine/objects/input_state.h"
#include "engine/script/parameter.h"
#include "tests/engine/objects/control_fixture.h"

namespace {

using ObjectInputTest = ControlTest;

TEST_F(ObjectInputTest, ATimedMessageNothingHandlesRunsAsACommand) {
    struct Case {
        const char* script;
        size_t sends;
        const char* name;
    } cases[] = {
        // Run as the command "ping 5", which sends it once more.
        {"", 2, "b"},
        // A private handler of that name keeps it from running.
        {"private on ping p\nset the name of me to \"ran\"\nend ping\n", 1, "b"},
        // A handler that takes it leaves nothing to run.
        {"on ping p\nend ping\n", 1, "b"},
    };
    auto control = Add("b");
    card->Open();
    for (const Case& c : cases) {
        control->SetScriptString(QVSTR(c.script));
        QVParameter parameter;
        parameter.SetReal(5);
        control->Timer(QVNAME("ping"), &parameter);
        std::vector<std::string> taken = Take();
        EXPECT_EQ(taken.size(), c.sends) << c.script;
        EXPECT_EQ(taken.front(), "b:ping 5") << c.script;
        EXPECT_EQ(ObjectName(control), c.name) << c.script;
    }
}

TEST_F(ObjectInputTest, APopUpMenuKeepsItsOwnerUntilItCloses) {
    QVStack* menu = NewMainStack("Menu");
    AddCard(menu, "m");
    auto owner = Add("b");
    card->Open();
    gQVDisplay->SetMousePosition({20, 20});
    ASSERT_TRUE(owner->OpenPopupMenu(menu));
    ASSERT_NE(gQVOpenMenuStack, nullptr);
    EXPECT_EQ(gQVOpenMenuStack->Get(), menu);
    EXPECT_FALSE(card->OpenPopupMenu(menu)) << "one menu at a time";
    EXPECT_EQ(QVDispatcherGet()->GetMenuOwner(), owner);
    EXPECT_EQ(gQVMenuDepth, 1u);
    // A release within doubleClickDelta of where the menu opened keeps it open.
    gQVDisplay->SetMousePosition({23, 17});
    EXPECT_TRUE(owner->MouseUp(1, false));
    EXPECT_NE(owner->GetState() & kQVObjectStateMenuOpen, 0u);
    Take();
    // Escape closes it.
    EXPECT_TRUE(owner->KeyDown(kQVEmptyString, 65307));
    EXPECT_EQ(owner->GetState() & kQVObjectStateMenuOpen, 0u);
    EXPECT_EQ(QVDispatcherGet()->GetMenuOwner(), nullptr);
    EXPECT_EQ(gQVMenuDepth, 0u);
    EXPECT_EQ(Take(), (std::vector<std::string>{"b:rawKeyDown 65307", "b:escapeKey"}));
    EXPECT_EQ(gQVOpenMenuStack, nullptr);
    EXPECT_TRUE(owner->OpenPopupMenu(menu)) << "open again after closing";
    owner->CloseMenu(true, true);
}

}  // namespace
