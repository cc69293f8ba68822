// EPS objects: the PostScript text with its box, pages, scales and preview; a placeholder in
// place of the rendering.
#include "engine/controls/eps.h"

#include <charconv>
#include <cstring>
#include <new>

#include "engine/controls/control_copy.h"
#include "engine/controls/image.h"
#include "engine/images/context.h"
#include "engine/images/shape_path.h"
#include "engine/objects/globals.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_record.h"
#include "engine/objects/visitor.h"
#include "engine/platform/display.h"
#include "engine/platform/io_handle.h"
#include "engine/script/static_names.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// Points per screen pixel across and down, from the display's size in millimetres and in
// pixels; one point a pixel without a display that knows its size.
double gPointsPerPixelX = 1;
// Both values are shared by all EPS objects. Default construction refreshes them while a display
// is set; copying an object does not.
double gPointsPerPixelY = 1;

// The first format whose records carry the pages.
constexpr uint32_t kPagesVersion = 1301;
// The box of a text without a readable one: US letter.
constexpr uint16_t kDefaultBoxWidth = 612;
constexpr uint16_t kDefaultBoxHeight = 792;

// 72 points and 25.4 millimetres make an inch, so 508 mm across 1920 pixels gives 508 * 72 / (1920
// * 25.4) = 0.75 points a pixel. An unknown size gives 1 rather than 0 because ApplySize divides
// by the result.
double PointsPerPixel(uint16_t millimetres, uint16_t pixels) {
    if (millimetres == 0 || pixels == 0) return 1;
    return millimetres * 72.0 / (pixels * 25.4);
}

// Folds ASCII letters only, whatever the locale; other bytes compare as they are.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The caseless position of the needle in text[from, size); size when there is none.
uint32_t Find(const char* text, uint32_t size, uint32_t from, const char* needle) {
    uint32_t length = uint32_t(std::strlen(needle));
    // Without this test, size - length below would wrap for a needle longer than the text and the
    // loop would read past the end.
    if (length > size) return size;
    for (uint32_t at = from; at <= size - length; ++at) {
        uint32_t i = 0;
        while (i < length && Lower(text[at + i]) == Lower(needle[i]))
            ++i;
        if (i == length) return at;
    }
    // Since size itself means "not found", callers test the result with < size. A from beyond the
    // last possible position ends here too.
    return size;
}

// A decimal number after white space; false when there is none before the end.
bool ReadNumber(const char* text, uint32_t size, uint32_t& x_at, double& r_number) {
    // std::from_chars accepts neither leading white space nor a plus sign, so both are stepped
    // over first.
    while (x_at < size && (text[x_at] == ' ' || text[x_at] == '\t' || text[x_at] == '\r' ||
                           text[x_at] == '\n' || text[x_at] == '\f' || text[x_at] == '\v'))
        ++x_at;
    if (x_at < size && text[x_at] == '+') ++x_at;
    auto [end, error] = std::from_chars(text + x_at, text + size, r_number);
    if (error != std::errc()) return false;
    // Moving x_at past the number lets successive calls read a row of numbers, as SetExtents does
    // for the four corners.
    x_at = uint32_t(end - text);
    return true;
}

// Assembled byte by byte, so neither the alignment of the bytes nor the byte order of the machine
// matters.
uint32_t ReadLittle32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

// A copy of size bytes with a 0 after them; none when memory runs out.
char* CopyText(const char* bytes, uint32_t size) {
    void* block = nullptr;
    if (!QVMemoryAllocate(size_t(size) + 1, block)) return nullptr;
    auto* text = static_cast<char*>(block);
    // The test lets a caller pass a null pointer with size 0, which memcpy does not permit.
    if (size != 0) std::memcpy(text, bytes, size);
    text[size] = 0;
    return text;
}

// A scale as the record keeps it: × 65535 in 32 signed bits.
int32_t StoredScale(double scale) {
    // The fraction is cut, not rounded: 0.5 gives 32767.5, is stored as 32767 and loads as about
    // 0.49999.
    double stored = scale * 65535;
    // Written as a negated comparison so that a NaN lands here as well and is stored as 0.
    // Out-of-range values are pinned to the ends of the range, since converting them to int32_t
    // would be undefined.
    if (!(stored > -2147483648.0)) return stored < 0 ? INT32_MIN : 0;
    if (stored >= 2147483647.0) return INT32_MAX;
    return int32_t(stored);
}

// The corner must fit int16_t, and the sides must be at least 1 and fit uint16_t once their
// fractions are cut. A width of 0.5 is refused because it would become 0. NaN and infinity fail
// these comparisons too.
bool FitsBox(double llx, double lly, double width, double height) {
    return llx >= -32768 && llx < 32768 && lly >= -32768 && lly < 32768 && width >= 1 &&
           width < 65536 && height >= 1 && height < 65536;
}

}  // namespace

QVEPS::QVEPS() {
    flags_ |= kQVEPSFlagMade;
    if (gQVDisplay != nullptr) {
        gPointsPerPixelX = PointsPerPixel(gQVDisplay->GetWidthMM(), gQVDisplay->GetWidth());
        gPointsPerPixelY = PointsPerPixel(gQVDisplay->GetHeightMM(), gQVDisplay->GetHeight());
    }
    // Comes after the resolution is refreshed, because ApplySize divides by it. At one point a
    // pixel the default 612 by 792 box at half scale makes a rectangle of 306 by 396, plus any
    // border.
    ApplySize();
}

// Text, prolog, page offsets and preview get blocks of their own, since each object frees its own
// in the destructor. The scales and the box are copied as they stand, so nothing is measured
// again.
QVEPS::QVEPS(const QVEPS& source)
    : QVControl(source),
      x_scale_(source.x_scale_),
      y_scale_(source.y_scale_),
      angle_(source.angle_),
      box_x_(source.box_x_),
      box_y_(source.box_y_),
      box_width_(source.box_width_),
      box_height_(source.box_height_),
      current_page_(source.current_page_) {
    // A copy short of memory keeps what could be copied, with no text rather than a part.
    if (source.postscript_ != nullptr &&
        (postscript_ = CopyText(source.postscript_, source.size_)) != nullptr)
        size_ = source.size_;
    if (source.prolog_ != nullptr)
        prolog_ = CopyText(source.prolog_, uint32_t(std::strlen(source.prolog_)));
    // The count is taken over only once the array exists, so GetPageOffset cannot index a null
    // pointer after a failed allocation.
    if (source.page_count_ != 0) {
        void* block = nullptr;
        if (QVMemoryAllocate(sizeof(uint32_t) * source.page_count_, block)) {
            page_offsets_ = static_cast<uint32_t*>(block);
            std::memcpy(page_offsets_, source.page_offsets_, sizeof(uint32_t) * source.page_count_);
            page_count_ = source.page_count_;
        }
    }
    if (source.preview_ != nullptr) {
        preview_ = new (std::nothrow) QVImage(*source.preview_);
        if (preview_ != nullptr) preview_->SetOwner(this);
    }
    // The flags came over with the base class. With no image here, either because the source had
    // none or because memory ran out, the flag must go too, as it stands for a stored preview.
    if (preview_ == nullptr) flags_ &= ~kQVEPSFlagPreview;
}

QVEPS::~QVEPS() {
    FreeData();
    delete preview_;
}

// Releases the text, the prolog and the page list, but not the preview, which Load replaces
// through SetPreview. Pointers and counts are reset because Load goes on using the object and may
// stop halfway, after which the destructor comes through here again.
void QVEPS::FreeData() {
    QVMemoryDeallocate(postscript_);
    QVMemoryDeallocate(prolog_);
    QVMemoryDeallocate(page_offsets_);
    postscript_ = nullptr;
    prolog_ = nullptr;
    page_offsets_ = nullptr;
    size_ = 0;
    page_count_ = 0;
}

double QVEPS::GetPointsPerPixelX() {
    return gPointsPerPixelX;
}

double QVEPS::GetPointsPerPixelY() {
    return gPointsPerPixelY;
}

// Works out the pixel size from box, scale and resolution: 612 points at scale 0.5 and 0.75 points
// a pixel give 408 pixels, and a border of 2 makes that 412. It writes rect_ directly, because
// SetRect would derive the scales again from the cut pixel sizes.
void QVEPS::ApplySize() {
    uint32_t border = (flags_ & kQVObjectFlagShowBorder) != 0 ? 2u * border_width_ : 0u;
    auto side = [border](double pixels) {
        double whole = pixels + border;
        // Sizes are 16 bits wide, so a large scale stops at 65535 instead of wrapping to a small
        // rectangle.
        return uint16_t(whole >= 65535 ? 65535 : whole < 0 ? 0 : uint32_t(whole));
    };
    rect_.width = side(double(uint32_t(box_width_ * x_scale_ / gPointsPerPixelX)));
    rect_.height = side(double(uint32_t(box_height_ * y_scale_ / gPointsPerPixelY)));
}

uint32_t QVEPS::GetType() const {
    return kQVObjectKindEPS;
}

const char* QVEPS::GetTypeName() const {
    return "EPS";
}

bool QVEPS::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnEPS(this);
}

QVControl* QVEPS::Clone(QVObject* owner) {
    return QVControlCopyFor(*this, owner);
}

void QVEPS::SetPreview(QVImage* preview) {
    // Setting the image already held must not delete it, as the pointer is stored again just
    // below.
    if (preview_ != preview) delete preview_;
    preview_ = preview;
    if (preview_ != nullptr) preview_->SetOwner(this);
    SetFlags(preview_ != nullptr, kQVEPSFlagPreview);
}

bool QVEPS::SetPostScript(const void* bytes, uint32_t size) {
    // Leaves room for the terminating 0 that CopyText adds after the bytes.
    if (size == UINT32_MAX) return false;
    char* text = CopyText(static_cast<const char*>(bytes), size);
    if (text == nullptr) return false;
    // The old text goes only after the copy has succeeded, so a failure changes nothing and the
    // bytes may even come from the current text. Box and pages are not read again here; that is
    // the work of SetExtents.
    QVMemoryDeallocate(postscript_);
    postscript_ = text;
    size_ = size;
    return true;
}

// Starts from the default box and no pages, so whatever the text lacks keeps those values. The
// order matters: the section is cut out and the preview removed first, because page offsets are
// positions in the text that remains.
void QVEPS::SetExtents() {
    box_x_ = 0;
    box_y_ = 0;
    box_width_ = kDefaultBoxWidth;
    box_height_ = kDefaultBoxHeight;
    QVMemoryDeallocate(page_offsets_);
    page_offsets_ = nullptr;
    page_count_ = 0;
    if (postscript_ == nullptr) return;
    // A DOS binary file: only its PostScript section, when it lies within the bytes read.
    auto* bytes = reinterpret_cast<const uint8_t*>(postscript_);
    // Twelve bytes are needed to reach the two fields read here, the section's offset at byte 4
    // and its length at byte 8.
    if (size_ >= 12 && bytes[0] == 0xC5) {
        uint32_t offset = ReadLittle32(bytes + 4), length = ReadLittle32(bytes + 8);
        // Added in 64 bits: an offset of 0xFFFFFFFF with a length of 2 would wrap to 1 in 32 bits
        // and pass the test.
        if (uint64_t(offset) + length <= size_) {
            char* section = CopyText(postscript_ + offset, length);
            if (section != nullptr) {
                // From here on bytes points into a released block and must not be used again. If
                // the copy could not be made, the whole file stays as the text.
                QVMemoryDeallocate(postscript_);
                postscript_ = section;
                size_ = length;
            }
        }
    }
    // The searched strings begin with a line feed, so they match at the start of a line and not in
    // the middle of one.
    uint32_t begin = Find(postscript_, size_, 0, "\n%%BeginPreview:");
    if (begin < size_) {
        uint32_t end = Find(postscript_, size_, begin, "\n%%EndPreview");
        if (end < size_) {
            // 13 is the length of "\n%%EndPreview". With begin 100, end 400 and size 1000, after
            // is 413; 588 bytes move down, the terminating 0 among them, and the size becomes 687.
            // The line end after the closing comment stays, which keeps the neighbouring lines
            // apart.
            uint32_t after = end + 13;
            std::memmove(postscript_ + begin, postscript_ + after, size_ - after + 1);
            size_ -= after - begin;
        }
    }
    const char* const kBox = "\n%%BoundingBox:";
    uint32_t box = Find(postscript_, size_, 0, kBox);
    if (box < size_) {
        // A box given as "(atend)" has its numbers further down, so the search resumes behind that
        // word. With the match at 20 the colon is at 34, the word fills 36 to 42 and the search
        // goes on from 43. If no second box follows, the default stays.
        uint32_t colon = box + uint32_t(std::strlen(kBox)) - 1;
        if (uint64_t(colon) + 9 <= size_ && std::memcmp(postscript_ + colon + 2, "(atend)", 7) == 0)
            box = Find(postscript_, size_, colon + 9, kBox);
    }
    if (box < size_) {
        uint32_t at = box + uint32_t(std::strlen(kBox));
        double llx, lly, urx, ury;
        // The calls run from left to right and stop at the first missing number, so an incomplete
        // box is not taken in part.
        if (ReadNumber(postscript_, size_, at, llx) && ReadNumber(postscript_, size_, at, lly) &&
            ReadNumber(postscript_, size_, at, urx) && ReadNumber(postscript_, size_, at, ury)) {
            // A box the scales cannot divide by, or that 16 bits cannot hold, is not taken; it
            // is converted only once it fits, since a far-out number has no integer form.
            if (FitsBox(llx, lly, urx - llx, ury - lly)) {
                // The corners become an origin and a size: "10 20 210 320.5" gives x 10, y 20,
                // width 200 and height 300.
                box_x_ = int16_t(llx);
                box_y_ = int16_t(lly);
                box_width_ = uint16_t(int64_t(urx - llx));
                box_height_ = uint16_t(int64_t(ury - lly));
            }
        }
    }
    // The colon in the searched string keeps "%%Pages:" from counting as a page. The limit is the
    // largest value the 16-bit page_count_ holds.
    for (uint32_t at = Find(postscript_, size_, 0, "\n%%Page:"); at < size_ && page_count_ < 65535;
         at = Find(postscript_, size_, at + 1, "\n%%Page:")) {
        void* block = nullptr;
        if (!QVMemoryReallocate(page_offsets_, sizeof(uint32_t) * (page_count_ + 1u), block)) break;
        page_offsets_ = static_cast<uint32_t*>(block);
        // The extra 1 steps over the line feed, so the offset names the first percent sign of the
        // page comment.
        page_offsets_[page_count_++] = at + 1;
    }
}

// The inverse of ApplySize: the rectangle is given and the scales follow. A border thicker than
// the rectangle leaves an inner size of 0, and with it a scale of 0.
void QVEPS::ResizeScales() {
    int32_t inset = (flags_ & kQVObjectFlagShowBorder) != 0 ? border_width_ : 0;
    int32_t w = int32_t(rect_.width) - 2 * inset, h = int32_t(rect_.height) - 2 * inset;
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    if (box_width_ == 0 || box_height_ == 0) return;
    if ((flags_ & kQVEPSFlagIndependentScales) != 0) {
        x_scale_ = w * gPointsPerPixelX / box_width_;
        y_scale_ = h * gPointsPerPixelY / box_height_;
        return;
    }
    // Compares w / box_width_ with h / box_height_ without dividing, in 64 bits because two 16-bit
    // sizes can multiply to more than an int32_t holds. The tighter side decides: a 612 by 792 box
    // in 612 by 396 pixels, at one point a pixel, gets scale 0.5 from its height.
    double scale = int64_t(w) * box_height_ >= int64_t(h) * box_width_
                       ? h * gPointsPerPixelX / box_height_
                       : w * gPointsPerPixelX / box_width_;
    x_scale_ = y_scale_ = scale;
}

void QVEPS::SetRect(const QVRectangle& rectangle) {
    // Must be compared before the base class takes the new rectangle. A mere move leaves the
    // scales alone, so they do not drift through repeated rounding.
    bool resized = rectangle.width != rect_.width || rectangle.height != rect_.height;
    QVControl::SetRect(rectangle);
    if (resized) ResizeScales();
}

bool QVEPS::Import(QVStringRef name, QVIOHandle* handle) {
    if (handle == nullptr) return false;
    uint64_t length = handle->GetLength();
    // The size is kept in 32 bits and one more byte is needed for the terminating 0.
    if (length >= UINT32_MAX) return false;
    char* text = nullptr;
    void* block = nullptr;
    if (!QVMemoryAllocate(size_t(length) + 1, block)) return false;
    text = static_cast<char*>(block);
    // Reads into a new block, so a failed read leaves the object with its old text. The handle
    // stays open; closing it is up to the caller.
    if (length != 0 && QVIORead(text, uint32_t(length), handle) != kQVIOStatusOk) {
        QVMemoryDeallocate(text);
        return false;
    }
    text[length] = 0;
    QVMemoryDeallocate(postscript_);
    postscript_ = text;
    size_ = uint32_t(length);
    // For "/art/logo.eps" the last slash is at 4 and the length is 13, so 8 characters from
    // position 5 make the name "logo.eps". A name that cannot be made does not fail the import.
    uint32_t slash = 0;
    QVAutoStringRef leaf;
    bool named =
        QVStringLastIndexOfChar(name, u'/', QVStringGetLength(name), kQVStringCompareExact, slash)
            ? QVStringCopySubstring(name, {slash + 1, QVStringGetLength(name) - slash - 1},
                                    leaf.Out())
            : QVStringCopy(name, leaf.Out());
    if (named) {
        QVAutoNameRef leaf_name;
        if (QVNameCreate(leaf, leaf_name.Out())) SetName(leaf_name);
    }
    // The box has to be read before ApplySize can turn it into a rectangle at the current scales.
    SetExtents();
    ApplySize();
    return true;
}

void QVEPS::Draw(QVContext& context, const QVRectangle& dirty, bool, bool) {
    // r becomes the area inside the border, for the fill and the diagonals; the border itself is
    // drawn around the full rect_.
    QVRectangle r = rect_;
    bool border = (flags_ & kQVObjectFlagShowBorder) != 0;
    if (border) {
        int32_t inset = border_width_;
        int32_t w = int32_t(r.width) - 2 * inset, h = int32_t(r.height) - 2 * inset;
        r = {int16_t(r.x + inset), int16_t(r.y + inset), uint16_t(w < 0 ? 0 : w),
             uint16_t(h < 0 ? 0 : h)};
    }
    if ((flags_ & kQVObjectFlagOpaque) != 0) {
        SetForeground(context, 1, false, false, false);
        context.FillRect(r, false);
    }
    if ((state_ & kQVObjectStateDragging) != 0) {
        static const uint8_t kDashes[2] = {4, 4};
        context.SetLineAttributes(0, 2, 0, 0);
        context.SetForeground(QVContext::GetBlackColor());
        context.SetBackground(QVContext::GetWhiteColor());
        context.SetDashes(0, kDashes, 2);
        int16_t right = int16_t(r.x + r.width), bottom = int16_t(r.y + r.height);
        const QVLineSegment diagonals[2] = {{r.x, r.y, right, bottom}, {r.x, bottom, right, r.y}};
        context.DrawSegments(diagonals, 2);
        // The dashes, line attributes and background set for the diagonals are replaced again, so
        // that the border and focus drawing below do not inherit them.
        context.SetLineAttributes(0, 0, 0, 0);
        context.SetDashes(0, nullptr, 0);
        context.SetBackground(QVContext::GetBlackColor());
    }
    if (border) {
        if ((flags_ & kQVObjectFlagThreeD) != 0)
            Draw3DBorder(context, rect_, 2, border_width_);
        else
            DrawBorder(context, rect_, border_width_);
    }
    if ((state_ & kQVObjectStateFocused) != 0) DrawFocusBorder(context, dirty);
}

// The pressed state pairs this with MouseUp, which ignores a release without it. While it is set,
// a second button going down is refused.
bool QVEPS::MouseDown(uint16_t button) {
    if ((state_ & kQVControlStatePressed) != 0) return false;
    state_ |= kQVControlStatePressed;
    if (button == 2 || button == 3) {
        SendMessageWithNumber(gQVNameMouseDown, button);
        return true;
    }
    if (button != 1) return false;
    switch (GetEffectiveTool()) {
        case kQVToolBrowse:
            SendMessageWithNumber(gQVNameMouseDown, 1);
            return true;
        // Nothing happens on the press; the help is sent when the button comes up.
        case kQVToolHelp:
            return true;
        case kQVToolPointer:
            EditMouseDown(true);
            return true;
        default:
            return false;
    }
}

bool QVEPS::MouseUp(uint16_t button, bool release) {
    if ((state_ & kQVControlStatePressed) == 0) return false;
    state_ &= ~uint32_t(kQVControlStatePressed);
    int16_t x = GetMouseX(), y = GetMouseY();
    // The right and bottom edges count as outside: with x 10 and width 100, 109 is inside and 110
    // is away.
    bool away = release || x < rect_.x || y < rect_.y || x >= rect_.x + rect_.width ||
                y >= rect_.y + rect_.height;
    QVNameRef message = away ? gQVNameMouseRelease : gQVNameMouseUp;
    if (button == 2 || button == 3) {
        SendMessageWithNumber(message, button);
        return true;
    }
    if (button != 1) return false;
    switch (GetEffectiveTool()) {
        case kQVToolBrowse:
            SendMessageWithNumber(message, 1);
            return true;
        case kQVToolHelp:
            SendHelp();
            return true;
        case kQVToolPointer:
            EditMouseUp(true, release);
            return true;
        default:
            return false;
    }
}

// The order of the fields is the format, and Load must read them in the same order. Load does not
// expect this record's own tag, so its caller has to consume it first.
QVIOStatus QVEPS::Save(QVIOHandle* stream, uint32_t part_id, bool force_extended, uint32_t version,
                       QVStackWriteState& x_state) {
    // The flag follows what is there to write.
    SetFlags(preview_ != nullptr, kQVEPSFlagPreview);
    QV_TRY_IO(QVIOWriteUInt8(kQVRecordTagEPS, stream));
    QV_TRY_IO(QVObject::Save(stream, part_id, force_extended, version, x_state));
    QV_TRY_IO(QVIOWriteUInt32(size_, stream));
    if (size_ != 0) QV_TRY_IO(QVIOWrite(postscript_, 1, size_, stream));
    QV_TRY_IO(QVIOWriteCString(prolog_, stream, 2));
    QV_TRY_IO(QVIOWriteInt32(StoredScale(x_scale_), stream));
    // The second scale is present only under this flag; without it Load uses the first one for
    // both axes.
    if ((flags_ & kQVEPSFlagIndependentScales) != 0)
        QV_TRY_IO(QVIOWriteInt32(StoredScale(y_scale_), stream));
    QV_TRY_IO(QVIOWriteInt16(angle_, stream));
    QV_TRY_IO(QVIOWriteInt16(box_x_, stream));
    QV_TRY_IO(QVIOWriteInt16(box_y_, stream));
    QV_TRY_IO(QVIOWriteUInt16(box_width_, stream));
    QV_TRY_IO(QVIOWriteUInt16(box_height_, stream));
    if (preview_ != nullptr) QV_TRY_IO(preview_->Save(stream, part_id, false, version, x_state));
    if (version >= kPagesVersion) {
        QV_TRY_IO(QVIOWriteUInt16(current_page_, stream));
        QV_TRY_IO(QVIOWriteUInt16(page_count_, stream));
        for (uint32_t i = 0; i < page_count_; ++i)
            QV_TRY_IO(QVIOWriteUInt32(page_offsets_[i], stream));
    }
    return SavePropertySets(stream, version);
}

QVIOStatus QVEPS::SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                   uint32_t version) {
    return SaveExtendedDataNoClassBlock(stream, part_id, version);
}

QVIOStatus QVEPS::LoadExtendedData(QVObjectInputStream& stream, uint32_t version, uint32_t length) {
    return LoadExtendedDataNoClassBlock(stream, version, length);
}

// Fields are filled as they are read, so an error leaves the object partly loaded. Sizes and
// counts are set only after their data has arrived, which keeps it consistent enough to be
// destroyed.
QVIOStatus QVEPS::Load(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    QV_TRY_IO(QVObject::Load(stream, version, x_state));
    FreeData();
    uint32_t size = 0;
    QV_TRY_IO(QVIOReadUInt32(size, stream));
    // The text must be in the record before room is made for it.
    uint64_t left = stream->GetLength() > stream->Tell() ? stream->GetLength() - stream->Tell() : 0;
    if (size > left || size == UINT32_MAX) return kQVIOStatusError;
    void* block = nullptr;
    if (!QVMemoryAllocate(size_t(size) + 1, block)) return kQVIOStatusError;
    postscript_ = static_cast<char*>(block);
    postscript_[size] = 0;
    if (size != 0) QV_TRY_IO(QVIORead(postscript_, size, stream));
    size_ = size;
    QV_TRY_IO(QVIOReadCString(prolog_, stream, 2, false));
    int32_t scale = 0;
    QV_TRY_IO(QVIOReadInt32(scale, stream));
    // Both scales take this value first; a second one follows in the record only when the flag
    // says so.
    x_scale_ = y_scale_ = scale / 65535.0;
    if ((flags_ & kQVEPSFlagIndependentScales) != 0) {
        QV_TRY_IO(QVIOReadInt32(scale, stream));
        y_scale_ = scale / 65535.0;
    }
    QV_TRY_IO(QVIOReadInt16(angle_, stream));
    QV_TRY_IO(QVIOReadInt16(box_x_, stream));
    QV_TRY_IO(QVIOReadInt16(box_y_, stream));
    QV_TRY_IO(QVIOReadUInt16(box_width_, stream));
    QV_TRY_IO(QVIOReadUInt16(box_height_, stream));
    // The scales divide by the box: one of no size is the default one.
    if (box_width_ == 0 || box_height_ == 0) {
        box_width_ = kDefaultBoxWidth;
        box_height_ = kDefaultBoxHeight;
    }
    // The flag belongs to the common part of the record, which was loaded first.
    if ((flags_ & kQVEPSFlagPreview) != 0) {
        SetPreview(nullptr);
        auto* image = new (std::nothrow) QVImage;
        if (image == nullptr) return kQVIOStatusError;
        // The object owns the image before its record is read, so the error returns below do not
        // leak it.
        SetPreview(image);
        uint8_t tag = 0;
        QV_TRY_IO(QVIOReadUInt8(tag, stream));
        if (tag != kQVRecordTagImage) return kQVIOStatusError;
        QV_TRY_IO(image->Load(stream, version, x_state));
    }
    if (version >= kPagesVersion) {
        QV_TRY_IO(QVIOReadUInt16(current_page_, stream));
        uint16_t count = 0;
        QV_TRY_IO(QVIOReadUInt16(count, stream));
        // Measured again because the stream has moved on since the text. The count is checked
        // against it before memory is asked for.
        left = stream->GetLength() > stream->Tell() ? stream->GetLength() - stream->Tell() : 0;
        if (uint64_t(count) * 4 > left) return kQVIOStatusError;
        if (count != 0) {
            if (!QVMemoryAllocate(sizeof(uint32_t) * count, block)) return kQVIOStatusError;
            page_offsets_ = static_cast<uint32_t*>(block);
            for (uint32_t i = 0; i < count; ++i) {
                QV_TRY_IO(QVIOReadUInt32(page_offsets_[i], stream));
                // Raised with each offset read, so that a failing read leaves no unread entry
                // within the count.
                page_count_ = uint16_t(i + 1);
            }
        }
    }
    return LoadPropertySets(stream, version, x_state);
}

// Ties the record tag to a maker of default objects; it returns null when memory runs out.
void QVEPSRegisterRecordClass() {
    QVObjectRecordRegisterClass(QVObjectRecordClass{
        kQVRecordTagEPS, []() -> QVControl* { return new (std::nothrow) QVEPS; }, nullptr, 0});
}
