// The player's controller strip over a fake platform player: the parts by width and time, the
// hit test where the thumb covers a handle, presses, drags and releases, the repeat of a held
// step button, and what the drawing strokes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "engine/images/context.h"
#include "engine/media/media.h"
#include "engine/media/player_popups.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/platform/display.h"
#include "tests/engine/stacks/stack_file_fixture.h"
#include "tests/support/fake_platform_player.h"

namespace {

void RecordLine(void* user_data, const char* line) {
    static_cast<std::vector<std::string>*>(user_data)->push_back(line);
}

struct Rect {
    int x, y, w, h;
    bool operator==(const Rect&) const = default;
};

Rect Of(const QVRectangle& r) {
    if (r.width == 0 || r.height == 0) return Rect{0, 0, 0, 0};
    return Rect{r.x, r.y, r.width, r.height};
}

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.x << "," << r.y << "," << r.w << "," << r.h;
}

class PlayerControllerTest : public StackFileFixture {
protected:
    void SetUp() override {
        StackFileFixture::SetUp();
        if (HasFatalFailure()) return;
        card = AddCard(stack, "c");
        player = Place(card, new QVPlayer, "p");
        player->SetFlags(false, kQVObjectFlagShowBorder);
        player->SetFlags(true, kQVPlayerFlagShowController | kQVObjectFlagLockLocation);
        movie_path = (root_ / "movie.ogv").string();
        std::ofstream(movie_path) << "not really a movie";
        factory.setup = [](FakePlatformPlayer& fake) {
            fake.movie_rect = QVRectangle{0, 0, 320, 240};
        };
    }

    // A player with a movie of the duration at the time, the strip at y 100 and the width.
    void OpenMovie(uint16_t width, uint64_t duration, uint64_t now) {
        player->SetRect(QVRectangle{0, 0, width, 126});
        player->SetFileNameText(Path("movie.ogv"));
        ASSERT_EQ(player->Open(), 1u);
        ASSERT_TRUE(player->IsMovieOpen());
        fake = factory.made.back();
        fake->numbers[8] = duration;
        fake->numbers[10] = now;
        fake->reals[13] = 1.0;
        Calls();
    }

    Rect Part(uint32_t part) {
        return Of(player->GetControllerPartRect(player->GetControllerRect(), part));
    }

    std::vector<std::string> Calls() {
        std::vector<std::string> calls(factory.log.begin() + long(seen), factory.log.end());
        seen = factory.log.size();
        return calls;
    }

    // The calls that set a property, so reads in between do not matter.
    std::vector<std::string> Sets() {
        std::vector<std::string> sets;
        for (const std::string& call : Calls())
            if (call.compare(0, 4, "set ") == 0 || call.compare(0, 4, "step") == 0 ||
                call.compare(0, 5, "start") == 0 || call == "stop")
                sets.push_back(call);
        // Playing sets whether the selection plays first.
        sets.erase(std::remove(sets.begin(), sets.end(), "set 21 1 0"), sets.end());
        return sets;
    }

    void Press(int16_t x, int16_t y) {
        player->SetMousePosition(x, y);
        EXPECT_TRUE(player->MouseDown(1));
    }
    void Release() { EXPECT_TRUE(player->MouseUp(1, false)); }

    std::vector<std::string> DrawnLines() {
        std::vector<std::string> lines;
        QVContext context(RecordLine, &lines);
        std::vector<std::string> graphics;
        context.SetGraphicsRecorder(RecordLine, &graphics);
        player->DrawController(context);
        return graphics;
    }

    FakePlatformPlayerFactory factory;
    FakePlatformPlayer* fake = nullptr;
    QVCard* card = nullptr;
    QVPlayer* player = nullptr;
    std::string movie_path;
    size_t seen = 0;
};

TEST_F(PlayerControllerTest, PartsFollowTheWidth) {
    struct Case {
        uint16_t width;
        Rect back, forward, well;
        // A point on the well's middle and the part it hits.
        int x;
        uint32_t hit;
    };
    const Case cases[] = {
        {156, {104, 100, 26, 26}, {130, 100, 26, 26}, {52, 100, 52, 26}, 110, 9},
        {155, {0, 0, 0, 0}, {0, 0, 0, 0}, {52, 100, 103, 26}, 120, 12},
        {78, {0, 0, 0, 0}, {0, 0, 0, 0}, {52, 100, 26, 26}, 55, 12},
        // No well, so no thumb either.
        {77, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 56, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.width);
        OpenMovie(row.width, 1000, 500);
        EXPECT_EQ(Part(kQVPlayerPartStepBack), row.back);
        EXPECT_EQ(Part(kQVPlayerPartStepForward), row.forward);
        EXPECT_EQ(Part(kQVPlayerPartWell), row.well);
        EXPECT_EQ(Part(kQVPlayerPartVolumeButton), (Rect{0, 100, 26, 26}));
        EXPECT_EQ(Part(kQVPlayerPartPlay), (Rect{26, 100, 26, 26}));
        EXPECT_EQ(player->HitTestController(int16_t(row.x), 103), row.hit);
        player->Close();
    }
}

TEST_F(PlayerControllerTest, TimesPlaceTheThumbAndHandles) {
    struct Case {
        const char* what;
        uint64_t duration, now, start, end;
        Rect thumb, start_handle, end_handle;
    };
    // A 200-wide player: the well is 52..148, 96 wide, so 83 pixels of travel.
    const Case cases[] = {
        {"zero duration", 0, 0, 0, 0, {54, 100, 13, 26}, {52, 100, 13, 26}, {135, 100, 13, 26}},
        {"half way", 1000, 500, 0, 1000, {95, 100, 13, 26}, {52, 100, 13, 26}, {135, 100, 13, 26}},
        {"past the end",
         1000,
         5000,
         250,
         750,
         {137, 100, 13, 26},
         {72, 100, 13, 26},
         {114, 100, 13, 26}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        OpenMovie(200, row.duration, row.now);
        player->SetSelectionTimes(row.start, row.end);
        EXPECT_EQ(Part(kQVPlayerPartThumb), row.thumb);
        EXPECT_EQ(Part(kQVPlayerPartSelectionStart), row.start_handle);
        EXPECT_EQ(Part(kQVPlayerPartSelectionEnd), row.end_handle);
        player->Close();
    }
    // Without a platform player there is no thumb.
    EXPECT_EQ(Part(kQVPlayerPartThumb), (Rect{0, 0, 0, 0}));
}

// Where the thumb covers the start handle only its 8 by 11 knob grabs the thumb.
TEST_F(PlayerControllerTest, TheKnobBoxDecidesOverAHandle) {
    OpenMovie(200, 1000, 0);
    player->SetSelectionTimes(0, 1000);
    struct Case {
        int x, y;
        uint32_t part;
    };
    const Case cases[] = {
        {55, 110, kQVPlayerPartThumb},           // in the knob box
        {55, 102, kQVPlayerPartSelectionStart},  // above it
        {64, 110, kQVPlayerPartSelectionStart},  // right of it, still on both
        {66, 110, kQVPlayerPartThumb},           // past the handle
        {53, 110, kQVPlayerPartSelectionStart},  // left of the thumb
        {30, 110, kQVPlayerPartPlay},
        {5, 110, kQVPlayerPartVolumeButton},
        {140, 110, kQVPlayerPartSelectionEnd},
        {100, 110, kQVPlayerPartWell},
        {5, 50, kQVPlayerPartVolumeArea},
        {12, 50, kQVPlayerPartVolumeBar},
        // The right and bottom edges are outside.
        {148, 110, kQVPlayerPartStepBack},
        {100, 126, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
        EXPECT_EQ(player->HitTestController(int16_t(row.x), int16_t(row.y)), row.part);
    }
    player->SetFlags(false, kQVPlayerFlagShowController);
    EXPECT_EQ(player->HitTestController(55, 110), 0u);
}

TEST_F(PlayerControllerTest, LoudnessDrawsItsWaves) {
    OpenMovie(200, 1000, 0);
    struct Case {
        uint16_t loudness;
        long waves;
    };
    const Case cases[] = {{0, 0}, {30, 0}, {31, 1}, {60, 1}, {61, 2}, {95, 2}, {96, 3}, {100, 3}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.loudness);
        player->SetLoudnessValue(row.loudness);
        std::vector<std::string> lines = DrawnLines();
        long strokes = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.compare(0, 10, "StrokeLine") == 0;
        });
        EXPECT_EQ(strokes, row.waves);
    }
    // The knob's place follows the loudness: the bar runs 32 to 90 above the strip.
    player->SetLoudnessValue(100);
    EXPECT_EQ(Part(kQVPlayerPartVolumeKnob), (Rect{6, 32, 13, 13}));
    player->SetLoudnessValue(0);
    EXPECT_EQ(Part(kQVPlayerPartVolumeKnob), (Rect{6, 77, 13, 13}));
}

TEST_F(PlayerControllerTest, DrawingShowsPlayingAndTheSelection) {
    OpenMovie(200, 1000, 500);
    auto count = [](const std::vector<std::string>& lines, const std::string& prefix) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.compare(0, prefix.size(), prefix) == 0;
        });
    };
    // Paused: the play triangle, the two step triangles and the speaker; no handles.
    std::vector<std::string> lines = DrawnLines();
    EXPECT_EQ(count(lines, "FillPolygon 3"), 3);
    EXPECT_EQ(count(lines, "FillPolygon 5"), 0);
    EXPECT_EQ(count(lines, "FillKnob"), 1);
    EXPECT_EQ(count(lines, "BeginLayer 52,100,96,26 shadow 38383838 0,-1"), 1);
    fake->playing = true;
    player->SetSelectionTimes(250, 750);
    player->SetFlags(true, kQVPlayerFlagShowSelection);
    lines = DrawnLines();
    EXPECT_EQ(count(lines, "FillPolygon 3"), 2);
    EXPECT_EQ(count(lines, "FillPolygon 5"), 4);
    // The selected band from the start handle's middle.
    EXPECT_EQ(count(lines, "FillRect 78,111,42,3"), 1);
}

TEST_F(PlayerControllerTest, DraggingTheHandlesStopsAtEachOther) {
    OpenMovie(200, 1000, 500);
    player->SetFlags(true, kQVPlayerFlagShowSelection);
    player->SetSelectionTimes(250, 750);
    // The start handle dragged far right stops at the end.
    Press(75, 103);
    EXPECT_EQ(player->GetPressedPart(), kQVPlayerPartSelectionStart);
    EXPECT_TRUE(player->MouseMove(190, 103));
    EXPECT_EQ(player->GetSelectionStart(), 750u);
    Release();
    EXPECT_EQ(player->GetPressedPart(), 0u);
    EXPECT_EQ(player->GetSelectionEnd(), 750u);
    // The end handle dragged before the start stops there; past the well's end at the duration.
    player->SetSelectionTimes(250, 750);
    Press(116, 103);
    EXPECT_EQ(player->GetPressedPart(), kQVPlayerPartSelectionEnd);
    EXPECT_TRUE(player->MouseMove(60, 103));
    EXPECT_EQ(player->GetSelectionEnd(), 250u);
    EXPECT_TRUE(player->MouseMove(199, 103));
    EXPECT_EQ(player->GetSelectionEnd(), 1000u);
    Release();
}

TEST_F(PlayerControllerTest, PressesByPart) {
    OpenMovie(200, 1000, 500);
    struct Case {
        const char* what;
        int x, y;
        uint32_t modifiers;
        std::vector<std::string> sets;
    };
    const Case cases[] = {
        {"play", 30, 110, 0, {"start 1"}},
        {"pause", 30, 110, 0, {"stop"}},
        // The well: the selection closes at its start and the time goes where it was pressed.
        {"well", 120, 110, 0, {"set 12 6 0", "set 11 6 0", "set 10 6 708"}},
        {"step back with Control runs backwards", 150, 110, 2, {"set 13 8 -1"}},
        {"step forward with Alt goes to the end", 190, 110, 4, {"set 10 6 1000"}},
        {"volume with Shift does nothing", 5, 110, 1, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        gQVModifierState = row.modifiers;
        Press(int16_t(row.x), int16_t(row.y));
        gQVModifierState = 0;
        Release();
        EXPECT_EQ(Sets(), row.sets);
    }
    EXPECT_EQ(player->GetControllerState() & kQVPlayerControllerVolumeShown, 0u);
}

// A held step button steps once, runs at twice the rate while the pointer stays on it and
// stops when it leaves; the release puts the saved rate back and the movie plays again.
TEST_F(PlayerControllerTest, AHeldStepButtonRepeats) {
    OpenMovie(200, 1000, 500);
    fake->playing = true;
    fake->reals[13] = 1.0;
    Press(190, 110);
    EXPECT_EQ(player->GetPressedPart(), kQVPlayerPartStepForward);
    EXPECT_NE(player->GetControllerState() & kQVPlayerControllerStepForwardHeld, 0u);
    EXPECT_EQ(Sets(), (std::vector<std::string>{"step 1", "stop"}));
    player->ControllerAutoRepeat();
    EXPECT_EQ(Sets(), (std::vector<std::string>{"set 13 8 2"}));
    EXPECT_TRUE(player->MouseMove(100, 110));
    player->ControllerAutoRepeat();
    EXPECT_EQ(Sets(), (std::vector<std::string>{"set 13 8 0"}));
    Release();
    EXPECT_EQ(player->GetControllerState() & kQVPlayerControllerStepForwardHeld, 0u);
    EXPECT_EQ(Sets(), (std::vector<std::string>{"set 13 8 1", "start 1"}));
    player->ControllerAutoRepeat();
    EXPECT_EQ(Sets(), std::vector<std::string>{});
}

}  // namespace

namespace {

// The pop-ups opened for a player 200 wide: a fresh one each test, so that the rate pop-up's
// first release is its own.
class PlayerPopupTest : public PlayerControllerTest {
protected:
    void SetUp() override {
        PlayerControllerTest::SetUp();
        if (HasFatalFailure()) return;
        std::string script =
            "on playRateChanged\n global gLog\n put \"rate;\" after gLog\nend playRateChanged\n";
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithCString(script.c_str(), text.Out()));
        player->SetScriptString(text);
        OpenMovie(200, 1000, 0);
    }
    void TearDown() override {
        for (QVPlayerPopup* popup : made) {
            if (popup->GetOpenCount() != 0) popup->Close();
            if (QVDispatcher* dispatcher = QVDispatcherGet())
                (void)dispatcher->RemoveInternalStack(popup);
            delete popup;
        }
        PlayerControllerTest::TearDown();
    }
    template <typename Popup>
    Popup* Make() {
        auto* popup = new Popup();
        made.push_back(popup);
        popup->OpenFor(player);
        return popup;
    }
    static Rect PartOf(QVPlayerPopup* popup, int32_t part) { return Of(popup->GetPartRect(part)); }
    static void Click(QVPlayerPopup* popup, int16_t x, int16_t y) {
        EXPECT_TRUE(popup->MouseMove(x, y));
        EXPECT_TRUE(popup->MouseDown(1));
        EXPECT_TRUE(popup->MouseUp(1, false));
    }
    static std::vector<std::string> Drawn(QVPlayerPopup* popup) {
        std::vector<std::string> lines, graphics;
        QVContext context(RecordLine, &lines);
        context.SetGraphicsRecorder(RecordLine, &graphics);
        popup->Render(&context, popup->GetArea());
        return graphics;
    }

    std::vector<QVPlayerPopup*> made;
};

TEST_F(PlayerPopupTest, VolumeTrackKnobAndPresses) {
    auto* popup = Make<QVPlayerVolumePopup>();
    EXPECT_EQ(Of(popup->GetArea()), (Rect{0, 0, 26, 80}));
    EXPECT_EQ(PartOf(popup, kQVPlayerPopupVolumeTrack), (Rect{10, 10, 5, 60}));
    struct Case {
        uint16_t loudness;
        int knob_top;
    };
    for (const Case& row : {Case{100, 10}, Case{0, 57}, Case{50, 34}}) {
        SCOPED_TRACE(row.loudness);
        player->SetLoudnessValue(row.loudness);
        EXPECT_EQ(PartOf(popup, kQVPlayerPopupVolumeKnob), (Rect{6, row.knob_top, 13, 13}));
    }
    // The knob comes first, then the track, then the rest; the right and bottom edges are out.
    player->SetLoudnessValue(0);
    struct Hit {
        int16_t x, y;
        int32_t part;
    };
    for (const Hit& row :
         {Hit{7, 60, kQVPlayerPopupVolumeKnob}, Hit{12, 20, kQVPlayerPopupVolumeTrack},
          Hit{2, 2, kQVPlayerPopupVolumeArea}, Hit{26, 40, 0}, Hit{3, 80, 0}}) {
        SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
        EXPECT_EQ(popup->HitTest(row.x, row.y), row.part);
    }
    // A press on the track or around it sets the loudness from its height, clamped.
    struct Press {
        int16_t x, y;
        uint16_t loudness;
    };
    for (const Press& row : {Press{12, 40, 50}, Press{2, 2, 100}, Press{2, 75, 0}}) {
        SCOPED_TRACE(row.y);
        player->SetLoudnessValue(0);
        Click(popup, row.x, row.y);
        EXPECT_EQ(player->GetLoudness(), row.loudness);
    }
    // The knob is dragged; the release lets it go.
    player->SetLoudnessValue(100);
    EXPECT_TRUE(popup->MouseMove(12, 12));
    EXPECT_TRUE(popup->MouseDown(1));
    EXPECT_EQ(popup->GetGrabbedPart(), kQVPlayerPopupVolumeKnob);
    EXPECT_TRUE(popup->MouseMove(12, 55));
    EXPECT_EQ(player->GetLoudness(), 25);
    EXPECT_TRUE(popup->MouseUp(1, false));
    EXPECT_TRUE(popup->MouseMove(12, 20));
    EXPECT_EQ(player->GetLoudness(), 25);
}

TEST_F(PlayerPopupTest, RateFromThePress) {
    auto* popup = Make<QVPlayerRatePopup>();
    EXPECT_EQ(Of(popup->GetArea()), (Rect{0, 0, 52, 26}));
    EXPECT_EQ(PartOf(popup, kQVPlayerPopupRateTrack), (Rect{5, 10, 42, 6}));
    struct Case {
        int16_t x;
        double rate;
        int knob_left;
    };
    // The track's rows miss the knob, which sits at the rate being replaced.
    for (const Case& row : {Case{26, 0.0, 20}, Case{47, 3.0, 38}, Case{51, 3.0, 38},
                            Case{5, -3.0, 2}, Case{33, 1.0, 26}}) {
        SCOPED_TRACE(row.x);
        player->SetPlayRateValue(row.x < 26 ? 3.0 : -3.0);
        Click(popup, row.x, 12);
        EXPECT_DOUBLE_EQ(player->GetPlayRate(), row.rate);
        EXPECT_EQ(PartOf(popup, kQVPlayerPopupRateKnob), (Rect{row.knob_left, 6, 13, 13}));
    }
    EXPECT_EQ(popup->HitTest(52, 12), 0);
    EXPECT_EQ(popup->HitTest(1, 25), kQVPlayerPopupRateArea);
}

TEST_F(PlayerPopupTest, TheFirstRateReleaseSendsNothing) {
    auto* popup = Make<QVPlayerRatePopup>();
    EXPECT_EQ(popup->GetGrabbedPart(), -1);
    // The release of the Shift-press that opened it.
    EXPECT_TRUE(popup->MouseUp(1, false));
    EXPECT_EQ(GlobalText("gLog"), "");
    // Later ones report even an unchanged rate.
    player->SetPlayRateValue(0.0);
    Click(popup, 26, 12);
    Click(popup, 26, 12);
    EXPECT_EQ(GlobalText("gLog"), "rate;rate;");
}

TEST_F(PlayerPopupTest, EscapeClosesEither) {
    for (bool volume : {true, false}) {
        SCOPED_TRACE(volume);
        QVPlayerPopup* popup = volume ? static_cast<QVPlayerPopup*>(Make<QVPlayerVolumePopup>())
                                      : Make<QVPlayerRatePopup>();
        EXPECT_NE(popup->GetOpenCount(), 0u);
        EXPECT_FALSE(popup->KeyDown(nullptr, 'a'));
        EXPECT_TRUE(popup->KeyDown(nullptr, 65307));
        EXPECT_EQ(popup->GetOpenCount(), 0u);
    }
}

TEST_F(PlayerPopupTest, TheVolumeButtonOpensAndClosingClearsIt) {
    Press(5, 110);
    Release();
    EXPECT_NE(player->GetControllerState() & kQVPlayerControllerVolumeShown, 0u);
    QVPlayerVolumePopup* popup = QVPlayerVolumePopupGet();
    ASSERT_NE(popup, nullptr);
    made.push_back(popup);
    EXPECT_EQ(popup->GetPlayer(), player);
    EXPECT_NE(popup->GetOpenCount(), 0u);
    // A press outside closes it and the button shows it closed.
    Click(popup, 40, 40);
    EXPECT_EQ(popup->GetOpenCount(), 0u);
    EXPECT_EQ(player->GetControllerState() & kQVPlayerControllerVolumeShown, 0u);
    // Shift on a step button opens the rate pop-up for the player.
    gQVModifierState = 1;
    Press(180, 110);
    gQVModifierState = 0;
    Release();
    QVPlayerRatePopup* rate = QVPlayerRatePopupGet();
    ASSERT_NE(rate, nullptr);
    made.push_back(rate);
    EXPECT_EQ(rate->GetPlayer(), player);
}

TEST_F(PlayerPopupTest, AClosingPlayerClosesTheVolumePopup) {
    Press(5, 110);
    Release();
    QVPlayerVolumePopup* popup = QVPlayerVolumePopupGet();
    ASSERT_NE(popup, nullptr);
    made.push_back(popup);
    ASSERT_NE(popup->GetOpenCount(), 0u);
    player->Close();
    EXPECT_EQ(popup->GetOpenCount(), 0u);
    EXPECT_EQ(player->GetControllerState() & kQVPlayerControllerVolumeShown, 0u);
}

TEST_F(PlayerPopupTest, DrawingTheTracks) {
    auto count = [](const std::vector<std::string>& lines, const std::string& prefix) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.compare(0, prefix.size(), prefix) == 0;
        });
    };
    std::vector<std::string> lines = Drawn(Make<QVPlayerVolumePopup>());
    EXPECT_EQ(count(lines, "BeginLayer 10,10,5,60 shadow 38000000 -1,-1"), 1);
    EXPECT_EQ(count(lines, "FillKnob"), 1);
    // A 52-wide rate track is 42 wide: its shadow is 8 away at 235 degrees.
    lines = Drawn(Make<QVPlayerRatePopup>());
    EXPECT_EQ(count(lines, "BeginLayer 5,10,42,6 shadow 38000000 -5,-7"), 1);
    EXPECT_EQ(count(lines, "FillKnob"), 1);
}

}  // namespace
