// The image control: its representation, the bitmaps it lends, editing and what other objects
// make of its pixels.
#include "engine/controls/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/controls/control_copy.h"
#include "engine/exec/engine_settings.h"
#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/images/cursor_bitmap.h"
#include "engine/images/image_sources.h"
#include "engine/images/paint/bitmap_flip.h"
#include "engine/objects/globals.h"
#include "engine/objects/visitor.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/display.h"
#include "engine/platform/io_handle.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "foundation/data.h"
#include "graphics/image.h"

// Keeps a picture in a reference-counted representation, m_rep, and shows, lends and edits its
// pixels. New content enters through SetRep, which drops what was derived from the old picture and
// tells the referrers, objects registered to hear of changes. Pixels are lent as one bitmap at a
// time, and UnlockBitmap learns from the lock fields who owns the memory. Editing swaps in a
// mutable representation until StoreEditedBitmap compresses the pixels back. Opens of the
// representation are counted apart from those of the control, and timer messages drive both the
// frames and the marching selection.
QVImage::QVImage() {
    flags_ &= ~(kQVObjectFlagShowBorder | kQVObjectFlagTraversalOn);
}

// A copy of an image that is not being edited shares the source's representation and just takes a
// reference. A mutable one is not shared, since edits in one image would then show in the other;
// its pixels are compressed into a record of the copy's own.
QVImage::QVImage(const QVImage& source)
    : QVImageBase(source),
      m_hot_x(source.m_hot_x),
      m_hot_y(source.m_hot_y),
      m_angle(source.m_angle),
      m_repeat_count(source.m_repeat_count),
      m_resize_quality(source.m_resize_quality),
      m_center(source.m_center) {
    if (source.m_file_name != nullptr) m_file_name = QVValueRetain(source.m_file_name);
    if (!source.IsEditable()) {
        m_rep = QVImageRepRetain(source.m_rep);
        return;
    }
    // Edited pixels go into the copy stored, only the selected ones when there is a selection.
    const QVImageRepMutable* editable = source.Editable();
    QVImageBitmap* part = nullptr;
    if (!editable->CopyCurrentBitmap(part)) return;
    // Compression takes straight pixels, while the edited bitmap comes premultiplied.
    QVImageBitmapUnpremultiply(part);
    QVImageCompressedBitmap* record = nullptr;
    if (QVImageBitmapCompress(part, (GetFlags() & kQVImageFlagDontDither) == 0, record) &&
        SetCompressedBitmap(record)) {
        // The turn is already in the copied pixels, so keeping the source's angle would turn them
        // twice. With a selection the copy holds a different area, and the source's hot spot is
        // replaced by the middle: 16,16 for a part of 32 by 32.
        m_angle = 0;
        if (editable->HasSelection()) {
            m_hot_x = int32_t(part->width / 2);
            m_hot_y = int32_t(part->height / 2);
        }
    }
    QVImageCompressedBitmapDestroy(record);
    QVImageBitmapDestroy(part);
}

// The order matters. Referrers are told while the image is still whole, and a bitmap still lent is
// given back before m_rep is released, because it may be memory that the representation lent.
QVImage::~QVImage() {
    if (m_referrers != nullptr) NotifyReferrers(true);
    if (QVImageGetMagnified() == this) QVObjectHandleClear(QVImageGetMagnifySettings().image);
    QVImageRepRelease(m_resampled);
    if (gQVEditedImage != nullptr && gQVEditedImage->Get() == this)
        QVObjectHandleAssign(gQVEditedImage, nullptr);
    if (m_locked_bitmap != nullptr) UnlockBitmap(m_locked_bitmap);
    QVImageRepRelease(m_rep);
    QVValueRelease(m_file_name);
    FreeRecordColorTable();
}

uint32_t QVImage::GetType() const {
    return kQVObjectKindImage;
}

const char* QVImage::GetTypeName() const {
    return "image";
}

bool QVImage::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnImage(this);
}

QVControl* QVImage::Clone(QVObject* owner) {
    // Stores the edits first, so that an open image's copy can share the stored representation. A
    // closed image that is still editable passes through unchanged, and the copy constructor takes
    // its pixels.
    EndEditing();
    return QVControlCopyFor(*this, owner);
}

bool QVImage::Buffered() const {
    return gQVBufferHiddenImages || (GetFlags() & kQVImageFlagAlwaysBuffer) != 0;
}

// Just the first open does the work. The file name is looked up before the representation is
// opened, as OpenRep sizes the image from what it finds.
uint32_t QVImage::Open() {
    uint32_t opened = QVImageBase::Open();
    if (opened == 1) LookUpFileName();
    if (opened == 1 && Buffered()) (void)OpenRep();  // counted either way
    return opened;
}

void QVImage::Close() {
    // The last close is handled before the base class lowers the count, because EndEditing does
    // nothing once the count is 0 and the edits would stay unstored. The loop then gives back the
    // opens of the representation that are still counted.
    if (GetOpenCount() == 1) {
        EndSelection();
        if (IsMagnified()) EndMagnify(true);
        EndEditing();
        while (m_rep_opens != 0)
            CloseRep();
    }
    QVImageBase::Close();
}

void QVImage::SetVisible(QVExecContext& context, bool value) {
    bool was = IsVisible(true);
    QVImageBase::SetVisible(context, value);
    bool now = IsVisible(true);
    // Hidden pixels are given up unless images are buffered.
    if (!Buffered() && !now && m_rep != nullptr && m_rep_opens != 0) CloseRep();
    // An animation goes on when the image comes into sight again; Timer lets it lapse while the
    // image is hidden and has no referrers.
    if (now && !was && GetFrameCount() > 1) PostFrameTimer();
}

void QVImage::SetRect(const QVRectangle& rectangle) {
    bool resized = rectangle.width != rect_.width || rectangle.height != rect_.height;
    QVImageBase::SetRect(rectangle);
    // Referrers hear of a new size but not of a plain move.
    if (resized && m_rep != nullptr) NotifyReferrers(false);
}

void QVImage::SetInk(QVExecContext& context, uint32_t value) {
    QVImageBase::SetInk(context, value);
    NotifyReferrers(false);
}

void QVImage::SetBlendLevel(QVExecContext& context, uint16_t value) {
    QVImageBase::SetBlendLevel(context, value);
    NotifyReferrers(false);
}

// The shape follows the pixels only when nothing else is drawn around them: a border, a visible
// focus or a drawing falls back to the base class, and so do pixels that cannot be locked.
bool QVImage::GetShape(QVObjectShape& r_shape) {
    bool focus_shown = (GetState() & kQVObjectStateFocused) != 0 &&
                       (GetExtraFlags() & kQVObjectExtraHideFocusBorder) == 0;
    if ((GetFlags() & kQVObjectFlagShowBorder) != 0 || focus_shown || m_rep == nullptr ||
        m_rep->GetType() == kQVImageRepDrawing || !GetShapeOfPixels(r_shape))
        return QVImageBase::GetShape(r_shape);
    return true;
}

bool QVImage::GetShapeOfPixels(QVObjectShape& r_shape) {
    QVImageBitmap* bitmap = nullptr;
    if (!LockBitmap(true, true, bitmap)) return false;
    r_shape = QVObjectShape{};
    r_shape.rectangle = GetRect();
    if (bitmap->has_transparency) {
        r_shape.kind = kQVObjectShapeMask;
        // The mask is the locked bitmap itself, not a copy. The lock stays until ReleaseShape, and
        // until then every other attempt to lock this image's bitmap fails. An opaque picture
        // needs no mask, so its lock is given back at once.
        r_shape.mask = bitmap;
        r_shape.mask_x = r_shape.rectangle.x;
        r_shape.mask_y = r_shape.rectangle.y;
        r_shape.mask_scale = 1;
        return true;
    }
    r_shape.kind = kQVObjectShapeOpaqueRect;
    r_shape.opaque_rectangle = r_shape.rectangle;
    UnlockBitmap(bitmap);
    return true;
}

void QVImage::ReleaseShape(QVObjectShape& x_shape) {
    if (x_shape.kind == kQVObjectShapeMask && x_shape.mask != nullptr) UnlockBitmap(x_shape.mask);
    x_shape.mask = nullptr;
}

// ---- Animation --------------------------------------------------------------------------------

void QVImage::PostFrameTimer() {
    uint32_t duration = 0;
    if (gQVDisplay == nullptr || !QVImageRepGetFrameDuration(m_rep, m_frame, duration)) return;
    if (gQVDisplay->ReplacePendingMessage(this, gQVNameInternal, duration)) m_timer_posted = true;
}

// Just sets the animation up; the first timer is posted by StartPendingAnimation once the picture
// has been drawn. Without the repeat flag the count becomes -1, which never runs out.
void QVImage::ArmAnimation() {
    if (GetFrameCount() <= 1) return;
    if ((GetFlags() & kQVImageFlagRepeatCount) == 0) m_repeat_count = -1;
    m_start_animation = true;
    m_repeats_left = m_repeat_count;
}

void QVImage::StartPendingAnimation() {
    if (!m_start_animation) return;
    m_start_animation = false;
    // A timer already under way is left alone, since replacing it would start the present frame's
    // time again.
    if (m_timer_posted || gQVDisplay == nullptr) return;
    uint32_t duration = 0;
    if (!QVImageRepGetFrameDuration(m_rep, m_frame, duration)) duration = 0;
    if (gQVDisplay->ReplacePendingMessage(this, gQVNameInternal, duration)) m_timer_posted = true;
}

void QVImage::AdvanceFrame() {
    int32_t count = int32_t(GetFrameCount());
    if (count < 2) return;
    int32_t next = m_backwards ? int32_t(m_frame) - 1 : int32_t(m_frame) + 1;
    if (next >= 0 && next < count) {
        SetCurrentFrame(uint32_t(next));
        return;
    }
    // Each end uses up one repetition; negative counts never run out.
    if (m_repeats_left > 0 && --m_repeats_left == 0) return;
    // Going back and forth, the end frame is not shown twice. With 4 frames the order is 0 1 2 3 2
    // 1 0 1: past the end it goes to count - 2, past the start to 1. Each direction uses up one
    // repetition. Without the flag it jumps to the other end.
    if ((GetFlags() & kQVImageFlagPalindrome) != 0) {
        SetCurrentFrame(m_backwards ? 1 : uint32_t(count - 2));
        m_backwards = !m_backwards;
    } else {
        SetCurrentFrame(m_backwards ? uint32_t(count - 1) : 0);
    }
}

void QVImage::SetRepeatCount(int32_t count) {
    // A finite count is saved; a negative one repeats for ever.
    SetFlags(count >= 0, kQVImageFlagRepeatCount);
    // The field has 16 bits, so 40000 is kept as 32767. Limiting keeps the sign, and a very low
    // count still means for ever.
    m_repeat_count = int16_t(std::clamp<int32_t>(count, -32768, 32767));
    m_repeats_left = m_repeat_count;
    uint32_t frames = GetFrameCount();
    // A count of 0 stops here: with no repeats left, the next timer message does nothing. Any
    // other count goes on at once from the next frame, or from frame 0 after the last.
    if (GetOpenCount() == 0 || frames < 2 || count == 0) return;
    SetCurrentFrame(m_frame + 1 < frames ? m_frame + 1 : 0);
    PostFrameTimer();
}

// One message name serves two purposes. While the paint selection state is set it moves the
// marching outline, otherwise it advances the animation; a second name drives the magnifier, and
// the rest goes to the base class.
void QVImage::Timer(QVNameRef message, QVParameter* parameters) {
    if (QVNameIsEqualToCaseless(message, gQVNameInternal2)) {
        MagnifyTimer();
        return;
    }
    if (!QVNameIsEqualToCaseless(message, gQVNameInternal)) {
        QVImageBase::Timer(message, parameters);
        return;
    }
    if ((state_ & kQVImageStatePaintSelection) != 0) {
        QVImageRepMutable* editable = Editable();
        if (editable == nullptr || !editable->HasSelection()) {
            // With the selection gone the state is cleared and nothing is posted, which ends the
            // chain of messages.
            state_ &= ~uint32_t(kQVImageStatePaintSelection);
            return;
        }
        QVImageMagnifySettings& settings = QVImageGetMagnifySettings();
        settings.dash_phase = (settings.dash_phase + 1) % 8;
        // The redrawn area is a pixel larger than the selection on each side, through the negative
        // inset, and is moved from the image's coordinates to the card's.
        RedrawArea(QVRectInset(QVRectOffset(editable->GetSelection(), rect_.x, rect_.y), -1));
        MarchSelectionFrame(double(gQVMoveSpeed));
        return;
    }
    // The repeats left start at 0, so a message before the animation was armed does nothing.
    if ((!IsVisible(true) && !HasReferrers()) || m_repeats_left == 0 || GetFrameCount() < 2) return;
    m_timer_posted = false;
    AdvanceFrame();
    // AdvanceFrame may have used up the last repetition, so the count is looked at again before
    // another timer is posted.
    if (m_repeats_left == 0) return;
    PostFrameTimer();
}

// A single point hits only where the picture is not fully transparent. A larger rectangle, a
// selected image, an image without pixels or a frame that cannot be locked counts as hit once the
// base class has agreed.
bool QVImage::HitTest(const QVRectangle& rectangle) {
    if (!QVImageBase::HitTest(rectangle)) return false;
    const QVRectangle& rect = GetRect();
    if (rectangle.width > 1 || rectangle.height > 1) return true;
    if ((GetState() & kQVObjectStateSelected) != 0 || m_rep == nullptr) return true;
    UpdateTransform();
    QVImageRepRef rep = nullptr;
    bool has_transform = false;
    QVGAffineTransform transform;
    GetRepAndTransform(rep, has_transform, transform);
    // The middle of the pixel is tested. With the image at x 100, a click at 103 becomes 3.5; in a
    // frame held at twice the size that is 7, so column 7 is read. The inverse transform first
    // takes the point back into the untransformed picture.
    QVGPoint point = {float(rectangle.x - rect.x) + 0.5f, float(rectangle.y - rect.y) + 0.5f};
    if (has_transform)
        point = QVGPointApplyAffineTransform(point, QVGAffineTransformInvert(transform));
    // The cached frame image, not a bitmap made for the call: hit tests come with every move.
    QVGImageFrame frame{};
    if (!rep->LockImageFrame(m_frame, 1, frame)) return true;
    QVGRaster raster;
    bool hit = false;
    if (QVGImageGetRaster(frame.image, raster)) {
        float x = std::floor(point.x * (frame.x_scale != 0 ? frame.x_scale : 1));
        float y = std::floor(point.y * (frame.y_scale != 0 ? frame.y_scale : 1));
        // Rounding down sends points just outside to -1, so they are refused here; a cast alone
        // would have made them 0.
        if (x >= 0 && y >= 0 && x < float(raster.width) && y < float(raster.height)) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(raster.pixels) + size_t(y) * raster.stride);
            hit = raster.format == kQVGRasterFormatOpaque || (row[size_t(x)] >> 24) != 0;
        }
    }
    rep->UnlockImageFrame(m_frame, frame);
    return hit;
}

// ---- Referrers --------------------------------------------------------------------------------

void QVImage::DropReferrer(Referrer* node) {
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else
        m_referrers = node->next;
    if (node->next != nullptr) node->next->previous = node->previous;
    node->handle->Release();
    delete node;
}

// Keeps the latest referrer at the front and each object in the list once. The same pass drops
// nodes whose object no longer exists, so the list does not grow with dead entries.
void QVImage::AddReferrer(QVObject* object) {
    if (object == nullptr) return;
    Referrer* found = nullptr;
    for (Referrer* node = m_referrers; node != nullptr;) {
        Referrer* next = node->next;
        if (node->handle->Get() == nullptr)
            DropReferrer(node);
        else if (node->handle->Get() == object)
            found = node;
        node = next;
    }
    // Looked at after the pass, since dropping dead nodes may have brought the found one to the
    // front. Past this line a found node has a previous one, which the unlinking relies on.
    if (found == m_referrers && found != nullptr) return;
    if (found != nullptr) {
        found->previous->next = found->next;
        if (found->next != nullptr) found->next->previous = found->previous;
    } else {
        QVObjectHandle* handle = object->GetHandle();
        if (handle == nullptr) return;
        found = new (std::nothrow) Referrer{handle, nullptr, nullptr};
        if (found == nullptr) return;
        // Retained only once the node exists, so that running out of memory leaves no reference
        // behind.
        handle->Retain();
    }
    found->previous = nullptr;
    found->next = m_referrers;
    if (m_referrers != nullptr) m_referrers->previous = found;
    m_referrers = found;
}

void QVImage::NotifyReferrers(bool going_away) {
    for (Referrer* node = m_referrers; node != nullptr;) {
        // Read before the call, because the node may be dropped straight after it.
        Referrer* next = node->next;
        QVObject* object = node->handle->Get();
        // An object stays listed only if it answers that it still uses the image. When the image
        // is going away the answer does not matter, and the list ends up empty.
        bool keep =
            object != nullptr && object->ImageSourceChanged(this, going_away) && !going_away;
        if (!keep) DropReferrer(node);
        node = next;
    }
}

// ---- Representation management ----------------------------------------------------------------

void QVImage::SetRep(QVImageRepRef rep) {
    if (rep == m_rep) return;
    // Retained before the old one is released. The resampled picture, the transform and the
    // playing direction belonged to the old pixels and are reset before the referrers are told.
    QVImageRepRetain(rep);
    QVImageRepRelease(m_rep);
    m_rep = rep;
    QVImageRepRelease(m_resampled);
    m_resampled = nullptr;
    m_has_transform = false;
    m_backwards = false;
    // New pixels drop a selection waiting for them; the edited bitmap keeps its own.
    if (!IsEditable()) m_has_pending_selection = false;
    // Setting the same number again limits it to the new picture: frame 5 of the old one becomes
    // frame 2 when the new one has 3 frames.
    if (m_frame != 0) SetCurrentFrame(m_frame);
    NotifyReferrers(false);
}

// Builds the representation first and changes the image only when that has worked, so a damaged or
// unknown record leaves the old picture in place. The record's kind is itself a flag value and is
// set as such once the old storage flags are cleared.
bool QVImage::SetCompressedBitmap(const QVImageCompressedBitmap* record) {
    if (record == nullptr) return false;
    QVImageRepRef rep = nullptr;
    bool made;
    switch (record->kind) {
        case kQVImageCompressionRunLength:
            made = QVImageRepCreateWithLegacy(record, rep);
            break;
        case kQVImageCompressionGIF:
        case kQVImageCompressionJPEG:
        case kQVImageCompressionPNG:
            // A record that names a picture without holding its bytes is damaged.
            made = record->data != nullptr &&
                   QVImageRepCreateWithBytes(record->data, record->size, rep);
            break;
        case kQVImageCompressionDrawing:
            made = record->data != nullptr &&
                   QVImageRepCreateWithDrawing(record->data, record->size, rep);
            break;
        default:
            made = false;
            break;
    }
    if (!made) return false;
    SetRep(rep);
    QVImageRepRelease(rep);
    SetFlags(false, kQVImageFlagsStorage);
    SetFlags(true, record->kind);
    if (record->kind == kQVImageCompressionRunLength && record->color_count == 0)
        SetFlags(true, kQVImageFlagNoColorTable);
    // The pixels are now held in the image itself, so a file name would no longer be true.
    QVValueRelease(m_file_name);
    m_file_name = nullptr;
    return true;
}

// Compresses the pixels and takes them as the new content. On failure nothing changes. The angle
// goes to 0, as the bitmap is shown as it stands, and the size is taken only if asked for and the
// image may change its rectangle.
bool QVImage::SetBitmap(const QVImageBitmap* bitmap, bool take_size) {
    QVImageCompressedBitmap* record = nullptr;
    bool stored =
        QVImageBitmapCompress(bitmap, (GetFlags() & kQVImageFlagDontDither) == 0, record) &&
        SetCompressedBitmap(record);
    QVImageCompressedBitmapDestroy(record);
    if (!stored) return false;
    m_angle = 0;
    uint32_t width = 0, height = 0;
    if (take_size && CanMove() && GetRepGeometry(width, height)) {
        QVRectangle rect = GetRect();
        rect.width = uint16_t(std::min<uint32_t>(width, 65535));
        rect.height = uint16_t(std::min<uint32_t>(height, 65535));
        SetRect(rect);
    }
    return true;
}

bool QVImage::SetEncodedData(const uint8_t* bytes, uint32_t length) {
    QVDataRef data = nullptr;
    if (!QVDataCreateWithBytes(bytes, length, data)) return false;
    QVImageRepRef rep = nullptr;
    bool made = QVImageRepCreateWithData(data, rep);
    QVValueRelease(data);
    if (!made) return false;
    SetRep(rep);
    QVImageRepRelease(rep);
    SetFlags(false, kQVImageFlagsStorage);
    SetFlags(true, rep->GetCompression());
    QVValueRelease(m_file_name);
    m_file_name = nullptr;
    return true;
}

// A name that opens nothing is still stored, with its flag and without a picture, and false is
// returned. An empty name clears picture, flags and name and counts as success.
bool QVImage::SetFileName(QVStringRef text) {
    m_name_pending = false;
    if (QVStringIsEmpty(text)) {
        SetRep(nullptr);
        SetFlags(false, kQVImageFlagsStorage);
        QVValueRelease(m_file_name);
        m_file_name = nullptr;
        return true;
    }
    QVObjectHandle* handle = GetStackHandle();
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    QVImageRepRef rep = nullptr;
    bool made = QVImageRepFromSource(text, stack, rep) && rep != nullptr;
    // GetStackHandle returns a reference of the caller's own, so it is released as soon as the
    // stack has served for the lookup.
    if (handle != nullptr) handle->Release();
    SetRep(rep);
    QVImageRepRelease(rep);
    SetFlags(false, kQVImageFlagsStorage);
    SetFlags(true, kQVImageFlagFileName);
    // Retained before the old name is released, since text may be the very string that m_file_name
    // holds.
    QVStringRef kept = QVValueRetain(text);
    QVValueRelease(m_file_name);
    m_file_name = kept;
    return made;
}

QVStringRef QVImage::GetFileName() const {
    return (GetFlags() & kQVImageFlagFileName) != 0 && m_file_name != nullptr ? m_file_name
                                                                              : kQVEmptyString;
}

// Puts off opening the file until the picture is first needed; the methods that ask for size,
// frames or pixels call it first. The pending mark is cleared before the work, so the calls
// SetFileName leads to do not come back here.
void QVImage::LookUpFileName() {
    if (!m_name_pending) return;
    m_name_pending = false;
    if (m_rep != nullptr || (GetFlags() & kQVImageFlagFileName) == 0 ||
        QVStringIsEmpty(m_file_name))
        return;
    // An extra reference keeps the string alive while SetFileName replaces the field it came from.
    QVStringRef name = QVValueRetain(m_file_name);
    (void)SetFileName(name);  // a name that opens nothing is kept
    QVValueRelease(name);
}

void QVImage::Clear() {
    SetRep(nullptr);
    SetFlags(false, kQVImageFlagsStorage);
    m_frame = 0;
}

uint32_t QVImage::GetCompression() const {
    return m_rep != nullptr ? m_rep->GetCompression() : 0;
}

// Gives empty data, not failure, when there is no picture held as encoded bytes. False is left for
// data that could not be created.
bool QVImage::GetEncodedData(QVDataRef& r_data) {
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (m_rep == nullptr || m_rep->GetType() != kQVImageRepBytes ||
        !m_rep->GetEncodedBytes(bytes, length))
        length = 0;
    return QVDataCreateWithBytes(bytes, length, r_data);
}

bool QVImage::GetImageData(QVDataRef& r_data) {
    // Edits are stored first, so that the data show the picture as it now is. Compressed pictures
    // give their bytes unchanged; the others are encoded as PNG.
    EndEditing();
    if (m_rep == nullptr) return false;
    if (GetCompression() != 0) {
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        uint32_t type = m_rep->GetType();
        return (type == kQVImageRepBytes || type == kQVImageRepDrawing) &&
               m_rep->GetEncodedBytes(bytes, length) &&
               QVDataCreateWithBytes(bytes, length, r_data);
    }
    QVImageBitmap* bitmap = nullptr;
    if (!LockBitmap(false, false, bitmap)) return false;
    bool made = QVImageBitmapEncodePNG(bitmap, false, r_data);
    UnlockBitmap(bitmap);
    return made;
}

bool QVImage::GetStoredBytes(QVDataRef& r_data) {
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    const QVImageCompressedBitmap* record = m_rep != nullptr ? m_rep->GetRecord() : nullptr;
    if (record != nullptr) {
        // Of a record with separate planes this gives the first plane only, while GetStoredSize
        // adds them all up: planes of 100, 80 and 120 bytes give 100 bytes here and a size of 300
        // there.
        bool planes =
            record->planes != nullptr && record->color_count >= 1 && record->color_count <= 8;
        bytes = planes ? record->planes[0] : record->data;
        length = planes ? record->plane_sizes[0] : record->size;
    } else if (m_rep == nullptr || m_rep->GetType() == kQVImageRepPath ||
               !m_rep->GetEncodedBytes(bytes, length)) {
        length = 0;
    }
    return QVDataCreateWithBytes(bytes, length, r_data);
}

uint32_t QVImage::GetStoredSize() {
    if (m_rep == nullptr) return 0;
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (m_rep->GetType() != kQVImageRepPath && m_rep->GetEncodedBytes(bytes, length)) return length;
    const QVImageCompressedBitmap* record = m_rep->GetRecord();
    if (record == nullptr) return 0;
    if (record->planes == nullptr || record->color_count == 0 || record->color_count > 8)
        return record->size;
    uint64_t total = 0;
    for (uint32_t i = 0; i < record->color_count; ++i)
        total += record->plane_sizes[i];
    // The sum is kept in 64 bits and stops at the largest 32-bit value instead of wrapping.
    return total > UINT32_MAX ? UINT32_MAX : uint32_t(total);
}

bool QVImage::GetRepGeometry(uint32_t& r_width, uint32_t& r_height) {
    LookUpFileName();
    return QVImageRepGetGeometry(m_rep, r_width, r_height);
}

void QVImage::GetSourceGeometry(uint32_t& r_width, uint32_t& r_height) {
    if (IsCropResizing()) {
        r_width = m_crop_width;
        r_height = m_crop_height;
        return;
    }
    if (GetRepGeometry(r_width, r_height)) return;
    r_width = rect_.width;
    r_height = rect_.height;
}

uint32_t QVImage::GetFrameCount() {
    LookUpFileName();
    return m_rep != nullptr ? m_rep->GetFrameCount() : 0;
}

void QVImage::SetCurrentFrame(uint32_t frame) {
    QVObjectHandle* handle = GetStackHandle();
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    if (handle != nullptr) handle->Release();
    if (stack != nullptr && stack->GetType() == kQVObjectKindStack &&
        (stack->GetState() & kQVStackStateNoFrameChanges) != 0)
        return;
    uint32_t count = GetFrameCount();
    // A number past the end means the last frame: 9 of 4 frames becomes 3. Still pictures and
    // images without one stay at 0.
    uint32_t next = count > 1 ? std::min(frame, count - 1) : 0;
    // Without a change neither the referrers nor the screen are bothered, which matters because
    // SetRep calls this with the present number.
    if (next == m_frame) return;
    m_frame = next;
    NotifyReferrers(false);
    if (GetOwnerHandle() != nullptr) RedrawAll();
}

void QVImage::ApplyRepGeometry() {
    uint32_t width = 0, height = 0;
    if (!GetRepGeometry(width, height)) return;
    const QVRectangle& now = GetRect();
    if (CanMove()) {
        width = std::min<uint32_t>(width, 65535);
        height = std::min<uint32_t>(height, 65535);
        // About the centre, half the difference rounded towards minus infinity.
        auto half = [](int32_t difference) {
            // Plain division would round towards 0. Here 5 gives 2 and -5 gives -3, so a picture
            // 105 wide in a rectangle of 100 at x 50 starts at 47.
            return difference >= 0 ? difference / 2 : -((1 - difference) / 2);
        };
        int32_t x = now.x + half(int32_t(now.width) - int32_t(width));
        int32_t y = now.y + half(int32_t(now.height) - int32_t(height));
        QVRectangle rect = {int16_t(std::clamp<int32_t>(x, -32768, 32767)),
                            int16_t(std::clamp<int32_t>(y, -32768, 32767)), uint16_t(width),
                            uint16_t(height)};
        SetRectAndRedraw(rect, rect.width != now.width || rect.height != now.height);
    }
    ArmAnimation();
    if (GetOpenCount() != 0) RedrawAll();
}

void QVImage::PrepareRep() {
    QVGImageFrame frame{};
    if (QVImageRepLockImageFrame(m_rep, 0, 1, frame)) QVImageRepUnlockImageFrame(m_rep, 0, frame);
}

bool QVImage::OpenRep() {
    uint32_t width = 0, height = 0;
    // The size is adjusted on the first open only, and only if the image may move; later opens
    // just raise the count.
    if (m_rep_opens == 0 && GetDisplaySize(width, height)) {
        // Compared with the turned bounds of a turned picture, so that it opens where it was
        // saved rather than a pixel off after two centrings.
        const QVRectangle& now = GetRect();
        if ((width != now.width || height != now.height) && CanMove()) {
            QVRectangle rect = now;
            rect.width = uint16_t(std::min<uint32_t>(width, 65535));
            rect.height = uint16_t(std::min<uint32_t>(height, 65535));
            rect.x = int16_t(rect.x + (int32_t(now.width) - int32_t(rect.width)) / 2);
            rect.y = int16_t(rect.y + (int32_t(now.height) - int32_t(rect.height)) / 2);
            SetRectAndRedraw(rect, true);
        }
        UpdateTransform();
        if (Buffered()) PrepareRep();
        if (GetFrameCount() > 1) {
            // The animation is armed here but starts with the first drawing.
            m_start_animation = true;
            m_repeats_left = m_repeat_count;
        }
    }
    // Raised even when there is no picture, so every call needs its CloseRep whatever is returned.
    ++m_rep_opens;
    return m_rep != nullptr;
}

// Closes the image as often as it was open and opens it as often again, which runs the work of the
// first open anew. The number is read beforehand because the loops change it.
void QVImage::Reopen(bool clear_storage_kind, bool lock_location) {
    uint32_t opens = GetOpenCount();
    if (opens == 0) return;
    constexpr uint32_t kKeptState =
        kQVObjectStateNoMessages | kQVObjectStateSelected | kQVObjectStateFocused | 0x20;
    constexpr uint32_t kHeld = uint32_t{kQVImageFlagAlwaysBuffer} | kQVObjectFlagLockLocation;
    uint32_t state = GetState() & kKeptState;
    uint32_t held = GetFlags() & kHeld;
    QVRectangle old = GetRect();
    SetStateFlags(false, kQVObjectStateSelected);
    if (clear_storage_kind)
        SetFlags(false, kQVImageFlagNoColorTable | kQVImageFlagKindMask | kQVImageFlagDrawing);
    // The flag makes Buffered true, so that Open also opens the representation. Both borrowed
    // flags are put back afterwards to what they were.
    SetFlags(true, kQVImageFlagAlwaysBuffer);
    if (lock_location) SetFlags(true, kQVObjectFlagLockLocation);
    for (uint32_t i = 0; i < opens; ++i)
        Close();
    for (uint32_t i = 0; i < opens; ++i)
        (void)Open();
    SetFlags(false, kHeld);
    SetFlags(true, held);
    SetStateFlags(true, state);
    // The old rectangle is redrawn, since the image may have a different one after opening.
    if (GetOwnerHandle() != nullptr) RedrawRect(old);
}

void QVImage::CloseRep() {
    if (m_rep_opens == 0) return;
    if (gQVDisplay != nullptr) gQVDisplay->CancelPendingMessages(this, gQVNameInternal);
    m_timer_posted = false;
    // Edits are stored before the count drops to 0, and only while the control itself is open.
    if (m_rep_opens == 1 && GetOpenCount() != 0) EndEditing();
    --m_rep_opens;
}

// ---- Bitmap access ----------------------------------------------------------------------------

bool QVImage::LockBitmapAtSize(bool premultiplied, bool update_transform, uint32_t width,
                               uint32_t height, QVImageBitmap*& r_bitmap) {
    LookUpFileName();
    // There is one set of lock fields, so a second lock fails until the first is given back.
    // Callers must be ready for that even when the image has a picture.
    if (m_locked_bitmap != nullptr || m_rep == nullptr) return false;
    if (update_transform) UpdateTransform();
    QVImageRepRef rep = nullptr;
    bool has_transform = false;
    QVGAffineTransform transform;
    GetRepAndTransform(rep, has_transform, transform);
    uint32_t rep_width = 0, rep_height = 0;
    if (!QVImageRepGetGeometry(rep, rep_width, rep_height)) return false;
    // A 0 in either size means the image's own rectangle, and should that have no size either, the
    // picture's.
    if (width == 0 || height == 0) {
        width = rect_.width;
        height = rect_.height;
    }
    // A rectangle of no size shows the picture at its own.
    if (width == 0 || height == 0) {
        width = rep_width;
        height = rep_height;
    }
    QVImageBitmap* bitmap = nullptr;
    if (rep->GetType() == kQVImageRepDrawing) {
        // Played at the size asked onto a cleared bitmap; the drawing has no default paint.
        if (!QVImageBitmapCreate(width, height, bitmap)) return false;
        QVGRaster raster;
        QVImageBitmapGetRaster(bitmap, true, raster);
        QVGContextRef context = nullptr;
        if (QVGContextCreateWithRaster(raster, context)) {
            (void)rep->Render(context, 0, {0, 0, float(rep_width), float(rep_height)},
                              {0, 0, float(width), float(height)}, kQVGImageFilterNone, nullptr);
            QVGContextRelease(context);
        }
        if (!premultiplied) QVImageBitmapUnpremultiply(bitmap);
        QVImageBitmapCheckTransparency(bitmap);
        r_bitmap = m_locked_bitmap = bitmap;
        return true;
    }
    if (has_transform &&
        (transform.b != 0 || transform.c != 0 || transform.a < 0 || transform.d < 0)) {
        // Turned or flipped: rendered through the transform, scaled to the size asked.
        QVGAffineTransform total = QVGAffineTransformPostScale(
            transform, rect_.width != 0 ? float(width) / float(rect_.width) : 1,
            rect_.height != 0 ? float(height) / float(rect_.height) : 1);
        // The density is the largest scale along an axis, so the frame is fetched fine enough: a
        // quarter turn has a and d at 0, and the sums then give the scale through b and c.
        float density = std::max(std::fabs(total.a) + std::fabs(total.c),
                                 std::fabs(total.b) + std::fabs(total.d));
        QVGImageFrame frame{};
        if (!rep->LockImageFrame(m_frame, density, frame)) return false;
        bool made = QVImageBitmapCreate(width, height, bitmap);
        QVGContextRef context = nullptr;
        if (made) {
            QVGRaster raster;
            QVImageBitmapGetRaster(bitmap, true, raster);
            made = QVGContextCreateWithRaster(raster, context);
        }
        if (made) {
            QVGContextConcatCTM(context, total);
            QVGContextDrawImage(context, frame.image, {0, 0, float(rep_width), float(rep_height)},
                                QVImageFilterForQuality(m_resize_quality));
            QVGContextRelease(context);
        }
        rep->UnlockImageFrame(m_frame, frame);
        if (!made) {
            QVImageBitmapDestroy(bitmap);
            return false;
        }
        if (!premultiplied) QVImageBitmapUnpremultiply(bitmap);
        QVImageBitmapCheckTransparency(bitmap);
        r_bitmap = m_locked_bitmap = bitmap;
        return true;
    }
    float x_scale = rep_width != 0 ? float(width) / float(rep_width) : 1;
    float y_scale = rep_height != 0 ? float(height) / float(rep_height) : 1;
    float density = std::max(x_scale, y_scale);
    QVImageBitmap* own = nullptr;
    if (!rep->LockBitmap(m_frame, density, own)) return false;
    // The size already fits, so nothing is scaled. Straight pixels are lent from the
    // representation itself, and m_locked_rep records whom to give them back to.
    if (own->width == width && own->height == height) {
        if (!premultiplied) {
            m_locked_rep = rep;
            m_locked_index = m_frame;
            r_bitmap = m_locked_bitmap = own;
            return true;
        }
        rep->UnlockBitmap(m_frame, own);
        QVGImageFrame frame{};
        QVGRaster raster;
        if (!rep->LockImageFrame(m_frame, density, frame)) return false;
        if (!QVGImageGetRaster(frame.image, raster) || !QVImageBitmapFromRaster(raster, bitmap)) {
            rep->UnlockImageFrame(m_frame, frame);
            return false;
        }
        // The bitmap is a view of the frame's pixels, so the frame stays locked with it. The index
        // is kept too, because m_frame may change before the unlock.
        m_locked_frame = frame;
        m_locked_frame_rep = rep;
        m_locked_index = m_frame;
        r_bitmap = m_locked_bitmap = bitmap;
        return true;
    }
    // The scaled bitmap is the image's own, so the representation's can be given back at once. It
    // is premultiplied only after scaling, as the source pixels are straight.
    bool made = QVImageBitmapScale(own, width, height, m_resize_quality, bitmap);
    rep->UnlockBitmap(m_frame, own);
    if (!made) return false;
    if (premultiplied) QVImageBitmapPremultiply(bitmap);
    r_bitmap = m_locked_bitmap = bitmap;
    return true;
}

void QVImage::UnlockBitmap(QVImageBitmap* bitmap) {
    // Does nothing for null or for a bitmap that is not the one lent, so a lock still out is not
    // ended by mistake.
    if (bitmap == nullptr || bitmap != m_locked_bitmap) return;
    // Three owners are told apart: the representation takes its bitmap back, a view is destroyed
    // before its frame is unlocked, and a bitmap made for the call is just destroyed.
    if (m_locked_rep != nullptr) {
        m_locked_rep->UnlockBitmap(m_locked_index, bitmap);
    } else if (m_locked_frame.image != nullptr) {
        QVImageBitmapDestroy(bitmap);  // a view of the image's pixels
        QVImageRepUnlockImageFrame(m_locked_frame_rep, m_locked_index, m_locked_frame);
    } else {
        QVImageBitmapDestroy(bitmap);
    }
    m_locked_rep = nullptr;
    m_locked_frame_rep = nullptr;
    m_locked_frame = {nullptr, 1, 1};
    m_locked_bitmap = nullptr;
}

bool QVImage::CopyBitmap(bool premultiplied, QVImageBitmap*& r_bitmap) {
    QVImageBitmap* locked = nullptr;
    if (!LockBitmap(premultiplied, true, locked)) return false;
    if (m_locked_rep == nullptr && m_locked_frame.image == nullptr) {
        // Made for the call: handed over as it is.
        m_locked_bitmap = nullptr;
        // The lock is given up without destroying the bitmap, which now belongs to the caller.
        // Bitmaps lent by the representation or viewing a frame are copied instead.
        r_bitmap = locked;
        return true;
    }
    bool made = QVImageBitmapCopy(locked, r_bitmap);
    UnlockBitmap(locked);
    return made;
}

// ---- Editing ----------------------------------------------------------------------------------

bool QVImage::MakeEditable() {
    // A picture that comes from a file cannot be painted on. Asking again for an image that is
    // already editable succeeds at once.
    if ((GetFlags() & kQVImageFlagFileName) != 0) return false;
    if (IsEditable()) return true;
    QVImageBitmap* start = nullptr;
    bool locked = m_rep != nullptr && LockBitmap(true, true, start);
    if (m_rep != nullptr && !locked) return false;
    // Without a picture, painting starts on a transparent bitmap as large as the rectangle; with
    // no size to go by, the call fails.
    bool cleared = !locked && rect_.width != 0 && rect_.height != 0 &&
                   QVImageBitmapCreate(rect_.width, rect_.height, start);
    if (!locked && !cleared) return false;
    if (cleared) QVImageBitmapCheckTransparency(start);
    QVImageRepRef rep = nullptr;
    bool made = QVImageRepCreateMutable(this, start, rep);
    // Given back before SetRep, which releases the old representation that may have lent it.
    if (locked)
        UnlockBitmap(start);
    else
        QVImageBitmapDestroy(start);
    if (!made) return false;
    SetRep(rep);
    QVImageRepRelease(rep);
    // The locked pixels were already turned, so the angle must not be applied again. A selection
    // set before there was a bitmap to hold it is handed over now.
    m_angle = 0;
    if (m_has_pending_selection) Editable()->SetSelection(m_pending_selection);
    m_has_pending_selection = false;
    return true;
}

void QVImage::EndEditing() {
    if (GetOpenCount() == 0 || !IsEditable()) return;
    // Pixels that cannot be stored stay edited.
    (void)StoreEditedBitmap();
}

bool QVImage::StoreEditedBitmap() {
    if (!IsEditable()) return false;
    if (gQVEditedImage != nullptr && gQVEditedImage->Get() == this)
        QVObjectHandleAssign(gQVEditedImage, nullptr);
    // SetCompressedBitmap makes m_rep let go of the mutable representation while its pixels are
    // still locked. This extra reference keeps it alive until the unlock.
    QVImageRepRef editable = QVImageRepRetain(m_rep);
    QVImageBitmap* straight = nullptr;
    if (!QVImageRepLockBitmap(editable, 0, 1, straight)) {
        QVImageRepRelease(editable);
        return false;
    }
    QVImageCompressedBitmap* record = nullptr;
    bool stored =
        QVImageBitmapCompress(straight, (GetFlags() & kQVImageFlagDontDither) == 0, record) &&
        SetCompressedBitmap(record);
    QVImageCompressedBitmapDestroy(record);
    QVImageRepUnlockBitmap(editable, 0, straight);
    QVImageRepRelease(editable);
    if (stored) m_angle = 0;
    return stored;
}

bool QVImage::StartEditing() {
    if (!MakeEditable()) return false;
    QVObjectHandleAssign(gQVEditedImage, this);
    return true;
}

// Without an editable bitmap the area waits until MakeEditable applies it; SetRep drops it if
// other pixels arrive first.
void QVImage::SetSelection(const QVRectangle& area) {
    if (QVImageRepMutable* editable = Editable()) {
        editable->SetSelection(area);
        return;
    }
    m_pending_selection = area;
    m_has_pending_selection = true;
}

void QVImage::EndSelection() {
    m_has_pending_selection = false;
    QVImageRepMutable* editable = Editable();
    if (editable == nullptr || !editable->HasSelection()) return;
    editable->DropSelection();
    RedrawAll();
}

bool QVImage::HasSelection() const {
    const QVImageRepMutable* editable = Editable();
    return editable != nullptr && editable->HasSelection();
}

bool QVImage::CopyCurrentBitmap(QVImageBitmap*& r_bitmap) {
    const QVImageRepMutable* editable = Editable();
    return editable != nullptr && editable->CopyCurrentBitmap(r_bitmap);
}

bool QVImage::SelectAll() {
    if (!MakeEditable()) return false;
    ChooseSelectTool();
    Editable()->SelectAll();
    MarchSelectionFrame(double(gQVRepeatRate));
    TakeSelectionFromOthers();
    // Undo after select all takes back what is done to the selection.
    BeginPaintUndoStep();
    RedrawAll();
    return true;
}

void QVImage::MarchSelectionFrame(double interval) {
    if (gQVDisplay == nullptr) return;
    // The state is set only if the message was queued, as it is what makes Timer treat the next
    // message as a step of the outline.
    if (gQVDisplay->ReplacePendingMessage(this, gQVNameInternal, interval))
        state_ |= kQVImageStatePaintSelection;
}

void QVImage::ChooseSelectTool() {
    // Read before the tool changes, so that the earlier one can be brought back.
    uint32_t tool = GetEffectiveTool();
    if (tool == kQVPaintToolSelect) return;
    // A press outside the selection brings the tool back.
    QVExecContext context(this, nullptr, nullptr);
    context.ChooseTool(nullptr, kQVPaintToolSelect);
    QVImageRepMutable::SetToolToRestore(tool);
}

bool QVImage::PasteImage(QVImage& source) {
    if (!MakeEditable()) return false;
    QVImageBitmap* straight = nullptr;
    if (!source.LockBitmap(false, true, straight)) return false;
    ChooseSelectTool();
    bool pasted = Editable()->PasteBitmap(straight);
    source.UnlockBitmap(straight);
    if (pasted) HoldPastedSelection();
    return pasted;
}

bool QVImage::Paste(QVDataRef data) {
    if (data == nullptr || !MakeEditable()) return false;
    QVIOHandle* stream = QVIOCreateMemoryReader(QVDataGetBytePtr(data), QVDataGetLength(data));
    if (stream == nullptr) return false;
    QVImageFrame* frames = nullptr;
    uint32_t count = 0;
    bool decoded = QVImageDecodeFrames(stream, frames, count) && count != 0;
    stream->Close();
    if (decoded) ChooseSelectTool();
    // Only the first frame is pasted, and it must be used before the frames are freed. The tool
    // changes only once decoding has worked.
    bool pasted = decoded && Editable()->PasteBitmap(frames[0].bitmap);
    if (decoded) QVImageFramesFree(frames, count);
    if (pasted) HoldPastedSelection();
    return pasted;
}

void QVImage::TakeSelectionFromOthers() {
    // One image at a time holds the paint selection: the one edited so far loses its own before
    // this one takes over the global handle.
    if (QVImage* edited = QVImageGetEdited(); edited != nullptr && edited != this)
        edited->EndSelection();
    (void)StartEditing();
}

void QVImage::HoldPastedSelection() {
    // The pasted pixels float in a marching frame.
    MarchSelectionFrame(double(gQVMoveSpeed));
    TakeSelectionFromOthers();
    RedrawAll();
}

bool QVImage::RotateBitmap(int32_t angle) {
    if (!MakeEditable()) return false;
    uint32_t width = 0, height = 0;
    if (!Editable()->RotateSelection(angle, m_resize_quality != 0, !CanMove(), width, height))
        return false;
    // A turn by other than a half turn usually changes the size, and the image is then fitted
    // about its centre; otherwise a redraw is enough.
    if (width != rect_.width || height != rect_.height)
        CentreOnSize(width, height);
    else
        RedrawAll();
    NotifyReferrers(false);
    return true;
}

bool QVImage::FlipBitmap(bool horizontal) {
    if (!MakeEditable() || !Editable()->FlipSelection(horizontal)) return false;
    RedrawAll();
    NotifyReferrers(false);
    return true;
}

void QVImage::PrepareFrame() {
    if (m_rep == nullptr) return;
    QVImageBitmap* locked = nullptr;
    if (LockBitmap(false, true, locked)) UnlockBitmap(locked);
}

bool QVImage::Crop(const QVRectangle& rectangle) {
    uint16_t width = rectangle.width != 0 ? rectangle.width : 1;
    uint16_t height = rectangle.height != 0 ? rectangle.height : 1;
    QVRectangle target = {rectangle.x, rectangle.y, width, height};
    if (m_rep == nullptr || m_rep->GetType() == kQVImageRepDrawing) {
        SetRectAndRedraw({rect_.x, rect_.y, width, height}, true);
        return true;
    }
    // Where the copy starts in the pixels and in the new bitmap, along each axis.
    auto offsets = [](int32_t image_at, int32_t rect_at, int32_t& r_from, int32_t& r_to) {
        // One of the two is always 0. An image at 10 cut at 30 is read from 20 on and written from
        // 0; an image at 50 cut at 30 is read from 0 and written from 20, and the strip before it
        // stays transparent.
        r_from = image_at < rect_at ? rect_at - image_at : 0;
        r_to = image_at < rect_at ? 0 : image_at - rect_at;
    };
    int32_t from_x, to_x, from_y, to_y;
    offsets(rect_.x, rectangle.x, from_x, to_x);
    offsets(rect_.y, rectangle.y, from_y, to_y);
    QVImageBitmap* locked = nullptr;
    if (!LockBitmap(false, false, locked)) return false;
    QVImageBitmap* cropped = nullptr;
    bool made = QVImageBitmapCreate(width, height, cropped);
    if (made) {
        QVImageBitmapCopyRegion(locked, cropped, from_x, from_y, to_x, to_y, width, height);
        QVImageBitmapCheckTransparency(cropped);
    }
    // The lock is given back before SetBitmap replaces the representation it may come from.
    UnlockBitmap(locked);
    made = made && SetBitmap(cropped, false);
    QVImageBitmapDestroy(cropped);
    if (!made) return false;
    SetRectAndRedraw(target, true);
    NotifyReferrers(false);
    return true;
}

bool QVImage::CopySelection() {
    if (gQVClipboard == nullptr) return false;
    QVDataRef data = nullptr;
    // While edited, only the current bitmap goes out, which is the selection if there is one, and
    // editing goes on. Otherwise the stored picture is used.
    if (IsEditable()) {
        QVImageBitmap* current = nullptr;
        if (!CopyCurrentBitmap(current)) return false;
        bool encoded = QVImageBitmapEncodePNG(current, true, data);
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
    Editable()->ClearSelectionArea();
    return true;
}

bool QVImage::CutSelection() {
    // A selection that did not reach the clipboard is kept.
    return CopySelection() && ClearSelection();
}

// Any command other than copy and cut clears. A copy leaves the pixels alone and needs no redraw.
bool QVImage::EditSelection(uint32_t command) {
    bool done = command == kQVImageEditCopy  ? CopySelection()
                : command == kQVImageEditCut ? CutSelection()
                                             : ClearSelection();
    if (done && command != kQVImageEditCopy) RedrawAll();
    return done;
}

QVImage* QVImageGetEdited() {
    QVObject* object = gQVEditedImage != nullptr ? gQVEditedImage->Get() : nullptr;
    // The kind is checked before the cast, and a handle whose object has gone gives null.
    return object != nullptr && object->GetType() == kQVObjectKindImage
               ? static_cast<QVImage*>(object)
               : nullptr;
}

// ---- What other objects make of it ------------------------------------------------------------

bool QVImage::MakePattern(QVPatternRef& r_pattern) {
    int32_t filter = QVImageFilterForQuality(m_resize_quality);
    (void)OpenRep();  // counted either way; the rep is looked at below
    bool made;
    if (m_rep != nullptr) {
        // The pattern shows the picture as the image does: turned, flipped and scaled.
        UpdateTransform();
        made = QVPatternCreateWithImageRep(
            m_rep, m_has_transform ? m_transform : QVGAffineTransformMakeIdentity(), filter,
            r_pattern);
    } else {
        QVImageBitmap* bitmap = nullptr;
        // Sizes of 0 become 1, so an empty image still gives a pattern, a transparent one.
        made = QVImageBitmapCreate(rect_.width != 0 ? rect_.width : 1,
                                   rect_.height != 0 ? rect_.height : 1, bitmap);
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

QVCursor* QVImage::CreateCursor(QVDisplay& display) {
    (void)OpenRep();  // counted either way; the bitmap's lock says whether there is one
    QVImageBitmap* locked = nullptr;
    QVImageBitmap* prepared = nullptr;
    int32_t hot_x = 0, hot_y = 0;
    if (LockBitmap(true, true, locked)) {
        // Failing, prepared stays null.
        (void)QVImageBitmapPrepareCursor(locked, m_hot_x, m_hot_y, gQVCursorSettings, prepared,
                                         hot_x, hot_y);
        UnlockBitmap(locked);
    }
    CloseRep();
    if (prepared == nullptr) return nullptr;
    QVGRaster raster;
    QVImageBitmapGetRaster(prepared, true, raster);
    // The hot spot is limited to the largest 16-bit value before the cast, which would otherwise
    // turn it negative.
    QVCursor* cursor = display.MakeCursor(&raster, int16_t(std::min(hot_x, 32767)),
                                          int16_t(std::min(hot_y, 32767)));
    QVImageBitmapDestroy(prepared);
    return cursor;
}

QVWindowShape* QVImage::CreateWindowShape(QVDisplay& display, uint32_t width, uint32_t height) {
    // Refused here because LockBitmapAtSize would take a 0 as a request for the image's own size.
    if (width == 0 || height == 0) return nullptr;
    (void)OpenRep();  // counted either way; without a rep there is no shape
    QVImageBitmap* bitmap = nullptr;
    QVWindowShape* shape = nullptr;
    if (LockBitmapAtSize(true, true, width, height, bitmap)) {
        shape = QVWindowShapeCreate(display, bitmap);
        UnlockBitmap(bitmap);
    }
    CloseRep();
    return shape;
}

bool QVImage::CopyDragImageDIB(uint32_t windows_version, QVDataRef& r_data) {
    QVImageBitmap* bitmap = nullptr;
    if (!LockBitmap(true, true, bitmap)) return false;
    // Versions above 5.0 take the 108-byte header and alpha; older ones a keyed opaque DIB.
    bool made = QVImageBitmapEncodeAsDIB(bitmap, windows_version < kQVWindowsVersionXP, r_data);
    UnlockBitmap(bitmap);
    return made;
}

void QVImage::DrawAt(QVContext& context, int32_t sx, int32_t sy, uint32_t sw, uint32_t sh,
                     int32_t dx, int32_t dy, uint32_t dw, uint32_t dh) {
    if (context.GetGraphicsContext() == nullptr) return;
    QVGImageFrame frame{};
    if (!QVImageRepLockImageFrame(m_rep, m_frame, 1, frame)) return;
    float xs = frame.x_scale != 0 ? frame.x_scale : 1;
    float ys = frame.y_scale != 0 ? frame.y_scale : 1;
    // The source area is given in picture pixels and scaled to the frame's: in a frame held at
    // twice the size, 20 pixels from 10 on are read as 40 from 20 on. The destination is not
    // scaled.
    QVGContextDrawRectOfImage(context.GetGraphicsContext(), frame.image,
                              {float(sx) * xs, float(sy) * ys, float(sw) * xs, float(sh) * ys},
                              {float(dx), float(dy), float(dw), float(dh)}, kQVGImageFilterMedium);
    QVImageRepUnlockImageFrame(m_rep, m_frame, frame);
    // Drawn once, an armed animation starts.
    StartPendingAnimation();
}
