// The media framework as pravex reaches it: the calls it makes, on the objects it makes them on,
// with the framework's result codes. The real form stands over Media Foundation; the stand-in
// (standin/) simulates the part the transcoder relies on over PCM WAV files.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pravex {

// The framework's HRESULT: negative is failure.
using Status = int32_t;
constexpr Status kOk = 0;
constexpr Status kFalse = 1;
constexpr Status kFail = static_cast<int32_t>(0x80004005u);
constexpr Status kOutOfMemory = static_cast<int32_t>(0x8007000Eu);
constexpr Status kInvalidArgument = static_cast<int32_t>(0x80070057u);
constexpr Status kNoInterface = static_cast<int32_t>(0x80004002u);
constexpr Status kInvalidRequest = static_cast<int32_t>(0xC00D36B2u);
constexpr Status kInvalidStreamNumber = static_cast<int32_t>(0xC00D36B3u);
constexpr Status kInvalidMediaType = static_cast<int32_t>(0xC00D36B4u);
constexpr Status kNotAccepting = static_cast<int32_t>(0xC00D36B5u);
constexpr Status kNoMoreTypes = static_cast<int32_t>(0xC00D36B9u);
constexpr Status kAttributeNotFound = static_cast<int32_t>(0xC00D36E6u);
constexpr Status kTransformTypeNotSet = static_cast<int32_t>(0xC00D6D60u);
constexpr Status kNeedMoreInput = static_cast<int32_t>(0xC00D6D72u);
inline bool Succeeded(Status status) {
    return status >= 0;
}

// Laid out as the platform's GUID.
struct MediaGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];

    bool operator==(const MediaGuid& other) const { return std::memcmp(this, &other, 16) == 0; }
    bool operator!=(const MediaGuid& other) const { return !(*this == other); }
    bool operator<(const MediaGuid& other) const { return std::memcmp(this, &other, 16) < 0; }
};
static_assert(sizeof(MediaGuid) == 16);

// The base GUID {CODE-0000-0010-8000-00AA00389B71} of the framework's format codes.
constexpr MediaGuid FormatGuid(uint32_t code) {
    return {code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}
// A four-character code, its first character in the low byte.
constexpr uint32_t FourCC(const char (&code)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

// Reader stream numbers that name no one stream.
constexpr uint32_t kReaderMediaSource = 0xFFFFFFFFu;
constexpr uint32_t kReaderAnyStream = 0xFFFFFFFEu;
constexpr uint32_t kReaderFirstAudioStream = 0xFFFFFFFDu;
constexpr uint32_t kReaderFirstVideoStream = 0xFFFFFFFCu;
// Flags of a read.
constexpr uint32_t kReadError = 0x1;
constexpr uint32_t kReadEndOfStream = 0x2;
constexpr uint32_t kReadStreamTick = 0x100;
// Transform messages.
constexpr uint32_t kTransformCommandTick = 4;
constexpr uint32_t kTransformEndOfStream = 0x10000002u;
constexpr uint32_t kTransformStartOfStream = 0x10000003u;

// An attribute store that describes a format.
class MediaType {
public:
    virtual ~MediaType() = default;
    [[nodiscard]] virtual Status GetUINT32(const MediaGuid& key, uint32_t* r_value) = 0;
    [[nodiscard]] virtual Status SetUINT32(const MediaGuid& key, uint32_t value) = 0;
    [[nodiscard]] virtual Status GetUINT64(const MediaGuid& key, uint64_t* r_value) = 0;
    [[nodiscard]] virtual Status SetUINT64(const MediaGuid& key, uint64_t value) = 0;
    [[nodiscard]] virtual Status GetGUID(const MediaGuid& key, MediaGuid* r_value) = 0;
    [[nodiscard]] virtual Status SetGUID(const MediaGuid& key, const MediaGuid& value) = 0;
    [[nodiscard]] virtual Status GetMajorType(MediaGuid* r_major) = 0;
};
using MediaTypeRef = std::shared_ptr<MediaType>;

class MediaBuffer {
public:
    virtual ~MediaBuffer() = default;
};
using MediaBufferRef = std::shared_ptr<MediaBuffer>;

class MediaSample {
public:
    virtual ~MediaSample() = default;
    [[nodiscard]] virtual Status SetSampleTime(int64_t time) = 0;
    [[nodiscard]] virtual Status AddBuffer(const MediaBufferRef& buffer) = 0;
};
using MediaSampleRef = std::shared_ptr<MediaSample>;

class SourceReader {
public:
    virtual ~SourceReader() = default;
    // The media source's presentation descriptor's stream count (the service of the media
    // source, its descriptor, the count).
    [[nodiscard]] virtual Status GetStreamDescriptorCount(uint32_t* r_count) = 0;
    [[nodiscard]] virtual Status GetStreamSelection(uint32_t stream, bool* r_selected) = 0;
    [[nodiscard]] virtual Status SetStreamSelection(uint32_t stream, bool selected) = 0;
    [[nodiscard]] virtual Status GetNativeMediaType(uint32_t stream, uint32_t index,
                                                    MediaTypeRef* r_type) = 0;
    [[nodiscard]] virtual Status GetCurrentMediaType(uint32_t stream, MediaTypeRef* r_type) = 0;
    [[nodiscard]] virtual Status SetCurrentMediaType(uint32_t stream, const MediaTypeRef& type) = 0;
    // The media source's duration attribute, as a signed 64-bit number.
    [[nodiscard]] virtual Status GetDuration(int64_t* r_duration) = 0;
    // Seeks in 100-nanosecond units.
    [[nodiscard]] virtual Status SetCurrentPosition(int64_t position) = 0;
    [[nodiscard]] virtual Status ReadSample(uint32_t stream, uint32_t control,
                                            uint32_t* r_stream_index, uint32_t* r_flags,
                                            int64_t* r_time, MediaSampleRef* r_sample) = 0;
};
using SourceReaderRef = std::shared_ptr<SourceReader>;

class SinkWriter {
public:
    virtual ~SinkWriter() = default;
    [[nodiscard]] virtual Status AddStream(const MediaTypeRef& type, uint32_t* r_index) = 0;
    [[nodiscard]] virtual Status SetInputMediaType(uint32_t stream, const MediaTypeRef& type) = 0;
    [[nodiscard]] virtual Status BeginWriting() = 0;
    [[nodiscard]] virtual Status WriteSample(uint32_t stream, const MediaSampleRef& sample) = 0;
    [[nodiscard]] virtual Status SendStreamTick(uint32_t stream, int64_t time) = 0;
    [[nodiscard]] virtual Status NotifyEndOfSegment(uint32_t stream) = 0;
    [[nodiscard]] virtual Status Finalize() = 0;
};
using SinkWriterRef = std::shared_ptr<SinkWriter>;

// The video processor's transform, one input and one output stream.
class VideoTransform {
public:
    virtual ~VideoTransform() = default;
    [[nodiscard]] virtual Status GetInputAvailableType(uint32_t stream, uint32_t index,
                                                       MediaTypeRef* r_type) = 0;
    [[nodiscard]] virtual Status GetOutputAvailableType(uint32_t stream, uint32_t index,
                                                        MediaTypeRef* r_type) = 0;
    [[nodiscard]] virtual Status GetOutputCurrentType(uint32_t stream, MediaTypeRef* r_type) = 0;
    [[nodiscard]] virtual Status SetInputType(uint32_t stream, const MediaTypeRef& type,
                                              uint32_t flags) = 0;
    [[nodiscard]] virtual Status SetOutputType(uint32_t stream, const MediaTypeRef& type,
                                               uint32_t flags) = 0;
    [[nodiscard]] virtual Status ProcessMessage(uint32_t message, uintptr_t parameter) = 0;
    [[nodiscard]] virtual Status ProcessInput(uint32_t stream, const MediaSampleRef& sample,
                                              uint32_t flags) = 0;
    [[nodiscard]] virtual Status GetOutputSampleSize(uint32_t stream, uint32_t* r_size) = 0;
    // One output buffer {stream id, sample, status, no events}.
    [[nodiscard]] virtual Status ProcessOutput(uint32_t flags, uint32_t stream_id,
                                               const MediaSampleRef& sample,
                                               uint32_t* r_status) = 0;
};
using VideoTransformRef = std::shared_ptr<VideoTransform>;

// The processor as the registry holds it: its control interface.
class VideoProcessorControl {
public:
    virtual ~VideoProcessorControl() = default;
    [[nodiscard]] virtual Status SetSourceRectangle(int32_t left, int32_t top, int32_t right,
                                                    int32_t bottom) = 0;
    [[nodiscard]] virtual Status SetDestinationRectangle(int32_t left, int32_t top, int32_t right,
                                                         int32_t bottom) = 0;
    // The transform interface, asked afresh each time.
    [[nodiscard]] virtual Status QueryTransform(VideoTransformRef* r_transform) = 0;
};
using VideoProcessorRef = std::shared_ptr<VideoProcessorControl>;

// A started thread; Join waits for its end.
class MediaThread {
public:
    virtual ~MediaThread() = default;
    virtual void Join() = 0;
};

using MediaThreadBody = void (*)(void* context);

class MediaPlatform {
public:
    virtual ~MediaPlatform() = default;
    // The engine thread's apartment and the framework's start-up; Shutdown undoes both.
    [[nodiscard]] virtual Status Startup() = 0;
    virtual void Shutdown() = 0;
    // A worker thread's own (multithreaded) apartment, for its lifetime.
    [[nodiscard]] virtual Status EnterThread() = 0;
    virtual void LeaveThread() = 0;
    [[nodiscard]] virtual Status StartThread(MediaThreadBody body, void* context,
                                             std::unique_ptr<MediaThread>* r_thread) = 0;

    [[nodiscard]] virtual Status CreateMediaType(MediaTypeRef* r_type) = 0;
    // Both with hardware transforms enabled.
    [[nodiscard]] virtual Status CreateSourceReader(const std::u16string& path,
                                                    SourceReaderRef* r_reader) = 0;
    [[nodiscard]] virtual Status CreateSinkWriter(const std::u16string& path,
                                                  SinkWriterRef* r_writer) = 0;
    [[nodiscard]] virtual Status CreateVideoProcessor(VideoProcessorRef* r_processor) = 0;
    [[nodiscard]] virtual Status CreateSample(MediaSampleRef* r_sample) = 0;
    [[nodiscard]] virtual Status CreateMemoryBuffer(uint32_t size, MediaBufferRef* r_buffer) = 0;
};

}  // namespace pravex
