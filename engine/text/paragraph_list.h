// The text of a field as paragraphs of styled runs: what the field operations, the styled-text
// container and the text import and export formats share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/value.h"

// One styled run of a paragraph's text. A run holds no text of its own: it names a range of its
// paragraph's text. An attribute left empty is inherited from the field.
struct QVTextRun {
    int32_t index = 0;                     // first UTF-16 offset of the range
    int32_t size = 0;                      // length of the range in UTF-16 code units
    std::optional<std::string> text_font;  // native (Windows-1252) font name
    std::optional<uint16_t> text_size;
    std::optional<uint16_t> text_style;        // text-style word
    std::optional<uint32_t> text_color;        // 0xRRGGBB
    std::optional<uint32_t> background_color;  // 0xRRGGBB
    std::optional<int16_t> text_shift;
    std::optional<std::string> link_text;     // native
    std::optional<std::string> image_source;  // native

    bool SameStyle(const QVTextRun& other) const;
};

// One line of a field's text: its characters (no line feed or U+2029 inside) and the runs that
// tile them from offset 0 to the end. A paragraph with no runs is plain.
struct QVTextParagraph {
    std::u16string text;
    std::vector<QVTextRun> blocks;
    std::optional<uint8_t> text_align;  // 0 left, 1 centre, 2 right, 3 justify
    std::optional<int32_t> first_indent;
    std::optional<int32_t> left_indent;
    std::optional<int32_t> right_indent;
    std::optional<int32_t> space_above;
    std::optional<int32_t> space_below;
    std::optional<uint8_t> list_style;  // 0 none, then the list styles in their stored order
    std::optional<uint8_t> list_depth;
    std::optional<uint32_t> background_color;
    int8_t direction = -1;  // -1 inherits the field's, 0 left to right, 1 right to left

    // Gives a paragraph without runs one plain run over its whole text.
    void ResetBlocks();
    // Joins neighbouring runs of the same style and drops empty runs (keeping one).
    void NormalizeBlocks();

    // Editing by UTF-16 offsets, each clamped to the text. Inserted text (no line breaks)
    // takes the style of the run it lands in: the one before the offset at a run boundary.
    void InsertText(int32_t offset, const std::u16string& units);
    void DeleteRange(int32_t start, int32_t end);
    // The piece from start to end with its runs cut to it and the paragraph's attributes.
    QVTextParagraph CopyRange(int32_t start, int32_t end) const;
    // Appends another paragraph's text and runs (joining two paragraphs).
    void Append(const QVTextParagraph& other);
    // Cuts the paragraph at the offset; the text after it goes to the answer, with the same
    // paragraph attributes.
    QVTextParagraph Split(int32_t offset);
    int32_t GetLength() const { return int32_t(text.size()); }
};

using QVParagraphList = std::vector<QVTextParagraph>;

// Offsets into a paragraph list count one line break after every paragraph.
// The length of the whole text so counted, the last break included.
int32_t QVParagraphListCountChars(const QVParagraphList& paragraphs);
// The paragraph (from 0) that holds an offset and the offset inside it; an offset past the
// end is the end of the last paragraph. The list must not be empty.
void QVParagraphListLocate(const QVParagraphList& paragraphs, int32_t offset, int32_t& r_paragraph,
                           int32_t& r_offset);
// The offset where a paragraph starts.
int32_t QVParagraphListStartOf(const QVParagraphList& paragraphs, int32_t paragraph);
// Copies of the pieces of the paragraphs that the range covers: a range ending on a line
// break ends with an empty paragraph.
QVParagraphList QVParagraphListCopyRange(const QVParagraphList& paragraphs, int32_t start,
                                         int32_t end);
// Removes the range, joining the paragraphs on either side of it.
void QVParagraphListDeleteRange(QVParagraphList& x_paragraphs, int32_t start, int32_t end);
// Inserts pieces at the offset: the first joins the paragraph there, the last takes the rest
// of it; the offset just after the inserted text is the answer.
int32_t QVParagraphListInsert(QVParagraphList& x_paragraphs, int32_t offset,
                              const QVParagraphList& pieces);
// Plain paragraphs of text cut at every line feed and U+2029; an empty text gives one empty
// paragraph.
QVParagraphList QVParagraphListFromText(const std::u16string& text);
