// The platform camera's factory, its null-safe calls and what the cameras share.
#include "engine/platform/platform_camera.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "engine/platform/platform_camera_native.h"

namespace {

// Chooses what makes a camera and forwards commands to one that may be null. A single process-wide
// pointer holds the installed factory and is read at each creation, so a factory must be set
// before the cameras it should make. The remaining functions keep no state: they turn presets into
// text and back, work out a bit rate and unpack grabbed rows. Preset parsing and pixel conversion
// leave their output untouched when they fail.
QVPlatformCameraFactory*& InstalledFactory() {
    static QVPlatformCameraFactory* factory = nullptr;
    return factory;
}

// A whole decimal number, an optional minus sign first; nothing else.
bool ParseDecimal(const std::string& text, int64_t& r_number) {
    if (text.empty()) return false;
    size_t start = text[0] == '-' ? 1 : 0;
    // Eighteen digits stay below 10^18, under the int64_t limit of about 9.22 × 10^18, so neither
    // the loop nor the negation can overflow. A lone minus sign is refused here too.
    if (start == text.size() || text.size() - start > 18) return false;
    int64_t number = 0;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        number = number * 10 + (text[i] - '0');
    }
    r_number = start == 1 ? -number : number;
    return true;
}

// Empty parts are kept, so n separators give n + 1 parts: "640x480||5" split at "|" gives
// "640x480", "" and "5". A right count does not prove the fields are filled; ParseDecimal refuses
// the empty one.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

}  // namespace

void QVPlatformCameraSetFactory(QVPlatformCameraFactory* factory) {
    InstalledFactory() = factory;
}

QVPlatformCamera* QVPlatformCameraCreate() {
    QVPlatformCameraFactory* factory = InstalledFactory();
    // A null from an installed factory is returned as it is, without trying the native camera.
    return factory != nullptr ? factory->Create() : QVPlatformNativeCameraCreate();
}

void QVPlatformCameraOpen(QVPlatformCamera* camera) {
    if (camera != nullptr) camera->Open();
}

void QVPlatformCameraClose(QVPlatformCamera* camera) {
    if (camera != nullptr) camera->Close();
}

void QVPlatformCameraAttach(QVPlatformCamera* camera, void* window) {
    if (camera != nullptr) camera->Attach(window);
}

void QVPlatformCameraDetach(QVPlatformCamera* camera) {
    if (camera != nullptr) camera->Detach();
}

bool QVPlatformCameraGetNativeView(QVPlatformCamera* camera, void*& r_view) {
    return camera != nullptr && camera->GetNativeView(r_view);
}

bool QVPlatformCameraSetProperty(QVPlatformCamera* camera, uint32_t property, uint32_t type,
                                 void* value) {
    return camera == nullptr || camera->SetProperty(property, type, value);
}

bool QVPlatformCameraGetProperty(QVPlatformCamera* camera, uint32_t property, uint32_t type,
                                 void* r_value) {
    // True with no camera leaves r_value as the caller set it.
    return camera == nullptr || camera->GetProperty(property, type, r_value);
}

bool QVPlatformCameraStartRecording(QVPlatformCamera* camera, const char* path) {
    return camera != nullptr && camera->StartRecording(path);
}

bool QVPlatformCameraStopRecording(QVPlatformCamera* camera) {
    return camera != nullptr && camera->StopRecording();
}

bool QVPlatformCameraTakePicture(QVPlatformCamera* camera, const QVImageBitmap*& r_picture) {
    return camera != nullptr && camera->TakePicture(r_picture);
}

std::string QVCameraPresetFormat(const QVCameraPreset& preset) {
    char text[96];
    // The longest text is 11 + 1 + 11 + 1 + 20 + 1 + 10 = 55 characters, which fits with its
    // terminator.
    std::snprintf(text, sizeof text, "%" PRId32 "x%" PRId32 "|%" PRId64 "|%" PRIu32, preset.width,
                  preset.height, preset.frame_duration, preset.bit_rate);
    return text;
}

bool QVCameraPresetParse(const std::string& text, QVCameraPreset& r_preset) {
    std::vector<std::string> parts = SplitAt(text, '|');
    if (parts.size() != 3) return false;
    std::vector<std::string> size = SplitAt(parts[0], 'x');
    if (size.size() != 2) return false;
    int64_t width, height, duration, rate;
    if (!ParseDecimal(size[0], width) || !ParseDecimal(size[1], height) ||
        !ParseDecimal(parts[1], duration) || !ParseDecimal(parts[2], rate))
        return false;
    // The narrowing casts below would change a value outside the field's range, so a width of
    // 2147483648 is refused here.
    if (width < INT32_MIN || width > INT32_MAX || height < INT32_MIN || height > INT32_MAX ||
        rate < 0 || rate > int64_t(UINT32_MAX))
        return false;
    r_preset = QVCameraPreset{int32_t(width), int32_t(height), duration, uint32_t(rate)};
    return true;
}

uint32_t QVCameraRecordingBitRate(int32_t width, int32_t height, int64_t frame_duration) {
    // A frame duration of 0 means no video format was negotiated.
    int64_t frames = frame_duration > 0 ? 10000000 / frame_duration : 30;
    double rate = double(width) * double(height) * double(frames) * 0.14;
    if (rate <= 0) return 0;
    // Converting a double beyond the uint32_t range is undefined, so the rate is capped first. 640
    // × 480 at 30 frames gives about 1290240.
    return rate >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(rate);
}

bool QVCameraFrameToPixels(const uint8_t* bytes, size_t length, uint32_t width, uint32_t height,
                           size_t stride, bool bottom_up, std::vector<uint32_t>& r_pixels) {
    size_t row_bytes = size_t(width) * 3;
    if (stride < row_bytes) return false;
    // The last row needs only its pixels, not its padding.
    if (height != 0 && (bytes == nullptr || length < stride * (height - 1) + row_bytes))
        return false;
    r_pixels.assign(size_t(width) * height, 0);
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* source = bytes + stride * row;
        // Bottom-up with height 3, source row 0 fills target row 2. Taking source from the stride
        // for each row skips the padding.
        uint32_t* target = r_pixels.data() + size_t(bottom_up ? height - 1 - row : row) * width;
        // Bytes 0x10, 0x20, 0x30 become 0xFF302010.
        for (uint32_t x = 0; x < width; ++x, source += 3)
            target[x] =
                0xFF000000u | uint32_t(source[2]) << 16 | uint32_t(source[1]) << 8 | source[0];
    }
    return true;
}
