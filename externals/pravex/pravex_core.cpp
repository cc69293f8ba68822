// The handlers' routines: registry lookups, the platform calls, and the answers scripts see.
#include "externals/pravex/pravex_core.h"

#include <cinttypes>
#include <cstdio>

#include "externals/pravex/media_tables.h"
#include "externals/sdk/xj.h"

namespace pravex {

// Carries out script requests on readers, writers, media types and video processors by looking
// objects up in the registries of PravexState and calling the framework through them. Readers and
// writers are found by path, media types and processors by an id from a counter, so a script must
// create an object before it can name it. A failed lookup raises an error and returns null, and
// the calling routine then answers 0, false or an empty text. Attribute names go through the
// lookup tables, which decide how a value's text is read and written.
PravexState::~PravexState() {
    // The objects go before the framework that made them.
    readers.clear();
    writers.clear();
    writer_streams.clear();
    media_types.clear();
    video_processors.clear();
}

// Decodes one code point per round and appends it as one or two UTF-16 units. On false, r_path may
// already hold the units decoded before the bad byte, so callers must not use it then.
bool PravexPathToUtf16(const std::string& path, std::u16string& r_path) {
    r_path.clear();
    size_t i = 0;
    while (i < path.size()) {
        auto byte = static_cast<unsigned char>(path[i]);
        uint32_t code = 0;
        // Number of continuation bytes that must follow the lead byte, 0 to 3; it also picks the
        // entry of kLeast below.
        size_t extra = 0;
        if (byte < 0x80) {
            code = byte;
        } else if ((byte & 0xE0) == 0xC0) {
            // The mask keeps the payload bits of the lead byte. For C3 A9 that is 3, and the
            // continuation byte makes it 3 << 6 | 0x29 = 0xE9.
            code = byte & 0x1F;
            extra = 1;
        } else if ((byte & 0xF0) == 0xE0) {
            code = byte & 0x0F;
            extra = 2;
        } else if ((byte & 0xF8) == 0xF0) {
            code = byte & 0x07;
            extra = 3;
        } else {
            // A continuation byte with no lead before it (0x80 to 0xBF) and bytes from 0xF8 up
            // land here.
            return false;
        }
        // The last continuation byte sits at i + extra and has to lie inside the path, or the loop
        // below would read past a sequence cut short at the end.
        if (extra != 0 && i + extra >= path.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(path[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // Refuses a code point written with more bytes than it needs (C0 80 decodes to 0, below
        // the 0x80 that two bytes must reach), values past the Unicode range, and surrogate
        // halves, which are no characters by themselves.
        if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code >= 0x10000) {
            // Splits the code point into a surrogate pair. U+1F600 leaves 0xF600, whose upper ten
            // bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            code -= 0x10000;
            r_path.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            r_path.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            r_path.push_back(static_cast<char16_t>(code));
        }
        i += extra + 1;
    }
    return true;
}

namespace {

std::string Format64(int64_t value) {
    // The longest result has 20 characters with its sign, so it fits with the terminating zero.
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    return text;
}

// A new id from a counter; 0 (no object) once the counter can give no more.
int32_t NextId(int32_t& counter) {
    // The counter stops at INT32_MAX instead of wrapping. Ids start at 1 and are not handed out
    // again after a delete, so an old id cannot come to mean a newer object.
    if (counter == INT32_MAX) return 0;
    return ++counter;
}

// Gives the type an id that scripts can use. The registry entry lasts until pravexDeleteMediaType
// or the end of the state, and asking for the same type twice makes two ids. When the ids run out
// nothing is stored and the answer is 0.
int32_t RegisterMediaType(PravexState& state, const MediaTypeRef& type) {
    int32_t id = NextId(state.last_media_type_id);
    if (id != 0) state.media_types[id] = type;
    return id;
}

// The 1-based script index as the platform numbers it, without a range check.
uint32_t PlatformIndex(int32_t index) {
    // Script index 1 becomes 0. The subtraction is unsigned, so 0 wraps to 4294967295 and it is
    // left to the platform call to refuse an index it doesn't know.
    return static_cast<uint32_t>(index) - 1u;
}

// The path must match byte for byte the one given at creation; another spelling of the same file
// is another key. Raising does not leave the function, so callers have to test for null and
// return.
SourceReaderRef FindReader(PravexState& state, const char* path) {
    auto found = state.readers.find(path);
    if (found != state.readers.end()) return found->second;
    XJExceptionRaise("Reader does not exist for url");
    return nullptr;
}

SinkWriterRef FindWriter(PravexState& state, const char* path) {
    auto found = state.writers.find(path);
    if (found != state.writers.end()) return found->second;
    XJExceptionRaise("Writer not created for url");
    return nullptr;
}

// Raises for an id that was never given out, was deleted, or is the 0 that stands for no object.
MediaTypeRef FindMediaType(PravexState& state, int32_t id) {
    auto found = state.media_types.find(id);
    if (found != state.media_types.end()) return found->second;
    XJExceptionRaise("Media type not created for id");
    return nullptr;
}

VideoProcessorRef FindProcessor(PravexState& state, int32_t id) {
    auto found = state.video_processors.find(id);
    if (found != state.video_processors.end()) return found->second;
    XJExceptionRaise("Video processor not created for id");
    return nullptr;
}

}  // namespace

// ---- Readers ----

void pravexCreateReader(PravexState& state, const char* path) {
    // Checked before the platform is called, so a second create for the same path leaves the
    // existing reader and its position alone.
    if (state.readers.count(path) != 0) {
        XJExceptionRaise("Reader already created for url");
        return;
    }
    std::u16string wide;
    SourceReaderRef reader;
    // A path that is not UTF-8, a failing platform call and a null result all end in the same
    // error. The conversion comes first, so the platform never sees a half-decoded path.
    if (!PravexPathToUtf16(path, wide) ||
        !Succeeded(state.platform->CreateSourceReader(wide, &reader)) || reader == nullptr) {
        XJExceptionRaise("Could not create reader");
        return;
    }
    // Stored only after creation has succeeded, so a registry entry always holds a reader and a
    // failed path can be tried again.
    state.readers[path] = reader;
}

void pravexDeleteReader(PravexState& state, const char* path) {
    if (state.readers.erase(path) == 0) XJExceptionRaise("Reader not created for url");
}

int32_t pravexReaderNumberOfStreams(PravexState& state, const char* path) {
    SourceReaderRef reader = FindReader(state, path);
    if (reader == nullptr) return 0;
    uint32_t count = 0;
    // A platform failure answers 0 without raising, the same number as after a failed lookup; the
    // pending error tells the two apart.
    if (!Succeeded(reader->GetStreamDescriptorCount(&count))) return 0;
    return static_cast<int32_t>(count);
}

bool pravexReaderStreamIsSelected(PravexState& state, const char* path, int32_t index) {
    SourceReaderRef reader = FindReader(state, path);
    if (reader == nullptr) return false;
    bool selected = false;
    // Here a platform failure is raised, because false would otherwise read as a stream that is
    // not selected.
    if (!Succeeded(reader->GetStreamSelection(PlatformIndex(index), &selected))) {
        XJExceptionRaise("Stream index not found for reader");
        return false;
    }
    return selected;
}

void pravexReaderSetStreamSelection(PravexState& state, const char* path, int32_t index,
                                    bool selected) {
    SourceReaderRef reader = FindReader(state, path);
    if (reader == nullptr) return;
    if (!Succeeded(reader->SetStreamSelection(PlatformIndex(index), selected)))
        XJExceptionRaise("Stream index not found for reader");
}

// Asks for type 0, the first native type the stream offers, and registers it under a new id. 0
// means that no type was obtained or no id was left.
int32_t pravexReaderStreamGetNativeMediaType(PravexState& state, const char* path, int32_t index) {
    SourceReaderRef reader = FindReader(state, path);
    if (reader == nullptr) return 0;
    MediaTypeRef type;
    if (!Succeeded(reader->GetNativeMediaType(PlatformIndex(index), 0, &type)) || type == nullptr)
        return 0;
    return RegisterMediaType(state, type);
}

bool pravexReaderStreamSetCurrentMediaType(PravexState& state, const char* path, int32_t index,
                                           int32_t media_type_id) {
    SourceReaderRef reader = FindReader(state, path);
    if (reader == nullptr) return false;
    // Looked up after the reader, so with both missing only the reader's error is raised.
    MediaTypeRef type = FindMediaType(state, media_type_id);
    if (type == nullptr) return false;
    // A type the platform refuses gives false with no error raised; an unknown path or id raises.
    return Succeeded(reader->SetCurrentMediaType(PlatformIndex(index), type));
}

int32_t pravexReaderStreamGetCurrentMediaType(PravexState& state, const char* path, int32_t index) {
    SourceReaderRef reader = FindReader(state, path);
    if (reader == nullptr) return 0;
    MediaTypeRef type;
    if (!Succeeded(reader->GetCurrentMediaType(PlatformIndex(index), &type)) || type == nullptr)
        return 0;
    return RegisterMediaType(state, type);
}

// The platform's 64-bit count as decimal text. An unknown path gives an empty text with an error
// pending, while a platform that cannot tell the duration gives "0" and no error.
std::string pravexReaderDuration(PravexState& state, const char* path) {
    SourceReaderRef reader = FindReader(state, path);
    if (reader == nullptr) return "";
    int64_t duration = 0;
    if (!Succeeded(reader->GetDuration(&duration))) return "0";
    return Format64(duration);
}

// ---- Writers ----

void pravexCreateWriter(PravexState& state, const char* path) {
    // Must come before the platform call: creating a sink writer may truncate the file at that
    // path, which a live writer would still be using.
    if (state.writers.count(path) != 0) {
        XJExceptionRaise("Writer already created for url");
        return;
    }
    std::u16string wide;
    SinkWriterRef writer;
    if (!PravexPathToUtf16(path, wide) ||
        !Succeeded(state.platform->CreateSinkWriter(wide, &writer)) || writer == nullptr) {
        XJExceptionRaise("Could not create writer");
        return;
    }
    state.writers[path] = writer;
}

void pravexDeleteWriter(PravexState& state, const char* path) {
    if (state.writers.erase(path) == 0) {
        XJExceptionRaise("Writer not created for url");
        return;
    }
    // The recorded streams go with the writer. Left behind, they would be taken for streams of the
    // next writer made for the same path.
    state.writer_streams.erase(path);
}

int32_t pravexAddStreamToWriter(PravexState& state, const char* path, int32_t media_type_id) {
    SinkWriterRef writer = FindWriter(state, path);
    if (writer == nullptr) return 0;
    MediaTypeRef type = FindMediaType(state, media_type_id);
    if (type == nullptr) return 0;
    uint32_t index = 0;
    if (!Succeeded(writer->AddStream(type, &index))) return 0;
    // The major type is read from the media type now and kept by value, so the record stays right
    // when the script later changes or deletes that type.
    MediaGuid major{};
    if (!Succeeded(type->GetMajorType(&major))) return 0;
    // Recorded under the platform's own index, without the shift that PlatformIndex makes.
    state.writer_streams[path][index] = major;
    return static_cast<int32_t>(index);
}

// Sets the format in which samples will be handed to the stream, as opposed to the stream's own
// type given when it was added.
bool pravexWriterStreamSetInputMediaType(PravexState& state, const char* path, int32_t index,
                                         int32_t media_type_id) {
    SinkWriterRef writer = FindWriter(state, path);
    if (writer == nullptr) return false;
    MediaTypeRef type = FindMediaType(state, media_type_id);
    if (type == nullptr) return false;
    return Succeeded(writer->SetInputMediaType(PlatformIndex(index), type));
}

// An empty text means success, but also follows a failed lookup, where the pending error tells the
// difference. A platform refusal comes back as text and raises nothing.
std::string pravexWriterBeginWriting(PravexState& state, const char* path) {
    SinkWriterRef writer = FindWriter(state, path);
    if (writer == nullptr) return "";
    return Succeeded(writer->BeginWriting()) ? "" : "failed to begin writing";
}

// Leaves the writer registered whether or not this succeeds; pravexDeleteWriter is still needed to
// free the path for a new writer.
std::string pravexWriterFinalizeWriting(PravexState& state, const char* path) {
    SinkWriterRef writer = FindWriter(state, path);
    if (writer == nullptr) return "";
    return Succeeded(writer->Finalize()) ? "" : "failed to finalize writing";
}

// ---- Media types ----

int32_t pravexCreateMediaType(PravexState& state) {
    MediaTypeRef type;
    if (!Succeeded(state.platform->CreateMediaType(&type)) || type == nullptr) return 0;
    return RegisterMediaType(state, type);
}

void pravexDeleteMediaType(PravexState& state, int32_t media_type_id) {
    // Removes the registry's reference and makes the id unknown to later lookups.
    if (state.media_types.erase(media_type_id) == 0)
        XJExceptionRaise("Media type not created for id");
}

// The attribute's table row decides how the value's text is read and which setter stores it. A
// value that cannot be read as a GUID name or a pair raises its own error and leaves the type
// unchanged.
void pravexMediaTypeSetAttribute(PravexState& state, int32_t media_type_id, const char* attribute,
                                 const char* value) {
    MediaTypeRef type = FindMediaType(state, media_type_id);
    if (type == nullptr) return;
    const AttributeRow* row = FindAttribute(attribute);
    if (row == nullptr) {
        XJExceptionRaise("Attribute not found");
        return;
    }
    Status status = kOk;
    switch (row->kind) {
        case ValueKind::kUnsigned:
            status = type->SetUINT32(row->key, ReadUnsigned(value));
            break;
        case ValueKind::kBoolean:
            // Booleans are stored as the 32-bit numbers 1 and 0, so the getter has to look at the
            // row's kind to tell them from plain numbers.
            status = type->SetUINT32(row->key, ReadBoolean(value) ? 1 : 0);
            break;
        case ValueKind::kGuidName: {
            std::optional<MediaGuid> guid = FindGuidByName(value);
            if (!guid) {
                XJExceptionRaise("value is not a valid GUID name");
                return;
            }
            status = type->SetGUID(row->key, *guid);
            break;
        }
        case ValueKind::kPair: {
            std::optional<uint64_t> pair = ReadPair(value);
            if (!pair) {
                XJExceptionRaise("value must be two integers separated by a comma");
                return;
            }
            status = type->SetUINT64(row->key, *pair);
            break;
        }
    }
    // Reached by each kind once its setter has run; this is where a refusal by the platform
    // becomes an error.
    if (!Succeeded(status)) XJExceptionRaise("setting attribute failed");
}

// The reverse of the setter, using the same table row to choose the platform getter and the text
// form. Each case returns on success.
std::string pravexMediaTypeGetAttribute(PravexState& state, int32_t media_type_id,
                                        const char* attribute) {
    MediaTypeRef type = FindMediaType(state, media_type_id);
    if (type == nullptr) return "";
    const AttributeRow* row = FindAttribute(attribute);
    if (row == nullptr) {
        XJExceptionRaise("Attribute not found");
        return "";
    }
    switch (row->kind) {
        case ValueKind::kUnsigned:
        case ValueKind::kBoolean: {
            uint32_t number = 0;
            // A failed read breaks out of the switch to the shared error at the end, here and in
            // the other cases. That covers an attribute that was never set.
            if (!Succeeded(type->GetUINT32(row->key, &number))) break;
            if (row->kind == ValueKind::kBoolean) return number != 0 ? "true" : "false";
            char text[16];
            std::snprintf(text, sizeof text, "%u", number);
            return text;
        }
        case ValueKind::kGuidName: {
            MediaGuid guid{};
            if (!Succeeded(type->GetGUID(row->key, &guid))) break;
            const char* name = FindGuidName(guid);
            // The type may hold a GUID that has no name in the table, and such a value cannot be
            // shown to the script.
            if (name == nullptr) {
                XJExceptionRaise("value is not a valid GUID name");
                return "";
            }
            return name;
        }
        case ValueKind::kPair: {
            uint64_t pair = 0;
            if (!Succeeded(type->GetUINT64(row->key, &pair))) break;
            return WritePair(pair);
        }
    }
    XJExceptionRaise("getting attribute failed");
    return "";
}

// ---- The video processor ----

int32_t pravexCreateVideoProcessor(PravexState& state) {
    VideoProcessorRef processor;
    if (!Succeeded(state.platform->CreateVideoProcessor(&processor)) || processor == nullptr)
        return 0;
    int32_t id = NextId(state.last_video_processor_id);
    // With no id left the processor is not stored, so it is released on return and the script gets
    // 0.
    if (id != 0) state.video_processors[id] = processor;
    return id;
}

void pravexDeleteVideoProcessor(PravexState& state, int32_t processor_id) {
    if (state.video_processors.erase(processor_id) == 0)
        XJExceptionRaise("Video processor not created for id");
}

namespace {

// Gets the transform side of a processor, where the media types are set. The callers ask for it
// anew each time instead of keeping it in the registry.
VideoTransformRef TransformOf(const VideoProcessorRef& processor) {
    VideoTransformRef transform;
    if (!Succeeded(processor->QueryTransform(&transform))) return nullptr;
    return transform;
}

// Chooses the question that ProcessorMediaType puts to the transform, so the three getters share
// their lookups and the registration.
enum class TypeAsked : uint8_t { kInputAvailable, kOutputAvailable, kOutputCurrent };

// Works on stream 0 of the transform. The index is used for the two available lists and ignored
// for kOutputCurrent. An index past the end of a list gives 0 with no error raised, so a script
// can count up from 1 until it gets 0.
int32_t ProcessorMediaType(PravexState& state, int32_t processor_id, TypeAsked asked,
                           int32_t index) {
    VideoProcessorRef processor = FindProcessor(state, processor_id);
    if (processor == nullptr) return 0;
    VideoTransformRef transform = TransformOf(processor);
    if (transform == nullptr) return 0;
    MediaTypeRef type;
    Status status = asked == TypeAsked::kInputAvailable
                        ? transform->GetInputAvailableType(0, PlatformIndex(index), &type)
                    : asked == TypeAsked::kOutputAvailable
                        ? transform->GetOutputAvailableType(0, PlatformIndex(index), &type)
                        : transform->GetOutputCurrentType(0, &type);
    if (!Succeeded(status) || type == nullptr) return 0;
    return RegisterMediaType(state, type);
}

// Finds the media type only after the transform was obtained, so an unknown type id raises nothing
// when there is no transform. The last argument of the setters is a flag word; 0 sets the type
// rather than only testing it.
bool ProcessorSetType(PravexState& state, int32_t processor_id, bool input, int32_t media_type_id) {
    VideoProcessorRef processor = FindProcessor(state, processor_id);
    if (processor == nullptr) return false;
    VideoTransformRef transform = TransformOf(processor);
    if (transform == nullptr) return false;
    MediaTypeRef type = FindMediaType(state, media_type_id);
    if (type == nullptr) return false;
    return Succeeded(input ? transform->SetInputType(0, type, 0)
                           : transform->SetOutputType(0, type, 0));
}

}  // namespace

int32_t pravexVideoProcessorGetOutputAvailableMediaType(PravexState& state, int32_t processor_id,
                                                        int32_t index) {
    return ProcessorMediaType(state, processor_id, TypeAsked::kOutputAvailable, index);
}

int32_t pravexVideoProcessorGetOutputMediaType(PravexState& state, int32_t processor_id) {
    return ProcessorMediaType(state, processor_id, TypeAsked::kOutputCurrent, 0);
}

bool pravexVideoProcessorSetOutputMediaType(PravexState& state, int32_t processor_id,
                                            int32_t media_type_id) {
    return ProcessorSetType(state, processor_id, false, media_type_id);
}

int32_t pravexVideoProcessorGetInputAvailableMediaType(PravexState& state, int32_t processor_id,
                                                       int32_t index) {
    return ProcessorMediaType(state, processor_id, TypeAsked::kInputAvailable, index);
}

bool pravexVideoProcessorSetInputMediaType(PravexState& state, int32_t processor_id,
                                           int32_t media_type_id) {
    return ProcessorSetType(state, processor_id, true, media_type_id);
}

// Passes the four edges on unchecked and leaves it to the platform to judge them. A refusal comes
// back as text, an unknown processor as a pending error with an empty text.
std::string pravexVideoProcessorSetDestinationRect(PravexState& state, int32_t processor_id,
                                                   int32_t left, int32_t top, int32_t right,
                                                   int32_t bottom) {
    VideoProcessorRef processor = FindProcessor(state, processor_id);
    if (processor == nullptr) return "";
    return Succeeded(processor->SetDestinationRectangle(left, top, right, bottom))
               ? ""
               : "failed to set destination rectangle";
}

std::string pravexVideoProcessorSetSourceRect(PravexState& state, int32_t processor_id,
                                              int32_t left, int32_t top, int32_t right,
                                              int32_t bottom) {
    VideoProcessorRef processor = FindProcessor(state, processor_id);
    if (processor == nullptr) return "";
    return Succeeded(processor->SetSourceRectangle(left, top, right, bottom))
               ? ""
               : "failed to set source rectangle";
}

}  // namespace pravex
