// Runs: their attributes, style equality, splitting and their stack-file record.
#include "engine/text/block.h"

#include <new>

#include "engine/exec/engine_settings.h"
#include "engine/objects/font.h"
#include "engine/objects/font_table.h"
#include "engine/objects/image_base.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_stream.h"
#include "engine/objects/record_state.h"
#include "engine/objects/redraw.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/text_style.h"
#include "engine/objects/visitor.h"
#include "engine/script/object_handle.h"
#include "engine/text/field.h"
#include "engine/text/paragraph.h"
#include "foundation/assert.h"
#include "foundation/auto_ref.h"
#include "foundation/number.h"

namespace {

// From this version on, a run with metadata is written as an extended record; for an older target
// the metadata is left out.
constexpr uint32_t kExtendedVersion = 5500;
// From this version on, strings are stored as UTF-8 and the unicode flag is set on each stored
// run. Below it, the flag is cleared for a run whose paragraph is native.
constexpr uint32_t kUnicodeVersion = 7000;
// From this version on, a run's index and size take 32 bits each instead of 16.
constexpr uint32_t kWideOffsetVersion = 8100;
constexpr uint8_t kTagBlock = 13;
// The extended record carries its own length after the tag, which lets Load check it against the
// stream and skip what follows the strings it knows.
constexpr uint8_t kTagExtendedBlock = 27;

// Clearing the caller's pointer along with the release means a second call, or a destructor
// running later, does not release the same string twice.
void ReleaseString(QVStringRef& x_string) {
    if (x_string != nullptr) QVValueRelease(x_string);
    x_string = nullptr;
}

// One reference to the interned form of a non-empty string; none for an empty one.
bool Intern(QVStringRef string, QVStringRef& r_interned) {
    // The result is cleared first, so the caller can tell the three outcomes apart: false is a
    // failure, true with null means no string, and true with a pointer hands over one reference to
    // release.
    r_interned = nullptr;
    if (string == nullptr || QVStringIsEmpty(string)) return true;
    QVValueRef unique = nullptr;
    if (!QVValueInter(string, unique)) return false;
    r_interned = static_cast<QVStringRef>(unique);
    return true;
}

// Full 16-bit channels are compared, so two colours that differ only in their low bytes are
// different styles, although PackColor would give them the same value.
bool SameColor(const QVColor* a, const QVColor* b) {
    return a->red == b->red && a->green == b->green && a->blue == b->blue;
}

// Only the high byte of each channel is kept, under an opaque alpha byte. A red of 0x1234 packs as
// 0x12 and the 0x34 is lost.
uint32_t PackColor(const QVColor& color) {
    return 0xFF000000u | uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 |
           uint32_t(color.blue >> 8);
}

QVColor UnpackColor(uint32_t packed) {
    // Multiplying by 0x101 repeats the byte in both halves, so the ends of the range survive the
    // round trip: 0xFF gives 0xFFFF and 0 gives 0. A red of 0x1234 packed as 0x12 comes back as
    // 0x1212.
    auto channel = [](uint32_t byte) { return uint16_t((byte & 0xFF) * 0x101); };
    return QVColor{channel(packed >> 16), channel(packed >> 8), channel(packed)};
}

// The bytes a stored string takes: a 2-byte length, the native bytes and a zero before 7000
// (nothing but the length for the empty string); else a compact length and UTF-8.
uint32_t StoredStringSize(QVStringRef string, uint32_t version) {
    // A missing string is measured as the empty one, so a caller may pass null.
    if (string == nullptr) string = kQVEmptyString;
    if (version < kUnicodeVersion) {
        uint32_t length = QVStringGetLength(string);
        // Three characters take 2 + 3 + 1 = 6 bytes. The cap of 65534 leaves room for the closing
        // zero within what a 2-byte length can count, 65535.
        return length == 0 ? 2 : 3 + (length > 65534 ? 65534 : length);
    }
    uint32_t bytes = QVObjectOutputStream::MeasureString(string, true) - 4;
    // The compact length takes 2 bytes up to 16383 bytes of text and 4 from 16384 on, so those two
    // texts take 16385 and 16388 bytes.
    return bytes + (bytes < 0x4000 ? 2 : 4);
}

// The same version test as in StoredStringSize picks the encoding. The two must agree, because
// Save writes a record length computed from the sizes before it writes the strings.
QVIOStatus WriteStoredString(QVStringRef string, QVIOHandle* stream, uint32_t version) {
    return QVIOWriteString(string, stream, version >= kUnicodeVersion, 2);
}

}  // namespace

// The record owns its colours and one reference to each string and to the font name. The image
// pointer is not closed here, so CloseImage has to run before the record goes.
QVBlockAttributes::~QVBlockAttributes() {
    delete text_color;
    delete background_color;
    ReleaseString(link_text);
    ReleaseString(image_source);
    ReleaseString(metadata);
    if (font_name != nullptr) QVValueRelease(font_name);
}

QVBlock::QVBlock() = default;

// The copy gets its own colour records and its own references to the strings. The font, the open
// count and the resolved image are not taken over, so the copy starts closed and has to be opened
// by itself.
QVBlock::QVBlock(const QVBlock& other)
    : QVBlockBase(other),
      paragraph_(other.paragraph_),
      flags_(other.flags_),
      index_(other.index_),
      size_(other.size_),
      level_(other.level_) {
    // A copy short of memory lacks the attributes it could not take: Split compares flags.
    if (other.attributes_ == nullptr) return;
    // The attribute bits have to go when there is no record, since the getters follow attributes_
    // as soon as a bit is set.
    if (!EnsureAttributes()) {
        flags_ &= ~kQVBlockAttributeFlags;
        return;
    }
    const QVBlockAttributes& from = *other.attributes_;
    if (from.text_color != nullptr)
        attributes_->text_color = new (std::nothrow) QVColor(*from.text_color);
    if (from.background_color != nullptr)
        attributes_->background_color = new (std::nothrow) QVColor(*from.background_color);
    auto retain = [](QVStringRef string) {
        return string == nullptr ? nullptr : static_cast<QVStringRef>(QVValueRetain(string));
    };
    attributes_->link_text = retain(from.link_text);
    attributes_->image_source = retain(from.image_source);
    attributes_->metadata = retain(from.metadata);
    attributes_->font_name =
        from.font_name == nullptr ? nullptr : static_cast<QVNameRef>(QVValueRetain(from.font_name));
    attributes_->size = from.size;
    attributes_->style = from.style;
    attributes_->shift = from.shift;
    // A colour record that could not be made drops its attribute.
    if (from.text_color != nullptr && attributes_->text_color == nullptr)
        flags_ &= ~kQVBlockFlagTextColor;
    // A set colour bit promises a colour to dereference, so the bit cannot outlive a failed
    // allocation.
    if (from.background_color != nullptr && attributes_->background_color == nullptr)
        flags_ &= ~kQVBlockFlagBackgroundColor;
}

QVBlock::~QVBlock() {
    // The image pointer lives in the attribute record, so the image is closed before
    // FreeAttributes deletes that record.
    if (open_count_ > 0) CloseImage();
    if (font_ != nullptr) QVFontRelease(font_);
    FreeAttributes();
}

// ---- Image runs -------------------------------------------------------------------------------

void QVBlock::ResolveImage() {
    // A non-null source also proves that attributes_ exists, which the third test below relies on.
    // An image already resolved is kept, so it is not opened a second time.
    QVStringRef source = GetImageSource();
    QVField* field = paragraph_ == nullptr ? nullptr : paragraph_->GetParent();
    if (source == nullptr || field == nullptr || attributes_->image != nullptr) return;
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(field->GetStackHandle());
    QVStackBase* as_stack = QVAsStack(stack.Get());
    if (as_stack == nullptr) return;
    QVImageBase* image = nullptr;
    // The source is tried as an image id first and as a name second. A source of "1004" finds the
    // image with that id, and if there is none, an image named "1004"; a source of "0" or "logo"
    // goes straight to the name.
    QVAutoNumberRef number;
    if (QVNumberParse(source, number.Out()) && QVNumberIsInteger(number) &&
        QVNumberFetchAsInteger(number) > 0)
        image = QVAsImage(as_stack->ResolveImageById(uint32_t(QVNumberFetchAsInteger(number))));
    if (image == nullptr) image = QVAsImage(as_stack->FindObjectByName(kQVObjectKindImage, source));
    if (image == nullptr) return;
    // A hidden image is buffered while the run opens it, so that the run can show it.
    bool buffered = gQVBufferHiddenImages;
    // The setting is global, so the old value is put back right after Open and other images are
    // not affected.
    gQVBufferHiddenImages = true;
    (void)image->Open();
    gQVBufferHiddenImages = buffered;
    // A change to the image, or its going, reaches the runs through the field.
    image->AddReferrer(field);
    attributes_->image = image;
}

// Returns whether the run shows this image, also when clear is false, so a caller can ask without
// changing anything. Unlike CloseImage, it does not call Close on the image.
bool QVBlock::ForgetImage(QVObject* image, bool clear) {
    bool shows = image != nullptr && GetResolvedImage() == image;
    if (shows && clear) attributes_->image = nullptr;
    return shows;
}

void QVBlock::CloseImage() {
    QVObject* image = GetResolvedImage();
    if (image == nullptr) return;
    // The pointer is dropped before Close, so code that Close may set off already finds the run
    // without an image.
    attributes_->image = nullptr;
    image->Close();
}

// ---- Opening, fonts and widths ----------------------------------------------------------------

bool QVBlock::ResolveFont(QVFont* field_font) {
    // The new font is held in a local until it is known to exist, so a failure leaves font_ as it
    // was.
    QVFont* resolved = nullptr;
    // A run with no font, size or style of its own shares the field's font and takes a reference
    // to it; with no field font it ends up with none.
    if ((flags_ & kQVBlockFontFlags) == 0) {
        resolved = field_font == nullptr ? nullptr : QVFontRetain(field_font);
    } else {
        // Values are laid over each other from weakest to strongest: the defaults, then the
        // field's, then the run's own. A run that sets only size 18 gets 18 with the field's name
        // and style. The field is not asked when the run sets all three.
        QVNameRef name = QVFontTableDefaultName();
        uint16_t size = kQVFontTableDefaultSize, style = kQVTextStylePlain;
        QVField* field = paragraph_ == nullptr ? nullptr : paragraph_->GetParent();
        if (field != nullptr && (flags_ & kQVBlockFontFlags) != kQVBlockFontFlags)
            field->GetEffectiveTextAttributes(name, size, style);
        GetTextFont(name);
        GetTextSize(size);
        GetTextStyle(style);
        // The run's own font has to be a printer font whenever the field's is, so that both are
        // measured for the same device.
        uint32_t font_flags = QVFontFlagsFromTextStyle(style);
        if (field_font != nullptr && QVFontIsPrinterFont(field_font))
            font_flags |= kQVFontFlagPrinter;
        if (!QVFontCreate(name, font_flags, size, resolved)) return false;
    }
    // The old font is released only after the new reference is taken, so a font that is both old
    // and new does not lose its last reference in between.
    if (font_ != nullptr) QVFontRelease(font_);
    font_ = resolved;
    return true;
}

bool QVBlock::RecomputeFont(QVFont* field_font, bool& r_changed) {
    // The extra reference keeps the old font alive during the comparison. Without it, a new font
    // could be created at the freed address and pass for the old one.
    QVFont* old = font_ == nullptr ? nullptr : QVFontRetain(font_);
    bool resolved = ResolveFont(field_font);
    r_changed = resolved && font_ != old;
    if (old != nullptr) QVFontRelease(old);
    // The cached width belongs to the old font, so it is dropped only when the font really
    // changed.
    if (r_changed) width_ = 0;
    return resolved;
}

bool QVBlock::Open(QVFont* field_font) {
    // Opens are counted and only the first one does the work. A font failure returns before the
    // count goes up, so a failed Open must not be matched by a Close.
    if (open_count_ == 0) {
        if (!ResolveFont(field_font)) return false;
        width_ = 0;
        ResolveImage();
    }
    ++open_count_;
    return true;
}

void QVBlock::Close() {
    // A Close without an Open is ignored, so the count cannot wrap below zero. The image and the
    // font go with the last Close.
    if (open_count_ == 0) return;
    if (--open_count_ != 0) return;
    CloseImage();
    if (font_ != nullptr) QVFontRelease(font_);
    font_ = nullptr;
}

// The offset counts from the start of the paragraph, not of the run. The result is 0 for an empty
// range, for a run without font or paragraph, and when the text cannot be copied.
float QVBlock::MeasureRange(int32_t offset, int32_t length) const {
    // An image run measures as its image.
    if (QVObject* image = GetResolvedImage(); image != nullptr && length > 0)
        return float(static_cast<QVControl*>(image)->GetRect().width);
    if (length <= 0 || font_ == nullptr || paragraph_ == nullptr) return 0;
    QVStringRef text = paragraph_->GetText();
    auto unit = [&](int32_t at) { return QVStringGetCharAtIndex(text, uint32_t(at)); };
    // A closing line break takes no width, nor does a tab just before it or at the end. "ab", a
    // tab and character 11 measure as "ab". At most one of each is taken off.
    if (unit(offset + length - 1) == 11 || unit(offset + length - 1) == 0x2028) --length;
    if (length > 0 && unit(offset + length - 1) == '\t') --length;
    // The range may have held nothing but the break or the tab.
    if (length <= 0) return 0;
    QVAutoRef<QVStringRef> piece;
    if (!QVStringCopySubstring(text, QVRange{uint32_t(offset), uint32_t(length)}, piece.Out()))
        return 0;
    QVField* field = paragraph_->GetParent();
    // The stack's device transform is used where there is a field, so widths match what is drawn
    // on that device.
    QVGAffineTransform transform = field != nullptr ? QVStackDeviceTransform(QVRedrawStackOf(field))
                                                    : QVGAffineTransformMakeIdentity();
    return QVFontMeasureTextFloat(font_, piece, transform);
}

float QVBlock::GetWidth(bool printing) {
    // Printing measures afresh and neither reads nor fills the cache, so the printed and the
    // screen width cannot be mixed up.
    if (printing) return MeasureRange(index_, size_);
    // Zero stands for not measured yet. A run that really is 0 wide is therefore measured again on
    // each call, and a failed measurement is retried.
    if (width_ == 0) width_ = MeasureRange(index_, size_);
    return width_;
}

// A positive shift lowers the run: it takes from the ascent here and adds to the descent in
// GetDescent. The font is read directly, so a text run has to be open.
float QVBlock::GetAscent() const {
    int16_t shift = 0;
    // GetTextShift leaves this 0 untouched when the run has no shift.
    GetTextShift(shift);
    // An image stands on the baseline with two pixels above it.
    if (QVObject* image = GetResolvedImage(); image != nullptr) {
        // An image 20 high with a shift of 5 has 15 above the baseline and an ascent of 17. With a
        // shift of 25 the value is -5, and the ascent stops at 0 instead of going negative.
        int32_t above = int32_t(static_cast<QVControl*>(image)->GetRect().height) - shift;
        return above < -2 ? 0 : float(above + 2);
    }
    float ascent = QVFontGetAscent(font_) - shift;
    return ascent < 0 ? 0 : ascent;
}

float QVBlock::GetDescent() const {
    int16_t shift = 0;
    GetTextShift(shift);
    // The image stands on the baseline, so it has a descent only when a positive shift pushes it
    // below.
    if (GetResolvedImage() != nullptr) return shift < 0 ? 0 : float(shift);
    float descent = QVFontGetDescent(font_) + shift;
    return descent < 0 ? 0 : descent;
}

float QVBlock::GetLeading() const {
    if (GetResolvedImage() != nullptr) return 2;
    return QVFontGetLeading(font_);
}

// Moves x_offset one character on and returns the run that holds the new offset, or null at the
// end of the paragraph. The runs form a ring, so coming back to the first one means there are no
// more.
QVBlock* QVBlock::NextNonEmpty(int32_t& x_offset) {
    QV_ASSERT(paragraph_ != nullptr);
    QVBlock* first = paragraph_->GetBlocks();
    QVBlock* block = this;
    // With runs at 0-2, 2-2 and 2-4, a call on the first with offset 2 skips the empty run here,
    // lands on the third and then moves the offset to 3.
    if (x_offset >= GetEnd()) {
        do {
            block = block->Next();
            if (block == first) return nullptr;
        } while (block->GetSize() == 0);
    }
    x_offset = paragraph_->NextCharacter(x_offset);
    // The step may leave the run. In the same example, offset 1 becomes 2, and both the first and
    // the empty run end at 2, so the third is returned. If the runs give out here, null is
    // returned with x_offset already moved.
    while (x_offset >= block->GetEnd()) {
        block = block->Next();
        if (block == first) return nullptr;
    }
    return block;
}

// The mirror of NextNonEmpty: it steps one codepoint back, then walks back to the non-empty run
// that starts at or before the new offset. At offset 0 it returns null and leaves x_offset alone.
QVBlock* QVBlock::PreviousNonEmpty(int32_t& x_offset) {
    QV_ASSERT(paragraph_ != nullptr);
    if (x_offset <= 0) return nullptr;
    x_offset = paragraph_->PreviousCodepoint(x_offset);
    QVBlock* first = paragraph_->GetBlocks();
    QVBlock* block = this;
    while (block->GetSize() == 0 || block->GetIndex() > x_offset) {
        if (block == first) return nullptr;
        block = block->Prev();
    }
    return block;
}

// Makes the record on first use, so a run without attributes costs no allocation. Setters call it
// before raising a flag, which keeps the rule that an attribute bit implies a record.
bool QVBlock::EnsureAttributes() {
    if (attributes_ != nullptr) return true;
    attributes_ = new (std::nothrow) QVBlockAttributes;
    return attributes_ != nullptr;
}

void QVBlock::FreeAttributes() {
    delete attributes_;
    attributes_ = nullptr;
    // The bits are cleared with the record, or the getters would follow a null pointer.
    flags_ &= ~kQVBlockAttributeFlags;
}

void QVBlock::FreeAttributesIfUnused() {
    if ((flags_ & kQVBlockAttributeFlags) == 0) FreeAttributes();
}

// ---- Range ------------------------------------------------------------------------------------

void QVBlock::SetRange(int32_t index, int32_t size) {
    index_ = index;
    size_ = size;
    width_ = 0;
    if (size == 0 && IsImage()) FreeAttributes();
}

void QVBlock::MoveRange(int32_t delta_index, int32_t delta_size) {
    index_ += delta_index;
    size_ += delta_size;
    // A run that only moves keeps its text, and so its width; this is the case for runs behind an
    // edit elsewhere in the paragraph.
    if (delta_size == 0) return;
    width_ = 0;
    if (size_ == 0 && IsImage()) FreeAttributes();
}

// Cuts the run at a paragraph offset: index 10 and size 8 split at 13 leave 10 with size 3 here
// and give 13 with size 5 to a new run behind it. Either half may be empty. This run changes only
// after all that can fail is done.
bool QVBlock::Split(int32_t at) {
    QV_ASSERT(at >= index_ && at <= GetEnd());
    QVBlock* copy = new (std::nothrow) QVBlock(*this);
    if (copy == nullptr) return false;
    // The copy constructor cannot report a failure, so a missing record or a dropped flag is what
    // shows it. The test comes before SetRange, which may rightly strip the attributes of an empty
    // image run and would look like a failed copy.
    if ((attributes_ == nullptr) != (copy->attributes_ == nullptr) ||
        (flags_ ^ copy->flags_) != 0) {
        delete copy;
        return false;
    }
    // GetEnd still gives the old end here, so this has to come before size_ is cut below.
    copy->SetRange(at, GetEnd() - at);
    // A copy starts closed, so it is opened when its source is open and then has a font and can be
    // measured.
    if (open_count_ > 0) {
        QVField* field = paragraph_ == nullptr ? nullptr : paragraph_->GetParent();
        if (!copy->Open(field == nullptr ? nullptr : field->GetFont())) {
            delete copy;
            return false;
        }
    }
    size_ = at - index_;
    width_ = 0;
    QVRingListInsertAfter(this, copy);
    return true;
}

// ---- Style ------------------------------------------------------------------------------------

bool QVBlock::SameStyleAs(const QVBlock& other, bool ignore_marks) const {
    uint32_t mask = ignore_marks ? kQVBlockStyleMaskIgnoringMarks : kQVBlockStyleMask;
    if (((flags_ ^ other.flags_) & mask) != 0) return false;
    if (IsImage() || other.IsImage()) return false;
    // Equal masked flags with no attribute bit leave nothing in the records to compare.
    if ((flags_ & kQVBlockAttributeFlags) == 0) return level_ == other.level_;
    // The masked flags are equal and an attribute bit is set, so the checks below read a field
    // only where both runs have it.
    const QVBlockAttributes& a = *attributes_;
    const QVBlockAttributes& b = *other.attributes_;
    if (HasFlag(kQVBlockFlagTextFont) && a.font_name != b.font_name) return false;
    if (HasFlag(kQVBlockFlagTextStyle) && a.style != b.style) return false;
    if (HasFlag(kQVBlockFlagTextSize) && a.size != b.size) return false;
    // Comparing pointers is enough because SetString stores interned strings: equal texts are one
    // object.
    if (HasFlag(kQVBlockFlagLinkText) && a.link_text != b.link_text) return false;
    if (HasFlag(kQVBlockFlagMetadata) && GetMetadata() != other.GetMetadata()) return false;
    if (HasFlag(kQVBlockFlagTextColor) && !SameColor(a.text_color, b.text_color)) return false;
    if (HasFlag(kQVBlockFlagBackgroundColor) && !SameColor(a.background_color, b.background_color))
        return false;
    if (HasFlag(kQVBlockFlagTextShift) && a.shift != b.shift) return false;
    return level_ == other.level_;
}

bool QVBlock::GetTextFont(QVNameRef& r_name) const {
    if (!HasFlag(kQVBlockFlagTextFont)) return false;
    // The name is lent without a new reference. It stays valid only as long as the run holds it,
    // so a caller that keeps it must retain it.
    r_name = attributes_->font_name;
    return true;
}

bool QVBlock::GetTextSize(uint16_t& r_size) const {
    if (!HasFlag(kQVBlockFlagTextSize)) return false;
    r_size = attributes_->size;
    return true;
}

bool QVBlock::GetTextStyle(uint16_t& r_style) const {
    if (!HasFlag(kQVBlockFlagTextStyle)) return false;
    r_style = attributes_->style;
    return true;
}

bool QVBlock::GetTextColor(QVColor& r_color) const {
    if (!HasFlag(kQVBlockFlagTextColor)) return false;
    r_color = *attributes_->text_color;
    return true;
}

bool QVBlock::GetBackgroundColor(QVColor& r_color) const {
    if (!HasFlag(kQVBlockFlagBackgroundColor)) return false;
    r_color = *attributes_->background_color;
    return true;
}

bool QVBlock::GetTextShift(int16_t& r_shift) const {
    if (!HasFlag(kQVBlockFlagTextShift)) return false;
    r_shift = attributes_->shift;
    return true;
}

QVStringRef QVBlock::GetLinkText() const {
    return HasFlag(kQVBlockFlagLinkText) ? attributes_->link_text : nullptr;
}

QVStringRef QVBlock::GetImageSource() const {
    return HasFlag(kQVBlockFlagImageSource) ? attributes_->image_source : nullptr;
}

QVStringRef QVBlock::GetMetadata() const {
    // Absent metadata reads as the empty string and not as null, unlike link text and image
    // source.
    return HasFlag(kQVBlockFlagMetadata) ? attributes_->metadata : kQVEmptyString;
}

// Null, an empty name and a name that starts with a comma all remove the attribute. "Serif,Bold"
// is stored as "Serif".
bool QVBlock::SetTextFont(QVNameRef name) {
    // A stored name ends at its first comma, so a run holds only what comes before it: two
    // names that differ after it would store alike and merge on reading.
    QVAutoRef<QVNameRef> cut;
    uint32_t comma;
    if (name != nullptr &&
        QVStringFirstIndexOfChar(QVNameGetString(name), u',', 0, kQVStringCompareExact, comma)) {
        QVAutoStringRef prefix;
        if (!QVStringCopySubstring(QVNameGetString(name), {0, comma}, prefix.Out()) ||
            !QVNameCreate(prefix, cut.Out()))
            return false;
        name = cut.Get();
    }
    if (name == nullptr || QVStringIsEmpty(QVNameGetString(name))) {
        if (attributes_ != nullptr && attributes_->font_name != nullptr)
            QVValueRelease(attributes_->font_name);
        if (attributes_ != nullptr) attributes_->font_name = nullptr;
        flags_ &= ~kQVBlockFlagTextFont;
        return true;
    }
    if (!EnsureAttributes()) return false;
    // The new name is retained before the old one is released, since both may be the same object.
    // The run needs this reference of its own because cut gives up its reference on return.
    QVValueRetain(name);
    if (attributes_->font_name != nullptr) QVValueRelease(attributes_->font_name);
    attributes_->font_name = name;
    flags_ |= kQVBlockFlagTextFont;
    return true;
}

bool QVBlock::SetTextSize(uint16_t size) {
    // Size 0 means no size of its own. Only the flag goes; the old number stays in the record,
    // which is harmless because readers test the flag first.
    if (size == 0) {
        flags_ &= ~kQVBlockFlagTextSize;
        return true;
    }
    if (!EnsureAttributes()) return false;
    attributes_->size = size;
    flags_ |= kQVBlockFlagTextSize;
    return true;
}

// Zero is a real style, so absence needs its own parameter here, where size and shift use 0 for
// it.
bool QVBlock::SetTextStyle(uint16_t style, bool present) {
    if (!present) {
        flags_ &= ~kQVBlockFlagTextStyle;
        return true;
    }
    if (!EnsureAttributes()) return false;
    attributes_->style = style;
    flags_ |= kQVBlockFlagTextStyle;
    return true;
}

// Shared by both colours: slot picks the field of the record and flag the bit that belongs to it.
// Null removes the colour.
bool QVBlock::SetColor(QVColor* QVBlockAttributes::*slot, uint32_t flag, const QVColor* color) {
    if (color == nullptr) {
        if (attributes_ != nullptr) {
            delete (attributes_->*slot);
            attributes_->*slot = nullptr;
        }
        flags_ &= ~flag;
        return true;
    }
    if (!EnsureAttributes()) return false;
    // An existing colour record is overwritten in place. A new one is needed only when the slot is
    // empty, and the flag goes up last, so a failed allocation leaves it clear.
    if (attributes_->*slot == nullptr) {
        attributes_->*slot = new (std::nothrow) QVColor();
        if (attributes_->*slot == nullptr) return false;
    }
    *(attributes_->*slot) = *color;
    flags_ |= flag;
    return true;
}

bool QVBlock::SetTextColor(const QVColor* color) {
    return SetColor(&QVBlockAttributes::text_color, kQVBlockFlagTextColor, color);
}

bool QVBlock::SetBackgroundColor(const QVColor* color) {
    return SetColor(&QVBlockAttributes::background_color, kQVBlockFlagBackgroundColor, color);
}

bool QVBlock::SetTextShift(int16_t shift) {
    if (shift == 0) {
        flags_ &= ~kQVBlockFlagTextShift;
        return true;
    }
    if (!EnsureAttributes()) return false;
    attributes_->shift = shift;
    flags_ |= kQVBlockFlagTextShift;
    return true;
}

bool QVBlock::SetString(QVStringRef QVBlockAttributes::*slot, uint32_t flag, QVStringRef value) {
    // Interning comes first, so a failure leaves the run as it was. The reference it returns
    // passes to the slot below, or is released if there is no record to hold it.
    QVStringRef interned = nullptr;
    if (!Intern(value, interned)) return false;
    if (interned == nullptr) {
        if (attributes_ != nullptr) ReleaseString(attributes_->*slot);
        flags_ &= ~flag;
        return true;
    }
    if (!EnsureAttributes()) {
        QVValueRelease(interned);
        return false;
    }
    // Setting the same text again works: the interned string then has two references, and this
    // gives up the older one.
    ReleaseString(attributes_->*slot);
    attributes_->*slot = interned;
    flags_ |= flag;
    return true;
}

bool QVBlock::SetLinkText(QVStringRef text) {
    return SetString(&QVBlockAttributes::link_text, kQVBlockFlagLinkText, text);
}

bool QVBlock::SetImageSource(QVStringRef source) {
    return SetString(&QVBlockAttributes::image_source, kQVBlockFlagImageSource, source);
}

bool QVBlock::SetMetadata(QVStringRef metadata) {
    return SetString(&QVBlockAttributes::metadata, kQVBlockFlagMetadata, metadata);
}

// The strings and the name are taken from the getters as the run's own pointers, so the set is
// best used while the run is unchanged. Colours are reduced to 8 bits a channel.
void QVBlock::ExportAttributes(QVCharacterAttributeSet& r_set) const {
    r_set = QVCharacterAttributeSet();
    QVColor color;
    if (GetTextColor(color)) {
        r_set.present |= kQVCharacterAttributeTextColor;
        r_set.text_color = PackColor(color);
    }
    if (GetBackgroundColor(color)) {
        r_set.present |= kQVCharacterAttributeBackgroundColor;
        r_set.background_color = PackColor(color);
    }
    if ((r_set.link_text = GetLinkText()) != nullptr)
        r_set.present |= kQVCharacterAttributeLinkText;
    if ((r_set.image_source = GetImageSource()) != nullptr)
        r_set.present |= kQVCharacterAttributeImageSource;
    if (HasFlag(kQVBlockFlagMetadata)) {
        r_set.present |= kQVCharacterAttributeMetadata;
        r_set.metadata = GetMetadata();
    }
    if (GetTextFont(r_set.text_font)) r_set.present |= kQVCharacterAttributeTextFont;
    if (GetTextStyle(r_set.text_style)) r_set.present |= kQVCharacterAttributeTextStyle;
    if (GetTextSize(r_set.text_size)) r_set.present |= kQVCharacterAttributeTextSize;
    // The shift has its bit in the second presence word, present2, not in present.
    if (GetTextShift(r_set.text_shift)) r_set.present2 |= kQVCharacterAttributeTextShift;
}

// Adds to what the run already has: an attribute absent from the set is left alone, not removed.
// The first failure ends the work with the earlier attributes already applied.
bool QVBlock::ImportAttributes(const QVCharacterAttributeSet& set) {
    if ((set.present & kQVCharacterAttributeTextColor) != 0) {
        QVColor color = UnpackColor(set.text_color);
        if (!SetTextColor(&color)) return false;
    }
    if ((set.present & kQVCharacterAttributeBackgroundColor) != 0) {
        QVColor color = UnpackColor(set.background_color);
        if (!SetBackgroundColor(&color)) return false;
    }
    if ((set.present & kQVCharacterAttributeLinkText) != 0 && !SetLinkText(set.link_text))
        return false;
    if ((set.present & kQVCharacterAttributeImageSource) != 0 && !SetImageSource(set.image_source))
        return false;
    if ((set.present & kQVCharacterAttributeMetadata) != 0 && !SetMetadata(set.metadata))
        return false;
    if ((set.present & kQVCharacterAttributeTextFont) != 0 && !SetTextFont(set.text_font))
        return false;
    if ((set.present & kQVCharacterAttributeTextStyle) != 0 && !SetTextStyle(set.text_style, true))
        return false;
    if ((set.present & kQVCharacterAttributeTextSize) != 0 && !SetTextSize(set.text_size))
        return false;
    if ((set.present2 & kQVCharacterAttributeTextShift) != 0 && !SetTextShift(set.text_shift))
        return false;
    return true;
}

// ---- Text -------------------------------------------------------------------------------------

uint32_t QVBlock::GetCodepointAt(int32_t offset) const {
    QV_ASSERT(paragraph_ != nullptr);
    return QVStringGetCodepointAtIndex(paragraph_->GetText(), uint32_t(index_ + offset));
}

bool QVBlock::FindLineSeparator(int32_t& r_offset) const {
    QV_ASSERT(paragraph_ != nullptr);
    QVStringRef text = paragraph_->GetText();
    for (int32_t i = index_; i < GetEnd(); ++i) {
        if (QVStringGetCharAtIndex(text, uint32_t(i)) == 11) {
            // The result is a paragraph offset just behind the separator, ready to split at. In a
            // run that starts at 5 with character 11 at 7, it is 8. Without a separator r_offset
            // is left untouched.
            r_offset = i + 1;
            return true;
        }
    }
    return false;
}

// ---- Stored record ----------------------------------------------------------------------------

void QVBlock::GetEffectiveFont(QVNameRef& r_name, uint16_t& r_size, uint16_t& r_style) const {
    QVField* field = paragraph_ == nullptr ? nullptr : paragraph_->GetParent();
    if (field != nullptr) {
        field->GetEffectiveTextAttributes(r_name, r_size, r_style);
    } else {
        // A paragraph of no field (a container's) stores the defaults of a stack.
        r_name = QVFontTableDefaultName();
        r_size = kQVFontTableDefaultSize;
        r_style = kQVFontTableDefaultStyle;
    }
    // Each getter writes only if the run has that attribute, so the field's or default values
    // stand for the rest.
    GetTextFont(r_name);
    GetTextSize(r_size);
    GetTextStyle(r_style);
}

bool QVBlock::GetRecordFont(QVNameRef& r_name, uint16_t& r_size, uint16_t& r_style) const {
    // Every record but the oldest native one names a font: the table holds it whichever.
    GetEffectiveFont(r_name, r_size, r_style);
    return true;
}

// Computes the flags as they go into the file, for both the size functions and Save, so that the
// sizes follow what is written.
uint32_t QVBlock::StoredFlags(uint32_t version, bool extended) const {
    uint32_t flags = flags_ & ~(kQVBlockFlagVisited | kQVBlockFlagFlagged | kQVBlockFlagFontIndex);
    if (!extended) flags &= ~kQVBlockFlagMetadata;
    bool native = paragraph_ != nullptr && paragraph_->IsNative();
    if (version < kUnicodeVersion && native)
        flags &= ~kQVBlockFlagUnicode;
    else
        flags |= kQVBlockFlagUnicode;
    // Segments come with layout; a run not laid out keeps the bit it was read with.
    if ((flags & (kQVBlockFontFlags | kQVBlockFlagUnicode)) != 0)
        flags = (flags | kQVBlockFlagFontIndex) ^ kQVBlockFontFlags;
    return flags;
}

uint32_t QVBlock::StringsSize(uint32_t version, bool extended) const {
    uint32_t size = 0;
    if (HasFlag(kQVBlockFlagLinkText)) size += StoredStringSize(attributes_->link_text, version);
    if (HasFlag(kQVBlockFlagImageSource))
        size += StoredStringSize(attributes_->image_source, version);
    // An extended record implies metadata, so its string is counted without testing the flag
    // again.
    if (extended) size += StoredStringSize(GetMetadata(), version);
    return size;
}

// Counts the flags, the font index, colours, shift and strings, but not the tag, the index and
// size, or the length itself. For version 5500, a native run with a size, a text colour and a
// three-letter link takes 4 + 2 + 6 + 6 = 18 bytes.
uint32_t QVBlock::GetExtendedSize(uint32_t version) const {
    if ((flags_ & kQVBlockAttributeFlags) == 0) return 0;
    bool extended = version >= kExtendedVersion && HasFlag(kQVBlockFlagMetadata);
    uint32_t flags = StoredFlags(version, extended);
    uint32_t size = 4;
    if ((flags & kQVBlockFlagFontIndex) != 0) size += 2;
    if ((flags & kQVBlockFlagTextColor) != 0) size += 6;
    if ((flags & kQVBlockFlagBackgroundColor) != 0) size += 6;
    if ((flags & kQVBlockFlagTextShift) != 0) size += 2;
    return size + StringsSize(version, extended);
}

uint32_t QVBlock::GetRequiredVersion() const {
    // The doubled values are tested because Save doubles them for unicode runs. 32767 gives 65534
    // and fits in 16 bits; 32768 gives 65536 and needs the wide form. The 64-bit product keeps the
    // doubling from overflowing.
    return int64_t(index_) * 2 > 65535 || int64_t(size_) * 2 > 65535 ? kWideOffsetVersion : 2400;
}

QVIOStatus QVBlock::Save(QVIOHandle* stream, uint32_t version, QVStackWriteState& x_state) const {
    bool extended = version >= kExtendedVersion && HasFlag(kQVBlockFlagMetadata);
    uint32_t flags = StoredFlags(version, extended);
    QV_TRY_IO(QVIOWriteUInt8(extended ? kTagExtendedBlock : kTagBlock, stream));
    if (extended) {
        // This sum has to match the writes from the flags to the metadata, byte for byte, as Load
        // seeks by it. A new field belongs here, in GetExtendedSize, in the writes and in Load at
        // the same place.
        uint32_t length = 4 + StringsSize(version, true);
        if ((flags & kQVBlockFlagFontIndex) != 0) length += 2;
        if ((flags & kQVBlockFlagTextColor) != 0) length += 6;
        if ((flags & kQVBlockFlagBackgroundColor) != 0) length += 6;
        if ((flags & kQVBlockFlagTextShift) != 0) length += 2;
        QV_TRY_IO(QVIOWriteCompactLength(length, stream));
    }
    QV_TRY_IO(QVIOWriteUInt32(flags, stream));
    if ((flags & kQVBlockFlagFontIndex) != 0) {
        QVNameRef name;
        uint16_t size, style;
        // The table entry holds the complete font, including what comes from the field. The turned
        // font bits tell the reader which parts are the run's own.
        GetEffectiveFont(name, size, style);
        QV_TRY_IO(QVIOWriteUInt16(x_state.fonts.Lookup(name, style, size, true), stream));
    }
    if ((flags & kQVBlockFlagTextColor) != 0)
        QV_TRY_IO(QVIOWriteColor(*attributes_->text_color, stream));
    if ((flags & kQVBlockFlagBackgroundColor) != 0)
        QV_TRY_IO(QVIOWriteColor(*attributes_->background_color, stream));
    if ((flags & kQVBlockFlagTextShift) != 0)
        QV_TRY_IO(QVIOWriteUInt16(uint16_t(attributes_->shift), stream));
    if ((flags & kQVBlockFlagLinkText) != 0)
        QV_TRY_IO(WriteStoredString(attributes_->link_text, stream, version));
    if ((flags & kQVBlockFlagImageSource) != 0)
        QV_TRY_IO(WriteStoredString(attributes_->image_source, stream, version));
    if (extended) QV_TRY_IO(WriteStoredString(GetMetadata(), stream, version));
    uint32_t scale = (flags & kQVBlockFlagUnicode) != 0 ? 2 : 1;
    if (version < kWideOffsetVersion) {
        // The cast keeps the low 16 bits, and Load reads them as unsigned: 65534 is written as -2
        // and read as 65534 again.
        QV_TRY_IO(QVIOWriteInt16(int16_t(uint32_t(index_) * scale), stream));
        return QVIOWriteInt16(int16_t(uint32_t(size_) * scale), stream);
    }
    QV_TRY_IO(QVIOWriteUInt32(uint32_t(index_) * scale, stream));
    return QVIOWriteUInt32(uint32_t(size_) * scale, stream);
}

QVIOStatus QVBlock::Load(QVIOHandle* stream, uint32_t version, bool extended,
                         QVStackReadState& x_state) {
    uint64_t end = 0;
    if (extended) {
        uint32_t length;
        QV_TRY_IO(QVIOReadCompactLength(length, stream));
        // The length comes from the file, so it is checked against the stream before end is
        // computed from it.
        if (!QVIOHolds(stream, length)) return kQVIOStatusError;
        end = QVIOTell(stream) + length;
    }
    uint32_t flags;
    QV_TRY_IO(QVIOReadUInt32(flags, stream));
    // A plain record has no metadata string, so a stray bit must not survive.
    if (!extended) flags &= ~kQVBlockFlagMetadata;
    flags &= ~kQVBlockFlagFlagged;
    // Loading replaces what the run had; old attributes would otherwise mix with the stored ones.
    FreeAttributes();
    // The attribute bits are left out here because each setter below raises its own once the value
    // is in place. Raising them now would leave bits without a record if a read fails.
    flags_ = flags & ~(kQVBlockAttributeFlags | kQVBlockFlagFontIndex | kQVBlockFlagTextColorName |
                       kQVBlockFlagBackgroundColorName);
    bool from_mac = x_state.translate_from_mac;
    if ((flags & kQVBlockFlagFontIndex) != 0) {
        uint16_t index;
        QV_TRY_IO(QVIOReadUInt16(index, stream));
        QVNameRef name;
        uint16_t style, size;
        bool unicode;
        x_state.fonts.GetEntry(index, name, style, size, unicode);
        // A clear bit means that the run has the attribute itself, the reverse of the meaning in
        // memory. Where the bit is set, the entry's value came from the field and is ignored, so
        // the run goes on following its field.
        if ((flags & kQVBlockFlagTextFont) == 0 && !SetTextFont(name)) return kQVIOStatusError;
        if ((flags & kQVBlockFlagTextSize) == 0 && !SetTextSize(size)) return kQVIOStatusError;
        if ((flags & kQVBlockFlagTextStyle) == 0 && !SetTextStyle(style, true))
            return kQVIOStatusError;
    }
    if ((flags & kQVBlockFlagTextColor) != 0) {
        QVColor color;
        QV_TRY_IO(QVIOReadColor(color, stream));
        if (!SetTextColor(&color)) return kQVIOStatusError;
        if ((flags & kQVBlockFlagTextColorName) != 0) QV_TRY_IO(QVIOSkipCString(stream, 2));
    }
    if ((flags & kQVBlockFlagBackgroundColor) != 0) {
        QVColor color;
        QV_TRY_IO(QVIOReadColor(color, stream));
        if (!SetBackgroundColor(&color)) return kQVIOStatusError;
        if ((flags & kQVBlockFlagBackgroundColorName) != 0) QV_TRY_IO(QVIOSkipCString(stream, 2));
    }
    if ((flags & kQVBlockFlagTextShift) != 0) {
        int16_t shift;
        QV_TRY_IO(QVIOReadInt16(shift, stream));
        if (!SetTextShift(shift)) return kQVIOStatusError;
    }
    bool unicode = version >= kUnicodeVersion;
    // Reads one string if its flag is stored and passes it to the given setter. The calls below
    // must keep the order in which Save writes the strings.
    auto read_string = [&](uint32_t flag, bool (QVBlock::*set)(QVStringRef)) -> QVIOStatus {
        if ((flags & flag) == 0) return kQVIOStatusOk;
        QVAutoRef<QVStringRef> string;
        QV_TRY_IO(QVIOReadString(string.Out(), stream, unicode, 2, from_mac));
        // An empty string stored by an older writer is no attribute.
        return (this->*set)(string) ? kQVIOStatusOk : kQVIOStatusError;
    };
    QV_TRY_IO(read_string(kQVBlockFlagLinkText, &QVBlock::SetLinkText));
    QV_TRY_IO(read_string(kQVBlockFlagImageSource, &QVBlock::SetImageSource));
    if (extended) {
        QV_TRY_IO(read_string(kQVBlockFlagMetadata, &QVBlock::SetMetadata));
        // A length shorter than what the flags made us read is a damaged record.
        if (QVIOTell(stream) > end) return kQVIOStatusError;
        // Moves past whatever the record holds beyond the known strings, so the index and size are
        // read from the right place.
        QV_TRY_IO(QVIOSeekSet(int64_t(end), stream));
    }
    uint32_t index, size;
    if (version < kWideOffsetVersion) {
        uint16_t short_index, short_size;
        QV_TRY_IO(QVIOReadUInt16(short_index, stream));
        QV_TRY_IO(QVIOReadUInt16(short_size, stream));
        index = short_index;
        size = short_size;
    } else {
        QV_TRY_IO(QVIOReadUInt32(index, stream));
        QV_TRY_IO(QVIOReadUInt32(size, stream));
        // Keeps index + size within int32_t, which GetEnd relies on. The first test stops the
        // subtraction from wrapping: an index of 2147483000 leaves room for 646, so a size of 700
        // is refused.
        if (index > 2147483646u || size > 2147483646u - index) return kQVIOStatusError;
    }
    index_ = int32_t(index);
    size_ = int32_t(size);
    width_ = 0;
    FreeAttributesIfUnused();
    return kQVIOStatusOk;
}

bool QVBlock::Visit(QVObjectVisitor& visitor) {
    return visitor.OnBlock(this);
}
