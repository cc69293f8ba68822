#include "engine/images/image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/images/codecs/png_codec.h"
#include "engine/images/cursor_bitmap.h"
#include "engine/images/paint/bitmap_flip.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/display.h"
#include "engine/platform/io_handle.h"
#include "foundation/data.h"

QVImage::~QVImage() {
    QVImageCompressedBitmapDestroy(m_record);
    QVImageRepRelease(m_rep);
    QVImageBitmapDestroy(m_bitmap);
    if (m_data != nullptr) QVValueRelease(m_data);
}

bool QVImage::SetData(QVDataRef data) {
    QVImageRepRef rep = nullptr;
    if (!QVImageRepCreateWithData(data, rep)) {
        QVValueRelease(data);
        return false;
    }
    QVImageRepRelease(m_rep);
    m_rep = rep;
    if (m_data != nullptr) QVValueRelease(m_data);
    m_data = data;
    QVImageBitmapDestroy(m_bitmap);
    m_bitmap = nullptr;
    QVImageCompressedBitmapDestroy(m_record);
    m_record = nullptr;
    m_frame = 0;
    // New content is edited afresh.
    m_editable = false;
    m_has_selection = false;
    return true;
}

void QVImage::SetBitmap(QVImageBitmap* bitmap) {
    QVImageBitmapDestroy(m_bitmap);
    m_bitmap = bitmap;
    QVImageRepRelease(m_rep);
    m_rep = nullptr;
    if (m_data != nullptr) QVValueRelease(m_data);
    m_data = nullptr;
    QVImageCompressedBitmapDestroy(m_record);
    m_record = nullptr;
}

void QVImage::Clear() {
    SetBitmap(nullptr);
    m_editable = false;
    m_has_selection = false;
    m_frame = 0;
}

bool QVImage::SetCompressedBitmap(QVImageCompressedBitmap* record) {
    if (record == nullptr) return false;
    if (record->kind != kQVImageCompressionRunLength) {
        QVDataRef data = nullptr;
        bool made = QVDataCreateWithBytes(record->data, record->size, data) && SetData(data);
        QVImageCompressedBitmapDestroy(record);
        if (made) m_frame = 0;
        return made;
    }
    QVImageRepRef rep = nullptr;
    if (!QVImageRepCreateWithLegacy(record, rep)) {
        QVImageCompressedBitmapDestroy(record);
        return false;
    }
    Clear();
    m_rep = rep;
    m_record = record;
    return true;
}

bool QVImage::StoreBitmap(const QVImageBitmap* bitmap) {
    QVImageCompressedBitmap* record = nullptr;
    return QVImageBitmapCompress(bitmap, false, record) && SetCompressedBitmap(record);
}

uint32_t QVImage::GetCompression() const {
    return m_bitmap == nullptr && m_rep != nullptr ? m_rep->GetCompression() : 0;
}

bool QVImage::GetStoredBytes(QVDataRef& r_data) const {
    if (m_bitmap == nullptr && m_data != nullptr) {
        r_data = static_cast<QVDataRef>(QVValueRetain(m_data));
        return true;
    }
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (m_bitmap == nullptr && m_record != nullptr) {
        bool planes =
            m_record->planes != nullptr && m_record->color_count >= 1 && m_record->color_count <= 8;
        bytes = planes ? m_record->planes[0] : m_record->data;
        length = planes ? m_record->plane_sizes[0] : m_record->size;
    }
    return QVDataCreateWithBytes(bytes, length, r_data);
}

uint32_t QVImage::GetStoredSize() const {
    if (m_bitmap != nullptr) return 0;
    if (m_data != nullptr) return QVDataGetLength(m_data);
    if (m_record == nullptr) return 0;
    if (m_record->planes == nullptr || m_record->color_count == 0 || m_record->color_count > 8)
        return m_record->size;
    uint64_t total = 0;
    for (uint32_t i = 0; i < m_record->color_count; ++i)
        total += m_record->plane_sizes[i];
    return total > UINT32_MAX ? UINT32_MAX : uint32_t(total);
}

bool QVImage::GetPixelSize(uint32_t& r_width, uint32_t& r_height) {
    if (m_bitmap != nullptr) {
        r_width = m_bitmap->width;
        r_height = m_bitmap->height;
        return true;
    }
    return QVImageRepGetGeometry(m_rep, r_width, r_height);
}

uint32_t QVImage::GetFrameCount() {
    if (m_bitmap != nullptr) return 1;
    return m_rep != nullptr ? m_rep->GetFrameCount() : 0;
}

void QVImage::SetCurrentFrame(uint32_t frame) {
    uint32_t count = GetFrameCount();
    m_frame = count == 0 ? 0 : std::min(frame, count - 1);
}

bool QVImage::CopyBitmap(QVImageBitmap*& r_bitmap) {
    if (m_bitmap != nullptr) {
        if (!QVImageBitmapCopy(m_bitmap, r_bitmap)) return false;
        QVImageBitmapUnpremultiply(r_bitmap);
        return true;
    }
    QVImageBitmap* straight = nullptr;
    if (!QVImageRepLockBitmap(m_rep, m_frame, 72, straight)) return false;
    bool made = QVImageBitmapCopy(straight, r_bitmap);
    QVImageRepUnlockBitmap(m_rep, m_frame, straight);
    return made;
}

bool QVImage::OpenRep() {
    ++m_opened;
    return m_bitmap != nullptr || m_rep != nullptr;
}

void QVImage::CloseRep() {
    if (m_opened > 0) --m_opened;
}

bool QVImage::MakePattern(uint32_t width, uint32_t height, uint32_t resize_quality,
                          QVPatternRef& r_pattern) {
    int32_t filter = resize_quality == 1 ? 2 : resize_quality == 2 ? 3 : 0;
    (void)OpenRep();  // counted either way; the rep is looked at below
    bool made;
    if (m_rep != nullptr) {
        made =
            QVPatternCreateWithImageRep(m_rep, QVGAffineTransformMakeIdentity(), filter, r_pattern);
    } else {
        QVImageBitmap* bitmap = nullptr;
        made = QVImageBitmapCreate(width != 0 ? width : 1, height != 0 ? height : 1, bitmap);
        if (made) {
            // Made cleared: every pixel transparent.
            QVImageBitmapCheckTransparency(bitmap);
            QVGRaster raster;
            QVImageBitmapGetRaster(bitmap, true, raster);
            made = QVPatternCreateWithRaster(raster, 1, filter, r_pattern);
            QVImageBitmapDestroy(bitmap);
        }
    }
    CloseRep();
    return made;
}

bool QVImage::LockBitmap(bool, QVImageBitmap*& r_bitmap) {
    if (m_bitmap != nullptr) {
        r_bitmap = m_bitmap;
        return true;
    }
    QVImageBitmap* straight = nullptr;
    if (!QVImageRepLockBitmap(m_rep, m_frame, 72, straight)) return false;
    // Representations give straight pixels; this image still works on premultiplied ones.
    QVImageBitmap* copy = nullptr;
    bool made = QVImageBitmapCopy(straight, copy);
    QVImageRepUnlockBitmap(m_rep, m_frame, straight);
    if (!made) return false;
    QVImageBitmapPremultiply(copy);
    r_bitmap = copy;
    return true;
}

void QVImage::UnlockBitmap(QVImageBitmap* bitmap) {
    if (bitmap != m_bitmap) QVImageBitmapDestroy(bitmap);
}

bool QVImage::GetImageData(QVDataRef& r_data) {
    if (m_data != nullptr) {
        r_data = static_cast<QVDataRef>(QVValueRetain(m_data));
        return true;
    }
    QVImageBitmap* bitmap = nullptr;
    if (!LockBitmap(false, bitmap)) return false;
    bool made = QVImageBitmapEncodePNGData(bitmap, r_data);
    UnlockBitmap(bitmap);
    return made;
}

QVCursor* QVImage::CreateCursor(QVDisplay& display) {
    (void)OpenRep();  // counted either way; the bitmap's lock says whether there is one
    QVImageBitmap* locked = nullptr;
    QVImageBitmap* prepared = nullptr;
    int32_t hot_x = 0, hot_y = 0;
    if (LockBitmap(false, locked) && locked != nullptr) {
        // Failing, prepared stays null.
        (void)QVImageBitmapPrepareCursor(locked, m_hot_x, m_hot_y, gQVCursorSettings, prepared,
                                         hot_x, hot_y);
        UnlockBitmap(locked);
    }
    CloseRep();
    if (prepared == nullptr) return nullptr;
    QVGRaster raster;
    QVImageBitmapGetRaster(prepared, true, raster);
    QVCursor* cursor = display.MakeCursor(&raster, int16_t(std::min(hot_x, 32767)),
                                          int16_t(std::min(hot_y, 32767)));
    QVImageBitmapDestroy(prepared);
    return cursor;
}

namespace {

uint32_t* RowOf(const QVImageBitmap* bitmap, uint32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                       size_t{y} * bitmap->stride);
}

// The area within the bitmap; empty when none of it lies there.
QVRectangle Within(const QVImageBitmap* bitmap, const QVRectangle& area) {
    int64_t left = std::max<int64_t>(area.x, 0);
    int64_t top = std::max<int64_t>(area.y, 0);
    int64_t right = std::min<int64_t>(int64_t(area.x) + area.width, bitmap->width);
    int64_t bottom = std::min<int64_t>(int64_t(area.y) + area.height, bitmap->height);
    if (right <= left || bottom <= top) return {0, 0, 0, 0};
    return {int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)};
}

}  // namespace

bool QVImage::MakeEditable() {
    if (m_editable) return m_bitmap != nullptr;
    QVImageBitmap* shown = nullptr;
    if (!LockBitmap(false, shown) || shown == nullptr) return false;
    QVImageBitmap* copy = nullptr;
    bool made = QVImageBitmapCreate(shown->width, shown->height, copy);
    if (made) {
        for (uint32_t y = 0; y < shown->height; ++y)
            std::memcpy(RowOf(copy, y), RowOf(shown, y), size_t{shown->width} * 4);
        copy->has_transparency = shown->has_transparency;
        copy->has_alpha = shown->has_alpha;
    }
    UnlockBitmap(shown);
    if (!made) return false;
    SetBitmap(copy);
    m_editable = true;
    return true;
}

void QVImage::SetSelection(const QVRectangle& area) {
    m_selection = area;
    m_has_selection = true;
}

bool QVImage::CopyCurrentBitmap(QVImageBitmap*& r_bitmap) {
    if (!m_editable || m_bitmap == nullptr) return false;
    QVRectangle area = m_has_selection
                           ? Within(m_bitmap, m_selection)
                           : QVRectangle{0, 0, uint16_t(std::min<uint32_t>(m_bitmap->width, 65535)),
                                         uint16_t(std::min<uint32_t>(m_bitmap->height, 65535))};
    if (area.width == 0 || area.height == 0) return false;
    QVImageBitmap* copy = nullptr;
    if (!QVImageBitmapCreate(area.width, area.height, copy)) return false;
    for (uint32_t y = 0; y < area.height; ++y)
        std::memcpy(RowOf(copy, y), RowOf(m_bitmap, area.y + y) + area.x, size_t{area.width} * 4);
    QVImageBitmapCheckTransparency(copy);
    r_bitmap = copy;
    return true;
}

bool QVImage::CopySelection() {
    if (gQVClipboard == nullptr) return false;
    QVDataRef data = nullptr;
    if (m_editable) {
        QVImageBitmap* current = nullptr;
        if (!CopyCurrentBitmap(current)) return false;
        bool encoded = QVImageBitmapEncodePNGData(current, data);
        QVImageBitmapDestroy(current);
        if (!encoded) return false;
    } else if (!GetImageData(data)) {
        return false;
    }
    bool copied = false;
    if (gQVClipboard->Lock()) {
        (void)gQVClipboard->Clear();  // inside the lock: publishes nothing, cannot fail
        copied = data != nullptr && gQVClipboard->AddImage(data);
        // A copy the system did not take is no success.
        bool published = gQVClipboard->Unlock();
        copied = copied && published;
    }
    QVValueRelease(data);
    return copied;
}

bool QVImage::ClearSelection() {
    if (!MakeEditable()) return false;
    QVRectangle area = m_has_selection
                           ? Within(m_bitmap, m_selection)
                           : QVRectangle{0, 0, uint16_t(std::min<uint32_t>(m_bitmap->width, 65535)),
                                         uint16_t(std::min<uint32_t>(m_bitmap->height, 65535))};
    for (uint32_t y = 0; y < area.height; ++y)
        std::memset(RowOf(m_bitmap, area.y + y) + area.x, 0, size_t{area.width} * 4);
    QVImageBitmapCheckTransparency(m_bitmap);
    return true;
}

bool QVImage::CutSelection() {
    // A selection that did not reach the clipboard is kept.
    return CopySelection() && ClearSelection();
}

QVWindowShape* QVImage::CreateWindowShape(QVDisplay& display, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return nullptr;
    QVImageBitmap* locked = nullptr;
    if (!LockBitmap(false, locked) || locked == nullptr) return nullptr;
    QVImageBitmap* scaled = nullptr;
    bool resized = locked->width != width || locked->height != height;
    if (resized && !QVImageBitmapScale(locked, width, height, 0, scaled)) {
        UnlockBitmap(locked);
        return nullptr;
    }
    const QVImageBitmap* bitmap = resized ? scaled : locked;
    // The pixels decide, whatever the flags say of them.
    bool transparent = false, partial = false;
    for (uint32_t y = 0; y < height && !partial; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(
            reinterpret_cast<const uint8_t*>(bitmap->data) + size_t{y} * bitmap->stride);
        for (uint32_t x = 0; x < width && !partial; ++x) {
            uint32_t alpha = row[x] >> 24;
            transparent = transparent || alpha != 255;
            partial = alpha != 0 && alpha != 255;
        }
    }
    QVWindowShape* shape = nullptr;
    void* block = nullptr;
    if (transparent && QVMemoryNew(sizeof(QVWindowShape), block)) {
        shape = new (block) QVWindowShape;
        shape->width = width;
        shape->height = height;
        bool made;
        if (partial) {
            shape->stride = width <= UINT32_MAX - 3 ? (width + 3) & ~3u : 0;
            void* mask = nullptr;
            made = shape->stride != 0 && uint64_t{shape->stride} * height <= SIZE_MAX &&
                   QVMemoryAllocate(size_t{shape->stride} * height, mask);
            if (made) {
                shape->mask = static_cast<uint8_t*>(mask);
                for (uint32_t y = 0; y < height; ++y) {
                    const uint32_t* row = reinterpret_cast<const uint32_t*>(
                        reinterpret_cast<const uint8_t*>(bitmap->data) +
                        size_t{y} * bitmap->stride);
                    uint8_t* out = shape->mask + size_t{y} * shape->stride;
                    for (uint32_t x = 0; x < width; ++x)
                        out[x] = uint8_t(row[x] >> 24);
                    std::memset(out + width, 0, shape->stride - width);
                }
            }
        } else {
            shape->flags = kQVWindowShapeIsRegion;
            QVGRaster raster;
            QVImageBitmapGetRaster(bitmap, true, raster);
            shape->region = display.CreateRegionFromImage(raster);
            shape->display = &display;
            made = shape->region != nullptr;
        }
        if (!made) {
            QVWindowShapeDestroy(shape);
            shape = nullptr;
        }
    }
    QVImageBitmapDestroy(scaled);
    UnlockBitmap(locked);
    return shape;
}

bool QVImage::CopyDragImageDIB(uint32_t windows_version, QVDataRef& r_data) {
    QVImageBitmap* bitmap = nullptr;
    if (!LockBitmap(false, bitmap)) return false;
    // Versions above 5.0 take the 108-byte header and alpha; older ones a keyed opaque DIB.
    bool made = QVImageBitmapEncodeAsDIB(bitmap, windows_version < kQVWindowsVersionXP, r_data);
    UnlockBitmap(bitmap);
    return made;
}

void QVImage::DrawAt(QVContext& context, int32_t sx, int32_t sy, uint32_t sw, uint32_t sh,
                     int32_t dx, int32_t dy, uint32_t dw, uint32_t dh) {
    if (context.GetGraphicsContext() == nullptr) return;
    QVGImageFrame frame{};
    if (m_bitmap == nullptr && QVImageRepLockImageFrame(m_rep, m_frame, 1, frame)) {
        QVGContextDrawRectOfImage(
            context.GetGraphicsContext(), frame.image, {float(sx), float(sy), float(sw), float(sh)},
            {float(dx), float(dy), float(dw), float(dh)}, kQVGImageFilterMedium);
        QVImageRepUnlockImageFrame(m_rep, m_frame, frame);
        return;
    }
    QVImageBitmap* bitmap = nullptr;
    if (!LockBitmap(false, bitmap)) return;
    QVGRaster raster;
    QVImageBitmapGetRaster(bitmap, true, raster);
    QVGImageRef image = nullptr;
    if (QVGImageCreateWithRasterNoCopy(raster, image)) {
        QVGContextDrawRectOfImage(
            context.GetGraphicsContext(), image, {float(sx), float(sy), float(sw), float(sh)},
            {float(dx), float(dy), float(dw), float(dh)}, kQVGImageFilterMedium);
        QVGImageRelease(image);
    }
    UnlockBitmap(bitmap);
}

extern "C" {

bool QVImageBitmapEncodePNGData(const QVImageBitmap* bitmap, QVDataRef& r_data) {
    return QVImageBitmapEncodePNG(bitmap, true, r_data);
}

bool QVImageBitmapEncodePNG(const QVImageBitmap* bitmap, bool premultiplied, QVDataRef& r_data) {
    if (bitmap == nullptr) return false;
    // PNG holds straight pixels; the copy's flags are rescanned, since they choose between RGB,
    // RGBA and a palette.
    QVImageBitmap* straight = nullptr;
    if (!QVImageBitmapCopy(bitmap, straight)) return false;
    if (premultiplied) {
        for (uint32_t y = 0; y < straight->height; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(straight->data) +
                                                        size_t{y} * straight->stride);
            for (uint32_t x = 0; x < straight->width; ++x) {
                uint32_t p = row[x], a = p >> 24;
                if (a == 0 || a == 255) continue;
                auto un = [a](uint32_t c) { return std::min((c * 255 + a / 2) / a, 255u); };
                row[x] =
                    a << 24 | un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF);
            }
        }
    }
    QVImageBitmapCheckTransparency(straight);
    QVMemoryIOHandle stream;
    uint32_t written = 0;
    void* bytes = nullptr;
    uint64_t length = 0;
    bool made = QVImageBitmapExportPNG(straight, nullptr, &stream, written) &&
                stream.TakeBuffer(bytes, length) && length == written;
    QVImageBitmapDestroy(straight);
    if (made && QVDataCreateWithBytesAndRelease(bytes, written, r_data)) return true;
    QVMemoryDeallocate(bytes);
    return false;
}

void QVWindowShapeDestroy(QVWindowShape* shape) {
    if (shape == nullptr) return;
    QVMemoryDeallocate(shape->mask);
    if (shape->region != nullptr && shape->display != nullptr)
        shape->display->DestroyRegion(shape->region);
    shape->~QVWindowShape();
    QVMemoryDelete(shape);
}

void QVTileCacheSoftwareCompositorDestroy(void* context) {
    auto* compositor = static_cast<QVTileCacheSoftwareCompositorContext*>(context);
    if (compositor == nullptr) return;
    QVMemoryDeallocate(compositor->solid_row);
    QVMemoryDelete(compositor);
}

}  // extern "C"
