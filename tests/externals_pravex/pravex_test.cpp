// The media external through its handler table on the tests' small host, over the stand-in
// media framework: the registries and their errors, media types, readers and writers of WAV
// files, the video processor, and transcodes with the worker's ends.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "externals/pravex/media_tables.h"
#include "externals/pravex/pravex_entry.h"
#include "externals/pravex/standin/standin_platform.h"
#include "tests/externals/mini_host.h"

// These are the entry points a host calls, declared here with C linkage so the tests go the same
// way: describe, initialise, call handlers, finalise.
extern "C" const QVExternalInfo* QVExternalDescribe(void);
extern "C" bool QVExternalInitialize(const QVExternalInterface* interface);
extern "C" void QVExternalFinalize(void);

namespace {

using namespace pravex;

// ---- WAV files ----

std::string Little(uint32_t value, int count) {
    // Bytes are written lowest first, as WAV files store numbers. Little(88200, 4) gives 88 58 01
    // 00 in hexadecimal; with a count of 2 the upper half of the value is dropped.
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return bytes;
}

// Frames of a pattern that differs from frame to frame.
std::string Frames(uint32_t count, uint32_t channels, uint32_t bits) {
    std::string data;
    // The index counts single channel values, not frames, so the channels of one frame differ too.
    for (uint32_t i = 0; i < count * channels; ++i) {
        // The first values are 13, 7932 and 15851. The factor is odd, so 16-bit values repeat only
        // after 65536 of them, and a sample lost, doubled or moved shows in the copied data. With
        // 8 bits only the low byte is kept.
        uint32_t value = (i * 7919u + 13u) & 0xFFFF;
        data += Little(value, static_cast<int>(bits / 8));
    }
    return data;
}

// Builds the plain 44-byte header followed by the data. The 36 is what follows the RIFF size field
// before the data: 4 bytes of WAVE, 24 of the format chunk and 8 of the data chunk's head. Format
// 1 is PCM. For 22050 Hz, 2 channels and 16 bits, align is 4 and the byte rate 88200.
std::string Wav(const std::string& data, uint32_t rate, uint32_t channels, uint32_t bits) {
    uint32_t align = channels * bits / 8;
    return "RIFF" + Little(36 + static_cast<uint32_t>(data.size()), 4) + "WAVEfmt " +
           Little(16, 4) + Little(1, 2) + Little(channels, 2) + Little(rate, 4) +
           Little(rate * align, 4) + Little(align, 2) + Little(bits, 2) + "data" +
           Little(static_cast<uint32_t>(data.size()), 4) + data;
}

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps Windows from translating line ends inside the sound data. A file that
    // cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The data chunk of a WAV file the writer made.
std::string DataOf(const std::string& wav) {
    size_t at = wav.find("data");
    if (wav.compare(0, 4, "RIFF") != 0 || at == std::string::npos) return "<no wav>";
    // Each byte goes through uint8_t first, because char may be signed and a byte such as 0x90
    // would otherwise spread its sign over the upper bits. The top byte is widened to uint32_t so
    // that the shift by 24 cannot overflow an int.
    uint32_t size = static_cast<uint8_t>(wav[at + 4]) | static_cast<uint8_t>(wav[at + 5]) << 8 |
                    static_cast<uint8_t>(wav[at + 6]) << 16 |
                    static_cast<uint32_t>(static_cast<uint8_t>(wav[at + 7])) << 24;
    return wav.substr(at + 8, size);
}

// ---- A scripted reader for what WAV files cannot hold ----

struct ScriptedRead {
    // Counted from 0, as the platform counts; the handlers' stream numbers start at 1.
    uint32_t stream;
    uint32_t flags;
    // In units of 100 ns, the media framework's time unit.
    int64_t time;
    // When false the read succeeds but hands out a null sample, as the ends and ticks do.
    bool sample;
};

// The test fills this in and the reader follows it, writing back how many reads were made and
// where it was told to seek. Both hold the same object, so a test can inspect it after the copy or
// set it back for a second one.
struct ReaderScript {
    std::vector<MediaGuid> majors;  // one per stream; a zero GUID has no major type
    // One entry per stream, or empty when every stream is selected.
    std::vector<bool> selected;
    std::vector<ScriptedRead> reads;
    int64_t duration = -1;  // negative: unknown
    // Makes asking for the native type fail, and with it the current type, which is answered from
    // the native one.
    bool native_fails = false;
    // Runs on the worker before the read of this number (1-based), 0 never.
    size_t hook_before = 0;
    std::function<void()> hook;
    // Counts calls, including those beyond the script. Setting it to 0 makes the same reader
    // deliver the script again.
    size_t reads_done = 0;
    int64_t seeked = -1;
};

// Points at a local of the running test, so SetUp clears it before the next test can follow a
// script that is gone.
ReaderScript* s_script = nullptr;
StandinFaults s_faults;

// Where the worker took and left its apartment, and what it read there.
struct Apartments {
    // Worker threads add to the lists while the test thread clears and compares them.
    std::mutex mutex;
    std::vector<std::thread::id> entered;
    std::vector<std::thread::id> left;
    std::vector<std::thread::id> readers;
};
// Outlives the single test and is not cleared by SetUp, so a test that counts entries empties the
// lists first.
Apartments s_apartments;

class ScriptedReader final : public SourceReader {
public:
    explicit ScriptedReader(ReaderScript& script) : script_(script) {}
    Status GetStreamDescriptorCount(uint32_t* r_count) override {
        *r_count = static_cast<uint32_t>(script_.majors.size());
        return kOk;
    }
    Status GetStreamSelection(uint32_t stream, bool* r_selected) override {
        // A stream number beyond the script is an error of its own kind, not just an unselected
        // stream.
        if (stream >= script_.majors.size()) return kInvalidStreamNumber;
        *r_selected = script_.selected.empty() || script_.selected[stream];
        return kOk;
    }
    // Accepted without effect: what is selected comes from the script alone.
    Status SetStreamSelection(uint32_t, bool) override { return kOk; }
    Status GetNativeMediaType(uint32_t stream, uint32_t, MediaTypeRef* r_type) override {
        if (script_.native_fails || stream >= script_.majors.size()) return kFail;
        *r_type = StandinMediaTypeCreate();
        // For a zero GUID the type is still handed out, only without a major type. The caller then
        // gets a valid object whose attribute is absent, which differs from the call failing.
        if (script_.majors[stream] != MediaGuid{})
            (void)(*r_type)->SetGUID(kMajorTypeKey, script_.majors[stream]);
        return kOk;
    }
    Status GetCurrentMediaType(uint32_t stream, MediaTypeRef* r_type) override {
        return GetNativeMediaType(stream, 0, r_type);
    }
    Status SetCurrentMediaType(uint32_t, const MediaTypeRef&) override { return kFail; }
    Status GetDuration(int64_t* r_duration) override {
        if (script_.duration < 0) return kFail;
        *r_duration = script_.duration;
        return kOk;
    }
    Status SetCurrentPosition(int64_t position) override {
        // The position is only noted. The reads go on from reads_done whatever it was, so a test
        // can pair any seek with any sample times.
        script_.seeked = position;
        return kOk;
    }
    Status ReadSample(uint32_t, uint32_t, uint32_t* r_stream, uint32_t* r_flags, int64_t* r_time,
                      MediaSampleRef* r_sample) override {
        {
            // The lock ends with this block, before the hook below runs, since the hook may wait
            // for another thread and must not hold the lists meanwhile.
            std::lock_guard<std::mutex> hold(s_apartments.mutex);
            s_apartments.readers.push_back(std::this_thread::get_id());
        }
        ++script_.reads_done;
        // The count was raised just above and is at least 1 here, so a hook_before of 0 matches no
        // read. With 3, two reads have been answered and the third waits for the hook.
        if (script_.hook && script_.reads_done == script_.hook_before) script_.hook();
        // Past the script every stream has ended; a copy still reading then is a fault.
        if (script_.reads_done > script_.reads.size() + 100) return kFail;
        // With two scripted reads, calls 3 to 102 answer an end of stream 0 and call 103 fails.
        // The bound keeps a copy that misses its end from looping forever.
        if (script_.reads_done > script_.reads.size()) {
            *r_stream = 0;
            *r_flags = kReadEndOfStream;
            *r_time = 0;
            r_sample->reset();
            return kOk;
        }
        // reads_done is already raised, so the first call takes entry 0.
        const ScriptedRead& read = script_.reads[script_.reads_done - 1];
        *r_stream = read.stream;
        *r_flags = read.flags;
        *r_time = read.time;
        *r_sample =
            read.sample ? StandinSampleCreate("s" + std::to_string(read.time), read.time) : nullptr;
        return kOk;
    }

private:
    ReaderScript& script_;
};

// The stand-in, with readers of the paths "scripted:" following s_script.
class TestPlatform final : public MediaPlatform {
public:
    TestPlatform() : standin_(StandinPlatformCreate(s_faults)) {}
    Status Startup() override { return standin_->Startup(); }
    void Shutdown() override { standin_->Shutdown(); }
    Status EnterThread() override {
        std::lock_guard<std::mutex> hold(s_apartments.mutex);
        s_apartments.entered.push_back(std::this_thread::get_id());
        return standin_->EnterThread();
    }
    void LeaveThread() override {
        std::lock_guard<std::mutex> hold(s_apartments.mutex);
        s_apartments.left.push_back(std::this_thread::get_id());
        standin_->LeaveThread();
    }
    Status StartThread(MediaThreadBody body, void* context,
                       std::unique_ptr<MediaThread>* r_thread) override {
        return standin_->StartThread(body, context, r_thread);
    }
    Status CreateMediaType(MediaTypeRef* r_type) override {
        return standin_->CreateMediaType(r_type);
    }
    Status CreateSourceReader(const std::u16string& path, SourceReaderRef* r_reader) override {
        if (path.rfind(u"scripted:", 0) == 0 && s_script != nullptr) {
            *r_reader = std::make_shared<ScriptedReader>(*s_script);
            return kOk;
        }
        return standin_->CreateSourceReader(path, r_reader);
    }
    Status CreateSinkWriter(const std::u16string& path, SinkWriterRef* r_writer) override {
        return standin_->CreateSinkWriter(path, r_writer);
    }
    Status CreateVideoProcessor(VideoProcessorRef* r_processor) override {
        return standin_->CreateVideoProcessor(r_processor);
    }
    Status CreateSample(MediaSampleRef* r_sample) override {
        return standin_->CreateSample(r_sample);
    }
    Status CreateMemoryBuffer(uint32_t size, MediaBufferRef* r_buffer) override {
        return standin_->CreateMemoryBuffer(size, r_buffer);
    }

private:
    std::unique_ptr<MediaPlatform> standin_;
};

// A plain function, so that it can be handed to PravexUsePlatformMaker. Every call builds a new
// platform from the faults set at that moment.
std::unique_ptr<MediaPlatform> MakeTestPlatform() {
    return std::make_unique<TestPlatform>();
}

// ok is what the handler returned, and text is its result or its error message. Many refusals come
// back with ok true and a text such as "failed to begin writing", so the two have to be checked
// together.
struct Answer {
    bool ok;
    std::string text;
};

class PravexTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_faults = StandinFaults();
        s_script = nullptr;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The directory carries the suite's and the test's name, so tests run side by side do not
        // share files.
        dir_ = std::filesystem::path(::testing::TempDir()) /
               (std::string("pravex-") + info->test_suite_name() + "-" + info->name());
        // An earlier run that was broken off may have left files here.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // The object the host reports as the caller. Progress messages go to it, and Progress
        // checks for its name.
        host_.me = host_.AddObject("card");
    }
    void TearDown() override {
        // Finalising is matched to a Start that succeeded. A test that finalises by itself sets
        // started_ back to false. The maker is cleared afterwards, when the external is done with
        // its platform.
        if (started_) QVExternalFinalize();
        PravexUsePlatformMaker(nullptr);
        std::filesystem::remove_all(dir_);
    }
    void Start() {
        PravexUsePlatformMaker(MakeTestPlatform);
        // ASSERT in a helper leaves only the helper. started_ then stays false and TearDown does
        // not finalise what was never initialised.
        ASSERT_TRUE(QVExternalInitialize(host_.Table()));
        started_ = true;
    }

    Answer Call(const char* name, std::vector<std::string> texts) {
        // Finds the handler by its exact name in the table the external describes, whose last row
        // has a null name, and calls it as a host would: texts as arguments and one variable for
        // the answer.
        const QVExternalHandler* row = QVExternalDescribe()->handlers;
        while (row->name != nullptr && std::strcmp(row->name, name) != 0)
            ++row;
        EXPECT_NE(row->name, nullptr) << name;
        // The EXPECT above only reports; without this return the null row's handler would be
        // called.
        if (row->name == nullptr) return {false, "no handler"};
        std::vector<__QVVariable*> argv;
        for (const std::string& text : texts)
            argv.push_back(host_.MakeValue(HostValue::Text(text)));
        // The same variable receives the result on success and the message on failure.
        __QVVariable* result = host_.MakeValue({});
        bool ok = row->handler(argv.data(), static_cast<uint32_t>(argv.size()), result);
        return {ok, ShowVariable(result)};
    }
    // A handler that must succeed, giving its result.
    std::string Ok(const char* name, std::vector<std::string> texts) {
        Answer answer = Call(name, std::move(texts));
        EXPECT_TRUE(answer.ok) << name << ": " << answer.text;
        return answer.text;
    }
    // A handler that must fail, giving its error.
    std::string Fails(const char* name, std::vector<std::string> texts) {
        Answer answer = Call(name, std::move(texts));
        EXPECT_FALSE(answer.ok) << name << " answered " << answer.text;
        return answer.text;
    }

    std::string Path(const char* name) const { return (dir_ / name).string(); }
    std::string WriteWav(const char* name, const std::string& data, uint32_t rate = 8000,
                         uint32_t channels = 1, uint32_t bits = 16) {
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // written and closed before its path is handed on.
        std::ofstream(dir_ / name, std::ios::binary) << Wav(data, rate, channels, bits);
        return Path(name);
    }
    // A media type of the PCM format.
    std::string PcmType(uint32_t rate, uint32_t channels, uint32_t bits) {
        std::string id = Ok("pravexCreateMediaType", {});
        Ok("pravexMediaTypeSetAttribute", {id, "major type", "media type audio"});
        Ok("pravexMediaTypeSetAttribute", {id, "subtype", "audio format PCM"});
        Ok("pravexMediaTypeSetAttribute", {id, "audio num channels", std::to_string(channels)});
        Ok("pravexMediaTypeSetAttribute", {id, "audio samples per second", std::to_string(rate)});
        Ok("pravexMediaTypeSetAttribute", {id, "audio bits per sample", std::to_string(bits)});
        return id;
    }
    // The subtype is given by its table name and the size as "width,height".
    std::string VideoType(const char* subtype, const char* size) {
        std::string id = Ok("pravexCreateMediaType", {});
        Ok("pravexMediaTypeSetAttribute", {id, "major type", "media type video"});
        Ok("pravexMediaTypeSetAttribute", {id, "subtype", subtype});
        Ok("pravexMediaTypeSetAttribute", {id, "video frame size", size});
        return id;
    }
    // A writer of one PCM stream, begun.
    void BeginPcmWriter(const std::string& path, uint32_t rate = 8000, uint32_t channels = 1) {
        // The order matters: a writer without streams refuses to begin. "0" is the first stream's
        // number but also the answer for a refused type, so it is the empty answer from beginning
        // that proves the stream was taken.
        Ok("pravexCreateWriter", {path});
        EXPECT_EQ(Ok("pravexAddStreamToWriter", {path, PcmType(rate, channels, 16)}), "0");
        EXPECT_EQ(Ok("pravexWriterBeginWriting", {path}), "");
    }
    std::vector<std::string> Progress() const {
        std::vector<std::string> times;
        for (const HostMessage& message : host_.delivered) {
            EXPECT_EQ(message.object, "card");
            EXPECT_EQ(message.message, "pravexTranscoding");
            times.push_back(message.arguments.empty() ? "<none>" : message.arguments[0]);
        }
        return times;
    }

    MiniHost host_;
    std::filesystem::path dir_;
    bool started_ = false;
};

// ---- The entry and the handler table ----

struct Row {
    const char* name;
    uint32_t kind;
    uint32_t count;
};
// The expected table in its order. count is the largest number of parameters; pravexTranscode also
// takes 3, 4 or 5, so the count test treats it apart.
const Row kRows[] = {
    {"pravexCreateReader", 1, 1},
    {"pravexDeleteReader", 1, 1},
    {"pravexReaderNumberOfStreams", 2, 1},
    {"pravexReaderStreamIsSelected", 2, 2},
    {"pravexReaderSetStreamSelection", 1, 3},
    {"pravexReaderStreamGetNativeMediaType", 2, 2},
    {"pravexReaderStreamSetCurrentMediaType", 1, 3},
    {"pravexReaderStreamGetCurrentMediaType", 2, 2},
    {"pravexReaderDuration", 2, 1},
    {"pravexCreateWriter", 1, 1},
    {"pravexDeleteWriter", 1, 1},
    {"pravexAddStreamToWriter", 1, 2},
    {"pravexWriterStreamSetInputMediaType", 1, 3},
    {"pravexTranscode", 1, 6},
    {"pravexCreateMediaType", 1, 0},
    {"pravexDeleteMediaType", 1, 1},
    {"pravexMediaTypeSetAttribute", 1, 3},
    {"pravexMediaTypeGetAttribute", 2, 2},
    {"pravexWriterBeginWriting", 1, 1},
    {"pravexWriterFinalizeWriting", 1, 1},
    {"pravexCreateVideoProcessor", 1, 0},
    {"pravexDeleteVideoProcessor", 1, 1},
    {"pravexVideoProcessorGetOutputAvailableMediaType", 2, 2},
    {"pravexVideoProcessorGetOutputMediaType", 2, 1},
    {"pravexVideoProcessorSetOutputMediaType", 1, 2},
    {"pravexVideoProcessorGetInputAvailableMediaType", 2, 2},
    {"pravexVideoProcessorSetInputMediaType", 1, 2},
    {"pravexVideoProcessorSetDestinationRect", 1, 5},
    {"pravexVideoProcessorSetSourceRect", 1, 5},
};

TEST_F(PravexTest, TheDescribeRecordListsTheHandlersInOrder) {
    const QVExternalInfo* info = QVExternalDescribe();
    EXPECT_EQ(info->version, 1u);
    EXPECT_STREQ(info->name, "pravex");
    const QVExternalHandler* row = info->handlers;
    for (const Row& expected : kRows) {
        // Stops at the end row, whose kind is 0, before a table that is too short is read past its
        // end.
        ASSERT_NE(row->kind, 0u) << "the table ends before " << expected.name;
        EXPECT_STREQ(row->name, expected.name);
        EXPECT_EQ(row->kind, expected.kind) << expected.name;
        ++row;
    }
    EXPECT_EQ(row->kind, 0u);
}

TEST_F(PravexTest, EveryHandlerRefusesOtherCountsOfParameters) {
    Start();
    for (const Row& row : kRows) {
        // Tries one parameter too many and, where there is one to leave out, one too few.
        std::vector<uint32_t> wrong = {row.count + 1};
        if (row.count > 0) wrong.push_back(row.count - 1);
        // The last three parameters are optional, so the nearest wrong counts are 2 and 7.
        if (std::strcmp(row.name, "pravexTranscode") == 0) wrong = {2, 7};
        for (uint32_t count : wrong)
            EXPECT_EQ(Fails(row.name, std::vector<std::string>(count, "1")),
                      "invalid number of parameters")
                << row.name << " with " << count;
    }
    // Not one of them reached a registry.
    EXPECT_EQ(Ok("pravexCreateMediaType", {}), "1");
}

TEST_F(PravexTest, InitialisingNeedsVersionThreeAndAFrameworkThatStarts) {
    // A host of version 2. The external must refuse it, and must also refuse a good host when the
    // framework does not start.
    MiniHost old(2);
    PravexUsePlatformMaker(MakeTestPlatform);
    EXPECT_FALSE(QVExternalInitialize(old.Table()));
    s_faults.startup_fails = true;
    EXPECT_FALSE(QVExternalInitialize(host_.Table()));
    s_faults.startup_fails = false;
    // Neither failed attempt may stand in the way of a later one that can succeed.
    Start();
}

TEST_F(PravexTest, IdsCountFromOneForEachKindAndAreNeverReused) {
    Start();
    EXPECT_EQ(Ok("pravexCreateMediaType", {}), "1");
    EXPECT_EQ(Ok("pravexCreateVideoProcessor", {}), "1");
    EXPECT_EQ(Ok("pravexCreateMediaType", {}), "2");
    EXPECT_EQ(Ok("pravexCreateMediaType", {}), "3");
    // The newest id is deleted on purpose: numbering by the highest entry left would hand out 3
    // again, while a running count gives 4.
    Ok("pravexDeleteMediaType", {"3"});
    EXPECT_EQ(Ok("pravexCreateMediaType", {}), "4");
    EXPECT_EQ(Ok("pravexCreateMediaType", {}), "5");
    EXPECT_EQ(Ok("pravexCreateVideoProcessor", {}), "2");
    // In turn an id already deleted, two below the first, and the next one not yet given out.
    for (const char* id : {"3", "0", "-1", "6"})
        EXPECT_EQ(Fails("pravexDeleteMediaType", {id}), "Media type not created for id") << id;
    Ok("pravexDeleteVideoProcessor", {"2"});
    EXPECT_EQ(Fails("pravexDeleteVideoProcessor", {"2"}), "Video processor not created for id");
    EXPECT_EQ(Ok("pravexCreateVideoProcessor", {}), "3");
}

TEST_F(PravexTest, AMediaTypeThePlatformCannotMakeIsZeroWithoutAnError) {
    // Set before Start. The failure is answered with 0, which no real media type has because ids
    // start at 1, and 0 is then refused like any unknown id.
    s_faults.media_type_fails = true;
    Start();
    EXPECT_EQ(Ok("pravexCreateMediaType", {}), "0");
    EXPECT_EQ(Fails("pravexMediaTypeGetAttribute", {"0", "subtype"}),
              "Media type not created for id");
}

// ---- Media types ----

TEST_F(PravexTest, AttributesReadBackInTheirKindsTextForms) {
    Start();
    struct Case {
        const char* attribute;
        const char* value;
        const char* set_error;  // null: the set succeeds
        const char* read;       // what reading gives, or the read's error after "!"
    };
    // Read in table order these rows fix the text rules. Case is ignored in names, but a doubled
    // space is not. Spaces around the comma are dropped. "True!" counts as true and "tru" as
    // false, so the word is matched at the start of the text. "abc" becomes 0 and "-1" wraps to
    // 4294967295 in 32 bits. A refused value leaves the attribute unset, so reading it fails as
    // well.
    const Case cases[] = {
        {"video frame size", "1920,1080", nullptr, "1920,1080"},
        {"video frame rate", "30000 , 1001", nullptr, "30000,1001"},
        {"video frame rate", "640x480", "value must be two integers separated by a comma",
         "!getting attribute failed"},
        {"video aspect ratio", "25", "value must be two integers separated by a comma",
         "!getting attribute failed"},
        {"compressed", "TRUE", nullptr, "true"},
        {"compressed", "True!", nullptr, "true"},
        {"compressed", "yes", nullptr, "false"},
        {"compressed", "1", nullptr, "false"},
        {"compressed", "tru", nullptr, "false"},
        {"audio num channels", "abc", nullptr, "0"},
        {"audio num channels", "-1", nullptr, "4294967295"},
        {"sample size", "7", nullptr, "7"},
        {"Major Type", "media type video", nullptr, "media type video"},
        {"major  type", "media type video", "Attribute not found", "!Attribute not found"},
        {"subtype", "VIDEO FORMAT nv12", nullptr, "video format NV12"},
        {"subtype", "video format NV13", "value is not a valid GUID name",
         "!getting attribute failed"},
        {"video interlace mode", nullptr, nullptr, "!getting attribute failed"},
    };
    for (const Case& c : cases) {
        // A new media type for each row, so a value set by one row cannot answer the read of
        // another.
        std::string id = Ok("pravexCreateMediaType", {});
        if (c.value != nullptr) {
            Answer set = Call("pravexMediaTypeSetAttribute", {id, c.attribute, c.value});
            EXPECT_EQ(set.ok, c.set_error == nullptr) << c.attribute << " " << c.value;
            if (c.set_error != nullptr) {
                EXPECT_EQ(set.text, c.set_error);
            }
        }
        Answer read = Call("pravexMediaTypeGetAttribute", {id, c.attribute});
        // The mark is cut off before comparing; the rest is the expected error.
        if (c.read[0] == '!') {
            EXPECT_FALSE(read.ok) << c.attribute;
            EXPECT_EQ(read.text, c.read + 1) << c.attribute;
        } else {
            EXPECT_TRUE(read.ok) << c.attribute << ": " << read.text;
            EXPECT_EQ(read.text, c.read) << c.attribute;
        }
    }
}

TEST_F(PravexTest, StoredValuesAreThePlatformsNumbers) {
    Start();
    // The frame size is one 64-bit number, width high: a processor of that size agrees.
    std::string processor = Ok("pravexCreateVideoProcessor", {});
    // The pair is stored as 1920 * 2^32 + 1080, which is 8246337209400. With the halves exchanged
    // the size read from the processor's offer below would not be 1920,1080.
    std::string rgb = VideoType("video format RGB32", "1920,1080");
    EXPECT_EQ(Ok("pravexVideoProcessorSetInputMediaType", {processor, rgb}), "true");
    std::string offered = Ok("pravexVideoProcessorGetOutputAvailableMediaType", {processor, "1"});
    EXPECT_EQ(Ok("pravexMediaTypeGetAttribute", {offered, "video frame size"}), "1920,1080");
}

TEST_F(PravexTest, AnUnnamedSubtypeCannotBeRead) {
    Start();
    WriteWav("in.wav", Frames(100, 1, 16));
    Ok("pravexCreateReader", {Path("in.wav")});
    // The reader's types carry attributes the tables do not name the values of: none here, so
    // the subtype of a processor's type of an unknown format stands for it.
    std::string id = Ok("pravexCreateMediaType", {});
    Ok("pravexMediaTypeSetAttribute", {id, "subtype", "video format RGB32"});
    EXPECT_EQ(Ok("pravexMediaTypeGetAttribute", {id, "subtype"}), "video format RGB32");
    EXPECT_EQ(Fails("pravexMediaTypeGetAttribute", {id, "major type"}), "getting attribute failed");
}

// ---- Readers ----

TEST_F(PravexTest, AReaderOfAWavFileTellsItsStreamTypesAndDuration) {
    Start();
    std::string path = WriteWav("in.wav", Frames(22050 * 2 + 441, 2, 16), 22050, 2, 16);
    Ok("pravexCreateReader", {path});
    EXPECT_EQ(Fails("pravexCreateReader", {path}), "Reader already created for url");
    EXPECT_EQ(Ok("pravexReaderNumberOfStreams", {path}), "1");
    EXPECT_EQ(Ok("pravexReaderStreamIsSelected", {path, "1"}), "true");
    EXPECT_EQ(Fails("pravexReaderStreamIsSelected", {path, "3"}),
              "Stream index not found for reader");
    EXPECT_EQ(Fails("pravexReaderSetStreamSelection", {path, "3", "false"}),
              "Stream index not found for reader");
    // 44541 frames at 22050 Hz last 2.02 s, which is 20200000 units of 100 ns.
    EXPECT_EQ(Ok("pravexReaderDuration", {path}), "20200000");

    std::string native = Ok("pravexReaderStreamGetNativeMediaType", {path, "1"});
    // The block alignment is 2 channels of 2 bytes, so 4, and the byte rate 22050 * 4 = 88200.
    const std::pair<const char*, const char*> attributes[] = {
        {"major type", "media type audio"},
        {"subtype", "audio format PCM"},
        {"audio num channels", "2"},
        {"audio samples per second", "22050"},
        {"audio avg bytes per second", "88200"},
        {"audio block alignment", "4"},
        {"audio bits per sample", "16"},
        {"audio valid bits per sample", "16"},
    };
    for (const auto& [attribute, value] : attributes)
        EXPECT_EQ(Ok("pravexMediaTypeGetAttribute", {native, attribute}), value) << attribute;
    std::string current = Ok("pravexReaderStreamGetCurrentMediaType", {path, "1"});
    std::string again = Ok("pravexReaderStreamGetCurrentMediaType", {path, "1"});
    // Asking twice registers two media types with their own ids, so each has to be deleted by
    // itself.
    EXPECT_NE(current, again);
    EXPECT_EQ(Ok("pravexMediaTypeGetAttribute", {again, "audio samples per second"}), "22050");
    // For a stream that does not exist the type handlers answer "0", while the selection handlers
    // above report an error.
    EXPECT_EQ(Ok("pravexReaderStreamGetNativeMediaType", {path, "2"}), "0");
    EXPECT_EQ(Ok("pravexReaderStreamGetCurrentMediaType", {path, "3"}), "0");

    // The file's own format is accepted as the current type; another is refused as an answer.
    EXPECT_EQ(Ok("pravexReaderStreamSetCurrentMediaType", {path, "1", native}), "true");
    EXPECT_EQ(Ok("pravexReaderStreamSetCurrentMediaType", {path, "1", PcmType(8000, 2, 16)}),
              "false");
    EXPECT_EQ(Fails("pravexReaderStreamSetCurrentMediaType", {path, "1", "99"}),
              "Media type not created for id");

    // Index -1 reaches the platform as every stream; 0 as the media source, no stream.
    Ok("pravexReaderSetStreamSelection", {path, "-1", "false"});
    EXPECT_EQ(Ok("pravexReaderStreamIsSelected", {path, "1"}), "false");
    EXPECT_EQ(Fails("pravexReaderStreamIsSelected", {path, "0"}),
              "Stream index not found for reader");

    // Media types taken from a reader outlive it.
    Ok("pravexDeleteReader", {path});
    EXPECT_EQ(Ok("pravexMediaTypeGetAttribute", {native, "audio num channels"}), "2");
    Ok("pravexCreateReader", {path});
}

TEST_F(PravexTest, ReaderPathsAreTheirBytes) {
    Start();
    std::string path = WriteWav("In.wav", Frames(10, 1, 16));
    Ok("pravexCreateReader", {path});
    std::string other = path;
    other[other.size() - 6] = 'i';
    EXPECT_EQ(Fails("pravexReaderNumberOfStreams", {other}), "Reader does not exist for url");
    // Deleting words the missing reader differently from the handlers that query it, and scripts
    // can see the difference.
    EXPECT_EQ(Fails("pravexDeleteReader", {other}), "Reader not created for url");
    for (const char* handler : {"pravexReaderDuration", "pravexReaderNumberOfStreams"})
        EXPECT_EQ(Fails(handler, {Path("never.wav")}), "Reader does not exist for url");
    EXPECT_EQ(Fails("pravexReaderStreamIsSelected", {Path("never.wav"), "1"}),
              "Reader does not exist for url");
}

TEST_F(PravexTest, FilesThatAreNoPcmWavMakeNoReader) {
    Start();
    std::string data = Frames(10, 1, 16);
    std::string wav = Wav(data, 8000, 1, 16);
    // Each entry spoils one thing. Bytes 20 and 21 of the header hold the format number, and
    // "float.wav" replaces the 1 of PCM there with 3, the number for floating point. The first 12
    // bytes alone end before the format chunk.
    const std::pair<const char*, std::string> files[] = {
        {"empty.wav", ""},
        {"text.wav", "hello, this is no sound"},
        {"riff-only.wav", wav.substr(0, 12)},
        {"float.wav", wav.substr(0, 20) + Little(3, 2) + wav.substr(22)},
        {"24-bit.wav", Wav(data, 8000, 1, 24)},
        {"no-channels.wav", Wav(data, 8000, 0, 16)},
        {"no-rate.wav", Wav(data, 0, 1, 16)},
    };
    for (const auto& [name, bytes] : files) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        EXPECT_EQ(Fails("pravexCreateReader", {Path(name)}), "Could not create reader") << name;
    }
    EXPECT_EQ(Fails("pravexCreateReader", {Path("missing.wav")}), "Could not create reader");
    // The bytes FF and FE do not occur in UTF-8, so this path cannot become the UTF-16 path a
    // reader is created from.
    EXPECT_EQ(Fails("pravexCreateReader", {std::string("bad\xff\xfe.wav")}),
              "Could not create reader");
    // A data chunk longer than the file ends where the file does.
    std::ofstream(dir_ / "cut.wav", std::ios::binary) << wav.substr(0, wav.size() - 4);
    Ok("pravexCreateReader", {Path("cut.wav")});
    // Four bytes are missing from ten 2-byte frames, which leaves eight: 1 ms at 8000 Hz, or 10000
    // units.
    EXPECT_EQ(Ok("pravexReaderDuration", {Path("cut.wav")}), "10000");
}

// ---- Writers ----

TEST_F(PravexTest, WriterStreamsAreNumberedAsTheWriterNumbersThem) {
    Start();
    std::string path = Path("out.wav");
    EXPECT_EQ(Fails("pravexAddStreamToWriter", {path, "1"}), "Writer not created for url");
    Ok("pravexCreateWriter", {path});
    EXPECT_EQ(Fails("pravexCreateWriter", {path}), "Writer already created for url");
    // The refusal is an answer with ok true, not an error, and the writer can still be given
    // streams and begun afterwards.
    EXPECT_EQ(Ok("pravexWriterBeginWriting", {path}), "failed to begin writing");
    std::string audio = PcmType(8000, 1, 16);
    EXPECT_EQ(Ok("pravexAddStreamToWriter", {path, audio}), "0");
    EXPECT_EQ(Ok("pravexAddStreamToWriter", {path, VideoType("video format NV12", "64,48")}), "1");
    EXPECT_EQ(Fails("pravexAddStreamToWriter", {path, "99"}), "Media type not created for id");
    // A type the writer refuses: 0, as for the first stream.
    EXPECT_EQ(Ok("pravexAddStreamToWriter", {path, Ok("pravexCreateMediaType", {})}), "0");
    // Adding a stream answers its number from 0, but this handler counts from 1. "1" is the audio
    // stream, "0" no stream, and "2" the video stream, which refuses an audio type.
    EXPECT_EQ(Ok("pravexWriterStreamSetInputMediaType", {path, "1", audio}), "true");
    EXPECT_EQ(Ok("pravexWriterStreamSetInputMediaType", {path, "0", audio}), "false");
    EXPECT_EQ(Ok("pravexWriterStreamSetInputMediaType", {path, "2", audio}), "false");
    EXPECT_EQ(Fails("pravexWriterStreamSetInputMediaType", {path, "1", "99"}),
              "Media type not created for id");
    // Finalising before beginning is refused and does no harm: the same writer begins and
    // finalises properly right after.
    EXPECT_EQ(Ok("pravexWriterFinalizeWriting", {path}), "failed to finalize writing");
    EXPECT_EQ(Ok("pravexWriterBeginWriting", {path}), "");
    EXPECT_EQ(Ok("pravexWriterFinalizeWriting", {path}), "");
    // Nothing was copied, so the file is a bare 44-byte header with a data size of 0.
    EXPECT_EQ(ReadFile(path), Wav("", 8000, 1, 16));

    // Deleting a writer forgets its streams.
    std::string in = WriteWav("in.wav", Frames(10, 1, 16));
    Ok("pravexCreateReader", {in});
    std::string processor = Ok("pravexCreateVideoProcessor", {});
    Ok("pravexDeleteWriter", {path});
    EXPECT_EQ(Fails("pravexDeleteWriter", {path}), "Writer not created for url");
    Ok("pravexCreateWriter", {path});
    // The reader and the processor are valid here, so the complaint can come only from the new
    // writer, which starts without the two streams its predecessor had under the same path.
    EXPECT_EQ(Fails("pravexTranscode", {in, path, processor}), "Writer has no streams added");
    EXPECT_EQ(Fails("pravexWriterBeginWriting", {Path("never.wav")}), "Writer not created for url");
    EXPECT_EQ(Fails("pravexCreateWriter", {Path("out.mp9")}), "Could not create writer");
}

// ---- The video processor ----

TEST_F(PravexTest, TheVideoProcessorOffersAndTakesTypes) {
    Start();
    // Five media types take the ids 1 to 5, so the type the processor hands out is number 6 while
    // the processors are 1 and 2. An id looked up in the wrong registry would show.
    for (int i = 0; i < 5; ++i)
        Ok("pravexCreateMediaType", {});
    EXPECT_EQ(Ok("pravexCreateVideoProcessor", {}), "1");
    EXPECT_EQ(Ok("pravexCreateVideoProcessor", {}), "2");
    std::string first = Ok("pravexVideoProcessorGetInputAvailableMediaType", {"1", "1"});
    EXPECT_EQ(first, "6");
    EXPECT_EQ(Ok("pravexMediaTypeGetAttribute", {first, "subtype"}), "video format RGB32");
    std::string second = Ok("pravexVideoProcessorGetInputAvailableMediaType", {"1", "2"});
    EXPECT_EQ(Ok("pravexMediaTypeGetAttribute", {second, "subtype"}), "video format NV12");
    EXPECT_EQ(Ok("pravexVideoProcessorGetInputAvailableMediaType", {"1", "3"}), "0");
    EXPECT_EQ(Ok("pravexVideoProcessorGetOutputAvailableMediaType", {"1", "0"}), "0");
    // No output type has been set yet, which is an answer of "0" and not an error.
    EXPECT_EQ(Ok("pravexVideoProcessorGetOutputMediaType", {"1"}), "0");

    EXPECT_EQ(Fails("pravexVideoProcessorSetOutputMediaType", {"1", "99"}),
              "Media type not created for id");
    EXPECT_EQ(Ok("pravexVideoProcessorSetOutputMediaType", {"1", PcmType(8000, 1, 16)}), "false");
    EXPECT_EQ(Ok("pravexVideoProcessorSetInputMediaType",
                 {"1", VideoType("video format RGB32", "64,48")}),
              "true");
    // Sizes differ: refused.
    EXPECT_EQ(Ok("pravexVideoProcessorSetOutputMediaType",
                 {"1", VideoType("video format NV12", "32,24")}),
              "false");
    EXPECT_EQ(Ok("pravexVideoProcessorSetOutputMediaType",
                 {"1", VideoType("video format NV12", "64,48")}),
              "true");
    std::string output = Ok("pravexVideoProcessorGetOutputMediaType", {"1"});
    // As with readers, each query registers a media type of its own, so the ids differ although
    // the content is the same.
    EXPECT_NE(Ok("pravexVideoProcessorGetOutputMediaType", {"1"}), output);
    EXPECT_EQ(Ok("pravexMediaTypeGetAttribute", {output, "subtype"}), "video format NV12");

    EXPECT_EQ(Ok("pravexVideoProcessorSetSourceRect", {"1", "0", "0", "1920", "1080"}), "");
    // The right edge lies left of the left one and the bottom is negative. The handler passes such
    // numbers on without checking them.
    EXPECT_EQ(Ok("pravexVideoProcessorSetDestinationRect", {"1", "10", "0", "5", "-3"}), "");
    for (const char* handler :
         {"pravexVideoProcessorGetOutputMediaType", "pravexDeleteVideoProcessor"})
        EXPECT_EQ(Fails(handler, {"3"}), "Video processor not created for id") << handler;
    EXPECT_EQ(Fails("pravexVideoProcessorSetSourceRect", {"0", "0", "0", "1", "1"}),
              "Video processor not created for id");
}

TEST_F(PravexTest, RefusedRectanglesAreAnswersNotErrors) {
    s_faults.rectangle_fails = true;
    Start();
    Ok("pravexCreateVideoProcessor", {});
    // The processor exists, so the call succeeds and the platform's refusal is told in the text.
    EXPECT_EQ(Ok("pravexVideoProcessorSetSourceRect", {"1", "0", "0", "1", "1"}),
              "failed to set source rectangle");
    EXPECT_NE(Ok("pravexVideoProcessorSetDestinationRect", {"1", "0", "0", "1", "1"}), "");
}

// ---- Transcodes ----

class TranscodeTest : public PravexTest {
protected:
    // 2.35 s of mono sound at 8000 Hz: 24 samples of 100 ms, the last 50 ms.
    static constexpr uint32_t kFrames = 18800;
    void SetUp() override {
        PravexTest::SetUp();
        data_ = Frames(kFrames, 1, 16);
        in_ = WriteWav("in.wav", data_);
        out_ = Path("out.wav");
    }
    // Kept apart from SetUp so that a test can set faults or a script first. It leaves a reader, a
    // writer that has begun, and a processor, which is what a transcode needs.
    void Prepare() {
        Start();
        Ok("pravexCreateReader", {in_});
        BeginPcmWriter(out_);
        processor_ = Ok("pravexCreateVideoProcessor", {});
    }
    std::string Finished() {
        // The writer is finalised first and the file read after that, so DataOf sees a completed
        // header.
        EXPECT_EQ(Ok("pravexWriterFinalizeWriting", {out_}), "");
        return DataOf(ReadFile(out_));
    }
    // The input's frames from one frame to another.
    std::string Range(uint32_t first, uint32_t end) const {
        // A frame is 2 bytes here, mono at 16 bits: frames 8000 to 12800 are the 9600 bytes from
        // 16000 on. The end frame is not included.
        return data_.substr(first * 2, (end - first) * 2);
    }
    // The default step is one sample of 100 ms in units of 100 ns. Times(-500000, 19) runs from
    // -500000 to 17500000.
    static std::vector<std::string> Times(int64_t first, int count, int64_t step = 1000000) {
        std::vector<std::string> times;
        for (int i = 0; i < count; ++i)
            times.push_back(std::to_string(first + i * step));
        return times;
    }

    std::string data_;
    std::string in_;
    std::string out_;
    std::string processor_;
};

TEST_F(TranscodeTest, TheThreeDefaultsCopyEverythingAtTheReadTimes) {
    Prepare();
    EXPECT_EQ(Ok("pravexTranscode", {in_, out_, processor_}), "");
    // 18800 frames in samples of 800 make 23 full ones and a half one, so 24 messages.
    EXPECT_EQ(Progress(), Times(0, 24));
    EXPECT_EQ(Finished(), data_);
}

TEST_F(TranscodeTest, OffsetFromAndDurationShiftSeekAndStop) {
    struct Case {
        const char* offset;
        const char* from;
        const char* duration;
        std::vector<std::string> times;
        uint32_t first_frame;
        uint32_t end_frame;
    };
    // An announced time is the sample's time less from plus offset. From 20000000 is frame 16000,
    // with 2800 frames left in 4 samples. From 5500000 lands on the sample at 5000000, giving
    // -500000 and 19 samples. A duration of 5000000 still admits the sample exactly at that time,
    // so 6 samples or 4800 frames are copied.
    const Case cases[] = {
        {"10000000", "0", "0", Times(10000000, 24), 0, kFrames},
        {"0", "20000000", "0", Times(0, 4), 16000, kFrames},
        // A seek between samples starts at the sample before, whose time falls below.
        {"0", "5500000", "", Times(-500000, 19), 4000, kFrames},
        {"10000000", "20000000", "", Times(10000000, 4), 16000, kFrames},
        // Each stream stops at its first sample more than the duration after from.
        {"0", "0", "5000000", Times(0, 6), 0, 4800},
        {"0", "10000000", "5000000", Times(0, 6), 8000, 12800},
        // Not a number, zero or negative: no limit.
        {"x", "y", "z", Times(0, 24), 0, kFrames},
        {"0", "0", "-5", Times(0, 24), 0, kFrames},
        // From beyond the end: nothing.
        {"0", "30000000", "10000000", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.offset) + " " + c.from + " " + c.duration);
        host_.delivered.clear();
        // The first row starts the external. Later rows replace the reader and the writer, since
        // the last copy has moved the one and finalised the other; the processor is kept.
        if (!started_) {
            Prepare();
        } else {
            Ok("pravexDeleteWriter", {out_});
            Ok("pravexDeleteReader", {in_});
            Ok("pravexCreateReader", {in_});
            BeginPcmWriter(out_);
        }
        EXPECT_EQ(Ok("pravexTranscode", {in_, out_, processor_, c.offset, c.from, c.duration}), "");
        EXPECT_EQ(Progress(), c.times);
        EXPECT_EQ(Finished(), Range(c.first_frame, c.end_frame));
    }
}

TEST_F(TranscodeTest, EightBitStereoIsCopiedAsIs) {
    Start();
    // 11028 frames, three more than one second, so that the copy ends in a short sample.
    std::string data = Frames(11025 + 3, 2, 8);
    std::string in = WriteWav("eight.wav", data, 11025, 2, 8);
    Ok("pravexCreateReader", {in});
    std::string native = Ok("pravexReaderStreamGetNativeMediaType", {in, "1"});
    EXPECT_EQ(Ok("pravexMediaTypeGetAttribute", {native, "audio block alignment"}), "2");
    EXPECT_EQ(Ok("pravexMediaTypeGetAttribute", {native, "audio bits per sample"}), "8");
    Ok("pravexCreateWriter", {out_});
    // The reader's own type is handed to the writer unchanged, which carries the 8 bits and both
    // channels over.
    EXPECT_EQ(Ok("pravexAddStreamToWriter", {out_, native}), "0");
    EXPECT_EQ(Ok("pravexWriterStreamSetInputMediaType", {out_, "1", native}), "true");
    EXPECT_EQ(Ok("pravexWriterBeginWriting", {out_}), "");
    processor_ = Ok("pravexCreateVideoProcessor", {});
    EXPECT_EQ(Ok("pravexTranscode", {in, out_, processor_}), "");
    // Samples of 1102 frames: the eleventh is the remaining 8.
    EXPECT_EQ(host_.delivered.size(), 11u);
    // The eleventh sample starts at frame 11020, and 11020 / 11025 s is 9995464.85 units, rounded
    // down.
    EXPECT_EQ(host_.delivered.back().arguments, std::vector<std::string>{"9995464"});
    EXPECT_EQ(Ok("pravexWriterFinalizeWriting", {out_}), "");
    EXPECT_EQ(ReadFile(out_), Wav(data, 11025, 2, 8));
}

TEST(PravexStandinFaults, WordsNameTheFailures) {
    StandinFaults faults =
        StandinFaultsParse("read-fails-after=3,tick-fails,bogus,write-fails-after=0,count-fails");
    EXPECT_EQ(faults.read_fails_after, 3);
    EXPECT_EQ(faults.write_fails_after, 0);
    EXPECT_EQ(faults.tick_after, -1);
    EXPECT_TRUE(faults.tick_fails);
    EXPECT_TRUE(faults.count_fails);
    EXPECT_FALSE(faults.thread_fails);
    StandinFaults none = StandinFaultsParse("");
    EXPECT_EQ(none.read_fails_after, -1);
    EXPECT_FALSE(none.startup_fails || none.end_of_segment_fails || none.media_type_fails);
}

TEST_F(TranscodeTest, TheCommandChecksWhatItIsGivenInOrder) {
    Prepare();
    std::string other = Path("other.wav");
    EXPECT_EQ(Fails("pravexTranscode", {in_, other, processor_}), "Writer not created for url");
    Ok("pravexCreateWriter", {other});
    EXPECT_EQ(Fails("pravexTranscode", {in_, other, processor_}), "Writer has no streams added");
    // Both the reader's path and the processor's id are wrong, and the reader's error wins, so it
    // is looked up first.
    EXPECT_EQ(Fails("pravexTranscode", {Path("never.wav"), out_, "99"}),
              "Reader does not exist for url");
    EXPECT_EQ(Fails("pravexTranscode", {in_, out_, "99"}), "Video processor not created for id");
    // With no calling object there is nobody to send progress to. The command answers with a text,
    // and nothing has been copied by then, as the empty data below shows.
    host_.me = nullptr;
    EXPECT_EQ(Ok("pravexTranscode", {in_, out_, processor_}), "could not get callback object");
    EXPECT_TRUE(host_.delivered.empty());
    EXPECT_EQ(Finished(), "");
}

TEST_F(TranscodeTest, AWorkerThatCannotStartIsAnAnswer) {
    s_faults.thread_fails = true;
    Prepare();
    EXPECT_EQ(Ok("pravexTranscode", {in_, out_, processor_}), "could not start the worker");
    EXPECT_TRUE(host_.delivered.empty());
    // The host's wait was never entered. Waiting for a worker that does not exist would not end.
    EXPECT_EQ(host_.wait_runs, 0u);
}

TEST_F(TranscodeTest, FailuresWhileCopyingEndItQuietlyKeepingWhatWasWritten) {
    struct Case {
        const char* name;
        StandinFaults faults;
        size_t messages;
        uint32_t samples_kept;
    };
    // A count of n lets n calls through: three reads succeed and the fourth fails. In each row the
    // command still answers with the empty text, so the messages and the file are the only trace
    // of where the copy stopped.
    StandinFaults read, write, tick, segment, count;
    read.read_fails_after = 3;
    write.write_fails_after = 5;
    tick.tick_after = 2;
    tick.tick_fails = true;
    segment.end_of_segment_fails = true;
    count.count_fails = true;
    const Case cases[] = {
        {"a read", read, 3, 3},
        // The refused sample was announced before it was refused.
        {"a write", write, 6, 5},
        {"a stream tick", tick, 2, 2},
        {"the end of segment", segment, 24, 24},
        {"a reader without a stream count", count, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_faults = c.faults;
        host_.delivered.clear();
        // The faults go in when the platform is made, so each row initialises the external anew
        // and finalises it at its end.
        Prepare();
        EXPECT_EQ(Ok("pravexTranscode", {in_, out_, processor_}), "");
        EXPECT_EQ(host_.delivered.size(), c.messages);
        s_faults = StandinFaults();
        // A sample is 800 frames, but 24 of them would be 19200, more than the 18800 there are, so
        // the end is capped.
        EXPECT_EQ(Finished(), Range(0, std::min(kFrames, c.samples_kept * 800)));
        QVExternalFinalize();
        started_ = false;
    }
}

TEST_F(TranscodeTest, AStreamTickReachesTheWriterAndTheCopyGoesOn) {
    // Unlike the failing tick of the test above, this one is accepted. It sends no message of its
    // own and takes the place of no sample, so times and data equal those of a plain copy.
    s_faults.tick_after = 4;
    Prepare();
    EXPECT_EQ(Ok("pravexTranscode", {in_, out_, processor_}), "");
    EXPECT_EQ(Progress(), Times(0, 24));
    EXPECT_EQ(Finished(), data_);
}

TEST_F(TranscodeTest, DeletingTheRegistryEntriesMidwayDisturbsNothing) {
    ReaderScript script;
    script.majors = {kAudioMajorType};
    for (int i = 0; i < 6; ++i)
        script.reads.push_back({0, 0, i * 1000000LL, true});
    script.reads.push_back({0, kReadEndOfStream, 0, false});
    std::mutex mutex;
    std::condition_variable changed;
    bool deleted = false;
    // On the worker: have the engine thread delete everything, and wait until it has.
    script.hook_before = 3;
    // Runs on the worker, inside the third read, while the test thread is in pravexTranscode. The
    // test can end only if that command lets posted work run while it waits for the worker.
    script.hook = [&] {
        // The host takes a plain function and a context pointer. A lambda without captures
        // converts to the one, and the std::function travels as the other.
        auto run = [](void* context) { (*static_cast<std::function<void()>*>(context))(); };
        // The host holds only its address. Being static, it still exists if the hook returns while
        // the engine thread is just leaving the call.
        static std::function<void()> deletes;
        deletes = [&] {
            Ok("pravexDeleteReader", {"scripted:one"});
            Ok("pravexDeleteWriter", {out_});
            Ok("pravexDeleteVideoProcessor", {processor_});
            // The flag changes under the mutex the waiter checks it with, so the wake-up cannot
            // fall between the check and the wait.
            std::lock_guard<std::mutex> hold(mutex);
            deleted = true;
            changed.notify_all();
        };
        EXPECT_EQ(host_.Dispatch(run, &deletes,
                                 kQVExternalDispatchPost | kQVExternalDispatchOrdinaryQueue),
                  0u);
        std::unique_lock<std::mutex> hold(mutex);
        changed.wait(hold, [&] { return deleted; });
    };
    s_script = &script;
    Prepare();
    Ok("pravexCreateReader", {"scripted:one"});
    EXPECT_EQ(Ok("pravexTranscode", {"scripted:one", out_, processor_}), "");
    EXPECT_TRUE(deleted);
    // Reads 3 to 6 come after the deletes and still arrive, so the running copy keeps its reader,
    // writer and processor alive without the registries.
    EXPECT_EQ(Progress(), Times(0, 6));
    EXPECT_EQ(Fails("pravexWriterFinalizeWriting", {out_}), "Writer not created for url");
}

// A sample of the first and of the last of 256 streams, then the end of each.
std::vector<ScriptedRead> Reads256() {
    // 258 reads in all: two samples and 256 ends. The test expects each of them to be consumed.
    std::vector<ScriptedRead> reads = {{0, 0, 1, true}, {255, 0, 2, true}};
    for (uint32_t stream = 0; stream < 256; ++stream)
        reads.push_back({stream, kReadEndOfStream, 0, false});
    return reads;
}

TEST_F(TranscodeTest, StreamsGoToTheLowestWriterStreamOfTheirKind) {
    const MediaGuid audio = kAudioMajorType;
    const MediaGuid video = kVideoMajorType;
    struct Case {
        const char* name;
        std::vector<MediaGuid> majors;
        std::vector<bool> selected;
        std::vector<ScriptedRead> reads;
        bool video_writer;
        std::vector<std::string> times;
        size_t reads_done;
    };
    // times lists the samples that reached the writer and reads_done where the copy stopped. In
    // the row without a major type the sample at 9 is read and dropped, and the end of stream 0
    // alone finishes the copy at the third read. In the row without streams nothing is read,
    // although the script has a sample.
    const Case cases[] = {
        {"two audio streams into one",
         {audio, audio},
         {},
         {{0, 0, 0, true},
          {1, 0, 5, true},
          {0, kReadEndOfStream, 0, false},
          {1, 0, 6, true},
          {1, kReadEndOfStream, 0, false}},
         false,
         {"0", "5", "6"},
         5},
        // Audio read and dropped; its end is not counted, the video's ends the copy.
        {"audio dropped before a video writer",
         {audio, video},
         {},
         {{0, 0, 0, true},
          {1, 0, 1, true},
          {0, kReadEndOfStream, 0, false},
          {1, 0, 2, true},
          {1, kReadEndOfStream, 0, false}},
         true,
         {"1", "2"},
         5},
        // Deselected and unwritten streams never end, and the copy does not wait for them.
        {"a deselected stream",
         {audio, audio},
         {true, false},
         {{0, 0, 0, true}, {0, kReadEndOfStream, 0, false}},
         false,
         {"0"},
         2},
        {"a stream of no major type",
         {audio, MediaGuid{}},
         {},
         {{1, 0, 9, true}, {0, 0, 3, true}, {0, kReadEndOfStream, 0, false}},
         false,
         {"3"},
         3},
        // One stream's repeated ends count as many as there are streams.
        {"repeated ends of one stream",
         {audio, audio},
         {},
         {{0, kReadEndOfStream, 0, false}, {0, kReadEndOfStream, 0, false}},
         false,
         {},
         2},
        {"no stream at all", {}, {}, {{0, 0, 0, true}}, false, {}, 0},
        // A count kept in 8 bits would make 256 streams none.
        {"256 streams", std::vector<MediaGuid>(256, audio), {}, Reads256(), false, {"1", "2"}, 258},
    };
    Start();
    processor_ = Ok("pravexCreateVideoProcessor", {});
    // The row with a video writer sends its samples through the processor, which refuses them
    // until both types are set.
    Ok("pravexVideoProcessorSetInputMediaType",
       {processor_, VideoType("video format RGB32", "2,1")});
    Ok("pravexVideoProcessorSetOutputMediaType",
       {processor_, VideoType("video format RGB32", "2,1")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderScript script;
        script.majors = c.majors;
        script.selected = c.selected;
        script.reads = c.reads;
        // The script lives for one round. Its reader is deleted at the round's end, and the next
        // round points s_script at a new one.
        s_script = &script;
        host_.delivered.clear();
        Ok("pravexCreateWriter", {out_});
        if (c.video_writer)
            EXPECT_EQ(Ok("pravexAddStreamToWriter", {out_, VideoType("video format RGB32", "2,1")}),
                      "0");
        else
            EXPECT_EQ(Ok("pravexAddStreamToWriter", {out_, PcmType(8000, 1, 16)}), "0");
        EXPECT_EQ(Ok("pravexWriterBeginWriting", {out_}), "");
        Ok("pravexCreateReader", {"scripted:"});
        EXPECT_EQ(Ok("pravexTranscode", {"scripted:", out_, processor_}), "");
        EXPECT_EQ(Progress(), c.times);
        EXPECT_EQ(script.reads_done, c.reads_done);
        Ok("pravexDeleteReader", {"scripted:"});
        Ok("pravexDeleteWriter", {out_});
    }
}

TEST_F(TranscodeTest, TheWorkerReadsInAnApartmentOfItsOwn) {
    ReaderScript script;
    script.majors = {kAudioMajorType};
    script.reads = {{0, 0, 0, true}, {0, kReadEndOfStream, 0, false}};
    s_script = &script;
    {
        std::lock_guard<std::mutex> hold(s_apartments.mutex);
        s_apartments.entered.clear();
        s_apartments.left.clear();
        s_apartments.readers.clear();
    }
    Prepare();
    Ok("pravexCreateReader", {"scripted:"});
    EXPECT_EQ(Ok("pravexTranscode", {"scripted:", out_, processor_}), "");
    std::lock_guard<std::mutex> hold(s_apartments.mutex);
    // An ASSERT, since entry 0 is used below. One entry means that one thread entered, once.
    ASSERT_EQ(s_apartments.entered.size(), 1u);
    EXPECT_NE(s_apartments.entered[0], std::this_thread::get_id());
    // The same thread left, once. Entering and leaving have to pair on one thread, as they do for
    // COM apartments.
    EXPECT_EQ(s_apartments.left, s_apartments.entered);
    // One entry per scripted read, each by the thread that entered, so no read is made from the
    // calling thread.
    EXPECT_EQ(s_apartments.readers,
              std::vector<std::thread::id>(script.reads.size(), s_apartments.entered[0]));
}

TEST_F(TranscodeTest, TheReadersTotalShortensTheDuration) {
    ReaderScript script;
    script.majors = {kAudioMajorType};
    script.duration = 25;
    for (int64_t time : {0, 10, 20, 25, 26, 30})
        script.reads.push_back({0, 0, time, true});
    s_script = &script;
    Prepare();
    Ok("pravexCreateReader", {"scripted:"});
    // Past the total, not the asked duration.
    EXPECT_EQ(Ok("pravexTranscode", {"scripted:", out_, processor_, "0", "0", "100"}), "");
    EXPECT_EQ(Progress(), (std::vector<std::string>{"0", "10", "20", "25"}));
    // The script starts at -1, so this shows that the copy seeks even when from is 0.
    EXPECT_EQ(script.seeked, 0);
    // Near the largest from the unlimited duration still exceeds the total, so the limit is
    // the total less from, whatever the reader delivers after its seek.
    host_.delivered.clear();
    // The same reader delivers its script from the start again.
    script.reads_done = 0;
    EXPECT_EQ(
        Ok("pravexTranscode", {"scripted:", out_, processor_, "0", "9223372036854775000", "0"}),
        "");
    EXPECT_EQ(script.seeked, 9223372036854775000LL);
    // The limit is 25 - 9223372036854775000 = -9223372036854774975. The fourth sample meets it
    // exactly, and the one at 26 is one beyond. The sums stay within 64 bits because from is taken
    // away, not added to a duration.
    EXPECT_EQ(Progress(),
              (std::vector<std::string>{"-9223372036854775000", "-9223372036854774990",
                                        "-9223372036854774980", "-9223372036854774975"}));
}

TEST_F(TranscodeTest, VideoSamplesPassThroughTheProcessor) {
    ReaderScript script;
    script.majors = {kVideoMajorType};
    // The tick carries a time but no sample. It must reach neither the processor nor the progress
    // messages.
    script.reads = {{0, 0, 0, true},
                    {0, kReadStreamTick, 333, false},
                    {0, 0, 400000, true},
                    {0, kReadEndOfStream, 0, false}};
    s_script = &script;
    Start();
    processor_ = Ok("pravexCreateVideoProcessor", {});
    Ok("pravexCreateWriter", {out_});
    Ok("pravexAddStreamToWriter", {out_, VideoType("video format RGB32", "2,1")});
    Ok("pravexWriterBeginWriting", {out_});
    Ok("pravexCreateReader", {"scripted:"});
    // A processor without types refuses the first sample: the copy ends there.
    EXPECT_EQ(Ok("pravexTranscode", {"scripted:", out_, processor_, "7"}), "");
    // The time, 0 plus the offset 7, is announced before the processor sees the sample, so the
    // message arrives although nothing is written.
    EXPECT_EQ(Progress(), std::vector<std::string>{"7"});
    EXPECT_EQ(script.reads_done, 1u);

    Ok("pravexVideoProcessorSetInputMediaType",
       {processor_, VideoType("video format RGB32", "2,1")});
    Ok("pravexVideoProcessorSetOutputMediaType",
       {processor_, VideoType("video format RGB32", "2,1")});
    host_.delivered.clear();
    script.reads_done = 0;
    EXPECT_EQ(Ok("pravexTranscode", {"scripted:", out_, processor_, "7"}), "");
    // Sample times 0 and 400000 plus the offset of 7. The tick at 333 is absent, yet all four
    // reads were made.
    EXPECT_EQ(Progress(), (std::vector<std::string>{"7", "400007"}));
    EXPECT_EQ(script.reads_done, 4u);
}

TEST_F(TranscodeTest, ADurationThePlatformCannotTellIsZeroAndNoLimit) {
    ReaderScript script;
    script.majors = {kAudioMajorType};
    // The second sample lies 9000 s in. If the unknown duration counted as a total of 0, even the
    // sample at 5 would be past the limit.
    script.reads = {{0, 0, 5, true}, {0, 0, 90000000000, true}, {0, kReadEndOfStream, 0, false}};
    s_script = &script;
    Prepare();
    Ok("pravexCreateReader", {"scripted:"});
    EXPECT_EQ(Ok("pravexReaderDuration", {"scripted:"}), "0");
    EXPECT_EQ(Ok("pravexTranscode", {"scripted:", out_, processor_}), "");
    EXPECT_EQ(Progress(), (std::vector<std::string>{"5", "90000000000"}));
}

TEST_F(TranscodeTest, AReaderWhoseNativeTypeFailsCopiesNothing) {
    ReaderScript script;
    script.majors = {kAudioMajorType};
    script.native_fails = true;
    script.reads = {{0, 0, 0, true}};
    s_script = &script;
    Prepare();
    Ok("pravexCreateReader", {"scripted:"});
    // The native types are asked for before the first read. The failure comes back as an answer,
    // and the scripted sample is left unread.
    EXPECT_EQ(Ok("pravexTranscode", {"scripted:", out_, processor_}),
              "failed to get native media type");
    EXPECT_EQ(script.reads_done, 0u);
}

}  // namespace
