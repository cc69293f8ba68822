// A paragraph of a field's text: its characters in one mutable string and the ring of runs that
// style them. Paragraphs form rings of their own (a field's text, a copy, a container's text).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/objects/ring_list.h"
#include "engine/objects/styled_text_base.h"
#include "engine/text/block.h"
#include "engine/text/line.h"
#include "engine/text/paragraph_attributes.h"
#include "engine/text/segment.h"
#include "foundation/string.h"

class QVExecContext;
class QVField;
class QVObjectVisitor;
class QVContext;
struct QVNamedColor;
struct QVStackReadState;
struct QVStackWriteState;

// Offsets are UTF-16 code units; this one means unset.
constexpr int32_t kQVTextUnset = 2147483647;
// The text cursor is a line this wide.
constexpr int32_t kQVTextCursorWidth = 1;
// The longest text a paragraph holds, and the longest two joined paragraphs make.
constexpr int32_t kQVParagraphMaximumLength = 2147483646;
constexpr int32_t kQVParagraphMaximumJoinedLength = 2147483613;

// Modes of QVParagraph::DeleteRange: what stays at the deletion point.
enum QVDeleteMode : uint32_t {
    kQVDeleteModePlainBlock = 0,  // an empty plain run
    kQVDeleteModeNothing = 1,
    kQVDeleteModeStyledBlock = 2,  // an empty run styled as the deleted text
};

// Bits of the state byte.
enum : uint8_t {
    kQVParagraphStateSelectedFromStart = 0x1,
    kQVParagraphStateSelectedToEnd = 0x2,
    kQVParagraphStateBlocksChanged = 0x4,
};

extern "C" {

// White_Space; vertical tab and U+2028; the punctuation categories.
bool QVTextIsSpace(uint32_t codepoint);
bool QVTextIsLineSeparator(uint32_t codepoint);
bool QVTextIsPunctuation(uint32_t codepoint);

}  // extern "C"

// What the field tells a paragraph it draws: where, the fixed line metrics (0 when measured),
// the found and composition ranges (unset when none), the field's layout width, the paragraph's
// height, the selection area and the field's text style. The clip is the part to draw.
struct QVParagraphDrawing {
    int32_t x = 0;
    int32_t y = 0;
    int32_t fixed_ascent = 0;
    int32_t fixed_descent = 0;
    int32_t found_start = 2147483647;
    int32_t found_end = 2147483647;
    int32_t composition_start = 2147483647;
    int32_t composition_end = 2147483647;
    int32_t clause_start = 2147483647;
    int32_t clause_end = 2147483647;
    int32_t layout_width = 0;
    int32_t height = 0;
    int32_t area_x = 0;
    int32_t area_width = 0;
    uint16_t text_style = 0;
    QVRectangle clip = {-32768, -32768, 65535, 65535};
};

// A boundary of the en_US rules of a break kind after or before an offset, or -1.
int32_t QVTextBoundary(QVStringRef text, uint32_t kind, int32_t offset, bool following);

// The text is one string the paragraph owns, made mutable on the first edit.
class QVParagraph : public QVParagraphBase {
public:
    QVParagraph();
    QVParagraph(const QVParagraph&) = delete;
    QVParagraph& operator=(const QVParagraph&) = delete;
    ~QVParagraph() override;
    // A copy in a ring of its own: the same field, a mutable copy of the text, copies of the
    // runs and of the attribute record; no cursor, selection or lines. None when memory runs out.
    QVParagraph* Copy() const;

    QVParagraph* Next() const { return static_cast<QVParagraph*>(next); }
    QVParagraph* Prev() const { return static_cast<QVParagraph*>(prev); }
    // The field whose fonts and defaults the text uses; none for a paragraph of no field.
    QVField* GetParent() const { return field_; }
    void SetParent(QVField* field) { field_ = field; }

    QVStringRef GetText() const { return text_; }
    int32_t GetLength() const { return int32_t(QVStringGetLength(text_)); }
    // Whether the text is stored as native 8-bit characters.
    bool IsNative() const { return QVStringIsNative(text_); }
    // Replaces the text, keeping the runs as they are: the caller tiles them again.
    [[nodiscard]] bool SetText(QVStringRef text);

    QVBlock* GetBlocks() const { return blocks_; }
    // Puts a run at the end of the ring; the paragraph owns it from then on.
    void AppendBlock(QVBlock* block);

    // ---- Opening ----
    // Counted: the first opening opens every run over the field's font; the last closing
    // joins equal runs, unsets the selection and closes the runs.
    [[nodiscard]] bool Open(QVFont* field_font);
    void Close();
    bool IsOpen() const { return open_count_ > 0; }
    // Every run's font resolved again; r_changed when any is another.
    [[nodiscard]] bool RecomputeFonts(QVFont* field_font, bool& r_changed);

    // ---- Text ----
    uint32_t GetCodepointAt(int32_t offset) const;
    // One code point on, or back; within [0, length].
    int32_t NextCodepoint(int32_t offset) const;
    int32_t PreviousCodepoint(int32_t offset) const;
    // Grapheme and word boundaries of the en_US rules: the end and 0 when there is none.
    int32_t NextCharacter(int32_t offset) const;
    int32_t PreviousCharacter(int32_t offset) const;
    int32_t NextWordEnd(int32_t offset) const;
    int32_t PreviousWordStart(int32_t offset) const;

    // ---- Runs ----
    // One plain run over the whole text, the runs before gone. False when memory runs out.
    [[nodiscard]] bool ResetBlocks();
    // The text a copy of the string, with one plain run. False when memory runs out (the
    // paragraph is then as it was).
    [[nodiscard]] bool SetPlainText(QVStringRef text);
    // Appends the string: an empty last run grows over it, else a new plain run takes it; that
    // run is the answer, to style. None when memory runs out or the text would grow too long.
    QVBlock* AppendText(QVStringRef text);
    // Joins neighbours of the same style (run-time marks counted).
    void CoalesceBlocks();
    // With more than one run, deletes the empty ones from the run on (the first for none).
    void DeleteEmptyBlocks(QVBlock* from);
    // The run of an offset: for reading, the run after a boundary unless prefer_previous (with
    // the default affinity); for typing, never an image run (an empty plain copy is made next
    // to one at the text's edge). None only when memory runs out.
    QVBlock* GetBlockForIndex(int32_t offset, bool for_typing, bool prefer_previous);

    // ---- Layout, sizes and metrics (paragraph_layout.cpp) ----
    QVLine* GetLines() const { return lines_; }
    QVSegment* GetSegments() const { return segments_; }
    // The paragraph owns them from then on.
    void AppendLine(QVLine* line) { QVRingListAppend(line, lines_); }
    void AppendSegment(QVSegment* segment) { QVRingListAppend(segment, segments_); }
    // Segments first, then lines; the runs forget their segments.
    void DeleteLines();
    uint32_t CountLines() const;
    // Its own direction, else the field's (auto: the first strong character).
    bool IsRightToLeft() const;
    // Sets the runs' levels from the bidirectional resolver, cutting runs where the level
    // changes. False when memory runs out.
    [[nodiscard]] bool ResolveLevels();
    // Only when marked or forced; with count_lines, whether the number of lines changed.
    // r_failed when memory ran out (the paragraph then has no lines).
    bool Layout(bool force, bool count_lines, bool& r_failed);
    // The width of the lines after the first, or -1 when memory ran out.
    int32_t LayoutWrapped();
    [[nodiscard]] bool LayoutUnwrapped();
    // The field's layout width less the insets and indents: later lines and the first.
    void GetLayoutWidths(int32_t& r_other, int32_t& r_first) const;
    // A fixed line height of 0 takes each line's measured height.
    int32_t GetHeight(int32_t fixed_line_height) const;
    // The widest line with the indents and insets.
    uint16_t GetWidth() const;
    // The widest line, the tallest ascent with leading and the deepest descent.
    void GetExtents(int16_t& r_width, int16_t& r_ascent, int16_t& r_descent) const;
    // The height down to the line that holds the offset; past the last line the whole height.
    int32_t GetHeightToIndex(int32_t offset, int32_t fixed_line_height) const;
    // The line holding the offset: its height, its range (0 for none).
    int32_t GetLineHeightAt(int32_t offset, int32_t fixed_line_height) const;
    void GetLineRange(int32_t& x_offset, int32_t& r_end) const;
    // The line with start <= offset < end, else the last.
    QVLine* GetLineOfIndex(int32_t offset) const;
    // Takes line heights from the remaining height, from x_line (the first for none): true when
    // the paragraph is done, false with x_line the line that did not fit.
    bool CountLinesInHeight(int32_t fixed_line_height, int32_t& x_remaining, QVLine*& x_line) const;
    // The same, counting the characters of the lines taken.
    bool FitLinesInHeight(int32_t fixed_line_height, int32_t& x_remaining, QVLine*& x_line,
                          int32_t& x_characters) const;
    // Where a line starts within the text area of an available width; r_available shrinks by
    // the indent taken.
    int32_t GetLineOffset(int32_t& x_available, const QVLine& line) const;
    // The line's origin from the paragraph's left.
    int32_t GetLineLeft(const QVLine& line) const;
    void MarkRangeForRedraw(int32_t start, int32_t end);
    void MarkLinesClean();
    // What the lines marked for redraw cover, from the paragraph's origin; empty when none is.
    void GetDirtyRect(QVRectangle& r_rect, int32_t fixed_line_height);
    // The box of the paragraph's text and of its border at (x, y), for an available width,
    // its own width and its height; the table width then widens them in grid mode.
    void ComputeBoxes(int32_t x, int32_t y, int32_t available, int32_t own, int32_t height,
                      QVRectangle& r_border, QVRectangle& r_text) const;
    void ApplyTableWidth(QVRectangle& x_text, QVRectangle& x_border) const;
    // The left and width of the text area in the field's layout width (paragraph_metrics.cpp).
    void GetContentSpan(int32_t& r_left, int32_t& r_width) const;
    // How far a paragraph that does not wrap (or is in grid mode) moves right for its
    // alignment, and its own width.
    int32_t GetAlignmentOffset(int32_t& r_width) const;
    // Background, selection, list label, lines, found frame, composition, borders and grid
    // (paragraph_draw.cpp).
    void Draw(QVContext& context, const QVParagraphDrawing& drawing);

    // ---- Cursor and selection ----
    int32_t GetCursor() const { return cursor_; }
    void SetCursor(int32_t cursor) { cursor_ = cursor; }
    int32_t GetSelectionStart() const { return selection_start_; }
    int32_t GetSelectionEnd() const { return selection_end_; }
    void SetSelection(int32_t start, int32_t end) {
        selection_start_ = start;
        selection_end_ = end;
    }
    uint8_t GetState() const { return state_; }
    // -1 inherits the field's, 0 left to right, 1 right to left.
    int32_t GetDirection() const { return direction_; }
    void SetDirection(int32_t direction) { direction_ = direction; }
    bool NeedsLayout() const { return needs_layout_; }
    // A writer changed the runs' attributes (and cut runs when runs_cut): lay out again.
    void MarkForLayout(bool runs_cut) {
        if (runs_cut) state_ |= kQVParagraphStateBlocksChanged;
        needs_layout_ = true;
    }

    // ---- Selection from points, cursor places and moves (paragraph_cursor.cpp) ----
    int32_t GetAnchor() const { return anchor_; }
    void SetAnchor(int32_t anchor) { anchor_ = anchor; }
    uint8_t GetAffinity() const { return affinity_; }
    void SetAffinity(uint8_t affinity) { affinity_ = affinity; }
    uint8_t GetMovedLeft() const { return moved_left_; }
    void SetWholeBits(uint8_t bits) { state_ = uint8_t((state_ & ~3u) | (bits & 3u)); }
    // (0, length) when wholly selected; else the selection when not empty; else the cursor.
    void GetSelectionRange(int32_t& r_start, int32_t& r_end) const;
    // A range, or a whole bit set.
    bool HasSelection() const;
    // Redraws the old and the new range; the anchor is the start, the cursor the end when set.
    void SetSelection(int32_t start, int32_t end, bool whole_start, bool whole_end);
    // The anchor goes to the other end of the selection.
    void SwapSelectionAnchor();
    // Sets or clears both whole bits, unsetting the range.
    void SetWholeSelected(bool whole);
    bool IsWholeSelected() const { return (state_ & 3u) != 0; }
    // x and y from the paragraph's origin: -1 continues in the previous paragraph, 1 in the
    // next, 0 ends. direction is the drag's, negative upward.
    int32_t SetSelectionFromPoint(int32_t x, int32_t y, int32_t fixed_line_height, bool extend,
                                  bool word_mode, bool paragraph_mode, int32_t direction,
                                  bool is_first, bool is_last, bool clear_on_leave);
    // An offset below 0 is the cursor's; part 0 whole, 1 the upper half, 2 the lower half.
    // False when the paragraph had no lines and memory ran out laying it out.
    [[nodiscard]] bool GetCursorRect(QVRectangle& r_rect, int32_t offset, int32_t fixed_line_height,
                                     bool with_insets, int32_t part);
    void GetIndexPosition(int32_t offset, int32_t fixed_line_height, int32_t& r_x, int32_t& r_top);
    // Widens left and right by the range's lines; start and end come back less the text and its
    // line break, for the next paragraph.
    void GetRangeExtent(int32_t& x_start, int32_t& x_end, int32_t& x_left, int32_t& x_right);
    void GetClickRange(int32_t x, int32_t y, int32_t fixed_line_height, int32_t& r_start,
                       int32_t& r_end, bool word_mode, bool trailing);
    // 0, or the code the field continues with in the neighbouring paragraph.
    int32_t MoveCursor(int32_t code, bool logical);
    int32_t MoveCursorVisually(int32_t code);
    // -1 or 1 at the start or end (the field joins the neighbour), else 0; r_deleted is the
    // copy of what went, the caller's. r_failed when memory ran out (nothing changed then).
    int32_t DeleteUnit(int32_t code, QVParagraph*& r_deleted, bool& r_failed);

    // ---- Editing ----
    // Inserts a range of the string at the cursor, cut so that the text stays within its
    // limit, into the run for typing; the cursor goes after it.
    [[nodiscard]] bool InsertAtCursor(QVStringRef text, QVRange range);
    // Inserts text at the cursor, splitting at each line feed and U+2029; r_split tells
    // whether new paragraphs (after this one in the ring) were made.
    [[nodiscard]] bool InsertText(QVStringRef text, bool& r_split);
    // Deletes [start, end): nothing when end is past the text.
    [[nodiscard]] bool DeleteRange(int32_t start, int32_t end, QVDeleteMode mode);
    [[nodiscard]] bool DeleteSelection();
    // Cuts the paragraph at an offset: the new paragraph after it in the ring takes the rest
    // (a line feed at the cut dropped) with a copy of the attributes but no list index. None
    // when memory runs out (nothing changed then).
    QVParagraph* Split(int32_t at);
    QVParagraph* SplitAtCursor() { return Split(cursor_); }
    // Appends the next paragraph of the ring and deletes it. False when there is none, the
    // text would grow too long, or memory runs out (nothing changed then).
    [[nodiscard]] bool JoinNext(bool keep_attributes);
    // A copy of a range, in a ring of its own. None when memory runs out.
    QVParagraph* CopyRange(int32_t start, int32_t end) const;
    QVParagraph* CopySelection() const;

    // The stretches of flagged runs in [from, to), as pairs of the first and the last
    // character number (counted from 1, graphemes) with base the characters before the
    // paragraph, appended in order. False when memory runs out.
    [[nodiscard]] bool GetFlaggedRanges(int32_t from, int32_t to, uint32_t base,
                                        std::vector<std::pair<uint32_t, uint32_t>>& x_ranges) const;
    // Whether any run shows the image; with clear they forget it.
    bool ForgetImage(QVObject* image, bool clear);
    // The first and last run of a link group around a run, with its start or end offset.
    QVBlock* FindLinkStart(QVBlock* block, int32_t& r_start) const;
    QVBlock* FindLinkEnd(QVBlock* block, int32_t& r_end) const;

    // ---- Stored record ----
    // The record with its tag (12, or 26 with attributes from 5500). Runs are joined first.
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t version, QVStackWriteState& x_state);
    // The record after its tag; the runs follow while the next byte is 13 or 27.
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version, bool has_attributes,
                                  QVStackReadState& x_state);
    uint32_t GetRequiredVersion() const override;
    // The paragraph and then its runs; with bit 1 of the flags the paragraph last.
    bool Visit(uint32_t flags, QVObjectVisitor& visitor);

    // ---- Own attributes (paragraph_attributes.cpp): 0, false or empty when not set ----
    bool HasAttributes() const { return attributes_ != nullptr; }
    const QVParagraphAttributes* GetAttributes() const { return attributes_; }
    bool HasAttribute(uint32_t flag) const {
        return attributes_ != nullptr && (attributes_->flags & flag) != 0;
    }
    bool IsHidden() const { return HasAttribute(kQVParagraphAttrHidden); }
    uint32_t GetListStyle() const;
    // The depth less one.
    uint32_t GetListDepth() const;
    uint32_t GetListIndex() const;
    int32_t GetSpaceAbove() const;
    int32_t GetSpaceBelow() const;
    uint32_t GetBorderWidth() const;
    uint32_t GetPadding() const;
    int32_t GetLeftIndent() const;
    int32_t GetRightIndent() const;
    QVStringRef GetMetadata() const;

    // Style 0 clears style and depth; a first style gives depth 1, a later one keeps it.
    [[nodiscard]] bool SetListStyle(uint32_t style);
    // 0 clears the index.
    [[nodiscard]] bool SetListIndex(uint32_t index);
    // None or empty clears; the string is interned.
    [[nodiscard]] bool SetMetadata(QVStringRef metadata);
    // The record a setter writes into, made on first need; none when memory runs out.
    QVParagraphAttributes* EnsureAttributes();

    // A deep copy of the other's record (none for none); false when memory runs out.
    [[nodiscard]] bool CopyAttributes(const QVParagraph& other);
    void FreeAttributes();
    // Frees a record that holds no attribute.
    void DropEmptyAttributes();
    void ExportAttributes(QVParagraphAttributeSet& r_set) const;
    // Replaces the record by the set's present values; none when nothing is present.
    [[nodiscard]] bool ImportAttributes(const QVParagraphAttributeSet& set);

    // The attribute block of the stored record.
    [[nodiscard]] QVIOStatus SaveAttributes(QVIOHandle* stream, uint32_t version) const;
    [[nodiscard]] QVIOStatus LoadAttributes(QVIOHandle* stream, uint32_t version, bool from_mac);
    // The bytes of the block after its size.
    uint32_t GetAttributesSize(uint32_t version) const;

    // ---- The setters of the paragraph chunk properties (paragraph_setters.cpp) ----
    // Each answers false when the set failed: memory ran out, or the context was failed.
    // Alignment values are the property's (the code times 512).
    [[nodiscard]] bool SetTextAlignAttribute(QVExecContext& context, std::optional<uint32_t> align);
    [[nodiscard]] bool SetListStyleAttribute(QVExecContext& context, uint32_t style);
    // A depth outside 1 to 16 fails the context; a paragraph without a list style becomes a
    // disc list.
    [[nodiscard]] bool SetListDepthAttribute(QVExecContext& context, std::optional<uint32_t> depth);
    [[nodiscard]] bool SetListIndentAttribute(QVExecContext& context,
                                              std::optional<int16_t> indent);
    [[nodiscard]] bool SetFirstIndentAttribute(QVExecContext& context,
                                               std::optional<int16_t> indent);
    [[nodiscard]] bool SetLeftIndentAttribute(QVExecContext& context, std::optional<int16_t> value);
    [[nodiscard]] bool SetRightIndentAttribute(QVExecContext& context,
                                               std::optional<int16_t> value);
    [[nodiscard]] bool SetSpaceAboveAttribute(QVExecContext& context, std::optional<int16_t> value);
    [[nodiscard]] bool SetSpaceBelowAttribute(QVExecContext& context, std::optional<int16_t> value);
    [[nodiscard]] bool SetListIndexAttribute(QVExecContext& context, std::optional<uint32_t> index);
    [[nodiscard]] bool SetBorderWidthAttribute(QVExecContext& context,
                                               std::optional<uint8_t> width);
    [[nodiscard]] bool SetPaddingAttribute(QVExecContext& context, std::optional<uint8_t> padding);
    [[nodiscard]] bool SetTabStopsAttribute(QVExecContext& context, const uint32_t* numbers,
                                            uint32_t count);
    [[nodiscard]] bool SetTabWidthsAttribute(QVExecContext& context, const uint32_t* numbers,
                                             uint32_t count);
    [[nodiscard]] bool SetTabAlignAttribute(QVExecContext& context, const uint32_t* alignments,
                                            uint32_t count);
    [[nodiscard]] bool SetBackgroundColorAttribute(QVExecContext& context,
                                                   const QVNamedColor& color);
    [[nodiscard]] bool SetBorderColorAttribute(QVExecContext& context, const QVNamedColor& color);
    [[nodiscard]] bool SetHGridAttribute(QVExecContext& context, std::optional<bool> on);
    [[nodiscard]] bool SetVGridAttribute(QVExecContext& context, std::optional<bool> on);
    [[nodiscard]] bool SetDontWrapAttribute(QVExecContext& context, std::optional<bool> on);
    [[nodiscard]] bool SetHiddenAttribute(QVExecContext& context, bool hidden);
    // A string, an empty one too, is kept; none clears.
    [[nodiscard]] bool SetMetadataAttribute(QVExecContext& context, QVStringRef metadata);
    // The keys of a paragraph style array through the setters (styled_array.cpp); a key that is
    // absent or does not convert is passed over. False when memory runs out.
    [[nodiscard]] bool SetAttributesFromArray(QVArrayRef array);
    // The own tab stops from numbers as stops or as widths (error 453 past 65535).
    [[nodiscard]] bool SetTabs(QVExecContext& context, const uint32_t* numbers, uint32_t count,
                               bool widths);
    // The own tab stops, or as widths (each less the one before); none without own stops.
    // r_tabs (QVMemoryAllocate) is the caller's.
    [[nodiscard]] bool GetTabs(bool widths, uint16_t*& r_tabs, uint16_t& r_count) const;

    // Styles [start, end) of a paragraph of no field with a run setter: the runs are cut at
    // the range's ends and the setter is called on each run inside. False when the setter or
    // memory failed.
    template <typename Setter>
    [[nodiscard]] bool SetRunPropertyOfRange(int32_t start, int32_t end, Setter setter) {
        QVBlock* first = nullptr;
        QVBlock* last = nullptr;
        if (!CutRunsForRange(start, end, first, last)) return false;
        for (QVBlock* run = first;; run = run->Next()) {
            if (!setter(*run)) return false;
            if (run == last) break;
        }
        return true;
    }

    // ---- Effective values: the own ones, else the field's (paragraph_metrics.cpp) ----
    uint32_t GetEffectiveTextAlign() const;
    bool GetEffectiveHGrid() const;
    // Grid mode: never for a list paragraph.
    bool GetEffectiveVGrid() const;
    bool GetEffectiveDontWrap() const;
    int32_t GetEffectiveFirstIndent() const;
    // The own list indent's magnitude, else eight spaces of the field's font.
    int32_t GetEffectiveListIndent() const;
    int32_t GetListHangingIndent() const;
    int32_t GetEffectivePadding() const;
    // The stops (lent; none for none) and whether they lay out a grid.
    const uint16_t* GetEffectiveTabStops(uint16_t& r_count, bool& r_grid) const;
    const uint32_t* GetEffectiveTabAlignments(uint16_t& r_count) const;
    // In grid mode, a last stop repeated makes a table one pixel narrower than it; else 0.
    int32_t GetTableWidth() const;

    // ---- Box metrics in pixels (paragraph_metrics.cpp) ----
    // With hGrid, whether the border is shared with the paragraph above or below.
    bool JoinsBorderAbove() const;
    bool JoinsBorderBelow() const;
    int32_t GetTopBorderWidth() const;
    int32_t GetBottomBorderWidth() const;
    int32_t GetLeftInset() const;
    int32_t GetRightInset() const;
    int32_t GetTopInset() const;
    int32_t GetBottomInset() const;

    // The number of the paragraph's list item, counted back over the ring to first.
    uint32_t GetListNumber(const QVParagraph* first) const;
    // The label of its list style and number; answers its length.
    uint32_t FormatListLabel(const QVParagraph* first, char r_buffer[kQVListLabelBufferSize]) const;

private:
    // Cuts the runs at start and end (start past the text is its end); the runs from first to
    // last then cover the range (one empty run for an empty range).
    [[nodiscard]] bool CutRunsForRange(int32_t start, int32_t end, QVBlock*& r_first,
                                       QVBlock*& r_last);
    QVFont* GetFieldFont() const;
    void DrawSelection(QVContext& context, QVLine& line, int32_t x, int32_t top, int32_t height,
                       int32_t area_x, int32_t area_width, int32_t start, int32_t end);
    void DrawFoundFrame(QVContext& context, QVLine& line, int32_t x, int32_t top, int32_t height,
                        int32_t start, int32_t end);
    void DrawComposition(QVContext& context, QVLine& line, int32_t x, int32_t top, int32_t height,
                         const QVParagraphDrawing& drawing);
    // A new paragraph shares the empty string until its first edit.
    [[nodiscard]] bool EnsureMutableText();
    // The first run whose range holds the offset, a run that starts there preferred.
    QVBlock* FindBlockAt(int32_t offset) const;
    void Changed() {
        state_ |= kQVParagraphStateBlocksChanged;
        needs_layout_ = true;
    }
    // The line at y, from the paragraph's top; x becomes relative to its origin.
    QVLine* FindLineAtY(int32_t y, int32_t fixed_line_height, int32_t& x_x) const;
    void MarkSelectionForRedraw();
    // The character before the cursor replaced by its canonical decomposition.
    [[nodiscard]] bool DecomposeBeforeCursor();

    QVField* field_ = nullptr;
    QVStringRef text_ = nullptr;
    QVBlock* blocks_ = nullptr;
    QVSegment* segments_ = nullptr;
    QVLine* lines_ = nullptr;
    int32_t cursor_ = 0;
    int32_t selection_start_ = kQVTextUnset;
    int32_t selection_end_ = kQVTextUnset;
    int32_t anchor_ = kQVTextUnset;
    uint8_t moved_left_ = 0;
    uint8_t affinity_ = 1;
    uint8_t state_ = 0;
    int16_t open_count_ = 0;
    bool needs_layout_ = true;
    QVParagraphAttributes* attributes_ = nullptr;
    int32_t direction_ = -1;
};

// Owns a ring of paragraphs, deleted with it. A copy copies every paragraph; it is empty when
// memory ran out (the source's is not).
class QVParagraphRing {
public:
    QVParagraphRing() = default;
    explicit QVParagraphRing(QVParagraph* head) : head_(head) {}
    QVParagraphRing(const QVParagraphRing& other);
    QVParagraphRing& operator=(const QVParagraphRing&) = delete;
    ~QVParagraphRing() { QVRingListDeleteAll(head_); }

    QVParagraph* Get() const { return head_; }
    // The ring held before goes.
    void Reset(QVParagraph* head) {
        if (head == head_) return;
        QVRingListDeleteAll(head_);
        head_ = head;
    }
    QVParagraph* Take() {
        QVParagraph* head = head_;
        head_ = nullptr;
        return head;
    }

private:
    QVParagraph* head_ = nullptr;
};

// Copies of every paragraph of a ring, in a ring of their own (none for none). False when
// memory runs out (nothing is made then).
[[nodiscard]] bool QVParagraphRingCopy(const QVParagraph* ring, QVParagraph*& r_copy);
