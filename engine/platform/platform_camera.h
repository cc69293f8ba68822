// The platform camera: the native camera behind a camera control. The control holds one
// reference and drives it by ten operations and numbered properties passed with a value type
// code (QVPlatformPropertyType and the set codes below) and a pointer to the value. Nothing
// raises an error: a failure is a false answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/geometry.h"
#include "engine/platform/pixel_bitmap.h"

// The value types beyond the player's: unsigned 32-bit bit sets, member v being bit 1 << v.
enum : uint32_t {
    kQVPlatformPropertyTypeCameraDevice = 26,
    kQVPlatformPropertyTypeCameraFeature = 27,
    kQVPlatformPropertyTypeCameraFlashMode = 28,
    kQVPlatformPropertyTypeCameraFocusMode = 29,
    kQVPlatformPropertyTypeCameraExposureMode = 30,
    kQVPlatformPropertyTypeCameraWhiteBalanceMode = 31,
};

// Strings (type 12) go in as a QVStringRef the camera does not keep, and come out as a new
// QVStringRef the caller releases.
enum QVPlatformCameraProperty : uint32_t {
    kQVPlatformCameraPropertyRectangle = 1,
    kQVPlatformCameraPropertyVisible = 2,
    kQVPlatformCameraPropertyBrowseTool = 3,
    kQVPlatformCameraPropertyDevice = 4,
    kQVPlatformCameraPropertyDevices = 5,
    kQVPlatformCameraPropertyFeatures = 6,
    kQVPlatformCameraPropertyFlashMode = 7,
    kQVPlatformCameraPropertyFlashModes = 8,
    kQVPlatformCameraPropertyIsFlashActive = 9,
    kQVPlatformCameraPropertyIsFlashAvailable = 10,
    kQVPlatformCameraPropertyVideoDevices = 11,
    kQVPlatformCameraPropertyAudioDevices = 12,
    kQVPlatformCameraPropertyMuxedDevices = 13,
    kQVPlatformCameraPropertyVideoDevice = 14,
    kQVPlatformCameraPropertyAudioDevice = 15,
    kQVPlatformCameraPropertyFocusMode = 16,
    kQVPlatformCameraPropertyFocusModes = 17,
    kQVPlatformCameraPropertyExposureMode = 18,
    kQVPlatformCameraPropertyExposureModes = 19,
    kQVPlatformCameraPropertyWhiteBalanceMode = 20,
    kQVPlatformCameraPropertyWhiteBalanceModes = 21,
    kQVPlatformCameraPropertyQualityPresets = 22,
    kQVPlatformCameraPropertyQualityPreset = 23,
    kQVPlatformCameraPropertyMinimumFrameRate = 24,
    kQVPlatformCameraPropertyMaximumFrameRate = 25,
    kQVPlatformCameraPropertyMaximumZoomFactor = 26,
    kQVPlatformCameraPropertyZoomFactor = 27,
};

// Members of the sets.
enum : uint32_t {
    kQVCameraDeviceDefault = 1u << 0,
    kQVCameraFlashModeOff = 1u << 0,
    kQVCameraModeLocked = 1u << 0,
    kQVCameraModeAuto = 1u << 1,
};

class QVPlatformCamera {
public:
    QVPlatformCamera() = default;
    QVPlatformCamera(const QVPlatformCamera&) = delete;
    QVPlatformCamera& operator=(const QVPlatformCamera&) = delete;

    void Retain() { references_ += 1; }
    // The last release destroys the camera.
    void Release() {
        if (--references_ == 0) delete this;
    }
    int32_t GetRetainCount() const { return references_; }

    // The operations in their slot order; slot 0 is the destructor.
    virtual ~QVPlatformCamera() = default;
    // Makes the preview (once) and starts it when it may run.
    virtual void Open() = 0;
    virtual void Close() = 0;
    // The native handle of the stack window, none for no window.
    virtual void Attach(void* window) = 0;
    // Stops the preview; the window is remembered.
    virtual void Detach() = 0;
    [[nodiscard]] virtual bool GetNativeView(void*& r_view) = 0;
    [[nodiscard]] virtual bool SetProperty(uint32_t property, uint32_t type, void* value) = 0;
    // The caller clears the output first.
    [[nodiscard]] virtual bool GetProperty(uint32_t property, uint32_t type, void* r_value) = 0;
    [[nodiscard]] virtual bool StartRecording(const char* path) = 0;
    [[nodiscard]] virtual bool StopRecording() = 0;
    // The latest preview frame, lent until the next call on the camera; the engine encodes it.
    [[nodiscard]] virtual bool TakePicture(const QVImageBitmap*& r_picture) = 0;

private:
    int32_t references_ = 1;
};

// What makes platform cameras: the platform's own, or one a test installs.
class QVPlatformCameraFactory {
public:
    virtual ~QVPlatformCameraFactory() = default;
    // A new camera holding one reference, none when the platform cannot make one.
    virtual QVPlatformCamera* Create() = 0;
};

// The factory in use; none restores the platform's own. The caller keeps ownership.
void QVPlatformCameraSetFactory(QVPlatformCameraFactory* factory);
// A new camera holding one reference, none where the platform has no cameras.
QVPlatformCamera* QVPlatformCameraCreate();

// The null-safe calls of the command layer: with no camera the four first do nothing, the
// property accesses answer true and the rest false.
void QVPlatformCameraOpen(QVPlatformCamera* camera);
void QVPlatformCameraClose(QVPlatformCamera* camera);
void QVPlatformCameraAttach(QVPlatformCamera* camera, void* window);
void QVPlatformCameraDetach(QVPlatformCamera* camera);
[[nodiscard]] bool QVPlatformCameraGetNativeView(QVPlatformCamera* camera, void*& r_view);
[[nodiscard]] bool QVPlatformCameraSetProperty(QVPlatformCamera* camera, uint32_t property,
                                               uint32_t type, void* value);
[[nodiscard]] bool QVPlatformCameraGetProperty(QVPlatformCamera* camera, uint32_t property,
                                               uint32_t type, void* r_value);
[[nodiscard]] bool QVPlatformCameraStartRecording(QVPlatformCamera* camera, const char* path);
[[nodiscard]] bool QVPlatformCameraStopRecording(QVPlatformCamera* camera);
[[nodiscard]] bool QVPlatformCameraTakePicture(QVPlatformCamera* camera,
                                               const QVImageBitmap*& r_picture);

// ---- Shared by the platform cameras ----

// A quality preset: "%ldx%ld|%lld|%lu" of width, height, frame duration (100 ns) and bit rate.
struct QVCameraPreset {
    int32_t width = 0;
    int32_t height = 0;
    int64_t frame_duration = 0;
    uint32_t bit_rate = 0;
};
std::string QVCameraPresetFormat(const QVCameraPreset& preset);
// Exactly three parts split at "|", the last two decimal; the first exactly two decimal
// numbers split at "x".
[[nodiscard]] bool QVCameraPresetParse(const std::string& text, QVCameraPreset& r_preset);

// The recording's video bit rate: width × height × frames a second × 0.14, the frames a
// second taken as 30 while no frame duration is known.
uint32_t QVCameraRecordingBitRate(int32_t width, int32_t height, int64_t frame_duration);

// A grabbed frame of 3-byte blue, green, red pixels as 32-bit opaque pixels. Rows are stride
// bytes apart (at least width × 3), bottom-up when the flag says so. A buffer too short for
// the rows fails.
[[nodiscard]] bool QVCameraFrameToPixels(const uint8_t* bytes, size_t length, uint32_t width,
                                         uint32_t height, size_t stride, bool bottom_up,
                                         std::vector<uint32_t>& r_pixels);
