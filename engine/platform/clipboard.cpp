// The in-memory clipboards.
#include "engine/platform/clipboard.h"

extern "C" {
QVClipboard* gQVClipboard = nullptr;
QVClipboard* gQVDragBoard = nullptr;
QVClipboard* gQVSelectionClipboard = nullptr;
uint32_t gQVClipboardLockDepth = 0;
}

QVClipboard::~QVClipboard() {
    if (data_ != nullptr) QVValueRelease(data_);
}

void QVClipboard::Release() {
    if (--references_ == 0) delete this;
}

bool QVClipboard::Lock() {
    // STAND-IN(platform): no system clipboard is pulled on the first lock.
    locks_ += 1;
    return true;
}

void QVClipboard::Unlock() {
    // STAND-IN(platform): no system clipboard is pushed on the last unlock.
    if (locks_ != 0) locks_ -= 1;
}

void QVClipboard::Clear() {
    if (data_ != nullptr) QVValueRelease(data_);
    data_ = nullptr;
    changed_ = true;
}

bool QVClipboard::AddObjects(QVDataRef pickles) {
    if (pickles == nullptr) return false;
    QVDataRef held = QVValueRetain(pickles);
    if (data_ != nullptr) QVValueRelease(data_);
    data_ = held;
    changed_ = true;
    return true;
}

bool QVClipboard::FetchObjects(QVDataRef& r_pickles) const {
    if (data_ == nullptr) return false;
    r_pickles = QVValueRetain(data_);
    return true;
}

void QVClipboard::ReleaseSystemData() {
    // STAND-IN(platform): the in-memory clipboard gives the platform nothing to hold.
}
