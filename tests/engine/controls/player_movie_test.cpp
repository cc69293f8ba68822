// The player's movie over a fake platform player: the order of calls when a movie opens, the
// failures, the rectangle a movie or a sound gives, the callbacks text and a player deleted
// while the platform player has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/exec/engine_settings.h"
#include "engine/images/context.h"
#include "engine/media/media.h"
#include "engine/media/printing/recording_context.h"
#include "engine/objects/card.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/platform/recording_native_layer.h"
#include "engine/platform/system.h"
#include "engine/script/static_names.h"
#include "graphics/context.h"
#include "graphics/image.h"
#include "tests/engine/stacks/stack_file_fixture.h"
#include "tests/support/fake_platform_player.h"

namespace {

class PlayerMovieTest : public StackFileFixture {
protected:
    void SetUp() override {
        StackFileFixture::SetUp();
        if (HasFatalFailure()) return;
        card = AddCard(stack, "c");
        player = Place(card, new QVPlayer, "p");
        player->SetRect(QVRectangle{100, 100, 128, 128});
        movie_path = (root_ / "movie.ogv").string();
        std::ofstream(movie_path) << "not really a movie";
        factory.setup = [this](FakePlatformPlayer& fake) { fake.movie_rect = natural; };
    }

    QVStringRef MoviePath() { return Path("movie.ogv"); }

    // The calls logged since the last look.
    std::vector<std::string> Calls() {
        std::vector<std::string> calls(factory.log.begin() + long(seen), factory.log.end());
        seen = factory.log.size();
        return calls;
    }

    FakePlatformPlayerFactory factory;
    QVRectangle natural{0, 0, 320, 240};
    QVCard* card = nullptr;
    QVPlayer* player = nullptr;
    std::string movie_path;
    size_t seen = 0;
};

TEST_F(PlayerMovieTest, OpeningPushesTheSettingsInOrder) {
    player->SetFileNameText(MoviePath());
    player->SetLoudnessValue(70);
    player->SetFlags(true, kQVPlayerFlagLooping);
    EXPECT_EQ(player->Open(), 1u);
    EXPECT_TRUE(player->IsMovieOpen());
    EXPECT_TRUE(player->IsPausedMark());
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{
                  "create 1", "attach", "set 1 12", "get 5 9", "get 2 1", "set 10 6 0",
                  "set 22 1 1", "set 20 1 0", "set 23 1 0", "get 11 6", "get 12 6",
                  // The unset selection goes as 0 to 0, end first.
                  "set 12 6 0", "set 11 6 0", "set 21 1 0", "set 15 24", "set 3 1 0", "set 14 2 70",
                  // With no native layer yet, the view is asked for.
                  "view"}));
    EXPECT_EQ(Result(), "");
    // The natural size, centred where the player was.
    EXPECT_EQ(player->GetFormattedWidth(), 320);
    EXPECT_EQ(player->GetFormattedHeight(), 240);
    QVRectangle rect = player->GetRect();
    // The border (2 on every side) is around the movie.
    EXPECT_EQ(rect.width, 324);
    EXPECT_EQ(rect.height, 244);
    EXPECT_EQ(rect.x + rect.width / 2, 164);
    EXPECT_EQ(rect.y + rect.height / 2, 164);
    // Opening again does nothing; the last close stops the movie and lets the player go.
    EXPECT_TRUE(player->Prepare());
    EXPECT_EQ(Calls(), std::vector<std::string>{});
    player->Close();
    EXPECT_FALSE(player->IsMovieOpen());
    EXPECT_EQ(player->GetPlatformPlayer(), nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"stop", "destroyed"}));
}

// A sound has no picture: an unlocked player becomes a strip 26 high; a locked one stays.
TEST_F(PlayerMovieTest, ASoundMakesTheStripHeight) {
    natural = QVRectangle{0, 0, 0, 0};
    player->SetFileNameText(MoviePath());
    EXPECT_EQ(player->Open(), 1u);
    QVRectangle rect = player->GetRect();
    EXPECT_EQ(rect.x, 100);
    EXPECT_EQ(rect.y, 100);
    EXPECT_EQ(rect.width, 128);
    EXPECT_EQ(rect.height, 26);
    player->Close();
    player->SetRect(QVRectangle{100, 100, 128, 128});
    player->SetFlags(true, kQVObjectFlagLockLocation);
    natural = QVRectangle{0, 0, 320, 240};
    EXPECT_EQ(player->Open(), 1u);
    EXPECT_EQ(player->GetRect().height, 128);
    EXPECT_EQ(player->GetFormattedWidth(), 320);
}

TEST_F(PlayerMovieTest, AMovieThatCannotOpenLeavesTheResult) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool result_set;
    };
    const Case cases[] = {
        {"no platform player", [this] { factory.failing = true; }, false},
        {"window refused",
         [this] { factory.setup = [](FakePlatformPlayer& fake) { fake.attach_answer = false; }; },
         false},
        {"load error",
         [this] { factory.setup = [](FakePlatformPlayer& fake) { fake.numbers[2] = 1; }; }, true},
        // An absolute path is taken as it is; a relative one must name a file.
        {"no such file", [this] { player->SetFileNameText(QVSTR("missing.ogv")); }, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        player->SetFileNameText(MoviePath());
        row.arrange();
        (void)RunForErrorCodes(stack, "put empty");
        EXPECT_EQ(player->Open(), 1u);
        EXPECT_FALSE(player->IsMovieOpen());
        EXPECT_EQ(Result(), row.result_set ? "could not create movie reference" : "");
        player->Close();
        factory.failing = false;
        factory.setup = nullptr;
    }
}

// The same name that does not resolve, given again, does not reload.
TEST_F(PlayerMovieTest, TheSameBadNameTwiceOnlySetsTheResult) {
    EXPECT_EQ(player->Open(), 1u);
    QVStringRef missing = QVSTR("missing.ogv");
    player->SetFileName(missing);
    EXPECT_EQ(Result(), "could not create movie reference");
    Calls();
    (void)RunForErrorCodes(stack, "put empty");
    player->SetFileName(missing);
    EXPECT_EQ(Result(), "could not create movie reference");
    EXPECT_EQ(Calls(), std::vector<std::string>{});
    // A name that resolves opens.
    player->SetFileName(MoviePath());
    EXPECT_TRUE(player->IsMovieOpen());
    EXPECT_EQ(PlainText(player->GetResolvedPath()), movie_path);
    EXPECT_EQ(player->GetSelectionEnd(), kQVPlayerTimeUnset);
}

TEST_F(PlayerMovieTest, TheCallbacksBecomeEntriesAndMarkers) {
    struct Case {
        const char* text;
        // message|parameter per entry
        std::vector<std::string> entries;
        // the markers given, "none" when the platform player got none
        std::string markers;
    };
    const Case cases[] = {
        {"1000,tick", {"tick|1000"}, "set 15 24 1000"},
        {"1000,tick now", {"tick| now"}, "set 15 24 1000"},
        {"1000,  tick\tnow later\n2000,tock",
         {"tick|\tnow later", "tock|2000"},
         "set 15 24 1000 2000"},
        {"abc,tick", {"tick|abc"}, "set 15 24 0"},
        {"1000,tick\n2000 no comma\n3000,tock", {"tick|1000"}, "none"},
        {"", {}, "set 15 24"},
    };
    player->SetFileNameText(MoviePath());
    EXPECT_EQ(player->Open(), 1u);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.text);
        Calls();
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithCString(row.text, text.Out()));
        player->SetCallbacks(text);
        std::vector<std::string> entries;
        for (const QVPlayerCallback& entry : player->GetCallbackEntries())
            entries.push_back(PlainText(QVNameGetString(entry.message)) + "|" +
                              PlainText(QVNameGetString(entry.parameter)));
        EXPECT_EQ(entries, row.entries);
        std::vector<std::string> calls = Calls();
        EXPECT_EQ(calls.empty() ? "none" : calls.back(), row.markers);
    }
}

// A script deleting the player while the platform player runs a call: the player is not
// touched afterwards, and the platform player lives until the call returns.
TEST_F(PlayerMovieTest, APlayerDeletedDuringACallIsLeftAlone) {
    for (const char* during : {"attach", "get 2 1", "set 3 1 0", "set 15 24"}) {
        SCOPED_TRACE(during);
        // Not on a card: the absolute path needs no stack.
        auto doomed = new QVPlayer;
        doomed->SetFileNameText(MoviePath());
        std::string when = during;
        factory.setup = [&, when](FakePlatformPlayer& fake) {
            fake.movie_rect = natural;
            fake.during = [&, when](const std::string& call) {
                if (call.rfind(when, 0) == 0 && doomed != nullptr) {
                    QVPlayer* gone = doomed;
                    doomed = nullptr;
                    delete gone;
                }
            };
        };
        Calls();
        EXPECT_EQ(doomed->Open(), 1u);
        EXPECT_EQ(doomed, nullptr);
        std::vector<std::string> calls = Calls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls.back(), "destroyed");
        EXPECT_EQ(calls[calls.size() - 2].rfind(when, 0), 0u);
    }
    factory.setup = nullptr;
}

}  // namespace

namespace {

// A player whose script logs the messages it gets into the global gLog.
class PlayerMessagesTest : public PlayerMovieTest {
protected:
    void SetUp() override {
        PlayerMovieTest::SetUp();
        if (HasFatalFailure()) return;
        std::string script;
        for (const char* message : {"playStarted", "playPaused", "playStopped", "selectionChanged"})
            script += std::string("on ") + message + "\n global gLog\n put \"" + message +
                      ";\" after gLog\nend " + message + "\n";
        for (const char* message : {"currentTimeChanged", "reached"})
            script += std::string("on ") + message + " p\n global gLog\n put \"" + message +
                      "[\" & p & \"];\" after gLog\nend " + message + "\n";
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithCString(script.c_str(), text.Out()));
        player->SetScriptString(text);
        factory.setup = [this](FakePlatformPlayer& fake) {
            fake.movie_rect = natural;
            fake.reals[13] = 1.5;
        };
        player->SetFileNameText(MoviePath());
        EXPECT_EQ(player->Open(), 1u);
        ASSERT_EQ(factory.made.size(), 1u);
        fake = factory.made[0];
        Calls();
        Log();
    }

    // The log since the last look.
    std::string Log() {
        std::string all = GlobalText("gLog");
        std::string fresh = all.substr(std::min(all.size(), logged));
        logged = all.size();
        return fresh;
    }

    // The messages queued to the player, as "name value" (value "-" for none).
    std::vector<std::string> Queued() {
        std::vector<std::string> queued;
        for (uint32_t i = 0; i < gQVDisplay->GetPendingCount(); ++i) {
            QVPendingMessage entry = gQVDisplay->GetPending(i);
            if (entry.object == nullptr || entry.object->Get() != player) continue;
            std::string value = "-";
            if (entry.first != nullptr) {
                QVExecContext context;
                QVAutoStringRef text;
                if (context.ConvertToString(entry.first, text.Out())) value = PlainText(text);
            }
            queued.push_back(PlainText(QVNameGetString(entry.message)) + " " + value);
        }
        return queued;
    }

    // Delivers what is due.
    void Deliver() {
        for (int round = 0; round < 4 && !Queued().empty(); ++round)
            (void)gQVDisplay->Wait(0.0, true, false);
    }

    FakePlatformPlayer* fake = nullptr;
    size_t logged = 0;
};

TEST_F(PlayerMessagesTest, PlayingAndPausingTellTheScript) {
    EXPECT_TRUE(player->PlayPause(false));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"set 21 1 0", "get 13 8", "start 1.5"}));
    EXPECT_EQ(Log(), "playStarted;");
    EXPECT_FALSE(player->IsPausedMark());
    EXPECT_EQ(player->GetPlayRate(), 1.5);
    // Playing again tells nothing new.
    EXPECT_TRUE(player->PlayPause(false));
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(player->PlayPause(true));
    EXPECT_EQ(Calls().back(), "stop");
    EXPECT_EQ(Log(), "playPaused;");
    EXPECT_EQ(player->GetPlayRate(), 0.0);
    // A rate starts and stops the movie.
    player->SetPlayRateValue(2.0);
    player->ApplyPlayRate();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"set 13 8 2", "start 2"}));
    EXPECT_EQ(Log(), "playStarted;");
    player->SetPlayRateValue(0.0);
    player->ApplyPlayRate();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"stop"}));
    EXPECT_EQ(Log(), "playPaused;");
    // A new selection is pushed, end first, and told.
    player->SetSelectionTimes(10, 20);
    player->ApplySelection(true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"get 11 6", "get 12 6", "set 12 6 20",
                                                 "set 11 6 10", "set 21 1 0"}));
    EXPECT_EQ(Log(), "selectionChanged;");
    player->ApplySelection(true);
    EXPECT_EQ(Log(), "");
    // Without a movie nothing plays.
    player->Close();
    EXPECT_FALSE(player->PlayPause(false));
}

TEST_F(PlayerMessagesTest, ThePlatformsReportsBecomeMessages) {
    player->SetCallbacks(QVSTR("1000,reached\n1000,reached now\n2000,late"));
    QVPlatformCallbackSendPlayerMarkerChanged(fake, 1000);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"reached 1000", "reached  now"}));
    Deliver();
    EXPECT_EQ(Log(), "reached[1000];reached[ now];");
    // At most one time message waits; it carries the time when it is delivered.
    fake->numbers[10] = 500;
    QVPlatformCallbackSendPlayerCurrentTimeChanged(fake);
    QVPlatformCallbackSendPlayerCurrentTimeChanged(fake);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"currentTimeChanged 500"}));
    EXPECT_TRUE(player->IsTimeMessagePending());
    fake->numbers[10] = 700;
    Deliver();
    EXPECT_EQ(Log(), "currentTimeChanged[700];");
    EXPECT_FALSE(player->IsTimeMessagePending());
    QVPlatformCallbackSendPlayerCurrentTimeChanged(fake);
    EXPECT_EQ(Queued().size(), 1u);
    Deliver();
    Log();
    // The end of the movie.
    QVPlatformCallbackSendPlayerFinished(fake);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"playStopped -"}));
    Deliver();
    EXPECT_EQ(Log(), "playStopped;");
    EXPECT_TRUE(player->IsPausedMark());
    EXPECT_EQ(player->GetPlayRate(), 0.0);
}

// Reports for a platform player whose control is gone, or lies past a dead handle, reach
// nobody.
TEST_F(PlayerMessagesTest, DeadHandlesEndTheSearch) {
    EXPECT_EQ(QVPlayerFindByPlatformPlayer(fake), player);
    FakePlatformPlayer stray(factory.log);
    EXPECT_EQ(QVPlayerFindByPlatformPlayer(&stray), nullptr);
    // A newer player deleted by a script (references cleared, not yet destroyed) hides the
    // older ones.
    auto newer = new QVPlayer;
    newer->ClearReferences();
    EXPECT_EQ(QVPlayerFindByPlatformPlayer(fake), nullptr);
    QVPlatformCallbackSendPlayerMarkerChanged(fake, 1000);
    QVPlatformCallbackSendPlayerFinished(fake);
    EXPECT_EQ(Queued(), std::vector<std::string>{});
    delete newer;
    EXPECT_EQ(QVPlayerFindByPlatformPlayer(fake), player);
    // The player's own references cleared: its reports go nowhere.
    player->SetCallbacks(QVSTR("1000,tick"));
    fake->Retain();
    player->ClearReferences();
    uint32_t before = gQVDisplay->GetPendingCount();
    QVPlatformCallbackSendPlayerMarkerChanged(fake, 1000);
    EXPECT_EQ(gQVDisplay->GetPendingCount(), before);
    fake->Release();
}

}  // namespace

namespace {

// The stack's hooks reach the players of that stack only, the newest first; the fake has no
// view to attach.
TEST_F(PlayerMovieTest, TheStackHooksReachItsPlayers) {
    player->SetFileNameText(MoviePath());
    EXPECT_EQ(player->Open(), 1u);
    QVStack* other = NewMainStack("Other");
    QVPlayer* elsewhere = Place(AddCard(other, "o"), new QVPlayer, "q");
    elsewhere->SetFileNameText(MoviePath());
    EXPECT_EQ(elsewhere->Open(), 1u);
    ASSERT_EQ(factory.made.size(), 2u);
    Calls();
    QVPlayerListSyncVisibility(stack, nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"set 3 1 0"}));
    // alwaysBuffer asks for the engine to draw the movie.
    player->SetFlags(true, kQVPlayerFlagAlwaysBuffer);
    QVPlayerListSyncVisibility(nullptr, nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"set 3 1 0", "set 3 1 1"}));
    QVPlayerListAttachViews(other);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"view"}));
    QVPlayerListCloseMoviesOfStack(other);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"stop"}));
    EXPECT_FALSE(elsewhere->IsMovieOpen());
    EXPECT_TRUE(player->IsMovieOpen());
}

}  // namespace

namespace {

using PlayerPropertiesTest = PlayerMessagesTest;

// A property of the player as a script reads it; "error ..." when that fails.
std::string Property(QVObject* in, const std::string& name) {
    std::string errors =
        RunForErrorCodes(in, "global gOut\nput the " + name + " of player \"p\" into gOut");
    return errors.empty() ? GlobalText("gOut") : "error " + errors;
}

std::string SetProperty(QVObject* in, const std::string& name, const std::string& value) {
    return RunForErrorCodes(in, "set the " + name + " of player \"p\" to " + value);
}

TEST_F(PlayerPropertiesTest, ScriptsReachTheMovie) {
    fake->numbers[8] = 6000;
    fake->numbers[9] = 1000;
    EXPECT_EQ(Property(card, "duration"), "6000");
    EXPECT_EQ(Property(card, "timescale"), "1000");
    EXPECT_EQ(Property(card, "filename"), movie_path);
    EXPECT_EQ(Property(card, "paused"), "true");
    EXPECT_EQ(Property(card, "formattedwidth"), "324");
    Calls();
    // The loudness is at most 100.
    EXPECT_EQ(SetProperty(card, "playloudness", "250"), "");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"set 14 2 100"}));
    EXPECT_EQ(Property(card, "playloudness"), "100");
    // The start and end rules: an unset end becomes the duration, an end past the duration
    // is the duration, a start past the end is the end; empty forgets both.
    struct Step {
        const char* property;
        const char* value;
        const char* start;
        const char* end;
    };
    const Step steps[] = {
        {"starttime", "500", "500", "6000"}, {"endtime", "9000", "500", "6000"},
        {"endtime", "200", "200", "200"},    {"starttime", "empty", "", ""},
        {"endtime", "300", "0", "300"},      {"starttime", "400", "400", "400"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.property) + " " + step.value);
        EXPECT_EQ(SetProperty(card, step.property, step.value), "");
        EXPECT_EQ(Property(card, "starttime"), step.start);
        EXPECT_EQ(Property(card, "endtime"), step.end);
    }
    Calls();
    EXPECT_EQ(SetProperty(card, "currenttime", "9999"), "");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"get 8 6", "set 10 6 6000"}));
    EXPECT_EQ(SetProperty(card, "looping", "true"), "");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"set 22 1 1"}));
    // Setting it again changes nothing, so nothing is pushed.
    EXPECT_EQ(SetProperty(card, "looping", "true"), "");
    EXPECT_EQ(Calls(), std::vector<std::string>{});
    EXPECT_EQ(SetProperty(card, "playrate", "2"), "");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"set 13 8 2", "start 2"}));
    EXPECT_EQ(Log(), "playStarted;");
    EXPECT_EQ(Property(card, "paused"), "false");
    EXPECT_EQ(SetProperty(card, "paused", "true"), "");
    EXPECT_EQ(Log(), "playPaused;");
}

// The platform player's own properties with an open movie: what the fake answers crosses as
// the table's types, and the setters push to it.
TEST_F(PlayerPropertiesTest, PlatformPropertiesCrossAsTheirTypes) {
    struct Case {
        const char* property;
        std::function<void()> arrange;
        const char* expected;
    };
    const Case cases[] = {
        // Sprite and flash share bit 4.
        {"mediatypes", [this] { fake->numbers[7] = 0x13; }, "video,audio,sprite,flash"},
        {"mediatypes", [this] { fake->numbers[7] = 0; }, ""},
        {"loadedtime", [this] { fake->numbers[16] = 1234; }, "1234"},
        // Loaded but not all: loading; then all of it: paused, as nothing plays.
        {"status", [this] { fake->numbers[8] = 6000, fake->numbers[16] = 100; }, "loading"},
        {"status", [this] { fake->numbers[16] = 6000; }, "paused"},
        {"status", [this] { fake->playing = true; }, "playing"},
        {"currentnode", [this] { fake->numbers[25] = 7; }, "7"},
        {"pan", [this] { fake->reals[26] = 1.5; }, "1.5"},
        {"zoom", [] {}, "0"},
        {"leftbalance", [this] { fake->reals[17] = 40; }, "40"},
        {"audiopan", [this] { fake->reals[19] = -30; }, "-30"},
        // No tracks on this platform.
        {"trackcount", [] {}, "0"},
        {"tracks", [] {}, ""},
        {"enabledtracks", [] {}, ""},
        {"moviecontrollerid", [] {}, "0"},
        {"nodes", [] {}, ""},
        {"hotspots", [] {}, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.property);
        row.arrange();
        EXPECT_EQ(Property(card, row.property), row.expected);
    }
    fake->playing = false;
    Calls();
    struct Push {
        const char* property;
        const char* value;
        std::vector<std::string> calls;
        const char* reads;
    };
    const Push pushes[] = {
        // Balances above 100 are 100, below are kept; the pan stays within -100..100.
        {"leftbalance", "250", {"set 17 8 100", "get 17 8"}, "100"},
        {"rightbalance", "-5", {"set 18 8 -5", "get 18 8"}, "-5"},
        {"audiopan", "-150", {"set 19 8 -100", "get 19 8"}, "-100"},
        {"mirrored", "true", {"set 23 1 1"}, "true"},
        // Set again, unchanged: nothing goes.
        {"mirrored", "true", {}, "true"},
        {"currentnode", "3", {"set 25 2 3", "get 25 2"}, "3"},
        // The enabled tracks with no tracks: nothing to find, the player keeps its size.
        {"enabledtracks", "0", {"tracks"}, ""},
    };
    for (const Push& push : pushes) {
        SCOPED_TRACE(std::string(push.property) + " " + push.value);
        EXPECT_EQ(SetProperty(card, push.property, push.value), "");
        EXPECT_EQ(Property(card, push.property), push.reads);
        std::vector<std::string> calls = Calls();
        // What the getter asked is at the end; compare what the setter sent before it.
        calls.resize(std::min(calls.size(), push.calls.size()));
        EXPECT_EQ(calls, push.calls);
    }
    // Read-only rows cannot be set.
    for (const char* property : {"mediatypes", "tracks", "status", "constraints", "loadedtime"}) {
        SCOPED_TRACE(property);
        EXPECT_NE(SetProperty(card, property, "1"), "");
    }
}

// An unknown property of the platform reads as the cleared buffer: zeroes everywhere.
TEST_F(PlayerPropertiesTest, ConstraintsOfAPlatformThatAnswersNothing) {
    EXPECT_EQ(Property(card, "constraints"),
              "0.000000,0.000000\n0.000000,0.000000\n0.000000,0.000000");
    EXPECT_EQ(Property(card, "tilt"), "0");
}

}  // namespace

namespace {

using PlayerDrawingTest = PlayerMessagesTest;

// What the player draws over a black-free grey card: the pixel at the middle of the movie area,
// and what it asked of the platform player.
TEST_F(PlayerDrawingTest, TheEngineDrawsTheFramesItIsLent) {
    struct Case {
        const char* name;
        bool offscreen;
        bool lends;
        uint32_t middle;
        std::vector<std::string> calls;
    };
    // The player is 324 by 244 at 2, 2 from its border; the area inside is 320 by 240.
    const Case cases[] = {
        {"a frame", true, true, 0xFF00FF00u, {"get 3 1", "lock 320x240", "unlock"}},
        {"no frame yet: black", true, false, 0xFF000000u, {"get 3 1", "lock 320x240"}},
        // A native view shows the movie: the engine leaves the area alone.
        {"not offscreen", false, true, 0xFF808080u, {"get 3 1"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fake->numbers[3] = row.offscreen;
        fake->lends_frames = row.lends;
        QVRectangle rect = player->GetRect();
        QVGContextRef graphics = nullptr;
        ASSERT_TRUE(QVGContextCreate(uint32_t(rect.x + rect.width), uint32_t(rect.y + rect.height),
                                     true, graphics));
        Calls();
        {
            QVContext context(graphics);
            context.SetForeground(QVContext::GetGrayColor());
            context.FillRect(rect);
            player->Draw(context, rect, false, false);
        }
        EXPECT_EQ(Calls(), row.calls);
        QVGImageRef image = nullptr;
        ASSERT_TRUE(QVGContextCreateImage(graphics, image));
        QVGContextRelease(graphics);
        uint32_t middle = 0;
        EXPECT_TRUE(QVGImageGetPixel(image, uint32_t(rect.x + rect.width / 2),
                                     uint32_t(rect.y + rect.height / 2), middle));
        EXPECT_EQ(middle, row.middle);
        QVGImageRelease(image);
    }
}

// Tools other than browse and help pause the movie; a selected player's movie is drawn by the
// engine; the native layer leaves out the controller strip and the border.
TEST_F(PlayerDrawingTest, ToolsSelectionAndTheNativeArea) {
    const struct {
        uint32_t tool;
        std::vector<std::string> calls;
    } tools[] = {
        {kQVToolBrowse, {}},
        {kQVToolHelp, {}},
        {kQVToolPointer, {"stop"}},
    };
    for (const auto& row : tools) {
        SCOPED_TRACE(row.tool);
        fake->playing = true;
        Calls();
        player->ToolChanged(row.tool);
        EXPECT_EQ(Calls(), row.calls);
    }
    fake->playing = false;
    player->Select();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"set 3 1 1"}));
    player->Deselect();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"set 3 1 0"}));
    EXPECT_FALSE(player->KeyUp(kQVEmptyString, 32));

    const struct {
        bool controller, border;
        QVRectangle area;
    } areas[] = {
        {false, false, {10, 20, 100, 80}},
        {true, false, {10, 20, 100, 54}},
        {false, true, {12, 22, 96, 76}},
        {true, true, {12, 22, 96, 50}},
    };
    // A rectangle applied to a player with a view reaches its layer as that area.
    int view = 0;
    ASSERT_TRUE(player->SetNativeView(&view));
    auto* layer = static_cast<QVRecordingNativeLayer*>(player->GetNativeLayer());
    ASSERT_NE(layer, nullptr);
    for (const auto& row : areas) {
        SCOPED_TRACE(std::to_string(row.controller) + " " + std::to_string(row.border));
        player->SetFlags(row.controller, kQVPlayerFlagShowController);
        player->SetFlags(row.border, kQVObjectFlagShowBorder);
        QVRectangle area = player->MapRectForNativeLayer(QVRectangle{10, 20, 100, 80});
        EXPECT_EQ(area.x, row.area.x);
        EXPECT_EQ(area.y, row.area.y);
        EXPECT_EQ(area.width, row.area.width);
        EXPECT_EQ(area.height, row.area.height);
        player->ApplyRect(QVRectangle{10, 20, 100, 80});
        EXPECT_EQ(layer->geometry.x, row.area.x);
        EXPECT_EQ(layer->geometry.y, row.area.y);
        EXPECT_EQ(layer->geometry.width, row.area.width);
        EXPECT_EQ(layer->geometry.height, row.area.height);
    }
    ASSERT_TRUE(player->SetNativeView(nullptr));
}

// The controller's keys: what reaches the platform player, the messages the script gets, and
// that every key is handled.
TEST_F(PlayerDrawingTest, KeysDriveTheMovie) {
    QVAutoStringRef script;
    ASSERT_TRUE(QVStringCreateWithCString(
        "on keyDown k\n global gLog\n put \"keyDown;\" after gLog\nend keyDown\n", script.Out()));
    card->SetScriptString(script);
    struct Case {
        const char* name;
        uint32_t key;
        bool shift;
        bool playing;
        std::vector<std::string> calls;
        const char* log;
    };
    const Case cases[] = {
        {"space plays",
         32,
         false,
         false,
         {"playing?", "get 13 8", "start 1.5"},
         "playStarted;keyDown;"},
        // Return and the arrows have messages of their own, not keyDown.
        {"return pauses", 65293, false, true, {"playing?", "stop"}, "playPaused;"},
        {"left steps back", 65361, false, false, {"playing?", "step -1"}, ""},
        {"right steps and pauses",
         65363,
         false,
         true,
         {"playing?", "step 1", "stop"},
         "playPaused;"},
        {"another key only tells the script", 'a', false, false, {}, "keyDown;"},
        // With Shift no key message is sent, whatever the key; space records a selection
        // from the current time, which plays the movie.
        {"shift and a letter", 'a', true, false, {}, ""},
        {"shift and space records",
         32,
         true,
         false,
         {"get 10 6", "playing?", "playing?", "get 13 8", "start 1.5", "playing?", "get 11 6",
          "get 12 6"},
         "playStarted;"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fake->playing = row.playing;
        player->PlayPause(!row.playing);
        Calls();
        Log();
        gQVModifierState = row.shift ? 1 : 0;
        QVAutoStringRef text;
        char letter[2] = {char(row.key < 128 ? row.key : 0), 0};
        ASSERT_TRUE(QVStringCreateWithCString(letter, text.Out()));
        EXPECT_TRUE(player->KeyDown(text, row.key));
        gQVModifierState = 0;
        std::vector<std::string> calls = Calls();
        // Playing or pausing reads the state first; ignore the reads of what was asked after.
        calls.erase(std::remove(calls.begin(), calls.end(), "set 21 1 0"), calls.end());
        EXPECT_EQ(calls, row.calls);
        EXPECT_EQ(Log(), row.log);
    }
    EXPECT_TRUE(player->IsSelectionRecording());

    // While recording, the selection grows towards the movie's time; Shift keeps it playing
    // and recording, without it the first change pauses and ends the recording.
    struct Change {
        uint64_t now;
        uint32_t modifiers;
        uint64_t start, end;
        bool recording;
    };
    const Change changes[] = {
        {300, 1, 300, 400, true},
        {600, 1, 300, 600, true},
        {700, 0, 300, 700, false},
        {800, 0, 300, 700, false},
    };
    player->SetSelectionTimes(100, 400);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.now);
        fake->numbers[10] = change.now;
        gQVModifierState = change.modifiers;
        player->CurrentTimeChanged();
        gQVModifierState = 0;
        EXPECT_EQ(player->GetSelectionStart(), change.start);
        EXPECT_EQ(player->GetSelectionEnd(), change.end);
        EXPECT_EQ(player->IsSelectionRecording(), change.recording);
    }
}

// showController grows a visible player by the strip; on an invisible one the setter asks for
// the strip's height back, so the player shrinks by 26 both ways.
TEST_F(PlayerPropertiesTest, ShowingTheControllerResizesByTheStrip) {
    const struct {
        bool visible;
        const char* value;
        int delta;
    } cases[] = {
        {true, "true", 26},
        {true, "false", -26},
        {false, "true", -26},
        {false, "false", -26},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.visible ? "visible " : "invisible ") + row.value);
        player->SetFlags(row.visible, kQVObjectFlagVisible);
        uint16_t height = player->GetRect().height;
        EXPECT_EQ(SetProperty(card, "showcontroller", row.value), "");
        EXPECT_EQ(int(player->GetRect().height) - int(height), row.delta);
        EXPECT_EQ(Property(card, "showcontroller"), row.value);
    }
}

}  // namespace

namespace {

// The stack is open as an editable window, so that the tools apply.
class PlayerMouseTest : public PlayerMessagesTest {
protected:
    void SetUp() override {
        PlayerMessagesTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(stack->OpenInMode({0, 0, 600, 600}, 1, nullptr, 0, 0), 1u);
        Calls();
        Log();
    }
    void TearDown() override {
        gQVCurrentTool = kQVToolBrowse;
        // None when the engine could not open.
        if (stack != nullptr) stack->Close();
        PlayerMessagesTest::TearDown();
    }
};

// Presses and releases by tool and button: what the script hears, what reaches the movie and
// whether the controller's repeat is waiting.
TEST_F(PlayerMouseTest, PressesAndReleasesByTool) {
    QVAutoStringRef script;
    std::string text;
    for (const char* message : {"mouseDown", "mouseUp", "mouseRelease"})
        text += std::string("on ") + message + " b\n global gLog\n put \"" + message +
                " \" & b & \";\" after gLog\nend " + message + "\n";
    ASSERT_TRUE(QVStringCreateWithCString(text.c_str(), script.Out()));
    card->SetScriptString(script);
    struct Case {
        const char* name;
        uint32_t tool;
        uint16_t button;
        bool release;
        bool disabled;
        bool down_handled, up_handled;
        const char* log;
        bool repeat_waits;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"browse", kQVToolBrowse, 1, false, false, true, true, "mouseDown 1;mouseUp 1;", true, {}},
        {"browse, released away",
         kQVToolBrowse,
         1,
         true,
         false,
         true,
         true,
         "mouseDown 1;mouseRelease 1;",
         true,
         {}},
        {"the right button",
         kQVToolBrowse,
         3,
         false,
         false,
         true,
         true,
         "mouseDown 3;mouseUp 3;",
         false,
         {}},
        {"the middle button, released away",
         kQVToolBrowse,
         2,
         true,
         false,
         true,
         true,
         "mouseDown 2;mouseRelease 2;",
         false,
         {}},
        // Editing pauses the movie; the messages are the edit's.
        {"pointer",
         kQVToolPointer,
         1,
         false,
         false,
         true,
         true,
         "mouseDown 1;mouseUp 1;",
         false,
         {"stop"}},
        {"player tool",
         kQVToolPlayer,
         1,
         false,
         false,
         true,
         true,
         "mouseDown 1;mouseUp 1;",
         false,
         {"stop"}},
        {"help", kQVToolHelp, 1, false, false, true, true, "", false, {}},
        {"another tool", kQVToolButton, 1, false, false, false, false, "", false, {}},
        {"disabled", kQVToolBrowse, 1, false, true, false, false, "", false, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        gQVCurrentTool = row.tool;
        player->SetFlags(row.disabled, kQVObjectFlagDisabled);
        QVRectangle rect = player->GetRect();
        player->SetMousePosition(int16_t(rect.x + 5), int16_t(rect.y + 5));
        Calls();
        Log();
        EXPECT_EQ(player->MouseDown(row.button), row.down_handled);
        std::vector<std::string> queued = Queued();
        EXPECT_EQ(std::count(queued.begin(), queued.end(), "internal -"), row.repeat_waits);
        // A second press while the first is held is not taken.
        if (row.down_handled) {
            EXPECT_FALSE(player->MouseDown(row.button));
        }
        EXPECT_EQ(player->MouseUp(row.button, row.release), row.up_handled);
        queued = Queued();
        EXPECT_EQ(std::count(queued.begin(), queued.end(), "internal -"), 0);
        EXPECT_EQ(Log(), row.log);
        EXPECT_EQ(Calls(), row.calls);
        // Not pressed any more: another release is not the player's.
        EXPECT_FALSE(player->MouseUp(row.button, false));
        player->Deselect();
        fake->playing = true;
    }
    gQVCurrentTool = kQVToolBrowse;
    player->SetFlags(false, kQVObjectFlagDisabled);
}

// A held part repeats: each "internal" queues the next one a blink later, replacing any other;
// a press that loses the mouse without a release stops repeating.
TEST_F(PlayerMouseTest, TheRepeatComesBackEveryBlink) {
    uint32_t saved = gQVBlinkRate;
    gQVBlinkRate = 250;
    QVRectangle rect = player->GetRect();
    player->SetMousePosition(int16_t(rect.x + 5), int16_t(rect.y + 5));
    player->Enter();
    ASSERT_TRUE(player->MouseDown(1));
    for (int round = 0; round < 2; ++round) {
        double before = QVSystemGetCurrentTime();
        player->Timer(gQVNameInternal, nullptr);
        std::vector<std::string> queued = Queued();
        ASSERT_EQ(queued, std::vector<std::string>{"internal -"});
        for (uint32_t i = 0; i < gQVDisplay->GetPendingCount(); ++i) {
            QVPendingMessage entry = gQVDisplay->GetPending(i);
            if (entry.object == nullptr || entry.object->Get() != player) continue;
            EXPECT_GE(entry.due, before + 0.25);
            EXPECT_LE(entry.due, QVSystemGetCurrentTime() + 0.25);
        }
    }
    gQVBlinkRate = saved;
    gQVDisplay->CancelPendingMessages(player, gQVNameInternal);
    player->LoseMouseFocus();
    EXPECT_EQ(player->GetState() & kQVControlStatePressed, 0u);
    player->Timer(gQVNameInternal, nullptr);
    EXPECT_EQ(Queued(), std::vector<std::string>{});
}

// Moves reach a visible player only, and a disabled one only outside browse.
TEST_F(PlayerMouseTest, MovesSkipHiddenAndDisabledPlayers) {
    QVRectangle rect = player->GetRect();
    int16_t x = int16_t(rect.x + 5), y = int16_t(rect.y + 5);
    EXPECT_TRUE(player->MouseMove(x, y));
    player->SetFlags(true, kQVObjectFlagDisabled);
    EXPECT_FALSE(player->MouseMove(x, y));
    gQVCurrentTool = kQVToolPointer;
    EXPECT_TRUE(player->MouseMove(x, y));
    gQVCurrentTool = kQVToolBrowse;
    player->SetFlags(false, kQVObjectFlagDisabled);
    player->SetFlags(false, kQVObjectFlagVisible);
    EXPECT_FALSE(player->MouseMove(x, y));
    player->SetFlags(true, kQVObjectFlagVisible);
}

}  // namespace

namespace {

// Takes every mark as the back end's own, so that nothing is replayed into pixels.
class KeepingRecording : public QVRecordingContext {
public:
    explicit KeepingRecording(const QVRectangle& area) : QVRecordingContext(area) {}
    bool RendersMark(const QVMark&) override { return true; }
    void RenderMark(const QVMark&) override {}
    bool BeginRasterFallback(const QVRectangle&, QVGContextRef&) override { return false; }
    void EndRasterFallback(void*) override {}
};

const QVImageMark* FirstImage(const QVGroupMark& group) {
    for (const QVMark* mark = group.first; mark != nullptr; mark = mark->next) {
        if (mark->kind == kQVMarkImage) return static_cast<const QVImageMark*>(mark);
        if (mark->kind == kQVMarkGroup)
            if (const QVImageMark* found = FirstImage(static_cast<const QVGroupMark&>(*mark)))
                return found;
    }
    return nullptr;
}

using PlayerPrintingTest = PlayerMessagesTest;

// A recording context keeps the frame after the platform player takes its pixels back, so it
// holds a copy: the lent buffer painted over afterwards leaves the recorded frame green.
TEST_F(PlayerPrintingTest, ARecordedFrameIsACopy) {
    fake->numbers[3] = 1;
    fake->lends_frames = true;
    fake->during = [this](const std::string& call) {
        if (call == "unlock") std::fill(fake->frame.begin(), fake->frame.end(), 0xFFFF0000u);
    };
    QVRectangle rect = player->GetRect();
    KeepingRecording recording(QVRectangle{0, 0, 1000, 1000});
    player->Draw(recording, rect, false, false);
    fake->during = nullptr;
    ASSERT_NE(recording.GetRoot(), nullptr);
    const QVImageMark* mark = FirstImage(*recording.GetRoot());
    ASSERT_NE(mark, nullptr);
    ASSERT_NE(mark->descriptor.image, nullptr);
    uint32_t pixel = 0;
    EXPECT_TRUE(QVGImageGetPixel(mark->descriptor.image, 10, 10, pixel));
    EXPECT_EQ(pixel, 0xFF00FF00u);
    // The frame fills the movie area.
    EXPECT_EQ(mark->dx, rect.x + 2);
    EXPECT_EQ(mark->dy, rect.y + 2);
    EXPECT_EQ(mark->sw, rect.width - 4);
    EXPECT_EQ(mark->sh, rect.height - 4);
}

// The player's ink and blend level go to the context around its drawing, which begins and
// ends once.
TEST_F(PlayerPrintingTest, InkAndBlendFrameTheDrawing) {
    std::vector<std::string> recorded;
    QVContext context(
        [](void* data, const char* line) {
            static_cast<std::vector<std::string>*>(data)->push_back(line);
        },
        &recorded);
    ASSERT_EQ(RunForErrorCodes(card,
                               "set the ink of player \"p\" to srcOr\n"
                               "set the blendLevel of player \"p\" to 50"),
              "");
    ASSERT_EQ(player->GetInk(), 7);
    fake->numbers[3] = 0;
    player->Draw(context, player->GetRect(), false, false);
    ASSERT_GE(recorded.size(), 4u);
    EXPECT_EQ(recorded[0], "SetOpacity 127");
    EXPECT_EQ(recorded[1], "SetFunction 7");
    EXPECT_EQ(recorded[2], "Begin 0");
    EXPECT_EQ(recorded.back(), "End");
    recorded.clear();
    // Isolated, the caller frames it.
    player->Draw(context, player->GetRect(), true, false);
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), "End"), 0);
}

}  // namespace

namespace {

// A clip player's file goes when its movie closes, or with the player when the movie never
// opened; a file it was not asked to delete stays.
TEST_F(PlayerMovieTest, AClipPlayersFileGoesWhenAsked) {
    struct Case {
        const char* name;
        bool delete_when_closed;
        bool opens;
        bool file_stays;
    };
    const Case cases[] = {
        {"closed movie", true, true, false},
        {"never opened", true, false, false},
        {"kept", false, true, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::string path = (root_ / "clip.ogv").string();
        std::ofstream(path) << "clip";
        QVAutoStringRef file;
        ASSERT_TRUE(QVStringCreateWithCString(path.c_str(), file.Out()));
        // Not on a card: the absolute path needs no stack, and nothing else holds it.
        auto clip = new QVPlayer;
        QVObjectHandle* handle = clip->GetHandle();
        handle->Retain();
        clip->SetTemporaryFile(QVSTR("clip"), file, row.delete_when_closed);
        EXPECT_TRUE(clip->IsTemporary());
        EXPECT_EQ(PlainText(clip->GetFileName()), path);
        factory.failing = !row.opens;
        EXPECT_EQ(clip->Open(), 1u);
        EXPECT_EQ(clip->IsMovieOpen(), row.opens);
        if (row.opens) {
            EXPECT_TRUE(clip->CloseMovie());
            EXPECT_EQ(PlainText(clip->GetFileName()), row.file_stays ? path : "");
            // Owned by nothing, it is not deleted by its close: the test lets it go.
            EXPECT_TRUE(handle->IsValid());
        }
        if (handle->IsValid()) delete clip;
        handle->Release();
        EXPECT_EQ(std::ifstream(path).good(), row.file_stays);
        factory.failing = false;
    }
}

// Start prepares, attaches the view and plays; without a file name or a movie it does not.
TEST_F(PlayerMovieTest, StartPlaysAPreparedMovie) {
    EXPECT_EQ(player->Open(), 1u);
    EXPECT_FALSE(player->Start());
    player->SetFileNameText(MoviePath());
    Calls();
    EXPECT_TRUE(player->Start());
    std::vector<std::string> calls = Calls();
    ASSERT_GE(calls.size(), 2u);
    // The platform player was made when the player opened without a movie.
    EXPECT_EQ(calls.front(), "attach");
    EXPECT_EQ(calls.back(), "start 0");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "view"), calls.end());
    EXPECT_FALSE(player->IsPausedMark());
    player->Close();
    player->SetFileNameText(MoviePath());
    factory.failing = true;
    EXPECT_EQ(player->Open(), 1u);
    EXPECT_FALSE(player->Start());
    factory.failing = false;
}

// A player deleted while it is lent a frame draws nothing more and ends the context's drawing.
TEST_F(PlayerMovieTest, APlayerDeletedWhileDrawingStops) {
    auto doomed = new QVPlayer;
    doomed->SetFileNameText(MoviePath());
    factory.setup = [&](FakePlatformPlayer& fake) {
        fake.movie_rect = natural;
        fake.lends_frames = true;
        fake.during = [&](const std::string& call) {
            if (call.rfind("lock", 0) == 0 && doomed != nullptr) {
                QVPlayer* gone = doomed;
                doomed = nullptr;
                delete gone;
            }
        };
    };
    EXPECT_EQ(doomed->Open(), 1u);
    ASSERT_FALSE(factory.made.empty());
    // Drawn by the engine.
    factory.made.back()->numbers[3] = 1;
    std::vector<std::string> recorded;
    QVContext context(
        [](void* data, const char* line) {
            static_cast<std::vector<std::string>*>(data)->push_back(line);
        },
        &recorded);
    Calls();
    doomed->Draw(context, doomed->GetRect(), false, false);
    EXPECT_EQ(doomed, nullptr);
    std::vector<std::string> calls = Calls();
    ASSERT_FALSE(calls.empty());
    // Nothing is drawn of the frame, and no unlock goes to the platform player.
    EXPECT_EQ(calls.back(), "destroyed");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "unlock"), 0);
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.back(), "End");
    EXPECT_EQ(
        std::count_if(recorded.begin(), recorded.end(),
                      [](const std::string& line) { return line.rfind("DrawImage", 0) == 0; }),
        0);
    factory.setup = nullptr;
}

}  // namespace

namespace {

// Rows scripts see the same way with or without a movie: showBadge stays while alwaysBuffer is
// on, a negative balance is kept, and a player with no movie is paused.
TEST_F(PlayerMovieTest, SettingsWithoutAMovie) {
    struct Step {
        const char* property;
        const char* value;  // none: only read
        const char* expected;
    };
    const Step steps[] = {
        {"status", nullptr, "paused"},      {"showbadge", "true", "true"},
        {"alwaysbuffer", "true", "true"},   {"showbadge", "false", "true"},
        {"alwaysbuffer", "false", "false"}, {"showbadge", "false", "false"},
        {"leftbalance", "-5", "-5"},        {"audiopan", "-150", "-100"},
        {"mediatypes", nullptr, ""},        {"tracks", nullptr, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.property) + " " + (step.value ? step.value : "-"));
        if (step.value != nullptr) {
            EXPECT_EQ(SetProperty(card, step.property, step.value), "");
        }
        EXPECT_EQ(Property(card, step.property), step.expected);
    }
}

}  // namespace
