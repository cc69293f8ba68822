// The Windows platform camera over DirectShow capture: the system's video and audio input
// devices, a preview in a child window of the stack window drawn by the graph's video window,
// a sample grabber that keeps the latest 24-bit frame for pictures, the device's focus,
// exposure and white-balance modes, and recordings into an ASF file through a Windows Media
// profile made by the runtime in "wmvcore.dll".
#pragma once

#include <windows.h>
// The display's own CreateWindow is no Windows call.
#undef CreateWindow
#include <dshow.h>
#include <qedit.h>
#include <wmsdkidl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/desktop_camera.h"
#include "engine/platform/windows/com_ref.h"

// A property bag value as a device identifier: numbers (VT_I4) and strings (VT_BSTR); any
// other type fails.
[[nodiscard]] bool QVDSCameraFormatBagValue(const VARIANT& value, std::u16string& r_text);

// The profile manager of the Windows Media Format runtime, its maker looked up in
// "wmvcore.dll" on first use; a load that failed is tried again on the next call. E_FAIL when
// the library has no maker.
HRESULT QVDSCameraCreateProfileManager(IWMProfileManager** r_manager);

class QVDSCamera : public QVDesktopCamera<std::u16string> {
public:
    // None when COM cannot start on this thread.
    static QVDSCamera* Create();
    ~QVDSCamera() override;

    void Open() override;
    void Close() override;
    void Attach(void* window) override;
    void Detach() override;
    bool GetNativeView(void*& r_view) override;
    bool StartRecording(const char* path) override;
    bool StopRecording() override;
    bool TakePicture(const QVImageBitmap*& r_picture) override;

private:
    struct Device {
        QVComRef<IMoniker> moniker;
        std::u16string identifier;
        std::u16string name;
    };

    explicit QVDSCamera(bool uninitialize) : uninitialize_com_(uninitialize) {}

    // With names false only the monikers are read.
    static bool ListDevices(bool video, bool names, std::vector<Device>& r_devices);
    bool HasAnyDevice() override;
    bool DeviceList(bool video, std::u16string& r_text) override;
    bool SelectDevice(bool video, const std::u16string& text) override;
    bool CurrentDevice(bool video, std::u16string& r_identifier) override;
    bool SetRectangle(const QVRectangle& rectangle) override;
    bool SetMode(uint32_t property, uint32_t mode) override;
    bool GetMode(uint32_t property, uint32_t& r_bits) override;

    bool BindVideoFilter();
    // The mode and modes of camera control c (or the white balance when amplifier is set).
    bool ControlModes(bool amplifier, LONG control, uint32_t& r_modes);
    bool ControlMode(bool amplifier, LONG control, uint32_t& r_mode);
    bool SetControlMode(bool amplifier, LONG control, uint32_t modes);

    bool EnsureGraph();
    bool FindStreamConfig(QVComRef<IAMStreamConfig>& r_config);
    bool Presets(std::string& r_text) override;
    bool CurrentPreset(std::string& r_text) override;
    bool ConfigureCaptureFormat();
    bool BuildPreviewGraph();
    void StartPreview() override;
    void StopPreview() override;
    void ReleaseGraph();
    bool BuildRecordingBranch(const char16_t* path);
    bool MakeProfile(bool video, bool audio, QVComRef<IWMProfile>& r_profile);

    bool uninitialize_com_;
    int32_t capture_width_ = 0;
    int32_t capture_height_ = 0;
    int64_t capture_frame_duration_ = 0;
    bool capture_bottom_up_ = true;
    HWND parent_ = nullptr;
    QVComRef<IMoniker> video_device_;
    QVComRef<IMoniker> audio_device_;
    QVComRef<IBaseFilter> video_filter_;
    QVComRef<IBaseFilter> audio_filter_;
    QVComRef<ISampleGrabber> grabber_;
    QVComRef<IBaseFilter> grabber_filter_;
    QVComRef<IGraphBuilder> graph_;
    QVComRef<ICaptureGraphBuilder2> builder_;
    QVComRef<IMediaControl> control_;
    QVComRef<IVideoWindow> video_window_;
    QVComRef<IBaseFilter> writer_;
    QVComRef<IFileSinkFilter> sink_;
    HWND preview_ = nullptr;
    QVImageBitmap picture_{};
    std::vector<uint32_t> picture_pixels_;
};
