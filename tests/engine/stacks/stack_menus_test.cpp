// Stacks built to show a menu, and the items picked in them by the mouse and by keys.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/exec/engine_settings.h"
#include "engine/images/context.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/input_state.h"
#include "engine/objects/native_theme.h"
#include "engine/platform/display.h"
#include "engine/platform/system.h"
#include "engine/platform/theme.h"
#include "engine/script/static_names.h"
#include "graphics/context.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/platform/theme_stand_in.h"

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

// A button that answers the facts of the test for it, and no menu facts without them.
class FactsButton : public QVButton {
public:
    bool GetMenuItem(QVButtonMenuItem& r_item) const override {
        auto found = sFacts.find(this);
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
};

class StackMenusTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        sFacts.clear();
    }
    void TearDown() override {
        sFacts.clear();
        CardTest::TearDown();
    }

    // A menu stack of buttons (one per fact), each 20 high, one below the other.
    QVStack* Menu(const char* name, const std::vector<Facts>& items,
                  std::vector<QVControl*>* r_buttons = nullptr, QVObject* owner = nullptr) {
        QVStack* menu = NewMainStack(name);
        if (owner != nullptr) menu->SetOwner(owner);
        QVControl* ring = nullptr;
        int16_t y = 0;
        for (const Facts& facts : items) {
            auto button = new FactsButton;
            EXPECT_TRUE(button->SetNameCString(facts.label));
            button->SetRect({0, y, 100, 20});
            y = int16_t(y + 20);
            sFacts[button] = facts;
            if (r_buttons != nullptr) r_buttons->push_back(button);
            QVRingListAppend(static_cast<QVControl*>(button), ring);
        }
        menu->SetupAsMenu(ring, 100, uint16_t(y));
        return menu;
    }

    static std::string Picked(QVStack* menu, int32_t key, uint16_t modifiers, bool* hilite) {
        uint32_t saved = gQVModifierState;
        gQVModifierState = modifiers;
        QVAutoStringRef text;
        bool hilited = false;
        EXPECT_TRUE(menu->FindMenuItemForKey(key, text.Out(), hilited));
        gQVModifierState = saved;
        if (hilite != nullptr) *hilite = hilited;
        return Plain(text);
    }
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

// A theme of a chosen kind and look whose list colours tell which one was asked.
class MenuTheme : public QVTheme {
public:
    uint16_t GetId() const override { return id; }
    uint16_t GetLookAndFeel() const override { return look; }
    bool GetPopupListColor(const QVThemeDrawInfo& info, uint32_t which,
                           QVStringRef& r_color) override {
        static const char* const kColors[] = {"1,1,1", "2,2,2", "3,3,3", "4,4,4"};
        return QVStringCreateWithCString(info.type == 60 && which < 4 ? kColors[which] : "",
                                         r_color);
    }
    uint16_t id = 6;
    uint16_t look = 5;
};

// Under a theme of the visual styles' kind (6), or one drawing the Macintosh look, a menu's
// card is framed 1 wide and flat; a menu of buttons takes the theme's list colours where its
// owner has none of its own.
TEST_F(StackMenusTest, AThemeFramesAndColoursTheMenu) {
    constexpr uint32_t kForeground = 239, kBackground = 240, kHilite = 241, kBorder = 242;
    constexpr uint32_t kBorderWidth = 275, kThreeD = 268;
    struct Case {
        const char* what;
        bool theme;
        uint16_t id;
        uint16_t look;
        bool owner_back;  // the owner sets its own background colour
        const char* border_width;
        const char* three_d;
        const char* colors;  // fore, back, hilite, border of the stack
    } cases[] = {
        {"no theme", false, 0, 0, false, "2", "true", ",,,"},
        {"the styles' kind", true, 6, 5, false, "1", "false", "1,1,1,3,3,3,2,2,2,4,4,4"},
        {"the owner's own back colour stays its own", true, 6, 5, true, "1", "false",
         "1,1,1,,2,2,2,4,4,4"},
        {"another kind drawing the Macintosh look", true, 7, 4, false, "1", "false", ",,,"},
        {"another kind", true, 7, 5, false, "2", "true", ",,,"},
    };
    QVTheme* saved = gQVTheme;
    MenuTheme theme;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        theme.id = c.id;
        theme.look = c.look;
        gQVTheme = c.theme ? &theme : nullptr;
        auto owner = new FactsButton;
        owner->SetOwner(stack->GetCurrentCard());
        if (c.owner_back) {
            EXPECT_EQ(Set(owner, kBackground, "9,9,9"), "");
        }
        QVStack* menu = Menu("M", {{"One"}, {"Two"}}, nullptr, owner);
        QVCard* card = menu->GetCurrentCard();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(Get(card, kBorderWidth), c.border_width);
        EXPECT_EQ(Get(card, kThreeD), c.three_d);
        std::string colors = Get(menu, kForeground);
        for (uint32_t property : {kBackground, kHilite, kBorder})
            colors += "," + Get(menu, property);
        EXPECT_EQ(colors, c.colors);
        menu->SetOwner(nullptr);
        delete owner;
    }
    gQVTheme = saved;
}

TEST_F(StackMenusTest, PickingWithTheMouse) {
    std::vector<QVControl*> buttons;
    QVStack* menu = Menu("M", {{"Cut"}, {"Paste", 0, 0, 0, true}, {"More", 10}}, &buttons);
    EXPECT_TRUE(buttons[1]->SetNameCString("pasteItem"));
    QVCard* card = menu->GetCurrentCard();
    QVField* field = Place(card, new QVField, "list");
    constexpr uint32_t kTextProperty = 572;
    ASSERT_EQ(Set(field, kTextProperty, "one\ntwo\nthree"), "");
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
        // With no line hilited the number is the field's last line.
        {"a field's selection and first hilited line", field, nullptr, "", 3},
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
    EXPECT_TRUE(buttons[1]->SetNameCString("pasteItem"));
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
    EXPECT_TRUE(buttons[1]->SetNameCString("shiftedItem"));
    EXPECT_EQ(Picked(menu, 'o', 3, nullptr), "shiftedItem");
    // A cascade that leads back to its own menu ends.
    sFacts[buttons[2]].menu_stack = menu;
    EXPECT_EQ(Picked(menu, 'z', 2, nullptr), "");
}

TEST_F(StackMenusTest, MenuItemCentre) {
    QVStack* menu = Menu("M", {{"One"}, {"Two"}, {"Three"}});
    menu->PlaceMenuItem(2, -1);
    EXPECT_EQ(menu->GetMenuItemCentre(), 30);
    menu->PlaceMenuItem(4, -1);
    EXPECT_EQ(menu->GetMenuItemCentre(), -1);
    menu->PlaceMenuItem(0, 7);
    EXPECT_EQ(menu->GetMenuItemCentre(), 7);
}

TEST_F(StackMenusTest, APopUpMenuWithACascade) {
    QVStack* sub = Menu("Sub", {{"Deep"}});
    std::vector<QVControl*> items;
    QVStack* menu = Menu("Pop", {{"One"}, {"More", 10, 0, 0, false, false, sub}}, &items);
    QVCard* card = AddCard(stack, "c");
    auto owner = Place(card, new FactsButton, "owner");
    owner->SetRect({10, 10, 50, 20});
    ASSERT_EQ(stack->OpenInMode({0, 0, 400, 300}, 1, nullptr, 0, 0), 1u);
    stack->SetRect({100, 100, 400, 300});
    // The stack's point that lies at the screen point.
    QVRectangle origin = stack->StackToScreenRect({0, 0, 1, 1});
    auto mouse_at_screen = [&](int16_t x, int16_t y) {
        gQVDisplay->SetMousePosition({int16_t(x - origin.x), int16_t(y - origin.y)});
    };
    auto open = [&] {
        mouse_at_screen(310, 310);
        ASSERT_TRUE(owner->OpenPopupMenu(menu));
        ASSERT_EQ(menu->OpenInMode({300, 300, 100, 40}, 8, nullptr, 1, 0), 1u);
        ASSERT_EQ(sub->OpenInMode({400, 320, 100, 20}, 8, nullptr, 1, 0), 1u);
        // The cascade item is under the mouse in the menu.
        QVCard* menu_card = menu->GetCurrentCard();
        menu_card->SetFocusPointers(nullptr, nullptr, menu_card->FindObjectPointer(items[1]));
    };
    auto closed = [&] {
        return (owner->GetState() & kQVObjectStateMenuOpen) == 0 && gQVOpenMenuStack == nullptr &&
               gQVMenuDepth == 0 && menu->GetOpenCount() == 0;
    };
    open();
    // A press in the menu the cascade opened keeps everything open.
    mouse_at_screen(410, 330);
    EXPECT_TRUE(owner->MouseDown(1));
    EXPECT_NE(owner->GetState() & kQVObjectStatePressInMenu, 0u);
    EXPECT_FALSE(closed());
    // A press outside every menu closes them.
    mouse_at_screen(50, 50);
    EXPECT_FALSE(owner->MouseDown(1));
    EXPECT_TRUE(closed());
    EXPECT_EQ(QVDispatcherGet()->GetMenuOwner(), nullptr);
    // A release over the cascade item, away from where the menu opened, goes to the item and
    // closes the menu.
    open();
    mouse_at_screen(380, 330);
    EXPECT_TRUE(owner->MouseUp(1, false));
    EXPECT_TRUE(closed());
    sub->Close();
    stack->Close();
}

// A menu of 40 items of 20 points (800 in all) on a screen 600 high: it opens shorter and
// scrolls.
class MenuPanelTest : public StackMenusTest {
protected:
    void SetUp() override {
        StackMenusTest::SetUp();
        if (HasFatalFailure()) return;
        QVDisplayInfo screen = {0, {0, 0, 800, 600}, {0, 0, 800, 600}, 1.0f};
        ASSERT_TRUE(gQVDisplay->SetNeutralScreens(&screen, 1));
        saved_repeat_ = gQVRepeatRate;
        saved_sync_ = gQVSyncRate;
        std::vector<Facts> items(40, Facts{"Item"});
        menu = Menu("Long", items, &buttons);
        ASSERT_EQ(menu->OpenInMode({100, 0, 80, 20}, 7, nullptr, 0, 0), 1u);
    }
    void TearDown() override {
        if (menu != nullptr) menu->Close();
        gQVRepeatRate = saved_repeat_;
        gQVSyncRate = saved_sync_;
        if (gQVDisplay != nullptr) {
            EXPECT_TRUE(gQVDisplay->SetNeutralScreens(nullptr, 0));
        }
        StackMenusTest::TearDown();
    }

    // Seconds until the panel's pending scroll tick; -1 without one.
    double NextTick() const {
        for (uint32_t i = 0; i < gQVDisplay->GetPendingCount(); ++i) {
            QVPendingMessage pending = gQVDisplay->GetPending(i);
            if (pending.object != nullptr && pending.object->Get() == menu &&
                pending.message == gQVNameInternal)
                return pending.due - QVSystemGetCurrentTime();
        }
        return -1;
    }
    // Runs the ticks as the display would deliver them, at most the given number.
    int RunTicks(int most) {
        int ran = 0;
        while (ran < most && NextTick() >= -0.5) {
            gQVDisplay->CancelPendingMessages(menu, gQVNameInternal);
            menu->Timer(gQVNameInternal, nullptr);
            ++ran;
        }
        return ran;
    }
    static void Record(void* lines, const char* line) {
        static_cast<std::vector<std::string>*>(lines)->push_back(line);
    }
    // Whether drawing the whole panel fills the arrow with the given points.
    std::vector<std::string> Drawn() {
        std::vector<std::string> lines;
        QVContext context(Record, &lines);
        menu->Render(&context, {0, 0, menu->GetRect().width, menu->GetRect().height});
        return lines;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }
    int32_t LastItemBottom() const {
        QVRectangle r = buttons.back()->GetRect();
        return int32_t(r.y) + int32_t(r.height);
    }

    QVStack* menu = nullptr;
    std::vector<QVControl*> buttons;
    uint32_t saved_repeat_ = 0;
    uint32_t saved_sync_ = 0;
};

const char* const kUpArrow = "FillPolygon 50,4 55,9 45,9";
const char* const kDownArrow = "FillPolygon 50,580 55,575 45,575";

TEST_F(MenuPanelTest, OpensShorterWithADownArrowOnly) {
    QVRectangle r = menu->GetRect();
    EXPECT_EQ(r.y, 8);
    EXPECT_EQ(r.height, 584);
    EXPECT_EQ(menu->GetMenuFullHeight(), 800);
    EXPECT_EQ(menu->GetMinHeight(), 584);
    EXPECT_EQ(menu->GetMaxHeight(), 584);
    EXPECT_TRUE(menu->MenuPanelScrolls());
    std::vector<std::string> lines = Drawn();
    EXPECT_TRUE(Has(lines, kDownArrow));
    EXPECT_FALSE(Has(lines, kUpArrow));
    // The card draws only between the frame and the bottom zone.
    QVRectangle dirty = {0, 0, 100, 584};
    menu->DrawMenuPanelFrame(nullptr, dirty);
    EXPECT_EQ(dirty.y, 2);
    EXPECT_EQ(dirty.height, 566);
}

TEST_F(MenuPanelTest, RestingOnTheBottomZoneScrollsToTheLastItem) {
    gQVRepeatRate = 100000;
    gQVSyncRate = 20;
    // The first step comes at once; the next after repeatRate.
    menu->MouseMove(50, 584 - 5);
    EXPECT_EQ(menu->GetMenuScrollDirection(), 4);
    EXPECT_EQ(menu->GetMenuScrollOffset(), -20);
    EXPECT_GT(NextTick(), 50.0);
    // Below the panel's bottom edge the ticks come after syncRate.
    menu->MouseMove(50, 590);
    EXPECT_EQ(menu->GetMenuScrollDirection(), 6);
    RunTicks(1);
    EXPECT_EQ(menu->GetMenuScrollOffset(), -40);
    double next = NextTick();
    EXPECT_GE(next, -0.5);
    EXPECT_LT(next, 1.0);
    // It stops with the last item on the bottom edge, no gap below it.
    RunTicks(100);
    EXPECT_EQ(menu->GetMenuScrollDirection(), 0);
    EXPECT_EQ(menu->GetMenuScrollOffset(), 584 - 800);
    EXPECT_EQ(LastItemBottom(), 584);
    EXPECT_EQ(NextTick(), -1);
    std::vector<std::string> lines = Drawn();
    EXPECT_TRUE(Has(lines, kUpArrow));
    EXPECT_FALSE(Has(lines, kDownArrow));
}

TEST_F(MenuPanelTest, LeavingTheZonesStopsWithinOneTick) {
    menu->MouseMove(50, 584 - 5);
    ASSERT_EQ(menu->GetMenuScrollOffset(), -20);
    menu->MouseMove(50, 300);
    EXPECT_EQ(menu->GetMenuScrollDirection(), 0);
    RunTicks(1);
    EXPECT_EQ(menu->GetMenuScrollOffset(), -20);
    // Back up through the top zone; above the panel it scrolls fast.
    menu->MouseMove(50, -3);
    EXPECT_EQ(menu->GetMenuScrollDirection(), 5);
    EXPECT_EQ(menu->GetMenuScrollOffset(), 0);
    RunTicks(1);
    EXPECT_EQ(menu->GetMenuScrollDirection(), 0);
    EXPECT_EQ(buttons.front()->GetRect().y, 0);
}

TEST_F(MenuPanelTest, ClosingAndReopeningShowsTheFirstItem) {
    menu->MouseMove(50, 590);
    RunTicks(5);
    ASSERT_LT(menu->GetMenuScrollOffset(), 0);
    menu->Close();
    EXPECT_EQ(menu->GetMenuScrollOffset(), 0);
    EXPECT_EQ(menu->GetRect().height, 800);
    EXPECT_EQ(menu->GetMinHeight(), 800);
    EXPECT_EQ(buttons.front()->GetRect().y, 0);
    ASSERT_EQ(menu->OpenInMode({100, 0, 80, 20}, 7, nullptr, 0, 0), 1u);
    EXPECT_EQ(menu->GetRect().height, 584);
    EXPECT_EQ(buttons.front()->GetRect().y, 0);
    EXPECT_EQ(menu->GetMenuScrollOffset(), 0);
}

TEST_F(MenuPanelTest, TheFocusedItemIsBroughtInsideTheZones) {
    QVCard* card = menu->GetCurrentCard();
    struct Case {
        const char* what;
        size_t item;
        int16_t offset;
    } cases[] = {
        // Item 30 ends at 620: moved up so that it ends 16 above the bottom.
        {"an item below the panel", 29, 584 - 16 - 600},
        // Item 40 cannot rise further than the end of the items.
        {"the last item", 39, 584 - 800},
        // Item 1 comes back down, no further than the top.
        {"the first item", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        card->SetFocusPointers(card->FindObjectPointer(buttons[c.item]), nullptr, nullptr);
        menu->ScrollMenuToFocus();
        EXPECT_EQ(menu->GetMenuScrollOffset(), c.offset);
    }
    card->SetFocusPointers(nullptr, nullptr, nullptr);
}

TEST_F(MenuPanelTest, APanelWithoutItemsStopsScrolling) {
    QVStack* empty = NewMainStack("Empty");
    empty->SetupAsMenu(nullptr, 100, 800);
    ASSERT_EQ(empty->OpenInMode({100, 0, 80, 20}, 7, nullptr, 0, 0), 1u);
    ASSERT_TRUE(empty->MenuPanelScrolls());
    empty->MouseMove(50, 590);
    EXPECT_EQ(empty->GetMenuScrollDirection(), 0);
    EXPECT_EQ(empty->GetMenuScrollOffset(), 0);
    empty->Close();
}

}  // namespace

#ifdef _WIN32

namespace {

// The panel drawn whole into white pixels; 0xRRGGBB of each.
class ThemedMenuPanelTest : public MenuPanelTest {
protected:
    void SetUp() override {
        MenuPanelTest::SetUp();
        if (HasFatalFailure()) return;
        theme_stand_in::sStandIn = &stand_in_;
        QVWindowsThemeUseLibrary(&theme_stand_in::kStandInLibrary);
    }
    void TearDown() override {
        QVWindowsThemeUseLibrary(nullptr);
        theme_stand_in::sStandIn = nullptr;
        MenuPanelTest::TearDown();
    }
    void Render() {
        QVRectangle r = menu->GetRect();
        width_ = r.width;
        pixels_.assign(size_t(r.width) * r.height, 0xFFFFFFFF);
        QVGContextRef graphics = nullptr;
        ASSERT_TRUE(QVGContextCreateWithPixels(r.width, r.height, r.width * 4u, pixels_.data(),
                                               true, graphics));
        {
            QVContext context(graphics);
            menu->Render(&context, {0, 0, r.width, r.height});
        }
        QVGContextRelease(graphics);
    }
    uint32_t At(uint32_t x, uint32_t y) const { return pixels_[size_t(y) * width_ + x] & 0xFFFFFF; }

    theme_stand_in::StandIn stand_in_;
    std::vector<uint32_t> pixels_;
    uint32_t width_ = 0;
};

TEST_F(ThemedMenuPanelTest, StylesThatDrawMenusDrawTheFrameAndTheZones) {
    // The panel is 100 by 584 and scrolls down: its bottom zone starts at 568.
    ASSERT_EQ(menu->GetRect().height, 584);
    Render();
    const uint32_t plain_edge = At(0, 575);
    const uint32_t plain_strip = At(10, 575);
    ASSERT_TRUE(QVThemeLoad());
    ASSERT_TRUE(QVThemeDrawsMenus());
    stand_in_.drawn.clear();
    Render();
    // The card has the background drawn over the whole panel (no frame is cut off its dirty
    // area), the bottom zone gets it again within the zone.
    ASSERT_EQ(stand_in_.drawn.size(), 4u);
    EXPECT_EQ(stand_in_.drawn[0], "Menu 10 1 0,0,100,584 clip 0,568,100,584");
    EXPECT_EQ(stand_in_.drawn[1], "Menu 9 0 3,3,97,581 clip 3,568,97,581");
    EXPECT_EQ(stand_in_.drawn[2], "Menu 10 1 0,0,100,584 clip 0,0,100,568");
    EXPECT_EQ(stand_in_.drawn[3], "Menu 9 0 3,3,97,581 clip 3,3,97,568");
    // The zone: the styles' border at its edges, their background above the strip, the strip
    // of the stack's background one point in, the arrow on it.
    EXPECT_EQ(At(0, 575), 0xFF0000u);
    EXPECT_EQ(At(99, 575), 0xFF0000u);
    EXPECT_EQ(At(50, 583), 0xFF0000u);
    EXPECT_EQ(At(10, 568), 0x00FF00u);
    EXPECT_EQ(At(10, 575), plain_strip);
    EXPECT_NE(At(1, 575), 0xFF0000u);
    EXPECT_NE(plain_edge, 0xFF0000u);
    QVRectangle dirty = {0, 0, 100, 584};
    menu->DrawMenuPanelFrame(nullptr, dirty);
    EXPECT_EQ(dirty.y, 0);
    EXPECT_EQ(dirty.height, 568);
}

TEST_F(ThemedMenuPanelTest, WithoutStylesOrTheirMenuClassTheEngineDrawsItsFrame) {
    Render();
    const std::vector<uint32_t> plain = pixels_;
    struct Case {
        const char* name;
        bool styles_on;
        bool menus;
    };
    const Case cases[] = {
        {"styles off", false, true},
        {"no menu class", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stand_in_ = theme_stand_in::StandIn();
        stand_in_.styles_on = c.styles_on;
        stand_in_.menus = c.menus;
        EXPECT_EQ(QVThemeLoad(), c.styles_on);
        Render();
        EXPECT_TRUE(stand_in_.drawn.empty());
        // The frame's left edge and the bottom zone are as the engine draws them.
        std::string differing;
        for (uint32_t y = 0; y < 584 && differing.empty(); ++y)
            for (uint32_t x = 0; x < 100 && differing.empty(); ++x)
                if ((x < 2 || y >= 568) && pixels_[y * 100 + x] != plain[y * 100 + x])
                    differing = std::to_string(x) + "," + std::to_string(y);
        EXPECT_EQ(differing, "");
        QVRectangle dirty = {0, 0, 100, 584};
        menu->DrawMenuPanelFrame(nullptr, dirty);
        EXPECT_EQ(dirty.y, 2);
        EXPECT_EQ(dirty.height, 566);
        QVThemeUnload();
    }
}

}  // namespace

#endif  // _WIN32
