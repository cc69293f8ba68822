// What the desktop cameras share: the rectangle, visibility, the device choice and the preset,
// and the property rows that read and write them. Each platform answers for its devices (with
// identifiers in its own text, Text), their modes and presets, and runs the preview.
#pragma once

#include <cstdint>
#include <string>

#include "engine/platform/platform_camera.h"

// Property strings in and out: a string in is the caller's (none reads as empty); one out is new.
[[nodiscard]] bool QVCameraCopyString(const std::string& text, void* r_value);
[[nodiscard]] bool QVCameraCopyString(const std::u16string& text, void* r_value);
[[nodiscard]] bool QVCameraReadString(void* value, std::string& r_text);
[[nodiscard]] bool QVCameraReadString(void* value, std::u16string& r_text);

// Text is the platform's identifier string: it has to suit one of the QVCameraCopyString and
// QVCameraReadString overloads, and its value_type has to be constructible from a char.
// SetProperty and GetProperty are final, so a platform changes their behaviour only through the
// protected virtual operations they call.
template <typename Text>
class QVDesktopCamera : public QVPlatformCamera {
public:
    // The type argument is ignored: the property alone decides what value points to, so the caller
    // must pass storage of exactly that kind.
    bool SetProperty(uint32_t property, uint32_t type, void* value) final;
    bool GetProperty(uint32_t property, uint32_t type, void* r_value) final;

    // The property rows do not write previewing_ or recording_; the platform's code has to keep
    // them in step with its preview.
    bool IsPreviewing() const { return previewing_; }
    bool IsRecording() const { return recording_; }

protected:
    virtual void StartPreview() = 0;
    virtual void StopPreview() = 0;
    // An override that does not store into rectangle_ leaves the rectangle row answering with the
    // old value.
    virtual bool SetRectangle(const QVRectangle& rectangle) {
        rectangle_ = rectangle;
        return true;
    }
    virtual bool HasAnyDevice() = 0;
    // "default" (any case) or a device's identifier; empty chooses none.
    virtual bool SelectDevice(bool video, const Text& identifier) = 0;
    // A line "identifier,name" for each device.
    virtual bool DeviceList(bool video, Text& r_text) = 0;
    // The chosen device's identifier, empty for none.
    virtual bool CurrentDevice(bool video, Text& r_identifier) = 0;
    // The focus, exposure and white-balance rows: their modes and the mode sets.
    virtual bool SetMode(uint32_t property, uint32_t mode) = 0;
    virtual bool GetMode(uint32_t property, uint32_t& r_bits) = 0;
    virtual bool Presets(std::string& r_text) = 0;
    virtual bool CurrentPreset(std::string& r_text) = 0;

    // The device set: the default one, or none; a camera without devices keeps its choice.
    bool SetDevice(uint32_t device);

    // Starts at the default, so asking a new camera for the default device returns early in
    // SetDevice, without a call to SelectDevice.
    uint32_t device_ = kQVCameraDeviceDefault;
    QVRectangle rectangle_{};
    bool visible_ = false;
    bool previewing_ = false;
    bool recording_ = false;
    // False until a preset has been parsed; up to then preset_ holds no choice.
    bool preset_set_ = false;
    QVCameraPreset preset_{};
};

template <typename Text>
bool QVDesktopCamera<Text>::SetDevice(uint32_t device) {
    // Requests that change nothing still succeed: the device already set, a camera with no
    // devices, and a value without the default bit.
    if (device == device_ || !HasAnyDevice() || (device & kQVCameraDeviceDefault) == 0) return true;
    device_ = device;
    // The word is built one character at a time because Text may hold char or char16_t units.
    Text choice;
    if (device == kQVCameraDeviceDefault)
        for (const char* c = "default"; *c != 0; ++c)
            choice += typename Text::value_type(*c);
    (void)SelectDevice(true, choice);
    (void)SelectDevice(false, choice);
    // Succeeds even when a SelectDevice call failed; device_ has already changed by then.
    return true;
}

template <typename Text>
bool QVDesktopCamera<Text>::SetProperty(uint32_t property, uint32_t, void* value) {
    switch (property) {
        case kQVPlatformCameraPropertyRectangle:
            return SetRectangle(*static_cast<QVRectangle*>(value));
        case kQVPlatformCameraPropertyVisible: {
            bool visible = *static_cast<bool*>(value);
            // Setting the same visibility again must not start or stop the preview a second time.
            if (visible == visible_) return true;
            visible_ = visible;
            if (visible)
                StartPreview();
            else
                StopPreview();
            return true;
        }
        case kQVPlatformCameraPropertyDevice:
            return SetDevice(*static_cast<uint32_t*>(value));
        case kQVPlatformCameraPropertyVideoDevice:
        case kQVPlatformCameraPropertyAudioDevice: {
            // The string is read before a device is chosen, so a failed conversion leaves the
            // current device alone.
            Text text;
            return QVCameraReadString(value, text) &&
                   SelectDevice(property == kQVPlatformCameraPropertyVideoDevice, text);
        }
        case kQVPlatformCameraPropertyFocusMode:
        case kQVPlatformCameraPropertyExposureMode:
        case kQVPlatformCameraPropertyWhiteBalanceMode:
            return SetMode(property, *static_cast<uint32_t*>(value));
        case kQVPlatformCameraPropertyQualityPreset: {
            // Parsing goes into locals, so a text that is no preset fails without disturbing the
            // stored preset or the running preview.
            std::string text;
            QVCameraPreset preset;
            if (!QVCameraReadString(value, text) || !QVCameraPresetParse(text, preset))
                return false;
            preset_ = preset;
            preset_set_ = true;
            // The restart comes after both fields are stored, so a StartPreview that reads preset_
            // finds the new one.
            StopPreview();
            StartPreview();
            return true;
        }
        // Rows not known here are accepted silently, whereas GetProperty answers false for them.
        default:
            return true;
    }
}

template <typename Text>
bool QVDesktopCamera<Text>::GetProperty(uint32_t property, uint32_t, void* r_value) {
    // Only the rows with 32-bit values may write through bits; the others cast r_value to their
    // own type.
    auto bits = static_cast<uint32_t*>(r_value);
    switch (property) {
        case kQVPlatformCameraPropertyRectangle:
            *static_cast<QVRectangle*>(r_value) = rectangle_;
            return true;
        case kQVPlatformCameraPropertyVisible:
            *static_cast<bool*>(r_value) = visible_;
            return true;
        case kQVPlatformCameraPropertyDevice:
            *bits = device_;
            return true;
        // The answer carries the default bit alone, however many devices the platform lists.
        case kQVPlatformCameraPropertyDevices:
            *bits = HasAnyDevice() ? uint32_t(kQVCameraDeviceDefault) : 0u;
            return true;
        case kQVPlatformCameraPropertyFeatures:
        case kQVPlatformCameraPropertyFlashModes:
            *bits = 0;
            return true;
        case kQVPlatformCameraPropertyFlashMode:
            *bits = kQVCameraFlashModeOff;
            return true;
        case kQVPlatformCameraPropertyIsFlashActive:
        case kQVPlatformCameraPropertyIsFlashAvailable:
            *static_cast<bool*>(r_value) = false;
            return true;
        case kQVPlatformCameraPropertyVideoDevices:
        case kQVPlatformCameraPropertyAudioDevices: {
            Text text;
            return DeviceList(property == kQVPlatformCameraPropertyVideoDevices, text) &&
                   QVCameraCopyString(text, r_value);
        }
        case kQVPlatformCameraPropertyMuxedDevices:
            // No muxed devices are listed, but the row still succeeds, with an empty string.
            return QVCameraCopyString(std::string(), r_value);
        case kQVPlatformCameraPropertyVideoDevice:
        case kQVPlatformCameraPropertyAudioDevice: {
            Text text;
            return CurrentDevice(property == kQVPlatformCameraPropertyVideoDevice, text) &&
                   QVCameraCopyString(text, r_value);
        }
        case kQVPlatformCameraPropertyFocusMode:
        case kQVPlatformCameraPropertyFocusModes:
        case kQVPlatformCameraPropertyExposureMode:
        case kQVPlatformCameraPropertyExposureModes:
        case kQVPlatformCameraPropertyWhiteBalanceMode:
        case kQVPlatformCameraPropertyWhiteBalanceModes:
            // A current mode and its set of modes share one operation; the property passed on
            // tells the platform which is wanted.
            return GetMode(property, *bits);
        case kQVPlatformCameraPropertyQualityPresets: {
            std::string text;
            return Presets(text) && QVCameraCopyString(text, r_value);
        }
        case kQVPlatformCameraPropertyQualityPreset: {
            std::string text;
            return CurrentPreset(text) && QVCameraCopyString(text, r_value);
        }
        default:
            return false;
    }
}
