// The transcoding command and its worker: the worker copies the reader's samples into the writer
// on its own thread while the command waits with a wait that lets the engine run, so the calling
// script sees one "pravexTranscoding" message per sample as the copy goes.
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <new>
#include <set>

#include "externals/pravex/media_tables.h"
#include "externals/pravex/pravex_core.h"
#include "externals/sdk/xj.h"

namespace pravex {

namespace {

// Doubles as "no limit" for the duration and as the upper clamp of Saturate, so a sum that
// overflows upwards turns into "no limit" instead of wrapping to a negative time.
constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();
constexpr int64_t kLeast = std::numeric_limits<int64_t>::min();

// Callers widen to 128 bits before they add or subtract, so the sum of a few 64-bit times is exact
// and only the result is clamped. For example, kNoLimit + 200 gives kNoLimit.
int64_t Saturate(__int128 value) {
    if (value > kNoLimit) return kNoLimit;
    if (value < kLeast) return kLeast;
    return static_cast<int64_t>(value);
}

// One running copy; the worker uses nothing else.
struct TranscodeState {
    // Borrowed from the registry, which has to outlive the copy; the command joins the worker
    // before it returns.
    MediaPlatform* platform = nullptr;
    SinkWriterRef writer;
    // Writer stream index to the major type of that stream, copied from the registry so the worker
    // does not read the shared map.
    std::map<uint32_t, MediaGuid> writer_streams;
    SourceReaderRef reader;
    VideoTransformRef transform;
    // Each written sample is stamped time + offset - from. The same from is also the seek position
    // and the point the duration is measured from.
    int64_t offset = 0;
    int64_t from = 0;
    int64_t duration = kNoLimit;
    uint32_t stream_count = 0;
    // Reader stream index to writer stream index, with -1 for a stream that has no writer stream
    // of its major type.
    std::map<int32_t, int32_t> stream_map;
    // The reader streams whose ends close the copy: selected and written somewhere.
    std::set<int32_t> awaited;
    XJObjectRef target = nullptr;
    XJWaitRef wait = nullptr;

    // Runs on the command's early returns too, so either handle may still be null here.
    ~TranscodeState() {
        if (target != nullptr) (void)XJObjectRelease(target);
        if (wait != nullptr) (void)XJWaitRelease(wait);
    }
};

// "%lld" of a text, or the default when it holds no number.
int64_t ReadTime(const char* text, int64_t otherwise) {
    // Only a leading number is needed: "12abc" gives 12, while "abc" gives the default.
    long long value = 0;
    if (text == nullptr || std::sscanf(text, "%lld", &value) != 1) return otherwise;
    return static_cast<int64_t>(value);
}

// Gives -1 both for a stream mapped to nothing and for one missing from the map because its major
// type could not be read.
int32_t WriterStreamOf(const TranscodeState& state, uint32_t reader_stream) {
    auto found = state.stream_map.find(static_cast<int32_t>(reader_stream));
    return found != state.stream_map.end() ? found->second : -1;
}

// Passes one video sample through the transform and writes what comes out.
Status SendThroughTransform(TranscodeState& state, uint32_t w, const MediaSampleRef& sample,
                            Status time_set) {
    VideoTransform& transform = *state.transform;
    Status input = Succeeded(time_set) ? transform.ProcessInput(0, sample, 0) : time_set;
    // A transform that does not accept is drained first, then given the sample again.
    Status drain = input == kNotAccepting ? kOk : input;
    // Each pass asks for the size again and makes a fresh sample and buffer, since one input may
    // yield several outputs and the writer is handed each one.
    while (drain == kOk) {
        uint32_t size = 0;
        drain = transform.GetOutputSampleSize(0, &size);
        if (drain != kOk) break;
        MediaSampleRef out;
        MediaBufferRef buffer;
        drain = state.platform->CreateSample(&out);
        if (drain != kOk) break;
        drain = state.platform->CreateMemoryBuffer(size, &buffer);
        if (drain != kOk) break;
        drain = out->AddBuffer(buffer);
        if (drain != kOk) break;
        uint32_t status = 0;
        drain = transform.ProcessOutput(0, 0, out, &status);
        // This is the normal way out: the transform is empty, so the status becomes kOk and the
        // caller goes on copying.
        if (drain == kNeedMoreInput) {
            drain = kOk;
            break;
        }
        if (drain != kOk) break;
        drain = state.writer->WriteSample(w, out);
    }
    // The refused sample is offered once more, now that the pending output is gone; if the drain
    // failed, its status is returned and the sample is not offered again.
    if (input == kNotAccepting)
        return Succeeded(drain) ? transform.ProcessInput(0, sample, 0) : drain;
    return drain;
}

// Stops at the first failed read or write by returning; Work still breaks the wait afterwards, so
// the command wakes up either way.
void Copy(TranscodeState& state) {
    (void)state.reader->SetCurrentPosition(state.from);
    (void)state.transform->ProcessMessage(kTransformStartOfStream, 0);
    uint32_t ended = 0;
    std::set<int32_t> ended_streams;
    // Deselected streams and streams written nowhere never end the copy, so it also ends when
    // every stream it waits for has ended.
    while (ended < state.stream_count && ended_streams.size() < state.awaited.size()) {
        uint32_t index = 0;
        uint32_t flags = 0;
        int64_t time = 0;
        MediaSampleRef sample;
        if (!Succeeded(
                state.reader->ReadSample(kReaderAnyStream, 0, &index, &flags, &time, &sample)))
            return;
        int32_t w = WriterStreamOf(state, index);
        // Skips the whole pass, end flag included, so an unmapped stream neither posts messages
        // nor counts as ended.
        if (w < 0) continue;
        auto kind = state.writer_streams.find(static_cast<uint32_t>(w));
        bool video = kind != state.writer_streams.end() && kind->second == kVideoMajorType;
        // The limit itself is still inside. With from 100 and duration 50, a sample at 150 is
        // copied, and one at 151 is dropped and treated as the end of its stream.
        if (Saturate(static_cast<__int128>(time) - state.from) > state.duration) {
            sample.reset();
            flags |= kReadEndOfStream;
        }
        if (sample != nullptr) {
            // With time 150, offset 1000 and from 100 the stamp is 1050.
            int64_t stamp = Saturate(static_cast<__int128>(time) + state.offset - state.from);
            Status set = sample->SetSampleTime(stamp);
            // Room enough for the longest value, 20 characters with the sign, plus the terminator.
            // The message is posted before the write, so it also appears for a sample whose write
            // then fails.
            char text[32];
            std::snprintf(text, sizeof text, "%" PRId64, stamp);
            (void)XJObjectPost(state.target, "pravexTranscoding", "z", text);
            Status outcome =
                video ? SendThroughTransform(state, static_cast<uint32_t>(w), sample, set)
                      : state.writer->WriteSample(static_cast<uint32_t>(w), sample);
            if (!Succeeded(outcome)) return;
        } else if ((flags & kReadStreamTick) != 0) {
            if (!Succeeded(state.writer->SendStreamTick(static_cast<uint32_t>(w), time))) return;
            if (video) (void)state.transform->ProcessMessage(kTransformCommandTick, 0);
        }
        // Not an else branch: a read may carry both a sample and the end flag, and the sample has
        // to be written before its segment is closed.
        if ((flags & kReadEndOfStream) != 0) {
            if (!Succeeded(state.writer->NotifyEndOfSegment(static_cast<uint32_t>(w)))) return;
            ++ended;
            // Only awaited streams enter the set, because the loop compares its size with that of
            // awaited; a repeated end adds nothing.
            if (state.awaited.count(static_cast<int32_t>(index)) != 0)
                ended_streams.insert(static_cast<int32_t>(index));
            if (video) (void)state.transform->ProcessMessage(kTransformEndOfStream, 0);
        }
    }
}

// The thread's entry point. The wait is broken on every path, even when the thread could not be
// entered and nothing was copied, as the command sits in that wait until then.
void Work(void* context) {
    auto& state = *static_cast<TranscodeState*>(context);
    // The framework's objects are called from this thread, which needs an apartment of its own.
    bool entered = Succeeded(state.platform->EnterThread());
    if (entered) Copy(state);
    if (entered) state.platform->LeaveThread();
    (void)XJWaitBreak(state.wait);
}

}  // namespace

// Looks up everything by path or id, fixes the time range and stream map, then starts the worker
// and waits. Missing registry entries raise a script exception, while later setup failures come
// back as the returned text.
std::string pravexTranscode(PravexState& registry, const char* reader_path, const char* writer_path,
                            int32_t processor_id, const char* offset, const char* from,
                            const char* duration) {
    std::unique_ptr<TranscodeState> state(new (std::nothrow) TranscodeState);
    if (state == nullptr) {
        XJExceptionRaise("out of memory");
        return "";
    }
    state->platform = registry.platform.get();
    auto writer = registry.writers.find(writer_path);
    if (writer == registry.writers.end()) {
        XJExceptionRaise("Writer not created for url");
        return "";
    }
    state->writer = writer->second;
    auto streams = registry.writer_streams.find(writer_path);
    if (streams == registry.writer_streams.end()) {
        XJExceptionRaise("Writer has no streams added");
        return "";
    }
    state->writer_streams = streams->second;
    auto reader = registry.readers.find(reader_path);
    if (reader == registry.readers.end()) {
        XJExceptionRaise("Reader does not exist for url");
        return "";
    }
    state->reader = reader->second;
    auto processor = registry.video_processors.find(processor_id);
    if (processor == registry.video_processors.end()) {
        XJExceptionRaise("Video processor not created for id");
        return "";
    }
    if (!Succeeded(processor->second->QueryTransform(&state->transform)) ||
        state->transform == nullptr)
        return "failed to get video transform";

    state->offset = ReadTime(offset, 0);
    state->from = ReadTime(from, 0);
    state->duration = ReadTime(duration, kNoLimit);
    // Zero and negative durations mean no limit.
    if (state->duration < 1) state->duration = kNoLimit;
    int64_t total = 0;
    // Clips the range to the media's length. With total 1000, from 200 and no limit the sum
    // saturates, so the duration becomes 800; a duration of 500 ends at 700 and stays. A from of
    // 1200 gives -200, so a sample at or after from ends its stream at once.
    if (Succeeded(state->reader->GetDuration(&total)) &&
        total < Saturate(static_cast<__int128>(state->from) + state->duration))
        state->duration = Saturate(static_cast<__int128>(total) - state->from);

    // With a count of 0 no stream is mapped and the copy loop ends before its first read.
    if (!Succeeded(state->reader->GetStreamDescriptorCount(&state->stream_count)))
        state->stream_count = 0;
    for (uint32_t i = 0; i < state->stream_count; ++i) {
        MediaTypeRef native;
        if (!Succeeded(state->reader->GetNativeMediaType(i, 0, &native)) || native == nullptr)
            return "failed to get native media type";
        MediaGuid major{};
        if (!Succeeded(native->GetMajorType(&major))) continue;
        // The entry is made before the search, so a stream without a match stays at -1.
        int32_t& w = state->stream_map[static_cast<int32_t>(i)];
        w = -1;
        // The map runs in index order, so the lowest writer stream of the same major type wins.
        // With writer streams 0 video and 1 audio, reader audio streams 0 and 2 both map to 1.
        for (const auto& [index, stream_major] : state->writer_streams) {
            if (stream_major == major) {
                w = static_cast<int32_t>(index);
                break;
            }
        }
        bool selected = false;
        if (w >= 0 && Succeeded(state->reader->GetStreamSelection(i, &selected)) && selected)
            state->awaited.insert(static_cast<int32_t>(i));
    }

    // Null is put back on failure so that the destructor does not release an object that was not
    // obtained; the wait below is treated the same way.
    if (XJContextMe(&state->target) != kXJErrorNone) {
        state->target = nullptr;
        return "could not get callback object";
    }
    if (XJWaitCreate(kQVExternalWaitDispatchPending, &state->wait) != kXJErrorNone) {
        state->wait = nullptr;
        return "could not create wait";
    }
    // Declared after state, so it is destroyed first. The worker gets a bare pointer to state
    // without a lock, which is why every field is filled before the start and left alone until the
    // join.
    std::unique_ptr<MediaThread> thread;
    if (!Succeeded(registry.platform->StartThread(Work, state.get(), &thread)) || thread == nullptr)
        return "could not start the worker";
    (void)XJWaitRun(state->wait);
    // The worker still holds the wait while it breaks it.
    thread->Join();
    return "";
}

}  // namespace pravex
