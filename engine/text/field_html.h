// What the HTML and RTF forms of a field's text share: the styles of runs and paragraphs as the
// RTF passes read them, and the HTML escaping, reading and entity helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/text/paragraph.h"

class QVField;

// The character attributes of a piece of text as the text forms read and write them; an
// attribute left empty is the field's.
struct QVTextRunStyle {
    std::optional<std::string> text_font;  // native (Windows-1252) font name
    std::optional<uint16_t> text_size;
    std::optional<uint16_t> text_style;        // text-style word
    std::optional<uint32_t> text_color;        // 0xRRGGBB
    std::optional<uint32_t> background_color;  // 0xRRGGBB
    std::optional<int16_t> text_shift;
    std::optional<std::string> link_text;     // native
    std::optional<std::string> image_source;  // native
    std::optional<std::string> metadata;      // native
};

// The paragraph attributes the text forms read and write.
struct QVTextParagraphStyle {
    std::optional<uint8_t> text_align;  // 0 left, 1 centre, 2 right, 3 justify
    std::optional<int32_t> first_indent;
    std::optional<int32_t> list_indent;  // a list paragraph's, in place of the first indent
    std::optional<int32_t> left_indent;
    std::optional<int32_t> right_indent;
    std::optional<int32_t> space_above;
    std::optional<int32_t> space_below;
    std::optional<uint8_t> list_style;  // 0 none, then the list styles in their stored order
    std::optional<uint8_t> list_depth;
    std::optional<uint32_t> background_color;
    std::optional<std::string> metadata;  // native
    std::optional<uint16_t> list_index;   // the number a list item starts at
    std::optional<uint8_t> border_width;
    std::optional<uint8_t> padding;
    std::optional<uint32_t> border_color;  // 0xRRGGBB
    int8_t direction = -1;  // -1 inherits the field's, 0 left to right, 1 right to left
};

// The styles of a run and a paragraph of a ring, and the styles set on them (false when
// memory runs out).
QVTextRunStyle QVFieldRunStyleOf(const QVBlock& run);
QVTextParagraphStyle QVFieldParagraphStyleOf(const QVParagraph& paragraph);
[[nodiscard]] bool QVFieldApplyRunStyle(const QVTextRunStyle& style, QVBlock& x_run);
[[nodiscard]] bool QVFieldApplyParagraphStyle(const QVTextParagraphStyle& style,
                                              QVParagraph& x_paragraph);

// A pass of the RTF writer over the field's walk: each paragraph of the range begins, gives
// its pieces and ends.
class QVFieldTextWalker {
public:
    virtual ~QVFieldTextWalker() = default;
    // style holds the paragraph's attributes (over the defaults in an effective walk); own tells
    // whether it has any of its own. list_number counts numbered list items (0 for the others).
    virtual bool BeginParagraph(const QVTextParagraphStyle& style, bool own, bool first, bool last,
                                int32_t list_number) = 0;
    // A piece of text of one style: style holds its attributes (over the defaults in an
    // effective walk); own tells whether its run has styling of its own.
    virtual bool Piece(const char16_t* text, size_t length, const QVTextRunStyle& style,
                       bool own) = 0;
    virtual bool EndParagraph(bool last) = 0;
};

// The defaults an effective walk starts each paragraph and piece from.
struct QVFieldTextDefaults {
    QVTextParagraphStyle paragraph;
    QVTextRunStyle block;
};

// The field's effective text font, size, style and colour, and its paragraph settings.
void QVFieldTextGetDefaults(const QVField& field, QVFieldTextDefaults& r_defaults);

// Whether two runs carry the same attributes.
bool QVFieldBlockSameAttributes(const QVTextRunStyle& left, const QVTextRunStyle& right);
bool QVFieldBlockHasAttributes(const QVTextRunStyle& block);
bool QVFieldParagraphHasAttributes(const QVTextParagraphStyle& paragraph);
// The attributes set in over replace those of x_under.
void QVFieldBlockOverlay(QVTextRunStyle& x_under, const QVTextRunStyle& over);
void QVFieldParagraphOverlay(QVTextParagraphStyle& x_under, const QVTextParagraphStyle& over);

// The label of a numbered list item ("3.", "c.", "iii."), empty for the other styles.
std::string QVFieldListLabel(uint8_t style, int32_t number);

// HTML escaping of one code point: mode 1 inside attribute values, 2 in text.
void QVHtmlEscapeCodepoint(std::string& x_out, uint32_t codepoint, int mode);
// A UTF-16 text escaped code point by code point, surrogate pairs joined.
void QVHtmlAppendEscaped(std::string& x_out, const char16_t* text, size_t length, int mode);
// Native (Windows-1252) text escaped.
void QVHtmlAppendEscapedNative(std::string& x_out, const std::string& text, int mode);
// "#RRGGBB" of 0xRRGGBB.
std::string QVHtmlFormatColor(uint32_t color);
// The code point of an HTML 4 character entity name (and "apos"), 0 for none.
uint32_t QVHtmlEntityCodepoint(const char* name, size_t length);

// Reads HTML bytes into a ring of paragraphs of the field: native bytes, or UTF-8 ones;
// meta_decides lets a "meta" tag with a charset switch to UTF-8 or back. An empty result is one
// empty paragraph. False only when memory runs out.
[[nodiscard]] bool QVHtmlReadParagraphs(QVField& field, const uint8_t* bytes, size_t length,
                                        bool utf8, bool meta_decides, QVParagraph*& r_ring);
// The paragraphs of an HTML value: a native string by its bytes (a "meta" charset may switch
// to UTF-8), any other string as UTF-8, a name as its string, data as raw bytes, anything else
// as empty text.
[[nodiscard]] bool QVHtmlToParagraphs(QVField& field, QVValueRef value, QVParagraph*& r_ring);

// Installs the fields' converter of styled text as the clipboards' own.
void QVFieldRegisterClipboardConversions();
