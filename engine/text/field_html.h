// What the HTML and RTF forms of a field's text share: the walk over a range of paragraphs in
// pieces of one style, the builders that make paragraphs from what a reader found, and the HTML
// escaping and reading helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/text/paragraph_list.h"

class QVField;

// Receives a walk: each paragraph of the range begins, gives its pieces and ends.
class QVFieldTextWalker {
public:
    virtual ~QVFieldTextWalker() = default;
    // style holds the paragraph's attributes (over the defaults in an effective walk); own tells
    // whether it has any of its own. list_number counts numbered list items (0 for the others).
    virtual bool BeginParagraph(const QVTextParagraph& style, bool own, bool first, bool last,
                                int32_t list_number) = 0;
    // A piece of text of one style: style holds its attributes (over the defaults in an
    // effective walk); own tells whether its run has styling of its own.
    virtual bool Piece(const char16_t* text, size_t length, const QVTextRun& style, bool own) = 0;
    virtual bool EndParagraph(bool last) = 0;
};

// The defaults an effective walk starts each paragraph and piece from.
struct QVFieldTextDefaults {
    QVTextParagraph paragraph;
    QVTextRun block;
};

// The field's effective text font, size, style and colour, and its paragraph settings.
void QVFieldTextGetDefaults(const QVField& field, QVFieldTextDefaults& r_defaults);

// Walks the code units from start to end of the paragraphs' text (one separator between two
// paragraphs; an end past the text, or negative, is its end). Neighbouring runs of one style
// make one piece. A range inside one paragraph still reports that paragraph. False when the
// walker stopped it.
bool QVFieldWalkText(const QVParagraphList& paragraphs, int32_t start, int32_t end,
                     const QVFieldTextDefaults* effective, QVFieldTextWalker& walker);

// Whether two runs carry the same attributes (their ranges aside).
bool QVFieldBlockSameAttributes(const QVTextRun& left, const QVTextRun& right);
bool QVFieldBlockHasAttributes(const QVTextRun& block);
bool QVFieldParagraphHasAttributes(const QVTextParagraph& paragraph);
// The attributes set in over replace those of x_under.
void QVFieldBlockOverlay(QVTextRun& x_under, const QVTextRun& over);
void QVFieldParagraphOverlay(QVTextParagraph& x_under, const QVTextParagraph& over);

// Builders: a new last paragraph with the attributes of style (its text and runs ignored), and
// text appended to the last paragraph (made when there is none) as a run of the attributes of
// style, joined to the run before it when that has the same attributes.
void QVFieldAppendParagraph(QVParagraphList& x_paragraphs, const QVTextParagraph& style);
void QVFieldAppendRun(QVParagraphList& x_paragraphs, const char16_t* text, size_t length,
                      const QVTextRun& style);
// Paragraphs whose runs carry nothing become plain; an empty list gets one empty paragraph.
void QVFieldFinishParagraphs(QVParagraphList& x_paragraphs);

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

// Reads HTML bytes into paragraphs: native bytes, or UTF-8 ones; meta_decides lets a "meta" tag
// with a charset switch to UTF-8 or back. Never fails; an empty result is one empty paragraph.
void QVHtmlReadParagraphs(const uint8_t* bytes, size_t length, bool utf8, bool meta_decides,
                          QVParagraphList& r_paragraphs);
// The HTML of the paragraphs (pure ASCII: everything else is written as a reference).
void QVHtmlWriteParagraphs(const QVParagraphList& paragraphs, int32_t start, int32_t end,
                           const QVFieldTextDefaults* effective, std::string& r_html);

// Installs the fields' converter of styled text as the clipboards' own.
void QVFieldRegisterClipboardConversions();
