// The simulated microphone: its scenario lines, and which settings make a recorder that
// records.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "externals/sdk/platform/audio.h"
#include "externals/sdk/platform/simulator.h"

namespace {

// The clock stands at 0 and the callbacks handed to After are dropped, so nothing runs later by
// itself and the checks rest on direct calls.
class NoTime final : public ZPTimeSource {
public:
    uint64_t Now() override { return 0; }
    void After(uint64_t, std::function<void()>) override {}
};

class Quiet final : public ZPSimulatorOutput {
public:
    void Record(const std::string&) override {}
    void Complain(const std::string&) override {}
};

TEST(AudioScenarioTest, FactsAndEventsAreCheckedLineByLine) {
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"set microphone.available false", ""},
        {"set microphone.available no", "set microphone.available: true or false"},
        {"set microphone.signal silence", ""},
        {"set microphone.signal sine 440 -6.5", ""},
        {"set microphone.signal sine 440", "set microphone.signal: silence, or sine HZ DBFS"},
        {"set microphone.signal sine 0 -6", "set microphone.signal: silence, or sine HZ DBFS"},
        {"set microphone.signal sine 440 1", "set microphone.signal: silence, or sine HZ DBFS"},
        {"set microphone.signal sine 440 -6 x", "set microphone.signal: silence, or sine HZ DBFS"},
        {"at 10 microphone error Disk full", ""},
        {"at 10 microphone error", "at microphone: error TEXT"},
        {"at 10 microphone stop", "at microphone: error TEXT"},
    };
    for (const Case& c : cases) {
        ZPScenario scenario = ZPScenario::Parse(c.line);
        std::string error = scenario.errors.empty() ? "" : scenario.errors[0];
        EXPECT_EQ(error, *c.error != '\0' ? std::string("line 1: ") + c.error : "") << c.line;
    }
    // The extra blank after error is dropped, while the rest of the line stays one word with its
    // inner blanks.
    ZPScenario scenario = ZPScenario::Parse("at 10 microphone error  The disk is full\n");
    ASSERT_EQ(scenario.events.size(), 1u);
    EXPECT_EQ(scenario.events[0].words, (std::vector<std::string>{"error", "The disk is full"}));
}

class AudioRecorderTest : public ::testing::Test {
protected:
    void Use(const std::string& text) {
        simulator_ = std::make_unique<ZPSimulator>(ZPScenario::Parse(text), time_, output_);
        ZPSimulatorUse(simulator_.get());
    }
    // This body runs before the members are destroyed, so the simulator is withdrawn while it
    // still exists. The result of remove is ignored because some tests never create the file.
    ~AudioRecorderTest() override {
        ZPAudioReset();
        ZPSimulatorUse(nullptr);
        std::remove(path_.c_str());
    }
    // The baseline that records. Tests change one field of it at a time, so a refusal can be put
    // down to that field.
    static ZPAudioSettings Pcm() {
        ZPAudioSettings settings;
        settings.sample_rate = 8000;
        settings.channels = 1;
        settings.quality = 96;
        settings.has_format = true;
        settings.format = kZPAudioFormatLinearPCM;
        settings.bit_depth = 16;
        return settings;
    }
    // Make has to succeed here, otherwise the expectation fails the test. A false result in a
    // passing test therefore means that Record refused, not that the recorder could not be made.
    bool Records(const ZPAudioSettings& settings) {
        ZPAudioError error;
        auto recorder = ZPAudioRecorder::Make(path_, settings, error);
        EXPECT_NE(recorder, nullptr) << error.description;
        return recorder != nullptr && recorder->Record();
    }

    NoTime time_;
    Quiet output_;
    std::unique_ptr<ZPSimulator> simulator_;
    // The process id keeps test processes running side by side from writing the same file.
    std::string path_ = testing::TempDir() + "zq-audio-" + std::to_string(getpid()) + ".wav";
};

// The platform's five qualities record, 255 among others does not; only 16-bit little-endian
// integer Linear PCM has an encoder.
TEST_F(AudioRecorderTest, OnlyThePlatformsQualitiesAndLinearPcmRecord) {
    Use("set microphone.signal silence\n");
    for (int64_t quality : {0, 32, 64, 96, 127}) {
        ZPAudioSettings settings = Pcm();
        settings.quality = quality;
        EXPECT_TRUE(Records(settings)) << quality;
    }
    // 1 lies between two accepted qualities and 128 is one past the highest, so a plain range
    // check from 0 to 127 would not pass.
    for (int64_t quality : {1, 128, 255}) {
        ZPAudioSettings settings = Pcm();
        settings.quality = quality;
        EXPECT_FALSE(Records(settings)) << quality;
    }
    for (uint32_t format :
         {kZPAudioFormatAppleLossless, kZPAudioFormatMPEG4AAC, kZPAudioFormatILBC}) {
        ZPAudioSettings settings = Pcm();
        settings.format = format;
        EXPECT_FALSE(Records(settings)) << format;
    }
    // The format field still says Linear PCM; clearing has_format alone is enough for Record to
    // refuse.
    ZPAudioSettings no_format = Pcm();
    no_format.has_format = false;
    EXPECT_FALSE(Records(no_format));
    ZPAudioSettings big = Pcm();
    big.big_endian = true;
    EXPECT_FALSE(Records(big));
    ZPAudioSettings real = Pcm();
    real.is_float = true;
    EXPECT_FALSE(Records(real));
}

TEST_F(AudioRecorderTest, NoInputNoFolderAndBadSettingsRecordNothing) {
    Use("set microphone.available false\n");
    EXPECT_FALSE(ZPAudioSession::InputIsAvailable());
    EXPECT_FALSE(Records(Pcm()));
    ZPAudioError error;
    // Here Make itself fails, and the error carries the system's code 2 (ENOENT) with its text.
    EXPECT_EQ(ZPAudioRecorder::Make("/nonexistent-folder/take.wav", Pcm(), error), nullptr);
    EXPECT_EQ(error.code, 2);
    EXPECT_NE(error.description.find("No such file"), std::string::npos) << error.description;
    // Impossible rates and zero channels are refused by Make, whereas an unsupported format or
    // quality gets a recorder that refuses at Record.
    for (double rate : {0.0, -1.0, 1e9}) {
        ZPAudioSettings settings = Pcm();
        settings.sample_rate = rate;
        EXPECT_EQ(ZPAudioRecorder::Make(path_, settings, error), nullptr) << rate;
    }
    ZPAudioSettings none = Pcm();
    none.channels = 0;
    EXPECT_EQ(ZPAudioRecorder::Make(path_, none, error), nullptr);
}

TEST_F(AudioRecorderTest, SpeakerRoutingNeedsPlayAndRecord) {
    Use("");
    EXPECT_TRUE(ZPAudioSession::SetCategory("AVAudioSessionCategoryPlayAndRecord",
                                            kZPAudioSessionDefaultToSpeaker));
    // The option is the same as above, so the category alone decides the refusal.
    EXPECT_FALSE(ZPAudioSession::SetCategory("AVAudioSessionCategoryPlayback",
                                             kZPAudioSessionDefaultToSpeaker));
    EXPECT_FALSE(ZPAudioSession::SetCategory("NoSuchCategory"));
}

}  // namespace
