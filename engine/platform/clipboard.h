// The clipboards: the clipboard, the drag board and the selection clipboard. Each keeps its
// data in memory, one entry per format; a windowing platform derives its own clipboard that
// pulls the system's contents on the first lock and pushes changed ones on the last unlock.
#pragma once

#include <cstdint>

#include "foundation/value.h"

// The formats a clipboard holds.
enum QVClipboardFormat : uint32_t {
    kQVClipboardObjects,
    kQVClipboardStyledText,
    kQVClipboardImagePNG,
    kQVClipboardImageGIF,
    kQVClipboardImageJPEG,
    kQVClipboardImageBMP,
    kQVClipboardFormatCount,
};
// The image formats in the order an image fetch prefers them.
using QVClipboardImageFormat = QVClipboardFormat;

class QVClipboard {
public:
    // One reference, held by its maker.
    QVClipboard() = default;
    QVClipboard(const QVClipboard&) = delete;
    QVClipboard& operator=(const QVClipboard&) = delete;

    void Retain() { references_ += 1; }
    // The last reference deletes the clipboard.
    void Release();

    // The first lock pulls the system's contents, the last unlock pushes changed ones back;
    // false when the clipboard cannot be opened.
    virtual bool Lock();
    virtual void Unlock();
    uint32_t GetLockDepth() const { return locks_; }
    // Empties the clipboard and marks it changed.
    virtual void Clear();
    bool IsEmpty() const;
    bool HasChanged() const { return changed_; }
    // Data in the engine's private objects format (pickles); false when memory runs out.
    virtual bool AddObjects(QVDataRef pickles);
    // Image data in its own format (PNG, GIF, JPEG or BMP); false for another format.
    virtual bool AddImage(QVClipboardImageFormat format, QVDataRef data);
    // Styled text in the engine's private format.
    virtual bool AddStyledText(QVDataRef data);
    // The data of the format, retained; false when there is none.
    bool Fetch(QVClipboardFormat format, QVDataRef& r_data) const;
    bool FetchObjects(QVDataRef& r_pickles) const { return Fetch(kQVClipboardObjects, r_pickles); }
    bool FetchStyledText(QVDataRef& r_data) const { return Fetch(kQVClipboardStyledText, r_data); }
    // The first image it holds, PNG first, with its format.
    bool FetchImage(QVDataRef& r_data, QVClipboardImageFormat& r_format) const;
    bool HasImage() const;
    // The system's contents replace the clipboard's, and changed ones go to the system.
    virtual bool PullFromSystem();
    virtual bool PushToSystem();
    // The platform lets go of what it holds for the clipboard.
    virtual void ReleaseSystemData();

protected:
    virtual ~QVClipboard();
    // Sets the data of a format (none takes it away).
    bool Store(QVClipboardFormat format, QVDataRef data);

private:
    uint32_t references_ = 1;
    uint32_t locks_ = 0;
    bool changed_ = false;
    QVDataRef data_[kQVClipboardFormatCount] = {};
};

extern "C" {

// The name a format goes by on the system's clipboard.
const char* QVClipboardFormatName(QVClipboardFormat format);

extern QVClipboard* gQVClipboard;
extern QVClipboard* gQVDragBoard;
extern QVClipboard* gQVSelectionClipboard;
// How many clipboard locks the running scripts hold.
extern uint32_t gQVClipboardLockDepth;

}  // extern "C"
