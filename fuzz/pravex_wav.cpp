// The media external's stand-in reader over WAV bytes: its header, format and data chunks, and
// every sample it then delivers, with a seek into the middle.
#include <cstddef>
#include <cstdint>
#include <string>

#include "externals/pravex/standin/standin_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pravex;
    SourceReaderRef reader =
        StandinWavReaderCreate(std::string(reinterpret_cast<const char*>(data), size));
    if (reader == nullptr) return 0;
    int64_t duration = 0;
    if (Succeeded(reader->GetDuration(&duration))) (void)reader->SetCurrentPosition(duration / 2);
    for (int reads = 0; reads < 100000; ++reads) {
        uint32_t stream = 0;
        uint32_t flags = 0;
        int64_t time = 0;
        MediaSampleRef sample;
        if (!Succeeded(reader->ReadSample(kReaderAnyStream, 0, &stream, &flags, &time, &sample)) ||
            (flags & kReadEndOfStream) != 0)
            break;
    }
    return 0;
}
