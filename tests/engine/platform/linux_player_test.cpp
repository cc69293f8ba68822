// The Linux platform player over GStreamer, with media that gst-launch-1.0 makes at test time
// and sizes and durations that gst-discoverer-1.0 reports; its reports go to a recording
// client. Playing waits for the movie in short sleeps, bounded, and never measures speed.
#if defined(ZQ_HAVE_GSTREAMER)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/platform_clients.h"
#include "engine/platform/posix/linux_player.h"
#include "foundation/string.h"

#include "foundation/sanitizer.h"
#if defined(ZQ_ADDRESS_SANITIZER)
// The HTTP source loads libraries while it runs whose constructors keep a block for the
// process; the slow unwinder reaches the loader's frame that names them.
extern "C" const char* __lsan_default_options() {
    // The fast unwinder follows frame pointers and can lose the trace in libraries built without
    // them; the suppression below matches only if its frame is in the trace.
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dl_init\n";
}
#endif

namespace {

namespace fs = std::filesystem;

// Returns what the command wrote to standard output. The exit status is dropped, so a command that
// fails or cannot start shows up only as short or empty text, and callers have to check what they
// parse from it.
std::string Run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[512];
    // fread returns 0 at the end of the output, which ends the loop; appending by count keeps a
    // short last block exact.
    while (size_t got = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

// What the player reported, in order.
class RecordingClient : public QVPlayerClient {
public:
    void MarkerChanged(QVPlatformPlayer*, uint64_t time) override { markers.push_back(time); }
    void CurrentTimeChanged(QVPlatformPlayer*) override { time_changes += 1; }
    void Finished(QVPlatformPlayer*) override { finished += 1; }
    void FrameChanged(QVPlatformPlayer*) override { frame_changes += 1; }
    void RateChanged(QVPlatformPlayer*) override {}
    void DesktopChanged() override {}
    void SystemAppearanceChanged() override {}

    // Kept in the order of arrival and with repeats, so a test can tell a marker reported twice
    // from one reported once.
    std::vector<uint64_t> markers;
    int time_changes = 0;
    int frame_changes = 0;
    int finished = 0;
};

// What the discoverer printed. A field it did not print stays 0, which is also the expected
// picture size of a sound.
struct Discovered {
    uint64_t duration = 0;  // 100 ns units
    uint16_t width = 0, height = 0;
};

Discovered Discover(const std::string& path) {
    Discovered found;
    std::string text = Run("gst-discoverer-1.0 '" + path + "' 2>/dev/null");
    std::smatch match;
    // The nine decimals are nanoseconds, and dividing by 100 turns them into 100 ns units.
    // "0:00:01.500000000" gives 1 * 10000000 + 500000000 / 100 = 15000000.
    if (std::regex_search(text, match, std::regex(R"(Duration: (\d+):(\d+):(\d+)\.(\d{9}))")))
        found.duration =
            ((std::stoull(match[1]) * 60 + std::stoull(match[2])) * 60 + std::stoull(match[3])) *
                10000000ull +
            std::stoull(match[4]) / 100;
    // Only the first match counts, and a sound without such a line leaves the width at 0.
    if (std::regex_search(text, match, std::regex(R"(Width: (\d+))")))
        found.width = uint16_t(std::stoul(match[1]));
    if (std::regex_search(text, match, std::regex(R"(Height: (\d+))")))
        found.height = uint16_t(std::stoul(match[1]));
    return found;
}

// The media are made once for the suite, while each test gets its own player and its own client.
class LinuxPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps the folders of concurrent runs apart. The path lives on the heap
        // from here until TearDownTestSuite deletes it.
        folder =
            new fs::path(fs::temp_directory_path() / ("zq-player-" + std::to_string(getpid())));
        fs::create_directories(*folder);
        // Each pipeline yields one second: 10 frames at 10 a second, 10 * 2205 samples at 22050 a
        // second, and 10 * 4410 samples at 44100 a second. The marker times and seek positions in
        // the tests rely on that length.
        const struct {
            const char* name;
            const char* pipeline;
        } fixtures[] = {
            // One second of 64 by 48 bars at 10 frames a second.
            {"movie.ogv",
             "videotestsrc num-buffers=10 ! video/x-raw,width=64,height=48,framerate=10/1 ! "
             "theoraenc ! oggmux"},
            {"sound.ogg",
             "audiotestsrc num-buffers=10 samplesperbuffer=2205 ! audio/x-raw,rate=22050 ! "
             "audioconvert ! vorbisenc ! oggmux"},
            {"sound.wav",
             "audiotestsrc num-buffers=10 samplesperbuffer=4410 ! "
             "audio/x-raw,rate=44100,channels=1 ! wavenc"},
        };
        for (const auto& fixture : fixtures) {
            std::string path = (*folder / fixture.name).string();
            std::string command = std::string("gst-launch-1.0 -q ") + fixture.pipeline +
                                  " ! filesink location='" + path + "' >/dev/null 2>&1";
            // Once one file has failed, the && skips the remaining pipelines, and made stays false
            // for the whole suite.
            made = made && std::system(command.c_str()) == 0 && fs::exists(path);
        }
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        // The error_code overload does not throw for file system errors, so leftovers cannot break
        // the teardown.
        fs::remove_all(*folder, ignored);
        delete folder;
    }

    void SetUp() override {
        // A failure here ends SetUp, and the test body is not run, so no test works on missing
        // media.
        ASSERT_TRUE(made) << "gst-launch-1.0 could not make the test media";
        player.reset(QVLinuxPlayer::Create());
        ASSERT_NE(player, nullptr);
    }

    static std::string PathOf(const char* name) { return (*folder / name).string(); }

    // Property 1 (or 0 for a URL) with the name; true when it loaded.
    bool Open(const std::string& name, uint32_t property = kQVPlatformPlayerPropertyFilename) {
        QVStringRef text = nullptr;
        EXPECT_TRUE(QVStringCreateWithCString(name.c_str(), text));
        // The result of the load is not taken from this call but read back from the load error
        // property below.
        player->SetProperty(property, kQVPlatformPropertyTypeStringIn, &text);
        QVValueRelease(text);
        // Starts as true, so a load error property that is not answered counts as a failed load.
        bool failed = true;
        player->GetProperty(kQVPlatformPlayerPropertyLoadError, kQVPlatformPropertyTypeBool,
                            &failed);
        return !failed;
    }

    // Reads any property of the time type, in 100 ns units; one that is not written reads as 0.
    uint64_t Time(uint32_t property) {
        uint64_t time = 0;
        player->GetProperty(property, kQVPlatformPropertyTypeTime, &time);
        return time;
    }

    // Ticks until the test says stop or the player stops playing; at most ten seconds.
    template <typename Until>
    void TickUntil(Until until) {
        // At most 100 turns of 100 ms each. The condition is tested before each sleep, so it may
        // already hold on entry, and it is not called any more once the player has stopped
        // playing.
        for (int turn = 0; turn < 100 && player->IsPlaying() && !until(); ++turn) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // The test drives the player by hand here, as there is no engine loop in it to call
            // Tick.
            player->Tick();
        }
    }

    void SetMarkers(std::vector<uint64_t> times) {
        // The struct points into times, which is gone when this method returns, so the pointer is
        // good for the length of the SetProperty call only.
        QVPlatformPlayerMarkers markers{times.data(), uint32_t(times.size())};
        player->SetProperty(kQVPlatformPlayerPropertyMarkers, kQVPlatformPropertyTypeMarkers,
                            &markers);
    }

    static fs::path* folder;
    static bool made;
    RecordingClient client;
    // The order of these members matters: destruction runs backwards, so the player is released
    // first, then the scope, and the client that reports go to is destroyed last.
    QVPlatformClientScope<QVPlayerClient> scope{gQVPlatformClients.player, &client};
    struct Releaser {
        void operator()(QVLinuxPlayer* p) const { p->Release(); }
    };
    std::unique_ptr<QVLinuxPlayer, Releaser> player;
};

fs::path* LinuxPlayerTest::folder = nullptr;
// Starts true because the loop in SetUpTestSuite only ever ANDs results into it.
bool LinuxPlayerTest::made = true;

TEST_F(LinuxPlayerTest, MediaReportWhatTheDiscovererFinds) {
    const struct {
        const char* name;
        uint32_t types;
    } cases[] = {
        {"movie.ogv", kQVPlatformMediaVideo},
        {"sound.ogg", kQVPlatformMediaAudio},
        {"sound.wav", kQVPlatformMediaAudio},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(Open(PathOf(row.name)));
        Discovered expected = Discover(PathOf(row.name));
        // Guards the comparison below: if the discoverer is missing or prints no duration, 0 would
        // otherwise stand as the expected value.
        ASSERT_NE(expected.duration, 0u);
        EXPECT_EQ(Time(kQVPlatformPlayerPropertyDuration), expected.duration);
        EXPECT_EQ(Time(kQVPlatformPlayerPropertyTimeScale), 10000000u);
        // Filled with 9 so that a rectangle left unwritten fails the checks, which expect 0 for
        // the position and, with sounds, for the size as well.
        QVRectangle rect{9, 9, 9, 9};
        player->GetProperty(kQVPlatformPlayerPropertyMovieRect, kQVPlatformPropertyTypeRectangle,
                            &rect);
        EXPECT_EQ(rect.x, 0);
        EXPECT_EQ(rect.y, 0);
        EXPECT_EQ(rect.width, expected.width);
        EXPECT_EQ(rect.height, expected.height);
        uint32_t types = 0;
        player->GetProperty(kQVPlatformPlayerPropertyMediaTypes, kQVPlatformPropertyTypeMediaTypes,
                            &types);
        EXPECT_EQ(types, row.types);
        // The engine draws the frames: there is no native view.
        bool offscreen = false;
        player->GetProperty(kQVPlatformPlayerPropertyOffscreen, kQVPlatformPropertyTypeBool,
                            &offscreen);
        EXPECT_TRUE(offscreen);
        void* view = &rect;
        EXPECT_FALSE(player->GetNativeView(view));
        // Loading alone does not start the movie.
        EXPECT_FALSE(player->IsPlaying());
    }
}

TEST_F(LinuxPlayerTest, WhatCannotLoadReadsAsALoadError) {
    // The name has a movie's extension but the content is plain text, so the load has to fail on
    // the content. The second case fails because there is no such file.
    const std::string garbage = PathOf("garbage.ogv");
    FILE* file = std::fopen(garbage.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("not a movie at all", file);
    std::fclose(file);
    const std::string cases[] = {garbage, PathOf("missing.ogv")};
    for (const std::string& name : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Open(name));
        EXPECT_EQ(Time(kQVPlatformPlayerPropertyDuration), 0u);
        QVImageBitmap* bitmap = nullptr;
        EXPECT_FALSE(player->LockBitmap(QVPlatformPlayerSize{8, 8}, bitmap));
        // Start after a failed load has to be harmless: it is called, and the player still does
        // not play.
        player->Start(1.0);
        EXPECT_FALSE(player->IsPlaying());
    }
    // Before any load the player reads as failed too, and has no tracks.
    player.reset(QVLinuxPlayer::Create());
    bool failed = false;
    player->GetProperty(kQVPlatformPlayerPropertyLoadError, kQVPlatformPropertyTypeBool, &failed);
    EXPECT_TRUE(failed);
    // Starts at 7 so that the 0 expected below must have been written by CountTracks.
    uint32_t count = 7, index = 0;
    player->CountTracks(count);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(player->FindTrackWithId(1, index));
}

TEST_F(LinuxPlayerTest, PlayingReportsMarkersOnceAndTheEndOnce) {
    ASSERT_TRUE(Open(PathOf("movie.ogv")));
    // Two markers close together pass within one tick: only the later one is reported.
    SetMarkers({2000000, 2000001, 6000000});
    player->Start(1.0);
    EXPECT_TRUE(player->IsPlaying());
    TickUntil([&] { return client.finished != 0; });
    EXPECT_EQ(client.markers, (std::vector<uint64_t>{2000001, 6000000}));
    EXPECT_EQ(client.finished, 1);
    EXPECT_GT(client.time_changes, 0);
    // The engine draws the frames: a playing movie asks for that.
    EXPECT_GT(client.frame_changes, 0);
    EXPECT_FALSE(player->IsPlaying());
    // Running into the end leaves state 0, whereas Stop in the middle of the movie leaves state 1,
    // as checked at the end of this test.
    EXPECT_EQ(player->GetState(), 0);
    // Stopped at the end, the next play starts from the beginning.
    player->Start(1.0);
    EXPECT_TRUE(player->IsPlaying());
    // The movie lasts 10000000 units, so a player that had stayed at the end would read far above
    // this half-way bound.
    EXPECT_LT(Time(kQVPlatformPlayerPropertyCurrentTime), 5000000u);
    player->Stop();
    EXPECT_EQ(player->GetState(), 1);
}

TEST_F(LinuxPlayerTest, ABackwardSeekReportsMarkersAgain) {
    ASSERT_TRUE(Open(PathOf("sound.wav")));
    // The marker is at 0.1 s of a one second sound, which leaves time to stop well before the end.
    SetMarkers({1000000});
    player->Start(1.0);
    TickUntil([&] { return !client.markers.empty(); });
    ASSERT_EQ(client.markers.size(), 1u);
    player->Stop();
    uint64_t start = 0;
    // Seeking to 0 puts the marker ahead of the position again, which is what makes it due a
    // second time.
    player->SetProperty(kQVPlatformPlayerPropertyCurrentTime, kQVPlatformPropertyTypeTime, &start);
    EXPECT_LT(Time(kQVPlatformPlayerPropertyCurrentTime), 1000000u);
    player->Start(1.0);
    TickUntil([&] { return client.markers.size() > 1; });
    EXPECT_EQ(client.markers, (std::vector<uint64_t>{1000000, 1000000}));
    // Both runs end soon after the marker, so the end of the sound is not reached and must not be
    // reported.
    EXPECT_EQ(client.finished, 0);
    // A sound has no picture to draw again.
    EXPECT_EQ(client.frame_changes, 0);
}

TEST_F(LinuxPlayerTest, LoopingStartsAgainWithoutFinishing) {
    ASSERT_TRUE(Open(PathOf("sound.ogg")));
    bool looping = true;
    player->SetProperty(kQVPlatformPlayerPropertyLoop, kQVPlatformPropertyTypeBool, &looping);
    player->Start(1.0);
    uint64_t latest = 0;
    bool wrapped = false;
    TickUntil([&] {
        uint64_t now = Time(kQVPlatformPlayerPropertyCurrentTime);
        // A fall of more than 0.2 s behind the latest time counts as a wrap, and a smaller step
        // back does not. With latest 9000000 and now 500000, 2500000 < 9000000 holds. The
        // tolerance is added to now because subtracting it from latest would underflow while
        // latest is still 0.
        wrapped = now + 2000000 < latest;
        latest = std::max(latest, now);
        return wrapped;
    });
    EXPECT_TRUE(wrapped);
    EXPECT_TRUE(player->IsPlaying());
    // Passing the end while looping is not a finish: the player keeps playing and the client hears
    // nothing of it.
    EXPECT_EQ(client.finished, 0);
    player->Stop();
}

TEST_F(LinuxPlayerTest, SeeksStepsRateAndLoudness) {
    ASSERT_TRUE(Open(PathOf("movie.ogv")));
    // Half a second, which is exactly where a frame starts at 10 frames a second, so the step back
    // must land on 4000000.
    uint64_t time = 5000000;
    player->SetProperty(kQVPlatformPlayerPropertyCurrentTime, kQVPlatformPropertyTypeTime, &time);
    EXPECT_EQ(Time(kQVPlatformPlayerPropertyCurrentTime), 5000000u);
    // One frame is a tenth of a second.
    EXPECT_TRUE(player->Step(-1));
    EXPECT_EQ(Time(kQVPlatformPlayerPropertyCurrentTime), 4000000u);
    EXPECT_TRUE(player->Step(1));
    // The step forward is only required to move on from 4000000; its exact landing point is left
    // open.
    EXPECT_GT(Time(kQVPlatformPlayerPropertyCurrentTime), 4000000u);
    EXPECT_FALSE(player->IsPlaying());

    // Values up to 100 come back as set, and 250 is limited to 100.
    const struct { uint16_t set, read; } loudness[] = {{0, 0}, {50, 50}, {100, 100}, {250, 100}};
    for (const auto& row : loudness) {
        // read starts at 999, a value no row expects, so an unanswered property fails.
        uint16_t value = row.set, read = 999;
        player->SetProperty(kQVPlatformPlayerPropertyVolume, kQVPlatformPropertyTypeUInt16, &value);
        player->GetProperty(kQVPlatformPlayerPropertyVolume, kQVPlatformPropertyTypeUInt16, &read);
        EXPECT_EQ(read, row.read) << row.set;
    }
    // Balances and pan are kept and answered.
    for (uint32_t property :
         {kQVPlatformPlayerPropertyLeftBalance, kQVPlatformPlayerPropertyRightBalance,
          kQVPlatformPlayerPropertyPan}) {
        double value = -5, read = 0;
        player->SetProperty(property, kQVPlatformPropertyTypeDouble, &value);
        player->GetProperty(property, kQVPlatformPropertyTypeDouble, &read);
        EXPECT_EQ(read, -5) << property;
    }

    // Playing goes on from where the steps left the movie, and the rate given to Start is the one
    // the property answers.
    player->Start(2.0);
    double rate = 0;
    player->GetProperty(kQVPlatformPlayerPropertyPlayRate, kQVPlatformPropertyTypeDouble, &rate);
    EXPECT_EQ(rate, 2.0);
    EXPECT_TRUE(player->IsPlaying());
    TickUntil([&] { return client.finished != 0; });
    EXPECT_EQ(client.finished, 1);
}

TEST_F(LinuxPlayerTest, FramesAreLentAtTheSizeAskedAndMirrored) {
    ASSERT_TRUE(Open(PathOf("movie.ogv")));
    // The movie's own size, half of it and twice it, so the player has to scale in both
    // directions.
    const struct { int32_t width, height; } sizes[] = {{64, 48}, {32, 24}, {128, 96}};
    std::vector<uint32_t> plain;
    for (const auto& size : sizes) {
        QVImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(player->LockBitmap(QVPlatformPlayerSize{size.width, size.height}, bitmap));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->width, uint32_t(size.width));
        EXPECT_EQ(bitmap->height, uint32_t(size.height));
        EXPECT_EQ(bitmap->stride, uint32_t(size.width) * 4);
        // Opaque pixels, and the bars are not all one colour.
        EXPECT_EQ(bitmap->data[0] >> 24, 0xFFu);
        // Compares the two ends of the top row, which lie in different bars at each of the sizes.
        EXPECT_NE(bitmap->data[0], bitmap->data[size.width - 1]);
        // Keeps the top row at the movie's own size, where no scaling blurs the pixels, for the
        // mirrored comparison below.
        if (size.width == 64) plain.assign(bitmap->data, bitmap->data + size.width);
        // Each lent bitmap is handed back before the next one is locked.
        player->UnlockBitmap(bitmap);
    }
    bool mirrored = true;
    player->SetProperty(kQVPlatformPlayerPropertyMirrored, kQVPlatformPropertyTypeBool, &mirrored);
    QVImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(player->LockBitmap(QVPlatformPlayerSize{64, 48}, bitmap));
    // Mirroring swaps left and right, so pixel 0 now equals the former pixel 63 and the other way
    // round. The player is not playing, so both locks show the same frame.
    EXPECT_EQ(bitmap->data[0], plain[63]);
    EXPECT_EQ(bitmap->data[63], plain[0]);
    player->UnlockBitmap(bitmap);
}

// A URL served by python3 on the loopback address.
TEST_F(LinuxPlayerTest, AURLPlays) {
    int ports[2];
    // Carries the port number from the server's standard output back to the test.
    ASSERT_EQ(pipe(ports), 0);
    pid_t server = fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        // From here on, what python3 prints goes into the pipe.
        dup2(ports[1], 1);
        int quiet = open("/dev/null", O_WRONLY);
        // Keeps the server's request log out of the test output; if /dev/null cannot be opened,
        // the log simply stays.
        if (quiet >= 0) dup2(quiet, 2);
        // Port 0 lets the system pick a free port. It is printed only after the server has bound
        // it and is listening, so the test can connect as soon as it has read it, and flush is
        // needed because output to a pipe is buffered.
        execlp("python3", "python3", "-c",
               "import functools, http.server, sys\n"
               "handler = functools.partial(http.server.SimpleHTTPRequestHandler,"
               " directory=sys.argv[1])\n"
               "server = http.server.HTTPServer(('127.0.0.1', 0), handler)\n"
               "print(server.server_address[1], flush=True)\n"
               "server.serve_forever()\n",
               folder->c_str(), static_cast<char*>(nullptr));
        // Reached only if python3 could not be started. _exit leaves the child without running the
        // exit handlers it inherited from the test process.
        _exit(127);
    }
    // With the parent's write end closed, the read below returns 0 if the child ends without
    // printing, instead of blocking forever.
    close(ports[1]);
    // Zeroed, and read with one byte to spare, so atoi finds a terminated string.
    char line[32] = {};
    ssize_t got = read(ports[0], line, sizeof line - 1);
    close(ports[0]);
    // Failures are remembered here and checked at the end, so that the server is stopped and
    // waited for whatever the outcome.
    bool opened = false;
    if (got > 0) {
        std::string url = "http://127.0.0.1:" + std::to_string(std::atoi(line)) + "/sound.wav";
        opened = Open(url, kQVPlatformPlayerPropertyURL);
        if (opened) {
            EXPECT_EQ(Time(kQVPlatformPlayerPropertyDuration),
                      Discover(PathOf("sound.wav")).duration);
            player->Start(1.0);
            TickUntil([&] { return client.finished != 0; });
            EXPECT_EQ(client.finished, 1);
        }
    }
    // The player lets go of the URL before its server is stopped.
    player.reset();
    kill(server, SIGTERM);
    // Collects the ended child, so no zombie is left behind for the rest of the test run.
    waitpid(server, nullptr, 0);
    EXPECT_GT(got, 0);
    EXPECT_TRUE(opened);
}

}  // namespace

#endif  // ZQ_HAVE_GSTREAMER
