// Buttons' hilite on each card and the records of buttons and groups: what a pickle or a stack
// file holds comes back the same, and a cut record reads as nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/controls/image.h"
#include "engine/controls/menu_text.h"
#include "engine/controls/theme/theme.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"
#include "engine/objects/templates.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/display.h"
#include "engine/platform/system.h"
#include "engine/script/exec_errors.h"
#include "engine/script/property.h"
#include "engine/script/property_ids.h"
#include "engine/script/property_value.h"
#include "engine/script/static_names.h"
#include "engine/script/variable.h"
#include "engine/stacks/object_pickle.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"
#include "engine/text/field.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

constexpr uint32_t kHilite = 470;
constexpr uint32_t kSharedHilite = 477;
constexpr uint32_t kFamily = 499;
constexpr uint32_t kMenuHistory = 482;
constexpr uint32_t kMenuMode = 484;
constexpr uint32_t kLabel = 497;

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

// The first control of a menu stack whose name is the text.
QVButton* MenuItemNamed(QVObject* menu, const char* name) {
    if (menu == nullptr) return nullptr;
    QVButton* found = nullptr;
    QVRingListEach(static_cast<QVStack*>(menu)->GetControls(), [&](QVControl* control) {
        if (PlainText(QVNameGetString(control->GetName())) == name)
            found = static_cast<QVButton*>(control);
        return found == nullptr;
    });
    return found;
}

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

    // A background button without sharedHilite has its own hilite on each card.
    EXPECT_EQ(Set(in, kSharedHilite, "false"), "");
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
    EXPECT_EQ(Set(a, kSharedHilite, "false"), "");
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
        // The mark is the letter after the mark prefix, behind a leading "(".
        {"!nA\nx", "hilite line 1 of button \"A\"", "!cA\nx"},
        {"!cA", "unhilite line 1 of button \"A\"", "!nA"},
        {"(!uA", "hilite line 1 of button \"A\"", "(!rA"},
        {"(!rA", "unhilite line 1 of button \"A\"", "(!uA"},
        {"!xA", "hilite line 1 of button \"A\"", "!xA"},
        {"a\n!nB", "hilite line 2 of button \"A\"", "a\n!cB"},
        {"ab", "hilite line 1 of button \"A\"", "ab"},
        // A line too short for a mark keeps the next line's letters as they are.
        {"(\nnB", "hilite line 1 of button \"A\"", "(\nnB"},
        {"(\ncB", "unhilite line 1 of button \"A\"", "(\ncB"},
        {"!\n!nB", "hilite line 1 of button \"A\"", "!\n!nB"},
        {"(", "hilite line 1 of button \"A\"", "("},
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

// A new button is a standard one; each style sets its own bits and keeps the others.
TEST_F(ButtonTest, StylesSetTheirBitsAndReadBack) {
    EXPECT_EQ(a->GetFlags(), uint32_t(kQVObjectDefaultFlags) | uint32_t(kQVButtonDefaultFlags));
    struct Case {
        const char* style;
        const char* reads;
        uint32_t flags;  // the flags that change with styles, after the change
    } cases[] = {
        {"transparent", "transparent", 0xE005AB00},
        {"standard", "standard", 0xE005AB60},
        {"roundrect", "roundrect", 0xE005AB61},
        {"checkbox", "checkbox", 0xE005A903},
        {"menu", "menu", 0xE005AB65},
        {"popup", "menu", 0xE005AB65},
        {"oval", "oval", 0xE005A906},
        {"rectangle", "rectangle", 0xE005AB67},
        {"shadow", "shadow", 0xE005ABE0},
        {"opaque", "opaque", 0xE005AB40},
        {"radiobutton", "radiobutton", 0xE004A904},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(Set(a, kQVPropertyStyle, c.style), "");
        EXPECT_EQ(Get(a, kQVPropertyStyle), c.reads);
        EXPECT_EQ(a->GetFlags(), c.flags);
    }
    // The flags alone give the derived styles.
    a->SetStyle(kQVButtonStyleStandard);
    a->SetFlags(false, kQVObjectFlagShowBorder);
    EXPECT_EQ(Get(a, kQVPropertyStyle), "opaque");
    a->SetFlags(true, kQVObjectFlagShadow);
    EXPECT_EQ(Get(a, kQVPropertyStyle), "shadow");
    EXPECT_EQ(Set(a, kQVPropertyStyle, "bulging"),
              "error " + std::to_string(kQVExecErrorPropertyEnum));
    // Under old addressing a menu reads as popup.
    a->SetStyle(kQVButtonStyleMenu);
    stack->SetFlags(true, kQVStackFlagHCAddressing);
    EXPECT_EQ(Get(a, kQVPropertyStyle), "popup");
}

TEST_F(ButtonTest, PropertiesReadBackWhatWasSet) {
    struct Case {
        uint32_t property;
        const char* set;  // nullptr: only read
        const char* reads;
    } cases[] = {
        // What a new button reads.
        {kMenuHistory, nullptr, "1"},
        {483, nullptr, "5"},
        {481, nullptr, "1"},
        {464, nullptr, "true"},
        {kSharedHilite, nullptr, "true"},
        {463, nullptr, "false"},
        {480, nullptr, "true"},
        {479, nullptr, "false"},
        {kMenuMode, nullptr, ""},
        {647, nullptr, ""},
        {488, nullptr, ""},
        {489, nullptr, ""},
        // Flags and states.
        {463, "true", "true"},
        {465, "false", "false"},
        {466, "true", "true"},
        {467, "false", "false"},
        {468, "false", "false"},
        {478, "true", "true"},
        {469, "true", "true"},
        {500, "true", "true"},
        {496, "true", "true"},
        {480, "false", "false"},
        // Numbers and names.
        {498, "40", "40"},
        {483, "9", "9"},
        {483, "", "5"},
        {481, "3", "3"},
        {485, "Menus", "Menus"},
        {490, "2", "2"},
        {486, "Ctrl+Q", "Ctrl+Q"},
        {647, "topLeft", "topLeft"},
        {647, "resizeAspectFill", "resizeAspectFill"},
        {kMenuMode, "combobox", "combobox"},
        {kMenuMode, "tabbed", "tabbed"},
        {kMenuMode, "", ""},
        // Accelerators: a key is a character or a key name; command is control and option
        // alt.
        {488, "q", "q"},
        {488, "F1", "f1"},
        {488, "l1", "f11"},
        {488, "help", "help"},
        {488, "", ""},
        {489, "shift,control", "shift,control"},
        {489, "command", "control"},
        {489, "option,shift", "shift,alt"},
        // Labels.
        {kLabel, "Press", "Press"},
        // Conversion errors of the rows' types.
        {kQVPropertyStyle, "bulging", "error 855"},
        {647, "middle", "error 855"},
        {kMenuMode, "sideways", "error 855"},
        {kHilite, "half", "error 352"},
        {498, "70000", "error 453"},
        {kMenuHistory, "65536", "error 453"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.property) + " " + (c.set != nullptr ? c.set : "(read)"));
        if (c.set != nullptr && std::string(c.reads).rfind("error", 0) == 0) {
            EXPECT_EQ(Set(a, c.property, c.set), c.reads);
            continue;
        }
        if (c.set != nullptr) {
            EXPECT_EQ(Set(a, c.property, c.set), "");
        }
        EXPECT_EQ(Get(a, c.property), c.reads);
    }
    EXPECT_EQ(a->GetAcceleratorModifiers(), kQVMenuModifierShift | kQVMenuModifierAlt);
}

TEST_F(ButtonTest, TheLabelStandsForTheNameOnlyWhenSet) {
    EXPECT_EQ(Get(a, kLabel), "");
    EXPECT_EQ(Get(a, kLabel, 0, true), "A");
    EXPECT_EQ(Set(a, kLabel, "Shown"), "");
    EXPECT_EQ(Get(a, kLabel, 0, true), "Shown");
    EXPECT_NE(a->GetFlags() & kQVButtonFlagHasLabel, 0u);
    EXPECT_EQ(Set(a, kLabel, ""), "");
    EXPECT_EQ(a->GetFlags() & kQVButtonFlagHasLabel, 0u);
    EXPECT_EQ(Get(a, kLabel, 0, true), "A");
}

// Setting any icon shows icons; all six at 0 hide them and leave the record without them.
TEST_F(ButtonTest, IconsShowWhileAnyIsSet) {
    auto image = Place(one, new QVImage, "Picture");
    const uint32_t icons[] = {474, 471, 472, 473, 475, 476};
    for (uint32_t property : icons) {
        SCOPED_TRACE(property);
        EXPECT_EQ(Set(a, property, "1003"), "");
        EXPECT_EQ(Get(a, property), "1003");
        EXPECT_NE(a->GetFlags() & kQVButtonFlagShowIcon, 0u);
        EXPECT_EQ(Set(a, property, "0"), "");
        EXPECT_EQ(a->GetFlags() & (kQVButtonFlagShowIcon | kQVButtonFlagHasIcons), 0u);
    }
    // A name is the image's id; a name that names no image gives 0.
    EXPECT_EQ(Set(a, 474, "Picture"), "");
    EXPECT_EQ(Get(a, 474), std::to_string(image->GetId()));
    EXPECT_EQ(Set(a, 474, "Nowhere"), "");
    EXPECT_EQ(Get(a, 474), "0");
}

// The icon shown follows the state: disabled over armed over hilited over hover over visited;
// an id of 0 stands for `icon`, and without any id nothing is shown.
TEST_F(ButtonTest, TheIconShownFollowsTheState) {
    one->Open();
    const uint32_t properties[] = {471, 472, 473, 474, 475, 476};
    const char* names[] = {"Armed", "Disabled", "Hilited", "Plain", "Visited", "Hover"};
    uint32_t ids[kQVButtonIconCount];
    for (uint32_t i = 0; i < kQVButtonIconCount; ++i) {
        ids[i] = Place(one, new QVImage, names[i])->GetId();
        EXPECT_EQ(Set(a, properties[i], std::to_string(ids[i]).c_str()), "");
    }
    auto hover = [&](bool inside) {
        if (inside)
            a->MouseMove(int16_t(a->GetRect().x + 1), int16_t(a->GetRect().y + 1));
        else
            a->LoseMouseFocus();
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        uint32_t shown;  // the index of the icon shown after the step
    } steps[] = {
        {"new", [] {}, kQVButtonIconIcon},
        {"visited", [&] { EXPECT_EQ(Set(a, 500, "true"), ""); }, kQVButtonIconVisited},
        {"hover", [&] { hover(true); }, kQVButtonIconHover},
        {"hilited", [&] { EXPECT_EQ(Set(a, kHilite, "true"), ""); }, kQVButtonIconHilited},
        {"armed over hover", [&] { EXPECT_EQ(Set(a, 469, "true"), ""); }, kQVButtonIconHover},
        {"armed", [&] { hover(false); }, kQVButtonIconArmed},
        {"disabled", [&] { EXPECT_EQ(Set(a, kQVPropertyDisabled, "true"), ""); },
         kQVButtonIconDisabled},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(a->GetShownIcon(), ids[step.shown]);
    }
    // A disabled icon of 0 shows the plain icon.
    EXPECT_EQ(Set(a, 472, "0"), "");
    EXPECT_EQ(a->GetShownIcon(), ids[kQVButtonIconIcon]);
    // Closing forgets the image shown; opening shows it again.
    a->Close();
    EXPECT_EQ(a->GetShownIcon(), 0u);
    a->Open();
    EXPECT_EQ(a->GetShownIcon(), ids[kQVButtonIconIcon]);
    for (uint32_t property : properties)
        EXPECT_EQ(Set(a, property, "0"), "");
    EXPECT_EQ(a->GetShownIcon(), 0u);
    EXPECT_EQ(a->GetFlags() & (kQVButtonFlagShowIcon | kQVButtonFlagHasIcons), 0u);
    one->Close();
}

// Option menus and combo boxes show line menuHistory; the history stays within the lines and
// a change is reported with the new line and the old one.
TEST_F(ButtonTest, TheMenuHistoryPicksALine) {
    a->SetScriptString(
        QVSTR("on menuPick p, q\n  global gPicks\n"
              "  put p & \"/\" & q & \";\" after gPicks\nend menuPick\n"));
    struct Case {
        const char* mode;
        const char* text;
        const char* history;
        const char* reads;
        const char* label;
        const char* picks;
    } cases[] = {
        {"option", "one\ntwo\nthree", "5", "3", "three", "three/one;"},
        {"option", "one\ntwo\nthree", "0", "1", "one", "one/three;"},
        {"option", "one\ntwo\nthree", "1", "1", "one", ""},
        {"combobox", "abc\ndef", "2", "2", "def", "def/abc;"},
        {"tabbed", "Tab 1\nTab 2", "2", "2", "", "Tab 2/Tab 1;"},
        {"", "x\ny", "2", "2", "", "y/x;"},
        // Pulldowns report the path of tags down to the item.
        {"pulldown", "a\n\tb\n\tc\nd", "3", "3", "", "a|c/;"},
        {"pulldown", "a\n\tb|t\nd", "9", "3", "", "d/;"},
        {"pulldown", "File\n\tOpen/o|open", "2", "2", "", "File|open/;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.history);
        EXPECT_EQ(Set(a, kMenuMode, c.mode), "");
        EXPECT_EQ(Set(a, kLabel, ""), "");
        EXPECT_EQ(Set(a, kQVPropertyText, c.text), "");
        EXPECT_EQ(Run("global gPicks\nput empty into gPicks"), "");
        EXPECT_EQ(Set(a, kMenuHistory, c.history), "");
        EXPECT_EQ(Get(a, kMenuHistory), c.reads);
        EXPECT_EQ(Get(a, kLabel), c.label);
        EXPECT_EQ(GlobalText("gPicks"), c.picks);
    }
    // Without a text the history stays.
    EXPECT_EQ(Set(a, kQVPropertyText, ""), "");
    EXPECT_EQ(Set(a, kMenuHistory, "4"), "");
    EXPECT_EQ(Get(a, kMenuHistory), "1");
}

// A property as text, through the fixture's reader.
std::string PlainString(QVObject* object, uint32_t property) {
    QVExecContext context;
    QVExecValue value;
    if (!object->GetProperty(context, 0, property, nullptr, false, value)) return "(failed)";
    QVStringRef string = nullptr;
    if (!context.ConvertExecValue(value, kQVExecValueKindStringRef, &string)) return "(failed)";
    std::string out = PlainText(string);
    QVValueRelease(string);
    return out;
}

void SetAccentedLabel(QVButton& button) {
    QVAutoStringRef label;
    Made(QVStringCreateWithChars(u"Go \u00e9", 4, label.Out()));
    button.SetLabel(label);
    button.SetHilite(0, 1);
}

// The records of button_vectors.py: each button written is the layout's bytes, reads back and
// writes the same again, and every cut of it fails.
TEST_F(ButtonTest, RecordsHaveTheirLayout) {
    static const std::map<std::string, std::string> vectors = [] {
        std::string here = __FILE__;
        return ReadByteVectors(here.substr(0, here.find_last_of("/\\") + 1) + "button_vectors.txt");
    }();
    struct Case {
        const char* name;
        uint32_t version;
        std::vector<std::pair<uint32_t, const char*>> properties;
        void (*more)(QVButton&);
    } cases[] = {
        {"button-new-2400", 2400, {}, SetAccentedLabel},
        {"button-new-6999", 6999, {}, SetAccentedLabel},
        {"button-new-7000", 7000, {}, SetAccentedLabel},
        {"button-new-8100", 8100, {}, SetAccentedLabel},
        {"button-default-margins-8100",
         8100,
         {},
         [](QVButton& b) { b.SetFlags(true, kQVButtonFlagDefaultMargins); }},
        {"button-margin-differs-8100",
         8100,
         {{492, "9"}},
         [](QVButton& b) { b.SetFlags(true, kQVButtonFlagDefaultMargins); }},
        {"button-hover-8100", 8100, {{476, "1007"}}, nullptr},
        {"button-gravity-8100", 8100, {{647, "topLeft"}}, nullptr},
        {"button-icons-8100",
         8100,
         {{471, "1"}, {472, "2"}, {473, "3"}, {474, "4"}, {475, "5"}, {476, "6"}, {647, "center"}},
         nullptr},
        {"button-tabbed-8100",
         8100,
         {{kQVPropertyStyle, "menu"},
          {kMenuMode, "tabbed"},
          {kQVPropertyText, "a\nb"},
          {kMenuHistory, "2"}},
         nullptr},
        {"button-option-8100",
         8100,
         {{kQVPropertyStyle, "menu"},
          {kMenuMode, "option"},
          {kQVPropertyText, "a\nb\nc"},
          {kMenuHistory, "3"},
          {kLabel, ""}},
         nullptr},
        {"button-combobox-8100",
         8100,
         {{kQVPropertyStyle, "menu"},
          {kMenuMode, "combobox"},
          {kQVPropertyText, "a\nb"},
          {kLabel, ""}},
         nullptr},
        {"button-pulldown-5500",
         5500,
         {{kQVPropertyStyle, "menu"}, {kMenuMode, "pulldown"}, {485, "Menus"}, {483, "8"}},
         nullptr},
        {"button-accelerator-8100",
         8100,
         {{498, "40"},
          {kFamily, "3"},
          {481, "2"},
          {486, "Ctrl+S"},
          {488, "s"},
          {489, "control"},
          {490, "1"}},
         nullptr},
        {"button-per-card-8100",
         8100,
         {{kSharedHilite, "false"}},
         [](QVButton& b) {
             b.SetHilite(1002, 1);
             b.SetHilite(1003, 1);
             b.SetHilite(1003, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = vectors.find(c.name);
        ASSERT_NE(found, vectors.end());
        const std::string& layout = found->second;
        QVButton made;
        ASSERT_TRUE(made.SetNameCString("b"));
        made.SetId(5);
        made.ApplyRect(QVRectangle{10, 20, 30, 40});
        for (const auto& [property, value] : c.properties)
            EXPECT_EQ(Set(&made, property, value), "") << property;
        if (c.more != nullptr) c.more(made);
        QVStackWriteState write_state;
        MemoryWriter out;
        ASSERT_EQ(made.Save(out.Get(), 0, false, c.version, write_state), kQVIOStatusOk);
        EXPECT_EQ(Hex(out.Bytes()), Hex(layout));
        EXPECT_EQ(out.Bytes().size(), layout.size());

        // Read back (after the tag the registry reads), the same bytes come out again; the
        // byte after the record is left for the next.
        QVButton read;
        QVStackReadState read_state;
        MemoryReader in(layout.substr(1) + "\x02");
        ASSERT_EQ(read.Load(in.Get(), c.version, read_state), kQVIOStatusOk);
        uint8_t next = 0;
        EXPECT_EQ(QVIOReadUInt8(next, in.Get()), kQVIOStatusOk);
        EXPECT_EQ(next, 2);
        // A new button writes its margins; read back with all four at 4 it knows they are
        // the default ones and writes none from then on.
        bool margins_written = (made.GetFlags() & kQVButtonFlagDefaultMargins) == 0;
        bool all_default = made.GetLeftMargin() == 4 && made.GetRightMargin() == 4 &&
                           made.GetTopMargin() == 4 && made.GetBottomMargin() == 4;
        EXPECT_EQ((read.GetFlags() & kQVButtonFlagDefaultMargins) != 0,
                  !margins_written || all_default);
        if (margins_written) read.SetFlags(false, kQVButtonFlagDefaultMargins);
        MemoryWriter again;
        QVStackWriteState again_state;
        ASSERT_EQ(read.Save(again.Get(), 0, false, c.version, again_state), kQVIOStatusOk);
        EXPECT_EQ(Hex(again.Bytes()), Hex(layout));
        EXPECT_EQ(read.GetMenuHistory(), made.GetMenuHistory());

        for (size_t cut = 1; cut < layout.size(); ++cut) {
            QVButton partial;
            QVStackReadState partial_state;
            MemoryReader cut_in(layout.substr(1, cut - 1));
            EXPECT_NE(partial.Load(cut_in.Get(), c.version, partial_state), kQVIOStatusOk)
                << "cut at " << cut;
        }
    }
}

// Clicks in the browse tool by look and style: what the hilite ends as, and which message the
// release sends.
TEST_F(ButtonTest, ClicksHiliteByStyleAndLook) {
    a->ApplyRect(QVRectangle{10, 10, 50, 20});
    b->ApplyRect(QVRectangle{100, 10, 50, 20});
    a->SetScriptString(
        QVSTR("on mouseUp\n  global gSeen\n  put \"up\" after gSeen\nend mouseUp\n"
              "on mouseRelease\n  global gSeen\n  put \"release\" after gSeen\n"
              "end mouseRelease\n"));
    constexpr uint32_t kMotif = 2, kMacintosh = 4, kWindows = 5;
    struct Case {
        uint32_t look;
        const char* style;
        bool hilited_before;
        bool inside_at_release;
        bool hilited_while_pressed;
        bool hilited_after;
        const char* seen;
    } cases[] = {
        {kWindows, "standard", false, true, true, false, "up"},
        {kMotif, "standard", false, true, true, false, "up"},
        {kWindows, "standard", false, false, true, false, "release"},
        {kWindows, "checkbox", false, true, false, true, "up"},
        {kWindows, "checkbox", true, true, true, false, "up"},
        {kMacintosh, "checkbox", false, false, false, false, "release"},
        {kMotif, "checkbox", false, true, true, true, "up"},
        {kMotif, "checkbox", true, true, false, false, "up"},
        {kMotif, "checkbox", false, false, true, false, "release"},
        {kWindows, "radiobutton", false, true, false, true, "up"},
        {kWindows, "radiobutton", true, true, true, true, "up"},
        {kMotif, "radiobutton", false, true, true, true, "up"},
        {kMotif, "radiobutton", true, true, true, true, "up"},
    };
    uint32_t saved_look = gQVLookAndFeel;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.look) + " " + c.style + (c.hilited_before ? " on" : " off") +
                     (c.inside_at_release ? " inside" : " outside"));
        gQVLookAndFeel = c.look;
        EXPECT_EQ(Set(a, kQVPropertyStyle, c.style), "");
        EXPECT_EQ(Set(a, 500, "false"), "");
        a->SetHilite(0, c.hilited_before ? 1 : 0);
        EXPECT_EQ(Run("global gSeen\nput empty into gSeen"), "");
        a->SetMousePosition(20, 15);
        EXPECT_TRUE(a->MouseDown(1));
        EXPECT_EQ(a->IsHilited(0), c.hilited_while_pressed);
        if (!c.inside_at_release) a->MouseMove(200, 200);
        EXPECT_TRUE(a->MouseUp(1, false));
        EXPECT_EQ(a->IsHilited(0), c.hilited_after);
        EXPECT_EQ(GlobalText("gSeen"), c.seen);
        EXPECT_EQ(Get(a, 500), c.inside_at_release ? "true" : "false");
    }
    gQVLookAndFeel = saved_look;

    // A radio button clicked on is the one of its family that is on.
    EXPECT_EQ(Set(a, kQVPropertyStyle, "radiobutton"), "");
    EXPECT_EQ(Set(b, kQVPropertyStyle, "radiobutton"), "");
    EXPECT_EQ(Set(a, kFamily, "2"), "");
    EXPECT_EQ(Set(b, kFamily, "2"), "");
    a->SetHilite(0, 0);
    b->SetHilite(0, 1);
    a->SetMousePosition(20, 15);
    EXPECT_TRUE(a->MouseDown(1));
    EXPECT_TRUE(a->MouseUp(1, false));
    EXPECT_TRUE(a->IsHilited(0));
    EXPECT_FALSE(b->IsHilited(0));
    // A cancelled release is a release outside.
    EXPECT_EQ(Run("global gSeen\nput empty into gSeen"), "");
    EXPECT_TRUE(a->MouseDown(1));
    EXPECT_TRUE(a->MouseUp(1, true));
    EXPECT_EQ(GlobalText("gSeen"), "release");
}

// The items of a built menu stack, one line each: name, label, style, marks, family, height and
// accelerator text; a cascade's items follow indented under their parent.
std::string DescribeMenu(QVObject* menu, const std::string& indent = "") {
    if (menu == nullptr || menu->GetType() != kQVObjectKindStack) return indent + "(no menu)\n";
    std::string out;
    QVRingListEach(static_cast<QVStack*>(menu)->GetControls(), [&](QVControl* control) {
        auto item = static_cast<QVButton*>(control);
        out += indent + ObjectName(item) + " '" + PlainText(item->GetOwnLabel()) + "' style " +
               std::to_string(item->GetStyle());
        if ((item->GetFlags() & kQVObjectFlagDisabled) != 0) out += " disabled";
        if (item->IsHilited(0)) out += " hilited";
        if (item->GetFamily() != 0) out += " family " + std::to_string(item->GetFamily());
        if (item->GetMenuItemKind() == 2) out += " separator";
        out += " height " + std::to_string(item->GetRect().height);
        std::string accelerator = PlainString(item, 486);
        if (!accelerator.empty()) out += " [" + accelerator + "]";
        out += "\n";
        if (item->GetMenuStack() != nullptr)
            out += DescribeMenu(item->GetMenuStack(), indent + "  ");
        return true;
    });
    return out;
}

TEST_F(ButtonTest, MenusAreBuiltFromTheirText) {
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kMenuMode, "pulldown"), "");
    uint32_t height = a->GetEffectiveTextHeight() + 4;
    std::string h = std::to_string(height);
    struct Case {
        const char* text;
        std::string items;
    } cases[] = {
        {"Open\n(Close",
         "Open 'Open' style 7 height " + h + "\nClose 'Close' style 7 disabled height " + h + "\n"},
        // A mark anywhere makes every item a check box.
        {"!cWrap\nPlain",
         "Wrap 'Wrap' style 3 hilited height " + h + "\nPlain 'Plain' style 3 height " + h + "\n"},
        // Separators start a new radio group.
        {"!rA\n!uB\n-\n!uC",
         "A 'A' style 4 hilited family 1 height " + h + "\nB 'B' style 4 family 1 height " + h +
             "\n- '-' style 7 disabled separator height 2\nC 'C' style 4 family 2 height " + h +
             "\n"},
        // Cascades, with tags as names.
        {"File\n\tOpen/|open\n\tSave\nEdit",
         "File 'File' style 5 height " + h + "\n  open 'Open' style 7 height " + h +
             "\n  Save 'Save' style 7 height " + h + "\nEdit 'Edit' style 7 height " + h + "\n"},
        // Accelerators show their keys.
        {"Save/s\nQuit/^@q\nHelp/f1",
         "Save 'Save' style 7 height " + h + " [Ctrl+s]\nQuit 'Quit' style 7 height " + h +
             " [Ctrl+Shift+q]\nHelp 'Help' style 7 height " + h + " [f1]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Set(a, kQVPropertyText, c.text), "");
        ASSERT_TRUE(a->EnsureMenu(false));
        EXPECT_EQ(DescribeMenu(a->GetMenuStack()), c.items);
    }
    // The accelerators are the menu button's in the open-stacks list.
    EXPECT_EQ(gQVOpenStacks->GetAcceleratorCount(), 3u);
    a->FreeMenu(true);
    EXPECT_EQ(a->GetMenuStack(), nullptr);
    EXPECT_EQ(gQVOpenStacks->GetAcceleratorCount(), 0u);

    // A named stack is used as it is; a name that names none gives no menu.
    EXPECT_EQ(Set(a, 485, "Main"), "");
    EXPECT_TRUE(a->EnsureMenu(false));
    EXPECT_EQ(a->GetMenuStack(), stack);
    EXPECT_EQ(Set(a, 485, "Nowhere"), "");
    EXPECT_FALSE(a->EnsureMenu(false));
    // Without text, or not a menu, nothing is built.
    EXPECT_EQ(Set(a, 485, ""), "");
    EXPECT_EQ(Set(a, kQVPropertyText, ""), "");
    EXPECT_FALSE(a->EnsureMenu(false));
}

// A prepared menu is built again in the button's new text size.
TEST_F(ButtonTest, AMenuIsBuiltAgainInNewTextAttributes) {
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kMenuMode, "pulldown"), "");
    EXPECT_EQ(Set(a, kQVPropertyText, "Cut\nCopy"), "");
    ASSERT_TRUE(a->EnsureMenu(false));
    auto item_height = [&] {
        QVButton* cut = MenuItemNamed(a->GetMenuStack(), "Cut");
        return cut != nullptr ? int32_t(cut->GetRect().height) : -1;
    };
    int32_t before = item_height();
    EXPECT_EQ(Set(a, kQVPropertyTextSize, "40"), "");
    ASSERT_NE(a->GetMenuStack(), nullptr);
    EXPECT_EQ(item_height(), a->GetEffectiveTextHeight() + 4);
    EXPECT_GT(item_height(), before);
}

// A named menu stack that is deleted takes the button's menu name and handle with it.
TEST_F(ButtonTest, ADeletedMenuStackIsForgotten) {
    QVStack* menus = NewMainStack("Menus");
    EXPECT_EQ(Set(a, 485, "Menus"), "");
    EXPECT_EQ(Set(b, 485, "Menus"), "");
    ASSERT_TRUE(a->EnsureMenu(false));
    EXPECT_EQ(a->GetMenuStack(), menus);
    EXPECT_EQ(menus->GetMenuOwnerCount(), 1u);
    ASSERT_TRUE(menus->Delete());
    menus->ScheduleDelete(false);
    EXPECT_EQ(a->GetMenuStack(), nullptr);
    EXPECT_EQ(Get(a, 485), "");
    // A button that had not asked for its menu keeps the name.
    EXPECT_EQ(Get(b, 485), "Menus");
}

// Records the picks it is given, taking them or not.
struct PickRecorder : QVMenuPickObserver {
    bool takes = true;
    std::string seen;
    bool MenuPicked(QVButton&, QVStringRef pick, QVStringRef previous) override {
        seen += PlainText(pick) + (previous != nullptr ? "/" + PlainText(previous) : "") + ";";
        return takes;
    }
};

// A pick in a cascade reaches the top menu button as the path of labels, queued; other picks
// are sent at once, followed by "mouseUp" when "menuPick" was not handled.
TEST_F(ButtonTest, PicksAreReportedToTheTopMenuButton) {
    ASSERT_NE(gQVDisplay, nullptr);
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kMenuMode, "pulldown"), "");
    EXPECT_EQ(Set(a, kQVPropertyText, "File\n\tOpen\n\tMore\n\t\tDeep\nEdit"), "");
    ASSERT_TRUE(a->EnsureMenu(false));
    QVButton* file = MenuItemNamed(a->GetMenuStack(), "File");
    ASSERT_NE(file, nullptr);
    QVButton* more = MenuItemNamed(file->GetMenuStack(), "More");
    ASSERT_NE(more, nullptr);
    struct Case {
        QVButton* reporter;  // the button whose menu gave the pick
        const char* pick;
        const char* queued;  // for the menu button, "" for nothing
    } cases[] = {{file, "Open", "File|Open"}, {more, "Deep", "File|More|Deep"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick);
        uint32_t before = gQVDisplay->GetPendingCount();
        EXPECT_TRUE(c.reporter->SendMenuPick(QVSTR(c.pick)));
        ASSERT_EQ(gQVDisplay->GetPendingCount(), before + 1);
        QVPendingMessage queued = gQVDisplay->GetPending(before);
        EXPECT_EQ(queued.object != nullptr ? queued.object->Get() : nullptr, a);
        EXPECT_EQ(PlainText(QVNameGetString(queued.message)), "menuPick");
        EXPECT_EQ(PlainText(static_cast<QVStringRef>(queued.first)), c.queued);
        gQVDisplay->CancelPendingMessages(a, gQVNameMenuPick);
    }
    // An observer of the top button takes the path instead.
    PickRecorder recorder;
    a->SetPickObserver(&recorder);
    uint32_t before = gQVDisplay->GetPendingCount();
    EXPECT_TRUE(more->SendMenuPick(QVSTR("Deep")));
    EXPECT_EQ(gQVDisplay->GetPendingCount(), before);
    EXPECT_EQ(recorder.seen, "File|More|Deep;");
    a->SetPickObserver(nullptr);

    // The menu button's own pick: "menuPick", and "mouseUp" when that is not handled.
    a->SetScriptString(
        QVSTR("on mouseUp b\n  global gSeen\n  put \"up\" && b & \";\" after gSeen\n"
              "end mouseUp\n"));
    EXPECT_EQ(Run("global gSeen\nput empty into gSeen"), "");
    EXPECT_TRUE(a->SendMenuPick(QVSTR("Edit")));
    EXPECT_EQ(GlobalText("gSeen"), "up 1;");
    a->SetScriptString(
        QVSTR("on menuPick p\n  global gSeen\n  put p & \";\" after gSeen\n"
              "end menuPick\n"));
    EXPECT_EQ(Run("global gSeen\nput empty into gSeen"), "");
    EXPECT_TRUE(a->SendMenuPick(QVSTR("Edit")));
    EXPECT_EQ(GlobalText("gSeen"), "Edit;");
}

// A choice of an option menu becomes its history and label; no choice sends "mouseRelease".
TEST_F(ButtonTest, AChoiceTakesTheHistoryAndTheLabel) {
    a->SetScriptString(
        QVSTR("on menuPick p\n  global gSeen\n  put p & \";\" after gSeen\nend menuPick\n"
              "on mouseRelease b\n  global gSeen\n  put \"release\" && b & \";\" after gSeen\n"
              "end mouseRelease\n"));
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kMenuMode, "option"), "");
    EXPECT_EQ(Set(a, kQVPropertyText, "one\ntwo\nthree"), "");
    EXPECT_EQ(Run("global gSeen\nput empty into gSeen"), "");
    EXPECT_TRUE(a->TakeMenuChoice(QVSTR("two"), 2, 1));
    EXPECT_EQ(Get(a, kMenuHistory), "2");
    EXPECT_EQ(Get(a, kLabel), "two");
    EXPECT_TRUE(a->TakeMenuChoice(kQVEmptyString, 0, 1));
    EXPECT_EQ(Get(a, kMenuHistory), "2");
    EXPECT_EQ(GlobalText("gSeen"), "two;release 1;");
}

// Pressing a menu button opens its menu; an option menu released within 250 milliseconds of
// the press stays open, later the release closes it.
TEST_F(ButtonTest, OptionMenusStayOpenAfterAQuickClick) {
    a->SetScriptString(
        QVSTR("on mouseRelease b\n  global gSeen\n  put \"release;\" after gSeen\n"
              "end mouseRelease\n"));
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kMenuMode, "option"), "");
    EXPECT_EQ(Set(a, kQVPropertyText, "one\ntwo\nthree"), "");
    a->SetRect(QVRectangle{10, 10, 100, 20});
    ASSERT_EQ(stack->OpenInMode({0, 0, 400, 300}, 1, nullptr, 0, 0), 1u);
    uint8_t depth = gQVMenuDepth;
    struct Case {
        double held;  // seconds from the press to the release
        bool open;    // after the release
    } cases[] = {{0.1, true}, {0.3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        EXPECT_EQ(Run("global gSeen\nput empty into gSeen"), "");
        gQVSystemFixedTime = 2000;
        a->MouseMove(20, 15);
        EXPECT_TRUE(a->MouseDown(1));
        EXPECT_TRUE(a->HasOpenMenuStack());
        EXPECT_NE(a->GetState() & kQVButtonStateMenuOpen, 0u);
        EXPECT_EQ(gQVMenuDepth, depth + 1);
        gQVSystemFixedTime = 2000 + c.held;
        EXPECT_TRUE(a->MouseUp(1, false));
        EXPECT_EQ(a->HasOpenMenuStack(), c.open);
        if (c.open) a->CloseMenu(false, true);
        EXPECT_FALSE(a->HasOpenMenuStack());
        EXPECT_EQ(a->GetState() & (uint32_t(kQVButtonStateMenuOpen) | kQVButtonStateArmed), 0u);
        EXPECT_EQ(gQVMenuDepth, depth);
        // Nothing was under the pointer in the menu: the late release chose nothing.
        EXPECT_EQ(GlobalText("gSeen"), c.open ? "" : "release;");
    }
    gQVSystemFixedTime = 0;
    stack->Close();
}

// With a pulldown menu open, the pointer over the next pulldown button of the card moves the
// open menu there: that button gets "mouseDown" and shows its menu.
TEST_F(ButtonTest, ThePointerMovesBetweenPulldownMenus) {
    b->SetScriptString(
        QVSTR("on mouseDown n\n  global gSeen\n  put \"down\" && n & \";\" after gSeen\n"
              "end mouseDown\n"));
    QVButton* bars[] = {a, b};
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Set(bars[i], kQVPropertyStyle, "menu"), "");
        EXPECT_EQ(Set(bars[i], kMenuMode, "pulldown"), "");
        EXPECT_EQ(Set(bars[i], kQVPropertyText, "Cut\nCopy"), "");
        bars[i]->SetRect(QVRectangle{int16_t(10 + 100 * i), 10, 90, 20});
    }
    ASSERT_EQ(stack->OpenInMode({0, 0, 400, 300}, 1, nullptr, 0, 0), 1u);
    EXPECT_EQ(Run("global gSeen\nput empty into gSeen"), "");
    a->MouseMove(20, 15);
    EXPECT_TRUE(a->MouseDown(1));
    ASSERT_TRUE(a->HasOpenMenuStack());
    // Over nothing the menu stays; over the other button it moves.
    a->MouseMove(300, 200);
    EXPECT_TRUE(a->HasOpenMenuStack());
    a->MouseMove(130, 15);
    EXPECT_FALSE(a->HasOpenMenuStack());
    EXPECT_EQ(a->GetState() & (uint32_t(kQVButtonStateMenuOpen) | kQVControlStatePressed), 0u);
    EXPECT_TRUE(b->HasOpenMenuStack());
    EXPECT_EQ(GlobalText("gSeen"), "down 1;");
    b->CloseMenu(false, true);
    stack->Close();
}

// The pointer resting on a cascade item opens its submenu, which then tracks the pointer; a
// release on a submenu's item reports the path to the menu button and closes every level.
TEST_F(ButtonTest, ASubmenuOpensFromItsItemAndReportsThePath) {
    ASSERT_NE(gQVDisplay, nullptr);
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kMenuMode, "pulldown"), "");
    EXPECT_EQ(Set(a, kQVPropertyText, "File\n\tOpen\n\tSave\nEdit"), "");
    a->SetRect(QVRectangle{10, 10, 90, 20});
    ASSERT_EQ(stack->OpenInMode({0, 0, 400, 300}, 1, nullptr, 0, 0), 1u);
    a->MouseMove(20, 15);
    EXPECT_TRUE(a->MouseDown(1));
    EXPECT_TRUE(a->MouseUp(1, false));
    ASSERT_TRUE(a->HasOpenMenuStack());
    // The centre of a menu's item in the coordinates of the button's stack.
    auto centre = [&](QVObject* menu, const char* name) {
        QVButton* item = MenuItemNamed(menu, name);
        EXPECT_NE(item, nullptr);
        QVRectangle r = item != nullptr ? item->GetRect() : QVRectangle{};
        QVPoint in_menu{int16_t(r.x + r.width / 2), int16_t(r.y + r.height / 2)};
        return static_cast<QVStack*>(menu)->MapPointToStack(stack, in_menu);
    };
    QVStack* level0 = static_cast<QVStack*>(a->GetMenuStack());
    QVButton* file = MenuItemNamed(level0, "File");
    ASSERT_NE(file, nullptr);
    QVPoint at = centre(level0, "File");
    a->MouseMove(at.x, at.y);
    ASSERT_TRUE(file->HasOpenMenuStack());
    // Onto the submenu's second item, then back to Edit, which closes the submenu.
    at = centre(file->GetMenuStack(), "Save");
    a->MouseMove(at.x, at.y);
    EXPECT_TRUE(file->HasOpenMenuStack());
    EXPECT_NE(MenuItemNamed(file->GetMenuStack(), "Save")->GetState() & kQVButtonStateArmed, 0u);
    QVPoint edit = centre(level0, "Edit");
    a->MouseMove(edit.x, edit.y);
    EXPECT_FALSE(file->HasOpenMenuStack());
    at = centre(level0, "File");
    a->MouseMove(at.x, at.y);
    ASSERT_TRUE(file->HasOpenMenuStack());
    at = centre(file->GetMenuStack(), "Save");
    a->MouseMove(at.x, at.y);
    uint32_t before = gQVDisplay->GetPendingCount();
    EXPECT_TRUE(a->MouseDown(1));
    EXPECT_TRUE(a->MouseUp(1, false));
    EXPECT_FALSE(a->HasOpenMenuStack());
    EXPECT_FALSE(file->HasOpenMenuStack());
    EXPECT_EQ(a->GetState() & (uint32_t(kQVButtonStateMenuOpen) | kQVButtonStateCascadeReport), 0u);
    ASSERT_EQ(gQVDisplay->GetPendingCount(), before + 1);
    EXPECT_EQ(PlainText(static_cast<QVStringRef>(gQVDisplay->GetPending(before).first)),
              "File|Save");
    gQVDisplay->CancelPendingMessages(a, gQVNameMenuPick);
    // Closing the menu closed the item too; its submenu stays its own.
    EXPECT_EQ(file->GetOpenCount(), 0u);
    EXPECT_NE(file->GetMenuStack(), nullptr);
    stack->Close();
}

// An open submenu closes, and its item disarms, once the pointer is neither on the item nor on
// the submenu; the top menu stays open.
TEST_F(ButtonTest, ASubmenuClosesWhenThePointerLeavesBothMenus) {
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kMenuMode, "pulldown"), "");
    EXPECT_EQ(Set(a, kQVPropertyText, "File\n\tOpen\n\tSave\nEdit"), "");
    a->SetRect(QVRectangle{10, 10, 90, 20});
    ASSERT_EQ(stack->OpenInMode({0, 0, 400, 300}, 1, nullptr, 0, 0), 1u);
    a->MouseMove(20, 15);
    EXPECT_TRUE(a->MouseDown(1));
    EXPECT_TRUE(a->MouseUp(1, false));
    QVStack* level0 = static_cast<QVStack*>(a->GetMenuStack());
    ASSERT_NE(level0, nullptr);
    QVButton* file = MenuItemNamed(level0, "File");
    ASSERT_NE(file, nullptr);
    QVRectangle r = file->GetRect();
    QVPoint at = level0->MapPointToStack(
        stack, QVPoint{int16_t(r.x + r.width / 2), int16_t(r.y + r.height / 2)});
    a->MouseMove(at.x, at.y);
    ASSERT_TRUE(file->HasOpenMenuStack());
    // Far below and right of both menus.
    a->MouseMove(390, 290);
    EXPECT_FALSE(file->HasOpenMenuStack());
    EXPECT_EQ(file->GetState() & (uint32_t(kQVButtonStateArmed) | kQVButtonStateMenuOpen), 0u);
    EXPECT_TRUE(a->HasOpenMenuStack());
    a->CloseMenu(false, true);
    stack->Close();
}

// The button whose menu opened first is the current menu button until that menu closes; a
// submenu opened meanwhile does not take its place.
TEST_F(ButtonTest, TheCurrentMenuButtonIsTheOneWhoseMenuOpenedFirst) {
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kMenuMode, "pulldown"), "");
    EXPECT_EQ(Set(a, kQVPropertyText, "File\n\tOpen\nEdit"), "");
    a->SetRect(QVRectangle{10, 10, 90, 20});
    ASSERT_EQ(stack->OpenInMode({0, 0, 400, 300}, 1, nullptr, 0, 0), 1u);
    EXPECT_EQ(QVButtonGetCurrentMenuButton(), nullptr);
    a->MouseMove(20, 15);
    EXPECT_TRUE(a->MouseDown(1));
    EXPECT_TRUE(a->MouseUp(1, false));
    ASSERT_TRUE(a->HasOpenMenuStack());
    EXPECT_EQ(QVButtonGetCurrentMenuButton(), a);
    QVStack* level0 = static_cast<QVStack*>(a->GetMenuStack());
    QVButton* file = MenuItemNamed(level0, "File");
    ASSERT_NE(file, nullptr);
    QVRectangle r = file->GetRect();
    QVPoint at = level0->MapPointToStack(
        stack, QVPoint{int16_t(r.x + r.width / 2), int16_t(r.y + r.height / 2)});
    a->MouseMove(at.x, at.y);
    ASSERT_TRUE(file->HasOpenMenuStack());
    EXPECT_EQ(QVButtonGetCurrentMenuButton(), a);
    a->CloseMenu(false, true);
    EXPECT_EQ(QVButtonGetCurrentMenuButton(), nullptr);
    stack->Close();
}

// In a group with radioBehavior, a radio button hilited by its property or by activation
// unhilites the group's other radio buttons, without a family.
TEST_F(ButtonTest, ARadioButtonHilitedInARadioGroupTellsTheGroup) {
    QVButton* other = PlaceIn(bg, new QVButton, "Other", stack);
    bg->SetFlags(true, kQVGroupFlagRadioBehavior);
    for (QVButton* button : {in, other})
        EXPECT_EQ(Set(button, kQVPropertyStyle, "radiobutton"), "");
    EXPECT_EQ(Set(in, kHilite, "true"), "");
    EXPECT_EQ(Get(in, kHilite), "true");
    EXPECT_EQ(Set(other, kHilite, "true"), "");
    EXPECT_EQ(Get(in, kHilite), "false");
    EXPECT_TRUE(in->Activate(nullptr));
    EXPECT_EQ(Get(in, kHilite), "true");
    EXPECT_EQ(Get(other, kHilite), "false");
    // Turning one off leaves the others as they are.
    EXPECT_EQ(Set(in, kHilite, "false"), "");
    EXPECT_EQ(Get(other, kHilite), "false");
}

// The Macintosh look has four radio marks of 16 x 16, made once and invisible; the other looks
// have none.
TEST_F(ButtonTest, TheMacintoshLookHasFourRadioMarks) {
    uint32_t saved_look = gQVLookAndFeel;
    gQVLookAndFeel = 2;
    EXPECT_EQ(QVButtonGetRadioMark(kQVRadioMarkOn), nullptr);
    gQVLookAndFeel = 4;
    QVImage* marks[kQVRadioMarkCount] = {};
    for (uint32_t i = 0; i < kQVRadioMarkCount; ++i) {
        SCOPED_TRACE(i);
        marks[i] = QVButtonGetRadioMark(i);
        ASSERT_NE(marks[i], nullptr);
        EXPECT_EQ(marks[i]->GetFlags() & kQVObjectFlagVisible, 0u);
        for (uint32_t j = 0; j < i; ++j)
            EXPECT_NE(marks[i], marks[j]);
        ASSERT_NE(marks[i]->GetRep(), nullptr);
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(marks[i]->GetRep()->GetGeometry(width, height));
        EXPECT_EQ(width, 16u);
        EXPECT_EQ(height, 16u);
    }
    EXPECT_EQ(QVButtonGetRadioMark(kQVRadioMarkOff), marks[kQVRadioMarkOff]);
    EXPECT_EQ(QVButtonGetRadioMark(kQVRadioMarkCount), nullptr);
    QVButtonFreeRadioMarks();
    // A native theme draws its own radio buttons: no marks are made under it.
    QVTheme theme;
    QVTheme* saved_theme = gQVTheme;
    gQVTheme = &theme;
    EXPECT_EQ(QVButtonGetRadioMark(kQVRadioMarkOn), nullptr);
    gQVTheme = saved_theme;
    gQVLookAndFeel = saved_look;
}

// Keys with a pulldown menu open: left and right move to the pulldowns beside (around the
// ends), an item's mnemonic chooses it, escape closes the menu.
TEST_F(ButtonTest, KeysMoveBetweenPulldownsAndChooseByMnemonic) {
    const char* script =
        "on mouseDown n\n  global gSeen\n  put the short name of me && \"down;\" after gSeen\n"
        "end mouseDown\n"
        "on menuPick p\n  global gSeen\n  put the short name of me && p & \";\" after gSeen\n"
        "end menuPick\n";
    QVButton* bars[] = {a, b};
    const char* texts[] = {"&Cut\nC&opy", "Paste"};
    for (uint32_t i = 0; i < 2; ++i) {
        bars[i]->SetScriptString(QVSTR(script));
        EXPECT_EQ(Set(bars[i], kQVPropertyStyle, "menu"), "");
        EXPECT_EQ(Set(bars[i], kMenuMode, "pulldown"), "");
        EXPECT_EQ(Set(bars[i], kQVPropertyText, texts[i]), "");
        bars[i]->SetRect(QVRectangle{int16_t(10 + 100 * i), 10, 90, 20});
    }
    ASSERT_EQ(stack->OpenInMode({0, 0, 400, 300}, 1, nullptr, 0, 0), 1u);
    EXPECT_EQ(Run("global gSeen\nput empty into gSeen"), "");
    a->MouseMove(20, 15);
    EXPECT_TRUE(a->MouseDown(1));
    EXPECT_TRUE(a->MouseUp(1, false));
    ASSERT_TRUE(a->HasOpenMenuStack());
    struct Step {
        QVButton* to;  // the button the key goes to
        const char* text;
        uint32_t key;
        QVButton* open;  // whose menu is open after the key, none for no menu
    } steps[] = {
        {a, "", 0xFF53, b}, {b, "", 0xFF53, a},     {a, "", 0xFF51, b},
        {b, "", 0xFF51, a}, {a, "o", 'o', nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        EXPECT_TRUE(step.to->KeyDown(QVSTR(step.text), step.key));
        EXPECT_EQ(a->HasOpenMenuStack(), step.open == a);
        EXPECT_EQ(b->HasOpenMenuStack(), step.open == b);
    }
    EXPECT_EQ(GlobalText("gSeen"), "A down;B down;A down;B down;A down;A Copy;");
    // Escape closes without a choice.
    a->MouseMove(20, 15);
    EXPECT_TRUE(a->MouseDown(1));
    ASSERT_TRUE(a->HasOpenMenuStack());
    EXPECT_TRUE(a->KeyDown(QVSTR(""), 0xFF1B));
    EXPECT_FALSE(a->HasOpenMenuStack());
    stack->Close();
}

// A key the open-stacks list matches activates the menu button, whose menu reports the item
// of the key; a plain button is clicked from the keyboard.
TEST_F(ButtonTest, AcceleratorsPickItemsAndActivateButtons) {
    a->SetScriptString(
        QVSTR("on menuPick p\n  global gSeen\n  put \"pick \" & p & \";\" after gSeen\n"
              "end menuPick\non mouseUp\n  global gSeen\n"
              "  put \"up;\" after gSeen\nend mouseUp\n"));
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kMenuMode, "pulldown"), "");
    EXPECT_EQ(Set(a, kQVPropertyText, "Open/o\nSave/s\nFile\n\tQuit/q"), "");
    ASSERT_TRUE(a->EnsureMenu(false));
    bool listed = gQVOpenStacks->Contains(stack);
    if (!listed) {
        ASSERT_TRUE(gQVOpenStacks->Add(stack));
    }
    uint32_t saved = gQVModifierState;
    struct Case {
        uint32_t key;
        uint32_t modifiers;
        bool taken;
        const char* seen;
    } cases[] = {
        {'s', kQVMenuModifierControl, true, "pick Save;"},
        {'S', kQVMenuModifierControl, true, "pick Save;"},
        {'q', kQVMenuModifierControl, true, "pick File|Quit;"},
        {'s', 0, false, ""},
        {'x', kQVMenuModifierControl, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(char(c.key));
        EXPECT_EQ(Run("global gSeen\nput empty into gSeen"), "");
        gQVModifierState = c.modifiers;
        EXPECT_EQ(gQVOpenStacks->HandleAccelerator(c.key), c.taken);
        EXPECT_EQ(GlobalText("gSeen"), c.seen);
    }
    gQVModifierState = saved;

    // Without a menu: a check box toggles and is clicked; a disabled button does nothing.
    b->SetScriptString(
        QVSTR("on mouseUp\n  global gSeen\n  put \"up;\" after gSeen\nend mouseUp\n"));
    EXPECT_EQ(Set(b, kQVPropertyStyle, "checkbox"), "");
    EXPECT_EQ(Run("global gSeen\nput empty into gSeen"), "");
    EXPECT_TRUE(b->Activate(nullptr));
    EXPECT_TRUE(b->IsHilited(0));
    EXPECT_EQ(Get(b, 500), "true");
    EXPECT_EQ(GlobalText("gSeen"), "up;");
    b->SetFlags(true, kQVObjectFlagDisabled);
    EXPECT_FALSE(b->Activate(nullptr));
    EXPECT_TRUE(b->IsHilited(0));
    if (!listed) gQVOpenStacks->Remove(stack);
}

// The formatted sizes follow the label, the margins and what the style adds; a closed button
// has none.
TEST_F(ButtonTest, FormattedSizesAddWhatTheStyleTakes) {
    constexpr uint32_t kWidth = 561, kHeight = 562;
    EXPECT_EQ(Set(a, kLabel, "Longer line\nshort"), "");
    EXPECT_EQ(Set(b, kLabel, "Longer line"), "");
    one->Open();
    ASSERT_NE(a->GetOpenCount(), 0u);
    int32_t plain = std::stoi(Get(a, kWidth));
    int32_t height = std::stoi(Get(a, kHeight));
    // The margins at least; the text's own width where the platform has the font to measure.
    EXPECT_GE(plain, 8);
    // The widest line counts.
    EXPECT_EQ(Get(b, kWidth), std::to_string(plain));
    EXPECT_EQ(Set(a, 492, "10"), "");
    EXPECT_EQ(Get(a, kWidth), std::to_string(plain + 6));
    EXPECT_EQ(Set(a, kQVPropertyStyle, "checkbox"), "");
    EXPECT_EQ(Get(a, kWidth), std::to_string(plain + 6 + 13 + 10));
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kMenuMode, "option"), "");
    EXPECT_EQ(Set(a, kLabel, "Longer line\nshort"), "");
    EXPECT_EQ(Get(a, kWidth), std::to_string(plain + 6 + 18));
    EXPECT_EQ(Set(a, 494, "1"), "");
    EXPECT_EQ(Get(a, kHeight), std::to_string(height - 3));
    EXPECT_EQ(Set(a, kMenuMode, "tabbed"), "");
    EXPECT_EQ(Get(a, kHeight), std::to_string(height - 3 + 8));
    // An empty label takes no margins.
    EXPECT_EQ(Set(b, kLabel, ""), "");
    ASSERT_TRUE(b->SetNameCString(""));
    EXPECT_EQ(Get(b, kWidth), "0");
    one->Close();
    EXPECT_EQ(Get(a, kWidth), "0");
    EXPECT_EQ(Get(a, kHeight), "0");
}

// A combo box's selection functions name the chunk and the line of its history.
TEST_F(ButtonTest, AComboBoxDescribesItsSelectedLine) {
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kMenuMode, "combobox"), "");
    EXPECT_EQ(Set(a, kQVPropertyText, "abc\ndef"), "");
    EXPECT_EQ(Set(a, kMenuHistory, "2"), "");
    QVAutoStringRef chunk, line;
    ASSERT_TRUE(a->DescribeSelectedChunk(1, chunk.Out()));
    ASSERT_TRUE(a->DescribeSelectedLine(1, line.Out()));
    EXPECT_EQ(PlainText(chunk), "char 5 to 7 of button 1");
    EXPECT_EQ(PlainText(line), "line 2 of button 1");
    EXPECT_EQ(Get(a, kLabel), "def");
}

// Old files read by their own rules: two icons at most, and rectangles and menus as buttons
// were drawn then.
TEST_F(ButtonTest, OldRecordsReadByTheirRules) {
    static const std::map<std::string, std::string> vectors = [] {
        std::string here = __FILE__;
        return ReadByteVectors(here.substr(0, here.find_last_of("/\\") + 1) + "button_vectors.txt");
    }();
    struct Case {
        const char* name;
        uint32_t version;
        uint32_t icon, hilited_icon;
        bool has_icons;
        QVRectangle rect;
        uint32_t style;
    } cases[] = {
        {"button-icons-2300", 2300, 1001, 1002, true, {10, 20, 30, 40}, kQVButtonStyleStandard},
        {"button-icon-2300", 2300, 1001, 0, true, {10, 20, 30, 40}, kQVButtonStyleStandard},
        {"button-menu-name-2000", 2000, 0, 0, false, {12, 22, 26, 36}, kQVButtonStyleMenu},
        {"button-default-2000", 2000, 0, 0, false, {14, 24, 22, 32}, kQVButtonStyleStandard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = vectors.find(c.name);
        ASSERT_NE(found, vectors.end());
        QVButton read;
        QVStackReadState state;
        MemoryReader in(found->second.substr(1) + "\x02");
        ASSERT_EQ(read.Load(in.Get(), c.version, state), kQVIOStatusOk);
        EXPECT_EQ(read.GetIcon(kQVButtonIconIcon), c.icon);
        EXPECT_EQ(read.GetIcon(kQVButtonIconHilited), c.hilited_icon);
        EXPECT_EQ((read.GetFlags() & kQVButtonFlagHasIcons) != 0, c.has_icons);
        EXPECT_EQ(read.GetRect().x, c.rect.x);
        EXPECT_EQ(read.GetRect().y, c.rect.y);
        EXPECT_EQ(read.GetRect().width, c.rect.width);
        EXPECT_EQ(read.GetRect().height, c.rect.height);
        EXPECT_EQ(read.GetStyle(), c.style);
        if (c.style == kQVButtonStyleMenu) {
            EXPECT_NE(read.GetFlags() & kQVObjectFlagOpaque, 0u);
            EXPECT_EQ(read.GetFlags() & kQVButtonFlagAutoArm, 0u);
        }
    }
}

// "put" into, before and after a button's chunks rewrites its text; a new text starts an option
// menu's history again at its first line.
TEST_F(ButtonTest, PutRewritesTheButtonsText) {
    struct Case {
        const char* statement;
        const char* text;
    } cases[] = {
        {"put \"x\" into button \"A\"", "x"},
        {"put \"one\" & return & \"two\" into button \"A\"", "one\ntwo"},
        {"put \"2\" into line 2 of button \"A\"", "one\n2"},
        {"put \"0\" before line 1 of button \"A\"", "0one\n2"},
        {"put \"!\" after char 2 of button \"A\"", "0o!ne\n2"},
        {"put \"3\" into line 3 of button \"A\"", "0o!ne\n2\n3"},
        {"put empty into word 1 of line 1 of button \"A\"", "\n2\n3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(Run(c.statement), "");
        EXPECT_EQ(PlainText(a->GetMenuText()), c.text);
    }
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kMenuMode, "option"), "");
    EXPECT_EQ(Set(a, kMenuHistory, "2"), "");
    EXPECT_EQ(Get(a, kLabel), "2");
    EXPECT_EQ(Run("put \"first\" into line 1 of button \"A\""), "");
    EXPECT_EQ(Get(a, kMenuHistory), "1");
    EXPECT_EQ(Get(a, kLabel), "first");
}

// A tabbed button's tabs are its lines, side by side from its left edge; a press switches to
// the tab under it unless it is the current one or disabled.
TEST_F(ButtonTest, TabsSwitchOnAPress) {
    a->SetScriptString(
        QVSTR("on menuPick p, q\n  global gPicks\n"
              "  put p & \"/\" & q & \";\" after gPicks\nend menuPick\n"));
    one->Open();
    a->ApplyRect(QVRectangle{10, 10, 400, 30});
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kMenuMode, "tabbed"), "");
    EXPECT_EQ(Set(a, kQVPropertyText, "One\nTwo\n(Three\nFour"), "");
    // The first x of each tab, scanning the button from its left edge.
    std::vector<int16_t> starts;
    for (int16_t x = 10; x < 410; ++x) {
        uint32_t tab = a->TabAtPoint(x, 20);
        if (tab == starts.size()) starts.push_back(x);
    }
    ASSERT_EQ(starts.size(), 5u);
    EXPECT_LT(starts[4], 410);
    EXPECT_EQ(a->TabAtPoint(5, 20), 0xFFFFu);
    EXPECT_EQ(std::stoi(Get(a, 561)), starts[4] - 12);
    uint32_t saved_look = gQVLookAndFeel;
    gQVLookAndFeel = 5;
    struct Case {
        uint32_t tab;
        const char* history;
        const char* picks;
    } cases[] = {
        {1, "2", "Two/One;"},  {1, "2", ""},          {2, "2", ""},
        {3, "4", "Four/Two;"}, {0, "1", "One/Four;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        EXPECT_EQ(Run("global gPicks\nput empty into gPicks"), "");
        a->SetMousePosition(int16_t(starts[c.tab] + 1), 20);
        EXPECT_TRUE(a->MouseDown(1));
        EXPECT_TRUE(a->MouseUp(1, false));
        EXPECT_EQ(Get(a, kMenuHistory), c.history);
        EXPECT_EQ(GlobalText("gPicks"), c.picks);
    }
    gQVLookAndFeel = saved_look;
    one->Close();
}

// Opening registers the button's accelerator and prepares a pulldown's menu; closing drops
// both. Mixed shows until the button opens again.
TEST_F(ButtonTest, OpeningAndClosingKeepAcceleratorsAndMenus) {
    EXPECT_EQ(Set(a, 488, "k"), "");
    EXPECT_EQ(Set(b, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(b, kMenuMode, "pulldown"), "");
    EXPECT_EQ(Set(b, kQVPropertyText, "Cut/x\nCopy/c"), "");
    uint16_t before = gQVOpenStacks->GetAcceleratorCount();
    one->Open();
    EXPECT_EQ(gQVOpenStacks->GetAcceleratorCount(), before + 3);
    EXPECT_NE(b->GetMenuStack(), nullptr);
    EXPECT_EQ(Set(a, kHilite, "mixed"), "");
    EXPECT_NE(a->GetState() & kQVButtonStateMixed, 0u);
    one->Close();
    EXPECT_EQ(gQVOpenStacks->GetAcceleratorCount(), before);
    EXPECT_EQ(b->GetMenuStack(), nullptr);
    one->Open();
    EXPECT_EQ(a->GetState() & kQVButtonStateMixed, 0u);
    EXPECT_NE(a->GetState() & kQVButtonStateHilited, 0u);
    EXPECT_EQ(Get(a, kHilite), "true");
    one->Close();
}

// Space clicks a button from the keyboard; Return and Enter only an armed or default one; alt
// held, none of them. The default look widens the focus border.
TEST_F(ButtonTest, KeysClickButtonsAndTheDefaultLookWidensTheBorder) {
    a->SetScriptString(
        QVSTR("on mouseUp\n  global gSeen\n  put \"up;\" after gSeen\nend mouseUp\n"));
    struct Case {
        uint32_t key;
        uint32_t modifiers;
        bool armed;
        const char* seen;
    } cases[] = {
        {0x20, 0, false, "up;"},  {0xFF0D, 0, false, ""}, {0xFF0D, 0, true, "up;"},
        {0xFF8D, 0, true, "up;"}, {0x20, 4, false, ""},   {'x', 0, true, ""},
    };
    uint32_t saved = gQVModifierState;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Run("global gSeen\nput empty into gSeen"), "");
        a->SetStateFlags(c.armed, kQVButtonStateArmed);
        gQVModifierState = c.modifiers;
        EXPECT_EQ(a->KeyDown(nullptr, c.key), c.seen[0] != 0);
        gQVModifierState = saved;
        EXPECT_EQ(GlobalText("gSeen"), c.seen);
    }
    a->SetStateFlags(false, kQVButtonStateArmed);
    uint32_t saved_look = gQVLookAndFeel;
    struct Look {
        uint32_t look;
        bool shown, focused;
        uint16_t width;
    } looks[] = {
        {5, true, false, 1}, {4, true, false, 4}, {2, true, true, 6},
        {2, false, true, 2}, {5, false, true, 0}, {2, false, false, 0},
    };
    for (const Look& l : looks) {
        SCOPED_TRACE(std::to_string(l.look) + (l.shown ? " default" : "") +
                     (l.focused ? " focused" : ""));
        gQVLookAndFeel = l.look;
        a->SetDefaultState(l.shown);
        a->SetStateFlags(l.focused, kQVObjectStateFocused);
        EXPECT_EQ(a->GetFocusBorderWidth(), l.width);
    }
    a->SetStateFlags(false, kQVObjectStateFocused);
    a->SetDefaultState(false);
    gQVLookAndFeel = saved_look;
}

// The Macintosh look keeps the keyboard focus from buttons that are not default, autoArm or
// combo boxes; elsewhere the focus arms the button, and "focusIn" and "focusOut" are sent.
TEST_F(ButtonTest, TheFocusArmsButtonsByLook) {
    a->SetScriptString(
        QVSTR("on focusIn\n  global gSeen\n  put \"in;\" after gSeen\nend focusIn\n"
              "on focusOut\n  global gSeen\n  put \"out;\" after gSeen\nend focusOut\n"));
    struct Case {
        uint32_t look;
        bool auto_arm;
        const char* mode;
        bool takes;
    } cases[] = {
        {2, false, "", true}, {5, false, "", true},         {4, false, "", false},
        {4, true, "", true},  {4, false, "combobox", true},
    };
    uint32_t saved_look = gQVLookAndFeel;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.look) + (c.auto_arm ? " autoArm " : " ") + c.mode);
        gQVLookAndFeel = c.look;
        EXPECT_EQ(Set(a, 463, c.auto_arm ? "true" : "false"), "");
        EXPECT_EQ(Set(a, kMenuMode, c.mode), "");
        EXPECT_EQ(Run("global gSeen\nput empty into gSeen"), "");
        EXPECT_EQ(a->FocusNext(false), c.takes);
        one->SetFocus(a);
        EXPECT_EQ((a->GetState() & kQVButtonStateArmed) != 0, c.takes);
        one->SetFocus(nullptr);
        EXPECT_EQ(a->GetState() & (uint32_t(kQVButtonStateArmed) | kQVObjectStateFocused), 0u);
        EXPECT_EQ(GlobalText("gSeen"), c.takes ? "in;out;" : "");
    }
    gQVLookAndFeel = saved_look;
}

// The mnemonic's character of the effective label is in the stack's key table while the button
// is open and enabled; a menu button's is in the open-stacks list too.
TEST_F(ButtonTest, MnemonicsFollowTheLabelAndTheButtonsState) {
    ASSERT_NE(gQVOpenStacks, nullptr);
    one->Open();
    struct Case {
        const char* what;
        std::function<void()> change;
        char key;     // the key that finds the button in its stack, 0 none
        bool listed;  // in the open-stacks list
    } cases[] = {
        {"none", [] {}, 0, false},
        {"name", [&] { EXPECT_EQ(Set(a, 490, "1"), ""); }, 'a', false},
        {"label", [&] { EXPECT_EQ(Set(a, kLabel, "Save"), ""); }, 's', false},
        {"later", [&] { EXPECT_EQ(Set(a, 490, "3"), ""); }, 'v', false},
        {"beyond", [&] { EXPECT_EQ(Set(a, 490, "5"), ""); }, 0, false},
        {"back", [&] { EXPECT_EQ(Set(a, 490, "4"), ""); }, 'e', false},
        {"menu", [&] { EXPECT_EQ(Set(a, kQVPropertyText, "x\ny"), ""); }, 'e', true},
        {"disabled", [&] { EXPECT_EQ(Set(a, kQVPropertyDisabled, "true"), ""); }, 0, false},
        {"enabled", [&] { EXPECT_EQ(Set(a, kQVPropertyDisabled, "false"), ""); }, 'e', true},
        {"closed", [&] { a->Close(); }, 0, false},
        {"opened", [&] { a->Open(); }, 'e', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        for (char key : std::string("asveSVE")) {
            bool wanted = c.key != 0 && std::tolower(key) == c.key;
            EXPECT_EQ(stack->FindMnemonicButton(uint32_t(key)), wanted ? a : nullptr) << key;
        }
        EXPECT_EQ(gQVOpenStacks->GetMnemonicCount(), c.listed ? 1u : 0u);
    }
    one->Close();
}

// A default button is the card's default from its opening on; a focused standard button
// borrows the look while it has the focus; the setter and closing let go of it.
TEST_F(ButtonTest, TheDefaultLookFollowsTheDefaultAndTheFocus) {
    uint32_t saved_look = gQVLookAndFeel;
    gQVLookAndFeel = 5;
    EXPECT_EQ(Set(a, 496, "true"), "");
    one->Open();
    auto shown = [](QVButton* button) { return (button->GetState() & kQVButtonStateDefault) != 0; };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool a_shown, b_shown;
        QVObject* card_default;  // the card's default button
    } steps[] = {
        {"opened", [] {}, true, false, a},
        {"b focused", [&] { one->SetFocus(b); }, false, true, b},
        {"b unfocused", [&] { one->SetFocus(nullptr); }, true, false, nullptr},
        {"not default", [&] { EXPECT_EQ(Set(a, 496, "false"), ""); }, false, false, nullptr},
        {"default again", [&] { EXPECT_EQ(Set(a, 496, "true"), ""); }, true, false, a},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(shown(a), step.a_shown);
        EXPECT_EQ(shown(b), step.b_shown);
        EXPECT_EQ(one->GetDefaultButton(), step.card_default);
    }
    // Drawn as default, the button's border is wider.
    EXPECT_EQ(a->GetFocusBorderWidth(), 1);
    one->Close();
    EXPECT_FALSE(shown(a));
    gQVLookAndFeel = saved_look;
}

// What the native themes are told a button is, and the menu buttons that lookups of menus find.
TEST_F(ButtonTest, StylesAndModesGiveTheThemeTypeAndTheMenuKind) {
    struct Case {
        const char* style;
        const char* mode;
        uint32_t theme_type;
        bool menu;  // found as a menu
    } cases[] = {
        {"standard", "", 1, false},      {"checkbox", "", 2, false},
        {"radiobutton", "", 3, false},   {"rectangle", "pulldown", 1, false},
        {"menu", "tabbed", 5, false},    {"menu", "pulldown", 12, true},
        {"menu", "popup", 14, false},    {"menu", "option", 11, false},
        {"menu", "combobox", 13, false}, {"menu", "cascade", 9, false},
        {"menu", "", 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + c.mode);
        EXPECT_EQ(Set(a, kQVPropertyStyle, c.style), "");
        EXPECT_EQ(Set(a, kMenuMode, c.mode), "");
        EXPECT_EQ(a->GetThemeControlType(), c.theme_type);
        uint32_t count = 0;
        EXPECT_FALSE(a->CountOfType(kQVObjectKindMenu, nullptr, count));
        EXPECT_EQ(count, c.menu ? 1u : 0u);
        uint32_t number = 0;
        EXPECT_EQ(a->FindByNumber(kQVObjectKindMenu, number), c.menu ? a : nullptr);
        EXPECT_EQ(a->FindByName(kQVObjectKindMenu, QVSTR("A")), c.menu ? a : nullptr);
        EXPECT_EQ(a->FindByName(kQVObjectKindButton, QVSTR("A")), a);
    }
}

// A tabbed button is hit only on its row of tabs, but for the pointer tool.
TEST_F(ButtonTest, ATabbedButtonIsHitOnItsTabs) {
    a->SetRect(QVRectangle{10, 10, 200, 100});
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kMenuMode, "tabbed"), "");
    EXPECT_TRUE(a->HitTest(QVRectangle{20, 12, 1, 1}));
    EXPECT_FALSE(a->HitTest(QVRectangle{20, 100, 1, 1}));
    EXPECT_EQ(Set(a, kMenuMode, "option"), "");
    EXPECT_TRUE(a->HitTest(QVRectangle{20, 100, 1, 1}));
    a->SetFlags(false, kQVObjectFlagVisible);
    EXPECT_FALSE(a->HitTest(QVRectangle{20, 12, 1, 1}));
    a->SetFlags(true, kQVObjectFlagVisible);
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

// The text of a field as plain text.
std::string FieldText(QVField* field) {
    QVAutoStringRef text;
    if (field == nullptr || !field->GetTextOfRange(0, 0, 0x7FFFFFFF, text.Out())) return "none";
    return PlainText(text);
}

// Combo boxes, and option menus in the Windows 95 look, show their lines as a list field in a
// menu stack as wide as the button; the list scrolls past menuLines lines.
TEST_F(ButtonTest, ListMenusShowTheLinesInAField) {
    struct Case {
        const char* mode;
        uint32_t look;
        const char* text;
        bool list;
        int16_t inset;
        bool scrolls;
    } cases[] = {
        {"combobox", 2, "a\nb\nc", true, 2, false},
        {"option", 5, "a\nb\nc", true, 1, false},
        {"option", 4, "a\nb\nc", false, 0, false},
        {"combobox", 5, "1\n2\n3\n4\n5\n6\n7", true, 1, true},
    };
    uint32_t saved_look = gQVLookAndFeel;
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    a->SetRect(QVRectangle{10, 10, 100, 20});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.look) + " " + c.text);
        gQVLookAndFeel = c.look;
        EXPECT_EQ(Set(a, kMenuMode, c.mode), "");
        EXPECT_EQ(Set(a, kQVPropertyText, c.text), "");
        // A menu built in another look is not built again by itself.
        a->FreeMenu(true);
        ASSERT_TRUE(a->EnsureMenu(false));
        QVField* list = a->GetListMenuField();
        ASSERT_EQ(list != nullptr, c.list);
        if (list == nullptr) {
            EXPECT_NE(MenuItemNamed(a->GetMenuStack(), "a"), nullptr);
            continue;
        }
        EXPECT_EQ(list->GetFlags() & ~uint32_t(kQVFieldFlagVScrollbar), 0x80372960u);
        EXPECT_EQ((list->GetFlags() & kQVFieldFlagVScrollbar) != 0, c.scrolls);
        EXPECT_EQ((a->GetState() & kQVButtonStateListScrolls) != 0, c.scrolls);
        EXPECT_NE(list->GetState() & kQVFieldStateMenuList, 0u);
        EXPECT_EQ(list->GetTopMargin(), 6);
        EXPECT_EQ(list->GetBottomMargin(), 6);
        EXPECT_EQ(list->GetBorderWidth(), 0);
        EXPECT_EQ(FieldText(list), c.text);
        int32_t line = a->GetEffectiveTextHeight();
        int32_t lines = c.scrolls ? 5 : 3;
        QVRectangle menu = static_cast<QVStack*>(a->GetMenuStack())->GetRect();
        EXPECT_EQ(menu.width, 100);
        EXPECT_EQ(menu.height, lines * line + 4);
        QVRectangle rect = list->GetRect();
        EXPECT_EQ(rect.x, c.inset);
        EXPECT_EQ(rect.y, c.inset);
        EXPECT_EQ(rect.width, 100 - 2 * c.inset);
        EXPECT_EQ(rect.height, lines * line + 4 - 2 * c.inset);
    }
    gQVLookAndFeel = saved_look;
}

// The line of a list menu under the pointer is chosen by the release: the combo box takes it as
// its label and its entry field's text; a release beside the list chooses nothing.
TEST_F(ButtonTest, AListMenuChoosesTheLineUnderThePointer) {
    a->SetScriptString(
        QVSTR("on menuPick p\n  global gSeen\n  put p & \";\" after gSeen\nend menuPick\n"
              "on mouseRelease b\n  global gSeen\n  put \"release;\" after gSeen\n"
              "end mouseRelease\n"));
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kMenuMode, "combobox"), "");
    EXPECT_EQ(Set(a, kQVPropertyText, "abc\ndef\nghi"), "");
    EXPECT_EQ(Set(a, kQVPropertyTextHeight, "16"), "");
    a->SetRect(QVRectangle{10, 10, 100, 20});
    ASSERT_EQ(stack->OpenInMode({0, 0, 400, 300}, 1, nullptr, 0, 0), 1u);
    struct Case {
        int16_t x, y;  // where the release comes, in the button's stack
        const char* seen;
        const char* label;
    } cases[] = {
        // The list lies below the button: its second line from 30 + 1 + 16.
        {50, 30 + 1 + 16 + 8, "def;", "def"},
        {50, 30 + 1 + 8, "abc;", "abc"},
        {300, 250, "release;", "abc"},
    };
    // A list of more lines than menuLines scrolls: a press on its bar chooses nothing.
    auto bar_press = [&]() {
        gQVSystemFixedTime = 2000;
        a->MouseMove(100, 15);
        EXPECT_TRUE(a->MouseDown(1));
        EXPECT_TRUE(a->MouseUp(1, false));
        gQVSystemFixedTime = 2001;
        a->MouseMove(105, 30 + 1 + 8);
        EXPECT_TRUE(a->MouseDown(1));
        EXPECT_NE(a->GetState() & kQVButtonStatePressInMenu, 0u);
        EXPECT_TRUE(a->MouseUp(1, false));
        EXPECT_TRUE(a->HasOpenMenuStack());
        a->CloseMenu(false, true);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(Run("global gSeen\nput empty into gSeen"), "");
        // The arrow part, right of the entry field.
        gQVSystemFixedTime = 2000;
        a->MouseMove(100, 15);
        EXPECT_TRUE(a->MouseDown(1));
        EXPECT_NE(a->GetListMenuField(), nullptr);
        EXPECT_TRUE(a->MouseUp(1, false));
        ASSERT_TRUE(a->HasOpenMenuStack());
        gQVSystemFixedTime = 2001;
        a->MouseMove(c.x, c.y);
        EXPECT_TRUE(a->MouseDown(1));
        EXPECT_TRUE(a->MouseUp(1, false));
        EXPECT_FALSE(a->HasOpenMenuStack());
        EXPECT_EQ(GlobalText("gSeen"), c.seen);
        EXPECT_EQ(Get(a, kLabel), c.label);
        EXPECT_EQ(FieldText(a->GetEntryField()), c.label);
    }
    EXPECT_EQ(Set(a, kQVPropertyText, "1\n2\n3\n4\n5\n6\n7"), "");
    EXPECT_EQ(Run("global gSeen\nput empty into gSeen"), "");
    bar_press();
    EXPECT_EQ(GlobalText("gSeen"), "");
    EXPECT_EQ(Get(a, kMenuHistory), "1");
    gQVSystemFixedTime = 0;
    stack->Close();
}

// A focused combo box gives every key to its entry field, which edits by its key tables.
TEST_F(ButtonTest, AFocusedComboBoxEditsItsEntryByKeys) {
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kMenuMode, "combobox"), "");
    EXPECT_EQ(Set(a, kQVPropertyText, "abc\ndef"), "");
    a->SetRect(QVRectangle{10, 10, 100, 20});
    ASSERT_EQ(stack->OpenInMode({0, 0, 400, 300}, 1, nullptr, 0, 0), 1u);
    QVField* entry = a->GetEntryField();
    ASSERT_NE(entry, nullptr);
    a->KeyFocusIn();
    ASSERT_NE(entry->GetState() & kQVObjectStateFocused, 0u);
    struct Case {
        uint32_t key;
        const char* typed;
        const char* text;
    } cases[] = {{65367, "", "abc"}, {'x', "x", "abcx"}, {65288, "", "abc"},
                 {65360, "", "abc"}, {'y', "y", "yabc"}, {65535, "", "ybc"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(a->KeyDown(QVSTR(c.typed), c.key)) << c.key;
        EXPECT_EQ(FieldText(entry), c.text) << c.key;
    }
    a->KeyFocusOut();
    EXPECT_EQ(Get(a, kLabel), "ybc") << "the typed text becomes the label";
    stack->Close();
}

// The entry field is a copy of the template field, set up as the combo box's.
TEST_F(ButtonTest, TheEntryFieldIsMadeFromTheTemplateField) {
    auto model = new QVField;
    EXPECT_EQ(Set(model, kQVPropertyTextSize, "20"), "");
    EXPECT_EQ(Set(model, kQVPropertyTextFont, "Courier"), "");
    QVObject* saved = gQVTemplates[kQVTemplateField];
    gQVTemplates[kQVTemplateField] = model;
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kQVPropertyText, "abc\ndef"), "");
    EXPECT_EQ(Set(a, kMenuMode, "combobox"), "");
    gQVTemplates[kQVTemplateField] = saved;
    delete model;
    QVField* entry = a->GetEntryField();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Get(entry, kQVPropertyTextSize), "20");
    EXPECT_EQ(Get(entry, kQVPropertyTextFont), "Courier");
    EXPECT_EQ(entry->GetOwner(), a);
    EXPECT_EQ(entry->GetFlags(), 0x00136960u);
    EXPECT_EQ(FieldText(entry), "abc");
}

// The selection functions answer for a combo box from its entry field: named, or as the
// field that holds the text selection; any other object answers nothing.
TEST_F(ButtonTest, TheSelectionOfAComboBoxIsItsHistoryLine) {
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kMenuMode, "combobox"), "");
    EXPECT_EQ(Set(a, kQVPropertyText, "abc\ndef\nghi"), "");
    EXPECT_EQ(Set(a, kMenuHistory, "2"), "");
    ASSERT_NE(a->GetEntryField(), nullptr);
    std::string number = Get(a, kQVPropertyNumber);
    auto selection = [&](const std::string& of) {
        EXPECT_EQ(Run("global gOut\nput the selectedChunk" + of + " & \"|\" & the selectedLine" +
                      of + " & \"|\" & the selectedText" + of + " into gOut"),
                  "");
        return GlobalText("gOut");
    };
    std::string chosen = "char 5 to 7 of button " + number + "|line 2 of button " + number;
    EXPECT_EQ(selection(" of button \"A\""), chosen + "|def");
    EXPECT_EQ(selection(" of button \"B\""), "||");
    // Without an object: the field holding the selection, when it is a combo box's.
    EXPECT_EQ(selection(""), "||");
    QVObjectHandleAssignObject(gQVActiveField, a->GetEntryField());
    EXPECT_EQ(selection(""), chosen + "|def");
    // The text is what the entry field holds.
    EXPECT_EQ(Set(a, kLabel, "typed"), "");
    EXPECT_EQ(selection(""), chosen + "|typed");
    // The last line: its end is the end of the text.
    EXPECT_EQ(Set(a, kMenuHistory, "3"), "");
    EXPECT_EQ(selection(""),
              "char 9 to 11 of button " + number + "|line 3 of button " + number + "|ghi");
    // Without its entry field the button answers nothing.
    EXPECT_EQ(Set(a, kMenuMode, "option"), "");
    EXPECT_EQ(selection(" of button \"A\""), "||");
    QVObjectHandleClear(gQVActiveField);
}

// What is set on a combo box is set on its entry field: the text attributes, margins, the
// enabled state and whether it can be selected.
TEST_F(ButtonTest, TheEntryFieldTakesTheSettingsOfItsComboBox) {
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kQVPropertyText, "abc\ndef"), "");
    EXPECT_EQ(Set(a, kMenuMode, "combobox"), "");
    ASSERT_NE(a->GetEntryField(), nullptr);
    struct Case {
        uint32_t property;
        const char* value;
    } cases[] = {
        {kQVPropertyTextSize, "18"},           {kQVPropertyTextFont, "Courier"},
        {kQVPropertyTextStyle, "bold,italic"}, {kQVPropertyTextHeight, "25"},
        {kQVPropertyMargins, "3,4,5,6"},       {kQVPropertyCantSelect, "true"},
        {kQVPropertyDisabled, "true"},         {kQVPropertyEnabled, "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Set(a, c.property, c.value), "");
        EXPECT_EQ(Get(a->GetEntryField(), c.property), Get(a, c.property));
        EXPECT_EQ(Get(a->GetEntryField(), c.property), c.value);
    }
}

// Draws combo boxes, with a text area of its own choosing; records what it was asked for.
class ComboTheme : public QVTheme {
public:
    bool IsWidgetSupported(uint32_t type) override { return type == kQVThemeTypeComboBox; }
    void GetWidgetRect(const QVThemeDrawInfo& info, uint32_t which, const QVRectangle& rect,
                       QVRectangle& r_rect) override {
        asked.push_back(std::to_string(info.type) + " part " + std::to_string(info.part) +
                        " which " + std::to_string(which));
        r_rect = {int16_t(rect.x + 3), int16_t(rect.y + 1), 60, 12};
    }
    std::vector<std::string> asked;
};

// Under a theme that draws combo boxes the entry field lies in the theme's text area, centred
// in the button's height; without it the field fills the button less the arrow.
TEST_F(ButtonTest, AThemePlacesTheEntryFieldOfAComboBox) {
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    a->SetRect(QVRectangle{10, 10, 100, 20});
    QVTheme* saved = gQVTheme;
    ComboTheme theme;
    gQVTheme = &theme;
    EXPECT_EQ(Set(a, kMenuMode, "combobox"), "");
    QVField* entry = a->GetEntryField();
    ASSERT_NE(entry, nullptr);
    ASSERT_FALSE(theme.asked.empty());
    EXPECT_EQ(theme.asked.back(), "11 part 8 which 9");
    QVRectangle rect = entry->GetRect();
    EXPECT_EQ(rect.x, 13);
    EXPECT_EQ(rect.y, 14);
    EXPECT_EQ(rect.width, 60);
    EXPECT_EQ(rect.height, 12);
    // A theme that draws no combo boxes leaves the field its own place.
    QVTheme plain;
    gQVTheme = &plain;
    a->SetRect(QVRectangle{10, 10, 100, 20});
    rect = entry->GetRect();
    EXPECT_EQ(rect.x, 12);
    EXPECT_EQ(rect.height, 16);
    gQVTheme = saved;
}

// A combo box edits its label in an entry field of its own, placed inside it by the look; the
// label follows what is typed there, is saved from it, and stays when the field goes.
TEST_F(ButtonTest, TheEntryFieldOfAComboBoxHoldsTheLabel) {
    uint32_t saved_look = gQVLookAndFeel;
    EXPECT_EQ(Set(a, kQVPropertyStyle, "menu"), "");
    EXPECT_EQ(Set(a, kQVPropertyText, "abc\ndef"), "");
    a->SetRect(QVRectangle{10, 10, 100, 20});
    struct Case {
        uint32_t look;
        const char* size;
        bool small_ascent;  // the font's ascent below 11
        int16_t top;
        int16_t left;
        uint16_t width;
    } cases[] = {
        // Outside the Windows 95 look the field keeps its own left margin.
        {2, "12", false, 6, 8, 76},
        {4, "12", false, 6, 8, 71},
        {5, "8", true, 9, 4, 76},
        {5, "24", false, 5, 4, 76},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.look) + " size " + c.size);
        gQVLookAndFeel = c.look;
        EXPECT_EQ(Set(a, kQVPropertyTextSize, c.size), "");
        if (c.look == 5) {
            ASSERT_EQ(-a->MeasureText(kQVEmptyString).y < 11, c.small_ascent);
        }
        EXPECT_EQ(Set(a, kMenuMode, ""), "");
        EXPECT_EQ(a->GetEntryField(), nullptr);
        EXPECT_EQ(Set(a, kMenuMode, "combobox"), "");
        QVField* entry = a->GetEntryField();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetOwner(), a);
        EXPECT_EQ(entry->GetId(), a->GetId());
        EXPECT_EQ(PlainText(QVNameGetString(entry->GetName())), "A");
        EXPECT_EQ(entry->GetFlags(), 0x00136960u);
        EXPECT_EQ(entry->GetBorderWidth(), 0);
        EXPECT_EQ(entry->GetTopMargin(), c.top);
        EXPECT_EQ(entry->GetLeftMargin(), c.left);
        EXPECT_EQ(FieldText(entry), "abc");
        // Inside the border, the arrow's square left out (5 more in the Macintosh look).
        QVRectangle rect = entry->GetRect();
        EXPECT_EQ(rect.x, 12);
        EXPECT_EQ(rect.y, 12);
        EXPECT_EQ(rect.width, c.width);
        EXPECT_EQ(rect.height, 16);
    }
    gQVLookAndFeel = saved_look;

    // Keys reach the field while the combo box has the focus.
    a->Open();
    a->KeyFocusIn();
    EXPECT_TRUE(a->KeyDown(QVSTR("x"), 'x'));
    a->KeyFocusOut();
    EXPECT_EQ(FieldText(a->GetEntryField()), "xabc");
    EXPECT_EQ(Get(a, kLabel), "xabc");
    // The record holds what the field holds.
    read_ = RoundTrip(a);
    ASSERT_NE(read_, nullptr);
    EXPECT_EQ(Get(read_, kLabel), "xabc");
    // Setting the label sets the field's text; the last closing keeps the text as the label.
    EXPECT_EQ(Set(a, kLabel, "typed"), "");
    EXPECT_EQ(FieldText(a->GetEntryField()), "typed");
    a->Open();
    EXPECT_NE(a->GetEntryField()->GetOpenCount(), 0u);
    while (a->GetOpenCount() != 0)
        a->Close();
    EXPECT_EQ(a->GetEntryField(), nullptr);
    EXPECT_EQ(Get(a, kLabel), "typed");
    a->Open();
    EXPECT_EQ(FieldText(a->GetEntryField()), "typed");
    // The entry field has the focus with the button, and loses it with the button.
    one->SetFocus(a);
    EXPECT_NE(a->GetEntryField()->GetState() & kQVObjectStateFocused, 0u);
    one->SetFocus(nullptr);
    EXPECT_EQ(a->GetEntryField()->GetState() & kQVObjectStateFocused, 0u);
    QVAutoStringRef selected;
    ASSERT_TRUE(a->GetSelectedText(selected.Out()));
    EXPECT_EQ(PlainText(selected), "typed");
    // A double click on the entry field is the field's; beside it, the button's.
    a->SetScriptString(
        QVSTR("on mouseDoubleDown\n  global gSeen\n"
              "  put word 1 of the name of the target & \";\" after gSeen\n"
              "end mouseDoubleDown\n"));
    EXPECT_EQ(Run("global gSeen\nput empty into gSeen"), "");
    for (int16_t x : {40, 100}) {
        a->MouseMove(x, 15);
        EXPECT_TRUE(a->DoubleDown(1));
        EXPECT_TRUE(a->DoubleUp(1));
    }
    EXPECT_EQ(GlobalText("gSeen"), "field;button;");
    EXPECT_EQ(a->GetState() & kQVButtonStatePressInMenu, 0u);
    a->Close();
    // Another mode has no entry field.
    EXPECT_EQ(Set(a, kMenuMode, "option"), "");
    EXPECT_EQ(a->GetEntryField(), nullptr);
}

}  // namespace
