// Audio clips played through the sound device: ALSA's "default" PCM is pointed, through an
// .asoundrc in a private HOME, at its file plugin, and the bytes that reach the file are
// compared. A slave that cannot open stands for a machine without a device.
#include "engine/media/media.h"

#if defined(ZQ_HAVE_ALSA)

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/platform/sound_output.h"
#include "engine/platform/system.h"
#include "engine/script/static_names.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

namespace fs = std::filesystem;

// The library reads its configuration once a process (another test may have opened a device
// before), so it is read again once HOME is set; the slave and the file are read from the
// environment at each open.
const char kAsoundrc[] = R"(pcm.!default {
    type file
    slave.pcm {
        @func getenv
        vars [ ZQ_TEST_SOUND_SLAVE ]
        default "null"
    }
    file {
        @func getenv
        vars [ ZQ_TEST_SOUND_FILE ]
        default "/dev/null"
    }
    format "raw"
}
)";

const fs::path& PrivateHome() {
    static const fs::path home = [] {
        std::string pattern = (fs::temp_directory_path() / "zq-sound-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        fs::path path = made != nullptr ? fs::path(made) : fs::path();
        std::ofstream(path / ".asoundrc") << kAsoundrc;
        setenv("HOME", path.c_str(), 1);
        QVSoundOutputReloadConfiguration();
        return path;
    }();
    return home;
}

class SoundDeviceTest : public CardTest {
protected:
    static void SetUpTestSuite() { ASSERT_FALSE(PrivateHome().empty()); }

    void SetUp() override {
        CardTest::SetUp();
        out = PrivateHome() /
              (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".raw");
        fs::remove(out);
        Route("null");
    }
    void TearDown() override {
        QVSoundSetSystemLoudness(100);
        fs::remove(out);
        CardTest::TearDown();
    }

    void Route(const char* slave) {
        setenv("ZQ_TEST_SOUND_SLAVE", slave, 1);
        setenv("ZQ_TEST_SOUND_FILE", out.c_str(), 1);
    }

    std::string Received() {
        std::ifstream file(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // Runs the play step as the poll would until the clip is over.
    int PlayOut(QVAudioClip& clip) {
        int polls = 0;
        while (clip.Play() && polls < 1000)
            ++polls;
        return polls;
    }

    fs::path out;
};

std::string Bytes(std::initializer_list<uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Each sample format reaches the device in its layout, at the clip's and the system's volume.
TEST_F(SoundDeviceTest, EachFormatReachesTheDeviceAsItPlays) {
    struct Case {
        const char* name;
        std::string samples;
        uint32_t format;
        uint16_t channels, sample_size;
        uint16_t clip_loudness, system_loudness;
        std::string expected;
    };
    const Case cases[] = {
        {"device bytes as they are", Bytes({0, 1, 0x80, 0xff}), 2, 1, 1, 100, 100,
         Bytes({0, 1, 0x80, 0xff})},
        {"signed 8-bit made unsigned", Bytes({0, 1, 0x80, 0x7f}), 0, 1, 1, 100, 100,
         Bytes({0x80, 0x81, 0, 0xff})},
        {"16-bit big-endian stereo swapped", Bytes({0x12, 0x34, 0x80, 0x01}), 0, 2, 2, 100, 100,
         Bytes({0x34, 0x12, 0x01, 0x80})},
        // G.711: 0xff and 0x7f are silence, 0x00 is -32124 and 0x80 +32124.
        {"mu-law expanded to 8-bit unsigned", Bytes({0xff, 0x7f, 0x00, 0x80}), 1, 1, 1, 100, 100,
         Bytes({0x80, 0x80, 0x02, 0xfd})},
        {"8-bit at half the clip's loudness", Bytes({0xff, 0x00, 0x80, 0xc0}), 2, 1, 1, 50, 100,
         Bytes({191, 64, 0x80, 0xa0})},
        // 32767 and -32768 at a quarter (half of half): 8191 and -8192.
        {"16-bit at half of half", Bytes({0xff, 0x7f, 0x00, 0x80}), 2, 1, 2, 50, 50,
         Bytes({0xff, 0x1f, 0x00, 0xe0})},
        {"silence at no loudness", Bytes({0xff, 0x00}), 2, 1, 1, 0, 100, Bytes({0x80, 0x80})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(out);
        QVSoundSetSystemLoudness(c.system_loudness);
        QVAudioClip clip;
        ASSERT_TRUE(clip.SetSamples(c.samples.data(), uint32_t(c.samples.size()), c.format,
                                    c.channels, c.sample_size, 8000));
        clip.SetLoudness(c.clip_loudness);
        EXPECT_LT(PlayOut(clip), 1000);
        EXPECT_EQ(Received(), c.expected);
    }
}

// Looping writes the samples 65535 times and then ends; a second of sound goes out a poll.
TEST_F(SoundDeviceTest, LoopingPlaysTheSamples65535Times) {
    QVAudioClip clip;
    ASSERT_TRUE(clip.SetSamples("ab", 2, 2, 1, 1, 8000));
    clip.SetLooping(true);
    int polls = PlayOut(clip);
    EXPECT_GT(polls, 10);
    EXPECT_LT(polls, 1000);
    std::string received = Received();
    ASSERT_EQ(received.size(), 2u * 65535u);
    EXPECT_EQ(received.find_first_not_of("ab"), std::string::npos);
    EXPECT_EQ(received.find("aa"), std::string::npos);
}

// Stopping closes the device: what it had not taken never reaches it, and the next step
// starts from the beginning.
TEST_F(SoundDeviceTest, StoppingEndsTheSoundWhereItWas) {
    std::string samples(24000, '\x10');  // three seconds
    QVAudioClip clip;
    ASSERT_TRUE(clip.SetSamples(samples.data(), 24000, 2, 1, 1, 8000));
    EXPECT_TRUE(clip.Play());
    clip.Stop();
    EXPECT_EQ(Received().size(), 8000u);
}

// The poll ends the current clip once it has played out: the waiting stack's current card
// hears "playStopped" with the clip's name and a disposable clip is gone.
TEST_F(SoundDeviceTest, APlayedClipTellsTheDefaultStackAndGoes) {
    auto card = AddCard<RecordingCard>(stack, "current");
    EXPECT_TRUE(stack->SetCurrentCard(card, false, false));
    QVObjectHandleAssignObject(gQVDefaultStack, stack);
    card->messages.clear();
    auto clip = new QVAudioClip;
    ASSERT_TRUE(clip->SetNameCString("beep"));
    ASSERT_TRUE(clip->SetSamples("\x01\x02\x03", 3, 2, 1, 1, 8000));
    clip->SetDisposable();
    QVHeldObjectHandle held(clip->GetHandle());
    QVObjectHandleAssignObject(gQVCurrentAudioClip, clip);
    for (int poll = 0; poll < 100 && gQVCurrentAudioClip != nullptr; ++poll)
        clip->Timer(gQVNameInternal, nullptr);
    EXPECT_EQ(gQVCurrentAudioClip, nullptr);
    EXPECT_EQ(card->messages, std::vector<std::string>{"playStopped"});
    EXPECT_FALSE(held.IsLive());
    EXPECT_EQ(Received(), "\x01\x02\x03");
    QVObjectHandleClear(gQVDefaultStack);
}

// Without a device the clip is over at once and "playStopped" (with its name) is timed for
// the default stack's current card when the samples would have played: size / (rate x sample
// size x channels) seconds.
TEST_F(SoundDeviceTest, WithoutADeviceTheStopIsTimedByTheClipsLength) {
    Route("hw:99,99");
    auto card = AddCard<RecordingCard>(stack, "current");
    EXPECT_TRUE(stack->SetCurrentCard(card, false, false));
    QVObjectHandleAssignObject(gQVDefaultStack, stack);
    gQVSystemFixedTime = 1000;
    QVAudioClip clip;
    ASSERT_TRUE(clip.SetNameCString("chime"));
    // 8000 bytes of 16-bit stereo at 2000 a second: one second.
    std::string samples(8000, '\0');
    ASSERT_TRUE(clip.SetSamples(samples.data(), 8000, 0, 2, 2, 2000));
    uint32_t before = gQVDisplay->GetPendingCount();
    EXPECT_FALSE(clip.Play());
    EXPECT_EQ(clip.GetFormat(), 2u);
    ASSERT_EQ(gQVDisplay->GetPendingCount(), before + 1);
    bool found = false;
    for (uint32_t i = 0; i < gQVDisplay->GetPendingCount(); ++i) {
        QVPendingMessage entry = gQVDisplay->GetPending(i);
        if (entry.object == nullptr || entry.object->Get() != card) continue;
        found = true;
        EXPECT_EQ(entry.message, gQVNamePlayStopped);
        EXPECT_DOUBLE_EQ(entry.due, 1001.0);
        ASSERT_NE(entry.first, nullptr);
        EXPECT_TRUE(QVStringIsEqualToCString(static_cast<QVStringRef>(entry.first), "chime",
                                             kQVStringCompareCaseless));
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(fs::exists(out));
    gQVDisplay->CancelPendingMessages(card, nullptr);
    gQVSystemFixedTime = 0;
    QVObjectHandleClear(gQVDefaultStack);
}

}  // namespace

#endif
