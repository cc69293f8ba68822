// pravex's registries and the routines behind its handlers, over the media framework interface.
// Everything here runs on the engine thread except the transcoding worker.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "externals/pravex/media_platform.h"

namespace pravex {

// What the external holds between handler calls; made at initialisation, destroyed (releasing
// every object it holds) at finalisation.
struct PravexState {
    explicit PravexState(std::unique_ptr<MediaPlatform> media) : platform(std::move(media)) {}
    ~PravexState();

    std::unique_ptr<MediaPlatform> platform;
    // Keyed by the path's bytes as the script gave them.
    std::map<std::string, SourceReaderRef> readers;
    std::map<std::string, SinkWriterRef> writers;
    std::map<std::string, std::map<uint32_t, MediaGuid>> writer_streams;
    std::map<int32_t, MediaTypeRef> media_types;
    std::map<int32_t, VideoProcessorRef> video_processors;
    int32_t last_media_type_id = 0;
    int32_t last_video_processor_id = 0;
};

// UTF-8 to UTF-16; false for bytes that are no UTF-8.
bool PravexPathToUtf16(const std::string& path, std::u16string& r_path);

// The routines raise their errors as the pending error text; a routine that raised one answers
// a value the stub does not store.
void pravexCreateReader(PravexState& state, const char* path);
void pravexDeleteReader(PravexState& state, const char* path);
int32_t pravexReaderNumberOfStreams(PravexState& state, const char* path);
bool pravexReaderStreamIsSelected(PravexState& state, const char* path, int32_t index);
void pravexReaderSetStreamSelection(PravexState& state, const char* path, int32_t index,
                                    bool selected);
int32_t pravexReaderStreamGetNativeMediaType(PravexState& state, const char* path, int32_t index);
bool pravexReaderStreamSetCurrentMediaType(PravexState& state, const char* path, int32_t index,
                                           int32_t media_type_id);
int32_t pravexReaderStreamGetCurrentMediaType(PravexState& state, const char* path, int32_t index);
std::string pravexReaderDuration(PravexState& state, const char* path);

void pravexCreateWriter(PravexState& state, const char* path);
void pravexDeleteWriter(PravexState& state, const char* path);
int32_t pravexAddStreamToWriter(PravexState& state, const char* path, int32_t media_type_id);
bool pravexWriterStreamSetInputMediaType(PravexState& state, const char* path, int32_t index,
                                         int32_t media_type_id);
std::string pravexWriterBeginWriting(PravexState& state, const char* path);
std::string pravexWriterFinalizeWriting(PravexState& state, const char* path);

int32_t pravexCreateMediaType(PravexState& state);
void pravexDeleteMediaType(PravexState& state, int32_t media_type_id);
void pravexMediaTypeSetAttribute(PravexState& state, int32_t media_type_id, const char* attribute,
                                 const char* value);
std::string pravexMediaTypeGetAttribute(PravexState& state, int32_t media_type_id,
                                        const char* attribute);

int32_t pravexCreateVideoProcessor(PravexState& state);
void pravexDeleteVideoProcessor(PravexState& state, int32_t processor_id);
int32_t pravexVideoProcessorGetOutputAvailableMediaType(PravexState& state, int32_t processor_id,
                                                        int32_t index);
int32_t pravexVideoProcessorGetOutputMediaType(PravexState& state, int32_t processor_id);
bool pravexVideoProcessorSetOutputMediaType(PravexState& state, int32_t processor_id,
                                            int32_t media_type_id);
int32_t pravexVideoProcessorGetInputAvailableMediaType(PravexState& state, int32_t processor_id,
                                                       int32_t index);
bool pravexVideoProcessorSetInputMediaType(PravexState& state, int32_t processor_id,
                                           int32_t media_type_id);
std::string pravexVideoProcessorSetDestinationRect(PravexState& state, int32_t processor_id,
                                                   int32_t left, int32_t top, int32_t right,
                                                   int32_t bottom);
std::string pravexVideoProcessorSetSourceRect(PravexState& state, int32_t processor_id,
                                              int32_t left, int32_t top, int32_t right,
                                              int32_t bottom);

// Copies the reader into the writer on a worker thread while the engine keeps running, posting
// "pravexTranscoding" for every sample; empty when the copy ran.
std::string pravexTranscode(PravexState& state, const char* reader_path, const char* writer_path,
                            int32_t processor_id, const char* offset, const char* from,
                            const char* duration);

}  // namespace pravex
