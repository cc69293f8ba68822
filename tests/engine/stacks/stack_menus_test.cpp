// Stacks built to show a menu, and the items picked in them by the mouse and by keys.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/platform/display.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

std::string Plain(QVStringRef string) {
    std::string text;
    for (uint32_t i = 0; string != nullptr && i < QVStringGetLength(string); ++i)
        text += char(QVStringGetCharAtIndex(string, i));
    return text;
}

// The menu facts the buttons of a test answer, by button.
struct Facts {
    const char* label;
    uint32_t menu_mode = 0;
    int32_t key = 0;
    uint16_t modifiers = 0;
    bool pick_is_name = false;
    bool hilited = false;
    QVObject* menu_stack = nullptr;
};
std::map<const QVObject*, Facts> sFacts;

bool TestMenuItem(QVObject* button, QVButtonMenuItem& r_item) {
    auto found = sFacts.find(button);
    if (found == sFacts.end()) return false;
    const Facts& facts = found->second;
    r_item = QVButtonMenuItem{};
    if (!QVStringCreateWithCString(facts.label, r_item.label)) return false;
    r_item.menu_mode = facts.menu_mode;
    r_item.accelerator_key = facts.key;
    r_item.accelerator_modifiers = facts.modifiers;
    r_item.pick_is_name = facts.pick_is_name;
    r_item.hilited = facts.hilited;
    r_item.menu_stack = facts.menu_stack;
    return true;
}

class StackMenusTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        saved_ = gQVControlCalls.button_get_menu_item;
        gQVControlCalls.button_get_menu_item = TestMenuItem;
        sFacts.clear();
    }
    void TearDown() override {
        gQVControlCalls.button_get_menu_item = saved_;
        sFacts.clear();
        CardTest::TearDown();
    }

    // A menu stack of buttons (one per fact), each 20 high, one below the other.
    QVStack* Menu(const char* name, const std::vector<Facts>& items,
                  std::vector<QVControl*>* r_buttons = nullptr) {
        QVStack* menu = NewMainStack(name);
        QVControl* ring = nullptr;
        int16_t y = 0;
        for (const Facts& facts : items) {
            auto button = new QVButton;
            button->SetNameCString(facts.label);
            button->SetRect({0, y, 100, 20});
            y = int16_t(y + 20);
            sFacts[button] = facts;
            if (r_buttons != nullptr) r_buttons->push_back(button);
            QVRingListAppend(static_cast<QVControl*>(button), ring);
        }
        menu->MakeMenu(ring, 100, uint16_t(y));
        return menu;
    }

    static std::string Picked(QVStack* menu, int32_t key, uint16_t modifiers, bool* hilite) {
        uint32_t saved = gQVModifierState;
        gQVModifierState = modifiers;
        QVAutoStringRef text;
        bool hilited = false;
        EXPECT_TRUE(menu->FindMenuItemByKey(key, text.Out(), hilited));
        gQVModifierState = saved;
        if (hilite != nullptr) *hilite = hilited;
        return Plain(text);
    }

    bool (*saved_)(QVObject*, QVButtonMenuItem&) = nullptr;
};

TEST_F(StackMenusTest, MakingAMenu) {
    std::vector<QVControl*> buttons;
    QVStack* menu = Menu("M", {{"One"}, {"Two"}, {"Three"}}, &buttons);
    EXPECT_TRUE(menu->IsMenuStack());
    EXPECT_EQ(menu->GetFlags() & kQVStackFlagResizable, 0u);
    EXPECT_EQ(menu->GetRect().width, 100);
    EXPECT_EQ(menu->GetRect().height, 60);
    EXPECT_EQ(menu->GetMinWidth(), 100);
    EXPECT_EQ(menu->GetMaxHeight(), 60);
    QVCard* card = menu->GetCurrentCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card, menu->GetCards());
    EXPECT_EQ(card->GetOwner(), menu);
    EXPECT_EQ(card->GetRect().width, 100);
    // The buttons take the next ids in ring order and lie on the card in that order.
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->GetId(), card->GetId() + 1 + i);
        EXPECT_EQ(card->FindControlByNumber(uint32_t(i + 1), kQVObjectKindButton, 0), buttons[i]);
        EXPECT_NE(buttons[i]->GetState() & kQVObjectStateNoMessages, 0u);
    }
    for (QVObject* quiet : {static_cast<QVObject*>(menu), static_cast<QVObject*>(card)})
        EXPECT_NE(quiet->GetState() & kQVObjectStateNoMessages, 0u);
    EXPECT_FALSE(stack->IsMenuStack());
}

TEST_F(StackMenusTest, PickingWithTheMouse) {
    std::vector<QVControl*> buttons;
    QVStack* menu = Menu("M", {{"Cut"}, {"Paste", 0, 0, 0, true}, {"More", 10}}, &buttons);
    buttons[1]->SetNameCString("pasteItem");
    QVCard* card = menu->GetCurrentCard();
    QVField* field = Place(card, new QVField, "list");
    auto pointer = [&](QVObject* control) {
        return control != nullptr ? card->FindObjectPointer(static_cast<QVControl*>(control))
                                  : nullptr;
    };
    struct Case {
        const char* what;
        QVObject* mouse;
        QVObject* focus;
        const char* text;
        uint16_t number;
    } cases[] = {
        {"the label of the button under the mouse", buttons[0], buttons[2], "Cut", 1},
        {"the name of a button picked by name", buttons[1], nullptr, "pasteItem", 2},
        {"a cascade picks nothing", buttons[2], nullptr, "", 0},
        {"the focused control without one under the mouse", nullptr, buttons[0], "Cut", 1},
        {"a field's selection and first hilited line", field, nullptr, "", 0},
        {"nothing", nullptr, nullptr, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        card->SetFocusPointers(pointer(c.focus), nullptr, pointer(c.mouse));
        QVAutoStringRef text;
        uint16_t number = 99;
        EXPECT_TRUE(menu->MenuMouseUp(1, text.Out(), number));
        EXPECT_EQ(Plain(text), c.text);
        EXPECT_EQ(number, c.number);
    }
    card->SetFocusPointers(nullptr, nullptr, nullptr);
}

TEST_F(StackMenusTest, PickingWithAKey) {
    std::vector<QVControl*> buttons;
    QVStack* menu = Menu("M", {{"Cut"}, {"Paste", 0, 0, 0, true}}, &buttons);
    buttons[1]->SetNameCString("pasteItem");
    QVCard* card = menu->GetCurrentCard();
    struct Case {
        QVControl* focus;
        const char* text;
        uint16_t number;
    } cases[] = {{buttons[0], "Cut", 1}, {buttons[1], "pasteItem", 2}, {nullptr, "", 0}};
    for (const Case& c : cases) {
        card->SetFocusPointers(c.focus != nullptr ? card->FindObjectPointer(c.focus) : nullptr,
                               nullptr, nullptr);
        QVAutoStringRef text;
        uint16_t number = 99;
        EXPECT_TRUE(menu->MenuKeyDown(kQVEmptyString, 'x', text.Out(), number));
        EXPECT_EQ(Plain(text), c.text);
        EXPECT_EQ(number, c.number);
    }
    // A stack that is no menu only hands the key to its card.
    AddCard(stack, "plain");
    QVAutoStringRef text;
    uint16_t number = 99;
    EXPECT_TRUE(stack->MenuKeyDown(kQVEmptyString, 'x', text.Out(), number));
    EXPECT_EQ(Plain(text), "");
    EXPECT_EQ(number, 0);
}

TEST_F(StackMenusTest, ItemsByKey) {
    QVStack* sub = Menu("Sub", {{"Deep", 0, 'd', 2, false, true}});
    std::vector<QVControl*> buttons;
    QVStack* menu = Menu(
        "M", {{"Open", 0, 'o', 2}, {"Shifted", 0, 'o', 3}, {"Recent", 10, 0, 0, false, false, sub}},
        &buttons);
    struct Case {
        int32_t key;
        uint16_t modifiers;
        const char* text;
        bool hilite;
    } cases[] = {
        {'o', 2, "Open", false},       {'o', 3, "Shifted", false}, {'o', 0, "", false},
        {'d', 2, "Recent|Deep", true}, {'x', 2, "", false},        {0, 0, "", false},
    };
    for (const Case& c : cases) {
        bool hilite = !c.hilite;
        EXPECT_EQ(Picked(menu, c.key, c.modifiers, &hilite), c.text) << char(c.key) << c.modifiers;
        EXPECT_EQ(hilite, c.hilite) << char(c.key) << c.modifiers;
    }
    // Names stand for labels when the menu's first item is picked by name.
    sFacts[buttons[0]].pick_is_name = true;
    buttons[1]->SetNameCString("shiftedItem");
    EXPECT_EQ(Picked(menu, 'o', 3, nullptr), "shiftedItem");
    // A cascade that leads back to its own menu ends.
    sFacts[buttons[2]].menu_stack = menu;
    EXPECT_EQ(Picked(menu, 'z', 2, nullptr), "");
}

TEST_F(StackMenusTest, MenuItemCentre) {
    QVStack* menu = Menu("M", {{"One"}, {"Two"}, {"Three"}});
    menu->SetMenuItemCentre(2, -1);
    EXPECT_EQ(menu->GetMenuItemCentre(), 30);
    menu->SetMenuItemCentre(4, -1);
    EXPECT_EQ(menu->GetMenuItemCentre(), -1);
    menu->SetMenuItemCentre(0, 7);
    EXPECT_EQ(menu->GetMenuItemCentre(), 7);
}

}  // namespace
