// The Linux platform camera over GStreamer (see linux_camera.h).
#if defined(ZQ_HAVE_GSTREAMER)

#include "engine/platform/posix/linux_camera.h"

#include <strings.h>
#include "engine/platform/posix/gst_library.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/platform/platform_camera_native.h"
#include "engine/platform/posix/gstreamer_start.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "foundation/value.h"

namespace {

// Captures video and sound through GStreamer pipelines that are built and torn down whole: one
// pipeline serves either the preview alone or a recording with its own preview branch. Selecting
// devices fills video_device_ and audio_device_, RunPipeline turns them into a running pipeline,
// and LatestFrame reads pictures out of its appsink. StopPreview is where a kept pipeline ends, so
// it has to run before another RunPipeline overwrites pipeline_ and grabber_; record_path_ tells
// it whether a file must be finished first. kSettleWait limits the wait for a start, and for that
// finishing, to 5 seconds.
constexpr GstClockTime kSettleWait = 5 * GST_SECOND;

// Only the exact text "1" counts: unset, empty, "0" and "true" all leave the system's devices in
// use. The variable is read at each listing, not kept.
bool TestCameraWanted() {
    const char* setting = std::getenv("ZQ_TEST_CAMERA");
    return setting != nullptr && std::strcmp(setting, "1") == 0;
}

// The devices a monitor of the system's video or audio sources sees.
class MonitorSource : public QVLinuxCameraDeviceSource {
public:
    // False means that no monitor could be made. A system without devices gives true and an empty
    // list, which DeviceList passes on as empty text.
    bool List(bool video, std::vector<QVLinuxCameraDevice>& r_devices) override {
        r_devices.clear();
        if (TestCameraWanted()) {
            QVLinuxCamera::ListTestDevices(video, r_devices);
            return true;
        }
        GstDeviceMonitor* monitor = QVGst().gst_device_monitor_new();
        if (monitor == nullptr) return false;
        // The filter goes by device class alone; the null caps put no limit on formats.
        QVGst().gst_device_monitor_add_filter(monitor, video ? "Video/Source" : "Audio/Source",
                                              nullptr);
        GList* devices = QVGst().gst_device_monitor_get_devices(monitor);
        for (GList* item = devices; item != nullptr; item = item->next) {
            GstDevice* device = GST_DEVICE(item->data);
            QVLinuxCameraDevice entry;
            entry.video = video;
            // GStreamer hands over an allocated string here and for the object name below, so each
            // is copied into the entry and then freed. g_free accepts null.
            gchar* name = QVGst().gst_device_get_display_name(device);
            entry.name = name != nullptr ? name : "";
            QVGst().g_free(name);
            // The path where the device has one, else the object's name.
            if (GstStructure* properties = QVGst().gst_device_get_properties(device)) {
                if (const gchar* path = QVGst().gst_structure_get_string(properties, "device.path"))
                    entry.identifier = path;
                QVGst().gst_structure_free(properties);
            }
            // SelectDevice finds a device by its identifier, so a device without a path needs some
            // other text to be chosen by.
            if (entry.identifier.empty()) {
                gchar* object_name = QVGst().gst_object_get_name(GST_OBJECT(device));
                entry.identifier = object_name != nullptr ? object_name : entry.name;
                QVGst().g_free(object_name);
            }
            // The entry needs a reference of its own because the list's references go with
            // g_list_free_full. The copy pushed into r_devices takes another, and the entry's
            // destructor gives its own back, which leaves one reference for each listed device.
            entry.device = GST_DEVICE(QVGst().gst_object_ref(device));
            r_devices.push_back(entry);
        }
        QVGst().g_list_free_full(devices, QVGst().gst_object_unref);
        QVGst().gst_object_unref(monitor);
        return true;
    }
};

// Keeps no state between calls, so every camera created without a source can share it. The camera
// does not delete its source, which makes a static object fit here.
MonitorSource s_monitor_source;

// The null name lets GStreamer pick a unique one. A pipeline refuses two elements of the same
// name, and RunPipeline adds several queues and videoconverts. The result is null when the factory
// is not installed.
GstElement* MakeElement(const char* factory) {
    return QVGst().gst_element_factory_make(factory, nullptr);
}

// A monitored device makes its own source element; a described one is parsed into a bin, where
// TRUE exposes the unlinked pads so that the bin links like a single element. The error is only
// freed: callers go by whether the result is null.
GstElement* MakeSource(const QVLinuxCameraDevice& device) {
    if (device.device != nullptr) return QVGst().gst_device_create_element(device.device, nullptr);
    GError* error = nullptr;
    GstElement* bin =
        QVGst().gst_parse_bin_from_description(device.description.c_str(), TRUE, &error);
    if (error != nullptr) QVGst().g_error_free(error);
    return bin;
}

// The presets of fixed video caps: raw frames are 24 bits a pixel.
void AddPresets(const GstCaps* caps, std::vector<QVLinuxCameraPreset>& x_presets) {
    for (guint i = 0; i < QVGst().gst_caps_get_size(caps); ++i) {
        const GstStructure* structure = QVGst().gst_caps_get_structure(caps, i);
        gint width, height, numerator, denominator;
        // The getters fail on a range or a list of values, so only structures with one fixed size
        // and rate become presets. The check on the fraction also keeps the divisions below from
        // dividing by 0.
        if (!QVGst().gst_structure_get_int(structure, "width", &width) ||
            !QVGst().gst_structure_get_int(structure, "height", &height) ||
            !QVGst().gst_structure_get_fraction(structure, "framerate", &numerator, &denominator) ||
            numerator <= 0 || denominator <= 0)
            continue;
        QVCameraPreset preset;
        preset.width = width;
        preset.height = height;
        // Counted in units of 100 ns: 30/1 gives 10000000 * 1 / 30 = 333333, with the rest cut
        // off. The cut is why the numerator and denominator are kept beside the preset, as caps
        // need the exact rate.
        preset.frame_duration = int64_t(10000000) * denominator / numerator;
        // Worked out in double, as large modes do not fit 32 bits: 320 × 240 at 30/1 gives
        // 55296000, while 3840 × 2160 at 30/1 would give 5971968000 and is held at UINT32_MAX.
        double rate = double(width) * height * 24 * numerator / denominator;
        preset.bit_rate = rate >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(rate);
        bool known = false;
        // Devices may offer one size and rate in several pixel formats. The preset holds no
        // format, so these would show up as repeated entries; the first one stays.
        for (const QVLinuxCameraPreset& other : x_presets)
            known = known ||
                    (other.preset.width == preset.width && other.preset.height == preset.height &&
                     other.preset.frame_duration == preset.frame_duration);
        if (!known) x_presets.push_back({preset, numerator, denominator});
    }
}

// Devices are compared by object identity as well as by text, so two different GstDevice objects
// with one identifier count as different.
bool SameDevice(const QVLinuxCameraDevice& left, const QVLinuxCameraDevice& right) {
    return left.identifier == right.identifier && left.description == right.description &&
           left.device == right.device;
}

}  // namespace

// Each copy owns one reference to the device, which its destructor gives back. A plain member copy
// would release the same reference twice.
QVLinuxCameraDevice::QVLinuxCameraDevice(const QVLinuxCameraDevice& other)
    : video(other.video),
      identifier(other.identifier),
      name(other.name),
      device(other.device != nullptr ? GST_DEVICE(QVGst().gst_object_ref(other.device)) : nullptr),
      description(other.description),
      caps(other.caps) {}

QVLinuxCameraDevice& QVLinuxCameraDevice::operator=(const QVLinuxCameraDevice& other) {
    if (this == &other) return *this;
    // The new reference is taken before the old one is dropped. If both entries hold the same
    // device, the other order could free it in between.
    if (other.device != nullptr) QVGst().gst_object_ref(other.device);
    if (device != nullptr) QVGst().gst_object_unref(device);
    video = other.video;
    identifier = other.identifier;
    name = other.name;
    device = other.device;
    description = other.description;
    caps = other.caps;
    return *this;
}

QVLinuxCameraDevice::~QVLinuxCameraDevice() {
    if (device != nullptr) QVGst().gst_object_unref(device);
}

void QVLinuxCamera::ListTestDevices(bool video, std::vector<QVLinuxCameraDevice>& r_devices) {
    QVLinuxCameraDevice device;
    device.video = video;
    device.identifier = "test";
    if (video) {
        device.name = "Test camera";
        device.caps = "video/x-raw,width=320,height=240,framerate=30/1";
        // The caps go into the description as well, so the one preset that DevicePresets reads
        // from them, 320 × 240 at 30/1, is also what the source delivers.
        device.description = "videotestsrc is-live=true ! capsfilter caps=\"" + device.caps + "\"";
    } else {
        device.name = "Test microphone";
        device.description = "audiotestsrc is-live=true wave=sine";
    }
    r_devices.push_back(device);
}

// Null comes back both when GStreamer cannot start and when memory runs out. GStreamer has to be
// up before any other method runs, as they call into it without checking.
QVLinuxCamera* QVLinuxCamera::Create(QVLinuxCameraDeviceSource* source) {
    if (!QVPosixStartGStreamer()) return nullptr;
    return new (std::nothrow) QVLinuxCamera(source != nullptr ? source : &s_monitor_source);
}

QVLinuxCamera::~QVLinuxCamera() {
    // Also finishes a recording still under way, since StopPreview ends the file before it drops
    // the pipeline.
    StopPreview();
}

bool QVLinuxCamera::ListDevices(bool video, std::vector<QVLinuxCameraDevice>& r_devices) {
    return source_->List(video, r_devices);
}

bool QVLinuxCamera::HasAnyDevice() {
    std::vector<QVLinuxCameraDevice> video, audio;
    // Sound devices are listed only when no video device turned up, which saves a second round of
    // probing.
    return (ListDevices(true, video) && !video.empty()) ||
           (ListDevices(false, audio) && !audio.empty());
}

// One device a line as identifier, comma, name, such as "test,Test camera". When listing fails,
// r_text keeps its former content.
bool QVLinuxCamera::DeviceList(bool video, std::string& r_text) {
    std::vector<QVLinuxCameraDevice> devices;
    if (!ListDevices(video, devices)) return false;
    r_text.clear();
    for (const QVLinuxCameraDevice& device : devices) {
        if (!r_text.empty()) r_text += '\n';
        r_text += device.identifier + "," + device.name;
    }
    return true;
}

// Empty text deselects the device, "default" takes the first one listed, and other text must match
// an identifier without regard to case. Text that matches nothing returns false and leaves the
// selection as it was.
bool QVLinuxCamera::SelectDevice(bool video, const std::string& text) {
    QVLinuxCameraDevice chosen;
    bool any = false;
    if (!text.empty()) {
        std::vector<QVLinuxCameraDevice> devices;
        if (!ListDevices(video, devices)) return false;
        for (const QVLinuxCameraDevice& device : devices) {
            if (strcasecmp(text.c_str(), "default") == 0 ||
                strcasecmp(text.c_str(), device.identifier.c_str()) == 0) {
                chosen = device;
                any = true;
                break;
            }
        }
        if (!any) return false;
    }
    // The preview carries no sound, so a new audio device needs no restart. RunPipeline picks it
    // up when the next recording starts.
    if (!video) {
        has_audio_device_ = any;
        audio_device_ = chosen;
        return true;
    }
    // Choosing the current device again, or none when there is none, must not interrupt the
    // running pipeline or lose the chosen preset.
    if (any == has_video_device_ && (!any || SameDevice(chosen, video_device_))) return true;
    // The preset was chosen among the old device's modes and may not exist on the new one.
    // StartPreview then falls back to a size the new device offers, or does nothing if the device
    // was deselected.
    preset_set_ = false;
    has_video_device_ = any;
    video_device_ = chosen;
    StopPreview();
    StartPreview();
    return true;
}

bool QVLinuxCamera::CurrentDevice(bool video, std::string& r_identifier) {
    if (video ? has_video_device_ : has_audio_device_)
        r_identifier = video ? video_device_.identifier : audio_device_.identifier;
    else
        r_identifier.clear();
    return true;
}

// No device controls: nothing can change, and every mode reads as locked.
bool QVLinuxCamera::SetMode(uint32_t, uint32_t) {
    return false;
}

bool QVLinuxCamera::GetMode(uint32_t, uint32_t& r_bits) {
    r_bits = kQVCameraModeLocked;
    return true;
}

// Both ways of getting the caps return a reference, which is released here once the presets are
// copied out. An empty result means no device, no caps or no fixed modes.
std::vector<QVLinuxCameraPreset> QVLinuxCamera::DevicePresets() {
    std::vector<QVLinuxCameraPreset> presets;
    if (!has_video_device_) return presets;
    GstCaps* caps = video_device_.device != nullptr
                        ? QVGst().gst_device_get_caps(video_device_.device)
                        : QVGst().gst_caps_from_string(video_device_.caps.c_str());
    if (caps == nullptr) return presets;
    AddPresets(caps, presets);
    QVGstUnref(caps);
    return presets;
}

void QVLinuxCamera::Open() {
    if (opened_) return;
    // Set before StartPreview, which refuses to run for a camera that is not open.
    opened_ = true;
    StartPreview();
}

void QVLinuxCamera::Close() {
    StopPreview();
    opened_ = false;
}

void QVLinuxCamera::Attach(void* window) {
    if (window == parent_) return;
    parent_ = window;
    if (opened_) StartPreview();
}

void QVLinuxCamera::Detach() {
    StopPreview();
}

bool QVLinuxCamera::GetNativeView(void*&) {
    return false;
}

bool QVLinuxCamera::Presets(std::string& r_text) {
    if (!has_video_device_) return false;
    r_text.clear();
    // The presets are joined by commas. A device without fixed modes still returns true, with
    // empty text.
    for (const QVLinuxCameraPreset& preset : DevicePresets()) {
        if (!r_text.empty()) r_text += ',';
        r_text += QVCameraPresetFormat(preset.preset);
    }
    return true;
}

// Takes the first answer that applies: the frame size LatestFrame last measured while a pipeline
// with video runs, then the chosen preset, then the device's first one. A measured size has no bit
// rate of its own, so that is looked up among the device's presets.
bool QVLinuxCamera::CurrentPreset(std::string& r_text) {
    if (!has_video_device_) return false;
    std::vector<QVLinuxCameraPreset> presets = DevicePresets();
    QVCameraPreset current;
    if (previewing_ && capture_width_ != 0) {
        current.width = capture_width_;
        current.height = capture_height_;
        current.frame_duration = capture_frame_duration_;
        for (const QVLinuxCameraPreset& preset : presets)
            if (preset.preset.width == current.width && preset.preset.height == current.height &&
                preset.preset.frame_duration == current.frame_duration)
                current.bit_rate = preset.preset.bit_rate;
    } else if (preset_set_) {
        current = preset_;
    } else if (!presets.empty()) {
        current = presets.front().preset;
    } else {
        return false;
    }
    r_text = QVCameraPresetFormat(current);
    return true;
}

// Without a path, video runs from the source through a tee to the appsink. With one, a second tee
// branch and the sound are encoded into the muxer as well. The members are set only at the end, so
// a failed build leaves pipeline_ and grabber_ untouched.
bool QVLinuxCamera::RunPipeline(const char* record_path) {
    GstElement* pipeline = QVGst().gst_pipeline_new(nullptr);
    if (pipeline == nullptr) return false;
    bool built = true;
    GstElement* grabber = nullptr;
    GstElement* mux = nullptr;
    // Once added, an element belongs to the pipeline and goes with it. A failure only clears
    // built, and the adding goes on; the steps that use the elements check built first, so no null
    // is linked or configured.
    auto add = [&](const char* factory) -> GstElement* {
        GstElement* element = MakeElement(factory);
        if (element == nullptr || !QVGst().gst_bin_add(GST_BIN(pipeline), element)) built = false;
        return element;
    };
    if (record_path != nullptr) {
        mux = add("matroskamux");
        GstElement* sink = add("filesink");
        if (built) {
            QVGst().g_object_set(sink, "location", record_path, nullptr);
            built = QVGst().gst_element_link(mux, sink);
        }
    }
    if (built && has_video_device_) {
        GstElement* source = MakeSource(video_device_);
        // This assignment overwrites built, so it must come before the add calls: placed after
        // them, it would wipe out a failure they had noted.
        built = source != nullptr && QVGst().gst_bin_add(GST_BIN(pipeline), source);
        GstElement* convert = add("videoconvert");
        GstElement* scale = add("videoscale");
        GstElement* format = add("capsfilter");
        GstElement* tee = add("tee");
        // A queue gives the branch behind it a thread of its own. Both tee branches start with
        // one, so slow encoding and the conversion to BGR do not block each other.
        GstElement* queue = add("queue");
        GstElement* to_rgb = add("videoconvert");
        GstElement* rgb = add("capsfilter");
        grabber = add("appsink");
        if (built) {
            // The chosen preset when the device offers it, else its largest size.
            std::vector<QVLinuxCameraPreset> presets = DevicePresets();
            const QVLinuxCameraPreset* chosen = nullptr;
            for (const QVLinuxCameraPreset& entry : presets) {
                const QVCameraPreset& preset = entry.preset;
                // A chosen preset must match in size, duration and bit rate. Otherwise the first
                // entry wins until one is larger in both width and height: 640 × 480 gives way to
                // 1280 × 720, but not to 1280 × 480. With no match the capsfilter gets no caps and
                // lets any format through.
                if (preset_set_) {
                    if (preset.width == preset_.width && preset.height == preset_.height &&
                        preset.frame_duration == preset_.frame_duration &&
                        preset.bit_rate == preset_.bit_rate)
                        chosen = &entry;
                } else if (chosen == nullptr || (preset.width > chosen->preset.width &&
                                                 preset.height > chosen->preset.height)) {
                    chosen = &entry;
                }
            }
            if (chosen != nullptr) {
                GstCaps* caps = QVGst().gst_caps_new_simple(
                    "video/x-raw", "width", G_TYPE_INT, gint(chosen->preset.width), "height",
                    G_TYPE_INT, gint(chosen->preset.height), "framerate",
                    *QVGst().gst_fraction_type, gint(chosen->numerator), gint(chosen->denominator),
                    nullptr);
                QVGst().g_object_set(format, "caps", caps, nullptr);
                QVGstUnref(caps);
            }
            GstCaps* caps = QVGst().gst_caps_from_string("video/x-raw,format=BGR");
            QVGst().g_object_set(rgb, "caps", caps, nullptr);
            QVGstUnref(caps);
            // With one buffer and dropping on, the appsink never holds up the source although
            // nobody pulls from it; LatestFrame reads the last sample instead. The guint cast
            // matters, as g_object_set takes its values as variable arguments and needs the
            // property's exact type.
            QVGst().g_object_set(grabber, "max-buffers", guint(1), "drop", TRUE, "sync", FALSE,
                                 "enable-last-sample", TRUE, "emit-signals", FALSE, "wait-on-eos",
                                 FALSE, nullptr);
            built = QVGst().gst_element_link_many(source, convert, scale, format, tee, queue,
                                                  to_rgb, rgb, grabber, nullptr);
        }
        if (built && mux != nullptr) {
            GstElement* video_queue = add("queue");
            GstElement* video_convert = add("videoconvert");
            GstElement* encoder = add("vp8enc");
            if (built) {
                // The bit rate follows from the capture size LatestFrame stored, so StartRecording
                // reads a frame first. The mask keeps the unsigned rate from turning negative as a
                // gint, and the deadline has to be passed as 64 bits.
                QVGst().g_object_set(encoder, "target-bitrate",
                                     gint(QVCameraRecordingBitRate(capture_width_, capture_height_,
                                                                   capture_frame_duration_) &
                                          0x7FFFFFFF),
                                     "deadline", gint64(1), nullptr);
                built = QVGst().gst_element_link_many(tee, video_queue, video_convert, encoder, mux,
                                                      nullptr);
            }
        }
    }
    if (built && mux != nullptr && has_audio_device_) {
        GstElement* source = MakeSource(audio_device_);
        // Sound is used for recordings alone. Without a video device this is the only branch into
        // the muxer, and grabber stays null.
        built = source != nullptr && QVGst().gst_bin_add(GST_BIN(pipeline), source);
        GstElement* convert = add("audioconvert");
        GstElement* resample = add("audioresample");
        GstElement* encoder = add("vorbisenc");
        GstElement* queue = add("queue");
        built = built && QVGst().gst_element_link_many(source, convert, resample, encoder, queue,
                                                       mux, nullptr);
    }
    if (built &&
        QVGst().gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        built = false;
    if (built) {
        // Only an outright failure counts here. A live source reports that it has no preroll, and
        // a slow one may still be changing state after the wait; both are kept.
        GstState state;
        built = QVGst().gst_element_get_state(pipeline, &state, nullptr, kSettleWait) !=
                GST_STATE_CHANGE_FAILURE;
    }
    if (!built) {
        QVGst().gst_element_set_state(pipeline, GST_STATE_NULL);
        QVGst().gst_object_unref(pipeline);
        return false;
    }
    // Messages are read only when a recording ends.
    GstBus* bus = QVGst().gst_element_get_bus(pipeline);
    // A flushing bus drops its messages, so they do not pile up while nobody reads them.
    // StopPreview turns this off again before it waits for the end of the file.
    QVGst().gst_bus_set_flushing(bus, TRUE);
    QVGst().gst_object_unref(bus);
    pipeline_ = pipeline;
    // Borrowed: the pipeline holds the reference, so StopPreview clears this pointer without
    // releasing it.
    grabber_ = grabber;
    return true;
}

// Quietly does nothing while a condition is missing, so callers need not check first. The test of
// pipeline_ covers a recording of sound alone, where previewing_ is false but a pipeline runs.
void QVLinuxCamera::StartPreview() {
    if (previewing_ || pipeline_ != nullptr || !opened_ || !visible_ || !has_video_device_) return;
    if (RunPipeline(nullptr)) previewing_ = true;
}

void QVLinuxCamera::StopPreview() {
    if (pipeline_ == nullptr) {
        previewing_ = false;
        return;
    }
    if (!record_path_.empty()) {
        // The file gets its ending, so what was recorded so far stays readable.
        GstBus* bus = QVGst().gst_element_get_bus(pipeline_);
        QVGst().gst_bus_set_flushing(bus, FALSE);
        // The end of stream has to pass through the encoders and the muxer to the file, and the
        // bus reports it when the sink is done. An error ends the wait too, so a broken pipeline
        // does not use up the full 5 seconds.
        QVGst().gst_element_send_event(pipeline_, QVGst().gst_event_new_eos());
        if (GstMessage* message = QVGst().gst_bus_timed_pop_filtered(
                bus, kSettleWait, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
            QVGstUnref(message);
        QVGst().gst_object_unref(bus);
        record_path_.clear();
    }
    // GStreamer requires an element to be in the NULL state before its last reference goes; this
    // step also closes the device and the file.
    QVGst().gst_element_set_state(pipeline_, GST_STATE_NULL);
    QVGst().gst_object_unref(pipeline_);
    pipeline_ = nullptr;
    grabber_ = nullptr;
    previewing_ = false;
}

// Tries up to 500 times with 10 ms between, so the caller's thread can be held for about 5
// seconds. Besides the pixels it stores the capture size and frame duration that CurrentPreset and
// the recording's bit rate rely on.
bool QVLinuxCamera::LatestFrame(std::vector<uint32_t>& r_pixels, uint32_t& r_width,
                                uint32_t& r_height) {
    if (grabber_ == nullptr) return false;
    GstSample* sample = nullptr;
    // A live source's first frame comes a little after the start.
    for (int tries = 0; tries < 500 && sample == nullptr; ++tries) {
        // Reading the property returns a reference to the sample, released at the end. The buffer
        // and caps taken from it are borrowed, so they must not be used after that.
        QVGst().g_object_get(grabber_, "last-sample", &sample, nullptr);
        if (sample == nullptr) QVGst().g_usleep(10000);
    }
    if (sample == nullptr) return false;
    bool made = false;
    GstCaps* caps = QVGst().gst_sample_get_caps(sample);
    GstBuffer* buffer = QVGst().gst_sample_get_buffer(sample);
    const GstStructure* structure =
        caps != nullptr ? QVGst().gst_caps_get_structure(caps, 0) : nullptr;
    gint width = 0, height = 0, numerator = 0, denominator = 1;
    GstMapInfo map;
    if (structure != nullptr && buffer != nullptr &&
        QVGst().gst_structure_get_int(structure, "width", &width) &&
        QVGst().gst_structure_get_int(structure, "height", &height) && width > 0 && height > 0 &&
        QVGst().gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        capture_width_ = width;
        capture_height_ = height;
        if (QVGst().gst_structure_get_fraction(structure, "framerate", &numerator, &denominator) &&
            numerator > 0 && denominator > 0)
            capture_frame_duration_ = int64_t(10000000) * denominator / numerator;
        // Rows of 3-byte pixels padded to 4 bytes.
        size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
        // BGR rows are padded to a multiple of 4: a width of 322 takes 966 bytes and a stride of
        // 968, while 320 takes 960 and needs no padding.
        made = QVCameraFrameToPixels(map.data, map.size, uint32_t(width), uint32_t(height), stride,
                                     false, r_pixels);
        QVGst().gst_buffer_unmap(buffer, &map);
        r_width = uint32_t(width);
        r_height = uint32_t(height);
    }
    QVGstUnref(sample);
    return made;
}

bool QVLinuxCamera::TakePicture(const QVImageBitmap*& r_picture) {
    if (!previewing_) return false;
    uint32_t width, height;
    if (!LatestFrame(picture_pixels_, width, height)) return false;
    // The picture points into picture_pixels_ and is not a copy. It holds until the next
    // TakePicture or StartRecording, as both read a frame into the same vector.
    picture_ = QVImageBitmap{width, height, width * 4, picture_pixels_.data(), false, false, false};
    r_picture = &picture_;
    return true;
}

// Refuses a second recording, a missing path and a camera without devices. With sound alone no
// preview is needed, so it also works while the camera is hidden.
bool QVLinuxCamera::StartRecording(const char* path) {
    if (recording_ || (!has_video_device_ && !has_audio_device_) || path == nullptr) return false;
    if (has_video_device_) {
        // Recording video needs a visible camera.
        StartPreview();
        if (!previewing_) return false;
        // The size and rate recorded are the preview's.
        uint32_t width, height;
        if (!LatestFrame(picture_pixels_, width, height)) return false;
    }
    // The preview must be gone before RunPipeline, which stores the new pipeline over pipeline_
    // without releasing the old one. If the recording cannot start, the preview is brought back.
    StopPreview();
    if (!RunPipeline(path)) {
        StartPreview();
        return false;
    }
    // Set only once the recording runs. StopPreview takes a path as a sign that a file must be
    // finished, and would wait for the end of a stream that was only a preview.
    record_path_ = path;
    // A recording with video keeps its appsink branch, so TakePicture works meanwhile.
    previewing_ = has_video_device_;
    recording_ = true;
    return true;
}

bool QVLinuxCamera::StopRecording() {
    if (!recording_) return false;
    recording_ = false;
    // Ends the file and releases the recording pipeline; a preview alone then starts if the camera
    // is still open and visible.
    StopPreview();
    StartPreview();
    return true;
}

QVPlatformCamera* QVPlatformNativeCameraCreate() {
    return QVLinuxCamera::Create();
}

#endif  // ZQ_HAVE_GSTREAMER
