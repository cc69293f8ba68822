// The clipboards: the clipboard, the drag board and the selection clipboard. Each keeps its
// data in memory; the platform's own clipboard is reached once a windowing platform pushes and
// pulls it.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVClipboard {
public:
    // One reference, held by its maker.
    QVClipboard() = default;
    QVClipboard(const QVClipboard&) = delete;
    QVClipboard& operator=(const QVClipboard&) = delete;

    void Retain() { references_ += 1; }
    // The last reference deletes the clipboard.
    void Release();

    // The first lock pulls the system's contents, the last unlock pushes changed ones back.
    bool Lock();
    void Unlock();
    // Empties the clipboard and marks it changed.
    void Clear();
    bool IsEmpty() const { return data_ == nullptr; }
    // Data in the engine's private objects format (pickles); false when memory runs out.
    bool AddObjects(QVDataRef pickles);
    // The private objects data, retained; false when there is none.
    bool FetchObjects(QVDataRef& r_pickles) const;
    // The platform lets go of what it holds for the clipboard.
    void ReleaseSystemData();
    bool HasChanged() const { return changed_; }

private:
    ~QVClipboard();

    uint32_t references_ = 1;
    uint32_t locks_ = 0;
    bool changed_ = false;
    QVDataRef data_ = nullptr;
};

extern "C" {

extern QVClipboard* gQVClipboard;
extern QVClipboard* gQVDragBoard;
extern QVClipboard* gQVSelectionClipboard;
// How many clipboard locks the running scripts hold.
extern uint32_t gQVClipboardLockDepth;

}  // extern "C"
