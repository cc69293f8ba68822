/*
 * Simulates a microphone recorder: no sound is captured, and the samples are computed from a
 * silence or sine signal and the time elapsed on the platform's clock. Make opens the file and
 * fixes the signal, Record notes the start time and writes a header for zero frames, and the
 * samples themselves are written in one go when the recording ends. ZPAudioRecorder forwards to a
 * shared ZPAudioRecording, which a global list also knows through weak pointers so that scenario
 * events can end running recordings. Stop, the recorder's destructor and an error event all end a
 * recording through Finish, which acts once per recording.
 */
#include "externals/sdk/platform/audio.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "externals/sdk/platform/runloop.h"
#include "externals/sdk/platform/simulator.h"

// The meters look at this many of the latest frames.
constexpr uint64_t kMeterFrames = 1024;
// The floor of the meters: used for zero signal, for absent channels and as the lower clamp of
// computed levels.
constexpr float kSilenceDb = -160;
// Beyond these the settings make no recorder.
constexpr double kMaxSampleRate = 384000;
constexpr int64_t kMaxChannels = 8;

// The state behind one recorder, held by shared pointer so that queued callbacks and the global
// list can test whether it still exists. The file handle is closed by the recorder's destructor,
// not by this struct.
struct ZPAudioRecording {
    std::string path;
    std::FILE* file = nullptr;
    bool wav = true;
    ZPAudioSettings settings;
    uint32_t rate = 0;
    uint32_t channels = 0;
    // The microphone's signal: silence, or a sine of this frequency and amplitude.
    bool sine = false;
    double hz = 0;
    double amplitude = 0;
    bool recording = false;
    bool metering = false;
    // The clock reading when Record succeeded; FramesNow counts from here.
    uint64_t started = 0;
    // Stays 0 while recording, as frames are written only at the end. Once it is nonzero, Record
    // refuses to start again on this file.
    uint64_t frames_written = 0;
    ZPAudioRecorderDelegate* delegate = nullptr;
    // Neither the delegate nor the owner is owned here. The recorder's destructor clears both, so
    // callbacks must check them for null before use.
    ZPAudioRecorder* owner = nullptr;
    float average[2] = {kSilenceDb, kSilenceDb};
    float peak[2] = {kSilenceDb, kSilenceDb};

    // Computes the sample from the frame number alone, so the meters and the file writer get the
    // same signal without sharing a buffer. The clamp matters at full scale: amplitude 32768 would
    // not fit the positive range and becomes 32767.
    int16_t Sample(uint64_t frame) const {
        if (!sine) return 0;
        double value =
            std::round(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(frame) / rate));
        return static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
    }
    // Converts elapsed milliseconds to frames, rounding down: 250 ms at 44100 Hz gives 11025
    // frames. It uses the exact sample rate, not the rounded one that goes in the WAV header.
    uint64_t FramesNow() const {
        uint64_t elapsed = ZPClockNow() - started;
        return static_cast<uint64_t>(static_cast<double>(elapsed) * settings.sample_rate / 1000);
    }
    void WriteHeader(uint64_t frames);
    void WriteFrames(uint64_t until);
    void Finish();
};

namespace {

struct AudioWorld {
    std::vector<std::weak_ptr<ZPAudioRecording>> recordings;
};

// Built on first use, so it does not depend on the initialization order of other globals.
AudioWorld& TheAudio() {
    static AudioWorld world;
    return world;
}

// Low byte first, as WAV fields and the samples of both file types need; PutBig serves the CAF
// header fields.
void Put16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
void PutBig(std::string& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Spells the identifier from its highest byte down, so 0x6C70636D reads "lpcm".
std::string FormatName(const ZPAudioSettings& settings) {
    if (!settings.has_format) return "none";
    std::string name;
    for (int i = 3; i >= 0; --i)
        name += static_cast<char>((settings.format >> (8 * i)) & 0xFF);
    return name;
}

// Drops needless zeros, so a rate is recorded as "44100" and not "44100.000000".
std::string NumberText(double value) {
    char text[32];
    snprintf(text, sizeof text, "%.15g", value);
    return text;
}

}  // namespace

// The header for `frames` frames; written at the start with none and again at the end.
void ZPAudioRecording::WriteHeader(uint64_t frames) {
    // Two bytes per sample. Both header layouts have a fixed length (44 bytes for WAV, 68 for
    // CAF), which lets the final header overwrite the first without touching the samples.
    uint64_t bytes = frames * channels * 2;
    std::string header;
    if (wav) {
        // WAV sizes are 32-bit. The cap leaves room for the 36 added below, so the outer size
        // cannot wrap around for very long recordings.
        uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFu - 36));
        header += "RIFF";
        Put32(header, 36 + data);
        header += "WAVEfmt ";
        Put32(header, 16);
        Put16(header, 1);
        Put16(header, channels);
        Put32(header, rate);
        Put32(header, rate * channels * 2);
        Put16(header, channels * 2);
        Put16(header, 16);
        header += "data";
        Put32(header, data);
    } else {
        header += "caff";
        PutBig(header, 1, 2);
        PutBig(header, 0, 2);
        header += "desc";
        PutBig(header, 32, 8);
        uint64_t rate_bits = 0;
        double exact = settings.sample_rate;
        // Copies the bits of the double unchanged, since CAF stores the rate as a big-endian
        // 64-bit float.
        std::memcpy(&rate_bits, &exact, sizeof rate_bits);
        PutBig(header, rate_bits, 8);
        header += "lpcm";
        // Little-endian integers.
        PutBig(header, 2, 4);
        PutBig(header, channels * 2, 4);
        PutBig(header, 1, 4);
        PutBig(header, channels, 4);
        PutBig(header, 16, 4);
        header += "data";
        // The edit count comes before the samples.
        PutBig(header, bytes + 4, 8);
        PutBig(header, 0, 4);
    }
    std::fseek(file, 0, SEEK_SET);
    std::fwrite(header.data(), 1, header.size(), file);
    // Leaves the position after the header or the last sample, so that WriteFrames appends.
    std::fseek(file, 0, SEEK_END);
}

// Appends frames from frames_written up to `until`, in blocks of at most 4096 to bound memory;
// does nothing if that point is already reached.
void ZPAudioRecording::WriteFrames(uint64_t until) {
    std::string block;
    while (frames_written < until) {
        block.clear();
        uint64_t end = std::min(until, frames_written + 4096);
        for (uint64_t frame = frames_written; frame < end; ++frame) {
            int16_t sample = Sample(frame);
            for (uint32_t channel = 0; channel < channels; ++channel)
                Put16(block, static_cast<uint16_t>(sample));
        }
        std::fwrite(block.data(), 1, block.size(), file);
        frames_written = end;
    }
}

void ZPAudioRecording::Finish() {
    if (!recording) return;
    // Cleared first, so a later Stop, error event or destructor finds nothing left to end. The
    // frames must precede the header, which needs their final count.
    recording = false;
    WriteFrames(FramesNow());
    WriteHeader(frames_written);
    std::fflush(file);
    ZPRecord("recorder end " + BaseName(path));
}

// ---- The audio session ----

bool ZPAudioSession::InputIsAvailable() {
    ZPSimulator* simulator = ZPSimulator::Current();
    // Without a simulator the input counts as available, as it does when the fact is not set.
    return simulator == nullptr || simulator->Fact("microphone.available", "true") == "true";
}

bool ZPAudioSession::SetCategory(const std::string& category) {
    ZPRecord("audio category " + category);
    return category == "AVAudioSessionCategoryPlayAndRecord" ||
           category == "AVAudioSessionCategoryRecord" ||
           category == "AVAudioSessionCategoryPlayback" ||
           category == "AVAudioSessionCategoryAmbient" ||
           category == "AVAudioSessionCategorySoloAmbient";
}

// The request is recorded even when refused. With the speaker option set,
// "AVAudioSessionCategoryRecord" gives false although the category is known.
bool ZPAudioSession::SetCategory(const std::string& category, uint32_t options) {
    ZPRecord("audio category " + category + " options " + std::to_string(options));
    // Speaker routing is only for a category that plays and records.
    if ((options & kZPAudioSessionDefaultToSpeaker) != 0 &&
        category != "AVAudioSessionCategoryPlayAndRecord")
        return false;
    return category == "AVAudioSessionCategoryPlayAndRecord" ||
           category == "AVAudioSessionCategoryRecord" ||
           category == "AVAudioSessionCategoryPlayback" ||
           category == "AVAudioSessionCategoryAmbient" ||
           category == "AVAudioSessionCategorySoloAmbient";
}

// ---- The recorder ----

ZPAudioRecorder::ZPAudioRecorder(std::shared_ptr<ZPAudioRecording> recording)
    : recording_(std::move(recording)) {
    recording_->owner = this;
}

ZPAudioRecorder::~ZPAudioRecorder() {
    // Must come before the file is closed, because it writes the samples and the final header.
    // Destroying a running recorder thus completes its file, but sends the delegate nothing.
    recording_->Finish();
    recording_->owner = nullptr;
    recording_->delegate = nullptr;
    if (recording_->file != nullptr) std::fclose(recording_->file);
    recording_->file = nullptr;
}

std::unique_ptr<ZPAudioRecorder> ZPAudioRecorder::Make(const std::string& path,
                                                       const ZPAudioSettings& settings,
                                                       ZPAudioError& r_error) {
    ZPRecord("recorder make " + BaseName(path) + " format " + FormatName(settings) + " rate " +
             NumberText(settings.sample_rate) + " channels " + std::to_string(settings.channels) +
             " quality " + std::to_string(settings.quality) + " bitrate " +
             std::to_string(settings.bit_rate));
    // Written as a negated range so that a NaN rate is refused too. Checking before fopen keeps
    // refused settings from truncating an existing file.
    if (!(settings.sample_rate > 0 && settings.sample_rate <= kMaxSampleRate) ||
        settings.channels < 1 || settings.channels > kMaxChannels) {
        r_error = {"The operation couldn't be completed: unsupported settings", -50};
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "w+b");
    if (file == nullptr) {
        // Saved at once, since later library calls may change errno.
        int code = errno;
        r_error = {std::string("The file could not be created: ") + std::strerror(code), code};
        return nullptr;
    }
    auto recording = std::make_shared<ZPAudioRecording>();
    recording->path = path;
    recording->file = file;
    // A dot counts only after the last slash: "/a.b/take" has no extension and becomes CAF, while
    // "take.WAV" is lowered and becomes WAV.
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    std::string extension = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                ? ""
                                : path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    recording->wav = extension == ".wav";
    recording->settings = settings;
    recording->rate = static_cast<uint32_t>(std::lround(settings.sample_rate));
    recording->channels = static_cast<uint32_t>(settings.channels);
    ZPSimulator* simulator = ZPSimulator::Current();
    std::string signal = simulator != nullptr ? simulator->Fact("microphone.signal") : "";
    double hz = 0;
    double dbfs = 0;
    // Anything but a full sine line, including an unset signal, leaves the recording silent. The
    // level becomes a linear amplitude: -20 dBFS gives 32768 * 0.1 = 3276.8.
    if (sscanf(signal.c_str(), "sine %lf %lf", &hz, &dbfs) == 2) {
        recording->sine = true;
        recording->hz = hz;
        recording->amplitude = 32768 * std::pow(10.0, dbfs / 20);
    }
    // Held weakly, so the list does not prolong a recording's life; ZPAudioEvent sweeps out
    // expired entries.
    TheAudio().recordings.push_back(recording);
    return std::make_unique<ZPAudioRecorder>(recording);
}

void ZPAudioRecorder::SetDelegate(ZPAudioRecorderDelegate* delegate) {
    recording_->delegate = delegate;
}

ZPAudioRecorderDelegate* ZPAudioRecorder::Delegate() const {
    return recording_->delegate;
}

void ZPAudioRecorder::SetMeteringEnabled(bool enabled) {
    recording_->metering = enabled;
}

bool ZPAudioRecorder::Record() {
    ZPAudioRecording& recording = *recording_;
    if (recording.recording) return true;
    const ZPAudioSettings& settings = recording.settings;
    // Only 16-bit little-endian integer Linear PCM has an encoder here.
    bool encoder = settings.has_format && settings.format == kZPAudioFormatLinearPCM &&
                   settings.bit_depth == 16 && !settings.big_endian && !settings.is_float;
    // -1 is the default for settings that give no quality, and is accepted.
    int64_t quality = settings.quality;
    bool good_quality = quality == -1 || quality == 0 || quality == 32 || quality == 64 ||
                        quality == 96 || quality == 127;
    // Make accepts unsupported formats and qualities; they are refused only here, when the file
    // already exists.
    if (!ZPAudioSession::InputIsAvailable() || !encoder || !good_quality ||
        recording.frames_written != 0) {
        ZPRecord("recorder record failed");
        return false;
    }
    recording.started = ZPClockNow();
    recording.recording = true;
    recording.WriteHeader(0);
    ZPRecord("recorder record");
    return true;
}

void ZPAudioRecorder::Stop() {
    if (!recording_->recording) return;
    recording_->Finish();
    // The callback holds no strong reference, so a recorder destroyed before the run loop gets to
    // it is not called. The delegate is looked up then, so the one set at that moment hears of it.
    std::weak_ptr<ZPAudioRecording> weak = recording_;
    ZPRunLoopPerform([weak] {
        auto held = weak.lock();
        if (held && held->delegate != nullptr && held->owner != nullptr)
            held->delegate->RecorderDidFinish(*held->owner, true);
    });
}

bool ZPAudioRecorder::IsRecording() const {
    return recording_->recording;
}

// Recomputes the latest frames from the signal rather than reading the file. When not recording or
// not metering, the previous values stay. A -20 dBFS sine spanning many cycles peaks near -20 and
// averages, as a root mean square, near -23.
void ZPAudioRecorder::UpdateMeters() {
    ZPAudioRecording& recording = *recording_;
    if (!recording.metering || !recording.recording) return;
    uint64_t now = recording.FramesNow();
    uint64_t first = now > kMeterFrames ? now - kMeterFrames : 0;
    double sum = 0;
    double top = 0;
    for (uint64_t frame = first; frame < now; ++frame) {
        double sample = std::fabs(static_cast<double>(recording.Sample(frame)));
        sum += sample * sample;
        top = std::max(top, sample);
    }
    auto decibels = [](double value) {
        return value <= 0
                   ? kSilenceDb
                   : std::max(kSilenceDb, static_cast<float>(20 * std::log10(value / 32768)));
    };
    // Before the first frame the window is empty, and the check avoids dividing by zero.
    float average =
        now > first ? decibels(std::sqrt(sum / static_cast<double>(now - first))) : kSilenceDb;
    float peak = decibels(top);
    for (int channel = 0; channel < 2; ++channel) {
        // A mono recording reports the floor on its second channel.
        bool present = static_cast<uint32_t>(channel) < recording.channels;
        recording.average[channel] = present ? average : kSilenceDb;
        recording.peak[channel] = present ? peak : kSilenceDb;
    }
}

float ZPAudioRecorder::AveragePowerForChannel(uint32_t channel) const {
    return channel < 2 ? recording_->average[channel] : kSilenceDb;
}

float ZPAudioRecorder::PeakPowerForChannel(uint32_t channel) const {
    return channel < 2 ? recording_->peak[channel] : kSilenceDb;
}

// ---- The scenario ----

std::string ZPAudioCheckFact(const std::string& key, const std::string& value) {
    if (key == "microphone.available")
        return value == "true" || value == "false" ? "" : "true or false";
    if (value == "silence") return "";
    char word[8] = {};
    double hz = 0;
    double dbfs = 0;
    char tail = 0;
    // The trailing %c catches extra text: "sine 440 -20 x" converts four items, not three, and is
    // refused.
    bool sine = sscanf(value.c_str(), "%4s %lf %lf %c", word, &hz, &dbfs, &tail) == 3 &&
                std::strcmp(word, "sine") == 0 && hz > 0 && hz <= 100000 && dbfs <= 0 &&
                dbfs >= -200;
    return sine ? "" : "silence, or sine HZ DBFS";
}

std::string ZPAudioParseEvent(const std::string& rest, ZPEvent& event) {
    // Position 5 is just after "error". A text found there means no blank followed, as in
    // "errors"; none found means the message is missing. "error disk full" yields the words
    // "error" and "disk full".
    size_t text = rest.find_first_not_of(" \t", 5);
    if (rest.compare(0, 5, "error") != 0 || text == std::string::npos || text == 5)
        return "error TEXT";
    event.words = {"error", rest.substr(text)};
    return "";
}

// Expects an event filled by ZPAudioParseEvent, as it reads the second word.
void ZPAudioEvent(const ZPEvent& event) {
    auto& recordings = TheAudio().recordings;
    // Iterates over a copy because a delegate may make a new recorder, which appends to the list
    // and could invalidate the iteration.
    for (const auto& weak : std::vector(recordings)) {
        auto recording = weak.lock();
        if (recording == nullptr || !recording->recording) continue;
        // Ends the recording before telling the delegate, so a Stop called from the handler
        // returns early and queues no RecorderDidFinish.
        recording->Finish();
        ZPAudioError error{event.words[1], 1718449215};
        if (recording->delegate != nullptr && recording->owner != nullptr)
            recording->delegate->RecorderEncodeError(*recording->owner, error);
    }
    recordings.erase(
        std::remove_if(recordings.begin(), recordings.end(),
                       [](const std::weak_ptr<ZPAudioRecording>& weak) { return weak.expired(); }),
        recordings.end());
}

// Only forgets the list: existing recorders keep working, but later events no longer reach them.
void ZPAudioReset() {
    TheAudio() = AudioWorld{};
}
