/*
 * Keeps images behind counted representations and turns their encoded, drawn, raw, stored or
 * editable sources into pixels on demand. A framed representation loads its header first and its
 * frames later. It then holds the frames as straight bitmaps, as graphics images or as both,
 * moving between the forms as callers lock and unlock them. Image frames count towards one shared
 * byte total, and a list ordered by last use decides whose frames are released when that total
 * passes the limit. The editable representation stays outside that scheme: it owns one
 * premultiplied bitmap and a floating selection that must be stamped back before it is dropped.
 * The C functions at the end create representations and forward to their virtual methods.
 */
#include "engine/images/image_rep.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "engine/images/cursor_bitmap.h"
#include "engine/images/image_codecs.h"
#include "engine/images/image_sources.h"
#include "engine/images/paint/bitmap_flip.h"
#include "engine/images/paint/rotate.h"
#include "engine/images/software_compositor.h"
#include "engine/platform/io_handle.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/file_urls.h"
#include "engine/script/script_host.h"
#include "engine/script/security.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "graphics/drawing.h"

namespace {

// Builds the object in a block from QVMemoryNew, so it must end through Release, which runs the
// destructor and frees the block by the matching call; a plain delete would not match. Null when
// the memory cannot be had.
template <typename T, typename... Arguments>
T* New(Arguments&&... arguments) {
    void* block = nullptr;
    if (!QVMemoryNew(sizeof(T), block)) return nullptr;
    return new (block) T(std::forward<Arguments>(arguments)...);
}

bool NewFrames(uint32_t count, QVImageFrame*& r_frames) {
    void* block = nullptr;
    if (!QVMemoryNewArrayNoCount(count, sizeof(QVImageFrame), block)) return false;
    // Zeroed so that an array abandoned half filled can be freed as a whole: frames not yet made
    // hold no bitmap. It also leaves both scales 0, which Render reads as 1.
    std::memset(block, 0, size_t{count} * sizeof(QVImageFrame));
    r_frames = static_cast<QVImageFrame*>(block);
    return true;
}

// A private copy of bytes.
class Bytes {
public:
    ~Bytes() { QVMemoryDeallocate(m_bytes); }
    // Meant for one call on a new object, since a block already held would not be freed. On
    // failure the object stays empty, with length 0.
    [[nodiscard]] bool Set(const uint8_t* bytes, uint32_t length) {
        void* block = nullptr;
        if (!QVMemoryAllocateCopy(bytes, length == 0 ? 1 : length, block)) return false;
        m_bytes = static_cast<uint8_t*>(block);
        m_length = length;
        return true;
    }
    const uint8_t* Get() const { return m_bytes; }
    uint32_t Length() const { return m_length; }

private:
    uint8_t* m_bytes = nullptr;
    uint32_t m_length = 0;
};

// Decodes an encoded stream through a fresh loader for each load.
class StreamRep : public QVFramedImageRep {
public:
    uint32_t GetCompression() override {
        // Only Open sets the known flag, from the loader's format. Until then a call opens the
        // stream and identifies it afresh, and gives 0 when it cannot be opened.
        if (m_compression_known) return m_compression;
        QVIOHandle* stream = nullptr;
        if (!OpenDataStream(stream)) return 0;
        QVImageLoaderFormat format = kQVImageFormatUnknown;
        uint32_t compression = 0;
        if (QVImageIdentifyFormat(stream, format) &&
            QVImageFormatToCompression(format, compression))
            m_compression = compression;
        QVIOClose(stream);
        return m_compression;
    }

protected:
    [[nodiscard]] virtual bool OpenDataStream(QVIOHandle*& r_stream) = 0;

    bool LoadHeader(uint32_t& r_width, uint32_t& r_height, uint32_t& r_frame_count) override {
        QVIOHandle* stream = nullptr;
        QVImageLoader* loader = nullptr;
        if (!Open(stream, loader)) return false;
        QVImageMetadata metadata = {0, 0};
        // All three answers must succeed. The metadata goes through a local so that a loader
        // failing at this step leaves m_metadata as it was.
        bool loaded = loader->GetGeometry(r_width, r_height) &&
                      loader->GetFrameCount(r_frame_count) && loader->GetMetadata(metadata);
        if (loaded) m_metadata = metadata;
        Close(stream, loader);
        return loaded;
    }
    // TakeFrames hands the frame array over to the caller, which is why the loader can be
    // destroyed straight after it.
    bool LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count, bool& r_premultiplied) override {
        QVIOHandle* stream = nullptr;
        QVImageLoader* loader = nullptr;
        if (!Open(stream, loader)) return false;
        bool loaded = loader->TakeFrames(r_frames, r_count);
        Close(stream, loader);
        if (!loaded) return false;
        // A lone frame is at its natural size whatever the loader left in the scales; with several
        // frames the loader's scales stand.
        if (r_count == 1) r_frames[0].x_scale = r_frames[0].y_scale = 1;
        r_premultiplied = false;
        return true;
    }

private:
    // On success the caller owns both the stream and the loader and must pass them to Close. On
    // failure nothing is left open.
    bool Open(QVIOHandle*& r_stream, QVImageLoader*& r_loader) {
        if (!OpenDataStream(r_stream)) return false;
        if (!QVImageLoaderCreateForStream(r_stream, r_loader)) {
            QVIOClose(r_stream);
            return false;
        }
        // The loader already knows the format, so a load settles the compression and later
        // GetCompression calls need not open the stream.
        uint32_t compression = 0;
        if (QVImageFormatToCompression(r_loader->GetFormat(), compression)) {
            m_compression = compression;
            m_compression_known = true;
        }
        return true;
    }
    // The loader was made over the stream, so it goes first and the stream after it.
    static void Close(QVIOHandle*& x_stream, QVImageLoader* loader) {
        QVImageLoaderDestroy(loader);
        QVIOClose(x_stream);
    }

    // Set once a loader's format gave a compression; m_compression is 0 until a format has been
    // recognised.
    bool m_compression_known = false;
    uint32_t m_compression = 0;
};

class BytesRep : public StreamRep {
public:
    [[nodiscard]] bool Init(const uint8_t* bytes, uint32_t length) {
        return m_bytes.Set(bytes, length);
    }
    uint32_t GetType() override { return kQVImageRepBytes; }
    // Lends the representation's own block: the pointer holds only as long as the caller keeps a
    // reference to the representation.
    bool GetEncodedBytes(const uint8_t*& r_bytes, uint32_t& r_length) override {
        r_bytes = m_bytes.Get();
        r_length = m_bytes.Length();
        return true;
    }

protected:
    bool OpenDataStream(QVIOHandle*& r_stream) override {
        r_stream = QVIOCreateMemoryReader(m_bytes.Get(), m_bytes.Length());
        return r_stream != nullptr;
    }

private:
    Bytes m_bytes;
};

// A file, or failing that a url fetched once; the key finds it in the cache list.
class PathRep : public StreamRep {
public:
    PathRep(QVStringRef path, QVStringRef key)
        : m_path(QVValueRetain(path)), m_key(QVValueRetain(key)) {}
    ~PathRep() override {
        QVValueRelease(m_path);
        QVValueRelease(m_key);
        QVValueRelease(m_fetched);
    }
    uint32_t GetType() override { return kQVImageRepPath; }
    QVStringRef GetSearchKey() override { return m_key; }
    QVStringRef GetPath() const { return m_path; }

protected:
    // The file is tried at every opening, so one that appears later is found. The url is a
    // fallback, and its data serves all later openings without another request.
    bool OpenDataStream(QVIOHandle*& r_stream) override {
        bool disk = QVSecurityCanAccessDisk();
        if (disk) {
            r_stream = QVIOOpenFile(m_path, kQVOpenModeRead, true, false, 0);
            if (r_stream != nullptr) return true;
        }
        if (!m_fetch_tried) {
            // Set before the attempt and never cleared, so a url that failed is not asked again
            // during this object's life.
            m_fetch_tried = true;
            // Without disk access the file forms of a url stay closed: "-f" holds for images too.
            // A plain path that opens nothing is no url, and asks nobody.
            if (QVIsUrl(m_path) && (disk || !IsFileUrl(m_path))) Fetch();
        }
        if (m_fetched == nullptr) return false;
        r_stream = QVIOCreateMemoryReader(QVDataGetBytePtr(m_fetched), QVDataGetLength(m_fetched));
        return r_stream != nullptr;
    }

private:
    // The comparison ignores case, so "FILE:" is caught like "file:". A new url scheme that reads
    // local files must be added here, or OpenDataStream would fetch it without disk access.
    static bool IsFileUrl(QVStringRef path) {
        return QVStringBeginsWithCString(path, "file:", kQVStringCompareCaseless) ||
               QVStringBeginsWithCString(path, "binfile:", kQVStringCompareCaseless) ||
               QVStringBeginsWithCString(path, "resfile:", kQVStringCompareCaseless);
    }
    // Gets the url through a script context of its own, on the default stack. An error, a value
    // that cannot become data and an empty result all leave m_fetched null, which OpenDataStream
    // reports as failure.
    void Fetch() {
        QVExecContext context;
        context.InitWithHandler(QVHost().GetDefaultStack(), nullptr, nullptr);
        QVAutoRef<QVValueRef> value;
        bool fetched = context.GetUrl(m_path, value.Out());
        QVAutoDataRef data;
        if (!fetched || context.HasError() || value.Get() == nullptr ||
            !context.ConvertToData(value, data.Out()) || QVDataGetLength(data) == 0)
            return;
        // Take moves the reference out of the automatic holder; the destructor releases it.
        m_fetched = data.Take();
    }

    QVStringRef m_path;
    QVStringRef m_key;
    // The url's encoded bytes, null until a fetch succeeds; not used while the path opens as a
    // file.
    QVDataRef m_fetched = nullptr;
    bool m_fetch_tried = false;
};

// Keeps a compiled drawing as bytes. It never makes frames: Render recognises the type and plays
// the bytes directly, so locking a frame of it fails.
class DrawingRep : public QVFramedImageRep {
public:
    [[nodiscard]] bool Init(const uint8_t* bytes, uint32_t length) {
        return m_bytes.Set(bytes, length);
    }
    uint32_t GetType() override { return kQVImageRepDrawing; }
    uint32_t GetCompression() override { return kQVImageCompressionDrawing; }
    bool GetEncodedBytes(const uint8_t*& r_bytes, uint32_t& r_length) override {
        r_bytes = m_bytes.Get();
        r_length = m_bytes.Length();
        return true;
    }

protected:
    bool LoadHeader(uint32_t& r_width, uint32_t& r_height, uint32_t& r_frame_count) override {
        // The header needs 12 bytes: the four-byte mark, then width and height as two floats in
        // host byte order. The length is tested first so that neither the comparison nor the copy
        // reads past the block.
        if (m_bytes.Length() < 12 || std::memcmp(m_bytes.Get(), "XJD\0", 4) != 0) return false;
        float size[2];
        std::memcpy(size, m_bytes.Get() + 4, sizeof size);
        // Written as a negated range test so that NaN, for which every comparison is false, is
        // refused too. The upper bound keeps the conversions to uint32_t below within range.
        if (!(size[0] >= 0 && size[0] < 1e9f && size[1] >= 0 && size[1] < 1e9f)) return false;
        // Rounded up so that a fractional edge still has a pixel: 100.25 by 50 gives 101 by 50.
        r_width = uint32_t(std::ceil(size[0]));
        r_height = uint32_t(std::ceil(size[1]));
        r_frame_count = 1;
        return true;
    }
    bool LoadFrames(QVImageFrame*&, uint32_t&, bool&) override { return false; }

private:
    Bytes m_bytes;
};

// A stored record of the run-length kind, one straight frame.
class LegacyRep : public QVFramedImageRep {
public:
    ~LegacyRep() override { QVImageCompressedBitmapDestroy(m_record); }
    // Copies the record, so the caller keeps its own. The header and frame loaders read m_record
    // without testing it, so Init must have succeeded before either runs.
    [[nodiscard]] bool Init(const QVImageCompressedBitmap* record) {
        return QVImageCompressedBitmapCopy(record, m_record);
    }
    uint32_t GetType() override { return kQVImageRepLegacy; }
    const QVImageCompressedBitmap* GetRecord() override { return m_record; }

protected:
    bool LoadHeader(uint32_t& r_width, uint32_t& r_height, uint32_t& r_frame_count) override {
        r_width = m_record->width;
        r_height = m_record->height;
        r_frame_count = 1;
        return true;
    }
    bool LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count, bool& r_premultiplied) override {
        QVImageBitmap* bitmap = nullptr;
        if (!QVImageCompressedBitmapDecodeRunLength(m_record, bitmap)) return false;
        if (!NewFrames(1, r_frames)) {
            // The frame array would have taken the bitmap over; without one it has to be destroyed
            // here.
            QVImageBitmapDestroy(bitmap);
            return false;
        }
        r_frames[0] = {bitmap, 0, 1, 1};
        r_count = 1;
        r_premultiplied = false;
        return true;
    }

private:
    QVImageCompressedBitmap* m_record = nullptr;
};

// Raw 32-bit pixels in one of four byte layouts.
class PixelsRep : public QVFramedImageRep {
public:
    // Retains the data rather than copying it, so the pixels are read from it again whenever the
    // frames are loaded.
    PixelsRep(QVDataRef data, uint32_t width, uint32_t height, int32_t layout, bool premultiplied)
        : m_data(static_cast<QVDataRef>(QVValueRetain(data))),
          m_width(width),
          m_height(height),
          m_layout(layout),
          m_premultiplied(premultiplied) {}
    ~PixelsRep() override { QVValueRelease(m_data); }
    uint32_t GetType() override { return kQVImageRepPixels; }

protected:
    bool LoadHeader(uint32_t& r_width, uint32_t& r_height, uint32_t& r_frame_count) override {
        r_width = m_width;
        r_height = m_height;
        r_frame_count = 1;
        return true;
    }
    bool LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count, bool& r_premultiplied) override {
        QVImageBitmap* bitmap = nullptr;
        QVImageFrame* frames = nullptr;
        if (!QVImageBitmapCreate(m_width, m_height, bitmap)) return false;
        if (!NewFrames(1, frames)) {
            QVImageBitmapDestroy(bitmap);
            return false;
        }
        const uint8_t* bytes = QVDataGetBytePtr(m_data);
        // Whole pixels only: 10 bytes hold 2 and the last 2 bytes are ignored.
        uint64_t available = QVDataGetLength(m_data) / 4;
        uint64_t count = uint64_t{m_width} * m_height;
        // Data that is too short does not fail; the rest is filled with black of alpha 1. A 2 by 2
        // image with 12 bytes has 3 pixels and gets 0x01000000 as its fourth. The running index
        // relies on the new bitmap having a stride of exactly width times 4.
        for (uint64_t i = 0; i < count; ++i)
            bitmap->data[i] = i < available ? Convert(bytes + 4 * i) : 0x01000000;
        // The bitmap was created with its flags clear and the loop wrote behind them, so they must
        // be recomputed before anything premultiplies or converts it.
        QVImageBitmapCheckTransparency(bitmap);
        frames[0] = {bitmap, 0, 1, 1};
        r_frames = frames;
        r_count = 1;
        r_premultiplied = m_premultiplied;
        return true;
    }

private:
    // Assembles the word with the first byte lowest on any host, so the layouts describe the order
    // of bytes in the data and not the machine.
    uint32_t Convert(const uint8_t* p) const {
        uint32_t word =
            uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        return QVPixelLayoutToNative(uint32_t(m_layout), word);
    }
    QVDataRef m_data;
    uint32_t m_width;
    uint32_t m_height;
    int32_t m_layout;
    bool m_premultiplied;
};

// Swaps pixels in place through the stride. With an odd width or height the middle column or row
// stays put, and an empty bitmap runs no loop. The transparency flags remain right because no
// pixel value changes.
void Flip(QVImageBitmap* bitmap, bool horizontally, bool vertically) {
    uint32_t w = bitmap->width, h = bitmap->height;
    auto row = [bitmap](uint32_t y) {
        return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                           uint64_t{y} * bitmap->stride);
    };
    if (horizontally)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w / 2; ++x)
                std::swap(row(y)[x], row(y)[w - 1 - x]);
    if (vertically)
        for (uint32_t y = 0; y < h / 2; ++y)
            for (uint32_t x = 0; x < w; ++x)
                std::swap(row(y)[x], row(h - 1 - y)[x]);
}

// The path is also the search key, so QVImageRepFind with the same text finds this representation.
// Nothing is opened here: a wrong path shows up when the header is loaded.
bool CreateReferenced(QVStringRef path, QVImageRepRef& r_rep) {
    PathRep* rep = New<PathRep>(path, path);
    if (rep == nullptr) return false;
    r_rep = rep;
    return true;
}

// A function static, so the first caller constructs it whatever the order in which other static
// objects start.
QVImageRepCache& Cache() {
    static QVImageRepCache cache;
    return cache;
}

}  // namespace

// Another representation at a fixed size, flipped as asked.
class QVResampledImageRep : public QVFramedImageRep {
public:
    // Holds a reference to the source for its whole life and reads the source's frames only when
    // its own are loaded.
    QVResampledImageRep(uint32_t width, uint32_t height, bool flip_h, bool flip_v,
                        QVImageRep* source)
        : m_width(width),
          m_height(height),
          m_flip_h(flip_h),
          m_flip_v(flip_v),
          m_source(source->Retain()) {}
    ~QVResampledImageRep() override { m_source->Release(); }
    uint32_t GetType() override { return kQVImageRepResampled; }
    uint32_t GetCompression() override { return m_source->GetCompression(); }
    // Compares the source by identity: another representation of the same picture does not match.
    bool Matches(uint32_t width, uint32_t height, bool flip_h, bool flip_v, QVImageRep* source) {
        return width == m_width && height == m_height && flip_h == m_flip_h && flip_v == m_flip_v &&
               source == m_source;
    }

protected:
    bool LoadHeader(uint32_t& r_width, uint32_t& r_height, uint32_t& r_frame_count) override {
        r_frame_count = m_source->GetFrameCount();
        if (r_frame_count == 0) return false;
        r_width = m_width;
        r_height = m_height;
        return true;
    }
    bool LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count, bool& r_premultiplied) override {
        uint32_t sw = 0, sh = 0;
        uint32_t count = m_source->GetFrameCount();
        // An empty source is refused because its sides are the divisors just below.
        if (count == 0 || !m_source->GetGeometry(sw, sh) || sw == 0 || sh == 0) return false;
        // The larger of the two ratios, so the source is asked for enough detail on both axes: 100
        // by 50 made into 50 by 50 gives max(0.5, 1) = 1.
        float scale = std::max(float(m_width) / float(sw), float(m_height) / float(sh));
        QVImageFrame* frames = nullptr;
        if (!NewFrames(count, frames)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            QVImageBitmap* bitmap = nullptr;
            uint32_t duration = 0;
            bool made =
                m_source->GetFrameDuration(i, duration) && m_source->LockBitmap(i, scale, bitmap);
            if (made) {
                // Scaled into a bitmap of its own and unlocked at once, whether or not the scaling
                // worked, so no lock on the source survives a failure.
                made = QVImageBitmapScale(bitmap, m_width, m_height, 2, frames[i].bitmap);
                m_source->UnlockBitmap(i, bitmap);
            }
            if (!made) {
                QVImageFramesFree(frames, count);
                return false;
            }
            // Done after scaling, on this object's own bitmap; the source's pixels are shared with
            // other users and must not be changed.
            Flip(frames[i].bitmap, m_flip_h, m_flip_v);
            frames[i].duration = duration;
        }
        r_frames = frames;
        r_count = count;
        r_premultiplied = false;
        return true;
    }

private:
    uint32_t m_width;
    uint32_t m_height;
    bool m_flip_h;
    bool m_flip_v;
    QVImageRep* m_source;
};

namespace {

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
    // The folder is the text before the last slash: for "/a/b/main" the slash is at 4, the range
    // covers "/a/b", and the path "x.png" joins to "/a/b/x.png".
    QVRange folder = {0, slash};
    return QVStringFormat(r_joined, "%*@/%@", &folder, file.Get(), path);
}

}  // namespace

QVImageRep::~QVImageRep() = default;

QVImageRep* QVImageRep::Retain() {
    ++m_references;
    return this;
}

// The last release destroys the object, so a method that calls it must not touch a member
// afterwards. The destructor is called explicitly because the block came from QVMemoryNew.
void QVImageRep::Release() {
    if (--m_references > 0) return;
    this->~QVImageRep();
    QVMemoryDelete(this);
}

// The default for kinds without timing: 0 for a frame that exists, false beyond the last.
bool QVImageRep::GetFrameDuration(uint32_t frame, uint32_t& r_milliseconds) {
    if (frame >= GetFrameCount()) return false;
    r_milliseconds = 0;
    return true;
}

bool QVImageRep::LockBitmap(uint32_t, float, QVImageBitmap*&) {
    return false;
}

void QVImageRep::UnlockBitmap(uint32_t, QVImageBitmap*) {}

bool QVImageRep::LockImageFrame(uint32_t, float, QVGImageFrame&) {
    return false;
}

// Gives back the image reference held by the frame and clears it. Overrides call this and then
// undo whatever their own lock counted or retained.
void QVImageRep::UnlockImageFrame(uint32_t, QVGImageFrame& x_frame) {
    QVGImageRelease(x_frame.image);
    x_frame.image = nullptr;
}

bool QVImageRep::GetEncodedBytes(const uint8_t*&, uint32_t&) {
    return false;
}

QVImageRepMutable::~QVImageRepMutable() {
    FreePaintBuffers();
    QVImageBitmapDestroy(m_undo);
    QVImageBitmapDestroy(m_floating);
    QVImageBitmapDestroy(m_straight);
    QVImageBitmapDestroy(m_bitmap);
}

namespace {

// Rectangles keep their sides in 16 bits, so this covers the whole bitmap only while neither side
// exceeds 65535.
QVRectangle WholeOf(const QVImageBitmap* bitmap) {
    return {0, 0, uint16_t(bitmap->width), uint16_t(bitmap->height)};
}

// Adds in 32 bits because a corner plus a side can pass the 16-bit range. An area at x -10, 30
// wide, on a bitmap 100 wide gives left 0 and right 20, so a width of 20. No overlap gives an
// empty rectangle at the origin.
QVRectangle ClipTo(const QVImageBitmap* bitmap, const QVRectangle& area) {
    int32_t left = std::max<int32_t>(area.x, 0), top = std::max<int32_t>(area.y, 0);
    int32_t right = std::min<int32_t>(int32_t(area.x) + area.width, int32_t(bitmap->width));
    int32_t bottom = std::min<int32_t>(int32_t(area.y) + area.height, int32_t(bitmap->height));
    if (right <= left || bottom <= top) return {0, 0, 0, 0};
    return {int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)};
}

uint32_t* PixelRow(const QVImageBitmap* bitmap, uint32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                       size_t{y} * bitmap->stride);
}

}  // namespace

// Discards the floating pixels without stamping them; to keep them, go through DropSelection.
void QVImageRepMutable::FreeFloating() {
    QVImageBitmapDestroy(m_floating);
    m_floating = nullptr;
}

void QVImageRepMutable::SetSelection(const QVRectangle& area) {
    // Must come before m_selection is overwritten: the floating pixels are stamped at the position
    // it still holds.
    DropSelection();
    // A selection outside the bitmap stays one, of nothing.
    m_selection = ClipTo(m_bitmap, area);
    m_has_selection = true;
}

void QVImageRepMutable::SelectAll() {
    DropSelection();
    m_selection = WholeOf(m_bitmap);
    // A bitmap without pixels gives no selection at all, unlike SetSelection, where an empty one
    // counts.
    m_has_selection = m_selection.width != 0 && m_selection.height != 0;
}

bool QVImageRepMutable::PasteBitmap(const QVImageBitmap* straight) {
    if (straight == nullptr || straight->width == 0 || straight->height == 0) return false;
    QVImageBitmap* copy = nullptr;
    // Copied before anything else changes, so when memory runs out the old selection and its
    // floating pixels are intact.
    if (!QVImageBitmapCopy(straight, copy)) return false;
    QVImageBitmapPremultiply(copy);
    // Read before DropSelection, which clears m_has_selection; afterwards the paste would always
    // be centred on the whole bitmap.
    QVRectangle frame = m_has_selection ? m_selection : WholeOf(m_bitmap);
    DropSelection();
    m_floating = copy;
    // Signed arithmetic, since the paste may be larger than the room: 40 wide in a frame at 10 of
    // width 100 lands at 10 + 60 / 2 = 40, while 140 wide lands at 10 - 40 / 2 = -10, partly
    // outside.
    auto centred = [](int32_t at, uint32_t room, uint32_t size) {
        return int16_t(at + (int32_t(room) - int32_t(size)) / 2);
    };
    m_selection = {centred(frame.x, frame.width, copy->width),
                   centred(frame.y, frame.height, copy->height), uint16_t(copy->width),
                   uint16_t(copy->height)};
    m_has_selection = true;
    return true;
}

// Cuts the selected pixels out into a floating bitmap, leaving a transparent hole. The copy must
// precede the clearing, and both bitmaps need their flags recomputed because the transparency may
// have moved from one to the other.
bool QVImageRepMutable::LiftSelection() {
    QVImageBitmap* lifted = nullptr;
    if (!QVImageBitmapCopyRect(m_bitmap, m_selection, lifted)) return false;
    QVImageBitmapClearRect(m_bitmap, m_selection);
    QVImageBitmapCheckTransparency(m_bitmap);
    QVImageBitmapCheckTransparency(lifted);
    FreeFloating();
    m_floating = lifted;
    return true;
}

// Composites the floating pixels into the bitmap at the selection's place but keeps them floating
// and the selection as it is; DropSelection does the rest.
void QVImageRepMutable::StampSelection() {
    if (m_floating == nullptr) return;
    // The floating pixels go in straight, as they were lifted or pasted, and may lie partly
    // outside the bitmap.
    QVImageBitmap* straight = nullptr;
    if (!QVImageBitmapCopy(m_floating, straight)) return;
    QVImageBitmapUnpremultiply(straight);
    // Clipped by hand, since the raw row pointers below have no bounds of their own. Floating
    // pixels 40 wide at x -10 give left 0 and right 30, and reading starts at their column 10.
    int32_t left = std::max<int32_t>(m_selection.x, 0);
    int32_t top = std::max<int32_t>(m_selection.y, 0);
    // Uses the floating bitmap's size and not the selection's: after a turn it can be larger than
    // m_selection, with the surplus transparent.
    int32_t right = std::min<int32_t>(int32_t(m_selection.x) + int32_t(straight->width),
                                      int32_t(m_bitmap->width));
    int32_t bottom = std::min<int32_t>(int32_t(m_selection.y) + int32_t(straight->height),
                                       int32_t(m_bitmap->height));
    if (right > left && bottom > top) {
        const uint32_t* from =
            PixelRow(straight, uint32_t(top - m_selection.y)) + (left - m_selection.x);
        uint32_t* to = PixelRow(m_bitmap, uint32_t(top)) + left;
        QVSurfaceCombineStraightOver(to, int32_t(m_bitmap->stride), from, straight->stride,
                                     uint32_t(right - left), uint32_t(bottom - top), 255);
    }
    QVImageBitmapDestroy(straight);
    QVImageBitmapCheckTransparency(m_bitmap);
}

// Stamping must come before freeing, as m_floating holds the only copy of pixels that were lifted
// out. Harmless without a selection, so the selecting methods call it first.
void QVImageRepMutable::DropSelection() {
    StampSelection();
    FreeFloating();
    m_has_selection = false;
    m_dragging = false;
}

void QVImageRepMutable::ClearSelectionArea() {
    // Floating pixels are cleared alone: the bitmap under them is untouched and the selection
    // stays. Without them the selected area is cleared, or the whole bitmap when nothing is
    // selected.
    if (m_floating != nullptr) {
        QVImageBitmapClear(m_floating);
        QVImageBitmapCheckTransparency(m_floating);
        return;
    }
    QVImageBitmapClearRect(m_bitmap, m_has_selection ? m_selection : WholeOf(m_bitmap));
    QVImageBitmapCheckTransparency(m_bitmap);
}

// Gives a new bitmap that the caller must destroy, premultiplied like the ones it is taken from.
// Floating pixels come before the area beneath them; an empty selection gives false.
bool QVImageRepMutable::CopyCurrentBitmap(QVImageBitmap*& r_bitmap) const {
    if (m_floating != nullptr) return QVImageBitmapCopy(m_floating, r_bitmap);
    QVRectangle area = m_has_selection ? m_selection : WholeOf(m_bitmap);
    if (area.width == 0 || area.height == 0) return false;
    QVImageBitmap* copy = nullptr;
    if (!QVImageBitmapCopyRect(m_bitmap, area, copy)) return false;
    QVImageBitmapCheckTransparency(copy);
    r_bitmap = copy;
    return true;
}

// Turns exactly one axis: horizontal when asked, else vertical. Floating pixels flip where they
// are, without being stamped; selected ones that are not floating go out to a copy, are flipped
// there and are written back to the same place.
bool QVImageRepMutable::FlipSelection(bool horizontal) {
    if (m_floating != nullptr) {
        QVImageBitmapFlip(m_floating, horizontal, !horizontal);
        return true;
    }
    if (!m_has_selection) {
        QVImageBitmapFlip(m_bitmap, horizontal, !horizontal);
        return true;
    }
    // A selection of nothing counts as success, so the whole bitmap is not flipped by mistake.
    if (m_selection.width == 0 || m_selection.height == 0) return true;
    QVImageBitmap* area = nullptr;
    if (!QVImageBitmapCopyRect(m_bitmap, m_selection, area)) return false;
    QVImageBitmapFlip(area, horizontal, !horizontal);
    QVImageBitmapCopyRegion(area, m_bitmap, 0, 0, m_selection.x, m_selection.y,
                            int32_t(area->width), int32_t(area->height));
    QVImageBitmapDestroy(area);
    QVImageBitmapCheckTransparency(m_bitmap);
    return true;
}

// Turns the floating pixels, lifting the selection first if need be, or else the whole bitmap. The
// result is trimmed to its opaque bounds. It is then centred on the old place, or, for a whole
// bitmap without keep_size, the bitmap takes the trimmed size.
bool QVImageRepMutable::RotateSelection(int32_t angle, bool bilinear, bool keep_size,
                                        uint32_t& r_width, uint32_t& r_height) {
    // Set at once so that the early returns report a true size; only the last branch, which can
    // resize the bitmap, sets them again.
    r_width = m_bitmap->width;
    r_height = m_bitmap->height;
    bool had_selection = m_has_selection;
    if (had_selection && m_floating == nullptr &&
        (m_selection.width == 0 || m_selection.height == 0))
        return true;
    if (had_selection && m_floating == nullptr && !LiftSelection()) return false;
    const QVImageBitmap* source = had_selection ? m_floating : m_bitmap;
    QVImageBitmap* turned = nullptr;
    // Premultiplied pixels over a transparent background keep the edges right.
    if (!QVImageBitmapRotate(source, double(angle), bilinear, 0, turned)) return false;
    // The old place is remembered before m_selection is rewritten, and the source is cleared only
    // once the turned copy exists.
    QVRectangle old = had_selection ? m_selection : WholeOf(m_bitmap);
    if (had_selection)
        QVImageBitmapClear(m_floating);
    else
        QVImageBitmapClear(m_bitmap);
    QVRectangle bounds = QVImageBitmapGetOpaqueBounds(turned, 0);
    // A turned picture without an opaque part has nothing to place, and an empty rectangle would
    // make a bitmap of no size.
    if (bounds.width == 0 || bounds.height == 0) {
        QVImageBitmapDestroy(turned);
        QVImageBitmapCheckTransparency(m_bitmap);
        return true;
    }
    if (keep_size || had_selection) {
        // Centred on the old selection, inside the bitmap; a larger turn gives its centre part.
        uint32_t w = std::min<uint32_t>(bounds.width, m_bitmap->width);
        uint32_t h = std::min<uint32_t>(bounds.height, m_bitmap->height);
        // Takes the middle of an oversized result: bounds 120 wide over a bitmap 100 wide give w =
        // 100 and a part that starts 10 columns into the bounds.
        QVRectangle part = {int16_t(bounds.x + (bounds.width - w) / 2),
                            int16_t(bounds.y + (bounds.height - h) / 2), uint16_t(w), uint16_t(h)};
        int32_t x = int32_t(old.x) + (int32_t(old.width) - int32_t(w)) / 2;
        int32_t y = int32_t(old.y) + (int32_t(old.height) - int32_t(h)) / 2;
        // Centring can leave the bitmap: an old area at 0, 20 wide, with w = 60 gives -20, moved
        // to 0. The upper limit cannot be negative because w and h were capped at the bitmap's
        // size above.
        x = std::clamp<int32_t>(x, 0, int32_t(m_bitmap->width - w));
        y = std::clamp<int32_t>(y, 0, int32_t(m_bitmap->height - h));
        m_selection = {int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)};
        if (had_selection) {
            // A floating bitmap that is large enough is reused; it was cleared above, so what the
            // turned part does not cover is transparent.
            if (m_floating->width < w || m_floating->height < h) {
                QVImageBitmap* larger = nullptr;
                if (!QVImageBitmapCreate(w, h, larger)) {
                    QVImageBitmapDestroy(turned);
                    return false;
                }
                FreeFloating();
                m_floating = larger;
            }
            QVImageBitmapCopyRectAt(turned, part, m_floating, 0, 0);
            QVImageBitmapCheckTransparency(m_floating);
        } else {
            // The whole bitmap keeps its size: the turned pixels go where the selection is.
            QVImageBitmapCopyRectAt(turned, part, m_bitmap, x, y);
            QVImageBitmapCheckTransparency(m_bitmap);
        }
        QVImageBitmapDestroy(turned);
        return true;
    }
    // With the same size the cleared bitmap is reused and the undo copy stays valid. Otherwise the
    // new bitmap is allocated before the old one goes, so m_bitmap is never left without pixels.
    if (bounds.width != m_bitmap->width || bounds.height != m_bitmap->height) {
        QVImageBitmap* sized = nullptr;
        if (!QVImageBitmapCreate(bounds.width, bounds.height, sized)) {
            QVImageBitmapDestroy(turned);
            return false;
        }
        QVImageBitmapDestroy(m_bitmap);
        m_bitmap = sized;
        // A bitmap of the old size cannot be exchanged with this one.
        FreeUndo();
    }
    QVImageBitmapCopyRectAt(turned, bounds, m_bitmap, 0, 0);
    QVImageBitmapCheckTransparency(m_bitmap);
    QVImageBitmapDestroy(turned);
    r_width = m_bitmap->width;
    r_height = m_bitmap->height;
    return true;
}

// The pixels are copied as they are and from then on treated as premultiplied, so the caller must
// pass them in that form.
bool QVImageRepMutable::Init(const QVImageBitmap* bitmap) {
    return QVImageBitmapCopy(bitmap, m_bitmap);
}

bool QVImageRepMutable::GetFrameDuration(uint32_t frame, uint32_t& r_milliseconds) {
    if (frame != 0) return false;
    r_milliseconds = 0;
    return true;
}

// Lends a straight copy, so writing to it does not change the image. Pixels still floating are not
// in it until they are stamped. The reference taken here is given back by UnlockBitmap.
bool QVImageRepMutable::LockBitmap(uint32_t frame, float, QVImageBitmap*& r_bitmap) {
    if (frame != 0) return false;
    QVImageBitmap* copy = nullptr;
    if (!QVImageBitmapCopy(m_bitmap, copy)) return false;
    QVImageBitmapUnpremultiply(copy);
    // A copy still lent out goes: only one is handed out at a time.
    QVImageBitmapDestroy(m_straight);
    m_straight = copy;
    Retain();
    r_bitmap = copy;
    return true;
}

void QVImageRepMutable::UnlockBitmap(uint32_t frame, QVImageBitmap* bitmap) {
    // A bitmap other than the one now lent is ignored, so a second unlock of the same pointer does
    // not release a reference twice.
    if (frame != 0 || bitmap == nullptr || bitmap != m_straight) return;
    QVImageBitmapDestroy(m_straight);
    m_straight = nullptr;
    Release();
}

// The image is made over m_bitmap's own pixels, without the floating ones. The reference keeps the
// representation alive meanwhile, but the lock must end before an edit that replaces m_bitmap,
// such as a resizing turn.
bool QVImageRepMutable::LockImageFrame(uint32_t frame, float, QVGImageFrame& r_frame) {
    if (frame != 0) return false;
    QVGRaster raster;
    QVImageBitmapGetRaster(m_bitmap, true, raster);
    QVGImageRef image = nullptr;
    if (!QVGImageCreateWithRasterNoCopy(raster, image)) return false;
    Retain();
    r_frame = {image, 1, 1};
    return true;
}

void QVImageRepMutable::UnlockImageFrame(uint32_t frame, QVGImageFrame& x_frame) {
    // Unlocking clears the image, so a repeated call with the same frame stops here and does not
    // release the representation again.
    if (frame != 0 || x_frame.image == nullptr) return;
    QVImageRep::UnlockImageFrame(frame, x_frame);
    Release();
}

bool QVImageRepMutable::GetGeometry(uint32_t& r_width, uint32_t& r_height) {
    r_width = m_bitmap->width;
    r_height = m_bitmap->height;
    return true;
}

bool QVImageRep::GetMetadata(QVImageMetadata& r_metadata) {
    r_metadata = m_metadata;
    return true;
}

bool QVImageRep::Render(QVGContextRef context, uint32_t frame, QVGRectangle source,
                        QVGRectangle destination, QVGImageFilter filter, QVGPaintRef paint) {
    // A compiled drawing plays at any scale: its units are the representation's pixels.
    if (GetType() == kQVImageRepDrawing) {
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        // A drawing has a single frame. Its source rectangle needs no scaling here, and paint is
        // used on this path only.
        if (frame != 0 || !GetEncodedBytes(bytes, length)) return false;
        QVGDrawingRender(context, bytes, length, source, destination, paint);
        return true;
    }
    QVGAffineTransform device = QVGContextGetDeviceTransform(context);
    // The larger device extent of a unit step in the two directions: a plain scale of 2 gives 2, a
    // turn by 45 degrees gives about 0.71 + 0.71 = 1.41. The image locks in this code take it but
    // do not use it.
    float density = std::max(std::fabs(device.a) + std::fabs(device.c),
                             std::fabs(device.b) + std::fabs(device.d));
    QVGImageFrame locked{};
    if (!LockImageFrame(frame, density, locked)) return false;
    // Frames built by the resampler keep scales of 0, which stand for 1.
    float xs = locked.x_scale != 0 ? locked.x_scale : 1;
    float ys = locked.y_scale != 0 ? locked.y_scale : 1;
    // The source rectangle is given in the representation's units and has to be in the frame's
    // pixels: with scales of 2, a rectangle at 10, 10 of 50 by 50 becomes 20, 20 of 100 by 100.
    QVGRectangle scaled = {source.x * xs, source.y * ys, source.width * xs, source.height * ys};
    QVGContextDrawRectOfImage(context, locked.image, scaled, destination, filter);
    UnlockImageFrame(frame, locked);
    return true;
}

// Joins the list on construction as the newest entry, before any frames exist; the destructor
// takes it out, so the list never holds a destroyed object.
QVPurgeableImageRep::QVPurgeableImageRep() {
    Cache().Push(this);
}

QVPurgeableImageRep::~QVPurgeableImageRep() {
    Cache().Unlink(this);
}

// Moves the representation to the newest end. This also puts it in front of the purge cursor again
// if that had already passed it.
void QVPurgeableImageRep::Touch() {
    QVImageRepCache& cache = Cache();
    if (cache.head == this) return;
    cache.Unlink(this);
    cache.Push(this);
}

// The head is the newest entry. The cursor is the next one to purge and moves towards newer
// entries. After A, B and C are pushed the head is C and the cursor A. A null cursor means that
// all earlier entries were passed, so the new one becomes the next.
void QVImageRepCache::Push(QVPurgeableImageRep* rep) {
    rep->m_older = head;
    rep->m_newer = nullptr;
    if (head != nullptr) head->m_newer = rep;
    head = rep;
    if (cursor == nullptr) cursor = rep;
}

void QVImageRepCache::Unlink(QVPurgeableImageRep* rep) {
    if (rep->m_older != nullptr) rep->m_older->m_newer = rep->m_newer;
    if (rep->m_newer != nullptr) rep->m_newer->m_older = rep->m_older;
    if (head == rep) head = rep->m_older;
    // The cursor steps on to the newer neighbour, so it never points at an entry that has left the
    // list.
    if (cursor == rep) cursor = rep->m_newer;
    rep->m_older = rep->m_newer = nullptr;
}

// Releases from the cursor towards the newest, until the total is within the limit or, without
// to_limit, to the end of the list. A locked representation keeps its frames, but the cursor still
// passes it, so the loop ends.
void QVImageRepCache::Purge(bool to_limit) {
    while (cursor != nullptr && (!to_limit || total > limit)) {
        QVPurgeableImageRep* rep = cursor;
        rep->ReleaseFrames();
        cursor = rep->m_newer;
    }
}

QVFramedImageRep::~QVFramedImageRep() {
    // Nothing is locked any more: the holders released their references.
    m_purge_locks = m_bitmap_locks = m_image_locks = 0;
    ReleaseFrames();
    // Needed besides ReleaseFrames, which returns early when there are no image frames and would
    // then leave the bitmaps.
    FreeBitmapFrames();
    QVMemoryDeleteArray(m_durations);
}

// Frees by m_frame_count, so that count must still be the one the array was made with.
void QVFramedImageRep::FreeBitmapFrames() {
    QVImageFramesFree(m_bitmap_frames, m_frame_count);
    m_bitmap_frames = nullptr;
}

bool QVFramedImageRep::EnsureHeader() {
    if (m_header_loaded) return true;
    uint32_t width = 0, height = 0, count = 0;
    // Only a success is remembered: a failed header is tried again.
    if (!LoadHeader(width, height, count)) return false;
    m_width = width;
    m_height = height;
    m_frame_count = count;
    m_header_loaded = true;
    return true;
}

// 0 also stands for a header that could not be loaded, so callers treat it as failure.
uint32_t QVFramedImageRep::GetFrameCount() {
    return EnsureHeader() ? m_frame_count : 0;
}

bool QVFramedImageRep::GetGeometry(uint32_t& r_width, uint32_t& r_height) {
    if (!EnsureHeader()) return false;
    r_width = m_width;
    r_height = m_height;
    return true;
}

bool QVFramedImageRep::GetMetadata(QVImageMetadata& r_metadata) {
    if (!EnsureHeader()) return false;
    r_metadata = m_metadata;
    return true;
}

// Makes sure that one of the two forms exists, not which one. Straight frames stay bitmaps;
// premultiplied ones become images at once, so m_bitmap_frames holds only straight pixels.
bool QVFramedImageRep::EnsureFrames() {
    if (m_bitmap_frames != nullptr || m_image_frames != nullptr) return true;
    QVImageFrame* frames = nullptr;
    uint32_t count = 0;
    bool premultiplied = false;
    if (!LoadFrames(frames, count, premultiplied)) return false;
    if (count == 0) {
        QVImageFramesFree(frames, count);
        return false;
    }
    if (premultiplied && !ConvertFramesToImages(frames, count, true)) {
        // A failed conversion leaves the array with this method, which must free it.
        QVImageFramesFree(frames, count);
        return false;
    }
    if (!premultiplied) m_bitmap_frames = frames;
    m_frame_count = count;
    m_premultiplied = premultiplied;
    return true;
}

// Takes the frames over on success and leaves them to the caller on failure. There must be no
// image frames yet, as m_image_frames is simply overwritten.
bool QVFramedImageRep::ConvertFramesToImages(QVImageFrame* frames, uint32_t count,
                                             bool premultiplied) {
    void* images_block = nullptr;
    void* durations_block = nullptr;
    if (!QVMemoryNewArrayNoCount(count, sizeof(QVGImageFrame), images_block)) return false;
    // The durations go away with the bitmap frames, so they are saved here once. A single frame
    // gets no array, and its duration reads as 0.
    bool want_durations = !m_durations_known && count >= 2;
    if (want_durations && !QVMemoryNewArrayNoCount(count, sizeof(uint32_t), durations_block)) {
        QVMemoryDeleteArray(images_block);
        return false;
    }
    auto* images = static_cast<QVGImageFrame*>(images_block);
    auto* durations = static_cast<uint32_t*>(durations_block);
    // Every image is made before any bitmap goes, so that a failure leaves the frames whole.
    for (uint32_t i = 0; i < count; ++i) {
        images[i] = {nullptr, frames[i].x_scale, frames[i].y_scale};
        if (durations != nullptr) durations[i] = frames[i].duration;
        if (!QVImageBitmapCopyToImage(frames[i].bitmap, premultiplied, images[i].image)) {
            for (uint32_t j = 0; j < i; ++j)
                QVGImageRelease(images[j].image);
            QVMemoryDeleteArray(images_block);
            QVMemoryDeleteArray(durations_block);
            return false;
        }
    }
    // Cleared before the array is freed, since the caller may have passed the member itself.
    if (frames == m_bitmap_frames) m_bitmap_frames = nullptr;
    QVImageFramesFree(frames, count);
    m_image_frames = images;
    if (!m_durations_known) {
        m_durations = durations;
        m_durations_known = true;
    }
    // Set before the byte count below, which multiplies by it.
    m_frame_count = count;
    QVImageRepCache& cache = Cache();
    cache.total += GetFrameByteCount();
    if (cache.total > cache.limit) {
        // The lock keeps this object's new images from being purged to make room for themselves;
        // the caller is about to use them.
        ++m_purge_locks;
        cache.Purge(true);
        --m_purge_locks;
    }
    return true;
}

bool QVFramedImageRep::EnsureImageFrames() {
    if (m_image_frames != nullptr) return true;
    if (!EnsureFrames()) return false;
    // Premultiplied frames have already become images inside EnsureFrames, and there are then no
    // bitmaps to convert.
    if (m_image_frames != nullptr) return true;
    return ConvertFramesToImages(m_bitmap_frames, m_frame_count, m_premultiplied);
}

bool QVFramedImageRep::EnsureBitmapFrames() {
    if (m_bitmap_frames != nullptr) return true;
    if (m_image_frames == nullptr) {
        if (!EnsureFrames()) return false;
        if (m_bitmap_frames != nullptr) return true;
    }
    if (!m_premultiplied) {
        // Loaded straight: loading again is exact, where the images are not.
        QVImageFrame* frames = nullptr;
        uint32_t count = 0;
        bool premultiplied = false;
        if (!LoadFrames(frames, count, premultiplied)) return false;
        // The source may have changed since the first load. The images and durations share
        // m_frame_count, so another number of frames cannot be accepted beside them.
        if (count != m_frame_count) {
            QVImageFramesFree(frames, count);
            return false;
        }
        if (premultiplied)
            for (uint32_t i = 0; i < count; ++i)
                QVImageBitmapUnpremultiply(frames[i].bitmap);
        m_bitmap_frames = frames;
        return true;
    }
    // Frames that were loaded premultiplied are rebuilt from the images instead: their pixels are
    // copied out and divided by their alpha.
    QVImageFrame* frames = nullptr;
    if (!NewFrames(m_frame_count, frames)) return false;
    for (uint32_t i = 0; i < m_frame_count; ++i) {
        QVGRaster raster;
        QVImageBitmap* bitmap = nullptr;
        if (!QVGImageGetRaster(m_image_frames[i].image, raster) ||
            !QVImageBitmapCreate(raster.width, raster.height, bitmap)) {
            QVImageFramesFree(frames, m_frame_count);
            return false;
        }
        QVImageRowsCopy(bitmap->data, bitmap->stride, raster.pixels, raster.stride, raster.width,
                        raster.height);
        bool transparent = raster.format != kQVGRasterFormatOpaque;
        // The flags must be set before the unpremultiplying, which leaves a bitmap without
        // transparency alone. The check that follows replaces them by what the pixels really hold.
        bitmap->has_transparency = bitmap->has_alpha = transparent;
        if (!transparent) {
            // An opaque image's alpha bytes mean nothing.
            bitmap->has_transparency = true;
            QVImageBitmapSetAlpha(bitmap, 255);
        }
        QVImageBitmapUnpremultiply(bitmap);
        QVImageBitmapCheckTransparency(bitmap);
        frames[i] = {bitmap, m_durations != nullptr ? m_durations[i] : 0, m_image_frames[i].x_scale,
                     m_image_frames[i].y_scale};
    }
    m_bitmap_frames = frames;
    return true;
}

bool QVFramedImageRep::GetFrameDuration(uint32_t frame, uint32_t& r_milliseconds) {
    if (!EnsureHeader() || frame >= m_frame_count) return false;
    if (!m_durations_known) {
        // Answered without decoding anything; several frames have to be loaded to learn their
        // times.
        if (m_frame_count == 1) {
            r_milliseconds = 0;
            return true;
        }
        if (!EnsureFrames()) return false;
        // Reads the times while the bitmaps are there. When EnsureFrames made images instead, the
        // conversion has already saved them.
        if (m_bitmap_frames != nullptr) {
            void* block = nullptr;
            if (!QVMemoryNewArrayNoCount(m_frame_count, sizeof(uint32_t), block)) return false;
            m_durations = static_cast<uint32_t*>(block);
            for (uint32_t i = 0; i < m_frame_count; ++i)
                m_durations[i] = m_bitmap_frames[i].duration;
            m_durations_known = true;
        }
    }
    r_milliseconds = m_durations != nullptr ? m_durations[frame] : 0;
    return true;
}

// The caller gets its own reference to the image, and the count keeps ReleaseFrames away. Unlike
// LockBitmap this does not retain the representation, so the caller must hold it until the unlock.
bool QVFramedImageRep::LockImageFrame(uint32_t frame, float, QVGImageFrame& r_frame) {
    if (!EnsureHeader() || frame >= m_frame_count || !EnsureImageFrames()) return false;
    if (m_bitmap_frames != nullptr && m_bitmap_locks == 0) FreeBitmapFrames();
    r_frame = m_image_frames[frame];
    QVGImageRetain(r_frame.image);
    ++m_image_locks;
    Touch();
    return true;
}

void QVFramedImageRep::UnlockImageFrame(uint32_t frame, QVGImageFrame& x_frame) {
    QVImageRep::UnlockImageFrame(frame, x_frame);
    if (m_image_locks > 0) --m_image_locks;
}

// Lends the shared frame bitmap itself and not a copy: two locks of one frame get the same
// pointer. A lock holds a reference until UnlockBitmap is given that same bitmap.
bool QVFramedImageRep::LockBitmap(uint32_t frame, float, QVImageBitmap*& r_bitmap) {
    if (!EnsureHeader() || frame >= m_frame_count || !EnsureBitmapFrames()) return false;
    Retain();
    ++m_bitmap_locks;
    r_bitmap = m_bitmap_frames[frame].bitmap;
    return true;
}

void QVFramedImageRep::UnlockBitmap(uint32_t frame, QVImageBitmap* bitmap) {
    // A pair of frame and bitmap that does not match is ignored, so a stray call drops neither a
    // lock nor a reference.
    if (m_bitmap_frames == nullptr || frame >= m_frame_count ||
        m_bitmap_frames[frame].bitmap != bitmap || m_bitmap_locks == 0)
        return;
    // The last bitmap given back: the frames become images (or stay the images they are).
    if (--m_bitmap_locks == 0) {
        // With images present the bitmaps are just dropped, so changes made to them are not
        // carried over. Without images they are converted, and if that fails they are freed and
        // the next lock loads them again.
        if (m_image_frames != nullptr ||
            !ConvertFramesToImages(m_bitmap_frames, m_frame_count, false))
            FreeBitmapFrames();
    }
    Touch();
    // Last, because it may destroy this object.
    Release();
}

// An estimate from the first image, taking the others to be as large. Adding to and subtracting
// from the cache total both use it, so the two must stay in step.
uint64_t QVFramedImageRep::GetFrameByteCount() {
    if (m_image_frames == nullptr || m_frame_count == 0) return 0;
    return QVImageByteCount(m_image_frames[0].image) * m_frame_count;
}

void QVFramedImageRep::ReleaseFrames() {
    // Any lock keeps the frames, and without images nothing was counted in the total. The header
    // and durations survive a release, so only the pixels have to be loaded again.
    if (m_purge_locks != 0 || m_bitmap_locks != 0 || m_image_locks != 0 ||
        m_image_frames == nullptr)
        return;
    QVImageRepCache& cache = Cache();
    uint64_t bytes = GetFrameByteCount();
    // Held at 0 instead of wrapping, as a wrapped unsigned total would look far beyond the limit
    // and purge everything.
    cache.total = cache.total > bytes ? cache.total - bytes : 0;
    for (uint32_t i = 0; i < m_frame_count; ++i)
        QVGImageRelease(m_image_frames[i].image);
    QVMemoryDeleteArray(m_image_frames);
    m_image_frames = nullptr;
    FreeBitmapFrames();
}

QVImageRepCache& QVImageRepCacheGet() {
    return Cache();
}

extern "C" {

// Forgets the list without unlinking its members, so it has to run before any representation
// exists. The limit is 256 × 1024 × 1024 bytes of image frames.
bool QVImageRepListsInit(void) {
    QVImageRepCache& cache = Cache();
    cache.head = cache.cursor = nullptr;
    cache.total = 0;
    cache.limit = 268435456;
    return true;
}

// Searches from the newest entry and passes over those without a key. The result is borrowed: a
// caller that keeps it must retain it.
QVImageRepRef QVImageRepFind(QVStringRef key) {
    if (key == nullptr) return nullptr;
    for (QVPurgeableImageRep* rep = Cache().head; rep != nullptr; rep = rep->GetOlder()) {
        QVStringRef own = rep->GetSearchKey();
        if (own != nullptr && QVStringIsEqualTo(own, key, kQVStringCompareExact)) return rep;
    }
    return nullptr;
}

uint64_t QVImageByteCount(QVGImageRef image) {
    QVGRaster raster;
    if (!QVGImageGetRaster(image, raster)) return 0;
    // Pixel rows plus a flat 40 bytes an image: 100 by 100 with a stride of 400 counts as 40040.
    return uint64_t{raster.stride} * raster.height + 40;
}

bool QVImageRepCreateWithBytes(const uint8_t* bytes, uint32_t length, QVImageRepRef& r_rep) {
    BytesRep* rep = New<BytesRep>();
    if (rep == nullptr) return false;
    if (!rep->Init(bytes, length)) {
        // Release and not delete, as the object came from New; r_rep is not touched on failure.
        // The other creators follow the same pattern.
        rep->Release();
        return false;
    }
    r_rep = rep;
    return true;
}

bool QVImageRepCreateWithLegacy(const QVImageCompressedBitmap* record, QVImageRepRef& r_rep) {
    if (record == nullptr) return false;
    LegacyRep* rep = New<LegacyRep>();
    if (rep == nullptr) return false;
    if (!rep->Init(record)) {
        rep->Release();
        return false;
    }
    r_rep = rep;
    return true;
}

// Copies the bitmap, which must be premultiplied, and leaves the original with the caller.
bool QVImageRepCreateMutable(QVObject* owner, const QVImageBitmap* bitmap, QVImageRepRef& r_rep) {
    if (bitmap == nullptr) return false;
    QVImageRepMutable* rep = New<QVImageRepMutable>(owner);
    if (rep == nullptr) return false;
    if (!rep->Init(bitmap)) {
        rep->Release();
        return false;
    }
    r_rep = rep;
    return true;
}

bool QVImageRepCreateWithDrawing(const uint8_t* bytes, uint32_t length, QVImageRepRef& r_rep) {
    DrawingRep* rep = New<DrawingRep>();
    if (rep == nullptr) return false;
    if (!rep->Init(bytes, length)) {
        rep->Release();
        return false;
    }
    r_rep = rep;
    return true;
}

bool QVImageRepCreateWithData(QVDataRef data, QVImageRepRef& r_rep) {
    if (data == nullptr) return false;
    const uint8_t* bytes = QVDataGetBytePtr(data);
    uint32_t length = QVDataGetLength(data);
    // Three bytes choose the kind. The fourth byte and the size are checked only when the header
    // is loaded, so damaged drawing data still makes a representation, one without geometry.
    if (length > 2 && bytes[0] == 'X' && bytes[1] == 'J' && bytes[2] == 'D')
        return QVImageRepCreateWithDrawing(bytes, length, r_rep);
    return QVImageRepCreateWithBytes(bytes, length, r_rep);
}

// Rearranges a word into 0xAARRGGBB. From 0x44332211, layout 0 gives the same word, 1 gives
// 0x44112233, 2 gives 0x11443322 and 3 gives 0x11223344. An unknown layout gives 0, which is
// transparent black.
uint32_t QVPixelLayoutToNative(uint32_t layout, uint32_t word) {
    uint32_t b0 = word & 0xFF, b1 = word >> 8 & 0xFF, b2 = word >> 16 & 0xFF, b3 = word >> 24;
    switch (layout) {
        case 0:
            return word;
        case 1:
            return b3 << 24 | b0 << 16 | b1 << 8 | b2;
        case 2:
            return b0 << 24 | b3 << 16 | b2 << 8 | b1;
        case 3:
            return b0 << 24 | b1 << 16 | b2 << 8 | b3;
        default:
            return 0;
    }
}

bool QVImageRepCreateWithPixels(QVDataRef data, int32_t width, int32_t height, int32_t format,
                                bool premultiplied, QVImageRepRef& r_rep) {
    // The canvas hands these on unchecked.
    if (data == nullptr || width <= 0 || height <= 0 ||
        uint64_t(width) * uint64_t(height) * 4 > kQVImageDecodeByteLimit)
        return false;
    PixelsRep* rep = New<PixelsRep>(data, uint32_t(width), uint32_t(height), format, premultiplied);
    if (rep == nullptr) return false;
    r_rep = rep;
    return true;
}

bool QVImageRepCreateResampled(uint32_t width, uint32_t height, bool flip_horizontally,
                               bool flip_vertically, QVImageRepRef source, QVImageRepRef& r_rep) {
    if (source == nullptr) return false;
    QVResampledImageRep* rep =
        New<QVResampledImageRep>(width, height, flip_horizontally, flip_vertically, source);
    if (rep == nullptr) return false;
    r_rep = rep;
    return true;
}

// Lets a caller keep a resampled representation while the request is unchanged. The type is tested
// before the static cast, which checks nothing itself.
bool QVResampledImageRepMatches(QVImageRepRef rep, uint32_t width, uint32_t height,
                                bool flip_horizontally, bool flip_vertically,
                                QVImageRepRef source) {
    if (rep == nullptr || rep->GetType() != kQVImageRepResampled) return false;
    auto* resampled = static_cast<QVResampledImageRep*>(rep);
    return resampled->Matches(width, height, flip_horizontally, flip_vertically, source);
}

QVImageRepRef QVImageRepRetain(QVImageRepRef rep) {
    return rep != nullptr ? rep->Retain() : nullptr;
}

void QVImageRepRelease(QVImageRepRef rep) {
    if (rep != nullptr) rep->Release();
}

bool QVImageRepGetGeometry(QVImageRepRef rep, uint32_t& r_width, uint32_t& r_height) {
    return rep != nullptr && rep->GetGeometry(r_width, r_height);
}

bool QVImageRepGetFrameDuration(QVImageRepRef rep, uint32_t frame, uint32_t& r_milliseconds) {
    return rep != nullptr && frame < rep->GetFrameCount() &&
           rep->GetFrameDuration(frame, r_milliseconds);
}

// An absolute path is taken as it is. Otherwise a file that exists beside the stack's file wins,
// and failing that the path is resolved, without a test that anything is there.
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

// For a path whose search key differs from it: the file is opened by the path but found in the
// cache list by the key.
bool QVImageRepCreateWithPathAndKey(QVStringRef path, QVStringRef key, QVImageRepRef& r_rep) {
    if (path == nullptr || key == nullptr) return false;
    PathRep* rep = New<PathRep>(path, key);
    if (rep == nullptr) return false;
    r_rep = rep;
    return true;
}

bool QVImageRepGetPath(QVImageRepRef rep, QVStringRef& r_path) {
    // The cast gives null both for a null reference and for another kind, so either returns false.
    // The path handed out is borrowed from the representation.
    auto* path = dynamic_cast<PathRep*>(rep);
    if (path == nullptr) return false;
    r_path = path->GetPath();
    return true;
}

bool QVImageRepCreateWithResourcePath(QVStringRef path, QVImageRepRef& r_rep) {
    QVAutoStringRef resolved;
    return path != nullptr && QVImageRepResolveResourcePath(path, resolved.Out()) &&
           CreateReferenced(resolved, r_rep);
}

// Always succeeds: a null representation, a failed header and an image without a density all give
// 72.
bool QVImageRepGetDensity(QVImageRepRef rep, float& r_density) {
    QVImageMetadata metadata = {0, 0};
    bool given = rep != nullptr && rep->GetMetadata(metadata) &&
                 (metadata.flags & kQVImageMetadataHasDensity) != 0;
    r_density = given ? float(metadata.density) : 72;
    return true;
}

bool QVImageRepGetMetadataArray(QVImageRepRef rep, QVArrayRef& r_array) {
    QVImageMetadata metadata = {0, 0};
    if (rep == nullptr || !rep->GetMetadata(metadata)) return false;
    QVAutoRef<QVArrayRef> array;
    if (!QVArrayCreateMutable(array.Out())) return false;
    // An image without a density gives an empty array, which is still a success. On an error below
    // the automatic holders release what was made so far, and r_array is not set.
    if ((metadata.flags & kQVImageMetadataHasDensity) != 0) {
        QVAutoRef<QVNumberRef> number;
        QVAutoRef<QVNameRef> key;
        if (!QVNumberCreateWithReal(metadata.density, number.Out()) ||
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

bool QVImageRepLockImageFrame(QVImageRepRef rep, uint32_t frame, float density,
                              QVGImageFrame& r_frame) {
    return rep != nullptr && rep->LockImageFrame(frame, density, r_frame);
}

void QVImageRepUnlockImageFrame(QVImageRepRef rep, uint32_t frame, QVGImageFrame& x_frame) {
    if (rep != nullptr) rep->UnlockImageFrame(frame, x_frame);
}

bool QVImageRepRender(QVImageRepRef rep, QVGContextRef context, uint32_t frame, QVGRectangle source,
                      QVGRectangle destination, QVGImageFilter filter, QVGPaintRef paint) {
    if (rep == nullptr || !QVGContextIsValid(context)) return false;
    // The context is tested again because drawing can put it into an error state while Render
    // itself reports success.
    return rep->Render(context, frame, source, destination, filter, paint) &&
           QVGContextIsValid(context);
}

}  // extern "C"
