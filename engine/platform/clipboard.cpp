// The in-memory clipboards.
#include "engine/platform/clipboard.h"

extern "C" {
QVClipboard* gQVClipboard = nullptr;
QVClipboard* gQVDragBoard = nullptr;
QVClipboard* gQVSelectionClipboard = nullptr;
uint32_t gQVClipboardLockDepth = 0;

const char* QVClipboardFormatName(QVClipboardFormat format) {
    switch (format) {
        case kQVClipboardObjects:
            return "com.holtmar.zorquine.objects/1";
        case kQVClipboardStyledText:
            return "com.holtmar.zorquine.text/styled/1";
        case kQVClipboardImagePNG:
            return "PNG";
        case kQVClipboardImageGIF:
            return "GIF";
        case kQVClipboardImageJPEG:
            return "JFIF";
        case kQVClipboardImageBMP:
            return "CF_DIB";
        default:
            return nullptr;
    }
}
}

QVClipboard::~QVClipboard() {
    for (QVDataRef data : data_)
        if (data != nullptr) QVValueRelease(data);
}

void QVClipboard::Release() {
    if (--references_ == 0) delete this;
}

bool QVClipboard::Lock() {
    if (locks_ == 0 && !PullFromSystem()) return false;
    locks_ += 1;
    return true;
}

void QVClipboard::Unlock() {
    if (locks_ == 0) return;
    locks_ -= 1;
    if (locks_ == 0 && changed_) PushToSystem();
}

void QVClipboard::Clear() {
    for (QVDataRef& data : data_) {
        if (data != nullptr) QVValueRelease(data);
        data = nullptr;
    }
    changed_ = true;
}

bool QVClipboard::IsEmpty() const {
    for (QVDataRef data : data_)
        if (data != nullptr) return false;
    return true;
}

bool QVClipboard::Store(QVClipboardFormat format, QVDataRef data) {
    if (format >= kQVClipboardFormatCount) return false;
    QVDataRef held = data != nullptr ? QVValueRetain(data) : nullptr;
    if (data_[format] != nullptr) QVValueRelease(data_[format]);
    data_[format] = held;
    changed_ = true;
    return true;
}

bool QVClipboard::AddObjects(QVDataRef pickles) {
    return pickles != nullptr && Store(kQVClipboardObjects, pickles);
}

bool QVClipboard::AddImage(QVClipboardImageFormat format, QVDataRef data) {
    if (data == nullptr || format < kQVClipboardImagePNG || format > kQVClipboardImageBMP)
        return false;
    return Store(format, data);
}

bool QVClipboard::AddStyledText(QVDataRef data) {
    return data != nullptr && Store(kQVClipboardStyledText, data);
}

bool QVClipboard::Fetch(QVClipboardFormat format, QVDataRef& r_data) const {
    if (format >= kQVClipboardFormatCount || data_[format] == nullptr) return false;
    r_data = QVValueRetain(data_[format]);
    return true;
}

bool QVClipboard::FetchImage(QVDataRef& r_data, QVClipboardImageFormat& r_format) const {
    for (uint32_t format = kQVClipboardImagePNG; format <= kQVClipboardImageBMP; ++format) {
        if (Fetch(QVClipboardFormat(format), r_data)) {
            r_format = QVClipboardFormat(format);
            return true;
        }
    }
    return false;
}

bool QVClipboard::HasImage() const {
    for (uint32_t format = kQVClipboardImagePNG; format <= kQVClipboardImageBMP; ++format)
        if (data_[format] != nullptr) return true;
    return false;
}

bool QVClipboard::PullFromSystem() {
    // STAND-IN(platform): no system clipboard is pulled; the clipboard keeps its own contents.
    return true;
}

bool QVClipboard::PushToSystem() {
    // STAND-IN(platform): no system clipboard is pushed; what it holds is what it was given.
    changed_ = false;
    return true;
}

void QVClipboard::ReleaseSystemData() {
    // STAND-IN(platform): the in-memory clipboard gives the platform nothing to hold.
}
