// Images on cards: their stored form and the pixel properties.
#include "engine/controls/image_control.h"

#include <algorithm>
#include <iterator>

#include "engine/controls/control_copy.h"
#include "engine/images/cursor_bitmap.h"
#include "engine/objects/globals.h"
#include "engine/objects/property_access.h"
#include "engine/objects/visitor.h"
#include "engine/platform/io_handle.h"
#include "engine/script/exec_context.h"
#include "engine/script/property_ids.h"
#include "foundation/data.h"

// Connects an image control to the object system and to scripts, handing the pixel work to its
// member image_. A script's read or write goes through the property table at the end to a static
// accessor, which finds the control from the target and works on image_. Writes of the text and of
// pixel data first refuse a locked image, then build a record or bitmap, store it and fit the
// rectangle to the picture about its centre. Reads of pixel data go the other way, scaling the
// picture to the rectangle. The paint tools find the image being edited through the shared handle
// gQVEditedImage, which StartEditing sets.
uint32_t QVImageControl::GetType() const {
    return kQVObjectKindImage;
}

const char* QVImageControl::GetTypeName() const {
    return "image";
}

bool QVImageControl::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnImage(this);
}

QVControl* QVImageControl::Clone(QVObject* owner) {
    return QVControlCopyFor(*this, owner);
}

// Neither fits the rectangle nor redraws at this level, unlike writing the text property; the
// result tells whether the data was taken.
bool QVImageControl::SetImageData(QVDataRef data) {
    return image_.SetData(data);
}

// The shared handle moves to this control after its bitmap has become editable, so a failure
// leaves the image edited before in place.
bool QVImageControl::StartEditing() {
    if (!image_.MakeEditable()) return false;
    QVObjectHandleAssign(gQVEditedImage, this);
    return true;
}

// A command that is neither copy nor cut clears the selection.
bool QVImageControl::EditSelection(uint32_t command) {
    bool done = command == kQVImageEditCopy  ? image_.CopySelection()
                : command == kQVImageEditCut ? image_.CutSelection()
                                             : image_.ClearSelection();
    // Copying leaves the pixels as they are, so it needs no redraw; a cut or clear that failed
    // asks for none either.
    if (done && command != kQVImageEditCopy) RedrawAll();
    return done;
}

// Gives null when no handle was set, and also when the handle's object is not an image control,
// since dynamic_cast turns both a null pointer and another type into null.
QVImageControl* QVImageControlGetEdited() {
    QVObject* object = gQVEditedImage != nullptr ? gQVEditedImage->Get() : nullptr;
    return dynamic_cast<QVImageControl*>(object);
}

// Resizes about the centre: with x 10 and width 100 the centre is 60, so a picture 40 wide gets
// its left edge at 60 - 20 = 40. Without a pixel size the rectangle stays as it is.
void QVImageControl::ApplyRepGeometry() {
    uint32_t width = 0, height = 0;
    if (!image_.GetPixelSize(width, height)) return;
    // Rectangle sides are 16-bit unsigned; without the limit a width of 65537 would be cut to 1 by
    // the cast below.
    width = std::min<uint32_t>(width, 65535);
    height = std::min<uint32_t>(height, 65535);
    const QVRectangle& now = GetRect();
    int32_t cx = now.x + now.width / 2, cy = now.y + now.height / 2;
    // Corners are signed 16-bit, so they are clamped before the cast instead of wrapping to the
    // other side; the centre then shifts for pictures near the limits.
    QVRectangle rect = {int16_t(std::clamp<int32_t>(cx - int32_t(width / 2), -32768, 32767)),
                        int16_t(std::clamp<int32_t>(cy - int32_t(height / 2), -32768, 32767)),
                        uint16_t(width), uint16_t(height)};
    SetRectAndRedraw(rect, rect.width != now.width || rect.height != now.height);
}

// ---- Properties -------------------------------------------------------------------------------

namespace {

constexpr uint32_t kErrorImageLocked = 895;

// What one pixel is in script data: four bytes (alpha, red, green, blue), one alpha byte, or one
// mask byte that reads as 0 or 255.
enum PixelForm { kARGB, kAlpha, kMask };

// The current frame's straight pixels at the rectangle's size, or none.
QVImageBitmap* ShownPixels(QVImage& image, const QVRectangle& rect) {
    // The caller owns the bitmap returned and must destroy it.
    QVImageBitmap* bitmap = nullptr;
    if (!image.OpenRep() || !image.CopyBitmap(bitmap)) {
        // OpenRep counts the open even when it returns false, so the failing path has to close as
        // well to keep the count balanced.
        image.CloseRep();
        return nullptr;
    }
    image.CloseRep();
    // The copy can differ in size from the rectangle; callers index it by the rectangle's width
    // and height, so it must match before it is handed out.
    if (bitmap->width == rect.width && bitmap->height == rect.height) return bitmap;
    QVImageBitmap* scaled = nullptr;
    bool made = QVImageBitmapScale(bitmap, rect.width, rect.height, 2, scaled);
    QVImageBitmapDestroy(bitmap);
    return made ? scaled : nullptr;
}

}  // namespace

struct QVImageControlPropertyAccess {
    // The cast is unchecked: these accessors may be reached only with a target whose object is an
    // image control, as when the table comes from GetPropertyTable.
    static QVImageControl* Of(void* target) {
        return static_cast<QVImageControl*>(static_cast<QVPropertyTarget*>(target)->object);
    }
    // True means the error has already been thrown and the accessor must return without touching
    // the image.
    static bool Locked(QVExecContext& context, QVImageControl* control) {
        if (!control->image_.IsRepLocked()) return false;
        context.Throw(kErrorImageLocked);
        return true;
    }
    // An error already recorded in the context is kept, so the general status does not replace a
    // more precise one.
    static void Fail(QVExecContext& context, QVDataRef& r_value) {
        r_value = nullptr;
        if (!context.HasError()) context.SetStatus(kQVExecStatusError);
    }

    static void GetText(QVExecContext& context, void* target, QVDataRef& r_value) {
        if (!Of(target)->image_.GetStoredBytes(r_value)) Fail(context, r_value);
    }
    static void SetText(QVExecContext& context, void* target, QVDataRef value) {
        QVImageControl* control = Of(target);
        if (Locked(context, control)) return;
        QVImage& image = control->image_;
        // Empty text drops the picture but leaves the rectangle alone, so the control keeps its
        // size.
        if (QVDataGetLength(value) == 0) {
            image.Clear();
            control->RedrawAll();
            return;
        }
        QVMemoryIOHandle stream(QVDataGetBytePtr(value), QVDataGetLength(value));
        // The decoder fills these in, but the hot spot is not applied to the image and the name is
        // released unused.
        int32_t hot_x = 1, hot_y = 1;
        QVStringRef name = nullptr;
        QVImageCompressedBitmap* record = nullptr;
        QVImageBitmap* bitmap = nullptr;
        // Bytes that are no picture leave the image as it was.
        if (!QVImageDecodeStream(&stream, nullptr, hot_x, hot_y, name, record, bitmap)) return;
        QVValueRelease(name);
        // A record keeps the picture in its encoded form and takes precedence; otherwise the
        // decoded bitmap is stored.
        bool stored =
            record != nullptr ? image.SetCompressedBitmap(record) : image.StoreBitmap(bitmap);
        QVImageBitmapDestroy(bitmap);
        if (stored) control->ApplyRepGeometry();
    }

    static void GetPixels(QVExecContext& context, void* target, PixelForm form,
                          QVDataRef& r_value) {
        QVImageControl* control = Of(target);
        if (Locked(context, control)) {
            r_value = nullptr;
            return;
        }
        const QVRectangle& rect = control->GetRect();
        // The product is taken in 64 bits: 65535 × 65535 pixels still fit 32 bits, but at four
        // bytes a pixel they come to 17179344900, which the check below turns into a failure.
        uint64_t count = uint64_t{rect.width} * rect.height;
        uint64_t bytes = count * (form == kARGB ? 4 : 1);
        void* block = nullptr;
        if (bytes > UINT32_MAX || !QVMemoryAllocate(bytes == 0 ? 1 : size_t(bytes), block)) {
            Fail(context, r_value);
            return;
        }
        auto* out = static_cast<uint8_t*>(block);
        // An image without content, or one whose pixels could not be had, reads as zeros of the
        // full expected length instead of as an error.
        std::fill(out, out + bytes, uint8_t{0});
        QVImageBitmap* shown =
            control->image_.HasContent() ? ShownPixels(control->image_, rect) : nullptr;
        for (uint64_t i = 0; shown != nullptr && i < count; ++i) {
            uint32_t p = shown->data[i];
            uint8_t alpha = uint8_t(p >> 24);
            // For example, the pixel 0x80FF0000 gives the bytes 128, 255, 0, 0 as image data, 128
            // as alpha data and 255 as mask data.
            if (form == kARGB) {
                out[4 * i] = alpha;
                out[4 * i + 1] = uint8_t(p >> 16);
                out[4 * i + 2] = uint8_t(p >> 8);
                out[4 * i + 3] = uint8_t(p);
            } else {
                out[i] = form == kAlpha ? alpha : (alpha != 0 ? 255 : 0);
            }
        }
        QVImageBitmapDestroy(shown);
        bool made = QVDataCreateWithBytes(out, uint32_t(bytes), r_value);
        QVMemoryDeallocate(block);
        if (!made) Fail(context, r_value);
    }

    // Changes one part of the existing pixels and keeps the rest: image data replaces the colours,
    // alpha and mask data replace the alpha. Empty data changes nothing.
    static void SetPixels(QVExecContext& context, void* target, PixelForm form, QVDataRef value) {
        QVImageControl* control = Of(target);
        if (Locked(context, control)) return;
        uint32_t length = QVDataGetLength(value);
        if (length == 0) return;
        QVImage& image = control->image_;
        QVImageBitmap* bitmap = nullptr;
        // With no pixels to start from, opaque black of the rectangle's size is the base, so
        // colours written alone are visible and alpha written alone shapes a black picture.
        if (!image.HasContent() || !image.CopyBitmap(bitmap)) {
            const QVRectangle& rect = control->GetRect();
            if (!QVImageBitmapCreate(rect.width, rect.height, bitmap)) return;
            QVImageBitmapFill(bitmap, 0xFF000000);
        }
        const uint8_t* in = QVDataGetBytePtr(value);
        // Rows are laid out by the bitmap's own size, which need not be the rectangle's.
        uint32_t w = bitmap->width, h = bitmap->height;
        uint32_t unit = form == kARGB ? 4 : 1;
        // Only whole pixels are taken from a row.
        uint64_t row_bytes = h == 0 ? 0 : std::min<uint64_t>(length / h, uint64_t{unit} * w);
        uint32_t taken = uint32_t(row_bytes / unit);
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* row = in + y * row_bytes;
            uint32_t* pixels = bitmap->data + uint64_t{y} * w;
            for (uint32_t x = 0; x < taken; ++x) {
                const uint8_t* b = row + uint64_t{x} * unit;
                // The first byte of four is skipped, so alpha read with the image data and written
                // back has no effect here.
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
        // The loop may have changed alpha values, so this runs after it and before the bitmap is
        // stored.
        QVImageBitmapCheckTransparency(bitmap);
        bool stored = image.StoreBitmap(bitmap);
        QVImageBitmapDestroy(bitmap);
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
        r_value = Of(target)->image_.GetStoredSize();
    }
    static void GetFormattedWidth(QVExecContext&, void* target, uint32_t& r_value) {
        uint32_t height = 0;
        if (!Of(target)->image_.GetPixelSize(r_value, height)) r_value = 0;
    }
    static void GetFormattedHeight(QVExecContext&, void* target, uint32_t& r_value) {
        uint32_t width = 0;
        if (!Of(target)->image_.GetPixelSize(width, r_value)) r_value = 0;
    }
    static void GetCompression(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->image_.GetCompression();
    }
    static void GetFrameCount(QVExecContext&, void* target, uint32_t& r_value) {
        uint32_t count = Of(target)->image_.GetFrameCount();
        // A still picture reports 0 frames, not 1.
        r_value = count > 1 ? count : 0;
    }
    static void GetCurrentFrame(QVExecContext&, void* target, int32_t& r_value) {
        // Scripts count frames from 1, the image from 0.
        r_value = int32_t(Of(target)->image_.GetCurrentFrame()) + 1;
    }
    static void SetCurrentFrame(QVExecContext&, void* target, int32_t value) {
        QVImageControl* control = Of(target);
        // Values of 1 and below choose the first frame; testing before the subtraction keeps a
        // negative number from becoming a huge unsigned one. Script frame 5 becomes index 4.
        control->image_.SetCurrentFrame(value <= 1 ? 0 : uint32_t(value - 1));
        control->RedrawAll();
    }
};

namespace {

using A = QVImageControlPropertyAccess;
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

// The names scripts see for the stored kinds; a kind that GetCompression can return needs an entry
// here to have a name.
const QVExecEnumEntry kStoredKinds[] = {
    {"png", kQVImageCompressionPNG, 0},       {"jpeg", kQVImageCompressionJPEG, 0},
    {"gif", kQVImageCompressionGIF, 0},       {"pict", kQVImageCompressionDrawing, 0},
    {"rle", kQVImageCompressionRunLength, 0},
};
const QVExecEnumDescriptor kStoredKindType = {"Interface.ImagePaintCompression",
                                              uint32_t(std::size(kStoredKinds)), kStoredKinds};

// A null in place of the setter marks a property these accessors only read.
const QVPropertyEntry kImageEntries[] = {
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
};

}  // namespace

extern "C" {

// Linked to the general control table, so the rows here add to the properties of controls.
const QVPropertyTable kQVImageControlPropertyTable = {
    &kQVControlPropertyTable, uint32_t(std::size(kImageEntries)), kImageEntries};

}  // extern "C"

const QVPropertyTable* QVImageControl::GetPropertyTable() const {
    return &kQVImageControlPropertyTable;
}
