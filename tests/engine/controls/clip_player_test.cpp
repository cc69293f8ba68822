// What the play statements do to players over a fake platform player: the settings a stored
// video clip hands the clip player made for it, a prepared clip player shown as it starts, the
// layer a card's player is looked up in, and sounds that cannot play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/media.h"
#include "engine/objects/card.h"
#include "engine/objects/deletion_pool.h"
#include "engine/objects/globals.h"
#include "engine/platform/sound_output.h"
#include "engine/platform/system.h"
#include "engine/script/media_host.h"
#include "engine/stacks/stack.h"
#include "tests/engine/stacks/stack_file_fixture.h"
#include "tests/support/fake_platform_player.h"

namespace {

class ClipPlayerTest : public StackFileFixture {
protected:
    void SetUp() override {
        StackFileFixture::SetUp();
        if (HasFatalFailure()) return;
        card = AddCard(stack, "c");
        ASSERT_TRUE(stack->SetCurrentCard(card, false, false));
        // Players on an open card open their movies.
        (void)card->Open();
        stack->SetRect(QVRectangle{0, 0, 400, 300});
        factory.setup = [](FakePlatformPlayer& fake) { fake.movie_rect = {0, 0, 160, 120}; };
    }

    void TearDown() override {
        // The names go before the foundation does.
        names.clear();
        StackFileFixture::TearDown();
    }

    // A video clip of the stack, with some bytes to write out.
    QVVideoClip* StoredClip(const char* name) {
        auto clip = new QVVideoClip;
        EXPECT_TRUE(clip->SetNameCString(name));
        EXPECT_TRUE(clip->SetData("not really a movie", 18));
        clip->SetId(stack->AllocateObjectId());
        stack->AppendClip(clip);
        return clip;
    }

    QVVideoClipRequest Request(const char* name, bool prepare = false) {
        EXPECT_TRUE(QVStringCreateWithCString(name, names.emplace_back().Out()));
        QVVideoClipRequest request;
        request.target.stack = stack;
        request.target.name = names.back();
        request.prepare = prepare;
        return request;
    }

    // The newest clip player; none when there is none.
    static QVPlayer* Newest() {
        QVPlayer* newest = nullptr;
        QVPlayerListWalk([&](QVPlayer* player) {
            if (newest == nullptr && player->IsTemporary()) newest = player;
        });
        return newest;
    }

    FakePlatformPlayerFactory factory;
    QVCard* card = nullptr;
    std::vector<QVAutoStringRef> names;
    QVExecContext context;
};

// The clip's scale sizes the movie and its dontRefresh goes to the player; a file has neither.
TEST_F(ClipPlayerTest, AStoredClipHandsItsScaleAndRefreshToItsPlayer) {
    struct {
        double scale;
        bool dont_refresh;
        uint16_t width, height;
    } cases[] = {{1.0, false, 160, 120}, {2.5, true, 400, 300}, {0.5, false, 80, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        QVVideoClip* clip = StoredClip("intro");
        clip->SetScale(c.scale);
        clip->SetFlags(c.dont_refresh, kQVVideoClipFlagDontRefresh);
        QVExecPlayVideoClip(context, Request("intro"));
        QVPlayer* player = Newest();
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(player->IsTemporary());
        EXPECT_TRUE(player->IsMovieOpen());
        EXPECT_EQ(player->GetFormattedWidth(), c.width);
        EXPECT_EQ(player->GetFormattedHeight(), c.height);
        EXPECT_EQ(player->GetRect().width, c.width);
        EXPECT_EQ(player->GetRect().height, c.height);
        EXPECT_EQ((player->GetFlags() & kQVPlayerFlagDontRefresh) != 0, c.dont_refresh);
        QVExecControlVideoClip(context, Request("intro").target, kQVMediaActionStop);
        QVDeletionPoolDrain();
        EXPECT_EQ(Newest(), nullptr);
        delete stack->RemoveClip(clip);
    }
    // A file is shown at its own size.
    std::ofstream(root_ / "movie.ogv") << "not really a movie";
    std::string path = (root_ / "movie.ogv").generic_string();
    QVExecPlayVideoClip(context, Request(path.c_str()));
    ASSERT_NE(Newest(), nullptr);
    EXPECT_EQ(Newest()->GetFormattedWidth(), 160);
    EXPECT_EQ(Newest()->GetFlags() & kQVPlayerFlagDontRefresh, 0u);
}

// Prepared, the clip player stays hidden; played again it shows and plays.
TEST_F(ClipPlayerTest, APreparedClipPlayerShowsWhenItPlays) {
    StoredClip("intro");
    QVExecPlayVideoClip(context, Request("intro", true));
    QVPlayer* player = Newest();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->IsVisible(false));
    EXPECT_TRUE(player->IsPausedMark());
    // Preparing again leaves it as it is.
    QVExecPlayVideoClip(context, Request("intro", true));
    EXPECT_EQ(Newest(), player);
    EXPECT_FALSE(player->IsVisible(false));
    QVExecPlayVideoClip(context, Request("intro"));
    EXPECT_EQ(Newest(), player);
    EXPECT_TRUE(player->IsVisible(false));
    EXPECT_FALSE(player->IsPausedMark());
}

// "play ... player" finds the player of the current card in the layer the statement names: the
// card's own controls, or the background groups'.
TEST_F(ClipPlayerTest, ACardsPlayerIsFoundInTheLayerNamed) {
    QVPlayer* own = Place(card, new QVPlayer, "own");
    auto group = Background(Place(card, new QVGroup, "g"));
    QVPlayer* shared = PlaceIn(group, new QVPlayer, "shared", stack);
    struct {
        const char* name;
        bool by_id;
        bool background;
        QVPlayer* found;
    } cases[] = {
        {"own", false, false, own},         {"own", false, true, nullptr},
        {"shared", false, true, shared},    {"shared", false, false, nullptr},
        {"nothing", false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.background ? " background" : " card"));
        QVMediaTarget target = Request(c.name).target;
        target.background = c.background;
        QVSystemSetResultText("");
        QVExecControlPlayer(context, target, kQVMediaActionPause);
        EXPECT_EQ(Result(), c.found != nullptr ? "" : "videoClip is not playing");
    }
    // By id, and an id that is no number.
    std::string id = std::to_string(shared->GetId());
    QVMediaTarget target = Request(id.c_str()).target;
    target.by_id = true;
    target.background = true;
    QVSystemSetResultText("");
    QVExecControlPlayer(context, target, kQVMediaActionPause);
    EXPECT_EQ(Result(), "");
    target.background = false;
    QVExecControlPlayer(context, target, kQVMediaActionPause);
    EXPECT_EQ(Result(), "videoClip is not playing");
    target.name = Request("abc").target.name;
    QVExecControlPlayer(context, target, kQVMediaActionPause);
    EXPECT_EQ(FirstErrorCode(), "391");
}

// A sound that cannot be read fails the statement beside its result; where sound is not
// available the play command does nothing at all.
TEST_F(ClipPlayerTest, SoundsThatCannotPlay) {
    std::ofstream(root_ / "empty.wav");
    std::string empty = (root_ / "empty.wav").generic_string();
    ASSERT_TRUE(QVSoundIsAvailable());
    QVExecPlayAudioClip(context, Request(empty.c_str()).target, false);
    EXPECT_EQ(Result(), "error reading audioClip");
    EXPECT_TRUE(context.HasError());
    EXPECT_EQ(gQVCurrentAudioClip, nullptr);
    // No data is no failure.
    context.SetStatus(kQVExecStatusNormal);
    QVExecPlayAudioClip(context, Request("no such sound").target, false);
    EXPECT_EQ(Result(), "no data in audioClip");
    EXPECT_FALSE(context.HasError());
    QVSoundSetAvailable(false);
    QVSystemSetResultText("");
    QVExecPlayAudioClip(context, Request(empty.c_str()).target, false);
    QVSoundSetAvailable(true);
    EXPECT_EQ(Result(), "");
    EXPECT_FALSE(context.HasError());
}

// By name, the audio clip playing is found though no stack holds it; video clips are not kept
// outside the stacks.
TEST_F(ClipPlayerTest, TheClipPlayingIsFoundByName) {
    auto clip = new QVAudioClip;
    ASSERT_TRUE(clip->SetNameCString("bell.wav"));
    clip->SetDisposable();
    QVObjectHandleAssignObject(gQVCurrentAudioClip, clip);
    struct {
        uint32_t kind;
        uint32_t selector;
        const char* text;
        bool found;
    } cases[] = {
        {kQVObjectKindAudioClip, kQVChunkSelectorName, "BELL.WAV", true},
        {kQVObjectKindAudioClip, kQVChunkSelectorName, "bell", false},
        {kQVObjectKindVideoClip, kQVChunkSelectorName, "bell.wav", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QVObject* found = stack->FindClipAnywhere(c.kind, c.selector, Request(c.text).target.name);
        EXPECT_EQ(found, c.found ? clip : nullptr);
    }
    QVAudioClipStopCurrent();
    EXPECT_EQ(stack->FindClipAnywhere(kQVObjectKindAudioClip, kQVChunkSelectorName,
                                      Request("bell.wav").target.name),
              nullptr);
}

}  // namespace
