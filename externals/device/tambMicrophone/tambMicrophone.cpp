// tambMicrophone: records the microphone into a file with the settings the script chose, one
// recording at a time, and reads the input level of a channel while it runs.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "externals/sdk/platform/audio.h"
#include "externals/sdk/platform/device.h"
#include "externals/sdk/platform/simulator.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"

namespace {

// Start and stop return these to the script through kStatusWords. A new value needs a word there
// and a higher count in kStatuses.
enum : int32_t { kStatusNone = 0, kStatusAlreadyRecording, kStatusNotRecording, kStatusFailed };

// The settings of the next start and the running recorder.
struct MicrophoneState {
    // The setters write these fields and tambMicrophoneStartRecording copies them into its
    // settings, so a change made during a recording takes effect at the next start.
    int32_t s_microphone_channel_count = 2;
    double s_microphone_sample_rate = 44100;
    // A number from kFormatWords (0, 1, 2 or 4), not a platform format constant; the switch in
    // tambMicrophoneStartRecording translates it.
    int32_t s_microphone_audio_format = 0;
    int32_t s_microphone_target_bit_rate = 65536;
    // Goes to the recorder as it stands, without a translation step; 96 is "High" in
    // kQualityWords.
    int32_t s_microphone_audio_quality = 96;
    // Non-null is the one sign of a recording in progress: start refuses on it, while stop, the
    // power functions and shutdown need it. A recording that ends by itself leaves it set until
    // stop is called.
    std::unique_ptr<ZPAudioRecorder> s_microphone_recorder;
};

// The static is built once, on the first call, and each handler then works on that same instance.
MicrophoneState& State() {
    static MicrophoneState state;
    return state;
}

void LogError(const ZPAudioError& error) {
    ZPLog("AVAudioRecorder Error: " + error.description + " (" + std::to_string(error.code) + ")");
}

// Hears the recorder's end; stop waits on it.
class MicrophoneDelegate final : public ZPAudioRecorderDelegate {
public:
    // The result of the creation is not examined. The other members test m_wait for null instead,
    // and with a null wait waitAndCheckForError returns without blocking.
    MicrophoneDelegate() { (void)XJWaitCreate(0, &m_wait); }
    ~MicrophoneDelegate() override {
        if (m_wait != nullptr) (void)XJWaitRelease(m_wait);
    }
    // The destructor releases m_wait, so a copied delegate would release the same wait a second
    // time.
    MicrophoneDelegate(const MicrophoneDelegate&) = delete;
    MicrophoneDelegate& operator=(const MicrophoneDelegate&) = delete;

    // Runs the wait; a break that came before it is kept, so an earlier end returns at once.
    const std::unique_ptr<ZPAudioError>& waitAndCheckForError() {
        if (m_wait != nullptr) (void)XJWaitRun(m_wait);
        // Null means that no encode error was reported. The reference points into this object, so
        // a caller that deletes the delegate has to copy the error first.
        return m_error;
    }
    // The flag is left unread: a finish only opens the wait, and only RecorderEncodeError makes
    // stop report a failure.
    void RecorderDidFinish(ZPAudioRecorder&, bool) override {
        if (m_wait != nullptr) (void)XJWaitBreak(m_wait);
    }
    // Stores a copy, since the reference is the caller's. The copy must be in place before the
    // break, because the thread in waitAndCheckForError reads m_error as soon as it is let go.
    void RecorderEncodeError(ZPAudioRecorder&, const ZPAudioError& error) override {
        m_error = std::make_unique<ZPAudioError>(error);
        if (m_wait != nullptr) (void)XJWaitBreak(m_wait);
    }

private:
    XJWaitRef m_wait = nullptr;
    std::unique_ptr<ZPAudioError> m_error;
};

// ---- The handlers ----

bool tambMicrophoneIsAvailable() {
    return ZPAudioSession::InputIsAvailable();
}

// kChannels pairs "Mono" with 1 and "Stereo" with 2, so the stored number is the channel count
// itself.
void tambMicrophoneSetNumberOfChannels(int32_t channelCount) {
    State().s_microphone_channel_count = channelCount;
}
int32_t tambMicrophoneGetNumberOfChannels() {
    return State().s_microphone_channel_count;
}

void tambMicrophoneSetSampleRate(ZPNumber* sampleRate) {
    double rate = sampleRate != nullptr ? sampleRate->Real() : 0;
    // Written as a negated comparison so that NaN is refused too; rate <= 0 would be false for NaN
    // and let it through. A null number counts as 0 and takes the same path, and the stored rate
    // stays as it was.
    if (!(rate > 0)) {
        XJExceptionRaise("sample rate must be a positive number");
        return;
    }
    State().s_microphone_sample_rate = rate;
}
ZPNumber* tambMicrophoneGetSampleRate() {
    // The new number carries a reference that this function would have to give back. Autorelease
    // defers that, so the object outlives the return and the caller has nothing to release.
    ZPNumber* number = ZPNumber::MakeReal(State().s_microphone_sample_rate);
    if (number != nullptr) number->Autorelease();
    return number;
}

void tambMicrophoneSetAudioFormat(int32_t formatName) {
    State().s_microphone_audio_format = formatName;
}
int32_t tambMicrophoneGetAudioFormat() {
    return State().s_microphone_audio_format;
}

void tambMicrophoneSetTargetBitRate(int32_t bitRate) {
    // Zero and negative values raise and leave the former rate in place, so start can rely on a
    // positive one.
    if (bitRate <= 0) {
        XJExceptionRaise("target bit rate must be a positive number");
        return;
    }
    State().s_microphone_target_bit_rate = bitRate;
}
int32_t tambMicrophoneGetTargetBitRate() {
    return State().s_microphone_target_bit_rate;
}

void tambMicrophoneSetAudioQuality(int32_t audioQuality) {
    State().s_microphone_audio_quality = audioQuality;
}
int32_t tambMicrophoneGetAudioQuality() {
    return State().s_microphone_audio_quality;
}

// Makes two trips to the system thread: the first creates the recorder, the second attaches the
// delegate and starts it. If either fails, s_microphone_recorder is null again and the script can
// make a new attempt.
int32_t tambMicrophoneStartRecording(const char* filename) {
    MicrophoneState& state = State();
    // Tested before anything is changed, so a second start leaves the running recorder and its
    // delegate alone.
    if (state.s_microphone_recorder != nullptr) return kStatusAlreadyRecording;
    ZPAudioSettings settings;
    settings.sample_rate = state.s_microphone_sample_rate;
    settings.channels = state.s_microphone_channel_count;
    settings.bit_rate = state.s_microphone_target_bit_rate;
    settings.quality = state.s_microphone_audio_quality;
    // The cases are the numbers of kFormatWords: "MP4-AAC" arrives as 2 and selects
    // kZPAudioFormatMPEG4AAC. There is no word for 3, and a number without a case leaves
    // has_format as ZPAudioSettings made it.
    switch (state.s_microphone_audio_format) {
        case 0:
            settings.has_format = true;
            settings.format = kZPAudioFormatLinearPCM;
            // Only linear PCM describes its samples: 16-bit little-endian integers. With the
            // default settings that is 44100 x 2 channels x 2 bytes, or 176400 bytes for a second
            // of sound.
            settings.bit_depth = 16;
            settings.big_endian = false;
            settings.is_float = false;
            break;
        case 1:
            settings.has_format = true;
            settings.format = kZPAudioFormatAppleLossless;
            break;
        case 2:
            settings.has_format = true;
            settings.format = kZPAudioFormatMPEG4AAC;
            break;
        case 4:
            settings.has_format = true;
            settings.format = kZPAudioFormatILBC;
            break;
        default:
            break;
    }
    ZPAudioError error;
    // A std::string can't be built from null, so filename has to point to text; kFileParams
    // declares it without the optional flag.
    std::string path = filename;
    XJFunctionBlock make(
        [&] { state.s_microphone_recorder = ZPAudioRecorder::Make(path, settings, error); });
    (void)XJRunBlockOnSystemThread(make);
    // The block captures by reference and the pointer is read right after the call, so this code
    // counts on the block having finished by then.
    if (state.s_microphone_recorder == nullptr) {
        LogError(error);
        return kStatusFailed;
    }
    // The delegate stays with the recorder until stop.
    auto* delegate = new MicrophoneDelegate();
    // The delegate is set before Record so that an end or an error that follows at once is still
    // heard and kept for stop. Metering is switched on here because Power has no readings without
    // it.
    XJFunctionBlock start([&] {
        ZPAudioRecorder& recorder = *state.s_microphone_recorder;
        recorder.SetDelegate(delegate);
        recorder.SetMeteringEnabled(true);
        // Clearing the pointer destroys the recorder on the system thread and also tells the code
        // after the block that the start failed.
        if (!recorder.Record()) state.s_microphone_recorder.reset();
    });
    (void)XJRunBlockOnSystemThread(start);
    // Record gives only a bool, so unlike the failure above there is no error to log. The recorder
    // is already gone, which leaves this function as the delegate's last holder.
    if (state.s_microphone_recorder == nullptr) {
        delete delegate;
        return kStatusFailed;
    }
    return kStatusNone;
}

// The order matters: stop the recorder, wait for its end, copy the error, detach the delegate,
// destroy the recorder, and delete the delegate last.
int32_t tambMicrophoneStopRecording() {
    MicrophoneState& state = State();
    if (state.s_microphone_recorder == nullptr) return kStatusNotRecording;
    // Start is the only place that attaches a delegate and it attaches this class, so the cast
    // holds. The pointer is not kept in MicrophoneState; the recorder is where it is found again.
    auto* delegate = static_cast<MicrophoneDelegate*>(state.s_microphone_recorder->Delegate());
    // Has to run before the wait below, which opens only when the recorder reports its finish or
    // an encode error.
    XJFunctionBlock stop([&] { state.s_microphone_recorder->Stop(); });
    (void)XJRunBlockOnSystemThread(stop);
    std::unique_ptr<ZPAudioError> error;
    if (delegate != nullptr) {
        const std::unique_ptr<ZPAudioError>& kept = delegate->waitAndCheckForError();
        // Copied because kept refers to a member of the delegate, which is deleted before LogError
        // reads the error.
        if (kept != nullptr) error = std::make_unique<ZPAudioError>(*kept);
    }
    // The delegate is detached first so that the recorder can't call it while being destroyed or
    // later. After the reset tambMicrophoneIsRecording gives false.
    XJFunctionBlock release([&] {
        state.s_microphone_recorder->SetDelegate(nullptr);
        state.s_microphone_recorder.reset();
    });
    (void)XJRunBlockOnSystemThread(release);
    delete delegate;
    // By now the recorder has been released in either case, so a new recording can start even
    // after kStatusFailed.
    if (error != nullptr) {
        LogError(*error);
        return kStatusFailed;
    }
    return kStatusNone;
}

// Tells whether a recorder is held, not whether sound is still being taken in: it stays true after
// an encode error until stop is called.
bool tambMicrophoneIsRecording() {
    return State().s_microphone_recorder != nullptr;
}

// Decibels truncated toward zero.
int32_t Power(int32_t pChannel, bool peak) {
    ZPAudioRecorder* recorder = State().s_microphone_recorder.get();
    // The 0 only fills the return value; the raised exception is what tells the script that there
    // was nothing to measure.
    if (recorder == nullptr) {
        XJExceptionRaise("recording not yet started");
        return 0;
    }
    // The recorder refreshes its levels only on this call, so without it the readings below would
    // be old ones.
    recorder->UpdateMeters();
    // A negative channel becomes 0 before the cast; -1 would otherwise turn into 4294967295.
    uint32_t channel = pChannel < 0 ? 0 : static_cast<uint32_t>(pChannel);
    float value =
        peak ? recorder->PeakPowerForChannel(channel) : recorder->AveragePowerForChannel(channel);
    // A level of -37.8 gives -37, and -0.4 gives 0.
    return static_cast<int32_t>(std::trunc(value));
}
int32_t tambMicrophoneAveragePower(int32_t pChannel) {
    return Power(pChannel, false);
}
int32_t tambMicrophonePeakPower(int32_t pChannel) {
    return Power(pChannel, true);
}

// ---- The stubs ----

const XJEnumWord kChannelWords[] = {{"Mono", 1}, {"Stereo", 2}};
// The number is the count of entries in kChannelWords and must follow it. The same table serves
// the setter's parameter and the getter's result, so both use the same words.
const XJEnum kChannels = {kChannelWords, 2};
const XJEnumWord kFormatWords[] = {
    {"Linear PCM", 0}, {"Apple Lossless", 1}, {"MP4-AAC", 2}, {"iLBC", 4}};
// This 4 counts the entries; it has nothing to do with the 4 that stands for "iLBC".
const XJEnum kFormats = {kFormatWords, 4};
// "Max" is the platform's own maximum, the one quality above "High" its recorder accepts.
const XJEnumWord kQualityWords[] = {
    {"Min", 0}, {"Low", 32}, {"Medium", 64}, {"High", 96}, {"Max", 127}};
const XJEnum kQualities = {kQualityWords, 5};
const XJEnumWord kStatusWords[] = {{"", kStatusNone},
                                   {"already recording", kStatusAlreadyRecording},
                                   {"not recording", kStatusNotRecording},
                                   {"recording failed", kStatusFailed}};
const XJEnum kStatuses = {kStatusWords, 4};

const XJParam kChannelParams[] = {
    {"channelCount", XJParamType::kEnum, false, 0, nullptr, &kChannels}};
// A number object rather than a plain value: the stub casts args[0].object to ZPNumber, and the
// setter reads it with Real.
const XJParam kRateParams[] = {
    {"sampleRate", XJParamType::kObjcNumber, false, 0, nullptr, nullptr}};
const XJParam kFormatParams[] = {{"formatName", XJParamType::kEnum, false, 0, nullptr, &kFormats}};
const XJParam kBitRateParams[] = {{"bitRate", XJParamType::kInt, false, 0, nullptr, nullptr}};
const XJParam kQualityParams[] = {
    {"audioQuality", XJParamType::kEnum, false, 0, nullptr, &kQualities}};
const XJParam kFileParams[] = {{"filename", XJParamType::kCString, false, 0, nullptr, nullptr}};
// The one optional parameter here: with pChannel left out the default 0 applies, which is the
// first channel.
const XJParam kChannelNumberParams[] = {{"pChannel", XJParamType::kInt, true, 0, nullptr, nullptr}};

// Each declaration names the parameters, their count, the result type and, for an enum result, its
// words. The count has to agree with the number given to the stub of the same handler below.
const XJHandlerDecl kAvailable = {nullptr, 0, XJResultType::kBool, nullptr};
const XJHandlerDecl kSetChannels = {kChannelParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kGetChannels = {nullptr, 0, XJResultType::kEnum, &kChannels};
const XJHandlerDecl kSetRate = {kRateParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kGetRate = {nullptr, 0, XJResultType::kObjcNumber, nullptr};
const XJHandlerDecl kSetFormat = {kFormatParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kGetFormat = {nullptr, 0, XJResultType::kEnum, &kFormats};
const XJHandlerDecl kSetBitRate = {kBitRateParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kGetBitRate = {nullptr, 0, XJResultType::kInt, nullptr};
const XJHandlerDecl kSetQuality = {kQualityParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kGetQuality = {nullptr, 0, XJResultType::kEnum, &kQualities};
const XJHandlerDecl kStart = {kFileParams, 1, XJResultType::kEnum, &kStatuses};
const XJHandlerDecl kStop = {nullptr, 0, XJResultType::kEnum, &kStatuses};
const XJHandlerDecl kRecording = {nullptr, 0, XJResultType::kBool, nullptr};
// Shared by the average and the peak handler, which take and return the same things.
const XJHandlerDecl kPower = {kChannelNumberParams, 1, XJResultType::kInt, nullptr};

// The bodies made here are what the STUB wrappers call as do_handler__ plus the name. The field
// named (boolean, integer, object) must suit the declared result type. Start and stop are listed
// as commands in the handler table but use XJ_STUB_BODY, because they hand back a status; the
// setters have no result and use XJ_STUB_COMMAND.
XJ_STUB_BODY(tambMicrophoneIsAvailable, kAvailable, 0, boolean, tambMicrophoneIsAvailable())
XJ_STUB_COMMAND(tambMicrophoneSetNumberOfChannels, kSetChannels, 1,
                tambMicrophoneSetNumberOfChannels(args[0].integer))
XJ_STUB_BODY(tambMicrophoneGetNumberOfChannels, kGetChannels, 0, integer,
             tambMicrophoneGetNumberOfChannels())
XJ_STUB_COMMAND(tambMicrophoneSetSampleRate, kSetRate, 1,
                tambMicrophoneSetSampleRate(static_cast<ZPNumber*>(args[0].object)))
XJ_STUB_BODY(tambMicrophoneGetSampleRate, kGetRate, 0, object, tambMicrophoneGetSampleRate())
XJ_STUB_COMMAND(tambMicrophoneSetAudioFormat, kSetFormat, 1,
                tambMicrophoneSetAudioFormat(args[0].integer))
XJ_STUB_BODY(tambMicrophoneGetAudioFormat, kGetFormat, 0, integer, tambMicrophoneGetAudioFormat())
XJ_STUB_COMMAND(tambMicrophoneSetTargetBitRate, kSetBitRate, 1,
                tambMicrophoneSetTargetBitRate(args[0].integer))
XJ_STUB_BODY(tambMicrophoneGetTargetBitRate, kGetBitRate, 0, integer,
             tambMicrophoneGetTargetBitRate())
XJ_STUB_COMMAND(tambMicrophoneSetAudioQuality, kSetQuality, 1,
                tambMicrophoneSetAudioQuality(args[0].integer))
XJ_STUB_BODY(tambMicrophoneGetAudioQuality, kGetQuality, 0, integer,
             tambMicrophoneGetAudioQuality())
XJ_STUB_BODY(tambMicrophoneStartRecording, kStart, 1, integer,
             tambMicrophoneStartRecording(args[0].text))
XJ_STUB_BODY(tambMicrophoneStopRecording, kStop, 0, integer, tambMicrophoneStopRecording())
XJ_STUB_BODY(tambMicrophoneIsRecording, kRecording, 0, boolean, tambMicrophoneIsRecording())
XJ_STUB_BODY(tambMicrophoneAveragePower, kPower, 1, integer,
             tambMicrophoneAveragePower(args[0].integer))
XJ_STUB_BODY(tambMicrophonePeakPower, kPower, 1, integer, tambMicrophonePeakPower(args[0].integer))

#define STUB(NAME, SYSTEM)                                                           \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, SYSTEM);          \
    }
STUB(tambMicrophoneIsAvailable, true)
STUB(tambMicrophoneSetNumberOfChannels, false)
STUB(tambMicrophoneGetNumberOfChannels, false)
STUB(tambMicrophoneSetSampleRate, false)
STUB(tambMicrophoneGetSampleRate, false)
STUB(tambMicrophoneSetAudioFormat, false)
STUB(tambMicrophoneGetAudioFormat, false)
STUB(tambMicrophoneSetTargetBitRate, false)
STUB(tambMicrophoneGetTargetBitRate, false)
STUB(tambMicrophoneSetAudioQuality, false)
STUB(tambMicrophoneGetAudioQuality, false)
STUB(tambMicrophoneStartRecording, false)
STUB(tambMicrophoneStopRecording, false)
STUB(tambMicrophoneIsRecording, false)
STUB(tambMicrophoneAveragePower, true)
STUB(tambMicrophonePeakPower, true)

#define ROW(KIND, NAME) \
    { kQVExternalHandler##KIND, #NAME, handler__##NAME }
const QVExternalHandler kQVExternalHandlers[] = {
    ROW(Function, tambMicrophoneIsAvailable),
    ROW(Command, tambMicrophoneSetNumberOfChannels),
    ROW(Function, tambMicrophoneGetNumberOfChannels),
    ROW(Command, tambMicrophoneSetSampleRate),
    ROW(Function, tambMicrophoneGetSampleRate),
    ROW(Command, tambMicrophoneSetAudioFormat),
    ROW(Function, tambMicrophoneGetAudioFormat),
    ROW(Command, tambMicrophoneSetTargetBitRate),
    ROW(Function, tambMicrophoneGetTargetBitRate),
    ROW(Command, tambMicrophoneSetAudioQuality),
    ROW(Function, tambMicrophoneGetAudioQuality),
    ROW(Command, tambMicrophoneStartRecording),
    ROW(Command, tambMicrophoneStopRecording),
    ROW(Function, tambMicrophoneIsRecording),
    ROW(Function, tambMicrophoneAveragePower),
    ROW(Function, tambMicrophonePeakPower),
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

// Brings the external to a known state and returns whether the audio session accepted the
// category.
bool tambMicrophoneStartup(void) {
    MicrophoneState& state = State();
    state.s_microphone_recorder.reset();
    // A fresh MicrophoneState brings back the defaults of its fields, such as two channels at
    // 44100, whatever an earlier script had set.
    state = MicrophoneState{};
    // Output goes to the loudspeaker from 6.0 on; without the category nothing records.
    if (ZPDevice::CompareVersions(ZPDevice::SystemVersion(), "6.0") < 0)
        return ZPAudioSession::SetCategory("AVAudioSessionCategoryPlayAndRecord");
    // Reached when the comparison is not negative: "5.1" takes the call above, "6.0" and later
    // this one with the speaker option.
    return ZPAudioSession::SetCategory("AVAudioSessionCategoryPlayAndRecord",
                                       kZPAudioSessionDefaultToSpeaker);
}

// A recording still running when the external goes keeps what it recorded: the file is ended.
void tambMicrophoneShutdown(void) {
    MicrophoneState& state = State();
    // A delegate stays allocated only alongside a recorder, so without one there is nothing to
    // delete either.
    if (state.s_microphone_recorder == nullptr) return;
    // Fetched before SetDelegate(nullptr), which would lose the only pointer to it. Unlike stop,
    // this path neither waits for the finish nor reports an encode error.
    auto* delegate = static_cast<MicrophoneDelegate*>(state.s_microphone_recorder->Delegate());
    state.s_microphone_recorder->SetDelegate(nullptr);
    state.s_microphone_recorder.reset();
    delete delegate;
}

XJ_DEFINE_EXTERNAL(tambMicrophone, kQVExternalHandlers)
