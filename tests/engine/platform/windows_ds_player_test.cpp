// The DirectShow player under Wine with a screen and a sound device that plays into nothing.
// tests/scripts/ds-player-test makes the media with gst-launch-1.0 and tells the folder and the
// durations gst-discoverer-1.0 reads (ZQ_DS_MEDIA, ZQ_DS_*_DURATION); without them, or without
// a screen, the media cases are skipped. Waits for the movie pump messages in short sleeps,
// bounded, and never measure speed.
#ifdef _WIN32

#include "engine/platform/windows/ds_player.h"

#include <d3d9.h>
#include <vmr9.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/platform_clients.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace {

// The loudness a script sets, the DirectShow volume it becomes and what reads back.
TEST(DSPlayerLoudnessTest, LoudnessBecomesHundredthsOfADecibel) {
    // Up to 100 each step of loudness is worth 70 hundredths of a decibel above -7000, so 30
    // becomes -7000 + 30 * 70 = -4900. Larger values stop at 0, which is why 150 and 65535 read
    // back as 100.
    const struct {
        uint32_t loudness;
        int32_t volume;
        uint16_t read_back;
    } cases[] = {
        {0, -7000, 0}, {1, -6930, 1}, {30, -4900, 30}, {50, -3500, 50},
        {99, -70, 99}, {100, 0, 100}, {150, 0, 100},   {65535, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loudness);
        EXPECT_EQ(QVDSPlayerVolumeFromLoudness(c.loudness), c.volume);
        EXPECT_EQ(QVDSPlayerLoudnessFromVolume(c.volume), c.read_back);
    }
    // Volumes from elsewhere stay within 0..100.
    EXPECT_EQ(QVDSPlayerLoudnessFromVolume(-10000), 0);
    // On the same scale 500 would be (500 + 7000) / 70, about 107, so the upper bound has to be
    // applied on reading too.
    EXPECT_EQ(QVDSPlayerLoudnessFromVolume(500), 100);
}

// Keeps counts and marker times instead of flags, so a test can tell one report from two. The
// totals run on for the whole test; a test that needs a fresh start clears them or compares with
// an earlier value.
class RecordingClient : public QVPlayerClient {
public:
    void MarkerChanged(QVPlatformPlayer*, uint64_t time) override { markers.push_back(time); }
    void CurrentTimeChanged(QVPlatformPlayer*) override { time_changes += 1; }
    void Finished(QVPlatformPlayer*) override { finished += 1; }
    void FrameChanged(QVPlatformPlayer*) override {}
    void RateChanged(QVPlatformPlayer*) override {}
    void DesktopChanged() override {}
    void SystemAppearanceChanged() override {}

    std::vector<uint64_t> markers;
    int time_changes = 0;
    int finished = 0;
};

// Lets a unique_ptr own the player: its lifetime ends through Release(), not through delete.
struct PlayerRelease {
    void operator()(QVWin32DSPlayer* player) const { player->Release(); }
};

// An unset variable and text that is no number both give 0. Callers assert that the value is not 0
// before they compare, so a missing duration fails by itself instead of looking like a wrong one.
uint64_t DurationOf(const char* variable) {
    const char* text = std::getenv(variable);
    return text != nullptr ? std::strtoull(text, nullptr, 10) : 0;
}

// Each test gets a fresh player and an unshown parent window. The helpers wrap the untyped
// property calls, where the property type passed has to match the variable behind the pointer.
class WindowsDSPlayerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        // gtest runs TearDown even when SetUp fails or skips, so this flag records that there is
        // something to finalize.
        initialized_ = true;
        const char* media = std::getenv("ZQ_DS_MEDIA");
        parent_ = CreateWindowExA(0, "STATIC", "player", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        // With ZQ_EXPECT_SCREEN set, a missing window is a failure; without it the test is
        // skipped. That keeps a run that should have a screen from passing by skipping everything.
        if (parent_ == nullptr) {
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
            GTEST_SKIP() << "no screen: Wine makes no windows without one";
        }
        // The parent window already exists at this point; TearDown destroys it after the skip.
        if (media == nullptr) GTEST_SKIP() << "no media: tests/scripts/ds-player-test makes it";
        media_ = media;
        player_.reset(QVWin32DSPlayer::Create());
        ASSERT_NE(player_, nullptr);
    }
    void TearDown() override {
        // The player goes first, while its parent window and the initialized library still exist.
        // Destroying the parent first would take the player's child window with it, because
        // Windows destroys children together with their parent.
        player_.reset();
        if (parent_ != nullptr) DestroyWindow(parent_);
        if (initialized_) QVFinalize();
    }

    // Attached to the parent window, then loaded; true when it loaded.
    bool Open(const char* name, bool attach = true) {
        // The window has to be known before the file name is set, since setting the name is what
        // loads the movie.
        if (attach) {
            EXPECT_TRUE(player_->AttachToWindow(parent_));
        }
        std::string path = media_ + "\\" + name;
        QVStringRef text = nullptr;
        EXPECT_TRUE(QVStringCreateWithCString(path.c_str(), text));
        // The property takes the address of the string reference, not the reference itself. The
        // load is over when this call returns, so the error flag can be read straight away.
        player_->SetProperty(kQVPlatformPlayerPropertyFilename, kQVPlatformPropertyTypeStringIn,
                             &text);
        // The string was created here, so this reference is given back here, whether or not the
        // load worked.
        QVValueRelease(text);
        bool failed = false;
        player_->GetProperty(kQVPlatformPlayerPropertyLoadError, kQVPlatformPropertyTypeBool,
                             &failed);
        return !failed;
    }
    // Returns 0 when the player writes nothing, so a 0 from here can be a real position or an
    // unanswered property. A test that must tell them apart passes its own prefilled variable to
    // GetProperty.
    uint64_t Time(uint32_t property) {
        uint64_t time = 0;
        player_->GetProperty(property, kQVPlatformPropertyTypeTime, &time);
        return time;
    }
    void SetTime(uint32_t property, uint64_t time) {
        player_->SetProperty(property, kQVPlatformPropertyTypeTime, &time);
    }
    void SetFlag(uint32_t property, bool flag) {
        player_->SetProperty(property, kQVPlatformPropertyTypeBool, &flag);
    }
    bool Flag(uint32_t property) {
        bool flag = false;
        player_->GetProperty(property, kQVPlatformPropertyTypeBool, &flag);
        return flag;
    }
    // The result is a set of bits: a movie test masks out the one it wants, while a sound must
    // equal the audio bit exactly.
    uint32_t MediaTypes() {
        uint32_t types = 0;
        player_->GetProperty(kQVPlatformPlayerPropertyMediaTypes, kQVPlatformPropertyTypeMediaTypes,
                             &types);
        return types;
    }
    // Starts from a buffer that holds garbage: what is not written shows.
    QVRectangle NaturalSize() {
        QVRectangle size{7, 7, 777, 777};
        player_->GetProperty(kQVPlatformPlayerPropertyMovieRect, kQVPlatformPropertyTypeRectangle,
                             &size);
        return size;
    }
    // Without a graph the answer is false, so this may be called before a load. A filter that is
    // found comes back with a reference added, which is released at once.
    bool HasFilter(const wchar_t* name) {
        IBaseFilter* filter = nullptr;
        if (player_->GetGraph() == nullptr ||
            FAILED(player_->GetGraph()->FindFilterByName(name, &filter)))
            return false;
        filter->Release();
        return true;
    }
    // Needs a loaded movie, because the graph is used unchecked. It gives -1 when the position
    // can't be read, a value no case expects, so a failed query can't pass for a real stop
    // position. The result is compared directly with property times, as both use the same unit.
    LONGLONG StopPosition() {
        IMediaSeeking* seeking = nullptr;
        LONGLONG stop = -1;
        if (SUCCEEDED(player_->GetGraph()->QueryInterface(IID_IMediaSeeking,
                                                          reinterpret_cast<void**>(&seeking)))) {
            (void)seeking->GetStopPosition(&stop);
            seeking->Release();
        }
        return stop;
    }
    // Runs the message pump until the condition holds, at most the seconds.
    bool PumpUntil(const std::function<bool()>& condition, double seconds) {
        // The tick counter wraps to 0 after about 49.7 days, so the deadline may be a smaller
        // number than the present. The signed difference copes with that: at 0xFFFFFFF0 with a
        // deadline of 0x10 it is -32, not yet due.
        DWORD deadline = GetTickCount() + DWORD(seconds * 1000);
        // The condition is tested before any message is handled, so one that already holds returns
        // true without pumping. A condition that is never true turns this into a fixed wait that
        // keeps dispatching.
        while (!condition()) {
            if (int32_t(GetTickCount() - deadline) > 0) return false;
            MSG message;
            // At most 100 messages are handled per round, so a steady stream of them can't keep
            // the loop from checking the condition and the deadline. The null window takes
            // messages for every window of this thread, the player's own included.
            for (int handled = 0; handled < 100 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
                 ++handled) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            Sleep(10);
        }
        return true;
    }

    RecordingClient client_;
    // Declared after client_ and so destroyed before it: the scope ends while the client it points
    // to still exists.
    QVPlatformClientScope<QVPlayerClient> scope_{gQVPlatformClients.player, &client_};
    std::unique_ptr<QVWin32DSPlayer, PlayerRelease> player_;
    HWND parent_ = nullptr;
    std::string media_;
    bool initialized_ = false;
};

// Within one frame of what the demuxer on the host reads.
constexpr uint64_t kFrame = 1000000;

TEST_F(WindowsDSPlayerTest, AMovieOpensPausedOnItsFirstFrameInAChildWindow) {
    ASSERT_TRUE(Open("movie.ogv"));
    // The states are numbered as in DirectShow's FILTER_STATE: 0 is stopped, 1 is paused.
    EXPECT_EQ(player_->GetState(), 1);
    EXPECT_FALSE(player_->IsPlaying());
    EXPECT_NE(MediaTypes() & kQVPlatformMediaVideo, 0u);
    QVRectangle size = NaturalSize();
    EXPECT_EQ(size.x, 0);
    EXPECT_EQ(size.y, 0);
    EXPECT_EQ(size.width, 64);
    EXPECT_EQ(size.height, 48);
    uint64_t expected = DurationOf("ZQ_DS_MOVIE_DURATION");
    ASSERT_NE(expected, 0u);
    // Compared as doubles, since subtracting unsigned times would wrap around whenever the player
    // reads slightly less than expected.
    EXPECT_NEAR(double(Time(kQVPlatformPlayerPropertyDuration)), double(expected), kFrame);
    EXPECT_EQ(Time(kQVPlatformPlayerPropertyTimeScale), QVWin32DSPlayer::kTimeScale);
    EXPECT_TRUE(HasFilter(L"QVWin32DSVMR9Filter"));
    EXPECT_TRUE(HasFilter(L"QVWin32DSASFReaderFilter") || HasFilter(L"QVWin32DSSourceFilter"));
    EXPECT_FALSE(Flag(kQVPlatformPlayerPropertyOffscreen));
    HWND view = static_cast<HWND>(player_->GetNativeView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GetParent(view), parent_);
    char name[64] = {};
    GetClassNameA(view, name, sizeof name);
    EXPECT_STREQ(name, "DSVIDEOWINDOWCLASS");
    // A second parent changes nothing.
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(player_->AttachToWindow(other));
    EXPECT_EQ(player_->GetNativeView(), view);
    DestroyWindow(other);
}

TEST_F(WindowsDSPlayerTest, AMoviePlaysToItsEndAndReportsOnce) {
    ASSERT_TRUE(Open("movie.ogv"));
    player_->Start(1.0);
    EXPECT_TRUE(player_->IsPlaying());
    // The 20 seconds are only an upper bound; the wait ends with the first report.
    ASSERT_TRUE(PumpUntil([&] { return client_.finished != 0; }, 20));
    EXPECT_EQ(player_->GetState(), 0);
    EXPECT_GT(client_.time_changes, 0);
    // Nothing more comes after the end.
    PumpUntil([] { return false; }, 0.3);
    // The wait above gave a second report time to arrive, which a check made right after the first
    // would have missed.
    EXPECT_EQ(client_.finished, 1);
    // Stopped: the next start plays from the beginning again.
    const uint64_t duration = Time(kQVPlatformPlayerPropertyDuration);
    player_->Start(1.0);
    EXPECT_TRUE(player_->IsPlaying());
    // A player still standing at the end would read close to the full duration until the wait runs
    // out. Only a start from the beginning brings the time below half.
    EXPECT_TRUE(
        PumpUntil([&] { return Time(kQVPlatformPlayerPropertyCurrentTime) < duration / 2; }, 5));
}

TEST_F(WindowsDSPlayerTest, SoundsHaveNoRendererNoPictureAndPlayToTheEnd) {
    for (const char* name : {"sound.wav", "sound.ogg"}) {
        SCOPED_TRACE(name);
        // The same player takes both files, so the second round also covers loading over a sound
        // that has already played to its end.
        ASSERT_TRUE(Open(name));
        EXPECT_EQ(MediaTypes(), kQVPlatformMediaAudio);
        EXPECT_FALSE(HasFilter(L"QVWin32DSVMR9Filter"));
        QVRectangle size = NaturalSize();
        EXPECT_EQ(size.x, 0);
        EXPECT_EQ(size.y, 0);
        EXPECT_EQ(size.width, 0);
        EXPECT_EQ(size.height, 0);
        uint64_t expected = DurationOf("ZQ_DS_SOUND_DURATION");
        ASSERT_NE(expected, 0u);
        EXPECT_NEAR(double(Time(kQVPlatformPlayerPropertyDuration)), double(expected), kFrame);
        // The count carries over from the first file, so the wait looks for a change and not for a
        // value other than 0.
        int finished = client_.finished;
        player_->Start(1.0);
        EXPECT_TRUE(PumpUntil([&] { return client_.finished != finished; }, 20));
        EXPECT_EQ(player_->GetState(), 0);
    }
}

TEST_F(WindowsDSPlayerTest, WithoutAMovieNothingPlaysAndTheSizeIsNothing) {
    // Before any load, and after a file that does not open.
    for (bool load : {false, true}) {
        SCOPED_TRACE(load);
        if (load) {
            EXPECT_FALSE(Open("missing.ogv"));
        }
        // The error flag is already set before the first load: it tells that no movie is there,
        // not only that a load was tried and failed.
        EXPECT_TRUE(Flag(kQVPlatformPlayerPropertyLoadError));
        EXPECT_EQ(player_->GetGraph(), nullptr);
        QVRectangle size = NaturalSize();
        EXPECT_EQ(size.width, 0);
        EXPECT_EQ(size.height, 0);
        // A prefilled value shows that the duration is left unwritten without a movie. Time()
        // would return its own 0 and hide the difference.
        uint64_t untouched = 12345;
        player_->GetProperty(kQVPlatformPlayerPropertyDuration, kQVPlatformPropertyTypeTime,
                             &untouched);
        EXPECT_EQ(untouched, 12345u);
        player_->Start(1.0);
        EXPECT_FALSE(player_->IsPlaying());
        EXPECT_FALSE(player_->Step(1));
    }
}

TEST_F(WindowsDSPlayerTest, TheSelectionLimitsWhatPlays) {
    ASSERT_TRUE(Open("movie.ogv"));
    const LONGLONG duration = LONGLONG(Time(kQVPlatformPlayerPropertyDuration));
    // The cases and the selection below reach up to frame 8, so a shorter movie would turn valid
    // ranges into ones beyond the end.
    ASSERT_GT(duration, 8 * LONGLONG(kFrame));
    // An end with this value counts as not set, and the movie then plays to its own end. It is the
    // largest 32-bit number, held here in a 64-bit time.
    const uint64_t unset = 4294967295u;
    const struct {
        const char* name;
        bool play_selection;
        uint64_t start, end;
        LONGLONG stop;
        LONGLONG current;  // -1: left where it was (0)
    } cases[] = {
        {"a range", true, 2 * kFrame, 6 * kFrame, 6 * LONGLONG(kFrame), 2 * LONGLONG(kFrame)},
        {"start equals end", true, 5 * kFrame, 5 * kFrame, duration, -1},
        {"an unset end", true, 8 * kFrame, unset, duration, 8 * LONGLONG(kFrame)},
        {"a start beyond the end", true, uint64_t(duration) + kFrame, unset, duration, -1},
        {"not played", false, 2 * kFrame, 6 * kFrame, duration, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The position returns to 0 and the selection is switched off before the times change.
        // Both new times are then in place when the flag is set, so a new start is never in force
        // together with the end of the previous case.
        SetTime(kQVPlatformPlayerPropertyCurrentTime, 0);
        SetFlag(kQVPlatformPlayerPropertyPlaySelection, false);
        SetTime(kQVPlatformPlayerPropertyStartTime, c.start);
        SetTime(kQVPlatformPlayerPropertyFinishTime, c.end);
        SetFlag(kQVPlatformPlayerPropertyPlaySelection, c.play_selection);
        // The times read back as they were set even where the player disregards them, as with a
        // start beyond the end. Only the stop position and the current time show whether the range
        // took effect.
        EXPECT_EQ(Time(kQVPlatformPlayerPropertyStartTime), c.start);
        EXPECT_EQ(Time(kQVPlatformPlayerPropertyFinishTime), c.end);
        EXPECT_EQ(StopPosition(), c.stop);
        // For the range from frame 2 to 6 the position jumps to 2000000 and the stop becomes
        // 6000000. A -1 turns into 0 here, the position set at the top of the loop.
        EXPECT_EQ(Time(kQVPlatformPlayerPropertyCurrentTime),
                  uint64_t(std::max<LONGLONG>(c.current, 0)));
        EXPECT_EQ(player_->GetState(), 1);
    }
    // A selection plays to its end; started again from stopped, it starts at its start.
    SetFlag(kQVPlatformPlayerPropertyPlaySelection, false);
    SetTime(kQVPlatformPlayerPropertyStartTime, 4 * kFrame);
    SetTime(kQVPlatformPlayerPropertyFinishTime, 7 * kFrame);
    SetFlag(kQVPlatformPlayerPropertyPlaySelection, true);
    player_->Start(1.0);
    ASSERT_TRUE(PumpUntil([&] { return client_.finished != 0; }, 20));
    player_->Start(1.0);
    // Nothing has been pumped since the second start, so the position is still close to where it
    // began. A start from the beginning of the movie would read below frame 4.
    EXPECT_GE(Time(kQVPlatformPlayerPropertyCurrentTime), 4 * kFrame);
    EXPECT_LE(Time(kQVPlatformPlayerPropertyCurrentTime), 7 * kFrame);
}

TEST_F(WindowsDSPlayerTest, MarkersPassedAgainAfterABackwardSeekAreReportedAgain) {
    ASSERT_TRUE(Open("long.ogv"));
    uint64_t times[] = {10 * kFrame, 20 * kFrame, 30 * kFrame};
    // The structure only points at the array above, which is why changing the array after the call
    // shows whether the player copied it.
    QVPlatformPlayerMarkers markers{times, 3};
    player_->SetProperty(kQVPlatformPlayerPropertyMarkers, kQVPlatformPropertyTypeMarkers,
                         &markers);
    // The player keeps its own copy.
    times[0] = 0;
    // The movie has to run, because a tick while paused reports nothing. Its position may
    // therefore be slightly past the one just set; each step stays at least four and a half frames
    // short of the next marker to leave room for that.
    player_->Start(1.0);
    ASSERT_TRUE(player_->IsPlaying());
    // The ticks are driven here, the pump is not: each tick sees the position just set.
    const struct {
        uint64_t position;
        std::vector<uint64_t> reported;
    } steps[] = {
        {5 * kFrame, {}},
        // Two markers passed within one tick: only the later one.
        {25 * kFrame, {20 * kFrame}},
        {35 * kFrame, {30 * kFrame}},
        // Back before the first: passing them again reports them again.
        {2 * kFrame, {}},
        {15 * kFrame, {10 * kFrame}},
        {15 * kFrame + kFrame / 2, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.position);
        // Cleared before the seek, so a marker reported by the seek itself would be caught as
        // well. The change count below likewise requires exactly one report for seek and tick
        // together.
        client_.markers.clear();
        int changes = client_.time_changes;
        SetTime(kQVPlatformPlayerPropertyCurrentTime, step.position);
        player_->Tick();
        EXPECT_EQ(client_.markers, step.reported);
        EXPECT_EQ(client_.time_changes, changes + 1);
    }
    // A tick while paused reports nothing.
    player_->Stop();
    int changes = client_.time_changes;
    player_->Tick();
    EXPECT_EQ(client_.time_changes, changes);
}

TEST_F(WindowsDSPlayerTest, ALoopingMovieRestartsWithoutFinishing) {
    ASSERT_TRUE(Open("sound.wav"));
    SetFlag(kQVPlatformPlayerPropertyLoop, true);
    EXPECT_TRUE(Flag(kQVPlatformPlayerPropertyLoop));
    const uint64_t duration = Time(kQVPlatformPlayerPropertyDuration);
    player_->Start(1.0);
    // Past the end twice over, and still playing.
    uint64_t latest = 0;
    bool came_back = false;
    PumpUntil(
        [&] {
            uint64_t now = Time(kQVPlatformPlayerPropertyCurrentTime);
            // Only a fall of more than half the duration counts as a restart, so a small step back
            // in the clock does not. With a duration of 10 and a highest time of 9, a reading of 1
            // counts, as 1 + 5 < 9. Adding on the left avoids an unsigned subtraction that would
            // wrap while the highest time is still small.
            if (now + duration / 2 < latest) came_back = true;
            latest = std::max(latest, now);
            return came_back;
        },
        double(duration) * 3 / QVWin32DSPlayer::kTimeScale + 5);
    // The result of the wait is not needed, because this flag records it. The wait is bounded by
    // three durations, converted to seconds, plus five more.
    EXPECT_TRUE(came_back);
    EXPECT_TRUE(player_->IsPlaying());
    EXPECT_EQ(client_.finished, 0);
}

TEST_F(WindowsDSPlayerTest, LoudnessGoesToTheAudioRenderer) {
    ASSERT_TRUE(Open("sound.wav"));
    IBasicAudio* audio = nullptr;
    // Asking the graph itself for the volume shows that the setting got there, and not merely that
    // the player remembers it.
    ASSERT_TRUE(SUCCEEDED(
        player_->GetGraph()->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio))));
    const struct {
        uint16_t loudness;
        long volume;
        uint16_t read_back;
    } cases[] = {{0, -7000, 0}, {50, -3500, 50}, {150, 0, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loudness);
        uint16_t loudness = c.loudness;
        player_->SetProperty(kQVPlatformPlayerPropertyVolume, kQVPlatformPropertyTypeUInt16,
                             &loudness);
        // Neither 1 here nor 999 below is an expected result, so a call that writes nothing can't
        // pass.
        long volume = 1;
        EXPECT_TRUE(SUCCEEDED(audio->get_Volume(&volume)));
        EXPECT_EQ(volume, c.volume);
        uint16_t read = 999;
        player_->GetProperty(kQVPlatformPlayerPropertyVolume, kQVPlatformPropertyTypeUInt16, &read);
        EXPECT_EQ(read, c.read_back);
    }
    audio->Release();
}

TEST_F(WindowsDSPlayerTest, MirroredGoesThroughTheMixerAndSetTwiceStays) {
    ASSERT_TRUE(Open("movie.ogv"));
    // Wine 8's mixer refuses every output rectangle (E_NOTIMPL); the flag then stays clear.
    IBaseFilter* renderer = nullptr;
    ASSERT_TRUE(
        SUCCEEDED(player_->GetGraph()->FindFilterByName(L"QVWin32DSVMR9Filter", &renderer)));
    IVMRMixerControl9* mixer = nullptr;
    ASSERT_TRUE(SUCCEEDED(
        renderer->QueryInterface(IID_IVMRMixerControl9, reinterpret_cast<void**>(&mixer))));
    VMR9NormalizedRect whole{0, 0, 1, 1};
    // Setting the whole picture as the output rectangle asks for no visible change, so it serves
    // as a probe. Its result decides whether the steps below expect the flag to be set.
    const bool mixes = SUCCEEDED(mixer->SetOutputRect(0, &whole));
    mixer->Release();
    renderer->Release();
    EXPECT_FALSE(Flag(kQVPlatformPlayerPropertyMirrored));
    const struct {
        bool set;
        bool read;
    } steps[] = {{false, false}, {true, mixes}, {true, mixes}, {false, false}, {false, false}};
    // Setting the same value twice tells assignment from toggling: a flag that flipped on every
    // call would read clear after the second true.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.set);
        SetFlag(kQVPlatformPlayerPropertyMirrored, step.set);
        EXPECT_EQ(Flag(kQVPlatformPlayerPropertyMirrored), step.read);
        EXPECT_EQ(player_->GetState(), 1);
    }
}

TEST_F(WindowsDSPlayerTest, StepsMoveByTheFrameDuration) {
    ASSERT_TRUE(Open("movie.ogv"));
    SetTime(kQVPlatformPlayerPropertyCurrentTime, 2 * kFrame);
    // The movie is paused, so the positions can be compared exactly: 2 + 3 = 5 frames, then 5 - 4
    // = 1.
    EXPECT_TRUE(player_->Step(3));
    EXPECT_EQ(Time(kQVPlatformPlayerPropertyCurrentTime), 5 * kFrame);
    EXPECT_TRUE(player_->Step(-4));
    EXPECT_EQ(Time(kQVPlatformPlayerPropertyCurrentTime), 1 * kFrame);
    // Stepping neither pauses nor starts.
    EXPECT_EQ(player_->GetState(), 1);
}

TEST_F(WindowsDSPlayerTest, GraphEventsForSomeoneElseAreIgnored) {
    ASSERT_TRUE(Open("sound.wav"));
    player_->Start(1.0);
    HWND events = player_->GetEventWindow();
    ASSERT_NE(events, nullptr);
    int stranger = 0;
    // The last parameter tells whom the event is for, and this address is not the player's.
    // SendMessageA returns only after the window has handled the message, so the check that
    // follows already sees any effect.
    SendMessageA(events, kQVDSPlayerGraphEvent, 0, LPARAM(&stranger));
    EXPECT_TRUE(player_->IsPlaying());
    // Once the player is gone its window is too, and nothing reaches the client.
    player_.reset();
    EXPECT_FALSE(IsWindow(events));
    PumpUntil([] { return false; }, 0.3);
    EXPECT_EQ(client_.finished, 0);
}

}  // namespace

#endif  // _WIN32
