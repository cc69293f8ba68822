// The image's properties: its stored form and its pixels.
#include "engine/controls/image.h"

#include <algorithm>
#include <iterator>

#include "engine/images/cursor_bitmap.h"
#include "engine/objects/globals.h"
#include "engine/objects/property_access.h"
#include "engine/platform/io_handle.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/property_ids.h"
#include "foundation/array.h"
#include "foundation/data.h"

// ---- Properties -------------------------------------------------------------------------------

namespace {

constexpr uint32_t kErrorImageLocked = 895;

// kARGB uses four bytes a pixel in the order alpha, red, green, blue; the other two use one. A
// mask byte is read as 0 or 255.
enum PixelForm { kARGB, kAlpha, kMask };

// The current frame's pixels at the rectangle's size, or none; the edited bitmap lends its own,
// other representations are opened meanwhile with the location held.
QVImageBitmap* LockShownPixels(QVImage& image, bool premultiplied) {
    // Whoever receives a bitmap from here must give it back through UnlockBitmap.
    if (!image.HasContent()) return nullptr;
    QVImageBitmap* bitmap = nullptr;
    if (image.IsEditable()) return image.LockBitmap(premultiplied, true, bitmap) ? bitmap : nullptr;
    // The flag is set and removed only if it was not set already, so a lock the image had before
    // the call is still there afterwards.
    bool held = (image.GetFlags() & kQVObjectFlagLockLocation) != 0;
    if (!held) image.SetFlags(true, kQVObjectFlagLockLocation);
    (void)image.OpenRep();  // counted either way
    if (!image.LockBitmap(premultiplied, true, bitmap)) bitmap = nullptr;
    // Balances OpenRep on both outcomes, after the pixels are locked.
    image.CloseRep();
    if (!held) image.SetFlags(false, kQVObjectFlagLockLocation);
    return bitmap;
}

}  // namespace

// The getters and setters that the rows of kImageEntries point to. Each gets an untyped target,
// turns it into the image with Of, and reports failure through the context or by leaving the image
// as it was.
struct QVImagePropertyAccess {
    // The cast is unchecked: the target must be a QVPropertyTarget whose object is an image.
    static QVImage* Of(void* target) {
        return static_cast<QVImage*>(static_cast<QVPropertyTarget*>(target)->object);
    }
    // A true result means the error has been thrown already, so the caller just returns.
    static bool Locked(QVExecContext& context, QVImage* control) {
        if (!control->IsRepLocked()) return false;
        context.Throw(kErrorImageLocked);
        return true;
    }
    // An error thrown earlier is kept, because it says more than the plain error status.
    static void Fail(QVExecContext& context, QVDataRef& r_value) {
        r_value = nullptr;
        if (!context.HasError()) context.SetStatus(kQVExecStatusError);
    }

    static void GetText(QVExecContext& context, void* target, QVDataRef& r_value) {
        QVImage* image = Of(target);
        bool got;
        if (image->IsRepLocked()) {
            // Pixels in use are stored by a copy, which goes again.
            QVImage copy(*image);
            got = copy.GetStoredBytes(r_value);
        } else {
            // Editing is ended first so that the stored bytes include what has been painted so
            // far. The locked branch above cannot do this to pixels in use, hence its copy.
            image->EndEditing();
            got = image->GetStoredBytes(r_value);
        }
        if (!got) Fail(context, r_value);
    }
    static void SetText(QVExecContext& context, void* target, QVDataRef value) {
        QVImage* control = Of(target);
        if (Locked(context, control)) return;
        QVImage& image = *control;
        // Empty data is a request to clear the picture, so it is handled before decoding, where it
        // would count as no picture.
        if (QVDataGetLength(value) == 0) {
            image.Clear();
            control->RedrawAll();
            return;
        }
        // The stream is built on the value's own bytes, so the value has to stay alive until
        // decoding is done.
        QVMemoryIOHandle stream(QVDataGetBytePtr(value), QVDataGetLength(value));
        int32_t hot_x = 1, hot_y = 1;
        QVStringRef name = nullptr;
        QVImageCompressedBitmap* record = nullptr;
        QVImageBitmap* bitmap = nullptr;
        // Bytes that are no picture leave the image as it was.
        if (!QVImageDecodeStream(&stream, nullptr, hot_x, hot_y, name, record, bitmap)) return;
        // The decoded name is not used, nor is the hot spot, so the image keeps the hot spot it
        // had.
        QVValueRelease(name);
        // Decoding gives either a compressed record, stored in that form, or plain pixels.
        bool stored =
            record != nullptr ? image.SetCompressedBitmap(record) : image.SetBitmap(bitmap, false);
        // Both results still belong to this method after storing, whether or not the image
        // accepted them.
        QVImageCompressedBitmapDestroy(record);
        QVImageBitmapDestroy(bitmap);
        // The geometry is applied only to a picture that was really stored.
        if (stored) control->ApplyRepGeometry();
    }

    // The caller gets a reference of its own and has to release it.
    static void GetFileName(QVExecContext&, void* target, QVStringRef& r_value) {
        r_value = QVValueRetain(Of(target)->GetFileName());
    }
    static void SetFileName(QVExecContext& context, void* target, QVStringRef value) {
        QVImage* image = Of(target);
        if (Locked(context, image)) return;
        bool empty = QVStringIsEmpty(value);
        // The same name again changes nothing, unless it empties a file's picture.
        if (QVStringIsEqualTo(value, image->GetFileName(), kQVStringCompareExact) &&
            !(empty && image->HasFileRep()))
            return;
        bool made = image->SetFileName(value);
        // Runs even if the file could not be opened, since the representation may have changed
        // either way.
        image->ApplyRepGeometry();
        // A name that opens nothing is no error; the result says so.
        QVSystemSetResultText(made || empty ? nullptr : "could not open image");
    }

    // The result covers the image's rectangle row by row without padding, whatever size the stored
    // picture has.
    static void GetPixels(QVExecContext& context, void* target, PixelForm form,
                          QVDataRef& r_value) {
        QVImage* control = Of(target);
        // An image being edited can be read although its representation is locked, because
        // LockShownPixels takes the edited bitmap directly.
        if (!control->IsEditable() && Locked(context, control)) {
            r_value = nullptr;
            return;
        }
        const QVRectangle& rect = control->GetRect();
        // The product is formed in 64 bits because 32 are not enough: 65535 by 65535 pixels of
        // four bytes make 17179344900 bytes. Such a size fails below instead of wrapping to a
        // small block.
        uint64_t count = uint64_t{rect.width} * rect.height;
        uint64_t bytes = count * (form == kARGB ? 4 : 1);
        void* block = nullptr;
        // An empty rectangle still allocates one byte, so the allocator is never asked for zero;
        // the data made from it has length 0.
        if (bytes > UINT32_MAX || !QVMemoryAllocate(bytes == 0 ? 1 : size_t(bytes), block)) {
            Fail(context, r_value);
            return;
        }
        auto* out = static_cast<uint8_t*>(block);
        // These zeros are the answer when no pixels can be had or their size differs from the
        // rectangle, so a script still gets data of the expected length.
        std::fill(out, out + bytes, uint8_t{0});
        // Only alpha is read from premultiplied pixels.
        QVImageBitmap* shown = LockShownPixels(*control, form != kARGB);
        // Index i below stands for a place in the rectangle, so a bitmap of another size must not
        // be read with it.
        bool fits = shown != nullptr && shown->width == rect.width && shown->height == rect.height;
        for (uint64_t i = 0; fits && i < count; ++i) {
            // Rows are found by the stride, which may be larger than the pixels need. With a width
            // of 10, i 23 is row 2, column 3.
            uint32_t p = reinterpret_cast<const uint32_t*>(
                reinterpret_cast<const uint8_t*>(shown->data) +
                (i / rect.width) * uint64_t{shown->stride})[i % rect.width];
            // Alpha is in the top byte. The pixel 0xFF102030 gives the bytes 255, 16, 32, 48 in
            // the ARGB form.
            uint8_t alpha = uint8_t(p >> 24);
            if (form == kARGB) {
                out[4 * i] = alpha;
                out[4 * i + 1] = uint8_t(p >> 16);
                out[4 * i + 2] = uint8_t(p >> 8);
                out[4 * i + 3] = uint8_t(p);
            } else {
                // A mask has no partial values: an alpha of 1 already counts as 255.
                out[i] = form == kAlpha ? alpha : (alpha != 0 ? 255 : 0);
            }
        }
        control->UnlockBitmap(shown);
        // The data takes a copy of the bytes, so the block can be freed right after, on success
        // and failure alike.
        bool made = QVDataCreateWithBytes(out, uint32_t(bytes), r_value);
        QVMemoryDeallocate(block);
        if (!made) Fail(context, r_value);
    }

    // Changes a copy of the present pixels and stores that. Whatever the form does not cover is
    // kept: ARGB data leaves the alpha alone, and alpha or mask data leaves the colours alone.
    static void SetPixels(QVExecContext& context, void* target, PixelForm form, QVDataRef value) {
        QVImage* control = Of(target);
        if (Locked(context, control)) return;
        uint32_t length = QVDataGetLength(value);
        // Unlike empty text, empty pixel data does not clear the image.
        if (length == 0) return;
        QVImage& image = *control;
        QVImageBitmap* bitmap = nullptr;
        // The copy is not premultiplied, so colour and alpha can be replaced independently of each
        // other.
        if (!image.HasContent() || !image.CopyBitmap(false, bitmap)) {
            const QVRectangle& rect = control->GetRect();
            if (!QVImageBitmapCreate(rect.width, rect.height, bitmap)) return;
            // Without pixels to start from, the image begins as opaque black at the rectangle's
            // size. Colours set first are then visible without any alpha data.
            QVImageBitmapFill(bitmap, 0xFF000000);
        }
        const uint8_t* in = QVDataGetBytePtr(value);
        uint32_t w = bitmap->width, h = bitmap->height;
        uint32_t unit = form == kARGB ? 4 : 1;
        // Only whole pixels are taken from a row.
        uint64_t row_bytes = h == 0 ? 0 : std::min<uint64_t>(length / h, uint64_t{unit} * w);
        // For a 10 by 4 bitmap, 100 bytes of ARGB data give 25 bytes a row, which is 6 whole
        // pixels. The next row starts at byte 25, and the last 4 pixels of each row keep their old
        // values. Longer data is capped at the full row, and the surplus at its end is not read.
        uint32_t taken = uint32_t(row_bytes / unit);
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* row = in + y * row_bytes;
            uint32_t* pixels = reinterpret_cast<uint32_t*>(
                reinterpret_cast<uint8_t*>(bitmap->data) + uint64_t{y} * bitmap->stride);
            for (uint32_t x = 0; x < taken; ++x) {
                const uint8_t* b = row + uint64_t{x} * unit;
                // The first of the four ARGB bytes is skipped, since alpha is set only through the
                // other two forms. For a mask any byte but 0 means 255.
                if (form == kARGB)
                    pixels[x] = (pixels[x] & 0xFF000000) | uint32_t{b[1]} << 16 |
                                uint32_t{b[2]} << 8 | b[3];
                else
                    pixels[x] =
                        (pixels[x] & 0x00FFFFFF) |
                        uint32_t{form == kMask ? (b[0] != 0 ? uint8_t{255} : uint8_t{0}) : b[0]}
                            << 24;
            }
        }
        // The alpha may have changed above, so the bitmap's transparency is worked out again
        // before it is stored.
        QVImageBitmapCheckTransparency(bitmap);
        bool stored = image.SetBitmap(bitmap, false);
        QVImageBitmapDestroy(bitmap);
        // A bitmap that could not be stored leaves geometry and screen untouched.
        if (!stored) return;
        control->ApplyRepGeometry();
        control->RedrawAll();
    }

    static void GetImageData(QVExecContext& c, void* t, QVDataRef& r) { GetPixels(c, t, kARGB, r); }
    static void SetImageData(QVExecContext& c, void* t, QVDataRef v) { SetPixels(c, t, kARGB, v); }
    static void GetAlphaData(QVExecContext& c, void* t, QVDataRef& r) {
        GetPixels(c, t, kAlpha, r);
    }
    static void SetAlphaData(QVExecContext& c, void* t, QVDataRef v) { SetPixels(c, t, kAlpha, v); }
    static void GetMaskData(QVExecContext& c, void* t, QVDataRef& r) { GetPixels(c, t, kMask, r); }
    static void SetMaskData(QVExecContext& c, void* t, QVDataRef v) { SetPixels(c, t, kMask, v); }

    static void GetSize(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->GetStoredSize();
    }
    // An image without geometry reports 0 instead of an error; the height does the same.
    static void GetFormattedWidth(QVExecContext&, void* target, uint32_t& r_value) {
        uint32_t height = 0;
        if (!Of(target)->GetRepGeometry(r_value, height)) r_value = 0;
    }
    static void GetFormattedHeight(QVExecContext&, void* target, uint32_t& r_value) {
        uint32_t width = 0;
        if (!Of(target)->GetRepGeometry(width, r_value)) r_value = 0;
    }
    static void GetCompression(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->GetCompression();
    }
    // A still picture has no frames to a script: a count of 1 is reported as 0, while 2 stays 2.
    static void GetFrameCount(QVExecContext&, void* target, uint32_t& r_value) {
        uint32_t count = Of(target)->GetFrameCount();
        r_value = count > 1 ? count : 0;
    }
    // Scripts count frames from 1, the image from 0; SetCurrentFrame converts the other way.
    static void GetCurrentFrame(QVExecContext&, void* target, int32_t& r_value) {
        r_value = int32_t(Of(target)->GetCurrentFrame()) + 1;
    }
    // A hot spot coordinate lies within 1 and the pixels' size.
    static int32_t HotLimit(int32_t value, uint32_t size) {
        // For a size of 16, 0 becomes 1 and 40 becomes 16. A size of 0 is raised to 1 because
        // clamp needs a lower bound no greater than the upper one. The 64-bit type lets a signed
        // value be compared with an unsigned size.
        return std::clamp<int64_t>(value, 1, std::max<uint32_t>(size, 1));
    }
    static void GetXHot(QVExecContext&, void* target, int32_t& r_value) {
        r_value = Of(target)->m_hot_x;
    }
    static void SetXHot(QVExecContext&, void* target, int32_t value) {
        QVImage* image = Of(target);
        uint32_t width = 0, height = 0;
        // The limit comes from the source picture, not from the rectangle the image is shown in.
        // If no size is filled in, both stay 0 and the hot spot ends up at 1.
        image->GetSourceGeometry(width, height);
        image->m_hot_x = HotLimit(value, width);
    }
    static void GetYHot(QVExecContext&, void* target, int32_t& r_value) {
        r_value = Of(target)->m_hot_y;
    }
    static void SetYHot(QVExecContext&, void* target, int32_t value) {
        QVImage* image = Of(target);
        uint32_t width = 0, height = 0;
        image->GetSourceGeometry(width, height);
        image->m_hot_y = HotLimit(value, height);
    }
    static void GetHotSpot(QVExecContext&, void* target, QVPoint& r_value) {
        QVImage* image = Of(target);
        // The fields are wider than a point's coordinates, so 40000 is reported as 32767 instead
        // of turning negative.
        r_value = {int16_t(std::clamp<int32_t>(image->m_hot_x, -32768, 32767)),
                   int16_t(std::clamp<int32_t>(image->m_hot_y, -32768, 32767))};
    }
    static void SetHotSpot(QVExecContext&, void* target, QVPoint value) {
        QVImage* image = Of(target);
        uint32_t width = 0, height = 0;
        image->GetSourceGeometry(width, height);
        image->m_hot_x = HotLimit(value.x, width);
        image->m_hot_y = HotLimit(value.y, height);
    }
    template <uint32_t kFlag, bool kRedraw>
    static void GetFlag(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kFlag) != 0;
    }
    // One setter serves several flags. The screen is redrawn only if the flag affects the look,
    // really changed, and the image is open.
    template <uint32_t kFlag, bool kRedraw>
    static void SetFlag(QVExecContext&, void* target, bool value) {
        QVImage* image = Of(target);
        bool changed = image->ChangeFlags(value, kFlag);
        if (kRedraw && changed && image->GetOpenCount() != 0) image->RedrawAll();
    }
    static void GetMagnify(QVExecContext&, void* target, bool& r_value) {
        r_value = Of(target)->IsMagnified();
    }
    // Without a "Magnify" stack nothing starts, and the image is not left marked as magnified.
    static void SetMagnify(QVExecContext&, void* target, bool value) {
        QVImage* image = Of(target);
        // Starting again while magnified would move the area back to the middle, so an unchanged
        // value is ignored.
        if (value == image->IsMagnified()) return;
        if (value)
            image->StartMagnify(image->GetRect().width / 2, image->GetRect().height / 2);
        else
            image->EndMagnify(true);
        // Needed after both branches, to bring up the frame or take it away.
        if (image->GetOpenCount() != 0) image->RedrawAll();
    }
    // The pixmap ids are always empty and take any value.
    static void GetPixmapId(QVExecContext&, void*, uint32_t*& x_value) { x_value = nullptr; }
    static void SetPixmapId(QVExecContext&, void*, uint32_t*) {}
    static void GetRepeatCount(QVExecContext&, void* target, int32_t& r_value) {
        r_value = Of(target)->m_repeat_count;
    }
    static void SetRepeatCount(QVExecContext&, void* target, int32_t value) {
        Of(target)->SetRepeatCount(value);
    }
    static void GetAngle(QVExecContext&, void* target, int32_t& r_value) {
        r_value = int32_t(Of(target)->GetAngle());
    }
    // Too large a turned picture keeps the angle it had.
    static void SetAngle(QVExecContext&, void* target, int32_t value) {
        (void)Of(target)->SetAngle(value);
    }
    static void GetResizeQuality(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->m_resize_quality;
    }
    static void SetResizeQuality(QVExecContext&, void* target, uint32_t value) {
        Of(target)->SetResizeQuality(value);
    }
    // An x of -32768 marks an image without a centre rectangle. The caller passes a pointer to its
    // own storage, which is either filled or replaced by null to say there is no value.
    static void GetCenterRect(QVExecContext&, void* target, QVRectangle*& x_value) {
        QVImage* image = Of(target);
        if (image->m_center.x == -32768)
            x_value = nullptr;
        else
            *x_value = image->m_center;
    }
    static void SetCenterRect(QVExecContext&, void* target, QVRectangle* value) {
        QVImage* image = Of(target);
        if (value == nullptr) {
            image->m_center = {-32768, -32768, 65535, 65535};
        } else {
            // Raising negative corners to 0 also ensures that a rectangle set by a script can
            // never be mistaken for the -32768 marker.
            image->m_center = {std::max<int16_t>(value->x, 0), std::max<int16_t>(value->y, 0),
                               value->width, value->height};
        }
        image->NotifyReferrers(false);
        if (image->GetOpenCount() != 0) image->RedrawAll();
    }
    // The representation's metadata, an empty array without one.
    static void GetMetadata(QVExecContext& context, void* target, QVArrayRef& r_value) {
        // The caller owns the array it receives and has to release it, as GetMetadataElement does.
        QVImage* image = Of(target);
        r_value = nullptr;
        if ((image->m_rep == nullptr || !QVImageRepGetMetadataArray(image->m_rep, r_value)) &&
            !QVArrayCreateMutable(r_value))
            context.SetStatus(kQVExecStatusError);
    }
    // One element of it, empty when absent.
    static void GetMetadataElement(QVExecContext& context, void* target, QVValueRef& r_value) {
        QVNameRef key = static_cast<QVPropertyTarget*>(target)->key;
        QVArrayRef array = nullptr;
        QVValueRef element = nullptr;
        GetMetadata(context, target, array);
        bool found =
            array != nullptr && key != nullptr && QVArrayFetchValue(array, false, key, element);
        // The element is retained before the array is released, because until then only the array
        // is known to hold it. A missing key and a missing array both end in the empty string.
        r_value = QVValueRetain(found ? element : kQVEmptyString);
        if (array != nullptr) QVValueRelease(array);
    }
    static void SetCurrentFrame(QVExecContext&, void* target, int32_t value) {
        QVImage* control = Of(target);
        // Frame 3 becomes index 2; 1, 0 and negative numbers all become index 0.
        control->SetCurrentFrame(value <= 1 ? 0 : uint32_t(value - 1));
        control->RedrawAll();
    }
};

namespace {

using A = QVImagePropertyAccess;
using namespace QVPropertyRows;

constexpr uint32_t kAlphaDataProperty = 511;
constexpr uint32_t kImageDataProperty = 512;
constexpr uint32_t kMaskDataProperty = 513;
constexpr uint32_t kCurrentFrameProperty = 515;
constexpr uint32_t kFrameCountProperty = 516;
constexpr uint32_t kSizeProperty = 355;
constexpr uint32_t kFormattedWidthProperty = 561;
constexpr uint32_t kFormattedHeightProperty = 562;
constexpr uint32_t kPaintCompressionProperty = 166;
constexpr uint32_t kXHotProperty = 507;
constexpr uint32_t kYHotProperty = 508;
constexpr uint32_t kHotSpotProperty = 506;
constexpr uint32_t kAlwaysBufferProperty = 344;
constexpr uint32_t kImagePixmapIdProperty = 509;
constexpr uint32_t kMaskPixmapIdProperty = 510;
constexpr uint32_t kDontDitherProperty = 514;
constexpr uint32_t kMagnifyProperty = 505;
constexpr uint32_t kPalindromeFramesProperty = 518;
constexpr uint32_t kConstantMaskProperty = 519;
constexpr uint32_t kRepeatCountProperty = 517;
constexpr uint32_t kResizeQualityProperty = 521;
constexpr uint32_t kCenterRectProperty = 646;
constexpr uint32_t kAngleProperty = 445;
constexpr uint32_t kMetadataProperty = 595;

// The numbers are the very values kept in m_resize_quality, since getter and setter pass them
// through unchanged.
const QVExecEnumEntry kQualities[] = {{"normal", 0, 0}, {"good", 1, 0}, {"best", 2, 0}};
const QVExecEnumDescriptor kQualityType = {"Interface.ImageResizeQuality",
                                           uint32_t(std::size(kQualities)), kQualities};

// Names the values GetCompression can report to a script. Its row has no setter, so these names
// are never used to choose a format.
const QVExecEnumEntry kStoredKinds[] = {
    {"png", kQVImageCompressionPNG, 0},       {"jpeg", kQVImageCompressionJPEG, 0},
    {"gif", kQVImageCompressionGIF, 0},       {"pict", kQVImageCompressionDrawing, 0},
    {"rle", kQVImageCompressionRunLength, 0},
};
const QVExecEnumDescriptor kStoredKindType = {"Interface.ImagePaintCompression",
                                              uint32_t(std::size(kStoredKinds)), kStoredKinds};

// Each row's type has to match the value parameter of its getter and setter. Rows with nullptr in
// the setter's place can only be read. Metadata has two rows under one id: the one ending in true
// fetches a single element by key, the other the whole array.
const QVPropertyEntry kImageEntries[] = {
    Row<kQVPropertyTypeInt32>(kXHotProperty, A::GetXHot, A::SetXHot),
    Row<kQVPropertyTypeInt32>(kYHotProperty, A::GetYHot, A::SetYHot),
    Row<kQVPropertyTypePoint>(kHotSpotProperty, A::GetHotSpot, A::SetHotSpot),
    Row<kQVPropertyTypeString>(kQVPropertyFileName, A::GetFileName, A::SetFileName),
    Row<kQVPropertyTypeBool>(kAlwaysBufferProperty, A::GetFlag<kQVImageFlagAlwaysBuffer, true>,
                             A::SetFlag<kQVImageFlagAlwaysBuffer, true>),
    Row<kQVPropertyTypeOptionalUInt32>(kImagePixmapIdProperty, A::GetPixmapId, A::SetPixmapId),
    Row<kQVPropertyTypeOptionalUInt32>(kMaskPixmapIdProperty, A::GetPixmapId, A::SetPixmapId),
    Row<kQVPropertyTypeBool>(kDontDitherProperty, A::GetFlag<kQVImageFlagDontDither, false>,
                             A::SetFlag<kQVImageFlagDontDither, false>),
    Row<kQVPropertyTypeBool>(kMagnifyProperty, A::GetMagnify, A::SetMagnify),
    Row<kQVPropertyTypeData>(kQVPropertyText, A::GetText, A::SetText),
    Row<kQVPropertyTypeData>(kImageDataProperty, A::GetImageData, A::SetImageData),
    Row<kQVPropertyTypeData>(kAlphaDataProperty, A::GetAlphaData, A::SetAlphaData),
    Row<kQVPropertyTypeData>(kMaskDataProperty, A::GetMaskData, A::SetMaskData),
    Row<kQVPropertyTypeUInt32>(kSizeProperty, A::GetSize, nullptr),
    Row<kQVPropertyTypeUInt32>(kFormattedWidthProperty, A::GetFormattedWidth, nullptr),
    Row<kQVPropertyTypeUInt32>(kFormattedHeightProperty, A::GetFormattedHeight, nullptr),
    Row<kQVPropertyTypeEnum>(kPaintCompressionProperty, A::GetCompression, nullptr,
                             &kStoredKindType),
    Row<kQVPropertyTypeUInt32>(kFrameCountProperty, A::GetFrameCount, nullptr),
    Row<kQVPropertyTypeInt32>(kCurrentFrameProperty, A::GetCurrentFrame, A::SetCurrentFrame),
    Row<kQVPropertyTypeBool>(kPalindromeFramesProperty, A::GetFlag<kQVImageFlagPalindrome, true>,
                             A::SetFlag<kQVImageFlagPalindrome, true>),
    Row<kQVPropertyTypeBool>(kConstantMaskProperty, A::GetFlag<kQVImageFlagConstantMask, true>,
                             A::SetFlag<kQVImageFlagConstantMask, true>),
    Row<kQVPropertyTypeInt32>(kRepeatCountProperty, A::GetRepeatCount, A::SetRepeatCount),
    Row<kQVPropertyTypeEnum>(kResizeQualityProperty, A::GetResizeQuality, A::SetResizeQuality,
                             &kQualityType),
    Row<kQVPropertyTypeInt32>(kAngleProperty, A::GetAngle, A::SetAngle),
    Row<kQVPropertyTypeOptionalRectangle>(kCenterRectProperty, A::GetCenterRect, A::SetCenterRect),
    Row<kQVPropertyTypeAny>(kMetadataProperty, A::GetMetadataElement, nullptr, nullptr, true),
    Row<kQVPropertyTypeArray>(kMetadataProperty, A::GetMetadata, nullptr),
};

}  // namespace

extern "C" {

// The control's table comes first as the parent, so the rows here need to list only what an image
// adds or handles in its own way. The count follows the array, so a new row needs no other change.
const QVPropertyTable kQVImagePropertyTable = {&kQVControlPropertyTable,
                                               uint32_t(std::size(kImageEntries)), kImageEntries};

}  // extern "C"

// All images share this one constant table; what differs between them comes in through the target.
const QVPropertyTable* QVImage::GetPropertyTable() const {
    return &kQVImagePropertyTable;
}
