// The Linux platform camera over GStreamer. Devices come from a device monitor (video and
// audio sources) or, with ZQ_TEST_CAMERA=1 in the environment, only from the test camera: a
// video device "test" made of videotestsrc (320 × 240, 30 frames a second) and an audio device
// "test" made of audiotestsrc. The preview runs into an appsink that keeps the latest frame for
// pictures (Linux has no native views); recordings go to a Matroska file of VP8 video and
// Vorbis sound. There are no device controls: the modes are locked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/desktop_camera.h"

typedef struct _GstElement GstElement;
typedef struct _GstDevice GstDevice;

// One capture device: a monitored one, or a pipeline description with its fixed caps.
struct QVLinuxCameraDevice {
    bool video = true;
    std::string identifier;
    std::string name;
    GstDevice* device = nullptr;  // one reference, or none for a description
    std::string description;
    std::string caps;  // the capabilities of a description

    QVLinuxCameraDevice() = default;
    QVLinuxCameraDevice(const QVLinuxCameraDevice& other);
    QVLinuxCameraDevice& operator=(const QVLinuxCameraDevice& other);
    ~QVLinuxCameraDevice();
};

// A preset with the device's own frame rate.
struct QVLinuxCameraPreset {
    QVCameraPreset preset;
    int32_t numerator;
    int32_t denominator;
};

// Where a camera finds its devices; each call lists them afresh.
class QVLinuxCameraDeviceSource {
public:
    virtual ~QVLinuxCameraDeviceSource() = default;
    [[nodiscard]] virtual bool List(bool video, std::vector<QVLinuxCameraDevice>& r_devices) = 0;
};

class QVLinuxCamera : public QVDesktopCamera<std::string> {
public:
    // None when GStreamer cannot start. Without a source the camera uses the monitor or the
    // test camera, as the environment says; a source given is the caller's to keep alive.
    static QVLinuxCamera* Create(QVLinuxCameraDeviceSource* source = nullptr);
    // The test camera's devices.
    static void ListTestDevices(bool video, std::vector<QVLinuxCameraDevice>& r_devices);
    ~QVLinuxCamera() override;

    void Open() override;
    void Close() override;
    void Attach(void* window) override;
    void Detach() override;
    bool GetNativeView(void*& r_view) override;
    bool StartRecording(const char* path) override;
    bool StopRecording() override;
    bool TakePicture(const QVImageBitmap*& r_picture) override;

private:
    explicit QVLinuxCamera(QVLinuxCameraDeviceSource* source) : source_(source) {}
    bool ListDevices(bool video, std::vector<QVLinuxCameraDevice>& r_devices);
    bool HasAnyDevice() override;
    bool DeviceList(bool video, std::string& r_text) override;
    bool SelectDevice(bool video, const std::string& text) override;
    bool CurrentDevice(bool video, std::string& r_identifier) override;
    bool SetMode(uint32_t property, uint32_t mode) override;
    bool GetMode(uint32_t property, uint32_t& r_bits) override;
    bool Presets(std::string& r_text) override;
    bool CurrentPreset(std::string& r_text) override;
    std::vector<QVLinuxCameraPreset> DevicePresets();
    // Builds and runs the pipeline: the preview, and the recording into the path when given.
    bool RunPipeline(const char* record_path);
    void StartPreview() override;
    void StopPreview() override;
    // The latest frame, waiting a while for the first one.
    bool LatestFrame(std::vector<uint32_t>& r_pixels, uint32_t& r_width, uint32_t& r_height);

    QVLinuxCameraDeviceSource* source_;
    bool opened_ = false;
    int32_t capture_width_ = 0;
    int32_t capture_height_ = 0;
    int64_t capture_frame_duration_ = 0;
    void* parent_ = nullptr;
    bool has_video_device_ = false;
    bool has_audio_device_ = false;
    QVLinuxCameraDevice video_device_;
    QVLinuxCameraDevice audio_device_;
    GstElement* pipeline_ = nullptr;
    GstElement* grabber_ = nullptr;
    std::string record_path_;
    QVImageBitmap picture_{};
    std::vector<uint32_t> picture_pixels_;
};
