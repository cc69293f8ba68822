// The media framework over Media Foundation: each object of the interface wraps one counted
// reference of the framework's own object and releases it when it goes.
#include <windows.h>
// The order matters: the framework's headers build on the COM and property headers.
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <mftransform.h>
#include <propvarutil.h>

#include <memory>

#include "externals/pravex/media_platform.h"
#include "externals/pravex/pravex_entry.h"

namespace pravex {

namespace {

// The video processor transform's class, which the mingw-w64 headers do not name.
const CLSID kVideoProcessorClass = {
    0x88753B26, 0x5B24, 0x49BD, {0xB2, 0xE7, 0x0C, 0x44, 0x5C, 0x78, 0xC9, 0x82}};

// AsGuid reads a MediaGuid in place as a GUID and FromGuid copies sizeof bytes between the two, so
// a difference in size has to stop the build.
static_assert(sizeof(GUID) == sizeof(MediaGuid));

// Returns a view of the caller's own bytes, not a copy, so the reference lasts no longer than the
// argument. The calls in these wrappers use it within one expression.
const GUID& AsGuid(const MediaGuid& guid) {
    return *reinterpret_cast<const GUID*>(&guid);
}
// The opposite direction copies the 16 bytes, so the result does not depend on the local GUID it
// came from.
MediaGuid FromGuid(const GUID& guid) {
    MediaGuid copy;
    std::memcpy(&copy, &guid, sizeof copy);
    return copy;
}

// One counted reference, released at the end.
template <typename T>
class Held {
public:
    // Starts empty, for use with out() when a framework call will supply the object.
    Held() = default;
    // Takes over a reference that is already counted and adds none, so whoever passes the pointer
    // must not release it afterwards.
    explicit Held(T* object) : object_(object) {}
    // A copy would hold the same pointer without a count of its own, and the two destructors would
    // release one reference twice.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        // The pointer is still null when the call that should have filled it failed or was not
        // reached.
        if (object_ != nullptr) object_->Release();
    }
    T* get() const { return object_; }
    // Gives a call the place to write its new reference. Whatever is already held is not released
    // first, so use this on an empty holder.
    T** out() { return &object_; }
    // There is no null check here: test the result of the filling call before going through the
    // arrow.
    T* operator->() const { return object_; }

private:
    T* object_ = nullptr;
};

// A media type is a store of attributes keyed by GUID. The getters read into a zeroed local and
// then write the output whatever the result, so the caller must look at the status to tell a
// stored zero from a missing key.
class MfMediaType final : public MediaType {
public:
    explicit MfMediaType(IMFMediaType* type) : type_(type) {}
    // Lends the pointer without adding a reference; it is good while this wrapper lives.
    IMFMediaType* get() const { return type_.get(); }

    Status GetUINT32(const MediaGuid& key, uint32_t* r_value) override {
        UINT32 value = 0;
        HRESULT result = type_->GetUINT32(AsGuid(key), &value);
        *r_value = value;
        return result;
    }
    Status SetUINT32(const MediaGuid& key, uint32_t value) override {
        return type_->SetUINT32(AsGuid(key), value);
    }
    // The framework packs pairs such as the frame size into one 64-bit attribute, with the first
    // number in the high half. A 1920 by 1080 frame reads as 1920 * 2^32 + 1080 = 8246337209400.
    Status GetUINT64(const MediaGuid& key, uint64_t* r_value) override {
        UINT64 value = 0;
        HRESULT result = type_->GetUINT64(AsGuid(key), &value);
        *r_value = value;
        return result;
    }
    Status SetUINT64(const MediaGuid& key, uint64_t value) override {
        return type_->SetUINT64(AsGuid(key), value);
    }
    Status GetGUID(const MediaGuid& key, MediaGuid* r_value) override {
        // A key that cannot be read comes out as the null GUID beside the failing status.
        GUID value = GUID_NULL;
        HRESULT result = type_->GetGUID(AsGuid(key), &value);
        *r_value = FromGuid(value);
        return result;
    }
    Status SetGUID(const MediaGuid& key, const MediaGuid& value) override {
        return type_->SetGUID(AsGuid(key), AsGuid(value));
    }
    Status GetMajorType(MediaGuid* r_major) override {
        GUID major = GUID_NULL;
        HRESULT result = type_->GetMajorType(&major);
        *r_major = FromGuid(major);
        return result;
    }

private:
    Held<IMFMediaType> type_;
};

// Gives null both for an empty reference and for a media type of another implementation; the
// setters turn that into E_INVALIDARG. The local shared pointer ends here, but the caller's
// reference keeps the wrapper, and so the returned pointer, alive.
IMFMediaType* Unwrap(const MediaTypeRef& type) {
    auto mf = std::dynamic_pointer_cast<MfMediaType>(type);
    return mf != nullptr ? mf->get() : nullptr;
}

// Hands a framework media type (one reference, now ours) to the interface; the call that made
// it runs first, since arguments are evaluated in no set order.
Status Wrap(HRESULT result, IMFMediaType* type, MediaTypeRef* r_type) {
    // On failure *r_type keeps what it had, so callers must not read it without checking the
    // status.
    if (FAILED(result)) return result;
    // A success that brought no object becomes an error, so a successful Wrap means there is a
    // usable type.
    if (type == nullptr) return E_POINTER;
    *r_type = std::make_shared<MfMediaType>(type);
    // Passes on the framework's own success code, which need not be S_OK.
    return result;
}

// Has no operations of its own: it carries the buffer from CreateMemoryBuffer to
// MfSample::AddBuffer, which takes the pointer out through get().
class MfBuffer final : public MediaBuffer {
public:
    explicit MfBuffer(IMFMediaBuffer* buffer) : buffer_(buffer) {}
    IMFMediaBuffer* get() const { return buffer_.get(); }

private:
    Held<IMFMediaBuffer> buffer_;
};

class MfSample final : public MediaSample {
public:
    explicit MfSample(IMFSample* sample) : sample_(sample) {}
    IMFSample* get() const { return sample_.get(); }

    // The framework counts sample times in units of 100 nanoseconds, so one second is 10000000.
    Status SetSampleTime(int64_t time) override { return sample_->SetSampleTime(time); }
    Status AddBuffer(const MediaBufferRef& buffer) override {
        auto mf = std::dynamic_pointer_cast<MfBuffer>(buffer);
        // Covers an empty reference as well as a buffer made by another implementation.
        if (mf == nullptr) return E_INVALIDARG;
        // The sample adds its own reference to the buffer, so the caller may drop the MfBuffer
        // straight after this.
        return sample_->AddBuffer(mf->get());
    }

private:
    Held<IMFSample> sample_;
};

// The sample counterpart of the media type Unwrap: null for an empty or foreign reference,
// otherwise a pointer borrowed from the caller's wrapper.
IMFSample* Unwrap(const MediaSampleRef& sample) {
    auto mf = std::dynamic_pointer_cast<MfSample>(sample);
    return mf != nullptr ? mf->get() : nullptr;
}

class MfReader final : public SourceReader {
public:
    explicit MfReader(IMFSourceReader* reader) : reader_(reader) {}

    // The reader has no call for the number of streams, so this goes from the reader to its media
    // source, from there to a presentation descriptor, and asks that. Both steps are held, so an
    // early return releases what was reached. *r_count is not written when either step fails.
    Status GetStreamDescriptorCount(uint32_t* r_count) override {
        Held<IMFMediaSource> source;
        // With GUID_NULL as the service, the reader queries the media source itself for the
        // interface.
        HRESULT result = reader_->GetServiceForStream(MF_SOURCE_READER_MEDIASOURCE, GUID_NULL,
                                                      IID_IMFMediaSource,
                                                      reinterpret_cast<void**>(source.out()));
        if (FAILED(result)) return result;
        Held<IMFPresentationDescriptor> descriptor;
        result = source->CreatePresentationDescriptor(descriptor.out());
        if (FAILED(result)) return result;
        // DWORD is an unsigned long on Windows, a different type from uint32_t, so the caller's
        // pointer cannot be passed directly.
        DWORD count = 0;
        result = descriptor->GetStreamDescriptorCount(&count);
        *r_count = count;
        return result;
    }
    Status GetStreamSelection(uint32_t stream, bool* r_selected) override {
        // BOOL is a four-byte integer; writing it through the caller's bool pointer would overrun
        // the bool.
        BOOL selected = FALSE;
        HRESULT result = reader_->GetStreamSelection(stream, &selected);
        *r_selected = selected != FALSE;
        return result;
    }
    Status SetStreamSelection(uint32_t stream, bool selected) override {
        return reader_->SetStreamSelection(stream, selected ? TRUE : FALSE);
    }
    Status GetNativeMediaType(uint32_t stream, uint32_t index, MediaTypeRef* r_type) override {
        // A plain pointer and not a Held, because Wrap passes the reference on to the new
        // MfMediaType.
        IMFMediaType* type = nullptr;
        HRESULT made = reader_->GetNativeMediaType(stream, index, &type);
        return Wrap(made, type, r_type);
    }
    Status GetCurrentMediaType(uint32_t stream, MediaTypeRef* r_type) override {
        IMFMediaType* type = nullptr;
        HRESULT made = reader_->GetCurrentMediaType(stream, &type);
        return Wrap(made, type, r_type);
    }
    Status SetCurrentMediaType(uint32_t stream, const MediaTypeRef& type) override {
        IMFMediaType* mf = Unwrap(type);
        if (mf == nullptr) return E_INVALIDARG;
        // The middle parameter is reserved by the framework and must be null.
        return reader_->SetCurrentMediaType(stream, nullptr, mf);
    }
    // The length comes as a variant in units of 100 nanoseconds: a ten-second file gives
    // 100000000. If the attribute cannot be read, *r_duration is left untouched, unlike the
    // outputs of the simple getters.
    Status GetDuration(int64_t* r_duration) override {
        PROPVARIANT value;
        // Marks the variant empty, so that clearing it below is valid even if the read stored
        // nothing.
        PropVariantInit(&value);
        HRESULT result =
            reader_->GetPresentationAttribute(MF_SOURCE_READER_MEDIASOURCE, MF_PD_DURATION, &value);
        if (SUCCEEDED(result)) {
            LONGLONG duration = 0;
            // The duration attribute is unsigned, so it is converted and not read from a field
            // directly; a value beyond the signed range makes the status a failure.
            result = PropVariantToInt64(value, &duration);
            *r_duration = duration;
        }
        PropVariantClear(&value);
        return result;
    }
    // GUID_NULL as the time format means units of 100 nanoseconds, and the framework then expects
    // a VT_I8 variant. To seek to 1.5 seconds, pass 15000000.
    Status SetCurrentPosition(int64_t position) override {
        PROPVARIANT value;
        PropVariantInit(&value);
        value.vt = VT_I8;
        value.hVal.QuadPart = position;
        HRESULT result = reader_->SetCurrentPosition(GUID_NULL, value);
        PropVariantClear(&value);
        return result;
    }
    // Success does not promise a sample: at the end of the stream or at a gap the reader succeeds
    // with none and tells why in the flags. Callers need to check the status, the flags and the
    // sample.
    Status ReadSample(uint32_t stream, uint32_t control, uint32_t* r_stream_index,
                      uint32_t* r_flags, int64_t* r_time, MediaSampleRef* r_sample) override {
        DWORD index = 0;
        DWORD flags = 0;
        LONGLONG time = 0;
        IMFSample* sample = nullptr;
        // Readers made by CreateSourceReader have no callback, so this call blocks until the read
        // has finished.
        HRESULT result = reader_->ReadSample(stream, control, &index, &flags, &time, &sample);
        *r_stream_index = index;
        *r_flags = flags;
        *r_time = time;
        // Clears the output first, so a sample left from the previous read cannot be taken for a
        // new one.
        r_sample->reset();
        if (sample != nullptr) *r_sample = std::make_shared<MfSample>(sample);
        return result;
    }

private:
    Held<IMFSourceReader> reader_;
};

// The framework expects an order: add the streams, set their input types, begin writing, write
// samples, finalize. The wrapper keeps no state of its own about this, so a call out of turn is
// answered by the framework's error.
class MfWriter final : public SinkWriter {
public:
    explicit MfWriter(IMFSinkWriter* writer) : writer_(writer) {}

    Status AddStream(const MediaTypeRef& type, uint32_t* r_index) override {
        IMFMediaType* mf = Unwrap(type);
        if (mf == nullptr) return E_INVALIDARG;
        DWORD index = 0;
        HRESULT result = writer_->AddStream(mf, &index);
        *r_index = index;
        return result;
    }
    Status SetInputMediaType(uint32_t stream, const MediaTypeRef& type) override {
        IMFMediaType* mf = Unwrap(type);
        if (mf == nullptr) return E_INVALIDARG;
        // The last argument would carry encoder settings; null leaves the encoder at its defaults.
        return writer_->SetInputMediaType(stream, mf, nullptr);
    }
    Status BeginWriting() override { return writer_->BeginWriting(); }
    Status WriteSample(uint32_t stream, const MediaSampleRef& sample) override {
        IMFSample* mf = Unwrap(sample);
        if (mf == nullptr) return E_INVALIDARG;
        return writer_->WriteSample(stream, mf);
    }
    // Tells the writer that the stream has no sample at this time, so that a gap is not taken for
    // late data.
    Status SendStreamTick(uint32_t stream, int64_t time) override {
        return writer_->SendStreamTick(stream, time);
    }
    Status NotifyEndOfSegment(uint32_t stream) override {
        return writer_->NotifyEndOfSegment(stream);
    }
    // Completes the output file. The destructor just releases the writer, so a file that is to be
    // playable needs this call first.
    Status Finalize() override { return writer_->Finalize(); }

private:
    Held<IMFSinkWriter> writer_;
};

// Types are passed as wrappers in both directions, while stream numbers, flags and status codes go
// through unchanged.
class MfTransform final : public VideoTransform {
public:
    explicit MfTransform(IMFTransform* transform) : transform_(transform) {}

    Status GetInputAvailableType(uint32_t stream, uint32_t index, MediaTypeRef* r_type) override {
        IMFMediaType* type = nullptr;
        HRESULT made = transform_->GetInputAvailableType(stream, index, &type);
        return Wrap(made, type, r_type);
    }
    Status GetOutputAvailableType(uint32_t stream, uint32_t index, MediaTypeRef* r_type) override {
        IMFMediaType* type = nullptr;
        HRESULT made = transform_->GetOutputAvailableType(stream, index, &type);
        return Wrap(made, type, r_type);
    }
    Status GetOutputCurrentType(uint32_t stream, MediaTypeRef* r_type) override {
        IMFMediaType* type = nullptr;
        HRESULT made = transform_->GetOutputCurrentType(stream, &type);
        return Wrap(made, type, r_type);
    }
    Status SetInputType(uint32_t stream, const MediaTypeRef& type, uint32_t flags) override {
        IMFMediaType* mf = Unwrap(type);
        if (mf == nullptr) return E_INVALIDARG;
        return transform_->SetInputType(stream, mf, flags);
    }
    Status SetOutputType(uint32_t stream, const MediaTypeRef& type, uint32_t flags) override {
        IMFMediaType* mf = Unwrap(type);
        if (mf == nullptr) return E_INVALIDARG;
        return transform_->SetOutputType(stream, mf, flags);
    }
    Status ProcessMessage(uint32_t message, uintptr_t parameter) override {
        return transform_->ProcessMessage(static_cast<MFT_MESSAGE_TYPE>(message), parameter);
    }
    Status ProcessInput(uint32_t stream, const MediaSampleRef& sample, uint32_t flags) override {
        IMFSample* mf = Unwrap(sample);
        if (mf == nullptr) return E_INVALIDARG;
        return transform_->ProcessInput(stream, mf, flags);
    }
    // Reports the smallest buffer the transform accepts for one output sample. The structure
    // starts zeroed, so a failed call that stores nothing reports a size of zero.
    Status GetOutputSampleSize(uint32_t stream, uint32_t* r_size) override {
        MFT_OUTPUT_STREAM_INFO info = {};
        HRESULT result = transform_->GetOutputStreamInfo(stream, &info);
        *r_size = info.cbSize;
        return result;
    }
    Status ProcessOutput(uint32_t flags, uint32_t stream_id, const MediaSampleRef& sample,
                         uint32_t* r_status) override {
        MFT_OUTPUT_DATA_BUFFER output = {};
        output.dwStreamID = stream_id;
        output.pSample = Unwrap(sample);
        DWORD status = 0;
        // The count of 1 matches the single structure above: one call serves one output stream.
        HRESULT result = transform_->ProcessOutput(flags, 1, &output, &status);
        // The transform may attach a collection of events, which becomes the caller's to release.
        // The interface has no place for it, so it is dropped here.
        if (output.pEvents != nullptr) output.pEvents->Release();
        *r_status = status;
        return result;
    }

private:
    Held<IMFTransform> transform_;
};

class MfProcessor final : public VideoProcessorControl {
public:
    explicit MfProcessor(IMFVideoProcessorControl* control) : control_(control) {
        // A transform that answers the control's interface with its own (Wine 8 does) has no
        // rectangles: calling them would call the transform's members instead.
        IMFTransform* transform = nullptr;
        // An object with two separate interfaces has a table pointer for each, so the two
        // addresses differ. Equal addresses mean that one table answers for both. If the query
        // fails, has_control_ keeps its initial true.
        if (SUCCEEDED(
                control->QueryInterface(IID_IMFTransform, reinterpret_cast<void**>(&transform)))) {
            has_control_ = static_cast<void*>(transform) != static_cast<void*>(control);
            // Drops the reference added by the query; the one behind control_ stays until the
            // wrapper goes.
            transform->Release();
        }
    }

    Status SetSourceRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
        if (!has_control_) return E_NOTIMPL;
        RECT rect;
        // Right and bottom lie just outside the area: 0, 0, 1920, 1080 covers columns 0 to 1919
        // and rows 0 to 1079.
        SetRect(&rect, left, top, right, bottom);
        return control_->SetSourceRectangle(&rect);
    }
    Status SetDestinationRectangle(int32_t left, int32_t top, int32_t right,
                                   int32_t bottom) override {
        if (!has_control_) return E_NOTIMPL;
        RECT rect;
        SetRect(&rect, left, top, right, bottom);
        return control_->SetDestinationRectangle(&rect);
    }
    // The query adds a reference that the new MfTransform owns, so the transform may outlive this
    // processor wrapper.
    Status QueryTransform(VideoTransformRef* r_transform) override {
        IMFTransform* transform = nullptr;
        HRESULT result =
            control_->QueryInterface(IID_IMFTransform, reinterpret_cast<void**>(&transform));
        if (FAILED(result)) return result;
        if (transform == nullptr) return E_NOINTERFACE;
        *r_transform = std::make_shared<MfTransform>(transform);
        return result;
    }

private:
    Held<IMFVideoProcessorControl> control_;
    bool has_control_ = true;
};

// Owns the thread's handle. Join waits, closes the handle and clears it, so a second Join, or the
// destructor after one, does nothing.
class WindowsThread final : public MediaThread {
public:
    explicit WindowsThread(HANDLE handle) : handle_(handle) {}
    // Dropping the object blocks until the body has returned. It must not be dropped or joined on
    // its own thread, which would wait for itself forever.
    ~WindowsThread() override { Join(); }
    void Join() override {
        if (handle_ == nullptr) return;
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_;
};

// CreateThread passes a single pointer, so the body and its context travel together in one heap
// object.
struct ThreadStart {
    MediaThreadBody body;
    void* context;
};

DWORD WINAPI RunThread(LPVOID parameter) {
    // Takes ownership at once, so the start block is freed when the body returns. The context is
    // not owned and has to stay valid for as long as the body uses it.
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
    start->body(start->context);
    return 0;
}

// An attribute store asking for hardware transforms.
HRESULT HardwareAttributes(IMFAttributes** r_attributes) {
    // The 1 is the initial room for attributes, not a limit.
    HRESULT result = MFCreateAttributes(r_attributes, 1);
    if (FAILED(result)) return result;
    result = (*r_attributes)->SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, 1);
    // Clearing the pointer after the release matters because callers pass the address inside a
    // Held, whose destructor would otherwise release the store again.
    if (FAILED(result)) {
        (*r_attributes)->Release();
        *r_attributes = nullptr;
    }
    return result;
}

class MediaFoundationPlatform final : public MediaPlatform {
public:
    Status Startup() override {
        // COM has to be ready before Media Foundation. A thread already in a single-threaded
        // apartment gets S_FALSE, which counts as success and still needs its matching
        // CoUninitialize; one in the multithreaded apartment gets an error.
        HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        if (FAILED(result)) return result;
        result = MFStartup(MF_VERSION, MFSTARTUP_FULL);
        // A framework that does not start leaves the thread's apartment as it found it.
        if (FAILED(result)) CoUninitialize();
        return result;
    }
    void Shutdown() override {
        // Undoes Startup in reverse order, on the same thread. The wrappers should be gone by
        // then, since they would otherwise release their objects after COM has closed.
        MFShutdown();
        CoUninitialize();
    }
    // Joins the multithreaded apartment, unlike Startup. StartThread does not do this for a new
    // thread: the body calls it, and pairs a success with LeaveThread.
    Status EnterThread() override { return CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    void LeaveThread() override { CoUninitialize(); }
    Status StartThread(MediaThreadBody body, void* context,
                       std::unique_ptr<MediaThread>* r_thread) override {
        auto* start = new (std::nothrow) ThreadStart{body, context};
        if (start == nullptr) return E_OUTOFMEMORY;
        // From here a started thread owns the block and may have freed it before this call even
        // returns, so it is touched again only if no thread was made.
        HANDLE handle = CreateThread(nullptr, 0, RunThread, start, 0, nullptr);
        if (handle == nullptr) {
            delete start;
            return HRESULT_FROM_WIN32(GetLastError());
        }
        *r_thread = std::make_unique<WindowsThread>(handle);
        return S_OK;
    }
    Status CreateMediaType(MediaTypeRef* r_type) override {
        IMFMediaType* type = nullptr;
        HRESULT made = MFCreateMediaType(&type);
        return Wrap(made, type, r_type);
    }
    Status CreateSourceReader(const std::u16string& path, SourceReaderRef* r_reader) override {
        Held<IMFAttributes> attributes;
        HRESULT result = HardwareAttributes(attributes.out());
        if (FAILED(result)) return result;
        IMFSourceReader* reader = nullptr;
        // The cast is possible because wchar_t holds 16-bit units on Windows, just as char16_t
        // does. The attribute store is released when the function returns.
        result = MFCreateSourceReaderFromURL(reinterpret_cast<const wchar_t*>(path.c_str()),
                                             attributes.get(), &reader);
        if (FAILED(result)) return result;
        *r_reader = std::make_shared<MfReader>(reader);
        return result;
    }
    Status CreateSinkWriter(const std::u16string& path, SinkWriterRef* r_writer) override {
        Held<IMFAttributes> attributes;
        HRESULT result = HardwareAttributes(attributes.out());
        if (FAILED(result)) return result;
        IMFSinkWriter* writer = nullptr;
        // With no byte stream given, the writer creates the file itself and picks the container
        // from the extension of the path.
        result = MFCreateSinkWriterFromURL(reinterpret_cast<const wchar_t*>(path.c_str()), nullptr,
                                           attributes.get(), &writer);
        if (FAILED(result)) return result;
        *r_writer = std::make_shared<MfWriter>(writer);
        return result;
    }
    Status CreateVideoProcessor(VideoProcessorRef* r_processor) override {
        IMFVideoProcessorControl* control = nullptr;
        // The processor is created inside this process. Where the class is not registered, the
        // error goes back to the caller and *r_processor stays as it was.
        HRESULT result =
            CoCreateInstance(kVideoProcessorClass, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IMFVideoProcessorControl, reinterpret_cast<void**>(&control));
        if (FAILED(result)) return result;
        *r_processor = std::make_shared<MfProcessor>(control);
        return result;
    }
    // The new sample has no buffer and no time yet; AddBuffer and SetSampleTime supply them.
    Status CreateSample(MediaSampleRef* r_sample) override {
        IMFSample* sample = nullptr;
        HRESULT result = MFCreateSample(&sample);
        if (FAILED(result)) return result;
        *r_sample = std::make_shared<MfSample>(sample);
        return result;
    }
    // The size is the room allocated. The framework starts the buffer's current length at zero.
    Status CreateMemoryBuffer(uint32_t size, MediaBufferRef* r_buffer) override {
        IMFMediaBuffer* buffer = nullptr;
        HRESULT result = MFCreateMemoryBuffer(size, &buffer);
        if (FAILED(result)) return result;
        *r_buffer = std::make_shared<MfBuffer>(buffer);
        return result;
    }
};

}  // namespace

// Makes the object alone: neither COM nor the framework is touched until Startup is called.
std::unique_ptr<MediaPlatform> MediaFoundationPlatformCreate() {
    return std::make_unique<MediaFoundationPlatform>();
}

}  // namespace pravex
