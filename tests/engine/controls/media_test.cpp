// The defaults of new audio clips, video clips and players, and stopping the clip now playing.
#include "engine/media/media.h"

#include <gtest/gtest.h>

#include "engine/objects/globals.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

using MediaTest = CardTest;

TEST_F(MediaTest, KindsAndDefaults) {
    QVAudioClip clip;
    EXPECT_EQ(clip.GetType(), uint32_t(kQVObjectKindAudioClip));
    EXPECT_EQ(clip.GetFormat(), 0u);
    EXPECT_EQ(clip.GetChannels(), 1);
    EXPECT_EQ(clip.GetSampleSize(), 1);
    EXPECT_EQ(clip.GetRate(), 8000u);
    EXPECT_EQ(clip.GetLoudness(), 100);
    EXPECT_FALSE(clip.IsDisposable());
    QVVideoClip video;
    EXPECT_EQ(video.GetType(), uint32_t(kQVObjectKindVideoClip));
    QVPlayer player;
    EXPECT_EQ(player.GetType(), uint32_t(kQVObjectKindPlayer));
    EXPECT_STREQ(player.GetTypeName(), "player");
}

TEST_F(MediaTest, StoppingForgetsTheWaiterAndDeletesATemporaryClip) {
    auto clip = new QVAudioClip;
    clip->SetDisposable();
    QVObjectHandleAssignObject(gQVCurrentAudioClip, clip);
    QVObjectHandleAssignObject(gQVPlayStoppedObject, stack);
    QVAudioClipStopCurrent();
    EXPECT_EQ(gQVCurrentAudioClip, nullptr);
    EXPECT_EQ(gQVPlayStoppedObject, nullptr);
    // Destroying the stack waiting for "playStopped" forgets it too.
    QVStack* other = NewMainStack("Other");
    QVObjectHandleAssignObject(gQVPlayStoppedObject, other);
    QVDispatcherGet()->DestroyStack(other, false);
    EXPECT_EQ(gQVPlayStoppedObject, nullptr);
}

// A stack waiting for the clip is told through its current card; a clip that went before it
// finished tells nobody.
TEST_F(MediaTest, AFinishedClipTellsTheWaitingStacksCurrentCard) {
    auto card = AddCard<RecordingCard>(stack, "current");
    EXPECT_TRUE(stack->SetCurrentCard(card, false, false));
    for (bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "gone" : "playing");
        card->messages.clear();
        auto clip = new QVAudioClip;
        EXPECT_TRUE(clip->SetNameCString("beep"));
        clip->SetDisposable();
        QVObjectHandleAssignObject(gQVCurrentAudioClip, clip);
        QVObjectHandleAssignObject(gQVPlayStoppedObject, stack);
        if (gone) delete clip;
        QVAudioClipFinishPlaying();
        EXPECT_EQ(gQVCurrentAudioClip, nullptr);
        EXPECT_EQ(card->messages,
                  gone ? std::vector<std::string>{} : std::vector<std::string>{"playStopped"});
        QVObjectHandleClear(gQVPlayStoppedObject);
    }
}

}  // namespace
