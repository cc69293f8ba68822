// STAND-IN(phone-platform): the audio session and the recorder. The microphone is the scenario's
// ("set microphone.available true|false", "set microphone.signal silence|sine HZ DBFS", the
// same on every channel); the recorder writes Linear PCM as 16-bit little-endian integers to a
// WAV file (".wav") or a CAF file (any other extension) for as long as it records, on the
// platform's clock. Other formats have no encoder here: their recorder's Record fails.
// "at MS microphone error TEXT" reports an encoding error and ends the recording.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "externals/sdk/platform/objects.h"

struct ZPEvent;

// The four-character format identifiers, read as big-endian integers.
enum : uint32_t {
    kZPAudioFormatLinearPCM = 0x6C70636D,      // 'lpcm'
    kZPAudioFormatAppleLossless = 0x616C6163,  // 'alac'
    kZPAudioFormatMPEG4AAC = 0x61616320,       // 'aac '
    kZPAudioFormatILBC = 0x696C6263,           // 'ilbc'
};

inline constexpr uint32_t kZPAudioSessionDefaultToSpeaker = 8;

class ZP_EXPORT ZPAudioSession {
public:
    static bool InputIsAvailable();
    // "AVAudioSessionCategoryPlayAndRecord" and the others; false when the category is unknown.
    [[nodiscard]] static bool SetCategory(const std::string& category);
    [[nodiscard]] static bool SetCategory(const std::string& category, uint32_t options);
};

// What the recorder is made with; a key the settings do not give is absent.
struct ZPAudioSettings {
    double sample_rate = 0;
    int64_t channels = 0;
    int64_t bit_rate = 0;
    int64_t quality = -1;
    bool has_format = false;
    uint32_t format = 0;
    int64_t bit_depth = 0;
    bool big_endian = false;
    bool is_float = false;
};

struct ZPAudioError {
    std::string description;
    int64_t code = 0;
};

class ZPAudioRecorder;
class ZP_EXPORT ZPAudioRecorderDelegate {
public:
    virtual ~ZPAudioRecorderDelegate() = default;
    virtual void RecorderDidFinish(ZPAudioRecorder& recorder, bool successfully) = 0;
    virtual void RecorderEncodeError(ZPAudioRecorder& recorder, const ZPAudioError& error) = 0;
};

struct ZPAudioRecording;

class ZP_EXPORT ZPAudioRecorder {
public:
    // None, with the error, when the file cannot be made or the settings make no recorder.
    static std::unique_ptr<ZPAudioRecorder> Make(const std::string& path,
                                                 const ZPAudioSettings& settings,
                                                 ZPAudioError& r_error);
    ~ZPAudioRecorder();
    void SetDelegate(ZPAudioRecorderDelegate* delegate);
    ZPAudioRecorderDelegate* Delegate() const;
    void SetMeteringEnabled(bool enabled);
    // False when nothing can record: no input, no encoder for the format or quality.
    [[nodiscard]] bool Record();
    // Ends the file; the delegate hears of it on the main run loop.
    void Stop();
    bool IsRecording() const;
    void UpdateMeters();
    // Decibels relative to full scale of the last 1024 frames; -160 for silence.
    float AveragePowerForChannel(uint32_t channel) const;
    float PeakPowerForChannel(uint32_t channel) const;

    explicit ZPAudioRecorder(std::shared_ptr<ZPAudioRecording> recording);

private:
    std::shared_ptr<ZPAudioRecording> recording_;
};

// The scenario's facts and events of the microphone; a reason when a line is refused.
ZP_EXPORT std::string ZPAudioCheckFact(const std::string& key, const std::string& value);
ZP_EXPORT std::string ZPAudioParseEvent(const std::string& rest, ZPEvent& event);
ZP_EXPORT void ZPAudioEvent(const ZPEvent& event);
ZP_EXPORT void ZPAudioReset();
