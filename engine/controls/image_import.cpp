// An image takes a picture file: the decoded picture, its hot spot, its size and a name.
#include <algorithm>

#include "engine/controls/image.h"
#include "engine/images/codecs/image_loader.h"
#include "engine/platform/io_handle.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// The part of the path after its last "/", the whole path without one.
bool CopyLastComponent(QVStringRef path, QVStringRef& r_name) {
    // For "a/b.png" the slash is at 1 and the length 7, so the range starts at 2 and takes 5
    // characters, "b.png". A path ending in "/" gives an empty range. The result is a reference
    // the caller releases, also when it is the path itself.
    uint32_t length = QVStringGetLength(path), slash = 0;
    if (!QVStringLastIndexOfChar(path, '/', length, kQVStringCompareExact, slash)) {
        r_name = static_cast<QVStringRef>(QVValueRetain(path));
        return true;
    }
    return QVStringCopySubstring(path, QVRange{slash + 1, length - slash - 1}, r_name);
}

}  // namespace

QVIOStatus QVImage::Import(QVStringRef path, QVIOHandle* stream, QVIOHandle* mask_stream) {
    int32_t hot_x = 1, hot_y = 1;
    QVStringRef decoded_name = nullptr;
    QVImageCompressedBitmap* record = nullptr;
    QVImageBitmap* bitmap = nullptr;
    // Nothing of the image has been touched up to here, so a stream that does not decode leaves it
    // as it was.
    if (!QVImageDecodeStream(stream, mask_stream, hot_x, hot_y, decoded_name, record, bitmap))
        return kQVIOStatusError;
    bool stored = record != nullptr ? SetCompressedBitmap(record) : SetBitmap(bitmap, false);
    // Both decoded forms are given up here whether or not storing them worked.
    QVImageCompressedBitmapDestroy(record);
    QVImageBitmapDestroy(bitmap);
    if (!stored) {
        QVValueRelease(decoded_name);
        return kQVIOStatusError;
    }
    SetHotSpot(hot_x, hot_y);
    uint32_t width = 0, height = 0;
    // An image that may not move keeps its rectangle and takes only the new pixels.
    if (GetRepGeometry(width, height) && CanMove()) {
        QVRectangle rect = GetRect();
        // The sides are 16 bits wide. Without the cap, a picture 70000 wide would wrap to 4464.
        bool resized = rect.width != std::min<uint32_t>(width, 65535) ||
                       rect.height != std::min<uint32_t>(height, 65535);
        rect.width = uint16_t(std::min<uint32_t>(width, 65535));
        rect.height = uint16_t(std::min<uint32_t>(height, 65535));
        SetRectAndRedraw(rect, resized);
    }
    ArmAnimation();
    QVNameRef own = GetName();
    if (own == nullptr || QVStringGetLength(QVNameGetString(own)) == 0) {
        QVStringRef text = nullptr;
        // The name found in the picture wins over the path.
        bool named = decoded_name != nullptr && QVStringGetLength(decoded_name) != 0;
        if (named)
            text = static_cast<QVStringRef>(QVValueRetain(decoded_name));
        else if (path != nullptr && QVStringGetLength(path) != 0 && !CopyLastComponent(path, text))
            text = nullptr;
        QVNameRef name = nullptr;
        // Failing to make a name does not fail the import.
        if (text != nullptr && QVNameCreate(text, name)) {
            SetName(name);
            QVValueRelease(name);
        }
        QVValueRelease(text);
    }
    QVValueRelease(decoded_name);
    return kQVIOStatusOk;
}
