// The tool in effect and the cursor of a stack's window.
#include <gtest/gtest.h>

#include "engine/exec/engine_settings.h"
#include "engine/exec/watch_cursor.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/platform/cursors.h"
#include "engine/platform/display.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Opens one stack with one card in a chosen mode. The tool, the watch flag and the script, default
// and text cursors are globals that the tests set directly, so each test must leave them as it
// found them.
class StackCursorsTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        doc = NewMainStack("Doc");
        card = AddCard(doc, "one");
    }
    // Some tests point the global cursors at local variables, so those pointers must be dropped
    // before another test can use them.
    void TearDown() override {
        gQVCurrentTool = 1;
        gQVWatchCursor = false;
        QVCursorStateReset();
        CardTest::TearDown();
    }
    void Open(uint32_t mode) {
        ASSERT_EQ(doc->OpenInMode({100, 100, 300, 200}, mode, nullptr, 0, 0), 1u);
    }
    QVWindow* Window() { return static_cast<QVWindow*>(doc->GetWindowRecord()); }
    // A missing cursor becomes 999, which no case expects, so it fails the comparison instead of
    // crashing on a null pointer.
    uint32_t ToolCursor() {
        QVCursor* cursor = doc->GetToolCursor();
        return cursor != nullptr ? cursor->index : 999;
    }

    QVStack* doc = nullptr;
    QVCard* card = nullptr;
};

TEST_F(StackCursorsTest, EffectiveTool) {
    QVGroup* group = Place(card, new QVGroup, "g");
    QVButton* inside = PlaceIn(group, new QVButton, "inside", doc);
    QVButton* alone = Place(card, new QVButton, "alone");
    // The flag is set on the group and not on the button inside, so the tool lookup has to
    // consider the object's owner: the pointer gives 1 over "inside" but 16 over "alone".
    group->SetExtraFlags(true, kQVObjectExtraCantSelect);
    struct Case {
        const char* what;
        uint32_t mode;
        uint32_t tool;
        QVObject* object;
        uint32_t expected;
    };
    const Case cases[] = {
        {"help in a palette", 4, 10, alone, 10},
        {"pointer in a palette is browse", 4, 16, alone, 1},
        {"brush in a palette is browse", 4, 2, alone, 1},
        {"pointer over a selectable control", 1, 16, alone, 16},
        {"pointer inside a cantSelect group", 1, 16, inside, 1},
        {"pointer over nothing", 1, 16, nullptr, 1},
        {"brush stays", 1, 2, inside, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.mode);
        gQVCurrentTool = c.tool;
        EXPECT_EQ(doc->GetEffectiveTool(c.object), c.expected);
        // Closed after each case, so that the next one opens in its own mode.
        doc->Close();
    }
    // The stack is closed now: the same tool and control that gave 16 in mode 1 give browse.
    gQVCurrentTool = 16;
    EXPECT_EQ(doc->GetEffectiveTool(alone), 1u);
}

TEST_F(StackCursorsTest, ToolCursors) {
    Open(1);
    // The index 100 is expected in just one row, so it shows clearly when the default cursor was
    // chosen.
    QVCursor made{100, false};
    struct Case {
        uint32_t tool;
        int16_t text_requests;
        bool default_set;
        uint32_t expected;
    };
    // The last rows fix the order of choice for tool 1: text requests give 9 even with a default
    // cursor set, and without requests the default gives 100. Tool 25 ignores both and keeps 3.
    // The unknown tool 40 falls back to 8, like browse.
    const Case cases[] = {
        {2, 0, false, 2},   {3, 0, false, 5},   {6, 0, false, 12}, {7, 0, false, 4},
        {10, 0, false, 15}, {15, 0, false, 11}, {16, 0, false, 1}, {25, 0, false, 3},
        {4, 0, false, 13},  {26, 0, false, 13}, {1, 0, false, 8},  {23, 0, false, 8},
        {1, 2, true, 9},    {1, 0, true, 100},  {40, 0, false, 8}, {25, 3, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tool " << c.tool << " text " << c.text_requests
                                        << " default " << c.default_set);
        gQVCurrentTool = c.tool;
        gQVTextCursorCount = c.text_requests;
        // The pointer is set in every row, so the flag alone decides: tool 1 without it still
        // gives 8.
        gQVDefaultCursor = &made;
        gQVDefaultCursorSet = c.default_set;
        EXPECT_EQ(ToolCursor(), c.expected);
    }
    // Outside mode 1 every tool but help is browse.
    QVCursorStateReset();
    doc->Close();
    Open(4);
    gQVCurrentTool = 2;
    EXPECT_EQ(ToolCursor(), 8u);
}

TEST_F(StackCursorsTest, SettingTheCursor) {
    QVCursor* arrow = gQVDisplay->GetStandardCursor(kQVCursorArrow);
    // Without a window nothing is applied.
    doc->SetCursor(arrow, true);
    EXPECT_EQ(doc->GetCursor(), nullptr);
    Open(1);
    QVWindow* window = Window();
    // Opening may already have applied a cursor, so the counts are compared with this value and
    // not with zero.
    uint32_t applied = window->cursor_applications;
    doc->SetCursor(arrow, false);
    EXPECT_EQ(window->cursor, arrow);
    EXPECT_EQ(window->cursor_applications, applied + 1);
    // Unchanged: applied again only when forced.
    doc->SetCursor(arrow, false);
    EXPECT_EQ(window->cursor_applications, applied + 1);
    doc->SetCursor(arrow, true);
    EXPECT_EQ(window->cursor_applications, applied + 2);
    // A script cursor wins over the one given, the watch over both.
    QVCursor script{200, false};
    // The arrow is still the one passed in, but the window ends up with the script cursor.
    gQVScriptCursor = &script;
    doc->SetCursor(arrow, false);
    EXPECT_EQ(window->cursor, &script);
    gQVWatchCursor = true;
    // A tool with a cursor of its own shows where ResetCursor gets its choice: the watch hides it
    // now, and index 2 appears once watch and script cursor are gone.
    gQVCurrentTool = 2;
    doc->ResetCursor(false);
    EXPECT_EQ(window->cursor->index, uint32_t(kQVCursorWatch));
    gQVWatchCursor = false;
    gQVScriptCursor = nullptr;
    doc->ResetCursor(false);
    EXPECT_EQ(window->cursor->index, 2u);
}

TEST_F(StackCursorsTest, TextCursorRequests) {
    // A closed stack counts nothing.
    doc->RaiseTextCursorCount();
    EXPECT_EQ(gQVTextCursorCount, 0);
    Open(1);
    doc->RaiseTextCursorCount();
    doc->RaiseTextCursorCount();
    EXPECT_EQ(gQVTextCursorCount, 2);
    EXPECT_EQ(Window()->cursor->index, uint32_t(kQVCursorIBeam));
    uint32_t applied = Window()->cursor_applications;
    // The I-beam is applied again although it has not changed, and it still shows after one
    // refresh against two requests.
    doc->RefreshCursor();
    EXPECT_EQ(Window()->cursor->index, uint32_t(kQVCursorIBeam));
    EXPECT_EQ(Window()->cursor_applications, applied + 1);
    doc->RefreshCursor();
    // Three refreshes have now met two requests; the count stops at 0 instead of going negative,
    // and the hand is back.
    doc->RefreshCursor();
    EXPECT_EQ(gQVTextCursorCount, 0);
    EXPECT_EQ(Window()->cursor->index, uint32_t(kQVCursorHand));
}

TEST_F(StackCursorsTest, ForgettingAStandardCursor) {
    Open(1);
    doc->ResetCursor(true);
    ASSERT_NE(doc->GetCursor(), nullptr);
    doc->ForgetStandardCursor();
    EXPECT_EQ(doc->GetCursor(), nullptr);
    QVCursor made{300, false};
    doc->SetCursor(&made, true);
    // Only built-in cursors are forgotten, so the one made here stays.
    doc->ForgetStandardCursor();
    EXPECT_EQ(doc->GetCursor(), &made);
    // Replaces the local cursor, so the stack does not keep a pointer to it after the test ends.
    doc->SetCursor(gQVDisplay->GetStandardCursor(kQVCursorArrow), true);
    // Valid indexes end one below the count; the count itself gives null.
    EXPECT_EQ(gQVDisplay->GetStandardCursor(kQVStandardCursorCount), nullptr);
}

// The watch shows and goes at once on the stack given, else on the default stack; a locked
// cursor changes nothing.
TEST_F(StackCursorsTest, WatchCursorShowsAtOnce) {
    Open(1);
    // Hiding with a null stack below falls back on this handle to find the window to change.
    QVObjectHandleAssign(gQVDefaultStack, doc);
    QVShowWatchCursor(doc);
    EXPECT_EQ(Window()->cursor->index, uint32_t(kQVCursorWatch));
    QVHideWatchCursor(nullptr);
    EXPECT_FALSE(gQVWatchCursor);
    EXPECT_EQ(Window()->cursor, doc->GetToolCursor());
    gQVLockCursor = true;
    QVShowWatchCursor(doc);
    // Unlocked before the checks, so the lock cannot carry over into later tests.
    gQVLockCursor = false;
    EXPECT_FALSE(gQVWatchCursor);
    EXPECT_EQ(Window()->cursor, doc->GetToolCursor());
}

// The display makes its built-in cursors again: the script and default cursors that were
// built-in ones are forgotten, made ones stay, and every open stack applies its cursor anew.
TEST_F(StackCursorsTest, DispatcherResetsCursors) {
    Open(1);
    uint32_t applied = Window()->cursor_applications;
    QVCursor made{300, false};
    for (bool built_in : {true, false}) {
        SCOPED_TRACE(built_in);
        // Script and default cursor share one pointer, so each pass shows both being forgotten or
        // both being kept.
        QVCursor* cursor = built_in ? gQVDisplay->GetStandardCursor(kQVCursorCross) : &made;
        gQVScriptCursor = cursor;
        gQVDefaultCursor = cursor;
        gQVDefaultCursorSet = true;
        QVDispatcherGet()->ResetCursors();
        EXPECT_EQ(gQVScriptCursor, built_in ? nullptr : &made);
        EXPECT_EQ(gQVDefaultCursor, built_in ? nullptr : &made);
        EXPECT_EQ(gQVDefaultCursorSet, !built_in);
        // Checks only that the cursor was applied again, not how many times.
        EXPECT_GT(Window()->cursor_applications, applied);
        applied = Window()->cursor_applications;
        // With both cursors forgotten the tool's cursor returns; a made one is still the script
        // cursor and wins.
        EXPECT_EQ(Window()->cursor, built_in ? doc->GetToolCursor() : &made);
    }
    // The globals still point at the local cursor after the second pass and must let go of it
    // before it leaves scope.
    QVCursorStateReset();
}

}  // namespace
