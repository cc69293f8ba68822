// The DIB of an encoded image's first frame.
#include "engine/images/clipboard_dib.h"

#include "engine/images/image_bitmap.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/clipboard_formats.h"
#include "engine/platform/io_handle.h"
#include "foundation/data.h"

extern "C" {

// Turns encoded image bytes into a DIB: a memory reader feeds the frame decoder, and the first
// frame's pixels go to the DIB maker. The reader is closed whether or not decoding worked, and the
// frames are freed only after the DIB is made.
bool QVImageDataCopyDIB(QVDataRef encoded, QVDataRef& r_dib) {
    if (encoded == nullptr) return false;
    QVIOHandle* reader =
        QVIOCreateMemoryReader(QVDataGetBytePtr(encoded), QVDataGetLength(encoded));
    if (reader == nullptr) return false;
    QVImageFrame* frames = nullptr;
    uint32_t count = 0;
    bool decoded = QVImageDecodeFrames(reader, frames, count);
    QVIOClose(reader);
    if (!decoded) return false;
    // A decode that succeeds with no frames leaves this null, and the result is then false.
    const QVImageBitmap* first = count != 0 ? frames[0].bitmap : nullptr;
    bool made = first != nullptr && QVClipboardMakeDIBV5(first->width, first->height, first->stride,
                                                         first->data, r_dib);
    QVImageFramesFree(frames, count);
    return made;
}

}  // extern "C"

namespace {

class DIBConverter final : public QVClipboardImageConverter {
public:
    bool MakeDIB(QVDataRef encoded, QVDataRef& r_dib) override {
        return QVImageDataCopyDIB(encoded, r_dib);
    }
};

// Constant-initialised, so it is ready before any start-up code asks for it.
constinit DIBConverter sDIBConverter;

}  // namespace

QVClipboardImageConverter* QVImageClipboardConverter() {
    return &sDIBConverter;
}
