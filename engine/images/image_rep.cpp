#include "engine/images/image_rep.h"

#include <cstring>
#include <new>
#include <utility>

#include "engine/platform/io_handle.h"
#include "engine/platform/system.h"
#include "engine/script/script_host.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/number.h"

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

uint32_t BigEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// The dots per inch of a PNG's pHYs chunk, which comes before the image data; false when the
// data holds none or names no unit (a ratio alone).
bool ReadPNGDensity(const uint8_t* bytes, uint32_t length, float& r_density) {
    if (!QVImageDataIsPNG(bytes, length)) return false;
    uint64_t at = 8;
    while (at + 8 <= length) {
        uint32_t size = BigEndian32(bytes + at);
        const uint8_t* type = bytes + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
        if (std::memcmp(type, "pHYs", 4) == 0) {
            if (size != 9 || at + 8 + 9 > length || bytes[at + 16] != 1) return false;
            // Pixels per metre across; 0.0254 metres to the inch.
            uint32_t per_metre = BigEndian32(bytes + at + 8);
            if (per_metre == 0) return false;
            r_density = float(per_metre * 0.0254);
            return true;
        }
        at += uint64_t{size} + 12;
    }
    return false;
}

// The loaders give straight frames; the image object still draws and edits premultiplied ones.
bool DecodePremultiplied(QVIOHandle* stream, QVImageFrame*& r_frames, uint32_t& r_count) {
    if (!QVImageDecodeFrames(stream, r_frames, r_count)) return false;
    if (r_count == 0) {
        QVImageFramesFree(r_frames, r_count);
        r_frames = nullptr;
        return false;
    }
    for (uint32_t i = 0; i < r_count; ++i)
        QVImageBitmapPremultiply(r_frames[i].bitmap);
    return true;
}

// Encoded image data, decoded at the first lock.
class EncodedRep : public DataRep {
public:
    using DataRep::DataRep;
    bool GetDensity(float& r_density) override {
        return ReadPNGDensity(QVDataGetBytePtr(m_data), QVDataGetLength(m_data), r_density);
    }
    bool GetGeometry(uint32_t& r_width, uint32_t& r_height) override {
        if (!LoadFrames()) return false;
        r_width = m_frames[0].bitmap->width;
        r_height = m_frames[0].bitmap->height;
        return true;
    }

protected:
    bool LoadFrames() override {
        if (m_frames != nullptr) return true;
        QVMemoryIOHandle stream(QVDataGetBytePtr(m_data), QVDataGetLength(m_data));
        return DecodePremultiplied(&stream, m_frames, m_frame_count);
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

// An image file, read and decoded at the first lock; a file that cannot be read has no frames.
class ReferencedRep : public QVImageRep {
public:
    explicit ReferencedRep(QVStringRef path) : m_path(QVValueRetain(path)) {}
    ~ReferencedRep() override { QVValueRelease(m_path); }
    bool GetGeometry(uint32_t& r_width, uint32_t& r_height) override {
        if (!LoadFrames()) return false;
        r_width = m_frames[0].bitmap->width;
        r_height = m_frames[0].bitmap->height;
        return true;
    }

protected:
    bool LoadFrames() override {
        if (m_frames != nullptr) return true;
        QVIOHandle* stream = QVIOOpenFile(m_path, kQVOpenModeRead, true, false, 0);
        if (stream == nullptr) return false;
        bool decoded = DecodePremultiplied(stream, m_frames, m_frame_count);
        QVIOClose(stream);
        return decoded;
    }

private:
    QVStringRef m_path;
};

bool CreateReferenced(QVStringRef path, QVImageRepRef& r_rep) {
    ReferencedRep* rep = New<ReferencedRep>(path);
    if (rep == nullptr) return false;
    r_rep = rep;
    return true;
}

bool IsAbsolutePath(QVStringRef path) {
    uint32_t length = QVStringGetLength(path);
    return (length > 0 && QVStringGetCharAtIndex(path, 0) == '/') ||
           (length > 1 && QVStringGetCharAtIndex(path, 1) == ':');
}

// The path joined to the folder of the stack's file, when the stack has a file.
bool JoinToStackFolder(QVObject* stack, QVStringRef path, QVStringRef& r_joined) {
    QVAutoStringRef file;
    uint32_t slash = 0;
    if (stack == nullptr || !QVHost().CopyFileName(stack, file.Out()) ||
        !QVStringLastIndexOfChar(file, '/', QVStringGetLength(file), kQVStringCompareExact, slash))
        return false;
    QVRange folder = {0, slash};
    return QVStringFormat(r_joined, "%*@/%@", &folder, file.Get(), path);
}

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
    r_bitmap = m_frames[frame].bitmap;
    return true;
}

void QVImageRep::UnlockBitmap(uint32_t, QVImageBitmap*) {}

bool QVImageRep::LockFrame(uint32_t frame, float scale, QVGImageFrame& r_frame) {
    QVImageBitmap* bitmap = nullptr;
    if (!LockBitmap(frame, scale, bitmap)) return false;
    QVGRaster raster;
    QVImageBitmapGetRaster(bitmap, true, raster);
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

bool QVImageRepCreateWithStackPath(QVStringRef path, QVObject* stack, QVImageRepRef& r_rep) {
    if (path == nullptr) return false;
    if (IsAbsolutePath(path)) return CreateReferenced(path, r_rep);
    QVAutoStringRef joined;
    if (JoinToStackFolder(stack, path, joined.Out()) && QVPathExists(joined, true))
        return CreateReferenced(joined, r_rep);
    // Fixed now, so that a later change of the current folder does not move the image.
    QVAutoStringRef resolved;
    if (!QVPathResolve(path, resolved.Out())) return false;
    return CreateReferenced(resolved, r_rep);
}

bool QVImageRepCreateWithResourcePath(QVStringRef path, QVImageRepRef& r_rep) {
    QVAutoStringRef folder;
    if (path == nullptr || !QVSystemResolveAndQuery(QVSTR("resources"), folder.Out()) ||
        QVStringIsEmpty(folder))
        return false;
    QVAutoStringRef joined;
    if (!QVStringFormat(joined.Out(), "%@/%@", folder.Get(), path)) return false;
    return CreateReferenced(joined, r_rep);
}

bool QVImageRepGetDensity(QVImageRepRef rep, float& r_density) {
    if (rep == nullptr || !rep->GetDensity(r_density)) r_density = 72;
    return true;
}

bool QVImageRepGetMetadataArray(QVImageRepRef rep, QVArrayRef& r_array) {
    if (rep == nullptr) return false;
    QVAutoRef<QVArrayRef> array;
    if (!QVArrayCreateMutable(array.Out())) return false;
    float density = 0;
    if (rep->GetDensity(density)) {
        QVAutoRef<QVNumberRef> number;
        QVAutoRef<QVNameRef> key;
        if (!QVNumberCreateWithReal(density, number.Out()) ||
            !QVNameCreateWithNativeChars("density", 7, key.Out()) ||
            !QVArrayStoreValue(array, false, key, number))
            return false;
    }
    r_array = array.Take();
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
