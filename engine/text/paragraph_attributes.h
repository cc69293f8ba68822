// A paragraph's own attributes (alignment, list style and depth, indents, spacing, tabs,
// colours, borders, grid switches, metadata), the set through which they are exchanged, and
// list labels.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/platform/geometry.h"
#include "foundation/string.h"

// Which attributes a record holds: the low 20 bits of its flags word.
enum : uint32_t {
    kQVParagraphAttrTextAlign = 0x1,
    kQVParagraphAttrListStyle = 0x2,
    kQVParagraphAttrFirstIndent = 0x4,
    kQVParagraphAttrLeftIndent = 0x8,
    kQVParagraphAttrRightIndent = 0x10,
    kQVParagraphAttrSpaceAbove = 0x20,
    kQVParagraphAttrSpaceBelow = 0x40,
    kQVParagraphAttrTabStops = 0x80,
    kQVParagraphAttrBackgroundColor = 0x100,
    kQVParagraphAttrBorderWidth = 0x200,
    kQVParagraphAttrListIndent = 0x400,
    kQVParagraphAttrHGrid = 0x800,
    kQVParagraphAttrVGrid = 0x1000,
    kQVParagraphAttrBorderColor = 0x2000,
    kQVParagraphAttrDontWrap = 0x4000,
    kQVParagraphAttrPadding = 0x8000,
    kQVParagraphAttrHidden = 0x10000,
    kQVParagraphAttrMetadata = 0x20000,
    kQVParagraphAttrListIndex = 0x40000,
    kQVParagraphAttrTabAlign = 0x80000,
    kQVParagraphAttrAll = 0xFFFFF,
};

// The switches byte.
enum : uint8_t {
    kQVParagraphSwitchVGrid = 0x1,
    kQVParagraphSwitchHGrid = 0x2,
    kQVParagraphSwitchDontWrap = 0x4,
    kQVParagraphSwitchHidden = 0x8,
};

enum QVListStyle : uint32_t {
    kQVListStyleNone = 0,
    kQVListStyleDisc = 1,
    kQVListStyleCircle = 2,
    kQVListStyleSquare = 3,
    kQVListStyleDecimal = 4,
    kQVListStyleLowerLatin = 5,
    kQVListStyleUpperLatin = 6,
    kQVListStyleLowerRoman = 7,
    kQVListStyleUpperRoman = 8,
    // Inside a list, without a label, not counted.
    kQVListStyleSkip = 9,
};

constexpr uint32_t kQVListMaximumDepth = 16;

struct QVParagraphAttributes {
    QVParagraphAttributes() = default;
    QVParagraphAttributes(const QVParagraphAttributes&) = delete;
    QVParagraphAttributes& operator=(const QVParagraphAttributes&) = delete;
    ~QVParagraphAttributes();

    // Bits 0-19 which attributes are set; 20-21 textAlign; 22-25 list style; 26-29 depth - 1.
    uint32_t flags = 0;
    uint8_t switches = 0;
    uint8_t border_width = 0;
    uint8_t padding = 0;
    // The first indent, or the list indent: one slot serves both.
    int16_t indent = 0;
    int16_t left_indent = 0;
    int16_t right_indent = 0;
    int16_t space_above = 0;
    int16_t space_below = 0;
    uint16_t tab_count = 0;
    uint16_t* tabs = nullptr;  // owned
    uint16_t list_index = 0;
    uint32_t background_color = 0;  // 0xFFRRGGBB
    uint32_t border_color = 0;
    QVStringRef metadata = nullptr;  // interned
    uint16_t tab_alignment_count = 0;
    uint32_t* tab_alignments = nullptr;  // owned: 0 left, 1 center, 2 right

    uint32_t GetTextAlign() const { return (flags >> 20) & 0x3; }
    uint32_t GetListStyle() const { return (flags >> 22) & 0xF; }
    uint32_t GetListDepth() const { return (flags >> 26) & 0xF; }
    void SetTextAlign(uint32_t align) { flags = (flags & ~(0x3u << 20)) | (align & 0x3) << 20; }
    void SetListStyleBits(uint32_t style) { flags = (flags & ~(0xFu << 22)) | (style & 0xF) << 22; }
    void SetListDepthBits(uint32_t depth) { flags = (flags & ~(0xFu << 26)) | (depth & 0xF) << 26; }

    // A value makes the record when missing, stores it and sets its bit; none stores 0 and
    // clears the bit. False when memory runs out.
    [[nodiscard]] static bool SetByte(QVParagraphAttributes*& x_record, uint32_t flag,
                                      uint8_t QVParagraphAttributes::*slot,
                                      std::optional<uint8_t> value);
    [[nodiscard]] static bool SetShort(QVParagraphAttributes*& x_record, uint32_t flag,
                                       int16_t QVParagraphAttributes::*slot,
                                       std::optional<int16_t> value);
    // Below 2 stores 1, above 65535 stores 65535.
    [[nodiscard]] static bool SetListIndex(QVParagraphAttributes*& x_record,
                                           std::optional<uint32_t> value);
    // The colour packed 8 bits a channel; none clears.
    [[nodiscard]] static bool SetColor(QVParagraphAttributes*& x_record, uint32_t flag,
                                       uint32_t QVParagraphAttributes::*slot, const QVColor* color);
};

// Paragraph attributes on their way to and from the converters. Arrays and the string are
// borrowed.
struct QVParagraphAttributeSet {
    uint8_t present[3] = {0, 0, 0};
    uint32_t packed = 0;  // bits 0-1 textAlign, 2-5 list style, 6-9 depth - 1
    uint8_t switches = 0;
    uint8_t border_width = 0;
    uint8_t padding = 0;
    int16_t list_indent = 0;
    int16_t first_indent = 0;
    int16_t left_indent = 0;
    int16_t right_indent = 0;
    int16_t space_above = 0;
    int16_t space_below = 0;
    uint16_t tab_count = 0;
    const uint16_t* tabs = nullptr;
    uint32_t tab_alignment_count = 0;
    const uint32_t* tab_alignments = nullptr;
    uint32_t background_color = 0;
    uint32_t border_color = 0;
    QVStringRef metadata = nullptr;
    uint16_t list_index = 0;
};

// Present bits of a set, by byte.
enum : uint8_t {
    kQVParagraphSetTextAlign = 0x1,  // byte 0
    kQVParagraphSetListStyle = 0x2,
    kQVParagraphSetFirstIndent = 0x4,
    kQVParagraphSetLeftIndent = 0x8,
    kQVParagraphSetRightIndent = 0x10,
    kQVParagraphSetSpaceAbove = 0x20,
    kQVParagraphSetSpaceBelow = 0x40,
    kQVParagraphSetTabStops = 0x80,
    kQVParagraphSetTabAlign = 0x1,  // byte 1
    kQVParagraphSetBackgroundColor = 0x2,
    kQVParagraphSetBorderWidth = 0x4,
    kQVParagraphSetListIndent = 0x8,
    kQVParagraphSetHGrid = 0x10,
    kQVParagraphSetVGrid = 0x20,
    kQVParagraphSetBorderColor = 0x40,
    kQVParagraphSetDontWrap = 0x80,
    kQVParagraphSetPadding = 0x1,  // byte 2
    kQVParagraphSetMetadata = 0x2,
    kQVParagraphSetListIndex = 0x4,
};

// Room for any label QVListFormatLabel makes.
constexpr uint32_t kQVListLabelBufferSize = 32;

extern "C" {

// The name of a list style ("" for none); none past the last style.
const char* QVListStyleName(uint32_t style);
// The style of a name, caselessly; false for a name that is none of them.
[[nodiscard]] bool QVListStyleFromName(QVStringRef name, uint32_t& r_style);
// The label of a numbered style: "%d." for decimal, letters or roman numerals (capped at
// 4000) and "." for the others. Answers its length; the buffer is not zero-terminated.
uint32_t QVListFormatLabel(uint32_t style, uint32_t number, char r_buffer[kQVListLabelBufferSize]);
// The bullet of a style: 149 in native text, else a disc, circle or square.
uint32_t QVListBulletChar(uint32_t style, bool unicode);

}  // extern "C"
