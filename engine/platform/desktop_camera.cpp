// Property strings of the desktop cameras (see desktop_camera.h).
#include "engine/platform/desktop_camera.h"

#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "foundation/value.h"

// Moves property strings between the engine's string values and the standard strings, narrow or
// UTF-16, that the camera property rows work with. Reading clears the output first, so a null
// string or a failed conversion leaves it empty.
bool QVCameraCopyString(const std::string& text, void* r_value) {
    return QVStringCreateWithCString(text.c_str(), *static_cast<QVStringRef*>(r_value));
}

bool QVCameraCopyString(const std::u16string& text, void* r_value) {
    return QVStringCreateWithChars(text.data(), text.size(), *static_cast<QVStringRef*>(r_value));
}

bool QVCameraReadString(void* value, std::string& r_text) {
    QVStringRef string = *static_cast<QVStringRef*>(value);
    r_text.clear();
    if (string == nullptr) return true;
    char* text = nullptr;
    if (!QVStringConvertToCString(string, text)) return false;
    r_text = text;
    // The converted text is freed only after r_text has taken its own copy.
    QVMemoryDeallocate(text);
    return true;
}

bool QVCameraReadString(void* value, std::u16string& r_text) {
    QVStringRef string = *static_cast<QVStringRef*>(value);
    r_text.clear();
    if (string == nullptr) return true;
    char16_t* units = nullptr;
    if (!QVStringConvertToWString(string, units)) return false;
    r_text = units;
    QVMemoryDeallocate(units);
    return true;
}
