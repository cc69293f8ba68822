// The Windows platform camera over DirectShow capture (see ds_camera.h).
#include "engine/platform/windows/ds_camera.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/platform/platform_camera_native.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "foundation/value.h"

// The ASF writer's configuration interface, which mingw-w64 does not declare.
struct QVConfigAsfWriter : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ConfigureFilterUsingProfileId(DWORD profile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentProfileId(DWORD* r_profile) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConfigureFilterUsingProfileGuid(REFGUID profile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentProfileGuid(GUID* r_profile) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConfigureFilterUsingProfile(IWMProfile* profile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentProfile(IWMProfile** r_profile) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIndexMode(BOOL index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIndexMode(BOOL* r_index) = 0;
};

namespace {

constexpr HRESULT kElementNotFound = HRESULT(0x80070490);
constexpr LONG kWhiteBalance = 7;  // VideoProcAmp_WhiteBalance
constexpr wchar_t kPreviewClass[] = L"QVDSCameraPreview";
// The grabber and the null renderer of the editing services, which mingw-w64 does not declare.
const CLSID kSampleGrabberId = {
    0xc1f400a0, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
const CLSID kNullRendererId = {
    0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
const IID kConfigAsfWriterId = {
    0x45086030, 0xf7e4, 0x486a, {0xb5, 0x04, 0x82, 0x6b, 0xb5, 0x79, 0x2a, 0x3b}};

// ---- Strings ----

const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

bool SameCaseless(const std::u16string& left, const char16_t* right) {
    return CompareStringOrdinal(Wide(left), int(left.size()),
                                reinterpret_cast<const wchar_t*>(right), -1, TRUE) == CSTR_EQUAL;
}

// ---- Media types ----

void FreeMediaType(AM_MEDIA_TYPE* type) {
    if (type == nullptr) return;
    if (type->cbFormat != 0) CoTaskMemFree(type->pbFormat);
    if (type->pUnk != nullptr) type->pUnk->Release();
    CoTaskMemFree(type);
}

// The picture format of a type, none for another format.
const VIDEOINFOHEADER* VideoInfoOf(const AM_MEDIA_TYPE& type) {
    if (type.formattype != FORMAT_VideoInfo || type.pbFormat == nullptr ||
        type.cbFormat < sizeof(VIDEOINFOHEADER))
        return nullptr;
    return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
}

QVCameraPreset PresetOf(const VIDEOINFOHEADER& info) {
    return QVCameraPreset{int32_t(info.bmiHeader.biWidth), int32_t(info.bmiHeader.biHeight),
                          int64_t(info.AvgTimePerFrame), uint32_t(info.dwBitRate)};
}

// ---- The preview window ----

LRESULT CALLBACK PreviewProc(HWND window, UINT message, WPARAM first, LPARAM second) {
    return DefWindowProcA(window, message, first, second);
}

bool RegisterPreviewClass() {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = PreviewProc;
    window_class.cbWndExtra = 4;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kPreviewClass;
    registered =
        RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

bool HasVideoPortPin(IBaseFilter* filter) {
    QVComRef<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.Out())) || !pins) return false;
    for (;;) {
        QVComRef<IPin> pin;
        if (pins->Next(1, pin.Out(), nullptr) != S_OK) return false;
        QVComRef<IKsPropertySet> properties;
        if (FAILED(pin->QueryInterface(IID_IKsPropertySet, properties.OutVoid()))) continue;
        GUID category;
        DWORD returned = 0;
        if (SUCCEEDED(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0,
                                      &category, sizeof category, &returned)) &&
            returned == sizeof category && category == PIN_CATEGORY_VIDEOPORT)
            return true;
    }
}

// The codec of a kind named exactly so, and its first format.
bool FindCodecFormat(IWMCodecInfo3* codecs, const GUID& kind, const wchar_t* wanted,
                     QVComRef<IWMStreamConfig>& r_config) {
    DWORD count = 0;
    if (FAILED(codecs->GetCodecInfoCount(kind, &count))) return false;
    for (DWORD index = 0; index < count; ++index) {
        DWORD size = 0;
        if (FAILED(codecs->GetCodecName(kind, index, nullptr, &size)) || size == 0) continue;
        std::wstring name(size, L'\0');
        if (FAILED(codecs->GetCodecName(kind, index, name.data(), &size))) continue;
        name.resize(wcsnlen(name.c_str(), name.size()));
        if (name != wanted) continue;
        return SUCCEEDED(codecs->GetCodecFormat(kind, index, 0, r_config.Out())) && r_config;
    }
    return false;
}

}  // namespace

bool QVDSCameraFormatBagValue(const VARIANT& value, std::u16string& r_text) {
    switch (value.vt) {
        case VT_I4: {
            std::string digits = std::to_string(int32_t(value.lVal));
            r_text.assign(digits.begin(), digits.end());
            return true;
        }
        case VT_BSTR:
            if (value.bstrVal == nullptr)
                r_text.clear();
            else
                r_text.assign(reinterpret_cast<const char16_t*>(value.bstrVal),
                              SysStringLen(value.bstrVal));
            return true;
        default:
            return false;
    }
}

HRESULT QVDSCameraCreateProfileManager(IWMProfileManager** r_manager) {
    typedef HRESULT(WINAPI * Maker)(IWMProfileManager**);
    static HMODULE library = nullptr;
    static Maker maker = nullptr;
    if (library == nullptr) {
        library = LoadLibraryA("wmvcore.dll");
        if (library == nullptr) return HRESULT_FROM_WIN32(GetLastError());
        maker = reinterpret_cast<Maker>(
            reinterpret_cast<void*>(GetProcAddress(library, "WMCreateProfileManager")));
    }
    if (maker == nullptr) return E_FAIL;
    return maker(r_manager);
}

// ---- The camera ----

QVDSCamera* QVDSCamera::Create() {
    HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Another mode already set on this thread serves as well; it is not ours to end.
    if (FAILED(started) && started != RPC_E_CHANGED_MODE) return nullptr;
    auto camera = new (std::nothrow) QVDSCamera(SUCCEEDED(started));
    if (camera == nullptr && SUCCEEDED(started)) CoUninitialize();
    return camera;
}

QVDSCamera::~QVDSCamera() {
    if (control_) control_->Stop();
    if (preview_ != nullptr) {
        StopPreview();
        DestroyWindow(preview_);
        preview_ = nullptr;
    }
    writer_.Reset();
    sink_.Reset();
    video_window_.Reset();
    ReleaseGraph();
    grabber_.Reset();
    grabber_filter_.Reset();
    video_filter_.Reset();
    audio_filter_.Reset();
    video_device_.Reset();
    audio_device_.Reset();
    if (uninitialize_com_) CoUninitialize();
}

bool QVDSCamera::ListDevices(bool video, bool names, std::vector<Device>& r_devices) {
    r_devices.clear();
    QVComRef<ICreateDevEnum> enumerator;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, enumerator.OutVoid())))
        return false;
    const GUID& category = video ? CLSID_VideoInputDeviceCategory : CLSID_AudioInputDeviceCategory;
    QVComRef<IEnumMoniker> monikers;
    HRESULT made = enumerator->CreateClassEnumerator(category, monikers.Out(), 0);
    // S_FALSE: the category is empty.
    if (made == S_FALSE || (SUCCEEDED(made) && !monikers)) return true;
    if (FAILED(made)) return false;
    for (;;) {
        Device device;
        if (monikers->Next(1, device.moniker.Out(), nullptr) != S_OK) return true;
        if (names) {
            QVComRef<IPropertyBag> bag;
            if (FAILED(device.moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                                     bag.OutVoid())))
                return false;
            VARIANT identifier, name;
            VariantInit(&identifier);
            VariantInit(&name);
            bool read =
                SUCCEEDED(bag->Read(video ? L"DevicePath" : L"WaveInID", &identifier, nullptr)) &&
                QVDSCameraFormatBagValue(identifier, device.identifier) &&
                SUCCEEDED(bag->Read(L"FriendlyName", &name, nullptr)) &&
                QVDSCameraFormatBagValue(name, device.name);
            VariantClear(&identifier);
            VariantClear(&name);
            if (!read) return false;
        }
        r_devices.push_back(std::move(device));
    }
}

bool QVDSCamera::HasAnyDevice() {
    std::vector<Device> devices;
    if (ListDevices(true, false, devices) && !devices.empty()) return true;
    return ListDevices(false, false, devices) && !devices.empty();
}

bool QVDSCamera::DeviceList(bool video, std::u16string& r_text) {
    std::vector<Device> devices;
    if (!ListDevices(video, true, devices)) return false;
    r_text.clear();
    for (const Device& device : devices) {
        if (!r_text.empty()) r_text += u'\n';
        r_text += device.identifier + u"," + device.name;
    }
    return true;
}

bool QVDSCamera::SelectDevice(bool video, const std::u16string& text) {
    QVComRef<IMoniker> chosen;
    if (!text.empty()) {
        std::vector<Device> devices;
        if (!ListDevices(video, true, devices)) return false;
        for (Device& device : devices) {
            if (SameCaseless(text, u"default") || SameCaseless(device.identifier, text.c_str())) {
                chosen.Assign(device.moniker.Get());
                break;
            }
        }
        if (!chosen) return false;
    }
    if (!video) {
        audio_device_.Assign(chosen.Get());
        return true;
    }
    bool same =
        !chosen ? !video_device_ : video_device_ && video_device_->IsEqual(chosen.Get()) == S_OK;
    if (same) return true;
    preset_set_ = false;
    video_device_.Assign(chosen.Get());
    video_filter_.Reset();
    StopPreview();
    StartPreview();
    return true;
}

bool QVDSCamera::SetRectangle(const QVRectangle& rectangle) {
    if (std::memcmp(&rectangle, &rectangle_, sizeof rectangle) == 0) return true;
    bool resized = rectangle.width != rectangle_.width || rectangle.height != rectangle_.height;
    rectangle_ = rectangle;
    if (previewing_ && resized) {
        StopPreview();
        MoveWindow(preview_, rectangle.x, rectangle.y, rectangle.width, rectangle.height, TRUE);
        StartPreview();
    } else if (preview_ != nullptr) {
        MoveWindow(preview_, rectangle.x, rectangle.y, rectangle.width, rectangle.height, TRUE);
    }
    return true;
}

bool QVDSCamera::BindVideoFilter() {
    if (video_filter_) return true;
    if (!video_device_) return false;
    return SUCCEEDED(video_device_->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                                 video_filter_.OutVoid())) &&
           video_filter_;
}

bool QVDSCamera::ControlModes(bool amplifier, LONG control, uint32_t& r_modes) {
    r_modes = 0;
    if (!video_device_) return true;
    if (!BindVideoFilter()) return false;
    LONG low, high, step, standard, flags = 0;
    HRESULT ranged;
    if (amplifier) {
        QVComRef<IAMVideoProcAmp> amp;
        if (FAILED(video_filter_->QueryInterface(IID_IAMVideoProcAmp, amp.OutVoid()))) return false;
        ranged = amp->GetRange(control, &low, &high, &step, &standard, &flags);
    } else {
        QVComRef<IAMCameraControl> camera;
        if (FAILED(video_filter_->QueryInterface(IID_IAMCameraControl, camera.OutVoid())))
            return false;
        ranged = camera->GetRange(control, &low, &high, &step, &standard, &flags);
    }
    if (FAILED(ranged)) {
        r_modes = kQVCameraModeLocked;
        return true;
    }
    // The flags of both interfaces: 1 automatic, 2 manual.
    if ((flags & CameraControl_Flags_Manual) != 0) r_modes |= kQVCameraModeLocked;
    if ((flags & CameraControl_Flags_Auto) != 0) r_modes |= kQVCameraModeAuto;
    return true;
}

bool QVDSCamera::ControlMode(bool amplifier, LONG control, uint32_t& r_mode) {
    r_mode = kQVCameraModeLocked;
    if (!video_device_) return true;
    if (!BindVideoFilter()) return false;
    LONG value = 0, flags = 0;
    HRESULT got;
    if (amplifier) {
        QVComRef<IAMVideoProcAmp> amp;
        if (FAILED(video_filter_->QueryInterface(IID_IAMVideoProcAmp, amp.OutVoid()))) return false;
        got = amp->Get(control, &value, &flags);
    } else {
        QVComRef<IAMCameraControl> camera;
        if (FAILED(video_filter_->QueryInterface(IID_IAMCameraControl, camera.OutVoid())))
            return false;
        got = camera->Get(control, &value, &flags);
    }
    if (got == kElementNotFound) return true;
    if (FAILED(got)) return false;
    if ((flags & CameraControl_Flags_Auto) != 0) r_mode = kQVCameraModeAuto;
    return true;
}

bool QVDSCamera::SetControlMode(bool amplifier, LONG control, uint32_t modes) {
    if (!video_device_ || !BindVideoFilter()) return false;
    uint32_t available = 0;
    if (!ControlModes(amplifier, control, available) || (available & modes) == 0) return false;
    LONG flags =
        (modes & kQVCameraModeAuto) != 0 ? CameraControl_Flags_Auto : CameraControl_Flags_Manual;
    LONG value = 0, current = 0;
    if (amplifier) {
        QVComRef<IAMVideoProcAmp> amp;
        if (FAILED(video_filter_->QueryInterface(IID_IAMVideoProcAmp, amp.OutVoid()))) return false;
        HRESULT got = amp->Get(control, &value, &current);
        if (got == kElementNotFound) return true;
        return SUCCEEDED(got) && SUCCEEDED(amp->Set(control, value, flags));
    }
    QVComRef<IAMCameraControl> camera;
    if (FAILED(video_filter_->QueryInterface(IID_IAMCameraControl, camera.OutVoid()))) return false;
    HRESULT got = camera->Get(control, &value, &current);
    if (got == kElementNotFound) return true;
    return SUCCEEDED(got) && SUCCEEDED(camera->Set(control, value, flags));
}

// ---- The graph ----

bool QVDSCamera::EnsureGraph() {
    if (graph_ && builder_ && control_) return true;
    ReleaseGraph();
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                graph_.OutVoid())) ||
        FAILED(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICaptureGraphBuilder2, builder_.OutVoid())) ||
        FAILED(builder_->SetFiltergraph(graph_.Get())) ||
        FAILED(graph_->QueryInterface(IID_IMediaControl, control_.OutVoid()))) {
        ReleaseGraph();
        return false;
    }
    return true;
}

void QVDSCamera::ReleaseGraph() {
    control_.Reset();
    builder_.Reset();
    graph_.Reset();
}

bool QVDSCamera::FindStreamConfig(QVComRef<IAMStreamConfig>& r_config) {
    if (!builder_ || !video_filter_) return false;
    if (SUCCEEDED(builder_->FindInterface(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video,
                                          video_filter_.Get(), IID_IAMStreamConfig,
                                          r_config.OutVoid())) &&
        r_config)
        return true;
    return SUCCEEDED(builder_->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video,
                                             video_filter_.Get(), IID_IAMStreamConfig,
                                             r_config.OutVoid())) &&
           r_config;
}

bool QVDSCamera::Presets(std::string& r_text) {
    r_text.clear();
    if (!EnsureGraph() || !BindVideoFilter()) return false;
    QVComRef<IAMStreamConfig> config;
    if (!FindStreamConfig(config)) return false;
    int count = 0, size = 0;
    if (FAILED(config->GetNumberOfCapabilities(&count, &size))) return false;
    if (size != sizeof(VIDEO_STREAM_CONFIG_CAPS)) return true;
    for (int index = 0; index < count; ++index) {
        AM_MEDIA_TYPE* type = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps;
        if (FAILED(config->GetStreamCaps(index, &type, reinterpret_cast<BYTE*>(&caps)))) continue;
        if (const VIDEOINFOHEADER* info = VideoInfoOf(*type)) {
            if (!r_text.empty()) r_text += ',';
            r_text += QVCameraPresetFormat(PresetOf(*info));
        }
        FreeMediaType(type);
    }
    return true;
}

bool QVDSCamera::CurrentPreset(std::string& r_text) {
    if (!EnsureGraph() || !BindVideoFilter()) return false;
    QVComRef<IAMStreamConfig> config;
    AM_MEDIA_TYPE* type = nullptr;
    if (!FindStreamConfig(config) || FAILED(config->GetFormat(&type)) || type == nullptr)
        return false;
    const VIDEOINFOHEADER* info = VideoInfoOf(*type);
    if (info != nullptr) r_text = QVCameraPresetFormat(PresetOf(*info));
    FreeMediaType(type);
    return info != nullptr;
}

bool QVDSCamera::ConfigureCaptureFormat() {
    QVComRef<IAMStreamConfig> config;
    if (!FindStreamConfig(config)) return true;
    int count = 0, size = 0;
    if (FAILED(config->GetNumberOfCapabilities(&count, &size))) return false;
    if (size != sizeof(VIDEO_STREAM_CONFIG_CAPS)) return true;
    AM_MEDIA_TYPE* chosen = nullptr;
    for (int index = 0; index < count; ++index) {
        AM_MEDIA_TYPE* type = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps;
        if (FAILED(config->GetStreamCaps(index, &type, reinterpret_cast<BYTE*>(&caps)))) {
            FreeMediaType(chosen);
            return false;
        }
        const VIDEOINFOHEADER* info = VideoInfoOf(*type);
        bool take = false;
        if (info != nullptr) {
            QVCameraPreset preset = PresetOf(*info);
            if (preset_set_) {
                take = preset.width == preset_.width && preset.height == preset_.height &&
                       preset.frame_duration == preset_.frame_duration &&
                       preset.bit_rate == preset_.bit_rate;
            } else if (chosen == nullptr) {
                take = true;
            } else {
                const VIDEOINFOHEADER* best = VideoInfoOf(*chosen);
                take = preset.width > best->bmiHeader.biWidth &&
                       preset.height > best->bmiHeader.biHeight;
            }
        }
        if (take) {
            FreeMediaType(chosen);
            chosen = type;
        } else {
            FreeMediaType(type);
        }
    }
    if (chosen != nullptr) {
        (void)config->SetFormat(chosen);
        FreeMediaType(chosen);
    }
    return true;
}

bool QVDSCamera::BuildPreviewGraph() {
    if (!EnsureGraph() || !BindVideoFilter()) return false;
    if (!grabber_) {
        if (FAILED(CoCreateInstance(kSampleGrabberId, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IBaseFilter, grabber_filter_.OutVoid())) ||
            FAILED(grabber_filter_->QueryInterface(IID_ISampleGrabber, grabber_.OutVoid()))) {
            grabber_filter_.Reset();
            grabber_.Reset();
            return false;
        }
        AM_MEDIA_TYPE type{};
        type.majortype = MEDIATYPE_Video;
        type.subtype = MEDIASUBTYPE_RGB24;
        if (FAILED(grabber_->SetMediaType(&type)) || FAILED(grabber_->SetBufferSamples(TRUE)) ||
            FAILED(grabber_->SetOneShot(FALSE))) {
            grabber_filter_.Reset();
            grabber_.Reset();
            return false;
        }
    }
    if (FAILED(graph_->AddFilter(video_filter_.Get(), L"VideoInput")) ||
        FAILED(graph_->AddFilter(grabber_filter_.Get(), L"Grabber")))
        return false;
    QVComRef<IBaseFilter> sink;
    if (HasVideoPortPin(video_filter_.Get())) {
        if (FAILED(CoCreateInstance(kNullRendererId, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    sink.OutVoid())) ||
            FAILED(graph_->AddFilter(sink.Get(), L"NULL Renderer")))
            return false;
    }
    if (!ConfigureCaptureFormat()) return false;
    if (FAILED(builder_->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Interleaved,
                                      video_filter_.Get(), grabber_filter_.Get(), sink.Get())) &&
        FAILED(builder_->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, video_filter_.Get(),
                                      grabber_filter_.Get(), sink.Get())))
        return false;
    AM_MEDIA_TYPE connected{};
    if (SUCCEEDED(grabber_->GetConnectedMediaType(&connected))) {
        if (const VIDEOINFOHEADER* info = VideoInfoOf(connected)) {
            capture_width_ = int32_t(info->bmiHeader.biWidth);
            LONG height = info->bmiHeader.biHeight;
            // A negative height means rows from the top.
            capture_bottom_up_ = height >= 0;
            capture_height_ = int32_t(height >= 0 ? height : -height);
            capture_frame_duration_ = int64_t(info->AvgTimePerFrame);
        }
        if (connected.cbFormat != 0) CoTaskMemFree(connected.pbFormat);
        if (connected.pUnk != nullptr) connected.pUnk->Release();
    }
    return true;
}

void QVDSCamera::StartPreview() {
    if (previewing_ || preview_ == nullptr || !visible_) return;
    // A graph left half built would refuse the filters the next time.
    if (!BuildPreviewGraph() ||
        FAILED(graph_->QueryInterface(IID_IVideoWindow, video_window_.OutVoid()))) {
        ReleaseGraph();
        return;
    }
    RECT outer{};
    GetWindowRect(preview_, &outer);
    video_window_->put_Owner(reinterpret_cast<OAHWND>(preview_));
    video_window_->SetWindowPosition(0, 0, outer.right - outer.left, outer.bottom - outer.top);
    video_window_->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS);
    video_window_->put_Visible(OATRUE);
    if (FAILED(control_->Run())) {
        video_window_->put_Visible(OAFALSE);
        video_window_->put_Owner(0);
        video_window_.Reset();
        ReleaseGraph();
        return;
    }
    previewing_ = true;
    ShowWindow(preview_, SW_SHOW);
}

void QVDSCamera::StopPreview() {
    if (!previewing_) return;
    if (control_) control_->Stop();
    if (video_window_) {
        video_window_->put_Visible(OAFALSE);
        video_window_->put_Owner(0);
        video_window_.Reset();
    }
    if (preview_ != nullptr) ShowWindow(preview_, SW_HIDE);
    // The next start builds everything again.
    ReleaseGraph();
    previewing_ = false;
}

// ---- Recording ----

bool QVDSCamera::MakeProfile(bool video, bool audio, QVComRef<IWMProfile>& r_profile) {
    QVComRef<IWMProfileManager> manager;
    QVComRef<IWMCodecInfo3> codecs;
    if (FAILED(QVDSCameraCreateProfileManager(manager.Out())) || !manager ||
        FAILED(manager->QueryInterface(__uuidof(IWMCodecInfo3), codecs.OutVoid())) ||
        FAILED(manager->CreateEmptyProfile(WMT_VER_9_0, r_profile.Out())) || !r_profile)
        return false;
    if (video) {
        QVComRef<IWMStreamConfig> config;
        if (!FindCodecFormat(codecs.Get(), MEDIATYPE_Video, L"Windows Media Video 9", config))
            return false;
        DWORD rate =
            QVCameraRecordingBitRate(capture_width_, capture_height_, capture_frame_duration_);
        QVComRef<IWMMediaProps> properties;
        DWORD size = 0;
        if (FAILED(config->SetStreamName(const_cast<wchar_t*>(L"VideoStream"))) ||
            FAILED(config->SetConnectionName(const_cast<wchar_t*>(L"VideoConnection"))) ||
            FAILED(config->SetStreamNumber(1)) || FAILED(config->SetBitrate(rate)) ||
            FAILED(config->SetBufferWindow(1000)) ||
            FAILED(config->QueryInterface(__uuidof(IWMMediaProps), properties.OutVoid())) ||
            FAILED(properties->GetMediaType(nullptr, &size)) || size < sizeof(WM_MEDIA_TYPE))
            return false;
        std::vector<uint8_t> bytes(size);
        auto type = reinterpret_cast<WM_MEDIA_TYPE*>(bytes.data());
        if (FAILED(properties->GetMediaType(type, &size)) || type->formattype != FORMAT_VideoInfo ||
            type->pbFormat == nullptr || type->cbFormat < sizeof(VIDEOINFOHEADER))
            return false;
        auto info = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
        info->rcSource = RECT{0, 0, LONG(capture_width_), LONG(capture_height_)};
        info->rcTarget = info->rcSource;
        info->dwBitRate = rate;
        info->bmiHeader.biWidth = capture_width_;
        info->bmiHeader.biHeight = capture_height_;
        info->AvgTimePerFrame = capture_frame_duration_;
        if (FAILED(properties->SetMediaType(type)) || FAILED(r_profile->AddStream(config.Get())))
            return false;
    }
    if (audio) {
        QVComRef<IWMStreamConfig> config;
        if (!FindCodecFormat(codecs.Get(), MEDIATYPE_Audio, L"Windows Media Audio 9.2", config) ||
            FAILED(config->SetStreamName(const_cast<wchar_t*>(L"AudioStream"))) ||
            FAILED(config->SetConnectionName(const_cast<wchar_t*>(L"AudioConnection"))) ||
            FAILED(config->SetStreamNumber(2)) || FAILED(r_profile->AddStream(config.Get())))
            return false;
    }
    return true;
}

bool QVDSCamera::BuildRecordingBranch(const char16_t* path) {
    if (video_device_ && !previewing_) {
        // Recording video needs a visible camera.
        StartPreview();
        if (!previewing_) return false;
        // Filters join a stopped graph only.
        control_->Stop();
    }
    if (!EnsureGraph()) return false;
    bool audio_added = false;
    if (audio_device_ && !audio_filter_)
        (void)audio_device_->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                          audio_filter_.OutVoid());
    if (audio_filter_) {
        if (FAILED(graph_->AddFilter(audio_filter_.Get(), L"AudioInput"))) return false;
        audio_added = true;
    }
    auto wide = reinterpret_cast<const wchar_t*>(path);
    DeleteFileW(wide);
    QVComRef<IBaseFilter> writer;
    QVComRef<IFileSinkFilter> sink;
    QVComRef<IWMProfile> profile;
    QVComRef<QVConfigAsfWriter> configure;
    if (FAILED(builder_->SetOutputFileName(&MEDIASUBTYPE_Asf, wide, writer.Out(), sink.Out())) ||
        !writer || !MakeProfile(bool(video_device_), bool(audio_device_), profile) ||
        FAILED(writer->QueryInterface(kConfigAsfWriterId, configure.OutVoid())) ||
        FAILED(configure->ConfigureFilterUsingProfile(profile.Get())))
        return false;
    writer_.Assign(writer.Get());
    sink_.Assign(sink.Get());
    if (video_filter_ &&
        FAILED(builder_->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, video_filter_.Get(),
                                      nullptr, writer_.Get())))
        return false;
    if (audio_added && FAILED(builder_->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio,
                                                     audio_filter_.Get(), nullptr, writer_.Get())))
        return false;
    return true;
}

bool QVDSCamera::StartRecording(const char* path) {
    if (recording_ || path == nullptr || (!video_device_ && !audio_device_)) return false;
    // The path through the engine's own text, so its characters are what the script wrote.
    QVStringRef text = nullptr;
    char16_t* wide = nullptr;
    bool converted = QVStringCreateWithCString(path, text) && QVStringConvertToWString(text, wide);
    if (text != nullptr) QVValueRelease(text);
    if (!converted) return false;
    bool started = EnsureGraph();
    if (started) {
        control_->Stop();
        started = BuildRecordingBranch(wide) && SUCCEEDED(control_->Run());
    }
    QVMemoryDeallocate(wide);
    if (!started) {
        writer_.Reset();
        sink_.Reset();
        audio_filter_.Reset();
        StopPreview();
        ReleaseGraph();
        StartPreview();
        return false;
    }
    recording_ = true;
    return true;
}

bool QVDSCamera::StopRecording() {
    if (!recording_) return false;
    if (control_) control_->Stop();
    recording_ = false;
    audio_filter_.Reset();
    writer_.Reset();
    sink_.Reset();
    // A recording of sound alone ran without the preview; its graph goes as well.
    StopPreview();
    ReleaseGraph();
    StartPreview();
    return true;
}

bool QVDSCamera::TakePicture(const QVImageBitmap*& r_picture) {
    if (!previewing_ || !grabber_ || capture_width_ <= 0 || capture_height_ <= 0) return false;
    LONG size = 0;
    if (FAILED(grabber_->GetCurrentBuffer(&size, nullptr)) || size <= 0) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (FAILED(grabber_->GetCurrentBuffer(&size, reinterpret_cast<LONG*>(bytes.data()))) ||
        size <= 0 || size_t(size) > bytes.size())
        return false;
    auto width = uint32_t(capture_width_), height = uint32_t(capture_height_);
    // Picture rows are padded to 4 bytes; a buffer that holds them unpadded is read so.
    size_t row = size_t(width) * 3, padded = (row + 3) & ~size_t(3);
    size_t stride = size_t(size) >= padded * (height - 1) + row ? padded : row;
    if (!QVCameraFrameToPixels(bytes.data(), size_t(size), width, height, stride,
                               capture_bottom_up_, picture_pixels_))
        return false;
    picture_ = QVImageBitmap{width, height, width * 4, picture_pixels_.data(), false, false, false};
    r_picture = &picture_;
    return true;
}

// ---- Slots ----

void QVDSCamera::Open() {
    if (preview_ != nullptr || !RegisterPreviewClass()) return;
    DWORD style = 0x0006 | (visible_ ? WS_VISIBLE : 0) | (parent_ != nullptr ? WS_CHILD : 0);
    preview_ = CreateWindowExW(0, kPreviewClass, L"Preview", style, rectangle_.x, rectangle_.y,
                               rectangle_.width, rectangle_.height, parent_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    StartPreview();
}

void QVDSCamera::Close() {
    StopPreview();
    if (preview_ != nullptr) DestroyWindow(preview_);
    preview_ = nullptr;
}

void QVDSCamera::Attach(void* window) {
    auto parent = static_cast<HWND>(window);
    if (parent == parent_) return;
    parent_ = parent;
    if (preview_ == nullptr) return;
    SetParent(preview_, parent_);
    StartPreview();
}

void QVDSCamera::Detach() {
    StopPreview();
    if (preview_ != nullptr) SetParent(preview_, nullptr);
}

bool QVDSCamera::GetNativeView(void*& r_view) {
    if (preview_ == nullptr) return false;
    r_view = preview_;
    return true;
}

bool QVDSCamera::CurrentDevice(bool video, std::u16string& r_identifier) {
    r_identifier.clear();
    IMoniker* device = video ? video_device_.Get() : audio_device_.Get();
    if (device == nullptr) return true;
    // The identifier is read again from the device's own properties.
    std::vector<Device> devices;
    if (!ListDevices(video, true, devices)) return false;
    for (const Device& entry : devices)
        if (entry.moniker->IsEqual(device) == S_OK) {
            r_identifier = entry.identifier;
            break;
        }
    return true;
}

namespace {

// The camera control or amplifier setting of a mode row.
bool ControlOfMode(uint32_t property, bool& r_amplifier, LONG& r_control) {
    switch (property) {
        case kQVPlatformCameraPropertyFocusMode:
        case kQVPlatformCameraPropertyFocusModes:
            r_amplifier = false;
            r_control = CameraControl_Focus;
            return true;
        case kQVPlatformCameraPropertyExposureMode:
        case kQVPlatformCameraPropertyExposureModes:
            r_amplifier = false;
            r_control = CameraControl_Exposure;
            return true;
        case kQVPlatformCameraPropertyWhiteBalanceMode:
        case kQVPlatformCameraPropertyWhiteBalanceModes:
            r_amplifier = true;
            r_control = kWhiteBalance;
            return true;
        default:
            return false;
    }
}

}  // namespace

bool QVDSCamera::SetMode(uint32_t property, uint32_t mode) {
    bool amplifier;
    LONG control;
    return ControlOfMode(property, amplifier, control) && SetControlMode(amplifier, control, mode);
}

bool QVDSCamera::GetMode(uint32_t property, uint32_t& r_bits) {
    bool amplifier;
    LONG control;
    if (!ControlOfMode(property, amplifier, control)) return false;
    bool set = property == kQVPlatformCameraPropertyFocusModes ||
               property == kQVPlatformCameraPropertyExposureModes ||
               property == kQVPlatformCameraPropertyWhiteBalanceModes;
    return set ? ControlModes(amplifier, control, r_bits) : ControlMode(amplifier, control, r_bits);
}

QVPlatformCamera* QVPlatformNativeCameraCreate() {
    return QVDSCamera::Create();
}
