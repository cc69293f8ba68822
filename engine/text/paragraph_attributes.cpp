// Paragraph attributes: the record and its rules, the exchanged set, the stored block, list
// numbering and labels.
#include "engine/text/paragraph_attributes.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/objects/io_primitives.h"
#include "engine/objects/object_stream.h"
#include "engine/text/paragraph.h"
#include "foundation/auto_ref.h"

namespace {

// Keeps a paragraph's optional attributes in a record that is allocated only when something needs
// storing, with a flag bit per attribute saying whether its field counts. Setters,
// ImportAttributes and LoadAttributes fill the record; the getters, ExportAttributes and
// SaveAttributes consult the flags before reporting a value. Import, copy and load replace the
// record rather than merge into it. The stored block is a length, a flag word and then just the
// flagged fields in a fixed order, so GetAttributesSize, SaveAttributes and LoadAttributes have to
// change together. List numbers are not stored unless set explicitly: they are counted by walking
// back over earlier paragraphs, then turned into label text.
constexpr uint32_t kUnicodeVersion = 7000;
// The attributes the packed word of the stored block carries.
constexpr uint32_t kPackedFlags = kQVParagraphAttrTextAlign | kQVParagraphAttrListStyle |
                                  kQVParagraphAttrHGrid | kQVParagraphAttrVGrid |
                                  kQVParagraphAttrDontWrap;
// Flag bits 16 to 19, which do not fit the block's first 16-bit flag word and go into a second
// word later in the block.
constexpr uint32_t kUpperFlags = 0xF0000;

// The position in this table is the style number, and both lookups below depend on it, so entries
// cannot be reordered or removed without changing what a number means.
const char* const kListStyleNames[] = {"",
                                       "disc",
                                       "circle",
                                       "square",
                                       "decimal",
                                       "lower latin",
                                       "upper latin",
                                       "lower roman",
                                       "upper roman",
                                       "skip"};

// Copies bytes, so T must be trivially copyable. A count of zero succeeds with a null copy and
// never reads the source; a failed allocation also leaves null but returns false. The caller owns
// the array and frees it with delete[].
template <typename T>
bool CopyArray(const T* from, uint32_t count, T*& r_copy) {
    r_copy = nullptr;
    if (count == 0) return true;
    r_copy = new (std::nothrow) T[count];
    if (r_copy == nullptr) return false;
    std::memcpy(r_copy, from, sizeof(T) * count);
    return true;
}

// Null and empty strings both succeed with a null result, which SetMetadata treats as a request to
// remove the value. A non-null result carries a reference the caller must store or release.
bool Intern(QVStringRef string, QVStringRef& r_interned) {
    r_interned = nullptr;
    if (string == nullptr || QVStringIsEmpty(string)) return true;
    QVValueRef unique = nullptr;
    if (!QVValueInter(string, unique)) return false;
    r_interned = static_cast<QVStringRef>(unique);
    return true;
}

// Has to predict exactly what SaveAttributes writes for the metadata string, because the block's
// size goes out before its contents.
uint32_t StoredStringSize(QVStringRef string, uint32_t version) {
    if (version < kUnicodeVersion) {
        uint32_t length = QVStringGetLength(string);
        // The older form counts three bytes beyond the text, or two in all when it is empty: a
        // length of 5 gives 8. Text is counted up to 65534.
        return length == 0 ? 2 : 3 + (length > 65534 ? 65534 : length);
    }
    uint32_t bytes = QVObjectOutputStream::MeasureString(string, true) - 4;
    // The length prefix takes two bytes below 0x4000 and four from there on, so 0x3FFF bytes of
    // text need 0x4001 and 0x4000 need 0x4004.
    return bytes + (bytes < 0x4000 ? 2 : 4);
}

// The packed word of a set or of the stored block from a record's flags.
uint32_t PackedOf(const QVParagraphAttributes& a) {
    // Alignment takes bits 0-1, list style bits 2-5 and depth bits 6-9. Alignment 1, style 4 and
    // depth 2 give 1 + 16 + 128 = 145. SaveAttributes adds its switches from bit 10 up, so these
    // fields cannot grow.
    return a.GetTextAlign() | a.GetListStyle() << 2 | a.GetListDepth() << 6;
}

// Reverses PackedOf: 145 gives alignment 145 & 3 = 1, style 36 & 15 = 4 and depth 2. Higher bits
// are ignored here, and LoadAttributes reads the switches from them itself.
void UnpackInto(QVParagraphAttributes& a, uint32_t packed) {
    a.SetTextAlign(packed & 0x3);
    a.SetListStyleBits((packed >> 2) & 0xF);
    a.SetListDepthBits((packed >> 6) & 0xF);
}

}  // namespace

// The record owns both arrays and one reference to its metadata, so whatever puts a string there
// must hand over a reference of its own.
QVParagraphAttributes::~QVParagraphAttributes() {
    delete[] tabs;
    delete[] tab_alignments;
    if (metadata != nullptr) QVValueRelease(metadata);
}

extern "C" {

const char* QVListStyleName(uint32_t style) {
    return style < std::size(kListStyleNames) ? kListStyleNames[style] : nullptr;
}

// Matching ignores case. When no name matches, r_style keeps its former value, so callers must
// look at the result first.
bool QVListStyleFromName(QVStringRef name, uint32_t& r_style) {
    for (uint32_t style = 0; style < std::size(kListStyleNames); ++style) {
        if (QVStringIsEqualToCString(name, kListStyleNames[style], kQVStringCompareCaseless)) {
            r_style = style;
            return true;
        }
    }
    return false;
}

// Returns the label's length including the final period. Apart from the decimal case the text is
// not null-terminated, so callers must use the length. Styles without a numeral form yield just
// ".".
uint32_t QVListFormatLabel(uint32_t style, uint32_t number, char r_buffer[kQVListLabelBufferSize]) {
    uint32_t length = 0;
    switch (style) {
        case kQVListStyleDecimal:
            return uint32_t(std::snprintf(r_buffer, kQVListLabelBufferSize, "%u.", number));
        case kQVListStyleLowerLatin:
        case kQVListStyleUpperLatin: {
            char base = style == kQVListStyleLowerLatin ? 'a' : 'A';
            // Digits come out last first, so they are collected here and then copied in reverse.
            // For 28, (28 - 1) % 26 = 1 gives "b" and n becomes 1, which gives "a"; the label is
            // "ab.". Zero produces no letter.
            char digits[kQVListLabelBufferSize];
            uint32_t count = 0;
            // Bijective base 26: "z" is 26, "aa" 27.
            for (uint32_t n = number; n > 0; n = (n - 1) / 26)
                digits[count++] = char(base + (n - 1) % 26);
            while (count > 0)
                r_buffer[length++] = digits[--count];
            break;
        }
        case kQVListStyleLowerRoman:
        case kQVListStyleUpperRoman: {
            // Must stay in descending order with the subtractive pairs in place, since the loop
            // greedily takes the largest value that fits. 1994 becomes m, cm, xc, iv; without the
            // 900 entry it would start "mdcccc".
            static const struct {
                uint32_t value;
                const char* lower;
                const char* upper;
            } kNumerals[] = {{1000, "m", "M"},  {900, "cm", "CM"}, {500, "d", "D"},
                             {400, "cd", "CD"}, {100, "c", "C"},   {90, "xc", "XC"},
                             {50, "l", "L"},    {40, "xl", "XL"},  {10, "x", "X"},
                             {9, "ix", "IX"},   {5, "v", "V"},     {4, "iv", "IV"},
                             {1, "i", "I"}};
            // Capping bounds the text: 4000 is "mmmm", while the longest numeral in range, 3888,
            // needs 15 letters plus the period. Raising the cap would require a larger buffer.
            uint32_t n = number > 4000 ? 4000 : number;
            for (const auto& numeral : kNumerals) {
                for (; n >= numeral.value; n -= numeral.value) {
                    const char* text =
                        style == kQVListStyleLowerRoman ? numeral.lower : numeral.upper;
                    for (; *text != '\0'; ++text)
                        r_buffer[length++] = *text;
                }
            }
            break;
        }
        default:
            break;
    }
    r_buffer[length++] = '.';
    return length;
}

// Without Unicode all styles share one character, so disc, circle and square look alike. With it,
// anything other than disc or circle gets the small square.
uint32_t QVListBulletChar(uint32_t style, bool unicode) {
    if (!unicode) return 149;
    switch (style) {
        case kQVListStyleDisc:
            return 0x2022;
        case kQVListStyleCircle:
            return 0x25E6;
        default:
            return 0x25AA;
    }
}

}  // extern "C"

// ---- Own values -------------------------------------------------------------------------------

uint32_t QVParagraph::GetListStyle() const {
    // The flag decides, not the field. This and the following getters dereference attributes_
    // straight after HasAttribute, so that test must be false when there is no record.
    return HasAttribute(kQVParagraphAttrListStyle) ? attributes_->GetListStyle() : 0;
}

uint32_t QVParagraph::GetListDepth() const {
    // Depth has no flag of its own; it is meaningful only together with a list style.
    return HasAttribute(kQVParagraphAttrListStyle) ? attributes_->GetListDepth() : 0;
}

uint32_t QVParagraph::GetListIndex() const {
    return HasAttribute(kQVParagraphAttrListIndex) ? attributes_->list_index : 0;
}

int32_t QVParagraph::GetSpaceAbove() const {
    return HasAttribute(kQVParagraphAttrSpaceAbove) ? attributes_->space_above : 0;
}

int32_t QVParagraph::GetSpaceBelow() const {
    return HasAttribute(kQVParagraphAttrSpaceBelow) ? attributes_->space_below : 0;
}

uint32_t QVParagraph::GetBorderWidth() const {
    return HasAttribute(kQVParagraphAttrBorderWidth) ? attributes_->border_width : 0;
}

uint32_t QVParagraph::GetPadding() const {
    return HasAttribute(kQVParagraphAttrPadding) ? attributes_->padding : 0;
}

int32_t QVParagraph::GetLeftIndent() const {
    return HasAttribute(kQVParagraphAttrLeftIndent) ? attributes_->left_indent : 0;
}

int32_t QVParagraph::GetRightIndent() const {
    return HasAttribute(kQVParagraphAttrRightIndent) ? attributes_->right_indent : 0;
}

QVStringRef QVParagraph::GetMetadata() const {
    // The caller gets the record's own pointer with no added reference, so it must retain the
    // string to keep it beyond a change of this paragraph's metadata.
    return HasAttribute(kQVParagraphAttrMetadata) ? attributes_->metadata : kQVEmptyString;
}

// ---- Setters ----------------------------------------------------------------------------------

QVParagraphAttributes* QVParagraph::EnsureAttributes() {
    // An existing record is returned unchanged. Null means the allocation failed, and callers must
    // check for it before touching the fields.
    if (attributes_ == nullptr) attributes_ = new (std::nothrow) QVParagraphAttributes;
    return attributes_;
}

bool QVParagraph::SetListStyle(uint32_t style) {
    if (style == kQVListStyleNone) {
        // Removing a style never allocates: with no record there is nothing to clear. The same
        // holds for clearing the list index and the metadata below.
        if (attributes_ == nullptr) return true;
        attributes_->flags &= ~kQVParagraphAttrListStyle;
        attributes_->SetListStyleBits(0);
        attributes_->SetListDepthBits(0);
        return true;
    }
    if (EnsureAttributes() == nullptr) return false;
    // Depth is reset only when the paragraph joins a list. Switching a depth 2 item from one style
    // to another keeps it at depth 2.
    if ((attributes_->flags & kQVParagraphAttrListStyle) == 0) {
        attributes_->flags |= kQVParagraphAttrListStyle;
        attributes_->SetListDepthBits(0);
    }
    attributes_->SetListStyleBits(style);
    return true;
}

bool QVParagraph::SetListIndex(uint32_t index) {
    // Zero means "no explicit index", so the flag goes too and GetListNumber returns to counting.
    if (index == 0) {
        if (attributes_ == nullptr) return true;
        attributes_->flags &= ~kQVParagraphAttrListIndex;
        attributes_->list_index = 0;
        return true;
    }
    if (EnsureAttributes() == nullptr) return false;
    attributes_->flags |= kQVParagraphAttrListIndex;
    // The field has 16 bits; without the cap 65536 would wrap to 0 instead of becoming 65535.
    attributes_->list_index = uint16_t(index > 65535 ? 65535 : index);
    return true;
}

bool QVParagraph::SetMetadata(QVStringRef metadata) {
    QVStringRef interned;
    // Interning comes first, so a failure leaves the old metadata untouched, and the new reference
    // is already held if old and new are the same string.
    if (!Intern(metadata, interned)) return false;
    if (interned == nullptr) {
        if (attributes_ == nullptr) return true;
        if (attributes_->metadata != nullptr) QVValueRelease(attributes_->metadata);
        attributes_->metadata = nullptr;
        attributes_->flags &= ~kQVParagraphAttrMetadata;
        return true;
    }
    if (EnsureAttributes() == nullptr) {
        // The interned reference has no record to take it over, so it would leak unless released
        // here.
        QVValueRelease(interned);
        return false;
    }
    if (attributes_->metadata != nullptr) QVValueRelease(attributes_->metadata);
    // Ownership of the interned reference passes to the record, whose destructor releases it.
    attributes_->metadata = interned;
    attributes_->flags |= kQVParagraphAttrMetadata;
    return true;
}

// ---- The record -------------------------------------------------------------------------------

void QVParagraph::FreeAttributes() {
    delete attributes_;
    // EnsureAttributes tests this pointer to decide whether to allocate, so it must not keep
    // pointing at the deleted record.
    attributes_ = nullptr;
}

void QVParagraph::DropEmptyAttributes() {
    // Only bits inside kQVParagraphAttrAll keep a record alive; leftover field values do not
    // count.
    if (attributes_ != nullptr && (attributes_->flags & kQVParagraphAttrAll) == 0) FreeAttributes();
}

bool QVParagraph::CopyAttributes(const QVParagraph& other) {
    // The old record goes before the other one is read, so other must be a different paragraph. A
    // failure later on therefore leaves this paragraph without its former attributes.
    FreeAttributes();
    if (other.attributes_ == nullptr) return true;
    const QVParagraphAttributes& from = *other.attributes_;
    if (EnsureAttributes() == nullptr) return false;
    QVParagraphAttributes& to = *attributes_;
    to.flags = from.flags;
    to.switches = from.switches;
    to.border_width = from.border_width;
    to.padding = from.padding;
    to.indent = from.indent;
    to.left_indent = from.left_indent;
    to.right_indent = from.right_indent;
    to.space_above = from.space_above;
    to.space_below = from.space_below;
    to.list_index = from.list_index;
    to.background_color = from.background_color;
    to.border_color = from.border_color;
    // Both records release their metadata on destruction, so the copy needs a reference of its
    // own. The pointer can be shared because the string is not duplicated.
    if (from.metadata != nullptr) to.metadata = QVValueRetain(from.metadata);
    if (!CopyArray(from.tabs, from.tab_count, to.tabs)) {
        // Losing tab stops fails the whole copy. Deleting the record also releases the metadata
        // reference taken just above.
        FreeAttributes();
        return false;
    }
    to.tab_count = from.tab_count;
    // Tab alignments that cannot be copied are left unset.
    if (CopyArray(from.tab_alignments, from.tab_alignment_count, to.tab_alignments)) {
        to.tab_alignment_count = from.tab_alignment_count;
    } else {
        // With the flag cleared, export and save do not look at the array that could not be
        // allocated.
        to.flags &= ~kQVParagraphAttrTabAlign;
    }
    return true;
}

// The tab arrays in the set point into the record and are not copied. They stay valid only until
// this paragraph's attributes are replaced or freed.
void QVParagraph::ExportAttributes(QVParagraphAttributeSet& r_set) const {
    r_set = QVParagraphAttributeSet();
    if (attributes_ == nullptr) return;
    const QVParagraphAttributes& a = *attributes_;
    uint32_t f = a.flags;
    // Copied whatever the flags say; a reader must consult the present bits, as ImportAttributes
    // does. Hidden is the exception: it has no present bit and travels in the switches alone.
    r_set.packed = PackedOf(a);
    r_set.switches = a.switches;
    // Translates a record flag into the set's present bit and reports whether it was set, so that
    // unflagged fields keep the set's defaults.
    auto mark = [&](uint32_t flag, uint32_t byte, uint8_t bit) {
        if ((f & flag) != 0) r_set.present[byte] |= bit;
        return (f & flag) != 0;
    };
    mark(kQVParagraphAttrTextAlign, 0, kQVParagraphSetTextAlign);
    mark(kQVParagraphAttrListStyle, 0, kQVParagraphSetListStyle);
    if (mark(kQVParagraphAttrFirstIndent, 0, kQVParagraphSetFirstIndent))
        r_set.first_indent = a.indent;
    if (mark(kQVParagraphAttrLeftIndent, 0, kQVParagraphSetLeftIndent))
        r_set.left_indent = a.left_indent;
    if (mark(kQVParagraphAttrRightIndent, 0, kQVParagraphSetRightIndent))
        r_set.right_indent = a.right_indent;
    if (mark(kQVParagraphAttrSpaceAbove, 0, kQVParagraphSetSpaceAbove))
        r_set.space_above = a.space_above;
    if (mark(kQVParagraphAttrSpaceBelow, 0, kQVParagraphSetSpaceBelow))
        r_set.space_below = a.space_below;
    if (mark(kQVParagraphAttrTabStops, 0, kQVParagraphSetTabStops)) {
        r_set.tab_count = a.tab_count;
        r_set.tabs = a.tabs;
    }
    if (mark(kQVParagraphAttrTabAlign, 1, kQVParagraphSetTabAlign)) {
        r_set.tab_alignment_count = a.tab_alignment_count;
        r_set.tab_alignments = a.tab_alignments;
    }
    if (mark(kQVParagraphAttrBackgroundColor, 1, kQVParagraphSetBackgroundColor))
        r_set.background_color = a.background_color;
    if (mark(kQVParagraphAttrBorderWidth, 1, kQVParagraphSetBorderWidth))
        r_set.border_width = a.border_width;
    // First indent and list indent share one field in the record. The list form is exported as a
    // magnitude, so an indent of -36 gives 36.
    if (mark(kQVParagraphAttrListIndent, 1, kQVParagraphSetListIndent))
        r_set.list_indent = int16_t(a.indent < 0 ? -a.indent : a.indent);
    mark(kQVParagraphAttrHGrid, 1, kQVParagraphSetHGrid);
    mark(kQVParagraphAttrVGrid, 1, kQVParagraphSetVGrid);
    if (mark(kQVParagraphAttrBorderColor, 1, kQVParagraphSetBorderColor))
        r_set.border_color = a.border_color;
    mark(kQVParagraphAttrDontWrap, 1, kQVParagraphSetDontWrap);
    if (mark(kQVParagraphAttrPadding, 2, kQVParagraphSetPadding)) r_set.padding = a.padding;
    if (mark(kQVParagraphAttrMetadata, 2, kQVParagraphSetMetadata)) r_set.metadata = a.metadata;
    if (mark(kQVParagraphAttrListIndex, 2, kQVParagraphSetListIndex))
        r_set.list_index = a.list_index;
}

bool QVParagraph::ImportAttributes(const QVParagraphAttributeSet& set) {
    // Since the record is freed first, set must not borrow arrays from this same paragraph, as a
    // set just exported from it would. An early false return further down leaves a partly filled
    // record.
    FreeAttributes();
    bool hidden = (set.switches & kQVParagraphSwitchHidden) != 0;
    // Hidden has to be tested separately, or a set that carries nothing else would be taken for
    // empty.
    if (set.present[0] == 0 && set.present[1] == 0 && set.present[2] == 0 && !hidden) return true;
    if (EnsureAttributes() == nullptr) return false;
    QVParagraphAttributes& a = *attributes_;
    auto has = [&](uint32_t byte, uint8_t bit) { return (set.present[byte] & bit) != 0; };
    // Marks the attribute as present in the record and tells the caller to copy the value. It
    // suits only fields whose import cannot fail.
    auto take = [&](uint32_t byte, uint8_t bit, uint32_t flag) {
        if (has(byte, bit)) a.flags |= flag;
        return has(byte, bit);
    };
    if (take(0, kQVParagraphSetTextAlign, kQVParagraphAttrTextAlign))
        a.SetTextAlign(set.packed & 0x3);
    if (take(0, kQVParagraphSetListStyle, kQVParagraphAttrListStyle)) {
        a.SetListStyleBits((set.packed >> 2) & 0xF);
        a.SetListDepthBits((set.packed >> 6) & 0xF);
    }
    if (take(0, kQVParagraphSetFirstIndent, kQVParagraphAttrFirstIndent))
        a.indent = set.first_indent;
    if (take(0, kQVParagraphSetLeftIndent, kQVParagraphAttrLeftIndent))
        a.left_indent = set.left_indent;
    if (take(0, kQVParagraphSetRightIndent, kQVParagraphAttrRightIndent))
        a.right_indent = set.right_indent;
    if (take(0, kQVParagraphSetSpaceAbove, kQVParagraphAttrSpaceAbove))
        a.space_above = set.space_above;
    if (take(0, kQVParagraphSetSpaceBelow, kQVParagraphAttrSpaceBelow))
        a.space_below = set.space_below;
    // Uses has instead of take so that the flag appears only once the array exists.
    if (has(0, kQVParagraphSetTabStops)) {
        if (!CopyArray(set.tabs, set.tab_count, a.tabs)) return false;
        a.tab_count = set.tab_count;
        a.flags |= kQVParagraphAttrTabStops;
    }
    // Unlike tab stops, alignments that are too many for the 16-bit count or cannot be copied are
    // skipped, and the import carries on.
    if (has(1, kQVParagraphSetTabAlign) && set.tab_alignment_count <= 65535 &&
        CopyArray(set.tab_alignments, set.tab_alignment_count, a.tab_alignments)) {
        a.tab_alignment_count = uint16_t(set.tab_alignment_count);
        a.flags |= kQVParagraphAttrTabAlign;
    }
    if (take(1, kQVParagraphSetBackgroundColor, kQVParagraphAttrBackgroundColor))
        a.background_color = set.background_color;
    if (take(1, kQVParagraphSetBorderWidth, kQVParagraphAttrBorderWidth))
        a.border_width = set.border_width;
    // Writes the same field as the first indent above, so when a set carries both, the list indent
    // wins: 10 followed by 20 leaves 20 with both flags set.
    if (take(1, kQVParagraphSetListIndent, kQVParagraphAttrListIndent)) a.indent = set.list_indent;
    uint8_t switch_bits[][3] = {{1, kQVParagraphSetHGrid, kQVParagraphSwitchHGrid},
                                {1, kQVParagraphSetVGrid, kQVParagraphSwitchVGrid},
                                {1, kQVParagraphSetDontWrap, kQVParagraphSwitchDontWrap}};
    uint32_t switch_flags[] = {kQVParagraphAttrHGrid, kQVParagraphAttrVGrid,
                               kQVParagraphAttrDontWrap};
    // The flag records that the attribute is specified and the switch holds its value. A present
    // bit with the switch off therefore stores an explicit "off", which differs from not being
    // specified.
    for (uint32_t i = 0; i < 3; ++i) {
        if (take(switch_bits[i][0], switch_bits[i][1], switch_flags[i]))
            a.switches |= set.switches & switch_bits[i][2];
    }
    if (take(1, kQVParagraphSetBorderColor, kQVParagraphAttrBorderColor))
        a.border_color = set.border_color;
    if (take(2, kQVParagraphSetPadding, kQVParagraphAttrPadding)) a.padding = set.padding;
    // Goes through the setters for interning and range handling. An empty string or an index of 0
    // sets no flag, even though its present bit was on.
    if (has(2, kQVParagraphSetMetadata) && !SetMetadata(set.metadata)) return false;
    if (has(2, kQVParagraphSetListIndex) && !SetListIndex(set.list_index)) return false;
    if (hidden) {
        a.flags |= kQVParagraphAttrHidden;
        a.switches |= kQVParagraphSwitchHidden;
    }
    // Values that the setters treated as removals can leave a record with no attributes, which is
    // freed here.
    DropEmptyAttributes();
    return true;
}

// ---- The stored block -------------------------------------------------------------------------

uint32_t QVParagraph::GetAttributesSize(uint32_t version) const {
    // Just the low flag word, which is written even when there is no record. The compact length in
    // front of the block is not counted.
    if (attributes_ == nullptr) return 2;
    const QVParagraphAttributes& a = *attributes_;
    uint32_t f = a.flags;
    uint32_t size = 2;
    if ((f & kPackedFlags) != 0) size += 2;
    if ((f & kQVParagraphAttrBorderWidth) != 0) size += 1;
    // One field serves both flags, so it is counted once even when both are set.
    if ((f & (kQVParagraphAttrFirstIndent | kQVParagraphAttrListIndent)) != 0) size += 2;
    for (uint32_t flag : {kQVParagraphAttrLeftIndent, kQVParagraphAttrRightIndent,
                          kQVParagraphAttrSpaceAbove, kQVParagraphAttrSpaceBelow})
        if ((f & flag) != 0) size += 2;
    // A 16-bit count followed by two bytes per stop. A block with a left indent and three tab
    // stops takes 2 + 2 + (2 + 6) = 12 bytes.
    if ((f & kQVParagraphAttrTabStops) != 0) size += 2 + 2 * uint32_t(a.tab_count);
    if ((f & kQVParagraphAttrBackgroundColor) != 0) size += 4;
    if ((f & kQVParagraphAttrBorderColor) != 0) size += 4;
    if ((f & kQVParagraphAttrPadding) != 0) size += 1;
    if ((f & kUpperFlags) != 0) size += 2;
    if ((f & kQVParagraphAttrMetadata) != 0) size += StoredStringSize(a.metadata, version);
    if ((f & kQVParagraphAttrListIndex) != 0) size += 2;
    // Alignments are 32-bit in memory but stored as one byte each.
    if ((f & kQVParagraphAttrTabAlign) != 0) size += 2 + uint32_t(a.tab_alignment_count);
    return size;
}

QVIOStatus QVParagraph::SaveAttributes(QVIOHandle* stream, uint32_t version) const {
    // Stands in for a missing record so that a single path writes both cases. It must have no
    // flags set, or the contents would not match the size of 2.
    static const QVParagraphAttributes kNone;
    const QVParagraphAttributes& a = attributes_ != nullptr ? *attributes_ : kNone;
    uint32_t f = a.flags;
    QV_TRY_IO(QVIOWriteCompactLength(GetAttributesSize(version), stream));
    QV_TRY_IO(QVIOWriteUInt16(uint16_t(f & 0xFFFF), stream));
    // Written if any of the five attributes is present, so it can hold values whose flags are off.
    // The flags still decide what counts after loading.
    if ((f & kPackedFlags) != 0) {
        uint32_t packed = PackedOf(a);
        if ((a.switches & kQVParagraphSwitchVGrid) != 0) packed |= 0x400;
        if ((a.switches & kQVParagraphSwitchHGrid) != 0) packed |= 0x800;
        if ((a.switches & kQVParagraphSwitchDontWrap) != 0) packed |= 0x1000;
        QV_TRY_IO(QVIOWriteUInt16(uint16_t(packed), stream));
    }
    if ((f & kQVParagraphAttrBorderWidth) != 0) QV_TRY_IO(QVIOWriteUInt8(a.border_width, stream));
    if ((f & (kQVParagraphAttrFirstIndent | kQVParagraphAttrListIndent)) != 0)
        QV_TRY_IO(QVIOWriteInt16(a.indent, stream));
    if ((f & kQVParagraphAttrLeftIndent) != 0) QV_TRY_IO(QVIOWriteInt16(a.left_indent, stream));
    if ((f & kQVParagraphAttrRightIndent) != 0) QV_TRY_IO(QVIOWriteInt16(a.right_indent, stream));
    if ((f & kQVParagraphAttrSpaceAbove) != 0) QV_TRY_IO(QVIOWriteInt16(a.space_above, stream));
    if ((f & kQVParagraphAttrSpaceBelow) != 0) QV_TRY_IO(QVIOWriteInt16(a.space_below, stream));
    if ((f & kQVParagraphAttrTabStops) != 0) {
        QV_TRY_IO(QVIOWriteUInt16(a.tab_count, stream));
        for (uint32_t i = 0; i < a.tab_count; ++i)
            QV_TRY_IO(QVIOWriteUInt16(a.tabs[i], stream));
    }
    if ((f & kQVParagraphAttrBackgroundColor) != 0)
        QV_TRY_IO(QVIOWriteUInt32(a.background_color, stream));
    if ((f & kQVParagraphAttrBorderColor) != 0) QV_TRY_IO(QVIOWriteUInt32(a.border_color, stream));
    if ((f & kQVParagraphAttrPadding) != 0) QV_TRY_IO(QVIOWriteUInt8(a.padding, stream));
    // Must come after the low-flag fields and before metadata, list index and tab alignments,
    // since the loader learns from this word which of those follow.
    if ((f & kUpperFlags) != 0) QV_TRY_IO(QVIOWriteUInt16(uint16_t((f >> 16) & 0xF), stream));
    // The only field whose form depends on the version; StoredStringSize makes the same choice at
    // the same threshold.
    if ((f & kQVParagraphAttrMetadata) != 0)
        QV_TRY_IO(QVIOWriteString(a.metadata, stream, version >= kUnicodeVersion, 2));
    if ((f & kQVParagraphAttrListIndex) != 0) QV_TRY_IO(QVIOWriteUInt16(a.list_index, stream));
    if ((f & kQVParagraphAttrTabAlign) != 0) {
        QV_TRY_IO(QVIOWriteUInt16(a.tab_alignment_count, stream));
        for (uint32_t i = 0; i < a.tab_alignment_count; ++i)
            QV_TRY_IO(QVIOWriteUInt8(uint8_t(a.tab_alignments[i]), stream));
    }
    return kQVIOStatusOk;
}

QVIOStatus QVParagraph::LoadAttributes(QVIOHandle* stream, uint32_t version, bool from_mac) {
    uint32_t size;
    QV_TRY_IO(QVIOReadCompactLength(size, stream));
    // The claimed size is checked against the stream before the present record is given up, so a
    // block that is too long leaves the paragraph as it was.
    if (!QVIOHolds(stream, size)) return kQVIOStatusError;
    uint64_t start = QVIOTell(stream);
    // Marks where the block ends whatever its contents. It decides whether upper flags are present
    // and where reading resumes.
    uint64_t end = start + size;
    FreeAttributes();
    if (EnsureAttributes() == nullptr) return kQVIOStatusError;
    QVParagraphAttributes& a = *attributes_;
    uint16_t low;
    QV_TRY_IO(QVIOReadUInt16(low, stream));
    uint32_t f = low;
    a.flags = f;
    if ((f & kPackedFlags) != 0) {
        uint16_t packed;
        QV_TRY_IO(QVIOReadUInt16(packed, stream));
        UnpackInto(a, packed);
        if ((packed & 0x400) != 0) a.switches |= kQVParagraphSwitchVGrid;
        if ((packed & 0x800) != 0) a.switches |= kQVParagraphSwitchHGrid;
        if ((packed & 0x1000) != 0) a.switches |= kQVParagraphSwitchDontWrap;
    }
    if ((f & kQVParagraphAttrBorderWidth) != 0) QV_TRY_IO(QVIOReadUInt8(a.border_width, stream));
    if ((f & (kQVParagraphAttrFirstIndent | kQVParagraphAttrListIndent)) != 0)
        QV_TRY_IO(QVIOReadInt16(a.indent, stream));
    if ((f & kQVParagraphAttrLeftIndent) != 0) QV_TRY_IO(QVIOReadInt16(a.left_indent, stream));
    if ((f & kQVParagraphAttrRightIndent) != 0) QV_TRY_IO(QVIOReadInt16(a.right_indent, stream));
    if ((f & kQVParagraphAttrSpaceAbove) != 0) QV_TRY_IO(QVIOReadInt16(a.space_above, stream));
    if ((f & kQVParagraphAttrSpaceBelow) != 0) QV_TRY_IO(QVIOReadInt16(a.space_below, stream));
    if ((f & kQVParagraphAttrTabStops) != 0) {
        uint16_t count;
        QV_TRY_IO(QVIOReadUInt16(count, stream));
        // Tested before allocating, so a count the stream cannot back is rejected without
        // reserving memory for it.
        if (!QVIOHolds(stream, 2 * uint64_t(count))) return kQVIOStatusError;
        if (count != 0) {
            a.tabs = new (std::nothrow) uint16_t[count];
            if (a.tabs == nullptr) return kQVIOStatusError;
        }
        a.tab_count = count;
        for (uint32_t i = 0; i < count; ++i)
            QV_TRY_IO(QVIOReadUInt16(a.tabs[i], stream));
    }
    if ((f & kQVParagraphAttrBackgroundColor) != 0)
        QV_TRY_IO(QVIOReadUInt32(a.background_color, stream));
    if ((f & kQVParagraphAttrBorderColor) != 0) QV_TRY_IO(QVIOReadUInt32(a.border_color, stream));
    if ((f & kQVParagraphAttrPadding) != 0) QV_TRY_IO(QVIOReadUInt8(a.padding, stream));
    // What an older writer left out: the upper flags and what they announce.
    if (QVIOTell(stream) + 2 <= end) {
        uint16_t upper;
        QV_TRY_IO(QVIOReadUInt16(upper, stream));
        // Bits 0-3 of the stored word return to flag bits 16-19, undoing the shift in
        // SaveAttributes.
        f |= uint32_t(upper & 0xF) << 16;
        a.flags |= f;
        if ((f & kQVParagraphAttrHidden) != 0) a.switches |= kQVParagraphSwitchHidden;
        if ((f & kQVParagraphAttrMetadata) != 0) {
            // SetMetadata sets the flag again only for a non-empty string. Leaving it on would
            // claim metadata while the pointer is null.
            a.flags &= ~kQVParagraphAttrMetadata;
            // Holds the string as read and drops it at the end of the scope; the record keeps the
            // interned reference that SetMetadata obtains.
            QVAutoRef<QVStringRef> metadata;
            QV_TRY_IO(
                QVIOReadString(metadata.Out(), stream, version >= kUnicodeVersion, 2, from_mac));
            if (!SetMetadata(metadata)) return kQVIOStatusError;
        }
        if ((f & kQVParagraphAttrListIndex) != 0) QV_TRY_IO(QVIOReadUInt16(a.list_index, stream));
        if ((f & kQVParagraphAttrTabAlign) != 0) {
            uint16_t count;
            QV_TRY_IO(QVIOReadUInt16(count, stream));
            if (!QVIOHolds(stream, count)) return kQVIOStatusError;
            if (count != 0) {
                a.tab_alignments = new (std::nothrow) uint32_t[count];
                if (a.tab_alignments == nullptr) return kQVIOStatusError;
            }
            a.tab_alignment_count = count;
            for (uint32_t i = 0; i < count; ++i) {
                uint8_t alignment;
                QV_TRY_IO(QVIOReadUInt8(alignment, stream));
                a.tab_alignments[i] = alignment;
            }
        }
    }
    // A size shorter than what the flags made us read is a damaged block.
    if (QVIOTell(stream) > end) return kQVIOStatusError;
    // Skips bytes that this reader did not consume, so the stream stands at the data after the
    // block.
    return QVIOSeekSet(int64_t(end), stream);
}

// ---- Lists ------------------------------------------------------------------------------------

uint32_t QVParagraph::GetListNumber(const QVParagraph* first) const {
    // An explicit index settles the number without looking at any neighbour.
    if (HasAttribute(kQVParagraphAttrListIndex)) return attributes_->list_index;
    uint32_t style = GetListStyle();
    uint32_t depth = GetListDepth();
    uint32_t number = 1;
    for (const QVParagraph* p = this; p != first;) {
        p = p->Prev();
        uint32_t other_style = p->GetListStyle();
        uint32_t other_depth = p->GetListDepth();
        if (other_style == kQVListStyleNone) break;
        // Nested items and skipped items at the same depth neither count nor end the list, so
        // numbering resumes after them.
        if (other_depth > depth || (other_style == kQVListStyleSkip && other_depth == depth))
            continue;
        // A shallower item or another style at the same depth belongs to a different list, so
        // counting ends before it.
        if (other_style != style || other_depth < depth) break;
        if (p->HasAttribute(kQVParagraphAttrListIndex)) {
            // An explicit index restarts the count from that item. With index 5, a plain item, a
            // nested item and then this one, the sum is 1 + 1 + 5 = 7.
            number += p->GetListIndex();
            break;
        }
        number += 1;
    }
    return number;
}

uint32_t QVParagraph::FormatListLabel(const QVParagraph* first,
                                      char r_buffer[kQVListLabelBufferSize]) const {
    // The returned length is needed to read the buffer, which is not terminated for every style. A
    // bullet style yields only the period; its symbol comes from QVListBulletChar.
    return QVListFormatLabel(GetListStyle(), GetListNumber(first), r_buffer);
}
