// The Windows display's colour management: transforms from a decoder's colour space (calibrated
// RGB or an embedded profile) towards the screen's profile, and decoded pixels converted in
// place through them.
#include <windows.h>
// After windows.h, which the colour-management header needs.
#include <icm.h>
// The display's own CreateColorTransform is no system call.
#undef CreateColorTransform

#include <new>

#include "engine/platform/color_space.h"
#include "engine/platform/windows/display.h"

struct QVColorTransform {
    HTRANSFORM transform = nullptr;
    bool cmyk_source = false;
};

HANDLE QVWindowsDisplay::GetScreenProfile() {
    if (screen_profile_ == nullptr && !screen_profile_tried_) {
        screen_profile_tried_ = true;
        wchar_t name[] = L"sRGB Color Space Profile.icm";
        PROFILE profile = {PROFILE_FILENAME, name, DWORD(sizeof name)};
        screen_profile_ = OpenColorProfileW(&profile, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
    }
    return screen_profile_;
}

void QVWindowsDisplay::CloseScreenProfile() {
    if (screen_profile_ != nullptr) CloseColorProfile(screen_profile_);
    screen_profile_ = nullptr;
    screen_profile_tried_ = false;
}

QVColorTransform* QVWindowsDisplay::CreateColorTransform(const QVColorSpaceInfo* description) {
    if (description == nullptr) return nullptr;
    const QVColorSpaceInfo& info = *description;
    HTRANSFORM transform = nullptr;
    bool cmyk = false;
    uint8_t calibrated[kQVCalibratedRGBProfileSize];
    const void* profile = info.profile;
    uint32_t profile_size = info.profile_size;
    if (info.kind == kQVColorSpaceCalibratedRGB) {
        // Made into a profile of its own: a logical colour space's endpoints and gamma are not
        // honoured everywhere (Wine converts from sRGB whatever they say).
        if (!QVColorCalibratedRGBProfile(info, calibrated)) return nullptr;
        profile = calibrated;
        profile_size = kQVCalibratedRGBProfileSize;
    }
    if (info.kind == kQVColorSpaceCalibratedRGB || info.kind == kQVColorSpaceEmbeddedProfile) {
        // The system reads only a profile whose own length and tags lie within the bytes.
        QVColorProfileHeader header;
        if (!QVColorProfileReadHeader(profile, profile_size, header)) return nullptr;
        PROFILE memory = {PROFILE_MEMBUFFER, const_cast<void*>(profile), header.size};
        HPROFILE embedded =
            OpenColorProfileW(&memory, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
        if (embedded == nullptr) return nullptr;
        HPROFILE screen = GetScreenProfile();
        if (screen != nullptr) {
            HPROFILE profiles[2] = {embedded, screen};
            DWORD intent = INTENT_RELATIVE_COLORIMETRIC;
            transform = CreateMultiProfileTransform(profiles, 2, &intent, 1, 0, 0);
            cmyk = header.cmyk;
        }
        CloseColorProfile(embedded);
        if (transform == nullptr) return nullptr;
    } else {
        // Any other space: a record that converts nothing.
        return new (std::nothrow) QVColorTransform;
    }
    if (transform == nullptr) return nullptr;
    auto* record = new (std::nothrow) QVColorTransform;
    if (record == nullptr) {
        DeleteColorTransform(transform);
        return nullptr;
    }
    record->transform = transform;
    record->cmyk_source = cmyk;
    return record;
}

void QVWindowsDisplay::DestroyColorTransform(QVColorTransform* transform) {
    if (transform == nullptr) return;
    if (transform->transform != nullptr) DeleteColorTransform(transform->transform);
    delete transform;
}

bool QVWindowsDisplay::TransformImageColors(QVColorTransform* transform, const QVGRaster* raster) {
    if (transform == nullptr || transform->transform == nullptr || raster == nullptr ||
        raster->pixels == nullptr)
        return false;
    // Four ink bytes in the order cyan, magenta, yellow, black are what the system names
    // "KYMC" (a 32-bit word read from its high byte down); the format it names "CMYK" has the
    // reverse order, which Wine reads as three inks without the black.
    BMFORMAT source = transform->cmyk_source ? BM_KYMCQUADS : BM_xRGBQUADS;
    return TranslateBitmapBits(transform->transform, raster->pixels, source, raster->width,
                               raster->height, raster->stride, raster->pixels, BM_xRGBQUADS,
                               raster->stride, nullptr, 0) != FALSE;
}
