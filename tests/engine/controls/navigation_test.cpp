// The locks that each top-level run ends and a nested run keeps, moves along paths timed on the
// engine's fixed clock, and visual effects played or dropped by the screen lock.
#include <gtest/gtest.h>

#include "engine/exec/engine_settings.h"
#include "engine/exec/message_sending.h"
#include "engine/exec/watch_cursor.h"
#include "engine/media/media.h"
#include "engine/objects/execution_globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/visual_effects.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/display.h"
#include "engine/platform/system.h"
#include "engine/script/navigation_calls.h"
#include "engine/script/script_host.h"
#include "engine/script/statement.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

class NavigationTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        card = AddCard(stack, "one");
        button = Place(card, new QVButton, "b");
        button->SetRect(QVRectangle{0, 0, 10, 10});
        gQVSystemFixedTime = 1000;
    }
    void TearDown() override {
        gQVSystemFixedTime = 0;
        QVExecutionGlobalsReset(true);
        CardTest::TearDown();
    }

    void Lock(uint32_t which, bool locked) {
        QVExecContext context;
        QVHost().SetLock(context, which, locked);
    }

    std::string Locks() {
        std::string flags;
        for (uint32_t which : {kQVLockCursor, kQVLockErrorDialogs, kQVLockMenus, kQVLockMessages,
                               kQVLockMoves, kQVLockRecent, kQVLockScreen, kQVLockClipboard})
            flags += QVHost().IsLocked(which) ? '1' : '0';
        return flags;
    }

    QVCard* card = nullptr;
    QVButton* button = nullptr;
};

TEST_F(NavigationTest, ATopLevelRunEndsTheLocksButTheCursor) {
    for (uint32_t which : {kQVLockCursor, kQVLockErrorDialogs, kQVLockMenus, kQVLockMessages,
                           kQVLockMoves, kQVLockRecent, kQVLockScreen, kQVLockClipboard})
        Lock(which, true);
    Lock(kQVLockClipboard, true);
    EXPECT_EQ(Locks(), "11111111");
    EXPECT_EQ(gQVClipboard->GetLockCount(), 2u);
    gQVWatchCursor = true;
    QVExecutionGlobalsReset(true);
    EXPECT_EQ(Locks(), "10000000");
    EXPECT_FALSE(gQVWatchCursor);
    EXPECT_EQ(gQVErrorDialogObject, nullptr);
    // Every clipboard lock the scripts took is given back, and no more.
    EXPECT_EQ(gQVClipboard->GetLockCount(), 0u);
    Lock(kQVLockClipboard, false);
    EXPECT_EQ(gQVClipboard->GetLockCount(), 0u);
    // Without the flag a menu lock stays.
    Lock(kQVLockMenus, true);
    QVExecutionGlobalsReset(false);
    EXPECT_TRUE(gQVLockMenus);
}

TEST_F(NavigationTest, ANestedRunGetsTheLocksBack) {
    Lock(kQVLockRecent, true);
    Lock(kQVLockMoves, true);
    Lock(kQVLockClipboard, true);
    {
        QVExecContext context(stack, nullptr, nullptr);
        QVHost().SetLock(context, kQVLockErrorDialogs, true);
    }
    ASSERT_NE(gQVErrorDialogObject, nullptr);
    QVExecutionGlobals saved;
    saved.Save();
    QVExecutionGlobalsReset(false);
    EXPECT_EQ(Locks(), "00000000");
    saved.Restore();
    EXPECT_EQ(Locks(), "01001101");
    EXPECT_EQ(gQVErrorDialogObject->Get(), stack);
    EXPECT_EQ(gQVClipboard->GetLockCount(), 1u);
}

TEST_F(NavigationTest, MovesFollowTheirPathsOnTheClock) {
    QVExecContext context;
    // Two paths with a break: the first is finished at once, the second runs its share of the
    // time (three segments of 100 pixels over 3 s: one second the segment).
    const QVPoint points[] = {{0, 0},     {100, 0},   {kQVMoveBreak, kQVMoveBreak},
                              {100, 100}, {200, 100}, {200, 200}};
    QVMoveRequest request = {button, points, 6, false, 3, kQVDelayUnitSeconds, false, false};
    QVHost().Move(context, request);
    EXPECT_EQ(button->GetRect().x, 95);
    EXPECT_EQ(button->GetRect().y, 95);
    double next = 0;
    gQVSystemFixedTime = 1001.5;
    gQVDisplay->StepMovers(gQVSystemFixedTime, next);
    EXPECT_EQ(button->GetRect().x, 195);
    EXPECT_EQ(button->GetRect().y, 95);
    // Locked moves stand still; unlocked they go on from where they stood: half a second of
    // the last segment is left.
    Lock(kQVLockMoves, true);
    gQVSystemFixedTime = 1006;
    gQVDisplay->StepMovers(gQVSystemFixedTime, next);
    EXPECT_EQ(button->GetRect().y, 95);
    gQVSystemFixedTime = 1006.5;
    Lock(kQVLockMoves, false);
    gQVSystemFixedTime = 1006.75;
    gQVDisplay->StepMovers(gQVSystemFixedTime, next);
    EXPECT_EQ(button->GetRect().y, 145);
    gQVSystemFixedTime = 1007.5;
    gQVDisplay->StepMovers(gQVSystemFixedTime, next);
    EXPECT_EQ(button->GetRect().y, 195);
    EXPECT_FALSE(gQVDisplay->HasMovers());
    // A single point relative to the centre, stopped where it stands.
    const QVPoint offset[] = {{40, 0}};
    QVMoveRequest relative = {button, offset, 1, true, 1, kQVDelayUnitSeconds, false, false};
    QVHost().Move(context, relative);
    gQVSystemFixedTime = 1008;
    gQVDisplay->StepMovers(gQVSystemFixedTime, next);
    QVHost().StopMoving(context, button);
    EXPECT_EQ(button->GetRect().x, 215);
    EXPECT_FALSE(gQVDisplay->HasMovers());
    // Fewer than two points move nothing.
    QVMoveRequest nothing = {button, offset, 0, false, 1, kQVDelayUnitSeconds, false, false};
    QVHost().Move(context, nothing);
    EXPECT_FALSE(gQVDisplay->HasMovers());
}

TEST_F(NavigationTest, TheLastUnlockPlaysTheQueuedEffects) {
    QVVisualEffectArgs args = {QVSTR("dissolve"), kQVEmptyString, nullptr, 0, 17, 0, 32, 38};
    QVExecContext context;
    QVRedrawLockScreen();
    QVRedrawLockScreen();
    QVHost().QueueVisualEffect(context, args);
    QVHost().QueueVisualEffect(context, args);
    EXPECT_EQ(QVVisualEffectsCount(), 2u);
    EXPECT_EQ(gQVVisualEffects->sound, nullptr);
    QVRedrawUnlockScreenWithEffect();
    EXPECT_EQ(QVVisualEffectsCount(), 2u);
    QVRedrawUnlockScreenWithEffect();
    EXPECT_FALSE(QVVisualEffectsPending());
    // An outer lock drops the effects of a card change unplayed.
    QVCard* two = AddCard(stack, "two");
    EXPECT_EQ(stack->OpenInMode(stack->GetRect(), kQVWindowModeToplevel, nullptr, 0, 0), 1u);
    QVHost().QueueVisualEffect(context, args);
    QVRedrawLockScreen();
    EXPECT_TRUE(stack->SetCurrentCard(two, true, false));
    EXPECT_FALSE(QVVisualEffectsPending());
    QVRedrawUnlockScreen();
    QVHost().QueueVisualEffect(context, args);
    EXPECT_TRUE(stack->SetCurrentCard(card, true, false));
    EXPECT_FALSE(QVVisualEffectsPending());
    EXPECT_EQ(stack->GetCurrentCard(), card);
}

TEST_F(NavigationTest, AFinishedClipTellsItsWaiter) {
    auto waiter = AddCard<RecordingCard>(stack, "waiter");
    auto clip = new QVAudioClip;
    EXPECT_TRUE(clip->SetNameCString("beep"));
    clip->SetDisposable();
    QVObjectHandleAssignObject(gQVCurrentAudioClip, clip);
    QVObjectHandleAssignObject(gQVPlayStoppedObject, waiter);
    // Every wait asks first; nothing plays here, so the clip has finished.
    waiter->messages.clear();
    QVExecContext context;
    context.WaitFor(0, kQVDelayUnitSeconds, false);
    EXPECT_EQ(gQVCurrentAudioClip, nullptr);
    EXPECT_EQ(gQVPlayStoppedObject, nullptr);
    EXPECT_EQ(waiter->messages, std::vector<std::string>{"playStopped"});
    // Without a clip nothing is sent.
    QVAudioClipCheckCurrent();
    QVAudioClipStopCurrent();
    EXPECT_EQ(waiter->messages.size(), 1u);
}

}  // namespace
