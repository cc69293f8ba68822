// Opening and closing stacks and going from card to card: the order of the messages, the
// modes and their placement, the window records and the destruction after the event.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/exec/engine_settings.h"
#include "engine/objects/deletion_pool.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/screen_lock.h"
#include "engine/platform/display.h"
#include "engine/script/property_ids.h"
#include "engine/stacks/stack_list.h"
#include "foundation/auto_ref.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Turns an engine string into a std::string so it can be compared with literals. A null string
// gives an empty result, so a missing title or name shows up as a failed comparison and not as a
// crash. Each character is cut down to a char, which keeps the ASCII names used here intact but
// would garble wider ones.
std::string Plain(QVStringRef string) {
    std::string text;
    if (string == nullptr) return text;
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        text += char(QVStringGetCharAtIndex(string, i));
    return text;
}

// A card that logs "message card" into a shared log; it can fail a message or go to another
// card while handling one.
class LogCard : public QVCard {
public:
    // The message is logged before anything else is decided, so one that fails or leads to another
    // card still appears in the log. Returning kQVExecStatusNotHandled tells the engine that the
    // card did not consume the message, while a match with failing returns an error instead and
    // skips the two actions below.
    uint32_t HandleMessage(uint32_t, QVNameRef name, QVParameter*, QVObject*) override {
        std::string text = Plain(QVNameGetString(name));
        if (log != nullptr) log->push_back(text + " " + ObjectName(this));
        if (text == failing) return kQVExecStatusError;
        if (text == going_on && going_to != nullptr) {
            // Cleared before the change of card, because SetCurrentCard sends messages to this
            // same card while it is still current. With going_on set to "closeCard", the inner
            // change would send closeCard again and the handler would start the change over
            // without end.
            going_on.clear();
            // The tests read what the change did from the log.
            (void)static_cast<QVStack*>(GetOwner())->SetCurrentCard(going_to, false, false);
        }
        // Unlike going_on this is not cleared after use. It is checked after the message was
        // logged and after a possible change of card.
        if (text == closing_on) static_cast<QVStack*>(GetOwner())->Close();
        return kQVExecStatusNotHandled;
    }

    // Borrowed from the fixture, which outlives the use of the card in a test. While it is null
    // the card still reacts to messages but records nothing, as with a card added through AddCard
    // without setting it.
    std::vector<std::string>* log = nullptr;
    // Stays in force until the test clears it, so each later message of this name fails too. Tests
    // that go on after the failure reset it first.
    std::string failing;
    std::string going_on;
    QVCard* going_to = nullptr;
    std::string closing_on;
};

// A group with the group handlers, logging "message group".
class LogGroup : public QVGroup {
public:
    // Reports the message as handled, in contrast to LogCard, and does not look at the group's
    // script. The handlers given to the groups in the fixture therefore have no effect of their
    // own when this method takes the message.
    uint32_t HandleMessage(uint32_t, QVNameRef name, QVParameter*, QVObject*) override {
        if (log != nullptr) log->push_back(Plain(QVNameGetString(name)) + " " + ObjectName(this));
        return kQVExecStatusNormal;
    }
    std::vector<std::string>* log = nullptr;
};

// Builds one main stack whose three cards cover the cases the tests need. Card "one" has the
// background bg with bgin inside and the plain group with plainin inside; card "two" shares bg and
// adds the background bg2; card "three" has no groups at first. Cards and groups write to the same
// log, so the order between objects can be compared as one list. The variable two is the stack
// "Two", while "two" in a log line is the card held by second.
class StackOpenTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the code below would run on a fixture that was not built.
        if (HasFatalFailure()) return;
        two = NewMainStack("Two");
        // The order of these three calls gives the card numbers 1, 2 and 3, which the title tests
        // and the walks through the cards rely on.
        one = Card("one");
        second = Card("two");
        third = Card("three");
        bg = Group(one, "bg", true);
        LogGroup* bg_inner = Nested(bg, "bgin");
        (void)bg_inner;
        plain = Group(one, "plain", false);
        Nested(plain, "plainin");
        // The second card shares the background and has one of its own.
        second->AppendControl(bg);
        Group(second, "bg2", true);
        EXPECT_TRUE(two->SetCurrentCard(one, false, false));
        // Drops whatever the building of the stack and the choice of the first card logged, so
        // each test starts from an empty log with card "one" current and the stack closed.
        log.clear();
    }

    // Adds the card at the end of the stack and ties it to the shared log; the stack is told about
    // it through AddCard, and the fixture just keeps a pointer.
    LogCard* Card(const char* name) {
        auto card = AddCard<LogCard>(two, name);
        card->log = &log;
        return card;
    }

    // Places a logging group on the card. The background argument works through a negative flag:
    // true clears kQVObjectFlagNoBackgroundBehavior, false sets it. That flag decides whether the
    // group's messages come with the background's or after the card's, as the expected orders show
    // for bg and plain.
    LogGroup* Group(QVCard* card, const char* name, bool background) {
        auto group = Place(card, new LogGroup, name);
        group->log = &log;
        group->SetScriptString(
            QVSTR("on preOpenControl\nend preOpenControl\non openControl\n"
                  "end openControl\non closeControl\nend closeControl\n"));
        group->SetFlags(!background, kQVObjectFlagNoBackgroundBehavior);
        return group;
    }

    // Places a logging group inside another group. Here the flag is cleared whatever the outer
    // group has, yet plainin is still reported along with plain, after the card, so the outer
    // group decides its place in the order.
    LogGroup* Nested(QVGroup* in, const char* name) {
        auto group = PlaceIn(in, new LogGroup, name, two);
        group->log = &log;
        group->SetScriptString(
            QVSTR("on preOpenControl\nend preOpenControl\non openControl\n"
                  "end openControl\non closeControl\nend closeControl\n"));
        group->SetFlags(false, kQVObjectFlagNoBackgroundBehavior);
        return group;
    }

    // Opens without a parent and, by default, as an editable top-level stack, mode 1, with an
    // empty rectangle. The result is 1 when the open went through and 0 when a message failed on
    // the way.
    uint32_t Open(QVStack* which, uint32_t mode = 1, QVRectangle at = {0, 0, 0, 0}) {
        return which->OpenInMode(at, mode, nullptr, 0, 0);
    }

    // The cast is unchecked and the result may be null, so use it while the stack has a window:
    // after a successful open, or after a close that left the hidden window in place.
    static QVWindow* Window(QVStack* which) {
        return static_cast<QVWindow*>(which->GetWindowRecord());
    }

    std::vector<std::string> log;
    QVStack* two = nullptr;
    LogCard* one = nullptr;
    LogCard* second = nullptr;
    LogCard* third = nullptr;
    LogGroup* bg = nullptr;
    LogGroup* plain = nullptr;
};

using Lines = std::vector<std::string>;

// The whole pre-open round comes first, then the open round in the same order: stack, background,
// background groups from the outside in, card, and last the groups without background behavior.
// Closing runs the other way round, from plainin out to the stack.
const Lines kOpenOne = {"preOpenStack one",       "preOpenBackground one", "preOpenControl bg",
                        "preOpenControl bgin",    "preOpenCard one",       "preOpenControl plain",
                        "preOpenControl plainin", "openStack one",         "openBackground one",
                        "openControl bg",         "openControl bgin",      "openCard one",
                        "openControl plain",      "openControl plainin"};

TEST_F(StackOpenTest, MessageOrder) {
    struct Case {
        const char* what;
        bool open_first;
        std::function<void()> operation;
        Lines expected;
    };
    // The expected lists show what a switch leaves alone. Going from "one" to "two", bg is on both
    // cards, so neither bg nor bgin is closed or opened again, and just bg2 brings the background
    // messages for "two". Card "three" has no background, so bg is closed and no openBackground
    // follows. In a switch focusOut comes between the closing and the pre-open messages; in a full
    // close it comes after closeStack.
    const Case cases[] = {
        {"a full open", false, [this] { EXPECT_EQ(Open(two), 1u); }, kOpenOne},
        {"a full close",
         true,
         [this] { two->Close(); },
         // The card without a focused control is told it lost the focus itself.
         {"closeControl plainin", "closeControl plain", "closeCard one", "closeControl bgin",
          "closeControl bg", "closeBackground one", "closeStack one", "focusOut one"}},
        {"to a card sharing the background",
         true,
         [this] { EXPECT_TRUE(two->SetCurrentCard(second, true, false)); },
         {"closeControl plainin", "closeControl plain", "closeCard one", "focusOut one",
          "preOpenBackground two", "preOpenControl bg2", "preOpenCard two", "openBackground two",
          "openControl bg2", "openCard two"}},
        {"to a card of other backgrounds",
         true,
         [this] { EXPECT_TRUE(two->SetCurrentCard(third, true, false)); },
         {"closeControl plainin", "closeControl plain", "closeCard one", "closeControl bgin",
          "closeControl bg", "closeBackground one", "focusOut one", "preOpenCard three",
          "openCard three"}},
        {"to the current card",
         true,
         [this] { EXPECT_TRUE(two->SetCurrentCard(one, true, false)); },
         {}},
        {"on a closed stack",
         false,
         [this] {
             // A closed stack changes its current card without a message, which is also what lets
             // the reset at the end of the loop go back to card "one" quietly.
             EXPECT_TRUE(two->SetCurrentCard(third, true, false));
             EXPECT_EQ(two->GetCurrentCard(), third);
         },
         {}},
        {"reopening in another mode",
         true,
         [this] {
             // Going from mode 1 to mode 2 on an open stack is no close and open as far as scripts
             // can tell. Both the stack and its window record must take the new mode, since each
             // holds a copy.
             EXPECT_EQ(Open(two, 2), 1u);
             EXPECT_EQ(two->GetMode(), 2u);
             EXPECT_EQ(Window(two)->mode, 2u);
         },
         {}},
        {"reopening in the same mode",
         true,
         [this] {
             // Asking for the mode the stack already has just brings its window to the front; the
             // count is compared with the value before the call, as earlier opens may have raised
             // it too.
             uint32_t raised = Window(two)->raise_count;
             EXPECT_EQ(Open(two), 1u);
             EXPECT_EQ(Window(two)->raise_count, raised + 1);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.open_first) {
            ASSERT_EQ(Open(two), 1u);
        }
        // Opening for the preparation fills the log with the opening messages, so it is emptied
        // here to leave only what the operation itself sends.
        log.clear();
        c.operation();
        EXPECT_EQ(log, c.expected);
        EXPECT_FALSE(gQVLockMessages);
        EXPECT_EQ(gQVScreenLockCount, 0u);
        // Each case must begin closed on card "one". Closing comes first, because changing the
        // card of an open stack would send messages and run the closing work of whichever card the
        // case ended on.
        two->Close();
        EXPECT_TRUE(two->SetCurrentCard(one, false, false));
    }
}

TEST_F(StackOpenTest, AFailingPreOpenCardEndsTheOpen) {
    one->failing = "preOpenCard";
    EXPECT_EQ(Open(two), 0u);
    // The log ends at the failing message itself: plain and plainin get no preOpenControl, and
    // none of the open round is sent.
    EXPECT_EQ(log, (Lines{"preOpenStack one", "preOpenBackground one", "preOpenControl bg",
                          "preOpenControl bgin", "preOpenCard one"}));
    // The stack stays open with its window shown, and nothing stays locked.
    EXPECT_NE(two->GetOpenCount(), 0u);
    EXPECT_TRUE(Window(two)->shown);
    EXPECT_FALSE(gQVLockMessages);
    EXPECT_EQ(gQVScreenLockCount, 0u);
}

// Opening and entering a card, the players' native views go before the pre-open messages and come
// back after them, also when "preOpenCard" fails.
TEST_F(StackOpenTest, PlayersGiveUpTheirViewsWhileACardIsEntered) {
    // Being static, the pointer can be used by the lambda below without a capture, so the lambda
    // can still convert to a plain function pointer. It is set anew from this test's log, since
    // the fixture is built afresh for each test.
    static std::vector<std::string>* views_log = nullptr;
    views_log = &log;
    // The hook writes into the same log as the cards and groups, which makes the place of the
    // views among the messages directly comparable.
    gQVStackPlayerViews = [](QVObject*, bool attach) {
        views_log->push_back(attach ? "attach views" : "detach views");
    };
    // Opening: around the pre-open messages, also when they fail.
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        one->failing = failing ? "preOpenCard" : "";
        log.clear();
        Open(two);
        Lines expected = {"detach views", "preOpenStack one"};
        EXPECT_EQ(Lines(log.begin(), log.begin() + 2), expected);
        auto attached = std::find(log.begin(), log.end(), "attach views");
        ASSERT_NE(attached, log.end());
        // The line just before the views return tells where the pre-open round ended. Without a
        // failure that is its last message, "preOpenControl plainin"; with one it is the failing
        // "preOpenCard one".
        EXPECT_EQ(*(attached - 1), failing ? "preOpenCard one" : "preOpenControl plainin");
        two->Close();
    }
    one->failing.clear();
    ASSERT_EQ(Open(two), 1u);
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        // Starting from card "three", which has no groups, makes the next switch open the
        // backgrounds of card "two" in both rounds, so "preOpenControl bg2" is there to be
        // compared.
        EXPECT_TRUE(two->SetCurrentCard(third, false, false));
        second->failing = failing ? "preOpenCard" : "";
        log.clear();
        EXPECT_EQ(two->SetCurrentCard(second, false, false), !failing);
        // Gives the index of the first such line, or the size of the log when there is none. A
        // missing line would thus pass as the larger side of a comparison, but the chain below is
        // strict and its last index must differ from the size, so together the checks prove that
        // the four lines exist and are in order.
        auto at = [&](const char* line) {
            return std::find(log.begin(), log.end(), line) - log.begin();
        };
        EXPECT_LT(at("preOpenControl bg2"), at("detach views"));
        EXPECT_LT(at("detach views"), at("preOpenCard two"));
        EXPECT_LT(at("preOpenCard two"), at("attach views"));
        EXPECT_NE(at("attach views"), ptrdiff_t(log.size()));
    }
    // The hook is global and would otherwise stay set for later tests, writing through a pointer
    // to a log that is gone.
    gQVStackPlayerViews = nullptr;
    second->failing.clear();
}

TEST_F(StackOpenTest, AFailedReopenPutsBackLockMessagesAndTheGlobals) {
    ASSERT_EQ(Open(two), 1u);
    one->failing = "preOpenCard";
    gQVSuppressErrors = 0;
    // As a modeless stack the reopen resets the per-execution globals, so its messages run.
    EXPECT_EQ(Open(two, 3), 0u);
    EXPECT_FALSE(gQVLockMessages);
    EXPECT_EQ(gQVScreenLockCount, 0u);
    one->failing.clear();
    log.clear();
    // Later messages still reach scripts.
    EXPECT_TRUE(two->SetCurrentCard(third, false, false));
    EXPECT_FALSE(log.empty());
}

TEST_F(StackOpenTest, AHandlerThatGoesElsewhere) {
    // During the pre-open messages: the open goes on with the new card.
    one->going_on = "preOpenStack";
    one->going_to = third;
    EXPECT_EQ(Open(two), 1u);
    EXPECT_EQ(two->GetCurrentCard(), third);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "preOpenStack one");
    EXPECT_EQ(log.back(), "openCard three");
    EXPECT_EQ(std::count(log.begin(), log.end(), "preOpenCard one"), 0);

    // During "closeCard" of a switch: the switch ends with true on that card.
    third->going_on = "closeCard";
    third->going_to = one;
    log.clear();
    // The outer call asks for "two", but the closeCard handler of "three" goes to "one" first. The
    // outer switch notices that and gives up its own target, so true here does not mean that the
    // requested card is current.
    EXPECT_TRUE(two->SetCurrentCard(second, false, false));
    EXPECT_EQ(two->GetCurrentCard(), one);
    EXPECT_EQ(std::count(log.begin(), log.end(), "preOpenCard two"), 0);
}

TEST_F(StackOpenTest, AFailingCloseCardKeepsTheCard) {
    ASSERT_EQ(Open(two), 1u);
    one->failing = "closeCard";
    log.clear();
    EXPECT_FALSE(two->SetCurrentCard(second, false, false));
    EXPECT_EQ(two->GetCurrentCard(), one);
    // The controls outside the background were already told to close before the card was asked,
    // and they are not opened again. Nothing follows the failing message, not even focusOut.
    EXPECT_EQ(log.back(), "closeCard one");
    EXPECT_FALSE(gQVLockMessages);
}

TEST_F(StackOpenTest, ModesAndPlacement) {
    struct Case {
        const char* what;
        uint32_t mode;
        // Changes how the given rectangle is used. For a popup, 1 takes it as it stands, while 0
        // goes by the mouse and keeps the stack's own size; the drawer is tested with 5, on the
        // right of its parent.
        uint32_t position_kind;
        QVRectangle stack_rect;
        QVRectangle given;
        QVRectangle expected;
        // Read after OpenInMode returns. For the modal stack that call returns once the stack has
        // been closed, so its mode is back to 0; the others are still open and show the mode asked
        // for.
        uint32_t expected_mode;
    };
    // Worked from the numbers: modal is centred, (1024 - 200) / 2 = 412 and (768 - 100) / 2 = 334.
    // Option is centred across the given rectangle, 100 + 40 - 50 = 90, with its top at half
    // height, 200 + 10 = 210. Pulldown starts under it, 100 + 20 = 120; the one of height 900 is
    // cut to 752 and moved up to 8. Cascade starts 4 inside the right edge and 4 above the top,
    // 180 - 4 = 176 and 96. The drawer is 18 beyond the right edge at 400 and centred in height,
    // 100 + (200 - 50) / 2 = 175.
    const Case cases[] = {
        {"modal, centred", 5, 0, {0, 0, 200, 100}, {0, 0, 1024, 768}, {412, 334, 200, 100}, 0},
        {"popup at the given rectangle",
         8,
         1,
         {0, 0, 100, 50},
         {300, 300, 120, 60},
         {300, 300, 120, 60},
         8},
        {"popup at the mouse", 8, 0, {500, 500, 100, 50}, {300, 300, 120, 60}, {8, 16, 100, 50}, 8},
        {"option", 9, 0, {0, 0, 100, 50}, {100, 200, 80, 20}, {90, 210, 100, 50}, 9},
        {"pulldown", 7, 0, {0, 0, 100, 50}, {100, 100, 80, 20}, {100, 120, 100, 50}, 7},
        {"pulldown taller than the screen",
         7,
         0,
         {0, 0, 100, 900},
         {100, 100, 80, 20},
         {100, 8, 100, 752},
         7},
        {"cascade", 10, 0, {0, 0, 100, 50}, {100, 100, 80, 20}, {176, 96, 100, 50}, 10},
        {"drawer to the right",
         13,
         5,
         {0, 0, 100, 50},
         {100, 100, 300, 200},
         {418, 175, 100, 50},
         13},
    };
    for (const Case& c : cases) {
#if defined(_WIN32)
        // The Windows display reads the system's pointer, which the test does not place.
        if (c.mode == 8) continue;
#endif
        SCOPED_TRACE(c.what);
        // A new stack for each case, so no window or rectangle from an earlier case influences the
        // placement.
        QVStack* placed = NewMainStack("placed");
        AddCard(placed, "only");
        // The rectangle as a stack file gives it: not one set since a window was made.
        placed->QVObject::SetRect(c.stack_rect);
        if (c.mode == 5) {
            // The modal wait ends when a timed message closes the stack.
            auto card = AddCard<LogCard>(placed, "closer");
            EXPECT_TRUE(placed->SetCurrentCard(card, false, false));
            card->closing_on = "closeIt";
            // Has to be queued before the open, because a modal OpenInMode does not return until
            // the stack is closed. A failure ends the test here, as the open would otherwise wait
            // for a message that never comes.
            ASSERT_TRUE(gQVDisplay->ReplacePendingMessage(card, QVNAME("closeIt"), 0));
        }
        // The drawer is placed against its parent, so the parent stack gets the given rectangle as
        // its own; the other modes work from the rectangle passed in.
        QVStack* parent = c.mode == 13 ? stack : nullptr;
        if (parent != nullptr) parent->SetRect(c.given);
        EXPECT_EQ(placed->OpenInMode(c.given, c.mode, parent, c.position_kind, 0), 1u);
        QVRectangle r = placed->GetRect();
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
        EXPECT_EQ(placed->GetMode(), c.expected_mode);
        placed->Close();
    }
}

TEST_F(StackOpenTest, CantModifyOpensLocked) {
    two->SetFlags(true, kQVStackFlagCantModify);
    ASSERT_EQ(Open(two, 1), 1u);
    // Asked for mode 1, the editable one, the stack ends in mode 2 because cantModify is set.
    EXPECT_EQ(two->GetMode(), 2u);
    two->Close();
    // Asked for its own mode, a closed stack of style 2 opens as a palette.
    two->SetFlags(true, 2);
    ASSERT_EQ(Open(two, kQVStackModeOwn), 1u);
    EXPECT_EQ(two->GetMode(), 4u);
}

TEST_F(StackOpenTest, TheWindowAcrossCloseAndReopen) {
    ASSERT_EQ(Open(two), 1u);
    EXPECT_TRUE(Window(two)->shown);
    two->Close();
    // Without destroyWindow the hidden window waits for the next open.
    ASSERT_TRUE(two->HasWindow());
    EXPECT_FALSE(Window(two)->shown);
    // Being open and having a window are separate states: a closed stack leaves the list of open
    // stacks even while it keeps its hidden window.
    EXPECT_FALSE(gQVOpenStacks->Contains(two));
    ASSERT_EQ(Open(two), 1u);
    EXPECT_TRUE(Window(two)->shown);
    two->SetFlags(true, kQVStackFlagDestroyWindow);
    two->Close();
    EXPECT_FALSE(two->HasWindow());
    // The first main stack keeps its window whatever destroyWindow says.
    AddCard(stack, "main card");
    stack->SetFlags(true, kQVStackFlagDestroyWindow);
    ASSERT_EQ(Open(stack), 1u);
    stack->Close();
    EXPECT_TRUE(stack->HasWindow());
}

// A display that puts a window the system may place somewhere of its own.
class PlacingDisplay : public QVDisplay {
public:
    // Lets the base display make the window and then overwrites the position in its record when
    // the request leaves the placing to the system. The stack has to read the rectangle back from
    // the window afterwards to know where it is.
    QVWindow* CreateStackWindow(const QVStackWindowRequest& request) override {
        QVWindow* window = QVDisplay::CreateStackWindow(request);
        system_placed.push_back(request.system_places);
        if (window != nullptr && request.system_places) {
            window->rect.x = 333;
            window->rect.y = 222;
        }
        return window;
    }
    // One entry for each window asked for, so the length also tells whether an open made a new
    // window or used the hidden one again.
    std::vector<bool> system_placed;
};

TEST_F(StackOpenTest, IgnoringMouseEventsReachesTheWindow) {
    constexpr uint32_t kIgnoreMouseEvents = 48;
    ASSERT_EQ(Set(two, kIgnoreMouseEvents, "true"), "");
    // The property was set while there was no window, so the stack itself has to remember it and
    // hand it over when the window is made.
    ASSERT_EQ(Open(two), 1u);
    EXPECT_TRUE(Window(two)->ignores_mouse);
    ASSERT_EQ(Set(two, kIgnoreMouseEvents, "false"), "");
    EXPECT_FALSE(Window(two)->ignores_mouse);
    ASSERT_EQ(Set(two, kIgnoreMouseEvents, "true"), "");
    EXPECT_TRUE(Window(two)->ignores_mouse);
    // The hidden window of a closed stack follows too, and shows so at the next open.
    two->Close();
    ASSERT_TRUE(two->HasWindow());
    ASSERT_EQ(Set(two, kIgnoreMouseEvents, "false"), "");
    ASSERT_EQ(Open(two), 1u);
    EXPECT_FALSE(Window(two)->ignores_mouse);
    EXPECT_EQ(Get(two, kIgnoreMouseEvents), "false");
}

TEST_F(StackOpenTest, TheSystemPlacesAStackNobodyMoved) {
    PlacingDisplay display;
    QVDisplay* neutral = gQVDisplay;
    gQVDisplay = &display;
    // Runs at the end of the test, also after a failed assertion, and before display is destroyed,
    // since it was declared later. The stack is closed while its own display is still current;
    // only then does the global go back, so that it does not point to a dead local object.
    QVScopeExit restore([&] {
        two->Close();
        gQVDisplay = neutral;
    });
    two->SetFlags(true, kQVStackFlagWindowManagerPlace);
    ASSERT_EQ(Open(two), 1u);
    ASSERT_EQ(display.system_placed, std::vector<bool>{true});
    EXPECT_EQ(two->GetRect().x, 333);
    EXPECT_EQ(two->GetRect().y, 222);
    EXPECT_EQ(Window(two)->rect.x, 333);
    // With destroyWindow the close removes the window, so the next open has to ask the display for
    // a new one. A hidden window would be reused and leave system_placed without a second entry.
    two->SetFlags(true, kQVStackFlagDestroyWindow);
    two->Close();
    // Moved by a script, it keeps its place.
    two->SetRect({40, 50, 200, 100});
    ASSERT_EQ(Open(two), 1u);
    EXPECT_EQ(display.system_placed, (std::vector<bool>{true, false}));
    EXPECT_EQ(two->GetRect().x, 40);
    EXPECT_EQ(two->GetRect().y, 50);
    two->Close();
    // Without windowManagerPlace the rectangle places it.
    two->SetFlags(false, kQVStackFlagWindowManagerPlace);
    ASSERT_EQ(Open(two), 1u);
    EXPECT_EQ(display.system_placed, (std::vector<bool>{true, false, false}));
}

TEST_F(StackOpenTest, Titles) {
    struct Case {
        const char* what;
        uint32_t mode;
        bool one_card;
        const char* expected;
    };
    // The card number appears just for a stack with more than one card, and the star marks an
    // editable stack, mode 1. Card "two" as number 2 of three thus gives "Two (2) *" in mode 1 and
    // "Two (2)" in mode 2.
    const Case cases[] = {
        {"editable, second of three cards", 1, false, "Two (2) *"},
        {"locked, second of three cards", 2, false, "Two (2)"},
        {"editable, one card", 1, true, "Single *"},
        {"locked, one card", 2, true, "Single"},
    };
    QVStack* single = NewMainStack("Single");
    AddCard(single, "only");
    EXPECT_TRUE(two->SetCurrentCard(second, false, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVStack* which = c.one_card ? single : two;
        ASSERT_EQ(Open(which, c.mode), 1u);
        which->UpdateWindowTitle();
        EXPECT_EQ(Plain(which->GetShownTitle()), c.expected);
        EXPECT_EQ(Plain(Window(which)->title), c.expected);
        which->Close();
    }
    // Moving the current card shows its new number.
    ASSERT_EQ(Open(two, 1), 1u);
    two->UpdateWindowTitle();
    // The card stays current but becomes number 3. The title follows when the pending updates are
    // applied, without another direct call to UpdateWindowTitle.
    two->MoveCard(second, 3);
    two->ApplyUpdates();
    EXPECT_EQ(Plain(Window(two)->title), "Two (3) *");
    two->Close();
}

// Locking and unlocking an open top-level stack reaches its window: the mode it knows, the
// title without and with its editing mark, and the browse cursor in place of the tool's.
TEST_F(StackOpenTest, CantModifyReachesTheWindow) {
    EXPECT_TRUE(two->SetCurrentCard(second, false, false));
    ASSERT_EQ(Open(two, 1), 1u);
    gQVCurrentTool = 16;
    two->ResetCursor(true);
    // The cursor of the editable stack under tool 16 is the point of comparison: locking must
    // replace it with the hand, and unlocking must bring this same one back.
    QVCursor* pointer = Window(two)->cursor;
    QVRedrawUpdateStacks();
    EXPECT_EQ(Plain(Window(two)->title), "Two (2) *");
    struct Step {
        const char* script;
        uint32_t mode;
        const char* title;
        bool browse_cursor;
    } steps[] = {
        {"set the cantModify of stack \"Two\" to true", 2, "Two (2)", true},
        {"set the cantModify of stack \"Two\" to false", 1, "Two (2) *", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.script);
        EXPECT_EQ(RunForErrorCodes(two, step.script), "");
        // The script changes the stack, while the title reaches the window with the redraw update,
        // so the window is checked after it.
        QVRedrawUpdateStacks();
        EXPECT_EQ(two->GetMode(), step.mode);
        EXPECT_EQ(Window(two)->mode, step.mode);
        EXPECT_EQ(Plain(Window(two)->title), step.title);
        EXPECT_EQ(Window(two)->cursor == pointer, !step.browse_cursor);
        if (step.browse_cursor) {
            EXPECT_EQ(Window(two)->cursor, gQVDisplay->GetStandardCursor(kQVCursorHand));
        }
    }
    gQVCurrentTool = 1;
    // A palette keeps its mode.
    two->Close();
    // The window was closed in mode 1 and the flag set from script below acts on an open palette,
    // where locking has no second mode to go to.
    ASSERT_EQ(Open(two, 4), 1u);
    EXPECT_EQ(RunForErrorCodes(two, "set the cantModify of stack \"Two\" to true"), "");
    EXPECT_EQ(Window(two)->mode, 4u);
    two->Close();
}

TEST_F(StackOpenTest, BlendLevelAsAlpha) {
    ASSERT_EQ(Open(two), 1u);
    QVExecContext context;
    two->SetBlendLevel(context, 50);
    two->ApplyUpdates();
    // A blend level of 50 leaves an opacity of 50, and 50 * 255 / 100 = 127.5 is cut to 127. In
    // the same way 20 leaves 80 and gives 204, and 1 leaves 99 and gives 252.45, cut to 252.
    EXPECT_EQ(Window(two)->alpha, 127);
    EXPECT_EQ(two->GetAppliedOpacity(), 50);
    // The alpha is what the blend level leaves of the opacity.
    struct Case {
        uint32_t blend;
        uint8_t alpha;
    };
    for (const Case& c : {Case{20, 204}, Case{100, 0}, Case{0, 255}, Case{1, 252}}) {
        two->SetBlendLevel(context, c.blend);
        // Setting the blend level alone is not enough to compare: the window's alpha is brought up
        // to date when the updates are applied.
        two->ApplyUpdates();
        EXPECT_EQ(Window(two)->alpha, c.alpha) << c.blend;
    }
}

TEST_F(StackOpenTest, QueueingForDestruction) {
    two->SetFlags(true, kQVStackFlagDestroyStack);
    QVStack* sub = nullptr;
    ASSERT_TRUE(QVStackCreate(sub));
    EXPECT_TRUE(sub->SetNameCString("Sub"));
    two->AppendSubstack(sub);
    AddCard(sub, "sub card");
    // While the substack is open nothing is queued.
    ASSERT_EQ(Open(sub), 1u);
    // Asked through the substack, the answer concerns its main stack, which carries the
    // destroyStack flag. An open substack is enough to hold it back, although the main stack
    // itself is closed.
    QVStackQueueDestroyIfClosed(sub);
    EXPECT_FALSE(gQVStacksToDestroy->Contains(two));
    sub->Close();
    // Closed, the substack queues its main stack, once.
    QVStackQueueDestroyIfClosed(sub);
    QVStackQueueDestroyIfClosed(sub);
    EXPECT_TRUE(gQVStacksToDestroy->Contains(two));
    EXPECT_FALSE(gQVStacksToDestroy->Contains(sub));
    // The first main stack is never queued.
    stack->SetFlags(true, kQVStackFlagDestroyStack);
    QVStackQueueDestroyIfClosed(stack);
    EXPECT_FALSE(gQVStacksToDestroy->Contains(stack));
    // The handle outlives the stack because of the extra reference, so it can still be asked after
    // the deletion; it is released at the end to balance that. The pointer two must not be used
    // after the pool is drained.
    QVObjectHandle* handle = two->GetHandle();
    handle->Retain();
    gQVStacksToDestroy->DestroyAll();
    EXPECT_TRUE(gQVStacksToDestroy->IsEmpty());
    QVDeletionPoolDrain();
    EXPECT_FALSE(handle->IsValid());
    handle->Release();
}

TEST_F(StackOpenTest, ShowingCards) {
    ASSERT_EQ(Open(two), 1u);
    // A count of 0 goes nowhere; the walk wraps around the cards.
    EXPECT_TRUE(two->ShowCards(0));
    EXPECT_EQ(two->GetCurrentCard(), one);
    // From "one" the four steps are "two", "three", "one", "two", so the walk passes the end once
    // and stops on "two".
    EXPECT_TRUE(two->ShowCards(4));
    EXPECT_EQ(two->GetCurrentCard(), second);
    // Only marked cards count while marked-only is set, which the walk keeps.
    third->SetFlags(true, kQVCardFlagMarked);
    two->SetMarkedCardsOnly();
    // Card "three" is the one marked card, so both steps land on it, the second by going round the
    // whole stack.
    EXPECT_TRUE(two->ShowCards(2));
    EXPECT_EQ(two->GetCurrentCard(), third);
    EXPECT_NE(two->GetState() & kQVStackStateMarkedCardsOnly, 0u);
    two->ClearMarkedCardsOnly();
}

TEST_F(StackOpenTest, UnderTheMouseTheNewCardIsEntered) {
    ASSERT_EQ(Open(two), 1u);
    // With the pointer over the stack, the switch has to tell the new card that the mouse is in
    // it, and this comes after the opening messages. With no mouse stack, as set further down, no
    // such message is sent.
    gQVDisplay->SetMouseStackAndLocation(two, {5, 5});
    log.clear();
    EXPECT_TRUE(two->SetCurrentCard(third, true, false));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "mouseEnter three");
    gQVDisplay->SetMouseStackAndLocation(nullptr, {0, 0});
    log.clear();
    EXPECT_TRUE(two->SetCurrentCard(one, true, false));
    EXPECT_EQ(std::count(log.begin(), log.end(), "mouseEnter one"), 0);
}

TEST_F(StackOpenTest, UpAndDownGoThroughTheRecentCards) {
    ASSERT_EQ(Open(two), 1u);
    ASSERT_TRUE(two->SetCurrentCard(second, true, false));
    ASSERT_TRUE(two->SetCurrentCard(third, true, false));
    constexpr uint32_t kUp = 0xFF52, kDown = 0xFF54;
    // The recent cards are "one", "two", "three" with the last one current. Up steps back to "two"
    // and "one", Down forward to "two". With modifier 2 the keys go to the ends, Down to "three"
    // and Up to "one", and a plain Up from the oldest wraps to "three". Moving this way must not
    // add to the list, or the later steps would land elsewhere.
    struct Case {
        uint32_t key;
        uint16_t modifiers;
        QVCard* card;
    } cases[] = {
        {kUp, 0, second},  {kUp, 0, one}, {kDown, 0, second},
        {kDown, 2, third}, {kUp, 2, one}, {kUp, 0, third},
    };
    uint32_t saved = gQVModifierState;
    for (const Case& c : cases) {
        // KeyDown takes no modifiers as an argument but reads them from this global, which is why
        // it is saved before the loop and put back at the end.
        gQVModifierState = c.modifiers;
        EXPECT_TRUE(two->KeyDown(kQVEmptyString, c.key));
        EXPECT_EQ(two->GetCurrentCard(), c.card) << c.key << " " << c.modifiers;
    }
    gQVModifierState = 0;
    // Neither in a menu nor without navigation arrows.
    gQVNavigationArrows = false;
    // False means the key was not used, and the current card is still "three" afterwards.
    EXPECT_FALSE(two->KeyDown(kQVEmptyString, kUp));
    gQVNavigationArrows = true;
    EXPECT_EQ(two->GetCurrentCard(), third);
    gQVModifierState = saved;
}

TEST_F(StackOpenTest, ActivationIconsAndTheMouse) {
    ASSERT_EQ(Open(two), 1u);
    // The handler has to be in the script before the stack gets the focus, since that is the
    // moment when idle is queued for the card.
    one->SetScriptString(QVSTR("on idle\nend idle\n"));
    uint32_t pending = gQVDisplay->GetPendingCount();
    // The cases are not independent: they run in this order on one open stack, and each starts
    // from the state the one before left. The first focus gives no resumeStack, as nothing was
    // suspended yet; the repeated calls show that a state already reached sends nothing.
    struct Case {
        const char* what;
        std::function<void()> operation;
        Lines expected;
    } cases[] = {
        // No control of the card takes the focus: the card is told itself.
        {"focus", [this] { two->KeyFocusIn(); }, {"focusIn one"}},
        {"focus again", [this] { two->KeyFocusIn(); }, {}},
        {"suspended", [this] { two->KeyFocusOut(); }, {"suspendStack one", "focusOut one"}},
        {"resumed", [this] { two->KeyFocusIn(); }, {"resumeStack one", "focusIn one"}},
        {"iconified", [this] { two->Iconify(); }, {"iconifyStack one"}},
        {"iconified again", [this] { two->Iconify(); }, {}},
        {"uniconified", [this] { two->Uniconify(); }, {"uniconifyStack one"}},
        {"uniconified again", [this] { two->Uniconify(); }, {}},
        {"the mouse enters",
         [this] { EXPECT_EQ(two->MouseEnterWindow(), kQVExecStatusNotHandled); },
         {"mouseEnter one"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        c.operation();
        EXPECT_EQ(log, c.expected);
    }
    // The count went up and down again with the one pair that had an effect. Had the repeated
    // calls been counted, it would still have to balance here.
    EXPECT_EQ(gQVIconicStacks, 0u);
    EXPECT_NE(two->GetState() & kQVStackStateTitleInvalid, 0u);
    // The mouse entering gave the window the tool's cursor.
    EXPECT_EQ(Window(two)->cursor, two->GetToolCursor());
    EXPECT_NE(Window(two)->cursor, nullptr);
    // The card's idle handler was queued once for it when the stack took the focus.
    uint32_t idles = 0;
    // Other messages may be waiting as well, so the idles of this card are picked out by object
    // and name. The stack took the focus twice, at first and when resumed, and still there must be
    // exactly one.
    for (uint32_t i = 0; i < gQVDisplay->GetPendingCount(); ++i) {
        QVPendingMessage message = gQVDisplay->GetPending(i);
        if (message.object != nullptr && message.object->Get() == one &&
            message.message == QVNAME("idle"))
            idles += 1;
    }
    EXPECT_EQ(idles, 1u);
    EXPECT_GE(gQVDisplay->GetPendingCount(), pending + 1);
    uint32_t raised = Window(two)->raise_count;
    two->RaiseWindow();
    EXPECT_EQ(Window(two)->raise_count, raised + 1);
}

TEST_F(StackOpenTest, TheMenubarOfTheFocusedStack) {
    ASSERT_EQ(Open(two), 1u);
    // The menubar is given by the name of a group, which is looked up when the stack takes the
    // focus; the result is held in gQVMenubar as a handle.
    two->SetMenubarName(QVNAME("bg"));
    two->KeyFocusIn();
    ASSERT_NE(gQVMenubar, nullptr);
    EXPECT_EQ(gQVMenubar->Get(), bg);
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<void()> undo;
        // Whether bg is still the menubar after the change. False does not say what took its
        // place: it may be another group or nothing at all, and the check below allows for both.
        bool kept;
    } cases[] = {
        {"no name", [this] { two->SetMenubarName(nullptr); },
         [this] { two->SetMenubarName(QVNAME("bg")); }, false},
        {"a name of no group", [this] { two->SetMenubarName(QVNAME("nothing")); },
         [this] { two->SetMenubarName(QVNAME("bg")); }, false},
        {"menus edited", [this] { two->SetStateFlags(true, kQVStackStateEditMenus); },
         [this] { two->SetStateFlags(false, kQVStackStateEditMenus); }, false},
        {"another tool with a default menubar",
         [this] {
             gQVCurrentTool = 16;
             QVObjectHandleAssign(gQVDefaultMenubar, plain);
         },
         [] {
             gQVCurrentTool = 1;
             QVObjectHandleClear(gQVDefaultMenubar);
         },
         false},
        // The display made the stack's menubar the default one when the default was gone.
        {"another tool alone",
         [] {
             gQVCurrentTool = 16;
             QVObjectHandleClear(gQVDefaultMenubar);
         },
         [] { gQVCurrentTool = 1; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        two->UpdateMenubar();
        EXPECT_EQ(gQVMenubar != nullptr && gQVMenubar->Get() == bg, c.kept);
        // Undoing the change and updating again must bring bg back, which also gives the next case
        // the same starting point.
        c.undo();
        two->UpdateMenubar();
        EXPECT_EQ(gQVMenubar->Get(), bg);
    }
    // Locked menus and a stack without focus change nothing.
    gQVLockMenus = true;
    // The name stays null to the end of the test. With the lock off and the focus held, this would
    // drop bg, as in the "no name" case, so first the lock and then the lost focus is what keeps
    // it.
    two->SetMenubarName(nullptr);
    two->UpdateMenubar();
    EXPECT_EQ(gQVMenubar->Get(), bg);
    gQVLockMenus = false;
    two->KeyFocusOut();
    two->UpdateMenubar();
    EXPECT_EQ(gQVMenubar->Get(), bg);
}

// A group of the default stack by name, or any group a reference names; anything else is 455
// and keeps the group set before.
TEST_F(StackOpenTest, TheDefaultMenubarIsAGroup) {
    // A bare name such as "bg" is looked up in the default stack, so that has to be the one
    // holding the groups.
    QVObjectHandleAssign(gQVDefaultStack, two);
    QVObject* bg2 = nullptr;
    // Layers count from 1, and a null control marks the end, so the walk stops at the group or
    // after the last layer. The group is found by name because the fixture keeps no pointer to
    // bg2.
    for (uint32_t layer = 1; bg2 == nullptr && second->GetControlByLayer(layer) != nullptr; ++layer)
        if (Name(second->GetControlByLayer(layer)) == "bg2") bg2 = second->GetControlByLayer(layer);
    ASSERT_NE(bg2, nullptr);
    // Each value as a script expression, then the group held afterwards.
    const struct {
        const char* value;
        const char* errors;
        QVObject* group;
    } cases[] = {
        {"\"plain\"", "", plain},
        {"\"bg\"", "", bg},
        {"\"no such group\"", "455 535 ", bg},
        {"\"card\" && quote & \"two\" & quote", "455 535 ", bg},
        {"\"group\" && quote & \"bg2\" & quote && \"of card\" && quote & \"two\" & quote", "", bg2},
        {"empty", "455 535 ", bg2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string script = std::string("global gOut\nset the defaultMenubar to ") + c.value +
                             "\nput the defaultMenubar into gOut";
        EXPECT_EQ(RunForErrorCodes(one, script), c.errors);
        ASSERT_NE(gQVDefaultMenubar, nullptr);
        EXPECT_EQ(gQVDefaultMenubar->Get(), c.group);
        // After an error the script does not get as far as filling gOut, so the text is compared
        // for the successful rows alone. Reading the property back gives the group's long name,
        // whatever form it was set with.
        if (c.errors[0] == 0) {
            EXPECT_EQ(GlobalText("gOut"), Get(c.group, kQVPropertyLongName));
        }
    }
}

TEST_F(StackOpenTest, FocusingAnObject) {
    ASSERT_EQ(Open(two), 1u);
    two->FocusObject(plain);
    // The focus is remembered by the card, not by the stack, and the window of the stack takes the
    // display's focus along with it.
    QVObjectPointer* focused = one->GetFocusedPointer();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->Get(), plain);
    EXPECT_EQ(gQVDisplay->GetFocusedWindow(), Window(two));
    // An object the card does not show takes no focus.
    QVGroup* elsewhere = Group(third, "elsewhere", false);
    two->FocusObject(elsewhere);
    EXPECT_EQ(one->GetFocusedPointer()->Get(), plain);
    // Takes the focus off the group again, so the card does not keep pointing to it when the test
    // ends.
    one->SetFocusPointers(nullptr, nullptr, nullptr);
}

TEST_F(StackOpenTest, RecreatingTheWindow) {
    ASSERT_EQ(Open(two), 1u);
    two->SetFlags(true, 1);  // modeless
    // The flag set above is read when the window is made anew, which turns the open stack from
    // mode 1 into mode 3. The new window has to be shown at once, and its title still has to be
    // written.
    two->RecreateWindow();
    ASSERT_TRUE(two->HasWindow());
    EXPECT_EQ(two->GetMode(), 3u);
    EXPECT_TRUE(Window(two)->shown);
    EXPECT_NE(two->GetState() & kQVStackStateTitleInvalid, 0u);
    EXPECT_EQ(gQVScreenLockCount, 0u);
    two->SetFlags(false, 1);
}

TEST_F(StackOpenTest, TakingOverAWindow) {
    QVStack* other = NewMainStack("Other");
    auto card = AddCard<LogCard>(other, "o");
    // The card of the taking stack writes to the same log, so the exact list further down also
    // shows that it gets no opening messages from the take-over.
    card->log = &log;
    ASSERT_EQ(Open(two), 1u);
    QVWindow* window = Window(two);
    QVRectangle rect = two->GetRect();
    // A failing close message keeps the window where it is.
    one->failing = "closeCard";
    log.clear();
    EXPECT_FALSE(other->TakeOverWindow(two));
    EXPECT_EQ(Window(two), window);
    one->failing.clear();
    log.clear();
    EXPECT_TRUE(other->TakeOverWindow(two));
    EXPECT_EQ(log, (Lines{"closeControl plainin", "closeControl plain", "closeCard one",
                          "closeControl bgin", "closeControl bg", "closeBackground one",
                          "closeStack one"}));
    // The window record itself changes hands and no new one is made, and with it go the mode and
    // the size. The stack that gave it up is closed, mode 0, and has no window left.
    EXPECT_EQ(Window(other), window);
    EXPECT_FALSE(two->HasWindow());
    EXPECT_EQ(other->GetMode(), 1u);
    EXPECT_EQ(two->GetMode(), 0u);
    EXPECT_EQ(other->GetRect().width, rect.width);
    // The stack lets go of the window before it is deleted, so it does not keep a pointer to a
    // record that is gone.
    other->SetWindow(nullptr);
    gQVDisplay->DeleteWindow(window);
}

}  // namespace
