// The stand-in media framework. Every object keeps its state to itself; the reader reads the
// WAV file as it goes, so an hour of sound is never held in memory.
// STAND-IN(media-foundation): the sink writer and what the transcoder writes through it, until
// the platform under Wine makes sink writers.
#include "externals/pravex/standin/standin_platform.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "externals/pravex/media_tables.h"

namespace pravex {

namespace {

// Larger "fmt " chunks than this are no WAV file of ours.
constexpr uint32_t kMaxFormatChunk = 4096;
// Bounds the size of one frame: 1024 channels of 16 bits make 2048 bytes, so even the widest
// format fits many frames into the largest sample.
constexpr uint32_t kMaxChannels = 1024;
// The cap on one read, 16 MiB. It matters only for formats whose tenth of a second would be
// larger.
constexpr uint32_t kMaxSampleBytes = 16u << 20;
// Times are counted in units of 100 nanoseconds, so one second is 10,000,000.
constexpr int64_t kUnitsPerSecond = 10000000;

// ---- Media types ----

class StandinMediaType final : public MediaType {
public:
    // The getters tell a missing key from one stored as another kind, convert nothing between
    // kinds, and leave r_value untouched when they fail.
    Status GetUINT32(const MediaGuid& key, uint32_t* r_value) override {
        auto found = values_.find(key);
        if (found == values_.end()) return kAttributeNotFound;
        if (found->second.kind != Kind::kUint32) return kInvalidRequest;
        *r_value = static_cast<uint32_t>(found->second.number);
        return kOk;
    }
    Status SetUINT32(const MediaGuid& key, uint32_t value) override {
        // Replaces whatever the key held, its kind included, so a key set first as a number and
        // then as a GUID answers only GetGUID afterwards.
        values_[key] = {Kind::kUint32, value, {}};
        return kOk;
    }
    Status GetUINT64(const MediaGuid& key, uint64_t* r_value) override {
        auto found = values_.find(key);
        if (found == values_.end()) return kAttributeNotFound;
        if (found->second.kind != Kind::kUint64) return kInvalidRequest;
        *r_value = found->second.number;
        return kOk;
    }
    Status SetUINT64(const MediaGuid& key, uint64_t value) override {
        values_[key] = {Kind::kUint64, value, {}};
        return kOk;
    }
    Status GetGUID(const MediaGuid& key, MediaGuid* r_value) override {
        auto found = values_.find(key);
        if (found == values_.end()) return kAttributeNotFound;
        if (found->second.kind != Kind::kGuid) return kInvalidRequest;
        *r_value = found->second.guid;
        return kOk;
    }
    Status SetGUID(const MediaGuid& key, const MediaGuid& value) override {
        values_[key] = {Kind::kGuid, 0, value};
        return kOk;
    }
    // The major type is an ordinary attribute under its own key, so a type on which it was never
    // set answers kAttributeNotFound.
    Status GetMajorType(MediaGuid* r_major) override { return GetGUID(kMajorTypeKey, r_major); }

    // An independent snapshot: later changes to the original do not reach the copy, nor the other
    // way round.
    std::shared_ptr<StandinMediaType> Copy() const {
        auto copy = std::make_shared<StandinMediaType>();
        copy->values_ = values_;
        return copy;
    }

private:
    enum class Kind : uint8_t { kUint32, kUint64, kGuid };
    // The kind says which of the two values counts; the setters leave the other one zero.
    struct Value {
        Kind kind;
        uint64_t number;
        MediaGuid guid;
    };
    std::map<MediaGuid, Value> values_;
};

// Turns a missing attribute, or one of another kind, into 0. PcmFormatOf refuses 0 in each field
// it reads this way, so an incomplete type is refused as well.
uint32_t Uint32Of(const MediaTypeRef& type, const MediaGuid& key) {
    uint32_t value = 0;
    return Succeeded(type->GetUINT32(key, &value)) ? value : 0;
}

// Empty for a missing key, and an empty optional compares unequal to every GUID, so callers can
// compare the result directly without testing it first.
std::optional<MediaGuid> GuidOf(const MediaTypeRef& type, const MediaGuid& key) {
    MediaGuid value{};
    if (!Succeeded(type->GetGUID(key, &value))) return std::nullopt;
    return value;
}

// The PCM format a media type describes, when it describes one.
struct PcmFormat {
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t bits = 0;

    // Bytes of one frame, meaning one value for each channel: 2 channels of 16 bits make 4. It is
    // nonzero for a format that passed PcmFormatOf or the reader's Open, and the divisions by it
    // rely on that.
    uint32_t BlockAlign() const { return channels * (bits / 8); }
    bool operator==(const PcmFormat& other) const {
        return channels == other.channels && rate == other.rate && bits == other.bits;
    }
};

std::optional<PcmFormat> PcmFormatOf(const MediaTypeRef& type) {
    // Null, video, and audio of another subtype all count as not being PCM; the null test has to
    // come first because GuidOf uses the pointer.
    if (type == nullptr || GuidOf(type, kMajorTypeKey) != kAudioMajorType ||
        GuidOf(type, kSubtypeKey) != kPcmSubtype)
        return std::nullopt;
    PcmFormat format{Uint32Of(type, kChannelsKey), Uint32Of(type, kSampleRateKey),
                     Uint32Of(type, kBitsPerSampleKey)};
    if (format.channels == 0 || format.channels > kMaxChannels || format.rate == 0 ||
        (format.bits != 8 && format.bits != 16))
        return std::nullopt;
    return format;
}

// Builds a complete type from three numbers, deriving the rest. For 2 channels, 48000 Hz and 16
// bits the block alignment is 4 and the bytes per second 192000.
MediaTypeRef PcmType(const PcmFormat& format) {
    auto type = std::make_shared<StandinMediaType>();
    (void)type->SetGUID(kMajorTypeKey, kAudioMajorType);
    (void)type->SetGUID(kSubtypeKey, kPcmSubtype);
    (void)type->SetUINT32(kChannelsKey, format.channels);
    (void)type->SetUINT32(kSampleRateKey, format.rate);
    (void)type->SetUINT32(kBytesPerSecondKey, format.rate * format.BlockAlign());
    (void)type->SetUINT32(kBlockAlignmentKey, format.BlockAlign());
    (void)type->SetUINT32(kBitsPerSampleKey, format.bits);
    (void)type->SetUINT32(FindAttribute("audio valid bits per sample")->key, format.bits);
    return type;
}

// The frame size of an RGB32 or NV12 video type; zero when it is neither.
struct VideoFormat {
    MediaGuid subtype{};
    uint32_t width = 0;
    uint32_t height = 0;

    // RGB32 takes 4 bytes a pixel, NV12 one and a half: 1920 x 1080 needs 8294400 or 3110400
    // bytes. The cast must come before the multiplication, which would otherwise be done in 32
    // bits.
    uint64_t FrameBytes() const {
        uint64_t pixels = static_cast<uint64_t>(width) * height;
        return subtype == kRgb32Subtype ? pixels * 4 : pixels * 3 / 2;
    }
};

// Empty unless the type is video, of one of the two subtypes, with a frame size set and neither
// side zero. Callers also use it as the test for whether a video type is usable at all.
std::optional<VideoFormat> VideoFormatOf(const MediaTypeRef& type) {
    if (type == nullptr || GuidOf(type, kMajorTypeKey) != kVideoMajorType) return std::nullopt;
    std::optional<MediaGuid> subtype = GuidOf(type, kSubtypeKey);
    if (subtype != kRgb32Subtype && subtype != kNv12Subtype) return std::nullopt;
    uint64_t size = 0;
    if (!Succeeded(type->GetUINT64(kFrameSizeKey, &size))) return std::nullopt;
    // The attribute packs the width into the upper 32 bits and the height into the lower: 1920 x
    // 1080 is stored as 0x0000078000000438.
    VideoFormat format{*subtype, static_cast<uint32_t>(size >> 32),
                       static_cast<uint32_t>(size & 0xFFFFFFFFu)};
    // Frames of more than 2^32 bytes are no frames of ours.
    if (format.width == 0 || format.height == 0 || format.FrameBytes() > 0xFFFFFFFFu)
        return std::nullopt;
    return format;
}

// ---- Buffers and samples ----

class StandinBuffer final : public MediaBuffer {
public:
    // The capacity is the room the buffer was asked for. The content starts empty and has its own
    // length, so a new buffer adds nothing to a sample until it is filled.
    explicit StandinBuffer(uint32_t capacity) : capacity(capacity) {}
    uint32_t capacity;
    std::string bytes;
};

class StandinSample final : public MediaSample {
public:
    Status SetSampleTime(int64_t value) override {
        time = value;
        return kOk;
    }
    Status AddBuffer(const MediaBufferRef& buffer) override {
        // Only this framework's own buffers can be read back, so a foreign or null one is refused.
        auto standin = std::dynamic_pointer_cast<StandinBuffer>(buffer);
        if (standin == nullptr) return kInvalidArgument;
        // The buffer is shared, not copied: bytes put into it after this call still belong to the
        // sample.
        buffers.push_back(standin);
        return kOk;
    }
    // Joins the buffers in the order they were added and returns a new string, so changing the
    // result leaves the sample alone.
    std::string Bytes() const {
        std::string all;
        for (const auto& buffer : buffers)
            all += buffer->bytes;
        return all;
    }

    // Start of the sample in 100 ns units.
    int64_t time = 0;
    std::vector<std::shared_ptr<StandinBuffer>> buffers;
};

// A stand-in copy of a stand-in media type; null for any other.
std::shared_ptr<StandinMediaType> CopyOf(const MediaTypeRef& type) {
    auto standin = std::dynamic_pointer_cast<StandinMediaType>(type);
    return standin != nullptr ? standin->Copy() : nullptr;
}

std::shared_ptr<StandinSample> AsStandin(const MediaSampleRef& sample) {
    return std::dynamic_pointer_cast<StandinSample>(sample);
}

// Starts at the highest byte and shifts down to the first: 44 AC 00 00 gives 44100. The count must
// not be more than 4, the width of the result.
uint32_t ReadLittle(const unsigned char* bytes, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// The inverse of ReadLittle: 44100 with a count of 4 appends 44 AC 00 00. With a smaller count the
// upper bytes are dropped.
void PutLittle(std::string& out, uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// ---- The reader ----

class WavReader final : public SourceReader {
public:
    WavReader(const StandinFaults& faults) : faults_(faults) {}

    // The RIFF header, the format and where the data lie; false for anything but PCM WAV.
    bool Open(std::unique_ptr<std::istream> stream) {
        file_ = std::move(stream);
        std::istream& file = *file_;
        // A file that could not be opened arrives here as a stream in the failed state.
        if (!file) return false;
        // The length is measured first because the chunk sizes in the file are checked against it.
        file.seekg(0, std::ios::end);
        auto end = file.tellg();
        if (end < 0) return false;
        uint64_t length = static_cast<uint64_t>(end);
        file.seekg(0);
        unsigned char header[12];
        if (!file.read(reinterpret_cast<char*>(header), 12) ||
            std::string(reinterpret_cast<char*>(header), 4) != "RIFF" ||
            std::string(reinterpret_cast<char*>(header) + 8, 4) != "WAVE")
            return false;
        // Offset of the next chunk header; the first one follows the 12 bytes of the RIFF header.
        uint64_t at = 12;
        bool have_format = false;
        // Goes on while a whole 8-byte chunk header still fits, so stray bytes at the end of the
        // file are ignored.
        while (at + 8 <= length) {
            unsigned char chunk[8];
            // Seeks to an absolute offset each round, since the round before may have read only
            // part of its chunk or none of it.
            file.seekg(static_cast<std::streamoff>(at));
            if (!file.read(reinterpret_cast<char*>(chunk), 8)) return false;
            std::string id(reinterpret_cast<char*>(chunk), 4);
            // Held in 64 bits so that adding a size near 4 GiB to the offset cannot wrap around
            // and send the walk backwards.
            uint64_t size = ReadLittle(chunk + 4, 4);
            at += 8;
            if (id == "fmt ") {
                // The 16 bytes read below must exist; a longer format chunk is accepted and its
                // extra bytes are skipped.
                if (size < 16 || size > kMaxFormatChunk || at + size > length) return false;
                unsigned char format[16];
                if (!file.read(reinterpret_cast<char*>(format), 16)) return false;
                // Format tag 1 is plain PCM. The block alignment and byte rate stored in the
                // header are not read; they are computed from the other fields instead.
                if (ReadLittle(format, 2) != 1) return false;
                format_.channels = ReadLittle(format + 2, 2);
                format_.rate = ReadLittle(format + 4, 4);
                format_.bits = ReadLittle(format + 14, 2);
                if (format_.channels == 0 || format_.channels > kMaxChannels || format_.rate == 0 ||
                    (format_.bits != 8 && format_.bits != 16))
                    return false;
                have_format = true;
            } else if (id == "data") {
                // The number of frames depends on the block alignment, so the format has to come
                // before the data.
                if (!have_format) return false;
                // The data stay in the file and only their place is noted. The division below
                // drops an incomplete last frame: 10 bytes at 4 a frame count as 2 frames.
                data_at_ = at;
                // A data chunk cut short ends where the file does.
                frames_ = std::min<uint64_t>(size, length - at) / format_.BlockAlign();
                // The first data chunk is the one used, and what follows it is not looked at.
                break;
            }
            // RIFF chunks start at even offsets, so a chunk of 5 bytes takes up 6. Chunks with
            // other names, such as tags, are passed over here.
            at += size + (size & 1);
        }
        // An offset of 0 means no data chunk was found, as a real one lies beyond the RIFF header.
        if (!have_format || data_at_ == 0) return false;
        // 100 ms a sample, unless that is more bytes than a sample of ours holds.
        frames_per_sample_ = std::max<uint32_t>(
            1, std::min(format_.rate / 10, kMaxSampleBytes / format_.BlockAlign()));
        current_ = PcmType(format_);
        return true;
    }

    Status GetStreamDescriptorCount(uint32_t* r_count) override {
        if (faults_.count_fails) return kFail;
        *r_count = 1;
        return kOk;
    }
    Status GetStreamSelection(uint32_t stream, bool* r_selected) override {
        if (!IsStream(stream)) return kInvalidStreamNumber;
        *r_selected = selected_;
        return kOk;
    }
    Status SetStreamSelection(uint32_t stream, bool selected) override {
        // Also takes the any-stream value, which the getter refuses; with a single stream,
        // selecting any and selecting this one come to the same.
        if (!IsStream(stream) && stream != kReaderAnyStream) return kInvalidStreamNumber;
        selected_ = selected;
        return kOk;
    }
    Status GetNativeMediaType(uint32_t stream, uint32_t index, MediaTypeRef* r_type) override {
        if (!IsStream(stream)) return kInvalidStreamNumber;
        // There is one native type, so a caller that counts up stops at index 1.
        if (index != 0) return kNoMoreTypes;
        *r_type = PcmType(format_);
        return kOk;
    }
    Status GetCurrentMediaType(uint32_t stream, MediaTypeRef* r_type) override {
        if (!IsStream(stream)) return kInvalidStreamNumber;
        *r_type = current_;
        return kOk;
    }
    Status SetCurrentMediaType(uint32_t stream, const MediaTypeRef& type) override {
        if (!IsStream(stream)) return kInvalidStreamNumber;
        // An empty result covers a null type, a video type and audio that is not usable PCM.
        std::optional<PcmFormat> format = PcmFormatOf(type);
        // The file's own format only: the stand-in converts nothing.
        if (!format || !(*format == format_)) return kInvalidMediaType;
        // Rebuilt from the file's format instead of keeping the caller's object, so the caller may
        // go on changing its own type.
        current_ = PcmType(format_);
        return kOk;
    }
    Status GetDuration(int64_t* r_duration) override {
        *r_duration = TimeOf(frames_);
        return kOk;
    }
    Status SetCurrentPosition(int64_t position) override {
        // Positions at or before the start mean frame 0. The product of a 64-bit time and the rate
        // can pass 64 bits, hence the wider type.
        uint64_t frame = position <= 0 ? 0
                                       : static_cast<uint64_t>(static_cast<__int128>(position) *
                                                               format_.rate / kUnitsPerSecond);
        // Rounds down to the start of a sample, so reading resumes at or before the position asked
        // for. At 44100 Hz with 4410 frames a sample, 0.25 s is frame 11025, which becomes 8820. A
        // position past the end is held at the end.
        next_frame_ = std::min(frame / frames_per_sample_ * frames_per_sample_, frames_);
        return kOk;
    }
    // Gives one of three answers on success: a sample, a tick without a sample, or the end of the
    // stream without a sample. Callers must look at the flags and test the sample before using it.
    Status ReadSample(uint32_t stream, uint32_t, uint32_t* r_stream_index, uint32_t* r_flags,
                      int64_t* r_time, MediaSampleRef* r_sample) override {
        if (stream != kReaderAnyStream && !IsStream(stream)) return kInvalidStreamNumber;
        if (!selected_) return kInvalidRequest;
        // A negative limit switches the fault off. With a limit of 3, three samples are delivered
        // and the calls after them fail.
        if (faults_.read_fails_after >= 0 && delivered_ >= faults_.read_fails_after) return kFail;
        *r_stream_index = 0;
        // Cleared early so that a caller reusing its variable does not see the previous sample on
        // a tick or at the end.
        r_sample->reset();
        // The tick does not add to delivered_, so without ticked_ the same condition would hold
        // again on the next call and the reader would never get past it.
        if (faults_.tick_after >= 0 && delivered_ == faults_.tick_after && !ticked_) {
            ticked_ = true;
            *r_flags = kReadStreamTick;
            *r_time = TimeOf(next_frame_);
            return kOk;
        }
        // Asking again at the end gives the same answer, until SetCurrentPosition moves back.
        if (next_frame_ >= frames_) {
            *r_flags = kReadEndOfStream;
            *r_time = TimeOf(frames_);
            return kOk;
        }
        // The last sample is shorter when the frames do not divide evenly: 10000 frames at 4410 a
        // sample come as 4410, 4410 and 1180.
        uint64_t count = std::min<uint64_t>(frames_per_sample_, frames_ - next_frame_);
        auto buffer =
            std::make_shared<StandinBuffer>(static_cast<uint32_t>(count * format_.BlockAlign()));
        buffer->bytes.resize(buffer->capacity);
        // An earlier failed read leaves the stream's error state set, and the seek would then fail
        // too.
        file_->clear();
        // The place is computed from next_frame_ each time, so the stream's own position carries
        // no meaning between calls.
        file_->seekg(static_cast<std::streamoff>(data_at_ + next_frame_ * format_.BlockAlign()));
        if (!file_->read(buffer->bytes.data(), static_cast<std::streamsize>(buffer->capacity)))
            return kFail;
        auto sample = std::make_shared<StandinSample>();
        sample->time = TimeOf(next_frame_);
        sample->buffers.push_back(buffer);
        *r_flags = 0;
        *r_time = sample->time;
        *r_sample = sample;
        // Moves on only after a full read, so a failed one leaves the reader where it was.
        next_frame_ += count;
        ++delivered_;
        return kOk;
    }

private:
    // The single stream answers to its index 0 and to the name for the first audio stream.
    static bool IsStream(uint32_t stream) {
        return stream == 0 || stream == kReaderFirstAudioStream;
    }
    // Converts a frame number to 100 ns units, rounding down: frame 1 at 44100 Hz is 226. Each
    // time is computed from the absolute frame, not by adding up lengths, so rounding errors do
    // not pile up.
    int64_t TimeOf(uint64_t frame) const {
        return static_cast<int64_t>(static_cast<__int128>(frame) * kUnitsPerSecond / format_.rate);
    }

    StandinFaults faults_;
    std::unique_ptr<std::istream> file_;
    PcmFormat format_;
    // Byte offset of the first frame in the file.
    uint64_t data_at_ = 0;
    uint64_t frames_ = 0;
    uint32_t frames_per_sample_ = 1;
    uint64_t next_frame_ = 0;
    // Counts samples over the reader's whole life; moving the position does not reset it, so the
    // fault limits count across seeks.
    int64_t delivered_ = 0;
    bool ticked_ = false;
    bool selected_ = true;
    MediaTypeRef current_;
};

// ---- The writer ----

class WavWriter final : public SinkWriter {
public:
    explicit WavWriter(const StandinFaults& faults) : faults_(faults) {}

    bool Open(const std::filesystem::path& path) {
        // The extension is checked before the file is opened, so a refused path is neither created
        // nor emptied.
        std::string extension = path.extension().string();
        for (char& c : extension)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (extension != ".wav") return false;
        // An existing file at the path loses its content here, before a stream has been added.
        file_.open(path, std::ios::binary | std::ios::trunc);
        return static_cast<bool>(file_);
    }

    Status AddStream(const MediaTypeRef& type, uint32_t* r_index) override {
        // The set of streams is fixed once writing begins; FirstAudio depends on it, as the answer
        // must stay the same from the first sample to the header.
        if (begun_) return kInvalidRequest;
        Stream stream;
        // An empty pcm marks a video stream from here on.
        stream.pcm = PcmFormatOf(type);
        if (!stream.pcm && !VideoFormatOf(type)) return kInvalidMediaType;
        // Keeps a copy, so changes the caller makes to its type later do not alter the stream.
        stream.type = CopyOf(type);
        if (stream.type == nullptr) return kInvalidMediaType;
        streams_.push_back(stream);
        *r_index = static_cast<uint32_t>(streams_.size() - 1);
        return kOk;
    }
    // Only compares and stores nothing. Nothing is converted, so the input has to match the
    // stream: channels, rate and bits for sound, subtype and frame size for pictures.
    Status SetInputMediaType(uint32_t index, const MediaTypeRef& type) override {
        if (index >= streams_.size()) return kInvalidStreamNumber;
        const Stream& stream = streams_[index];
        if (stream.pcm) {
            std::optional<PcmFormat> format = PcmFormatOf(type);
            return format && *format == *stream.pcm ? kOk : kInvalidMediaType;
        }
        // Has a value here, since AddStream took no stream without PCM unless this same check
        // passed, and the copy is not changed afterwards.
        std::optional<VideoFormat> want = VideoFormatOf(stream.type);
        std::optional<VideoFormat> given = VideoFormatOf(type);
        return given && given->subtype == want->subtype && given->width == want->width &&
                       given->height == want->height
                   ? kOk
                   : kInvalidMediaType;
    }
    Status BeginWriting() override {
        // Can succeed only once, and needs at least one stream.
        if (begun_ || streams_.empty()) return kInvalidRequest;
        begun_ = true;
        // Room for the header, written when the sizes are known.
        file_.write(std::string(44, '\0').data(), 44);
        return file_ ? kOk : kFail;
    }
    Status WriteSample(uint32_t index, const MediaSampleRef& sample) override {
        if (!begun_ || finalized_) return kInvalidRequest;
        if (index >= streams_.size()) return kInvalidStreamNumber;
        auto standin = AsStandin(sample);
        if (standin == nullptr) return kInvalidArgument;
        // The limit counts samples across all streams, not just the one that is written to the
        // file.
        if (faults_.write_fails_after >= 0 && taken_ >= faults_.write_fails_after) return kFail;
        ++taken_;
        // The file holds the first audio stream; the others are taken and dropped.
        if (index == FirstAudio()) {
            // The bytes go in as they arrive, and the sample's time is not used, so the order of
            // the calls is the order in the file.
            std::string bytes = standin->Bytes();
            file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // The total that Finalize needs for the header.
            data_bytes_ += bytes.size();
            if (!file_) return kFail;
        }
        return kOk;
    }
    // Checks the state and the index and writes nothing, so a gap in the sound takes up no space
    // in the file.
    Status SendStreamTick(uint32_t index, int64_t) override {
        if (!begun_ || finalized_) return kInvalidRequest;
        if (index >= streams_.size()) return kInvalidStreamNumber;
        return faults_.tick_fails ? kFail : kOk;
    }
    Status NotifyEndOfSegment(uint32_t index) override {
        if (!begun_ || finalized_) return kInvalidRequest;
        // The any-stream value is accepted here to end the segment of every stream at once.
        if (index >= streams_.size() && index != kReaderAnyStream) return kInvalidStreamNumber;
        return faults_.end_of_segment_fails ? kFail : kOk;
    }
    Status Finalize() override {
        if (!begun_ || finalized_) return kInvalidRequest;
        // Set before the work is done, so a failed attempt cannot be repeated and no more samples
        // are taken after it.
        finalized_ = true;
        uint32_t audio = FirstAudio();
        // With video streams alone there is no sound format to build a header from.
        if (audio == kNone) {
            file_.close();
            return kOk;
        }
        // Sizes past 32 bits do not fit a RIFF file.
        if (data_bytes_ > 0xFFFFFFFFu - 36) return kFail;
        const PcmFormat& format = *streams_[audio].pcm;
        // The header comes to 44 bytes, exactly the room BeginWriting left: 12 for RIFF, 8 + 16
        // for the format chunk and 8 for the data chunk's own header. A change to one size needs
        // the other changed too, or the samples would be overwritten or shifted.
        std::string header = "RIFF";
        uint32_t data = static_cast<uint32_t>(data_bytes_);
        // The RIFF size counts all that follows its own 8 bytes, the padding byte included. With 5
        // bytes of data it is 36 + 5 + 1 = 42 in a file of 50 bytes, while the data chunk still
        // states 5.
        PutLittle(header, 36 + data + (data & 1), 4);
        header += "WAVEfmt ";
        PutLittle(header, 16, 4);
        PutLittle(header, 1, 2);
        PutLittle(header, format.channels, 2);
        PutLittle(header, format.rate, 4);
        PutLittle(header, format.rate * format.BlockAlign(), 4);
        PutLittle(header, format.BlockAlign(), 2);
        PutLittle(header, format.bits, 2);
        header += "data";
        PutLittle(header, data, 4);
        // The padding byte must be written before the seek, while the stream still stands at the
        // end of the data.
        if ((data & 1) != 0) file_.put('\0');
        file_.seekp(0);
        file_.write(header.data(), static_cast<std::streamsize>(header.size()));
        // Closing flushes what is still buffered, so the result is tested after it and a late
        // write error is reported.
        file_.close();
        return file_ ? kOk : kFail;
    }

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    struct Stream {
        std::optional<PcmFormat> pcm;
        MediaTypeRef type;
    };
    // The lowest index that holds PCM, or kNone. Samples for other streams do not reach the file.
    uint32_t FirstAudio() const {
        for (size_t i = 0; i < streams_.size(); ++i)
            if (streams_[i].pcm) return static_cast<uint32_t>(i);
        return kNone;
    }

    StandinFaults faults_;
    std::ofstream file_;
    std::vector<Stream> streams_;
    bool begun_ = false;
    bool finalized_ = false;
    // Samples accepted so far on any stream, compared with the write fault's limit.
    int64_t taken_ = 0;
    uint64_t data_bytes_ = 0;
};

// ---- The video processor ----

struct ProcessorState {
    // Shared by a processor and the transforms obtained from it, so a type set through one
    // transform is seen by the next.
    MediaTypeRef input;
    MediaTypeRef output;
    // The one frame taken in and not yet given out; null when there is room for another.
    std::shared_ptr<StandinSample> waiting;
};

class StandinTransform final : public VideoTransform {
public:
    // The transform has no state of its own, and it keeps the shared state alive even when the
    // processor is gone.
    explicit StandinTransform(std::shared_ptr<ProcessorState> state) : state_(std::move(state)) {}

    Status GetInputAvailableType(uint32_t stream, uint32_t index, MediaTypeRef* r_type) override {
        // Passes the opposite side's type, whose frame size the offered types take over.
        return Offered(stream, index, state_->output, r_type);
    }
    Status GetOutputAvailableType(uint32_t stream, uint32_t index, MediaTypeRef* r_type) override {
        return Offered(stream, index, state_->input, r_type);
    }
    Status GetOutputCurrentType(uint32_t stream, MediaTypeRef* r_type) override {
        if (stream != 0) return kInvalidStreamNumber;
        // Unlike the available types, the current one exists only after SetOutputType.
        if (state_->output == nullptr) return kTransformTypeNotSet;
        *r_type = CopyOf(state_->output);
        return kOk;
    }
    Status SetInputType(uint32_t stream, const MediaTypeRef& type, uint32_t flags) override {
        // The side to set comes first and the side to check against second; SetOutputType passes
        // them the other way round.
        return SetType(stream, type, flags, state_->input, state_->output);
    }
    Status SetOutputType(uint32_t stream, const MediaTypeRef& type, uint32_t flags) override {
        return SetType(stream, type, flags, state_->output, state_->input);
    }
    Status ProcessMessage(uint32_t message, uintptr_t) override {
        // A flush or the end of the stream drops what waits; the others need nothing.
        if (message == 0 || message == kTransformEndOfStream) state_->waiting.reset();
        return kOk;
    }
    Status ProcessInput(uint32_t stream, const MediaSampleRef& sample, uint32_t) override {
        if (stream != 0) return kInvalidStreamNumber;
        if (state_->input == nullptr || state_->output == nullptr) return kTransformTypeNotSet;
        // Holds one frame at a time: the caller has to fetch it with ProcessOutput, or flush,
        // before giving the next.
        if (state_->waiting != nullptr) return kNotAccepting;
        auto standin = AsStandin(sample);
        if (standin == nullptr) return kInvalidArgument;
        // Keeps a reference, not a copy, so the sample must not be changed until its output was
        // taken.
        state_->waiting = standin;
        return kOk;
    }
    Status GetOutputSampleSize(uint32_t stream, uint32_t* r_size) override {
        if (stream != 0) return kInvalidStreamNumber;
        // A null output gives an empty result too, so a type that was never set needs no test of
        // its own.
        std::optional<VideoFormat> format = VideoFormatOf(state_->output);
        if (!format) return kTransformTypeNotSet;
        *r_size = static_cast<uint32_t>(format->FrameBytes());
        return kOk;
    }
    Status ProcessOutput(uint32_t, uint32_t stream_id, const MediaSampleRef& sample,
                         uint32_t* r_status) override {
        if (stream_id != 0) return kInvalidStreamNumber;
        *r_status = 0;
        // The normal answer when each frame given has been taken back, which tells the caller to
        // supply more.
        if (state_->waiting == nullptr) return kNeedMoreInput;
        auto out = AsStandin(sample);
        // The caller brings the sample and its buffer. On this refusal the waiting frame is kept,
        // so the call can be repeated with a proper sample.
        if (out == nullptr || out->buffers.empty()) return kInvalidArgument;
        std::string frame = state_->waiting->Bytes();
        auto& buffer = out->buffers.front();
        // The picture passes through unchanged, with no conversion between subtypes and no
        // scaling; it is only cut to the buffer's capacity.
        buffer->bytes = frame.substr(0, buffer->capacity);
        // The output carries the time of its input, so the order and spacing of frames survive.
        out->time = state_->waiting->time;
        state_->waiting.reset();
        return kOk;
    }

private:
    // RGB32 then NV12, of the other side's frame size when it is set.
    static Status Offered(uint32_t stream, uint32_t index, const MediaTypeRef& other,
                          MediaTypeRef* r_type) {
        if (stream != 0) return kInvalidStreamNumber;
        // Two types are offered, at index 0 and 1.
        if (index > 1) return kNoMoreTypes;
        auto type = std::make_shared<StandinMediaType>();
        (void)type->SetGUID(kMajorTypeKey, kVideoMajorType);
        (void)type->SetGUID(kSubtypeKey, index == 0 ? kRgb32Subtype : kNv12Subtype);
        uint64_t size = 0;
        // Without a size on the other side the type is offered with none, and SetType refuses it
        // until the caller has set one.
        if (other != nullptr && Succeeded(other->GetUINT64(kFrameSizeKey, &size)))
            (void)type->SetUINT64(kFrameSizeKey, size);
        *r_type = type;
        return kOk;
    }
    // Sets one side after checking it against the other, which is left as it is. On failure the
    // side keeps its earlier type.
    static Status SetType(uint32_t stream, const MediaTypeRef& type, uint32_t flags,
                          MediaTypeRef& side, const MediaTypeRef& other) {
        if (stream != 0) return kInvalidStreamNumber;
        std::optional<VideoFormat> format = VideoFormatOf(type);
        if (!format) return kInvalidMediaType;
        // The two sides must agree on the frame size but may differ in subtype. With the input at
        // 1920 x 1080 an output of 1280 x 720 is refused. While the other side is unset any size
        // is accepted.
        if (std::optional<VideoFormat> known = VideoFormatOf(other))
            if (known->width != format->width || known->height != format->height)
                return kInvalidMediaType;
        // Flag 1 only tests the type.
        MediaTypeRef copy = CopyOf(type);
        // Null for a media type that belongs to another framework.
        if (copy == nullptr) return kInvalidMediaType;
        if ((flags & 1) == 0) side = copy;
        return kOk;
    }

    std::shared_ptr<ProcessorState> state_;
};

class StandinProcessor final : public VideoProcessorControl {
public:
    explicit StandinProcessor(const StandinFaults& faults) : faults_(faults) {}

    // The edges are ignored and do not change the frames; only the configured fault decides the
    // answer.
    Status SetSourceRectangle(int32_t, int32_t, int32_t, int32_t) override {
        return faults_.rectangle_fails ? kInvalidArgument : kOk;
    }
    Status SetDestinationRectangle(int32_t, int32_t, int32_t, int32_t) override {
        return faults_.rectangle_fails ? kInvalidArgument : kOk;
    }
    Status QueryTransform(VideoTransformRef* r_transform) override {
        *r_transform = std::make_shared<StandinTransform>(state_);
        return kOk;
    }

private:
    StandinFaults faults_;
    // Made once for each processor and handed to every transform it gives out, so separate
    // processors do not affect one another.
    std::shared_ptr<ProcessorState> state_ = std::make_shared<ProcessorState>();
};

// ---- The platform ----

class StandinThread final : public MediaThread {
public:
    // The body starts running as soon as the object is built, so the context must be ready before
    // and stay valid until the join.
    StandinThread(MediaThreadBody body, void* context) : thread_(body, context) {}
    // Waits for the body to finish. A std::thread destroyed while still joinable would end the
    // program.
    ~StandinThread() override { Join(); }
    void Join() override {
        // Makes a second Join do nothing, as when the owner joins and the destructor follows.
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

class StandinPlatform final : public MediaPlatform {
public:
    explicit StandinPlatform(const StandinFaults& faults) : faults_(faults) {}

    Status Startup() override { return faults_.startup_fails ? kFail : kOk; }
    void Shutdown() override {}
    Status EnterThread() override { return kOk; }
    void LeaveThread() override {}
    Status StartThread(MediaThreadBody body, void* context,
                       std::unique_ptr<MediaThread>* r_thread) override {
        if (faults_.thread_fails) return kOutOfMemory;
        // Starting a std::thread throws when the system cannot provide one; it is turned into a
        // status here, as callers expect no exceptions.
        try {
            *r_thread = std::make_unique<StandinThread>(body, context);
        } catch (const std::exception&) {
            return kOutOfMemory;
        }
        return kOk;
    }
    Status CreateMediaType(MediaTypeRef* r_type) override {
        if (faults_.media_type_fails) return kOutOfMemory;
        *r_type = std::make_shared<StandinMediaType>();
        return kOk;
    }
    Status CreateSourceReader(const std::u16string& path, SourceReaderRef* r_reader) override {
        auto reader = std::make_shared<WavReader>(faults_);
        auto file = std::make_unique<std::ifstream>(std::filesystem::path(path), std::ios::binary);
        // Covers a missing file as well as one that is not PCM WAV, and r_reader is then left
        // untouched.
        if (!reader->Open(std::move(file))) return kFail;
        *r_reader = reader;
        return kOk;
    }
    Status CreateSinkWriter(const std::u16string& path, SinkWriterRef* r_writer) override {
        auto writer = std::make_shared<WavWriter>(faults_);
        // Fails for an extension other than .wav and for a file that cannot be opened for writing.
        if (!writer->Open(std::filesystem::path(path))) return kInvalidArgument;
        *r_writer = writer;
        return kOk;
    }
    Status CreateVideoProcessor(VideoProcessorRef* r_processor) override {
        *r_processor = std::make_shared<StandinProcessor>(faults_);
        return kOk;
    }
    Status CreateSample(MediaSampleRef* r_sample) override {
        *r_sample = std::make_shared<StandinSample>();
        return kOk;
    }
    Status CreateMemoryBuffer(uint32_t size, MediaBufferRef* r_buffer) override {
        *r_buffer = std::make_shared<StandinBuffer>(size);
        return kOk;
    }

private:
    StandinFaults faults_;
};

}  // namespace

// Reads a comma-separated list of names, some with a number: "read-fails-after=3,tick-fails" sets
// a limit of 3 and one switch. Unknown names are passed over, and a repeated limit takes its last
// number.
StandinFaults StandinFaultsParse(const std::string& text) {
    StandinFaults faults;
    size_t start = 0;
    // The test admits start equal to the size, so a last empty word is also looked at; it matches
    // no name. The step past the comma or the end then finishes the loop.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        size_t equals = word.find('=');
        // With no equals sign the position is npos, and the whole word is the name.
        std::string name = word.substr(0, equals);
        // A limit named without a number becomes -1, which leaves that fault off, while 0 makes it
        // strike at the first call.
        int64_t number =
            equals == std::string::npos ? -1 : std::strtoll(word.c_str() + equals + 1, nullptr, 10);
        if (name == "read-fails-after") faults.read_fails_after = number;
        if (name == "tick-after") faults.tick_after = number;
        if (name == "write-fails-after") faults.write_fails_after = number;
        if (name == "tick-fails") faults.tick_fails = true;
        if (name == "segment-fails") faults.end_of_segment_fails = true;
        if (name == "startup-fails") faults.startup_fails = true;
        if (name == "thread-fails") faults.thread_fails = true;
        if (name == "media-type-fails") faults.media_type_fails = true;
        if (name == "rectangle-fails") faults.rectangle_fails = true;
        if (name == "count-fails") faults.count_fails = true;
        start = end + 1;
    }
    return faults;
}

std::unique_ptr<MediaPlatform> StandinPlatformCreate(const StandinFaults& faults) {
    return std::make_unique<StandinPlatform>(faults);
}

// Reads a WAV held in memory through the same code as a file, with no faults set; null when the
// bytes are not PCM WAV. The stream keeps its own copy of the bytes.
SourceReaderRef StandinWavReaderCreate(const std::string& bytes) {
    auto reader = std::make_shared<WavReader>(StandinFaults());
    if (!reader->Open(std::make_unique<std::istringstream>(bytes))) return nullptr;
    return reader;
}

MediaTypeRef StandinMediaTypeCreate() {
    return std::make_shared<StandinMediaType>();
}

// Makes a sample with one buffer that is exactly full, its capacity being the number of bytes
// given.
MediaSampleRef StandinSampleCreate(const std::string& bytes, int64_t time) {
    auto buffer = std::make_shared<StandinBuffer>(static_cast<uint32_t>(bytes.size()));
    buffer->bytes = bytes;
    auto sample = std::make_shared<StandinSample>();
    sample->time = time;
    sample->buffers.push_back(buffer);
    return sample;
}

// Empty for a null sample or one of another framework, which looks the same as a sample without
// bytes.
std::string StandinSampleBytes(const MediaSampleRef& sample) {
    auto standin = AsStandin(sample);
    return standin != nullptr ? standin->Bytes() : std::string();
}

int64_t StandinSampleTime(const MediaSampleRef& sample) {
    auto standin = AsStandin(sample);
    return standin != nullptr ? standin->time : 0;
}

}  // namespace pravex
