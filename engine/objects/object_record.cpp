// The common object record: the attributes QVObject owns, written and read for every
// stack-file version from 2400 to 8100 (the old layouts read back to 1000), and the base block
// of the extended data.
#include "engine/objects/object_record.h"

#include <memory>

#include "engine/images/bitmap_effects.h"
#include "engine/objects/control.h"
#include "engine/objects/font_table.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object.h"
#include "engine/objects/object_stream.h"
#include "engine/objects/parent_script.h"
#include "engine/objects/property_types.h"
#include "engine/objects/record_state.h"
#include "engine/objects/script_key.h"
#include "engine/objects/stack_base.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "foundation/auto_ref.h"

namespace {

// The bits set, without a library call where the processor has no instruction for it: the
// masks of a record are mostly empty.
int CountBits(uint32_t bits) {
    // Each round clears the lowest bit set, so the loop runs once per bit set: 13 (binary 1101)
    // goes to 12, 8 and 0 and gives 3. Zero never enters the loop.
    int count = 0;
    for (; bits != 0; bits &= bits - 1)
        ++count;
    return count;
}

}  // namespace

namespace {

// From this version strings are written as Unicode, the script stays near the head of the record
// whatever its length, and property sets are no longer saved in the legacy forms.
constexpr uint32_t kUnicodeVersion = 7000;
constexpr uint32_t kToolTipUTF8Version = 5500;
// From this version a record ends in a check byte, can carry an opacity, honours a forced extended
// area and takes inks of 25 and above.
constexpr uint32_t kCheckByteVersion = 2700;
// From this version the text attributes are an index into the stack's font table and a text
// height; before it the record spells out the font name, height, size and style.
constexpr uint32_t kFontIndexVersion = 1301;
// Below this a 2-byte prefix cannot hold the script.
constexpr uint32_t kLongScript = 65535;
// An object with this ink leaves the ink byte out of its record. It also stands in for an ink that
// a target version below 2700 cannot take.
constexpr uint8_t kDefaultInk = 3;
constexpr uint8_t kOldestInkLimit = 25;
// The two bytes before a behaviour reference's button id.
constexpr uint8_t kBehaviorRecordKind = 1;
constexpr uint8_t kBehaviorRecordForm = 128;

// The base block stores the theme and themeClass by the names of their property types.
const char* EnumName(const QVExecEnumDescriptor& type, uint32_t value) {
    // A null answer means the value has no entry. SaveExtendedData then fails the whole save,
    // because the reader needs a name for both the theme and the class.
    for (uint32_t i = 0; i < type.count; ++i)
        if (type.entries[i].value == value) return type.entries[i].tag;
    return nullptr;
}

// A name that is not in the enumeration gives 0.
uint32_t EnumValue(const QVExecEnumDescriptor& type, QVStringRef name) {
    // Names match without regard to case, and a hidden entry never matches. The first visible
    // match wins.
    for (uint32_t i = 0; i < type.count; ++i)
        if (!type.entries[i].hidden &&
            QVStringIsEqualToCString(name, type.entries[i].tag, kQVStringCompareCaseless))
            return type.entries[i].value;
    return 0;
}

// The layer mode a control asks for; 0 for every other object.
uint8_t LayerModeOf(const QVObject* object) {
    // Answering 0 for anything but a control lets the callers ask without a kind check. They take
    // 0 as nothing to save, so it neither forces an extended area nor sets a bit in the base
    // block.
    const QVControl* control = object->AsControl();
    return control != nullptr ? control->GetLayerModeHint() : 0;
}

// A control's graphic effects; none for every other object.
const QVBitmapEffects* EffectsOf(const QVObject* object) {
    const QVControl* control = object->AsControl();
    return control != nullptr ? control->GetEffects() : nullptr;
}

// Runs the steps in order and answers the first status that is not ok.
#define QV_TRY(step)                                  \
    do {                                              \
        QVIOStatus status_ = (step);                  \
        if (status_ != kQVIOStatusOk) return status_; \
    } while (false)

// Overwrites a 32-bit length written earlier, in the order of the integer primitives.
QVIOStatus PatchLength(QVIOHandle* stream, uint64_t position, uint32_t length) {
    // The length goes through QVIOWriteUInt32 into a memory buffer first, so its four bytes have
    // the same order as a length written directly. The buffer is closed whether or not the write
    // succeeded.
    QVIOHandle* scratch = QVIOCreateMemoryWriter();
    if (scratch == nullptr) return kQVIOStatusError;
    QVIOStatus status = QVIOWriteUInt32(length, scratch);
    if (status == kQVIOStatusOk) status = QVIOWriteAt(scratch->GetBuffer(), 4, position, stream);
    scratch->Close();
    return status;
}

// The tool tip's form by version.
QVIOStatus WriteToolTip(QVStringRef tip, QVIOHandle* stream, uint32_t version) {
    // The boundaries must stay the same as in ReadToolTip. A tip for 7000 and up is a Unicode
    // string, one for 5500 to 6999 a UTF-8 C string, and an older one a native string, so version
    // 6000 takes the middle branch.
    if (version >= kUnicodeVersion) return QVIOWriteString(tip, stream, true, 2);
    if (version >= kToolTipUTF8Version) return QVIOWriteUTF8CString(tip, stream, 2);
    return QVIOWriteString(tip, stream, false, 2);
}

// The Mac translation matters only to the oldest form; the two newer ones hold Unicode text and
// ignore from_mac.
QVIOStatus ReadToolTip(QVStringRef& r_tip, QVIOHandle* stream, uint32_t version, bool from_mac) {
    if (version >= kUnicodeVersion) return QVIOReadString(r_tip, stream, true, 2, false);
    if (version >= kToolTipUTF8Version) return QVIOReadUTF8CString(r_tip, stream, 2);
    return QVIOReadString(r_tip, stream, false, 2, from_mac);
}

// The object's stack, which a protected stack keeps its scripts hidden in; none for an object
// outside a stack.
QVObject* StackOf(QVObject* object) {
    // The handle is released before returning, so the answer is a borrowed pointer that the caller
    // must not release or keep.
    QVObjectHandle* handle = object->GetStackHandle();
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    if (handle != nullptr) handle->Release();
    return stack;
}

// The stack shows the object's script in the clear while a record is written, however the
// write ends.
class ScriptShown {
public:
    // The stack is looked up once and kept, so the destructor hides the script through the same
    // stack that revealed it. A null stack_, for want of a script or of a stack, makes both ends
    // do nothing.
    explicit ScriptShown(QVObject* object)
        : object_(object), stack_(HasScript(object) ? QVAsStack(StackOf(object)) : nullptr) {
        if (stack_ != nullptr) stack_->RevealObjectScript(object_);
    }
    ~ScriptShown() {
        if (stack_ != nullptr) stack_->HideObjectScript(object_);
    }
    ScriptShown(const ScriptShown&) = delete;
    ScriptShown& operator=(const ScriptShown&) = delete;

private:
    // Without a script, clear or hidden, the stack has nothing to show or hide: most objects
    // of a large stack skip the walk up to it.
    static bool HasScript(QVObject* object) {
        // Both tests are needed: a script hidden by the stack may leave GetScript empty, and then
        // only the internal bit tells that there is one to reveal.
        return !QVStringIsEmpty(object->GetScript()) ||
               (object->GetInternalBits() & kQVObjectInternalHiddenScript) != 0;
    }

    QVObject* object_;
    QVStackBase* stack_;
};

// A script read from a record is hidden by the stack at once.
void HideScript(QVObject* object) {
    // An empty script returns before the walk to the stack. An object that is not in a stack keeps
    // its script as it was read.
    if (QVStringIsEmpty(object->GetScript())) return;
    if (QVStackBase* stack = QVAsStack(StackOf(object))) stack->HideObjectScript(object);
}

}  // namespace

extern "C" {

namespace {

// Both tables are indexed by a one-byte tag, so 256 entries cover every possible tag and no lookup
// needs a range check. Static storage starts them out null, which reads as not registered.
QVObjectRecordClass gClasses[256];
QVObject* (*gObjectClasses[256])() = {};

}  // namespace

// Kinds outside the list, such as a stack, give 0, so a caller must take 0 as no control tag.
uint8_t QVRecordTagOfKind(uint32_t kind) {
    switch (kind) {
        case kQVObjectKindGroup:
            return kQVRecordTagGroup;
        case kQVObjectKindButton:
            return kQVRecordTagButton;
        case kQVObjectKindField:
            return kQVRecordTagField;
        case kQVObjectKindImage:
            return kQVRecordTagImage;
        case kQVObjectKindScrollbar:
            return kQVRecordTagScrollbar;
        case kQVObjectKindMagnifier:
            return kQVRecordTagMagnifier;
        case kQVObjectKindColorPalette:
            return kQVRecordTagColorPalette;
        case kQVObjectKindGraphic:
            return kQVRecordTagGraphic;
        case kQVObjectKindEPS:
            return kQVRecordTagEPS;
        case kQVObjectKindPlayer:
            return kQVRecordTagPlayer;
        case kQVObjectKindWidget:
            return kQVRecordTagWidget;
        default:
            return 0;
    }
}

void QVObjectRecordRegisterClass(const QVObjectRecordClass& entry) {
    // The entry is copied into the table, so the caller's own need not outlive the call. A second
    // registration of a tag replaces the first.
    gClasses[entry.tag] = entry;
}

void QVObjectRecordUnregisterClass(uint8_t tag) {
    gClasses[tag] = QVObjectRecordClass{};
}

const QVObjectRecordClass* QVObjectRecordFindClass(uint8_t tag) {
    // The create function marks a slot as taken: an entry registered without one is treated as
    // absent, and so is one that was unregistered.
    return gClasses[tag].create != nullptr ? &gClasses[tag] : nullptr;
}

QVIOStatus QVObjectRecordLoadControl(uint8_t tag, QVIOHandle* stream, uint32_t version,
                                     QVStackReadState& x_state, QVControl*& r_control) {
    // An unknown tag, or a class newer than the file's version, fails before anything is made or
    // read.
    const QVObjectRecordClass* entry = QVObjectRecordFindClass(tag);
    if (entry == nullptr || version < entry->minimum_version) return kQVIOStatusError;
    QVControl* control = entry->create();
    if (control == nullptr) return kQVIOStatusError;
    // A class may supply its own load function; otherwise the control's Load reads the record.
    QVIOStatus status = entry->load != nullptr ? entry->load(control, stream, version, x_state)
                                               : control->Load(stream, version, x_state);
    if (status != kQVIOStatusOk) {
        // A half-read control is deleted here and r_control is left alone, so the caller owns a
        // control only when the status is ok.
        delete control;
        return status;
    }
    r_control = control;
    return kQVIOStatusOk;
}

void QVObjectRecordRegisterObjectClass(uint8_t tag, QVObject* (*create)()) {
    gObjectClasses[tag] = create;
}

QVIOStatus QVObjectRecordLoadObject(uint8_t tag, QVIOHandle* stream, uint32_t version,
                                    QVStackReadState& x_state, QVObject*& r_object) {
    // Works as QVObjectRecordLoadControl does, but with no minimum version and no load function
    // per class: the object's own Load reads the record, and a failure deletes the object before
    // the status goes back.
    if (gObjectClasses[tag] == nullptr) return kQVIOStatusError;
    QVObject* object = gObjectClasses[tag]();
    if (object == nullptr) return kQVIOStatusError;
    QVIOStatus status = object->Load(stream, version, x_state);
    if (status != kQVIOStatusOk) {
        delete object;
        return status;
    }
    r_object = object;
    return kQVIOStatusOk;
}

uint8_t QVObjectRecordCheckByte(uint32_t id, uint32_t flags) {
    // The id's low half beside its complement's, mixed with the flags and a fixed constant;
    // the byte takes every fourth bit from bit 3 up.
    uint32_t word = (id << 16) | (~id & 0xFFFF);
    // Shifting the id left by 16 drops its high half from the word, so that half is mixed in here;
    // without it, ids that differ only above bit 15 would share a check byte.
    uint32_t mixed = ((word ^ flags ^ 0x5A3C96E1u) * 0x2545F491u) ^ (id >> 16);
    // Every record ends in one: the bits are gathered by halves, not one at a time.
    uint32_t bits = (mixed >> 3) & 0x11111111u;
    // Pairs are joined first, then fours, then the full eight. With mixed at 0x88, bits 3 and 7
    // are set: the shift and mask leave 0x11, this line makes it 0x03, and the byte comes out as
    // 3.
    bits = (bits | (bits >> 3)) & 0x03030303u;
    bits = (bits | (bits >> 6)) & 0x000F000Fu;
    return uint8_t(bits | (bits >> 12));
}

}  // extern "C"

// ---- Text attributes and the font table -----------------------------------------------------

bool QVObject::SetTextAttributes(QVNameRef font, uint16_t size, uint16_t style) {
    // The attribute block is made on first use, so an object without text settings of its own
    // carries none. On a failed allocation the object is unchanged.
    if (text_attributes_ == nullptr) {
        text_attributes_ = new (std::nothrow) QVObjectTextAttributes{nullptr, 0, 0};
        if (text_attributes_ == nullptr) return false;
    }
    // A null or an empty font name both mean that the object has no font of its own.
    bool has_font = font != nullptr && !QVStringIsEmpty(QVNameGetString(font));
    if (!SetTextFontName(has_font ? font : nullptr)) return false;
    text_attributes_->text_size = size;
    text_attributes_->text_style = style;
    // Zero stands for not set, so the own bits follow the values: size 12 with style 0 turns the
    // size bit on and the style bit off. The font's bit is not touched on this line.
    text_bits_ =
        uint8_t((text_bits_ & ~(kQVObjectTextOwnSize | kQVObjectTextOwnStyle)) |
                (size != 0 ? kQVObjectTextOwnSize : 0) | (style != 0 ? kQVObjectTextOwnStyle : 0));
    return true;
}

bool QVObject::SetTextAttributesFromFontIndex(const QVFontTable& fonts, uint16_t index) {
    QVNameRef name;
    uint16_t style, size;
    bool unicode;
    fonts.GetEntry(index, name, style, size, unicode);
    // The Unicode mark comes from the font table entry, not from the object's flags. Objects
    // inside this one that have no text block copy it while they load.
    if (unicode) text_bits_ |= kQVObjectTextReadUnicode;
    // The index names the complete font in effect, inherited parts included. Only the parts whose
    // own bits are set are kept; the others go in as null or 0, so the object goes on inheriting
    // them.
    return SetTextAttributes((text_bits_ & kQVObjectTextOwnFont) != 0 ? name : nullptr,
                             (text_bits_ & kQVObjectTextOwnSize) != 0 ? size : 0,
                             (text_bits_ & kQVObjectTextOwnStyle) != 0 ? style : 0);
}

uint16_t QVObject::GetFontTableIndex(const QVFontTable& fonts) const {
    QVNameRef name;
    uint16_t size, style;
    // The effective attributes are looked up, because an entry needs a font, size and style even
    // where the object sets only one of them. The own bits saved in the base block let the reader
    // tell them apart.
    GetEffectiveTextAttributes(name, size, style);
    return fonts.Lookup(name, style, size, (text_bits_ & kQVObjectTextWriteUnicode) != 0);
}

bool QVObject::NeedsTextAttributeBlock() const {
    if ((text_bits_ & (kQVObjectTextOwnAny | kQVObjectTextWriteUnicode)) != 0 || text_height_ != 0)
        return true;
    // An object that writes Unicode has already returned true, so this finds the reverse: an owner
    // that writes Unicode around an object that does not. Without a block the loader would copy
    // the owner's Unicode mark to the object.
    QVObject* owner = GetOwner();
    return owner != nullptr && ((owner->text_bits_ ^ text_bits_) & kQVObjectTextWriteUnicode) != 0;
}

// ---- Saving ---------------------------------------------------------------------------------

bool QVObject::NeedsExtendedArea(bool force_extended, uint32_t version, bool text_block) const {
    // Whatever SaveExtendedData can write needs a matching test in this method, since its blocks
    // have no other place in the record. A new kind of block added there without a test here would
    // be dropped for objects that have no other reason for an area.
    if (behavior_ != nullptr) return true;
    if (version >= kCheckByteVersion && force_extended) return true;
    // The loader first assumes that font, size and style are all the object's own. If only some
    // are, the true bits have to travel in the base block.
    if (text_block && (text_bits_ & kQVObjectTextOwnAny) != kQVObjectTextOwnAny) return true;
    if (LayerModeOf(this) != 0 || EffectsOf(this) != nullptr) return true;
    if (version < kUnicodeVersion && HasNestedCustomProperties()) return true;
    // The theme lives only in the base block: without an area it would be lost.
    return theme_ != 0 || theme_class_ != 0;
}

QVIOStatus QVObject::SaveAppearance(QVIOHandle* stream, bool unicode) const {
    // The mask comes before the colours because the reader takes the index of each colour from its
    // low byte; the colours themselves are stored without an index.
    QV_TRY(QVIOWriteUInt16(color_mask_, stream));
    QV_TRY(QVIOWriteUInt16(color_count_, stream));
    for (uint32_t i = 0; i < color_count_; ++i) {
        QV_TRY(QVIOWriteColor(colors_[i], stream));
        QV_TRY(QVIOWriteString(color_names_[i], stream, unicode, 2));
    }
    return kQVIOStatusOk;
}

QVIOStatus QVObject::Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                          uint32_t version, QVStackWriteState& x_state) {
    bool unicode = version >= kUnicodeVersion;
    bool text_block = NeedsTextAttributeBlock();
    bool extended = NeedsExtendedArea(force_extended, version, text_block);
    // A part is written with id 0 in place of the object's own. The check byte at the end is
    // computed from this same value, so the two agree.
    uint32_t id = part_id != 0 ? 0 : id_;
    // This must stand before the first use of script_ below, which is hidden until then. Its
    // destructor hides the script again on each early return that QV_TRY makes.
    ScriptShown shown(this);
    QV_TRY(QVIOWriteUInt32(id, stream));
    QV_TRY(QVIOWriteName(name_, stream, unicode, 2));

    if (!QVStringIsEmpty(script_)) flags_ |= kQVObjectFlagWritingScript;
    uint16_t additional = uint16_t(pattern_count_ & kQVRecordPatternCount);
    if (extended) additional |= kQVRecordExtendedArea;
    // The text flag is set in the written copy alone, while the script flag above is set in the
    // object itself.
    uint32_t flags = flags_ | (text_block ? uint32_t(kQVObjectFlagWritingTextAttributes) : 0u);
    bool script_flagged = (flags & kQVObjectFlagWritingScript) != 0;
    // Below 7000 the script leaves its usual place when it is too long for a 2-byte length or when
    // there is an extended area. Its flag is then cleared, so the reader does not look for it
    // here: a 70000-character script without an area goes near the end with a 4-byte length, and
    // with an area it goes inside that.
    if (!unicode && ((script_flagged && QVStringGetLength(script_) >= kLongScript) || extended)) {
        additional |= kQVRecordScriptAtEnd;
        flags &= ~kQVObjectFlagWritingScript;
    }
    // The numbers up to the rectangle go as one run where no text comes between them.
    QVIOFieldRun fields;
    fields.PutUInt32(flags);
    if (text_block) {
        fields.PutUInt16(GetFontTableIndex(x_state.fonts));
        fields.PutUInt16(text_height_);
    }
    // A string goes straight to the stream, so the fields gathered so far must be written before
    // it or they would land behind it. The same holds for the colours and patterns below.
    if ((flags & kQVObjectFlagWritingScript) != 0) {
        QV_TRY(fields.Write(stream));
        QV_TRY(QVIOWriteString(script_, stream, unicode, 2));
    }
    if (color_count_ != 0) {
        QV_TRY(fields.Write(stream));
        QV_TRY(SaveAppearance(stream, unicode));
    } else {
        // The mask is written even without colours, because its high byte tells which patterns
        // follow.
        fields.PutUInt16(color_mask_);
        fields.PutUInt16(0);
    }

    // From here on a field equal to its default sets no bit and is not written. The loader leaves
    // such a member as it finds it, so an object must be created with opacity 100, ink 3, shadow
    // offset 4 and border width 2 for these tests to hold.
    if (opacity_ != 100 && version >= kCheckByteVersion) additional |= kQVRecordOpacity;
    if ((extra_flags_ & kQVObjectExtraHideFocusBorder) != 0) additional |= kQVRecordHideFocusBorder;
    if ((extra_flags_ & kQVObjectExtraSaved) != 0) additional |= kQVRecordExtraSaved;
    if ((extra_flags_ & kQVObjectExtraCantSelect) != 0) additional |= kQVRecordCantSelect;
    if (ink_ != kDefaultInk) additional |= kQVRecordInk;
    if (alt_id_ != 0) additional |= kQVRecordAltId;
    if (!QVStringIsEmpty(tool_tip_)) additional |= kQVRecordToolTip;
    if (shadow_offset_ != 4) additional |= kQVRecordShadowOffset;
    if (border_width_ != 2) additional |= kQVRecordBorderWidth;
    if (property_sets_ != nullptr) additional |= kQVRecordPropertySets;
    // Without patterns the additional bits and the rectangle are one run of five fields.
    uint16_t run[5] = {additional, uint16_t(rect_.x + x_state.offset_x),
                       uint16_t(rect_.y + x_state.offset_y), rect_.width, rect_.height};
    if (pattern_count_ != 0) {
        fields.PutUInt16(additional);
        QV_TRY(fields.Write(stream));
        for (uint32_t i = 0; i < pattern_count_; ++i)
            QV_TRY(QVIOWriteUInt32(patterns_[i].image_id, stream));
    }
    // With patterns the additional bits have already gone out ahead of the image ids, so the run
    // starts at the rectangle, index 1.
    for (uint32_t i = pattern_count_ != 0 ? 1 : 0; i < 5; ++i)
        fields.PutUInt16(run[i]);
    QV_TRY(fields.Write(stream));
    if (!unicode && property_sets_ != nullptr) QV_TRY(SaveDefaultPropertySetLegacy(stream));
    // The optional fields follow in a fixed order with nothing between them to tell them apart.
    // LoadRecord reads them in this same order, so a change here needs the same change there.
    if ((additional & kQVRecordBorderWidth) != 0) QV_TRY(QVIOWriteUInt8(border_width_, stream));
    if ((additional & kQVRecordShadowOffset) != 0) QV_TRY(QVIOWriteInt8(shadow_offset_, stream));
    if ((additional & kQVRecordToolTip) != 0) QV_TRY(WriteToolTip(tool_tip_, stream, version));
    if ((additional & kQVRecordAltId) != 0) QV_TRY(QVIOWriteUInt16(alt_id_, stream));
    if ((additional & kQVRecordInk) != 0) {
        // A byte with the top bit set is an image's blend of old files, written as it is.
        bool too_new = version < kCheckByteVersion && ink_ >= kOldestInkLimit && (ink_ & 0x80) == 0;
        // The bit for the ink is already in the stream, so a byte has to follow even when the ink
        // is too new. For version 2400, ink 30 is written as 3, while 0x85 goes out unchanged.
        QV_TRY(QVIOWriteUInt8(too_new ? kDefaultInk : ink_, stream));
    }
    // An extended area below 7000 holds the script itself, so the script is written on its own
    // only when there is no area.
    if (extended)
        QV_TRY(SaveExtendedArea(stream, part_id, version));
    else if ((additional & kQVRecordScriptAtEnd) != 0)
        QV_TRY(QVIOWriteString(script_, stream, false, 4));
    if (version >= kCheckByteVersion) {
        if ((additional & kQVRecordOpacity) != 0) QV_TRY(QVIOWriteUInt8(opacity_, stream));
        // The flags are those actually written, after the script flag may have been cleared, not
        // the ones the object holds.
        QV_TRY(QVIOWriteUInt8(QVObjectRecordCheckByte(id, flags), stream));
    }
    return kQVIOStatusOk;
}

QVIOStatus QVObject::SaveExtendedArea(QVIOHandle* stream, uint32_t part_id, uint32_t version) {
    bool unicode = version >= kUnicodeVersion;
    // The area's size is known only once it is written, so a zero holds the place of the length
    // and is overwritten at the end.
    uint64_t start = QVIOTell(stream);
    QV_TRY(QVIOWriteUInt32(0, stream));
    QVObjectOutputStream* raw;
    if (!QVScriptKeyCreateOutputStream(stream, raw)) return kQVIOStatusError;
    std::unique_ptr<QVObjectOutputStream> area(raw);
    if (!unicode) QV_TRY(area->WriteString(script_, false));
    QV_TRY(SaveExtendedData(*area, part_id, version));
    // Everything the area stream still holds must reach the handle, and the stream must be gone,
    // before the closing zero byte is written directly and the position is read for the length.
    QV_TRY(area->Flush(true));
    area.reset();
    if (!unicode) QV_TRY(QVIOWriteUInt8(0, stream));
    // The length leaves out its own four bytes: an area that starts at 100 and ends at 160 stores
    // 56.
    uint64_t length = QVIOTell(stream) - start - 4;
    if (length > UINT32_MAX) return kQVIOStatusError;
    return PatchLength(stream, start, uint32_t(length));
}

QVIOStatus QVObject::SaveExtendedData(QVObjectOutputStream& stream, uint32_t, uint32_t version) {
    bool unicode = version >= kUnicodeVersion;
    // The first half only measures and the second half writes, because the tag with the kinds and
    // total length goes first. Each length added here must equal the bytes written for that kind
    // below; layer mode and text bits alone, for instance, make 2.
    uint8_t kinds = 0;
    uint32_t length = 0;
    bool text_bits =
        NeedsTextAttributeBlock() && (text_bits_ & kQVObjectTextOwnAny) != kQVObjectTextOwnAny;
    bool legacy_sets = version < kUnicodeVersion && HasNestedCustomProperties();
    uint32_t sets_size = legacy_sets ? MeasurePropertySetsExtended() : 0;
    // The 4 is the size field written ahead of the sets.
    if (legacy_sets) kinds |= kQVBaseBlockLegacySets, length += sets_size + 4;
    QVParentScript* behavior = GetBehaviorParentScript();
    // The 6 covers the record kind, the form and the 4-byte button id; the two strings are
    // measured separately.
    if (behavior != nullptr)
        kinds |= kQVBaseBlockBehavior,
            length += 6 +
                      QVObjectOutputStream::MeasureString(QVNameGetString(behavior->GetStackName()),
                                                          unicode) +
                      QVObjectOutputStream::MeasureString(kQVEmptyString, unicode);
    const QVBitmapEffects* effects = EffectsOf(this);
    uint32_t effects_size = effects != nullptr ? QVBitmapEffectsGetSaveSize(effects) : 0;
    if (effects != nullptr) kinds |= kQVBaseBlockGraphicEffects, length += effects_size;
    uint8_t layer_mode = LayerModeOf(this);
    if (layer_mode != 0) kinds |= kQVBaseBlockLayerMode, length += 1;
    if (text_bits) kinds |= kQVBaseBlockTextBits, length += 1;
    QVAutoStringRef theme, theme_class;
    // If either value is set, both names are written, and the save fails if either has none.
    if (theme_ != 0 || theme_class_ != 0) {
        const char* theme_name = EnumName(kQVThemeType, theme_);
        const char* class_name = EnumName(kQVControlTypeType, theme_class_);
        if (theme_name == nullptr || class_name == nullptr ||
            !QVStringCreateWithCString(theme_name, theme.Out()) ||
            !QVStringCreateWithCString(class_name, theme_class.Out()))
            return kQVIOStatusError;
        kinds |= kQVBaseBlockTheme;
        length += QVObjectOutputStream::MeasureString(theme, unicode) +
                  QVObjectOutputStream::MeasureString(theme_class, unicode);
    }
    // With nothing to store not even a tag is written. LoadExtendedData accepts this as a length
    // of 0.
    if (kinds == 0) return kQVIOStatusOk;
    QV_TRY(stream.WriteTag(kinds, length));
    // The blocks follow in the order that LoadExtendedData tests their bits. They carry no marks
    // of their own, so a different order would be misread.
    if (legacy_sets) {
        QV_TRY(stream.WriteUInt32(sets_size));
        QV_TRY(SavePropertySetsExtended(stream));
    }
    if (behavior != nullptr) {
        QV_TRY(stream.WriteUInt8(kBehaviorRecordKind));
        QV_TRY(stream.WriteUInt8(kBehaviorRecordForm));
        QV_TRY(stream.WriteUInt32(behavior->GetObjectId()));
        QV_TRY(stream.WriteName(behavior->GetStackName(), unicode));
        QV_TRY(stream.WriteString(kQVEmptyString, unicode));
    }
    if (effects != nullptr) {
        uint8_t block[64];
        QVBitmapEffectsSave(effects, block);
        QV_TRY(stream.WriteBytes(block, effects_size));
    }
    if (layer_mode != 0) QV_TRY(stream.WriteUInt8(layer_mode));
    if (text_bits) QV_TRY(stream.WriteUInt8(text_bits_));
    if (theme) {
        QV_TRY(stream.WriteString(theme, unicode));
        QV_TRY(stream.WriteString(theme_class, unicode));
    }
    return kQVIOStatusOk;
}

QVIOStatus QVObject::SaveExtendedDataNoClassBlock(QVObjectOutputStream& stream, uint32_t part_id,
                                                  uint32_t version) {
    // An empty tag holds the place of the class's own block, so that the base block is always the
    // second one and LoadExtendedDataNoClassBlock can step over the first.
    QV_TRY(stream.WriteTag(0, 0));
    return QVObject::SaveExtendedData(stream, part_id, version);
}

// ---- Loading --------------------------------------------------------------------------------

// Inline in the one loader that reads it, so the reader's window stays in registers.
[[gnu::always_inline]] inline QVIOStatus QVObject::LoadAppearance(QVIORecordReader& stream,
                                                                  bool unicode,
                                                                  const QVStackReadState& state,
                                                                  uint16_t& r_additional) {
    // Old colours and patterns go first, so that those set below are the record's alone.
    FreeAppearance();
    uint16_t mask, count;
    QV_TRY(stream.Read(mask));
    QV_TRY(stream.Read(count));
    if (HoldsRecordColorTable()) {
        // The class's table: the colours in order, their names unused.
        QVColor* table = count != 0 ? new (std::nothrow) QVColor[count] : nullptr;
        if (count != 0 && table == nullptr) return kQVIOStatusError;
        QVIOStatus status = kQVIOStatusOk;
        for (uint32_t i = 0; i < count && status == kQVIOStatusOk; ++i) {
            QVAutoStringRef name;
            status = stream.ReadColor(table[i]);
            if (status == kQVIOStatusOk)
                status = QVIOReadString(name.Out(), stream.Handle(), unicode, 2,
                                        state.translate_from_mac);
        }
        if (status != kQVIOStatusOk) {
            delete[] table;
            return status;
        }
        // The table belongs to the object from here on, which is why only the failure path above
        // deletes it. Clearing the mask skips the colour loop below and leaves a pattern count of
        // 0 as the only one accepted.
        TakeRecordColorTable(table, count);
        mask = 0;
    } else if (count != CountBits(uint32_t(mask & 0xFF))) {
        // One colour for each colour bit of the mask, in index order.
        return kQVIOStatusError;
    }
    // Only the bits set are visited, lowest first: most objects have none.
    for (uint32_t bits = mask & 0xFFu; bits != 0; bits &= bits - 1) {
        // The lowest bit set gives the index. A mask of 0x0305 has colours 0 and 2 and patterns 0
        // and 1, so both stored counts must be 2.
        uint32_t index = uint32_t(__builtin_ctz(bits));
        QVColor color;
        QVAutoStringRef name;
        QV_TRY(stream.ReadColor(color));
        QV_TRY(QVIOReadString(name.Out(), stream.Handle(), unicode, 2, state.translate_from_mac));
        if (!SetColor(index, color, QVStringIsEmpty(name) ? nullptr : name.Get()))
            return kQVIOStatusError;
    }
    QV_TRY(stream.Read(r_additional));
    uint32_t patterns = r_additional & kQVRecordPatternCount;
    // The pattern count in the additional bits must match the high byte of the mask; otherwise the
    // image ids would be read from the wrong number of fields.
    if (patterns != uint32_t(CountBits(uint32_t(mask >> 8)))) return kQVIOStatusError;
    for (uint32_t bits = (mask >> 8) & 0xFFu; bits != 0; bits &= bits - 1) {
        uint32_t index = uint32_t(__builtin_ctz(bits));
        uint32_t image_id;
        QV_TRY(stream.Read(image_id));
        if (!SetPatternId(index, image_id)) return kQVIOStatusError;
    }
    return kQVIOStatusOk;
}

QVIOStatus QVObject::Load(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    // The record's fields move through the handle's buffer from here; the position goes back at
    // the record's end, or before a read of the handle's own.
    QVIORecordReader record(stream);
    return LoadRecord(record, version, x_state);
}

QVIOStatus QVObject::LoadRecord(QVIORecordReader& record, uint32_t version,
                                QVStackReadState& x_state) {
    bool unicode = version >= kUnicodeVersion;
    bool from_mac = x_state.translate_from_mac;
    QV_TRY(record.Read(id_));
    if (!unicode) {
        QVAutoNameRef name;
        QV_TRY(QVIOReadName(name.Out(), record.Handle(), false, 2, from_mac));
        SetName(name);
    } else {
        uint32_t length;
        QV_TRY(record.ReadLength(length));
        // Most objects have no name, and an object just made already holds the empty one:
        // nothing is made or retained for them.
        if (length != 0 || kQVEmptyName == nullptr) {
            QVAutoStringRef text;
            QVAutoNameRef name;
            QV_TRY(QVIOReadUTF8String(text.Out(), length, record.Handle()));
            if (!QVNameCreate(text, name.Out())) return kQVIOStatusError;
            SetName(name);
        } else if (name_ != kQVEmptyName) {
            SetName(kQVEmptyName);
        }
    }
    QV_TRY(record.Read(flags_));

    bool has_font_index = false;
    uint16_t font_index = 0;
    if ((flags_ & kQVObjectFlagWritingTextAttributes) != 0) {
        // All three are taken as the object's own for now. The base block may replace these bits
        // later, and that is why a font index is only remembered here and applied at the end of
        // the record.
        text_bits_ |= kQVObjectTextOwnAny;
        if (version >= kFontIndexVersion) {
            QV_TRY(record.Read(font_index));
            QV_TRY(record.Read(text_height_));
            has_font_index = true;
        } else {
            // The old form holds the attributes themselves, so they are set at once and no index
            // is left to apply at the end.
            QVAutoNameRef font;
            uint16_t size, style;
            QV_TRY(QVIOReadName(font.Out(), record.Handle(), false, 2, from_mac));
            QV_TRY(record.Read(text_height_));
            QV_TRY(record.Read(size));
            QV_TRY(record.Read(style));
            if (!SetTextAttributes(font, size, style)) return kQVIOStatusError;
        }
    } else {
        // An object without a text block takes the Unicode mark from its owner, so the owner must
        // be set before the record is read for this to have an effect.
        QVObject* owner = GetOwner();
        if (owner != nullptr && (owner->text_bits_ & kQVObjectTextReadUnicode) != 0)
            text_bits_ |= kQVObjectTextReadUnicode;
    }
    if ((flags_ & kQVObjectFlagWritingScript) != 0) {
        QVAutoStringRef script;
        QV_TRY(QVIOReadString(script.Out(), record.Handle(), unicode, 2, from_mac));
        // The flag may be set in front of an empty script; it is cleared so that it stands only
        // for an object that has one.
        if (QVStringIsEmpty(script)) flags_ &= ~kQVObjectFlagWritingScript;
        SetScriptString(script);
        HideScript(this);
    }
    uint16_t additional;
    QV_TRY(LoadAppearance(record, unicode, x_state, additional));
    uint16_t rect[4];
    QV_TRY(record.ReadUInt16Fields(rect));
    // The position is signed but stored in 16 unsigned bits: -10 is written as 65526, and the cast
    // turns it back. Width and height stay unsigned.
    rect_.x = int16_t(rect[0]);
    rect_.y = int16_t(rect[1]);
    rect_.width = rect[2];
    rect_.height = rect[3];
    if (!unicode && (additional & kQVRecordPropertySets) != 0)
        QV_TRY(LoadDefaultPropertySetLegacy(record.Handle(), x_state));
    if ((additional & kQVRecordBorderWidth) != 0) QV_TRY(record.Read(border_width_));
    if ((additional & kQVRecordShadowOffset) != 0) QV_TRY(record.Read(shadow_offset_));
    if ((additional & kQVRecordToolTip) != 0) {
        QVAutoStringRef tip;
        QV_TRY(ReadToolTip(tip.Out(), record.Handle(), version, from_mac));
        if (tool_tip_ != nullptr) QVValueRelease(tool_tip_);
        tool_tip_ = tip.Take();
    }
    if ((additional & kQVRecordAltId) != 0) QV_TRY(record.Read(alt_id_));
    if ((additional & kQVRecordInk) != 0) QV_TRY(record.Read(ink_));
    // These two bits are cleared first because the record states them outright: a bit missing from
    // the record means off, whatever the object started with.
    extra_flags_ =
        uint8_t(extra_flags_ & ~(kQVObjectExtraCantSelect | kQVObjectExtraHideFocusBorder));
    if ((additional & kQVRecordCantSelect) != 0) extra_flags_ |= kQVObjectExtraCantSelect;
    if ((additional & kQVRecordHideFocusBorder) != 0) extra_flags_ |= kQVObjectExtraHideFocusBorder;
    // The area is tested first because a record below 7000 with an area has both bits set, and its
    // script is then inside the area.
    if ((additional & kQVRecordExtendedArea) != 0) {
        QV_TRY(LoadExtendedArea(record.Handle(), version, x_state));
    } else if ((additional & kQVRecordScriptAtEnd) != 0) {
        QVAutoStringRef script;
        QV_TRY(QVIOReadString(script.Out(), record.Handle(), false, 4, from_mac));
        SetScriptString(script);
        HideScript(this);
    }
    if ((additional & kQVRecordOpacity) != 0) QV_TRY(record.Read(opacity_));
    if (version >= kCheckByteVersion) {
        uint8_t check;
        QV_TRY(record.Read(check));
    }
    // Only now are the own bits final, after the extended area, so the index can be turned into
    // font, size and style. A stack's index is handed on in x_state and its flag left set; any
    // other object looks it up at once in the fonts already there.
    if (!has_font_index) {
        flags_ &= ~kQVObjectFlagWritingTextAttributes;
    } else if (GetType() == kQVObjectKindStack) {
        x_state.stack_font_index = font_index;
    } else {
        flags_ &= ~kQVObjectFlagWritingTextAttributes;
        if (!SetTextAttributesFromFontIndex(x_state.fonts, font_index)) return kQVIOStatusError;
    }
    return kQVIOStatusOk;
}

QVIOStatus QVObject::LoadExtendedArea(QVIOHandle* stream, uint32_t version,
                                      QVStackReadState& x_state) {
    bool unicode = version >= kUnicodeVersion;
    uint32_t length;
    QV_TRY(QVIOReadInteger(length, stream));
    // A length beyond what the stream holds is refused before an input stream is made for it.
    if (!QVIOHolds(stream, length)) return kQVIOStatusError;
    QVObjectInputStream* raw;
    if (!QVScriptKeyCreateInputStream(stream, length, unicode, raw)) return kQVIOStatusError;
    std::unique_ptr<QVObjectInputStream> area(raw);
    // The base block may refer to a behaviour, which the stack resolves once it is read.
    QVScopeExit behavior([&] {
        if (behavior_ != nullptr) x_state.behaviors_need_resolving = true;
    });
    // From 7000 on the area holds class data alone, and a length of 0 is a valid empty area. Below
    // that the script comes first and a zero byte last.
    if (unicode) {
        if (length != 0) QV_TRY(LoadExtendedData(*area, version, length));
        return area->SkipRemaining();
    }
    // The area ends with a zero byte after the class data.
    if (length == 0) return kQVIOStatusError;
    // The closing byte and the script are taken off before the class data gets its length: an area
    // of 56 leaves 55, and the script abc with its end byte takes 4, which leaves 51.
    uint32_t left = length - 1;
    QVAutoStringRef script;
    QV_TRY(area->ReadString(script.Out(), false));
    uint32_t taken = QVStringGetLength(script) + 1;
    // A script longer than the area would leave a negative length for the rest.
    if (taken > left) return kQVIOStatusError;
    left -= taken;
    if (!QVStringIsEmpty(script)) {
        SetScriptString(script);
        HideScript(this);
    }
    if (left != 0) QV_TRY(LoadExtendedData(*area, version, left));
    uint8_t end;
    QV_TRY(area->ReadUInt8(end));
    if (end != 0) return kQVIOStatusError;
    return area->SkipRemaining();
}

QVIOStatus QVObject::LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                      uint32_t length) {
    if (length == 0) return kQVIOStatusOk;
    bool unicode = version >= kUnicodeVersion;
    uint32_t kinds, size, header;
    QV_TRY(stream.ReadTag(kinds, size, header));
    // The mark is set right after the tag, so that SkipToRecordEnd measures the record's size from
    // its first data byte.
    stream.Mark();
    if ((kinds & kQVBaseBlockLegacySets) != 0) {
        uint32_t sets_size;
        QV_TRY(stream.ReadUInt32(sets_size));
        QV_TRY(LoadPropertySetsExtended(stream));
    }
    if ((kinds & kQVBaseBlockBehavior) != 0) {
        uint8_t kind, form;
        uint32_t button_id;
        QVAutoNameRef stack_name;
        QVAutoStringRef unused;
        // The kind and form bytes are read to step over them; only the button id and the stack
        // name make the reference.
        QV_TRY(stream.ReadUInt8(kind));
        QV_TRY(stream.ReadUInt8(form));
        QV_TRY(stream.ReadUInt32(button_id));
        QV_TRY(stream.ReadName(stack_name.Out(), unicode));
        QV_TRY(stream.ReadString(unused.Out(), unicode));
        if (!SetBehaviorReference(button_id, stack_name)) return kQVIOStatusError;
    }
    if ((kinds & kQVBaseBlockGraphicEffects) != 0) {
        uint16_t block_length;
        QV_TRY(stream.ReadUInt16(block_length));
        if (block_length < 4) return kQVIOStatusError;
        // The known entries fit the buffer; what follows them belongs to later fields.
        uint8_t block[64];
        // The stored length counts its own two bytes. A length of 102 leaves 100: the first 64 are
        // kept and the other 36 are read and dropped in steps, so the next field starts in the
        // right place.
        uint32_t count = block_length - 2u, kept = count < sizeof block ? count : sizeof block;
        QV_TRY(stream.ReadBytes(block, kept));
        for (uint32_t left = count - kept; left != 0;) {
            uint8_t skipped[64];
            uint32_t step = left < sizeof skipped ? left : sizeof skipped;
            QV_TRY(stream.ReadBytes(skipped, step));
            left -= step;
        }
        QVBitmapEffects* effects = nullptr;
        if (!QVBitmapEffectsLoad(block, kept, effects)) return kQVIOStatusError;
        // The effects were made by the loader and need an owner: a control adopts them, and for
        // any other object they are freed.
        if (QVControl* control = AsControl())
            control->AdoptEffects(effects);
        else
            QVBitmapEffectsFree(effects);
    }
    if ((kinds & kQVBaseBlockLayerMode) != 0) {
        uint8_t mode;
        QV_TRY(stream.ReadUInt8(mode));
        // The byte is read for every object and used only by a control, since the fields behind it
        // depend on the position.
        if (QVControl* control = AsControl()) control->SetLayerModeHint(mode);
    }
    // This replaces all the text bits, including the ones LoadRecord switched on, and so decides
    // which parts of the font entry the object keeps.
    if ((kinds & kQVBaseBlockTextBits) != 0) QV_TRY(stream.ReadUInt8(text_bits_));
    if ((kinds & kQVBaseBlockTheme) != 0) {
        QVAutoStringRef theme, theme_class;
        QV_TRY(stream.ReadString(theme.Out(), unicode));
        QV_TRY(stream.ReadString(theme_class.Out(), unicode));
        theme_ = EnumValue(kQVThemeType, theme);
        theme_class_ = EnumValue(kQVControlTypeType, theme_class);
    }
    // Data behind the known fields, up to the size in the tag, is passed over, so a longer block
    // still leaves the stream at its end.
    return stream.SkipToRecordEnd(size);
}

QVIOStatus QVObject::LoadExtendedDataNoClassBlock(QVObjectInputStream& stream, uint32_t version,
                                                  uint32_t length) {
    if (length == 0) return kQVIOStatusOk;
    uint32_t kind, size, header;
    // The class's block is skipped whatever its size, so one that is not empty does no harm to the
    // base block behind it.
    QV_TRY(stream.ReadTag(kind, size, header));
    stream.Mark();
    QV_TRY(stream.SkipToRecordEnd(size));
    // The sum is made in 64 bits because a large size could wrap in 32. Past this test the
    // subtraction below cannot go under zero: of 30 bytes, a header of 2 and a size of 0 leave 28
    // for the base block.
    if (uint64_t(header) + size > length) return kQVIOStatusError;
    return QVObject::LoadExtendedData(stream, version, length - header - size);
}
