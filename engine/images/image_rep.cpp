#include "engine/images/image_rep.h"

#include <cstring>
#include <new>
#include <utility>

#include "engine/platform/io_handle.h"
#include "foundation/data.h"

namespace {

template <typename T, typename... Arguments>
T* New(Arguments&&... arguments) {
    void* block = nullptr;
    if (!QVMemoryNew(sizeof(T), block)) return nullptr;
    return new (block) T(std::forward<Arguments>(arguments)...);
}

// Data kept by a representation.
class DataRep : public QVImageRep {
public:
    explicit DataRep(QVDataRef data) : m_data(static_cast<QVDataRef>(QVValueRetain(data))) {}
    ~DataRep() override { QVValueRelease(m_data); }

protected:
    QVDataRef m_data;
};

// Encoded image data, decoded at the first lock.
class EncodedRep : public DataRep {
public:
    using DataRep::DataRep;
    bool GetGeometry(uint32_t& r_width, uint32_t& r_height) override {
        if (!LoadFrames()) return false;
        r_width = m_frames[0].image->width;
        r_height = m_frames[0].image->height;
        return true;
    }

protected:
    bool LoadFrames() override {
        if (m_frames != nullptr) return true;
        QVMemoryIOHandle stream(QVDataGetBytePtr(m_data), QVDataGetLength(m_data));
        return QVImageDecodeFrames(&stream, m_frames, m_frame_count) && m_frame_count > 0;
    }
};

// A compiled vector drawing: its size from the header; it has no pixels to lock.
class VectorRep : public DataRep {
public:
    using DataRep::DataRep;
    bool GetGeometry(uint32_t& r_width, uint32_t& r_height) override {
        if (QVDataGetLength(m_data) < 12) return false;
        float size[2];
        std::memcpy(size, QVDataGetBytePtr(m_data) + 4, sizeof size);
        if (!(size[0] >= 0 && size[0] < 1e9f && size[1] >= 0 && size[1] < 1e9f)) return false;
        r_width = static_cast<uint32_t>(size[0]);
        r_height = static_cast<uint32_t>(size[1]);
        return true;
    }
};

// Raw pixels converted at the first lock.
class PixelRep : public DataRep {
public:
    PixelRep(QVDataRef data, uint32_t width, uint32_t height, int32_t format, bool premultiplied)
        : DataRep(data),
          m_width(width),
          m_height(height),
          m_format(format),
          m_premultiplied(premultiplied) {}
    bool GetGeometry(uint32_t& r_width, uint32_t& r_height) override {
        r_width = m_width;
        r_height = m_height;
        return true;
    }

protected:
    bool LoadFrames() override {
        if (m_frames != nullptr) return true;
        QVImageBitmap* bitmap = nullptr;
        if (!QVImageBitmapCreate(m_width, m_height, bitmap)) return false;
        const uint8_t* bytes = QVDataGetBytePtr(m_data);
        uint64_t available = QVDataGetLength(m_data) / 4;
        uint64_t count = uint64_t{m_width} * m_height;
        for (uint64_t i = 0; i < count; ++i) {
            uint32_t pixel = 0x01000000;
            if (i < available) pixel = Convert(bytes + 4 * i);
            bitmap->data[i] = pixel;
        }
        QVImageBitmapCheckTransparency(bitmap);
        void* block = nullptr;
        if (!QVMemoryNewArrayNoCount(1, sizeof(QVImageFrame), block)) {
            QVImageBitmapDestroy(bitmap);
            return false;
        }
        m_frames = static_cast<QVImageFrame*>(block);
        m_frames[0] = {bitmap, 0, 1, 1};
        m_frame_count = 1;
        return true;
    }

private:
    uint32_t Convert(const uint8_t* p) const {
        uint32_t a, r, g, b;
        switch (m_format) {
            case 0:
                b = p[0], g = p[1], r = p[2], a = p[3];
                break;
            case 1:
                r = p[0], g = p[1], b = p[2], a = p[3];
                break;
            case 2:
                a = p[0], b = p[1], g = p[2], r = p[3];
                break;
            case 3:
                a = p[0], r = p[1], g = p[2], b = p[3];
                break;
            default:
                return 0;
        }
        uint32_t pixel = a << 24 | r << 16 | g << 8 | b;
        return m_premultiplied ? pixel : QVGPremultiplyPixel(pixel);
    }
    uint32_t m_width;
    uint32_t m_height;
    int32_t m_format;
    bool m_premultiplied;
};

}  // namespace

QVImageRep::~QVImageRep() {
    QVImageFramesFree(m_frames, m_frame_count);
}

QVImageRep* QVImageRep::Retain() {
    ++m_references;
    return this;
}

void QVImageRep::Release() {
    if (--m_references > 0) return;
    this->~QVImageRep();
    QVMemoryDelete(this);
}

bool QVImageRep::LockBitmap(uint32_t frame, float, QVImageBitmap*& r_bitmap) {
    if (!LoadFrames() || frame >= m_frame_count) return false;
    r_bitmap = m_frames[frame].image;
    return true;
}

void QVImageRep::UnlockBitmap(uint32_t, QVImageBitmap*) {}

bool QVImageRep::LockFrame(uint32_t frame, float scale, QVGImageFrame& r_frame) {
    QVImageBitmap* bitmap = nullptr;
    if (!LockBitmap(frame, scale, bitmap)) return false;
    QVGRaster raster;
    QVImageBitmapGetRaster(bitmap, raster);
    QVGImageRef image = nullptr;
    bool made = QVGImageCreateWithRaster(raster, image);
    UnlockBitmap(frame, bitmap);
    if (!made) return false;
    r_frame = {image, 1, 1};
    return true;
}

void QVImageRep::UnlockFrame(uint32_t, QVGImageFrame& x_frame) {
    QVGImageRelease(x_frame.image);
    x_frame.image = nullptr;
}

extern "C" {

bool QVImageRepCreateWithData(QVDataRef data, QVImageRepRef& r_rep) {
    if (data == nullptr) return false;
    const uint8_t* bytes = QVDataGetBytePtr(data);
    bool vector =
        QVDataGetLength(data) >= 3 && bytes[0] == 'X' && bytes[1] == 'J' && bytes[2] == 'D';
    QVImageRep* rep = vector ? static_cast<QVImageRep*>(New<VectorRep>(data))
                             : static_cast<QVImageRep*>(New<EncodedRep>(data));
    if (rep == nullptr) return false;
    r_rep = rep;
    return true;
}

bool QVImageRepCreateWithPixels(QVDataRef data, int32_t width, int32_t height, int32_t format,
                                bool premultiplied, QVImageRepRef& r_rep) {
    // The canvas hands these on unchecked.
    if (data == nullptr || width <= 0 || height <= 0 ||
        uint64_t(width) * uint64_t(height) * 4 > UINT32_MAX)
        return false;
    PixelRep* rep = New<PixelRep>(data, uint32_t(width), uint32_t(height), format, premultiplied);
    if (rep == nullptr) return false;
    r_rep = rep;
    return true;
}

void QVImageRepRelease(QVImageRepRef rep) {
    if (rep != nullptr) rep->Release();
}

bool QVImageRepGetGeometry(QVImageRepRef rep, uint32_t& r_width, uint32_t& r_height) {
    return rep != nullptr && rep->GetGeometry(r_width, r_height);
}

bool QVImageRepGetDensity(QVImageRepRef rep, float& r_density) {
    r_density = rep != nullptr ? rep->GetDensity() : 72;
    return true;
}

bool QVImageRepLockBitmap(QVImageRepRef rep, uint32_t frame, float density,
                          QVImageBitmap*& r_bitmap) {
    return rep != nullptr && rep->LockBitmap(frame, density, r_bitmap);
}

void QVImageRepUnlockBitmap(QVImageRepRef rep, uint32_t frame, QVImageBitmap* bitmap) {
    if (rep != nullptr) rep->UnlockBitmap(frame, bitmap);
}

bool QVImageRepRender(QVImageRepRef rep, QVGContextRef context, uint32_t frame, QVGRectangle source,
                      QVGRectangle destination, QVGImageFilter filter, QVGPaintRef) {
    if (rep == nullptr || !QVGContextIsValid(context)) return false;
    QVGImageFrame locked{};
    if (!rep->LockFrame(frame, 1, locked)) return false;
    QVGContextDrawRectOfImage(context, locked.image, source, destination, filter);
    rep->UnlockFrame(frame, locked);
    return QVGContextIsValid(context);
}

}  // extern "C"
