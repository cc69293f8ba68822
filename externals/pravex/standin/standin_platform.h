// The media framework as pravex relies on it, simulated over PCM WAV files: media types as
// attribute stores, a reader of one audio stream, a writer of WAV files, a video processor that
// passes frames through, and failures on demand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "externals/pravex/media_platform.h"

namespace pravex {

// What the stand-in does wrong when asked; -1 is never.
struct StandinFaults {
    // A reader's read fails once it has delivered this many samples.
    int64_t read_fails_after = -1;
    // A reader delivers one stream tick after this many samples.
    int64_t tick_after = -1;
    // A writer refuses a sample once it has taken this many.
    int64_t write_fails_after = -1;
    bool tick_fails = false;
    bool end_of_segment_fails = false;
    bool startup_fails = false;
    bool thread_fails = false;
    bool media_type_fails = false;
    bool rectangle_fails = false;
    // A reader whose presentation tells no stream count.
    bool count_fails = false;
};

// Words joined by commas: "read-fails-after=N", "tick-after=N", "write-fails-after=N",
// "tick-fails", "segment-fails", "startup-fails", "thread-fails", "media-type-fails",
// "rectangle-fails", "count-fails". Unknown words are ignored.
StandinFaults StandinFaultsParse(const std::string& text);

std::unique_ptr<MediaPlatform> StandinPlatformCreate(const StandinFaults& faults);

// A reader of WAV bytes held in memory; null when they are no PCM WAV file.
SourceReaderRef StandinWavReaderCreate(const std::string& bytes);

// A media type of the stand-in: an attribute store any platform object can be built from.
MediaTypeRef StandinMediaTypeCreate();

// A sample of the stand-in holding the bytes (one buffer) and its time; tests make video
// samples with it.
MediaSampleRef StandinSampleCreate(const std::string& bytes, int64_t time);
// The bytes of every buffer of a stand-in sample, and its time.
std::string StandinSampleBytes(const MediaSampleRef& sample);
int64_t StandinSampleTime(const MediaSampleRef& sample);

}  // namespace pravex
