// The open-stacks list (its order, the top stack, palettes, modal windows, accelerators) and
// the recent and pushed cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/exec/engine_settings.h"
#include "engine/platform/display.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/window_input.h"
#include "engine/script/debugger.h"
#include "engine/script/property_ids.h"
#include "engine/stacks/stack_list.h"
#include "foundation/memory_testing.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Runs out of memory at each allocation in turn: a list that cannot be made whole is refused,
// never handed back short.
void ExpectWholeOrRefused(const std::function<bool(QVExecContext&, QVStringRef&)>& get,
                          const char* whole) {
    // Stays false until one pass succeeds, which is also what ends the loop below.
    bool made = false;
    // Pass n lets n - 1 allocations through and fails the nth, so each pass gets one allocation
    // further than the last. The first success shows that n has gone past the allocations the
    // getter depends on. The bound of 200 stops a getter that never succeeds.
    for (uint64_t n = 1; n < 200 && !made; ++n) {
        // The context and the list are new in each pass, so nothing left by a refused call can
        // reach the next.
        QVExecContext context;
        QVAutoStringRef list;
        QVMemoryFailAllocation(n, true);
        made = get(context, list.Out());
        // Failing is switched off before the comparison, because the check and its message may
        // allocate too. The error a refused call may leave is cleared for the next pass.
        QVMemoryFailAllocation(0, false);
        QVErrorReset();
        if (made) {
            EXPECT_TRUE(QVStringIsEqualToCString(list, whole, kQVStringCompareExact)) << n;
        }
    }
    // The comparison above runs only on success, so a getter that refused every time would pass
    // unnoticed without this check.
    EXPECT_TRUE(made);
}

// A button that counts the clicks it is sent.
class CountingButton : public QVButton {
public:
    // Every message is answered as handled normally and none goes on to QVButton, so a click has
    // no effect here but the count.
    uint32_t HandleMessage(uint32_t, QVNameRef name, QVParameter*, QVObject*) override {
        if (QVNameIsEqualToCaseless(name, QVNAME("mouseUp"))) clicks += 1;
        return kQVExecStatusNormal;
    }
    // Only ever rises. Tests that send several clicks compare it with an earlier reading.
    uint32_t clicks = 0;
};

class StackListTest : public CardTest {
protected:
    // These globals outlive a test, so they are put back here, where an ASSERT that ends a test
    // early cannot skip it. They are set before the base class tears down.
    void TearDown() override {
        gQVRaisePalettes = true;
        gQVModifierState = 0;
        gQVLockRecent = false;
        CardTest::TearDown();
    }

    // A stack listed as open in the mode, without its messages.
    QVStack* Listed(const char* name, uint32_t mode) {
        // The qualified Open call runs QVObject's version even if the stack's class overrides it.
        // The mode is set before Add, since a stack's place in the list depends on its mode. The
        // Add check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        QVStack* made = NewMainStack(name);
        AddCard(made, "card");
        made->QVObject::Open();
        made->SetMode(mode);
        EXPECT_TRUE(gQVOpenStacks->Add(made));
        return made;
    }

    // The names from the front of the list to the back, parted by single spaces, such as "p t". An
    // empty list gives an empty string.
    static std::string Order() {
        std::string order;
        QVRingListEach(gQVOpenStacks->GetNodes(), [&](QVStackListNode* node) {
            if (!order.empty()) order += " ";
            order += Name(node->stack);
            return true;
        });
        return order;
    }

    // The handle pointer itself is null when there is no top stack, so it is tested before Get is
    // called.
    static std::string Top() { return Name(gQVTopStack != nullptr ? gQVTopStack->Get() : nullptr); }
};

// Each case lists its stacks in the order given, then checks the list order and the top stack
// separately, because the two can differ. In the first case the palette leads the list ("p t"),
// yet the top stack is "t".
TEST_F(StackListTest, OrderAndTopStack) {
    struct Opening {
        const char* name;
        uint32_t mode;
    };
    struct Case {
        const char* what;
        bool raise_palettes;
        std::vector<Opening> openings;
        const char* order;
        const char* top;
    };
    const Case cases[] = {
        {"a toplevel stack behind a raised palette", true, {{"p", 4}, {"t", 1}}, "p t", "t"},
        {"a toplevel stack in front without raised palettes",
         false,
         {{"p", 4}, {"t", 1}},
         "t p",
         "t"},
        {"a modal dialog before a sheet", true, {{"m", 5}, {"s", 6}}, "m s", "m"},
        {"a sheet before a modal dialog", true, {{"s", 6}, {"m", 5}}, "m s", "m"},
        {"a modeless stack and a palette", true, {{"ml", 3}, {"p", 4}}, "p ml", "ml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before any stack is listed, so that the setting already holds when each one is given
        // its place.
        gQVRaisePalettes = c.raise_palettes;
        std::vector<QVStack*> made;
        for (const Opening& opening : c.openings)
            made.push_back(Listed(opening.name, opening.mode));
        EXPECT_EQ(Order(), c.order);
        EXPECT_EQ(Top(), c.top);
        // The cases reuse names and share one list, so each must leave it empty. Removing the last
        // stack also sets the top handle to null.
        for (QVStack* each : made)
            gQVOpenStacks->Remove(each);
        EXPECT_TRUE(gQVOpenStacks->IsEmpty());
        EXPECT_EQ(gQVTopStack, nullptr);
    }
}

TEST_F(StackListTest, AStackBeingDestroyedIsNeverTheTop) {
    QVStack* first = Listed("first", 1);
    Listed("second", 3);
    // The mode 1 stack is the top although the mode 3 stack was listed after it.
    EXPECT_EQ(Top(), "first");
    // The flag is raised only for this check. BringToFront is called with no stack, after which
    // the top must have passed to the other listed stack. The flag is lowered again before the
    // fixture tears down.
    first->SetStateFlags(true, kQVStackStateDeleted);
    gQVOpenStacks->BringToFront(nullptr);
    EXPECT_EQ(Top(), "second");
    first->SetStateFlags(false, kQVStackStateDeleted);
}

TEST_F(StackListTest, NumbersAndPropertyLists) {
    Listed("back", 1);
    Listed("front", 1);
    // Numbers count from 1 at the front, and of two stacks in the same mode the one listed later
    // is in front. With two stacks listed, 0 and 3 are both out of range and give null.
    EXPECT_EQ(Name(gQVOpenStacks->GetStackByNumber(1)), "front");
    EXPECT_EQ(Name(gQVOpenStacks->GetStackByNumber(2)), "back");
    EXPECT_EQ(gQVOpenStacks->GetStackByNumber(3), nullptr);
    EXPECT_EQ(gQVOpenStacks->GetStackByNumber(0), nullptr);
    QVExecContext context;
    QVAutoStringRef list;
    ASSERT_TRUE(gQVOpenStacks->GetPropertyList(context, 218, list.Out()));
    // One name to a line, front first, with no newline after the last.
    EXPECT_TRUE(QVStringIsEqualToCString(list, "front\nback", kQVStringCompareExact));
}

TEST_F(StackListTest, APropertyListOutOfMemoryIsRefusedNotShort) {
    // Names long enough that the list has to grow.
    std::string back(200, 'b'), front(200, 'f');
    // The whole list is 200 + 1 + 200 = 401 characters. The stack listed last is in front, so its
    // name comes first in the expected text.
    Listed(back.c_str(), 1);
    Listed(front.c_str(), 1);
    ExpectWholeOrRefused(
        [](QVExecContext& context, QVStringRef& r_list) {
            return gQVOpenStacks->GetPropertyList(context, 218, r_list);
        },
        (front + "\n" + back).c_str());
}

TEST_F(StackListTest, ModalDialogsDisableTheWindowsBehindThem) {
    QVStack* document = Listed("document", 1);
    QVStack* dialog = Listed("dialog", 5);
    document->CreateWindow();
    dialog->CreateWindow();
    // With no stack left out, the mode 5 dialog counts: the window behind it is disabled while its
    // own stays enabled.
    gQVOpenStacks->UpdateWindowsEnabled(nullptr, false);
    EXPECT_TRUE(document->IsWindowDisabled());
    EXPECT_FALSE(dialog->IsWindowDisabled());
    // The dialog hiding its window no longer counts.
    gQVOpenStacks->UpdateWindowsEnabled(dialog, true);
    // The dialog is still listed at this point; leaving it out of the count is enough to enable
    // the document again.
    EXPECT_FALSE(document->IsWindowDisabled());
}

// With "hidepalettes" the palettes' windows hide while the application is inactive and show
// again with it, even when the setting was turned off meanwhile.
TEST_F(StackListTest, PalettesFollowTheApplicationsActivation) {
    QVStack* document = Listed("document", 1);
    QVStack* palette = Listed("palette", 4);
    // Both windows are opened first, so that a palette found hidden later was hidden by a step and
    // not simply never shown.
    for (QVStack* listed : {document, palette}) {
        listed->CreateWindow();
        gQVDisplay->OpenWindow(static_cast<QVWindow*>(listed->GetWindowRecord()), true);
    }
    auto shown = [](QVStack* listed) {
        return static_cast<QVWindow*>(listed->GetWindowRecord())->shown;
    };
    // The fixture's TearDown does not reset this setting, so it is restored here however the test
    // ends.
    QVScopeExit restore([] { gQVHidePalettes = false; });
    struct Step {
        bool hide_palettes;
        bool active;
        bool palette_shown;
    };
    // The steps build on each other. The third hides the palette, the fourth repeats the same
    // state and must leave it hidden, and the fifth activates the application with the setting
    // already off and must still show it.
    const Step steps[] = {
        {false, false, true}, {false, true, true}, {true, false, false},
        {true, false, false}, {false, true, true},
    };
    for (const Step& step : steps) {
        gQVHidePalettes = step.hide_palettes;
        gQVPlatformClients.window_input->SetApplicationActive(step.active);
        EXPECT_EQ(gQVOpenStacks->IsApplicationActive(), step.active);
        EXPECT_EQ(shown(palette), step.palette_shown) << step.hide_palettes << step.active;
        // Only palettes follow the activation; the document stays shown in every step.
        EXPECT_TRUE(shown(document));
    }
}

// What the window procedure reads: the default stack's "cantabort", the menu owner holding the
// mouse.
TEST_F(StackListTest, WindowInputSettingsAndTheMenuOwner) {
    QVWindowInputSettings settings;
    // The setting is read through the default stack, so the test's stack is made the default
    // before the first read.
    QVObjectHandleAssign(gQVDefaultStack, stack);
    gQVPlatformClients.window_input->ReadSettings(settings);
    EXPECT_FALSE(settings.cant_abort);
    stack->SetFlags(true, kQVStackFlagCantAbort);
    gQVPlatformClients.window_input->ReadSettings(settings);
    EXPECT_TRUE(settings.cant_abort);
    EXPECT_FALSE(gQVPlatformClients.window_input->MouseGrabbed());
    QVDispatcherGet()->SetMenuOwner(stack);
    EXPECT_TRUE(gQVPlatformClients.window_input->MouseGrabbed());
    QVDispatcherGet()->ClearMenuOwner();
    EXPECT_FALSE(gQVPlatformClients.window_input->MouseGrabbed());
    // The stack the debugger stopped in takes no input; the debugger's own stack does.
    QVScopeExit forget([] {
        // Both handles are globals, so they are cleared even if a check fails. The guard is made
        // before either is assigned.
        QVObjectHandleAssign(gQVTraceWindow, nullptr);
        QVObjectHandleAssign(gQVTraceStack, nullptr);
    });
    EXPECT_EQ(gQVPlatformClients.window_input->DebuggedStack(), nullptr);
    QVObjectHandleAssign(gQVTraceWindow, stack);
    EXPECT_EQ(gQVPlatformClients.window_input->DebuggedStack(), stack);
    // Both handles now name the same stack, which makes it the debugger's own, so no stack is
    // reported as barred from input.
    QVObjectHandleAssign(gQVTraceStack, stack);
    EXPECT_EQ(gQVPlatformClients.window_input->DebuggedStack(), nullptr);
}

TEST_F(StackListTest, Accelerators) {
    QVStack* open = Listed("open", 1);
    QVCard* card = open->GetCurrentCard();
    auto with_shift = Place(card, new CountingButton, "shifted");
    auto without = Place(card, new CountingButton, "plain");
    auto digit = Place(card, new CountingButton, "digit");
    // The same bits are used to register the accelerators and to set gQVModifierState below, so
    // the two can be compared.
    constexpr uint16_t kShift = 1;
    constexpr uint16_t kControl = 2;
    // Two accelerators share the letter and differ only in shift, so a match that ignored shift
    // for letters would click the wrong button in one of the cases.
    ASSERT_TRUE(gQVOpenStacks->AddAccelerator(with_shift, open, 'a', kControl | kShift));
    ASSERT_TRUE(gQVOpenStacks->AddAccelerator(without, open, 'a', kControl));
    ASSERT_TRUE(gQVOpenStacks->AddAccelerator(digit, open, '1', kControl));
    struct Case {
        const char* what;
        uint32_t key;
        uint32_t modifiers;
        bool handled;
        CountingButton* clicked;
    };
    // The first case sends 'A' for an accelerator registered as 'a': the letter's case does not
    // matter, and the shift bit decides between the two buttons. For the digit, shift is ignored,
    // so control shift 1 still reaches it.
    const Case cases[] = {
        {"control shift a", 'A', kControl | kShift, true, with_shift},
        {"control a", 'a', kControl, true, without},
        {"control 1", '1', kControl, true, digit},
        {"control shift 1: shift not compared", '1', kControl | kShift, true, digit},
        {"a alone", 'a', 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clicks add up over the cases, so each case compares with the counts just before its key.
        // Exactly the expected button may gain one, and a null one means that none may.
        uint32_t before[] = {with_shift->clicks, without->clicks, digit->clicks};
        gQVModifierState = c.modifiers;
        EXPECT_EQ(gQVOpenStacks->HandleAccelerator(c.key), c.handled);
        CountingButton* buttons[] = {with_shift, without, digit};
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(buttons[i]->clicks, before[i] + (buttons[i] == c.clicked ? 1 : 0));
    }
    // Removal goes by the button: the shifted accelerator on the same letter stays, leaving two of
    // the three.
    gQVOpenStacks->RemoveAccelerators(without, nullptr);
    EXPECT_EQ(gQVOpenStacks->GetAcceleratorCount(), 2u);
    ASSERT_TRUE(gQVOpenStacks->AddMenuMnemonic(digit, 'd'));
    EXPECT_EQ(gQVOpenStacks->FindMenuMnemonic('d'), digit);
    gQVOpenStacks->RemoveMenuMnemonic(digit);
    EXPECT_EQ(gQVOpenStacks->FindMenuMnemonic('d'), nullptr);
}

class RecentCardsTest : public StackListTest {
protected:
    // A fatal failure in the base SetUp returns only from that function, so it is checked here
    // before the stack is used. Forty cards are more than the 32 a recent list keeps, which lets a
    // test overflow it.
    void SetUp() override {
        StackListTest::SetUp();
        if (HasFatalFailure()) return;
        for (int i = 0; i < 40; ++i)
            cards.push_back(AddCard(stack, ("c" + std::to_string(i)).c_str()));
    }
    std::vector<QVCard*> cards;
};

TEST_F(RecentCardsTest, Recording) {
    QVRecentCardList list;
    list.Record(cards[0]);
    // Recording the card that is already the newest adds nothing.
    list.Record(cards[0]);
    EXPECT_EQ(list.GetCount(), 1u);
    // While this is set, Record leaves the list as it is.
    gQVLockRecent = true;
    list.Record(cards[1]);
    EXPECT_EQ(list.GetCount(), 1u);
    gQVLockRecent = false;
    for (QVCard* card : cards)
        list.Record(card);
    // Past 32 entries the oldest drop out: of c0 to c39 the list keeps c8 to c39. The current card
    // is c39, and 31 steps back from it is c8.
    EXPECT_EQ(list.GetCount(), 32u);
    EXPECT_EQ(list.GetCurrentCard(), cards[39]);
    EXPECT_EQ(list.GetRelative(-31), cards[8]);
    // A card that goes leaves the list.
    list.RemoveCard(cards[39]);
    // With c39 gone, c8 to c38 remain, and the current position falls back to the newest of them.
    EXPECT_EQ(list.GetCount(), 31u);
    EXPECT_EQ(list.GetCurrentCard(), cards[38]);
    // Every card recorded here belongs to this one stack, so removing it empties the list, which
    // then has no current card.
    list.RemoveStack(stack);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetCurrentCard(), nullptr);
}

TEST_F(RecentCardsTest, GoingBackAndForth) {
    QVRecentCardList list;
    for (int i = 0; i < 3; ++i)
        list.Record(cards[i]);
    // Back from the newest, then back from the oldest wraps to the newest.
    list.GoRelative(-2);
    // Going moves both the position in the list and the stack's own current card, so both are
    // checked.
    EXPECT_EQ(list.GetCurrentCard(), cards[0]);
    EXPECT_EQ(stack->GetCurrentCard(), cards[0]);
    list.GoRelative(-1);
    EXPECT_EQ(list.GetCurrentCard(), cards[2]);
    EXPECT_EQ(stack->GetCurrentCard(), cards[2]);
    // True goes to the oldest card and false to the newest.
    list.GoToFirstOrLast(true);
    EXPECT_EQ(stack->GetCurrentCard(), cards[0]);
    list.GoToFirstOrLast(false);
    EXPECT_EQ(stack->GetCurrentCard(), cards[2]);
    // One step forward from the newest wraps to the oldest. GetRelative only looks and does not
    // move the position.
    EXPECT_EQ(list.GetRelative(1), cards[0]);
    QVExecContext context;
    QVAutoStringRef names;
    // Still three names: going back and forth has not recorded the visited cards again.
    ASSERT_TRUE(list.GetList(context, nullptr, 218, names.Out()));
    EXPECT_TRUE(QVStringIsEqualToCString(names, "c2\nc1\nc0", kQVStringCompareExact));
}

TEST_F(RecentCardsTest, TheListOutOfMemoryIsRefusedNotShort) {
    // Enough cards that the list has to grow, and no more than it keeps.
    QVRecentCardList list;
    std::string whole;
    // Thirty stays below the limit of 32, so no card drops out. Each name is put in front of the
    // text so far, giving "c1\nc0" after two cards, to match the newest first order.
    for (int i = 0; i < 30; ++i) {
        list.Record(cards[i]);
        whole = Name(cards[i]) + (whole.empty() ? "" : "\n") + whole;
    }
    ExpectWholeOrRefused(
        [&](QVExecContext& context, QVStringRef& r_list) {
            // The same recent list is read in every pass, so a refused call must leave it fit to
            // be read again.
            return list.GetList(context, nullptr, 218, r_list);
        },
        whole.c_str());
}

// The recentCards and backList properties read the engine's list, newest first.
TEST_F(RecentCardsTest, ThePropertiesReadTheEnginesList) {
    for (int i = 0; i < 3; ++i)
        gQVRecentCards->Record(cards[i]);
    std::string ids;
    // Built from the newest card down, with no newline after the oldest.
    for (int i = 2; i >= 0; --i)
        ids += Get(cards[i], kQVPropertyLongId) + (i > 0 ? "\n" : "");
    // The first entry spells out its pair type so that the type of the whole braced list can be
    // deduced; the others convert to it. Only recentCards gives long ids, while the other two
    // words give names.
    for (auto [word, expected] : {std::pair<const char*, std::string>{"recentCards", ids},
                                  {"backList", "c2\nc1\nc0"},
                                  {"recentNames", "c2\nc1\nc0"}}) {
        // The script leaves its result in a global variable, which is read back once the run has
        // reported no errors.
        EXPECT_EQ(
            RunForErrorCodes(stack, std::string("global gOut\nput the ") + word + " into gOut"), "")
            << word;
        EXPECT_EQ(GlobalText("gOut"), expected) << word;
    }
}

TEST_F(RecentCardsTest, PushAndPop) {
    QVRecentCardList pushed;
    // An empty list gives the first main stack's current card.
    EXPECT_EQ(pushed.Pop(), stack->GetCurrentCard());
    pushed.Push(cards[1]);
    pushed.Push(cards[2]);
    // The last card pushed comes off first, and each Pop takes its card off the list.
    EXPECT_EQ(pushed.Pop(), cards[2]);
    EXPECT_EQ(pushed.Pop(), cards[1]);
    EXPECT_EQ(pushed.GetCount(), 0u);
}

// A display whose native handle of a window is the window record itself.
class RecordDisplay : public QVDisplay {
public:
    // The pointer is handed back without being read, so a test can use the address of any variable
    // as a window.
    void* GetNativeWindowHandle(QVWindow* window) override { return window; }
};

// The order the display places windows by: the open stacks' windows, with the index of the
// changing window's stack; a window of no stack (the backdrop) still gets them all, so that it
// can go below them, with its index the count.
TEST_F(StackListTest, WindowOrderListsTheStacksForAnyWindow) {
    // The old display is deleted before the pointer is replaced, and both happen before any stack
    // is given a window.
    delete gQVDisplay;
    gQVDisplay = new RecordDisplay;
    QVStack* first = Listed("first", 1);
    QVStack* second = Listed("second", 1);
    // Only the addresses of these matter: three distinct values standing for windows.
    int first_window = 0, second_window = 0, backdrop = 0;
    first->SetWindow(&first_window);
    second->SetWindow(&second_window);
    struct Case {
        const char* name;
        void* window;
        bool listed;
    };
    const Case cases[] = {
        {"a stack's window", &first_window, true},
        {"another stack's window", &second_window, true},
        {"the backdrop", &backdrop, false},
    };
    for (const Case& c : cases) {
        QVWindowOrderEntry entries[8] = {};
        // 99 is neither a possible index nor the expected count, so a call that left it unset
        // would be caught.
        uint32_t own = 99;
        uint32_t count =
            gQVPlatformClients.window_input->WindowOrder(c.window, false, entries, 8, own);
        // Fatal, because the first two entries are read next. The checks then ask only that both
        // windows are present, in either order.
        ASSERT_EQ(count, 2u) << c.name;
        std::vector<void*> windows = {entries[0].window, entries[1].window};
        EXPECT_NE(std::find(windows.begin(), windows.end(), &first_window), windows.end());
        EXPECT_NE(std::find(windows.begin(), windows.end(), &second_window), windows.end());
        if (c.listed) {
            // Fatal as well, since the index is used on the entries in the next line.
            ASSERT_LT(own, count) << c.name;
            EXPECT_EQ(entries[own].window, c.window) << c.name;
        } else {
            EXPECT_EQ(own, count) << c.name;
        }
    }
    // The stacks hold addresses of this test's local variables, so these are taken away before the
    // variables go out of scope.
    first->SetWindow(nullptr);
    second->SetWindow(nullptr);
}

}  // namespace

namespace {

// A card that counts the forced recomputations of its fonts.
class FontCountingCard : public QVCard {
public:
    // Unforced calls pass through uncounted, and QVCard still does the real work in both cases.
    bool RecomputeFonts(QVFont* parent_font, bool force) override {
        if (force) forced += 1;
        return QVCard::RecomputeFonts(parent_font, force);
    }
    int forced = 0;
};

TEST_F(StackListTest, RecomputingAllFontsReachesTheListedStacksOnly) {
    FontCountingCard* cards[3] = {};
    for (int i = 0; i < 3; ++i) {
        QVStack* made = NewMainStack(("s" + std::to_string(i)).c_str());
        cards[i] = AddCard<FontCountingCard>(made, "card");
        // Each stack shows its counting card before it is opened.
        ASSERT_TRUE(made->SetCurrentCard(cards[i], false, false));
        made->QVObject::Open();
        // The last stack is open but not listed.
        if (i < 2) {
            ASSERT_TRUE(gQVOpenStacks->Add(made));
        }
    }
    // Setting up may already have forced recomputations, so counting starts again from zero just
    // before the call.
    for (FontCountingCard* card : cards)
        card->forced = 0;
    gQVOpenStacks->RecomputeAllFonts();
    EXPECT_EQ(cards[0]->forced, 1);
    EXPECT_EQ(cards[1]->forced, 1);
    // The third stack is open like the others, so its zero shows that the call goes by the list
    // and not by the open state.
    EXPECT_EQ(cards[2]->forced, 0);
}

}  // namespace
